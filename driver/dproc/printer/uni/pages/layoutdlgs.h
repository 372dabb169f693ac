// The Layout page's setting dialogs: the print position (template 163) and the tab image shift width
// (template 2322). Each edits the working private settings while it is open; OK ends it with 1, Cancel puts
// the settings of its opening back and ends it with 2.
#pragma once

#include <windows.h>

#include <prsht.h>

#define PRINTPOSITION_DIALOG_ID 163
#define TABIMAGESHIFT_DIALOG_ID 2322

INT_PTR CALLBACK Layout_PrintPositionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Layout_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launchers: the dialog modally through MyDialogBox with the sheet context; 1 OK, 2 Cancel, -1 failure.
INT_PTR DlgBox_PrintPosition(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_TABImageShift(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// What the Layout page's buttons run: the dialog between the sheet's sub-dialog marks; OK marks the page
// changed.
INT_PTR Layout_OpenPrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR Layout_OpenTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet);
