// The compression choice and the encoders, checked against the decoder's unpackers.
#include <random>

#include "fake_core.h"
#include "pclxl/xlcompress.h"
#include "pclxl/xlimage.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Rle(const Bytes& in) {
    Bytes out(XlRleBound(static_cast<DWORD>(in.size())) + 1, 0xCD);
    DWORD n = XlRleEncode(out.data(), in.data(), static_cast<DWORD>(in.size()));
    EXPECT_LE(n, XlRleBound(static_cast<DWORD>(in.size())));
    EXPECT_EQ(out[XlRleBound(static_cast<DWORD>(in.size()))], 0xCD) << "wrote past its bound";
    out.resize(n);
    return out;
}

Bytes Delta(const Bytes& row, const Bytes* seed) {
    DWORD bound = XlDeltaRowBound(static_cast<DWORD>(row.size()));
    Bytes out(bound + 1, 0xCD);
    DWORD n = seed ? XlDeltaRowEncode(row.data(), seed->data(), out.data(), static_cast<DWORD>(row.size()))
                   : XlDeltaRowEncodeFirst(row.data(), out.data(), static_cast<DWORD>(row.size()));
    EXPECT_LE(n, bound);
    EXPECT_EQ(out[bound], 0xCD) << "wrote past its bound";
    out.resize(n);
    return out;
}

Bytes Same(size_t n, BYTE b) {
    return Bytes(n, b);
}

Bytes Distinct(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; i++) {
        v[i] = static_cast<BYTE>(i * 7 + 1);
    }
    return v;
}

TEST(RleEncode, TheExamples) {
    const BYTE A = 'A', B = 'B', C = 'C', D = 'D';
    EXPECT_EQ(ToHex(Rle({A, A, A, B})), "FE 41 00 42");
    EXPECT_EQ(ToHex(Rle({A, B, C, C, D})), "02 41 42 43 01 43 44");
    EXPECT_EQ(ToHex(Rle({'X'})), "00 58");
    EXPECT_EQ(ToHex(Rle(Same(200, 0x11))), "81 11 B9 11");
    EXPECT_EQ(XlRleEncode(nullptr, nullptr, 0), 0u);
}

// Pairs split every literal: the worst case needs half again the input, more than one byte in 128.
TEST(RleEncode, WorstCaseStaysWithinItsBound) {
    Bytes pairs;
    for (int i = 0; i < 501; i++) {
        pairs.push_back(static_cast<BYTE>((i + 1) / 2 * 3)); // x0 x1 x1 x2 x2 ...
    }
    Bytes packed = Rle(pairs);
    EXPECT_GT(packed.size(), pairs.size() + (pairs.size() + 127) / 128);
    std::string err;
    auto out = xldec::UnpackRle(packed.data(), packed.size(), &err);
    ASSERT_TRUE(out) << err;
    EXPECT_EQ(*out, pairs);
}

TEST(RleEncode, RoundTrips) {
    std::mt19937 rng(7);
    Bytes noise(1000);
    for (BYTE& b : noise) {
        b = static_cast<BYTE>(rng() % 3);
    }
    Bytes mixed = Distinct(130);
    Bytes run = Same(129, 0);
    mixed.insert(mixed.end(), run.begin(), run.end());
    const std::vector<Bytes> rows = {
        {9},           Same(2, 5),    Same(127, 1),  Same(128, 2),  Same(129, 3), Same(1000, 4), Distinct(2),
        Distinct(127), Distinct(128), Distinct(129), Distinct(300), noise,        mixed,
    };
    for (const Bytes& row : rows) {
        Bytes packed = Rle(row);
        std::string err;
        auto out = xldec::UnpackRle(packed.data(), packed.size(), &err);
        ASSERT_TRUE(out) << err;
        EXPECT_EQ(*out, row) << "length " << row.size();
        for (size_t i = 0; i < packed.size();) {
            EXPECT_NE(packed[i], 0x80) << "no-op control written";
            int8_t c = static_cast<int8_t>(packed[i]);
            i += c >= 0 ? static_cast<size_t>(c) + 2 : 2;
        }
    }
}

