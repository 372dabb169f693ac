// The Quality page's Default button and its resolution change with the watermark fit of plug-in sheets.
#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <gdifonts.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihints.h"
#include "../framework/uimytabpage.h"
#include "../framework/uisheet.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewfit.h"
#include "qualitypage.h"

namespace {

constexpr INT kPage = QUALITY_PAGE_ID;

// The most points a watermark fit tries per resolution: from its size down to 1 point.
constexpr INT kFitMinSize = 1;

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// The colour-setting block that Default copies whole: (offset, bytes).
struct SPAN {
    size_t cbOffset;
    size_t cb;
};
const SPAN kColorBlock[] = {
    {offsetof(OEMDEV, ColorImage), 13},           // the three objects' four bytes and nColorGraphics
    {offsetof(OEMDEV, ColorICM), 2},              // nMethod, nIntent
    {offsetof(OEMDEV, nCommonRGBColor), 8},       // the four RGB colour choices
    {offsetof(OEMDEV, CharRGBSc), 3 * 172},       // the three RGB profiles
    {offsetof(OEMDEV, nCharDestColor), 6},        // the three destination choices
    {offsetof(OEMDEV, CharDestSc), 3 * 172},      // the three destination profiles
    {offsetof(OEMDEV, nSimProfileMode), 2 + 172}, // simulation mode and profile
    {offsetof(OEMDEV, nDestProfileMode), 2 + 172},
    {offsetof(OEMDEV, bMatchPaperColor), 1},
    {offsetof(OEMDEV, nSimCMYKGray), 2},
};
static_assert(offsetof(OEMDEV, ColorImage) == 3565 && offsetof(OEMDEV, nColorGraphics) == 3577);
static_assert(offsetof(OEMDEV, CharRGBSc) == 3940 && offsetof(OEMDEV, CharDestSc) == 4462);
static_assert(offsetof(OEMDEV, nSimProfileMode) == 3578 && offsetof(OEMDEV, SimProfile) == 3580);
static_assert(offsetof(OEMDEV, nDestProfileMode) == 3752 && offsetof(OEMDEV, DestProfile) == 3754);

// A per-control row: the control and its settings (the first decides, the others follow it).
struct DEFAULTROW {
    INT nCtrlId;
    SPAN aSpan[4];
};
const DEFAULTROW kRows[] = {
    {1013,
     {{offsetof(OEMDEV, byResolution), 1},
      {offsetof(OEMDEV, nResoH), 2},
      {offsetof(OEMDEV, nResoV), 2},
      {offsetof(OEMDEV, nBitsPixel), 2}}},
    {1009, {{offsetof(OEMDEV, bTonerSave), 1}}},
    {2256, {{offsetof(OEMDEV, bPoint4Char), 1}}},
    {2258, {{offsetof(OEMDEV, bDiminBarcode), 1}}},
    {1310, {{offsetof(OEMDEV, bColorSeparation), 1}}},
    {1300,
     {{offsetof(OEMDEV, nCompressMode), 1},
      {offsetof(OEMDEV, nJpegCompressRatio), 1},
      {offsetof(OEMDEV, nJpegSamplingRate), 1}}},
    {1307, {{offsetof(OEMDEV, nColorPattern), 1}}},
    {1835, {{offsetof(OEMDEV, nSelectTwoColors), 1}}},
    {1298, {{offsetof(OEMDEV, bGlossyMode), 1}}},
    {2347, {{offsetof(OEMDEV, bEdgeType), 1}}},
    {2348, {{offsetof(OEMDEV, nEdgeType), 1}}},
    {2355, {{offsetof(OEMDEV, bPrintBlack), 1}}},
    {2356, {{offsetof(OEMDEV, nPrintBlack), 1}}},
    {3156, {{offsetof(OEMDEV, bAutoTrapping), 1}}},
    {3157, {{offsetof(OEMDEV, bBlackOverPrint), 1}}},
    {3158, {{offsetof(OEMDEV, nBlackOverPrint), 1}}},
};

bool Has(HWND hWnd, INT nId) {
    return DlgHasItem(hWnd, nId) != FALSE;
}

// The size S the watermark prints at with vertical resolution R: from wSize down, the first whose layout
// fits; kFitMinSize when none down to it does. -1 when the font cannot be created (the fit ends).
INT FitSize(HDC hdc, const OEMDEV& dev, const LOGFONTW& lfFace, INT nResoV) {
    const WMINFO& wm = dev.WmkInfo;
    WCHAR szText[129];
    memcpy(szText, wm.szWmkStr, sizeof(szText));
    szText[128] = 0;
    const SHORT nStyle = wm.nStyle;
    const SHORT nAngle = wm.nAngle;
    const WORD wSize = wm.wSize;
    const INT nFrame = wm.wFrame;
    const LONG nPosX = wm.ptWmkPos.x, nPosY = wm.ptWmkPos.y;
    const INT W = dev.sizPaper.cx - (dev.rcMargin.left + dev.rcMargin.right);
    const INT H = dev.sizPaper.cy - (dev.rcMargin.top + dev.rcMargin.bottom);
    const bool bBoldStyle = nStyle == 3 || nStyle == 4;
    INT S = wSize;
    for (;;) {
        LOGFONTW lf = lfFace;
        lf.lfHeight = -MulDiv(S, nResoV, 72);
        lf.lfEscapement = lf.lfOrientation = nAngle * 10;
        BOOL bBold = FALSE;
        HFONT hFont = nullptr;
        if (bBoldStyle) {
            OUTLINETEXTMETRICW otmFound{}, otmBold{};
            HFONT hFound = CreateFontIndirectW(&lf);
            HGDIOBJ hOld = hFound ? SelectObject(hdc, hFound) : nullptr;
            const bool bFound = hOld && GetOutlineTextMetricsW(hdc, sizeof(otmFound), &otmFound) != 0;
            if (hOld)
                SelectObject(hdc, hOld);
            if (hFound)
                DeleteObject(hFound);
            if (!bFound) {
                bBold = TRUE;
            } else {
                LOGFONTW lfBold = lf;
                lfBold.lfWeight = 700;
                hFont = CreateFontIndirectW(&lfBold);
                HGDIOBJ hPrev = hFont ? SelectObject(hdc, hFont) : nullptr;
                const bool bRead = hPrev && GetOutlineTextMetricsW(hdc, sizeof(otmBold), &otmBold) != 0;
                if (hPrev)
                    SelectObject(hdc, hPrev);
                if (bRead && memcmp(&otmFound.otmrcFontBox, &otmBold.otmrcFontBox, sizeof(RECT)) == 0) {
                    bBold = TRUE; // no bold design of its own: drawn emboldened
                    DeleteObject(hFont);
                    hFont = nullptr;
                }
            }
        }
        if (!hFont) {
            if (bBold)
                lf.lfWeight = 400;
            hFont = CreateFontIndirectW(&lf);
            if (!hFont)
                return -1;
        }
        HGDIOBJ hOld = SelectObject(hdc, hFont);
        if (!hOld) {
            DeleteObject(hFont);
            return S;
        }
        const UINT uAlign = GetTextAlign(hdc);
        INT nPlaced = -1; // -1: this resolution ends with S as it is
        TEXTMETRICW tm{};
        if (SetTextAlign(hdc, (uAlign & ~(TA_RIGHT | TA_CENTER | TA_BOTTOM)) | TA_BASELINE) != GDI_ERROR &&
            GetTextMetricsW(hdc, &tm)) {
            SIZE ext{};
            if (!GetTextExtentPointW(hdc, szText, lstrlenW(szText), &ext)) {
                nPlaced = 0;
            } else if (dev.WmkInfo.bMultiStamp) {
                const INT nPen = static_cast<INT>(0.00167 * dev.nResoH * wSize + 0.5);
                nPlaced = View_WmLayoutRepeated(hdc, static_cast<WORD>(dev.nResoH),
                                                static_cast<WORD>(dev.nResoV), &tm, ext.cx, bBold, 0, szText,
                                                nStyle, nAngle, nFrame, nPen, nPosX, nPosY, W, H);
            } else {
                const INT X = W / 2 + (W / 2 * nPosX) / 100;
                const INT Y = H / 2 + (H / 2 * -nPosY) / 100;
                nPlaced =
                    View_WmLayoutSingle(hdc, X, Y, &tm, ext.cx, bBold, 0, szText, nStyle, nAngle, nFrame);
            }
        }
        SetTextAlign(hdc, uAlign);
        SelectObject(hdc, hOld);
        DeleteObject(hFont);
        if (nPlaced != 0 || S <= kFitMinSize)
            return S;
        S--;
    }
}

} // namespace

