// Captured records replayed, and written as PCL XL user streams.
#include <cstring>

#include "pclxl/xlpage.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"

namespace {

// The header every user stream begins with: protocol class 2, revision 1.
constexpr CHAR kStreamHeader[] = ") HP-PCL XL;2;1\n";
constexpr DWORD kStreamHeaderLength = sizeof(kStreamHeader) - 1;
static_assert(kStreamHeaderLength == 16);

} // namespace

BOOL RdReplayRecord(RDPDEV* pdev, const PAGEREC* pRecord, BYTE* pbBuffer, DWORD cbBuffer,
                    PAGESTORE* pTarget) {
    if (pdev == nullptr || pRecord == nullptr ||
        (pRecord->cbLength != 0 && (pbBuffer == nullptr || cbBuffer == 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD dwOffset = pRecord->dwOffset;
    DWORD cbLeft = pRecord->cbLength;
    while (cbLeft != 0) {
        DWORD cbRead = 0;
        if (!RdStoreReadAt(pRecord->pStore, dwOffset, pbBuffer, cbLeft < cbBuffer ? cbLeft : cbBuffer,
                           &cbRead) ||
            cbRead == 0) {
            return FALSE;
        }
        BOOL bWritten = pTarget != nullptr ? RdStoreAppend(pTarget, pbBuffer, cbRead)
                                           : RdSpoolWrite(pdev, pbBuffer, cbRead);
        if (!bWritten) {
            return FALSE;
        }
        dwOffset += cbRead;
        cbLeft -= cbRead;
    }
    return TRUE;
}

BOOL RdDefineStream(RDPDEV* pdev, const PAGEREC* pRecord, const CHAR* pszName, BYTE* pbBuffer,
                    DWORD cbBuffer) {
    if (pdev == nullptr || pRecord == nullptr || pszName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PAGESTORE* pStore = pRecord->pStore;
    DWORD dwOffset = pRecord->dwOffset;
    DWORD cbLeft = pRecord->cbLength;
    // A stream announces its length before its data, so a record that cannot be read whole is refused
    // before anything is written: a short stream would swallow the operators that follow it.
    ULONGLONG end = static_cast<ULONGLONG>(dwOffset) + cbLeft;
    if (cbLeft != 0 &&
        (pStore == nullptr || pbBuffer == nullptr || cbBuffer == 0 || end > RdStoreSize(pStore))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (cbLeft > 0xFFFFFFFFu - kStreamHeaderLength) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return FALSE;
    }
    XlWriteBeginStream(pdev, pszName);
    XlWriteReadStream(pdev, kStreamHeaderLength + cbLeft);
    RdWriteOutput(pdev, kStreamHeader, kStreamHeaderLength);
    while (cbLeft != 0) {
        DWORD cbRead = 0;
        if (!RdStoreReadAt(pStore, dwOffset, pbBuffer, cbLeft < cbBuffer ? cbLeft : cbBuffer, &cbRead) ||
            cbRead == 0) {
            return FALSE;
        }
        RdWriteOutput(pdev, pbBuffer, cbRead);
        dwOffset += cbRead;
        cbLeft -= cbRead;
    }
    XlWriteEndStream(pdev);
    return TRUE;
}
