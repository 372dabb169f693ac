// Constraint engine: option names to values, field access by width kind, conditions, the postfix
// expression of a rule and the evaluation of one rule with its user-paper cases.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "../startup/uniglobals.h"
#include "csteval.h"
#include "uiframework_rules.h"

namespace {

// Evaluates one constraint rule at a time against the settings of the current sheet. Cst_EvalRule
// finds the item row of each condition, turns the option name into a value, compares that value
// with the field the row points to, and lets the rule's postfix tokens combine the results. The
// context, the sheet record and the item table are file-wide state without a lock here, so they
// must be filled in before a rule is evaluated. Row numbers have a meaning only within the item
// table in force, and changing that table changes what a stored row refers to.
CSTCONTEXT s_Context = {-1, 0, NULL, NULL, 0, 0, 0, 0, 0, 0};
CSTSHEET s_Sheet = {};
HGLOBAL s_hEvalItems = NULL;
BOOL s_bEvalItemsSet = FALSE;
INT s_nDefaultPaper = 9;
// Counts down the evaluations that may still allocate. A negative value leaves allocation alone,
// and zero makes Cst_EvalRule give up. Set to 2, two evaluations pass (2 to 1, 1 to 0) and later
// ones return 0xFFFF until the value is set again.
INT s_nFailAfter = -1;

PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}

INT ItemCount(void) {
    return Cst_GetItemCount(Cst_GetEvalItemTable());
}

// Stops at 32 characters, because a name that fills its field need not have a terminator. Callers
// copy this many characters into zeroed buffers of 33, which supplies the missing end.
SIZE_T Length32(LPCWSTR s) {
    SIZE_T n = 0;
    while (n < 32 && s[n] != 0)
        n++;
    return n;
}

// Adds the characters and the row, so the order of the letters does not count: "AB" and "BA" on
// row 3 both sum to 65 + 66 + 3 = 134 and share a slot. The lookup must therefore compare name,
// row and length before it believes a slot.
ULONGLONG Hash(LPCWSTR pszName, INT nRow) {
    ULONGLONG sum = 0;
    for (int i = 0; i < 32 && pszName[i] != 0; i++)
        sum += pszName[i];
    return (sum + (ULONGLONG)(LONGLONG)nRow) % CST_CACHE_MODULUS;
}

