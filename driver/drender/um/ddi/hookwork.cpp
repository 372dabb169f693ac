// The work of the hooks as far as the subsystems that own it offer it today. Each function keeps the
// contract of its hook; where the owning subsystem draws nothing itself yet, the call goes to the engine's
// own routine, as the engine does for a driver that does not hook it.
#include "ddi/hookwork.h"

#include <cstring>

#include <udcprinter.h>

#include "ddi/engine.h"
#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/sink.h"
#include "text/fontcache.h"

// ---- PDEV life ------------------------------------------------------------------------------------------

RDPDEV* RdHookEnablePdev(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                         ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                         LPWSTR pwszDeviceName, HANDLE hDriver) {
    UNREFERENCED_PARAMETER(hdev);
    UNREFERENCED_PARAMETER(pwszDeviceName);
    // 1. Every enabled context holds the description until it is disabled.
    if (!RdLoadDescription()) {
        return nullptr;
    }
    // 2. The printer's name.
    WCHAR szPrinter[260] = {};
    if (!Udc_GetPrinterInfo(hDriver, nullptr, szPrinter, sizeof(szPrinter), UDC_PI_PRINTER_NAME)) {
        RdUnloadDescription();
        return nullptr;
    }
    // 3 to 5. The context with the job's settings.
    RDPDEV* pdev = RdAllocPdev();
    if (pdev == nullptr) {
        RdUnloadDescription();
        return nullptr;
    }
    BOOL bOk =
        RdMergeDevmode(RdGetJobDevmode(pdev), pdm, hDriver, szPrinter, RDMERGE_COPYALL | RDMERGE_INPUT2) != 0;
    // 6. The blocks and the first render-state event.
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    bOk = bOk && RdFillSettingBlock(pdev, pJob) &&
          RdFillDeviceBlock(pdev, pJob, hDriver, szPrinter, pwszLogAddress) &&
          RdRenderStateEvent(pdev, pJob, RDEVENT_ENABLEPDEV) && TxtFontCacheEvent(pdev, RDEVENT_ENABLEPDEV);
    if (!bOk) {
        DWORD dwError = GetLastError();
        RdHookDisablePdev(pdev);
        SetLastError(dwError);
        return nullptr;
    }
    // 7. No device fonts are counted yet.
    pdev->Device.cDeviceFonts = 0;
    pdev->Device.dwFontCounter2 = 0;
    pdev->Device.dwFontCounter3 = 0;
    // 8. What the device is, up to the caller's sizes.
    GDIINFO gdi;
    RdFillGdiInfo(pdev, &gdi);
    if (pdevcaps != nullptr && cjCaps != 0) {
        memset(pdevcaps, 0, cjCaps);
        memcpy(pdevcaps, &gdi, cjCaps < sizeof(gdi) ? cjCaps : sizeof(gdi));
    }
    DEVINFO info;
    RdFillDevInfo(pdev, &info);
    if (pdi != nullptr && cjDevInfo != 0) {
        memset(pdi, 0, cjDevInfo);
        memcpy(pdi, &info, cjDevInfo < sizeof(info) ? cjDevInfo : sizeof(info));
    }
    for (ULONG i = 0; phsurfPatterns != nullptr && i < cPat; ++i) {
        phsurfPatterns[i] = nullptr;
    }
    return pdev;
}

VOID RdHookCompletePdev(RDPDEV* pdev, HDEV hdev) {
    pdev->Device.hdev = hdev;
}

VOID RdHookDisablePdev(RDPDEV* pdev) {
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLEPDEV);
    TxtFontCacheEvent(pdev, RDEVENT_DISABLEPDEV);
    RDDEVICE& dev = pdev->Device;
    if (dev.hPalette != nullptr) {
        EngDeletePalette(dev.hPalette);
        dev.hPalette = nullptr;
    }
    if (dev.hFontModule != nullptr) {
        EngFreeModule(dev.hFontModule);
        dev.hFontModule = nullptr;
    }
    // TODO(escapes): the overlay-form file handle of the job is closed here once escapes hand it over.
    GrFreeClipPathCache(pdev);
    RdDeleteSurface(pdev);
    RDPDEV* pSelf = dev.pSelf;
    dev.pSelf = nullptr;
    RdFreePdev(pSelf);
    RdUnloadDescription();
}

BOOL RdHookResetPdev(RDPDEV* pdevOld, RDPDEV* pdevNew) {
    // TODO(escapes): the carry-over of the old context's job state into the new one.
    UNREFERENCED_PARAMETER(pdevOld);
    UNREFERENCED_PARAMETER(pdevNew);
    return TRUE;
}

// ---- Surfaces and bands ---------------------------------------------------------------------------------

namespace {

VOID EraseBand(RDPDEV* pdev, SURFOBJ* pso) {
    if (pso != nullptr && RdIsBandingBitmap(pdev)) {
        RECTL rc = pdev->Device.rcBand;
        EngEraseSurface(pso, &rc, 0xFFFFFFFF);
    }
}

} // namespace

