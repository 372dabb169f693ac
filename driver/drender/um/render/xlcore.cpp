// What the PCL XL writer asks of the render core (pclxl/xlcore.h), over the real render context, with the
// page-setup transfer and the side and sheet counters.
#include <cstring>

#include <sheetmodel.h>

#include "render/description.h"
#include "render/framing.h"
#include "render/imposition.h"

// ---- Page setup
// ----------------------------------------------------------------------------------------------

VOID RdPageSetupFromDevmode(const OEMDEV* p, RDPAGESETUP* s) {
    // RdPageSetupToDevmode mirrors this list field by field, and a field added to one only would
    // be lost on the way back. The session header and tab mark are not taken from the devmode;
    // RdGetPageSetup fills them in.
    s->nPaperSize = p->nPaperSize;
    s->cxPaper = p->sizPaper.cx;
    s->cyPaper = p->sizPaper.cy;
    s->nOutPaperSize = p->nOutPaperSize;
    s->cxOutPaper = p->sizOutPaper.cx;
    s->cyOutPaper = p->sizOutPaper.cy;
    s->nMediaType = p->nMediaType;
    s->nDefaultSource = p->nDefaultSource;
    s->nOrientation = p->nOrientation;
    s->nScale = p->nScale;
    s->nBinding = p->nBinding;
    s->bBinding = p->bBinding;
    s->nBindingUp = p->nBindingUp;
    s->nBindingDown = p->nBindingDown;
    s->bNup = p->bNup;
    s->nNup = p->nNup;
    s->nDuplex = p->nDuplex;
    s->bRotate180 = p->bRotate180;
    s->nPageLayout = p->nPageLayout;
    s->bPageBorder = p->bPageBorder;
    s->bImgShift = p->bImgShift;
    s->nFrontImgShiftX = p->nFrontImgShiftX;
    s->nFrontImgShiftY = p->nFrontImgShiftY;
    s->nBackImgShiftX = p->nBackImgShiftX;
    s->nBackImgShiftY = p->nBackImgShiftY;
    s->bWmk = p->bWmk;
    s->wWmkListPos = p->wWmkListPos;
    // Guards the raw copies in both directions: a change in the size of either watermark record
    // stops the build.
    static_assert(sizeof(s->abWmkInfo) == sizeof(p->WmkInfo));
    memcpy(s->abWmkInfo, &p->WmkInfo, sizeof(s->abWmkInfo));
    s->bHeadFooter = p->bHeadFooter;
    s->bNumbering = p->bNumbering;
    s->nNumberingType = p->nNumberingType;
    s->nNumberingDensity = p->nNumberingDensity;
    s->nNumberingColor = p->nNumberingColor;
    s->nNumberingMode = p->nNumberingMode;
    s->nNumberingStartNum = p->nNumberingStartNum;
    s->bDateStamp = p->bDateStamp;
    s->nDateStampType = p->nDateStampType;
    s->nDateStampMode = p->nDateStampMode;
    s->bPageStamp = p->bPageStamp;
    s->nPageStampMode = p->nPageStampMode;
    s->nPageStampStartPage = p->nPageStampStartPage;
    s->nPageStampStartNum = p->nPageStampStartNum;
}

