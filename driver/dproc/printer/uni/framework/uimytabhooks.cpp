// UI framework: page-side My Tab hooks.
#include <windows.h>

#include "uictrlavail.h"
#include "uimytabgroups.h"
#include "uimytabhooks.h"
#include "uimytabmenu.h"
#include "uisheet.h"
#include "uisheetwork.h"

namespace {

// A page's position here is its row number, which also picks its slot in the sheet work area's
// array of list pointers, so the order and the count must match MYTAB_PAGE_ROWS.
const INT kPageRows[MYTAB_PAGE_ROWS] = {100, 101, 109, 105, 112, 190, 187};

LPCPROPSHEETPAGEW ContextOf(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    return pSheet != nullptr ? pSheet : UiGetSheetContext(hWnd);
}

bool ShownOnSheet(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    return pWork != nullptr && SheetWork_Read<INT>(pWork, SHEETWORK_MYTAB_SHOWN) != 0;
}

// A state record with a nonzero marker makes the store and free hooks do nothing, so a page
// running hosted on My Tab neither replaces nor frees the list made on its own tab.
bool HostedNow(LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = SheetWork_GetMyTabState(UiGetSheetWork(pSheet));
    return pState != nullptr && pState->dwMarker != 0;
}

void SetRects(LPCPROPSHEETPAGEW pSheet, INT nRow, PMYTABCTRLRECT pList) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (pWork != nullptr && nRow >= 0 && nRow < MYTAB_PAGE_ROWS)
        SheetWork_Write(pWork, SHEETWORK_MYTAB_CTRLRECTS + static_cast<size_t>(nRow) * sizeof(PMYTABCTRLRECT),
                        pList);
}

// The position after the page's id in the control-group table, -1 when the page has no entry.
INT FindPageInGroups(const INT* pTable, INT nPageId) {
    // True while the next entry must be a page id. Without it a control id equal to a page number
    // would match. With entries 100, 5, 6, -1, -2, 101, 8, looking for 101 skips to the -2 and
    // returns 6, the index of the 8.
    bool bPageId = true;
    for (INT i = 0; i < static_cast<INT>(MYTAB_GROUP_TABLE_ENTRIES); i++) {
        const INT v = pTable[i];
        if (bPageId) {
            if (v <= 0)
                return -1;
            if (v == nPageId)
                return i + 1;
            bPageId = false;
        } else if (v == MYTAB_PAGE_END) {
            bPageId = true;
        }
    }
    return -1;
}

} // namespace

INT MyTabPageIndex(INT nPageId) {
    for (INT i = 0; i < MYTAB_PAGE_ROWS; i++)
        if (kPageRows[i] == nPageId)
            return i;
    return -1;
}

// A row of -1 from MyTabPageIndex gives null here, so callers may pass it on unchecked.
PMYTABCTRLRECT MyTabGetCtrlRects(LPCPROPSHEETPAGEW pSheet, INT nRow) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    if (pWork == nullptr || nRow < 0 || nRow >= MYTAB_PAGE_ROWS)
        return nullptr;
    return SheetWork_Read<PMYTABCTRLRECT>(pWork, SHEETWORK_MYTAB_CTRLRECTS +
                                                     static_cast<size_t>(nRow) * sizeof(PMYTABCTRLRECT));
}

