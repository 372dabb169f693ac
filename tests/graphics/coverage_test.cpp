// The marked-area estimate of the blank-page check: the rectangle list on a render context of the library,
// measured into the page's record and read back through private escape 0x60001; and a job through a printer
// DC of the installed printer with the real driver, read back the way the UI core does before the job ends.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <drvrecords.h>

#include <testkit/ui.hpp>

#include "graphics/coverage.h"
#include "printer_job.hpp"
#include "pclxl/xlstate.h"
#include "render/escape.h"
#include "render/pagestore.h"
#include "render/rdpdev.h"

namespace {

using Bytes = std::vector<BYTE>;
constexpr float kUnset = -1.0f;

struct PdevDeleter {
    void operator()(RDPDEV* p) const { RdFreePdev(p); }
};

float RecordRatio(const PAGEREC& rec) {
    float f = 0;
    memcpy(&f, reinterpret_cast<const BYTE*>(&rec) + 540, sizeof(f));
    return f;
}

// A render context of a 1,000 x 1,000 page that checks for blank pages, with one captured page whose
// record holds kUnset as its ratio.
class CoverageListTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        pdev_.reset(RdAllocPdev());
        ASSERT_NE(pdev_, nullptr);
        Oem().bChkBlankRatio = 1;
        pdev_->Xl.cxMarkPage = 1000;
        pdev_->Xl.cyMarkPage = 1000;
        // A brush that paints, for the text's visibility test.
        pdev_->Xl.bBrushKind = XLBRUSH_RGB;
        pdev_->Xl.bPenKind = XLPEN_NULL;
        PAGEREC rec{};
        RDPAGESETUP setup{};
        RdFillPageRecord(&rec, 1, nullptr, 0, 0, &setup);
        memcpy(reinterpret_cast<BYTE*>(&rec) + 540, &kUnset, 4);
        auto* recs = RdAppendPageRecord(nullptr, 0, &rec, nullptr, 1);
        ASSERT_NE(recs, nullptr);
        pdev_->Xl.pPageRecords = recs;
        pdev_->Xl.cPageRecords = 1;
    }
    void TearDown() override {
        RdFreeIfSet(pdev_->Xl.pPageRecords);
        pdev_->Xl.pPageRecords = nullptr;
        GrClearCoverageRects(pdev_.get());
        pdev_.reset();
        MachineTest::TearDown();
    }
    OEMDEV& Oem() { return RdGetJobDevmode(pdev_.get())->DrvDevMode.OemDev; }
    float Ratio() { return RecordRatio(static_cast<PAGEREC*>(pdev_->Xl.pPageRecords)[0]); }
    BOOL Add(LONG l, LONG t, LONG r, LONG b) {
        RECTL rc{l, t, r, b};
        return GrAddCoverageRect(pdev_.get(), &rc);
    }

    std::unique_ptr<RDPDEV, PdevDeleter> pdev_;
};

TEST_F(CoverageListTest, OverlappingMarksCountOnceAndTheEscapeHandsTheRatioOver) {
    EXPECT_TRUE(Add(100, 100, 200, 200));
    EXPECT_TRUE(Add(100, 100, 200, 200));
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 2u);
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u);
    EXPECT_EQ(pdev_->Xl.pMarkedRects, nullptr);
    Bytes out(544);
    WORD idx = 0;
    ASSERT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 544, out.data()), 1u);
    float ratio = 0;
    memcpy(&ratio, out.data() + 540, 4);
    EXPECT_EQ(ratio, 0.01f);
    // An index past the records and a short output are refused with the output untouched.
    Bytes before(544, 0xEE);
    out = before;
    idx = 1;
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 544, out.data()), 0u);
    idx = 0;
    EXPECT_EQ(RdDriverEscape(pdev_.get(), PRIVESC_GET_PAGE_COVERAGE, 2, &idx, 543, out.data()), 0u);
    EXPECT_EQ(out, before);
}

