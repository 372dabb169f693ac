// The work behind the printer-interface entry points.
#pragma once

#include <windows.h>
#include <winddiui.h>

// TRUE when printer data "SetEasySetPreset" is a non-zero DWORD.
BOOL Udc_IsEasySetPresetDone(HANDLE hPrinter);
// SetEasySetPreset of the UI procedure library, when exported.
VOID Udc_InstallEasySetPreset(LPCWSTR pszPrinterName);
// A printer data "EasySetFirstOEMDev" of exactly one private settings record becomes one zero byte; TRUE when
// it was overwritten.
BOOL Udc_InvalidateEasySetFirstOemDev(LPCWSTR pszPrinterName);
// The answer without a sheet: the DEVMODE size, or IDOK after DM_UPDATE/DM_COPY converted the input.
LONG Udc_DocumentPropertiesNoUi(PDOCUMENTPROPERTYHEADER pHeader);
LONG Udc_DocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszPrinterName, PDEVMODEW pdmOut,
                            PDEVMODEW pdmIn, DWORD fMode);
