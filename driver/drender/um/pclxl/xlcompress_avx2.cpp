// The run-length and delta-row encoders with AVX2 compares. This file alone is compiled for AVX2; its
// functions are called only when the processor has it (XlSimdLevel).
#include <immintrin.h>

#include "pclxl/xlcompress.h"
#include "pclxl/xlcompress_scan.h"

namespace {

struct CmpAvx2 {
    static uint64_t Eq64(const BYTE* a, const BYTE* b) {
        __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
        __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32));
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
        auto lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, b0)));
        auto hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a1, b1)));
        return static_cast<uint64_t>(lo) | static_cast<uint64_t>(hi) << 32;
    }
};

} // namespace

DWORD XlRleEncodeAvx2(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    return xlscan::RleEncode<CmpAvx2>(pOut, pIn, cbIn);
}

DWORD XlDeltaRowEncodeAvx2(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    return xlscan::DeltaRowEncode<CmpAvx2>(pRow, pSeed, pOut, cbRow);
}
