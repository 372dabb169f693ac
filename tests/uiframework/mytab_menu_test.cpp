// The My Tab context menu: the arrangement moves as a table of cases, the menu of the dialog library as the
// user sees it when it opens (read at tracking time), and the page-side entry that finds disabled controls
// by their stored rectangles.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <winplat/user.hpp>

#include "framework/uimytabhooks.h"
#include "framework/uimytabmenu.h"
#include "mytab_store_fixture.hpp"

namespace {

using mytabtest::Le32;

// Checks the My Tab menu from the inside out: first the functions that edit a layout array and
// look up a control's group, then the menu on a bare page window, and last a whole property sheet.
// In the window tests a prepared answer stands for the user's choice and records the menu's items.
// From there a command runs through the control's group to the layout, the stored value and the
// rebuild flag. The answer has to be set before the call that opens the menu, since it is
// consulted while the menu is tracked.
TEST(MyTabLayoutCommand, MovesAsTheUserAsks) {
    const INT A = 11, B = 12, C = 13, D = 14, E = 15;
    struct Case {
        const char* name;
        std::vector<INT> before;
        INT group;
        UINT cmd;
        int changed;
        std::vector<INT> after;
    } cases[] = {
        {"left to left: nothing", {A, B, -1, C, 0}, A, MYTAB_CMD_ADDLEFT, 0, {A, B, -1, C, 0}},
        {"left to right: end of right", {A, B, -1, C, 0}, A, MYTAB_CMD_ADDRIGHT, 1, {B, -1, C, A, 0}},
        {"right to left: end of left", {A, -1, C, D, 0}, C, MYTAB_CMD_ADDLEFT, 1, {A, C, -1, D, 0}},
        {"new to left", {A, -1, C, 0}, E, MYTAB_CMD_ADDLEFT, 1, {A, E, -1, C, 0}},
        {"new into the empty arrangement", {0}, E, MYTAB_CMD_ADDRIGHT, 1, {-1, E, 0}},
        {"up", {A, B, -1, C, 0}, B, MYTAB_CMD_UP, 1, {B, A, -1, C, 0}},
        {"up on the first entry", {A, B, -1, C, 0}, A, MYTAB_CMD_UP, 0, {A, B, -1, C, 0}},
        {"up on the first of the right", {A, -1, C, D, 0}, C, MYTAB_CMD_UP, 0, {A, -1, C, D, 0}},
        {"down", {A, -1, C, D, 0}, C, MYTAB_CMD_DOWN, 1, {A, -1, D, C, 0}},
        {"down on the last of the left", {A, B, -1, C, 0}, B, MYTAB_CMD_DOWN, 0, {A, B, -1, C, 0}},
        {"down on the last entry", {A, -1, C, D, 0}, D, MYTAB_CMD_DOWN, 0, {A, -1, C, D, 0}},
        {"up of an absent group", {A, -1, C, 0}, E, MYTAB_CMD_UP, 0, {A, -1, C, 0}},
        {"delete the only left group", {A, -1, C, D, 0}, A, MYTAB_CMD_DELETE, 1, {-1, C, D, 0}},
        {"delete an absent group", {A, -1, C, 0}, E, MYTAB_CMD_DELETE, 0, {A, -1, C, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<INT> layout = c.before;
        // The places behind the arrangement are filled with 0x7777, so that a write beyond its
        // closing 0 shows up.
        layout.resize(8, 0x7777);
        EXPECT_EQ(MyTabLayoutCommand(layout.data(), 8, c.group, c.cmd), c.changed);
        EXPECT_EQ(std::vector<INT>(layout.begin(), layout.begin() + static_cast<long>(c.after.size())),
                  c.after);
        // Checking starts after the longer of the two forms, because an arrangement that shrinks
        // may leave old entries behind its new 0. Deleting A from {A, -1, C, D, 0} ends at entry
        // 3, and entry 4 is left unchecked.
        for (size_t i = std::max(c.before.size(), c.after.size()); i < 8; i++)
            EXPECT_EQ(layout[i], 0x7777) << "entry " << i;
    }
}

TEST(MyTabLayoutCommand, AFullArrangementRefusesAnInsertionButStillMoves) {
    // Room 5: four entries and the 0.
    std::vector<INT> layout = {11, 12, -1, 13, 0, 0x7777};
    // Inserting 14 would need six entries where the room is five, so nothing may change; the sixth
    // element lies outside the stated room and guards against a write there.
    EXPECT_EQ(MyTabLayoutCommand(layout.data(), 5, 14, MYTAB_CMD_ADDLEFT), 0);
    EXPECT_EQ(layout, (std::vector<INT>{11, 12, -1, 13, 0, 0x7777}));
    // A move takes 11 out before it is put back at the end of the right column, so the count stays
    // at five and a full arrangement is no obstacle.
    EXPECT_EQ(MyTabLayoutCommand(layout.data(), 5, 11, MYTAB_CMD_ADDRIGHT), 1);
    EXPECT_EQ(layout, (std::vector<INT>{12, -1, 13, 11, 0, 0x7777}));
    // Without a 0 inside its room an arrangement is left alone.
    std::vector<INT> open = {11, -1, 12};
    EXPECT_EQ(MyTabLayoutCommand(open.data(), 3, 11, MYTAB_CMD_DELETE), 0);
}

TEST(MyTabFindGroupOfCtrl, TheFirstGroupThatListsTheControlIsItsGroup) {
    // Control 2280 is listed under group 1036 on page 100 and under 1292 on page 105; the earlier
    // one wins. A group's first id is both its name and one of its controls, so 1292 finds itself.
    std::vector<INT> table = {100, 1001, 1000, -1, 1036, 2280, -1, -2, 105, 1292, 2280, -1, -2, 0};
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 1000), 1001);
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 1292), 1292);
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 2280), 1036);
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 105), 0); // a page id is no control
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 4242), 0);
    // The 0 that ends the table must not be taken for a control.
    EXPECT_EQ(MyTabFindGroupOfCtrl(table.data(), 0), 0);
}