// Copies the bytes so the address need not be aligned, and widens with the sign: FF FF gives -1.
INT ReadShort(const void* p) {
    SHORT v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// The document's paper number and user size of "PaperSize" or "OutPaperSize".
BOOL CurrentPaper(LPCWSTR pszKeyword, INT* pnPaper, INT* pnWidth, INT* pnLength) {
    // Without a document record, or for a keyword other than the two below, the result is FALSE
    // and the outputs keep what the caller put in them.
    const BYTE* p = (const BYTE*)s_Sheet.pOemDev;
    if (p == NULL)
        return FALSE;
    // The size is a pair of 16-bit values, with the width at the member's offset and the length
    // two bytes after it.
    if (Cst_KeywordEquals32(pszKeyword, u"PaperSize")) {
        *pnPaper = ReadShort(p + offsetof(OEMDEV, nPaperSize));
        *pnWidth = ReadShort(p + offsetof(OEMDEV, sizInUserDefPaperMM));
        *pnLength = ReadShort(p + offsetof(OEMDEV, sizInUserDefPaperMM) + 2);
        return TRUE;
    }
    if (Cst_KeywordEquals32(pszKeyword, u"OutPaperSize")) {
        *pnPaper = ReadShort(p + offsetof(OEMDEV, nOutPaperSize));
        *pnWidth = ReadShort(p + offsetof(OEMDEV, sizOutUserDefPaperMM));
        *pnLength = ReadShort(p + offsetof(OEMDEV, sizOutUserDefPaperMM) + 2);
        return TRUE;
    }
    return FALSE;
}

const CSTCUSTOMPAPER* FindCustomPaper(BOOL bOut, INT nPaper) {
    const CSTCUSTOMPAPER* p = bOut ? s_Sheet.pOutPapers : s_Sheet.pPapers;
    INT n = bOut ? s_Sheet.nOutPapers : s_Sheet.nPapers;
    for (INT i = 0; p != NULL && i < n; i++)
        if (p[i].nPaper == nPaper)
            return &p[i];
    return NULL;
}

// Zero stands for "no kind". Sizes of zero or less are turned away before the cast, which would
// make a negative size a huge unsigned one.
INT KindOfSize(INT nWidth, INT nLength) {
    PCMNDCDATA pDc = GetCmnDcData();
    if (pDc == NULL || nWidth <= 0 || nLength <= 0)
        return 0;
    return GetUserPaperKind(pDc, (DWORD)nWidth, (DWORD)nLength);
}

// Any other index gives -1 rather than 0, so that it cannot equal the kind 0 of an unknown size.
// Callers test for a result above zero to recognise a user-paper option.
INT KindOfSpecial(DWORD dwSpecial) {
    switch (dwSpecial) {
    case CST_OPT_USERPAPER:
        return 1;
    case CST_OPT_USERLONGPAPER:
        return 2;
    case CST_OPT_USERLARGEPAPER:
        return 3;
    default:
        return -1;
    }
}

// The field's value is on the left and the rule's value on the right: with CST_CMP_LT, a field of
// 210 against a rule value of 297 is true. An unknown code is false.
BOOL CompareByCode(DWORD dwCode, INT f, INT v) {
    switch (dwCode) {
    case CST_CMP_EQ:
        return f == v;
    case CST_CMP_NE:
        return f != v;
    case CST_CMP_LT:
        return f < v;
    case CST_CMP_GT:
        return f > v;
    case CST_CMP_LE:
    case CST_CMP_LE2:
        return f <= v;
    case CST_CMP_GE:
    case CST_CMP_GE2:
        return f >= v;
    default:
        return FALSE;
    }
}

// Compares with the size held in the sheet's custom paper list instead of the document's own width
// or length field. The paper number is read through the remembered paper row of the same side,
// input or output. The second pass of Cst_EvalRule uses it.
INT CompareCustomPaperSize(INT nRow, INT nNumber, DWORD dwCode) {
    PCSTITEM p = Items();
    INT nPaperRow;
    BOOL bOut, bWidth;
    if (Cst_KeywordEquals32(p[nRow].szKeyword, u"UserPaper_Width") ||
        Cst_KeywordEquals32(p[nRow].szKeyword, u"UserPaper_Length")) {
        nPaperRow = Cst_GetRememberedRow(CST_ROW_PAPERSIZE);
        bOut = FALSE;
    } else if (Cst_KeywordEquals32(p[nRow].szKeyword, u"OutUserPaper_Width") ||
               Cst_KeywordEquals32(p[nRow].szKeyword, u"OutUserPaper_Length")) {
        nPaperRow = Cst_GetRememberedRow(CST_ROW_OUTPAPERSIZE);
        bOut = TRUE;
    } else {
        return 0;
    }
    // Skipping the three letters of "Out" lets one comparison serve both sides:
    // "OutUserPaper_Width" is tested as "UserPaper_Width".
    bWidth = Cst_KeywordEquals32(p[nRow].szKeyword + (bOut ? 3 : 0), u"UserPaper_Width");
    if (nPaperRow >= ItemCount() || p[nPaperRow].pField == NULL)
        return 0;
    INT nPaper = Cst_ReadField(p[nPaperRow].pField, nPaperRow);
    if (!Cst_IsCustomPaper(nPaper))
        return 0;
    const CSTCUSTOMPAPER* c = FindCustomPaper(bOut, nPaper);
    INT e = c == NULL ? 0 : (bWidth ? c->nWidth : c->nLength);
    // A size of zero means the paper was not found or has no size, so the condition fails whatever
    // the comparison, even for "not equal" or "less than".
    if (e == 0)
        return 0;
    return CompareByCode(dwCode, e, nNumber) ? 1 : 0;
}

} // namespace

