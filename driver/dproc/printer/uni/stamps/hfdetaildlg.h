// The Header / Footer Detail dialog and its launcher, and the fetch of the printer's header/footer list.
#pragma once

#include <windows.h>

#include <prsht.h>

#define HF_DLG_DETAIL 185
#define HF_DLG_DISTNUMBER 223

// The dialog the model's template names (185 or 223) with the sheet context; 1 after OK, 2 after Cancel.
INT_PTR DlgBox_HeaderFooterEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The procedure of that template.
DLGPROC Hf_HeaderFooterEditProc(void);
INT_PTR CALLBACK Hf_DetailDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The distribution-number form: print header and footer, the distribution number, pages and text colour.
INT_PTR CALLBACK Hf_DetailDistNumDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Asks the printer for its header/footer settings into the sheet's buffer (with a message on every failure
// when bMessages is set); on success the sheet marks the list fetched and the list is converted. TRUE then.
BOOL Wo_GetDeviceHeaderFooterList(HWND hWnd, LPCPROPSHEETPAGEW pSheet, BOOL bMessages);
