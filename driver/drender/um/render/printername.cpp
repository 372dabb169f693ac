// The display name of a printer (see printername.h).
#include "render/printername.h"

#include <cwchar>

namespace {

// Builds a printer's display name in the caller's buffer by one of two routes. A name with the CSR
// prefix is split into server and printer id, looked up in the registry and rebuilt as server,
// backslash and stored name; another name is copied, with the server in front unless that is this
// computer. Both routes write through Append, which carries the running length, and a failed
// append empties the buffer so that no partial name is left.
#define CSR_PREFIX TEXT("CSR|")
#define CSR_KEY_FORMAT                                                                                       \
    TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering Print ")  \
    TEXT("Provider\\Servers\\%s\\Printers\\%s\\DsSpooler")

// Appends pszText to pszBuffer (holding *pcch characters); FALSE when it does not fit.
BOOL Append(LPWSTR pszBuffer, DWORD cchBuffer, DWORD* pcch, LPCWSTR pszText, DWORD cchText) {
    // Equality is refused too, because the terminator needs a place: with 10 characters and 4
    // used, 5 more fit and 6 do not. The count stays below cchBuffer, so the subtraction cannot
    // wrap.
    if (cchText >= cchBuffer - *pcch) {
        return FALSE;
    }
    for (DWORD i = 0; i < cchText; ++i) {
        pszBuffer[*pcch + i] = pszText[i];
    }
    *pcch += cchText;
    pszBuffer[*pcch] = 0;
    return TRUE;
}

BOOL IsThisComputer(LPCWSTR pszServer) {
    while (*pszServer == u'\\') {
        ++pszServer;
    }
    WCHAR szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cch = ARRAYSIZE(szComputer);
    // An empty name, or one of backslashes alone, counts as local. If the computer name cannot be
    // read, the server is treated as remote and stays in the result.
    return pszServer[0] == 0 || (GetComputerNameW(szComputer, &cch) && lstrcmpiW(szComputer, pszServer) == 0);
}

} // namespace

DWORD RdResolveServerPrinterName(LPCWSTR pszName, LPCWSTR pszServer, LPWSTR pszBuffer, DWORD cchBuffer) {
    if (pszName == nullptr || pszBuffer == nullptr || cchBuffer == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // Emptied before the name is parsed, so the later error returns leave an empty string.
    pszBuffer[0] = 0;
    DWORD cch = 0;
    const DWORD cchPrefix = 4;
    if (lstrlenW(pszName) >= static_cast<INT>(cchPrefix) &&
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, pszName, cchPrefix, CSR_PREFIX, cchPrefix) ==
            CSTR_EQUAL) {
        LPCWSTR pszRest = pszName + cchPrefix;
        LPCWSTR pszSlash = pszRest;
        while (*pszSlash != 0 && *pszSlash != u'\\') {
            ++pszSlash;
        }
        // Needs text on both sides of the first backslash: "CSR|SRV1\7" gives server "SRV1" and id
        // "7", while "CSR|\7" and "CSR|SRV1\" are refused.
        if (*pszSlash == 0 || pszSlash == pszRest || pszSlash[1] == 0) {
            return ERROR_INVALID_PARAMETER;
        }
        WCHAR szServer[MAX_PATH] = {};
        DWORD cchServer = static_cast<DWORD>(pszSlash - pszRest);
        // Both parts stay under 260 characters, which with the 126 fixed characters of the key
        // path keeps szKey within its 1024.
        if (cchServer >= ARRAYSIZE(szServer) || lstrlenW(pszSlash + 1) >= MAX_PATH) {
            return ERROR_INVALID_PARAMETER;
        }
        lstrcpynW(szServer, pszRest, cchServer + 1);
        WCHAR szKey[1024];
        wsprintfW(szKey, CSR_KEY_FORMAT, szServer, pszSlash + 1);
        HKEY hKey = nullptr;
        LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey);
        if (status != ERROR_SUCCESS) {
            return static_cast<DWORD>(status);
        }
        WCHAR szPrinter[MAX_PATH] = {};
        // The last character is withheld from the query and stays zero, since registry strings may
        // lack a terminator.
        DWORD cb = sizeof(szPrinter) - sizeof(WCHAR);
        DWORD dwType = 0;
        status = RegQueryValueExW(hKey, TEXT("printerName"), nullptr, &dwType,
                                  reinterpret_cast<BYTE*>(szPrinter), &cb);
        RegCloseKey(hKey);
        if (status != ERROR_SUCCESS) {
            return static_cast<DWORD>(status);
        }
        if (dwType != REG_SZ) {
            return ERROR_INVALID_DATA;
        }
        if (!Append(pszBuffer, cchBuffer, &cch, szServer, cchServer) ||
            !Append(pszBuffer, cchBuffer, &cch, TEXT("\\"), 1) ||
            !Append(pszBuffer, cchBuffer, &cch, szPrinter, lstrlenW(szPrinter))) {
            pszBuffer[0] = 0;
            return ERROR_INSUFFICIENT_BUFFER;
        }
        return ERROR_SUCCESS;
    }
    // With server "\\SRV2" the name "Laser" becomes "SRV2\Laser"; without a server, or with this
    // computer's, it stays "Laser".
    if (pszServer != nullptr && !IsThisComputer(pszServer)) {
        LPCWSTR pszHost = pszServer;
        while (*pszHost == u'\\') {
            ++pszHost;
        }
        if (!Append(pszBuffer, cchBuffer, &cch, pszHost, lstrlenW(pszHost)) ||
            !Append(pszBuffer, cchBuffer, &cch, TEXT("\\"), 1)) {
            pszBuffer[0] = 0;
            return ERROR_INSUFFICIENT_BUFFER;
        }
    }
    if (!Append(pszBuffer, cchBuffer, &cch, pszName, lstrlenW(pszName))) {
        pszBuffer[0] = 0;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    return ERROR_SUCCESS;
}
