// The standard controls: for each user action or message, the notifications the parent hears and the
// state after.
#include "ui_fixture.hpp"

#include <set>

#include <winplat/user.hpp>

namespace {

Lines Without(const Lines& lines, std::initializer_list<const char*> drop) {
    Lines out;
    for (const auto& l : lines) {
        bool skip = false;
        for (const char* d : drop)
            skip = skip || l.find(d) != std::string::npos;
        if (!skip)
            out.push_back(l);
    }
    return out;
}

std::u16string TextOf(HWND dlg, int id) {
    WCHAR buf[256];
    GetDlgItemTextW(dlg, id, buf, 256);
    return buf;
}

class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dlg_ = Dialog(100);
        ASSERT_NE(dlg_, nullptr);
        ShowWindow(dlg_, SW_SHOW);
        for (const char16_t* s : {u"A4", u"A3", u"Letter", u"Legal"})
            SendDlgItemMessageW(dlg_, 1005, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Tray 3"})
            SendDlgItemMessageW(dlg_, 1006, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        Kit().Pump();
        Kit().ClearLog();
    }
    Lines Heard() { return Without(Kit().Notifications(dlg_), {"FOCUS"}); }
    HWND dlg_ = nullptr;
};

// The silent setters, and a user's click on a check box.
TEST_F(ControlsTest, SettersAreSilentAndUserActionsNotify) {
    SetDlgItemTextW(dlg_, 1004, u"3");
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1004 EN_UPDATE", "WM_COMMAND 1004 EN_CHANGE"}));
    Kit().ClearLog();
    CheckDlgButton(dlg_, 1001, BST_CHECKED);
    SendDlgItemMessageW(dlg_, 1005, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(dlg_, 1006, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1005, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1006, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1006, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1006, LB_GETCURSEL, 0, 0), LB_ERR);
    Kit().ClickItem(dlg_, 1001);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1001 BN_CLICKED"}));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1001), static_cast<UINT>(BST_UNCHECKED));
    Kit().ClearLog();
    // The space key and BM_CLICK click too; a disabled button does not.
    SetFocus(GetDlgItem(dlg_, 1001));
    Kit().Key(VK_SPACE);
    SendDlgItemMessageW(dlg_, 1001, BM_CLICK, 0, 0);
    Kit().ClickItem(dlg_, 1010);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1001 BN_CLICKED", "WM_COMMAND 1001 BN_CLICKED"}));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1001), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(ControlsTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    Kit().ClickItem(dlg_, 1002);
    Kit().ClickItem(dlg_, 1003);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1002), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1003), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1002 BN_CLICKED", "WM_COMMAND 1003 BN_CLICKED"}));
    // A check box outside the group keeps its state.
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1001), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(ControlsTest, ThreeStateButtonWithNotify) {
    HWND d = Dialog(200);
    ShowWindow(d, SW_SHOW);
    Kit().ClearLog();
    HWND b = GetDlgItem(d, 2011);
    std::vector<UINT> states;
    for (int i = 0; i < 3; ++i) {
        Kit().Click(b);
        states.push_back(static_cast<UINT>(SendMessageW(b, BM_GETCHECK, 0, 0)));
    }
    EXPECT_EQ(states, (std::vector<UINT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    // BS_NOTIFY adds the focus notices.
    EXPECT_EQ(Kit().Notifications(d), (Lines{"WM_COMMAND 2001 EN_KILLFOCUS", "WM_COMMAND 2011 BN_SETFOCUS",
                                             "WM_COMMAND 2011 BN_CLICKED", "WM_COMMAND 2011 BN_CLICKED",
                                             "WM_COMMAND 2011 BN_CLICKED"}));
    DestroyWindow(d);
}

TEST_F(ControlsTest, EditTypingLimitsAndNumbers) {
    HWND d = Dialog(200);
    ShowWindow(d, SW_SHOW);
    struct Case {
        int id;
        int limit;
        const char16_t* typed;
        const char16_t* after;
        Lines heard;
    };
    const Case cases[] = {
        {2001,
         0,
         u"1a2",
         u"12",
         {"WM_COMMAND 2001 EN_UPDATE", "WM_COMMAND 2001 EN_CHANGE", "WM_COMMAND 2001 EN_UPDATE",
          "WM_COMMAND 2001 EN_CHANGE"}},
        {2002,
         3,
         u"12345",
         u"123",
         {"WM_COMMAND 2002 EN_UPDATE", "WM_COMMAND 2002 EN_CHANGE", "WM_COMMAND 2002 EN_UPDATE",
          "WM_COMMAND 2002 EN_CHANGE", "WM_COMMAND 2002 EN_UPDATE", "WM_COMMAND 2002 EN_CHANGE",
          "WM_COMMAND 2002 EN_MAXTEXT", "WM_COMMAND 2002 EN_MAXTEXT"}},
        {2003, 0, u"xy", u"", {}}, // read-only
    };
    for (const auto& c : cases) {
        if (c.limit)
            SendDlgItemMessageW(d, c.id, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SendMessageW(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, c.id)), TRUE);
        Kit().ClearLog();
        Kit().Type(c.typed);
        EXPECT_EQ(TextOf(d, c.id), c.after) << c.id;
        EXPECT_EQ(Without(Kit().Notifications(d), {"FOCUS"}), c.heard) << c.id;
    }
    // The limit stops typing, not WM_SETTEXT; the password edit keeps its real text.
    SetDlgItemTextW(d, 2002, u"12345");
    EXPECT_EQ(TextOf(d, 2002), u"12345");
    EXPECT_EQ(SendDlgItemMessageW(d, 2002, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // A multi-line edit does not echo WM_SETTEXT.
    Kit().ClearLog();
    SetDlgItemTextW(d, 2004, u"line 1\r\nline 2");
    EXPECT_EQ(Kit().Notifications(d), Lines{});
    EXPECT_EQ(SendDlgItemMessageW(d, 2004, EM_GETLINECOUNT, 0, 0), 2);
    DestroyWindow(d);
}

TEST_F(ControlsTest, CutAndClearDeleteTheSelectionCopyAndPasteDoNothing) {
    HWND e = GetDlgItem(dlg_, 1004);
    SetWindowTextW(e, u"abcdef");
    SendMessageW(e, EM_SETSEL, 1, 3);
    Kit().ClearLog();
    SendMessageW(e, WM_COPY, 0, 0);
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(dlg_, 1004), u"abcdef");
    SendMessageW(e, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(dlg_, 1004), u"adef");
    DWORD start = 9, end = 9;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    SendMessageW(e, EM_SETSEL, 0, 1);
    SendMessageW(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(dlg_, 1004), u"def");
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1004 EN_UPDATE", "WM_COMMAND 1004 EN_CHANGE",
                              "WM_COMMAND 1004 EN_UPDATE", "WM_COMMAND 1004 EN_CHANGE"}));
}

