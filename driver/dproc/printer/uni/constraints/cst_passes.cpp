// Constraint engine: the passes of one evaluation over the settings: forced values, option marks, control
// states, the collected messages, and the order in which one call runs them. What needs the dialog's windows
// (showing a value in a control, enabling controls, the boxes) is kept in cst_window.cpp.
#include <windows.h>

#include <string.h>

#include "../startup/uniglobals.h"
#include "cstentry.h"
#include "cstbuiltin.h"
#include "../framework/uiopthints.h"
#include "cstpasses.h"
#include "cstsecure.h"
#include "uiframework_rules.h"

namespace {

// The list of option records whose disabled mark a rule set (no duplicates).
LPVOID* s_ppFlagged = NULL;
// Entries in use; the ones from here up to s_nFlaggedRoom are allocated but hold nothing valid.
INT s_nFlagged = 0;
INT s_nFlaggedRoom = 0;

PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}

// Does no check of its own: callers first make sure that Cst_GetRules() is not NULL and take n
// from a rule group.
const CSTRULE* Rule(INT n) {
    return &Cst_GetRules()[n];
}

} // namespace

// ---- Flagged options --------------------------------------------------------------------------------------
void Cst_FlaggedClear(void) {
    // Only the count is reset. The block stays allocated, so the next evaluation fills it again
    // without a new allocation.
    s_nFlagged = 0;
}

INT Cst_FlaggedCount(void) {
    return s_nFlagged;
}

// Returns TRUE when the record is in the list afterwards, whether it was added now or earlier, and
// FALSE only when the list could not grow. The list holds bare pointers and does not own the
// records.
BOOL Cst_FlaggedAdd(LPVOID pRecord) {
    for (INT i = 0; i < s_nFlagged; i++)
        if (s_ppFlagged[i] == pRecord)
            return TRUE;
    if (s_nFlagged == s_nFlaggedRoom) {
        // Room grows 64, 128, 256 and so on, so the 65th record triggers the first copy.
        INT nRoom = s_nFlaggedRoom == 0 ? 64 : s_nFlaggedRoom * 2;
        // The new block is obtained before the old one is released, so a failed allocation leaves
        // the list as it was. GPTR gives fixed memory, which is why the pointer itself can be
        // passed to GlobalFree as the handle.
        LPVOID* p = (LPVOID*)GlobalAlloc(GPTR, (SIZE_T)nRoom * sizeof(LPVOID));
        if (p == NULL)
            return FALSE;
        if (s_ppFlagged != NULL) {
            memcpy(p, s_ppFlagged, (SIZE_T)s_nFlagged * sizeof(LPVOID));
            GlobalFree((HGLOBAL)s_ppFlagged);
        }
        s_ppFlagged = p;
        s_nFlaggedRoom = nRoom;
    }
    s_ppFlagged[s_nFlagged++] = pRecord;
    return TRUE;
}

BOOL Cst_FlaggedHas(LPCVOID pRecord) {
    for (INT i = 0; i < s_nFlagged; i++)
        if (s_ppFlagged[i] == pRecord)
            return TRUE;
    return FALSE;
}

void Cst_FlaggedFree(void) {
    if (s_ppFlagged != NULL)
        GlobalFree((HGLOBAL)s_ppFlagged);
    // Pointer, count and room go back to zero together, so a later Cst_FlaggedAdd starts again
    // with a fresh block.
    s_ppFlagged = NULL;
    s_nFlagged = s_nFlaggedRoom = 0;
}

// ---- Messages ---------------------------------------------------------------------------------------------
void Cst_CollectionReset(CSTCOLLECTION* pCollection) {
    memset(pCollection, 0, sizeof(*pCollection));
}

