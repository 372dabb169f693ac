// Graphics of the rendering core. The first group tests the graphics library's conversions and records on
// their own; the second draws on a printer DC of the installed printer with the real driver and reads the
// job back with the strict PCL XL decoder.
#include <gtest/gtest.h>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <winplat/engine.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "graphics/graphics.h"
#include "render/rdpdev.h"
#include "xldecoder.h"
#include "jpeg_support.hpp"
#include "printer_job.hpp"
#include "xlraster.h"

namespace {

// Row widths for comparing the whole-row and pixel-by-pixel paths: every width from 1 to `upTo` (past the
// vector steps and their remainders), those around 128, and an A4 row at 600 dpi.
std::vector<DWORD> RowWidths(DWORD upTo) {
    std::vector<DWORD> widths;
    for (DWORD w = 1; w <= upTo; w++) {
        widths.push_back(w);
    }
    for (DWORD w : {127u, 128u, 129u, 4961u}) {
        widths.push_back(w);
    }
    return widths;
}

// Gives the library tests a context whose bytes are all zero, without RdAllocPdev and without a
// device behind it. A test then fills in just the fields its function reads, such as the band
// origin or the resolution, and whatever it leaves out is zero or null.
std::unique_ptr<RDPDEV> ZeroPdev() {
    auto p = std::make_unique<RDPDEV>();
    std::memset(p.get(), 0, sizeof(RDPDEV));
    return p;
}

// ---- Conversions and records ------------------------------------------------------------------------------

TEST(GraphicsLibrary, ShiftRowBits) {
    // Each row is read from bit number shift onward and written from bit 0. In the last case the
    // one output byte takes bit 7 of 0x01 and the upper seven bits of 0xFF, so the result 0xFF
    // depends on both source bytes.
    struct Case {
        std::vector<BYTE> in;
        LONG bits;
        DWORD shift;
        std::vector<BYTE> out;
    };
    const Case cases[] = {
        {{0xF0, 0x0F}, 12, 4, {0x00, 0xF0}},
        {{0x81, 0x80}, 9, 1, {0x03, 0x00}},
        {{0xAB, 0xCD, 0xEF}, 20, 4, {0xBC, 0xDE, 0xF0}},
        {{0x01, 0xFF}, 8, 7, {0xFF}},
    };
    for (const Case& c : cases) {
        // The output holds one byte more than the row, preset to 0x55. The last check of the loop
        // reads it back, so a shift that stores a byte too many is noticed even though the vector
        // itself is large enough.
        std::vector<BYTE> out(c.out.size() + 1, 0x55);
        std::vector<BYTE> in = c.in;
        // The row may need source bits beyond its last byte: 0xAB 0xCD 0xEF shifted by 4 takes
        // four bits after 0xEF for its third byte. The added zero byte keeps that read inside the
        // vector and makes those bits 0, which gives 0xF0.
        in.push_back(0);
        GrShiftRowBits(in.data(), out.data(), c.bits, c.shift);
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + static_cast<long>(c.out.size())), c.out);
        EXPECT_EQ(out.back(), 0x55) << "wrote past the row";
    }
}

// Results are thousandths rounded down, not to the nearest: the sine of 269.9 degrees is about
// -999.998 and gives -1000, that of 0.1 degree is about 1.745 and gives 1. The table also pins the
// uneven ends: 90 degrees gives 999 where 270 gives -1000, and cosine gives 999 for 3600 but 1000
// for 0.
TEST(GraphicsLibrary, SineAndCosineByTenths) {
    EXPECT_EQ(GrSinTenths(900), 999);
    EXPECT_EQ(GrSinTenths(2700), -1000);
    EXPECT_EQ(GrSinTenths(2699), -1000);
    EXPECT_EQ(GrCosTenths(3600), 999);
    EXPECT_EQ(GrCosTenths(0), 1000);
    EXPECT_EQ(GrCosTenths(1800), -1000);
    EXPECT_EQ(GrSinTenths(3601), GrSinTenths(1));
    EXPECT_EQ(GrSinTenths(1), 1);
    // Angles of more than one turn wrap at 3600: 65535 less 18 full turns (64800) is 735, the same
    // angle.
    EXPECT_EQ(GrSinTenths(65535), GrSinTenths(65535 % 3600));
}

// Both functions rewrite the points in place, but from different bases. A line point is relative
// to the point before it, while all three points of a curve are relative to the point where that
// curve starts. The next base therefore has to be kept before the point that holds it is
// overwritten.
TEST(GraphicsLibrary, RelativePointLists) {
    POINTS line[] = {{150, 120}, {150, 300}};
    // The second point differs from the first by (0, 180). A delta of 180 does not fit in a signed
    // byte, and the call gives 3; the curve deltas below all lie between -20 and 20, and that call
    // gives 1.
    EXPECT_EQ(GrLineToRelative(line, POINTS{100, 100}, 2), 3);
    EXPECT_EQ(line[0].x, 50);
    EXPECT_EQ(line[0].y, 20);
    EXPECT_EQ(line[1].x, 0);
    EXPECT_EQ(line[1].y, 180);
    POINTS bez[] = {{10, 0}, {20, 10}, {20, 20}, {20, 30}, {10, 40}, {0, 40}};
    // The first curve starts at (0, 0), so its points stay as they are. The second starts at (20,
    // 20), the end of the first, so (10, 40) becomes (-10, 20) and (0, 40) becomes (-20, 20).
    EXPECT_EQ(GrBezierToRelative(bez, POINTS{0, 0}, 6), 1);
    const POINTS want[] = {{10, 0}, {20, 10}, {20, 20}, {0, 10}, {-10, 20}, {-20, 20}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bez[i].x, want[i].x) << i;
        EXPECT_EQ(bez[i].y, want[i].y) << i;
    }
}

// A ternary raster operation is an eight-bit truth table in which the source selects bit 1 of the
// index. It ignores the source when each hexadecimal digit repeats its two-bit halves, which
// leaves 0, 5, A and F for either digit and so 4 x 4 = 16 codes. The loop tries all 256 so that a
// code wrongly accepted shows as well.
TEST(GraphicsLibrary, SourceFreeRopsAreTheSixteen) {
    const std::vector<int> want = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    std::vector<int> got;
    for (int r = 0; r < 256; ++r) {
        if (GrIsSourceFreeRop3(static_cast<BYTE>(r))) {
            got.push_back(r);
        }
    }
    EXPECT_EQ(got, want);
}

TEST(GraphicsLibrary, MirrorBitmapReversesBitsNibblesAndPixels) {
    // A 1-bit top-down row of width 13 with only pixel 0 set: mirrored, pixel 12 is set.
    std::vector<BYTE> one = {0x80, 0x00, 0x00, 0x00};
    // In the last argument 2 asks for the mirroring within a row and 1 keeps the rows in memory
    // order, as the calls below show with 2, 0 and 3. The result is a new block that the caller
    // releases with std::free.
    BYTE* m = GrMirrorBitmap(one.data(), 13, 1, BMF_1BPP, 4, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], 0x00);
    EXPECT_EQ(m[1], 0x08); // bit 12 = byte 1, bit 4 from the left
    EXPECT_EQ(m[2], 0x00);
    std::free(m);
    // 4 bits: nibbles 1 2 3 become 3 2 1.
    std::vector<BYTE> four = {0x12, 0x30, 0x00, 0x00};
    m = GrMirrorBitmap(four.data(), 3, 1, BMF_4BPP, 4, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], 0x32);
    EXPECT_EQ(m[1], 0x10);
    std::free(m);
    // Two top-down 8-bit rows: without flip the copy is bottom-up (rows reversed in memory); with flip
    // the memory order is kept.
    std::vector<BYTE> two = {1, 2, 3, 0, 4, 5, 6, 0};
    m = GrMirrorBitmap(two.data(), 3, 2, BMF_8BPP, 4, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<BYTE>(m, m + 8), (std::vector<BYTE>{4, 5, 6, 0, 1, 2, 3, 0}));
    std::free(m);
    m = GrMirrorBitmap(two.data(), 3, 2, BMF_8BPP, 4, 1 | 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<BYTE>(m, m + 8), (std::vector<BYTE>{3, 2, 1, 0, 6, 5, 4, 0}));
    std::free(m);
    // A bitmap format the function does not know gives null instead of a block, so callers have to
    // test the result before they read or free it.
    EXPECT_EQ(GrMirrorBitmap(two.data(), 3, 2, 99, 4, 2), nullptr);
}

// Strides round up to four bytes: 13 one-bit pixels take 4 bytes, 101 pixels of 24 bits take 303
// and so 304, and 9 pixels of 4 bits take 36 bits and so 8 bytes.
TEST(GraphicsLibrary, BitmapStrideAndBandToPage) {
    EXPECT_EQ(GrBitmapStride(BMF_1BPP, 13), 4u);
    EXPECT_EQ(GrBitmapStride(BMF_24BPP, 101), 304u);
    EXPECT_EQ(GrBitmapStride(BMF_4BPP, 9), 8u);
    auto pdev = ZeroPdev();
    pdev->Device.xBandOrigin = 10;
    pdev->Device.yBandOrigin = 20;
    POINTL out{};
    // The point with x = -1 comes back whole: y stays 50 and does not become 30, although the band
    // origin is (10, 20). The point (15, 25) below has the origin taken off both coordinates.
    POINTL in{-1, 50};
    GrBandToPage(pdev.get(), &out, &in);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.y, 50);
    in = {15, 25};
    GrBandToPage(pdev.get(), &out, &in);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
}

// One realized brush is filled again for each description, so every call has to write the kind,
// the hatch style and the valid flag itself; a value left from the case before would fail the next
// one. The last number of a hatch description picks its style: 2 gives style 4, and 9 gives style
// 1.
TEST(GraphicsLibrary, RealizedBrushKindsAndTheCache) {
    auto pdev = ZeroPdev();
    GRREALBRUSH rb{};
    struct Case {
        GRBRUSHDESC d;
        SHORT kind;
        WORD style;
    };
    const Case cases[] = {
        {{0, 0, 0x000808, 0, 0}, GRBRUSH_DARK, 0},    {{0, 0, 0x000A0A, 0, 0}, GRBRUSH_LIGHT, 0},
        {{7, 2, 0, 0xFFFFFF, 2}, GRBRUSH_HATCH, 4},   {{7, 2, 0, 0xFFFFFF, 9}, GRBRUSH_HATCH, 1},
        {{9, 3, 0, 0xFFFFFF, 0}, GRBRUSH_PATTERN, 0},
    };
    for (const Case& c : cases) {
        GrFillRealizedBrush(pdev.get(), &c.d, &rb);
        EXPECT_EQ(rb.sKind, c.kind);
        EXPECT_EQ(rb.wHatchStyle, c.style);
        EXPECT_EQ(rb.wValid, 1);
    }
    EXPECT_EQ(std::memcmp(GrHatchPattern(4), "\x3F\x9F\xCF\xE7\xF3\xF9\xFC\x7E", 8), 0);
    // The same pattern and colours again: no definition is pending.
    GRBRUSHDESC d{9, 3, 0, 0xFFFFFF, 0};
    // This depends on the order of the cases: the last one was this very pattern with these
    // colours, so the context still remembers it. A case added after it would change what the
    // cache holds, and the expected 0 would no longer follow.
    GrFillRealizedBrush(pdev.get(), &d, &rb);
    EXPECT_EQ(pdev->Xl.dwPatternPending, 0u);
    // The colours are part of what the cache compares. With the pattern unchanged and another
    // first colour, the printer needs a new definition, and the pending flag goes back to 1.
    d.crFirst = 0x123456;
    GrFillRealizedBrush(pdev.get(), &d, &rb);
    EXPECT_EQ(pdev->Xl.dwPatternPending, 1u);
}

TEST(GraphicsLibrary, PenRecords) {
    auto pdev = ZeroPdev();
    pdev->Device.lResoH = 600;
    // The record is not initialized and serves all the calls, so the function must write each
    // field checked here. The solid case shows why: it follows a call that left 20 dash values,
    // and its dash count has to be 0 again.
    GRPENRECORD rec;
    LINEATTRS la{};
    FLOAT_LONG style[100];
    for (int i = 0; i < 100; ++i) {
        style[i].l = i % 2 == 0 ? 1 : 2;
    }
    // A cosmetic style array (1, 2) becomes dash values 12 and 24; butt caps and mitre joins map but are
    // not what the printer gets.
    la.pstyle = style;
    la.cstyle = 2;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
    la.elWidth.l = 1;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.sKind, 7);
    EXPECT_EQ(rec.cDash, 2);
    EXPECT_EQ(rec.alDash[0], 12);
    EXPECT_EQ(rec.alDash[1], 24);
    EXPECT_EQ(rec.lWidth, 1);
    EXPECT_EQ(rec.bCap, 0);
    EXPECT_EQ(rec.bJoin, 0);
    // A style array of 100 values is cut to its first 20.
    la.cstyle = 100;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.cDash, 20);
    // All-zero styles are solid.
    FLOAT_LONG zero[2];
    zero[0].l = 0;
    zero[1].l = 0;
    la.pstyle = zero;
    la.cstyle = 2;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.sKind, 1);
    EXPECT_EQ(rec.cDash, 0);
    // Geometric widths truncate; negative widths become 8 at 600 dpi and 4 at 300 dpi.
    la = LINEATTRS{};
    // The reset also drops the caps, joins and style array of the cosmetic cases. With
    // LA_GEOMETRIC the width is read from the floating-point member of elWidth instead of the
    // integer one, which is why the test now sets e and not l.
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 10.7f;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 10);
    la.elWidth.e = -3.0f;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 8);
    pdev->Device.lResoH = 300;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 4);
}