void Quality_FitWatermark(LPCPROPSHEETPAGEW pSheet) {
    PCMNDCDATA pCmn = GetCmnDcData();
    POEMDEV p = Dev(pSheet);
    if (!pCmn || !p)
        return;
    pCmn->nWmFitReso = 0;
    pCmn->nWmFitSize = 0;
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return;
    WCHAR szFace[32];
    memcpy(szFace, p->WmkInfo.szFontName, sizeof(szFace));
    szFace[31] = 0;
    const SHORT nStyle = p->WmkInfo.nStyle;
    LOGFONTW lf{};
    if (Udc_FindFontByFace(hdc, szFace, nStyle == 2 || nStyle == 4, &lf)) {
        const WORD wSize = p->WmkInfo.wSize;
        INT nFoundReso = 0, nFoundSize = 0;
        for (const CMNDCRESOLUTION* r = pCmn->pResolution; r && r->head.szKey[0] != 0; r++) {
            const INT S = FitSize(hdc, *p, lf, r->nResoV);
            if (S < 0) {
                nFoundReso = 0;
                break;
            }
            if (S != wSize && nFoundReso == 0 && r->nResoV == static_cast<WORD>(p->nResoV)) {
                nFoundReso = p->nResoV;
                nFoundSize = S;
            }
        }
        pCmn->nWmFitReso = nFoundReso;
        pCmn->nWmFitSize = nFoundReso ? nFoundSize : 0;
    }
    ReleaseDC(nullptr, hdc);
}

