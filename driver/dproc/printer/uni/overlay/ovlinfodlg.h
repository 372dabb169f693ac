// The Overlay Information dialog of the host form files (templates 119 and 212): the form chosen for the
// first (or every) page and, on 212, for the other pages, what the forms are, Import and Delete of the
// sheet's form list, and on which pages and on which side the form prints.
#pragma once

#include <windows.h>

#include <prsht.h>

// The dialog on the template the model chooses; 1 after OK, or after Cancel when the form list changed
// (the page then refills its list), 2 after Cancel otherwise.
INT_PTR DlgBox_OverlayInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK Dlg_OverlayInformationProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The information text of template 119 for a form file: each line "label<TAB>value\r\n" (name, file, folder
// and an empty line, paper, orientation, colour when the model shows it, resolution). The header is read
// from the file; one that cannot be read counts as zero. At most cchText - 1 characters.
VOID Ovl_BuildFormInfoText(LPCWSTR pszPath, LPWSTR pszText, INT cchText);
// The paper name of a header's size: the entry of that exact width and length, else the last user-defined
// entry (id 256) of the table, else empty.
VOID Ovl_GetFormPaperName(LONG cx, LONG cy, LPWSTR pszName, INT cchName);
