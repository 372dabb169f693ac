// The device-font cache of a render context, built and freed at the render-state events, and the per-font
// TrueType parse cache that a font object carries in its consumer slot.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "render/rdpdev.h"

// The font cache's twin of the render-state events (same numbers): event 1 builds the device-font table,
// event 2 frees it, the others change nothing. 1 in every case.
INT FontCacheEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent);

// Sets the three font counters of the device block (device-font count, reserved word, font block size) to 0:
// the device reports no fonts to GDI.
VOID FontInitCacheHeader(RDPDEV* pdev, DWORD* pdwCounters, SELFDMODE* pJob);

// The parsed offsets of one in-memory TrueType font, kept in FONTOBJ::pvConsumer from the first glyph
// download to DrvDestroyFont. Zeroed when made; freed (cmap copy first) only when bParsed is set.
struct TTPARSECACHE {
    DWORD bParsed;         // the per-font values below have been read
    BYTE* pCmapSubtable;   // private copy of the chosen format-4 subtable, or null
    WORD cSegments;        // segCountX2 / 2
    WORD cSegmentsX2;      // segCountX2
    WORD wStartCodeOffset; // 14 + segCountX2 + 2
    WORD wEndCodeOffset;   // 14
    WORD wIdDeltaOffset;   // start-code offset + segCountX2
    WORD wIndexToLocFormat;
    WORD cGlyphs;       // maxp numGlyphs
    DWORD dwCmapOffset; // table offsets from the font's directory, 0 until looked up
    DWORD dwLocaOffset;
    DWORD dwGlyfOffset;
    WORD wEncodingId; // of the chosen cmap subtable
    WORD cHMetrics;   // hhea numberOfHMetrics
    DWORD dwHmtxOffset;
};

// Frees a font object's TTPARSECACHE (DrvDestroyFont): when its parsed flag is set, the cmap copy and then
// the record are freed with EngFreeMem and the slot is cleared. A record not yet parsed is left alone.
VOID FontDestroyFont(FONTOBJ* pfo);
