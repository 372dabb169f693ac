// Whether a print-server form may be offered as a paper of the printer.
#include <windows.h>
#include <winspool.h>

#include <drvdefaults.h>

#include "custpaper.h"
#include "dm_context.h"

namespace {

BOOL Within(LONG v, LONG nMin, LONG nMax) {
    return v >= nMin && v <= nMax;
}

} // namespace

// Accepts a form by size first and by name second. FORM_INFO_1W gives sizes in 0.001 mm while the
// capability record uses 0.1 mm, hence the factor 100 on each limit: a width of 2100 in the record
// compares as 210000.
BOOL CustPaper_CheckEntry(const CUSTOMPAPERDATA* pCustom, const FORM_INFO_1W* pForm, INT* pbOutputPaper,
                          const DEVOPTION* pDevOption) {
    // Cleared before the first return, so a rejected form leaves 0 here.
    if (pbOutputPaper) {
        *pbOutputPaper = 0;
    }
    const CMNDCDATA* pCmnDc = DmCmnDc();
    if (!pCmnDc || !pForm || !pForm->pName) {
        return FALSE;
    }
    LONG w = pForm->Size.cx;
    LONG l = pForm->Size.cy;
    BOOL bNormal = FALSE;
    BOOL bLong = FALSE;
    BOOL bLarge = FALSE;
    ULONGLONG qMin = 0;
    ULONGLONG qMax = 0;
    // The full limits are an outer gate: outside them the three range flags stay FALSE, and just
    // an exact match in the paper table can still accept the form.
    if (GetUserPaperFullLimits(pCmnDc, &qMin, &qMax) &&
        Within(w, static_cast<LONG>(USERPAPER_WIDTH(qMin)) * 100,
               static_cast<LONG>(USERPAPER_WIDTH(qMax)) * 100) &&
        Within(l, static_cast<LONG>(USERPAPER_LENGTH(qMin)) * 100,
               static_cast<LONG>(USERPAPER_LENGTH(qMax)) * 100)) {
        bNormal = Within(w, pCmnDc->nUserPaper_WidthMin * 100, pCmnDc->nUserPaper_WidthMax * 100) &&
                  Within(l, pCmnDc->nUserPaper_LengthMin * 100,
                         static_cast<LONG>(GetUserPaperMaxLength(pDevOption, pCmnDc)) * 100);
        bLong = pCmnDc->Feature.fgUseLongLengthPaper &&
                Within(w, pCmnDc->nUserLongLengthPaper_WidthMin * 100,
                       pCmnDc->nUserLongLengthPaper_WidthMax * 100) &&
                Within(l, pCmnDc->nUserLongLengthPaper_LengthMin * 100,
                       pCmnDc->nUserLongLengthPaper_LengthMax * 100);
        bLarge = pCmnDc->Feature.fgUseLargeCustomPaper &&
                 Within(w, pCmnDc->nUserLargePaper_WidthMin * 100, pCmnDc->nUserLargePaper_WidthMax * 100) &&
                 Within(l, pCmnDc->nUserLargePaper_LengthMin * 100, pCmnDc->nUserLargePaper_LengthMax * 100);
    }
    BOOL bModel = FALSE;
    // Needs both dimensions equal, without tolerance. It is skipped for a normal size, which is
    // accepted anyway.
    if (!bNormal && pCmnDc->pPaperSize) {
        for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0; ++p) {
            if (static_cast<LONG>(p->nPaperWidth) * 100 == w &&
                static_cast<LONG>(p->nPaperLength) * 100 == l) {
                bModel = TRUE;
                break;
            }
        }
    }
    // Rejects even a size found in the paper table; a square form passes.
    if (pCmnDc->Feature.fgPaper_L_LargerThan_W && w > l) {
        return FALSE;
    }
    if (!bNormal && !bModel && !bLong && !bLarge) {
        return FALSE;
    }
    // A form named like a paper of the table would appear twice in the list. The comparison is
    // case-sensitive and sees at most 47 characters of the table's name.
    if (pCmnDc->pPaperSize) {
        for (const CMNDCPAPERSIZE* p = pCmnDc->pPaperSize; p->head.szKey[0] != 0; ++p) {
            WCHAR szName[48];
            lstrcpynW(szName, p->szDispName, ARRAYSIZE(szName));
            if (lstrcmpW(szName, pForm->pName) == 0) {
                return FALSE;
            }
        }
    }
    if (pCustom) {
        INT nCount = pCustom->nCount;
        // The second bound keeps a stored count above CUSTOMPAPER_COUNT from reading past Papers.
        for (INT i = 0; i < nCount && i < CUSTOMPAPER_COUNT; ++i) {
            WCHAR szName[36];
            lstrcpynW(szName, pCustom->Papers[i].szName, ARRAYSIZE(szName));
            if (lstrcmpW(szName, pForm->pName) == 0) {
                return FALSE;
            }
        }
    }
    // A form accepted only as a large size or by its table match reports 0 here.
    if (pbOutputPaper) {
        *pbOutputPaper = bNormal || bLong ? 1 : 0;
    }
    return TRUE;
}
