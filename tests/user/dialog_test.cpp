// The dialog manager: creation order, modal dialogs and their scripts, EndDialog, DefDlgProcW's results,
// the dialog keyboard (Enter, Escape, the close box, Tab and arrows), dialog units and GetDlgItemInt.
#include "ui_fixture.hpp"

#include <cstring>

// The pinned values of docs/decisions/platform.md ("Dialog base units").
#define BASE_SHELL8_CX 7
#define BASE_SHELL8_CY 12
#define BASE_GOTHIC9_CX 7
#define BASE_GOTHIC9_CY 13
#define BASE_SYSTEM_CX 9
#define BASE_SYSTEM_CY 16

namespace {

struct ProcLog {
    std::vector<UINT> messages;
    LPARAM initParam = 0;
    bool visibleAtInit = true;
    HWND focusAtInit = nullptr;
    std::vector<UINT> commands;
    int endOn = 0;    // EndDialog with this command id
    int endTwice = 0; // and once more
    bool postAtInit = false;
    std::vector<std::string> order; // what happened, in order
};
ProcLog* g_log = nullptr;

INT_PTR CALLBACK LoggingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!g_log)
        return FALSE;
    g_log->messages.push_back(msg);
    switch (msg) {
    case WM_INITDIALOG:
        g_log->initParam = lParam;
        g_log->visibleAtInit = IsWindowVisible(dlg) != 0;
        g_log->focusAtInit = reinterpret_cast<HWND>(wParam);
        g_log->order.push_back("init");
        if (g_log->postAtInit)
            PostMessageW(dlg, WM_APP + 1, 0, 0);
        return TRUE;
    case WM_APP + 1:
        g_log->order.push_back("posted");
        return TRUE;
    case WM_TIMER:
        g_log->order.push_back("timer");
        return TRUE;
    case WM_COMMAND:
        g_log->commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == g_log->endOn) {
            EndDialog(dlg, 100 + g_log->endOn);
            if (g_log->endTwice)
                EndDialog(dlg, 999);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        // Code 1 answers through DWLP_MSGRESULT; other codes only say "handled".
        if (reinterpret_cast<const NMHDR*>(lParam)->code == 1)
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 5);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    default:
        return FALSE;
    }
}

class DialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        log_ = ProcLog{};
        g_log = &log_;
        owner_ = CreateWindowExW(0, u"Static", u"owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, Module(), nullptr);
    }
    void TearDown() override {
        g_log = nullptr;
        UiTest::TearDown();
    }
    INT_PTR Modal(int id, LPARAM param = 0) {
        return DialogBoxParamW(Module(), MAKEINTRESOURCEW(id), owner_, LoggingProc, param);
    }
    ProcLog log_;
    HWND owner_ = nullptr;
};

// Microsoft Learn: the dialog gets WM_SETFONT before its controls are made, each control gets WM_SETFONT
// as it is made (in template order), then the dialog gets WM_INITDIALOG with the creation parameter,
// before it is shown; TRUE gives the focus to the first control with WS_TABSTOP.
TEST_F(DialogTest, CreationOrderFontControlsThenInitDialog) {
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(300), owner_, LoggingProc, 0x1234);
    ASSERT_NE(dlg, nullptr);
    ASSERT_GE(log_.messages.size(), 2u);
    EXPECT_EQ(log_.messages[0], static_cast<UINT>(WM_SETFONT));
    auto init = std::find(log_.messages.begin(), log_.messages.end(), static_cast<UINT>(WM_INITDIALOG));
    ASSERT_NE(init, log_.messages.end());
    EXPECT_EQ(log_.initParam, 0x1234);
    EXPECT_FALSE(log_.visibleAtInit);
    std::vector<int> ids;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ids.push_back(GetDlgCtrlID(c));
        auto lines = Kit().Log(c);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "WM_SETFONT"), lines.end());
    }
    EXPECT_EQ(ids, (std::vector<int>{-1, 1001, IDOK, IDCANCEL}));
    EXPECT_EQ(log_.focusAtInit, GetDlgItem(dlg, 1001));
    // A dialog made from a resource named by an integer carries that id; the dialog data slots are where
    // Windows keeps them.
    EXPECT_EQ(GetWindowLongPtrW(dlg, GWLP_ID), 300);
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(LoggingProc));
    SetWindowLongPtrW(dlg, DWLP_USER, 77);
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 77);
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_MSGRESULT), 0);
    DestroyWindow(dlg);
}

