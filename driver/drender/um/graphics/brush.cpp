// Brushes and pens: realized brushes, the brush selection (solid, hatch, pattern, two-tone watermark) and
// the pen record and selection.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <drvrecords.h>

#include "graphics/graphics.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"

namespace {

// Turns GDI brushes and pens into printer brush and pen settings. GrRealizeBrush stores a brush's
// colours, pixels and palette in one block hung on the BRUSHOBJ, and GrSelectBrush later reads
// that block and sends a solid colour, a hatch or a raster pattern. GrSelectPen builds a pen
// record from the line attributes and sends its colour, width and dashes. Pattern identity and the
// last two brush colours are kept in pdev->Xl across brushes. Colours have red in the low byte,
// and grey jobs reduce them to one level before sending.
constexpr BYTE kGray = 1;
constexpr BYTE kRgb = 2;

// Hatch styles by iHatch, and their patterns by style.
constexpr WORD kHatchStyleOf[6] = {1, 2, 4, 3, 5, 6};
// One byte is one row of eight pixels, leftmost pixel in the top bit. The zero bits draw the line,
// two pixels wide: 0x3F in each row leaves the two left columns clear, a vertical line.
constexpr BYTE kHatchBits[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // 1 horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}, // 2 vertical
    {0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F}, // 3 backward diagonal
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}, // 4 forward diagonal
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}, // 5 cross
    {0x7E, 0x3C, 0x99, 0xC3, 0xC3, 0x99, 0x3C, 0x7E}, // 6 diagonal cross
};

const OEMDEV& Oem(RDPDEV* pdev) {
    return RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
}

// Print-black mode of a selection.
BOOL PrintBlackMode(RDPDEV* pdev, DWORD dwFlags) {
    // Needs bit 0 of dwFlags, a grey job and no watermark being drawn. With nPrintBlack at 2 the
    // caller must set bit 1 as well: flags 1 give FALSE, flags 3 give TRUE.
    const OEMDEV& o = Oem(pdev);
    BOOL bOn =
        o.bPrintBlack != 0 && (dwFlags & 0x1) != 0 && GrIsGreyJob(pdev) && pdev->Xl.bWatermarkDrawing == 0;
    if (bOn && o.nPrintBlack == 2 && (dwFlags & 0x2) == 0) {
        bOn = FALSE;
    }
    return bOn;
}

// In print-black mode each level except pure white becomes 0, so a light grey of 200 prints black
// while 255 stays white.
BYTE GreyOf(DWORD c, BOOL bBlack) {
    BYTE g = RdGrayLevel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return bBlack && g != 255 ? 0 : g;
}

// Returns the realized block, or null for a solid brush without one; callers then fall back on
// iSolidColor. The value 0xFFFFFFFF marks a brush that is not solid, and only then is GDI asked,
// which may call back into the driver to realize the brush.
GRREALBRUSH* RealizedOf(BRUSHOBJ* pbo) {
    if (pbo == nullptr) {
        return nullptr;
    }
    VOID* pv = pbo->pvRbrush;
    if (pv == nullptr && pbo->iSolidColor == 0xFFFFFFFF) {
        pv = BRUSHOBJ_pvGetRbrush(pbo);
    }
    return static_cast<GRREALBRUSH*>(pv);
}

