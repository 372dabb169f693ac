// Vector kernels: colour conversion and a copy past the cache (SSE2, always present on x86-64); the whole
// MCU fetch, the forward DCT with quantisation and the block coder's AC view (AVX2 with its bit
// instructions, chosen at run time). Each gives exactly the results of its scalar form.
#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "jpegint.h"

namespace jpeg {

BOOL JpegCpuHasAvx2() {
    static const BOOL fHas = [] {
        __builtin_cpu_init();
        // LZCNT is bit 5 of ECX of the extended leaf 0x80000001 (asked directly: not every compiler's
        // feature check knows it).
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool fLzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5)) != 0;
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                       __builtin_cpu_supports("bmi2") && fLzcnt
                   ? TRUE
                   : FALSE;
    }();
    return fHas;
}

void JpegCopyStreamingSse2(LPBYTE pbDst, const BYTE* pbSrc, size_t cb) {
    const size_t cbHead = std::min(cb, static_cast<size_t>(-reinterpret_cast<uintptr_t>(pbDst) & 15));
    std::memcpy(pbDst, pbSrc, cbHead);
    size_t i = cbHead;
    for (; i + 64 <= cb; i += 64) {
        for (size_t j = 0; j < 64; j += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(pbDst + i + j),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbSrc + i + j)));
        }
    }
    _mm_sfence();
    std::memcpy(pbDst + i, pbSrc + i, cb - i);
}

// Y = (77R + 150G + 29B + 128) >> 8 stays below 65,536 and is computed in unsigned 16-bit lanes.
// For Cb the term 128B is split as 256(B >> 1) + 128(B & 1), so that
//   Cb = (B >> 1) + ((128(B & 1) - 43R - 85G + 128) >> 8) + 128
// where the inner sum lies in -32,512 ... 256 and fits signed 16-bit lanes; Cr likewise with R.
// The result lies in 1 ... 256 and the unsigned saturating pack does the clamp to 255.
namespace {

// Converts eight pixels held as 16-bit lanes.
inline void Convert8(__m128i r, __m128i g, __m128i b, __m128i* y, __m128i* cb, __m128i* cr) {
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i kOne = _mm_set1_epi16(1);
    __m128i t =
        _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(77)), _mm_mullo_epi16(g, _mm_set1_epi16(150)));
    t = _mm_add_epi16(t, _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(29)), k128));
    *y = _mm_srli_epi16(t, 8);
    __m128i w = _mm_add_epi16(_mm_slli_epi16(_mm_and_si128(b, kOne), 7), k128);
    w = _mm_sub_epi16(
        w, _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(43)), _mm_mullo_epi16(g, _mm_set1_epi16(85))));
    *cb = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(b, 1), _mm_srai_epi16(w, 8)), k128);
    w = _mm_add_epi16(_mm_slli_epi16(_mm_and_si128(r, kOne), 7), k128);
    w = _mm_sub_epi16(
        w, _mm_add_epi16(_mm_mullo_epi16(g, _mm_set1_epi16(107)), _mm_mullo_epi16(b, _mm_set1_epi16(21))));
    *cr = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(r, 1), _mm_srai_epi16(w, 8)), k128);
}

} // namespace

void JpegConvertSse2(const WORD* pwR, const WORD* pwG, const WORD* pwB, DWORD cPixels, LPBYTE pbY,
                     LPBYTE pbCb, LPBYTE pbCr) {
    DWORD i = 0;
    for (; i + 16 <= cPixels; i += 16) {
        __m128i y0, cb0, cr0, y1, cb1, cr1;
        auto load = [](const WORD* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        Convert8(load(pwR + i), load(pwG + i), load(pwB + i), &y0, &cb0, &cr0);
        Convert8(load(pwR + i + 8), load(pwG + i + 8), load(pwB + i + 8), &y1, &cb1, &cr1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pbY + i), _mm_packus_epi16(y0, y1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pbCb + i), _mm_packus_epi16(cb0, cb1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pbCr + i), _mm_packus_epi16(cr0, cr1));
    }
    for (; i < cPixels; i++) {
        JpegConvertPixel(pwR[i], pwG[i], pwB[i], &pbY[i], &pbCb[i], &pbCr[i]);
    }
}

