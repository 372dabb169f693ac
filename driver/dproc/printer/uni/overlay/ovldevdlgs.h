// Printer-stored overlays: the device overlay information dialog (3108: which stored overlay the printer lays
// on the front and on the back, with colour, density and placement) and the device overlay file order dialog
// (3141: all hundred numbers with what the printer reported, sortable, its order kept per user and printer).
#pragma once

#include <windows.h>

#include <prsht.h>

#define DEVOVL_ORDER_BYTES 400u

// The dialogs from their launchers: 1 after OK, 2 after Cancel, -1 when they could not be shown.
INT_PTR DlgBox_DevOverlayInfo(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_DevOvlDevFile(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Dlg_DevOverlayInfoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_DevOvlDevFileProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// A stored "Order" value of cbValue bytes into pnOrder (100 numbers): TRUE only when it is exactly 400 bytes
// of 100 little-endian numbers forming a permutation of 1..100; otherwise pnOrder gets 1..100 and FALSE.
BOOL DevOvl_ParseFileOrder(const BYTE* pValue, DWORD cbValue, INT* pnOrder);
// The printer's stored order of the user ("Software\ORVANTE\<driver>\<printer>\DevOvlDevFile", "Order"),
// checked as DevOvl_ParseFileOrder checks it: TRUE when it was read and sound, else the identity and FALSE.
BOOL DevOvl_ReadFileOrder(LPCPROPSHEETPAGEW pSheet, INT* pnOrder);
// Writes the 100 numbers as the 400-byte "Order" value: TRUE on success.
BOOL DevOvl_WriteFileOrder(LPCPROPSHEETPAGEW pSheet, const INT* pnOrder);
// The number a row of the file list shows: the decimal digits of its first column read in order, other
// characters skipped (at most 259 characters read).
INT DevOvl_GetRowNumber(HWND hList, INT nRow);
