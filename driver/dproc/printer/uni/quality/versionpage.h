// The Version page (106) and the Version dialog (186): the printer's driver name, the driver version, the
// versions of the driver's parts and the legal notices, with the device library's logo.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "../startup/uniglobals.h"

#define VERSION_PAGE_ID 106
#define VERSION_DLG_ID 186

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocVersionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Other_VersionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launcher: the dialog over the page, between the sheet's sub-dialog marks; its end code.
INT_PTR DlgBox_VersionInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The texts of either window from its display-string table.
void Version_SetTexts(HWND hWnd, const DLGDISPSTR* pTable);
// WM_PAINT of either window: the logo and the centred text controls. TRUE.
INT_PTR Version_PaintLogo(HWND hWnd);
