// The up-down control ("msctls_updown32"): range, position, a buddy window (UDS_AUTOBUDDY, UDS_ALIGNRIGHT,
// UDS_ALIGNLEFT, UDS_SETBUDDYINT), UDN_DELTAPOS before each change and WM_VSCROLL/WM_HSCROLL after it; an
// arrow held down repeats on the layer's clock with the acceleration table.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// Keeps a number inside a range and moves it with a pair of arrows, driven by window messages
// around an UpDownState looked up by handle. The mouse and timer branches of UpDownProc feed Step,
// which takes the buddy's typed number, asks the parent, moves the position and writes the text
// back. Press, repeat and release share held and heldSince: the press sets both before its first
// Step, and Release clears held. The limits may be stored in either order, so code that compares
// against them first takes their minimum and maximum.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 500; // ms before a held arrow repeats
constexpr UINT kRepeat = 100;      // ms between repeats

struct UpDownState : user::ControlState {
    int low = 100, high = 0, pos = 0; // the documented default range: 100 at the bottom, 0 at the top
    int base = 10;
    HWND buddy = nullptr;
    // Pairs of seconds held and step size. Step takes the last entry whose time has passed, so the
    // entries must stay in ascending order of time: with these, 3 seconds held gives steps of 5.
    std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
    int held = 0; // +1 up (right), -1 down (left), 0 none
    DWORD heldSince = 0;
};

// The caller's shared_ptr keeps the state alive while a handler sends messages to the parent,
// whose reaction may reach this control again.
std::shared_ptr<UpDownState> StateOf(HWND h) {
    return user::ControlStateOf<UpDownState>(h);
}

bool Horizontal(const user::Window& w) {
    return (w.style & UDS_HORZ) != 0;
}

// The up (or right) arrow and the down (or left) arrow.
void Arrows(const user::Window& w, RECT r, RECT* up, RECT* down) {
    if (Horizontal(w)) {
        int mid = (r.left + r.right) / 2;
        *down = RECT{r.left, r.top, mid, r.bottom};
        *up = RECT{mid, r.top, r.right, r.bottom};
    } else {
        int mid = (r.top + r.bottom) / 2;
        *up = RECT{r.left, r.top, r.right, mid};
        *down = RECT{r.left, mid, r.right, r.bottom};
    }
}

// The pressed look comes from the sign of held, which is why press and release both invalidate the
// window. Horizontal arrows use the right and left frame images for up and down.
void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r, up, down;
    GetClientRect(h, &r);
    Arrows(*w, r, &up, &down);
    UINT off = (w->style & WS_DISABLED) ? DFCS_INACTIVE : 0;
    bool horz = Horizontal(*w);
    DrawFrameControl(dc, &up, DFC_SCROLL, (horz ? 3u : 0u) | off | (st->held > 0 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, (horz ? 2u : 1u) | off | (st->held < 0 ? DFCS_PUSHED : 0));
}

// Hexadecimal text has at least four digits, so 255 gives 0x00FF. Decimal text is built from the
// magnitude and gets its sign last, so the minus never counts as a digit when grouping: -1234567
// becomes 1,234,567 and then -1,234,567.
void SetBuddyText(const UpDownState& st, const user::Window& w) {
    if (!st.buddy || !(w.style & UDS_SETBUDDYINT))
        return;
    std::u16string text;
    if (st.base == 16) {
        char buf[16];
        snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(st.pos));
        text.assign(buf, buf + strlen(buf));
    } else {
        // Negating as long long keeps the lowest int value from overflowing.
        std::string digits = std::to_string(st.pos < 0 ? -static_cast<long long>(st.pos) : st.pos);
        if (!(w.style & UDS_NOTHOUSANDS))
            for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
                digits.insert(static_cast<size_t>(i), ",");
        if (st.pos < 0)
            digits.insert(0, "-");
        text.assign(digits.begin(), digits.end());
    }
    SetWindowTextW(st.buddy, text.c_str());
}