using mytabtest::ShownItem;

// Supplies a bare page window with four buttons and a way to answer its context menu. Calling Menu
// arms the answer anew, so shown_ and tracked_ describe the latest call alone, and tracked_ at 0
// means that no menu was opened.
class MyTabMenuTest : public mytabtest::MyTabSheetTest {
protected:
    void SetUp() override {
        MyTabSheetTest::SetUp();
        // A page window with the sheet context and the controls of two groups.
        page_ = CreateWindowExW(0, u"#32770", u"page", WS_POPUP, 100, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        // The code under test gets only window handles, so the sheet context has to be reachable
        // from the page window itself.
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(Ctx()));
        int y = 10;
        // The buttons stand 30 apart at y 10, 40, 70 and 100, all 20 high, so they do not overlap.
        for (int id : {1001, 1000, 1036, 1296}) {
            ctrl_[id] = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE, 10, y, 80, 20, page_,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
            y += 30;
        }
        Switches(1, 0, 1, 1);
    }
    void TearDown() override {
        // The controls are children of the page and go with it, before the base class takes down
        // the sheet's data.
        DestroyWindow(page_);
        MyTabSheetTest::TearDown();
    }
    // Answers the next menu with cmd, recording its items (a submenu's items follow its own line).
    void Answer(UINT cmd) {
        shown_.clear();
        tracked_ = 0;
        winplat::user::SetPopupMenuAnswer([this, cmd](HMENU menu) -> UINT {
            tracked_++;
            mytabtest::WalkMenu(menu, shown_);
            return cmd;
        });
    }
    // The point is the same whichever control is named, so the group comes from the window passed,
    // not from the position. The id must be one created in SetUp: for another, the map lookup
    // would insert and pass a null window.
    INT Menu(int ctrl, UINT cmd) {
        Answer(cmd);
        return MyTabContextMenu(page_, ctrl_[ctrl], MAKELPARAM(150, 150));
    }

    HWND page_ = nullptr;
    std::map<int, HWND> ctrl_;
    std::vector<ShownItem> shown_;
    int tracked_ = 0;
};

