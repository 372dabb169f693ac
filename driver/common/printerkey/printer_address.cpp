// The printer's network address from its port: the port monitor's answer (XcvData), the WSD device node, the
// registry entries of the common TCP/IP port monitors, and the port names that carry a host (an IPP URL or a
// UNC path); the printer data "IPAddress" keeps the last address found.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

namespace {

// Room of a host text in characters (the 520-byte buffers of the lookups).
constexpr DWORD kHostChars = 260;

// The monitor table: key part under "...\Print\Monitors\" and the value that holds the address.
struct MONITORROW {
    // Ends in a backslash, so the port name can be appended directly to form the port's own key.
    LPCWSTR pszKeyPart;
    // The value name differs by monitor: the LPR row, for instance, keeps its host under "Server
    // Name".
    LPCWSTR pszValue;
};
// The order of the rows is the order of the search; the first row whose key holds a non-empty text
// decides the address.
const MONITORROW kMonitorRows[] = {
    {TEXT("Standard TCP/IP Port\\Ports\\"), TEXT("IPAddress")},
    {TEXT("Vardel Port\\Ports\\"), TEXT("IPAddress")},
    {TEXT("Pellmar Port\\Ports\\"), TEXT("IPAddress")},
    {TEXT("LPR Port\\Ports\\"), TEXT("Server Name")},
    {TEXT("Pellmar Port+\\Ports\\"), TEXT("IPAddress")},
    {TEXT("Digital Network Port\\Ports\\"), TEXT("TCP/IP Address")},
    {TEXT("HP Standard TCP/IP Port\\Ports\\"), TEXT("IPAddress")},
};

typedef BOOL(WINAPI* PFN_XcvDataW)(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);

// The layout of wininet's URL_COMPONENTSW, for the call bound by name.
struct URLCOMPONENTSW_BOUND {
    // Must hold the structure's size before the call; wininet uses it to check the layout.
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INT nScheme;
    LPWSTR lpszHostName;
    // In: the room of lpszHostName in characters. Out: the length of the host. A part whose
    // pointer and length are both zero is not returned.
    DWORD dwHostNameLength;
    WORD nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
// Asks wininet to turn %XX escapes back into characters.
constexpr DWORD kIcuDecode = 0x10000000;
typedef BOOL(WINAPI* PFN_InternetCrackUrlW)(LPCWSTR, DWORD, DWORD, URLCOMPONENTSW_BOUND*);

// A system library of the system directory, loaded for one call.
HMODULE LoadSystemLibrary(LPCWSTR pszName) {
    WCHAR szPath[MAX_PATH];
    UINT cch = GetSystemDirectoryW(szPath, MAX_PATH);
    // Counts the directory, the added backslash and the name, and refuses 260 or more so that the
    // NUL still fits. A directory of 19 characters and "WINSPOOL.DRV" (12) give 32.
    if (cch == 0 || cch + 1 + static_cast<UINT>(lstrlenW(pszName)) >= MAX_PATH) {
        return nullptr;
    }
    // Overwrites the directory's NUL. The full path makes LoadLibraryW take the library from this
    // directory instead of searching for the bare name.
    szPath[cch] = TEXT('\\');
    lstrcpynW(szPath + cch + 1, pszName, MAX_PATH - static_cast<int>(cch) - 1);
    return LoadLibraryW(szPath);
}

// The emulated Windows version (zeroed when it cannot be read).
OSVERSIONINFOW GetOsVersion() {
    OSVERSIONINFOW vi;
    ZeroMemory(&vi, sizeof(vi));
    // GetVersionExW fails unless the size is set first.
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) {
        // A zeroed version counts as older than 5, so GetPortAddressW then skips the XcvData query
        // and goes on with the registry and the port name.
        ZeroMemory(&vi, sizeof(vi));
    }
    return vi;
}

// The address text into the caller's ANSI buffer. An empty text is no address. A text that does not fit
// fails with ERROR_INSUFFICIENT_BUFFER and the size needed, so no caller takes an empty or stale buffer
// for an address.
BOOL PutAnsi(LPCWSTR pszHost, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    // Returns before *pcbOut is touched, so a caller that reads the size after FALSE must check
    // for ERROR_INSUFFICIENT_BUFFER first.
    if (!pszHost || pszHost[0] == 0) {
        return FALSE;
    }
    // With a length of -1 the result includes the NUL: "printer1" needs 9 bytes in a single-byte
    // code page.
    int cbNeeded = WideCharToMultiByte(CP_ACP, 0, pszHost, -1, nullptr, 0, nullptr, nullptr);
    if (cbNeeded <= 0) {
        return FALSE;
    }
    // Stored before the room is checked, because a caller whose buffer is too small needs this
    // number for its second try.
    if (pcbOut) {
        *pcbOut = static_cast<DWORD>(cbNeeded);
    }
    // A null buffer takes the same way out, which makes it a plain query for the size.
    if (!pszBuf || cbBuf < static_cast<DWORD>(cbNeeded)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    WideCharToMultiByte(CP_ACP, 0, pszHost, -1, pszBuf, cbNeeded, nullptr, nullptr);
    pszBuf[cbNeeded - 1] = 0;
    return TRUE;
}

// One XcvData query into a new zeroed buffer with room for a terminator; null when the data is empty or the
// call fails. *pcb receives the size the monitor gave.
LPBYTE QueryXcv(PFN_XcvDataW pfnXcv, HANDLE hXcv, LPCWSTR pszData, DWORD* pcb) {
    DWORD cbNeeded = 0;
    DWORD dwStatus = 0;
    *pcb = 0;
    // This call only asks for the size and is expected to fail for lack of a buffer, so its result
    // is ignored and cbNeeded alone tells whether there is data.
    pfnXcv(hXcv, pszData, nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus);
    if (cbNeeded == 0) {
        return nullptr;
    }
    // LPTR zeroes the block and the extra character is never offered to the monitor, so the text
    // is terminated even when the monitor's data has no NUL.
    LPBYTE pData = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded + sizeof(WCHAR)));
    if (!pData) {
        return nullptr;
    }
    DWORD cbGot = 0;
    if (!pfnXcv(hXcv, pszData, nullptr, 0, pData, cbNeeded, &cbGot, &dwStatus)) {
        LocalFree(pData);
        return nullptr;
    }
    *pcb = cbNeeded;
    // The caller frees the buffer with LocalFree.
    return pData;
}

