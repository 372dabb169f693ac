// Window classes and windows: registration per module, creation and destruction with their messages,
// window data, the parent/child and owner links, z-order, rectangles, text, visibility and enabling.
#include <winplat/user.hpp>

#include <winplat/comctl.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

using namespace winplat::user;

namespace winplat::user {

std::recursive_mutex& Lock();
DWORD QueueThreadId(std::thread::id id);

namespace {

// The state shared by all threads; Lock() guards it. windows holds each live window, while
// topLevel and a window's children hold only handles in z-order, so the lists and the map must
// change together.
struct Tables {
    std::map<HWND, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel; // topmost first
    std::vector<std::shared_ptr<Class>> classes;
    uintptr_t nextHandle = 0x20010;
    // Class atoms start at 0xC000, where the range of string atoms begins.
    ATOM nextAtom = 0xC000;
};

// Allocated on first use and never freed, so the tables still exist while static destructors run.
Tables& T() {
    static auto* t = new Tables();
    return *t;
}

// Compares without regard to letter case, as class names are; a null name matches nothing.
bool SameName(const std::u16string& a, LPCWSTR b) {
    return b && lstrcmpiW(reinterpret_cast<LPCWSTR>(a.c_str()), b) == 0;
}

// A name pointer below 0x10000 is an atom in disguise and must not be read as a string. Null
// counts as atom 0.
bool IsAtom(LPCWSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// The class a name finds for a module: the module's own classes, then global and system classes.
std::shared_ptr<Class> FindClass(LPCWSTR name, HINSTANCE instance) {
    auto& t = T();
    auto matches = [&](const Class& c) {
        if (IsAtom(name))
            return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        return SameName(c.name, name);
    };
    // Callers hold Lock(). The first pass takes only private classes of this instance, so a
    // module's own class hides a global or system class of the same name wherever it stands in the
    // list.
    for (auto& c : t.classes)
        if (!c->system && !(c->style & CS_GLOBALCLASS) && c->instance == instance && matches(*c))
            return c;
    for (auto& c : t.classes)
        if ((c->system || (c->style & CS_GLOBALCLASS)) && matches(*c))
            return c;
    return nullptr;
}

// Takes the window out of its sibling list but leaves w.parent alone. It must run under Lock() and
// before w.parent changes, since that field chooses the list; the parent must still be registered.
void Unlink(Window& w) {
    auto& t = T();
    auto& list = w.parent ? WindowOfQuiet(w.parent)->children : t.topLevel;
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Asks the window procedure for the client area and stores it relative to the window's top-left
// corner. A window at 100,50 to 500,350 whose answer is 104,72 to 496,346 gets the client
// rectangle 4,22 to 396,296.
void ComputeClient(Window& w) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = w.rect;
    Send(w.handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p));
    w.client = RECT{p.rgrc[0].left - w.rect.left, p.rgrc[0].top - w.rect.top, p.rgrc[0].right - w.rect.left,
                    p.rgrc[0].bottom - w.rect.top};
    // A window smaller than its frame would give a negative size; it gets an empty client area
    // instead.
    if (w.client.right < w.client.left)
        w.client.right = w.client.left;
    if (w.client.bottom < w.client.top)
        w.client.bottom = w.client.top;
}

void InvalidateAll(HWND h) {
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Invalidates what a window covered in its parent (or the desktop's windows) after it moved or hid.
void InvalidateUnder(Window& w) {
    RECT r = ScreenRect(w);
    if (w.parent) {
        auto p = WindowOfQuiet(w.parent);
        if (!p)
            return;
        // RedrawWindow expects client coordinates of the parent, so the screen rectangle is
        // shifted by the parent's client origin.
        RECT pc = ClientScreenRect(*p);
        OffsetRect(&r, -pc.left, -pc.top);
        RedrawWindow(w.parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// Sends WM_DESTROY from the top down: a parent hears it while its children still exist. ChildrenOf
// returns a copy, so a handler may destroy children during the loop, and those are then skipped by
// the lookup.
void SendDestroy(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w)
        return;
    Send(h, WM_DESTROY, 0, 0);
    for (HWND c : ChildrenOf(h))
        SendDestroy(c);
}

// Runs from the bottom up: children are gone before their parent gets WM_NCDESTROY. Only after
// that message does the window leave the tables, so its handler can still use the handle.
void SendNcDestroy(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w)
        return;
    for (HWND c : ChildrenOf(h))
        SendNcDestroy(c);
    Send(h, WM_NCDESTROY, 0, 0);
    ForgetWindowDcs(h);
    // Locked only after the messages are sent, so this function holds no lock while handlers run.
    // The local shared pointer keeps the object valid after the map drops it.
    std::lock_guard lock(Lock());
    w->dead = true;
    auto& t = T();
    if (w->parent) {
        if (auto p = WindowOfQuiet(w->parent))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    } else {
        t.topLevel.erase(std::remove(t.topLevel.begin(), t.topLevel.end(), h), t.topLevel.end());
    }
    t.windows.erase(h);
}

// Reads 4 or 8 bytes of extra storage. The whole value must fit: with 8 extra bytes, a 4-byte read
// is valid at offset 4 (4 + 4 = 8) but not at 5. A negative offset fails too, which is how unknown
// GWL and GCL indexes are turned away.
LONG_PTR ReadExtra(const std::vector<BYTE>& extra, int offset, size_t size, bool& ok) {
    ok = offset >= 0 && static_cast<size_t>(offset) + size <= extra.size();
    if (!ok) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
    if (size == 4) {
        LONG l;
        std::memcpy(&l, extra.data() + offset, 4);
        // Four-byte values are sign-extended to LONG_PTR.
        v = l;
    } else {
        std::memcpy(&v, extra.data() + offset, 8);
    }
    return v;
}

// Does no bounds check of its own; call it only after ReadExtra has accepted the same offset and
// size.
void WriteExtra(std::vector<BYTE>& extra, int offset, size_t size, LONG_PTR v) {
    if (size == 4) {
        LONG l = static_cast<LONG>(v);
        std::memcpy(extra.data() + offset, &l, 4);
    } else {
        std::memcpy(extra.data() + offset, &v, 8);
    }
}

// Serves the 4-byte and the pointer-sized calls. The size matters only for extra bytes; named
// fields come back whole, and the 4-byte wrapper cuts them.
LONG_PTR GetLong(HWND hWnd, int index, size_t size) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // A child reports its parent, a top-level window its owner.
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    default:
        break;
    }
    bool ok;
    return ReadExtra(w->extra, index, size, ok);
}

LONG_PTR SetLong(HWND hWnd, int index, LONG_PTR value, size_t size) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // A window with a parent ignores the new value here; SetParent is the call that moves a
        // child.
        if (!w->parent)
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        old = static_cast<LONG>(field);
        // WM_STYLECHANGING may edit styleNew, so the value stored is read back from the structure.
        // Neither the client area nor the visibility handling is brought up to date here; a frame
        // change needs SetWindowPos with SWP_FRAMECHANGED.
        STYLESTRUCT ss{field, static_cast<DWORD>(value)};
        Send(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        field = ss.styleNew;
        Send(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return old;
    }
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    default:
        break;
    }
    bool ok;
    // The read checks the bounds and fetches the old value before it is overwritten.
    old = ReadExtra(w->extra, index, size, ok);
    if (ok) {
        WriteExtra(w->extra, index, size, value);
        // The last error is cleared so that an old value of zero can be told from a failure.
        SetLastError(ERROR_SUCCESS);
    }
    return old;
}

} // namespace

// Recursive because functions that hold it call WindowOfQuiet, which locks again, as SetParent
// does through ClientScreenRect. Like the tables it is never destroyed.
std::recursive_mutex& Lock() {
    static auto* m = new std::recursive_mutex();
    return *m;
}

// Looks a handle up without touching the last error, for internal use. The shared pointer keeps
// the Window alive even if it is destroyed meanwhile, so code that sends messages must check
// IsWindow again and not rely on the pointer.
std::shared_ptr<Window> WindowOfQuiet(HWND hwnd) {
    std::lock_guard lock(Lock());
    auto& t = T();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second;
}

// The variant for API entry points: an unknown handle also sets the last error.
std::shared_ptr<Window> WindowOf(HWND hwnd) {
    auto w = WindowOfQuiet(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Returns a copy, so callers can loop and send messages without the lock while the real list
// changes.
std::vector<HWND> TopLevelWindows() {
    std::lock_guard lock(Lock());
    return T().topLevel;
}

// A copy of the children, topmost first; a null handle stands for the desktop and gives the
// top-level windows. An unknown handle gives an empty list.
std::vector<HWND> ChildrenOf(HWND hwnd) {
    if (!hwnd)
        return TopLevelWindows();
    auto w = WindowOfQuiet(hwnd);
    std::lock_guard lock(Lock());
    return w ? w->children : std::vector<HWND>{};
}

// Climbs parent links, not owner links, to the top-level window. Null if the handle or an ancestor
// is no longer registered.
HWND RootOf(HWND hwnd) {
    auto w = WindowOfQuiet(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = WindowOfQuiet(hwnd);
    }
    return w ? hwnd : nullptr;
}

// Frame thickness on each side. One border kind counts, the thickest style first, and the client
// and static edges add to it. With a frame of 4 and a caption of 18 the result is 4 left, 22 top,
// 4 right, 4 bottom.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    int b = 0;
    if (style & WS_THICKFRAME)
        b = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        b += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        b += GetSystemMetrics(SM_CXBORDER);
    RECT r{b, b, b, b};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present; a plain test
    // would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics(SM_CYCAPTION);
    if (menu && !(style & WS_CHILD))
        r.top += GetSystemMetrics(SM_CYMENU);
    return r;
}

// A child's rect is relative to its parent's client area, so this and ClientScreenRect call each
// other up to the top-level window. With the parent's client origin at 104,72, a child at 10,10 is
// at 114,82 on the screen.
RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.parent) {
        if (auto p = WindowOfQuiet(w.parent)) {
            RECT pc = ClientScreenRect(*p);
            OffsetRect(&r, pc.left, pc.top);
        }
    }
    return r;
}

