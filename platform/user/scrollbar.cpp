// Scroll bars: the "ScrollBar" control (SBS_HORZ, SBS_VERT) and the window scroll bars, their ranges,
// pages and positions, drawn in the classic look; clicks and keys become WM_HSCROLL/WM_VSCROLL to the
// parent (the scroll bar never moves itself).
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::user {

namespace {

// Per-control state. The range starts at 0 to 100 with no page. In ScrollBarProc, nPos changes
// only through Apply, while nTrackPos follows a thumb drag.
struct ScrollState : ControlState {
    SCROLLINFO si{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    // Set on button down and reset on button up. WM_MOUSEMOVE treats a move as a drag only while
    // this is SB_THUMBTRACK.
    int tracking = -1; // the SB_* code held down, or -1
};

std::shared_ptr<ScrollState> StateOf(HWND h) {
    return ControlStateOf<ScrollState>(h);
}

// The highest position that still leaves a full page in view. For 0 to 100 with a page of 10 it is
// 100 - 9 = 91; with a page of 0 or 1 it is nMax itself.
int MaxPos(const SCROLLINFO& si) {
    int range = si.nMax - si.nMin + 1;
    // The page is limited to the range before the signed arithmetic below, so a huge unsigned
    // nPage cannot push the result under nMin.
    int page = static_cast<int>(std::min<UINT>(si.nPage, static_cast<UINT>(std::max(range, 0))));
    return si.nMax - std::max(page - 1, 0);
}

// Applies a SCROLLINFO the way SetScrollInfo does; returns the new position.
int Apply(SCROLLINFO& si, const SCROLLINFO& in) {
    // Fields not named in fMask keep their stored values, so a caller can change the range alone.
    // The page and position are fitted again below in every case: with position 91 and page 10, a
    // new range of 0 to 50 moves the position to 41.
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        // An inverted range collapses to the single value nMin.
        si.nMax = std::max(in.nMin, in.nMax);
    }
    if (in.fMask & SIF_PAGE)
        si.nPage = in.nPage;
    if (in.fMask & SIF_POS)
        si.nPos = in.nPos;
    int range = si.nMax - si.nMin + 1;
    // The page may not exceed the number of positions: a range of 0 to 4 holds 5, so a page of 20
    // is stored as 5.
    if (si.nPage > static_cast<UINT>(std::max(range, 0)))
        si.nPage = static_cast<UINT>(std::max(range, 0));
    // std::clamp needs its lower bound to be no higher than its upper one; the inner max ensures
    // that.
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, MaxPos(si)));
    return si.nPos;
}

// The pieces of one bar, in the coordinates of the rectangle given to Layout. For a horizontal
// bar, up is the left arrow and down the right one. An all-zero thumb means there is no thumb.
struct Parts {
    RECT up, down, thumb, track;
};

// Drawing, hit testing and dragging all take their geometry from here, so a change to the thumb
// formula reaches the three together.
Parts Layout(RECT r, bool vertical, const SCROLLINFO& si) {
    Parts p{};
    int len = vertical ? r.bottom - r.top : r.right - r.left;
    // In a short bar the two arrows share the length and never overlap: a bar 20 pixels long gets
    // arrows of at most 10 each.
    int arrow = vertical ? std::min<int>(GetSystemMetrics(SM_CYVSCROLL), len / 2)
                         : std::min<int>(GetSystemMetrics(SM_CXHSCROLL), len / 2);
    if (vertical) {
        p.up = RECT{r.left, r.top, r.right, r.top + arrow};
        p.down = RECT{r.left, r.bottom - arrow, r.right, r.bottom};
        p.track = RECT{r.left, p.up.bottom, r.right, p.down.top};
    } else {
        p.up = RECT{r.left, r.top, r.left + arrow, r.bottom};
        p.down = RECT{r.right - arrow, r.top, r.right, r.bottom};
        p.track = RECT{p.up.right, r.top, p.down.left, r.bottom};
    }
    int tlen = vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left;
    int range = si.nMax - si.nMin + 1;
    // No thumb when there is nothing to scroll (the page covers the whole range) or when the track
    // has 8 pixels or fewer, since the smallest proportional thumb is 8.
    if (range <= 0 || tlen <= 8 || (si.nPage && si.nPage >= static_cast<UINT>(range))) {
        p.thumb = RECT{0, 0, 0, 0};
        return p;
    }
    // The thumb takes the page's share of the track. With a track of 168 pixels, a page of 10 and
    // 101 positions it is 168 * 10 / 101, rounded to 17. Without a page it is as long as an arrow.
    int thumb = si.nPage ? std::max(8, MulDiv(tlen, static_cast<int>(si.nPage), range)) : arrow;
    thumb = std::min(thumb, tlen);
    int span = MaxPos(si) - si.nMin;
    // The free track length is spread over the reachable positions. With 168 - 17 = 151 free
    // pixels and positions 0 to 91, position 45 puts the thumb at offset 75 and position 91 at
    // 151, flush with the far arrow. A span of zero would divide by zero, hence the test.
    int off = span > 0 ? MulDiv(tlen - thumb, si.nPos - si.nMin, span) : 0;
    if (vertical)
        p.thumb = RECT{r.left, p.track.top + off, r.right, p.track.top + off + thumb};
    else
        p.thumb = RECT{p.track.left + off, r.top, p.track.left + off + thumb, r.bottom};
    return p;
}

