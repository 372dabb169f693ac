// The installable-option items of a plug-in host's printer tree, kept in step with the Configure page.
#pragma once

#include <windows.h>
#include <prsht.h>

#include <drvrecords.h>

// The free printer memory of an OpMemory value index (an index above 9 gives 0).
DWORD Dev_FreeMemOfIndex(LONG nIndex);
// Leaving the page: the memory, memory card, paper cassettes, duplexer, manual feeder and hard disk of the
// device options into the host's items (nothing on a UI core sheet).
void Dev_SyncInstallableOptItems(LPCPROPSHEETPAGEW pSheet, const DEVOPTION* pDevOption);
// Apply: the host's free-memory item as printer data "FreeMem" (nothing on a UI core sheet).
void Dev_StoreFreeMem(LPCPROPSHEETPAGEW pSheet);
