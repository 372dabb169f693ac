// Raster image and pattern operators.
#include "pclxl/xlimage.h"

#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xltoken.h"

namespace {

// Turns raster images and raster patterns into PCL XL operators, and decides whether image data
// leaves marks on the page. An image or pattern goes out as a begin operator with the sizes, read
// operators that each announce a byte count followed by the raw bytes, and an end operator, so
// callers must keep that order. Thin wrappers take the pattern id from the shared XLSTATE, which
// also owns the heap list of white pattern ids. The two-tone watermark brush is built on those
// wrappers: it sets a palette, defines the pattern, selects it and restores the page scale.
// Unknown depth codes are refused before a token is written.
BOOL DepthToColorDepth(BYTE bDepthCode, BYTE* pbColorDepth) {
    switch (bDepthCode) {
    case 1:
        *pbColorDepth = 0; // e1Bit
        return TRUE;
    case 2:
        *pbColorDepth = 1; // e4Bit
        return TRUE;
    case 3:
    case 5:
        *pbColorDepth = 2; // e8Bit
        return TRUE;
    default:
        return FALSE;
    }
}

VOID PutImageHeader(XLTOKENBUF& t, BYTE bColorMapping, BYTE bColorDepth, WORD wSrcWidth, WORD wSrcHeight,
                    WORD wDestWidth, WORD wDestHeight) {
    // In PCL XL the value comes first, then the attribute id that names it, and the operator last.
    // Each pair here must stay together in that order, and the caller adds the operator after its
    // own extra attributes.
    t.UByte(bColorMapping);
    t.Attr(XLA_COLORMAPPING);
    t.UByte(bColorDepth);
    t.Attr(XLA_COLORDEPTH);
    t.UInt16(wSrcWidth);
    t.Attr(XLA_SOURCEWIDTH);
    t.UInt16(wSrcHeight);
    t.Attr(XLA_SOURCEHEIGHT);
    t.UInt16XY(wDestWidth, wDestHeight);
    t.Attr(XLA_DESTINATIONSIZE);
}

VOID PutReadHeader(XLTOKENBUF& t, WORD wStartLine, WORD wBlockHeight, BYTE bCompressMode) {
    t.UInt16(wStartLine);
    t.Attr(XLA_STARTLINE);
    t.UInt16(wBlockHeight);
    t.Attr(XLA_BLOCKHEIGHT);
    t.UByte(bCompressMode);
    t.Attr(XLA_COMPRESSMODE);
}

// Compares with six fixed triples instead of testing a range. Mixes of 254 and 255 that are not
// listed, such as 254,255,255, count as marks.
BOOL IsNearWhite(const BYTE* p) {
    static const BYTE kWhite[6][3] = {{255, 255, 255}, {254, 254, 254}, {255, 254, 255},
                                      {254, 254, 255}, {255, 255, 254}, {254, 255, 254}};
    for (const auto& w : kWhite) {
        if (p[0] == w[0] && p[1] == w[1] && p[2] == w[2]) {
            return TRUE;
        }
    }
    return FALSE;
}

// The scale of colour patterns for the job's settings.
LONG PatternScaleFactor(const XLJOBINFO& info) {
    // Only a factor of 4 or 8 is taken over; any other value, or nColorPattern other than 1, falls
    // through to 4.
    if (info.bPatternFeature && info.nColorPattern == 1 &&
        (info.nResolutionFactor == 4 || info.nResolutionFactor == 8)) {
        return info.nResolutionFactor;
    }
    return 4;
}

// The 16 x 16 checkerboard of 4 x 4 squares, as delta-row data: per group one row of two bytes, then three
// rows that repeat it.
const BYTE kTwoTonePattern[44] = {
    0x03, 0x00, 0x20, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x03, 0x00, 0x20, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x03, 0x00, 0x20, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x03, 0x00, 0x20, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

} // namespace

VOID XlWriteBeginImage(RDPDEV* pdev, WORD wSrcWidth, WORD wSrcHeight, BYTE bDepthCode, BYTE bColorMapping,
                       const RECTL* prclDest) {
    BYTE bColorDepth;
    // With no rectangle or an unknown depth code no BeginImage goes out, and the caller is not
    // told.
    if (prclDest == nullptr || !DepthToColorDepth(bDepthCode, &bColorDepth)) {
        return;
    }
    XLTOKENBUF t;
    // The size is the difference of the edges cut to 16 bits: left 100 and right 700 give 600. A
    // rectangle wider or higher than 65535 does not fit.
    PutImageHeader(t, bColorMapping, bColorDepth, wSrcWidth, wSrcHeight,
                   static_cast<WORD>(prclDest->right - prclDest->left),
                   static_cast<WORD>(prclDest->bottom - prclDest->top));
    t.Op(XLOP_BEGINIMAGE);
    t.Flush(pdev);
}

VOID XlWriteReadImage(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, DWORD cbData,
                      BYTE bCompressMode) {
    XLTOKENBUF t;
    PutReadHeader(t, wStartLine, wBlockHeight, bCompressMode);
    t.Op(XLOP_READIMAGE);
    // The length token must directly precede the data and must match cbData. The printer takes
    // exactly that many bytes as image data before it looks for the next token.
    t.DataLength(cbData, TRUE);
    t.Flush(pdev);
    // The tokens were flushed just before, so the raw bytes land right behind the length.
    XlWriteRaw(pdev, pData, cbData);
}

VOID XlWriteEndImage(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_ENDIMAGE);
}

