// White-box tests of the encoder's kernels: the vector forms against the scalar forms, the colour
// conversion and DCT cases with known answers, and the block coder's worst case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jpeg_support.hpp"
#include "jpegint.h"

using namespace jpeg;
using namespace jpegtest;

namespace {

// A quantisation table in the form the stream writer builds it.
JPEGQUANTTABLE MakeQuant(int table, BYTE quality) {
    JPEGQUANTTABLE q{};
    for (int i = 0; i < 64; i++) {
        const BYTE e = JpegScaleQuantEntry(g_abJpegQuantData[table * 65 + 1 + i], quality);
        q.awDivisor[i] = static_cast<WORD>(e * 8);
        q.alHalf[i] = e * 4;
        q.alRecip[i] = static_cast<int32_t>((1u << 19) / e + 1);
    }
    return q;
}

TEST(JpegKernels, ReciprocalQuotientIsExactOverTheCoefficientRange) {
    for (DWORD e = 1; e <= 255; e++) {
        const uint32_t m = (1u << 19) / e + 1;
        for (uint32_t x = 0; x < 2048; x++) {
            ASSERT_EQ((x * m) >> 19, x / e) << "x " << x << " e " << e;
        }
    }
}

TEST(JpegKernels, VectorDctQuantMatchesScalarForm) {
    if (!JpegCpuHasAvx2()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    std::vector<std::vector<BYTE>> blocks;
    const BYTE flats[] = {0, 1, 127, 128, 254, 255};
    for (BYTE f : flats) {
        blocks.emplace_back(64, f);
    }
    // Extremes that drive single coefficients to their largest magnitudes.
    for (int pattern = 0; pattern < 6; pattern++) {
        std::vector<BYTE> b(64);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                bool hi = false;
                switch (pattern) {
                case 0:
                    hi = (x + y) & 1;
                    break;
                case 1:
                    hi = x < 4;
                    break;
                case 2:
                    hi = y < 4;
                    break;
                case 3:
                    hi = (x < 4) != (y < 4);
                    break;
                case 4:
                    hi = x & 1;
                    break;
                default:
                    hi = (x == 0 || x == 3 || x == 4 || x == 7);
                    break;
                }
                b[y * 8 + x] = hi ? 255 : 0;
            }
        }
        blocks.push_back(b);
    }
    Lcg rng(42);
    for (int i = 0; i < 400; i++) {
        std::vector<BYTE> b(64);
        for (BYTE& v : b) {
            v = static_cast<BYTE>(rng.Next());
        }
        blocks.push_back(b);
    }
    for (int table = 0; table < 2; table++) {
        for (int quality = 1; quality <= 100; quality++) {
            const JPEGQUANTTABLE q = MakeQuant(table, static_cast<BYTE>(quality));
            for (const std::vector<BYTE>& b : blocks) {
                alignas(32) int32_t coef[64];
                SHORT scalar[64];
                alignas(32) SHORT vec[64];
                JpegForwardDct(b.data(), coef);
                JpegQuantize(coef, &q, scalar);
                JpegDctQuantAvx2(b.data(), &q, vec);
                ASSERT_EQ(std::memcmp(scalar, vec, sizeof(scalar)), 0)
                    << "table " << table << " q " << quality;
            }
        }
    }
}

