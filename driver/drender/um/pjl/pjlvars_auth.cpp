// The authentication and secure-print variables of the command templates: stored passwords deciphered for
// the line, user, department, server and expense-code texts.
#include <cstring>

#include <uicrypt.h>

#include "pjl/pjlvarsfamily.h"
#include "render/rdpdev.h"

namespace {

// A stored password: the field copied into a work buffer of its size, deciphered in place, put into the value
// and its backslash pairs restored. A field that does not decipher gives an empty value rather than its
// cipher bytes.
template <SIZE_T N>
INT PutStoredPassword(RDPDEV* pdev, const BYTE (&abField)[N], SHORT nCipherLen, INT fUtf8, CHAR* pValue,
                      INT cbValue) {
    CHAR szWork[N + 1] = {};
    memcpy(szWork, abField, N);
    INT n = UiCrypt_DecryptPassword(pdev->Device.hPrinter, szWork, nCipherLen, static_cast<INT>(N));
    if (n <= 0) {
        SecureZeroMemory(szWork, sizeof(szWork));
    }
    INT r = PjlPutValueText(szWork, fUtf8, pValue, cbValue, TRUE);
    SecureZeroMemory(szWork, sizeof(szWork));
    PjlRestoreBackslashPairs(pValue, cbValue);
    return r;
}

// A UTF-16 text of the settings, terminated inside its field, through the job-text rule.
template <SIZE_T N> INT PutSettingText(const WCHAR (&szField)[N], INT fUtf8, CHAR* pValue, INT cbValue) {
    WCHAR sz[N];
    memcpy(sz, szField, sizeof(sz));
    sz[N - 1] = 0;
    return PjlPutJobText(sz, static_cast<INT>(N), fUtf8, pValue, cbValue);
}

// The secure-print PIN. A held job released by its PIN is never sent without one: a PIN that is not stored
// (the user's settings could not be read) or does not decipher gives no value, the line is not written, and
// the job is refused.
INT VarPassword(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    CHAR szWork[sizeof(o->byJobPassword) + 1] = {};
    memcpy(szWork, o->byJobPassword, sizeof(o->byJobPassword));
    INT n = UiCrypt_DecryptPassword(pdev->Device.hPrinter, szWork, o->nJobPasswordLen,
                                    static_cast<INT>(sizeof(o->byJobPassword)));
    SecureZeroMemory(szWork, sizeof(szWork));
    if (n <= 0) {
        return 0;
    }
    return PutStoredPassword(pdev, o->byJobPassword, o->nJobPasswordLen, fUtf8, pValue, cbValue);
}

// Neither the secure-print id nor the box number and file name is kept in the job's settings.
INT VarNoValue(RDPDEV*, INT, CHAR*, INT, LONG) {
    return 0;
}

INT VarRecipientUserName(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PutSettingText(PjlJobOem(pdev)->szAuthUserName, fUtf8, pValue, cbValue);
}

INT VarRecipientPassword(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return PutStoredPassword(pdev, o->byAuthPassword, o->nAuthPasswordLen, fUtf8, pValue, cbValue);
}

INT VarPublicUser(RDPDEV*, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutValueText("Public", fUtf8, pValue, cbValue, FALSE);
}

INT VarDepartmentName(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PutSettingText(PjlJobOem(pdev)->szDepartmentName, fUtf8, pValue, cbValue);
}

INT VarDepartmentPassword(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return PutStoredPassword(pdev, o->byDepartmentPassword, o->nDepartmentPasswordLen, fUtf8, pValue,
                             cbValue);
}

INT VarServerSetting(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutNumber("%ld", PjlJobOem(pdev)->nServerSetting, fUtf8, pValue, cbValue);
}

INT VarTreeDomainName(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PutSettingText(PjlJobOem(pdev)->szTreeDomainName, fUtf8, pValue, cbValue);
}

INT VarExpenseCode(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PutSettingText(PjlJobOem(pdev)->szExpenseCode, fUtf8, pValue, cbValue);
}

INT VarExpenseCodePassword(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return PutStoredPassword(pdev, o->byServerPassword, o->nServerPasswordLen, fUtf8, pValue, cbValue);
}

INT VarCopyProtectPassword(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    return PutStoredPassword(pdev, o->byCopyProtectPassword, o->nCopyProtectPasswordLen, fUtf8, pValue,
                             cbValue);
}

} // namespace

const PJLFAMILYVAR PjlAuthVariables[] = {
    {"Password", VarPassword, nullptr},
    {"SecurePrintId", VarNoValue, nullptr},
    {"BoxNum", VarNoValue, nullptr},
    {"BoxFileName", VarNoValue, nullptr},
    {"RecipientUserName", VarRecipientUserName, nullptr},
    {"RecipientPassword", VarRecipientPassword, nullptr},
    {"PublicUser", VarPublicUser, nullptr},
    {"DepartmentName", VarDepartmentName, nullptr},
    {"DepartmentPassword", VarDepartmentPassword, nullptr},
    {"ServerSetting", VarServerSetting, nullptr},
    {"TreeDomainName", VarTreeDomainName, nullptr},
    {"ExpenseCode", VarExpenseCode, nullptr},
    {"ExpenseCodePassword", VarExpenseCodePassword, nullptr},
    {"CSE_Password", VarCopyProtectPassword, nullptr},
    {nullptr, nullptr, nullptr},
};
