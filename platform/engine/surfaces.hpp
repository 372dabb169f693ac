// The engine's drawing targets: a SURFOBJ resolved to its bitmap, the area a CLIPOBJ lets a routine
// draw in, the values a BRUSHOBJ paints and the value-level raster operations the routines share.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <winplat/engine.hpp>
#include <winplat/gdi.hpp>

namespace winplat::engine::detail {

// A surface with bits, as the drawing routines see it.
struct Target {
    std::shared_ptr<gdi::Bitmap> bitmap;
    std::shared_ptr<const PaletteInfo> palette; // how colours (RGB) become this surface's values
    ULONG format = 0;                           // BMF_*
    ULONG mask = 0;                             // the bits a value has (all 32 for BMF_32BPP)
    int width = 0;
    int height = 0;

    ULONG Get(int x, int y) const;
    void Set(int x, int y, ULONG value) const;
    ULONG FromRgb(COLORREF rgb) const;
};

// Resolves a surface for drawing. False with ERROR_INVALID_PARAMETER for a null or unknown SURFOBJ, with
// ERROR_NOT_SUPPORTED for a device surface that has no bits.
bool ResolveTarget(SURFOBJ* pso, Target& target);

// The rectangles a routine may draw in: the clip (as the header describes) cut to `limit`. False with
// ERROR_INVALID_PARAMETER for an unknown clip.
bool ClipArea(CLIPOBJ* pco, const RECTL& limit, std::vector<RECTL>& area);

// What a brush paints on a target, aligned to the brush origin. False with ERROR_INVALID_PARAMETER for a
// brush the engine cannot draw (not solid and not an engine brush with a pattern).
bool BrushValues(BRUSHOBJ* pbo, const Target& target, const POINTL* origin, gdi::BrushSource& brush);

// Translates source values (null: each value is itself). Tables are read directly and the last answer is
// kept, since neighbouring pixels mostly repeat.
class Translator {
public:
    explicit Translator(XLATEOBJ* pxlo) : pxlo_(pxlo) {}
    ULONG operator()(ULONG value) {
        if (pxlo_ == nullptr) {
            return value;
        }
        if ((pxlo_->flXlate & XO_TABLE) != 0 && pxlo_->pulXlate != nullptr && value < pxlo_->cEntries) {
            return pxlo_->pulXlate[value];
        }
        if (!have_ || value != lastIn_) {
            lastIn_ = value;
            lastOut_ = XLATEOBJ_iXlate(pxlo_, value);
            have_ = true;
        }
        return lastOut_;
    }

private:
    XLATEOBJ* pxlo_;
    bool have_ = false;
    ULONG lastIn_ = 0;
    ULONG lastOut_ = 0;
};
bool ValidXlate(XLATEOBJ* pxlo); // null or an engine translation; else ERROR_INVALID_PARAMETER

// Whether a MIX names a foreground raster operation (R2_BLACK … R2_WHITE); else ERROR_INVALID_PARAMETER.
bool ValidMix(MIX mix);
// A MIX applied to brush value p and destination value d (the foreground raster operation, R2_*).
ULONG ApplyMix(MIX mix, ULONG p, ULONG d, ULONG mask);
// Fills spans {y, x0, x1} inside the clip rectangles with a brush through a MIX.
void FillSpans(const Target& target, const std::vector<RECTL>& clip,
               const std::vector<std::array<int, 3>>& spans, const gdi::BrushSource& brush, MIX mix);
// Sets single pixels inside the clip rectangles with a value through a MIX.
void PlotPoints(const Target& target, const std::vector<RECTL>& clip, const std::vector<POINT>& points,
                ULONG value, MIX mix);

RECTL Intersect(const RECTL& a, const RECTL& b);
inline bool IsEmpty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
bool Contains(const std::vector<RECTL>& area, int x, int y);

} // namespace winplat::engine::detail
