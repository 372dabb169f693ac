// Font download, selection, character transforms and text.
#include "fake_core.h"
#include "pclxl/xltext.h"

namespace {

// The context remembers the last angle, so 0 straight after enable is no change and writes
// nothing. Of the two equal scales only the first is written, but it makes the remembered angle
// invalid, so the same angle 0 must now go out.
TEST_F(XlTest, CharScaleWritesOnceAndForcesTheNextAngle) {
    XlWriteSetCharAngle(pdev_, 0);
    EXPECT_TRUE(Take().empty()); // 0 after enable
    XlWriteSetCharScale(pdev_, 1.0f, 1.0f);
    XlWriteSetCharScale(pdev_, 1.0f, 1.0f);
    XlWriteSetCharAngle(pdev_, 0);
    EXPECT_EQ(TakeDecoded().Names(), (std::vector<std::string>{"SetCharScale", "SetCharAngle"}));
}

// NaN compares unequal even to itself, so a comparison with the remembered value finds a change on
// each call and both writes go out.
TEST_F(XlTest, NanIsAlwaysWritten) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    XlWriteSetCharBoldValue(pdev_, nan);
    XlWriteSetCharBoldValue(pdev_, nan);
    EXPECT_EQ(TakeDecoded().ops.size(), 2u);
}

TEST_F(XlTest, TextMarks) {
    ctx_.job.bStopBlankPaper = TRUE;
    ctx_.xl.bBrushWhite = 1;
    // Blanks drawn with a white brush leave no mark, so the page still counts as blank while
    // bStopBlankPaper is set. The later "A" with a brush that is not white sets the text mark.
    XlWriteText(pdev_, 0, FALSE, FALSE, FALSE, "   ", nullptr, nullptr, 3);
    EXPECT_EQ(ctx_.xl.dwPageMarks, 0u);
    ctx_.xl.bBrushWhite = 0;
    XlWriteText(pdev_, 0, FALSE, FALSE, FALSE, "A", nullptr, nullptr, 1);
    EXPECT_EQ(ctx_.xl.dwPageMarks, static_cast<DWORD>(XLMARK_TEXT));
    const WORD blank[1] = {0x8140};
    // The same word 0x8140 counts as visible while the fourth argument is FALSE and as blank once
    // it is TRUE. In the last call even a plain space counts as visible, because the third
    // argument is TRUE.
    EXPECT_EQ(XlHasVisibleText(0, TRUE, FALSE, FALSE, blank, 1), 1);
    EXPECT_EQ(XlHasVisibleText(0, TRUE, FALSE, TRUE, blank, 1), 0);
    EXPECT_EQ(XlHasVisibleText(0, FALSE, TRUE, FALSE, " ", 1), 1);
    TakeDecoded();
}

// A single character has no following one to space, so its advance of 40 is dropped. For two
// characters, arrays holding only zeros are dropped too, in x (0xAF) as well as y (0xB0).
TEST_F(XlTest, SpacingOnlyForSeveralCharactersWithAdvances) {
    const SHORT dx1[1] = {40};
    const SHORT dx0[2] = {0, 0};
    XlWriteText(pdev_, 0, FALSE, FALSE, FALSE, "A", dx1, nullptr, 1);
    XlWriteText(pdev_, 0, FALSE, FALSE, FALSE, "AB", dx0, dx0, 2);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[0].Find(0xAF), nullptr);
    EXPECT_EQ(r.ops[1].Find(0xAF), nullptr);
    EXPECT_EQ(r.ops[1].Find(0xB0), nullptr);
}

// More characters than an array can count go out as consecutive Text operators, none lost.
TEST_F(XlTest, LongTextIsSplitIntoWholeArrays) {
    // 70000 is more than the 65535 elements a 16-bit array count can express, so one Text operator
    // cannot hold it.
    const DWORD n = 70000;
    std::vector<WORD> text(n);
    std::vector<SHORT> dx(n, 12);
    for (DWORD i = 0; i < n; i++) {
        text[i] = static_cast<WORD>(0x4E00 + i % 100);
    }
    XlWriteText(pdev_, 0, TRUE, FALSE, FALSE, text.data(), dx.data(), nullptr, n);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.error;
    size_t total = 0;
    for (const auto& op : r.ops) {
        EXPECT_EQ(op.name, "Text");
        total += op.At(0xAB).Count();
        // The total already includes this operator, so total minus its count is the index of its
        // first character. If the first operator held 65535, the second would have to start with
        // 0x4E00 + 35. This catches lost or repeated characters at the seam, which the total alone
        // might miss.
        EXPECT_EQ(op.At(0xAB).Int(0), 0x4E00 + static_cast<int64_t>(total - op.At(0xAB).Count()) % 100);
    }
    EXPECT_EQ(total, n);
    EXPECT_EQ(r.ops.size(), 2u);
}

