// The Binding Margin Setting dialog (template 117): front and back binding margins in millimetres or in
// hundredths of an inch, the same-as-front switch and the shift mode, edited in place in the sheet's working
// settings and put back from the dialog backup on Cancel.
#pragma once

#include <windows.h>

#include <prsht.h>

#define BINDMARGIN_DIALOG_ID 117

// Opens the dialog modally over the page with the sheet context. 1 after OK, 2 after Cancel.
INT_PTR DlgBox_SetBindShift(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Layout_BindMarginDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The range message of a margin: message 2, a blank line and message 40 (mm, two numbers) or 41 (inch, the
// whole and hundredth parts of both limits), cut to the buffer. The length written.
INT BindMargin_FormatRangeMessage(LPWSTR pszOut, INT cchOut, BOOL bInch, INT nMin, INT nMax);
