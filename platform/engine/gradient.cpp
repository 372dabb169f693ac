// EngGradientFill: rectangles shaded from one side to the other and triangles shaded between their
// corners. Colours are interpolated at each pixel's integer point in 16 bits per channel, and their top
// 8 bits give the RGB colour that the translation (or the surface's palette) turns into a value.
#include <algorithm>

#include "surfaces.hpp"

namespace winplat::engine::detail {
namespace {

struct Colour16 {
    int64_t c[3];
};

Colour16 Of(const TRIVERTEX& v) {
    return Colour16{{v.Red, v.Green, v.Blue}};
}

// The value of a colour on the target, keeping the last answer (neighbours mostly share their colour).
class Colours {
public:
    Colours(const Target& target, XLATEOBJ* pxlo) : target_(target), pxlo_(pxlo) {}
    ULONG ValueOf(const int64_t c[3]) {
        BYTE rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = static_cast<BYTE>(std::clamp<int64_t>(c[i], 0, 0xFFFF) >> 8);
        }
        const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
        if (colour != last_) {
            last_ = colour;
            value_ =
                pxlo_ != nullptr ? XLATEOBJ_iXlate(pxlo_, colour) & target_.mask : target_.FromRgb(colour);
        }
        return value_;
    }

private:
    const Target& target_;
    XLATEOBJ* pxlo_;
    COLORREF last_ = CLR_INVALID;
    ULONG value_ = 0;
};

void FillRect(const Target& target, const std::vector<RECTL>& area, XLATEOBJ* pxlo, const TRIVERTEX& a,
              const TRIVERTEX& b, bool vertical) {
    const RECTL box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (IsEmpty(box)) {
        return;
    }
    // The vertex on the left (top) gives the starting colour.
    const bool aFirst = vertical ? a.y <= b.y : a.x <= b.x;
    const Colour16 from = Of(aFirst ? a : b), to = Of(aFirst ? b : a);
    const int64_t span =
        vertical ? static_cast<int64_t>(box.bottom) - box.top : static_cast<int64_t>(box.right) - box.left;
    Colours colours(target, pxlo);
    for (const RECTL& clip : area) {
        const RECTL r = Intersect(clip, box);
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                const int64_t pos =
                    vertical ? static_cast<int64_t>(y) - box.top : static_cast<int64_t>(x) - box.left;
                int64_t c[3];
                for (int i = 0; i < 3; ++i) {
                    c[i] = from.c[i] + (to.c[i] - from.c[i]) * pos / span;
                }
                target.Set(x, y, colours.ValueOf(c));
            }
        }
    }
}

void FillTriangle(const Target& target, const std::vector<RECTL>& area, XLATEOBJ* pxlo, const TRIVERTEX& v0,
                  const TRIVERTEX& v1, const TRIVERTEX& v2) {
    const int64_t x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
    // Products of coordinate differences need more than 64 bits for corners far apart.
    using Wide = __int128;
    const Wide det = Wide(x1 - x0) * (y2 - y0) - Wide(x2 - x0) * (y1 - y0);
    if (det == 0) {
        return; // no area
    }
    const Colour16 c0 = Of(v0), c1 = Of(v1), c2 = Of(v2);
    const auto spans = gdi::PolygonSpansScaled({{POINT{v0.x, v0.y}, POINT{v1.x, v1.y}, POINT{v2.x, v2.y}}},
                                               ALTERNATE, 1, 0, target.height);
    Colours colours(target, pxlo);
    for (const auto& span : spans) {
        const int64_t y = span[0];
        for (const RECTL& clip : area) {
            if (y < clip.top || y >= clip.bottom) {
                continue;
            }
            const LONG from = std::max<LONG>(span[1], clip.left), to = std::min<LONG>(span[2], clip.right);
            for (LONG x = from; x < to; ++x) {
                // Barycentric weights of the pixel's point, scaled by det.
                const Wide w1 = Wide(x - x0) * (y2 - y0) - Wide(x2 - x0) * (y - y0);
                const Wide w2 = Wide(x1 - x0) * (y - y0) - Wide(x - x0) * (y1 - y0);
                const Wide w0 = det - w1 - w2;
                int64_t c[3];
                for (int i = 0; i < 3; ++i) {
                    c[i] = static_cast<int64_t>((w0 * c0.c[i] + w1 * c1.c[i] + w2 * c2.c[i]) / det);
                }
                target.Set(x, static_cast<int>(y), colours.ValueOf(c));
            }
        }
    }
}

} // namespace
} // namespace winplat::engine::detail

using namespace winplat::engine::detail;

extern "C" {

BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode) {
    (void)pptlDitherOrg; // colours are not dithered
    Target target;
    if (!ResolveTarget(psoDest, target) || !ValidXlate(pxlo)) {
        return FALSE;
    }
    if (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V &&
        ulMode != GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nMesh != 0 && (pMesh == nullptr || pVertex == nullptr || nVertex == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every mesh element must name vertices that exist before anything is drawn.
    const ULONG corners = ulMode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const ULONG* indexes = static_cast<const ULONG*>(pMesh);
    for (size_t i = 0; i < static_cast<size_t>(nMesh) * corners; ++i) {
        if (indexes[i] >= nVertex) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    RECTL limit{0, 0, target.width, target.height};
    if (prclExtents != nullptr) {
        limit = Intersect(limit, *prclExtents);
    }
    std::vector<RECTL> area;
    if (!ClipArea(pco, limit, area)) {
        return FALSE;
    }
    for (ULONG m = 0; m < nMesh; ++m) {
        const ULONG* v = indexes + static_cast<size_t>(m) * corners;
        if (ulMode == GRADIENT_FILL_TRIANGLE) {
            FillTriangle(target, area, pxlo, pVertex[v[0]], pVertex[v[1]], pVertex[v[2]]);
        } else {
            FillRect(target, area, pxlo, pVertex[v[0]], pVertex[v[1]], ulMode == GRADIENT_FILL_RECT_V);
        }
    }
    return TRUE;
}

} // extern "C"