TEST(GraphicsLibrary, ClassifyAndRowsToRgbWithoutATranslation) {
    EXPECT_EQ(GrClassifyXlate(nullptr, 24, FALSE), 0u);
    EXPECT_EQ(GrClassifyXlate(nullptr, 8, FALSE), 0u);
    // A 16-bit 0x7FFF without translation is (248, 248, 248).
    BYTE px16[2] = {0xFF, 0x7F};
    BYTE rgb[3] = {};
    // The five-bit channels are widened by a shift: 31 shifted left by 3 is 248, so full white in
    // 16 bits does not become 255. The checks of printed 16-bit images and patterns further down
    // allow for this.
    GrRowToRgb(px16, rgb, nullptr, GRXLATE_EACH, 16, 1);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[1], 248);
    EXPECT_EQ(rgb[2], 248);
    BYTE px24[3] = {0x10, 0x20, 0x30};
    GrRowToRgb(px24, rgb, nullptr, GRXLATE_EACH | GRXLATE_SWAPRB, 24, 1);
    EXPECT_EQ(rgb[0], 0x30);
    EXPECT_EQ(rgb[2], 0x10);
    // The weights are 30, 59 and 11 hundredths with the fraction dropped: 30 x 16 + 59 x 32 + 11 x
    // 48 = 2896, and 2896 / 100 gives 28, not 29.
    EXPECT_EQ(RdGrayLevel(0x10, 0x20, 0x30), 28);
}

// Rows of 24- and 32-bit pixels turned to red-green-blue by byte moves: the whole-row path and the pixel
// loop give the same bytes, each pixel its own source bytes reordered, for widths around the 4- and
// 5-pixel steps; source and destination are allocations of exactly the row's size, so a read or write
// past either end is caught by the sanitizer.
TEST(GraphicsLibrary, RowsToRgbByByteMovesMatchThePixelLoop) {
    struct Case {
        DWORD bits;
        DWORD dwClass;
        int order[3]; // source byte of red, green, blue
    };
    const Case cases[] = {
        {24, GRXLATE_EACH | GRXLATE_SWAPRB, {2, 1, 0}},
        {32, GRXLATE_EACH | GRXLATE_SWAPRB, {2, 1, 0}},
        {32, GRXLATE_FIRST3, {0, 1, 2}},
    };
    const std::vector<DWORD> widths = RowWidths(41);
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (DWORD w : widths) {
            const DWORD cb = c.bits / 8;
            std::vector<BYTE> src(static_cast<size_t>(w) * cb);
            for (BYTE& b : src) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<BYTE>(seed >> 24);
            }
            std::vector<BYTE> rows(static_cast<size_t>(w) * 3, 0xEE);
            std::vector<BYTE> plain(static_cast<size_t>(w) * 3, 0x11);
            GrRowToRgb(src.data(), rows.data(), nullptr, c.dwClass, c.bits, w);
            GrRowToRgbPlain(src.data(), plain.data(), nullptr, c.dwClass, c.bits, w);
            EXPECT_EQ(rows, plain) << c.bits << " bits, class " << c.dwClass << ", width " << w;
            for (DWORD k = 0; k < w; k++) {
                for (int j = 0; j < 3; j++) {
                    ASSERT_EQ(rows[3 * k + j], src[cb * k + c.order[j]]) << "width " << w << " pixel " << k;
                }
            }
        }
    }
}

// Grey rows of 24-bit pixels: the whole-row path and the pixel loop give every pixel the level of its own
// bytes, for all 16,777,216 colours and for widths around the 16-pixel step with either byte order and
// print-black; source and destination are allocations of exactly the row's size, so a read or write past
// either end is caught by the sanitizer.
TEST(GraphicsLibrary, GreyRowsOfTheWholeRowPathMatchThePixelLoop) {
    auto level = [](unsigned r, unsigned g, unsigned b) { return (30u * r + 59u * g + 11u * b) / 100u; };
    std::vector<BYTE> src(4096 * 3), rows(4096), plain(4096);
    for (unsigned part = 0; part < 4096; part++) {
        for (unsigned i = 0; i < 4096; i++) {
            const unsigned c = part * 4096 + i;
            src[3 * i] = static_cast<BYTE>(c >> 16);
            src[3 * i + 1] = static_cast<BYTE>(c >> 8);
            src[3 * i + 2] = static_cast<BYTE>(c);
        }
        GrGreyRow24(src.data(), rows.data(), 4096, 0, FALSE);
        GrGreyRow24Plain(src.data(), plain.data(), 4096, 0, FALSE);
        ASSERT_EQ(rows, plain) << "colours from " << part * 4096;
        for (unsigned i = 0; i < 4096; i++) {
            ASSERT_EQ(rows[i], level(src[3 * i], src[3 * i + 1], src[3 * i + 2]))
                << "colour " << part * 4096 + i;
            ASSERT_EQ(rows[i], RdGrayLevel(src[3 * i], src[3 * i + 1], src[3 * i + 2]));
        }
    }
    const std::vector<DWORD> widths = RowWidths(49);
    uint32_t seed = 3;
    for (DWORD iRed : {0u, 2u}) {
        for (BOOL black : {FALSE, TRUE}) {
            for (DWORD w : widths) {
                std::vector<BYTE> row(static_cast<size_t>(w) * 3);
                for (size_t k = 0; k < row.size(); k++) {
                    seed = seed * 1664525u + 1013904223u;
                    // Some pixels white, so that print-black keeps them.
                    row[k] = (seed >> 20) % 5 == 0 ? 255 : static_cast<BYTE>(seed >> 24);
                }
                std::vector<BYTE> grey(w, 0xEE), greyPlain(w, 0x11);
                GrGreyRow24(row.data(), grey.data(), w, iRed, black);
                GrGreyRow24Plain(row.data(), greyPlain.data(), w, iRed, black);
                EXPECT_EQ(grey, greyPlain) << "width " << w << " red at " << iRed << (black ? " black" : "");
                for (DWORD k = 0; k < w; k++) {
                    const BYTE* px = &row[3 * k];
                    unsigned g = level(px[iRed], px[1], px[2 - iRed]);
                    if (black) {
                        g = g == 255 ? 255 : 0;
                    }
                    ASSERT_EQ(grey[k], g) << "width " << w << " pixel " << k;
                }
            }
        }
    }
}

// Grey levels of 24-bit bitmaps: through translations that keep or exchange the channel bytes (taken from
// the bytes), and through ones that do not (each pixel translated), every level is the one of the pixel's
// translated colour; rows top-down and bottom-up, with padded strides and odd widths.
TEST(GraphicsLibrary, GreyBitmapsGiveEachPixelsTranslatedLevel) {
    using winplat::engine::PaletteInfo;
    PaletteInfo rgb, bgr, b565;
    rgb.mode = PAL_RGB;
    bgr.mode = PAL_BGR;
    b565.mode = PAL_BITFIELDS;
    b565.masks[0] = 0xF800;
    b565.masks[1] = 0x07E0;
    b565.masks[2] = 0x001F;
    struct Pair {
        const PaletteInfo* src;
        const PaletteInfo* dst;
    };
    const Pair pairs[] = {{nullptr, nullptr}, {&bgr, &rgb}, {&rgb, &rgb},
                          {&bgr, &bgr},       {&rgb, &bgr}, {&bgr, &b565}};
    uint32_t seed = 7;
    for (const Pair& pair : pairs) {
        XLATEOBJ* xlo = pair.src != nullptr ? winplat::engine::CreateXlate(*pair.src, *pair.dst) : nullptr;
        ASSERT_TRUE(pair.src == nullptr || xlo != nullptr);
        for (LONG w : {1, 3, 7, 16, 17, 33, 47, 101}) {
            for (LONG pad : {0, 8}) {
                for (bool bottomUp : {false, true}) {
                    const LONG h = 3;
                    const LONG stride = (w * 3 + 3) / 4 * 4 + pad;
                    const LONG stride8 = (w + 3) / 4 * 4 + pad;
                    std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
                    for (BYTE& b : bits) {
                        seed = seed * 1664525u + 1013904223u;
                        b = static_cast<BYTE>(seed >> 24);
                    }
                    SURFOBJ src{};
                    src.sizlBitmap = {w, h};
                    src.iBitmapFormat = BMF_24BPP;
                    src.lDelta = bottomUp ? -stride : stride;
                    src.pvScan0 = bits.data() + (bottomUp ? static_cast<size_t>(stride) * (h - 1) : 0);
                    for (BOOL black : {FALSE, TRUE}) {
                        std::vector<BYTE> grey(static_cast<size_t>(stride8) * h, 0xEE);
                        SURFOBJ dst{};
                        dst.sizlBitmap = {w, h};
                        dst.iBitmapFormat = BMF_8BPP;
                        dst.lDelta = stride8;
                        dst.pvScan0 = grey.data();
                        POINTL org{0, 0};
                        ASSERT_EQ(black ? GrPrintBlackBitmap(nullptr, &src, w, h, &org, xlo, &dst)
                                        : GrGreyBitmap(nullptr, &src, w, h, &org, xlo, &dst),
                                  1);
                        for (LONG r = 0; r < h; r++) {
                            const BYTE* row = static_cast<const BYTE*>(src.pvScan0) + r * src.lDelta;
                            for (LONG i = 0; i < w; i++) {
                                const BYTE* px = row + 3 * i;
                                ULONG v = px[0] | (px[1] << 8) | (px[2] << 16);
                                ULONG c = xlo != nullptr ? XLATEOBJ_iXlate(xlo, v) : v;
                                BYTE g = static_cast<BYTE>(
                                    (30u * (c & 0xFF) + 59u * ((c >> 8) & 0xFF) + 11u * ((c >> 16) & 0xFF)) /
                                    100u);
                                if (black) {
                                    g = g == 255 ? 255 : 0;
                                }
                                ASSERT_EQ(grey[static_cast<size_t>(r) * stride8 + i], g)
                                    << "width " << w << " row " << r << " pixel " << i
                                    << (bottomUp ? " bottom-up" : "");
                            }
                        }
                    }
                }
            }
        }
        if (xlo != nullptr) {
            winplat::engine::DeleteXlate(xlo);
        }
    }
}

// ---- Drawing on a printer DC ---------------------------------------------------------------------------

class PrintGraphicsTest : public PrinterJobTest {
protected:
    // Prints one page drawn by draw and returns the decoded PCL XL part of the job.
    // Runs around the drawing calls of Print (for example an allocation-failure scope).
    std::function<void(const std::function<void()>&)> around_ = [](const std::function<void()>& f) { f(); };

    // Runs a whole one-page job to a file and reads the file back once the DC is gone. Only the
    // drawing runs inside around_, so a failing-allocation scope leaves the start and the end of
    // the page and job alone. A null devmode stands for the queue's own settings. Each call writes
    // the same output path, so a test that prints twice keeps just the last job there.
    xldec::Result Print(const std::function<void(HDC)>& draw, const std::vector<BYTE>* devmode = nullptr) {
        HDC hdc =
            CreateDCW(nullptr, queue_.c_str(), nullptr,
                      devmode != nullptr ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr);
        EXPECT_NE(hdc, nullptr);
        // EXPECT_NE records the failure but does not leave the function, so the missing DC needs
        // its own return. ASSERT cannot be used here, because it returns without a value.
        if (hdc == nullptr) {
            return {};
        }
        const char16_t* out = u"C:\\Output\\graphics.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"graphics", out, nullptr, 0};
        // The size is kept in the fixture because the DC is deleted before Print returns, and the
        // scene test needs it afterwards to clip the memory picture to the same area.
        printable_ = {GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        around_([&] { draw(hdc); });
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        // With GRAPHICS_KEEP_JOB set to a host path, the raw job is copied there before decoding,
        // so a job that the decoder rejects can still be looked at. A test that prints several
        // jobs leaves the last one.
        if (const char* keep = std::getenv("GRAPHICS_KEEP_JOB")) {
            testkit::CopyHostFile(Machine().Host(out), keep);
        }
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(out))));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    // Returns a pointer into the operation, or null when the attribute is absent. The pointer is
    // good only as long as the decoded result lives, and callers that go straight on to the value
    // rely on the attribute being there.
    static const xldec::Attribute* Attr(const xldec::Operation* op, const std::string& name) {
        for (const xldec::Attribute& a : op->attrs) {
            if (a.name == name) {
                return &a;
            }
        }
        return nullptr;
    }

    // The pointers refer to the operations inside r, in stream order. The result has to be held in
    // a variable for as long as they are used; calling this on a temporary would leave them
    // dangling.
    static std::vector<const xldec::Operation*> Ops(const xldec::Result& r, const std::string& name) {
        std::vector<const xldec::Operation*> v;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == name) {
                v.push_back(&op);
            }
        }
        return v;
    }

    // The unpacked rows of the page's images, one vector of rows per BeginImage.
    static std::vector<std::vector<uint8_t>> Images(const xldec::Result& r) {
        // One image may arrive in several blocks, so the rows of each ReadImage are appended to
        // the image opened last. A block before the first BeginImage has no image to go to and is
        // left out.
        std::vector<std::vector<uint8_t>> out;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "BeginImage") {
                out.emplace_back();
            } else if (op.name == "ReadImage" && !out.empty()) {
                out.back().insert(out.back().end(), op.raster.begin(), op.raster.end());
            }
        }
        return out;
    }

    // Prints through the host program (the test page, or a picture file) and returns the decoded job.
    xldec::Result HostPrint(const std::string& file) {
        // This path runs the driver in another process, on the same machine root as the fixture,
        // and so covers printing from outside the test. Both output streams go to a file that is
        // shown when the program returns anything but 0. An empty file name selects the test page.
        std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                              "' --output 'C:\\Output\\host.prn' " +
                              (file.empty() ? "--test-page" : "'" + file + "'") + " > '" + Machine().Root() +
                              "/print.txt' 2>&1";
        int rc = std::system(command.c_str());
        EXPECT_EQ(rc, 0) << testkit::ReadHostFile(Machine().Root() + "/print.txt");
        std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\host.prn"));
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(job));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    // The page origin the job sets (the printable area's corner on the sheet).
    static POINT PageOrigin(const xldec::Result& r) {
        // Takes the first SetPageOrigin of the stream and falls back to (0, 0) without one. The
        // comparisons add this offset because drawing coordinates count from the printable area's
        // corner while the rendered page counts from the sheet's.
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "SetPageOrigin") {
                return {static_cast<LONG>(op.attrs.at(0).value.Int(0)),
                        static_cast<LONG>(op.attrs.at(0).value.Int(1))};
            }
        }
        return {0, 0};
    }

    // Counts a pixel as inked when at least one of its three channels differs from 255, so the
    // lightest tint counts as much as black.
    static size_t InkedPixels(const xlraster::Page& p) {
        size_t n = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
            n += p.rgb[i] != 255 || p.rgb[i + 1] != 255 || p.rgb[i + 2] != 255;
        }
        return n;
    }

    SIZE printable_{}; // of the last printer DC
};

