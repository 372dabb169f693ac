// Constraint engine: the steps that act on the dialog's windows. They are completed with the window layer;
// until then a dialog has no controls the engine can reach, so nothing is shown, enabled or disabled, the
// change question is taken as answered Yes (the rules' changes stand, as when messages are off), no warning
// box is shown and nothing is repainted.
#include <windows.h>

#include "cstpasses.h"

// TODO(constraints): IsWindow(GetDlgItem(dialog, id)).
BOOL Cst_DialogHasItem(HWND hDlg, DWORD dwCtrlId) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(dwCtrlId);
    return FALSE;
}

// TODO(constraints): the forced value shown in the row's control by its control type.
void Cst_ShowForcedValue(HWND hDlg, INT nRow, INT nValue) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(nRow);
    UNREFERENCED_PARAMETER(nValue);
}

// TODO(constraints): enable or disable the row's controls and companions, the focus rule of 1028.
void Cst_SetItemControls(HWND hDlg, INT nRow, DWORD dwOptionIndex, DWORD dwCtrlId) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(nRow);
    UNREFERENCED_PARAMETER(dwOptionIndex);
    UNREFERENCED_PARAMETER(dwCtrlId);
}

// TODO(constraints): the change question (MB_ICONQUESTION | MB_YESNO owned by GetActiveWindow).
BOOL Cst_AskChangeQuestion(HWND hDlg, CSTCOLLECTION* pQuestion) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(pQuestion);
    return TRUE;
}

// TODO(constraints): the warning box (MB_ICONWARNING owned by GetActiveWindow).
void Cst_ShowWarning(HWND hDlg, CSTCOLLECTION* pWarning) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(pWarning);
}

// TODO(constraints): InvalidateRect of the dialog's client area without erasing.
void Cst_InvalidateDialog(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
}
