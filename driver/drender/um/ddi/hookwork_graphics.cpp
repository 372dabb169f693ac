// The work of the graphics hooks: blits, gradients, brushes, and the vector hooks.
#include <cstring>
#include <cwctype>
#include <vector>

#include <drvrecords.h>

#include "ddi/engine.h"
#include "ddi/hookwork.h"
#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"

namespace {

// Refers into the job's devmode instead of copying it, so the reference is good only as long as
// that devmode. The devmode must exist, as there is no null check.
const OEMDEV& Oem(RDPDEV* pdev) {
    return RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
}

// The ROP3 of a ROP2 (1..16).
BYTE Rop3OfRop2(ULONG rop2) {
    // The conversion yields a full raster operation code with the ROP3 in bits 16 to 23:
    // 0x00F00021 gives 0xF0. A negative result means no conversion, and the pattern copy 0xF0
    // stands in.
    LONG code = XlConvertRop(static_cast<LONG>(rop2 & 0xFF), 1);
    return code < 0 ? 0xF0 : static_cast<BYTE>(code >> 16);
}

// The foreground and background ROP3 of a mix, and whether the paint goes transparent around the path.
struct MixRops {
    BYTE bFore;
    BYTE bBack;
};

// A mix holds the foreground ROP2 in its low byte and the background ROP2 in the next: 0x0D0D
// gives 13 for both.
MixRops RopsOf(MIX mix) {
    return {Rop3OfRop2(mix & 0xFF), Rop3OfRop2((mix >> 8) & 0xFF)};
}

BOOL Transparent(const MixRops& r, BRUSHOBJ* pbo) {
    return XlIsRopNoBackground(r.bFore, r.bBack, GrRealizedBrushKind(pbo));
}

// The path's bounds in device pixels.
RECTL PathRect(PATHOBJ* ppo) {
    RECTFX fx{};
    PATHOBJ_vGetBounds(ppo, &fx);
    // The bounds are fixed point with 4 fraction bits. Left and top round down, right and bottom
    // round up, so each touched pixel is inside: xLeft 24 (1.5) gives 1, and xRight 40 (2.5) gives
    // 55 >> 4 = 3.
    return {fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight + 15) >> 4, (fx.yBottom + 15) >> 4};
}

// Records the bounding box, not the exact shape, so a slanted or hollow path counts with its whole
// rectangle.
VOID RecordPathArea(RDPDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco) {
    RECTL rc = PathRect(ppo);
    RECTL out = rc;
    // A path wholly outside the clip leaves no mark and is not counted. Without a clip object the
    // bounds are taken as they are.
    if (pco != nullptr && !GrIntersectRect(&out, &rc, &pco->rclBounds)) {
        return;
    }
    // GrIntersectRect is skipped when there is no clip, so empty bounds have to be caught here.
    if (out.left < out.right && out.top < out.bottom) {
        GrAddCoverageRect(pdev, &out);
    }
}

// The path painted, transparent around it when the mix asks for it.
VOID PaintPath(RDPDEV* pdev, PATHOBJ* ppo, BOOL bTransparent) {
    // The transparency mode stays in force in the output stream, so it is set before the path and
    // put back to 0 after the paint; otherwise later objects would be painted transparent too.
    if (bTransparent) {
        XlWriteSetPaintTxMode(pdev, 1);
    }
    // The paint operator works on the current path, so the old path must be dropped before this
    // one is sent.
    XlWriteNewPath(pdev);
    GrSendPath(pdev, ppo, FALSE);
    XlWritePaintPath(pdev);
    if (bTransparent) {
        XlWriteSetPaintTxMode(pdev, 0);
    }
}

// Tells whether a stroke leaves toner. The stroke-only hooks ask this where the filling hooks ask
// XlIsSourceVisible, since they select no brush. The pen must already be selected.
BOOL PenMarks(RDPDEV* pdev) {
    return pdev->Xl.bPenKind != XLPEN_NULL && pdev->Xl.bPenWhite == 0;
}