TEST_F(XlTest, WideFontNameEndsAtItsTerminator) {
    XLFONTSELECT f{};
    const char16_t name[] = u"MS";
    // Copies 6 bytes, the two letters and the terminator; the name written must stop after 'M'
    // (77) and 'S' (83).
    memcpy(f.abName, name, sizeof(name));
    f.wCharSize = 10;
    f.wSymbolSet = 0;
    XlWriteSetFont(pdev_, &f, TRUE);
    xldec::Result r = TakeDecoded();
    EXPECT_EQ(r.ops[0].At(0xA8).ToString(), "[77, 83]");
    // A name that fills the record without a terminator stops at its 64 bytes.
    memset(f.abName, 'x', sizeof(f.abName));
    XlWriteSetFont(pdev_, &f, FALSE);
    r = TakeDecoded();
    EXPECT_EQ(r.ops[0].At(0xA8).Count(), 64u);
}

TEST_F(XlTest, BitmapCharacterRowsArePadded) {
    BMCHARREC bm = {1, 2, 32, 3, 10};
    // Source rows are 2 bytes each and come out padded with zeros to 4, the width of 32 pixels.
    // The 0xEE bytes behind the third row must not appear in the output.
    BYTE glyph[12] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    XlWriteReadChar(pdev_, "F1", glyph, sizeof(glyph), 0x41, nullptr, &bm, TRUE);
    XlWriteEndChar(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"BeginChar", "ReadChar", "EndChar"}));
    const auto& op = r.ops[1];
    // 22 is the 10-byte character header plus three rows of 4 bytes. The header numbers (1, 2, 32,
    // 3) are stored high byte first.
    EXPECT_EQ(op.At(0xA3).Int(), 22);
    EXPECT_TRUE(op.shortLength);
    EXPECT_EQ(ToHex(op.data), "00 00 00 01 00 02 00 20 00 03 11 12 00 00 21 22 00 00 31 32 00 00");
}

// A glyph shorter than its padding still gets data of the size its CharDataSize announces.
TEST_F(XlTest, BitmapCharacterDataAlwaysHasTheAnnouncedSize) {
    BMCHARREC bm = {0, 0, 32, 3, 10};
    BYTE glyph[4] = {1, 2, 3, 4};
    XlWriteReadChar(pdev_, "F1", glyph, sizeof(glyph), 0x41, nullptr, &bm, TRUE);
    XlWriteEndChar(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
    // 14 is the 10-byte header plus the 4 glyph bytes passed in, although three full rows would
    // take 12.
    EXPECT_EQ(r.ops[1].data.size(), 14u);
}

TEST_F(XlTest, TrueTypeCharacterAlwaysUsesTheLongLength) {
    std::vector<BYTE> glyph(300, 0x5A);
    TTCHARREC tt = {};
    tt.sLeftSideBearing = 0x0100; // stored big-endian: 0x00 0x01
    tt.wAdvanceWidth = 0x0002;
    tt.wGlyphIndex = 0x1234;
    // The first ReadChar of a font opens BeginChar by itself, and further characters of the same
    // font join it until XlWriteEndChar closes the run. Three calls therefore give only one
    // BeginChar.
    XlWriteReadChar(pdev_, "F1", glyph.data(), 300, 0x41, &tt, nullptr, FALSE);
    XlWriteReadChar(pdev_, "F1", glyph.data(), 4, 0x42, &tt, nullptr, FALSE);
    tt.bDefaultChar = 1;
    XlWriteReadChar(pdev_, "F1", glyph.data(), 4, 0x43, &tt, nullptr, FALSE);
    XlWriteEndChar(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.Names(),
              (std::vector<std::string>{"BeginChar", "ReadChar", "ReadChar", "ReadChar", "EndChar"}));
    const auto& op = r.ops[1];
    EXPECT_EQ(op.At(0xA3).Int(), 310);
    EXPECT_FALSE(op.shortLength);
    // After the first two bytes comes 0x0134 = 308, the announced 310 without those two bytes. The
    // bearing and advance are copied as they lie in memory, while the glyph index 0x1234 is turned
    // to high byte first.
    EXPECT_EQ(ToHex(std::vector<BYTE>(op.data.begin(), op.data.begin() + 10)),
              "01 01 01 34 00 01 02 00 12 34");
    EXPECT_FALSE(r.ops[2].shortLength);
    // A default character replaces the code passed in (0x43) with 0xFFFF and its glyph index with
    // 0.
    EXPECT_EQ(r.ops[3].At(0xA2).Int(), 0xFFFF);
    EXPECT_EQ(r.ops[3].data[8], 0);
    EXPECT_EQ(r.ops[3].data[9], 0);
    // The counter includes the overhead as well as the glyphs: 9 + 3 * 28 + 308 + 1 = 402.
    EXPECT_EQ(ctx_.xl.dwDownloadBytes, 3u * 3 + (13 + 5 + 10) * 3 + 300 + 4 + 4 + 1);
}

TEST_F(XlTest, FontHeaderDownload) {
    std::vector<BYTE> header(80, 7);
    XlWriteBeginFontHeader(pdev_, "F1");
    XlWriteReadFontHeader(pdev_, header.data(), 80);
    XlWriteEndFontHeader(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"BeginFontHeader", "ReadFontHeader", "EndFontHeader"}));
    // 80 bytes would fit a one-byte length, yet font headers take the long form.
    EXPECT_FALSE(r.ops[1].shortLength);
    EXPECT_EQ(ctx_.xl.dwDownloadBytes, 7u + 80 + 1);
}

} // namespace
