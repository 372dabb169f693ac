// The copy-protect pattern: a stamp text laid over every page as a one-bit tile, plain or as a latent image
// of two dot patterns, defined once per PCL XL session as the user stream "CP0" and executed on every tile
// position of a page.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

// The name of the pattern's user stream.
#define GR_CP_STREAM "CP0"

// Resource ids of the pattern pictures in WDRX7T_D.DLL.
#define GR_CP_PATTERN_A 1001  // 1001 black, 1002 magenta, 1003 yellow stamps
#define GR_CP_PATTERN_B 1004  // 1004 black, 1005 magenta, 1006 yellow stamps
#define GR_CP_BACKGROUND 1011 // 1011 to 1018 by the job's background choice

// Built-in kinds that stand in for pattern A (kind 1, 16 x 16) and pattern B (kind 2, 8 x 4).
#define GR_CP_BUILTIN_A 1
#define GR_CP_BUILTIN_B 2

// Writes the tiles of the page when the job asks for copy protect at this placement (1 page start, 0 page
// end); the pattern is built first when the session has none. 1 when tiles were written.
LONG GrTileCopyProtect(RDPDEV* pdev, LONG placement);

// Builds the tile from the job's settings and defines it as the stream "CP0"; the tile size goes to the
// writer state. 1 when the stream was defined.
LONG GrBuildCopyProtectPattern(RDPDEV* pdev, const OEMDEV* pOem);

// The ids tried, in order, for pattern A (bB FALSE) or B of a stamp colour (6 magenta, 7 yellow, else black).
VOID GrPatternIds(BOOL bB, SHORT nColor, WORD (&awIds)[3]);
// The id of the background for the job's choice.
WORD GrBackgroundId(BYTE nBackPattern);
// The two palette entries (pixel values 0 and 1) of the tile image.
VOID GrCopyProtectPalette(const OEMDEV* pOem, ULONG (&aulPalette)[2]);
// The tile size for a text of cx x cy pixels over a background of cxPattern x cyPattern.
SIZEL GrCopyProtectTileSize(LONG cx, LONG cy, LONG cxPattern, LONG cyPattern);
// The stamp text of the job: the custom text for nFixedStamp 100, else the stamp table's row of that id;
// "Copy Protect" when there is no such row or its text is empty. At most cchOut - 1 characters.
VOID GrStampText(const OEMDEV* pOem, WCHAR* pszOut, size_t cchOut);

// Loads a monochrome bitmap resource into a record laid out as BITMAP whose bmBits is a heap copy of the
// rows (GrFreePatternBitmap frees it). The number of bytes read; 0, with the record empty, on failure or for
// a bitmap that is not 1 bit per pixel or not a whole number of bytes wide.
DWORD GrLoadPatternBitmap(HMODULE hLib, WORD wId, BITMAP* pbm);
VOID GrFreePatternBitmap(BITMAP* pbm);

// The stamp text rendered on a screen DC into T (set bits are the text) and its inverse in W. On entry W
// holds the background's geometry; T and W get the tile's geometry and share one block (T's rows first,
// freed with T's bits). 1 when made.
LONG GrRenderStampText(RDPDEV* pdev, const OEMDEV* pOem, BITMAP* pT, BITMAP* pW);

// ORs a glyph's set pixels (rows 32-bit aligned, cx x cy) into the bitmap with its top left at (x, y), so
// that the boxes of neighbouring glyphs, which overlap in turned text, keep each other's ink; pixels
// outside the bitmap are dropped.
VOID GrBlitGlyphBits(BITMAP* pbm, const BYTE* pGlyph, LONG cx, LONG cy, LONG x, LONG y);
// ORs a pattern, tiled, into every byte of the target; without a pattern the built-in kind.
VOID GrOrPattern(BITMAP* pTarget, const BITMAP* pPattern, INT nKind);
// Fills the 1-bit surface with (background | T) & W, each source tiled by its own size.
VOID GrMergeCopyProtect(SURFOBJ* pso, const BITMAP* pBackground, const BITMAP* pT, const BITMAP* pW);
