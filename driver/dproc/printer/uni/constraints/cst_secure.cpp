// Constraint engine: the finishing-change, host and secure-print rules: the questions a change raises with
// the settings it pulls along (forced-state list 1), the states the hosting process and connection need in
// every evaluation (forced-state list 2), and how a list is applied to the settings and the dialog's
// controls.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "../devmode/devmode.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbuiltin.h"
#include "cstentry.h"
#include "cstneighbours.h"
#include "cstsecure.h"

namespace {

// The engine's item table as typed rows. It can be NULL, which the two list builders test before
// they go on; row numbers used in this code index it.
PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}


// The conflict record of a staple or punch position on an edge, when the device library lets it apply.
DWORD ChangeOf(const CMNDCFINISHOPTION* p, INT nValue, INT nEdge, INT* pnSubstitute) {
    // Edges 15, 16 and 17 pick aBind[0], aBind[1] and aBind[2], so edge 16 reads aBind[1]. Any
    // other edge counts as no conflict and leaves *pnSubstitute alone, which is why both callers
    // zero it first.
    if (nEdge < 15 || nEdge > 17)
        return 0;
    // The table ends at the entry with an empty szKey; a NULL table runs no iteration and also
    // yields 0.
    for (INT i = 0; p != NULL && p[i].head.szKey[0] != 0; i++) {
        if (p[i].head.nId != nValue)
            continue;
        const CMNDCBINDCONFLICT& c = p[i].aBind[nEdge - 15];
        if (c.dwConflict == 0)
            return 0;
        *pnSubstitute = (INT)c.dwSubstitute;
        // The result is the number of the message entry to show. The callers read 0 as no
        // conflict, so a substitute stored next to a zero message is not used.
        return c.dwChgMessage;
    }
    return 0;
}

// Both outputs are zeroed first, so they hold 0 unless the neighbour's function fills them in.
void Papers(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOut) {
    *pnPaper = *pnOut = 0;
    Cst_GetNeighbours()->pfnRememberedPapers(pSheet, pnPaper, pnOut);
}

// A forced-state list with room for every entry its rules can add and the end entry.
struct StateList {
    CSTFORCEDSTATE* p;
    INT n;
};

// Appends one state, or returns FALSE and leaves the list as it was. A negative row from a failed
// lookup is rejected here, so callers need not test it. Stopping at CST_FORCEDSTATE_ROOM - 1 keeps
// the last slot zeroed as the end entry. With bNeedField a row without a field is refused; the
// staple and punch entries pass FALSE and may carry a NULL pField.
BOOL Add(StateList* l, DWORD dwCtrlId, INT nRow, INT nValue, BOOL bNeedField) {
    PCSTITEM p = Items();
    if (l->p == NULL || nRow < 0 || nRow >= Cst_GetItemCount(Cst_GetEvalItemTable()) ||
        l->n >= CST_FORCEDSTATE_ROOM - 1)
        return FALSE;
    if (bNeedField && p[nRow].pField == NULL)
        return FALSE;
    CSTFORCEDSTATE& e = l->p[l->n++];
    e.dwCtrlId = dwCtrlId;
    e.pField = p[nRow].pField;
    e.dwWidthKind = p[nRow].dwWidthKind;
    e.nValue = nValue;
    e.nRow = nRow;
    return TRUE;
}

BOOL AddByControl(StateList* l, DWORD dwCtrlId, INT nValue) {
    return Add(l, dwCtrlId, Cst_FindItemRow(Cst_GetEvalItemTable(), dwCtrlId), nValue, TRUE);
}

// GPTR zero-fills the block, so the slot after the last added entry already is the end entry, with
// dwCtrlId 0. p is NULL when memory runs out; otherwise the block must go to Cst_FreeForcedStates.
StateList NewList(void) {
    StateList l = {(CSTFORCEDSTATE*)GlobalAlloc(GPTR, CST_FORCEDSTATE_ROOM * sizeof(CSTFORCEDSTATE)), 0};
    return l;
}

