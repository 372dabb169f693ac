// The DDI entry of the rendering core: the table of its 32 hooks, the exports that hand it out, and the
// hooks themselves. Every hook checks its render context before it touches it; a context that fails the
// check is never read. What a hook does then depends on the hook: it fails with ERROR_INVALID_PARAMETER,
// fails quietly, or passes the call on to the engine's own routine of the same name.
#include "ddi/hooks.h"

#include <cstring>
#include <type_traits>

#include "ddi/engine.h"
#include "ddi/hookwork.h"
#include "render/sink.h"

// Only casts the handle that the surface carries; nothing behind it is read, so the result says
// nothing about its validity and has to pass RdIsValidPdev before use. A null surface gives a null
// context, which the hooks hand to the same check.
RDPDEV* RdPdevFromSurface(SURFOBJ* pso) {
    return pso != nullptr ? reinterpret_cast<RDPDEV*>(pso->dhpdev) : nullptr;
}

namespace {

RDPDEV* PdevFromHandle(DHPDEV dhpdev) {
    return reinterpret_cast<RDPDEV*>(dhpdev);
}

// ---- PDEV life ------------------------------------------------------------------------------------------

VOID APIENTRY DrvDisableDriver() {
    RdHookDisableDriver();
}

// This hook creates the context, so there is none to check yet. The pointer from RdHookEnablePdev
// becomes the opaque DHPDEV that the engine passes to later hooks, directly or in SURFOBJ.dhpdev,
// and PdevFromHandle and RdPdevFromSurface turn it back. The three have to agree on the pointer
// type.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                              ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                              LPWSTR pwszDeviceName, HANDLE hDriver) {
    return reinterpret_cast<DHPDEV>(RdHookEnablePdev(pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps,
                                                     pdevcaps, cjDevInfo, pdi, hdev, pwszDeviceName,
                                                     hDriver));
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    RDPDEV* pdevOld = PdevFromHandle(dhpdevOld);
    RDPDEV* pdevNew = PdevFromHandle(dhpdevNew);
    // Both contexts have to pass before RdHookResetPdev sees either of them. The || stops at a
    // failing old context, and the new one is then not even checked.
    if (!RdIsValidPdev(pdevOld) || !RdIsValidPdev(pdevNew)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookResetPdev(pdevOld, pdevNew);
}

// There is no result to return, so the last error is the sole sign that a bad handle was turned
// away.
VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    RdHookCompletePdev(pdev, hdev);
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    RdHookDisablePdev(pdev);
}

// ---- Surfaces and bands ---------------------------------------------------------------------------------

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return RdHookEnableSurface(pdev);
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    RdHookDisableSurface(pdev);
}

BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    // The banding hooks get a surface instead of a handle, and the context comes out of it. A
    // failed check returns before pptl is touched, so the caller's point keeps its old value and
    // must not be taken for a band position.
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookStartBanding(pdev, pso, pptl);
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookNextBand(pdev, pso, pptl);
}

// ---- Document and page framing --------------------------------------------------------------------------

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    // The framing hooks return FALSE with the last error set when the check fails. There is no
    // fallback, as engine.h declares no engine routine for document or page calls.
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookStartDoc(pdev, pso, pwszDocName, dwJobId);
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookStartPage(pdev, pso);
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookSendPage(pdev, pso);
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The abort comes first, so RdHookEndDoc runs on output that has already been told to stop. It
    // runs in both cases and still gets fl, so it can tell an aborted document from a finished
    // one.
    if ((fl & ED_ABORTDOC) != 0) {
        RdAbortOutput(pdev);
    }
    return RdHookEndDoc(pdev, pso, fl);
}

