// Colour adjustment per object: the current group, the page of a tab, the smoothing row.
#include "qadjframe.h"

#include <stddef.h>

// Zero serves as "no group", which works because every group lies well past the start of OEMDEV.
// Callers must test for it before adding the offset to a pointer. With nMatchSettings 1 and
// nMatchType 1 the result is the offset of EachPhoto.
size_t QAdj_CurrentGroupOffset(const OEMDEV* p, INT nDlgColorAdjustType) {
    if (!p)
        return 0;
    const COLORADJUSTMFP& c = p->ColorAdjustMFP;
    if (c.nMatchSettings == 0)
        return offsetof(OEMDEV, ColorAdjustMFP.MatchAll);
    if (c.nMatchSettings != 1)
        return 0;
    switch (c.nMatchType) {
    case 0:
        return offsetof(OEMDEV, ColorAdjustMFP.EachText);
    case 1:
        return offsetof(OEMDEV, ColorAdjustMFP.EachPhoto);
    case 2:
        // Figures have an eleven-byte group just with type 2; otherwise their two settings sit in
        // EachEtc.
        return nDlgColorAdjustType == 2 ? offsetof(OEMDEV, ColorAdjustMFP.EachEtcType2) : 0;
    default:
        return 0;
    }
}

BOOL QAdj_IsTabLayout(BOOL bIccProf, BYTE nMatchSettings, BYTE nMatchType, INT nDlgColorAdjustType) {
    if (bIccProf)
        return TRUE;
    // Per object, figures selected and a type other than 2 is the one case without tabs.
    return !(nMatchSettings == 1 && nMatchType == 2 && nDlgColorAdjustType != 2);
}

INT QAdj_CurrentPageId(BOOL bCoreSheet, BOOL bIccProf, INT nDlgColorAdjustType, BYTE nMatchSettings,
                       BYTE nMatchType, INT nTab) {
    if (bCoreSheet)
        return nTab == 1 ? QADJ_PAGE_BALANCE : nTab == 2 ? QADJ_PAGE_OTHER : QADJ_PAGE_MATCHING;
    if (bIccProf) {
        // Same test as the tab layout: where it fails, tab 1 is the figure page and any other tab
        // the ICC page.
        if (nDlgColorAdjustType == 2 || nMatchSettings != 1 || nMatchType != 2)
            return nTab == 1 ? QADJ_PAGE_ICC : nTab == 2 ? QADJ_PAGE_OTHER : QADJ_PAGE_MATCHING;
        return nTab == 1 ? QADJ_PAGE_FIGURE : QADJ_PAGE_ICC;
    }
    return nTab == 1 ? QADJ_PAGE_OTHER : QADJ_PAGE_MATCHING;
}

BOOL QAdj_SmoothingRowShown(BOOL bSmoothingFeature, BYTE nMatchSettings, BYTE nMatchType,
                            INT nDlgColorAdjustType) {
    // Without the feature, a figure (nMatchType 2) under type 1 still gets the row, while text and
    // photo do not.
    return bSmoothingFeature || nMatchSettings != 1 ||
           (nDlgColorAdjustType != 2 && nMatchType != 0 && nMatchType != 1);
}

UINT QAdj_CheckBalanceTexts(LPCWSTR const apszTexts[4], INT* pnField) {
    static const UINT kMessages[4] = {85, 84, 83, 86};
    for (INT i = 0; i < 4; i++) {
        LPCWSTR p = apszTexts[i];
        bool bOk = p && *p;
        bool bNeg = false;
        INT n = 0, nDigits = 0;
        if (bOk && *p == u'-') {
            bNeg = true;
            p++;
        }
        for (; bOk && *p; p++) {
            // Stopping at the third digit keeps n at 99 or less, so it cannot overflow: "-09"
            // passes as -9, "007" fails.
            if (*p < u'0' || *p > u'9' || ++nDigits > 2) {
                bOk = false;
                break;
            }
            n = n * 10 + (*p - u'0');
        }
        // The digit count rejects a lone minus, which would otherwise pass as 0.
        bOk = bOk && nDigits > 0 && (bNeg ? -n : n) >= -9 && (bNeg ? -n : n) <= 9;
        if (!bOk) {
            if (pnField)
                *pnField = i;
            return kMessages[i];
        }
    }
    return 0;
}
