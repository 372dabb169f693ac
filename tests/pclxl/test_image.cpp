// Raster images and patterns: data-length forms, padding, the pattern-id list and the mark tests.
#include "fake_core.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"

namespace {

// Feeds small rasters and hatches to the image and pattern writers and checks what reaches the
// output stream. The tests write through pdev_, adjust job and writer state through ctx_, then
// collect the output as raw bytes or as decoded operators. Raw bytes serve where the encoding
// itself matters, decoded operators where only names and attribute values do. Other tests call the
// helpers for the pattern-id list and for mark detection directly and check their return values
// and the state they leave.
TEST_F(XlTest, ReadImageLengthForms) {
    RECTL r = {0, 0, 255, 1};
    std::vector<BYTE> data(256, 9);
    XlWriteReadImage(pdev_, data.data(), 0, 1, 255, 1);
    std::vector<BYTE> b = Take();
    // Fifteen bytes of attributes and operator come before the length. 255 still fits the one-byte
    // form, FB FF; 256 needs FA and a four-byte little-endian count, 00 01 00 00.
    EXPECT_EQ(ToHex(std::vector<BYTE>(b.begin() + 15, b.begin() + 17)), "FB FF");
    XlWriteReadImage(pdev_, data.data(), 0, 1, 256, 1);
    b = Take();
    EXPECT_EQ(ToHex(std::vector<BYTE>(b.begin() + 15, b.begin() + 20)), "FA 00 01 00 00");
    (void)r;
}

TEST_F(XlTest, ReadRastPatternWritesDeltaRowForMode254) {
    XlWriteBeginRastPattern(pdev_, 2, 16, 1, 16, 1, 1, 1);
    // The row starts with its little-endian byte count, 3. Command byte 0x20 then means two
    // replacement bytes (top three bits 1, plus 1) at offset 0, so the 16-pixel row becomes AA 55.
    static const BYTE row[5] = {0x03, 0x00, 0x20, 0xAA, 0x55};
    XlWriteReadRastPattern(pdev_, row, 0, 1, 5, 254);
    XlWriteEndImage(pdev_); // not a pattern end: the decoder must refuse it
    std::vector<BYTE> b = Take();
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(b, o);
    EXPECT_FALSE(r.ok);
    // The operators decoded before the failure stay in the result, so the pattern data can still
    // be checked.
    ASSERT_GE(r.ops.size(), 2u);
    // The writer's mode 254 appears in the stream as compression code 3.
    EXPECT_EQ(r.ops[1].At(0x65).Int(), 3);
    EXPECT_EQ(ToHex(r.ops[1].raster), "AA 55");
}

TEST_F(XlTest, WholeRasterPatternIsPaddedToFourBytes) {
    static const BYTE hatch[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    XlWriteRastPattern(pdev_, 5, hatch, 8, 8, 8);
    std::vector<BYTE> b = Take();
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(b, o);
    ASSERT_TRUE(r.ok) << r.Listing();
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"BeginRastPattern", "ReadRastPattern", "EndRastPattern"}));
    EXPECT_EQ(r.ops[0].At(0x67).ToString(), "(8, 8)");
    EXPECT_TRUE(r.ops[1].shortLength);
    // Eight one-byte rows, each padded to four bytes, make 32 bytes, which is below 256 and so
    // takes the short length.
    EXPECT_EQ(r.ops[1].data.size(), 32u);
    EXPECT_EQ(ToHex(std::vector<BYTE>(r.ops[1].data.begin(), r.ops[1].data.begin() + 8)),
              "FF 00 00 00 00 00 00 00");
    // A pattern without rows is not written (it has no row length to pad to).
    XlWriteRastPattern(pdev_, 5, hatch, 8, 8, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(XlTest, UnknownDepthCodesWriteNoImage) {
    RECTL r = {0, 0, 8, 8};
    // Depth code 4 for the image and 0 for the pattern match no known depth, so both writers must
    // leave the stream empty rather than emit a half-described image.
    XlWriteBeginImage(pdev_, 8, 8, 4, 0, &r);
    XlWriteBeginRastPattern(pdev_, 1, 8, 8, 8, 8, 0, 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(XlTest, ColourPatternsUseTheScaleFactor) {
    ctx_.job.nColorPattern = 1;
    ctx_.job.bPatternFeature = TRUE;
    ctx_.job.nResolutionFactor = 8;
    static const BYTE hatch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    XlWriteRastPattern(pdev_, 5, hatch, 8, 8, 8);
    // The 8-pixel hatch is scaled by nResolutionFactor: 8 x 8 = 64.
    EXPECT_EQ(TakeDecoded().ops[0].At(0x67).ToString(), "(64, 64)");
    ctx_.job.bPatternFeature = FALSE;
    XlWriteRastPattern(pdev_, 5, hatch, 8, 8, 8);
    // With bPatternFeature off the factor is 4, giving 32, although nResolutionFactor is still 8.
    EXPECT_EQ(TakeDecoded().ops[0].At(0x67).ToString(), "(32, 32)");
}

TEST_F(XlTest, SelectPatternCachedUntilAPatternIsDefined) {
    XlWriteSelectPattern(pdev_, 4);
    XlWriteSelectPattern(pdev_, 4);
    // The second select of the same id is dropped, so one operator remains.
    EXPECT_EQ(TakeDecoded().ops.size(), 1u);
    XlWriteBeginRastPattern(pdev_, 4, 8, 1, 8, 1, 1, 1);
    static const BYTE row[4] = {0xF0, 0, 0, 0};
    XlWriteReadRastPattern(pdev_, row, 0, 1, 4, 0);
    XlEndRastPatternAndSelect(pdev_, 4);
    // Discards the definition together with the select that XlEndRastPatternAndSelect writes
    // itself. The next select of id 4 must still be written, so defining a pattern has to
    // invalidate the cached id.
    Take();
    XlWriteSelectPattern(pdev_, 4);
    EXPECT_EQ(TakeDecoded().Names(), std::vector<std::string>{"SetBrushSource"});
}

TEST_F(XlTest, PatternIdList) {
    // Id 0 is refused with 0 and not stored. Adding 5 twice succeeds both times but leaves one
    // entry.
    EXPECT_EQ(XlAddPatternId(pdev_, 0, TRUE), 0);
    EXPECT_EQ(XlAddPatternId(pdev_, 5, TRUE), 1);
    EXPECT_EQ(XlAddPatternId(pdev_, 5, TRUE), 1);
    EXPECT_EQ(ctx_.xl.cWhitePatterns, 1);
    XlClearPatternIds(pdev_);
    for (SHORT id : {3, 5, 7}) {
        XlAddPatternId(pdev_, id, TRUE);
    }
    // FALSE removes an id. Removing 5 from 3, 5, 7 closes the gap and keeps the order, while
    // removing the absent 9 also returns 1 and changes nothing.
    EXPECT_EQ(XlAddPatternId(pdev_, 5, FALSE), 1);
    EXPECT_EQ(XlAddPatternId(pdev_, 9, FALSE), 1);
    ASSERT_EQ(ctx_.xl.cWhitePatterns, 2);
    EXPECT_EQ(ctx_.xl.pWhitePatterns[0], 3);
    EXPECT_EQ(ctx_.xl.pWhitePatterns[1], 7);
}

TEST_F(XlTest, ImageMarks) {
    // At 8 bits per pixel 254 still passes as white and 253 is a mark; at 24 bits a single 254
    // already counts. The last argument of the calls is the data size in bits.
    const BYTE grey[3] = {255, 254, 255};
    const BYTE mark[2] = {255, 253};
    const BYTE rgb[3] = {254, 255, 255};
    // 0x7FFF has all fifteen colour bits set, which is white at 16 bits per pixel even with the
    // top bit clear.
    const WORD hi[2] = {0x7FFF, 0x7FFF};
    EXPECT_EQ(XlImageHasMarks(pdev_, grey, 0, 8, 24), 0);
    EXPECT_EQ(XlImageHasMarks(pdev_, mark, 0, 8, 16), 1);
    EXPECT_EQ(XlImageHasMarks(pdev_, rgb, 0, 24, 24), 1);
    EXPECT_EQ(XlImageHasMarks(pdev_, reinterpret_cast<const BYTE*>(hi), 0, 16, 32), 0);
    EXPECT_EQ(XlImageHasMarks(pdev_, grey, 0, 12, 24), 0);
}

TEST_F(XlTest, PaletteImageMarks) {
    const BYTE pal[6] = {255, 255, 255, 0, 0, 0}; // white, black
    const BYTE allWhite[1] = {0x00};              // 1-bit indices, all 0
    const BYTE oneBlack[1] = {0x01};              // last pixel is index 1
    EXPECT_EQ(XlPaletteImageHasMarks(pdev_, allWhite, 1, 2, pal, 6, 1, 8), 0);
    EXPECT_EQ(XlPaletteImageHasMarks(pdev_, oneBlack, 1, 2, pal, 6, 1, 8), 1);
    EXPECT_EQ(XlPaletteImageHasMarks(pdev_, oneBlack, 1, 2, pal, 6, 1, 7), 0); // the eighth pixel not counted
    // Never more indices than the data holds.
    EXPECT_EQ(XlPaletteImageHasMarks(pdev_, allWhite, 1, 2, pal, 6, 1, 4096), 0);
    // Once the page is flagged as having image marks the answer is 1, even for the all-white data
    // that gave 0 before.
    ctx_.xl.dwPageMarks = XLMARK_IMAGE;
    EXPECT_EQ(XlPaletteImageHasMarks(pdev_, allWhite, 1, 2, pal, 6, 1, 8), 1);
}

TEST_F(XlTest, TwoTonePatternOfAGreyJob) {
    ctx_.job.nColorMode = 1;
    ctx_.job.crWatermark = 0; // black
    ctx_.job.nWatermarkDrawType = 1;
    EXPECT_EQ(XlSetTwoTonePatternBrush(pdev_), 1);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"SetColorSpace", "BeginRastPattern", "ReadRastPattern",
                                                   "EndRastPattern", "SetBrushSource", "SetPaintTxMode",
                                                   "SetSourceTxMode"}));
    // The palette holds the watermark grey first, then white.
    EXPECT_EQ(r.ops[0].At(0x06).ToString(), "[0, 255]");
    // The 44 bytes unpack to a checkerboard of 4 x 4 squares.
    const auto& raster = r.ops[2].raster;
    ASSERT_EQ(raster.size(), 32u);
    for (int row = 0; row < 16; row++) {
        // Row 5 gives 5 / 4 = 1, an odd band, so its squares are shifted: 0F instead of F0.
        BYTE want = (row / 4) % 2 == 0 ? 0xF0 : 0x0F;
        EXPECT_EQ(raster[row * 2], want) << row;
        EXPECT_EQ(raster[row * 2 + 1], want) << row;
    }
}

TEST_F(XlTest, TwoTonePatternScaledPage) {
    ctx_.job.crWatermark = 0x00336699;
    ctx_.job.nWatermarkDrawType = 3;
    ctx_.job.nScale = 50;
    ctx_.job.bScaleAuto = FALSE;
    ctx_.geom.nScalePercent = 100;
    XlSetTwoTonePatternBrush(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
    // The colour keeps red in its low byte, so 0x00336699 becomes 153, 102, 51, followed by white.
    EXPECT_EQ(r.ops[0].At(0x06).ToString(), "[153, 102, 51, 255, 255, 255]");
    EXPECT_EQ(r.ops[1].name, "SetPageDefaultCTM");
    EXPECT_EQ(r.ops[2].At(0x2B).ToString(), "(1, 1)");
    // The page scale is reset to 1 before the pattern is written, and nScale 50 is put back as
    // 0.5, with two operators following it.
    const auto& scale = r.ops[r.ops.size() - 3];
    EXPECT_EQ(scale.name, "SetPageScale");
    EXPECT_EQ(scale.At(0x2B).ToString(), "(0.5, 0.5)");
}

} // namespace
