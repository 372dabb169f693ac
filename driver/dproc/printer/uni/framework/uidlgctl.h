// UI framework: the control kit of the pages and sub-dialogs (wrappers that take the dialog and a control
// id), focus and visibility, the common drawing of owner-drawn items, placement helpers, hit tests, the
// duplicate-name checks of two list views, the check-box image list and the two repaint guards.
//
// Every wrapper returns the control message's result unchanged unless said otherwise; a control that does
// not exist makes the message go nowhere (0).
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include "uisheet.h"

// TRUE when the dialog has a control with this id.
BOOL DlgHasItem(HWND hDlg, INT nId);

// ---- Combo boxes and list boxes --------------------------------------------------------------------------
LRESULT DlgInsertComboString(HWND hDlg, INT nId, INT nIndex, LPCWSTR pszText);
// The ignored value travels as wParam.
LRESULT DlgAddComboString(HWND hDlg, INT nId, WPARAM wIgnored, LPCWSTR pszText);
LRESULT DlgSetComboItemData(HWND hDlg, INT nId, INT nIndex, LPARAM nData);
LRESULT DlgGetComboItemData(HWND hDlg, INT nId, INT nIndex);
LRESULT DlgSetComboSel(HWND hDlg, INT nId, INT nIndex);
// CB_ERR (-1) when nothing is selected.
LRESULT DlgGetComboSel(HWND hDlg, INT nId);
LRESULT DlgGetComboCount(HWND hDlg, INT nId);
LRESULT DlgGetComboText(HWND hDlg, INT nId, INT nIndex, LPWSTR pszBuffer);
LRESULT DlgResetCombo(HWND hDlg, INT nId);
LRESULT DlgAddListString(HWND hDlg, INT nId, LPCWSTR pszText);
LRESULT DlgInsertListString(HWND hDlg, INT nId, INT nIndex, LPCWSTR pszText);
LRESULT DlgDeleteListString(HWND hDlg, INT nId, INT nIndex);
LRESULT DlgSetListItemData(HWND hDlg, INT nId, INT nIndex, LPARAM nData);
LRESULT DlgGetListItemData(HWND hDlg, INT nId, INT nIndex);
LRESULT DlgSetListSel(HWND hDlg, INT nId, INT nIndex);
LRESULT DlgGetListSel(HWND hDlg, INT nId);
LRESULT DlgGetListCount(HWND hDlg, INT nId);
LRESULT DlgGetListText(HWND hDlg, INT nId, INT nIndex, LPWSTR pszBuffer);
LRESULT DlgResetList(HWND hDlg, INT nId);

// ---- Buttons, edits, trackbars, up-down controls ---------------------------------------------------------
LRESULT DlgSetCheck(HWND hDlg, INT nId, INT nState);
LRESULT DlgGetCheck(HWND hDlg, INT nId);
// Whether the check box is checked (BST_CHECKED; an indeterminate box is not).
bool DlgIsChecked(HWND hDlg, INT nId);
// The check box checked or cleared, where the dialog has it.
void DlgShowCheck(HWND hDlg, INT nId, BOOL bChecked);
LRESULT DlgLimitText(HWND hDlg, INT nId, INT nMaxChars);
LRESULT DlgSetTrackbarPos(HWND hDlg, INT nId, INT nPos);
// lParam: the minimum in the low 16 bits, the maximum in the high 16 bits.
LRESULT DlgSetTrackbarRange(HWND hDlg, INT nId, INT nMin, INT nMax);
LRESULT DlgGetTrackbarPos(HWND hDlg, INT nId);
LRESULT DlgSetTrackbarPageSize(HWND hDlg, INT nId, INT nSize);
LRESULT DlgSetTrackbarLineSize(HWND hDlg, INT nId, INT nSize);
LRESULT DlgSetUpDownBuddy(HWND hDlg, INT nId, INT nBuddyId);
// Sends UDM_SETBASE only when the base differs; returns the base in force before the call.
INT DlgSetUpDownBase(HWND hDlg, INT nId, INT nBase);
// lParam: the upper limit in the low 16 bits, the lower one in the high 16 bits.
LRESULT DlgSetUpDownRange(HWND hDlg, INT nId, INT nUpper, INT nLower);
LRESULT DlgSetUpDownRange32(HWND hDlg, INT nId, INT nUpper, INT nLower);
// The previous position as a signed 16-bit value.
INT DlgSetUpDownPos(HWND hDlg, INT nId, INT nPos);
LRESULT DlgSetUpDownPos32(HWND hDlg, INT nId, INT nPos);
// The low 16 bits of the position, unsigned.
INT DlgGetUpDownPos(HWND hDlg, INT nId);

// ---- Focus, visibility and painting ----------------------------------------------------------------------
// WM_NEXTDLGCTL with the control, so the dialog manager moves focus and default button.
void DlgSetFocusItem(HWND hDlg, INT nId);
// The same unless the control already has the focus.
void DlgEnsureFocus(HWND hDlg, INT nId);
// Flag non-zero shows and enables the control, 0 hides and disables it; a missing control is ignored.
void DlgShowItem(HWND hDlg, INT nId, BOOL bShow);
void DlgShowWindow(HWND hWnd, BOOL bShow);
// Flag 0 disables the control and leaves its visibility. Flag non-zero enables a visible control; a hidden
// one stays hidden and is disabled, so enabling never makes a hidden control appear.
void DlgEnableVisibleWindow(HWND hWnd, BOOL bEnable);
void DlgEnableVisibleItem(HWND hDlg, INT nId, BOOL bEnable);
// The whole client area, without erasing.
void DlgInvalidate(HWND hWnd);
// The control's whole client area, without erasing, where the dialog has it.
void DlgInvalidateItem(HWND hDlg, INT nId);
BOOL UiIsKeyDown(INT nVirtKey);
BOOL UiIsEnterKeyDown(void);

