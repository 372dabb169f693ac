// Graphics-state shadow and cached setters.
#include "pclxl/xlgstate.h"

#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlimage.h"
#include "pclxl/xltoken.h"

namespace {

// Returns null both for empty input and for a failed allocation, so the store functions test their
// input again to tell the two apart. The caller owns the copy and releases it with FreeBytes.
BYTE* CopyBytes(const VOID* pv, DWORD cb) {
    if (pv == nullptr || cb == 0) {
        return nullptr;
    }
    BYTE* p = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb));
    if (p != nullptr) {
        memcpy(p, pv, cb);
    }
    return p;
}

// Accepts null, so the reset functions can call it on a cache that holds nothing. The block must
// come from the process heap, as CopyBytes allocates it.
VOID FreeBytes(VOID* pv) {
    if (pv != nullptr) {
        HeapFree(GetProcessHeap(), 0, pv);
    }
}

// A null on either side counts as different, so a cache without data does not match. The lengths
// are compared before memcmp runs, which keeps it from reading past the shorter buffer.
BOOL SameBytes(const BYTE* pKept, WORD cbKept, const BYTE* pData, WORD cbData) {
    return pKept != nullptr && pData != nullptr && cbKept == cbData && memcmp(pKept, pData, cbData) == 0;
}

LONG JobColorMode(RDPDEV* pdev) {
    return RdGetXlColorMode(pdev);
}

// value token, attribute id, operator: one sink call
VOID WriteUByteAttrOp(RDPDEV* pdev, BYTE bValue, BYTE bAttr, BYTE nOp) {
    XLTOKENBUF t;
    t.UByte(bValue);
    t.Attr(bAttr);
    t.Op(nOp);
    t.Flush(pdev);
}

} // namespace

// Marks the brush as unknown, not as null: XlIsBrushCached then fails for the real kinds and the
// next brush is written out. The pointer is cleared with the free so that a later reset or store
// does not free it twice.
VOID XlResetBrushCache(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    FreeBytes(xl->pBrushData);
    xl->pBrushData = nullptr;
    xl->cbBrushData = 0;
    xl->bBrushKind = XLCACHE_UNSET;
}

VOID XlResetPenCache(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    FreeBytes(xl->pPenData);
    xl->pPenData = nullptr;
    xl->cbPenData = 0;
    xl->bPenKind = XLCACHE_UNSET;
}

VOID XlResetColorSpaceCache(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    FreeBytes(xl->pPalette);
    xl->pPalette = nullptr;
    xl->cbPalette = 0;
    xl->bColorSpaceKind = XLCACHE_UNSET;
    xl->bColorSpace = XLCACHE_UNSET;
    xl->bPaletteHasColour = 0;
}

VOID XlResetLineDashCache(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    FreeBytes(xl->pDashData);
    xl->pDashData = nullptr;
    xl->cDashData = 0;
    xl->bDashKind = XLCACHE_UNSET;
}

namespace {

// A value no longer than the kept copy goes into the kept block (a brush or pen of another colour, set for
// every string and fill): TRUE when it was kept so.
BOOL KeepInPlace(BYTE* pKept, WORD cbKept, const BYTE* pData, WORD cbData) {
    if (pKept == nullptr || pData == nullptr || cbData == 0 || cbData > cbKept) {
        return FALSE;
    }
    memmove(pKept, pData, cbData);
    return TRUE;
}

} // namespace