// The fixed orders of the combo box (docs/decisions/platform.md, "Combo boxes").
TEST_F(ControlsTest, ComboChoiceAndCancelOrders) {
    HWND combo = GetDlgItem(dlg_, 1005);
    Kit().Select(dlg_, 1005, 2);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1005 CBN_DROPDOWN", "WM_COMMAND 1005 CBN_SELCHANGE",
                              "WM_COMMAND 1005 CBN_SELENDOK", "WM_COMMAND 1005 CBN_CLOSEUP"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(dlg_, 1005), u"Letter"); // without CBS_SORT the items keep their order
    Kit().ClearLog();
    Kit().CancelDrop(dlg_, 1005);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1005 CBN_DROPDOWN", "WM_COMMAND 1005 CBN_SELENDCANCEL",
                              "WM_COMMAND 1005 CBN_CLOSEUP"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // Keys on the closed list move the selection; with the extended UI, Down opens it instead.
    SetFocus(combo);
    Kit().ClearLog();
    Kit().Key(VK_DOWN);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1005 CBN_SELCHANGE"}));
    SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
    Kit().ClearLog();
    Kit().Key(VK_DOWN);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    Kit().Key(VK_UP);
    Kit().Key(VK_RETURN);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1005 CBN_DROPDOWN", "WM_COMMAND 1005 CBN_SELCHANGE",
                              "WM_COMMAND 1005 CBN_SELENDOK", "WM_COMMAND 1005 CBN_CLOSEUP"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"letter")),
        2);
}