// Writes only the fields a page setup carries; the rest keep what p held before. That is the job's
// values in RdSetPageSetup and RdXlGetPagePaperInfo, and zeros in RdIsPaperFeedAllowed.
VOID RdPageSetupToDevmode(OEMDEV* p, const RDPAGESETUP* s) {
    p->nPaperSize = s->nPaperSize;
    p->sizPaper.cx = s->cxPaper;
    p->sizPaper.cy = s->cyPaper;
    p->nOutPaperSize = s->nOutPaperSize;
    p->sizOutPaper.cx = s->cxOutPaper;
    p->sizOutPaper.cy = s->cyOutPaper;
    p->nMediaType = s->nMediaType;
    p->nDefaultSource = s->nDefaultSource;
    p->nOrientation = s->nOrientation;
    p->nScale = s->nScale;
    p->nBinding = s->nBinding;
    p->bBinding = s->bBinding;
    p->nBindingUp = s->nBindingUp;
    p->nBindingDown = s->nBindingDown;
    p->bNup = s->bNup;
    p->nNup = s->nNup;
    p->nDuplex = s->nDuplex;
    p->bRotate180 = s->bRotate180;
    p->nPageLayout = s->nPageLayout;
    p->bPageBorder = s->bPageBorder;
    p->bImgShift = s->bImgShift;
    p->nFrontImgShiftX = s->nFrontImgShiftX;
    p->nFrontImgShiftY = s->nFrontImgShiftY;
    p->nBackImgShiftX = s->nBackImgShiftX;
    p->nBackImgShiftY = s->nBackImgShiftY;
    p->bWmk = s->bWmk;
    p->wWmkListPos = s->wWmkListPos;
    memcpy(&p->WmkInfo, s->abWmkInfo, sizeof(s->abWmkInfo));
    p->bHeadFooter = s->bHeadFooter;
    p->bNumbering = s->bNumbering;
    p->nNumberingType = s->nNumberingType;
    p->nNumberingDensity = s->nNumberingDensity;
    p->nNumberingColor = s->nNumberingColor;
    p->nNumberingMode = s->nNumberingMode;
    p->nNumberingStartNum = s->nNumberingStartNum;
    p->bDateStamp = s->bDateStamp;
    p->nDateStampType = s->nDateStampType;
    p->nDateStampMode = s->nDateStampMode;
    p->bPageStamp = s->bPageStamp;
    p->nPageStampMode = s->nPageStampMode;
    p->nPageStampStartPage = s->nPageStampStartPage;
    p->nPageStampStartNum = s->nPageStampStartNum;
}

VOID RdGetPageSetup(RDPDEV* pdev, RDPAGESETUP* pSetup) {
    memset(pSetup, 0, sizeof(*pSetup));
    RdPageSetupFromDevmode(RdGetPrivateDevmode(RdGetJobDevmode(pdev)), pSetup);
    pSetup->bSessionHeader = pdev->Xl.bSessionHeader;
    // 0xFF is neither of the marks the tab hooks test: RdTabProcHook acts on 1 and
    // RdTabProcPostHook on 0, so a page setup taken here triggers neither until its mark is set.
    pSetup->bTabMark = 0xFF;
}

// Changes the job's own private devmode, so the settings stay in force for later readers until
// they are set again.
VOID RdSetPageSetup(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    RdPageSetupToDevmode(RdGetPrivateDevmode(RdGetJobDevmode(pdev)), pSetup);
}

BOOL RdIsPaperFeedAllowed(BOOL bSkip, WORD wOrientation, const RDPAGESETUP* pSetup) {
    if (bSkip) {
        return FALSE;
    }
    // The page's own settings on a zeroed private part.
    OEMDEV page{};
    RdPageSetupToDevmode(&page, pSetup);
    // Settings that a page setup does not carry are zero here, so the job's other settings cannot
    // influence the answer.
    return IsVerticalDuplexBinding(RdGetCmnDevCap(), wOrientation, &page) != 0;
}

// ---- Counters and collate
// -------------------------------------------------------------------------------------

BOOL RdIsCollate(RDPDEV* pdev) {
    SELFDMODE* p = RdGetJobDevmode(pdev);
    // Either part can turn collation on; an off switch in one does not override the other.
    return RdGetPublicDevmode(p)->dmCollate == 1 || RdGetPrivateDevmode(p)->bCollate != 0;
}

BOOL RdIsCollatedCopies(RDPDEV* pdev) {
    // A single copy counts as not collated, whatever the two switches say.
    if (RdGetPublicDevmode(RdGetJobDevmode(pdev))->dmCopies == 1) {
        return FALSE;
    }
    return RdIsCollate(pdev);
}

