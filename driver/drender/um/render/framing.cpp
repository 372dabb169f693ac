// Document and page framing: the PJL job header and the PCL XL session at the first page, a page description
// per page, and the end of the job. The capture decision is taken at the session start.
#include <cstdio>
#include <cstring>

#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "pclxl/xltext.h"
#include "pjl/pjljob.h"
#include "render/description.h"
#include "render/compose.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/overlay.h"
#include "render/tabpaper.h"

namespace {

const OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

BOOL IsApplyingForm(const OEMDEV* p) {
    return RdIsOverlayPrinting(p) && static_cast<WORD>(p->nFormListPos) != 0xFFFF;
}

BOOL DriverCollates(RDPDEV* pdev) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr || !pCmnDc->Feature.fgCollate || !RdIsCollatedCopies(pdev)) {
        return FALSE;
    }
    const DEVOPTION* pOpt = &RdGetDevmodeExtra(RdGetJobDevmode(pdev))->DevOption;
    const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
    return !RdIsHddEnabled(pTable, pOpt) && !RdIsMemoryCardEnabled(pTable, pOpt);
}

VOID WriteStreamHeader(RDPDEV* pdev) {
    const CMNDCDATA* p = RdGetCmnDevCap();
    CHAR szHeader[64];
    INT cch = snprintf(szHeader, sizeof(szHeader), ") HP-PCL XL;%d;%d;\n", p ? p->nDevInfo_PDLTypeMajor : 2,
                       p ? p->nDevInfo_PDLTypeMinor : 1);
    RdWriteOutput(pdev, szHeader, static_cast<DWORD>(cch));
}

// Starts the session at the first page of the render context.
VOID StartSession(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    OEMDEV* pOem = RdGetPrivateDevmode(pJob);
    if (RdIsNupOrBooklet(pOem)) {
        // The job turns to the orientation of its sheets.
        pOem->nOrientation = static_cast<BYTE>(RdGetSheetOrientation(pdev));
        RDDEVICE& dev = pdev->Device;
        RdCalcPaperGeometry(&dev.Geom, dev.alZero15068, pJob, pOem->nOrientation);
        dev.GeomA = dev.Geom;
        dev.GeomB = dev.Geom;
    }
    if (!xl.bSessionHeader) {
        // A job carried across a settings change keeps capturing, or not, as it began.
        xl.bCapture = RdCaptureReason(pdev) != 0 ? 1 : 0;
        xl.bPerPageFonts = RdPerPageFontsNeeded(pdev);
    }
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    if (list.pRecords == nullptr) {
        list.pRecords = static_cast<BYTE*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, RD_DOWNLOAD_RECORDS * RD_DOWNLOAD_RECORD_SIZE));
        list.cRecords = 0;
        list.iNextSlot = 0;
        list.sCurFont = -1;
        list.sCurPage = -1;
        RdSetDownloadList(pdev, list);
    }
    if (xl.bCapture && !RdCreateCaptureStores(pdev)) {
        // A job that must be composed is not printed without its composition: it fails as a whole.
        xl.bCapture = 0;
        pdev->Device.dwSpoolError = xl.dwComposeError;
        pdev->Device.dwState |= RDST_FAILED;
    }
    if (xl.bSessionHeader) {
        return;
    }
    PjlStartJob(pdev);
    WriteStreamHeader(pdev);
    XlWriteBeginSession(pdev);
    XlWriteOpenDataSource(pdev);
    if (xl.bCapture && xl.pJobStore != nullptr && !RdCloseSessionRecord(pdev, PAGEREC_PROLOGUE)) {
        xl.dwComposeError = ERROR_NOT_ENOUGH_MEMORY;
    }
    xl.bSessionHeader = 1;
}

