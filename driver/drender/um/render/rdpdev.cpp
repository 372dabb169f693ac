// The render context record: allocation, tags, block accessors and the small shared operations.
#include "render/rdpdev.h"

#include <cstring>

// Creates, checks and frees the render context, the single record whose blocks the other functions
// read and change. Allocation zeroes it, writes the tags that RdIsValidPdev compares and links it
// to itself; RdFillSettingBlock then loads the job's values. The copy count lives in the setting
// block, where the fill sets it and the escape may replace it. Accessors do not check their
// argument, so validation belongs before them. The arithmetic helpers at the end keep no state.
RDPDEV* RdAllocPdev() {
    auto* pdev = static_cast<RDPDEV*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RDPDEV)));
    if (pdev == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pdev->wSignature = RDPDEV_SIGNATURE;
    pdev->cbSize = RDPDEV_SIZE;
    pdev->wGuard = RDPDEV_SIGNATURE;
    // These pointers lead back into the same allocation, so a byte copy of the record would still
    // refer to the original.
    pdev->pJobDevmode = &pdev->JobDevmode;
    pdev->Device.pSelf = pdev;
    return pdev;
}

// Accepts null and releases the record alone; nothing its fields point to is freed here.
VOID RdFreePdev(RDPDEV* pdev) {
    if (pdev != nullptr) {
        HeapFree(GetProcessHeap(), 0, pdev);
    }
}

BOOL RdIsValidPdev(const RDPDEV* pdev) {
    return pdev != nullptr && pdev->wSignature == RDPDEV_SIGNATURE && pdev->cbSize == RDPDEV_SIZE &&
           pdev->wGuard == RDPDEV_SIGNATURE;
}

// Follows the pointer rather than returning the embedded copy's address, so redirecting
// pJobDevmode changes what callers receive.
SELFDMODE* RdGetJobDevmode(RDPDEV* pdev) {
    return pdev->pJobDevmode;
}

RDSETTING* RdGetSettingBlock(RDPDEV* pdev) {
    return &pdev->Setting;
}

RDDEVICE* RdGetDeviceBlock(RDPDEV* pdev) {
    return &pdev->Device;
}

XLSTATE* RdGetXlState(RDPDEV* pdev) {
    return &pdev->Xl;
}

const PJLCMDGROUP* RdGetBeginPageGroups(RDPDEV* pdev) {
    return pdev->pBeginPageGroups;
}

// Rejects null arguments before writing anything. Running it again restores the job's copy count
// over one set by an escape.
BOOL RdFillSettingBlock(RDPDEV* pdev, const SELFDMODE* pJob) {
    if (pdev == nullptr || pJob == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const OEMDEV& oem = pJob->DrvDevMode.OemDev;
    RDSETTING& set = pdev->Setting;
    set.dwOrientation = oem.nOrientation;
    // The cast keeps the low 16 bits with their sign, so 0xFFFD is read as -3.
    set.lResoH = static_cast<SHORT>(oem.nResoH);
    set.lResoV = static_cast<SHORT>(oem.nResoV);
    set.lResoHV = static_cast<SHORT>(oem.nResoHV);
    // No halftone tables of the job's own: the device block takes the built-in defaults.
    set.dwHalftoneKind1 = 0;
    memset(set.abHalftone1, 0, sizeof(set.abHalftone1));
    set.dwHalftoneKind2 = 0;
    memset(set.abHalftone2, 0, sizeof(set.abHalftone2));
    // The colour block is the leading part of DEVDMODE, copied as bytes up to DevOption; fields
    // added before that member must be added to both.
    static_assert(sizeof(RDCOLORBLOCK) == offsetof(DEVDMODE, DevOption));
    static_assert(sizeof(set.abColorAdjustment) == sizeof(pJob->DevDMode.byRenderTable));
    memcpy(&set.ColorBlock, &pJob->DevDMode, sizeof(set.ColorBlock));
    memcpy(set.abColorAdjustment, pJob->DevDMode.byRenderTable, sizeof(set.abColorAdjustment));
    set.dwReserved2228 = 0;
    set.dwCopies = oem.nCopies;
    set.cbSpoolBuffer = RDSETTING_SPOOLBUFFER;
    set.dwSurfaceKind = RDSURFACE_DEVICE;
    set.dwColorFormat = RDCOLORFORMAT_RGB24;
    set.dwOptionsA = RDOPTA_DEFAULT;
    set.dwOptionsB = RDOPTB_DEFAULT;
    set.dwOptionsC = RDOPTC_DEFAULT;
    set.dwOne = 1;
    memset(set.acbWorkBuffer, 0, sizeof(set.acbWorkBuffer));
    return TRUE;
}

DWORD RdGetJobId(RDPDEV* pdev) {
    DWORD dwJobId = pdev->Device.dwJobId;
    // A zero id in the device block means none, so the kept id is used; the result is 0 if both
    // are zero.
    return dwJobId != 0 ? dwJobId : pdev->Xl.dwKeptJobId;
}

DWORD RdGetCopyCount(RDPDEV* pdev) {
    return pdev->Setting.dwCopies;
}

VOID RdSetCopyCount(RDPDEV* pdev, DWORD dwCopies) {
    pdev->Setting.dwCopies = dwCopies;
}

ULONG RdStandardEscape(RDPDEV* pdev, ULONG iEsc, ULONG cjIn, const VOID* pvIn, ULONG cjOut, VOID* pvOut) {
    switch (iEsc) {
    case QUERYESCSUPPORT:
        return 1;
    case SETCOPYCOUNT: {
        // Starting from the current count lets a call without usable input act as a query. The
        // output is the count in force afterwards.
        DWORD dwCopies = RdGetCopyCount(pdev);
        if (pvIn != nullptr && cjIn >= sizeof(DWORD)) {
            memcpy(&dwCopies, pvIn, sizeof(dwCopies));
            RdSetCopyCount(pdev, dwCopies);
        }
        if (pvOut != nullptr && cjOut >= sizeof(DWORD)) {
            memcpy(pvOut, &dwCopies, sizeof(dwCopies));
        }
        return 1;
    }
    default:
        return 0;
    }
}

// The product is formed in 64 bits, the quotient rounds down and is capped at 0xFFFFFFFF, and a
// zero divisor gives 0. For 7, 3 and 2 the result is 10.
DWORD RdMulDiv(DWORD a, DWORD b, DWORD c) {
    if (c == 0) {
        return 0;
    }
    ULONGLONG q = static_cast<ULONGLONG>(a) * b / c;
    return q > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(q);
}

DWORD RdMulDivUp(DWORD a, DWORD b, DWORD c) {
    if (c == 0) {
        return 0;
    }
    // Adding c - 1 rounds up, so 7, 3 and 2 give 11. Even the largest inputs fit in 64 bits.
    ULONGLONG q = (static_cast<ULONGLONG>(a) * b + c - 1) / c;
    return q > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(q);
}

DWORD RdMul(DWORD a, DWORD b) {
    // Wraps at 32 bits, unlike the capped helpers above.
    return a * b;
}

BYTE RdGrayLevel(DWORD r, DWORD g, DWORD b) {
    // The weights add up to 100, so white stays 255; pure red gives 7650 / 100, cut to 76. Bits
    // above the low byte are ignored.
    return static_cast<BYTE>((30u * (r & 0xFF) + 59u * (g & 0xFF) + 11u * (b & 0xFF)) / 100u);
}