// An index past the end of the table gives 0, not crDefault; the default is used only when there
// is no translation object at all.
ULONG TableEntry(XLATEOBJ* pxlo, ULONG i, ULONG crDefault) {
    if (pxlo == nullptr) {
        return crDefault;
    }
    if ((pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr) {
        return i < pxlo->cEntries ? pxlo->pulXlate[i] : 0;
    }
    return XLATEOBJ_iXlate(pxlo, i);
}

// Counts only entries that can be copied straight from pulXlate. A translation without a table
// gives 0, so no palette is stored for it.
DWORD StoredPaletteCount(XLATEOBJ* pxlo) {
    return pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr ? pxlo->cEntries
                                                                                           : 0;
}

// The solid rule: a grey level or an RGB colour.
LONG SelectSolid(RDPDEV* pdev, DWORD cr, BOOL bBlack) {
    // Values above 24 bits, among them the 0xFFFFFFFF of a brush that is not solid, hold no
    // colour: the null brush is set and 0 returned.
    if (cr > 0xFFFFFF) {
        XlSetBrush(pdev, nullptr, 0, 0, 0, TRUE);
        return 0;
    }
    if (GrIsGreyJob(pdev)) {
        // The colour space goes first because it decides how many bytes the brush colour has: one
        // level here, three in the RGB branch.
        XlWriteSetColorSpace(pdev, kGray, nullptr, 0);
        BYTE g = GreyOf(cr, bBlack);
        XlSetBrush(pdev, &g, 0, 0, 0, FALSE);
    } else {
        XlWriteSetColorSpace(pdev, kRgb, nullptr, 0);
        BYTE rgb[3] = {static_cast<BYTE>(cr), static_cast<BYTE>(cr >> 8), static_cast<BYTE>(cr >> 16)};
        XlSetBrush(pdev, rgb, 0, 0, 0, FALSE);
    }
    return 1;
}

// A palette for a brush or pattern: n entries (at most 256) from the stored ones, white beyond them, into
// pOut (room for 3 x n bytes); returns the bytes written.
WORD PaletteBytes(RDPDEV* pdev, const DWORD* pcr, DWORD cStored, DWORD n, BOOL bBlack, BYTE* pOut) {
    BOOL bGrey = GrIsGreyJob(pdev);
    WORD cb = 0;
    for (DWORD i = 0; i < n && i < 256; ++i) {
        // A 4-bit pattern with two stored colours gets 14 white entries, so each index its pixels
        // can hold has a colour; in RGB that makes 48 bytes.
        DWORD c = i < cStored ? pcr[i] & 0xFFFFFF : 0xFFFFFF;
        if (bGrey) {
            pOut[cb++] = GreyOf(c, bBlack);
        } else {
            pOut[cb++] = static_cast<BYTE>(c);
            pOut[cb++] = static_cast<BYTE>(c >> 8);
            pOut[cb++] = static_cast<BYTE>(c >> 16);
        }
    }
    return cb;
}

// Sends a stored pattern row by row, delta-row encoded and gathered into blocks. Returns 1 once
// the pattern is sent, and 0 for an unsupported depth, a size outside 1 to 0xFFFF or lack of
// memory; in those cases nothing has been written.
LONG SelectPattern(RDPDEV* pdev, GRREALBRUSH* prb, BOOL bBlack) {
    DWORD bpp = GrFormatBits(prb->iFormat);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
        return 0;
    }
    LONG cx = static_cast<LONG>(prb->cxPattern);
    LONG cy = static_cast<LONG>(prb->cyPattern);
    if (cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) {
        return 0;
    }
    // A 24-bit pattern is sent as red-green-blue, or as its grey levels in a grey job.
    BOOL bGrey = GrIsGreyJob(pdev);
    DWORD cSentBits = bpp == 24 && bGrey ? 8 : bpp;
    // This must be the same row length that GrRealizeBrush used to store the pixels. Ten pixels of
    // 24 bits take 32 bytes padded and 30 plain, or 10 plain when they are sent as grey levels.
    DWORD cbPadded = (static_cast<DWORD>(cx) * bpp + 31) / 32 * 4;
    DWORD cbPlain = (static_cast<DWORD>(cx) * cSentBits + 7) / 8;
    // The two extra bytes hold the length that precedes each encoded row.
    DWORD cbEncRow = XlDeltaRowBound(cbPlain) + 2;
    // A block holds at most 0xFFFC / P rows, and never more encoded bytes than its 16-bit length counts.
    DWORD cRowsPerBlock = std::max<DWORD>(1, std::min(0xFFFC / cbPadded, 0xFFFF / cbEncRow));
    BOOL bPalette = bpp <= 8 && prb->bPalette != 0;
    BYTE abPal[256 * 3];
    WORD cbPal = 0;
    if (bpp <= 8 && bPalette) {
        cbPal = PaletteBytes(pdev, prb->Palette(), prb->cPalette, 1u << bpp, bBlack, abPal);
    }
    // Every buffer exists before the pattern is begun: a failure writes nothing.
    DWORD cbEnc = cbEncRow;
    // The block buffer has room for the worst case of each row in it, so the copying below needs
    // no further check.
    GrEngBuffer row(cbPadded), prev(cbPadded), block(static_cast<size_t>(cbEnc) * cRowsPerBlock), enc(cbEnc);
    BYTE* pRow = row.p;
    BYTE* pPrev = prev.p;
    BYTE* pBlock = block.p;
    BYTE* pEnc = enc.p;
    LONG lResult = 0;
    if (pRow != nullptr && pPrev != nullptr && pBlock != nullptr && pEnc != nullptr) {
        BYTE bSpace = bGrey ? kGray : kRgb;
        // The pattern's colour space is always written: the current one may be another (a grey palette
        // before a 24-bit pattern would make the printer read its rows with the wrong length).
        XlWriteSetColorSpace(pdev, bSpace, bPalette ? abPal : nullptr, bPalette ? cbPal : 0);
        // Depth codes: 1 bit is 1, 4 bits is 2, 8 bits is 3 and 24 bits is 5, the last also for a
        // 24-bit pattern sent as grey.
        BYTE bDepth = bpp == 1 ? 1 : (bpp == 4 ? 2 : (bpp == 8 ? 3 : 5));
        XlBeginRastPatternScaled(pdev, static_cast<WORD>(cx), static_cast<WORD>(cy), bDepth,
                                 bPalette ? 1 : 0);
        BOOL bTopDown = (prb->fjBitmap & BMF_TOPDOWN) != 0;
        const BYTE* pPixels = prb->Pixels();
        BOOL bInk = FALSE;
        BOOL bStopBlank = Oem(pdev).bStopBlankPaper != 0;
        DWORD cInBlock = 0;
        DWORD cbInBlock = 0;
        DWORD iFirst = 0;
        for (LONG r = 0; r < cy; ++r) {
            // Rows go out from the top of the image, so a bottom-up pattern is read from its last
            // stored row.
            const BYTE* pSrc = pPixels + static_cast<size_t>(bTopDown ? r : cy - 1 - r) * cbPadded;
            if (bpp == 24 && bGrey) {
                for (LONG i = 0; i < cx; ++i) {
                    pRow[i] = RdGrayLevel(pSrc[i * 3 + 2], pSrc[i * 3 + 1], pSrc[i * 3]);
                }
            } else if (bpp == 24) {
                for (LONG i = 0; i < cx; ++i) {
                    pRow[i * 3] = pSrc[i * 3 + 2];
                    pRow[i * 3 + 1] = pSrc[i * 3 + 1];
                    pRow[i * 3 + 2] = pSrc[i * 3];
                }
            } else {
                std::memcpy(pRow, pSrc, cbPadded);
            }
            // The search for marks ends at the first row that has some; bInk never goes back to
            // FALSE.
            if (bStopBlank && !bInk) {
                bInk = bPalette ? XlPaletteImageHasMarks(pdev, pRow, cbPlain, bSpace, abPal, cbPal, bDepth,
                                                         static_cast<DWORD>(cx) * bpp) != 0
                                : XlImageHasMarks(pdev, pRow, 0, cSentBits,
                                                  static_cast<DWORD>(cx) * cSentBits) != 0;
            }
            // The first row has no predecessor and takes its own encoder; later rows are encoded
            // as differences from pPrev, which is therefore refreshed after each row.
            DWORD n = r == 0 ? XlDeltaRowEncodeFirst(pRow, pEnc + 2, cbPlain)
                             : XlDeltaRowEncode(pRow, pPrev, pEnc + 2, cbPlain);
            // The length is stored low byte first: 300 encoded bytes (0x012C) give 0x2C, 0x01.
            pEnc[0] = static_cast<BYTE>(n);
            pEnc[1] = static_cast<BYTE>(n >> 8);
            std::memcpy(pBlock + cbInBlock, pEnc, n + 2);
            cbInBlock += n + 2;
            std::memcpy(pPrev, pRow, cbPadded);
            // A full block is sent at once and the next one starts at iFirst. With 2047 rows to a
            // block, a pattern of 5000 rows goes out as 2047, 2047 and 906, the last by the code
            // after the loop.
            if (++cInBlock == cRowsPerBlock) {
                XlReadRastPattern(pdev, pBlock, static_cast<WORD>(iFirst), static_cast<WORD>(cInBlock),
                                  static_cast<WORD>(cbInBlock), 0xFE);
                iFirst += cInBlock;
                cInBlock = 0;
                cbInBlock = 0;
            }
        }
        // Recorded only after the last row, since any row may hold the first mark; the flag says
        // that the pattern is blank.
        if (bStopBlank) {
            XlAddPatternId(pdev, pdev->Xl.sPatternId, !bInk);
        }
        if (cInBlock != 0) {
            XlReadRastPattern(pdev, pBlock, static_cast<WORD>(iFirst), static_cast<WORD>(cInBlock),
                              static_cast<WORD>(cbInBlock), 0xFE);
            pdev->Xl.dwPatternPending = 0;
        }
        XlEndRastPattern(pdev);
        lResult = 1;
    }
    return lResult;
}

} // namespace