CSTCONTEXT* Cst_GetContext(void) {
    return &s_Context;
}

CSTSHEET* Cst_GetSheet(void) {
    return &s_Sheet;
}

HGLOBAL Cst_GetEvalItemTable(void) {
    return s_bEvalItemsSet ? s_hEvalItems : GetCstItemTable();
}

// A null handle takes the override away, and evaluation goes back to the table of GetCstItemTable.
void Cst_SetEvalItemTable(HGLOBAL hItemTable) {
    s_hEvalItems = hItemTable;
    s_bEvalItemsSet = hItemTable != NULL;
}

void Cst_SetDefaultPaper(INT nPaper) {
    s_nDefaultPaper = nPaper;
}

void Cst_FailAllocationsAfter(INT n) {
    s_nFailAfter = n;
}

BOOL Cst_IsUserPaperSpecial(DWORD dwOptionIndex) {
    return dwOptionIndex == CST_OPT_USERPAPER || dwOptionIndex == CST_OPT_USERLONGPAPER ||
           dwOptionIndex == CST_OPT_USERLARGEPAPER;
}

// Accepts 512 to 522 inclusive, or any number with bit 0x1000 set: 522 and 0x1005 pass, 523 does
// not. Paper 256 is not among them; its size comes from the document itself and
// Cst_MatchUserPaperKind handles it apart.
BOOL Cst_IsCustomPaper(INT nPaper) {
    return (nPaper >= 512 && nPaper <= 522) || (nPaper & 0x1000) != 0;
}

// ---- Fields -----------------------------------------------------------------------------------------------
INT Cst_ReadField(LPCVOID pField, INT nRow) {
    if (pField == NULL || nRow < 0 || nRow >= ItemCount())
        return 0;
    // The row decides the width and sign of the read, so pointer and row must belong together. The
    // bytes FF FF read as -1 under kind 5 and 65535 under kind 6; a byte FF is 255 under kind 4
    // and -1 under kind 9. Unknown kinds read as 0.
    switch (Items()[nRow].dwWidthKind) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
    case 10: {
        INT v;
        memcpy(&v, pField, sizeof(v));
        return v;
    }
    case 5:
        return ReadShort(pField);
    case 6: {
        WORD v;
        memcpy(&v, pField, sizeof(v));
        return v;
    }
    case 4:
        return *(const BYTE*)pField;
    case 9:
        return *(const signed char*)pField;
    default:
        return 0;
    }
}

// Narrow fields keep just the low bits: 70000 written to a 16-bit field is stored as 4464. Signed
// and unsigned kinds share a branch because the sign matters only when the field is read back.
void Cst_WriteField(INT nRow, LPVOID pField, INT nValue) {
    if (pField == NULL || nRow < 0 || nRow >= ItemCount())
        return;
    switch (Items()[nRow].dwWidthKind) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        memcpy(pField, &nValue, sizeof(nValue));
        break;
    case 5:
    case 6: {
        WORD v = (WORD)nValue;
        memcpy(pField, &v, sizeof(v));
        break;
    }
    case 4:
    case 9:
        *(BYTE*)pField = (BYTE)nValue;
        break;
    default: // kind 10 is read only
        break;
    }
}