BYTE FillModeOf(FLONG flOptions) {
    // 1 is the even-odd rule, 0 the nonzero winding rule. This is a comparison, not a bit test, so
    // any other flag value means winding.
    return flOptions == FP_ALTERNATEMODE ? 1 : 0;
}

// The PowerPoint rule of the first drawing call of a page.
BOOL IsPowerPointBackground(RDPDEV* pdev, BRUSHOBJ* pbo, ROP4 rop4) {
    const OEMDEV& o = Oem(pdev);
    static const char16_t kName[] = u"POWERPNT.EXE";
    // Compares 13 characters, the 12 of the name and its terminator, so a longer process name with
    // the same start does not match.
    for (size_t i = 0; i < 13; ++i) {
        char16_t a = i < 16 ? o.szProcessName[i] : 0;
        char16_t b = kName[i];
        // Folds only a to z, which is enough because the name compared with is plain ASCII.
        if (a >= u'a' && a <= u'z') {
            a = static_cast<char16_t>(a - u'a' + u'A');
        }
        if (a != b) {
            return FALSE;
        }
    }
    // A solid colour of 0xFFFFFFFF marks a brush that is not solid, so its colour cannot be
    // judged. This test also applies to the whiteness operation below.
    if (o.dwProcessVersion >= 12 || !o.bPPTRmvWhiteBkg || pbo == nullptr || pbo->iSolidColor == 0xFFFFFFFF) {
        return FALSE;
    }
    BYTE r = static_cast<BYTE>(rop4);
    ULONG c = pbo->iSolidColor;
    // Three ways to paint white: the inverted pattern (0x0F) with black, the pattern copy (0xF0)
    // with white, and whiteness (0xFF) with any solid colour. Only the foreground byte of rop4 is
    // looked at.
    return (r == 0x0F && c == 0) || (r == 0xF0 && c == 0xFFFFFF) || r == 0xFF;
}

// Normalises a destination rectangle: the flip flags of its inverted axes (1 vertical, 2 horizontal). The
// lower-right corner of a rectangle is not part of it, also when it is inverted: an inverted axis
// [left, right) with right < left covers right + 1 to left, as the engine draws it.
DWORD Normalise(RECTL* prc) {
    // With left 10 and right 4 the result is 5 to 11, which covers pixels 5 to 10 and keeps the
    // width of 6. Equal edges stay as they are and set no flag.
    DWORD dwFlip = 0;
    if (prc->right < prc->left) {
        LONG l = prc->left;
        prc->left = prc->right + 1;
        prc->right = l + 1;
        dwFlip |= 2;
    }
    if (prc->bottom < prc->top) {
        LONG t = prc->top;
        prc->top = prc->bottom + 1;
        prc->bottom = t + 1;
        dwFlip |= 1;
    }
    return dwFlip;
}