void MyTabStoreCtrlRects(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nPageId) {
    pSheet = ContextOf(hPage, pSheet);
    if (!ShownOnSheet(pSheet) || HostedNow(pSheet))
        return;
    const INT nRow = MyTabPageIndex(nPageId);
    if (nRow < 0)
        return;
    const INT* pTable = UiMyTabGroupTable();
    const INT nStart = FindPageInGroups(pTable, nPageId);
    if (nStart < 0)
        return;
    // The first pass counts the available controls up to the page's -2 to size the list. The
    // second pass below applies the same test, and group ends (-1) drop out of both because only
    // positive ids count.
    INT nCount = 0;
    INT nEnd = nStart;
    for (; nEnd < static_cast<INT>(MYTAB_GROUP_TABLE_ENTRIES) && pTable[nEnd] != MYTAB_PAGE_END; nEnd++)
        if (pTable[nEnd] > 0 && UiIsCtrlAvailable(pSheet, pTable[nEnd]))
            nCount++;
    // A list left from an earlier WM_INITDIALOG of the same page is replaced, not leaked.
    PMYTABCTRLRECT pOld = MyTabGetCtrlRects(pSheet, nRow);
    if (pOld != nullptr) {
        // The slot is cleared together with the free, so a failed allocation below leaves null
        // there and not a pointer to freed memory.
        GlobalFree(pOld);
        SetRects(pSheet, nRow, nullptr);
    }
    // GPTR zeroes the block, so the one extra element has control id 0 and ends the list.
    PMYTABCTRLRECT pList = static_cast<PMYTABCTRLRECT>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(nCount + 1) * sizeof(MYTABCTRLRECT)));
    if (pList == nullptr)
        return;
    INT n = 0;
    for (INT i = nStart; i < nEnd && n < nCount; i++) {
        const INT nId = pTable[i];
        if (nId <= 0 || !UiIsCtrlAvailable(pSheet, nId))
            continue;
        pList[n].nCtrlId = nId;
        HWND hCtrl = GetDlgItem(hPage, nId);
        // A control missing from the dialog keeps its id with an empty rectangle. PtInRect never
        // matches that, and the nonzero id keeps the list from ending early.
        if (hCtrl != nullptr) {
            GetWindowRect(hCtrl, &pList[n].rc);
            // A rectangle is passed as two points, turning screen coordinates into the page's
            // client coordinates that the hit test uses.
            MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&pList[n].rc), 2);
        }
        n++;
    }
    SetRects(pSheet, nRow, pList);
}

void MyTabFreeCtrlRects(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nPageId) {
    pSheet = ContextOf(hPage, pSheet);
    if (!ShownOnSheet(pSheet) || HostedNow(pSheet))
        return;
    const INT nRow = MyTabPageIndex(nPageId);
    PMYTABCTRLRECT pList = MyTabGetCtrlRects(pSheet, nRow);
    if (pList == nullptr)
        return;
    GlobalFree(pList);
    SetRects(pSheet, nRow, nullptr);
}

INT MyTabPageContextMenu(HWND hPage, INT nPageId, HWND hClicked, LPARAM lPoint) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
    if (!ShownOnSheet(pSheet))
        return 0;
    if (SheetWork_GetMyTabState(UiGetSheetWork(pSheet)) == nullptr) {
        // Selecting My Tab creates its page and record; the user stays on the page clicked.
        HWND hSheet = GetParent(hPage);
        if (SendMessageW(hSheet, PSM_SETCURSELID, 0, 800) != 0) {
            // The index is asked from the page's window handle, because PSM_SETCURSEL selects by
            // position and the selection has just moved to page 800.
            LRESULT nIndex = SendMessageW(hSheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(hPage), 0);
            SendMessageW(hSheet, PSM_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
        }
    }
    const INT nRow = MyTabPageIndex(nPageId);
    if (nRow < 0)
        return 0;
    HWND hTarget = hClicked;
    // The casts to SHORT keep the sign, since a monitor left of or above the primary one has
    // negative coordinates: a low word of 0xFFF6 must become -10, not 65526.
    POINT pt = {static_cast<SHORT>(LOWORD(lPoint)), static_cast<SHORT>(HIWORD(lPoint))};
    ScreenToClient(hPage, &pt);
    const MYTABCTRLRECT* pList = MyTabGetCtrlRects(pSheet, nRow);
    // The first stored rectangle containing the point wins. With no list or no hit, the window
    // that was clicked stays the target.
    for (const MYTABCTRLRECT* p = pList; p != nullptr && p->nCtrlId != 0; p++) {
        if (PtInRect(&p->rc, pt)) {
            HWND hCtrl = GetDlgItem(hPage, p->nCtrlId);
            if (hCtrl != nullptr)
                hTarget = hCtrl;
            break;
        }
    }
    // The menu gets the original lPoint in screen coordinates; only the local copy was converted.
    return MyTabContextMenu(hPage, hTarget, lPoint);
}
