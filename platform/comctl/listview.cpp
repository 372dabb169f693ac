// The list view ("SysListView32") in the report view: columns kept in its header control, items with
// subitem texts, images, state and a parameter. Every state change, by the program (LVM_SETITEMSTATE)
// or the user (clicks, arrows, Space on a check box), asks the parent with LVN_ITEMCHANGING (a non-zero
// answer refuses) and reports LVN_ITEMCHANGED. With LVS_EX_CHECKBOXES the state images are the
// control's own unchecked (1) and checked (2) boxes. Drawn in the classic look, or by the parent:
// owner-drawn rows (LVS_OWNERDRAWFIXED, WM_DRAWITEM) and custom draw (NM_CUSTOMDRAW per item and
// subitem). The other views show the items as the report view's first column without its header.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace winplat::comctl {

// Implements the list view's window procedure with its geometry, notifications and painting.
// ListViewProc looks up the window and its ListState for each message, changes items or columns,
// and calls Changed when the layout may differ, which updates scrolling, places the header and
// repaints. PartsOf and ColumnSpan give the positions for painting, hit testing and the rectangle
// messages, so these agree. Notifications run the parent's code, which may delete items or destroy
// the control, so the helpers that change items fetch the state and check the index again
// afterwards.
int HeaderHeight(HWND header);

