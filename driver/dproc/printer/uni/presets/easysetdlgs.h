// Presets: the Save, Edit and Option dialogs of the preset row and their launchers.
#pragma once

#include <windows.h>

#include <prsht.h>

// The Option dialog's parameter: the sheet context first, then the preset's eight restore bytes, written in
// place on OK.
typedef struct _EASYSETOPTPARAM {
    LPCPROPSHEETPAGEW pSheet;
    BYTE* pbyRestore;
} EASYSETOPTPARAM, *PEASYSETOPTPARAM;

// The Save dialog (template 220 for a model whose preset dialog is of type 2, else 167) on the sheet's
// working settings: 1 when a preset was saved, 2 otherwise.
INT_PTR DlgBox_SaveEasySet(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The Edit dialog (template 168) on copies of the sheet's presets: 1 on OK (the list stored in the order
// shown), 2 otherwise.
INT_PTR DlgBox_EditEasySet(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The Option dialog (template 170): 1 on OK (the bytes written), 2 on Cancel.
INT_PTR DlgBox_EasySetOpt(HWND hParent, PEASYSETOPTPARAM pParam);

INT_PTR CALLBACK EasySet_SaveDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The entry the open Edit dialog has selected; -1 when none is selected or no Edit dialog is open.
INT EasySet_EditSelectedIndex(void);
// 1 when an entry of the open Edit dialog (hEdit) is a per-user preset of that name.
INT EasySet_EditHasPerUserName(HWND hEdit, LPCWSTR pszName);
INT_PTR CALLBACK EasySet_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EasySet_OptionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The restore group (1919-1926, 1928) shared by the Option dialog and the Save dialog's second template.
void EasySet_ShowRestoreItems(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const BYTE* pbyRestore);
void EasySet_ReadRestoreItems(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BYTE* pbyRestore);
void EasySet_EnableWmPubItem(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// Ends the dialog with 2; TRUE.
BOOL EasySet_EndDialogCancel(HWND hDlg);
