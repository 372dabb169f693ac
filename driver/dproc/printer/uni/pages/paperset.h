// The paper of the trays: the tray media list view (what the printer reports is loaded in each tray), the
// Paper Setting dialog (template 130: the media each tray's paper has in the job) and the auto-tray dialog
// (template 164: the media asked for when the printer picks the tray).
#pragma once

#include <windows.h>

#include <prsht.h>

#define PAPERSET_DIALOG_ID 130
#define AUTOTRAY_DIALOG_ID 164
// The most trays the list and the settings hold besides the automatic tray.
#define TRAYMEDIA_MAX_ROWS 10

// ---- Tray media list view (a report-style list view, owner-drawn fixed rows) ---------------------------
// Redrawing off, the header's button style removed, the shown columns inserted when bColumns, all rows
// deleted, the image list (the two direction pictures and the warning icon) set, redrawing on.
void Basic_SetupTrayMediaColumns(HWND hDlg, INT nCtrlId, BOOL bColumns);
// Writes the key and id of each tray but the automatic one into the sheet's device options (at most
// TRAYMEDIA_MAX_ROWS) and rebuilds the rows from the paper those records hold, keeping the last visible row
// in view. The cells written for the last row (the column count), 0 without trays.
INT Basic_FillTrayMediaList(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
// WM_DRAWITEM of the list: the row across the client width, the warning icon of a tray marked not
// available, the direction picture, the cells' texts; the focus rectangle with bFocus.
void Basic_DrawTrayMediaRow(HWND hDlg, const DRAWITEMSTRUCT* pItem, INT nColumns, INT nCtrlId, BOOL bFocus);
// The row's parameter: the index of its tray record; -1 without such a row.
LPARAM Basic_GetTrayRowParam(HWND hDlg, INT nRow, INT nCtrlId);
// The rows of the last fill: the head of the tray's media-list entry (48 bytes) and its name.
typedef struct _TRAYMEDIAROW {
    BYTE abHead[48];
    WCHAR szName[33];
} TRAYMEDIAROW;
const TRAYMEDIAROW* Basic_GetTrayMediaRows(INT* pnRows);

// ---- Both dialogs
// ------------------------------------------------------------------------------------------ Whether the
// media column of that key is shown (the description's media features and Dlg_MediaType).
INT Basic_IsMediaColumnShown(LPCSTR pszKey);
INT_PTR CALLBACK Basic_PaperSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Basic_AutoTrayDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The launchers: the dialog modally through MyDialogBox with the sheet context; 1 OK, 2 Cancel, -1 failure.
// hParent (hPage below) is the page whose tray setting the Paper Setting dialog's tray picks are checked
// as: the constraint engine is asked with that page's window.
INT_PTR DlgBox_MediaType(HWND hParent, LPCPROPSHEETPAGEW pSheet);
INT_PTR DlgBox_MediaTypeAuto(HWND hParent, LPCPROPSHEETPAGEW pSheet);
// What a page's button runs: the dialog between the sheet's sub-dialog marks; OK marks the page changed.
INT_PTR Basic_OpenPaperSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR Basic_OpenAutoTray(HWND hPage, LPCPROPSHEETPAGEW pSheet);
