// The window system of the layer: classes, windows, the queues, painting into per-window surfaces, the
// dialog manager and the standard controls. For the layer, the test kit and the host only.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <winplat/gdi.hpp>

namespace winplat {
inline std::u16string ToU16(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}
} // namespace winplat

namespace winplat::user {

struct Class {
    ATOM atom = 0;
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr, iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    bool system = false; // the classes of the layer ("Button", "#32770", ...), visible to every module
    std::vector<BYTE> extra;
};

// State of a control kept by its class procedure (button, edit, list, ...).
struct ControlState {
    virtual ~ControlState() = default;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<Class> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    std::u16string text;
    HWND parent = nullptr; // null for top-level windows (their parent is the desktop)
    HWND owner = nullptr;
    std::vector<HWND> children; // z-order, topmost first
    RECT rect{};     // the window rectangle in the parent's client coordinates (screen for top level)
    RECT client{};   // the client area relative to the window rectangle's top-left corner
    LONG_PTR id = 0; // GWLP_ID of a child, the menu of a top-level window
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    std::thread::id thread;
    HFONT font = nullptr; // WM_SETFONT of the layer's controls and dialogs
    bool destroying = false;
    bool dead = false;
    // Painting.
    std::vector<RECT> update; // client coordinates
    bool erase = false;
    bool ncDirty = false;
    bool redraw = true;
    bool painting = false;
    // Window scroll bars (SB_HORZ, SB_VERT).
    SCROLLINFO bars[2]{{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
    // Dialogs.
    bool isDialog = false;
    std::shared_ptr<ControlState> control;
    HMENU systemMenu = nullptr;
    std::shared_ptr<gdi::Bitmap> surface; // top-level windows: what they and their children paint into
    // Made while an activation context of version 6 of the common controls was active: its class is that
    // version's (push buttons send NM_CUSTOMDRAW).
    bool commonControls6 = false;
};

// Windows by handle; null (with ERROR_INVALID_WINDOW_HANDLE) when the handle is stale or unknown.
std::shared_ptr<Window> WindowOf(HWND hwnd);
std::shared_ptr<Window> WindowOfQuiet(HWND hwnd); // the same without touching the last error
std::vector<HWND> TopLevelWindows();              // z-order, topmost first
std::vector<HWND> ChildrenOf(HWND hwnd);          // z-order, topmost first
HWND RootOf(HWND hwnd);

// Geometry: the window's rectangle and its client area in screen coordinates, and its non-client frame.
RECT ScreenRect(const Window& w);
RECT ClientScreenRect(const Window& w);
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu); // left, top, right, bottom thicknesses

// Sends a message to a window's procedure on its own thread.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends WM_COMMAND with a notification to the parent of a control.
void NotifyParent(HWND control, UINT code);
// Runs pending sent messages, due posted messages, paints and timers of this thread until its queue is
// empty (no waiting).
void PumpPending();

// Painting: every top-level window has a 32-bit surface; SurfaceOf returns it (null for children).
std::shared_ptr<gdi::Bitmap> SurfaceOf(HWND topLevel);
// Sends the pending WM_PAINT of a window and its descendants now.
void PaintNow(HWND hwnd);
// A DC drawing into the client area (or the whole window) of `hwnd`, clipped as its styles say.
HDC WindowDc(HWND hwnd, bool whole, const std::vector<RECT>* clipClient);
// A window that goes: the DCs still held on it draw nothing from now on.
void ForgetWindowDcs(HWND hwnd);
void DrawNonClient(HWND hwnd);

// The dialog font and units of a window (the dialog's font, else the system font).
HFONT DialogFontOf(HWND hwnd);
SIZE BaseUnitsOfFont(HFONT font);

// Standard classes.
void RegisterSystemClasses();
ATOM RegisterClassImpl(const WNDCLASSEXW* wc, bool system);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboLBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// What every standard control does alike: WM_SETFONT (kept, redrawn when asked), WM_GETFONT, WM_ENABLE
// (redrawn), WM_ERASEBKGND (left to the paint) and WM_PAINT through `paint`; the rest to DefWindowProcW.
LRESULT ControlDefault(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, void (*paint)(HWND, HDC));
// A control's state, made on first use.
template <class State> std::shared_ptr<State> ControlStateOf(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_shared<State>();
    return std::dynamic_pointer_cast<State>(w->control);
}

// Shared painting helpers of the controls.
HBRUSH ControlColor(HWND control, HDC dc, UINT ctlColorMsg);
void DrawControlText(HDC dc, HWND control, const std::u16string& text, RECT rect, UINT format, bool enabled);
// Sends WM_DRAWITEM for an owner-drawn control to `owner` the way Windows does: the control's font (when
// it has one) is selected into dis.hDC for the call, and the DC's previous font is selected back after.
LRESULT SendDrawItem(HWND owner, HFONT font, DRAWITEMSTRUCT& dis);

// ---- Dialog templates ---------------------------------------------------------------------------------
struct SzOrOrd {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string text;
    bool empty() const { return !isOrdinal && text.empty(); }
};
struct DialogItem {
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    SzOrOrd cls, title;
    std::vector<BYTE> creationData;
};
struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrd menu, cls, title;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::u16string face;
    std::vector<DialogItem> items;
};
// Strict parser: false (with the last error ERROR_INVALID_DATA) for a template that is truncated, has
// more items than data, an unterminated string or a misaligned start; nothing past `size` is read.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out);
// Makes a dialog from a parsed template (hidden until WM_INITDIALOG has run, shown when the template says
// WS_VISIBLE); `templateId` becomes the dialog's GWLP_ID when it is not 0. RunModal shows it, disables the
// owner and runs the modal loop (with the test kit's hooks) until EndDialog; it returns EndDialog's value.
// A `filter` that returns true has handled a message before the dialog keys see it.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                              LPARAM param, int templateId);
using ModalFilter = std::function<bool(MSG&)>;
INT_PTR RunModal(HWND dlg, HWND owner, const ModalFilter& filter = {});
// How many bytes after `p` the layer knows to be readable (the resource or memory block holding it).
size_t KnownExtent(const void* p);

// ---- Hooks for the test kit ----------------------------------------------------------------------
// Every message a window procedure receives through the layer, before it runs.
using MessageObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void SetMessageObserver(MessageObserver observer);

// Called when a modal loop (dialog or message box) has nothing to do; `templateId` is the dialog's
// resource id (0 for indirect templates, -1 for a message box). Returns true when it did something.
using ModalIdleHook = std::function<bool(HWND dialog, int templateId)>;
void SetModalIdleHook(ModalIdleHook hook);
// Called when a modal dialog opens (after WM_INITDIALOG and before its loop).
using ModalOpenHook = std::function<void(HWND dialog, int templateId)>;
void SetModalOpenHook(ModalOpenHook hook);
int TemplateIdOf(HWND dialog); // the resource id of a dialog made from one, else 0

// Message boxes: every box is recorded; an answer hook (when set) decides the result, else the
// default button answers.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text, caption;
    UINT flags = 0;
    int result = 0;
};
using MessageBoxAnswer = std::function<std::optional<int>(const MessageBoxRecord&)>;
void SetMessageBoxAnswer(MessageBoxAnswer answer);
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
HWND OpenMessageBox(); // the box being shown now, or null

// Popup menus: the hook returns the command TrackPopupMenu reports (0 = none).
using PopupMenuAnswer = std::function<UINT(HMENU menu)>;
void SetPopupMenuAnswer(PopupMenuAnswer answer);
HCURSOR CurrentCursor();
// The keyboard state of scripted keys (GetKeyState reads it).
void SetKeyDown(UINT vk, bool down);
bool ActivatingForFocus(); // true while SetFocus activates the focus window's top-level window

} // namespace winplat::user