// The port's "DeviceID" through XcvData (a UTF-16 text), into pszId of cchId characters.
BOOL GetXcvDeviceId(HANDLE hXcv, LPWSTR pszId, DWORD cchId) {
    pszId[0] = 0;
    HMODULE hLib = LoadSystemLibrary(TEXT("WINSPOOL.DRV"));
    if (!hLib) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    auto pfnXcv = reinterpret_cast<PFN_XcvDataW>(GetProcAddress(hLib, "XcvDataW"));
    if (pfnXcv) {
        DWORD cb = 0;
        LPBYTE pData = QueryXcv(pfnXcv, hXcv, TEXT("DeviceID"), &cb);
        if (pData) {
            lstrcpynW(pszId, reinterpret_cast<LPCWSTR>(pData), static_cast<int>(cchId));
            // An empty id is reported as a failure, although the call itself succeeded.
            bOk = pszId[0] != 0;
            LocalFree(pData);
        }
    }
    // Unloaded only here, after the last call through pfnXcv; the pointer is not valid beyond this
    // line.
    FreeLibrary(hLib);
    return bOk;
}

// A REG_SZ value into pszBuf (cchBuf characters, always terminated).
BOOL ReadRegText(HKEY hKey, LPCWSTR pszValue, LPWSTR pszBuf, DWORD cchBuf) {
    ZeroMemory(pszBuf, cchBuf * sizeof(WCHAR));
    // One character is held back from the query: registry texts may be stored without a NUL, and
    // the zeroed last character then ends them. A buffer of 64 characters offers 126 bytes.
    DWORD cb = (cchBuf - 1) * sizeof(WCHAR);
    DWORD dwType = 0;
    LONG rc = RegQueryValueExW(hKey, pszValue, nullptr, &dwType, reinterpret_cast<LPBYTE>(pszBuf), &cb);
    pszBuf[cchBuf - 1] = 0;
    // A value longer than the room gives ERROR_MORE_DATA and so reads as a failure, not as a cut
    // text. REG_EXPAND_SZ is accepted, but its variables are not expanded.
    return rc == ERROR_SUCCESS && (dwType == REG_SZ || dwType == REG_EXPAND_SZ);
}

