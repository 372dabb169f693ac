// The graphics-state cache: setters write only changes, and everything again after a reset.
#include "fake_core.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"

namespace {

const BYTE kRed[3] = {255, 0, 0};
const BYTE kBlue[3] = {0, 0, 255};
const BYTE kWhite[3] = {255, 255, 255};
const BYTE kBlack[3] = {0, 0, 0};

// Sets the full state before a primitive, as the drawing hooks do.
void SetState(RDPDEV* p, const BYTE* brush, const BYTE* pen, WORD width, BYTE rop, const WORD* dash,
              WORD cDash) {
    // The tests compare operator names in sequence, so the order of these calls is part of what
    // they expect.
    XlUpdateRop(p, 0, rop);
    XlWriteSetBrushSource(p, brush, 0, 0, 0, 1, FALSE);
    XlWriteSetPenSource(p, pen, FALSE);
    XlUpdatePenWidth(p, width);
    XlUseRoundJoin(p);
    XlUseRoundCap(p);
    XlUpdateFillMode(p, 0);
    // Colour space 2 is set without a palette.
    XlWriteSetColorSpace(p, 2, nullptr, 0);
    XlWriteSetLineDash(p, dash, cDash);
}

TEST_F(XlTest, SettersWriteOnlyChangesUntilTheCacheIsReset) {
    static const WORD kDash[2] = {60, 30};
    SetState(pdev_, kRed, kBlack, 300, 0xCC, kDash, 2);
    xldec::Result first = TakeDecoded();
    // Ten operators come from nine setters: the first ROP also brings the two transfer modes,
    // while the fill mode, already 0, writes nothing.
    EXPECT_EQ(first.Names(),
              (std::vector<std::string>{"SetPaintTxMode", "SetSourceTxMode", "SetROP", "SetBrushSource",
                                        "SetPenSource", "SetPenWidth", "SetLineJoin", "SetLineCap",
                                        "SetColorSpace", "SetLineDash"}));
    // Fill mode starts at the printer's value 0 after enable.

    SetState(pdev_, kRed, kBlack, 300, 0xCC, kDash, 2);
    EXPECT_TRUE(Take().empty());

    // Only the brush differs from the cached state, so one operator is expected, carrying the new
    // colour under attribute 0B.
    SetState(pdev_, kBlue, kBlack, 300, 0xCC, kDash, 2);
    xldec::Result changed = TakeDecoded();
    ASSERT_EQ(changed.Names(), std::vector<std::string>{"SetBrushSource"});
    EXPECT_EQ(changed.ops[0].At(0x0B).ToString(), "[0, 0, 255]");

    // After a pop the printer's state is no longer what the cache last recorded, so the cached
    // values must be dropped.
    XlWritePopGS(pdev_);
    // This discards the pop's own output, which would otherwise head the list of names below.
    Take();
    SetState(pdev_, kBlue, kBlack, 300, 0xCC, kDash, 2);
    xldec::Result again = TakeDecoded();
    // SetFillMode now appears although its value is still 0: after the pop the cache can no longer
    // assume the printer has it.
    EXPECT_EQ(again.Names(),
              (std::vector<std::string>{"SetPaintTxMode", "SetSourceTxMode", "SetROP", "SetBrushSource",
                                        "SetPenSource", "SetPenWidth", "SetLineJoin", "SetLineCap",
                                        "SetFillMode", "SetColorSpace", "SetLineDash"}));
}

// Text draws its background and its glyphs in turn: brush and pen values alternating from call to call are
// each written when they differ from the one before, and only then.
TEST_F(XlTest, AlternatingBrushAndPenValuesAreWrittenWhenTheyChange) {
    const struct {
        const BYTE* color;   // null: the null brush and pen
        const char* written; // the value written, or null when nothing is
    } steps[] = {{kWhite, "[255, 255, 255]"}, {kBlack, "[0, 0, 0]"},
                 {kBlack, nullptr},           {kWhite, "[255, 255, 255]"},
                 {nullptr, "null"},           {nullptr, nullptr},
                 {kWhite, "[255, 255, 255]"}, {kRed, "[255, 0, 0]"},
                 {kWhite, "[255, 255, 255]"}, {kWhite, nullptr}};
    for (int pen = 0; pen < 2; ++pen) {
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
            SCOPED_TRACE(testing::Message() << (pen ? "pen " : "brush ") << i);
            const BOOL bNull = steps[i].color == nullptr;
            if (pen) {
                XlWriteSetPenSource(pdev_, steps[i].color, bNull);
            } else {
                XlWriteSetBrushSource(pdev_, steps[i].color, 0, 0, 0, 1, bNull);
            }
            xldec::Result r = TakeDecoded();
            ASSERT_TRUE(r.ok) << r.Listing();
            if (steps[i].written == nullptr) {
                EXPECT_TRUE(r.ops.empty()) << r.Listing();
                continue;
            }
            ASSERT_EQ(r.Names(), std::vector<std::string>{pen ? "SetPenSource" : "SetBrushSource"});
            const BYTE attr = bNull ? (pen ? 0x05 : 0x04) : 0x0B;
            ASSERT_NE(r.ops[0].Find(attr), nullptr) << r.Listing();
            if (!bNull) {
                EXPECT_EQ(r.ops[0].At(attr).ToString(), steps[i].written);
            }
        }
    }
}

