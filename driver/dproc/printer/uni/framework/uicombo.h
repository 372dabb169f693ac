// UI framework: the behaviour every drop-down list of the pages and dialogs shares. Each dialog procedure
// passes its messages to UiComboDlgHook first: lists get the extended keyboard interface, a cancelled drop
// falls back to the selection the list had when it opened, and the highlighted item of a dropped list shows
// why it is restricted in a tooltip beside it (the per-option hints of the constraint engine).
#pragma once

#include <windows.h>

#include <prsht.h>

#include "uisheet.h"

// The Double Sides list of the Layout page: its items carry keys whose option values the hints use.
#define UICOMBO_DUPLEX_ID 1286
// The period of the option tooltip's timer, in milliseconds.
#define UICOMBO_TIP_PERIOD 100u

void UiComboDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The option-tooltip part of the hook.
void UiOptHintDlgHook(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The WM_COMMAND part of the hook.
void UiComboSelKeeper(HWND hDlg, WPARAM wParam, LPARAM lParam);
// The option value the hints of a list item are kept under.
INT UiComboOptionValue(HWND hCombo, INT nIndex);
// The option tooltip shown now (null when none), for the tests and the pages' clean-up.
HWND UiOptHintTooltip(void);

// ---- Item-text tooltips -----------------------------------------------------------------------------------
// A dialog subclasses chosen combo boxes whose item texts may be wider than their list: the highlighted item
// of the dropped list then shows its whole text in a tooltip beside it. The record is the sheet's work area,
// or a stand-alone work area of the same layout for a dialog that runs without a sheet.
#define SHEETWORK_COMBOTIP_COUNT 3180u // i32: rows in use
#define SHEETWORK_COMBOTIP_LIST 3184u  // pointer to the subclass list
#define SHEETWORK_COMBOTIP_WND 3192u   // HWND of the item-text tooltip
// One row of the subclass list: the control id (0 free, -1 the end mark) and, packed behind it, the combo
// box's previous window procedure.
#define UICOMBO_SUBCLASS_ROW 12u
// The kind of UiComboSubclassAddEx whose procedure takes the dialog's DWLP_USER value as the record.
#define UICOMBO_KIND_DIRECT 1
// The Server Setting list, whose tip starts just inside the combo box.
#define UICOMBO_SERVER_ID 2180

// Count 0 and no list, nothing freed (at dialog initialisation, before the begin).
void UiComboSubclassReset(LPCPROPSHEETPAGEW pSheet);
void UiComboSubclassResetList(PSHEETWORK pRecord);
// Ends an earlier subclassing of the record, then makes a list for n combo boxes. 1, or 0 without a work
// area or memory (or for a negative n).
INT UiComboSubclassBegin(LPCPROPSHEETPAGEW pSheet, HWND hDlg, INT n);
INT UiComboSubclassAllocList(PSHEETWORK pRecord, HWND hDlg, INT n);
// Subclasses control nCtrlId of the dialog; 0 without a list, when the list is full or without the control.
INT UiComboSubclassAdd(LPCPROPSHEETPAGEW pSheet, HWND hDlg, INT nCtrlId);
INT UiComboSubclassAddEx(PSHEETWORK pRecord, HWND hDlg, INT nCtrlId, INT nKind);
// Destroys the tooltip, puts every listed combo box's procedure back and frees the list.
void UiComboSubclassEnd(LPCPROPSHEETPAGEW pSheet, HWND hDlg);
void UiComboSubclassRestore(PSHEETWORK pRecord, HWND hDlg);
// Destroys the item-text tooltip.
void UiComboTipDestroy(LPCPROPSHEETPAGEW pSheet);
void UiComboTipDestroyWnd(PSHEETWORK pRecord);
// The subclass procedures: the record through the dialog's sheet context, or the dialog's DWLP_USER value.
LRESULT CALLBACK UiComboItemTipProc(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UiComboItemTipProcDirect(HWND hCombo, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Shows the highlighted item's text beside the dropped list when it is wider than the list; else hides it.
void UiComboTipTrack(HWND hCombo, HWND hList, HWND hTip);