// ---- Graphics -------------------------------------------------------------------------------------------

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    // The target surface decides whose context is used; source and mask are not asked, as they may
    // be plain bitmaps that belong to no device.
    RDPDEV* pdev = RdPdevFromSurface(psoTrg);
    // No last error is set by this hook: the call goes to the engine with its arguments unchanged,
    // and the result is the engine's. If the engine lacks the routine, RdEngBitBlt returns FALSE
    // with ERROR_PROC_NOT_FOUND.
    if (!RdIsValidPdev(pdev)) {
        return RdEngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                           rop4);
    }
    return GrHookBitBlt(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                        rop4);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode) {
    RDPDEV* pdev = RdPdevFromSurface(psoDest);
    if (!RdIsValidPdev(pdev)) {
        return RdEngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                               pptlMask, iMode);
    }
    return GrHookStretchBlt(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode);
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    // The context comes from the destination. A copy out of a device surface into a bitmap without
    // a valid context therefore goes to the engine, even if the source has one.
    RDPDEV* pdev = RdPdevFromSurface(psoDest);
    if (!RdIsValidPdev(pdev)) {
        return RdEngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    }
    return GrHookCopyBits(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode) {
    RDPDEV* pdev = RdPdevFromSurface(psoDest);
    if (!RdIsValidPdev(pdev)) {
        return RdEngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                                 pptlDitherOrg, ulMode);
    }
    return GrHookGradientFill(pdev, psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                              pptlDitherOrg, ulMode);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                               RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    RDPDEV* pdev = RdPdevFromSurface(psoDest);
    if (!RdIsValidPdev(pdev)) {
        return RdEngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                  pptlMask, iMode, pbo, rop4);
    }
    return GrHookStretchBltROP(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                               pptlMask, iMode, pbo, rop4);
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch) {
    // Goes by the target, not by the pattern or mask surface. engine.h has no counterpart for
    // realizing a brush, so a failed check ends the call with an error instead of a fallback.
    RDPDEV* pdev = RdPdevFromSurface(psoTarget);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GrHookRealizeBrush(pdev, pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    // A quiet failure: FALSE without a new last error and without a call to RdEngPaint, so a
    // caller that reads GetLastError sees an older value. DrvFillPath, DrvLineTo and DrvStrokePath
    // do the same.
    if (!RdIsValidPdev(pdev)) {
        return FALSE;
    }
    return GrHookPaint(pdev, pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          MIX mix, FLONG flOptions) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        return FALSE;
    }
    return GrHookFillPath(pdev, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    // Differs from DrvFillPath and DrvStrokePath: a failed check passes the combined call to the
    // engine instead of returning FALSE.
    if (!RdIsValidPdev(pdev)) {
        return RdEngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                      mixFill, flOptions);
    }
    return GrHookStrokeAndFillPath(pdev, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                   mixFill, flOptions);
}

BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        return FALSE;
    }
    return GrHookLineTo(pdev, pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        return FALSE;
    }
    // pptlBrushOrg comes before plineattrs here, in contrast to DrvStrokeAndFillPath; keep the two
    // orders apart when editing either call.
    return GrHookStrokePath(pdev, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

// ---- Text and fonts -------------------------------------------------------------------------------------

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    if (!RdIsValidPdev(pdev)) {
        return RdEngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    }
    return TxtHookTextOut(pdev, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                          mix);
}

// Every font is drawn from glyph bitmaps; the context is not looked at.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    // The answer is constant, so the hook works for a null handle too and leaves the last error
    // alone. A different value would change the mode of every font, since pfo is ignored as well.
    UNREFERENCED_PARAMETER(dhpdev);
    UNREFERENCED_PARAMETER(pfo);
    return FO_GLYPHBITS;
}

IFIMETRICS* APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return TxtHookQueryFont(pdev, iFile, iFace, pid);
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return TxtHookQueryFontTree(pdev, iFile, iFace, iMode, pid);
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    // FD_ERROR is the unsigned value 0xFFFFFFFF, so the cast gives -1 in the LONG result.
    // Returning 0, as FALSE does in other hooks, would look like a size of no bytes rather than a
    // failure.
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<LONG>(FD_ERROR);
    }
    return TxtHookQueryFontData(pdev, pfo, iMode, hg, pgd, pv, cjSize);
}

// No DHPDEV comes with this call, so nothing is checked here; pfo goes to the worker as it is, and
// any test of it belongs there.
VOID APIENTRY DrvDestroyFont(FONTOBJ* pfo) {
    TxtHookDestroyFont(pfo);
}

LONG APIENTRY DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ* pfo, HGLYPH hglyph, BOOL bMetricsOnly,
                                      GLYPHDATA* pgldt, ULONG cjBuf, TTPOLYGONHEADER* ppoly) {
    RDPDEV* pdev = PdevFromHandle(dhpdev);
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<LONG>(FD_ERROR);
    }
    return TxtHookQueryTrueTypeOutline(pdev, pfo, hglyph, bMetricsOnly, pgldt, cjBuf, ppoly);
}