// A script "set edit 1001 to 25, press OK" ends the dialog with IDOK; Escape in another ends it with
// IDCANCEL; a missing template gives -1. While it is open the owner is disabled and the focus is on the
// first tab stop.
TEST_F(DialogTest, ModalDialogsFollowTheirScripts) {
    bool ownerDisabled = false;
    HWND focused = nullptr;
    std::u16string text;
    Kit().Script(300, {[&](testkit::Ui& ui, HWND dlg) {
                     ownerDisabled = !IsWindowEnabled(owner_);
                     focused = GetFocus();
                     ui.SetText(dlg, 1001, u"25");
                     WCHAR buf[16];
                     GetDlgItemTextW(dlg, 1001, buf, 16);
                     text = buf;
                 }},
                 IDOK);
    EXPECT_EQ(Modal(300, 0x55), IDOK);
    EXPECT_EQ(log_.initParam, 0x55);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_NE(focused, nullptr);
    EXPECT_EQ(text, u"25");
    EXPECT_TRUE(IsWindowEnabled(owner_));
    Kit().Script(300, {[](testkit::Ui& ui, HWND) { ui.Key(VK_ESCAPE); }}, 0);
    EXPECT_EQ(Modal(300), IDCANCEL);
    // With no script the kit presses Escape.
    EXPECT_EQ(Modal(300), IDCANCEL);
    SetLastError(0);
    EXPECT_EQ(Modal(999), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(Kit().OpenedTemplates(), (std::vector<int>{300, 300, 300}));
}

// EndDialog inside a handler ends the loop after that message; a second EndDialog changes nothing and
// the dialog is gone afterwards.
TEST_F(DialogTest, EndDialogInsideAHandler) {
    log_.endOn = 777;
    log_.endTwice = 1;
    HWND seen = nullptr;
    Kit().Script(300, {[&](testkit::Ui&, HWND dlg) {
                     seen = dlg;
                     PostMessageW(dlg, WM_COMMAND, 777, 0);
                     PostMessageW(dlg, WM_COMMAND, IDOK, 0); // never delivered: the loop ends first
                 }},
                 0);
    EXPECT_EQ(Modal(300), 877);
    EXPECT_EQ(std::count(log_.commands.begin(), log_.commands.end(), 777u), 1);
    EXPECT_EQ(std::count(log_.commands.begin(), log_.commands.end(), static_cast<UINT>(IDOK)), 0);
    EXPECT_FALSE(IsWindow(seen));
    SetLastError(0);
    EXPECT_FALSE(EndDialog(seen, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Enter with a default push button, Escape and the close box, as Microsoft Learn describes the dialog
// keyboard: each becomes WM_COMMAND with the button's id and BN_CLICKED.
TEST_F(DialogTest, EnterEscapeAndTheCloseBox) {
    struct Case {
        const char* what;
        std::function<void(testkit::Ui&, HWND)> act;
        INT_PTR result;
    };
    std::vector<Case> cases = {
        {"Enter in the edit", [](testkit::Ui& ui, HWND) { ui.Key(VK_RETURN); }, IDOK},
        {"Escape", [](testkit::Ui& ui, HWND) { ui.Key(VK_ESCAPE); }, IDCANCEL},
        {"the close box", [](testkit::Ui& ui, HWND dlg) { ui.ClickClose(dlg); }, IDCANCEL},
        {"Enter on the focused Cancel button",
         [](testkit::Ui& ui, HWND) {
             ui.Tab();
             ui.Tab();
             ui.Key(VK_RETURN);
         },
         IDCANCEL},
    };
    for (auto& c : cases) {
        Kit().Script(300, {c.act}, 0);
        EXPECT_EQ(Modal(300), c.result) << c.what;
    }
}

// A close box disabled through the system menu does nothing.
TEST_F(DialogTest, ADisabledCloseBoxDoesNothing) {
    Kit().Script(300,
                 {[](testkit::Ui& ui, HWND dlg) {
                      EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
                      ui.ClickClose(dlg);
                  },
                  [](testkit::Ui&, HWND dlg) { EXPECT_TRUE(IsWindowVisible(dlg)); }},
                 IDOK);
    EXPECT_EQ(Modal(300), IDOK);
}

TEST_F(DialogTest, TabAndArrowsFollowTabStopsAndGroups) {
    HWND dlg = Dialog(400);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    ShowWindow(GetDlgItem(dlg, 406), SW_HIDE);
    EnableWindow(GetDlgItem(dlg, 407), FALSE);
    Kit().Pump();
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    EXPECT_EQ(focusId(), 401);
    struct Step {
        UINT vk;
        bool shift;
        int expect;
    };
    const Step steps[] = {
        {VK_TAB, false, 402},                          // the group's tab stop
        {VK_TAB, false, IDOK},                         // past the label, the hidden and the disabled control
        {VK_TAB, false, 401},                          // round again
        {VK_TAB, true, IDOK},                          // Shift+Tab backwards
        {VK_TAB, true, 402},    {VK_DOWN, false, 403}, // arrows move inside the group
        {VK_RIGHT, false, 404}, {VK_DOWN, false, 402}, // and wrap at its end
        {VK_UP, false, 404},
    };
    for (const auto& s : steps) {
        s.shift ? Kit().KeyWith(VK_SHIFT, s.vk) : Kit().Key(s.vk);
        EXPECT_EQ(focusId(), s.expect) << s.vk;
    }
    // Arrows check the auto radio buttons they reach.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 404), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 402), static_cast<UINT>(BST_UNCHECKED));
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDOK)), TRUE);
    EXPECT_EQ(focusId(), IDOK);
    DestroyWindow(dlg);
}

// Alt with a mnemonic: a label's moves the focus to the control after it, a radio button's clicks it.
TEST_F(DialogTest, MnemonicsOfLabelsAndButtons) {
    HWND d = Dialog(100);
    ShowWindow(d, SW_SHOW);
    Kit().Pump();
    Kit().KeyWith(VK_MENU, 'C');
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1004); // "部数(&C):" labels the edit
    Kit().KeyWith(VK_MENU, 'L');
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1003);
    EXPECT_EQ(IsDlgButtonChecked(d, 1003), static_cast<UINT>(BST_CHECKED));
    DestroyWindow(d);
}