// DrvStretchBlt steps 2 to 4 on a local copy of the destination.
BOOL StretchCommon(RDPDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                   POINTL* pptlHTOrg, const RECTL* prclDest, const RECTL* prclSrc, BRUSHOBJ* pbo, ROP4 rop4,
                   BOOL bFlipOneRow) {
    // With nothing to draw from or to, the call counts as done, so the engine does not try it
    // again.
    if (prclDest == nullptr || prclSrc == nullptr || psoSrc == nullptr) {
        return TRUE;
    }
    RECTL rcDest = *prclDest;
    RECTL rcSrc = *prclSrc;
    SIZEL size{rcSrc.right - rcSrc.left, rcSrc.bottom - rcSrc.top};
    DWORD dwFlip = Normalise(&rcDest);
    // Mirroring a single row top to bottom changes nothing, so a caller may have that flip dropped
    // and save the copy. The height still has its sign here, so an inverted row of height -1 does
    // not match.
    if (!bFlipOneRow && size.cy == 1) {
        dwFlip &= ~1u;
    }
    // A source rectangle given inverted is taken as its normalised form.
    if (size.cx < 0) {
        std::swap(rcSrc.left, rcSrc.right);
        size.cx = -size.cx;
    }
    if (size.cy < 0) {
        std::swap(rcSrc.top, rcSrc.bottom);
        size.cy = -size.cy;
    }
    SURFOBJ* pso = psoSrc;
    HSURF hCopy = nullptr;
    SURFOBJ* psoCopy = nullptr;
    BYTE* pCopy = nullptr;
    // The whole bitmap is mirrored, not just the source rectangle, so the rectangle must be
    // reflected as well to find the same pixels.
    if (dwFlip != 0) {
        const BYTE* pFirst = static_cast<const BYTE*>(psoSrc->pvBits);
        pCopy = GrMirrorBitmap(pFirst, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy, psoSrc->iBitmapFormat,
                               psoSrc->lDelta, dwFlip);
        if (pCopy != nullptr) {
            LONG cbStride = psoSrc->lDelta < 0 ? -psoSrc->lDelta : psoSrc->lDelta;
            // The surface is laid over pCopy and does not own it, so pCopy has to outlive the
            // surface.
            HBITMAP hbm =
                EngCreateBitmap(psoSrc->sizlBitmap, cbStride, psoSrc->iBitmapFormat, BMF_NOZEROINIT, pCopy);
            hCopy = reinterpret_cast<HSURF>(hbm);
            psoCopy = hbm != nullptr ? EngLockSurface(hCopy) : nullptr;
            if (psoCopy != nullptr) {
                LONG w = psoSrc->sizlBitmap.cx;
                LONG h = psoSrc->sizlBitmap.cy;
                if (dwFlip & 2) {
                    // In a bitmap 100 wide, columns 10 to 30 become 70 to 90 after the horizontal
                    // mirroring. The vertical case below does the same with the height.
                    rcSrc = {w - rcSrc.right, rcSrc.top, w - rcSrc.left, rcSrc.bottom};
                }
                if (dwFlip & 1) {
                    rcSrc = {rcSrc.left, h - rcSrc.bottom, rcSrc.right, h - rcSrc.top};
                }
                // The switch to the copy comes only after every step has worked. Until then pso
                // and rcSrc both still describe the original, so the two always belong together.
                pso = psoCopy;
            }
        }
    }
    POINTL org{rcSrc.left, rcSrc.top};
    BOOL b =
        GrBltDispatch(pdev, pco, pso, &size, &org, &rcDest, pxlo, pca, pptlHTOrg, pbo, rop4, FALSE, FALSE);
    // The surface goes before the bits it lies on. Without a mirrored copy all three values are
    // null.
    GrDeleteTempSurface(psoCopy, hCopy);
    std::free(pCopy);
    return b;
}

} // namespace

// ---- Blits
// -------------------------------------------------------------------------------------------------

BOOL GrHookBitBlt(RDPDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                  POINTL* pptlBrush, ROP4 rop4) {
    UNREFERENCED_PARAMETER(pptlBrush);
    // The value at 0 means that no background has been dropped yet on this page. Setting it to 1
    // makes later blits skip the test, so a white fill further on is drawn normally.
    BOOL bFirst = pdev->Xl.dwPageValue904 == 0;
    if (bFirst && IsPowerPointBackground(pdev, pbo, rop4)) {
        pdev->Xl.dwPageValue904 = 1;
        return TRUE;
    }
    // A refusal to begin drawing is reported as success, so the engine does not draw the object
    // itself. The other drawing hooks here do the same.
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    RECTL rc;
    RECTL* prc = nullptr;
    if (prclTrg != nullptr) {
        rc = *prclTrg;
        // The flip flags are not needed: a blit has a target area but no mirroring.
        Normalise(&rc);
        prc = &rc;
    }
    // A mask with two raster operations (MaskBlt) goes the way of the masked stretch at 1:1: the image
    // with the mask applied, through a 24-bit temporary surface. The plain blit would paint the
    // foreground operation everywhere.
    if (psoMask != nullptr && psoSrc != nullptr && prc != nullptr && ((rop4 >> 8) & 0xFF) != (rop4 & 0xFF)) {
        // The source rectangle gets the size of the target, which makes the stretch 1:1. From (8,
        // 4) with a target of 200 by 50 it is 8, 4, 208, 54. A missing source origin counts as (0,
        // 0).
        POINTL from = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
        RECTL rcSrc{from.x, from.y, from.x + (rc.right - rc.left), from.y + (rc.bottom - rc.top)};
        return GrHookStretchBltROP(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, nullptr, nullptr, prc, &rcSrc,
                                   pptlMask, COLORONCOLOR, pbo, rop4);
    }
    return GrBitBlt(pdev, psoTrg, psoSrc, pco, pxlo, prc, pptlSrc, pbo, rop4);
}