// A store whose copy cannot be made leaves the cache unset, so the value is written again next time.
VOID XlStoreBrushCache(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData) {
    XLSTATE* kept = RdGetXlState(pdev);
    if (KeepInPlace(kept->pBrushData, kept->cbBrushData, pData, cbData)) {
        kept->bBrushKind = bKind;
        kept->cbBrushData = cbData;
        return;
    }
    BYTE* pCopy = CopyBytes(pData, cbData);
    XlResetBrushCache(pdev);
    if (pData != nullptr && cbData != 0 && pCopy == nullptr) {
        return;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    xl->bBrushKind = bKind;
    xl->pBrushData = pCopy;
    xl->cbBrushData = pCopy != nullptr ? cbData : 0;
}

VOID XlStorePenCache(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData) {
    XLSTATE* kept = RdGetXlState(pdev);
    if (KeepInPlace(kept->pPenData, kept->cbPenData, pData, cbData)) {
        kept->bPenKind = bKind;
        kept->cbPenData = cbData;
        return;
    }
    BYTE* pCopy = CopyBytes(pData, cbData);
    XlResetPenCache(pdev);
    if (pData != nullptr && cbData != 0 && pCopy == nullptr) {
        return;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    xl->bPenKind = bKind;
    xl->pPenData = pCopy;
    xl->cbPenData = pCopy != nullptr ? cbData : 0;
}

VOID XlStoreColorSpaceCache(RDPDEV* pdev, BYTE bKind, BYTE bColorSpace, const BYTE* pPalette,
                            WORD cbPalette) {
    BYTE* pCopy = CopyBytes(pPalette, cbPalette);
    XLSTATE* xl = RdGetXlState(pdev);
    // The reset clears bPaletteHasColour, so the flag is carried across it. Storing a colour space
    // therefore leaves the flag alone, and XlWriteSetColorSpace sets the new value itself.
    BYTE bHasColour = xl->bPaletteHasColour;
    XlResetColorSpaceCache(pdev);
    xl->bPaletteHasColour = bHasColour;
    if (pPalette != nullptr && cbPalette != 0 && pCopy == nullptr) {
        return;
    }
    xl->bColorSpaceKind = bKind;
    xl->bColorSpace = bColorSpace;
    xl->pPalette = pCopy;
    xl->cbPalette = pCopy != nullptr ? cbPalette : 0;
}

VOID XlStoreLineDashCache(RDPDEV* pdev, BYTE bKind, const WORD* pElements, WORD cElements) {
    // The count is in WORD elements and CopyBytes takes bytes, so 4 elements copy 8 bytes.
    // Widening to DWORD first keeps large counts from wrapping.
    BYTE* pCopy = CopyBytes(pElements, static_cast<DWORD>(cElements) * 2);
    XlResetLineDashCache(pdev);
    if (pElements != nullptr && cElements != 0 && pCopy == nullptr) {
        return;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    xl->bDashKind = bKind;
    xl->pDashData = reinterpret_cast<WORD*>(pCopy);
    xl->cDashData = pCopy != nullptr ? cElements : 0;
}

// The null brush matches on kind alone, while grey, RGB and pattern brushes must also match byte
// for byte. Other kinds, XLBRUSH_RASTPATTERN among them, do not match, so a brush of that kind is
// not skipped as already set.
BOOL XlIsBrushCached(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bBrushKind != bKind) {
        return FALSE;
    }
    if (bKind == XLBRUSH_NULL) {
        return TRUE;
    }
    if (bKind == XLBRUSH_GRAY || bKind == XLBRUSH_RGB || bKind == XLBRUSH_PATTERN) {
        return SameBytes(xl->pBrushData, xl->cbBrushData, pData, cbData);
    }
    return FALSE;
}

BOOL XlIsPenCached(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bPenKind != bKind) {
        return FALSE;
    }
    if (bKind == XLPEN_NULL) {
        return TRUE;
    }
    if (bKind == XLPEN_GRAY || bKind == XLPEN_RGB) {
        return SameBytes(xl->pPenData, xl->cbPenData, pData, cbData);
    }
    return FALSE;
}

// The kind and the colour space must both match. A plain space needs nothing more, but a palette
// is compared in full, so changing one palette byte causes a new write.
BOOL XlIsColorSpaceCached(RDPDEV* pdev, BYTE bKind, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bColorSpaceKind != bKind || xl->bColorSpace != bColorSpace) {
        return FALSE;
    }
    if (bKind == XLCS_PLAIN) {
        return TRUE;
    }
    if (bKind == XLCS_PALETTE) {
        return cbPalette != 0 && SameBytes(xl->pPalette, xl->cbPalette, pPalette, cbPalette);
    }
    return FALSE;
}

