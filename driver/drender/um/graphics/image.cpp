// Image output: a region of an engine bitmap as SetColorSpace, SetCursor, BeginImage, ReadImage blocks and
// EndImage, rows compressed one at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <drvrecords.h>

#include "graphics/coverage.h"
#include "graphics/graphics.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"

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

struct Buffers {
    BYTE* pRow = nullptr;
    BYTE* pBlock = nullptr;
    BYTE* pEnc = nullptr;
    BYTE* pPrev = nullptr;
    BYTE* pCheck = nullptr;
    ~Buffers() {
        std::free(pRow);
        std::free(pBlock);
        std::free(pEnc);
        std::free(pPrev);
        std::free(pCheck);
    }
};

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

LONG GrSendImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, const SIZEL* pSize, const POINTL* pptOrg,
                 const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient) {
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
    const FormatRow* pFmt = nullptr;
    for (const FormatRow& f : kFormats) {
        if (f.iFormat == pso->iBitmapFormat) {
            pFmt = &f;
        }
    }
    if (pFmt == nullptr || pso->pvScan0 == nullptr) {
        return 0;
    }
    // 4. The first row and the class.
    DWORD cBitOffset = (static_cast<DWORD>(x) * pFmt->cSrcBits) % 8;
    const BYTE* pSrc = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta +
                       (static_cast<size_t>(x) * pFmt->cSrcBits) / 8;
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
    Buffers buf;
    buf.pRow = static_cast<BYTE*>(std::calloc(cbPadded, 1));
    buf.pBlock = static_cast<BYTE*>(std::calloc(static_cast<size_t>(cbRowOut) * cRowsPerBlock, 1));
    buf.pEnc = static_cast<BYTE*>(std::calloc(cbRowOut, 1));
    buf.pPrev = static_cast<BYTE*>(std::calloc(cbPadded, 1));
    buf.pCheck = static_cast<BYTE*>(std::calloc(cbRowOut, 1));
    if (buf.pRow == nullptr || buf.pBlock == nullptr || buf.pEnc == nullptr || buf.pPrev == nullptr ||
        buf.pCheck == nullptr) {
        return 0;
    }
    BOOL bGrey = GrIsGreyJob(pdev);
    std::vector<BYTE> pal;
    BOOL bPalette = FALSE;
    BYTE bSpace = 2;
    if (pFmt->cPalette != 0) {
        bSpace = bGrey ? 1 : 2;
        bPalette = pxlo == nullptr || (pxlo->flXlate & XO_TABLE) != 0;
        if (bPalette) {
            BOOL bBlack = bGrey && GrOrdinaryPrintBlack(pdev);
            // Entries beyond the end of a short table print white; the table is never read past its end.
            ULONG cTable = pxlo != nullptr && pxlo->pulXlate != nullptr ? pxlo->cEntries : 0;
            pal.reserve(pFmt->cPalette * 3);
            for (DWORD j = 0; j < pFmt->cPalette; ++j) {
                DWORD c = pxlo == nullptr ? j * 0x010101 : (j < cTable ? pxlo->pulXlate[j] : 0xFFFFFF);
                if (bGrey) {
                    BYTE g = pxlo == nullptr ? static_cast<BYTE>(j)
                                             : RdGrayLevel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                    pal.push_back(bBlack ? (g == 255 ? 255 : 0) : g);
                } else {
                    pal.push_back(static_cast<BYTE>(c));
                    pal.push_back(static_cast<BYTE>(c >> 8));
                    pal.push_back(static_cast<BYTE>(c >> 16));
                }
            }
        }
        XlWriteSetColorSpace(pdev, bSpace, bPalette ? pal.data() : nullptr,
                             bPalette ? static_cast<WORD>(pal.size()) : 0);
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
        if (pFmt->cSrcBits < 16) {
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
            LONG bMarks = bPalette
                              ? XlPaletteImageHasMarks(pdev, pRow, cbPlain, bSpace, pal.data(),
                                                       static_cast<DWORD>(pal.size()), pFmt->bDepth, cRowBits)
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
        if (nRowMode == XLCM_DELTAROW && XlDeltaRowEncodeFirst(pRow, buf.pCheck, cbPlain) >= 65536) {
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
            // against zeros and every other against the row before it.
            DWORD n = cInBlock == 0 ? XlDeltaRowEncodeFirst(pRow, buf.pEnc + 2, cbPlain)
                                    : XlDeltaRowEncode(pRow, buf.pPrev, buf.pEnc + 2, cbPlain);
            buf.pEnc[0] = static_cast<BYTE>(n);
            buf.pEnc[1] = static_cast<BYTE>(n >> 8);
            cbOut = n + 2;
            std::memcpy(buf.pPrev, pRow, cbPadded);
        }
        std::memcpy(buf.pBlock + cbInBlock, buf.pEnc, cbOut);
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

LONG GrEncodeJpegImage(RDPDEV* pdev, SURFOBJ* pso, const POINTL* pptOrg, const SIZEL* pSize,
                       DWORD cBitsPerPixel, BYTE bDepthCode, BYTE bPalette, const RECTL* prclDest,
                       DWORD dwClass, BYTE bQuality, BYTE bSampling, CLIPOBJ* pco) {
    // TODO(graphics): the encoder library WDRX7T_J loaded per image, measure then encode, and the image sent
    // as one JPEG block. Until then the image writer sends the image run-length or delta-row encoded.
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pso);
    UNREFERENCED_PARAMETER(pptOrg);
    UNREFERENCED_PARAMETER(pSize);
    UNREFERENCED_PARAMETER(cBitsPerPixel);
    UNREFERENCED_PARAMETER(bDepthCode);
    UNREFERENCED_PARAMETER(bPalette);
    UNREFERENCED_PARAMETER(prclDest);
    UNREFERENCED_PARAMETER(dwClass);
    UNREFERENCED_PARAMETER(bQuality);
    UNREFERENCED_PARAMETER(bSampling);
    UNREFERENCED_PARAMETER(pco);
    return 0;
}
