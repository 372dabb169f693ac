// Presets: the sheet's saved colour-profile lists.
#include "profilesheetlists.h"

#include "../framework/uisheet.h"
#include "../quality/profilelists.h"

// Moves the saved colour-profile lists, one per kind, between the printer's store and the sheet:
// loading fills the kinds the sheet lacks, saving writes back those it holds, and freeing releases
// each kind. A kind counts as held when its pItems is not null, so loading again replaces nothing.
void EasySet_LoadSheetProfiles(LPCPROPSHEETPAGEW pSheet) {
    if (!pSheet || !UiGetSheetWork(pSheet))
        return;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    for (INT k = 0; k < PROFILE_KINDS; k++) {
        if (Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, k).pItems)
            continue;
        // Starts out empty, so a load that leaves it untouched files an empty list, and a later
        // call tries that kind again.
        PROFILELIST list{nullptr, 0};
        Quality_LoadProfiles(hPrinter, k, &list.pItems, &list.dwCount);
        Quality_SetSheetProfiles(pSheet, PROFILE_SAVED, k, list);
    }
}

BOOL EasySet_SaveSheetProfiles(LPCPROPSHEETPAGEW pSheet) {
    if (!pSheet || !UiGetSheetWork(pSheet))
        return FALSE;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    BOOL bOk = TRUE;
    for (INT k = 0; k < PROFILE_KINDS; k++) {
        const PROFILELIST list = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, k);
        // A sheet that never loaded its lists has nothing to write back.
        if (list.pItems && Quality_SaveProfiles(hPrinter, k, list.pItems, list.dwCount) != ERROR_SUCCESS)
            bOk = FALSE;
    }
    return bOk;
}

void EasySet_FreeSheetProfiles(LPCPROPSHEETPAGEW pSheet) {
    for (INT k = 0; k < PROFILE_KINDS; k++)
        Quality_FreeSheetProfiles(pSheet, PROFILE_SAVED, k);
}
