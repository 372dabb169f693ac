// The rasteriser: pixel values, raster operations, brush sources, polygon and ellipse spans and the
// bit-block transfer engine shared by BitBlt, StretchBlt, PatBlt and the DIB functions.
#include <winplat/gdi.hpp>
#include <winplat/printdc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace winplat::gdi {
// Turns shapes and pixel blocks into writes on a DC's surface. Polygons and ellipses become
// half-open spans {y, x0, x1}, which FillSpansRop2 cuts to the effective clip and mixes into the
// surface with a two-operand raster operation. Blit instead walks a destination rectangle, finds
// the source and brush pixel for each position and mixes them with a three-operand operation. Both
// read the brush through a BrushSource, whose colours are already converted to the pixel format of
// one surface, so it must be built for the surface it paints on.
HGDIOBJ StockObject(int index);

// Gives the raw value to store in this surface for a COLORREF. A palette index beyond the colour
// table becomes 0.
DWORD PixelOf(const Bitmap& surface, COLORREF color) {
    // PALETTEINDEX colours name an entry directly.
    if ((color & 0xFF000000) == 0x01000000 && surface.bpp <= 8)
        return (color & 0xFFFF) < surface.colors.size() ? (color & 0xFFFF) : 0;
    return surface.FromRgb(color & 0x00FFFFFF);
}

// The operation number less one is a four-bit truth table: bit 0 is the result for P=0 D=0, bit 1
// for P=0 D=1, bit 2 for P=1 D=0 and bit 3 for P=1 D=1. R2_COPYPEN is 13, so t is 12, bits 2 and 3
// are set and the result is P whatever D holds.
DWORD ApplyRop2(int rop2, DWORD p, DWORD d, DWORD mask) {
    unsigned t = static_cast<unsigned>(rop2 - 1) & 0xF;
    DWORD r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    // The complements set bits above the pixel depth, so they must be cut off before the value is
    // stored.
    return r & mask;
}

// Each bit of the code is the result for one combination of inputs, with bit number 4P + 2S + D.
// SRCCOPY has the code 0xCC, whose bits 2, 3, 6 and 7 are exactly the cases with S=1, so the
// result is S. All bits of the pixel are worked out at once.
DWORD ApplyRop3(BYTE rop, DWORD p, DWORD s, DWORD d, DWORD mask) {
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i)))
            continue;
        DWORD term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & mask;
}

// Returns the brush pixel for a device position, repeating the pattern from the origin in all
// directions. The optional flag reports a pixel that lets the background show through; it is
// cleared first, so early returns count as opaque.
DWORD BrushSource::At(int x, int y, bool* transparent) const {
    if (transparent)
        *transparent = false;
    if (style == BS_SOLID)
        return solid;
    if (pattern.empty() || pw <= 0 || ph <= 0)
        return solid;
    // The second modulo corrects the negative remainder C++ gives to the left of or above the
    // origin: with pw 8 and x - org.x = -1, the steps are -1, then 7, then 7.
    int px = ((x - org.x) % pw + pw) % pw;
    int py = ((y - org.y) % ph + ph) % ph;
    size_t i = static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px);
    if (transparent && !opaqueMask.empty())
        *transparent = opaqueMask[i] == 0;
    return pattern[i];
}

// Expects x and y within an 8 by 8 tile; the two diagonals meet the tile's edges so that they
// continue in the next tile.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 0;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x == 7 - y;
    case HS_CROSS:
        return x == 0 || y == 0;
    case HS_DIAGCROSS:
        return x == y || x == 7 - y;
    default:
        return false;
    }
}

// Resolves a brush against the DC's present colours, background mode and brush origin. The result
// is a snapshot: a later change of these in the DC does not reach it.
BrushSource MakeBrushSource(const Dc& dc, const Brush* brush) {
    BrushSource src;
    if (!brush || !dc.surface)
        return src;
    const Bitmap& surf = *dc.surface;
    // The brush origin is in the DC's device coordinates: a window's patterns start at its own corner.
    src.org = POINT{dc.s.brushOrg.x + dc.origin.x, dc.s.brushOrg.y + dc.origin.y};
    src.style = brush->style;
    switch (brush->style) {
    case BS_SOLID: {
        COLORREF c = brush->color;
        if (dc.s.brush == StockObject(DC_BRUSH) && brush == dc.s.brushObj.get())
            c = dc.s.dcBrushColor;
        src.solid = PixelOf(surf, c);
        break;
    }
    case BS_HATCHED: {
        DWORD fg = PixelOf(surf, brush->color), bg = PixelOf(surf, dc.s.bkColor);
        src.pw = src.ph = 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = HatchBit(brush->hatch, x, y);
                src.pattern.push_back(on ? fg : bg);
                // With a background mode other than OPAQUE, the gaps between hatch lines are
                // marked 0 here and At reports them as transparent.
                src.opaqueMask.push_back(on || dc.s.bkMode == OPAQUE ? 1 : 0);
            }
        break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
        const Bitmap* p = brush->pattern.get();
        if (!p) {
            // A pattern brush without a bitmap paints nothing, because callers stop at IsNull.
            src.style = BS_NULL;
            break;
        }
        src.pw = p->width;
        src.ph = p->height;
        DWORD text = PixelOf(surf, dc.s.textColor), back = PixelOf(surf, dc.s.bkColor);
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) {
                DWORD v = p->Get(x, y);
                // A monochrome bitmap pattern carries no colours of its own: 0 bits take the DC's
                // text colour and 1 bits its background colour. A DIB pattern goes through its own
                // colour table instead.
                if (p->bpp == 1 && !brush->patternIsDib)
                    src.pattern.push_back(v ? back : text);
                else
                    src.pattern.push_back(PixelOf(surf, p->ToRgb(v)));
            }
        // The three pattern styles become one, since the pixels are now expanded and At needs no
        // further distinction.
        src.style = BS_PATTERN;
        break;
    }
    default:
        src.style = BS_NULL;
        break;
    }
    return src;
}

