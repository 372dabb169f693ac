// Sheet decisions and corrections: tables of (settings before, change, settings after).
#include <gtest/gtest.h>

#include <devmode.h>

#include "devmode_support.hpp"

#include <testkit/fixture.hpp>

namespace {

class CorrectionsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
        oem_ = devmodetest::DefaultOemDev();
        oem_->bNup = 0;
        oem_->bLayout = 0;
        oem_->nDuplex = 1;
        oem_->nPaperSize = 9;
        oem_->nOutPaperSize = 357;
    }
    PCMNDCDATA Cap() { return q_->Cap(); }
    std::unique_ptr<devmodetest::Q8450N> q_;
    std::unique_ptr<OEMDEV> oem_;
};

TEST_F(CorrectionsTest, SheetOrientation) {
    struct Case {
        BYTE orientation;
        BYTE bNup;
        BYTE nNup;
        BYTE bLayout;
        BYTE nDuplex;
        INT booklet; // feature BookletPrint
        INT sheet;
        INT nupSheet; // GetNupSheetOrientation: without the turn of combination printing
    } cases[] = {
        {1, 1, 1, 0, 1, 0, 2, 2}, // portrait 2-up: landscape sheet
        {1, 1, 1, 1, 1, 0, 1, 2}, // with combination as well
        {1, 1, 7, 1, 1, 0, 1, 1}, // a poster: the combination does not turn the sheet
        {2, 0, 0, 0, 1, 0, 2, 2}, {1, 1, 2, 0, 1, 0, 1, 1},
        {1, 1, 1, 0, 3, 1, 2, 2}, // booklet imposed by the printer: the opposite, whatever the N-up
        {2, 1, 1, 0, 4, 1, 1, 1}, {1, 1, 1, 0, 3, 0, 2, 2}, // a driver booklet keeps the N-up rule
        {2, 1, 1, 1, 1, 0, 2, 1}, {1, 0, 0, 1, 1, 0, 2, 1},
        {1, 1, 1, 1, 3, 1, 2, 2}, // a printer booklet: combination or not
        {2, 1, 6, 1, 1, 0, 2, 2}, // kinds above 5 keep the orientation, the combination included
    };
    for (const Case& c : cases) {
        oem_->nOrientation = c.orientation;
        oem_->bNup = c.bNup;
        oem_->nNup = c.nNup;
        oem_->bLayout = c.bLayout;
        oem_->nDuplex = c.nDuplex;
        Cap()->Feature.fgBookletPrint = c.booklet;
        EXPECT_EQ(GetSheetOrientation(Cap(), c.orientation, oem_.get()), c.sheet)
            << int(c.orientation) << "/" << int(c.nNup) << "/" << int(c.bLayout) << "/" << int(c.nDuplex);
        EXPECT_EQ(GetNupSheetOrientation(Cap(), c.orientation, oem_.get()), c.nupSheet)
            << int(c.orientation) << "/" << int(c.nNup) << "/" << int(c.bLayout) << "/" << int(c.nDuplex);
    }
}

TEST_F(CorrectionsTest, BindingEdgeTable) {
    struct Case {
        INT fourEdge;
        BYTE orientation;
        BYTE nNup; // bNup set when non-zero
        BYTE before;
        BYTE after;
    } cases[] = {
        {1, 1, 0, 0, 0},   {1, 1, 0, 2, 0},  {1, 1, 0, 3, 1},   {1, 1, 0, 4, 6},  {1, 1, 0, 5, 7},
        {1, 1, 0, 9, 0},   {1, 1, 1, 0, 2},  {1, 1, 1, 1, 3},   {1, 1, 1, 6, 4},  {1, 1, 1, 7, 5},
        {1, 1, 1, 3, 3},   {1, 2, 0, 15, 2}, {1, 1, 6, 5, 5},   {0, 1, 0, 3, 14}, {0, 1, 0, 16, 16},
        {0, 2, 1, 17, 17}, {0, 1, 0, 0, 14}, {0, 1, 0, 18, 14},
    };
    for (const Case& c : cases) {
        Cap()->Feature.fgBindingEdge = c.fourEdge;
        oem_->nOrientation = c.orientation;
        oem_->bNup = c.nNup ? 1 : 0;
        oem_->nNup = c.nNup;
        oem_->nBinding = c.before;
        EXPECT_EQ(FixBindingEdge(oem_.get()), c.before != c.after ? 1 : 0);
        EXPECT_EQ(oem_->nBinding, c.after)
            << c.fourEdge << "/" << int(c.orientation) << "/" << int(c.nNup) << "/" << int(c.before);
    }
}

