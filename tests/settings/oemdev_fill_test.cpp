// Document settings filled from the capability record: tray papers and the locale paper.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace {

using settingstest::CompileAndOpen;

// Checks three ways an OEMDEV record is filled: tray papers, the locale paper and inch sizes. The
// tray and locale tests open a description, load a CMNDCDATA from it, pass that with a zeroed
// OEMDEV to the fill function and compare the fields. The loaded record sits in a unique_ptr
// declared after the file, so it is deleted before the file is released, also when an ASSERT
// leaves the test early. The locale tests must set the machine's country and measure before the
// fill; the inch test needs only a zeroed capability record.
struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};
using Cap = std::unique_ptr<CMNDCDATA, CapCloser>;

std::unique_ptr<OEMDEV> ZeroOemDev() {
    auto p = std::make_unique<OEMDEV>();
    std::memset(p.get(), 0, sizeof(OEMDEV));
    return p;
}

// Copies record i out by byte offset, so the caller gets its own PTINFO, independent of later
// changes to the record. There is no range check: i must stay below OEMDEV_TRAY_COUNT.
PTINFO TrayInfo(const OEMDEV* p, DWORD i) {
    PTINFO info;
    std::memcpy(&info, reinterpret_cast<const BYTE*>(p) + offsetof(OEMDEV, PTInfoEach) + i * sizeof(PTINFO),
                sizeof(info));
    return info;
}

// Typed from data/q8450n/WDRX7T_D.xpds: InTray lists InTrayAuto (id 7), InTray1..4 (257..260), InTrayManual
// (4) and InTrayLCT (1000).
TEST(OemDevFill, TrayPapersSkipTheAutomaticTray) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    auto oem = ZeroOemDev();
    // The four sources hold different values (3, 4, 5 and 1), so a fill that swapped two of them
    // would fail the checks below.
    oem->nMediaType = 3;
    oem->PTInfoAuto.nPaperWeight = 4;
    oem->PTInfoAuto.nPaperColor = 5;
    oem->PTInfoAuto.nPaperPrePunched = 1;
    // The 0xEE pattern marks every tray record as untouched; the last loop relies on it to tell a
    // record that was skipped from one that was written with zeros.
    for (DWORD i = 0; i < OEMDEV_TRAY_COUNT; ++i)
        std::memset(reinterpret_cast<BYTE*>(oem.get()) + offsetof(OEMDEV, PTInfoEach) + i * sizeof(PTINFO),
                    0xEE, sizeof(PTINFO));
    FillTrayPaperDefaults(cap.get(), oem.get());
    struct Expect {
        const char* key;
        LONG id;
    };
    const Expect trays[] = {{"InTray1", 257}, {"InTray2", 258},    {"InTray3", 259},
                            {"InTray4", 260}, {"InTrayManual", 4}, {"InTrayLCT", 1000}};
    // Records are filled without a gap: InTrayAuto is listed first but takes no record, so InTray1
    // lands in record 0 and InTrayLCT in record 5.
    for (DWORD i = 0; i < std::size(trays); ++i) {
        SCOPED_TRACE(trays[i].key);
        PTINFO info = TrayInfo(oem.get(), i);
        EXPECT_STREQ(info.szKey, trays[i].key);
        // EXPECT_EQ takes its arguments by reference, so the values are copied to locals first and
        // no reference is bound to a field inside the record.
        LONG id = info.nValue;
        SHORT type = info.nPaperType2, weight = info.nPaperWeight, color = info.nPaperColor;
        EXPECT_EQ(id, trays[i].id);
        EXPECT_EQ(type, 3);
        EXPECT_EQ(weight, 4);
        EXPECT_EQ(color, 5);
        EXPECT_EQ(info.nPaperPrePunched, 1);
    }
    for (DWORD i = std::size(trays); i < OEMDEV_TRAY_COUNT; ++i) {
        PTINFO info = TrayInfo(oem.get(), i);
        EXPECT_EQ(static_cast<BYTE>(info.szKey[0]), 0xEE) << "record " << i << " is left as it was";
    }
}

class LocalePaperFill : public testkit::MachineTest {};