// Every block of black and white whose pattern is a row pattern crossed with a column pattern: these
// reach the largest magnitude of every coefficient in both passes, where the vector form's 16-bit
// products are at their limits.
TEST(JpegKernels, VectorDctQuantMatchesScalarFormAtTheExtremes) {
    if (!JpegCpuHasAvx2()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    const JPEGQUANTTABLE q = MakeQuant(0, 100);
    for (int rows = 0; rows < 256; rows++) {
        for (int cols = 0; cols < 256; cols++) {
            BYTE b[64];
            for (int y = 0; y < 8; y++) {
                for (int x = 0; x < 8; x++) {
                    b[y * 8 + x] = (((rows >> y) ^ (cols >> x)) & 1) ? 255 : 0;
                }
            }
            alignas(32) int32_t coef[64];
            SHORT scalar[64];
            alignas(32) SHORT vec[64];
            JpegForwardDct(b, coef);
            JpegQuantize(coef, &q, scalar);
            JpegDctQuantAvx2(b, &q, vec);
            ASSERT_EQ(std::memcmp(scalar, vec, sizeof(scalar)), 0) << "rows " << rows << " cols " << cols;
        }
    }
}

TEST(JpegKernels, DctOfFlatBlocks) {
    alignas(32) int32_t coef[64];
    std::vector<BYTE> b(64, 128);
    JpegForwardDct(b.data(), coef);
    for (int32_t c : coef) {
        EXPECT_EQ(c, 0);
    }
    // A flat block of value v has only the DC term 64 (v - 128): eight times the orthonormal DC.
    std::fill(b.begin(), b.end(), 255);
    JpegForwardDct(b.data(), coef);
    EXPECT_EQ(coef[0], 64 * 127);
    for (int i = 1; i < 64; i++) {
        EXPECT_EQ(coef[i], 0);
    }
    const JPEGQUANTTABLE q = MakeQuant(0, 100); // every divisor 8
    SHORT out[64];
    JpegQuantize(coef, &q, out);
    EXPECT_EQ(out[0], 8 * 127);
}

TEST(JpegKernels, ConversionKnownValues) {
    struct Case {
        int r, g, b;
        BYTE y, cb, cr;
    };
    const Case cases[] = {
        {248, 248, 248, 248, 128, 128}, // the 16-bit pixel 0x7FFF
        {0, 0, 255, 29, 255, 107},      // blue: Cb computes to 256 and is clamped
        {255, 0, 0, 77, 85, 255},       // red: Cr computes to 256 and is clamped
        {0, 0, 0, 0, 128, 128},         {255, 255, 255, 255, 128, 128},
    };
    for (const Case& c : cases) {
        BYTE y, cb, cr;
        JpegConvertPixel(c.r, c.g, c.b, &y, &cb, &cr);
        EXPECT_EQ(y, c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(cb, c.cb) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(cr, c.cr) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(JpegKernels, VectorConversionMatchesScalarForEveryColour) {
    constexpr DWORD kChunk = 256;
    WORD r[kChunk], g[kChunk], b[kChunk];
    BYTE y1[kChunk], cb1[kChunk], cr1[kChunk], y2[kChunk], cb2[kChunk], cr2[kChunk];
    for (DWORD base = 0; base < (1u << 24); base += kChunk) {
        for (DWORD i = 0; i < kChunk; i++) {
            const DWORD v = base + i;
            r[i] = static_cast<WORD>(v >> 16);
            g[i] = static_cast<WORD>((v >> 8) & 0xFF);
            b[i] = static_cast<WORD>(v & 0xFF);
        }
        JpegConvertScalar(r, g, b, kChunk, y1, cb1, cr1);
        JpegConvertSse2(r, g, b, kChunk, y2, cb2, cr2);
        ASSERT_EQ(std::memcmp(y1, y2, kChunk), 0) << base;
        ASSERT_EQ(std::memcmp(cb1, cb2, kChunk), 0) << base;
        ASSERT_EQ(std::memcmp(cr1, cr2, kChunk), 0) << base;
    }
}

// Encodes with the scalar or the vector kernels; an empty stream after a failure.
std::vector<BYTE> EncodeWith(SourceImage& img, BYTE quality, BYTE sampling, BOOL simd) {
    JPEGENCPARAM p = MakeParam(img, quality, sampling);
    if (JpegEncodeCall(&p, JPEG_MODE_MEASURE, simd) != 0) {
        return {};
    }
    std::vector<BYTE> s(p.cbDst);
    p.pbDst = s.data();
    if (JpegEncodeCall(&p, JPEG_MODE_ENCODE, simd) != 0) {
        return {};
    }
    return s;
}

// The whole encoder with the vector kernels writes the same bytes as with the scalar ones.
TEST(JpegKernels, VectorAndScalarEncodersWriteTheSameStream) {
    for (WORD depth : {WORD{8}, WORD{16}, WORD{24}, WORD{32}}) {
        for (BYTE sampling = 0; sampling <= 2; sampling++) {
            for (BYTE q : {BYTE{1}, BYTE{75}, BYTE{100}}) {
                for (int variant = 0; variant < 4; variant++) {
                    const bool noise = variant & 1;
                    const BYTE order = variant >> 1;
                    SCOPED_TRACE(testing::Message()
                                 << depth << " bpp, sampling " << int(sampling) << ", q " << int(q)
                                 << ", noise " << noise << ", order " << int(order));
                    SourceImage img = MakeImage(37, 29, depth, order, 11, noise);
                    const std::vector<BYTE> scalar = EncodeWith(img, q, sampling, FALSE);
                    ASSERT_FALSE(scalar.empty());
                    EXPECT_EQ(EncodeWith(img, q, sampling, TRUE), scalar);
                }
            }
        }
    }
}

// The same on a table of sizes: whole MCUs only, edges on the right, at the bottom or both, single rows
// and columns, rows padded by one to three bytes; the pixels are noise, or channels of only the extreme
// values where the conversion clamps.
TEST(JpegKernels, VectorAndScalarEncodersAgreeOnEverySizeAndEdge) {
    if (!JpegCpuHasAvx2()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    const DWORD sizes[][2] = {{16, 16}, {48, 32}, {17, 16}, {16, 17}, {31, 9}, {1, 33}, {33, 1}, {55, 41}};
    const BYTE extremes[8] = {0, 1, 2, 127, 128, 253, 254, 255};
    for (const auto& size : sizes) {
        for (WORD depth : {WORD{16}, WORD{24}, WORD{32}}) {
            for (int variant = 0; variant < 4; variant++) {
                const BYTE order = variant >> 1;
                SourceImage img = MakeImage(size[0], size[1], depth, order, size[0] * 131 + size[1], true);
                if (variant & 1) {
                    for (BYTE& b : img.bits) {
                        b = extremes[b & 7];
                    }
                }
                for (BYTE sampling = 0; sampling <= 2; sampling++) {
                    SCOPED_TRACE(testing::Message()
                                 << size[0] << " x " << size[1] << ", " << depth << " bpp, "
                                 << "variant " << variant << ", sampling " << int(sampling));
                    const std::vector<BYTE> scalar = EncodeWith(img, 100, sampling, FALSE);
                    ASSERT_FALSE(scalar.empty());
                    EXPECT_EQ(EncodeWith(img, 100, sampling, TRUE), scalar);
                }
            }
        }
    }
}

// Natural-order positions in zigzag order, walked along the anti-diagonals (independent of the coder's
// own table).
std::vector<int> ZigzagWalk() {
    std::vector<int> order;
    for (int d = 0; d < 15; d++) {
        for (int i = 0; i <= d; i++) {
            const int a = d % 2 == 0 ? d - i : i; // even diagonals run up and to the right
            const int y = a;
            const int x = d - a;
            if (x < 8 && y < 8) {
                order.push_back(8 * y + x);
            }
        }
    }
    return order;
}

// Both forms of the coder's AC view give the zigzag categories, values and non-zero map, on
// blocks of every shape: empty, full, single coefficients in every place, extremes and random ones,
// read from unaligned places too.
TEST(JpegKernels, AcViewOfEveryFormMatchesTheZigzagWalk) {
    const std::vector<int> walk = ZigzagWalk();
    ASSERT_EQ(walk.size(), 64u);
    std::vector<std::vector<SHORT>> blocks;
    blocks.emplace_back(64, 0);
    blocks.emplace_back(64, -1);
    for (SHORT v : {SHORT{1}, SHORT{-1}, SHORT{-2}, SHORT{1023}, SHORT{-1024}, SHORT{32767}, SHORT{-32768}}) {
        for (int at = 0; at < 64; at++) {
            std::vector<SHORT> b(64, 0);
            b[at] = v;
            blocks.push_back(b);
        }
    }
    uint32_t seed = 12345;
    for (int n = 0; n < 500; n++) {
        std::vector<SHORT> b(64);
        for (SHORT& c : b) {
            seed = seed * 1664525u + 1013904223u;
            const int range = 1 << (seed >> 28); // magnitudes of every category
            c = (seed >> 8) % 3 == 0
                    ? static_cast<SHORT>(static_cast<int>((seed >> 12) % (2 * range)) - range)
                    : 0;
        }
        blocks.push_back(b);
    }
    const bool avx2 = JpegCpuHasAvx2();
    std::vector<SHORT> buffer(64 + 3);
    for (size_t i = 0; i < blocks.size(); i++) {
        SCOPED_TRACE(testing::Message() << "block " << i);
        const std::vector<SHORT>& b = blocks[i];
        uint64_t nonZero = 0;
        for (int k = 1; k < 64; k++) {
            nonZero |= static_cast<uint64_t>(b[walk[k]] != 0) << k;
        }
        for (int form = 0; form < (avx2 ? 2 : 1); form++) {
            for (int shift : {0, 1, 3}) {
                SHORT* at = buffer.data() + shift;
                std::memcpy(at, b.data(), 64 * sizeof(SHORT));
                JPEGACBLOCK ac;
                std::memset(&ac, 0xA5, sizeof(ac));
                if (form == 0) {
                    JpegPrepareAc(at, &ac);
                } else {
                    JpegPrepareAcAvx2(at, &ac);
                }
                ASSERT_EQ(ac.qwNonZero, nonZero) << "form " << form;
                EXPECT_EQ(ac.abCategory[0], 0);
                EXPECT_EQ(ac.asValue[0], 0);
                for (int k = 1; k < 64; k++) {
                    // Category: the smallest n with |v| < 2^n; value: v, less one if negative.
                    const int v = b[walk[k]];
                    int n = 0;
                    while ((1 << n) <= (v < 0 ? -v : v)) {
                        n++;
                    }
                    ASSERT_EQ(ac.abCategory[k], n) << "form " << form << " k " << k;
                    ASSERT_EQ(static_cast<WORD>(ac.asValue[k]), static_cast<WORD>(v < 0 ? v - 1 : v))
                        << "form " << form << " k " << k;
                }
            }
        }
    }
}

// A state holding the tables of a 4:4:4 colour image at quality 100, left by encoding an image of one row
// of MCUs (one MCU unless told).
struct CoderFixture {
    std::vector<BYTE> pixels;
    JPEGENCPARAM param{};
    WORD status = JPEG_STATUS_FAIL;
    JPEGSTREAM src{}, dst{};
    JPEGSTATE st{};
    std::vector<BYTE> out = std::vector<BYTE>(4096);

    explicit CoderFixture(DWORD width = 8) : pixels(width * 8 * 3, 0x80) {
        param.pbSrc = pixels.data();
        param.cbSrc = static_cast<DWORD>(pixels.size());
        param.dwWidth = width;
        param.dwHeight = 8;
        param.wBitCount = 24;
        param.bQuality = 100;
        param.bSampling = JPEG_SAMPLING_444;
        JPEGSETTINGS set{JPEG_SETTINGS_VERSION, JPEG_SETTINGS_VARIANT, 100, JPEG_SAMPLING_444, 0,
                         JPEG_WRITE_OUTPUT,     JPEG_FETCH_RGB24};
        JpegStreamInitMemory(&src, pixels.data(), param.cbSrc, &status);
        JpegStreamInitMemory(&dst, out.data(), static_cast<DWORD>(out.size()), &status);
        st.pwStatus = &status;
        EXPECT_TRUE(JpegSetupState(&st, &set, &param, &src, &dst));
        EXPECT_TRUE(JpegEncodeImage(&st));
    }
    // Restarts the destination as a memory stream of the given capacity.
    void Restart(DWORD capacity) {
        out.assign(capacity, 0);
        JpegStreamInitMemory(&dst, out.data(), capacity, &status);
        JpegStreamSetWriteOrder(&dst, 0);
        for (JPEGCOMPONENT& c : st.aComp) {
            c.sDcPred = 0;
        }
    }
};

TEST(JpegKernels, WorstCaseBlockFitsThroughTheScratchPath) {
    // 63 AC values of the largest category, all bits set: the longest codes, full of 0xFF bytes.
    SHORT block[64];
    block[0] = -1024;
    for (int i = 1; i < 64; i++) {
        block[i] = (i & 1) ? 1023 : -1023;
    }
    CoderFixture f;
    // Roomy destination: the direct path.
    f.Restart(4096);
    ASSERT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[0], block));
    const DWORD direct = f.dst.dwPos;
    EXPECT_GT(direct, 256u) << "the case must exceed a 256-byte part area";
    const std::vector<BYTE> expect(f.out.begin(), f.out.begin() + direct);
    // Tight destination: the parts go through the scratch area and are copied whole.
    f.Restart(direct);
    ASSERT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[0], block));
    EXPECT_EQ(f.dst.dwPos, direct);
    EXPECT_EQ(f.out, expect);
    // One byte short: the AC part does not fit, nothing of it is written and no cause is added.
    f.Restart(direct - 1);
    f.status = JPEG_STATUS_FAIL;
    EXPECT_FALSE(JpegEncodeBlock(&f.st, &f.st.aComp[0], block));
    EXPECT_EQ(f.status, JPEG_STATUS_FAIL);
    EXPECT_LT(f.dst.dwPos, 16u) << "only the DC part was stored";
    // The counting sink counts the same bytes.
    JpegStreamInitCounter(&f.dst, &f.status);
    f.st.wWriteFlags = 0;
    f.st.aComp[0].sDcPred = 0;
    ASSERT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[0], block));
    EXPECT_EQ(JpegStreamResultSize(&f.dst), direct);
}

