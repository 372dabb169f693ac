// The header/footer requests to the printer's web service.
#pragma once

#include <windows.h>

#include <prsht.h>

// The device web-service interface version of the machine selected in the sheet's installed options (its
// description's VXLKVersion, by the selected phase when the machine lists several); 0 when the model offers
// no web service.
double VXLK_GetDeviceApiVersion(LPCPROPSHEETPAGEW pSheet);
// Asks the printer for its header/footer settings into the sheet's list buffer (the device web-service
// client's VXLK_GetHeaderFooterList of the sheet's printer, device options and settings): the Msg form with a
// message on every failure, the other only for a refused login; TRUE when the list was read.
BOOL VXLK_GetHeaderFooterListMsg(HWND hOwner, LPCPROPSHEETPAGEW pSheet);
BOOL VXLK_GetHeaderFooterList(HWND hOwner, LPCPROPSHEETPAGEW pSheet);