TEST(DeltaRowEncode, TheExamples) {
    // 0xE0, eight bytes, 0x20, two bytes: 9 x (10 / 8) + 2 + 1 = 12 bytes.
    Bytes ten = Distinct(10);
    Bytes first = Delta(ten, nullptr);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first[0], 0xE0);
    EXPECT_EQ(Bytes(first.begin() + 1, first.begin() + 9), Bytes(ten.begin(), ten.begin() + 8));
    EXPECT_EQ(first[9], 0x20);
    EXPECT_EQ(Bytes(first.begin() + 10, first.end()), Bytes(ten.begin() + 8, ten.end()));

    Bytes seed(400, 0);
    auto changedAt = [&](std::initializer_list<size_t> at) {
        Bytes r = seed;
        for (size_t i : at) {
            r[i] = 0x77;
        }
        return r;
    };
    EXPECT_EQ(ToHex(Delta(changedAt({3}), &seed)), "03 77");
    EXPECT_EQ(ToHex(Delta(changedAt({40}), &seed)), "1F 09 77");
    EXPECT_EQ(ToHex(Delta(changedAt({31}), &seed)), "1F 00 77");
    EXPECT_EQ(ToHex(Delta(changedAt({300}), &seed)), "1F FF 0E 77");
    EXPECT_EQ(ToHex(Delta(changedAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), &seed)),
              "E0 77 77 77 77 77 77 77 77 20 77 77");
    EXPECT_TRUE(Delta(seed, &seed).empty());
}

// Rows against their predecessors, then unpacked by the decoder with two-byte row lengths.
TEST(DeltaRowEncode, RoundTripsThroughTheDecoder) {
    std::mt19937 rng(11);
    const size_t width = 700;
    std::vector<Bytes> rows;
    rows.push_back(Bytes(width, 0)); // empty against the zero seed
    rows.push_back(Distinct(width)); // all different
    rows.push_back(rows.back());     // all equal
    Bytes one = rows.back();
    one[699] ^= 1; // one byte, at the end
    rows.push_back(one);
    one[0] ^= 0xFF; // one byte, at the start
    rows.push_back(one);
    Bytes sparse = one;
    for (size_t i = 0; i < width; i += 37) {
        sparse[i] = static_cast<BYTE>(rng());
    }
    rows.push_back(sparse);
    Bytes runs = sparse;
    for (size_t i = 100; i < 100 + 129; i++) {
        runs[i] = static_cast<BYTE>(i); // 129 changed bytes in a row
    }
    rows.push_back(runs);
    Bytes farOff = runs;
    farOff[600] ^= 0x55; // offset beyond 255 from the last change
    rows.push_back(farOff);
    for (int k = 0; k < 20; k++) {
        Bytes r = rows.back();
        for (int j = 0; j < 40; j++) {
            r[rng() % width] = static_cast<BYTE>(rng());
        }
        rows.push_back(r);
    }

    Bytes stream;
    for (size_t i = 0; i < rows.size(); i++) {
        Bytes packed = i == 0 ? Delta(rows[i], nullptr) : Delta(rows[i], &rows[i - 1]);
        stream.push_back(static_cast<BYTE>(packed.size() & 0xFF));
        stream.push_back(static_cast<BYTE>(packed.size() >> 8));
        stream.insert(stream.end(), packed.begin(), packed.end());
    }
    std::string err;
    auto out = xldec::UnpackDeltaRow(stream.data(), stream.size(), width, rows.size(), &err);
    ASSERT_TRUE(out) << err;
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(Bytes(out->begin() + static_cast<ptrdiff_t>(i * width),
                        out->begin() + static_cast<ptrdiff_t>((i + 1) * width)),
                  rows[i])
            << "row " << i;
    }
}

// Rows of other widths start a new block: the first-row form does not depend on any seed.
TEST(DeltaRowEncode, WidthChangesStartFromTheFirstRowForm) {
    for (size_t width : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 255u, 256u}) {
        Bytes row = Distinct(width);
        Bytes packed = Delta(row, nullptr);
        EXPECT_EQ(packed.size(), 9 * (width / 8) + (width % 8 ? width % 8 + 1 : 0)) << width;
        EXPECT_EQ(packed.size(), XlDeltaRowFirstSize(static_cast<DWORD>(width))) << width;
        std::vector<uint8_t> seed(width, 0xAB); // any seed
        std::string err;
        ASSERT_TRUE(xldec::ApplyDeltaRow(packed.data(), packed.size(), seed, &err)) << err;
        EXPECT_EQ(seed, row) << width;
    }
}