TEST_F(MyTabMenuTest, OnMyTabAllFiveCommandsWithTheDescriptionsTextsAndOnAnOrdinaryPageOnlyTheAddItems) {
    SetLayout({1001, -1, 0});
    Machine().Set("winver", "10.0.19045");
    state_.dwMarker = MYTAB_MARKER;
    // Control 1000 belongs to group 1001. A menu closed without a choice still returns 1, because
    // it was shown.
    EXPECT_EQ(Menu(1000, 0), 1); // dismissed
    EXPECT_EQ(shown_, (std::vector<ShownItem>{{0, u"My Tab"},
                                              {902, u"Add to Left Column"},
                                              {903, u"Add to Right Column"},
                                              {904, u"Move Up"},
                                              {905, u"Move Down"},
                                              {906, u"Remove from My Tab"}}));
    // The marker is what tells My Tab from an ordinary page: without it the move and remove
    // commands are left out, although group 1001 is in the layout.
    state_.dwMarker = 0;
    EXPECT_EQ(Menu(1000, 0), 1);
    EXPECT_EQ(shown_, (std::vector<ShownItem>{
                          {0, u"My Tab"}, {902, u"Add to Left Column"}, {903, u"Add to Right Column"}}));
    // Before Vista Help and its separator stay.
    Machine().Set("winver", "5.1.2600");
    EXPECT_EQ(Menu(1000, 0), 1);
    EXPECT_EQ(shown_, (std::vector<ShownItem>{{901, u"Help"},
                                              {0, u""},
                                              {0, u"My Tab"},
                                              {902, u"Add to Left Column"},
                                              {903, u"Add to Right Column"}}));
}

TEST_F(MyTabMenuTest, AChangeIsStoredAndFlaggedAndANoChangeIsNot) {
    state_.dwMarker = MYTAB_MARKER;
    SetLayout({1001, -1, 0});
    EXPECT_EQ(Menu(1000, MYTAB_CMD_ADDLEFT), 1); // already there
    EXPECT_EQ(state_.dwFlags & MYTAB_FLAG_REBUILD, 0u);
    EXPECT_FALSE(UserValue(u"MyTabData").has_value());
    // Starting from {1001, -1, 0}, this gives {1001, -1, 1036, 0}, the next call {-1, 1036, 1001,
    // 0}, and moving up {-1, 1001, 1036, 0}. Controls 1000 and 1001 both act on group 1001.
    EXPECT_EQ(Menu(1036, MYTAB_CMD_ADDRIGHT), 1);
    EXPECT_EQ(Menu(1000, MYTAB_CMD_ADDRIGHT), 1);
    EXPECT_EQ(Menu(1001, MYTAB_CMD_UP), 1);
    EXPECT_EQ(state_.dwFlags & MYTAB_FLAG_REBUILD, MYTAB_FLAG_REBUILD);
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({-1, 1001, 1036, 0}));
    EXPECT_EQ(Menu(1036, MYTAB_CMD_DELETE), 1);
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({-1, 1001, 0}));
}

TEST_F(MyTabMenuTest, TheMenuIsRefusedWithoutARecordAGroupOrThePermission) {
    SetLayout({1001, -1, 0});
    BYTE access[3] = {2, 1, 1}; // open 2, edit 1
    // The record points at the local array, so the later changes to its bytes take effect without
    // setting it again.
    state_.pAccess = access;
    EXPECT_EQ(Menu(1000, MYTAB_CMD_ADDRIGHT), 0);
    EXPECT_EQ(tracked_, 0);
    // Raising the edit byte to 2 is enough to open the menu; with the open byte at 0 it is refused
    // again, even though editing is still allowed.
    access[1] = 2;
    EXPECT_EQ(Menu(1000, 0), 1);
    EXPECT_EQ(tracked_, 1);
    access[0] = 0;
    EXPECT_EQ(Menu(1000, 0), 0);
    state_.pAccess = nullptr;
    // A control of no available group (1296 is not in page 100's groups here: its group is 1296 itself).
    HWND other = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD, 0, 0, 5, 5, page_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(4242)), nullptr, nullptr);
    // This window is not in ctrl_, so Menu cannot be used: the answer is armed by hand to reset
    // tracked_ before the call.
    Answer(0);
    EXPECT_EQ(MyTabContextMenu(page_, other, MAKELPARAM(1, 1)), 0);
    EXPECT_EQ(tracked_, 0);
    SheetWork_SetMyTabState(UiGetSheetWork(Ctx()), nullptr);
    EXPECT_EQ(Menu(1000, 0), 0);
}