// Checks the two kinds of job the host program prints, its test page and picture files. The limit
// of 10,000 inked pixels is a floor that tells a page with content from an empty one; it does not
// compare the pictures themselves.
TEST_F(PrintGraphicsTest, TestPageAndPictureFilePrintVisibleContent) {
    struct Case {
        const char* name;
        std::string file;
        size_t minInk;
    };
    // A JPEG file written by libjpeg: a 640 x 480 photograph-like picture.
    const std::string jpegFile = Machine().Root() + "/picture.jpg";
    {
        FILE* f = std::fopen(jpegFile.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = 640;
        c.image_height = 480;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::vector<JSAMPLE> row(640 * 3);
        while (c.next_scanline < c.image_height) {
            for (int x = 0; x < 640; ++x) {
                int y = static_cast<int>(c.next_scanline);
                // The three formulas stay within a byte over the whole 640 x 480 picture: red runs
                // from 200 down to 41, green from 60 to at most 149 and blue up to 213, so no cast
                // wraps and the ramps stay smooth.
                row[x * 3] = static_cast<JSAMPLE>(200 - y / 3);
                row[x * 3 + 1] = static_cast<JSAMPLE>(60 + (x * y) % 90);
                row[x * 3 + 2] = static_cast<JSAMPLE>(x / 3);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const Case cases[] = {
        {"test-page", "", 10000},
        {"png", testkit::SourceDir() + "/tests/gdi/golden/test_page.png", 10000},
        {"jpeg", jpegFile, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xldec::Result r = HostPrint(c.file);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<xlraster::Page> pages;
        std::string error;
        ASSERT_TRUE(xlraster::Render(r, &pages, &error)) << error;
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_GT(InkedPixels(pages[0]), c.minInk);
        // Every lossless raster block unpacks to its announced rows.
        for (const xldec::Operation& op : r.ops) {
            // JPEG blocks carry CompressMode 2 and are left out, since their length follows from
            // the coding and not from the rows. For the others the unpacked size must be the row
            // size times the block height, or the printer would run out of rows or get too many.
            const xldec::Attribute* mode = Attr(&op, "CompressMode");
            if ((op.name == "ReadImage" || op.name == "ReadRastPattern") && mode != nullptr &&
                mode->value.Int() != 2) {
                EXPECT_EQ(op.raster.size(), op.rasterRowBytes * Attr(&op, "BlockHeight")->value.Int())
                    << op.name << " at " << op.offset;
            }
        }
        xlraster::WritePng(std::string(GRAPHICS_OUT_DIR) + "/" + c.name + ".png", pages[0]);
    }
}

// Checks the operations in the stream and not the pixels, so it shows how the shapes are sent: as
// paths with the right colour source, fill mode, pen width and curve operator. What they look like
// is compared in the scene test.
TEST_F(PrintGraphicsTest, ShapesBecomePathsWithBrushesPensAndFillModes) {
    xldec::Result r = Print([](HDC hdc) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(hdc, red);
        Rectangle(hdc, 100, 100, 400, 300);
        // The star crosses its own outline, so the two fill modes differ in its middle: alternate
        // leaves the inner pentagon open and winding fills it. A simple outline would look the
        // same under both.
        POINT star[5] = {{600, 100}, {700, 400}, {450, 200}, {750, 200}, {500, 400}};
        SetPolyFillMode(hdc, ALTERNATE);
        Polygon(hdc, star, 5);
        SetPolyFillMode(hdc, WINDING);
        Polygon(hdc, star, 5);
        HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 255));
        SelectObject(hdc, hatch);
        Ellipse(hdc, 100, 500, 400, 700);
        HPEN wide = CreatePen(PS_SOLID, 20, RGB(0, 128, 0));
        HGDIOBJ oldPen = SelectObject(hdc, wide);
        MoveToEx(hdc, 100, 800, nullptr);
        LineTo(hdc, 700, 900);
        POINT bez[4] = {{100, 1000}, {300, 900}, {500, 1100}, {700, 1000}};
        PolyBezier(hdc, bez, 4);
        // The original pen and brush are selected back before the others are deleted, as GDI
        // objects must not be deleted while a DC still has them selected.
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(wide);
        DeleteObject(hatch);
        DeleteObject(red);
    });
    ASSERT_TRUE(r.ok);
    // Six shapes are drawn: a rectangle, two polygons, an ellipse, a line and a curve. Each needs
    // at least one painting operation, and more are allowed because a fill and its outline may be
    // painted apart.
    EXPECT_GE(Ops(r, "PaintPath").size() + Ops(r, "Rectangle").size(), 6u);
    // Both fill modes reach the printer.
    std::set<int64_t> modes;
    for (const xldec::Operation* op : Ops(r, "SetFillMode")) {
        modes.insert(op->attrs.at(0).value.Int());
    }
    EXPECT_TRUE(modes.count(0) && modes.count(1));
    // The red brush, the hatch pattern of the blue brush, the wide green pen with round caps and joins.
    bool red = false;
    // The whole stream is searched, since the brush source is set again for the other shapes and
    // their outlines and the order of these changes is not what is tested.
    for (const xldec::Operation* op : Ops(r, "SetBrushSource")) {
        const xldec::Attribute* a = Attr(op, "RGBColor");
        red = red || (a != nullptr && a->value.ints == std::vector<int64_t>{255, 0, 0});
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(Ops(r, "BeginRastPattern").empty());
    bool width20 = false;
    for (const xldec::Operation* op : Ops(r, "SetPenWidth")) {
        width20 = width20 || op->attrs.at(0).value.Int() == 20;
    }
    EXPECT_TRUE(width20);
    EXPECT_FALSE(Ops(r, "SetLineCap").empty());
    EXPECT_FALSE(Ops(r, "BezierRelPath").empty() && Ops(r, "BezierPath").empty());
}

TEST_F(PrintGraphicsTest, ImagesOfEveryDepthReproduceTheirPixels) {
    // A 24-bit bottom-up picture of 37 x 5 and an 8-bit one with a grey ramp palette, at 1:1.
    const int w = 37;
    const int h = 5;
    // Each row of 37 pixels takes 111 bytes and is padded to 112. Blue and red change with the
    // column and green with the row, so a shifted, mirrored or swapped row or column cannot pass
    // the comparison below.
    std::vector<BYTE> bgr(static_cast<size_t>((w * 3 + 3) / 4 * 4) * h);
    int stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            BYTE* p = &bgr[static_cast<size_t>(y * stride + x * 3)];
            p[0] = static_cast<BYTE>(x * 7);   // blue
            p[1] = static_cast<BYTE>(y * 50);  // green
            p[2] = static_cast<BYTE>(255 - x); // red
        }
    }
    xldec::Result r = Print([&](HDC hdc) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        // Source and destination have the same size, so no scaling comes between the source bytes
        // and the rows in the stream, and the pixels can be compared exactly.
        StretchDIBits(hdc, 200, 200, w, h, 0, 0, w, h, bgr.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    });
    ASSERT_TRUE(r.ok);
    std::vector<std::vector<uint8_t>> images = Images(r);
    ASSERT_EQ(images.size(), 1u);
    const xldec::Operation* begin = Ops(r, "BeginImage").at(0);
    ASSERT_NE(Attr(begin, "SourceWidth"), nullptr);
    EXPECT_EQ(Attr(begin, "SourceWidth")->value.Int(0), w);
    const std::vector<uint8_t>& rows = images[0];
    size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
    // The rows in the stream may be longer than 3 x 37 bytes, so the decoded row size is used for
    // stepping and the pixel position only within a row.
    ASSERT_EQ(rows.size(), rowBytes * h);
    // Row 0 of the image is the top row: the last row of the bottom-up source; bytes run red, green, blue.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3];
            const BYTE* s = &bgr[static_cast<size_t>((h - 1 - y) * stride + x * 3)];
            ASSERT_EQ(p[0], s[2]) << x << "," << y;
            ASSERT_EQ(p[1], s[1]) << x << "," << y;
            ASSERT_EQ(p[2], s[0]) << x << "," << y;
        }
    }
}

// A grey job sends a 24-bit picture as 8-bit grey levels: every pixel of the image is the level of its own
// source pixel (print-black: white stays white, every other level black), for both row orders, the whole
// picture and a part of it.
TEST_F(PrintGraphicsTest, GreyJobsSendEveryPixelsOwnGreyLevel) {
    const int w = 37;
    const int h = 5;
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<BYTE> bgr(static_cast<size_t>(stride) * h);
    uint32_t seed = 11;
    for (BYTE& b : bgr) {
        seed = seed * 1664525u + 1013904223u;
        b = (seed >> 20) % 4 == 0 ? 255 : static_cast<BYTE>(seed >> 24);
    }
    for (int x = 0; x < w; x += 5) {
        std::fill_n(&bgr[static_cast<size_t>(x) * 3], 3, BYTE{255}); // whole white pixels in the first row
    }
    for (bool black : {false, true}) {
        std::vector<BYTE> dm = Devmode([&](OEMDEV& o) {
            o.nColorMode = 1;
            o.bPrintBlack = black ? 1 : 0;
            o.nPrintBlack = 1;
        });
        for (bool bottomUp : {true, false}) {
            for (int x0 : {0, 3}) {
                SCOPED_TRACE(std::string(black ? "print-black" : "grey") +
                             (bottomUp ? " bottom-up" : " top-down") + " from column " + std::to_string(x0));
                const int cw = w - x0;
                xldec::Result r = Print(
                    [&](HDC hdc) {
                        BITMAPINFO bi{};
                        bi.bmiHeader = {
                            sizeof(BITMAPINFOHEADER), w, bottomUp ? h : -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
                        StretchDIBits(hdc, 200, 200, cw, h, x0, 0, cw, h, bgr.data(), &bi, DIB_RGB_COLORS,
                                      SRCCOPY);
                    },
                    &dm);
                ASSERT_TRUE(r.ok) << r.error;
                std::vector<int64_t> palette;
                int64_t space = 0;
                for (const xldec::Operation& op : r.ops) {
                    if (op.name == "SetColorSpace") {
                        space = op.attrs.at(0).value.Int();
                        const xldec::Attribute* pd = Attr(&op, "PaletteData");
                        palette = pd != nullptr ? pd->value.ints : std::vector<int64_t>{};
                    } else if (op.name == "BeginImage") {
                        break;
                    }
                }
                EXPECT_EQ(space, 1);
                ASSERT_EQ(palette.size(), 256u);
                std::vector<std::vector<uint8_t>> images = Images(r);
                ASSERT_EQ(images.size(), 1u);
                const size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
                ASSERT_EQ(images[0].size(), rowBytes * h);
                for (int y = 0; y < h; ++y) {
                    const int sy = bottomUp ? h - 1 - y : y;
                    for (int x = 0; x < cw; ++x) {
                        const BYTE* px =
                            &bgr[static_cast<size_t>(sy) * stride + static_cast<size_t>(x0 + x) * 3];
                        int level = (30 * px[2] + 59 * px[1] + 11 * px[0]) / 100;
                        if (black) {
                            level = level == 255 ? 255 : 0;
                        }
                        ASSERT_EQ(palette.at(images[0][static_cast<size_t>(y) * rowBytes + x]), level)
                            << x << "," << y;
                    }
                }
            }
        }
    }
}

// ---- Render comparison with a memory DC ----------------------------------------------------------------

struct Scene {
    const char* name;
    std::function<void(HDC)> draw;
    bool exact = false;    // lossless images: every drawn pixel is compared, without the band along edges
    bool everyJob = false; // drawn again as a grey job and with print-black
};

// A 24-bit top-down DIB section of the given size.
struct MemoryPicture {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w = 0, h = 0, stride = 0;
    // The negative height makes the section top-down, so row 0 is at bits and Px needs no
    // reversal. The picture starts white like the paper; without that, every pixel left undrawn
    // would count as ink. When the section cannot be created bits stays null, which the caller has
    // to check before drawing.
    MemoryPicture(int width, int height) : w(width), h(height), stride((width * 3 + 3) / 4 * 4) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        VOID* pv = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
        bits = static_cast<BYTE*>(pv);
        old = SelectObject(dc, bmp);
        if (bits != nullptr) {
            std::memset(bits, 255, static_cast<size_t>(stride) * height);
        }
    }
    // The section has to leave the DC before it can be deleted, so the old bitmap is selected back
    // first. The object owns its handles and is meant to be used in place: a copy would release
    // them a second time.
    ~MemoryPicture() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // The bytes come in the order blue, green, red, and the position is not checked, so callers
    // keep x and y inside the picture.
    const BYTE* Px(int x, int y) const {
        return bits + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
    }
};

