// wdrx7t ui --sheet printer|document: a printer's property sheet as the system opens it (the printer-
// properties sheet, or the printing preferences), driven by the given actions on its pages, with a
// picture of each page, ended with OK or Cancel. With --answer (and for --sheet device) the driver's
// sheets as an application opens them: DocumentPropertiesW with DM_IN_PROMPT or PrinterPropertiesW, one
// picture per page named by its template id, then the result and the DEVMODE's main fields.
//
// The actions are a user's, in order, on the window in front: a click that opens a modal dialog leaves
// it in front, so the actions after it act inside that dialog, and an --end ends it (with its picture
// and control list first) before the next ones go back to the sheet. They run from the modal loop of
// the window in front (the kit's steps), as the loop of a dialog that waits for its user.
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
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "args.h"

namespace {

int SheetUsage() {
    std::fprintf(stderr,
                 "usage: wdrx7t ui --sheet printer|document --printer NAME --pictures DIR\n"
                 "                 [--tab N] [--set ID=TEXT] [--check ID] [--select ID=N]\n"
                 "                 [--select-text ID=TEXT] [--click ID] [--apply] [--end ok|cancel] ...\n"
                 "       wdrx7t ui --sheet document|device --printer NAME --pictures DIR\n"
                 "                 [--answer IDOK|IDCANCEL] [actions as above]\n"
                 "  the actions act in order on the window in front: after a --click that opens a dialog,\n"
                 "  on that dialog until an --end ends it; then on the sheet, which the last --end ends;\n"
                 "  --select-text picks the item of a list or combo box by its text (any case)\n");
    return 2;
}

struct SheetAction {
    std::string kind;
    int id = 0;
    std::string value;
};

} // namespace

std::string WindowText(HWND h);        // ui.cpp
void PrintControls(HWND dialog);       // ui.cpp
HWND FindControl(HWND dialog, int id); // ui.cpp

namespace {

// The template id of a page whose window keeps its PROPSHEETPAGEW (as the driver's pages do); 0 otherwise.
int TemplateIdOf(HWND page) {
    auto* psp = page ? reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
    if (!psp || (psp->dwFlags & PSP_DLGINDIRECT) || !IS_INTRESOURCE(psp->pszTemplate))
        return 0;
    return static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
}

const char* EndName(int button) {
    return button == IDOK ? "ok" : "cancel";
}

// What the actions meet: the sheet's frame and pages, and the dialogs they open in front of it.
class Session {
public:
    Session(const std::string& pictures, bool driverSheets, int sheetEnd)
        : pictures_(pictures), driverSheets_(driverSheets), sheetEnd_(sheetEnd) {}

    // One action on the window in front.
    void Act(testkit::Ui& u, HWND front, const SheetAction& act) {
        bool sheet = testkit::Ui::Sheet(front).has_value();
        if (act.kind == "end") {
            sheet ? EndSheet(u, front, act.id) : EndDialogInFront(u, front, act.id);
            return;
        }
        if (act.kind == "tab" || act.kind == "apply") {
            if (!sheet) {
                std::fprintf(stderr, "wdrx7t ui: --%s acts on the sheet, but the dialog %d is in front\n",
                             act.kind.c_str(), GetDlgCtrlID(front));
                ++failures;
            } else if (act.kind == "tab") {
                u.ClickTab(front, act.id);
            } else {
                u.PressSheetButton(front, PSBTN_APPLYNOW);
            }
            return;
        }
        HWND target = sheet ? testkit::Ui::CurrentPage(front) : front;
        HWND c = target ? FindControl(target, act.id) : nullptr;
        if (!c) {
            if (sheet)
                std::fprintf(stderr, "wdrx7t ui: the page shown has no control %d\n", act.id);
            else
                std::fprintf(stderr, "wdrx7t ui: the dialog %d has no control %d\n", GetDlgCtrlID(front),
                             act.id);
            ++failures;
            return;
        }
        HWND parent = GetParent(c);
        if (act.kind == "set")
            u.SetText(parent, act.id, winplat::Utf8ToUtf16(act.value));
        else if (act.kind == "check")
            u.Check(parent, act.id, true);
        else if (act.kind == "select")
            u.Select(parent, act.id, std::atoi(act.value.c_str()));
        else if (act.kind == "click")
            u.Click(c);
        else if (act.kind == "select-text" &&
                 !u.SelectText(parent, act.id, winplat::Utf8ToUtf16(act.value))) {
            std::fprintf(stderr, "wdrx7t ui: the control %d has no item \"%s\"\n", act.id, act.value.c_str());
            ++failures;
        }
    }