RECT ClientScreenRect(const Window& w) {
    RECT r = ScreenRect(w);
    return RECT{r.left + w.client.left, r.top + w.client.top, r.left + w.client.right,
                r.top + w.client.bottom};
}

// Sends WM_COMMAND with the low 16 bits of the control's id in the low word and the code in the
// high word. A control without a parent notifies no one.
void NotifyParent(HWND control, UINT code) {
    auto w = WindowOfQuiet(control);
    if (!w || !w->parent)
        return;
    Send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
         reinterpret_cast<LPARAM>(control));
}

} // namespace winplat::user

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    // System classes are registered ahead of the first class an application adds.
    RegisterSystemClasses();
    return RegisterClassImpl(wc, false);
}
} // extern "C"

namespace winplat::user {
// Checks the description, rejects duplicates and copies it into a Class. Returns the new atom, or
// 0 with the last error set.
ATOM RegisterClassImpl(const WNDCLASSEXW* wc, bool system) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(Lock());
    auto& t = T();
    bool global = (wc->style & CS_GLOBALCLASS) != 0;
    for (auto& c : t.classes) {
        // A name clashes within the same instance, or between two global classes of any instance.
        bool clash = IsAtom(wc->lpszClassName)
                         ? false
                         : SameName(c->name, wc->lpszClassName) &&
                               (c->instance == wc->hInstance || (global && (c->style & CS_GLOBALCLASS)));
        // A system class of the same name is no obstacle: the new class hides it for its own
        // module, as FindClass searches private classes first.
        if (clash && !c->system) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<Class>();
    c->atom = t.nextAtom++;
    c->name = winplat::ToU16(wc->lpszClassName);
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbClsExtra = wc->cbClsExtra;
    c->cbWndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSm = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IsAtom(wc->lpszMenuName))
        c->menuName = winplat::ToU16(wc->lpszMenuName);
    // The class's extra bytes start out as zero and are shared by all its windows.
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    c->system = system;
    // A module's own class is found before a global or system class of the same name.
    t.classes.insert(t.classes.begin(), c);
    return c->atom;
}
} // namespace winplat::user

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The fields follow WNDCLASSEXW's declaration order, with cbSize put in front and a null small
    // icon at the end.
    WNDCLASSEXW ex{sizeof(ex),        wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,    wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
    std::lock_guard lock(Lock());
    auto& t = T();
    for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
        auto& c = **it;
        bool match = IsAtom(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                  : SameName(c.name, name);
        // Only the instance that registered a class can remove it, and system classes stay.
        if (match && !c.system && c.instance == instance) {
            // A class with live windows is kept. The lock is held over the scan and the erase, so
            // no window can be registered in between.
            for (auto& [h, w] : t.windows)
                if (w->cls == *it) {
                    SetLastError(ERROR_CLASS_HAS_WINDOWS);
                    return FALSE;
                }
            // Erasing invalidates the iterator, so the loop must end here.
            t.classes.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW wc) {
    RegisterSystemClasses();
    std::lock_guard lock(Lock());
    auto c = FindClass(name, instance);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->cbClsExtra;
    wc->cbWndExtra = c->cbWndExtra;
    // System classes belong to no module and report a null instance.
    wc->hInstance = c->system ? nullptr : c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    // This is the caller's own pointer, or atom, and not a copy of the stored name.
    wc->lpszClassName = name;
    wc->hIconSm = c->iconSm;
    // The atom is never zero for a class found here, so it also serves as TRUE.
    return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW wc) {
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    if (!wc || !GetClassInfoExW(instance, name, &ex))
        return FALSE;
    *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int index) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    // The Class is shared, so the values are those of the class and not of this one window.
    // Indexes not listed fall through to the class's extra bytes.
    auto& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.cbWndExtra);
    case GCL_CBCLSEXTRA:
        return static_cast<ULONG_PTR>(c.cbClsExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    case GCW_ATOM:
        return c.atom;
    default: {
        bool ok;
        return static_cast<ULONG_PTR>(ReadExtra(c.extra, index, sizeof(LONG_PTR), ok));
    }
    }
}