INT_PTR Quality_OnResolutionChange(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    const BYTE byKept = p->byResolution;
    const SHORT nKeptH = p->nResoH, nKeptV = p->nResoV, nKeptBits = p->nBitsPixel;
    Quality_ReadControl(hWnd, pSheet, 1013);
    const INT nResult = DoConstraints(0, hWnd, Quality_ToolWnd(), 1013, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->byResolution = byKept;
        p->nResoH = nKeptH;
        p->nResoV = nKeptV;
        p->nBitsPixel = nKeptBits;
        Quality_ShowControl(hWnd, pSheet, 1013);
    }
    if (!UiIsCoreSheet(pSheet) && p->bWmk)
        Quality_FitWatermark(pSheet);
    DispHintControl(hWnd, pSheet, kPage);
    if (p->byResolution != byKept) {
        UiMarkPageChanged(hWnd, pSheet);
        EasySet_MarkUntitled(hWnd, p);
    }
    Quality_UpdateEnable(hWnd, pSheet);
    return TRUE;
}

INT_PTR Quality_OnDefault(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!p || !pCmn)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    DlgEnsureFocus(hWnd, 1032);
    LPBYTE pWork = reinterpret_cast<LPBYTE>(p);
    const BYTE* pDef = reinterpret_cast<const BYTE*>(&d);
    bool bChanged = false;

    const bool bComboForm = pCmn->Feature.nSelectColorUI == 1;
    const bool bColorForm = bComboForm ? Has(hWnd, 1833) : (Has(hWnd, 1060) || Has(hWnd, 1061));
    if (bColorForm && p->nColorMode != d.nColorMode) {
        FIXSETTING fix{};
        const bool bPinned =
            ReadFixSetting(UiGetPrinterHandle(pSheet), &fix) && IsFixSettingKey(&fix, "SelectColor");
        if (!bPinned) {
            p->nColorMode = d.nColorMode;
            bChanged = true;
        }
    }
    if (Has(hWnd, 1028) && p->nColorMatch != d.nColorMatch) {
        p->nColorMatch = d.nColorMatch;
        bChanged = true;
    }
    for (const SPAN& s : kColorBlock)
        memcpy(pWork + s.cbOffset, pDef + s.cbOffset, s.cb);
    for (const DEFAULTROW& row : kRows) {
        if (!Has(hWnd, row.nCtrlId))
            continue;
        const SPAN& first = row.aSpan[0];
        if (memcmp(pWork + first.cbOffset, pDef + first.cbOffset, first.cb) == 0)
            continue;
        for (const SPAN& s : row.aSpan)
            if (s.cb != 0)
                memcpy(pWork + s.cbOffset, pDef + s.cbOffset, s.cb);
        bChanged = true;
    }

    Quality_ShowColorMode(hWnd, pSheet);
    if (pCmn->Feature.fgSelectColor2Color)
        Quality_ShowControl(hWnd, pSheet, 1835);
    for (INT nId :
         {2355, 2356, 3156, 3157, 3158, 1028, 1013, 1298, 1009, 2256, 2258, 1310, 1300, 1307, 2347, 2348})
        Quality_ShowControl(hWnd, pSheet, nId);
    if (bChanged) {
        DoConstraints(0, hWnd, Quality_ToolWnd(), 0, -1, 0);
        DispHintControl(hWnd, pSheet, kPage);
        UiMarkPageChanged(hWnd, pSheet);
        EasySet_MarkUntitled(hWnd, p);
        MyTabSetChanged(hWnd, pSheet, 1);
    }
    Quality_UpdateEnable(hWnd, pSheet);
    DlgInvalidate(hWnd);
    return TRUE;
}