// The share of drawn pixels (not white in either picture, outside a 1-pixel band along the edges of the
// memory picture) where the rendered page and the memory picture agree.
// How a job prints a colour of the memory picture: as it is, as its grey level, or with print-black.
enum class JobColours { Colour, Grey, PrintBlack };

// Turns one pixel of the memory picture into what the job should print, and changes the order from
// blue-green-red to red-green-blue on the way. Print-black goes through the grey level first: 255
// stays white and each lower level becomes 0.
void Expected(JobColours job, const BYTE* bgr, BYTE out[3]) {
    if (job == JobColours::Colour) {
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        return;
    }
    BYTE g = RdGrayLevel(bgr[2], bgr[1], bgr[0]);
    if (job == JobColours::PrintBlack) {
        g = g == 255 ? 255 : 0;
    }
    out[0] = out[1] = out[2] = g;
}

// Walks the area both pictures share and returns equal pixels divided by compared ones. Pixels
// next to a colour change in the memory picture are skipped, because the two renderers may place
// an edge one pixel apart; exact switches that off. With nothing to compare it returns 0, so a
// scene that draws nothing fails its limit instead of passing.
double Agreement(const xlraster::Page& page, const MemoryPicture& m, bool exact, size_t* compared,
                 JobColours job = JobColours::Colour) {
    size_t same = 0, total = 0;
    auto differs = [&](int x, int y, int x2, int y2) {
        // A neighbour outside the picture counts as equal, so pixels along the picture's border
        // are still compared.
        if (exact || x2 < 0 || y2 < 0 || x2 >= m.w || y2 >= m.h) {
            return false;
        }
        return std::memcmp(m.Px(x, y), m.Px(x2, y2), 3) != 0;
    };
    for (int y = 0; y < page.height && y < m.h; ++y) {
        for (int x = 0; x < page.width && x < m.w; ++x) {
            if (differs(x, y, x - 1, y) || differs(x, y, x + 1, y) || differs(x, y, x, y - 1) ||
                differs(x, y, x, y + 1)) {
                continue;
            }
            const BYTE* p = m.Px(x, y); // blue, green, red
            // Ink in either picture is enough for a pixel to count. A shape missing on the printed
            // page and one that only the printer drew both lower the share, while white that both
            // agree on does not raise it.
            bool drawn = p[0] != 255 || p[1] != 255 || p[2] != 255 || page.At(x, y, 0) != 255 ||
                         page.At(x, y, 1) != 255 || page.At(x, y, 2) != 255;
            if (!drawn) {
                continue;
            }
            ++total;
            BYTE e[3];
            Expected(job, p, e);
            // A grey job converts colours before a raster operation, the memory picture after it: the two
            // may round one level apart.
            const int slack = job == JobColours::Grey ? 1 : 0;
            bool eq = std::abs(page.At(x, y, 0) - e[0]) <= slack &&
                      std::abs(page.At(x, y, 1) - e[1]) <= slack &&
                      std::abs(page.At(x, y, 2) - e[2]) <= slack;
            same += eq;
            // With GRAPHICS_DIFF set, only the first four differing pixels of a scene are printed,
            // as total minus same already includes the current one. This keeps the output readable
            // when a whole area is off.
            if (!eq && std::getenv("GRAPHICS_DIFF") != nullptr && total - same < 5) {
                std::printf("differs at %d,%d: printer %d %d %d, memory %d %d %d\n", x, y, page.At(x, y, 0),
                            page.At(x, y, 1), page.At(x, y, 2), e[0], e[1], e[2]);
            }
        }
    }
    *compared = total;
    return total == 0 ? 0 : static_cast<double>(same) / static_cast<double>(total);
}

// One run of the scene table: the job's colours and a range of the scenes (each run is one test, so that a
// loaded machine keeps every run within the test time limit).
struct SceneRun {
    // The range is half open, and the loop cuts its end to the number of scenes, so an end of 99
    // means up to the last scene.
    const char* name;
    JobColours colours;
    size_t first, last; // scenes [first, last)
};

// GoogleTest finds this by the argument's type and prints the run's name with a failure; without
// it the parameter would be shown as raw bytes.
void PrintTo(const SceneRun& run, std::ostream* os) {
    *os << run.name;
}

class PrintScenesTest : public PrintGraphicsTest, public ::testing::WithParamInterface<SceneRun> {};