// The remembered row is trusted only while it lies inside the table and still carries the wanted
// keyword; if not, the row is looked up again by keyword.
INT FinishingRow(INT nWhich, LPCWSTR pszKeyword) {
    INT r = Cst_GetRememberedRow(nWhich);
    PCSTITEM p = Items();
    if (p != NULL && r >= 0 && r < Cst_GetItemCount(Cst_GetEvalItemTable()) &&
        lstrcmpiW(p[r].szKeyword, pszKeyword) == 0)
        return r;
    return Cst_FindItemRowByKeyword(Cst_GetEvalItemTable(), pszKeyword, NULL, GetCmnDcData());
}

// What the rules read, gathered once.
struct Facts {
    const OEMDEV* o;
    BOOL bCore, bVista, bConn, bSplWow, bEmfFeature, bEmfDev, bOvl2, bCpDriver, bCpType2, bDriverType1;
    BOOL bHostOverlay; // bOverlay with a watermark, separator pages or driver copy protection
    BOOL bTonerSave, bBlankHost, bPosterManual, bTwoPage, bLarge, bCpColour, bBookletOverlay;
};

// Reads pOemDev without a NULL test, so callers must have checked it. Several facts already
// include the changed control, and the same settings can therefore give different facts for
// different dwCtrlId values.
Facts Gather(DWORD dwCtrlId) {
    Facts x = {};
    const OEMDEV* o = Cst_GetSheet()->pOemDev;
    const PDEVOPTION d = Cst_GetSheet()->pDevOption;
    const CSTCONTEXT& c = *Cst_GetContext();
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    x.o = o;
    x.bCore = c.bCoreSheet != 0;
    x.bVista = c.bVistaOrLater != 0;
    x.bConn = c.bConnection != 0;
    x.bSplWow = Cst_IsSplWow64Host() != 0;
    x.bEmfFeature = f.fgEMFSpool != 0;
    // Without device options, EMF spooling counts as off.
    x.bEmfDev = d != NULL && d->nEmfSpool != 0;
    x.bOvl2 = f.nOverlay_DlgType == 2;
    x.bCpDriver = f.nCopyProtect == 256;
    x.bCpType2 = f.nCopyProtect == 2;
    x.bDriverType1 = f.fgCopyProtect_DlgTypeDriver != 0 && f.nCopyProtect_DlgType == 1;
    const BOOL bWmk = o->bWmk != 0, bSep = o->CoverPrinter.bSeparator != 0, bCp = o->bCopyProtect != 0;
    // An overlay plus a watermark or separator pages is enough; an overlay plus copy protection
    // alone counts only when nCopyProtect is 256.
    x.bHostOverlay = o->bOverlay != 0 && (bWmk || bSep || (bCp && x.bCpDriver));
    x.bTonerSave = dwCtrlId == 1164 && x.bCore && x.bCpDriver && x.bDriverType1 && o->bTonerSave && bCp;
    x.bBlankHost = (dwCtrlId == 1208 || dwCtrlId == 1149) && x.bVista && f.fgChkBlankRatio &&
                   o->bChkBlankRatio && (bWmk || bSep);
    x.bPosterManual =
        o->bNup && (o->nNup == 7 || o->nNup == 8 || o->nNup == 9) && f.fgPoster && !o->bScaleAuto;
    x.bTwoPage = f.nSoftOverlay_DlgType == 2 && dwCtrlId == 3168 && o->bEnable2p && o->nOverlay != 2;
    // Needs both a large user paper and output size 357 or 358. The control is not tested here, so
    // each user of this fact decides whether control 1000 matters.
    x.bLarge = f.fgUseLargeCustomPaper && Cst_IsLargeUserPaper(GetCmnDcData(), o) &&
               (o->nOutPaperSize == 357 || o->nOutPaperSize == 358);
    x.bCpColour = (dwCtrlId == 1833 || dwCtrlId == 1060 || dwCtrlId == 1061) && x.bCpDriver &&
                  (o->nColorMode == 1 || o->nColorMode == 2) && o->nCPE_CP_Color != 1;
    x.bBookletOverlay =
        dwCtrlId == 1286 && f.fgBookletPrint && (o->nDuplex == 3 || o->nDuplex == 4) && o->bOverlay;
    return x;
}