// Changes reach every window of the class through the shared object. The exception is
// GCLP_WNDPROC: each window copied the procedure when it was created, so only later windows use
// the new one.
ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    auto& c = *w->cls;
    ULONG_PTR old = GetClassLongPtrW(hWnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND:
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        c.iconSm = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        c.proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        c.style = static_cast<UINT>(value);
        break;
    default: {
        bool ok;
        // Read-only fields such as GCW_ATOM land here too; their negative index fails the bounds
        // check, and the call returns 0 without a change.
        ReadExtra(c.extra, index, sizeof(LONG_PTR), ok);
        if (!ok)
            return 0;
        WriteExtra(c.extra, index, sizeof(LONG_PTR), value);
    }
    }
    return old;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR out, int max) {
    auto w = WindowOf(hWnd);
    if (!w || !out || max <= 0)
        return 0;
    // One place is kept for the terminator: "Button" with max 4 gives "But" and returns 3.
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), max - 1);
    std::memcpy(out, w->cls->name.data(), static_cast<size_t>(n) * 2);
    out[n] = 0;
    return n;
}

// Looks up the class, registers the window, then runs the creation messages. A handler can refuse
// or destroy the window at several points, so the handle is checked again after messages; failure
// returns null.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int cx, int cy, HWND parentOrOwner, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    RegisterSystemClasses();
    std::shared_ptr<Class> cls;
    {
        // The lock covers only the lookup; the shared pointer keeps the class alive afterwards.
        std::lock_guard lock(Lock());
        cls = FindClass(className, instance);
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    std::shared_ptr<Window> parent;
    if (parentOrOwner && parentOrOwner != HWND_MESSAGE) {
        parent = WindowOf(parentOrOwner);
        if (!parent)
            return nullptr;
    }
    // HWND_MESSAGE leaves parent null, so it cannot be used with WS_CHILD.
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // CW_USEDEFAULT in cx replaces cy as well, and in x it replaces y. It is a negative number, so
    // this has to come before the clamping below, which would turn a default width into zero.
    if (cx == CW_USEDEFAULT)
        cx = 400, cy = 300;
    if (x == CW_USEDEFAULT)
        x = 40, y = 40;
    if (cx < 0)
        cx = 0;
    if (cy < 0)
        cy = 0;

    const bool version6 = winplat::comctl::ActiveContextUsesCommonControls6();
    auto w = std::make_shared<Window>();
    {
        // This block holds the lock while the window enters the tables and ends before the first
        // message, so window procedures are not called under it.
        std::lock_guard lock(Lock());
        auto& t = T();
        w->handle = reinterpret_cast<HWND>(t.nextHandle);
        // Handles rise by 4 and are not handed out again, so a stale handle does not find a newer
        // window.
        t.nextHandle += 4;
        w->cls = cls;
        // Copied into the window, so that subclassing one window leaves the others of its class
        // alone.
        w->proc = cls->proc;
        w->style = style;
        // Captioned windows, and those that are neither child nor popup, clip their siblings
        // whether or not the caller asked for it.
        if ((style & WS_CAPTION) == WS_CAPTION || !(style & (WS_CHILD | WS_POPUP)))
            w->style |= WS_CLIPSIBLINGS;
        w->exStyle = exStyle;
        if (exStyle & WS_EX_DLGMODALFRAME || ((style & WS_CAPTION) == WS_CAPTION))
            w->exStyle |= WS_EX_WINDOWEDGE;
        w->instance = instance;
        w->commonControls6 = version6;
        w->thread = std::this_thread::get_id();
        w->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
        if (style & WS_CHILD) {
            w->parent = parentOrOwner;
            // For a child, the menu argument carries the control id.
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else {
            // The owner of a top-level window is the top-level window of the one given.
            w->owner = parent ? RootOf(parentOrOwner) : nullptr;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        }
        w->rect = RECT{x, y, x + cx, y + cy};
        // Registered before any message, because handlers look the window up by its handle.
        t.windows[w->handle] = w;
        if (w->parent) {
            auto& kids = parent->children;
            kids.push_back(w->handle); // new children go to the bottom of the z-order
        } else {
            // New top-level windows start on top, while new children go to the end of their list.
            t.topLevel.insert(t.topLevel.begin(), w->handle);
        }
    }
    HWND h = w->handle;
    // The structure lists cy before cx and y before x. It carries the size and place after the
    // defaults were filled in, but the style as the caller passed it.
    CREATESTRUCTW cs{param,      instance,  menu,   parentOrOwner, cy, cx, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // Top-level windows receive this before WM_NCCREATE, so a window procedure must cope with a
    // message that comes ahead of its own setup.
    if (!(style & WS_CHILD)) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        Send(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    // Zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation. The client area is computed
    // between the two, so GetClientRect already works in WM_CREATE.
    bool ok = Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
    if (ok && IsWindow(h)) {
        ComputeClient(*w);
        ok = Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
    }
    if (!ok || !IsWindow(h)) {
        // The handler may have destroyed the window itself; otherwise the half-created one is
        // removed here.
        if (IsWindow(h))
            DestroyWindow(h);
        return nullptr;
    }
    Send(h, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    Send(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(h));
    if (!IsWindow(h))
        return nullptr;
    if (w->style & WS_VISIBLE) {
        // ShowWindow does nothing for a window already marked visible. Clearing the bit first
        // makes it send WM_SHOWWINDOW, repaint and activate.
        w->style &= ~WS_VISIBLE;
        ShowWindow(h, SW_SHOW);
    }
    return h;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    auto w = WindowOfQuiet(hWnd);
    return w && !w->dead;
}

// Order matters: owned windows, notice to the parent, hiding, focus and capture, then the destroy
// messages, and activation last. The handle stays valid until WM_NCDESTROY has been handled.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    // A handler may call DestroyWindow again for the same window; the flag turns that into a
    // no-op.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // Owned windows go first, whole.
    for (HWND top : TopLevelWindows())
        if (auto o = WindowOfQuiet(top); o && o->owner == hWnd && !o->destroying)
            DestroyWindow(top);
    if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hWnd));
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        // Done while the window still has its rectangle and parent, which the repaint of the
        // uncovered area needs.
        InvalidateUnder(*w);
    }
    // Focus and capture leave the window or its descendants before they disappear, so neither is
    // left pointing at a dead handle.
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus)))
        SetFocus(nullptr);
    if (GetCapture() && (GetCapture() == hWnd || IsChild(hWnd, GetCapture())))
        ReleaseCapture();
    // Two passes over the tree: for window A with child B the order is WM_DESTROY to A, then B,
    // and WM_NCDESTROY to B, then A.
    SendDestroy(hWnd);
    SendNcDestroy(hWnd);
    if (GetActiveWindow() == hWnd) {
        // The window is out of the tables by now, but the local pointer still gives its owner,
        // which becomes active if it exists.
        HWND next = w->owner && IsWindow(w->owner) ? w->owner : nullptr;
        SetActiveWindow(next);
    }
    return TRUE;
}

