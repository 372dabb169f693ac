// UI framework: dialogs and pages relabelled from their display-string tables, and single texts by key.
#pragma once

#include <windows.h>

#include "../startup/uniglobals.h"

// Records 1 to 5 of the common table are the other labels of the view toggle button; the items form skips
// them.
#define DISPSTR_VIEW_ALTERNATIVES_FIRST 1u
#define DISPSTR_VIEW_ALTERNATIVES_LAST 5u

// Sets the texts of a table on a dialog: record 0 is the dialog's caption, every later record the text of
// each control it lists. Ids of -1 and records with an empty text are skipped. Returns 1.
extern "C" __declspec(dllexport) INT WINAPI ReplaceDlgDispString(HWND hDlg, const DLGDISPSTR* pTable);
// As ReplaceDlgDispString on controls only (record 0's ids are control ids too), records 1 to 5 skipped.
// The dialog id and the context are not used. Returns 1.
extern "C" __declspec(dllexport) INT WINAPI
    ReplaceDlgDispStringCmnItem(HWND hDlg, const DLGDISPSTR* pTable, INT nDialogId, LPVOID pContext);
// The work of ReplaceDlgDispStringCmnItem.
void UiReplaceDispStringItems(HWND hDlg, const DLGDISPSTR* pTable);
// 1 when a record's key equals pszKey exactly (case-sensitive), its text copied into the buffer of cchBuffer
// characters (cut and terminated); 0 when no record has it.
INT UiGetDispStringByKey(const DLGDISPSTR* pTable, LPCSTR pszKey, LPWSTR pszBuffer, INT cchBuffer);
