// Constraint engine: the built-in rules at their places in an evaluation: the marks they reset and clear, the
// option rules that refuse a change with a constraint message, the printer's fixed settings, the overlay page
// marks and the controls that move the staple and punch positions.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "../devmode/devmode.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbuiltin.h"
#include "cstentry.h"
#include "cstitems.h"
#include "cstpasses.h"

namespace {

// Sets and clears the disabled marks on option records and appends the matching messages to the
// caller's collection, for rules coded here instead of in the rule table. Records are found by
// keyword and option name in the shared evaluation item table, and settings come from whichever
// sheet is bound at that moment. A mark stays in its record until something clears it, so the
// reset functions must lift the old marks before Cst_CheckBuiltinOptionRules sets those that hold
// now. Fixed settings take another path: key and value pairs are matched against item rows, which
// are then forced or locked. Dialog hints accumulate in the same way and need their own reset
// first.
PCSTITEM Items(void) {
    return (PCSTITEM)Cst_GetEvalItemTable();
}

INT Count(void) {
    return Cst_GetItemCount(Cst_GetEvalItemTable());
}

PCSTOPTIONHEAD Record(LPCWSTR pszKeyword, LPCSTR pszOption) {
    return (PCSTOPTIONHEAD)Cst_FindOption(pszKeyword, pszOption);
}

// A keyword or option that this item table lacks is skipped, so callers can name options without
// testing whether the model has them.
void Mark(LPCWSTR pszKeyword, LPCSTR pszOption) {
    PCSTOPTIONHEAD h = Record(pszKeyword, pszOption);
    if (h != NULL)
        h->dwDisabled = 1;
}

// Clears a built-in mark unless a table rule decided the option in this run of full evaluations.
void Unmark(LPCWSTR pszKeyword, LPCSTR pszOption) {
    PCSTOPTIONHEAD h = Record(pszKeyword, pszOption);
    if (h != NULL && !Cst_FlaggedHas(h))
        h->dwDisabled = 0;
}

// The booklet and poster records, looked up once per process (each set its own).
struct BookletPoster {
    // Needed beside the generation: in a zeroed set, dwGeneration 0 could equal the current
    // generation and the empty pointers would pass as looked up.
    BOOL bLooked;
    PCSTOPTIONHEAD ap[4];
    DWORD dwGeneration;
};

void LookUp(BookletPoster* s) {
    // A new item table holds new records: look them up again.
    if (s->bLooked && s->dwGeneration == Cst_GetItemTableGeneration())
        return;
    // The order matters to the callers: slot 0 is the booklet record and slots 1 to 3 are the
    // poster records, which the rules mark with a loop from 1. A record that is not found stays
    // NULL and is skipped there.
    s->ap[0] = Record(u"DoubleSides", "Booklet");
    s->ap[1] = Record(u"Nup_op", "2x2");
    s->ap[2] = Record(u"Nup_op", "3x3");
    s->ap[3] = Record(u"Nup_op", "4x4");
    s->bLooked = TRUE;
    s->dwGeneration = Cst_GetItemTableGeneration();
}

BookletPoster s_ClearSet = {};
BookletPoster s_RuleSet = {};

BYTE OemByte(const OEMDEV* p, SIZE_T cbOffset) {
    return ((const BYTE*)p)[cbOffset];
}

// Copied bytewise because the offset need not suit a SHORT's alignment. Unlike DevShort, this has
// no null test, so the caller must have checked p.
SHORT OemShort(const OEMDEV* p, SIZE_T cbOffset) {
    SHORT v;
    memcpy(&v, (const BYTE*)p + cbOffset, sizeof(v));
    return v;
}

// A sheet without device options reads as 0, so the rules see each of these settings as off.
SHORT DevShort(const DEVOPTION* p, SIZE_T cbOffset) {
    SHORT v = 0;
    if (p != NULL)
        memcpy(&v, (const BYTE*)p + cbOffset, sizeof(v));
    return v;
}

LONG SharedFolderState(const DEVOPTION* p) {
    LONG v = 0;
    if (p != NULL)
        memcpy(&v, (const BYTE*)p + offsetof(DEVOPTION, nSharedFolderAccess), sizeof(v));
    return v;
}

// A line of a locked message table appended to the collection; the lead line counts as written.
void AppendEntry(CSTCOLLECTION* pOut, LPCWSTR pTable, UINT nEntry) {
    if (pOut == NULL || pTable == NULL || nEntry >= MSGSTR_ENTRIES)
        return;
    // Zero-filled and filled to one character less than its size, so the text is terminated even
    // when the table entry uses its full width.
    WCHAR sz[MSGSTR_CHARS] = {};
    memcpy(sz, GetMsgStrEntry(pTable, nEntry), (MSGSTR_CHARS - 1) * sizeof(WCHAR));
    UiAppendLine(pOut->szText, CST_MESSAGE_CHARS, sz);
    pOut->bLeadDone = TRUE;
}

// Lead line first: the lead line only into an empty buffer, then the message.
void AppendWithLead(CSTCOLLECTION* pOut, LPCWSTR pTable, UINT nMessage) {
    if (pOut == NULL)
        return;
    // A second message in the same collection finds text already there and is added without
    // another lead line.
    if (pOut->szText[0] == 0)
        AppendEntry(pOut, pTable, 1);
    AppendEntry(pOut, pTable, nMessage);
}

// The value alone does not mean that a poster is printed; callers also test bNup, since nNup is
// read here without regard to that switch.
BOOL IsPoster(const OEMDEV* p) {
    BYTE n = OemByte(p, offsetof(OEMDEV, nNup));
    return n == 7 || n == 8 || n == 9;
}

BOOL IsBooklet(const OEMDEV* p) {
    BYTE n = OemByte(p, offsetof(OEMDEV, nDuplex));
    return n == 3 || n == 4;
}

} // namespace