LONG RdGetPageSides(RDPDEV* pdev) {
    return pdev->Xl.lPageSides;
}

// Adds as unsigned, so an overflow wraps instead of being undefined as it would be for LONG. A
// negative n works as well: 5 and -2 give 3.
VOID RdAddPageSides(RDPDEV* pdev, LONG n) {
    pdev->Xl.lPageSides = static_cast<LONG>(static_cast<DWORD>(pdev->Xl.lPageSides) + static_cast<DWORD>(n));
}

VOID RdSetPageSides(RDPDEV* pdev, LONG n) {
    pdev->Xl.lPageSides = n;
}

// The cast keeps the parity of negative counts: -1 becomes 0xFFFFFFFF, which is odd.
BOOL RdIsOddSide(RDPDEV* pdev) {
    return (static_cast<DWORD>(pdev->Xl.lPageSides) & 1) != 0;
}

VOID RdAddOutputSides(RDPDEV* pdev, LONG n) {
    pdev->Xl.lOutputSides =
        static_cast<LONG>(static_cast<DWORD>(pdev->Xl.lOutputSides) + static_cast<DWORD>(n));
}

VOID RdSetOutputSides(RDPDEV* pdev, LONG n) {
    pdev->Xl.lOutputSides = n;
}

// Two sides make a sheet. On an odd page side the last sheet is half filled, so k is added before
// halving: 3 output sides with k = 1 give (3 + 1) / 2 = 2. Copies that are not collated each have
// such a sheet: 9 output sides with wLastCopies 3 give (9 + 3) / 2 = 6.
DWORD RdGetSheetCount(RDPDEV* pdev) {
    DWORD dwOut = static_cast<DWORD>(pdev->Xl.lOutputSides);
    if (!RdIsOddSide(pdev)) {
        return dwOut / 2;
    }
    DWORD k = RdIsCollatedCopies(pdev) ? 1 : pdev->Xl.wLastCopies;
    return (dwOut + k) / 2;
}

// ---- The writer's questions
// ------------------------------------------------------------------------------------

VOID RdGetXlJobInfo(RDPDEV* pdev, XLJOBINFO* pInfo) {
    // Zeroing sets the defaults: without a device description the function returns early and the
    // fields taken from it stay 0.
    memset(pInfo, 0, sizeof(*pInfo));
    const OEMDEV* p = RdGetPrivateDevmode(RdGetJobDevmode(pdev));
    pInfo->nColorMode = p->nColorMode;
    pInfo->bStopBlankPaper = p->bStopBlankPaper;
    pInfo->nCompressMode = p->nCompressMode;
    pInfo->nCopies = static_cast<LONG>(RdGetCopyCount(pdev));
    // Uses the copies test and not RdIsCollate, so a job of one copy reports FALSE even with
    // collation switched on.
    pInfo->bCollate = RdIsCollatedCopies(pdev);
    pInfo->nPaperSize = p->nPaperSize;
    pInfo->nOutPaperSize = p->nOutPaperSize;
    pInfo->nScale = p->nScale;
    pInfo->bScaleAuto = p->bScaleAuto;
    pInfo->bNup = p->bNup;
    pInfo->nNup = p->nNup;
    pInfo->nDuplex = p->nDuplex;
    pInfo->nOrientation = p->nOrientation;
    pInfo->nColorPattern = p->nColorPattern;
    pInfo->nBindingMode = p->nBindingMode;
    WMINFO wm = p->WmkInfo;
    pInfo->crWatermark = wm.crColor;
    PTINFO autoTray = p->PTInfoAuto;
    pInfo->nPaperTypeAuto = autoTray.nPaperType2;
    // The loop respects both limits, the devmode's tray count and the 10 entries filled in the
    // result; when there are fewer trays, the remaining entries stay 0.
    for (UINT i = 0; i < OEMDEV_TRAY_COUNT && i < 10; ++i) {
        PTINFO t = p->PTInfoEach[i];
        pInfo->anPaperTypeEach[i] = t.nPaperType2;
    }
    pInfo->nDefaultInPaper = RdGetDefaultPaperId();
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr) {
        return;
    }
    pInfo->wProtocolMajor = static_cast<WORD>(pCmnDc->nDevInfo_PDLTypeMajor);
    pInfo->wProtocolMinor = static_cast<WORD>(pCmnDc->nDevInfo_PDLTypeMinor);
    pInfo->bMediaTypeDetail = pCmnDc->Feature.fgMediaTypeDetail != 0;
    pInfo->bPatternFeature = pCmnDc->Feature.fgPattern != 0;
    if (pCmnDc->pResolution != nullptr) {
        // The table ends at the entry with an empty key. Only the low byte of nId is compared, so
        // an nId of 0x0102 matches a byResolution of 2. Without a match the factor stays 0.
        for (const CMNDCRESOLUTION* r = pCmnDc->pResolution; r->head.szKey[0] != '\0'; ++r) {
            if (static_cast<BYTE>(r->head.nId) == p->byResolution) {
                pInfo->nResolutionFactor = r->nPatternScale;
                break;
            }
        }
    }
    pInfo->nWatermarkDrawType = pCmnDc->Feature.nWatermark_DrawType;
    SIZEL szMax{};
    if (RdGetCustomPaperRange(&RdGetDevmodeExtra(RdGetJobDevmode(pdev))->DevOption, pCmnDc, nullptr,
                              &szMax)) {
        pInfo->nMaxCustomLength = szMax.cy;
    }
    pInfo->bBookletCapable = RdGetDevCapability(0) != 0;
}

