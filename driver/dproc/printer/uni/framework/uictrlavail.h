// UI framework: whether the model and the sheet offer an optional control of the document pages.
#pragma once

#include <windows.h>

#include <prsht.h>

// The DevInfo "dmColor" value "UI_SelectColor" as the model record keeps it.
#define DEVINFO_DMCOLOR_SELECTCOLOR 3

// 1 when the model (the description's feature settings) and the sheet offer the control; ids that no rule
// names are always offered. Without a description every feature counts as off.
INT UiIsCtrlAvailable(LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