// ---- Marks ------------------------------------------------------------------------------------------------
void Cst_ResetBuiltinMarks(HWND hDlg) {
    // The feature tests are the same as those under which the overlay and password rules set these
    // marks. Those rules only set marks, so without this step an option would stay disabled after
    // its cause had gone.
    UNREFERENCED_PARAMETER(hDlg);
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    if (f.nOverlay_DlgType == 2) {
        Unmark(u"Overlay_Switch", "Ovl_Host_Create");
        Unmark(u"Overlay_Switch", "Ovl_Host_Print");
    }
    if (f.nCopyProtect == 2)
        Unmark(u"CopyProtect_op", "CP_PasswordCopy");
}

// Clears without asking Cst_FlaggedHas, unlike Unmark, so a mark that a table rule put on one of
// these four records goes as well. It must therefore run before the rules whose marks are to last.
void Cst_ClearBookletPosterMarks(void) {
    LookUp(&s_ClearSet);
    for (PCSTOPTIONHEAD h : s_ClearSet.ap)
        if (h != NULL)
            h->dwDisabled = 0;
}

// Returns 1 only when it has set the mark. A 0 does not prove that the option is enabled: the
// record may be absent, or a table rule's decision may have kept the mark in place.
INT Cst_SetOptionDisabled(LPCWSTR pszKeyword, LPCSTR pszOption, INT nFlag) {
    PCSTOPTIONHEAD h = Record(pszKeyword, pszOption);
    if (h == NULL)
        return 0;
    if (nFlag != 0) {
        h->dwDisabled = 1;
        return 1;
    }
    if (!Cst_FlaggedHas(h))
        h->dwDisabled = 0;
    return 0;
}

INT Cst_SetOverlayPageMarks(HWND hDlg, DWORD dwCtrlId) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(dwCtrlId);
    const POEMDEV p = Cst_GetSheet()->pOemDev;
    if (GetCmnDcFeatures().nSoftOverlay_DlgType != 2 || p == NULL)
        return 0;
    // Reduced to 0 or 1, so the same call both disables the page options while bEnable2p is on and
    // releases them once it is off.
    const INT nFlag = OemByte(p, offsetof(OEMDEV, bEnable2p)) != 0 ? 1 : 0;
    INT n = 0;
    // The results are combined with |=, which does not short-circuit, so all four options are
    // updated even after the first has returned 1.
    for (LPCSTR psz : {"Ovl_FirstPage", "Ovl_EvenPage", "Ovl_OddPage", "Ovl_FirstPageOnly"})
        n |= Cst_SetOptionDisabled(u"Ovl_Pages", psz, nFlag);
    return n;
}