// Draws each scene twice with the same function, once as a print job and once on a memory DC of
// the rendered page's size, and compares the pixels. The scene must therefore draw the same on
// both: it may not depend on the DC's kind, and device coordinates need the DC's origin added.
TEST_P(PrintScenesTest, RenderAsOnAMemoryDc) {
    // Built once for all runs of the suite. A row takes 60 x 3 = 180 bytes, already a multiple of
    // four, so there is no padding. The largest values are 236, 234 and 196, so the ramps do not
    // wrap.
    static std::vector<BYTE> photo = [] {
        std::vector<BYTE> v(static_cast<size_t>(60) * 3 * 40);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                BYTE* p = &v[static_cast<size_t>(y * 180 + x * 3)];
                p[0] = static_cast<BYTE>(x * 4);
                p[1] = static_cast<BYTE>(y * 6);
                p[2] = static_cast<BYTE>((x + y) * 2);
            }
        }
        return v;
    }();
    // Draws the same 60 x 40 photo in each call. The sign of the header's height states the row
    // order without the bytes being moved, so the top-down version shows the picture upside down.
    // Negative w or h asks for mirroring or flipping.
    auto dib = [](HDC hdc, int x, int y, int w, int h, bool topDown) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 60;
        bi.bmiHeader.biHeight = topDown ? -40 : 40;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        StretchDIBits(hdc, x, y, w, h, 0, 0, 60, 40, photo.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    };
    std::vector<Scene> scenes = {
        {"patblt rops",
         [](HDC hdc) {
             HBRUSH b = CreateSolidBrush(RGB(40, 160, 220));
             HGDIOBJ o = SelectObject(hdc, b);
             PatBlt(hdc, 100, 100, 600, 400, PATCOPY);
             // DSTINVERT reads what is already on the page. The rectangle overlaps the one before
             // it and plain paper, so both the inverted colour and the inverted white are
             // compared.
             PatBlt(hdc, 300, 200, 600, 400, DSTINVERT);
             PatBlt(hdc, 500, 300, 300, 300, BLACKNESS);
             SelectObject(hdc, o);
             DeleteObject(b);
         }},
        {"polygons in both fill modes",
         [](HDC hdc) {
             POINT star[5] = {{400, 100}, {600, 700}, {100, 300}, {700, 300}, {200, 700}};
             HBRUSH b = CreateSolidBrush(RGB(200, 30, 30));
             HGDIOBJ ob = SelectObject(hdc, b);
             // Without a pen only the fill is drawn, so the comparison is about the fill mode
             // alone and not about how an outline is rounded.
             HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
             SetPolyFillMode(hdc, ALTERNATE);
             Polygon(hdc, star, 5);
             for (POINT& p : star) {
                 p.x += 800;
             }
             SetPolyFillMode(hdc, WINDING);
             Polygon(hdc, star, 5);
             SelectObject(hdc, op);
             SelectObject(hdc, ob);
             DeleteObject(b);
         }},
        {"wide lines and curves",
         [](HDC hdc) {
             HPEN p = CreatePen(PS_SOLID, 25, RGB(0, 120, 0));
             HGDIOBJ o = SelectObject(hdc, p);
             MoveToEx(hdc, 100, 100, nullptr);
             LineTo(hdc, 900, 500);
             LineTo(hdc, 300, 600);
             SelectObject(hdc, o);
             DeleteObject(p);
         }},
        {"bezier",
         [](HDC hdc) {
             HPEN p = CreatePen(PS_SOLID, 25, RGB(0, 120, 0));
             HGDIOBJ o = SelectObject(hdc, p);
             // A short curve: the memory DC flattens every curve into 16 chords.
             POINT bez[4] = {{100, 700}, {200, 580}, {300, 820}, {400, 700}};
             PolyBezier(hdc, bez, 4);
             SelectObject(hdc, o);
             DeleteObject(p);
         }},
        {"images at 1:1, enlarged, mirrored, flipped",
         [dib](HDC hdc) {
             dib(hdc, 100, 100, 60, 40, false);
             dib(hdc, 300, 100, 60, 40, true);
             dib(hdc, 100, 300, 240, 160, false);
             dib(hdc, 760, 100, -60, 40, false);
             dib(hdc, 900, 100, 60, -40, false);
         },
         true},
        {"lossless images at 1:1 in both row orders",
         [dib](HDC hdc) {
             dib(hdc, 100, 100, 60, 40, false);
             dib(hdc, 300, 100, 60, 40, true);
         },
         true},
        {"image under a rectangular clip",
         [dib](HDC hdc) {
             // The clip lies inside the enlarged picture, which covers (100, 100) to (340, 260),
             // so all four of its sides cut through the image.
             IntersectClipRect(hdc, 150, 130, 300, 250);
             dib(hdc, 100, 100, 240, 160, false);
         }},
        // The driver refuses a segment beyond 32,767 pixels; the layer paints the path's area instead.
        {"polygon with a segment beyond 32,767 pixels",
         [](HDC hdc) {
             POINT tri[3] = {{100, 100}, {40000, 300}, {100, 600}};
             HBRUSH b = CreateSolidBrush(RGB(90, 0, 160));
             HGDIOBJ ob = SelectObject(hdc, b);
             HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
             Polygon(hdc, tri, 3);
             SelectObject(hdc, op);
             SelectObject(hdc, ob);
             DeleteObject(b);
         }},
        {"gradient",
         [](HDC hdc) {
             // Vertex colours have 16 bits per channel, so 0xFF00 is full red at the left end and
             // full blue at the right end.
             TRIVERTEX v[2] = {{100, 100, 0xFF00, 0, 0, 0}, {700, 300, 0, 0, 0xFF00, 0}};
             GRADIENT_RECT r{0, 1};
             GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
         }},
        {"image under an elliptic clip",
         [dib](HDC hdc) {
             // Clip regions are in device coordinates: the memory DC's origin moves the region with it.
             POINT o{};
             GetViewportOrgEx(hdc, &o);
             HRGN e = CreateEllipticRgn(120 + o.x, 110 + o.y, 320 + o.x, 250 + o.y);
             ExtSelectClipRgn(hdc, e, RGN_AND);
             dib(hdc, 100, 100, 240, 160, false);
             DeleteObject(e);
         }},
        {"MaskBlt",
         [](HDC hdc) {
             HDC src = CreateCompatibleDC(nullptr);
             BITMAPINFO bi{};
             bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -48, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
             VOID* pv = nullptr;
             HBITMAP bm = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
             for (int y = 0; y < 48; ++y) {
                 for (int x = 0; x < 64; ++x) {
                     BYTE* p = static_cast<BYTE*>(pv) + y * 192 + x * 3;
                     // Blocks of 8 x 8 pixels: their inner pixels are compared.
                     p[0] = static_cast<BYTE>(x / 8 * 30);
                     p[1] = static_cast<BYTE>(100 + y / 8 * 20);
                     p[2] = static_cast<BYTE>(255 - x / 8 * 25);
                 }
             }
             HGDIOBJ old = SelectObject(src, bm);
             // The mask: a disc of ones.
             std::vector<WORD> rows(48 * 4);
             for (int y = 0; y < 48; ++y) {
                 for (int x = 0; x < 64; ++x) {
                     if ((x - 32) * (x - 32) + (y - 24) * (y - 24) < 400) {
                         reinterpret_cast<BYTE*>(rows.data())[y * 8 + x / 8] |=
                             static_cast<BYTE>(0x80 >> (x % 8));
                     }
                 }
             }
             HBITMAP mask = CreateBitmap(64, 48, 1, 1, rows.data());
             // Where the mask is 1 the source is copied. 0x00AA0029 is the operation that leaves
             // the destination as it is, so outside the disc of radius 20 the page keeps its
             // white.
             MaskBlt(hdc, 200, 200, 64, 48, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
             SelectObject(src, old);
             DeleteObject(mask);
             DeleteObject(bm);
             DeleteDC(src);
         }},
        {"stroke with a segment beyond 32,767 pixels",
         [](HDC hdc) {
             HPEN p = CreatePen(PS_SOLID, 15, RGB(200, 90, 0));
             HGDIOBJ o = SelectObject(hdc, p);
             POINT pts[3] = {{100, 200}, {40000, 400}, {100, 700}};
             Polyline(hdc, pts, 3);
             SelectObject(hdc, o);
             DeleteObject(p);
         }},
        // Shrunk by a half and by three quarters, in both row orders. The picture is made of 8 x 8 blocks so
        // that the inner pixels of each shrunk block are compared; both DCs drop rows and columns.
        {"images shrunk",
         [](HDC hdc) {
             static const std::vector<BYTE> blocks = [] {
                 std::vector<BYTE> v(static_cast<size_t>(64) * 3 * 48);
                 for (int y = 0; y < 48; ++y) {
                     for (int x = 0; x < 64; ++x) {
                         BYTE* p = &v[static_cast<size_t>(y * 192 + x * 3)];
                         p[0] = static_cast<BYTE>(x / 8 * 32);
                         p[1] = static_cast<BYTE>(40 + y / 8 * 36);
                         p[2] = static_cast<BYTE>(250 - (x / 8 + y / 8) * 15);
                     }
                 }
                 return v;
             }();
             // With this mode shrinking drops rows and columns instead of averaging them, so each
             // pixel keeps a colour of the source. A block of 8 pixels becomes 4 or 6 pixels wide,
             // which leaves 2 or 4 inner pixels beyond the skipped edges.
             SetStretchBltMode(hdc, COLORONCOLOR);
             BITMAPINFO bi{};
             bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 48, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
             StretchDIBits(hdc, 100, 100, 32, 24, 0, 0, 64, 48, blocks.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(hdc, 200, 100, 48, 36, 0, 0, 64, 48, blocks.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
             bi.bmiHeader.biHeight = -48;
             StretchDIBits(hdc, 300, 100, 32, 24, 0, 0, 64, 48, blocks.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(hdc, 400, 100, 48, 36, 0, 0, 64, 48, blocks.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
         }},
    };
    // The scenes drawn again as a grey job and with print-black.
    const std::set<std::string> everyJob = {"patblt rops",
                                            "lossless images at 1:1 in both row orders",
                                            "polygons in both fill modes",
                                            "gradient",
                                            "MaskBlt",
                                            "images shrunk"};
    // The flag is set by comparing names, so a scene that is renamed in the table has to be
    // renamed in the set too. Otherwise it silently drops out of the grey and print-black runs.
    for (Scene& s : scenes) {
        s.everyJob = everyJob.count(s.name) != 0;
    }
    struct Job {
        const char* name;
        JobColours colours;
        std::vector<BYTE> devmode;
    };
    const Job jobs[] = {
        {"colour", JobColours::Colour, Devmode([](OEMDEV&) {})},
        {"grey", JobColours::Grey, Devmode([](OEMDEV& o) { o.nColorMode = 1; })},
        {"print-black", JobColours::PrintBlack, Devmode([](OEMDEV& o) {
             o.nColorMode = 1;
             o.bPrintBlack = 1;
             o.nPrintBlack = 1;
         })},
    };
    // The enumeration value is used as the index, so the jobs must stay in the order Colour, Grey,
    // PrintBlack.
    const Job& job = jobs[static_cast<int>(GetParam().colours)];
    for (size_t i = GetParam().first; i < std::min(GetParam().last, scenes.size()); ++i) {
        const Scene& s = scenes[i];
        {
            SCOPED_TRACE(std::string(job.name) + ": " + s.name);
            if (job.colours != JobColours::Colour && !s.everyJob) {
                continue;
            }
            // With print-black the brush turns black before a raster operation reads the page, the memory
            // picture's colours after it: scenes whose operations read the page do not compare.
            if (job.colours == JobColours::PrintBlack && std::strcmp(s.name, "patblt rops") == 0) {
                continue;
            }
            // GRAPHICS_SCENE=<part of a name> draws only the matching scenes (when looking at one).
            if (const char* only = std::getenv("GRAPHICS_SCENE");
                only != nullptr && !std::strstr(s.name, only)) {
                continue;
            }
            xldec::Result r = Print(s.draw, &job.devmode);
            ASSERT_TRUE(r.ok);
            std::vector<xlraster::Page> pages;
            std::string error;
            ASSERT_TRUE(xlraster::Render(r, &pages, &error)) << error;
            ASSERT_EQ(pages.size(), 1u);
            // The printer DC's origin is the printable area's corner, which the page origin places.
            const POINT o = PageOrigin(r);
            const int ox = o.x, oy = o.y;
            // The memory picture has the size of the rendered sheet, not of the printable area, so
            // a pixel has the same position in both.
            MemoryPicture m(pages[0].width, pages[0].height);
            ASSERT_NE(m.bits, nullptr);
            // The origin is moved to where the job puts its page origin, and only then is the clip
            // set, because the clip rectangle is given in logical coordinates and moves with the
            // origin. Setting it earlier would place it at the sheet's corner.
            SetViewportOrgEx(m.dc, ox, oy, nullptr);
            // The printer draws within its printable area only.
            IntersectClipRect(m.dc, 0, 0, printable_.cx, printable_.cy);
            s.draw(m.dc);
            size_t compared = 0;
            double a = Agreement(pages[0], m, s.exact, &compared, job.colours);
            // Lossless images in a colour job have to match in every pixel. All other scenes may
            // differ in up to 0.5 percent of the compared pixels, which allows for rounding along
            // slanted and curved shapes.
            EXPECT_GE(a, s.exact && job.colours == JobColours::Colour ? 1.0 : 0.995)
                << compared << " pixels compared";
            std::printf("[ scene    ] %s, %s: %.5f of %zu pixels equal\n", job.name, s.name, a, compared);
            // Pictures of the colour job (an A4 page at 600 dpi takes a while to write).
            if (job.colours != JobColours::Colour) {
                continue;
            }
            // The number is the scene's place in the whole table and not in the run's range, so
            // the two colour runs write different files.
            std::string stem = std::string(GRAPHICS_OUT_DIR) + "/scene-" + std::to_string(&s - scenes.data());
            xlraster::WritePng(stem + "-printer.png", pages[0]);
            xlraster::Page mem{m.w, m.h, std::vector<uint8_t>(static_cast<size_t>(m.w) * m.h * 3)};
            for (int y = 0; y < m.h; ++y) {
                for (int x = 0; x < m.w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        // The memory picture stores blue first and the page red first, so the
                        // channel index is reversed while copying.
                        mem.rgb[(static_cast<size_t>(y) * m.w + x) * 3 + c] = m.Px(x, y)[2 - c];
                    }
                }
            }
            xlraster::WritePng(stem + "-memory.png", mem);
        }
    }
}

// The colour job is split after six scenes. Both halves together cover the table without overlap,
// and a scene added at its end is taken up by the second half and by the two grey runs without a
// change here.
INSTANTIATE_TEST_SUITE_P(Jobs, PrintScenesTest,
                         ::testing::Values(SceneRun{"Colour1", JobColours::Colour, 0, 6},
                                           SceneRun{"Colour2", JobColours::Colour, 6, 99},
                                           SceneRun{"Grey", JobColours::Grey, 0, 99},
                                           SceneRun{"PrintBlack", JobColours::PrintBlack, 0, 99}),
                         [](const ::testing::TestParamInfo<SceneRun>& info) {
                             return std::string(info.param.name);
                         });

// A packed DIB of w x h pixels at 1, 4, 8, 16, 24 or 32 bits per pixel, each pixel made from a value 0-255 of
// its position (through a fixed colour table below 16 bits), and the red, green, blue of every pixel as the
// format defines it, rows top first.
struct TestDib {
    // The header, the colour table and the rows lie in one block without gaps, because
    // CreateDIBPatternBrushPt takes a single pointer and finds the table and the rows by their
    // position after the header.
    std::vector<BYTE> packed; // header, colour table, rows
    size_t bitsAt = 0;
    std::vector<std::array<int, 3>> rgb;
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(packed.data()); }
    BYTE* Bits() { return packed.data() + bitsAt; }

    // Fills the rows and, in step with them, the list of expected colours. The list runs top row
    // first for both row orders; only the place where a row is stored changes. The bits are merged
    // with OR, which relies on resize having set all bytes to 0.
    TestDib(int w, int h, int bpp, bool topDown, const std::function<int(int, int)>& value) {
        const int colors = bpp <= 8 ? 1 << bpp : 0;
        // Rows are padded to 32 bits: 29 pixels take 4 bytes at 1 bit, 16 at 4 bits and 60 at 16
        // bits.
        const int stride = (w * bpp + 31) / 32 * 4;
        bitsAt = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
        packed.resize(bitsAt + static_cast<size_t>(stride) * h);
        *reinterpret_cast<BITMAPINFOHEADER*>(packed.data()) = {
            sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        auto* table = reinterpret_cast<RGBQUAD*>(packed.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < colors; ++i) {
            // The members come in the order blue, green, red, reserved. As 67 is odd, i x 67
            // modulo 256 is different for each of up to 256 entries, so no two entries look the
            // same and a wrong index shows as a wrong colour.
            table[i] = {static_cast<BYTE>(i * 67), static_cast<BYTE>(255 - i * 13),
                        static_cast<BYTE>(i * 151), 0};
        }
        for (int y = 0; y < h; ++y) {
            BYTE* row = Bits() + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                const int v = value(x, y);
                if (bpp <= 8) {
                    // The index is the low bits of the value: 200 becomes 0 at 1 bit and 8 at 4
                    // bits, and stays 200 at 8 bits.
                    int idx = v & (colors - 1);
                    if (bpp == 1) {
                        row[x / 8] |= static_cast<BYTE>(idx << (7 - x % 8));
                    } else if (bpp == 4) {
                        row[x / 2] |= static_cast<BYTE>(x % 2 == 0 ? idx << 4 : idx);
                    } else {
                        row[x] = static_cast<BYTE>(idx);
                    }
                    rgb.push_back({table[idx].rgbRed, table[idx].rgbGreen, table[idx].rgbBlue});
                } else if (bpp == 16) {
                    // A 16-bit DIB without masks has five bits per channel, with blue lowest and
                    // the top bit unused. The expected colour is scaled by 255 / 31, so 31 stands
                    // for 255 here while a shift gives 248; the tests that use it allow a
                    // difference of 8.
                    int r5 = v % 32, g5 = (v / 3) % 32, b5 = 31 - v % 32;
                    WORD px = static_cast<WORD>(b5 | (g5 << 5) | (r5 << 10));
                    row[x * 2] = static_cast<BYTE>(px);
                    row[x * 2 + 1] = static_cast<BYTE>(px >> 8);
                    rgb.push_back({r5 * 255 / 31, g5 * 255 / 31, b5 * 255 / 31});
                } else {
                    // At 32 bits the fourth byte of each pixel stays 0 and is not part of the
                    // expected colour.
                    BYTE* q = row + x * (bpp / 8);
                    q[0] = static_cast<BYTE>(v);
                    q[1] = static_cast<BYTE>(255 - v);
                    q[2] = static_cast<BYTE>(v * 3);
                    rgb.push_back({q[2], q[1], q[0]});
                }
            }
        }
    }
};

// Every source format in both row orders and at origins inside a byte: the decoded image rows, through
// the palette the stream announces, give the source's colours.
TEST_F(PrintGraphicsTest, ImageRowsReproduceEveryFormatRowOrderAndBitOffset) {
    // The start columns 3 and 5 lie inside a byte at 1 bit, and in the second half of one at 4
    // bits. The driver has to shift such rows to the left, and a whole-byte copy would put each
    // pixel in the wrong place.
    const int w = 29, h = 6;
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            for (int x0 : {0, 3, 5}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + (topDown ? "top-down" : "bottom-up") + ", x " +
                             std::to_string(x0));
                TestDib dib(w, h, bpp, topDown, [](int x, int y) { return (x * 7 + y * 11) & 0xFF; });
                std::vector<std::array<int, 3>> want; // rgb of (x0 .. w-1, rows top first)
                for (size_t i = 0; i < dib.rgb.size(); ++i) {
                    // The list holds w entries per row, so i % w is the column. Only the columns
                    // from x0 on are kept, and the rows of the expected picture become w - x0
                    // wide.
                    if (static_cast<int>(i % w) >= x0) {
                        want.push_back(dib.rgb[i]);
                    }
                }
                const int cw = w - x0;
                xldec::Result r = Print([&](HDC hdc) {
                    StretchDIBits(hdc, 100, 100, cw, h, x0, 0, cw, h, dib.Bits(), dib.Info(), DIB_RGB_COLORS,
                                  SRCCOPY);
                });
                ASSERT_TRUE(r.ok) << r.error;
                // The palette in force at BeginImage.
                std::vector<int64_t> palette;
                int64_t space = 2;
                const xldec::Operation* begin = nullptr;
                for (const xldec::Operation& op : r.ops) {
                    // Colour space and palette are state of the stream, so the last setting before
                    // the image counts. A setting without PaletteData clears the palette of an
                    // earlier one. The loop stops at the image because later settings no longer
                    // apply to it.
                    if (op.name == "SetColorSpace") {
                        space = op.attrs.at(0).value.Int();
                        const xldec::Attribute* pd = Attr(&op, "PaletteData");
                        palette = pd != nullptr ? pd->value.ints : std::vector<int64_t>{};
                    } else if (op.name == "BeginImage") {
                        begin = &op;
                        break;
                    }
                }
                ASSERT_NE(begin, nullptr);
                ASSERT_EQ(space, 2);
                // Images of up to 8 bits keep their depth and go with a palette, while 16 and 32
                // bits are sent as 24-bit colour. The depth decides below how a row is unpacked.
                const int sent = bpp <= 8 ? bpp : 24;
                std::vector<std::vector<uint8_t>> images = Images(r);
                ASSERT_EQ(images.size(), 1u);
                size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
                ASSERT_EQ(images[0].size(), rowBytes * h);
                for (int y = 0; y < h; ++y) {
                    const uint8_t* row = &images[0][y * rowBytes];
                    for (int x = 0; x < cw; ++x) {
                        std::array<int, 3> got{};
                        if (sent <= 8) {
                            int idx = sent == 8   ? row[x]
                                      : sent == 4 ? (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF
                                                  : (row[x / 8] >> (7 - x % 8)) & 1;
                            // The whole entry has to lie inside the palette that was sent, so the
                            // index of its last channel is tested before the three values are
                            // read.
                            ASSERT_LT(static_cast<size_t>(idx * 3 + 2), palette.size());
                            got = {static_cast<int>(palette[idx * 3]), static_cast<int>(palette[idx * 3 + 1]),
                                   static_cast<int>(palette[idx * 3 + 2])};
                        } else {
                            got = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
                        }
                        const std::array<int, 3>& e = want[static_cast<size_t>(y) * cw + x];
                        const int slack = bpp == 16 ? 8 : 0; // 5-bit channels widen by shift or by scale
                        for (int c = 0; c < 3; ++c) {
                            ASSERT_LE(std::abs(got[c] - e[c]), slack)
                                << "pixel " << x << "," << y << " channel " << c;
                        }
                    }
                }
            }
        }
    }
}

