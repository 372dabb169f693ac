// UI framework: the path join and the probes of the shared overlay folder that the device options name.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// Access states of DEVOPTION.nSharedFolderAccess.
#define UI_FOLDER_ACCESS_NONE 0
#define UI_FOLDER_ACCESS_READ 1
#define UI_FOLDER_ACCESS_READWRITE 17

// pszDest (cchDest characters with the NUL) = folder, a backslash when the folder is longer than one
// character and does not end in one, then the name. FALSE, with an empty destination, when an argument is
// null or the result does not fit.
BOOL UiJoinPath(LPWSTR pszDest, INT cchDest, LPCWSTR pszFolder, LPCWSTR pszName);
// 1 when the folder can be listed; a folder that refuses listing (access denied) still counts as readable,
// since it exists. 0 for a null or empty folder and any other failure.
INT UiIsFolderReadable(LPCWSTR pszFolder);
// 1 when a file can be created in the folder. The probe file has a name of its own that no file has (it is
// created new and deleted on close), so no existing file is ever opened, truncated or deleted.
INT UiIsFolderWritable(LPCWSTR pszFolder);
// 1 when the model offers the shared folder and the device options switch it on.
INT UiIsSharedOvlFolderOn(const DEVOPTION* pDevOption);
INT UiIsSharedOvlFolderReadable(const DEVOPTION* pDevOption);
INT UiIsSharedOvlFolderWritable(const DEVOPTION* pDevOption);
// Probes the folder under the wait cursor and rewrites the access state (0 when the folder is off).
void UiCheckSharedOvlFolder(PDEVOPTION pDevOption);
