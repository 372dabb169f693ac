// The list view and its header as the parent and a user see them: state changes with the parent's
// veto, columns and subitems, check boxes by click and Space, scrolling, custom and owner draw.
#include "parent_fixture.hpp"

namespace comctl_test {
namespace {

// Drives a report list of four rows and two columns by messages, clicks and keys, and checks what
// its parent hears and what is painted. The parent's procedure passes each notification to LvName,
// which turns it into a line such as "CHANGING 2 0>2" with the states in hex, or into an empty
// string for codes of no interest. Heard returns the named lines and empties the log, so an
// expectation covers only what came since the previous call. Tests refuse changes or steer drawing
// through Notes::answer. The drawing tests read pixels from a picture of the parent, and the last
// two use window procedures that share state through namespace variables.
std::string LvName(const NMHDR* nm) {
    auto lv = reinterpret_cast<const NMLISTVIEW*>(nm);
    auto hex = [](UINT v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", v);
        return std::string(buf);
    };
    switch (nm->code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
        return std::string(nm->code == LVN_ITEMCHANGING ? "CHANGING " : "CHANGED ") +
               std::to_string(lv->iItem) + " " + hex(lv->uOldState) + ">" + hex(lv->uNewState);
    case LVN_COLUMNCLICK:
        return "COLUMNCLICK " + std::to_string(lv->iSubItem);
    case LVN_DELETEITEM:
        return "DELETE " + std::to_string(lv->iItem);
    default:
        return "";
    }
}

class ListViewTest : public ParentTest {
protected:
    void SetUp() override {
        // Has to run first: it creates parent_ and resets the hooks in Notes, which would undo the
        // LvName set below.
        ParentTest::SetUp();
        list_ = Child(WC_LISTVIEWW, WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      RECT{10, 10, 230, 150}, 3);
        ASSERT_NE(list_, nullptr);
        AddColumn(0, u"Name", 80);
        AddColumn(1, u"Value", 60);
        // Row i gets the texts "Item i" and "vi" and the parameter 100 + i, so a row can still be
        // recognised after sorting.
        for (int i = 0; i < 4; ++i) {
            std::u16string name = u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            AddItem(i, name, 100 + i);
            SetText(i, 1, u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        }
        Notes::describe = LvName;
        // Filling the list may have sent notifications; each test starts with an empty log.
        Notes::heard.clear();
    }
    void AddColumn(int at, const char16_t* text, int cx) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        // The structure also serves for reading, so its text pointer isn't const; inserting a
        // column only reads the text.
        c.pszText = const_cast<LPWSTR>(text);
        c.cx = cx;
        ASSERT_EQ(
            SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c)),
            at);
    }
    void AddItem(int at, const std::u16string& text, LPARAM param) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = const_cast<LPWSTR>(text.c_str());
        it.lParam = param;
        ASSERT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)), at);
    }
    // The message takes the row from wParam and only the subitem and text from the structure, so
    // no mask is set.
    void SetText(int item, int sub, const std::u16string& text) {
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = const_cast<LPWSTR>(text.c_str());
        SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    }
    // The buffer starts zeroed, so a subitem without text reads as an empty string. Texts longer
    // than 63 characters would be cut.
    std::u16string Text(int item, int sub) {
        WCHAR buf[64] = {};
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    // Changes only the state bits given in mask; the others keep their value. Item -1 applies the
    // change to all rows.
    void SetState(int item, UINT state, UINT mask) {
        LVITEMW it{};
        it.state = state;
        it.stateMask = mask;
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    }
    // Starting at -1 searches from the first row; the result is -1 if no row is selected.
    LRESULT Selected() {
        return SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    }
    // The wanted part (LVIR_...) travels in r.left, and the message overwrites the whole structure
    // with the rectangle in client coordinates.
    RECT ItemRect(int item, int code) {
        RECT r{};
        r.left = code;
        EXPECT_TRUE(
            SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    Lines Heard() {
        Lines out;
        for (const auto& l : Notes::heard)
            if (!l.empty())
                out.push_back(l);
        Notes::heard.clear();
        return out;
    }
    HWND list_ = nullptr;
};

TEST_F(ListViewTest, SetItemStateAsksTheParent) {
    EXPECT_EQ(Selected(), -1);
    SetState(2, LVIS_SELECTED, LVIS_SELECTED);
    // LVIS_SELECTED is 2 and LVIS_FOCUSED is 1, so "0>2" means that the row became selected
    // without the focus.
    EXPECT_EQ(Heard(), (Lines{"CHANGING 2 0>2", "CHANGED 2 0>2"}));
    EXPECT_EQ(Selected(), 2);
    // Refused: the selection stays on row 2.
    Notes::answer = [](const NMHDR* nm) { return nm->code == LVN_ITEMCHANGING ? 1 : 0; };
    SetState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
    Notes::answer = nullptr;
    // Drops the lines of the refused attempt so that the next check sees only the allowed change.
    Heard();
    // Single selection: selecting row 0 first clears row 2.
    SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Each row gets its own pair of notifications, and the old row's pair is complete before the
    // new one's starts. The 3 is selected (2) plus focused (1).
    EXPECT_EQ(Heard(), (Lines{"CHANGING 2 2>0", "CHANGED 2 2>0", "CHANGING 0 0>3", "CHANGED 0 0>3"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, 0, LVNI_SELECTED), -1); // searches after the start
    EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    SetState(-1, 0, LVIS_SELECTED); // every item
    EXPECT_EQ(Selected(), -1);
}

TEST_F(ListViewTest, ColumnsItemsAndSorting) {
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(2, 0), u"Item 2");
    EXPECT_EQ(Text(2, 1), u"v2");
    EXPECT_EQ(Text(2, 5), u""); // a subitem never set
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = 3;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(it.lParam, 103);
    // With four rows, index 4 is the first one past the end.
    it.iItem = 4;
    EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));

    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 60);
    // The last column auto-sized with the header fills the client area.
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
    RECT client;
    GetClientRect(list_, &client);
    // Column 0 keeps its 80 pixels and column 1 takes the rest: a client area 218 wide would give
    // 138.
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), client.right - 80);
    RECT sub{};
    // The request is packed into the rectangle: top holds the subitem and left the wanted part,
    // while the row goes in wParam. The answer replaces both.
    sub.top = 1;
    sub.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(sub.left, 80);

    // Sorting by the items' parameters, descending.
    SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) -> int {
                     return static_cast<int>(b - a);
                 }));
    EXPECT_EQ(Text(0, 0), u"Item 3");
    // The subitem text has to move along with its row: the former row 0 is now the last.
    EXPECT_EQ(Text(3, 1), u"v0");
    ASSERT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(Heard(), Lines{"DELETE 0"});
    EXPECT_EQ(Text(0, 0), u"Item 2");
    EXPECT_FALSE(SendMessageW(list_, LVM_DELETEITEM, 7, 0));
    ASSERT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
    // Each of the three remaining rows is reported, every time with index 0 and not as 0, 1, 2.
    EXPECT_EQ(Heard(), (Lines{"DELETE 0", "DELETE 0", "DELETE 0"}));
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, CheckBoxesByClickAndSpace) {
    // wParam names the extended styles to change and lParam their new values, so both carry the
    // same bits.
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The check box is kept as a state image number in bits 12-15: 1 (0x1000) is unchecked and 2
    // (0x2000) is checked.
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // Drops whatever turning on the check boxes reported, so that only the click is checked below.
    Heard();
    RECT icon = ItemRect(1, LVIR_BOUNDS);
    Kit().ClickAt(list_, POINT{icon.left + 8, (icon.top + icon.bottom) / 2}); // on the check box
    EXPECT_EQ(Heard(), (Lines{"CHANGING 1 1000>2000", "CHANGED 1 1000>2000"}));
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(Selected(), -1); // a click on the box does not select
    // A click on the text selects; Space then unchecks the focused item; a refusal keeps the box.
    Kit().ClickAt(list_, POINT{icon.left + 40, (icon.top + icon.bottom) / 2});
    EXPECT_EQ(Selected(), 1);
    Heard();
    Kit().Key(VK_SPACE);
    // Only the check box bits change, from 0x2000 to 0x1000; the 3 kept at the end is selected
    // plus focused from the click before.
    EXPECT_EQ(Heard(), (Lines{"CHANGING 1 2003>1003", "CHANGED 1 2003>1003"}));
    Notes::answer = [](const NMHDR* nm) { return nm->code == LVN_ITEMCHANGING ? 1 : 0; };
    Kit().Key(VK_SPACE);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // The veto has to go before the Down key, or the move of the selection to row 2 would be
    // refused as well.
    Notes::answer = nullptr;
    Heard();
    Kit().Key(VK_DOWN);
    EXPECT_EQ(Selected(), 2);
    auto pic = Kit().WindowPicture(parent_);
    EXPECT_TRUE(Kit().SaveWindowPng(parent_, PictureDir() + "/listview.png"));
    RECT row = ItemRect(2, LVIR_BOUNDS), onPicture = testkit::Ui::PictureRect(list_);
    // ItemRect is relative to the client area, so the place of the list on the picture and its 1
    // pixel border are added. Column 1 starts at 80, so x = 100 is highlighted only because the
    // full row is selected.
    EXPECT_EQ(pic.At(onPicture.left + 1 + 100, onPicture.top + 1 + row.top + 2),
              GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(ListViewTest, WideColumnsBringTheHorizontalBar) {
    EXPECT_EQ(GetWindowLongPtrW(list_, GWL_STYLE) & WS_HSCROLL, 0);
    // The columns now need 80 + 400 = 480 pixels, more than the 220 of the control. At 40 they
    // need 120 and fit again, so the bar has to go.
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, 400);
    EXPECT_NE(GetWindowLongPtrW(list_, GWL_STYLE) & WS_HSCROLL, 0);
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, 40);
    EXPECT_EQ(GetWindowLongPtrW(list_, GWL_STYLE) & WS_HSCROLL, 0);
}

