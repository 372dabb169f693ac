// Compression choice and encoders.
#include "pclxl/xlcompress.h"

#include <cstring>

#include <emmintrin.h>

#include "pclxl/xlcompress_scan.h"
#include "pclxl/xlcore.h"

// Chooses how an image block is compressed and encodes its bytes, either as runs and literals or
// as differences from a seed row. The choice starts from the device's configured mode and falls
// back where the block's size, the JPEG sampling or the protocol version does not allow it. The
// general encoder entry points pass the level found by XlSimdLevel to a dispatcher, which picks a
// plain or a vector form. Callers provide the output space, as the encoders do not check it.
VOID XlChooseImageCompression(RDPDEV* pdev, const VOID* pvSurface, const POINTL* pptPos, LONG cx, LONG cy,
                              XLCOMPCHOICE* pChoice) {
    UNREFERENCED_PARAMETER(pvSurface);
    UNREFERENCED_PARAMETER(pptPos);
    if (pChoice == nullptr) {
        return;
    }
    // Set before the device is looked at, so a null pdev still leaves a complete choice.
    pChoice->nMode = XLCM_RLE;
    pChoice->bJpegQuality = 0;
    pChoice->bJpegSampling = 0;
    if (pdev == nullptr) {
        return;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    pChoice->nMode = xl->lCompressMode == -1 ? XLCM_RLE : xl->lCompressMode;
    if (pChoice->nMode == XLCM_JPEG) {
        pChoice->bJpegQuality = xl->bJpegQuality;
        pChoice->bJpegSampling = xl->bJpegSampling;
        LONG cxUnit = 0;
        LONG cyUnit = 0;
        switch (pChoice->bJpegSampling) {
        case 0:
            cxUnit = 16;
            cyUnit = 16;
            break;
        case 1:
            cxUnit = 16;
            cyUnit = 8;
            break;
        case 2:
            cxUnit = 8;
            cyUnit = 8;
            break;
        default:
            pChoice->nMode = XLCM_DELTAROW;
            break;
        }
        if (pChoice->nMode == XLCM_JPEG) {
            // A block smaller than one JPEG unit cannot use JPEG. With sampling 0, a 10 x 40 block
            // gets delta row, and a 1300 x 10 block gets run-length.
            if (cx < cxUnit || cy < cyUnit) {
                pChoice->nMode = cy >= cyUnit ? XLCM_DELTAROW : XLCM_RLE;
            }
            // Runs after the size test and replaces its result, so the run-length choice above
            // stands only for nCompressMode 5 or a width of at least 1280.
            if (info.nCompressMode != 5 && cx < 1280) {
                pChoice->nMode = XLCM_DELTAROW;
            }
        }
    }
    // Comes last because the steps above can themselves select delta row. Protocol 2.0 falls back
    // to run-length here, while 2.1 keeps delta row.
    if (pChoice->nMode == XLCM_DELTAROW && info.wProtocolMajor <= 2 && info.wProtocolMinor <= 0) {
        pChoice->nMode = XLCM_RLE;
    }
}

DWORD XlRleEncodePlain(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    if (pOut == nullptr || pIn == nullptr || cbIn == 0) {
        return 0;
    }
    DWORD o = 0;
    DWORD i = 0;
    while (i + 1 < cbIn) {
        BYTE b = pIn[i];
        // Caps each packet at 128 bytes, which keeps the control byte in range: 127 for the
        // longest literal and -127 for the longest repeat.
        DWORD dwEnd = cbIn < i + 128 ? cbIn : i + 128;
        if (pIn[i + 1] == b) {
            DWORD j = i + 1;
            while (j < dwEnd && pIn[j] == b) {
                j++;
            }
            DWORD cRun = j - i;
            // Repeats have a negative control byte and literals one of 0 or more. "A A A B"
            // becomes FE A 00 B.
            pOut[o++] = static_cast<BYTE>(1 - static_cast<LONG>(cRun));
            pOut[o++] = b;
            i = j;
        } else {
            DWORD j = i + 1;
            // Stops at the second byte of a repeated pair, so the literal includes the pair's
            // first byte.
            while (j < dwEnd && pIn[j] != pIn[j - 1]) {
                j++;
            }
            DWORD cLit = j - i;
            pOut[o++] = static_cast<BYTE>(cLit - 1);
            memcpy(pOut + o, pIn + i, cLit);
            o += cLit;
            i = j;
        }
    }
    // A single last byte has no neighbour to compare with and goes out as a literal of one.
    if (i + 1 == cbIn) {
        pOut[o++] = 0;
        pOut[o++] = pIn[i];
    }
    return o;
}

DWORD XlDeltaRowEncodeFirst(const BYTE* pRow, BYTE* pOut, DWORD cbRow) {
    DWORD o = 0;
    DWORD i = 0;
    for (; i + 8 <= cbRow; i += 8) {
        // The upper three bits hold the count less one, and the offset bits are 0 as nothing is
        // skipped. Ten bytes become E0 with eight bytes, then 20 with two.
        pOut[o++] = 0xE0;
        memcpy(pOut + o, pRow + i, 8);
        o += 8;
    }
    DWORD r = cbRow - i;
    if (r != 0) {
        pOut[o++] = static_cast<BYTE>((r - 1) << 5);
        memcpy(pOut + o, pRow + i, r);
        o += r;
    }
    return o;
}

namespace {

DWORD PutDeltaRun(BYTE* pOut, DWORD o, const BYTE* pRow, DWORD iStart, DWORD cBytes, DWORD dwOffset) {
    BYTE bCmd = static_cast<BYTE>((cBytes - 1) << 5);
    // The low five bits hold offsets up to 30; 31 says that more bytes follow. A byte below 255
    // ends them, so offset 31 gives 00 and offset 286 gives FF 00 after the command.
    if (dwOffset > 30) {
        pOut[o++] = bCmd | 31;
        DWORD dwRest = dwOffset - 31;
        while (dwRest >= 255) {
            pOut[o++] = 0xFF;
            dwRest -= 255;
        }
        pOut[o++] = static_cast<BYTE>(dwRest);
    } else {
        pOut[o++] = bCmd | static_cast<BYTE>(dwOffset);
    }
    memcpy(pOut + o, pRow + iStart, cBytes);
    return o + cBytes;
}

} // namespace

// Gathers changed bytes into runs of at most eight, each placed by its distance from the end of
// the run before. If only bytes 2 and 3 of a row differ, the output is 22 and those two bytes.
// Identical rows give 0 bytes.
DWORD XlDeltaRowEncodePlain(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    DWORD o = 0;
    DWORD dwLast = 0;
    DWORD cPending = 0;
    for (DWORD i = 0; i < cbRow; i++) {
        if (pRow[i] != pSeed[i]) {
            cPending++;
            if (cPending == 8) {
                o = PutDeltaRun(pOut, o, pRow, i - 7, 8, (i - 7) - dwLast);
                dwLast = i + 1;
                cPending = 0;
            }
        } else if (cPending != 0) {
            o = PutDeltaRun(pOut, o, pRow, i - cPending, cPending, (i - cPending) - dwLast);
            dwLast = i;
            cPending = 0;
        }
    }
    // A run that reaches the end of the row meets no equal byte to close it.
    if (cPending != 0) {
        o = PutDeltaRun(pOut, o, pRow, cbRow - cPending, cPending, (cbRow - cPending) - dwLast);
    }
    return o;
}

namespace {

struct CmpSse2 {
    // Bit k of the result is set when a[k] equals b[k]. All 64 bytes at both addresses are read,
    // so they must exist.
    static uint64_t Eq64(const BYTE* a, const BYTE* b) {
        uint64_t m = 0;
        for (int k = 0; k < 4; k++) {
            __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * k));
            __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
            m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(va, vb))))
                 << (16 * k);
        }
        return m;
    }
};

