// The copy of an authentication settings record into the private settings.
#include <windows.h>

#include <authsetting.h>

// Returns without writing when either pointer is null. Otherwise it overwrites each listed field,
// names and passwords as whole arrays, and takes the job password from the record's secure print
// password.
VOID Udc_CopyAuthToOemDev(POEMDEV pOemDev, const AUTHSETTING* pAuth) {
    if (!pOemDev || !pAuth) {
        return;
    }
    pOemDev->nUserAuthMode = pAuth->nUserAuthMode;
    // The byte count is the source field's size, here 162 bytes for 81 WCHARs, so each destination
    // array must be at least as large as its source.
    CopyMemory(pOemDev->szAuthUserName, pAuth->szUserName, sizeof(pAuth->szUserName));
    CopyMemory(pOemDev->byAuthPassword, pAuth->byUserPassword, sizeof(pAuth->byUserPassword));
    // The password bytes are cipher data and may contain zeros, so the length has to travel with
    // them.
    pOemDev->nAuthPasswordLen = pAuth->nUserPasswordLen;
    CopyMemory(pOemDev->szDepartmentName, pAuth->szDepartmentName, sizeof(pAuth->szDepartmentName));
    CopyMemory(pOemDev->byDepartmentPassword, pAuth->byDepartmentPassword,
               sizeof(pAuth->byDepartmentPassword));
    pOemDev->nDepartmentPasswordLen = pAuth->nDepartmentPasswordLen;
    pOemDev->nServerSetting = pAuth->nServerSetting;
    CopyMemory(pOemDev->byJobPassword, pAuth->bySecurePrintPassword, sizeof(pAuth->bySecurePrintPassword));
    pOemDev->nJobPasswordLen = pAuth->nSecurePrintPasswordLen;
    CopyMemory(pOemDev->byCopyProtectPassword, pAuth->byCopyProtectPassword,
               sizeof(pAuth->byCopyProtectPassword));
    pOemDev->nCopyProtectPasswordLen = pAuth->nCopyProtectPasswordLen;
    pOemDev->nAuthOption = pAuth->nAuthOption;
}
