// Tooltips ("tooltips_class32"): tools by window and id, with text given, loaded from a string resource
// or asked for with TTN_GETDISPINFOW. Mouse messages reach the tooltip relayed (TTM_RELAYEVENT) or, for
// TTF_SUBCLASS tools, from the tool window itself. A tip shows after the initial delay on the layer's
// clock, as a topmost popup below the cursor, and pops after the auto-pop delay, when the mouse leaves
// the tool or a button goes down. Tracking tools (TTF_TRACK) show at once at TTM_TRACKPOSITION.
// Records smaller than the first TOOLINFOW version are refused; nothing is read past cbSize.
#include <commctrl.h>

#include <winplat/comctl.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace winplat::comctl {

namespace {

// Ids of the timers on the tooltip's own window. WM_TIMER ends the show and pop timers at their
// first tick; the leave timer repeats until the cursor has left the hot tool.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3;
constexpr UINT kLeaveCheck = 100; // ms between checks that the cursor is still over the hot tool
constexpr int kPad = 2;           // between the border and the text
constexpr int kBelowCursor = 20;  // a tip's top below the cursor's hot spot
// Counts the terminating null, so 79 characters of text fit.
constexpr size_t kCallbackChars = 80;

// A tool is found by its pair of hwnd and id. With TTF_IDISHWND the id is itself a window handle,
// and that whole window is the tool instead of rect. The text has one of three forms: a callback,
// a string resource or the stored string.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::u16string text;
    bool callback = false;
    UINT resource = 0; // a string id in hinst
    LPARAM param = 0;
};

// State of one tooltip window. hot, shown and tracking are indexes into tools (-1 for none), so
// RemoveTool has to adjust them. hot is set as the mouse enters a tool, shown only once its tip is
// up; tracking is either -1 or equal to shown.
struct TipState : user::ControlState {
    std::vector<Tool> tools;
    int initial = -1, autopop = -1, reshow = -1; // -1: from the double-click time
    int maxWidth = -1;
    bool active = true;
    int hot = -1;            // the tool under the mouse
    bool suppressed = false; // a button went down over the hot tool: no tip until it is left
    int shown = -1;          // the tool whose tip shows
    std::u16string shownText;
    int tracking = -1;
    POINT trackPos{0, 0};
    POINT cursor{0, 0}; // screen position of the last relayed mouse message
    COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
    RECT margin{0, 0, 0, 0};
};

// Guards tips and subclassed. It isn't recursive, and the handlers of the messages sent from here
// take it themselves, so lists are copied under it and it is released before anything is sent.
std::mutex mutex;
std::set<HWND> tips; // the live tooltip windows

// Tool windows subclassed for TTF_SUBCLASS tools: their own procedure and the tooltips listening.
struct Subclass {
    WNDPROC original = nullptr;
    std::vector<HWND> listeners;
};
// One entry per window, shared by the tooltips that listen to it. While SubclassProc is installed
// the entry has to stay, as it alone holds the procedure to call next.
std::map<HWND, Subclass> subclassed;

std::shared_ptr<TipState> StateOf(HWND h) {
    return user::ControlStateOf<TipState>(h);
}

// Delays not set follow the initial one. With a double-click time of 500 ms they are 500 to show,
// 5000 to pop and 100 to show again; setting only the initial delay to 300 gives 300, 3000 and 60.
int Delay(const TipState& st, int which) {
    int base = st.initial >= 0 ? st.initial : static_cast<int>(GetDoubleClickTime());
    switch (which) {
    case TTDT_INITIAL:
        return base;
    case TTDT_AUTOPOP:
        return st.autopop >= 0 ? st.autopop : base * 10;
    case TTDT_RESHOW:
        return st.reshow >= 0 ? st.reshow : base / 5;
    default:
        return base;
    }
}

// A caller's record read up to its cbSize into a whole one; false when it is smaller than the first
// version of the record.
bool ReadInfo(const TTTOOLINFOW* in, TTTOOLINFOW& out) {
    // Cleared first, so fields beyond a shorter caller's record read as zero; it is cleared for a
    // refused record too.
    out = TTTOOLINFOW{};
    if (!in || in->cbSize < TTTOOLINFOW_V1_SIZE)
        return false;
    std::memcpy(&out, in, std::min<size_t>(in->cbSize, sizeof(TTTOOLINFOW)));
    return true;
}

