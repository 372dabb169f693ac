// Drawing with pens and brushes: lines, polylines, polygons, rectangles, rounded rectangles, ellipses,
// pixels, paths, gradient fills and region fills.
#include <winplat/gdi.hpp>
#include <winplat/printdc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace winplat::gdi {

// Each span is {y, left, right} with right excluded, as are a rectangle's bottom and right edges.
// A RECT of left 2, top 5, right 6, bottom 7 becomes {5, 2, 6} and {6, 2, 6}. The result is sorted
// by row and then by left edge, but spans that touch or overlap are not merged here.
std::vector<std::array<int, 3>> SpansFromRects(const std::vector<RECT>& rects) {
    std::vector<std::array<int, 3>> spans;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            spans.push_back({y, static_cast<int>(r.left), static_cast<int>(r.right)});
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Builds the shape from one w by h ellipse cut in two: its upper rows shape the top corners, its
// lower rows the bottom ones, and the rows between run the full width. Negative corner sizes count
// by magnitude and are capped to the box. An empty box gives no spans, and a corner size below 2
// gives a plain rectangle.
std::vector<std::array<int, 3>> RoundRectSpans(int l, int t, int r, int b, int w, int h) {
    w = std::min(std::abs(w), r - l);
    h = std::min(std::abs(h), b - t);
    std::vector<std::array<int, 3>> spans;
    if (r <= l || b <= t)
        return spans;
    if (w < 2 || h < 2) {
        for (int y = t; y < b; ++y)
            spans.push_back({y, l, r});
        return spans;
    }
    auto corner = EllipseSpans(0, 0, w, h);
    // With an odd h the extra ellipse row goes to the bottom half. For t = 0, b = 20 and h = 10,
    // rows 0 to 4 use ellipse rows 0 to 4, rows 15 to 19 use ellipse rows 5 to 9, and rows 5 to 14
    // keep cy at -1.
    int hh = h / 2;
    for (int y = t; y < b; ++y) {
        int x0 = l, x1 = r, cy = -1;
        if (y < t + hh)
            cy = y - t;
        else if (y >= b - (h - hh))
            cy = y - (b - h);
        if (cy >= 0) {
            // A corner row starts out empty, so a row for which the ellipse has no span is left
            // out instead of being drawn at full width.
            x0 = x1 = 0;
            for (auto& s : corner)
                if (s[0] == cy) {
                    x0 = l + s[1];
                    // s[2] is measured from the left of the ellipse box, so w - s[2] is the inset
                    // on the right side, taken off the right edge.
                    x1 = r - (w - s[2]);
                }
        }
        if (x0 < x1)
            spans.push_back({y, x0, x1});
    }
    return spans;
}

// The result tells whether the DC is recording a path, not whether a figure was stored: a list
// with fewer than two points is dropped and still returns true. figures and figureClosed are
// parallel lists and have to grow and shrink together.
bool AddToPath(Dc& dc, const std::vector<POINT>& points, bool closed) {
    if (!dc.inPath)
        return false;
    if (points.size() >= 2) {
        dc.figures.push_back(points);
        dc.figureClosed.push_back(closed);
    }
    return true;
}

} // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

using Spans = std::vector<std::array<int, 3>>;

// "x,y x,y ...": every point of a call, for recorders that check whole figures.
std::string PointList(const POINT* apt, int cpt) {
    std::ostringstream o;
    for (int i = 0; i < cpt; ++i)
        o << (i ? " " : "") << apt[i].x << ',' << apt[i].y;
    return o.str();
}

std::string Args(std::initializer_list<int64_t> values) {
    std::ostringstream o;
    bool first = true;
    for (int64_t v : values) {
        if (!first)
            o << ',';
        o << v;
        first = false;
    }
    return o.str();
}

// A pen resolved for one DC: its width is in device pixels and its colour is already a pixel value
// of the surface. The defaults describe a pen that draws nothing, which is what PenOf returns when
// it gives up early.
struct PenInfo {
    bool null = true;
    int width = 1; // device pixels
    DWORD style = PS_SOLID;
    DWORD endcap = PS_ENDCAP_ROUND;
    DWORD join = PS_JOIN_ROUND;
    bool insideFrame = false;
    DWORD value = 0;
    std::vector<int> dashes; // on, off, on, off ... in pixels; empty = solid
};