// True for descendants at any depth; a window is not its own child, and owned windows do not
// count.
BOOL WINAPI IsChild(HWND parent, HWND hWnd) {
    auto w = WindowOfQuiet(hWnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = WindowOfQuiet(w->parent);
    }
    return FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int index) {
    return GetLong(hWnd, index, sizeof(LONG_PTR));
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    return SetLong(hWnd, index, value, sizeof(LONG_PTR));
}
// The LONG variants use 4 bytes of extra storage and cut pointer values to 32 bits; pointers need
// the LongPtr calls.
LONG WINAPI GetWindowLongW(HWND hWnd, int index) {
    return static_cast<LONG>(GetLong(hWnd, index, 4));
}
LONG WINAPI SetWindowLongW(HWND hWnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hWnd, index, value, 4));
}

HWND WINAPI GetParent(HWND hWnd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    // An owned window without WS_POPUP reports null here; GetWindow with GW_OWNER still finds its
    // owner.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves a window to another parent, or to the top level for null, keeps its place on the screen
// and puts it on top of its new siblings. The style bits are left alone. Returns the old parent,
// or the desktop for a top-level window.
HWND WINAPI SetParent(HWND child, HWND newParent) {
    auto w = WindowOf(child);
    if (!w)
        return nullptr;
    std::shared_ptr<Window> p;
    if (newParent && !(p = WindowOf(newParent)))
        return nullptr;
    HWND old = w->parent ? w->parent : GetDesktopWindow();
    // Taken before the links change, as it is computed through the old parent.
    RECT screen = ScreenRect(*w);
    std::lock_guard lock(Lock());
    Unlink(*w);
    w->parent = newParent;
    if (p) {
        RECT pc = ClientScreenRect(*p);
        // Turns the screen place into coordinates of the new parent: screen 114,82 under a client
        // origin of 104,72 becomes 10,10.
        OffsetRect(&screen, -pc.left, -pc.top);
        p->children.insert(p->children.begin(), child);
    } else {
        T().topLevel.insert(T().topLevel.begin(), child);
    }
    w->rect = screen;
    InvalidateAll(child);
    return old;
}

HWND WINAPI GetAncestor(HWND hWnd, UINT flags) {
    auto w = WindowOf(hWnd);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
        return RootOf(hWnd);
    // Alternates between climbing to the root and stepping to that root's owner until a root has
    // no owner.
    case GA_ROOTOWNER: {
        HWND h = RootOf(hWnd);
        while (auto o = WindowOfQuiet(h)) {
            if (!o->owner)
                break;
            h = RootOf(o->owner);
        }
        return h;
    }
    default:
        return nullptr;
    }
}

