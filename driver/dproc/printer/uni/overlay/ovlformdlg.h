// Overlay forms: the Open and Save dialog for form files with its "Form Name" field (template 108 of the
// dialog library beside the standard controls), and the folder it starts in ("FormInitialDir").
#pragma once

#include <windows.h>

#include <formfile.h>

// Import (the Open dialog) or create (the Save dialog) a form file. Non-zero when the user chose a file:
// its path is in the request, with the typed form name in create mode. 0 when cancelled or for a null
// request. In create mode with bShared set, a file outside the shared folder is questioned (message 440):
// Yes clears bShared and keeps it, No shows the dialog again. Without bShared (now) the chosen folder is
// remembered.
extern "C" __declspec(dllexport) INT WINAPI GetFormFileName(FORMFILEREQ* pRequest);
// The remembered folder, or the root of the Windows drive (such as "C:\") when none is remembered.
VOID Ovl_GetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszFolder,
                           DWORD cchFolder);
VOID Ovl_SetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszFolder);
// The hook of the form file dialog.
UINT_PTR CALLBACK FormFileDlgHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The hook's WM_SHOWWINDOW step: a dialog without owner, being shown, leaves the topmost band and comes to
// the foreground. The hook keeps its OPENFILENAMEW in its user data.
VOID FileDlgHook_BringToFront(HWND hDlg, BOOL bShow);
