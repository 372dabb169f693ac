// The User Defined Paper dialog (151): width, length and unit of the user-defined document or output paper
// size, as the dialog flag word of the sheet work area says (bits 0x6: 0 document, 2 output).
#pragma once

#include <windows.h>

#include <prsht.h>

#define USERPAPER_DIALOG_ID 151

// Runs the dialog on the page: 1 OK, 2 Cancel, -1 when it cannot be created.
INT_PTR DlgBox_UserPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Basic_UserPaperDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The dialog's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* UserPaper_HelpTable(void);
