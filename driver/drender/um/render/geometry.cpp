// Paper geometry in dots, the output sheet's geometry and the page transform of a page on its own sheet.
#include <cstring>

#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/imposition.h"

namespace {

// Device margins in dots (left, top, right, bottom) of a paper entry at a resolution: the entry's margins per
// resolution, else its fixed margins, else the description's user-paper margins.
VOID DeviceMargins(const CMNDCDATA* pCmnDc, const CMNDCPAPERSIZE* pEntry, LONG lDpi, LONG* pal) {
    // These go in first as the fallback: a null entry, or one with neither margin flag set, leaves
    // them standing. All four edges use the one resolution passed in, and both callers pass the
    // horizontal one.
    RdGetUserPaperMargins(pCmnDc, pal, lDpi);
    if (pEntry == nullptr) {
        return;
    }
    if (pEntry->bResMargin) {
        RdFindResMargins(pEntry->aResMargin, lDpi, pal);
    } else if (pEntry->bMargin) {
        CMNDCMARGIN m = pEntry->rcPaperMargin;
        pal[0] = RdMm10ToDotsVia1000(static_cast<LONG>(m.left), lDpi);
        pal[1] = RdMm10ToDotsVia1000(static_cast<LONG>(m.top), lDpi);
        pal[2] = RdMm10ToDotsVia1000(static_cast<LONG>(m.right), lDpi);
        pal[3] = RdMm10ToDotsVia1000(static_cast<LONG>(m.bottom), lDpi);
    }
}

// Sheet size in dots from the entry's physical size table (or the 0.1 mm size).
VOID SheetDots(const CMNDCPAPERSIZE* pEntry, BOOL bPortrait, LONG lResX, LONG lResY, LONG cxMm10, LONG cyMm10,
               LONG* pcx, LONG* pcy) {
    *pcx = -1;
    *pcy = -1;
    // The table holds portrait extents, so landscape swaps X and Y on reading. A row with
    // resolution 0 ends the list early.
    if (pEntry != nullptr && pEntry->bPixelExtents) {
        for (const CMNDCPIXELEXTENT& e : pEntry->aPixelExtent) {
            if (e.dwResolution == 0) {
                break;
            }
            // Each axis takes the first row that matches its own resolution; the test for a
            // negative value keeps later rows from replacing it. The axes are matched apart
            // because lResX and lResY may differ.
            if (static_cast<LONG>(e.dwResolution) == lResX && *pcx < 0) {
                *pcx = static_cast<LONG>(bPortrait ? e.dwExtentX : e.dwExtentY);
            }
            if (static_cast<LONG>(e.dwResolution) == lResY && *pcy < 0) {
                *pcy = static_cast<LONG>(bPortrait ? e.dwExtentY : e.dwExtentX);
            }
        }
    }
    // No row matched, so the size is computed. cxMm10 comes already turned and needs no swap; the
    // result is cut, not rounded: 2100 at 600 dpi gives 1260000 / 254 = 4960.
    if (*pcx < 0) {
        *pcx = static_cast<LONG>(static_cast<LONGLONG>(cxMm10) * lResX / 254);
    }
    if (*pcy < 0) {
        *pcy = static_cast<LONG>(static_cast<LONGLONG>(cyMm10) * lResY / 254);
    }
}

// Fills the dot values of a geometry from the margins and the sheet dots; landscape offsets follow the
// landscape direction byte (0: turned so that the portrait bottom margin is the left one; any other value:
// the portrait top margin is the left one).
VOID FinishGeometry(RDPAPERGEOM* g, BOOL bPortrait, BOOL bTurn270, const LONG* m, LONG cxDots, LONG cyDots) {
    g->cxSheetDots = cxDots;
    g->cySheetDots = cyDots;
    // The margins stay in portrait order, so in landscape the top and bottom ones take up the
    // width. Margins of 10, 20, 30 and 40 cost landscape 60 dots of width and 40 of height.
    LONG lHorz = bPortrait ? m[0] + m[2] : m[1] + m[3];
    LONG lVert = bPortrait ? m[1] + m[3] : m[0] + m[2];
    g->cxPrintDots = cxDots - lHorz;
    g->cyPrintDots = cyDots - lVert;
    // Margins larger than the sheet leave 0; the scale functions test for a print size above 0
    // before they divide by it.
    if (g->cxPrintDots < 0) {
        g->cxPrintDots = 0;
    }
    if (g->cyPrintDots < 0) {
        g->cyPrintDots = 0;
    }
    if (bPortrait) {
        g->xOffsetDots = m[0];
        g->yOffsetDots = m[1];
    } else if (!bTurn270) {
        // Margins of 10, 20, 30 and 40 give offsets of 40 and 10 here, and of 20 and 30 for the
        // other turn. The right and bottom margins are not stored and have to be derived from
        // sheet, print size and offset.
        g->xOffsetDots = m[3];
        g->yOffsetDots = m[0];
    } else {
        g->xOffsetDots = m[1];
        g->yOffsetDots = m[2];
    }
}

// The paper id whose entry describes the output sheet.
LONG ResolvedOutPaper(const CMNDCDATA* pCmnDc, const OEMDEV* p) {
    return RdResolveOutPaper(pCmnDc, p->nPaperSize, p->nOutPaperSize);
}

} // namespace

