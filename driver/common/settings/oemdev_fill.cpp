// Document settings filled from the capability record: the tray papers and the paper of the user's locale.
#include <drvdefaults.h>

#include <string.h>

// Writes defaults straight into the caller's OEMDEV. FillTrayPaperDefaults walks the tray table
// and rewrites one PTInfoEach record per tray, while ApplyLocalePaper looks up one paper by key
// and derives the user-defined sizes and unit bytes from it through UserSizeToInch. Both tables
// end at an entry with an empty key, and neither function allocates or keeps anything.
#define INTRAY_AUTO_ID 7

// Scales so that 254 input units give 100, or 1000 when nPaperSizeFigure is 1; adding 127, half
// the divisor, rounds non-negative values to the nearest. For 2100 this is 210127 / 254 = 827, or
// 2100127 / 254 = 8268. The product is 64-bit so that it cannot overflow a LONG.
LONG UserSizeToInch(LONG nValue, const CMNDCDATA* pCmnDc) {
    LONGLONG k = (pCmnDc != NULL && pCmnDc->nPaperSizeFigure == 1) ? 1000 : 100;
    return static_cast<LONG>((static_cast<LONGLONG>(nValue) * k + 127) / 254);
}

void FillTrayPaperDefaults(const CMNDCDATA* pCmnDc, POEMDEV pOemDev) {
    if (pCmnDc == NULL || pOemDev == NULL) {
        return;
    }
    const CMNDCINTRAY* pTray = pCmnDc->pInTray;
    PTINFO autoInfo;
    memcpy(&autoInfo, reinterpret_cast<const BYTE*>(pOemDev) + offsetof(OEMDEV, PTInfoAuto),
           sizeof(autoInfo));
    SHORT nMediaType = pOemDev->nMediaType;
    DWORD n = 0;
    // i walks the trays and n the output slots, so a skipped auto tray leaves no gap: ids 7, 1, 2
    // fill slots 0 and 1. Slots past the last tray keep their contents.
    for (DWORD i = 0; pTray != NULL && pTray[i].head.szKey[0] != 0 && n < OEMDEV_TRAY_COUNT; ++i) {
        CMNDCITEMHEAD head = pTray[i].head;
        if (head.nId == INTRAY_AUTO_ID) {
            continue;
        }
        // The stored record is read first so that members not assigned below survive the write
        // back.
        PTINFO info;
        memcpy(&info,
               reinterpret_cast<const BYTE*>(pOemDev) + offsetof(OEMDEV, PTInfoEach) + n * sizeof(PTINFO),
               sizeof(info));
        memset(info.szKey, 0, sizeof(info.szKey));
        memcpy(info.szKey, head.szKey, strnlen(head.szKey, sizeof(info.szKey) - 1));
        info.nValue = head.nId;
        info.nPaperType2 = nMediaType;
        info.nPaperWeight = autoInfo.nPaperWeight;
        info.nPaperColor = autoInfo.nPaperColor;
        info.nPaperPrePunched = autoInfo.nPaperPrePunched;
        memcpy(reinterpret_cast<BYTE*>(pOemDev) + offsetof(OEMDEV, PTInfoEach) + n * sizeof(PTINFO), &info,
               sizeof(info));
        ++n;
    }
}

INT ApplyLocalePaper(const CMNDCDATA* pCmnDc, PXPDFILE pFile, POEMDEV pOemDev, BYTE* pbUnit) {
    if (pOemDev == NULL) {
        return -1;
    }
    LPCSTR pszKey = GetLocaleDefaultPaperKey(pCmnDc, pFile);
    const CMNDCPAPERSIZE* pPaper = pCmnDc != NULL ? pCmnDc->pPaperSize : NULL;
    // An empty key, a missing table or no match leaves the current paper in place, and the sizes
    // below are then derived from that one.
    for (DWORD i = 0; pszKey[0] != 0 && pPaper != NULL && pPaper[i].head.szKey[0] != 0; ++i) {
        if (strcmp(pPaper[i].head.szKey, pszKey) != 0) {
            continue;
        }
        CMNDCMARGIN margin = pPaper[i].rcPaperMargin;
        pOemDev->nPaperSize = static_cast<SHORT>(pPaper[i].head.nId);
        pOemDev->sizPaper.cx = static_cast<SHORT>(pPaper[i].nPaperWidth);
        pOemDev->sizPaper.cy = static_cast<SHORT>(pPaper[i].nPaperLength);
        // Only the low 16 bits are kept, so 70000 would be stored as 4464.
        pOemDev->rcMargin.left = static_cast<SHORT>(margin.left & 0xFFFF);
        pOemDev->rcMargin.top = static_cast<SHORT>(margin.top & 0xFFFF);
        pOemDev->rcMargin.right = static_cast<SHORT>(margin.right & 0xFFFF);
        pOemDev->rcMargin.bottom = static_cast<SHORT>(margin.bottom & 0xFFFF);
        break;
    }
    SHORT cx = pOemDev->sizPaper.cx, cy = pOemDev->sizPaper.cy;
    pOemDev->sizInUserDefPaperMM.cx = cx;
    pOemDev->sizInUserDefPaperMM.cy = cy;
    pOemDev->sizOutUserDefPaperMM.cx = cx;
    pOemDev->sizOutUserDefPaperMM.cy = cy;
    pOemDev->sizInUserDefPaperIN.cx = UserSizeToInch(cx, pCmnDc);
    pOemDev->sizInUserDefPaperIN.cy = UserSizeToInch(cy, pCmnDc);
    pOemDev->sizOutUserDefPaperIN.cx = UserSizeToInch(cx, pCmnDc);
    pOemDev->sizOutUserDefPaperIN.cy = UserSizeToInch(cy, pCmnDc);
    BYTE bUnit = static_cast<BYTE>(IsInchLocale());
    pOemDev->byUnitInUserDefPaper = bUnit;
    pOemDev->byUnitOutUserDefPaper = bUnit;
    pOemDev->byBindingUnit = bUnit;
    pOemDev->byImageShiftUnit = bUnit;
    if (pbUnit != NULL) {
        *pbUnit = bUnit;
    }
    SHORT nPaper = pOemDev->nPaperSize;
    return nPaper;
}
