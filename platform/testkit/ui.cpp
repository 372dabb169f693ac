// Test kit for windows and dialogs (see testkit/ui.hpp).
#include <commctrl.h>
#include <prsht.h>

#include <winplat/propsheet.hpp>
#include <testkit/ui.hpp>

#include <winplat/comctl.hpp>
#include <winplat/comdlg.hpp>
#include <winplat/hooks.hpp>
#include <winplat/text.hpp>
#include <winplat/user.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testkit {

namespace {

// Returns null for a message not listed; Describe then prints its number in hexadecimal.
const char* MessageName(UINT msg) {
    switch (msg) {
// The # operator takes the argument before macro expansion, so one entry yields both the value for
// the case and the name as text. Two names with the same value would not compile, as the cases
// would clash.
#define NAME(m)                                                                                              \
    case m:                                                                                                  \
        return #m;
        NAME(WM_CREATE)
        NAME(WM_DESTROY)
        NAME(WM_MOVE)
        NAME(WM_SIZE)
        NAME(WM_ACTIVATE)
        NAME(WM_SETFOCUS)
        NAME(WM_KILLFOCUS)
        NAME(WM_ENABLE)
        NAME(WM_SETREDRAW)
        NAME(WM_SETTEXT)
        NAME(WM_GETTEXT)
        NAME(WM_GETTEXTLENGTH)
        NAME(WM_PAINT)
        NAME(WM_CLOSE)
        NAME(WM_ERASEBKGND)
        NAME(WM_SHOWWINDOW)
        NAME(WM_CANCELMODE)
        NAME(WM_GETMINMAXINFO)
        NAME(WM_DRAWITEM)
        NAME(WM_MEASUREITEM)
        NAME(WM_DELETEITEM)
        NAME(WM_SETFONT)
        NAME(WM_GETFONT)
        NAME(WM_NEXTDLGCTL)
        NAME(WM_WINDOWPOSCHANGING)
        NAME(WM_WINDOWPOSCHANGED)
        NAME(WM_NOTIFY)
        NAME(WM_HELP)
        NAME(WM_CONTEXTMENU)
        NAME(WM_STYLECHANGING)
        NAME(WM_STYLECHANGED)
        NAME(WM_NCCREATE)
        NAME(WM_NCDESTROY)
        NAME(WM_NCCALCSIZE)
        NAME(WM_NCHITTEST)
        NAME(WM_NCPAINT)
        NAME(WM_NCACTIVATE)
        NAME(WM_GETDLGCODE)
        NAME(WM_NCLBUTTONDOWN)
        NAME(WM_KEYDOWN)
        NAME(WM_KEYUP)
        NAME(WM_CHAR)
        NAME(WM_SYSKEYDOWN)
        NAME(WM_SYSKEYUP)
        NAME(WM_SYSCHAR)
        NAME(WM_INITDIALOG)
        NAME(WM_COMMAND)
        NAME(WM_SYSCOMMAND)
        NAME(WM_TIMER)
        NAME(WM_HSCROLL)
        NAME(WM_VSCROLL)
        NAME(WM_ENTERIDLE)
        NAME(WM_CTLCOLORMSGBOX)
        NAME(WM_CTLCOLOREDIT)
        NAME(WM_CTLCOLORLISTBOX)
        NAME(WM_CTLCOLORBTN)
        NAME(WM_CTLCOLORDLG)
        NAME(WM_CTLCOLORSCROLLBAR)
        NAME(WM_CTLCOLORSTATIC)
        NAME(WM_MOUSEMOVE)
        NAME(WM_LBUTTONDOWN)
        NAME(WM_LBUTTONUP)
        NAME(WM_LBUTTONDBLCLK)
        NAME(WM_RBUTTONDOWN)
        NAME(WM_RBUTTONUP)
        NAME(WM_MOUSEWHEEL)
        NAME(WM_PARENTNOTIFY)
        NAME(WM_CAPTURECHANGED)
        NAME(WM_CUT)
        NAME(WM_COPY)
        NAME(WM_PASTE)
        NAME(WM_CLEAR)
#undef NAME
    default:
        return nullptr;
    }
}

// The same code means different things for different classes: 1 is BN_PAINT from a button but
// LBN_SELCHANGE from a list box. Null means no name is known, and Describe prints the number
// instead.
const char* NotificationName(const std::u16string& cls, UINT code) {
    if (cls == u"Button") {
        // The tables here are indexed by the code itself, so their order is fixed and each bound
        // must equal the number of entries.
        static const char* names[] = {"BN_CLICKED", "BN_PAINT",         "BN_HILITE",   "BN_UNHILITE",
                                      "BN_DISABLE", "BN_DOUBLECLICKED", "BN_SETFOCUS", "BN_KILLFOCUS"};
        return code < 8 ? names[code] : nullptr;
    }
    if (cls == u"Edit") {
        switch (code) {
        case EN_SETFOCUS:
            return "EN_SETFOCUS";
        case EN_KILLFOCUS:
            return "EN_KILLFOCUS";
        case EN_CHANGE:
            return "EN_CHANGE";
        case EN_UPDATE:
            return "EN_UPDATE";
        case EN_MAXTEXT:
            return "EN_MAXTEXT";
        case EN_HSCROLL:
            return "EN_HSCROLL";
        case EN_VSCROLL:
            return "EN_VSCROLL";
        default:
            return nullptr;
        }
    }
    if (cls == u"ListBox") {
        // No list box notification has code 0, hence the null. LBN_ERRSPACE, which is -2, arrives
        // as 65534 and falls outside the bound.
        static const char* names[] = {nullptr,         "LBN_SELCHANGE", "LBN_DBLCLK",
                                      "LBN_SELCANCEL", "LBN_SETFOCUS",  "LBN_KILLFOCUS"};
        return code < 6 ? names[code] : nullptr;
    }
    if (cls == u"ComboBox") {
        static const char* names[] = {nullptr,         "CBN_SELCHANGE",  "CBN_DBLCLK",      "CBN_SETFOCUS",
                                      "CBN_KILLFOCUS", "CBN_EDITCHANGE", "CBN_EDITUPDATE",  "CBN_DROPDOWN",
                                      "CBN_CLOSEUP",   "CBN_SELENDOK",   "CBN_SELENDCANCEL"};
        return code < 11 ? names[code] : nullptr;
    }
    if (cls == u"Static") {
        static const char* names[] = {"STN_CLICKED", "STN_DBLCLK", "STN_ENABLE", "STN_DISABLE"};
        return code < 4 ? names[code] : nullptr;
    }
    return nullptr;
}

// The buffer starts zeroed, so a window that no longer exists gives an empty name, which matches
// no class.
std::u16string ClassOf(HWND h) {
    WCHAR buf[64] = {};
    GetClassNameW(h, buf, 64);
    return buf;
}

Ui* g_ui = nullptr;

// Three bytes per pixel in the order red, green, blue, row after row: in a picture 10 wide, pixel
// (2, 1) starts at (1 * 10 + 2) * 3 = 36. ToRgb turns the bitmap's own pixel value into a COLORREF
// first.
Picture FromBitmap(const winplat::gdi::Bitmap& b) {
    Picture p;
    p.width = b.width;
    p.height = b.height;
    p.rgb.resize(static_cast<size_t>(b.width) * b.height * 3);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            COLORREF c = b.ToRgb(b.Get(x, y));
            size_t i = (static_cast<size_t>(y) * b.width + x) * 3;
            p.rgb[i] = GetRValue(c);
            p.rgb[i + 1] = GetGValue(c);
            p.rgb[i + 2] = GetBValue(c);
        }
    return p;
}

