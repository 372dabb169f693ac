// Per-user keys of the procedure library: the hive of a named account, the inter-sheet list store, the Excel
// job control writer and the device-option snapshot.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

#include "devmode.h"

namespace {

// Resolves the account to its SID and opens the SID's key, or a subkey below it, under HKEY_USERS.
// The result is a Win32 error code and ERROR_SUCCESS means *phKey holds a handle the caller must
// close. The domain name is fetched because LookupAccountNameW returns it together with the SID;
// it is freed unread.
DWORD OpenAccountOnce(LPCWSTR pszName, LPCWSTR pszServer, BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey) {
    DWORD cbSid = 0;
    DWORD cchDomain = 0;
    SID_NAME_USE use;
    // This first call passes no buffers and is meant to fail: it only reports the sizes needed.
    // Success here would leave no SID to work with, so it is turned into an error.
    if (LookupAccountNameW(pszServer, pszName, nullptr, &cbSid, nullptr, &cchDomain, &use)) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD dwErr = GetLastError();
    if (dwErr != ERROR_INSUFFICIENT_BUFFER) {
        return dwErr;
    }
    PSID pSid = LocalAlloc(LPTR, cbSid ? cbSid : 1);
    LPWSTR pszDomain = static_cast<LPWSTR>(LocalAlloc(LPTR, (cchDomain + 1) * sizeof(WCHAR)));
    DWORD dwResult = ERROR_SUCCESS;
    if (!pSid || !pszDomain) {
        dwResult = ERROR_NOT_ENOUGH_MEMORY;
    } else if (!LookupAccountNameW(pszServer, pszName, pSid, &cbSid, pszDomain, &cchDomain, &use)) {
        dwResult = GetLastError();
    } else {
        LPWSTR pszSid = Cmn_ConvertSidToStringBound(pSid);
        if (!pszSid) {
            // A failed conversion must not come back as ERROR_SUCCESS, because the caller would
            // then take the null key for an opened one.
            dwResult = GetLastError() ? GetLastError() : ERROR_INVALID_SID;
        } else {
            LPCWSTR pszSub = pszSubKey ? pszSubKey : TEXT("");
            // Room for the SID, a backslash, the subkey and the terminator. A 46-character SID
            // with "Software" needs 46 + 1 + 8 + 1 = 56 characters.
            SIZE_T cchPath = static_cast<SIZE_T>(lstrlenW(pszSid)) + 1 + lstrlenW(pszSub) + 1;
            LPWSTR pszPath = static_cast<LPWSTR>(LocalAlloc(LPTR, cchPath * sizeof(WCHAR)));
            if (!pszPath) {
                dwResult = ERROR_NOT_ENOUGH_MEMORY;
            } else {
                // Without a subkey the path is the bare SID, with no trailing backslash, and the
                // root of the account's hive is opened.
                if (pszSub[0]) {
                    _snwprintf(pszPath, cchPath, TEXT("%s\\%s"), pszSid, pszSub);
                } else {
                    lstrcpynW(pszPath, pszSid, static_cast<int>(cchPath));
                }
                LONG rc = bCreate ? RegCreateKeyExW(HKEY_USERS, pszPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, phKey, nullptr)
                                  : RegOpenKeyExW(HKEY_USERS, pszPath, 0, KEY_ALL_ACCESS, phKey);
                // The registry calls return their error code directly, so GetLastError is not
                // consulted here.
                dwResult = static_cast<DWORD>(rc);
                LocalFree(pszPath);
            }
            LocalFree(pszSid);
        }
    }
    if (pSid) {
        LocalFree(pSid);
    }
    if (pszDomain) {
        LocalFree(pszDomain);
    }
    return dwResult;
}

// Succeeds only when the value has exactly cb bytes. A longer value fails the query, and a shorter
// one is copied but fails the length test, so after FALSE the buffer may be partly overwritten and
// must not be used.
BOOL ReadValue(HKEY hKey, LPCWSTR pszName, LPVOID pData, DWORD cb) {
    DWORD cbGot = cb;
    DWORD dwType = 0;
    return RegQueryValueExW(hKey, pszName, nullptr, &dwType, static_cast<LPBYTE>(pData), &cbGot) ==
               ERROR_SUCCESS &&
           cbGot == cb;
}

} // namespace