// Appends message nMessage to the collected text once per collection. Returns FALSE for a bad
// number or one already collected. A table that is NULL or cannot be locked still counts as added,
// with an empty piece.
BOOL Cst_AddMessage(CSTCOLLECTION* pCollection, HGLOBAL hTable, INT nMessage) {
    // Numbers outside the table name nothing.
    if (pCollection == NULL || nMessage < 0 || nMessage >= (INT)MSGSTR_ENTRIES)
        return FALSE;
    for (INT i = 0; i < pCollection->nNumbers; i++)
        if (pCollection->anNumbers[i] == nMessage)
            return FALSE;
    if (pCollection->nNumbers < CST_COLLECTION_NUMBERS)
        pCollection->anNumbers[pCollection->nNumbers++] = nMessage;
    WCHAR szPiece[CST_PIECE_CHARS + 1] = {};
    // The table is one block of fixed-width entries of MSGSTR_CHARS characters each, so message 3
    // starts at character 3 * MSGSTR_CHARS.
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    if (pTable != NULL) {
        INT n = 0;
        // Copies up to the terminator, the entry width or the end of the piece, whichever comes
        // first. An entry that fills its whole width has no terminator, so the width limit keeps
        // the copy out of the next entry.
        auto put = [&](LPCWSTR s) {
            for (INT k = 0; k < (INT)MSGSTR_CHARS && s[k] != 0 && n < CST_PIECE_CHARS; k++)
                szPiece[n++] = s[k];
        };
        // Entry 1 of the table is the lead text. It goes in front of the first message of a
        // collection only. It is expanded in a local copy because the expansion works in place and
        // must not alter the shared table.
        if (!pCollection->bLeadDone) {
            WCHAR szLead[MSGSTR_CHARS + 1] = {};
            memcpy(szLead, pTable + MSGSTR_CHARS, (MSGSTR_CHARS - 1) * sizeof(WCHAR));
            UiExpandNewlineEscapes(szLead);
            put(szLead);
        }
        put(pTable + (SIZE_T)nMessage * MSGSTR_CHARS);
        szPiece[n] = 0;
        GlobalUnlock(hTable);
    }
    pCollection->bLeadDone = TRUE;
    UiAppendLine(pCollection->szText, CST_MESSAGE_CHARS, szPiece);
    return TRUE;
}

// ---- Forced values ----------------------------------------------------------------------------------------
INT Cst_CollectForcedValues(DWORD dwDialogId, DWORD dwCtrlId, BOOL bPrinterSheet, INT* pnForced,
                            CSTCOLLECTION* pQuestion, BOOL bShowMessages, BOOL bChanged) {
    PCSTITEM p = Items();
    const INT nRules = Cst_GetFileHeader()->nRules;
    if (p == NULL || Cst_GetRules() == NULL || pnForced == NULL)
        return 0;
    INT nAdded = 0;
    for (DWORD kind : {CST_KIND_FORCE, CST_KIND_KEEP}) {
        CSTRULEGROUP g = Cst_GetRuleGroup(kind);
        for (INT i = g.nFirst; i < g.nFirst + g.nCount && i < nRules; i++) {
            if (kind == CST_KIND_KEEP)
                continue; // never evaluated: counts as false
            INT nTruth = 0;
            if (Cst_EvalRule(dwDialogId, dwCtrlId, i, Rule(i)->byCondCount, bChanged, NULL, &nTruth) !=
                    CST_EVALUATED ||
                nTruth == 0)
                continue;
            INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
            if (nRow < 0 || p[nRow].pField == NULL)
                continue;
            DWORD dwIndex = Cst_FindOptionIndex(Rule(i)->Target.szOption, nRow);
            if (dwIndex == CST_OPT_NOTFOUND || dwIndex == CST_OPT_EMPTY || Cst_IsUserPaperSpecial(dwIndex))
                continue;
            INT v = Cst_GetOptionValue(nRow, dwIndex);
            if (v == (INT)CST_OPT_NOVALUE || v == (INT)CST_OPT_NOLIST_VALUE)
                continue;
            // The setting already has the wanted value, so there is nothing to force or ask. This
            // also withdraws a value that an earlier rule left on the same row.
            if (v == Cst_ReadField(p[nRow].pField, nRow)) {
                p[nRow].nForcedValue = -1;
                continue;
            }
            // A row has one waiting value, so the last rule wins. If rules 4 and 7 force one row
            // to 2 and then 3, both flags are set and 3 is kept; applying rule 4 writes 3, and
            // rule 7 then finds -1 and only clears its flag.
            p[nRow].nForcedValue = v;
            pnForced[i] = 1;
            // Without messages the value is still forced, only silently: the flag above is already
            // set and the return value stays 0.
            if (!bShowMessages)
                continue;
            for (INT a = 0; a < Rule(i)->byActionCount; a++) {
                if (Rule(i)->pActions[a].nCode != CST_ACT_CHANGE)
                    continue;
                Cst_AddMessage(pQuestion, GetChgMessageStrTable(), Rule(i)->pActions[a].nArg);
                nAdded = 1;
            }
        }
    }
    return nAdded;
}

