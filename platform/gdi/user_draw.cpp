// The drawing helpers of USER: rectangles, system colours, FillRect, FrameRect, InvertRect,
// DrawFocusRect, DrawEdge and DrawFrameControl.
#include <winplat/gdi.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace winplat::gdi;

namespace {

// Draws the classic USER controls and does the rectangle arithmetic around them. Drawing calls
// resolve the DC, map the caller's logical rectangle to device pixels with DeviceBox, and paint
// through Blit or span fills; several also report their logical arguments to the recorder first.
// Helpers that need another brush or raster mode change the DC state for the call and put it back,
// so the caller's selections survive. Colours come from one fixed table, read through GetSysColor.
// Rectangles are half-open: right and bottom lie just outside.
struct SysColor {
    COLORREF color;
};

// The order follows the COLOR_ indexes, so entries must not be moved. An index outside 0 to 30
// gives 0, which is black.
COLORREF ClassicColor(int index) {
    static const COLORREF colors[31] = {
        RGB(200, 200, 200), // COLOR_SCROLLBAR
        RGB(58, 110, 165),  // COLOR_BACKGROUND
        RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(212, 208, 200), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(212, 208, 200), // COLOR_ACTIVEBORDER
        RGB(212, 208, 200), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(10, 36, 106),   // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),    // COLOR_3DDKSHADOW
        RGB(212, 208, 200), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(181, 181, 181), // 25
        RGB(0, 0, 128),     // COLOR_HOTLIGHT
        RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),   // COLOR_MENUHILIGHT
        RGB(212, 208, 200), // COLOR_MENUBAR
    };
    return (index >= 0 && index < 31) ? colors[index] : 0;
}

std::shared_ptr<Brush> BrushFor(HBRUSH hbr) {
    // (HBRUSH)(COLOR_x + 1) names a system colour.
    auto value = reinterpret_cast<uintptr_t>(hbr);
    // Values 1 to 31 are read as an index plus one: (HBRUSH)16 gives index 15, COLOR_BTNFACE. The
    // offset keeps index 0 apart from a null handle, which falls through to the ordinary lookup.
    if (value >= 1 && value <= 31)
        return LookupAs<Brush>(GetSysColorBrush(static_cast<int>(value - 1)));
    return LookupAs<Brush>(hbr);
}

// Blit reads its brush from the DC, so the wanted one is put in brushObj for the call and the old
// one restored whatever the result. The rectangle is in device pixels.
bool FillDevice(Dc& dc, const RECT& d, const std::shared_ptr<Brush>& brush, DWORD rop) {
    auto saved = dc.s.brushObj;
    dc.s.brushObj = brush;
    bool ok = Blit(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, 0, 0, 0, 0, rop);
    dc.s.brushObj = saved;
    return ok;
}

void FillColor(Dc& dc, const RECT& d, COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = c;
    // Blit takes a negative extent as a block running backwards, so an inverted rectangle would
    // still paint; this test makes it paint nothing.
    if (d.left < d.right && d.top < d.bottom)
        FillDevice(dc, d, b, PATCOPY);
}

