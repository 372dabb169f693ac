// What the steps of the document events share: the vendor name and an own reference of the UI procedure
// library, and the per-user printer key of a job.
#include <windows.h>

#include <printerkey.h>

#include "udcjob.h"
#include "udcmodule.h"

namespace {

// Gets the vendor name from the UI procedure library and combines it with the driver and printer
// names into one registry path. Udc_OpenJobUserKey builds on Udc_MakeJobUserKeyPath and appends
// the caller's sub-path, so the length limits of the two belong together.
typedef void(WINAPI* PFN_GetCompanyName)(LPWSTR, INT);

} // namespace

BOOL Udc_GetUiVendorName(LPWSTR pszVendor) {
    auto pfn =
        reinterpret_cast<PFN_GetCompanyName>(reinterpret_cast<void*>(Udc_GetUiProcExport("GetCompanyName")));
    if (!pfn || !pszVendor) {
        return FALSE;
    }
    ZeroMemory(pszVendor, PRINTERKEY_NAME_CHARS * sizeof(WCHAR));
    pfn(pszVendor, PRINTERKEY_NAME_CHARS);
    pszVendor[PRINTERKEY_NAME_CHARS - 1] = 0;
    return TRUE;
}

HMODULE Udc_TakeUiProcReference() {
    HMODULE hLoaded = Udc_LoadUiProcDll();
    if (!hLoaded) {
        return nullptr;
    }
    WCHAR szPath[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(hLoaded, szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut. At least 12 characters are needed because the
    // last 12 are overwritten below with a file name of that length, which keeps the directory.
    if (cch < 12 || cch >= MAX_PATH) {
        return nullptr;
    }
    lstrcpyW(szPath + cch - 12, TEXT("WDRX7T_U.DLL"));
    return Udc_LoadLibrary(szPath);
}

BOOL Udc_MakeJobUserKeyPath(HANDLE hPrinter, LPCWSTR pszVendor, LPWSTR pszPath) {
    WCHAR szDriver[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    WCHAR szResolved[PRINTERKEY_NAME_CHARS] = {};
    if (!pszVendor || !pszPath || !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS) ||
        !Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS)) {
        return FALSE;
    }
    LPCWSTR pszName = szPrinter;
    // "\\srv\prn" becomes "srv\prn"; the leading backslashes would put empty components into the
    // key path.
    while (*pszName == u'\\') {
        ++pszName;
    }
    if (Udc_ResolveCsrPrinterName(pszName, nullptr, szResolved, PRINTERKEY_NAME_CHARS) == ERROR_SUCCESS &&
        szResolved[0]) {
        pszName = szResolved;
    }
    // Room for the key and a sub-path of the steps.
    INT cch = 12 + lstrlenW(pszVendor) + lstrlenW(szDriver) + lstrlenW(pszName);
    // The 12 stands for "Software\" (9), two separators and the NUL. The 64 characters kept free
    // take a sub-path such as "\PrintJobs\Form7".
    if (cch >= static_cast<INT>(PRINTERKEY_PATH_CHARS) - 64) {
        return FALSE;
    }
    wsprintfW(pszPath, TEXT("Software\\%s\\%s\\%s"), pszVendor, szDriver, pszName);
    return TRUE;
}

LONG Udc_OpenJobUserKey(HANDLE hPrinter, LPCWSTR pszVendor, LPCWSTR pszSubPath, BOOL bCreate, PHKEY phKey) {
    WCHAR szPath[PRINTERKEY_PATH_CHARS] = {};
    if (!phKey || !Udc_MakeJobUserKeyPath(hPrinter, pszVendor, szPath)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (pszSubPath) {
        // Equal lengths are refused too, since the NUL needs the last place.
        if (lstrlenW(szPath) + lstrlenW(pszSubPath) >= static_cast<INT>(PRINTERKEY_PATH_CHARS)) {
            return ERROR_INVALID_PARAMETER;
        }
        lstrcatW(szPath, pszSubPath);
    }
    return Udc_OpenUserRegKey(bCreate, szPath, phKey);
}
