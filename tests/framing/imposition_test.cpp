// Pages placed on sheets through the installed Q8450N: N-up layouts, orders, borders and cut lines on the
// live road, read back as a sheet summary of the decoded job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

// Page p (0-based) draws the marker of number p + 1.
void DrawMarker(HDC hdc, int p) {
    PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
}

class ImpositionTest : public FramingTest {
protected:
    std::vector<xldec::Side> Sides(const std::function<void(DEVMODEW*, OEMDEV*)>& edit, int pages) {
        std::string job = Print(Devmode(edit), pages, DrawMarker);
        result_ = DecodeJob(job);
        EXPECT_TRUE(result_.ok) << result_.error;
        return xldec::SummariseSides(result_);
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& op : result_.ops) {
            n += op.name == name;
        }
        return n;
    }
    xldec::Result result_;
};

auto Nup(int nNup, int nLayout = 0) {
    return [=](DEVMODEW*, OEMDEV* o) {
        o->bNup = 1;
        o->nNup = static_cast<BYTE>(nNup);
        o->nPageLayout = static_cast<BYTE>(nLayout);
        o->bNupBorder_ui = 0;
    };
}

TEST_F(ImpositionTest, TwoUpPortraitPagesShareALandscapeSide) {
    auto sides = Sides(Nup(1), 3);
    ASSERT_EQ(xldec::MarkerList(sides), "1,2|3") << result_.Listing();
    // The sheet is landscape; the pages stand side by side in it, upright, at the same reduced scale.
    for (const auto& s : sides) {
        EXPECT_EQ(s.orientation, 1);
    }
    const auto& a = sides[0].pages[0];
    const auto& b = sides[0].pages[1];
    EXPECT_LT(a.x, b.x);
    EXPECT_DOUBLE_EQ(a.y, b.y);
    EXPECT_EQ(a.rotation, 0);
    EXPECT_EQ(b.rotation, 0);
    EXPECT_NEAR(a.scale, 0.68, 0.01); // a portrait A4 page in half a landscape A4 side
    EXPECT_DOUBLE_EQ(a.scale, b.scale);
    // The third page opens the next sheet in the first cell.
    EXPECT_DOUBLE_EQ(sides[1].pages[0].x, a.x);
}

TEST_F(ImpositionTest, RightToLeftPutsTheFirstPageInTheSecondCell) {
    auto ltr = Sides(Nup(1, 0), 2);
    auto rtl = Sides(Nup(1, 1), 2);
    ASSERT_EQ(xldec::MarkerList(rtl), "1,2");
    EXPECT_DOUBLE_EQ(rtl[0].pages[0].x, ltr[0].pages[1].x);
    EXPECT_DOUBLE_EQ(rtl[0].pages[1].x, ltr[0].pages[0].x);
}

TEST_F(ImpositionTest, FourUpOfSixPagesFillsOneSheetAndHalfTheNext) {
    auto sides = Sides(Nup(2), 6);
    ASSERT_EQ(xldec::MarkerList(sides), "1,2,3,4|5,6") << result_.Listing();
    EXPECT_EQ(sides[0].orientation, 0); // portrait pages on a portrait sheet
    const auto& p = sides[0].pages;
    // Rows from the left: 1 2 / 3 4.
    EXPECT_LT(p[0].x, p[1].x);
    EXPECT_DOUBLE_EQ(p[0].y, p[1].y);
    EXPECT_DOUBLE_EQ(p[0].x, p[2].x);
    EXPECT_LT(p[0].y, p[2].y);
    EXPECT_NEAR(p[0].scale, 0.48, 0.005); // half the side less the larger margins, over the page
    EXPECT_DOUBLE_EQ(sides[1].pages[1].x, p[1].x);
    EXPECT_EQ(Count("BeginPage"), 2);
    EXPECT_EQ(Count("EndPage"), 2);
}

TEST_F(ImpositionTest, BordersFrameEveryCellAndCutLinesOnlyInnerEdges) {
    auto framed = [](DEVMODEW* d, OEMDEV* o) {
        Nup(2)(d, o);
        o->bNupBorder_ui = 1;
        o->bPageBorder = 1;
    };
    auto cut = [](DEVMODEW* d, OEMDEV* o) {
        Nup(2)(d, o);
        o->bNupBorder_ui = 1;
        o->bPageBorder = 2;
    };
    Sides(framed, 4);
    // Four markers and four frames.
    EXPECT_EQ(Count("Rectangle"), 8) << result_.Listing();
    Sides(cut, 4);
    EXPECT_EQ(Count("Rectangle"), 4);
    // On a 2 x 2 grid every cell has exactly two inner edges.
    EXPECT_EQ(Count("LinePath"), 8) << result_.Listing();
    EXPECT_EQ(Count("PaintPath"), 4);
}

TEST_F(ImpositionTest, KindsOutsideTheTableActAsTwoUp) {
    for (int n : {10, 200, 255}) {
        SCOPED_TRACE(n);
        auto sides = Sides([n](DEVMODEW* d, OEMDEV* o) { Nup(n, 77)(d, o); }, 3);
        EXPECT_EQ(xldec::MarkerList(sides), "1,2|3");
    }
}

} // namespace
