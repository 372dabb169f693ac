// Character downloads of soft fonts: TrueType glyphs taken whole from the font file, and glyph bitmaps.
#include <cstring>

#include "pclxl/xltext.h"
#include "text/softfont.h"

namespace {

// Components of one composite glyph that are sent with it.
constexpr DWORD kMaxComponents = 64;

// The record of a glyph: the hmtx metrics when the font has them, else the glyph's xMin and xMax.
TTCHARREC MakeRecord(const TTPARSECACHE* pCache, const FONTSOURCE* pSrc, const BYTE* pGlyph, DWORD cbGlyph,
                     WORD wGlyph) {
    TTCHARREC rec{};
    rec.wGlyphIndex = wGlyph;
    BYTE abAdvance[2], abBearing[2];
    if (FontHmtxLookup(pCache, pSrc, wGlyph, abAdvance, abBearing)) {
        memcpy(&rec.sLeftSideBearing, abBearing, 2);
        memcpy(&rec.wAdvanceWidth, abAdvance, 2);
    } else if (cbGlyph >= 8) {
        memcpy(&rec.sLeftSideBearing, pGlyph + 2, 2);
        memcpy(&rec.wAdvanceWidth, pGlyph + 6, 2);
    }
    return rec;
}

// Sends (or measures) one glyph by index; its byte count. FALSE in *pbFound when it cannot be located.
DWORD SendGlyph(RDPDEV* pdev, TTPARSECACHE* pCache, const FONTSOURCE* pSrc, const CHAR* pszName, WORD wCode,
                WORD wGlyph, BOOL bDefaultChar, BOOL bComponent, BOOL bMeasure, const BYTE** ppGlyph,
                DWORD* pcbGlyph) {
    DWORD off = 0, cb = 0;
    *ppGlyph = nullptr;
    *pcbGlyph = 0;
    if (!FontLocaLookupMem(pCache, pSrc, wGlyph, &off, &cb)) {
        return 0;
    }
    const BYTE* pGlyph = pSrc->pFile + pCache->dwGlyfOffset + off;
    TTCHARREC rec = MakeRecord(pCache, pSrc, pGlyph, cb, wGlyph);
    rec.bDefaultChar = bDefaultChar ? 1 : 0;
    rec.bComponent = bComponent ? 1 : 0;
    if (!bMeasure) {
        XlWriteReadChar(pdev, pszName, cb != 0 ? pGlyph : nullptr, cb, wCode, &rec, nullptr, FALSE);
    }
    *ppGlyph = pGlyph;
    *pcbGlyph = cb;
    return cb;
}

} // namespace

DWORD FontDownloadTTGlyphMem(RDPDEV* pdev, FONTOBJ* pfo, const CHAR* pszName, WORD wCode, HGLYPH hg,
                             BOOL bDefaultChar, const FONTSOURCE* pSrc, BOOL bGlyphIndex, BOOL bMeasure,
                             BOOL bByHandle) {
    if (pSrc == nullptr || pSrc->pImage == nullptr) {
        return 0;
    }
    TTPARSECACHE* pCache = FontGetParseCache(pfo);
    if (pCache == nullptr || !FontParseImage(pCache, pSrc)) {
        return 0;
    }
    WORD wGlyph = wCode;
    if (bByHandle) {
        wGlyph = static_cast<WORD>(hg);
    } else if (!bGlyphIndex) {
        WORD wc = wCode;
        wGlyph = FontCmapLookupMem(pCache->pCmapSubtable, pCache->cbCmapSubtable, pCache->cSegments,
                                   pCache->cSegmentsX2, pCache->wStartCodeOffset, pCache->wEndCodeOffset,
                                   pCache->wIdDeltaOffset, pCache->wEncodingId, &wc);
        if (wGlyph == 0) {
            wGlyph = static_cast<WORD>(hg);
        }
    }
    if (wGlyph >= pCache->cGlyphs) {
        return 0;
    }
    const BYTE* pGlyph = nullptr;
    DWORD cbGlyph = 0;
    DWORD total = SendGlyph(pdev, pCache, pSrc, pszName, wCode, wGlyph, bDefaultChar, FALSE, bMeasure,
                            &pGlyph, &cbGlyph);
    // A composite glyph: its components follow, one level deep.
    TTCOMPONENT aComp[kMaxComponents];
    DWORD cComp = FontCompositeComponents(pGlyph, cbGlyph, aComp, kMaxComponents);
    for (DWORD i = 0; i < cComp; ++i) {
        if (aComp[i].wGlyph >= pCache->cGlyphs) {
            continue;
        }
        const BYTE* pPart = nullptr;
        DWORD cbPart = 0;
        total += SendGlyph(pdev, pCache, pSrc, pszName, aComp[i].wGlyph, aComp[i].wGlyph, FALSE, TRUE,
                           bMeasure, &pPart, &cbPart);
    }
    return total;
}

DWORD FontDownloadBitmapGlyph(RDPDEV* pdev, GLYPHPOS* pgp, FONTOBJ* pfo, const CHAR* pszName, WORD wCode,
                              BOOL bMeasure) {
    if (pgp == nullptr || pfo == nullptr) {
        return 0;
    }
    HGLYPH hg = pgp->hg;
    PVOID pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1 || pv == nullptr) {
        return 0;
    }
    auto* pgd = static_cast<GLYPHDATA*>(pv);
    GLYPHBITS* pgb = pgd->gdf.pgb;
    if (pgb == nullptr) {
        return 0;
    }
    pgp->pgdf = &pgd->gdf;
    LONG cx = pgb->sizlBitmap.cx, cy = pgb->sizlBitmap.cy;
    if (cx <= 0 || cy <= 0 || cx > 0x7FFF || cy > 0x7FFF) {
        return 0;
    }
    // Rows padded to 32 bits: the byte rows of the block, padded to whole DWORD rows.
    DWORD cbRow = ((static_cast<DWORD>(cx) + 31) / 32) * 4;
    DWORD cb = cbRow * static_cast<DWORD>(cy);
    if (bMeasure) {
        return cb;
    }
    BMCHARREC rec{};
    rec.wLeftOffset = static_cast<WORD>(pgb->ptlOrigin.x);
    rec.wTopOffset = static_cast<WORD>(-pgb->ptlOrigin.y);
    rec.wPaddedWidth = static_cast<WORD>(cbRow * 8);
    rec.wHeight = static_cast<WORD>(cy);
    rec.wTrueWidth = static_cast<WORD>(cx);
    XlWriteReadChar(pdev, pszName, pgb->aj, cb, wCode, nullptr, &rec, TRUE);
    return cb;
}