// Writes the value waiting on the row, if the rule's flag is set, and then uses up both the value
// and the flag. Returns 0 only when a value was written to a row whose control type lies outside
// CST_CTRL_COMBO to CST_CTRL_CHECK.
INT Cst_ApplyForcedValue(HWND hDlg, INT nRow, INT* pnForcedFlag) {
    if (pnForcedFlag == NULL || *pnForcedFlag != 1)
        return 1;
    PCSTITEM p = Items();
    INT nResult = 1;
    if (p != NULL && nRow >= 0 && nRow < Cst_GetItemCount(Cst_GetEvalItemTable()) &&
        p[nRow].nForcedValue != -1) {
        INT v = p[nRow].nForcedValue;
        Cst_WriteField(nRow, p[nRow].pField, v);
        DWORD t = p[nRow].dwCtrlType;
        if (t < CST_CTRL_COMBO || t > CST_CTRL_CHECK)
            nResult = 0;
        // The field is written in any case; the control is refreshed only when no single option is
        // being worked on and this dialog actually contains the control.
        if (Cst_GetContext()->nOptionIndex == -1 && Cst_DialogHasItem(hDlg, p[nRow].dwCtrlId)) {
            // An edit's change handler that finds the bit does not run the engine again for this change.
            if (t == CST_CTRL_NUMBER && Cst_GetSheet()->pdwFlags != NULL) {
                DWORD dw = 0;
                memcpy(&dw, Cst_GetSheet()->pdwFlags, sizeof(dw));
                dw |= 0x80u;
                memcpy(Cst_GetSheet()->pdwFlags, &dw, sizeof(dw));
            }
            Cst_ShowForcedValue(hDlg, nRow, v);
        }
        // -1 means that no value is waiting. Clearing it here keeps a second rule on the same row
        // from writing again.
        p[nRow].nForcedValue = -1;
    }
    *pnForcedFlag = 0;
    return nResult;
}

// ---- Option marks -----------------------------------------------------------------------------------------
INT Cst_MarkOption(CSTMARKS* pMarks, INT nRow, DWORD dwOptionIndex, INT nTruth) {
    PCSTITEM p = Items();
    if (pMarks == NULL || p == NULL || nRow < 0)
        return 1;
    INT s = 0;
    // Stops at the slot of this row and option or at the first unused one (-1). Slots fill from
    // the front without gaps, so an unused slot proves the pair is new. Each call takes at most
    // one slot, so one slot per rule is enough.
    while (s < pMarks->nSlots && !(pMarks->pnRows[s] == -1 ||
                                   (pMarks->pnRows[s] == nRow && pMarks->pdwOptions[s] == dwOptionIndex)))
        s++;
    if (s >= pMarks->nSlots)
        return 1;
    pMarks->pnRows[s] = nRow;
    pMarks->pdwOptions[s] = dwOptionIndex;
    // A false rule never lowers the mark. If rule 5 is true and rule 9 false for the same option,
    // the slot keeps the value of rule 5 and the option stays disabled, whatever the order of the
    // two.
    if (nTruth != 0)
        pMarks->pnMarks[s] = nTruth;
    // A special index stands for a kind of user paper and not for a position in the list, so it
    // must not reach the record lookup below.
    if (Cst_IsUserPaperSpecial(dwOptionIndex)) {
        Cst_SetUserPaperMarks(nRow, dwOptionIndex, pMarks->pnMarks[s]);
        return 1;
    }
    // Only a record of the list is marked: no list, or an index past its end, marks nothing.
    LPVOID pList = p[nRow].pOptionList;
    if (pList == NULL || dwOptionIndex >= (DWORD)Cst_ListLength(pList))
        return 1;
    PCSTOPTIONHEAD h = Cst_ListRecord(pList, (INT)dwOptionIndex);
    if (h == NULL)
        return 1;
    // Zero is written too, which enables an option again when its rules no longer hold.
    h->dwDisabled = pMarks->pnMarks[s] != 0 ? 1u : 0u;
    Cst_FlaggedAdd(h);
    return 1;
}