// The host of a device node's "LocationInformation".
BOOL HostFromLocation(HKEY hKey, LPWSTR pszBuf, DWORD cchBuf) {
    WCHAR szLocation[1024];
    // The value is treated as a URL; the result is TRUE only when it could be read whole and a
    // host was found in it.
    return ReadRegText(hKey, TEXT("LocationInformation"), szLocation, ARRAYSIZE(szLocation)) &&
           Udc_GetUrlHost(szLocation, pszBuf, cchBuf);
}

// The port monitor's address of an Xcv object as UTF-16.
BOOL GetXcvPortAddressW(LPCWSTR pszXcvName, LPWSTR pszHost, DWORD cchHost) {
    pszHost[0] = 0;
    HANDLE hXcv = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    // Administrative access is tried first; a user without that right gets a second try with the
    // default access.
    if (!OpenPrinterW(const_cast<LPWSTR>(pszXcvName), &hXcv, &defaults) &&
        !OpenPrinterW(const_cast<LPWSTR>(pszXcvName), &hXcv, nullptr)) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    HMODULE hLib = LoadSystemLibrary(TEXT("WINSPOOL.DRV"));
    auto pfnXcv = hLib ? reinterpret_cast<PFN_XcvDataW>(GetProcAddress(hLib, "XcvDataW")) : nullptr;
    if (pfnXcv) {
        DWORD cbNeeded = 0;
        DWORD dwStatus = 0;
        // The size alone chooses the branch: a monitor that reports data for "IPAddress" is
        // queried in full, and one that reports none is handled as a WSD port.
        pfnXcv(hXcv, TEXT("IPAddress"), nullptr, 0, nullptr, 0, &cbNeeded, &dwStatus);
        if (cbNeeded != 0) {
            DWORD cb = 0;
            LPBYTE pData = QueryXcv(pfnXcv, hXcv, TEXT("IPAddress"), &cb);
            if (pData) {
                lstrcpynW(pszHost, reinterpret_cast<LPCWSTR>(pData), static_cast<int>(cchHost));
                bOk = pszHost[0] != 0;
                LocalFree(pData);
            }
        } else {
            // No such data (a WSD port): the device node of the port's device.
            OSVERSIONINFOW vi = GetOsVersion();
            // Version 6.2 is Windows 8. So 6.1 takes the device node search of
            // Udc_GetWsdDeviceAddress, while 6.2 and 10.0 take the direct key of
            // Udc_GetWsdAddressWin8.
            BOOL bWin8 = vi.dwMajorVersion > 6 || (vi.dwMajorVersion == 6 && vi.dwMinorVersion >= 2);
            bOk = bWin8 ? Udc_GetWsdAddressWin8(hXcv, pszHost, cchHost)
                        : Udc_GetWsdDeviceAddress(hXcv, pszHost, cchHost);
        }
    }
    if (hLib) {
        FreeLibrary(hLib);
    }
    ClosePrinter(hXcv);
    return bOk;
}

// Reads HKEY_LOCAL_MACHINE of this machine only; the server name known to GetPortAddressW plays no
// part here.
BOOL GetMonitorPortAddressW(LPCWSTR pszPort, LPWSTR pszHost, DWORD cchHost) {
    pszHost[0] = 0;
    if (!pszPort) {
        return FALSE;
    }
    for (const MONITORROW& row : kMonitorRows) {
        WCHAR szKey[1024];
        // A longer port name is cut to the key's limit.
        _snwprintf(szKey, ARRAYSIZE(szKey), TEXT("System\\CurrentControlSet\\Control\\Print\\Monitors\\%s%s"),
                   row.pszKeyPart, pszPort);
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
            // No such key means that this monitor does not know the port, which is the normal case
            // for most rows.
            continue;
        }
        // A key with a missing or empty value does not end the search; the next monitor is tried.
        BOOL bOk = ReadRegText(hKey, row.pszValue, pszHost, cchHost) && pszHost[0] != 0;
        RegCloseKey(hKey);
        if (bOk) {
            return TRUE;
        }
    }
    // A failed read can leave text behind, for example a value of another type, so the buffer is
    // emptied again.
    pszHost[0] = 0;
    return FALSE;
}