VOID StartPage(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    if (xl.bCapture) {
        // The page's bytes and settings are kept; the composition writes its frame.
        XlResetBrushCache(pdev);
        xl.sPatternId = -1;
        RdGetPageSetup(pdev, &xl.PageSetup);
        XlGetPageOrientation(pdev, &xl.PageSetup);
        xl.bPageDuplex = RdIsLargePaper(pdev, &xl.PageSetup) ? xl.PageSetup.nDuplex : 1;
        if (RdIsNupOrBooklet(RdGetPrivateDevmode(pJob))) {
            xl.wNupPagesPlaced++;
        }
        xl.dwPageMarks = 0;
        XlSetPageClip(pdev);
        XlUpdateClipMode(pdev, 0);
        XlUpdateFillMode(pdev, 0);
        XlUpdateRop(pdev, 0, 0xCC);
        return;
    }
    if (RdIsNupOrBooklet(RdGetPrivateDevmode(pJob))) {
        const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
        if (xl.wNupPagesPlaced % pLayout->cPages == 0) {
            // A new sheet; a page kept for post replay goes before it.
            if (RdTabHooksOn()) {
                RdReplayTabPost(pdev);
            }
            RDPAGESETUP setup{};
            RdGetPageSetup(pdev, &setup);
            XlWriteBeginPage(pdev, &setup);
        }
        RdImposeNupPage(pdev, pJob, xl.wNupPagesPlaced);
        xl.wNupPagesPlaced++;
    } else {
        // One page per sheet; a page kept for post replay goes before it.
        if (RdTabHooksOn()) {
            RdReplayTabPost(pdev);
        }
        XlBeginPage(pdev);
        xl.bSheetOpen = 1;
        RdApplyPageTransform(pdev, xl.wNupPagesPlaced);
    }
    memset(&xl.PageSetup, 0, sizeof(xl.PageSetup));
    xl.dwPageMarks = 0;
    XlSetPageClip(pdev);
    XlUpdateClipMode(pdev, 0);
    XlUpdateFillMode(pdev, 0);
    XlUpdateRop(pdev, 0, 0xCC);
}

// Makes band i the current band and reports its origin.
VOID SelectBand(RDPDEV* pdev, DWORD i, POINTL* pptl) {
    RDDEVICE& dev = pdev->Device;
    dev.iBand = i;
    RDBAND band = dev.aBands[i < RDBAND_MAX ? i : 0];
    dev.xBandOrigin = band.x;
    dev.yBandOrigin = band.y;
    if (pptl != nullptr) {
        pptl->x = band.x;
        pptl->y = band.y;
    }
}

VOID EndPage(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    if (xl.bCapture) {
        RdEndCapturedPage(pdev);
    } else if (RdIsNupOrBooklet(p)) {
        BYTE bBorder = RdIsBooklet(p) ? p->bBookletBorder : p->bNupBorder_ui;
        if (bBorder == 1) {
            RdDrawNupBorder(pdev, pJob, xl.wNupPagesPlaced);
        }
        if (xl.wNupPagesPlaced % RdGetNupLayout(pdev)->cPages == 0) {
            RdEndSheet(pdev);
        }
    } else {
        RdEndSheet(pdev);
    }
    RdResetPageState(pdev);
}

// A form-creation job's end: its first page record into the form file. TRUE also when there is nothing to
// write because the job was stopped or aborted (the form file is then cut off when the context ends).
BOOL WriteForm(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    if (xl.bOutputOff || RdIsOutputFailed(pdev)) {
        return TRUE;
    }
    auto* pRecords = static_cast<PAGEREC*>(xl.pPageRecords);
    if (pRecords == nullptr || xl.cPageRecords < 1) {
        // A job without a page leaves no form.
        RdReleaseFormFile(pdev);
        return TRUE;
    }
    return RdWriteOverlayForm(pdev, &pRecords[0]);
}

