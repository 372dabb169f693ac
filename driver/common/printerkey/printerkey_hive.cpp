// The user hive of the calling thread, SID strings, client-side-rendering printer names, qualified printer
// names and the connection test.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

// Finds the registry hive of the user a thread acts for, and turns printer names into registry and
// qualified forms. Udc_OpenUserRegKey takes the thread or process token, Udc_GetTokenUserSidString
// makes SID text of it, and the key is opened under HKEY_USERS. That text comes from the advapi32
// converter, bound here at run time, or from FormatSidByHand when this returns null; a string
// returned here is freed with LocalFree. GetQualifiedPrinterName picks a computer prefix and
// leaves the rest to Udc_ResolveCsrPrinterName, while IsConnectionPrinter stands alone.
LPWSTR Cmn_ConvertSidToStringBound(PSID pSid) {
    typedef BOOL(WINAPI * PFN_ConvertSidToStringSidW)(PSID, LPWSTR*);
    WCHAR szPath[MAX_PATH];
    UINT cch = GetSystemDirectoryW(szPath, MAX_PATH);
    // "\ADVAPI32.DLL" is 13 characters and the terminator makes 14. The test also catches a
    // directory longer than the buffer, as GetSystemDirectoryW then returns the size it needs.
    if (cch == 0 || cch + 14 >= MAX_PATH) {
        return nullptr;
    }
    lstrcpynW(szPath + cch, TEXT("\\ADVAPI32.DLL"), MAX_PATH - static_cast<int>(cch));
    HMODULE hLib = LoadLibraryW(szPath);
    if (!hLib) {
        return nullptr;
    }
    LPWSTR pszSid = nullptr;
    auto pfn = reinterpret_cast<PFN_ConvertSidToStringSidW>(GetProcAddress(hLib, "ConvertSidToStringSidW"));
    if (!pfn || !pfn(pSid, &pszSid)) {
        pszSid = nullptr;
    }
    // The converter allocates the string with LocalAlloc, so it outlives this library reference.
    FreeLibrary(hLib);
    return pszSid;
}

namespace {

// "S-1-<authority>-<sub>..." by hand into pszOut (room cchOut); the length, or 0 when it does not fit.
int FormatSidByHand(PSID pSid, LPWSTR pszOut, int cchOut) {
    const SID_IDENTIFIER_AUTHORITY* pAuth = GetSidIdentifierAuthority(pSid);
    int n = _snwprintf(pszOut, static_cast<size_t>(cchOut), TEXT("S-%u-"), 1u);
    if (n < 0) {
        return 0;
    }
    int m;
    // An authority above 32 bits is written as 12 hex digits, a smaller one in decimal. The bytes
    // 0,0,0,0,0,5 skip the hex form, give dw 5 and make "S-1-5".
    if (pAuth->Value[0] != 0 || pAuth->Value[1] != 0) {
        m = _snwprintf(pszOut + n, static_cast<size_t>(cchOut - n), TEXT("0x%02x%02x%02x%02x%02x%02x"),
                       pAuth->Value[0], pAuth->Value[1], pAuth->Value[2], pAuth->Value[3], pAuth->Value[4],
                       pAuth->Value[5]);
    } else {
        DWORD dw = (static_cast<DWORD>(pAuth->Value[2]) << 24) | (static_cast<DWORD>(pAuth->Value[3]) << 16) |
                   (static_cast<DWORD>(pAuth->Value[4]) << 8) | pAuth->Value[5];
        m = _snwprintf(pszOut + n, static_cast<size_t>(cchOut - n), TEXT("%lu"), dw);
    }
    if (m < 0) {
        return 0;
    }
    n += m;
    UCHAR count = *GetSidSubAuthorityCount(pSid);
    for (UCHAR i = 0; i < count; ++i) {
        m = _snwprintf(pszOut + n, static_cast<size_t>(cchOut - n), TEXT("-%lu"),
                       *GetSidSubAuthority(pSid, i));
        if (m < 0) {
            return 0;
        }
        n += m;
    }
    return n;
}

} // namespace