TEST_F(XlTest, DashArraysThatDifferInTheLastElementBothReachTheStream) {
    static const WORD kA[3] = {10, 20, 30};
    // The comparison must span the elements' full size. Three elements take six bytes, and
    // comparing just three bytes would stop inside the 20 and miss the change from 30 to 31.
    static const WORD kB[3] = {10, 20, 31};
    XlWriteSetLineDash(pdev_, kA, 3);
    XlWriteSetLineDash(pdev_, kB, 3);
    XlWriteSetLineDash(pdev_, kB, 3);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[1].At(0x4A).ToString(), "[10, 20, 31]");
}

TEST_F(XlTest, DashStyleTablesScaleWithTheResolution) {
    // The dash lengths expected below hold for this resolution, so it has to be set before the
    // style is chosen.
    ctx_.xl.wResoH = 1200;
    XlSetLineDashStyle(pdev_, 3, nullptr, 0);
    XlSetLineDashStyle(pdev_, 0, nullptr, 0);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[0].At(0x4A).ToString(), "[30, 60, 120, 60]");
    // Style 0 is the solid line, which is sent as attribute 4E instead of a dash array.
    EXPECT_NE(r.ops[1].Find(0x4E), nullptr);
}

TEST_F(XlTest, GreyJobsWriteGreyLevels) {
    // In this colour mode the brush is a single grey byte, not an RGB triple, so a one-byte array
    // is enough.
    ctx_.job.nColorMode = 1;
    static const BYTE g[1] = {128};
    XlWriteSetBrushSource(pdev_, g, 0, 0, 0, 1, FALSE);
    XlWriteSetBrushSource(pdev_, g, 0, 0, 0, 1, FALSE);
    // 80 is the level 128, sent under the grey attribute 09. The second call, with the same level,
    // adds nothing.
    ExpectStream("C0 80 F8 09 63");
}

TEST_F(XlTest, PaletteColourSpaceCachedByPalette) {
    static const BYTE p1[2] = {0, 255};
    // It has the same length as p1 and differs in the first entry, so a cache that compared only
    // the space and the palette size would miss the change.
    static const BYTE p2[2] = {10, 255};
    XlWriteSetColorSpace(pdev_, 1, p1, 2);
    XlWriteSetColorSpace(pdev_, 1, p1, 2);
    EXPECT_EQ(ctx_.xl.bPaletteHasColour, 1);
    XlWriteSetColorSpace(pdev_, 1, p2, 2);
    XlWriteSetColorSpace(pdev_, 1, nullptr, 0);
    xldec::Result r = TakeDecoded();
    // Three of the four calls write: the repeat of p1 is dropped, while p2 and then the space
    // without a palette are both changes.
    EXPECT_EQ(r.ops.size(), 3u);
    EXPECT_EQ(ctx_.xl.bPaletteHasColour, 0);
}

