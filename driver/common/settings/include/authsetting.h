// The authentication settings record: a user's credentials for one printer as the UI core reads them from the
// per-user registry and hands them to the rendering core, and the copy of its fields into the private
// settings that both sides make.
#pragma once

#include <windows.h>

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

// Every field but the output method into the private settings.
VOID Udc_CopyAuthToOemDev(POEMDEV pOemDev, const AUTHSETTING* pAuth);