// One ring of a 3-D edge: top and left in `tl`, bottom and right in `br` (which owns the far corners).
void EdgeRing(Dc& dc, const RECT& r, UINT sides, COLORREF tl, COLORREF br) {
    // Top and left stop one pixel short, so each corner has one owner. For 0,0,4,4 the top row
    // covers x 0 to 2, and the pixel at x 3 belongs to the right side.
    if (sides & BF_TOP)
        FillColor(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (sides & BF_LEFT)
        FillColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    if (sides & BF_BOTTOM)
        FillColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (sides & BF_RIGHT)
        FillColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

// Points are device pixels, and the DC must have a surface.
void Triangle(Dc& dc, std::vector<POINT> pts, COLORREF c) {
    BrushSource b;
    b.style = BS_SOLID;
    b.solid = PixelOf(*dc.surface, c);
    int rop2 = dc.s.rop2;
    // FillSpansRop2 mixes with the DC's mode, so a caller's XOR mode, for example, would otherwise
    // distort the colour.
    dc.s.rop2 = R2_COPYPEN;
    FillSpansRop2(dc, PolygonSpans({pts}, ALTERNATE), b);
    dc.s.rop2 = rop2;
}

} // namespace

extern "C" {

// ---- Rectangles -------------------------------------------------------------------------------------------
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) {
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
    if (!lprc)
        return FALSE;
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty, and so does a rectangle with swapped edges.
BOOL WINAPI IsRectEmpty(const RECT* lprc) {
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top ? TRUE : FALSE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE
                                                                                                    : FALSE;
}

// The destination may be one of the sources.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst)
        return FALSE;
    if (!a || !b || IsRectEmpty(a) || IsRectEmpty(b)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // Built apart from the destination, so both sources are read in full before it is overwritten.
    // Rectangles that only touch give left equal to right and count as no intersection.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

// Gives the smallest rectangle around both. An empty source is ignored rather than allowed to
// stretch the result towards its corner, so the union with 0,0,0,0 is the other rectangle.
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b)
        return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *lprcDst = *b;
        return TRUE;
    }
    if (eb) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Removes b from a only where the rest is still one rectangle, that is, where the overlap spans
// a's full height or width and reaches one of its edges.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b)
        return FALSE;
    // Working on copies lets the destination be the same object as either source.
    RECT r = *a, i;
    if (IsRectEmpty(a)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // Only a cut that leaves a rectangle changes the result.
    if (IntersectRect(&i, a, b)) {
        // From 0,0,10,10, cutting 0,0,4,10 leaves 4,0,10,10, while cutting the middle strip
        // 3,0,6,10 changes nothing. If b covers a, left moves to 10 and the emptiness test below
        // reports FALSE.
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        }
    }
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

// The left and top edges belong to the rectangle, the right and bottom do not, so adjoining
// rectangles never both contain a point.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}

// ---- System colours ---------------------------------------------------------------------------------------
DWORD WINAPI GetSysColor(int nIndex) {
    return ClassicColor(nIndex);
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex > 30)
        return nullptr;
    // One brush per colour is made on first use and its handle kept, so repeated calls return the
    // same handle.
    static HBRUSH brushes[31] = {};
    if (!brushes[nIndex]) {
        auto b = std::make_shared<Brush>();
        b->style = BS_SOLID;
        b->color = ClassicColor(nIndex);
        // Marks the brush as shared, since the cached handle goes out to every caller.
        b->stock = true;
        b->sysColor = nIndex;
        brushes[nIndex] = static_cast<HBRUSH>(Insert(b));
    }
    return brushes[nIndex];
}

