// A user's authentication settings for one printer in the five subkeys of the per-user printer key, the
// authentication type and user type, and the values of its "Middle Server Setting" key: the key builders,
// readers and writers that the UI core and the UI procedure library share.
#pragma once

#include <windows.h>

#include <authcomm.h>
#include <authsetting.h>
#include <drvrecords.h>

// Zeroes the record and sets the defaults (middle-server setting 1, the built-in default output method).
VOID Udc_InitAuthSetting(PAUTHSETTING pAuth);

// "Software\<company>\<driver>\<printer>\<group>" opened in the caller's hive, created when missing.
LONG Udc_OpenAuthenticationKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey);
LONG Udc_OpenAccountTrackKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey);
LONG Udc_OpenSecurePrintKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey);
LONG Udc_OpenOutputMethodKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey);
LONG Udc_OpenPassCopyKey(HANDLE hPrinter, LPCWSTR pszCompany, PHKEY phKey);

// Each reads every value of its group; TRUE only when the key opened and all values were read. A value of
// another type, missing or larger than its field is not taken (a password's length stays 0).
BOOL Udc_ReadAuthentication(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth);
BOOL Udc_ReadAccountTrack(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth);
BOOL Udc_ReadSecurePrint(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth);
BOOL Udc_ReadOutputMethod(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth);
BOOL Udc_ReadPassCopy(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth);
// Udc_ReadOutputMethod, then output method 3 when the printer forces secure print.
BOOL Udc_ReadOutputMethodForced(HANDLE hPrinter, LPCWSTR pszCompany, PAUTHSETTING pAuth, INT nSecurePrintMode,
                                const DEVOPTION* pDevOption, const DEVOPTITEM* pTable);
// A fresh record of the five groups copied into the private settings with its output method; TRUE only when
// all five groups were read.
BOOL Udc_LoadAuthSetting(HANDLE hPrinter, LPCWSTR pszCompany, POEMDEV pOemDev, INT nSecurePrintMode,
                         const DEVOPTION* pDevOption, const DEVOPTITEM* pTable);

// ---- Authentication type and the middle-server record (under \Authentication and \Middle Server Setting)
// ----
#define UDC_MSINTERIMUI_SIZE MSINTERIMUI_SIZE
BOOL Udc_SetUserType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwType);
BOOL Udc_GetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pbyType);
BOOL Udc_SetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwType);
// TRUE only when exactly UDC_MSINTERIMUI_SIZE bytes of REG_BINARY were read.
BOOL Udc_GetInterimUI(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pBuf);
BOOL Udc_GetInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany, BYTE* pBuf);
BOOL Udc_SetInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany, const BYTE* pBuf);
// TRUE only when a REG_DWORD of 4 bytes was read; the out pointer may be null.
BOOL Udc_GetUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD* pdwCount);
BOOL Udc_GetLastUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD* pdwCount);
BOOL Udc_SetLastUpdateCount(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwCount);
BOOL Udc_SetInterimUI(HANDLE hPrinter, LPCWSTR pszCompany, const BYTE* pBuf);

// ---- Writers of the UI procedure library -----------------------------------------------------------------
// The record of the private settings' credentials (the copy's reverse; output method from nOutputMethod);
// stored lengths are clamped to their fields and names end inside theirs.
VOID AuthReg_BuildFromOemDev(const OEMDEV* pOemDev, PAUTHSETTING pAuth);
// Writes the record into the five subkeys (creating them): "UserType", "UserName", "UserPass" (its stored
// length of cipher bytes), "UserServerSetting"; "DepartmentName", "DepartmentPass"; "Pass" of \SecurePrint
// and of \PassCopy; "OutputMethodValue" (one byte). TRUE when every write succeeded.
BOOL AuthReg_WriteRecord(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pOemDev);
// "AuthType" and "UserType" of \Authentication (REG_DWORD of the low byte).
BOOL AuthReg_SetAuthType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue);
BOOL AuthReg_SetUserType(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue);
// A value of "Middle Server Setting" deleted (TRUE also when it was missing), or replaced by a REG_DWORD.
BOOL Udc_MsDeleteValue(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName);
BOOL Udc_MsSetDword(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszName, DWORD dwValue);