void JpegPackChromaSse2(BYTE bSampling, LPBYTE pbOut, const BYTE* pbPlane) {
    const __m128i kLow = _mm_set1_epi16(0x00FF);
    auto pairs = [&](const BYTE* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_add_epi16(_mm_and_si128(v, kLow), _mm_srli_epi16(v, 8));
    };
    for (DWORD y = 0; y < 8; y++) {
        __m128i s;
        if (bSampling == JPEG_SAMPLING_420) {
            s = _mm_srli_epi16(_mm_add_epi16(pairs(pbPlane + 32 * y), pairs(pbPlane + 32 * y + 16)), 2);
        } else {
            s = _mm_srli_epi16(pairs(pbPlane + 16 * y), 1);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pbOut + 8 * y), _mm_packus_epi16(s, s));
    }
}

namespace {

// pshufb control that puts byte (first + step * i - base) of a chunk of cbChunk bytes into 16-bit lane i,
// and zero into every lane whose byte lies outside the chunk.
struct SHUFMASK {
    alignas(16) signed char ab[16];
};
constexpr SHUFMASK PickLanes(int first, int step, int base, int cbChunk) {
    SHUFMASK m{};
    for (int i = 0; i < 8; i++) {
        const int at = first + step * i - base;
        m.ab[2 * i] = static_cast<signed char>(at >= 0 && at < cbChunk ? at : -128);
        m.ab[2 * i + 1] = -128;
    }
    return m;
}

JPEG_AVX2 inline __m128i Pick(__m128i chunk, const SHUFMASK& m) {
    return _mm_shuffle_epi8(chunk, _mm_load_si128(reinterpret_cast<const __m128i*>(m.ab)));
}

// Eight source pixels as 16-bit R, G, B lanes (8-bit values); reads exactly the pixels' bytes.
template <JPEGFETCH F> JPEG_AVX2 inline void Load8(const BYTE* pb, __m128i* r, __m128i* g, __m128i* b) {
    if constexpr (F == JPEG_FETCH_RGB16 || F == JPEG_FETCH_BGR16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i k5 = _mm_set1_epi16(0x1F);
        const __m128i lo = _mm_slli_epi16(_mm_and_si128(v, k5), 3);
        const __m128i mid = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(v, 5), k5), 3);
        const __m128i hi = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(v, 10), k5), 3);
        *g = mid;
        *r = F == JPEG_FETCH_BGR16 ? hi : lo;
        *b = F == JPEG_FETCH_BGR16 ? lo : hi;
    } else {
        constexpr int kStep = (F == JPEG_FETCH_RGB24 || F == JPEG_FETCH_BGR24) ? 3 : 4;
        constexpr bool kBlueFirst = F == JPEG_FETCH_BGR24 || F == JPEG_FETCH_BGR32;
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i c1 = kStep == 3 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + 16))
                                      : _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16));
        static constexpr SHUFMASK kMasks[3][2] = {
            {PickLanes(0, kStep, 0, 16), PickLanes(0, kStep, 16, kStep == 3 ? 8 : 16)},
            {PickLanes(1, kStep, 0, 16), PickLanes(1, kStep, 16, kStep == 3 ? 8 : 16)},
            {PickLanes(2, kStep, 0, 16), PickLanes(2, kStep, 16, kStep == 3 ? 8 : 16)},
        };
        const __m128i ch0 = _mm_or_si128(Pick(c0, kMasks[0][0]), Pick(c1, kMasks[0][1]));
        const __m128i ch1 = _mm_or_si128(Pick(c0, kMasks[1][0]), Pick(c1, kMasks[1][1]));
        const __m128i ch2 = _mm_or_si128(Pick(c0, kMasks[2][0]), Pick(c1, kMasks[2][1]));
        *g = ch1;
        *r = kBlueFirst ? ch2 : ch0;
        *b = kBlueFirst ? ch0 : ch2;
    }
}

