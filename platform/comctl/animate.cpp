// The animation control ("SysAnimate32"): ACM_OPENW reads a clip from a module's "AVI" resource (or
// closes with no name); ACM_PLAY shows the frames of a range on the control's own timer, on the thread
// that owns the control, at the clip's frame rate, repeating as asked; ACN_START and ACN_STOP go to the
// parent. Without ACS_CENTER the control takes the frame's size; with ACS_TRANSPARENT the frames' first
// pixel colour shows the background.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>

namespace winplat::comctl {

namespace {

// Plays a decoded clip in a window, driven by messages. Open replaces the clip, Play checks the
// range and starts the timer, and each WM_TIMER moves the frame number and invalidates the window,
// so that Paint draws whichever frame the state names. Stop ends playback and tells the parent.
// They all share one AnimateState per window, which AnimateProc looks up for each message.
constexpr UINT_PTR kFrameTimer = 1;

// from and to are both inclusive indexes into clip.frames, checked by Play. open is set only once
// a clip has been read whole.
struct AnimateState : user::ControlState {
    AviClip clip;
    bool open = false, playing = false;
    int frame = 0, from = 0, to = 0, repeat = 0; // repeat -1: for ever
};

std::shared_ptr<AnimateState> StateOf(HWND h) {
    return user::ControlStateOf<AnimateState>(h);
}

void Notify(HWND h, const user::Window& w, WORD code) {
    if (w.parent)
        user::Send(w.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w.id), code),
                   reinterpret_cast<LPARAM>(h));
}

// Does nothing when the clip is not playing, so a run ends with a single ACN_STOP. playing is
// cleared before the notification, so a parent that answers with ACM_STOP finds nothing left to
// stop.
void Stop(HWND h, const user::Window& w, AnimateState& st) {
    if (!st.playing)
        return;
    st.playing = false;
    KillTimer(h, kFrameTimer);
    Notify(h, w, ACN_STOP);
}

void Paint(HWND h, HDC dc) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    HBRUSH bg = user::ControlColor(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_3DFACE));
    if (!st->open || st->clip.frames.empty())
        return;
    // The index is held within the clip whatever the state says. Empty clips have been turned away
    // above, so the upper bound is at least 0.
    const auto& px = st->clip.frames[static_cast<size_t>(
        std::clamp(st->frame, 0, static_cast<int>(st->clip.frames.size()) - 1))];
    int x = 0, y = 0;
    if (w->style & ACS_CENTER) {
        // A client 100 wide and a clip 60 wide give x = 20. A clip wider than the client gives a
        // negative x and loses both sides evenly.
        x = (r.right - st->clip.width) / 2;
        y = (r.bottom - st->clip.height) / 2;
    }
    bool transparent = (w->style & ACS_TRANSPARENT) != 0;
    uint32_t key = px.empty() ? 0 : px[0];
    // Works on a copy, because the clip's own frame must keep its key pixels for the next paint.
    std::vector<uint32_t> bits(px);
    if (transparent) {
        // Keyed pixels take the background: read back what the brush painted there.
        for (int yy = 0; yy < st->clip.height; ++yy)
            for (int xx = 0; xx < st->clip.width; ++xx) {
                size_t i =
                    static_cast<size_t>(yy) * static_cast<size_t>(st->clip.width) + static_cast<size_t>(xx);
                if (bits[i] == key) {
                    COLORREF c = GetPixel(dc, x + xx, y + yy);
                    bits[i] = (static_cast<uint32_t>(GetRValue(c)) << 16) |
                              (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
                }
            }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = st->clip.width;
    // A negative height tells GDI that the rows run from the top down, as the decoded frames are
    // stored; a positive one would draw them upside down.
    bi.bmiHeader.biHeight = -st->clip.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(st->clip.width), static_cast<DWORD>(st->clip.height), 0, 0,
                      0, static_cast<UINT>(st->clip.height), bits.data(), &bi, DIB_RGB_COLORS);
}

