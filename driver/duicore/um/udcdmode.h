// The driver's DEVMODE and its settings container: part access, checksum, validation, reset, the printer's
// current default, the stored device record and the conversion of one DEVMODE into another.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <sheetmodel.h>

// Bits of Udc_ConvertDMode's flags.
#define UDC_CDM_STORE_DEVICE 0x0001u   // store the device record and announce the change
#define UDC_CDM_COPY_DEVMODE 0x0002u   // copy the DEVMODE out
#define UDC_CDM_USE_INPUT 0x0008u      // merge the input
#define UDC_CDM_COPY_CONTAINER 0x1000u // copy the whole container out
#define UDC_CDM_USE_INPUT2 0x2000u     // merge the input

// The public fields every DEVMODE of the driver declares.
#define UDC_DM_FIELDS 0x2003F0Fu

// ---- Container ----------------------------------------------------------------------------------------
// One zeroed block of SELFDMODE_SIZE bytes of fixed global memory; free it with GlobalFree.
PSELFDMODE Udc_AllocDModeContainer();
PDEVMODEW Udc_GetPublicPart(PSELFDMODE pSelf);
POEMDEV Udc_GetOemDevPart(PSELFDMODE pSelf);
PDEVDMODE Udc_GetDevicePart(PSELFDMODE pSelf);
// Bytes of each printer data chunk of the device record.
DWORD Udc_GetRegChunkSize();

// ---- Checksum and validation ---------------------------------------------------------------------------
DWORD Udc_CalcOemDevChecksum(const OEMDEV* pOemDev);
BOOL Udc_CheckOemDevChecksum(const OEMDEV* pOemDev);
VOID Udc_SetOemDevChecksum(POEMDEV pOemDev);
// The low 16 bits of the UI procedure library's driver version; 0 without the library or its export.
WORD Udc_GetDriverVersion();
// Reads the fields in the order of the tests and stops at the first that fails.
BOOL Udc_IsValidDMode(const DEVMODEW* pdm);

// ---- Settings work -------------------------------------------------------------------------------------
extern "C" __declspec(dllexport) INT WINAPI
    _UdcResetSelfDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
INT Udc_ResetAndSign(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
VOID Udc_NormalizeDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
VOID Udc_MergeDMode(PSELFDMODE pSelf, const DEVMODEW* pdmIn, HANDLE hPrinter, LPCWSTR pszPrinterName);
VOID Udc_UpdateCommonArea(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
// With nCopies_Max 1: DM_COLLATE declared, dmCollate 0.
VOID Udc_ApplyCopiesRule(PDEVMODEW pdm, const CMNDCDATA* pCmnDc);
// In EXCEL.EXE with the per-user Excel job control 1: DM_DUPLEX left out.
VOID Udc_ApplyExcelRule(PDEVMODEW pdm, HANDLE hPrinter, const CMNDCDATA* pCmnDc);

// ---- The printer's settings ----------------------------------------------------------------------------
// The printer's current default (DEVMODE and device record), else factory settings. Always TRUE.
BOOL Udc_GetDefaultDMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
// Stores the device record as "Private DevMode01" and "Private DevMode02"; TRUE when both were written.
BOOL Udc_WritePrivateDevMode(PSELFDMODE pSelf, HANDLE hPrinter, LPCWSTR pszPrinterName);
// Tells every top-level window that the printer's settings changed (WM_DEVMODECHANGE, lParam the printer
// name); a window that does not answer within five seconds, or is not responding, is passed over.
VOID Udc_BroadcastDevModeChange(LPCWSTR pszPrinterName);
// pOut: a DRVDEVMODE (UDC_CDM_COPY_DEVMODE) or a SELFDMODE (UDC_CDM_COPY_CONTAINER), or null. 1 on success,
// 0 when no work container could be had, SELFDMODE_SIZE when dwFlags is 0.
DWORD Udc_ConvertDMode(LPVOID pOut, const DEVMODEW* pdmIn, HANDLE hPrinter, LPCWSTR pszPrinterName,
                       DWORD dwFlags);

// ---- The calling process -------------------------------------------------------------------------------
// File name with extension, at most cchBuf - 1 characters; the length copied.
DWORD Udc_GetProcessFileName(LPWSTR pszBuf, DWORD cchBuf);
// High word of the product version of the process's file; 0 without a version resource.
DWORD Udc_GetProcessMajorVersion();
BOOL Udc_IsSplWow64Name(LPCWSTR pszName);
BOOL Udc_IsSplWow64Process();
BOOL Udc_IsExcelProcess();