struct ChoiceCase {
    LONG stored;
    BYTE sampling;
    LONG setting;
    LONG cx;
    LONG cy;
    WORD major;
    WORD minor;
    LONG mode;
};

TEST_F(XlTest, CompressionChoice) {
    const ChoiceCase kCases[] = {
        {2, 2, 4, 1000, 500, 3, 0, 3},  {2, 2, 5, 1000, 500, 3, 0, 2}, {2, 2, 5, 2000, 4, 3, 0, 1},
        {2, 2, 4, 1000, 4, 3, 0, 3},    {2, 2, 4, 2000, 500, 3, 0, 2}, {2, 0, 5, 8, 16, 3, 0, 3},
        {2, 2, 4, 1000, 500, 2, 0, 1},  {2, 2, 4, 1000, 500, 2, 1, 3}, {-1, 0, 1, 5000, 5000, 3, 0, 1},
        {0, 0, 0, 5000, 5000, 2, 0, 0}, {3, 0, 3, 10, 10, 3, 0, 3},    {3, 0, 3, 10, 10, 1, 0, 1},
        {2, 9, 4, 4000, 4000, 3, 0, 3},
    };
    for (const ChoiceCase& c : kCases) {
        ctx_.xl.lCompressMode = c.stored;
        ctx_.xl.bJpegSampling = c.sampling;
        ctx_.xl.bJpegQuality = 75;
        ctx_.job.nCompressMode = c.setting;
        ctx_.job.wProtocolMajor = c.major;
        ctx_.job.wProtocolMinor = c.minor;
        XLCOMPCHOICE choice{};
        XlChooseImageCompression(pdev_, nullptr, nullptr, c.cx, c.cy, &choice);
        EXPECT_EQ(choice.nMode, c.mode)
            << c.stored << " " << c.cx << "x" << c.cy << " class " << c.major << "." << c.minor;
        if (choice.nMode == 2) {
            EXPECT_EQ(choice.bJpegQuality, 75);
        }
    }
    XLCOMPCHOICE choice{};
    XlChooseImageCompression(nullptr, nullptr, nullptr, 100, 100, &choice);
    EXPECT_EQ(choice.nMode, 1);
}

// A whole image as the image output sends it: each block compressed, framed and decoded back.
TEST_F(XlTest, CompressedImageBlocksDecodeToTheirRows) {
    const WORD width = 37; // 8-bit grey: 37 bytes per row, padded to 40 when not delta row
    const WORD height = 12;
    std::vector<Bytes> rows;
    for (WORD y = 0; y < height; y++) {
        Bytes r(width);
        for (WORD x = 0; x < width; x++) {
            r[x] = static_cast<BYTE>(x < y * 3 ? 0 : 255 - y);
        }
        rows.push_back(r);
    }
    RECTL dest = {0, 0, width, height};
    XlWriteBeginImage(pdev_, width, height, 3, 0, &dest);
    // Block 1: run length over padded rows; block 2: delta row.
    Bytes padded;
    for (WORD y = 0; y < 6; y++) {
        padded.insert(padded.end(), rows[y].begin(), rows[y].end());
        padded.insert(padded.end(), 3, 0);
    }
    Bytes rle = Rle(padded);
    XlWriteReadImage(pdev_, rle.data(), 0, 6, static_cast<DWORD>(rle.size()), 1);
    Bytes delta;
    for (WORD y = 6; y < height; y++) {
        Bytes p = y == 6 ? Delta(rows[y], nullptr) : Delta(rows[y], &rows[y - 1]);
        delta.push_back(static_cast<BYTE>(p.size()));
        delta.push_back(static_cast<BYTE>(p.size() >> 8));
        delta.insert(delta.end(), p.begin(), p.end());
    }
    XlWriteReadImage(pdev_, delta.data(), 6, 6, static_cast<DWORD>(delta.size()), 3);
    XlWriteEndImage(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
    for (WORD y = 0; y < height; y++) {
        const auto& op = r.ops[y < 6 ? 1 : 2];
        size_t rowBytes = op.rasterRowBytes;
        size_t i = (y % 6) * rowBytes;
        EXPECT_EQ(Bytes(op.raster.begin() + static_cast<ptrdiff_t>(i),
                        op.raster.begin() + static_cast<ptrdiff_t>(i + width)),
                  rows[y])
            << "row " << y;
    }
}

} // namespace