template <JPEGFETCH F>
JPEG_AVX2 inline void FetchRow(const BYTE* pbSrc, DWORD cPixels, LPBYTE pbY0, LPBYTE pbY1, LPBYTE pbCb,
                               LPBYTE pbCr) {
    constexpr DWORD cbPixel = JpegBytesPerPixel(F);
    __m128i r, g, b, y0, cb0, cr0;
    Load8<F>(pbSrc, &r, &g, &b);
    Convert8(r, g, b, &y0, &cb0, &cr0);
    if (cPixels == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pbY0), _mm_packus_epi16(y0, y0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pbCb), _mm_packus_epi16(cb0, cb0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pbCr), _mm_packus_epi16(cr0, cr0));
        return;
    }
    __m128i y1, cb1, cr1;
    Load8<F>(pbSrc + 8 * cbPixel, &r, &g, &b);
    Convert8(r, g, b, &y1, &cb1, &cr1);
    const __m128i y = _mm_packus_epi16(y0, y1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pbY0), y);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pbY1), _mm_unpackhi_epi64(y, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbCb), _mm_packus_epi16(cb0, cb1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbCr), _mm_packus_epi16(cr0, cr1));
}

} // namespace

JPEG_AVX2 void JpegFetchRowAvx2(JPEGFETCH eFetch, const BYTE* pbSrc, DWORD cPixels, LPBYTE pbY0, LPBYTE pbY1,
                                LPBYTE pbCb, LPBYTE pbCr) {
    switch (eFetch) {
    case JPEG_FETCH_RGB16:
        return FetchRow<JPEG_FETCH_RGB16>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_BGR16:
        return FetchRow<JPEG_FETCH_BGR16>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_RGB24:
        return FetchRow<JPEG_FETCH_RGB24>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_BGR24:
        return FetchRow<JPEG_FETCH_BGR24>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_RGB32:
        return FetchRow<JPEG_FETCH_RGB32>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_BGR32:
        return FetchRow<JPEG_FETCH_BGR32>(pbSrc, cPixels, pbY0, pbY1, pbCb, pbCr);
    case JPEG_FETCH_GREY8:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Whole MCUs: sixteen pixels per conversion in 256-bit lanes (two runs of eight, one per 128-bit half),
// luminance stored straight into its blocks and chroma averaged before it is packed to bytes.

namespace {

// Eight pixels at p0 into the low half and eight at p1 into the high half, as 16-bit R, G, B lanes;
// reads exactly the pixels' bytes.
JPEG_AVX2 inline __m128i Load128(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
JPEG_AVX2 inline __m256i Halves(__m128i lo, __m128i hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
JPEG_AVX2 inline __m256i Pick2(__m256i chunk, const SHUFMASK& m) {
    return _mm256_shuffle_epi8(
        chunk, _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m.ab))));
}

// Eight pixels at p0 into the low half and eight at p1 into the high half, as 16-bit R, G, B lanes;
// reads exactly the pixels' bytes.
template <JPEGFETCH F>
JPEG_AVX2 inline void Load16(const BYTE* p0, const BYTE* p1, __m256i* r, __m256i* g, __m256i* b) {
    if constexpr (F == JPEG_FETCH_RGB16 || F == JPEG_FETCH_BGR16) {
        const __m256i v = Halves(Load128(p0), Load128(p1));
        const __m256i k5 = _mm256_set1_epi16(0x1F);
        const __m256i lo = _mm256_slli_epi16(_mm256_and_si256(v, k5), 3);
        const __m256i mid = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(v, 5), k5), 3);
        const __m256i hi = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(v, 10), k5), 3);
        *g = mid;
        *r = F == JPEG_FETCH_BGR16 ? hi : lo;
        *b = F == JPEG_FETCH_BGR16 ? lo : hi;
    } else {
        constexpr int kStep = (F == JPEG_FETCH_RGB24 || F == JPEG_FETCH_BGR24) ? 3 : 4;
        constexpr bool kBlueFirst = F == JPEG_FETCH_BGR24 || F == JPEG_FETCH_BGR32;
        const __m256i c0 = Halves(Load128(p0), Load128(p1));
        const __m256i c1 = kStep == 3 ? Halves(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + 16)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + 16)))
                                      : Halves(Load128(p0 + 16), Load128(p1 + 16));
        static constexpr SHUFMASK kMasks[3][2] = {
            {PickLanes(0, kStep, 0, 16), PickLanes(0, kStep, 16, kStep == 3 ? 8 : 16)},
            {PickLanes(1, kStep, 0, 16), PickLanes(1, kStep, 16, kStep == 3 ? 8 : 16)},
            {PickLanes(2, kStep, 0, 16), PickLanes(2, kStep, 16, kStep == 3 ? 8 : 16)},
        };
        const __m256i ch0 = _mm256_or_si256(Pick2(c0, kMasks[0][0]), Pick2(c1, kMasks[0][1]));
        const __m256i ch1 = _mm256_or_si256(Pick2(c0, kMasks[1][0]), Pick2(c1, kMasks[1][1]));
        const __m256i ch2 = _mm256_or_si256(Pick2(c0, kMasks[2][0]), Pick2(c1, kMasks[2][1]));
        *g = ch1;
        *r = kBlueFirst ? ch2 : ch0;
        *b = kBlueFirst ? ch0 : ch2;
    }
}

