// The raster path of the PCL XL writer on a 600-dpi A4 page (4,960 x 7,016 pixels, 24-bit RGB): the
// compression choice per block, then run-length and delta-row encoding of every row, keeping the smaller
// of the two (or the raw rows when neither helps), as the image output does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pclxl/xlcompress.h"
#include "pclxl/xlcore.h"
#include "pclxl/xlstate.h"

// Builds three synthetic pages, each once on first use, and times the encoders over them.
// EncodePage runs the whole choice block by block, while RleOnly and DeltaOnly drive a single
// encoder row by row at a given level. The struct holds just the state and job record that the two
// accessors hand out; those sit outside the anonymous namespace so that other translation units
// can link to them. Work buffers are allocated before the timed loops and reused, so the timings
// cover encoding rather than allocation.
struct RDPDEV {
    XLSTATE xl{};
    XLJOBINFO job{};
};

// Points into the device itself, so changes made through the pointer last from block to block, and
// it must not outlive pdev.
XLSTATE* RdGetXlState(RDPDEV* pdev) {
    return &pdev->xl;
}

VOID RdGetXlJobInfo(RDPDEV* pdev, XLJOBINFO* pInfo) {
    *pInfo = pdev->job;
}

namespace {

constexpr DWORD kWidth = 4960;
constexpr DWORD kHeight = 7016;
constexpr DWORD kRowBytes = kWidth * 3;
// Rounds up to a multiple of four. 14,880 is already one, so at this width the padded and the
// plain row are equally long; a width of 4,961 would give 14,883 and pad to 14,884.
constexpr DWORD kPadded = (kRowBytes + 3) / 4 * 4;
constexpr DWORD kBlock = 64; // rows per ReadImage block

// Advances the caller's state modulo 2^32 by unsigned wraparound. The fixed seeds make each page
// identical from run to run, which keeps the compressed sizes comparable.
DWORD Lcg(DWORD& s) {
    s = s * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly (the lowest merely alternates), so they are
    // dropped before callers take small remainders.
    return s >> 8;
}

// Smooth colour gradients with sensor-like noise: few runs, many small row-to-row changes.
const std::vector<BYTE>& PhotoPage() {
    static const std::vector<BYTE> page = [] {
        std::vector<BYTE> p(static_cast<size_t>(kRowBytes) * kHeight);
        DWORD s = 12345;
        for (DWORD y = 0; y < kHeight; y++) {
            BYTE* row = &p[static_cast<size_t>(y) * kRowBytes];
            for (DWORD x = 0; x < kWidth; x++) {
                // One offset from -3 to 3 is shared by the three channels of a pixel.
                int n = static_cast<int>(Lcg(s) % 7) - 3;
                // The unsigned quotient becomes an int before the noise is added, so a negative
                // sum stays negative for the clamp. At x = 0 red can reach -3 and is stored as 0;
                // at x = 4,959 it can reach 254 + 3 and is stored as 255.
                int r = static_cast<int>((x * 255) / kWidth) + n;
                int g = static_cast<int>((y * 255) / kHeight) + n;
                int b = static_cast<int>(((x + y) * 127) / (kWidth + kHeight)) + 64 + n;
                row[3 * x] = static_cast<BYTE>(r < 0 ? 0 : (r > 255 ? 255 : r));
                row[3 * x + 1] = static_cast<BYTE>(g < 0 ? 0 : (g > 255 ? 255 : g));
                row[3 * x + 2] = static_cast<BYTE>(b < 0 ? 0 : (b > 255 ? 255 : b));
            }
        }
        return p;
    }();
    return page;
}

// A 150-dpi photograph printed at 600 dpi: every source pixel becomes 4 x 4 device pixels.
const std::vector<BYTE>& PhotoPageScaled() {
    static const std::vector<BYTE> page = [] {
        const std::vector<BYTE>& src = PhotoPage();
        std::vector<BYTE> p(static_cast<size_t>(kRowBytes) * kHeight);
        for (DWORD y = 0; y < kHeight; y++) {
            // Integer division picks the top row of each group of four: y = 7 reads source row 4.
            // Rows 4 to 7 therefore come out identical, which favours delta row.
            const BYTE* from = &src[static_cast<size_t>(y / 4 * 4) * kRowBytes];
            BYTE* row = &p[static_cast<size_t>(y) * kRowBytes];
            for (DWORD x = 0; x < kWidth; x++) {
                std::memcpy(row + 3 * x, from + 3 * (x / 4 * 4), 3);
            }
        }
        return p;
    }();
    return page;
}

// A page of text: white, with lines of black glyph strokes 50 rows high every 100 rows.
const std::vector<BYTE>& TextPage() {
    static const std::vector<BYTE> page = [] {
        std::vector<BYTE> p(static_cast<size_t>(kRowBytes) * kHeight, 255);
        DWORD s = 777;
        // Gives 64 lines, from y = 300 to y = 6,600, each with 96 glyph cells 45 pixels apart.
        for (DWORD line = 300; line + 50 < kHeight - 300; line += 100) {
            for (DWORD x0 = 300; x0 + 40 < kWidth - 300; x0 += 45) {
                DWORD strokes = Lcg(s) % 4 + 1;
                for (DWORD k = 0; k < strokes; k++) {
                    bool vertical = Lcg(s) % 2 == 0;
                    // An offset of at most 35 plus a stroke width of 5 keeps a stroke within the
                    // first 40 pixels of its cell, leaving a gap before the next one.
                    DWORD off = Lcg(s) % 36;
                    for (DWORD t = 0; t < (vertical ? 50u : 36u); t++) {
                        for (DWORD w = 0; w < 5; w++) {
                            DWORD x = vertical ? x0 + off + w : x0 + t;
                            DWORD y = vertical ? line + t : line + off + w;
                            if (x < kWidth && y < kHeight) {
                                std::memset(&p[static_cast<size_t>(y) * kRowBytes + 3 * x], 0, 3);
                            }
                        }
                    }
                }
            }
        }
        return p;
    }();
    return page;
}

// Encodes the page block by block; returns the bytes that would reach the printer (data only).
size_t EncodePage(RDPDEV* pdev, const std::vector<BYTE>& page, std::vector<BYTE>& rle,
                  std::vector<BYTE>& delta, std::vector<BYTE>& padded) {
    size_t total = 0;
    for (DWORD y0 = 0; y0 < kHeight; y0 += kBlock) {
        // 7,016 is not a multiple of 64, so after 109 full blocks the last one has 40 rows.
        DWORD rows = kHeight - y0 < kBlock ? kHeight - y0 : kBlock;
        XLCOMPCHOICE choice{};
        XlChooseImageCompression(pdev, nullptr, nullptr, kWidth, static_cast<LONG>(rows), &choice);
        const BYTE* first = &page[static_cast<size_t>(y0) * kRowBytes];
        size_t raw = static_cast<size_t>(kPadded) * rows;
        // Starting from the raw size caps the block's cost: an encoder counts only if it beats
        // this, and any other mode leaves the block at its raw size.
        size_t best = raw;
        if (choice.nMode == XLCM_RLE || choice.nMode == XLCM_DELTAROW) {
            // Run length over the padded rows of the block.
            for (DWORD r = 0; r < rows; r++) {
                std::memcpy(&padded[static_cast<size_t>(r) * kPadded],
                            first + static_cast<size_t>(r) * kRowBytes, kRowBytes);
            }
            size_t nRle = XlRleEncode(rle.data(), padded.data(), static_cast<DWORD>(raw));
            // Delta row, each row with its two-byte length.
            size_t nDelta = 0;
            for (DWORD r = 0; r < rows; r++) {
                const BYTE* row = first + static_cast<size_t>(r) * kRowBytes;
                // The length is known only after encoding, so two bytes are left free here and
                // filled in afterwards.
                BYTE* out = &delta[nDelta + 2];
                // The first row of a block has no predecessor to use, so each block is encoded
                // independently of the one before. Later rows look back exactly one unpadded row
                // in the page.
                DWORD n = r == 0 ? XlDeltaRowEncodeFirst(row, out, kRowBytes)
                                 : XlDeltaRowEncode(row, row - kRowBytes, out, kRowBytes);
                // Low byte first: a row of 300 bytes is stored as 0x2C, 0x01. Two bytes can
                // describe at most 65,535.
                delta[nDelta] = static_cast<BYTE>(n);
                delta[nDelta + 1] = static_cast<BYTE>(n >> 8);
                nDelta += 2 + n;
            }
            best = nRle < best ? nRle : best;
            best = nDelta < best ? nDelta : best;
        }
        total += best;
    }
    return total;
}

void RasterPage(benchmark::State& state, const std::vector<BYTE>& page) {
    RDPDEV ctx;
    ctx.xl.lCompressMode = 3; // delta row allowed
    ctx.job.wProtocolMajor = 3;
    std::vector<BYTE> rle(XlRleBound(kPadded * kBlock));
    // Room for 64 rows at their worst-case size, each with its length prefix; EncodePage starts
    // again at offset 0 for every block.
    std::vector<BYTE> delta(static_cast<size_t>(XlDeltaRowBound(kRowBytes) + 2) * kBlock);
    std::vector<BYTE> padded(static_cast<size_t>(kPadded) * kBlock, 0);
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = EncodePage(&ctx, page, rle, delta, padded);
        benchmark::DoNotOptimize(compressed);
    }
    // Throughput counts uncompressed input, so pages that compress differently can still be
    // compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
    state.counters["ratio"] = static_cast<double>(page.size()) / static_cast<double>(compressed);
}