namespace {

// Calls f for every x of the span inside each clip rectangle. The rectangles must not overlap, or
// a pixel would be visited twice and an inverting operation would cancel itself.
template <class F> void ForClippedSpan(const std::vector<RECT>& clip, int y, int x0, int x1, F&& f) {
    for (const RECT& r : clip) {
        if (y < r.top || y >= r.bottom)
            continue;
        int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
        for (int x = a; x < b; ++x)
            f(x);
    }
}

} // namespace

// Paints the spans with the DC's current rop2, so callers that want a plain overwrite set
// R2_COPYPEN first and restore the old mode afterwards.
void FillSpansRop2(Dc& dc, const std::vector<std::array<int, 3>>& spans, const BrushSource& brush) {
    if (brush.IsNull() || !dc.surface)
        return;
    Bitmap& s = *dc.surface;
    DWORD mask = s.ValueMask();
    auto clip = EffectiveClip(dc);
    int rop2 = dc.s.rop2;
    for (auto& sp : spans)
        ForClippedSpan(clip, sp[0], sp[1], sp[2], [&](int x) {
            bool transparent = false;
            DWORD p = brush.At(x, sp[0], &transparent);
            if (!transparent)
                s.Set(x, sp[0], ApplyRop2(rop2, p, s.Get(x, sp[0]), mask));
        });
}

// Each listed point is mixed once per entry, so under an inverting mode a duplicate point undoes
// itself.
void PlotRop2(Dc& dc, const std::vector<POINT>& points, DWORD value) {
    if (!dc.surface)
        return;
    Bitmap& s = *dc.surface;
    DWORD mask = s.ValueMask();
    auto clip = EffectiveClip(dc);
    for (const POINT& p : points)
        if (RectsContain(clip, p.x, p.y))
            s.Set(p.x, p.y, ApplyRop2(dc.s.rop2, value, s.Get(p.x, p.y), mask));
}

