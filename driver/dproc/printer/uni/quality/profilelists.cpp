// Colour profiles: the per-user profile lists in the registry and the sheet's lists in its work area.
#include "profilelists.h"

#include <printerkey.h>

#include <stdio.h>
#include <string.h>

#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"

namespace {

// Registry names for one profile kind: the last key of the path that Quality_MakeProfileKeyPath
// builds, the value holding the count, and the pattern for the numbered entry values.
struct KINDNAMES {
    LPCWSTR pszSubKey;
    LPCWSTR pszCount;
    LPCWSTR pszEntry; // with %d
};
// The rows must stay in PROFILEKIND order, because nKind indexes this table directly. Kind 1, for
// example, reads its count from ICCSmNum and its records from ICCSm0, ICCSm1 and so on.
const KINDNAMES kKinds[PROFILE_KINDS] = {
    {TEXT("RGB Source Profiles"), TEXT("RGBScNum"), TEXT("RGBSc%d")},
    {TEXT("Simulation Profiles"), TEXT("ICCSmNum"), TEXT("ICCSm%d")},
    {TEXT("Destination Profiles"), TEXT("DESTiNum"), TEXT("DESTi%d")},
};

constexpr DWORD kPathChars = PRINTERKEY_PATH_CHARS;

// Guards each use of nKind as an index into kKinds or as a factor in PairOffset; PROFILE_KINDS
// itself (3) is refused.
bool KnownKind(INT nKind) {
    return nKind >= 0 && nKind < PROFILE_KINDS;
}

void EntryName(INT nKind, DWORD i, LPWSTR pszName, size_t cch) {
    _snwprintf(pszName, cch, kKinds[nKind].pszEntry, static_cast<int>(i));
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is
    // forced to zero. The longest name in use, "DESTi11", needs 8 of the 16 characters.
    pszName[cch - 1] = 0;
}

// Registry data may lack a terminator, so the last character of both name fields is cleared before
// a record enters a list.
void Terminate(PROFILEITEM* p) {
    p->szProfileName[PROFILE_NAME_CHARS] = 0;
    p->szDownloadName[PROFILE_NAME_CHARS] = 0;
}

// In the work area each set holds one pointer and count pair per kind, in kind order. Kind 2 of a
// set thus starts two SHEETWORK_PROFILE_PAIR steps after the set's base. Any set other than saved
// or working means the resident one.
size_t PairOffset(PROFILESET eSet, INT nKind) {
    const size_t base = eSet == PROFILE_SAVED     ? SHEETWORK_PROFILE_SAVED
                        : eSet == PROFILE_WORKING ? SHEETWORK_PROFILE_WORKING
                                                  : SHEETWORK_PROFILE_RESIDENT;
    return base + static_cast<size_t>(nKind) * SHEETWORK_PROFILE_PAIR;
}

} // namespace

PPROFILEITEM Quality_AllocProfileBlock(void) {
    return static_cast<PPROFILEITEM>(LocalAlloc(LPTR, PROFILE_LIST_BYTES));
}

BOOL Quality_MakeProfileKeyPath(HANDLE hPrinter, INT nKind, LPWSTR pszPath, DWORD cchPath) {
    if (!pszPath || cchPath == 0)
        return FALSE;
    pszPath[0] = 0;
    if (!hPrinter || !KnownKind(nKind))
        return FALSE;
    WCHAR szDriver[PRINTERKEY_NAME_CHARS];
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS];
    if (!Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS))
        return FALSE;
    // An unreadable printer name is not a failure, unlike an unreadable driver name: the path is
    // built with an empty printer part.
    if (!Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS))
        szPrinter[0] = 0;
    LPCWSTR pszPrinter = szPrinter;
    // A connected printer such as \\server\queue becomes server\queue. The inner backslash stays
    // and adds one more key level.
    while (*pszPrinter == TEXT('\\'))
        ++pszPrinter;
    const int n = _snwprintf(pszPath, cchPath, TEXT("Software\\%s\\%s\\%s\\Printer Resident\\%s\\"),
                             PROFILE_COMPANY, szDriver, pszPrinter, kKinds[nKind].pszSubKey);
    // _snwprintf returns a negative number when the text is cut, and exactly cchPath when it fits
    // without room for the terminator. Both count as failure, so a shortened path never reaches
    // the registry.
    if (n < 0 || static_cast<DWORD>(n) >= cchPath) {
        pszPath[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// The block is allocated before the path and the key are tried, so after a later error *ppList
// still holds a block the caller must free. *pdwCount is written only when the count value could
// be read, so callers should set it beforehand.
LONG Quality_LoadProfiles(HANDLE hPrinter, INT nKind, PPROFILEITEM* ppList, DWORD* pdwCount) {
    if (!ppList || !pdwCount)
        return ERROR_INVALID_PARAMETER;
    *ppList = Quality_AllocProfileBlock();
    if (!*ppList)
        return ERROR_NOT_ENOUGH_MEMORY;
    WCHAR szPath[kPathChars];
    if (!Quality_MakeProfileKeyPath(hPrinter, nKind, szPath, kPathChars))
        return ERROR_INVALID_PARAMETER;
    HKEY hKey = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ, &hKey);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = Quality_LoadProfilesFromKey(hKey, nKind, *ppList, pdwCount);
    // The key is closed whatever the read gave; the close status is returned only when the read
    // itself succeeded.
    const LONG rcClose = RegCloseKey(hKey);
    return rc == ERROR_SUCCESS ? rcClose : rc;
}

LONG Quality_LoadProfilesFromKey(HKEY hKey, INT nKind, PPROFILEITEM pList, DWORD* pdwCount) {
    if (!pList || !pdwCount || !KnownKind(nKind))
        return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    DWORD dwType = 0;
    DWORD dwCount = 0;
    DWORD cb = sizeof(dwCount);
    rc = RegQueryValueExW(hKey, kKinds[nKind].pszCount, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwCount),
                          &cb);
    // A count of the wrong type or size is taken as 0, and the call still succeeds with an empty
    // list.
    if (rc == ERROR_SUCCESS && (dwType != REG_DWORD || cb != sizeof(dwCount)))
        dwCount = 0;
    if (rc == ERROR_SUCCESS) {
        // A list holds no more records than its block.
        *pdwCount = dwCount > PROFILE_LIST_CAPACITY ? PROFILE_LIST_CAPACITY : dwCount;
        for (DWORD i = 0; i < *pdwCount; i++) {
            WCHAR szName[16];
            EntryName(nKind, i, szName, 16);
            // Each value is read into a zeroed local record, so a short value has a zero tail and
            // a failed read puts nothing into the list. A skipped entry leaves pList[i] as the
            // caller passed it, which is why the block should come in zero-filled.
            PROFILEITEM item;
            memset(&item, 0, sizeof(item));
            DWORD cbItem = sizeof(item);
            DWORD dwItemType = 0;
            if (RegQueryValueExW(hKey, szName, nullptr, &dwItemType, reinterpret_cast<LPBYTE>(&item),
                                 &cbItem) != ERROR_SUCCESS ||
                dwItemType != REG_BINARY || cbItem > sizeof(item))
                continue;
            Terminate(&item);
            pList[i] = item;
        }
    }
    // This is the status of the count query alone; missing or unusable entries do not change it.
    return rc;
}

