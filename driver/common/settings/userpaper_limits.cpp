// Limits of user-defined paper sizes: the normal, long-length and large ranges of the description, bounded by
// the global extents, and the A3-unit length limit of the installable options.
#include <drvdefaults.h>

#include <string.h>

namespace {

// Works out the smallest and largest paper size a user may enter and classifies a given size. The
// three limit getters feed Compute, which starts from the normal range, widens it by the optional
// ranges that are switched on and then cuts the result to the global extents. Two of them first
// ask GetUserPaperMaxLength for the normal length maximum, which a selected device option can
// replace. That lookup reads the table pointer held here, so SetUserPaperOptionTable has to run
// first; until then the description's own maximum applies.
const DEVOPTITEM* g_pUserPaperOptionTable = NULL;

struct Limits {
    DWORD dwMinW, dwMinL, dwMaxW, dwMaxL;
};

DWORD Min(DWORD a, DWORD b) {
    return a < b ? a : b;
}
DWORD Max(DWORD a, DWORD b) {
    return a > b ? a : b;
}

void Widen(Limits* p, DWORD dwMinW, DWORD dwMinL, DWORD dwMaxW, DWORD dwMaxL) {
    p->dwMinW = Min(p->dwMinW, dwMinW);
    p->dwMinL = Min(p->dwMinL, dwMinL);
    p->dwMaxW = Max(p->dwMaxW, dwMaxW);
    p->dwMaxL = Max(p->dwMaxL, dwMaxL);
}

// Either output pointer may be null. The result is the box around the ranges, not their exact
// union: normal widths 100 to 300 and long widths 200 to 400 give 100 to 400. A size inside the
// box can therefore still fit no single range, which GetUserPaperKind finds out by testing them
// one by one.
BOOL Compute(const CMNDCDATA* pCmnDc, DWORD dwNormalMaxL, BOOL bLarge, ULONGLONG* pMin, ULONGLONG* pMax) {
    if (pCmnDc == NULL) {
        return FALSE;
    }
    Limits l = {pCmnDc->nUserPaper_WidthMin, pCmnDc->nUserPaper_LengthMin, pCmnDc->nUserPaper_WidthMax,
                dwNormalMaxL};
    if (pCmnDc->Feature.fgUseLongLengthPaper) {
        Widen(&l, pCmnDc->nUserLongLengthPaper_WidthMin, pCmnDc->nUserLongLengthPaper_LengthMin,
              pCmnDc->nUserLongLengthPaper_WidthMax, pCmnDc->nUserLongLengthPaper_LengthMax);
    }
    if (bLarge && pCmnDc->Feature.fgUseLargeCustomPaper) {
        Widen(&l, pCmnDc->nUserLargePaper_WidthMin, pCmnDc->nUserLargePaper_LengthMin,
              pCmnDc->nUserLargePaper_WidthMax, pCmnDc->nUserLargePaper_LengthMax);
    }
    // The cut comes after the widening, so an optional range cannot reach past the global extents:
    // width maxima of 3000 and 4000 under a global 3500 give 3500.
    l.dwMinW = Max(l.dwMinW, pCmnDc->nUserPaperMinWidth);
    l.dwMinL = Max(l.dwMinL, pCmnDc->nUserPaperMinLength);
    l.dwMaxW = Min(l.dwMaxW, pCmnDc->nUserPaperMaxWidth);
    l.dwMaxL = Min(l.dwMaxL, pCmnDc->nUserPaperMaxLength);
    if (pMin != NULL) {
        *pMin = USERPAPER_PAIR(l.dwMinW, l.dwMinL);
    }
    if (pMax != NULL) {
        *pMax = USERPAPER_PAIR(l.dwMaxW, l.dwMaxL);
    }
    return TRUE;
}

BOOL Within(DWORD dwValue, DWORD dwLow, DWORD dwHigh) {
    return dwValue >= dwLow && dwValue <= dwHigh;
}

} // namespace

void SetUserPaperOptionTable(const DEVOPTITEM* pTable) {
    g_pUserPaperOptionTable = pTable;
}

