// Owner-drawn combo items whose item data is an option record of the description: the warning icon before
// the text of an option that the constraint check ruled out.
#pragma once

#include <windows.h>

// WM_DRAWITEM of such a combo: the background (highlighted when selected), the record's icon when it is
// marked not available, its display text; the focus rectangle on a focus change, or in the focus state
// while the combo has the keyboard focus. An item of index -1 gets the focus rectangle only.
void Stamp_DrawIconComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem);
