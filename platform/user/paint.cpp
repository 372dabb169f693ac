// Painting: a 32-bit surface per top-level window; children paint into it at their offset, clipped as
// WS_CLIPCHILDREN and WS_CLIPSIBLINGS say. Update regions, BeginPaint/EndPaint, window DCs, scrolling,
// the classic non-client area (frame, caption, close and help boxes, window scroll bars), the default
// window procedure, system metrics and parameters.
#include <winplat/text.hpp>
#include <winplat/user.hpp>

#include <algorithm>
#include <cstring>

using namespace winplat::user;
using winplat::gdi::CombineRects;

namespace winplat::user {
bool ActivatingForFocus();
}

namespace {

// Inverted rectangles count as empty too. A default RECT{} is empty as well, which is how PartsOf
// reports a part the window does not have.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

std::vector<RECT> Intersect(const std::vector<RECT>& a, const RECT& r) {
    return CombineRects(a, {r}, RGN_AND);
}

std::vector<RECT> Subtract(const std::vector<RECT>& a, const RECT& r) {
    return CombineRects(a, {r}, RGN_DIFF);
}

// No rectangles give {0,0,0,0}. BeginPaint and ScrollWindowEx hand that on when there is nothing
// to paint.
RECT Bounds(const std::vector<RECT>& rects) {
    RECT b{0, 0, 0, 0};
    bool first = true;
    for (auto& r : rects) {
        if (first)
            b = r, first = false;
        else
            UnionRect(&b, &b, &r);
    }
    return b;
}

// The part of a window (its client area or the whole window) that can be seen, in screen coordinates.
std::vector<RECT> VisibleRegion(const Window& w, bool whole) {
    // Starts from the window's own rectangle and cuts pieces off it on the way up to the root. An
    // empty list means that nothing shows.
    RECT start = whole ? ScreenRect(w) : ClientScreenRect(w);
    std::vector<RECT> vis{start};
    // A hidden window shows nothing, whoever draws into it (a WM_PAINT sent to it, GetDC).
    if (Empty(start) || !(w.style & WS_VISIBLE))
        return {};
    // Children are cut out of a client-area region only. For a whole-window region DrawNonClient
    // removes the client area itself, and the children go with it.
    if (!whole && (w.style & WS_CLIPCHILDREN))
        for (HWND c : w.children)
            if (auto cw = WindowOfQuiet(c); cw && (cw->style & WS_VISIBLE))
                vis = Subtract(vis, ScreenRect(*cw));
    // Up the chain: the parents' client areas, and the siblings above each window that clips them.
    const Window* cur = &w;
    // Keeps the current ancestor alive while cur points into it, since the pointer p ends with
    // each pass of the loop.
    std::shared_ptr<Window> hold;
    while (cur->parent) {
        auto p = WindowOfQuiet(cur->parent);
        if (!p)
            break;
        // Nothing of a window shows while a window it lies in is hidden (a page of a sheet that is not the
        // current one).
        if (!(p->style & WS_VISIBLE))
            return {};
        vis = Intersect(vis, ClientScreenRect(*p));
        if (cur->style & WS_CLIPSIBLINGS) {
            // The child list runs from the top of the stacking order down, so the siblings before
            // the window's own entry are the ones that cover it. The walk stops there because
            // later ones lie beneath.
            for (HWND s : p->children) {
                if (s == cur->handle)
                    break;
                if (auto sw = WindowOfQuiet(s); sw && (sw->style & WS_VISIBLE))
                    vis = Subtract(vis, ScreenRect(*sw));
            }
        }
        hold = p;
        cur = hold.get();
    }
    return vis;
}

// The update region is kept in client coordinates. Joining with RGN_OR means that an area marked
// twice is held once.
void AddUpdate(Window& w, const RECT& r) {
    if (Empty(r))
        return;
    w.update = CombineRects(w.update, {r}, RGN_OR);
}

void Redraw(HWND h, const RECT* clientRect, UINT flags) {
    auto w = WindowOfQuiet(h);
    // With redraw off the request is dropped, not stored, for the window and its children alike.
    // Areas that changed in the meantime have to be invalidated again after WM_SETREDRAW turns it
    // back on.
    if (!w || w->dead || !w->redraw)
        return;
    RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT r = client;
    if (clientRect)
        IntersectRect(&r, clientRect, &client);
    // RDW_ERASE and RDW_FRAME count only together with RDW_INVALIDATE. They set flags and send
    // nothing; the messages go out later from PaintOne and BeginPaint.
    if (flags & RDW_INVALIDATE) {
        AddUpdate(*w, r);
        if (flags & RDW_ERASE)
            w->erase = true;
        if (flags & RDW_FRAME)
            w->ncDirty = true;
    }
    if (flags & RDW_VALIDATE) {
        w->update = Subtract(w->update, r);
        if (flags & RDW_NOFRAME)
            w->ncDirty = false;
        // A pending erase lasts as long as some of the area is still invalid, so validating one
        // part does not lose the background of the rest.
        if (w->update.empty())
            w->erase = false;
    }
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag, a parent without
    // WS_CLIPCHILDREN includes its children, because its painting goes over them and they must
    // draw again.
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (children) {
        RECT cs = ClientScreenRect(*w);
        for (HWND c : ChildrenOf(h)) {
            auto cw = WindowOfQuiet(c);
            if (!cw || !(cw->style & WS_VISIBLE))
                continue;
            RECT cc = ClientScreenRect(*cw);
            RECT inChild = clientRect ? r : client;
            // Turns the parent's client coordinates into the child's. With client corners at
            // (100,100) and (130,120) the shift is (-30,-20), so {0,0,50,50} becomes
            // {-30,-20,20,30}, and the recursive call clips that to the child's client area.
            OffsetRect(&inChild, cs.left - cc.left, cs.top - cc.top);
            RECT childWhole = ScreenRect(*cw);
            RECT area = r;
            OffsetRect(&area, cs.left, cs.top);
            RECT hit;
            // Tests the whole child, frame included. A hit on the frame alone adds no client area,
            // but RDW_FRAME below still gets the frame drawn again.
            if (!IntersectRect(&hit, &area, &childWhole))
                continue;
            UINT f = flags & ~RDW_UPDATENOW;
            if (flags & RDW_INVALIDATE)
                f |= RDW_FRAME;
            Redraw(c, &inChild, f);
        }
    }
}

// Sends at most one message to one window. A window with only its frame dirty gets WM_NCPAINT;
// otherwise WM_PAINT goes out, and BeginPaint sends the WM_NCPAINT from inside it.
void PaintOne(HWND h) {
    auto w = WindowOfQuiet(h);
    if (!w || w->dead || !(w->style & WS_VISIBLE))
        return;
    if (!w->update.empty() || w->ncDirty) {
        if (w->update.empty()) {
            // Cleared before the send, so a handler that marks the frame dirty again keeps its
            // mark.
            w->ncDirty = false;
            Send(h, WM_NCPAINT, 1, 0);
        } else {
            Send(h, WM_PAINT, 0, 0);
            // Emptied even if the window procedure did not call BeginPaint, so the same area does
            // not bring another WM_PAINT.
            w->update.clear();
            w->ncDirty = false;
        }
    }
}

HFONT CaptionFont() {
    // Made on the first call and shared by every later one, so callers select it and put the old
    // font back but must not delete it.
    static HFONT font = [] {
        LOGFONTW lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        // sizeof counts the literal's terminating zero, so the face name is copied complete with
        // its end.
        std::memcpy(lf.lfFaceName, u"MS UI Gothic", sizeof(u"MS UI Gothic"));
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// A close box whose system-menu item SC_CLOSE is greyed is drawn inactive and does nothing.
bool CloseDisabled(const Window& w) {
    // A window without a system menu counts as having its close box enabled.
    return w.systemMenu && (GetMenuState(w.systemMenu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
}

// Rectangles of the non-client parts, shared by DrawNonClient and WM_NCHITTEST so that what is
// drawn and what is clicked agree. A part the window lacks stays all zero.
struct NcParts {
    RECT frame{}; // the window in window coordinates
    RECT caption{};
    RECT close{}, help{};
    RECT vscroll{}, hscroll{};
};

NcParts PartsOf(const Window& w) {
    NcParts p;
    int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    p.frame = RECT{0, 0, width, height};
    // The edge styles are masked out to get the thickness of the outer frame alone; the sunken
    // edge lies around the client area, below the caption.
    RECT in = NonClientInsets(w.style, w.exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A plain bit
    // test would take a merely bordered window for a captioned one.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        p.caption = RECT{in.left, in.left, width - in.right, in.left + GetSystemMetrics(SM_CYCAPTION) - 1};
        // The caption is 19 - 1 = 18 high, so the boxes are 14 high and 16 wide. The close box
        // then runs from 18 to 2 pixels short of the caption's right end, and the help box from 36
        // to 20.
        int bh = p.caption.bottom - p.caption.top - 4;
        int bw = bh + 2;
        if (w.style & WS_SYSMENU) {
            p.close = RECT{p.caption.right - 2 - bw, p.caption.top + 2, p.caption.right - 2,
                           p.caption.top + 2 + bh};
            if (w.exStyle & WS_EX_CONTEXTHELP)
                p.help = RECT{p.close.left - 2 - bw, p.close.top, p.close.left - 2, p.close.bottom};
        }
    }
    // The client rectangle is relative to the window's corner. The bars sit directly outside it,
    // in the strips that WM_NCCALCSIZE took off, so the two places must use the same metrics.
    RECT client = w.client;
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    if (w.style & WS_VSCROLL)
        p.vscroll = RECT{client.right, client.top, client.right + sx, client.bottom};
    if (w.style & WS_HSCROLL)
        p.hscroll = RECT{client.left, client.bottom, client.right, client.bottom + sy};
    return p;
}

} // namespace

namespace winplat::user {

void DrawScrollBar(HDC dc, RECT r, bool vertical, const SCROLLINFO& si, bool enabled);

// Gives the bitmap that a top-level window and all its children draw into, made on first use and
// again when the window's size changes. A child window gets nullptr, so callers pass the result of
// RootOf.
std::shared_ptr<gdi::Bitmap> SurfaceOf(HWND top) {
    auto w = WindowOfQuiet(top);
    if (!w || w->parent)
        return nullptr;
    // At least one pixel each way, so that a window of zero size still has a valid bitmap.
    int width = std::max<LONG>(1, w->rect.right - w->rect.left);
    int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
    if (!w->surface || w->surface->width != width || w->surface->height != height) {
        auto s = gdi::MakeBitmap(width, height, 32, true);
        if (w->surface) {
            // Keeps the overlapping part of the old picture. Going from 200x100 to 150x120 copies
            // 100 rows of 150 pixels.
            int cw = std::min(width, w->surface->width), ch = std::min(height, w->surface->height);
            for (int y = 0; y < ch; ++y)
                std::memcpy(s->Row(y), w->surface->Row(y), static_cast<size_t>(cw) * 4);
        }
        w->surface = s;
    }
    return w->surface;
}

namespace {
// Tells which window each DC from WindowDc belongs to. The map is never destroyed, so a DC
// released while statics are being torn down still finds it.
std::map<HDC, HWND>& DcWindows() {
    static auto* m = new std::map<HDC, HWND>();
    return *m;
}
} // namespace

// Makes a new DC for each call, and each must be given back through ReleaseDC. clipClient is
// relative to the same corner as the DC: nullptr means no extra clip, while an empty list leaves
// nothing to draw on.
HDC WindowDc(HWND hwnd, bool whole, const std::vector<RECT>* clipClient) {
    auto w = WindowOfQuiet(hwnd);
    if (!w || w->dead)
        return nullptr;
    HWND root = RootOf(hwnd);
    auto rw = WindowOfQuiet(root);
    auto surface = SurfaceOf(root);
    if (!rw || !surface)
        return nullptr;
    RECT rootScreen = ScreenRect(*rw);
    RECT origin = whole ? ScreenRect(*w) : ClientScreenRect(*w);
    std::vector<RECT> vis = VisibleRegion(*w, whole);
    if (clipClient) {
        std::vector<RECT> c = *clipClient;
        for (auto& r : c)
            OffsetRect(&r, origin.left, origin.top);
        // Both lists are in screen coordinates at this point. Only afterwards does the result move
        // to surface coordinates, by subtracting the root window's corner.
        vis = CombineRects(vis, c, RGN_AND);
    }
    for (auto& r : vis)
        OffsetRect(&r, -rootScreen.left, -rootScreen.top);
    HDC hdc = gdi::CreateDisplayDcOn(surface);
    auto dc = gdi::DcOf(hdc);
    // The window's corner is the DC's device origin, below the mapping: the viewport starts at (0,0) as in
    // any DC, and what the visible part leaves out stays out whatever clip region the program selects.
    dc->origin = POINT{origin.left - rootScreen.left, origin.top - rootScreen.top};
    dc->screenOffset = POINT{rootScreen.left, rootScreen.top};
    dc->visible = vis;
    DcWindows()[hdc] = hwnd;
    return hdc;
}

// Leaves the window's outstanding DCs valid as handles but with nothing visible, so later drawing
// through them has no effect. They stay in the map until ReleaseDC.
void ForgetWindowDcs(HWND hwnd) {
    for (auto& [hdc, owner] : DcWindows())
        if (owner == hwnd)
            if (auto dc = gdi::LookupAs<gdi::Dc>(hdc))
                dc->visible = std::vector<RECT>{};
}

// A parent paints before its children, since they share one surface and the children's pixels must
// end up on top.
void PaintNow(HWND hwnd) {
    PaintOne(hwnd);
    for (HWND c : ChildrenOf(hwnd))
        PaintNow(c);
}

void DrawNonClient(HWND hwnd) {
    auto w = WindowOfQuiet(hwnd);
    if (!w)
        return;
    HDC dc = WindowDc(hwnd, true, nullptr);
    if (!dc)
        return;
    // Takes the client area out of the DC, so that drawing the frame cannot overwrite what the
    // program painted. The visible list is in surface coordinates, hence the shift by the DC's
    // origin.
    if (auto d = gdi::DcOf(dc); d && d->visible) {
        RECT c = w->client;
        OffsetRect(&c, d->origin.x, d->origin.y);
        d->visible = Subtract(*d->visible, c);
    }
    NcParts p = PartsOf(*w);
    RECT r = p.frame;
    if (w->style & (WS_THICKFRAME | WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge has already used 2 pixels of the frame. A sizing frame of 4 leaves two
        // rings in the face colour, a dialog frame of 3 leaves one.
        int rest = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) - 2
                                              : GetSystemMetrics(SM_CXDLGFRAME) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (w->style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (!Empty(p.caption)) {
        bool active = GetActiveWindow() == hwnd;
        RECT cap = p.caption;
        FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        // Fills the one row that PartsOf leaves between the caption's 18 pixels and the full
        // SM_CYCAPTION of 19.
        RECT line{cap.left, cap.bottom, cap.right, cap.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
        HGDIOBJ old = SelectObject(dc, CaptionFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT text = cap;
        text.left += 3;
        // The help box lies to the left of the close box, so when it exists it is the one that
        // limits the title.
        if (!Empty(p.help))
            text.right = p.help.left - 2;
        else if (!Empty(p.close))
            text.right = p.close.left - 2;
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(w->text.c_str()), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
        if (!Empty(p.close)) {
            RECT b = p.close;
            DrawFrameControl(dc, &b, DFC_CAPTION, CloseDisabled(*w) ? DFCS_INACTIVE : 0 /* close */);
        }
        if (!Empty(p.help)) {
            RECT b = p.help;
            DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            HGDIOBJ o = SelectObject(dc, CaptionFont());
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, reinterpret_cast<LPCWSTR>(u"?"), 1, &b, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            SelectObject(dc, o);
        }
    }
    if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        // The sunken edge encloses the client area and the scroll bars together, so the rectangle
        // grows by the bars' size as well as by the edge's thickness.
        RECT e = w->client;
        int k = (w->exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 1;
        InflateRect(&e, k, k);
        if (w->style & WS_VSCROLL)
            e.right += GetSystemMetrics(SM_CXVSCROLL);
        if (w->style & WS_HSCROLL)
            e.bottom += GetSystemMetrics(SM_CYHSCROLL);
        DrawEdge(dc, &e, (w->exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
    }
    bool enabled = !(w->style & WS_DISABLED);
    if (!Empty(p.vscroll))
        DrawScrollBar(dc, p.vscroll, true, w->bars[SB_VERT], enabled);
    if (!Empty(p.hscroll))
        DrawScrollBar(dc, p.hscroll, false, w->bars[SB_HORZ], enabled);
    // With both bars present, the square where they meet belongs to neither and would keep old
    // pixels.
    if (!Empty(p.vscroll) && !Empty(p.hscroll)) {
        RECT corner{p.vscroll.left, p.hscroll.top, p.vscroll.right, p.hscroll.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
    }
    ReleaseDC(hwnd, dc);
}

} // namespace winplat::user

extern "C" {

HDC WINAPI GetDCEx(HWND hWnd, HRGN clip, DWORD flags) {
    // A DC made here is not entered in DcWindows, so WindowFromDC finds no window for it.
    if (!hWnd || hWnd == GetDesktopWindow())
        return winplat::gdi::CreateDisplayDc();
    if (!WindowOf(hWnd))
        return nullptr;
    std::vector<RECT> rects;
    bool hasClip = false;
    // The region counts only with one of these two flags, and a handle that is not a region is
    // ignored. If both flags are given, exclusion wins.
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        if (auto rg = winplat::gdi::LookupAs<winplat::gdi::Region>(clip)) {
            hasClip = true;
            rects = rg->rects;
            if (flags & DCX_EXCLUDERGN) {
                auto w = WindowOfQuiet(hWnd);
                // Stands in for an unbounded area, so that excluding a region becomes intersecting
                // with everything around it. WindowDc then cuts the result down to what is
                // visible.
                RECT all{-100000, -100000, 100000, 100000};
                rects = CombineRects({all}, rects, RGN_DIFF);
            }
        }
    }
    return WindowDc(hWnd, (flags & DCX_WINDOW) != 0, hasClip ? &rects : nullptr);
}

HDC WINAPI GetDC(HWND hWnd) {
    return GetDCEx(hWnd, nullptr, 0);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    return GetDCEx(hWnd, nullptr, DCX_WINDOW);
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
    auto dc = winplat::gdi::LookupAs<winplat::gdi::Dc>(hDC);
    // Other kinds of DC, such as memory DCs, are refused and not deleted. A display DC is
    // destroyed here, since WindowDc makes a fresh one each time.
    if (!dc || dc->kind != winplat::gdi::DcKind::Display)
        return 0;
    DcWindows().erase(hDC);
    return DeleteDC(hDC) ? 1 : 0;
}

HWND WINAPI WindowFromDC(HDC hDC) {
    auto it = DcWindows().find(hDC);
    // A DC can outlive its window in the map, so the handle is checked before it is returned.
    return it == DcWindows().end() || !IsWindow(it->second) ? nullptr : it->second;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* rect, HRGN rgn, UINT flags) {
    if (!hWnd) {
        for (HWND h : TopLevelWindows())
            RedrawWindow(h, rect, rgn, flags);
        return TRUE;
    }
    if (!WindowOf(hWnd))
        return FALSE;
    // A region takes precedence over the rectangle. A handle that is not a region marks nothing,
    // yet the call still succeeds.
    if (rgn) {
        auto rg = winplat::gdi::LookupAs<winplat::gdi::Region>(rgn);
        if (rg)
            for (auto& r : rg->rects)
                Redraw(hWnd, &r, flags);
    } else {
        Redraw(hWnd, rect, flags);
    }
    // Painting starts only after the whole tree has been marked, so a window and its children are
    // painted in one pass.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN || true)
            PaintNow(hWnd);
    }
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* r, BOOL erase) {
    // A false erase does not cancel an erase that an earlier call asked for, because Redraw only
    // ever adds the flag when invalidating.
    return RedrawWindow(hWnd, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN rgn, BOOL erase) {
    return RedrawWindow(hWnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* r) {
    // Children keep their own update regions, and a dirty frame stays dirty.
    return RedrawWindow(hWnd, r, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    // Paints this window alone; children wait for their own turn, unlike RedrawWindow with
    // RDW_UPDATENOW.
    PaintOne(hWnd);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT r, BOOL erase) {
    auto w = WindowOf(hWnd);
    if (!w)
        return FALSE;
    // Gives the box around all pieces and leaves them pending: {0,0,10,10} and {50,50,60,60} are
    // reported as {0,0,60,60}.
    RECT b = Bounds(w->update);
    if (r)
        *r = b;
    (void)erase;
    return !w->update.empty();
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    auto w = WindowOf(hWnd);
    if (!w || !ps)
        return nullptr;
    // The frame goes first, before the client DC exists. The flag is cleared ahead of the send so
    // that the handler can set it again.
    if (w->ncDirty) {
        w->ncDirty = false;
        Send(hWnd, WM_NCPAINT, 1, 0);
    }
    // The region and the erase flag are taken over before WM_ERASEBKGND goes out, so a nested
    // BeginPaint does not get the same area again. The clear is needed because a moved-from vector
    // has no guaranteed content.
    std::vector<RECT> region = std::move(w->update);
    w->update.clear();
    bool erase = w->erase;
    w->erase = false;
    std::memset(ps, 0, sizeof(*ps));
    HDC dc = WindowDc(hWnd, false, &region);
    ps->hdc = dc;
    ps->rcPaint = Bounds(region);
    ps->fErase = TRUE;
    // A nonzero answer means the background is done. Zero, as DefWindowProcW gives for a class
    // without a brush, leaves fErase set and the erasing to the program.
    if (erase && dc)
        ps->fErase = Send(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    ReleaseDC(hWnd, ps->hdc);
    return TRUE;
}

// Moves pixels directly in the root window's surface, then works out the strip left behind, moves
// the children if asked, and marks or reports the strip. Nothing is painted here.
int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn,
                          LPRECT updateRect, UINT flags) {
    auto w = WindowOf(hWnd);
    if (!w)
        return ERROR;
    RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT area = scroll ? *scroll : client;
    IntersectRect(&area, &area, &client);
    // Pixels are neither read nor written outside this rectangle: the scroll area cut to the
    // client area and to the clip.
    RECT bound = area;
    if (clip)
        IntersectRect(&bound, &bound, clip);
    // Moves the pixels that stay inside the area.
    HWND root = RootOf(hWnd);
    auto rw = WindowOfQuiet(root);
    auto surface = SurfaceOf(root);
    if (surface && rw) {
        RECT cs = ClientScreenRect(*w), rs = ScreenRect(*rw);
        int ox = cs.left - rs.left, oy = cs.top - rs.top;
        RECT src = bound;
        OffsetRect(&src, ox, oy);
        RECT surf{0, 0, surface->width, surface->height};
        IntersectRect(&src, &src, &surf);
        int w0 = src.right - src.left, h0 = src.bottom - src.top;
        if (w0 > 0 && h0 > 0) {
            // Source and target overlap, so the block is copied out first; moving in place would
            // read pixels that had already been overwritten.
            std::vector<DWORD> copy(static_cast<size_t>(w0) * h0);
            for (int y = 0; y < h0; ++y)
                std::memcpy(&copy[static_cast<size_t>(y) * w0], surface->Row(src.top + y) + src.left * 4,
                            static_cast<size_t>(w0) * 4);
            for (int y = 0; y < h0; ++y) {
                // With 100 rows and dy = -10, row 10 lands on row 0 and rows 0 to 9 fall out. Rows
                // 90 to 99 keep their old pixels and become the uncovered strip.
                int ty = src.top + y + dy;
                if (ty < src.top || ty >= src.bottom)
                    continue;
                for (int x = 0; x < w0; ++x) {
                    int tx = src.left + x + dx;
                    if (tx < src.left || tx >= src.right)
                        continue;
                    std::memcpy(surface->Row(ty) + tx * 4, &copy[static_cast<size_t>(y) * w0 + x], 4);
                }
            }
        }
    }
    // What is uncovered.
    RECT moved = bound;
    OffsetRect(&moved, dx, dy);
    // A scroll along one axis leaves one strip, a diagonal one an L shape of several rectangles,
    // and a distance beyond the area leaves all of it. No movement leaves nothing, which returns
    // NULLREGION.
    std::vector<RECT> uncovered = CombineRects({bound}, {moved}, RGN_DIFF);
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c : ChildrenOf(hWnd)) {
            auto cw = WindowOfQuiet(c);
            if (!cw)
                continue;
            RECT hit;
            // Without a scroll rectangle every child moves; with one, only those that touch it.
            // The children's pixels are part of the shared surface, so here only their positions
            // change.
            if (!scroll || IntersectRect(&hit, &cw->rect, &area)) {
                OffsetRect(&cw->rect, dx, dy);
                Send(c, WM_MOVE, 0,
                     MAKELPARAM(cw->rect.left + cw->client.left, cw->rect.top + cw->client.top));
            }
        }
    }
    if (flags & SW_INVALIDATE) {
        // Children are included because they may lie in the uncovered strip, even under a parent
        // with WS_CLIPCHILDREN.
        for (auto& r : uncovered)
            Redraw(hWnd, &r, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    }
    if (updateRect)
        *updateRect = Bounds(uncovered);
    if (updateRgn)
        if (auto rg = winplat::gdi::LookupAs<winplat::gdi::Region>(updateRgn))
            rg->rects = uncovered;
    return uncovered.empty() ? NULLREGION : uncovered.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = WindowOfQuiet(hWnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be a resource number instead of a pointer, and that must not be read as
        // text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = winplat::ToU16(cs->lpszName);
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        if (!p)
            return 0;
        // Turns the window rectangle in rgrc[0] into the client rectangle. Edge styles count here,
        // unlike in PartsOf, and each scroll bar takes a further 17 pixels.
        RECT in = NonClientInsets(w->style, w->exStyle, false);
        RECT& r = p->rgrc[0];
        r.left += in.left;
        r.top += in.top;
        r.right -= in.right;
        r.bottom -= in.bottom;
        if (w->style & WS_VSCROLL)
            r.right -= GetSystemMetrics(SM_CXVSCROLL);
        if (w->style & WS_HSCROLL)
            r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
        return 0;
    }
    case WM_NCPAINT:
        DrawNonClient(hWnd);
        return 0;
    case WM_NCACTIVATE:
        // Only marks the frame. The caption's colour is chosen when it is drawn, by comparing with
        // GetActiveWindow.
        w->ncDirty = true;
        return TRUE;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        if (!brush)
            return 0;
        RECT r;
        GetClientRect(hWnd, &r);
        // The DC from BeginPaint is clipped to the update region, so filling the whole client
        // rectangle touches only the invalid part.
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with no drawing of its own this pair is needed: it draws a dirty frame, erases the
        // background and uses up the update region.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        w->text = lParam ? winplat::ToU16(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        // The title shows only in a caption, so other windows are not redrawn here. RDW_INVALIDATE
        // is required for RDW_FRAME to count, and it marks the client area too.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        auto out = reinterpret_cast<LPWSTR>(lParam);
        // wParam is the buffer size in characters, including the terminator. With a size of 5,
        // "Options" gives "Opti" and returns 4. The zero check above keeps wParam - 1 from
        // wrapping round.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(out, w->text.data(), n * 2);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are reserved for the system and are masked off. Closing goes
        // through WM_CLOSE, so the window's own procedure can still refuse.
        if ((wParam & 0xFFF0) == SC_CLOSE && !CloseDisabled(*w))
            Send(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCHITTEST: {
        // The casts to short keep the sign, since screen coordinates can be negative: 0xFFFF is
        // -1, not 65535.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT wr = ScreenRect(*w);
        if (!PtInRect(&wr, pt))
            return HTNOWHERE;
        RECT cr = ClientScreenRect(*w);
        if (PtInRect(&cr, pt))
            return HTCLIENT;
        NcParts p = PartsOf(*w);
        POINT local{pt.x - wr.left, pt.y - wr.top};
        // The boxes lie inside the caption, so they must be tested before it. Absent parts are
        // empty rectangles, which contain no point.
        if (PtInRect(&p.close, local))
            return HTCLOSE;
        if (PtInRect(&p.help, local))
            return HTHELP;
        if (PtInRect(&p.caption, local))
            return HTCAPTION;
        if (PtInRect(&p.vscroll, local))
            return HTVSCROLL;
        if (PtInRect(&p.hscroll, local))
            return HTHSCROLL;
        return HTBORDER;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCLOSE)
            Send(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTHELP)
            Send(hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lParam);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Edit and list boxes get the window colour, the rest the face colour. The text background
        // and the returned brush match, so text does not stand in a box of another shade.
        bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
        if (msg == WM_CTLCOLORSCROLLBAR)
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
    }
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    case WM_ACTIVATE:
        // Focus follows activation except while ActivatingForFocus() is true; then it is left
        // alone.
        if (LOWORD(wParam) != WA_INACTIVE && !ActivatingForFocus())
            SetFocus(hWnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_CONTEXTMENU:
    case WM_HELP:
        // The message climbs from child to parent until some procedure handles it, and ends at a
        // window that is not a child.
        if (w->parent && (w->style & WS_CHILD))
            return Send(w->parent, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // A right click asks for the context menu, at the click's screen position.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(hWnd, &p);
        Send(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
        // The top bit of GetKeyState means that the key is down. The position (-1,-1) tells the
        // receiver that the menu was asked for by keyboard, not at a point.
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
            Send(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(-1, -1));
            return 0;
        }
        if (wParam == VK_F1 && msg == WM_KEYDOWN) {
            // This lives on the stack, so a handler may use the pointer only until the send
            // returns.
            HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(w->id), hWnd, 0, {}};
            GetCursorPos(&hi.MousePos);
            Send(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        }
        return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // Tells the list box to handle the key in its default way; 0 would mean an item index.
        return -1;
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    return proc(hWnd, msg, wParam, lParam);
}

// Fixed values, which the layout and drawing code here uses too. Changing a frame, caption or
// scroll bar size therefore changes client areas, hit testing and drawing together.
int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
        return 1920;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return 1080;
    case SM_CYFULLSCREEN:
        // The 30 rows are the same ones that SPI_GETWORKAREA leaves out, and the 19 equals
        // SM_CYCAPTION, giving 1031. The values should change together.
        return 1080 - 30 - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 19;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
    // A null param leaves the switch and ends in the same ERROR_INVALID_PARAMETER as an
    // unsupported action. The last error is not touched on success.
    switch (action) {
    case SPI_GETWORKAREA:
        if (!param)
            break;
        *static_cast<RECT*>(param) = RECT{0, 0, 1920, 1080 - 30};
        return TRUE;
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
        if (!param)
            break;
        *static_cast<BOOL*>(param) = FALSE;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!param)
            break;
        *static_cast<UINT*>(param) = 400;
        return TRUE;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // extern "C"