LONG RdGetXlColorMode(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev))->nColorMode;
}

BOOL RdGetXlStopBlankPaper(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev))->bStopBlankPaper;
}

VOID RdGetXlPageGeometry(RDPDEV* pdev, XLPAGEGEOM* pGeom) {
    memset(pGeom, 0, sizeof(*pGeom));
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* p = RdGetPrivateDevmode(pJob);
    pGeom->SheetB = pdev->Device.GeomB;
    RdCalcPageGeometry(&pGeom->Page, pJob, p->nOrientation);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    // Without a device description the special-paper flag and the job paper size stay 0, while the
    // scale and binding shift below are still computed.
    if (pCmnDc != nullptr) {
        pGeom->bSpecialPaper = RdIsSpecialPaper(pCmnDc, p);
        SIZEL siz{};
        RdGetPaperSize(pCmnDc, p, &siz, nullptr);
        pGeom->cxJobPaper = siz.cx;
        pGeom->cyJobPaper = siz.cy;
    }
    pGeom->nScalePercent = RdCalcScalePercent(pdev);
    pGeom->lBindingShiftScale = RdCalcBindingShiftScale(pdev);
}

BOOL RdXlFindOptionKey(RDPDEV* pdev, XLOPTTABLE table, LONG id, CHAR* pszKey, DWORD cchKey) {
    UNREFERENCED_PARAMETER(pdev);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr || pszKey == nullptr || cchKey == 0) {
        return FALSE;
    }
    const BYTE* pItem = nullptr;
    size_t cbItem = 0;
    // The three tables differ in item size, but their items begin with the same head, so one loop
    // can serve them with its own start and stride for each. An unlisted table value leaves pItem
    // null and ends in FALSE.
    switch (table) {
    case XLOPT_OUTPAPERSIZE:
        pItem = reinterpret_cast<const BYTE*>(pCmnDc->pOutPaperSize);
        cbItem = sizeof(CMNDCOUTPAPER);
        break;
    case XLOPT_MEDIATYPE:
        pItem = reinterpret_cast<const BYTE*>(pCmnDc->pMediaType);
        cbItem = sizeof(CMNDCCMDOPTION);
        break;
    case XLOPT_INTRAY:
        pItem = reinterpret_cast<const BYTE*>(pCmnDc->pInTray);
        cbItem = sizeof(CMNDCINTRAY);
        break;
    }
    if (pItem == nullptr) {
        return FALSE;
    }
    for (;; pItem += cbItem) {
        CMNDCITEMHEAD head;
        memcpy(&head, pItem, sizeof(head));
        // The end mark is tested before the id, so the id stored in the closing entry can never
        // match.
        if (head.szKey[0] == '\0') {
            return FALSE;
        }
        if (head.nId == id) {
            // The length is bounded because a key may fill its field without a terminator. A key
            // too long for the caller is cut: with cchKey 4, "LETTER" becomes "LET".
            DWORD cch = static_cast<DWORD>(strnlen(head.szKey, sizeof(head.szKey)));
            if (cch >= cchKey) {
                cch = cchKey - 1;
            }
            memcpy(pszKey, head.szKey, cch);
            pszKey[cch] = '\0';
            return TRUE;
        }
    }
}

