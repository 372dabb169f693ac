// Exports of the probe build for the page view's paper preview.
#include <windows.h>

#include "probe_view.h"
#include "view/viewpreview.h"

// Thin exports hand a caller's arguments unchanged to the view code; the override export first
// looks up the work area belonging to pSheet.
extern "C" __declspec(dllexport) void WINAPI
    Probe_DrawPaperPreview(HDC hdc, const RECT* prcView, LPCPROPSHEETPAGEW pSheet, BOOL bBackup) {
    View_DrawPaperPreview(hdc, prcView, pSheet, bBackup);
}

extern "C" __declspec(dllexport) void WINAPI
    Probe_PaperOverride(LPCPROPSHEETPAGEW pSheet, UINT nEntry, ULONGLONG qValue, BOOL bSet) {
    // Clearing uses only nEntry, so qValue is ignored when bSet is FALSE.
    if (bSet)
        View_SetPaperOverride(UiGetSheetWork(pSheet), nEntry, qValue);
    else
        View_ClearPaperOverride(UiGetSheetWork(pSheet), nEntry);
}
