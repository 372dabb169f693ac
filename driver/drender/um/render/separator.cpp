// Separator pages of a composed job: the page set up from the first or last captured page and the separator
// tray, its frame and text, and the back side that keeps the next page on a new sheet.
#include "render/separator.h"

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/compose.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/jobsettings.h"

namespace {

constexpr WORD kDefaultTray = 0x7FFF;
constexpr LONG kFullScale = 1000000;

RDSEPARATORTEXTFN g_pfnSeparatorText = nullptr;

OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

BOOL KeepsLandscape() {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    return pCmnDc != nullptr && pCmnDc->Feature.nSeparatePage_Type == 2;
}

VOID BeginSeparatorSheet(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    XLSTATE& xl = pdev->Xl;
    xl.PageSetup = *pSetup;
    xl.bPageDuplex = RdIsLargePaper(pdev, pSetup) ? pSetup->nDuplex : 1;
    XlWriteBeginPage(pdev, pSetup);
}

VOID BlankSide(RDPDEV* pdev, const RDPAGESETUP* pSetup, WORD wCopies) {
    BeginSeparatorSheet(pdev, pSetup);
    XlWriteEndPage(pdev, wCopies);
    RdResetPageState(pdev);
}

// The page setup of record i, or the current one when the job has no records.
RDPAGESETUP SetupOf(RDPDEV* pdev, BOOL bLast) {
    const auto* pRecords = static_cast<const PAGEREC*>(pdev->Xl.pPageRecords);
    LONG n = pRecords != nullptr ? pdev->Xl.cPageRecords : 0;
    RDPAGESETUP setup;
    if (n > 0) {
        const PAGEREC& r = pRecords[bLast ? n - 1 : 0];
        RdApplyRecord(pdev, &r, FALSE);
        setup = r.PageSetup;
    } else {
        RdGetPageSetup(pdev, &setup);
    }
    return setup;
}

} // namespace

VOID RdSetSeparatorTextWriter(RDSEPARATORTEXTFN pfn) {
    g_pfnSeparatorText = pfn;
}

VOID RdGetSeparatorArea(RDPDEV* pdev, LONG* px, LONG* py, LONG* pcx, LONG* pcy) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    LONG nOrientation = RdGetPrivateDevmode(pJob)->nOrientation;
    RDPAPERGEOM g;
    RdCalcPageGeometry(&g, pJob, static_cast<DWORD>(nOrientation));
    LONG W, H, PW, PH, L, T;
    if (nOrientation == 1) {
        W = g.cxSheetDots;
        H = g.cySheetDots;
        PW = g.cxPrintDots;
        PH = g.cyPrintDots;
        L = g.xOffsetDots;
        T = g.yOffsetDots;
    } else {
        W = g.cySheetDots;
        H = g.cxSheetDots;
        PW = g.cyPrintDots;
        PH = g.cxPrintDots;
        L = g.yOffsetDots;
        T = g.xOffsetDots;
    }
    LONG R = W - PW - L;
    LONG B = H - PH - T;
    *px = L;
    *py = T;
    *pcx = W - 2 * (L > R ? L : R);
    *pcy = H - 2 * (T > B ? T : B);
}

LONG RdPrintSeparatorPage(RDPDEV* pdev, WORD wCopies, LONG /*bodyEnd*/, BOOL bAtEnd, BOOL bLastCopy) {
    XLSTATE& xl = pdev->Xl;
    xl.bInsertedPage = 1;
    const OEMDEV* p = JobOem(pdev);
    BOOL bDuplex = p->nDuplex != 1;
    if (bAtEnd) {
        // The separator starts a new sheet.
        RDPAGESETUP last = SetupOf(pdev, TRUE);
        if (bDuplex && RdIsLargePaper(pdev, &last) && RdIsOddSide(pdev)) {
            BlankSide(pdev, &last, wCopies);
        }
    }
    RDPAGESETUP setup = SetupOf(pdev, bAtEnd);
    xl.dwPageMarks = 0;
    p = JobOem(pdev);
    BOOL bDuplexable = RdIsLargePaper(pdev, &setup);
    COVERPRINTER cover = p->CoverPrinter;
    setup.nDefaultSource =
        static_cast<WORD>(cover.nSeparatorTray) == kDefaultTray ? p->nDefaultSource : cover.nSeparatorTray;
    BOOL bKeepLandscape = KeepsLandscape();
    if (!bKeepLandscape) {
        setup.nOrientation = 1;
        setup.bRotate180 = 0;
    }

    BeginSeparatorSheet(pdev, &setup);
    LONG x = 0, y = 0, w = 0, h = 0;
    RdGetSeparatorArea(pdev, &x, &y, &w, &h);
    if (bKeepLandscape && setup.nOrientation != 1) {
        LONG t = w;
        w = h;
        h = t;
        t = x;
        x = y;
        y = t;
    }
    XlWriteSetPageDefaultCTM(pdev);
    xl.sPageOriginX = static_cast<SHORT>(x);
    xl.sPageOriginY = static_cast<SHORT>(y);
    XlWriteSetPageOrigin(pdev);
    XlWriteSetPageScale(pdev, kFullScale, kFullScale);
    XlWriteSetBrushSource(pdev, nullptr, 0, 0, 0, 0, TRUE);
    XLBOX16 box = {0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)};
    XlWriteRectanglePath(pdev, 2, &box);
    XlWritePaintPath(pdev);
    if (g_pfnSeparatorText != nullptr) {
        g_pfnSeparatorText(pdev, 0, 0, w, h, bAtEnd);
    }
    XlWriteEndPage(pdev, 1);
    RdResetPageState(pdev);

    // The back side: blank, so that what follows starts a new sheet; the trailer of the last copy has none.
    // The printer puts the next duplex page on the back by itself, so the back is printed, not only
    // counted, whoever draws the separator.
    if (bDuplex && bDuplexable && (!bAtEnd || !bLastCopy)) {
        BlankSide(pdev, &setup, 1);
    }
    xl.bInsertedPage = 0;
    return 1;
}