// Opens a key in the hive of a named account, trying the plain name first and then server\account.
// Any failure of the first attempt, including one from the registry, leads to the second, and the
// error returned is then that of the second. *phKey is null unless a key was opened.
DWORD OpenAccountRegKey(LPCWSTR pszAccount, LPCWSTR pszServer, BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey) {
    if (!phKey || !pszAccount || !pszServer || !pszAccount[0] || !pszServer[0]) {
        return ERROR_INVALID_PARAMETER;
    }
    *phKey = nullptr;
    DWORD dw = OpenAccountOnce(pszAccount, pszServer, bCreate, pszSubKey, phKey);
    if (dw == ERROR_SUCCESS) {
        return dw;
    }
    WCHAR szQualified[2 * PRINTERKEY_NAME_CHARS];
    if (_snwprintf(szQualified, ARRAYSIZE(szQualified), TEXT("%s\\%s"), pszServer, pszAccount) < 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return OpenAccountOnce(szQualified, pszServer, bCreate, pszSubKey, phKey);
}

// Builds the key of one numbered list and returns it open, or null on any failure; the caller
// closes it. On the account route the key is created when missing, so loading a list that was
// never saved also goes through key creation.
HKEY OpenInterSheetListKey(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor, LPCWSTR pszPrinter,
                           LPCWSTR pszDriver, INT nList) {
    if (!pszVendor || !pszPrinter || !pszDriver) {
        return nullptr;
    }
    // Backslashes separate registry keys, so the leading ones of a share name are dropped:
    // \\server\printer becomes server\printer before the name is qualified.
    while (*pszPrinter == TEXT('\\')) {
        ++pszPrinter;
    }
    WCHAR szQualified[PRINTERKEY_NAME_CHARS];
    if (GetQualifiedPrinterName(pszPrinter, pszComputer, szQualified, PRINTERKEY_NAME_CHARS) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    WCHAR szSubKey[PRINTERKEY_PATH_CHARS];
    // The driver comes before the printer in the path, the reverse of the parameter order. Each
    // list number has its own key: nList 2 ends in InterSheetList2.
    if (_snwprintf(szSubKey, ARRAYSIZE(szSubKey), TEXT("Software\\%s\\%s\\%s\\InterSheetList%d"), pszVendor,
                   pszDriver, szQualified, nList) < 0) {
        return nullptr;
    }
    HKEY hKey = nullptr;
    LONG rc;
    // Another account's hive needs both the account and the computer. If either is null, the key
    // is opened through Udc_OpenUserRegKey instead.
    if (pszComputer && pszAccount) {
        rc = static_cast<LONG>(OpenAccountRegKey(pszAccount, pszComputer, TRUE, szSubKey, &hKey));
    } else {
        rc = Udc_OpenUserRegKey(TRUE, szSubKey, &hKey);
    }
    return rc == ERROR_SUCCESS ? hKey : nullptr;
}

// Returns a list to be released with FreeInterSheetList. Null means that memory ran out; a key
// that cannot be opened gives an empty, zeroed list instead, so callers cannot tell "nothing
// stored" from "not accessible".
PINTERSHEETLIST LoadInterSheetListEx(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor,
                                     LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList, BOOL bFilter) {
    PINTERSHEETLIST pList = static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST)));
    if (!pList) {
        return nullptr;
    }
    HKEY hKey = OpenInterSheetListKey(pszAccount, pszComputer, pszVendor, pszPrinter, pszDriver, nList);
    if (!hKey) {
        return pList;
    }
    WCHAR szName[17];
    ZeroMemory(szName, sizeof(szName));
    DWORD cb = sizeof(szName) - sizeof(WCHAR);
    DWORD dwType = 0;
    if (RegQueryValueExW(hKey, TEXT("InterSheetListName"), nullptr, &dwType, reinterpret_cast<LPBYTE>(szName),
                         &cb) == ERROR_SUCCESS) {
        szName[16] = 0;
        CopyMemory(pList->InterSheetListName, szName, sizeof(szName));
    }
    DWORD dwCount = 0;
    // A missing count, or one of the wrong size, is read as zero. The tab settings below are still
    // loaded in that case.
    if (!ReadValue(hKey, TEXT("ISPageListNum"), &dwCount, sizeof(dwCount))) {
        dwCount = 0;
    }
    // A count that no list of this driver reaches is damaged data: the values are read up to the first gap.
    if (dwCount > 0) {
        if (dwCount > 4096) {
            dwCount = 4096;
        }
        PISPERPAGE pPages =
            static_cast<PISPERPAGE>(GlobalAlloc(GPTR, static_cast<SIZE_T>(dwCount) * sizeof(ISPERPAGE)));
        if (!pPages) {
            RegCloseKey(hKey);
            GlobalFree(pList);
            return nullptr;
        }
        DWORD nKept = 0;
        // The value names count from 1 while the array counts from 0, matching the way
        // SaveInterSheetListEx writes pPages[u - 1].
        for (DWORD u = 1; u <= dwCount; ++u) {
            WCHAR szValue[32];
            _snwprintf(szValue, ARRAYSIZE(szValue), TEXT("ISPageListData%u"), u);
            ISPERPAGE page;
            if (!ReadValue(hKey, szValue, &page, sizeof(page))) {
                break;
            }
            // With bFilter set, marked pages are left out and the rest close up. Of three pages
            // with the second marked, pages 1 and 3 land at indexes 0 and 1 and ISPageListNum
            // becomes 2, so an index in a filtered list need not match the stored number.
            if (bFilter && page.wSkipMark != 0) {
                continue;
            }
            CopyMemory(&pPages[nKept], &page, sizeof(page));
            ++nKept;
        }
        // A list without pages carries a null array and a count of 0, never an empty allocation.
        if (nKept == 0) {
            GlobalFree(pPages);
            pPages = nullptr;
        }
        pList->pPages = pPages;
        pList->ISPageListNum = nKept;
    }
    ISTABSETTING tab;
    // If the value is absent or has another size, TabSettingData keeps the zeros from the
    // allocation.
    if (ReadValue(hKey, TEXT("TabSettingData"), &tab, sizeof(tab))) {
        pList->TabSettingData = tab;
    }
    RegCloseKey(hKey);
    return pList;
}

