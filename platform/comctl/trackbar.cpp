// The trackbar ("msctls_trackbar32"): range, position, line and page sizes, ticks; a sunken channel and
// a raised thumb in the classic look. Keys and clicks move the position and send WM_HSCROLL (WM_VSCROLL
// with TBS_VERT) to the parent with the TB_* code, TB_ENDTRACK when the key or button is released.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::comctl {

namespace {

// The geometry (along the bar, across it): the channel leaves 8 pixels at each end and lies 8 to 12
// across; the thumb is 11 pixels along, from 2 across to 2 before the far side (at most 21).
constexpr int kMargin = 8, kChannelTop = 8, kChannelBottom = 12, kThumbLen = 11, kThumbTop = 2,
              kThumbMax = 21;

// Apart from its initial value, pos is written through MoveTo, which keeps it within low..high.
// heldKey is the virtual key whose release must send TB_ENDTRACK, 0 when there is none.
struct TrackState : user::ControlState {
    int low = 0, high = 100, pos = 0;
    int line = 1, page = -1; // page -1: a fifth of the range
    int ticFreq = 1;
    bool dragging = false;
    int heldKey = 0;
};

std::shared_ptr<TrackState> StateOf(HWND h) {
    return user::ControlStateOf<TrackState>(h);
}

bool Vertical(const user::Window& w) {
    return (w.style & TBS_VERT) != 0;
}

// Any negative page selects the default, which follows the range: 0 to 100 gives 20, and a range
// under 5 still gives 1 so that paging moves. A stored 0 is returned as it is.
int Page(const TrackState& st) {
    return st.page >= 0 ? st.page : std::max(1, (st.high - st.low) / 5);
}

// Builds a rectangle from (along, across) coordinates.
RECT Oriented(bool vertical, int a0, int c0, int a1, int c1) {
    // RECT runs left, top, right, bottom, so a vertical bar puts the across value first in each
    // pair.
    return vertical ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
}

RECT Channel(HWND h, const user::Window& w) {
    RECT r;
    GetClientRect(h, &r);
    bool v = Vertical(w);
    int len = v ? r.bottom : r.right;
    // The inner maximum gives a client shorter than 16 pixels a channel of zero length, not one
    // with its ends swapped.
    return Oriented(v, kMargin, kChannelTop, std::max(kMargin, len - kMargin), kChannelBottom);
}

// The thumb is centred on the position's share of the channel. In a client 216 wide the channel
// runs from 8 to 208; position 25 of 0 to 100 gives centre 58 and a thumb from 53 to 64. An empty
// range puts it at the channel's start.
RECT Thumb(HWND h, const user::Window& w, const TrackState& st) {
    RECT r;
    GetClientRect(h, &r);
    bool v = Vertical(w);
    RECT ch = Channel(h, w);
    int a0 = v ? ch.top : ch.left, a1 = v ? ch.bottom : ch.right;
    int span = st.high - st.low;
    int centre = a0 + (span > 0 ? MulDiv(a1 - a0, st.pos - st.low, span) : 0);
    // A client 20 pixels across leaves 16 for the thumb, one of 30 is capped at 21, and a tiny one
    // gives 0.
    int across = std::min(kThumbMax, std::max(0, (v ? r.right : r.bottom) - 2 * kThumbTop));
    return Oriented(v, centre - kThumbLen / 2, kThumbTop, centre - kThumbLen / 2 + kThumbLen,
                    kThumbTop + across);
}

// The order matters: the thumb comes last because it must cover the channel.
void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    HBRUSH bg = user::ControlColor(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_3DFACE));
    RECT ch = Channel(h, *w);
    DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
    RECT th = Thumb(h, *w, *st);
    bool v = Vertical(*w);
    // A frequency of 0 would never end the loop, and an empty range would give MulDiv a zero
    // divisor.
    if (!(w->style & TBS_NOTICKS) && st->ticFreq > 0 && st->high > st->low) {
        int a0 = v ? ch.top : ch.left, a1 = v ? ch.bottom : ch.right;
        int at = (v ? th.right : th.bottom) + 1;
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        // The counter is 64 bits wide so that adding the frequency near the top of the int range
        // cannot wrap. With 0 to 100 and a frequency of 30 the marks stand at 0, 30, 60 and 90.
        for (long long p = st->low; p <= st->high; p += st->ticFreq) {
            int x = a0 + MulDiv(a1 - a0, static_cast<int>(p - st->low), st->high - st->low);
            RECT t = Oriented(v, x, at, x + 1, at + 3);
            FillRect(dc, &t, GetSysColorBrush(COLOR_BTNTEXT));
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    if (!(w->style & TBS_NOTHUMB))
        DrawEdge(dc, &th, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// The word pair leaves 16 bits for pos; the handle in lParam lets the parent ask for the full
// value with TBM_GETPOS.
void Notify(HWND h, const user::Window& w, int code, int pos) {
    if (w.parent)
        user::Send(w.parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                   reinterpret_cast<LPARAM>(h));
}

// Returns whether the position changed, which lets callers skip a notification when nothing moved.
bool MoveTo(HWND h, TrackState& st, int pos) {
    // std::clamp needs ordered bounds, and setting the minimum and maximum separately can reverse
    // them for a while; such a range counts as the single value low.
    pos = std::clamp(pos, st.low, std::max(st.low, st.high));
    if (pos == st.pos)
        return false;
    st.pos = pos;
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

// The inverse of the centre worked out in Thumb: with a channel from 8 to 208 and a range of 0 to
// 100, 58 gives 25. Points beyond the channel count as its nearer end.
int PosAt(HWND h, const user::Window& w, const TrackState& st, POINT pt) {
    RECT ch = Channel(h, w);
    bool v = Vertical(w);
    int a0 = v ? ch.top : ch.left, a1 = v ? ch.bottom : ch.right;
    int at = v ? pt.y : pt.x;
    if (a1 <= a0)
        return st.low;
    return st.low + MulDiv(std::clamp(at, a0, a1) - a0, st.high - st.low, a1 - a0);
}

} // namespace

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    // The local shared pointer keeps the state alive for the whole message, even if the parent
    // destroys the bar while handling a notification.
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case TBM_GETPOS:
        return st->pos;
    case TBM_GETRANGEMIN:
        return st->low;
    case TBM_GETRANGEMAX:
        return st->high;
    case TBM_SETPOS:
        MoveTo(h, *st, static_cast<int>(lParam));
        return 0;
    case TBM_SETPOSNOTIFY:
        if (MoveTo(h, *st, static_cast<int>(lParam)))
            Notify(h, *w, TB_THUMBPOSITION, st->pos);
        return 0;
    case TBM_SETRANGE:
        // The casts to short restore the sign, so a packed range may start below zero.
        st->low = static_cast<short>(LOWORD(lParam));
        st->high = static_cast<short>(HIWORD(lParam));
        // Brings the position into the new range: 80 becomes 50 when the maximum drops to 50.
        // MoveTo repaints only when the position changes, but thumb and ticks shift with the range
        // anyway, hence the separate invalidation.
        MoveTo(h, *st, st->pos);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (msg == TBM_SETRANGEMIN ? st->low : st->high) = static_cast<int>(lParam);
        MoveTo(h, *st, st->pos);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETTICFREQ:
        st->ticFreq = static_cast<int>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETPAGESIZE: {
        // The old size is the effective one, so the default is reported as its computed value and
        // not as -1.
        int old = Page(*st);
        st->page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return Page(*st);
    case TBM_SETLINESIZE: {
        int old = st->line;
        st->line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return st->line;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        if (auto out = reinterpret_cast<RECT*>(lParam))
            *out = msg == TBM_GETTHUMBRECT ? Thumb(h, *w, *st) : Channel(h, *w);
        return 0;
    case WM_KEYDOWN: {
        int code = -1, to = st->pos;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP, to = st->pos - st->line;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN, to = st->pos + st->line;
            break;
        case VK_PRIOR:
            code = TB_PAGEUP, to = st->pos - Page(*st);
            break;
        case VK_NEXT:
            code = TB_PAGEDOWN, to = st->pos + Page(*st);
            break;
        case VK_HOME:
            code = TB_TOP, to = st->low;
            break;
        case VK_END:
            code = TB_BOTTOM, to = st->high;
            break;
        default:
            return 0;
        }
        // Auto-repeat may bring many key-down messages, but the release sends a single
        // TB_ENDTRACK.
        st->heldKey = static_cast<int>(wParam);
        MoveTo(h, *st, to);
        // Unlike a drag, a key is reported even when the position is already at its limit.
        Notify(h, *w, code, 0);
        return 0;
    }
    case WM_KEYUP:
        if (st->heldKey && static_cast<int>(wParam) == st->heldKey) {
            st->heldKey = 0;
            Notify(h, *w, TB_ENDTRACK, 0);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        if (w->style & WS_DISABLED)
            return 0;
        SetFocus(h);
        // With the capture, moves and the release still arrive when the pointer leaves the bar;
        // WM_LBUTTONUP uses it to recognise a press that began here.
        SetCapture(h);
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT th = Thumb(h, *w, *st);
        if (PtInRect(&th, pt)) {
            // Pressing the thumb moves nothing yet; the next mouse move centres it on the pointer.
            st->dragging = true;
            return 0;
        }
        bool before = Vertical(*w) ? pt.y < th.top : pt.x < th.left;
        MoveTo(h, *st, st->pos + (before ? -Page(*st) : Page(*st)));
        Notify(h, *w, before ? TB_PAGEUP : TB_PAGEDOWN, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            // Under capture the coordinates can be negative, so the words are sign-extended.
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (MoveTo(h, *st, PosAt(h, *w, *st, pt)))
                Notify(h, *w, TB_THUMBTRACK, st->pos);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != h)
            return 0;
        // The flag is read and cleared before the parent is told. A drag ends with
        // TB_THUMBPOSITION and then TB_ENDTRACK, a press on the channel with TB_ENDTRACK alone.
        bool dragged = st->dragging;
        st->dragging = false;
        ReleaseCapture();
        if (dragged)
            Notify(h, *w, TB_THUMBPOSITION, st->pos);
        Notify(h, *w, TB_ENDTRACK, 0);
        return 0;
    }
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