VOID XlWriteBeginRastPattern(RDPDEV* pdev, SHORT sPatternId, WORD wSrcWidth, WORD wSrcHeight, WORD wDestWidth,
                             WORD wDestHeight, BYTE bDepthCode, BYTE bColorMapping) {
    BYTE bColorDepth;
    if (!DepthToColorDepth(bDepthCode, &bColorDepth)) {
        return;
    }
    XLTOKENBUF t;
    PutImageHeader(t, bColorMapping, bColorDepth, wSrcWidth, wSrcHeight, wDestWidth, wDestHeight);
    // The pattern id and persistence are added to the shared image header before the operator, so
    // that they belong to BeginRastPattern.
    t.SInt16(sPatternId);
    t.Attr(XLA_PATTERNDEFINEID);
    t.UByte(1); // ePagePattern
    t.Attr(XLA_PATTERNPERSISTENCE);
    t.Op(XLOP_BEGINRASTPATTERN);
    t.Flush(pdev);
    // Records the definition as its own brush kind with no key bytes, rather than as
    // XLBRUSH_PATTERN with an id. Defining a pattern is thus not noted as having selected it.
    XlStoreBrushCache(pdev, XLBRUSH_RASTPATTERN, nullptr, 0);
}

VOID XlWriteReadRastPattern(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, WORD cbData,
                            BYTE bCompressMode) {
    XLTOKENBUF t;
    // 254 is a code of the callers only and must not reach the stream, so it is translated here.
    // Other modes pass through unchanged.
    PutReadHeader(t, wStartLine, wBlockHeight, bCompressMode == 254 ? 3 : bCompressMode);
    t.Op(XLOP_READRASTPATTERN);
    t.DataLength(cbData, TRUE);
    t.Flush(pdev);
    XlWriteRaw(pdev, pData, cbData);
}

// Ends the definition and selects the pattern in one buffer. Unlike XlWriteSelectPattern it
// neither asks nor updates the brush cache, so the selection is written each time.
VOID XlEndRastPatternAndSelect(RDPDEV* pdev, SHORT sPatternId) {
    XLTOKENBUF t;
    t.Op(XLOP_ENDRASTPATTERN);
    t.SInt16(sPatternId);
    t.Attr(XLA_PATTERNSELECTID);
    t.Op(XLOP_SETBRUSHSOURCE);
    t.Flush(pdev);
}

VOID XlWriteSelectPattern(RDPDEV* pdev, SHORT sPatternId) {
    // The cache key is the id as two bytes, low byte first: id 0x0102 becomes 02 01. The lookup
    // and the store below must use the same key.
    BYTE abId[2] = {static_cast<BYTE>(sPatternId & 0xFF), static_cast<BYTE>((sPatternId >> 8) & 0xFF)};
    if (XlIsBrushCached(pdev, XLBRUSH_PATTERN, abId, 2)) {
        return;
    }
    XLTOKENBUF t;
    t.SInt16(sPatternId);
    t.Attr(XLA_PATTERNSELECTID);
    t.Op(XLOP_SETBRUSHSOURCE);
    t.Flush(pdev);
    // Stored only after the selection was written, so a later call with the same id can return
    // early.
    XlStoreBrushCache(pdev, XLBRUSH_PATTERN, abId, 2);
}