// ---- Controls ---------------------------------------------------------------------------------------------
INT Cst_IsBindingDependentControl(const CMNDCDATA* pCmnDc, DWORD dwCtrlId) {
    // With a binding edge feature no control counts as dependent. Missing model data does not stop
    // the test: the control number alone then decides.
    if (pCmnDc != NULL && pCmnDc->Feature.fgBindingEdge != 0)
        return 0;
    switch (dwCtrlId) {
    case 1000:
    case 1020:
    case 1023:
    case 1025:
    case 1040:
    case 1046:
    case 1296:
    case 1779:
        return 1;
    default:
        return 0;
    }
}

BOOL Cst_IsSecurePrintControl(DWORD dwCtrlId) {
    // Numbers in this list count whatever the model's features are; others may still qualify
    // through the binding test below. For example, 1000 is in both lists and is always accepted,
    // while 1020 is accepted only when fgBindingEdge is 0 or there is no model data.
    static const DWORD kControls[] = {1000, 1060, 1061, 1078, 1081, 1092, 1138, 1149, 1159,
                                      1164, 1208, 1222, 1227, 1228, 1230, 1286, 1610, 1779,
                                      1833, 2189, 2190, 2266, 2583, 2585, 3168};
    for (DWORD id : kControls)
        if (id == dwCtrlId)
            return TRUE;
    return Cst_IsBindingDependentControl(GetCmnDcData(), dwCtrlId) != 0;
}

// ---- Fixed settings ---------------------------------------------------------------------------------------
namespace {
// Calls pfn for each item row whose keyword is the key of a fixed setting and whose options hold its value.
template <typename F> void ForEachFixedRow(F pfn) {
    const FIXSETTING* pFix = Cst_GetContext()->pFixSettings;
    PCSTITEM p = Items();
    if (pFix == NULL || p == NULL)
        return;
    // The stored count is limited to the array's capacity, so a larger number cannot lead the loop
    // past the last pair.
    const DWORD n = pFix->dwCount > FIXSETTING_MAX_PAIRS ? FIXSETTING_MAX_PAIRS : pFix->dwCount;
    const INT nRows = Count();
    for (DWORD k = 0; k < n; k++) {
        // At most 32 characters are copied into 33 zeroed ones, which leaves a terminator even if
        // the stored text has none within its first 32.
        WCHAR szKey[33] = {}, szValue[33] = {};
        // The cast through BYTE keeps characters above 0x7F from being sign-extended: 0xE4 becomes
        // 0x00E4, not 0xFFE4, which would never match a keyword.
        for (INT i = 0; i < 32 && pFix->Pairs[k].szKey[i] != 0; i++)
            szKey[i] = (WCHAR)(BYTE)pFix->Pairs[k].szKey[i];
        for (INT i = 0; i < 32 && pFix->Pairs[k].szValue[i] != 0; i++)
            szValue[i] = (WCHAR)(BYTE)pFix->Pairs[k].szValue[i];
        // The search goes on after a match because several rows may share a keyword, and the
        // setting applies to each of them.
        for (INT r = 0; r < nRows; r++) {
            if (lstrcmpiW(p[r].szKeyword, szKey) != 0)
                continue;
            // Only CST_OPT_NOTFOUND is filtered out here. CST_OPT_EMPTY and the special user paper
            // indexes reach pfn, which must handle them itself.
            DWORD dwIndex = Cst_FindOptionIndex(szValue, r);
            if (dwIndex == CST_OPT_NOTFOUND)
                continue;
            pfn(r, dwIndex);
        }
    }
}
} // namespace

void Cst_ApplyFixedSettings(HWND hDlg, DWORD dwCtrlId) {
    UNREFERENCED_PARAMETER(dwCtrlId);
    PCSTITEM p = Items();
    // Indexing p without a null test is sound inside the callback, because ForEachFixedRow returns
    // before calling it when there is no item table.
    ForEachFixedRow([&](INT r, DWORD dwIndex) {
        if (dwIndex == CST_OPT_EMPTY || Cst_IsUserPaperSpecial(dwIndex) || p[r].pOptionList == NULL)
            return;
        const INT v = Cst_GetOptionValue(r, dwIndex);
        // A row without a bound field has nothing to write to, and one that already holds the
        // value is left alone, so repeated evaluations do not force it again.
        if (p[r].pField == NULL || Cst_ReadField(p[r].pField, r) == v)
            return;
        // The value travels in the row, as Cst_ApplyForcedValue is given the row number but not
        // the value; it has to be stored before the call.
        p[r].nForcedValue = v;
        INT nForced = 1;
        Cst_ApplyForcedValue(hDlg, r, &nForced);
    });
}