// Works out what the selected pen means on this surface. The result stays null without a pen,
// without a surface or for PS_NULL, and Stroke and DrawBoxShape test that flag before using the
// other fields.
PenInfo PenOf(const Dc& dc) {
    PenInfo info;
    const Pen* pen = dc.s.penObj.get();
    if (!pen || !dc.surface)
        return info;
    DWORD style = pen->style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return info;
    info.null = false;
    COLORREF c = pen->color;
    // The stock DC_PEN takes its colour from the DC, so it has to be looked up on each use.
    if (dc.s.pen == StockObject(DC_PEN))
        c = dc.s.dcPenColor;
    info.value = PixelOf(*dc.surface, c);
    // Only geometric pens scale with the mapping; an old-style pen wider than 1 counts as
    // geometric. Cosmetic pens and old-style pens of width 0 or 1 stay one pixel wide at any
    // scale, and a scaled width never falls below 1.
    bool geometric = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC || (!pen->extended && pen->width > 1);
    info.width = geometric ? std::max(1, ToDeviceDx(dc, pen->width)) : 1;
    if (!pen->extended && pen->width <= 1)
        info.width = 1;
    info.style = style;
    info.endcap = pen->extended ? (pen->style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
    info.join = pen->extended ? (pen->style & PS_JOIN_MASK) : PS_JOIN_ROUND;
    info.insideFrame = style == PS_INSIDEFRAME;
    // Dash lists are filled in only for one-pixel pens. Wider pens keep an empty list and are
    // therefore drawn solid, whatever their style.
    if (info.width == 1) {
        switch (style) {
        case PS_DASH:
            info.dashes = {18, 6};
            break;
        case PS_DOT:
            info.dashes = {3, 3};
            break;
        case PS_DASHDOT:
            info.dashes = {9, 6, 3, 6};
            break;
        case PS_DASHDOTDOT:
            info.dashes = {9, 3, 3, 3, 3, 3};
            break;
        case PS_ALTERNATE:
            info.dashes = {1, 1};
            break;
        case PS_USERSTYLE:
            // An entry of 0 is raised to 1. Otherwise a list of zeros would add up to a total of
            // 0, which ThinLine takes to mean a solid line.
            for (DWORD d : pen->userStyle)
                info.dashes.push_back(static_cast<int>(std::max<DWORD>(d, 1)));
            if (info.dashes.size() % 2)
                info.dashes.insert(info.dashes.end(), info.dashes.begin(), info.dashes.end());
            break;
        default:
            break;
        }
    }
    return info;
}

// Wraps a value that PixelOf has already converted, so pen areas can go through FillSpansRop2 like
// brush fills.
BrushSource SolidSource(DWORD value) {
    BrushSource b;
    b.style = BS_SOLID;
    b.solid = value;
    return b;
}

// A thin line from a to b without its last pixel, continuing the dash pattern at `phase`.
void ThinLine(Dc& dc, POINT a, POINT b, const PenInfo& pen, int64_t& phase) {
    // Dash pixels and gap pixels are collected apart because they are plotted in different
    // colours, and the gaps perhaps not at all.
    std::vector<POINT> on, off;
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int steps = std::max(dx, dy);
    int x = a.x, y = a.y;
    int64_t total = 0;
    for (int d : pen.dashes)
        total += d;
    // Bresenham with the error term split evenly; the end point is not drawn.
    int err = (dx > dy ? dx : -dy) / 2;
    // The loop runs max(dx, dy) times, which leaves out the end point: (0,0) to (4,2) plots (0,0),
    // (1,0), (2,1) and (3,1). The next segment of a polyline starts on that end point, so a shared
    // corner is not plotted twice. A segment of zero length plots nothing.
    for (int i = 0; i < steps; ++i) {
        bool draw = true;
        if (total) {
            // Finds the dash entry that holds this pixel; even entries are drawn and odd ones are
            // gaps. With {18, 6} and phase 20, the first entry takes off 18, the remaining 2 falls
            // inside the 6, and the pixel belongs to a gap.
            int64_t pos = phase % total;
            for (size_t k = 0; k < pen.dashes.size(); ++k) {
                if (pos < pen.dashes[k]) {
                    draw = (k % 2) == 0;
                    break;
                }
                pos -= pen.dashes[k];
            }
            ++phase;
        }
        (draw ? on : off).push_back(POINT{x, y});
        int e2 = err;
        if (e2 > -dx) {
            err -= dy;
            x += sx;
        }
        if (e2 < dy) {
            err += dx;
            y += sy;
        }
    }
    PlotRop2(dc, on, pen.value);
    // Gaps show the background colour only in OPAQUE mode; in transparent mode the pixels under
    // them stay as they were.
    if (!off.empty() && dc.s.bkMode == OPAQUE && dc.surface)
        PlotRop2(dc, off, PixelOf(*dc.surface, dc.s.bkColor));
}

// Places a w by w circle around a centre given in pixel space, where the middle of pixel 10 is
// 10.5. A width of 3 around 10.5 gives the box 9 to 12, so pixels 9, 10 and 11.
Spans Disc(double cx, double cy, int w) {
    int l = static_cast<int>(std::floor(cx - w / 2.0 + 0.5));
    int t = static_cast<int>(std::floor(cy - w / 2.0 + 0.5));
    return EllipseSpans(l, t, l + w, t + w);
}

void Append(Spans& to, const Spans& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The area of a wide polyline: segment bodies, end caps and joins, as one set of pixels.
Spans WideArea(const std::vector<POINT>& pts, bool closed, const PenInfo& pen) {
    Spans area;
    size_t n = pts.size();
    double hw = pen.width / 2.0;
    // Needs at least one point, because n - 1 would wrap around for an empty open line; both
    // callers check this first. A closed figure has one more segment, from the last point back to
    // the first.
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        POINT a = pts[i], b = pts[(i + 1) % n];
        double vx = b.x - a.x, vy = b.y - a.y;
        double len = std::sqrt(vx * vx + vy * vy);
        // A zero-length segment has no direction to build a body from, so it leaves a dot with
        // round caps and nothing with the others.
        if (len == 0) {
            if (pen.endcap == PS_ENDCAP_ROUND)
                Append(area, Disc(a.x + 0.5, a.y + 0.5, pen.width));
            continue;
        }
        // (nx, ny) is the segment direction turned by a right angle and scaled to half the pen
        // width. Adding it to and subtracting it from both end points gives the four corners of
        // the body. A horizontal segment with a width of 4 gets (0, 2).
        double nx = -vy / len * hw, ny = vx / len * hw;
        double ex = 0, ey = 0;
        // Only the two free ends of an open line get square caps. Inner ends keep their length,
        // since the joins below cover the corners.
        bool startCap = !closed && i == 0, endCap = !closed && i + 1 == segs;
        if (pen.endcap == PS_ENDCAP_SQUARE) {
            ex = vx / len * hw;
            ey = vy / len * hw;
        }
        double ax = a.x + 0.5 - (startCap ? ex : 0), ay = a.y + 0.5 - (startCap ? ey : 0);
        double bx = b.x + 0.5 + (endCap ? ex : 0), by = b.y + 0.5 + (endCap ? ey : 0);
        // Scale by 16 to keep sub-pixel corners, then sample at pixel centres.
        std::vector<POINT> quad;
        for (auto [px, py] : {std::pair{ax + nx, ay + ny}, std::pair{bx + nx, by + ny},
                              std::pair{bx - nx, by - ny}, std::pair{ax - nx, ay - ny}})
            quad.push_back(POINT{static_cast<LONG>(std::lround(px * 16 - 8)),
                                 static_cast<LONG>(std::lround(py * 16 - 8))});
        Spans fine = PolygonSpans({quad}, WINDING);
        for (auto& s : fine) {
            // Pixel centres fall on multiples of 16 in the fine grid: the centre of pixel 3 is
            // 3.5, and 3.5 * 16 - 8 = 48. The other fine rows run between centres and are skipped.
            if (((s[0] % 16) + 16) % 16 != 0)
                continue;
            // Rounding both edges up keeps the pixels whose centre lies inside the half-open fine
            // span. A span from 40 to 100 becomes 3 to 7, which is pixels 3 to 6 with centres at
            // 48, 64, 80 and 96.
            int x0 = static_cast<int>(std::ceil(s[1] / 16.0)), x1 = static_cast<int>(std::ceil(s[2] / 16.0));
            if (x0 < x1)
                area.push_back({static_cast<int>(std::floor(s[0] / 16.0)), x0, x1});
        }
    }
    bool roundJoin = pen.join == PS_JOIN_ROUND;
    for (size_t i = 0; i < n; ++i) {
        // The first and last points of an open line are ends and follow the cap style. The
        // remaining points, and all points of a closed figure, are corners and follow the join
        // style.
        bool end = !closed && (i == 0 || i + 1 == n);
        if ((end && pen.endcap == PS_ENDCAP_ROUND) || (!end && roundJoin))
            Append(area, Disc(pts[i].x + 0.5, pts[i].y + 0.5, pen.width));
        else if (!end) {
            // Bevel (and miter, drawn as a bevel): the triangle between the two segment ends.
            POINT p = pts[i], a = pts[(i + n - 1) % n], b = pts[(i + 1) % n];
            // Gives the half-width offset at right angles to a segment, as for the bodies above. A
            // segment of zero length gives a zero offset, which avoids dividing by zero and
            // flattens the triangle to nothing.
            auto offs = [&](POINT from, POINT to, double& ox, double& oy) {
                double vx = to.x - from.x, vy = to.y - from.y, len = std::sqrt(vx * vx + vy * vy);
                ox = len ? -vy / len * hw : 0;
                oy = len ? vx / len * hw : 0;
            };
            double o1x, o1y, o2x, o2y;
            offs(a, p, o1x, o1y);
            offs(p, b, o2x, o2y);
            // Which side of the corner is open depends on the direction of the turn, so the
            // triangle is built on both sides.
            for (int sign : {1, -1}) {
                // No 8 is subtracted here because the offsets start from the bare point: (p + 0.5)
                // * 16 - 8 is simply p * 16. These triangles therefore lie on the same fine grid
                // as the bodies.
                std::vector<POINT> tri = {POINT{p.x * 16, p.y * 16},
                                          POINT{static_cast<LONG>(std::lround((p.x + sign * o1x) * 16)),
                                                static_cast<LONG>(std::lround((p.y + sign * o1y) * 16))},
                                          POINT{static_cast<LONG>(std::lround((p.x + sign * o2x) * 16)),
                                                static_cast<LONG>(std::lround((p.y + sign * o2y) * 16))}};
                for (auto& s : PolygonSpans({tri}, WINDING)) {
                    if (((s[0] % 16) + 16) % 16 != 0)
                        continue;
                    int x0 = static_cast<int>(std::ceil(s[1] / 16.0)),
                        x1 = static_cast<int>(std::ceil(s[2] / 16.0));
                    if (x0 < x1)
                        area.push_back({s[0] / 16, x0, x1});
                }
            }
        }
    }
    // Bodies, caps and joins overlap. They are regrouped through rectangles so the caller gets one
    // area; under a raster operation such as XOR, painting a pixel twice would undo it.
    return SpansFromRects(RectsFromSpans(area));
}

// Draws a device-space polyline with the current pen, and does nothing for a null pen or fewer
// than two points. One-pixel pens go segment by segment through ThinLine, which leaves the final
// pixel of an open line undrawn; wider pens are filled as a single area.
void Stroke(Dc& dc, const std::vector<POINT>& pts, bool closed) {
    PenInfo pen = PenOf(dc);
    if (pen.null || pts.size() < 2)
        return;
    if (pen.width <= 1) {
        // One phase is shared by all segments, so the dash pattern runs on around corners instead
        // of restarting at each point.
        int64_t phase = 0;
        size_t segs = closed ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < segs; ++i)
            ThinLine(dc, pts[i], pts[(i + 1) % pts.size()], pen, phase);
        return;
    }
    FillSpansRop2(dc, WideArea(pts, closed, pen), SolidSource(pen.value));
}

} // namespace