TEST_F(MyTabMenuTest, APagesStoredRectanglesFindADisabledControlUnderThePoint) {
    SheetWork_Write<INT>(UiGetSheetWork(Ctx()), SHEETWORK_MYTAB_SHOWN, 1);
    SetLayout({0});
    // Page 100 of the real group table: its available controls that the page has get their rectangles.
    HWND orientation =
        CreateWindowExW(0, u"BUTTON", u"o", WS_CHILD | WS_VISIBLE | WS_DISABLED, 200, 20, 60, 20, page_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(1063)), nullptr, nullptr);
    // The table is reduced to two groups of page 100, with 1063 as the disabled button just
    // created. The vector is local and must live as long as the record is used with it.
    std::vector<INT> groups = {100, 1063, -1, 1001, 1000, -1, -2, 0};
    state_.pGroupTable = groups.data();
    MyTabStoreCtrlRects(page_, Ctx(), 100);
    const MYTABCTRLRECT* list = MyTabGetCtrlRects(Ctx(), MyTabPageIndex(100));
    ASSERT_NE(list, nullptr);
    bool found = false;
    // The list has no count and ends at an entry with id 0. The rectangle is relative to the page:
    // x 200 to 200 + 60, y 20 to 20 + 20.
    for (const MYTABCTRLRECT* p = list; p->nCtrlId != 0; p++)
        if (p->nCtrlId == 1063) {
            found = true;
            EXPECT_EQ(p->rc.left, 200);
            EXPECT_EQ(p->rc.top, 20);
            EXPECT_EQ(p->rc.right, 260);
            EXPECT_EQ(p->rc.bottom, 40);
        }
    EXPECT_TRUE(found);
    // The click lands on the page (the disabled control does not take it): the menu is the control's.
    Answer(MYTAB_CMD_ADDLEFT);
    // The page's corner is at 100, 100 on the screen, so the point 310, 130 becomes 210, 30 on the
    // page, inside 200 to 260 by 20 to 40. The window passed is the page itself, which leaves the
    // stored rectangle as the only way to 1063.
    EXPECT_EQ(MyTabPageContextMenu(page_, 100, page_, MAKELPARAM(100 + 210, 100 + 30)), 1);
    EXPECT_EQ(tracked_, 1);
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({1063, -1, 0}));
    // Freeing must also clear the page's entry, so that a later lookup gives null and not a stale
    // list.
    MyTabFreeCtrlRects(page_, Ctx(), 100);
    EXPECT_EQ(MyTabGetCtrlRects(Ctx(), MyTabPageIndex(100)), nullptr);
    DestroyWindow(orientation);

    // Page 161 is not on My Tab. The Finishing page (109) stores the list of its groups' controls; a window
    // of none of its groups gets that window's menu.
    EXPECT_EQ(MyTabPageIndex(161), -1);
    EXPECT_EQ(MyTabPageContextMenu(page_, 161, ctrl_[1000], MAKELPARAM(5, 5)), 0);
    MyTabStoreCtrlRects(page_, Ctx(), 109);
    EXPECT_NE(MyTabGetCtrlRects(Ctx(), MyTabPageIndex(109)), nullptr);
    Answer(0);
    EXPECT_EQ(MyTabPageContextMenu(page_, 109, ctrl_[1000], MAKELPARAM(5, 5)), 1);
    EXPECT_EQ(tracked_, 1);
    MyTabFreeCtrlRects(page_, Ctx(), 109);
    // My Tab not shown: 0, the page shows its context help.
    SheetWork_Write<INT>(UiGetSheetWork(Ctx()), SHEETWORK_MYTAB_SHOWN, 0);
    Answer(0);
    EXPECT_EQ(MyTabPageContextMenu(page_, 100, ctrl_[1000], MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(tracked_, 0);
}

// ---- The first right-click on a sheet of pages 800 and 100 ------------------------------------------------

MYTABSTATE* g_created = nullptr;
// The table and layout are globals because the page procedure, a plain callback, hands them to the
// record it fills.
std::vector<INT> g_sheetGroups = {100, 1001, 1000, -1, -2, 0};
std::vector<INT> g_sheetLayout(5, 0);

// Page 800 as the My Tab page does: its first WM_INITDIALOG creates the sheet's record.
INT_PTR CALLBACK StandInMyTabProc(HWND h, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // For a property sheet page, lParam is its PROPSHEETPAGEW, which carries the sheet's
        // context in its own lParam. It is stored before UiGetSheetContext is called, as that
        // function is given only the window.
        SetWindowLongPtrW(h, DWLP_USER, lParam);
        PSHEETWORK work = UiGetSheetWork(UiGetSheetContext(h));
        // A record already present is kept, so only the page's first initialisation on a sheet
        // without one fills g_created, which must be set by then.
        if (SheetWork_GetMyTabState(work) == nullptr) {
            *g_created = {};
            g_created->pGroupTable = g_sheetGroups.data();
            g_created->pLayout = g_sheetLayout.data();
            SheetWork_SetMyTabState(work, g_created);
        }
    }
    return msg == WM_INITDIALOG;
}

