// Paper, layout and finishing pages: enable refreshes and the staple and punch marks.
#include "pagerefresh.h"

#include "basicpage.h"
#include "coverpage.h"
#include "layoutpage.h"

void Basic_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Basic_UpdateEnable(hWnd, pSheet);
}

void Layout_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Layout_UpdateEnableState(hWnd, pSheet);
}

void Finish_MarkStaplePunchInvalid(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nReserved) {
    // TODO(paper pages): the staple and punch options' marks for the orientation.
    (void)hWnd;
    (void)pSheet;
    (void)nReserved;
}

const DWORD* Basic_GetHelpTable(void) {
    return Basic_HelpTable();
}

const DWORD* Layout_GetHelpTable(void) {
    return Layout_HelpTable();
}

const DWORD* Cover_GetHelpTable(void) {
    return Cover_HelpTable();
}

const DWORD* Finish_GetHelpTable(void) {
    // TODO(paper pages): the Finishing page's help-id table.
    return nullptr;
}
