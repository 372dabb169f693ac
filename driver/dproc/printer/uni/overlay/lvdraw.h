// Owner-drawn list views of the form and profile lists: the texts of columns 0 and 1 of an item.
#pragma once

#include <windows.h>

// Column 0's text from the item's left edge plus 16 pixels (the icon's room) to the end of column 0;
// column 1's in column 1's cell. Vertically centred and clipped, grey in a disabled list, highlighted for
// a selected item, with a transparent background (colour and mode put back).
void Lv_DrawColumn0Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw);
void Lv_DrawColumn1Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw);
// Column 2's (the location of a form list) from a quarter of the dialog base width unit into its cell.
void Lv_DrawColumn2Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw);
// The same for any column from the item's left edge plus the widths of the columns before it (nIndent
// pixels in).
void Lv_DrawColumnText(const DRAWITEMSTRUCT* pDraw, INT nColumn, INT nIndent);