BOOL GetUrlPortAddressW(LPCWSTR pszPort, LPWSTR pszHost, DWORD cchHost) {
    pszHost[0] = 0;
    if (!pszPort) {
        return FALSE;
    }
    LPCWSTR pszRest;
    if (_wcsnicmp(pszPort, TEXT("http://"), 7) == 0) {
        pszRest = pszPort + 7;
    } else if (_wcsnicmp(pszPort, TEXT("https://"), 8) == 0) {
        pszRest = pszPort + 8;
    } else {
        return FALSE;
    }
    LPCWSTR pszPath = wcschr(pszRest, TEXT('/'));
    // A URL without a path is accepted; one with a path only when that path begins with "/ipp".
    if (pszPath && _wcsnicmp(pszPath, TEXT("/ipp"), 4) != 0) {
        return FALSE;
    }
    DWORD cch = pszPath ? static_cast<DWORD>(pszPath - pszRest) : static_cast<DWORD>(lstrlenW(pszRest));
    // A host that does not fit is refused rather than cut, since a shortened name would point to a
    // different machine.
    if (cch == 0 || cch >= cchHost) {
        return FALSE;
    }
    // lstrcpynW counts the NUL, hence the 1 added to the length.
    lstrcpynW(pszHost, pszRest, static_cast<int>(cch) + 1);
    return TRUE;
}

// Takes the server out of a UNC port name: "\\server1\queue" gives "server1", and "\\server1"
// alone gives the same.
BOOL GetUncPortAddressW(LPCWSTR pszPort, LPWSTR pszHost, DWORD cchHost) {
    pszHost[0] = 0;
    if (!pszPort || pszPort[0] != TEXT('\\') || pszPort[1] != TEXT('\\')) {
        return FALSE;
    }
    LPCWSTR pszServer = pszPort + 2;
    LPCWSTR pszEnd = wcschr(pszServer, TEXT('\\'));
    DWORD cch = pszEnd ? static_cast<DWORD>(pszEnd - pszServer) : static_cast<DWORD>(lstrlenW(pszServer));
    if (cch == 0 || cch >= cchHost) {
        return FALSE;
    }
    lstrcpynW(pszHost, pszServer, static_cast<int>(cch) + 1);
    return TRUE;
}

BOOL GetNamedPortAddressW(LPCWSTR pszPort, LPWSTR pszHost, DWORD cchHost, const OSVERSIONINFOW* pVersion) {
    // Without a version the system is taken not to be NT 4.0, so URL names are tried.
    BOOL bNt4 = pVersion && pVersion->dwPlatformId == VER_PLATFORM_WIN32_NT && pVersion->dwMajorVersion == 4;
    if (!bNt4 && GetUrlPortAddressW(pszPort, pszHost, cchHost)) {
        return TRUE;
    }
    // Also reached after a failed URL attempt; the UNC lookup empties the buffer itself before it
    // starts.
    return GetUncPortAddressW(pszPort, pszHost, cchHost);
}

// Tries the sources in a fixed order and stops at the first address: the port monitor through
// XcvData, then the registry entries of the known monitors, then the port name itself.
BOOL GetPortAddressW(LPCWSTR pszServer, LPCWSTR pszPort, LPWSTR pszHost, DWORD cchHost) {
    pszHost[0] = 0;
    OSVERSIONINFOW vi = GetOsVersion();
    // XcvData exists from Windows 2000 (version 5) on.
    if (vi.dwMajorVersion >= 5) {
        LPWSTR pszXcv = Udc_MakeXcvName(pszServer, pszPort, TEXT("XcvPort"));
        if (!pszXcv) {
            return FALSE;
        }
        BOOL bOk = GetXcvPortAddressW(pszXcv, pszHost, cchHost);
        GlobalFree(pszXcv);
        if (bOk) {
            return TRUE;
        }
    }
    if (GetMonitorPortAddressW(pszPort, pszHost, cchHost)) {
        return TRUE;
    }
    return GetNamedPortAddressW(pszPort, pszHost, cchHost, &vi);
}

