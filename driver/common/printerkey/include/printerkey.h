// Per-user printer keys, user hives and printer names, and the printer's network address from its port.
//
// Settings that belong to one user and one printer live under "Software\<company>\<driver>\<printer>" of
// that user's hive. Code that runs in the spooler on a user's behalf opens the hive through HKEY_USERS and
// the SID of the thread's token; HKEY_CURRENT_USER serves only when no SID can be had.
//
// One static library for the UI core, the UI procedure library and the rendering core; each module takes
// the objects it uses. Nothing here keeps state.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>

// Room of the name buffers and of the key paths, in characters.
#define PRINTERKEY_NAME_CHARS 260
#define PRINTERKEY_PATH_CHARS 520

// ---- Printer and driver names
// ------------------------------------------------------------------------------ PRINTER_INFO_1.pName (a
// connection keeps its leading backslashes), at most cchName - 1 characters.
BOOL Cmn_GetPrinterName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName);
// DRIVER_INFO_1.pName of the printer's driver, at most cchName - 1 characters; the buffer is zeroed first.
BOOL Cmn_GetDriverName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName);
// "Software\<company>\<driver>\<printer>" into pszPath (PRINTERKEY_PATH_CHARS characters). FALSE for a null
// argument or when the driver name cannot be read; an unreadable printer name leaves its part empty.
BOOL Udc_MakeUserPrinterKeyPath(HANDLE hPrinter, LPCWSTR pszCompany, LPWSTR pszPath);

// ---- User hive
// --------------------------------------------------------------------------------------------- The token
// user's SID as text. *pcchSid: in the room of pszSid, out the room needed with the NUL. 0, or
// ERROR_INVALID_PARAMETER (no length), ERROR_INSUFFICIENT_BUFFER (nothing copied) or the failing call's
// error.
DWORD Udc_GetTokenUserSidString(HANDLE hToken, LPWSTR pszSid, DWORD* pcchSid);
// The SID as text through ConvertSidToStringSidW of ADVAPI32.DLL in the system folder (bound for the call);
// null on failure. The result is freed with LocalFree.
LPWSTR Cmn_ConvertSidToStringBound(PSID pSid);
// Opens (or with bCreate creates) pszSubKey with KEY_ALL_ACCESS in the hive of the calling thread's user:
// HKEY_USERS\<SID of the thread token, else of the process token>, HKEY_CURRENT_USER when no SID can be had.
LONG Udc_OpenUserRegKey(BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey);
// The same key; the job does not change the choice.
LONG Udc_OpenJobUserRegKey(HANDLE hPrinter, DWORD dwJobId, BOOL bCreate, LPCWSTR pszSubKey, PHKEY phKey);
// The printer name behind a client-side-rendering name "CSR|<server>\<printer>" ("<server>\<name read>"), or
// the name qualified by pszPrefix ("<prefix>\<name>") when a prefix is given, else the name itself.
DWORD Udc_ResolveCsrPrinterName(LPCWSTR pszPrinter, LPCWSTR pszPrefix, LPWSTR pszOut, DWORD cchOut);
// The local computer's name prefixes a printer name when pszComputer names another computer (compared with
// case); without a computer name, or with the local one, no prefix. Client-side-rendering names resolve.
DWORD GetQualifiedPrinterName(LPCWSTR pszPrinter, LPCWSTR pszComputer, LPWSTR pszOut, DWORD cchOut);
// 1 when the printer has no key of its own on this machine (a connection to another machine's printer).
INT IsConnectionPrinter(HANDLE hPrinter);

// ---- Excel job control ("ExcelJobCtrl" in the current user's printer key) ---------------------------------
// *pdwValue = the description default (pCmnDc->nExcelJobCtrl, 1 without a record), then the stored value;
// TRUE only when the value was read.
BOOL Udc_ReadExcelJobCtrl(HANDLE hPrinter, DWORD* pdwValue, LPCWSTR pszCompany, const CMNDCDATA* pCmnDc);
DWORD Udc_GetExcelJobCtrl(HANDLE hPrinter, LPCWSTR pszCompany, const CMNDCDATA* pCmnDc);
// Creates the key under HKEY_CURRENT_USER when needed and stores the value.
BOOL Udc_SetExcelJobCtrl(HANDLE hPrinter, DWORD dwValue, LPCWSTR pszCompany);

// ---- Text ------------------------------------------------------------------------------------------------
// Multibyte (cbSrc -1: up to the NUL; uCodePage (UINT)-1: GetACP) into pszDst of cbDst bytes, always
// terminated; the length of the result in characters.
INT Cmn_MultiToWide(LPCSTR pszSrc, INT cbSrc, LPWSTR pszDst, INT cbDst, UINT uCodePage);

// ---- Printer network address (ANSI text of GetACP)
// --------------------------------------------------------- Every operation writes a terminated text into
// pszBuf of cbBuf bytes, the bytes written (with the NUL) into *pcbOut when given, and returns TRUE when an
// address was found and copied. When it does not fit (or pszBuf is null) nothing is copied, *pcbOut receives
// the size needed, and the result is FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL Udc_GetPrinterAddressByName(LPCWSTR pszPrinter, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_GetPrinterAddress(HANDLE hPrinter, BOOL bFallback, LPCWSTR pszPrinter, LPSTR pszBuf, DWORD cbBuf,
                           DWORD* pcbOut);
// Stores the address found by the port rules as printer data "IPAddress" (the UI core only).
BOOL Udc_StorePrinterAddress(LPCWSTR pszPrinter);
BOOL Udc_GetPortAddress(LPCWSTR pszServer, LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_GetXcvPortAddress(LPCWSTR pszXcvName, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_GetMonitorPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_GetNamedPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, const OSVERSIONINFOW* pVersion,
                             DWORD* pcbOut);
BOOL Udc_GetUrlPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
BOOL Udc_GetUncPortAddress(LPCWSTR pszPort, LPSTR pszBuf, DWORD cbBuf, DWORD* pcbOut);
// The WSD device's host (UTF-16, cchBuf characters) through the open Xcv handle.
BOOL Udc_GetWsdDeviceAddress(HANDLE hXcv, LPWSTR pszBuf, DWORD cchBuf);
BOOL Udc_GetWsdAddressWin8(HANDLE hXcv, LPWSTR pszBuf, DWORD cchBuf);
// The host of a URL, at most cchBuf - 1 characters.
BOOL Udc_GetUrlHost(LPCWSTR pszUrl, LPWSTR pszBuf, DWORD cchBuf);
// "[<server>\],<kind> <port>" in zeroed GlobalAlloc memory (free with GlobalFree); null on failure.
LPWSTR Udc_MakeXcvName(LPCWSTR pszServer, LPCWSTR pszPort, LPCWSTR pszKind);
// TRUE for a port that does not begin with two backslashes and that EnumPortsW (level 2) does not list as
// net-attached.
BOOL Udc_IsLocalPort(LPCWSTR pszPort, LPCWSTR pszServer);

// ---- Watermark order
// ------------------------------------------------------------------------------------------
struct _WMORDER;
// Fills one entry of a watermark display order: the watermark's key (at most 31 bytes), its title (at most
// 31 characters), the public flag; the rest of the entry is zeroed.
VOID Udc_SetWmOrderKey(struct _WMORDER* pEntry, LPCSTR pszKey, LPCWSTR pszTitle, BOOL bPublic);