// ---- Options ----------------------------------------------------------------------------------------------
DWORD Cst_FindOptionIndex(LPCWSTR pszName, INT nRow) {
    if (pszName == NULL || pszName[0] == 0)
        return CST_OPT_EMPTY;
    if (nRow < 0 || nRow >= ItemCount())
        return CST_OPT_NOTFOUND;
    const CSTITEM& r = Items()[nRow];
    // On a number control the option text is itself the number. Its parsed value travels as the
    // "index", and Cst_GetOptionValue hands it back unchanged.
    if (r.dwCtrlType == CST_CTRL_NUMBER) {
        WCHAR sz[33] = {};
        memcpy(sz, pszName, Length32(pszName) * sizeof(WCHAR));
        return (DWORD)UiParseRuleNumber(sz);
    }
    // These names are settled before the list and the cache are looked at, so a list entry with
    // the same key cannot take their place.
    if (Cst_KeywordEquals32(pszName, u"DefaultPaper"))
        return CST_OPT_DEFAULTPAPER;
    if (Cst_KeywordEquals32(pszName, u"UserPaper"))
        return CST_OPT_USERPAPER;
    if (Cst_KeywordEquals32(pszName, u"UserLongLengthPaper"))
        return CST_OPT_USERLONGPAPER;
    if (Cst_KeywordEquals32(pszName, u"UserLargePaper"))
        return CST_OPT_USERLARGEPAPER;
    if (r.pOptionList == NULL)
        return CST_OPT_NOTFOUND;
    const SIZE_T cchName = Length32(pszName);
    CSTCACHESLOT* pSlot = NULL;
    if (s_Context.pLookupCache != NULL) {
        // Each hash has a single slot. A hit returns the stored index without looking at the
        // option list, so the cache must be emptied whenever the rows or their lists change.
        pSlot = &s_Context.pLookupCache[Hash(pszName, nRow)];
        if (pSlot->szName[0] != 0 && Cst_KeywordEquals32(pSlot->szName, pszName) && pSlot->nRow == nRow &&
            pSlot->cchName == cchName)
            return (DWORD)pSlot->nOptionIndex;
    }
    WCHAR szWide[33] = {};
    memcpy(szWide, pszName, cchName * sizeof(WCHAR));
    // List keys are 8-bit text, hence the conversion. The call may fill 32 bytes without ending
    // them if the name does not fit, so the last byte is set by hand.
    CHAR szAnsi[33] = {};
    WideCharToMultiByte(CP_ACP, 0, szWide, -1, szAnsi, 32, NULL, NULL);
    szAnsi[32] = 0;
    // The list states its own record size, which is the step of the walk below. A step smaller
    // than the record head, zero above all, would never move properly from key to key.
    const DWORD cb = Cst_ListRecordSize(r.pOptionList);
    if (cb < sizeof(CSTOPTIONHEAD))
        return CST_OPT_NOTFOUND;
    const BYTE* p = (const BYTE*)r.pOptionList;
    // The key begins at byte 4 of a record and an empty key ends the list. Case is ignored, and
    // the position of the first match is the index.
    for (INT i = 0; p[4] != 0; i++, p += cb) {
        CHAR szKey[33] = {};
        memcpy(szKey, p + 4, 32);
        if (lstrcmpiA(szKey, szAnsi) == 0) {
            // The first name to reach a slot keeps it. Another name with the same hash is searched
            // in the list each time, and names that are not found are not remembered.
            if (pSlot != NULL && pSlot->szName[0] == 0) {
                memcpy(pSlot->szName, pszName, cchName * sizeof(WCHAR));
                pSlot->nRow = nRow;
                pSlot->nOptionIndex = i;
                pSlot->cchName = cchName;
            }
            return (DWORD)i;
        }
    }
    return CST_OPT_NOTFOUND;
}

