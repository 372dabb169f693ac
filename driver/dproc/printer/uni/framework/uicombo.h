// UI framework: the behaviour every drop-down list of the pages and dialogs shares. Each dialog procedure
// passes its messages to UiComboDlgHook first: lists get the extended keyboard interface, a cancelled drop
// falls back to the selection the list had when it opened, and the highlighted item of a dropped list shows
// why it is restricted in a tooltip beside it (the per-option hints of the constraint engine).
#pragma once

#include <windows.h>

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
