// The Watermark/Overlay page's overlay section: the form list 1326 (host form files or driver forms), the
// overlay switch 3104 of the model with printer-stored overlays, the summary 3106, the check boxes 1205 and
// 1276, the check of the stored forms at page start and the check on leaving.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

// The display text of location code nCode (at most cchText - 1 characters); FALSE and an empty buffer when
// the model has no location table or no row has that code.
BOOL Ovl_GetFormLocationText(LONG nCode, LPWSTR pszText, INT cchText);
// With the switch at "create in the shared folder" and the folder off or not writable, the switch becomes
// "create".
void Ovl_CheckSharedFolderMode(LPCPROPSHEETPAGEW pSheet);
// Page start: the selected stored forms are checked (the shared folder probed and rescanned first when it is
// in use); a form that fails moves the selection to the first form, or with no form left switches the
// overlay off. The list is written back.
void Ovl_CheckStoredForms(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Activation: the shared overlay folder, when in use, probed and rescanned into the sheet's list.
void Ovl_RescanSharedFolder(LPCPROPSHEETPAGEW pSheet);
// Activation: the list filled, the switch or the check boxes shown, the form selected, the summary built.
void Ovl_ShowSection(HWND hPage, LPCPROPSHEETPAGEW pSheet);
void Ovl_FillFormList(HWND hPage, LPCPROPSHEETPAGEW pSheet);
void Ovl_SelectFormListItem(HWND hPage, LPCPROPSHEETPAGEW pSheet);
BOOL Ovl_ReadFormListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet);
void Ovl_ShowSummary(HWND hPage, LPCPROPSHEETPAGEW pSheet);
void Ovl_FillSwitchCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Leaving: with the switch at "print with a host form", FALSE when the sheet has no host form at all.
BOOL Ovl_CheckHostFormsOnLeave(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The section's commands (1205, 1276, 1326, 3104, 1279, 3107); FALSE for any other.
BOOL Ovl_OnCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam);
// The owner-drawn items of 1326 and 3104; FALSE for any other control.
BOOL Ovl_DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem);
// Default: the section's fields from the default settings; TRUE when one changed.
BOOL Ovl_TakeDefaults(HWND hPage, LPCPROPSHEETPAGEW pSheet, const OEMDEV& d);
