// UI framework: the dialog control helpers that enable and disable controls without making hidden ones
// appear.
#pragma once

#include <windows.h>

// TRUE when the dialog has a control with this id.
BOOL DlgHasItem(HWND hDlg, INT nId);
// Flag 0 disables the control and leaves its visibility. Flag non-zero enables a visible control; a hidden
// one stays hidden and is disabled, so enabling never makes a hidden control appear.
void DlgEnableVisibleWindow(HWND hWnd, BOOL bEnable);
void DlgEnableVisibleItem(HWND hDlg, INT nId, BOOL bEnable);
