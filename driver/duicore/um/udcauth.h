// A user's authentication settings for one printer, read from the five subkeys of the per-user printer key.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#pragma pack(push, 1)
typedef struct _AUTHSETTING {
    BYTE nUserAuthMode;             // 0   "UserType"
    BYTE byReserved1;               // 1
    WCHAR szUserName[81];           // 2   "UserName"
    BYTE byUserPassword[81];        // 164 "UserPass", cipher bytes
    BYTE byReserved245;             // 245
    SHORT nUserPasswordLen;         // 246
    WCHAR szDepartmentName[13];     // 248 "DepartmentName"
    BYTE byDepartmentPassword[73];  // 274 "DepartmentPass"
    BYTE byReserved347;             // 347
    SHORT nDepartmentPasswordLen;   // 348
    SHORT nServerSetting;           // 350 "UserServerSetting"
    BYTE bySecurePrintPassword[73]; // 352 "Pass" of \SecurePrint
    BYTE byReserved425;             // 425
    SHORT nSecurePrintPasswordLen;  // 426
    BYTE byCopyProtectPassword[73]; // 428 "Pass" of \PassCopy
    BYTE byReserved501;             // 501
    SHORT nCopyProtectPasswordLen;  // 502
    BYTE nOutputMethod;             // 504 "OutputMethodValue"
    BYTE abReserved505[97];         // 505
    BYTE nAuthOption;               // 602
    BYTE abReserved603[301];        // 603
} AUTHSETTING, *PAUTHSETTING;
#pragma pack(pop)
static_assert(sizeof(AUTHSETTING) == 904);
static_assert(offsetof(AUTHSETTING, szUserName) == 2);
static_assert(offsetof(AUTHSETTING, byUserPassword) == 164);
static_assert(offsetof(AUTHSETTING, nUserPasswordLen) == 246);
static_assert(offsetof(AUTHSETTING, szDepartmentName) == 248);
static_assert(offsetof(AUTHSETTING, byDepartmentPassword) == 274);
static_assert(offsetof(AUTHSETTING, nDepartmentPasswordLen) == 348);
static_assert(offsetof(AUTHSETTING, nServerSetting) == 350);
static_assert(offsetof(AUTHSETTING, bySecurePrintPassword) == 352);
static_assert(offsetof(AUTHSETTING, nSecurePrintPasswordLen) == 426);
static_assert(offsetof(AUTHSETTING, byCopyProtectPassword) == 428);
static_assert(offsetof(AUTHSETTING, nCopyProtectPasswordLen) == 502);
static_assert(offsetof(AUTHSETTING, nOutputMethod) == 504);
static_assert(offsetof(AUTHSETTING, nAuthOption) == 602);

// Zeroes the record and sets the defaults (middle-server setting 1, the built-in default output method).
VOID Udc_InitAuthSetting(PAUTHSETTING pAuth);
// Every field but the output method into the private settings.
VOID Udc_CopyAuthToOemDev(POEMDEV pOemDev, const AUTHSETTING* pAuth);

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