// PRINTER_INFO_<level> of a printer in a new buffer (LocalFree), or null.
LPBYTE GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel) {
    DWORD cbNeeded = 0;
    // The first call must fail with ERROR_INSUFFICIENT_BUFFER and give a size; every other outcome
    // means there is nothing to fetch.
    if (GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded == 0) {
        return nullptr;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    // The information can grow between the two calls; the second then fails and the caller gets
    // null instead of partial data.
    if (pBuf && !GetPrinterW(hPrinter, dwLevel, pBuf, cbNeeded, &cbNeeded)) {
        LocalFree(pBuf);
        pBuf = nullptr;
    }
    return pBuf;
}

// The port rules as UTF-16; *pbFallback tells whether the stored address may stand in.
BOOL ResolvePrinterAddressW(HANDLE hPrinter, LPWSTR pszHost, DWORD cchHost, BOOL* pbFallback) {
    pszHost[0] = 0;
    *pbFallback = TRUE;
    LPBYTE p4 = GetPrinterInfo(hPrinter, 4);
    LPBYTE p5 = GetPrinterInfo(hPrinter, 5);
    // Both names point into the p4 and p5 buffers, which must therefore live until the port lookup
    // is done. For a local printer the server name is null.
    LPCWSTR pszServer = p4 ? reinterpret_cast<PRINTER_INFO_4W*>(p4)->pServerName : nullptr;
    LPCWSTR pszPort = p5 ? reinterpret_cast<PRINTER_INFO_5W*>(p5)->pPortName : nullptr;
    BOOL bOk = FALSE;
    if (pszPort) {
        // A local port forbids the stored address, which could stem from an earlier port. When the
        // port name cannot be read, the fallback stays allowed.
        if (Udc_IsLocalPort(pszPort, pszServer)) {
            *pbFallback = FALSE;
        }
        bOk = GetPortAddressW(pszServer, pszPort, pszHost, cchHost);
    }
    if (p4) {
        LocalFree(p4);
    }
    if (p5) {
        LocalFree(p5);
    }
    return bOk;
}

} // namespace

// Lets wininet split the URL and falls back to its own parsing when the library, the function or
// the split fails or gives no host.
BOOL Udc_GetUrlHost(LPCWSTR pszUrl, LPWSTR pszBuf, DWORD cchBuf) {
    if (!pszUrl || !pszBuf || cchBuf == 0) {
        return FALSE;
    }
    pszBuf[0] = 0;
    HMODULE hLib = LoadSystemLibrary(TEXT("wininet.dll"));
    if (hLib) {
        auto pfnCrack = reinterpret_cast<PFN_InternetCrackUrlW>(GetProcAddress(hLib, "InternetCrackUrlW"));
        BOOL bOk = FALSE;
        if (pfnCrack) {
            WCHAR szHost[kHostChars];
            URLCOMPONENTSW_BOUND uc;
            ZeroMemory(&uc, sizeof(uc));
            ZeroMemory(szHost, sizeof(szHost));
            uc.dwStructSize = sizeof(uc);
            uc.lpszHostName = szHost;
            uc.dwHostNameLength = kHostChars;
            // The empty check matters because the split can succeed for a URL that has no host.
            if (pfnCrack(pszUrl, 0, kIcuDecode, &uc) && szHost[0] != 0) {
                szHost[kHostChars - 1] = 0;
                lstrcpynW(pszBuf, szHost, static_cast<int>(cchBuf));
                bOk = TRUE;
            }
        }
        FreeLibrary(hLib);
        if (bOk) {
            return TRUE;
        }
    }
    // By hand: the text after "//" up to the next "/", the host ending at a ":" outside brackets.
    LPCWSTR pszStart = wcsstr(pszUrl, TEXT("//"));
    if (!pszStart) {
        return FALSE;
    }
    pszStart += 2;
    LPCWSTR pszEnd = pszStart;
    while (*pszEnd && *pszEnd != TEXT('/')) {
        // Colons inside brackets belong to the host, so the bracketed part is skipped as a whole.
        // "//[a:b]:80/x" ends at the colon before 80 and yields "a:b".
        if (*pszEnd == TEXT('[')) {
            while (*pszEnd && *pszEnd != TEXT(']') && *pszEnd != TEXT('/')) {
                ++pszEnd;
            }
            if (*pszEnd == TEXT(']')) {
                ++pszEnd;
            }
            // Back to the outer test, so that the character after the "]" is judged like any
            // other; an unclosed bracket has stopped at "/" or at the end, which ends the loop.
            continue;
        }
        if (*pszEnd == TEXT(':')) {
            break;
        }
        ++pszEnd;
    }
    // The brackets only delimit the host and are not part of the result.
    if (pszStart < pszEnd && *pszStart == TEXT('[')) {
        ++pszStart;
    }
    if (pszStart < pszEnd && pszEnd[-1] == TEXT(']')) {
        --pszEnd;
    }
    DWORD cch = static_cast<DWORD>(pszEnd - pszStart);
    if (cch == 0) {
        return FALSE;
    }
    // Unlike the port name lookups, a host that is too long is cut to the buffer here.
    if (cch >= cchBuf) {
        cch = cchBuf - 1;
    }
    lstrcpynW(pszBuf, pszStart, static_cast<int>(cch) + 1);
    return pszBuf[0] != 0;
}