void Cst_LockFixedSettings(HWND hDlg, DWORD dwCtrlId) {
    PCSTITEM p = Items();
    // No comparison with the current value here: a row that already holds the fixed value is
    // locked too. The state is stored first because Cst_SetItemControls receives no state
    // argument.
    ForEachFixedRow([&](INT r, DWORD dwIndex) {
        p[r].dwCtrlState = 1;
        Cst_SetItemControls(hDlg, r, dwIndex, dwCtrlId);
    });
}

// ---- Option rules -----------------------------------------------------------------------------------------
namespace {
// The constraint message of the conflict record of a finishing position for an edge.
DWORD FinishTip(const CMNDCFINISHOPTION* p, INT nValue, INT nEdge) {
    // Edges 15, 16 and 17 select aBind[0], [1] and [2], so edge 16 reads aBind[1]. Any other edge
    // would index outside these and yields 0, meaning no message.
    if (nEdge < 15 || nEdge > 17)
        return 0;
    // The list ends at the record with an empty key. A NULL list or a value without a record also
    // gives 0.
    for (INT i = 0; p != NULL && p[i].head.szKey[0] != 0; i++)
        if (p[i].head.nId == nValue)
            return p[i].aBind[nEdge - 15].dwCstMessage;
    return 0;
}
} // namespace

DWORD Cst_GetStapleTip(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge) {
    return pCmnDc != NULL ? FinishTip(pCmnDc->pStaple, nValue, nEdge) : 0;
}

DWORD Cst_GetPunchTip(const CMNDCDATA* pCmnDc, INT nValue, INT nEdge) {
    return pCmnDc != NULL ? FinishTip(pCmnDc->pHolePunch, nValue, nEdge) : 0;
}

// Returns 1 if a message was appended and 0 otherwise. It sets no marks, so it can be called for
// its text alone.
INT Cst_CheckFinishingOption(HWND hDlg, const OEMDEV* pOemDev, DWORD dwCtrlId, LPCWSTR pTable,
                             CSTCOLLECTION* pOut, const DEVOPTION* pDevOption) {
    UNREFERENCED_PARAMETER(hDlg);
    if (pTable == NULL || pOut == NULL || pOemDev == NULL)
        return 0;
    PCMNDCDATA pCmnDc = GetCmnDcData();
    // The edge is worked out from the current orientation and settings on each call, so the same
    // staple or punch position can conflict in one orientation and not in another.
    const INT nEdge = GetBindingEdge(pCmnDc, OemByte(pOemDev, offsetof(OEMDEV, nOrientation)), pOemDev);
    DWORD dwMessage = 0;
    switch (dwCtrlId) {
    case 1047:
        dwMessage = Cst_GetStapleTip(pCmnDc, OemByte(pOemDev, offsetof(OEMDEV, nStapleMode)), nEdge);
        break;
    case 1050:
        dwMessage = Cst_GetPunchTip(pCmnDc, OemByte(pOemDev, offsetof(OEMDEV, nPunchNum)), nEdge);
        break;
    case 3104:
        // Message 149 is for a nonzero nOverlayShared and 148 for zero; a missing pDevOption
        // counts as zero. Other switch values leave dwMessage at 0 and nothing is written.
        if (OemByte(pOemDev, offsetof(OEMDEV, nOverlay_Switch_op)) == 4)
            dwMessage = DevShort(pDevOption, offsetof(DEVOPTION, nOverlayShared)) != 0 ? 149u : 148u;
        break;
    default:
        return 0;
    }
    // Checked before the lead line goes out; otherwise an unusable number would leave a lead line
    // with no message under it.
    if (dwMessage == 0 || dwMessage >= MSGSTR_ENTRIES)
        return 0;
    // Message 149 has its own lead entry, 2, which is why AppendWithLead, fixed to entry 1, is not
    // used here.
    if (pOut->szText[0] == 0)
        AppendEntry(pOut, pTable, dwMessage == 149 ? 2u : 1u);
    AppendEntry(pOut, pTable, dwMessage);
    return 1;
}