TEST_F(ListViewTest, HeaderItemsAndColumnClicks) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0), 6);
    HDITEMW hi{};
    // Only the format and image are set, so the column must keep its width of 60, which is read
    // back below.
    hi.mask = HDI_FORMAT | HDI_IMAGE;
    hi.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    hi.iImage = 0;
    ASSERT_TRUE(SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&hi)));
    HDITEMW back{};
    back.mask = HDI_FORMAT | HDI_IMAGE | HDI_WIDTH;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.fmt, HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    EXPECT_EQ(back.cxy, 60);
    RECT r{};
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    Kit().ClickAt(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // The click lands on the header, yet the list's parent is told of it, with the column's index
    // as the subitem.
    EXPECT_EQ(Heard(), Lines{"COLUMNCLICK 1"});
    // Without HDS_BUTTONS the header does not click.
    SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~HDS_BUTTONS);
    Kit().ClickAt(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ListViewTest, CustomDrawStagesAndColours) {
    // Replaces the LvName set by the fixture: a line now holds the drawing stage, the row and the
    // subitem.
    Notes::describe = [](const NMHDR* nm) -> std::string {
        if (nm->code != NM_CUSTOMDRAW)
            return "";
        auto cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(nm);
        return "CD " + std::to_string(cd->nmcd.dwDrawStage) + " " + std::to_string(cd->nmcd.dwItemSpec) +
               " " + std::to_string(cd->iSubItem);
    };
    Notes::answer = [](const NMHDR* nm) -> LRESULT {
        if (nm->code != NM_CUSTOMDRAW)
            return 0;
        // The hook gets the record as const, but custom draw returns its colours in that same
        // record, so the cast lets the hook write them.
        auto cd = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(nm));
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            // Each answer covers one row: row 0 asks for a call for each cell, row 1 is not drawn
            // at all and the others are drawn as usual.
            return cd->nmcd.dwItemSpec == 0   ? CDRF_NOTIFYSUBITEMDRAW
                   : cd->nmcd.dwItemSpec == 1 ? CDRF_SKIPDEFAULT
                                              : 0;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            if (cd->iSubItem == 1)
                cd->clrTextBk = RGB(255, 0, 0);
            return CDRF_DODEFAULT;
        default:
            return 0;
        }
    };
    auto pic = Kit().WindowPicture(parent_);
    Lines heard = Heard();
    // The log of a single paint. Stage 1 is the start of the whole control, 65537 (0x10001) a row
    // and 196609 (0x30001) a cell. Only row 0 has cell stages, one for each column, because only
    // it asked for them.
    Lines expected{"CD 1 0 0",     "CD 65537 0 0", "CD 196609 0 0", "CD 196609 0 1",
                   "CD 65537 1 0", "CD 65537 2 0", "CD 65537 3 0"};
    EXPECT_EQ(heard, expected);
    RECT onPicture = testkit::Ui::PictureRect(list_);
    RECT row0 = ItemRect(0, LVIR_BOUNDS), row1 = ItemRect(1, LVIR_BOUNDS);
    // x = 130 lies in column 1 (80 to 139), whose background was set to red; x = 60 lies in column
    // 0, which must keep the window colour.
    EXPECT_EQ(pic.At(onPicture.left + 1 + 130, onPicture.top + 1 + row0.top + 2), RGB(255, 0, 0));
    EXPECT_EQ(pic.At(onPicture.left + 1 + 60, onPicture.top + 1 + row0.top + 2), GetSysColor(COLOR_WINDOW));
    // Row 1 was skipped: nothing of its text is drawn.
    bool ink = false;
    // Searches the part of column 0 where the text would stand; a single pixel of another colour
    // counts as ink.
    for (int x = 2; x < 70; ++x)
        for (int y = row1.top; y < row1.bottom; ++y)
            ink |= pic.At(onPicture.left + 1 + x, onPicture.top + 1 + y) != GetSysColor(COLOR_WINDOW);
    EXPECT_FALSE(ink);
}