// User paper ids are not looked up in the table. On FALSE *pcx and *pcy are not written, so the
// caller must test the result before using them.
BOOL RdXlGetPaperTableSize(RDPDEV* pdev, LONG id, LONG* pcx, LONG* pcy) {
    UNREFERENCED_PARAMETER(pdev);
    const CMNDCPAPERSIZE* pEntry = RdIsUserPaperId(id) ? nullptr : RdFindPaperEntry(RdGetCmnDevCap(), id);
    if (pEntry == nullptr) {
        return FALSE;
    }
    *pcx = static_cast<LONG>(pEntry->nPaperWidth);
    *pcy = static_cast<LONG>(pEntry->nPaperLength);
    return TRUE;
}

BOOL RdXlGetPagePaperInfo(RDPDEV* pdev, const RDPAGESETUP* pSetup, XLPAGEPAPER* pPaper) {
    memset(pPaper, 0, sizeof(*pPaper));
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr) {
        return FALSE;
    }
    // The page's settings are laid over a temporary copy of the job's private devmode, so the
    // paper is worked out for this page while the job's own settings stay unchanged.
    auto* pCopy = static_cast<OEMDEV*>(HeapAlloc(GetProcessHeap(), 0, sizeof(OEMDEV)));
    if (pCopy == nullptr) {
        return FALSE;
    }
    memcpy(pCopy, RdGetPrivateDevmode(RdGetJobDevmode(pdev)), sizeof(OEMDEV));
    RdPageSetupToDevmode(pCopy, pSetup);
    LPCSTR pszKey = nullptr;
    SHORT nId = 0;
    PAPERINFO info;
    BOOL bOk = RdGetPaperInfo(pCmnDc, pCopy, &pszKey, &nId, &info, nullptr);
    HeapFree(GetProcessHeap(), 0, pCopy);
    if (!bOk) {
        return FALSE;
    }
    if (pszKey != nullptr) {
        // The limit leaves a byte for the terminator, so a longer key is cut. Without a key the
        // string stays empty from the zeroing above.
        size_t cch = strnlen(pszKey, sizeof(pPaper->szKey) - 1);
        memcpy(pPaper->szKey, pszKey, cch);
        pPaper->szKey[cch] = '\0';
    }
    pPaper->nPaperId = nId;
    pPaper->cx = info.cx;
    pPaper->cy = info.cy;
    return TRUE;
}

BOOL RdIsLargePaper(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    UNREFERENCED_PARAMETER(pdev);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    // Without a device description the type is 1, which falls to the default branch. The listed
    // types answer TRUE whatever the page's paper; for the others the page setup decides.
    LONG nType = pCmnDc != nullptr ? pCmnDc->Feature.nDlg_ColorSetting : 1;
    switch (nType) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
        return TRUE;
    default:
        return RdIsDuplexablePaper(pSetup);
    }
}
