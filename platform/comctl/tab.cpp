// The tab control ("SysTabControl32"): one row of tabs over a raised panel in the classic look. A click
// or an arrow key asks the parent with TCN_SELCHANGING (a non-zero answer keeps the current tab), then
// selects and sends TCN_SELCHANGE; TCM_SETCURSEL notifies nothing. TCM_ADJUSTRECT converts between the
// control's rectangle and the display area inside the panel. The control's mouse messages go on to its
// tooltip control; with TCS_TOOLTIPS it makes one itself, a tool per tab whose text the parent gives
// (TTN_GETDISPINFOW with the tab's index as idFrom).
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// Geometry: tabs start 2 pixels in and 2 down, each its text plus 6 pixels at either side and 3 above
// and below; the panel starts under the row; the selected tab is drawn 2 pixels wider on both sides and
// up to the top, over the panel's edge. The display area lies 4 pixels inside the panel.
constexpr int kRowLeft = 2, kRowTop = 2, kPadX = 6, kPadY = 3, kSelectedGrow = 2, kInset = 4;
// The gap between a tab's image and its label. Layout adds it to the width and DrawLabel skips it,
// so both have to use the same value or the text no longer fits its tab.
constexpr int kImageGap = 3;

// One tab as the item messages set it. An image of -1 means none; the state bits are kept and
// handed back through masks, and the drawing doesn't read them.
struct Item {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// What the control keeps per window. cur and focus are indexes into items (-1 for none), so code
// that inserts or erases an item has to shift them as well.
struct TabState : user::ControlState {
    std::vector<Item> items;
    int cur = -1, focus = -1;
    HWND tips = nullptr;
    bool ownTips = false; // made for TCS_TOOLTIPS, destroyed with the control
    // The caller's list: it is stored and drawn from, and not destroyed here.
    HIMAGELIST images = nullptr;
    // The width counts only with TCS_FIXEDWIDTH, the height whenever it is above 0.
    int fixedWidth = 0, fixedHeight = 0; // TCM_SETITEMSIZE (0: from the text)
};

std::shared_ptr<TabState> StateOf(HWND h) {
    return user::ControlStateOf<TabState>(h);
}

SIZE ImageSize(const TabState& st) {
    return ImageListSize(st.images);
}

// Without a fixed height, the taller of a text line and an image decides. With a 13-pixel line and
// 16-pixel images the tab is 16 + 2 * 3 = 22 high.
int ItemHeight(HWND h, const TabState& st) {
    if (st.fixedHeight > 0)
        return st.fixedHeight;
    return std::max(LineHeight(FontOf(h)), static_cast<int>(ImageSize(st).cy)) + 2 * kPadY;
}

// This equals the bottom of the rectangles from Layout, so the row touches the panel: tabs 22 high
// put the panel at 2 + 22 = 24.
int PanelTop(HWND h, const TabState& st) {
    return kRowTop + ItemHeight(h, st);
}

// The rectangles of the tabs, unselected size, in client coordinates.
std::vector<RECT> Layout(HWND h, const TabState& st) {
    // One rectangle per item in the same order, so callers use one index for both vectors.
    std::vector<RECT> out;
    auto w = user::WindowOfQuiet(h);
    // A memory DC, used for measuring only. The control's font must be selected into it first,
    // since the text extent is that of the selected font.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    int x = kRowLeft, height = ItemHeight(h, st);
    SIZE img = ImageSize(st);
    for (const auto& it : st.items) {
        int width = st.fixedWidth;
        // The fixed width needs both the style and a positive value; otherwise the tab is
        // measured. Text 40 wide gives 40 + 2 * 6 = 52, and a 16-pixel image makes that 52 + 16 +
        // 3 = 71.
        if (!(w && (w->style & TCS_FIXEDWIDTH)) || width <= 0) {
            SIZE ext{};
            GetTextExtentPoint32W(dc, it.text.c_str(), static_cast<int>(it.text.size()), &ext);
            width = ext.cx + 2 * kPadX;
            if (it.image >= 0 && img.cx > 0)
                width += img.cx + kImageGap;
        }
        out.push_back(RECT{x, kRowTop, x + width, kRowTop + height});
        // The next tab starts at this one's right edge, which PtInRect leaves out, so no point
        // lies in two unselected tabs.
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

// The selected tab's outline. With the panel at 24, a tab from 2 to 54 becomes {0, 0, 56, 25}; the
// extra row at the bottom covers the panel's highlight line at y = 24.
RECT Grown(RECT r, int panelTop) {
    return RECT{r.left - kSelectedGrow, 0, r.right + kSelectedGrow, panelTop + 1};
}

// Finds the tab at a client point, or -1. The selected tab is tried first at its grown size
// because it is drawn over its neighbours: if it spans 2 to 54, a point at x = 55 in its row is
// still its own, though the next tab's rectangle holds that point too.
int HitTest(HWND h, const TabState& st, POINT pt, UINT* flags) {
    auto rects = Layout(h, st);
    int panelTop = PanelTop(h, st);
    // Fills in the flags, which may be null (a click passes none). The icon part reaches from the
    // tab's left edge to the image's right edge, padding included.
    auto on = [&](int i) {
        if (flags) {
            SIZE img = ImageSize(st);
            bool icon = st.items[static_cast<size_t>(i)].image >= 0 && img.cx > 0 &&
                        pt.x < rects[static_cast<size_t>(i)].left + kPadX + img.cx;
            *flags = icon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
        }
        return i;
    };
    if (st.cur >= 0 && static_cast<size_t>(st.cur) < rects.size()) {
        RECT g = Grown(rects[static_cast<size_t>(st.cur)], panelTop);
        if (PtInRect(&g, pt))
            return on(st.cur);
    }
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], pt))
            return on(static_cast<int>(i));
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

// Draws a horizontal or vertical line with both ends included. FillRect leaves out the right and
// bottom edges, hence the + 1; equal ends give a single pixel, which DrawTab uses for its corners.
void Line(HDC dc, int x0, int y0, int x1, int y1, int colour) {
    RECT r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// A tab's outline: highlight on the left and top with the corners cut, dark shadow and shadow on the
// right; open at the bottom.
void DrawTab(HDC dc, RECT r) {
    Line(dc, r.left, r.bottom - 1, r.left, r.top + 2, COLOR_3DHILIGHT);
    // A single pixel that joins the left side, which starts at top + 2, to the top edge, which
    // starts at left + 2. The right corner is joined the same way.
    Line(dc, r.left + 1, r.top + 1, r.left + 1, r.top + 1, COLOR_3DHILIGHT);
    Line(dc, r.left + 2, r.top, r.right - 3, r.top, COLOR_3DHILIGHT);
    Line(dc, r.right - 2, r.top + 1, r.right - 2, r.top + 1, COLOR_3DDKSHADOW);
    Line(dc, r.right - 1, r.top + 2, r.right - 1, r.bottom - 1, COLOR_3DDKSHADOW);
    Line(dc, r.right - 2, r.top + 2, r.right - 2, r.bottom - 1, COLOR_3DSHADOW);
}

// Without an image the text is centred in the whole tab. With one, the image stands at the left
// padding and the text is centred in what remains, so the rectangle passed has to be the one
// Layout measured and not the grown one.
void DrawLabel(HDC dc, HWND h, const TabState& st, const Item& it, RECT r, bool enabled) {
    SIZE img = ImageSize(st);
    RECT text = r;
    if (it.image >= 0 && img.cx > 0) {
        // Centres the image vertically: 16 pixels in a tab 22 high leave 3 above.
        int x = r.left + kPadX, y = r.top + (r.bottom - r.top - img.cy) / 2;
        ImageList_Draw(st.images, it.image, dc, x, y, ILD_TRANSPARENT);
        text.left = x + img.cx + kImageGap;
        text.right = r.right - kPadX;
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    user::DrawControlText(dc, h, it.text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                          enabled);
}

// Draws from back to front: background, panel, panel edge, unselected tabs and last the selected
// one, which has to overlap both its neighbours and the panel's edge.
void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT client;
    GetClientRect(h, &client);
    HBRUSH bg = user::ControlColor(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, bg ? bg : GetSysColorBrush(COLOR_3DFACE));
    int panelTop = PanelTop(h, *st);
    RECT panel{client.left, panelTop, client.right, client.bottom};
    FillRect(dc, &panel, GetSysColorBrush(COLOR_3DFACE));
    // The panel's raised edge: highlight at the top and left, dark shadow and shadow at the right and bottom.
    Line(dc, panel.left, panel.top, panel.right - 2, panel.top, COLOR_3DHILIGHT);
    Line(dc, panel.left, panel.top, panel.left, panel.bottom - 2, COLOR_3DHILIGHT);
    Line(dc, panel.right - 1, panel.top, panel.right - 1, panel.bottom - 1, COLOR_3DDKSHADOW);
    Line(dc, panel.left, panel.bottom - 1, panel.right - 1, panel.bottom - 1, COLOR_3DDKSHADOW);
    Line(dc, panel.right - 2, panel.top + 1, panel.right - 2, panel.bottom - 2, COLOR_3DSHADOW);
    Line(dc, panel.left + 1, panel.bottom - 2, panel.right - 2, panel.bottom - 2, COLOR_3DSHADOW);
    auto rects = Layout(h, *st);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(h));
    bool enabled = !(w->style & WS_DISABLED);
    for (size_t i = 0; i < rects.size(); ++i) {
        // Left for after the loop: drawn here, the next tab would cover its right side.
        if (static_cast<int>(i) == st->cur)
            continue;
        RECT r = rects[i];
        r.bottom = panelTop;
        DrawTab(dc, r);
        DrawLabel(dc, h, *st, st->items[i], r, enabled);
    }
    if (st->cur >= 0 && static_cast<size_t>(st->cur) < rects.size()) {
        RECT g = Grown(rects[static_cast<size_t>(st->cur)], panelTop);
        // The fill spares the outline on three sides but reaches g.bottom, so for {0, 0, 56, 25}
        // it covers {1, 1, 55, 25} and with it the panel's row 24.
        RECT inside{g.left + 1, g.top + 1, g.right - 1, g.bottom};
        FillRect(dc, &inside, GetSysColorBrush(COLOR_3DFACE)); // opens the panel's edge under the tab
        DrawTab(dc, g);
        // The label keeps the unselected rectangle, raised by one pixel, so selecting a tab
        // doesn't move its text sideways.
        RECT label = rects[static_cast<size_t>(st->cur)];
        OffsetRect(&label, 0, -1);
        DrawLabel(dc, h, *st, st->items[static_cast<size_t>(st->cur)], label, enabled);
        // The focus mark depends on the focus at paint time, which is why WM_SETFOCUS and
        // WM_KILLFOCUS invalidate the control.
        if (GetFocus() == h) {
            RECT f = label;
            InflateRect(&f, -3, -2);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, oldFont);
}

// A user's change of the selection: the parent may refuse it.
void UserSelect(HWND h, TabState& st, int index) {
    // Callers pass unchecked results: -1 from HitTest for a click beside the tabs, or one step
    // past either end from the arrow keys. These end here, as does picking the current tab, and
    // the parent hears nothing.
    if (index < 0 || static_cast<size_t>(index) >= st.items.size() || index == st.cur)
        return;
    if (SendNotify(h, TCN_SELCHANGING))
        return;
    auto again = StateOf(h); // the parent may have changed or destroyed the control
    // The index is checked again because the parent may have deleted tabs while it handled
    // TCN_SELCHANGING.
    if (!again || static_cast<size_t>(index) >= again->items.size())
        return;
    // Set before TCN_SELCHANGE goes out, so a parent that asks for TCM_GETCURSEL in its handler
    // gets the new tab. The state isn't touched after that notification.
    again->cur = again->focus = index;
    InvalidateRect(h, nullptr, TRUE);
    SendNotify(h, TCN_SELCHANGE);
}

// Writes only the fields the caller's mask names. A negative cchTextMax is raised to 0 first, as
// the cast to size_t would turn it into a huge length.
void CopyOut(const Item& it, TCITEMW* out) {
    if (out->mask & TCIF_TEXT) {
        CopyText(it.text, out->pszText, static_cast<size_t>(std::max(0, out->cchTextMax)));
    }
    if (out->mask & TCIF_IMAGE)
        out->iImage = it.image;
    if (out->mask & TCIF_PARAM)
        out->lParam = it.param;
    if (out->mask & TCIF_STATE)
        out->dwState = it.state & out->dwStateMask;
}

// Fields outside the mask keep their value: TCM_SETITEMW can change one field alone, and a new tab
// keeps the defaults of Item.
void CopyIn(const TCITEMW& in, Item& it) {
    // LPSTR_TEXTCALLBACKW is a marker and not a string to read; it gives an empty label, as null
    // does.
    if (in.mask & TCIF_TEXT)
        it.text = in.pszText && in.pszText != LPSTR_TEXTCALLBACKW ? std::u16string(in.pszText) : u"";
    if (in.mask & TCIF_IMAGE)
        it.image = in.iImage;
    if (in.mask & TCIF_PARAM)
        it.param = in.lParam;
    // Only bits in the mask change: state 0101 with mask 0011 and new bits 0010 becomes 0110.
    if (in.mask & TCIF_STATE)
        it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

// The tools of a tooltip made for TCS_TOOLTIPS: one per tab, over its rectangle.
void SyncTools(HWND h, TabState& st) {
    // A tooltip set by the caller is left alone: its tools belong to the caller.
    if (!st.ownTips || !IsWindow(st.tips))
        return;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = h;
    // Index 0 is asked for each time, since deleting a tool moves the others down; the loop ends
    // when none is left. All tools are rebuilt because their ids are tab indexes, which shift when
    // a tab comes or goes.
    while (SendMessageW(st.tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) {
        SendMessageW(st.tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        // Enumeration writes the tool's text marker here and takes the same field as its output
        // buffer on the next call, so it is cleared in between.
        ti.lpszText = nullptr;
    }
    auto rects = Layout(h, st);
    for (size_t i = 0; i < rects.size(); ++i) {
        TTTOOLINFOW add{};
        add.cbSize = sizeof(add);
        add.hwnd = h;
        add.uId = i;
        add.rect = rects[i];
        add.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(st.tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&add));
    }
}

// Packs the message as a MSG for the tooltip. The window must be this control and lParam
// unchanged, because the tooltip reads the position as client coordinates of that window. IsWindow
// covers a tooltip destroyed in the meantime.
void RelayToTips(HWND h, const TabState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!st.tips || !IsWindow(st.tips))
        return;
    MSG m{h, msg, wParam, lParam, GetTickCount(), {0, 0}};
    user::Send(st.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// The index is narrowed to int first, so a caller's -1 is seen as negative and refused.
bool Valid(const TabState& st, WPARAM index) {
    return static_cast<int>(index) >= 0 && static_cast<size_t>(static_cast<int>(index)) < st.items.size();
}

} // namespace

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys to the control; otherwise they would move the
        // focus between controls and not reach WM_KEYDOWN.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(st->items.size());
    case TCM_INSERTITEMW: {
        auto in = reinterpret_cast<const TCITEMW*>(lParam);
        if (!in || static_cast<int>(wParam) < 0)
            return -1;
        // An index past the end appends: 10 with three tabs becomes 3, and the caller gets back
        // the index really used.
        size_t at = std::min(static_cast<size_t>(static_cast<int>(wParam)), st->items.size());
        Item it;
        CopyIn(*in, it);
        st->items.insert(st->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
        SyncTools(h, *st);
        // With nothing selected, tab 0 becomes the selection wherever the new one went. Otherwise
        // the same tab stays selected: with cur at 1, inserting at 0 or 1 moves cur to 2. The
        // parent isn't notified.
        if (st->cur < 0)
            st->cur = st->focus = 0;
        else if (static_cast<int>(at) <= st->cur)
            ++st->cur, st->focus = st->cur;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMW: {
        auto in = reinterpret_cast<const TCITEMW*>(lParam);
        if (!in || !Valid(*st, wParam))
            return FALSE;
        CopyIn(*in, st->items[wParam]);
        SyncTools(h, *st);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMW: {
        auto out = reinterpret_cast<TCITEMW*>(lParam);
        if (!out || !Valid(*st, wParam))
            return FALSE;
        CopyOut(st->items[wParam], out);
        return TRUE;
    }
    case TCM_DELETEITEM: {
        if (!Valid(*st, wParam))
            return FALSE;
        int i = static_cast<int>(wParam);
        st->items.erase(st->items.begin() + i);
        // With cur at 2, deleting tab 0 makes it 1, deleting tab 3 leaves it, and deleting tab 2
        // itself leaves no selection; no neighbour is chosen.
        if (i == st->cur)
            st->cur = -1;
        else if (i < st->cur)
            --st->cur;
        st->focus = st->cur;
        SyncTools(h, *st);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        st->items.clear();
        st->cur = st->focus = -1;
        SyncTools(h, *st);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return st->cur;
    case TCM_SETCURSEL: {
        // A bad index, -1 included, changes nothing, so this message can't clear the selection.
        if (!Valid(*st, wParam))
            return -1;
        int old = st->cur;
        st->cur = st->focus = static_cast<int>(wParam);
        if (old != st->cur)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS:
        return st->focus;
    case TCM_SETCURFOCUS:
        // Unlike TCM_SETCURSEL, this takes the user's path: the parent is asked and may refuse.
        if (Valid(*st, wParam))
            UserSelect(h, *st, static_cast<int>(wParam));
        return 0;
    case TCM_GETROWCOUNT:
        return st->items.empty() ? 0 : 1;
    case TCM_GETITEMRECT: {
        auto out = reinterpret_cast<RECT*>(lParam);
        if (!Valid(*st, wParam))
            return FALSE;
        if (out)
            *out = Layout(h, *st)[wParam];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        return HitTest(h, *st, info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT: {
        auto r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // With the panel at 24, top is 28: the window rectangle {0, 0, 200, 100} gives the display
        // area {4, 28, 196, 96}, and the other direction turns that back exactly.
        int top = PanelTop(h, *st) + kInset;
        if (wParam) { // display area to window rectangle
            r->left -= kInset, r->top -= top, r->right += kInset, r->bottom += kInset;
        } else {
            r->left += kInset, r->top += top, r->right -= kInset, r->bottom -= kInset;
        }
        return 0;
    }
    case TCM_SETITEMSIZE: {
        // The old size pairs the stored width with the height in effect, measured if none was set.
        // It must be taken before the fields change.
        LRESULT old = MAKELONG(st->fixedWidth, ItemHeight(h, *st));
        st->fixedWidth = static_cast<short>(LOWORD(lParam));
        // A height of 0 or less keeps the earlier one, while the width is stored as given and
        // Layout ignores it unless positive.
        if (static_cast<short>(HIWORD(lParam)) > 0)
            st->fixedHeight = static_cast<short>(HIWORD(lParam));
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(st->images);
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = st->images;
        st->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(st->tips);
    case TCM_SETTOOLTIPS:
        if (st->ownTips && st->tips != reinterpret_cast<HWND>(wParam))
            st->ownTips = false; // the caller's tooltip from now on; the control's own stays theirs to keep
        st->tips = reinterpret_cast<HWND>(wParam);
        return 0;
    case WM_CREATE:
        if (w->style & TCS_TOOLTIPS) {
            st->tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr,
                                       nullptr, nullptr);
            // Stays false if the creation failed, so SyncTools and WM_DESTROY have nothing to look
            // after.
            st->ownTips = st->tips != nullptr;
        }
        return 0;
    case WM_DESTROY:
        if (st->ownTips && IsWindow(st->tips))
            DestroyWindow(st->tips);
        st->tips = nullptr;
        return 0;
    case WM_NOTIFY: {
        // The tooltip asks the tool's window, this control, for a tab's text: the parent answers.
        auto nm = reinterpret_cast<NMHDR*>(lParam);
        // Passes on the same lParam, so the parent writes its text straight into the tooltip's own
        // structure. Notifications from other windows aren't forwarded.
        if (nm && nm->hwndFrom == st->tips && w->parent)
            return user::Send(w->parent, WM_NOTIFY, wParam, lParam);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        RelayToTips(h, *st, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN: {
        // Relayed before the test for a disabled control, so a press takes the tip down there too.
        RelayToTips(h, *st, msg, wParam, lParam);
        if (w->style & WS_DISABLED)
            return 0;
        // The coordinates are signed 16-bit values: 0xFFFB is -5, and without the cast it would be
        // 65531.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if ((w->style & TCS_FOCUSONBUTTONDOWN) && !(w->style & TCS_FOCUSNEVER))
            SetFocus(h);
        UserSelect(h, *st, HitTest(h, *st, pt, nullptr));
        return 0;
    }
    case WM_KEYDOWN: {
        NMTCKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(wParam);
        nm.flags = static_cast<UINT>(HIWORD(lParam));
        SendNotify(h, TCN_KEYDOWN, reinterpret_cast<NMHDR*>(&nm));
        // The parent may have destroyed the control while handling TCN_KEYDOWN, so the state is
        // fetched again.
        st = StateOf(h);
        if (!st)
            return 0;
        // One step without wrapping: UserSelect drops an index before the first tab or after the
        // last. With no selection (-1), right or down selects tab 0.
        if (wParam == VK_LEFT || wParam == VK_UP)
            UserSelect(h, *st, st->cur - 1);
        else if (wParam == VK_RIGHT || wParam == VK_DOWN)
            UserSelect(h, *st, st->cur + 1);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