// Writes into buffer B.
struct Writer {
    CSTCOLLECTION* q;
    LPCWSTR t;
    // Appends message n as a line. A missing buffer or table, a number out of range or an empty
    // entry writes nothing, so the rules can call this without checks.
    void Entry(UINT n) {
        if (q == NULL || t == NULL || n >= MSGSTR_ENTRIES || GetMsgStrEntry(t, n)[0] == 0)
            return;
        // At most MSGSTR_CHARS - 1 characters go into a zeroed buffer, so the text is terminated
        // even if the table entry fills its whole width.
        WCHAR sz[MSGSTR_CHARS] = {};
        memcpy(sz, GetMsgStrEntry(t, n), (MSGSTR_CHARS - 1) * sizeof(WCHAR));
        UiAppendLine(q->szText, CST_MESSAGE_CHARS, sz);
    }
    // The lead line into an empty buffer; cut: without its closing two-character line-break escape.
    void Lead(BOOL bCut) {
        // Only the first rule to write gets the lead line, and that rule also decides whether it
        // is cut.
        if (q == NULL || q->szText[0] != 0)
            return;
        Entry(1);
        q->bLeadDone = TRUE;
        if (bCut) {
            INT n = lstrlenW(q->szText);
            // A text of 20 characters is ended at index 18; one shorter than two characters
            // becomes empty.
            q->szText[n >= 2 ? n - 2 : 0] = 0;
        }
    }
};

} // namespace

// Returns the message number for a staple position that clashes with the edge, or 0. The library
// must export the availability check and answer non-zero for the remembered papers before the
// conflict table is consulted.
DWORD Cst_CheckStapleChange(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge, INT* pnSubstitute,
                            LPCPROPSHEETPAGEW pSheet, DWORD dwCtrlId) {
    *pnSubstitute = 0;
    auto pfn = (PFN_DDProc_Chk_AvailableStaple)GetDDProc(DDPROC_Chk_AvailableStaple);
    INT nPaper = 0, nOut = 0;
    Papers(pSheet, &nPaper, &nOut);
    if (pfn == NULL || pfn(pSheet, dwCtrlId, nPaper, nOut) == 0 || pCmnDc == NULL)
        return 0;
    return ChangeOf(pCmnDc->pStaple, nValue, nEdge, pnSubstitute);
}

// Works like the staple check, but the library is also given the edge and the device option table.
DWORD Cst_CheckPunchChange(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge, INT* pnSubstitute,
                           LPCPROPSHEETPAGEW pSheet, DWORD dwCtrlId) {
    *pnSubstitute = 0;
    auto pfn = (PFN_DDProc_Chk_AvailablePunch)GetDDProc(DDPROC_Chk_AvailablePunch);
    INT nPaper = 0, nOut = 0;
    Papers(pSheet, &nPaper, &nOut);
    if (pfn == NULL || pfn(pSheet, nEdge, nPaper, nOut, dwCtrlId, GetDevOptItemTable()) == 0 ||
        pCmnDc == NULL)
        return 0;
    return ChangeOf(pCmnDc->pHolePunch, nValue, nEdge, pnSubstitute);
}

// Gives exactly 1 or 0; missing settings count as punch off.
INT Cst_IsPunchOn(const OEMDEV* pOemDev) {
    return pOemDev != NULL && pOemDev->bPunch != 0 ? 1 : 0;
}