// ---- Fills and frames
// ---------------------------------------------------------------------------------------
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = DcOf(hDC);
    auto brush = BrushFor(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    if (Recording()) {
        std::ostringstream o;
        o << lprc->left << ',' << lprc->top << ',' << lprc->right << ',' << lprc->bottom;
        Record("FillRect", o.str());
    }
    return FillDevice(*dc, DeviceBox(*dc, *lprc), brush, PATCOPY) ? 1 : 0;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = DcOf(hDC);
    auto brush = BrushFor(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    RECT d = DeviceBox(*dc, *lprc);
    if (d.right <= d.left || d.bottom <= d.top)
        return 0;
    // The four sides are each one device pixel thick, whatever the mapping. They overlap at the
    // corners, which does no harm because PATCOPY writes the same brush pixel again.
    FillDevice(*dc, RECT{d.left, d.top, d.right, d.top + 1}, brush, PATCOPY);
    FillDevice(*dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, brush, PATCOPY);
    FillDevice(*dc, RECT{d.left, d.top, d.left + 1, d.bottom}, brush, PATCOPY);
    FillDevice(*dc, RECT{d.right - 1, d.top, d.right, d.bottom}, brush, PATCOPY);
    return 1;
}

// DSTINVERT uses neither brush nor source, so Blit gets a null source and the DC's brush stays out
// of it. A second call restores the pixels.
BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    auto dc = DcOf(hDC);
    if (!dc || !lprc)
        return FALSE;
    RECT d = DeviceBox(*dc, *lprc);
    return Blit(*dc, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, 0, 0, 0, 0, DSTINVERT)
               ? TRUE
               : FALSE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    auto dc = DcOf(hDC);
    if (!dc || !lprc || !dc->surface)
        return FALSE;
    if (Recording()) {
        std::ostringstream o;
        o << lprc->left << ',' << lprc->top << ',' << lprc->right << ',' << lprc->bottom;
        Record("DrawFocusRect", o.str());
    }
    // A dotted frame drawn by inverting every other pixel, so that a second call removes it.
    RECT d = DeviceBox(*dc, *lprc);
    if (d.right <= d.left || d.bottom <= d.top)
        return TRUE;
    std::vector<POINT> pts;
    for (int x = d.left; x < d.right; ++x) {
        pts.push_back(POINT{x, d.top});
        // In a frame one pixel high the bottom row is the top row. Listing it twice would invert
        // its pixels twice and leave no frame; the width test in the loop below does the same for
        // columns.
        if (d.bottom - 1 > d.top)
            pts.push_back(POINT{x, d.bottom - 1});
    }
    // Starts below the top row and ends above the bottom one, since those rows already hold the
    // corners.
    for (int y = d.top + 1; y < d.bottom - 1; ++y) {
        pts.push_back(POINT{d.left, y});
        if (d.right - 1 > d.left)
            pts.push_back(POINT{d.right - 1, y});
    }
    std::vector<POINT> dotted;
    for (const POINT& p : pts)
        if (((p.x + p.y) & 1) == 0)
            dotted.push_back(p);
    int rop2 = dc->s.rop2;
    // R2_NOT ignores the pen value, so the 0 passed to PlotRop2 has no effect.
    dc->s.rop2 = R2_NOT;
    PlotRop2(*dc, dotted, 0);
    dc->s.rop2 = rop2;
    return TRUE;
}

