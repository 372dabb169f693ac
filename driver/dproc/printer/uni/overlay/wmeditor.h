// The editing half of the Watermark Setting dialog: the font, style, colour, size, angle, frame and position
// controls of the current watermark, their changes (each checked by the constraint engine and undone on
// refusal), the live preview, the colour chooser, the full field check and the size fit of plug-in sheets.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

// Owned by the dialog (wmdialog.cpp), used by the field handlers.
BOOL Wm_ReadName(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
void Wm_UpdateEnableState(HWND hDlg, LPCPROPSHEETPAGEW pSheet);

// The text edit's limit, the font, style, colour and frame lists, the ranges of the size, angle and position
// controls and the hint tips of the two picture buttons.
void Wm_SetupEditor(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// Long face names show whole in a tooltip beside the dropped font list (ended by UiComboSubclassEnd).
void Wm_StartFontTips(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// A current colour that is none of the sheet's 16 custom colours becomes custom colour 0.
void Wm_KeepColorAsCustom(LPCPROPSHEETPAGEW pSheet);
// Shows the font, size, style, angle, colour, frame and position of WmkInfo in their controls.
void Wm_ShowEditorFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// Steps 3 to 10 of the full field check (font to vertical position), each storing its control's value;
// the first failure puts the focus on its control and returns FALSE.
BOOL Wm_ValidateEditorFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// WM_COMMAND of the editor's controls; TRUE when the command was the editor's.
BOOL Wm_OnEditorCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam);
// WM_HSCROLL / WM_VSCROLL of the position trackbars and UDN_DELTAPOS of their up-downs.
BOOL Wm_OnEditorScroll(HWND hDlg, LPCPROPSHEETPAGEW pSheet, UINT uMsg, LPARAM lParam);
BOOL Wm_OnEditorNotify(HWND hDlg, LPARAM lParam);
// WM_DRAWITEM of the preview, the style, colour and frame items and the two hint pictures.
BOOL Wm_OnEditorDrawItem(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem);
// The preview takes WmkInfo whole and is repainted.
void Wm_PreviewRecord(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The size fit of OK on plug-in sheets: FALSE (message 251 shown, focus on the size) when the text is
// printed smaller at the job's resolution than its size says.
BOOL Wm_FitSizeToResolutions(HWND hDlg, LPCPROPSHEETPAGEW pSheet);
// The label clipping self-test of the dialog in the report mode.
void Wm_ClipTest(HWND hDlg, DWORD dwMode);
// The sheet's font-name list, made once from the window's device context (TrueType families a user picks
// by name); freed by Wm_FreeFontNames at a page end.
void Wm_EnsureFontNames(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
void Wm_FreeFontNames(LPCPROPSHEETPAGEW pSheet);
