// The Numbering dialog: the numbering stamp's kind, pages, colour and first number. The lists are stored and
// checked at once, the first number at OK; Cancel puts the sheet's backup back.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../quality/qualitypage.h"
#include "../startup/uniglobals.h"
#include "stampcombo.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"

namespace {

// This one id picks the template in DlgBox_NumberingEdit and also goes to the texts, the hints and
// the dialog hooks, so these must stay in step.
constexpr INT kDialog = STAMP_DLG_NUMBERING;
constexpr INT kType = 1706, kMode = 1708, kColor = 1039, kDensity = 2342, kEdit = 1714, kSpin = 1715,
              kRange = 1716;

// Ids for Stamp_ApplyNoPermission. No length is passed with the array, so the closing 0 is its
// only end mark and new ids belong before it.
const INT kLocked[] = {1705, 1706, 1710, 1708, 1717, 1039, 2341, 2342, 1712, 1714, 1715, 1716, 1032, 0};
// Pairs of control id and help id in the form WinHelp takes: (DWORD)-1 gives a control no help,
// and the pair 0, 0 ends the table.
const DWORD kHelp[] = {1705, 5440, 1706, 5440,      1710, 5420,      1708, 5420,      1717, 5450,
                       1039, 5450, 1712, 5430,      1714, 5430,      1715, 5430,      1716, 5430,
                       1032, 9510, 1015, (DWORD)-1, 1016, (DWORD)-1, 1069, (DWORD)-1, 0,    0};

// Binds a list control to the byte it edits. The loops over kLists load, store and reset these
// bytes, while OnOk names the lists it insists on itself.
struct ListField {
    INT nCtrlId;
    size_t cbOffset; // a u8 field of OEMDEV
};
const ListField kLists[] = {{kType, offsetof(OEMDEV, nNumberingType)},
                            {kMode, offsetof(OEMDEV, nNumberingMode)},
                            {kColor, offsetof(OEMDEV, nNumberingColor)},
                            {kDensity, offsetof(OEMDEV, nNumberingDensity)}};

// Use it only with offsets of one-byte fields: callers read and write a single BYTE through the
// result, so a wider field would be changed in part.
BYTE* Field(POEMDEV p, size_t cbOffset) {
    return reinterpret_cast<BYTE*>(p) + cbOffset;
}

bool Enabled(INT fg) {
    return fg != 0;
}

void SelectAll(HWND hDlg, POEMDEV p) {
    for (const ListField& l : kLists)
        Stamp_SelectById(hDlg, l.nCtrlId, *Field(p, l.cbOffset));
    DlgSetUpDownPos32(hDlg, kSpin, p->nNumberingStartNum);
    Stamp_ShowNumber(hDlg, kEdit, p->nNumberingStartNum);
}

void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, nullptr, lParam);
    CreateToolWnd(hDlg);
    StoreStopIconRectExp(hDlg);
    // The sheet's backup before any check runs.
    UiBackupDlgDevmode(pSheet);
    const INT nMin = UiGetNmeStartNumberMin(), nMax = UiGetNmeStartNumberMax();
    DlgLimitText(hDlg, kEdit, UiMaxDigitCount(nMin, nMax));
    DlgSetUpDownBase(hDlg, kSpin, 10);
    // The upper bound goes first, in the order UDM_SETRANGE packs its two 16-bit values.
    DlgSetUpDownRange(hDlg, kSpin, static_cast<SHORT>(nMax), static_cast<SHORT>(nMin));
    DlgFormatItemText(hDlg, kRange, nMin, nMax);
    Stamp_FillList(hDlg, kType, "NME_Type");
    Stamp_FillList(hDlg, kMode, "NME_PagetoPrint");
    Stamp_FillList(hDlg, kColor, "NME_Color");
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // The record is read only now, after the lists have their entries and the check has run, so
    // the controls show the values the check left.
    if (POEMDEV p = UiGetPrivDevmode(pSheet)) {
        for (const ListField& l : kLists) {
            // The density list gets no entries in this function, and both branches at the end hide
            // its controls, so there is nothing to select.
            if (l.nCtrlId != kDensity)
                Stamp_SelectById(hDlg, l.nCtrlId, *Field(p, l.cbOffset));
        }
        DlgSetUpDownPos(hDlg, kSpin, p->nNumberingStartNum);
        Stamp_ShowNumber(hDlg, kEdit, p->nNumberingStartNum);
    }
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Missing common data counts as a feature that is off: the type list is hidden here, and the
    // colour list in the else branch below.
    if (!pCmn || !Enabled(pCmn->Feature.fgNumberDlg_Type)) {
        for (INT n : {1705, 1706, 2539})
            DlgShowItem(hDlg, n, FALSE);
    }
    // With the colour feature on, the colour list stays and only the density group goes; otherwise
    // both groups are hidden.
    if (pCmn && Enabled(pCmn->Feature.fgNumberDlg_Color)) {
        for (INT n : {2341, 2342, 2543})
            DlgShowItem(hDlg, n, FALSE);
    } else {
        for (INT n : {1717, 1039, 2542, 2341, 2342, 2543})
            DlgShowItem(hDlg, n, FALSE);
    }
}