// The dropped list is a top-level "ComboLBox" window below its combo; its colour request reaches the
// combo and the combo's parent.
TEST_F(ControlsTest, TheDroppedListIsATopLevelComboLBox) {
    HWND combo = GetDlgItem(dlg_, 1005);
    RECT r;
    GetClientRect(combo, &r);
    Kit().ClickAt(combo, POINT{r.right - 5, 5});
    HWND list = FindWindowW(u"ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetAncestor(list, GA_PARENT), GetDesktopWindow());
    RECT cr, lr;
    GetWindowRect(combo, &cr);
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, cr.bottom);
    EXPECT_EQ(lr.left, cr.left);
    Kit().ClearLog();
    InvalidateRect(list, nullptr, TRUE);
    Kit().WindowPicture(list);
    auto has = [](const Lines& l, const char* m) { return std::find(l.begin(), l.end(), m) != l.end(); };
    EXPECT_TRUE(has(Kit().Log(combo), "WM_CTLCOLORLISTBOX"));
    EXPECT_TRUE(has(Kit().Log(dlg_), "WM_CTLCOLORLISTBOX"));
    Kit().Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(ControlsTest, ListBoxClicksKeysAndSorting) {
    Kit().Select(dlg_, 1006, 1);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1006 LBN_SELCHANGE"}));
    Kit().ClearLog();
    Kit().Key(VK_DOWN);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 1006, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 1006 LBN_SELCHANGE"}));
    HWND sorted = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0, 50, 50,
                                  dlg_, reinterpret_cast<HMENU>(77), Module(), nullptr);
    for (const char16_t* s : {u"b", u"a", u"C"})
        SendMessageW(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(sorted, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"z")); // never sorted
    std::vector<std::u16string> order;
    for (int i = 0; i < 4; ++i) {
        WCHAR buf[8];
        SendMessageW(sorted, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"z", u"a", u"b", u"C"}));
    SendMessageW(sorted, LB_SETITEMDATA, 1, 0x123456789);
    EXPECT_EQ(SendMessageW(sorted, LB_GETITEMDATA, 1, 0), 0x123456789);
}

struct OwnerLog {
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    std::vector<UINT> drawnState;
};
OwnerLog* g_owner = nullptr;

INT_PTR CALLBACK OwnerProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_MEASUREITEM && g_owner) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        g_owner->measured.push_back(m->itemID);
        m->itemHeight = 20;
        return TRUE;
    }
    if (msg == WM_DRAWITEM && g_owner) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (d->CtlType == ODT_COMBOBOX) {
            g_owner->drawn.push_back(d->itemID);
            g_owner->drawnState.push_back(d->itemState);
        }
        return TRUE;
    }
    return FALSE;
}

// Owner draw: one WM_MEASUREITEM for a fixed list, one per item (and -1 for the field) for a variable
// one; an empty selection field is drawn as item -1.
TEST_F(ControlsTest, OwnerDrawMeasuresAndDrawsItems) {
    OwnerLog log;
    g_owner = &log;
    HWND d = Dialog(200, OwnerProc);
    ShowWindow(d, SW_SHOW);
    EXPECT_EQ(log.measured, (std::vector<UINT>{static_cast<UINT>(-1)}));
    HWND variable = GetDlgItem(d, 2006);
    for (LPARAM data : {11, 22, 33})
        SendMessageW(variable, CB_ADDSTRING, 0, data);
    EXPECT_EQ(log.measured, (std::vector<UINT>{static_cast<UINT>(-1), 0, 1, 2}));
    EXPECT_EQ(SendMessageW(variable, CB_GETITEMDATA, 1, 0), 22);
    log.measured.clear();
    HWND fixed = CreateWindowExW(0, u"ComboBox", nullptr, WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0,
                                 0, 80, 100, d, reinterpret_cast<HMENU>(88), Module(), nullptr);
    for (LPARAM data : {1, 2, 3})
        SendMessageW(fixed, CB_ADDSTRING, 0, data);
    EXPECT_EQ(log.measured, (std::vector<UINT>{0}));
    log.drawn.clear();
    Kit().WindowPicture(d);
    ASSERT_FALSE(log.drawn.empty());
    EXPECT_EQ(log.drawn.front(), static_cast<UINT>(-1));
    EXPECT_TRUE(log.drawnState.front() & ODS_COMBOBOXEDIT);
    g_owner = nullptr;
    DestroyWindow(d);
}

// Owner draw in the control's font: for an owner-drawn combo (its selection field and its dropped
// list), list box, button and static with a font of their own, the DC of WM_DRAWITEM has that font
// selected, even when the owner left another font in the DC at the previous item; a control without a
// font hands over the DC as it is.
struct FontLog {
    struct Drawn {
        UINT id, item, state;
        HGDIOBJ font; // the DC's font at the call
    };
    std::vector<Drawn> drawn;
    HFONT stray = nullptr; // selected (and left) by the owner at every call
};
FontLog* g_fonts = nullptr;

INT_PTR CALLBACK FontOwnerProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_DRAWITEM && g_fonts) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        g_fonts->drawn.push_back({d->CtlID, d->itemID, d->itemState, GetCurrentObject(d->hDC, OBJ_FONT)});
        SelectObject(d->hDC, g_fonts->stray);
        return TRUE;
    }
    return FALSE;
}

