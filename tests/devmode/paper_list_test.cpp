// Paper ids, output paper, the combined half-sheet and the N-up classifications over the Q8450N description
// (A4's half-sheet is A5, A3's is A4, A6 names none).
#include <gtest/gtest.h>

#include <devmode.h>

#include "devmode_support.hpp"

#include <testkit/fixture.hpp>

namespace {

// Checks the lookups that turn paper ids and settings into sheet sizes, combined half-sheets, N-up
// classes and paper list entries. Each test starts with a loaded Q8450N description and default
// settings, changes the few fields a lookup reads and calls it directly. Some calls receive the
// description through Cap(); the list functions get null instead and still answer from it. Sizes
// are in tenths of a millimetre.
class PaperListTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
        oem_ = devmodetest::DefaultOemDev();
    }
    PCMNDCDATA Cap() { return q_->Cap(); }
    std::unique_ptr<devmodetest::Q8450N> q_;
    std::unique_ptr<OEMDEV> oem_;
};

TEST_F(PaperListTest, DoubledAndOutputPaper) {
    EXPECT_EQ(GetDoubledPaper(Cap(), 9), 8) << "A4 is A3's half-sheet";
    EXPECT_EQ(GetDoubledPaper(Cap(), 11), 9);
    EXPECT_EQ(GetDoubledPaper(Cap(), 8), 0) << "no paper names A3 as its half";
    EXPECT_EQ(GetDoubledPaper(Cap(), 99), 0);
    // User and special ids have no entry to double and come back unchanged, unlike A3 or an
    // unknown id, which give 0.
    for (SHORT id : {SHORT(256), SHORT(512), SHORT(522), SHORT(0x1003)})
        EXPECT_EQ(GetDoubledPaper(Cap(), id), static_cast<WORD>(id));
    struct Case {
        SHORT doc;
        SHORT out;
        SHORT result;
    } cases[] = {{9, 356, 9}, {9, 357, 9}, {9, 358, 8}, {8, 358, 8}, {9, 12, 12}, {256, 358, 256}};
    // 356 and 357 keep the document paper, while 358 asks for the paper twice its size. A4 becomes
    // A3, but A3 has no double and stays 8. An ordinary id such as 12 is taken as it is.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveOutPaperSize(Cap(), c.doc, c.out), c.result) << c.doc << "/" << c.out;
}

TEST_F(PaperListTest, OutputPaperDimension) {
    LONG size[2] = {};
    SHORTSIZE user = {2100, 2970};
    oem_->sizInUserDefPaperMM = user;
    oem_->nPaperSize = 256;
    oem_->nOutPaperSize = 358;
    ASSERT_TRUE(GetOutPaperDimension(Cap(), oem_.get(), size));
    // Doubling a user size puts two sheets side by side along their long edges: the length 2970
    // becomes the width, and twice 2100 gives the length 4200.
    EXPECT_EQ(size[0], 2970);
    EXPECT_EQ(size[1], 4200);
    oem_->nPaperSize = 9;
    ASSERT_TRUE(GetOutPaperDimension(Cap(), oem_.get(), size));
    EXPECT_EQ(size[0], 2970) << "A3, the paper twice A4";
    EXPECT_EQ(size[1], 4200);
    SHORTSIZE own = {1000, 1500};
    oem_->sizOutPaper = own;
    // For this id the size is taken from sizOutPaper, not from the paper list.
    oem_->nOutPaperSize = 0x1002;
    ASSERT_TRUE(GetOutPaperDimension(Cap(), oem_.get(), size));
    EXPECT_EQ(size[0], 1000);
    oem_->nOutPaperSize = 99;
    EXPECT_FALSE(GetOutPaperDimension(Cap(), oem_.get(), size));
}