// The way back from FromBitmap: each colour is converted to the pixel value of a 32-bit bitmap,
// which is then written as PNG.
bool WritePicture(const Picture& p, const std::string& path) {
    auto b = winplat::gdi::MakeBitmap(p.width, p.height, 32, true);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            b->Set(x, y, b->FromRgb(p.At(x, y)));
    return winplat::gdi::WriteBitmapPng(*b, path);
}

// In client coordinates, as ClickAt expects: a client area of 75 by 23 gives (37, 11).
POINT Centre(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A combo box's open list is a top-level window of its own, not a child of the combo box, so it
// has to be searched for by class.
HWND DroppedList() {
    for (HWND h : winplat::user::TopLevelWindows())
        if (IsWindowVisible(h) && ClassOf(h) == u"ComboLBox")
            return h;
    return nullptr;
}

} // namespace

// The callbacks below capture `this`, so the object must stay alive until the destructor has
// replaced them with empty ones.
Ui::Ui(std::function<void(const std::string&)> onFailure) : onFailure_(std::move(onFailure)) {
    if (!onFailure_)
        onFailure_ = [](const std::string& s) { std::fprintf(stderr, "ui: %s\n", s.c_str()); };
    // A clock the test has already fixed is left alone. fixedClock_ records which case it was, so
    // that the destructor frees only a clock fixed here.
    if (!winplat::ClockIsFixed()) {
        winplat::SetFixedClock(int64_t{133500000000000000}); // 2024-01-15 in FILETIME units
        fixedClock_ = true;
    }
    g_ui = this;
    winplat::user::SetMessageObserver([this](HWND h, UINT m, WPARAM w, LPARAM l) {
        // These never reach the log: they are queries and idle notices that come along while other
        // input is handled.
        if (m == WM_GETDLGCODE || m == WM_NCHITTEST || m == WM_ENTERIDLE)
            return;
        log_.push_back(Entry{h, m, w, l});
    });
    winplat::user::SetModalIdleHook([this](HWND d, int id) { return Idle(d, id); });
    winplat::user::SetModalOpenHook([this](HWND d, int id) { Opened(d, id); });
    // Each answer is used once, in order. An empty queue returns nullopt, which leaves the box to
    // its default button.
    winplat::user::SetMessageBoxAnswer([this](const winplat::user::MessageBoxRecord&) -> std::optional<int> {
        if (answers_.empty())
            return std::nullopt;
        int a = answers_.front();
        answers_.pop_front();
        return a;
    });
    winplat::user::SetPopupMenuAnswer([this](HMENU) -> UINT {
        // 0 stands for a menu closed without a choice.
        if (menuCommands_.empty())
            return 0;
        UINT c = menuCommands_.front();
        menuCommands_.pop_front();
        return c;
    });
    winplat::comdlg::SetColorAnswer(
        [this](const winplat::comdlg::ColorRequest&) -> std::optional<winplat::comdlg::ColorAnswer> {
            // Two cases cancel the chooser: no answer left, or a queued nullopt. The queued one
            // must be taken off, or it would cancel every later chooser as well.
            if (colors_.empty() || !colors_.front()) {
                if (!colors_.empty())
                    colors_.pop_front();
                return std::nullopt;
            }
            winplat::comdlg::ColorAnswer a;
            a.color = *colors_.front();
            colors_.pop_front();
            return a;
        });
    winplat::comdlg::SetFileAnswer(
        [this](const winplat::comdlg::FileRequest&, int) -> std::optional<winplat::comdlg::FileAnswer> {
            if (files_.empty())
                return std::nullopt;
            // The answer leaves the queue before its path is looked at, so a Cancel uses up its
            // place and the next try gets the next answer.
            FileDialogAnswer next = std::move(files_.front());
            files_.pop_front();
            if (!next.path)
                return std::nullopt;
            winplat::comdlg::FileAnswer a;
            a.path = *next.path;
            a.filterIndex = next.filterIndex;
            // `next` ends with this call, so the action is moved into the new function. Of the two
            // windows passed in, only the hook's dialog goes on to the test.
            if (next.act)
                a.act = [this, act = std::move(next.act)](HWND, HWND hookDialog) { act(*this, hookDialog); };
            return a;
        });
    winplat::comdlg::SetFolderAnswer(
        [this](const winplat::comdlg::FolderRequest&, int) -> std::optional<std::u16string> {
            if (folders_.empty())
                return std::nullopt;
            // The queue holds optionals, so a queued nullopt is returned as it is and cancels,
            // just as an empty queue does.
            std::optional<std::u16string> next = std::move(folders_.front());
            folders_.pop_front();
            return next;
        });
    // These records are kept outside the object; without clearing them, MessageBoxes would also
    // report boxes from before this Ui.
    winplat::comdlg::ClearColorRequests();
    winplat::comdlg::ClearFileRequests();
    winplat::comdlg::ClearFolderRequests();
    winplat::user::ClearMessageBoxes();
}