// Meant to be called twice: with a null pszSid it returns ERROR_INSUFFICIENT_BUFFER and sets
// *pcchSid to the characters needed, terminator included; with enough room it copies the text. For
// "S-1-5-18" the count is 9, after success as well.
DWORD Udc_GetTokenUserSidString(HANDLE hToken, LPWSTR pszSid, DWORD* pcchSid) {
    if (!pcchSid) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD cbInfo = 0;
    // This sizing call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER;
    // another error goes back to the caller.
    if (!GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbInfo)) {
        DWORD dwErr = GetLastError();
        if (dwErr != ERROR_INSUFFICIENT_BUFFER) {
            return dwErr;
        }
    }
    if (cbInfo == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    LPBYTE pInfo = static_cast<LPBYTE>(LocalAlloc(LPTR, cbInfo));
    if (!pInfo) {
        return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    }
    DWORD dwResult = ERROR_SUCCESS;
    if (!GetTokenInformation(hToken, TokenUser, pInfo, cbInfo, &cbInfo)) {
        dwResult = GetLastError();
    } else {
        // The SID lies inside pInfo, so the buffer is freed after the text has been made.
        PSID pSid = reinterpret_cast<PTOKEN_USER>(pInfo)->User.Sid;
        if (!pSid || !IsValidSid(pSid)) {
            dwResult = ERROR_INVALID_SID;
        } else {
            // Room of the longest SID text: "S-1-0x" + 12 digits + 15 × ("-" + 10 digits) + NUL.
            WCHAR szText[200];
            LPWSTR pszBound = Cmn_ConvertSidToStringBound(pSid);
            int cchText = 0;
            if (pszBound) {
                lstrcpynW(szText, pszBound, ARRAYSIZE(szText));
                LocalFree(pszBound);
                cchText = lstrlenW(szText);
            } else {
                cchText = FormatSidByHand(pSid, szText, ARRAYSIZE(szText));
            }
            if (cchText == 0) {
                dwResult = ERROR_INVALID_SID;
            } else {
                DWORD cchNeeded = static_cast<DWORD>(cchText) + 1;
                if (!pszSid || *pcchSid < cchNeeded) {
                    dwResult = ERROR_INSUFFICIENT_BUFFER;
                } else {
                    lstrcpynW(pszSid, szText, static_cast<int>(cchNeeded));
                }
                *pcchSid = cchNeeded;
            }
        }
    }
    LocalFree(pInfo);
    return dwResult;
}

// If the token, its SID text or the memory cannot be had, hRoot and pszSub keep their starting
// values and the subkey is opened under HKEY_CURRENT_USER instead. A null pszSubKey means the root
// of the hive. The caller closes the key.
LONG Udc_OpenUserRegKey(BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey) {
    if (!phKey) {
        return ERROR_INVALID_PARAMETER;
    }
    *phKey = nullptr;
    HKEY hRoot = HKEY_CURRENT_USER;
    LPCWSTR pszSub = pszSubKey ? pszSubKey : TEXT("");
    LPWSTR pszPath = nullptr;

    HANDLE hToken = nullptr;
    BOOL bToken = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &hToken);
    // A thread that does not impersonate has no token of its own, and then the process token names
    // the user. Other errors do not lead to the process token.
    if (!bToken && GetLastError() == ERROR_NO_TOKEN) {
        bToken = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken);
    }
    if (bToken) {
        DWORD cchSid = 0;
        if (Udc_GetTokenUserSidString(hToken, nullptr, &cchSid) == ERROR_INSUFFICIENT_BUFFER && cchSid > 0) {
            // cchSid already counts a terminator, so the sum has one character to spare: a SID of
            // 8 characters and a subkey of 10 give 9 + 1 + 10 + 1 = 21, where 20 are used.
            SIZE_T cchPath = cchSid + 1 + static_cast<SIZE_T>(lstrlenW(pszSub)) + 1;
            pszPath = static_cast<LPWSTR>(LocalAlloc(LPTR, cchPath * sizeof(WCHAR)));
            if (pszPath && Udc_GetTokenUserSidString(hToken, pszPath, &cchSid) == ERROR_SUCCESS) {
                if (pszSub[0] != 0) {
                    int n = lstrlenW(pszPath);
                    pszPath[n] = TEXT('\\');
                    lstrcpynW(pszPath + n + 1, pszSub, static_cast<int>(cchPath) - n - 1);
                }
                hRoot = HKEY_USERS;
                pszSub = pszPath;
            }
        }
        CloseHandle(hToken);
    }

    LONG rc;
    if (bCreate) {
        rc = RegCreateKeyExW(hRoot, pszSub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phKey, nullptr);
    } else {
        rc = RegOpenKeyExW(hRoot, pszSub, 0, KEY_ALL_ACCESS, phKey);
    }
    // pszSub may point into this buffer, so it is freed after the key has been opened.
    if (pszPath) {
        LocalFree(pszPath);
    }
    return rc;
}

