// Owner-drawn items of the device header/footer setting lists (145-byte rows: an option row and a mark that
// its name is the printer's).
#pragma once

#include <windows.h>

// WM_DRAWITEM of such a list: the background, the row's icon when its icon flag is set, its text preceded by
// "*" when the name is the printer's; the focus rectangle on a focus change, or in the focus state while the
// list has the keyboard focus. An item of index -1 gets the focus rectangle only.
void Dlg_DrawIconComboItem(HWND hWnd, const DRAWITEMSTRUCT* pItem);
