// The "ComboBox" class: drop-down lists and drop-downs (with their edit child), the dropped list as a
// top-level "ComboLBox" window, owner draw, extended UI, and one fixed order of notifications:
// CBN_DROPDOWN when the list opens, CBN_SELCHANGE as the selection moves, then CBN_SELENDOK and
// CBN_CLOSEUP for a choice, or CBN_SELENDCANCEL and CBN_CLOSEUP for a cancel. The setters notify nothing.
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::user {

// Runs a combo box as a thin window around a separate list window that holds the items, the
// selection and the item data. ComboProc hands most CB_ messages to that list through ToList and
// draws its field from the list's answers, so the selection lives in one place. Keys and clicks on
// the combo go through UserSelect, ShowList and EndDrop, which also notify the parent, and picks
// in the list come back through ComboListPicked. ComboState ties the windows together, and its
// dropped flag decides which of these calls take effect. WM_CREATE has to make the list before the
// other messages can do useful work.
void SetListCombo(HWND list, HWND combo);
void ComboListPicked(HWND combo, int index, bool confirm);

namespace {

struct ComboState : ControlState {
    // A popup window, not a child: WM_CREATE makes it and WM_NCDESTROY destroys it. While it is
    // null, ToList answers 0.
    HWND list = nullptr;
    // Stays null for a CBS_DROPDOWNLIST combo, so a null test here is how the rest of the code
    // tells the two kinds apart.
    HWND edit = nullptr;
    // Turned on just before the list is shown and off just before it is hidden. ShowList and
    // EndDrop test it, so a repeated open or close sends no second set of notifications.
    bool dropped = false;
    // When set, a plain Down key opens the closed list instead of moving the selection.
    bool extendedUi = false;
    bool focused = false;
    // True while the combo itself writes the edit's text, so that WM_COMMAND drops the notices
    // this causes and the parent does not take them for typing.
    bool inEditNotify = false;
    // The item height plus 2, without the sunken edges. CB_GETITEMHEIGHT with -1 takes the 2 off
    // again, so both places must change together.
    int fieldHeight = 0;
    // What the created window height leaves below the field. It is 0 when the combo was created no
    // higher than its field, and ShowList then sizes the list from its items.
    int dropHeight = 0;
};

// Returns a shared pointer, so a caller that holds it can go on using the state even if a
// notification handler destroys the combo in the meantime.
std::shared_ptr<ComboState> StateOf(HWND h) {
    return ControlStateOf<ComboState>(h);
}

// The low two bits are a number, not flags: 1 is simple, 2 drop-down, 3 drop-down list. Compare
// the whole value, since a test of the CBS_DROPDOWN bit alone would also match a drop-down list.
UINT Kind(const Window& w) {
    return w.style & 3;
}

LRESULT ToList(const ComboState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    return st.list ? Send(st.list, msg, wParam, lParam) : 0;
}

// Asks for the length, then the text, and trims the buffer to what was copied. A bad index makes
// the length negative and gives an empty string.
std::u16string ItemText(const ComboState& st, int index) {
    LRESULT n = ToList(st, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    // The length reported by the list leaves out the terminator that LB_GETTEXT writes, so the
    // buffer must be larger than n.
    std::u16string s(static_cast<size_t>(n) + 8, u'\0');
    LRESULT got = ToList(st, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return s;
}

// An owner-drawn list without CBS_HASSTRINGS keeps item data instead of text, so WM_GETTEXT must
// not read its items as strings.
bool HasStrings(const Window& w) {
    return !(w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w.style & CBS_HASSTRINGS);
}

// The edit of a drop-down shows the selected item's text (setting it sends the edit's own notices to
// the combo, which does not pass them on).
void SyncEdit(HWND h, ComboState& st) {
    if (!st.edit)
        return;
    int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
    // With no selection (-1) the edit is emptied rather than left with the text of an earlier
    // item.
    std::u16string text = cur >= 0 ? ItemText(st, cur) : std::u16string();
    st.inEditNotify = true;
    SetWindowTextW(st.edit, text.c_str());
    st.inEditNotify = false;
    // Selects the whole text, so that the next typed character replaces it.
    Send(st.edit, EM_SETSEL, 0, -1);
    (void)h;
}

// The drop button sits inside the sunken edge at the right. With an edge of 2 and a scroll bar
// width of 17, a 120 by 22 client area gives left 101, top 2, right 118, bottom 20.
RECT ButtonRect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    int b = GetSystemMetrics(SM_CXEDGE);
    return RECT{r.right - b - GetSystemMetrics(SM_CXVSCROLL), r.top + b, r.right - b, r.bottom - b};
}

// The area for the text or the edit child, one pixel inside the edges and one short of the button.
// In the same 120 by 22 example it is left 3, top 3, right 100, bottom 19, which is 16 pixels
// high.
RECT FieldRect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    RECT b = ButtonRect(h);
    int e = GetSystemMetrics(SM_CXEDGE);
    return RECT{r.left + e + 1, r.top + e + 1, b.left - 1, r.bottom - e - 1};
}

// Opens or closes the list and sends CBN_DROPDOWN or CBN_CLOSEUP. A close for a choice or a cancel
// belongs in EndDrop, which sends the CBN_SELEND notification first.
void ShowList(HWND h, ComboState& st, bool show) {
    auto w = WindowOfQuiet(h);
    if (!w || !st.list || st.dropped == show)
        return;
    if (show) {
        // Sent before the list is measured, because parents often fill the combo in this handler
        // and the count below must include the new items.
        NotifyParent(h, CBN_DROPDOWN);
        // The handler may have destroyed the combo or opened the list itself, and in either case
        // there is nothing left to do.
        if (!IsWindow(h) || st.dropped)
            return;
        RECT wr;
        GetWindowRect(h, &wr);
        int count = static_cast<int>(ToList(st, LB_GETCOUNT, 0, 0));
        int itemH = static_cast<int>(ToList(st, LB_GETITEMHEIGHT, 0, 0));
        // The created drop height wins if it is more than one item; otherwise there is room for 1
        // to 8 items. With no drop height, items of 16 and a count of 20, this gives 16 * 8 + 2 =
        // 130.
        int height = st.dropHeight > itemH ? st.dropHeight : itemH * std::max(1, std::min(count, 8)) + 2;
        // Cuts off empty space below the last item: a height of 100 with three items of 16 becomes
        // 3 * 16 + 2 = 50. Variable-height items are left out, as one item height cannot stand for
        // them all.
        if (!(w->style & CBS_NOINTEGRALHEIGHT) && itemH > 0 && !(w->style & CBS_OWNERDRAWVARIABLE))
            height = std::min(height, itemH * std::max(1, count) + 2);
        // The list hangs directly below the combo at the same width. It must not be activated,
        // because losing the focus would close it again through WM_KILLFOCUS.
        SetWindowPos(st.list, HWND_TOPMOST, wr.left, wr.bottom, wr.right - wr.left, height, SWP_NOACTIVATE);
        st.dropped = true;
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        // Scrolls the current item into view, at the top where the list's length allows it.
        if (cur >= 0)
            ToList(st, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, cur)), 0);
        ShowWindow(st.list, SW_SHOWNA);
        // Sends mouse input to the list even when the pointer is outside it. The capture is
        // released on closing.
        SetCapture(st.list);
    } else {
        // Cleared before the capture is released and the list hidden, so that a message arriving
        // from those calls finds the list closed and EndDrop does nothing.
        st.dropped = false;
        // Some other window may have taken the capture since, and it must keep it.
        if (GetCapture() == st.list)
            ReleaseCapture();
        ShowWindow(st.list, SW_HIDE);
        // The pushed button and the focus highlight both depend on the dropped flag, so the field
        // has to be painted again.
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_CLOSEUP);
    }
}