// Works in two passes: the rules first write questions and count themselves, then the forced
// states are collected if anything was counted. Returns whether to ask the user, while *pbApply
// tells whether the list holds a state to apply. *ppList may be a list with no entries, and the
// caller owns it.
BOOL Cst_CheckSecurePrintRules(HWND hDlg, DWORD dwCtrlId, CSTFORCEDSTATE** ppList, CSTCOLLECTION* pQuestion,
                               BOOL bDisplayConstMsg, BOOL* pbApply) {
    UNREFERENCED_PARAMETER(hDlg);
    *ppList = NULL;
    *pbApply = FALSE;
    const OEMDEV* o = Cst_GetSheet()->pOemDev;
    PCSTITEM p = Items();
    if (o == NULL || p == NULL)
        return FALSE;
    const Facts x = Gather(dwCtrlId);
    PCMNDCDATA pCmnDc = GetCmnDcData();
    LPCPROPSHEETPAGEW pSheet = Cst_GetContext()->pSheet;
    HGLOBAL hTable = GetChgMessageStrTable();
    // With no string table the writer stays silent, but the rules still count and set their flags.
    Writer w = {pQuestion, hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL};
    INT nCount = 0, nStapleSub = 0, nPunchSub = 0, nStapleRow = -1, nPunchRow = -1;
    BOOL bAsk = FALSE;
    // 1. Staple and punch positions that the binding edge no longer allows.
    if (dwCtrlId == 1046 || o->nBinding == 14) {
        // The edge is worked out from the orientation and the settings, not read straight from
        // nBinding, so while nBinding is 14 it is checked again on every change.
        const INT nEdge = GetBindingEdge(pCmnDc, o->nOrientation, o);
        INT nPaper = 0, nOut = 0;
        Papers(pSheet, &nPaper, &nOut);
        // This remembered slot is used as a flag, not as a row. Only when it is set, and the
        // change or layout is one of those listed, does the library decide whether the message is
        // shown; otherwise it is shown outright.
        const BOOL bTwice = Cst_GetRememberedRow(CST_ROW_PAPERSIZETWICE) != 0;
        const BOOL bAskLibrary = bTwice && (dwCtrlId == 1296 || dwCtrlId == 1230 || dwCtrlId == 1286 ||
                                            o->bLayout || o->bMusenToji || o->nDuplex == 4);
        nStapleRow = FinishingRow(CST_ROW_STAPLE_OP, u"Staple_op");
        INT nSub = 0;
        DWORD m = 0;
        // A row whose nForcedValue is not -1 is left out, so a value already forced there is not
        // replaced.
        if (nStapleRow >= 0 && p[nStapleRow].nForcedValue == -1 &&
            (m = Cst_CheckStapleChange(pCmnDc, o->nStapleMode, nEdge, &nSub, pSheet, dwCtrlId)) != 0) {
            // With stapling off, nothing is asked, yet the substitute position is still taken over
            // below.
            if (o->bStaple) {
                auto pfn = (PFN_DDProc_Chk_ChangeMessage_Staple)GetDDProc(DDPROC_Chk_ChangeMessage_Staple);
                // If the library has to decide but lacks the function, the question is dropped;
                // the substitution goes ahead.
                BOOL bShow = !bAskLibrary ||
                             (pfn != NULL && pfn(pSheet, dwCtrlId, nPaper, nOut,
                                                 Cst_GetNeighbours()->pfnRememberedTrayRow(pSheet)) != 0);
                if (bShow) {
                    w.Lead(FALSE);
                    w.Entry(m);
                    bAsk = TRUE;
                }
            }
            nStapleSub = nSub;
            // Counted even without a question, since a count of 0 would return before the list is
            // built.
            nCount++;
        }
        nPunchRow = FinishingRow(CST_ROW_HOLEPUNCH_OP, u"HolePunch_op");
        nSub = 0;
        if (nPunchRow >= 0 && p[nPunchRow].nForcedValue == -1 &&
            (m = Cst_CheckPunchChange(pCmnDc, o->nPunchNum, nEdge, &nSub, pSheet, dwCtrlId)) != 0) {
            // Same pattern as for staples: the question depends on punching being on, the
            // substitute does not.
            if (Cst_IsPunchOn(o)) {
                auto pfn = (PFN_DDProc_Chk_ChangeMessage_Punch)GetDDProc(DDPROC_Chk_ChangeMessage_Punch);
                BOOL bShow = !bAskLibrary || (pfn != NULL && pfn(pSheet, dwCtrlId, nPaper, nOut) != 0);
                if (bShow) {
                    w.Lead(FALSE);
                    w.Entry(m);
                    bAsk = TRUE;
                }
            }
            nPunchSub = nSub;
            nCount++;
        }
    }
    // 2. Password copy protection on a shared printer.
    if (x.bCore && !x.bVista && x.bConn && x.bEmfFeature && x.bCpType2 && dwCtrlId == 2266 && x.bEmfDev &&
        o->bCopyProtect && o->nCSE_CopyProtectOp == 2) {
        w.Lead(TRUE);
        w.Entry(168);
        // No state below belongs to this rule. If it is the only one to count, the list stays
        // empty and *pbApply stays FALSE.
        nCount++;
        bAsk = TRUE;
    }
    // 3. Under the 32-bit printing host.
    if (x.bConn && x.bCore && x.bSplWow) {
        if (!x.bVista && dwCtrlId == 2266 && x.bEmfDev) {
            w.Lead(TRUE);
            w.Entry(x.bOvl2 ? 163 : 152);
            w.Entry(x.bOvl2 ? 164 : 153);
            bAsk = TRUE; // asked, not counted
        }
        if (x.bVista) {
            if (dwCtrlId == 2266 && x.bEmfDev) {
                w.Lead(TRUE);
                w.Entry(x.bOvl2 ? 164 : 153);
                nCount++;
                bAsk = TRUE;
            }
            if (dwCtrlId == 1208 || dwCtrlId == 1610 || dwCtrlId == 1149 || dwCtrlId == 1164) {
                if (x.bOvl2) {
                    // This case only asks here; the reset of control 3104 that goes with it comes
                    // from Cst_BuildHostForcedStates.
                    if (o->nOverlay_Switch_op == 2 && (o->bWmk || o->CoverPrinter.bSeparator)) {
                        w.Lead(TRUE);
                        w.Entry(162);
                        nCount++;
                        bAsk = TRUE;
                    }
                } else if (x.bHostOverlay) {
                    w.Lead(TRUE);
                    w.Entry(160);
                    nCount++;
                    bAsk = TRUE;
                }
            }
        }
    }
    // 4. Toner save with driver copy protection.
    if (x.bTonerSave) {
        w.Lead(TRUE);
        w.Entry(174);
        nCount++;
        bAsk = TRUE;
    }
    // 5. EMF spooling and the blank-page check.
    if (dwCtrlId == 2266 && x.bEmfFeature && x.bEmfDev && GetCmnDcFeatures().fgChkBlankRatio) {
        w.Lead(TRUE);
        w.Entry(166);
        nCount++;
        bAsk = TRUE;
    }
    // 6. The blank-page check with host features.
    if (x.bBlankHost) {
        w.Lead(TRUE);
        w.Entry(167);
        nCount++;
        bAsk = TRUE;
    }
    // 7. Poster and manual zoom; 8. the two-page overlay. A message written is a question asked.
    if (x.bPosterManual && (dwCtrlId == 1227 || dwCtrlId == 1228 || dwCtrlId == 1779)) {
        w.Lead(TRUE);
        w.Entry(dwCtrlId == 1779 ? 74 : 73);
        nCount++;
        bAsk = TRUE;
    }
    if (x.bTwoPage) {
        w.Lead(TRUE);
        w.Entry(165);
        nCount++;
        bAsk = TRUE;
    }
    // 9. Large custom paper: no lead line.
    if (dwCtrlId == 1000 && x.bLarge) {
        // Size 357 gives entries 170 and 172, size 358 gives 171 and 172.
        w.Entry(o->nOutPaperSize == 357 ? 170 : 171);
        w.Entry(172);
        nCount++;
        bAsk = TRUE;
    }
    // 10. Copy-protect colour; 11. booklet with overlay: entry 1 always.
    if (x.bCpColour) {
        // Calls Entry rather than Lead, so the line is added even after another rule's text, and
        // bLeadDone is not touched.
        w.Entry(1);
        w.Entry(173);
        nCount++;
        bAsk = TRUE;
    }
    if (x.bBookletOverlay) {
        w.Entry(1);
        w.Entry(160);
        nCount++;
        bAsk = TRUE;
    }
    if (w.t != NULL)
        GlobalUnlock(hTable);
    // A question can stand without a list: the uncounted one for control 2266 before Vista returns
    // TRUE with *ppList NULL and *pbApply FALSE.
    if (nCount == 0)
        return bAsk;
    StateList l = NewList();
    if (l.p == NULL)
        return bAsk;
    // A substitute of 0 means there is nothing to set. The row found by keyword is used directly
    // instead of a lookup by control number.
    if (nStapleSub != 0 && Add(&l, 1047, nStapleRow, nStapleSub, FALSE))
        *pbApply = TRUE;
    if (nPunchSub != 0 && Add(&l, 1050, nPunchRow, nPunchSub, FALSE))
        *pbApply = TRUE;
    BOOL bAdded = FALSE;
    // Tests neither the changed control nor the 32-bit host, so it is wider than rule 3: once any
    // rule has counted, these settings clear 1205.
    if (x.bConn && x.bCore && x.bVista && x.bHostOverlay)
        bAdded |= AddByControl(&l, 1205, 0);
    if (x.bTonerSave)
        bAdded |= AddByControl(&l, 1009, 0);
    if (x.bBlankHost)
        bAdded |= AddByControl(&l, 2597, 0);
    // The setting just changed wins. A change at 1227 or 1228 turns 1779 off, while a change at
    // 1779 itself sets 1025 to 1 instead.
    if (x.bPosterManual && (dwCtrlId == 1227 || dwCtrlId == 1228))
        bAdded |= AddByControl(&l, 1779, 0);
    if (x.bPosterManual && dwCtrlId == 1779)
        bAdded |= AddByControl(&l, 1025, 1);
    if (x.bTwoPage)
        bAdded |= AddByControl(&l, 1272, 2);
    if (dwCtrlId == 1000 && x.bLarge) {
        // Falls back to the built-in default paper size, or to 0 when no default settings are
        // available.
        POEMDEV pDefault = GetBuiltinDefaultOEMDev();
        bAdded |= AddByControl(&l, 1040, pDefault != NULL ? pDefault->nPaperSize : 0);
    }
    if (x.bCpColour)
        bAdded |= AddByControl(&l, 2157, 1);
    // Can put a second entry for 1205 in the list after the host rule; both carry 0, so the later
    // write repeats the earlier one.
    if (x.bBookletOverlay)
        bAdded |= AddByControl(&l, 1205, 0);
    if (bAdded)
        *pbApply = TRUE;
    *ppList = l.p;
    // Without constraint messages the list is applied without asking.
    return bDisplayConstMsg ? bAsk : FALSE;
}

