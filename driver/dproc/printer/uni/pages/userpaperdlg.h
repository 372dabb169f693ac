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

// One dimension as the dialog reads it from its edit: the text (digits, at most one point), the edited
// paper's unit, the model's precision, the limits in 0.1 mm, and the state of the dialog.
typedef struct _USERPAPERREAD {
    LPCWSTR pszText;
    BOOL bInch;      // the edited paper's unit is inches
    BOOL bFine;      // 0.1 mm and 1/1000 inch (else whole millimetres and 1/100 inch)
    BOOL bSwitching; // a unit switch is under way: only an out-of-range value is corrected
    BOOL bClamp;     // an out-of-range value is brought to the nearer limit (else nothing is stored)
    BOOL bFromOk;    // read by OK: an inch value not typed since the switch keeps the kept values
    BOOL bEdited;    // typed in inches since the last switch to inches
    INT nMin, nMax;  // limits, 0.1 mm
    INT nKeptMm, nKeptInch;
} USERPAPERREAD;
// 1 with the value in 0.1 mm and in inch units; 0 when nothing is stored (empty, or out of range without
// clamping, or in range during a switch).
INT UserPaper_ReadValue(const USERPAPERREAD* pIn, INT* pnMm, INT* pnInch);
