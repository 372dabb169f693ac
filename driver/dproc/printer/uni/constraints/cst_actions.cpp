// Constraint engine: rule actions, control states, selection messages and the disabled-option warning, and
// the small lookups of the pages.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "../startup/uniglobals.h"
#include "cstentry.h"
#include "../framework/uidlgctl.h"
#include "../framework/uistopicons.h"
#include "cstpasses.h"

namespace {

// The table handle is used directly as the pointer to its first row, without a lock. It can be
// null, so callers test the result before they index it.
PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}

INT Count(void) {
    return Cst_GetItemCount(Cst_GetEvalItemTable());
}

// There is no range check here. The loops below pass indexes taken from a rule group's nFirst and
// nCount; any other caller must pass a valid rule number.
const CSTRULE* Rule(INT n) {
    return &Cst_GetRules()[n];
}

// The result -1 stands for an option that is no user paper. It differs from the 0 that PaperKind
// gives for an unknown paper, so the two do not compare as equal.
INT KindOf(DWORD dwSpecial) {
    return dwSpecial == CST_OPT_USERPAPER        ? 1
           : dwSpecial == CST_OPT_USERLONGPAPER  ? 2
           : dwSpecial == CST_OPT_USERLARGEPAPER ? 3
                                                 : -1;
}

// The paper kind of a paper number for the PaperSize (bOut FALSE) or OutPaperSize row.
INT PaperKind(BOOL bOut, INT nPaper) {
    PCMNDCDATA pDc = GetCmnDcData();
    const CSTSHEET* s = Cst_GetSheet();
    if (pDc == NULL)
        return 0;
    // Paper 256 is the Windows user-defined size, which has no list entry. Its width and length
    // are two adjacent SHORTs in the private settings, in separate places for the input and the
    // output paper.
    if (nPaper == 256) {
        const BYTE* p = (const BYTE*)s->pOemDev;
        if (p == NULL)
            return 0;
        SHORT w = 0, l = 0;
        size_t at = bOut ? offsetof(OEMDEV, sizOutUserDefPaperMM) : offsetof(OEMDEV, sizInUserDefPaperMM);
        // The settings are addressed as raw bytes here, so the values are copied out instead of
        // being read through a SHORT pointer that might be misaligned.
        memcpy(&w, p + at, 2);
        memcpy(&l, p + at + 2, 2);
        // A side of zero or less means no usable size and gives kind 0.
        return w > 0 && l > 0 ? GetUserPaperKind(pDc, (DWORD)w, (DWORD)l) : 0;
    }
    if (!Cst_IsCustomPaper(nPaper))
        return 0;
    // Any other custom paper is looked up by number in the sheet's input or output list. A number
    // the list lacks ends in the final 0.
    const CSTCUSTOMPAPER* c = bOut ? s->pOutPapers : s->pPapers;
    INT n = bOut ? s->nOutPapers : s->nPapers;
    for (INT i = 0; c != NULL && i < n; i++)
        if (c[i].nPaper == nPaper)
            return c[i].nWidth > 0 && c[i].nLength > 0
                       ? GetUserPaperKind(pDc, (DWORD)c[i].nWidth, (DWORD)c[i].nLength)
                       : 0;
    return 0;
}

} // namespace

// The row's keyword decides whether the input or the output size is classified, and the kind must
// equal the one of dwSpecial. For CST_OPT_USERLONGPAPER, for example, PaperKind has to return 2. A
// row with any other keyword gives FALSE.
BOOL Cst_IsCurrentUserPaperKind(INT nRow, DWORD dwSpecial, INT nPaper) {
    PCSTITEM p = Items();
    if (p == NULL || nRow < 0 || nRow >= Count())
        return FALSE;
    BOOL bOut = Cst_KeywordEquals32(p[nRow].szKeyword, u"OutPaperSize");
    if (!bOut && !Cst_KeywordEquals32(p[nRow].szKeyword, u"PaperSize"))
        return FALSE;
    return PaperKind(bOut, nPaper) == KindOf(dwSpecial);
}

// Tells whether both numbers mean custom papers, 256 included. The numbers may differ: the message
// checks below use this to treat two custom papers as the same selection.
BOOL Cst_IsCustomPaperPair(INT nRow, INT a, INT b) {
    PCSTITEM p = Items();
    if (p == NULL || nRow < 0 || nRow >= Count())
        return FALSE;
    if (!Cst_KeywordEquals32(p[nRow].szKeyword, u"PaperSize") &&
        !Cst_KeywordEquals32(p[nRow].szKeyword, u"OutPaperSize"))
        return FALSE;
    return (Cst_IsCustomPaper(a) || a == 256) && (Cst_IsCustomPaper(b) || b == 256);
}