VOID XlWriteRastPattern(RDPDEV* pdev, SHORT sPatternId, const BYTE* pData, WORD cbData, WORD wWidth,
                        WORD wHeight) {
    // Without rows there is no pattern to define (and no row length to pad to).
    if (pData == nullptr || cbData == 0 || wHeight == 0) {
        return;
    }
    // The destination is a square based on 8 units, whatever the source size. With nColorPattern
    // set it becomes 8 * 4 = 32 or 8 * 8 = 64.
    WORD wDest = 8;
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    if (info.nColorPattern != 0) {
        wDest = static_cast<WORD>(8 * PatternScaleFactor(info));
    }
    XlWriteBeginRastPattern(pdev, sPatternId, wWidth, wHeight, wDest, wDest, 1, 1);

    // PCL XL expects uncompressed rows in multiples of four bytes. For 8 bytes in 8 rows, cbRow is
    // 1, cbPad is 3 and cbTotal is 8 + 8 * 3 = 32. If there are fewer bytes than rows, cbRow and
    // cbPad are both 0.
    DWORD cbRow = cbData / wHeight;
    DWORD cbPad = (4 - cbRow % 4) % 4;
    DWORD cbTotal = cbData + static_cast<DWORD>(wHeight) * cbPad;
    XLTOKENBUF t;
    PutReadHeader(t, 0, wHeight, 0);
    t.Op(XLOP_READRASTPATTERN);
    // The padded total is announced before any data goes out, so the loop below must produce
    // exactly cbTotal bytes.
    t.DataLength(cbTotal, TRUE);
    t.Flush(pdev);

    // Rows padded to four bytes; the data is handed over in pieces of the stack buffer.
    BYTE abOut[256];
    DWORD cbOut = 0;
    static const BYTE kZero[4] = {};
    DWORD cbWritten = 0;
    for (DWORD i = 0; i < cbData; i++) {
        abOut[cbOut++] = pData[i];
        cbWritten++;
        // The limit on the row number keeps surplus bytes from adding padding that was not
        // announced. With 10 bytes in 4 rows, cbRow is 2 and cbTotal is 10 + 4 * 2 = 18; the last
        // two bytes would form a fifth row and get no padding. The test for 0 also guards the
        // division.
        if (cbRow != 0 && (i + 1) % cbRow == 0 && (i + 1) / cbRow <= wHeight) {
            memcpy(abOut + cbOut, kZero, cbPad);
            cbOut += cbPad;
            cbWritten += cbPad;
        }
        // One pass adds at most 1 + 3 bytes, so flushing above 248 keeps the next pass inside the
        // 256 bytes.
        if (cbOut > sizeof(abOut) - 8) {
            RdWriteOutput(pdev, abOut, cbOut);
            cbOut = 0;
        }
    }
    // Bytes that do not fill a row still get the announced length.
    while (cbWritten < cbTotal) {
        abOut[cbOut++] = 0;
        cbWritten++;
        if (cbOut == sizeof(abOut)) {
            RdWriteOutput(pdev, abOut, cbOut);
            cbOut = 0;
        }
    }
    if (cbOut != 0) {
        RdWriteOutput(pdev, abOut, cbOut);
    }
    // Ends the definition without selecting it; a caller that wants to paint with the pattern
    // selects it separately.
    XlWriteOperator(pdev, XLOP_ENDRASTPATTERN);
}

// Returns 4 even when nColorPattern is 0, the case in which XlBeginRastPatternScaled does not
// scale at all.
LONG XlGetPatternScaleFactor(RDPDEV* pdev) {
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    return PatternScaleFactor(info);
}

VOID XlBeginRastPatternScaled(RDPDEV* pdev, WORD wWidth, WORD wHeight, BYTE bDepthCode, BYTE bColorMapping) {
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    WORD wDestW = wWidth;
    WORD wDestH = wHeight;
    // Without a colour pattern setting the pattern keeps its source size. Otherwise both sides
    // grow alike: 8 x 8 with factor 4 is printed as 32 x 32.
    if (info.nColorPattern != 0) {
        LONG f = PatternScaleFactor(info);
        wDestW = static_cast<WORD>(wWidth * f);
        wDestH = static_cast<WORD>(wHeight * f);
    }
    XlWriteBeginRastPattern(pdev, RdGetXlState(pdev)->sPatternId, wWidth, wHeight, wDestW, wDestH, bDepthCode,
                            bColorMapping);
}

