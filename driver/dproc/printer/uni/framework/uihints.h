// UI framework: the hint area at the foot of a page or dialog (a bulb and a read-only text with the hints
// that apply to the whole dialog), window and preview tooltips, and small helpers of the stop icons.
#pragma once

#include <windows.h>

#include <prsht.h>

#define HINT_ICON_ID 1015
#define HINT_TEXT_ID 1016
#define HINT_PREVIEW_ID 1123
// The hint area's text, and the room of the conditional hints at its start (both with the NUL).
#define HINT_AREA_CHARS 2048
#define HINT_COND_CHARS 350
#define HINT_TEXT_BYTES 4096

// The measured places of a dialog's hint controls (one block per row of the hint dialog table).
typedef struct _HINTAREA {
    DWORD bComputed;
    RECT rcIcon;
    RECT rcText;
} HINTAREA, *PHINTAREA;

// The id a dialog's hint table row and area are found under (some dialogs pass a context id).
INT HintMapDialogId(INT nDialogId);
// The HINTAREA block of the dialog's row, or null.
HGLOBAL HintFindAreaBlock(INT nDialogId);
void HintComputeArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId);
void HintShowArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId);
void HintHideArea(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId);
// Sets a control's text with each backslash-n escape turned into CR LF, through a buffer of cbBuffer bytes.
void HintSetCtrlText(HWND hDlg, WORD wCtrlId, LPCWSTR pszText, INT cbBuffer);
// Appends the conditional hints of a dialog to pszBuffer (HINT_COND_CHARS in all); 1 when it added one.
INT HintBuildCondHints(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wDialogId, LPWSTR pszBuffer);
// Refreshes the hint area: conditional hints first, then the hints the constraint engine listed.
void HintDispDialogHint(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wDialogId, INT bCheckMyTab);
// The exports of the hint area and the stop icons for the other modules: the refresh with the My Tab check,
// and StoreStopIconRect and ReqDrawStopInfoIcon over the stop-icon table.
extern "C" __declspec(dllexport) void WINAPI
    DispHintControl(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId);
extern "C" __declspec(dllexport) void WINAPI StoreStopIconRectExp(HWND hDlg);
extern "C" __declspec(dllexport) void WINAPI
    ReqDrawStopInfoIconExp(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw);

// 1 when the first stop-icon row of the id is not shown, or when no row has the id.
INT HintStopIconHidden(HWND hDlg, INT nCtrlId);
// An icon that is not in the stop-icon table: shown on the rectangle with the bitmap pair, or hidden.
void HintShowIconAtRect(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw, const RECT* pPlace, INT bShow,
                        WORD wImageId, WORD wMaskId);
// WM_DRAWITEM of the bulb (control 1015).
void HintDrawHintIcon(HWND hDlg, const DRAWITEMSTRUCT* pDraw);

// Tools: a window's client area with a ToolChipStr entry (-1: none), a rectangle with a text, and the
// preview picture's area with the listed ViewTipsStr entries.
void HintAddWindowTip(HWND hWnd, HWND hToolTip, INT nIndex);
void HintAddRectTip(HWND hWnd, HWND hToolTip, LPWSTR pszText, const RECT* pRect);
void HintAddPreviewTip(HWND hDlg, HWND hToolTip, const RECT* pOffsets, const INT* pIndexes, INT nCount);
// The tool id of a preview tip: one per offsets' top-left corner, so that the tips of the settings panel's
// cells stand side by side (a tooltip keeps one tool per window and id).
UINT_PTR HintPreviewToolId(const RECT* pOffsets);

// 1 when each of the first nCount characters is a blank (a NUL among them is not); 0 for null or 0.
INT UiIsBlankText(LPCWSTR pszText, INT nCount);