// Maps a client point to the SB_* code the press stands for. The arrows and the thumb are tested
// first; what remains is track, split into page up and page down by the thumb's near edge.
int HitCode(RECT r, bool vertical, const SCROLLINFO& si, POINT pt) {
    Parts p = Layout(r, vertical, si);
    if (PtInRect(&p.up, pt))
        return SB_LINEUP;
    if (PtInRect(&p.down, pt))
        return SB_LINEDOWN;
    if (PtInRect(&p.thumb, pt))
        return SB_THUMBTRACK;
    if (vertical ? pt.y < p.thumb.top : pt.x < p.thumb.left)
        return SB_PAGEUP;
    return SB_PAGEDOWN;
}

// Reports a request to the parent and changes no state. The position travels in the high word of
// wParam, so only its low 16 bits arrive; a parent with a larger range reads nTrackPos through
// SIF_TRACKPOS instead.
void Scroll(HWND bar, const Window& w, int code, int pos) {
    if (!w.parent)
        return;
    bool vertical = (w.style & SBS_VERT) != 0;
    // lParam carries the control's handle, which lets a parent with several bars tell them apart.
    Send(w.parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar));
}

// Declared ahead because the definition needs DrawScrollBar, which lies outside the unnamed
// namespace.
void Paint(HWND h, HDC dc);

} // namespace