// A style outside 1 to 6 gets the horizontal pattern, so the result is never null.
const BYTE* GrHatchPattern(WORD wStyle) {
    return wStyle >= 1 && wStyle <= 6 ? kHatchBits[wStyle - 1] : kHatchBits[0];
}

// Fills the header of a realized brush and updates the pattern state in pdev->Xl. Only the header
// is cleared, so callers must set the palette and pattern fields after this call, not before.
LONG GrFillRealizedBrush(RDPDEV* pdev, const GRBRUSHDESC* pDesc, GRREALBRUSH* prb) {
    std::memset(prb, 0, sizeof(GRREALBRUSH));
    prb->abSize[0] = prb->abSize[1] = 16;
    DWORD c = pDesc->crFirst;
    if (pDesc->nKind == 2) {
        prb->sKind = GRBRUSH_HATCH;
        prb->abSize[0] = prb->abSize[1] = 32;
        prb->wPatternId = pDesc->wPatternId;
        // A hatch index out of range becomes style 1, horizontal.
        prb->wHatchStyle = pDesc->iHatch < 6 ? kHatchStyleOf[pDesc->iHatch] : 1;
    } else if (pDesc->nKind == 3) {
        prb->sKind = GRBRUSH_PATTERN;
        prb->wPatternId = pDesc->wPatternId;
    } else {
        // The weights 5, 9 and 2 add up to 16, so the shift by 4 gives a level from 0 to 255. A
        // red of 20 alone gives 100 >> 4 = 6 and counts as dark; a red of 64 gives 20 and counts
        // as light.
        DWORD lum = (5 * (c & 0xFF) + 9 * ((c >> 8) & 0xFF) + 2 * ((c >> 16) & 0xFF)) >> 4;
        prb->sKind = lum > 7 ? GRBRUSH_LIGHT : GRBRUSH_DARK;
    }
    // GrSelectBrush and GrRealizedBrushKind ignore a block whose wValid is not 1.
    prb->wValid = 1;
    prb->crFirst = pDesc->crFirst;
    prb->crSecond = pDesc->crSecond;
    XLSTATE& xl = pdev->Xl;
    // The cast to WORD is needed because the kept id is signed: 0xFFFE is held as -2 and would
    // otherwise never equal the brush's id. The pattern counts as unchanged only if the id and
    // both colours match.
    if (static_cast<WORD>(xl.sPatternId) == prb->wPatternId && xl.crBrushKept1 == prb->crFirst &&
        xl.crBrushKept2 == prb->crSecond) {
        xl.dwPatternPending = 0;
    } else {
        xl.dwPatternPending = 1;
        xl.crBrushKept1 = prb->crFirst;
        xl.crBrushKept2 = prb->crSecond;
        // A brush without an id, such as a solid one, leaves the last pattern id in place.
        if (prb->wPatternId != 0) {
            xl.sPatternId = static_cast<SHORT>(prb->wPatternId);
        }
    }
    return 1;
}

