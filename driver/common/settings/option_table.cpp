// The installable-option table built from section DeviceOption, and the secure-print forcing tests.
#include "settings_internal.hpp"

#include <string.h>

namespace {

// Defaults of the most recent CreateDeviceOptionTable call, shared with GetDeviceOptionDefaults
// and CompleteDeviceOptionSelection. Each build replaces them, so those two must run after the
// build whose defaults are wanted.
LONG g_anDefaultIndex[DEVOPTION_MAX_OPTIONS];
DWORD g_dwDefaultCount = 0;

// The offset of the section (0 without it) with its list header and the count bounded by the file.
DWORD OpenOptionList(PXPDFILE pFile, LPCSTR pszSection, XPDLISTHEADER* pList, DWORD* pdwCount) {
    *pList = XPDLISTHEADER{};
    *pdwCount = 0;
    DWORD dwSection = XpdFindSection(pFile, pszSection);
    // The second test keeps the addition below from wrapping past 32 bits.
    if (dwSection == 0 || dwSection > 0xFFFFFFFFu - XPD_LIST_OFFSET) {
        return 0;
    }
    XpdReadListHeader(pFile, dwSection + XPD_LIST_OFFSET, pList);
    *pdwCount = XpdClampCount(pFile, pList->dwCount, sizeof(DWORD));
    // A section that exists but lists nothing still returns its offset, so callers can tell it
    // from a missing one.
    return dwSection;
}

// The entry at position i of the list, zeroed when it cannot be read.
DWORD EntryAt(PXPDFILE pFile, const XPDLISTHEADER& list, DWORD i, XPDENTRY* pEntry) {
    *pEntry = XPDENTRY{};
    DWORD dwEntry = 0;
    if (!ReadListElement(pFile, list, i, &dwEntry) || dwEntry == 0 || !XpdReadEntry(pFile, dwEntry, pEntry)) {
        *pEntry = XPDENTRY{};
        return 0;
    }
    return dwEntry;
}

void ReadKey(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst, DWORD cchDst) {
    memset(pszDst, 0, cchDst);
    if (dwOffset != 0) {
        XpdReadStringExA(pFile, dwOffset, pszDst, cchDst);
    }
}

void ReadText(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst, DWORD cchDst) {
    memset(pszDst, 0, cchDst * sizeof(WCHAR));
    if (dwOffset != 0) {
        XpdReadStringExW(pFile, dwOffset, pszDst, cchDst);
    }
}

// The zero fill matters: it gives the tables the empty key that ends them.
LPVOID AllocZero(SIZE_T cb) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb);
}

} // namespace

BOOL ReadListElement(PXPDFILE pFile, const XPDLISTHEADER& list, DWORD i, DWORD* pdwOffset) {
    // Computed in 64 bits so that an overrun is seen: an array at 0xFFFFFFF0 with i of 4 gives
    // 0x100000000 and is refused, where 32 bits would wrap to 0.
    ULONGLONG at = static_cast<ULONGLONG>(list.dwOffsetArray) + static_cast<ULONGLONG>(i) * sizeof(DWORD);
    return list.dwOffsetArray != 0 && at <= 0xFFFFFFFFu &&
           XpdReadOffset(pFile, static_cast<DWORD>(at), pdwOffset);
}

