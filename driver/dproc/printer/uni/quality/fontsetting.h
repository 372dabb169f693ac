// The Font Setting dialog (121) of the Quality page: how TrueType fonts go to the printer, whether they are
// replaced by resident printer fonts and which by which. The parameter is the sheet context; 1 on OK, 2 on
// Cancel with everything put back.
#pragma once

#include <windows.h>

#include <prsht.h>

#define FONTSETTING_DLG_ID 121
// The most printer fonts the dialog offers.
#define FONTSETTING_MAX_PRNFONTS 50

INT_PTR CALLBACK Quality_FontSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launcher: the dialog over the page, between the sheet's sub-dialog marks; its end code.
INT_PTR DlgBox_FontSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// The printer font table as the last opening filled it: the number of entries and entry i's name and
// number (null past the end).
INT FontSet_GetPrinterFontCount(void);
LPCWSTR FontSet_GetPrinterFont(INT i, BYTE* pbyNumber);
// Unicode text in the ANSI code page into 32 bytes: at most 31 bytes, cut before a character that would not
// fit whole, zero-filled.
void FontSet_ToAnsi32(LPCWSTR pszText, CHAR (&achOut)[32]);