// Solid matches on kind alone. An array needs the same element count before the contents are
// compared, and the count is doubled because memcmp works in bytes.
BOOL XlIsLineDashCached(RDPDEV* pdev, BYTE bKind, const WORD* pElements, WORD cElements) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bDashKind != bKind) {
        return FALSE;
    }
    if (bKind == XLDASH_SOLID) {
        return TRUE;
    }
    if (bKind == XLDASH_ARRAY) {
        return xl->pDashData != nullptr && pElements != nullptr && xl->cDashData == cElements &&
               memcmp(xl->pDashData, pElements, static_cast<size_t>(cElements) * 2) == 0;
    }
    return FALSE;
}

VOID XlWriteSetPaintTxMode(RDPDEV* pdev, BYTE bMode) {
    WriteUByteAttrOp(pdev, bMode, XLA_TXMODE, XLOP_SETPAINTTXMODE);
}

VOID XlWriteSetSourceTxMode(RDPDEV* pdev, BYTE bMode) {
    WriteUByteAttrOp(pdev, bMode, XLA_TXMODE, XLOP_SETSOURCETXMODE);
}

VOID XlWriteSetROP(RDPDEV* pdev, BYTE bRop3) {
    WriteUByteAttrOp(pdev, bRop3, XLA_ROP3, XLOP_SETROP);
}

VOID XlWriteSetPenWidth(RDPDEV* pdev, WORD wWidth) {
    XLTOKENBUF t;
    t.UInt16(wWidth);
    t.Attr(XLA_PENWIDTH);
    t.Op(XLOP_SETPENWIDTH);
    t.Flush(pdev);
}

VOID XlWriteSetLineJoin(RDPDEV* pdev, BYTE bJoin) {
    WriteUByteAttrOp(pdev, bJoin, XLA_LINEJOINSTYLE, XLOP_SETLINEJOIN);
}

VOID XlWriteSetLineCap(RDPDEV* pdev, BYTE bCap) {
    WriteUByteAttrOp(pdev, bCap, XLA_LINECAPSTYLE, XLOP_SETLINECAP);
}

VOID XlWriteSetFillMode(RDPDEV* pdev, BYTE bMode) {
    WriteUByteAttrOp(pdev, bMode, XLA_FILLMODE, XLOP_SETFILLMODE);
}

// Brings both transparency modes to 0 before the ROP, writing just what differs from the shadow.
// The shadow is updated right after each write and must stay in step with the output, or later
// calls would skip operators that are needed.
VOID XlUpdateRop(RDPDEV* pdev, DWORD dwUnused, BYTE bRop3) {
    UNREFERENCED_PARAMETER(dwUnused);
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bPaintTxMode != 0) {
        XlWriteSetPaintTxMode(pdev, 0);
        xl->bPaintTxMode = 0;
    }
    if (xl->bSourceTxMode != 0) {
        XlWriteSetSourceTxMode(pdev, 0);
        xl->bSourceTxMode = 0;
    }
    // lRop3 is wider than the BYTE compared with it, so the values set by the resets (-1 and
    // 0x00FC008A) cannot equal any ROP here, and the first call after a reset always writes.
    if (xl->lRop3 != bRop3) {
        XlWriteSetROP(pdev, bRop3);
        xl->lRop3 = bRop3;
    }
}

VOID XlUpdatePenWidth(RDPDEV* pdev, WORD wWidth) {
    XLSTATE* xl = RdGetXlState(pdev);
    // -1 is the unset value, which shares its bits with the width 65,535: unset is always written.
    if (xl->sPenWidth == -1 || static_cast<WORD>(xl->sPenWidth) != wWidth) {
        XlWriteSetPenWidth(pdev, wWidth);
        // Widths above 32,767 are kept as negative numbers and cast back for the comparison:
        // 40,000 is stored as -25,536 and still matches 40,000 on the next call.
        xl->sPenWidth = static_cast<SHORT>(wWidth);
    }
}