TEST_F(PaperListTest, CombinedHalfSheet) {
    LPCSTR key = nullptr;
    INT id = -1;
    HALFSHEETINFO info;
    LPCSTR cmd = nullptr;
    // With layout, bMusenToji and duplex all at these values no half-sheet is in use, and the call
    // reports failure.
    oem_->bLayout = 0;
    oem_->bMusenToji = 0;
    oem_->nDuplex = 1;
    EXPECT_FALSE(GetCombinedSheetInfo(Cap(), oem_.get(), &key, &id, &info, &cmd));
    oem_->bLayout = 1;
    oem_->nPaperSize = 8;
    oem_->nOutPaperSize = 357;
    // The output is A3 itself, so the half-sheet is A4 and every output argument is filled.
    ASSERT_TRUE(GetCombinedSheetInfo(Cap(), oem_.get(), &key, &id, &info, &cmd));
    EXPECT_STREQ(key, "A4");
    EXPECT_EQ(id, 9);
    EXPECT_EQ(info.nWidth, 2100);
    EXPECT_EQ(info.nLength, 2970);
    EXPECT_STREQ(cmd, "A4");
    EXPECT_EQ(info.rcPaperMargin.left, 42u);
    EXPECT_EQ(info.aResMargin[1].dwResolution, 1200u);
    oem_->nPaperSize = 70; // A6 has no half-sheet
    EXPECT_FALSE(GetCombinedSheetInfo(Cap(), oem_.get(), &key, &id, &info, &cmd));
    // Failure also resets the key and the id, so the A4 answer from the call before cannot be
    // mistaken for a new one.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(id, 0);
    // A user-size output sheet: half its length across its width, whatever the orientation.
    oem_->nOutPaperSize = 256;
    SHORTSIZE sheet = {2970, 4200};
    oem_->sizOutPaper = sheet;
    ASSERT_TRUE(GetCombinedSheetInfo(Cap(), oem_.get(), &key, &id, &info, &cmd));
    EXPECT_EQ(info.nWidth, 2100);
    EXPECT_EQ(info.nLength, 2970);
    EXPECT_EQ(id, 256);
    SHORTSIZE wide = {4200, 2970};
    oem_->sizOutPaper = wide;
    ASSERT_TRUE(GetCombinedSheetInfo(Cap(), oem_.get(), &key, &id, &info, &cmd));
    // Half of the length 2970 is 1485 and the width 4200 becomes the length. The sides are not
    // swapped to make the sheet portrait.
    EXPECT_EQ(info.nWidth, 1485);
    EXPECT_EQ(info.nLength, 4200);
}

TEST_F(PaperListTest, NupClassifications) {
    struct Case {
        BYTE bNup;
        BYTE nNup;
        BYTE orientation;
        INT landscape;
        INT style;
        INT tiles;
    } cases[] = {
        {0, 1, 1, 0, -1, 1}, {1, 1, 1, 1, 0, 1},  {1, 1, 2, 0, 1, 1},   {1, 2, 1, 0, 2, 1},
        {1, 3, 1, 1, 2, 1},  {1, 5, 2, 1, 2, 1},  {1, 6, 1, -1, -1, 1}, {1, 7, 1, 0, -1, 2},
        {1, 8, 2, 1, -1, 3}, {0, 8, 1, 0, -1, 3}, {1, 9, 1, 0, -1, 4},
    };
    // A style or orientation of -1 means that no class applies. The tile count follows nNup even
    // when bNup is 0, as the row {0, 8} with 3 tiles shows.
    for (const Case& c : cases) {
        oem_->bNup = c.bNup;
        oem_->nNup = c.nNup;
        oem_->nOrientation = c.orientation;
        EXPECT_EQ(IsLandscapeSheet(oem_.get()), c.landscape) << int(c.bNup) << "/" << int(c.nNup);
        EXPECT_EQ(GetNupStyleKind(oem_.get()), c.style) << int(c.bNup) << "/" << int(c.nNup);
        EXPECT_EQ(GetPosterTiles(oem_.get()), c.tiles) << int(c.nNup);
    }
}

TEST_F(PaperListTest, TheListWithoutAPrinter) {
    oem_->hPrinter = nullptr;
    EXPECT_EQ(GetPaperListCount(nullptr, oem_.get(), nullptr, nullptr, nullptr), 16);
    EXPECT_EQ(GetPaperListId(nullptr, oem_.get(), nullptr, nullptr, 15, nullptr), 256);
    oem_->nPaperSize = 11;
    // The list has indexes 0 to 15. Index 16, one past the end, stands for the record's current
    // paper, here 11.
    EXPECT_EQ(GetPaperListId(nullptr, oem_.get(), nullptr, nullptr, 16, nullptr), 11);
    EXPECT_EQ(FindPaperListIndex(nullptr, oem_.get(), nullptr, nullptr, 1), 8);
    EXPECT_EQ(FindPaperListIndex(nullptr, oem_.get(), nullptr, nullptr, 512), -1);
    LONG margins[4] = {};
    ASSERT_TRUE(GetPaperListMargins(nullptr, oem_.get(), nullptr, 16, margins));
    CMNDCMARGIN user = Cap()->rcUserPaperMargin;
    EXPECT_EQ(margins[0], static_cast<LONG>(user.left));
    WCHAR name[8];
    // The room of 8 units includes the terminator, so 7 characters of the name remain.
    ASSERT_TRUE(GetPaperListName(nullptr, oem_.get(), nullptr, nullptr, 11, name, 8, nullptr));
    EXPECT_EQ(std::u16string(name), u"Envelop") << "cut to the room";
}

} // namespace