// The printer and job do not choose the hive; the calling thread's token does, as in
// Udc_OpenUserRegKey.
LONG Udc_OpenJobUserRegKey(HANDLE hPrinter, DWORD dwJobId, BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey) {
    UNREFERENCED_PARAMETER(hPrinter);
    UNREFERENCED_PARAMETER(dwJobId);
    return Udc_OpenUserRegKey(bCreate, pszSubKey, phKey);
}

// Leading backslashes go first, so "\\srv\Laser" is handled as "srv\Laser". A "CSR|server\key"
// name is looked up in the registry and becomes "server\" plus the stored printerName; another
// name gets pszPrefix in front unless it already has it. The result is a Win32 error code.
DWORD Udc_ResolveCsrPrinterName(LPCWSTR pszPrinter, LPCWSTR pszPrefix, LPWSTR pszOut, DWORD cchOut) {
    if (!pszPrinter || !pszOut || cchOut == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    while (*pszPrinter == TEXT('\\')) {
        ++pszPrinter;
    }
    if (_wcsnicmp(pszPrinter, TEXT("CSR|"), 4) == 0) {
        LPCWSTR pszServer = pszPrinter + 4;
        LPCWSTR pszSlash = wcschr(pszServer, TEXT('\\'));
        if (!pszSlash) {
            return ERROR_INVALID_PARAMETER;
        }
        DWORD cchServer = static_cast<DWORD>(pszSlash - pszServer);
        if (cchOut < cchServer + 2) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        WCHAR szServer[PRINTERKEY_NAME_CHARS];
        WCHAR szKey[1024];
        if (cchServer >= PRINTERKEY_NAME_CHARS) {
            return ERROR_INVALID_PARAMETER;
        }
        lstrcpynW(szServer, pszServer, static_cast<int>(cchServer) + 1);
        if (_snwprintf(szKey, ARRAYSIZE(szKey),
                       TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side ")
                           TEXT("Rendering Print Provider\\Servers\\%s\\Printers\\%s\\DsSpooler"),
                       szServer, pszSlash + 1) < 0) {
            return ERROR_INVALID_PARAMETER;
        }
        HKEY hKey = nullptr;
        LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey);
        if (rc != ERROR_SUCCESS) {
            return static_cast<DWORD>(rc);
        }
        ZeroMemory(pszOut, cchOut * sizeof(WCHAR));
        _snwprintf(pszOut, cchOut, TEXT("%s\\"), szServer);
        // One character stays for the terminator, so a value stored without one still ends.
        DWORD cbRoom = (cchOut - cchServer - 2) * sizeof(WCHAR);
        // With cchOut 260 and a server of 7 characters, the name starts at index 8 and may take
        // 251 characters, up to index 258; index 259 stays zero.
        DWORD dwType = 0;
        rc = RegQueryValueExW(hKey, TEXT("printerName"), nullptr, &dwType,
                              reinterpret_cast<LPBYTE>(pszOut + cchServer + 1), &cbRoom);
        RegCloseKey(hKey);
        if (rc == ERROR_SUCCESS && dwType != REG_SZ) {
            rc = ERROR_INVALID_DATA;
        }
        // The server part was written before the query, so it is wiped on failure and the caller
        // does not see half a name.
        if (rc != ERROR_SUCCESS) {
            ZeroMemory(pszOut, cchOut * sizeof(WCHAR));
        }
        pszOut[cchOut - 1] = 0;
        return static_cast<DWORD>(rc);
    }
    DWORD cchName = static_cast<DWORD>(lstrlenW(pszPrinter));
    if (pszPrefix && pszPrefix[0] != 0) {
        DWORD cchPrefix = static_cast<DWORD>(lstrlenW(pszPrefix));
        // Equality over cchPrefix characters shows that the name is at least that long, so reading
        // the next one stays inside it. The backslash test tells "PC1\Laser", already prefixed,
        // from "PC10\Laser", which becomes "PC1\PC10\Laser".
        BOOL bHasPrefix =
            _wcsnicmp(pszPrinter, pszPrefix, cchPrefix) == 0 && pszPrinter[cchPrefix] == TEXT('\\');
        if (!bHasPrefix) {
            // The 2 stands for the backslash and the terminator: "PC1" and "Laser" need 3 + 5 + 2
            // = 10 characters.
            if (cchOut < cchPrefix + cchName + 2) {
                return ERROR_INSUFFICIENT_BUFFER;
            }
            _snwprintf(pszOut, cchOut, TEXT("%s\\%s"), pszPrefix, pszPrinter);
            return ERROR_SUCCESS;
        }
    }
    if (cchOut < cchName + 1) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    lstrcpynW(pszOut, pszPrinter, static_cast<int>(cchName) + 1);
    return ERROR_SUCCESS;
}