// Returns a single process-heap block that the caller must free, which DeleteDeviceOptionTable
// does for values held in a table. NULL means bad arguments, no section or no memory; a list with
// no values is still a valid block holding just its terminator.
POPTLISTITEM CreateDeviceOptionValues(PXPDFILE pFile, const CMNDCDATA* pCmnDc, INT nSecurePrintMode,
                                      LPCSTR pszOptionKey, LONG* pnDefault) {
    if (pFile == NULL || pszOptionKey == NULL) {
        return NULL;
    }
    XPDLISTHEADER list;
    DWORD dwCount = 0;
    DWORD dwSection = OpenOptionList(pFile, pszOptionKey, &list, &dwCount);
    if (dwSection == 0) {
        return NULL;
    }
    CHAR szDefault[XPD_TEXT_BUFFER] = {};
    XpdGetDefaultKeyAt(pFile, dwSection, szDefault, sizeof(szDefault));

    POPTLISTITEM pValues =
        static_cast<POPTLISTITEM>(AllocZero((static_cast<SIZE_T>(dwCount) + 1) * sizeof(OPTLISTITEM)));
    if (pValues == NULL) {
        return NULL;
    }
    BOOL bInterim = pCmnDc != NULL && pCmnDc->Feature.fgInterimAuthenticSetting != 0;
    // Outside the by-option mode this option keeps its place in the table but gets an empty value
    // list, so the positions of later options do not shift.
    BOOL bDropAll =
        strcmp(pszOptionKey, "OpFixSecurePrint") == 0 && nSecurePrintMode != SECUREPRINT_FORCE_BY_OPTION;
    DWORD n = 0;
    for (DWORD e = 0; e < dwCount && !bDropAll; ++e) {
        XPDENTRY entry;
        EntryAt(pFile, list, e, &entry);
        OPTLISTITEM& item = pValues[n];
        ReadKey(pFile, entry.dwKey, item.szKey, sizeof(item.szKey));
        if (item.szKey[0] == 0 || (strcmp(pszOptionKey, "DevUserAuthentication") == 0 &&
                                   strcmp(item.szKey, "DevUserAuthentic_InterSV") == 0 && !bInterim)) {
            // Without clearing, a dropped last entry would leave its key in the slot that must end
            // the list.
            memset(&item, 0, sizeof(item)); // dropped: the slot is reused
            continue;
        }
        item.cbSize = OPTLISTITEM_SIZE;
        // Ids count kept values, not file entries: with the second of three dropped, the others
        // get 0 and 1.
        item.nId = static_cast<LONG>(n);
        item.wIconId = OPTLISTITEM_ICONID;
        ReadText(pFile, entry.dwText, item.szText, sizeof(item.szText) / sizeof(WCHAR));
        // Records the position after dropping. If the default value itself was dropped, *pnDefault
        // keeps what the caller put there.
        if (pnDefault != NULL && szDefault[0] != 0 && XpdKeyEquals(item.szKey, szDefault)) {
            *pnDefault = static_cast<LONG>(n);
        }
        ++n;
    }
    pValues[n].cbSize = OPTLISTITEM_SIZE;
    return pValues;
}

// Also handles a table that is only partly built: the walk stops at the first empty key, and an
// item whose values could not be created has a null pValues.
void DeleteDeviceOptionTable(PDEVOPTITEM pTable) {
    if (pTable == NULL) {
        return;
    }
    for (DWORD i = 0; pTable[i].szKey[0] != 0; ++i) {
        if (pTable[i].pValues != NULL) {
            HeapFree(GetProcessHeap(), 0, pTable[i].pValues);
        }
    }
    HeapFree(GetProcessHeap(), 0, pTable);
}

PDEVOPTITEM CreateDeviceOptionTable(PXPDFILE pFile, const CMNDCDATA* pCmnDc, INT nSecurePrintMode) {
    // Reset before any check, so a failed build leaves no defaults from an earlier table.
    memset(g_anDefaultIndex, 0, sizeof(g_anDefaultIndex));
    g_dwDefaultCount = 0;
    if (pFile == NULL) {
        return NULL;
    }
    XPDLISTHEADER list;
    DWORD dwCount = 0;
    if (OpenOptionList(pFile, "DeviceOption", &list, &dwCount) == 0) {
        return NULL;
    }
    PDEVOPTITEM pTable =
        static_cast<PDEVOPTITEM>(AllocZero((static_cast<SIZE_T>(dwCount) + 1) * sizeof(DEVOPTITEM)));
    if (pTable == NULL) {
        return NULL;
    }
    // Collected locally and copied to the shared array only once the whole table has been built.
    LONG anDefault[DEVOPTION_MAX_OPTIONS] = {};
    DWORD n = 0;
    for (DWORD e = 0; e < dwCount; ++e) {
        XPDENTRY entry;
        EntryAt(pFile, list, e, &entry);
        DEVOPTITEM& item = pTable[n];
        ReadKey(pFile, entry.dwKey, item.szKey, sizeof(item.szKey));
        if (item.szKey[0] == 0) {
            // An item without a key would end the table early and cannot name its value section.
            DeleteDeviceOptionTable(pTable);
            return NULL;
        }
        item.cbSize = DEVOPTITEM_SIZE;
        item.nIndex = static_cast<LONG>(n);
        ReadText(pFile, entry.dwText, item.szName, sizeof(item.szName) / sizeof(WCHAR));
        // Options past DEVOPTION_MAX_OPTIONS still get their values, but no default is recorded
        // for them.
        item.pValues = CreateDeviceOptionValues(pFile, pCmnDc, nSecurePrintMode, item.szKey,
                                                n < DEVOPTION_MAX_OPTIONS ? &anDefault[n] : NULL);
        // One option without a value section discards the whole table, since skipping it would
        // shift the positions that nOptionIndex relies on.
        if (item.pValues == NULL) {
            DeleteDeviceOptionTable(pTable);
            return NULL;
        }
        ++n;
    }
    pTable[n].cbSize = DEVOPTITEM_SIZE;
    memcpy(g_anDefaultIndex, anDefault, sizeof(anDefault));
    g_dwDefaultCount = n < DEVOPTION_MAX_OPTIONS ? n : DEVOPTION_MAX_OPTIONS;
    return pTable;
}