    // What is in front when the actions have run out: the sheet ends as --answer (or OK) says, a dialog
    // left open is pictured and cancelled.
    void AtEnd(testkit::Ui& u, HWND front) {
        if (testkit::Ui::Sheet(front)) {
            EndSheet(u, front, sheetEnd_);
            return;
        }
        std::printf("dialog %d is still open after the actions: cancel\n", GetDlgCtrlID(front));
        EndDialogInFront(u, front, IDCANCEL);
    }

    bool opened = false;  // the sheet came up and its pages were pictured
    int endedWith = IDOK; // the button that ended the sheet
    int failures = 0;

private:
    // A picture of each page, the one shown last staying current, then the button.
    void EndSheet(testkit::Ui& u, HWND sheet, int button) {
        opened = true;
        auto state = testkit::Ui::Sheet(sheet);
        int shown = state->current;
        for (size_t p = 0; p < state->tabs.size(); ++p) {
            u.ClickTab(sheet, static_cast<int>(p));
            u.Pump();
            int id = driverSheets_ ? TemplateIdOf(testkit::Ui::CurrentPage(sheet)) : 0;
            std::string path =
                pictures_ + "/" + (id ? std::to_string(id) : "page" + std::to_string(p + 1)) + ".png";
            if (!u.SaveWindowPng(sheet, path)) {
                std::fprintf(stderr, "wdrx7t ui: cannot write %s\n", path.c_str());
                ++failures;
            }
            std::printf("page %zu \"%s\" picture %s\n", p + 1, testkit::U8(state->tabs[p]).c_str(),
                        path.c_str());
        }
        u.ClickTab(sheet, shown);
        std::printf("sheet \"%s\"\n", WindowText(sheet).c_str());
        endedWith = button;
        u.PressSheetButton(sheet, button == IDOK ? PSBTN_OK : PSBTN_CANCEL);
    }

    // A dialog opened in front of the sheet: its picture beside the pages' (dialog<id>.png, a second one of
    // the same id dialog<id>-2.png, ...) and its controls, then its OK or Cancel button.
    void EndDialogInFront(testkit::Ui& u, HWND dialog, int button) {
        int id = GetDlgCtrlID(dialog);
        int seen = ++dialogsSeen_[id];
        std::string path = pictures_ + "/dialog" + std::to_string(id) +
                           (seen > 1 ? "-" + std::to_string(seen) : std::string()) + ".png";
        if (!u.SaveWindowPng(dialog, path)) {
            std::fprintf(stderr, "wdrx7t ui: cannot write %s\n", path.c_str());
            ++failures;
        }
        std::printf("dialog %d \"%s\" picture %s\n", id, WindowText(dialog).c_str(), path.c_str());
        PrintControls(dialog);
        std::printf("dialog %d end %s\n", id, EndName(button));
        if (HWND b = GetDlgItem(dialog, button); b && IsWindowEnabled(b))
            u.Click(b);
        else
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(b));
    }

    std::string pictures_;
    bool driverSheets_;
    int sheetEnd_;
    std::map<int, int> dialogsSeen_;
};

void PrintDevmode(const DEVMODEW* dm) {
    std::printf("devmode size %u extra %u copies %d orientation %d paper %d source %d quality %d color %d "
                "duplex %d collate %d\n",
                dm->dmSize, dm->dmDriverExtra, dm->dmCopies, dm->dmOrientation, dm->dmPaperSize,
                dm->dmDefaultSource, dm->dmPrintQuality, dm->dmColor, dm->dmDuplex, dm->dmCollate);
}

} // namespace

