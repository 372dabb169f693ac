// Path and clip writers: exact bytes of the examples, point data and the page clip.
#include <numeric>

#include "fake_core.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpath.h"

namespace {

// The absolute step takes y to the lowest 16-bit value with x at 0, and the relative step carries
// the remainder together with the whole of x: -32768 + -7232 = -40000.
TEST_F(XlTest, CursorBelowTheSixteenBitRangeMovesInTwoSteps) {
    XlWriteSetCursor(pdev_, 100, -40000);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"SetCursor", "SetCursorRel"}));
    EXPECT_EQ(r.ops[0].At(0x4C).ToString(), "(0, -32768)");
    EXPECT_EQ(r.ops[1].At(0x4C).ToString(), "(100, -7232)");
}

// Coordinates beyond +32767 reach their place too instead of wrapping to negative values.
TEST_F(XlTest, CursorAboveTheSixteenBitRangeIsNotWrapped) {
    XlWriteSetCursor(pdev_, 40000, 70000);
    xldec::Result r = TakeDecoded();
    LONG x = 0;
    LONG y = 0;
    // Replays the cursor as the printer would: SetCursor restarts the sum and a relative move adds
    // to it. The number of steps is left open, but 70000 needs at least three, since two steps of
    // 32767 reach only 65534.
    for (const auto& op : r.ops) {
        const auto& v = op.At(0x4C);
        x = (op.name == "SetCursor" ? 0 : x) + static_cast<LONG>(v.Int(0));
        y = (op.name == "SetCursor" ? 0 : y) + static_cast<LONG>(v.Int(1));
    }
    EXPECT_EQ(x, 40000);
    EXPECT_EQ(y, 70000);
}

struct LineCase {
    WORD count;
    const char* header; // bytes after the attribute list and operator
};

TEST_F(XlTest, LinePathDataLengthForms) {
    std::vector<POINTS> pts(64);
    for (size_t i = 0; i < pts.size(); i++) {
        pts[i] = {static_cast<SHORT>(i), static_cast<SHORT>(-static_cast<int>(i))};
    }
    // 60 points of 4 bytes make 240 bytes, which a one-byte length (FB) can hold; the 64 points
    // below make 256, one more than it can count, so the four-byte form (FA) is due.
    XlWriteLinePath(pdev_, 60, pts.data());
    std::vector<BYTE> b = Take();
    // NumberOfPoints, PointType, LinePath, then 0xFB 0xF0 and 240 bytes.
    EXPECT_EQ(ToHex(std::vector<BYTE>(b.begin(), b.begin() + 12)), "C1 3C 00 F8 4D C0 03 F8 50 9B FB F0");
    EXPECT_EQ(b.size(), 12u + 240u);
    XlWriteLinePath(pdev_, 64, pts.data());
    b = Take();
    // The attribute list and operator take 10 bytes in both streams, so the length field starts at
    // offset 10; 00 01 00 00 is 256, low byte first.
    EXPECT_EQ(ToHex(std::vector<BYTE>(b.begin() + 10, b.begin() + 15)), "FA 00 01 00 00");
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(b, o);
    ASSERT_TRUE(r.ok) << r.Listing();
    // The point data holds the points low byte first.
    EXPECT_EQ(r.ops[0].data[4], 1);
    // Point 1 is (1, -1) and starts at byte 4, so its y occupies bytes 6 and 7 as FF FF.
    EXPECT_EQ(r.ops[0].data[6], 0xFF);
    EXPECT_EQ(r.ops[0].data[7], 0xFF);
}

TEST_F(XlTest, RelativeBytePoints) {
    std::vector<XLPOINT8> pts(200, XLPOINT8{1, -1});
    // Byte points take 2 bytes each, so 200 of them give 400 bytes and need the long length form.
    XlWriteLineRelPath(pdev_, 200, pts.data(), XLPT_SBYTE);
    xldec::Result r = TakeDecoded();
    ASSERT_TRUE(r.ok) << r.Listing();
    EXPECT_EQ(r.ops[0].At(0x50).Int(), 1);
    EXPECT_FALSE(r.ops[0].shortLength);
    EXPECT_EQ(r.ops[0].data.size(), 400u);
    XlWriteLineRelPath(pdev_, 1, pts.data(), XLPT_SBYTE);
    r = TakeDecoded();
    EXPECT_EQ(r.ops[0].At(0x4D).Int(), 1);
}

// The calls fail for different reasons: null points with a count of 2, a count of 0, and a count
// of 1 despite a real box. The single Take at the end also catches a stray attribute written
// before a writer gives up.
TEST_F(XlTest, WritersWithoutPointsWriteNothing) {
    XlWriteLinePath(pdev_, 2, nullptr);
    XlWriteBezierPath(pdev_, 0, nullptr);
    XLBOX16 box = {0, 0, 1, 1};
    XlWriteRectangle(pdev_, 1, &box);
    XlWriteRectanglePath(pdev_, 2, nullptr);
    XlMoveTo(pdev_, 0, nullptr);
    EXPECT_TRUE(Take().empty());
}

TEST_F(XlTest, ClipModeCached) {
    XlUpdateClipMode(pdev_, 1);
    XlUpdateClipMode(pdev_, 1);
    ExpectStream("C0 01 F8 54 7F");
}

class PageClipTest : public XlTest {
protected:
    void SetUp() override {
        XlTest::SetUp();
        // A4 portrait at 600 dpi with 50-dot margins on each side.
        RDPAPERGEOM& b = ctx_.geom.SheetB;
        // The dot sizes must agree with the margins: 4960 - 2 * 50 = 4860 and 7016 - 2 * 50 =
        // 6916. The n-up test expects this printable extent as its clip box.
        b = {2100, 2970, 2058, 2928, 4960, 7016, 4860, 6916, 50, 50};
        // Page, sheet and job paper are equal and the scale is 100, so each test needs to change
        // only the job setting it is about.
        ctx_.geom.Page = b;
        ctx_.geom.cxJobPaper = 2100;
        ctx_.geom.cyJobPaper = 2970;
        ctx_.geom.nScalePercent = 100;
    }
};

TEST_F(PageClipTest, OwnSheetWithAutomaticScalingClipsToThePage) {
    XlSetPageClip(pdev_);
    XlSetPageClip(pdev_);
    xldec::Result r = TakeDecoded();
    EXPECT_EQ(r.Names(), std::vector<std::string>{"SetClipToPage"});
    RdResetXlGraphicsState(pdev_); // after a reset the clip is written again
    XlSetPageClip(pdev_);
    EXPECT_EQ(TakeDecoded().Names(), std::vector<std::string>{"SetClipToPage"});
}

TEST_F(PageClipTest, NupSheetClipsToThePrintableExtent) {
    ctx_.job.bNup = TRUE;
    ctx_.job.nNup = 2;
    XlSetPageClip(pdev_);
    xldec::Result r = TakeDecoded();
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"SetClipRectangle", "RectanglePath", "SetClipIntersect"}));
    EXPECT_EQ(r.ops[0].At(0x42).ToString(), "(0, 0, 4860, 6916)");
}

TEST_F(PageClipTest, ClipPathIsIntersectedWithThePrintableArea) {
    ctx_.job.bScaleAuto = FALSE;
    XlSetClipPath(pdev_, 0);
    xldec::Result r = TakeDecoded();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"SetClipReplace", "RectanglePath", "SetClipIntersect"}));
    // The clip in force is now the path cut to the printable area, so the context must not record
    // the page clip as written.
    EXPECT_EQ(ctx_.xl.dwPageClipWritten, 0u);
}

} // namespace