// Collects states without asking anything. Returns NULL only when settings, table or memory are
// missing; otherwise the caller gets a list to free, possibly empty, and *pbApply tells whether it
// has entries.
CSTFORCEDSTATE* Cst_BuildHostForcedStates(HWND hDlg, DWORD dwCtrlId, BOOL* pbApply) {
    UNREFERENCED_PARAMETER(hDlg);
    *pbApply = FALSE;
    const OEMDEV* o = Cst_GetSheet()->pOemDev;
    if (o == NULL || Items() == NULL)
        return NULL;
    StateList l = NewList();
    if (l.p == NULL)
        return NULL;
    const Facts x = Gather(dwCtrlId);
    BOOL bAdded = FALSE;
    // This block and the next exclude each other through bVista. Before Vista the 32-bit host is
    // required and three controls are cleared; from Vista on, only 1205 is cleared, whatever the
    // host.
    if (!x.bVista && x.bConn && x.bSplWow && x.bCore && x.bEmfFeature && x.bEmfDev) {
        bAdded |= AddByControl(&l, 1159, 0);
        bAdded |= AddByControl(&l, 1276, 0);
        bAdded |= AddByControl(&l, 1205, 0);
    }
    if (x.bConn && x.bCore && x.bVista && x.bEmfFeature && x.bEmfDev)
        bAdded |= AddByControl(&l, 1205, 0);
    if (x.bOvl2) {
        const BYTE n = o->nOverlay_Switch_op;
        // Switch values 1 and 4 matter only before Vista with EMF spooling. Value 2 matters with
        // EMF on any version, or from Vista on with a watermark or separator pages. Example:
        // Vista, value 2, EMF off, watermark on: a and b are false, cd is true, and 3104 goes to
        // 0.
        const BOOL a =
            x.bCore && !x.bVista && x.bConn && x.bEmfFeature && x.bEmfDev && x.bSplWow && (n == 1 || n == 4);
        const BOOL b = x.bCore && x.bConn && x.bEmfFeature && x.bEmfDev && x.bSplWow && n == 2;
        const BOOL cd =
            x.bCore && x.bVista && x.bConn && x.bSplWow && (o->bWmk || o->CoverPrinter.bSeparator) && n == 2;
        if (a || b || cd)
            bAdded |= AddByControl(&l, 3104, 0);
    }
    // Not tied to control 1000 as in the secure-print rules, so the paper is set back whichever
    // control changed.
    if (x.bLarge) {
        POEMDEV pDefault = GetBuiltinDefaultOEMDev();
        bAdded |= AddByControl(&l, 1040, pDefault != NULL ? pDefault->nPaperSize : 0);
    }
    // Still depends on the change, because Gather sets this fact only for controls 1833, 1060 and
    // 1061.
    if (x.bCpColour)
        bAdded |= AddByControl(&l, 2157, 1);
    *pbApply = bAdded;
    return l.p;
}

