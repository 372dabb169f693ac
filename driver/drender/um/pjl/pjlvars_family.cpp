// The dispatch of the variable families and the helpers they share.
#include <cstdio>
#include <cstring>

#include "pjl/pjlvarsfamily.h"
#include "pclxl/xlpage.h"
#include "render/rdpdev.h"

namespace {

// Finds a template variable by its name and runs its function, which puts the text into the
// caller's buffer. The families are searched in this order and the first match wins, so a name
// repeated in a later table is not reached. The job settings and the device description are
// checked once, in the dispatch, and the variable functions then use both without a test of their
// own.
const PJLFAMILYVAR* const kFamilies[] = {PjlPaperVariables, PjlStampVariables, PjlAuthVariables,
                                         PjlPpsVariables};

} // namespace

OEMDEV* PjlJobOem(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    return pJob != nullptr ? &pJob->DrvDevMode.OemDev : nullptr;
}

INT PjlPutNumber(LPCSTR pszFormat, LONG n, INT fUtf8, CHAR* pValue, INT cbValue) {
    CHAR sz[32];
    snprintf(sz, sizeof(sz), pszFormat, static_cast<long>(n));
    return PjlPutValueText(sz, fUtf8, pValue, cbValue, FALSE);
}

VOID PjlRestoreBackslashPairs(CHAR* pValue, INT cbValue) {
    // Both bytes of a pair must lie inside the buffer, so a size of 0 or 1 changes nothing. CR LF
    // becomes two backslashes, and the length stays the same.
    for (INT i = 0; i + 1 < cbValue && pValue[i] != 0; ++i) {
        if (pValue[i] == '\r' && pValue[i + 1] == '\n') {
            pValue[i] = '\\';
            pValue[i + 1] = '\\';
            ++i;
        }
    }
}

INT PjlCallFamilyVariable(RDPDEV* pdev, LPCSTR pszName, INT fApi, INT fUtf8, CHAR* pValue, INT cbValue,
                          BOOL* pfFound) {
    *pfFound = FALSE;
    for (const PJLFAMILYVAR* pFamily : kFamilies) {
        for (const PJLFAMILYVAR* p = pFamily; p->pszName != nullptr; ++p) {
            BOOL bPrefix = strcmp(p->pszName, "PPSIndex") == 0;
            if (bPrefix ? strncmp(pszName, "PPSIndex", 8) != 0 : strcmp(p->pszName, pszName) != 0) {
                continue;
            }
            *pfFound = TRUE;
            // The name counts as found, but its function is not run and pValue stays untouched.
            if (fApi) {
                return 0;
            }
            if (PjlJobOem(pdev) == nullptr || RdGetCmnDevCap() == nullptr) {
                return 1;
            }
            LONG nExtra = 0;
            if (bPrefix) {
                // PPSIndex3 hands on 2; a parsed 0 wraps to 65535, which VarPpsIndex refuses.
                nExtra = static_cast<WORD>(XlParseDecimal(pszName + 8) - 1);
            } else if (p->pfnExtra != nullptr) {
                nExtra = p->pfnExtra(pdev);
            }
            return p->pfn(pdev, fUtf8, pValue, cbValue, nExtra);
        }
    }
    return 1;
}