namespace winplat::gdi {

// Gives the geometry of a wide line without needing a DC or a selected pen. An empty list is
// turned away here because WideArea needs at least one point; a single point of an open line gives
// a disc with round caps and nothing otherwise.
std::vector<std::array<int, 3>> WidePolylineSpans(const std::vector<POINT>& points, bool closed, int width,
                                                  DWORD endcap, DWORD join) {
    if (points.empty() || width < 1)
        return {};
    PenInfo pen;
    pen.null = false;
    pen.width = width;
    pen.endcap = endcap;
    pen.join = join;
    return WideArea(points, closed, pen);
}

} // namespace winplat::gdi

namespace {

std::vector<POINT> Device(const Dc& dc, const POINT* pts, int n) {
    std::vector<POINT> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(ToDevice(dc, pts[i].x, pts[i].y));
    return out;
}

// Logical points in 28.4 device coordinates (paths of printer DCs).
std::vector<POINT> FixedPoints(const Dc& dc, const POINT* pts, size_t n) {
    std::vector<POINT> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(winplat::printdc::FixedPoint(dc, pts[i].x, pts[i].y));
    return out;
}

Spans Diff(const Spans& a, const Spans& b) {
    return SpansFromRects(CombineRects(RectsFromSpans(a), RectsFromSpans(b), RGN_DIFF));
}

// A box shape on a printer DC: drawn through the driver outside a path; inside one, kept in 28.4 for the
// driver while the DC's own path takes it too (no result then). No result on the other DCs.
std::optional<BOOL> PrinterShape(Dc* dc, winplat::printdc::Shape shape, int left, int top, int right,
                                 int bottom, int w = 0, int h = 0) {
    if (!dc || !dc->printer)
        return std::nullopt;
    RECT box = DeviceBox(*dc, left, top, right, bottom);
    if (!dc->inPath)
        return winplat::printdc::DrawShape(*dc, shape, box, w, h);
    winplat::printdc::PathAddShape(*dc, shape, box, w, h);
    return std::nullopt;
}

// Rectangle-like shapes: `shape(l, t, r, b)` gives the spans of a filled shape in a box.
template <class Shape> BOOL DrawBoxShape(HDC hdc, int left, int top, int right, int bottom, Shape shape) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    RECT box = DeviceBox(*dc, left, top, right, bottom);
    if (dc->inPath) {
        AddToPath(*dc,
                  {POINT{box.left, box.top}, POINT{box.right - 1, box.top},
                   POINT{box.right - 1, box.bottom - 1}, POINT{box.left, box.bottom - 1}},
                  true);
        return TRUE;
    }
    PenInfo pen = PenOf(*dc);
    BrushSource brush = MakeBrushSource(*dc, dc->s.brushObj.get());
    // Without an outline the fill stops one pixel short on the right and at the bottom. A device
    // box from 0 to 10 is filled from 0 to 8.
    if (pen.null) {
        FillSpansRop2(*dc, shape(box.left, box.top, box.right - 1, box.bottom - 1), brush);
        return TRUE;
    }
    int w = pen.width;
    RECT outer = box;
    // A wide pen is centred on the box edge, with the odd pixel of an even width on the left and
    // top. For a box from 10 to 20 and width 4, outer runs from 8 to 21, so the left band is 8 to
    // 11 and the right band 17 to 20. PS_INSIDEFRAME keeps the box as it is, so the whole pen
    // falls inside.
    if (w > 1 && !pen.insideFrame) {
        outer.left -= w / 2;
        outer.top -= w / 2;
        outer.right += (w - 1) / 2;
        outer.bottom += (w - 1) / 2;
    }
    Spans all = shape(outer.left, outer.top, outer.right, outer.bottom);
    // If the pen's bands would meet, there is no interior and the outline covers the whole shape.
    // That happens with a pen of width 5 on a box 10 wide, since 10 is not more than 2 * 5.
    Spans inner = (outer.right - outer.left > 2 * w && outer.bottom - outer.top > 2 * w)
                      ? shape(outer.left + w, outer.top + w, outer.right - w, outer.bottom - w)
                      : Spans{};
    FillSpansRop2(*dc, inner, brush);
    // The ring leaves out everything the brush has filled, so brush and pen do not mix under
    // raster operations that read the destination.
    Spans ring = Diff(all, inner);
    if (pen.dashes.empty() || w > 1) {
        FillSpansRop2(*dc, ring, SolidSource(pen.value));
    } else {
        // Styled one-pixel outlines follow the box edge.
        std::vector<POINT> pts = {POINT{box.left, box.top}, POINT{box.right - 1, box.top},
                                  POINT{box.right - 1, box.bottom - 1}, POINT{box.left, box.bottom - 1}};
        Stroke(*dc, pts, true);
    }
    return TRUE;
}

