// The sheet's device and account dialogs: Acquisition Setting (how the printer's address is found, whether
// its settings are acquired automatically, the device login's password), and the user authentication,
// account track and e-mail address dialogs. Each takes the sheet context as its parameter and ends with 1
// (OK) or 2 (Cancel); Cancel leaves everything as it was.
#pragma once

#include <windows.h>

#include <prsht.h>

#define ACQDLG_TEMPLATE 154
#define ACQ_AUTO 1851
#define ACQ_DESTPORT 1852
#define ACQ_DESTNAME 1855
#define ACQ_HOST 1857
#define ACQ_DRVPASSWORD 3282
#define USERAUTHDLG_TEMPLATE 158
#define EMAILDLG_TEMPLATE 159
#define ACCTDLG_TEMPLATE 160
#define EMAIL_NOTIFY 1218
#define EMAIL_ADDRESS 1880

INT_PTR CALLBACK Dlg_AcquisitionSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_AttestationSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_DepartmentSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_EmailSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Acquisition Setting over the page between the sheet's sub-dialog marks: at OK the device options hold the
// automatic acquisition switch, the address kind and the host address, and the sheet work area the device
// login's password (the page marks its own change). The dialog's result.
INT_PTR DlgBox_AcquisitionSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// User authentication (name and password), account track (department and password) and the e-mail address
// over the page; OK marks the page changed. The dialog's result.
INT_PTR DlgBox_UserAuthenticationSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_AccountTrackSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_EmailAddressSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// Whether the machine selected in the sheet's device options supports the device login: 1 or 0.
INT Acq_MachineSupportsDrvLogin(LPCPROPSHEETPAGEW pSheet);
// The flag the Acquisition Setting dialog recorded for the sheet (SHEETWORK_ACQ_DRVLOGIN), 0 before.
INT VXLK_GetDrvLoginSupported(LPCPROPSHEETPAGEW pSheet);
// Check box 1218 of a dialog into the working settings' e-mail notification: 1 checked, else 0. 1.
INT Init_GetEmailNotifyCheck(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