TEST_F(ControlsTest, OwnerDrawnControlsDrawInTheirFont) {
    FontLog log;
    log.stray = CreateFontW(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    g_fonts = &log;
    HWND d = Dialog(100, FontOwnerProc);
    ShowWindow(d, SW_SHOW);
    auto font = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font, GetStockObject(SYSTEM_FONT));
    auto make = [&](const char16_t* cls, DWORD style, int id, int y) {
        HWND c = CreateWindowExW(0, cls, u"x", WS_CHILD | WS_VISIBLE | style, 10, y, 120, 60, d,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    HWND combo = make(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 3001, 100);
    HWND list = make(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 3002, 130);
    make(u"Button", BS_OWNERDRAW, 3003, 200);
    make(u"Static", SS_OWNERDRAW, 3004, 240);
    for (const char16_t* s : {u"Auto (Color/Black and White)", u"Black and White"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The dialog's own owner-drawn button (1009) has the dialog's font from the dialog manager.
    InvalidateRect(d, nullptr, TRUE);
    Kit().WindowPicture(d);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND dropped = FindWindowW(u"ComboLBox", nullptr);
    ASSERT_NE(dropped, nullptr);
    InvalidateRect(dropped, nullptr, TRUE);
    Kit().WindowPicture(dropped);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // What was drawn: the controls by id, the combo's field as -1, its dropped list's items by index.
    std::set<std::string> seen;
    for (const auto& e : log.drawn) {
        bool field = e.id == 3001 && (e.state & ODS_COMBOBOXEDIT);
        std::string what =
            std::to_string(e.id) + (field ? " field" : " " + std::to_string(static_cast<int>(e.item)));
        if (e.id == 1009 || e.id == 3003 || e.id == 3004)
            what = std::to_string(e.id);
        seen.insert(what);
        EXPECT_EQ(e.font, font) << what;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"1009", "3001 field", "3001 0", "3001 1", "3002 0", "3002 1",
                                           "3003", "3004"}));
    // Without a font of its own the control leaves the DC's font alone.
    HWND bare = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 150, 240, 40, 20,
                                d, reinterpret_cast<HMENU>(3005), Module(), nullptr);
    log.drawn.clear();
    InvalidateRect(bare, nullptr, TRUE);
    Kit().WindowPicture(d);
    bool drawnBare = false;
    for (const auto& e : log.drawn) {
        if (e.id == 3005) {
            drawnBare = true;
            EXPECT_NE(e.font, font);
        }
    }
    EXPECT_TRUE(drawnBare);
    g_fonts = nullptr;
    DestroyWindow(d);
    DeleteObject(log.stray);
}

// The DC handed to the owner gets the control's font for the call only: the DC's own font is selected
// back after it, whatever the owner selected meanwhile; no font means the DC is left as it was.
TEST_F(ControlsTest, DrawItemSelectsTheFontForTheCallOnly) {
    FontLog log;
    log.stray = CreateFontW(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    g_fonts = &log;
    HWND d = Dialog(100, FontOwnerProc);
    HFONT control = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HFONT before = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ original = SelectObject(dc, before);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 7;
    dis.hDC = dc;
    winplat::user::SendDrawItem(d, control, dis);
    ASSERT_EQ(log.drawn.size(), 1u);
    EXPECT_EQ(log.drawn[0].font, control);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
    winplat::user::SendDrawItem(d, nullptr, dis);
    ASSERT_EQ(log.drawn.size(), 2u);
    EXPECT_EQ(log.drawn[1].font, before);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), log.stray); // no font: what the owner left stays
    SelectObject(dc, original);
    DeleteDC(dc);
    g_fonts = nullptr;
    DestroyWindow(d);
    for (HFONT f : {control, before, log.stray})
        DeleteObject(f);
}

