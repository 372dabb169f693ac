// UI framework: the hooks every document page calls because it runs both on its own tab and hosted on My
// Tab: the right-click entry that offers any control of a page to My Tab, with the per-page lists of control
// rectangles that make disabled and static controls hittable.
#pragma once

#include <windows.h>

#include <prsht.h>

// Within the sheet work area.
#define SHEETWORK_MYTAB_CTRLRECTS 67044u // seven pointers to MYTABCTRLRECT lists, one per My Tab page row
#define MYTAB_PAGE_ROWS 7

#pragma pack(push, 4)
typedef struct _MYTABCTRLRECT {
    INT nCtrlId; // 0 ends a list
    RECT rc;     // in the page's client coordinates
} MYTABCTRLRECT, *PMYTABCTRLRECT;
#pragma pack(pop)
static_assert(sizeof(MYTABCTRLRECT) == 20);

// The row of the page in the My Tab page table (100, 101, 109, 105, 112, 190, 187), -1 when not there.
INT MyTabPageIndex(INT nPageId);
// The list of a row (null while the page has none).
PMYTABCTRLRECT MyTabGetCtrlRects(LPCPROPSHEETPAGEW pSheet, INT nRow);
// At the end of a document page's WM_INITDIALOG (on its own tab, while My Tab is shown): the rectangles of
// the page's available grouped controls.
void MyTabStoreCtrlRects(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nPageId);
// At WM_DESTROY: frees the page's list.
void MyTabFreeCtrlRects(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nPageId);
// First in a document page's WM_CONTEXTMENU: the My Tab menu for the control under the point (the stored
// rectangles first, else the window named); 0 when there was none, and the page shows its context help.
INT MyTabPageContextMenu(HWND hPage, INT nPageId, HWND hClicked, LPARAM lPoint);
