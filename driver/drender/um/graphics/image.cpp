// Image output: a region of an engine bitmap as SetColorSpace, SetCursor, BeginImage, ReadImage blocks and
// EndImage, rows compressed one at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <drvrecords.h>

#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "jpegenc.h"

namespace {

struct FormatRow {
    ULONG iFormat;
    DWORD cSrcBits;
    DWORD cSentBits;
    BYTE bDepth;
    DWORD cPalette; // 0: no palette
};

constexpr FormatRow kFormats[] = {
    {BMF_1BPP, 1, 1, 1, 2},    {BMF_4BPP, 4, 4, 2, 16},   {BMF_8BPP, 8, 8, 3, 256},
    {BMF_16BPP, 16, 24, 5, 0}, {BMF_24BPP, 24, 24, 5, 0}, {BMF_32BPP, 32, 24, 5, 0},
};

BOOL ClassAbove20() {
    PCMNDCDATA p = RdGetCmnDevCap();
    return p != nullptr && (p->nDevInfo_PDLTypeMajor > 2 || p->nDevInfo_PDLTypeMinor > 0);
}

} // namespace

VOID GrRecordDrawnArea(RDPDEV* pdev, CLIPOBJ* pco, const RECTL* prclDest) {
    RECTL rc;
    if (prclDest == nullptr && pco != nullptr) {
        rc = pco->rclBounds;
    } else if (prclDest != nullptr && pco == nullptr) {
        rc = *prclDest;
    } else if (prclDest != nullptr && pco != nullptr) {
        if (!GrIntersectRect(&rc, prclDest, &pco->rclBounds)) {
            return;
        }
    } else {
        return;
    }
    GrAddCoverageRect(pdev, &rc);
}

