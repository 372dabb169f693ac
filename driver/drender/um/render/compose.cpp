// Composition of a captured job: the records of the pages replayed in sheet order with their covers, blank
// backs and driver-made copies, and the page end while capturing.
#include "render/compose.h"

#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/jobsettings.h"
#include "render/overlay.h"
#include "render/separator.h"
#include "render/sink.h"
#include "render/tabpaper.h"

namespace {

// Cover tray value that means "use the job's own paper source"; CoverTray resolves it.
constexpr WORD kDefaultTray = 0x7FFF;

// Applying a record changes what these settings hold, so values read through the pointer belong to
// the record applied last. Read them again after RdApplyRecord, or copy them first.
OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

// Blocks come back zeroed, or null on failure, and must be released with Free, which accepts null.
VOID* Alloc(SIZE_T cb) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb);
}

VOID Free(VOID* pv) {
    if (pv != nullptr) {
        HeapFree(GetProcessHeap(), 0, pv);
    }
}

PAGEREC* Records(RDPDEV* pdev) {
    return static_cast<PAGEREC*>(pdev->Xl.pPageRecords);
}

// A negative count or a missing list counts as no records, so callers can index up to the result
// without a test of their own.
LONG RecordCount(RDPDEV* pdev) {
    LONG n = pdev->Xl.cPageRecords;
    return n > 0 && pdev->Xl.pPageRecords != nullptr ? n : 0;
}

// Keeps the first error of a composition, so a later failure caused by it cannot hide the reason.
// An error of 0 is stored as a write fault, since 0 in the field means that nothing failed. The
// FALSE result lets callers return the call directly.
BOOL Fail(RDPDEV* pdev, DWORD dwError) {
    if (pdev->Xl.dwComposeError == 0) {
        pdev->Xl.dwComposeError = dwError != 0 ? dwError : static_cast<DWORD>(ERROR_WRITE_FAULT);
    }
    return FALSE;
}

// Whether a page setup can be printed on the back of its sheet.
BOOL Duplexable(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    return RdIsLargePaper(pdev, pSetup);
}

BOOL IsDuplex(RDPDEV* pdev) {
    return JobOem(pdev)->nDuplex == 2;
}

VOID ClearLayoutMarker(RDPDEV* pdev) {
    pdev->Xl.wLayoutMarker = 0;
}

// The sheet a page is written on begins: its setup becomes the writer's current one.
VOID BeginSheet(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    XLSTATE& xl = pdev->Xl;
    xl.PageSetup = *pSetup;
    // A page that cannot be printed on the back counts as single-sided (1), whatever its setup
    // asks for. This and the current setup are stored before the page is begun.
    xl.bPageDuplex = Duplexable(pdev, pSetup) ? pSetup->nDuplex : 1;
    XlWriteBeginPage(pdev, pSetup);
}

BOOL Replay(RDPDEV* pdev, const PAGEREC* pRecord, BYTE* pbBuffer, DWORD cbBuffer) {
    if (!RdReplayRecord(pdev, pRecord, pbBuffer, cbBuffer, nullptr)) {
        // A failed replay has two possible causes: if the output has failed, the spool error is
        // kept, otherwise the stored bytes could not be read.
        return Fail(pdev, RdIsOutputFailed(pdev) ? RdGetSpoolError(pdev) : ERROR_READ_FAULT);
    }
    return TRUE;
}

// ---- Covers ----------------------------------------------------------------------------------------------

SHORT CoverTray(const OEMDEV* p, SHORT nTray) {
    // Compared as an unsigned 16-bit value, the type of the constant.
    return static_cast<WORD>(nTray) == kDefaultTray ? p->nDefaultSource : nTray;
}

// A record's setup as a cover: the cover tray and the orientation of the composed page.
RDPAGESETUP CoverSetup(RDPDEV* pdev, const PAGEREC* pRecord, SHORT nTray, BOOL bLayoutOrientation) {
    // Works on a copy, so the record keeps its own tray and orientation for the other passes.
    RDPAGESETUP setup = pRecord->PageSetup;
    setup.nDefaultSource = CoverTray(JobOem(pdev), nTray);
    if (bLayoutOrientation) {
        setup.nOrientation = static_cast<BYTE>(RdGetLayoutPageOrientation(pdev));
    }
    return setup;
}

// Cover pages first..end-1, each on its own side, from the cover tray and never N-up.
BOOL PrintCoverPages(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG first, LONG end,
                     SHORT nTray, BOOL bBothSides) {
    PAGEREC* pRecords = Records(pdev);
    for (LONG i = first; i < end; i++) {
        // The geometry is not refreshed here because it is worked out just below with the
        // orientation of the layout instead of the page's own.
        RdApplyRecord(pdev, &pRecords[i], FALSE);
        OEMDEV* p = JobOem(pdev);
        p->nOrientation = static_cast<BYTE>(RdGetLayoutPageOrientation(pdev));
        RDDEVICE& dev = pdev->Device;
        RdCalcPaperGeometry(&dev.Geom, dev.alZero15068, RdGetJobDevmode(pdev), p->nOrientation);
        dev.GeomA = dev.Geom;
        dev.GeomB = dev.Geom;
        // The N-up settings are cleared in the job itself, before the page transform is applied,
        // so that a cover fills its side even in an N-up job.
        p->bNup = 0;
        p->nNup = 0;
        pdev->Xl.dwPageMarks = 0;
        RDPAGESETUP setup = CoverSetup(pdev, &pRecords[i], nTray, TRUE);
        BeginSheet(pdev, &setup);
        pdev->Xl.bSheetOpen = 1;
        RdApplyPageTransform(pdev, pdev->Xl.wNupPagesPlaced);
        RdOverlayHook(pdev, 0);
        if (!Replay(pdev, &pRecords[i], pbBuffer, cbBuffer)) {
            return FALSE;
        }
        RdOverlayHook(pdev, 1);
        XlWriteEndPage(pdev, wCopies);
        pdev->Xl.bSheetOpen = 0;
        // An odd side means that the back of the sheet is still open. It is left for the next
        // cover page if that page can be printed there, otherwise it is filled with a blank. With
        // a single cover page there is no next one, so its back is blank.
        if (bBothSides && IsDuplex(pdev) && Duplexable(pdev, &setup) && RdIsOddSide(pdev)) {
            BOOL bBlank = TRUE;
            if (i + 1 < end) {
                RDPAGESETUP next = CoverSetup(pdev, &pRecords[i + 1], nTray, TRUE);
                bBlank = !Duplexable(pdev, &next);
            }
            if (bBlank) {
                RdWriteBlankPage(pdev, &setup, wCopies);
            }
        }
        RdResetPageState(pdev);
    }
    return TRUE;
}