// Lists run from top to bottom, so GW_CHILD and GW_HWNDFIRST give the topmost window and
// GW_HWNDNEXT the one just beneath. Null at either end.
HWND WINAPI GetWindow(HWND hWnd, UINT cmd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD) {
        auto kids = ChildrenOf(hWnd);
        return kids.empty() ? nullptr : kids.front();
    }
    if (cmd == GW_OWNER)
        return w->owner;
    if (cmd == GW_ENABLEDPOPUP) {
        // The topmost owned window that is both visible and enabled.
        for (HWND top : TopLevelWindows())
            if (auto o = WindowOfQuiet(top);
                o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return top;
        return nullptr;
    }
    auto siblings = w->parent ? ChildrenOf(w->parent) : TopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return (it != siblings.end() && it + 1 != siblings.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return (it != siblings.begin() && it != siblings.end()) ? *(it - 1) : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd) {
    auto kids = ChildrenOf(hWnd);
    return kids.empty() ? nullptr : kids.front();
}

HWND WINAPI GetDesktopWindow(void) {
    // A fixed handle with no entry in the window table, so functions that accept the desktop
    // compare with it before any lookup. It lies below the first handle given out, 0x20010, and
    // cannot collide.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
    if (parent == GetDesktopWindow())
        parent = nullptr;
    auto list = ChildrenOf(parent);
    auto it = list.begin();
    // The search starts just behind this window in z-order; one that is not in the list ends it.
    if (after) {
        it = std::find(list.begin(), list.end(), after);
        if (it == list.end())
            return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it) {
        auto w = WindowOfQuiet(*it);
        if (!w || w->dead)
            continue;
        if (className) {
            bool match = IsAtom(className)
                             ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))
                             : SameName(w->cls->name, className);
            if (!match)
                continue;
        }
        // Both tests must hold, so a title has to match exactly, letter case included, whereas
        // class names are compared without case.
        if (windowName && !(SameName(w->text, windowName) && w->text == winplat::ToU16(windowName)))
            continue;
        return *it;
    }
    // Finding nothing is not an error, so the last error is cleared.
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    // Walks a copy of the list; windows destroyed by an earlier callback are skipped. The first
    // FALSE from the callback ends the walk and is returned.
    for (HWND h : TopLevelWindows())
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