BOOL GrHookCopyBits(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclDest, POINTL* pptlSrc) {
    if (psoSrc != nullptr && psoSrc->iType != STYPE_BITMAP) {
        // The engine reads back from the device: it gets white.
        if (psoDest == nullptr || prclDest == nullptr) {
            return FALSE;
        }
        // White has to be given in the destination's own colour format, so it goes through the
        // colour translation when there is one.
        ULONG white = pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, 0xFFFFFF) : 0xFFFFFF;
        return EngEraseSurface(psoDest, prclDest, white);
    }
    if (psoDest == nullptr || psoDest->iType != STYPE_DEVICE) {
        return FALSE;
    }
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    // Lacking a rectangle or source, a device surface has nothing to receive and the call counts
    // as done; otherwise the engine's routine decides.
    if (prclDest == nullptr || pptlSrc == nullptr || psoSrc == nullptr) {
        return RdIsDeviceSurface(pdev) ? TRUE : RdEngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    }
    RECTL rc = *prclDest;
    Normalise(&rc);
    LONG cx = rc.right - rc.left;
    LONG cy = rc.bottom - rc.top;
    SIZEL size{cx, cy};
    // The areas are multiplied in 64 bits, because 50000 by 50000 is 2.5e9 and exceeds a LONG.
    // When they match, the bitmap's own size is the source size; otherwise it is the target's.
    if (static_cast<long long>(cx) * cy ==
        static_cast<long long>(psoSrc->sizlBitmap.cx) * psoSrc->sizlBitmap.cy) {
        size = psoSrc->sizlBitmap;
    }
    return GrBltDispatch(pdev, pco, psoSrc, &size, pptlSrc, &rc, pxlo, nullptr, nullptr, nullptr, 0xCCCC,
                         FALSE, FALSE);
}

BOOL GrHookStretchBlt(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    UNREFERENCED_PARAMETER(psoDest);
    UNREFERENCED_PARAMETER(psoMask);
    UNREFERENCED_PARAMETER(pptlMask);
    UNREFERENCED_PARAMETER(iMode);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    // 0xCCCC is a source copy for both foreground and background, so no brush is needed. The final
    // TRUE keeps the vertical flip even for a source of one row.
    return StretchCommon(pdev, psoSrc, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, nullptr, 0xCCCC, TRUE);
}

