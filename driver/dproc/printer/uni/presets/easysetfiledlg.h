// Presets: the preset files of the Edit dialog: the Open and Save dialogs with the name and comment below
// the standard controls, the checks an imported file must pass, and the Import and Export buttons.
#pragma once

#include <windows.h>

#include <commdlg.h>
#include <prsht.h>

// The file dialog's record (zero-initialised by the caller), the common dialog's custom data.
typedef struct _EASYSETFILEDLG {
    DWORD bImport; // 1 import, 0 export
    LPCWSTR pszCompany;
    LPCWSTR pszPrinter;
    HWND hOwner;
    WCHAR szPath[MAX_PATH]; // in and out
    WCHAR szName[32];
    WCHAR szComment[256];
    HANDLE hPrinter;
    HWND hEdit; // the Edit dialog (its per-user names are taken)
} EASYSETFILEDLG, *PEASYSETFILEDLG;

// Every '|' among the first min(length, n) characters becomes NUL; returns min(length, n).
INT EasySet_PrepareFileFilter(LPWSTR pszFilter, INT n);
// The Open (import) or Save (export) dialog on template 169 with the record; non-zero when a file was chosen
// (its path in the record).
BOOL EasySet_FileDialog(PEASYSETFILEDLG pRecord);
UINT_PTR CALLBACK EasySet_FileDlgHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// 1 when the path names a file (not a folder) that exists.
INT EasySet_IsExistingFile(LPCWSTR pszPath);
// 1 when the dialog's current path names an existing file, or does so with "." and the default extension
// appended (only when that still fits cchPath characters); the path in pszPath.
INT EasySet_GetDialogFilePath(HWND hHook, const OPENFILENAMEW* pOfn, LPWSTR pszPath, INT cchPath);

// What the import dialog's check of a chosen file found: nMessage 0 when the file may be imported, else the
// message the dialog shows (30 no name, 31 a name of the user's own presets in hEdit, 87 another system, 88
// another driver version, which the user may accept, 89 not a preset file of this driver, 256 another
// model) with its two texts (each ends within its array) and the message box's flags.
typedef struct _EASYSETIMPORTCHECK {
    UINT nMessage;
    UINT uFlags;
    WCHAR szFirst[MAX_PATH];
    WCHAR szSecond[MAX_PATH];
} EASYSETIMPORTCHECK, *PEASYSETIMPORTCHECK;
// The checks of the file at pszPath to be imported as pszName, on the driver named pszDriver (bMono: its
// monochrome model) in the order the dialog makes them; the message number, its record in pOut.
UINT EasySet_CheckImportFile(LPCWSTR pszPath, LPCWSTR pszName, HWND hEdit, LPCWSTR pszDriver, INT bMono,
                             PEASYSETIMPORTCHECK pOut);

// The Edit dialog's Import and Export buttons.
void EasySet_EditImport(HWND hEdit, LPCPROPSHEETPAGEW pSheet);
void EasySet_EditExport(HWND hEdit, LPCPROPSHEETPAGEW pSheet);