// Realizes a hatch, a pattern or a solid brush, tested in that order, so a valid iHatch wins over
// a pattern surface. The block comes from BRUSHOBJ_pvAllocRbrush and belongs to GDI, which is why
// it is never freed here; pvRbrush is set only once the block is complete.
BOOL GrRealizeBrush(RDPDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                    XLATEOBJ* pxlo, ULONG iHatch) {
    UNREFERENCED_PARAMETER(psoTarget);
    UNREFERENCED_PARAMETER(psoMask);
    WORD wId = 0;
    if (psoPattern != nullptr) {
        wId = static_cast<WORD>(psoPattern->iUniq);
        // Zero stands for no pattern in GrFillRealizedBrush, so a surface whose low 16 bits of
        // iUniq are 0 gets 0xFFFE instead.
        if (wId == 0) {
            wId = 0xFFFE;
        }
    }
    DWORD cPal = StoredPaletteCount(pxlo);
    if (iHatch < 6) {
        size_t cb = sizeof(GRREALBRUSH) + cPal * 4;
        auto* prb = static_cast<GRREALBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(cb)));
        if (prb == nullptr) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // Entry 1 becomes the first colour and entry 0 the second; without a translation they are
        // white and black.
        GRBRUSHDESC d{wId, 2, TableEntry(pxlo, 1, 0xFFFFFF), TableEntry(pxlo, 0, 0), iHatch};
        GrFillRealizedBrush(pdev, &d, prb);
        prb->cPalette = cPal;
        // A hatch stores no pixels, so its palette follows the header directly.
        prb->dwPalettePos = sizeof(GRREALBRUSH);
        if (cPal != 0) {
            std::memcpy(prb->Pixels(), pxlo->pulXlate, cPal * 4);
        }
        pbo->pvRbrush = prb;
        return TRUE;
    }
    if (psoPattern != nullptr) {
        SURFOBJ* pso = psoPattern;
        HSURF hGrey = nullptr;
        SURFOBJ* psoGrey = nullptr;
        DWORD bpp = GrFormatBits(pso->iBitmapFormat);
        if (bpp == 0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0 || pso->pvScan0 == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        XLATEOBJ* pxloStore = pxlo;
        // Deep patterns of a grey job are reduced to 8-bit levels now, at realization, and the
        // print-black choice made here is fixed in the stored pixels.
        if (GrIsGreyJob(pdev) && bpp >= 16) {
            psoGrey = GrCreateTempSurface(pdev->Device.hdev, &hGrey, pso->sizlBitmap.cx, pso->sizlBitmap.cy,
                                          BMF_8BPP, nullptr);
            POINTL org{0, 0};
            LONG ok =
                psoGrey == nullptr ? 0
                : GrOrdinaryPrintBlack(pdev)
                    ? GrPrintBlackBitmap(pdev, pso, pso->sizlBitmap.cx, pso->sizlBitmap.cy, &org, pxlo,
                                         psoGrey)
                    : GrGreyBitmap(pdev, pso, pso->sizlBitmap.cx, pso->sizlBitmap.cy, &org, pxlo, psoGrey);
            if (!ok) {
                GrDeleteTempSurface(psoGrey, hGrey);
                return FALSE;
            }
            pso = psoGrey;
            bpp = 8;
            pxloStore = nullptr; // the grey copy holds levels; its palette is the identity ramp
        }
        // Only 1, 4, 8 and 24 bits are stored, the depths SelectPattern accepts. A 32-pixel row of
        // a 32-bit pattern takes 96 bytes after conversion to 24 bits.
        DWORD bppStored = bpp >= 16 ? 24 : bpp;
        LONG cx = pso->sizlBitmap.cx;
        LONG cy = pso->sizlBitmap.cy;
        DWORD cbRow = (static_cast<DWORD>(cx) * bppStored + 31) / 32 * 4;
        size_t cbPixels = static_cast<size_t>(cbRow) * static_cast<size_t>(cy);
        DWORD cStore = psoGrey != nullptr ? 256 : cPal;
        size_t cb = sizeof(GRREALBRUSH) + cbPixels + cStore * 4;
        // The size is computed in size_t but allocated as a ULONG; a pattern too large for 32 bits
        // is refused instead of getting a block that is too short.
        auto* prb = cb <= 0xFFFFFFFFu
                        ? static_cast<GRREALBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(cb)))
                        : nullptr;
        if (prb == nullptr) {
            GrDeleteTempSurface(psoGrey, hGrey);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DWORD c0 = pxlo == nullptr ? 0 : TableEntry(pxlo, 0, 0);
        DWORD c1 = pxlo == nullptr ? 0xFFFFFF : TableEntry(pxlo, 1, 0);
        GRBRUSHDESC d{wId, 3, c0, c1, 0};
        GrFillRealizedBrush(pdev, &d, prb);
        prb->cPalette = cStore;
        prb->bPalette = cStore != 0;
        // The block is laid out as header, pixel rows, palette; this offset is counted from the
        // start of the block.
        prb->dwPalettePos = static_cast<DWORD>(sizeof(GRREALBRUSH) + cbPixels);
        prb->cxPattern = static_cast<DWORD>(cx);
        prb->cyPattern = static_cast<DWORD>(cy);
        prb->iFormat = bppStored == 1   ? BMF_1BPP
                       : bppStored == 4 ? BMF_4BPP
                       : bppStored == 8 ? BMF_8BPP
                                        : BMF_24BPP;
        prb->fjBitmap = pso->fjBitmap;
        BYTE* pOut = prb->Pixels();
        if (bpp == 16 || bpp == 32) {
            for (LONG r = 0; r < cy; ++r) {
                // pvScan0 is the top row and lDelta may be negative, so this walk yields rows from
                // the top down whatever the source order, hence the flag set after the loop.
                const BYTE* pSrc = static_cast<const BYTE*>(pso->pvScan0) + r * pso->lDelta;
                BYTE* pDst = pOut + static_cast<size_t>(r) * cbRow;
                for (LONG i = 0; i < cx; ++i) {
                    DWORD v = bpp == 16 ? static_cast<DWORD>(pSrc[i * 2] | (pSrc[i * 2 + 1] << 8))
                                        : static_cast<DWORD>(pSrc[i * 4] | (pSrc[i * 4 + 1] << 8) |
                                                             (pSrc[i * 4 + 2] << 16));
                    DWORD c = GrTranslatePixel(
                        pxlo, bpp, bpp == 32 ? v | (static_cast<DWORD>(pSrc[i * 4 + 3]) << 24) : v);
                    // The translated colour has red in its low byte, while the stored order is
                    // blue, green, red as in a 24-bit bitmap; SelectPattern turns it round again
                    // when sending.
                    pDst[i * 3] = static_cast<BYTE>(c >> 16);
                    pDst[i * 3 + 1] = static_cast<BYTE>(c >> 8);
                    pDst[i * 3 + 2] = static_cast<BYTE>(c);
                }
            }
            prb->fjBitmap |= BMF_TOPDOWN;
        } else {
            // Rows in memory order from the lowest address; the stored order says which row is the top.
            const BYTE* pFirst = static_cast<const BYTE*>(pso->pvScan0);
            BOOL bTopDown = pso->lDelta > 0;
            if (!bTopDown) {
                // With a negative lDelta, pvScan0 is the highest row in memory: for 4 rows and
                // lDelta = -8 the lowest address lies 24 bytes below it.
                pFirst += static_cast<ptrdiff_t>(cy - 1) * pso->lDelta;
            }
            DWORD cbSrc = static_cast<DWORD>(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
            for (LONG r = 0; r < cy; ++r) {
                // The smaller of the two row lengths is copied, so neither the source row nor the
                // stored row is overrun.
                std::memcpy(pOut + static_cast<size_t>(r) * cbRow, pFirst + static_cast<size_t>(r) * cbSrc,
                            std::min(cbRow, cbSrc));
            }
            if (bTopDown) {
                prb->fjBitmap |= BMF_TOPDOWN;
            } else {
                prb->fjBitmap &= ~static_cast<DWORD>(BMF_TOPDOWN);
            }
        }
        auto* pPal = reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(prb) + prb->dwPalettePos);
        if (psoGrey != nullptr) {
            for (DWORD i = 0; i < 256; ++i) {
                // Level 128 becomes 0x808080, a grey whose three components equal the index.
                pPal[i] = i * 0x010101;
            }
        } else if (cStore != 0) {
            // pxloStore cannot be null here: without a grey copy, cStore is above 0 only if the
            // translation object has a table.
            std::memcpy(pPal, pxloStore->pulXlate, cStore * 4);
        }
        GrDeleteTempSurface(psoGrey, hGrey);
        pbo->pvRbrush = prb;
        return TRUE;
    }
    // A solid brush.
    auto* prb = static_cast<GRREALBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(GRREALBRUSH)));
    if (prb == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Kind 0 leads GrFillRealizedBrush to sort the brush as light or dark by its first colour,
    // translation entry 0.
    GRBRUSHDESC d{0, 0, pxlo == nullptr ? 0 : TableEntry(pxlo, 0, 0),
                  pxlo == nullptr ? 0xFFFFFF : TableEntry(pxlo, 1, 0), 0};
    GrFillRealizedBrush(pdev, &d, prb);
    pbo->pvRbrush = prb;
    return TRUE;
}

