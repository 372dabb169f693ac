// UI framework: the operating-system class, the raw-only test of a printer queue, the unit helpers and the
// automatic zoom, and the identity exports of the library.
#include <windows.h>
#include <winspool.h>

#include <limits.h>
#include <string.h>

#include <drvdefaults.h>

#include "../devmode/devmode.h"
#include "../startup/uniglobals.h"
#include "uisheet.h"

// ---- System ----------------------------------------------------------------------------------------------

INT UiGetOsVersionClass(void) {
    OSVERSIONINFOW vi;
    ZeroMemory(&vi, sizeof(vi));
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) {
        // A failed call leaves major version 0, which matches no branch below and ends as -1.
        ZeroMemory(&vi, sizeof(vi));
    }
    // The class rises with the version: NT 4 is 0, 5.0 is 1, 5.1 is 2, 5.2 is 3, and 6.0 or later
    // is 4. Windows 4.x outside the NT line gives -1.
    if (vi.dwMajorVersion == 4) {
        return vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? 0 : -1;
    }
    if (vi.dwMajorVersion == 5) {
        return vi.dwMinorVersion <= 2 ? static_cast<INT>(vi.dwMinorVersion) + 1 : 4;
    }
    return vi.dwMajorVersion >= 6 ? 4 : -1;
}

INT UiIsPrinterRawOnly(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    // The size query is expected to fail and leave the needed size in cbNeeded. Less than the bare
    // structure is refused, so that the copy below stays inside the buffer.
    if (GetPrinterW(hPrinter, 5, nullptr, 0, &cbNeeded) || cbNeeded < sizeof(PRINTER_INFO_5W)) {
        return 0;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return 0;
    }
    INT nResult = 0;
    if (GetPrinterW(hPrinter, 5, pBuf, cbNeeded, &cbNeeded)) {
        PRINTER_INFO_5W info;
        memcpy(&info, pBuf, sizeof(info));
        nResult = (info.Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) ? 1 : 0;
    }
    LocalFree(pBuf);
    return nResult;
}

// ---- Units
// -------------------------------------------------------------------------------------------------

INT UiFitPercent(ULONGLONG qSource, ULONGLONG qTarget) {
    // Width sits in the low half, length in the high half. 2100 by 2970 onto 1480 by 2100 gives 70
    // for the width and 71 for the length, and the smaller, 70, is returned so that both sides
    // fit. MulDiv answers -1 for a zero source side, and that passes through as the smaller value.
    INT nW = MulDiv(static_cast<INT>(static_cast<DWORD>(qTarget)), 100,
                    static_cast<INT>(static_cast<DWORD>(qSource)));
    INT nL = MulDiv(static_cast<INT>(static_cast<DWORD>(qTarget >> 32)), 100,
                    static_cast<INT>(static_cast<DWORD>(qSource >> 32)));
    return nW < nL ? nW : nL;
}

// Sizes and margins are in 0.1 mm; pSize receives width and length, pMargins left, top, right and
// bottom. On a 0 return both are left as they were.
INT UiGetPaperSizeMargins(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPVOID pReserved, SHORT nPaperId,
                          BOOL bOutput, LONG* pSize, LONG* pMargins) {
    UNREFERENCED_PARAMETER(pSheet);
    UNREFERENCED_PARAMETER(pReserved);
    if (!pOemDev || !pSize || !pMargins) {
        return 0;
    }
    INT nId = nPaperId;
    if ((nId & PAPERID_SERVER_FORM) || (nId >= PAPERID_CUSTOM_FIRST && nId <= PAPERID_CUSTOM_LAST) ||
        nId == PAPERID_USER) {
        SHORTSIZE s;
        if (nId == PAPERID_USER) {
            s = bOutput ? pOemDev->sizOutUserDefPaperMM : pOemDev->sizInUserDefPaperMM;
        } else {
            s = bOutput ? pOemDev->sizOutPaper : pOemDev->sizServerPaper;
        }
        pSize[0] = s.cx;
        pSize[1] = s.cy;
        GetUserPaperMargins(pMargins);
        return 1;
    }
    const CMNDCPAPERSIZE* pEntry = FindPaperEntry(GetCmnDcData(), nId);
    if (!pEntry) {
        return 0;
    }
    pSize[0] = static_cast<LONG>(pEntry->nPaperWidth);
    pSize[1] = static_cast<LONG>(pEntry->nPaperLength);
    CMNDCMARGIN m = pEntry->rcPaperMargin;
    pMargins[0] = static_cast<LONG>(m.left);
    pMargins[1] = static_cast<LONG>(m.top);
    pMargins[2] = static_cast<LONG>(m.right);
    pMargins[3] = static_cast<LONG>(m.bottom);
    return 1;
}

