// Queries on the installable device options of the description, and the custom paper range.
#include <cstring>

#include <drvdefaults.h>

#include "render/description.h"

namespace {

// A key field of a table item (32 characters, not always terminated).
template <SIZE_T N> VOID KeyOf(const CHAR (&szField)[N], CHAR (&szKey)[N + 1]) {
    // The size N + 1 in the parameter type makes the compiler reject a buffer without room for the
    // terminator, so a field that uses all its characters still ends in a NUL.
    memcpy(szKey, szField, N);
    szKey[N] = 0;
}

// Whether the value that the options select for item pszItemKey (keys compared without regard to case) is
// pszValueKey. Only the first such item counts, and only when the options cover it.
BOOL IsValueSelected(const DEVOPTITEM* pTable, const DEVOPTION* pDevOption, LPCSTR pszItemKey,
                     LPCSTR pszValueKey) {
    if (pTable == nullptr || pDevOption == nullptr) {
        return FALSE;
    }
    // The stored count is clamped because it comes with the options: a count above
    // DEVOPTION_MAX_OPTIONS would otherwise let the index read below run past that limit.
    DWORD cCovered = pDevOption->nOptionCount;
    if (cCovered > DEVOPTION_MAX_OPTIONS) {
        cCovered = DEVOPTION_MAX_OPTIONS;
    }
    // The table ends at an item with an empty key. An item's position in the table is also its
    // position in nOptionIndex, so the two must keep the same order.
    for (DWORD i = 0; pTable[i].szKey[0] != 0; ++i) {
        CHAR szKey[sizeof(pTable[i].szKey) + 1];
        KeyOf(pTable[i].szKey, szKey);
        if (!XpdKeyEquals(szKey, pszItemKey)) {
            continue;
        }
        // With a count of 5, items 0 to 4 are covered; a match at item 5 has no stored selection
        // and answers FALSE.
        if (i >= cCovered) {
            return FALSE;
        }
        LONG nSelected = pDevOption->nOptionIndex[i];
        const OPTLISTITEM* pValues = pTable[i].pValues;
        if (nSelected < 0 || pValues == nullptr) {
            return FALSE;
        }
        // The selection comes from stored settings: it must name a value of the list.
        for (LONG v = 0; pValues[v].szKey[0] != 0; ++v) {
            // Walking to the selection, instead of indexing with it, stops at the empty key that
            // ends the list. For a list of three values and a stored 7 the loop ends at 3 and the
            // answer is FALSE.
            if (v == nSelected) {
                CHAR szValue[sizeof(pValues[v].szKey) + 1];
                KeyOf(pValues[v].szKey, szValue);
                return XpdKeyEquals(szValue, pszValueKey);
            }
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

BOOL RdIsHddEnabled(const DEVOPTITEM* pTable, const DEVOPTION* pDevOption) {
    return IsValueSelected(pTable, pDevOption, "OpHDD", "EnaOpHDD");
}

BOOL RdIsMemoryCardEnabled(const DEVOPTITEM* pTable, const DEVOPTION* pDevOption) {
    return IsValueSelected(pTable, pDevOption, "OpMemoryCard1", "EnaOpMemoryCard1COK");
}

// Stores the position of the named value in the index of the named item. Unlike IsValueSelected it
// compares with regard to case, goes on to later items with the same key, and does not look at
// nOptionCount. FALSE means that nothing was changed.
BOOL RdSelectDeviceOption(DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszItemKey,
                          LPCSTR pszValueKey) {
    if (pDevOption == nullptr || pTable == nullptr || pszItemKey == nullptr || pszValueKey == nullptr) {
        return FALSE;
    }
    BOOL bSet = FALSE;
    for (DWORD i = 0; pTable[i].szKey[0] != 0 && i < DEVOPTION_MAX_OPTIONS; ++i) {
        CHAR szKey[sizeof(pTable[i].szKey) + 1];
        KeyOf(pTable[i].szKey, szKey);
        if (strcmp(szKey, pszItemKey) != 0 || pTable[i].pValues == nullptr) {
            continue;
        }
        const OPTLISTITEM* pValues = pTable[i].pValues;
        for (LONG v = 0; pValues[v].szKey[0] != 0; ++v) {
            CHAR szValue[sizeof(pValues[v].szKey) + 1];
            KeyOf(pValues[v].szKey, szValue);
            if (strcmp(szValue, pszValueKey) == 0) {
                // For a list whose second value has the wanted key, 1 is stored. The search goes
                // on, so the last of several equal keys wins.
                pDevOption->nOptionIndex[i] = v;
                bSet = TRUE;
            }
        }
    }
    return bSet;
}

// Stores the number as given, without comparing it with the item's value list; a caller must check
// the range first, as SetAuthType does. An unknown key changes nothing and is not reported.
VOID RdSetDeviceOptionIndex(LONG nValue, DEVOPTION* pDevOption, const DEVOPTITEM* pTable, LPCSTR pszItemKey) {
    if (pDevOption == nullptr || pTable == nullptr || pszItemKey == nullptr) {
        return;
    }
    for (DWORD i = 0; pTable[i].szKey[0] != 0 && i < DEVOPTION_MAX_OPTIONS; ++i) {
        CHAR szKey[sizeof(pTable[i].szKey) + 1];
        KeyOf(pTable[i].szKey, szKey);
        if (strcmp(szKey, pszItemKey) == 0) {
            pDevOption->nOptionIndex[i] = nValue;
        }
    }
}

// Either output may be null when the caller needs one limit. On failure both are left untouched,
// so they must not be read after FALSE.
BOOL RdGetCustomPaperRange(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, SIZEL* pMin, SIZEL* pMax) {
    ULONGLONG minimum = 0;
    ULONGLONG maximum = 0;
    if (pCmnDc == nullptr || !GetUserPaperLimits(pDevOption, pCmnDc, &minimum, &maximum)) {
        return FALSE;
    }
    if (pMin != nullptr) {
        // Each limit packs width and length into one 64-bit number, which the two macros take
        // apart.
        pMin->cx = static_cast<LONG>(USERPAPER_WIDTH(minimum));
        pMin->cy = static_cast<LONG>(USERPAPER_LENGTH(minimum));
    }
    if (pMax != nullptr) {
        pMax->cx = static_cast<LONG>(USERPAPER_WIDTH(maximum));
        pMax->cy = static_cast<LONG>(USERPAPER_LENGTH(maximum));
    }
    return TRUE;
}
