// Overlay form files: the header reader and the store of registered form paths.
#include "formfile.h"

#include <winreg.h>

#include <string.h>

#include "printerkey.h"

namespace {

// "Software\<company>\<driver>\<printer without leading backslashes>".
BOOL MakeKeyPath(LPWSTR pszPath, DWORD cchPath, LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    // A backslash separates registry keys, so leading ones would give empty key names. "\\srv\lp1"
    // becomes "srv\lp1", whose inner backslash still makes lp1 a subkey of srv. pszPrinter must
    // not be null.
    while (*pszPrinter == u'\\')
        ++pszPrinter;
    int n = _snwprintf(pszPath, cchPath, TEXT("Software\\%s\\%s\\%s"), pszCompany, pszDriver, pszPrinter);
    // _snwprintf returns a negative value when the text is too long and exactly cchPath when only
    // the NUL does not fit. Both are refused, as the path would lack its terminator.
    if (n < 0 || static_cast<DWORD>(n) >= cchPath) {
        pszPath[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// Decimal text, every character a digit, no more than fits a DWORD.
BOOL ParseDecimal(LPCWSTR psz, DWORD* pdw) {
    if (!psz[0])
        return FALSE;
    // Held in 64 bits so that the range test after each digit sees the true value: 4294967295
    // passes, 4294967296 is refused. As v fits 32 bits before each step, the multiplication cannot
    // overflow.
    ULONGLONG v = 0;
    for (; *psz; ++psz) {
        if (*psz < u'0' || *psz > u'9')
            return FALSE;
        v = v * 10 + static_cast<ULONGLONG>(*psz - u'0');
        if (v > 0xFFFFFFFFull)
            return FALSE;
    }
    *pdw = static_cast<DWORD>(v);
    return TRUE;
}

} // namespace

BOOL Ovl_IsValidFormHeader(const QFOHEADER* pHeader) {
    if (!pHeader || memcmp(pHeader->achMagic, "QFO1", 4) != 0)
        return FALSE;
    // Copied out with memcpy, so the fields need no alignment. Version and size must agree, which
    // lets Ovl_ReadFormFileHeader use the size as a read length.
    WORD wVersion = 0, wSize = 0;
    memcpy(&wVersion, &pHeader->wVersion, sizeof(wVersion));
    memcpy(&wSize, &pHeader->wHeaderSize, sizeof(wSize));
    return (wVersion == 1 && wSize == QFOHEADER_V1_SIZE) || (wVersion == 2 && wSize == QFOHEADER_V2_SIZE);
}

BOOL Ovl_ReadFormFileHeader(LPCWSTR pszPath, QFOHEADER* pHeader) {
    if (!pHeader)
        return FALSE;
    memset(pHeader, 0, sizeof(*pHeader));
    if (!pszPath || !pszPath[0])
        return FALSE;
    HANDLE h = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    QFOHEADER header;
    memset(&header, 0, sizeof(header));
    BYTE* pb = reinterpret_cast<BYTE*>(&header);
    // The first pass reads 8 bytes and checks magic, version and size; the second reads on to the
    // size found there, 88 or 216 bytes more, and checks again. The size is used as a length only
    // after it has passed.
    DWORD cbWant = 8, cbDone = 0;
    BOOL bOk = TRUE;
    for (int pass = 0; bOk && pass < 2; ++pass) {
        while (cbDone < cbWant) {
            DWORD n = 0;
            // ReadFile may deliver fewer bytes than asked, so the loop goes on. Zero bytes mean
            // the end of the file, and a file shorter than its header then fails the count test
            // below.
            if (!ReadFile(h, pb + cbDone, cbWant - cbDone, &n, nullptr) || n == 0)
                break;
            cbDone += n;
        }
        bOk = cbDone == cbWant && Ovl_IsValidFormHeader(&header);
        if (bOk)
            cbWant = header.wHeaderSize; // 96 or 224
    }
    CloseHandle(h);
    if (bOk)
        memcpy(pHeader, &header, sizeof(header));
    return bOk;
}

VOID Ovl_GetFormNameOfHeader(const QFOHEADER* pHeader, LPWSTR pszName, DWORD cchName) {
    if (!pszName || cchName == 0)
        return;
    pszName[0] = 0;
    if (!pHeader)
        return;
    // One byte more than the field, so a name that fills it without a NUL is still terminated. The
    // wide name serves only version 2 headers whose szFormName is empty.
    CHAR szAnsi[sizeof(pHeader->szFormName) + 1] = {};
    memcpy(szAnsi, pHeader->szFormName, sizeof(pHeader->szFormName));
    if (szAnsi[0]) {
        Cmn_MultiToWide(szAnsi, -1, pszName, static_cast<INT>(cchName * sizeof(WCHAR)),
                        static_cast<UINT>(-1));
        pszName[cchName - 1] = 0;
        return;
    }
    if (pHeader->wVersion != 2)
        return;
    WCHAR szWide[64 + 1] = {};
    memcpy(szWide, pHeader->szFormNameW, sizeof(pHeader->szFormNameW));
    lstrcpynW(pszName, szWide, static_cast<INT>(cchName));
}

BOOL Ovl_IsNt4(void) {
    OSVERSIONINFOW vi;
    memset(&vi, 0, sizeof(vi));
    vi.dwOSVersionInfoSize = sizeof(vi);
    // Windows 95, 98 and Me also report major version 4, so the platform must be tested too.
    return GetVersionExW(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion == 4;
}

// On NT 4 the store is a section of OVFORM.INI named after the printer; elsewhere it is an open
// registry key. After success the caller must end with Ovl_CloseFormStore, which closes that key.
BOOL Ovl_OpenFormStore(OVLFORMSTORE* pStore, LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver) {
    if (!pStore)
        return FALSE;
    memset(pStore, 0, sizeof(*pStore));
    if (!pszCompany || !pszPrinter || !pszDriver)
        return FALSE;
    if (Ovl_IsNt4()) {
        // With too small a buffer the result is the size needed, so 260 or more is a failure.
        // "C:\" already ends in a backslash; "C:\WINNT" (8) gets one and then the 10-character
        // file name, 19 in all.
        UINT cch = GetWindowsDirectoryW(pStore->szIniPath, 260);
        if (cch == 0 || cch >= 260)
            return FALSE;
        if (pStore->szIniPath[cch - 1] != u'\\') {
            if (cch + 1 >= 260)
                return FALSE;
            pStore->szIniPath[cch++] = u'\\';
            pStore->szIniPath[cch] = 0;
        }
        if (cch + lstrlenW(TEXT("OVFORM.INI")) >= 260)
            return FALSE;
        lstrcpyW(pStore->szIniPath + cch, TEXT("OVFORM.INI"));
        lstrcpynW(pStore->szIniSection, pszPrinter, 260);
        pStore->dwKind = OVLSTORE_INI;
        return TRUE;
    }
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    if (!MakeKeyPath(szPath, PRINTERKEY_PATH_CHARS, pszCompany, pszDriver, pszPrinter))
        return FALSE;
    HKEY hKey = nullptr;
    if (Udc_OpenUserRegKey(TRUE, szPath, &hKey) != ERROR_SUCCESS || !hKey)
        return FALSE;
    pStore->dwKind = OVLSTORE_REGISTRY;
    pStore->hKey = hKey;
    return TRUE;
}

// The store takes over the key, and Ovl_CloseFormStore will close it. Earlier contents are
// overwritten without being closed, so pass a new or closed store.
VOID Ovl_AttachFormKey(OVLFORMSTORE* pStore, HKEY hKey) {
    if (!pStore)
        return;
    memset(pStore, 0, sizeof(*pStore));
    pStore->dwKind = OVLSTORE_REGISTRY;
    pStore->hKey = hKey;
}

VOID Ovl_CloseFormStore(OVLFORMSTORE* pStore) {
    if (!pStore)
        return;
    if (pStore->dwKind == OVLSTORE_REGISTRY && pStore->hKey)
        RegCloseKey(pStore->hKey);
    memset(pStore, 0, sizeof(*pStore));
}

// The longest result, Form4294967295, takes 15 characters with its NUL; pszName must have that
// room.
VOID Ovl_FormValueName(LPWSTR pszName, DWORD n) {
    wsprintfW(pszName, TEXT("Form%u"), n);
}

BOOL Ovl_StoreReadText(const OVLFORMSTORE* pStore, LPCWSTR pszName, LPWSTR pszText, DWORD cchText) {
    if (!pszText || cchText == 0)
        return FALSE;
    pszText[0] = 0;
    if (!pStore || !pszName)
        return FALSE;
    if (pStore->dwKind == OVLSTORE_INI) {
        if (!pStore->szIniPath[0])
            return FALSE;
        // One character more than the room tells a longer text from one that fits.
        WCHAR szBuf[OVLFORM_PATH_CHARS * 2 + 2] = {};
        DWORD cchBuf = cchText + 1 < OVLFORM_PATH_CHARS * 2 + 2 ? cchText + 1 : OVLFORM_PATH_CHARS * 2 + 2;
        // The call returns at most cchBuf - 1. With cchText 16 the buffer is 17: 15 characters are
        // accepted, while 16 or more return 16 and are refused. A missing and an empty value both
        // give 0.
        DWORD n = GetPrivateProfileStringW(pStore->szIniSection, pszName, TEXT(""), szBuf, cchBuf,
                                           pStore->szIniPath);
        if (n == 0 || n >= cchText)
            return FALSE;
        memcpy(pszText, szBuf, (n + 1) * sizeof(WCHAR));
        return TRUE;
    }
    if (!pStore->hKey)
        return FALSE;
    DWORD dwType = 0, cb = 0;
    if (RegQueryValueExW(pStore->hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS ||
        dwType != REG_SZ || cb == 0 || cb > (cchText + 1) * sizeof(WCHAR) + sizeof(WCHAR))
        return FALSE;
    // A value may or may not carry its terminator: room for the characters and one more.
    const DWORD cbRoom = (cchText + 1) * sizeof(WCHAR);
    BYTE* pb = static_cast<BYTE*>(LocalAlloc(LPTR, cbRoom + sizeof(WCHAR)));
    if (!pb)
        return FALSE;
    DWORD cbRead = cbRoom;
    BOOL bOk = RegQueryValueExW(pStore->hKey, pszName, nullptr, &dwType, pb, &cbRead) == ERROR_SUCCESS &&
               dwType == REG_SZ;
    if (bOk) {
        const LPCWSTR psz = reinterpret_cast<LPCWSTR>(pb);
        // Counts up to the NUL or the end of the data, whichever comes first. An empty text is
        // treated as missing, and the text must leave room for its own NUL.
        DWORD cch = 0;
        while (cch < cbRead / sizeof(WCHAR) && psz[cch])
            ++cch;
        bOk = cch > 0 && cch < cchText;
        if (bOk) {
            memcpy(pszText, psz, cch * sizeof(WCHAR));
            pszText[cch] = 0;
        }
    }
    LocalFree(pb);
    return bOk;
}

BOOL Ovl_StoreReadFormPath(const OVLFORMSTORE* pStore, DWORD n, LPWSTR pszPath, DWORD cchPath) {
    WCHAR szName[24];
    Ovl_FormValueName(szName, n);
    return Ovl_StoreReadText(pStore, szName, pszPath, cchPath);
}

BOOL Ovl_StoreReadNumber(const OVLFORMSTORE* pStore, LPCWSTR pszName, DWORD* pdw) {
    if (!pdw)
        return FALSE;
    *pdw = 0;
    if (!pStore || !pszName)
        return FALSE;
    if (pStore->dwKind == OVLSTORE_INI) {
        // A DWORD has at most ten digits, so 16 characters are enough.
        WCHAR sz[16];
        return Ovl_StoreReadText(pStore, pszName, sz, 16) && ParseDecimal(sz, pdw);
    }
    DWORD dwType = 0, dw = 0, cb = sizeof(dw);
    if (!pStore->hKey ||
        RegQueryValueExW(pStore->hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dw), &cb) !=
            ERROR_SUCCESS ||
        dwType != REG_DWORD || cb != sizeof(dw))
        return FALSE;
    *pdw = dw;
    return TRUE;
}

// An empty text can be written but reads back as missing, because Ovl_StoreReadText refuses it.
BOOL Ovl_StoreWriteText(const OVLFORMSTORE* pStore, LPCWSTR pszName, LPCWSTR pszText) {
    if (!pStore || !pszName || !pszText)
        return FALSE;
    if (pStore->dwKind == OVLSTORE_INI)
        return WritePrivateProfileStringW(pStore->szIniSection, pszName, pszText, pStore->szIniPath);
    return pStore->hKey &&
           RegSetValueExW(pStore->hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                          static_cast<DWORD>((lstrlenW(pszText) + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

BOOL Ovl_StoreWriteFormPath(const OVLFORMSTORE* pStore, DWORD n, LPCWSTR pszPath) {
    WCHAR szName[24];
    Ovl_FormValueName(szName, n);
    return Ovl_StoreWriteText(pStore, szName, pszPath);
}

BOOL Ovl_StoreWriteNumber(const OVLFORMSTORE* pStore, LPCWSTR pszName, DWORD dw) {
    if (!pStore || !pszName)
        return FALSE;
    if (pStore->dwKind == OVLSTORE_INI) {
        WCHAR sz[16];
        wsprintfW(sz, TEXT("%u"), dw);
        // A null string removes the entry, and the number is then written anew; only the second
        // call's result is returned.
        WritePrivateProfileStringW(pStore->szIniSection, pszName, nullptr, pStore->szIniPath);
        return WritePrivateProfileStringW(pStore->szIniSection, pszName, sz, pStore->szIniPath);
    }
    return pStore->hKey && RegSetValueExW(pStore->hKey, pszName, 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&dw), sizeof(dw)) == ERROR_SUCCESS;
}

// Nothing is reported back: a value that does not exist, like any other failure, passes silently.
VOID Ovl_StoreDelete(const OVLFORMSTORE* pStore, LPCWSTR pszName) {
    if (!pStore || !pszName)
        return;
    if (pStore->dwKind == OVLSTORE_INI)
        WritePrivateProfileStringW(pStore->szIniSection, pszName, nullptr, pStore->szIniPath);
    else if (pStore->hKey)
        RegDeleteValueW(pStore->hKey, pszName);
}

VOID Ovl_StoreDeleteFormPath(const OVLFORMSTORE* pStore, DWORD n) {
    WCHAR szName[24];
    Ovl_FormValueName(szName, n);
    Ovl_StoreDelete(pStore, szName);
}
