// Printer information by code (the current default DEVMODE), printer data and the connection stamps.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

#include "udcprinter.h"

namespace {

// Room asked of the spooler for the user's own DEVMODE.
constexpr DWORD kLevel9Room = 32768;

BOOL CopyDevmode(const DEVMODEW* pdm, LPVOID pBuf, DWORD cbBuf) {
    if (!pdm) {
        return FALSE;
    }
    DWORD cb = static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra;
    CopyMemory(pBuf, pdm, cb < cbBuf ? cb : cbBuf);
    return TRUE;
}

// The user's own DEVMODE (level 9), else the printer's (level 8).
BOOL GetCurrentDefaultDevmode(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf) {
    BYTE* pInfo = static_cast<BYTE*>(LocalAlloc(LPTR, kLevel9Room));
    if (!pInfo) {
        return FALSE;
    }
    DWORD cbNeeded = 0;
    BOOL bOk = FALSE;
    if (GetPrinterW(hPrinter, 9, pInfo, kLevel9Room, &cbNeeded)) {
        if (cbNeeded > sizeof(PRINTER_INFO_9W)) {
            bOk = CopyDevmode(reinterpret_cast<PRINTER_INFO_9W*>(pInfo)->pDevMode, pBuf, cbBuf);
        } else {
            cbNeeded = 0;
            if (!GetPrinterW(hPrinter, 8, nullptr, 0, &cbNeeded) &&
                GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded >= sizeof(PRINTER_INFO_8W)) {
                BYTE* pInfo8 = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
                if (pInfo8) {
                    if (GetPrinterW(hPrinter, 8, pInfo8, cbNeeded, &cbNeeded)) {
                        bOk = CopyDevmode(reinterpret_cast<PRINTER_INFO_8W*>(pInfo8)->pDevMode, pBuf, cbBuf);
                    }
                    LocalFree(pInfo8);
                }
            }
        }
    }
    LocalFree(pInfo);
    return bOk;
}

// The name of PRINTER_INFO_4, at most cch - 1 code units and the NUL; FALSE when the printer has none.
BOOL GetPrinterName(HANDLE hPrinter, WCHAR* pszName, DWORD cch) {
    if (cch == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD cbNeeded = 0;
    if (GetPrinterW(hPrinter, 4, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded < sizeof(PRINTER_INFO_4W)) {
        return FALSE;
    }
    BYTE* pInfo = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    if (!pInfo) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    BOOL bOk = FALSE;
    if (GetPrinterW(hPrinter, 4, pInfo, cbNeeded, &cbNeeded)) {
        LPCWSTR pszPrinter = reinterpret_cast<PRINTER_INFO_4W*>(pInfo)->pPrinterName;
        if (pszPrinter && pszPrinter[0]) {
            lstrcpynW(pszName, pszPrinter, static_cast<INT>(cch));
            bOk = TRUE;
        }
    }
    LocalFree(pInfo);
    return bOk;
}

} // namespace

BOOL Udc_GetPrinterInfo(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pBuf, DWORD cbBuf, DWORD dwCode) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (!pBuf || cbBuf == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ZeroMemory(pBuf, cbBuf);
    switch (dwCode) {
    case UDC_PI_DEFAULT_DEVMODE:
        return GetCurrentDefaultDevmode(hPrinter, pBuf, cbBuf);
    case UDC_PI_PRINTER_NAME:
        return GetPrinterName(hPrinter, static_cast<WCHAR*>(pBuf), cbBuf / sizeof(WCHAR));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL Udc_GetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, LPVOID pBuf,
                             DWORD cbBuf, DWORD* pcbOut) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    DWORD dwType = 0;
    DWORD cbOut = 0;
    DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszValue), &dwType,
                                    static_cast<LPBYTE>(pBuf), cbBuf, &cbOut);
    if (pcbOut) {
        *pcbOut = cbOut;
    }
    return dwError == ERROR_SUCCESS;
}

BOOL Udc_SetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, DWORD dwType,
                             const VOID* pData, DWORD cbData) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszValue), dwType,
                           static_cast<LPBYTE>(const_cast<VOID*>(pData)), cbData) == ERROR_SUCCESS;
}

INT Udc_IsPrinterConnection(HANDLE hPrinter) {
    return IsConnectionPrinter(hPrinter) == 1 ? 1 : 0;
}

BOOL Udc_StampPrinterAndOs(HANDLE hPrinter, BYTE* pbyConnection, DWORD* pdwMajor, DWORD* pdwMinor,
                           DWORD* pdwPlatform) {
    if (pbyConnection) {
        if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE) {
            return FALSE;
        }
        *pbyConnection = static_cast<BYTE>(Udc_IsPrinterConnection(hPrinter));
    }
    if (!pdwMajor && !pdwMinor && !pdwPlatform) {
        return TRUE;
    }
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) {
        return FALSE;
    }
    if (pdwMajor) {
        *pdwMajor = vi.dwMajorVersion;
    }
    if (pdwMinor) {
        *pdwMinor = vi.dwMinorVersion;
    }
    if (pdwPlatform) {
        *pdwPlatform = vi.dwPlatformId;
    }
    return TRUE;
}