DWORD GetUserPaperMaxLength(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc) {
    if (pCmnDc == NULL) {
        return 0;
    }
    DWORD dwMax = pCmnDc->nUserPaper_LengthMax;
    const DEVOPTITEM* pTable = g_pUserPaperOptionTable;
    if (pDevOption == NULL || pTable == NULL) {
        return dwMax;
    }
    // The count comes from the record and also indexes nOptionIndex, so it is held to the array's
    // size.
    DWORD dwCount = pDevOption->nOptionCount;
    if (dwCount > DEVOPTION_MAX_OPTIONS) {
        dwCount = DEVOPTION_MAX_OPTIONS;
    }
    for (DWORD i = 0; i < dwCount && pTable[i].szKey[0] != 0; ++i) {
        // A key may fill its field without a terminating zero; the extra zero byte makes the copy
        // a proper string.
        CHAR szKey[sizeof(pTable[i].szKey) + 1] = {};
        memcpy(szKey, pTable[i].szKey, sizeof(pTable[i].szKey));
        if (!XpdKeyEquals(szKey, "OpA3Unit")) {
            continue;
        }
        const OPTLISTITEM* pValues = pTable[i].pValues;
        LONG nSelected = pDevOption->nOptionIndex[i];
        if (pValues == NULL || nSelected < 0) {
            return dwMax;
        }
        // The value list has no count and ends at an empty key. Walking to the selected entry
        // makes a selection past the end fall back to dwMax instead of reading beyond the list.
        for (LONG v = 0; pValues[v].szKey[0] != 0; ++v) {
            if (v == nSelected) {
                CHAR szValue[sizeof(pValues[v].szKey) + 1] = {};
                memcpy(szValue, pValues[v].szKey, sizeof(pValues[v].szKey));
                // The constant replaces the description's maximum rather than capping it; Compute
                // still applies the global extent afterwards.
                return strcmp(szValue, "DisOpA3Unit") == 0 ? USERPAPER_A3UNIT_MAXLENGTH : dwMax;
            }
        }
        return dwMax;
    }
    return dwMax;
}

// Ignores the device options and leaves out the large range even where the description offers it.
BOOL GetUserPaperFullLimits(const CMNDCDATA* pCmnDc, ULONGLONG* pMin, ULONGLONG* pMax) {
    return pCmnDc != NULL && Compute(pCmnDc, pCmnDc->nUserPaper_LengthMax, FALSE, pMin, pMax);
}

BOOL GetUserPaperLimits(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, ULONGLONG* pMin,
                        ULONGLONG* pMax) {
    return pCmnDc != NULL && Compute(pCmnDc, GetUserPaperMaxLength(pDevOption, pCmnDc), FALSE, pMin, pMax);
}

BOOL GetUserPaperLargeLimits(const DEVOPTION* pDevOption, const CMNDCDATA* pCmnDc, ULONGLONG* pMin,
                             ULONGLONG* pMax) {
    return pCmnDc != NULL && Compute(pCmnDc, GetUserPaperMaxLength(pDevOption, pCmnDc), TRUE, pMin, pMax);
}

// Gives 0 for a size that fits nowhere, 1 for normal, 2 for long-length and 3 for large. The
// device options play no part, so the length is tested against the description's own maximum.
INT GetUserPaperKind(const CMNDCDATA* pCmnDc, DWORD dwWidth, DWORD dwLength) {
    if (pCmnDc == NULL || !Within(dwWidth, pCmnDc->nUserPaperMinWidth, pCmnDc->nUserPaperMaxWidth) ||
        !Within(dwLength, pCmnDc->nUserPaperMinLength, pCmnDc->nUserPaperMaxLength)) {
        return 0;
    }
    BOOL bNormal = Within(dwWidth, pCmnDc->nUserPaper_WidthMin, pCmnDc->nUserPaper_WidthMax) &&
                   Within(dwLength, pCmnDc->nUserPaper_LengthMin, pCmnDc->nUserPaper_LengthMax);
    BOOL bLong =
        pCmnDc->Feature.fgUseLongLengthPaper &&
        Within(dwWidth, pCmnDc->nUserLongLengthPaper_WidthMin, pCmnDc->nUserLongLengthPaper_WidthMax) &&
        Within(dwLength, pCmnDc->nUserLongLengthPaper_LengthMin, pCmnDc->nUserLongLengthPaper_LengthMax);
    BOOL bLarge = pCmnDc->Feature.fgUseLargeCustomPaper &&
                  Within(dwWidth, pCmnDc->nUserLargePaper_WidthMin, pCmnDc->nUserLargePaper_WidthMax) &&
                  Within(dwLength, pCmnDc->nUserLargePaper_LengthMin, pCmnDc->nUserLargePaper_LengthMax);
    // Large is reported only when neither other range fits, and long-length wins over normal: a
    // size inside both of those gives 2.
    if (bLarge && !bLong && !bNormal) {
        return 3;
    }
    if (bLong) {
        return 2;
    }
    return bNormal ? 1 : 0;
}