// Tells two failures apart. CST_OPT_NOVALUE is for an empty name or a user paper, which have no
// list value by nature; CST_OPT_NOLIST_VALUE is for a bad row, a missing list or an index outside
// it, and makes Cst_EvalRule stop with 0xFFFE.
INT Cst_GetOptionValue(INT nRow, DWORD dwOptionIndex) {
    if (nRow < 0 || nRow >= ItemCount())
        return (INT)CST_OPT_NOLIST_VALUE;
    const CSTITEM& r = Items()[nRow];
    if (r.dwCtrlType == CST_CTRL_NUMBER)
        return (INT)dwOptionIndex;
    if (dwOptionIndex == CST_OPT_DEFAULTPAPER)
        return s_nDefaultPaper;
    if (dwOptionIndex == CST_OPT_EMPTY || KindOfSpecial(dwOptionIndex) > 0)
        return (INT)CST_OPT_NOVALUE;
    if (r.pOptionList == NULL)
        return (INT)CST_OPT_NOLIST_VALUE;
    // Only an index inside the list names a record (a stray index reads nothing past its end).
    if (dwOptionIndex >= (DWORD)Cst_ListLength(r.pOptionList))
        return (INT)CST_OPT_NOLIST_VALUE;
    PCSTOPTIONHEAD h = Cst_ListRecord(r.pOptionList, (INT)dwOptionIndex);
    if (h == NULL)
        return (INT)CST_OPT_NOLIST_VALUE;
    return h->nValue;
}

// ---- Conditions and the expression ------------------------------------------------------------------------
INT Cst_EvalCondition(INT nCond, const CSTRULE* pRule, LPCVOID pField, INT nOptionValue, INT nRow) {
    if (pRule == NULL || nCond < 0 || nCond >= pRule->byCondCount)
        return 0;
    const FIXSETTING* pFix = s_Context.pFixSettings;
    // When the target of a forcing rule is among the fixed settings, its field conditions count as
    // false, which keeps them from making the rule true. User-paper conditions do not come through
    // here.
    if (pRule->nKind == CST_KIND_FORCE && pFix != NULL && pFix->dwCount > 0) {
        WCHAR szWide[33] = {};
        memcpy(szWide, pRule->Target.szKeyword, Length32(pRule->Target.szKeyword) * sizeof(WCHAR));
        CHAR szKey[33] = {};
        WideCharToMultiByte(CP_ACP, 0, szWide, -1, szKey, 32, NULL, NULL);
        if (IsFixSettingKey(pFix, szKey))
            return 0;
    }
    if (pField == NULL)
        return 0;
    INT f = Cst_ReadField(pField, nRow);
    return CompareByCode(pRule->pConds[nCond].nCompare, f, nOptionValue) ? 1 : 0;
}

// Works on a small stack. For tokens 0, 1, AND, 2, OR, END with results 1, 0, 1 it pushes 1 and 0,
// reduces them to 0, pushes 1, reduces to 1 and returns 1. The operators are bitwise, so true
// results must share a set bit. Too few operands, a full stack, a bad condition number or a
// missing END gives 0.
INT Cst_EvalPostfix(const CSTRULE* pRule, const INT* pnResults) {
    if (pRule == NULL || pnResults == NULL || !pRule->bTokensSound)
        return 0;
    INT anStack[CST_POSTFIX_DEPTH] = {};
    INT nTop = 0, nResult = 0;
    for (INT i = 0; i < pRule->nTokenCount; i++) {
        DWORD t = pRule->pTokens[i];
        if (t == CST_TOKEN_END) {
            if (nTop > 0)
                nResult = anStack[--nTop];
            return nResult;
        }
        if (t == CST_TOKEN_AND || t == CST_TOKEN_OR) {
            if (nTop < 2)
                return 0;
            INT b = anStack[--nTop], a = anStack[--nTop];
            anStack[nTop++] = t == CST_TOKEN_AND ? (a & b) : (a | b);
        } else {
            if (nTop >= CST_POSTFIX_DEPTH || t >= pRule->byCondCount)
                return 0;
            anStack[nTop++] = pnResults[t];
        }
    }
    return 0;
}

