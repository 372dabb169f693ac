// UI framework: the queries and notices of a sheet's My Tab record, which tell a page whether it is hosted on
// the My Tab page at this moment and send its change notice and message result where the property sheet
// reads them.
//
// Without a context or a record every query answers as for a page on its own tab.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "uimytabstate.h"

// One row of the hosted control list: the control id and its item in the private template copy (null when
// no copied template holds the id). The child dialog writes the control's pixel x, y, width and height into
// that item's x, y, cx and cy when it creates the control.
typedef struct _MYTABCTRLROW {
    INT nId;
    DLGITEMTEMPLATE* pItem;
} MYTABCTRLROW, *PMYTABCTRLROW;

// The hosted control list: its row count, then the rows.
typedef struct _MYTABCTRLLIST {
    DWORD cRows;
    MYTABCTRLROW aRows[1];
} MYTABCTRLLIST, *PMYTABCTRLLIST;

// The sheet's record; pSheet null: the context of the window's DWLP_USER.
PMYTABSTATE MyTabGetRecord(HWND hWnd, LPCPROPSHEETPAGEW pSheet);
// 1 when the sheet has a record whose marker is set.
INT MyTabIsActive(LPCPROPSHEETPAGEW pSheet);
// The sheet work area's My Tab shown flag; 0 without a context.
INT MyTabIsEnabled(HWND hWnd);
// SetWindowLongPtrW on the page window, or on its parent (the My Tab page) while My Tab hosts the page.
void UiSetPageWindowLong(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nIndex, LONG_PTR lValue);
// The pixel rectangle {x, y, width, height} of a hosted control in the child dialog at the current scroll
// position; 0 without a record, marker, template list or control list, or when the id is not hosted.
INT MyTabGetCtrlPos(HWND hWnd, INT nId, LPRECT pOut);
// PSM_CHANGED for the page: while hosted to the sheet (the root window) naming the My Tab page, otherwise to
// the page's parent naming the page.
void UiMarkPageChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Stores the value in the record's changed accumulator: 1, or 0 without a record.
INT MyTabSetChanged(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nValue);

// ---- The My Tab page (template 800) ------------------------------------------------------------------
#define MYTAB_PAGE_DIALOG 800
// The page id My Tab gives the page view: the previews draw as on the Basics page.
#define MYTAB_VIEW_PAGE 100
// Edit (811): an icon push button, owner-drawn with icon 920 before XP, custom-drawn with icon 927 after.
#define MYTAB_EDIT_BUTTON 811
#define MYTAB_EDIT_ICON_OWNERDRAW 920
#define MYTAB_EDIT_ICON_CUSTOMDRAW 927
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocMyTabProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Editing the arrangement is permitted without an access record, for an administrator of a shared
// connection (MyTabCanAdminEdit), or by the open and edit permissions: open 1 with edit 1 or 2, open 2 with
// edit 2.
INT MyTabEditAllowed(LPCPROPSHEETPAGEW pSheet);
// The refresh of a page after a change (correction mask bits 1 to 128); 1.
INT MyTabRefreshPage(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nPageId, INT bShowHint, INT bRerun, UINT uMask);
// Creates (bCreate), rebuilds (bRebuild) or destroys the child dialog of the page; pSheet null: the
// page's DWLP_USER. A rebuild keeps the sheet's inter-sheet and watermark lists as they were.
void MyTabManageChild(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT bRebuild, INT bCreate);
// Scrolls the hosted area to nPos, clamped to 0 and the maximum less the page size.
void MyTabScrollTo(HWND hPage, HWND hBar, PMYTABSTATE pState, INT nPos);
// Relabels a dialog of My Tab: the common items (table "Property_0") as on every page, then the dialog's own
// table of section pszSection (its record 0 the caption).
void MyTabRelabel(HWND hDlg, INT nDialogId, LPCSTR pszSection);
// WM_HELP and WM_CONTEXTMENU of the My Tab page and of the edit dialog (820), with the page's help table.
// Help on tab 844 is the help of the column label or icon under the mouse; a right click on the window
// itself answers for the view buttons under it (page) or the column area 852 (edit dialog). A right click
// that the hosted area already answered (record flag 8) is dropped. Returns 1 for the two messages.
INT MyTabHelpMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