// An MCU coded in one call writes the bits of its blocks coded one by one, with room to spare and with
// a destination of exactly the stream's size (where it falls back to the block-by-block path).
TEST(JpegKernels, McuCoderWritesTheBitsOfItsBlocks) {
    CoderFixture f;
    std::vector<SHORT> blocks(3 * 64 * 200);
    uint32_t seed = 99;
    for (size_t i = 0; i < blocks.size(); i++) {
        seed = seed * 1664525u + 1013904223u;
        const int density = static_cast<int>(i / (3 * 64 * 25)); // eight densities, sparse to full
        const int range = 1 << ((seed >> 4) % 11);
        blocks[i] = static_cast<int>(seed >> 24) % 8 < density + 1
                        ? static_cast<SHORT>(static_cast<int>((seed >> 8) % (2 * range)) - range)
                        : 0;
    }
    const BYTE comps[3] = {0, 1, 2};
    const SHORT(*mcus)[64] = reinterpret_cast<const SHORT(*)[64]>(blocks.data());
    auto run = [&](bool whole, DWORD capacity) {
        f.Restart(capacity);
        f.st.wWriteFlags = JPEG_WRITE_OUTPUT;
        for (DWORD m = 0; m < 200; m++) {
            if (whole) {
                EXPECT_TRUE(JpegEncodeMcu(&f.st, mcus + 3 * m, comps, 3));
            } else {
                for (DWORD b = 0; b < 3; b++) {
                    EXPECT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[b], mcus[3 * m + b]));
                }
            }
        }
        EXPECT_TRUE(JpegStreamFlushBits(&f.dst));
        return std::vector<BYTE>(f.out.begin(), f.out.begin() + f.dst.dwPos);
    };
    for (BOOL simd : {FALSE, TRUE}) {
        if (simd && !JpegCpuHasAvx2()) {
            continue;
        }
        f.st.fSimd = simd;
        const std::vector<BYTE> byBlock = run(false, 1 << 20);
        ASSERT_GT(byBlock.size(), 20000u);
        EXPECT_EQ(run(true, 1 << 20), byBlock) << "simd " << simd;
        EXPECT_EQ(run(true, static_cast<DWORD>(byBlock.size())), byBlock) << "simd " << simd;
    }
}

