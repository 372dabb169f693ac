// UI framework: whether the model and the sheet offer an optional control of the document pages.
#pragma once

#include <windows.h>

#include <prsht.h>

// 1 when the model (the description's feature settings) and the sheet offer the control; ids that no rule
// names are always offered. Without a description every feature counts as off.
INT UiIsCtrlAvailable(LPCPROPSHEETPAGEW pSheet, INT nCtrlId);