// Convert8 on sixteen lanes. Cb and Cr come out in 1 ... 256, not yet clamped.
JPEG_AVX2 inline void Convert16(__m256i r, __m256i g, __m256i b, __m256i* y, __m256i* cb, __m256i* cr) {
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i kOne = _mm256_set1_epi16(1);
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(77)),
                                 _mm256_mullo_epi16(g, _mm256_set1_epi16(150)));
    t = _mm256_add_epi16(t, _mm256_add_epi16(_mm256_mullo_epi16(b, _mm256_set1_epi16(29)), k128));
    *y = _mm256_srli_epi16(t, 8);
    __m256i w = _mm256_add_epi16(_mm256_slli_epi16(_mm256_and_si256(b, kOne), 7), k128);
    w = _mm256_sub_epi16(w, _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(43)),
                                             _mm256_mullo_epi16(g, _mm256_set1_epi16(85))));
    *cb = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(b, 1), _mm256_srai_epi16(w, 8)), k128);
    w = _mm256_add_epi16(_mm256_slli_epi16(_mm256_and_si256(r, kOne), 7), k128);
    w = _mm256_sub_epi16(w, _mm256_add_epi16(_mm256_mullo_epi16(g, _mm256_set1_epi16(107)),
                                             _mm256_mullo_epi16(b, _mm256_set1_epi16(21))));
    *cr = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(r, 1), _mm256_srai_epi16(w, 8)), k128);
}

JPEG_AVX2 inline void Store16(LPBYTE pb, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), v);
}
JPEG_AVX2 inline void Store32(LPBYTE pb, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pb), v);
}