// Drops the earlier form of the text before setting the new one, so a tool doesn't keep, say, a
// resource id next to a string. A null text leaves the tool empty, and Show puts up no tip for
// that.
void SetText(Tool& t, HINSTANCE hinst, LPWSTR text) {
    t.callback = text == LPSTR_TEXTCALLBACKW;
    t.resource = 0;
    t.text.clear();
    if (t.callback)
        return;
    // A pointer whose value fits in 16 bits is a string id, to be loaded from hinst when the text
    // is needed, and must not be read as a string.
    if (text && IS_INTRESOURCE(text)) {
        t.hinst = hinst;
        t.resource = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
        return;
    }
    if (text)
        t.text = text;
}

// At most one tool can match, since TTM_ADDTOOLW refuses a pair of window and id that is already
// there.
int FindTool(const TipState& st, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < st.tools.size(); ++i)
        if (st.tools[i].hwnd == hwnd && st.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The tool a caller's record names (its window and id), -1 when there is none or the record is bad.
int ToolOf(const TipState& st, LPARAM record, TTTOOLINFOW& in) {
    // The record read stays in `in`, from which callers take the new rectangle, text or flags.
    if (!ReadInfo(reinterpret_cast<const TTTOOLINFOW*>(record), in))
        return -1;
    return FindTool(st, in.hwnd, in.uId);
}

// Fills a whole record and then copies only as much as the caller's cbSize covers, so a caller
// with an older, shorter record isn't overrun.
void WriteInfo(const Tool& t, TTTOOLINFOW* out) {
    if (!out || out->cbSize < TTTOOLINFOW_V1_SIZE)
        return;
    TTTOOLINFOW full{};
    full.cbSize = out->cbSize;
    full.uFlags = t.flags;
    full.hwnd = t.hwnd;
    full.uId = t.id;
    full.rect = t.rect;
    full.hinst = t.hinst;
    full.lParam = t.param;
    // Kept aside because the final copy overwrites the caller's record: for plain text the same
    // pointer must go back in it.
    LPWSTR buffer = out->lpszText;
    if (t.callback) {
        full.lpszText = LPSTR_TEXTCALLBACKW;
    } else if (t.resource) {
        full.lpszText = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(t.resource));
    } else {
        full.lpszText = buffer;
        if (buffer && buffer != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(buffer)) {
            // The documented room of the caller's buffer: 80 characters.
            size_t n = std::min(t.text.size(), kCallbackChars - 1);
            std::copy_n(t.text.data(), n, buffer);
            buffer[n] = 0;
        }
    }
    std::memcpy(out, &full, std::min<size_t>(out->cbSize, sizeof(TTTOOLINFOW)));
}

// The text of a tool: its own, a string resource or the owner's answer to TTN_GETDISPINFOW.
std::u16string TextOf(HWND h, Tool& t) {
    if (t.resource) {
        WCHAR buf[1024] = {};
        int n = LoadStringW(t.hinst, t.resource, buf, 1024);
        // A failed load gives 0 characters and so an empty text, which means no tip.
        return std::u16string(buf, static_cast<size_t>(std::max(0, n)));
    }
    if (!t.callback)
        return t.text;
    NMTTDISPINFOW di{};
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFOW;
    // Points at the built-in buffer beforehand, so the owner can either write into szText or set
    // its own pointer; comparing the two afterwards tells which it did.
    di.lpszText = di.szText;
    di.uFlags = t.flags & (TTF_IDISHWND | TTF_RTLREADING);
    di.lParam = t.param;
    user::Send(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&di));
    std::u16string text;
    // A string id counts only together with an instance to load it from, and it is tested first
    // because such a pointer can't be read.
    if (di.hinst && di.lpszText && IS_INTRESOURCE(di.lpszText)) {
        WCHAR buf[1024] = {};
        int n = LoadStringW(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)), buf, 1024);
        text.assign(buf, static_cast<size_t>(std::max(0, n)));
    } else if (di.lpszText == di.szText) {
        // The owner may have filled all 80 characters, so the last is forced to null before the
        // buffer is read as a string.
        di.szText[kCallbackChars - 1] = 0;
        text = di.szText;
    } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(di.lpszText)) {
        text = di.lpszText; // the owner's own string
    }
    // The owner asks for its answer to be kept: the tool turns into one with plain text and isn't
    // asked about again.
    if (di.uFlags & TTF_DI_SETITEM) {
        t.callback = false;
        t.text = text;
    }
    return text;
}