namespace {

// The grey rows of a 24-bit source, made row by row as the image is written: red at byte iRed.
struct GreyRows {
    DWORD iRed;
    BOOL bBlack;
};

// With pGrey, the image is the grey image of the 24-bit `pso` (its size and rows), sent as an 8-bit
// image without a translation would be.
LONG SendImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, const SIZEL* pSize, const POINTL* pptOrg,
               const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient, const GreyRows* pGrey) {
    if (pGrey != nullptr) {
        pxlo = nullptr;
    }
    const OEMDEV& oem = RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
    // 1. The region within the bitmap.
    LONG x = pptOrg != nullptr ? pptOrg->x : 0;
    LONG y = pptOrg != nullptr ? pptOrg->y : 0;
    LONG cx = pSize->cx;
    LONG cy = pSize->cy;
    if (x < 0) {
        cx += x;
        x = 0;
    }
    if (y < 0) {
        cy += y;
        y = 0;
    }
    cx = std::min(cx, pso->sizlBitmap.cx - x);
    cy = std::min(cy, pso->sizlBitmap.cy - y);
    if (cx <= 0 || cy <= 0) {
        return 1;
    }
    // The protocol counts image rows and columns in 16 bits.
    cx = std::min<LONG>(cx, 0xFFFF);
    cy = std::min<LONG>(cy, 0xFFFF);
    // 2. The compression.
    XLCOMPCHOICE choice{};
    POINTL pos{x, y};
    XlChooseImageCompression(pdev, pso, &pos, cx, cy, &choice);
    BOOL bAbove20 = ClassAbove20();
    LONG nMode = choice.nMode;
    if (oem.nCompressMode != 5 && bBlit) {
        nMode = bAbove20 ? XLCM_DELTAROW : XLCM_RLE;
    }
    // 3. The format.
    const ULONG iFormat = pGrey != nullptr ? BMF_8BPP : pso->iBitmapFormat;
    const FormatRow* pFmt = nullptr;
    for (const FormatRow& f : kFormats) {
        if (f.iFormat == iFormat) {
            pFmt = &f;
        }
    }
    if (pFmt == nullptr || pso->pvScan0 == nullptr) {
        return 0;
    }
    // 4. The first row and the class.
    const DWORD cPixelBits = pGrey != nullptr ? 24 : pFmt->cSrcBits; // of the rows read
    DWORD cBitOffset = (static_cast<DWORD>(x) * cPixelBits) % 8;
    const BYTE* pSrc = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta +
                       (static_cast<size_t>(x) * cPixelBits) / 8;
    DWORD dwClass = GrClassifyXlate(pxlo, pFmt->cSrcBits, bGradient);
    if (cBitOffset != 0) {
        dwClass |= GRXLATE_SHIFT;
    }
    // 5. The position: the destination's top-left corner. (Placing the image at the clip's corner when the
    // clip reaches past the destination would move it: a trivial clip spans the whole page.)
    RECTL rcDest = prclDest != nullptr ? *prclDest : RECTL{0, 0, cx, cy};
    POINTL ptAt{rcDest.left, rcDest.top};
    // Row sizes and every buffer, before anything is written.
    DWORD cRowBits = static_cast<DWORD>(cx) * pFmt->cSentBits;
    DWORD cbPlain = (cRowBits + 7) / 8;
    DWORD cbPadded = (cRowBits + 31) / 32 * 4;
    DWORD cRowsPerBlock = cbPadded > 32766 ? 1 : 0xFFFC / cbPadded / 2;
    DWORD cbRowOut = std::max(XlRleBound(cbPadded), XlDeltaRowBound(cbPadded) + 2);
    // Every buffer exists before anything is written: a failure writes nothing.
    GrEngBuffer row(cbPadded), block(static_cast<unsigned long long>(cbRowOut) * cRowsPerBlock),
        enc(cbRowOut), prev(cbPadded);
    struct {
        BYTE* pRow;
        BYTE* pBlock;
        BYTE* pEnc;
        BYTE* pPrev;
    } buf{row.p, block.p, enc.p, prev.p};
    if (buf.pRow == nullptr || buf.pBlock == nullptr || buf.pEnc == nullptr || buf.pPrev == nullptr) {
        return 0;
    }
    BOOL bGrey = GrIsGreyJob(pdev);
    BYTE abPal[256 * 3];
    DWORD cbPal = 0;
    BOOL bPalette = FALSE;
    BYTE bSpace = 2;
    if (pFmt->cPalette != 0) {
        bSpace = bGrey ? 1 : 2;
        bPalette = pxlo == nullptr || (pxlo->flXlate & XO_TABLE) != 0;
        if (bPalette) {
            BOOL bBlack = bGrey && GrOrdinaryPrintBlack(pdev);
            // Entries beyond the end of a short table print white; the table is never read past its end.
            ULONG cTable = pxlo != nullptr && pxlo->pulXlate != nullptr ? pxlo->cEntries : 0;
            for (DWORD j = 0; j < pFmt->cPalette; ++j) {
                DWORD c = pxlo == nullptr ? j * 0x010101 : (j < cTable ? pxlo->pulXlate[j] : 0xFFFFFF);
                if (bGrey) {
                    BYTE g = pxlo == nullptr ? static_cast<BYTE>(j)
                                             : RdGrayLevel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                    abPal[cbPal++] = bBlack ? (g == 255 ? 255 : 0) : g;
                } else {
                    abPal[cbPal++] = static_cast<BYTE>(c);
                    abPal[cbPal++] = static_cast<BYTE>(c >> 8);
                    abPal[cbPal++] = static_cast<BYTE>(c >> 16);
                }
            }
        }
        XlWriteSetColorSpace(pdev, bSpace, bPalette ? abPal : nullptr,
                             bPalette ? static_cast<WORD>(cbPal) : 0);
    } else {
        XlWriteSetColorSpace(pdev, 2, nullptr, 0);
        if (nMode == XLCM_JPEG && (oem.nCompressMode == 5 || pso->lDelta < 0)) {
            XlWriteSetCursor(pdev, ptAt.x, ptAt.y);
            SIZEL sz{cx, cy};
            POINTL org{x, y};
            LONG r = GrEncodeJpegImage(pdev, pso, &org, &sz, pFmt->cSrcBits, pFmt->bDepth, 0, &rcDest,
                                       dwClass, choice.bJpegQuality, choice.bJpegSampling, pco);
            if (r != 0) {
                return r;
            }
        }
        nMode = bAbove20 ? XLCM_DELTAROW : XLCM_RLE;
    }
    // 8. The image.
    XlWriteSetCursor(pdev, ptAt.x, ptAt.y);
    XlWriteBeginImage(pdev, static_cast<WORD>(cx), static_cast<WORD>(cy), pFmt->bDepth, bPalette ? 1 : 0,
                      &rcDest);
    BOOL bStopBlank = oem.bStopBlankPaper != 0;
    BOOL bArea = GrVectorAreaConditions(pdev, FALSE);
    BOOL bInkSeen = FALSE;
    LONG nPrevMode = -1;
    DWORD cInBlock = 0;
    DWORD cbInBlock = 0;
    DWORD iFirst = 0;
    auto flush = [&]() {
        if (cInBlock != 0) {
            XlWriteReadImage(pdev, buf.pBlock, static_cast<WORD>(iFirst), static_cast<WORD>(cInBlock),
                             cbInBlock, static_cast<BYTE>(nPrevMode));
            iFirst += cInBlock;
            cInBlock = 0;
            cbInBlock = 0;
        }
    };
    for (LONG r = 0; r < cy; ++r) {
        // a. The row.
        const BYTE* pRow;
        if (pGrey != nullptr) {
            GrGreyRow24(pSrc, buf.pRow, static_cast<DWORD>(cx), pGrey->iRed, pGrey->bBlack);
            pRow = buf.pRow;
        } else if (pFmt->cSrcBits < 16) {
            if (cBitOffset != 0) {
                GrShiftRowBits(pSrc, buf.pRow, static_cast<LONG>(cRowBits), cBitOffset);
                pRow = buf.pRow;
            } else {
                // Only the bytes of the region are read; the padding of the row buffer stays zero.
                std::memcpy(buf.pRow, pSrc, cbPlain);
                pRow = buf.pRow;
            }
        } else if ((dwClass & (GRXLATE_EACH | GRXLATE_FIRST3)) != 0) {
            GrRowToRgb(pSrc, buf.pRow, pxlo, dwClass, pFmt->cSrcBits, static_cast<DWORD>(cx));
            pRow = buf.pRow;
        } else {
            std::memcpy(buf.pRow, pSrc, cbPlain);
            pRow = buf.pRow;
        }
        // b, c. Marks.
        if ((bStopBlank && (pdev->Xl.dwPageMarks & XLMARK_IMAGE) == 0) || (bArea && !bInkSeen)) {
            LONG bMarks = bPalette ? XlPaletteImageHasMarks(pdev, pRow, cbPlain, bSpace, abPal, cbPal,
                                                            pFmt->bDepth, cRowBits)
                                   : XlImageHasMarks(pdev, pRow, 0, pFmt->cSentBits, cRowBits);
            if (bMarks != 0) {
                if (bStopBlank) {
                    pdev->Xl.dwPageMarks |= XLMARK_IMAGE;
                }
                bInkSeen = TRUE;
            }
        }
        // d. The row's mode: delta row unless its zero-seed encoding reaches 65,536 bytes.
        LONG nRowMode = nMode == XLCM_RLE ? XLCM_RLE : XLCM_DELTAROW;
        if (nRowMode == XLCM_DELTAROW && XlDeltaRowFirstSize(cbPlain) >= 65536) {
            nRowMode = XLCM_RLE;
        }
        DWORD cbOut = 0;
        if (nRowMode == XLCM_RLE) {
            cbOut = XlRleEncode(buf.pEnc, pRow, cbPadded);
            if (cbOut > cbPadded) {
                nRowMode = XLCM_NONE;
                std::memcpy(buf.pEnc, pRow, cbPadded);
                cbOut = cbPadded;
            }
        }
        // e. Blocks: closed when full or when the mode changes.
        if (cInBlock == cRowsPerBlock || (nPrevMode >= 0 && nRowMode != nPrevMode)) {
            flush();
        }
        if (nRowMode == XLCM_DELTAROW) {
            // The seed row starts as zeros in every ReadImage block, so a block's first row is encoded
            // against zeros and every other against the row before it. The row is encoded straight into
            // the block (which has room for a whole row's bound per row), and the row buffer becomes the
            // seed of the next row by exchanging the two buffers (their padding stays zero in both).
            BYTE* pOut = buf.pBlock + cbInBlock;
            DWORD n = cInBlock == 0 ? XlDeltaRowEncodeFirst(pRow, pOut + 2, cbPlain)
                                    : XlDeltaRowEncode(pRow, buf.pPrev, pOut + 2, cbPlain);
            pOut[0] = static_cast<BYTE>(n);
            pOut[1] = static_cast<BYTE>(n >> 8);
            cbOut = n + 2;
            std::swap(buf.pRow, buf.pPrev);
        } else {
            std::memcpy(buf.pBlock + cbInBlock, buf.pEnc, cbOut);
        }
        cbInBlock += cbOut;
        ++cInBlock;
        nPrevMode = nRowMode;
        pSrc += pso->lDelta;
    }
    flush();
    XlWriteEndImage(pdev);
    if (bInkSeen && bArea) {
        GrRecordDrawnArea(pdev, pco, prclDest);
    }
    return 1;
}

} // namespace

