// The work of each hook once its render context has passed the check, as the subsystems that own it offer
// it: PDEV life, surfaces and bands, document and page framing, graphics, text and fonts, escapes. A hook
// checks its context and calls exactly one of these.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/rdpdev.h"

// PDEV life. RdHookEnablePdev takes a reference on the device description and makes the render context;
// RdHookDisablePdev frees the context and drops the reference.
RDPDEV* RdHookEnablePdev(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                         ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                         LPWSTR pwszDeviceName, HANDLE hDriver);
VOID RdHookCompletePdev(RDPDEV* pdev, HDEV hdev);
// The driver is disabled (or the module unloaded): the tables the module keeps for its contexts are given up.
VOID RdHookDisableDriver();
VOID RdHookDisablePdev(RDPDEV* pdev);
BOOL RdHookResetPdev(RDPDEV* pdevOld, RDPDEV* pdevNew);

// Surfaces and bands.
HSURF RdHookEnableSurface(RDPDEV* pdev);
// Deletes the surface first and raises the two disable events after it, so handlers of those
// events must not count on a surface.
VOID RdHookDisableSurface(RDPDEV* pdev);
// Accepts a null surface, which skips the erase, and reports success in every case.
BOOL RdHookStartBanding(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl);
// The erase uses the band rectangle as it stands before RdNextBand runs; the result is that of
// RdNextBand.
BOOL RdHookNextBand(RDPDEV* pdev, SURFOBJ* pso, POINTL* pptl);

// Document and page framing.
BOOL RdHookStartDoc(RDPDEV* pdev, SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
// Counts the page before raising the page events and opening the frame, so the event handlers
// already see the new page's count. Returns TRUE whatever the events report.
BOOL RdHookStartPage(RDPDEV* pdev, SURFOBJ* pso);
// The result is the spooler's verdict on the output, taken after the page frame is sent and the
// coverage measured.
BOOL RdHookSendPage(RDPDEV* pdev, SURFOBJ* pso);
// Resets the page counters, the state flags and the N-up progress, so the same context can take
// another document. On failure the last error survives the closing events.
BOOL RdHookEndDoc(RDPDEV* pdev, SURFOBJ* pso, FLONG fl);

// Graphics.
BOOL GrHookBitBlt(RDPDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                  POINTL* pptlBrush, ROP4 rop4);
// Serves both directions: a source that is not a bitmap means a read back from the device, which
// is answered with white.
BOOL GrHookCopyBits(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclDest, POINTL* pptlSrc);
// A plain copy: the mask, its origin and the stretch mode have no influence on the result.
BOOL GrHookStretchBlt(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// GrHookBitBlt also calls this for a blit whose mask chooses between two raster operations.
BOOL GrHookStretchBltROP(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL GrHookGradientFill(RDPDEV* pdev, SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                        ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                        ULONG ulMode);
BOOL GrHookRealizeBrush(RDPDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                        SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
BOOL GrHookPaint(RDPDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// Like the other two path hooks, returns FALSE for a null path or one whose coordinates do not fit
// 16 bits, which hands the call back to the engine.
BOOL GrHookFillPath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL GrHookStrokeAndFillPath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                             POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL GrHookLineTo(RDPDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                  RECTL* prclBounds, MIX mix);
BOOL GrHookStrokePath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);

// Text and fonts.
BOOL TxtHookTextOut(RDPDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
IFIMETRICS* TxtHookQueryFont(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID TxtHookQueryFontTree(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG TxtHookQueryFontData(RDPDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize);
// Gets the font object alone, so the work cannot rely on a render context being passed in.
VOID TxtHookDestroyFont(FONTOBJ* pfo);
LONG TxtHookQueryTrueTypeOutline(RDPDEV* pdev, FONTOBJ* pfo, HGLYPH hglyph, BOOL bMetricsOnly,
                                 GLYPHDATA* pgldt, ULONG cjBuf, TTPOLYGONHEADER* ppoly);

// Escapes.
ULONG RdHookEscape(RDPDEV* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
