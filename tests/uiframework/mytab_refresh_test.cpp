// The refresh every page runs after a change, and the hosted controls' help topics.
#include <gtest/gtest.h>

#include <vector>

#include "framework/uimytabchild.h"
#include "framework/uimytabpage.h"
#include "mytab_store_fixture.hpp"

namespace {

// Tests two independent helpers: the page refresh, on the finishing tables that the sheet fixture
// loads, and the help topic lookup, on small local tables. The refresh test sets the disabled mark
// on each staple and punch row itself, so that a cleared mark shows the work of the call under
// test.
class MyTabRefreshTest : public mytabtest::MyTabSheetTest {};

TEST_F(MyTabRefreshTest, TheRefreshClearsTheNotAvailableMarksOfEveryStapleAndPunchOption) {
    PCMNDCDATA cmn = GetCmnDcData();
    ASSERT_NE(cmn, nullptr);
    std::vector<PCMNDCFINISHOPTION> rows;
    // Either table may be null, and each ends at a row with an empty key.
    for (PCMNDCFINISHOPTION table : {cmn->pStaple, cmn->pHolePunch})
        for (PCMNDCFINISHOPTION p = table; p != nullptr && p->head.szKey[0] != 0; ++p)
            rows.push_back(p);
    ASSERT_GE(rows.size(), 2u) << "the model offers staples and punches";
    for (PCMNDCFINISHOPTION p : rows)
        p->head.dwDisabled = 1;
    HWND page =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(MyTabRefreshPage(page, Ctx(), 100, FALSE, FALSE, 0), 1);
    for (PCMNDCFINISHOPTION p : rows)
        EXPECT_EQ(p->head.dwDisabled, 0u) << p->head.szKey;
    // While My Tab refreshes itself the marks stay.
    rows[0]->head.dwDisabled = 1;
    state_.dwFlags |= MYTAB_FLAG_CMDREFRESH;
    EXPECT_EQ(MyTabRefreshPage(page, Ctx(), 100, FALSE, FALSE, 0), 1);
    EXPECT_EQ(rows[0]->head.dwDisabled, 1u);
    state_.dwFlags &= ~MYTAB_FLAG_CMDREFRESH;
    DestroyWindow(page);
}

TEST(MyTabLookupHelpId, TheFirstTableThatListsTheIdGivesItsTopic) {
    // The tables hold pairs of id and topic, ended by 0. Id 1021 stands in both, and the earlier
    // table wins with 1101 over 2100; the null table in front is skipped, and an id found nowhere
    // gets -1.
    const DWORD basics[] = {1020, 1100, 1021, 1101, 0};
    const DWORD layout[] = {1021, 2100, 1779, 2101, 0};
    const DWORD* tables[] = {nullptr, basics, layout};
    struct Case {
        INT id;
        DWORD topic;
    } cases[] = {{1020, 1100}, {1021, 1101}, {1779, 2101}, {1500, static_cast<DWORD>(-1)}};
    for (const Case& c : cases) {
        DWORD pair[2] = {7, 7};
        MyTabLookupHelpId(pair, tables, 3, c.id);
        EXPECT_EQ(pair[0], static_cast<DWORD>(c.id));
        EXPECT_EQ(pair[1], c.topic) << c.id;
    }
    DWORD pair[2] = {7, 7};
    MyTabLookupHelpId(pair, nullptr, 0, 1020);
    EXPECT_EQ(pair[1], static_cast<DWORD>(-1));
}

} // namespace