LONG GrSendImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, const SIZEL* pSize, const POINTL* pptOrg,
                 const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient) {
    return SendImage(pdev, pco, pso, pSize, pptOrg, prclDest, pxlo, bBlit, bGradient, nullptr);
}

LONG GrSendGreyImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, const SIZEL* pSize, const POINTL* pptOrg,
                     const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient, BOOL bBlack) {
    if (psoSrc == nullptr || psoSrc->iBitmapFormat != BMF_24BPP) {
        return -1;
    }
    // The translations whose grey level comes from the bytes themselves (as the grey bitmap takes them).
    const DWORD dwClass = GrClassifyXlate(pxlo, 24, FALSE);
    if (dwClass != GRXLATE_COPY && dwClass != (GRXLATE_EACH | GRXLATE_SWAPRB)) {
        return -1;
    }
    const GreyRows grey{dwClass == GRXLATE_COPY ? 0u : 2u, bBlack};
    return SendImage(pdev, pco, psoSrc, pSize, pptOrg, prclDest, pxlo, bBlit, bGradient, &grey);
}

BOOL GrJpegSourceHasInk(RDPDEV* pdev, const JPEGENCPARAM* pParam, DWORD cBitsPerPixel) {
    UNREFERENCED_PARAMETER(pdev);
    if (pParam == nullptr || pParam->pbSrc == nullptr ||
        (cBitsPerPixel != 16 && cBitsPerPixel != 24 && cBitsPerPixel != 32)) {
        return FALSE;
    }
    static const BYTE kWhite[6][3] = {{255, 255, 255}, {254, 254, 254}, {255, 254, 255},
                                      {254, 254, 255}, {255, 255, 254}, {254, 255, 254}};
    size_t cbStride = static_cast<size_t>(std::abs(static_cast<long long>(pParam->lStride)));
    size_t cbPixel = cBitsPerPixel / 8;
    size_t cbRow = static_cast<size_t>(pParam->dwWidth) * cbPixel;
    if (cbRow > cbStride) {
        return FALSE;
    }
    const BYTE* pRow = pParam->pbSrc;
    for (DWORD r = 0; r < pParam->dwHeight; ++r, pRow += cbStride) {
        // Rows are read only within the byte count the record describes.
        if (static_cast<size_t>(r) * cbStride + cbRow > pParam->cbSrc) {
            break;
        }
        for (size_t i = 0; i < cbRow; i += cbPixel) {
            const BYTE* p = pRow + i;
            if (cBitsPerPixel == 16) {
                if ((p[0] | (p[1] << 8)) != 0x7FFF) {
                    return TRUE;
                }
                continue;
            }
            BOOL bWhite = FALSE;
            for (const BYTE* w : kWhite) {
                bWhite = bWhite || (p[0] == w[0] && p[1] == w[1] && p[2] == w[2]);
            }
            if (!bWhite) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

namespace {

// The encoder library of one image and the buffers of the call, released on every way out.
struct JpegLibrary {
    RDPDEV* pdev;
    ~JpegLibrary() {
        if (pdev->Xl.hJpegModule != nullptr) {
            FreeLibrary(static_cast<HMODULE>(pdev->Xl.hJpegModule));
            pdev->Xl.hJpegModule = nullptr;
        }
    }
};

} // namespace

LONG GrEncodeJpegImage(RDPDEV* pdev, SURFOBJ* pso, const POINTL* pptOrg, const SIZEL* pSize,
                       DWORD cBitsPerPixel, BYTE bDepthCode, BYTE bPalette, const RECTL* prclDest,
                       DWORD dwClass, BYTE bQuality, BYTE bSampling, CLIPOBJ* pco) {
    if (pso == nullptr || pptOrg == nullptr || pSize == nullptr || pSize->cx <= 0 || pSize->cy <= 0 ||
        (cBitsPerPixel != 16 && cBitsPerPixel != 24 && cBitsPerPixel != 32)) {
        return 0;
    }
    JpegLibrary library{pdev};
    // 1, 2. The encoder beside this module, loaded for this image only.
    if (pdev->Xl.hJpegModule == nullptr) {
        WCHAR szPath[MAX_PATH];
        if (!RdGetModuleRelativePath(TEXT("WDRX7T_J.DLL"), szPath, MAX_PATH)) {
            return 0;
        }
        pdev->Xl.hJpegModule = LoadLibraryW(szPath);
        if (pdev->Xl.hJpegModule == nullptr) {
            return 0;
        }
    }
    auto pfnEncode = reinterpret_cast<PFN_JPEG_ENCODESTART>(
        GetProcAddress(static_cast<HMODULE>(pdev->Xl.hJpegModule), "Jpeg_EncodeStart"));
    if (pfnEncode == nullptr) {
        return 0;
    }
    // 3. The pixels, bottom row first: a whole bottom-up surface as it lies (when its rows are the
    // encoder's own row length), any other region copied.
    const LONG cx = pSize->cx;
    const LONG cy = pSize->cy;
    const DWORD cbStride = (cBitsPerPixel * static_cast<DWORD>(cx) + 31) / 32 * 4;
    JPEGENCPARAM param{};
    std::optional<GrEngBuffer> copy;
    if (cx == pso->sizlBitmap.cx && cy == pso->sizlBitmap.cy && pptOrg->x == 0 && pptOrg->y == 0 &&
        pso->lDelta < 0 && static_cast<DWORD>(-pso->lDelta) == cbStride && pso->pvBits != nullptr) {
        param.pbSrc = static_cast<LPBYTE>(pso->pvBits);
        param.lStride = pso->lDelta;
        param.cbSrc = cbStride * static_cast<DWORD>(cy);
    } else {
        unsigned long long cbCopy = static_cast<unsigned long long>(cbStride) * static_cast<DWORD>(cy);
        if (cbCopy > 0xFFFFFFFFull) {
            return 0;
        }
        copy.emplace(cbCopy);
        if (copy->p == nullptr) {
            return 0;
        }
        // Only the region's own bytes are read from each row; the row padding stays zero.
        const size_t cbRegionRow = static_cast<size_t>(cx) * cBitsPerPixel / 8;
        for (LONG r = 0; r < cy; ++r) {
            const BYTE* pSrc = static_cast<const BYTE*>(pso->pvScan0) +
                               static_cast<ptrdiff_t>(pptOrg->y + r) * pso->lDelta +
                               static_cast<size_t>(pptOrg->x) * cBitsPerPixel / 8;
            std::memcpy(copy->p + static_cast<size_t>(cy - 1 - r) * cbStride, pSrc, cbRegionRow);
        }
        param.pbSrc = copy->p;
        param.lStride = static_cast<LONG>(cbStride);
        param.cbSrc = static_cast<DWORD>(cbCopy);
    }
    // 4. The record; the pixels go untranslated, the channel order says where red is.
    param.pbDst = nullptr;
    param.cbDst = 0;
    param.dwWidth = static_cast<DWORD>(cx);
    param.dwHeight = static_cast<DWORD>(cy);
    param.wBitCount = static_cast<WORD>(cBitsPerPixel);
    param.bQuality = bQuality;
    param.bSampling = bSampling;
    param.bChannelOrder = (cBitsPerPixel == 16 || (dwClass & GRXLATE_SWAPRB) != 0) ? JPEG_ORDER_BGR : 0;
    // 5, 6. Page marks and the drawn area.
    const OEMDEV& oem = RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
    BOOL bArea = GrVectorAreaConditions(pdev, FALSE);
    if ((oem.bStopBlankPaper != 0 && (pdev->Xl.dwPageMarks & XLMARK_IMAGE) == 0) || bArea) {
        if (GrJpegSourceHasInk(pdev, &param, cBitsPerPixel)) {
            if (oem.bStopBlankPaper != 0) {
                pdev->Xl.dwPageMarks |= XLMARK_IMAGE;
            }
            if (bArea) {
                GrRecordDrawnArea(pdev, pco, prclDest);
            }
        }
    }
    // 7, 8. Measure, then encode into one buffer of that size.
    if (pfnEncode(&param, JPEG_MODE_MEASURE) != JPEG_STATUS_OK || param.cbDst == 0) {
        return 0;
    }
    DWORD cbEncoded = param.cbDst;
    GrEngBuffer out(cbEncoded);
    if (out.p == nullptr) {
        return 0;
    }
    param.pbDst = out.p;
    param.cbDst = cbEncoded;
    if (pfnEncode(&param, JPEG_MODE_ENCODE) != JPEG_STATUS_OK || param.cbDst == 0 ||
        param.cbDst > cbEncoded) {
        return 0;
    }
    // 9. One JPEG block.
    XlWriteBeginImage(pdev, static_cast<WORD>(cx), static_cast<WORD>(cy), bDepthCode, bPalette, prclDest);
    XlWriteReadImage(pdev, out.p, 0, static_cast<WORD>(cy), param.cbDst, XLCM_JPEG);
    XlWriteEndImage(pdev);
    return 1;
}
