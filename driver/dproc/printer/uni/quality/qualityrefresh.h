// Quality and Other pages: the refreshes that other pages (My Tab among them) run after a change.
#pragma once

#include <windows.h>

#include <prsht.h>

// Re-evaluate the enable state of the page's controls that exist in the window.
void Quality_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
void Other_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// The help-id tables of the pages' WM_HELP handling (pairs control id, help topic, 0-terminated); null while
// the page has none.
const DWORD* Quality_GetHelpTable(void);
const DWORD* Other_GetHelpTable(void);