// Copies the full array whatever the count, so pnIndexes must have room for DEVOPTION_MAX_OPTIONS
// entries.
DWORD GetDeviceOptionDefaults(LONG* pnIndexes) {
    if (pnIndexes != NULL) {
        memcpy(pnIndexes, g_anDefaultIndex, sizeof(g_anDefaultIndex));
    }
    return g_dwDefaultCount;
}

void CompleteDeviceOptionSelection(PDEVOPTION pDevOption) {
    if (pDevOption == NULL || g_dwDefaultCount == 0) {
        return;
    }
    const DWORD dwCovered =
        pDevOption->nOptionCount < DEVOPTION_MAX_OPTIONS ? pDevOption->nOptionCount : DEVOPTION_MAX_OPTIONS;
    if (dwCovered >= g_dwDefaultCount) {
        return;
    }
    // Only the missing tail is filled, so existing choices stay: with 3 stored and 5 defaults,
    // entries 3 and 4 are written and the count becomes 5.
    for (DWORD i = dwCovered; i < g_dwDefaultCount; ++i) {
        pDevOption->nOptionIndex[i] = g_anDefaultIndex[i];
    }
    pDevOption->nOptionCount = g_dwDefaultCount;
}

// By device, the flag in the device options decides and pTable is not used; by option, the
// selected value of OpFixSecurePrint decides. Other modes never force.
BOOL IsSecurePrintForced(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable) {
    if (pDevOption == NULL) {
        return FALSE;
    }
    switch (nSecurePrintMode) {
    case SECUREPRINT_FORCE_BY_DEVICE: {
        SHORT nForced = pDevOption->nSecurePrintForced;
        return nForced == 1;
    }
    case SECUREPRINT_FORCE_BY_OPTION:
        return IsDeviceOptionSelected(pDevOption, pTable, "OpFixSecurePrint", "EnaOpFixSecurePrint");
    default:
        return FALSE;
    }
}

// A fixed OutputMethod setting overrides the forcing.
BOOL IsSecurePrintForcedUnfixed(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable,
                                const FIXSETTING* pFixSetting) {
    return IsSecurePrintForced(nSecurePrintMode, pDevOption, pTable) &&
           !IsFixSettingKey(pFixSetting, "OutputMethod");
}

BOOL IsSecurePrintForcedOnPrinter(INT nSecurePrintMode, const DEVOPTION* pDevOption, const DEVOPTITEM* pTable,
                                  HANDLE hPrinter) {
    FIXSETTING fix;
    if (ReadFixSetting(hPrinter, &fix)) {
        return IsSecurePrintForcedUnfixed(nSecurePrintMode, pDevOption, pTable, &fix);
    }
    // When the fixed settings cannot be read, nothing counts as fixed and the plain result stands.
    return IsSecurePrintForced(nSecurePrintMode, pDevOption, pTable);
}