// The buddy's number as UDM_GETPOS reads it; false when the text is not a number.
bool ReadBuddy(const UpDownState& st, int* value) {
    // Commas are dropped so that grouped text written by SetBuddyText reads back. A character
    // outside ASCII becomes a question mark, which stops strtol early and makes the text fail as a
    // number.
    WCHAR buf[64] = {};
    GetWindowTextW(st.buddy, buf, 64);
    std::string s;
    for (const WCHAR* p = buf; *p; ++p)
        if (*p != u',')
            s.push_back(static_cast<char>(*p < 128 ? *p : '?'));
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, st.base == 16 ? 16 : 10);
    // Characters left over after the number reject the whole text, and value is then left
    // untouched; callers keep the old position.
    if (*end || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// std::clamp needs its lower bound first, and the default range has low at 100 and high at 0,
// hence the minimum and maximum.
void Clamp(UpDownState& st) {
    st.pos = std::clamp(st.pos, std::min(st.low, st.high), std::max(st.low, st.high));
}

void AttachBuddy(const user::Window& w, UpDownState& st, HWND buddy) {
    // The buddy is stored before the alignment test, so a buddy without an alignment style still
    // has its text read and written.
    st.buddy = buddy;
    if (!buddy || !(w.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    // The control takes the buddy's height and moves to its right (left) edge; the buddy gives up the
    // control's width.
    RECT br;
    GetWindowRect(buddy, &br);
    // SetWindowPos takes a child's position in parent coordinates, while GetWindowRect gives
    // screen coordinates.
    MapWindowPoints(nullptr, w.parent, reinterpret_cast<POINT*>(&br), 2);
    int width = w.rect.right - w.rect.left;
    // With a buddy from 10 to 110 and a control 16 wide, the buddy keeps 84. Right alignment puts
    // the control at 94; left alignment puts it at 10 and the buddy at 26. A buddy narrower than
    // the control shrinks to zero, not below.
    int bw = std::max<int>(0, br.right - br.left - width);
    if (w.style & UDS_ALIGNRIGHT) {
        SetWindowPos(buddy, nullptr, br.left, br.top, bw, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(w.handle, nullptr, br.left + bw, br.top, width, br.bottom - br.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(buddy, nullptr, br.left + width, br.top, bw, br.bottom - br.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(w.handle, nullptr, br.left, br.top, width, br.bottom - br.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// One step of `direction` arrows: the step from the acceleration table for the time held.
void Step(HWND h, const user::Window& w, UpDownState& st, int direction) {
    // Unsigned subtraction gives the right elapsed time even when the tick count wraps around
    // during the press.
    DWORD heldMs = GetTickCount() - st.heldSince;
    UINT inc = st.accel.empty() ? 1 : st.accel[0].nInc;
    for (const auto& a : st.accel)
        if (heldMs >= a.nSec * 1000u)
            inc = a.nInc;
    // "Up" moves toward the upper limit (high), whichever number is larger.
    int delta = static_cast<int>(inc) * direction * (st.high >= st.low ? 1 : -1);
    // A number typed into the buddy since the last step becomes the starting point, pulled into
    // the range first. Unreadable text leaves the stored position as the start.
    if (st.buddy && (w.style & UDS_SETBUDDYINT)) {
        int v;
        if (ReadBuddy(st, &v))
            st.pos = v;
        Clamp(st);
    }
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(w.id);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = st.pos;
    nm.iDelta = delta;
    if (w.parent && user::Send(w.parent, WM_NOTIFY, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&nm)))
        return; // the parent refused the change
    int lo = std::min(st.low, st.high), hi = std::max(st.low, st.high);
    // The delta is read back from the notification, so the parent can alter the step as well as
    // refuse it. The sum is taken in long long so that a large delta cannot overflow before the
    // limits are applied.
    long long next = static_cast<long long>(st.pos) + nm.iDelta;
    if (next > hi)
        next = (w.style & UDS_WRAP) ? lo : hi;
    else if (next < lo)
        next = (w.style & UDS_WRAP) ? hi : lo;
    st.pos = static_cast<int>(next);
    SetBuddyText(st, w);
    if (w.parent)
        user::Send(w.parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, st.pos),
                   reinterpret_cast<LPARAM>(h));
}

void Release(HWND h, const user::Window& w, UpDownState& st) {
    if (!st.held)
        return;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED and
    // that enters Release again. The nested call then returns at once and the parent hears
    // SB_ENDSCROLL a single time.
    st.held = 0;
    KillTimer(h, kRepeatTimer);
    if (GetCapture() == h)
        ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    if (w.parent)
        user::Send(w.parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, st.pos),
                   reinterpret_cast<LPARAM>(h));
}

} // namespace

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_CREATE:
        if ((w->style & UDS_AUTOBUDDY))
            AttachBuddy(*w, *st, GetWindow(h, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // The 16-bit form carries high in the low word and low in the high word, both signed; the
        // 32-bit form below passes low first.
        st->high = static_cast<short>(LOWORD(lParam));
        st->low = static_cast<short>(HIWORD(lParam));
        Clamp(*st);
        return 0;
    case UDM_SETRANGE32:
        st->low = static_cast<int>(wParam);
        st->high = static_cast<int>(lParam);
        Clamp(*st);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(st->high), static_cast<WORD>(st->low));
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = st->low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = st->high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = st->pos;
        st->pos = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
        Clamp(*st);
        SetBuddyText(*st, *w);
        // The 16-bit form returns the old position as an unsigned word, so -1 comes back as 65535.
        return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        bool ok = true;
        if (st->buddy && (w->style & UDS_SETBUDDYINT)) {
            int v;
            // A typed number outside the range is reported as an error and not stored, unlike in
            // Step, which clamps it. The reply then carries the last stored position.
            ok = ReadBuddy(*st, &v) && v >= std::min(st->low, st->high) && v <= std::max(st->low, st->high);
            if (ok)
                st->pos = v;
        }
        if (msg == UDM_GETPOS32) {
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return st->pos;
        }
        return MAKELONG(static_cast<WORD>(st->pos), ok ? 0 : 1);
    }
    case UDM_SETBUDDY: {
        HWND old = st->buddy;
        AttachBuddy(*w, *st, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(st->buddy);
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16)
            return 0;
        int old = st->base;
        st->base = static_cast<int>(wParam);
        return old;
    }
    case UDM_GETBASE:
        return st->base;
    case UDM_SETACCEL: {
        auto a = reinterpret_cast<const UDACCEL*>(lParam);
        if (!a || wParam == 0)
            return FALSE;
        // The table is copied, so the caller's array need not outlive the message.
        st->accel.assign(a, a + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto out = reinterpret_cast<UDACCEL*>(lParam);
        size_t n = wParam; // the room in the caller's array
        for (size_t i = 0; out && i < std::min(n, st->accel.size()); ++i)
            out[i] = st->accel[i];
        // The full count is returned even when fewer entries were copied, so a call with no array
        // tells how much room is needed.
        return static_cast<LRESULT>(st->accel.size());
    }
    case WM_LBUTTONDOWN: {
        if (w->style & WS_DISABLED)
            return 0;
        RECT r, up, down;
        GetClientRect(h, &r);
        Arrows(*w, r, &up, &down);
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // PtInRect leaves out the right and bottom edges, so the shared middle line belongs to one
        // arrow only: in a control 21 high, y 9 is up and y 10 is down.
        st->held = PtInRect(&up, pt) ? 1 : PtInRect(&down, pt) ? -1 : 0;
        if (!st->held)
            return 0;
        // Step measures from this time, so it must be set before the first Step or the step size
        // would come from an earlier press.
        st->heldSince = GetTickCount();
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        Step(h, *w, *st, st->held);
        SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer && st->held) {
            Step(h, *w, *st, st->held);
            // Setting the same timer id again replaces the longer first delay with the repeat
            // interval.
            SetTimer(h, kRepeatTimer, kRepeat, nullptr);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        Release(h, *w, *st);
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
