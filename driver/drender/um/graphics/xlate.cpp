// Colour translation of source bitmaps: classes, rows to red-green-blue, bit shifts, grey bitmaps.
#include <algorithm>

#include <immintrin.h>

#include <drvrecords.h>

#include "graphics/graphics.h"
#include "render/description.h"

// Converts source pixels to red-green-blue bytes or grey levels and answers questions about the
// job's colour and overlay settings. GrClassifyXlate probes a translation once, and its class lets
// the row writer and the grey converter move bytes directly instead of calling GrTranslatePixel
// for each pixel. The class must therefore come from the same translation and depth as the rows it
// is used for. Results carry red in the low byte, then green, then blue. The settings functions at
// the end read the job's device mode afresh on each call.
DWORD GrTranslatePixel(XLATEOBJ* pxlo, DWORD cBitsPerPixel, DWORD dwPixel) {
    if (pxlo != nullptr) {
        return XLATEOBJ_iXlate(pxlo, dwPixel);
    }
    if (cBitsPerPixel == 16) {
        // Without a translation, a 16-bit pixel is read as three five-bit channels with red
        // lowest, and the top bit is ignored. Multiplying by 8 makes the largest level 248, so
        // 0x7FFF gives 0xF8F8F8.
        DWORD r = (dwPixel & 0x1F) * 8;
        DWORD g = ((dwPixel >> 5) & 0x1F) * 8;
        DWORD b = ((dwPixel >> 10) & 0x1F) * 8;
        return r | (g << 8) | (b << 16);
    }
    return dwPixel;
}

// The tests run from cheapest to dearest: a missing translation, low depths, gradients and 16-bit
// pixels are settled before any probe is made.
DWORD GrClassifyXlate(XLATEOBJ* pxlo, DWORD cBitsPerPixel, BOOL bGradient) {
    if (pxlo == nullptr || cBitsPerPixel < 16) {
        return GRXLATE_COPY;
    }
    if (cBitsPerPixel == 32 && bGradient) {
        return GRXLATE_GRADIENT;
    }
    if (cBitsPerPixel == 16) {
        return GRXLATE_EACH;
    }
    // Each probe fills one byte of the pixel, so the four results show where each channel lands.
    // The fourth byte must translate to 0, or the shortcuts that drop it would lose something.
    ULONG a = XLATEOBJ_iXlate(pxlo, 0x000000FF);
    ULONG b = XLATEOBJ_iXlate(pxlo, 0x0000FF00);
    ULONG c = XLATEOBJ_iXlate(pxlo, 0x00FF0000);
    ULONG d = XLATEOBJ_iXlate(pxlo, 0xFF000000);
    if (a == 0xFF && b == 0xFF00 && c == 0xFF0000 && d == 0) {
        // With the channels unchanged, 24-bit pixels are already in output form, while 32-bit ones
        // still need their fourth byte dropped.
        return cBitsPerPixel == 24 ? GRXLATE_COPY : GRXLATE_FIRST3;
    }
    if (a == 0xFF0000 && b == 0xFF00 && c == 0xFF && d == 0) {
        return GRXLATE_EACH | GRXLATE_SWAPRB;
    }
    return GRXLATE_EACH;
}

namespace {

BOOL HasAvx2() {
    // The processor is asked once and the answer is kept, so the test costs little on every row.
    static const BOOL fAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? TRUE : FALSE;
    }();
    return fAvx2;
}

// The byte moves of GrRowToRgbPlain for 24-bit pixels with red and blue exchanged, and for 32-bit pixels
// exchanged or cut to their first three bytes, sixteen bytes at a time. Each step reads and writes 16
// bytes and keeps 15 (24-bit) or 12 (32-bit), so steps stop where 16 bytes would pass either row's end;
// returns the pixels done (the plain loop does the rest).
__attribute__((target("avx2"))) DWORD ShuffleRowAvx2(const BYTE* pSrc, BYTE* pDst, DWORD cPixels,
                                                     DWORD cBitsPerPixel, BOOL bSwap) {
    DWORD i = 0;
    if (cBitsPerPixel == 24) {
        // The last index keeps byte 15 in place; it belongs to the sixth pixel and is written
        // again by the next step or by the plain loop.
        const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        // Five pixels are finished per step, but six (18 bytes) must remain for the 16-byte read
        // and write. With 11 pixels, steps run at 0 and 5, and one pixel is left for the plain
        // loop.
        for (; i + 6 <= cPixels; i += 5) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 3 * static_cast<size_t>(i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 3 * static_cast<size_t>(i)),
                             _mm_shuffle_epi8(v, order));
        }
        return i;
    }
    // An index of -1 writes a zero byte; those four bytes are overwritten by the pixels that come
    // next.
    const __m128i order = bSwap ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                                : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Sixteen bytes are only four source pixels but reach into the sixth output pixel, so six must
    // remain here too. With 10 pixels, steps run at 0 and 4 and the result is 8.
    for (; i + 6 <= cPixels; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 4 * static_cast<size_t>(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 3 * static_cast<size_t>(i)),
                         _mm_shuffle_epi8(v, order));
    }
    return i;
}

} // namespace

