// Owner-drawn list views: column texts.
#include "lvdraw.h"

#include <commctrl.h>

// Draws the text of one list-view cell for an owner-drawn row, asking the list for column widths
// and item text by message. The cell starts at the item's left edge plus the widths of the columns
// before it: with widths 100 and 80 and an indent of 2, column 1 runs from left + 102 to left +
// 180. The wrappers below fix the column and the indent.
void Lv_DrawColumnText(const DRAWITEMSTRUCT* pDraw, INT nColumn, INT nIndent) {
    if (!pDraw || !pDraw->hwndItem || pDraw->itemID == static_cast<UINT>(-1))
        return;
    HWND hList = pDraw->hwndItem;
    INT x = pDraw->rcItem.left;
    for (INT i = 0; i < nColumn; i++)
        x += static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    const INT cx = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nColumn), 0));
    RECT rc = {x + nIndent, pDraw->rcItem.top, x + cx, pDraw->rcItem.bottom};
    // An indent at least as wide as the column, or a column shrunk to nothing, leaves no room for
    // text.
    if (rc.right <= rc.left)
        return;
    WCHAR szText[260];
    szText[0] = 0;
    LVITEMW item{};
    item.iSubItem = nColumn;
    item.pszText = szText;
    item.cchTextMax = 260;
    SendMessageW(hList, LVM_GETITEMTEXTW, pDraw->itemID, reinterpret_cast<LPARAM>(&item));
    // The buffer is emptied before and terminated after the message, so DrawTextW with length -1
    // stops inside it.
    szText[259] = 0;
    const INT nColor = !IsWindowEnabled(hList)                  ? COLOR_GRAYTEXT
                       : (pDraw->itemState & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_WINDOWTEXT;
    const COLORREF crOld = SetTextColor(pDraw->hDC, GetSysColor(nColor));
    const INT nOldMode = SetBkMode(pDraw->hDC, TRANSPARENT);
    DrawTextW(pDraw->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(pDraw->hDC, nOldMode);
    SetTextColor(pDraw->hDC, crOld);
}

void Lv_DrawColumn0Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    (void)hDlg;
    Lv_DrawColumnText(pDraw, 0, 16);
}

void Lv_DrawColumn1Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    (void)hDlg;
    Lv_DrawColumnText(pDraw, 1, 2);
}

void Lv_DrawColumn2Text(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    (void)hDlg;
    Lv_DrawColumnText(pDraw, 2, LOWORD(GetDialogBaseUnits()) / 4);
}
