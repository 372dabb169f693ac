// The Quality page: colour mode, colour matching, resolution and the quality switches, with the shared
// drawing, paint and apply handlers that other pages and dialogs use.
#pragma once

#include <windows.h>

#include <prsht.h>

#define QUALITY_PAGE_ID 105

// WM_DRAWITEM of a stop-icon button: the icon of the control's row of the stop-icon table. Non-zero.
BOOL Quality_DrawStopIconItem(HWND hWnd, const DRAWITEMSTRUCT* pDraw);
// WM_DRAWITEM of an owner-drawn list whose item data is an option row (its first 48 bytes laid out as an
// OPTLISTITEM): the background, the row's warning icon while the row is flagged, the text, the focus.
BOOL Quality_AdjDrawIconComboItem(HWND hWnd, const DRAWITEMSTRUCT* pDraw);
// WM_PAINT of the Quality and Initialize pages: the device library's logo, kind 6. TRUE.
INT_PTR Quality_PagePaint(HWND hWnd);
// PSN_APPLY of the Layout, Quality and Cover Page pages: a plug-in host hears "apply now". 0.
INT_PTR Quality_PageApply(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// A command handler that does nothing: TRUE.
INT_PTR Quality_IgnoreCommand(HWND hWnd, LPCPROPSHEETPAGEW pSheet);

// The enable rules of the page's controls that the window holds.
void Quality_UpdateEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet);

// The page's tooltip window (the last Quality page initialised in the process; null before).
HWND Quality_ToolWnd(void);

// The Default button and the resolution change (qualitydefault.cpp).
INT_PTR Quality_OnDefault(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
INT_PTR Quality_OnResolutionChange(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// The watermark fit of a resolution change on plug-in sheets: the watermark page's fit, whose note (in the
// capability record) the engine's watermark hint reads.
void Quality_FitWatermark(LPCPROPSHEETPAGEW pSheet);

// Fills and shows of the page's lists and switches, each only when the window holds the control.
void Quality_ShowControl(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
void Quality_ShowColorMode(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// Reads a control into its setting; FALSE when a list has no selection (the setting is left).
BOOL Quality_ReadControl(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocQualityProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
