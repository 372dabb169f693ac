// Printer initialisation and the driver-API bridge files.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// Copies source over target unless the target's last write is later than the source's; TRUE when copied or
// skipped. FALSE when the source cannot be opened or a time cannot be read.
BOOL Udc_CopyFileIfNewer(LPCWSTR pszSource, LPCWSTR pszTarget);
// The file beside the UI core into the system, Windows or 32-bit system folder.
BOOL Udc_InstallToSystemDir(HMODULE hModule, LPCWSTR pszName);
BOOL Udc_InstallToWindowsDir(HMODULE hModule, LPCWSTR pszName);
BOOL Udc_InstallToWow64Dir(HMODULE hModule, LPCWSTR pszSource, LPCWSTR pszTarget);
// TRUE when printer data "InitializeData" is set (or the printer cannot be opened); a missing value is
// written as 0.
BOOL Udc_IsInitializeDataSet(LPCWSTR pszPrinterName);
BOOL Udc_SetInitializeData(LPCWSTR pszPrinterName, BOOL bFlag);
// With automatic acquisition on and the communication entries bound: asks the printer for its options and,
// after success with bStore, stores the device record.
VOID Udc_BidiPrinterInitialize(HANDLE hPrinter, LPCWSTR pszPrinterName, PSELFDMODE pSelf, BOOL bStore);
// The one-time initialisation of a printer (defaults, device record, driver-API bridge); also exported.
extern "C" __declspec(dllexport) BOOL WINAPI _UduPrinterEventInitialize(LPCWSTR pszPrinterName);