// ---- List views (report mode) -----------------------------------------------------------------------------
// The row count (0 without the control), the first selected row (-1 without one).
INT DlgGetListViewCount(HWND hDlg, INT nId);
INT DlgGetListViewSel(HWND hDlg, INT nId);
// A cell's text, at most cch - 1 characters and always terminated; empty when there is no such cell.
void DlgGetListViewText(HWND hDlg, INT nId, INT nRow, INT nCol, LPWSTR psz, INT cch);
void DlgSetListViewText(HWND hDlg, INT nId, INT nRow, INT nCol, LPCWSTR psz);
// The row's item data, 0 for a row the list does not have.
LPARAM DlgGetListViewData(HWND hDlg, INT nId, INT nRow);
// Every row unselected; then the one row selected, focused and scrolled into view (a negative row only
// clears).
void DlgClearListViewSel(HWND hDlg, INT nId);
void DlgSelectListViewRow(HWND hDlg, INT nId, INT nRow);

// ---- Owner-drawn items -----------------------------------------------------------------------------------
// The item rectangle inflated by d, in the system colour of the item's state.
void DlgFillItemBackground(const DRAWITEMSTRUCT* pItem, INT d);
void DlgDrawItemFocus(const DRAWITEMSTRUCT* pItem, INT d);
// A system icon (id non-zero) at the item's top-left corner, as high and wide as the item; the text at
// left + 20, or left + 4 on a combo box's edit part without an icon.
void DlgDrawItemIconText(const DRAWITEMSTRUCT* pItem, UINT nIconId, LPCWSTR pszText);
// The same; the TextOutW result (1 without text).
BOOL DlgDrawItemIconTextEx(const DRAWITEMSTRUCT* pItem, UINT nIconId, LPCWSTR pszText);
// A system icon (not for ids 0 and 0xFFFF), a picture of the image library's strips (row nRow of pictures
// nSize high, nSrcWidth wide) drawn with its mask, and the text; every id but 0xFFFF reserves the icon
// column.
void DlgDrawItemIconBitmapText(const DRAWITEMSTRUCT* pItem, UINT nIconId, UINT nPictureId, UINT nMaskId,
                               INT nRow, LPCWSTR pszText, INT nSize, INT nSrcWidth);
// The 32-pixel form without an icon column.
void DlgDrawItemBitmapText(const DRAWITEMSTRUCT* pItem, UINT nPictureId, UINT nMaskId, INT nRow,
                           LPCWSTR pszText);
// The 32-pixel form with an optional second layer; no picture unless the picture and its mask load.
void DlgDrawItemMaskedBitmapText(const DRAWITEMSTRUCT* pItem, UINT nPictureId, UINT nMaskId, INT nRow,
                                 LPCWSTR pszText, UINT nOverlayPictureId, UINT nOverlayMaskId);

// ---- Placement and hit tests -----------------------------------------------------------------------------
void UiCenterWindowOnDesktop(HWND hWnd);
// Moves the label so that its centre is under the trackbar's thumb at position 0 (the trackbar is left
// there); no repaint.
void DlgAlignToTrackbarThumb(HWND hDlg, LPARAM nIgnored, INT nTrackbarId, INT nLabelId);
void DlgScreenToClientRect(HWND hWnd, RECT* pRect);
// The control's window rectangle with both corners mapped into the dialog's client coordinates. FALSE, with
// nothing written, when the dialog has no such control or there is no rectangle to write.
BOOL DlgGetItemClientRect(HWND hDlg, INT nId, RECT* pOut);
// Both corners of the rectangle mapped from the window's client coordinates to the screen, or back.
void UiRectClientToScreen(HWND hWnd, RECT* pRect);
void UiRectScreenToClient(HWND hWnd, RECT* pRect);
// The window's client rectangle in the client coordinates of its parent (of the screen for a window without
// one). FALSE, with nothing written, for a handle that is no window or no rectangle to write.
BOOL UiGetClientRectInParent(HWND hWnd, RECT* pOut);
// TRUE when the window under the click is a listed control, or is the dialog and the point lies in a
// listed control's rectangle. The list ends at the first id that is not positive.
BOOL DlgHitTestItems(HWND hDlg, HWND hWndClick, LPARAM nScreenPoint, const INT* pnIds);
// The view toggle (1130) or printer information button (1201) of a page under the point, when the window
// under the click is the page itself; else that window.
HWND UiViewButtonFromPoint(HWND hPage, HWND hWndClick, LPARAM nScreenPoint);
// Removes the control's rectangle from the update region of the dialog, or of its root window while pages
// are hosted on My Tab.
void UiValidateCtrlRect(const SHEETWORK* pWork, HWND hDlg, INT nId);
// 0 only while a sub-dialog opened from My Tab runs and Enter is held.
INT UiHintRefreshAllowed(HWND hDlg, LPCPROPSHEETPAGEW pSheet);

// ---- List-view duplicate checks (1: the name is new, 0: taken) -------------------------------------------
INT DlgOvlFormNameIsNew(HWND hDlg);
INT DlgProfileNameIsNew(HWND hDlg);

// ---- Check-box state images ------------------------------------------------------------------------------
#define UI_CHECKIMAGE_PICTURES 10034
#define UI_CHECKIMAGE_MASKS 10035
#define UI_CHECKIMAGE_SIZE 15
// An image list of the three 15 x 15 check states; empty when the bitmaps are missing.
HIMAGELIST UiCreateCheckImageList(void);
