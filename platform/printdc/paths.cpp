// Paths under construction on a printer DC: the figures the application draws between BeginPath and
// EndPath, kept as lines and Béziers in 28.4 device coordinates and handed to the driver whole.
#include <winplat/printdc.hpp>

#include <cmath>

namespace winplat::printdc {
namespace {

bool OpenFigure(const gdi::Dc& dc) {
    return !dc.fixedPath.empty() && !dc.fixedPath.back().closed;
}

} // namespace

POINT FixedPoint(const gdi::Dc& dc, int x, int y) {
    double dx = 0, dy = 0;
    gdi::ToDeviceExact(dc, x, y, dx, dy);
    return POINT{static_cast<LONG>(std::floor(dx * 16 + 0.5)), static_cast<LONG>(std::floor(dy * 16 + 0.5))};
}

void PathMoveTo(gdi::Dc& dc, POINT fixed) {
    // A move right after a move replaces the figure that has nothing drawn yet.
    if (OpenFigure(dc) && dc.fixedPath.back().segments.empty())
        dc.fixedPath.back().start = fixed;
    else
        dc.fixedPath.push_back(Figure{fixed, {}, false});
}

void PathAppend(gdi::Dc& dc, POINT from, bool bezier, const std::vector<POINT>& fixed) {
    if (fixed.empty())
        return;
    if (!OpenFigure(dc))
        dc.fixedPath.push_back(Figure{from, {}, false});
    std::vector<Segment>& segments = dc.fixedPath.back().segments;
    if (!segments.empty() && segments.back().bezier == bezier)
        segments.back().points.insert(segments.back().points.end(), fixed.begin(), fixed.end());
    else
        segments.push_back(Segment{bezier, fixed});
}

void PathAddFigure(gdi::Dc& dc, const std::vector<POINT>& fixed, bool closed) {
    if (fixed.empty())
        return;
    Figure f = FigureOf(fixed, closed);
    if (f.segments.front().points.empty())
        f.segments.clear();
    dc.fixedPath.push_back(std::move(f));
}

bool PathClose(gdi::Dc& dc) {
    if (!OpenFigure(dc))
        return false;
    dc.fixedPath.back().closed = true;
    return true;
}

BOOL DrawDcPath(gdi::Dc& dc, bool stroke, bool fill) {
    std::vector<Figure> figures;
    for (Figure& f : dc.fixedPath) {
        if (f.segments.empty())
            continue;                // a lone move draws nothing
        f.closed = f.closed || fill; // filling closes every figure
        figures.push_back(std::move(f));
    }
    dc.fixedPath.clear();
    return DrawFixedFigures(dc, figures, stroke, fill);
}

} // namespace winplat::printdc