// The list's own procedure while GreenErase stands in for it. A window procedure can't capture
// variables, so it is kept here.
WNDPROC listProc = nullptr;

// Fills the client area with green and returns 1 to say that the background is done, so the list's
// own background colour isn't used. Other messages go on to the procedure saved in listProc.
LRESULT CALLBACK GreenErase(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        DeleteObject(b);
        return 1;
    }
    return CallWindowProcW(listProc, h, msg, wParam, lParam);
}

// The background is the business of WM_ERASEBKGND (the control's background colour), and painting draws the
// items over it: a window that erases its own way keeps its background below and beside the items.
TEST_F(ListViewTest, TheBackgroundComesFromEraseAndPaintingDrawsOnlyTheItems) {
    RECT onPicture = testkit::Ui::PictureRect(list_);
    RECT row3 = ItemRect(3, LVIR_BOUNDS);
    // Ten pixels below the last row, where only the background can show, in picture coordinates.
    const int belowY = onPicture.top + 1 + row3.bottom + 10;
    // Blue behind the list and white behind the texts differ from each other and from the green of
    // GreenErase, so a pixel tells who painted it.
    SendMessageW(list_, LVM_SETBKCOLOR, 0, RGB(0, 0, 200));
    SendMessageW(list_, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
    auto pic = Kit().WindowPicture(parent_);
    EXPECT_EQ(pic.At(onPicture.left + 1 + 20, belowY), RGB(0, 0, 200));
    listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GreenErase)));
    // TRUE asks for an erase too; without it the blue background could stay.
    InvalidateRect(list_, nullptr, TRUE);
    pic = Kit().WindowPicture(parent_);
    EXPECT_EQ(pic.At(onPicture.left + 1 + 20, belowY), RGB(0, 160, 0)) << "below the items";
    // The columns end at 80 + 60 = 140, so x = 200 is beside the cells, while x = 130 is inside
    // column 1.
    EXPECT_EQ(pic.At(onPicture.left + 1 + 200, onPicture.top + 1 + row3.top + 2), RGB(0, 160, 0))
        << "right of the last column";
    EXPECT_EQ(pic.At(onPicture.left + 1 + 130, onPicture.top + 1 + row3.top + 2), RGB(255, 255, 255))
        << "a cell in its text background";
    // Puts the list's own procedure back before the fixture destroys the window.
    SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
}