// The end of a captured job: its records replayed as the composed job. Whatever fails, the job ends with
// CloseDataSource, EndSession and the trailer, and the failure is kept for DrvEndDoc.
VOID ComposeCapturedJob(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    BOOL bEnded = FALSE;
    if (!xl.bNoCompose && xl.pJobStore != nullptr) {
        if (!RdCloseSessionRecord(pdev, PAGEREC_EPILOGUE) && xl.dwComposeError == 0) {
            xl.dwComposeError = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (xl.dwComposeError == 0 && RdIsCreatingForm(JobOem(pdev))) {
            // The job's first page becomes the form file's body; nothing goes to the printer.
            xl.bCapture = 0;
            bEnded = TRUE;
            if (!WriteForm(pdev)) {
                xl.dwComposeError = ERROR_WRITE_FAULT;
            }
        } else if (xl.dwComposeError == 0) {
            bEnded = RdComposeJob(pdev);
        } else {
            // Pages were lost while capturing: the job is not printed cut, only opened and ended.
            xl.bCapture = 0;
            RdReplayPrologue(pdev);
        }
    }
    xl.bCapture = 0;
    if (!bEnded && !xl.bNoCompose) {
        XlWriteCloseDataSource(pdev);
        XlWriteEndSession(pdev);
        PjlEndJob(pdev);
        if (xl.dwComposeError == 0) {
            xl.dwComposeError = ERROR_WRITE_FAULT;
        }
    }
    RdFreeIfSet(xl.pSessionRecords);
    RdFreeIfSet(xl.pPageRecords);
    xl.pSessionRecords = nullptr;
    xl.pPageRecords = nullptr;
    xl.cSessionRecords = 0;
    xl.cPageRecords = 0;
    xl.bFirstRecordPrologue = 0;
    RdDestroyPageStore(static_cast<PAGESTORE*>(xl.pPageStore));
    RdDestroyPageStore(static_cast<PAGESTORE*>(xl.pJobStore));
    xl.pPageStore = nullptr;
    xl.pJobStore = nullptr;
    RdSetOutputSides(pdev, 0);
}

VOID EndJob(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    OEMDEV* pOem = RdGetPrivateDevmode(pJob);
    // A tab bracket the application left open ends with the job.
    RdEndTabBrackets(pdev);
    if (xl.bCapture) {
        RdResetPageStore(static_cast<PAGESTORE*>(xl.pPageStore), TRUE);
        if (!RdIsPageEnded(pdev)) {
            RdEndCapturedPage(pdev);
        }
    } else if (RdIsNupOrBooklet(pOem) && xl.bSheetOpen) {
        // A sheet still open (partly filled, or its last page never sent) ends with the job.
        RdEndSheet(pdev);
    } else if (!RdIsPageEnded(pdev) && xl.bSheetOpen) {
        // The page a document started but never sent is ended as it stands.
        XlEndPageJobCopies(pdev);
        RdResetPageState(pdev);
    }
    if (RdTabHooksOn()) {
        RdEmitTabProcPost(pdev);
    }
    RdFreeDownloadFonts(pdev);
    RdReleaseDownloadList(pdev);
    XlWriteCloseDataSource(pdev);
    XlWriteEndSession(pdev);
    PjlEndJob(pdev);
    RdSetPageSides(pdev, 0);
    xl.bSheetOpen = 0;
    xl.bSheetBreak = 0;
    if (xl.bCapture) {
        ComposeCapturedJob(pdev);
    }
    xl.wNupPagesPlaced = 0;
    RdSetOutputSides(pdev, 0);
    // The job's orientation is the pages' own again.
    pOem->nOrientation = static_cast<BYTE>(RdGetLayoutPageOrientation(pdev));
    xl.wLayoutMarker = 0;
    xl.bLayoutOrientation = 0;
    xl.pNupOrder = nullptr;
}

} // namespace