// Null account and computer select the Udc_OpenUserRegKey route in OpenInterSheetListKey;
// SaveInterSheetList does the same, so both reach the same key for the same names.
PINTERSHEETLIST LoadInterSheetList(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList,
                                   BOOL bFilter) {
    return LoadInterSheetListEx(nullptr, nullptr, pszVendor, pszPrinter, pszDriver, nList, bFilter);
}

// Writes name, pages, count and tab settings in that order and stops at the first failure,
// returning 1 only if all were written. Nothing is rolled back. Page values left from an earlier,
// longer list are not deleted; the smaller count keeps the loader from reading them.
INT SaveInterSheetListEx(LPCWSTR pszAccount, LPCWSTR pszComputer, LPCWSTR pszVendor, LPCWSTR pszPrinter,
                         LPCWSTR pszDriver, INT nList, const INTERSHEETLIST* pList) {
    if (!pList) {
        return 0;
    }
    HKEY hKey = OpenInterSheetListKey(pszAccount, pszComputer, pszVendor, pszPrinter, pszDriver, nList);
    if (!hKey) {
        return 0;
    }
    WCHAR szName[17];
    // The name is copied so that it can be terminated without changing the caller's constant list.
    CopyMemory(szName, pList->InterSheetListName, sizeof(szName));
    szName[16] = 0;
    DWORD dwCount = pList->ISPageListNum;
    const ISPERPAGE* pPages = pList->pPages;
    BOOL bOk =
        RegSetValueExW(hKey, TEXT("InterSheetListName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(szName),
                       static_cast<DWORD>(lstrlenW(szName) + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
    if (dwCount > 0 && !pPages) {
        bOk = FALSE;
    }
    for (DWORD u = 1; bOk && u <= dwCount; ++u) {
        WCHAR szValue[32];
        _snwprintf(szValue, ARRAYSIZE(szValue), TEXT("ISPageListData%u"), u);
        bOk = RegSetValueExW(hKey, szValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&pPages[u - 1]),
                             sizeof(ISPERPAGE)) == ERROR_SUCCESS;
    }
    // The count is written after the pages, so a failed page write leaves the previously stored
    // count in place.
    if (bOk) {
        bOk = RegSetValueExW(hKey, TEXT("ISPageListNum"), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&dwCount), sizeof(dwCount)) == ERROR_SUCCESS;
    }
    if (bOk) {
        ISTABSETTING tab = pList->TabSettingData;
        bOk = RegSetValueExW(hKey, TEXT("TabSettingData"), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&tab),
                             sizeof(tab)) == ERROR_SUCCESS;
    }
    RegCloseKey(hKey);
    return bOk ? 1 : 0;
}

