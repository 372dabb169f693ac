// The graphics engine's own objects behind the DDI records a driver sees (CLIPOBJ, PATHOBJ, XFORMOBJ,
// XLATEOBJ, BRUSHOBJ) and the engine palettes. The layer (the printer DC) creates them with the functions
// below and hands the public record to the driver's hooks; the Eng*/…OBJ_* services find the object
// again from that record. A record the engine did not create is refused with ERROR_INVALID_PARAMETER.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <winddi.h>

namespace winplat::engine {

// ---- Memory --------------------------------------------------------------------------------------------
// Blocks of EngAllocMem and EngAllocUserMem still allocated (for leak checks in tests).
size_t LiveBlockCount();
// The tag an EngAllocMem block was allocated with, or 0 for an unknown pointer.
ULONG BlockTag(const void* block);

// ---- Paths ---------------------------------------------------------------------------------------------
// A path in 28.4 device coordinates, kept as the PATHDATA records a driver enumerates: each sub-path
// starts with a record flagged PD_BEGINSUBPATH | PD_RESETSTYLE that holds its first point; a change
// between lines and Béziers starts a new record; the last record of a sub-path carries PD_ENDSUBPATH
// (and PD_CLOSEFIGURE when it was closed).
PATHOBJ* CreatePath();
void DeletePath(PATHOBJ* path); // EngDeletePath

// ---- Clips ---------------------------------------------------------------------------------------------
// A clip that does not limit drawing (DC_TRIVIAL); `bounds` is what the driver reads in rclBounds and
// what the enumeration yields.
CLIPOBJ* CreateTrivialClip(const RECTL& bounds);
// A clip made of rectangles (right and bottom exclusive; they may overlap, empty ones are dropped). The
// area is kept as y-x banded, non-overlapping rectangles: DC_RECT for one rectangle (or none: empty
// bounds), DC_COMPLEX for more. Each clip gets a new iUniq.
CLIPOBJ* CreateRectClip(const std::vector<RECTL>& rects);
void DeleteClip(CLIPOBJ* clip);
// The banded rectangles of a clip (top to bottom, left to right); empty for an unknown clip.
std::vector<RECTL> ClipRects(const CLIPOBJ* clip);

// ---- Transforms ----------------------------------------------------------------------------------------
// A world-to-device transform: device = (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy).
XFORMOBJ* CreateXform(const XFORM& xform);
void DeleteXform(XFORMOBJ* xform);

// ---- Palettes and colour translation ------------------------------------------------------------------
// Engine palettes are the handles of EngCreatePalette (a table of their own, apart from GDI's objects).
// Colours are given to the translation as follows: PAL_RGB 0x00BBGGRR (red in the low byte, as a
// COLORREF); PAL_BGR 0x00RRGGBB; PAL_BITFIELDS by the three masks; PAL_INDEXED an index into entries
// that are themselves PAL_RGB values (PALETTEENTRY order: red, green, blue, flags).
struct PaletteInfo {
    ULONG mode = 0;
    std::vector<ULONG> entries; // PAL_INDEXED only, red in the low byte
    FLONG masks[3] = {0, 0, 0}; // red, green, blue (PAL_BITFIELDS; derived for PAL_RGB and PAL_BGR)
};
std::shared_ptr<const PaletteInfo> LookupPalette(HPALETTE palette);
// The RGB colour (0x00BBGGRR) of a value of a palette, and the value of a palette nearest to an RGB
// colour. Bitfields widen to 8 bits by repeating their top bits (a full field gives 255).
COLORREF PaletteToRgb(const PaletteInfo& palette, ULONG value);
ULONG PaletteFromRgb(const PaletteInfo& palette, COLORREF rgb);

// A translation from values of `source` to values of `destination`. Null palettes (or an unknown handle)
// fail with ERROR_INVALID_PARAMETER.
XLATEOBJ* CreateXlate(HPALETTE source, HPALETTE destination);
// The same from palette descriptions (a bitmap's colour table, say) without making engine palettes.
// A mode other than PAL_INDEXED, PAL_BITFIELDS, PAL_RGB or PAL_BGR, an indexed palette without entries
// or bitfields without three disjoint contiguous masks fail with ERROR_INVALID_PARAMETER.
XLATEOBJ* CreateXlate(const PaletteInfo& source, const PaletteInfo& destination);
void DeleteXlate(XLATEOBJ* xlate);

// ---- Brushes -------------------------------------------------------------------------------------------
// Called by BRUSHOBJ_pvGetRbrush when the brush has no realisation yet. The printer DC passes a function
// that calls the driver's DrvRealizeBrush with the brush's target, pattern and mask surfaces, translation
// and hatch, and returns its result. While it runs, BRUSHOBJ_pvAllocRbrush blocks become the brush's
// realisation; a TRUE result with one allocated block sets pvRbrush to it (the last one when several).
using RealizeBrushFunction = std::function<BOOL(BRUSHOBJ* brush)>;

struct BrushDesc {
    ULONG iSolidColor = 0xFFFFFFFF; // device colour of a solid brush, 0xFFFFFFFF otherwise
    COLORREF rgb = CLR_INVALID;     // the logical colour of a solid brush (BRUSHOBJ_ulGetBrushColor)
    FLONG flColorType = 0;
    RealizeBrushFunction realize; // may be empty: the brush then has no realisation
};
BRUSHOBJ* CreateBrush(BrushDesc desc);
// Frees the brush and every block allocated for its realisation.
void DeleteBrush(BRUSHOBJ* brush);

} // namespace winplat::engine
