// UI framework: placing, drawing and tooltips of the stop icons beside the controls a rule has stopped.
#pragma once

#include <windows.h>

#include "uistopicons.h"

#define UI_TIP_MAX_WIDTH 1024
#define UI_TIP_INITIAL_MS 0
#define UI_TIP_AUTOPOP_MS 30000

// Remembers, for every row whose icon control is in the dialog, the control's rectangle in the dialog's
// client coordinates.
void StoreStopIconRect(HWND hDlg, PSTOPICONINFO pIcons);
// A tooltip window owned by hOwner, or null.
HWND HintCreateToolWnd(HWND hOwner);
// Replaces the tooltip window of every row whose icon control is in the dialog by a new one owned by the
// icon.
void HintCreateCtrlToolWnds(HWND hDlg);
// Replaces the tooltip window of the first row of the icon control by a new one owned by the icon and
// returns it; null, with the row unchanged, when the table has no such row or the dialog lacks the icon.
HWND HintRecreateCtrlToolWnd(HWND hDlg, INT nCtrlId, PSTOPICONINFO pIcons);
// The icons' tooltip windows recreated, then a new tooltip owned by the dialog itself (null when none).
extern "C" __declspec(dllexport) HWND WINAPI CreateToolWnd(HWND hDlg);
// Shows and draws (show flag set) or hides (flag clear) every row of the icon control; pDraw may be null.
void ReqDrawStopInfoIcon(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pDraw, PSTOPICONINFO pIcons);
// Draws the row's bitmap pair from the top-left corner of the draw record's window.
void HintDrawIconBitmaps(HWND hDlg, const DRAWITEMSTRUCT* pDraw, const STOPICONINFO* pRow);
// Gives the row's icon control a tool on hToolTip with pszText (its backslash-n escapes expanded in place).
void HintAddStopIconTip(HWND hDlg, HWND hToolTip, LPWSTR pszText, PSTOPICONINFO pIcons, INT nRow);
// 0 when a rule shows the stop icon of the control (a row of the control with its show flag set), else 1.
INT HintNeedsToolWnd(HWND hDlg, INT nCtrlId);