// A list box shows no partial item: it is made as tall as the whole items that fit in the height asked
// for, again after a new font, item height or size; LBS_NOINTEGRALHEIGHT keeps the height asked for.
// A multi-line edit puts the text after a tab at the next of the stops EM_SETTABSTOPS set, in dialog units of
// its dialog: "a\tX" and "abcdef\tX" draw their X at the same column, 40 units from the text's start.
TEST_F(ControlsTest, AMultiLineEditAlignsTabbedTextAtItsTabStops) {
    HWND edit = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 5, 5,
                                180, 40, dlg_, nullptr, Module(), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_SETFONT, SendMessageW(dlg_, WM_GETFONT, 0, 0), FALSE);
    const INT stop = 40;
    EXPECT_TRUE(SendMessageW(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
    SetWindowTextW(edit, u"a\tX\r\nabcdef\tX");
    RECT units{0, 0, stop, 0};
    MapDialogRect(dlg_, &units);
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE label{};
    GetTextExtentPoint32W(dc, u"abcdef", 6, &label);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    ASSERT_LT(label.cx + 2, units.right);
    const testkit::Picture picture = Kit().WindowPicture(dlg_);
    const RECT at = testkit::Ui::PictureRect(edit);
    // The first dark column of each line to the right of its label.
    auto firstInk = [&](int line, int from) {
        for (int x = from; x < at.right; x++)
            for (int y = at.top + line * tm.tmHeight; y < at.top + (line + 1) * tm.tmHeight; y++) {
                const COLORREF c = picture.At(x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200)
                    return x;
            }
        return -1;
    };
    const int origin = at.left + 1;
    const int first = firstInk(0, origin + tm.tmAveCharWidth + 2),
              second = firstInk(1, origin + label.cx + 2);
    EXPECT_GE(first, origin + units.right);
    EXPECT_LE(first, origin + units.right + 2);
    EXPECT_EQ(first, second);
    DestroyWindow(edit);
}

TEST_F(ControlsTest, ListBoxesShowWholeItems) {
    struct Case {
        DWORD style;
        int asked;
        bool whole;
    } cases[] = {{WS_BORDER, 100, true},
                 {WS_BORDER | WS_VSCROLL, 57, true},
                 {WS_BORDER | LBS_NOINTEGRALHEIGHT, 100, false},
                 {WS_BORDER, 12, false}};
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg_, WM_GETFONT, 0, 0));
    for (auto c : cases) {
        HWND list = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | c.style, 5, 5, 80,
                                    c.asked, dlg_, nullptr, Module(), nullptr);
        ASSERT_NE(list, nullptr);
        auto expect = [&](const char* step) {
            RECT wr, cr;
            GetWindowRect(list, &wr);
            GetClientRect(list, &cr);
            int item = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
            int frame = c.style & WS_BORDER ? 2 : 0;
            int fit = (c.asked - frame) / item * item + frame;
            EXPECT_EQ(wr.bottom - wr.top, c.whole ? fit : c.asked)
                << c.style << " " << c.asked << " " << step;
            EXPECT_EQ(cr.bottom % item == 0, c.whole) << c.style << " " << c.asked << " " << step;
        };
        expect("created");
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        expect("font");
        SendMessageW(list, LB_SETITEMHEIGHT, 0, 11);
        expect("item height");
        c.asked += c.asked > 20 ? 20 : -2; // a list no taller than one item stays as asked
        SetWindowPos(list, nullptr, 0, 0, 80, c.asked, SWP_NOMOVE | SWP_NOZORDER);
        expect("resized");
        DestroyWindow(list);
    }
}

TEST_F(ControlsTest, StaticImagesAndNotifyClicks) {
    HWND icon = GetDlgItem(dlg_, 1007);
    HANDLE first = reinterpret_cast<HANDLE>(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0));
    EXPECT_NE(first, nullptr); // loaded from the template's ordinal
    HICON warning = LoadIconW(nullptr, IDI_WARNING);
    EXPECT_EQ(reinterpret_cast<HANDLE>(
                  SendMessageW(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(warning))),
              first);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0)), warning);
    // A bitmap is refused by an icon static.
    EXPECT_EQ(SendMessageW(icon, STM_SETIMAGE, IMAGE_BITMAP, 1), 0);
    HWND quiet = GetDlgItem(dlg_, 1011),
         told = CreateWindowExW(0, u"Static", u"t", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 20, 10, dlg_,
                                reinterpret_cast<HMENU>(66), Module(), nullptr);
    Kit().ClearLog();
    Kit().Click(quiet);
    Kit().Click(told);
    EXPECT_EQ(Heard(), (Lines{"WM_COMMAND 66 STN_CLICKED"}));
}

TEST_F(ControlsTest, ScrollBarsReportAndDoNotMoveThemselves) {
    HWND d = Dialog(200);
    ShowWindow(d, SW_SHOW);
    HWND bar = GetDlgItem(d, 2007);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 100, 10, 40, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    Kit().ClearLog();
    RECT r;
    GetClientRect(bar, &r);
    Kit().ClickAt(bar, POINT{r.right - 3, r.bottom / 2});
    auto log = Kit().Log(d);
    Lines scrolls;
    for (auto& l : log)
        if (l.rfind("WM_HSCROLL", 0) == 0)
            scrolls.push_back(l);
    EXPECT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);
    SCROLLINFO big{sizeof(big), SIF_POS, 0, 0, 0, 500, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &big, TRUE), 91); // clamped to max - page + 1
    DestroyWindow(d);
}

} // namespace