// Draws up to two nested rings, outer then inner, on the sides chosen in grfFlags, and can fill
// the middle and hand the remaining rectangle back. The colours are picked first, and ring then
// shrinks as each layer is drawn.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    auto dc = DcOf(hdc);
    if (!dc || !qrc || !dc->surface)
        return FALSE;
    if (Recording()) {
        std::ostringstream o;
        o << qrc->left << ',' << qrc->top << ',' << qrc->right << ',' << qrc->bottom << ',' << edge << ','
          << grfFlags;
        Record("DrawEdge", o.str());
    }
    RECT r = DeviceBox(*dc, *qrc);
    UINT sides = grfFlags & BF_RECT;
    COLORREF outerTL, outerBR, innerTL, innerBR;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    // BF_MONO takes precedence over BF_FLAT, and either one replaces the light and shadow colours
    // with one colour per ring.
    if (grfFlags & BF_MONO) {
        outerTL = outerBR = GetSysColor(COLOR_WINDOWFRAME);
        innerTL = innerBR = GetSysColor(COLOR_WINDOW);
    } else if (grfFlags & BF_FLAT) {
        outerTL = outerBR = GetSysColor(COLOR_BTNSHADOW);
        innerTL = innerBR = GetSysColor(COLOR_BTNFACE);
    } else {
        // A raised outer ring is light at top left and dark at bottom right; a sunken one has
        // shadow at top left and highlight at bottom right.
        bool raisedOuter = outer == BDR_RAISEDOUTER, raisedInner = inner == BDR_RAISEDINNER;
        outerTL = GetSysColor(raisedOuter ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
        outerBR = GetSysColor(raisedOuter ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT);
        innerTL = GetSysColor(raisedInner ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
        innerBR = GetSysColor(raisedInner ? COLOR_BTNSHADOW : COLOR_3DLIGHT);
        if (grfFlags & BF_SOFT) {
            // The soft style trades the two top-left colours between the rings; the bottom-right
            // ones stay.
            std::swap(outerTL, innerTL);
        }
    }
    RECT ring = r;
    // Moves in only the sides that were requested, so the middle fill reaches the original edge
    // where no line was drawn.
    auto shrink = [&] {
        if (sides & BF_LEFT)
            ++ring.left;
        if (sides & BF_TOP)
            ++ring.top;
        if (sides & BF_RIGHT)
            --ring.right;
        if (sides & BF_BOTTOM)
            --ring.bottom;
    };
    if (outer)
        EdgeRing(*dc, ring, sides, outerTL, outerBR);
    // The mono and flat styles give up the outer pixel even if no outer edge was asked for.
    if (outer || (grfFlags & (BF_MONO | BF_FLAT)))
        shrink();
    if (inner) {
        EdgeRing(*dc, ring, sides, innerTL, innerBR);
        shrink();
    }
    if (grfFlags & BF_MIDDLE)
        FillColor(*dc, ring, GetSysColor((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    // With both rings on all four sides, a device box of 0,0,20,20 comes back as 2,2,18,18,
    // converted to logical units because qrc is the caller's rectangle.
    if (grfFlags & BF_ADJUST) {
        POINT a = ToLogical(*dc, ring.left, ring.top), b = ToLogical(*dc, ring.right, ring.bottom);
        *qrc = RECT{a.x, a.y, b.x, b.y};
    }
    return TRUE;
}

// uType picks the control family and the low byte of uState the control within it; the higher
// flags change its look. Button frames are left to DrawEdge, which takes logical rectangles, while
// marks are painted directly in device pixels.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
    auto dc = DcOf(hdc);
    if (!dc || !lprc || !dc->surface)
        return FALSE;
    if (Recording()) {
        std::ostringstream o;
        o << lprc->left << ',' << lprc->top << ',' << lprc->right << ',' << lprc->bottom << ',' << uType
          << ",0x" << std::hex << uState;
        Record("DrawFrameControl", o.str());
    }
    // A checked push button looks pressed too. Check boxes and radio buttons test DFCS_CHECKED
    // again below, so that a checked one keeps its window-coloured face.
    bool pushed = uState & (DFCS_PUSHED | DFCS_CHECKED);
    // DrawEdge may shrink this copy; the caller's rectangle changes only when DFCS_ADJUSTRECT asks
    // for it.
    RECT r = *lprc;
    COLORREF glyph = GetSysColor((uState & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    switch (uType) {
    case DFC_BUTTON: {
        UINT kind = uState & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED,
                     BF_RECT | BF_MIDDLE | ((uState & DFCS_ADJUSTRECT) ? BF_ADJUST : 0) |
                         ((uState & DFCS_FLAT) ? BF_FLAT : 0) | ((uState & DFCS_MONO) ? BF_MONO : 0));
            if (uState & DFCS_ADJUSTRECT)
                *lprc = r;
            return TRUE;
        }
        // Check boxes and radio buttons: a 13 × 13 sunken box in the middle of the rectangle's left part.
        int size = std::min<LONG>(13, std::min(r.right - r.left, r.bottom - r.top));
        // The box is centred vertically and sits at the left: a rectangle 0,0,100,20 gives size
        // 13, an offset of (20 - 13) / 2 = 3 and the box 0,3,13,16.
        RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size,
                 r.top + (r.bottom - r.top - size) / 2 + size};
        RECT d = DeviceBox(*dc, box);
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            FillColor(*dc, d, GetSysColor(COLOR_BTNFACE));
            BrushSource face;
            face.style = BS_SOLID;
            face.solid = PixelOf(
                *dc->surface, GetSysColor(pushed && !(uState & DFCS_CHECKED) ? COLOR_BTNFACE : COLOR_WINDOW));
            auto outer = EllipseSpans(d.left, d.top, d.right, d.bottom);
            auto inner = EllipseSpans(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
            BrushSource ring;
            ring.style = BS_SOLID;
            ring.solid = PixelOf(*dc->surface, GetSysColor(COLOR_BTNSHADOW));
            int rop2 = dc->s.rop2;
            // The span fills below use the DC's mode, so it is set to overwrite until the last of
            // them and restored before returning.
            dc->s.rop2 = R2_COPYPEN;
            // The rim is the outer disc minus one a pixel smaller on each side. Taking the
            // difference as regions yields just the rim's pixels, and the face then fills the
            // inner disc.
            FillSpansRop2(
                *dc, SpansFromRects(CombineRects(RectsFromSpans(outer), RectsFromSpans(inner), RGN_DIFF)),
                ring);
            FillSpansRop2(*dc, inner, face);
            if (uState & DFCS_CHECKED) {
                BrushSource dot;
                dot.style = BS_SOLID;
                dot.solid = PixelOf(*dc->surface, glyph);
                // Insetting by 4 leaves a dot 5 pixels wide in a box of 13; a box of 8 pixels or
                // fewer leaves no dot, as EllipseSpans returns nothing for an empty box.
                FillSpansRop2(*dc, EllipseSpans(d.left + 4, d.top + 4, d.right - 4, d.bottom - 4), dot);
            }
            dc->s.rop2 = rop2;
            return TRUE;
        }
        FillColor(*dc, d,
                  GetSysColor((pushed && !(uState & DFCS_CHECKED)) || (uState & DFCS_INACTIVE)
                                  ? COLOR_BTNFACE
                                  : COLOR_WINDOW));
        RECT edgeRect = box;
        DrawEdge(hdc, &edgeRect, EDGE_SUNKEN,
                 BF_RECT | ((uState & DFCS_FLAT) ? BF_FLAT : 0) | ((uState & DFCS_MONO) ? BF_MONO : 0));
        if (uState & DFCS_CHECKED) {
            // The check mark: a short stroke down and a long one up, three pixels high, 7 wide.
            for (int i = 0; i < 7; ++i) {
                // From i 0 to 6 the tops are 5, 6, 7, 6, 5, 4 and 3 below the box's top, so the
                // stroke turns at its third column.
                int top = d.top + (i < 3 ? 5 + i : 9 - i);
                FillColor(*dc, RECT{d.left + 3 + i, top, d.left + 4 + i, top + 3}, glyph);
            }
        }
        return TRUE;
    }
    case DFC_CAPTION:
    case DFC_SCROLL:
    case DFC_MENU:
    case DFC_POPUPMENU: {
        if (uType == DFC_CAPTION || uType == DFC_SCROLL)
            DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        else
            FillColor(*dc, DeviceBox(*dc, r), GetSysColor(COLOR_MENU));
        RECT d = DeviceBox(*dc, r);
        int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
        // The glyph's half-size is a quarter of the shorter side but at least 2, so small controls
        // still show a mark.
        int s = std::max<LONG>(2, std::min(d.right - d.left, d.bottom - d.top) / 4);
        UINT kind = uState & 0xFF;
        if (uType == DFC_CAPTION && kind == 0) { // DFCS_CAPTIONCLOSE: an X
            // The two diagonals cross at the centre; each step is two pixels wide and one high,
            // which thickens the strokes.
            for (int i = -s; i <= s; ++i) {
                FillColor(*dc, RECT{cx + i, cy + i, cx + i + 2, cy + i + 1}, glyph);
                FillColor(*dc, RECT{cx + i, cy - i, cx + i + 2, cy - i + 1}, glyph);
            }
        } else if (uType == DFC_SCROLL || uType == DFC_MENU || uType == DFC_POPUPMENU) {
            // Arrows: 0 up, 1 down, 2 left, 3 right (scroll); menu arrow points right; others a check.
            int dir = uType == DFC_SCROLL ? static_cast<int>(kind & 3) : 3;
            std::vector<POINT> tri;
            // The base ends at cx + s + 1 because the polygon fill leaves out the right end of a
            // row. The left and right arrows extend their base downwards for the same reason.
            if (dir == 0)
                tri = {{cx - s, cy + s / 2}, {cx + s + 1, cy + s / 2}, {cx, cy - s / 2 - 1}};
            else if (dir == 1)
                tri = {{cx - s, cy - s / 2}, {cx + s + 1, cy - s / 2}, {cx, cy + s / 2 + 1}};
            else if (dir == 2)
                tri = {{cx + s / 2, cy - s}, {cx + s / 2, cy + s + 1}, {cx - s / 2 - 1, cy}};
            else
                tri = {{cx - s / 2, cy - s}, {cx - s / 2, cy + s + 1}, {cx + s / 2 + 1, cy}};
            Triangle(*dc, tri, glyph);
        } else {
            Triangle(*dc, {{cx - s, cy - s}, {cx + s + 1, cy - s}, {cx, cy + s}}, glyph);
        }
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

} // extern "C"