// The sizes in 0.1 mm come from the job's own fields, the dots from the description. Without a
// description the dot margins stay 0 and the sheet dots are computed from the size, whereas
// RdCalcPageGeometry then returns only zeros.
VOID RdCalcPaperGeometry(RDPAPERGEOM* g, LONG* palZero4, const SELFDMODE* pJob, DWORD dwOrientation) {
    memset(g, 0, sizeof(*g));
    if (palZero4 != nullptr) {
        memset(palZero4, 0, 4 * sizeof(LONG));
    }
    const OEMDEV& p = pJob->DrvDevMode.OemDev;
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    BOOL bPortrait = dwOrientation == 1;
    SHORTSIZE siz = p.sizPaper;
    SHORTRECT rc = p.rcMargin;
    LONG cx = siz.cx, cy = siz.cy;
    LONG pcx = cx - rc.left - rc.right;
    LONG pcy = cy - rc.top - rc.bottom;
    g->cxSheet = bPortrait ? cx : cy;
    g->cySheet = bPortrait ? cy : cx;
    g->cxPrintable = bPortrait ? pcx : pcy;
    g->cyPrintable = bPortrait ? pcy : pcx;
    LONG lResoH = p.nResoH, lResoV = p.nResoV;
    // The resolutions trade places in landscape, since the page's x axis then runs along the
    // paper's vertical one.
    LONG lResX = bPortrait ? lResoH : lResoV;
    LONG lResY = bPortrait ? lResoV : lResoH;
    LONG m[4] = {};
    const CMNDCPAPERSIZE* pEntry = nullptr;
    if (pCmnDc != nullptr) {
        pEntry = RdFindPaperEntry(pCmnDc, p.nPaperSize);
        DeviceMargins(pCmnDc, pEntry, lResoH, m);
    }
    LONG cxDots, cyDots;
    SheetDots(pEntry, bPortrait, lResX, lResY, g->cxSheet, g->cySheet, &cxDots, &cyDots);
    FinishGeometry(g, bPortrait, p.byRenderOption != 0, m, cxDots, cyDots);
}

// The job is not const because its output paper may be replaced here. Without a description the
// whole geometry stays zero, which callers have to expect when they divide.
VOID RdCalcPageGeometry(RDPAPERGEOM* g, SELFDMODE* pJob, DWORD dwOrientation) {
    memset(g, 0, sizeof(*g));
    OEMDEV& p = pJob->DrvDevMode.OemDev;
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr) {
        return;
    }
    BOOL bPortrait = dwOrientation == 1;
    // The document paper that the description does not list is printed on the description's default paper.
    SHORT nPaper = p.nPaperSize;
    // The replacement is written into the job's settings, so it outlasts this call and later
    // lookups of the output paper see it.
    if (p.nOutPaperSize == RD_OUTPAPER_SAME2 && !RdIsUserPaperId(nPaper) &&
        RdFindPaperEntry(pCmnDc, nPaper) == nullptr && RdGetDefaultPaperId() != -1) {
        p.nOutPaperSize = RdGetDefaultPaperId();
    }
    SIZEL siz{};
    LONG al[4] = {};
    RdGetPaperSize(pCmnDc, &p, &siz, al);
    LONG pw = siz.cx - al[0] - al[2];
    LONG ph = siz.cy - al[1] - al[3];
    g->cxSheet = bPortrait ? siz.cx : siz.cy;
    g->cySheet = bPortrait ? siz.cy : siz.cx;
    g->cxPrintable = bPortrait ? pw : ph;
    g->cyPrintable = bPortrait ? ph : pw;
    LONG lResoH = p.nResoH;
    LONG m[4] = {};
    const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, ResolvedOutPaper(pCmnDc, &p));
    DeviceMargins(pCmnDc, pEntry, lResoH, m);
    LONG lResX = bPortrait ? p.nResoH : p.nResoV;
    LONG lResY = bPortrait ? p.nResoV : p.nResoH;
    LONG cxDots, cyDots;
    SheetDots(pEntry, bPortrait, lResX, lResY, g->cxSheet, g->cySheet, &cxDots, &cyDots);
    FinishGeometry(g, bPortrait, p.byRenderOption != 0, m, cxDots, cyDots);
}

