// PolyBezier and PolyBezierTo: Bézier paths for the driver on printer DCs (also in paths under
// construction, which printer DCs keep in 28.4); flattened into lines on the other DCs.
#include <winplat/gdi.hpp>
#include <winplat/printdc.hpp>

#include <cmath>

using namespace winplat::gdi;

namespace {

// Points of a cubic Bézier after its start (p0), flattened into 16 steps.
void Flatten(POINT p0, const POINT* c, std::vector<POINT>& out) {
    for (int i = 1; i <= 16; ++i) {
        double t = i / 16.0, u = 1 - t;
        double x = u * u * u * p0.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
        double y = u * u * u * p0.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
        out.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
    }
}

// Draws curves from `start` through the control points (3 per curve), all logical coordinates.
// `newFigure`: PolyBezier, which begins a figure of its own in a path; PolyBezierTo continues one.
BOOL Curves(HDC hdc, Dc& dc, POINT start, const POINT* apt, DWORD cpt, bool newFigure) {
    if (dc.printer) {
        using namespace winplat::printdc;
        std::vector<POINT> controls;
        for (DWORD i = 0; i < cpt; ++i)
            controls.push_back(FixedPoint(dc, apt[i].x, apt[i].y));
        POINT from = FixedPoint(dc, start.x, start.y);
        if (!dc.inPath)
            return DrawFixedFigures(dc, {Figure{from, {Segment{true, controls}}, false}}, true, false);
        if (newFigure)
            PathMoveTo(dc, from);
        PathAppend(dc, from, true, controls);
    }
    std::vector<POINT> line{start};
    for (DWORD i = 0; i + 2 < cpt; i += 3)
        Flatten(line.back(), apt + i, line);
    if (dc.inPath) {
        std::vector<POINT> device;
        for (POINT p : line)
            device.push_back(ToDevice(dc, p.x, p.y));
        if (!dc.figures.empty() && !dc.figureClosed.back() && !dc.figures.back().empty() &&
            dc.figures.back().back().x == device.front().x &&
            dc.figures.back().back().y == device.front().y) {
            dc.figures.back().insert(dc.figures.back().end(), device.begin() + 1, device.end());
            return TRUE;
        }
        AddToPath(dc, device, false);
        return TRUE;
    }
    POINT saved = dc.s.current;
    BOOL ok = Polyline(hdc, line.data(), static_cast<int>(line.size()));
    dc.s.current = saved;
    return ok;
}

} // namespace

extern "C" {

BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Curves(hdc, *dc, apt[0], apt + 1, cpt - 1, true);
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (!apt || cpt < 3 || cpt % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = Curves(hdc, *dc, dc->s.current, apt, cpt, false);
    if (ok)
        dc->s.current = apt[cpt - 1];
    return ok;
}

} // extern "C"