TEST_F(DialogTest, ResultsComeFromDwlpMsgResultExceptTheDocumentedOnes) {
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(300), owner_, LoggingProc, 0);
    // TRUE without DWLP_MSGRESULT gives 0 (an up-down's UDN_DELTAPOS then moves); with it, its value.
    NMHDR nm{GetDlgItem(dlg, 1001), 1001, 0xFFFFFD2Eu};
    EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&nm)), 0);
    nm.code = 1;
    EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&nm)), 5);
    // WM_CTLCOLORSTATIC returns the brush itself.
    EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORSTATIC, 0, 0),
              reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    DestroyWindow(dlg);
}

// A message posted during WM_INITDIALOG arrives after it and before the first scripted action; a 100 ms
// timer fires once per 100 ms of the kit's clock while the modal loop runs.
TEST_F(DialogTest, PostedMessagesAndTimersInTheModalLoop) {
    log_.postAtInit = true;
    Kit().Script(300,
                 {[&](testkit::Ui&, HWND dlg) {
                      log_.order.push_back("action");
                      SetTimer(dlg, 1, 100, nullptr);
                  },
                  [&](testkit::Ui& ui, HWND) {
                      for (int i = 0; i < 5; ++i)
                          ui.Advance(100);
                      ui.Advance(50);
                  }},
                 IDCANCEL);
    EXPECT_EQ(Modal(300), IDCANCEL);
    EXPECT_EQ(log_.order, (std::vector<std::string>{"init", "posted", "action", "timer", "timer", "timer",
                                                    "timer", "timer"}));
}