// The old clip is dropped before the new one is looked for, so after a failure the control is
// closed and paints only its background. A null name closes the clip and counts as success, which
// is why callers test open as well as the result before they play.
bool Open(HWND h, const user::Window& w, AnimateState& st, HINSTANCE module, LPCWSTR name) {
    Stop(h, w, st);
    st.open = false;
    st.clip = AviClip{};
    InvalidateRect(h, nullptr, TRUE);
    if (!name)
        return true; // closes the clip
    HRSRC res = FindResourceW(module, name, u"AVI");
    if (!res)
        return false;
    HGLOBAL loaded = LoadResource(module, res);
    auto bytes = static_cast<const BYTE*>(LockResource(loaded));
    DWORD size = SizeofResource(module, res);
    if (!bytes || !ReadAvi(bytes, size, st.clip, nullptr)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    st.open = true;
    st.frame = 0;
    // Adds the window's non-client part so that the client area fits the clip: a window 104 wide
    // with a client 100 wide becomes 52 wide for a clip of 48.
    if (!(w.style & ACS_CENTER))
        SetWindowPos(h, nullptr, 0, 0,
                     st.clip.width + (w.rect.right - w.rect.left - (w.client.right - w.client.left)),
                     st.clip.height + (w.rect.bottom - w.rect.top - (w.client.bottom - w.client.top)),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool Play(HWND h, const user::Window& w, AnimateState& st, int repeat, int from, int to) {
    if (!st.open)
        return false;
    int last = static_cast<int>(st.clip.frames.size()) - 1;
    // Both forms of -1 mean the last frame: with 10 frames, to becomes 9. A from of -1 is not
    // replaced and fails the test below.
    if (to == -1 || to == 0xFFFF)
        to = last;
    if (from < 0 || from > last || to < from || to > last)
        return false;
    Stop(h, w, st);
    st.from = from;
    st.to = to;
    st.frame = from;
    st.repeat = repeat;
    InvalidateRect(h, nullptr, TRUE);
    // A repeat of 0 only shows the frame at from: no timer runs and no ACN_START is sent.
    if (repeat == 0)
        return true;
    st.playing = true;
    Notify(h, w, ACN_START);
    // Rounds down to whole milliseconds, so 66666 microseconds give 66, and raises anything below
    // 1000 microseconds to 1.
    UINT ms = std::max<UINT>(1, static_cast<UINT>(st.clip.usPerFrame / 1000));
    SetTimer(h, kFrameTimer, ms, nullptr);
    return true;
}

} // namespace

LRESULT CALLBACK AnimateProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_CREATE: {
        // A window text naming a resource opens it, as a dialog item's title does.
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && IS_INTRESOURCE(cs->lpszName))
            Open(h, *w, *st, cs->hInstance, cs->lpszName);
        if (st->open && (w->style & ACS_AUTOPLAY))
            Play(h, *w, *st, -1, 0, -1);
        return 0;
    }
    case ACM_OPENW: {
        auto module = reinterpret_cast<HINSTANCE>(wParam);
        bool ok = Open(h, *w, *st, module ? module : w->instance, reinterpret_cast<LPCWSTR>(lParam));
        if (ok && st->open && (w->style & ACS_AUTOPLAY))
            Play(h, *w, *st, -1, 0, -1);
        return ok;
    }
    case ACM_PLAY:
        return Play(h, *w, *st, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam)));
    case ACM_STOP:
        Stop(h, *w, *st);
        return TRUE;
    case ACM_ISPLAYING:
        return st->playing;
    case WM_TIMER:
        // KillTimer does not remove a WM_TIMER already in the queue, so one can still arrive after
        // Stop; the playing test drops it.
        if (wParam != kFrameTimer || !st->playing)
            return 0;
        // With frames 0 to 2 and a repeat of 2, the frame goes 0, 1, 2, then repeat drops to 1 and
        // the frame returns to 0. After the second pass repeat reaches 0 and playback stops on
        // frame 2. A repeat of -1 is tested first and so is not counted down.
        if (st->frame < st->to) {
            ++st->frame;
        } else if (st->repeat == -1 || --st->repeat > 0) {
            st->frame = st->from;
        } else {
            Stop(h, *w, *st);
            return 0;
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        // Ends playback directly and not through Stop, so the parent gets no ACN_STOP while the
        // window is being destroyed.
        KillTimer(h, kFrameTimer);
        st->playing = false;
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
