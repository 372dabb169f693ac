// Facts about a printer that the UI core asks the spooler for.
#pragma once

#include <windows.h>
#include <winspool.h>

// The printer's current default DEVMODE: the current user's own when there is one, else the printer's.
#define UDC_PI_DEFAULT_DEVMODE 10
// The printer's name (PRINTER_INFO_4): at most cbBuf / 2 code units with the NUL.
#define UDC_PI_PRINTER_NAME 14

// The buffer is zeroed first; at most cbBuf bytes are copied. TRUE when the fact was found and copied.
BOOL Udc_GetPrinterInfo(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pBuf, DWORD cbBuf, DWORD dwCode);
// GetPrinterDataW; *pcbOut receives the size the spooler reports, also on failure.
BOOL Udc_GetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, LPVOID pBuf,
                             DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_SetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, DWORD dwType,
                             const VOID* pData, DWORD cbData);
// 1 when the printer is a connection to a print server, else 0.
INT Udc_IsPrinterConnection(HANDLE hPrinter);
// Writes the asked facts; FALSE without writing when the connection byte is asked and the handle is not
// valid, or when the version cannot be read.
BOOL Udc_StampPrinterAndOs(HANDLE hPrinter, BYTE* pbyConnection, DWORD* pdwMajor, DWORD* pdwMinor,
                           DWORD* pdwPlatform);
