// Watermark/Overlay page: the refresh that other pages (My Tab among them) run after a change.
#pragma once

#include <windows.h>

#include <prsht.h>

// Re-evaluates the enable and show state of the Watermark/Overlay controls present in the window.
void Wo_RefreshEnableState(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// The help-id table of the page's WM_HELP handling (pairs control id, help topic, 0-terminated); null while
// the page has none.
const DWORD* Wo_GetHelpTable(void);
