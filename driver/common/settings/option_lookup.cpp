// The fixed settings of a printer and the lookups in the installable-option table.
#include "settings_internal.hpp"

#include <string.h>

#include <winspool.h>

namespace {

// Compares a key field (at most cbField bytes, maybe without a NUL) with a NUL-terminated key.
BOOL FieldEquals(const CHAR* pField, DWORD cbField, LPCSTR pszKey, BOOL bIgnoreCase) {
    // Zero-filled, and the loop stops one byte short, so the copy is terminated even when the
    // field has no NUL. At most 63 characters take part in the comparison.
    CHAR szField[64] = {};
    DWORD n = 0;
    while (n < cbField && n + 1 < sizeof(szField) && pField[n] != 0) {
        szField[n] = pField[n];
        ++n;
    }
    return bIgnoreCase ? XpdKeyEquals(szField, pszKey) : strcmp(szField, pszKey) == 0;
}

// The match is case-sensitive and the walk ends at the first empty key. On a miss *pdwPosition is
// left untouched, so callers must test the returned pointer before using it.
const DEVOPTITEM* FindItem(const DEVOPTITEM* pTable, LPCSTR pszOptionKey, DWORD* pdwPosition) {
    if (pTable == NULL || pszOptionKey == NULL) {
        return NULL;
    }
    for (DWORD i = 0; pTable[i].szKey[0] != 0; ++i) {
        if (FieldEquals(pTable[i].szKey, sizeof(pTable[i].szKey), pszOptionKey, FALSE)) {
            *pdwPosition = i;
            return &pTable[i];
        }
    }
    return NULL;
}

} // namespace

BOOL ReadPrinterDataBlock(HANDLE hPrinter, LPCWSTR pszName, LPVOID pDst, DWORD cb) {
    if (hPrinter == NULL) {
        return FALSE;
    }
    // Read aside, so a value of another size leaves the destination as it was.
    HANDLE hHeap = GetProcessHeap();
    LPBYTE pStored = static_cast<LPBYTE>(HeapAlloc(hHeap, 0, cb));
    if (pStored == NULL) {
        return FALSE;
    }
    DWORD dwType = 0, cbNeeded = 0;
    DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszName), &dwType, pStored, cb, &cbNeeded);
    // A shorter stored value also reads successfully, so the size has to match exactly: 80 bytes
    // stored against cb of 100 gives FALSE. With a null pDst the call only tests that such a value
    // exists.
    BOOL bRead = dwError == ERROR_SUCCESS && cbNeeded == cb;
    if (bRead && pDst != NULL) {
        memcpy(pDst, pStored, cb);
    }
    HeapFree(hHeap, 0, pStored);
    return bRead;
}

BOOL ReadFixSetting(HANDLE hPrinter, PFIXSETTING pFixSetting) {
    if (pFixSetting == NULL) {
        return FALSE;
    }
    // Cleared before the read, so after a failure the structure holds a zero count and
    // IsFixSettingKey finds nothing in it.
    memset(pFixSetting, 0, sizeof(FIXSETTING));
    return ReadPrinterDataBlock(hPrinter, PRINTERDATA_FIXSETTING, pFixSetting, sizeof(FIXSETTING));
}

BOOL IsFixSettingKey(const FIXSETTING* pFixSetting, LPCSTR pszKey) {
    if (pFixSetting == NULL || pszKey == NULL) {
        return FALSE;
    }
    DWORD dwCount = pFixSetting->dwCount;
    // The count can come from stored printer data, so it is capped before it bounds the walk over
    // Pairs.
    if (dwCount > FIXSETTING_MAX_PAIRS) {
        dwCount = FIXSETTING_MAX_PAIRS;
    }
    for (DWORD i = 0; i < dwCount; ++i) {
        if (FieldEquals(pFixSetting->Pairs[i].szKey, sizeof(pFixSetting->Pairs[i].szKey), pszKey, TRUE)) {
            return TRUE;
        }
    }
    return FALSE;
}

// The option's position in pTable is also its slot in nOptionIndex, and that slot holds the
// position of the chosen value. If the option is third and nOptionIndex[2] is 1, only the key of
// its second value gives TRUE.
BOOL IsDeviceOptionSelected(const DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszOptionKey,
                            LPCSTR pszValueKey) {
    if (pDevOption == NULL || pszValueKey == NULL) {
        return FALSE;
    }
    DWORD dwPosition = 0;
    const DEVOPTITEM* pItem = FindItem(pTable, pszOptionKey, &dwPosition);
    // Options placed past DEVOPTION_MAX_OPTIONS can be in the table but have no slot in
    // nOptionIndex.
    if (pItem == NULL || pItem->pValues == NULL || dwPosition >= DEVOPTION_MAX_OPTIONS) {
        return FALSE;
    }
    LONG nSelected = pDevOption->nOptionIndex[dwPosition];
    for (LONG v = 0; pItem->pValues[v].szKey[0] != 0; ++v) {
        if (FieldEquals(pItem->pValues[v].szKey, sizeof(pItem->pValues[v].szKey), pszValueKey, FALSE)) {
            return v == nSelected;
        }
    }
    return FALSE;
}

// Returns the stored index as it is, without checking it against the option's value list; -1 also
// stands for an unknown option or a null array.
INT GetDeviceOptionIndexByKey(const LONG* pnOptionIndex, const DEVOPTITEM* pTable, LPCSTR pszOptionKey) {
    if (pnOptionIndex == NULL) {
        return -1;
    }
    DWORD dwPosition = 0;
    if (FindItem(pTable, pszOptionKey, &dwPosition) == NULL || dwPosition >= DEVOPTION_MAX_OPTIONS) {
        return -1;
    }
    return static_cast<INT>(pnOptionIndex[dwPosition]);
}
