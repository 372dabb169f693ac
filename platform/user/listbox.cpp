// The "ListBox" class and the dropped list of combo boxes ("ComboLBox"): items with text and data,
// sorted insertion, single and multiple selection, owner draw (fixed and variable), LBN_* notifications
// with LBS_NOTIFY, none for the setters.
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::user {

// One row of the list. A height of 0 means the row has none of its own and uses the list's
// itemHeight; Insert fills it for LBS_OWNERDRAWVARIABLE. The selected flag counts in
// multiple-selection lists, while a single-selection list goes by ListState::cur.
struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    UINT height = 0;
    bool selected = false;
};

// State kept per window. Indexes here are positions in items, so code that inserts or erases rows
// has to bring them back in line.
struct ListState : ControlState {
    std::vector<ListItem> items;
    int cur = -1; // the selection of a single-selection list
    // The row last chosen by the user or set by message. In a multiple-selection list it is where
    // the arrow keys start from and what LB_GETCURSEL answers.
    int caret = 0;
    // Index of the first row drawn. Vertical positions in this code are measured from the top of
    // this row, not from row 0.
    int top = 0;
    UINT itemHeight = 0;
    bool focused = false;
    // Kept in dialog units as LB_SETTABSTOPS gave them; DrawItem turns them into pixels.
    std::vector<int> tabStops;
    HWND combo = nullptr;    // the combo box that owns a dropped list
    bool scrollable = false; // made with WS_VSCROLL: the bar shows when the items do not fit
    int askedHeight = -1;    // the window height its creator or a resize asked for
    bool fitting = false;    // inside the list's own resize to whole items
};

std::shared_ptr<ListState> ListStateOf(HWND h);
void ComboListPicked(HWND combo, int index, bool confirm); // the dropped list's user choices

namespace {

// An owner-drawn list without LBS_HASSTRINGS has no text: the lParam of an add or insert is then
// the row's data, not a string pointer. Code that reads or compares text has to ask this first.
bool HasStrings(const Window& w) {
    return !(w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w.style & LBS_HASSTRINGS);
}
bool OwnerDraw(const Window& w) {
    return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool MultiSel(const Window& w) {
    return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Where owner-draw messages and colours go: the parent, or for a dropped list the combo's parent.
HWND OwnerOf(const Window& w, const ListState& st, UINT& ctlType, UINT& ctlId, HWND& item) {
    // The combo is looked up again on each call, and if its window is gone the owner is null.
    // Measure and DeleteItem then skip their message.
    if (st.combo) {
        auto c = WindowOfQuiet(st.combo);
        ctlType = ODT_COMBOBOX;
        ctlId = c ? static_cast<UINT>(c->id) : 0;
        item = st.combo;
        return c ? c->parent : nullptr;
    }
    ctlType = ODT_LISTBOX;
    ctlId = static_cast<UINT>(w.id);
    item = w.handle;
    return w.parent;
}

// Takes the height of one text line in the list's font, or in the system font while none is set.
// The old font goes back into the screen DC before the DC is released.
UINT DefaultItemHeight(const Window& w) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, w.font ? static_cast<HGDIOBJ>(w.font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<UINT>(tm.tmHeight);
}

// Asks the owner for a row height. The struct starts out with the font's height, so an owner that
// leaves it alone gets a usable answer. A reply of 0 becomes 1, because a stored height of 0 would
// mean "use the list's itemHeight". The data comes as a parameter because Insert measures a row
// before it is in items.
UINT Measure(HWND h, const Window& w, const ListState& st, UINT index, ULONG_PTR data) {
    UINT type, id;
    HWND item;
    HWND owner = OwnerOf(w, st, type, id, item);
    MEASUREITEMSTRUCT mis{type, id, index, 0, DefaultItemHeight(w), data};
    RECT r;
    GetClientRect(h, &r);
    mis.itemWidth = static_cast<UINT>(r.right - r.left);
    if (owner)
        Send(owner, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&mis));
    return mis.itemHeight ? mis.itemHeight : 1;
}

// A dropped list sends no LBN_* codes; its choices reach the combo through ComboListPicked
// instead.
void Notify(HWND h, const Window& w, const ListState& st, UINT code) {
    if (st.combo)
        return;
    if (w.style & LBS_NOTIFY)
        NotifyParent(h, code);
}

// Gives the y of a row relative to the first row shown. With top 2 and rows of 16, index 5 adds up
// rows 2, 3 and 4 and gives 48. For an index above top the loop does not run and the result is 0,
// so LB_GETITEMRECT handles that case itself.
int ItemTop(const ListState& st, int index) {
    int y = 0;
    for (int i = st.top; i < index && i < static_cast<int>(st.items.size()); ++i)
        y +=
            static_cast<int>(st.items[static_cast<size_t>(i)].height ? st.items[static_cast<size_t>(i)].height
                                                                     : st.itemHeight);
    return y;
}

// The reverse of ItemTop: each row owns its top edge but not its bottom one, so with rows of 16, y
// 15 is the first row shown and y 16 the second. A negative y, or one below the last row, gives
// -1.
int ItemAt(const ListState& st, int y) {
    int top = 0;
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        int hgt =
            static_cast<int>(st.items[static_cast<size_t>(i)].height ? st.items[static_cast<size_t>(i)].height
                                                                     : st.itemHeight);
        if (y >= top && y < top + hgt)
            return i;
        top += hgt;
    }
    return -1;
}

// Counts whole rows from top down. With a client height of 50 and rows of 16, the bottoms fall at
// 16, 32 and 48, so the answer is 3 and the cut-off fourth row is left out. The result is at least
// 1, so that page scrolling still moves when not even one row fits.
int VisibleCount(HWND h, const ListState& st) {
    RECT r;
    GetClientRect(h, &r);
    int n = 0, y = 0;
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        y +=
            static_cast<int>(st.items[static_cast<size_t>(i)].height ? st.items[static_cast<size_t>(i)].height
                                                                     : st.itemHeight);
        if (y > r.bottom)
            break;
        ++n;
    }
    return std::max(1, n);
}