// ---- Escapes --------------------------------------------------------------------------------------------

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    RDPDEV* pdev = RdPdevFromSurface(pso);
    // The result is a ULONG, so FALSE means 0. The check comes before iEsc is looked at, so even
    // an escape that only asks what is supported fails on a bad context, and pvOut stays
    // unwritten.
    if (!RdIsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RdHookEscape(pdev, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

// ---- The table ------------------------------------------------------------------------------------------

template <typename F> PFN Hook(F pfn) {
    // Erases the signature so that hooks of different types fit in one table. The compiler cannot
    // notice a wrong signature after this cast, which is what the is_same_v checks below are for.
    return reinterpret_cast<PFN>(pfn);
}

// Each entry carries its own INDEX_ value, so the order is free, but index and function have to
// name the same hook: the type checks cannot see two hooks of one type swapped, such as
// DrvStartPage and DrvSendPage. A new hook needs RD_HOOK_COUNT raised with it, or the list has too
// many initializers and does not compile. When one is removed the count has to fall too, since a
// short list is filled up with zeroed entries.
const DRVFN g_HookTable[RD_HOOK_COUNT] = {
    {INDEX_DrvDisableDriver, Hook(&DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, Hook(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Hook(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Hook(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Hook(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Hook(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Hook(&DrvDisableSurface)},
    {INDEX_DrvBitBlt, Hook(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Hook(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Hook(&DrvCopyBits)},
    {INDEX_DrvGradientFill, Hook(&DrvGradientFill)},
    {INDEX_DrvStretchBltROP, Hook(&DrvStretchBltROP)},
    {INDEX_DrvTextOut, Hook(&DrvTextOut)},
    {INDEX_DrvGetGlyphMode, Hook(&DrvGetGlyphMode)},
    {INDEX_DrvRealizeBrush, Hook(&DrvRealizeBrush)},
    {INDEX_DrvPaint, Hook(&DrvPaint)},
    {INDEX_DrvFillPath, Hook(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Hook(&DrvStrokeAndFillPath)},
    {INDEX_DrvLineTo, Hook(&DrvLineTo)},
    {INDEX_DrvStrokePath, Hook(&DrvStrokePath)},
    {INDEX_DrvStartDoc, Hook(&DrvStartDoc)},
    {INDEX_DrvStartPage, Hook(&DrvStartPage)},
    {INDEX_DrvSendPage, Hook(&DrvSendPage)},
    {INDEX_DrvEndDoc, Hook(&DrvEndDoc)},
    {INDEX_DrvStartBanding, Hook(&DrvStartBanding)},
    {INDEX_DrvNextBand, Hook(&DrvNextBand)},
    {INDEX_DrvQueryFont, Hook(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Hook(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Hook(&DrvQueryFontData)},
    {INDEX_DrvDestroyFont, Hook(&DrvDestroyFont)},
    {INDEX_DrvQueryTrueTypeOutline, Hook(&DrvQueryTrueTypeOutline)},
    {INDEX_DrvEscape, Hook(&DrvEscape)},
};

// The hooks have the engine's pointer types.
static_assert(std::is_same_v<decltype(&DrvEnablePDEV), PFN_DrvEnablePDEV>);
// A hook whose parameters or result differ from the winddi.h prototype stops the build here.
// Without these lines the mismatch would show up first at run time, when the engine calls through
// the pointer. A hook added to the table needs a line of its own.
static_assert(std::is_same_v<decltype(&DrvResetPDEV), PFN_DrvResetPDEV>);
static_assert(std::is_same_v<decltype(&DrvCompletePDEV), PFN_DrvCompletePDEV>);
static_assert(std::is_same_v<decltype(&DrvDisablePDEV), PFN_DrvDisablePDEV>);
static_assert(std::is_same_v<decltype(&DrvEnableSurface), PFN_DrvEnableSurface>);
static_assert(std::is_same_v<decltype(&DrvDisableSurface), PFN_DrvDisableSurface>);
static_assert(std::is_same_v<decltype(&DrvDisableDriver), PFN_DrvDisableDriver>);
static_assert(std::is_same_v<decltype(&DrvStartDoc), PFN_DrvStartDoc>);
static_assert(std::is_same_v<decltype(&DrvEndDoc), PFN_DrvEndDoc>);
static_assert(std::is_same_v<decltype(&DrvStartPage), PFN_DrvStartPage>);
static_assert(std::is_same_v<decltype(&DrvSendPage), PFN_DrvSendPage>);
static_assert(std::is_same_v<decltype(&DrvStartBanding), PFN_DrvStartBanding>);
static_assert(std::is_same_v<decltype(&DrvNextBand), PFN_DrvNextBand>);
static_assert(std::is_same_v<decltype(&DrvEscape), PFN_DrvEscape>);
static_assert(std::is_same_v<decltype(&DrvRealizeBrush), PFN_DrvRealizeBrush>);
static_assert(std::is_same_v<decltype(&DrvBitBlt), PFN_DrvBitBlt>);
static_assert(std::is_same_v<decltype(&DrvCopyBits), PFN_DrvCopyBits>);
static_assert(std::is_same_v<decltype(&DrvStretchBlt), PFN_DrvStretchBlt>);
static_assert(std::is_same_v<decltype(&DrvStretchBltROP), PFN_DrvStretchBltROP>);
static_assert(std::is_same_v<decltype(&DrvGradientFill), PFN_DrvGradientFill>);
static_assert(std::is_same_v<decltype(&DrvTextOut), PFN_DrvTextOut>);
static_assert(std::is_same_v<decltype(&DrvGetGlyphMode), PFN_DrvGetGlyphMode>);
static_assert(std::is_same_v<decltype(&DrvPaint), PFN_DrvPaint>);
static_assert(std::is_same_v<decltype(&DrvFillPath), PFN_DrvFillPath>);
static_assert(std::is_same_v<decltype(&DrvStrokePath), PFN_DrvStrokePath>);
static_assert(std::is_same_v<decltype(&DrvStrokeAndFillPath), PFN_DrvStrokeAndFillPath>);
static_assert(std::is_same_v<decltype(&DrvLineTo), PFN_DrvLineTo>);
static_assert(std::is_same_v<decltype(&DrvQueryFont), PFN_DrvQueryFont>);
static_assert(std::is_same_v<decltype(&DrvQueryFontTree), PFN_DrvQueryFontTree>);
static_assert(std::is_same_v<decltype(&DrvQueryFontData), PFN_DrvQueryFontData>);
static_assert(std::is_same_v<decltype(&DrvDestroyFont), PFN_DrvDestroyFont>);
static_assert(std::is_same_v<decltype(&DrvQueryTrueTypeOutline), PFN_DrvQueryTrueTypeOutline>);
// 32 entries of 16 bytes: a 4-byte index, 4 bytes of padding and an 8-byte pointer. With 4-byte
// pointers an entry would take 8 bytes and the table 256, so a 32-bit build stops here.
static_assert(sizeof(g_HookTable) == 512);

} // namespace

// Hands out the static table itself, not a copy: the caller must not free it, and has to take the
// length from RD_HOOK_COUNT, as it is not returned.
const DRVFN* RdGetHookTable() {
    return g_HookTable;
}

// ---- Exports --------------------------------------------------------------------------------------------

// The hook table: with no buffer, the number of entries; with a buffer of at least that many entries, the
// entries (a larger buffer is accepted; only the table is written); with a shorter buffer, nothing is
// written and the call fails with ERROR_BAD_DRIVER_LEVEL.
extern "C" __declspec(dllexport) ULONG WINAPI QueryFunctionTblPtr(DRVFN* pdrvfn, ULONG cdrvfn) {
    // Null is tested first, so cdrvfn does not matter in a size query. A caller can ask with null,
    // get 32, allocate that many DRVFN entries and call again.
    if (pdrvfn == nullptr) {
        return RD_HOOK_COUNT;
    }
    // With cdrvfn 31 nothing is copied and the result is 0, a value that no success gives. With 40
    // the first 32 entries are filled, the last 8 keep their content, and the result is 32, not
    // 40.
    if (cdrvfn < RD_HOOK_COUNT) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return 0;
    }
    // The length comes from the table, 512 bytes, and not from cdrvfn; the caller's count would
    // read past the end of the table when the buffer is larger.
    memcpy(pdrvfn, g_HookTable, sizeof(g_HookTable));
    return RD_HOOK_COUNT;
}

// Accepted for the graphics entry module; nothing is kept.
extern "C" __declspec(dllexport) ULONG WINAPI SetChildInfo(PVOID pv) {
    // pv is not read, so a null pointer does as well, and the result is 0 whatever is passed.
    UNREFERENCED_PARAMETER(pv);
    return 0;
}