// Scan-converts closed polygons whose points are in units of 1/unit pixel. For each pixel row it
// collects the edges crossing the sample line, sorts the crossings and fills between neighbours
// according to the fill mode. Rows are limited to [yMin, yMax).
std::vector<std::array<int, 3>> PolygonSpansScaled(const std::vector<std::vector<POINT>>& polys, int fillMode,
                                                   int unit, int yMin, int yMax) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double lowest = 0, highest = 0;
    bool first = true;
    for (const auto& poly : polys) {
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const POINT& a = poly[i];
            // The modulo joins the last point to the first, so callers need not repeat the
            // starting point.
            const POINT& b = poly[(i + 1) % n];
            if (first) {
                lowest = highest = a.y;
                first = false;
            }
            lowest = std::min({lowest, double(a.y), double(b.y)});
            highest = std::max({highest, double(a.y), double(b.y)});
            // Horizontal edges never cross a sample line and would divide by zero in the
            // interpolation below. They have already been counted in the height range.
            if (a.y == b.y)
                continue;
            edges.push_back(Edge{double(a.x), double(a.y), double(b.x), double(b.y), a.y < b.y ? 1 : -1});
        }
    }
    std::vector<std::array<int, 3>> spans;
    if (edges.empty() || unit <= 0)
        return spans;
    // Rows whose sample line Y = y·unit lies in [lowest, highest).
    int64_t firstRow = static_cast<int64_t>(std::ceil(lowest / unit));
    // With unit 4 and points from Y 2 to 10, the rows run from ceil(0.5) = 1 up to but not
    // including ceil(2.5) = 3, sampling Y 4 and 8.
    int64_t endRow = static_cast<int64_t>(std::ceil(highest / unit));
    firstRow = std::max<int64_t>(firstRow, yMin);
    endRow = std::min<int64_t>(endRow, yMax);
    std::vector<std::pair<double, int>> xs;
    for (int64_t y = firstRow; y < endRow; ++y) {
        const double sy = double(y) * unit;
        xs.clear();
        for (const Edge& e : edges) {
            double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            // The lower end counts and the upper does not, so a vertex shared by two edges going
            // the same way is crossed once and keeps the inside test in step.
            if (sy < lo || sy >= hi)
                continue;
            xs.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        }
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // ALTERNATE counts crossings and fills while the count is odd. WINDING adds edge
            // directions and fills while the sum is not zero. The last crossing has no right-hand
            // partner, so the loop stops before it.
            winding += fillMode == WINDING ? xs[i].second : 1;
            bool inside = fillMode == WINDING ? winding != 0 : (winding & 1);
            if (!inside)
                continue;
            // The small tolerance stops rounding noise from moving an edge by a pixel: a crossing
            // computed as 5.0000000001 still gives 5 rather than 6.
            int x0 = static_cast<int>(std::ceil(xs[i].first / unit - 1e-9));
            int x1 = static_cast<int>(std::ceil(xs[i + 1].first / unit - 1e-9));
            if (x0 < x1) {
                // Touching pieces of a row are joined. This happens under WINDING when an inner
                // crossing leaves the sum nonzero, and it keeps a pixel from appearing in two
                // spans.
                if (!spans.empty() && spans.back()[0] == y && spans.back()[2] >= x0)
                    spans.back()[2] = std::max(spans.back()[2], x1);
                else
                    spans.push_back({static_cast<int>(y), x0, x1});
            }
        }
    }
    return spans;
}

std::vector<std::array<int, 3>> PolygonSpans(const std::vector<std::vector<POINT>>& polys, int fillMode) {
    return PolygonSpansScaled(polys, fillMode, 1, std::numeric_limits<int>::min(),
                              std::numeric_limits<int>::max());
}

// Multiplying the formula through by the squared width and height keeps the test in integers. For
// the box 0,0,4,4 the limit is 256; row 0 has dy -3 and 112 left over, which x 1 and 2 meet with
// 16 but x 0 and 3 miss with 144, giving the span {0, 1, 3}.
std::vector<std::array<int, 3>> EllipseSpans(int left, int top, int right, int bottom) {
    std::vector<std::array<int, 3>> spans;
    int64_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0)
        return spans;
    // A pixel belongs to the ellipse inscribed in the box when its centre lies inside:
    // ((2x + 1 - (l + r)) / w)^2 + ((2y + 1 - (t + b)) / h)^2 <= 1.
    int64_t lim = w * w * h * h;
    for (int y = top; y < bottom; ++y) {
        int64_t dy = 2LL * y + 1 - (top + bottom);
        int64_t rest = lim - dy * dy * w * w;
        if (rest < 0)
            continue;
        int x0 = -1, x1 = -1;
        for (int x = left; x < right; ++x) {
            int64_t dx = 2LL * x + 1 - (left + right);
            if (dx * dx * h * h <= rest) {
                if (x0 < 0)
                    x0 = x;
                x1 = x + 1;
            }
        }
        if (x0 >= 0)
            spans.push_back({y, x0, x1});
    }
    return spans;
}