Ui::~Ui() {
    // The windows go while the callbacks are still in place and the log still exists. IsWindow is
    // asked each time because destroying an owner also destroys the windows it owns.
    for (HWND h : winplat::user::TopLevelWindows())
        if (IsWindow(h))
            DestroyWindow(h);
    // The callbacks hold a pointer to this object and must not outlive it.
    winplat::user::SetMessageObserver({});
    winplat::user::SetModalIdleHook({});
    winplat::user::SetModalOpenHook({});
    winplat::user::SetMessageBoxAnswer({});
    winplat::user::SetPopupMenuAnswer({});
    winplat::comdlg::SetColorAnswer({});
    winplat::comdlg::SetFileAnswer({});
    winplat::comdlg::SetFolderAnswer({});
    if (fixedClock_)
        winplat::SetFixedClock(std::nullopt);
    g_ui = nullptr;
}

// A null target is dropped here because PostMessageW would put the message into the thread's queue
// without a window. Input is posted, not sent, so that it passes through the dialog handling in
// Pump.
void Ui::PostInput(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (target)
        PostMessageW(target, msg, wParam, lParam);
}

// Runs until the queue is empty. A message is offered to a sheet's frame first, then to the dialog
// manager, and only what neither takes is translated and dispatched.
void Ui::Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Put back for the loop outside, which has to see it too. Pump must return at once, or
            // it would fetch the same WM_QUIT again without end.
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        // Input is mostly addressed to a control, while the dialog manager needs the dialog
        // itself. A message without a window has no root and is simply dispatched.
        HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
        auto rw = winplat::user::WindowOfQuiet(root);
        // A sheet's frame takes its messages as a sheet's loop gives them (PSM_ISDIALOGMESSAGE).
        if (rw && winplat::comctl::IsSheetFrame(root) &&
            SendMessageW(root, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m)))
            continue;
        // True means the message has been handled in full; dispatching it again would deliver it
        // twice.
        if (rw && rw->isDialog && IsDialogMessageW(root, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void Ui::Advance(DWORD ms) {
    // Step by step, so that a timer fires once for each of its periods.
    while (ms > 0) {
        // 25 ms run as 10, 10 and 5, each followed by Pump. An Advance of 0 does not pump at all.
        DWORD step = std::min<DWORD>(ms, 10);
        winplat::AdvanceFixedClock(step);
        ms -= step;
        Pump();
    }
}

void Ui::MoveMouse(HWND window, POINT client) {
    if (!IsWindow(window))
        return;
    POINT screen = client;
    ClientToScreen(window, &screen);
    // The cursor is placed before the message is handled, so that code which asks for its position
    // finds the same point. The message goes to `window` itself, whatever window has the capture.
    SetCursorPos(screen.x, screen.y);
    PostInput(window, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    Pump();
}

std::vector<ShownTooltip> Ui::ShownTooltips() {
    std::vector<ShownTooltip> out;
    for (const auto& t : winplat::comctl::ShownTips())
        out.push_back(ShownTooltip{t.tooltip, t.toolWindow, t.toolId, t.text, t.rect});
    return out;
}

// Sends one half of the click, lets it take full effect, then sends the other half to whichever
// window should have it by then.
void Ui::ClickAt(HWND window, POINT client) {
    if (!IsWindow(window))
        return;
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    // Handlers that read the key state during the press must find the button down, so it is set
    // before the message and reset after it was handled.
    winplat::user::SetKeyDown(VK_LBUTTON, true);
    PostInput(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    // The press must be handled before the release is addressed: it may set the capture, or close
    // the window.
    Pump();
    winplat::user::SetKeyDown(VK_LBUTTON, false);
    // The button goes up where the capture is, in its coordinates.
    HWND to = GetCapture() ? GetCapture() : window;
    if (!IsWindow(to))
        return;
    // The same point on the screen, in the other window's terms: (5, 5) in a client area at (100,
    // 100) is (105, 105) on the screen, and (15, 25) in one at (90, 80).
    POINT p = screen;
    ScreenToClient(to, &p);
    PostInput(to, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
}

// ClickItem passes on what GetDlgItem finds, so an id the dialog lacks clicks nothing and raises
// no error.
void Ui::Click(HWND control) {
    if (!control)
        return;
    ClickAt(control, Centre(control));
}

void Ui::RightClick(HWND control) {
    if (!IsWindow(control))
        return;
    POINT c = Centre(control), screen = c;
    ClientToScreen(control, &screen);
    SetCursorPos(screen.x, screen.y);
    // Unlike in ClickAt, press and release are queued together, so both go to the control, and the
    // button's key state is not touched.
    PostInput(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(c.x, c.y));
    PostInput(control, WM_RBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    Pump();
}

// A click outside the client area carries screen coordinates. For a window with its right edge at
// 400 and its top at 100, a frame of 3 and a caption of 20, the point is (400 - 3 - 3 - 10, 100 +
// 3 + 10) = (384, 113).
void Ui::ClickClose(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // The close box sits at the right end of the caption.
    int cap = GetSystemMetrics(SM_CYCAPTION);
    POINT p{r.right - 3 - GetSystemMetrics(SM_CXDLGFRAME) - cap / 2,
            r.top + GetSystemMetrics(SM_CYDLGFRAME) + cap / 2};
    // The window itself tells what lies at the point, and that answer goes along as wParam. Only
    // HTCLOSE stands for the close box.
    LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    PostInput(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y));
    Pump();
}

// Goes to the focus window, or to the active window when nothing has the focus; with neither,
// PostInput drops the messages.
void Ui::Key(UINT vk) {
    HWND focus = GetFocus();
    if (!focus)
        focus = GetActiveWindow();
    // With Alt held the keys are system keys, as the keyboard sends them.
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    winplat::user::SetKeyDown(vk, true);
    // The low 1 in lParam is the repeat count, and bit 29 says that Alt is held.
    PostInput(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? 0x20000001 : 1);
    Pump();
    winplat::user::SetKeyDown(vk, false);
    // The press may have moved the focus, as Tab does, or closed the window. The release goes to
    // the window that has the focus now, and is dropped if that no longer exists. Its lParam adds
    // bits 30 and 31, which mark a key that was down and is let go.
    HWND now = GetFocus() ? GetFocus() : focus;
    if (IsWindow(now))
        PostInput(now, alt ? WM_SYSKEYUP : WM_KEYUP, vk,
                  static_cast<LPARAM>(alt ? 0xE0000001u : 0xC0000001u));
    Pump();
}

// The modifier sends no message of its own; it only counts as held while Key runs. With VK_MENU,
// Key finds it held and sends system key messages.
void Ui::KeyWith(UINT modifier, UINT vk) {
    winplat::user::SetKeyDown(modifier, true);
    Key(vk);
    winplat::user::SetKeyDown(modifier, false);
}

void Ui::Type(const std::u16string& text) {
    for (char16_t c : text) {
        // Asked again for each character, since handling one may move the focus. Once nothing has
        // the focus, the rest of the text is dropped. No WM_KEYDOWN is sent.
        HWND focus = GetFocus();
        if (!focus)
            return;
        PostInput(focus, WM_CHAR, c, 1);
        Pump();
    }
}

void Ui::TypeInto(HWND dialog, int id, const std::u16string& text) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return;
    // With TRUE, wParam is the control's handle. Going through the dialog, rather than calling
    // SetFocus, lets it keep its default button in step.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
    // 0 and -1 select the whole text, so the first character typed replaces it. An empty `text`
    // types nothing and leaves the old content selected.
    SendMessageW(c, EM_SETSEL, 0, -1);
    Type(text);
}

void Ui::SetText(HWND dialog, int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
    Pump();
}

void Ui::Check(HWND dialog, int id, bool checked) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return;
    // Only BST_CHECKED counts as checked: an undetermined box passes for unchecked and is not
    // clicked when `checked` is false. There is one click at most, and the result is not read
    // back.
    bool now = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (now != checked)
        Click(c);
}

// Finds the list or tab to use by the control's class, then clicks the middle of the item. A
// control of another class, or an index the control refuses, leaves the selection as it is.
void Ui::Select(HWND dialog, int id, int index) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return;
    std::u16string cls = ClassOf(c);
    HWND list = c;
    if (cls == u"ComboBox") {
        // A list that is already open must not be clicked, as the click would close it.
        if (!SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0)) {
            RECT r;
            GetClientRect(c, &r);
            // The point lies 8 pixels in from the right edge, at half height: (112, 12) for a
            // client area of 120 by 24.
            ClickAt(c, POINT{r.right - 8, (r.top + r.bottom) / 2});
        }
        list = DroppedList();
        if (!list)
            return;
    } else if (cls == u"SysTabControl32") {
        // A tab control: a click on its tab `index`.
        RECT r{};
        // The message fails for an index without a tab, and then nothing is clicked.
        if (SendMessageW(c, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            ClickAt(c, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return;
    } else if (cls != u"ListBox") {
        return;
    }
    // A user scrolls the item into view before clicking it.
    RECT item{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) ==
        LB_ERR)
        return;
    RECT client;
    GetClientRect(list, &client);
    // An item cut off at the edge counts as out of view: one from 96 to 112 in a client area 100
    // high is scrolled first.
    if (item.top < 0 || item.bottom > client.bottom) {
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        // Near the end of the list the item cannot become the top one, so its new place is read
        // again rather than taken to be the first row.
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    ClickAt(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
}

void Ui::CancelDrop(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return;
    // The click opens a closed list only; on an open one it would close the list before the
    // Escape.
    if (!SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0)) {
        RECT r;
        GetClientRect(c, &r);
        ClickAt(c, POINT{r.right - 8, (r.top + r.bottom) / 2});
    }
    // Key sends the Escape to the focus window, so it relies on the combo box having the focus.
    Key(VK_ESCAPE);
}

// Changes the key state alone, without a message. The key stays held until a second call releases
// it.
void Ui::Hold(UINT vk, bool down) {
    winplat::user::SetKeyDown(vk, down);
}

void Ui::ClickTab(HWND sheet, int index) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    // Without a tab control, or with an index it does not know, nothing is clicked.
    if (!tab || !SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return;
    ClickAt(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void Ui::PressSheetButton(HWND sheet, int button) {
    // The PSBTN_ values are button numbers, not control ids, so they are translated. Any value
    // other than these four gives 0 and presses nothing.
    int id = button == PSBTN_OK         ? IDOK
             : button == PSBTN_CANCEL   ? IDCANCEL
             : button == PSBTN_APPLYNOW ? IDD_APPLYNOW
             : button == PSBTN_HELP     ? IDHELP
                                        : 0;
    if (HWND b = id ? GetDlgItem(sheet, id) : nullptr)
        Click(b);
}

std::optional<Ui::SheetState> Ui::Sheet(HWND sheet) {
    winplat::comctl::SheetView view;
    if (!winplat::comctl::DescribeSheet(sheet, view))
        return std::nullopt;
    SheetState s;
    s.tabs = view.titles;
    s.current = view.current;
    s.hasApply = view.hasApply;
    s.applyEnabled = view.applyEnabled;
    s.cancelEnabled = view.cancelEnabled;
    s.hasHelp = view.hasHelp;
    return s;
}

HWND Ui::CurrentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void Ui::Script(int templateId, std::vector<UiAction> actions, int endButton) {
    // Appends to the queue of this template, so two calls serve two openings of the same dialog.
    scripts_[templateId].push_back(Pending{std::move(actions), endButton});
}

void Ui::OnOpen(std::function<void(HWND, int)> onOpen) {
    onOpen_ = std::move(onOpen);
}

void Ui::AnswerMessageBoxes(std::vector<int> answers) {
    // Replaces the answers still left from an earlier call, as do the other four Answer functions;
    // only Script adds to what is there.
    answers_.assign(answers.begin(), answers.end());
}

void Ui::AnswerPopupMenus(std::vector<UINT> commands) {
    menuCommands_.assign(commands.begin(), commands.end());
}

void Ui::AnswerColorChoosers(std::vector<std::optional<COLORREF>> answers) {
    colors_.assign(answers.begin(), answers.end());
}

void Ui::AnswerFileDialogs(std::vector<FileDialogAnswer> answers) {
    files_.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
}

void Ui::AnswerFolderBrowsers(std::vector<std::optional<std::u16string>> folders) {
    folders_.assign(folders.begin(), folders.end());
}

std::vector<RecordedMessageBox> Ui::MessageBoxes() const {
    std::vector<RecordedMessageBox> out;
    for (const auto& b : winplat::user::MessageBoxes())
        out.push_back(RecordedMessageBox{b.text, b.caption, b.flags, b.result});
    return out;
}

void Ui::Steps(std::vector<UiAction> steps, UiAction atEnd) {
    // Replaces steps not yet run. A dialog is marked as driven by steps when it opens, so one that
    // opened with neither steps nor atEnd set does not start to follow these.
    steps_.assign(steps.begin(), steps.end());
    atEnd_ = std::move(atEnd);
}

namespace {

// A dialog made from a template in memory has no template id; it is known by its window identifier.
int IdOfDialog(HWND dialog, int templateId) {
    // An id other than 0 stands as it is, and a window that has gone can no longer be asked for
    // its identifier.
    if (templateId != 0 || !IsWindow(dialog))
        return templateId;
    return static_cast<int>(GetWindowLongPtrW(dialog, GWLP_ID));
}

} // namespace

// Settles once, at the opening, how Idle will drive this dialog: by a script of its own, by the
// shared steps, or by neither.
void Ui::Opened(HWND dialog, int templateId) {
    templateId = IdOfDialog(dialog, templateId);
    opened_.push_back(templateId);
    Running run;
    auto it = scripts_.find(templateId);
    // A waiting script goes before the steps and is used up here, so the next dialog of this
    // template gets the next one.
    if (it != scripts_.end() && !it->second.empty()) {
        run.script = std::move(it->second.front());
        it->second.pop_front();
    } else {
        // Pending defaults to IDOK; without this reset, Idle would press OK in a dialog that has
        // no script.
        run.script.endButton = 0;
        // An atEnd action alone is enough to mark the dialog. The id -1 never follows steps.
        run.stepped = templateId != -1 && (!steps_.empty() || atEnd_);
    }
    // Assigning replaces what may remain from an earlier dialog whose window handle is in use
    // again. It comes before the callback, so the record is complete if the callback makes the
    // dialog idle.
    running_[dialog] = std::move(run);
    if (onOpen_)
        onOpen_(dialog, templateId);
}

// Does one thing per call and returns true, leaving the rest for the next idle moment. The order
// is: steps, atEnd, the script's actions, the end button, Escape, and last a forced end reported
// as a failure.
bool Ui::Idle(HWND dialog, int templateId) {
    auto it = running_.find(dialog);
    // A dialog without a record gets one now. For the id -1 there is none to make, and false says
    // that nothing was done.
    if (it == running_.end()) {
        if (templateId == -1)
            return false;
        Opened(dialog, templateId);
        it = running_.find(dialog);
    }
    templateId = IdOfDialog(dialog, templateId);
    Running& run = it->second;
    if (run.stepped) {
        if (!steps_.empty()) {
            // The step is off the queue before it runs: if it opens a modal dialog, Idle is
            // entered again from inside it and must find the step after this one.
            UiAction step = std::move(steps_.front());
            steps_.pop_front();
            step(*this, dialog);
            return true;
        }
        if (atEnd_ && !run.atEndDone) {
            // Set before the call, because atEnd may open a dialog and lead back here. The flag
            // belongs to the dialog, so each stepped dialog gets its own turn. The copy below
            // stays valid even if the action calls Steps and replaces atEnd_.
            run.atEndDone = true;
            UiAction atEnd = atEnd_;
            atEnd(*this, dialog);
            return true;
        }
    }
    if (run.next < run.script.actions.size()) {
        // `next` moves on before the action runs, so being idle again during it leads to the
        // following action and not to the same one.
        UiAction action = run.script.actions[run.next++];
        action(*this, dialog);
        return true;
    }
    // Pressed once. A dialog that refuses to close, say after a failed check, comes to the Escape
    // at its next idle moment.
    if (run.script.endButton && !run.ended) {
        run.ended = true;
        // Without such a button the dialog gets the command the button would have sent, with no
        // control handle.
        if (HWND b = GetDlgItem(dialog, run.script.endButton))
            Click(b);
        else
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(run.script.endButton, BN_CLICKED), 0);
        return true;
    }
    if (run.escapes == 0) {
        ++run.escapes;
        HWND focus = GetFocus();
        // Key goes to the focus window, so the focus must be inside this dialog or the Escape
        // would reach another window.
        if (!focus || !(focus == dialog || IsChild(dialog, focus)))
            SetFocus(dialog);
        Key(VK_ESCAPE);
        return true;
    }
    // The record goes first, so a later dialog with the same handle starts afresh. `it` and `run`
    // must not be used after this.
    running_.erase(it);
    onFailure_("the modal dialog of template " + std::to_string(templateId) + " did not end");
    EndDialog(dialog, -1);
    return true;
}

// Text from an edit control with id 1001 and wParam 0x030003E9 reads "WM_COMMAND 1001 EN_CHANGE":
// the low word is the id, the high word the notification code.
std::string Ui::Describe(const Entry& e) const {
    std::ostringstream o;
    const char* name = MessageName(e.msg);
    if (name)
        o << name;
    else
        o << "0x" << std::hex << e.msg << std::dec;
    if (e.msg == WM_COMMAND) {
        o << ' ' << LOWORD(e.wParam);
        HWND from = reinterpret_cast<HWND>(e.lParam);
        // Without a control handle the command comes from a menu or an accelerator, and the high
        // word is printed as a number.
        const char* n = from ? NotificationName(ClassOf(from), HIWORD(e.wParam)) : nullptr;
        if (n)
            o << ' ' << n;
        else
            o << ' ' << HIWORD(e.wParam);
    } else if (e.msg == WM_NOTIFY && e.lParam) {
        auto* nm = reinterpret_cast<const NMHDR*>(e.lParam);
        // Common control codes are negative numbers held in an unsigned field: the cast prints
        // 4294966574 as -722.
        o << ' ' << nm->idFrom << ' ' << static_cast<int>(nm->code);
    } else if (e.msg == WM_TIMER || e.msg == WM_KEYDOWN || e.msg == WM_KEYUP || e.msg == WM_CHAR) {
        o << ' ' << e.wParam;
    } else if (e.msg == WM_PARENTNOTIFY) {
        // The low word is the event in the child; mouse presses, which are reported by the same
        // message, show as "?".
        o << ' '
          << (LOWORD(e.wParam) == WM_CREATE    ? "WM_CREATE"
              : LOWORD(e.wParam) == WM_DESTROY ? "WM_DESTROY"
                                               : "?");
    } else if (e.msg == WM_DRAWITEM || e.msg == WM_MEASUREITEM) {
        o << ' ' << e.wParam;
    }
    return o.str();
}

std::vector<std::string> Ui::Log(HWND window) const {
    std::vector<std::string> out;
    // Matches this very handle, so messages to a dialog's controls are not in the dialog's own
    // log.
    for (const auto& e : log_)
        if (e.hwnd == window)
            out.push_back(Describe(e));
    return out;
}

std::vector<std::string> Ui::Notifications(HWND window) const {
    std::vector<std::string> out;
    for (const auto& e : log_)
        if (e.hwnd == window && (e.msg == WM_COMMAND || e.msg == WM_NOTIFY))
            out.push_back(Describe(e));
    return out;
}

void Ui::ClearLog() {
    // Empties the log of all windows, not of one.
    log_.clear();
}

// Accepts a control too and takes its top-level window. The order matters: first the queued work,
// then the painting, then the copy of the surface. Without a root or a surface the result is a
// picture of width 0, which SaveWindowPng refuses to write.
Picture Ui::WindowPicture(HWND window) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root)
        return {};
    Pump();
    winplat::user::PaintNow(root);
    auto surface = winplat::user::SurfaceOf(root);
    return surface ? FromBitmap(*surface) : Picture{};
}

bool Ui::SaveWindowPng(HWND window, const std::string& path) {
    Picture p = WindowPicture(window);
    return p.width > 0 && WritePicture(p, path);
}

Picture Ui::DesktopPicture() {
    Pump();
    Picture desk;
    desk.width = GetSystemMetrics(SM_CXSCREEN);
    desk.height = GetSystemMetrics(SM_CYSCREEN);
    desk.rgb.resize(static_cast<size_t>(desk.width) * desk.height * 3);
    COLORREF bg = GetSysColor(COLOR_BACKGROUND);
    for (size_t i = 0; i < desk.rgb.size(); i += 3) {
        desk.rgb[i] = GetRValue(bg);
        desk.rgb[i + 1] = GetGValue(bg);
        desk.rgb[i + 2] = GetBValue(bg);
    }
    auto tops = winplat::user::TopLevelWindows();
    // Goes from the back to the front, so that windows further forward overwrite those behind
    // them.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (!IsWindowVisible(*it))
            continue;
        winplat::user::PaintNow(*it);
        auto s = winplat::user::SurfaceOf(*it);
        RECT r;
        GetWindowRect(*it, &r);
        if (!s)
            continue;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                int dx = r.left + x, dy = r.top + y;
                // Windows may reach beyond the screen: with the left edge at -5, column 3 falls on
                // -2 and is skipped.
                if (dx < 0 || dy < 0 || dx >= desk.width || dy >= desk.height)
                    continue;
                COLORREF c = s->ToRgb(s->Get(x, y));
                size_t i = (static_cast<size_t>(dy) * desk.width + dx) * 3;
                desk.rgb[i] = GetRValue(c);
                desk.rgb[i + 1] = GetGValue(c);
                desk.rgb[i + 2] = GetBValue(c);
            }
    }
    return desk;
}

bool Ui::SaveDesktopPng(const std::string& path) {
    return WritePicture(DesktopPicture(), path);
}

RECT Ui::PictureRect(HWND control) {
    RECT r{}, root{};
    GetWindowRect(control, &r);
    GetWindowRect(GetAncestor(control, GA_ROOT), &root);
    // Relative to the outer corner of the top-level window, caption and frame included: a control
    // at (130, 160) in a window at (100, 100) gives (30, 60).
    OffsetRect(&r, -root.left, -root.top);
    return r;
}

bool Ui::MatchesGolden(const Picture& picture, const std::string& goldenPath, std::string* why) {
    const char* update = std::getenv("WDRX7T_UPDATE_GOLDEN");
    // Only the exact value "1" counts. Nothing is compared in this mode, and the result is true
    // even for a picture that has changed.
    if (update && std::string(update) == "1") {
        WritePicture(picture, goldenPath);
        return true;
    }
    Picture golden;
    if (!LoadPng(goldenPath, golden)) {
        // The picture is saved here too, so that it can be looked at and taken over as the first
        // golden file.
        WritePicture(picture, goldenPath + ".actual.png");
        if (why)
            *why = "no golden picture " + goldenPath;
        return false;
    }
    // The comparison is exact, with no tolerance. The sizes are needed as well, because 2 by 6 and
    // 3 by 4 pixels fill the same number of bytes.
    if (golden.width != picture.width || golden.height != picture.height || golden.rgb != picture.rgb) {
        WritePicture(picture, goldenPath + ".actual.png");
        if (why) {
            size_t diff = 0;
            // Counts a pixel once, however many of its colours differ. Buffers of different length
            // are not compared, so the message then says 0 pixels and the two sizes tell the
            // difference.
            if (golden.rgb.size() == picture.rgb.size())
                for (size_t i = 0; i < golden.rgb.size(); i += 3)
                    diff += golden.rgb[i] != picture.rgb[i] || golden.rgb[i + 1] != picture.rgb[i + 1] ||
                            golden.rgb[i + 2] != picture.rgb[i + 2];
            *why = "differs from " + goldenPath + " (" + std::to_string(golden.width) + "x" +
                   std::to_string(golden.height) + " vs " + std::to_string(picture.width) + "x" +
                   std::to_string(picture.height) + ", " + std::to_string(diff) + " pixels)";
        }
        return false;
    }
    return true;
}

} // namespace testkit
