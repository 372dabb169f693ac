// Watermark/Overlay page: which controls are offered and enabled, and the refresh that other pages (My Tab
// among them) run after a change.
#pragma once

#include <windows.h>

#include <prsht.h>

// The page's ids: 104 for the view, hint and device hooks, 190 for its texts, My Tab and the context menu.
#define WO_PAGE_ID 104
#define WO_TEXT_ID 190

// Hides what the description does not offer (the availability step of the page start).
void Wo_HideUnavailable(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The same for the copy-protect controls, with the Setting button moved under its check box when the
// option list is not offered.
void Wo_PlaceCopyProtect(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The enable rules of the page, in order, after every change.
void Wo_UpdateControlStates(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Re-evaluates the enable and show state of the Watermark/Overlay controls present in the window.
void Wo_RefreshEnableState(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// The help-id table of the page's WM_HELP handling (pairs control id, help topic, 0-terminated).
const DWORD* Wo_GetHelpTable(void);