// ---- Paper tests ------------------------------------------------------------------------------------------
INT Cst_MatchUserPaperKind(const CSTCOND* pCond, DWORD dwSpecial, BOOL* pbOnCustom) {
    INT nPaper = 0, nWidth = 0, nLength = 0, nKind = 0;
    if (!CurrentPaper(pCond->szKeyword, &nPaper, &nWidth, &nLength))
        return 0;
    if (nPaper == 256) {
        nKind = KindOfSize(nWidth, nLength);
    } else if (Cst_IsCustomPaper(nPaper)) {
        // Reported before the list is searched, so the caller learns that the paper is a custom
        // one even when its size is unknown.
        if (pbOnCustom != NULL)
            *pbOnCustom = TRUE;
        const CSTCUSTOMPAPER* c =
            FindCustomPaper(Cst_KeywordEquals32(pCond->szKeyword, u"OutPaperSize"), nPaper);
        nKind = c != NULL ? KindOfSize(c->nWidth, c->nLength) : 0;
    }
    // An unknown size has kind 0, which equals none of the user-paper kinds 1 to 3.
    return nKind == KindOfSpecial(dwSpecial) ? 1 : 0;
}

// ---- Rules ------------------------------------------------------------------------------------------------
DWORD Cst_FindChangedItem(DWORD dwDialogId, DWORD dwCtrlId) {
    PCSTITEM p = Items();
    if (p == NULL)
        return 0xFFFFu;
    const INT nCount = ItemCount();
    // With an option index in the context the change came from a device option: its key is matched
    // against the row keywords, and the dialog and control ids are not used.
    if (s_Context.nOptionIndex != -1) {
        const DEVOPTITEM* d = GetDevOptItemTable();
        for (INT k = 0; d != NULL && d[k].szKey[0] != 0; k++) {
            if (d[k].nIndex != s_Context.nOptionIndex)
                continue;
            WCHAR sz[32] = {};
            MultiByteToWideChar(CP_ACP, 0, d[k].szKey, -1, sz, 31);
            for (INT i = 0; i < nCount; i++)
                if (Cst_KeywordEquals32(p[i].szKeyword, sz))
                    return (DWORD)i;
            return 0xFFFFu;
        }
        return 0xFFFFu;
    }
    // A row must match the control and also list the dialog among its ids; the first such row
    // wins. 0xFFFF stands for "no row".
    for (INT i = 0; i < nCount; i++) {
        if (p[i].dwCtrlId != dwCtrlId)
            continue;
        for (UINT k = 0; k < CST_MAX_IDS; k++)
            if (p[i].adwDialogIds[k] == dwDialogId)
                return (DWORD)i;
    }
    return 0xFFFFu;
}

