// Presets: what every document page calls of the preset row (1131-1134): the hook that takes the page's
// messages, the mark that the settings no longer match the selected preset, and the drawing of preset and
// icon entries that the row and the preset dialogs share.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "easyset.h"

// The controls of the row.
#define EASYSET_ID_LABEL 1131
#define EASYSET_ID_COMBO 1132
#define EASYSET_ID_SAVE 1133
#define EASYSET_ID_EDIT 1134

// Presets a sheet may hold: 50 in all for a user who may administer the printer, 20 per-user otherwise.
#define EASYSET_MAX_ALL 50
#define EASYSET_MAX_PERUSER 20
#define EASYSET_MAX_PUBLIC 30

// The preset row's part of a page's common hooks; My Tab calls it with its page window, also for its
// hosted area's messages.
void EasySet_HandlePageMessage(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Marks the settings as changed from the selected preset ("Untitled"): state 3, empty name, no selection,
// the combo (the page's own, or My Tab's for a hosted area) shows "Untitled" and Save follows.
void EasySet_MarkUntitled(HWND hPage, POEMDEV pOemDev);

// 1 when the sheet's selected preset restores the document size and orientation (restore byte 0).
INT EasySet_SelectedRestoresPaper(LPCPROPSHEETPAGEW pSheet);

// ---- The row's steps (also used by the preset dialogs and the tests) ------------------------------------
// The combo of the row that belongs to the window: its own, else My Tab's when the window is hosted there.
HWND EasySet_RowCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The presets of the list in order (text: the name, the default preset's display name; item data: the
// preset) with their comments as drop-down tooltips.
void EasySet_FillCombo(HWND hCombo, PEASYSETLIST pList);
// Selects the list's selected preset, else the "Untitled" entry (appended when missing).
void EasySet_SelectComboCurrent(HWND hCombo, const EASYSETLIST* pList);
// Save enabled only on "Untitled" with room for a preset; Save and Edit disabled for an application's
// sheet on a connection printer.
void EasySet_UpdatePageButtons(HWND hRow, LPCPROPSHEETPAGEW pSheet);
// After the Save or Edit dialog: byEasySetState and szEasySetName follow the list's selection; PSM_CHANGED
// when they change.
void EasySet_SyncState(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The name a preset shows (the default preset's display string for the default preset), at most 31
// characters with the NUL in 32.
void EasySet_DisplayName(const EASYSETITEM* pItem, WCHAR szName[32]);

// The application-sheet and connection-printer answers of the sheet, kept at its pages' start.
#define SHEETWORK_EASYSET_APPSHEET 75304u
#define SHEETWORK_EASYSET_CONNECTION 75308u

// ---- Icons ----------------------------------------------------------------------------------------------
// 16 x 16 icons in the image library's strip 480 (mask 481); the scope marks in 482 (mask 483).
INT EasySet_GetIconCount(void);
BOOL EasySet_IsIconOffered(INT nIcon);
// "%03d" of every offered icon into the combo; the icon count (0: nothing added).
INT EasySet_FillIconCombo(HWND hDlg, INT nCtrlId);
// The combo position of an offered icon below the count; otherwise the count - 1.
INT EasySet_IconComboPos(INT nIcon);
void EasySet_DrawIconItem(HWND hDlg, const DRAWITEMSTRUCT* pDraw);
// Mode 1: a combo whose item data is the preset; mode 0: a list whose item data begins with the preset.
void EasySet_DrawPresetItem(HWND hDlg, const DRAWITEMSTRUCT* pDraw, INT nMode);

// ---- The combo's drop-down tooltip ---------------------------------------------------------------------
// The list's tooltip object, made when first asked for.
LPVOID EasySet_EnsureComboTooltip(PEASYSETLIST pList);
void EasySet_ResetComboTooltip(LPVOID pTooltip);
void EasySet_DestroyComboTooltip(LPVOID pTooltip);
// A zeroed buffer of cchMax + 1 characters for the entry's text; null on failure.
LPWSTR EasySet_AddComboTooltipText(LPVOID pTooltip, INT nIndex, INT cchMax);
// CBN_DROPDOWN: a 100 ms timer shows the highlighted entry's text beside the dropped list; CBN_CLOSEUP
// stops it and hides the tip.
void EasySet_ComboTooltipNotify(LPVOID pTooltip, HWND hPage, WPARAM wParam, LPARAM lParam);