BOOL GrHookStretchBltROP(RDPDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    UNREFERENCED_PARAMETER(psoDest);
    UNREFERENCED_PARAMETER(iMode);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    // The engine combines source, mask, brush and both raster operations in a temporary bitmap of
    // the target's size, and the finished image then goes to the page as a plain copy.
    if (psoMask != nullptr && prclDest != nullptr) {
        RECTL rcDest = *prclDest;
        Normalise(&rcDest);
        LONG cx = rcDest.right - rcDest.left;
        LONG cy = rcDest.bottom - rcDest.top;
        HSURF hTemp = nullptr;
        SURFOBJ* psoTemp = GrCreateTempSurface(pdev->Device.hdev, &hTemp, cx, cy, BMF_24BPP, nullptr);
        if (psoTemp != nullptr) {
            // The area starts white, as the page under it.
            RECTL rcAll{0, 0, cx, cy};
            EngEraseSurface(psoTemp, &rcAll, 0xFFFFFF);
            RECTL rcMoved{0, 0, cx, cy};
            RECTL rcClipSaved{};
            if (pco != nullptr) {
                rcClipSaved = pco->rclBounds;
                pco->rclBounds = {rcClipSaved.left - rcDest.left, rcClipSaved.top - rcDest.top,
                                  rcClipSaved.right - rcDest.left, rcClipSaved.bottom - rcDest.top};
            }
            POINTL ht{};
            POINTL* pht = nullptr;
            // The halftone origin is moved from band to page coordinates. A missing origin stays
            // null.
            if (pptlHTOrg != nullptr) {
                GrBandToPage(pdev, &ht, pptlHTOrg);
                pht = &ht;
            }
            // Halftoning is used whatever stretch mode was asked for. The colour translation is
            // applied here, which is why the later dispatch gets none.
            BOOL bOk = EngStretchBltROP(psoTemp, psoSrc, psoMask, nullptr, pxlo, pca, pht, &rcMoved, prclSrc,
                                        pptlMask, HALFTONE, pbo, rop4);
            // The clip object belongs to the caller, so its bounds are put back whether or not the
            // engine succeeded, and before the dispatch, which works with rcDest in the original
            // coordinates.
            if (pco != nullptr) {
                pco->rclBounds = rcClipSaved;
            }
            if (bOk) {
                SIZEL size{cx, cy};
                POINTL org{0, 0};
                GrBltDispatch(pdev, pco, psoTemp, &size, &org, &rcDest, nullptr, nullptr, nullptr, nullptr,
                              0xCC, FALSE, FALSE);
            }
            GrDeleteTempSurface(psoTemp, hTemp);
            return bOk;
        }
        // The handle may exist even though no surface object came back, so it is still released.
        GrDeleteTempSurface(nullptr, hTemp);
    }
    // Reached without a mask or without a temporary surface. StretchCommon takes no mask and draws
    // the source rectangle as it is.
    return StretchCommon(pdev, psoSrc, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pbo, rop4, FALSE);
}