// The vector encoders against the plain byte loops: rows of odd widths (around the 16-, 32- and 64-byte
// steps), kept in pages with padded strides and walked top-down and bottom-up, each row against the one
// before it in that order. The padding holds bytes no row has, so a look past a row's end changes the
// output; each row is also encoded from an allocation of exactly its size, where the sanitizer catches a
// read outside it.
TEST(EncodersAtEveryLevel, GiveThePlainBytes) {
    std::vector<XLSIMD> levels = {XLSIMD_SSE2};
    if (XlSimdLevel() == XLSIMD_AVX2) {
        levels.push_back(XLSIMD_AVX2);
    }
    const DWORD widths[] = {1,  2,  3,   7,   9,   15,  16,  17,  31,  33,  63,   64,      65,
                            66, 95, 127, 128, 129, 130, 191, 255, 257, 383, 1001, 4961 * 3};
    const DWORD pads[] = {0, 1, 3, 17};
    std::mt19937 rng(59);
    for (DWORD width : widths) {
        for (DWORD pad : pads) {
            const DWORD stride = width + pad;
            const DWORD height = 12;
            // The last row ends the allocation.
            Bytes page(static_cast<size_t>(stride) * (height - 1) + width);
            for (size_t i = 0; i < page.size(); i++) {
                page[i] = static_cast<BYTE>(0xF0 | (i & 0x0F)); // padding: never a row's byte
            }
            for (DWORD y = 0; y < height; y++) {
                BYTE* row = &page[static_cast<size_t>(y) * stride];
                const DWORD kind = y % 4;
                for (DWORD x = 0; x < width; x++) {
                    BYTE prev = y == 0 ? 0 : row[static_cast<ptrdiff_t>(x) - static_cast<ptrdiff_t>(stride)];
                    switch (kind) {
                    case 0: // small alphabet: runs of every length
                        row[x] = static_cast<BYTE>(rng() % 3);
                        break;
                    case 1: // the row above with a few changed bytes
                        row[x] = rng() % 9 == 0 ? static_cast<BYTE>(rng() % 7) : prev;
                        break;
                    case 2: // photograph-like noise
                        row[x] = static_cast<BYTE>(rng() % 7 + 100);
                        break;
                    default: // long runs, changed in spans
                        row[x] = static_cast<BYTE>((x / 37 + y) % 3 == 0 ? prev : (x / 200) % 5);
                        break;
                    }
                }
            }
            for (bool bottomUp : {false, true}) {
                const BYTE* seed = nullptr;
                for (DWORD n = 0; n < height; n++) {
                    const DWORD y = bottomUp ? height - 1 - n : n;
                    const BYTE* row = &page[static_cast<size_t>(y) * stride];
                    const Bytes exactRow(row, row + width);
                    const Bytes exactSeed = seed ? Bytes(seed, seed + width) : Bytes(width, 0);
                    const std::string where = "width " + std::to_string(width) + " pad " +
                                              std::to_string(pad) + (bottomUp ? " bottom-up" : " top-down") +
                                              " row " + std::to_string(y);
                    Bytes rlePlain(XlRleBound(width));
                    Bytes deltaPlain(XlDeltaRowBound(width));
                    rlePlain.resize(XlRleEncodePlain(rlePlain.data(), row, width));
                    deltaPlain.resize(
                        XlDeltaRowEncodePlain(row, seed ? seed : exactSeed.data(), deltaPlain.data(), width));
                    for (XLSIMD level : levels) {
                        const std::string at = where + " level " + std::to_string(level);
                        Bytes rle(XlRleBound(width));
                        rle.resize(XlRleEncodeAt(level, rle.data(), row, width));
                        EXPECT_EQ(rle, rlePlain) << at;
                        Bytes delta(XlDeltaRowBound(width));
                        delta.resize(XlDeltaRowEncodeAt(level, row, seed ? seed : exactSeed.data(),
                                                        delta.data(), width));
                        EXPECT_EQ(delta, deltaPlain) << at;
                        // From allocations of exactly the row's size, into outputs of exactly the result's.
                        Bytes rleExact(rlePlain.size());
                        EXPECT_EQ(XlRleEncodeAt(level, rleExact.data(), exactRow.data(), width),
                                  rlePlain.size())
                            << at;
                        EXPECT_EQ(rleExact, rlePlain) << at;
                        Bytes deltaExact(deltaPlain.size());
                        EXPECT_EQ(XlDeltaRowEncodeAt(level, exactRow.data(), exactSeed.data(),
                                                     deltaExact.data(), width),
                                  deltaPlain.size())
                            << at;
                        EXPECT_EQ(deltaExact, deltaPlain) << at;
                    }
                    seed = row;
                }
            }
        }
    }
    // The default entry points run the processor's own level.
    const Bytes noise = Distinct(1000);
    Bytes a(XlRleBound(1000));
    Bytes b(XlRleBound(1000));
    EXPECT_EQ(XlRleEncode(a.data(), noise.data(), 1000), XlRleEncodePlain(b.data(), noise.data(), 1000));
    EXPECT_EQ(a, b);
}

