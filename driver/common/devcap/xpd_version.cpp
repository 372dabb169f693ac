// Version texts of the driver's parts: the driver (WDRX7T__.XPD), the device description (three texts),
// the command templates (WDRX7T_M.XPD) and the constraint tables.
#include "devcap_internal.hpp"

// These six buffers are shared by all the readers below. Each holds at most 31 characters and a
// NUL.
WCHAR szDriverVersion[XPDVER_CHARS];
WCHAR szBasicVersion[XPDVER_CHARS];
WCHAR szUISetupVersion[XPDVER_CHARS];
WCHAR szLocalizeVersion[XPDVER_CHARS];
WCHAR szCommandVersion[XPDVER_CHARS];
WCHAR szCstVersion[XPDVER_CHARS];

namespace {

// Pairs an entry key with the buffer to fill. The buffer must hold XPDVER_CHARS characters,
// because ReadVersionEntries passes that size for each one.
struct VersionKey {
    LPCSTR pszKey;
    LPWSTR pszText;
};

// lstrcpynW cuts a longer source to 31 characters and still writes the NUL.
void SetText(LPWSTR pszDst, LPCWSTR pszSrc) {
    lstrcpynW(pszDst, pszSrc, XPDVER_CHARS);
}

// Ensures the built-in texts before the first read (static storage starts empty).
void EnsureBuiltIn() {
    // One non-empty text among these four is enough to skip the reset, which would otherwise
    // overwrite texts that were already read.
    if (szDriverVersion[0] == 0 && szBasicVersion[0] == 0 && szCommandVersion[0] == 0 && szCstVersion[0] == 0)
        XpdVer_ResetVersions();
}

// Walks the entry chain of a "Version" section (dwCount entries from dwFirst) and fills every text whose
// key matches.
void ReadVersionEntries(PXPDFILE pFile, DWORD dwFirst, DWORD dwCount, const VersionKey* pKeys, int nKeys) {
    dwCount = XpdClampCount(pFile, dwCount, sizeof(XPDENTRY));
    DWORD dwEntry = dwFirst;
    // The chain ends at a zero offset. The count limits the walk as well, so links that lead back
    // to an earlier entry cannot loop forever.
    for (DWORD i = 0; i < dwCount && dwEntry != 0; i++) {
        XPDENTRY entry = {};
        if (!XpdReadEntry(pFile, dwEntry, &entry))
            break;
        CHAR szKey[260];
        XpdVer_ReadTextA(pFile, entry.dwKey, szKey, sizeof(szKey));
        // The search does not stop at a match, so when a key occurs twice in the chain the later
        // entry's text wins.
        for (int k = 0; k < nKeys; k++) {
            if (szKey[0] != 0 && XpdKeyEquals(szKey, pKeys[k].pszKey))
                XpdVer_ReadTextW(pFile, entry.dwText, pKeys[k].pszText, XPDVER_CHARS);
        }
        dwEntry = entry.dwNext;
    }
}

void ReadDescriptionVersion(PXPDFILE pFile, const VersionKey* pKeys, int nKeys) {
    DWORD dwSection = XpdFindSection(pFile, "Version");
    XPDSECTIONHEADER header = {};
    if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
        return;
    // The list starts zeroed and the read's result is not tested; if nothing is stored, the count
    // stays 0 and no entry is visited.
    XPDLISTHEADER list = {};
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    ReadVersionEntries(pFile, header.dwFirstEntry, list.dwCount, pKeys, nKeys);
}

// The path of a file in the folder of the module.
BOOL BesideModule(HINSTANCE hInstance, LPCWSTR pszName, LPWSTR pszPath, DWORD cchPath) {
    WCHAR szModule[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(hInstance, szModule, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it cuts the path, so a result of MAX_PATH or
    // more is refused as incomplete.
    if (cch == 0 || cch >= MAX_PATH)
        return FALSE;
    int nSlash = -1;
    for (int i = 0; szModule[i] != 0; i++) {
        if (szModule[i] == u'\\' || szModule[i] == u'/')
            nSlash = i;
    }
    int cchName = lstrlenW(pszName);
    // The sum leaves out the NUL, hence >= and not >. For C:\d\a.dll the last slash is at 4, and a
    // 12-character name gives 4 + 1 + 12 = 17, so cchPath must be at least 18.
    if (nSlash < 0 || (DWORD)(nSlash + 1 + cchName) >= cchPath)
        return FALSE;
    memcpy(pszPath, szModule, (nSlash + 1) * sizeof(WCHAR));
    memcpy(pszPath + nSlash + 1, pszName, (cchName + 1) * sizeof(WCHAR));
    return TRUE;
}

} // namespace

void XpdVer_ResetVersions(void) {
    SetText(szDriverVersion, TEXT("1.2.6"));
    SetText(szBasicVersion, TEXT("6"));
    SetText(szUISetupVersion, TEXT("6"));
    SetText(szLocalizeVersion, TEXT("6"));
    SetText(szCommandVersion, TEXT("6"));
    SetText(szCstVersion, TEXT("5"));
}

// Reads one byte at a time up to a NUL, a failed read or a full buffer. Since the buffer is zeroed
// first and its last place is never written, the result is terminated in each case.
void XpdVer_ReadTextA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszBuf, DWORD cchBuf) {
    if (pszBuf == NULL || cchBuf == 0)
        return;
    memset(pszBuf, 0, cchBuf);
    for (DWORD i = 0; i + 1 < cchBuf; i++) {
        CHAR ch = 0;
        // The 64-bit sum keeps an offset near the 4 GB limit from wrapping round to the start of
        // the file.
        ULONGLONG at = (ULONGLONG)dwOffset + i;
        if (at > 0xFFFFFFFFu || XpdReadAt(pFile, &ch, 1, (DWORD)at) != 1 || ch == 0)
            break;
        pszBuf[i] = ch;
    }
}

// Works like XpdVer_ReadTextA on 16-bit units. The old content is cleared before reading, so a
// text that cannot be read leaves the buffer empty.
void XpdVer_ReadTextW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszBuf, DWORD cchBuf) {
    if (pszBuf == NULL || cchBuf == 0)
        return;
    memset(pszBuf, 0, cchBuf * sizeof(WCHAR));
    for (DWORD i = 0; i + 1 < cchBuf; i++) {
        BYTE ab[2] = {};
        ULONGLONG at = (ULONGLONG)dwOffset + 2 * (ULONGLONG)i;
        // The limit is one lower than for single bytes because the second byte of the pair must
        // also have a 32-bit offset.
        if (at > 0xFFFFFFFFu - 1 || XpdReadAt(pFile, ab, 2, (DWORD)at) != 2)
            break;
        // The low byte comes first: bytes 0x36 0x00 give 0x0036, the character 6.
        WCHAR ch = (WCHAR)(ab[0] | (ab[1] << 8));
        if (ch == 0)
            break;
        pszBuf[i] = ch;
    }
}

