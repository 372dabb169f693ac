// One entry of a user's watermark display order.
#include <cstring>

#include <drvrecords.h>

#include "printerkey.h"

// Builds the entry from zero, so null or short texts leave the rest of their fields zero. Longer
// ones are cut to keep a terminator; a title keeps at most 31 characters.
VOID Udc_SetWmOrderKey(WMORDER* pEntry, LPCSTR pszKey, LPCWSTR pszTitle, BOOL bPublic) {
    if (pEntry == nullptr) {
        return;
    }
    memset(pEntry, 0, sizeof(*pEntry));
    if (pszKey != nullptr) {
        strncpy(pEntry->szKey, pszKey, sizeof(pEntry->szKey) - 1);
    }
    WCHAR szName[32] = {};
    for (size_t i = 0; pszTitle != nullptr && i + 1 < 32 && pszTitle[i] != 0; ++i) {
        szName[i] = pszTitle[i];
    }
    memcpy(pEntry->szName, szName, sizeof(szName));
    pEntry->bPublic = bPublic ? 1 : 0;
}