TEST_F(XlTest, FailedCacheCopyWritesTheValueAgain) {
    XlWriteSetBrushSource(pdev_, kRed, 0, 0, 0, 1, FALSE);
    Take();
    // The reset leaves the brush cache unset, the state a failed copy also leaves, so the same red
    // has to be sent again.
    XlResetBrushCache(pdev_);
    XlWriteSetBrushSource(pdev_, kRed, 0, 0, 0, 1, FALSE);
    EXPECT_FALSE(Take().empty());
}

TEST(ConvertRop, BothDirections) {
    // With 1 as the second argument a ROP2 becomes its ROP3, and with 0 the conversion runs the
    // other way. ROP2 13 copies the pen, which is the pattern copy F00021.
    EXPECT_EQ(XlConvertRop(13, 1), 0x00F00021);
    EXPECT_EQ(XlConvertRop(0x00F00021, 0), 13);
    EXPECT_EQ(XlConvertRop(0x00FF0062, 0), 16);
    // A source copy has no ROP2 counterpart, because a ROP2 combines only pen and destination. The
    // result is -1, as it is for 17, which lies beyond the last ROP2.
    EXPECT_EQ(XlConvertRop(0x00CC0020, 0), -1);
    EXPECT_EQ(XlConvertRop(17, 1), -1);
    EXPECT_EQ(XlConvertRop(0x01000000, 0), -1);
    // Going there and back for the whole range 1 to 16 shows that no two ROP2 codes share a ROP3.
    for (LONG rop2 = 1; rop2 <= 16; rop2++) {
        EXPECT_EQ(XlConvertRop(XlConvertRop(rop2, 1), 0), rop2);
    }
    // AA is the ROP3 that leaves the destination as it is. With it as the second code the answer
    // is true for CC in front, but false when both codes are AA.
    EXPECT_TRUE(XlIsRopNoBackground(0xCC, 0xAA, 21));
    EXPECT_FALSE(XlIsRopNoBackground(0xAA, 0xAA, 21));
}

TEST_F(XlTest, VisibilityOfTheSource) {
    EXPECT_FALSE(XlIsSourceVisible(pdev_, 0)); // both unset
    XlWriteSetBrushSource(pdev_, nullptr, 0, 0, 0, 1, TRUE);
    XlWriteSetPenSource(pdev_, kBlack, FALSE);
    EXPECT_TRUE(XlIsSourceVisible(pdev_, 0)); // null brush, black pen
    // The brush and pen stay as they were, so the flag alone turns the answer to false.
    ctx_.xl.bWatermarkDrawing = 1;
    EXPECT_FALSE(XlIsSourceVisible(pdev_, 0));
    ctx_.xl.bWatermarkDrawing = 0;
    ctx_.job.nColorMode = 1;
    static const BYTE white[1] = {255};
    XlWriteSetBrushSource(pdev_, white, 0, 0, 0, 1, FALSE);
    XlWriteSetPenSource(pdev_, nullptr, TRUE);
    // White counts as leaving no mark, and in a grey job white is the single byte 255.
    EXPECT_FALSE(XlIsSourceVisible(pdev_, 0)); // white brush, null pen
}

// A coloured raster-pattern brush with an invisible pen is a mark unless its id is listed as white.
TEST_F(XlTest, ColouredPatternBrushIsVisible) {
    static const BYTE pal[6] = {0, 0, 0, 255, 255, 255};
    XlWriteSetColorSpace(pdev_, 2, pal, 6);
    // With the pen out of the way, the answer depends on the brush alone.
    XlWriteSetPenSource(pdev_, nullptr, TRUE);
    static const BYTE hatch[8] = {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};
    XlSetBrush(pdev_, hatch, 8, 8, 8, FALSE);
    EXPECT_EQ(ctx_.xl.bBrushKind, XLBRUSH_RASTPATTERN);
    EXPECT_TRUE(XlIsSourceVisible(pdev_, 0));
    // Only the list entry for the pattern's id changes here, not the brush, so the visibility test
    // must look the id up.
    XlAddPatternId(pdev_, ctx_.xl.sPatternId, TRUE);
    EXPECT_FALSE(XlIsSourceVisible(pdev_, 0));
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
}