VOID XlBeginRastPatternCurrent(RDPDEV* pdev, WORD wWidth, WORD wHeight, WORD wDestWidth, WORD wDestHeight,
                               BYTE bDepthCode, BYTE bColorMapping) {
    XlWriteBeginRastPattern(pdev, RdGetXlState(pdev)->sPatternId, wWidth, wHeight, wDestWidth, wDestHeight,
                            bDepthCode, bColorMapping);
}

VOID XlReadRastPattern(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, WORD cbData,
                       BYTE bCompressMode) {
    XlWriteReadRastPattern(pdev, pData, wStartLine, wBlockHeight, cbData, bCompressMode);
}

VOID XlEndRastPattern(RDPDEV* pdev) {
    // The id is read from the state again, so it must not change between the begin and the end of
    // a definition, or another pattern gets selected.
    XlEndRastPatternAndSelect(pdev, RdGetXlState(pdev)->sPatternId);
}

VOID XlSetBrush(RDPDEV* pdev, const BYTE* pData, WORD wWidth, WORD wHeight, WORD cbData, BOOL bNull) {
    XlWriteSetBrushSource(pdev, pData, wWidth, wHeight, cbData, RdGetXlState(pdev)->sPatternId, bNull);
}

VOID XlSelectCurrentPattern(RDPDEV* pdev) {
    XlWriteSelectPattern(pdev, RdGetXlState(pdev)->sPatternId);
}

// Adds or removes one id by building a new array of the exact size and swapping it in. Returns 1
// when the list is in the wanted state afterwards, also if nothing had to change, and 0 for id 0,
// a full list or failed memory. From {5, 9}, removing 5 gives {9}, and adding 7 gives {5, 9, 7}.
LONG XlAddPatternId(RDPDEV* pdev, SHORT sId, BOOL bAdd) {
    if (sId == 0) {
        return 0;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    // A null list counts as empty whatever the counter says.
    WORD cOld = xl->pWhitePatterns != nullptr ? xl->cWhitePatterns : 0;
    LONG iFound = -1;
    for (WORD i = 0; i < cOld; i++) {
        if (xl->pWhitePatterns[i] == sId) {
            iFound = i;
            break;
        }
    }
    // Adding an id that is there or removing one that is not needs no work. This keeps the list
    // free of duplicates, and the copy below relies on an id to be removed having been found.
    if (bAdd ? iFound >= 0 : iFound < 0) {
        return 1;
    }
    // One more would wrap the WORD counter to 0.
    if (bAdd && cOld == 0xFFFF) {
        return 0;
    }
    WORD cNew = bAdd ? cOld + 1 : cOld - 1;
    SHORT* pNew = nullptr;
    // Removing the last id leaves pNew null, so an empty list holds no heap block.
    if (cNew != 0) {
        pNew = static_cast<SHORT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cNew * sizeof(SHORT)));
        if (pNew == nullptr) {
            return 0;
        }
        WORD j = 0;
        for (WORD i = 0; i < cOld; i++) {
            // When adding, iFound is -1 and no index matches, so all old ids are copied. When
            // removing, just the found one is left out.
            if (static_cast<LONG>(i) != iFound) {
                pNew[j++] = xl->pWhitePatterns[i];
            }
        }
        if (bAdd) {
            pNew[j] = sId;
        }
    }
    // The old array is freed only now, after the copy and after the last failure exit, so a failed
    // allocation leaves the list as it was.
    if (xl->pWhitePatterns != nullptr) {
        HeapFree(GetProcessHeap(), 0, xl->pWhitePatterns);
    }
    xl->pWhitePatterns = pNew;
    xl->cWhitePatterns = cNew;
    return 1;
}

VOID XlClearPatternIds(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->pWhitePatterns != nullptr) {
        HeapFree(GetProcessHeap(), 0, xl->pWhitePatterns);
    }
    // Pointer and counter are reset together, so XlAddPatternId can start a new list and a second
    // clear does not free twice.
    xl->pWhitePatterns = nullptr;
    xl->cWhitePatterns = 0;
}

