// Colour adjustment per object: the current group over every selection and type, the page of each tab by
// the sheet and features, the smoothing row's rule and the balance page's store check (tables written out
// from the rules).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <drvrecords.h>

#include "quality/qadjframe.h"

namespace {

TEST(QAdjFrame, TheCurrentGroupOverSelectionObjectAndType) {
    // [settings][object] for type 1 and type 2; 0 is no group.
    const size_t type1[3][3] = {{3481, 3481, 3481}, {3493, 3505, 0}, {0, 0, 0}};
    const size_t type2[3][3] = {{3481, 3481, 3481}, {3493, 3505, 3519}, {0, 0, 0}};
    auto p = std::make_unique<OEMDEV>();
    memset(p.get(), 0, sizeof(OEMDEV));
    for (int s = 0; s < 3; s++)
        for (int t = 0; t < 3; t++) {
            p->ColorAdjustMFP.nMatchSettings = static_cast<BYTE>(s);
            p->ColorAdjustMFP.nMatchType = static_cast<BYTE>(t);
            EXPECT_EQ(QAdj_CurrentGroupOffset(p.get(), 1), type1[s][t]) << s << t;
            EXPECT_EQ(QAdj_CurrentGroupOffset(p.get(), 2), type2[s][t]) << s << t;
        }
}

TEST(QAdjFrame, ThePageOfEachTab) {
    const struct {
        BOOL core, icc;
        INT type;
        BYTE settings, object;
        INT pages[3]; // tabs 0, 1, 2
    } rows[] = {
        {TRUE, TRUE, 1, 1, 2, {147, 148, 149}},  // the core's sheet: matching, balance, other
        {FALSE, TRUE, 1, 0, 0, {147, 189, 149}}, // ICM profiles in the second tab
        {FALSE, TRUE, 2, 1, 2, {147, 189, 149}},
        {FALSE, TRUE, 1, 1, 2, {189, 162, 189}}, // figures of type 1: the figure page in tab 1
        {FALSE, FALSE, 1, 0, 0, {147, 149, 147}},
    };
    for (const auto& r : rows)
        for (int tab = 0; tab < 3; tab++)
            EXPECT_EQ(QAdj_CurrentPageId(r.core, r.icc, r.type, r.settings, r.object, tab), r.pages[tab])
                << tab;
    EXPECT_FALSE(QAdj_IsTabLayout(FALSE, 1, 2, 1)) << "figures of type 1 without ICM profiles: the frame";
    EXPECT_TRUE(QAdj_IsTabLayout(TRUE, 1, 2, 1));
    EXPECT_TRUE(QAdj_IsTabLayout(FALSE, 1, 2, 2));
    EXPECT_TRUE(QAdj_IsTabLayout(FALSE, 0, 2, 1));
}

TEST(QAdjFrame, TheSmoothingRow) {
    const struct {
        BOOL feature;
        BYTE settings, object;
        INT type;
        BOOL shown;
    } rows[] = {{FALSE, 1, 1, 1, FALSE}, {FALSE, 0, 1, 1, TRUE},  {TRUE, 1, 0, 1, TRUE},
                {FALSE, 1, 2, 1, TRUE},  {FALSE, 1, 2, 2, FALSE}, {FALSE, 1, 0, 2, FALSE}};
    for (const auto& r : rows)
        EXPECT_EQ(QAdj_SmoothingRowShown(r.feature, r.settings, r.object, r.type), r.shown)
            << int(r.settings) << int(r.object) << r.type;
}

TEST(QAdjFrame, TheBalanceCheckReportsTheFirstBadFieldInCyanMagentaYellowBlackOrder) {
    INT field = -1;
    const char16_t* ok[4] = {u"0", u"-9", u"9", u"3"};
    EXPECT_EQ(QAdj_CheckBalanceTexts(ok, &field), 0u);
    const char16_t* yellowBlack[4] = {u"1", u"2", u"12", u"-10"};
    EXPECT_EQ(QAdj_CheckBalanceTexts(yellowBlack, &field), 83u) << "yellow before black";
    EXPECT_EQ(field, 2);
    const char16_t* minus[4] = {u"-", u"1", u"1", u"1"};
    EXPECT_EQ(QAdj_CheckBalanceTexts(minus, &field), 85u) << "a lone minus is no number";
    const char16_t* empty[4] = {u"1", u"", u"1", u"1"};
    EXPECT_EQ(QAdj_CheckBalanceTexts(empty, &field), 84u);
    const char16_t* black[4] = {u"1", u"1", u"1", u"x"};
    EXPECT_EQ(QAdj_CheckBalanceTexts(black, &field), 86u);
}

} // namespace