// Hatches and pattern brushes reach the printer as raster patterns scaled by four, so they are checked in
// the decoded stream rather than against the memory picture: every pattern unpacks to its announced size
// in a colour job and in a grey job, and a 24-bit pattern is announced in the job's colour space.
TEST_F(PrintGraphicsTest, PatternBrushesDecodeInColourAndGreyJobs) {
    auto draw = [](HDC hdc) {
        HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
        const int styles[6] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                               HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
        for (int i = 0; i < 6; ++i) {
            HBRUSH b = CreateHatchBrush(styles[i], RGB(30 * i, 60, 200 - 30 * i));
            HGDIOBJ ob = SelectObject(hdc, b);
            Rectangle(hdc, 100 + 200 * i, 100, 280 + 200 * i, 300);
            SelectObject(hdc, ob);
            DeleteObject(b);
        }
        // The 40-byte header is followed directly by the pixels, as a 24-bit DIB has no colour
        // table, and a row of 8 pixels takes 24 bytes without padding. The structure is therefore
        // a packed DIB as it stands.
        struct {
            BITMAPINFOHEADER h;
            BYTE bits[8 * 24];
        } dib{};
        dib.h = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                BYTE* p = &dib.bits[y * 24 + x * 3];
                p[0] = static_cast<BYTE>(x < 4 ? 200 : 20);
                p[1] = static_cast<BYTE>(y < 4 ? 180 : 40);
                p[2] = static_cast<BYTE>((x + y) % 3 == 0 ? 250 : 90);
            }
        }
        HBRUSH b = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
        HGDIOBJ ob = SelectObject(hdc, b);
        Rectangle(hdc, 100, 400, 500, 700);
        // Each row of the one-bit bitmap is a 16-bit word of which the 8 pixels use the first byte
        // in memory. On this byte order that is the low one, so the values fit in it.
        const WORD rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
        HBRUSH b2 = CreatePatternBrush(mono);
        SelectObject(hdc, b2);
        Rectangle(hdc, 600, 400, 1000, 700);
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(b2);
        DeleteObject(mono);
        DeleteObject(b);
    };
    for (BYTE colorMode : {0, 1}) {
        SCOPED_TRACE(colorMode == 1 ? "grey" : "colour");
        std::vector<BYTE> dm = Devmode([&](OEMDEV& o) { o.nColorMode = colorMode; });
        xldec::Result r = Print(draw, &dm);
        ASSERT_TRUE(r.ok) << r.error;
        // Six hatches and two pattern brushes are drawn, each different from the one before, so at
        // least eight patterns have to be defined. More are allowed, as the driver may define one
        // again.
        EXPECT_GE(Ops(r, "BeginRastPattern").size(), 8u);
        EXPECT_EQ(Ops(r, "BeginRastPattern").size(), Ops(r, "EndRastPattern").size());
        // The colour space in force at each pattern: grey in a grey job, red-green-blue otherwise.
        int64_t space = -1;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "SetColorSpace") {
                // The loop keeps the colour space last set, because a pattern is read in the space
                // in force when it begins. Starting from -1 makes a pattern without any earlier
                // setting fail.
                space = op.attrs.at(0).value.Int();
            } else if (op.name == "BeginRastPattern") {
                EXPECT_EQ(space, colorMode == 1 ? 1 : 2) << "at offset " << op.offset;
            } else if (op.name == "ReadRastPattern") {
                EXPECT_EQ(op.raster.size(), op.rasterRowBytes * Attr(&op, "BlockHeight")->value.Int());
            }
        }
    }
}

// Every pattern format in both row orders and at widths that end inside a byte, in a colour and a grey
// job: the decoded pattern rows, through the palette the stream announces, give the brush's colours.
TEST_F(PrintGraphicsTest, PatternRowsReproduceEveryFormatRowOrderAndWidth) {
    const int h = 6;
    struct Case {
        int w;
        bool topDown;
        BYTE colorMode; // 1: a grey job
    };
    // Each format in both row orders and both jobs, at widths that end on and inside a byte.
    const Case cases[] = {{13, false, 0}, {3, true, 0}, {8, true, 1}, {13, false, 1}};
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (const Case& k : cases) {
            const int w = k.w;
            const bool topDown = k.topDown;
            const BYTE colorMode = k.colorMode;
            SCOPED_TRACE(std::to_string(bpp) + " bits, " + std::to_string(w) + " wide, " +
                         (topDown ? "top-down" : "bottom-up") + (colorMode == 1 ? ", grey" : ", colour"));
            TestDib dib(w, h, bpp, topDown, [](int x, int y) { return (x * 37 + y * 23) & 0xFF; });
            const std::vector<std::array<int, 3>>& want = dib.rgb;
            std::vector<BYTE> dm = Devmode([&](OEMDEV& o) { o.nColorMode = colorMode; });
            xldec::Result r = Print(
                [&](HDC hdc) {
                    HBRUSH b = CreateDIBPatternBrushPt(dib.packed.data(), DIB_RGB_COLORS);
                    // Inside the lambda a failed ASSERT leaves only the drawing function. The page
                    // still ends, and the missing pattern is reported by the check on begin
                    // further down.
                    ASSERT_NE(b, nullptr);
                    HGDIOBJ ob = SelectObject(hdc, b);
                    HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
                    Rectangle(hdc, 100, 100, 400, 300);
                    SelectObject(hdc, op);
                    SelectObject(hdc, ob);
                    DeleteObject(b);
                },
                &dm);
            ASSERT_TRUE(r.ok) << r.error;
            // The colour space and palette in force at the pattern, and the pattern's rows.
            int64_t space = -1;
            std::vector<int64_t> palette, current;
            const xldec::Operation* begin = nullptr;
            std::vector<uint8_t> rows;
            size_t rowBytes = 0;
            for (const xldec::Operation& op : r.ops) {
                // Settings after the pattern has begun belong to what follows and are ignored. The
                // palette is copied when the pattern starts, so the comparison uses the one that
                // was in force then.
                if (op.name == "SetColorSpace" && begin == nullptr) {
                    space = op.attrs.at(0).value.Int();
                    const xldec::Attribute* pd = Attr(&op, "PaletteData");
                    current = pd != nullptr ? pd->value.ints : std::vector<int64_t>{};
                } else if (op.name == "BeginRastPattern") {
                    ASSERT_EQ(begin, nullptr) << "one pattern is drawn";
                    begin = &op;
                    palette = current;
                } else if (op.name == "ReadRastPattern") {
                    rowBytes = op.rasterRowBytes;
                    rows.insert(rows.end(), op.raster.begin(), op.raster.end());
                }
            }
            ASSERT_NE(begin, nullptr);
            ASSERT_EQ(space, colorMode == 1 ? 1 : 2);
            EXPECT_EQ(Attr(begin, "SourceWidth")->value.Int(), w);
            EXPECT_EQ(Attr(begin, "SourceHeight")->value.Int(), h);
            const int64_t depth = Attr(begin, "ColorDepth")->value.Int(); // 0 1 bit, 1 4 bits, 2 8 bits
            const bool indexed = Attr(begin, "ColorMapping")->value.Int() == 1;
            const int channels = space == 1 ? 1 : 3;
            ASSERT_EQ(rows.size(), rowBytes * h);
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = &rows[y * rowBytes];
                for (int x = 0; x < w; ++x) {
                    std::array<int, 3> got{};
                    if (indexed) {
                        int idx = depth == 2   ? row[x]
                                  : depth == 1 ? (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF
                                               : (row[x / 8] >> (7 - x % 8)) & 1;
                        // With (idx + 1) x channels at most the palette's size, the entry is
                        // complete. A grey job sends one value per entry and a colour job three,
                        // so the same index needs a different length.
                        ASSERT_LT(static_cast<size_t>((idx + 1) * channels), palette.size() + 1);
                        for (int c = 0; c < channels; ++c) {
                            got[c] = static_cast<int>(palette[idx * channels + c]);
                        }
                    } else {
                        ASSERT_EQ(depth, 2);
                        for (int c = 0; c < channels; ++c) {
                            got[c] = row[x * channels + c];
                        }
                    }
                    const std::array<int, 3>& e3 = want[static_cast<size_t>(y) * w + x];
                    std::array<int, 3> e = e3;
                    // In a grey job the source colour is turned into a level by the driver's own
                    // function. This applies to direct pixels and to palette entries alike, so one
                    // expected value serves both.
                    if (channels == 1) {
                        e[0] = RdGrayLevel(static_cast<BYTE>(e3[0]), static_cast<BYTE>(e3[1]),
                                           static_cast<BYTE>(e3[2]));
                    }
                    const int slack = bpp == 16 ? 8 : 0; // 5-bit channels widen by shift or by scale
                    for (int c = 0; c < channels; ++c) {
                        ASSERT_LE(std::abs(got[c] - e[c]), slack)
                            << "pixel " << x << "," << y << " channel " << c;
                    }
                }
            }
        }
    }
}

// ---- The description's protocol class ------------------------------------------------------------------

// The driver installed with its description compiled again with another protocol class (the shipped one
// says 2.1). Delta-row image blocks need a class above 2.0.
class PrintProtocolClassTest : public PrintGraphicsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Builds a driver folder in which only the compiled description differs. The other files are
    // linked, the source text gets the wanted class and is compiled under the shipped name, and
    // source and compiler log are removed so that only driver files remain. On failure it returns
    // an empty path after ADD_FAILURE, as ASSERT does not work in a function that returns a value.
    std::string DriverFolder() override {
        namespace fs = std::filesystem;
        const std::string folder = Machine().Root() + "/class-driver";
        fs::create_directories(folder);
        for (const fs::directory_entry& e : fs::directory_iterator(testkit::DriverDir())) {
            if (e.is_regular_file() && e.path().filename() != "WDRX7T_D.XPD") {
                // The link keeps the path as given, so the driver folder has to be an absolute
                // path. Creating a link that already exists throws, so the folder must not hold
                // files from an earlier call.
                fs::create_symlink(e.path(), fs::path(folder) / e.path().filename());
            }
        }
        std::ifstream in(std::string(GRAPHICS_DESCRIPTION_DIR) + "/WDRX7T_D.xpds", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        const std::string shipped = "pair PDLType \"2.1\"";
        // If the text of the entry changes in the description, nothing would be replaced and both
        // parameters would test the shipped class. The missing match is therefore a failure.
        size_t at = body.find(shipped);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the description names no protocol class";
            return {};
        }
        body.replace(at, shipped.size(), std::string("pair PDLType \"") + GetParam() + "\"");
        const std::string source = folder + "/WDRX7T_D.xpds";
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the compiler is started.
        std::ofstream(source, std::ios::binary) << body;
        std::string command = std::string(GRAPHICS_XPDC) + " '" + source + "' '" + GRAPHICS_DESCRIPTION_DIR +
                              "/WDRX7T_D.ui.xpds' -o '" + folder + "/WDRX7T_D.XPD' > '" + folder +
                              "/xpdc.txt' 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "xpdc failed: " << testkit::ReadHostFile(folder + "/xpdc.txt");
            return {};
        }
        fs::remove(source);
        fs::remove(folder + "/xpdc.txt");
        return folder;
    }
};

