// Encoding pipeline: setup, the MCU walk over the bottom-up source, pixel fetch with edge replication,
// colour conversion, chroma packing, forward DCT and quantisation.
#include <cstring>

#include "jpegint.h"

namespace jpeg {

namespace {

constexpr int kMaxMcuPixels = 256;

// ---------------------------------------------------------------------------------------------------
// Fetchers.

// The MCU's place in the image and the source offset of its first (topmost) row.
struct MCUPLACE {
    // Image rows from the top of this MCU down to the image's last row; not capped at the MCU
    // height, so callers cap it themselves.
    DWORD dwRowsLeft;
    // Pixel columns that exist in the image, from 1 to the MCU width; the columns to the right of
    // them are padding.
    DWORD cReal;
    uint64_t qwFirstRow;
};

// Needs wMcusPerRow set and dwMcuIndex below dwMcuTotal; then at least one real row and column
// remain and the subtractions cannot wrap. Example: a 20 x 10 image at 24 bits in 4:2:0 has a
// stride of 60. MCU 1 starts at x = 16, has 10 rows left and 4 real columns, and its top row lies
// at 9 * 60 + 16 * 3 = 588 from the source base.
MCUPLACE PlaceMcu(const JPEGSTATE* st) {
    const DWORD col = st->dwMcuIndex % st->wMcusPerRow;
    const DWORD row = st->dwMcuIndex / st->wMcusPerRow;
    const DWORD x0 = col * st->bMcuWidth;
    const DWORD y0 = row * st->bMcuHeight;
    MCUPLACE p;
    p.dwRowsLeft = st->dwHeight - y0;
    const DWORD cLeft = st->dwWidth - x0;
    p.cReal = cLeft < st->bMcuWidth ? cLeft : st->bMcuWidth;
    // 64-bit offsets: a product that passes 4 GB must not wrap back into the source.
    p.qwFirstRow = st->dwSrcBase + static_cast<uint64_t>(p.dwRowsLeft - 1) * st->dwSrcStride +
                   static_cast<uint64_t>(x0) * st->cbPixel;
    return p;
}

BOOL FetchGrey(JPEGSTATE* st, LPBYTE pbMcu) {
    const MCUPLACE p = PlaceMcu(st);
    JPEGSTREAM* src = st->pSrc;
    for (DWORD r = 0; r < 8; r++) {
        LPBYTE pbRow = pbMcu + r * 8;
        if (r >= p.dwRowsLeft) {
            std::memcpy(pbRow, pbRow - 8, 8);
            continue;
        }
        const uint64_t qwOff = p.qwFirstRow - static_cast<uint64_t>(r) * st->dwSrcStride;
        if (qwOff >= src->cbSize) {
            return FALSE;
        }
        src->dwPos = static_cast<DWORD>(qwOff);
        src->cBitsPending = 0;
        if (src->cbSize - src->dwPos >= p.cReal) {
            __builtin_prefetch(src->pbData + src->dwPos + kPrefetchAhead * 8);
            std::memcpy(pbRow, src->pbData + src->dwPos, p.cReal);
            src->dwPos += p.cReal;
        } else {
            for (DWORD c = 0; c < p.cReal; c++) {
                if (!JpegStreamReadByte(src, &pbRow[c])) {
                    return FALSE;
                }
            }
        }
        std::memset(pbRow + p.cReal, pbRow[p.cReal - 1], 8 - p.cReal);
    }
    return TRUE;
}

// Decodes one source pixel into 8-bit R, G, B.
template <JPEGFETCH F> inline void DecodePixel(const BYTE* pb, WORD* r, WORD* g, WORD* b) {
    if constexpr (F == JPEG_FETCH_RGB16 || F == JPEG_FETCH_BGR16) {
        // The pixel is assembled low byte first, and its top bit is ignored. Each 5-bit field is
        // shifted up without filling the low bits, so the largest value, 31, becomes 248 and not
        // 255.
        const DWORD v = pb[0] | (static_cast<DWORD>(pb[1]) << 8);
        const WORD lo = static_cast<WORD>((v & 0x1F) << 3);
        const WORD mid = static_cast<WORD>(((v >> 5) & 0x1F) << 3);
        const WORD hi = static_cast<WORD>(((v >> 10) & 0x1F) << 3);
        *g = mid;
        if constexpr (F == JPEG_FETCH_BGR16) {
            *b = lo;
            *r = hi;
        } else {
            *r = lo;
            *b = hi;
        }
    } else if constexpr (F == JPEG_FETCH_BGR24 || F == JPEG_FETCH_BGR32) {
        *b = pb[0];
        *g = pb[1];
        *r = pb[2];
    } else {
        *r = pb[0];
        *g = pb[1];
        *b = pb[2];
    }
}

// Rearranges whole planes into the block order the scan expects: all luminance blocks, then Cb,
// then Cr, 64 bytes each.
void PackMcu(const JPEGSTATE* st, LPBYTE pbMcu, const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr) {
    switch (st->bSampling) {
    case JPEG_SAMPLING_420:
        for (DWORD b = 0; b < 4; b++) {
            // Quarters run left to right, then top to bottom: b = 3 starts at 128 + 8 = 136, which
            // is row 8, column 8 of the plane.
            const BYTE* pbQuarter = pbY + (b >> 1) * 8 * 16 + (b & 1) * 8;
            for (DWORD y = 0; y < 8; y++) {
                std::memcpy(pbMcu + b * 64 + y * 8, pbQuarter + y * 16, 8);
            }
        }
        for (DWORD y = 0; y < 8; y++) {
            for (DWORD x = 0; x < 8; x++) {
                // Top left sample of a 2 x 2 group in a plane 16 wide: x = 1, y = 1 gives 34, and
                // the group is 34, 35, 50 and 51. The average is cut, not rounded: 10, 10, 10 and
                // 13 sum to 43 and give 10.
                const DWORD i = 2 * y * 16 + 2 * x;
                pbMcu[256 + y * 8 + x] =
                    static_cast<BYTE>((pbCb[i] + pbCb[i + 1] + pbCb[i + 16] + pbCb[i + 17]) >> 2);
                pbMcu[320 + y * 8 + x] =
                    static_cast<BYTE>((pbCr[i] + pbCr[i + 1] + pbCr[i + 16] + pbCr[i + 17]) >> 2);
            }
        }
        break;
    case JPEG_SAMPLING_422:
        // Only the width is halved here, so chroma averages two neighbours in the same row, and
        // the two luminance blocks lie side by side.
        for (DWORD y = 0; y < 8; y++) {
            std::memcpy(pbMcu + y * 8, pbY + y * 16, 8);
            std::memcpy(pbMcu + 64 + y * 8, pbY + y * 16 + 8, 8);
            for (DWORD x = 0; x < 8; x++) {
                const DWORD i = y * 16 + 2 * x;
                pbMcu[128 + y * 8 + x] = static_cast<BYTE>((pbCb[i] + pbCb[i + 1]) >> 1);
                pbMcu[192 + y * 8 + x] = static_cast<BYTE>((pbCr[i] + pbCr[i + 1]) >> 1);
            }
        }
        break;
    default:
        // The planes are 8 wide in this mode and so already have the layout of a block.
        std::memcpy(pbMcu, pbY, 64);
        std::memcpy(pbMcu + 64, pbCb, 64);
        std::memcpy(pbMcu + 128, pbCr, 64);
        break;
    }
}

// Works in three steps: decode the real pixels, pad to the full MCU, then convert and pack. It
// reads the source buffer directly and does not move the stream position, so each row needs its
// own range check.
template <JPEGFETCH F> BOOL FetchColour(JPEGSTATE* st, LPBYTE pbMcu) {
    const MCUPLACE p = PlaceMcu(st);
    const DWORD mw = st->bMcuWidth;
    const DWORD mh = st->bMcuHeight;
    constexpr DWORD cbPixel = JpegBytesPerPixel(F);
    const JPEGSTREAM* src = st->pSrc;
    // The pixels of the MCU, rows of mw, padded by replication; the conversion is per pixel, so
    // replicating source pixels gives the same samples as replicating converted ones.
    alignas(16) WORD awR[kMaxMcuPixels];
    alignas(16) WORD awG[kMaxMcuPixels];
    alignas(16) WORD awB[kMaxMcuPixels];
    const DWORD cRows = p.dwRowsLeft < mh ? p.dwRowsLeft : mh;
    for (DWORD r = 0; r < cRows; r++) {
        const uint64_t qwOff = p.qwFirstRow - static_cast<uint64_t>(r) * st->dwSrcStride;
        // Tests the last byte of the row's real pixels before a pointer is formed. With an offset
        // of 588 and 4 pixels of 3 bytes, that byte is 599, which a source of 600 bytes just
        // holds. Row padding is not required to be present.
        if (qwOff + static_cast<uint64_t>(p.cReal) * cbPixel - 1 >= src->cbSize) {
            *st->pwStatus |= JPEG_CAUSE_RANGE;
            return FALSE;
        }
        const BYTE* pb = src->pbData + qwOff;
        const DWORD base = r * mw;
        for (DWORD c = 0; c < p.cReal; c++) {
            DecodePixel<F>(pb + c * cbPixel, &awR[base + c], &awG[base + c], &awB[base + c]);
        }
        for (DWORD c = p.cReal; c < mw; c++) {
            awR[base + c] = awR[base + p.cReal - 1];
            awG[base + c] = awG[base + p.cReal - 1];
            awB[base + c] = awB[base + p.cReal - 1];
        }
    }
    // Runs upward from the first missing row, so each copy reads a row that is already complete,
    // right padding included.
    for (DWORD r = cRows; r < mh; r++) {
        std::memcpy(&awR[r * mw], &awR[(r - 1) * mw], mw * sizeof(WORD));
        std::memcpy(&awG[r * mw], &awG[(r - 1) * mw], mw * sizeof(WORD));
        std::memcpy(&awB[r * mw], &awB[(r - 1) * mw], mw * sizeof(WORD));
    }
    alignas(16) BYTE abY[kMaxMcuPixels];
    alignas(16) BYTE abCb[kMaxMcuPixels];
    alignas(16) BYTE abCr[kMaxMcuPixels];
    JpegConvertScalar(awR, awG, awB, mw * mh, abY, abCb, abCr);
    PackMcu(st, pbMcu, abY, abCb, abCr);
    return TRUE;
}

// The same fetch with the vector kernels: luminance goes straight into its blocks of the MCU buffer,
// whole rows are read and converted 8 or 16 pixels at a time.
template <JPEGFETCH F> BOOL FetchColourSimd(JPEGSTATE* st, LPBYTE pbMcu) {
    const MCUPLACE p = PlaceMcu(st);
    const DWORD mw = st->bMcuWidth;
    const DWORD mh = st->bMcuHeight;
    constexpr DWORD cbPixel = JpegBytesPerPixel(F);
    const JPEGSTREAM* src = st->pSrc;
    const BOOL f444 = st->bSampling == JPEG_SAMPLING_444;
    const DWORD cYBlocks = mw / 8 * (mh / 8);
    alignas(16) BYTE abCb[kMaxMcuPixels];
    alignas(16) BYTE abCr[kMaxMcuPixels];
    auto yRow = [&](DWORD r, DWORD half) -> LPBYTE {
        return mh == 16 ? pbMcu + ((r >> 3) * 2 + half) * 64 + (r & 7) * 8 : pbMcu + half * 64 + r * 8;
    };
    auto cbRow = [&](DWORD r) -> LPBYTE { return f444 ? pbMcu + 64 + r * 8 : abCb + r * mw; };
    auto crRow = [&](DWORD r) -> LPBYTE { return f444 ? pbMcu + 128 + r * 8 : abCr + r * mw; };
    const DWORD cRows = p.dwRowsLeft < mh ? p.dwRowsLeft : mh;
    if (cRows == mh && p.cReal == mw) {
        // A whole MCU: its rows' offsets fall from the first row's (no wrap past zero if the last one's
        // is inside the source too).
        const uint64_t qwLast = p.qwFirstRow - static_cast<uint64_t>(mh - 1) * st->dwSrcStride;
        if (p.qwFirstRow + static_cast<uint64_t>(mw) * cbPixel - 1 < src->cbSize && qwLast < src->cbSize) {
            JpegFetchMcuAvx2(F, st->bSampling, src->pbData + p.qwFirstRow, st->dwSrcStride, pbMcu);
            return TRUE;
        }
    }
    for (DWORD r = 0; r < cRows; r++) {
        const uint64_t qwOff = p.qwFirstRow - static_cast<uint64_t>(r) * st->dwSrcStride;
        if (qwOff + static_cast<uint64_t>(p.cReal) * cbPixel - 1 >= src->cbSize) {
            *st->pwStatus |= JPEG_CAUSE_RANGE;
            return FALSE;
        }
        const BYTE* pb = src->pbData + qwOff;
        // The MCU rows lie a stride apart; ask for the bytes of the MCUs a few steps ahead in each
        // row early (a prefetch never faults, also past the end of the source).
        __builtin_prefetch(pb + kPrefetchAhead * mw * cbPixel);
        __builtin_prefetch(pb + kPrefetchAhead * mw * cbPixel + 63);
        if (p.cReal == mw) {
            JpegFetchRowAvx2(F, pb, mw, yRow(r, 0), mw == 16 ? yRow(r, 1) : nullptr, cbRow(r), crRow(r));
            continue;
        }
        alignas(16) WORD awR[16];
        alignas(16) WORD awG[16];
        alignas(16) WORD awB[16];
        for (DWORD c = 0; c < mw; c++) {
            const DWORD from = c < p.cReal ? c : p.cReal - 1;
            DecodePixel<F>(pb + from * cbPixel, &awR[c], &awG[c], &awB[c]);
        }
        alignas(16) BYTE abY[16];
        JpegConvertSse2(awR, awG, awB, mw, abY, cbRow(r), crRow(r));
        std::memcpy(yRow(r, 0), abY, 8);
        if (mw == 16) {
            std::memcpy(yRow(r, 1), abY + 8, 8);
        }
    }
    for (DWORD r = cRows; r < mh; r++) {
        std::memcpy(yRow(r, 0), yRow(r - 1, 0), 8);
        if (mw == 16) {
            std::memcpy(yRow(r, 1), yRow(r - 1, 1), 8);
        }
        std::memcpy(cbRow(r), cbRow(r - 1), f444 ? 8 : mw);
        std::memcpy(crRow(r), crRow(r - 1), f444 ? 8 : mw);
    }
    if (!f444) {
        JpegPackChromaSse2(st->bSampling, pbMcu + cYBlocks * 64, abCb);
        JpegPackChromaSse2(st->bSampling, pbMcu + cYBlocks * 64 + 64, abCr);
    }
    return TRUE;
}

// Copies the source bytes from qwFrom up to *pqwEnd into the state's source copy; the copy grows
// downwards, as the MCU rows of the bottom-up source are coded.
void CopySource(const JPEGSTATE* st, uint64_t qwFrom, uint64_t* pqwEnd) {
    if (qwFrom < *pqwEnd) {
        JpegCopyStreamingSse2(st->pbSrcCopy + qwFrom, st->pSrc->pbData + qwFrom,
                              static_cast<size_t>(*pqwEnd - qwFrom));
        *pqwEnd = qwFrom;
    }
}

// Grey has a single fetcher for both modes. A value outside the enumeration gives null, which the
// scan does not test for.
PFN_JPEGFETCH SelectFetcher(JPEGFETCH e, BOOL fSimd) {
    switch (e) {
    case JPEG_FETCH_GREY8:
        return FetchGrey;
    case JPEG_FETCH_RGB16:
        return fSimd ? FetchColourSimd<JPEG_FETCH_RGB16> : FetchColour<JPEG_FETCH_RGB16>;
    case JPEG_FETCH_BGR16:
        return fSimd ? FetchColourSimd<JPEG_FETCH_BGR16> : FetchColour<JPEG_FETCH_BGR16>;
    case JPEG_FETCH_RGB24:
        return fSimd ? FetchColourSimd<JPEG_FETCH_RGB24> : FetchColour<JPEG_FETCH_RGB24>;
    case JPEG_FETCH_BGR24:
        return fSimd ? FetchColourSimd<JPEG_FETCH_BGR24> : FetchColour<JPEG_FETCH_BGR24>;
    case JPEG_FETCH_RGB32:
        return fSimd ? FetchColourSimd<JPEG_FETCH_RGB32> : FetchColour<JPEG_FETCH_RGB32>;
    case JPEG_FETCH_BGR32:
        return fSimd ? FetchColourSimd<JPEG_FETCH_BGR32> : FetchColour<JPEG_FETCH_BGR32>;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Colour conversion.

void JpegConvertPixel(int r, int g, int b, BYTE* py, BYTE* pcb, BYTE* pcr) {
    // The weights add up to 256, so white gives exactly 255. The chroma weights add up to 0, so
    // any grey gives 128. Adding 128 before the shift rounds to nearest.
    int y = (77 * r + 150 * g + 29 * b + 128) >> 8;
    int cb = ((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128;
    int cr = ((128 * r - 107 * g - 21 * b + 128) >> 8) + 128;
    y = y > 255 ? 255 : y;
    // The upper clamp is needed: pure blue gives (128 * 255 + 128) >> 8 = 128, plus 128 is 256,
    // one too many for a byte. Pure red does the same to Cr.
    cb = cb < 0 ? 0 : cb > 255 ? 255 : cb;
    cr = cr < 0 ? 0 : cr > 255 ? 255 : cr;
    *py = static_cast<BYTE>(y);
    *pcb = static_cast<BYTE>(cb);
    *pcr = static_cast<BYTE>(cr);
}

void JpegConvertScalar(const WORD* pwR, const WORD* pwG, const WORD* pwB, DWORD cPixels, LPBYTE pbY,
                       LPBYTE pbCb, LPBYTE pbCr) {
    for (DWORD i = 0; i < cPixels; i++) {
        JpegConvertPixel(pwR[i], pwG[i], pwB[i], &pbY[i], &pbCb[i], &pbCr[i]);
    }
}

// ---------------------------------------------------------------------------------------------------
// Forward DCT (13-bit constants, two extra bits of precision after the row pass) and quantisation.

namespace {

// One 8-point pass over in[0], in[step], ... in[7 * step], results to the same places of out.
template <bool kRowPass> inline void Dct1D(const int32_t* in, int32_t* out, int step) {
    // The factors carry 13 fraction bits. The row pass removes 11 and so leaves 2 extra bits of
    // precision; the column pass removes 13 + 2 = 15.
    constexpr int kShift = kRowPass ? 11 : 15;
    constexpr int32_t kRound = 1 << (kShift - 1);
    // All eight inputs are read before the first output is stored. The row pass depends on this,
    // as it runs with in and out at the same place.
    const int32_t tmp0 = in[0] + in[7 * step];
    int32_t tmp7 = in[0] - in[7 * step];
    const int32_t tmp1 = in[step] + in[6 * step];
    int32_t tmp6 = in[step] - in[6 * step];
    const int32_t tmp2 = in[2 * step] + in[5 * step];
    int32_t tmp5 = in[2 * step] - in[5 * step];
    const int32_t tmp3 = in[3 * step] + in[4 * step];
    int32_t tmp4 = in[3 * step] - in[4 * step];

    const int32_t tmp10 = tmp0 + tmp3;
    const int32_t tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2;
    const int32_t tmp12 = tmp1 - tmp2;

    // These two outputs need no multiplication, so only the 2 extra bits are handled: added in the
    // row pass, rounded away in the column pass.
    if constexpr (kRowPass) {
        out[0] = (tmp10 + tmp11) * 4;
        out[4 * step] = (tmp10 - tmp11) * 4;
    } else {
        out[0] = (tmp10 + tmp11 + 2) >> 2;
        out[4 * step] = (tmp10 - tmp11 + 2) >> 2;
    }
    // The shared product serves both outputs and saves one multiplication.
    int32_t z1 = (tmp12 + tmp13) * FIX_0_541196100;
    out[2 * step] = (z1 + tmp13 * FIX_0_765366865 + kRound) >> kShift;
    out[6 * step] = (z1 - tmp12 * FIX_1_847759065 + kRound) >> kShift;

    // The sums must be taken before tmp4 to tmp7 are scaled in place, and z5 before z3 and z4 are
    // overwritten.
    z1 = tmp4 + tmp7;
    int32_t z2 = tmp5 + tmp6;
    int32_t z3 = tmp4 + tmp6;
    int32_t z4 = tmp5 + tmp7;
    const int32_t z5 = (z3 + z4) * FIX_1_175875602;
    tmp4 = tmp4 * FIX_0_298631336;
    tmp5 = tmp5 * FIX_2_053119869;
    tmp6 = tmp6 * FIX_3_072711026;
    tmp7 = tmp7 * FIX_1_501321110;
    z1 = z1 * -FIX_0_899976223;
    z2 = z2 * -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    out[7 * step] = (tmp4 + z1 + z3 + kRound) >> kShift;
    out[5 * step] = (tmp5 + z2 + z4 + kRound) >> kShift;
    out[3 * step] = (tmp6 + z2 + z3 + kRound) >> kShift;
    out[step] = (tmp7 + z1 + z4 + kRound) >> kShift;
}

} // namespace

// Results are eight times the true coefficients, which the divisors in JPEGQUANTTABLE allow for.
// Example: a block of all 129 is 1 everywhere after the level shift; each row gives 8 * 4 = 32,
// and the first column gives (256 + 2) >> 2 = 64, where the true value is 8.
void JpegForwardDct(const BYTE* pbSamples, int32_t* plOut) {
    int32_t work[64];
    for (int i = 0; i < 64; i++) {
        work[i] = static_cast<int32_t>(pbSamples[i]) - 128;
    }
    // Rows go first, because the column pass takes out the scaling that the row pass puts in.
    for (int row = 0; row < 8; row++) {
        Dct1D<true>(work + row * 8, work + row * 8, 1);
    }
    for (int col = 0; col < 8; col++) {
        Dct1D<false>(work + col, plOut + col, 8);
    }
}

// Rounds to nearest, with halves away from zero, by working on the magnitude and restoring the
// sign. With a divisor of 128, 63 gives 0, 64 gives 1 and -64 gives -1. Divisors must not be 0;
// the comparison with d only skips a division whose result would be 0.
void JpegQuantize(const int32_t* plCoef, const JPEGQUANTTABLE* q, SHORT* psOut) {
    for (int i = 0; i < 64; i++) {
        const int32_t c = plCoef[i];
        const int32_t d = q->awDivisor[i];
        if (c >= 0) {
            const int32_t t = c + (d >> 1);
            psOut[i] = static_cast<SHORT>(t < d ? 0 : t / d);
        } else {
            const int32_t t = -c + (d >> 1);
            psOut[i] = static_cast<SHORT>(t < d ? 0 : -(t / d));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Setup and the MCU loop.

BOOL JpegSetupState(JPEGSTATE* st, const JPEGSETTINGS* set, PJPEGENCPARAM pParam, JPEGSTREAM* pSrc,
                    JPEGSTREAM* pDst) {
    // The caller must already have set pwStatus and fSimd: the first is written on failure, the
    // second picks the fetcher below.
    if (set->wVersion != JPEG_SETTINGS_VERSION || set->wVariant != JPEG_SETTINGS_VARIANT) {
        *st->pwStatus |= JPEG_CAUSE_SETTINGS;
        return FALSE;
    }
    JpegStreamSetReadOrder(pSrc, 1);
    JpegStreamSetWriteOrder(pDst, 0);
    st->pSrc = pSrc;
    st->pDst = pDst;
    st->dwSrcBase = pSrc->dwPos;
    st->bQuality = set->bQuality;
    st->bSampling = set->bSampling;
    st->wWriteFlags = set->wWriteFlags;
    st->wRestart = set->wRestart;
    st->eFetch = set->eFetch;
    st->pfnFetch = SelectFetcher(set->eFetch, st->fSimd);
    st->cbPixel = JpegBytesPerPixel(set->eFetch);
    st->dwWidth = pParam->dwWidth;
    st->dwHeight = pParam->dwHeight;
    // Lossless, because CheckParameters refuses sizes above 65,535.
    st->wWidth16 = LOWORD(pParam->dwWidth);
    st->wHeight16 = LOWORD(pParam->dwHeight);
    // Grey has one component and 8 x 8 MCUs whatever sampling was asked for.
    if (set->eFetch == JPEG_FETCH_GREY8) {
        st->cComponents = 1;
        st->bMcuWidth = 8;
        st->bMcuHeight = 8;
    } else {
        st->cComponents = 3;
        st->bMcuWidth = set->bSampling == JPEG_SAMPLING_444 ? 8 : 16;
        st->bMcuHeight = set->bSampling == JPEG_SAMPLING_420 ? 16 : 8;
    }
    const DWORD bpp = static_cast<DWORD>(st->cbPixel) * 8;
    // Rounds the row up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, rounded to 256,
    // so 32 bytes. The largest case, 65,535 pixels at 32 bits, stays far below the DWORD limit.
    st->dwSrcStride = ((st->dwWidth * bpp + 31) & ~31u) / 8;
    for (BYTE c = 0; c < 3; c++) {
        JPEGCOMPONENT* comp = &st->aComp[c];
        comp->bId = static_cast<BYTE>(c + 1);
        comp->bH = 1;
        comp->bV = 1;
        comp->sDcPred = 0;
        comp->pDc = nullptr;
        comp->pAc = nullptr;
        comp->pQuant = nullptr;
    }
    if (st->cComponents == 3) {
        // Luminance carries the sampling factors and chroma stays at 1 x 1; JpegEncodeScan takes
        // its block counts from their products.
        st->aComp[0].bH = st->bMcuWidth == 16 ? 2 : 1;
        st->aComp[0].bV = st->bMcuHeight == 16 ? 2 : 1;
    }
    return TRUE;
}

BOOL JpegEncodeScan(JPEGSTATE* st) {
    st->wMcusPerRow =
        static_cast<WORD>((static_cast<DWORD>(st->wWidth16) + st->bMcuWidth - 1) / st->bMcuWidth);
    st->dwMcuTotal =
        ((static_cast<DWORD>(st->wHeight16) + st->bMcuHeight - 1) / st->bMcuHeight) * st->wMcusPerRow;
    st->dwMcuIndex = 0;
    for (JPEGCOMPONENT& comp : st->aComp) {
        comp.sDcPred = 0;
    }
    st->pDst->dwBitAcc = 0;
    st->pDst->cBitsPending = 0;

    alignas(32) BYTE abMcu[384];
    alignas(32) int32_t alCoef[64];
    alignas(32) SHORT asQuant[6][64];
    BYTE abComponent[6];
    DWORD cBlocks = 0;
    for (BYTE c = 0; c < st->cComponents; c++) {
        for (DWORD n = 0; n < static_cast<DWORD>(st->aComp[c].bV) * st->aComp[c].bH; n++) {
            abComponent[cBlocks++] = c;
        }
    }
    // The source copy is taken while each MCU row's source rows are still in the cache.
    uint64_t qwCopyEnd = st->pSrc->cbSize;
    DWORD dwMcuCol = 0;
    DWORD dwRowsDone = 0;
    for (; st->dwMcuIndex < st->dwMcuTotal; st->dwMcuIndex++) {
        if (!st->pfnFetch(st, abMcu)) {
            return FALSE;
        }
        for (DWORD i = 0; i < cBlocks; i++) {
            const JPEGQUANTTABLE* q = st->aComp[abComponent[i]].pQuant;
            if (st->fSimd) {
                JpegDctQuantAvx2(abMcu + 64 * i, q, asQuant[i]);
            } else {
                JpegForwardDct(abMcu + 64 * i, alCoef);
                JpegQuantize(alCoef, q, asQuant[i]);
            }
        }
        if (!JpegEncodeMcu(st, asQuant, abComponent, cBlocks)) {
            return FALSE;
        }
        if (st->pbSrcCopy != nullptr && ++dwMcuCol == st->wMcusPerRow) {
            dwMcuCol = 0;
            dwRowsDone =
                st->dwHeight - dwRowsDone < st->bMcuHeight ? st->dwHeight : dwRowsDone + st->bMcuHeight;
            CopySource(st, st->dwSrcBase + static_cast<uint64_t>(st->dwHeight - dwRowsDone) * st->dwSrcStride,
                       &qwCopyEnd);
        }
    }
    if (!JpegStreamFlushBits(st->pDst)) {
        return FALSE;
    }
    if (st->pbSrcCopy != nullptr) {
        CopySource(st, 0, &qwCopyEnd);
    }
    return TRUE;
}

} // namespace jpeg