namespace {
// Visits a window before its own children. A false result passes up through all levels, so one
// refusal ends the whole walk.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND h : ChildrenOf(parent)) {
        if (!IsWindow(h))
            continue;
        if (!proc(h, lParam))
            return false;
        if (!EnumDescendants(h, proc, lParam))
            return false;
    }
    return true;
}
} // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    if (parent == nullptr || parent == GetDesktopWindow())
        return EnumWindows(proc, lParam);
    // The result is dropped: the call returns TRUE even when the callback stopped early.
    EnumDescendants(parent, proc, lParam);
    return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD pid) {
    auto w = WindowOf(hWnd);
    if (!w)
        return 0;
    if (pid)
        *pid = GetCurrentProcessId();
    return QueueThreadId(w->thread);
}

// Returns whether the window was visible before, not whether the call worked. Every command but
// SW_HIDE counts as showing, and nothing happens when the state already fits.
BOOL WINAPI ShowWindow(HWND hWnd, int cmd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    if (was == show)
        return was;
    // Sent before the style bit changes; a handler may destroy the window, hence the check after
    // it.
    Send(hWnd, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(hWnd))
        return was;
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateAll(hWnd);
        // Only top-level windows are activated, unless the command or WS_EX_NOACTIVATE forbids it.
        if (!w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
            !(w->exStyle & WS_EX_NOACTIVATE))
            SetActiveWindow(hWnd);
    } else {
        HWND focus = GetFocus();
        if (focus && (focus == hWnd || IsChild(hWnd, focus)))
            SetFocus(w->parent ? w->parent : nullptr);
        // The bit is cleared before the repaint is requested, so the parent is redrawn with the
        // window already hidden.
        w->style &= ~WS_VISIBLE;
        InvalidateUnder(*w);
        if (GetActiveWindow() == hWnd)
            SetActiveWindow(w->owner);
    }
    return was;
}

