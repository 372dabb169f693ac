// EngTextOut: the engine's own text rendering on bitmap surfaces. The opaque rectangle is painted with
// the opaque brush, then the extra rectangle and the glyphs' set bits with the foreground brush through
// the foreground mix, all inside the clip.
#include <algorithm>
#include <array>
#include <vector>

#include "surfaces.hpp"
#include "text_objects.hpp"

using namespace winplat::engine;
using namespace winplat::engine::detail;

namespace {

std::vector<std::array<int, 3>> RectSpans(const RECTL& r) {
    std::vector<std::array<int, 3>> spans;
    for (LONG y = r.top; y < r.bottom; ++y)
        spans.push_back({static_cast<int>(y), static_cast<int>(r.left), static_cast<int>(r.right)});
    return spans;
}

// The runs of set bits of a glyph placed at its position.
void GlyphSpans(const GLYPHBITS& gb, POINTL at, const RECTL& limit, std::vector<std::array<int, 3>>& spans) {
    const LONG w = gb.sizlBitmap.cx, h = gb.sizlBitmap.cy;
    const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
    const LONG left = at.x + gb.ptlOrigin.x, top = at.y + gb.ptlOrigin.y;
    for (LONG y = 0; y < h; ++y) {
        const LONG py = top + y;
        if (py < limit.top || py >= limit.bottom)
            continue;
        const BYTE* row = gb.aj + static_cast<size_t>(y) * rowBytes;
        LONG x = 0;
        while (x < w) {
            while (x < w && !((row[x >> 3] >> (7 - (x & 7))) & 1))
                ++x;
            const LONG start = x;
            while (x < w && ((row[x >> 3] >> (7 - (x & 7))) & 1))
                ++x;
            if (x > start)
                spans.push_back(
                    {static_cast<int>(py), static_cast<int>(left + start), static_cast<int>(left + x)});
        }
    }
}

// The foreground is a set of pixels: overlapping glyphs paint each pixel once.
std::vector<std::array<int, 3>> Union(std::vector<std::array<int, 3>> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<std::array<int, 3>> out;
    for (const auto& s : spans) {
        if (!out.empty() && out.back()[0] == s[0] && s[1] <= out.back()[2])
            out.back()[2] = std::max(out.back()[2], s[2]);
        else
            out.push_back(s);
    }
    return out;
}

} // namespace

extern "C" {

// prclExtra is a single rectangle here (GDI itself passes none). Glyph bits come from the font object,
// so positions handed in by the string object are drawn whatever its glyph definitions hold.
BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix) {
    if (pstro == nullptr || pfo == nullptr || pboFore == nullptr ||
        (prclOpaque != nullptr && pboOpaque == nullptr) || !text::RealizedOf(pfo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Target target;
    if (!ResolveTarget(pso, target))
        return FALSE;
    const RECTL surface{0, 0, target.width, target.height};
    std::vector<RECTL> clip;
    if (!ClipArea(pco, surface, clip))
        return FALSE;
    winplat::gdi::BrushSource fore, opaque;
    if (!BrushValues(pboFore, target, pptlOrg, fore) ||
        (prclOpaque != nullptr && !BrushValues(pboOpaque, target, pptlOrg, opaque)))
        return FALSE;

    // The glyph positions: the string's array, else its enumeration.
    std::vector<GLYPHPOS> glyphs;
    if (pstro->pgp != nullptr) {
        glyphs.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
    } else {
        STROBJ_vEnumStart(pstro);
        BOOL more;
        do {
            ULONG n = 0;
            GLYPHPOS* batch = nullptr;
            more = STROBJ_bEnum(pstro, &n, &batch);
            if (more == static_cast<BOOL>(DDI_ERROR))
                return FALSE;
            if (n && batch)
                glyphs.insert(glyphs.end(), batch, batch + n);
        } while (more);
    }
    std::vector<std::array<int, 3>> ink;
    for (const GLYPHPOS& g : glyphs) {
        GLYPHDATA* gd = text::GlyphBits(pfo, g.hg);
        if (gd == nullptr || gd->gdf.pgb == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER); // a glyph the font does not have
            return FALSE;
        }
        GlyphSpans(*gd->gdf.pgb, g.ptl, surface, ink);
    }

    if (prclOpaque != nullptr) {
        const RECTL r = Intersect(*prclOpaque, surface);
        if (!IsEmpty(r))
            FillSpans(target, clip, RectSpans(r), opaque, R2_COPYPEN);
    }
    if (prclExtra != nullptr) {
        const RECTL r = Intersect(*prclExtra, surface);
        if (!IsEmpty(r))
            FillSpans(target, clip, RectSpans(r), fore, mix & 0xFF);
    }
    FillSpans(target, clip, Union(std::move(ink)), fore, mix & 0xFF);
    return TRUE;
}

} // extern "C"
