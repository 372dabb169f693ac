// The system classes of the layer and what the standard controls share: colours from the parent, text
// drawn in the control's font with the classic look of disabled text.
#include <winplat/user.hpp>

#include <mutex>

namespace winplat::user {

// Registers the built-in window classes once and holds the helpers that control procedures share.
// A control passes messages it does not handle to ControlDefault, which calls back its paint
// function; that function can then use ControlColor, DrawControlText and SendDrawItem. The drawing
// helpers put back the font they select, so one device context can serve several calls.
void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Def {
            const char16_t* name;
            WNDPROC proc;
            UINT style;
            int extra;
            HBRUSH brush;
            LPCWSTR cursor;
        };
        const Def defs[] = {
            {u"#32770", DialogClassProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr, IDC_ARROW},
            {u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr,
             IDC_ARROW},
            {u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr, IDC_ARROW},
            {u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr, IDC_IBEAM},
            {u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr, IDC_ARROW},
            {u"ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr,
             IDC_ARROW},
            {u"ComboLBox", ComboLBoxProc, CS_DBLCLKS | CS_SAVEBITS, 0, nullptr, IDC_ARROW},
            {u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr,
             IDC_ARROW},
        };
        for (const auto& d : defs) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            // A global class can be found by other modules whatever instance they pass, which
            // controls named in templates depend on.
            wc.style = d.style | CS_GLOBALCLASS;
            wc.lpfnWndProc = d.proc;
            wc.cbWndExtra = d.extra;
            wc.hbrBackground = d.brush;
            wc.hCursor = LoadCursorW(nullptr, d.cursor);
            wc.lpszClassName = d.name;
            RegisterClassImpl(&wc, true);
        }
    });
}

// The common end of a control's procedure. It stores the font, repaints on enabling, and runs
// paint between BeginPaint and EndPaint.
LRESULT ControlDefault(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, void (*paint)(HWND, HDC)) {
    auto w = WindowOfQuiet(h);
    if (!w)
        return 0;
    switch (msg) {
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so the paint function must fill whatever it needs
        // itself.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            paint(h, dc);
        // Runs even without a device context, since EndPaint closes what BeginPaint began.
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// Lets the parent set the colours on dc and return a brush. The brush stays with whoever supplied
// it, so callers must not delete it.
HBRUSH ControlColor(HWND control, HDC dc, UINT msg) {
    auto w = WindowOfQuiet(control);
    HWND parent = w ? w->parent : nullptr;
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            Send(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // With no parent, or a parent that returns null, the system's default colours and brush are
    // used.
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcW(
            parent ? parent : control, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush;
}

void DrawControlText(HDC dc, HWND control, const std::u16string& text, RECT rect, UINT format, bool enabled) {
    auto w = WindowOfQuiet(control);
    HGDIOBJ old = nullptr;
    if (w && w->font)
        old = SelectObject(dc, w->font);
    int mode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    } else {
        // The classic disabled look: the text embossed, white below right, grey on top.
        COLORREF c = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        // The white copy is drawn first, one pixel down and right, so that the grey text lies over
        // it.
        RECT r1 = rect;
        OffsetRect(&r1, 1, 1);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r1, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
        SetTextColor(dc, c);
    }
    SetBkMode(dc, mode);
    if (old)
        SelectObject(dc, old);
}

// Asks the owner to draw an item with the control's font selected. The owner draws before Send
// returns, so dis may live on the caller's stack.
LRESULT SendDrawItem(HWND owner, HFONT font, DRAWITEMSTRUCT& dis) {
    if (!owner)
        return 0;
    HGDIOBJ old = font && dis.hDC ? SelectObject(dis.hDC, font) : nullptr;
    LRESULT r = Send(owner, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    if (old)
        SelectObject(dis.hDC, old);
    return r;
}

} // namespace winplat::user
