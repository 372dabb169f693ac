// UI framework: the My Tab edit dialog (820), in which the user chooses which control groups My Tab shows,
// in which column and order, and the drawing of the icon push buttons that the dialog and the My Tab page
// use.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "../startup/uniglobals.h"
#include "uimytabstate.h"

#define MYTAB_EDIT_DIALOG 820
#define MYTAB_EDIT_AVAILABLE 822 // inside container 851
#define MYTAB_EDIT_LEFT 824      // inside container 852
#define MYTAB_EDIT_RIGHT 826     // inside container 852
#define MYTAB_EDIT_PAGETABS 843
#define MYTAB_EDIT_MYTABTAB 844
#define MYTAB_EDIT_AVAIL_BOX 851
#define MYTAB_EDIT_COLUMN_BOX 852
#define MYTAB_EDIT_HELP_TOPIC 210
#define MYTAB_CAPTION_CHARS 300

INT_PTR CALLBACK MyTabEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// 824 and 826 from the record's arrangement (groups without a caption are left out); with bInit also the two
// tab controls and list 822.
void MyTabEdit_FillLists(HWND hDlg, const MYTABSTATE* pState, BOOL bInit);
// 822 from the groups of the page selected in tab 843.
void MyTabEdit_FillAvailable(HWND hDlg);
// Moves the selected entry of a list (822, 824, 826) to another or within one; 1 when something moved.
INT MyTabEdit_MoveItem(HWND hDlg, INT nSourceId, INT nDestId, INT nDelta);
// 1032: 824 and 826 from the description's default arrangement; nothing is stored until OK.
void MyTabEdit_RestoreDefault(HWND hDlg);
// OK: 824's groups, -1, 826's, 0 into the record's arrangement (within its room), then stored.
void MyTabEdit_StoreLayout(HWND hDlg);
// The list box of the dialog by id, wherever it lies (822 in 851, 824 and 826 in 852).
HWND MyTabEdit_GetList(HWND hDlg, INT nId);

// The caption of a group from a display-string row (the row after it may take part): the zoom group's text
// receives the model's zoom range, 2113 joins 2114, and 2338 joins both; texts without '&'. Empty when the
// row has no text.
void MyTabComposeCaption(const DLGDISPSTR* pRow, LPWSTR pszOut, INT cchOut);
// The caption of a group from the display tables of the My Tab pages in page-table order; 0 when none has a
// text for it.
INT MyTabFindCaption(INT nGroupId, LPWSTR pszOut, INT cchOut);
// Copies the text without its '&' characters; the length + 1, or 0 for a null or empty source or a null
// destination. The destination holds at least as many characters as the source.
INT UiStripAmpersand(LPCWSTR pszSource, LPWSTR pszDest);
// SetParent keeping the control at the same place on the screen.
void UiReparentKeepPos(HWND hCtrl, HWND hNewParent);
// Whether a screen point lies in the window's rectangle, edges included.
BOOL UiPtInWindow(HWND hWnd, INT x, INT y);
// Owner-drawn icon push button (systems before XP).
void UiDrawIconPushButton(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pItem, INT nIconId);
// Custom-drawn icon push button at CDDS_PREPAINT; y -1 centres the icon. 1.
INT UiDrawIconButtonText(const NMCUSTOMDRAW* pDraw, INT x, INT y, INT nIconId);