// What OwnerParent was asked to measure and draw, kept apart from Notes::heard. It outlives a
// test, so the test clears it first.
Lines drawn;
std::vector<HGDIOBJ> drawnFonts; // the DC's font at each WM_DRAWITEM

// Owner draw requests go to the parent, so this one logs them, sets the row height to 20 and
// leaves the rest to NotesParentProc. A DRAW line holds the control type, row, item parameter, top
// edge and selected bit.
LRESULT CALLBACK OwnerParent(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MEASUREITEM) {
        auto mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        drawn.push_back("MEASURE " + std::to_string(mi->CtlType));
        mi->itemHeight = 20;
        return TRUE;
    }
    if (msg == WM_DRAWITEM) {
        auto di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        drawnFonts.push_back(GetCurrentObject(di->hDC, OBJ_FONT));
        SelectObject(di->hDC, GetStockObject(SYSTEM_FONT)); // left for the next row
        drawn.push_back("DRAW " + std::to_string(di->CtlType) + " " + std::to_string(di->itemID) + " " +
                        std::to_string(di->itemData) + " " + std::to_string(di->rcItem.top) + " " +
                        std::to_string(di->itemState & ODS_SELECTED));
        return TRUE;
    }
    return NotesParentProc(h, msg, wParam, lParam);
}