BOOL GrHookGradientFill(RDPDEV* pdev, SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                        ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                        ULONG ulMode) {
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    // Both the extents and the dither origin are needed to set up the temporary bitmap, so without
    // either the engine's own routine does the work.
    if (pptlDitherOrg == nullptr || prclExtents == nullptr) {
        return RdEngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                                 pptlDitherOrg, ulMode);
    }
    RECTL rcExt = *prclExtents;
    Normalise(&rcExt);
    LONG x0 = rcExt.left;
    LONG y0 = rcExt.top;
    LONG w = rcExt.right - rcExt.left;
    LONG h = rcExt.bottom - rcExt.top;
    POINTL dither{};
    GrBandToPage(pdev, &dither, pptlDitherOrg);
    HSURF hTemp = nullptr;
    SURFOBJ* psoTemp = GrCreateTempSurface(pdev->Device.hdev, &hTemp, w, h, BMF_32BPP, nullptr);
    if (psoTemp == nullptr) {
        GrDeleteTempSurface(nullptr, hTemp);
        return FALSE;
    }
    RECTL rcAll{0, 0, w, h};
    EngEraseSurface(psoTemp, &rcAll, 0xFFFFFFFF);
    // The vertices and extents move on copies; the caller's arrays stay as they are.
    std::vector<TRIVERTEX> v(pVertex, pVertex + (pVertex != nullptr ? nVertex : 0));
    // The temporary bitmap starts at the upper-left corner of the extents: with a left edge of
    // 200, a vertex at x 250 moves to 50.
    for (TRIVERTEX& t : v) {
        t.x -= x0;
        t.y -= y0;
    }
    RECTL rcMoved{0, 0, w, h};
    RECTL rcClipSaved{};
    // The engine clips in the coordinates of the temporary bitmap, so the clip bounds make the
    // same move as the vertices. They are the caller's and are restored straight after the fill,
    // also when it fails.
    if (pco != nullptr) {
        rcClipSaved = pco->rclBounds;
        pco->rclBounds = {rcClipSaved.left - x0, rcClipSaved.top - y0, rcClipSaved.right - x0,
                          rcClipSaved.bottom - y0};
    }
    BOOL bOk = EngGradientFill(psoTemp, pco, pxlo, v.empty() ? nullptr : v.data(), nVertex, pMesh, nMesh,
                               &rcMoved, &dither, ulMode);
    if (pco != nullptr) {
        pco->rclBounds = rcClipSaved;
    }
    if (bOk) {
        SIZEL size{w, h};
        POINTL org{0, 0};
        // The bitmap is a full rectangle, white wherever the mesh does not reach. The outline of
        // the mesh becomes the clip path, so that this white is not painted around a triangle.
        if (pVertex != nullptr && pMesh != nullptr) {
            XlSetPageClip(pdev);
            XlUpdateClipMode(pdev, 1);
            XlWriteNewPath(pdev);
            // Uses the caller's vertices, not the moved copies, because the clip path lies on the
            // page and not in the temporary bitmap.
            auto pt = [&](ULONG i) {
                return POINTS{static_cast<SHORT>(pVertex[i].x), static_cast<SHORT>(pVertex[i].y)};
            };
            for (ULONG m = 0; m < nMesh; ++m) {
                if (ulMode == GRADIENT_FILL_TRIANGLE) {
                    const auto& t = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m];
                    // A mesh element naming a vertex past the array is left out.
                    if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) {
                        continue;
                    }
                    POINTS p0 = pt(t.Vertex1);
                    POINTS rest[2] = {pt(t.Vertex2), pt(t.Vertex3)};
                    XlEmitMoveTo(pdev, 1, &p0);
                    XlEmitLinePath(pdev, 2, rest);
                    XlWriteCloseSubPath(pdev);
                } else {
                    // A rectangle element names two opposite corners, and both indices are checked
                    // before pt reads the array.
                    const auto& r = static_cast<const GRADIENT_RECT*>(pMesh)[m];
                    if (r.UpperLeft >= nVertex || r.LowerRight >= nVertex) {
                        continue;
                    }
                    XLBOX16 box{pt(r.UpperLeft).x, pt(r.UpperLeft).y, pt(r.LowerRight).x, pt(r.LowerRight).y};
                    XlEmitRectangle(pdev, 2, &box, TRUE);
                }
            }
            // All mesh elements are gathered in one path first, so the clip is their union and one
            // blit draws the whole gradient.
            XlSetClipPath(pdev, 0);
            GrBltDispatch(pdev, nullptr, psoTemp, &size, &org, &rcExt, pxlo, nullptr, nullptr, nullptr, 0xCC,
                          TRUE, TRUE);
            // The clip was changed here directly and not through GrSetClip, so what is remembered
            // of the earlier clip no longer holds for the next object.
            GrForgetClip(pdev);
        } else {
            GrBltDispatch(pdev, pco, psoTemp, &size, &org, &rcExt, pxlo, nullptr, nullptr, nullptr, 0xCC,
                          FALSE, TRUE);
        }
    }
    GrDeleteTempSurface(psoTemp, hTemp);
    return bOk;
}