// The quantised blocks of every component as libjpeg-turbo reads them from a stream (natural order), or
// nothing after any error or warning.
std::vector<std::vector<SHORT>> ReadCoefficients(const std::vector<BYTE>& stream) {
    std::vector<std::vector<SHORT>> blocks;
    jpeg_decompress_struct cinfo;
    detail::StrictErrorMgr err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = detail::ErrorExit;
    err.pub.emit_message = detail::EmitMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        ADD_FAILURE() << err.message;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    for (JDIMENSION x = 0; x < cinfo.comp_info[0].width_in_blocks; x++) {
        for (int c = 0; c < cinfo.num_components; c++) {
            JBLOCKARRAY row =
                cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], 0, 1, FALSE);
            blocks.emplace_back(row[0][x], row[0][x] + 64);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return blocks;
}

// Blocks coded by the MCU coder and by the block coder, into a roomy destination and into one of the
// stream's own size (the scratch path near its end), with both forms of the AC view, decode to the very
// coefficients they were given: every category of DC difference and AC value, runs about each multiple
// of sixteen, blocks ending on a non-zero coefficient, and all-ones value bits that fill the stream with
// 0xFF bytes.
TEST(JpegKernels, CodedBlocksDecodeToTheirOwnCoefficients) {
    constexpr DWORD kMcus = 240;
    CoderFixture f(8 * kMcus);
    std::vector<BYTE> header(f.out.begin(), f.out.begin() + f.dst.dwPos);
    for (size_t i = 0; i + 3 < header.size(); i++) {
        if (header[i] == 0xFF && header[i + 1] == 0xDA) {
            header.resize(i + 2 + (header[i + 2] << 8 | header[i + 3]));
            break;
        }
    }
    std::vector<SHORT> blocks(3 * 64 * kMcus, 0);
    const std::vector<int> walk = ZigzagWalk();
    uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (DWORD b = 0; b < 3 * kMcus; b++) {
        SHORT* block = &blocks[64 * b];
        const DWORD kind = b % 12;
        block[0] = static_cast<SHORT>(static_cast<int>(next() % 2048) - 1024); // differences up to 2,047
        if (kind < 6) { // random values of every category at six densities
            for (int k = 1; k < 64; k++) {
                if (next() % 6 <= kind) {
                    const int range = 1 << (next() % 10);
                    block[walk[k]] = static_cast<SHORT>(static_cast<int>(next() % (2 * range)) - range);
                }
            }
        } else if (kind == 6) { // all ones: values of 1,023 and -1,024's neighbour
            for (int k = 1; k < 64; k++) {
                block[walk[k]] = static_cast<SHORT>((k & 1) ? 1023 : -1023);
            }
            block[0] = 1023;
        } else if (kind < 11) { // one or two coefficients after runs of 15, 16, 17, 31, 32, 47, 48 zeros
            const int runs[] = {15, 16, 17, 31, 32, 47, 48, 62};
            const int first = 1 + runs[(b / 12 + kind) % 8];
            block[walk[first]] = static_cast<SHORT>(kind & 1 ? -1 : 1000);
            if (first + 16 < 64 && kind >= 9) {
                block[walk[first + 16]] = -1;
            }
        } else { // the last coefficient alone, or nothing at all
            block[walk[63]] = static_cast<SHORT>(b / 12 % 2 ? 0 : -5);
        }
    }
    const SHORT(*mcus)[64] = reinterpret_cast<const SHORT(*)[64]>(blocks.data());
    const BYTE comps[3] = {0, 1, 2};
    auto code = [&](bool whole, DWORD capacity) {
        f.Restart(capacity);
        f.st.wWriteFlags = JPEG_WRITE_OUTPUT;
        for (DWORD m = 0; m < kMcus; m++) {
            if (whole) {
                EXPECT_TRUE(JpegEncodeMcu(&f.st, mcus + 3 * m, comps, 3));
            } else {
                for (DWORD c = 0; c < 3; c++) {
                    EXPECT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[c], mcus[3 * m + c]));
                }
            }
        }
        EXPECT_TRUE(JpegStreamFlushBits(&f.dst));
        std::vector<BYTE> stream = header;
        stream.insert(stream.end(), f.out.begin(), f.out.begin() + f.dst.dwPos);
        stream.push_back(0xFF);
        stream.push_back(0xD9);
        return stream;
    };
    for (BOOL simd : {FALSE, TRUE}) {
        if (simd && !JpegCpuHasAvx2()) {
            continue;
        }
        f.st.fSimd = simd;
        const DWORD roomy = 1 << 20;
        const std::vector<BYTE> stream = code(true, roomy);
        ASSERT_GT(std::count(stream.begin(), stream.end(), BYTE{0xFF}), 1000);
        const DWORD cbData = static_cast<DWORD>(stream.size() - header.size() - 2);
        for (bool whole : {true, false}) {
            for (DWORD capacity : {roomy, cbData}) {
                SCOPED_TRACE(testing::Message()
                             << "simd " << simd << ", whole MCUs " << whole << ", room " << capacity);
                const std::vector<std::vector<SHORT>> read = ReadCoefficients(code(whole, capacity));
                ASSERT_EQ(read.size(), 3 * kMcus);
                for (DWORD b = 0; b < 3 * kMcus; b++) {
                    ASSERT_EQ(read[b], std::vector<SHORT>(&blocks[64 * b], &blocks[64 * b] + 64))
                        << "block " << b;
                }
            }
        }
    }
}

