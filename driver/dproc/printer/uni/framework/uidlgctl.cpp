// UI framework: the dialog control helpers.
#include "uidlgctl.h"

BOOL DlgHasItem(HWND hDlg, INT nId) {
    return hDlg != NULL && IsWindow(GetDlgItem(hDlg, nId)) ? TRUE : FALSE;
}

void DlgEnableVisibleWindow(HWND hWnd, BOOL bEnable) {
    if (hWnd == NULL)
        return;
    // The control's own visibility, not its parents': a page that is not shown yet keeps its controls.
    BOOL bVisible = (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    EnableWindow(hWnd, bEnable && bVisible ? TRUE : FALSE);
}

void DlgEnableVisibleItem(HWND hDlg, INT nId, BOOL bEnable) {
    if (hDlg != NULL)
        DlgEnableVisibleWindow(GetDlgItem(hDlg, nId), bEnable);
}