// Paints from the arguments alone, without looking up a window, so it can serve any SCROLLINFO and
// rectangle.
void DrawScrollBar(HDC dc, RECT r, bool vertical, const SCROLLINFO& si, bool enabled) {
    Parts p = Layout(r, vertical, si);
    UINT off = enabled ? 0 : DFCS_INACTIVE;
    // DrawFrameControl takes a non-const rectangle, so it works on copies.
    RECT up = p.up, down = p.down;
    // The literals 0 to 3 are the DFCS_SCROLLUP, DOWN, LEFT and RIGHT states, which share the flag
    // word with DFCS_INACTIVE.
    DrawFrameControl(dc, &up, DFC_SCROLL, (vertical ? 0u : 2u) | off);
    DrawFrameControl(dc, &down, DFC_SCROLL, (vertical ? 1u : 3u) | off);
    FillRect(dc, &p.track, GetSysColorBrush(COLOR_SCROLLBAR));
    // A disabled bar shows its arrows and track but no thumb, whatever its range.
    if (!IsRectEmpty(&p.thumb) && enabled) {
        RECT t = p.thumb;
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

namespace {
void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    ControlColor(h, dc, WM_CTLCOLORSCROLLBAR);
    DrawScrollBar(dc, r, (w->style & SBS_VERT) != 0, st->si, !(w->style & WS_DISABLED));
}
} // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    bool vertical = (w->style & SBS_VERT) != 0;
    switch (msg) {
    // Asks the dialog manager to leave the arrow keys to this control; otherwise they would move
    // the focus and never reach WM_KEYDOWN below.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case SBM_SETSCROLLINFO: {
        auto in = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!in)
            return st->si.nPos;
        // The result is the position after clamping, which can differ from the one asked for.
        // wParam is the redraw flag.
        int pos = Apply(st->si, *in);
        if (wParam)
            InvalidateRect(h, nullptr, TRUE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out)
            return FALSE;
        // Only the fields the caller named in fMask are written; the others keep the caller's
        // values.
        if (out->fMask & SIF_RANGE)
            out->nMin = st->si.nMin, out->nMax = st->si.nMax;
        if (out->fMask & SIF_PAGE)
            out->nPage = st->si.nPage;
        if (out->fMask & SIF_POS)
            out->nPos = st->si.nPos;
        if (out->fMask & SIF_TRACKPOS)
            out->nTrackPos = st->si.nTrackPos;
        return TRUE;
    }
    // Unlike SBM_SETSCROLLINFO this returns the position before the change, and its redraw flag is
    // in lParam.
    case SBM_SETPOS: {
        int old = st->si.nPos;
        SCROLLINFO in{sizeof(in), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        Apply(st->si, in);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return st->si.nPos;
    case SBM_SETRANGE: {
        int old = st->si.nPos;
        SCROLLINFO in{sizeof(in), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        // Narrowing the range can move the position as well, through the clamp in Apply. The
        // message has no redraw flag, and nothing is invalidated here.
        Apply(st->si, in);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only one end.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = st->si.nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = st->si.nMax;
        return 0;
    case WM_LBUTTONDOWN: {
        RECT r;
        GetClientRect(h, &r);
        // The words are sign-extended because client coordinates can be negative.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        int code = HitCode(r, vertical, st->si, pt);
        // Capture keeps moves and the release coming here after the pointer leaves the bar. It and
        // the tracking code are set before the parent is told, so a parent that acts on the
        // message at once finds the state complete.
        SetCapture(h);
        st->tracking = code;
        if (code == SB_THUMBTRACK) {
            // The drag starts from the current position, so a press and release without a move
            // reports an unchanged SB_THUMBPOSITION.
            st->si.nTrackPos = st->si.nPos;
            Scroll(h, *w, SB_THUMBTRACK, st->si.nPos);
        } else {
            Scroll(h, *w, code, 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->tracking == SB_THUMBTRACK && GetCapture() == h) {
            RECT r;
            GetClientRect(h, &r);
            Parts p = Layout(r, vertical, st->si);
            int tlen = vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left;
            int thumb = vertical ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
            // Centres the thumb on the pointer: this is where its near edge would lie, measured
            // from the start of the track.
            int at = vertical ? static_cast<short>(HIWORD(lParam)) - p.track.top - thumb / 2
                              : static_cast<short>(LOWORD(lParam)) - p.track.left - thumb / 2;
            int span = MaxPos(st->si) - st->si.nMin;
            // The inverse of the offset formula in Layout. With 151 free pixels and a span of 91,
            // offset 75 gives position 45. Clamping pins the value to an end when the pointer is
            // beyond the track, and a thumb that fills the track gives nMin.
            int pos = st->si.nMin +
                      (tlen > thumb ? MulDiv(std::clamp(at, 0, tlen - thumb), span, tlen - thumb) : 0);
            // Only the track position moves. The thumb is drawn from nPos, so it follows the drag
            // only if the parent sets the position in answer.
            st->si.nTrackPos = pos;
            Scroll(h, *w, SB_THUMBTRACK, pos);
        }
        return 0;
    case WM_LBUTTONUP:
        // A release without the capture does not belong to a press that began here. The parent
        // gets the final thumb position first and SB_ENDSCROLL last.
        if (GetCapture() == h) {
            ReleaseCapture();
            if (st->tracking == SB_THUMBTRACK)
                Scroll(h, *w, SB_THUMBPOSITION, st->si.nTrackPos);
            st->tracking = -1;
            Scroll(h, *w, SB_ENDSCROLL, 0);
        }
        return 0;
    case WM_KEYDOWN: {
        int code = -1;
        switch (wParam) {
        // Horizontal and vertical keys share codes, since SB_LINELEFT and SB_LINERIGHT equal
        // SB_LINEUP and SB_LINEDOWN.
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return 0;
        }
        // A key press is a complete action, so the end notice follows the request at once.
        Scroll(h, *w, code, 0);
        Scroll(h, *w, SB_ENDSCROLL, 0);
        return 0;
    }
    default:
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::user

using namespace winplat::user;

extern "C" {

// For SB_CTL the window is itself a scroll bar control and keeps its own SCROLLINFO, reached by
// message. SB_HORZ and SB_VERT index the two bars stored in the window.
int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
    auto w = WindowOf(hwnd);
    if (!w || !si)
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(Send(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = Apply(w->bars[bar], *si);
    // A window bar lies in the non-client area, so the frame has to be redrawn, not just the
    // client area.
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
    auto w = WindowOf(hwnd);
    if (!w || !si)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(Send(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SCROLLINFO& s = w->bars[bar];
    if (si->fMask & SIF_RANGE)
        si->nMin = s.nMin, si->nMax = s.nMax;
    if (si->fMask & SIF_PAGE)
        si->nPage = s.nPage;
    if (si->fMask & SIF_POS)
        si->nPos = s.nPos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = s.nTrackPos;
    return TRUE;
}

// Returns the position before the change, so it is read first; a failed read stops the call before
// anything is set.
int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO old{sizeof(old), SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &old))
        return 0;
    SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
    // A zero can be a real position or a failure.
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof(si), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    return SetScrollInfo(hwnd, bar, &si, redraw) >= 0 && IsWindow(hwnd);
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    auto w = WindowOf(hwnd);
    if (!w)
        return FALSE;
    // The comma drops ShowWindow's result, which tells the earlier visibility and not success.
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    // A value other than SB_HORZ or SB_VERT, such as SB_BOTH, selects both bars.
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    if (style != w->style) {
        w->style = style;
        // SWP_FRAMECHANGED makes SetWindowPos recompute the client area for the new style. The
        // other flags keep place, size, z-order and activation as they were.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

} // extern "C"
