// Constraint engine: the item table built from the item definitions, its filters and lookups, and the
// per-rule index that resolves every keyword a rule names into an item row once.
#include <windows.h>

#include <string.h>

#include "../startup/uniglobals.h"
#include "csteval.h"
#include "cstitems.h"

namespace {

// Holds one entry per rule, at the rule's own position, and each entry owns a separately allocated
// pnCondRows array. While it is null the accessors below answer CST_NO_ROW or 0, so callers may
// ask before a build or after a free.
PCSTRULEINDEX s_pRuleIndex = NULL;
DWORD s_dwIndexedRules = 0;
// Indexed by kind minus CST_KIND_FORCE, so the order of these initialisers must follow the numeric
// order of the four kinds.
CSTRULEGROUP s_aGroups[4] = {
    {CST_KIND_FORCE, 0, 0}, {CST_KIND_EXCLUDE, 0, 0}, {CST_KIND_TIP, 0, 0}, {CST_KIND_KEEP, 0, 0}};
// Row numbers found by the last Cst_BuildItemTable, indexed by the CST_ROW_ constants. Zero means
// both "row 0" and "not found", so a user has to check the keyword of the row it gets. The
// CST_ROW_PAPERSIZETWICE slot is different: it holds a 0 or 1 flag, not a row.
INT s_anRemembered[CST_ROW_PAPERSIZETWICE + 1] = {};
// The description's PaperSize and OutPaperSize tables, given back when a sheet releases its lists.
LPVOID s_pDescPaperList = NULL;
LPVOID s_pDescOutPaperList = NULL;

BOOL AnsiEqualsNoCase(LPCSTR a, LPCSTR b) {
    return lstrcmpiA(a, b) == 0;
}

BOOL WideEqualsText(LPCWSTR a32, LPCWSTR text) {
    return Cst_KeywordEquals32(a32, text);
}

// Widens an ASCII key of the ANSI code page: at most 31 characters and the terminator.
void Widen(LPCSTR pszSrc, WCHAR* pszDst) {
    // The destination must have room for 32 characters. Clearing it first leaves an empty string
    // if the conversion fails.
    memset(pszDst, 0, 32 * sizeof(WCHAR));
    CHAR sz[32] = {};
    lstrcpynA(sz, pszSrc, 32);
    MultiByteToWideChar(CP_ACP, 0, sz, -1, pszDst, 32);
    pszDst[31] = 0;
}

// The table is allocated with GPTR, which is fixed memory, so the handle is itself the pointer and
// needs no GlobalLock.
PCSTITEM Rows(HGLOBAL hItemTable) {
    return (PCSTITEM)hItemTable;
}

void CopyIds(DWORD* pDst, const DWORD* pSrc) {
    memcpy(pDst, pSrc, CST_MAX_IDS * sizeof(DWORD));
}

const CMNDCFEATURE* Features(void) {
    // Null when there is no common description data; the filters below then treat the features
    // they test as switched off.
    PCMNDCDATA p = GetCmnDcData();
    return p != NULL ? &p->Feature : NULL;
}

// The description table of a keyword of the fixed mapping, or null (found reports whether it maps).
LPVOID DescriptionList(LPCSTR pszKeyword, const CMNDCDATA* pDc, BOOL* pbMapped) {
    struct Map {
        LPCSTR pszKeyword;
        size_t cbOffset;
    };
    // Several keywords may share one table: the MediaType keyword and its per-tray variants all
    // lead to pMediaType.
    static const Map kMaps[] = {
        {"InTray", offsetof(CMNDCDATA, pInTray)},
        {"FCoverTray", offsetof(CMNDCDATA, pFCoverTray)},
        {"BCoverTray", offsetof(CMNDCDATA, pBCoverTray)},
        {"SeparatePageTray", offsetof(CMNDCDATA, pSeparatePageTray)},
        {"OHPIntTray", offsetof(CMNDCDATA, pOHPIntTray)},
        {"PIFrontCover_op", offsetof(CMNDCDATA, pPIFrontCover)},
        {"PIBackCover_op", offsetof(CMNDCDATA, pPIBackCover)},
        {"MediaType", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_Tray1", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_Tray2", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_Tray3", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_Tray4", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_LCT", offsetof(CMNDCDATA, pMediaType)},
        {"MediaType_Manual", offsetof(CMNDCDATA, pMediaType)},
        {"Resolution", offsetof(CMNDCDATA, pResolution)},
        {"Combination_op", offsetof(CMNDCDATA, pCombination)},
        {"Staple_op", offsetof(CMNDCDATA, pStaple)},
        {"HolePunch_op", offsetof(CMNDCDATA, pHolePunch)},
        {"Folding_op", offsetof(CMNDCDATA, pFolding)},
        {"OutputTray", offsetof(CMNDCDATA, pOutputTray)},
        {"OutputOrder", offsetof(CMNDCDATA, pOutputOrder)},
        {"Collate", offsetof(CMNDCDATA, pCollate)},
        {"OHP_Interleave_op", offsetof(CMNDCDATA, pOHPInterleave)},
        {"PaperArrangement", offsetof(CMNDCDATA, pPaperArrangement)},
        {"NME_Density", offsetof(CMNDCDATA, pNMEDensity)},
        {"JobRetention", offsetof(CMNDCDATA, pJobRetention)},
        {"SelectColor", offsetof(CMNDCDATA, pSelectColor)},
    };
    *pbMapped = FALSE;
    for (const Map& m : kMaps) {
        if (AnsiEqualsNoCase(pszKeyword, m.pszKeyword)) {
            *pbMapped = TRUE;
            // The mapped flag is already set here, so a mapped keyword without description data
            // gets a null list and Cst_BuildItemTable does not fall back to a static list.
            if (pDc == NULL)
                return NULL;
            LPVOID p = NULL;
            // The member is read through its byte offset, so each offset in the map has to name a
            // pointer-sized field.
            memcpy(&p, (const BYTE*)pDc + m.cbOffset, sizeof(p));
            return p;
        }
    }
    return NULL;
}


// Called for each ordinary row as it is completed. If a keyword occurs in several rows, the last
// one overwrites the earlier ones.
void RememberByKeyword(LPCSTR pszKeyword, INT nRow) {
    struct Named {
        LPCSTR psz;
        INT nWhich;
    };
    static const Named kNamed[] = {
        {"Resolution", CST_ROW_RESOLUTION},
        {"Staple_op", CST_ROW_STAPLE_OP},
        {"HolePunch_op", CST_ROW_HOLEPUNCH_OP},
        {"UserPaper_Width", CST_ROW_USERPAPER_WIDTH},
        {"UserPaper_Length", CST_ROW_USERPAPER_LENGTH},
        {"OutUserPaper_Width", CST_ROW_OUTUSERPAPER_WIDTH},
        {"OutUserPaper_Length", CST_ROW_OUTUSERPAPER_LENGTH},
        {"ColAdj_Smoothing", CST_ROW_COLADJ_SMOOTHING},
        {"HeaderFooter", CST_ROW_HEADERFOOTER},
    };
    for (const Named& n : kNamed)
        if (AnsiEqualsNoCase(pszKeyword, n.psz))
            s_anRemembered[n.nWhich] = nRow;
}

// Keyword and option must belong together: PaperSize with OutUserPaper does not count, nor does
// OutPaperSize with UserPaper.
BOOL IsSpecialUserPaper(LPCWSTR pszKeyword, LPCWSTR pszOption) {
    return (WideEqualsText(pszKeyword, u"PaperSize") && WideEqualsText(pszOption, u"UserPaper")) ||
           (WideEqualsText(pszKeyword, u"OutPaperSize") && WideEqualsText(pszOption, u"OutUserPaper"));
}

BOOL IsUserPaperSizeKeyword(LPCWSTR pszKeyword) {
    return WideEqualsText(pszKeyword, u"UserPaper_Width") ||
           WideEqualsText(pszKeyword, u"UserPaper_Length") ||
           WideEqualsText(pszKeyword, u"OutUserPaper_Width") ||
           WideEqualsText(pszKeyword, u"OutUserPaper_Length");
}

// Gives 1 when a rule involves a custom paper size. A width or length keyword counts only inside a
// condition; the rule's own item counts only as a PaperSize/UserPaper or OutPaperSize/OutUserPaper
// pair.
INT PaperFlag(const CSTRULE* r) {
    for (int j = 0; j < r->byCondCount; j++) {
        const CSTCOND& c = r->pConds[j];
        if (IsSpecialUserPaper(c.szKeyword, c.szOption) || IsUserPaperSizeKeyword(c.szKeyword))
            return 1;
    }
    // Exclude rules carry the option in Target, the other kinds in Item. An exclude rule with item
    // PaperSize and target option UserPaper therefore yields 1, whatever Item.szOption contains.
    LPCWSTR pszOption = r->nKind == CST_KIND_EXCLUDE ? r->Target.szOption : r->Item.szOption;
    return IsSpecialUserPaper(r->Item.szKeyword, pszOption) ? 1 : 0;
}

} // namespace

// Case-sensitive comparison of keyword fields of at most 32 characters. It stops at the first
// difference or common terminator, so a shorter literal is not read past its end, and 32 equal
// characters without a terminator still count as equal.
BOOL Cst_KeywordEquals32(LPCWSTR a, LPCWSTR b) {
    for (int i = 0; i < 32; i++) {
        if (a[i] != b[i])
            return FALSE;
        if (a[i] == 0)
            return TRUE;
    }
    return TRUE;
}

// ---- Filters and lookups ----------------------------------------------------------------------------------
BOOL Cst_IsItemLeftOut(const CSTITEMDEF* pDef) {
    if (pDef == NULL)
        return TRUE;
    if (AnsiEqualsNoCase(pDef->szKeyword, "NME_Color") || AnsiEqualsNoCase(pDef->szKeyword, "NME_Density"))
        return TRUE;
    // These three depend on the header/footer number feature and are also left out when no
    // description data is available.
    if (AnsiEqualsNoCase(pDef->szKeyword, "NME_Type") ||
        AnsiEqualsNoCase(pDef->szKeyword, "NME_PagetoPrint") ||
        AnsiEqualsNoCase(pDef->szKeyword, "NME_StartNumber")) {
        const CMNDCFEATURE* f = Features();
        return f == NULL || f->fgHeaderFooterNumber_Number == 0;
    }
    return FALSE;
}

// Returns the definition's stop icon unless its keyword is gated by a feature that is off or
// unknown, in which case 0. Keywords that are not in the gate list keep their icon
// unconditionally.
DWORD Cst_GetStopIconId(const CSTITEMDEF* pDef) {
    if (pDef == NULL)
        return 0;
    const CMNDCFEATURE* f = Features();
    struct Gate {
        LPCSTR psz;
        size_t cbFlag;
    };
    static const Gate kGates[] = {
        {"PaperOption1", offsetof(CMNDCFEATURE, fgPaperOption1)},
        {"PaperOption2", offsetof(CMNDCFEATURE, fgPaperOption2)},
        {"OHP_Interleave", offsetof(CMNDCFEATURE, fgOHP_Interleave)},
        {"OHP_Interleave_op", offsetof(CMNDCFEATURE, fgOHP_Interleave)},
        {"OHPIntTray", offsetof(CMNDCFEATURE, fgOHP_Interleave)},
        {"TonerSave", offsetof(CMNDCFEATURE, fgTonerSave)},
        {"ColorSeparation", offsetof(CMNDCFEATURE, fgColorSeparation)},
    };
    for (const Gate& g : kGates) {
        if (AnsiEqualsNoCase(pDef->szKeyword, g.psz)) {
            // Starting from zero makes missing description data behave like a disabled feature.
            INT nFlag = 0;
            if (f != NULL)
                memcpy(&nFlag, (const BYTE*)f + g.cbFlag, sizeof(nFlag));
            return nFlag != 0 ? pDef->dwStopIconId : 0;
        }
    }
    return pDef->dwStopIconId;
}

namespace {
// The count of the last table counted; every build starts a new generation.
HGLOBAL s_hCounted = NULL;
INT s_nCounted = 0;
// Starts one ahead of s_dwCountedGeneration, so the cached count cannot be taken as valid before a
// first count was made.
DWORD s_dwGeneration = 1;
DWORD s_dwCountedGeneration = 0;
} // namespace

DWORD Cst_GetItemTableGeneration(void) {
    return s_dwGeneration;
}

// Invalidates the cached row count and the dialog rows cached by Cst_GetRuleItemRow. The handle
// alone is not enough as a cache key, because a new table may be allocated at the address of a
// freed one.
void Cst_ItemTableChanged(void) {
    s_dwGeneration++;
}

// Counts rows up to the one with an empty keyword, which is not included. The result is cached for
// one table at a time, so alternating between two tables recounts on every switch.
INT Cst_GetItemCount(HGLOBAL hItemTable) {
    PCSTITEM p = Rows(hItemTable);
    if (p == NULL)
        return 0;
    if (hItemTable == s_hCounted && s_dwCountedGeneration == s_dwGeneration)
        return s_nCounted;
    INT n = 0;
    while (p[n].szKeyword[0] != 0)
        n++;
    s_hCounted = hItemTable;
    s_nCounted = n;
    s_dwCountedGeneration = s_dwGeneration;
    return n;
}

// Only the low word of the argument is compared, so 0x00010416 finds the row with control id
// 0x0416. The row's own id is not masked. A miss gives CST_NO_ROW, unlike Cst_FindItemIndex.
INT Cst_FindItemRow(HGLOBAL hItemTable, DWORD dwCtrlId) {
    PCSTITEM p = Rows(hItemTable);
    for (INT i = 0; p != NULL && p[i].szKeyword[0] != 0; i++)
        if (p[i].dwCtrlId == (dwCtrlId & 0xFFFFu))
            return i;
    return CST_NO_ROW;
}

// Compares the full id and returns 0 on a miss, which the caller cannot tell from a hit in row 0.
INT Cst_FindItemIndex(HGLOBAL hItemTable, DWORD dwCtrlId) {
    PCSTITEM p = Rows(hItemTable);
    for (INT i = 0; p != NULL && p[i].szKeyword[0] != 0; i++)
        if (p[i].dwCtrlId == dwCtrlId)
            return i;
    return 0;
}

// Same contract as Cst_FindItemIndex, but the index refers to the definitions. It can differ from
// the table row, since the build drops some definitions and expands others.
INT Cst_FindItemDefIndex(DWORD dwCtrlId) {
    PCSTITEMDEF p = Cst_GetItemDefinitions();
    for (INT i = 0; p != NULL && p[i].szKeyword[0] != 0; i++)
        if (p[i].dwCtrlId == dwCtrlId)
            return i;
    return 0;
}

// Returns the first row that fits. An empty option on either side acts as a wildcard: a keyword
// asked for without an option matches its first row, and a row without a second keyword matches
// whatever option is asked for.
INT Cst_FindItemRowByKeyword(HGLOBAL hItemTable, LPCWSTR pszKeyword, LPCWSTR pszOption,
                             const CMNDCDATA* pCmnDc) {
    PCSTITEM p = Rows(hItemTable);
    if (p == NULL || pszKeyword == NULL)
        return CST_NO_ROW;
    static const WCHAR kEmpty[32] = {};
    if (pszOption == NULL)
        pszOption = kEmpty;
    const BOOL bEdgeVariant = WideEqualsText(pszKeyword, u"BindingEdge_PRN_Portrait") ||
                              WideEqualsText(pszKeyword, u"BindingEdge_PRN_Landscape") ||
                              WideEqualsText(pszKeyword, u"BindingEdge_PS");
    const BOOL bEdgeOn = pCmnDc != NULL && pCmnDc->Feature.fgBindingEdge != 0;
    for (INT i = 0; p[i].szKeyword[0] != 0; i++) {
        if (Cst_KeywordEquals32(p[i].szKeyword, pszKeyword) &&
            (pszOption[0] == 0 || p[i].szSecondKeyword[0] == 0 ||
             Cst_KeywordEquals32(p[i].szSecondKeyword, pszOption)))
            return i;
        // With the binding edge feature on, the row of control 1046 stands in for the three edge
        // variants. The test runs in the same pass as the keyword test, so whichever row comes
        // first in the table wins.
        if (bEdgeOn && bEdgeVariant && p[i].dwCtrlId == 1046)
            return i;
    }
    return CST_NO_ROW;
}

// Points the two paper size rows at a sheet's own lists; passing null puts the description's list
// back. The lists are referenced, not copied, so they must stay valid until they are replaced.
void Cst_AttachSheetPaperLists(HGLOBAL hItemTable, LPVOID pPaperList, LPVOID pOutPaperList) {
    PCSTITEM p = Rows(hItemTable);
    INT nCount = Cst_GetItemCount(hItemTable);
    INT nPaper = s_anRemembered[CST_ROW_PAPERSIZE], nOut = s_anRemembered[CST_ROW_OUTPAPERSIZE];
    if (p == NULL)
        return;
    // The remembered row may be the default 0 or belong to another table, so both the range and
    // the keyword are checked before writing.
    if (nPaper < nCount && WideEqualsText(p[nPaper].szKeyword, u"PaperSize"))
        p[nPaper].pOptionList = pPaperList != NULL ? pPaperList : s_pDescPaperList;
    if (nOut < nCount && WideEqualsText(p[nOut].szKeyword, u"OutPaperSize"))
        p[nOut].pOptionList = pOutPaperList != NULL ? pOutPaperList : s_pDescOutPaperList;
}

// ---- The table --------------------------------------------------------------------------------------------
HGLOBAL Cst_BuildItemTable(PCSTITEMDEF pDefinitions, const DEVOPTITEM* pDevOptItems) {
    // Done before any early return, so caches tied to the previous table expire even when the
    // build fails. The remembered rows and lists are reset with it and describe only the latest
    // build.
    Cst_ItemTableChanged();
    memset(s_anRemembered, 0, sizeof(s_anRemembered));
    s_pDescPaperList = NULL;
    s_pDescOutPaperList = NULL;
    if (pDefinitions == NULL)
        return NULL;
    INT nDevOpts = 0;
    while (pDevOptItems != NULL && pDevOptItems[nDevOpts].szKey[0] != 0)
        nDevOpts++;
    SIZE_T nRows = 0;
    // An upper bound: OptionSetting expands to one row per device option, and definitions that are
    // later left out are still counted. Five definitions, one of them OptionSetting, with three
    // device options give 4 + 3 = 7 rows.
    for (INT i = 0; pDefinitions[i].szKeyword[0] != 0; i++)
        nRows += AnsiEqualsNoCase(pDefinitions[i].szKeyword, "OptionSetting") ? (SIZE_T)nDevOpts : 1;
    // GPTR zeroes the block, so the extra row, and any row left unused, has the empty keyword that
    // ends every walk over the table.
    PCSTITEM pRows = (PCSTITEM)GlobalAlloc(GPTR, (nRows + 1) * sizeof(CSTITEM));
    if (pRows == NULL)
        return NULL;
    PCMNDCDATA pDc = GetCmnDcData();
    PFN_DDProc_FeatureNameItemTable pfnOutside = (PFN_DDProc_FeatureNameItemTable)GetDDProc(DDPROC_FeatureNameItemTable);
    INT n = 0;
    for (INT i = 0; pDefinitions[i].szKeyword[0] != 0; i++) {
        const CSTITEMDEF& d = pDefinitions[i];
        if (AnsiEqualsNoCase(d.szKeyword, "OptionSetting")) {
            for (INT k = 0; k < nDevOpts; k++) {
                // Device option rows share the ids of the OptionSetting definition but take
                // keyword and list from the device item. Their second keyword stays empty, so a
                // lookup matches them with any option. They bypass the left-out filter, the icon
                // gate and RememberByKeyword.
                CSTITEM& r = pRows[n++];
                r.dwCtrlId = d.dwCtrlId;
                CopyIds(r.adwCompanionIds, d.adwCompanionIds);
                r.dwStopIconId = d.dwStopIconId;
                CopyIds(r.adwDialogIds, d.adwDialogIds);
                r.dwCtrlType = d.dwCtrlType;
                Widen(pDevOptItems[k].szKey, r.szKeyword);
                r.bDevOptionRow = 1;
                r.dwOutside = d.dwOutside;
                r.nForcedValue = -1;
                r.pOptionList = pDevOptItems[k].pValues;
            }
            continue;
        }
        // Skipping without advancing n keeps the rows contiguous; a gap would have an empty
        // keyword and cut the table short.
        if (Cst_IsItemLeftOut(&d))
            continue;
        CSTITEM& r = pRows[n];
        r.dwCtrlId = d.dwCtrlId;
        CopyIds(r.adwCompanionIds, d.adwCompanionIds);
        r.dwStopIconId = Cst_GetStopIconId(&d);
        CopyIds(r.adwDialogIds, d.adwDialogIds);
        r.dwCtrlType = d.dwCtrlType;
        Widen(d.szKeyword, r.szKeyword);
        Widen(d.szSecondKeyword, r.szSecondKeyword);
        r.dwOutside = d.dwOutside;
        r.nForcedValue = -1;
        BOOL bMapped = FALSE;
        // Checked ahead of the keywords, so a row marked as outside gets its list from the plug-in
        // procedure, or null without one. A PaperSize row marked this way would not be remembered.
        if (d.dwOutside != 0) {
            r.pOptionList = pfnOutside != NULL ? pfnOutside(r.szKeyword, d.dwOutside) : NULL;
        } else if (AnsiEqualsNoCase(d.szKeyword, "PaperSize")) {
            r.pOptionList = pDc != NULL ? (LPVOID)pDc->pPaperSize : NULL;
            s_pDescPaperList = r.pOptionList;
            s_anRemembered[CST_ROW_PAPERSIZE] = n;
            // Looks through the output paper list for PaperSizeTwice and ends at the first null
            // record, which marks the end of the list.
            for (INT k = 0; pDc != NULL && pDc->pOutPaperSize != NULL; k++) {
                PCSTOPTIONHEAD h = Cst_ListRecord(pDc->pOutPaperSize, k);
                if (h == NULL)
                    break;
                if (AnsiEqualsNoCase(h->szKey, "PaperSizeTwice")) {
                    s_anRemembered[CST_ROW_PAPERSIZETWICE] = 1;
                    break;
                }
            }
        } else if (AnsiEqualsNoCase(d.szKeyword, "OutPaperSize")) {
            r.pOptionList = pDc != NULL ? (LPVOID)pDc->pOutPaperSize : NULL;
            s_pDescOutPaperList = r.pOptionList;
            s_anRemembered[CST_ROW_OUTPAPERSIZE] = n;
        } else {
            LPVOID pList = DescriptionList(d.szKeyword, pDc, &bMapped);
            // The static list is used only for keywords outside the fixed mapping; a mapped
            // keyword keeps its description list even if that is null.
            r.pOptionList = bMapped ? pList : Cst_FindStaticList(d.szKeyword, NULL);
        }
        RememberByKeyword(d.szKeyword, n);
        n++;
    }
    return (HGLOBAL)pRows;
}

INT Cst_GetRememberedRow(INT nWhich) {
    // An index out of range gives 0, the same answer as a row that was never remembered.
    return nWhich >= 0 && nWhich <= CST_ROW_PAPERSIZETWICE ? s_anRemembered[nWhich] : 0;
}

// ---- Option lists -----------------------------------------------------------------------------------------
DWORD Cst_ListRecordSize(LPCVOID pList) {
    if (pList == NULL)
        return 0;
    // The first DWORD of a list is the size of its records, and the walkers use it as the stride
    // for the whole list.
    DWORD cb = 0;
    memcpy(&cb, pList, sizeof(cb));
    return cb;
}

// Returns record n, or null if the list ends earlier. With a record size of 48 and n = 2, the
// bytes at offsets 4 and 52 must be non-zero before the pointer reaches 96, and the byte at 100
// decides whether that record exists.
PCSTOPTIONHEAD Cst_ListRecord(LPVOID pList, INT n) {
    DWORD cb = Cst_ListRecordSize(pList);
    // A record shorter than its head cannot be walked.
    if (cb < sizeof(CSTOPTIONHEAD) || n < 0)
        return NULL;
    BYTE* p = (BYTE*)pList;
    for (INT i = 0; i < n; i++) {
        // A zero byte just after the size field marks the end record. Testing each skipped record
        // keeps a too large n from running past the list.
        if (p[4] == 0)
            return NULL;
        p += cb;
    }
    return p[4] != 0 ? (PCSTOPTIONHEAD)p : NULL;
}

// Counts the records before the end record; a null list or a record size smaller than the head
// gives 0.
INT Cst_ListLength(LPCVOID pList) {
    DWORD cb = Cst_ListRecordSize(pList);
    if (cb < sizeof(CSTOPTIONHEAD))
        return 0;
    const BYTE* p = (const BYTE*)pList;
    INT n = 0;
    while (p[4] != 0) {
        n++;
        p += cb;
    }
    return n;
}

// ---- The rule index ---------------------------------------------------------------------------------------
void Cst_FreeRuleIndex(void) {
    if (s_pRuleIndex != NULL) {
        // Entries whose array was not allocated yet are still null from the zeroed block, so this
        // also cleans up a build that failed halfway.
        for (DWORD i = 0; i < s_dwIndexedRules; i++)
            if (s_pRuleIndex[i].pnCondRows != NULL)
                GlobalFree((HGLOBAL)s_pRuleIndex[i].pnCondRows);
        GlobalFree((HGLOBAL)s_pRuleIndex);
    }
    s_pRuleIndex = NULL;
    s_dwIndexedRules = 0;
    // Only the ranges are cleared; nKind stays, as it is fixed for each slot.
    for (CSTRULEGROUP& g : s_aGroups)
        g.nFirst = g.nCount = 0;
}

// Returns 1 on success and 0 otherwise. Bad arguments are rejected before the old index is freed,
// so it survives them, while a failed allocation leaves no index at all. Row numbers refer to
// hItemTable, so a rebuilt table calls for a rebuilt index.
INT Cst_BuildRuleIndex(PCSTRULE pRules, DWORD dwRuleCount, HGLOBAL hItemTable, PCMNDCDATA pCmnDc) {
    if (pRules == NULL || dwRuleCount == 0 || hItemTable == NULL)
        return 0;
    Cst_FreeRuleIndex();
    s_pRuleIndex = (PCSTRULEINDEX)GlobalAlloc(GPTR, dwRuleCount * sizeof(CSTRULEINDEX));
    if (s_pRuleIndex == NULL)
        return 0;
    s_dwIndexedRules = dwRuleCount;
    for (DWORD i = 0; i < dwRuleCount; i++) {
        s_pRuleIndex[i].nCondCount = pRules[i].byCondCount;
        // The extra element keeps a rule without conditions from requesting zero bytes.
        s_pRuleIndex[i].pnCondRows = (INT*)GlobalAlloc(GPTR, (pRules[i].byCondCount + 1) * sizeof(INT));
        if (s_pRuleIndex[i].pnCondRows == NULL) {
            Cst_FreeRuleIndex();
            return 0;
        }
    }
    for (DWORD i = 0; i < dwRuleCount; i++) {
        const CSTRULE& r = pRules[i];
        CSTRULEINDEX& x = s_pRuleIndex[i];
        x.bPaperRule = PaperFlag(&r);
        // Slot j always belongs to condition j; a condition with an empty keyword or no matching
        // row keeps its place as CST_NO_ROW.
        for (int j = 0; j < r.byCondCount; j++)
            x.pnCondRows[j] = r.pConds[j].szKeyword[0] == 0
                                  ? CST_NO_ROW
                                  : Cst_FindItemRowByKeyword(hItemTable, r.pConds[j].szKeyword,
                                                             r.pConds[j].szOption, pCmnDc);
        x.nItemRow = Cst_FindItemRowByKeyword(hItemTable, r.Item.szKeyword, r.Item.szOption, pCmnDc);
    }
    // The groups: a later run of a kind wins; a kind outside the four ends the walk.
    DWORD dwCurrent = 1019;
    INT nGroup = -1;
    // A change of kind closes the open group and starts the next. For the kinds force, force,
    // exclude, tip: at i = 2 force gets first 0, count 2; at i = 3 exclude gets first 2, count 1;
    // the last rule then closes tip with 3 - 3 + 1 = 1.
    for (DWORD i = 0; i < dwRuleCount; i++) {
        DWORD k = pRules[i].nKind;
        if (k != dwCurrent) {
            if (i != 0 && nGroup >= 0)
                s_aGroups[nGroup].nCount = (INT)i - s_aGroups[nGroup].nFirst;
            if (k < CST_KIND_FORCE || k > CST_KIND_KEEP) {
                // The group before this rule has just been closed, so it stays usable. The rules
                // from here on belong to no group, though their index entries exist.
                nGroup = -1;
                break;
            }
            nGroup = (INT)(k - CST_KIND_FORCE);
            s_aGroups[nGroup].nFirst = (INT)i;
            dwCurrent = k;
        }
        // No further change of kind follows the last rule, so its group is closed here, with the
        // rule itself counted.
        if (i == dwRuleCount - 1 && nGroup >= 0)
            s_aGroups[nGroup].nCount = (INT)i - s_aGroups[nGroup].nFirst + 1;
    }
    return 1;
}

// An unknown kind gets an empty group carrying that kind, so a loop over its count simply does
// nothing.
CSTRULEGROUP Cst_GetRuleGroup(DWORD dwKind) {
    if (dwKind < CST_KIND_FORCE || dwKind > CST_KIND_KEEP) {
        CSTRULEGROUP none = {dwKind, 0, 0};
        return none;
    }
    return s_aGroups[dwKind - CST_KIND_FORCE];
}

// Gives the row resolved at build time, without the switch to the current dialog's row that
// Cst_GetRuleItemRow makes.
INT Cst_GetCondItemRow(INT nRule, INT nCond) {
    if (s_pRuleIndex == NULL || nRule < 0 || (DWORD)nRule >= s_dwIndexedRules)
        return CST_NO_ROW;
    const CSTRULEINDEX& x = s_pRuleIndex[nRule];
    if (nCond < 0 || nCond >= x.nCondCount)
        return CST_NO_ROW;
    return x.pnCondRows[nCond];
}

namespace {

// The dialog list ends at its first zero id or after CST_MAX_IDS entries, whichever comes first.
BOOL RowShownIn(const CSTITEM& r, DWORD dwDialogId) {
    for (UINT k = 0; k < CST_MAX_IDS && r.adwDialogIds[k] != 0; k++)
        if (r.adwDialogIds[k] == dwDialogId)
            return TRUE;
    return FALSE;
}

// The row of the same item (keyword and option) the dialog shows, or the first row when it shows none or
// shows the first row itself.
INT AskingDialogRow(PCSTITEM p, INT nCount, INT nFirst, DWORD dwDialogId) {
    // Without a dialog id there is nothing to prefer, so the first row stands.
    if (dwDialogId == 0 || RowShownIn(p[nFirst], dwDialogId))
        return nFirst;
    for (INT i = 0; i < nCount; i++)
        if (i != nFirst && Cst_KeywordEquals32(p[i].szKeyword, p[nFirst].szKeyword) &&
            Cst_KeywordEquals32(p[i].szSecondKeyword, p[nFirst].szSecondKeyword) &&
            RowShownIn(p[i], dwDialogId))
            return i;
    return nFirst;
}

} // namespace

// Starts from the row resolved at build time and, if the same item also has a row shown in the
// current dialog, answers with that one. This way a rule acts on the control of the dialog that is
// asking.
INT Cst_GetRuleItemRow(HGLOBAL hItemTable, BOOL bPrinterSheet, INT nRule) {
    if (s_pRuleIndex == NULL || nRule < 0 || (DWORD)nRule >= s_dwIndexedRules)
        return CST_NO_ROW;
    CSTRULEINDEX& x = s_pRuleIndex[nRule];
    INT nRow = x.nItemRow;
    PCSTITEM p = Rows(hItemTable);
    const INT nCount = Cst_GetItemCount(hItemTable);
    if (p != NULL && nRow >= 0 && nRow < nCount) {
        const DWORD dwDialogId = Cst_GetSheet()->dwDialogId;
        // The search result is kept per rule until the dialog, the table or its generation
        // changes. A fresh index entry is zeroed, so its null table handle forces the first
        // search.
        if (x.dwAskingDialog != dwDialogId || x.hAskingTable != hItemTable ||
            x.dwAskingGeneration != Cst_GetItemTableGeneration()) {
            x.nAskingRow = AskingDialogRow(p, nCount, nRow, dwDialogId);
            x.dwAskingDialog = dwDialogId;
            x.hAskingTable = hItemTable;
            x.dwAskingGeneration = Cst_GetItemTableGeneration();
        }
        nRow = x.nAskingRow;
    }
    // For the printer sheet, only rows with a non-zero dwDevicePart count; the test is made on the
    // dialog's row, not on the one first resolved.
    if (bPrinterSheet && nRow >= 0) {
        if (p == NULL || p[nRow].dwDevicePart == 0)
            return CST_NO_ROW;
    }
    return nRow;
}

// Returns the flag PaperFlag computed at build time; a rule number outside the index counts as not
// being a paper rule.
INT Cst_IsPaperRule(INT nRule) {
    if (s_pRuleIndex == NULL || nRule < 0 || (DWORD)nRule >= s_dwIndexedRules)
        return 0;
    return s_pRuleIndex[nRule].bPaperRule;
}
