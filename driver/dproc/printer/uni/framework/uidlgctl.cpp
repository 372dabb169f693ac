// UI framework: the control kit, owner drawing, placement, hit tests and the repaint guards.
#include "uidlgctl.h"

#include <string.h>

#include <vector>

#include "../startup/uniglobals.h"
#include "uictrlavail.h"
#include "uisheetwork.h"

namespace {

// Wraps control messages in small typed calls and adds the drawing, placement, hit-test and
// list-view helpers that dialogs share. The message wrappers go through Send, which gives 0 for a
// missing control, so a 0 can mean either "not there" or a real first index or count. Owner
// drawing first blends bitmaps onto the item through Transfer and then writes the text over them,
// with bitmaps loaded and deleted inside the same call. Hit tests and placement bring rectangles
// and points into one coordinate system before comparing them. The repaint guards depend on the
// sheet's My Tab record, whose marker and modal flag MyDialogBox changes while a sub-dialog runs.
LRESULT Send(HWND hDlg, INT nId, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

LPARAM TextParam(LPCWSTR pszText) {
    return reinterpret_cast<LPARAM>(pszText);
}

// Both values are cut to 16 bits before they are joined, so a negative low value cannot spill into
// the high half: -5 and 0 give 0x0000FFFB. Values beyond 16 bits lose their upper part, as 70000
// becomes 4464.
LPARAM Pack16(INT nLow, INT nHigh) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(nLow), static_cast<WORD>(nHigh)));
}

INT ItemHeight(const DRAWITEMSTRUCT* p) {
    return p->rcItem.bottom - p->rcItem.top;
}

INT BaseUnitX(void) {
    return LOWORD(GetDialogBaseUnits());
}

// The colour of an item's text by its state.
COLORREF ItemTextColour(const DRAWITEMSTRUCT* p) {
    // Selection is tested before the disabled state, so an item that is both gets the highlight
    // text colour, not grey.
    if (p->itemState & ODS_SELECTED)
        return GetSysColor(COLOR_HIGHLIGHTTEXT);
    if (p->itemState & ODS_DISABLED)
        return GetSysColor(COLOR_GRAYTEXT);
    return GetSysColor(COLOR_WINDOWTEXT);
}

void DrawSystemIcon(HDC hdc, UINT nIconId, INT x, INT y, INT cx, INT cy) {
    HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(nIconId));
    if (hIcon == nullptr)
        return;
    DrawIconEx(hdc, x, y, hIcon, cx, cy, 0, nullptr, DI_NORMAL);
    DestroyIcon(hIcon);
}

// Gives null for id 0 or without the image library, which the drawing code takes as "no picture".
// The caller owns the bitmap and releases it with DeleteBitmap.
HBITMAP LoadImageBitmap(UINT nId) {
    HINSTANCE hImg = GetImgResInst();
    return nId != 0 && hImg != nullptr ? LoadBitmapW(hImg, MAKEINTRESOURCEW(nId)) : nullptr;
}

// Stretches (0, ySrc, cxSrc, cySrc) of the bitmap onto the item's DC with the raster operation, black text
// and white background colour during the transfer.
void Transfer(HDC hdc, HDC hMem, HBITMAP hBitmap, INT x, INT y, INT cx, INT cy, INT ySrc, INT cxSrc,
              INT cySrc, DWORD dwRop) {
    if (hBitmap == nullptr)
        return;
    // The previous bitmap is selected back at the end because a bitmap still selected into a DC
    // cannot be deleted, and the callers delete theirs afterwards.
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    // These two colours matter for monochrome bitmaps: a blit to a colour DC turns their 0 bits
    // into the text colour and their 1 bits into the background colour. With other colours the AND
    // and XOR steps would tint the item.
    COLORREF crText = SetTextColor(hdc, RGB(0, 0, 0));
    COLORREF crBack = SetBkColor(hdc, RGB(255, 255, 255));
    StretchBlt(hdc, x, y, cx, cy, hMem, 0, ySrc, cxSrc, cySrc, dwRop);
    SetBkColor(hdc, crBack);
    SetTextColor(hdc, crText);
    SelectObject(hMem, hOld);
}

void DeleteBitmap(HBITMAP h) {
    if (h != nullptr)
        DeleteObject(h);
}

// The text of an owner-drawn item, vertically centred at x.
void DrawCentredText(const DRAWITEMSTRUCT* p, INT x, LPCWSTR pszText) {
    if (pszText == nullptr)
        return;
    // The text colour stays set on the DC after the call. The background mode is left to the
    // callers, which set it to transparent beforehand.
    SetTextColor(p->hDC, ItemTextColour(p));
    TEXTMETRICW tm = {};
    GetTextMetricsW(p->hDC, &tm);
    // With an item from 20 to 52 and a font 16 high, the text starts at (20 + 52 - 16) / 2 = 28,
    // leaving 8 pixels above and below.
    TextOutW(p->hDC, x, (p->rcItem.top + p->rcItem.bottom - tm.tmHeight) / 2, pszText, lstrlenW(pszText));
}