BOOL ComposeFrontCover(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                       LONG frontN) {
    // Mode 1 inserts a blank cover, mode 2 prints one page on it and mode 3 prints on both of its
    // sides. frontN is the number of records the cover uses, as worked out by RdComposeJob.
    OEMDEV* p = JobOem(pdev);
    if (!RdIsFrontCoverOn(p)) {
        return TRUE;
    }
    BYTE nMode = p->nFrontCoverMode;
    SHORT nTray = p->nFrontCoverTray;
    // In mode 1 frontN is 0, so this prints nothing and the blank cover is made below.
    if (!PrintCoverPages(pdev, pbBuffer, cbBuffer, wCopies, 0, frontN, nTray, nMode == 3)) {
        return FALSE;
    }
    PAGEREC* pRecords = Records(pdev);
    if (nMode == 1 && frontN < cRecords) {
        // A blank cover has no record of its own, so it borrows the setup of the first body page,
        // which is why one must exist. On a duplex job a second blank closes the back, so the body
        // starts on a new sheet.
        RDPAGESETUP setup = CoverSetup(pdev, &pRecords[frontN], nTray, FALSE);
        RdWriteBlankPage(pdev, &setup, wCopies);
        if (IsDuplex(pdev) && Duplexable(pdev, &setup) && RdIsOddSide(pdev)) {
            RdWriteBlankPage(pdev, &setup, wCopies);
        }
    } else if ((nMode == 2 || (nMode == 3 && frontN == 1)) && frontN > 0 && IsDuplex(pdev)) {
        RDPAGESETUP setup = CoverSetup(pdev, &pRecords[frontN - 1], nTray, TRUE);
        if (Duplexable(pdev, &setup)) {
            RdWriteBlankPage(pdev, &setup, wCopies);
        }
    }
    return TRUE;
}

BOOL ComposeBackCover(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                      LONG nBackMode, LONG bodyEnd, BOOL bMore) {
    // The mode comes from the caller and not from the settings, because RdComposeJob turns mode 3
    // into 2 when just one page is left for the cover.
    OEMDEV* p = JobOem(pdev);
    if (!RdIsBackCoverOn(p) || nBackMode < 1 || nBackMode > 3) {
        return TRUE;
    }
    PAGEREC* pRecords = Records(pdev);
    // With a back cover but no body, bodyEnd can be 0; the first record then supplies the setup.
    LONG last = bodyEnd - 1 > 0 ? bodyEnd - 1 : 0;
    SHORT nTray = p->nBackCoverTray;
    // The body ends its sheet.
    RDPAGESETUP setup = pRecords[last].PageSetup;
    setup.nOrientation = static_cast<BYTE>(RdGetLayoutPageOrientation(pdev));
    // The body's setup is put in force before the sides are tested, and an open back is filled, so
    // the cover gets a sheet of its own.
    RdSetPageSetup(pdev, &setup);
    if (IsDuplex(pdev) && Duplexable(pdev, &setup) && RdIsOddSide(pdev)) {
        RdWriteBlankPage(pdev, &setup, wCopies);
    }
    if (nBackMode == 2 && bodyEnd <= cRecords - 1) {
        // The inside of the cover sheet stays blank; the cover page prints on its outside.
        RDPAGESETUP inside = CoverSetup(pdev, &pRecords[bodyEnd], nTray, TRUE);
        // Writing the blank first puts the cover page on the second side, facing outwards. The
        // test above makes sure that the record at bodyEnd exists.
        RdSetPageSetup(pdev, &inside);
        if (IsDuplex(pdev) && Duplexable(pdev, &inside)) {
            RdWriteBlankPage(pdev, &inside, wCopies);
        }
    } else if (nBackMode == 1) {
        // A blank back cover takes its setup from the last body page. Its own back is written only
        // if something follows, as a last sheet can end on its front.
        RDPAGESETUP cover = CoverSetup(pdev, &pRecords[last], nTray, TRUE);
        RdWriteBlankPage(pdev, &cover, wCopies);
        if (IsDuplex(pdev) && Duplexable(pdev, &cover) && bMore && RdIsOddSide(pdev)) {
            RdWriteBlankPage(pdev, &cover, wCopies);
        }
    }
    // In mode 1 bodyEnd equals the record count, so the range is empty and nothing more is
    // printed.
    return PrintCoverPages(pdev, pbBuffer, cbBuffer, wCopies, bodyEnd, cRecords, nTray, nBackMode == 3);
}

// The paper geometry follows the job's settings.
VOID RefreshGeometry(RDPDEV* pdev) {
    // GeomA and GeomB are kept equal to the fresh geometry; a change here also belongs in
    // PrintCoverPages, which does the same with another orientation.
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    RDDEVICE& dev = pdev->Device;
    RdCalcPaperGeometry(&dev.Geom, dev.alZero15068, pJob, RdGetPrivateDevmode(pJob)->nOrientation);
    dev.GeomA = dev.Geom;
    dev.GeomB = dev.Geom;
}

// A header separator page: the first page's settings applied and the geometry refreshed (only refreshed
// when the job has no pages).
VOID HeaderSeparator(RDPDEV* pdev, WORD wCopies, LONG cRecords, LONG bodyEnd) {
    if (cRecords > 0) {
        RdApplyRecord(pdev, &Records(pdev)[0], TRUE);
    } else {
        RefreshGeometry(pdev);
    }
    ClearLayoutMarker(pdev);
    RdPrintSeparatorPage(pdev, wCopies, bodyEnd, FALSE, FALSE);
}

