// Presets: the page hook of the preset controls and the "Untitled" mark.
#include "easysethooks.h"

#include <prsht.h>

#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "profilesheetlists.h"
#include "wmsheetlists.h"

namespace {

// A page of the sheet itself (not a dialog hosted inside a page, as My Tab's hosted controls are).
bool IsSheetPage(HWND hPage) {
    HWND hParent = GetParent(hPage);
    return hParent && hParent == GetAncestor(hPage, GA_ROOT);
}

// My Tab rebuilds its hosted area: the end and start it sends meanwhile keep the sheet's lists.
bool MyTabRebuilding(LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = pSheet ? SheetWork_GetMyTabState(UiGetSheetWork(pSheet)) : nullptr;
    return pState && (pState->dwFlags & MYTAB_FLAG_REBUILD) != 0;
}

} // namespace

void EasySet_HandlePageMessage(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // TODO(presets): the preset combo, Save and Edit buttons of the pages.
    (void)wParam;
    switch (uMsg) {
    case WM_INITDIALOG:
        // The sheet's watermark lists, once per sheet.
        if (lParam && IsSheetPage(hPage)) {
            EasySet_LoadSheetLists(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
            EasySet_LoadSheetProfiles(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
        }
        return;
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || pHdr->code != static_cast<UINT>(PSN_APPLY) || !IsSheetPage(hPage))
            return;
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
        PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
        if (!pWork)
            return;
        // The first page that gets PSN_APPLY is the sheet's apply page for the sheet's life.
        HWND hApply = SheetWork_Read<HWND>(pWork, SHEETWORK_WO_APPLYPAGE);
        if (!hApply || !IsWindow(hApply)) {
            hApply = hPage;
            SheetWork_Write<HWND>(pWork, SHEETWORK_WO_APPLYPAGE, hPage);
        }
        if (hApply == hPage) {
            EasySet_SaveSheetLists(pSheet);
            EasySet_SaveSheetProfiles(pSheet);
        }
        return;
    }
    case WM_DESTROY:
        if (IsSheetPage(hPage) && !MyTabRebuilding(UiGetSheetContext(hPage))) {
            EasySet_FreeSheetLists(UiGetSheetContext(hPage));
            EasySet_FreeSheetProfiles(UiGetSheetContext(hPage));
        }
        return;
    default:
        return;
    }
}

void EasySet_MarkUntitled(HWND hPage, POEMDEV pOemDev) {
    // TODO(presets): select "Untitled" in the preset combo when the settings leave their preset.
    (void)hPage;
    (void)pOemDev;
}