// The local computer name becomes the prefix when pszComputer differs from it, case included; a
// null or equal pszComputer means no prefix.
DWORD GetQualifiedPrinterName(LPCWSTR pszPrinter, LPCWSTR pszComputer, LPWSTR pszOut, DWORD cchOut) {
    WCHAR szLocal[16];
    LPCWSTR pszPrefix = nullptr;
    if (pszComputer) {
        DWORD cchLocal = ARRAYSIZE(szLocal);
        // An empty name after a failure counts as no prefix in Udc_ResolveCsrPrinterName.
        if (!GetComputerNameW(szLocal, &cchLocal)) {
            szLocal[0] = 0;
        }
        if (lstrcmpW(szLocal, pszComputer) != 0) {
            pszPrefix = szLocal;
        }
    }
    return Udc_ResolveCsrPrinterName(pszPrinter, pszPrefix, pszOut, cchOut);
}

// Returns 1 when the printer has no key under the machine's Print\Printers, where local printers
// are kept. "\\srv\Laser" is looked for as ",,srv,Laser", since a key name cannot hold a
// backslash. Failed spooler calls and registry errors other than "not found" give 0.
INT IsConnectionPrinter(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    if (GetPrinterW(hPrinter, 4, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0) {
        return 0;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return 0;
    }
    INT nResult = 0;
    if (GetPrinterW(hPrinter, 4, pBuf, cbNeeded, &cbNeeded)) {
        const PRINTER_INFO_4W* pInfo = reinterpret_cast<const PRINTER_INFO_4W*>(pBuf);
        WCHAR szName[PRINTERKEY_NAME_CHARS];
        lstrcpynW(szName, pInfo->pPrinterName ? pInfo->pPrinterName : TEXT(""), PRINTERKEY_NAME_CHARS);
        for (LPWSTR p = szName; *p; ++p) {
            if (*p == TEXT('\\')) {
                *p = TEXT(',');
            }
        }
        WCHAR szKey[PRINTERKEY_PATH_CHARS];
        if (_snwprintf(szKey, ARRAYSIZE(szKey),
                       TEXT("System\\CurrentControlSet\\Control\\Print\\Printers\\%s"), szName) >= 0) {
            HKEY hKey = nullptr;
            LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey);
            if (rc == ERROR_SUCCESS) {
                RegCloseKey(hKey);
            } else if (rc == ERROR_FILE_NOT_FOUND) {
                nResult = 1;
            }
        }
    }
    LocalFree(pBuf);
    return nResult;
}
