// Owner-drawn combo items of option records: background, warning icon, text and focus.
#include "stampcombo.h"

#include <cmndcdata.h>

#include <string.h>

#include "../framework/uidlgctl.h"

void Stamp_DrawIconComboItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    (void)hDlg;
    if (!pItem)
        return;
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const BYTE* pRecord = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            // The record may lie at an odd address (lists of 145-byte records): its head is copied out.
            CMNDCITEMHEAD head;
            memcpy(&head, pRecord, sizeof(head));
            const CMNDCITEMHEAD* pHead = &head;
            // The display text follows the head in every option record: 48 characters in the records of
            // 144 and 272 bytes, 32 in the others.
            const size_t cch =
                pHead->cbSize == sizeof(CMNDCOPTION) || pHead->cbSize == sizeof(CMNDCLONGOPTION) ? 48 : 32;
            WCHAR szText[49] = {};
            memcpy(szText, pRecord + sizeof(CMNDCITEMHEAD), cch * sizeof(WCHAR));
            szText[cch] = 0;
            const UINT nIcon = pHead->dwDisabled ? (pHead->wMark ? pHead->wMark : 32515u) : 0u;
            DlgDrawItemIconText(pItem, nIcon, szText);
        }
    }
    const bool bFocusChange = (pItem->itemAction & ODA_FOCUS) != 0;
    const bool bFocused = (pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem;
    if (pItem->itemID == static_cast<UINT>(-1) || bFocusChange || bFocused)
        DlgDrawItemFocus(pItem, 0);
}
