// Quality and Other pages: enable refreshes.
#include "qualityrefresh.h"

void Quality_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // TODO(quality pages): the Quality page's enable rules.
    (void)hWnd;
    (void)pSheet;
}

void Other_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // TODO(other pages): the Other page's enable rules.
    (void)hWnd;
    (void)pSheet;
}

const DWORD* Quality_GetHelpTable(void) {
    // TODO(quality pages): the Quality page's help-id table.
    return nullptr;
}

const DWORD* Other_GetHelpTable(void) {
    // TODO(other pages): the Other page's help-id table.
    return nullptr;
}