namespace {

constexpr int kLabelPad = 2, kColumnPad = 6, kCheckSize = 16;

// State holds the LVIS_ bits, including the one-based state image in bits 12 to 15 and the overlay
// number in bits 8 to 11.
struct LvItem {
    // Sparse: a subitem without an entry reads as empty text.
    std::map<int, std::u16string> texts; // by subitem
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

// Entry n belongs to the header control's item n, so both must be inserted and deleted at the same
// index. Width, title and image live in the header; only what it lacks is kept here.
struct Column {
    int subItem = 0, fmt = LVCFMT_LEFT;
};

struct ListState : user::ControlState {
    std::vector<LvItem> items;
    std::vector<Column> columns;
    HWND header = nullptr;
    DWORD exStyle = 0;
    HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
    bool ownChecks = false; // the state image list is the control's check boxes
    // CLR_DEFAULT is resolved where the colour is used, so the control follows the system colours
    // until the program sets one.
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    // `top` counts rows, `scrollX` counts pixels. UpdateScroll keeps both in range.
    int top = 0, scrollX = 0;
    int ownerHeight = 0; // from WM_MEASUREITEM (owner draw)
};

// The shared pointer keeps the state's memory alive while a caller holds it, even if a
// notification handler destroys the window. The result may be null.
std::shared_ptr<ListState> StateOf(HWND h) {
    return user::ControlStateOf<ListState>(h);
}

bool Report(const user::Window& w) {
    return (w.style & LVS_TYPEMASK) == LVS_REPORT;
}

COLORREF Bk(const ListState& st) {
    return st.bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : st.bk;
}

// The y at which the first row starts; 0 when no header is shown.
int HeaderBottom(const user::Window& w, const ListState& st) {
    if (!Report(w) || !st.header || (w.style & LVS_NOCOLUMNHEADER))
        return 0;
    RECT r;
    GetWindowRect(st.header, &r);
    return r.bottom - r.top;
}

SIZE ImageSize(HIMAGELIST list) {
    return ImageListSize(list);
}

// Owner-drawn rows get their height from the parent, asked once with the default height as the
// proposal and then cached. Other rows take the tallest of text line plus 4, small image and state
// image: a line of 13 with 16-pixel images gives 17.
int ItemHeight(HWND h, const user::Window& w, ListState& st) {
    if ((w.style & LVS_OWNERDRAWFIXED) && Report(w)) {
        if (!st.ownerHeight && w.parent) {
            MEASUREITEMSTRUCT mi{};
            mi.CtlType = ODT_LISTVIEW;
            mi.CtlID = static_cast<UINT>(w.id);
            mi.itemHeight = static_cast<UINT>(LineHeight(FontOf(h)) + 4);
            user::Send(w.parent, WM_MEASUREITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&mi));
            // At least 1, because 0 stands for not asked yet and other functions divide by the
            // height.
            st.ownerHeight = std::max(1, static_cast<int>(mi.itemHeight));
        }
        if (st.ownerHeight)
            return st.ownerHeight;
    }
    return std::max({LineHeight(FontOf(h)) + 4, static_cast<int>(ImageSize(st.small).cy),
                     static_cast<int>(ImageSize(st.stateImages).cy)});
}

int ColumnCount(const ListState& st) {
    return static_cast<int>(st.columns.size());
}

// The header holds the width, so each call sends it a message. A missing header or a column out of
// range gives 0.
int ColumnWidth(const ListState& st, int col) {
    if (!st.header || col < 0 || col >= ColumnCount(st))
        return 0;
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    SendMessageW(st.header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
    return hi.cxy;
}

int TotalWidth(const ListState& st) {
    int x = 0;
    for (int c = 0; c < ColumnCount(st); ++c)
        x += ColumnWidth(st, c);
    return x;
}

// Column `col`'s span in client coordinates (before scrolling right, the list starts at 0).
std::pair<int, int> ColumnSpan(HWND h, const user::Window& w, const ListState& st, int col) {
    // Without report columns a single column covers the client width and ignores scrolling.
    if (!Report(w) || st.columns.empty()) {
        RECT client;
        GetClientRect(h, &client);
        return {0, client.right};
    }
    // With widths 100 and 60 and scrollX 30, column 1 spans 70 to 130.
    int x = -st.scrollX;
    for (int c = 0; c < col; ++c)
        x += ColumnWidth(st, c);
    return {x, x + ColumnWidth(st, col)};
}

// Counts whole rows only: a client 200 high with a header of 20 and rows of 17 gives 180 / 17 =
// 10, though part of an eleventh shows.
int VisibleCount(HWND h, const user::Window& w, ListState& st) {
    RECT client;
    GetClientRect(h, &client);
    return std::max(0, static_cast<int>(client.bottom - HeaderBottom(w, st)) /
                           std::max(1, ItemHeight(h, w, st)));
}

// Rows above `top` get positions above the header's bottom edge, possibly negative.
int RowTop(HWND h, const user::Window& w, ListState& st, int index) {
    return HeaderBottom(w, st) + (index - st.top) * ItemHeight(h, w, st);
}

// The parts of the first column of a row: state image, small image, label.
struct Parts {
    // The state and icon rectangles are empty (left equals right) when there is no such image
    // list.
    RECT row, state, icon, label;
};

// The index must be valid. The parts follow one another from the left: with x0 = 0, indent 1 and
// both image lists 16 wide, the state image takes 16 to 32, the icon 32 to 48 and the label the
// rest of the column.
Parts PartsOf(HWND h, const user::Window& w, ListState& st, int index) {
    Parts p{};
    int top = RowTop(h, w, st, index), height = ItemHeight(h, w, st);
    auto [x0, x1] = ColumnSpan(h, w, st, 0);
    RECT client;
    GetClientRect(h, &client);
    // In the report view the row ends with the last column, not at the edge of the client area.
    int right = Report(w) && !st.columns.empty() ? -st.scrollX + TotalWidth(st) : client.right;
    p.row = RECT{-st.scrollX, top, right, top + height};
    // The indent is counted in widths of a small image, so it has no effect without a small image
    // list.
    int x = x0 + st.items[static_cast<size_t>(index)].indent * ImageSize(st.small).cx;
    SIZE simg = ImageSize(st.stateImages);
    p.state = RECT{x, top, x + (st.stateImages ? simg.cx : 0), top + height};
    x = p.state.right;
    SIZE img = ImageSize(st.small);
    p.icon = RECT{x, top, x + (st.small ? img.cx : 0), top + height};
    // In a column too narrow for the images the label becomes empty instead of ending left of its
    // start.
    p.label = RECT{p.icon.right, top, std::max(p.icon.right, x1), top + height};
    return p;
}

// Uses find, since indexing the map would add an entry for every subitem asked about.
std::u16string TextOf(const LvItem& it, int sub) {
    auto found = it.texts.find(sub);
    return found == it.texts.end() ? std::u16string() : found->second;
}

// The vertical bar is settled first because it narrows the client area, which decides whether the
// columns fit. The client rectangle is read again after each bar may have changed.
void UpdateScroll(HWND h, const user::Window& w, ListState& st) {
    if (w.style & LVS_NOSCROLL)
        return;
    RECT client;
    GetClientRect(h, &client);
    int rows = static_cast<int>(st.items.size()), visible = VisibleCount(h, w, st);
    bool needV = rows > visible;
    if (needV != ((w.style & WS_VSCROLL) != 0))
        ShowScrollBar(h, SB_VERT, needV);
    // Pulls `top` back when rows were removed or the window grew: 50 rows with 10 visible allow at
    // most 40.
    st.top = needV ? std::clamp(st.top, 0, std::max(0, rows - VisibleCount(h, w, st))) : 0;
    if (needV) {
        // The range is inclusive, hence rows - 1. With a page of 10 and a maximum of 49 the bar
        // stops at 49 - 10 + 1 = 40, the same limit as the clamp above.
        SCROLLINFO si{sizeof(si),
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      rows - 1,
                      static_cast<UINT>(VisibleCount(h, w, st)),
                      st.top,
                      0};
        SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
    GetClientRect(h, &client);
    int total = Report(w) ? TotalWidth(st) : 0;
    bool needH = total > client.right;
    if (needH != ((w.style & WS_HSCROLL) != 0))
        ShowScrollBar(h, SB_HORZ, needH);
    GetClientRect(h, &client);
    // In pixels: columns 500 wide in a client of 300 allow 0 to 200.
    st.scrollX = needH ? std::clamp(st.scrollX, 0, std::max(0, total - static_cast<int>(client.right))) : 0;
    if (needH) {
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS,  0,
                      total - 1,  static_cast<UINT>(client.right), st.scrollX,
                      0};
        SetScrollInfo(h, SB_HORZ, &si, TRUE);
    }
}

// HDM_LAYOUT makes the header work out its own place for the client area, returned in `wp`.
void LayoutHeader(HWND h, const user::Window& w, ListState& st) {
    if (!st.header)
        return;
    RECT client;
    GetClientRect(h, &client);
    WINDOWPOS wp{};
    HDLAYOUT layout{&client, &wp};
    SendMessageW(st.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    bool shown = Report(w) && !(w.style & LVS_NOCOLUMNHEADER);
    // The header moves left by scrollX so its titles stay over their columns, and is widened so
    // its right end still covers the client area. With wp.cx 300, scrollX 50 and columns of 500 it
    // starts at -50 and is 800 wide. A hidden header still keeps the widths.
    SetWindowPos(st.header, nullptr, wp.x - st.scrollX, wp.y,
                 std::max(wp.cx + st.scrollX, TotalWidth(st) + wp.cx), shown ? wp.cy : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Call after any change to the items, columns, font, size or style. UpdateScroll comes first
// because LayoutHeader shifts the header by the scrollX it settles. Looks the state up itself, so
// it may be called after the control has lost it.
void Changed(HWND h) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    UpdateScroll(h, *w, *st);
    LayoutHeader(h, *w, *st);
    InvalidateRect(h, nullptr, TRUE);
}

// The control's check boxes: unchecked and checked, drawn as the classic check box.
HIMAGELIST MakeCheckImages() {
    // The caller owns the list; ListState::ownChecks records that. The order false, true makes
    // image 0 unchecked and image 1 checked, matching state images 1 and 2 once PaintRow subtracts
    // one.
    HIMAGELIST list = ImageList_Create(kCheckSize, kCheckSize, ILC_COLOR32 | ILC_MASK, 2, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    for (bool checked : {false, true}) {
        HBITMAP bm = CreateBitmap(kCheckSize, kCheckSize, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, kCheckSize, kCheckSize};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        RECT box{2, 2, 15, 15};
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
        // Deselected before ImageList_Add, which reads the bitmap with GetDIBits; GDI requires
        // that the bitmap not be selected into a device context then.
        SelectObject(dc, old);
        // Without a mask the boxes are opaque, on the window colour filled in above.
        ImageList_Add(list, bm, nullptr);
        DeleteObject(bm);
    }
    DeleteDC(dc);
    return list;
}

// An index outside the items, such as -1, leaves lParam 0.
NMLISTVIEW Record(const ListState& st, int index, UINT newState, UINT oldState, UINT changed) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    if (index >= 0 && static_cast<size_t>(index) < st.items.size())
        nm.lParam = st.items[static_cast<size_t>(index)].param;
    return nm;
}

// Changes the state bits of `mask` of one item, asking the parent first; true when it changed.
bool ChangeState(HWND h, int index, UINT state, UINT mask) {
    auto st = StateOf(h);
    if (!st || index < 0 || static_cast<size_t>(index) >= st->items.size())
        return false;
    UINT old = st->items[static_cast<size_t>(index)].state;
    // Bits outside `mask` survive: state 0x1003 with mask 0xF000 and new bits 0x2000 becomes
    // 0x2003, so the check changes while focus and selection stay.
    UINT next = (old & ~mask) | (state & mask);
    // Nothing to change means no notifications at all.
    if (next == old)
        return false;
    NMLISTVIEW nm = Record(*st, index, next, old, LVIF_STATE);
    if (SendNotify(h, LVN_ITEMCHANGING, &nm.hdr))
        return false;
    // The parent's handler has run and may have deleted items or the control, so both state and
    // index are checked again before the write.
    st = StateOf(h);
    if (!st || static_cast<size_t>(index) >= st->items.size())
        return false;
    st->items[static_cast<size_t>(index)].state = next;
    InvalidateRect(h, nullptr, TRUE);
    nm = Record(*st, index, next, old, LVIF_STATE);
    SendNotify(h, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

// Sets state bits the way LVM_SETITEMSTATE does: one focused item, one selected item under
// LVS_SINGLESEL; -1 for every item.
void SetState(HWND h, int index, UINT state, UINT mask) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    // For every item the bits are applied as they are, without the one-item rules below. The size
    // is read on each pass because a handler may delete items.
    if (index == -1) {
        for (size_t i = 0; st && i < st->items.size(); ++i) {
            ChangeState(h, static_cast<int>(i), state, mask);
            st = StateOf(h);
        }
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= st->items.size())
        return;
    UINT exclusive = 0;
    // The rule applies when the bit is being set. Clearing focus or selection on one item leaves
    // the others alone.
    if (mask & state & LVIS_FOCUSED)
        exclusive |= LVIS_FOCUSED;
    if ((mask & state & LVIS_SELECTED) && (w->style & LVS_SINGLESEL))
        exclusive |= LVIS_SELECTED;
    if (exclusive) {
        // The other items lose the bit before this one gains it, each through ChangeState, so the
        // parent hears of every step.
        for (size_t i = 0; st && i < st->items.size(); ++i) {
            if (static_cast<int>(i) != index && (st->items[i].state & exclusive))
                ChangeState(h, static_cast<int>(i), 0, exclusive);
            st = StateOf(h);
        }
    }
    ChangeState(h, index, state, mask);
}

void EnsureVisible(HWND h, int index) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st || index < 0 || static_cast<size_t>(index) >= st->items.size())
        return;
    // At least 1, so that in a window lower than one row the item still becomes the top row.
    int visible = std::max(1, VisibleCount(h, *w, *st));
    // Scrolls no further than needed: with top 0 and 10 rows visible, index 12 gives top = 12 - 10
    // + 1 = 3, which makes it the last whole row.
    if (index < st->top)
        st->top = index;
    else if (index >= st->top + visible)
        st->top = index - visible + 1;
    Changed(h);
}

// A user's choice of one item: the others lose the selection, it gets the selection and the focus.
void UserSelect(HWND h, int index) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st || index < 0 || static_cast<size_t>(index) >= st->items.size())
        return;
    // Other selections are cleared here whatever the style, because SetState does so only under
    // LVS_SINGLESEL. Moving the focus off the old item is left to SetState.
    for (size_t i = 0; st && i < st->items.size(); ++i) {
        if (static_cast<int>(i) != index && (st->items[i].state & LVIS_SELECTED))
            ChangeState(h, static_cast<int>(i), 0, LVIS_SELECTED);
        st = StateOf(h);
    }
    SetState(h, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(h, index);
}

// An index of -1, as a key press without a focused item gives, is ignored.
void ToggleCheck(HWND h, int index) {
    auto st = StateOf(h);
    if (!st || !(st->exStyle & LVS_EX_CHECKBOXES) || index < 0 ||
        static_cast<size_t>(index) >= st->items.size())
        return;
    // 2 is checked and becomes 1; any other value, 0 included, becomes 2. ChangeState lets the
    // parent refuse the toggle.
    UINT image = (st->items[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(h, index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// Returns the row or -1. `flags` must not be null; `subItem` may be.
int HitTest(HWND h, const user::Window& w, ListState& st, POINT pt, UINT* flags, int* subItem) {
    RECT client;
    GetClientRect(h, &client);
    *flags = LVHT_NOWHERE;
    if (subItem)
        *subItem = 0;
    if (pt.y < HeaderBottom(w, st)) {
        *flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    // With a header of 20, rows of 17 and top 3, y = 60 gives 3 + 40 / 17 = 5.
    int index = st.top + (pt.y - HeaderBottom(w, st)) / std::max(1, ItemHeight(h, w, st));
    if (index < 0 || static_cast<size_t>(index) >= st.items.size()) {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    Parts p = PartsOf(h, w, st, index);
    // The space right of the last column belongs to no item.
    if (pt.x >= p.row.right) {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    // Tested in drawing order. Whatever is neither state image nor icon counts as label, including
    // the other columns.
    if (pt.x >= p.state.left && pt.x < p.state.right)
        *flags = LVHT_ONITEMSTATEICON;
    else if (pt.x >= p.icon.left && pt.x < p.icon.right)
        *flags = LVHT_ONITEMICON;
    else
        *flags = LVHT_ONITEMLABEL;
    if (subItem && Report(w)) {
        // Reports the column's subitem number, which can differ from its position. Zero-width
        // columns can't match.
        for (int c = 0; c < ColumnCount(st); ++c) {
            auto [x0, x1] = ColumnSpan(h, w, st, c);
            if (pt.x >= x0 && pt.x < x1)
                *subItem = st.columns[static_cast<size_t>(c)].subItem;
        }
    }
    return index;
}

// DT_NOPREFIX shows an ampersand as it is; too long a text ends in an ellipsis.
UINT DrawFormat(int fmt) {
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return f | DT_RIGHT;
    case LVCFMT_CENTER:
        return f | DT_CENTER;
    default:
        return f | DT_LEFT;
    }
}

// The parent receives the caller's structure itself, so colours it changes are there for the
// caller to read after the return.
LRESULT CustomDraw(HWND h, NMLVCUSTOMDRAW& cd, DWORD stage) {
    cd.nmcd.dwDrawStage = stage;
    return SendNotify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
}

// Paints one row; the index must be valid. An owner-drawn row is left entirely to the parent.
// Otherwise the order is the item notification, then for each column its notification, images,
// background and text, then focus rectangle and grid lines, and last the post-paint notification.
void PaintRow(HWND h, HDC dc, const user::Window& w, ListState& st, int index, bool notifyItems) {
    Parts p = PartsOf(h, w, st, index);
    const LvItem& it = st.items[static_cast<size_t>(index)];
    bool focused = GetFocus() == h;
    bool selected = (it.state & LVIS_SELECTED) != 0;
    // Without the focus a selection shows only under LVS_SHOWSELALWAYS.
    bool highlight = selected && (focused || (w.style & LVS_SHOWSELALWAYS));
    if ((w.style & LVS_OWNERDRAWFIXED) && Report(w) && w.parent) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_LISTVIEW;
        di.CtlID = static_cast<UINT>(w.id);
        di.itemID = static_cast<UINT>(index);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (selected ? ODS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
        di.hwndItem = h;
        di.hDC = dc;
        di.rcItem = p.row;
        di.itemData = static_cast<ULONG_PTR>(it.param);
        user::SendDrawItem(w.parent, FontOf(h), di);
        return;
    }
    COLORREF text = st.text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : st.text;
    COLORREF textBk = st.textBk == CLR_DEFAULT ? Bk(st) : st.textBk;
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = p.row;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
    cd.nmcd.uItemState =
        (selected ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = it.param;
    cd.clrText = text;
    cd.clrTextBk = textBk;
    LRESULT itemResult = CDRF_DODEFAULT;
    // The parent may select fonts or change the device context in its handlers. Every later exit
    // restores it, so nothing carries over to the next row.
    int saved = SaveDC(dc);
    if (notifyItems) {
        itemResult = CustomDraw(h, cd, CDDS_ITEMPREPAINT);
        if (itemResult & CDRF_SKIPDEFAULT) {
            RestoreDC(dc, saved);
            return;
        }
    }
    // CDRF_NEWFONT says the parent selected its own font into `dc`, so that one is read back.
    HFONT rowFont =
        (itemResult & CDRF_NEWFONT) ? static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)) : FontOf(h);
    // One cell is drawn even before any column exists, showing subitem 0.
    int columns = Report(w) ? std::max(1, ColumnCount(st)) : 1;
    bool fullRow = (st.exStyle & LVS_EX_FULLROWSELECT) != 0;
    for (int c = 0; c < columns; ++c) {
        int sub = c < ColumnCount(st) ? st.columns[static_cast<size_t>(c)].subItem : 0;
        int fmt = c < ColumnCount(st) ? st.columns[static_cast<size_t>(c)].fmt : LVCFMT_LEFT;
        auto [x0, x1] = ColumnSpan(h, w, st, c);
        RECT cell{x0, p.row.top, x1, p.row.bottom};
        COLORREF cellText = cd.clrText, cellBk = cd.clrTextBk;
        HFONT cellFont = rowFont;
        if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
            // Copied from the row's structure, so a cell starts with the colours the parent chose
            // for the whole row and its own changes do not reach the next cell.
            NMLVCUSTOMDRAW sc = cd;
            sc.iSubItem = sub;
            sc.nmcd.rc = cell;
            // Brings back the row's font, which the previous cell's drawing or handler may have
            // replaced.
            SelectObject(dc, rowFont);
            LRESULT r = CustomDraw(h, sc, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            if (r & CDRF_SKIPDEFAULT)
                continue;
            cellText = sc.clrText;
            cellBk = sc.clrTextBk;
            if (r & CDRF_NEWFONT)
                cellFont = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        }
        RECT textRect = cell;
        if (c == 0) {
            if (st.stateImages && (it.state & LVIS_STATEIMAGEMASK)) {
                SIZE s = ImageSize(st.stateImages);
                // State images count from 1 and list images from 0: bits 0x2000 give 2 - 1 = image
                // 1. Value 0 means no image and was excluded above.
                int image = static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12) - 1;
                ImageList_Draw(st.stateImages, image, dc, p.state.left,
                               p.row.top + (p.row.bottom - p.row.top - s.cy) / 2, ILD_TRANSPARENT);
            }
            if (st.small) {
                SIZE s = ImageSize(st.small);
                // The overlay bits go through unchanged because LVIS_OVERLAYMASK and
                // ILD_OVERLAYMASK cover the same bits. The image is centred: 16 high in a row of
                // 20, it starts 2 pixels down.
                ImageList_Draw(
                    st.small, it.image, dc, p.icon.left, p.row.top + (p.row.bottom - p.row.top - s.cy) / 2,
                    ILD_TRANSPARENT | (it.state & LVIS_OVERLAYMASK) | (highlight ? ILD_SELECTED : 0));
            }
            textRect.left = p.label.left;
        }
        // Without LVS_EX_FULLROWSELECT the highlight stays in the first column.
        bool lit = highlight && (c == 0 || fullRow);
        RECT fill = textRect;
        if (c == 0 && !fullRow) {
            // Only the label's text is highlighted in the first column.
            HGDIOBJ old = SelectObject(dc, cellFont);
            std::u16string t = TextOf(it, sub);
            SIZE ext{};
            GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
            SelectObject(dc, old);
            // The background gets the same narrow rectangle when the item is not highlighted, so a
            // custom colour also covers just the text.
            fill.right = std::min(fill.right, fill.left + ext.cx + 2 * kLabelPad);
        }
        if (lit) {
            // A selection without the focus is filled in the grey face colour and keeps the cell's
            // own text colour.
            FillRect(dc, &fill, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
            if (focused)
                cellText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else if (cellBk != CLR_NONE) {
            // CLR_NONE skips this, so whatever the erasing left behind the text stays visible.
            HBRUSH b = CreateSolidBrush(cellBk);
            FillRect(dc, &fill, b);
            DeleteObject(b);
        }
        SelectObject(dc, cellFont);
        SetBkMode(dc, TRANSPARENT);
        // A disabled control's grey overrides both the parent's colour and the highlight colour.
        SetTextColor(dc, (w.style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : cellText);
        std::u16string t = TextOf(it, sub);
        RECT tr{textRect.left + (c == 0 ? kLabelPad : kColumnPad), textRect.top, textRect.right - kColumnPad,
                textRect.bottom};
        DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DrawFormat(fmt));
        if (c == 0 && (it.state & LVIS_FOCUSED) && focused && !fullRow)
            DrawFocusRect(dc, &fill);
    }
    // With full-row selection the focus rectangle goes round the row once, after all cells, so no
    // cell paints over it.
    if (fullRow && (it.state & LVIS_FOCUSED) && focused)
        DrawFocusRect(dc, &p.row);
    // Drawn last so the cell backgrounds don't cover them: the bottom pixel of the row and the
    // rightmost pixel of each column.
    if (st.exStyle & LVS_EX_GRIDLINES) {
        RECT line{p.row.left, p.row.bottom - 1, p.row.right, p.row.bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
        for (int c = 0; c < ColumnCount(st); ++c) {
            RECT v{ColumnSpan(h, w, st, c).second - 1, p.row.top, ColumnSpan(h, w, st, c).second,
                   p.row.bottom};
            FillRect(dc, &v, GetSysColorBrush(COLOR_3DFACE));
        }
    }
    // Restored first, so the post-paint handler sees the device context as it was before the row.
    RestoreDC(dc, saved);
    if (itemResult & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(h, cd, CDDS_ITEMPOSTPAINT);
}

// Runs the control-level custom draw stages around the rows.
void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    // The background is left to WM_ERASEBKGND: painting draws the items over it.
    RECT client;
    GetClientRect(h, &client);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    // An owner-drawn report skips custom draw altogether. Otherwise the answer decides whether
    // rows are announced and whether a post-paint call follows.
    LRESULT pre =
        (w->style & LVS_OWNERDRAWFIXED) && Report(*w) ? CDRF_DODEFAULT : CustomDraw(h, cd, CDDS_PREPAINT);
    st = StateOf(h);
    if (!st || (pre & CDRF_SKIPDEFAULT))
        return;
    int height = ItemHeight(h, *w, *st);
    for (int i = st->top; i < static_cast<int>(st->items.size()); ++i) {
        // Stops at the first row that starts below the client area, so a partly visible last row
        // is still painted.
        if (RowTop(h, *w, *st, i) >= client.bottom)
            break;
        PaintRow(h, dc, *w, *st, i, (pre & CDRF_NOTIFYITEMDRAW) != 0);
        // The row's notifications may have removed the state, which ends the painting.
        st = StateOf(h);
        if (!st)
            return;
    }
    (void)height;
    if (pre & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(h, cd, CDDS_POSTPAINT);
}

// Fills the fields that the mask asks for and leaves the others untouched. A negative buffer size
// counts as 0.
void CopyOut(const LvItem& it, LVITEMW& out) {
    if (out.mask & LVIF_TEXT)
        CopyText(TextOf(it, out.iSubItem), out.pszText, static_cast<size_t>(std::max(0, out.cchTextMax)));
    // Image, parameter, state and indent belong to the whole item, so a query for a subitem gets
    // text alone.
    if (out.iSubItem != 0)
        return;
    if (out.mask & LVIF_IMAGE)
        out.iImage = it.image;
    if (out.mask & LVIF_PARAM)
        out.lParam = it.param;
    // Limited to the bits the caller named in stateMask.
    if (out.mask & LVIF_STATE)
        out.state = it.state & out.stateMask;
    if (out.mask & LVIF_INDENT)
        out.iIndent = it.indent;
}

// LPSTR_TEXTCALLBACKW is a marker and not a readable pointer, so it is tested before the string is
// built. Like null, it is stored as empty text.
void StoreText(LvItem& it, int sub, LPCWSTR text) {
    it.texts[sub] = text && text != LPSTR_TEXTCALLBACKW ? std::u16string(text) : u"";
}

// Creates whole items only: a subitem or a negative position gives -1. Returns the position
// actually used, which may differ from iItem.
int Insert(HWND h, const user::Window& w, ListState& st, const LVITEMW& in) {
    if (in.iSubItem != 0 || in.iItem < 0)
        return -1;
    LvItem it;
    if (in.mask & LVIF_TEXT)
        StoreText(it, 0, in.pszText);
    if (in.mask & LVIF_IMAGE)
        it.image = in.iImage;
    if (in.mask & LVIF_PARAM)
        it.param = in.lParam;
    if (in.mask & LVIF_INDENT)
        it.indent = in.iIndent;
    // Set directly, so the starting state causes no LVN_ITEMCHANGING or LVN_ITEMCHANGED.
    if (in.mask & LVIF_STATE)
        it.state = in.state & in.stateMask;
    // With check boxes on, a new item starts unchecked unless the caller chose a state image.
    if ((st.exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK))
        it.state |= INDEXTOSTATEIMAGEMASK(1);
    // Positions past the end append: 1000 with 3 items becomes 3.
    size_t at = std::min(static_cast<size_t>(in.iItem), st.items.size());
    if (w.style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool down = (w.style & LVS_SORTDESCENDING) != 0;
        // A sorting style overrides the requested position. The search stops at the first item
        // that must come after the new one, so equal texts keep their order of insertion: "b" goes
        // to 1 between "a" and "c".
        at = 0;
        while (at < st.items.size()) {
            int c = lstrcmpiW(TextOf(st.items[at], 0).c_str(), TextOf(it, 0).c_str());
            if (down ? c < 0 : c > 0)
                break;
            ++at;
        }
    }
    st.items.insert(st.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    Changed(h);
    // Sent once the item is in place, so a handler can already query it.
    NMLISTVIEW nm = Record(st, static_cast<int>(at), 0, 0, 0);
    SendNotify(h, LVN_INSERTITEM, &nm.hdr);
    return static_cast<int>(at);
}

bool DeleteItem(HWND h, int index) {
    auto st = StateOf(h);
    if (!st || index < 0 || static_cast<size_t>(index) >= st->items.size())
        return false;
    // Sent while the item still exists, so the parent can release what lParam refers to. The
    // answer is ignored.
    NMLISTVIEW nm = Record(*st, index, 0, 0, 0);
    SendNotify(h, LVN_DELETEITEM, &nm.hdr);
    st = StateOf(h);
    // Checked again because the handler may itself have deleted items.
    if (!st || static_cast<size_t>(index) >= st->items.size())
        return false;
    st->items.erase(st->items.begin() + index);
    Changed(h);
    return true;
}

// Width for the widest text of a column, in the control's font; `col` must be valid. A widest text
// of 80 gives 80 + 2 * 6 = 92, and in column 0 with both image lists 16 wide 92 + 32 = 124.
int AutoWidth(HWND h, ListState& st, int col, bool useHeader) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    int sub = st.columns[static_cast<size_t>(col)].subItem;
    int width = 0;
    auto measure = [&](const std::u16string& t) {
        SIZE ext{};
        GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
        return static_cast<int>(ext.cx);
    };
    for (const auto& it : st.items)
        width = std::max(width, measure(TextOf(it, sub)) + 2 * kColumnPad);
    // The first column's images are added after the maximum, since they stand beside each label.
    if (col == 0)
        width += ImageSize(st.small).cx + ImageSize(st.stateImages).cx;
    if (useHeader && st.header) {
        WCHAR buf[260] = {};
        HDITEMW hi{};
        hi.mask = HDI_TEXT;
        hi.pszText = buf;
        hi.cchTextMax = 260;
        SendMessageW(st.header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
        // The title competes with the complete width, images included, as the header shows none of
        // the row images.
        width = std::max(width, measure(buf) + 2 * kColumnPad);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return width;
}

// Callers check `col`. The two LVSCW_ codes are turned into pixels before the header is told.
void SetColumnWidth(HWND h, ListState& st, int col, int cx) {
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        int width = AutoWidth(h, st, col, cx == LVSCW_AUTOSIZE_USEHEADER);
        if (cx == LVSCW_AUTOSIZE_USEHEADER && col == ColumnCount(st) - 1) {
            // The last column fills what the others leave of the client area.
            RECT client;
            GetClientRect(h, &client);
            int others = TotalWidth(st) - ColumnWidth(st, col);
            // In a client 400 wide with 250 taken by the others, the last column gets at least
            // 150.
            width = std::max(width, static_cast<int>(client.right) - others);
        }
        cx = width;
    }
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    // Any other negative width becomes 0.
    hi.cxy = std::max(0, cx);
    SendMessageW(st.header, HDM_SETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
    Changed(h);
}

// Answers in client coordinates, also for rows scrolled out of view. False for a bad index, code
// or subitem.
LRESULT Rect(HWND h, const user::Window& w, ListState& st, int index, int sub, RECT* r) {
    if (!r || index < 0 || static_cast<size_t>(index) >= st.items.size())
        return FALSE;
    // The caller passes the LVIR_ code in r->left, so it is read before the rectangle is
    // overwritten.
    int code = r->left;
    Parts p = PartsOf(h, w, st, index);
    if (sub > 0) {
        // Looks for the column showing this subitem, since columns may be in another order than
        // the subitem numbers. The code plays no part here.
        int col = -1;
        for (int c = 0; c < ColumnCount(st); ++c)
            if (st.columns[static_cast<size_t>(c)].subItem == sub)
                col = c;
        if (col < 0)
            return FALSE;
        auto [x0, x1] = ColumnSpan(h, w, st, col);
        *r = RECT{x0, p.row.top, x1, p.row.bottom};
        return TRUE;
    }
    switch (code) {
    case LVIR_BOUNDS:
        *r = p.row;
        break;
    case LVIR_ICON:
        *r = p.icon;
        break;
    case LVIR_LABEL:
        *r = p.label;
        break;
    // Like the bounds of the first column, but starting after the indent.
    case LVIR_SELECTBOUNDS:
        *r = RECT{p.state.left, p.row.top, p.label.right, p.row.bottom};
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Handles every message of the control. Without window or state it answers 0; messages not listed
// go to ControlDefault along with Paint.
LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_CREATE:
        // Created with no size; Changed then places it through LayoutHeader. Its class is
        // registered under the same ICC_ bit as the list view.
        st->header = CreateWindowExW(0, WC_HEADERW, nullptr,
                                     WS_CHILD | HDS_HORZ | ((w->style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                     0, 0, 0, 0, h, nullptr, nullptr, nullptr);
        Changed(h);
        return 0;
    case WM_DESTROY:
        // Check boxes made by the control belong to it whatever LVS_SHAREIMAGELISTS says.
        if (st->ownChecks && st->stateImages)
            ImageList_Destroy(st->stateImages);
        st->stateImages = nullptr;
        // Without this style the control owns the small and normal lists. If both are the same
        // list, the second call just returns FALSE, as destroyed handles are recognised.
        if (!(w->style & LVS_SHAREIMAGELISTS)) {
            if (st->small)
                ImageList_Destroy(st->small);
            if (st->normal)
                ImageList_Destroy(st->normal);
            st->small = st->normal = nullptr;
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        if (st->header)
            SendMessageW(st->header, WM_SETFONT, wParam, lParam);
        // Comes before Changed, because row height and visible rows follow from the font.
        user::ControlDefault(h, msg, wParam, lParam, Paint);
        Changed(h);
        return 0;
    case WM_SIZE:
        Changed(h);
        return 0;
    case WM_STYLECHANGED:
        Changed(h);
        return 0;
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(st->items.size());
    // Accepted as a hint; nothing is reserved.
    case LVM_SETITEMCOUNT:
        return TRUE;
    case LVM_INSERTITEMW: {
        auto in = reinterpret_cast<const LVITEMW*>(lParam);
        return in ? Insert(h, *w, *st, *in) : -1;
    }
    case LVM_DELETEITEM:
        return DeleteItem(h, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm = Record(*st, -1, 0, 0, 0);
        bool quiet = SendNotify(h, LVN_DELETEALLITEMS, &nm.hdr) != 0; // TRUE: no LVN_DELETEITEM each
        st = StateOf(h);
        // Deletes from the front, with one notification per item, and fetches the state again
        // after each. A non-zero answer to LVN_DELETEALLITEMS drops them all at once instead.
        while (st && !st->items.empty()) {
            if (quiet) {
                st->items.clear();
                break;
            }
            if (!DeleteItem(h, 0))
                break;
            st = StateOf(h);
        }
        Changed(h);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto out = reinterpret_cast<LVITEMW*>(lParam);
        if (!out || out->iItem < 0 || static_cast<size_t>(out->iItem) >= st->items.size())
            return FALSE;
        CopyOut(st->items[static_cast<size_t>(out->iItem)], *out);
        return TRUE;
    }
    case LVM_SETITEMW: {
        auto in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in || in->iItem < 0 || static_cast<size_t>(in->iItem) >= st->items.size())
            return FALSE;
        LvItem& it = st->items[static_cast<size_t>(in->iItem)];
        if (in->mask & LVIF_TEXT)
            StoreText(it, in->iSubItem, in->pszText);
        // For a subitem only the text is stored.
        if (in->iSubItem == 0) {
            if (in->mask & LVIF_IMAGE)
                it.image = in->iImage;
            if (in->mask & LVIF_PARAM)
                it.param = in->lParam;
            if (in->mask & LVIF_INDENT)
                it.indent = in->iIndent;
            // Goes through SetState so the parent can refuse. It comes last because handlers may
            // delete items, after which `it` would no longer be valid.
            if (in->mask & LVIF_STATE)
                SetState(h, in->iItem, in->state, in->stateMask);
        }
        Changed(h);
        return TRUE;
    }
    case LVM_SETITEMTEXTW: {
        auto in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in || static_cast<int>(wParam) < 0 || wParam >= st->items.size())
            return FALSE;
        StoreText(st->items[wParam], in->iSubItem, in->pszText);
        // A repaint is enough: column widths do not follow the text.
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto io = reinterpret_cast<LVITEMW*>(lParam);
        if (!io || wParam >= st->items.size() || !io->pszText || io->cchTextMax <= 0)
            return 0;
        return static_cast<LRESULT>(CopyText(TextOf(st->items[wParam], io->iSubItem), io->pszText,
                                             static_cast<size_t>(io->cchTextMax)));
    }
    case LVM_SETITEMSTATE: {
        auto in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in)
            return FALSE;
        int index = static_cast<int>(wParam);
        // -1 addresses all items; other indices must exist.
        if (index != -1 && (index < 0 || static_cast<size_t>(index) >= st->items.size()))
            return FALSE;
        SetState(h, index, in->state, in->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        // WPARAM is unsigned, so -1 is a huge value and fails this test as well.
        if (wParam >= st->items.size())
            return 0;
        return static_cast<LRESULT>(st->items[wParam].state & static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(st->items.begin(), st->items.end(),
                             [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(wParam);
        UINT flags = static_cast<UINT>(LOWORD(lParam));
        int count = static_cast<int>(st->items.size());
        // All requested bits must be set; with none requested, every item matches.
        UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
        auto matches = [&](int i) { return (st->items[static_cast<size_t>(i)].state & want) == want; };
        // Steps through neighbouring rows from `start`, which is itself left out.
        if (flags & (LVNI_ABOVE | LVNI_BELOW)) {
            int step = (flags & LVNI_ABOVE) ? -1 : 1;
            for (int i = start + step; i >= 0 && i < count; i += step)
                if (matches(i))
                    return i;
            return -1;
        }
        // A start of -1 searches from the first item. With items 2 and 5 selected, a start of 2
        // finds 5 and a start of 5 gives -1.
        for (int i = std::max(0, start + 1); i < count; ++i)
            if (matches(i))
                return i;
        return -1;
    }
    case LVM_INSERTCOLUMNW: {
        auto in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!in || static_cast<int>(wParam) < 0 || !st->header)
            return -1;
        // Positions past the end append, so 9 with two columns becomes 2.
        size_t at = std::min(static_cast<size_t>(static_cast<int>(wParam)), st->columns.size());
        Column c;
        // Without a subitem number the column shows the one equal to its position.
        c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : static_cast<int>(at);
        c.fmt = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
        HDITEMW hi{};
        hi.mask = HDI_FORMAT | HDI_WIDTH | ((in->mask & LVCF_TEXT) ? HDI_TEXT : 0) |
                  ((in->mask & LVCF_IMAGE) ? HDI_IMAGE : 0);
        hi.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
        hi.cxy = (in->mask & LVCF_WIDTH) ? in->cx : 0;
        hi.pszText = in->pszText;
        hi.iImage = in->iImage;
        // The header and `columns` take the new entry at the same index, before Changed reads the
        // widths.
        SendMessageW(st->header, HDM_INSERTITEMW, at, reinterpret_cast<LPARAM>(&hi));
        st->columns.insert(st->columns.begin() + static_cast<std::ptrdiff_t>(at), c);
        Changed(h);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
        if (wParam >= st->columns.size())
            return FALSE;
        // Removed from both at the same index. The items keep their texts, which are stored by
        // subitem and not by column.
        SendMessageW(st->header, HDM_DELETEITEM, wParam, 0);
        st->columns.erase(st->columns.begin() + static_cast<std::ptrdiff_t>(wParam));
        Changed(h);
        return TRUE;
    // Setting and getting share one HDITEMW. Text, width and image pass to or from the header;
    // format and subitem number come from `columns`.
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
        auto io = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!io || wParam >= st->columns.size())
            return FALSE;
        Column& c = st->columns[wParam];
        HDITEMW hi{};
        hi.mask = ((io->mask & LVCF_TEXT) ? HDI_TEXT : 0) | ((io->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) |
                  ((io->mask & LVCF_IMAGE) ? HDI_IMAGE : 0);
        // Points at the caller's buffer, so on a get the header writes the title straight into it.
        hi.pszText = io->pszText;
        hi.cchTextMax = io->cchTextMax;
        hi.cxy = io->cx;
        hi.iImage = io->iImage;
        if (msg == LVM_SETCOLUMNW) {
            if (io->mask & LVCF_FMT) {
                c.fmt = io->fmt;
                // The header gets the justification too, so that title and cells line up.
                hi.mask |= HDI_FORMAT;
                hi.fmt = HDF_STRING | (io->fmt & LVCFMT_JUSTIFYMASK);
            }
            if (io->mask & LVCF_SUBITEM)
                c.subItem = io->iSubItem;
            SendMessageW(st->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&hi));
            Changed(h);
            return TRUE;
        }
        SendMessageW(st->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&hi));
        if (io->mask & LVCF_WIDTH)
            io->cx = hi.cxy;
        if (io->mask & LVCF_IMAGE)
            io->iImage = hi.iImage;
        if (io->mask & LVCF_FMT)
            io->fmt = c.fmt;
        if (io->mask & LVCF_SUBITEM)
            io->iSubItem = c.subItem;
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return Report(*w) ? ColumnWidth(*st, static_cast<int>(wParam)) : 0;
    case LVM_SETCOLUMNWIDTH:
        if (static_cast<int>(wParam) < 0 || wParam >= st->columns.size())
            return FALSE;
        // The cast to short restores the sign: a low word of 0xFFFF becomes -1, which is
        // LVSCW_AUTOSIZE.
        SetColumnWidth(h, *st, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)));
        return TRUE;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(st->header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = st->exStyle;
        // A zero mask means all bits. With old style 0x20, a mask and value of 4 give 0x24; a zero
        // mask with value 4 would give just 4.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        st->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if ((st->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            // A state image list set by the program is kept and used for the boxes; ownChecks then
            // stays false, so it is not destroyed as the control's own.
            if (!st->stateImages) {
                st->stateImages = MakeCheckImages();
                st->ownChecks = true;
            }
            // Items without a state image become unchecked, without notifications. Otherwise
            // PaintRow would draw no box for them.
            for (auto& it : st->items)
                if (!(it.state & LVIS_STATEIMAGEMASK))
                    it.state |= INDEXTOSTATEIMAGEMASK(1);
        } else if (!(st->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES)) {
            // Clears the check state, so turning the boxes on again starts with every item
            // unchecked.
            for (auto& it : st->items)
                it.state &= ~static_cast<UINT>(LVIS_STATEIMAGEMASK);
            if (st->ownChecks && st->stateImages)
                ImageList_Destroy(st->stateImages);
            if (st->ownChecks)
                st->stateImages = nullptr;
            st->ownChecks = false;
        }
        Changed(h);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(st->exStyle);
    case LVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == LVSIL_SMALL    ? &st->small
                           : wParam == LVSIL_STATE  ? &st->stateImages
                           : wParam == LVSIL_NORMAL ? &st->normal
                                                    : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST old = *slot;
        // The control's own boxes are destroyed and null is returned, so the caller does not get a
        // dead handle. In the other cases the previous list is handed back.
        if (wParam == LVSIL_STATE && st->ownChecks && old) {
            ImageList_Destroy(old);
            old = nullptr;
            st->ownChecks = false;
        }
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        // Row height and label position depend on the image sizes.
        Changed(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL    ? st->small
                                         : wParam == LVSIL_STATE  ? st->stateImages
                                         : wParam == LVSIL_NORMAL ? st->normal
                                                                  : nullptr);
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR:
        (msg == LVM_SETBKCOLOR     ? st->bk
         : msg == LVM_SETTEXTCOLOR ? st->text
                                   : st->textBk) = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETBKCOLOR:
        return Bk(*st);
    case LVM_GETTEXTCOLOR:
        return st->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : st->text;
    case LVM_GETTEXTBKCOLOR:
        return st->textBk == CLR_DEFAULT ? Bk(*st) : st->textBk;
    case LVM_GETTOPINDEX:
        return st->top;
    case LVM_GETCOUNTPERPAGE:
        return VisibleCount(h, *w, *st);
    case LVM_ENSUREVISIBLE:
        if (wParam >= st->items.size())
            return FALSE;
        EnsureVisible(h, static_cast<int>(wParam));
        return TRUE;
    case LVM_REDRAWITEMS:
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare)
            return FALSE;
        // Stable, so items the callback calls equal keep their order. Whole items move, so
        // selection, focus and checks go with them.
        std::stable_sort(st->items.begin(), st->items.end(), [&](const LvItem& a, const LvItem& b) {
            return compare(a.param, b.param, static_cast<LPARAM>(wParam)) < 0;
        });
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMRECT:
        return Rect(h, *w, *st, static_cast<int>(wParam), 0, reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT: {
        auto r = reinterpret_cast<RECT*>(lParam);
        // The subitem number arrives in r->top and the LVIR_ code in r->left.
        return r ? Rect(h, *w, *st, static_cast<int>(wParam), r->top, r) : FALSE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!hit)
            return -1;
        int sub = 0;
        hit->iItem = HitTest(h, *w, *st, hit->pt, &hit->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
        if (msg == LVM_SUBITEMHITTEST)
            hit->iSubItem = sub;
        return hit->iItem;
    }
    case LVM_GETSTRINGWIDTHW: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        if (!text)
            return 0;
        // A memory device context is enough for measuring. The result has no padding, so a column
        // needs more than this.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FontOf(h));
        SIZE ext{};
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &ext);
        SelectObject(dc, old);
        DeleteDC(dc);
        return ext.cx;
    }
    case WM_NOTIFY: {
        auto nm = reinterpret_cast<NMHDR*>(lParam);
        // Turns a click on a header item into LVN_COLUMNCLICK for the parent, with iItem -1 and
        // the column's subitem number.
        if (nm && nm->hwndFrom == st->header && nm->code == HDN_ITEMCLICKW) {
            NMLISTVIEW lv = Record(*st, -1, 0, 0, 0);
            int col = reinterpret_cast<NMHEADERW*>(nm)->iItem;
            lv.iSubItem =
                col >= 0 && col < ColumnCount(*st) ? st->columns[static_cast<size_t>(col)].subItem : col;
            SendNotify(h, LVN_COLUMNCLICK, &lv.hdr);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (w->style & WS_DISABLED)
            return 0;
        // Takes the focus even when the click then hits no item.
        SetFocus(h);
        // The casts to short keep negative coordinates: 0xFFFB becomes -5.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        UINT flags = 0;
        int index = HitTest(h, *w, *st, pt, &flags, nullptr);
        if (index < 0)
            return 0;
        // A click on a check box toggles it and leaves selection and focus alone; no NM_CLICK
        // follows.
        if ((flags & LVHT_ONITEMSTATEICON) && (st->exStyle & LVS_EX_CHECKBOXES)) {
            ToggleCheck(h, index);
            return 0;
        }
        UserSelect(h, index);
        SendNotify(h, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(wParam);
        SendNotify(h, LVN_KEYDOWN, reinterpret_cast<NMHDR*>(&nm));
        // The parent hears of the key first and may change the items, so the state is read
        // afterwards.
        st = StateOf(h);
        if (!st || st->items.empty())
            return 0;
        // Stays -1 without a focused item: Down then gives 0, and Up gives max(0, -2) = 0.
        int focus = -1;
        for (size_t i = 0; i < st->items.size(); ++i)
            if (st->items[i].state & LVIS_FOCUSED)
                focus = static_cast<int>(i);
        // One row less than a full page, so a row of the old page stays in view: with 10 visible,
        // Page Down moves the focus from 4 to 13.
        int last = static_cast<int>(st->items.size()) - 1, page = std::max(1, VisibleCount(h, *w, *st) - 1);
        switch (wParam) {
        case VK_UP:
            UserSelect(h, std::max(0, focus - 1));
            break;
        case VK_DOWN:
            UserSelect(h, std::min(last, focus + 1));
            break;
        case VK_HOME:
            UserSelect(h, 0);
            break;
        case VK_END:
            UserSelect(h, last);
            break;
        case VK_PRIOR:
            UserSelect(h, std::max(0, focus - page));
            break;
        case VK_NEXT:
            UserSelect(h, std::min(last, focus + page));
            break;
        case VK_SPACE:
            ToggleCheck(h, focus);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        bool vert = msg == WM_VSCROLL;
        RECT client;
        GetClientRect(h, &client);
        int page = vert ? std::max(1, VisibleCount(h, *w, *st)) : std::max(1, static_cast<int>(client.right));
        int line = vert ? 1 : 8;
        // A reference into the state, so ScrollTo moves the position itself. Changed then clamps
        // it and moves the header along.
        int& pos = vert ? st->top : st->scrollX;
        // Vertical positions count rows, horizontal ones pixels, where a line is 8 pixels.
        int end = vert ? static_cast<int>(st->items.size()) : TotalWidth(*st);
        if (ScrollTo(wParam, pos, line, page, end))
            Changed(h);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The control's background colour over the client; without one (CLR_NONE) the class's default
        // erasing, which leaves the background to whoever draws it.
        if (st->bk == CLR_NONE || !wParam)
            return DefWindowProcW(h, msg, wParam, lParam);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH bk = CreateSolidBrush(Bk(*st));
        FillRect(reinterpret_cast<HDC>(wParam), &client, bk);
        DeleteObject(bk);
        return 1;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The highlight colour and the focus rectangle depend on the focus, so the rows are
        // painted again.
        InvalidateRect(h, nullptr, TRUE);
        SendNotify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