// Searches two places for the device node of a WSD port: first the nodes below the device id's own
// key, by their class, then the IP bus enumerator's nodes, by their names.
BOOL Udc_GetWsdDeviceAddress(HANDLE hXcv, LPWSTR pszBuf, DWORD cchBuf) {
    if (!pszBuf || cchBuf == 0) {
        return FALSE;
    }
    pszBuf[0] = 0;
    OSVERSIONINFOW vi = GetOsVersion();
    // Version 5 systems (Windows 2000 and XP) are not searched.
    if (vi.dwMajorVersion == 5) {
        return FALSE;
    }
    WCHAR szDeviceId[kHostChars];
    GetXcvDeviceId(hXcv, szDeviceId, ARRAYSIZE(szDeviceId));
    WCHAR szKey[1024];
    // A negative result means that the key path did not fit; a cut path would name another key.
    if (_snwprintf(szKey, ARRAYSIZE(szKey), TEXT("SYSTEM\\CurrentControlSet\\Enum\\%s\\UMB"), szDeviceId) <
        0) {
        return FALSE;
    }
    HKEY hUmb = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hUmb) != ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bFound = FALSE;
    BOOL bStop = FALSE;
    for (DWORD i = 0; !bFound && !bStop; ++i) {
        WCHAR szName[kHostChars];
        DWORD cchName = ARRAYSIZE(szName);
        LONG rc = RegEnumKeyExW(hUmb, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (rc != ERROR_SUCCESS) {
            // An unexpected error, unlike the plain end of the list, also rules out the second
            // search below.
            bStop = TRUE;
            break;
        }
        if (szName[0] == 0) {
            continue;
        }
        HKEY hNode = nullptr;
        if (RegOpenKeyExW(hUmb, szName, 0, KEY_READ, &hNode) != ERROR_SUCCESS) {
            bStop = TRUE;
            break;
        }
        WCHAR szClass[64];
        if (ReadRegText(hNode, TEXT("Class"), szClass, ARRAYSIZE(szClass)) &&
            lstrcmpiW(szClass, TEXT("WSDPrintDevice")) == 0) {
            // A node of the right class without a usable host leaves bFound FALSE, and the
            // enumeration goes on.
            bFound = HostFromLocation(hNode, pszBuf, cchBuf);
        }
        RegCloseKey(hNode);
    }
    RegCloseKey(hUmb);
    // An empty id must stop here: wcsstr finds an empty text in every name, so the search below
    // would take the first unrelated device.
    if (bFound || bStop || szDeviceId[0] == 0) {
        return bFound;
    }
    // The IP bus enumerator's nodes whose names contain the device id.
    HKEY hRoot = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB"), 0,
                      KEY_READ, &hRoot) != ERROR_SUCCESS) {
        return FALSE;
    }
    WCHAR szIdUpper[kHostChars];
    lstrcpynW(szIdUpper, szDeviceId, ARRAYSIZE(szIdUpper));
    // wcsstr minds the case while registry key names do not, so the id and each node name are
    // compared in upper case.
    CharUpperW(szIdUpper);
    for (DWORD i = 0; !bFound; ++i) {
        WCHAR szName[kHostChars];
        DWORD cchName = ARRAYSIZE(szName);
        if (RegEnumKeyExW(hRoot, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        WCHAR szNameUpper[kHostChars];
        lstrcpynW(szNameUpper, szName, ARRAYSIZE(szNameUpper));
        CharUpperW(szNameUpper);
        if (!wcsstr(szNameUpper, szIdUpper)) {
            continue;
        }
        HKEY hNode = nullptr;
        if (RegOpenKeyExW(hRoot, szName, 0, KEY_READ, &hNode) != ERROR_SUCCESS) {
            break;
        }
        bFound = HostFromLocation(hNode, pszBuf, cchBuf);
        RegCloseKey(hNode);
    }
    RegCloseKey(hRoot);
    return bFound;
}

BOOL Udc_GetWsdAddressWin8(HANDLE hXcv, LPWSTR pszBuf, DWORD cchBuf) {
    if (!pszBuf || cchBuf == 0) {
        return FALSE;
    }
    pszBuf[0] = 0;
    WCHAR szDeviceId[kHostChars];
    // The id is indispensable here because it is the last part of the key; without it the path
    // would name the parent of all the devices.
    if (!GetXcvDeviceId(hXcv, szDeviceId, ARRAYSIZE(szDeviceId))) {
        return FALSE;
    }
    WCHAR szKey[1024];
    if (_snwprintf(szKey, ARRAYSIZE(szKey), TEXT("SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\%s"),
                   szDeviceId) < 0) {
        return FALSE;
    }
    // The id leads straight to one node, so nothing has to be enumerated.
    HKEY hNode = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hNode) != ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL bOk = HostFromLocation(hNode, pszBuf, cchBuf);
    RegCloseKey(hNode);
    return bOk;
}

