// Readers of TrueType font files for the soft-font download: the table reader over a font in memory or on a
// device context, the character map (format 4), the glyph locations, the horizontal metrics, composite
// glyphs and the member of a collection that matches a GDI font. Fonts are outside input: every offset,
// count and walk is bounded by the size of the font file and the lengths of its tables.
#pragma once

#include <windows.h>

#include <winddi.h>

// Where a font's tables are read: a device context on which the font is selected (GetFontData), or the font
// file in memory. For a member of a collection pImage is the member's offset table, dwBase its offset in
// the file; table offsets count from the start of the file.
struct FONTSOURCE {
    HDC hdc;
    const BYTE* pImage; // pFile + dwBase, or null
    DWORD dwBase;
    const BYTE* pFile; // the whole file, or null
    DWORD cbFile;
};

// A source over a font file in memory (dwBase: the member's offset table; 0 for a plain font file).
FONTSOURCE FontSourceFromImage(const BYTE* pFile, DWORD cbFile, DWORD dwBase);

// Table tags as GetFontData takes them (first character in the low byte).
constexpr DWORD FontTag(const char (&t)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(t[0])) | (static_cast<DWORD>(static_cast<BYTE>(t[1])) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(t[2])) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(t[3])) << 24);
}

// One table (tag) or, with tag 0, raw bytes of the member from its offset table on. Returns the table's
// length (tag 0: cb), copying cb bytes from offset into pDst when it is given; 0 when the table is missing,
// does not lie inside the file, or the bytes asked for lie outside it (nothing is copied then). A device
// context answers with GetFontData (GDI_ERROR for a missing table). Both sources or none: 0.
DWORD FontTableRead(const FONTSOURCE* pSrc, DWORD dwTag, DWORD dwOffset, BYTE* pDst, DWORD cb);

// The file offset and length of a table of an in-memory source; FALSE when it is missing or does not lie
// inside the file.
BOOL FontFindTable(const FONTSOURCE* pSrc, DWORD dwTag, DWORD* pdwOffset, DWORD* pcbLength);

// The tables a soft font's header carries, in their order.
extern const DWORD g_FontGTTables[6];
// The sum of the six tables' lengths, each rounded up to a multiple of 4 (a missing table counts 0).
DWORD FontPaddedTableSum(const FONTSOURCE* pSrc);

// What the download keeps of an in-memory font, one per font object (FONTOBJ pvConsumer), zeroed when made.
struct TTPARSECACHE {
    DWORD bParsed;
    BYTE* pCmapSubtable;   // copy of the chosen format-4 subtable, or null
    WORD cSegments;        // segCountX2 / 2
    WORD cSegmentsX2;      // segCountX2
    WORD wStartCodeOffset; // of startCode in the subtable: 14 + segCountX2 + 2
    WORD wEndCodeOffset;   // 14
    WORD wIdDeltaOffset;   // startCode offset + segCountX2
    WORD wIndexToLocFormat;
    WORD cGlyphs;
    DWORD dwCmapOffset; // file offsets of the tables, 0 until found
    DWORD dwLocaOffset;
    DWORD dwGlyfOffset;
    WORD wEncodingId;
    WORD cHMetrics;
    DWORD dwHmtxOffset;
    WORD cbCmapSubtable; // lengths that bound every read
    DWORD cbLoca;
    DWORD cbGlyf;
    DWORD cbHmtx;
};

// The parse cache of a font object (made zeroed with EngAllocMem on first use; null without memory) and its
// release (the subtable copy, then the record).
TTPARSECACHE* FontGetParseCache(FONTOBJ* pfo);
VOID FontFreeParseCache(FONTOBJ* pfo);
// Reads the per-font values once (cmap subtable, loca format, glyph count, hhea and hmtx); TRUE when the
// font has a usable format-4 subtable.
BOOL FontParseImage(TTPARSECACHE* pCache, const FONTSOURCE* pSrc);

// The character as the subtable's encoding looks it up: Shift-JIS (2) and Wansung (5) convert characters
// above 0x7E to their double-byte codes (half-width katakana to their single byte); others stay.
WORD FontCmapConvertChar(WORD wEncodingId, WORD wc);
// The glyph index of a character in a format-4 subtable copy (0 when no segment holds it); the character is
// converted in place for encodings 2 and 5.
WORD FontCmapLookupMem(const BYTE* pSubtable, WORD cbSubtable, WORD cSegments, WORD cbSegmentsX2,
                       WORD wStartOffset, WORD wEndOffset, WORD wDeltaOffset, WORD wEncodingId, WORD* pwChar);
// The place of a glyph in "glyf" (offset from the table's start, length); FALSE when the glyph index or its
// loca entries are outside the tables.
BOOL FontLocaLookupMem(TTPARSECACHE* pCache, const FONTSOURCE* pSrc, WORD wGlyph, DWORD* pdwOffset,
                       DWORD* pcbLength);
// The horizontal metrics of a glyph as stored (big-endian): advance width and left side bearing. Glyphs at
// or above numberOfHMetrics take the last advance and their entry of the bearing array. FALSE without hmtx
// or when the entry lies outside it.
BOOL FontHmtxLookup(const TTPARSECACHE* pCache, const FONTSOURCE* pSrc, WORD wGlyph, BYTE abAdvance[2],
                    BYTE abBearing[2]);

// One component of a composite glyph.
struct TTCOMPONENT {
    WORD wFlags;
    WORD wGlyph;
};
// The components of a composite glyph (glyph bytes pGlyph, cbGlyph), at most cMax; the walk stops at the
// glyph's end or at the component that clears MORE_COMPONENTS. The count found (0 for a simple glyph).
DWORD FontCompositeComponents(const BYTE* pGlyph, DWORD cbGlyph, TTCOMPONENT* pOut, DWORD cMax);

// Members of a collection that are looked at.
#define FONT_MAX_COLLECTION_MEMBERS 16
// The offset of the collection member whose Windows family name (platform 3, encoding 1, name ID 1, a
// language accepted for the font's character set) equals the font's IFIMETRICS family name; the first
// member's offset when none does (0 for a file that is no collection or is cut short).
DWORD FontFindCollectionMember(const BYTE* pFile, DWORD cbFile, const IFIMETRICS* pifi);
