// Process-wide instances and record pointers, sibling paths, the key match and the entry walkers.
#include <windows.h>

#include <winplat_wcrt.h>

#include "startup_internal.h"

namespace {

// These pointers and handles are the state the start-up, the option lists and the constraint code
// share. The setters only store: they neither free the former value nor take a lock, so whoever
// replaces a value releases the old one first, as ReleaseGlobalTables and ProcessDetach do. The
// two section walkers below turn description entries into STARTUPENTRY records and hand them to a
// callback, which decides whether the walk goes on.
HINSTANCE s_hModule = NULL;
HINSTANCE s_hDlgRes = NULL;
HINSTANCE s_hImgRes = NULL;
PCMNDCDATA s_pCmnDc = NULL;
PDEVOPTITEM s_pDevOptItems = NULL;
PMEDIATYPELIST s_pMediaTypeList = NULL;
HGLOBAL s_hCstItemTable = NULL;

// Folds a to z and leaves other bytes as they are, so a key match does not depend on the user's
// locale.
CHAR FoldAscii(CHAR c) {
    return (c >= 'a' && c <= 'z') ? static_cast<CHAR>(c - 'a' + 'A') : c;
}

// Both strings are emptied before the read, so a caller never sees the text of the previous entry
// in a reused record. Only an unreadable entry gives FALSE; a key or text that is absent (offset
// 0) stays an empty string.
BOOL ReadStartupEntry(PXPDFILE pFile, DWORD dwOffset, STARTUPENTRY* pOut) {
    pOut->dwOffset = dwOffset;
    pOut->szKey[0] = 0;
    pOut->szText[0] = 0;
    if (!XpdReadEntry(pFile, dwOffset, &pOut->Entry))
        return FALSE;
    if (pOut->Entry.dwKey != 0)
        XpdReadStringExA(pFile, pOut->Entry.dwKey, pOut->szKey, STARTUP_KEY_CHARS);
    if (pOut->Entry.dwText != 0)
        XpdReadStringExW(pFile, pOut->Entry.dwText, pOut->szText, XPD_TEXT_BUFFER);
    return TRUE;
}

} // namespace

HINSTANCE GetModuleInstance(void) {
    return s_hModule;
}
void SetModuleInstance(HINSTANCE hInstance) {
    s_hModule = hInstance;
}
HINSTANCE GetDlgResInst(void) {
    return s_hDlgRes;
}
void SetDlgResInst(HINSTANCE hInstance) {
    s_hDlgRes = hInstance;
}
extern "C" __declspec(dllexport) HINSTANCE WINAPI GetImgResInst(void) {
    return s_hImgRes;
}
void SetImgResInst(HINSTANCE hInstance) {
    s_hImgRes = hInstance;
}

PCMNDCDATA GetCmnDcData(void) {
    return s_pCmnDc;
}
// Before a record is set, and again after it is released, callers get an all-zero feature block
// instead of a null pointer. The reference points into the record itself, so do not keep it past
// ReleaseGlobalTables.
const CMNDCFEATURE& GetCmnDcFeatures(void) {
    static const CMNDCFEATURE s_None = {};
    return s_pCmnDc != nullptr ? s_pCmnDc->Feature : s_None;
}
void SetCmnDcData(PCMNDCDATA pCmnDc) {
    s_pCmnDc = pCmnDc;
}
PDEVOPTITEM GetDevOptItemTable(void) {
    return s_pDevOptItems;
}
void SetDevOptItemTable(PDEVOPTITEM pTable) {
    s_pDevOptItems = pTable;
}
PMEDIATYPELIST GetMediaTypeListPtr(void) {
    return s_pMediaTypeList;
}
void SetMediaTypeListPtr(PMEDIATYPELIST pList) {
    s_pMediaTypeList = pList;
}
HGLOBAL GetCstItemTable(void) {
    return s_hCstItemTable;
}
void SetCstItemTable(HGLOBAL hTable) {
    s_hCstItemTable = hTable;
}