// 16-, 24- and 32-bit images drawn and blitted: on a class 2.0 device every block is raw or run length; on
// a class 2.1 device the same images send delta-row blocks. The stream header names the class.
TEST_P(PrintProtocolClassTest, DeltaRowImageBlocksNeedAClassAbove20) {
    const bool above20 = std::string(GetParam()) != "2.0";
    const int w = 64, h = 24;
    xldec::Result r = Print([&](HDC hdc) {
        // The loop draws three images, and the 24-bit one is sent again with BitBlt from a memory
        // DC, so four images are expected. This takes both ways into the image code under the same
        // class.
        for (int bpp : {16, 24, 32}) {
            const int stride = (w * bpp + 31) / 32 * 4;
            std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
            for (size_t i = 0; i < bits.size(); ++i) {
                bits[i] = static_cast<BYTE>((i % static_cast<size_t>(stride)) * 5 + i / stride);
            }
            BITMAPINFO bi{};
            // Top-down: a bottom-up photograph may go as JPEG instead.
            bi.bmiHeader = {
                sizeof(BITMAPINFOHEADER), w, -h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
            StretchDIBits(hdc, 100, 100 + bpp * 10, w, h, 0, 0, w, h, bits.data(), &bi, DIB_RGB_COLORS,
                          SRCCOPY);
            if (bpp == 24) {
                HDC mem = CreateCompatibleDC(nullptr);
                VOID* pv = nullptr;
                HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
                ASSERT_NE(bm, nullptr);
                // The section was made from the same header, so it has the same stride and row
                // order, and the bytes can be copied as one block.
                std::memcpy(pv, bits.data(), bits.size());
                HGDIOBJ old = SelectObject(mem, bm);
                BitBlt(hdc, 300, 100, w, h, mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteObject(bm);
                DeleteDC(mem);
            }
        }
    });
    ASSERT_TRUE(r.ok) << r.error;
    // The parameter has the form digit, dot, digit, so characters 0 and 2 are the two parts of the
    // class. For 2.1 the header has to contain ;2;1.
    const std::string major(1, GetParam()[0]), minor(1, GetParam()[2]);
    EXPECT_NE(r.header.find(";" + major + ";" + minor), std::string::npos) << r.header;
    EXPECT_EQ(Ops(r, "BeginImage").size(), 4u);
    std::map<int64_t, size_t> modes; // CompressMode: blocks
    for (const xldec::Operation* op : Ops(r, "ReadImage")) {
        const xldec::Attribute* m = Attr(op, "CompressMode");
        ++modes[m != nullptr ? m->value.Int() : 0];
    }
    if (above20) {
        EXPECT_GT(modes[3], 0u);
    } else {
        // On a 2.0 device neither delta rows (3) nor JPEG (2) may appear. The last line makes sure
        // that blocks were sent at all, since an empty list would also hold no forbidden mode.
        EXPECT_EQ(modes.count(3), 0u);
        EXPECT_EQ(modes.count(2), 0u);
        EXPECT_GT(modes[0] + modes[1], 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Description, PrintProtocolClassTest, ::testing::Values("2.0", "2.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // dot is left out: 2.0 becomes Class20.
                             return std::string("Class") + info.param[0] + info.param[2];
                         });

// ---- JPEG images
// -------------------------------------------------------------------------------------------

TEST(GraphicsLibrary, JpegInkTestKnowsTheSixWhites) {
    // The table shows that the test is no plain threshold. The bytes 254 255 255 count as ink
    // although the darker 254 254 254 does not, so a rule such as every channel at least 254 would
    // break it. At 16 bits only 0x7FFF is white, and a set top bit already makes ink.
    struct Case {
        const char* name;
        WORD bpp;
        std::vector<BYTE> pixel; // one pixel, repeated over a 3 x 2 source
        bool ink;
    };
    const Case cases[] = {
        {"white", 24, {255, 255, 255}, false},           {"254 grey", 24, {254, 254, 254}, false},
        {"255 254 255", 24, {255, 254, 255}, false},     {"254 254 255", 24, {254, 254, 255}, false},
        {"255 255 254", 24, {255, 255, 254}, false},     {"254 255 254", 24, {254, 255, 254}, false},
        {"254 255 255", 24, {254, 255, 255}, true},      {"253 grey", 24, {253, 253, 253}, true},
        {"32-bit white", 32, {255, 255, 255, 0}, false}, {"32-bit ink", 32, {0, 0, 0, 255}, true},
        {"16-bit 7FFF", 16, {0xFF, 0x7F}, false},        {"16-bit FFFF", 16, {0xFF, 0xFF}, true},
        {"16-bit 7FFE", 16, {0xFE, 0x7F}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD stride = (3u * c.bpp + 31) / 32 * 4;
        // Three pixels of 24 bits take 9 of the 12 bytes in a row. The padding is 0xFF and so is
        // no ink by itself.
        std::vector<BYTE> bits(stride * 2, 0xFF);
        for (int r = 0; r < 2; ++r) {
            for (int x = 0; x < 3; ++x) {
                std::memcpy(&bits[r * stride + x * c.pixel.size()], c.pixel.data(), c.pixel.size());
            }
        }
        JPEGENCPARAM p{};
        p.pbSrc = bits.data();
        p.cbSrc = static_cast<DWORD>(bits.size());
        p.dwWidth = 3;
        p.dwHeight = 2;
        // The stride is negative here and positive in the second half of the test, so both signs
        // are accepted. As the two rows are the same, the order in which they are read does not
        // matter.
        p.lStride = -static_cast<LONG>(stride);
        p.wBitCount = c.bpp;
        EXPECT_EQ(GrJpegSourceHasInk(nullptr, &p, c.bpp) != 0, c.ink);
    }
    // One ink pixel in the last column of the last row is found; depths other than 16, 24 and 32 are not
    // tested.
    std::vector<BYTE> bits(12 * 2, 0xFF);
    // Byte 12 starts the second row and 8 is the last byte of its third pixel, so only a scan that
    // reaches the very end of the source finds the ink.
    bits[12 + 8] = 0;
    JPEGENCPARAM p{};
    p.pbSrc = bits.data();
    p.cbSrc = 24;
    p.dwWidth = 3;
    p.dwHeight = 2;
    p.lStride = 12;
    EXPECT_TRUE(GrJpegSourceHasInk(nullptr, &p, 24));
    // The parameters are the same as in the call before, with the ink still in the source; only
    // the depth passed as the last argument differs, so that argument decides whether the pixels
    // are looked at.
    EXPECT_FALSE(GrJpegSourceHasInk(nullptr, &p, 8));
}

// A 24-bit DIB that looks like a photograph: smooth colour ramps, a disc and a little texture.
struct Picture {
    int w = 0, h = 0;
    bool topDown = false;
    int stride = 0;
    std::vector<BYTE> bits; // DIB rows: blue, green, red
    Picture(int width, int height, bool top)
        : w(width), h(height), topDown(top), stride((width * 3 + 3) / 4 * 4) {
        bits.resize(static_cast<size_t>(stride) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                BYTE* p = Px(x, y);
                int dx = x - w / 3, dy = y - h / 2;
                // The disc has its centre a third of the way across and half way down, with a
                // radius of a third of the height. Being off the middle, it shows a mirrored
                // picture in the comparisons.
                bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
                p[0] = static_cast<BYTE>(disc ? 40 : 60 + (x * 150) / w);
                // The remainder adds 0 to 4 levels of texture to green, so neighbouring pixels
                // differ slightly. The highest value is 203, and nothing wraps.
                p[1] = static_cast<BYTE>(disc ? 200 : 80 + (y * 120) / h + ((x * 7 + y * 3) % 5));
                p[2] = static_cast<BYTE>(disc ? 220 : 230 - (x * 160) / w);
            }
        }
    }
    // Pixel (x, y) of the picture, top row first.
    BYTE* Px(int x, int y) {
        // For a bottom-up picture of 48 rows, y = 0 is row 47 in memory. The constructor fills
        // through this function too, so a picture looks the same in both row orders.
        return &bits[static_cast<size_t>(topDown ? y : h - 1 - y) * stride + static_cast<size_t>(x) * 3];
    }
    // The picture's red-green-blue bytes of columns [x0, x0 + cw), top row first.
    std::vector<BYTE> Rgb(int x0, int cw) {
        std::vector<BYTE> out;
        for (int y = 0; y < h; ++y) {
            for (int x = x0; x < x0 + cw; ++x) {
                const BYTE* p = Px(x, y);
                out.insert(out.end(), {p[2], p[1], p[0]});
            }
        }
        return out;
    }
    // StretchDIBits at 1:1 of columns [x0, x0 + cw) at (dx, dy).
    void Draw(HDC hdc, int dx, int dy, int x0 = 0, int cw = -1) const {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = topDown ? -h : h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        // Only a negative width selects the whole picture. A width of 0 is passed on as it is,
        // which the bad-input test uses to ask for an empty image.
        int n = cw < 0 ? w : cw;
        StretchDIBits(hdc, dx, dy, n, h, x0, 0, n, h, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
};

class PrintJpegTest : public PrintGraphicsTest {
protected:
    static std::vector<const xldec::Operation*> JpegBlocks(const xldec::Result& r) {
        std::vector<const xldec::Operation*> v;
        for (const xldec::Operation* op : Ops(r, "ReadImage")) {
            const xldec::Attribute* a = Attr(op, "CompressMode");
            if (a != nullptr && a->value.Int() == 2) {
                v.push_back(op);
            }
        }
        return v;
    }
    // The page's pixels of the rectangle (x, y, w, h) of the printer DC, red-green-blue, top row first.
    static std::vector<BYTE> PageRgb(const xldec::Result& r, int x, int y, int w, int h) {
        // Renders the job again on each call and reads the rectangle at DC coordinates plus the
        // page origin. When the job does not give exactly one page it returns no pixels.
        std::vector<xlraster::Page> pages;
        std::string error;
        EXPECT_TRUE(xlraster::Render(r, &pages, &error)) << error;
        if (pages.size() != 1) {
            return {};
        }
        const POINT o = PageOrigin(r);
        const int ox = o.x, oy = o.y;
        std::vector<BYTE> out;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                for (int c = 0; c < 3; ++c) {
                    out.push_back(pages[0].At(x + ox + i, y + oy + j, c));
                }
            }
        }
        return out;
    }
};

TEST_F(PrintJpegTest, JpegIsChosenByTheSettingTheWidthAndTheRowOrder) {
    struct Case {
        const char* name;
        int w, h;
        bool topDown;
        BYTE setting; // nCompressMode
        bool jpeg;
    };
    // Setting 4 takes JPEG only for an image that is both wide and bottom-up: 1400 wide but
    // top-down and bottom-up but 600 wide are both refused. Setting 5 takes the narrow top-down
    // one as well, but an image of 12 rows still goes lossless, and setting 2 keeps JPEG off
    // altogether.
    const Case cases[] = {
        {"wide bottom-up, setting 4", 1400, 48, false, 4, true},
        {"wide top-down, setting 4", 1400, 48, true, 4, false},
        {"narrow bottom-up, setting 4", 600, 48, false, 4, false},
        {"narrow top-down, setting 5", 600, 48, true, 5, true},
        {"lower than the coding unit, setting 5", 600, 12, false, 5, false},
        {"run length, setting 2", 1400, 48, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pic(c.w, c.h, c.topDown);
        std::vector<BYTE> dm = Devmode([&](OEMDEV& o) { o.nCompressMode = c.setting; });
        xldec::Result r = Print([&](HDC hdc) { pic.Draw(hdc, 100, 100); }, &dm);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<const xldec::Operation*> jpeg = JpegBlocks(r);
        ASSERT_EQ(Ops(r, "BeginImage").size(), 1u);
        std::vector<BYTE> want = pic.Rgb(0, c.w);
        if (!c.jpeg) {
            EXPECT_TRUE(jpeg.empty());
            std::vector<std::vector<uint8_t>> images = Images(r);
            ASSERT_EQ(images.size(), 1u);
            size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
            ASSERT_EQ(images[0].size(), rowBytes * c.h);
            for (int y = 0; y < c.h; ++y) {
                // Only the 3 x width bytes of the pixels are compared, since a row in the stream
                // may be padded.
                ASSERT_EQ(std::memcmp(&images[0][y * rowBytes], &want[static_cast<size_t>(y) * c.w * 3],
                                      static_cast<size_t>(c.w) * 3),
                          0)
                    << "row " << y;
            }
            continue;
        }
        // One block that holds the whole image, read by an independent decoder.
        ASSERT_EQ(jpeg.size(), 1u);
        EXPECT_EQ(Ops(r, "ReadImage").size(), 1u);
        EXPECT_EQ(Attr(jpeg[0], "BlockHeight")->value.Int(), c.h);
        jpegtest::Decoded d = jpegtest::Decode(jpeg[0]->data);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.width, static_cast<DWORD>(c.w));
        ASSERT_EQ(d.height, static_cast<DWORD>(c.h));
        ASSERT_EQ(d.components, 3);
        // JPEG changes the pixels, so likeness is measured instead of equality. The block is
        // checked alone and then on the rendered page; the second value also falls when the image
        // is put in the wrong place or the wrong way up.
        double decoded = jpegtest::Psnr(d.pixels, want);
        double page = jpegtest::Psnr(PageRgb(r, 100, 100, c.w, c.h), want);
        EXPECT_GE(decoded, 35.0);
        EXPECT_GE(page, 35.0);
        std::printf("[ jpeg     ] %s: %zu bytes for %zu, %.1f dB decoded, %.1f dB on the page\n", c.name,
                    jpeg[0]->data.size(), want.size(), decoded, page);
    }
}

// The encoder library is a stand-in that logs its loads and calls, hands them to the real encoder, and
// fails the call it is told to.
class PrintJpegStandInTest : public PrintJpegTest {
protected:
    // The base class has to run first, as it sets up the machine whose installed encoder is
    // replaced here. The replacement learns the log file and the real encoder from the
    // environment, and the real path is given in Windows form through drive Z. The failure
    // variable is cleared so that every test starts with a working encoder.
    void SetUp() override {
        PrintJpegTest::SetUp();
        ASSERT_TRUE(testkit::CopyHostFile(
            testkit::TestLibDir() + "/graphics_jpeg/WDRX7T_J.DLL",
            Machine().Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\WDRX7T_J.DLL")));
        log_ = Machine().Root() + "/jpeg.log";
        std::string real = "Z:" + testkit::DriverDir() + "/WDRX7T_J.DLL";
        for (char& ch : real) {
            ch = ch == '/' ? '\\' : ch;
        }
        setenv("GRAPHICS_JPEG_LOG", log_.c_str(), 1);
        setenv("GRAPHICS_JPEG_REAL", real.c_str(), 1);
        unsetenv("GRAPHICS_JPEG_FAIL");
    }
    // The variables belong to the whole process and would reach later tests, so they are removed
    // before the base class takes the machine down.
    void TearDown() override {
        unsetenv("GRAPHICS_JPEG_LOG");
        unsetenv("GRAPHICS_JPEG_REAL");
        unsetenv("GRAPHICS_JPEG_FAIL");
        PrintJpegTest::TearDown();
    }
    // The log's lines, each cut to its first word unless whole.
    std::vector<std::string> Log(bool whole = false) {
        // Reading also deletes the log, so a call returns only what was written since the one
        // before. A test that needs both whole lines and first words must read once and split the
        // lines itself. A last line without a line end is kept.
        std::vector<std::string> lines;
        std::string text = testkit::ReadHostFile(log_);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            lines.push_back(whole ? line : line.substr(0, line.find(' ')));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        std::remove(log_.c_str());
        return lines;
    }
    static std::string Hex3(const BYTE* p) {
        char b[8];
        // Three bytes give six digits and the closing zero, which fits in the eight characters.
        std::snprintf(b, sizeof b, "%02x%02x%02x", p[0], p[1], p[2]);
        return b;
    }
    std::string log_;
};

TEST_F(PrintJpegStandInTest, TheEncoderIsLoadedPerImageAndFedBottomRowFirst) {
    Picture pic(1400, 48, false);
    xldec::Result r = Print([&](HDC hdc) {
        pic.Draw(hdc, 100, 100);            // the whole bottom-up surface: handed over in place
        pic.Draw(hdc, 100, 300, 101, 1290); // a region: copied, rows of (1290 x 3 + 3) / 4 x 4 bytes
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(JpegBlocks(r).size(), 2u);
    std::vector<std::string> lines = Log(true);
    // Each image gives four entries, from load to free, so entries 0 to 3 belong to the first
    // image and 4 to 7 to the second. The checks below pick the measure and encode calls by these
    // places.
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> words;
    for (const std::string& l : lines) {
        words.push_back(l.substr(0, l.find(' ')));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"load", "measure", "encode", "free", "load", "measure",
                                               "encode", "free"}));
    // In place: the surface's own negative stride, the bottom row's first pixel first.
    EXPECT_NE(lines[1].find("w=1400 h=48 bpp=24 q=95 s=0"), std::string::npos) << lines[1];
    // A row takes 1400 x 3 = 4200 bytes without padding, and 48 rows make 201,600. The measuring
    // call has no destination and the encoding call has one: the first gives the size that the
    // second one's buffer needs.
    EXPECT_NE(lines[1].find("cb=201600 stride=-4200 dst=no"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("bottom=" + Hex3(pic.Px(0, 47)) + " top=" + Hex3(pic.Px(0, 0))),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("dst=yes"), std::string::npos) << lines[2];
    // Copied: the region's bottom row first, its top row at the end of the buffer.
    EXPECT_NE(lines[5].find("w=1290 h=48"), std::string::npos) << lines[5];
    // A row of the region takes 1290 x 3 = 3870 bytes and is padded to 3872; 48 rows make 185,856.
    // The positive stride fits a fresh buffer in which the bottom row was copied first.
    EXPECT_NE(lines[5].find("cb=185856 stride=3872 dst=no"), std::string::npos) << lines[5];
    EXPECT_NE(lines[5].find("bottom=" + Hex3(pic.Px(101, 47)) + " top=" + Hex3(pic.Px(101, 0))),
              std::string::npos)
        << lines[5];
    // Both images look as the picture does.
    EXPECT_GE(jpegtest::Psnr(PageRgb(r, 100, 100, 1400, 48), pic.Rgb(0, 1400)), 35.0);
    EXPECT_GE(jpegtest::Psnr(PageRgb(r, 100, 300, 1290, 48), pic.Rgb(101, 1290)), 35.0);
}

// Whichever call fails, the library is still released, and the image goes out once as lossless
// rows. One BeginImage and one EndImage show that the failed attempt left nothing of its own in
// the stream.
TEST_F(PrintJpegStandInTest, AFailingEncoderLeavesTheImageToLosslessBlocks) {
    struct Case {
        const char* fail;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"measure", {"load", "measure", "free"}},
        {"encode", {"load", "measure", "encode", "free"}},
    };
    Picture pic(1400, 48, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // The variable is read while the job is printed, so it is set before Print. Each case
        // overwrites the last one, and TearDown clears it.
        setenv("GRAPHICS_JPEG_FAIL", c.fail, 1);
        xldec::Result r = Print([&](HDC hdc) { pic.Draw(hdc, 100, 100); });
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(Log(), c.log);
        EXPECT_TRUE(JpegBlocks(r).empty());
        ASSERT_EQ(Ops(r, "BeginImage").size(), 1u);
        EXPECT_EQ(Ops(r, "EndImage").size(), 1u);
        std::vector<std::vector<uint8_t>> images = Images(r);
        std::vector<BYTE> want = pic.Rgb(0, 1400);
        size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
        ASSERT_EQ(images.at(0).size(), rowBytes * 48);
        for (int y = 0; y < 48; ++y) {
            ASSERT_EQ(
                std::memcmp(&images[0][y * rowBytes], &want[static_cast<size_t>(y) * 1400 * 3], 1400 * 3), 0)
                << "row " << y;
        }
    }
}

// ---- Bad input and allocation failures
// ------------------------------------------------------------------

// Every construct opened in the stream is closed: images and raster patterns.
void ExpectBalanced(const xldec::Result& r) {
    // Counts the constructs open at each operation. Testing after each step, and not only at the
    // end, also catches a second image begun inside the first and an end that comes before its
    // begin, which a final sum of 0 would hide.
    int images = 0, patterns = 0;
    for (const xldec::Operation& op : r.ops) {
        images += op.name == "BeginImage" ? 1 : (op.name == "EndImage" ? -1 : 0);
        patterns += op.name == "BeginRastPattern" ? 1 : (op.name == "EndRastPattern" ? -1 : 0);
        EXPECT_TRUE(images == 0 || images == 1) << op.name << " at " << op.offset;
        EXPECT_TRUE(patterns == 0 || patterns == 1) << op.name << " at " << op.offset;
    }
    EXPECT_EQ(images, 0);
    EXPECT_EQ(patterns, 0);
}

// Prints the same page over and over, each time with another allocation failing. What is lost on
// the page does not matter; the stream must still decode and close what it opened, because an open
// image or pattern would make the printer misread the rest of the job.
TEST_F(PrintGraphicsTest, AFailedAllocationLeavesNoImageOrPatternOpen) {
    Picture pic(300, 40, false);
    auto draw = [&](HDC hdc) {
        pic.Draw(hdc, 100, 100);
        struct {
            BITMAPINFOHEADER h;
            BYTE bits[8 * 24];
        } dib{};
        dib.h = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::memset(dib.bits, 0x40, sizeof dib.bits);
        HBRUSH b = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
        HGDIOBJ ob = SelectObject(hdc, b);
        Rectangle(hdc, 100, 400, 500, 700);
        SelectObject(hdc, ob);
        DeleteObject(b);
    };
    int count = 0;
    around_ = [&](const std::function<void()>& f) {
        // With 0 no allocation fails and the object only counts. The count has to be read before
        // the scope ends, and it covers just the drawing, as around_ does not enclose the page and
        // job calls.
        testkit::FailNthAllocation counter(0, {"EngAllocMem"});
        f();
        count = counter.Count();
    };
    xldec::Result whole = Print(draw);
    ASSERT_TRUE(whole.ok);
    ASSERT_GE(count, 8) << "the image's four buffers and the pattern's four";
    // Each number stands for the same allocation in every run only because the page is drawn the
    // same way each time. Going up to the count from the first run reaches each one once.
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        around_ = [&](const std::function<void()>& f) {
            testkit::FailNthAllocation fail(n, {"EngAllocMem"});
            f();
        };
        xldec::Result r = Print(draw);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectBalanced(r);
    }
}

// A line from a to b with pen, which is deleted after.
void LineWith(HDC hdc, HPEN pen, POINT a, POINT b) {
    // Takes over the pen, so callers can pass a newly created one directly. The old pen is
    // selected back before the delete, because a selected pen must not be deleted.
    HGDIOBJ o = SelectObject(hdc, pen);
    MoveToEx(hdc, a.x, a.y, nullptr);
    LineTo(hdc, b.x, b.y);
    SelectObject(hdc, o);
    DeleteObject(pen);
}

// The cases do not check what is drawn. They demand that the job ends normally, that the strict
// decoder accepts the stream and that images and patterns are closed; a call may well draw
// nothing.
TEST_F(PrintGraphicsTest, BadInputFinishesWithAStreamTheDecoderAccepts) {
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    };
    static std::vector<BYTE> bits8(64 * 16, 7);
    const Case cases[] = {
        {"coordinates past 16 bits",
         [](HDC hdc) {
             Rectangle(hdc, 70000, 70000, 140000, 90000);
             Rectangle(hdc, -90000, 100, 300, 400);
             MoveToEx(hdc, -100000, 5, nullptr);
             LineTo(hdc, 100000, 800);
         }},
        {"empty and inverted rectangles",
         [](HDC hdc) {
             PatBlt(hdc, 300, 300, 0, 100, PATCOPY);
             PatBlt(hdc, 300, 300, -100, -100, BLACKNESS);
             Picture pic(20, 10, false);
             // The last argument is a width of 0, which Draw passes on unchanged, so the image
             // call gets an empty source and destination.
             pic.Draw(hdc, 50, 50, 0, 0);
             BITMAPINFO bi{};
             bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, 10, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
             StretchDIBits(hdc, 400, 400, -200, -100, 0, 0, 20, 10, pic.bits.data(), &bi, DIB_RGB_COLORS,
                           SRCCOPY);
             // Here the source extents are negative and its start is the far corner (20, 10), the
             // counterpart of the call before, where the destination is reversed.
             StretchDIBits(hdc, 400, 400, 200, 100, 20, 10, -20, -10, pic.bits.data(), &bi, DIB_RGB_COLORS,
                           SRCCOPY);
         }},
        {"pen widths of 0 and above 65,535",
         [](HDC hdc) {
             for (int w : {0, 70000}) {
                 LineWith(hdc, CreatePen(PS_SOLID, w, RGB(0, 0, 200)), {100, 100}, {900, 300});
             }
         }},
        {"a style array of 100 values",
         [](HDC hdc) {
             DWORD style[100];
             for (int i = 0; i < 100; ++i) {
                 // The lengths run from 70,000 to 490,000, so each is beyond 16 bits, and there
                 // are more of them than the 20 dash values a pen record keeps.
                 style[i] = static_cast<DWORD>(1 + i % 7) * 70000u;
             }
             LOGBRUSH lb{BS_SOLID, RGB(120, 0, 0), 0};
             LineWith(hdc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 5, &lb, 100, style), {100, 500},
                      {1500, 600});
         }},
        {"an 8-bit image with a short colour table",
         [](HDC hdc) {
             struct {
                 BITMAPINFOHEADER h;
                 RGBQUAD colors[16];
             } bi{};
             bi.h = {sizeof(BITMAPINFOHEADER), 64, 16, 1, 8, BI_RGB, 0, 0, 0, 16, 0};
             for (int i = 0; i < 16; ++i) {
                 bi.colors[i] = {static_cast<BYTE>(i * 16), 0, 0, 0};
             }
             for (size_t i = 0; i < bits8.size(); ++i) {
                 // The pixels run through all byte values while the table has 16 entries: the
                 // second pixel is already 37. The driver has to handle indexes that have no
                 // colour.
                 bits8[i] = static_cast<BYTE>(i * 37);
             }
             StretchDIBits(hdc, 100, 100, 64, 16, 0, 0, 64, 16, bits8.data(),
                           reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY);
         }},
        {"gradient meshes with indexes out of range",
         [](HDC hdc) {
             TRIVERTEX v[3] = {
                 {100, 100, 0xFF00, 0, 0, 0}, {700, 300, 0, 0xFF00, 0, 0}, {300, 600, 0, 0, 0xFF00, 0}};
             // There are three vertices, so index 9 here and index 5 in the rectangle below point
             // past the array. The first element of each mesh of triangles is valid, which tests a
             // good element next to a bad one.
             GRADIENT_TRIANGLE t[2] = {{0, 1, 2}, {0, 1, 9}};
             GradientFill(hdc, v, 3, t, 2, GRADIENT_FILL_TRIANGLE);
             GRADIENT_RECT r[2] = {{0, 1}, {5, 1}};
             GradientFill(hdc, v, 3, r, 2, GRADIENT_FILL_RECT_V);
         }},
        {"a mask smaller than the area",
         [](HDC hdc) {
             HDC src = CreateCompatibleDC(nullptr);
             HBITMAP bm = CreateCompatibleBitmap(src, 64, 64);
             HGDIOBJ old = SelectObject(src, bm);
             PatBlt(src, 0, 0, 64, 64, BLACKNESS);
             const WORD rows[4] = {0xF0, 0x0F, 0xF0, 0x0F};
             // The mask covers 8 x 4 pixels of a 64 x 64 area, so most of the area has no mask bit
             // of its own.
             HBITMAP mask = CreateBitmap(8, 4, 1, 1, rows);
             MaskBlt(hdc, 200, 200, 64, 64, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
             SelectObject(src, old);
             DeleteObject(mask);
             DeleteObject(bm);
             DeleteDC(src);
         }},
        {"very long path segments",
         [](HDC hdc) {
             // The points lie a million pixels to both sides, far beyond the 32,767 a signed
             // 16-bit coordinate can hold. The same list goes through a fill, a stroke and a
             // curve, since each builds its path in its own way.
             POINT pts[4] = {{100, 100}, {1000000, 200}, {-1000000, 900}, {100, 1000}};
             Polygon(hdc, pts, 4);
             Polyline(hdc, pts, 4);
             PolyBezier(hdc, pts, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xldec::Result r = Print(c.draw);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectBalanced(r);
    }
}

} // namespace