// ---- Settings comparisons --------------------------------------------------------------------------------

BOOL SamePaper(const OEMDEV* a, const OEMDEV* b) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    SHORT idA = 0, idB = 0;
    PAPERINFO pa{}, pb{};
    BOOL bA = RdGetPaperInfo(pCmnDc, a, nullptr, &idA, &pa, nullptr);
    BOOL bB = RdGetPaperInfo(pCmnDc, b, nullptr, &idB, &pb, nullptr);
    // Three cases: if just one paper is known they differ, if neither is known the raw size
    // numbers decide, and if both are known the id and the measured size must agree. The size
    // counts too, so equal ids with different dimensions are different paper.
    if (bA != bB) {
        return FALSE;
    }
    if (!bA) {
        return a->nPaperSize == b->nPaperSize && a->nOutPaperSize == b->nOutPaperSize;
    }
    return idA == idB && pa.cx == pb.cx && pa.cy == pb.cy;
}

} // namespace

// ---- Capture ---------------------------------------------------------------------------------------------

BOOL RdCreateCaptureStores(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    // Stores that already exist are kept, so a repeated call creates only what is lacking. The
    // page store lives in memory and the job store in a file.
    if (xl.pPageStore == nullptr) {
        xl.pPageStore = RdCreatePageStore(RdGetJobId(pdev), PAGESTORE_MEMORY);
    }
    if (xl.pJobStore == nullptr) {
        xl.pJobStore = RdCreatePageStore(RdGetJobId(pdev), PAGESTORE_FILE);
    }
    if (xl.pPageStore == nullptr || xl.pJobStore == nullptr) {
        DWORD dwError = GetLastError();
        return Fail(pdev, dwError != 0 ? dwError : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    return TRUE;
}

VOID RdCountSheetSides(RDPDEV* pdev) {
    // The first two cases bring the count to an even number, so the next page starts on a front. A
    // single-sided page moves 4 sides to 6 and 5 to 8, as it also closes the open sheet. A duplex
    // page with a sheet break moves 4 to 6 and 5 to 6. A plain duplex page adds its one side.
    XLSTATE& xl = pdev->Xl;
    LONG n;
    if (xl.bLastDuplex == 1 || !Duplexable(pdev, &xl.PageSetup)) {
        n = RdIsOddSide(pdev) ? 3 : 2;
    } else if (xl.bSheetBreak) {
        n = RdIsOddSide(pdev) ? 1 : 2;
    } else {
        n = 1;
    }
    RdAddPageSides(pdev, n);
}

VOID RdEndCapturedPage(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = JobOem(pdev);
    // Done before the blank page test, so dropped pages release their fonts as well.
    if (xl.bPerPageFonts) {
        RdFreeDownloadFonts(pdev);
    }
    auto* pPage = static_cast<PAGESTORE*>(xl.pPageStore);
    if (p->bStopBlankPaper && xl.dwPageMarks == 0) {
        // A blank page is dropped: no record, no side.
        RdResetPageStore(pPage, TRUE);
        return;
    }
    if (RdIsNupOrBooklet(p)) {
        // Sides are counted when a sheet side is full and not for each page: with four pages to a
        // side, at the 4th, the 8th and so on.
        if (xl.wNupPagesPlaced % RdGetNupLayout(pdev)->cPages == 0) {
            RdCountSheetSides(pdev);
            xl.bSheetOpen = 0;
            xl.bSheetBreak = 0;
        }
    } else {
        RdCountSheetSides(pdev);
        xl.bSheetOpen = 0;
        xl.bSheetBreak = 0;
    }
    // Without a job store the sides are still counted, but no record is made and no error is set.
    if (xl.pJobStore == nullptr) {
        return;
    }
    if (RdIsCreatingForm(p) && RecordCount(pdev) >= 1) {
        // Only the first page becomes the form.
        RdResetPageStore(pPage, TRUE);
        return;
    }
    // Records are numbered from 1: with none in the list yet, the page gets number 1. A failure
    // cannot be returned from here, so it is kept as the compose error.
    if (!RdClosePageRecord(pdev, static_cast<DWORD>(RecordCount(pdev)) + 1)) {
        Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
}

// ---- Composition -----------------------------------------------------------------------------------------

VOID RdBeginComposedSheet(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    BeginSheet(pdev, pSetup);
}

VOID RdReplayPrologue(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    auto* pSessions = static_cast<PAGEREC*>(xl.pSessionRecords);
    // Session record 0 counts as the prologue only when the flag says so; otherwise it is the
    // epilogue and must not be sent here.
    if (xl.bFirstRecordPrologue && pSessions != nullptr && xl.cSessionRecords >= 1) {
        // A small buffer of its own: this runs when larger blocks could not be had.
        BYTE ab[4096];
        RdReplayRecord(pdev, &pSessions[0], ab, sizeof(ab), nullptr);
    }
}

VOID RdApplyRecord(RDPDEV* pdev, const PAGEREC* pRecord, BOOL bRefresh) {
    RdSetPageSetup(pdev, &pRecord->PageSetup);
    // Callers pass FALSE where only the settings matter, as in the scan for runs in RdComposeBody,
    // and TRUE before pages are laid out, since the geometry would otherwise still be that of an
    // earlier page.
    if (bRefresh) {
        RefreshGeometry(pdev);
    }
}

VOID RdWriteBlankPage(RDPDEV* pdev, const RDPAGESETUP* pSetup, WORD wCopies) {
    XLSTATE& xl = pdev->Xl;
    // The flag has to cover both the begin and the end of the page, as it marks the page as one
    // that no captured record stands behind.
    xl.bInsertedPage = 1;
    BeginSheet(pdev, pSetup);
    XlWriteEndPage(pdev, wCopies);
    xl.bInsertedPage = 0;
    RdResetPageState(pdev);
}

BOOL RdPageLayoutMatches(LONG a, LONG b) {
    // Layouts 0 and 2 count as one, and so do 1 and 3; a switch within a pair does not start a new
    // sheet.
    return a == b || (a == 0 && b == 2) || (a == 2 && b == 0) || (a == 1 && b == 3) || (a == 3 && b == 1);
}

BOOL RdBookletOrderMatches(LONG a, LONG b) {
    // The pairs are 1 with 3 and 2 with 4, the same grouping RdOrderBookletPages uses to choose
    // its side.
    return a == b || (a == 1 && b == 3) || (a == 3 && b == 1) || (a == 2 && b == 4) || (a == 4 && b == 2);
}

BOOL RdBindingMatches(LONG a, LONG b) {
    if (a == b) {
        return TRUE;
    }
    // The range test must come before the mask, or values such as 8 and 10 would match. Within the
    // range, clearing bit 1 pairs 0 with 2, 1 with 3, 4 with 6 and 5 with 7.
    if (a < 0 || b < 0 || a > 7 || b > 7) {
        return FALSE;
    }
    // Long and short edges pair left with top and right with bottom.
    return (a & ~2) == (b & ~2);
}

BOOL RdPaperSetupChanged(const OEMDEV* pOld, const OEMDEV* pNew) {
    // The order of the arguments matters: moving to media type 256 is no change, while moving from
    // 256 to another type is. The other fields are compared alike in both directions.
    return !SamePaper(pOld, pNew) || (pOld->nMediaType != pNew->nMediaType && pNew->nMediaType != 256) ||
           pOld->nDefaultSource != pNew->nDefaultSource || pOld->nDuplex != pNew->nDuplex ||
           !RdBindingMatches(pOld->nBinding, pNew->nBinding);
}

BOOL RdNupLayoutChanged(const OEMDEV* pOld, const OEMDEV* pNew) {
    // A page count left over while N-up is off is read as 0, so two jobs without N-up compare
    // equal whatever their stored counts are.
    LONG a = pOld->bNup ? pOld->nNup : 0;
    LONG b = pNew->bNup ? pNew->nNup : 0;
    return a != b || !RdPageLayoutMatches(pOld->nPageLayout, pNew->nPageLayout) ||
           !RdBookletOrderMatches(pOld->nBookletOrder, pNew->nBookletOrder);
}

// Each turn of the outer loop makes one sheet side from up to cPerSheet records, fewer when the
// settings change on the way. The inner loop leaves i at the first record not used, and the next
// side starts there.
BOOL RdComposeSheets(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG first, LONG end) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    PAGEREC* pRecords = Records(pdev);
    // The settings before a page, compared with the page's own: a page whose sheet differs starts the next.
    auto* pSnapshot = static_cast<SELFDMODE*>(Alloc(sizeof(SELFDMODE)));
    if (pSnapshot == nullptr || pJob == nullptr) {
        Free(pSnapshot);
        return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
    // The first record's settings go in force before the stream mode is queried, because that
    // answer belongs to the settings.
    if (first < end) {
        RdApplyRecord(pdev, &pRecords[first], FALSE);
        if (RdIsStreamReplay(pdev)) {
            XlGetPageOrientation(pdev, &pRecords[first].PageSetup); // the layout orientation of the run
        }
    }
    BOOL bOk = TRUE;
    LONG s = first;
    while (bOk && s < end) {
        RdApplyRecord(pdev, &pRecords[s], TRUE);
        OEMDEV* p = RdGetPrivateDevmode(pJob);
        BOOL bImposing = RdIsNupOrBooklet(p);
        LONG cPerSheet = bImposing ? RdGetNupLayout(pdev)->cPages : 1;
        const RDPAGESETUP& sheetSetup = pRecords[s].PageSetup;
        // Posters and interleaves gather the sheet's pages in the page store (stream mode); other sheets
        // are written as they are replayed (direct mode).
        BOOL bStream = RdIsStreamReplay(pdev);
        BOOL bInterleaf = RdGetInterleafMode(pdev) != 0;
        // Copies are asked for in one place only. With 3 copies and interleaves, each page gets 3
        // and the sheet 1; without them, the page gets 1 and the sheet 3.
        WORD wPageCopies = bInterleaf ? wCopies : 1;
        WORD wSheetCopies = bInterleaf ? 1 : wCopies;
        PAGESTORE* pTarget = nullptr;
        if (bStream) {
            pTarget = static_cast<PAGESTORE*>(xl.pPageStore);
            if (pTarget == nullptr) {
                bOk = Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
                break;
            }
            // Whatever an earlier sheet left in the page store would otherwise be gathered again
            // with this one.
            RdResetPageStore(pTarget, TRUE);
            // Cleared after the outer loop. Errors inside the loop leave by break and not by
            // return, so the flag is reset and the snapshot freed in that case too.
            xl.bCapture = 1;
        } else {
            // The first page of an imposed side fixes its orientation and binding; pages that join
            // later do not change them.
            if (bImposing && xl.wNupPagesPlaced % cPerSheet == 0) {
                xl.bSheetOrientation = p->nOrientation;
                xl.bSheetBinding = p->nBinding;
            }
            BeginSheet(pdev, &sheetSetup);
            RdOverlayHook(pdev, 0);
            // An unimposed page gets its transform once, here. Imposed pages are placed one by one
            // by RdImposeNupPage in the loop below.
            if (!bImposing) {
                xl.bSheetOpen = 1;
                RdApplyPageTransform(pdev, xl.wNupPagesPlaced);
            }
        }
        LONG i = s;
        while (i < end && i < s + cPerSheet) {
            // The copy must be made before the record is applied, as both write to the same job
            // settings and the old state would be lost.
            memcpy(pSnapshot, pJob, sizeof(SELFDMODE));
            RdApplyRecord(pdev, &pRecords[i], TRUE);
            // The first record of the side has nothing to be compared with, as the side was begun
            // with its settings.
            if (i > s) {
                const OEMDEV* pBefore = RdGetPrivateDevmode(pSnapshot);
                BOOL bPaper = RdPaperSetupChanged(pBefore, RdGetPrivateDevmode(pJob));
                BOOL bLayout = RdNupLayoutChanged(pBefore, RdGetPrivateDevmode(pJob));
                // Only a change of paper is a sheet break; a change of layout ends the side too,
                // but leaves this flag at 0.
                xl.bSheetBreak = bPaper;
                if (bPaper || bLayout) {
                    // Placement starts again at the first cell. Record i has not been replayed
                    // yet, so it becomes the first page of the next side.
                    xl.wNupPagesPlaced = 0;
                    break;
                }
            }
            xl.dwPageMarks = 0;
            if (bImposing) {
                RdImposeNupPage(pdev, pJob, xl.wNupPagesPlaced);
                // Counted before the replay, so the border call and the test for a full side below
                // see the number with this page included: with two to a side, the second page
                // gives 2 and closes it.
                xl.wNupPagesPlaced++;
            }
            // In stream mode the bytes go to the page store; with a null target they are written
            // out directly.
            if (!RdReplayRecord(pdev, &pRecords[i], pbBuffer, cbBuffer, pTarget)) {
                bOk = Fail(pdev, RdIsOutputFailed(pdev) ? RdGetSpoolError(pdev) : ERROR_READ_FAULT);
                break;
            }
            if (!bImposing) {
                xl.bSheetOpen = 0;
            } else {
                const OEMDEV* pi = RdGetPrivateDevmode(pJob);
                if (pi->bNupBorder_ui == 1) {
                    RdDrawNupBorder(pdev, pJob, xl.wNupPagesPlaced);
                }
                if (xl.wNupPagesPlaced % cPerSheet == 0) {
                    xl.bSheetOpen = 0;
                }
            }
            RdResetPageState(pdev);
            i++;
        }
        if (!bOk) {
            break;
        }
        if (i == s + cPerSheet && i < end) {
            // A full sheet: the next page may need a new sheet of its own all the same.
            memcpy(pSnapshot, pJob, sizeof(SELFDMODE));
            // Looks ahead at the page after a full side. Only when its paper or layout differs is
            // the placement reset; otherwise the count runs on from side to side.
            RdApplyRecord(pdev, &pRecords[i], TRUE);
            const OEMDEV* pBefore = RdGetPrivateDevmode(pSnapshot);
            BOOL bPaper = RdPaperSetupChanged(pBefore, RdGetPrivateDevmode(pJob));
            xl.bSheetBreak = bPaper;
            if (bPaper || RdNupLayoutChanged(pBefore, RdGetPrivateDevmode(pJob))) {
                xl.wNupPagesPlaced = 0;
            }
            // Looking ahead left the next page's settings in force, but the side being finished
            // still needs its own.
            RdApplyRecord(pdev, &pRecords[s], TRUE);
        }
        if (bStream) {
            if (!RdPrintStreamSheets(pdev, &pRecords[s], s, pbBuffer, cbBuffer, wPageCopies, wSheetCopies)) {
                bOk = Fail(pdev, RdIsOutputFailed(pdev) ? RdGetSpoolError(pdev) : ERROR_READ_FAULT);
            }
        } else {
            RdOverlayHook(pdev, 1);
            RdTabProcHook(pdev, &sheetSetup);
            // The side is closed with the setup it was opened with, whatever the pages on it
            // brought along.
            xl.PageSetup = sheetSetup;
            XlWriteEndPage(pdev, wSheetCopies);
            RdResetPageState(pdev);
        }
        xl.bSheetOpen = 0;
        xl.bSheetBreak = 0;
        if (!bStream) {
            RdTabProcPostHook(pdev, &sheetSetup);
        }
        if (i == s) {
            i++; // never stands still
        }
        s = i;
    }
    xl.bCapture = 0;
    Free(pSnapshot);
    return bOk;
}

// Puts records from reading order into the order in which the sheet halves are printed. The count
// must be a multiple of 4; 0 succeeds with nothing to do. On failure the list is left as it was.
BOOL RdOrderBookletPages(PAGEREC* pRecords, LONG n, LONG nBinding, LONG nBookletOrder) {
    UNREFERENCED_PARAMETER(nBinding);
    if (n <= 0 || n % 4 != 0) {
        return n == 0;
    }
    auto* pCopy = static_cast<PAGEREC*>(Alloc(static_cast<SIZE_T>(n) * sizeof(PAGEREC)));
    if (pCopy == nullptr) {
        return FALSE;
    }
    // The order is read from a copy, since writing in place would overwrite records that later
    // slots still need.
    memcpy(pCopy, pRecords, static_cast<SIZE_T>(n) * sizeof(PAGEREC));
    // Orders 2 and 4 swap the two halves of each side.
    BOOL bRight = nBookletOrder == 2 || nBookletOrder == 4;
    for (LONG k = 0; k < n / 4; k++) {
        // Each turn fills one sheet, two halves for the front and two for the back, working
        // inwards from both ends. For 8 records the indexes come out as 7, 0, 1, 6 and then 5, 2,
        // 3, 4; with the halves swapped the first sheet is 0, 7, 6, 1.
        LONG a = n - 1 - 2 * k, b = 2 * k, c = 2 * k + 1, d = n - 2 - 2 * k;
        const LONG order[4] = {bRight ? b : a, bRight ? a : b, bRight ? d : c, bRight ? c : d};
        for (LONG j = 0; j < 4; j++) {
            pRecords[4 * k + j] = pCopy[order[j]];
        }
    }
    Free(pCopy);
    return TRUE;
}

// Expects records already put in order by RdOrderBookletPages. Each turn of the outer loop writes
// one side, and a change of paper or layout on the way ends that side early.
BOOL RdComposeBookletSheets(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, PAGEREC* pRecords,
                            LONG n) {
    XLSTATE& xl = pdev->Xl;
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    if (n <= 0) {
        return TRUE;
    }
    // The first record sets the orientation of the layout for the whole run.
    xl.bLayoutOrientation = pRecords[0].PageSetup.nOrientation;
    xl.wLayoutMarker = pRecords[0].PageSetup.nOrientation;
    // A failed allocation is tolerated: the pages are still composed, only without the comparison
    // that would end a side early.
    auto* pSnapshot = static_cast<OEMDEV*>(Alloc(sizeof(OEMDEV)));
    LONG s = 0;
    BOOL bOk = TRUE;
    while (bOk && s < n) {
        RdApplyRecord(pdev, &pRecords[s], TRUE);
        RDPAGESETUP setup = pRecords[s].PageSetup;
        BeginSheet(pdev, &setup);
        if (!RdIsBooklet(RdGetPrivateDevmode(pJob))) {
            xl.bSheetOpen = 1;
            RdApplyPageTransform(pdev, xl.wNupPagesPlaced);
        }
        LONG i = s;
        LONG cPerSide = RdGetNupLayout(pdev)->cPages;
        while (i < n && i < s + cPerSide) {
            if (pSnapshot != nullptr) {
                memcpy(pSnapshot, RdGetPrivateDevmode(pJob), sizeof(OEMDEV));
            }
            RdApplyRecord(pdev, &pRecords[i], TRUE);
            if (i > s && pSnapshot != nullptr &&
                (RdPaperSetupChanged(pSnapshot, RdGetPrivateDevmode(pJob)) ||
                 RdNupLayoutChanged(pSnapshot, RdGetPrivateDevmode(pJob)))) {
                xl.bSheetBreak = 1;
                xl.wNupPagesPlaced = 0;
                break;
            }
            xl.dwPageMarks = 0;
            // Each page runs inside its own saved graphics state, so the transform and settings of
            // one half do not carry over to the other. The matching restore below is reached even
            // when the replay fails.
            XlWritePushGS(pdev);
            const OEMDEV* p = RdGetPrivateDevmode(pJob);
            BOOL bBooklet = RdIsBooklet(p);
            if (bBooklet) {
                RdImposeNupPage(pdev, pJob, xl.wNupPagesPlaced);
                xl.wNupPagesPlaced++;
            }
            // A pad has no store. It has already taken its place in the count above, so the next
            // page lands in the right half, but it gets neither content nor border.
            if (pRecords[i].pStore != nullptr) {
                if (!Replay(pdev, &pRecords[i], pbBuffer, cbBuffer)) {
                    bOk = FALSE;
                }
                if (bBooklet && p->bBookletBorder) {
                    RdDrawNupBorder(pdev, pJob, xl.wNupPagesPlaced);
                }
            }
            if (!bBooklet || xl.wNupPagesPlaced % 2 == 0) {
                xl.bSheetOpen = 0;
            }
            XlWritePopGS(pdev);
            RdResetPageState(pdev);
            i++;
            // Leaves only the inner loop, so the side that was begun is still ended properly
            // before the error is returned.
            if (!bOk) {
                break;
            }
        }
        xl.PageSetup = setup;
        XlWriteEndPage(pdev, wCopies);
        xl.bSheetOpen = 0;
        xl.bSheetBreak = 0;
        // Moves on by at least one record, so the loop ends even if no page could be placed on a
        // side.
        s = i > s ? i : s + 1;
    }
    Free(pSnapshot);
    return bOk;
}

BOOL RdComposeBookletRun(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                         LONG first, LONG end) {
    UNREFERENCED_PARAMETER(cRecords);
    PAGEREC* pRecords = Records(pdev);
    RdApplyRecord(pdev, &pRecords[first], FALSE);
    LONG n = end - first;
    // A multiple of 4 gives 4 here, which the next line takes as no padding: 8 pages stay 8, while
    // 6 get 2 pads and become 8.
    LONG pad = 4 - n % 4;
    LONG total = n + (pad < 4 ? pad : 0);
    // The run is a copy, because ordering shuffles it and the job's list must stay in page order
    // for further passes.
    auto* pRun = static_cast<PAGEREC*>(Alloc(static_cast<SIZE_T>(total) * sizeof(PAGEREC)));
    if (pRun == nullptr) {
        return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
    memcpy(pRun, pRecords + first, static_cast<SIZE_T>(n) * sizeof(PAGEREC));
    for (LONG k = n; k < total; k++) {
        // A pad: no bytes, the last page's settings.
        RdFillPageRecord(&pRun[k], 0, nullptr, 0, 0, &pRecords[end - 1].PageSetup);
        pRun[k].dwPageNumber = 0;
    }
    const OEMDEV* p = JobOem(pdev);
    // The total is a multiple of 4 by now, so ordering can fail only for lack of memory, which is
    // the error recorded.
    BOOL bOk = RdOrderBookletPages(pRun, total, p->nBinding, p->nBookletOrder)
                   ? RdComposeBookletSheets(pdev, pbBuffer, cbBuffer, wCopies, pRun, total)
                   : Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    Free(pRun);
    return bOk;
}

BOOL RdComposeBookletCovers(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords,
                            LONG nBackMode, LONG frontN, LONG bodyEnd, RDPAGESETUP* pSetupOut) {
    XLSTATE& xl = pdev->Xl;
    PAGEREC* pRecords = Records(pdev);
    RdApplyRecord(pdev, &pRecords[0], FALSE);
    const OEMDEV* p = JobOem(pdev);
    BOOL bFront = RdIsFrontCoverOn(p) && p->nFrontCoverMode != 0;
    BOOL bBack = RdIsBackCoverOn(p) && nBackMode != 0;
    // With no cover to print, pSetupOut is left untouched.
    if (!bFront && !bBack) {
        return TRUE;
    }
    auto* pSlots = static_cast<PAGEREC*>(Alloc(4 * sizeof(PAGEREC)));
    if (pSlots == nullptr) {
        return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
    // Front and back cover share one sheet and so one tray; the front cover's tray wins when both
    // are on.
    SHORT nTray = bFront ? p->nFrontCoverTray : p->nBackCoverTray;
    // The slots in reading order are front outside, front inside, back inside and back outside; -1
    // marks a blank. For 10 records with frontN 1 and bodyEnd 9 the sources are 0, -1, -1 and 9;
    // with bodyEnd 8 the last two are 8 and 9.
    const LONG aSource[4] = {frontN > 0 ? 0 : -1, frontN >= 2 ? 1 : -1,
                             bodyEnd < cRecords - 1 ? cRecords - 2 : -1,
                             bodyEnd < cRecords ? cRecords - 1 : -1};
    for (LONG k = 0; k < 4; k++) {
        if (aSource[k] >= 0) {
            pSlots[k] = pRecords[aSource[k]];
        } else {
            RdFillPageRecord(&pSlots[k], 0, nullptr, 0, 0, &pRecords[0].PageSetup);
        }
        // Tray and duplex are set on the slots, which are copies, so the records keep their own
        // values. Blank slots get them too, since all four must print on the same sheet.
        pSlots[k].PageSetup.nDefaultSource = nTray;
        pSlots[k].PageSetup.nDuplex = 3;
    }
    // Four slots come out as 3, 0, 1, 2: back and front outside share one side, the two insides
    // the other.
    BOOL bOk = RdOrderBookletPages(pSlots, 4, p->nBinding, p->nBookletOrder);
    if (bOk) {
        if (pSetupOut != nullptr) {
            *pSetupOut = pSlots[0].PageSetup;
        }
        BOOL bBlank = (bFront && p->nFrontCoverMode == 1) || (bBack && p->nBackCoverMode == 1);
        // A blank cover in mode 1 marks the whole sheet as inserted, and the flag is cleared again
        // whether or not composing succeeds.
        xl.bInsertedPage = bBlank ? 1 : 0;
        bOk = RdComposeBookletSheets(pdev, pbBuffer, cbBuffer, wCopies, pSlots, 4);
        xl.bInsertedPage = 0;
    } else {
        Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
    Free(pSlots);
    return bOk;
}

BOOL RdComposeBody(RDPDEV* pdev, BYTE* pbBuffer, DWORD cbBuffer, WORD wCopies, LONG cRecords, LONG first,
                   LONG end) {
    PAGEREC* pRecords = Records(pdev);
    // Splits the body into runs that are booklet or not, and hands each run to its own composer.
    // Only a record with a session header can begin a new run.
    LONG d = first;
    while (d < end) {
        RdApplyRecord(pdev, &pRecords[d], FALSE);
        BOOL bBooklet0 = RdIsBooklet(JobOem(pdev));
        LONG i = d + 1;
        while (i < end) {
            if (pRecords[i].PageSetup.bSessionHeader) {
                RdApplyRecord(pdev, &pRecords[i], FALSE);
                if (RdIsBooklet(JobOem(pdev)) != bBooklet0) {
                    break;
                }
            }
            i++;
        }
        pdev->Xl.wNupPagesPlaced = 0;
        // The scan may have left the settings of a later record in force, so those of the run's
        // first page are applied again, now with the geometry.
        RdApplyRecord(pdev, &pRecords[d], TRUE);
        if (bBooklet0 && JobOem(pdev)->nDuplex != 1 && RdIsOddSide(pdev)) {
            // A booklet starts on a front side.
            RdWriteBlankPage(pdev, &pRecords[d].PageSetup, wCopies);
        }
        BOOL bOk = bBooklet0 ? RdComposeBookletRun(pdev, pbBuffer, cbBuffer, wCopies, cRecords, d, i)
                             : RdComposeSheets(pdev, pbBuffer, cbBuffer, wCopies, d, i);
        if (!bOk) {
            return FALSE;
        }
        d = i;
    }
    return TRUE;
}

// Works in this order: page ranges, copies, prologue, overlay streams, then one pass per
// driver-made copy with covers and body, then the epilogue. Records are read but stay in place, so
// each pass can run through them again.
BOOL RdComposeJob(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    xl.bCapture = 0;
    OEMDEV* p = JobOem(pdev);
    LONG cRecords = RecordCount(pdev);
    PAGEREC* pRecords = Records(pdev);

    // Front, back and body ranges.
    LONG frontN = 0;
    if (RdIsFrontCoverOn(p)) {
        // The cover cannot take more records than there are. With 10 records and mode 3 on both
        // covers, frontN is 2, bodyEnd is 8 and the body is records 2 to 7.
        frontN = p->nFrontCoverMode == 2   ? (cRecords < 1 ? cRecords : 1)
                 : p->nFrontCoverMode == 3 ? (cRecords < 2 ? cRecords : 2)
                                           : 0;
    }
    LONG nBackMode = 0;
    if (RdIsBackCoverOn(p)) {
        nBackMode = p->nBackCoverMode;
        // With one page left, a two-sided back cover becomes a one-sided one, so that page lands
        // on the outside: 3 records with frontN 2 give mode 2 and bodyEnd 2.
        if (nBackMode == 3 && cRecords == frontN + 1) {
            nBackMode = 2;
        }
    }
    LONG bodyEnd = cRecords;
    if (nBackMode == 2) {
        // Pages already given to the front cover are not taken back: with one record and frontN 1,
        // bodyEnd stays 1 and nothing is left for the back.
        bodyEnd = cRecords - 1 > frontN ? cRecords - 1 : frontN;
    } else if (nBackMode == 3) {
        bodyEnd = cRecords - 2 > frontN ? cRecords - 2 : frontN;
    }

    // Copies: the driver makes collated copies as passes unless the printer collates them from its job
    // storage. With a separator once before the job that the driver draws, the job header asks for no
    // copies, so the driver makes them even with storage; a separator the printer draws changes nothing.
    WORD wCopies;
    LONG cPasses;
    // Taken as a copy before any record is applied, so the separator choices stay the same for the
    // whole job.
    COVERPRINTER cover = p->CoverPrinter;
    BOOL bSeparator = RdIsSeparatorPageOn(p);
    if (RdIsCollatedCopies(pdev)) {
        wCopies = 1;
        const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
        const DEVOPTION* pOpt = &RdGetDevmodeExtra(RdGetJobDevmode(pdev))->DevOption;
        const DEVOPTITEM* pTable = RdGetDeviceOptionTable();
        if (bSeparator && cover.nSeparatorMode == 1 && RdCanDrawSeparatorPage()) {
            cPasses = p->nCopies;
        } else if (pCmnDc != nullptr && pCmnDc->Feature.fgCollate &&
                   (RdIsHddEnabled(pTable, pOpt) || RdIsMemoryCardEnabled(pTable, pOpt))) {
            cPasses = 1;
        } else {
            cPasses = p->nCopies;
        }
    } else {
        // Uncollated copies are left to the printer: each page asks for all of them in a single
        // pass.
        wCopies = p->nCopies;
        cPasses = 1;
    }
    // A copy count of 0 or less must still print the job once.
    if (cPasses < 1) {
        cPasses = 1;
    }
    if (cPasses > 1) {
        // The driver makes the copies: no page asks the printer for copies of its own.
        xl.wCopyOverride = 0;
    }

    auto* pSessions = static_cast<PAGEREC*>(xl.pSessionRecords);
    LONG cSessions = xl.pSessionRecords != nullptr ? xl.cSessionRecords : 0;
    auto* pbBuffer = static_cast<BYTE*>(Alloc(PAGESTORE_CHUNK));
    if (pbBuffer == nullptr) {
        // Nothing is composed, but the job still opens, so that the caller's epilogue ends a whole session.
        RdReplayPrologue(pdev);
        return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
    }
    BOOL bOk = TRUE;
    if (xl.bFirstRecordPrologue && cSessions >= 1) {
        bOk = Replay(pdev, &pSessions[0], pbBuffer, PAGESTORE_CHUNK);
    }
    // Overlay streams are defined once, after the prologue has opened the session and ahead of the
    // pages.
    bOk = bOk && (RdDefineOverlayStreams(pdev, pbBuffer, PAGESTORE_CHUNK) ||
                  Fail(pdev, RdIsOutputFailed(pdev) ? RdGetSpoolError(pdev) : ERROR_READ_FAULT));
    // One separator before the job: drawn here only when the description leaves separators to the driver;
    // otherwise the job header asks the printer for its banner (and the driver draws none).
    if (bOk && bSeparator && cover.nSeparatorMode == 1 && RdCanDrawSeparatorPage()) {
        HeaderSeparator(pdev, wCopies, cRecords, bodyEnd);
    }
    // Separator mode 1 prints once before the job, mode 2 before each pass and mode 3 after each
    // pass.
    BOOL bEndSeparator = bSeparator && cover.nSeparatorMode == 3;
    if (bOk && cRecords > 0) {
        LONG s0 = RdGetPageSides(pdev);
        for (LONG pass = 0; bOk && pass < cPasses; pass++) {
            // Tells the end of the pass whether anything follows; only then must an open back be
            // filled.
            BOOL bMore = pass < cPasses - 1 || bEndSeparator;
            // Each copy starts from the same side count, so odd and even sides, and the blanks
            // that depend on them, fall alike in all copies.
            RdSetPageSides(pdev, s0);
            xl.lSheetCount = static_cast<LONG>(RdGetSheetCount(pdev));
            if (bSeparator && cover.nSeparatorMode == 2) {
                HeaderSeparator(pdev, wCopies, cRecords, bodyEnd);
            }
            // The state left by the previous pass, or by a separator, is cleared so that each copy
            // is composed like the first.
            xl.wNupPagesPlaced = 0;
            xl.sLastTray = 0;
            xl.sLastMediaType = 0;
            xl.bLastDuplex = 0;
            xl.bPad1209 = 0;
            xl.wLayoutMarker = 0;
            xl.bLayoutOrientation = 0;
            RdApplyRecord(pdev, &pRecords[0], TRUE);
            ClearLayoutMarker(pdev);
            BOOL bCoversDone = FALSE;
            if (!RdIsBooklet(JobOem(pdev))) {
                if (RdIsFrontCoverOn(JobOem(pdev))) {
                    bOk = ComposeFrontCover(pdev, pbBuffer, PAGESTORE_CHUNK, wCopies, cRecords, frontN);
                }
            } else if (RdIsFrontCoverOn(JobOem(pdev)) || RdIsBackCoverOn(JobOem(pdev))) {
                RDPAGESETUP coverSetup{};
                bOk = RdComposeBookletCovers(pdev, pbBuffer, PAGESTORE_CHUNK, wCopies, cRecords, nBackMode,
                                             frontN, bodyEnd, &coverSetup);
                bCoversDone = TRUE;
            }
            ClearLayoutMarker(pdev);
            bOk = bOk && RdComposeBody(pdev, pbBuffer, PAGESTORE_CHUNK, wCopies, cRecords, frontN, bodyEnd);
            ClearLayoutMarker(pdev);
            if (bOk && bCoversDone) {
                // The booklet's cover sheet holds its back cover too.
            } else if (bOk && bodyEnd <= cRecords && RdIsBackCoverOn(JobOem(pdev))) {
                bOk = ComposeBackCover(pdev, pbBuffer, PAGESTORE_CHUNK, wCopies, cRecords, nBackMode, bodyEnd,
                                       bMore);
            } else if (bOk) {
                // The next copy starts on a new sheet.
                const PAGEREC& last = pRecords[cRecords - 1];
                // The body may have ended with other settings in force, and the duplex test below
                // is about the last page.
                RdApplyRecord(pdev, &last, FALSE);
                ClearLayoutMarker(pdev);
                if (JobOem(pdev)->nDuplex != 1 && Duplexable(pdev, &last.PageSetup) && bMore &&
                    RdIsOddSide(pdev)) {
                    RdWriteBlankPage(pdev, &last.PageSetup, wCopies);
                }
            }
            if (bOk && bEndSeparator) {
                ClearLayoutMarker(pdev);
                RdPrintSeparatorPage(pdev, wCopies, bodyEnd, TRUE, pass == cPasses - 1);
            }
        }
    }
    // The epilogue: CloseDataSource, EndSession and the trailer.
    LONG iEpilogue = xl.bFirstRecordPrologue ? 1 : 0;
    // Stays FALSE when an earlier step failed or no epilogue record exists, and the job then
    // returns FALSE even if its pages were written.
    BOOL bEpilogue = FALSE;
    if (bOk && cSessions > iEpilogue) {
        bEpilogue = Replay(pdev, &pSessions[iEpilogue], pbBuffer, PAGESTORE_CHUNK);
        bOk = bEpilogue;
    }
    // Leaves the first page's settings and geometry in force for the caller, on success and after
    // an error alike.
    if (cRecords > 0) {
        RdApplyRecord(pdev, &pRecords[0], TRUE);
    }
    Free(pbBuffer);
    return bOk && bEpilogue;
}
