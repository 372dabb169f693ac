// Sheet geometry, binding and image shifts and the N-up placement of the render core, over the installed
// Q8450N's description and settings: values typed from the rules, and the page transforms they write.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <xldecoder.h>

#include <windows.h>
#include <winspool.h>

#include "pclxl/xlimage.h"
#include "render/compose.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/jobsettings.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

#include "context_fixture.hpp"

namespace {

class ImpositionUnitTest : public rendertest::ContextTest {
protected:
    // The page geometry that the transforms read, for the job's orientation.
    void Refresh() {
        RdCalcPaperGeometry(&pdev_->Device.GeomB, nullptr, &pdev_->JobDevmode, Oem()->nOrientation);
    }
    CMNDCPAPERSIZE* A4() {
        PCMNDCDATA p = RdGetCmnDevCap();
        for (CMNDCPAPERSIZE* e = p->pPaperSize; e->head.szKey[0] != '\0'; ++e) {
            if (e->head.nId == DMPAPER_A4) {
                return e;
            }
        }
        ADD_FAILURE() << "no A4";
        return nullptr;
    }
    // The operators written since the last call.
    std::vector<xldec::Operation> Written() {
        xldec::Result r;
        ContextTest::Written(&r);
        return r.ops;
    }
    std::vector<int> Rotations() {
        std::vector<int> out;
        for (const auto& op : Written()) {
            if (op.name == "SetPageRotation") {
                out.push_back(static_cast<int>(op.At(0x29).Int()));
            }
        }
        return out;
    }
};

TEST(SheetArithmetic, RoundingHelpers) {
    EXPECT_EQ(RdCalcFitPercent(2000, 2870, 1900, 2770), 95); // 95 % across, 97 % down
    EXPECT_EQ(RdDotsToMm10Up(1, 600), 1);                    // a margin never vanishes
    EXPECT_EQ(RdDotsToMm10Up(0, 600), 0);
    EXPECT_EQ(RdDotsToMm10Up(600, 600), 254);
    EXPECT_EQ(RdMulDivRound(7, 1, 2), 4u);
    EXPECT_EQ(RdMulDivRound(0xFFFFFFFFu, 3, 3), 0xFFFFFFFFu); // the product is 64 bits wide
    EXPECT_EQ(RdMulDivRound(5, 5, 0), 0u);
}

TEST_F(ImpositionUnitTest, SheetDotsMarginsAndTheLandscapeDirection) {
    CMNDCPAPERSIZE* a4 = A4();
    ASSERT_NE(a4, nullptr);
    // Without a dot table the width is 2100 x 600 / 254, truncated.
    a4->bPixelExtents = 0;
    a4->bResMargin = 0;
    a4->bMargin = 1;
    a4->rcPaperMargin = {50, 40, 30, 20};
    RDPAPERGEOM g;
    RdCalcPageGeometry(&g, &pdev_->JobDevmode, 1);
    EXPECT_EQ(g.cxSheetDots, 4960);
    EXPECT_EQ(g.xOffsetDots, RdMm10ToDotsVia1000(50, 600));
    EXPECT_EQ(g.yOffsetDots, RdMm10ToDotsVia1000(40, 600));
    // A dot table for the resolution gives the size itself.
    a4->bPixelExtents = 1;
    a4->aPixelExtent[0] = {300, 2480, 3508};
    a4->aPixelExtent[1] = {600, 4961, 7016};
    a4->aPixelExtent[2] = {0, 0, 0};
    RdCalcPageGeometry(&g, &pdev_->JobDevmode, 1);
    EXPECT_EQ(g.cxSheetDots, 4961);
    EXPECT_EQ(g.cySheetDots, 7016);
    // Landscape: byte 7538 at 0 takes the left offset from the portrait bottom margin, otherwise from the
    // portrait top margin.
    struct Case {
        BYTE direction;
        LONG left, top;
    } cases[] = {{0, 20, 50}, {1, 40, 30}, {2, 40, 30}};
    for (const Case& c : cases) {
        Oem()->byRenderOption = c.direction;
        RdCalcPageGeometry(&g, &pdev_->JobDevmode, 2);
        EXPECT_EQ(g.cxSheetDots, 7016) << int(c.direction);
        EXPECT_EQ(g.xOffsetDots, RdMm10ToDotsVia1000(c.left, 600)) << int(c.direction);
        EXPECT_EQ(g.yOffsetDots, RdMm10ToDotsVia1000(c.top, 600)) << int(c.direction);
    }
    // Margins per resolution replace the fixed ones.
    a4->bResMargin = 1;
    a4->aResMargin[0] = {600, {11, 12, 13, 14}};
    RdCalcPageGeometry(&g, &pdev_->JobDevmode, 1);
    EXPECT_EQ(g.xOffsetDots, 11);
    EXPECT_EQ(g.cxPrintDots, 4961 - 11 - 13);
}

TEST_F(ImpositionUnitTest, CellsTakeTheLargerMarginsButStartAtTheOffsets) {
    CMNDCPAPERSIZE* a4 = A4();
    ASSERT_NE(a4, nullptr);
    a4->bPixelExtents = 0;
    a4->bResMargin = 0;
    a4->bMargin = 1;
    a4->rcPaperMargin = {50, 30, 30, 30}; // 5 mm left, 3 mm right
    Oem()->bNup = 1;
    Oem()->nNup = 2;
    Oem()->nOrientation = 1;
    ASSERT_TRUE(RdCalcNupCells(pdev_, &pdev_->JobDevmode));
    const XLSTATE& xl = pdev_->Xl;
    LONG left = RdMm10ToDotsVia1000(50, 600);
    EXPECT_EQ(xl.cxNupCell, (4960 - 2 * left) / 2);
    EXPECT_EQ(xl.alNupCells[0][0], left);
    EXPECT_EQ(xl.alNupCells[1][0], left + xl.cxNupCell);
    EXPECT_EQ(xl.alNupCells[2][1], xl.alNupCells[0][1] + xl.cyNupCell);
    EXPECT_EQ(xl.lNupPageScale, xl.lNupScale);
}

TEST_F(ImpositionUnitTest, PageOrders) {
    auto order = [](LONG kind, BOOL booklet, LONG layout, LONG orientation, size_t n) {
        const BYTE* p = RdGetNupOrder(kind, booklet, layout, orientation);
        return std::vector<int>(p, p + n);
    };
    using V = std::vector<int>;
    EXPECT_EQ(order(1, FALSE, 1, 1, 2), (V{1, 0}));
    EXPECT_EQ(order(1, FALSE, 3, 2, 2), (V{1, 0}));
    EXPECT_EQ(order(1, FALSE, 5, 1, 2), (V{0, 1}));
    EXPECT_EQ(order(0, TRUE, 1, 2, 2), (V{1, 0}));
    EXPECT_EQ(order(2, FALSE, 7, 1, 4), (V{1, 3, 0, 2}));
    EXPECT_EQ(order(3, FALSE, 5, 1, 6), (V{0, 2, 4, 1, 3, 5}));
    EXPECT_EQ(order(3, FALSE, 5, 2, 6), (V{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(order(3, FALSE, 7, 2, 6), (V{2, 5, 1, 4, 0, 3}));
    EXPECT_EQ(order(4, FALSE, 6, 1, 9), (V{2, 1, 0, 5, 4, 3, 8, 7, 6}));
    EXPECT_EQ(order(5, FALSE, 7, 1, 4), (V{3, 7, 11, 15}));
    // A layout outside the option list takes the default order.
    EXPECT_EQ(order(5, FALSE, 200, 1, 4), (V{0, 1, 2, 3}));
    EXPECT_EQ(order(4, FALSE, -3, 1, 3), (V{0, 1, 2}));
}

TEST_F(ImpositionUnitTest, TurnsOfAPageWhoseOrientationDiffersFromTheLayout) {
    struct Case {
        BYTE nNup;
        BYTE page; // nOrientation of the page
        std::vector<int> rotations;
    } cases[] = {
        {2, 2, {90}},  // a landscape page on a portrait 4-up layout
        {1, 2, {-90}}, // and on a portrait 2-up layout
        {2, 1, {}},    // same orientations: never turned by 90
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.nNup) * 10 + c.page);
        Oem()->bNup = 1;
        Oem()->nNup = c.nNup;
        Oem()->nOrientation = 1;
        Oem()->bRotate180 = 0;
        pdev_->Xl.wLayoutMarker = 1;
        pdev_->Xl.bLayoutOrientation = 1;
        ASSERT_TRUE(RdImposeNupPage(pdev_, &pdev_->JobDevmode, 0)); // the first page sets the sheet
        Written();
        Oem()->nOrientation = c.page;
        ASSERT_TRUE(RdImposeNupPage(pdev_, &pdev_->JobDevmode, 1));
        EXPECT_EQ(Rotations(), c.rotations);
    }
    // A page whose rotate-180 setting differs from the sheet's first page is turned by 180 after the rest.
    Oem()->nNup = 2;
    Oem()->nOrientation = 2;
    Oem()->bRotate180 = 1;
    ASSERT_TRUE(RdImposeNupPage(pdev_, &pdev_->JobDevmode, 2));
    EXPECT_EQ(Rotations(), (std::vector<int>{90, 180}));
}

TEST_F(ImpositionUnitTest, BindingAndImageShifts) {
    OEMDEV* p = Oem();
    p->bBinding = 1;
    p->nBinding = 15; // left
    p->nBindingMode = 0;
    p->nBindingUp = 10;
    p->nBindingDown = 10;
    LONG x = 0, y = 0;
    pdev_->Xl.lPageSides = 0; // front
    ASSERT_TRUE(RdCalcBindingShift(pdev_, &pdev_->JobDevmode, &x, &y));
    EXPECT_EQ(x, 237);
    EXPECT_EQ(y, 0);
    pdev_->Xl.lPageSides = 1; // back
    RdCalcBindingShift(pdev_, &pdev_->JobDevmode, &x, &y);
    EXPECT_EQ(x, -237);
    // Top binding moves along y; a negative margin moves nothing.
    p->nBinding = 17;
    p->nBindingDown = -5;
    RdCalcBindingShift(pdev_, &pdev_->JobDevmode, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    pdev_->Xl.lPageSides = 0;
    RdCalcBindingShift(pdev_, &pdev_->JobDevmode, &x, &y);
    EXPECT_EQ(y, 237);
    // Image shift in 0.1 mm: -15 across is 36 dots left; positive Y moves the image up.
    p->bImgShift = 1;
    p->nFrontImgShiftX = -15;
    p->nFrontImgShiftY = 15;
    p->nBackImgShiftX = 7;
    p->nBackImgShiftY = 0;
    if (RdGetDevCapability(1) != 0) {
        RdCalcImageShift(pdev_, &pdev_->JobDevmode, &x, &y);
        EXPECT_EQ(x, -36);
        EXPECT_EQ(y, -36);
        pdev_->Xl.lPageSides = 3;
        RdCalcImageShift(pdev_, &pdev_->JobDevmode, &x, &y);
        EXPECT_EQ(x, (7 * 600 + 253) / 254);
        EXPECT_EQ(y, 0);
    }
    p->bImgShift = 0;
    RdCalcImageShift(pdev_, &pdev_->JobDevmode, &x, &y);
    EXPECT_EQ(x, 0);
}

TEST_F(ImpositionUnitTest, FourEdgeBindingTable) {
    PCMNDCDATA cmn = RdGetCmnDevCap();
    cmn->Feature.fgBindingEdge = 0;
    EXPECT_EQ(RdMapBindingEdge(2, TRUE, 0), 0); // off: a landscape long-edge-left binding stays 0
    cmn->Feature.fgBindingEdge = 1;
    struct Row {
        LONG orientation, edge, turn, noTurn;
    } rows[] = {{1, 2, 0, 1}, {1, 3, 1, 0}, {1, 4, 7, 6}, {1, 5, 6, 7}, {2, 0, 2, 3},
                {2, 1, 3, 2}, {2, 6, 5, 4}, {2, 7, 4, 5}, {1, 0, 0, 0}, {2, 15, 15, 15}};
    for (const Row& r : rows) {
        EXPECT_EQ(RdMapBindingEdge(r.orientation, TRUE, r.edge), r.turn) << r.orientation << "/" << r.edge;
        EXPECT_EQ(RdMapBindingEdge(r.orientation, FALSE, r.edge), r.noTurn) << r.orientation << "/" << r.edge;
    }
}

TEST_F(ImpositionUnitTest, ReduceModeScalesOnlyWhenTheMarginTakesRoom) {
    OEMDEV* p = Oem();
    EXPECT_EQ(RdCalcBindingShiftScale(pdev_), 1000000); // binding off
    p->bBinding = 1;
    p->nBinding = 15;
    p->nBindingMode = 0;
    p->nBindingUp = 10;
    EXPECT_EQ(RdCalcBindingShiftScale(pdev_), 1000000); // shift mode
    p->nBindingMode = 1;
    LONG mx = -1, my = -1;
    ASSERT_TRUE(RdGetBindingMargin(pdev_, &mx, &my));
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 0);
    LONG s = RdCalcBindingShiftScale(pdev_);
    const RDPAPERGEOM& P = pdev_->Device.GeomB;
    // The page is brought into the printable width less 10 mm.
    EXPECT_NEAR(s, (P.cxPrintable - 100) * 1000000.0 / P.cxPrintable, 1000000.0 * 5 / P.cxPrintable);
    // No margin: nothing to make room for.
    p->nBindingUp = 0;
    EXPECT_GE(RdCalcBindingShiftScale(pdev_), 999000);
}

// A two-tone watermark pattern drawn at the page's own scale: in reduce mode the page scale after the pattern
// is the binding-reduce scale, the printable width less the margin over the printable width.
TEST_F(ImpositionUnitTest, TwoTonePatternOnAReducedPageTakesTheReduceScale) {
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    ASSERT_NE(pCmn, nullptr);
    const INT drawType = pCmn->Feature.nWatermark_DrawType;
    pCmn->Feature.nWatermark_DrawType = 3;
    OEMDEV* p = Oem();
    p->bBinding = 1;
    p->nBinding = 15; // left
    p->nBindingUp = 20;
    p->nBindingMode = 1;
    Refresh();
    auto scaleAfterPattern = [&]() {
        Written();
        XlSetTwoTonePatternBrush(pdev_);
        std::vector<xldec::Operation> ops = Written();
        size_t end = 0;
        while (end < ops.size() && ops[end].name != "EndRastPattern") {
            ++end;
        }
        for (size_t i = end; i < ops.size(); ++i) {
            if (ops[i].name == "SetPageScale") {
                return static_cast<double>(ops[i].At(0x2B).Real(0));
            }
        }
        ADD_FAILURE() << "no SetPageScale after the pattern";
        return 0.0;
    };
    // Portrait A4 at the job's own size: S and P are one printable area; 20 mm is 200 tenths of a mm.
    const RDPAPERGEOM& P = pdev_->Device.GeomB;
    LONG f = 0, fy = 0;
    RdCalcFitScale(pdev_, &f, &fy);
    ASSERT_EQ(f, 1000000);
    ASSERT_GT(P.cxPrintable, 200);
    const double expected = std::floor((P.cxPrintable - 200) * 1000000.0 / P.cxPrintable + 0.5) / 1000000.0;
    EXPECT_LT(expected, 1.0);
    EXPECT_NEAR(scaleAfterPattern(), expected, 1e-6);
    p->bBinding = 0; // no binding margin to reduce for
    EXPECT_NEAR(scaleAfterPattern(), 1.0, 1e-6);
    pCmn->Feature.nWatermark_DrawType = drawType;
}

TEST_F(ImpositionUnitTest, PagesOfAnNupSheetTakeTheFirstPagesBinding) {
    OEMDEV* p = Oem();
    p->bNup = 1;
    p->nNup = 2;
    p->bBinding = 1;
    p->nBinding = 15;
    p->nBindingMode = 0;
    p->nBindingUp = 10;
    pdev_->Xl.bSheetBinding = 15;
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    ASSERT_TRUE(RdGetShiftOffsets(pdev_, 4, &bx, &by, &ix, &iy)); // first page of a sheet
    EXPECT_EQ(bx, 237);
    p->nBindingUp = 20;
    p->bBinding = 0;
    ASSERT_TRUE(RdGetShiftOffsets(pdev_, 5, &bx, &by, &ix, &iy)); // its second page
    EXPECT_EQ(bx, 237);
    // The job's own settings are left as they were.
    EXPECT_EQ(p->nBindingUp, 20);
    EXPECT_EQ(p->bBinding, 0);
    ASSERT_TRUE(RdGetShiftOffsets(pdev_, 8, &bx, &by, &ix, &iy)); // the next sheet takes its own
    EXPECT_EQ(bx, 0);
}

TEST(BookletOrder, SheetsOfFourReadAsABookWhenFolded) {
    auto order = [](LONG n, LONG nOrder) {
        std::vector<PAGEREC> recs(static_cast<size_t>(n));
        for (LONG i = 0; i < n; i++) {
            recs[static_cast<size_t>(i)].dwKind = static_cast<DWORD>(i + 1);
        }
        EXPECT_TRUE(RdOrderBookletPages(recs.data(), n, 0, nOrder));
        std::vector<int> out;
        for (const PAGEREC& r : recs) {
            out.push_back(static_cast<int>(r.dwKind));
        }
        return out;
    };
    using V = std::vector<int>;
    EXPECT_EQ(order(8, 1), (V{8, 1, 2, 7, 6, 3, 4, 5}));
    EXPECT_EQ(order(8, 2), (V{1, 8, 7, 2, 3, 6, 5, 4}));
    EXPECT_EQ(order(8, 3), order(8, 1));
    EXPECT_EQ(order(8, 4), order(8, 2));
    EXPECT_EQ(order(4, 1), (V{4, 1, 2, 3}));
    EXPECT_EQ(order(8, 77), order(8, 1)); // an order outside the list is the default
}

TEST(SettingsComparison, EquivalentValuesKeepTheSheet) {
    EXPECT_TRUE(RdPageLayoutMatches(0, 2));
    EXPECT_TRUE(RdPageLayoutMatches(3, 1));
    EXPECT_FALSE(RdPageLayoutMatches(0, 1));
    EXPECT_TRUE(RdBookletOrderMatches(1, 3));
    EXPECT_TRUE(RdBookletOrderMatches(4, 2));
    EXPECT_FALSE(RdBookletOrderMatches(1, 2));
    EXPECT_TRUE(RdBindingMatches(1, 3));
    EXPECT_TRUE(RdBindingMatches(4, 6));
    EXPECT_TRUE(RdBindingMatches(7, 5));
    EXPECT_FALSE(RdBindingMatches(0, 1));
    EXPECT_FALSE(RdBindingMatches(8, 9)); // above 7 only equal values
    EXPECT_TRUE(RdBindingMatches(15, 15));
    EXPECT_FALSE(RdBindingMatches(6, 14));
}

TEST_F(ImpositionUnitTest, PaperAndLayoutChangesBreakTheSheet) {
    OEMDEV a = *Oem();
    OEMDEV b = a;
    EXPECT_FALSE(RdPaperSetupChanged(&a, &b));
    b.nOrientation = a.nOrientation == 1 ? 2 : 1; // the orientation alone keeps the sheet
    EXPECT_FALSE(RdPaperSetupChanged(&a, &b));
    b.nMediaType = 256;
    EXPECT_FALSE(RdPaperSetupChanged(&a, &b));
    b.nDefaultSource = static_cast<SHORT>(a.nDefaultSource + 1);
    EXPECT_TRUE(RdPaperSetupChanged(&a, &b));
    b = a;
    b.nPaperSize = a.nPaperSize == DMPAPER_A4 ? DMPAPER_A3 : DMPAPER_A4;
    b.nOutPaperSize = b.nPaperSize;
    a.nOutPaperSize = a.nPaperSize;
    EXPECT_TRUE(RdPaperSetupChanged(&a, &b));
    b = a;
    b.nPageLayout = static_cast<BYTE>(a.nPageLayout == 0 ? 2 : a.nPageLayout);
    EXPECT_FALSE(RdNupLayoutChanged(&a, &b));
    b.bNup = 1;
    b.nNup = 2;
    a.bNup = 0;
    EXPECT_TRUE(RdNupLayoutChanged(&a, &b));
}

TEST_F(ImpositionUnitTest, JobsOfMoreThan65535PagesCompose) {
    // Synthetic records: one byte each, all with the job's page settings.
    constexpr DWORD kPages = 65537;
    PAGESTORE* store = RdCreatePageStore(2, PAGESTORE_MEMORY);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(RdStoreAppend(store, "\x00", 1));
    RDPAGESETUP setup{};
    RdPageSetupFromDevmode(Oem(), &setup);
    setup.nDuplex = 1;
    auto* records =
        static_cast<PAGEREC*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kPages * sizeof(PAGEREC)));
    auto* sessions = static_cast<PAGEREC*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PAGEREC)));
    ASSERT_NE(records, nullptr);
    ASSERT_NE(sessions, nullptr);
    for (DWORD i = 0; i < kPages; i++) {
        RdFillPageRecord(&records[i], i + 1, store, 0, 1, &setup);
    }
    RdFillPageRecord(&sessions[0], PAGEREC_EPILOGUE, store, 0, 1, nullptr);
    XLSTATE& xl = pdev_->Xl;
    xl.pPageRecords = records;
    xl.cPageRecords = static_cast<LONG>(kPages);
    xl.pSessionRecords = sessions;
    xl.cSessionRecords = 1;
    xl.bOutputOff = 1; // the bytes are counted, not kept
    xl.bCapture = 0;
    Oem()->bStopBlankPaper = 1;
    Oem()->nDuplex = 1;
    EXPECT_TRUE(RdComposeJob(pdev_));
    EXPECT_EQ(xl.dwComposeError, 0u);
    // Every page went out on a side of its own.
    EXPECT_EQ(static_cast<DWORD>(RdGetPageSides(pdev_)), 2 * kPages);
    xl.pPageRecords = nullptr;
    xl.pSessionRecords = nullptr;
    HeapFree(GetProcessHeap(), 0, records);
    HeapFree(GetProcessHeap(), 0, sessions);
    RdDestroyPageStore(store);
}

} // namespace
