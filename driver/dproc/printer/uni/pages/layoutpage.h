// The Layout page (dialog 101; templates 101 and 201): pages per sheet and posters, combination, rotation,
// blank pages, chapter pages, one- or two-sided and booklet printing, adhesive binding, the binding edge and
// margin, image shift and tab image shift, on the common page pattern (pagepattern.h).
#pragma once

#include <windows.h>

#include <prsht.h>

#define LAYOUT_PAGE_ID 101

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocPaper2Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The enable state of the page's controls (also My Tab's refresh of a hosted Layout page).
void Layout_UpdateEnableState(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Layout_HelpTable(void);
// The chapter list of the edit 1147 checked and normalised: 1 when it may be kept, 0 after its message (also
// when the list could not be checked at all, so that no unchecked list is stored).
INT Layout_CheckChapterPages(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The chapter edit's text cut so that its ANSI form stays below 512 bytes: at byte 511, or at 510 when a
// double-byte character starts at byte 510. The number of bytes kept (cbAnsi when no cut is needed).
INT Layout_ChapterCutBytes(const CHAR* pAnsi, INT cbAnsi, UINT uCodePage);
// The binding-edge list (1046): the item whose value is nBinding, else the current selection or the first
// item, whose value nBinding then takes.
void Layout_ShowBindingEdge(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The window's client area given to the device library's logo painter (kind 2) inside a paint.
void Layout_PaintLogo(HWND hWnd, const PAINTSTRUCT* pPaint);
// Does nothing; 0. Dialogs use it for messages they leave alone.
INT_PTR Layout_IgnoreMessage(HWND hWnd, WPARAM wParam, LPARAM lParam);

// The plug-in host's N-up item (and on NT 4 its named item) after the N-up record pItem (null: none), as the
// page and the Style Setting dialog set it.
void Layout_SyncHostNup(LPCPROPSHEETPAGEW pSheet, const BYTE* pItem);
