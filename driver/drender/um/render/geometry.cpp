// Paper geometry in dots, the output sheet's geometry and the page transform of a page on its own sheet.
#include <cstring>

#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"

namespace {

// Device margins in dots (left, top, right, bottom) of a paper entry at a resolution: the entry's margins per
// resolution, else its fixed margins, else the description's user-paper margins.
VOID DeviceMargins(const CMNDCDATA* pCmnDc, const CMNDCPAPERSIZE* pEntry, LONG lDpi, LONG* pal) {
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
    if (pEntry != nullptr && pEntry->bPixelExtents) {
        for (const CMNDCPIXELEXTENT& e : pEntry->aPixelExtent) {
            if (e.dwResolution == 0) {
                break;
            }
            if (static_cast<LONG>(e.dwResolution) == lResX && *pcx < 0) {
                *pcx = static_cast<LONG>(bPortrait ? e.dwExtentX : e.dwExtentY);
            }
            if (static_cast<LONG>(e.dwResolution) == lResY && *pcy < 0) {
                *pcy = static_cast<LONG>(bPortrait ? e.dwExtentY : e.dwExtentX);
            }
        }
    }
    if (*pcx < 0) {
        *pcx = static_cast<LONG>(static_cast<LONGLONG>(cxMm10) * lResX / 254);
    }
    if (*pcy < 0) {
        *pcy = static_cast<LONG>(static_cast<LONGLONG>(cyMm10) * lResY / 254);
    }
}

// Fills the dot values of a geometry from the margins and the sheet dots; landscape offsets follow the
// landscape direction byte (0: turned so that the portrait bottom margin is the left one).
VOID FinishGeometry(RDPAPERGEOM* g, BOOL bPortrait, BOOL bTurn270, const LONG* m, LONG cxDots, LONG cyDots) {
    g->cxSheetDots = cxDots;
    g->cySheetDots = cyDots;
    LONG lHorz = bPortrait ? m[0] + m[2] : m[1] + m[3];
    LONG lVert = bPortrait ? m[1] + m[3] : m[0] + m[2];
    g->cxPrintDots = cxDots - lHorz;
    g->cyPrintDots = cyDots - lVert;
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
    FinishGeometry(g, bPortrait, p.byRenderOption == 1, m, cxDots, cyDots);
}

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
    FinishGeometry(g, bPortrait, p.byRenderOption == 1, m, cxDots, cyDots);
}

LONG RdCalcFitPercent(LONG cx1, LONG cy1, LONG cx2, LONG cy2) {
    if (cx1 <= 0 || cy1 <= 0) {
        return 100;
    }
    LONG zx = (cx2 * 1000 / cx1 + 5) / 10;
    LONG zy = (cy2 * 1000 / cy1 + 5) / 10;
    return zx < zy ? zx : zy;
}

LONG RdCalcScalePercent(RDPDEV* pdev) {
    UNREFERENCED_PARAMETER(pdev);
    // A page that is not imposed keeps its own scale: a manual zoom is nScale itself.
    // TODO(imposition): the shrink of imposed pages whose paper changes.
    return 100;
}

VOID RdCalcFitScale(RDPDEV* pdev, LONG* plScaleX, LONG* plScaleY) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    RDPAPERGEOM S;
    RdCalcPageGeometry(&S, pJob, RdGetPrivateDevmode(pJob)->nOrientation);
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

BOOL RdSetPageOriginForPage(RDPDEV* pdev, WORD wPage) {
    UNREFERENCED_PARAMETER(wPage);
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    BOOL bSet = FALSE;
    SHORT x = static_cast<SHORT>(P.xOffsetDots);
    SHORT y = static_cast<SHORT>(P.yOffsetDots);
    if (pCmnDc != nullptr && !RdIsSpecialPaper(pCmnDc, p)) {
        SIZEL siz{};
        RdGetPaperSize(pCmnDc, p, &siz, nullptr);
        if (p->nOrientation != 1) {
            LONG t = siz.cx;
            siz.cx = siz.cy;
            siz.cy = t;
        }
        BOOL bReduce = p->bBinding && p->nBindingMode == 1;
        if ((P.cxSheet != siz.cx || P.cySheet != siz.cy) && !p->bLayout && !bReduce && P.cxPrintDots > 0 &&
            P.cyPrintDots > 0) {
            // The page is centred on a sheet of another size.
            RDPAPERGEOM S;
            RdCalcPageGeometry(&S, pJob, p->nOrientation);
            LONGLONG sx = static_cast<LONGLONG>(S.cxPrintDots) * 10000 / P.cxPrintDots * 100;
            LONGLONG sy = static_cast<LONGLONG>(S.cyPrintDots) * 10000 / P.cyPrintDots * 100;
            LONGLONG s = sx < sy ? sx : sy;
            LONGLONG cx = (s / 100) * P.cxPrintDots / 10000;
            LONGLONG cy = (s / 100) * P.cyPrintDots / 10000;
            LONG sRight = S.cxSheetDots - S.cxPrintDots - S.xOffsetDots;
            LONG sBottom = S.cySheetDots - S.cyPrintDots - S.yOffsetDots;
            LONGLONG mx = (S.xOffsetDots > sRight ? S.xOffsetDots : sRight) * (s / 100) / 10000;
            LONGLONG my = (S.yOffsetDots > sBottom ? S.yOffsetDots : sBottom) * (s / 100) / 10000;
            x = static_cast<SHORT>(mx + (S.cxSheetDots - 2 * mx - cx) / 2);
            y = static_cast<SHORT>(my + (S.cySheetDots - 2 * my - cy) / 2);
            bSet = TRUE;
        }
    }
    UNREFERENCED_PARAMETER(bSet);
    // TODO(imposition): the image and binding shifts of the page are added here once they are built.
    pdev->Xl.sPageOriginX = x;
    pdev->Xl.sPageOriginY = y;
    return TRUE;
}

VOID RdResetPageClip(RDPDEV* pdev) {
    pdev->Xl.dwPageClipWritten = 0;
    memset(pdev->Xl.abClipCache, 0, sizeof(pdev->Xl.abClipCache));
    XlSetPageClip(pdev);
}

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
        LONG s = static_cast<LONG>(static_cast<LONGLONG>(p->nScale) * 100 / (lPercent > 0 ? lPercent : 100) *
                                   10000);
        XlWriteSetPageScale(pdev, s, s);
    }
    // TODO(imposition): reduced binding margins (nBindingMode 1) scale the page once the binding shift is
    // built.
    BOOL bPoster = p->bNup && (p->nNup == 7 || p->nNup == 8 || p->nNup == 9);
    if (!bPoster) {
        RdResetPageClip(pdev);
    }
}