VOID XlUseRoundJoin(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bLineJoin != 1) {
        XlWriteSetLineJoin(pdev, 1);
        xl->bLineJoin = 1;
    }
}

VOID XlUseRoundCap(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bLineCap != 1) {
        XlWriteSetLineCap(pdev, 1);
        xl->bLineCap = 1;
    }
}

VOID XlUpdateFillMode(RDPDEV* pdev, BYTE bMode) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bFillMode != bMode) {
        XlWriteSetFillMode(pdev, bMode);
        xl->bFillMode = bMode;
    }
}

namespace {

// Steps 1 and 2 of the brush and the pen: null, grey level or RGB colour.
VOID WriteSolidSource(RDPDEV* pdev, BOOL bBrush, const BYTE* pColor, BOOL bNull) {
    XLSTATE* xl = RdGetXlState(pdev);
    BYTE nOp = bBrush ? XLOP_SETBRUSHSOURCE : XLOP_SETPENSOURCE;
    // Brush and pen share this code and both pass XLBRUSH_ kinds, so the null, grey and RGB values
    // must equal their XLPEN_ counterparts for the pen cache to recognise them.
    auto isCached = bBrush ? XlIsBrushCached : XlIsPenCached;
    auto store = bBrush ? XlStoreBrushCache : XlStorePenCache;
    BYTE bWhite = 0;
    if (bNull) {
        if (!isCached(pdev, XLBRUSH_NULL, nullptr, 0)) {
            WriteUByteAttrOp(pdev, 0, bBrush ? XLA_NULLBRUSH : XLA_NULLPEN, nOp);
            store(pdev, XLBRUSH_NULL, nullptr, 0);
        }
        // A null source is not flagged white; XlIsSourceVisible recognises it by its cached kind.
        bWhite = 0;
    } else if (pColor != nullptr) {
        if (JobColorMode(pdev) == 1) {
            // In a grey job only the first byte is used, as the grey level, so a caller must put
            // the level there. In other jobs pColor must hold three bytes.
            BYTE g = pColor[0];
            if (!isCached(pdev, XLBRUSH_GRAY, &g, 1)) {
                WriteUByteAttrOp(pdev, g, XLA_GRAYLEVEL, nOp);
                store(pdev, XLBRUSH_GRAY, &g, 1);
            }
            // Worked out even when the cache hit skipped the write, so the flag always describes
            // the colour just asked for. Level 255 is white; 254 already counts as a visible mark.
            bWhite = g == 255;
        } else {
            if (!isCached(pdev, XLBRUSH_RGB, pColor, 3)) {
                XLTOKENBUF t;
                t.ArrayHeader(0xC8, 3);
                t.Byte(pColor[0]);
                t.Byte(pColor[1]);
                t.Byte(pColor[2]);
                t.Attr(XLA_RGBCOLOR);
                t.Op(nOp);
                t.Flush(pdev);
                store(pdev, XLBRUSH_RGB, pColor, 3);
            }
            bWhite = pColor[0] == 255 && pColor[1] == 255 && pColor[2] == 255;
        }
    } else {
        // With neither a null request nor a colour, nothing is written and both the cache and the
        // white flag keep their values.
        return;
    }
    if (bBrush) {
        xl->bBrushWhite = bWhite;
    } else {
        xl->bPenWhite = bWhite;
    }
}

} // namespace