// Shared engine for copies, stretches and fills. Bits 16 to 23 of rop hold the truth table for
// ApplyRop3; from it follows whether a brush or a source is read at all, so a fill may pass a null
// src.
bool Blit(Dc& dst, int dx, int dy, int dw, int dh, const BlitSource* src, int sx, int sy, int sw, int sh,
          DWORD rop) {
    if (dst.printer)
        return printdc::Blit(dst, RECT{dx, dy, dx + dw, dy + dh}, src ? src->bitmap : nullptr,
                             RECT{sx, sy, sx + sw, sy + sh}, rop, src ? src->bkColor : RGB(255, 255, 255),
                             src && src->useColorTable);
    if (!dst.surface)
        return false;
    BYTE t = static_cast<BYTE>((rop >> 16) & 0xFF);
    bool usesP = Rop3UsesPattern(t);
    bool usesS = Rop3UsesSource(t);
    if (usesS && (!src || !src->bitmap)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (dw == 0 || dh == 0)
        return true;
    Bitmap& d = *dst.surface;
    DWORD mask = d.ValueMask();
    BrushSource brush;
    if (usesP) {
        brush = MakeBrushSource(dst, dst.s.brushObj.get());
        if (brush.IsNull())
            return true;
    }
    // A negative extent runs backwards from its corner. Two negative extents on the same axis
    // cancel, so only a difference in sign mirrors the picture.
    bool mirrorX = (dw < 0) != (usesS && sw < 0);
    bool mirrorY = (dh < 0) != (usesS && sh < 0);
    // For dx 10 and dw -3 the lowest column is 8, so the block covers 8, 9 and 10.
    int x0 = dw < 0 ? dx + dw + 1 : dx, y0 = dh < 0 ? dy + dh + 1 : dy;
    int aw = std::abs(dw), ah = std::abs(dh);
    int asw = std::abs(sw), ash = std::abs(sh);
    int sx0 = sw < 0 ? sx + sw + 1 : sx, sy0 = sh < 0 ? sy + sh + 1 : sy;

    const Bitmap* s = usesS ? src->bitmap : nullptr;
    bool rawCopy = false;
    DWORD textV = PixelOf(d, dst.s.textColor), bkV = PixelOf(d, dst.s.bkColor);
    if (s) {
        rawCopy = s->bpp == d.bpp &&
                  (s->bpp == 1 ? !(src->useColorTable && s->colors != d.colors)
                               : s->bpp > 8 || s->colors == d.colors) &&
                  std::memcmp(s->masks, d.masks, sizeof s->masks) == 0;
        // Between two monochrome surfaces the bits are copied unchanged unless the source's colour
        // table is to be honoured and its two entries differ in red from the destination's.
        if (s->bpp == 1 && d.bpp == 1)
            rawCopy =
                !src->useColorTable || s->colors.size() != 2 ||
                (s->colors[0].rgbRed == d.colors[0].rgbRed && s->colors[1].rgbRed == d.colors[1].rgbRed);
    }
    auto sourceValue = [&](int x, int y) -> DWORD {
        DWORD v = s->Get(x, y);
        if (rawCopy)
            return v;
        // A monochrome source expands with the destination DC's colours: 1 becomes the background
        // colour and 0 the text colour.
        if (s->bpp == 1 && d.bpp != 1 && !src->useColorTable)
            return v ? bkV : textV;
        // In the other direction, source pixels equal to the source's background colour become 1
        // and all others 0.
        if (d.bpp == 1 && s->bpp != 1 && !src->useColorTable)
            return s->ToRgb(v) == (src->bkColor & 0x00FFFFFF) ? 1u : 0u;
        return d.FromRgb(s->ToRgb(v));
    };
    // Shrinking in the AND and OR modes combines the source pixels that fall together.
    int mode = dst.s.stretchMode;
    bool combine = s && (asw > aw || ash > ah) && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    auto clip = EffectiveClip(dst);
    for (int j = 0; j < ah; ++j) {
        int y = y0 + j;
        int jj = mirrorY ? ah - 1 - j : j;
        for (int i = 0; i < aw; ++i) {
            int x = x0 + i;
            if (!RectsContain(clip, x, y))
                continue;
            DWORD sv = 0;
            if (s) {
                int ii = mirrorX ? aw - 1 - i : i;
                // Scales by rounding down: 2 source columns over 4 destination columns give 0, 0,
                // 1, 1. The 64-bit product keeps large extents from overflowing.
                int cx0 = static_cast<int>(static_cast<int64_t>(ii) * asw / aw);
                int cy0 = static_cast<int>(static_cast<int64_t>(jj) * ash / ah);
                // When combining, the cell reaches to the start of the next one. Shrinking 5
                // columns to 2 gives 0-1 and 2-4; without combining, only columns 0 and 2 would be
                // read.
                int cx1 = combine
                              ? std::max(cx0 + 1, static_cast<int>(static_cast<int64_t>(ii + 1) * asw / aw))
                              : cx0 + 1;
                int cy1 = combine
                              ? std::max(cy0 + 1, static_cast<int>(static_cast<int64_t>(jj + 1) * ash / ah))
                              : cy0 + 1;
                bool any = false;
                for (int yy = cy0; yy < cy1; ++yy)
                    for (int xx = cx0; xx < cx1; ++xx) {
                        int px = sx0 + xx, py = sy0 + yy;
                        if (px < 0 || py < 0 || px >= s->width || py >= s->height)
                            continue;
                        DWORD v = sourceValue(px, py);
                        if (!any)
                            sv = v;
                        else
                            sv = mode == BLACKONWHITE ? (sv & v) : (sv | v);
                        any = true;
                    }
                // No source pixel lies under this position, so the destination keeps its value.
                if (!any)
                    continue;
            }
            bool transparent = false;
            DWORD p = usesP ? brush.At(x, y, &transparent) : 0;
            // Gaps of a transparent hatch are skipped only in pure pattern operations. With a
            // source, the gap's background value goes into the operation.
            if (transparent && !s)
                continue;
            DWORD dv = d.Get(x, y);
            d.Set(x, y, ApplyRop3(t, p, sv, dv, mask));
        }
    }
    return true;
}

} // namespace winplat::gdi