UINT TextFormat(HWND h, const TipState& st) {
    auto w = user::WindowOfQuiet(h);
    UINT f = DT_LEFT | DT_EXPANDTABS;
    if (w && (w->style & TTS_NOPREFIX))
        f |= DT_NOPREFIX;
    // Without a positive maximum width the text stays on one line. TipSize and Paint both take
    // their flags from here; if they differed, the text wouldn't fit the window measured for it.
    f |= st.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    return f;
}

SIZE TipSize(HWND h, const TipState& st, const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    // With no maximum width, the measuring starts from a width large enough not to limit a usual
    // line.
    RECT r{0, 0, st.maxWidth > 0 ? st.maxWidth : 0x7FFF, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(h, st) | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Each side has 1 pixel of border and 2 of padding, so text of 50 by 13 without margins gives
    // a window of 56 by 19. Paint insets the text by the same amounts.
    int cx = r.right - r.left + 2 * (1 + kPad) + st.margin.left + st.margin.right;
    int cy = r.bottom - r.top + 2 * (1 + kPad) + st.margin.top + st.margin.bottom;
    return SIZE{cx, cy};
}

void Pop(HWND h, TipState& st) {
    KillTimer(h, kPopTimer);
    if (st.shown < 0)
        return;
    // A copy, and the state is reset before anything is sent: the owner may change the tools in
    // its TTN_POP handler, and a Pop called from there finds nothing shown and returns.
    Tool t = st.tools[static_cast<size_t>(st.shown)];
    st.shown = -1;
    st.tracking = -1;
    st.shownText.clear();
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    NMHDR nm{h, t.id, TTN_POP};
    user::Send(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&nm));
}

