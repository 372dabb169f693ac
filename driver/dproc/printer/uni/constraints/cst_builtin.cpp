// Constraint engine: the steps of the built-in rules at their places in an evaluation. The built-in rules,
// tips and stop icons come with their own change; until then each step has nothing to add: no marks to reset
// or clear, no option refused, no fixed setting applied or locked, no secure-print state, no tip recorded,
// no hint collected.
#include <windows.h>

#include "cstpasses.h"

// TODO(constraints): the overlay and copy-protect marks of the built-in rules.
void Cst_ResetBuiltinMarks(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}

// TODO(constraints): the built-in option rules; none refuses a change yet.
BOOL Cst_CheckBuiltinOptionRules(HWND hDlg, DWORD dwCtrlId, BOOL bCollect, CSTCOLLECTION* pWarning) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(bCollect);
    UNREFERENCED_PARAMETER(pWarning);
    return FALSE;
}

// TODO(constraints): the fixed settings of "DD-FixSetting" written into the sheet.
void Cst_ApplyFixedSettings(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}

// TODO(constraints): the booklet and poster marks of the built-in rules.
void Cst_ClearBookletPosterMarks(void) {}

// TODO(constraints): the controls that concern secure printing; none yet.
BOOL Cst_IsSecurePrintControl(DWORD dwCtrlId) {
    UNREFERENCED_PARAMETER(dwCtrlId);
    return FALSE;
}

// TODO(constraints): the secure-print rules and their forced-state lists.
BOOL Cst_CheckSecurePrintRules(HWND hDlg, DWORD dwCtrlId, CSTCOLLECTION* pQuestion) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(pQuestion);
    return FALSE;
}

// TODO(constraints): forced-state lists 1 and 2.
void Cst_ApplySecurePrintStates(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}

// TODO(constraints): the built-in overlay-pages rule.
void Cst_ApplyOverlayPagesRule(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}

// TODO(constraints): the tip recorder of the dialog hint lists.
void Cst_RecordTips(HWND hDlg, INT nRule, INT nFirstRow, INT nTruth) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(nRule);
    UNREFERENCED_PARAMETER(nFirstRow);
    UNREFERENCED_PARAMETER(nTruth);
}

// TODO(constraints): the lock of the controls of fixed settings.
void Cst_ApplyFixedSettingsLock(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}

// TODO(constraints): the hint collection that fills the stop icons' texts.
void Cst_CollectHints(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}
