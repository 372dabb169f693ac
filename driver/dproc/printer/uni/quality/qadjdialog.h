// The Color Adjust dialog (146): one colour adjustment for all objects or one per object (text, photo,
// figure), its five child pages shown one at a time over the tab control (or the figure page in its frame),
// the profile buttons of plug-in sheets, OK (the shown page stores and checks its fields) and Cancel (every
// byte of the private settings put back as the dialog found them).
#pragma once

#include <windows.h>

#include <prsht.h>

#define QADJ_DIALOG_ID 146
// Parent to page: store the page's fields into the current group (answer 1 taken, 0 a field is wrong and
// the page has warned), and relabel, fill and show the current values.
#define WM_QADJ_STORE (WM_APP + 1002)
#define WM_QADJ_REFRESH (WM_APP + 1003)

// One row of the page table: the page's template and its dialog procedure.
struct QADJPAGE {
    ULONG_PTR nTemplateId;
    DLGPROC pfnProc;
    ULONG_PTR nReserved;
};
extern const QADJPAGE QAdjPageTable[5];

INT_PTR CALLBACK QAdj_ColorAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QAdj_MatchingPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QAdj_IccPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QAdj_BalancePageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QAdj_OtherPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK QAdj_FigurePageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The launcher from another sub-dialog of the sheet (the Color Setting dialog): the dialog keeps its own
// copy of the settings for Cancel; its end code (1 OK, 2 Cancel).
INT_PTR DlgBox_QAdjColorAdjust(HWND hOwner, LPCPROPSHEETPAGEW pSheet);

// Brings the parent in line with the settings: the object list, the profile buttons, tabs or figure frame,
// the shown page and its enable routine. bAfterDefault: the page's stop icons follow the page.
void QAdj_UpdateParentLayout(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bAfterDefault);
// The parent's radio buttons and object list from nMatchSettings and nMatchType.
void QAdj_SyncParentObject(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The value of the object selected in the parent's list; -1 when none is selected.
INT QAdj_SelectedObject(LPCPROPSHEETPAGEW pSheet);