TEST_F(CorrectionsTest, PageLayoutBookletOrderLayoutMode) {
    struct Layout {
        BYTE nNup;
        BYTE orientation;
        BYTE before;
        BYTE after;
    } layouts[] = {
        {1, 1, 1, 1}, {1, 1, 2, 0}, {1, 1, 3, 1}, {1, 1, 5, 0}, {1, 2, 0, 2}, {1, 2, 1, 3},
        {1, 2, 3, 3}, {1, 2, 4, 2}, {4, 1, 1, 4}, {2, 2, 7, 7}, {5, 1, 8, 4}, {6, 1, 9, 9},
    };
    for (const Layout& c : layouts) {
        oem_->bNup = 1;
        oem_->nNup = c.nNup;
        oem_->nOrientation = c.orientation;
        oem_->nPageLayout = c.before;
        FixPageLayout(oem_.get());
        EXPECT_EQ(oem_->nPageLayout, c.after)
            << int(c.nNup) << "/" << int(c.orientation) << "/" << int(c.before);
    }
    struct Order {
        BYTE orientation;
        BYTE before;
        BYTE after;
    } orders[] = {{2, 1, 3}, {2, 2, 4}, {1, 2, 2}, {1, 3, 1}, {1, 4, 2}, {2, 4, 4}, {1, 0, 1}, {2, 9, 3}};
    for (const Order& c : orders) {
        oem_->nOrientation = c.orientation;
        oem_->nBookletOrder = c.before;
        FixBookletOrder(oem_.get());
        EXPECT_EQ(oem_->nBookletOrder, c.after) << int(c.orientation) << "/" << int(c.before);
    }
    struct Mode {
        BYTE orientation;
        BYTE nNup;
        BYTE before;
        BYTE after;
    } modes[] = {{1, 0, 2, 4}, {1, 0, 3, 5}, {1, 0, 4, 4}, {2, 0, 4, 2},
                 {2, 0, 5, 3}, {1, 1, 4, 2}, {1, 0, 1, 1}};
    for (const Mode& c : modes) {
        oem_->bNup = c.nNup ? 1 : 0;
        oem_->nNup = c.nNup;
        oem_->nOrientation = c.orientation;
        oem_->nLayoutMode = c.before;
        FixLayoutMode(oem_.get());
        EXPECT_EQ(oem_->nLayoutMode, c.after)
            << int(c.orientation) << "/" << int(c.nNup) << "/" << int(c.before);
    }
}

TEST_F(CorrectionsTest, StapleAndPunchTakeTheSubstituteOfTheBindingEdge) {
    // Substitutes as the start-up writes them: on the top edge, "1 Staple (Left Top)" (3) becomes "2 Staples
    // (Left)" (5); "2 Holes (Right)" (5) becomes "2 Holes (Left)" (4) on the right edge.
    PCMNDCFINISHOPTION staple = Cap()->pStaple;
    PCMNDCFINISHOPTION punch = Cap()->pHolePunch;
    ASSERT_NE(staple, nullptr);
    ASSERT_NE(punch, nullptr);
    CMNDCBINDCONFLICT top = {1, 0, 5, 0};
    staple[1].aBind[2] = top;
    CMNDCBINDCONFLICT right = {1, 0, 4, 0};
    punch[2].aBind[1] = right;
    struct Case {
        BYTE binding;
        BYTE staple;
        BYTE staple_after;
        BYTE punch;
        BYTE punch_after;
    } cases[] = {
        {17, 3, 5, 5, 5}, {16, 3, 3, 5, 4}, {15, 3, 3, 5, 5}, {17, 4, 4, 9, 9}, {0, 3, 3, 5, 5},
    };
    for (const Case& c : cases) {
        oem_->nBinding = c.binding;
        oem_->nStapleMode = c.staple;
        oem_->nPunchNum = c.punch;
        FixStapleMode(oem_.get());
        FixPunchMode(oem_.get());
        EXPECT_EQ(oem_->nStapleMode, c.staple_after) << int(c.binding) << "/" << int(c.staple);
        EXPECT_EQ(oem_->nPunchNum, c.punch_after) << int(c.binding) << "/" << int(c.punch);
    }
    // The automatic edge of a portrait A4 (it has a feed code) is the top one: its substitute applies.
    oem_->nBinding = 14;
    oem_->nOrientation = 1;
    oem_->nStapleMode = 3;
    EXPECT_EQ(FixStapleMode(oem_.get()), 1);
    EXPECT_EQ(oem_->nStapleMode, 5);
}

