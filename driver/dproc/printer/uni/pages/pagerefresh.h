// Paper, layout and finishing pages: the refreshes that other pages (My Tab among them) run after a change.
#pragma once

#include <windows.h>

#include <prsht.h>

// Re-evaluate the enable state of the page's controls that exist in the window.
void Basic_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
void Layout_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// Marks the staple (id 0, 1026, 1047) and punch (id 0, 1029, 1050) options that the binding edge of the
// settings rules out, then repaints the window; marks are only added, never cleared. Nothing with the
// description's four-edge binding.
void Finish_MarkStaplePunchInvalid(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
// The help-id tables of the pages' WM_HELP handling (pairs control id, help topic, 0-terminated); null while
// the page has none.
const DWORD* Basic_GetHelpTable(void);
const DWORD* Layout_GetHelpTable(void);
const DWORD* Finish_GetHelpTable(void);
const DWORD* Cover_GetHelpTable(void);