// Writes each state to the settings and then to its control. Returns 1 if an entry of the first
// switch group was selected in the dialog, and 0 if only check boxes or unlisted controls were
// involved.
INT Cst_ApplyForcedStates(HWND hDlg, DWORD dwCtrlId, const CSTFORCEDSTATE* pList) {
    UNREFERENCED_PARAMETER(dwCtrlId);
    INT nResult = 0;
    const INT nRows = Cst_GetItemCount(Cst_GetEvalItemTable());
    for (INT i = 0; pList != NULL && i < CST_FORCEDSTATE_ROOM && pList[i].dwCtrlId != 0; i++) {
        const CSTFORCEDSTATE& e = pList[i];
        // A row outside 1 to nRows - 1 ends the walk, so the entries after it are not applied
        // either.
        if (e.nRow <= 0 || e.nRow >= nRows)
            break;
        // Comes before the switch so that the setting changes even when the dialog has no such
        // control or the control is not listed.
        Cst_WriteField(e.nRow, e.pField, e.nValue);
        switch (e.dwCtrlId) {
        case 2157:
            // The setting is already written; this only skips the dialog update and leaves nResult
            // as it was.
            if (GetCmnDcFeatures().nCopyProtect != 256)
                break;
            [[fallthrough]];
        case 1047:
        case 1050:
        case 1081:
        case 3104:
        case 1025:
        case 1272:
        case 1040:
            Cst_SelectEveryWithValue(hDlg, e.dwCtrlId, e.nValue);
            nResult = 1;
            break;
        case 2266:
        case 1159:
        case 1276:
        case 1205:
        case 2189:
        case 2190:
        case 2597:
        case 1779:
        case 1009:
            // The control may be absent from this dialog, in which case only the setting changes.
            // The values 0 and 1 are also the unchecked and checked states of BM_SETCHECK.
            if (hDlg != NULL && GetDlgItem(hDlg, (INT)e.dwCtrlId) != NULL)
                SendDlgItemMessageW(hDlg, (INT)e.dwCtrlId, BM_SETCHECK, (WPARAM)e.nValue, 0);
            break;
        default:
            break;
        }
    }
    return nResult;
}

// Accepts NULL, so callers can pass on whatever the builders returned. The block is fixed memory,
// which makes its pointer usable as the handle.
void Cst_FreeForcedStates(CSTFORCEDSTATE* pList) {
    if (pList != NULL)
        GlobalFree((HGLOBAL)pList);
}
