// The graphics engine's own objects behind the DDI records a driver sees (CLIPOBJ, PATHOBJ, XFORMOBJ,
// XLATEOBJ, BRUSHOBJ) and the engine palettes. The layer (the printer DC) creates them with the functions
// below and hands the public record to the driver's hooks; the Eng*/…OBJ_* services find the object
// again from that record. A record the engine did not create is refused with ERROR_INVALID_PARAMETER.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <winddi.h>

namespace winplat::gdi {
struct Bitmap;
}

namespace winplat::engine {

struct BrushPattern; // below, with the drawing routines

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
// Whether a PATHOBJ is one the engine made and has not deleted.
bool IsPath(const PATHOBJ* path);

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
// The area a path fills (Béziers flattened, pixels sampled at their integer points) as rectangles within
// `limit`; empty for an unreadable path.
std::vector<RECTL> PathFillRects(PATHOBJ* path, bool winding, const RECTL& limit);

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
// Whether an XLATEOBJ is one the engine made and has not deleted.
bool IsXlate(const XLATEOBJ* xlate);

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
    // What the engine's own routines draw for a brush that is not solid (see "Drawing through engine
    // objects"); null: the engine cannot draw the brush.
    std::shared_ptr<const BrushPattern> pattern;
};
BRUSHOBJ* CreateBrush(BrushDesc desc);
// Frees the brush and every block allocated for its realisation.
void DeleteBrush(BRUSHOBJ* brush);

// ---- Devices and surfaces ------------------------------------------------------------------------------
// An HDEV is the engine's record of one PDEV. The printer DC creates it before DrvEnablePDEV (which
// receives it), names the driver's PDEV once DrvEnablePDEV returned, and deletes it after
// DrvDisablePDEV. The palette is the device's (DEVINFO.hpalDefault): colours of pattern brushes and
// gradients reach that device's surfaces through it. EngAssociateSurface accepts only a live HDEV.
HDEV CreateDevice();
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev, HPALETTE palette = nullptr);
void DeleteDevice(HDEV hdev);

// Engine surfaces are the HSURF values of EngCreateBitmap (its HBITMAP result is the same value),
// EngCreateDeviceSurface and WrapBitmap. Each surface has one SURFOBJ for its whole life: the one
// EngLockSurface gives and the one WrapBitmap returns. Eng* routines refuse a SURFOBJ the engine did
// not hand out (ERROR_INVALID_PARAMETER). Surfaces are deleted with EngDeleteSurface.
//
// Wraps a bitmap of the layer (shared, not copied) as an STYPE_BITMAP surface: the SURFOBJ describes
// its bits, rows and format (1, 4, 8, 16, 24 or 32 bits per pixel). Colours of pattern brushes and
// gradients reach it through its own colour table or masks (24 bits: blue in the low byte). Null for
// an empty or unsupported bitmap (ERROR_INVALID_PARAMETER).
SURFOBJ* WrapBitmap(std::shared_ptr<gdi::Bitmap> bitmap);
// The bitmap behind a surface: null for device surfaces without bits and for unknown SURFOBJs.
std::shared_ptr<gdi::Bitmap> SurfaceBitmap(const SURFOBJ* pso);

// What EngAssociateSurface and EngMarkBandingSurface recorded for a surface.
struct SurfaceInfo {
    HSURF hsurf = nullptr;
    ULONG iType = STYPE_BITMAP;
    ULONG iFormat = 0;       // BMF_*
    bool associated = false; // EngAssociateSurface succeeded for it
    HDEV hdev = nullptr;     // the device it was associated with
    DHPDEV dhpdev = nullptr; // that device's PDEV at association
    FLONG hooks = 0;         // HOOK_* flags given to EngAssociateSurface
    bool banding = false;    // EngMarkBandingSurface succeeded for it
    int locks = 0;           // EngLockSurface calls not yet undone by EngUnlockSurface
};
// False (ERROR_INVALID_HANDLE) for an unknown handle or SURFOBJ.
bool GetSurfaceInfo(HSURF hsurf, SurfaceInfo& info);
bool GetSurfaceInfo(const SURFOBJ* pso, SurfaceInfo& info);

// ---- Drawing through engine objects -------------------------------------------------------------------
// The Eng* drawing routines take:
// - CLIPOBJ: null, or one made by CreateTrivialClip/CreateRectClip. DC_TRIVIAL draws on the whole
//   surface, DC_RECT inside rclBounds (as it is at the call: a caller may move it for a moment), DC_COMPLEX
//   inside its rectangles cut to rclBounds. An unknown clip fails with ERROR_INVALID_PARAMETER.
// - XLATEOBJ: null (values are copied as they are) or one made by CreateXlate; source values go through
//   XLATEOBJ_iXlate.
// - BRUSHOBJ: a solid brush is drawn with iSolidColor as the destination value, whoever made the record.
//   A brush whose iSolidColor is 0xFFFFFFFF must be one of CreateBrush with a pattern (below); its
//   colours are turned into the destination surface's values (the device palette for a surface
//   associated with a device that has one, else the surface's own table or masks).
// - LINEATTRS, PATHOBJ (from CreatePath, or CLIPOBJ_ppoGetPath), XFORMOBJ as the driver interface defines
//   them; an unknown path fails with ERROR_INVALID_PARAMETER.
// Only surfaces with bits are drawn on: a device surface fails with ERROR_NOT_SUPPORTED (the caller draws
// on it through the driver's hooks). Stretching in HALFTONE mode samples as COLORONCOLOR does; colour
// adjustments and dither origins are accepted and not applied. Cosmetic line styles count one pixel per
// style unit; geometric widths and styles are in world units, scaled by the XFORMOBJ.
//
// A pattern for a brush the engine draws: width × height colours (COLORREF, row 0 at the top), and where
// `transparent` is given and non-zero, the pixel is left alone (hatches over a transparent background).
struct BrushPattern {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> rgb;
    std::vector<BYTE> transparent; // empty, or width × height
};
// The pattern a brush made with BrushDesc::pattern draws with. False for a brush the engine did not
// make; `pattern` is null for a brush without one.
bool GetBrushPattern(const BRUSHOBJ* brush, std::shared_ptr<const BrushPattern>& pattern);

