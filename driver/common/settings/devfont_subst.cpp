// The font substitution table of the document settings from the description's XLFontSubList and the
// device fonts that the device-font library lists.
#include "settings_internal.hpp"

#include <string.h>

namespace {

typedef BOOL(WINAPI* PFN_INITXLFONTDATA)(BOOL bAsciiNames);
typedef WORD(WINAPI* PFN_GETXLFONTCOUNT)(void);
typedef BOOL(WINAPI* PFN_GETXLFONTDATA)(WORD wIndex, WORD* pwFamily, LPVOID pName, WORD cbName,
                                        WORD* pwCharSet);
typedef void(WINAPI* PFN_TERMXLFONTDATA)(void);

constexpr DWORD kSubListRecord = 64;   // TrueType face char[32], device font char[32]
constexpr DWORD kDeviceNameBytes = 64; // UTF-16, not terminated when it fills the buffer

// The folder of hModule's file followed by pszFile; FALSE when it does not fit.
BOOL SiblingPath(HMODULE hModule, LPCWSTR pszFile, WCHAR (&szPath)[MAX_PATH]) {
    memset(szPath, 0, sizeof(szPath));
    // A path that does not fit is cut and the call returns the buffer size, so a result of
    // MAX_PATH counts as failure just like 0.
    DWORD cch = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return FALSE;
    }
    LPWSTR pName = szPath;
    for (LPWSTR p = szPath; *p != 0; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L':') {
            pName = p + 1;
        }
    }
    size_t cchDir = static_cast<size_t>(pName - szPath);
    size_t cchFile = static_cast<size_t>(lstrlenW(pszFile));
    // A sum of 259 characters still fits with its terminator; 260 is refused. The copy below takes
    // the terminator along, which cuts off any rest of a longer module name.
    if (cchDir + cchFile >= MAX_PATH) {
        return FALSE;
    }
    memcpy(pName, pszFile, (cchFile + 1) * sizeof(WCHAR));
    return TRUE;
}

struct FontLibrary {
    PFN_INITXLFONTDATA pInit;
    PFN_GETXLFONTCOUNT pCount;
    PFN_GETXLFONTDATA pData;
    PFN_TERMXLFONTDATA pTerm;
};

// A missing export gives a null pointer of type T; LoadDeviceFontSubstitution tests all four
// before calling one.
template <typename T> T Bind(HMODULE hLib, LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hLib, pszName)));
}

// The first device font whose name, in the ANSI code page, equals pszDevice without regard to case.
BOOL FindDeviceFont(const FontLibrary& lib, WORD wCount, LPCSTR pszDevice, BYTE* pbIndex) {
    for (WORD k = 0; k < wCount; ++k) {
        // The library is told of 64 bytes only, so the extra zeroed WCHAR ends a name that fills
        // all 32 units.
        WCHAR szName[kDeviceNameBytes / sizeof(WCHAR) + 1] = {};
        WORD wFamily = 0;
        if (!lib.pData(k, &wFamily, szName, static_cast<WORD>(kDeviceNameBytes), NULL)) {
            continue;
        }
        // Two bytes for each UTF-16 unit and one for the terminator, 65 in all. A name that needs
        // more fails to convert and is skipped.
        CHAR szAnsi[2 * (kDeviceNameBytes / sizeof(WCHAR)) + 1] = {};
        if (WideCharToMultiByte(CP_ACP, 0, szName, -1, szAnsi, sizeof(szAnsi), NULL, NULL) == 0) {
            continue;
        }
        // Only the low byte of the family number is handed back, so 0x0112 would give 0x12.
        if (lstrcmpiA(szAnsi, pszDevice) == 0) {
            *pbIndex = static_cast<BYTE>(wFamily & 0xFF);
            return TRUE;
        }
    }
    return FALSE;
}

