// The tab control as its parent and a user see it: items, selection by click and key with the parent's
// veto, the display area, and its picture.
#include "parent_fixture.hpp"

namespace comctl_test {
namespace {

// Gives the text of one log line: SetUp installs it as Notes::describe, and the tests compare
// Notes::heard with these strings. A key press carries its virtual key code, so the right arrow
// reads "TCN_KEYDOWN 39". A code without a name here comes back as its signed number, NM_CLICK for
// example as "-2".
std::string TabName(const NMHDR* nm) {
    switch (nm->code) {
    case TCN_SELCHANGING:
        return "TCN_SELCHANGING";
    case TCN_SELCHANGE:
        return "TCN_SELCHANGE";
    case TCN_KEYDOWN:
        // The longer NMTCKEYDOWN record begins with the NMHDR, so this cast holds only under this
        // notification code.
        return "TCN_KEYDOWN " + std::to_string(reinterpret_cast<const NMTCKEYDOWN*>(nm)->wVKey);
    default:
        return std::to_string(static_cast<int>(nm->code));
    }
}

// Gives each test a tab control 220 by 140 with three tabs, placed at (10, 10) in the parent. The
// helpers ItemRect, ClickTab and Cur act on whatever tab_ holds, so a test that replaces the
// control must assign tab_ to keep using them.
class TabTest : public ParentTest {
protected:
    void SetUp() override {
        ParentTest::SetUp();
        Notes::describe = TabName;
        tab_ = Child(WC_TABCONTROLW, 0, RECT{10, 10, 230, 150}, 7);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use tab_
        // without checking it.
        ASSERT_NE(tab_, nullptr);
        // Index 99 lies past the end, so each tab is appended and the order is that of the list.
        // The lParam is the address of the literal itself, which lives as long as the program, so
        // a test can read the full name back from it.
        for (const char16_t* t : {u"General", u"Paper", u"Finishing"})
            Insert(tab_, 99, t, reinterpret_cast<LPARAM>(t));
    }
    // Returns the index the new tab got. The const_cast only removes const because the record's
    // text pointer is not const; it compiles only where WCHAR is char16_t.
    static LRESULT Insert(HWND tab, int at, const char16_t* text, LPARAM param) {
        TCITEMW it{};
        it.mask = TCIF_TEXT | TCIF_PARAM;
        it.pszText = const_cast<LPWSTR>(text);
        it.lParam = param;
        return SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&it));
    }
    // The rectangle is in the tab control's client coordinates. It uses EXPECT because ASSERT
    // needs a function returning void, so after a failure the caller goes on with the rectangle as
    // it stands.
    RECT ItemRect(int i) {
        RECT r{};
        EXPECT_TRUE(
            SendMessageW(tab_, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Reads the rectangle at the time of the click, so the middle of the tab is hit whatever its
    // text width is.
    void ClickTab(int i) {
        RECT r = ItemRect(i);
        Kit().ClickAt(tab_, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    LRESULT Cur() { return SendMessageW(tab_, TCM_GETCURSEL, 0, 0); }
    HWND tab_ = nullptr;
};

TEST_F(TabTest, ItemsAndProgrammaticSelection) {
    EXPECT_EQ(SendMessageW(tab_, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Cur(), 0); // the first item inserted is selected
    // Room for three characters and the terminator, so "Finishing" must come back as "Fin".
    WCHAR buf[4] = {};
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = buf;
    it.cchTextMax = 4;
    ASSERT_TRUE(SendMessageW(tab_, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(std::u16string(buf), u"Fin"); // cut to the room given, terminated
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(it.lParam)), u"Finishing");
    // With three tabs the last index is 2, so 3 is the first one refused.
    EXPECT_FALSE(SendMessageW(tab_, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&it)));

    // The message returns the index selected before, here 0. An index out of range gives -1 and
    // leaves tab 2 selected.
    EXPECT_EQ(SendMessageW(tab_, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageW(tab_, TCM_SETCURSEL, 5, 0), -1);
    EXPECT_EQ(Cur(), 2);
    EXPECT_TRUE(Notes::heard.empty()); // TCM_SETCURSEL notifies nothing
    // Inserting before the selection keeps the same tab selected; deleting it leaves none.
    EXPECT_EQ(Insert(tab_, 0, u"Front", 0), 0);
    // "Finishing" was selected at index 2, and the new tab at index 0 pushes it to 3.
    EXPECT_EQ(Cur(), 3);
    // Removes "General", leaving Front, Paper, Finishing. The selection index drops from 3 to 2
    // and still means "Finishing".
    EXPECT_TRUE(SendMessageW(tab_, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(Cur(), 2);
    EXPECT_TRUE(SendMessageW(tab_, TCM_DELETEITEM, 2, 0));
    EXPECT_EQ(Cur(), -1);
    // Two tabs are left after the selected one went, so index 2 no longer exists.
    EXPECT_FALSE(SendMessageW(tab_, TCM_DELETEITEM, 2, 0));
    EXPECT_TRUE(SendMessageW(tab_, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tab_, TCM_GETITEMCOUNT, 0, 0), 0);
}

// Each row runs one user action with one answer from the parent and checks the whole log in order.
// A refusal must therefore leave out TCN_SELCHANGE as well as keep tab 0 selected. The key
// notification comes before the question to the parent.
TEST_F(TabTest, ClicksAndKeysAskTheParent) {
    struct Case {
        const char* name;
        LRESULT answer; // to TCN_SELCHANGING
        bool key;       // the right arrow instead of a click on tab 1
        Lines heard;
        LRESULT cur;
    } cases[] = {
        {"click", 0, false, {"TCN_SELCHANGING", "TCN_SELCHANGE"}, 1},
        {"refused click", 1, false, {"TCN_SELCHANGING"}, 0},
        {"arrow", 0, true, {"TCN_KEYDOWN 39", "TCN_SELCHANGING", "TCN_SELCHANGE"}, 1},
        {"refused arrow", 1, true, {"TCN_KEYDOWN 39", "TCN_SELCHANGING"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes back the selection of the previous row. The log is cleared after this step so that
        // it holds only what the action below causes.
        SendMessageW(tab_, TCM_SETCURSEL, 0, 0);
        Notes::heard.clear();
        // A non-zero answer to TCN_SELCHANGING refuses the change; the other notifications get 0.
        Notes::answer = [&c](const NMHDR* nm) { return nm->code == TCN_SELCHANGING ? c.answer : 0; };
        if (c.key) {
            // Key names no window, so the tab control must have the focus first.
            SetFocus(tab_);
            Kit().Key(VK_RIGHT);
        } else {
            ClickTab(1);
        }
        EXPECT_EQ(Notes::heard, c.heard);
        EXPECT_EQ(Cur(), c.cur);
    }
    // A click on the selected tab or beside the tabs changes nothing.
    SendMessageW(tab_, TCM_SETCURSEL, 0, 0);
    Notes::heard.clear();
    ClickTab(0);
    // The point is inside the 220 pixel wide control and level with the row of tabs, but to the
    // right of the last one.
    Kit().ClickAt(tab_, POINT{215, 8});
    EXPECT_TRUE(Notes::heard.empty());
}

// Dialog procedure for the test below. The notifications of a control inside the dialog arrive
// here, so it writes to Notes::heard itself, with the same names as the fixture's log.
INT_PTR CALLBACK RefusingDialog(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_NOTIFY) {
        auto nm = reinterpret_cast<const NMHDR*>(lParam);
        Notes::heard.push_back(TabName(nm));
        if (nm->code == TCN_SELCHANGING) {
            // The return value of a dialog procedure only says whether the message was handled.
            // The answer for the control is taken from DWLP_MSGRESULT, so both this 1 and the TRUE
            // below are needed to refuse.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
            return TRUE;
        }
    }
    return FALSE;
}

TEST_F(TabTest, ADialogRefusesThroughItsMessageResult) {
    // An empty dialog template: a popup with no items.
    std::vector<WORD> t = {
        LOWORD(WS_POPUP | WS_VISIBLE), HIWORD(WS_POPUP | WS_VISIBLE), 0, 0, 0, 0, 0, 150, 100, 0, 0, 0};
    // The twelve words are read as style, extended style, an item count of 0, position (0, 0),
    // size 150 by 100 in dialog units, and three empty entries for menu, class and title.
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(t.data()), nullptr,
                                          RefusingDialog, 0);
    ASSERT_NE(dlg, nullptr);
    // The fixture's control is replaced by one whose parent is the dialog, and tab_ is reassigned
    // so that ClickTab and Cur reach the new one.
    DestroyWindow(tab_);
    tab_ = Child(WC_TABCONTROLW, 0, RECT{5, 5, 200, 120}, 9, dlg);
    Insert(tab_, 0, u"One", 0);
    Insert(tab_, 1, u"Two", 0);
    Notes::heard.clear();
    ClickTab(1);
    EXPECT_EQ(Cur(), 0);
    // Only the question was sent; after the refusal no TCN_SELCHANGE follows.
    EXPECT_EQ(Notes::heard, Lines{"TCN_SELCHANGING"});
    DestroyWindow(dlg);
}

TEST_F(TabTest, GeometryAndDisplayArea) {
    RECT a = ItemRect(0), b = ItemRect(1);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.top, 2);
    EXPECT_EQ(b.left, a.right); // side by side in one row
    EXPECT_EQ(b.top, a.top);
    EXPECT_EQ(b.bottom, a.bottom);
    EXPECT_GT(ItemRect(2).right - ItemRect(2).left, b.right - b.left); // "Finishing" is wider than "Paper"
    EXPECT_EQ(SendMessageW(tab_, TCM_GETROWCOUNT, 0, 0), 1);

    // The size of the whole control: 230 - 10 by 150 - 10.
    RECT r{0, 0, 220, 140};
    // FALSE turns the window rectangle into the display area, which lies 4 pixels inside the sides
    // and below the tabs: the right edge is 220 - 4 = 216 and the bottom 140 - 4 = 136. TRUE below
    // does the reverse and must give back the starting rectangle.
    SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{4, a.bottom + 4, 216, 136}));
    SendMessageW(tab_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 220, 140}));

    TCHITTESTINFO hit{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
    EXPECT_EQ(SendMessageW(tab_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
    // This point lies in the panel below the row of tabs.
    hit.pt = POINT{100, 100};
    EXPECT_EQ(SendMessageW(tab_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
}

TEST_F(TabTest, PictureOpensThePanelUnderTheSelectedTab) {
    SendMessageW(tab_, TCM_SETCURSEL, 1, 0);
    // The picture is of the parent, so every position read from it is a control coordinate plus
    // the offset x0, y0.
    auto pic = Kit().WindowPicture(parent_);
    EXPECT_TRUE(Kit().SaveWindowPng(parent_, PictureDir() + "/tab.png"));
    RECT a = ItemRect(0), b = ItemRect(1);
    const int x0 = 10, y0 = 10; // the control in the parent
    COLORREF light = GetSysColor(COLOR_3DHILIGHT), face = GetSysColor(COLOR_3DFACE);
    // The panel's top edge runs under the unselected tab and is open under the selected one.
    EXPECT_EQ(pic.At(x0 + (a.left + a.right) / 2, y0 + a.bottom), light);
    // A rectangle's bottom is exclusive, so this is the first pixel row under the tab, where the
    // panel's edge would run.
    EXPECT_EQ(pic.At(x0 + (b.left + b.right) / 2, y0 + b.bottom), face);
    // The selected tab rises above the others: its top edge at the control's top.
    EXPECT_EQ(pic.At(x0 + (b.left + b.right) / 2, y0), light);
    // An unselected tab starts 2 pixels down, so the row at the control's top still shows the face
    // colour above it.
    EXPECT_EQ(pic.At(x0 + (a.left + a.right) / 2, y0), face);
    EXPECT_EQ(pic.At(x0 + (a.left + a.right) / 2, y0 + a.top), light);
}

TEST_F(TabTest, TabTooltipsFromAnAttachedTooltipAndFromTheControlsOwn) {
    // A tooltip attached by its owner with a tool per tab, no flags: the tab control relays the mouse.
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(0, 0));
    SendMessageW(tab_, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tab_, TCM_GETTOOLTIPS, 0, 0)), tip);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // A tool is known by its window and id together. Here the id is the tab's index and the
    // rectangle is in the tab control's client coordinates.
    ti.hwnd = tab_;
    ti.uId = 1;
    ti.rect = ItemRect(1);
    ti.lpszText = const_cast<LPWSTR>(u"Paper source and size");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    RECT r = ItemRect(1);
    Kit().MoveMouse(tab_, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Kit().Advance(10); // a zero delay is the timers' shortest, 10 ms
    auto shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].toolWindow, tab_);
    EXPECT_EQ(shown[0].toolId, 1u);
    EXPECT_EQ(shown[0].text, u"Paper source and size");
    Kit().MoveMouse(tab_, POINT{100, 100}); // the panel: no tool
    // The tip goes as soon as the mouse leaves the tool, without the clock being advanced.
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    DestroyWindow(tip);

    // TCS_TOOLTIPS: the control's own tooltip asks the parent for the tab's text by its index.
    DestroyWindow(tab_);
    HWND own = Child(WC_TABCONTROLW, TCS_TOOLTIPS, RECT{10, 10, 230, 150}, 8);
    for (const char16_t* t : {u"One", u"Two", u"Three"})
        Insert(own, 99, t, 0);
    HWND ownTip = reinterpret_cast<HWND>(SendMessageW(own, TCM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(ownTip, nullptr);
    // The control has registered one tool for each tab by itself.
    EXPECT_EQ(SendMessageW(ownTip, TTM_GETTOOLCOUNT, 0, 0), 3);
    // Adds the tool's id to the logged name, so that the log shows which tab was asked about.
    Notes::describe = [](const NMHDR* nm) {
        return nm->code == TTN_GETDISPINFOW ? "TTN_GETDISPINFOW " + std::to_string(nm->idFrom) : TabName(nm);
    };
    // The reply is written into the notification record, which is handed over as const, hence the
    // const_cast.
    Notes::answer = [](const NMHDR* nm) -> LRESULT {
        if (nm->code == TTN_GETDISPINFOW)
            reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(nm))->lpszText =
                const_cast<LPWSTR>(u"Third tab");
        return 0;
    };
    Notes::heard.clear();
    // ItemRect would ask tab_, which has been destroyed, so the message goes to the new control
    // directly.
    SendMessageW(own, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    Kit().MoveMouse(own, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // Waits exactly the initial delay the tooltip reports, so the test does not depend on its
    // default value.
    Kit().Advance(static_cast<DWORD>(SendMessageW(ownTip, TTM_GETDELAYTIME, TTDT_INITIAL, 0)));
    shown = testkit::Ui::ShownTooltips();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Third tab");
    EXPECT_EQ(Notes::heard.front(), "TTN_GETDISPINFOW 2");
    DestroyWindow(own);
    EXPECT_FALSE(IsWindow(ownTip)); // destroyed with the control
}

} // namespace
} // namespace comctl_test
