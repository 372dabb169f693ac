// The Layout page's setting dialogs that the finishing dialogs' work builds (Style, Print Position, Booklet,
// Image Shift and tab image shift). The page calls these and acts on the end code (1 OK, 2 Cancel); each one
// opens its dialog modally over the page with the sheet context as its parameter.
#pragma once

#include <windows.h>

#include <prsht.h>

INT_PTR LayoutDlg_NupStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR LayoutDlg_PrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR LayoutDlg_BookletStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR LayoutDlg_ImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR LayoutDlg_TabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet);
