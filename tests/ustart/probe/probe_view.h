// What the probe build of the UI procedure library offers of the page view's paper preview.
#pragma once

#include <windows.h>

#include <prsht.h>

// View_DrawPaperPreview of the library.
typedef void(WINAPI* PFN_PROBE_PAPERPREVIEW)(HDC hdc, const RECT* prcView, LPCPROPSHEETPAGEW pSheet,
                                             BOOL bBackup);
// A page handler's pending value of paper-view entry nEntry (1 to 18) of the sheet's work area, set or
// cleared.
typedef void(WINAPI* PFN_PROBE_PAPEROVERRIDE)(LPCPROPSHEETPAGEW pSheet, UINT nEntry, ULONGLONG qValue,
                                              BOOL bSet);
