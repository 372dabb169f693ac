// Owner-drawn items of the device header/footer setting lists.
#include "dlgcombo.h"

#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include "../framework/uidlgctl.h"

// Paints one list item from the raw row that itemData points to: the background first, then icon
// and text, and the focus rectangle last. A null item is ignored, and a null row leaves just the
// background.
void Dlg_DrawIconComboItem(HWND hWnd, const DRAWITEMSTRUCT* pItem) {
    (void)hWnd;
    if (!pItem)
        return;
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        // The row may lie at an odd address: its fields are copied out.
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            WCHAR szText[50] = {};
            // The mark is the byte right behind the option row; a value other than 1 counts as
            // unmarked.
            const bool bDevice = pRow[sizeof(OPTLISTITEM)] == 1;
            if (bDevice)
                szText[0] = u'*';
            // With the mark at index 0 the name starts at index 1, so "A4" becomes "*A4".
            memcpy(szText + (bDevice ? 1 : 0), pRow + offsetof(OPTLISTITEM, szText),
                   sizeof(OPTLISTITEM::szText));
            szText[49] = 0;
            DWORD dwIconFlag = 0;
            WORD wIcon = 0;
            memcpy(&dwIconFlag, pRow + offsetof(OPTLISTITEM, dwReserved40), sizeof(dwIconFlag));
            memcpy(&wIcon, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(wIcon));
            DlgDrawItemIconText(pItem, dwIconFlag ? wIcon : 0u, szText);
        }
    }
    if (pItem->itemID == static_cast<UINT>(-1) || (pItem->itemAction & ODA_FOCUS) ||
        ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}