// The tighter axis decides, in whole percent rounded to nearest: 2000 x 2870 into 1400 x 2000
// gives 700 and 696 per mille, both 70 after rounding. A target of 0 or less can give 0 or a
// negative value, which RdCalcScalePercent turns into 100.
LONG RdCalcFitPercent(LONG cx1, LONG cy1, LONG cx2, LONG cy2) {
    if (cx1 <= 0 || cy1 <= 0) {
        return 100;
    }
    LONG zx = (cx2 * 1000 / cx1 + 5) / 10;
    LONG zy = (cy2 * 1000 / cy1 + 5) / 10;
    return zx < zy ? zx : zy;
}

DWORD RdMulDivRound(DWORD a, DWORD b, DWORD c) {
    if (c == 0) {
        return 0;
    }
    return static_cast<DWORD>((static_cast<ULONGLONG>(a) * b + c / 2) / c);
}

LONG RdDotsToMm10Up(LONG lDots, LONG lDpi) {
    if (lDpi <= 0) {
        return 0;
    }
    // The first division gives 0.01 mm and the second rounds up to 0.1 mm: 60 dots at 600 dpi are
    // 254, and (254 + 9) / 10 = 26.
    return static_cast<LONG>((static_cast<LONGLONG>(lDots) * 2540 / lDpi + 9) / 10);
}

LONG RdGetPosterTiles(RDPDEV* pdev) {
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    if (!p->bNup) {
        return 1;
    }
    switch (p->nNup) {
    case 7:
        return 2;
    case 8:
        return 3;
    case 9:
        return 4;
    default:
        return 1;
    }
}

BOOL RdGetPaperExtent(RDPDEV* pdev, LONG nId, BOOL bOutput, LONG* pcx, LONG* pcy, LONG* palMargins) {
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    *pcx = 0;
    *pcy = 0;
    memset(palMargins, 0, 4 * sizeof(LONG));
    BOOL bMargins = FALSE;
    // These ids are not looked up in the description: their size comes from the job and their
    // margins from the fallback below.
    if ((nId & 0x1000) != 0 || (nId >= 512 && nId <= 522)) {
        SHORTSIZE siz = bOutput ? p->sizOutPaper : p->sizServerPaper;
        *pcx = siz.cx;
        *pcy = siz.cy;
    } else if (nId == RD_PAPER_USER) {
        SHORTSIZE siz = bOutput ? p->sizOutUserDefPaperMM : p->sizInUserDefPaperMM;
        *pcx = siz.cx;
        *pcy = siz.cy;
    } else {
        const CMNDCPAPERSIZE* pEntry = RdFindPaperEntry(pCmnDc, nId);
        if (pEntry == nullptr) {
            return FALSE;
        }
        *pcx = static_cast<LONG>(pEntry->nPaperWidth);
        *pcy = static_cast<LONG>(pEntry->nPaperLength);
        CMNDCMARGIN m = pEntry->rcPaperMargin;
        palMargins[0] = static_cast<LONG>(m.left);
        palMargins[1] = static_cast<LONG>(m.top);
        palMargins[2] = static_cast<LONG>(m.right);
        palMargins[3] = static_cast<LONG>(m.bottom);
        bMargins = TRUE;
    }
    // The user-paper margins come in dots, so they are converted back at the horizontal resolution
    // that they were asked for. Without a description they stay 0.
    if (!bMargins && pCmnDc != nullptr) {
        LONG al[4] = {};
        RdGetUserPaperMargins(pCmnDc, al, p->nResoH);
        for (int i = 0; i < 4; i++) {
            palMargins[i] = RdDotsToMm10Up(al[i], p->nResoH);
        }
    }
    return TRUE;
}