// Four rows of eight chroma samples from two registers that each hold two rows' averages as 16-bit
// lanes (first row's samples 0-3, second row's 0-3 | first row's 4-7, second row's 4-7).
JPEG_AVX2 inline __m256i ChromaRows(__m256i a, __m256i b) {
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Row r of an MCU; the MCUs a few steps ahead in that row are asked for early (a prefetch never faults).
template <DWORD cbMcuRow> JPEG_AVX2 inline const BYTE* McuRow(const BYTE* pbTop, DWORD dwStride, DWORD r) {
    const BYTE* pb = pbTop - static_cast<size_t>(r) * dwStride;
    __builtin_prefetch(pb + kPrefetchAhead * cbMcuRow);
    __builtin_prefetch(pb + kPrefetchAhead * cbMcuRow + 63);
    return pb;
}

template <JPEGFETCH F, BYTE S> JPEG_AVX2 void FetchMcu(const BYTE* pbTop, DWORD dwStride, LPBYTE pbMcu) {
    constexpr DWORD cbPixel = JpegBytesPerPixel(F);
    constexpr DWORD cbMcuRow = (S == JPEG_SAMPLING_444 ? 8 : 16) * cbPixel;
    const __m256i k255 = _mm256_set1_epi16(255);
    __m256i y[4], cb[4], cr[4];
    if constexpr (S == JPEG_SAMPLING_444) {
        // Two rows per register; four rows at a time fill half of each block.
        for (DWORD r = 0; r < 8; r += 4) {
            for (DWORD i = 0; i < 2; i++) {
                __m256i rr, gg, bb;
                const BYTE* p0 = McuRow<cbMcuRow>(pbTop, dwStride, r + 2 * i);
                Load16<F>(p0, McuRow<cbMcuRow>(pbTop, dwStride, r + 2 * i + 1), &rr, &gg, &bb);
                Convert16(rr, gg, bb, &y[i], &cb[i], &cr[i]);
            }
            Store32(pbMcu + 8 * r, _mm256_permute4x64_epi64(_mm256_packus_epi16(y[0], y[1]), 0xD8));
            Store32(pbMcu + 64 + 8 * r, _mm256_permute4x64_epi64(_mm256_packus_epi16(cb[0], cb[1]), 0xD8));
            Store32(pbMcu + 128 + 8 * r, _mm256_permute4x64_epi64(_mm256_packus_epi16(cr[0], cr[1]), 0xD8));
        }
    } else {
        // Sixteen pixels per row, one register; rows in pairs give the two luminance blocks two rows each.
        constexpr DWORD kRows = S == JPEG_SAMPLING_420 ? 16 : 8;
        constexpr DWORD kGroup = S == JPEG_SAMPLING_420 ? 8 : 4; // source rows per four chroma rows
        LPBYTE pbCb = pbMcu + (S == JPEG_SAMPLING_420 ? 256 : 128);
        LPBYTE pbCr = pbCb + 64;
        for (DWORD r = 0; r < kRows; r += kGroup) {
            __m256i hcb[2], hcr[2];
            for (DWORD i = 0; i < 2; i++) {
                const DWORD a = r + i * kGroup / 2;
                const DWORD cPairs = S == JPEG_SAMPLING_420 ? 2 : 1;
                for (DWORD n = 0; n < 2 * cPairs; n++) {
                    __m256i rr, gg, bb;
                    const BYTE* pb = McuRow<cbMcuRow>(pbTop, dwStride, a + n);
                    Load16<F>(pb, pb + 8 * cbPixel, &rr, &gg, &bb);
                    Convert16(rr, gg, bb, &y[n], &cb[n], &cr[n]);
                    cb[n] = _mm256_min_epi16(cb[n], k255);
                    cr[n] = _mm256_min_epi16(cr[n], k255);
                }
                for (DWORD n = 0; n < 2 * cPairs; n += 2) {
                    const DWORD at = a + n;
                    const __m256i yy = _mm256_packus_epi16(y[n], y[n + 1]);
                    LPBYTE pbLeft = pbMcu + (at >> 3) * 128 + (at & 7) * 8;
                    Store16(pbLeft, _mm256_castsi256_si128(yy));
                    Store16(pbLeft + 64, _mm256_extracti128_si256(yy, 1));
                }
                if constexpr (S == JPEG_SAMPLING_420) {
                    hcb[i] = _mm256_srli_epi16(
                        _mm256_hadd_epi16(_mm256_add_epi16(cb[0], cb[1]), _mm256_add_epi16(cb[2], cb[3])), 2);
                    hcr[i] = _mm256_srli_epi16(
                        _mm256_hadd_epi16(_mm256_add_epi16(cr[0], cr[1]), _mm256_add_epi16(cr[2], cr[3])), 2);
                } else {
                    hcb[i] = _mm256_srli_epi16(_mm256_hadd_epi16(cb[0], cb[1]), 1);
                    hcr[i] = _mm256_srli_epi16(_mm256_hadd_epi16(cr[0], cr[1]), 1);
                }
            }
            const DWORD chromaRow = S == JPEG_SAMPLING_420 ? r / 2 : r;
            Store32(pbCb + 8 * chromaRow, ChromaRows(hcb[0], hcb[1]));
            Store32(pbCr + 8 * chromaRow, ChromaRows(hcr[0], hcr[1]));
        }
    }
}

template <JPEGFETCH F>
JPEG_AVX2 void FetchMcuOf(BYTE bSampling, const BYTE* pbTop, DWORD dwStride, LPBYTE pbMcu) {
    switch (bSampling) {
    case JPEG_SAMPLING_420:
        return FetchMcu<F, JPEG_SAMPLING_420>(pbTop, dwStride, pbMcu);
    case JPEG_SAMPLING_422:
        return FetchMcu<F, JPEG_SAMPLING_422>(pbTop, dwStride, pbMcu);
    default:
        return FetchMcu<F, JPEG_SAMPLING_444>(pbTop, dwStride, pbMcu);
    }
}

} // namespace