int TotalHeight(const ListState& st) {
    int y = 0;
    for (const auto& it : st.items)
        y += static_cast<int>(it.height ? it.height : st.itemHeight);
    return y;
}

// Without LBS_NOINTEGRALHEIGHT a list box of fixed-height items shows no partial item: it is made as tall as
// the whole items that fit in the height asked for (when more than one fits). The dropped list of a combo
// box is sized by its combo.
void FitWholeItems(HWND h, Window& w, ListState& st) {
    // The class check leaves out lists run by ComboLBoxProc. askedHeight is negative until the
    // first WM_SIZE, and fitting stops the resize below from starting another one.
    if ((w.style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || !w.cls || w.cls->proc != ListBoxProc ||
        st.itemHeight == 0 || st.askedHeight < 0 || st.fitting)
        return;
    int frame = (w.rect.bottom - w.rect.top) - (w.client.bottom - w.client.top);
    int client = st.askedHeight - frame;
    int item = static_cast<int>(st.itemHeight);
    // Cuts the leftover strip off the bottom. Asked for 100 with a frame of 2 and rows of 16, the
    // client is 98, the remainder 2 and the new height 98, which shows six whole rows. It works
    // from askedHeight rather than the present height, so a later change to smaller or larger rows
    // can use the full height again.
    int height = client > item ? st.askedHeight - client % item : st.askedHeight;
    if (height == w.rect.bottom - w.rect.top)
        return;
    // SetWindowPos brings WM_SIZE back into ListBoxProc while the flag is up. Without the flag the
    // trimmed height would be stored as the height asked for.
    st.fitting = true;
    SetWindowPos(h, nullptr, 0, 0, w.rect.right - w.rect.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    st.fitting = false;
}

// Brings the scroll bar in line with the rows. Code that changes the rows, their heights, top or
// the window size calls this afterwards. It does nothing for a list made without WS_VSCROLL.
void UpdateScroll(HWND h, Window& w, ListState& st) {
    if (!st.scrollable)
        return;
    // The bar shows only while the items do not fit, unless LBS_DISABLENOSCROLL keeps it.
    RECT outer = w.client;
    if (w.style & WS_VSCROLL)
        outer.right += GetSystemMetrics(SM_CXVSCROLL);
    bool need = (w.style & LBS_DISABLENOSCROLL) || TotalHeight(st) > outer.bottom - outer.top;
    // Acts only on a change of state, since the style bit alone does not redo the frame:
    // SWP_FRAMECHANGED makes the window work out its client area again with or without the bar.
    if (need != ((w.style & WS_VSCROLL) != 0)) {
        if (need)
            w.style |= WS_VSCROLL;
        else
            w.style &= ~static_cast<DWORD>(WS_VSCROLL);
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // Without a bar all rows fit, so the list goes back to its first row; otherwise the rows
        // above top could not be scrolled to.
        if (!need)
            st.top = 0;
    }
    if (!(w.style & WS_VSCROLL))
        return;
    SCROLLINFO& si = w.bars[SB_VERT];
    si.nMin = 0;
    // The range is in rows, not pixels: ten rows give 0 to 9. An empty list gets 0 to 0 rather
    // than a maximum of -1.
    si.nMax = std::max(0, static_cast<int>(st.items.size()) - 1);
    si.nPage = static_cast<UINT>(VisibleCount(h, st));
    si.nPos = st.top;
    RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Moves top by as little as needed to show the row. With top 0 and three rows visible, index 7
// sets top to 5, so rows 5, 6 and 7 show. A negative index, meaning no selection, leaves the
// position alone. It does not touch the bar, so UpdateScroll has to come after it.
void EnsureVisible(HWND h, ListState& st, int index) {
    if (index < 0)
        return;
    if (index < st.top)
        st.top = index;
    int vis = VisibleCount(h, st);
    if (index >= st.top + vis)
        st.top = index - vis + 1;
}

// Tells the owner that a row is going, so it can free what the data refers to. It has to run
// before the row leaves items, because the data is read from there.
void DeleteItem(HWND h, const Window& w, const ListState& st, UINT index) {
    if (!OwnerDraw(w))
        return;
    UINT type, id;
    HWND item;
    HWND owner = OwnerOf(w, st, type, id, item);
    DELETEITEMSTRUCT dis{type, id, index, item, st.items[index].data};
    (void)h;
    if (owner)
        Send(owner, WM_DELETEITEM, id, reinterpret_cast<LPARAM>(&dis));
}

// Shared by LB_ADDSTRING and LB_INSERTSTRING. An index of -1 appends; any other index outside 0 to
// the item count is refused with LB_ERR, while the count itself is accepted and also appends. The
// result is the index where the row ended up.
int Insert(HWND h, Window& w, ListState& st, int index, LPARAM lParam, bool sorted) {
    ListItem item;
    if (HasStrings(w))
        item.text = ToU16(reinterpret_cast<LPCWSTR>(lParam));
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    // A linear search for the first row that compares greater, ignoring case. Equal texts are
    // passed over, so a duplicate lands after those already there. Without strings there is
    // nothing to compare, and the row is appended.
    if (sorted && HasStrings(w)) {
        index = 0;
        while (index < static_cast<int>(st.items.size()) &&
               lstrcmpiW(st.items[static_cast<size_t>(index)].text.c_str(), item.text.c_str()) <= 0)
            ++index;
    } else if (index < 0 || index > static_cast<int>(st.items.size())) {
        if (index != -1)
            return LB_ERR;
        index = static_cast<int>(st.items.size());
    }
    if (w.style & LBS_OWNERDRAWVARIABLE)
        item.height = Measure(h, w, st, static_cast<UINT>(index), item.data);
    st.items.insert(st.items.begin() + index, item);
    // Keeps the selection on the same row: with row 2 selected, an insert at 1 or 2 makes it 3,
    // and one at 3 leaves it. With no selection cur is -1, which is below any index, and stays so.
    if (st.cur >= index)
        ++st.cur;
    UpdateScroll(h, w, st);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

void DrawItem(HDC dc, const Window& w, const ListState& st, int index, RECT r) {
    // Single selection is worked out from cur, so the per-row flag is not read there. The focus
    // row likewise follows the caret in a multiple-selection list and cur in the other kind.
    bool selected = MultiSel(w) ? st.items[static_cast<size_t>(index)].selected : index == st.cur;
    bool focus = st.focused && index == (MultiSel(w) ? st.caret : st.cur);
    if (OwnerDraw(w)) {
        UINT type, id;
        HWND item;
        HWND owner = OwnerOf(w, st, type, id, item);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = type;
        dis.CtlID = id;
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                        ((w.style & WS_DISABLED) ? ODS_DISABLED : 0);
        dis.hwndItem = item;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = st.items[static_cast<size_t>(index)].data;
        SendDrawItem(owner, w.font, dis);
        return;
    }
    if (selected) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    const auto& text = st.items[static_cast<size_t>(index)].text;
    RECT t = r;
    t.left += 2;
    SetBkMode(dc, TRANSPARENT);
    if ((w.style & LBS_USETABSTOPS) && text.find(u'\t') != std::u16string::npos) {
        LONG base = GetDialogBaseUnits();
        std::vector<INT> stops;
        for (int s : st.tabStops)
            stops.push_back(MulDiv(s, LOWORD(base), 4));
        TabbedTextOutW(dc, t.left, t.top, text.c_str(), static_cast<int>(text.size()),
                       static_cast<int>(stops.size()), stops.empty() ? nullptr : stops.data(), t.left);
    } else {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                  DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_VCENTER);
    }
    // The DC is shared by all rows of one paint, so the highlight text colour has to be undone
    // before the next row is drawn.
    if (selected)
        SetTextColor(dc, GetSysColor((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    if (focus)
        DrawFocusRect(dc, &r);
}

// Drawing routine handed to ControlDefault. It clears the whole client area first and then draws
// rows from top, so rows that are not owner-drawn need no background of their own unless selected.
void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = ListStateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    HBRUSH brush;
    if (st->combo) {
        // The dropped list asks its combo, which asks its own parent.
        brush = reinterpret_cast<HBRUSH>(
            Send(st->combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_WINDOW);
    } else {
        brush = ControlColor(h, dc, WM_CTLCOLORLISTBOX);
    }
    FillRect(dc, &r, brush);
    HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
    // This comes after the colour message, whose receiver may set a text colour of its own, so
    // that a disabled list still shows grey.
    if (w->style & WS_DISABLED)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    int y = 0;
    // Stops at the first row that starts at or below the bottom edge. A row that is only partly
    // visible is still drawn, though VisibleCount does not count it.
    for (int i = st->top; i < static_cast<int>(st->items.size()) && y < r.bottom; ++i) {
        int hgt = static_cast<int>(st->items[static_cast<size_t>(i)].height
                                       ? st->items[static_cast<size_t>(i)].height
                                       : st->itemHeight);
        DrawItem(dc, *w, *st, i, RECT{0, y, r.right, y + hgt});
        y += hgt;
    }
    if (old)
        SelectObject(dc, old);
}

// The path for choices made by mouse or keyboard, and the one that reports them; setters such as
// LB_SETCURSEL change the state without it. An index outside the list, such as the -1 from ItemAt,
// is ignored.
void SelectByUser(HWND h, Window& w, ListState& st, int index) {
    if (index < 0 || index >= static_cast<int>(st.items.size()))
        return;
    if (MultiSel(w)) {
        // LBS_MULTIPLESEL toggles the one row and leaves the others. With LBS_EXTENDEDSEL alone
        // the choice replaces the whole selection.
        if (w.style & LBS_MULTIPLESEL)
            st.items[static_cast<size_t>(index)].selected = !st.items[static_cast<size_t>(index)].selected;
        else {
            for (auto& it : st.items)
                it.selected = false;
            st.items[static_cast<size_t>(index)].selected = true;
        }
        st.caret = index;
        EnsureVisible(h, st, index);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, w, st, LBN_SELCHANGE);
        return;
    }
    // Choosing the row that is already selected still scrolls it into view but reports nothing, so
    // LBN_SELCHANGE stands for a real change.
    bool changed = st.cur != index;
    st.cur = index;
    st.caret = index;
    EnsureVisible(h, st, index);
    UpdateScroll(h, w, st);
    InvalidateRect(h, nullptr, TRUE);
    if (st.combo) {
        // False marks a choice that may still change; the button release sends true.
        if (changed)
            ComboListPicked(st.combo, index, false);
        return;
    }
    if (changed)
        Notify(h, w, st, LBN_SELCHANGE);
}

} // namespace

std::shared_ptr<ListState> ListStateOf(HWND h) {
    return ControlStateOf<ListState>(h);
}

// Window procedure for list boxes, also used by ComboLBoxProc. The shared pointer in st keeps the
// state alive through the handler, even while messages go out to other windows.
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = ListStateOf(h);
    if (!w || !st)
        return 0;
    // Taken once on entry, and valid() tests against it. Code that has changed the rows reads
    // items.size() again.
    int count = static_cast<int>(st->items.size());
    int idx = static_cast<int>(wParam);
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
    case WM_CREATE:
        // Remembered here because UpdateScroll later switches the WS_VSCROLL style bit itself,
        // after which the style no longer tells what the creator asked for.
        st->scrollable = (w->style & WS_VSCROLL) != 0;
        st->itemHeight = DefaultItemHeight(*w);
        if (w->style & LBS_OWNERDRAWFIXED)
            st->itemHeight = Measure(h, *w, *st, 0, 0);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        // An owner-drawn list keeps the height it was given, as a new font does not change what
        // its owner draws. The height is fitted before the bar is updated, because the bar depends
        // on the client height.
        if (!OwnerDraw(*w))
            st->itemHeight = DefaultItemHeight(*w);
        FitWholeItems(h, *w, *st);
        UpdateScroll(h, *w, *st);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case LB_ADDSTRING:
        return Insert(h, *w, *st, -1, lParam, (w->style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        return Insert(h, *w, *st, idx, lParam, false);
    case LB_DELETESTRING:
        if (!valid(idx))
            return LB_ERR;
        DeleteItem(h, *w, *st, static_cast<UINT>(idx));
        st->items.erase(st->items.begin() + idx);
        // Deleting the selected row clears the selection; deleting one above it moves the index
        // down, so with row 4 selected, removing row 2 gives 3.
        if (st->cur == idx)
            st->cur = -1;
        else if (st->cur > idx)
            --st->cur;
        // Keeps top on a row that exists: five rows with top 4 become four rows with top 3. An
        // empty list gets 0.
        st->top = std::min(st->top, std::max(0, static_cast<int>(st->items.size()) - 1));
        UpdateScroll(h, *w, *st);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(st->items.size());
    case LB_RESETCONTENT:
        for (UINT i = 0; i < st->items.size(); ++i)
            DeleteItem(h, *w, *st, i);
        st->items.clear();
        st->cur = -1;
        st->top = 0;
        st->caret = 0;
        UpdateScroll(h, *w, *st);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETCURSEL:
        if (MultiSel(*w))
            return LB_ERR;
        // An invalid index, -1 included, clears the selection and answers LB_ERR. The caret stays
        // where it was, and no notification is sent.
        st->cur = valid(idx) ? idx : -1;
        if (valid(idx))
            st->caret = idx;
        EnsureVisible(h, *st, st->cur);
        UpdateScroll(h, *w, *st);
        InvalidateRect(h, nullptr, TRUE);
        return valid(idx) ? idx : LB_ERR;
    case LB_GETCURSEL:
        if (MultiSel(*w))
            return st->caret;
        return st->cur;
    case LB_SETSEL:
        if (!MultiSel(*w))
            return LB_ERR;
        // An lParam of -1 applies the state to every row. Here wParam is the new state and lParam
        // the index, the reverse of most handlers in this switch.
        if (static_cast<int>(lParam) == -1) {
            for (auto& it : st->items)
                it.selected = wParam != 0;
        } else if (valid(static_cast<int>(lParam))) {
            st->items[static_cast<size_t>(lParam)].selected = wParam != 0;
        } else {
            return LB_ERR;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETSEL:
        if (!valid(idx))
            return LB_ERR;
        return MultiSel(*w) ? st->items[static_cast<size_t>(idx)].selected : idx == st->cur;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT: {
        if (!valid(idx) || !lParam)
            return LB_ERR;
        const auto& item = st->items[static_cast<size_t>(idx)];
        if (!HasStrings(*w)) {
            // Without strings the caller's buffer receives the row's data value, so it must have
            // room for a ULONG_PTR.
            std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof(item.data));
            return sizeof(item.data);
        }
        // Copies the terminator too, so the buffer needs one character more than LB_GETTEXTLEN
        // reports. The returned length leaves the terminator out.
        std::memcpy(reinterpret_cast<void*>(lParam), item.text.c_str(), (item.text.size() + 1) * 2);
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(idx))
            return LB_ERR;
        return HasStrings(*w) ? static_cast<LRESULT>(st->items[static_cast<size_t>(idx)].text.size())
                              : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_SETITEMDATA:
        if (idx == -1) {
            for (auto& it : st->items)
                it.data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        }
        if (!valid(idx))
            return LB_ERR;
        st->items[static_cast<size_t>(idx)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_GETITEMDATA:
        if (!valid(idx))
            return LB_ERR;
        return static_cast<LRESULT>(st->items[static_cast<size_t>(idx)].data);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        if (count == 0)
            return LB_ERR;
        std::u16string key = ToU16(reinterpret_cast<LPCWSTR>(lParam));
        // The search begins after the given row and wraps. With five rows and a start of 3 the
        // order is 4, 0, 1, 2, 3, so the start row itself comes last. A start of -1, or one out of
        // range, begins at row 0.
        int start = (idx < -1 || idx >= count) ? -1 : idx;
        for (int k = 1; k <= count; ++k) {
            int i = (start + k) % count;
            const auto& item = st->items[static_cast<size_t>(i)];
            bool match;
            if (!HasStrings(*w)) {
                match = item.data == static_cast<ULONG_PTR>(lParam);
            } else if (msg == LB_FINDSTRINGEXACT) {
                match = lstrcmpiW(item.text.c_str(), key.c_str()) == 0;
            } else {
                // LB_FINDSTRING and LB_SELECTSTRING match a prefix: only the first key.size()
                // characters are compared, ignoring case. The length test comes first so that the
                // comparison stays within the row's text.
                match = item.text.size() >= key.size() &&
                        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.text.c_str(),
                                       static_cast<int>(key.size()), key.c_str(),
                                       static_cast<int>(key.size())) == CSTR_EQUAL;
            }
            if (match) {
                // Goes through the setter, so the row is also scrolled into view and no
                // notification is sent.
                if (msg == LB_SELECTSTRING)
                    ListBoxProc(h, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                return i;
            }
        }
        return LB_ERR;
    }
    case LB_GETTOPINDEX:
        return st->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list as well, since that is where its top already is.
        if (!valid(idx) && !(idx == 0 && count == 0))
            return LB_ERR;
        st->top = idx;
        UpdateScroll(h, *w, *st);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETTABSTOPS: {
        st->tabStops.clear();
        auto stops = reinterpret_cast<const INT*>(lParam);
        for (WPARAM i = 0; stops && i < wParam; ++i)
            st->tabStops.push_back(stops[i]);
        if (wParam == 0)
            st->tabStops = {};
        return (w->style & LBS_USETABSTOPS) ? TRUE : FALSE;
    }
    case LB_GETITEMRECT: {
        if (!valid(idx) || !lParam)
            return LB_ERR;
        RECT c;
        GetClientRect(h, &c);
        int y = ItemTop(*st, idx);
        int hgt = static_cast<int>(st->items[static_cast<size_t>(idx)].height
                                       ? st->items[static_cast<size_t>(idx)].height
                                       : st->itemHeight);
        // ItemTop gives 0 for rows above the view, so they get a negative y here: with rows of 16
        // and top 3, row 1 starts at -32.
        if (idx < st->top)
            y = -hgt * (st->top - idx);
        *reinterpret_cast<RECT*>(lParam) = RECT{0, y, c.right, y + hgt};
        return 1;
    }
    case LB_SETITEMHEIGHT:
        // With variable heights the value belongs to the row in wParam. Otherwise wParam is
        // ignored, the height holds for all rows, and the window is fitted to it again.
        if (w->style & LBS_OWNERDRAWVARIABLE) {
            if (!valid(idx))
                return LB_ERR;
            st->items[static_cast<size_t>(idx)].height = LOWORD(lParam);
        } else {
            st->itemHeight = LOWORD(lParam);
            FitWholeItems(h, *w, *st);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        if ((w->style & LBS_OWNERDRAWVARIABLE) && valid(idx))
            return st->items[static_cast<size_t>(idx)].height;
        return st->itemHeight;
    case LB_SETCARETINDEX:
        if (!valid(idx))
            return LB_ERR;
        st->caret = idx;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCARETINDEX:
        return st->caret;
    case LB_ITEMFROMPOINT: {
        int i = ItemAt(*st, static_cast<short>(HIWORD(lParam)));
        // The high word says whether a row was hit. With five rows, a y below the last gives 4 in
        // the low word and 1 in the high one; an empty list gives 0 and 1.
        return i < 0 ? MAKELONG(std::max(0, count - 1), 1) : MAKELONG(i, 0);
    }
    case WM_LBUTTONDOWN:
        // A dropped list takes neither focus nor capture here; both steps are for a list box
        // standing on its own.
        if (!st->combo && GetFocus() != h)
            SetFocus(h);
        SelectByUser(h, *w, *st, ItemAt(*st, static_cast<short>(HIWORD(lParam))));
        if (!st->combo)
            SetCapture(h);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h)
            ReleaseCapture();
        if (st->combo) {
            int i = ItemAt(*st, static_cast<short>(HIWORD(lParam)));
            RECT c;
            GetClientRect(h, &c);
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The release counts as the final choice only over a row and inside the client area,
            // so letting go elsewhere leaves the choice unconfirmed. SelectByUser runs first, so
            // the row is current before the combo hears the confirmation.
            if (i >= 0 && PtInRect(&c, p)) {
                SelectByUser(h, *w, *st, i);
                ComboListPicked(st->combo, i, true);
            }
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (!st->combo)
            Notify(h, *w, *st, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        int cur = MultiSel(*w) ? st->caret : st->cur;
        int next = cur;
        int page = VisibleCount(h, *st);
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            next = cur < 0 ? 0 : std::max(0, cur - 1);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            next = cur < 0 ? 0 : std::min(count - 1, cur + 1);
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        case VK_PRIOR:
            // A page step keeps one row in common with the old view: from row 10 with five rows
            // visible, Page Up goes to 6 and Page Down to 14, each held within the list.
            next = std::max(0, cur - page + 1);
            break;
        case VK_NEXT:
            next = std::min(count - 1, cur + page - 1);
            break;
        default:
            return 0;
        }
        // At either end next equals cur, so holding an arrow key down there causes no further
        // notifications.
        if (count > 0 && next != cur)
            SelectByUser(h, *w, *st, next);
        return 0;
    }
    case WM_CHAR: {
        WCHAR ch = static_cast<WCHAR>(wParam);
        if (!HasStrings(*w) || count == 0 || ch < 32)
            return 0;
        // Looks for a row by its first letter, beginning after the selected one, so typing the
        // same letter again steps through the matches and wraps. Only a to z are folded to
        // capitals; other letters must match exactly. Control characters, below 32, were dropped
        // above.
        int start = std::max(st->cur, -1);
        for (int k = 1; k <= count; ++k) {
            int i = (start + k) % count;
            const auto& t = st->items[static_cast<size_t>(i)].text;
            auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
            if (!t.empty() && up(t[0]) == up(ch)) {
                SelectByUser(h, *w, *st, i);
                break;
            }
        }
        return 0;
    }
    case WM_VSCROLL: {
        int top = st->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= VisibleCount(h, *st);
            break;
        case SB_PAGEDOWN:
            top += VisibleCount(h, *st);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = static_cast<short>(HIWORD(wParam));
            break;
        default:
            return 0;
        }
        // Holds top where the last page is still full: ten rows with four visible give a largest
        // top of 6. If all rows fit the limit is 0.
        st->top = std::clamp(top, 0, std::max(0, count - VisibleCount(h, *st)));
        UpdateScroll(h, *w, *st);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Only the sign of the wheel movement counts, so each message scrolls one row however
        // large its delta is.
        ListBoxProc(h, WM_VSCROLL, static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    case WM_SETFOCUS:
        st->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, *w, *st, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, *w, *st, LBN_KILLFOCUS);
        return 0;
    case WM_SIZE:
        // A resize from outside sets a new height to fit to. The one made by FitWholeItems skips
        // this and only has the bar updated.
        if (!st->fitting) {
            st->askedHeight = w->rect.bottom - w->rect.top;
            FitWholeItems(h, *w, *st);
        }
        UpdateScroll(h, *w, *st);
        return 0;
    default:
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

// Turns the list into a combo's dropped list. From then on owner messages go to the combo's
// parent, LBN_* codes stop and choices go to the combo. A handle without list state is ignored.
void SetListCombo(HWND list, HWND combo) {
    if (auto st = ListStateOf(list))
        st->combo = combo;
}

LRESULT CALLBACK ComboLBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEACTIVATE)
        return 3; // MA_NOACTIVATE: the dropped list never takes the activation
    return ListBoxProc(h, msg, wParam, lParam);
}

} // namespace winplat::user
