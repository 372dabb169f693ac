// The printer's resident fonts: the device-font table of a render context (one entry for each of the 128
// fonts of the font module WDRX7T_F), the device-font queries GDI may ask, the resident branch of text
// output (font choice, substitution of TrueType fonts by resident fonts, SetFont name and symbol set, the
// character codes) and the small text routines the text path shares.
#pragma once

#include <windows.h>

#include <winddi.h>

#include "render/rdpdev.h"

#define DEVFONT_MAX 128          // resident fonts of the font module
#define DEVFONT_RES_METRICS 259  // resource type of a font's metrics (ids 1 to 128)
#define DEVFONT_RES_GLYPHSET 260 // resource type of the Shift-JIS glyph set (id 1), engine layout
#define DEVFONT_GLYPHSET_NAME TEXT("GLYPHSET") // the font module's named glyph-set resource (id 1)

// One resident font as the text path and the queries see it. Kept only in memory, so its pointers are
// aligned (the leak checker and the processor both read them as words).
struct DEVFONTENTRY {
    IFIMETRICS* pifi;       // own copy, null when the entry is not loaded
    FD_GLYPHSET* pGlyphSet; // engine glyph set, or null
    XFORML xfLast;          // transform of the last glyph-metrics query
    WORD cbWidths;          // bytes of the width table
    WORD* pwWidths;         // advance widths of chFirstChar .. chLastChar plus one, or null
    CHAR szXlName[20];      // PCL XL font name: 16 characters, byte 16 always 0
    WORD wSymbolSet;        // PCL symbol set sent with SetFont
    BYTE bBoldSim;          // the printer emboldens the font
    BYTE bItalicSim;        // the printer slants the font
};

// The device-font anchor of a render context; its only live field points at the 128-entry table.
struct FONTCACHE {
    DEVFONTENTRY* pEntries;
};

// ---- The device-font table --------------------------------------------------------------------------------

FONTCACHE* FontGetCache(RDPDEV* pdev);
// N: the device-font count of the job settings (OEMDEV byte 7539), 128 and above counting as 128.
INT FontDeviceFontCount(RDPDEV* pdev);
// Entry i (0-based) when i < N, the table exists and the entry is loaded; else null.
DEVFONTENTRY* FontGetEntry(RDPDEV* pdev, INT iEntry);
// The table of the first N entries: shared with the table the module keeps when the context's font module
// holds the resources that table was built from (built and kept first when it does not), else the
// context's own (FontBuildOwnTable).
VOID FontBuildTable(RDPDEV* pdev);
// The context's own entries, each loaded by FontLoadEntry, into its allocated and zeroed table.
VOID FontBuildOwnTable(RDPDEV* pdev);
// Frees the table; the blocks of a shared table stay with the kept table.
VOID FontFreeTable(RDPDEV* pdev);
// Gives up the module's kept table (the driver is disabled or the module unloaded): freed once no context
// shares it.
VOID FontReleaseKeptTable();
// 1 when the entry was loaded (or its metrics could not be allocated), 0 when the font module lacks it.
INT FontLoadEntry(RDPDEV* pdev, DEVFONTENTRY* pEntry, INT iEntry);
VOID FontLoadWidthTable(RDPDEV* pdev, INT iEntry);
// Advance width in font units of a character of device font iFont (1-based); 0 for no such font.
LONG FontGetCharWidth(RDPDEV* pdev, INT iFont, ULONG ulChar);

// ---- Device-font queries (the DDI hooks' work)
// -------------------------------------------------------------

IFIMETRICS* FontQueryFont(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID FontQueryFontTree(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG FontQueryGlyphData(RDPDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv);

// ---- Resident branch of text output --------------------------------------------------------------------

// The font a string is drawn with, as the font choice and the substitution test decide it.
struct TXTFONTCHOICE {
    BOOL bDevice;            // a resident font draws the string
    INT iEntry;              // its index in the device-font table (valid with bDevice)
    DEVFONTENTRY* pEntry;    // its entry (valid with bDevice)
    IFIMETRICS* pifi;        // metrics in use: the entry's, else the font object's (may be null)
    FWORD fwdUnitsPerEm;     // units per em of the application's font (of the entry for a GDI device font)
    WORD wSymbolSet;         // symbol set of the resident font, 0 for a downloaded one
    WORD wTrueTypeSymbolSet; // of the application's font by its character set: 629, 621 or 619
    DWORD dwFontKey;         // iUniq (+ the string's code page unless GDI chose a device font)
    BYTE bSimState;          // FO_SIM_*: 4 both, 2 italic, 1 bold, 0 none
    BYTE bStyle;             // fsSelection: the same values
    BOOL bVertical;          // the family name begins with '@'
    BOOL bOutline;           // a PostScript-kind outline font (downloaded as bitmap glyphs)
    BOOL bGlyphIndex;        // SO_GLYPHINDEX_TEXTOUT
    CHAR achFamily[64];      // the family name in the font's code page, NUL-padded
    INT cbFamily;            // its byte length
};

// Results of TxtChooseFont.
#define TXTFONT_NONE 0      // a font the driver cannot draw (raster and other kinds)
#define TXTFONT_CHOSEN 1    // *pChoice describes the font
#define TXTFONT_NOMETRICS 2 // TrueType, but its IFIMETRICS is missing or unreadable

// Font choice and the substitution test for one string.
INT TxtChooseFont(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, TXTFONTCHOICE* pChoice);

// The substitution test alone: the device-font index (0..127) that replaces the TrueType font, or -1.
INT TxtSubstituteFont(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const IFIMETRICS* pifi, LPCSTR pszFamily,
                      INT cbFamily, BOOL bVertical);

// Bold value and shear of a resident font (the printer's simulations of its entry).
VOID TxtDeviceCharAttributes(const TXTFONTCHOICE* pChoice, FLOAT* pfBold, FLOAT* pfShearX, FLOAT* pfShearY);

// The SetFont name of a resident font into a zeroed 64-byte buffer: its 16-character PCL XL name, or '@'
// and its first 15 characters for a vertical font.
VOID TxtDeviceFontName(const TXTFONTCHOICE* pChoice, BYTE abName[64]);

// The character codes of a string in a resident font, by the font's character set.
struct TXTCODES {
    BOOL bWide;       // 16-bit codes
    BOOL bDoubleByte; // double-byte Shift-JIS codes
    const VOID* pCodes;
    DWORD cCodes; // glyph count of the string
    VOID* pOwned; // buffer to free with TxtFreeCodes, or null
};
VOID TxtMakeDeviceCodes(const TXTFONTCHOICE* pChoice, const STROBJ* pstro, TXTCODES* pCodes);
VOID TxtFreeCodes(TXTCODES* pCodes);

// ---- Shared text routines ------------------------------------------------------------------------------

// Converts into a zeroed buffer NUL-terminated at its last byte; the byte length of the result.
INT TxtToCodePage932(LPCWSTR pwsz, INT cch, LPSTR pszOut, INT cbOut);
INT TxtToCodePage1252(LPCWSTR pwsz, INT cch, LPSTR pszOut, INT cbOut);
// Compares two NUL-terminated names as sequences of 16-bit units; 0 when equal. The names are byte names
// zero-padded to 64 bytes or UTF-16 names.
INT TxtCompareNames(const VOID* pa, const VOID* pb);
LPCWSTR TxtNextChar(LPCWSTR pwsz);

// 1 when the page of the first byte may be read (written); size is not used.
INT TxtIsReadableMemory(const VOID* pv, SIZE_T cb);
INT TxtIsWritableMemory(const VOID* pv, SIZE_T cb);