JPEG_AVX2 void JpegFetchMcuAvx2(JPEGFETCH eFetch, BYTE bSampling, const BYTE* pbTop, DWORD dwStride,
                                LPBYTE pbMcu) {
    switch (eFetch) {
    case JPEG_FETCH_RGB16:
        return FetchMcuOf<JPEG_FETCH_RGB16>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_BGR16:
        return FetchMcuOf<JPEG_FETCH_BGR16>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_RGB24:
        return FetchMcuOf<JPEG_FETCH_RGB24>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_BGR24:
        return FetchMcuOf<JPEG_FETCH_BGR24>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_RGB32:
        return FetchMcuOf<JPEG_FETCH_RGB32>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_BGR32:
        return FetchMcuOf<JPEG_FETCH_BGR32>(bSampling, pbTop, dwStride, pbMcu);
    case JPEG_FETCH_GREY8:
        break;
    }
}

namespace {

JPEG_AVX2 inline void Transpose8x8(__m256i* r) {
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Two 16-bit factors (lo for the low half of a lane, hi for the high half) as one broadcast constant.
JPEG_AVX2 inline __m256i Pair(int32_t lo, int32_t hi) {
    return _mm256_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF)));
}

// Lanes of a and b that fit 16 bits, side by side in each 32-bit lane (a low, b high), for madd.
JPEG_AVX2 inline __m256i Interleave(__m256i a, __m256i b) {
    return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
}

// The rounded shift that ends each product sum of a pass.
template <int kShift> JPEG_AVX2 inline __m256i Round(__m256i sum) {
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << (kShift - 1))), kShift);
}

// f4 tmp4 + f5 tmp5 + f6 tmp6 + f7 tmp7 from the interleaved pairs.
JPEG_AVX2 inline __m256i Sum(__m256i p45, __m256i p67, int32_t f4, int32_t f5, int32_t f6, int32_t f7) {
    return _mm256_add_epi32(_mm256_madd_epi16(p45, Pair(f4, f5)), _mm256_madd_epi16(p67, Pair(f6, f7)));
}