// The window and all its ancestors must be visible. An unknown handle gives FALSE.
BOOL WINAPI IsWindowVisible(HWND hWnd) {
    auto w = WindowOfQuiet(hWnd);
    while (w) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!w->parent)
            return TRUE;
        w = WindowOfQuiet(w->parent);
    }
    return FALSE;
}

// Returns TRUE if the window was disabled before, whatever is asked for now. A call that changes
// nothing sends no messages.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (!enable) {
        // Sent while the window is still enabled, so that it can end a drag or other mode first.
        Send(hWnd, WM_CANCELMODE, 0, 0);
        w->style |= WS_DISABLED;
        HWND focus = GetFocus();
        if (focus && (focus == hWnd || IsChild(hWnd, focus)))
            SetFocus(nullptr);
    } else {
        w->style &= ~WS_DISABLED;
    }
    // The style bit is already changed at this point, so handlers can read the new state from it.
    Send(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hWnd, nullptr, TRUE);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    auto w = WindowOfQuiet(hWnd);
    // Looks only at the window's own bit; a disabled parent does not count.
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT r) {
    auto w = WindowOf(hWnd);
    if (!w || !r)
        return FALSE;
    *r = ScreenRect(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT r) {
    if (hWnd == GetDesktopWindow() && r) {
        *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    auto w = WindowOf(hWnd);
    if (!w || !r)
        return FALSE;
    *r = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

namespace {
// The screen position of client point 0,0, the offset used by the three conversion calls below. An
// unknown window counts as 0,0.
POINT ClientOrigin(HWND hWnd) {
    auto w = WindowOfQuiet(hWnd);
    if (!w)
        return POINT{0, 0};
    RECT c = ClientScreenRect(*w);
    return POINT{c.left, c.top};
}
} // namespace

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!WindowOf(hWnd) || !p)
        return FALSE;
    POINT o = ClientOrigin(hWnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT p) {
    if (!WindowOf(hWnd) || !p)
        return FALSE;
    POINT o = ClientOrigin(hWnd);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

// Null and the desktop stand for screen coordinates. From a window with client origin 104,72 to
// one at 100,50, each point moves by 4,22. The shift is returned too, x in the low word, even if
// points is null.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a = (from && from != GetDesktopWindow()) ? ClientOrigin(from) : POINT{0, 0};
    POINT b = (to && to != GetDesktopWindow()) ? ClientOrigin(to) : POINT{0, 0};
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Zero is a valid result, so the last error is cleared to tell it from a failure.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The common path for moving, sizing, reordering, showing and hiding. The window may adjust the
// request first; then the z-order, rectangle and client area change, and the notices follow.
// Several other calls here are thin wrappers around it.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    RECT old = w->rect;
    WINDOWPOS wp{hWnd, after, x, y, cx, cy, flags};
    // The current values stand in for the ones the caller told us to ignore, so the comparisons
    // below see no change.
    if (flags & SWP_NOMOVE)
        wp.x = old.left, wp.y = old.top;
    if (flags & SWP_NOSIZE)
        wp.cx = old.right - old.left, wp.cy = old.bottom - old.top;
    // The handler may edit the place and size in wp. The flags tested later are still the
    // caller's.
    if (!(flags & SWP_NOSENDCHANGING))
        Send(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(hWnd))
        return FALSE;
    bool visible = (w->style & WS_VISIBLE) != 0;
    bool moved = wp.x != old.left || wp.y != old.top;
    bool sized = wp.cx != old.right - old.left || wp.cy != old.bottom - old.top;
    // Runs before the rectangle changes, since it is the old area that must be repainted.
    if ((moved || sized) && visible && !(flags & SWP_NOREDRAW))
        InvalidateUnder(*w);
    if (!(flags & SWP_NOZORDER)) {
        std::lock_guard lock(Lock());
        auto& list = w->parent ? WindowOfQuiet(w->parent)->children : T().topLevel;
        // Taken out first and then put back. With the order A, B, C, placing C after A gives A, B
        // and then A, C, B.
        list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
        if (after == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            list.insert(list.begin(), hWnd);
        } else if (after == HWND_BOTTOM) {
            list.push_back(hWnd);
        } else {
            auto it = std::find(list.begin(), list.end(), after);
            // If the reference window is not a sibling, the window goes to the top.
            list.insert(it == list.end() ? list.begin() : it + 1, hWnd);
        }
    }
    // Computed from wp, so changes made by the WM_WINDOWPOSCHANGING handler take effect.
    w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // A plain move keeps the client area, which is stored relative to the window.
    if (sized || (flags & SWP_FRAMECHANGED))
        ComputeClient(*w);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    // The handler gets a copy, so what it writes there cannot affect the steps that follow.
    WINDOWPOS done = wp;
    Send(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    if (sized)
        Send(hWnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (moved)
        Send(hWnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (IsWindow(hWnd) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) &&
        (moved || sized || !(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED)))
        InvalidateAll(hWnd);
    // Without SWP_NOACTIVATE even a call that moves nothing activates a visible top-level window;
    // BringWindowToTop and SetForegroundWindow rely on this.
    if (!(flags & SWP_NOACTIVATE) && !w->parent && (w->style & WS_VISIBLE))
        SetActiveWindow(hWnd);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint) {
    // With repaint off, neither the old nor the new area is invalidated.
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (!WindowOf(hWnd))
        return FALSE;
    // For a child it is the top-level window around it that is raised and activated.
    BringWindowToTop(RootOf(hWnd));
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    return GetActiveWindow();
}

namespace {
// The topmost direct child whose whole rectangle, frame included, holds the screen point. Disabled
// children count; hidden ones only if skipHidden is false.
HWND ChildAt(HWND parent, POINT screen, bool skipHidden) {
    for (HWND c : ChildrenOf(parent)) {
        auto w = WindowOfQuiet(c);
        if (!w || (skipHidden && !(w->style & WS_VISIBLE)))
            continue;
        RECT r = ScreenRect(*w);
        if (PtInRect(&r, screen))
            return c;
    }
    return nullptr;
}
} // namespace

// Finds the topmost visible top-level window at the point, then goes down one child level at a
// time until no visible child contains it.
HWND WINAPI WindowFromPoint(POINT p) {
    HWND h = nullptr;
    for (HWND top : TopLevelWindows()) {
        auto w = WindowOfQuiet(top);
        RECT r = w ? ScreenRect(*w) : RECT{};
        if (w && (w->style & WS_VISIBLE) && PtInRect(&r, p)) {
            h = top;
            break;
        }
    }
    while (h) {
        HWND c = ChildAt(h, p, true);
        if (!c)
            break;
        auto w = WindowOfQuiet(c);
        // A group box lets the point through to what lies under it, as its hit test says.
        if (w && w->cls->name == u"Button" && (w->style & BS_TYPEMASK) == BS_GROUPBOX)
            break;
        h = c;
    }
    return h;
}

// Takes a point in the parent's client coordinates. A point outside the parent gives null, and one
// over no child gives the parent itself. It looks one level deep and includes hidden children.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT p) {
    auto w = WindowOf(parent);
    if (!w)
        return nullptr;
    RECT c = ClientScreenRect(*w);
    POINT s{p.x + c.left, p.y + c.top};
    RECT r = ScreenRect(*w);
    if (!PtInRect(&r, s))
        return nullptr;
    HWND child = ChildAt(parent, s, false);
    return child ? child : parent;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR text) {
    if (!WindowOf(hWnd))
        return FALSE;
    // The text goes through a message, so a window procedure can store or refuse it in its own
    // way; the getters below do the same.
    return Send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR out, int max) {
    // The buffer is emptied before anything can fail, so the caller finds a valid empty string
    // even for an invalid window.
    if (out && max > 0)
        out[0] = 0;
    if (!WindowOf(hWnd) || !out || max <= 0)
        return 0;
    return static_cast<int>(Send(hWnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!WindowOf(hWnd))
        return 0;
    return static_cast<int>(Send(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r)
        return FALSE;
    // The reverse of deriving a client area from a window: with insets 4, 22, 4, 4 a client area
    // of 400 by 300 needs a window of 408 by 326.
    RECT in = NonClientInsets(style, exStyle, menu != 0);
    r->left -= in.left;
    r->top -= in.top;
    r->right += in.right;
    r->bottom += in.bottom;
    return TRUE;
}

} // extern "C"