TEST_F(CoverageListTest, ManyMarksGrowTheListAndMarksBeyondThePageAreCut) {
    // 50 disjoint 10 x 10 squares along the diagonal, one square half off the right edge and one wholly
    // off the page.
    for (LONG i = 0; i < 50; ++i) {
        ASSERT_TRUE(Add(i * 10, i * 10, i * 10 + 10, i * 10 + 10));
    }
    EXPECT_TRUE(Add(995, 0, 1005, 10));
    EXPECT_TRUE(Add(2000, 2000, 2100, 2100));
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 52u);
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(Ratio(), static_cast<float>((50 * 100 + 50) / 1e6));
    // A page without marks gets 0.
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(Ratio(), 0.0f);
}

TEST_F(CoverageListTest, NothingIsRecordedOrMeasuredWhileTheEstimateIsOff) {
    const std::function<void(SELFDMODE&)> offs[] = {
        [](SELFDMODE& j) { j.DevDMode.DevOption.nEmfSpool = 1; },
        [](SELFDMODE& j) { j.DrvDevMode.OemDev.bCreateForm = 1; },
        [](SELFDMODE& j) { j.DrvDevMode.OemDev.nOverlay_Switch_op = 1; },
        [](SELFDMODE& j) { j.DrvDevMode.OemDev.bChkBlankRatio = 0; },
    };
    for (size_t i = 0; i < std::size(offs); ++i) {
        SELFDMODE& job = *RdGetJobDevmode(pdev_.get());
        SELFDMODE saved = job;
        offs[i](job);
        EXPECT_FALSE(Add(0, 0, 500, 500)) << i;
        EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u) << i;
        EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get())) << i;
        EXPECT_EQ(Ratio(), kUnset) << i;
        job = saved;
    }
    EXPECT_FALSE(GrAddCoverageRect(pdev_.get(), nullptr));
}

TEST_F(CoverageListTest, PagesWithoutMarksKeepTheirValueWhenBlankPagesAreDropped) {
    Oem().bStopBlankPaper = 1;
    pdev_->Xl.dwPageMarks = 0;
    EXPECT_TRUE(Add(0, 0, 100, 100)); // marks in white: the writer saw no mark
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(Ratio(), kUnset);
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u);
    pdev_->Xl.dwPageMarks = XLMARK_RECTANGLE;
    EXPECT_TRUE(Add(0, 0, 100, 100));
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(Ratio(), 0.01f);
}

TEST_F(CoverageListTest, AMissingPageBitmapWritesNoRatioAndEmptiesTheList) {
    pdev_->Xl.cxMarkPage = 0;
    EXPECT_TRUE(Add(0, 0, 100, 100));
    EXPECT_FALSE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(Ratio(), kUnset);
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u);
    // Without a captured page nothing is measured.
    pdev_->Xl.cxMarkPage = 1000;
    pdev_->Xl.cPageRecords = 0;
    EXPECT_TRUE(Add(0, 0, 100, 100));
    EXPECT_TRUE(GrMeasurePageCoverage(pdev_.get()));
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u);
}

TEST_F(CoverageListTest, TextRecordsItsBoxWithinTheClipOnlyWhenSomethingShows) {
    CLIPOBJ clip{};
    clip.rclBounds = {0, 0, 500, 500};
    STROBJ str{};
    str.rclBkGround = {400, 400, 600, 450};
    const WCHAR visible[] = {u'A', u' '};
    const WCHAR blanks[] = {u' ', u' '};
    struct Case {
        const WCHAR* codes;
        CLIPOBJ* pco;
        STROBJ* pstro;
        RECTL want; // left == right: nothing recorded
    };
    CLIPOBJ outside{};
    outside.rclBounds = {0, 0, 100, 100};
    const Case cases[] = {
        {visible, &clip, &str, {400, 400, 500, 450}},
        {visible, &clip, nullptr, {0, 0, 500, 500}},
        {visible, nullptr, &str, {400, 400, 600, 450}},
        {visible, nullptr, nullptr, {}},
        {visible, &outside, &str, {}},
        {blanks, &clip, &str, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GrRecordTextCoverage(pdev_.get(), TRUE, FALSE, FALSE, c.codes, 2, c.pco, c.pstro);
        if (c.want.left == c.want.right) {
            EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u) << i;
        } else {
            ASSERT_EQ(pdev_->Xl.cMarkedRects, 1u) << i;
            const RECTL& got = pdev_->Xl.pMarkedRects[0];
            EXPECT_TRUE(got.left == c.want.left && got.top == c.want.top && got.right == c.want.right &&
                        got.bottom == c.want.bottom)
                << i;
        }
        GrClearCoverageRects(pdev_.get());
    }
    // A source that paints nothing records nothing.
    pdev_->Xl.bBrushKind = XLBRUSH_NULL;
    GrRecordTextCoverage(pdev_.get(), TRUE, FALSE, FALSE, visible, 2, &clip, &str);
    EXPECT_EQ(pdev_->Xl.cMarkedRects, 0u);
}

