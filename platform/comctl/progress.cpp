// The progress bar ("msctls_progress32"): range, position and step; drawn in the classic look, a sunken
// frame with blocks (or a smooth bar with PBS_SMOOTH) in the highlight colour.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::comctl {

namespace {

// The range is stored as the caller gives it, so low may exceed high. SetPos is the one place that
// writes pos and keeps it between the two ends.
struct ProgressState : user::ControlState {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT;
};

std::shared_ptr<ProgressState> StateOf(HWND h) {
    return user::ControlStateOf<ProgressState>(h);
}

void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    bool vertical = (w->style & PBS_VERTICAL) != 0;
    int len = vertical ? r.bottom - r.top : r.right - r.left;
    int span = st->high - st->low;
    // A range of 0 to 200 with pos 50 and a length of 120 fills 30 pixels. An empty or reversed
    // range draws no bar, which also avoids dividing by zero.
    int filled = span > 0 ? MulDiv(len, st->pos - st->low, span) : 0;
    filled = std::clamp(filled, 0, len);
    // Only a brush made here may be deleted. The system colour brush is shared, so `own` stays
    // null for it and both exits test `own`.
    HBRUSH own = st->bar == static_cast<COLORREF>(CLR_DEFAULT) ? nullptr : CreateSolidBrush(st->bar);
    HBRUSH bar = own ? own : GetSysColorBrush(COLOR_HIGHLIGHT);
    if (w->style & PBS_SMOOTH) {
        RECT f = vertical ? RECT{r.left, r.bottom - filled, r.right, r.bottom}
                          : RECT{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &f, bar);
        if (own)
            DeleteObject(own);
        return;
    }
    // Blocks two thirds of the bar's thickness wide with a gap of two pixels; a block is drawn whole
    // once the filled length reaches into it.
    int thick = vertical ? r.right - r.left : r.bottom - r.top;
    // With a thickness of 15 a block is 10 pixels and the stride 12. For filled = 25 blocks start
    // at 0, 12 and 24, the last one reaching to 34. The minimum of 1 keeps a very thin bar from
    // getting empty blocks.
    int block = std::max(1, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 2) {
        int end = std::min(at + block, len);
        RECT b = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                          : RECT{r.left + at, r.top, r.left + end, r.bottom};
        FillRect(dc, &b, bar);
    }
    if (own)
        DeleteObject(own);
}

int SetPos(HWND h, ProgressState& st, int pos) {
    int old = st.pos;
    // The ends are ordered first because std::clamp needs its lower bound not to exceed the upper
    // one. The old position goes back to the caller as the answer to PBM_SETPOS and PBM_DELTAPOS.
    st.pos = std::clamp(pos, std::min(st.low, st.high), std::max(st.low, st.high));
    if (st.pos != old)
        InvalidateRect(h, nullptr, TRUE);
    return old;
}

LRESULT SetRange(HWND h, ProgressState& st, int low, int high) {
    LRESULT old = MAKELPARAM(static_cast<WORD>(st.low), static_cast<WORD>(st.high));
    st.low = low;
    st.high = high;
    // Setting the position again pulls it into the new range. The repaint below is still needed
    // when it does not move, since the filled length depends on the range too.
    SetPos(h, st, st.pos);
    InvalidateRect(h, nullptr, TRUE);
    return old;
}

} // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto st = StateOf(h);
    if (!st)
        return 0;
    switch (msg) {
    case PBM_SETRANGE:
        // The casts to short keep the sign, so a packed 0xFFFF becomes -1 and not 65535.
        return SetRange(h, *st, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case PBM_SETRANGE32:
        return SetRange(h, *st, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: {
        if (auto out = reinterpret_cast<PBRANGE*>(lParam)) {
            out->iLow = st->low;
            out->iHigh = st->high;
        }
        return wParam ? st->low : st->high;
    }
    case PBM_SETPOS:
        return SetPos(h, *st, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPos(h, *st, st->pos + static_cast<int>(wParam));
    case PBM_GETPOS:
        return st->pos;
    case PBM_SETBARCOLOR: {
        COLORREF old = st->bar;
        st->bar = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case PBM_SETSTEP: {
        int old = st->step;
        st->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        int old = st->pos;
        // With range 0 to 100 and step 10, 90 goes to 100, and the next step gives 110 and
        // restarts at 0. A negative step restarts at the upper end.
        int next = st->pos + st->step;
        if (next > std::max(st->low, st->high) || next < std::min(st->low, st->high))
            next = st->step >= 0 ? std::min(st->low, st->high) : std::max(st->low, st->high);
        SetPos(h, *st, next);
        return old;
    }
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