LONG XlImageHasMarks(RDPDEV* pdev, const BYTE* pSamples, DWORD dwUnused, DWORD cBitsPerPixel, DWORD cBits) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(dwUnused);
    if (pSamples == nullptr || cBitsPerPixel == 0) {
        return 0;
    }
    // Each sample is read as one whole byte, with 255 and 254 taken as white. At 8 bits per pixel,
    // 800 bits test 100 bytes.
    if (cBitsPerPixel < 16) {
        DWORD n = cBits / cBitsPerPixel;
        for (DWORD i = 0; i < n; i++) {
            if (pSamples[i] != 255 && pSamples[i] != 254) {
                return 1;
            }
        }
        return 0;
    }
    if (cBitsPerPixel == 16) {
        DWORD n = cBits / 16;
        for (DWORD i = 0; i < n; i++) {
            WORD w;
            // Copied bytewise because the samples need not be aligned for a WORD.
            memcpy(&w, pSamples + 2 * i, 2);
            // White is all fifteen colour bits set with the top bit clear. There is no near-white
            // tolerance here, and a set top bit counts as a mark.
            if (w != 0x7FFF) {
                return 1;
            }
        }
        return 0;
    }
    if (cBitsPerPixel == 24 || cBitsPerPixel == 32) {
        // At 32 bits the step is four bytes, but only the first three are compared; the fourth has
        // no effect.
        DWORD cbPixel = cBitsPerPixel / 8;
        DWORD n = cBits / cBitsPerPixel;
        for (DWORD i = 0; i < n; i++) {
            if (!IsNearWhite(pSamples + i * cbPixel)) {
                return 1;
            }
        }
        return 0;
    }
    // Other depths, such as 48, are reported as having no marks.
    return 0;
}

// Answers from the palette alone when it can: all entries white means no marks, none white means
// marks. Only a mixed palette needs the slower search for an index that points to a non-white
// entry.
LONG XlPaletteImageHasMarks(RDPDEV* pdev, const BYTE* pIndices, DWORD cbIndices, BYTE bColorSpace,
                            const BYTE* pPalette, DWORD cbPalette, DWORD nIndexType, DWORD cPixelBits) {
    // Once the page is flagged as having image marks, the data need not be looked at.
    if ((RdGetXlState(pdev)->dwPageMarks & XLMARK_IMAGE) != 0) {
        return 1;
    }
    if (pPalette == nullptr || cbPalette == 0) {
        return 0;
    }
    // Colour space 2 has three bytes per entry; any other is read as one grey byte.
    DWORD cbEntry = bColorSpace == 2 ? 3 : 1;
    DWORD cEntries = cbPalette / cbEntry;
    DWORD cWhite = 0;
    for (DWORD e = 0; e < cEntries; e++) {
        const BYTE* p = pPalette + e * cbEntry;
        if (cbEntry == 3 ? IsNearWhite(p) : (p[0] == 255 || p[0] == 254)) {
            cWhite++;
        }
    }
    // This also catches a palette shorter than one entry, where both counts are 0.
    if (cWhite == cEntries) {
        return 0;
    }
    if (cWhite == 0) {
        return 1;
    }
    if (pIndices == nullptr) {
        return 0;
    }
    DWORD cIndices;
    DWORD cPerByte;
    switch (nIndexType) {
    case 1:
        cIndices = cPixelBits;
        cPerByte = 8;
        break;
    case 2:
        // Type 2 packs two indices in a byte: 64 pixel bits give 16 indices in 8 bytes.
        cIndices = cPixelBits / 4;
        cPerByte = 2;
        break;
    case 3:
        cIndices = cPixelBits / 8;
        cPerByte = 1;
        break;
    default:
        return 0;
    }
    // Never past the data that was handed in.
    if (cIndices > cbIndices * cPerByte) {
        cIndices = cbIndices * cPerByte;
    }
    for (DWORD e = 0; e < cEntries; e++) {
        const BYTE* p = pPalette + e * cbEntry;
        if (cbEntry == 3 ? IsNearWhite(p) : (p[0] == 255 || p[0] == 254)) {
            continue;
        }
        for (DWORD i = 0; i < cIndices; i++) {
            DWORD idx;
            BYTE b = pIndices[i / cPerByte];
            if (cPerByte == 8) {
                // The leftmost pixel is the highest bit: index 0 takes bit 7, index 7 takes bit 0.
                // With two per byte, the even index takes the high half.
                idx = (b >> (7 - i % 8)) & 1;
            } else if (cPerByte == 2) {
                idx = i % 2 == 0 ? b >> 4 : b & 0x0F;
            } else {
                idx = b;
            }
            // An index beyond the palette matches no entry and so never counts as a mark.
            if (idx == e) {
                return 1;
            }
        }
    }
    return 0;
}

