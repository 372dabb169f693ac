// The byte sink and the buffered spool writer.
#include "render/sink.h"

#include <cstring>

#include <winspool.h>

#include "render/pagestore.h"
#include "render/rdpdev.h"

namespace {

// Marks the document failed with the error of the call that failed.
VOID SetSpoolFailed(RDPDEV* pdev, DWORD dwError) {
    pdev->Device.dwSpoolError = dwError != 0 ? dwError : static_cast<DWORD>(ERROR_WRITE_FAULT);
    pdev->Device.dwState |= RDST_FAILED;
}

// Hands the bytes to WritePrinter until all are taken or a call fails. A call that reports success but
// takes nothing would be asked forever; it counts as a failure.
BOOL SendToSpooler(RDPDEV* pdev, const BYTE* pb, DWORD cb) {
    while (cb != 0 && (pdev->Device.dwState & RDST_FAILED) == 0) {
        DWORD cbWritten = 0;
        if (!WritePrinter(pdev->Device.hPrinter, const_cast<BYTE*>(pb), cb, &cbWritten)) {
            SetSpoolFailed(pdev, GetLastError());
            break;
        }
        if (cbWritten == 0 || cbWritten > cb) {
            SetSpoolFailed(pdev, ERROR_WRITE_FAULT);
            break;
        }
        pdev->Device.dwState |= RDST_WRITTEN;
        pb += cbWritten;
        cb -= cbWritten;
    }
    return (pdev->Device.dwState & RDST_FAILED) == 0;
}

} // namespace

BOOL RdWriteOutput(RDPDEV* pdev, const VOID* pvData, DWORD cbData) {
    if (pdev == nullptr || (pvData == nullptr && cbData != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->Xl.bCapture != 0) {
        auto* pStore = static_cast<PAGESTORE*>(pdev->Xl.pPageStore);
        if (pStore != nullptr) {
            return cbData == 0 || RdStoreAppend(pStore, pvData, cbData);
        }
    }
    return RdSpoolWrite(pdev, pvData, cbData);
}

BOOL RdSpoolWrite(RDPDEV* pdev, const VOID* pvData, DWORD cbData) {
    if (cbData == 0) {
        return TRUE;
    }
    if (pvData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RDDEVICE& dev = pdev->Device;
    if ((dev.dwState & RDST_FAILED) != 0) {
        // Nothing more of this document reaches the spooler; the writer is told so.
        return FALSE;
    }
    if (cbData > dev.cbSpoolCapacity || dev.pSpoolBuffer == nullptr) {
        if (dev.cbSpoolFill != 0 && !RdFlushOutput(pdev)) {
            return FALSE;
        }
        if (pdev->Xl.bOutputOff != 0) {
            dev.dwState |= RDST_WRITTEN;
            return TRUE;
        }
        return SendToSpooler(pdev, static_cast<const BYTE*>(pvData), cbData);
    }
    if (dev.cbSpoolFill + cbData >= dev.cbSpoolCapacity && !RdFlushOutput(pdev)) {
        return FALSE;
    }
    memcpy(dev.pSpoolBuffer + dev.cbSpoolFill, pvData, cbData);
    dev.cbSpoolFill += cbData;
    return TRUE;
}

BOOL RdFlushOutput(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    DWORD cb = dev.cbSpoolFill;
    if (cb == 0 || dev.pSpoolBuffer == nullptr) {
        dev.cbSpoolFill = 0;
        return (dev.dwState & RDST_FAILED) == 0;
    }
    // The bytes leave the buffer before they are sent: what cannot be sent is dropped.
    dev.cbSpoolFill = 0;
    if (pdev->Xl.bOutputOff != 0) {
        dev.dwState |= RDST_WRITTEN;
        return (dev.dwState & RDST_FAILED) == 0;
    }
    return SendToSpooler(pdev, dev.pSpoolBuffer, cb);
}

BOOL RdIsOutputFailed(RDPDEV* pdev) {
    return (pdev->Device.dwState & RDST_FAILED) != 0;
}

BOOL RdReportOutputResult(RDPDEV* pdev) {
    DWORD dwError = RdGetSpoolError(pdev);
    if (dwError == 0) {
        return TRUE;
    }
    SetLastError(dwError);
    return FALSE;
}

VOID RdAbortOutput(RDPDEV* pdev) {
    if ((pdev->Device.dwState & RDST_FAILED) == 0) {
        pdev->Device.dwSpoolError = 0;
    }
    pdev->Device.dwState |= RDST_FAILED;
}

DWORD RdGetSpoolError(RDPDEV* pdev) {
    return (pdev->Device.dwState & RDST_FAILED) != 0 ? pdev->Device.dwSpoolError : 0;
}

BOOL RdAllocOutputBuffers(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    if (dev.pSpoolBuffer != nullptr) {
        return TRUE;
    }
    DWORD cb = pdev->Setting.cbSpoolBuffer;
    BYTE* pb = cb != 0 ? static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb)) : nullptr;
    if (pb == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    dev.pSpoolBuffer = pb;
    dev.cbSpoolCapacity = cb;
    dev.cbSpoolFill = 0;
    return TRUE;
}

VOID RdFreeOutputBuffers(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    if (dev.pSpoolBuffer != nullptr) {
        // Bytes still waiting belong to the document: they are sent, not lost with the buffer.
        RdFlushOutput(pdev);
        HeapFree(GetProcessHeap(), 0, dev.pSpoolBuffer);
    }
    dev.pSpoolBuffer = nullptr;
    dev.cbSpoolCapacity = 0;
    dev.cbSpoolFill = 0;
}
