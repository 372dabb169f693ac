// Facts about a printer that the UI core asks the spooler for.
#pragma once

#include <windows.h>
#include <winspool.h>

// The printer's current default DEVMODE: the current user's own when there is one, else the printer's.
#define UDC_PI_DEFAULT_DEVMODE 10
// The printer's name (PRINTER_INFO_4): at most cbBuf / 2 code units with the NUL.
#define UDC_PI_PRINTER_NAME 14

// Facts by code: 0 and 11 the driver name; 1, 3 and 100 the driver directory followed by "\3" (only when all
// of it fits); 2 the driver directory; 4 the print processor; 12 the port; 14 the printer name; 110 and 111
// the driver's help and data file; 13, 20 and 30 the printer attributes (4 bytes, from levels 2, 4 and 5); 10
// the current default DEVMODE, served from the machine-wide cache when it holds a valid driver DEVMODE of
// this printer filled by the same user. The buffer is zeroed first; texts are cut to cbBuf / 2 - 1
// characters, DEVMODEs to cbBuf bytes. TRUE when the fact was found and copied.
BOOL Udc_GetPrinterInfo(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pBuf, DWORD cbBuf, DWORD dwCode);
// Empties the machine-wide DEVMODE cache (the document sheets do when they store their result).
VOID Udc_ClearPrinterInfoCache();
// TRUE while the machine-wide DEVMODE cache holds an entry.
BOOL Udc_IsPrinterInfoCached();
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
// Reads printer data "VexilinkDrvUserPass" into the 76-byte record and deciphers it in place by the
// description's cipher settings (room 73); the password, widened from code page 1252, into pszPassword when
// given. The text's length; 0 (record zeroed) when the value is missing, larger than the record, its stored
// length lies outside 0..74 or does not decipher.
INT Udc_ReadDevicePassword(HANDLE hPrinter, BYTE abRecord[76], LPWSTR pszPassword, DWORD cchPassword);
