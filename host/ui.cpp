// wdrx7t ui: a dialog of a module, created modeless from its RT_DIALOG with a plain procedure, driven by
// the given actions, saved as a picture, and its controls listed.
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>
#include <winplat/text.hpp>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "args.h"

std::string WindowText(HWND h);

namespace {

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

int UiUsage() {
    std::fprintf(stderr,
                 "usage: wdrx7t ui --module NAME --dialog ID --picture OUT.png [--language LANGID]\n"
                 "                 [--set ID=TEXT] [--check ID] [--select ID=N] [--click ID]\n"
                 "                 [--answer IDOK|IDCANCEL|IDYES|IDNO|IDABORT|IDRETRY|IDIGNORE]\n"
                 "       wdrx7t ui --sheet printer|document|device --printer NAME --pictures DIR ...\n");
    return 2;
}

bool ParseAnswer(const std::string& s, int& out) {
    static const std::map<std::string, int> names = {
        {"IDOK", IDOK},       {"IDCANCEL", IDCANCEL},     {"IDABORT", IDABORT},
        {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE},     {"IDYES", IDYES},
        {"IDNO", IDNO},       {"IDTRYAGAIN", IDTRYAGAIN}, {"IDCONTINUE", IDCONTINUE}};
    auto it = names.find(s);
    if (it == names.end())
        return false;
    out = it->second;
    return true;
}

std::string Text(HWND h) {
    return WindowText(h);
}

// The window style of a DLGTEMPLATE or DLGTEMPLATEEX.
DWORD TemplateStyle(LPCDLGTEMPLATEW tmpl) {
    auto* w = reinterpret_cast<const WORD*>(tmpl);
    if (w[0] == 1 && w[1] == 0xFFFF)
        return *reinterpret_cast<const DWORD*>(w + 6);
    return tmpl->style;
}

// A child template (a part of a page or dialog) needs a window to live in: a bare pop-up of its size.
HWND CreateChildHost() {
    static const WCHAR kClass[] = u"WdrxUiChildHost";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 1600, 1200, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

struct Action {
    std::string kind;
    int id = 0;
    std::string value;
};

} // namespace

int RunUiSheet(const std::vector<std::string>& args);

// A window's text in UTF-8 (also for ui_sheet.cpp).
std::string WindowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return testkit::U8(s);
}

namespace {

std::u16string ClassOf(HWND h) {
    WCHAR cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

// A window that a dialog procedure filled with controls of its own (a frame or a dialog inside the
// dialog); the parts of a standard control (a combo box's edit) are not controls of the dialog.
bool HoldsControls(HWND h) {
    std::u16string cls = ClassOf(h);
    return GetWindow(h, GW_CHILD) && (cls == u"Static" || cls == u"Button" || cls == u"#32770");
}

void PrintControlRows(HWND parent, int depth) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::u16string cls = ClassOf(c);
        RECT r = testkit::Ui::PictureRect(c);
        char rect[64];
        std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
        std::string state = IsWindowEnabled(c) ? "enabled" : "disabled";
        state += IsWindowVisible(c) ? " visible" : " hidden";
        if (cls == u"Button") {
            LRESULT check = SendMessageW(c, BM_GETCHECK, 0, 0);
            state += check == BST_CHECKED ? " checked" : check == BST_INDETERMINATE ? " indeterminate" : "";
        }
        std::string id = std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(GetDlgCtrlID(c));
        std::printf("%-6s %-10s %-24s %-22s %s\n", id.c_str(), testkit::U8(cls).c_str(),
                    ("\"" + WindowText(c) + "\"").c_str(), rect, state.c_str());
        if (HoldsControls(c))
            PrintControlRows(c, depth + 1);
    }
}

} // namespace

// The controls of a dialog or page, one row each: id, class, text, rectangle in the picture, state; the
// controls inside a frame that holds some follow it, indented (also for ui_sheet.cpp).
void PrintControls(HWND dialog) {
    std::printf("%-6s %-10s %-24s %-22s %s\n", "id", "class", "text", "rectangle", "state");
    PrintControlRows(dialog, 0);
}

// The control an action names: a control of the dialog itself, else the first one with that id inside the
// frames that hold controls, level by level (also for ui_sheet.cpp).
HWND FindControl(HWND dialog, int id) {
    std::vector<HWND> level{dialog};
    while (!level.empty()) {
        std::vector<HWND> next;
        for (HWND parent : level)
            for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (GetDlgCtrlID(c) == id)
                    return c;
                if (HoldsControls(c))
                    next.push_back(c);
            }
        level = std::move(next);
    }
    return nullptr;
}