// The code of one symbol of the standard AC luminance table, from libjpeg-turbo's counts and values
// (canonical codes in order of increasing length).
std::string StandardAcLumaCode(int symbol) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    const JHUFF_TBL* t = cinfo.ac_huff_tbl_ptrs[0];
    std::string found;
    unsigned code = 0;
    int k = 0;
    for (int len = 1; len <= 16; len++, code <<= 1) {
        for (int i = 0; i < t->bits[len]; i++, k++, code++) {
            if (t->huffval[k] == symbol) {
                for (int b = len - 1; b >= 0; b--) {
                    found.push_back(((code >> b) & 1) ? '1' : '0');
                }
            }
        }
    }
    jpeg_destroy_compress(&cinfo);
    return found;
}

TEST(JpegKernels, BlockCoderRunsAndEndOfBlock) {
    CoderFixture f;
    auto encode = [&](const SHORT* block) {
        f.Restart(4096);
        f.st.wWriteFlags = JPEG_WRITE_OUTPUT;
        EXPECT_TRUE(JpegEncodeBlock(&f.st, &f.st.aComp[0], block));
        EXPECT_TRUE(JpegStreamFlushBits(&f.dst));
        return std::vector<BYTE>(f.out.begin(), f.out.begin() + f.dst.dwPos);
    };
    // All zero: DC category 0 (00) then EOB (1010): 0010 10 + 11 fill = 0x2B.
    SHORT zero[64] = {};
    EXPECT_EQ(encode(zero), std::vector<BYTE>({0x2B}));
    // DC +3: category 2 (011) bits 11; DC -3: bits 00. Then EOB.
    SHORT dc[64] = {};
    dc[0] = 3;
    EXPECT_EQ(encode(dc), std::vector<BYTE>({0x7D, 0x7F})); // 011 11 1010, fill 1111111
    dc[0] = -3;
    EXPECT_EQ(encode(dc), std::vector<BYTE>({0x65, 0x7F})); // 011 00 1010, fill
    // Seventeen zeros then 1 at zigzag 18: ZRL (11111111001), symbol 0x11 (1100) bit 1, EOB.
    SHORT run[64] = {};
    run[g_abJpegZigzag[18]] = 1;
    // 00 11111111001 1100 1 1010, fill 11: 00111111 11001110 01101011
    EXPECT_EQ(encode(run), std::vector<BYTE>({0x3F, 0xCE, 0x6B}));
    // Last coefficient non-zero: no EOB.
    SHORT last[64] = {};
    last[63] = 1;
    // 00, run 62 = three ZRL and symbol 0xE1, bit 1; then only fill bits.
    const std::vector<BYTE> l = encode(last);
    std::vector<bool> bits;
    for (size_t n = 0; n < l.size(); n++) {
        for (int i = 7; i >= 0; i--) {
            bits.push_back((l[n] >> i) & 1);
        }
        if (l[n] == 0xFF) {
            ASSERT_LT(n + 1, l.size());
            EXPECT_EQ(l[n + 1], 0x00) << "stuffed byte";
            n++;
        }
    }
    const std::string expectBits =
        std::string("00") + "11111111001" + "11111111001" + "11111111001" + StandardAcLumaCode(0xE1) + "1";
    ASSERT_GE(bits.size(), expectBits.size());
    for (size_t i = 0; i < expectBits.size(); i++) {
        EXPECT_EQ(bits[i], expectBits[i] == '1') << i;
    }
    for (size_t i = expectBits.size(); i < bits.size(); i++) {
        EXPECT_TRUE(bits[i]) << "only fill bits after the last coefficient";
    }
}