// Callers divide nScale by this fit percentage, so a job scale of 70 with a fit of 70 leaves 100
// percent. For the same reason the result must be above 0, and every case that cannot be computed
// gives 100.
LONG RdCalcScalePercent(RDPDEV* pdev) {
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr || RdIsSpecialPaper(pCmnDc, p) || !RdIsNupOrBooklet(p)) {
        return 100;
    }
    LONG cx = 0, cy = 0, al[4] = {};
    if (!RdGetPaperExtent(pdev, p->nPaperSize, FALSE, &cx, &cy, al)) {
        return 100;
    }
    SIZEL siz{};
    LONG alOut[4] = {};
    if (!RdGetPaperSize(pCmnDc, p, &siz, alOut)) {
        return 100;
    }
    LONG lPercent = RdCalcFitPercent(cx - al[0] - al[2], cy - al[1] - al[3], siz.cx - alOut[0] - alOut[2],
                                     siz.cy - alOut[1] - alOut[3]);
    return lPercent > 0 ? lPercent : 100;
}

VOID RdCalcFitScale(RDPDEV* pdev, LONG* plScaleX, LONG* plScaleY) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    // The sheet is measured in the orientation the layout gives it for these pages, which may
    // differ from the job's own.
    LONG o = RdGetLayoutPageOrientation(pdev) == 1 ? pLayout->nSheetForPortrait : pLayout->nSheetForLandscape;
    RDPAPERGEOM S;
    RdCalcPageGeometry(&S, pJob, static_cast<DWORD>(o));
    // Scales are in millionths (1000000 is 100 percent) but move in steps of 100: 4760 dots over
    // 6816 gives 6983, then 698300.
    LONG sx = P.cxPrintDots > 0
                  ? static_cast<LONG>(static_cast<LONGLONG>(S.cxPrintDots) * 10000 / P.cxPrintDots * 100)
                  : 1000000;
    LONG sy = P.cyPrintDots > 0
                  ? static_cast<LONG>(static_cast<LONGLONG>(S.cyPrintDots) * 10000 / P.cyPrintDots * 100)
                  : 1000000;
    LONG s = sx < sy ? sx : sy;
    *plScaleX = s;
    *plScaleY = s;
}

VOID RdCalcLayoutOrigin(RDPDEV* pdev, LONG* px, LONG* py, LONG* pcx, LONG* pcy) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    LONG x = P.xOffsetDots, y = P.yOffsetDots, cx = P.cxPrintDots, cy = P.cyPrintDots;
    if (!RdIsNupOrBooklet(p) && P.cxPrintDots > 0 && P.cyPrintDots > 0) {
        // The page is fitted to the sheet and centred between its larger margins.
        RDPAPERGEOM S;
        RdCalcPageGeometry(&S, pJob, p->nOrientation);
        LONGLONG sx = static_cast<LONGLONG>(S.cxPrintDots) * 10000 / P.cxPrintDots * 100;
        LONGLONG sy = static_cast<LONGLONG>(S.cyPrintDots) * 10000 / P.cyPrintDots * 100;
        LONGLONG s = sx < sy ? sx : sy;
        LONGLONG w = (s / 100) * P.cxPrintDots / 10000;
        LONGLONG h = (s / 100) * P.cyPrintDots / 10000;
        LONG sRight = S.cxSheetDots - S.cxPrintDots - S.xOffsetDots;
        LONG sBottom = S.cySheetDots - S.cyPrintDots - S.yOffsetDots;
        LONGLONG mx = (S.xOffsetDots > sRight ? S.xOffsetDots : sRight) * (s / 100) / 10000;
        LONGLONG my = (S.yOffsetDots > sBottom ? S.yOffsetDots : sBottom) * (s / 100) / 10000;
        // mx is added once and taken off twice before the halving, so it cancels and the page
        // lands in the middle of the sheet: sheet 4960, page 4000 and mx 100 give 100 + 760 / 2 =
        // 480, the same as (4960 - 4000) / 2.
        x = static_cast<LONG>(mx + (S.cxSheetDots - 2 * mx - w) / 2);
        y = static_cast<LONG>(my + (S.cySheetDots - 2 * my - h) / 2);
        cx = static_cast<LONG>(w);
        cy = static_cast<LONG>(h);
    }
    if (px != nullptr) {
        *px = x;
    }
    if (py != nullptr) {
        *py = y;
    }
    if (pcx != nullptr) {
        *pcx = cx;
    }
    if (pcy != nullptr) {
        *pcy = cy;
    }
}

