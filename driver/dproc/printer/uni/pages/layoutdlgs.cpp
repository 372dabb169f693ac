// The Layout page's setting dialogs built with the finishing dialogs. Until they exist each button ends as a
// Cancel would: nothing changes on the page.
#include "layoutdlgs.h"

// TODO(finishing dialogs): DlgBox_SetNupStyle, the Style Setting dialog.
INT_PTR LayoutDlg_NupStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    (void)pSheet;
    return IDCANCEL;
}

// TODO(finishing dialogs): DlgBox_PrintPosition, the Print Position dialog.
INT_PTR LayoutDlg_PrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    (void)pSheet;
    return IDCANCEL;
}

// TODO(finishing dialogs): DlgBox_SetBookletStyle, the Booklet Setting dialog.
INT_PTR LayoutDlg_BookletStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    (void)pSheet;
    return IDCANCEL;
}

// TODO(finishing dialogs): DlgBox_SetImgShiftPrn, the Image Shift Setting dialog.
INT_PTR LayoutDlg_ImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    (void)pSheet;
    return IDCANCEL;
}

// TODO(finishing dialogs): DlgBox_TABImageShift, the tab image shift dialog.
INT_PTR LayoutDlg_TabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    (void)pSheet;
    return IDCANCEL;
}