TEST_F(DialogTest, NestedModalDialogs) {
    INT_PTR inner = 0;
    Kit().Script(300, {[&](testkit::Ui&, HWND dlg) {
                     inner = DialogBoxParamW(Module(), MAKEINTRESOURCEW(400), dlg, LoggingProc, 0);
                     EXPECT_TRUE(IsWindowEnabled(dlg));
                 }},
                 IDOK);
    Kit().Script(400, {[&](testkit::Ui&, HWND d) {
                     // The outer dialog is the owner, disabled while this one runs.
                     EXPECT_FALSE(IsWindowEnabled(GetWindow(d, GW_OWNER)));
                 }},
                 IDOK);
    EXPECT_EQ(Modal(300), IDOK);
    EXPECT_EQ(inner, IDOK);
}

// The kit's steps act on the dialog in front: a step that opens a dialog hands the next steps to it until
// one ends it, then they go back to the outer one; a dialog with a script of its own keeps to its script,
// and what is idle when the steps have run out is given to the closing step once.
TEST_F(DialogTest, StepsFollowTheDialogInFront) {
    std::vector<std::string> seen;
    auto name = [](HWND d) { return std::to_string(GetDlgCtrlID(d)); };
    INT_PTR inner = 0, scripted = 0;
    Kit().Script(500, {[&](testkit::Ui&, HWND d) { seen.push_back("script " + name(d)); }}, IDOK);
    Kit().Steps({[&](testkit::Ui&, HWND d) {
                     seen.push_back("open 400 from " + name(d));
                     inner = DialogBoxParamW(Module(), MAKEINTRESOURCEW(400), d, LoggingProc, 0);
                     seen.push_back("400 ended");
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     seen.push_back("check in " + name(d));
                     ui.Check(d, 403);
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     seen.push_back("end " + name(d));
                     ui.ClickItem(d, IDOK);
                 },
                 [&](testkit::Ui& ui, HWND d) {
                     seen.push_back("type in " + name(d));
                     ui.TypeInto(d, 1001, u"12");
                     scripted = DialogBoxParamW(Module(), MAKEINTRESOURCEW(500), d, LoggingProc, 0);
                 }},
                [&](testkit::Ui& ui, HWND d) {
                    seen.push_back("at end " + name(d));
                    ui.ClickItem(d, IDOK);
                });
    EXPECT_EQ(Modal(300), IDOK);
    EXPECT_EQ(inner, IDOK);
    EXPECT_EQ(scripted, IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"open 400 from 300", "check in 400", "end 400", "400 ended",
                                              "type in 300", "script 500", "at end 300"}));
    EXPECT_EQ(Kit().StepsLeft(), 0u);
}

TEST_F(DialogTest, GetDlgItemIntRules) {
    HWND dlg = Dialog(300);
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    const Case cases[] = {
        {u" 12", TRUE, 12, TRUE}, // leading blanks are skipped
        {u"-12", TRUE, static_cast<UINT>(-12), TRUE},
        {u"-12", FALSE, 0, FALSE}, // no sign without bSigned
        {u"12a", TRUE, 0, FALSE},  // trailing characters fail
        {u"12 ", TRUE, 0, FALSE},  // trailing blanks too
        {u"", TRUE, 0, FALSE},
        {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE}, // overflow
        {u"2147483648", TRUE, 0, FALSE},
        {u"-2147483648", TRUE, 0x80000000u, TRUE},
        {u"+5", TRUE, 0, FALSE},
    };
    for (const auto& c : cases) {
        SetDlgItemTextW(dlg, 1001, c.text);
        BOOL ok = 7;
        EXPECT_EQ(GetDlgItemInt(dlg, 1001, &ok, c.isSigned), c.value) << testkit::U8(c.text);
        EXPECT_EQ(ok, c.ok) << testkit::U8(c.text);
    }
    SetDlgItemInt(dlg, 1001, static_cast<UINT>(-7), TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 1001, &ok, TRUE)), -7);
    DestroyWindow(dlg);
}