// A scan given a place for the source copy leaves there every byte of the source, rows of every MCU row
// and the bytes beyond the last row alike, whatever the sampling, depth and size.
TEST(JpegKernels, ScanCopiesTheWholeSourceAsItCodes) {
    const DWORD sizes[][2] = {{1, 1}, {37, 29}, {16, 16}, {33, 47}, {8, 9}};
    for (const auto& size : sizes) {
        for (WORD depth : {WORD{8}, WORD{24}}) {
            for (BYTE sampling = 0; sampling <= 2; sampling++) {
                SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", " << depth
                                                << " bpp, sampling " << int(sampling));
                SourceImage img = MakeImage(size[0], size[1], depth, 0, 3, true);
                for (int i = 0; i < 5; i++) { // bytes after the rows belong to the source too
                    img.bits.push_back(static_cast<BYTE>(0x51 + i));
                }
                JPEGENCPARAM param = MakeParam(img, 90, sampling);
                const JPEGSETTINGS set{JPEG_SETTINGS_VERSION,
                                       JPEG_SETTINGS_VARIANT,
                                       90,
                                       sampling,
                                       0,
                                       JPEG_WRITE_OUTPUT,
                                       depth == 8 ? JPEG_FETCH_GREY8 : JPEG_FETCH_RGB24};
                WORD status = JPEG_STATUS_FAIL;
                JPEGSTREAM src{}, dst{};
                std::vector<BYTE> out(1 << 16);
                std::vector<BYTE> copy(img.bits.size(), 0xCD);
                JpegStreamInitMemory(&src, img.bits.data(), param.cbSrc, &status);
                JpegStreamInitMemory(&dst, out.data(), static_cast<DWORD>(out.size()), &status);
                for (BOOL simd : {FALSE, TRUE}) {
                    JPEGSTATE st{};
                    st.pwStatus = &status;
                    st.fSimd = simd && JpegCpuHasAvx2();
                    st.pbSrcCopy = copy.data();
                    std::fill(copy.begin(), copy.end(), BYTE{0xCD});
                    dst.dwPos = 0;
                    src.dwPos = 0;
                    ASSERT_TRUE(JpegSetupState(&st, &set, &param, &src, &dst));
                    ASSERT_TRUE(JpegEncodeImage(&st));
                    EXPECT_EQ(copy, img.bits) << "simd " << simd;
                }
            }
        }
    }
}

TEST(JpegKernels, BadSettingsFailBeforeAnythingIsWritten) {
    CoderFixture f;
    JPEGSETTINGS set{2, 0, 75, 0, 0, 0, JPEG_FETCH_RGB24};
    JPEGSTATE st{};
    WORD status = JPEG_STATUS_FAIL;
    st.pwStatus = &status;
    EXPECT_FALSE(JpegSetupState(&st, &set, &f.param, &f.src, &f.dst));
    EXPECT_EQ(status, 0x2190);
    set.wVersion = 1;
    set.wVariant = 1;
    status = JPEG_STATUS_FAIL;
    EXPECT_FALSE(JpegSetupState(&st, &set, &f.param, &f.src, &f.dst));
    EXPECT_EQ(status, 0x2190);
}

} // namespace
