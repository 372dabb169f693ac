// Presets: the sheet's saved colour-profile lists, loaded from the user's store when the first page of a
// sheet starts, written back by the sheet's apply page and freed at a page end.
#pragma once

#include <windows.h>

#include <prsht.h>

// Loads the three lists unless the sheet holds them already. A list that cannot be had stays empty.
void EasySet_LoadSheetProfiles(LPCPROPSHEETPAGEW pSheet);
// Writes the three lists back; FALSE when a write failed (the rest are still written).
BOOL EasySet_SaveSheetProfiles(LPCPROPSHEETPAGEW pSheet);
void EasySet_FreeSheetProfiles(LPCPROPSHEETPAGEW pSheet);