TEST_F(ListViewTest, OwnerDrawnRows) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerParent;
    wc.lpszClassName = u"OwnerParent";
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, u"OwnerParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr,
                                 nullptr, nullptr, nullptr);
    // Cleared before the list is created so that a request to measure sent during creation is
    // caught.
    drawn.clear();
    HWND list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                      RECT{0, 0, 200, 100}, 4, owner);
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    c.cx = 150;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
    for (int i = 0; i < 2; ++i) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        it.lParam = 50 + i;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    LVITEMW sel{};
    sel.state = sel.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
    // The windows are visible and may have been painted while the list was filled. Those DRAW
    // lines go, but MEASURE stays, since the height need not be asked for again.
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const std::string& s) { return s[0] == 'D'; }),
                drawn.end());
    // Each row is drawn with the list's font selected, whatever the previous row left in the DC.
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    drawnFonts.clear();
    Kit().WindowPicture(owner);
    // Type 102 is ODT_LISTVIEW. Without a column header row 0 starts at 0, and row 1 at 20, the
    // height given by OwnerParent; its last 1 is ODS_SELECTED.
    EXPECT_EQ(drawn, (Lines{"MEASURE 102", "DRAW 102 0 50 0 0", "DRAW 102 1 51 20 1"}));
    // OwnerParent leaves SYSTEM_FONT in the DC after row 0, so the second entry is right only if
    // the list selects its font again for each row.
    EXPECT_EQ(drawnFonts, (std::vector<HGDIOBJ>{font, font}));
    // Destroying the owner takes its child list along. The font goes after that, because the list
    // doesn't own it and uses it until then.
    DestroyWindow(owner);
    DeleteObject(font);
}

} // namespace
} // namespace comctl_test