VOID GrRowToRgb(const BYTE* pSrc, BYTE* pDst, XLATEOBJ* pxlo, DWORD dwClass, DWORD cBitsPerPixel,
                DWORD cPixels) {
    const BOOL bSwap = (dwClass & GRXLATE_SWAPRB) != 0;
    // True only where the plain loop would also just move bytes, so both ways give the same row.
    // 16-bit pixels never qualify, as their channels are not whole bytes.
    const BOOL bMoves = (bSwap && (cBitsPerPixel == 24 || cBitsPerPixel == 32)) ||
                        (cBitsPerPixel == 32 && (dwClass & GRXLATE_FIRST3) != 0);
    if (bMoves && HasAvx2()) {
        const DWORD done = ShuffleRowAvx2(pSrc, pDst, cPixels, cBitsPerPixel, bSwap);
        // Source and destination advance by different pixel sizes, so that the plain loop carries
        // on at the first unfinished pixel. For rows under six pixels nothing is done yet and it
        // handles the whole row.
        pSrc += static_cast<size_t>(done) * (cBitsPerPixel / 8);
        pDst += static_cast<size_t>(done) * 3;
        cPixels -= done;
    }
    GrRowToRgbPlain(pSrc, pDst, pxlo, dwClass, cBitsPerPixel, cPixels);
}

VOID GrRowToRgbPlain(const BYTE* pSrc, BYTE* pDst, XLATEOBJ* pxlo, DWORD dwClass, DWORD cBitsPerPixel,
                     DWORD cPixels) {
    for (DWORD i = 0; i < cPixels; ++i) {
        DWORD c;
        // The depth is tested before the class, because the exchange below works on whole bytes.
        // Any depth other than 16 and 24 that reaches the last branch is read as four bytes.
        if (cBitsPerPixel == 16) {
            c = GrTranslatePixel(pxlo, 16, pSrc[0] | (pSrc[1] << 8));
            pSrc += 2;
        } else if ((dwClass & GRXLATE_SWAPRB) != 0) {
            pDst[0] = pSrc[2];
            pDst[1] = pSrc[1];
            pDst[2] = pSrc[0];
            pDst += 3;
            pSrc += cBitsPerPixel / 8;
            continue;
        } else if (cBitsPerPixel == 32 && (dwClass & GRXLATE_FIRST3) != 0) {
            pDst[0] = pSrc[0];
            pDst[1] = pSrc[1];
            pDst[2] = pSrc[2];
            pDst += 3;
            pSrc += 4;
            continue;
        } else if (cBitsPerPixel == 24) {
            c = GrTranslatePixel(pxlo, 24, pSrc[0] | (pSrc[1] << 8) | (pSrc[2] << 16));
            pSrc += 3;
        } else {
            // The cast matters for the top byte: a BYTE is promoted to signed int, and values from
            // 0x80 would be shifted into the sign bit.
            c = GrTranslatePixel(
                pxlo, 32, pSrc[0] | (pSrc[1] << 8) | (pSrc[2] << 16) | (static_cast<DWORD>(pSrc[3]) << 24));
            pSrc += 4;
        }
        pDst[0] = static_cast<BYTE>(c);
        pDst[1] = static_cast<BYTE>(c >> 8);
        pDst[2] = static_cast<BYTE>(c >> 16);
        pDst += 3;
    }
}

namespace {

// The byte of each of 16 pixels (3 bytes each) at offset k, gathered from the 16-byte part `part` (0, 1
// or 2) of the 48 bytes: shuffle indices, -1 where the byte lies in another part.
struct GatherMasks {
    alignas(16) signed char m[3][3][16]; // [offset][part][pixel]
};

constexpr GatherMasks MakeGatherMasks() {
    GatherMasks g{};
    for (int k = 0; k < 3; ++k) {
        for (int part = 0; part < 3; ++part) {
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + k - 16 * part;
                g.m[k][part][i] = static_cast<signed char>(at >= 0 && at < 16 ? at : -1);
            }
        }
    }
    return g;
}

constexpr GatherMasks kGather = MakeGatherMasks();

__attribute__((target("avx2"))) inline __m128i GatherOffset(__m128i a, __m128i b, __m128i c, int k) {
    const auto* m = kGather.m[k];
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(a, _mm_load_si128(reinterpret_cast<const __m128i*>(m[0]))),
                     _mm_shuffle_epi8(b, _mm_load_si128(reinterpret_cast<const __m128i*>(m[1])))),
        _mm_shuffle_epi8(c, _mm_load_si128(reinterpret_cast<const __m128i*>(m[2]))));
}