// Closes an open list as a choice or a cancel. On a closed list it does nothing, which lets Enter,
// Escape and the loss of focus call it without a test.
void EndDrop(HWND h, ComboState& st, bool ok) {
    if (!st.dropped)
        return;
    NotifyParent(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    ShowList(h, st, false);
    // The edit takes the chosen text after CBN_CLOSEUP, so during both closing notifications it
    // may still hold what the user typed.
    if (ok)
        SyncEdit(h, st);
}

// A move of the selection by the user: the list follows, the field shows it, the parent hears it.
void UserSelect(HWND h, ComboState& st, int index) {
    int count = static_cast<int>(ToList(st, LB_GETCOUNT, 0, 0));
    if (count <= 0)
        return;
    // Holds the move inside the list, so callers may pass a step past either end: Up on item 0
    // asks for -1 and gets 0.
    index = std::clamp(index, 0, count - 1);
    // A move that changes nothing, such as Down on the last item, sends no CBN_SELCHANGE.
    if (index == static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0)))
        return;
    // LB_SETCURSEL does not make a list box notify its owner, so the CBN_SELCHANGE below is the
    // one the parent gets.
    ToList(st, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SyncEdit(h, st);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, CBN_SELCHANGE);
}

// Draws the edge and button, then the selected item unless an edit child covers the field. An
// owner-drawn combo has its parent draw the item instead.
void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    bool enabled = !(w->style & WS_DISABLED);
    RECT e = r;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    RECT b = ButtonRect(h);
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     1 /* DFCS_SCROLLDOWN */ | (enabled ? 0 : DFCS_INACTIVE) |
                         (st->dropped ? DFCS_PUSHED | DFCS_FLAT : 0));
    if (st->edit)
        return;
    RECT f{r.left + 2, r.top + 2, b.left, r.bottom - 2};
    // A disabled field asks for the colours of a static control, an enabled one for those of an
    // edit.
    HBRUSH brush = ControlColor(h, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    FillRect(dc, &f, brush);
    RECT field = FieldRect(h);
    int cur = static_cast<int>(ToList(*st, LB_GETCURSEL, 0, 0));
    // While the list is open the highlight belongs there, so the field shows none.
    bool focusLook = st->focused && !st->dropped;
    if (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(w->id);
        dis.itemID = static_cast<UINT>(cur); // -1 for an empty selection field
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            ODS_COMBOBOXEDIT | (focusLook ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = field;
        dis.itemData =
            cur >= 0 ? static_cast<ULONG_PTR>(ToList(*st, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
        // The parent draws the focus look too, from the ODS_ flags, so the code below must not
        // draw over it.
        SendDrawItem(w->parent, w->font, dis);
        return;
    }
    if (focusLook) {
        FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (cur >= 0) {
        std::u16string text = ItemText(*st, cur);
        RECT t = field;
        t.left += 1;
        HGDIOBJ old = w->font ? SelectObject(dc, w->font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        // Comes after the highlight colour has been set, so grey wins for a disabled combo.
        if (!enabled)
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
    }
    if (focusLook)
        DrawFocusRect(dc, &field);
}

} // namespace

// Takes the dropped list's reports. Without confirm the list has already moved its selection, so
// the field just follows and the parent is told; with confirm the list closes as a choice.
void ComboListPicked(HWND combo, int index, bool confirm) {
    auto st = StateOf(combo);
    if (!st)
        return;
    if (!confirm) {
        // The highlight moved inside the dropped list.
        SyncEdit(combo, *st);
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_SELCHANGE);
        return;
    }
    (void)index;
    EndDrop(combo, *st, true);
}

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_CREATE: {
        // A simple combo is run as a drop-down from here on. The style is changed first because
        // the edit child below is made for CBS_DROPDOWN.
        if (Kind(*w) == CBS_SIMPLE)
            w->style = (w->style & ~3u) | CBS_DROPDOWN;
        HDC dc = GetDC(nullptr);
        TEXTMETRICW tm{};
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        st->fieldHeight = tm.tmHeight + 2;
        RECT r = w->rect;
        int created = r.bottom - r.top;
        // CBS_ and LBS_ flags have different values, so each one is translated by hand. A new
        // combo style that concerns the list needs its own line here.
        DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOTIFY |
                          (w->style & CBS_SORT ? LBS_SORT : 0) |
                          (w->style & CBS_OWNERDRAWFIXED ? LBS_OWNERDRAWFIXED : 0) |
                          (w->style & CBS_OWNERDRAWVARIABLE ? LBS_OWNERDRAWVARIABLE : 0) |
                          (w->style & CBS_HASSTRINGS ? LBS_HASSTRINGS : 0);
        st->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", nullptr,
                                   listStyle, 0, 0, r.right - r.left, 100, h, nullptr, w->instance, nullptr);
        // Returning -1 from WM_CREATE makes the creation of the combo fail.
        if (!st->list)
            return -1;
        SetListCombo(st->list, h);
        // The list's owner-draw items are measured for the combo's parent.
        if (auto lw = WindowOfQuiet(st->list)) {
            (void)lw;
            if (w->style & CBS_OWNERDRAWFIXED) {
                // The parent gets the font height as a default and may change it. One height then
                // serves the list's items and the field.
                MEASUREITEMSTRUCT mis{
                    ODT_COMBOBOX, static_cast<UINT>(w->id), 0, 0, static_cast<UINT>(tm.tmHeight), 0};
                if (w->parent)
                    Send(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id),
                         reinterpret_cast<LPARAM>(&mis));
                Send(st->list, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(mis.itemHeight ? mis.itemHeight : 1));
                st->fieldHeight = static_cast<int>(mis.itemHeight) + 2;
            } else if (w->style & CBS_OWNERDRAWVARIABLE) {
                // Item id -1 asks for the height of the selection field; the list's items are not
                // set here.
                MEASUREITEMSTRUCT mis{ODT_COMBOBOX,
                                      static_cast<UINT>(w->id),
                                      static_cast<UINT>(-1),
                                      0,
                                      static_cast<UINT>(tm.tmHeight),
                                      0};
                if (w->parent)
                    Send(w->parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id),
                         reinterpret_cast<LPARAM>(&mis));
                st->fieldHeight = static_cast<int>(mis.itemHeight) + 2;
            }
        }
        int fieldTotal = st->fieldHeight + 2 * GetSystemMetrics(SM_CXEDGE);
        // The created height covers field and list together. With a text height of 16 and edges of
        // 2, fieldTotal is 18 + 4 = 22, so a combo created 122 high drops a list of 100.
        st->dropHeight = std::max(0, created - fieldTotal);
        // The combo itself is as high as its selection field.
        w->rect.bottom = w->rect.top + fieldTotal;
        // The client area must be set before FieldRect is called, which measures it to place the
        // edit.
        w->client = RECT{0, 0, w->rect.right - w->rect.left, fieldTotal};
        if (Kind(*w) == CBS_DROPDOWN) {
            RECT f = FieldRect(h);
            st->edit =
                CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, f.left, f.top,
                                f.right - f.left, f.bottom - f.top, h,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(1001)), w->instance, nullptr);
        }
        return 0;
    }
    case WM_NCDESTROY:
        // A popup does not go away as a child window would, so it is destroyed here. It may
        // already be gone, hence the IsWindow test.
        if (st->list && IsWindow(st->list))
            DestroyWindow(st->list);
        st->list = nullptr;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_GETDLGCODE: {
        UINT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        // With the list open, Enter and Escape must come here to close it; without this flag
        // IsDialogMessageW would press the dialog's buttons instead.
        if (st->dropped)
            code |= DLGC_WANTALLKEYS;
        if (st->edit)
            code |= DLGC_HASSETSEL;
        return code;
    }
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (st->list)
            Send(st->list, WM_SETFONT, wParam, FALSE);
        if (st->edit)
            Send(st->edit, WM_SETFONT, wParam, FALSE);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_CTLCOLORLISTBOX:
        // The dropped list's colour request goes on to the combo's parent.
        if (w->parent)
            if (LRESULT r = Send(w->parent, WM_CTLCOLORLISTBOX, wParam, lParam))
                return r;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The parent gets the combo's handle in place of the edit's, since the combo is the
        // control it knows.
        if (w->parent)
            if (LRESULT r = Send(w->parent, msg, wParam, reinterpret_cast<LPARAM>(h)))
                return r;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_COMMAND:
        // The edit child's notices become the combo's.
        if (reinterpret_cast<HWND>(lParam) == st->edit && !st->inEditNotify) {
            if (HIWORD(wParam) == EN_CHANGE)
                NotifyParent(h, CBN_EDITCHANGE);
            else if (HIWORD(wParam) == EN_UPDATE)
                NotifyParent(h, CBN_EDITUPDATE);
        }
        return 0;
    // LB_ERR and LB_ERRSPACE have the same values as CB_ERR and CB_ERRSPACE, so the list's results
    // go back unchanged here and in the messages below.
    case CB_ADDSTRING:
        return ToList(*st, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING:
        return ToList(*st, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING:
        return ToList(*st, LB_DELETESTRING, wParam, 0);
    case CB_RESETCONTENT:
        ToList(*st, LB_RESETCONTENT, 0, 0);
        if (st->edit) {
            st->inEditNotify = true;
            SetWindowTextW(st->edit, u"");
            st->inEditNotify = false;
        }
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(*st, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return ToList(*st, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        // An index of -1 clears the selection, and SyncEdit then empties the edit.
        LRESULT r = ToList(*st, LB_SETCURSEL, wParam, 0);
        SyncEdit(h, *st);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case CB_GETLBTEXT:
        return ToList(*st, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(*st, LB_GETTEXTLEN, wParam, 0);
    case CB_SETITEMDATA:
        return ToList(*st, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(*st, LB_GETITEMDATA, wParam, 0);
    case CB_FINDSTRING:
        return ToList(*st, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(*st, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT r = ToList(*st, LB_SELECTSTRING, wParam, lParam);
        SyncEdit(h, *st);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            ShowList(h, *st, true);
        else
            EndDrop(h, *st, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st->dropped;
    case CB_GETDROPPEDCONTROLRECT:
        if (lParam) {
            RECT wr;
            GetWindowRect(h, &wr);
            // The rectangle covers the combo plus the full drop height, even if ShowList would
            // make the list shorter.
            wr.bottom += st->dropHeight;
            *reinterpret_cast<RECT*>(lParam) = wr;
        }
        return TRUE;
    case CB_SETEXTENDEDUI:
        st->extendedUi = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return st->extendedUi;
    case CB_SETITEMHEIGHT:
        // Index -1 means the selection field, other indexes the list's items. The combo is resized
        // before the edit, whose place is worked out from the new client area.
        if (static_cast<int>(wParam) == -1) {
            int edge = 2 * GetSystemMetrics(SM_CXEDGE);
            st->fieldHeight = static_cast<int>(lParam) + 2;
            SetWindowPos(h, nullptr, 0, 0, w->rect.right - w->rect.left, st->fieldHeight + edge,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (st->edit) {
                RECT f = FieldRect(h);
                MoveWindow(st->edit, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
            }
            return 0;
        }
        return ToList(*st, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETTOPINDEX:
        return ToList(*st, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return ToList(*st, LB_SETTOPINDEX, wParam, 0);
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1)
            return st->fieldHeight - 2;
        return ToList(*st, LB_GETITEMHEIGHT, wParam, 0);
    case CB_LIMITTEXT:
        if (st->edit)
            Send(st->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return st->edit ? Send(st->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // The end is sign-extended so that -1 still means the end of the text. Read as an unsigned
        // word it would be 65535.
        return st->edit
                   ? (Send(st->edit, EM_SETSEL, LOWORD(lParam), static_cast<short>(HIWORD(lParam))), TRUE)
                   : CB_ERR;
    case WM_SETTEXT: {
        if (st->edit)
            return Send(st->edit, WM_SETTEXT, wParam, lParam);
        // Without an edit the text can only be that of an item, so it is looked up and selected; a
        // text that matches none gives CB_ERR.
        LRESULT i = ToList(*st, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (i < 0)
            return CB_ERR;
        ToList(*st, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::u16string text;
        if (st->edit) {
            return Send(st->edit, msg, wParam, lParam);
        }
        int cur = static_cast<int>(ToList(*st, LB_GETCURSEL, 0, 0));
        if (cur >= 0 && HasStrings(*w))
            text = ItemText(*st, cur);
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        if (!wParam || !lParam)
            return 0;
        // wParam counts the terminator: for "Apple" and a buffer of 4, n is 3, the caller gets
        // "App" and the result is 3.
        size_t n = std::min<size_t>(text.size(), wParam - 1);
        auto out = reinterpret_cast<LPWSTR>(lParam);
        std::memcpy(out, text.data(), n * 2);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_LBUTTONDOWN:
        // The focus is taken before the list opens, because a change of focus afterwards would
        // close it. An edit child takes the focus in place of the combo.
        if (GetFocus() != h && !(st->edit && GetFocus() == st->edit))
            SetFocus(st->edit ? st->edit : h);
        if (st->dropped)
            EndDrop(h, *st, false);
        else
            ShowList(h, *st, true);
        return 0;
    case WM_KEYDOWN: {
        bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        int cur = static_cast<int>(ToList(*st, LB_GETCURSEL, 0, 0));
        int count = static_cast<int>(ToList(*st, LB_GETCOUNT, 0, 0));
        switch (wParam) {
        case VK_F4:
            if (st->dropped)
                EndDrop(h, *st, true);
            else
                ShowList(h, *st, true);
            return 0;
        case VK_RETURN:
            EndDrop(h, *st, true);
            return 0;
        case VK_ESCAPE:
            EndDrop(h, *st, false);
            return 0;
        case VK_UP:
        case VK_DOWN:
            // Alt with Up or Down toggles the list in both modes. The extended mode adds a plain
            // Down, which opens but does not close.
            if (alt || (!st->dropped && st->extendedUi && wParam == VK_DOWN)) {
                if (st->dropped)
                    EndDrop(h, *st, true);
                else
                    ShowList(h, *st, true);
                return 0;
            }
            // With nothing selected, either arrow starts at item 0.
            UserSelect(h, *st, cur < 0 ? 0 : cur + (wParam == VK_DOWN ? 1 : -1));
            return 0;
        case VK_HOME:
            UserSelect(h, *st, 0);
            return 0;
        case VK_END:
            // An empty list gives -1 here, and UserSelect returns before using it.
            UserSelect(h, *st, count - 1);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR: {
        if (st->edit)
            return Send(st->edit, WM_CHAR, wParam, lParam);
        WCHAR ch = static_cast<WCHAR>(wParam);
        // Control characters such as Enter, Escape and Tab are not searched for.
        if (ch < 32)
            return 0;
        WCHAR key[2] = {ch, 0};
        int cur = static_cast<int>(ToList(*st, LB_GETCURSEL, 0, 0));
        // The search begins after the current item and wraps round, so pressing the same letter
        // again steps through the items that start with it.
        LRESULT i = ToList(*st, LB_FINDSTRING, static_cast<WPARAM>(cur), reinterpret_cast<LPARAM>(key));
        if (i >= 0)
            UserSelect(h, *st, static_cast<int>(i));
        return 0;
    }
    case WM_SETFOCUS:
        if (st->edit) {
            SetFocus(st->edit);
            return 0;
        }
        st->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // An open list is closed as a cancel first, so CBN_SELENDCANCEL and CBN_CLOSEUP reach the
        // parent before CBN_KILLFOCUS.
        if (st->dropped)
            EndDrop(h, *st, false);
        st->focused = false;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        // The edit is a window with a disabled state of its own, so it has to follow the combo.
        if (st->edit)
            EnableWindow(st->edit, wParam != 0);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::user