// Returns 1 only when GetUserPaperKind gives 3 for a custom size. The size comes from one of two
// places, depending on nPaperSize; other paper values give 0.
INT Cst_IsLargeUserPaper(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev) {
    if (pCmnDc == NULL || pOemDev == NULL)
        return 0;
    const SHORT nPaper = OemShort(pOemDev, offsetof(OEMDEV, nPaperSize));
    if ((nPaper & 0x1000) != 0) {
        // Width and length are two adjacent SHORTs, hence the second read 2 bytes further on.
        SHORT w = OemShort(pOemDev, offsetof(OEMDEV, sizServerPaper)),
              l = OemShort(pOemDev, offsetof(OEMDEV, sizServerPaper) + 2);
        // Both must be positive before the casts: a width of -1 would become 4294967295 as a DWORD
        // and be classified as a huge sheet.
        return w > 0 && l > 0 && GetUserPaperKind(pCmnDc, (DWORD)w, (DWORD)l) == 3 ? 1 : 0;
    }
    if (nPaper == 256) {
        SHORT w = OemShort(pOemDev, offsetof(OEMDEV, sizInUserDefPaperMM)),
              l = OemShort(pOemDev, offsetof(OEMDEV, sizInUserDefPaperMM) + 2);
        return w > 0 && l > 0 && GetUserPaperKind(pCmnDc, (DWORD)w, (DWORD)l) == 3 ? 1 : 0;
    }
    return 0;
}