Spans RectSpans(int l, int t, int r, int b) {
    Spans s;
    for (int y = t; y < b; ++y)
        if (l < r)
            s.push_back({y, l, r});
    return s;
}

} // namespace

extern "C" {

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // The old position has to be handed out before it is overwritten. It is kept in logical units,
    // so a later change of mapping moves where it lands on the device.
    if (lppt)
        *lppt = dc->s.current;
    dc->s.current = POINT{x, y};
    if (dc->inPath) {
        // Starts a new open figure with a single point. It is pushed directly because AddToPath
        // drops lists with fewer than two points.
        dc->figures.push_back({ToDevice(*dc, x, y)});
        dc->figureClosed.push_back(false);
        if (dc->printer)
            winplat::printdc::PathMoveTo(*dc, winplat::printdc::FixedPoint(*dc, x, y));
    }
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    auto dc = DcOf(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->s.current;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (Recording())
        Record("LineTo", Args({dc->s.current.x, dc->s.current.y, x, y}));
    POINT a = ToDevice(*dc, dc->s.current.x, dc->s.current.y), b = ToDevice(*dc, x, y);
    // The printer path needs the starting point, so this has to come before current is moved to
    // the new end.
    if (dc->inPath && dc->printer)
        winplat::printdc::PathAppend(*dc, winplat::printdc::FixedPoint(*dc, dc->s.current.x, dc->s.current.y),
                                     false, {winplat::printdc::FixedPoint(*dc, x, y)});
    dc->s.current = POINT{x, y};
    if (dc->inPath) {
        if (dc->figures.empty() || dc->figureClosed.back())
            AddToPath(*dc, {a}, false);
        dc->figures.back().push_back(b);
        return TRUE;
    }
    if (dc->printer)
        return winplat::printdc::DrawFigures(*dc, {winplat::printdc::Figure{a, {{false, {b}}}, false}}, true,
                                             false);
    Stroke(*dc, {a, b}, false);
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // Two points are the least that make a line. Unlike LineTo and PolylineTo, this call neither
    // reads nor moves the current position.
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Recording()) {
        Record("Polyline", Args({cpt, apt[0].x, apt[0].y}));
        Record("Polyline.points", PointList(apt, cpt));
    }
    auto pts = Device(*dc, apt, cpt);
    if (dc->inPath && dc->printer)
        winplat::printdc::PathAddFigure(*dc, FixedPoints(*dc, apt, static_cast<size_t>(cpt)), false);
    if (AddToPath(*dc, pts, false))
        return TRUE;
    if (dc->printer)
        return winplat::printdc::DrawFigures(*dc, {winplat::printdc::FigureOf(pts, false)}, true, false);
    Stroke(*dc, pts, false);
    return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = DcOf(hdc);
    if (!dc || !apt || cpt == 0)
        return FALSE;
    // The line starts at the current position, so a single point is enough here. The points stay
    // logical until Device converts them, and the last one becomes the new current position.
    std::vector<POINT> logical{dc->s.current};
    logical.insert(logical.end(), apt, apt + cpt);
    if (dc->inPath && dc->printer)
        winplat::printdc::PathAppend(*dc, winplat::printdc::FixedPoint(*dc, dc->s.current.x, dc->s.current.y),
                                     false, FixedPoints(*dc, apt, cpt));
    dc->s.current = apt[cpt - 1];
    auto pts = Device(*dc, logical.data(), static_cast<int>(logical.size()));
    if (AddToPath(*dc, pts, false))
        return TRUE;
    if (dc->printer)
        return winplat::printdc::DrawFigures(*dc, {winplat::printdc::FigureOf(pts, false)}, true, false);
    Stroke(*dc, pts, false);
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (!apt || !asz || csz <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::vector<POINT>> polys;
    const POINT* p = apt;
    for (int i = 0; i < csz; ++i) {
        // All counts are checked while the points are converted, before anything is drawn or added
        // to a path, so a bad count in the middle leaves no partial result.
        if (asz[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        polys.push_back(Device(*dc, p, asz[i]));
        p += asz[i];
    }
    if (dc->inPath) {
        for (auto& poly : polys)
            AddToPath(*dc, poly, true);
        if (dc->printer) {
            const POINT* q = apt;
            // q has to move on by asz[i] before i is incremented; the other way round it would
            // skip by the size of the next polygon.
            for (int i = 0; i < csz; q += asz[i], ++i)
                winplat::printdc::PathAddFigure(*dc, FixedPoints(*dc, q, static_cast<size_t>(asz[i])), true);
        }
        return TRUE;
    }
    if (dc->printer) {
        std::vector<winplat::printdc::Figure> figures;
        for (auto& poly : polys)
            figures.push_back(winplat::printdc::FigureOf(poly, true));
        return winplat::printdc::DrawFigures(*dc, figures, true, true);
    }
    // All polygons are filled in one pass so the fill mode sees them together: under ALTERNATE, a
    // polygon inside another cuts a hole. The outlines follow, so that they lie on top of the
    // fill.
    FillSpansRop2(*dc, PolygonSpans(polys, dc->s.fillMode), MakeBrushSource(*dc, dc->s.brushObj.get()));
    for (auto& poly : polys)
        Stroke(*dc, poly, true);
    return TRUE;
}

// Passes the points on as a list of one polygon, so argument checks, path handling and error codes
// are those of PolyPolygon. The call is recorded before the DC is looked up.
BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (Recording() && apt && cpt > 0)
        Record("Polygon", Args({cpt, apt[0].x, apt[0].y}));
    INT n = cpt;
    return PolyPolygon(hdc, apt, &n, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (Recording())
        Record("Rectangle", Args({left, top, right, bottom}));
    // The condition tests whether there is a result, not whether it is TRUE. A failed printer call
    // thus returns FALSE at once and does not fall through to the surface drawing.
    if (auto drawn =
            PrinterShape(DcOf(hdc).get(), winplat::printdc::Shape::Rectangle, left, top, right, bottom))
        return *drawn;
    return DrawBoxShape(hdc, left, top, right, bottom, RectSpans);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    if (Recording())
        Record("Ellipse", Args({left, top, right, bottom}));
    if (auto drawn =
            PrinterShape(DcOf(hdc).get(), winplat::printdc::Shape::Ellipse, left, top, right, bottom))
        return *drawn;
    return DrawBoxShape(hdc, left, top, right, bottom, EllipseSpans);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    if (Recording())
        Record("RoundRect", Args({left, top, right, bottom, width, height}));
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // The corner size is converted once, as PrinterShape and RoundRectSpans both work in device
    // units. DrawBoxShape calls the lambda for the outer and the inner shape with the same w and
    // h, and RoundRectSpans caps them to each box.
    int w = ToDeviceDx(*dc, width), h = ToDeviceDy(*dc, height);
    if (auto drawn =
            PrinterShape(dc.get(), winplat::printdc::Shape::RoundRect, left, top, right, bottom, w, h))
        return *drawn;
    return DrawBoxShape(hdc, left, top, right, bottom,
                        [&](int l, int t, int r, int b) { return RoundRectSpans(l, t, r, b, w, h); });
}

// Stores the colour directly, without the DC's raster operation. The result is the colour read
// back from the stored pixel value, which can differ from the one asked for if the surface cannot
// hold it exactly. A point outside the clip is left alone and gives CLR_INVALID.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->surface)
        return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    if (!RectsContain(EffectiveClip(*dc), p.x, p.y))
        return CLR_INVALID;
    DWORD v = PixelOf(*dc->surface, color);
    dc->surface->Set(p.x, p.y, v);
    return dc->surface->ToRgb(v);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->surface)
        return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    // Reading follows the clip as well: a clipped point gives CLR_INVALID even where the surface
    // has a pixel.
    if (!RectsContain(EffectiveClip(*dc), p.x, p.y))
        return CLR_INVALID;
    return dc->surface->ToRgb(dc->surface->Get(p.x, p.y));
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto dc = DcOf(hdc);
    auto rgn = LookupAs<Region>(hrgn);
    auto brush = LookupAs<Brush>(hbr);
    if (!dc || !rgn || !brush) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Spans spans;
    for (const RECT& r : rgn->rects) {
        RECT d = DeviceBox(*dc, r.left, r.top, r.right, r.bottom);
        Append(spans, RectSpans(d.left, d.top, d.right, d.bottom));
    }
    // Region fills ignore the DC's raster operation. FillSpansRop2 takes it from the DC, so it is
    // set to R2_COPYPEN for the call and put back afterwards.
    int rop2 = dc->s.rop2;
    dc->s.rop2 = R2_COPYPEN;
    FillSpansRop2(*dc, spans, MakeBrushSource(*dc, brush.get()));
    dc->s.rop2 = rop2;
    return TRUE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    return FillRgn(hdc, hrgn, static_cast<HBRUSH>(dc->s.brush));
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
    auto dc = DcOf(hdc);
    auto rgn = LookupAs<Region>(hrgn);
    if (!dc || !rgn)
        return FALSE;
    // Inverts one rectangle at a time, which relies on the region's rectangles being disjoint: a
    // pixel covered by two of them would be inverted twice and look unchanged.
    for (const RECT& r : rgn->rects) {
        RECT d = DeviceBox(*dc, r.left, r.top, r.right, r.bottom);
        Blit(*dc, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, 0, 0, 0, 0, DSTINVERT);
    }
    return TRUE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    auto dc = DcOf(hdc);
    auto rgn = LookupAs<Region>(hrgn);
    auto brush = LookupAs<Brush>(hbr);
    if (!dc || !rgn || !brush || w <= 0 || h <= 0)
        return FALSE;
    // The frame: the region minus the region shrunk by w and h on every side.
    std::vector<RECT> shrunk = rgn->rects;
    // Moving the region both ways and keeping the common part leaves the points that have region w
    // to the left and to the right. For 0 to 10 and w = 2, the copies -2 to 8 and 2 to 12 leave 2
    // to 8. A region too narrow for this shrinks to nothing, and the frame is then the whole
    // region.
    for (int dx : {-w, w}) {
        std::vector<RECT> moved = rgn->rects;
        for (RECT& r : moved) {
            r.left += dx;
            r.right += dx;
        }
        shrunk = CombineRects(shrunk, moved, RGN_AND);
    }
    for (int dy : {-h, h}) {
        std::vector<RECT> moved = rgn->rects;
        for (RECT& r : moved) {
            r.top += dy;
            r.bottom += dy;
        }
        shrunk = CombineRects(shrunk, moved, RGN_AND);
    }
    Spans spans;
    // The frame is worked out in region coordinates and converted only here, so w and h are
    // logical sizes that scale with the mapping.
    for (const RECT& r : CombineRects(rgn->rects, shrunk, RGN_DIFF)) {
        RECT d = DeviceBox(*dc, r.left, r.top, r.right, r.bottom);
        Append(spans, RectSpans(d.left, d.top, d.right, d.bottom));
    }
    int rop2 = dc->s.rop2;
    dc->s.rop2 = R2_COPYPEN;
    FillSpansRop2(*dc, spans, MakeBrushSource(*dc, brush.get()));
    dc->s.rop2 = rop2;
    return TRUE;
}

// ---- Paths -----------------------------------------------------------------------------------------------
BOOL WINAPI BeginPath(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // inPath means that drawing calls are collected, pathDone that a finished path waits to be
    // used; the two are not set together. Starting a path throws away the previous one, including
    // the printer's fixedPath.
    dc->inPath = true;
    dc->pathDone = false;
    dc->figures.clear();
    dc->figureClosed.clear();
    dc->fixedPath.clear();
    return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->inPath) {
        SetLastError(1003); // ERROR_CAN_NOT_COMPLETE
        return FALSE;
    }
    // Only the flags change. The figures stay in the DC until PathOp uses them or BeginPath or
    // AbortPath drops them.
    dc->inPath = false;
    dc->pathDone = true;
    return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // Drops a path in either state, open or finished, and also succeeds when there is none.
    dc->inPath = dc->pathDone = false;
    dc->figures.clear();
    dc->figureClosed.clear();
    dc->fixedPath.clear();
    return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc) {
    auto dc = DcOf(hdc);
    if (dc && dc->inPath && dc->printer) {
        if (!dc->figures.empty())
            dc->figureClosed.back() = true;
        winplat::printdc::PathClose(*dc);
        // On a printer DC the result depends on fixedPath, so an empty figures list alone does not
        // make the call fail.
        return dc->fixedPath.empty() ? FALSE : TRUE;
    }
    if (!dc || !dc->inPath || dc->figures.empty())
        return FALSE;
    dc->figureClosed.back() = true;
    return TRUE;
}