LONG RdCaptureReason(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    COVERPRINTER cover = p->CoverPrinter;
    LONG nReason = 0;
    if (p->bStopBlankPaper) {
        nReason = 1;
    } else if (RdIsFrontCoverOn(p) && p->nFrontCoverMode != 0) {
        nReason = 2;
    } else if (RdIsBackCoverOn(p) && p->nBackCoverMode != 0) {
        nReason = 3;
    } else if (RdIsSeparatorPageOn(p) && cover.nSeparatorMode != 0) {
        nReason = 4;
    } else if (RdIsOhpInterleave(p) && p->nOHPMode != 0) {
        nReason = 5;
    } else if (RdIsBooklet(p)) {
        nReason = 6;
    } else if (RdIsCreatingForm(p)) {
        nReason = 7;
    } else if (IsApplyingForm(p)) {
        nReason = 8;
    } else if (DriverCollates(pdev)) {
        nReason = 9;
    } else if (pCmnDc != nullptr && !pCmnDc->Feature.fgCollate && RdIsCollatedCopies(pdev)) {
        nReason = 10;
    } else if (p->bNup && (p->nNup == 7 || p->nNup == 8 || p->nNup == 9)) {
        nReason = 11;
    }
    if (nReason == 0 && pCmnDc != nullptr && pCmnDc->Feature.fgChkBlankRatio && p->bChkBlankRatio) {
        nReason = 12;
    }
    return nReason;
}

BOOL RdPerPageFontsNeeded(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    COVERPRINTER cover = p->CoverPrinter;
    return (RdIsOhpInterleave(p) && p->nOHPMode != 0) || RdIsBooklet(p) ||
           (RdIsCollatedCopies(pdev) && RdIsSeparatorPageOn(p) && cover.nSeparatorMode == 1) ||
           RdIsCreatingForm(p) || IsApplyingForm(p) || p->bStopBlankPaper || DriverCollates(pdev) ||
           (pCmnDc != nullptr && !pCmnDc->Feature.fgCollate && RdIsCollatedCopies(pdev)) ||
           (p->bNup && (p->nNup == 7 || p->nNup == 8 || p->nNup == 9));
}

VOID RdStartDoc(RDPDEV* pdev, LPCWSTR pwszDocName, DWORD dwJobId) {
    RDDEVICE& dev = pdev->Device;
    if (pwszDocName != nullptr) {
        WCHAR szName[260] = {};
        lstrcpynW(szName, pwszDocName, 260);
        for (INT i = 0; szName[i]; ++i) {
            if (szName[i] == u'\n') {
                szName[i] = 0;
                break;
            }
        }
        memcpy(dev.szDocName, szName, sizeof(szName));
    }
    if (dwJobId != 0) {
        pdev->Xl.dwKeptJobId = dwJobId;
    }
    dev.dwJobId = dwJobId;
}

VOID RdCountPageStart(RDPDEV* pdev) {
    pdev->Device.cPagesContext++;
    pdev->Device.cPagesJob++;
    pdev->Device.cPagesAll++;
}

VOID RdBeginSession(RDPDEV* pdev) {
    StartSession(pdev);
    pdev->Device.dwState |= RDST_SESSION;
}

VOID RdBeginPage(RDPDEV* pdev) {
    StartPage(pdev);
    pdev->Device.dwState |= RDST_PAGE;
}

VOID RdFinishPage(RDPDEV* pdev) {
    EndPage(pdev);
    pdev->Device.dwState = (pdev->Device.dwState & ~RDST_PAGE) | RDST_PAGEENDED;
}

VOID RdFinishJob(RDPDEV* pdev) {
    EndJob(pdev);
    pdev->Device.dwState &= ~RDST_SESSION;
}

VOID RdEndSheet(RDPDEV* pdev) {
    if (RdTabHooksOn()) {
        RdFlushTabProc(pdev);
    }
    XlEndPageJobCopies(pdev);
    RdResetPageState(pdev);
    pdev->Xl.bSheetOpen = 0;
    pdev->Xl.bSheetBreak = 0;
}

VOID RdResetPageState(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    if (p->nFontDownLoad == 2) {
        RdFreeDownloadFonts(pdev);
    }
    RdResetXlGraphicsState(pdev);
    XlResetCharTransformCache(pdev, RdGetNupMode(p) != 0);
    // Each page selects its font again.
    pdev->Xl.dwLastFontId = 0;
    memset(pdev->Xl.abLastFont, 0, sizeof(pdev->Xl.abLastFont));
}