// Marks are set on every run with private settings, but messages are written only when collecting.
// The result says whether text was added, not whether an option was disabled, so it is FALSE
// whenever bCollect is FALSE.
BOOL Cst_CheckBuiltinOptionRules(HWND hDlg, DWORD dwCtrlId, BOOL bCollect, CSTCOLLECTION* pWarning) {
    const POEMDEV o = Cst_GetSheet()->pOemDev;
    const PDEVOPTION d = Cst_GetSheet()->pDevOption;
    if (o == NULL)
        return FALSE;
    const CSTCONTEXT& c = *Cst_GetContext();
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    PCMNDCDATA pCmnDc = GetCmnDcData();
    // Dropping the pointer switches off messages in all the steps below at once, while the marks
    // are still set. A message table that cannot be locked is handled the same way.
    if (!bCollect)
        pWarning = NULL;
    HGLOBAL hTable = GetCstMessageStrTable();
    LPCWSTR pTable = hTable != NULL ? (LPCWSTR)GlobalLock(hTable) : NULL;
    if (pTable == NULL)
        pWarning = NULL;
    BOOL bMessage = FALSE;
    auto warn = [&](UINT n) {
        if (pWarning != NULL) {
            AppendWithLead(pWarning, pTable, n);
            bMessage = TRUE;
        }
    };
    LookUp(&s_RuleSet);
    auto mark = [](PCSTOPTIONHEAD h) {
        if (h != NULL)
            h->dwDisabled = 1;
    };
    const BOOL bNup = OemByte(o, offsetof(OEMDEV, bNup)) != 0;
    const BOOL bScaleAuto = OemByte(o, offsetof(OEMDEV, bScaleAuto)) != 0;
    const BOOL bEmfDev = DevShort(d, offsetof(DEVOPTION, nEmfSpool)) != 0;
    const BOOL bSplWow = Cst_IsSplWow64Host() != 0;
    // 1. Finishing options.
    if (pWarning != NULL && (((dwCtrlId == 1047 || dwCtrlId == 1050) && f.fgBindingEdge == 0) ||
                             (dwCtrlId == 3104 && DevShort(d, offsetof(DEVOPTION, nOverlayShared)) == 0) ||
                             SharedFolderState(d) != 17))
        bMessage |= Cst_CheckFinishingOption(hDlg, o, dwCtrlId, pTable, pWarning, d) != 0;
    // 2. Booklet and poster that the host cannot produce (plug-in sheets only).
    const BOOL bPlugin = !c.bCoreSheet;
    // Core sheets leave at once, with neither message nor mark. Elsewhere the message depends on
    // the control just changed, but the marks do not, so the options are disabled whichever
    // control started the evaluation.
    auto hostBookletPoster = [&](UINT nMessage, BOOL bPoster, BOOL bBookletExactlyOne) {
        if (!bPlugin)
            return;
        // The message may require fgBookletPrint to be exactly 1, while the mark below needs only
        // a nonzero value. With a value of 2 the raw-only case therefore disables booklet without
        // a message.
        const BOOL bBookletAsked = bBookletExactlyOne ? f.fgBookletPrint == 1 : f.fgBookletPrint != 0;
        if ((bPoster && dwCtrlId == 1025 && bNup && IsPoster(o)) ||
            (dwCtrlId == 1286 && IsBooklet(o) && bBookletAsked))
            warn(nMessage);
        if (f.fgBookletPrint != 0)
            mark(s_RuleSet.ap[0]);
        if (bPoster)
            for (INT i = 1; i < 4; i++)
                mark(s_RuleSet.ap[i]);
    };
    // Only the first case that applies is used. The last one leaves posters out because the next
    // step gives them the same message 72 and the same marks. A raw-only plug-in sheet without
    // automatic zoom can get both: choosing a poster there adds 71 here and, if fgPoster is set,
    // 72 below.
    if (c.bRawOnly)
        hostBookletPoster(71, TRUE, TRUE);
    else if (!c.bEmfSpoolSheet)
        hostBookletPoster(70, TRUE, TRUE);
    else if (!bScaleAuto)
        hostBookletPoster(72, FALSE, FALSE);
    // 3. Posters need automatic zoom.
    if (!bScaleAuto) {
        // The message needs a poster just chosen through control 1025 and a nonzero fgPoster; the
        // marks below depend on neither.
        if (dwCtrlId == 1025 && bNup && IsPoster(o) && f.fgPoster != 0)
            warn(72);
        for (INT i = 1; i < 4; i++)
            mark(s_RuleSet.ap[i]);
    }
    // 4. Host overlays.
    if (f.nOverlay_DlgType == 2) {
        const BYTE nSwitch = OemByte(o, offsetof(OEMDEV, nOverlay_Switch_op));
        const BOOL bSwitch = dwCtrlId == 3104;
        // Before Vista this condition and the next one hold together, so both host overlay options
        // are disabled. From Vista on, only printing is affected.
        if (c.bCoreSheet && !c.bVistaOrLater && c.bConnection && f.fgEMFSpool && bEmfDev && bSplWow) {
            Mark(u"Overlay_Switch", "Ovl_Host_Create");
            if (bSwitch && (nSwitch == 1 || nSwitch == 4))
                warn(141);
        }
        if (c.bCoreSheet && c.bConnection && f.fgEMFSpool && bEmfDev && bSplWow) {
            Mark(u"Overlay_Switch", "Ovl_Host_Print");
            if (bSwitch && nSwitch == 2)
                warn(141);
        }
        // The cases are independent and their messages add up. On Vista or later, with EMF
        // spooling, a watermark and a separator all on, choosing switch value 2 gives 141, 142 and
        // 144 under a single lead line.
        if (c.bCoreSheet && c.bVistaOrLater && c.bConnection && bSplWow &&
            OemByte(o, offsetof(OEMDEV, bWmk))) {
            Mark(u"Overlay_Switch", "Ovl_Host_Print");
            if (bSwitch && nSwitch == 2)
                warn(142);
        }
        if (c.bCoreSheet && c.bVistaOrLater && c.bConnection && bSplWow &&
            OemByte(o, offsetof(OEMDEV, CoverPrinter.bSeparator))) {
            Mark(u"Overlay_Switch", "Ovl_Host_Print");
            if (bSwitch && nSwitch == 2)
                warn(144);
        }
    }
    // 5. Password copy protection.
    if (c.bCoreSheet && !c.bVistaOrLater && c.bConnection && f.fgEMFSpool && bEmfDev && bSplWow &&
        f.nCopyProtect == 2 && OemByte(o, offsetof(OEMDEV, bCopyProtect))) {
        Mark(u"CopyProtect_op", "CP_PasswordCopy");
        // The mark is set even if another control changed; the message needs control 3175 and the
        // value 2 already chosen.
        if (dwCtrlId == 3175 && OemByte(o, offsetof(OEMDEV, nCSE_CopyProtectOp)) == 2)
            warn(141);
    }
    // 6. Two-page overlay.
    if (f.nSoftOverlay_DlgType == 2 && OemByte(o, offsetof(OEMDEV, bEnable2p)) && dwCtrlId == 1272 &&
        OemByte(o, offsetof(OEMDEV, nOverlay)) != 2)
        warn(145);
    // 7. Large custom paper: entry 2 always.
    if (f.fgUseLargeCustomPaper) {
        const INT nLarge = Cst_IsLargeUserPaper(pCmnDc, o);
        // These two marks follow nLarge in both directions, so they need no entry in
        // Cst_ResetBuiltinMarks. Going back to a smaller paper releases them, except where a table
        // rule has decided the option.
        Cst_SetOptionDisabled(u"OutPaperSize", "UsePaperSize", nLarge);
        Cst_SetOptionDisabled(u"OutPaperSize", "PaperSizeTwice", nLarge);
        const SHORT nOut = OemShort(o, offsetof(OEMDEV, nOutPaperSize));
        if (nLarge && dwCtrlId == 1040 && (nOut == 357 || nOut == 358) && pWarning != NULL) {
            AppendEntry(pWarning, pTable, 2);
            AppendEntry(pWarning, pTable, 146);
            bMessage = TRUE;
        }
    }
    // 8. Copy-protect colour of driver-drawn copy protection: entry 1 always.
    if (f.nCopyProtect == 256 && dwCtrlId == 2157 && pWarning != NULL) {
        const BYTE nColor = OemByte(o, offsetof(OEMDEV, nColorMode));
        // Colour modes other than 1 and 2 pass, as does nCPE_CP_Color 1. For example, mode 2 with
        // colour 3 adds message 147.
        if ((nColor == 1 || nColor == 2) && OemByte(o, offsetof(OEMDEV, nCPE_CP_Color)) != 1) {
            AppendEntry(pWarning, pTable, 1);
            AppendEntry(pWarning, pTable, 147);
            bMessage = TRUE;
        }
    }
    // No step returns early after the lock, so it is released here on each path. A new return
    // above would leave the table locked.
    if (pTable != NULL)
        GlobalUnlock(hTable);
    return bMessage;
}

