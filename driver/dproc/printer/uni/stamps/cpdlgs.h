// Copy protection: the editors of the Watermark/Overlay page's copy-protect group and their launchers. Each
// launcher runs its template modally with the sheet context; 1 after OK, 2 after Cancel.
#pragma once

#include <windows.h>

#include <prsht.h>

#define CP_DLG_SIMPLE 198

// The simple editor (a stamp text and a background pattern) of models whose copy-protect dialog type is 3.
INT_PTR DlgBox_CopyProtectPattern(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Cp_EditSimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The editor the model's copy-protect kind and dialog type choose for the page's Edit button, its template
// and procedure; null procedure while that editor is not available.
INT Cp_EditorTemplate(void);
DLGPROC Cp_EditorProc(void);