VOID RdFreeDownloadRecord(DLFONTREC* pRec) {
    if (pRec->ppPages != nullptr) {
        for (WORD p = 0; p < pRec->cPages; ++p) {
            if (pRec->ppPages[p] != nullptr) {
                HeapFree(GetProcessHeap(), 0, pRec->ppPages[p]->pAssigned);
                HeapFree(GetProcessHeap(), 0, pRec->ppPages[p]);
            }
        }
        HeapFree(GetProcessHeap(), 0, pRec->ppPages);
    }
    memset(pRec, 0, sizeof(*pRec));
}

VOID RdFreeDownloadFonts(RDPDEV* pdev) {
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    auto* pRecords = reinterpret_cast<DLFONTREC*>(list.pRecords);
    if (pRecords != nullptr && list.cRecords > 0) {
        // The selected font may be one of them: the next string selects its font again.
        pdev->Xl.dwLastFontId = 0;
        memset(pdev->Xl.abLastFont, 0, sizeof(pdev->Xl.abLastFont));
        XlWriteEndChar(pdev);
        for (WORD i = 0; i < list.cRecords; ++i) {
            for (WORD p = 0; p < pRecords[i].cPages; ++p) {
                XlWriteRemoveFont(pdev, pRecords[i].szName);
            }
            RdFreeDownloadRecord(&pRecords[i]);
        }
    }
    list.cRecords = 0;
    list.iNextSlot = 0;
    list.sCurFont = -1;
    list.sCurPage = -1;
    RdSetDownloadList(pdev, list);
}

VOID RdStartPageFrame(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    if (dev.bBanding) {
        return;
    }
    if (dev.cPagesContext == 1) {
        RdBeginSession(pdev);
    }
    RdBeginPage(pdev);
    SelectBand(pdev, 0, nullptr);
}

VOID RdSendPageFrame(RDPDEV* pdev) {
    if (!pdev->Device.bBanding) {
        RdFinishPage(pdev);
        RdFlushOutput(pdev);
    }
}

VOID RdEndDoc(RDPDEV* pdev, FLONG fl) {
    if (fl == ED_ABORTDOC) {
        RdAbortOutput(pdev);
    }
    pdev->Xl.bSessionHeader = 0;
    pdev->Xl.dwKeptJobId = 0;
    if (RdIsSessionOpen(pdev)) {
        RdFinishJob(pdev);
    }
    RdFlushOutput(pdev);
    XLSTATE& xl = pdev->Xl;
    if (xl.dwComposeError != 0) {
        // The composed job was written as far as it went and ended; DrvEndDoc reports the failure.
        if ((pdev->Device.dwState & RDST_FAILED) == 0) {
            pdev->Device.dwSpoolError = xl.dwComposeError;
            pdev->Device.dwState |= RDST_FAILED;
        }
        xl.dwComposeError = 0;
    }
}

BOOL RdStartBanding(RDPDEV* pdev, POINTL* pptl) {
    SelectBand(pdev, 0, pptl);
    return TRUE;
}

BOOL RdNextBand(RDPDEV* pdev, POINTL* pptl) {
    RDDEVICE& dev = pdev->Device;
    if (dev.iBand == 0) {
        if (dev.cPagesContext == 1 && !RdIsSessionOpen(pdev)) {
            RdBeginSession(pdev);
        }
        RdBeginPage(pdev);
    }
    DWORD iNext = dev.iBand + 1;
    if (iNext >= dev.cBands) {
        RdFinishPage(pdev);
        RdFlushOutput(pdev);
        if (pptl != nullptr) {
            pptl->x = -1;
            pptl->y = -1;
        }
        dev.iBand = 0;
        return TRUE;
    }
    SelectBand(pdev, iNext, pptl);
    return TRUE;
}