INT SaveInterSheetList(LPCWSTR pszVendor, LPCWSTR pszPrinter, LPCWSTR pszDriver, INT nList,
                       const INTERSHEETLIST* pList) {
    return SaveInterSheetListEx(nullptr, nullptr, pszVendor, pszPrinter, pszDriver, nList, pList);
}

// Makes a deep copy with its own page array, which the caller releases with FreeInterSheetList.
// Null is returned for a null list or when memory runs out, never a partial copy.
PINTERSHEETLIST DupInterSheetList(const INTERSHEETLIST* pList) {
    if (!pList) {
        return nullptr;
    }
    PINTERSHEETLIST pCopy = static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST)));
    if (!pCopy) {
        return nullptr;
    }
    CopyMemory(pCopy, pList, sizeof(INTERSHEETLIST));
    // The byte copy also took over the source's page pointer. It is cleared at once, since freeing
    // both lists would otherwise free the same array twice.
    pCopy->pPages = nullptr;
    DWORD dwCount = pList->ISPageListNum;
    const ISPERPAGE* pPages = pList->pPages;
    if (dwCount > 0 && pPages) {
        PISPERPAGE pNew =
            static_cast<PISPERPAGE>(GlobalAlloc(GPTR, static_cast<SIZE_T>(dwCount) * sizeof(ISPERPAGE)));
        if (!pNew) {
            GlobalFree(pCopy);
            return nullptr;
        }
        CopyMemory(pNew, pPages, static_cast<SIZE_T>(dwCount) * sizeof(ISPERPAGE));
        pCopy->pPages = pNew;
    } else {
        // A count without an array is reset to 0 so that users of the copy do not index a null
        // pointer.
        pCopy->ISPageListNum = 0;
    }
    return pCopy;
}

// Frees the page array before the record that points to it. Both must come from GlobalAlloc, as
// they do in LoadInterSheetListEx and DupInterSheetList.
void FreeInterSheetList(PINTERSHEETLIST pList) {
    if (!pList) {
        return;
    }
    PISPERPAGE pPages = pList->pPages;
    if (pPages) {
        GlobalFree(pPages);
    }
    GlobalFree(pList);
}

// Stores the value under the vendor, driver and printer path of the user's hive and returns 1 on
// success. The key is opened, not created, so a printer whose key does not exist yet gives 0.
INT SetExcelJobCtrl(HANDLE hPrinter, DWORD dwValue, LPCWSTR pszVendor) {
    if (!hPrinter || !pszVendor) {
        return 0;
    }
    WCHAR szDriver[PRINTERKEY_NAME_CHARS];
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS];
    if (!Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS)) {
        return 0;
    }
    // The result of the next call is not checked, so the buffer starts as an empty string for the
    // backslash scan that follows.
    szPrinter[0] = 0;
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    LPCWSTR pszName = szPrinter;
    while (*pszName == TEXT('\\')) {
        ++pszName;
    }
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (_snwprintf(szPath, ARRAYSIZE(szPath), TEXT("Software\\%s\\%s\\%s"), pszVendor, szDriver, pszName) <
        0) {
        return 0;
    }
    HKEY hRoot = nullptr;
    // RegOpenCurrentUser follows the user the thread is impersonating, whereas HKEY_CURRENT_USER
    // is mapped once per process. The root it returns is a real handle and has to be closed.
    if (RegOpenCurrentUser(KEY_READ, &hRoot) != ERROR_SUCCESS) {
        return 0;
    }
    INT nResult = 0;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, szPath, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS) {
        nResult = RegSetValueExW(hKey, TEXT("ExcelJobCtrl"), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)) == ERROR_SUCCESS
                      ? 1
                      : 0;
        RegCloseKey(hKey);
    }
    RegCloseKey(hRoot);
    return nResult;
}

// Writes the caller's bytes unchanged under a fixed value name. The key remains the caller's to
// close and needs the right to set values.
INT SaveUserDevOption(LPVOID pReserved, const BYTE* pData, HKEY hKey, DWORD cbData) {
    UNREFERENCED_PARAMETER(pReserved);
    if (!hKey || !pData) {
        return 0;
    }
    return RegSetValueExW(hKey, TEXT("AN283571_YHSX"), 0, REG_BINARY, pData, cbData) == ERROR_SUCCESS ? 1 : 0;
}
