// Watermark/Overlay page: enable refresh.
#include "worefresh.h"

void Wo_RefreshEnableState(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // TODO(overlay): the Watermark/Overlay page's enable and show rules.
    (void)hWnd;
    (void)pSheet;
}

const DWORD* Wo_GetHelpTable(void) {
    // TODO(overlay): the Watermark/Overlay page's help-id table.
    return nullptr;
}
