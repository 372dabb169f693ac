// The credential dialogs: User Setting (job name and the stored-job password), Authentication / Department
// Setting with its server settings, the popup of the user authentication at print time, and the handlers
// that the sub-dialogs share.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <authcomm.h>

// Controls.
#define AUTHDLG_USERSETTING 131
#define AUTHDLG_AUTHENTICATION 2171
#define AUTHDLG_AUTHSERVER 2178
#define USERSET_JOBNAME_AUTO 1414
#define USERSET_JOBNAME_CUSTOM 1416
#define USERSET_JOBNAME 1417
#define USERSET_HIDEPASSWORD 1418
#define USERSET_PASSWORD 2027
#define AUTH_DEPARTMENT 1870
#define AUTH_PUBLICUSER 1871
#define AUTH_RECIPIENTUSER 1872
#define AUTH_USERNAME 1874
#define AUTH_SERVERBUTTON 2174
#define AUTH_VERIFY 2177
#define AUTH_PASSWORD 2028
#define AUTH_DEPTPASSWORD 2029
#define AUTHSV_SERVER 2180
#define AUTHSV_DOMAIN 2182
#define AUTHSV_EXPENSE 2184
#define AUTHSV_EXPENSEPASSWORD 2186

// Messages of MessageStr the dialogs show.
#define AUTHMSG_CAPTION 8
#define AUTHMSG_MISMATCH 447
#define AUTHMSG_NOCIPHER 448 // the description names no cipher: the password is not kept
#define AUTHMSG_TOOLONG 449
#define AUTHMSG_PLUS 450
#define AUTHMSG_CHARSET 451

// A typed secret into its field (zeroed first) enciphered, with its length; FALSE, a message shown and the
// focus on the control, when it cannot be kept (UiCrypt_CheckPassword). An empty text stores nothing.
BOOL AuthDlg_StorePassword(HWND hDlg, INT nCtrlId, HANDLE hPrinter, BYTE* pField, INT cbField, SHORT* pnLen);

INT_PTR CALLBACK Dlg_UserSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_AuthenticDeptProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_AuthServerSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The launchers of the Basics page's buttons: the dialog over the page between the sheet's sub-dialog marks;
// at OK the working settings hold the new values and the user's keys keep them. The dialog's result
// (1 OK, 2 cancelled, -1 not created, 5 no memory).
INT_PTR DlgBox_UserSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_AuthenticationSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Authentication Server Setting over 2171 (hOwner) on the popup parameter of 2171's work block: 1 OK (the
// settings hold the new values), 2 cancelled (nothing changed), -1 not created.
INT_PTR DlgBox_AuthenticationSVSetting(HWND hOwner, LPVOID pParam);

extern "C" {
// The print-time popup of 2171 on the request's settings: 1 confirmed, 2 cancelled, 5 without memory.
__declspec(dllexport) INT WINAPI Popup_UserAuthenticDlg(AUTHPOPUPREQ* pReq);
}