// The first row with the keyword decides. When its list lacks the option the result is null, and
// later rows with the same keyword are not tried.
LPVOID Cst_FindOption(LPCWSTR pszKeyword, LPCSTR pszOption) {
    PCSTITEM p = Items();
    if (p == NULL || pszKeyword == NULL || pszOption == NULL)
        return NULL;
    for (INT i = 0; i < Count(); i++) {
        if (lstrcmpiW(p[i].szKeyword, pszKeyword) != 0)
            continue;
        for (INT k = 0; k < Cst_ListLength(p[i].pOptionList); k++) {
            PCSTOPTIONHEAD h = Cst_ListRecord(p[i].pOptionList, k);
            // A key may fill all 32 bytes without a terminator; the zeroed 33rd byte ends the copy
            // for the compare.
            CHAR szKey[33] = {};
            memcpy(szKey, h->szKey, 32);
            if (lstrcmpiA(szKey, pszOption) == 0)
                return h;
        }
        return NULL;
    }
    return NULL;
}

// Only the low 16 bits of dwCtrlId are compared. Dialog id 0 works as a wildcard that accepts a
// row belonging to at least one dialog. The result 0 means either an enabled control or no
// matching row.
INT Cst_GetItemControlState(DWORD dwDialogId, DWORD dwCtrlId, HGLOBAL hItemTable) {
    PCSTITEM p = (PCSTITEM)hItemTable;
    INT n = Cst_GetItemCount(hItemTable);
    for (INT i = 0; p != NULL && i < n; i++) {
        if (p[i].dwCtrlId != (dwCtrlId & 0xFFFFu))
            continue;
        for (UINT k = 0; k < CST_MAX_IDS; k++)
            if ((dwDialogId == 0 && p[i].adwDialogIds[k] != 0) ||
                (dwDialogId != 0 && p[i].adwDialogIds[k] == dwDialogId))
                return (INT)p[i].dwCtrlState;
    }
    return 0;
}

// A false bAllow disables the control whatever its state; otherwise a state of 0 is needed to
// enable it. The return value reports the decision, not the window's actual state.
INT Cst_EnableBoundControl(HWND hDlg, DWORD dwDialogId, DWORD dwCtrlId, HGLOBAL hItemTable, BOOL bAllow) {
    const BOOL bEnable = bAllow && Cst_GetItemControlState(dwDialogId, dwCtrlId, hItemTable) == 0;
    DlgEnableVisibleItem(hDlg, (INT)dwCtrlId, bEnable);
    return bEnable ? 1 : 0;
}

// Actions run in list order. When a gate's evaluation fails the function returns 0 at once, and
// controls disabled by earlier actions stay so. With several gates the last one's results remain
// in the out parameters.
INT Cst_RunActions(HWND hDlg, DWORD dwCtrlId, INT nRule, INT nRow, DWORD dwOptionIndex, INT* pbGate,
                   INT* pnTruth, INT* pnFirstRow) {
    const CSTRULE* r = Rule(nRule);
    for (INT a = 0; a < r->byActionCount; a++) {
        switch (r->pActions[a].nCode) {
        case CST_ACT_DISABLE:
            Cst_SetItemControls(hDlg, nRow, dwOptionIndex, dwCtrlId);
            break;
        case CST_ACT_GATE: {
            INT nTruth = 0, nFirst = -1;
            if (Cst_EvalRule(Cst_GetSheet()->dwDialogId, dwCtrlId, nRule, r->byCondCount, FALSE, &nFirst,
                             &nTruth) != CST_EVALUATED)
                return 0;
            // The outputs are written only after a successful evaluation, and each pointer may be
            // null.
            if (pbGate != NULL)
                *pbGate = 1;
            if (pnTruth != NULL)
                *pnTruth = nTruth;
            if (pnFirstRow != NULL)
                *pnFirstRow = nFirst;
            break;
        }
        default:
            break;
        }
    }
    return 1;
}

// The table ends at control id 0. Icons of controls this dialog lacks keep their values.
void Cst_ResetStopIcons(HWND hDlg, PSTOPICONINFO pIcons) {
    for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++) {
        if (!Cst_DialogHasItem(hDlg, pIcons[k].dwCtrlId))
            continue;
        pIcons[k].dwShow = 0;
        pIcons[k].dwFlags = 0;
        pIcons[k].szText[0] = 0;
    }
}