// Gives -1 when there is no valid realization, which sets it apart from the stored kinds.
LONG GrRealizedBrushKind(BRUSHOBJ* pbo) {
    GRREALBRUSH* prb = RealizedOf(pbo);
    if (prb == nullptr || prb->wValid != 1) {
        return static_cast<LONG>(0xFFFFFFFF);
    }
    return prb->sKind;
}

// Returns 0 for no brush and 1 for a brush without a realization, which is treated as solid;
// otherwise it tells whether the stored kind is one of the four known ones.
LONG GrGetBrushKind(RDPDEV* pdev, BRUSHOBJ* pbo) {
    UNREFERENCED_PARAMETER(pdev);
    if (pbo == nullptr) {
        return 0;
    }
    GRREALBRUSH* prb = RealizedOf(pbo);
    if (prb == nullptr) {
        return 1;
    }
    LONG k = prb->sKind;
    return k == GRBRUSH_DARK || k == GRBRUSH_LIGHT || k == GRBRUSH_HATCH || k == GRBRUSH_PATTERN;
}

// Returns 0 when the null brush was set or a pattern could not be sent, and nonzero when there is
// something to paint with. Bits of dwPrintBlack are those read by PrintBlackMode.
LONG GrSelectBrush(RDPDEV* pdev, BRUSHOBJ* pbo, VOID* pvUnused, DWORD dwPrintBlack) {
    UNREFERENCED_PARAMETER(pvUnused);
    BOOL bBlack = PrintBlackMode(pdev, dwPrintBlack);
    if (pbo == nullptr) {
        XlSetBrush(pdev, nullptr, 0, 0, 0, TRUE);
        return 0;
    }
    GRREALBRUSH* prb = RealizedOf(pbo);
    if (prb == nullptr || prb->wValid != 1) {
        // While a watermark with a background is drawn, a brush without a realization is replaced
        // by the two-tone pattern, and its own colour is not used.
        if (pdev->Xl.bWatermarkDrawing != 0 && Oem(pdev).WmkInfo.bBkGrnd != 0) {
            return XlSetTwoTonePatternBrush(pdev) != 0;
        }
        return SelectSolid(pdev, pbo->iSolidColor, bBlack);
    }
    switch (prb->sKind) {
    case GRBRUSH_DARK:
    case GRBRUSH_LIGHT:
        return SelectSolid(pdev, prb->crFirst, bBlack);
    case GRBRUSH_HATCH: {
        // Pattern bit 0 paints the second colour (translation entry 0), bit 1 the first (entry 1).
        DWORD cr[2] = {prb->crSecond & 0xFFFFFF, prb->crFirst & 0xFFFFFF};
        BYTE abPal[6];
        WORD cbPal = PaletteBytes(pdev, cr, 2, 2, bBlack, abPal);
        // The two colours travel as the palette of the colour space, 6 bytes in RGB or 2 in grey,
        // so it has to be written before the hatch that refers to them.
        XlWriteSetColorSpace(pdev, GrIsGreyJob(pdev) ? kGray : kRgb, abPal, cbPal);
        pdev->Xl.dwPatternPending = 1;
        XlSetBrush(pdev, GrHatchPattern(prb->wHatchStyle), 8, 8, 8, FALSE);
        return 1;
    }
    case GRBRUSH_PATTERN:
        return SelectPattern(pdev, prb, bBlack);
    default:
        return SelectSolid(pdev, pbo->iSolidColor, bBlack);
    }
}

