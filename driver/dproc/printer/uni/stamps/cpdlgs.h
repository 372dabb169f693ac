// Copy protection: the editors of the Watermark/Overlay page's copy-protect group and their launchers. Each
// launcher runs its template modally with the sheet context; 1 after OK, 2 after Cancel.
#pragma once

#include <windows.h>

#include <prsht.h>

#define CP_DLG_SIMPLE 198
#define CP_DLG_TABBED 215
#define CP_DLG_PAGES 2124
#define CP_DLG_DRIVER 3270

// The simple editor (a stamp text and a background pattern) of models whose copy-protect dialog type is 3.
INT_PTR DlgBox_CopyProtectPattern(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_EditSimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The tabbed editor (the option with its password, tabs 213 and 214) of models whose copy-protect kind is 2.
INT_PTR DlgBox_CopyProtect2Edit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_EditTabDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The editor with pages (print items 2126, composite method 2145, or 192 on models of dialog type 2) of the
// other models, and its two page procedures (which the driver-side editor 3270 also runs).
INT_PTR DlgBox_CopyProtectEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cp_PrintItemPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cp_CompositePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The single-page editor of models whose rendering core draws the copy protection: the composite page's
// lists, the print-items page's stamp text and size, the custom text (stamp row 100) and its font.
INT_PTR DlgBox_CopyProtectDrvEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_DrvEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The colour and density dialogs of the copy-guard pattern (2090, with its contrast) and of the stamp (2103).
INT_PTR DlgBox_CPE_CP_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_CPE_SS_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_UCopyCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cp_PspCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The tabbed editor's form of the copy-guard dialog (216).
INT_PTR DlgBox_CSE_CP_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_CseUCopyCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The stored password (cbField bytes enciphered, nStoredLen its length) deciphered for display: cbField
// UTF-16 characters written to pszOut, the text ended inside them; empty for a length outside the field.
// pszOut is left as it was when memory runs out.
void Cp_DecryptPassword(HANDLE hPrinter, const BYTE* pStored, INT nStoredLen, INT cbField, LPWSTR pszOut);

// The editor the model's copy-protect kind and dialog type choose for the page's Edit button, its template
// and procedure.
INT Cp_EditorTemplate(void);
DLGPROC Cp_EditorProc(void);
