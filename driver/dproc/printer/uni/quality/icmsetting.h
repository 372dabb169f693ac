// The ICM Setting dialog (129) of the Quality page: how image colour matching is done and with which
// rendering intent. The parameter is the sheet context; 1 on OK, 2 on Cancel with everything put back.
#pragma once

#include <windows.h>

#include <prsht.h>

#define ICM_DLG_ID 129

INT_PTR CALLBACK Quality_IcmSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launcher: the dialog over the page, between the sheet's sub-dialog marks; its end code.
INT_PTR DlgBox_ICM(HWND hPage, LPCPROPSHEETPAGEW pSheet);