// Chooses between three routes. A null request, or data with cbData 0, is a solid source;
// otherwise the brush is a pattern, which is sent and selected while dwPatternPending is 1, or
// just selected when it is not.
VOID XlWriteSetBrushSource(RDPDEV* pdev, const BYTE* pData, WORD wPatWidth, WORD wPatHeight, WORD cbData,
                           SHORT sPatternId, BOOL bNull) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (bNull || (pData != nullptr && cbData == 0)) {
        WriteSolidSource(pdev, TRUE, pData, bNull);
        return;
    }
    if (xl->dwPatternPending == 1) {
        // The pattern has to be defined before the operator below can select it by its id.
        XlWriteRastPattern(pdev, sPatternId, pData, cbData, wPatWidth, wPatHeight);
        XLTOKENBUF t;
        t.SInt16(sPatternId);
        t.Attr(XLA_PATTERNSELECTID);
        t.Op(XLOP_SETBRUSHSOURCE);
        t.Flush(pdev);
        xl->dwPatternPending = 0;
        // Only the kind is stored. This drops the previous colour, so going back to that same
        // colour after the pattern writes it again, as it must.
        XlStoreBrushCache(pdev, XLBRUSH_RASTPATTERN, nullptr, 0);
        // Whether a pattern paints anything is told by the list of white pattern ids, not by this flag.
        xl->bBrushWhite = 0;
        return;
    }
    // Nothing is pending, so the current pattern is selected again and the data, size and id
    // passed in are not used.
    XlSelectCurrentPattern(pdev);
    xl->bBrushWhite = 0;
}

VOID XlWriteSetPenSource(RDPDEV* pdev, const BYTE* pColor, BOOL bNull) {
    WriteSolidSource(pdev, FALSE, pColor, bNull);
}

// Writes a colour space with or without a palette; a null or empty palette means the plain form.
// On a cache hit bPaletteHasColour is left as it is, since it already describes the same palette.
VOID XlWriteSetColorSpace(RDPDEV* pdev, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (pPalette != nullptr && cbPalette != 0) {
        if (XlIsColorSpaceCached(pdev, XLCS_PALETTE, bColorSpace, pPalette, cbPalette)) {
            return;
        }
        XLTOKENBUF t;
        t.UByte(bColorSpace);
        t.Attr(XLA_COLORSPACE);
        t.UByte(2);
        t.Attr(XLA_PALETTEDEPTH);
        // The palette array goes straight to the device and not through this buffer, so the tokens
        // collected so far must be flushed first to come out ahead of it. The attribute and
        // operator that follow the array are then gathered in the same buffer.
        t.Flush(pdev);
        XlWriteUByteArray(pdev, pPalette, cbPalette);
        t.Attr(XLA_PALETTEDATA);
        t.Op(XLOP_SETCOLORSPACE);
        t.Flush(pdev);
        XlStoreColorSpaceCache(pdev, XLCS_PALETTE, bColorSpace, pPalette, cbPalette);
        // Set from the palette just written, even if the cache could not keep a copy of it.
        xl->bPaletteHasColour = static_cast<BYTE>(XlPaletteHasColour(pdev, bColorSpace, pPalette, cbPalette));
        return;
    }
    if (XlIsColorSpaceCached(pdev, XLCS_PLAIN, bColorSpace, nullptr, 0)) {
        return;
    }
    XLTOKENBUF t;
    t.UByte(bColorSpace);
    t.Attr(XLA_COLORSPACE);
    t.Op(XLOP_SETCOLORSPACE);
    t.Flush(pdev);
    XlStoreColorSpaceCache(pdev, XLCS_PLAIN, bColorSpace, nullptr, 0);
    xl->bPaletteHasColour = 0;
}

// XL_SOLID_LINE as the count asks for a solid line, and pElements is then ignored. Any other count
// with a null array writes nothing and leaves the current dash in force.
VOID XlWriteSetLineDash(RDPDEV* pdev, const WORD* pElements, WORD cElements) {
    if (cElements == XL_SOLID_LINE) {
        if (!XlIsLineDashCached(pdev, XLDASH_SOLID, nullptr, 0)) {
            WriteUByteAttrOp(pdev, 0, XLA_SOLIDLINE, XLOP_SETLINEDASH);
            XlStoreLineDashCache(pdev, XLDASH_SOLID, nullptr, 0);
        }
        return;
    }
    if (pElements == nullptr || XlIsLineDashCached(pdev, XLDASH_ARRAY, pElements, cElements)) {
        return;
    }
    XlWriteUInt16Array(pdev, pElements, cElements);
    XLTOKENBUF t;
    t.Attr(XLA_LINEDASHSTYLE);
    t.UInt16(0);
    t.Attr(XLA_DASHOFFSET);
    t.Op(XLOP_SETLINEDASH);
    t.Flush(pdev);
    XlStoreLineDashCache(pdev, XLDASH_ARRAY, pElements, cElements);
}

