// The Overlay Shared Folder dialog (221): the network folder of the shared overlay forms, typed or browsed,
// accepted only as a UNC path to a folder that can be read and written.
#pragma once

#include <windows.h>

#include <prsht.h>

// Opens the dialog on the printer sheet's device options: 1 after OK (the folder in szSharedFolder, its
// access state 17), 2 after Cancel (the folder and the working settings as they were).
INT_PTR DlgBox_Overlay_SharedFolder(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Dlg_OverlaySharedFolderProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The folder browser's callback: the caption at start, the selected folder's path as the status text,
// shortened to less than 420 pixels.
int CALLBACK Osf_BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