// Shows the tip of tool `index`: at the tracking position for a tracking tool, else below the cursor
// (centred under the tool with TTF_CENTERTIP), kept on the screen.
void Show(HWND h, int index, bool track) {
    // Takes the window and not its state, because the owner runs code during the calls below and
    // may destroy the tooltip; the state is looked up again after them.
    auto st = StateOf(h);
    if (!st || index < 0 || static_cast<size_t>(index) >= st->tools.size())
        return;
    std::u16string text = TextOf(h, st->tools[static_cast<size_t>(index)]);
    st = StateOf(h);
    // The owner may have removed tools while it supplied the text, so the index is checked a
    // second time.
    if (!st || static_cast<size_t>(index) >= st->tools.size())
        return;
    // No text, no tip: one that is already up is taken down.
    if (text.empty()) {
        Pop(h, *st);
        return;
    }
    Tool t = st->tools[static_cast<size_t>(index)];
    st->shown = index;
    st->shownText = text;
    st->tracking = track ? index : -1;
    SIZE size = TipSize(h, *st, text);
    POINT at{st->cursor.x, st->cursor.y + kBelowCursor};
    if (track) {
        at = st->trackPos;
    } else if (t.flags & TTF_CENTERTIP) {
        RECT r = t.rect;
        // A window tool is measured on the screen directly. Any other has its rectangle in client
        // coordinates of its owner, mapped here as two points.
        if (t.flags & TTF_IDISHWND)
            GetWindowRect(reinterpret_cast<HWND>(t.id), &r);
        else
            MapWindowPoints(t.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        // For a tool from 100 to 200 and a tip 60 wide, the left edge is 150 - 30 = 120.
        at = POINT{(r.left + r.right) / 2 - size.cx / 2, r.bottom + 2};
    }
    // A tracking tool with TTF_ABSOLUTE stays exactly where it was put. For the rest, a tip 100
    // wide at x = 1000 on a screen 1024 wide moves to 924; the lower limit is applied last, so a
    // tip larger than the screen starts at 0.
    if (!track || !(t.flags & TTF_ABSOLUTE)) {
        int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
        at.x = std::max<LONG>(0, std::min<LONG>(at.x, sx - size.cx));
        at.y = std::max<LONG>(0, std::min<LONG>(at.y, sy - size.cy));
    }
    // Sized and placed before TTN_SHOW, so the owner can still move it. The later call that shows
    // the window passes SWP_NOMOVE and SWP_NOSIZE and so keeps what the owner chose.
    SetWindowPos(h, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    NMHDR nm{h, t.id, TTN_SHOW};
    // A non-zero answer: the owner placed the tip itself.
    user::Send(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&nm));
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    st = StateOf(h);
    // A tracking tip gets no pop timer; it stays until it is deactivated or popped by a message.
    if (st && !track)
        SetTimer(h, kPopTimer, static_cast<UINT>(Delay(*st, TTDT_AUTOPOP)), nullptr);
}

// The first match in order of adding wins where tools overlap. Tracking tools are passed over, as
// they show on request and not by the mouse.
int ToolAt(const TipState& st, HWND window, POINT client) {
    for (size_t i = 0; i < st.tools.size(); ++i) {
        const Tool& t = st.tools[i];
        if (t.flags & TTF_TRACK)
            continue;
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == window)
                return static_cast<int>(i);
        } else if (t.hwnd == window && PtInRect(&t.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether the cursor is still over a tool: the tooltip sees only the tool window's own mouse messages,
// so leaving it is found by looking where the cursor is.
bool StillOver(const Tool& t) {
    POINT p;
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    if (t.flags & TTF_IDISHWND) {
        HWND tool = reinterpret_cast<HWND>(t.id);
        // A child of a window tool still counts as the tool. For a rectangle, the cursor must be
        // directly over the owner, so a child lying on top of the rectangle counts as having left
        // it.
        return under == tool || IsChild(tool, under);
    }
    if (under != t.hwnd)
        return false;
    ScreenToClient(t.hwnd, &p);
    return PtInRect(&t.rect, p) != FALSE;
}

void Relay(HWND h, TipState& st, const MSG& m) {
    switch (m.message) {
    case WM_MOUSEMOVE: {
        POINT client{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
        POINT screen = client;
        ClientToScreen(m.hwnd, &screen);
        // Recorded even while the tooltip is inactive, since Show places the tip by it.
        st.cursor = screen;
        if (!st.active)
            return;
        int found = ToolAt(st, m.hwnd, client);
        // Moves within the same tool end here, so the delay runs from entering the tool and isn't
        // restarted, and a tip held back by a click stays back.
        if (found == st.hot)
            return;
        st.hot = found;
        st.suppressed = false;
        KillTimer(h, kShowTimer);
        // Read before Pop clears it: going straight from a tool with its tip up to another uses
        // the shorter reshow delay, 100 ms instead of 500 with the defaults above.
        bool wasShown = st.shown >= 0 && st.tracking < 0;
        if (wasShown)
            Pop(h, st);
        if (found >= 0) {
            SetTimer(h, kShowTimer, static_cast<UINT>(Delay(st, wasShown ? TTDT_RESHOW : TTDT_INITIAL)),
                     nullptr);
            SetTimer(h, kLeaveTimer, kLeaveCheck, nullptr);
        } else {
            KillTimer(h, kLeaveTimer);
        }
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        KillTimer(h, kShowTimer);
        // Lasts until the hot tool changes or the leave check finds the cursor gone. Tracking tips
        // stay up through clicks.
        st.suppressed = true;
        if (st.tracking < 0)
            Pop(h, st);
        return;
    default:
        return;
    }
}

LRESULT CALLBACK SubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC original = nullptr;
    std::vector<HWND> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = subclassed.find(h);
        if (it == subclassed.end())
            return DefWindowProcW(h, msg, wParam, lParam);
        original = it->second.original;
        listeners = it->second.listeners;
        // The entry goes with the window's last message. Handles are reused, and with a stale
        // entry Listen would take a new window for one already subclassed and install nothing.
        if (msg == WM_NCDESTROY)
            subclassed.erase(it);
    }
    if (msg == WM_NCDESTROY)
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) {
        MSG m{h, msg, wParam, lParam, GetTickCount(), {0, 0}};
        for (HWND tip : listeners)
            user::Send(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    return CallWindowProcW(original, h, msg, wParam, lParam);
}

void Listen(HWND tip, HWND window) {
    if (!IsWindow(window))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = subclassed.find(window);
    // The procedure is replaced only once per window. A second time, SubclassProc would be saved
    // as the original and would call itself without end.
    if (it == subclassed.end()) {
        Subclass s;
        s.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        it = subclassed.emplace(window, s).first;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    }
    // A tooltip is listed once however many of its tools share the window; otherwise it would get
    // each mouse message several times.
    if (std::find(it->second.listeners.begin(), it->second.listeners.end(), tip) ==
        it->second.listeners.end())
        it->second.listeners.push_back(tip);
}

void StopListening(HWND tip, HWND window) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = subclassed.find(window);
    if (it == subclassed.end())
        return;
    auto& l = it->second.listeners;
    l.erase(std::remove(l.begin(), l.end(), tip), l.end());
    // If someone else has subclassed the window since, their procedure still leads to
    // SubclassProc, so both it and the entry are left in place, with no listeners.
    if (l.empty() && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == SubclassProc) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        subclassed.erase(it);
    }
}

HWND ListenedWindow(const Tool& t) {
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
}

void RemoveTool(HWND h, TipState& st, int index) {
    // Pop comes before the erase because it reads the shown tool from the vector.
    if (index == st.shown)
        Pop(h, st);
    Tool t = st.tools[static_cast<size_t>(index)];
    st.tools.erase(st.tools.begin() + index);
    // Keeps the indexes on the same tools: after removing tool 1, an index of 3 becomes 2, 1
    // becomes -1 and 0 stays.
    auto fix = [index](int& i) {
        if (i == index)
            i = -1;
        else if (i > index)
            --i;
    };
    fix(st.hot);
    fix(st.shown);
    fix(st.tracking);
    if (t.flags & TTF_SUBCLASS) {
        // The window is let go only when no other tool of this tooltip listens to it.
        bool still = false;
        for (const auto& o : st.tools)
            still |= (o.flags & TTF_SUBCLASS) && ListenedWindow(o) == ListenedWindow(t);
        if (!still)
            StopListening(h, ListenedWindow(t));
    }
}

void Paint(HWND h, HDC dc) {
    auto st = StateOf(h);
    if (!st)
        return;
    RECT r;
    GetClientRect(h, &r);
    // CLR_DEFAULT is resolved at each paint and not when it is set, so a changed system colour
    // shows at the next paint.
    COLORREF bk = st->bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : st->bk;
    HBRUSH b = CreateSolidBrush(bk);
    FillRect(dc, &r, b);
    DeleteObject(b);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT text{r.left + 1 + kPad + st->margin.left, r.top + 1 + kPad + st->margin.top,
              r.right - 1 - kPad - st->margin.right, r.bottom - 1 - kPad - st->margin.bottom};
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, st->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : st->fg);
    DrawTextW(dc, st->shownText.c_str(), static_cast<int>(st->shownText.size()), &text, TextFormat(h, *st));
    SelectObject(dc, old);
}

} // namespace

