// Copy protection: the simple editor. A stamp text and a background pattern, each change checked by the
// constraint engine at once (a refusal puts the previous choice back); OK takes both lists once more and
// never refuses; Cancel restores the settings the dialog opened with.
#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uidlgbox.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "cpdlgs.h"
#include "cplists.h"
#include "stampdlgutil.h"

namespace {

constexpr INT kDialog = CP_DLG_SIMPLE;
constexpr INT kStamp = 2129, kPattern = 2155;

// The id lists in this code end with 0, so a new control has to go in before that last entry.
const INT kLocked[] = {2367, 2129, 2154, 2155, 1032, 0};
const DWORD kHelp[] = {2367, 4731, 2129, 4731, 2154, 4920, 2155, 4920, 1032, 9510, 0, 0};

void ApplyPermission(HWND hDlg) {
    Stamp_ApplyNoPermission(hDlg, Stamp_DlgSheet(hDlg), kLocked);
}

// Steps depend on their order. The settings are backed up before the constraint engine can touch
// them, the combos are filled before a row is selected in them, and the selection follows
// DoConstraints so that it shows the settings as the engine left them. Permission comes last and
// so has the final word on the controls.
void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, nullptr, lParam);
    StoreStopIconRectExp(hDlg);
    UiBackupDlgDevmode(pSheet);
    Cp_FillStampCombo(hDlg, pSheet);
    Cp_FillPatternCombo(hDlg, pSheet);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    Cp_SelectStamp(hDlg, pSheet);
    Cp_SelectPattern(hDlg, pSheet);
    ApplyPermission(hDlg);
}

void OnStampChange(HWND hDlg) {
    Cp_ChangeStamp(hDlg, kStamp, nullptr);
    ApplyPermission(hDlg);
}

// Works like OnStampChange: Cp_ChangePattern takes over the choice, then the permission lock is
// applied again in case the constraint run changed a control's state.
void OnPatternChange(HWND hDlg) {
    Cp_ChangePattern(hDlg, kPattern, nullptr);
    ApplyPermission(hDlg);
}

INT_PTR OnOk(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    Cp_ReadStamp(hDlg, pSheet);
    Cp_ReadPattern(hDlg, pSheet);
    EndDialog(hDlg, 1);
    return TRUE;
}

void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    // Until the defaults have been fetched nothing is written, so a failure here leaves settings
    // and combos as they were.
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    // Only the fields behind this dialog's two lists are copied; the rest of the settings keep
    // their values.
    p->nStampType = pDefault->nStampType;
    p->nFixedStamp = pDefault->nFixedStamp;
    p->nRecordStamp = pDefault->nRecordStamp;
    p->nBackPattern = pDefault->nBackPattern;
    Cp_SelectStamp(hDlg, pSheet);
    Cp_SelectPattern(hDlg, pSheet);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    ApplyPermission(hDlg);
}

const STAMPDLGFRAME kFrame = {kHelp, 4700, OnInit, OnOk, nullptr, OnDefault};

} // namespace

INT_PTR DlgBox_CopyProtectPattern(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Cp_EditSimpleDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The order of the tests sets the priority: with nCopyProtect_DlgType 3 and nCopyProtect 2
// together, the simple editor is chosen and the second test is not reached.
INT Cp_EditorTemplate(void) {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    if (f.nCopyProtect_DlgType == 3)
        return kDialog;
    if (f.nCopyProtect == 2)
        return 215;
    return DlgBox_CopyProtectEditTemplate();
}

// Must stay in step with Cp_EditorTemplate, because a dialog procedure addresses controls by the
// ids of its own template. A template without a case here gets Cp_EditDlgProc.
DLGPROC Cp_EditorProc(void) {
    switch (Cp_EditorTemplate()) {
    case kDialog:
        return Cp_EditSimpleDlgProc;
    case CP_DLG_TABBED:
        return Cp_EditTabDlgProc;
    case CP_DLG_DRIVER:
        return Cp_DrvEditDlgProc;
    default:
        return Cp_EditDlgProc;
    }
}

INT_PTR CALLBACK Cp_EditSimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    // Cancel is taken before the shared frame sees the message, so closing goes through
    // Cp_CancelDialog, which needs the sheet to put the settings back.
    if (uMsg == WM_COMMAND && wParam == IDCANCEL)
        return Cp_CancelDialog(hDlg, Stamp_DlgSheet(hDlg));
    if (Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_COMMAND:
        switch (wParam) {
        // The whole wParam is compared, control id in the low word and notification in the high
        // word, so other notifications of the same combo fall to the default.
        case MAKEWPARAM(kStamp, CBN_SELENDOK):
            OnStampChange(hDlg);
            return TRUE;
        case MAKEWPARAM(kPattern, CBN_SELENDOK):
            OnPatternChange(hDlg);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_DESTROY:
        return 0;
    default:
        return FALSE;
    }
}
