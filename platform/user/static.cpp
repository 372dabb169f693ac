// The "Static" class: text, icons and bitmaps (STM_SETIMAGE, SS_CENTERIMAGE), owner-drawn statics,
// rectangles, frames, etched and sunken lines; WM_CTLCOLORSTATIC to the parent; SS_NOTIFY clicks.
#include <winplat/user.hpp>

namespace winplat::user {

namespace {

// The handle and the kind it was set with belong together: ImageSize and Paint choose bitmap or
// icon calls by imageType, so both must change at once.
struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
};

std::shared_ptr<StaticState> StateOf(HWND h) {
    return ControlStateOf<StaticState>(h);
}

// The kind of static is a number within the low style bits, not a set of flags, so it must be
// masked out and compared for equality.
UINT TypeOf(const Window& w) {
    return w.style & SS_TYPEMASK;
}

// Measures an image in pixels. A bitmap that cannot be read gives 0 by 0, which FitToImage
// ignores; an icon that cannot be read gives 32 by 32.
SIZE ImageSize(HANDLE image, UINT type) {
    if (type == IMAGE_BITMAP) {
        BITMAP bm{};
        if (GetObjectW(image, sizeof(bm), &bm))
            return SIZE{bm.bmWidth, bm.bmHeight};
        return SIZE{0, 0};
    }
    ICONINFO ii{};
    SIZE s{32, 32};
    if (GetIconInfo(static_cast<HICON>(image), &ii)) {
        BITMAP bm{};
        if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm))
            s = SIZE{bm.bmWidth, bm.bmHeight};
        else if (ii.hbmMask && GetObjectW(ii.hbmMask, sizeof(bm), &bm))
            s = SIZE{bm.bmWidth, bm.bmHeight / 2};
        // GetIconInfo creates both bitmaps for the caller. Without these deletions each
        // measurement, and so each paint of an icon, would leak GDI objects.
        if (ii.hbmColor)
            DeleteObject(ii.hbmColor);
        if (ii.hbmMask)
            DeleteObject(ii.hbmMask);
    }
    return s;
}

// Resizes the control to its image and leaves its top-left corner in place. SS_CENTERIMAGE and
// SS_REALSIZECONTROL keep the size the control was given, and a null image changes nothing.
void FitToImage(HWND h, const Window& w, HANDLE image, UINT type) {
    if (!image || (w.style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)))
        return;
    SIZE s = ImageSize(image, type);
    if (s.cx > 0 && s.cy > 0)
        SetWindowPos(h, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Swaps the image and hands the old handle back. Nothing is deleted here, so the caller who
// receives the old handle decides what becomes of it. A null image clears the control without
// resizing it.
HANDLE SetImage(HWND h, UINT type, HANDLE image) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return nullptr;
    HANDLE old = st->image;
    st->image = image;
    st->imageType = type;
    FitToImage(h, *w, image, type);
    InvalidateRect(h, nullptr, TRUE);
    return old;
}

