// Constraint engine: the tips of the table rules: a line for each stop icon whose forcing rule holds, and the
// per-option hints beside the options an excluding rule made unavailable.
#include <windows.h>

#include <string.h>

#include "../framework/uiopthints.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbuiltin.h"
#include "cstpasses.h"

namespace {

// Turns the table rules that currently hold into text for the user. The collector walks the
// forcing and excluding rules, evaluates those with a tip action and appends the action's message
// either to a matching stop icon or to the hint of a disabled option, then runs the built-in
// rules. The display function calls the collector first and then draws each icon the dialog has
// and attaches its text. Both work on the caller's icon array, which ends at an entry with control
// id 0, and the collector relies on icon visibility and option marks that were set beforehand.
#define CST_REMEMBERED_TIPS 20
#define CST_TIP_LINE_CHARS 701

// The output is emptied first, so a missing table or an entry out of range yields an empty string.
// A negative number cast to UINT becomes very large and is refused by the same test. The copy
// limit includes the terminator.
void Copy(LPWSTR pszOut, INT cchOut, LPCWSTR pTable, UINT nEntry) {
    pszOut[0] = 0;
    if (pTable == NULL || nEntry >= MSGSTR_ENTRIES)
        return;
    lstrcpynW(pszOut, GetMsgStrEntry(pTable, nEntry),
              cchOut < (INT)MSGSTR_CHARS ? cchOut : (INT)MSGSTR_CHARS);
}

} // namespace

