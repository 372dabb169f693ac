// The watermark fit test on a memory DC with a real font, with the test kit failing GetCharABCWidthsW for one
// character and counting its calls: how many tiles the walk visits, where it stops, and that positions never
// change the answer; the step and first centre of the tile grid.
#include <gtest/gtest.h>

#include <cstdint>

#include <windows.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include <wmgeom.h>

#include "view/viewfit.h"

namespace {

class WmFitTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        dc_ = CreateCompatibleDC(nullptr);
        LOGFONTW lf{};
        lf.lfHeight = -50;
        memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
        font_ = CreateFontIndirectW(&lf);
        old_ = SelectObject(dc_, font_);
        // Metrics typed for the layout arithmetic; the characters are measured in the real font.
        tm_.tmHeight = 100;
        tm_.tmDescent = 20;
    }
    void TearDown() override {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
        MachineTest::TearDown();
    }
    INT Repeated(LPCWSTR text, INT frame, INT pen, INT px, INT py, INT w, INT h, INT angle = 0,
                 WORD reso = 600) {
        return View_WmLayoutRepeated(dc_, reso, reso, &tm_, 300, FALSE, 0, text, 1, angle, frame, pen, px, py,
                                     w, h);
    }
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICW tm_{};
};

TEST(FrameRadiusTest, ThreeQuartersOfTheExtentWithHalfThePenAddedTakenAwayOrIgnored) {
    const struct {
        INT extent, pen;
        BOOL ignore, add;
        INT radius;
    } cases[] = {{300, 50, FALSE, TRUE, 243}, {300, 51, FALSE, TRUE, 243}, {300, 50, FALSE, FALSE, 206},
                 {300, 50, TRUE, TRUE, 225},  {301, 0, TRUE, FALSE, 225},  {0, 7, FALSE, FALSE, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(Udc_FrameRadiusX(c.extent, c.pen, c.ignore, c.add), c.radius) << c.extent << " " << c.pen;
        EXPECT_EQ(Udc_FrameRadiusY(c.extent, c.pen, c.ignore, c.add), c.radius) << c.extent << " " << c.pen;
    }
}

TEST(TileSpanTest, TheTurnedBoxSpansTheLargerDistanceBetweenOppositeCorners) {
    // 45 degrees, cos = sin = 7071 ten-thousandths, 150 x 50: corners (-70, 141), (141, -70), (70, -141),
    // (-141, 70): spans max(140, 282) both ways. A box wider than 32 bits keeps its span.
    const struct {
        LONG hx, hy;
        INT angle;
        LONGLONG cx, cy;
    } cases[] = {{150, 50, 0, 300, 100},   {150, 50, 90, 100, 300},
                 {150, 50, 180, 300, 100}, {20, 50, 0, 100, 100},
                 {150, 50, 45, 282, 282},  {150, 50, 405, 282, 282},
                 {0, 0, 30, 0, 0},         {2000000000, 1000, 0, 4000000000LL, 2000}};
    for (const auto& c : cases) {
        LONGLONG cx = -1;
        LONGLONG cy = -1;
        Udc_TileSpan(c.hx, c.hy, c.angle, &cx, &cy);
        EXPECT_EQ(cx, c.cx) << c.hx << " " << c.hy << " " << c.angle;
        EXPECT_EQ(cy, c.cy) << c.hx << " " << c.hy << " " << c.angle;
    }
}

TEST(TileOriginTest, TheFirstCentreLiesWithinOneStepBeforeThePageEdge) {
    // x: (E / 2 + S + S p / 100) mod S, y: (E / 2 + S - S p / 100) mod S, less S when positive.
    //  2000, 686, -1: S p / 100 = -6 (not -7): x (1000 + 686 - 6) mod 686 = 308 -> -378,
    //                 y (1000 + 686 + 6) mod 686 = 320 -> -366;
    //  100, 500, -5000: a negative sum keeps its remainder: x 50 + 500 - 25000 = -24450 -> -450;
    //  3000, 12345, INT32_MAX: S p / 100 = 265106856222, beyond 32 bits: x 265106870067 mod 12345 = 7302
    //                 -> -5043, y (1500 + 12345 - 265106856222) mod 12345 = -4302.
    const struct {
        LONGLONG extent, step;
        LONG percent;
        LONGLONG x, y;
    } cases[] = {{2000, 500, 0, 0, 0},
                 {1000, 300, 0, -100, -100},
                 {2000, 686, 0, -372, -372},
                 {2000, 500, 37, -315, -185},
                 {1000, 300, 37, -289, -211},
                 {2000, 500, -64, -320, -180},
                 {2000, 686, -1, -378, -366},
                 {100, 500, -5000, -450, -450},
                 {-2000, 500, 0, 0, 0},
                 {3000, 12345, INT32_MAX, -5043, -4302},
                 {3000, 12345, INT32_MIN, -4425, -4920},
                 {2000, 0, 50, 0, 0},
                 {2000, -5, 50, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Udc_TileOriginX(c.extent, c.step, c.percent), c.x)
            << c.extent << " " << c.step << " " << c.percent;
        EXPECT_EQ(Udc_TileOriginY(c.extent, c.step, c.percent), c.y)
            << c.extent << " " << c.step << " " << c.percent;
    }
}

TEST_F(WmFitTest, TheWalkVisitsEveryTileOfTheGrid) {
    // Text 300 x 100 at 600 dpi: a margin of 100 on each side of a tile.
    //  no frame: tile 300 x 100, pitches 500 x 300 -> 5 columns (0..2000) and 5 rows (-100..1100);
    //  box or oval frame, pen 50: half extents 0.75 x (300 + 25) = 243 and 0.75 x (100 + 25) = 93 ->
    //  pitches 686 x 386: columns -372, 314, 1000, 1686 and rows -272, 114, 500, 886;
    //  at 90 degrees the tile stands up, 100 x 300 -> pitches 300 x 500: 8 columns (-200..1900), 3 rows.
    const struct {
        INT frame, pen, angle;
        int tiles;
    } cases[] = {{0, 0, 0, 25}, {3, 50, 0, 16}, {2, 50, 0, 16}, {1, 50, 0, 25}, {0, 0, 90, 24}};
    for (const auto& c : cases) {
        testkit::CharWidthsFailure counter(u'\x2603'); // a character the text does not hold
        EXPECT_EQ(Repeated(u"ABC", c.frame, c.pen, 0, 0, 2000, 1000, c.angle), 1) << c.frame;
        EXPECT_EQ(counter.Calls(), 3 * c.tiles) << c.frame << " " << c.angle;
    }
}

TEST_F(WmFitTest, AFailingCharacterStopsTheWalkAtTheFirstTile) {
    testkit::CharWidthsFailure fail(u'X');
    EXPECT_EQ(Repeated(u"ABXD", 2, 50, 0, 0, 20000, 20000), 0);
    EXPECT_EQ(fail.Calls(), 3); // A, B, then X fails: one measurement, no further tile
    EXPECT_EQ(View_WmLayoutSingle(dc_, 10, 10, &tm_, 300, TRUE, 0, u"X", 4, 45, 2), 0);
}

TEST_F(WmFitTest, PercentagesMoveTheGridButNeverChangeTheAnswer) {
    const INT positions[][2] = {{0, 0}, {100, 100}, {-100, -100}, {37, -64}, {-1, 99}, {5000, -70000}};
    for (const auto& p : positions) {
        {
            testkit::CharWidthsFailure fail(u'X');
            EXPECT_EQ(Repeated(u"AXB", 3, 40, p[0], p[1], 5000, 7000, 30), 0) << p[0] << "," << p[1];
            EXPECT_EQ(fail.Calls(), 2);
        }
        testkit::CharWidthsFailure none(u'X');
        EXPECT_EQ(Repeated(u"AB", 3, 40, p[0], p[1], 5000, 7000, 30), 1) << p[0] << "," << p[1];
        EXPECT_GT(none.Calls(), 2);
    }
}

TEST_F(WmFitTest, EdgeCasesOfTheTextAndTheArea) {
    testkit::CharWidthsFailure fail(u'X');
    EXPECT_EQ(Repeated(u"", 2, 50, 0, 0, 3000, 3000), 1); // an empty text passes
    EXPECT_EQ(fail.Calls(), 0);
    EXPECT_EQ(Repeated(u"X", 2, 50, 0, 0, -100000, -100000), 1); // no tile position at all
    EXPECT_EQ(Repeated(u"X", 2, 50, 0, 0, 5000, -100000), 1);
    EXPECT_EQ(fail.Calls(), 0);
    EXPECT_EQ(Repeated(nullptr, 2, 50, 0, 0, 3000, 3000), 0);
    EXPECT_EQ(View_WmLayoutRepeated(dc_, 600, 600, nullptr, 300, FALSE, 0, u"A", 1, 0, 0, 0, 0, 0, 10, 10),
              0);
    // A count shorter than the text measures only that many characters.
    EXPECT_EQ(View_WmMeasureChars(dc_, u"AXB", 1), 1);
    EXPECT_EQ(fail.Calls(), 1);
    EXPECT_EQ(View_WmMeasureChars(dc_, u"AXB", 2), 0);
    EXPECT_EQ(View_WmMeasureChars(dc_, u"AB", 99), 1);
    EXPECT_EQ(View_WmMeasureChars(dc_, nullptr, 3), 0);
}

TEST_F(WmFitTest, AGridWithoutPitchMeasuresTheTextOnceAtTheCentre) {
    // No text width, no height and a resolution of 2 dpi: both pitches are 0.
    tm_ = TEXTMETRICW{};
    testkit::CharWidthsFailure fail(u'X');
    EXPECT_EQ(View_WmLayoutRepeated(dc_, 2, 2, &tm_, 0, FALSE, 0, u"AXB", 1, 0, 1, 0, 0, 0, 4000, 4000), 0);
    EXPECT_EQ(fail.Calls(), 2);
    EXPECT_EQ(View_WmLayoutRepeated(dc_, 2, 2, &tm_, 0, FALSE, 0, u"AB", 1, 0, 1, 0, 0, 0, 4000, 4000), 1);
    EXPECT_EQ(fail.Calls(), 4);
}

} // namespace