// Must run between a successful pInit and pTerm, because it queries the library for every record.
// It replaces the whole table, also when no record matches; the row count is then 0.
void BuildTable(const FontLibrary& lib, PXPDFILE pFile, DWORD dwSection, POEMDEV p) {
    XPDLISTHEADER list = {};
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list);
    // A list without an offset array counts as empty.
    DWORD dwCount = list.dwOffsetArray != 0 ? XpdClampCount(pFile, list.dwCount, sizeof(DWORD)) : 0;
    WORD wFonts = lib.pCount();

    // All four arrays are cleared first so that rows of an earlier, longer table do not remain
    // behind the new ones.
    memset(p->SubTTFontName, 0, sizeof(p->SubTTFontName));
    memset(p->bySubPrnFontIndex, 0, sizeof(p->bySubPrnFontIndex));
    memset(p->SubPrnFontName, 0, sizeof(p->SubPrnFontName));
    memset(p->SubTTFontNameNumber, 0, sizeof(p->SubTTFontNameNumber));
    WORD nRows = 0;
    // i walks the list while nRows advances only for an accepted record, so the table has no gaps:
    // if records 0 and 2 match and 1 does not, they fill rows 0 and 1. Records left over once the
    // table is full are ignored.
    for (DWORD i = 0; i < dwCount && nRows < OEMDEV_SUBFONT_ROWS; ++i) {
        DWORD dwRecord = 0;
        BYTE record[kSubListRecord] = {};
        if (!ReadListElement(pFile, list, i, &dwRecord) || dwRecord == 0 ||
            !XpdReadBlock(pFile, dwRecord, sizeof(record), record)) {
            continue;
        }
        // Both names are cut to 31 characters, so each row's names are terminated.
        CHAR szTrueType[32] = {}, szDevice[32] = {};
        memcpy(szTrueType, record, strnlen(reinterpret_cast<LPCSTR>(record), 31));
        memcpy(szDevice, record + 32, strnlen(reinterpret_cast<LPCSTR>(record + 32), 31));
        BYTE bIndex = 0;
        // A substitution is kept only if the library knows its device font; the index stored with
        // the row comes from that match.
        if (szDevice[0] == 0 || !FindDeviceFont(lib, wFonts, szDevice, &bIndex)) {
            continue;
        }
        memcpy(p->SubTTFontName[nRows], szTrueType, sizeof(szTrueType));
        memcpy(p->SubPrnFontName[nRows], szDevice, sizeof(szDevice));
        p->bySubPrnFontIndex[nRows] = bIndex;
        ++nRows;
    }
    p->SubFontEntryNum = nRows;
    SetSubFontKeys(p);
}

} // namespace

// Returns TRUE once the table has been rebuilt, even with no rows. On every FALSE return pOemDev
// is unchanged, since BuildTable is the only step that writes to it.
BOOL LoadDeviceFontSubstitution(HMODULE hModule, PXPDFILE pFile, LPCWSTR pszFontLibrary, POEMDEV pOemDev) {
    if (pFile == NULL || pOemDev == NULL) {
        return FALSE;
    }
    // A description without the list keeps the table it has.
    DWORD dwSection = XpdFindSection(pFile, "XLFontSubList");
    // The upper bound keeps dwSection + XPD_LIST_OFFSET in BuildTable from wrapping past 32 bits.
    if (dwSection == 0 || dwSection > 0xFFFFFFFFu - XPD_LIST_OFFSET) {
        return FALSE;
    }
    WCHAR szPath[MAX_PATH];
    if (!SiblingPath(hModule, pszFontLibrary != NULL ? pszFontLibrary : DEVFONT_LIBRARY_NAME, szPath)) {
        return FALSE;
    }
    HMODULE hLib = LoadLibraryW(szPath);
    if (hLib == NULL) {
        return FALSE;
    }
    FontLibrary lib = {
        Bind<PFN_INITXLFONTDATA>(hLib, "InitXLFontData"), Bind<PFN_GETXLFONTCOUNT>(hLib, "GetXLFontCount"),
        Bind<PFN_GETXLFONTDATA>(hLib, "GetXLFontData"), Bind<PFN_TERMXLFONTDATA>(hLib, "TermXLFontData")};
    BOOL bBuilt = FALSE;
    if (lib.pInit != NULL && lib.pCount != NULL && lib.pData != NULL && lib.pTerm != NULL) {
        // pTerm is called only after pInit succeeded, and before the library is unloaded.
        if (lib.pInit(FALSE)) {
            BuildTable(lib, pFile, dwSection, pOemDev);
            bBuilt = TRUE;
            lib.pTerm();
        }
    }
    // The pointers in lib are invalid from here on; the table holds copies of the names, so it
    // does not depend on the library.
    FreeLibrary(hLib);
    return bBuilt;
}