// The list ends at its first id of 0 or below, and a null list counts as empty.
BOOL IdListed(const INT* pnIds, INT nId) {
    for (; pnIds != nullptr && *pnIds > 0; pnIds++) {
        if (*pnIds == nId)
            return TRUE;
    }
    return FALSE;
}

POINT ScreenPointOf(LPARAM nPoint) {
    // Each half is sign-extended, since screen coordinates are negative on a monitor left of or
    // above the primary one: a low word of 0xFF9C is x = -100, not 65436.
    POINT pt = {static_cast<SHORT>(LOWORD(nPoint)), static_cast<SHORT>(HIWORD(nPoint))};
    return pt;
}

// The text of a list view item's column (subitem), at most cchBuffer - 1 characters.
void ListViewText(HWND hList, INT nItem, INT nSubItem, LPWSTR pszBuffer, INT cchBuffer) {
    // Emptied first, so that the caller reads an empty text when the control fills nothing in. The
    // buffer must hold at least one character, because the last one is overwritten with the NUL
    // below.
    pszBuffer[0] = 0;
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    item.pszText = pszBuffer;
    item.cchTextMax = cchBuffer;
    SendMessageW(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
    pszBuffer[cchBuffer - 1] = 0;
}

// Texts are compared up to 260 characters; names that differ only after that count as equal.
#define NAME_CHARS 261

// A name is taken when another item of the first list, or any item of the second, has the edit's text in
// its first column and the selected item's third column in its third, compared without regard to case.
INT ListNameIsNew(HWND hDlg, INT nListId, INT nOtherListId, INT nEditId) {
    HWND hList = GetDlgItem(hDlg, nListId);
    if (hList == nullptr)
        return 1;
    // Without a selected row there is no location to compare with, so the name counts as new, just
    // as it does when the first list is missing.
    INT nSel = static_cast<INT>(SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (nSel < 0)
        return 1;
    WCHAR szName[NAME_CHARS] = {};
    GetDlgItemTextW(hDlg, nEditId, szName, NAME_CHARS);
    WCHAR szSelLocation[NAME_CHARS];
    ListViewText(hList, nSel, 2, szSelLocation, NAME_CHARS);
    const HWND lists[2] = {hList, GetDlgItem(hDlg, nOtherListId)};
    for (INT l = 0; l < 2; l++) {
        if (lists[l] == nullptr)
            continue;
        INT nCount = static_cast<INT>(SendMessageW(lists[l], LVM_GETITEMCOUNT, 0, 0));
        for (INT i = 0; i < nCount; i++) {
            // The selected row is the one being edited, so keeping its own name is no clash. The
            // index is skipped in the first list only; the same index in the second list is
            // another item.
            if (l == 0 && i == nSel)
                continue;
            WCHAR szText[NAME_CHARS];
            ListViewText(lists[l], i, 0, szText, NAME_CHARS);
            if (lstrcmpiW(szText, szName) != 0)
                continue;
            // The buffer is reused for the third column once the name has matched. The same name
            // with a different third column is therefore still accepted.
            ListViewText(lists[l], i, 2, szText, NAME_CHARS);
            if (lstrcmpiW(szText, szSelLocation) == 0)
                return 0;
        }
    }
    return 1;
}

} // namespace

BOOL DlgHasItem(HWND hDlg, INT nId) {
    return hDlg != NULL && IsWindow(GetDlgItem(hDlg, nId)) ? TRUE : FALSE;
}

// ---- Combo boxes and list boxes --------------------------------------------------------------------------

LRESULT DlgInsertComboString(HWND hDlg, INT nId, INT nIndex, LPCWSTR pszText) {
    return Send(hDlg, nId, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), TextParam(pszText));
}
LRESULT DlgAddComboString(HWND hDlg, INT nId, WPARAM wIgnored, LPCWSTR pszText) {
    return Send(hDlg, nId, CB_ADDSTRING, wIgnored, TextParam(pszText));
}
LRESULT DlgSetComboItemData(HWND hDlg, INT nId, INT nIndex, LPARAM nData) {
    return Send(hDlg, nId, CB_SETITEMDATA, static_cast<WPARAM>(nIndex), nData);
}
// An invalid index gives CB_ERR (-1), which cannot be told from an item whose stored data is -1.
LRESULT DlgGetComboItemData(HWND hDlg, INT nId, INT nIndex) {
    return Send(hDlg, nId, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
}
// An index of -1 clears the selection, and the message then returns CB_ERR although it worked. No
// selection-change notification is sent to the dialog.
LRESULT DlgSetComboSel(HWND hDlg, INT nId, INT nIndex) {
    return Send(hDlg, nId, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
}
LRESULT DlgGetComboSel(HWND hDlg, INT nId) {
    return Send(hDlg, nId, CB_GETCURSEL, 0, 0);
}
LRESULT DlgGetComboCount(HWND hDlg, INT nId) {
    return Send(hDlg, nId, CB_GETCOUNT, 0, 0);
}
// The message carries no buffer length, so the buffer must already have room for the whole item
// text and its NUL.
LRESULT DlgGetComboText(HWND hDlg, INT nId, INT nIndex, LPWSTR pszBuffer) {
    return Send(hDlg, nId, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszBuffer));
}
LRESULT DlgResetCombo(HWND hDlg, INT nId) {
    return Send(hDlg, nId, CB_RESETCONTENT, 0, 0);
}
LRESULT DlgAddListString(HWND hDlg, INT nId, LPCWSTR pszText) {
    return Send(hDlg, nId, LB_ADDSTRING, 0, TextParam(pszText));
}
LRESULT DlgInsertListString(HWND hDlg, INT nId, INT nIndex, LPCWSTR pszText) {
    return Send(hDlg, nId, LB_INSERTSTRING, static_cast<WPARAM>(nIndex), TextParam(pszText));
}
// Returns the number of strings left; the items behind the deleted one move up by one, so a loop
// that deletes several should run from the end.
LRESULT DlgDeleteListString(HWND hDlg, INT nId, INT nIndex) {
    return Send(hDlg, nId, LB_DELETESTRING, static_cast<WPARAM>(nIndex), 0);
}
LRESULT DlgSetListItemData(HWND hDlg, INT nId, INT nIndex, LPARAM nData) {
    return Send(hDlg, nId, LB_SETITEMDATA, static_cast<WPARAM>(nIndex), nData);
}
LRESULT DlgGetListItemData(HWND hDlg, INT nId, INT nIndex) {
    return Send(hDlg, nId, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
}
LRESULT DlgSetListSel(HWND hDlg, INT nId, INT nIndex) {
    return Send(hDlg, nId, LB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
}
LRESULT DlgGetListSel(HWND hDlg, INT nId) {
    return Send(hDlg, nId, LB_GETCURSEL, 0, 0);
}
LRESULT DlgGetListCount(HWND hDlg, INT nId) {
    return Send(hDlg, nId, LB_GETCOUNT, 0, 0);
}
// As with DlgGetComboText, no length is passed and the caller must provide enough room.
LRESULT DlgGetListText(HWND hDlg, INT nId, INT nIndex, LPWSTR pszBuffer) {
    return Send(hDlg, nId, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszBuffer));
}
LRESULT DlgResetList(HWND hDlg, INT nId) {
    return Send(hDlg, nId, LB_RESETCONTENT, 0, 0);
}

// ---- Buttons, edits, trackbars, up-down controls ---------------------------------------------------------

LRESULT DlgSetCheck(HWND hDlg, INT nId, INT nState) {
    return Send(hDlg, nId, BM_SETCHECK, static_cast<WPARAM>(nState), 0);
}
LRESULT DlgGetCheck(HWND hDlg, INT nId) {
    return Send(hDlg, nId, BM_GETCHECK, 0, 0);
}
// A three-state box in its indeterminate state counts as not checked.
bool DlgIsChecked(HWND hDlg, INT nId) {
    return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED;
}
void DlgShowCheck(HWND hDlg, INT nId, BOOL bChecked) {
    if (DlgHasItem(hDlg, nId))
        CheckDlgButton(hDlg, nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
}
// Limits what the user can type or paste; text already in the control, or set by the program, is
// not cut.
LRESULT DlgLimitText(HWND hDlg, INT nId, INT nMaxChars) {
    return Send(hDlg, nId, EM_LIMITTEXT, static_cast<WPARAM>(nMaxChars), 0);
}
LRESULT DlgSetTrackbarPos(HWND hDlg, INT nId, INT nPos) {
    return Send(hDlg, nId, TBM_SETPOS, TRUE, nPos);
}
// Minimum and maximum travel as two 16-bit halves of one parameter, so both must fit into 16 bits.
LRESULT DlgSetTrackbarRange(HWND hDlg, INT nId, INT nMin, INT nMax) {
    return Send(hDlg, nId, TBM_SETRANGE, TRUE, Pack16(nMin, nMax));
}
LRESULT DlgGetTrackbarPos(HWND hDlg, INT nId) {
    return Send(hDlg, nId, TBM_GETPOS, 0, 0);
}
LRESULT DlgSetTrackbarPageSize(HWND hDlg, INT nId, INT nSize) {
    return Send(hDlg, nId, TBM_SETPAGESIZE, 0, nSize);
}
LRESULT DlgSetTrackbarLineSize(HWND hDlg, INT nId, INT nSize) {
    return Send(hDlg, nId, TBM_SETLINESIZE, 0, nSize);
}
LRESULT DlgSetUpDownBuddy(HWND hDlg, INT nId, INT nBuddyId) {
    return Send(hDlg, nId, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, nBuddyId)), 0);
}
// Returns the base that was set before, and sends the change only when the base differs.
INT DlgSetUpDownBase(HWND hDlg, INT nId, INT nBase) {
    INT nOld = static_cast<INT>(Send(hDlg, nId, UDM_GETBASE, 0, 0));
    if (nOld != nBase)
        Send(hDlg, nId, UDM_SETBASE, static_cast<WPARAM>(nBase), 0);
    return nOld;
}
// The message expects the upper limit in the low word and the lower limit in the high word, hence
// the order of the arguments.
LRESULT DlgSetUpDownRange(HWND hDlg, INT nId, INT nUpper, INT nLower) {
    return Send(hDlg, nId, UDM_SETRANGE, 0, Pack16(nUpper, nLower));
}
// Here the lower limit is the first message parameter and the upper one the second, the reverse of
// this function's own argument order.
LRESULT DlgSetUpDownRange32(HWND hDlg, INT nId, INT nUpper, INT nLower) {
    return Send(hDlg, nId, UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
// Returns the previous position, sign-extended from 16 bits, so that -5 comes back as -5. Larger
// values need DlgSetUpDownPos32.
INT DlgSetUpDownPos(HWND hDlg, INT nId, INT nPos) {
    LRESULT r = Send(hDlg, nId, UDM_SETPOS, 0, Pack16(nPos, 0));
    return static_cast<SHORT>(LOWORD(static_cast<DWORD>(r)));
}
LRESULT DlgSetUpDownPos32(HWND hDlg, INT nId, INT nPos) {
    return Send(hDlg, nId, UDM_SETPOS32, 0, nPos);
}
// The position is the low word of the answer, taken without sign; the high word, the message's
// error flag, is dropped.
INT DlgGetUpDownPos(HWND hDlg, INT nId) {
    return LOWORD(static_cast<DWORD>(Send(hDlg, nId, UDM_GETPOS, 0, 0)));
}

// ---- Focus, visibility and painting ----------------------------------------------------------------------

void DlgSetFocusItem(HWND hDlg, INT nId) {
    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, nId)), TRUE);
}