// An explicit array or a nonzero count wins over nStyle, so a count of XL_SOLID_LINE gives a solid
// line whatever the style. Styles 1 to 4 use the tables below, and every other style is solid.
VOID XlSetLineDashStyle(RDPDEV* pdev, LONG nStyle, const WORD* pElements, WORD cElements) {
    if (pElements != nullptr || cElements != 0) {
        XlWriteSetLineDash(pdev, pElements, cElements);
        return;
    }
    static const WORD kDash1[] = {60, 30};
    static const WORD kDash2[] = {15, 30};
    static const WORD kDash3[] = {15, 30, 60, 30};
    static const WORD kDash4[] = {60, 30, 15, 30, 15, 30};
    const WORD* pTable = nullptr;
    WORD cTable = 0;
    switch (nStyle) {
    case 1:
        pTable = kDash1;
        cTable = 2;
        break;
    case 2:
        pTable = kDash2;
        cTable = 2;
        break;
    case 3:
        pTable = kDash3;
        cTable = 4;
        break;
    case 4:
        pTable = kDash4;
        cTable = 6;
        break;
    default:
        XlWriteSetLineDash(pdev, nullptr, XL_SOLID_LINE);
        return;
    }
    // The tables are meant for a wResoH of 600 and are scaled by a whole percentage. At 300 the
    // scale is 50 and {60, 30} becomes {30, 15}; at 400 it is cut to 66, so 60 becomes 39.
    DWORD dwScale = static_cast<DWORD>(RdGetXlState(pdev)->wResoH) * 100 / 600;
    // Sized for the longest table, kDash4; a longer table needs a larger array here.
    WORD awScaled[6];
    for (WORD i = 0; i < cTable; i++) {
        awScaled[i] = static_cast<WORD>(pTable[i] * dwScale / 100);
    }
    XlWriteSetLineDash(pdev, awScaled, cTable);
}

// Direction 1 turns a GDI ROP2 number (1 to 16) into the full ROP3 code that gives the same result
// without a source; any other direction goes back. For example, 6 gives 0x00550009, and that code
// gives 6 again. Values with no counterpart return -1.
LONG XlConvertRop(LONG lValue, LONG nDirection) {
    static const LONG kCodes[16] = {0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009,
                                    0x005A0049, 0x005F00E9, 0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229,
                                    0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062};
    if (nDirection == 1) {
        return lValue >= 1 && lValue <= 16 ? kCodes[lValue - 1] : -1;
    }
    if (lValue < 0 || lValue >= 0x01000000) {
        return -1;
    }
    // 0xFF is answered here because kIndex holds just the first 15 entries.
    if ((lValue >> 16) == 0xFF) {
        return 16;
    }
    static const BYTE kIndex[15] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                    0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
    // Only the ROP byte in bits 16 to 23 is compared, so the low word of the code does not affect
    // the result. The entries must stay in the order of kCodes, because the position found is the
    // number returned.
    BYTE b = static_cast<BYTE>(lValue >> 16);
    for (LONG i = 0; i < 15; i++) {
        if (kIndex[i] == b) {
            return i + 1;
        }
    }
    return -1;
}

BOOL XlIsRopNoBackground(LONG lForeRop3, LONG lBackRop3, LONG nBrushKind) {
    // ROP 0xAA leaves the destination as it is, so a background drawn with it changes nothing on
    // the page.
    return lForeRop3 != lBackRop3 && lBackRop3 == 0xAA && nBrushKind == 21;
}

