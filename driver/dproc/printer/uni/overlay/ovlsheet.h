// Overlay forms: the sheet's form list (host form files or driver forms, by the model's overlay dialog
// type), loaded, written back and freed with the sheet's other lists, and what the constraint engine asks
// of it.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "ovldrvforms.h"
#include "ovlformlist.h"

// The model's overlay dialog type: 0 driver forms, 1 host form files, 2 host form files and printer-stored
// overlays.
INT Ovl_GetDlgType(void);

// Loads the sheet's list once: with dialog types 1 and 2 the host form-file list (the shared folder scanned
// when it is in use and readable), with 0 the driver form list. An empty list switches the settings' overlay
// off (types 1, 2: bOverlay 0 and the switch from 2 to 0; type 0: bOverlay 0 and the form name cleared).
VOID Ovl_LoadSheetFormList(LPCPROPSHEETPAGEW pSheet);
BOOL Ovl_SaveSheetFormList(LPCPROPSHEETPAGEW pSheet);
VOID Ovl_FreeSheetFormList(LPCPROPSHEETPAGEW pSheet);

// The sheet's list as its type (null when the sheet has none or the other kind).
POVLFORMFILELIST Ovl_GetSheetHostList(LPCPROPSHEETPAGEW pSheet);
POVLDRVFORMLIST Ovl_GetSheetDrvList(LPCPROPSHEETPAGEW pSheet);

// The list has a first entry: types 1 and 2 the form files or the shared forms, 0 the driver forms.
BOOL Ovl_SheetHasForms(LPCPROPSHEETPAGEW pSheet, INT nDlgType);
// The shared flag of the host form selected in list 1326 of the dialog; FALSE when nothing is selected or the
// item is none of the sheet's host forms.
BOOL Ovl_GetSelectedFormShared(HWND hDlg, DWORD* pdwFlag);