std::vector<ShownTip> ShownTips() {
    // The handles are copied so that the lock isn't held during the window calls below. A tooltip
    // may go in between, so each one's state is tested again.
    std::vector<HWND> live;
    {
        std::lock_guard<std::mutex> lock(mutex);
        live.assign(tips.begin(), tips.end());
    }
    std::vector<ShownTip> out;
    for (HWND h : live) {
        auto st = StateOf(h);
        if (!st || st->shown < 0 || !IsWindowVisible(h))
            continue;
        const Tool& t = st->tools[static_cast<size_t>(st->shown)];
        ShownTip tip;
        tip.tooltip = h;
        tip.toolWindow = t.hwnd;
        tip.toolId = t.id;
        tip.text = st->shownText;
        GetWindowRect(h, &tip.rect);
        out.push_back(tip);
    }
    return out;
}

LRESULT CALLBACK TooltipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = user::WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    switch (msg) {
    case WM_CREATE: {
        std::lock_guard<std::mutex> lock(mutex);
        tips.insert(h);
        w->exStyle |= WS_EX_TOPMOST;
        return 0;
    }
    case WM_DESTROY: {
        KillTimer(h, kShowTimer);
        KillTimer(h, kPopTimer);
        KillTimer(h, kLeaveTimer);
        // StopListening takes the mutex itself, so it has to run before the lock below. A window
        // listed twice does no harm: the second call finds no listener to remove.
        std::vector<HWND> windows;
        for (const auto& t : st->tools)
            if (t.flags & TTF_SUBCLASS)
                windows.push_back(ListenedWindow(t));
        for (HWND x : windows)
            StopListening(h, x);
        std::lock_guard<std::mutex> lock(mutex);
        tips.erase(h);
        return 0;
    }
    case WM_NCHITTEST:
        // Lets the mouse through to the tool's window underneath, so a tip doesn't take clicks or
        // moves meant for it.
        return HTTRANSPARENT;
    case TTM_ADDTOOLW: {
        TTTOOLINFOW in;
        if (!ReadInfo(reinterpret_cast<const TTTOOLINFOW*>(lParam), in))
            return FALSE;
        if (FindTool(*st, in.hwnd, in.uId) >= 0)
            return FALSE;
        Tool t;
        t.flags = in.uFlags;
        t.hwnd = in.hwnd;
        t.id = in.uId;
        t.rect = in.rect;
        t.hinst = in.hinst;
        t.param = in.lParam;
        SetText(t, in.hinst, in.lpszText);
        st->tools.push_back(t);
        if (t.flags & TTF_SUBCLASS)
            Listen(h, ListenedWindow(t));
        return TRUE;
    }
    case TTM_DELTOOLW: {
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i >= 0)
            RemoveTool(h, *st, i);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i >= 0)
            st->tools[static_cast<size_t>(i)].rect = in.rect;
        return 0;
    }
    case TTM_SETTOOLINFOW: {
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i < 0)
            return 0;
        Tool& t = st->tools[static_cast<size_t>(i)];
        t.flags = in.uFlags;
        t.rect = in.rect;
        t.hinst = in.hinst;
        // The first version of the record ends before lParam, which ReadInfo then leaves at zero;
        // the tool's own value is kept in that case.
        t.param = in.cbSize >= TTTOOLINFOW_V2_SIZE ? in.lParam : t.param;
        SetText(t, in.hinst, in.lpszText);
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i < 0)
            return 0;
        SetText(st->tools[static_cast<size_t>(i)], in.hinst, in.lpszText);
        // A tip that is up is shown again to measure and place it for the new text, still as a
        // tracking tip if it was one.
        if (st->shown == i)
            Show(h, i, st->tracking == i);
        return 0;
    }
    case TTM_GETTOOLINFOW:
    case TTM_GETTEXTW: {
        auto io = reinterpret_cast<TTTOOLINFOW*>(lParam);
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i < 0)
            return FALSE;
        Tool& t = st->tools[static_cast<size_t>(i)];
        if (msg == TTM_GETTOOLINFOW) {
            WriteInfo(t, io);
            return TRUE;
        }
        if (io->lpszText && !IS_INTRESOURCE(io->lpszText) && io->lpszText != LPSTR_TEXTCALLBACKW) {
            std::u16string text = TextOf(h, t);
            // wParam is the buffer's size in characters, 80 when it is 0. It is at least 1 here,
            // so room - 1 can't wrap; a room of 10 takes 9 characters and the null.
            size_t room = wParam ? static_cast<size_t>(wParam) : kCallbackChars;
            size_t n = std::min(text.size(), room - 1);
            std::copy_n(text.data(), n, io->lpszText);
            io->lpszText[n] = 0;
        }
        return TRUE;
    }
    case TTM_ENUMTOOLSW: {
        // Running past the end returns FALSE, which is how callers such as the tab control's
        // SyncTools know they are done.
        if (wParam >= st->tools.size())
            return FALSE;
        WriteInfo(st->tools[wParam], reinterpret_cast<TTTOOLINFOW*>(lParam));
        return TRUE;
    }
    case TTM_GETCURRENTTOOLW:
        if (st->shown < 0)
            return FALSE;
        WriteInfo(st->tools[static_cast<size_t>(st->shown)], reinterpret_cast<TTTOOLINFOW*>(lParam));
        return TRUE;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(st->tools.size());
    case TTM_HITTESTW: {
        auto hit = reinterpret_cast<TTHITTESTINFOW*>(lParam);
        if (!hit)
            return FALSE;
        int i = ToolAt(*st, hit->hwnd, hit->pt);
        if (i < 0)
            return FALSE;
        // The caller must have set cbSize in hit->ti; WriteInfo writes nothing for one below the
        // first version, though the answer is still TRUE.
        WriteInfo(st->tools[static_cast<size_t>(i)], &hit->ti);
        return TRUE;
    }
    case TTM_RELAYEVENT:
        if (auto m = reinterpret_cast<const MSG*>(lParam))
            Relay(h, *st, *m);
        return 0;
    case TTM_ACTIVATE:
        st->active = wParam != 0;
        if (!st->active) {
            // Stops a tip that is waiting as well as the one shown, tracking or not.
            KillTimer(h, kShowTimer);
            Pop(h, *st);
        }
        return 0;
    case TTM_SETDELAYTIME: {
        // A signed 16-bit value: -1 returns a delay to its default. With TTDT_AUTOMATIC, 300 sets
        // 300, 3000 and 60, and a negative value resets all three.
        int v = static_cast<short>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_AUTOMATIC:
            st->initial = v;
            st->autopop = v >= 0 ? v * 10 : -1;
            st->reshow = v >= 0 ? v / 5 : -1;
            break;
        case TTDT_INITIAL:
            st->initial = v;
            break;
        case TTDT_AUTOPOP:
            st->autopop = v;
            break;
        case TTDT_RESHOW:
            st->reshow = v;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        return Delay(*st, static_cast<int>(wParam));
    case TTM_SETMAXTIPWIDTH: {
        int old = st->maxWidth;
        // Only stored: a tip that is up isn't measured again until Show runs, for example through
        // TTM_UPDATE.
        st->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return st->maxWidth;
    case TTM_SETTIPBKCOLOR:
    case TTM_SETTIPTEXTCOLOR:
        (msg == TTM_SETTIPBKCOLOR ? st->bk : st->fg) = static_cast<COLORREF>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return st->bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : st->bk;
    case TTM_GETTIPTEXTCOLOR:
        return st->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : st->fg;
    case TTM_SETMARGIN:
        if (auto r = reinterpret_cast<const RECT*>(lParam))
            st->margin = *r;
        return 0;
    case TTM_GETMARGIN:
        if (auto r = reinterpret_cast<RECT*>(lParam))
            *r = st->margin;
        return 0;
    case TTM_TRACKACTIVATE: {
        TTTOOLINFOW in;
        int i = ToolOf(*st, lParam, in);
        if (i < 0 || !(st->tools[static_cast<size_t>(i)].flags & TTF_TRACK))
            return 0;
        // Deactivating a tool whose tip isn't the tracked one leaves the tip that is up alone.
        if (wParam)
            Show(h, i, true);
        else if (st->tracking == i)
            Pop(h, *st);
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Stored even when nothing is tracked, so the position can be sent before
        // TTM_TRACKACTIVATE. While a tip is tracked, each move goes through Show and so asks a
        // callback tool for its text again.
        st->trackPos = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (st->tracking >= 0)
            Show(h, st->tracking, true);
        return 0;
    case TTM_POP:
        // The hot tool is left as it is, so moving on within it doesn't bring the tip back; the
        // mouse has to leave and return.
        KillTimer(h, kShowTimer);
        Pop(h, *st);
        return 0;
    case TTM_POPUP:
        // Shows the hot tool's tip at once, without the delay and without looking at active or
        // suppressed.
        if (st->hot >= 0)
            Show(h, st->hot, false);
        return 0;
    case TTM_UPDATE:
        if (st->shown >= 0)
            Show(h, st->shown, st->tracking == st->shown);
        return 0;
    case TTM_WINDOWFROMPOINT:
        if (auto p = reinterpret_cast<const POINT*>(lParam))
            return reinterpret_cast<LRESULT>(WindowFromPoint(*p));
        return 0;
    case WM_TIMER:
        // Handled before the KillTimer below, as this timer must go on ticking while the cursor is
        // over the tool.
        if (wParam == kLeaveTimer) {
            if (st->hot >= 0 && !StillOver(st->tools[static_cast<size_t>(st->hot)])) {
                // Forgetting the hot tool makes the next move over it count as entering, so the
                // delay starts anew.
                st->hot = -1;
                st->suppressed = false;
                KillTimer(h, kShowTimer);
                KillTimer(h, kLeaveTimer);
                if (st->tracking < 0)
                    Pop(h, *st);
            }
            return 0;
        }
        // Window timers repeat, so this makes the show and pop timers fire once. After an auto-pop
        // the hot tool stays set, and the tip doesn't return while the mouse stays on it.
        KillTimer(h, wParam);
        if (wParam == kShowTimer && st->hot >= 0 && !st->suppressed && st->active)
            Show(h, st->hot, false);
        else if (wParam == kPopTimer && st->tracking < 0)
            Pop(h, *st);
        return 0;
    default:
        return user::ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::comctl