TEST_F(CorrectionsTest, BindingDirectionAndTrays) {
    struct Case {
        BYTE binding;
        BYTE orientation;
        INT vertical;
    } cases[] = {{0, 1, 1},  {3, 2, 1},  {10, 1, 1}, {12, 2, 1}, {15, 1, 1}, {15, 2, 0},
                 {16, 1, 1}, {17, 1, 0}, {17, 2, 1}, {4, 1, 0},  {14, 1, 0}, {14, 2, 0}};
    for (const Case& c : cases) {
        oem_->nBinding = c.binding;
        oem_->nOrientation = c.orientation;
        oem_->nDuplex = 2;
        EXPECT_EQ(IsVerticalDuplexBinding(Cap(), c.orientation, oem_.get()), c.vertical)
            << int(c.binding) << "/" << int(c.orientation);
        EXPECT_EQ(IsDuplexVertical(Cap(), c.orientation, oem_.get()), c.vertical);
        EXPECT_EQ(IsDuplexHorizontal(Cap(), c.orientation, oem_.get()), 1 - c.vertical);
        EXPECT_EQ(IsBookletVertical(Cap(), c.orientation, oem_.get()), 0);
    }
    // The automatic edge: a paper with a feed code is bound on top of a portrait sheet; a paper the table
    // does not hold on the left; a driver booklet on the left of a portrait sheet.
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 9, 1, oem_.get()), 17);
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 9, 2, oem_.get()), 15);
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 0x1001, 1, oem_.get()), 17) << "a server form reads as the user size";
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 99, 1, oem_.get()), 15);
    oem_->nDuplex = 3;
    Cap()->Feature.fgBookletPrint = 0; // the driver imposes the booklet
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 9, 1, oem_.get()), 15);
    EXPECT_EQ(GetAutoBindingEdge(Cap(), 9, 2, oem_.get()), 17);
    oem_->nDuplex = 2;
    // Trays: the automatic tray's media, a tray's own record, and a tray without one.
    oem_->nDefaultSource = 7;
    oem_->nMediaType = 4;
    Cap()->Feature.fgMediaTypeDetail = 0;
    EXPECT_EQ(GetTrayMediaType(Cap(), 0x7FFF, oem_.get()), 4);
    PTINFO tray = oem_->PTInfoEach[2];
    tray.nValue = 259;
    tray.nPaperType2 = 6;
    oem_->PTInfoEach[2] = tray;
    EXPECT_EQ(GetTrayMediaType(Cap(), 259, oem_.get()), 6);
    EXPECT_EQ(GetTrayInfoIndex(Cap(), 259, oem_.get()), 2);
    EXPECT_EQ(GetTrayMediaType(Cap(), 4242, oem_.get()), 0);
    EXPECT_EQ(GetTrayInfoIndex(Cap(), 7, oem_.get()), 10);
}

TEST_F(CorrectionsTest, AutomaticTrayMediaAndTheTrayTablesAutomaticId) {
    PTINFO autoTray = oem_->PTInfoAuto;
    autoTray.nPaperType2 = 11;
    oem_->PTInfoAuto = autoTray;
    oem_->nMediaType = 4;
    PTINFO seven = oem_->PTInfoEach[3];
    seven.nValue = 7;
    seven.nPaperType2 = 5;
    oem_->PTInfoEach[3] = seven;
    struct Case {
        const char* what;
        INT detail;  // MediaTypeDetail
        WORD autoId; // id of the tray-name row InTrayAuto
        INT tray;
        INT media;
        INT index;
    } cases[] = {
        {"the automatic tray without the detailed media type", 0, 7, 7, 4, 10},
        {"the automatic tray with the detailed media type", 1, 7, 7, 11, 10},
        {"the current tray when it is the automatic one", 1, 7, 0x7FFF, 11, 10},
        {"a description that gives the automatic tray id 9", 1, 9, 9, 11, 10},
        {"then 7 is a tray like any other", 1, 9, 7, 5, 3},
    };
    for (const Case& c : cases) {
        Cap()->Feature.fgMediaTypeDetail = c.detail;
        CmnDevCap_SetTrayTableEntry("InTrayAuto", c.autoId, nullptr);
        oem_->nDefaultSource = 7;
        EXPECT_EQ(GetTrayMediaType(Cap(), c.tray, oem_.get()), c.media) << c.what;
        EXPECT_EQ(GetTrayInfoIndex(Cap(), c.tray, oem_.get()), c.index) << c.what;
    }
    CmnDevCap_ResetTrayTable();
}

TEST_F(CorrectionsTest, BindingEdgeOfAPrinterBooklet) {
    // A4 has a feed code: its automatic edge is the top one on a portrait sheet, the left one on a landscape
    // sheet. A booklet that the printer imposes (BookletPrint exactly 1) always takes the automatic edge.
    struct Case {
        const char* what;
        INT booklet; // BookletPrint
        BYTE nDuplex;
        BYTE orientation;
        BYTE binding;
        INT edge;
    } cases[] = {
        {"a chosen edge on a two-sided sheet stays", 1, 2, 1, 16, 16},
        {"a printer booklet of a portrait document lies on a landscape sheet", 1, 3, 1, 16, 15},
        {"a printer booklet of a landscape document", 1, 4, 2, 16, 17},
        {"a driver booklet keeps the chosen edge", 0, 3, 1, 16, 16},
        {"BookletPrint other than 1 keeps the chosen edge", 2, 3, 1, 16, 16},
        {"the automatic edge without a booklet", 1, 2, 1, 14, 17},
    };
    for (const Case& c : cases) {
        Cap()->Feature.fgBookletPrint = c.booklet;
        oem_->nDuplex = c.nDuplex;
        oem_->nOrientation = c.orientation;
        oem_->nBinding = c.binding;
        EXPECT_EQ(GetBindingEdge(Cap(), c.orientation, oem_.get()), c.edge) << c.what;
    }
}

} // namespace