LPWSTR Udc_MakeXcvName(LPCWSTR pszServer, LPCWSTR pszPort, LPCWSTR pszKind) {
    LPCWSTR pszK = pszKind ? pszKind : TEXT("");
    LPCWSTR pszP = pszPort ? pszPort : TEXT("");
    // The 3 stands for the comma, the space and the NUL. "XcvPort" (7) and "LPT1:" (5) give 15 for
    // ",XcvPort LPT1:".
    SIZE_T cch = static_cast<SIZE_T>(lstrlenW(pszK)) + lstrlenW(pszP) + 3;
    if (pszServer) {
        // The 1 is the backslash after the server: "\\srv" (5) raises the 15 to 21.
        cch += static_cast<SIZE_T>(lstrlenW(pszServer)) + 1;
    }
    LPWSTR psz = static_cast<LPWSTR>(GlobalAlloc(GPTR, cch * sizeof(WCHAR)));
    if (!psz) {
        return nullptr;
    }
    if (pszServer) {
        _snwprintf(psz, cch, TEXT("%s\\,%s %s"), pszServer, pszK, pszP);
    } else {
        _snwprintf(psz, cch, TEXT(",%s %s"), pszK, pszP);
    }
    return psz;
}

BOOL Udc_IsLocalPort(LPCWSTR pszPort, LPCWSTR pszServer) {
    if (!pszPort) {
        return FALSE;
    }
    if (pszPort[0] == TEXT('\\') && pszPort[1] == TEXT('\\')) {
        return FALSE;
    }
    DWORD cbNeeded = 0;
    DWORD dwCount = 0;
    LPWSTR pszName = const_cast<LPWSTR>(pszServer);
    // When the ports cannot be listed, here or below, the port counts as local; in
    // ResolvePrinterAddressW this rules out the stored address.
    if (!EnumPortsW(pszName, 2, nullptr, 0, &cbNeeded, &dwCount) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return TRUE;
    }
    if (cbNeeded == 0) {
        return TRUE;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cbNeeded));
    if (!pBuf) {
        return TRUE;
    }
    BOOL bLocal = TRUE;
    if (EnumPortsW(pszName, 2, pBuf, cbNeeded, &cbNeeded, &dwCount)) {
        const PORT_INFO_2W* pPorts = reinterpret_cast<const PORT_INFO_2W*>(pBuf);
        for (DWORD i = 0; i < dwCount; ++i) {
            // Only a port with the same name, compared without case, and with the net-attached
            // flag set is not local; a port missing from the list stays local.
            if (pPorts[i].pPortName && lstrcmpiW(pPorts[i].pPortName, pszPort) == 0 &&
                (pPorts[i].fPortType & PORT_TYPE_NET_ATTACHED)) {
                bLocal = FALSE;
                break;
            }
        }
    }
    LocalFree(pBuf);
    return bLocal;
}

