// Overlay Form file Management: edits the sheet's driver form list (the forms kept on the printer). The
// printer's forms not yet registered are offered on the left (template 127 only), the registered ones on the
// right; entries are moved, made by hand and edited. OK (1) replaces the list by the rows of both lists,
// Cancel leaves it and the working settings as they were. Nothing is written to the registry here.
#pragma once

#include <windows.h>

#include <prsht.h>

INT_PTR CALLBACK Dlg_OvlFormFileMgmtProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Template 194 with PrinterOverlay_MgrType 2, 127 otherwise; the sheet context as parameter.
INT_PTR DlgBox_ManageOvlForm(HWND hOwner, LPCPROPSHEETPAGEW pSheet);