// ---- Dialog hint lists ------------------------------------------------------------------------------------
void Cst_ResetDialogHints(void) {
    // Only the flag and the count are reset; the list memory stays and is overwritten from index
    // 0. Without this, hints from the previous evaluation would remain, since Cst_AddDialogHints
    // appends.
    for (PHINTDLGINFO h = GetHintDlgInfoTable(); h != NULL && h->nDialogId != 0; h++) {
        h->bHasHints = 0;
        h->nHintCount = 0;
    }
}

void Cst_AddDialogHints(HWND hDlg, INT nRule, INT nRow, INT nFired) {
    UNREFERENCED_PARAMETER(hDlg);
    PCSTITEM p = Items();
    // A rule that did not fire adds nothing. The row and rule numbers are checked against their
    // tables before either is used as an index.
    if (nFired == 0 || nRow < 0 || nRow >= Count() || p == NULL || Cst_GetRules() == NULL || nRule < 0 ||
        nRule >= Cst_GetFileHeader()->nRules)
        return;
    const CSTRULE& r = Cst_GetRules()[nRule];
    // The row's dialog ids end at the first 0 or after CST_MAX_IDS entries, so a completely filled
    // array needs no terminator.
    for (UINT k = 0; k < CST_MAX_IDS && p[nRow].adwDialogIds[k] != 0; k++) {
        for (PHINTDLGINFO h = GetHintDlgInfoTable(); h != NULL && h->nDialogId != 0; h++) {
            if ((DWORD)h->nDialogId != p[nRow].adwDialogIds[k] || h->hHintList == NULL)
                continue;
            INT* pn = (INT*)GlobalLock(h->hHintList);
            if (pn == NULL)
                continue;
            h->bHasHints = 1;
            // Every action's argument, whatever its code; each number once, at most 100.
            for (INT a = 0; a < r.byActionCount; a++) {
                // With an empty list and actions whose arguments are 5, 7 and 5, the list becomes
                // 5, 7 and the count 2. Once the list is full, further numbers are dropped
                // silently.
                const INT n = r.pActions[a].nArg;
                BOOL bThere = FALSE;
                for (INT i = 0; i < h->nHintCount && !bThere; i++)
                    bThere = pn[i] == n;
                if (!bThere && h->nHintCount < (INT)HINTLIST_MAX)
                    pn[h->nHintCount++] = n;
            }
            // pn is valid only up to here, so the handle is locked anew for each matching dialog.
            GlobalUnlock(h->hHintList);
        }
    }
}

// The truth value is passed as the fired flag: 0 records nothing, and any other value adds the
// rule's hints to the dialogs of its first row.
void Cst_RecordTips(HWND hDlg, INT nRule, INT nFirstRow, INT nTruth) {
    Cst_AddDialogHints(hDlg, nRule, nFirstRow, nTruth);
}