INT Cst_CollectRuleTips(HWND hDlg, DWORD dwCtrlId, BOOL bPrinterSheet, PSTOPICONINFO pIcons) {
    PCSTITEM p = (PCSTITEM)Cst_GetEvalItemTable();
    HGLOBAL hTable = GetToolChipStrTable();
    // The lock is held until the end because Copy reads straight from the table. With no table the
    // walk still runs, but the copied texts are empty.
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    INT nIcons = 0;
    while (pIcons != NULL && pIcons[nIcons].dwCtrlId != 0)
        nIcons++;
    // A grid with a row of 20 message numbers for each icon; the row of icon 2 starts at element
    // 40. It stays null when icons, item table or rules are missing, and that skips the whole rule
    // walk.
    INT* pnTips = pIcons != NULL && p != NULL && Cst_GetRules() != NULL
                      ? (INT*)GlobalAlloc(GPTR, ((SIZE_T)nIcons + 1) * CST_REMEMBERED_TIPS * sizeof(INT))
                      : NULL;
    // Zeroed memory matters here: these are the fill counts of the rows and must start at 0.
    INT* pnCounts = pnTips != NULL ? (INT*)GlobalAlloc(GPTR, ((SIZE_T)nIcons + 1) * sizeof(INT)) : NULL;
    if (pnTips != NULL && pnCounts != NULL) {
        for (DWORD dwKind : {CST_KIND_FORCE, CST_KIND_EXCLUDE, CST_KIND_KEEP}) {
            CSTRULEGROUP g = Cst_GetRuleGroup(dwKind);
            for (INT i = g.nFirst; i < g.nFirst + g.nCount; i++) {
                const CSTRULE& r = Cst_GetRules()[i];
                for (INT a = 0; a < r.byActionCount; a++) {
                    if (r.pActions[a].nCode != CST_ACT_TIP)
                        continue;
                    // The rule's item must have a row in the table and its control must exist in
                    // this dialog; otherwise there is nothing to attach the tip to.
                    const INT nRow = Cst_GetRuleItemRow(Cst_GetEvalItemTable(), bPrinterSheet, i);
                    if (nRow < 0 || !Cst_DialogHasItem(hDlg, p[nRow].dwCtrlId))
                        continue;
                    // A forcing rule that names an item option is evaluated with one condition
                    // fewer, so 3 conditions become 2. An excluding rule passes its full count.
                    INT nConds = r.byCondCount;
                    if (dwKind != CST_KIND_EXCLUDE && r.Item.szOption[0] != 0 && nConds > 0)
                        nConds--;
                    // Kind 1025 is never evaluated here.
                    if (dwKind == CST_KIND_KEEP)
                        continue;
                    INT nTruth = 0;
                    // Both results count: the rule must have been evaluated, and its outcome must
                    // be non-zero.
                    if (Cst_EvalRule(Cst_GetSheet()->dwDialogId, dwCtrlId, i, nConds, FALSE, NULL, &nTruth) !=
                            CST_EVALUATED ||
                        nTruth == 0)
                        continue;
                    const INT n = r.pActions[a].nArg;
                    if (dwKind == CST_KIND_FORCE) {
                        for (INT k = 0; k < nIcons; k++) {
                            STOPICONINFO& icon = pIcons[k];
                            // The icon is found through the row's dwStopIconId rather than the
                            // row's own control, and a hidden icon collects no text.
                            if (icon.dwCtrlId != p[nRow].dwStopIconId || icon.dwShow == 0)
                                continue;
                            INT* pn = pnTips + (SIZE_T)k * CST_REMEMBERED_TIPS;
                            BOOL bThere = FALSE;
                            // Several rules can lead to the same icon with the same message, so
                            // the message number is looked up before the text is added a second
                            // time.
                            for (INT t = 0; t < pnCounts[k] && !bThere; t++)
                                bThere = pn[t] == n;
                            if (bThere)
                                continue;
                            WCHAR szLine[CST_TIP_LINE_CHARS] = {};
                            // Bit 0 of dwFlags records that this icon already has the lead text,
                            // entry 1. The first tip carries it in front and later ones stand
                            // alone. The bit lives in the caller's array and is not cleared here.
                            if ((icon.dwFlags & 1u) == 0) {
                                Copy(szLine, CST_TIP_LINE_CHARS, pTable, 1);
                                UiExpandNewlineEscapes(szLine);
                                icon.dwFlags |= 1u;
                            }
                            WCHAR szTip[MSGSTR_CHARS] = {};
                            Copy(szTip, MSGSTR_CHARS, pTable, (UINT)n);
                            // The tip follows the lead text in the same buffer and is cut to the
                            // space left. After a lead of 100 characters, 601 remain, terminator
                            // included.
                            const INT nUsed = lstrlenW(szLine);
                            lstrcpynW(szLine + nUsed, szTip, CST_TIP_LINE_CHARS - nUsed);
                            UiAppendLine(icon.szText, UI_STOPICON_TEXT_CHARS, szLine);
                            // The bound keeps the write inside this icon's row; a tip beyond the
                            // twentieth is still shown but not remembered.
                            if (pnCounts[k] < CST_REMEMBERED_TIPS)
                                pn[pnCounts[k]++] = n;
                        }
                    } else {
                        for (INT o = 0; o < Cst_ListLength(p[nRow].pOptionList); o++) {
                            PCSTOPTIONHEAD h = Cst_ListRecord(p[nRow].pOptionList, o);
                            WCHAR szName[33] = {};
                            // The key may use all 32 bytes without a terminator, so the zeroed
                            // 33rd character ends the string before it is converted.
                            CHAR szKey[33] = {};
                            memcpy(szKey, h->szKey, 32);
                            MultiByteToWideChar(CP_ACP, 0, szKey, -1, szName, 33);
                            // The option must be the one this rule excludes and must already be
                            // marked disabled; a rule that holds does not give a hint to an
                            // available option.
                            if (h->dwDisabled == 0 || !Cst_KeywordEquals32(szName, r.Item.szOption))
                                continue;
                            // An existing hint is reused, so the tips of several rules gather
                            // under one option. A new one is added only when none is found, and if
                            // that fails the tip is dropped.
                            LPWSTR pszHint = UiOptHintFind((INT)p[nRow].dwCtrlId, h->nValue);
                            if (pszHint == NULL)
                                pszHint =
                                    UiOptHintAdd((INT)p[nRow].dwCtrlId, h->nValue, UI_STOPICON_TEXT_CHARS);
                            if (pszHint == NULL)
                                continue;
                            WCHAR szTip[MSGSTR_CHARS] = {};
                            Copy(szTip, MSGSTR_CHARS, pTable, (UINT)n);
                            UiAppendLine(pszHint, UI_STOPICON_TEXT_CHARS, szTip);
                        }
                    }
                }
            }
        }
    }
    // The blocks are released separately because the second allocation can fail after the first
    // succeeded.
    if (pnTips != NULL)
        GlobalFree((HGLOBAL)pnTips);
    if (pnCounts != NULL)
        GlobalFree((HGLOBAL)pnCounts);
    if (pTable != NULL)
        GlobalUnlock(hTable);
    // The built-in rules run even when the walk above was skipped, and their result alone is
    // returned.
    return Cst_ApplyBuiltinRules(hDlg, pIcons);
}

void Cst_ShowStopIcons(HWND hDlg, HWND hToolTip, DWORD dwCtrlId, BOOL bPrinterSheet, PSTOPICONINFO pIcons) {
    UNREFERENCED_PARAMETER(hToolTip);
    // Collection has to finish before the loop, since the loop passes each icon's szText on as its
    // tooltip text.
    Cst_CollectRuleTips(hDlg, dwCtrlId, bPrinterSheet, pIcons);
    for (INT k = 0; pIcons != NULL && pIcons[k].dwCtrlId != 0; k++) {
        // The array may list icons that this dialog lacks; they are passed over without ending the
        // loop.
        if (!Cst_DialogHasItem(hDlg, pIcons[k].dwCtrlId))
            continue;
        ReqDrawStopInfoIcon(hDlg, (INT)pIcons[k].dwCtrlId, NULL, pIcons);
        HintAddStopIconTip(hDlg, pIcons[k].hToolTip, pIcons[k].szText, pIcons, k);
    }
}
