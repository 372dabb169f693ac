// The blit pipeline: source-free raster operations as rectangles, images prepared for the image writer
// (mirrored, shrunk, reduced for JPEG, converted to grey), temporary surfaces.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <drvrecords.h>

#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpath.h"
#include "render/framing.h"

// Carries out bit-block transfers for the printer. GrBitBlt draws a filled rectangle when the
// raster operation ignores the source, and otherwise passes the source one to one to GrSendImage.
// GrBltDispatch first scales the source into a temporary surface when the target has the smaller
// area or the JPEG reduction applies. In a grey job both convert sources of 16 bits and more to an
// 8-bit surface, and both select brush, raster operation and fill mode before they emit anything.
// An unlisted format counts as 0 bits, which GrCreateTempSurface and GrMirrorBitmap refuse.
DWORD GrFormatBits(ULONG iFormat) {
    switch (iFormat) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

// Rows are rounded up to whole bytes and then to a multiple of four: 5 pixels of 24 bits are 120
// bits, 15 bytes, so the stride is 16.
DWORD GrBitmapStride(ULONG iFormat, LONG cx) {
    DWORD bits = static_cast<DWORD>(cx) * GrFormatBits(iFormat);
    return ((bits + 7) / 8 + 3) & ~3u;
}

// Returns the locked surface and puts its handle in *phsurf. After a null return the handle can
// still be set, because associating or locking may fail once the bitmap exists; the caller must
// pass both to GrDeleteTempSurface either way.
SURFOBJ* GrCreateTempSurface(HANDLE hdev, HSURF* phsurf, LONG cx, LONG cy, ULONG iFormat, VOID* pvBits) {
    *phsurf = nullptr;
    if (cx <= 0 || cy <= 0 || GrFormatBits(iFormat) == 0) {
        return nullptr;
    }
    SIZEL sz{cx, cy};
    HBITMAP hbm =
        EngCreateBitmap(sz, static_cast<LONG>(GrBitmapStride(iFormat, cx)), iFormat, BMF_TOPDOWN, pvBits);
    if (hbm == nullptr) {
        return nullptr;
    }
    *phsurf = reinterpret_cast<HSURF>(hbm);
    if (hdev != nullptr && !EngAssociateSurface(*phsurf, static_cast<HDEV>(hdev), 0)) {
        return nullptr;
    }
    return EngLockSurface(*phsurf);
}

// Accepts null for either argument, so it also clears up a half-made surface. The unlock has to
// come before the delete, as GDI does not delete a locked surface.
VOID GrDeleteTempSurface(SURFOBJ* pso, HSURF hsurf) {
    if (pso != nullptr) {
        EngUnlockSurface(pso);
    }
    if (hsurf != nullptr) {
        EngDeleteSurface(hsurf);
    }
}

// The band origin is subtracted only when both coordinates are non-negative: with origin (0,
// 1000), (50, 1200) becomes (50, 200), while (-1, 1200) is copied unchanged.
VOID GrBandToPage(RDPDEV* pdev, POINTL* pptOut, const POINTL* pptIn) {
    if (pptIn->x >= 0 && pptIn->y >= 0) {
        pptOut->x = pptIn->x - pdev->Device.xBandOrigin;
        pptOut->y = pptIn->y - pdev->Device.yBandOrigin;
    } else {
        *pptOut = *pptIn;
    }
}

// Bit 0 of dwFlip turns the image upside down, bit 1 swaps left and right. The result has the
// stride of the input and comes from calloc, so the caller owns it and releases it with free; null
// means bad arguments or no memory.
BYTE* GrMirrorBitmap(const BYTE* pBits, LONG cx, LONG cy, ULONG iFormat, LONG lDelta, DWORD dwFlip) {
    DWORD bpp = GrFormatBits(iFormat);
    if (bpp == 0 || pBits == nullptr || cx <= 0 || cy <= 0) {
        return nullptr;
    }
    size_t cbStride = static_cast<size_t>(lDelta < 0 ? -static_cast<long long>(lDelta) : lDelta);
    if (cbStride < (static_cast<size_t>(cx) * bpp + 7) / 8) {
        return nullptr;
    }
    // The zeroed memory matters: the 1-bit and 4-bit branches below only OR pixels in.
    auto* pOut = static_cast<BYTE*>(std::calloc(cbStride, static_cast<size_t>(cy)));
    if (pOut == nullptr) {
        return nullptr;
    }
    // pBits is the first row in memory; the copy is bottom-up: its first memory row is the image's bottom.
    BOOL bBottomUp = lDelta < 0;
    // A bottom-up source already has the row order of the copy, so its rows are reversed only for
    // a vertical flip; a top-down source is reversed only without one.
    BOOL bReverse = bBottomUp ? (dwFlip & 1) != 0 : (dwFlip & 1) == 0;
    for (LONG r = 0; r < cy; ++r) {
        const BYTE* pSrc = pBits + static_cast<size_t>(bReverse ? cy - 1 - r : r) * cbStride;
        BYTE* pDst = pOut + static_cast<size_t>(r) * cbStride;
        if ((dwFlip & 2) == 0) {
            std::memcpy(pDst, pSrc, cbStride);
            continue;
        }
        for (LONG i = 0; i < cx; ++i) {
            // Counting from cx rather than from the stride keeps the row padding out of the image:
            // with cx = 10, pixel 0 takes source pixel 9, which is bit 6 of byte 1 in a 1-bit row.
            LONG j = cx - 1 - i;
            if (bpp == 1) {
                if ((pSrc[j / 8] >> (7 - j % 8)) & 1) {
                    pDst[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
                }
            } else if (bpp == 4) {
                BYTE v = (j % 2 == 0) ? pSrc[j / 2] >> 4 : pSrc[j / 2] & 0xF;
                pDst[i / 2] |= static_cast<BYTE>(i % 2 == 0 ? v << 4 : v);
            } else {
                std::memcpy(pDst + static_cast<size_t>(i) * bpp / 8, pSrc + static_cast<size_t>(j) * bpp / 8,
                            bpp / 8);
            }
        }
    }
    return pOut;
}

// The shift lays the four result bits for source 1 over those for source 0. PATCOPY (0xF0) gives
// 0x30 on both sides and passes; SRCCOPY (0xCC) gives 0x33 against 0 and fails.
BOOL GrIsSourceFreeRop3(BYTE bRop3) {
    // A ROP3 ignores the source when its result is the same for source 0 and source 1.
    return ((bRop3 >> 2) & 0x33) == (bRop3 & 0x33);
}

// The page value is set before the tests, so it is recorded even when the caller is told not to
// draw.
BOOL GrBeginDrawing(RDPDEV* pdev) {
    pdev->Xl.dwPageValue904 = 1;
    return RdIsBandFlagSet(pdev) && pdev->Xl.bOutputOff == 0;
}

namespace {

const OEMDEV& Oem(RDPDEV* pdev) {
    return RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
}

// The JPEG size reduction: TRUE with the reduced size when it applies.
BOOL JpegReduce(RDPDEV* pdev, LONG cx, LONG cy, SIZEL* pOut) {
    // Both sides must reach 1024; otherwise pOut is left untouched.
    if (Oem(pdev).nCompressMode != 5 || pdev->Xl.lCompressMode != XLCM_JPEG || cx < 1024 || cy < 1024) {
        return FALSE;
    }
    // From 2048 on either side the image is halved; below that the longer side becomes 1024 and
    // the other follows in proportion: 1500 x 1200 becomes 1024 x 819.
    if (cx >= 2048 || cy >= 2048) {
        *pOut = {cx / 2, cy / 2};
    } else if (cx >= cy) {
        *pOut = {1024, static_cast<LONG>(static_cast<long long>(cy) * 1024 / cx)};
    } else {
        *pOut = {static_cast<LONG>(static_cast<long long>(cx) * 1024 / cy), 1024};
    }
    return TRUE;
}

} // namespace

BOOL GrBltDispatch(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, const SIZEL* pSize, const POINTL* pptOrg,
                   const RECTL* prclDest, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                   BRUSHOBJ* pbo, ROP4 rop4, BOOL bSkipClip, BOOL bGradient) {
    BOOL bBlack = bGradient ? GrGradientPrintBlack(pdev) : GrOrdinaryPrintBlack(pdev);
    if (!bSkipClip) {
        GrSetClip(pdev, pco, nullptr);
    }
    GrSelectBrush(pdev, pbo, nullptr, 0);
    XlUpdateRop(pdev, 0, static_cast<BYTE>(rop4));
    GrSelectPen(pdev, nullptr, nullptr, nullptr, 0);
    XlUpdateFillMode(pdev, 0);
    LONG dcx = prclDest->right - prclDest->left;
    LONG dcy = prclDest->bottom - prclDest->top;
    if (dcx <= 0 || dcy <= 0 || pSize->cx <= 0 || pSize->cy <= 0) {
        return TRUE;
    }
    SURFOBJ* pso = psoSrc;
    SIZEL size = *pSize;
    POINTL org = pptOrg != nullptr ? *pptOrg : POINTL{0, 0};
    HSURF hTemp = nullptr;
    SURFOBJ* psoTemp = nullptr;
    unsigned long long aDest =
        static_cast<unsigned long long>(static_cast<DWORD>(dcx) * static_cast<DWORD>(dcy));
    unsigned long long aSrc =
        static_cast<unsigned long long>(static_cast<DWORD>(pSize->cx) * static_cast<DWORD>(pSize->cy));
    SIZEL reduced{};
    BOOL bShrink = aDest < aSrc;
    BOOL bReduce =
        bShrink ? JpegReduce(pdev, dcx, dcy, &reduced) : JpegReduce(pdev, pSize->cx, pSize->cy, &reduced);
    if (bShrink || bReduce) {
        SIZEL tsz = bReduce ? reduced : SIZEL{dcx, dcy};
        psoTemp =
            GrCreateTempSurface(pdev->Device.hdev, &hTemp, tsz.cx, tsz.cy, psoSrc->iBitmapFormat, nullptr);
        if (psoTemp == nullptr) {
            GrDeleteTempSurface(nullptr, hTemp);
            return FALSE;
        }
        RECTL rcSrc{org.x, org.y, org.x + pSize->cx, org.y + pSize->cy};
        RECTL rcTmp{0, 0, tsz.cx, tsz.cy};
        if (!EngStretchBlt(psoTemp, psoSrc, nullptr, nullptr, nullptr, pca, pptlHTOrg, &rcTmp, &rcSrc,
                           nullptr, COLORONCOLOR)) {
            GrDeleteTempSurface(psoTemp, hTemp);
            return FALSE;
        }
        pso = psoTemp;
        org = {0, 0};
        size = bReduce ? (bShrink ? SIZEL{dcx, dcy} : *pSize) : tsz;
    }
    DWORD bpp = GrFormatBits(psoSrc->iBitmapFormat);
    BOOL bResult = TRUE;
    if (GrIsGreyJob(pdev) && bpp >= 16 &&
        GrSendGreyImage(pdev, pco, pso, &size, &org, prclDest, pxlo, FALSE, bGradient, bBlack) >= 0) {
        // Sent grey row by row.
    } else if (GrIsGreyJob(pdev) && bpp >= 16) {
        HSURF hGrey = nullptr;
        SURFOBJ* psoGrey = GrCreateTempSurface(pdev->Device.hdev, &hGrey, pso->sizlBitmap.cx,
                                               pso->sizlBitmap.cy, BMF_8BPP, nullptr);
        if (psoGrey == nullptr) {
            GrDeleteTempSurface(nullptr, hGrey);
            GrDeleteTempSurface(psoTemp, hTemp);
            return FALSE;
        }
        LONG ok = bBlack ? GrPrintBlackBitmap(pdev, pso, size.cx, size.cy, &org, pxlo, psoGrey)
                         : GrGreyBitmap(pdev, pso, size.cx, size.cy, &org, pxlo, psoGrey);
        if (ok) {
            GrSendImage(pdev, pco, psoGrey, &size, &org, prclDest, nullptr, FALSE, bGradient);
        }
        GrDeleteTempSurface(psoGrey, hGrey);
    } else {
        // The temporary bitmap holds the source's own pixel values, so the caller's translation still
        // applies to it.
        GrSendImage(pdev, pco, pso, &size, &org, prclDest, pxlo, FALSE, bGradient);
    }
    GrDeleteTempSurface(psoTemp, hTemp);
    return bResult;
}

BOOL GrBitBlt(RDPDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
              const RECTL* prclTrg, const POINTL* pptlSrc, BRUSHOBJ* pbo, ROP4 rop4) {
    UNREFERENCED_PARAMETER(psoTrg);
    BYTE bRop3 = static_cast<BYTE>(rop4);
    GrSetClip(pdev, pco, nullptr);
    GrGetBrushKind(pdev, pbo);
    BOOL bSourceFree = GrIsSourceFreeRop3(bRop3);
    // A ROP3 that ignores the pattern (DSTINVERT, BLACKNESS, WHITENESS) comes without a brush; the printer
    // paints nothing with a null brush, so a solid one stands in: its colour does not reach the result.
    BRUSHOBJ boSolid{};
    if (pbo == nullptr && ((bRop3 >> 4) & 0x0F) == (bRop3 & 0x0F)) {
        boSolid.iSolidColor = 0;
        pbo = &boSolid;
    }
    GrSelectBrush(pdev, pbo, nullptr,
                  bSourceFree && prclTrg != nullptr && GrOrdinaryPrintBlack(pdev) ? 1 : 0);
    XlUpdateRop(pdev, 0, bRop3);
    XlUpdateFillMode(pdev, 0);
    if (bSourceFree) {
        if (prclTrg == nullptr) {
            return TRUE;
        }
        GrSelectPen(pdev, nullptr, nullptr, nullptr, 0);
        XLBOX16 box{static_cast<SHORT>(prclTrg->left), static_cast<SHORT>(prclTrg->top),
                    static_cast<SHORT>(prclTrg->right), static_cast<SHORT>(prclTrg->bottom)};
        XlEmitRectangle(pdev, 2, &box, FALSE);
        if (GrVectorAreaConditions(pdev, FALSE) && XlIsSourceVisible(pdev, XLMARK_RECTANGLE)) {
            GrRecordDrawnArea(pdev, pco, prclTrg);
        }
        return TRUE;
    }
    if (psoSrc == nullptr || prclTrg == nullptr) {
        return TRUE;
    }
    SIZEL size{prclTrg->right - prclTrg->left, prclTrg->bottom - prclTrg->top};
    POINTL org = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    DWORD bpp = GrFormatBits(psoSrc->iBitmapFormat);
    if (GrIsGreyJob(pdev) && bpp >= 16) {
        const OEMDEV& o = Oem(pdev);
        BOOL bBlack = o.bPrintBlack != 0 && o.nPrintBlack == 1;
        if (GrSendGreyImage(pdev, pco, psoSrc, &size, &org, prclTrg, pxlo, TRUE, FALSE, bBlack) >= 0) {
            return TRUE;
        }
        HSURF hGrey = nullptr;
        SURFOBJ* psoGrey = GrCreateTempSurface(pdev->Device.hdev, &hGrey, psoSrc->sizlBitmap.cx,
                                               psoSrc->sizlBitmap.cy, BMF_8BPP, nullptr);
        if (psoGrey == nullptr) {
            GrDeleteTempSurface(nullptr, hGrey);
            return FALSE;
        }
        LONG ok = bBlack ? GrPrintBlackBitmap(pdev, psoSrc, size.cx, size.cy, &org, pxlo, psoGrey)
                         : GrGreyBitmap(pdev, psoSrc, size.cx, size.cy, &org, pxlo, psoGrey);
        if (ok) {
            GrSendImage(pdev, pco, psoGrey, &size, &org, prclTrg, nullptr, TRUE, FALSE);
        }
        GrDeleteTempSurface(psoGrey, hGrey);
        return TRUE;
    }
    GrSendImage(pdev, pco, psoSrc, &size, &org, prclTrg, pxlo, TRUE, FALSE);
    return TRUE;
}