// The base units of the dialog fonts, pinned in docs/decisions/platform.md: the average width of the 52 Latin
// letters and the font height, as MapDialogRect of a dialog with that font reports them.
std::vector<BYTE> FontTemplate(const std::u16string& face, WORD points) {
    std::vector<BYTE> t(18, 0);
    DWORD style = WS_POPUP | DS_SETFONT;
    std::memcpy(t.data(), &style, 4);
    short size[4] = {0, 0, 40, 40};
    std::memcpy(t.data() + 10, size, 8);
    t.resize(t.size() + 6, 0); // no menu, the dialog class, no title
    t.push_back(static_cast<BYTE>(points));
    t.push_back(0);
    for (char16_t c : face + u'\0') {
        t.push_back(static_cast<BYTE>(c & 0xFF));
        t.push_back(static_cast<BYTE>(c >> 8));
    }
    return t;
}

TEST_F(DialogTest, DialogBaseUnitsOfThePinnedFonts) {
    struct Case {
        const char16_t* face;
        WORD points;
        LONG cx, cy;
    };
    const Case cases[] = {{u"MS Shell Dlg", 8, BASE_SHELL8_CX, BASE_SHELL8_CY},
                          {u"MS UI Gothic", 9, BASE_GOTHIC9_CX, BASE_GOTHIC9_CY},
                          {u"MS Shell Dlg", 9, BASE_GOTHIC9_CX, BASE_GOTHIC9_CY}};
    for (const auto& c : cases) {
        auto bytes = FontTemplate(c.face, c.points);
        HWND d = CreateDialogIndirectParamW(Module(), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                            nullptr, Plain, 0);
        ASSERT_NE(d, nullptr);
        RECT r{0, 0, 4, 8};
        MapDialogRect(d, &r);
        EXPECT_EQ(r.right, c.cx) << testkit::U8(c.face) << " " << c.points;
        EXPECT_EQ(r.bottom, c.cy) << testkit::U8(c.face) << " " << c.points;
        RECT client;
        GetClientRect(d, &client);
        EXPECT_EQ(client.right, MulDiv(40, c.cx, 4));
        EXPECT_EQ(client.bottom, MulDiv(40, c.cy, 8));
        DestroyWindow(d);
    }
    // Without a font block, the system font's units: GetDialogBaseUnits.
    HWND system = Dialog(500);
    RECT s{0, 0, 4, 8};
    MapDialogRect(system, &s);
    LONG units = GetDialogBaseUnits();
    EXPECT_EQ(s.right, LOWORD(units));
    EXPECT_EQ(s.bottom, HIWORD(units));
    EXPECT_EQ(units, MAKELONG(BASE_SYSTEM_CX, BASE_SYSTEM_CY));
    DestroyWindow(system);
}

// Focus moves send WM_KILLFOCUS before WM_SETFOCUS, with the edit's notices; disabling the focus window
// leaves the focus at NULL.
TEST_F(DialogTest, FocusChangesAndDisabling) {
    HWND dlg = Dialog(300);
    ShowWindow(dlg, SW_SHOW);
    HWND edit = GetDlgItem(dlg, 1001), ok = GetDlgItem(dlg, IDOK);
    SetFocus(edit);
    Kit().ClearLog();
    SetFocus(ok);
    EXPECT_EQ(Kit().Log(edit), (Lines{"WM_KILLFOCUS"}));
    EXPECT_EQ(Kit().Notifications(dlg), (Lines{"WM_COMMAND 1001 EN_KILLFOCUS"}));
    Kit().ClearLog();
    SetFocus(edit);
    EXPECT_EQ(Kit().Notifications(dlg), (Lines{"WM_COMMAND 1001 EN_SETFOCUS"}));
    EnableWindow(edit, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(dlg);
}

} // namespace