// Each row is encoded separately and overwrites the last output, so one row's bound is enough.
// Sizes can differ from RasterPage, which encodes a whole block in one call.
void RleOnly(benchmark::State& state, const std::vector<BYTE>& page, XLSIMD level) {
    std::vector<BYTE> out(XlRleBound(kRowBytes));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (DWORD y = 0; y < kHeight; y++) {
            compressed +=
                XlRleEncodeAt(level, out.data(), &page[static_cast<size_t>(y) * kRowBytes], kRowBytes);
        }
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
}

// Rows refer back through the whole page without restarting every 64 rows. The 2 added per row
// accounts for the length prefix, which is not written here.
void DeltaOnly(benchmark::State& state, const std::vector<BYTE>& page, XLSIMD level) {
    std::vector<BYTE> out(XlDeltaRowBound(kRowBytes));
    size_t compressed = 0;
    for (auto _ : state) {
        // Assigning instead of adding restarts the sum for each iteration. This first row takes no
        // level, so only the remaining 7,015 rows depend on it.
        compressed = XlDeltaRowEncodeFirst(page.data(), out.data(), kRowBytes) + 2;
        for (DWORD y = 1; y < kHeight; y++) {
            const BYTE* row = &page[static_cast<size_t>(y) * kRowBytes];
            compressed += XlDeltaRowEncodeAt(level, row, row - kRowBytes, out.data(), kRowBytes) + 2;
        }
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
}

} // namespace

// The page expression is evaluated when the benchmark function runs, before its timed loop, so
// building the page is not measured.
BENCHMARK_CAPTURE(RasterPage, photo, PhotoPage())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RasterPage, photo_150dpi_source, PhotoPageScaled())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RasterPage, text, TextPage())->Unit(benchmark::kMillisecond);
// The encoders alone at the level this processor runs, and the plain byte loops beside them.
BENCHMARK_CAPTURE(RleOnly, photo, PhotoPage(), XlSimdLevel())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RleOnly, photo_150dpi_source, PhotoPageScaled(), XlSimdLevel())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RleOnly, text, TextPage(), XlSimdLevel())->Unit(benchmark::kMillisecond);
// Same page as the photo case above, so the two differ only in the level passed.
BENCHMARK_CAPTURE(RleOnly, photo_plain, PhotoPage(), XLSIMD_PLAIN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeltaOnly, photo, PhotoPage(), XlSimdLevel())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeltaOnly, photo_150dpi_source, PhotoPageScaled(), XlSimdLevel())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeltaOnly, text, TextPage(), XlSimdLevel())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeltaOnly, photo_plain, PhotoPage(), XLSIMD_PLAIN)->Unit(benchmark::kMillisecond);