LONG Quality_SaveProfiles(HANDLE hPrinter, INT nKind, const PROFILEITEM* pList, DWORD dwCount) {
    WCHAR szPath[kPathChars];
    if (!Quality_MakeProfileKeyPath(hPrinter, nKind, szPath, kPathChars))
        return ERROR_INVALID_PARAMETER;
    // Saving a null list stores a count of 0, which empties the list for later readers.
    if (!pList)
        dwCount = 0;
    if (dwCount > PROFILE_LIST_CAPACITY)
        dwCount = PROFILE_LIST_CAPACITY;
    HKEY hKey = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &hKey, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The loop stops at the first error, and the count below is written only if all entries went
    // in.
    for (DWORD i = 0; i < dwCount && rc == ERROR_SUCCESS; i++) {
        WCHAR szName[16];
        EntryName(nKind, i, szName, 16);
        rc = RegSetValueExW(hKey, szName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&pList[i]),
                            sizeof(PROFILEITEM));
    }
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(hKey, kKinds[nKind].pszCount, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&dwCount), sizeof(dwCount));
    const LONG rcClose = RegCloseKey(hKey);
    return rc != ERROR_SUCCESS ? rc : rcClose;
}

LONG Quality_LoadRgbSourceProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount) {
    return Quality_LoadProfiles(hPrinter, PROFILE_RGBSOURCE, ppList, pdwCount);
}
LONG Quality_LoadSimulationProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount) {
    return Quality_LoadProfiles(hPrinter, PROFILE_SIMULATION, ppList, pdwCount);
}
LONG Quality_LoadDestinationProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount) {
    return Quality_LoadProfiles(hPrinter, PROFILE_DESTINATION, ppList, pdwCount);
}
LONG Quality_SaveRgbSourceProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount) {
    return Quality_SaveProfiles(hPrinter, PROFILE_RGBSOURCE, pList, dwCount);
}
LONG Quality_SaveSimulationProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount) {
    return Quality_SaveProfiles(hPrinter, PROFILE_SIMULATION, pList, dwCount);
}
LONG Quality_SaveDestinationProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount) {
    return Quality_SaveProfiles(hPrinter, PROFILE_DESTINATION, pList, dwCount);
}

// The result carries the pointer to the sheet's own block, not a copy of the records. Writing
// through pItems changes the sheet's list, but a changed dwCount takes effect only through
// Quality_SetSheetProfiles.
PROFILELIST Quality_GetSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind) {
    PROFILELIST list{nullptr, 0};
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || !KnownKind(nKind))
        return list;
    const size_t at = PairOffset(eSet, nKind);
    list.pItems = SheetWork_Read<PPROFILEITEM>(pWork, at);
    list.dwCount = list.pItems ? SheetWork_Read<DWORD>(pWork, at + SHEETWORK_PROFILE_COUNT_AT) : 0;
    return list;
}

// Overwrites the stored pointer without freeing the block it replaces, so the caller must reuse or
// free the old one first. A null block is stored with a count of 0.
void Quality_SetSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind, PROFILELIST list) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || !KnownKind(nKind))
        return;
    const size_t at = PairOffset(eSet, nKind);
    SheetWork_Write(pWork, at, list.pItems);
    SheetWork_Write(pWork, at + SHEETWORK_PROFILE_COUNT_AT, list.pItems ? list.dwCount : 0u);
}

void Quality_FreeSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind) {
    PROFILELIST list = Quality_GetSheetProfiles(pSheet, eSet, nKind);
    if (list.pItems)
        LocalFree(list.pItems);
    // Storing the empty list after the free means a second call finds null and frees nothing
    // twice.
    Quality_SetSheetProfiles(pSheet, eSet, nKind, PROFILELIST{nullptr, 0});
}
