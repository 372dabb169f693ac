// Facts about the calling process that every DEVMODE made here is stamped with.
#include <windows.h>
#include <winver.h>

#include "udcdmode.h"

namespace {

// The image path of the process; FALSE when it cannot be read whole.
BOOL GetImagePath(LPWSTR pszPath, DWORD cchPath) {
    DWORD cch = GetModuleFileNameW(nullptr, pszPath, cchPath);
    // A return equal to the buffer size means the path was cut, so it is discarded rather than
    // used in part.
    if (cch == 0 || cch >= cchPath) {
        pszPath[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// A colon counts as a separator too, so C:app.exe gives app.exe. A path that ends in a separator
// gives an empty name.
LPCWSTR FileNameOf(LPCWSTR pszPath) {
    LPCWSTR pszName = pszPath;
    for (LPCWSTR p = pszPath; *p; ++p) {
        if (*p == TEXT('\\') || *p == TEXT('/') || *p == TEXT(':')) {
            pszName = p + 1;
        }
    }
    return pszName;
}

} // namespace

// Returns the length without the terminator and cuts a name that is too long: with cchBuf 4,
// EXCEL.EXE becomes EXC and 3 is returned.
DWORD Udc_GetProcessFileName(LPWSTR pszBuf, DWORD cchBuf) {
    if (!pszBuf || cchBuf == 0) {
        return 0;
    }
    pszBuf[0] = 0;
    WCHAR szPath[MAX_PATH];
    if (!GetImagePath(szPath, MAX_PATH)) {
        return 0;
    }
    LPCWSTR pszName = FileNameOf(szPath);
    DWORD cch = 0;
    while (pszName[cch] && cch + 1 < cchBuf) {
        pszBuf[cch] = pszName[cch];
        ++cch;
    }
    pszBuf[cch] = 0;
    return cch;
}

// 0 stands for every failure, including a program without version information.
DWORD Udc_GetProcessMajorVersion() {
    WCHAR szPath[MAX_PATH];
    if (!GetImagePath(szPath, MAX_PATH)) {
        return 0;
    }
    DWORD dwHandle = 0;
    DWORD cbInfo = GetFileVersionInfoSizeW(szPath, &dwHandle);
    if (cbInfo == 0) {
        return 0;
    }
    LPVOID pInfo = LocalAlloc(LPTR, cbInfo);
    if (!pInfo) {
        return 0;
    }
    DWORD dwMajor = 0;
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT cbFixed = 0;
    if (GetFileVersionInfoW(szPath, dwHandle, cbInfo, pInfo) &&
        VerQueryValueW(pInfo, TEXT("\\"), reinterpret_cast<LPVOID*>(&pFixed), &cbFixed) && pFixed &&
        cbFixed >= sizeof(VS_FIXEDFILEINFO)) {
        // The high word is the major number: 0x00100000 gives 16. pFixed points into pInfo, so it
        // is read before the block is freed.
        dwMajor = HIWORD(pFixed->dwProductVersionMS);
    }
    LocalFree(pInfo);
    return dwMajor;
}

BOOL Udc_IsSplWow64Name(LPCWSTR pszName) {
    return pszName && lstrcmpiW(pszName, TEXT("SPLWOW64.EXE")) == 0;
}

BOOL Udc_IsSplWow64Process() {
    WCHAR szName[MAX_PATH];
    return Udc_GetProcessFileName(szName, MAX_PATH) > 0 && Udc_IsSplWow64Name(szName);
}

BOOL Udc_IsExcelProcess() {
    WCHAR szName[MAX_PATH];
    if (Udc_GetProcessFileName(szName, MAX_PATH) == 0) {
        return FALSE;
    }
    // The base name is what stands before the last dot, the extension the rest.
    LPWSTR pszDot = nullptr;
    for (LPWSTR p = szName; *p; ++p) {
        if (*p == TEXT('.')) {
            pszDot = p;
        }
    }
    // Only the last dot counts: EXCEL.EXE splits into EXCEL and .EXE and matches in any letter
    // case, while MY.EXCEL.EXE leaves MY.EXCEL and does not.
    if (!pszDot || lstrcmpiW(pszDot, TEXT(".EXE")) != 0) {
        return FALSE;
    }
    *pszDot = 0;
    return lstrcmpiW(szName, TEXT("EXCEL")) == 0;
}