// One changed span in an otherwise unchanged row, at every length around the encoders' piece and batch
// sizes, after gaps on both sides of the one-byte offset limit and ending at or near the row's end: every
// level gives the plain bytes, from a row and into an output of exactly their sizes.
TEST(EncodersAtEveryLevel, OneSpanOfEveryLengthAndPlace) {
    std::vector<XLSIMD> levels = {XLSIMD_SSE2};
    if (XlSimdLevel() == XLSIMD_AVX2) {
        levels.push_back(XLSIMD_AVX2);
    }
    std::vector<DWORD> lengths;
    for (DWORD n = 1; n <= 49; n++) {
        lengths.push_back(n);
    }
    for (DWORD n : {63u, 64u, 65u, 1016u, 1023u, 1024u, 1025u, 1033u, 3000u}) {
        lengths.push_back(n);
    }
    for (DWORD len : lengths) {
        for (DWORD gap : {0u, 1u, 29u, 30u, 31u, 32u, 285u, 286u}) {
            for (DWORD tail : {0u, 1u, 6u, 7u, 8u, 39u, 40u, 41u, 100u}) {
                // Two spans: the first one is followed by the gap, so the second's offset is the gap.
                const DWORD width = 3 + len + gap + len + tail;
                Bytes seed(width, 0x55);
                Bytes row = seed;
                for (DWORD k = 0; k < len; k++) {
                    row[1 + k] = static_cast<BYTE>(k + 1);
                    row[1 + len + gap + k] = static_cast<BYTE>(k + 2);
                }
                Bytes plain(XlDeltaRowBound(width));
                plain.resize(XlDeltaRowEncodePlain(row.data(), seed.data(), plain.data(), width));
                for (XLSIMD level : levels) {
                    Bytes out(plain.size());
                    EXPECT_EQ(XlDeltaRowEncodeAt(level, row.data(), seed.data(), out.data(), width),
                              plain.size())
                        << "length " << len << " gap " << gap << " tail " << tail << " level " << level;
                    EXPECT_EQ(out, plain) << "length " << len << " gap " << gap << " tail " << tail;
                }
            }
        }
    }
}

// The vector encoders read the row in masks of 64 bytes: a span of every length from every place in a row
// of 256 bytes, so that spans start, end and run through the masks' edges at every phase, and a row
// that changes from one place to its end.
TEST(EncodersAtEveryLevel, SpansAcrossTheCompareMasks) {
    std::vector<XLSIMD> levels = {XLSIMD_SSE2};
    if (XlSimdLevel() == XLSIMD_AVX2) {
        levels.push_back(XLSIMD_AVX2);
    }
    const DWORD width = 256;
    const Bytes seed(width, 0x55);
    for (DWORD start = 0; start < width; start++) {
        for (DWORD len = 1; start + len <= width && len <= 140; len++) {
            Bytes row = seed;
            for (DWORD k = 0; k < len; k++) {
                row[start + k] = static_cast<BYTE>(k + 1);
            }
            Bytes plain(XlDeltaRowBound(width));
            plain.resize(XlDeltaRowEncodePlain(row.data(), seed.data(), plain.data(), width));
            for (XLSIMD level : levels) {
                Bytes out(plain.size());
                ASSERT_EQ(XlDeltaRowEncodeAt(level, row.data(), seed.data(), out.data(), width), plain.size())
                    << "start " << start << " length " << len << " level " << level;
                ASSERT_EQ(out, plain) << "start " << start << " length " << len << " level " << level;
            }
        }
    }
}
