// The administrator's fixed settings, as far as the escapes may change them, and the job messages whose
// marked items switch job settings off.
#include <cstring>

#include <drvdefaults.h>

#include "render/escape.h"

DWORD RdGetFixedKinds(HANDLE hPrinter) {
    FIXSETTING fix;
    if (!ReadFixSetting(hPrinter, &fix)) {
        return 0; // unreadable or short: nothing is fixed
    }
    DWORD kinds = 0;
    if (IsFixSettingKey(&fix, "OutputMethod")) {
        kinds |= RDFIX_OUTPUTMETHOD;
    }
    if (IsFixSettingKey(&fix, "SelectColor")) {
        kinds |= RDFIX_SELECTCOLOR;
    }
    return kinds;
}

BOOL RdCopyUnlessFixed(BYTE* pDest, const BYTE* pSource, DWORD dwKind, DWORD dwFixedKinds) {
    if (pDest == nullptr || pSource == nullptr ||
        (dwKind != RDFIX_OUTPUTMETHOD && dwKind != RDFIX_SELECTCOLOR) || (dwKind & dwFixedKinds) != 0) {
        return FALSE;
    }
    *pDest = *pSource;
    return TRUE;
}

BOOL RdSetUnlessFixed(BYTE* pDest, const BYTE* pSource, DWORD dwKind, HANDLE hPrinter) {
    return RdCopyUnlessFixed(pDest, pSource, dwKind, RdGetFixedKinds(hPrinter));
}

DWORD RdIsJobMessageMarked(const BYTE* pBuffer, DWORD iItem) {
    if (pBuffer == nullptr || iItem >= RD_JOBMSG_ITEMS) {
        return 0;
    }
    DWORD marked;
    memcpy(&marked, pBuffer + RD_JOBMSG_ITEM_SIZE * iItem + 704, sizeof(marked));
    return marked;
}

BOOL RdApplyJobMessages(const BYTE* pBuffer, OEMDEV* pOem) {
    if (pBuffer == nullptr || pOem == nullptr) {
        return FALSE;
    }
    if (RdIsJobMessageMarked(pBuffer, 0)) {
        pOem->bWmk = 0; // watermark
    }
    if (RdIsJobMessageMarked(pBuffer, 2)) {
        pOem->CoverPrinter.bSeparator = 0; // separator page
    }
    if (RdIsJobMessageMarked(pBuffer, 3)) {
        pOem->bCopyProtect = 0;
    }
    if (RdIsJobMessageMarked(pBuffer, 5)) {
        pOem->bPPTRmvWhiteBkg = 0; // removal of the white background of presentations
    }
    if (RdIsJobMessageMarked(pBuffer, 7) || RdIsJobMessageMarked(pBuffer, 8)) {
        pOem->nOverlay_Switch_op = 0; // overlay, with a form of this computer or of the device
    }
    return TRUE;
}
