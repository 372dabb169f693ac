// Records of a captured job: the current page store closed as a session or page record, or added to the
// last page record.
#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"

namespace {

// Moves the current page store into the job store as a new record of the list (ppRecords, pcRecords).
BOOL CloseRecord(RDPDEV* pdev, DWORD dwKind, const RDPAGESETUP* pSetup, VOID** ppRecords, LONG* pcRecords) {
    XLSTATE& xl = pdev->Xl;
    auto* pPage = static_cast<PAGESTORE*>(xl.pPageStore);
    auto* pJob = static_cast<PAGESTORE*>(xl.pJobStore);
    if (pPage == nullptr || pJob == nullptr) {
        return FALSE;
    }
    PAGEREC rec{};
    RdInitPageRecord(&rec, dwKind, pPage, pSetup);
    LONG cRecords = *pcRecords;
    auto* pRecords = static_cast<PAGEREC*>(*ppRecords);
    DWORD cbJob = RdStoreSize(pJob);
    PAGEREC* pNew = cRecords >= 0 ? RdAppendPageRecord(pRecords, static_cast<DWORD>(cRecords), &rec, pJob,
                                                       pdev->Device.cPagesJob)
                                  : nullptr;
    RdResetPageStore(pPage, TRUE);
    if (pNew == nullptr) {
        // Bytes already moved for a record that could not be listed belong to no record: the job store
        // ends where its last record ends again, so that record can still be extended.
        if (pJob->cbSize > cbJob) {
            pJob->cbSize = cbJob;
        }
        return FALSE;
    }
    *ppRecords = pNew;
    *pcRecords = cRecords + 1;
    return TRUE;
}

} // namespace

BOOL RdCloseSessionRecord(RDPDEV* pdev, DWORD dwKind) {
    XLSTATE& xl = pdev->Xl;
    VOID* pRecords = xl.pSessionRecords;
    LONG cRecords = xl.cSessionRecords;
    BOOL bOk = CloseRecord(pdev, dwKind, nullptr, &pRecords, &cRecords);
    if (bOk) {
        xl.pSessionRecords = pRecords;
        xl.cSessionRecords = cRecords;
        if (dwKind == PAGEREC_PROLOGUE) {
            xl.bFirstRecordPrologue = 1;
        }
    }
    return bOk;
}

BOOL RdClosePageRecord(RDPDEV* pdev, DWORD dwNumber) {
    XLSTATE& xl = pdev->Xl;
    RDPAGESETUP setup = xl.PageSetup;
    VOID* pRecords = xl.pPageRecords;
    LONG cRecords = xl.cPageRecords;
    BOOL bOk = CloseRecord(pdev, dwNumber, &setup, &pRecords, &cRecords);
    if (bOk) {
        xl.pPageRecords = pRecords;
        xl.cPageRecords = cRecords;
    }
    return bOk;
}

BOOL RdExtendPageRecord(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    auto* pPage = static_cast<PAGESTORE*>(xl.pPageStore);
    auto* pJob = static_cast<PAGESTORE*>(xl.pJobStore);
    LONG cRecords = xl.cPageRecords;
    auto* pRecords = static_cast<PAGEREC*>(xl.pPageRecords);
    DWORD cb = RdStoreSize(pPage);
    if (pPage == nullptr || pJob == nullptr || cb == 0 || cRecords <= 0 || pRecords == nullptr) {
        return TRUE;
    }
    PAGEREC* pLast = pRecords + (cRecords - 1);
    // The record can only grow when its bytes end where the job store ends.
    if (pLast->pStore != pJob ||
        static_cast<ULONGLONG>(pLast->dwOffset) + pLast->cbLength != RdStoreSize(pJob)) {
        return FALSE;
    }
    BOOL bOk = RdStoreCopy(pPage, 0, pJob, RdStoreSize(pJob), cb);
    if (bOk) {
        pLast->cbLength = pLast->cbLength + cb;
    }
    RdResetPageStore(pPage, TRUE);
    return bOk;
}
