// The Watermark Setting dialog (template 111): the sheet's watermarks in display order, one of them edited,
// created, deleted, moved or shared; the sheet's lists change only at OK.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define WM_DIALOG_ID 111
// Posted by the list's drawing when another row became selected.
#define WM_WMSELECT (WM_USER + 0x200)

// One row of list 1681 (its item data): the public flag and the row's definition. The constraint engine
// counts the rows through the same type.
typedef struct _WMLISTITEM {
    DWORD dwPublic;
    WMINFO Info;
} WMLISTITEM, *PWMLISTITEM;

INT_PTR CALLBACK Dlg_WatermarkSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Runs the dialog for the page between the sheet's sub-dialog marks; its end code (1 OK, 2 Cancel).
INT_PTR DlgBox_Watermark(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// The rows are counted by Wm_CountPublicInList and Wm_CountPrivateInList (constraints/cstneighbours.h).
// The sharing mode of the dialog of the sheet: 1 the current entry is public, 2 per-user, 0 no dialog.
INT Wm_GetSharingMode(LPCPROPSHEETPAGEW pSheet);