// One 8-point pass on eight lanes at once (d[k] holds input k of each lane), in place. Each output is
// the scalar form's sum multiplied out into one factor per input, which is the same integer, so the
// products run as 16-bit multiply-adds: every multiplied input fits 16 bits in both passes (samples
// less 128 are at most 128, row outputs at most 4,096, so the column pass's even differences stay
// within 16,384 and its odd ones within 8,192).
template <bool kRowPass> JPEG_AVX2 inline void Pass(__m256i* d) {
    constexpr int kShift = kRowPass ? 11 : 15;
    const __m256i tmp0 = _mm256_add_epi32(d[0], d[7]);
    const __m256i tmp7 = _mm256_sub_epi32(d[0], d[7]);
    const __m256i tmp1 = _mm256_add_epi32(d[1], d[6]);
    const __m256i tmp6 = _mm256_sub_epi32(d[1], d[6]);
    const __m256i tmp2 = _mm256_add_epi32(d[2], d[5]);
    const __m256i tmp5 = _mm256_sub_epi32(d[2], d[5]);
    const __m256i tmp3 = _mm256_add_epi32(d[3], d[4]);
    const __m256i tmp4 = _mm256_sub_epi32(d[3], d[4]);

    const __m256i tmp10 = _mm256_add_epi32(tmp0, tmp3);
    const __m256i tmp13 = _mm256_sub_epi32(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1, tmp2);
    const __m256i tmp12 = _mm256_sub_epi32(tmp1, tmp2);

    if constexpr (kRowPass) {
        d[0] = _mm256_slli_epi32(_mm256_add_epi32(tmp10, tmp11), 2);
        d[4] = _mm256_slli_epi32(_mm256_sub_epi32(tmp10, tmp11), 2);
    } else {
        const __m256i two = _mm256_set1_epi32(2);
        d[0] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(tmp10, tmp11), two), 2);
        d[4] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(tmp10, tmp11), two), 2);
    }
    // Even part: z1 = (tmp12 + tmp13) c1, d2 = z1 + tmp13 c2, d6 = z1 - tmp12 c3.
    const __m256i p1213 = Interleave(tmp12, tmp13);
    d[2] = Round<kShift>(_mm256_madd_epi16(p1213, Pair(FIX_0_541196100, FIX_0_541196100 + FIX_0_765366865)));
    d[6] = Round<kShift>(_mm256_madd_epi16(p1213, Pair(FIX_0_541196100 - FIX_1_847759065, FIX_0_541196100)));
    // Odd part: the rotations z1 to z5 folded into four factors per output.
    const __m256i p45 = Interleave(tmp4, tmp5);
    const __m256i p67 = Interleave(tmp6, tmp7);
    constexpr int32_t a = FIX_0_298631336, b = FIX_2_053119869, c = FIX_3_072711026, e = FIX_1_501321110;
    constexpr int32_t z1 = -FIX_0_899976223, z2 = -FIX_2_562915447, z3 = -FIX_1_961570560,
                      z4 = -FIX_0_390180644, z5 = FIX_1_175875602;
    // d7 = tmp4 a + z1 (tmp4 + tmp7) + z3 (tmp4 + tmp6) + z5 (tmp4 + tmp5 + tmp6 + tmp7), and so on.
    d[7] = Round<kShift>(Sum(p45, p67, a + z1 + z3 + z5, z5, z3 + z5, z1 + z5));
    d[5] = Round<kShift>(Sum(p45, p67, z5, b + z2 + z4 + z5, z2 + z5, z4 + z5));
    d[3] = Round<kShift>(Sum(p45, p67, z3 + z5, z2 + z5, c + z2 + z3 + z5, z5));
    d[1] = Round<kShift>(Sum(p45, p67, z1 + z5, z4 + z5, z5, e + z1 + z4 + z5));
}

} // namespace

// The quantiser divides t = |c| + d / 2 by d = 8e. As floor(t / 8e) = floor(floor(t / 8) / e), it takes
// x = t >> 3 and multiplies by m = 2^19 / e + 1: floor(x m / 2^19) = floor(x / e) whenever x e < 2^19,
// which holds since |c| stays below 8,200 (x below 1,160, e at most 255).
JPEG_AVX2 void JpegDctQuantAvx2(const BYTE* pbSamples, const JPEGQUANTTABLE* q, SHORT* psOut) {
    __m256i d[8];
    const __m256i k128 = _mm256_set1_epi32(128);
    for (int i = 0; i < 8; i++) {
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pbSamples + 8 * i));
        d[i] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(row), k128);
    }
    Transpose8x8(d); // d[k]: sample k of each row
    Pass<true>(d);   // d[k]: output k of each row
    Transpose8x8(d); // d[r]: row r of the row-pass output
    Pass<false>(d);  // d[u]: row u of the coefficients
    __m256i qv[8];
    for (int u = 0; u < 8; u++) {
        const __m256i c = d[u];
        const __m256i half = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->alHalf + 8 * u));
        const __m256i recip = _mm256_load_si256(reinterpret_cast<const __m256i*>(q->alRecip + 8 * u));
        const __m256i x = _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(c), half), 3);
        qv[u] = _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(x, recip), 19), c);
    }
    for (int u = 0; u < 8; u += 2) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(qv[u], qv[u + 1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(psOut + 8 * u), packed);
    }
}