// Whatever cannot be measured gives 100, no scaling. The percentage is not limited to UiGetZoomMin
// and UiGetZoomMax here.
INT UiCalcFitZoom(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, LPVOID pReserved) {
    UNREFERENCED_PARAMETER(pReserved);
    if (!pOemDev) {
        return 100;
    }
    LONG docSize[2] = {0, 0};
    LONG docMargins[4] = {0, 0, 0, 0};
    BOOL bDoc =
        UiGetPaperSizeMargins(pSheet, pOemDev, nullptr, pOemDev->nPaperSize, FALSE, docSize, docMargins);

    LONG outSize[2] = {0, 0};
    LONG outMargins[4] = {0, 0, 0, 0};
    BOOL bOut = FALSE;
    SHORT nOut = pOemDev->nOutPaperSize;
    if (nOut == PAPERID_OUT_TWICE) {
        return 100;
    }
    HALFSHEETINFO half;
    // A combined sheet takes precedence over the output paper id, so the same-size ids mean 100
    // only when there is none.
    if (GetCombinedSheetInfo(GetCmnDcData(), pOemDev, nullptr, nullptr, &half, nullptr)) {
        outSize[0] = half.nWidth;
        outSize[1] = half.nLength;
        CMNDCMARGIN m = half.rcPaperMargin;
        outMargins[0] = static_cast<LONG>(m.left);
        outMargins[1] = static_cast<LONG>(m.top);
        outMargins[2] = static_cast<LONG>(m.right);
        outMargins[3] = static_cast<LONG>(m.bottom);
        bOut = TRUE;
    } else if (nOut == PAPERID_OUT_SAME1 || nOut == PAPERID_OUT_SAME2) {
        return 100;
    } else {
        bOut = UiGetPaperSizeMargins(pSheet, pOemDev, nullptr, nOut, TRUE, outSize, outMargins);
    }
    if (!bDoc || !bOut) {
        return 100;
    }
    // Only the area inside the margins is compared: 2100 wide with 50 on each side counts as 2000.
    LONG docW = docSize[0] - docMargins[0] - docMargins[2];
    LONG docL = docSize[1] - docMargins[1] - docMargins[3];
    LONG outW = outSize[0] - outMargins[0] - outMargins[2];
    LONG outL = outSize[1] - outMargins[1] - outMargins[3];
    return UiFitPercent(UI_MAKESIZE64(docW, docL), UI_MAKESIZE64(outW, outL));
}

// ---- Identity exports ------------------------------------------------------------------------------------

extern "C" __declspec(dllexport) void WINAPI GetCompanyName(LPWSTR pszBuffer, INT cchBuffer) {
    if (!pszBuffer || cchBuffer <= 0) {
        return;
    }
    // cchBuffer counts characters, and the whole buffer is cleared, so it must not exceed the real
    // size.
    ZeroMemory(pszBuffer, static_cast<size_t>(cchBuffer) * sizeof(WCHAR));
    LPCWSTR pszVendor = GetVendorName();
    if (pszVendor) {
        lstrcpynW(pszBuffer, pszVendor, cchBuffer);
    }
}

// Returns the bytes the full key needs with its NUL, even without a buffer, so a caller can ask
// for the size first. A result above cbBuffer means the key was cut.
extern "C" __declspec(dllexport) INT WINAPI
    Prc_GetDefaultInPaperKey(LPSTR pszBuffer, INT cbBuffer, PXPDFILE pFile) {
    LPCSTR pszKey = GetLocaleDefaultPaperKey(GetCmnDcData(), pFile);
    if (!pszKey) {
        pszKey = "";
    }
    INT cbNeeded = lstrlenA(pszKey) + 1;
    if (pszBuffer && cbBuffer > 0) {
        strncpy(pszBuffer, pszKey, static_cast<size_t>(cbBuffer));
        // strncpy writes no NUL when the key fills the buffer: six letters into four bytes leave
        // three letters and this NUL, and the result is 7.
        pszBuffer[cbBuffer - 1] = 0;
    }
    return cbNeeded;
}

// Kept for hosts that call it; there is nothing to set.
extern "C" __declspec(dllexport) INT WINAPI SetChildInfo(void) {
    return 0;
}