// Works in two stages: the rules first collect a state and an icon flag for each named row in
// temporary arrays, then the results are written to the rows and icons together. A row named by
// several rules is thus settled once, whatever their order.
void Cst_UpdateControlStates(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet) {
    UNREFERENCED_PARAMETER(dwCtrlId);
    PCSTITEM p = Items();
    const INT nRules = Cst_GetFileHeader()->nRules;
    if (p == NULL || nRules <= 0)
        return;
    // One slot per rule is enough, because a rule names a single row. The zero fill makes
    // "enabled" and "no icon" the starting result.
    INT* pnRows = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    INT* pnStates = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    INT* pnInfo = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    if (pnRows == NULL || pnStates == NULL || pnInfo == NULL) {
        // Any of the three allocations may have failed, so the ones that succeeded are released.
        for (INT* q : {pnRows, pnStates, pnInfo})
            if (q != NULL)
                GlobalFree((HGLOBAL)q);
        return;
    }
    Cst_ResetStopIcons(hDlg, UiGetStopIconTable());
    // Row 0 is a valid row, so a free slot is marked with -1.
    for (INT i = 0; i < nRules; i++)
        pnRows[i] = -1;
    const DEVOPTITEM* pDev = GetDevOptItemTable();
    for (DWORD kind : {CST_KIND_FORCE, CST_KIND_KEEP}) {
        CSTRULEGROUP g = Cst_GetRuleGroup(kind);
        for (INT i = g.nFirst; i < g.nFirst + g.nCount; i++) {
            const CSTRULE* r = Rule(i);
            for (INT a = 0; a < r->byActionCount; a++) {
                const DWORD dwCode = r->pActions[a].nCode;
                if (dwCode != CST_ACT_DISABLE && dwCode != CST_ACT_TIP)
                    continue;
                INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
                if (nRow < 0 || !Cst_DialogHasItem(hDlg, p[nRow].dwCtrlId))
                    continue;
                INT s = 0;
                // Finds the row's slot or takes the first free one. Rules naming rows 5, 9 and 5
                // use slots 0, 1 and 0.
                while (s < nRules && pnRows[s] != -1 && pnRows[s] != nRow)
                    s++;
                if (s >= nRules)
                    continue;
                pnRows[s] = nRow;
                // A keep rule only reserves the slot. Its row is therefore reset to 0 at the end
                // unless a force rule has set it.
                if (kind == CST_KIND_KEEP)
                    continue;
                // When the rule's item names an option, the last condition is left out: with
                // byCondCount 3, two conditions are evaluated.
                INT nConds =
                    r->Item.szOption[0] != 0 && r->byCondCount > 0 ? r->byCondCount - 1 : r->byCondCount;
                INT nTruth = 0;
                if (Cst_EvalRule(Cst_GetSheet()->dwDialogId, 0, i, nConds, FALSE, NULL, &nTruth) !=
                        CST_EVALUATED ||
                    nTruth == 0)
                    continue;
                // An option index of -1 lets every true rule count. Otherwise the rule counts only
                // if its item keyword is that of the device option with this index.
                BOOL bCounts = Cst_GetContext()->nOptionIndex == -1;
                for (INT k = 0; !bCounts && pDev != NULL && pDev[k].szKey[0] != 0; k++) {
                    if (pDev[k].nIndex != Cst_GetContext()->nOptionIndex)
                        continue;
                    WCHAR sz[32] = {};
                    MultiByteToWideChar(CP_ACP, 0, pDev[k].szKey, -1, sz, 31);
                    bCounts = Cst_KeywordEquals32(r->Item.szKeyword, sz);
                }
                // Flags are only ever set, so one true rule is enough and a later false one does
                // not undo it.
                if (bCounts)
                    (dwCode == CST_ACT_DISABLE ? pnStates : pnInfo)[s] = 1;
            }
        }
    }
    // Rows that no applicable rule names keep their state.
    PSTOPICONINFO pIcons = UiGetStopIconTable();
    // Slots are filled from the front without gaps, so the first -1 ends the list.
    for (INT s = 0; s < nRules && pnRows[s] != -1; s++) {
        p[pnRows[s]].dwCtrlState = (DWORD)pnStates[s];
        for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++)
            if (p[pnRows[s]].dwStopIconId != 0 && pIcons[k].dwCtrlId == p[pnRows[s]].dwStopIconId)
                pIcons[k].dwShow = (DWORD)pnInfo[s];
    }
    GlobalFree((HGLOBAL)pnRows);
    GlobalFree((HGLOBAL)pnStates);
    GlobalFree((HGLOBAL)pnInfo);
}

