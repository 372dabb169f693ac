// wdrx7t ui --sheet printer|document: a printer's property sheet as the system opens it (the printer-
// properties sheet, or the printing preferences), driven by the given actions on its pages, with a
// picture of each page, ended with OK or Cancel.
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "args.h"

namespace {

int SheetUsage() {
    std::fprintf(stderr,
                 "usage: wdrx7t ui --sheet printer|document --printer NAME --pictures DIR\n"
                 "                 [--tab N] [--set ID=TEXT] [--check ID] [--select ID=N] [--click ID]\n"
                 "                 [--apply] [--end ok|cancel]\n");
    return 2;
}

struct SheetAction {
    std::string kind;
    int id = 0;
    std::string value;
};

} // namespace

std::string WindowText(HWND h); // ui.cpp

int RunUiSheet(const std::vector<std::string>& args) {
    std::string kind, printer, pictures;
    int end = IDOK;
    std::vector<SheetAction> actions;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        auto value = [&](std::string& out) { return NextValue(args, i, out); };
        if (a == "--root") {
            ++i;
        } else if (a == "--sheet") {
            if (!value(kind) || (kind != "printer" && kind != "document"))
                return SheetUsage();
        } else if (a == "--printer") {
            if (!value(printer))
                return SheetUsage();
        } else if (a == "--pictures") {
            if (!value(pictures))
                return SheetUsage();
        } else if (a == "--end") {
            if (!value(v) || (v != "ok" && v != "cancel"))
                return SheetUsage();
            end = v == "ok" ? IDOK : IDCANCEL;
        } else if (a == "--apply") {
            actions.push_back({"apply", 0, {}});
        } else if (a == "--tab" || a == "--check" || a == "--click") {
            SheetAction act{a.substr(2), 0, {}};
            if (!value(v) || !ParseNumber(v, 0, 65535, act.id))
                return SheetUsage();
            actions.push_back(act);
        } else if (a == "--set" || a == "--select") {
            SheetAction act{a.substr(2), 0, {}};
            if (!value(v) || !SplitPair(v, act.id, act.value))
                return SheetUsage();
            int n = 0;
            if (a == "--select" && !ParseNumber(act.value, 0, 65535, n))
                return SheetUsage();
            actions.push_back(act);
        } else {
            return SheetUsage();
        }
    }
    if (kind.empty() || printer.empty() || pictures.empty())
        return SheetUsage();

    testkit::Ui ui([](const std::string& s) { std::fprintf(stderr, "wdrx7t ui: %s\n", s.c_str()); });
    InitCommonControls();
    int failures = 0;
    bool opened = false;
    std::vector<testkit::UiAction> steps;
    for (const auto& act : actions) {
        steps.push_back([act, &failures](testkit::Ui& u, HWND sheet) {
            if (act.kind == "tab") {
                u.ClickTab(sheet, act.id);
                return;
            }
            if (act.kind == "apply") {
                u.PressSheetButton(sheet, PSBTN_APPLYNOW);
                return;
            }
            HWND page = testkit::Ui::CurrentPage(sheet);
            if (!page || !GetDlgItem(page, act.id)) {
                std::fprintf(stderr, "wdrx7t ui: the page shown has no control %d\n", act.id);
                ++failures;
            } else if (act.kind == "set") {
                u.SetText(page, act.id, winplat::Utf8ToUtf16(act.value));
            } else if (act.kind == "check") {
                u.Check(page, act.id, true);
            } else if (act.kind == "select") {
                u.Select(page, act.id, std::atoi(act.value.c_str()));
            } else if (act.kind == "click") {
                u.ClickItem(page, act.id);
            }
        });
    }
    // Last: a picture of each page, the one shown last staying current.
    steps.push_back([&](testkit::Ui& u, HWND sheet) {
        opened = true;
        auto state = testkit::Ui::Sheet(sheet);
        if (!state)
            return;
        int shown = state->current;
        for (size_t p = 0; p < state->tabs.size(); ++p) {
            u.ClickTab(sheet, static_cast<int>(p));
            u.Pump();
            std::string path = pictures + "/page" + std::to_string(p + 1) + ".png";
            if (!u.SaveWindowPng(sheet, path)) {
                std::fprintf(stderr, "wdrx7t ui: cannot write %s\n", path.c_str());
                ++failures;
            }
            std::printf("page %zu \"%s\" picture %s\n", p + 1, testkit::U8(state->tabs[p]).c_str(),
                        path.c_str());
        }
        u.ClickTab(sheet, shown);
        std::printf("sheet \"%s\"\n", WindowText(sheet).c_str());
    });
    ui.Script(0, steps, end);

    std::u16string name = winplat::Utf8ToUtf16(printer);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &h, &all) && !OpenPrinterW(name.data(), &h, nullptr)) {
        std::fprintf(stderr, "wdrx7t ui: cannot open the printer %s (error %u)\n", printer.c_str(),
                     GetLastError());
        return 3;
    }
    LONG result = 0;
    if (kind == "printer")
        result = PrinterPropertiesW(nullptr, h) ? CPSUI_OK : ERR_CPSUI_GETLASTERROR;
    else
        result = winplat::spool::PrintingPreferences(nullptr, h);
    DWORD error = GetLastError();
    ClosePrinter(h);
    if (!opened) {
        std::fprintf(stderr, "wdrx7t ui: the sheet did not open (result %d, error %u)\n",
                     static_cast<int>(result), error);
        return 4;
    }
    std::printf("result %d\n", static_cast<int>(result));
    return failures ? 8 : 0;
}