// Stores the new choice before the check, because the rules judge the record. On refusal both
// record and list go back: with 2 stored and 5 chosen, a result of 100 writes 2 again and
// reselects it.
void OnList(HWND hDlg, const ListField& l) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    BYTE* pb = Field(p, l.cbOffset);
    const BYTE kept = *pb;
    INT nId = 0;
    // Without a selection the byte stays as it was, but the check still runs.
    if (Stamp_GetSelectedId(hDlg, l.nCtrlId, &nId))
        *pb = static_cast<BYTE>(nId);
    const INT nResult = DoConstraints(0, hDlg, nullptr, static_cast<WORD>(l.nCtrlId), -1, 0);
    // Both 100 and 101 undo a list choice, whereas OnKillFocus reacts to 100 alone.
    if (nResult == 100 || nResult == 101) {
        *pb = kept;
        Stamp_SelectById(hDlg, l.nCtrlId, kept);
    }
    Stamp_ApplyNoPermission(hDlg, Stamp_DlgSheet(hDlg), kLocked);
}

// Checks when the user leaves the number edit. The typed number is not yet in the record at this
// point; OnOk puts it there.
INT_PTR OnKillFocus(HWND hDlg) {
    const INT nResult = DoConstraints(0, hDlg, nullptr, kEdit, -1, 0);
    if (nResult == 100) {
        DlgSetFocusItem(hDlg, kEdit);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    DispHintControl(hDlg, Stamp_DlgSheet(hDlg), kDialog);
    return TRUE;
}

// Each accepted value is written at once, so a later refusal leaves the earlier ones stored with
// the dialog still open. Cancel can still take them back from the sheet's backup.
INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    // The hidden lists are read too; the first list without a selection keeps the dialog open on it.
    for (INT nCtrlId : {kType, kColor, kMode}) {
        INT nId = 0;
        if (!Stamp_GetSelectedId(hDlg, nCtrlId, &nId)) {
            DlgSetFocusItem(hDlg, nCtrlId);
            return TRUE;
        }
        // Looks up the byte that belongs to this id. The density list is not among the ids above,
        // so its byte keeps its value.
        for (const ListField& l : kLists) {
            if (l.nCtrlId == nCtrlId)
                *Field(p, l.cbOffset) = static_cast<BYTE>(nId);
        }
    }
    const INT nMin = UiGetNmeStartNumberMin(), nMax = UiGetNmeStartNumberMax();
    // The number is read unsigned and then compared as signed: 4294967295 becomes -1 here and
    // fails the test against any lower bound of 0 or more.
    const INT n = static_cast<INT>(Stamp_ReadUnsigned(hDlg, kEdit));
    if (n < nMin || n > nMax) {
        Stamp_RangeMessage(hDlg, 96, nMin, nMax, kEdit);
        return TRUE;
    }
    p->nNumberingStartNum = static_cast<SHORT>(n);
    EndDialog(hDlg, 1);
    return TRUE;
}

void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    // Without a record or defaults, neither the settings nor the controls are touched.
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    bool bChanged = false;
    for (const ListField& l : kLists) {
        BYTE* pb = Field(p, l.cbOffset);
        const BYTE d = *Field(pDefault.get(), l.cbOffset);
        // Compare before overwriting, or the difference would be lost. Once true, the flag stays
        // true for the remaining fields.
        bChanged = bChanged || *pb != d;
        *pb = d;
    }
    bChanged = bChanged || p->nNumberingStartNum != pDefault->nNumberingStartNum;
    p->nNumberingStartNum = pDefault->nNumberingStartNum;
    SelectAll(hDlg, p);
    // The check and the hints are needed only if a value really changed. The result is not used,
    // so the defaults are not undone on refusal.
    if (bChanged) {
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        DispHintControl(hDlg, pSheet, kDialog);
    }
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

// The null pointer stands where the page-number dialog passes a backup buffer of its own; this
// dialog uses the sheet's backup, made in OnInit.
const STAMPDLGFRAME kFrame = {kHelp, 5441, OnInit, OnOk, nullptr, OnDefault};

} // namespace

// The sheet travels as the dialog's init parameter and reaches OnInit as its lParam.
INT_PTR DlgBox_NumberingEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Stamp_NumberingDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The hooks see a message first, then the shared frame with the handlers of kFrame. Only what both
// decline reaches the switch, so opening, OK and the default button are not handled here.
INT_PTR CALLBACK Stamp_NumberingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kDialog, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pm && pm->CtlType == ODT_COMBOBOX &&
            (pm->CtlID == kColor || pm->CtlID == kType || pm->CtlID == kMode || pm->CtlID == kDensity)) {
            pm->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        if (pd->CtlID == kColor || pd->CtlID == kType || pd->CtlID == kMode || pd->CtlID == kDensity) {
            Stamp_DrawIconComboItem(hDlg, pd);
            return TRUE;
        }
        // The stop icons have consecutive ids, so a range test is enough; it also covers those
        // OnInit hides.
        if (pd->CtlID >= 2539 && pd->CtlID <= 2543)
            return Quality_DrawStopIconItem(hDlg, pd);
        return Dlg_DrawHintItem(hDlg, wParam, pd);
    }
    case WM_COMMAND:
        switch (wParam) {
        // A change is only filtered here. Storing it would let half-typed numbers into the record
        // before OnOk has tested the range.
        case MAKEWPARAM(kEdit, EN_CHANGE):
            Stamp_FilterNumberEdit(hDlg, kEdit);
            Stamp_ApplyNoPermission(hDlg, Stamp_DlgSheet(hDlg), kLocked);
            return TRUE;
        case MAKEWPARAM(kEdit, EN_KILLFOCUS):
            return OnKillFocus(hDlg);
        default:
            for (const ListField& l : kLists) {
                if (wParam == MAKEWPARAM(l.nCtrlId, CBN_SELENDOK)) {
                    OnList(hDlg, l);
                    return TRUE;
                }
            }
            return FALSE;
        }
    default:
        return FALSE;
    }
}