// Uses up the finished path: pathDone is cleared on both routes, so a second call without a new
// BeginPath and EndPath fails with 1003.
static BOOL PathOp(HDC hdc, bool fill, bool stroke) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->pathDone) {
        SetLastError(1003); // ERROR_CAN_NOT_COMPLETE
        return FALSE;
    }
    if (Recording())
        Record(fill && stroke ? "StrokeAndFillPath"
               : fill         ? "FillPath"
                              : "StrokePath",
               Args({static_cast<int64_t>(dc->figures.size())}));
    if (dc->printer) {
        // The path is given up before the driver is called, so it is gone even if drawing fails.
        // DrawDcPath still needs fixedPath, which is why that is not cleared here.
        dc->pathDone = false;
        dc->figures.clear();
        dc->figureClosed.clear();
        return winplat::printdc::DrawDcPath(*dc, stroke, fill);
    }
    // Filling comes before stroking so the outline stays on top. Figures with fewer than three
    // points enclose no area and are left out of the fill.
    if (fill) {
        std::vector<std::vector<POINT>> polys;
        for (auto& f : dc->figures)
            if (f.size() >= 3)
                polys.push_back(f);
        FillSpansRop2(*dc, PolygonSpans(polys, dc->s.fillMode), MakeBrushSource(*dc, dc->s.brushObj.get()));
    }
    // When the path is also filled, open figures are stroked as closed, so the outline matches the
    // filled area. Single points left by MoveToEx draw nothing because Stroke ignores them.
    if (stroke)
        for (size_t i = 0; i < dc->figures.size(); ++i)
            Stroke(*dc, dc->figures[i], dc->figureClosed[i] || fill);
    dc->pathDone = false;
    dc->figures.clear();
    dc->figureClosed.clear();
    return TRUE;
}