// ---- Pens
// --------------------------------------------------------------------------------------------------

VOID GrBuildPenRecord(RDPDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo, GRPENRECORD* pRec) {
    // Clearing the record also covers the solid case: cDash stays 0 unless a usable dash array is
    // found.
    std::memset(pRec, 0, sizeof(*pRec));
    pRec->sKind = static_cast<SHORT>(0xFFFF);
    pRec->lMiterLimit = static_cast<LONG>(pla->eMiterLimit);
    BOOL bGeometric = (pla->fl & LA_GEOMETRIC) != 0;
    pRec->sKind = 1;
    if (pla->pstyle != nullptr && pla->cstyle != 0) {
        // A style array longer than the record holds is cut to its first 20 values, an even count, so
        // that dashes and gaps keep their places.
        ULONG c = std::min<ULONG>(pla->cstyle, GRPEN_MAXDASH);
        BOOL bAny = FALSE;
        for (ULONG i = 0; i < c; ++i) {
            // Geometric pens give their dash lengths as floating-point values, cosmetic ones as
            // integers in style units, taken as 12 each: a length of 3 becomes 36. The clamp keeps
            // the values within the 16 bits GrSelectPen sends.
            LONG v = bGeometric ? static_cast<LONG>(pla->pstyle[i].e) : pla->pstyle[i].l * 12;
            v = std::clamp<LONG>(v, 0, 0xFFFF);
            pRec->alDash[i] = v;
            bAny = bAny || v != 0;
        }
        // An array of nothing but zeros would draw nothing or stall the pattern, so the pen stays
        // solid.
        if (bAny) {
            pRec->sKind = 7;
            pRec->cDash = static_cast<LONG>(c);
            pRec->cDashStored = static_cast<LONG>(c);
        }
    }
    // GDI's round (0) becomes 1, its second value, a square cap or bevel join, becomes 2, and flat
    // caps or mitred joins become 0.
    auto mapCode = [](ULONG v) -> BYTE { return v == 0 ? 1 : (v == 1 ? 2 : 0); };
    pRec->bCap = mapCode(pla->iEndCap);
    pRec->bJoin = mapCode(pla->iJoin);
    LONG w;
    if (bGeometric) {
        w = static_cast<LONG>(pla->elWidth.e);
        XFORML xf{};
        if (pxo != nullptr && XFORMOBJ_iGetXform(pxo, &xf) == GX_SCALE) {
            // Only a pure scaling transform changes the width, by its horizontal factor, in steps
            // of 1/256: width 10 at factor 1.5 gives 3840, and 3840 >> 8 is 15.
            double scaled = static_cast<double>(xf.eM11) * (static_cast<double>(w) * 256.0);
            w = static_cast<LONG>(static_cast<long long>(scaled) >> 8);
        }
    } else {
        w = pla->elWidth.l;
    }
    // A negative width is replaced by a default, 4 units at 300 dpi and 8 at other resolutions.
    if (w < 0) {
        w = pdev->Device.lResoH == 300 ? 4 : 8;
    }
    pRec->lWidth = w;
}