// Returns CST_EVALUATED with the truth in pnTruth, CST_NOT_CONCERNED when a triggered rule does
// not name the changed item, 0xFFFE when an option has no list value, and 0xFFFF for the other
// failures. pnTruth is written only on CST_EVALUATED, while pnFirstRow may already be set when a
// later condition fails.
DWORD Cst_EvalRule(DWORD dwDialogId, DWORD dwCtrlId, INT nRule, INT nConds, BOOL bTrigger, INT* pnFirstRow,
                   INT* pnTruth) {
    const PCSTFILEHEADER pHeader = Cst_GetFileHeader();
    const PCSTRULE pRules = Cst_GetRules();
    if (pRules == NULL || nRule < 0 || nRule >= pHeader->nRules)
        return 0xFFFFu;
    const CSTRULE* r = &pRules[nRule];
    // A token list outside the postfix form is never evaluated.
    if (!r->bTokensSound)
        return 0xFFFFu;
    if (nConds < 0)
        nConds = 0;
    const INT nAll = r->byCondCount;
    // A failed allocation means the rule cannot be evaluated now: no truth is reported.
    if (s_nFailAfter == 0)
        return 0xFFFFu;
    if (s_nFailAfter > 0)
        s_nFailAfter--;
    // The extra element keeps the size above zero for a rule without conditions. From here on,
    // each way out has to free this block.
    INT* pn = (INT*)LocalAlloc(LMEM_FIXED, (SIZE_T)(nAll + 1) * sizeof(INT));
    if (pn == NULL)
        return 0xFFFFu;
    // A second pass is worth making only for paper rules of a document sheet whose paper lists are
    // ready, since it takes its sizes from those lists.
    const BOOL bRetry =
        s_Context.nOptionIndex == -1 && s_Context.nPaperListsReady != 0 && Cst_IsPaperRule(nRule) == 1;
    PCSTITEM p = Items();
    DWORD dwResult = CST_EVALUATED;
    if (bTrigger) {
        DWORD dwChanged = Cst_FindChangedItem(dwDialogId, dwCtrlId);
        if (dwChanged == 0xFFFFu) {
            LocalFree(pn);
            return 0xFFFFu;
        }
        BOOL bNamed = FALSE;
        for (INT j = 0; j < nConds && j < nAll; j++)
            if (Cst_KeywordEquals32(r->pConds[j].szKeyword, p[dwChanged].szKeyword))
                bNamed = TRUE;
        if (!bNamed) {
            LocalFree(pn);
            return CST_NOT_CONCERNED;
        }
    }
    // The first pass uses the document's own fields. If it comes out false and bRetry is set, the
    // second pass judges the user sizes by the custom paper instead; a true first pass ends the
    // loop.
    for (int pass = 1; pass <= 2; pass++) {
        // Fills each result with 0x01010101, which counts as true, so a condition beyond nConds
        // does not hold back an AND. The truth handed out can therefore be 0x01010101 and must be
        // tested against zero, not against 1.
        memset(pn, 0x01, (SIZE_T)(nAll + 1) * sizeof(INT));
        BOOL bOnCustom = FALSE;
        for (INT j = 0; j < nConds && j < nAll; j++) {
            const CSTCOND& c = r->pConds[j];
            INT nRow = Cst_GetCondItemRow(nRule, j);
            if (nRow < 0) {
                dwResult = 0xFFFFu;
                break;
            }
            if (j == 0 && pnFirstRow != NULL)
                *pnFirstRow = nRow;
            DWORD dwIndex = Cst_FindOptionIndex(c.szOption, nRow);
            if (dwIndex == CST_OPT_NOTFOUND) {
                dwResult = 0xFFFFu;
                break;
            }
            // User-paper options have no value to compare; the kind worked out from the paper's
            // size decides, and on a row other than the two paper sizes the condition is false.
            if (KindOfSpecial(dwIndex) > 0) {
                BOOL bCustom = FALSE;
                pn[j] = (Cst_KeywordEquals32(c.szKeyword, u"PaperSize") ||
                         Cst_KeywordEquals32(c.szKeyword, u"OutPaperSize"))
                            ? Cst_MatchUserPaperKind(&c, dwIndex, &bCustom)
                            : 0;
                if (bCustom)
                    bOnCustom = TRUE;
                // A match found through a custom paper is held back in the first pass, so that the
                // second pass can judge it together with that paper's width and length.
                if (bRetry && pass == 1 && bCustom)
                    pn[j] = 0;
                continue;
            }
            INT v = Cst_GetOptionValue(nRow, dwIndex);
            if (v == (INT)CST_OPT_NOLIST_VALUE) {
                dwResult = 0xFFFEu;
                break;
            }
            if (bRetry && pass == 2 &&
                (Cst_KeywordEquals32(c.szKeyword, u"UserPaper_Width") ||
                 Cst_KeywordEquals32(c.szKeyword, u"UserPaper_Length") ||
                 Cst_KeywordEquals32(c.szKeyword, u"OutUserPaper_Width") ||
                 Cst_KeywordEquals32(c.szKeyword, u"OutUserPaper_Length")))
                pn[j] = CompareCustomPaperSize(nRow, v, c.nCompare);
            else
                pn[j] = Cst_EvalCondition(j, r, p[nRow].pField, v, nRow);
        }
        if (dwResult != CST_EVALUATED)
            break;
        INT nValue = Cst_EvalPostfix(r, pn);
        if (nValue != 0 || !bRetry || pass == 2) {
            if (pnTruth != NULL)
                *pnTruth = nValue;
            break;
        }
        UNREFERENCED_PARAMETER(bOnCustom);
    }
    LocalFree(pn);
    return dwResult;
}