// Judges from the shadow alone whether drawing now would leave a mark. It is only as current as
// the last brush and pen setter calls, and watermark drawing never counts.
BOOL XlIsSourceVisible(RDPDEV* pdev, DWORD dwMarkBit) {
    UNREFERENCED_PARAMETER(dwMarkBit);
    XLSTATE* xl = RdGetXlState(pdev);
    BOOL bBrushUnset = xl->bBrushKind == XLCACHE_UNSET;
    BOOL bPenUnset = xl->bPenKind == XLCACHE_UNSET;
    BOOL bBrushInvisible = xl->bBrushKind == XLBRUSH_NULL || xl->bBrushWhite == 1;
    BOOL bPenInvisible = xl->bPenKind == XLPEN_NULL || xl->bPenWhite == 1;
    if (xl->bWatermarkDrawing) {
        return FALSE;
    }
    // At least one of brush and pen must be set and be neither null nor white. A brush at grey
    // level 255 with a null pen gives FALSE; the same brush with a black pen goes on to the next
    // test.
    if ((bBrushUnset && bPenUnset) || (bBrushUnset && bPenInvisible) || (bPenUnset && bBrushInvisible) ||
        (bBrushInvisible && bPenInvisible)) {
        return FALSE;
    }
    // With the pen null or white, a pattern brush is the only thing that could mark the page, so
    // the current pattern is looked up among those known to be all white.
    if ((xl->bBrushKind == XLBRUSH_PATTERN || xl->bBrushKind == XLBRUSH_RASTPATTERN) && bPenInvisible) {
        for (WORD i = 0; i < xl->cWhitePatterns && xl->pWhitePatterns != nullptr; i++) {
            if (xl->pWhitePatterns[i] == xl->sPatternId) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

// Returns 1 as soon as any entry is not white, so black and grey count as colour here. An empty
// palette gives 0.
LONG XlPaletteHasColour(RDPDEV* pdev, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette) {
    UNREFERENCED_PARAMETER(pdev);
    if (pPalette == nullptr || cbPalette == 0) {
        return 0;
    }
    if (bColorSpace == 2) {
        // Entries are read three bytes at a time and an incomplete one at the end is ignored: with
        // 7 bytes, entries start at 0 and 3 and the last byte is not read.
        for (WORD i = 0; i + 3 <= cbPalette; i += 3) {
            if (pPalette[i] != 255 || pPalette[i + 1] != 255 || pPalette[i + 2] != 255) {
                return 1;
            }
        }
        return 0;
    }
    for (WORD i = 0; i < cbPalette; i++) {
        if (pPalette[i] != 255) {
            return 1;
        }
    }
    return 0;
}

VOID XlMarkPage(RDPDEV* pdev, DWORD dwMarkBit) {
    if (RdGetXlStopBlankPaper(pdev) && XlIsSourceVisible(pdev, dwMarkBit)) {
        RdGetXlState(pdev)->dwPageMarks |= dwMarkBit;
    }
}

VOID XlResetCharTransformCache(RDPDEV* pdev, BOOL bNup) {
    XLSTATE* xl = RdGetXlState(pdev);
    FLOAT f = bNup ? -1.0f : 0.0f;
    xl->fCharScaleX = xl->fCharScaleY = f;
    xl->fCharShearX = xl->fCharShearY = f;
    xl->fCharBold = f;
    xl->sCharAngle = bNup ? -1 : 0;
}

// Maps the job's choice to the writer's own mode: 0 to 0, 2 to 1, 3 to 3, 4 and 5 to 2, and
// everything else, 1 included, to -1.
VOID XlSetCompressionSettings(RDPDEV* pdev, LONG nCompressMode, LONG nJpegSamplingRate,
                              LONG nJpegCompressRatio) {
    XLSTATE* xl = RdGetXlState(pdev);
    LONG lMode;
    switch (nCompressMode) {
    case 0:
        lMode = 0;
        break;
    case 2:
        lMode = 1;
        break;
    case 3:
        lMode = 3;
        break;
    case 4:
    case 5:
        lMode = 2;
        break;
    default:
        lMode = -1;
        break;
    }
    xl->lCompressMode = lMode;
    // Sampling and quality apply to mode 2 alone and are zeroed otherwise, so no values remain
    // from an earlier setting. Sampling rate 0 is stored as 2, 1 as 1 and any other rate as 0.
    if (lMode == 2) {
        xl->bJpegSampling = nJpegSamplingRate == 0 ? 2 : (nJpegSamplingRate == 1 ? 1 : 0);
        xl->bJpegQuality = static_cast<BYTE>(nJpegCompressRatio);
    } else {
        xl->bJpegSampling = 0;
        xl->bJpegQuality = 0;
    }
}

namespace {

VOID ClearWhitePatterns(XLSTATE* xl) {
    FreeBytes(xl->pWhitePatterns);
    xl->pWhitePatterns = nullptr;
    xl->cWhitePatterns = 0;
}

// The part shared by both resets: it forgets what was last written, so the next cached setter
// writes its operator again. The shadow must not claim values that the output no longer has in
// force.
VOID ResetShadow(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    xl->bPaintTxMode = XLCACHE_UNSET;
    xl->bSourceTxMode = XLCACHE_UNSET;
    xl->bLineJoin = XLCACHE_UNSET;
    xl->bLineCap = XLCACHE_UNSET;
    xl->wShadowReset = 0xFFFF;
    xl->bShadowReset2 = XLCACHE_UNSET;
    xl->dwPageClipWritten = 0xFFFF;
    xl->sPatternId = 1;
    // Makes the next pattern brush send its data before selecting it, starting again from pattern
    // id 1.
    xl->dwPatternPending = 1;
    XlResetBrushCache(pdev);
    XlResetPenCache(pdev);
    XlResetColorSpaceCache(pdev);
    XlResetLineDashCache(pdev);
}

} // namespace

// Unlike XlInitWriterState, this also leaves the fill and clip modes unset, so the next
// XlUpdateFillMode writes even mode 0. The list of white patterns goes too, because pattern ids
// start over.
VOID RdResetXlGraphicsState(RDPDEV* pdev) {
    ResetShadow(pdev);
    XLSTATE* xl = RdGetXlState(pdev);
    xl->bFillMode = XLCACHE_UNSET;
    xl->bClipMode = XLCACHE_UNSET;
    xl->lRop3 = -1;
    xl->sPenWidth = -1;
    ClearWhitePatterns(xl);
}

VOID XlInitWriterState(RDPDEV* pdev) {
    ResetShadow(pdev);
    XLSTATE* xl = RdGetXlState(pdev);
    xl->lRop3 = 0x00FC008A;
    xl->sPenWidth = -1;
    // Starts from mode 0 as already in force, so XlUpdateFillMode writes nothing until another
    // mode is asked for.
    xl->bFillMode = 0;
    xl->bClipMode = 0;
    xl->bBrushWhite = 0;
    xl->bPenWhite = 0;
    xl->bEnableZero = 0;
    ClearWhitePatterns(xl);
    xl->bWatermarkDrawing = 0;
    xl->fCharScaleX = xl->fCharScaleY = 0.0f;
    xl->sCharAngle = 0;
}

// Releases every buffer that the caches, the white pattern list and the marked rectangles own.
// Pointers and counts are cleared as well, so a second call finds nothing to free.
VOID XlFreeWriterState(RDPDEV* pdev) {
    XlResetBrushCache(pdev);
    XlResetPenCache(pdev);
    XlResetColorSpaceCache(pdev);
    XlResetLineDashCache(pdev);
    ClearWhitePatterns(RdGetXlState(pdev));
    // The marked-area rectangles of a page that was never sent.
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->pMarkedRects != nullptr) {
        HeapFree(GetProcessHeap(), 0, xl->pMarkedRects);
    }
    xl->pMarkedRects = nullptr;
    xl->cMarkedRects = 0;
    xl->cMarkedRectsMax = 0;
}
