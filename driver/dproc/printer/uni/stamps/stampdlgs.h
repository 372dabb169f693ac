// The stamp dialogs of the Watermark/Overlay page and their launchers: the date/time/page stamp dialog (and
// its numbering form), the date and time format, the numbering and the share number dialogs. Each launcher
// runs its template modally with the sheet context; 1 after OK, 2 after Cancel.
#pragma once

#include <windows.h>

#include <prsht.h>

#define STAMP_DLG_DATETIME 2083
#define STAMP_DLG_NUMDATETIMEPAGE 224
#define STAMP_DLG_NUMBERING 193
#define STAMP_DLG_SHARENUMBER 183
#define STAMP_DLG_PAGENUMSTART 2551

// The date/time/page stamp dialog in the form the model's description selects.
INT_PTR DlgBox_DateTimePageEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The Date and time format dialog on the record the sheet work area's target byte names (the opener sets it).
INT_PTR DlgBox_DateTimeFormat(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_NumberingEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The share number dialog on the number the sheet work area's target byte names (the opener sets it).
INT_PTR DlgBox_DistributionNumEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet);

// The Page-number start number dialog, with the start-number bounds the opener set before.
void Stamp_SetPageNumStartBounds(INT nMin, INT nMax);
INT_PTR DlgBox_PageNumStartNum(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// The tooltip window of the open date/time/page stamp dialog (null when none is open).
HWND Stamp_ParentToolWnd(void);
void Stamp_SetParentToolWnd(HWND hToolWnd);

// The procedure of the template DlgBox_DateTimePageEditTemplate names.
DLGPROC Stamp_DateTimePageEditProc(void);

INT_PTR CALLBACK Stamp_DateTimeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The full (template 2055) and short (template 191) forms of the date/time/page stamp dialog.
INT_PTR CALLBACK Stamp_DateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Stamp_NumDateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Stamp_NumberingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Stamp_PageNumStartNumDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cp_ShareNumberDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
