// UI framework: help from the driver's help file, and documents or addresses opened with the shell.
#pragma once

#include <windows.h>

#include <htmlhelp.h>

#define UIHELP_HLP_NAME TEXT("WDRX7T__.HLP")
#define UIHELP_CHM_NAME TEXT("WDRX7T__.CHM")

// 1 when the file can be opened for reading.
INT UiFileExists(LPCWSTR pszPath);
// The help file beside the library: 0 for the .HLP file (only before NT 6.0 and only when it exists), 1 for
// the .CHM file (not tested for existence).
INT UiGetHelpFilePath(LPWSTR pszBuffer, INT cchBuffer);
// HELP_CONTEXT, HELP_CONTEXTMENU or HELP_WM_HELP with their data. With the .CHM file only a context topic is
// shown; with the .HLP file nothing is shown while the last message position is on the window's caption.
void UiShowHelp(HWND hWnd, UINT uCommand, ULONG_PTR nData);
// 1 when the shell opened the file or address.
INT UiShellOpen(HWND hOwner, LPCWSTR pszTarget);