TEST_F(XlTest, PathMarksThePageOnlyWhenVisible) {
    ctx_.job.bStopBlankPaper = TRUE;
    XlWritePaintPath(pdev_);
    EXPECT_EQ(ctx_.xl.dwPageMarks, 0u); // brush and pen unset
    XlWriteSetBrushSource(pdev_, nullptr, 0, 0, 0, 1, TRUE);
    XlWriteSetPenSource(pdev_, kBlack, FALSE);
    XlWritePaintPath(pdev_);
    EXPECT_EQ(ctx_.xl.dwPageMarks, static_cast<DWORD>(XLMARK_PAINTPATH));
    // Marks stay set once made, so the one from the black pen has to be cleared before the white
    // pen is tried.
    ctx_.xl.dwPageMarks = 0;
    XlWriteSetPenSource(pdev_, kWhite, FALSE);
    XlWritePaintPath(pdev_);
    EXPECT_EQ(ctx_.xl.dwPageMarks, 0u);
}

TEST_F(XlTest, RopUpdateSetsOpaqueTransferModesOnce) {
    XlUpdateRop(pdev_, 0, 0xCC);
    ExpectStream("C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B");
    XlUpdateRop(pdev_, 0, 0xCC);
    XlUpdatePenWidth(pdev_, 300);
    XlUpdatePenWidth(pdev_, 300);
    // 2C 01 is 300, low byte first. The repeated ROP and the repeated width leave no bytes of
    // their own.
    ExpectStream("C1 2C 01 F8 4B 7A");
}

// The unset pen width has the bits of 65,535: that width is still written first after a reset, and again
// each time (the cache cannot tell it from unset), while other widths stay cached.
TEST_F(XlTest, WidestPenWidthIsWrittenAfterAReset) {
    XlUpdatePenWidth(pdev_, 0xFFFF);
    ExpectStream("C1 FF FF F8 4B 7A");
    XlUpdatePenWidth(pdev_, 0xFFFF);
    ExpectStream("C1 FF FF F8 4B 7A");
    XlUpdatePenWidth(pdev_, 1);
    XlUpdatePenWidth(pdev_, 1);
    // A width of 1 differs from the unset value, so its second call is recognised as a repeat and
    // one write remains.
    ExpectStream("C1 01 00 F8 4B 7A");
    XlWritePopGS(pdev_);
    Take();
    XlUpdatePenWidth(pdev_, 0xFFFF);
    ExpectStream("C1 FF FF F8 4B 7A");
}

TEST_F(XlTest, CompressionSettingsFromTheJob) {
    // Settings 4 and 5 both give mode 2 and differ in the sampling: 4 yields code 2 here, while 5
    // follows the sampling argument, with 1 giving 1 and the unlisted 7 falling back to 0. Setting
    // 9 is out of range and ends as -1, like setting 1.
    struct {
        LONG setting;
        LONG sampling;
        LONG mode;
        BYTE code;
    } kCases[] = {{0, 0, 0, 0}, {1, 0, -1, 0}, {2, 0, 1, 0}, {3, 0, 3, 0},
                  {4, 0, 2, 2}, {5, 1, 2, 1},  {5, 7, 2, 0}, {9, 0, -1, 0}};
    for (const auto& c : kCases) {
        XlSetCompressionSettings(pdev_, c.setting, c.sampling, 80);
        EXPECT_EQ(ctx_.xl.lCompressMode, c.mode) << c.setting;
        EXPECT_EQ(ctx_.xl.bJpegSampling, c.code) << c.setting;
        // The quality of 80 is kept only for mode 2. The other modes store 0, so no quality from
        // an earlier case lingers.
        EXPECT_EQ(ctx_.xl.bJpegQuality, c.mode == 2 ? 80 : 0) << c.setting;
    }
}

} // namespace