// Carries a mark over to each user-defined paper in the list that matches dwSpecial. Rows other
// than the two paper size settings are left alone.
void Cst_SetUserPaperMarks(INT nRow, DWORD dwSpecial, INT nMark) {
    PCSTITEM p = Items();
    if (p == NULL || nRow < 0)
        return;
    const BOOL bOut = Cst_KeywordEquals32(p[nRow].szKeyword, u"OutPaperSize");
    if (!bOut && !Cst_KeywordEquals32(p[nRow].szKeyword, u"PaperSize"))
        return;
    const INT nLength = Cst_ListLength(p[nRow].pOptionList);
    for (INT i = 0; i < nLength; i++) {
        PCSTOPTIONHEAD h = Cst_ListRecord(p[nRow].pOptionList, i);
        INT nPaper = h->nValue;
        if (nPaper != 256 && !Cst_IsCustomPaper(nPaper))
            continue;
        if (Cst_IsCurrentUserPaperKind(nRow, dwSpecial, nPaper))
            h->dwDisabled = (DWORD)nMark;
    }
}

// ---- One evaluation ---------------------------------------------------------------------------------------
DWORD Cst_EvaluateRules(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, BOOL bShowMessages, BOOL bChanged) {
    const DWORD dwDialogId = Cst_GetSheet()->dwDialogId;
    const INT nRules = Cst_GetFileHeader()->nRules;
    PCSTITEM p = Items();
    DWORD dwResult = 199;
    if (!bChanged)
        Cst_FlaggedClear();
    Cst_ResetBuiltinMarks(hDlg);
    if (p == NULL || nRules <= 0 || Cst_GetRules() == NULL)
        return dwResult;
    // GPTR zeroes the memory, so no rule starts flagged as forced and each mark starts as not
    // disabled.
    INT* pnForced = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    CSTMARKS marks = {};
    marks.nSlots = nRules;
    marks.pnRows = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    marks.pdwOptions = (DWORD*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(DWORD));
    marks.pnMarks = (INT*)GlobalAlloc(GPTR, (SIZE_T)nRules * sizeof(INT));
    CSTCOLLECTION* pWarning = (CSTCOLLECTION*)GlobalAlloc(GPTR, sizeof(CSTCOLLECTION));
    CSTCOLLECTION* pQuestion = (CSTCOLLECTION*)GlobalAlloc(GPTR, sizeof(CSTCOLLECTION));
    if (pnForced == NULL || marks.pnRows == NULL || marks.pdwOptions == NULL || marks.pnMarks == NULL ||
        pWarning == NULL || pQuestion == NULL) {
        // Zero slots switches off both blocks below, so after a failed allocation control goes
        // straight to the frees and 199 is returned.
        marks.nSlots = 0;
    }
    for (INT i = 0; i < marks.nSlots; i++) {
        marks.pnRows[i] = -1;
        marks.pdwOptions[i] = 0xFFFFFFFFu;
    }
    BOOL bDone = FALSE;
    if (marks.nSlots > 0 && bChanged) {
        // Both checks run before either result is used, so the warning can hold the texts of both.
        // Nothing has been forced at this point, so a refusal leaves no forced values to take
        // back.
        BOOL bApplies = Cst_CollectSelectionMessages(dwDialogId, dwCtrlId, bPrinterSheet, pWarning);
        BOOL bRefused = Cst_CheckBuiltinOptionRules(hDlg, dwCtrlId, TRUE, pWarning);
        if (bApplies && Cst_WarnDisabledSelections(hDlg, dwCtrlId, bPrinterSheet, pWarning)) {
            dwResult = 101;
            bDone = TRUE;
        } else if (bRefused) {
            Cst_ShowWarning(hDlg, pWarning);
            Cst_RebindSheet();
            dwResult = 101;
            bDone = TRUE;
        }
    }
    if (marks.nSlots > 0 && !bDone) {
        if (!bChanged) {
            Cst_ApplyFixedSettings(hDlg, dwCtrlId);
            Cst_ClearBookletPosterMarks();
        }
        // From here the order matters: collect the values, ask, and only then write.
        BOOL bAsk = Cst_CollectForcedValues(dwDialogId, dwCtrlId, bPrinterSheet, pnForced, pQuestion,
                                            bShowMessages, bChanged);
        CSTFORCEDSTATE* pList1 = NULL;
        BOOL bApply1 = FALSE;
        // The secure print rules are checked only for a change made in one of their own controls;
        // otherwise pList1 stays NULL. They add to the same pQuestion, so the user answers one box
        // for both sources.
        BOOL bSecure = bChanged && Cst_IsSecurePrintControl(dwCtrlId) &&
                       Cst_CheckSecurePrintRules(hDlg, dwCtrlId, &pList1, pQuestion, bShowMessages, &bApply1);
        BOOL bDeclined = FALSE;
        if (bChanged && (bAsk || bSecure)) {
            bDeclined = !Cst_AskChangeQuestion(hDlg, pQuestion);
            Cst_RebindSheet();
        }
        if (bDeclined) {
            // Declined: nothing is written; the finishing positions forget what they were to take.
            dwResult = 100;
            // The remembered rows are those of the table they were found in: each is checked against the
            // table the evaluation uses before it is written.
            const INT nCount = Cst_GetItemCount(Cst_GetEvalItemTable());
            const struct {
                INT nRow;
                LPCWSTR pszKeyword;
            } aFinishing[2] = {{Cst_GetRememberedRow(CST_ROW_STAPLE_OP), u"Staple_op"},
                               {Cst_GetRememberedRow(CST_ROW_HOLEPUNCH_OP), u"HolePunch_op"}};
            for (const auto& r : aFinishing)
                if (r.nRow > 0 && r.nRow < nCount && lstrcmpiW(p[r.nRow].szKeyword, r.pszKeyword) == 0)
                    p[r.nRow].nForcedValue = -1;
            if (dwCtrlId == 1159) {
                PCSTOPTIONHEAD h = (PCSTOPTIONHEAD)Cst_FindOption(u"PerPageSetting", "PerPageList1");
                if (h != NULL)
                    h->dwDisabled = 0;
            }
        } else {
            // Repeats the row and option lookup of the collecting pass. Rules that were false
            // there have a zero flag, and Cst_ApplyForcedValue returns at once for them.
            CSTRULEGROUP force = Cst_GetRuleGroup(CST_KIND_FORCE);
            for (INT i = force.nFirst; i < force.nFirst + force.nCount; i++) {
                INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
                DWORD dwIndex =
                    nRow >= 0 ? Cst_FindOptionIndex(Rule(i)->Target.szOption, nRow) : CST_OPT_NOTFOUND;
                if (dwIndex == CST_OPT_NOTFOUND || Cst_IsUserPaperSpecial(dwIndex))
                    continue;
                Cst_ApplyForcedValue(hDlg, nRow, &pnForced[i]);
            }
            if (bApply1)
                Cst_ApplyForcedStates(hDlg, dwCtrlId, pList1);
            BOOL bApply2 = FALSE;
            // Built only after the rule values and the first list have been applied, so it starts
            // from the settings as they now stand.
            CSTFORCEDSTATE* pList2 = Cst_BuildHostForcedStates(hDlg, dwCtrlId, &bApply2);
            if (bApply2)
                Cst_ApplyForcedStates(hDlg, dwCtrlId, pList2);
            Cst_FreeForcedStates(pList2);
            Cst_ResetDialogHints();
            // Control states and the actions below come after all forced values, so that they
            // follow the final settings and not those before the change.
            Cst_UpdateControlStates(hDlg, dwCtrlId, bPrinterSheet);
            for (INT i = force.nFirst; i < force.nFirst + force.nCount; i++) {
                INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
                if (nRow < 0 || !Cst_DialogHasItem(hDlg, p[nRow].dwCtrlId))
                    continue;
                DWORD dwIndex = Cst_FindOptionIndex(Rule(i)->Target.szOption, nRow);
                if (dwIndex == CST_OPT_NOTFOUND || Cst_IsUserPaperSpecial(dwIndex))
                    continue;
                Cst_RunActions(hDlg, dwCtrlId, i, nRow, dwIndex, NULL, NULL, NULL);
            }
            Cst_SetOverlayPageMarks(hDlg, dwCtrlId);
            UiOptHintFreeAll();
            CSTRULEGROUP ex = Cst_GetRuleGroup(CST_KIND_EXCLUDE);
            // Unlike the force passes, this one lets user paper indexes through, because
            // Cst_MarkOption handles them. False rules are passed on as well, since that is what
            // clears a mark left by an earlier evaluation.
            for (INT i = ex.nFirst; i < ex.nFirst + ex.nCount; i++) {
                INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
                if (nRow < 0)
                    continue;
                DWORD dwIndex = Cst_FindOptionIndex(Rule(i)->Target.szOption, nRow);
                if (dwIndex == CST_OPT_NOTFOUND)
                    continue;
                INT nTruth = 0;
                if (Cst_EvalRule(dwDialogId, dwCtrlId, i, Rule(i)->byCondCount, FALSE, NULL, &nTruth) ==
                    CST_EVALUATED)
                    Cst_MarkOption(&marks, nRow, dwIndex, nTruth);
            }
            CSTRULEGROUP tips = Cst_GetRuleGroup(CST_KIND_TIP);
            for (INT i = tips.nFirst; i < tips.nFirst + tips.nCount; i++) {
                INT nFirstRow = -1, nTruth = 0, bGate = 0;
                // The rule's actions report back whether the tips apply at all (bGate), the truth
                // of the rule and the first row concerned.
                Cst_RunActions(hDlg, dwCtrlId, i, 0, 0, &bGate, &nTruth, &nFirstRow);
                if (bGate)
                    Cst_RecordTips(hDlg, i, nFirstRow, nTruth);
            }
            // The built-in rules run a second time on a change, now without a collection for
            // messages and after the file's own rules have set their marks.
            Cst_CheckBuiltinOptionRules(hDlg, dwCtrlId, FALSE, NULL);
            Cst_LockFixedSettings(hDlg, dwCtrlId);
            Cst_ShowStopIcons(hDlg, NULL, dwCtrlId, bPrinterSheet, UiGetStopIconTable());
            // Comes last, so the repaint shows the final marks, locks and icons.
            Cst_InvalidateDialog(hDlg);
        }
        Cst_FreeForcedStates(pList1);
    }
    // Each block is tested on its own because any one of the allocations may have failed while the
    // others succeeded.
    if (pnForced != NULL)
        GlobalFree((HGLOBAL)pnForced);
    if (marks.pnRows != NULL)
        GlobalFree((HGLOBAL)marks.pnRows);
    if (marks.pdwOptions != NULL)
        GlobalFree((HGLOBAL)marks.pdwOptions);
    if (marks.pnMarks != NULL)
        GlobalFree((HGLOBAL)marks.pnMarks);
    if (pWarning != NULL)
        GlobalFree((HGLOBAL)pWarning);
    if (pQuestion != NULL)
        GlobalFree((HGLOBAL)pQuestion);
    return dwResult;
}