int RunUi(const std::vector<std::string>& args, const std::string& driverDir) {
    for (const auto& a : args)
        if (a == "--sheet")
            return RunUiSheet(args);
    std::string module, picture;
    int dialogId = -1, language = -1, answer = 0;
    std::vector<Action> actions;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return NextValue(args, i, out); };
        std::string v;
        if (a == "--root") {
            ++i;
        } else if (a == "--module") {
            if (!value(module))
                return UiUsage();
        } else if (a == "--dialog") {
            if (!value(v) || !ParseNumber(v, 1, 65535, dialogId))
                return UiUsage();
        } else if (a == "--picture") {
            if (!value(picture))
                return UiUsage();
        } else if (a == "--language") {
            if (!value(v))
                return UiUsage();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 0);
            if (!end || *end || n <= 0 || n > 0xFFFF)
                return UiUsage();
            language = static_cast<int>(n);
        } else if (a == "--answer") {
            if (!value(v) || !ParseAnswer(v, answer))
                return UiUsage();
        } else if (a == "--set" || a == "--select") {
            Action act{a.substr(2), 0, {}};
            if (!value(v) || !SplitPair(v, act.id, act.value))
                return UiUsage();
            if (a == "--select") {
                int n;
                if (!ParseNumber(act.value, 0, 65535, n))
                    return UiUsage();
            }
            actions.push_back(act);
        } else if (a == "--check" || a == "--click") {
            Action act{a.substr(2), 0, {}};
            if (!value(v) || !ParseNumber(v, 0, 65535, act.id))
                return UiUsage();
            actions.push_back(act);
        } else {
            return UiUsage();
        }
    }
    if (module.empty() || dialogId < 0 || picture.empty())
        return UiUsage();

    testkit::Ui ui([](const std::string& s) { std::fprintf(stderr, "wdrx7t ui: %s\n", s.c_str()); });
    // The common controls, as the driver's UI core registers them before its pages are made.
    InitCommonControls();
    if (answer)
        ui.AnswerMessageBoxes(std::vector<int>(256, answer));
    // A bare name is a module of the driver directory.
    std::string hostPath = module.find('/') == std::string::npos ? driverDir + "/" + module : module;
    std::u16string winPath = testkit::WinPath(hostPath);
    HMODULE h = LoadLibraryW(winPath.c_str());
    if (!h) {
        std::fprintf(stderr, "wdrx7t ui: cannot load the module %s (error %u)\n", module.c_str(),
                     GetLastError());
        return 3;
    }
    HRSRC res = language >= 0
                    ? FindResourceExW(h, RT_DIALOG, MAKEINTRESOURCEW(dialogId), static_cast<WORD>(language))
                    : FindResourceW(h, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
    if (!res) {
        std::fprintf(stderr, "wdrx7t ui: the module %s has no dialog %d%s (error %u)\n", module.c_str(),
                     dialogId, language >= 0 ? " in that language" : "", GetLastError());
        FreeLibrary(h);
        return 4;
    }
    auto* tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(h, res)));
    HWND host = (TemplateStyle(tmpl) & WS_CHILD) ? CreateChildHost() : nullptr;
    HWND dlg = CreateDialogIndirectParamW(h, tmpl, host, PlainProc, 0);
    if (!dlg) {
        if (host)
            DestroyWindow(host);
        std::fprintf(stderr, "wdrx7t ui: the dialog %d cannot be created (error %u)\n", dialogId,
                     GetLastError());
        FreeLibrary(h);
        return 5;
    }
    if (host) {
        // The host takes the child's size, so that the picture is the child's.
        RECT r{};
        GetWindowRect(dlg, &r);
        SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPos(host, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    SetWindowLongPtrW(dlg, GWLP_ID, dialogId);
    ShowWindow(dlg, SW_SHOW);
    ui.Pump();
    int failures = 0;
    for (const auto& act : actions) {
        HWND c = GetDlgItem(dlg, act.id);
        if (!c) {
            std::fprintf(stderr, "wdrx7t ui: the dialog has no control %d\n", act.id);
            ++failures;
            continue;
        }
        if (act.kind == "set") {
            ui.SetText(dlg, act.id, winplat::Utf8ToUtf16(act.value));
        } else if (act.kind == "check") {
            ui.Check(dlg, act.id, true);
        } else if (act.kind == "select") {
            ui.Select(dlg, act.id, std::atoi(act.value.c_str()));
        } else if (act.kind == "click") {
            ui.Click(c);
        }
    }
    if (!IsWindow(dlg)) {
        std::fprintf(stderr, "wdrx7t ui: the dialog closed\n");
        if (host)
            DestroyWindow(host);
        FreeLibrary(h);
        return 6;
    }
    if (!ui.SaveWindowPng(dlg, picture)) {
        std::fprintf(stderr, "wdrx7t ui: cannot write %s\n", picture.c_str());
        if (host)
            DestroyWindow(host);
        FreeLibrary(h);
        return 7;
    }
    std::printf("dialog %d \"%s\" picture %s\n", dialogId, Text(dlg).c_str(), picture.c_str());
    PrintControls(dlg);
    DestroyWindow(dlg);
    if (host)
        DestroyWindow(host);
    FreeLibrary(h);
    return failures ? 8 : 0;
}
