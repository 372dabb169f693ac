// The work of the hooks as far as the subsystems that own it offer it today. Each function keeps the
// contract of its hook; where the owning subsystem draws nothing itself yet, the call goes to the engine's
// own routine, as the engine does for a driver that does not hook it.
#include "ddi/hookwork.h"

#include <cstring>

#include "ddi/engine.h"
#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pjl/pjljob.h"
#include "render/description.h"
#include "render/escape.h"
#include "render/framing.h"
#include "render/resetpdev.h"
#include "render/sink.h"
#include "text/devfont.h"
#include "text/fontcache.h"

// ---- PDEV life ------------------------------------------------------------------------------------------

VOID RdHookDisableDriver() {
    FontReleaseKeptTable();
    PjlReleaseKeptTables();
}

RDPDEV* RdHookEnablePdev(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                         ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                         LPWSTR pwszDeviceName, HANDLE hDriver) {
    UNREFERENCED_PARAMETER(hdev);
    UNREFERENCED_PARAMETER(pwszDeviceName);
    RDPDEV* pdev = RdEnablePdev(pdm, pwszLogAddress, hDriver);
    if (pdev == nullptr) {
        return nullptr;
    }
    // The font cache's twin of event 1 follows the render-state event; the device reports no fonts.
    if (!FontCacheEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_ENABLEPDEV)) {
        RdHookDisablePdev(pdev);
        return nullptr;
    }
    FontInitCacheHeader(pdev, &pdev->Device.cDeviceFonts, RdGetJobDevmode(pdev));
    pdev->Device.dwFontCounter3 = 1024;
    RdReportPdev(pdev, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi);
    return pdev;
}

VOID RdHookCompletePdev(RDPDEV* pdev, HDEV hdev) {
    pdev->Device.hdev = hdev;
}

VOID RdHookDisablePdev(RDPDEV* pdev) {
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLEPDEV);
    FontCacheEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLEPDEV);
    GrFreeClipPathCache(pdev);
    RdDisablePdev(pdev);
}

BOOL RdHookResetPdev(RDPDEV* pdevOld, RDPDEV* pdevNew) {
    return RdResetPdev(pdevOld, pdevNew);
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
        !FontCacheEvent(pdev, pJob, RDEVENT_ENABLESURFACE)) {
        RdDeleteSurface(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HSURF>(pdev->Device.hSurface);
}

VOID RdHookDisableSurface(RDPDEV* pdev) {
    RdDeleteSurface(pdev);
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLESURFACE);
    FontCacheEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLESURFACE);
}

BOOL RdHookStartBanding(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl) {
    RdStartBanding(pdev, pptl);
    EraseBand(pdev, pso);
    return TRUE;
}

BOOL RdHookNextBand(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl) {
    // The bits of a drawn band of a banding bitmap are kept for the band's output.
    if (pso != nullptr && RdIsBandingBitmap(pdev) && RdIsBandFlagSet(pdev)) {
        pdev->Device.pBandBits = static_cast<BYTE*>(pso->pvBits);
    }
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
    RdCountPageStart(pdev);
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_STARTPAGE);
    FontCacheEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_STARTPAGE);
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
    FontCacheEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_ENDDOC);
    if (!bResult) {
        SetLastError(dwError);
    }
    return bResult;
}

// The graphics hooks are in ddi/hookwork_graphics.cpp.

// The text hooks are in ddi/hookwork_text.cpp.

// ---- Escapes --------------------------------------------------------------------------------------------

ULONG RdHookEscape(RDPDEV* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    UNREFERENCED_PARAMETER(pso);
    return RdDriverEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}