LONG XlSetTwoTonePatternBrush(RDPDEV* pdev) {
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    XLSTATE* xl = RdGetXlState(pdev);
    // The colour is laid out as a COLORREF, with red in the lowest byte.
    BYTE r = static_cast<BYTE>(info.crWatermark & 0xFF);
    BYTE g = static_cast<BYTE>((info.crWatermark >> 8) & 0xFF);
    BYTE b = static_cast<BYTE>((info.crWatermark >> 16) & 0xFF);
    if (info.nColorMode == 1) {
        // The weighted grey keeps 0 to 255: pure red gives 30 * 255 / 100 = 76, white gives 255.
        // Entry 0 is the watermark colour and entry 1 is white; pattern bits are indices into this
        // palette, so it is set before the pattern is defined.
        BYTE abPalette[2] = {static_cast<BYTE>((30 * r + 59 * g + 11 * b) / 100),
                             static_cast<BYTE>((30 * 255 + 59 * 255 + 11 * 255) / 100)};
        XlWriteSetColorSpace(pdev, 1, abPalette, 2);
    } else {
        BYTE abPalette[6] = {r, g, b, 255, 255, 255};
        XlWriteSetColorSpace(pdev, 2, abPalette, 6);
    }
    BOOL bPosterNup = info.bNup && (info.nNup == 7 || info.nNup == 8 || info.nNup == 9);
    // The pattern is defined at scale 1, so the page scale is taken off first. The same condition
    // further down puts it back; the two must stay alike.
    if (info.nWatermarkDrawType == 3 && !bPosterNup) {
        XlWriteSetPageDefaultCTM(pdev);
        XlWriteSetPageScale(pdev, 1000000, 1000000);
    }
    XlBeginRastPatternCurrent(pdev, 16, 16, 16, 16, 1, 1);
    if (info.nWatermarkDrawType == 2) {
        // 16 rows of 16 one-bit pixels are 2 bytes each, padded to 4, hence 64 bytes. All bits are
        // 0, so the whole tile takes the watermark colour.
        static const BYTE kZero[64] = {};
        XlReadRastPattern(pdev, kZero, 0, 16, sizeof(kZero), 0);
    } else {
        XlReadRastPattern(pdev, kTwoTonePattern, 0, 16, sizeof(kTwoTonePattern), 254);
    }
    XlEndRastPattern(pdev);
    if (info.nWatermarkDrawType == 3 && !bPosterNup) {
        LONG s;
        BOOL bNupKind = XlGetNupKind(info) != 0;
        XLPAGEGEOM geom{};
        RdGetXlPageGeometry(pdev, &geom);
        // A missing percentage counts as 100, which also avoids a division by zero below.
        LONG lPercent = geom.nScalePercent != 0 ? geom.nScalePercent : 100;
        if (bNupKind && info.bScaleAuto) {
            s = xl->lNupScale;
        } else if (!bNupKind && info.bScaleAuto) {
            // The ratio of page to sheet in millionths: 2400 dots on 4800 give 2400 * 10000 / 4800
            // * 100 = 500000, one half. The product is formed in 64 bits so that large dot counts
            // do not overflow.
            LONG sw = geom.SheetB.cxPrintDots != 0
                          ? static_cast<LONG>(static_cast<INT64>(geom.Page.cxPrintDots) * 10000 /
                                              geom.SheetB.cxPrintDots * 100)
                          : 1000000;
            LONG sl = geom.SheetB.cyPrintDots != 0
                          ? static_cast<LONG>(static_cast<INT64>(geom.Page.cyPrintDots) * 10000 /
                                              geom.SheetB.cyPrintDots * 100)
                          : 1000000;
            // The smaller ratio fits the page in both directions without distortion.
            s = sw < sl ? sw : sl;
        } else {
            // From percent to millionths: nScale 50 with lPercent 100 gives 50 * 10000 = 500000.
            // The first division drops fractions of a percent.
            s = info.nScale * 100 / lPercent * 10000;
        }
        // Binding mode 1 overrides whichever scale was worked out above.
        if (info.nBindingMode == 1) {
            s = geom.lBindingShiftScale;
        }
        // The default CTM set earlier also dropped the page origin, so the origin is restored
        // before the scale.
        XlWriteSetPageOrigin(pdev);
        XlWriteSetPageScale(pdev, s, s);
    }
    // Mode 1 is eTransparent for both paint and source, so white parts of the pattern let what is
    // already on the page show through.
    XlWriteSetPaintTxMode(pdev, 1);
    XlWriteSetSourceTxMode(pdev, 1);
    return 1;
}