// ---------------------------------------------------------------------------------------------------
// The block coder's view of the AC coefficients, gathered into zigzag order with byte shuffles: output
// groups 2p and 2p + 1 (zigzag 16p to 16p + 15, one per 128-bit half) are the OR of one shuffle of each
// natural row they take coefficients from, the row loaded into both halves.

namespace {

struct ZIGZAGMASKS {
    alignas(32) signed char ab[4][8][32]; // [pair][row]: lane i of each half from that row, or zero
    BYTE abRows[4];                       // the rows each pair of groups takes coefficients from
};

constexpr ZIGZAGMASKS MakeZigzagMasks() {
    ZIGZAGMASKS m{};
    for (int p = 0; p < 4; p++) {
        for (int r = 0; r < 8; r++) {
            for (int i = 0; i < 16; i++) {
                const int k = 16 * p + i;
                const int n = g_abJpegZigzag[k];
                const bool take = k != 0 && n / 8 == r; // the DC place stays zero
                m.ab[p][r][2 * i] = static_cast<signed char>(take ? 2 * (n % 8) : -128);
                m.ab[p][r][2 * i + 1] = static_cast<signed char>(take ? 2 * (n % 8) + 1 : -128);
                if (take) {
                    m.abRows[p] = static_cast<BYTE>(m.abRows[p] | (1 << r));
                }
            }
        }
    }
    return m;
}

constexpr ZIGZAGMASKS kZigzagMasks = MakeZigzagMasks();

} // namespace

// The category of each magnitude a is read from the exponent of a as a float (127 + floor(log2 a) for
// a >= 1); zero's exponent field is zero and saturates to category zero.
JPEG_AVX2 void JpegPrepareAcAvx2(const SHORT* psBlock, JPEGACBLOCK* ac) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi32(126);
    __m256i isZero[4];
    __m256i category[4];
#pragma GCC unroll 4
    for (int p = 0; p < 4; p++) {
        __m256i z = zero;
#pragma GCC unroll 8
        for (int r = 0; r < 8; r++) {
            if ((kZigzagMasks.abRows[p] >> r) & 1) {
                const __m256i row = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(psBlock + 8 * r)));
                const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(kZigzagMasks.ab[p][r]));
                z = _mm256_or_si256(z, _mm256_shuffle_epi8(row, m));
            }
        }
        const __m256i a = _mm256_abs_epi16(z);
        const __m256i lo = _mm256_unpacklo_epi16(a, zero);
        const __m256i hi = _mm256_unpackhi_epi16(a, zero);
        const __m256i cLo =
            _mm256_sub_epi32(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(lo)), 23), bias);
        const __m256i cHi =
            _mm256_sub_epi32(_mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(hi)), 23), bias);
        category[p] = _mm256_packs_epi32(cLo, cHi);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ac->asValue + 16 * p),
                           _mm256_add_epi16(z, _mm256_srai_epi16(z, 15)));
        isZero[p] = _mm256_cmpeq_epi16(z, zero);
    }
    uint64_t qwZero = 0;
    for (int p = 0; p < 4; p += 2) {
        // In-half packs leave the four groups' eight-byte runs as 2p, 2p+2, 2p+1, 2p+3; the permute
        // puts them in order.
        const __m256i zeros = _mm256_permute4x64_epi64(_mm256_packs_epi16(isZero[p], isZero[p + 1]), 0xD8);
        qwZero |= static_cast<uint64_t>(static_cast<DWORD>(_mm256_movemask_epi8(zeros))) << (16 * p);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ac->abCategory + 16 * p),
                           _mm256_permute4x64_epi64(_mm256_packus_epi16(category[p], category[p + 1]), 0xD8));
    }
    ac->qwNonZero = ~qwZero & ~uint64_t{1};
}

} // namespace jpeg