int RunUiSheet(const std::vector<std::string>& args) {
    std::string kind, printer, pictures;
    int end = IDOK;
    bool driverSheets = false; // --answer or --sheet device
    std::vector<SheetAction> actions;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        auto value = [&](std::string& out) { return NextValue(args, i, out); };
        if (a == "--root") {
            ++i;
        } else if (a == "--sheet") {
            if (!value(kind) || (kind != "printer" && kind != "document" && kind != "device"))
                return SheetUsage();
            driverSheets = driverSheets || kind == "device";
        } else if (a == "--printer") {
            if (!value(printer))
                return SheetUsage();
        } else if (a == "--pictures") {
            if (!value(pictures))
                return SheetUsage();
        } else if (a == "--end") {
            if (!value(v) || (v != "ok" && v != "cancel"))
                return SheetUsage();
            actions.push_back({"end", v == "ok" ? IDOK : IDCANCEL, {}});
        } else if (a == "--answer") {
            if (!value(v) || (v != "IDOK" && v != "IDCANCEL"))
                return SheetUsage();
            end = v == "IDOK" ? IDOK : IDCANCEL;
            driverSheets = true;
        } else if (a == "--apply") {
            actions.push_back({"apply", 0, {}});
        } else if (a == "--tab" || a == "--check" || a == "--click") {
            SheetAction act{a.substr(2), 0, {}};
            if (!value(v) || !ParseNumber(v, 0, 65535, act.id))
                return SheetUsage();
            actions.push_back(act);
        } else if (a == "--set" || a == "--select" || a == "--select-text") {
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
    // The pictures' folder is made when it does not exist yet.
    std::error_code made;
    std::filesystem::create_directories(pictures, made);
    if (made) {
        std::fprintf(stderr, "wdrx7t ui: cannot make the folder %s: %s\n", pictures.c_str(),
                     made.message().c_str());
        return 1;
    }

    testkit::Ui ui([](const std::string& s) { std::fprintf(stderr, "wdrx7t ui: %s\n", s.c_str()); });
    InitCommonControls();
    Session session(pictures, driverSheets, end);
    std::vector<testkit::UiAction> steps;
    for (const auto& act : actions)
        steps.push_back([act, &session](testkit::Ui& u, HWND front) { session.Act(u, front, act); });
    ui.Steps(steps, [&session](testkit::Ui& u, HWND front) { session.AtEnd(u, front); });
    // What the actions left undone when the sheet had ended, after the message boxes the driver showed
    // (each with the button that answered it), so that a refused choice says why.
    auto leftOver = [&ui, &session] {
        for (const testkit::RecordedMessageBox& box : ui.MessageBoxes()) {
            std::string text = winplat::Utf16ToUtf8(box.text);
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.replace(at, 1, "\\n");
            std::printf("message box \"%s\" answered %d\n", text.c_str(), box.result);
        }
        if (size_t left = ui.StepsLeft()) {
            std::fprintf(stderr, "wdrx7t ui: %zu action(s) left when the sheet had ended\n", left);
            ++session.failures;
        }
    };

    std::u16string name = winplat::Utf8ToUtf16(printer);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &h, &all) && !OpenPrinterW(name.data(), &h, nullptr)) {
        std::fprintf(stderr, "wdrx7t ui: cannot open the printer %s (error %u)\n", printer.c_str(),
                     GetLastError());
        return 3;
    }
    LONG result = 0;
    if (driverSheets) {
        LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
        std::vector<BYTE> in(size > 0 ? static_cast<size_t>(size) : 0), out(in.size());
        auto* dmIn = reinterpret_cast<PDEVMODEW>(in.data());
        auto* dmOut = reinterpret_cast<PDEVMODEW>(out.data());
        if (kind == "document") {
            if (size <= 0 || DocumentPropertiesW(nullptr, h, name.data(), dmIn, nullptr, DM_OUT_BUFFER) < 0) {
                std::fprintf(stderr, "wdrx7t ui: the printer gives no DEVMODE (error %u)\n", GetLastError());
                ClosePrinter(h);
                return 4;
            }
            result = DocumentPropertiesW(nullptr, h, name.data(), dmOut, dmIn,
                                         DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
        } else {
            result = PrinterPropertiesW(nullptr, h) ? TRUE : FALSE;
        }
        DWORD error = GetLastError();
        if (size > 0 && DocumentPropertiesW(nullptr, h, name.data(), dmIn, nullptr, DM_OUT_BUFFER) < 0)
            in.clear();
        ClosePrinter(h);
        if (!session.opened) {
            std::fprintf(stderr, "wdrx7t ui: the sheet did not open (result %d, error %u)\n",
                         static_cast<int>(result), error);
            return 4;
        }
        if (kind == "document")
            std::printf("result %s\n", result == IDOK ? "IDOK" : result == IDCANCEL ? "IDCANCEL" : "failed");
        else
            std::printf("result %s (ended with %s)\n", result ? "TRUE" : "FALSE",
                        session.endedWith == IDOK ? "IDOK" : "IDCANCEL");
        if (kind == "document" && result == IDOK)
            PrintDevmode(dmOut);
        else if (!in.empty())
            PrintDevmode(dmIn);
        leftOver();
        return session.failures ? 8 : 0;
    }
    if (kind == "printer" || kind == "device")
        result = PrinterPropertiesW(nullptr, h) ? CPSUI_OK : ERR_CPSUI_GETLASTERROR;
    else
        result = winplat::spool::PrintingPreferences(nullptr, h);
    DWORD error = GetLastError();
    ClosePrinter(h);
    if (!session.opened) {
        std::fprintf(stderr, "wdrx7t ui: the sheet did not open (result %d, error %u)\n",
                     static_cast<int>(result), error);
        return 4;
    }
    std::printf("result %d\n", static_cast<int>(result));
    leftOver();
    return session.failures ? 8 : 0;
}