// The kinds handled in the switch return once drawn. Images and text go on below it, where the
// background is filled first.
void Paint(HWND h, HDC dc) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return;
    RECT r;
    GetClientRect(h, &r);
    UINT type = TypeOf(*w);
    bool enabled = !(w->style & WS_DISABLED);
    switch (type) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(w->id);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = enabled ? 0 : ODS_DISABLED;
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = r;
        // The parent draws the whole control; nothing has been filled or drawn before it is asked.
        SendDrawItem(w->parent, w->font, dis);
        return;
    }
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        FillRect(dc, &r,
                 GetSysColorBrush(type == SS_BLACKRECT  ? COLOR_3DDKSHADOW
                                  : type == SS_GRAYRECT ? COLOR_3DSHADOW
                                                        : COLOR_3DHILIGHT));
        return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        FrameRect(dc, &r,
                  GetSysColorBrush(type == SS_BLACKFRAME  ? COLOR_3DDKSHADOW
                                   : type == SS_GRAYFRAME ? COLOR_3DSHADOW
                                                          : COLOR_3DHILIGHT));
        return;
    case SS_ETCHEDHORZ: {
        // The line takes only a 2 pixel strip at the top, so the rest of the control is filled
        // with the background from WM_CTLCOLORSTATIC first.
        HBRUSH b = ControlColor(h, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &r, b);
        RECT e{r.left, r.top, r.right, r.top + 2};
        DrawEdge(dc, &e, EDGE_ETCHED, BF_TOP);
        return;
    }
    case SS_ETCHEDVERT: {
        HBRUSH b = ControlColor(h, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &r, b);
        RECT e{r.left, r.top, r.left + 2, r.bottom};
        DrawEdge(dc, &e, EDGE_ETCHED, BF_LEFT);
        return;
    }
    case SS_ETCHEDFRAME: {
        RECT e = r;
        DrawEdge(dc, &e, EDGE_ETCHED, BF_RECT);
        return;
    }
    default:
        break;
    }
    HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
    // The background goes down before the image or text, so the transparent parts of an icon show
    // it, and so does the space around a smaller image.
    FillRect(dc, &r, brush);
    if (type == SS_ICON || type == SS_BITMAP) {
        if (!st->image)
            return;
        SIZE s = ImageSize(st->image, st->imageType);
        int x = r.left, y = r.top;
        if (w->style & SS_CENTERIMAGE) {
            // Centres the image in the client area: 32 pixels in 100 start at 34. An image larger
            // than the control starts at a negative offset and is cut on both sides, 32 in 20 at
            // -6.
            x = (r.left + r.right - s.cx) / 2;
            y = (r.top + r.bottom - s.cy) / 2;
        }
        if (st->imageType == IMAGE_BITMAP) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, st->image);
            BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
            // The old bitmap goes back before the DC is deleted, because a bitmap still selected
            // into a DC can be neither deleted nor selected elsewhere by its owner.
            SelectObject(mem, old);
            DeleteDC(mem);
        } else {
            DrawIconEx(dc, x, y, static_cast<HICON>(st->image), s.cx, s.cy, 0, nullptr, DI_NORMAL);
        }
        return;
    }
    UINT fmt = DT_EXPANDTABS | DT_WORDBREAK;
    if (type == SS_CENTER)
        fmt |= DT_CENTER;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT;
    else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
        fmt = DT_EXPANDTABS | DT_SINGLELINE;
    if (w->style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    if (w->style & SS_CENTERIMAGE)
        fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The ellipsis styles form a two-bit field in which SS_WORDELLIPSIS has both bits set. Testing
    // single bits would take it for SS_ENDELLIPSIS, so the masked value is compared.
    if ((w->style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS)
        fmt |= DT_END_ELLIPSIS;
    else if ((w->style & SS_WORDELLIPSIS) == SS_PATHELLIPSIS)
        fmt |= DT_PATH_ELLIPSIS;
    else if ((w->style & SS_WORDELLIPSIS) == SS_WORDELLIPSIS)
        fmt |= DT_WORD_ELLIPSIS;
    DrawControlText(dc, h, w->text, r, fmt, enabled);
}

} // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(h);
    auto st = StateOf(h);
    if (!w || !st)
        return 0;
    UINT type = TypeOf(*w);
    switch (msg) {
    case WM_NCCREATE: {
        // CreateWindowExW sends WM_NCCREATE before it works out the client area, so the edge style
        // is in place when the border is measured.
        if (w->style & SS_SUNKEN)
            w->exStyle |= WS_EX_STATICEDGE;
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Returning TRUE without DefWindowProcW keeps the marker and ordinal from being stored as
        // window text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF)
            return TRUE; // an image named by its ordinal: no text
        return DefWindowProcW(h, msg, wParam, lParam);
    }
    case WM_CREATE: {
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name can be an integer resource, a string starting with 0xFFFF whose next unit is
        // the ordinal, or a resource name. An empty name means no image.
        if ((type == SS_ICON || type == SS_BITMAP) && cs && cs->lpszName) {
            LPCWSTR name = cs->lpszName;
            if (!IS_INTRESOURCE(name) && name[0] == 0xFFFF)
                name = MAKEINTRESOURCEW(name[1]);
            else if (!IS_INTRESOURCE(name) && name[0] == 0)
                name = nullptr;
            if (name) {
                HANDLE image = type == SS_ICON ? static_cast<HANDLE>(LoadIconW(cs->hInstance, name))
                                               : static_cast<HANDLE>(LoadBitmapW(cs->hInstance, name));
                // An SS_ICON static may name a cursor instead. It is stored as IMAGE_ICON, since
                // GetIconInfo and DrawIconEx accept both kinds.
                if (type == SS_ICON && !image)
                    image = LoadCursorW(cs->hInstance, name);
                if (image) {
                    // No repaint is asked for: CreateWindowExW shows the window only after
                    // WM_CREATE has returned.
                    st->image = image;
                    st->imageType = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
                    FitToImage(h, *w, image, st->imageType);
                }
            }
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETIMAGE:
        // An image whose kind does not fit the control's style is refused, and the current one
        // stays.
        if ((wParam == IMAGE_BITMAP && type != SS_BITMAP) ||
            ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type != SS_ICON))
            return 0;
        return reinterpret_cast<LRESULT>(
            SetImage(h, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(st->image);
    case STM_SETICON:
        if (type != SS_ICON)
            return 0;
        return reinterpret_cast<LRESULT>(SetImage(h, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
        return type == SS_ICON ? reinterpret_cast<LRESULT>(st->image) : 0;
    case WM_SETTEXT: {
        // The text is stored first, so the repaint that follows draws the new one.
        LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control is transparent to the mouse, and clicks go to the window
        // beneath it.
        return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (w->style & SS_NOTIFY)
            NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (w->style & SS_NOTIFY)
            NotifyParent(h, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        // EnableWindow changes WS_DISABLED before it sends this message, so the repaint already
        // sees the new state.
        InvalidateRect(h, nullptr, TRUE);
        if (w->style & SS_NOTIFY)
            NotifyParent(h, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    default:
        return ControlDefault(h, msg, wParam, lParam, Paint);
    }
}

} // namespace winplat::user
