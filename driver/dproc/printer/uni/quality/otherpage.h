// The Other page (187): application job controls, e-mail notification, rectangle output, two-colour
// gradation, the blank-page check and the Version button.
#pragma once

#include <windows.h>

#include <prsht.h>

#define OTHER_PAGE_ID 187

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocOtherProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The e-mail check box from the setting, when the window has it; the result of setting it, else 0.
INT Other_ShowEmailNotify(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// 1 when the process is the shell (explorer.exe, any case): only there the spreadsheet switch changes.
INT Other_IsExplorerHost(void);
// Empty is valid; else exactly one at sign, neither first nor last, and no double-byte character in the
// ANSI code page.
BOOL Other_IsValidEmailAddress(LPCWSTR pszAddress);