// Page 100 as every document page does: the My Tab entry first in WM_CONTEXTMENU.
INT_PTR CALLBACK StandInBasicProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(h, DWLP_USER, lParam);
    // A nonzero result tells the dialog manager that the message was handled; 0 leaves it to the
    // default processing.
    if (msg == WM_CONTEXTMENU)
        return MyTabPageContextMenu(h, 100, reinterpret_cast<HWND>(wParam), lParam);
    return msg == WM_INITDIALOG;
}

TEST_F(MyTabMenuTest, TheFirstRightClickBeforeMyTabExistedOpensItAndComesBackToThePage) {
    Machine().Set("winver", "10.0.19045");
    // The base fixture has attached its own record, so it is taken away to get a sheet on which My
    // Tab has not yet been opened.
    SheetWork_SetMyTabState(UiGetSheetWork(Ctx()), nullptr);
    SheetWork_Write<INT>(UiGetSheetWork(Ctx()), SHEETWORK_MYTAB_SHOWN, 1);
    MYTABSTATE created{};
    g_created = &created;
    // The global layout is emptied so that a repeated run of the test starts from the same
    // arrangement.
    std::fill(g_sheetLayout.begin(), g_sheetLayout.end(), 0);
    HPROPSHEETPAGE handles[2];
    const int ids[2] = {800, 100};
    for (int i = 0; i < 2; i++) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof(psp);
        psp.hInstance = dialogs_;
        psp.pszTemplate = MAKEINTRESOURCEW(ids[i]);
        psp.pfnDlgProc = i == 0 ? StandInMyTabProc : StandInBasicProc;
        psp.lParam = reinterpret_cast<LPARAM>(core_.record.Bytes());
        handles[i] = CreatePropertySheetPageW(&psp);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    // A modeless sheet makes PropertySheetW return at once with the window handle, so the test can
    // go on clicking. Without PSH_PROPSHEETPAGE, phpage is read as an array of page handles.
    h.dwFlags = PSH_MODELESS;
    h.pszCaption = u"ORVANTE Q8450N";
    h.nPages = 2;
    // Starting on index 1 matters: a page's dialog is created when it is first shown, so page 800
    // has not run its WM_INITDIALOG and the record is still null below.
    h.nStartPage = 1;
    h.phpage = handles;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_NE(sheet, nullptr);
    ui_->Pump();
    ASSERT_EQ(testkit::Ui::Sheet(sheet)->current, 1);
    EXPECT_EQ(SheetWork_GetMyTabState(UiGetSheetWork(Ctx())), nullptr);
    HWND basic = testkit::Ui::CurrentPage(sheet);
    HWND paper = GetDlgItem(basic, 1000);
    ASSERT_NE(paper, nullptr);
    Answer(MYTAB_CMD_ADDRIGHT);
    // This one click has to open page 800, which creates the record, return to the same page
    // window at index 1 and show the menu just once. Adding group 1001 to the right of the empty
    // layout then stores {-1, 1001, 0}.
    ui_->RightClick(paper);
    EXPECT_EQ(SheetWork_GetMyTabState(UiGetSheetWork(Ctx())), &created);
    EXPECT_EQ(testkit::Ui::Sheet(sheet)->current, 1);
    EXPECT_EQ(testkit::Ui::CurrentPage(sheet), basic);
    EXPECT_EQ(tracked_, 1);
    EXPECT_EQ(UserValue(u"MyTabData"), Le32({-1, 1001, 0}));
    EXPECT_EQ(created.dwFlags & MYTAB_FLAG_REBUILD, MYTAB_FLAG_REBUILD);
    DestroyWindow(sheet);
    // The record is a local of this test, so the sheet must not keep a pointer to it after the
    // test ends.
    SheetWork_SetMyTabState(UiGetSheetWork(Ctx()), nullptr);
}

} // namespace