// Returns TRUE as soon as one warning rule holds for the changed item, even when no message is
// added; the text is added only if the current value is the excluded one.
BOOL Cst_CollectSelectionMessages(DWORD dwDialogId, DWORD dwCtrlId, BOOL bPrinterSheet,
                                  CSTCOLLECTION* pWarning) {
    PCSTITEM p = Items();
    if (p == NULL || dwCtrlId == 1539)
        return FALSE;
    DWORD dwChanged = Cst_FindChangedItem(dwDialogId, dwCtrlId);
    // 0xFFFF is the answer for no changed item.
    if (dwChanged == 0xFFFFu)
        return FALSE;
    const INT nChanged = (INT)dwChanged;
    BOOL bApplies = FALSE;
    CSTRULEGROUP g = Cst_GetRuleGroup(CST_KIND_EXCLUDE);
    for (INT i = g.nFirst; i < g.nFirst + g.nCount; i++) {
        const CSTRULE* r = Rule(i);
        for (INT a = 0; a < r->byActionCount; a++) {
            if (r->pActions[a].nCode != CST_ACT_WARN ||
                Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i) != nChanged)
                continue;
            INT nTruth = 0;
            if (Cst_EvalRule(dwDialogId, dwCtrlId, i, r->byCondCount, FALSE, NULL, &nTruth) !=
                    CST_EVALUATED ||
                nTruth == 0)
                continue;
            // Set before the field and option checks, which decide only about the message.
            bApplies = TRUE;
            if (p[nChanged].pField == NULL)
                continue;
            DWORD dwIndex = Cst_FindOptionIndex(r->Target.szOption, nChanged);
            if (dwIndex == CST_OPT_NOTFOUND)
                continue;
            INT f = Cst_ReadField(p[nChanged].pField, nChanged);
            // A user-paper option has no fixed number. The current value f stands for it when its
            // paper is of that kind; otherwise f + 1 makes the equality test fail.
            INT v = Cst_IsUserPaperSpecial(dwIndex)
                        ? (Cst_IsCurrentUserPaperKind(nChanged, dwIndex, f) ? f : f + 1)
                        : Cst_GetOptionValue(nChanged, dwIndex);
            if (v == f || Cst_IsCustomPaperPair(nChanged, v, f))
                Cst_AddMessage(pWarning, GetCstMessageStrTable(), r->pActions[a].nArg);
        }
    }
    return bApplies;
}

// Reports at most one conflict: the first rule whose disabled option is the value just chosen
// shows the warning, rebinds the sheet and ends the search with TRUE.
BOOL Cst_WarnDisabledSelections(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, CSTCOLLECTION* pWarning) {
    PCSTITEM p = Items();
    if (p == NULL)
        return FALSE;
    const DWORD dwDialogId = Cst_GetSheet()->dwDialogId;
    CSTRULEGROUP g = Cst_GetRuleGroup(CST_KIND_EXCLUDE);
    for (INT i = g.nFirst; i < g.nFirst + g.nCount; i++) {
        const CSTRULE* r = Rule(i);
        INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
        if (nRow < 0)
            continue;
        DWORD dwIndex = Cst_FindOptionIndex(r->Target.szOption, nRow);
        // These markers name no single list record that could be disabled.
        if (dwIndex == CST_OPT_NOTFOUND || dwIndex == CST_OPT_EMPTY || dwIndex == CST_OPT_DEFAULTPAPER)
            continue;
        if (Cst_IsUserPaperSpecial(dwIndex)) {
            if (!Cst_KeywordEquals32(p[nRow].szKeyword, u"PaperSize") &&
                !Cst_KeywordEquals32(p[nRow].szKeyword, u"OutPaperSize"))
                continue;
            // The record of the document's paper stands for the user-paper option.
            INT nPaper = p[nRow].pField != NULL ? Cst_ReadField(p[nRow].pField, nRow) : -1;
            // Reset first, so a paper without a record in the list is skipped instead of using the
            // special value as an index.
            dwIndex = CST_OPT_NOTFOUND;
            for (INT k = 0; k < Cst_ListLength(p[nRow].pOptionList); k++)
                if (Cst_ListRecord(p[nRow].pOptionList, k)->nValue == nPaper) {
                    dwIndex = (DWORD)k;
                    break;
                }
            if (dwIndex == CST_OPT_NOTFOUND)
                continue;
        }
        // Guards the record access below against an index past the list's end.
        if (dwIndex >= (DWORD)Cst_ListLength(p[nRow].pOptionList))
            continue;
        PCSTOPTIONHEAD h = Cst_ListRecord(p[nRow].pOptionList, (INT)dwIndex);
        if (h == NULL || h->dwDisabled == 0)
            continue;
        // Only the item the user has just changed can raise the warning; a disabled value in
        // another row is passed over.
        if (Cst_FindChangedItem(dwDialogId, dwCtrlId) != (DWORD)nRow || p[nRow].pField == NULL)
            continue;
        INT v = h->nValue, f = Cst_ReadField(p[nRow].pField, nRow);
        if (v == f || Cst_IsCustomPaperPair(nRow, v, f)) {
            Cst_ShowWarning(hDlg, pWarning);
            Cst_RebindSheet();
            return TRUE;
        }
    }
    return FALSE;
}