// Sixteen pixels per step: the weighted sum in 16-bit lanes (at most 25,500), divided by 100 as
// (sum * 5243) >> 19, which is exact below 43,690. Reads exactly the 48 bytes of each step; returns the
// pixels done.
__attribute__((target("avx2"))) DWORD GreyRow24Avx2(const BYTE* pSrc, BYTE* pDst, DWORD cPixels, DWORD iRed,
                                                    BOOL bBlack) {
    const __m256i w0 = _mm256_set1_epi16(iRed == 0 ? 30 : 11);
    const __m256i w1 = _mm256_set1_epi16(59);
    const __m256i w2 = _mm256_set1_epi16(iRed == 0 ? 11 : 30);
    const __m256i reciprocal = _mm256_set1_epi16(5243);
    const __m128i white = _mm_set1_epi8(-1);
    DWORD i = 0;
    for (; i + 16 <= cPixels; i += 16) {
        const BYTE* p = pSrc + 3 * static_cast<size_t>(i);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m256i c0 = _mm256_cvtepu8_epi16(GatherOffset(a, b, c, 0));
        const __m256i c1 = _mm256_cvtepu8_epi16(GatherOffset(a, b, c, 1));
        const __m256i c2 = _mm256_cvtepu8_epi16(GatherOffset(a, b, c, 2));
        const __m256i sum =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c0, w0), _mm256_mullo_epi16(c1, w1)),
                             _mm256_mullo_epi16(c2, w2));
        const __m256i level = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 3);
        __m128i out = _mm_packus_epi16(_mm256_castsi256_si128(level), _mm256_extracti128_si256(level, 1));
        if (bBlack) {
            out = _mm_cmpeq_epi8(out, white);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), out);
    }
    return i;
}

} // namespace

VOID GrGreyRow24(const BYTE* pSrc, BYTE* pDst, DWORD cPixels, DWORD iRed, BOOL bBlack) {
    if (HasAvx2()) {
        const DWORD done = GreyRow24Avx2(pSrc, pDst, cPixels, iRed, bBlack);
        pSrc += 3 * static_cast<size_t>(done);
        pDst += done;
        cPixels -= done;
    }
    GrGreyRow24Plain(pSrc, pDst, cPixels, iRed, bBlack);
}

VOID GrGreyRow24Plain(const BYTE* pSrc, BYTE* pDst, DWORD cPixels, DWORD iRed, BOOL bBlack) {
    const DWORD iBlue = 2 - iRed;
    for (DWORD i = 0; i < cPixels; ++i, pSrc += 3) {
        const BYTE g = static_cast<BYTE>((30u * pSrc[iRed] + 59u * pSrc[1] + 11u * pSrc[iBlue]) / 100u);
        pDst[i] = bBlack ? (g == 255 ? 255 : 0) : g;
    }
}

// Moves a row of bits left by nShift (0 to 7), so that bit nShift of the source becomes the first
// bit of the output.
VOID GrShiftRowBits(const BYTE* pSrc, BYTE* pDst, LONG cBits, DWORD nShift) {
    LONG k = 0;
    // The following source byte is read only while bits are wanted from it. With nShift 3 and 10
    // bits, the first output byte joins two source bytes, and the 2 bits left come from the second
    // alone in the final step.
    while (cBits > static_cast<LONG>(8 - nShift)) {
        pDst[k] = static_cast<BYTE>((pSrc[k] << nShift) | (pSrc[k + 1] >> (8 - nShift)));
        ++k;
        cBits -= 8;
    }
    if (cBits > 0) {
        pDst[k] = static_cast<BYTE>(pSrc[k] << nShift);
    }
}