BOOL Udc_GetXcvPortAddress(LPCWSTR pszXcvName, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    WCHAR szHost[kHostChars];
    // The null check comes first because OpenPrinterW with a null name would open the local print
    // server instead of failing.
    return pszXcvName && GetXcvPortAddressW(pszXcvName, szHost, kHostChars) &&
           PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetMonitorPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    // As in the other lookups with an ANSI result, the work is done in UTF-16 and PutAnsi alone
    // decides about size, error code and *pcbOut.
    WCHAR szHost[kHostChars];
    return GetMonitorPortAddressW(pszPort, szHost, kHostChars) && PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetUrlPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    WCHAR szHost[kHostChars];
    return GetUrlPortAddressW(pszPort, szHost, kHostChars) && PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetUncPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    WCHAR szHost[kHostChars];
    return GetUncPortAddressW(pszPort, szHost, kHostChars) && PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetNamedPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, const OSVERSIONINFOW* pVersion,
                             DWORD* pcbOut) {
    WCHAR szHost[kHostChars];
    return GetNamedPortAddressW(pszPort, szHost, kHostChars, pVersion) &&
           PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetPortAddress(LPCWSTR pszServer, LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    WCHAR szHost[kHostChars];
    return GetPortAddressW(pszServer, pszPort, szHost, kHostChars) && PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetPrinterAddress(HANDLE hPrinter, BOOL bFallback, LPCWSTR pszPrinter, LPSTR pszBuf, DWORD cbBuf,
                           DWORD* pcbOut) {
    UNREFERENCED_PARAMETER(pszPrinter);
    WCHAR szHost[kHostChars];
    BOOL bAllowed = TRUE;
    if (ResolvePrinterAddressW(hPrinter, szHost, kHostChars, &bAllowed)) {
        // An address that was found but does not fit ends here with PutAnsi's error; the stored
        // address is not tried in its place.
        return PutAnsi(szHost, pszBuf, cbBuf, pcbOut);
    }
    // The stored address needs the consent of both sides: the caller through bFallback and the
    // port rules through bAllowed.
    if (!bFallback || !bAllowed) {
        return FALSE;
    }
    WCHAR szStored[kHostChars];
    ZeroMemory(szStored, sizeof(szStored));
    DWORD dwType = 0;
    DWORD cbGot = 0;
    // Offers 518 of the 520 bytes, so the zeroed last character ends a text stored without a NUL.
    // A longer value fails the call and counts as no address.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("IPAddress")), &dwType,
                        reinterpret_cast<LPBYTE>(szStored), sizeof(szStored) - sizeof(WCHAR),
                        &cbGot) != ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return FALSE;
    }
    return PutAnsi(szStored, pszBuf, cbBuf, pcbOut);
}

BOOL Udc_GetPrinterAddressByName(LPCWSTR pszPrinter, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut) {
    HANDLE hPrinter = nullptr;
    if (!pszPrinter || !OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr)) {
        return FALSE;
    }
    BOOL bOk = Udc_GetPrinterAddress(hPrinter, TRUE, pszPrinter, pszBuf, cbBuf, pcbOut);
    // ClosePrinter can change the last error, and the caller needs ERROR_INSUFFICIENT_BUFFER to
    // tell a small buffer from a missing address; so it is kept across the close.
    DWORD dwErr = GetLastError();
    ClosePrinter(hPrinter);
    SetLastError(dwErr);
    return bOk;
}