TEST(CoverageIntersect, NullPointersAndDisjointRectanglesGiveNothing) {
    RECTL a{0, 0, 10, 10}, b{5, 5, 20, 20}, far{30, 30, 40, 40}, out{1, 2, 3, 4};
    EXPECT_FALSE(GrIntersectRect(nullptr, &a, &b));
    EXPECT_FALSE(GrIntersectRect(&out, nullptr, &b));
    EXPECT_FALSE(GrIntersectRect(&out, &a, nullptr));
    EXPECT_TRUE(GrIntersectRect(&out, &a, &b));
    EXPECT_TRUE(out.left == 5 && out.top == 5 && out.right == 10 && out.bottom == 10);
    EXPECT_FALSE(GrIntersectRect(&out, &a, &far));
    EXPECT_TRUE(out.left == 0 && out.top == 0 && out.right == 0 && out.bottom == 0);
}

// ---- Through a printer DC ---------------------------------------------------------------------------------

class CoverageDcTest : public PrinterJobTest {
protected:
    Bytes Devmode(BYTE bChkBlankRatio) {
        return PrinterJobTest::Devmode([&](OEMDEV& o) { o.bChkBlankRatio = bChkBlankRatio; });
    }
    // The ratio of a captured page as the UI core reads it; -1 when the escape refuses.
    static float Coverage(HDC hdc, WORD idx) {
        Bytes out(544);
        if (ExtEscape(hdc, PRIVESC_GET_PAGE_COVERAGE, 2, reinterpret_cast<LPCSTR>(&idx), 544,
                      reinterpret_cast<LPSTR>(out.data())) != 1) {
            return -1.0f;
        }
        float f = 0;
        memcpy(&f, out.data() + 540, 4);
        return f;
    }
};

TEST_F(CoverageDcTest, EveryPageOfTheJobCarriesItsMarkedShareUntilTheJobEnds) {
    // The empty page makes the UI core ask whether to print the job at its end: Yes.
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    ui.Script(3229, {}, IDYES);
    Bytes dm = Devmode(1);
    HDC hdc = CreateDc(dm);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"coverage", u"C:\\Output\\coverage.prn", nullptr, 0};
    const double area = static_cast<double>(GetDeviceCaps(hdc, HORZRES)) * GetDeviceCaps(hdc, VERTRES);
    ASSERT_GT(StartDocW(hdc, &di), 0);
    // Page 1: the same black square twice; page 2: a white one only; page 3: a line of text.
    ASSERT_GT(StartPage(hdc), 0);
    PatBlt(hdc, 200, 300, 100, 100, BLACKNESS);
    PatBlt(hdc, 200, 300, 100, 100, BLACKNESS);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    TextOutW(hdc, 300, 300, u"Marked", 6);
    ASSERT_GT(EndPage(hdc), 0);
    EXPECT_FLOAT_EQ(Coverage(hdc, 0), static_cast<float>(10000.0 / area));
    EXPECT_EQ(Coverage(hdc, 1), 0.0f);
    EXPECT_GT(Coverage(hdc, 2), 0.0f);
    EXPECT_LT(Coverage(hdc, 2), 0.01f);
    EXPECT_EQ(Coverage(hdc, 3), -1.0f); // past the records
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
}

TEST_F(CoverageDcTest, WithoutTheBlankPageCheckNoPageIsKeptToAsk) {
    Bytes dm = Devmode(0);
    HDC hdc = CreateDc(dm);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"coverage", u"C:\\Output\\coverage.prn", nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    PatBlt(hdc, 200, 300, 100, 100, BLACKNESS);
    ASSERT_GT(EndPage(hdc), 0);
    EXPECT_EQ(Coverage(hdc, 0), -1.0f);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
}

} // namespace