BOOL RdSetLayoutOrigin(RDPDEV* pdev) {
    if (RdIsNupOrBooklet(RdGetPrivateDevmode(RdGetJobDevmode(pdev)))) {
        return FALSE;
    }
    LONG x = 0, y = 0;
    RdCalcLayoutOrigin(pdev, &x, &y, nullptr, nullptr);
    pdev->Xl.sPageOriginX = static_cast<SHORT>(x);
    pdev->Xl.sPageOriginY = static_cast<SHORT>(y);
    return TRUE;
}

BOOL RdSetPageOriginForPage(RDPDEV* pdev, WORD wPage) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    BOOL bSet = FALSE;
    if (pCmnDc != nullptr && !RdIsSpecialPaper(pCmnDc, p)) {
        SIZEL siz{};
        RdGetPaperSize(pCmnDc, p, &siz, nullptr);
        if (p->nOrientation != 1) {
            LONG t = siz.cx;
            siz.cx = siz.cy;
            siz.cy = t;
        }
        // Reduce mode is left out because RdCalcReducedShift does its own centring, which reaches
        // the origin through the shifts added below.
        BOOL bReduce = p->bBinding && p->nBindingMode == 1;
        if ((P.cxSheet != siz.cx || P.cySheet != siz.cy) && !p->bLayout && !bReduce) {
            bSet = RdSetLayoutOrigin(pdev);
        }
    }
    if (!bSet) {
        pdev->Xl.sPageOriginX = static_cast<SHORT>(P.xOffsetDots);
        pdev->Xl.sPageOriginY = static_cast<SHORT>(P.yOffsetDots);
    }
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    RdGetShiftOffsets(pdev, wPage, &bx, &by, &ix, &iy);
    pdev->Xl.sPageOriginX = static_cast<SHORT>(pdev->Xl.sPageOriginX + static_cast<SHORT>(ix + bx));
    pdev->Xl.sPageOriginY = static_cast<SHORT>(pdev->Xl.sPageOriginY + static_cast<SHORT>(iy + by));
    return TRUE;
}

VOID RdResetPageClip(RDPDEV* pdev) {
    // The flag and the remembered clip are cleared first so that XlSetPageClip starts with nothing
    // carried over from the page before.
    pdev->Xl.dwPageClipWritten = 0;
    memset(pdev->Xl.abClipCache, 0, sizeof(pdev->Xl.abClipCache));
    XlSetPageClip(pdev);
}

// The order matters because PCL XL operators work on the current transform: the origin goes out
// first, in unscaled dots, and the scales after it multiply each other. The clip comes last, under
// the finished transform.
VOID RdApplyPageTransform(RDPDEV* pdev, WORD wPage) {
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    RdSetPageOriginForPage(pdev, wPage);
    XlWriteSetPageOrigin(pdev);
    if (p->bScaleAuto) {
        LONG sx, sy;
        RdCalcFitScale(pdev, &sx, &sy);
        XlWriteSetPageScale(pdev, sx, sy);
    } else {
        LONG lPercent = RdCalcScalePercent(pdev);
        // The division comes before the factor 10000, so the scale moves in whole percent: nScale
        // 50 against a fit of 70 gives 71, then 710000.
        LONG s = static_cast<LONG>(static_cast<LONGLONG>(p->nScale) * 100 / (lPercent > 0 ? lPercent : 100) *
                                   10000);
        XlWriteSetPageScale(pdev, s, s);
    }
    if (p->nBindingMode == 1) {
        LONG r = RdCalcBindingShiftScale(pdev);
        XlWriteSetPageScale(pdev, r, r);
    }
    if (RdGetPosterTiles(pdev) <= 1) {
        RdResetPageClip(pdev);
    }
}