BOOL GrHookRealizeBrush(RDPDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                        SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch) {
    // Realising a brush puts nothing on the page, so unlike the drawing hooks this one does not
    // begin drawing.
    return GrRealizeBrush(pdev, pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

// ---- Vectors ---------------------------------------------------------------------------------------------

BOOL GrHookPaint(RDPDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptlBrushOrg);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    GrSetClip(pdev, pco, nullptr);
    GrGetBrushKind(pdev, pbo);
    GrSelectBrush(pdev, pbo, nullptr, 1);
    XlUpdateRop(pdev, 0, RopsOf(mix).bFore);
    // Null attributes and a null brush select no pen; otherwise the painted rectangle would also
    // get an outline.
    GrSelectPen(pdev, nullptr, nullptr, nullptr, 1);
    XlUpdateFillMode(pdev, 0);
    // The clip gives the area to paint, so without one there is nothing to emit.
    if (pco == nullptr) {
        return TRUE;
    }
    // Only the bounds are sent as a rectangle; the clip set above trims them to the shape of a
    // complex region.
    const RECTL& b = pco->rclBounds;
    XLBOX16 box{static_cast<SHORT>(b.left), static_cast<SHORT>(b.top), static_cast<SHORT>(b.right),
                static_cast<SHORT>(b.bottom)};
    XlEmitRectangle(pdev, 2, &box, FALSE);
    if (pco->iDComplexity == DC_COMPLEX && XlIsSourceVisible(pdev, XLMARK_RECTANGLE)) {
        GrAddCoverageRect(pdev, &pco->rclBounds);
    }
    return TRUE;
}

BOOL GrHookFillPath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptlBrushOrg);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    // The path is sent in 16-bit coordinates, so one that does not fit is refused before any
    // graphics state is changed for it.
    if (ppo == nullptr || !GrPathFitsShort(ppo)) {
        return FALSE;
    }
    GrSetClip(pdev, pco, nullptr);
    MixRops rops = RopsOf(mix);
    BOOL bTx = Transparent(rops, pbo);
    GrGetBrushKind(pdev, pbo);
    GrSelectBrush(pdev, pbo, nullptr, 1);
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    // All three conditions must hold, and without device capabilities the case is ruled out.
    BOOL bBackWatermark = pCmn != nullptr && pCmn->Feature.nWatermark_DrawType == 2 &&
                          pdev->Xl.bWatermarkDrawing != 0 && Oem(pdev).WmkInfo.bBkGrnd != 0;
    // 0xA8 is destination AND (pattern OR source), from 0xAA & (0xF0 | 0xCC). It can clear bits of
    // what is already on the page but cannot set any.
    XlUpdateRop(pdev, 0, bBackWatermark ? 0xA8 : rops.bFore);
    GrSelectPen(pdev, nullptr, nullptr, nullptr, 1);
    XlUpdateFillMode(pdev, FillModeOf(flOptions));
    PaintPath(pdev, ppo, bTx);
    // The visibility test depends on the brush and raster operation selected above, so coverage is
    // recorded after them.
    if (GrVectorAreaConditions(pdev, TRUE) && XlIsSourceVisible(pdev, XLMARK_PAINTPATH)) {
        RecordPathArea(pdev, ppo, pco);
    }
    return TRUE;
}

BOOL GrHookStrokeAndFillPath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                             POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptlBrushOrg);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    if (ppo == nullptr || !GrPathFitsShort(ppo)) {
        return FALSE;
    }
    GrSetClip(pdev, pco, nullptr);
    MixRops rops = RopsOf(mixFill);
    // Fill and stroke go out in one paint operation with one transparency mode, so it is enough
    // that either brush asks for it.
    BOOL bTx = Transparent(rops, pboStroke) || Transparent(rops, pboFill);
    GrGetBrushKind(pdev, pboStroke);
    GrSelectPen(pdev, plineattrs, pboStroke, pxo, 0);
    // GrGetBrushKind works through the state it leaves in the context, as its result is not used.
    // It is therefore called again whenever the next selection concerns the other brush.
    GrGetBrushKind(pdev, pboFill);
    GrSelectBrush(pdev, pboFill, nullptr, 1);
    XlUpdateRop(pdev, 0, rops.bFore);
    GrGetBrushKind(pdev, pboStroke);
    // The pen is selected a second time because the fill brush and the raster operation have been
    // set since the first.
    GrSelectPen(pdev, plineattrs, pboStroke, pxo, 1);
    XlUpdateFillMode(pdev, FillModeOf(flOptions));
    PaintPath(pdev, ppo, bTx);
    if (GrVectorAreaConditions(pdev, TRUE) && XlIsSourceVisible(pdev, XLMARK_PAINTPATH)) {
        RecordPathArea(pdev, ppo, pco);
    }
    return TRUE;
}