// Returns 0 after setting the null pen when pla is null, else 1. The colour space is written
// before the pen colour, which is given in one byte for grey and three for RGB.
LONG GrSelectPen(RDPDEV* pdev, LINEATTRS* pla, BRUSHOBJ* pbo, XFORMOBJ* pxo, DWORD dwPrintBlack) {
    BOOL bBlack = PrintBlackMode(pdev, dwPrintBlack);
    if (pla == nullptr) {
        XlWriteSetPenSource(pdev, nullptr, TRUE);
        return 0;
    }
    BOOL bGrey = GrIsGreyJob(pdev);
    XlWriteSetColorSpace(pdev, bGrey ? kGray : kRgb, nullptr, 0);
    GRPENRECORD rec;
    GrBuildPenRecord(pdev, pla, pxo, &rec);
    DWORD cr = 0;
    if (pbo != nullptr) {
        cr = pbo->iSolidColor;
        // A brush that is not solid lends the pen its first realized colour, since the pen takes a
        // single colour; without a realization the pen is black.
        if (cr == 0xFFFFFFFF) {
            GRREALBRUSH* prb = RealizedOf(pbo);
            cr = prb != nullptr ? prb->crFirst : 0;
        }
    }
    cr &= 0xFFFFFF;
    if (bGrey) {
        BYTE g = GreyOf(cr, bBlack);
        XlWriteSetPenSource(pdev, &g, FALSE);
    } else {
        BYTE rgb[3] = {static_cast<BYTE>(cr), static_cast<BYTE>(cr >> 8), static_cast<BYTE>(cr >> 16)};
        XlWriteSetPenSource(pdev, rgb, FALSE);
    }
    // A width beyond the protocol's 16 bits is limited to the widest pen.
    XlUpdatePenWidth(pdev, static_cast<WORD>(std::clamp<LONG>(rec.lWidth, 0, 0xFFFF)));
    XlUseRoundCap(pdev);
    XlUseRoundJoin(pdev);
    if (rec.cDash != 0) {
        WORD aw[GRPEN_MAXDASH];
        for (LONG i = 0; i < rec.cDash; ++i) {
            aw[i] = static_cast<WORD>(rec.alDash[i]);
        }
        XlSetLineDashStyle(pdev, 0, aw, static_cast<WORD>(rec.cDash));
    } else {
        // A solid pen sets an empty dash style explicitly, so the dashes of an earlier pen do not
        // carry over.
        XlSetLineDashStyle(pdev, 0, nullptr, 0);
    }
    return 1;
}