// ---- Fonts and strings ---------------------------------------------------------------------------------
// A TrueType font realised for a device, as the FONTOBJ a driver is handed (FO_TYPE_TRUETYPE, with
// FO_SIM_BOLD / FO_SIM_ITALIC where the face lacks the style). `lf` is the DC's LOGFONT with lfHeight
// and lfWidth already in device pixels (fonts::DeviceLogFont gives it for a DC); dpiX/dpiY are
// the device resolution (sizLogResPpi). The face, metrics, advances and glyph bits are those the GDI
// text functions give on a DC whose font maps to the same device LOGFONT, so positions equal
// GetTextExtentPoint32W and bits equal TextOutW there. Equal requests give equal iUniq values (never 0),
// which is what drivers key their downloaded fonts by. Null with ERROR_INVALID_PARAMETER for a
// resolution below 1, with ERROR_GEN_FAILURE when no font file is available.
//
// FONTOBJ_pifi gives the face's IFIMETRICS (design units, with the family, style, face and unique names
// after it); FONTOBJ_pxoGetXform the notional-to-device transform (font units, y downwards, to device
// pixels: em / unitsPerEm, rotated by lfEscapement); FONTOBJ_pvTrueTypeFontFile the selected face's file
// and its size; FONTOBJ_cGetGlyphs glyph bits (FO_GLYPHBITS: byte-aligned rows, each block zero-padded
// so that rows read as DWORD-aligned stay inside it) or outlines (FO_PATHOBJ: closed 28.4 paths
// relative to the glyph origin, y downwards); HGLYPHs are glyph indexes of the face. Glyph blocks are
// made once per glyph and mode and stay valid until the font object is deleted.
FONTOBJ* CreateFontObj(const LOGFONTW& lf, int dpiX, int dpiY);
// The face that draws the characters the font lacks (Japanese in a Latin face), as a font object of its
// own owned by `font` (deleted with it), or null when there is none.
FONTOBJ* LinkedFontObj(FONTOBJ* font);
// Frees a font object of CreateFontObj, its linked font object and every block handed out for them. The
// printer DC calls the driver's DrvDestroyFont for both first (when the driver hooked it).
void DeleteFontObj(FONTOBJ* font);

// How a text run is laid out (device coordinates, y downwards).
struct TextLayout {
    POINTL origin{0, 0};       // the reference point: TextOutW's x, y through the DC's mapping
    UINT textAlign = 0;        // TA_* of the DC (TA_UPDATECP is the caller's business)
    const INT* dx = nullptr;   // device advances along the baseline, one per UTF-16 unit, or null
    bool pdy = false;          // dx holds device x, y pairs (y downwards) instead (ETO_PDY)
    bool glyphIndexes = false; // ETO_GLYPH_INDEX: the text holds glyph indexes (SO_GLYPHINDEX_TEXTOUT)
    INT charExtra = 0;         // SetTextCharacterExtra in device pixels, added to each advance
};

// A string object for `count` characters of `text` drawn with `font` alone: each glyph's hg and device
// position (GLYPHPOS ptl: its origin on the baseline) exactly as GetTextExtentPoint32W/TextOutW advance;
// rclBkGround is the text cell (ascent above to descent below the baseline, over the advances; the
// bounding box when rotated); pwszOrg is a copy of the text; one glyph per character (a surrogate pair
// is one glyph). Characters the face lacks get glyph 0, and so do glyph indexes past the face's glyphs.
// pgp is always set; each GLYPHPOS pgdf points at the glyph's FO_GLYPHBITS definition, which the font
// object keeps (delete string objects before their font object); STROBJ_bEnum gives all glyphs in one
// batch. Null with ERROR_INVALID_PARAMETER for an unknown font or a null text with a count.
STROBJ* CreateStrObj(FONTOBJ* font, const WCHAR* text, ULONG count, const TextLayout& layout);

// The text as the driver is handed it: one run per stretch of consecutive characters drawn by one face
// (the font's own, or its LinkedFontObj for characters it lacks), one DrvTextOut each, in text order.
// Positions continue from run to run and equal the advances GetTextExtentPoint32W reports for the whole
// text. An opaque rectangle is the caller's to pass with the first run only. Empty with
// ERROR_INVALID_PARAMETER on bad input; an empty text gives no runs.
struct TextRun {
    FONTOBJ* font = nullptr; // owned by the font object the runs were made from
    STROBJ* str = nullptr;   // delete with DeleteStrObj
    ULONG first = 0;         // index of the run's first character in the text
};
std::vector<TextRun> CreateTextRuns(FONTOBJ* font, const WCHAR* text, ULONG count, const TextLayout& layout);
void DeleteStrObj(STROBJ* str);

} // namespace winplat::engine