BOOL WINAPI StrokePath(HDC hdc) {
    return PathOp(hdc, false, true);
}
BOOL WINAPI FillPath(HDC hdc) {
    return PathOp(hdc, true, false);
}
BOOL WINAPI StrokeAndFillPath(HDC hdc) {
    return PathOp(hdc, true, true);
}

// ---- Gradients -------------------------------------------------------------------------------------------
BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode) {
    auto dc = DcOf(hdc);
    // Printer DCs branch off before the surface check, so they do not need a surface to get a
    // gradient.
    if (dc && dc->printer)
        return winplat::printdc::GradientFill(*dc, pVertex, nVertex, pMesh, nMesh, ulMode);
    if (!dc || !dc->surface)
        return FALSE;
    if (!pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Recording())
        Record("GradientFill", Args({nVertex, nMesh, ulMode}));
    Bitmap& s = *dc->surface;
    auto clip = EffectiveClip(*dc);
    auto put = [&](int x, int y, double r, double g, double b) {
        if (!RectsContain(clip, x, y))
            return;
        // Vertex colours have 16 bits per channel, and dividing by 256 keeps the upper eight:
        // 0x8000 gives 128 and 0xFF00 gives 255. The clamp catches interpolated values that land
        // slightly outside the range.
        auto c8 = [](double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 65535.0) / 256.0); };
        s.Set(x, y, PixelOf(s, RGB(c8(r), c8(g), c8(b))));
    };
    if (ulMode != GRADIENT_FILL_TRIANGLE) {
        auto* rects = static_cast<GRADIENT_RECT*>(pMesh);
        for (ULONG m = 0; m < nMesh; ++m) {
            // Indices are checked element by element, so a bad one ends the call with FALSE while
            // the elements before it are already painted.
            if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            TRIVERTEX a = pVertex[rects[m].UpperLeft], b = pVertex[rects[m].LowerRight];
            POINT p = ToDevice(*dc, a.x, a.y), q = ToDevice(*dc, b.x, b.y);
            // Corners may come in any order. The colours are swapped only along the gradient's own
            // axis, so each colour stays at its corner's position: a horizontal gradient from red
            // at x = 100 to blue at x = 0 still has blue on the left.
            if (p.x > q.x) {
                std::swap(p.x, q.x);
                if (ulMode == GRADIENT_FILL_RECT_H)
                    std::swap(a, b);
            }
            if (p.y > q.y) {
                std::swap(p.y, q.y);
                if (ulMode == GRADIENT_FILL_RECT_V)
                    std::swap(a, b);
            }
            for (int y = p.y; y < q.y; ++y)
                for (int x = p.x; x < q.x; ++x) {
                    // The fraction starts at 0 and stays below 1, because the right and bottom
                    // edges are excluded. Four columns get 0, 0.25, 0.5 and 0.75, so the second
                    // colour is approached but not reached.
                    double f = ulMode == GRADIENT_FILL_RECT_H
                                   ? (q.x - p.x > 0 ? double(x - p.x) / (q.x - p.x) : 0)
                                   : (q.y - p.y > 0 ? double(y - p.y) / (q.y - p.y) : 0);
                    put(x, y, a.Red + (b.Red - a.Red) * f, a.Green + (b.Green - a.Green) * f,
                        a.Blue + (b.Blue - a.Blue) * f);
                }
        }
        return TRUE;
    }
    auto* tris = static_cast<GRADIENT_TRIANGLE*>(pMesh);
    for (ULONG m = 0; m < nMesh; ++m) {
        ULONG idx[3] = {tris[m].Vertex1, tris[m].Vertex2, tris[m].Vertex3};
        if (idx[0] >= nVertex || idx[1] >= nVertex || idx[2] >= nVertex) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        TRIVERTEX v[3] = {pVertex[idx[0]], pVertex[idx[1]], pVertex[idx[2]]};
        POINT p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = ToDevice(*dc, v[i].x, v[i].y);
        double det =
            double(p[1].y - p[2].y) * (p[0].x - p[2].x) + double(p[2].x - p[1].x) * (p[0].y - p[2].y);
        // det is twice the signed area of the triangle. Zero means that the corners lie on one
        // line; such a triangle has nothing to fill and would make the weights below divide by
        // zero.
        if (det == 0)
            continue;
        for (auto& sp : PolygonSpans({{p[0], p[1], p[2]}}, ALTERNATE))
            for (int x = sp[1]; x < sp[2]; ++x) {
                int y = sp[0];
                // l0, l1 and l2 are the weights of the three corners; each is 1 at its own corner
                // and 0 along the opposite edge. For (0,0), (4,0) and (0,4), det is 16, and the
                // point (1,1) gets 0.5, 0.25 and 0.25.
                double l0 =
                    (double(p[1].y - p[2].y) * (x - p[2].x) + double(p[2].x - p[1].x) * (y - p[2].y)) / det;
                double l1 =
                    (double(p[2].y - p[0].y) * (x - p[2].x) + double(p[0].x - p[2].x) * (y - p[2].y)) / det;
                double l2 = 1 - l0 - l1;
                put(x, y, l0 * v[0].Red + l1 * v[1].Red + l2 * v[2].Red,
                    l0 * v[0].Green + l1 * v[1].Green + l2 * v[2].Green,
                    l0 * v[0].Blue + l1 * v[1].Blue + l2 * v[2].Blue);
            }
    }
    return TRUE;
}

// Has nothing to do: the functions here keep no batch of pending calls that would have to be
// written out.
BOOL WINAPI GdiFlush(void) {
    return TRUE;
}

} // extern "C"
