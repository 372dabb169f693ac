// UI framework: the Cancel of sub-dialogs that edit the working private settings in place.
#pragma once

#include <windows.h>

#include <prsht.h>

// The dialog backup (taken when the dialog opened) back over the working private settings, then the dialog
// ends with 2. Nothing is copied without a sheet context or its records. Cp_CancelDialog answers TRUE,
// Dlg_CancelRestoreDMode 0 (what their dialogs' command handlers return).
INT_PTR Cp_CancelDialog(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
INT_PTR Dlg_CancelRestoreDMode(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The working private settings into the dialog backup: what every such dialog does when it opens.
void UiBackupDlgDevmode(LPCPROPSHEETPAGEW pSheet);
