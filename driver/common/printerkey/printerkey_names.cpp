// Printer and driver names, the per-user printer key path, the Excel job control and text conversion.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

namespace {

// The printer name without its leading backslashes.
LPCWSTR SkipBackslashes(LPCWSTR psz) {
    while (*psz == TEXT('\\')) {
        ++psz;
    }
    return psz;
}

// "Software\<company>\<driver>\<printer>" into pszPath (PRINTERKEY_PATH_CHARS); FALSE when it does not fit,
// so that a cut path never names another key.
BOOL FormatPrinterKey(LPWSTR pszPath, LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    int n = _snwprintf(pszPath, PRINTERKEY_PATH_CHARS, TEXT("Software\\%s\\%s\\%s"), pszCompany, pszDriver,
                       pszPrinter);
    if (n < 0) {
        pszPath[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// The current user's printer key path with the printer name stripped of its leading backslashes.
BOOL MakeCurrentUserKeyPath(HANDLE hPrinter, LPCWSTR pszCompany, LPWSTR pszPath) {
    WCHAR szDriver[PRINTERKEY_NAME_CHARS];
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS];
    if (!hPrinter || !pszCompany || !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS)) {
        return FALSE;
    }
    // Cmn_GetPrinterName leaves the start of the buffer as it was when it fails, so it is emptied
    // first. The path then ends with the backslash after the driver name.
    szPrinter[0] = 0;
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    return FormatPrinterKey(pszPath, pszCompany, szDriver, SkipBackslashes(szPrinter));
}

} // namespace

// Asks the spooler twice, first for the size and then for the data. A name longer than the buffer
// is cut to cchName - 1 characters and still returns TRUE. On failure at most the last character
// has been set, so callers empty the buffer themselves.
BOOL Cmn_GetPrinterName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName) {
    if (!pszName || cchName == 0) {
        return FALSE;
    }
    pszName[cchName - 1] = 0;
    DWORD cbNeeded = 0;
    if (GetPrinterW(hPrinter, 1, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0) {
        return FALSE;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    // pName points into pBuf, so the name is copied out before the buffer is freed.
    if (GetPrinterW(hPrinter, 1, pBuf, cbNeeded, &cbNeeded)) {
        const PRINTER_INFO_1W* pInfo = reinterpret_cast<const PRINTER_INFO_1W*>(pBuf);
        if (pInfo->pName) {
            lstrcpynW(pszName, pInfo->pName, static_cast<int>(cchName));
            bOk = TRUE;
        }
    }
    LocalFree(pBuf);
    return bOk;
}

// Works in two calls like Cmn_GetPrinterName, but clears the output first, so a failure past the
// argument check leaves an empty string. A long name is cut and still returns TRUE.
BOOL Cmn_GetDriverName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName) {
    if (!pszName || cchName == 0) {
        return FALSE;
    }
    ZeroMemory(pszName, cchName * sizeof(WCHAR));
    DWORD cbNeeded = 0;
    if (!GetPrinterDriverW(hPrinter, nullptr, 1, nullptr, 0, &cbNeeded) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return FALSE;
    }
    if (cbNeeded == 0) {
        return FALSE;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    if (GetPrinterDriverW(hPrinter, nullptr, 1, pBuf, cbNeeded, &cbNeeded)) {
        const DRIVER_INFO_1W* pInfo = reinterpret_cast<const DRIVER_INFO_1W*>(pBuf);
        if (pInfo->pName) {
            lstrcpynW(pszName, pInfo->pName, static_cast<int>(cchName));
            bOk = TRUE;
        }
    }
    LocalFree(pBuf);
    return bOk;
}

// Keeps the printer name as the spooler gives it, leading backslashes included, whereas
// MakeCurrentUserKeyPath strips them; for "\\srv\Laser" the two paths differ. pszPath needs room
// for PRINTERKEY_PATH_CHARS characters.
BOOL Udc_MakeUserPrinterKeyPath(HANDLE hPrinter, LPCWSTR pszCompany, LPWSTR pszPath) {
    if (!hPrinter || !pszCompany || !pszPath) {
        return FALSE;
    }
    pszPath[0] = 0;
    LPWSTR pszDriver = static_cast<LPWSTR>(LocalAlloc(LPTR, PRINTERKEY_NAME_CHARS * sizeof(WCHAR)));
    LPWSTR pszPrinter = static_cast<LPWSTR>(LocalAlloc(LPTR, PRINTERKEY_NAME_CHARS * sizeof(WCHAR)));
    BOOL bOk = FALSE;
    if (pszDriver && pszPrinter && Cmn_GetDriverName(hPrinter, pszDriver, PRINTERKEY_NAME_CHARS)) {
        // A missing printer name is tolerated and leaves the last part of the path empty; a
        // missing driver name fails the call.
        if (!Cmn_GetPrinterName(hPrinter, pszPrinter, PRINTERKEY_NAME_CHARS)) {
            pszPrinter[0] = 0;
        }
        bOk = FormatPrinterKey(pszPath, pszCompany, pszDriver, pszPrinter);
    }
    if (pszDriver) {
        LocalFree(pszDriver);
    }
    if (pszPrinter) {
        LocalFree(pszPrinter);
    }
    return bOk;
}

// The output starts as the value from pCmnDc, or 1 without it, and a stored REG_DWORD replaces it.
// FALSE with a valid pdwValue therefore means that this fallback stands, not that the output is
// unset.
BOOL Udc_ReadExcelJobCtrl(HANDLE hPrinter, DWORD* pdwValue, LPCWSTR pszCompany, const CMNDCDATA* pCmnDc) {
    if (!pdwValue) {
        return FALSE;
    }
    *pdwValue = pCmnDc ? pCmnDc->nExcelJobCtrl : 1;
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (!MakeCurrentUserKeyPath(hPrinter, pszCompany, szPath)) {
        return FALSE;
    }
    HKEY hRoot = nullptr;
    // RegOpenCurrentUser follows the user the thread impersonates, whereas HKEY_CURRENT_USER is
    // normally mapped once for the process. It returns a real handle, which has to be closed.
    if (RegOpenCurrentUser(KEY_READ, &hRoot) != ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, szPath, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        DWORD dwType = 0;
        DWORD dwValue = 0;
        DWORD cb = sizeof(dwValue);
        if (RegQueryValueExW(hKey, TEXT("ExcelJobCtrl"), nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                             &cb) == ERROR_SUCCESS &&
            dwType == REG_DWORD && cb == sizeof(dwValue)) {
            *pdwValue = dwValue;
            bOk = TRUE;
        }
        RegCloseKey(hKey);
    }
    RegCloseKey(hRoot);
    return bOk;
}

// The result of the read can be ignored because the fallback is in dwValue before the registry is
// tried.
DWORD Udc_GetExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompany, const CMNDCDATA* pCmnDc) {
    DWORD dwValue = 0;
    Udc_ReadExcelJobCtrl(hPrinter, &dwValue, pszCompany, pCmnDc);
    return dwValue;
}

// Builds the path as the reader does and creates missing keys. The type and size written are the
// ones Udc_ReadExcelJobCtrl accepts.
BOOL Udc_SetExcelJobCtrl(HANDLE hPrinter, DWORD dwValue, LPCWSTR pszCompany) {
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (!MakeCurrentUserKeyPath(hPrinter, pszCompany, szPath)) {
        return FALSE;
    }
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bOk = RegSetValueExW(hKey, TEXT("ExcelJobCtrl"), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bOk;
}

// cbDst counts bytes, but the result counts characters without the terminator, so a caller that
// stores the text adds 1. A cbSrc of -1 means a source ending in NUL, and a uCodePage of -1 the
// ANSI code page. An output of a single character yields an empty string.
INT Cmn_MultiToWide(LPCSTR pszSrc, INT cbSrc, LPWSTR pszDst, INT cbDst, UINT uCodePage) {
    if (!pszDst || cbDst < static_cast<INT>(sizeof(WCHAR))) {
        return 0;
    }
    INT cchDst = cbDst / static_cast<INT>(sizeof(WCHAR));
    ZeroMemory(pszDst, static_cast<SIZE_T>(cchDst) * sizeof(WCHAR));
    if (!pszSrc) {
        return 0;
    }
    UINT uCp = uCodePage == static_cast<UINT>(-1) ? GetACP() : uCodePage;
    // One character is kept for the terminator.
    int n = MultiByteToWideChar(uCp, 0, pszSrc, cbSrc, pszDst, cchDst - 1);
    // Text that just fits comes here too. With 4 characters of room and "abc" ended by NUL, the
    // first call is offered 3 but needs 4 and fails; the scratch copy then yields "abc" whole.
    // "abcdef" is cut to "abc".
    if (n <= 0 && cchDst > 1) {
        // Too long: convert into a scratch copy and keep what fits.
        int cchAll = MultiByteToWideChar(uCp, 0, pszSrc, cbSrc, nullptr, 0);
        if (cchAll > 0) {
            // The extra zeroed character ends the copy when cbSrc is a length and the source
            // carries no terminator.
            LPWSTR pszAll =
                static_cast<LPWSTR>(LocalAlloc(LPTR, (static_cast<SIZE_T>(cchAll) + 1) * sizeof(WCHAR)));
            if (pszAll) {
                MultiByteToWideChar(uCp, 0, pszSrc, cbSrc, pszAll, cchAll);
                lstrcpynW(pszDst, pszAll, cchDst);
                LocalFree(pszAll);
            }
        }
    }
    pszDst[cchDst - 1] = 0;
    return lstrlenW(pszDst);
}
