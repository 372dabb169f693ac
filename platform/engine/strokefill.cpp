// Paths and lines on engine bitmaps: EngFillPath, EngStrokePath, EngStrokeAndFillPath, EngLineTo and
// EngPaint. Paths are read through PATHOBJ_bEnum in 28.4 fixed point; Béziers are flattened to lines
// within 1/8 pixel. Fills sample pixels at their integer points; cosmetic lines are one pixel wide and
// leave out the last point of every line, geometric lines are drawn with the layer's wide-pen areas.
#include <algorithm>
#include <cmath>

#include "surfaces.hpp"

namespace winplat::engine::detail {
namespace {

using Spans = std::vector<std::array<int, 3>>;

struct Figure {
    std::vector<POINT> points; // 28.4
    bool closed = false;
};

// Subdivides a cubic Bézier until its control points lie within `tolerance` (28.4 units) of its chord.
void Flatten(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
             int depth, std::vector<POINT>& out) {
    const double dx = x3 - x0, dy = y3 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    auto distance = [&](double x, double y) {
        if (length == 0) {
            return std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
        }
        return std::fabs((x - x0) * dy - (y - y0) * dx) / length;
    };
    constexpr double tolerance = 2.0; // 1/8 pixel
    if (depth >= 16 || (distance(x1, y1) <= tolerance && distance(x2, y2) <= tolerance)) {
        out.push_back(POINT{static_cast<LONG>(std::lround(x3)), static_cast<LONG>(std::lround(y3))});
        return;
    }
    const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2, bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
    const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
    const double abx = (ax + bx) / 2, aby = (ay + by) / 2, bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
    const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
    Flatten(x0, y0, ax, ay, abx, aby, mx, my, depth + 1, out);
    Flatten(mx, my, bcx, bcy, cx, cy, x3, y3, depth + 1, out);
}

// The figures of a path with Béziers flattened. False with ERROR_INVALID_PARAMETER for an unknown path.
bool ReadPath(PATHOBJ* ppo, std::vector<Figure>& figures) {
    figures.clear();
    if (ppo == nullptr || !IsPath(ppo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd{};
    BOOL more = TRUE;
    while (more) {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count == 0 || pd.pptfx == nullptr) {
            continue;
        }
        ULONG i = 0;
        if ((pd.flags & PD_BEGINSUBPATH) != 0 || figures.empty()) {
            figures.emplace_back();
            figures.back().points.push_back(POINT{pd.pptfx[0].x, pd.pptfx[0].y});
            i = 1;
        }
        Figure& figure = figures.back();
        if ((pd.flags & PD_BEZIERS) != 0) {
            for (; i + 2 < pd.count; i += 3) {
                const POINT p0 = figure.points.back();
                Flatten(p0.x, p0.y, pd.pptfx[i].x, pd.pptfx[i].y, pd.pptfx[i + 1].x, pd.pptfx[i + 1].y,
                        pd.pptfx[i + 2].x, pd.pptfx[i + 2].y, 0, figure.points);
            }
        } else {
            for (; i < pd.count; ++i) {
                figure.points.push_back(POINT{pd.pptfx[i].x, pd.pptfx[i].y});
            }
        }
        if ((pd.flags & PD_CLOSEFIGURE) != 0) {
            figure.closed = true;
        }
    }
    return true;
}

// 28.4 to the nearest pixel (halves towards positive infinity).
LONG ToPixel(LONG fix) {
    return static_cast<LONG>(std::floor((static_cast<double>(fix) + 8) / 16));
}

Spans FillArea(const std::vector<Figure>& figures, bool winding, const Target& target) {
    std::vector<std::vector<POINT>> polys;
    for (const Figure& f : figures) {
        if (f.points.size() >= 3) {
            polys.push_back(f.points);
        }
    }
    return gdi::PolygonSpansScaled(polys, winding ? WINDING : ALTERNATE, 16, 0, target.height);
}

// On/off runs of a line style in pixels (cosmetic) or device units (geometric); empty: solid.
struct Style {
    std::vector<double> runs; // on, off, on, off ...
    bool startGap = false;
    double Total() const {
        double t = 0;
        for (double r : runs) {
            t += r;
        }
        return t;
    }
    // Whether the position lies in an "on" run.
    bool On(double pos) const {
        if (runs.empty()) {
            return true;
        }
        const double total = Total();
        double p = std::fmod(pos, total);
        for (size_t k = 0; k < runs.size(); ++k) {
            if (p < runs[k]) {
                return ((k % 2) == 0) != startGap;
            }
            p -= runs[k];
        }
        return !startGap;
    }
};

bool StyleOf(const LINEATTRS& la, double scale, Style& style) {
    style = Style{};
    const bool geometric = (la.fl & LA_GEOMETRIC) != 0;
    if (!geometric && (la.fl & LA_ALTERNATE) != 0) {
        style.runs = {1, 1};
        return true;
    }
    if (la.pstyle == nullptr || la.cstyle == 0) {
        return true;
    }
    for (ULONG i = 0; i < la.cstyle; ++i) {
        const double v = geometric ? static_cast<double>(la.pstyle[i].e) * scale : la.pstyle[i].l;
        if (!(v >= 0)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        style.runs.push_back(v);
    }
    if (style.runs.size() % 2 != 0) {
        const auto copy = style.runs;
        style.runs.insert(style.runs.end(), copy.begin(), copy.end());
    }
    if (style.Total() <= 0) {
        style.runs.clear(); // all zero: solid
    }
    style.startGap = (la.fl & LA_STARTGAP) != 0;
    return true;
}

// The pixels of a one-pixel line from a to b without b that fall on the target, continuing the style at
// `phase`. Step k of the line moves the major coordinate by k and the minor one by k·dminor/dmajor rounded
// to nearest (halves onwards), so the steps that reach the target are found without walking the rest.
void ThinLine(POINT a, POINT b, const Style& style, double& phase, const Target& target,
              std::vector<POINT>& out) {
    // 64 bits and more: the ends of a line may lie anywhere in the range of LONG.
    const int64_t dx = std::abs(int64_t(b.x) - a.x), dy = std::abs(int64_t(b.y) - a.y);
    const int64_t steps = std::max(dx, dy);
    if (steps == 0) {
        return;
    }
    const bool xMajor = dx >= dy;
    const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
    const int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t sMajor = (xMajor ? a.x < b.x : a.y < b.y) ? 1 : -1;
    const int64_t sMinor = (xMajor ? a.y < b.y : a.x < b.x) ? 1 : -1;
    const int64_t limit = xMajor ? target.width : target.height;
    const int64_t first = std::max<int64_t>(0, sMajor > 0 ? -major0 : major0 - limit + 1);
    const int64_t end = std::min<int64_t>(steps, sMajor > 0 ? limit - major0 : major0 + 1);
    for (int64_t k = first; k < end; ++k) {
        const int64_t shift =
            static_cast<int64_t>((__int128(2) * k * dMinor + dMajor) / (__int128(2) * dMajor));
        const int64_t major = major0 + sMajor * k, minor = minor0 + sMinor * shift;
        const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (x >= 0 && y >= 0 && x < target.width && y < target.height && style.On(phase + double(k))) {
            out.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
        }
    }
    phase += double(steps);
}

DWORD CapOf(ULONG cap) {
    return cap == ENDCAP_SQUARE ? PS_ENDCAP_SQUARE : cap == ENDCAP_BUTT ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
}
DWORD JoinOf(ULONG join) {
    return join == JOIN_BEVEL ? PS_JOIN_BEVEL : join == JOIN_MITER ? PS_JOIN_MITER : PS_JOIN_ROUND;
}

// How much the transform enlarges lengths (the square root of its area factor).
bool ScaleOf(XFORMOBJ* pxo, double& scale) {
    scale = 1;
    if (pxo == nullptr) {
        return true;
    }
    XFORML m{};
    if (XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    scale = std::sqrt(std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21));
    return true;
}

// The area wide lines are worked out in: the surface and a margin of the line's width, so that lines far
// outside cost nothing and what reaches the surface is drawn as it would be unclipped.
struct Box {
    double left, top, right, bottom;
    bool Holds(POINT p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// The part [u0, u1] (as lengths from a) of the segment a-b inside the box; false when none.
bool ClipSegment(POINT a, POINT b, const Box& box, double len, double& u0, double& u1) {
    double t0 = 0, t1 = 1;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
    }
    if (t0 > t1) {
        return false;
    }
    u0 = t0 * len;
    u1 = t1 * len;
    return true;
}

// The pieces of a polyline to widen: the "on" parts of its style (all of it when solid), cut to the box.
// A figure that lies inside the box stays one piece, closed when it was.
std::vector<std::vector<POINT>> Pieces(const std::vector<POINT>& pts, bool closed, const Style& style,
                                       const Box& box, bool& piecesClosed) {
    piecesClosed = false;
    const bool inside = std::all_of(pts.begin(), pts.end(), [&](POINT p) { return box.Holds(p); });
    if (style.runs.empty() && inside) {
        piecesClosed = closed;
        return {pts};
    }
    std::vector<std::vector<POINT>> pieces;
    std::vector<POINT> current;
    auto finish = [&] {
        if (!current.empty()) {
            pieces.push_back(std::move(current));
            current.clear();
        }
    };
    const double total = style.Total();
    double phase = 0;
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const POINT a = pts[s], b = pts[(s + 1) % pts.size()];
        const double len = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        auto at = [&](double u) {
            return len == 0 ? a
                            : POINT{static_cast<LONG>(std::lround(a.x + (double(b.x) - a.x) * u / len)),
                                    static_cast<LONG>(std::lround(a.y + (double(b.y) - a.y) * u / len))};
        };
        double u0 = 0, u1 = 0;
        if (!ClipSegment(a, b, box, len, u0, u1)) {
            finish();
            phase += len;
            continue;
        }
        if (u0 > 0) {
            finish();
        }
        phase += u0;
        double t = u0;
        if (style.runs.empty()) {
            if (current.empty()) {
                current.push_back(at(u0));
            }
            current.push_back(at(u1));
        } else {
            while (t < u1) {
                // The distance to the next change of the style.
                double p = std::fmod(phase, total), left = 0;
                for (double run : style.runs) {
                    if (p < run) {
                        left = run - p;
                        break;
                    }
                    p -= run;
                }
                const double step = std::min(std::max(left, 1.0 / 16), u1 - t);
                if (style.On(phase)) {
                    if (current.empty()) {
                        current.push_back(at(t));
                    }
                    current.push_back(at(t + step));
                } else {
                    finish();
                }
                t += step;
                phase += step;
            }
        }
        if (u1 < len) {
            finish();
        }
        phase += len - u1;
    }
    finish();
    return pieces;
}

bool Stroke(const Target& target, const std::vector<RECTL>& area, const std::vector<Figure>& figures,
            XFORMOBJ* pxo, const gdi::BrushSource& brush, const LINEATTRS& la, MIX mix) {
    double scale = 1;
    const bool geometric = (la.fl & LA_GEOMETRIC) != 0;
    if (geometric && !ScaleOf(pxo, scale)) {
        return false;
    }
    Style style;
    if (!StyleOf(la, scale, style)) {
        return false;
    }
    const double width = geometric ? static_cast<double>(la.elWidth.e) * scale : 1.0;
    if (!(width >= 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Wider than this covers any surface the engine can make.
    const int pixels = static_cast<int>(std::lround(std::min(width, double(1 << 20))));
    const double margin = pixels + 2.0;
    const Box box{-margin, -margin, target.width + margin, target.height + margin};
    Spans spans;
    for (const Figure& f : figures) {
        std::vector<POINT> pts;
        for (const POINT& p : f.points) {
            pts.push_back(POINT{ToPixel(p.x), ToPixel(p.y)});
        }
        if (pts.empty()) {
            continue;
        }
        if (!geometric || pixels <= 1) {
            double phase = 0; // every figure restarts its style
            std::vector<POINT> on;
            const size_t segments = f.closed ? pts.size() : pts.size() - 1;
            for (size_t s = 0; s < segments; ++s) {
                ThinLine(pts[s], pts[(s + 1) % pts.size()], style, phase, target, on);
            }
            for (const POINT& p : on) {
                spans.push_back({static_cast<int>(p.y), static_cast<int>(p.x), static_cast<int>(p.x) + 1});
            }
            continue;
        }
        const DWORD cap = CapOf(la.iEndCap), join = JoinOf(la.iJoin);
        bool closed = false;
        for (const auto& piece : Pieces(pts, f.closed, style, box, closed)) {
            const Spans wide = gdi::WidePolylineSpans(piece, closed, pixels, cap, join);
            spans.insert(spans.end(), wide.begin(), wide.end());
        }
    }
    // Each pixel once, so that mixes such as R2_NOT apply a single time where segments meet.
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && merged.back()[0] == s[0] && s[1] <= merged.back()[2]) {
            merged.back()[2] = std::max(merged.back()[2], s[2]);
        } else {
            merged.push_back(s);
        }
    }
    FillSpans(target, area, merged, brush, mix);
    return true;
}

bool FillModeOf(FLONG flOptions, bool& winding) {
    if ((flOptions & FP_WINDINGMODE) != 0) {
        winding = true;
        return true;
    }
    if ((flOptions & FP_ALTERNATEMODE) != 0) {
        winding = false;
        return true;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The common start of the path routines: target, clip area and figures.
bool Begin(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, Target& target, std::vector<RECTL>& area,
           std::vector<Figure>& figures) {
    return ResolveTarget(pso, target) && ClipArea(pco, RECTL{0, 0, target.width, target.height}, area) &&
           ReadPath(ppo, figures);
}

} // namespace
} // namespace winplat::engine::detail

using namespace winplat::engine::detail;
namespace gdi = winplat::gdi;

extern "C" {

BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          MIX mix, FLONG flOptions) {
    if (!ValidMix(mix)) {
        return FALSE;
    }
    Target target;
    std::vector<RECTL> area;
    std::vector<Figure> figures;
    gdi::BrushSource brush;
    bool winding = false;
    if (!Begin(pso, ppo, pco, target, area, figures) || !FillModeOf(flOptions, winding) ||
        !BrushValues(pbo, target, pptlBrushOrg, brush)) {
        return FALSE;
    }
    FillSpans(target, area, FillArea(figures, winding, target), brush, mix);
    return TRUE;
}

BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    if (!ValidMix(mix)) {
        return FALSE;
    }
    Target target;
    std::vector<RECTL> area;
    std::vector<Figure> figures;
    gdi::BrushSource brush;
    if (plineattrs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Begin(pso, ppo, pco, target, area, figures) || !BrushValues(pbo, target, pptlBrushOrg, brush)) {
        return FALSE;
    }
    return Stroke(target, area, figures, pxo, brush, *plineattrs, mix) ? TRUE : FALSE;
}

BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    if (!ValidMix(mixFill)) {
        return FALSE;
    }
    Target target;
    std::vector<RECTL> area;
    std::vector<Figure> figures;
    gdi::BrushSource fill, stroke;
    bool winding = false;
    if (plineattrs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Begin(pso, ppo, pco, target, area, figures) || !FillModeOf(flOptions, winding) ||
        !BrushValues(pboFill, target, pptlBrushOrg, fill) ||
        !BrushValues(pboStroke, target, pptlBrushOrg, stroke)) {
        return FALSE;
    }
    // The outline is drawn over the interior, both through the same mix.
    FillSpans(target, area, FillArea(figures, winding, target), fill, mixFill);
    return Stroke(target, area, figures, pxo, stroke, *plineattrs, mixFill) ? TRUE : FALSE;
}

BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix) {
    if (!ValidMix(mix)) {
        return FALSE;
    }
    (void)prclBounds; // only a hint of where the line lies
    Target target;
    std::vector<RECTL> area;
    gdi::BrushSource brush;
    if (!ResolveTarget(pso, target) || !ClipArea(pco, RECTL{0, 0, target.width, target.height}, area) ||
        !BrushValues(pbo, target, nullptr, brush)) {
        return FALSE;
    }
    std::vector<POINT> on;
    double phase = 0;
    ThinLine(POINT{x1, y1}, POINT{x2, y2}, Style{}, phase, target, on);
    Spans spans;
    for (const POINT& p : on) {
        spans.push_back({static_cast<int>(p.y), static_cast<int>(p.x), static_cast<int>(p.x) + 1});
    }
    FillSpans(target, area, spans, brush, mix);
    return TRUE;
}

BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    if (!ValidMix(mix)) {
        return FALSE;
    }
    Target target;
    std::vector<RECTL> area;
    gdi::BrushSource brush;
    if (pco == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER); // the clip is the area to paint
        return FALSE;
    }
    if (!ResolveTarget(pso, target) || !ClipArea(pco, RECTL{0, 0, target.width, target.height}, area) ||
        !BrushValues(pbo, target, pptlBrushOrg, brush)) {
        return FALSE;
    }
    Spans spans;
    for (const RECTL& r : area) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            spans.push_back({static_cast<int>(y), static_cast<int>(r.left), static_cast<int>(r.right)});
        }
    }
    FillSpans(target, area, spans, brush, mix);
    return TRUE;
}

} // extern "C"

namespace winplat::engine {

std::vector<RECTL> PathFillRects(PATHOBJ* path, bool winding, const RECTL& limit) {
    std::vector<detail::Figure> figures;
    if (path == nullptr || !detail::ReadPath(path, figures)) {
        return {};
    }
    std::vector<std::vector<POINT>> polys;
    for (const detail::Figure& f : figures) {
        if (f.points.size() >= 3) {
            polys.push_back(f.points);
        }
    }
    std::vector<std::array<int, 3>> spans =
        gdi::PolygonSpansScaled(polys, winding ? WINDING : ALTERNATE, 16, limit.top, limit.bottom);
    for (auto& s : spans) {
        s[1] = std::max<int>(s[1], limit.left);
        s[2] = std::min<int>(s[2], limit.right);
    }
    std::erase_if(spans, [](const std::array<int, 3>& s) { return s[2] <= s[1]; });
    std::vector<RECTL> out;
    for (const RECT& r : gdi::RectsFromSpans(spans)) {
        out.push_back(RECTL{r.left, r.top, r.right, r.bottom});
    }
    return out;
}

} // namespace winplat::engine
