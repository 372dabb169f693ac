// Soft fonts: the font header with its segments, the registry of downloaded fonts and their glyphs (the
// ring of 200 names, glyph maps and the font-memory budget), and the character downloads of TrueType and
// bitmap glyphs.
#pragma once

#include <windows.h>

#include <winddi.h>

#include "render/framing.h"
#include "render/rdpdev.h"
#include "text/ttfread.h"

// ---- Font header ---------------------------------------------------------------------------------------

// Writes the font header of a soft font: BeginFontHeader, the 8-byte header, the BR segment (bitmap) or the
// GT and GC segments (TrueType), the null segment, EndFontHeader. With bMeasure nothing is written and the
// result is what the download byte counter would grow by (32 for a bitmap font, 34 + G for TrueType);
// otherwise 0. pfo is not used.
DWORD FontWriteHeader(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, const FONTSOURCE* pSrc, BOOL bBitmap,
                      BOOL bMeasure);
// The GT segment of a TrueType font; its byte count (6 + 12 + 96 + S), 0 when it is not written (no table of
// the list, no offset table, no memory). Every table is read before anything is written.
DWORD FontWriteGTSegment(RDPDEV* pdev, const FONTSOURCE* pSrc, BOOL bMeasure);
// ReadFontHeader carries at most this many bytes of one table; larger tables go in several blocks.
#define FONT_HEADER_BLOCK 65532u

// ---- Registry of downloaded fonts ----------------------------------------------------------------------

// "BP" + the font number in at least 8 digits + the suffix, cut to 63 characters, into 64 bytes; 1.
INT FontMakeName(RDPDEV* pdev, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex, const CHAR* pszSuffix,
                 CHAR* pszOut);
// 1 when the font is registered; nothing changes.
INT FontIsDownloaded(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle, BOOL bGlyphIndex,
                     BOOL bBitmap);
// 1 when the font was registered (its record and page become current); else registers it, makes it current
// and returns 0: the caller sends the header.
INT FontRegisterDownload(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                         BOOL bGlyphIndex, BOOL bBitmap);
// wSlot 0xFFFF: a new record (the ring reuses the oldest at 200); else a page added to record wSlot. 1, or 0
// when memory runs out.
INT FontAddDownloadRecord(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                          BOOL bGlyphIndex, WORD wSlot, BOOL bBitmap);
// 1 when the glyph is marked in the current page; otherwise marks it (unless measuring) and returns 0.
INT FontTestGlyphMark(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, WORD wGlyph, BOOL bMeasure);
// The glyph page of a registered font (as FontIsDownloaded finds it), or null; nothing changes.
const DLGLYPHPAGE* FontFindDownloadPage(RDPDEV* pdev, const CHAR* pszSuffix, DWORD dwFontNumber, BYTE bStyle,
                                        BOOL bGlyphIndex, BOOL bBitmap);
BOOL FontPageHasGlyph(const DLGLYPHPAGE* pPage, WORD wGlyph);
// The codes of characters in a downloaded font: a 16-bit character goes under its own code, unless it is a
// surrogate or U+FFFF or another character took that code; every other character (one beyond 16 bits among
// them) is given a code no glyph of the font holds, searched downwards from U+F8FF, which it keeps for the
// font's life. A code is never a surrogate nor 0xFFFF and stands for one character only.
// TRUE when the page holds the character's glyph; nothing changes.
BOOL FontPageHoldsChar(const DLGLYPHPAGE* pPage, DWORD dwChar);
// The same, with the character's code in the page when the page holds its glyph.
BOOL FontPageHeldCode(const DLGLYPHPAGE* pPage, DWORD dwChar, WORD* pwCode);
// The current page that FontTestGlyphMark and FontCodeOfChar use, or null when there is none.
DLGLYPHPAGE* FontCurrentPage(RDPDEV* pdev);
// The code of the character in the current page, given now when it has none; FALSE when it can have none
// (every code is taken, no memory, or no current page and no code of its own).
BOOL FontCodeOfChar(RDPDEV* pdev, DWORD dwChar, WORD* pwCode);

// ---- Character downloads -------------------------------------------------------------------------------

// One TrueType glyph from the font file in memory, with the components of a composite one level deep; the
// glyph-data byte count (0 when nothing is or would be sent). The glyph is the code's in the font's
// character map (hg when it maps none), or hg itself with bByHandle (a code given to a character without
// one of its own).
DWORD FontDownloadTTGlyphMem(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, WORD wCode, HGLYPH hg,
                             BOOL bDefaultChar, const FONTSOURCE* pSrc, BOOL bGlyphIndex, BOOL bMeasure,
                             BOOL bByHandle = FALSE);
// One glyph bitmap rendered by the engine; the bitmap byte count (rows padded to 32 bits), 0 when the
// engine has no bits for it.
DWORD FontDownloadBitmapGlyph(RDPDEV* pdev, GLYPHPOS* pgp, FONTOBJ* pfo, const CHAR* pszName, WORD wCode,
                              BOOL bMeasure);
