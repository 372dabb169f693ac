// The Quality page's Default button and its resolution change with the watermark fit of plug-in sheets.
#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihints.h"
#include "../framework/uimytabpage.h"
#include "../framework/uisheet.h"
#include "../overlay/wopage.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "qualitypage.h"

namespace {

// Handles two actions of the page: a new choice of resolution and the button that restores the
// defaults. Both write into the sheet's private devmode first, then let DoConstraints judge the
// result, and finish with the hint, the changed marks and the enable rules. The resolution handler
// keeps the old values so that it can take a refused choice back. The default handler obtains a
// complete set of defaults in a scratch OEMDEV and copies parts of it by byte offset and length,
// so its tables depend on the exact layout of that structure.
constexpr INT kPage = QUALITY_PAGE_ID;

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// The colour-setting block that Default copies whole: (offset, bytes).
struct SPAN {
    size_t cbOffset;
    size_t cb;
};
// Several spans run across neighbouring fields in one copy. The first starts at 3565 and takes 13
// bytes, so its last byte is 3577, nColorGraphics; the simulation span starts at 3578 and takes
// 174, ending just before nDestProfileMode at 3752.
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
// These checks stop the build when packing or a new field shifts the layout. Without them the byte
// counts above would silently copy the wrong settings.
static_assert(offsetof(OEMDEV, ColorImage) == 3565 && offsetof(OEMDEV, nColorGraphics) == 3577);
static_assert(offsetof(OEMDEV, CharRGBSc) == 3940 && offsetof(OEMDEV, CharDestSc) == 4462);
static_assert(offsetof(OEMDEV, nSimProfileMode) == 3578 && offsetof(OEMDEV, SimProfile) == 3580);
static_assert(offsetof(OEMDEV, nDestProfileMode) == 3752 && offsetof(OEMDEV, DestProfile) == 3754);

// A per-control row: the control and its settings (the first decides, the others follow it).
struct DEFAULTROW {
    INT nCtrlId;
    // Places that a row does not fill are zero-initialised, and a cb of 0 marks them as unused for
    // the copy loop.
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

} // namespace

// The page's fit is the watermark page's own: one fit and one note (the fields the engine's hint reads).
void Quality_FitWatermark(LPCPROPSHEETPAGEW pSheet) {
    Wm_FitFontPerResolution(pSheet, Dev(pSheet));
}

INT_PTR Quality_OnResolutionChange(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // All four fields are kept before the read, because reading control 1013 stores the new
    // position and also derives both resolutions and the bit depth from it.
    const BYTE byKept = p->byResolution;
    const SHORT nKeptH = p->nResoH, nKeptV = p->nResoV, nKeptBits = p->nBitsPixel;
    Quality_ReadControl(hWnd, pSheet, 1013);
    const INT nResult = DoConstraints(0, hWnd, Quality_ToolWnd(), 1013, -1, 0);
    // These two results take the choice back: the four fields return together, so position and
    // derived values keep matching, and the list is set to the old entry.
    if (nResult == 100 || nResult == 101) {
        p->byResolution = byKept;
        p->nResoH = nKeptH;
        p->nResoV = nKeptV;
        p->nBitsPixel = nKeptBits;
        Quality_ShowControl(hWnd, pSheet, 1013);
    }
    // The fit comes after a possible rollback, so it works with the resolution that finally holds.
    // It is needed only while a watermark is on.
    if (!UiIsCoreSheet(pSheet) && p->bWmk)
        Quality_FitWatermark(pSheet);
    DispHintControl(hWnd, pSheet, kPage);
    // The comparison is with the value before the read, so a choice that was refused, or that
    // picked the same entry again, does not mark the page as changed.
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
    // The scratch structure is several thousand bytes long, so it lives on the heap, and the smart
    // pointer releases it on each return path.
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // When no defaults can be had, the handler leaves before the first write and the user's
    // settings stay complete.
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    DlgEnsureFocus(hWnd, 1032);
    LPBYTE pWork = reinterpret_cast<LPBYTE>(p);
    const BYTE* pDef = reinterpret_cast<const BYTE*>(&d);
    bool bChanged = false;

    const bool bComboForm = pCmn->Feature.nSelectColorUI == 1;
    // The colour mode is reset only if the page has a control for it: the combo box in one form,
    // either radio button in the other.
    const bool bColorForm = bComboForm ? Has(hWnd, 1833) : (Has(hWnd, 1060) || Has(hWnd, 1061));
    if (bColorForm && p->nColorMode != d.nColorMode) {
        FIXSETTING fix{};
        // A fix setting that names SelectColor holds the colour mode, so Default leaves the mode
        // alone. The record is read only when the mode differs from its default.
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
    // This block is copied without a comparison and without regard to which controls exist;
    // bChanged is decided by the other steps.
    for (const SPAN& s : kColorBlock)
        memcpy(pWork + s.cbOffset, pDef + s.cbOffset, s.cb);
    for (const DEFAULTROW& row : kRows) {
        if (!Has(hWnd, row.nCtrlId))
            continue;
        const SPAN& first = row.aSpan[0];
        // Only the first span decides. If nCompressMode already equals its default, row 1300 is
        // skipped and the JPEG ratio and sampling rate keep their present values even when they
        // differ.
        if (memcmp(pWork + first.cbOffset, pDef + first.cbOffset, first.cb) == 0)
            continue;
        for (const SPAN& s : row.aSpan)
            if (s.cb != 0)
                memcpy(pWork + s.cbOffset, pDef + s.cbOffset, s.cb);
        bChanged = true;
    }

    // The controls are refreshed from the devmode whether or not something changed, which also
    // discards a display that had drifted from the stored values.
    Quality_ShowColorMode(hWnd, pSheet);
    if (pCmn->Feature.fgSelectColor2Color)
        Quality_ShowControl(hWnd, pSheet, 1835);
    for (INT nId :
         {2355, 2356, 3156, 3157, 3158, 1028, 1013, 1298, 1009, 2256, 2258, 1310, 1300, 1307, 2347, 2348})
        Quality_ShowControl(hWnd, pSheet, nId);
    if (bChanged) {
        // Constraints run once, after all the defaults are in place, so they judge the complete
        // set and not a half-copied mixture. The control id is 0 because no single control caused
        // the change.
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
