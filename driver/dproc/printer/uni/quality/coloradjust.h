// The Color Adjustment dialogs of the Quality page: density, brightness and contrast of the printed image.
// Dialog 197 (density, brightness, contrast from the top) and dialog 225 (brightness, contrast, density);
// the parameter is the sheet context. They edit the working settings in place: 1 on OK, 2 on Cancel with
// everything put back.
#pragma once

#include <windows.h>

#include <prsht.h>

#define COLORADJUST_DLG_T1 197
#define COLORADJUST_DLG_SIMPLE 225

INT_PTR CALLBACK Quality_ColorAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Quality_ColorAdjustSimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The launchers: the dialog over the page, between the sheet's sub-dialog marks; its end code.
INT_PTR DlgBox_ColorAdjust_T1(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_ColorAdjust(HWND hPage, LPCPROPSHEETPAGEW pSheet);