XLSIMD DetectSimd() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? XLSIMD_AVX2 : XLSIMD_SSE2;
}

} // namespace

DWORD XlRleEncodeSse2(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    return xlscan::RleEncode<CmpSse2>(pOut, pIn, cbIn);
}

DWORD XlDeltaRowEncodeSse2(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    return xlscan::DeltaRowEncode<CmpSse2>(pRow, pSeed, pOut, cbRow);
}

XLSIMD XlSimdLevel() {
    // Detected on the first call and kept, since the encoders ask for it on every call.
    static const XLSIMD level = DetectSimd();
    return level;
}

DWORD XlRleEncodeAt(XLSIMD level, BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    switch (level) {
    case XLSIMD_AVX2:
        return XlRleEncodeAvx2(pOut, pIn, cbIn);
    case XLSIMD_SSE2:
        return XlRleEncodeSse2(pOut, pIn, cbIn);
    default:
        return XlRleEncodePlain(pOut, pIn, cbIn);
    }
}

DWORD XlDeltaRowEncodeAt(XLSIMD level, const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    switch (level) {
    case XLSIMD_AVX2:
        return XlDeltaRowEncodeAvx2(pRow, pSeed, pOut, cbRow);
    case XLSIMD_SSE2:
        return XlDeltaRowEncodeSse2(pRow, pSeed, pOut, cbRow);
    default:
        return XlDeltaRowEncodePlain(pRow, pSeed, pOut, cbRow);
    }
}

DWORD XlRleEncode(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    return XlRleEncodeAt(XlSimdLevel(), pOut, pIn, cbIn);
}

DWORD XlDeltaRowEncode(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    return XlDeltaRowEncodeAt(XlSimdLevel(), pRow, pSeed, pOut, cbRow);
}