namespace {

LONG ConvertToGrey(SURFOBJ* psoSrc, LONG cx, LONG cy, const POINTL* pptOrg, XLATEOBJ* pxlo, SURFOBJ* psoDst,
                   BOOL bBlack) {
    LONG x = pptOrg != nullptr ? pptOrg->x : 0;
    LONG y = pptOrg != nullptr ? pptOrg->y : 0;
    if (x < 0) {
        cx += x;
        x = 0;
    }
    if (y < 0) {
        cy += y;
        y = 0;
    }
    cx = std::min(cx, psoSrc->sizlBitmap.cx - x);
    cy = std::min(cy, psoSrc->sizlBitmap.cy - y);
    // The destination holds the source's size; a smaller one takes what fits.
    cx = std::min(cx, psoDst->sizlBitmap.cx - x);
    cy = std::min(cy, psoDst->sizlBitmap.cy - y);
    DWORD bpp = GrFormatBits(psoSrc->iBitmapFormat);
    if (cx < 1 || cy < 1 || bpp < 16) {
        return 0;
    }
    DWORD cb = bpp / 8;
    const BYTE* pRow =
        static_cast<const BYTE*>(psoSrc->pvScan0) + y * psoSrc->lDelta + x * static_cast<LONG>(cb);
    BYTE* pOut = static_cast<BYTE*>(psoDst->pvScan0) + y * psoDst->lDelta + x;
    // 24-bit pixels whose translation keeps or exchanges the channel bytes (as the row writer classes
    // them): the grey level from the bytes themselves, without a translation call per pixel.
    if (bpp == 24) {
        const DWORD dwClass = GrClassifyXlate(pxlo, 24, FALSE);
        const int iRed = dwClass == GRXLATE_COPY ? 0 : (dwClass == (GRXLATE_EACH | GRXLATE_SWAPRB) ? 2 : -1);
        if (iRed >= 0) {
            for (LONG r = 0; r < cy; ++r) {
                GrGreyRow24(pRow, pOut, static_cast<DWORD>(cx), static_cast<DWORD>(iRed), bBlack);
                pRow += psoSrc->lDelta;
                pOut += psoDst->lDelta;
            }
            return 1;
        }
    }
    for (LONG r = 0; r < cy; ++r) {
        const BYTE* p = pRow;
        for (LONG i = 0; i < cx; ++i, p += cb) {
            DWORD v = p[0] | (p[1] << 8);
            if (cb >= 3) {
                v |= static_cast<DWORD>(p[2]) << 16;
            }
            if (cb == 4) {
                v |= static_cast<DWORD>(p[3]) << 24;
            }
            DWORD c = GrTranslatePixel(pxlo, bpp, v);
            BYTE g = RdGrayLevel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
            pOut[i] = bBlack ? (g == 255 ? 255 : 0) : g;
        }
        pRow += psoSrc->lDelta;
        pOut += psoDst->lDelta;
    }
    return 1;
}

} // namespace

LONG GrGreyBitmap(RDPDEV* pdev, SURFOBJ* psoSrc, LONG cx, LONG cy, const POINTL* pptOrg, XLATEOBJ* pxlo,
                  SURFOBJ* psoDst) {
    UNREFERENCED_PARAMETER(pdev);
    return ConvertToGrey(psoSrc, cx, cy, pptOrg, pxlo, psoDst, FALSE);
}

LONG GrPrintBlackBitmap(RDPDEV* pdev, SURFOBJ* psoSrc, LONG cx, LONG cy, const POINTL* pptOrg, XLATEOBJ* pxlo,
                        SURFOBJ* psoDst) {
    UNREFERENCED_PARAMETER(pdev);
    return ConvertToGrey(psoSrc, cx, cy, pptOrg, pxlo, psoDst, TRUE);
}

// ---- Rules of the job ---------------------------------------------------------------------------------

namespace {
const OEMDEV& Oem(RDPDEV* pdev) {
    return RdGetJobDevmode(pdev)->DrvDevMode.OemDev;
}
} // namespace

BOOL GrIsGreyJob(RDPDEV* pdev) {
    return Oem(pdev).nColorMode == 1;
}

BOOL GrOrdinaryPrintBlack(RDPDEV* pdev) {
    const OEMDEV& o = Oem(pdev);
    return o.bPrintBlack != 0 && o.nPrintBlack == 1 && pdev->Xl.bWatermarkDrawing == 0;
}

BOOL GrGradientPrintBlack(RDPDEV* pdev) {
    const OEMDEV& o = Oem(pdev);
    if (o.bPrintBlack == 0 || pdev->Xl.bWatermarkDrawing != 0) {
        return FALSE;
    }
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    // Without device data the type is 0, which matches neither test below, so the overlay settings
    // then have no influence.
    INT nDlg = pCmn != nullptr ? pCmn->Feature.nOverlay_DlgType : 0;
    BOOL bMakingForm = (nDlg == 1 && o.bCreateForm) ||
                       (nDlg == 2 && (o.nOverlay_Switch_op == 1 || o.nOverlay_Switch_op == 4));
    BOOL bOverlay = (nDlg == 1 && o.bOverlay) || (nDlg == 2 && o.nOverlay_Switch_op == 2);
    return !bMakingForm && !bOverlay;
}

BOOL GrVectorAreaConditions(RDPDEV* pdev, BOOL bOverlay4) {
    const OEMDEV& o = Oem(pdev);
    // The switch value 4 rules the job out only when the caller asks for it through bOverlay4; the
    // value 1 always does.
    return RdGetJobDevmode(pdev)->DevDMode.DevOption.nEmfSpool == 0 && !o.bCreateForm &&
           o.nOverlay_Switch_op != 1 && !(bOverlay4 && o.nOverlay_Switch_op == 4) && o.bChkBlankRatio;
}