// Typed from data/q8450n/WDRX7T_D.xpds: Letter 2159 x 2794 and A4 2100 x 2970 with margins 42; the paper
// figure is "PRN" (1/100 inch).
TEST_F(LocalePaperFill, Q8450NPaperSizesUnitsAndInchForms) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    struct Case {
        const char* country;
        const char* measure;
        SHORT id, cx, cy;
        LONG inchX, inchY;
        BYTE unit;
    };
    // Sizes are in tenths of a millimetre and the inch form is rounded to the nearest 1/100: 2159
    // * 100 / 254 = 850, and 2100 * 100 / 254 = 826.8 gives 827. Country 999 gets A4 but keeps
    // unit 1, which shows that the paper follows the country while the unit follows the measure.
    const Case cases[] = {{"1", "1", 1, 2159, 2794, 850, 1100, 1},
                          {"81", "0", 9, 2100, 2970, 827, 1169, 0},
                          {"999", "1", 9, 2100, 2970, 827, 1169, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        Machine().Set("country", c.country);
        Machine().Set("measure", c.measure);
        auto oem = ZeroOemDev();
        // Both 0 and 1 are expected results, so the start value 0xFF exposes a call that never
        // writes the unit.
        BYTE unit = 0xFF;
        EXPECT_EQ(ApplyLocalePaper(cap.get(), file.get(), oem.get(), &unit), c.id);
        EXPECT_EQ(unit, c.unit);
        SHORT id = oem->nPaperSize, cx = oem->sizPaper.cx, cy = oem->sizPaper.cy;
        SHORT left = oem->rcMargin.left, top = oem->rcMargin.top, right = oem->rcMargin.right,
              bottom = oem->rcMargin.bottom;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
        EXPECT_EQ(left, 42);
        EXPECT_EQ(top, 42);
        EXPECT_EQ(right, 42);
        EXPECT_EQ(bottom, 42);
        // The fields named MM hold tenths of a millimetre too, 2100 for a width of 210 mm. The
        // input and output sizes both receive the chosen paper.
        SHORT inMmX = oem->sizInUserDefPaperMM.cx, inMmY = oem->sizInUserDefPaperMM.cy;
        SHORT outMmX = oem->sizOutUserDefPaperMM.cx, outMmY = oem->sizOutUserDefPaperMM.cy;
        LONG inInX = oem->sizInUserDefPaperIN.cx, inInY = oem->sizInUserDefPaperIN.cy;
        LONG outInX = oem->sizOutUserDefPaperIN.cx, outInY = oem->sizOutUserDefPaperIN.cy;
        EXPECT_EQ(inMmX, c.cx);
        EXPECT_EQ(inMmY, c.cy);
        EXPECT_EQ(outMmX, c.cx);
        EXPECT_EQ(outMmY, c.cy);
        EXPECT_EQ(inInX, c.inchX);
        EXPECT_EQ(inInY, c.inchY);
        EXPECT_EQ(outInX, c.inchX);
        EXPECT_EQ(outInY, c.inchY);
        EXPECT_EQ(oem->byUnitInUserDefPaper, c.unit);
        EXPECT_EQ(oem->byUnitOutUserDefPaper, c.unit);
        EXPECT_EQ(oem->byBindingUnit, c.unit);
        EXPECT_EQ(oem->byImageShiftUnit, c.unit);
    }
}

// The description has no paper, so the call returns the id already in the record and leaves its
// size alone. The user-defined sizes are still derived from that size: the height 2970 reaches
// sizInUserDefPaperMM.
TEST_F(LocalePaperFill, WithoutALocalePaperTheRecordKeepsItsPaper) {
    auto file = CompileAndOpen("section Copies\n  values min=1 max=99 default=3\n", "fillnopaper");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    Machine().Set("country", "81");
    auto oem = ZeroOemDev();
    oem->nPaperSize = 9;
    oem->sizPaper.cx = 2100;
    oem->sizPaper.cy = 2970;
    EXPECT_EQ(ApplyLocalePaper(cap.get(), file.get(), oem.get(), nullptr), 9);
    SHORT cx = oem->sizPaper.cx, inMmY = oem->sizInUserDefPaperMM.cy;
    EXPECT_EQ(cx, 2100);
    EXPECT_EQ(inMmY, 2970);
    // Without a record there is no paper to fall back on, and the result is -1.
    EXPECT_EQ(ApplyLocalePaper(cap.get(), file.get(), nullptr, nullptr), -1);
}

TEST(OemDevFill, InchFormsFollowThePaperFigure) {
    auto cap = std::make_unique<CMNDCDATA>();
    std::memset(cap.get(), 0, sizeof(CMNDCDATA));
    struct Case {
        DWORD figure;
        LONG mm, inch;
    };
    // Figure 0 gives 1/100 inch and figure 1 gives 1/1000 inch: 2100 * 1000 / 254 = 8267.7,
    // rounded to 8268, while 2794 gives exactly 11000.
    const Case cases[] = {{0, 2100, 827}, {0, 2794, 1100}, {1, 2100, 8268}, {1, 2794, 11000}, {0, 0, 0}};
    for (const Case& c : cases) {
        cap->nPaperSizeFigure = c.figure;
        EXPECT_EQ(UserSizeToInch(c.mm, cap.get()), c.inch) << c.figure << " " << c.mm;
    }
    // A null record is treated like figure 0.
    EXPECT_EQ(UserSizeToInch(2100, nullptr), 827);
}

} // namespace