// Does nothing when the control already has the focus, so the dialog manager does not process a
// focus change again.
void DlgEnsureFocus(HWND hDlg, INT nId) {
    HWND hCtrl = GetDlgItem(hDlg, nId);
    if (GetFocus() != hCtrl)
        SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCtrl), TRUE);
}

// Ties the enabled state to the visibility, so a hidden control cannot take input. Showing a
// control also enables it, so a caller that wants it visible but disabled must disable it after
// this call.
void DlgShowWindow(HWND hWnd, BOOL bShow) {
    if (hWnd == nullptr)
        return;
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    EnableWindow(hWnd, bShow ? TRUE : FALSE);
}

void DlgShowItem(HWND hDlg, INT nId, BOOL bShow) {
    if (hDlg != nullptr)
        DlgShowWindow(GetDlgItem(hDlg, nId), bShow);
}

void DlgEnableVisibleWindow(HWND hWnd, BOOL bEnable) {
    if (hWnd == NULL)
        return;
    // The control's own visibility, not its parents': a page that is not shown yet keeps its controls.
    BOOL bVisible = (GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    // A hidden control ends up disabled even when bEnable is set, so show a control before
    // enabling it through this function.
    EnableWindow(hWnd, bEnable && bVisible ? TRUE : FALSE);
}

void DlgEnableVisibleItem(HWND hDlg, INT nId, BOOL bEnable) {
    if (hDlg != NULL)
        DlgEnableVisibleWindow(GetDlgItem(hDlg, nId), bEnable);
}

void DlgInvalidate(HWND hWnd) {
    InvalidateRect(hWnd, nullptr, FALSE);
}

void DlgInvalidateItem(HWND hDlg, INT nId) {
    // The null check matters: InvalidateRect on a null window invalidates every window on the
    // screen, not none.
    if (HWND h = GetDlgItem(hDlg, nId))
        InvalidateRect(h, nullptr, FALSE);
}

BOOL UiIsKeyDown(INT nVirtKey) {
    // The high bit means "down". GetKeyState reports the state as of the last message the thread
    // took from its queue, so the answer fits the message being handled rather than this instant.
    return (GetKeyState(nVirtKey) & 0x8000) != 0 ? TRUE : FALSE;
}

BOOL UiIsEnterKeyDown(void) {
    return UiIsKeyDown(VK_RETURN);
}

// ---- Owner-drawn items -----------------------------------------------------------------------------------

void DlgFillItemBackground(const DRAWITEMSTRUCT* p, INT d) {
    const BOOL bSelected = (p->itemState & ODS_SELECTED) != 0;
    // A disabled list-box item is painted like an enabled one.
    const BOOL bDisabled = (p->itemState & ODS_DISABLED) != 0 && p->CtlType != ODT_LISTBOX;
    // Selected items get the highlight colour, or the inactive caption colour when also disabled;
    // the others get the window colour, or the button face when disabled.
    INT nColour = bSelected ? (bDisabled ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT)
                            : (bDisabled ? COLOR_BTNFACE : COLOR_WINDOW);
    RECT rc = p->rcItem;
    // A positive d grows the filled area on every side and a negative one shrinks it: with -1, an
    // item from 0 to 16 is filled from 1 to 15.
    InflateRect(&rc, d, d);
    HBRUSH hBrush = CreateSolidBrush(GetSysColor(nColour));
    FillRect(p->hDC, &rc, hBrush);
    DeleteObject(hBrush);
}

void DlgDrawItemFocus(const DRAWITEMSTRUCT* p, INT d) {
    RECT rc = p->rcItem;
    InflateRect(&rc, d, d);
    // The focus rectangle is drawn by XOR, so a second call with the same item and d removes it
    // again.
    DrawFocusRect(p->hDC, &rc);
}

BOOL DlgDrawItemIconTextEx(const DRAWITEMSTRUCT* p, UINT nIconId, LPCWSTR pszText) {
    const INT h = ItemHeight(p);
    if (nIconId != 0)
        DrawSystemIcon(p->hDC, nIconId, p->rcItem.left, p->rcItem.top, h, h);
    // Leaves before the background mode is changed, so nothing has to be put back; an item with an
    // icon alone counts as drawn.
    if (pszText == nullptr)
        return TRUE;
    INT nOldMode = SetBkMode(p->hDC, TRANSPARENT);
    SetTextColor(p->hDC, ItemTextColour(p));
    // Text starts at 20 whether or not the item has an icon, which keeps the texts of a list in
    // one column. Only the edit part of a combo box without an icon moves it left to 4.
    const INT x = p->rcItem.left + (nIconId == 0 && (p->itemState & ODS_COMBOBOXEDIT) ? 4 : 20);
    BOOL bOk = TextOutW(p->hDC, x, p->rcItem.top + 1, pszText, lstrlenW(pszText));
    SetBkMode(p->hDC, nOldMode);
    return bOk;
}

void DlgDrawItemIconText(const DRAWITEMSTRUCT* p, UINT nIconId, LPCWSTR pszText) {
    DlgDrawItemIconTextEx(p, nIconId, pszText);
}

void DlgDrawItemIconBitmapText(const DRAWITEMSTRUCT* p, UINT nIconId, UINT nPictureId, UINT nMaskId, INT nRow,
                               LPCWSTR pszText, INT nSize, INT nSrcWidth) {
    const INT b = BaseUnitX();
    // Icon id 0xFFFF means no icon column at all, while 0 keeps the column but leaves it empty, so
    // the text lines up with items that have an icon. With a base unit of 8 the column is 8 / 2 +
    // 16 = 20 wide.
    const INT nIconColumn = nIconId != 0xFFFF ? b / 2 + 16 : 0;
    const INT y = p->rcItem.top + (ItemHeight(p) - nSize) / 2;
    INT nOldMode = SetBkMode(p->hDC, TRANSPARENT);
    if (nIconId != 0 && nIconId != 0xFFFF)
        DrawSystemIcon(p->hDC, nIconId, p->rcItem.left + b / 2, y, nSize, nSize);

    HBITMAP hPicture = LoadImageBitmap(nPictureId);
    HBITMAP hMask = LoadImageBitmap(nMaskId);
    if (hPicture != nullptr || hMask != nullptr) {
        HDC hMem = CreateCompatibleDC(p->hDC);
        // With a base unit of 8, an icon column of 20 and a source width of 32, the picture starts
        // 4 + 20 = 24 pixels from the left edge and the text 32 + 8 + 20 = 60.
        const INT x = p->rcItem.left + b / 2 + nIconColumn;
        // The mask must come first: AND keeps the background under white mask pixels and blackens
        // it under black ones, and XOR then puts the picture into the black area. Row nRow of the
        // strip starts at nRow * nSize, so row 2 at size 32 starts at 64. Without a mask the
        // picture itself is ANDed, and its white parts leave the background as it is.
        Transfer(p->hDC, hMem, hMask, x, y, nSize, nSize, nRow * nSize, nSrcWidth, nSize, SRCAND);
        Transfer(p->hDC, hMem, hPicture, x, y, nSize, nSize, nRow * nSize, nSrcWidth, nSize,
                 hMask != nullptr ? SRCINVERT : SRCAND);
        DeleteDC(hMem);
    }
    DrawCentredText(p, p->rcItem.left + nSrcWidth + b + nIconColumn, pszText);
    DeleteBitmap(hPicture);
    DeleteBitmap(hMask);
    SetBkMode(p->hDC, nOldMode);
}

void DlgDrawItemBitmapText(const DRAWITEMSTRUCT* p, UINT nPictureId, UINT nMaskId, INT nRow,
                           LPCWSTR pszText) {
    DlgDrawItemIconBitmapText(p, 0xFFFF, nPictureId, nMaskId, nRow, pszText, 32, 32);
}

void DlgDrawItemMaskedBitmapText(const DRAWITEMSTRUCT* p, UINT nPictureId, UINT nMaskId, INT nRow,
                                 LPCWSTR pszText, UINT nOverlayPictureId, UINT nOverlayMaskId) {
    const INT b = BaseUnitX();
    INT nOldMode = SetBkMode(p->hDC, TRANSPARENT);
    HBITMAP hPicture = LoadImageBitmap(nPictureId);
    HBITMAP hMask = LoadImageBitmap(nMaskId);
    // The overlay needs both ids; with one of them 0 neither bitmap is loaded and only the base
    // picture is drawn.
    HBITMAP hOvlPicture =
        nOverlayPictureId != 0 && nOverlayMaskId != 0 ? LoadImageBitmap(nOverlayPictureId) : nullptr;
    HBITMAP hOvlMask =
        nOverlayPictureId != 0 && nOverlayMaskId != 0 ? LoadImageBitmap(nOverlayMaskId) : nullptr;
    // Picture and mask are both required here; if one cannot be loaded, the item shows its text
    // alone, without the overlay.
    if (hPicture != nullptr && hMask != nullptr) {
        HDC hMem = CreateCompatibleDC(p->hDC);
        const INT x = p->rcItem.left + b / 2;
        const INT y = p->rcItem.top + (ItemHeight(p) - 32) / 2;
        Transfer(p->hDC, hMem, hMask, x, y, 32, 32, nRow * 32, 32, 32, SRCAND);
        Transfer(p->hDC, hMem, hPicture, x, y, 32, 32, nRow * 32, 32, 32, SRCINVERT);
        // Drawn after the base picture so that it lies on top, from the top row of its bitmaps
        // whatever nRow is.
        if (hOvlPicture != nullptr && hOvlMask != nullptr) {
            Transfer(p->hDC, hMem, hOvlMask, x, y, 32, 32, 0, 32, 32, SRCAND);
            Transfer(p->hDC, hMem, hOvlPicture, x, y, 32, 32, 0, 32, 32, SRCINVERT);
        }
        DeleteDC(hMem);
    }
    DrawCentredText(p, p->rcItem.left + 32 + b, pszText);
    DeleteBitmap(hPicture);
    DeleteBitmap(hMask);
    DeleteBitmap(hOvlPicture);
    DeleteBitmap(hOvlMask);
    SetBkMode(p->hDC, nOldMode);
}

// ---- Placement and hit tests -----------------------------------------------------------------------------

void UiCenterWindowOnDesktop(HWND hWnd) {
    RECT rcDesk = {}, rc = {};
    GetClientRect(GetDesktopWindow(), &rcDesk);
    GetWindowRect(hWnd, &rc);
    const INT w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Centres on the primary monitor, whose size the desktop window's client area has, taskbar
    // included. On 1920 by 1080 a window of 400 by 300 goes to (960 - 200, 540 - 150) = (760,
    // 390). Size, stacking order and activation stay as they are.
    SetWindowPos(hWnd, nullptr, (rcDesk.left + rcDesk.right) / 2 - w / 2,
                 (rcDesk.top + rcDesk.bottom) / 2 - h / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DlgScreenToClientRect(HWND hWnd, RECT* pRect) {
    // Uses the layout of RECT, whose left/top and right/bottom pairs each lie in memory like a
    // POINT, and converts the rectangle in place.
    ScreenToClient(hWnd, reinterpret_cast<POINT*>(&pRect->left));
    ScreenToClient(hWnd, reinterpret_cast<POINT*>(&pRect->right));
}

BOOL DlgGetItemClientRect(HWND hDlg, INT nId, RECT* pOut) {
    HWND hItem = hDlg != nullptr ? GetDlgItem(hDlg, nId) : nullptr;
    // On failure the output is left untouched, so callers have to look at the result before using
    // it.
    if (pOut == nullptr || !IsWindow(hItem))
        return FALSE;
    RECT rc = {};
    GetWindowRect(hItem, &rc);
    UiRectScreenToClient(hDlg, &rc);
    *pOut = rc;
    return TRUE;
}

void UiRectClientToScreen(HWND hWnd, RECT* pRect) {
    if (pRect == nullptr)
        return;
    POINT pts[2] = {{pRect->left, pRect->top}, {pRect->right, pRect->bottom}};
    ClientToScreen(hWnd, &pts[0]);
    ClientToScreen(hWnd, &pts[1]);
    *pRect = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

void UiRectScreenToClient(HWND hWnd, RECT* pRect) {
    if (pRect == nullptr)
        return;
    POINT pts[2] = {{pRect->left, pRect->top}, {pRect->right, pRect->bottom}};
    ScreenToClient(hWnd, &pts[0]);
    ScreenToClient(hWnd, &pts[1]);
    *pRect = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

BOOL UiGetClientRectInParent(HWND hWnd, RECT* pOut) {
    RECT rc = {};
    if (pOut == nullptr || !IsWindow(hWnd) || !GetClientRect(hWnd, &rc))
        return FALSE;
    POINT pts[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    // The result is the window's client area, without its borders, in the parent's client
    // coordinates. When there is no parent, the null handle makes them screen coordinates.
    MapWindowPoints(hWnd, GetParent(hWnd), pts, 2);
    *pOut = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return TRUE;
}

void DlgAlignToTrackbarThumb(HWND hDlg, LPARAM nIgnored, INT nTrackbarId, INT nLabelId) {
    UNREFERENCED_PARAMETER(nIgnored);
    HWND hTrack = GetDlgItem(hDlg, nTrackbarId);
    HWND hLabel = GetDlgItem(hDlg, nLabelId);
    if (hTrack == nullptr || hLabel == nullptr)
        return;
    // The thumb is measured at position 0, and the trackbar is left there, so the caller must set
    // the real position after this call.
    DlgSetTrackbarPos(hDlg, nTrackbarId, 0);
    RECT rcThumb = {};
    SendMessageW(hTrack, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&rcThumb));
    MapWindowPoints(hTrack, hDlg, reinterpret_cast<POINT*>(&rcThumb), 2);
    RECT rcLabel = {};
    GetWindowRect(hLabel, &rcLabel);
    DlgScreenToClientRect(hDlg, &rcLabel);
    const INT w = rcLabel.right - rcLabel.left;
    // Both halves round up. A thumb from 10 to 21 has its centre at 10 + 12 / 2 = 16, and a label
    // 30 wide then starts at 16 - 31 / 2 = 1. The label keeps its height and vertical place and is
    // not repainted by the move.
    const INT nCentre = rcThumb.left + (rcThumb.right - rcThumb.left + 1) / 2;
    MoveWindow(hLabel, nCentre - (w + 1) / 2, rcLabel.top, w, rcLabel.bottom - rcLabel.top, FALSE);
}

BOOL DlgHitTestItems(HWND hDlg, HWND hWndClick, LPARAM nScreenPoint, const INT* pnIds) {
    if (hWndClick == nullptr)
        return FALSE;
    // A click reported on another window counts only when that window is a direct child of the
    // dialog and its id is listed.
    if (hWndClick != hDlg)
        return GetParent(hWndClick) == hDlg && IdListed(pnIds, GetDlgCtrlID(hWndClick));
    // A disabled child gets no mouse input and the click falls to the dialog, so here the listed
    // controls are searched by their rectangles. Visibility is not tested, and a control that does
    // not exist is skipped.
    POINT pt = ScreenPointOf(nScreenPoint);
    ScreenToClient(hDlg, &pt);
    for (const INT* p = pnIds; p != nullptr && *p > 0; p++) {
        HWND hCtrl = GetDlgItem(hDlg, *p);
        if (hCtrl == nullptr)
            continue;
        RECT rc = {};
        GetWindowRect(hCtrl, &rc);
        DlgScreenToClientRect(hDlg, &rc);
        if (PtInRect(&rc, pt))
            return TRUE;
    }
    return FALSE;
}

// Gives the window that was clicked, except when that is the page itself: then an available view
// button under the point is returned in its place, or the page when none is there. The test stays
// in screen coordinates, so nothing has to be converted.
HWND UiViewButtonFromPoint(HWND hPage, HWND hWndClick, LPARAM nScreenPoint) {
    if (hWndClick != hPage)
        return hWndClick;
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
    static const INT kButtons[3] = {1130, 1201, 0};
    const POINT pt = ScreenPointOf(nScreenPoint);
    for (const INT* p = kButtons; *p > 0; p++) {
        HWND hButton = GetDlgItem(hPage, *p);
        if (hButton == nullptr || !UiIsCtrlAvailable(pSheet, *p))
            continue;
        RECT rc = {};
        GetWindowRect(hButton, &rc);
        if (PtInRect(&rc, pt))
            return hButton;
    }
    return hPage;
}

void UiValidateCtrlRect(const SHEETWORK* pWork, HWND hDlg, INT nId) {
    PMYTABSTATE pState = SheetWork_GetMyTabState(pWork);
    // With the marker set, the area is validated on the top-level window instead of the dialog;
    // the control's rectangle must be in the client coordinates of that same target.
    HWND hTarget = pState != nullptr && pState->dwMarker == MYTAB_MARKER ? GetAncestor(hDlg, GA_ROOT) : hDlg;
    HWND hCtrl = GetDlgItem(hDlg, nId);
    if (hTarget == nullptr || hCtrl == nullptr)
        return;
    RECT rc = {};
    GetWindowRect(hCtrl, &rc);
    DlgScreenToClientRect(hTarget, &rc);
    // Takes the control's area out of the target's pending update region, so the next paint
    // message does not cover it.
    ValidateRect(hTarget, &rc);
}

INT UiHintRefreshAllowed(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    UNREFERENCED_PARAMETER(hDlg);
    PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet));
    // Answers 0 only when the modal flag, which MyDialogBox sets for the time of a sub-dialog,
    // meets a held Enter key. Without a My Tab record the refresh is allowed.
    return pState != nullptr && pState->bModal && UiIsEnterKeyDown() ? 0 : 1;
}

// ---- List-view duplicate checks --------------------------------------------------------------------------

INT DlgOvlFormNameIsNew(HWND hDlg) {
    return ListNameIsNew(hDlg, 1568, 1563, 1572);
}

INT DlgProfileNameIsNew(HWND hDlg) {
    return ListNameIsNew(hDlg, 1538, 1533, 1543);
}

// ---- Check-box state images ------------------------------------------------------------------------------

HIMAGELIST UiCreateCheckImageList(void) {
    // From here on a list is returned even when the bitmaps cannot be used; it is then empty. Null
    // means only that the list itself could not be created. The caller owns it.
    HIMAGELIST hList = ImageList_Create(UI_CHECKIMAGE_SIZE, UI_CHECKIMAGE_SIZE, ILC_MASK, 3, 0);
    if (hList == nullptr)
        return nullptr;
    HBITMAP hPictures = LoadImageBitmap(UI_CHECKIMAGE_PICTURES);
    HBITMAP hMasks = LoadImageBitmap(UI_CHECKIMAGE_MASKS);
    BITMAP bmPic = {}, bmMask = {};
    // The bands are cut out of the raw bits by byte offsets, which assumes one bit per pixel, and
    // a height of at least 3 gives every band at least one row.
    if (hPictures != nullptr && hMasks != nullptr && GetObjectW(hPictures, sizeof(bmPic), &bmPic) != 0 &&
        GetObjectW(hMasks, sizeof(bmMask), &bmMask) != 0 && bmPic.bmBitsPixel == 1 &&
        bmMask.bmBitsPixel == 1 && bmPic.bmHeight >= 3 && bmMask.bmHeight >= 3) {
        std::vector<BYTE> pic(static_cast<size_t>(bmPic.bmWidthBytes) * bmPic.bmHeight);
        std::vector<BYTE> mask(static_cast<size_t>(bmMask.bmWidthBytes) * bmMask.bmHeight);
        if (GetBitmapBits(hPictures, static_cast<LONG>(pic.size()), pic.data()) != 0 &&
            GetBitmapBits(hMasks, static_cast<LONG>(mask.size()), mask.data()) != 0) {
            // Each bitmap is a vertical strip of three images. With a height of 48 and 2 bytes per
            // row a band has 16 rows, and the images start at bytes 0, 32 and 64. Rows left over
            // by the division are ignored.
            const INT nPicBand = bmPic.bmHeight / 3, nMaskBand = bmMask.bmHeight / 3;
            for (INT i = 0; i < 3; i++) {
                HBITMAP hPic =
                    CreateBitmap(bmPic.bmWidth, nPicBand, 1, 1,
                                 pic.data() + static_cast<size_t>(i) * nPicBand * bmPic.bmWidthBytes);
                HBITMAP hMask =
                    CreateBitmap(bmMask.bmWidth, nMaskBand, 1, 1,
                                 mask.data() + static_cast<size_t>(i) * nMaskBand * bmMask.bmWidthBytes);
                if (hPic != nullptr && hMask != nullptr)
                    ImageList_Add(hList, hPic, hMask);
                // The image list keeps its own copy of what was added, so both band bitmaps are
                // released in every round, also when only one was made.
                DeleteBitmap(hPic);
                DeleteBitmap(hMask);
            }
        }
    }
    DeleteBitmap(hPictures);
    DeleteBitmap(hMasks);
    return hList;
}

// ---- List views -------------------------------------------------------------------------------------------

INT DlgGetListViewCount(HWND hDlg, INT nId) {
    HWND h = GetDlgItem(hDlg, nId);
    return h ? static_cast<INT>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0)) : 0;
}
INT DlgGetListViewSel(HWND hDlg, INT nId) {
    HWND h = GetDlgItem(hDlg, nId);
    // The search starts at -1, before the first row, and gives the first selected one; in a list
    // with several selected rows the others are not reported.
    return h ? static_cast<INT>(SendMessageW(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
             : -1;
}
void DlgGetListViewText(HWND hDlg, INT nId, INT nRow, INT nCol, LPWSTR psz, INT cch) {
    if (cch <= 0)
        return;
    // Emptied before the control is looked up, so a missing list gives an empty text; only a
    // length of 0 or less leaves the buffer alone.
    psz[0] = 0;
    if (HWND h = GetDlgItem(hDlg, nId))
        ListViewText(h, nRow, nCol, psz, cch);
}
void DlgSetListViewText(HWND hDlg, INT nId, INT nRow, INT nCol, LPCWSTR psz) {
    LVITEMW item{};
    item.iSubItem = nCol;
    // The cast is needed because the same structure also serves for reading; when setting a text,
    // the control only reads from the pointer.
    item.pszText = const_cast<LPWSTR>(psz);
    SendDlgItemMessageW(hDlg, nId, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow),
                        reinterpret_cast<LPARAM>(&item));
}
LPARAM DlgGetListViewData(HWND hDlg, INT nId, INT nRow) {
    if (nRow < 0)
        return 0;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = nRow;
    // A failed read gives 0, as a negative row does, so a row whose stored value is 0 looks the
    // same to the caller.
    if (!SendDlgItemMessageW(hDlg, nId, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return item.lParam;
}
void DlgClearListViewSel(HWND hDlg, INT nId) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    // Row -1 applies the change to all rows. Only the selected bit is in the mask, so the focused
    // row keeps its focus.
    SendDlgItemMessageW(hDlg, nId, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(&item));
}
void DlgSelectListViewRow(HWND hDlg, INT nId, INT nRow) {
    // Cleared first so that a list allowing several selected rows ends with just this one; a
    // negative row therefore means "select nothing".
    DlgClearListViewSel(hDlg, nId);
    if (nRow < 0)
        return;
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendDlgItemMessageW(hDlg, nId, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow),
                        reinterpret_cast<LPARAM>(&item));
    // FALSE asks for the whole row to be visible, so the list scrolls also when the row is only
    // partly in view.
    SendDlgItemMessageW(hDlg, nId, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nRow), FALSE);
}