void XpdVer_ReadDescVersion(PXPDFILE pFile) {
    // The built-in texts go in first, so a key that the description lacks keeps the text it had.
    EnsureBuiltIn();
    const VersionKey keys[] = {{"Ver_Basic", szBasicVersion},
                               {"Ver_UISetup", szUISetupVersion},
                               {"Ver_Localize", szLocalizeVersion}};
    ReadDescriptionVersion(pFile, keys, 3);
}

void XpdVer_ReadDriverVersion(HINSTANCE hInstance) {
    EnsureBuiltIn();
    WCHAR szPath[MAX_PATH];
    // If the path cannot be built or the file cannot be opened, the current driver version text
    // stays.
    if (!BesideModule(hInstance, TEXT("WDRX7T__.XPD"), szPath, MAX_PATH))
        return;
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == NULL)
        return;
    const VersionKey keys[] = {{"Ver_driver", szDriverVersion}};
    ReadDescriptionVersion(pFile, keys, 1);
    XpdCloseFile(pFile);
}

void XpdVer_ReadCommandVersion(HINSTANCE hInstance) {
    EnsureBuiltIn();
    WCHAR szPath[MAX_PATH];
    if (!BesideModule(hInstance, TEXT("WDRX7T_M.XPD"), szPath, MAX_PATH))
        return;
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == NULL)
        return;
    DWORD dwSection = XpdFindCommandSection(pFile, "Version");
    XPDCMDSECTIONHEADER header = {};
    if (dwSection != 0 && XpdReadCommandSectionHeader(pFile, dwSection, &header)) {
        DWORD dwCount = 0;
        // In the command file the entry count directly follows the section header. dwCount starts
        // at 0, so no entry is visited if nothing is stored there.
        XpdReadOffset(pFile, dwSection + sizeof(XPDCMDSECTIONHEADER), &dwCount);
        const VersionKey keys[] = {{"Ver_Command", szCommandVersion}};
        ReadVersionEntries(pFile, header.dwFirstEntry, dwCount, keys, 1);
    }
    // Reached whether or not the section was found, so the opened file is always closed.
    XpdCloseFile(pFile);
}

void XpdVer_SetCstVersion(LPCVOID pHeader) {
    EnsureBuiltIn();
    if (pHeader == NULL)
        return;
    const CHAR* p = (const CHAR*)pHeader;
    CHAR szKey[65] = {};
    // The key field covers bytes 48 to 111 and the value field bytes 112 to 239, which ends the
    // 240-byte header. The local buffers have one character more than the fields, for the NUL.
    devcap::CopyField(szKey, sizeof(szKey), p + 48, 64);
    if (!XpdKeyEquals(szKey, "Ver_Cst"))
        return;
    CHAR szValue[129] = {};
    devcap::CopyField(szValue, sizeof(szValue), p + 112, 128);
    WCHAR szWide[XPDVER_CHARS] = {};
    // A longer text is cut to the field; the result always ends in a NUL.
    int cch = MultiByteToWideChar(CP_ACP, 0, szValue, -1, NULL, 0);
    if (cch <= 0)
        return;
    // The count includes the NUL because the source length is given as -1, so a count of exactly
    // 32 still fits.
    if (cch <= XPDVER_CHARS) {
        MultiByteToWideChar(CP_ACP, 0, szValue, -1, szWide, XPDVER_CHARS);
    } else {
        // MultiByteToWideChar fails on a buffer that is too small instead of cutting the text, so
        // the whole text is converted on the heap and then shortened.
        LPWSTR pszAll = (LPWSTR)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cch * sizeof(WCHAR));
        if (pszAll == NULL)
            return;
        MultiByteToWideChar(CP_ACP, 0, szValue, -1, pszAll, cch);
        lstrcpynW(szWide, pszAll, XPDVER_CHARS);
        HeapFree(GetProcessHeap(), 0, pszAll);
    }
    SetText(szCstVersion, szWide);
}