HSURF RdHookEnableSurface(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    if (!RdCreateSurface(pdev) || !RdAllocOutputBuffers(pdev) ||
        !RdRenderStateEvent(pdev, pJob, RDEVENT_ENABLESURFACE) ||
        !TxtFontCacheEvent(pdev, RDEVENT_ENABLESURFACE)) {
        RdDeleteSurface(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HSURF>(pdev->Device.hSurface);
}

VOID RdHookDisableSurface(RDPDEV* pdev) {
    RdDeleteSurface(pdev);
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLESURFACE);
    TxtFontCacheEvent(pdev, RDEVENT_DISABLESURFACE);
}

BOOL RdHookStartBanding(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl) {
    RdStartBanding(pdev, pptl);
    EraseBand(pdev, pso);
    return TRUE;
}

BOOL RdHookNextBand(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl) {
    EraseBand(pdev, pso);
    return RdNextBand(pdev, pptl);
}

// ---- Document and page framing --------------------------------------------------------------------------

BOOL RdHookStartDoc(RDPDEV* pdev, SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    UNREFERENCED_PARAMETER(pso);
    RdStartDoc(pdev, pwszDocName, dwJobId);
    return TRUE;
}

BOOL RdHookStartPage(RDPDEV* pdev, SURFOBJ* pso) {
    TxtFontCacheEvent(pdev, RDEVENT_STARTPAGE);
    RdStartPageFrame(pdev);
    if (!pdev->Device.bBanding) {
        EraseBand(pdev, pso);
    }
    return TRUE;
}

BOOL RdHookSendPage(RDPDEV* pdev, SURFOBJ* pso) {
    if (!pdev->Device.bBanding) {
        EraseBand(pdev, pso);
    }
    RdSendPageFrame(pdev);
    GrMeasurePageCoverage(pdev);
    return RdReportOutputResult(pdev);
}

BOOL RdHookEndDoc(RDPDEV* pdev, SURFOBJ* pso, FLONG fl) {
    UNREFERENCED_PARAMETER(pso);
    RdEndDoc(pdev, fl);
    // The spooler's verdict is taken before the state flags are cleared.
    BOOL bResult = RdReportOutputResult(pdev);
    DWORD dwError = GetLastError();
    RDDEVICE& dev = pdev->Device;
    dev.cPagesContext = 0;
    dev.cPagesJob = 0;
    dev.dwState = 0;
    pdev->Xl.wNupPagesPlaced = 0;
    pdev->Xl.bSheetOpen = 0;
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_ENDDOC);
    TxtFontCacheEvent(pdev, RDEVENT_ENDDOC);
    if (!bResult) {
        SetLastError(dwError);
    }
    return bResult;
}

// The graphics hooks are in ddi/hookwork_graphics.cpp.

// ---- Text and fonts -------------------------------------------------------------------------------------

BOOL TxtHookTextOut(RDPDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    UNREFERENCED_PARAMETER(pdev);
    return RdEngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

// No device fonts are offered yet, so there is nothing to describe.
IFIMETRICS* TxtHookQueryFont(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(iFile);
    UNREFERENCED_PARAMETER(iFace);
    UNREFERENCED_PARAMETER(pid);
    return nullptr;
}

PVOID TxtHookQueryFontTree(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(iFile);
    UNREFERENCED_PARAMETER(iFace);
    UNREFERENCED_PARAMETER(iMode);
    UNREFERENCED_PARAMETER(pid);
    return nullptr;
}

LONG TxtHookQueryFontData(RDPDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pfo);
    UNREFERENCED_PARAMETER(iMode);
    UNREFERENCED_PARAMETER(hg);
    UNREFERENCED_PARAMETER(pgd);
    UNREFERENCED_PARAMETER(pv);
    UNREFERENCED_PARAMETER(cjSize);
    return static_cast<LONG>(FD_ERROR);
}

VOID TxtHookDestroyFont(FONTOBJ* pfo) {
    // No per-font data is attached to a font object yet.
    UNREFERENCED_PARAMETER(pfo);
}

LONG TxtHookQueryTrueTypeOutline(RDPDEV* pdev, FONTOBJ* pfo, HGLYPH hglyph, BOOL bMetricsOnly,
                                 GLYPHDATA* pgldt, ULONG cjBuf, TTPOLYGONHEADER* ppoly) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pfo);
    UNREFERENCED_PARAMETER(hglyph);
    UNREFERENCED_PARAMETER(bMetricsOnly);
    UNREFERENCED_PARAMETER(pgldt);
    UNREFERENCED_PARAMETER(cjBuf);
    UNREFERENCED_PARAMETER(ppoly);
    return static_cast<LONG>(FD_ERROR);
}

// ---- Escapes --------------------------------------------------------------------------------------------

ULONG RdHookEscape(RDPDEV* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    UNREFERENCED_PARAMETER(pso);
    return RdStandardEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}