BOOL GrHookLineTo(RDPDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                  RECTL* prclBounds, MIX mix) {
    UNREFERENCED_PARAMETER(pso);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    GrSetClip(pdev, pco, nullptr);
    // Without a brush the path is stroked and not filled.
    GrSelectBrush(pdev, nullptr, nullptr, 0);
    XlUpdateRop(pdev, 0, RopsOf(mix).bFore);
    // This hook receives no line attributes, so a set is made here: width 1 in the integer member,
    // bevel joins and butt ends. No transform is passed with it.
    LINEATTRS la{};
    la.fl = LA_ALTERNATE;
    la.iJoin = JOIN_BEVEL;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.l = 1;
    GrSelectPen(pdev, &la, pbo, nullptr, 0);
    XlUpdateFillMode(pdev, 0);
    XlWriteNewPath(pdev);
    POINTS p0{static_cast<SHORT>(x1), static_cast<SHORT>(y1)};
    POINTS p1{static_cast<SHORT>(x2), static_cast<SHORT>(y2)};
    XlEmitMoveTo(pdev, 1, &p0);
    XlEmitLinePath(pdev, 1, &p1);
    XlWritePaintPath(pdev);
    if (GrVectorAreaConditions(pdev, TRUE) && PenMarks(pdev)) {
        RECTL area;
        // The area to record is the overlap of clip and bounds, or whichever of the two is given.
        // With neither, the line is drawn but not counted.
        if (pco != nullptr && prclBounds != nullptr) {
            if (!GrIntersectRect(&area, &pco->rclBounds, prclBounds)) {
                return TRUE;
            }
        } else if (pco != nullptr) {
            area = pco->rclBounds;
        } else if (prclBounds != nullptr) {
            area = *prclBounds;
        } else {
            return TRUE;
        }
        // For a horizontal or vertical line the span of its end points is empty: x1 = x2 = 50
        // gives left and right both 50. The area is therefore recorded directly, while a slanted
        // line is first cut to its span.
        if (x1 == x2 || y1 == y2) {
            GrAddCoverageRect(pdev, &area);
        } else {
            RECTL span{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            RECTL out;
            if (GrIntersectRect(&out, &area, &span)) {
                GrAddCoverageRect(pdev, &out);
            }
        }
    }
    return TRUE;
}

BOOL GrHookStrokePath(RDPDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptlBrushOrg);
    if (!GrBeginDrawing(pdev)) {
        return TRUE;
    }
    if (ppo == nullptr || !GrPathFitsShort(ppo)) {
        return FALSE;
    }
    GrSetClip(pdev, pco, nullptr);
    MixRops rops = RopsOf(mix);
    BOOL bTx = Transparent(rops, pbo);
    // No brush is selected, so PaintPath only strokes, and an open path is not filled in.
    GrSelectBrush(pdev, nullptr, nullptr, 0);
    XlUpdateRop(pdev, 0, rops.bFore);
    GrSelectPen(pdev, plineattrs, pbo, pxo, 0);
    XlUpdateFillMode(pdev, 0);
    PaintPath(pdev, ppo, bTx);
    // The pen decides whether anything shows, so a null or white pen adds no coverage.
    if (GrVectorAreaConditions(pdev, TRUE) && PenMarks(pdev)) {
        RecordPathArea(pdev, ppo, pco);
    }
    return TRUE;
}