// Takes drive and directory from the module's own path and puts the file name behind them. Past
// the argument check the output is emptied first, so a failure leaves an empty string and not half
// a path.
BOOL BuildSiblingPath(HINSTANCE hInstance, LPCWSTR pszFileName, LPWSTR pszPath, DWORD cchPath) {
    if (pszPath == NULL || cchPath == 0)
        return FALSE;
    pszPath[0] = 0;
    WCHAR szModule[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(hInstance, szModule, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it had to cut the path; a cut path would
    // name the wrong directory, so it counts as a failure.
    if (cch == 0 || cch >= MAX_PATH)
        return FALSE;
    WCHAR szDrive[_MAX_DRIVE] = {}, szDir[_MAX_DIR] = {}, szName[_MAX_FNAME] = {}, szExt[_MAX_EXT] = {};
    _wsplitpath(szModule, szDrive, szDir, szName, szExt);
    int cchAll = lstrlenW(szDrive) + lstrlenW(szDir) + lstrlenW(pszFileName);
    // cchAll leaves out the terminator, hence >=: a buffer of 260 takes at most 259 characters.
    if (cchAll >= static_cast<int>(cchPath))
        return FALSE;
    lstrcpyW(pszPath, szDrive);
    lstrcatW(pszPath, szDir);
    lstrcatW(pszPath, pszFileName);
    return TRUE;
}

// Loads by full path, so the library comes from the module's directory and not from the search
// order. The caller owns the handle and gives it back with FreeLibrary.
HMODULE LoadSiblingLibrary(HINSTANCE hInstance, LPCWSTR pszFileName) {
    WCHAR szPath[MAX_PATH] = {};
    if (!BuildSiblingPath(hInstance, pszFileName, szPath, MAX_PATH))
        return NULL;
    return LoadLibraryW(szPath);
}

// Compares up to the end of the shorter string, so "Auto" and "AutoColor" match in either order.
// An empty string matches everything; callers that may hold empty keys must test for them first.
BOOL KeyMatchPrefix(LPCSTR pszA, LPCSTR pszB) {
    if (pszA == NULL || pszB == NULL)
        return FALSE;
    for (; *pszA != 0 && *pszB != 0; pszA++, pszB++) {
        if (FoldAscii(*pszA) != FoldAscii(*pszB))
            return FALSE;
    }
    return TRUE;
}

// Follows the dwNext links from the section's first entry. FALSE means that the section or its
// headers could not be read; a walk cut short by a bad entry, the callback or lack of memory still
// returns TRUE.
BOOL WalkSectionChain(PXPDFILE pFile, LPCSTR pszSection, PFN_STARTUPENTRY pfn, LPVOID pContext) {
    DWORD dwSection = pFile != NULL ? XpdFindSection(pFile, pszSection) : 0;
    if (dwSection == 0)
        return FALSE;
    XPDSECTIONHEADER header = {};
    XPDLISTHEADER list = {};
    if (!XpdReadSectionHeader(pFile, dwSection, &header) ||
        !XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list))
        return FALSE;
    DWORD dwCount = XpdClampCount(pFile, list.dwCount, sizeof(XPDENTRY));
    DWORD dwOffset = header.dwFirstEntry;
    // One record is reused for the whole walk, so a callback must copy whatever it wants to keep.
    STARTUPENTRY* pEntry = static_cast<STARTUPENTRY*>(LocalAlloc(LMEM_FIXED, sizeof(STARTUPENTRY)));
    if (pEntry == NULL)
        return TRUE;
    for (DWORD i = 0; i < dwCount && dwOffset != 0; i++) {
        if (!ReadStartupEntry(pFile, dwOffset, pEntry))
            break;
        if (!pfn(pEntry, i, pContext))
            break;
        // A chain that turns back would visit its entries again: it ends there.
        if (pEntry->Entry.dwNext != 0 && pEntry->Entry.dwNext <= dwOffset)
            break;
        dwOffset = pEntry->Entry.dwNext;
    }
    LocalFree(pEntry);
    return TRUE;
}

// Reaches the entries through the section's offset array instead of the links, so the index given
// to the callback is the array position. At most nMost entries are visited, and the first zero or
// unreadable offset ends the walk.
BOOL WalkSectionArray(PXPDFILE pFile, LPCSTR pszSection, UINT nMost, PFN_STARTUPENTRY pfn, LPVOID pContext) {
    DWORD dwSection = pFile != NULL ? XpdFindSection(pFile, pszSection) : 0;
    if (dwSection == 0)
        return FALSE;
    XPDLISTHEADER list = {};
    if (!XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, &list))
        return FALSE;
    DWORD dwCount = XpdClampCount(pFile, list.dwCount, sizeof(DWORD));
    if (dwCount > nMost)
        dwCount = nMost;
    STARTUPENTRY* pEntry = static_cast<STARTUPENTRY*>(LocalAlloc(LMEM_FIXED, sizeof(STARTUPENTRY)));
    if (pEntry == NULL)
        return TRUE;
    for (DWORD i = 0; i < dwCount; i++) {
        DWORD dwEntry = 0;
        // Slot i lies 4 * i bytes into the array, so entry 3 is read from dwOffsetArray + 12.
        if (list.dwOffsetArray == 0 ||
            !XpdReadOffset(pFile, list.dwOffsetArray + i * sizeof(DWORD), &dwEntry) || dwEntry == 0 ||
            !ReadStartupEntry(pFile, dwEntry, pEntry))
            break;
        if (!pfn(pEntry, i, pContext))
            break;
    }
    LocalFree(pEntry);
    return TRUE;
}
