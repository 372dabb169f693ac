// Stamps: modeless child dialogs of the dialog-template library (the pages a frame dialog hosts).
#pragma once

#include <windows.h>

// The modeless child dialog of the template over the parent, with the GUI font; lParam reaches its
// WM_INITDIALOG. Null when the template is missing or the dialog cannot be made.
HWND Cp_CreateChildDlg(HWND hParent, INT nTemplateId, DLGPROC pfnProc, LPARAM lParam);
