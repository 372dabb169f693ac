// The page-list parser: every result code from typed lists, the normalised texts, the overlap texts, the
// limits, the kind and tray classes of the tab-paper setting, the capacity cut, and allocation failures that
// must leave the caller's text and the memory as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <winplat/hooks.hpp>

#include "pages/pagelist.h"
#include "pagelist_fuzz.hpp"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

struct Outcome {
    INT code;
    std::u16string text;      // the buffer after the call
    std::u16string conflicts; // the overlap text, empty for none
};

Outcome Normalize(const std::u16string& typed, DWORD capacity = 512, DWORD maxPage = 9999,
                  DWORD maxCount = 30) {
    std::u16string buffer(capacity > typed.size() + 1 ? capacity : typed.size() + 1, u'\0');
    std::copy(typed.begin(), typed.end(), buffer.begin());
    PageList_SetMaxPage(maxPage);
    PageList_SetMaxCount(maxCount);
    LPWSTR conflicts = reinterpret_cast<LPWSTR>(1);
    Outcome o;
    o.code = PageList_Normalize(buffer.data(), capacity, 0, 0x7FFF, &conflicts);
    o.text = std::u16string(buffer.c_str());
    if (conflicts) {
        o.conflicts = std::u16string(conflicts);
        GlobalFree(conflicts);
    }
    PageList_SetMaxPage(9999);
    PageList_SetMaxCount(9999);
    return o;
}

TEST(PageList, EveryEdgeCaseGivesItsCodeTextAndConflicts) {
    const struct {
        const char16_t* typed;
        INT code;
        const char16_t* text; // null: the text stays as typed
        const char16_t* conflicts;
        DWORD maxCount;
    } cases[] = {
        {u"6-10,4,2", 0, u"2,4,6-10", u"", 30},
        {u"10-6,2", 0, u"2,6-10", u"", 30},
        {u"1-3,4", 0, u"1-4", u"", 30},
        {u"3,4,5", 0, u"3-5", u"", 30},
        {u"3,1,2", 0, u"1-3", u"", 30},
        {u"10-6", 0, u"6-10", u"", 30},
        {u"1,2,", 0, u"1-2", u"", 30},
        {u"1-3,4-5,6", 0, u"1-6", u"", 30},
        {u"9999", 0, u"9999", u"", 30},
        {u"1-3,2", 5, nullptr, u"2", 30},
        {u"1-3,3", 5, nullptr, u"3", 30},
        {u"1,1", 5, nullptr, u"1", 30},
        {u"1-5,3-8,7-10", 5, nullptr, u"3-5,7-8", 30},
        {u"1-20,15-35", 5, nullptr, u"15-20", 30},
        {u"0", 7, nullptr, u"", 30},
        {u"05", 7, nullptr, u"", 30},
        {u"1-0", 7, nullptr, u"", 30},
        {u"-5", 8, nullptr, u"", 30},
        {u"5-", 8, nullptr, u"", 30},
        {u"-", 8, nullptr, u"", 30},
        {u"1 2", 9, nullptr, u"", 30},
        {u"1;2", 9, nullptr, u"", 30},
        {u"a", 9, nullptr, u"", 30},
        {u"1,2,x", 9, nullptr, u"", 30},
        {u",1", 10, nullptr, u"", 30},
        {u"1,,2", 10, nullptr, u"", 30},
        {u",", 10, nullptr, u"", 30},
        {u"1-2-3", 11, nullptr, u"", 30},
        {u"5-6-7", 11, nullptr, u"", 30},
        {u"1--2", 11, nullptr, u"", 30},
        {u"10000", 6, nullptr, u"", 30},
        {u"1-10000", 6, nullptr, u"", 30},
        {u"12345678901", 6, nullptr, u"", 30},
        // 2^32 + 1 would wrap to 1 in 32 bits; it is a page past every limit.
        {u"4294967297", 6, nullptr, u"", 30},
        {u"1-30", 0, u"1-30", u"", 30},
        {u"1-31", 12, nullptr, u"", 30},
        {u"1-20,25-35", 12, nullptr, u"", 30},
        {u"1-51", 12, nullptr, u"", 50},
        {u"1-9999", 0, u"1-9999", u"", 9999},
        {u"", 2, nullptr, u"", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        const Outcome o = Normalize(c.typed, 512, 9999, c.maxCount);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.text, c.text ? std::u16string(c.text) : std::u16string(c.typed));
        EXPECT_EQ(o.conflicts, c.conflicts);
    }
}

TEST(PageList, ANormalisedTextLongerThanTheCapacityIsCut) {
    const Outcome o = Normalize(u"1,3,5,7,9,11", 8);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.text, u"1,3,5,7");
}

TEST(PageList, BadArgumentsAndTheSmallParts) {
    WCHAR text[8] = u"1";
    LPWSTR conflicts = nullptr;
    EXPECT_EQ(PageList_Normalize(nullptr, 8, 0, 0, &conflicts), 2);
    EXPECT_EQ(PageList_Normalize(text, 0, 0, 0, &conflicts), 2);
    EXPECT_EQ(PageList_Normalize(text, 8, 0, 0, nullptr), 2);
    EXPECT_EQ(PageList_CheckChars(nullptr, u"1"), 2);
    EXPECT_EQ(PageList_CheckChars(u"", u"1"), 8);
    EXPECT_EQ(PageList_CheckNumber(u"1,"), 10);
    EXPECT_EQ(PageList_CheckNumber(u"1-"), 11);
    EXPECT_EQ(PageList_CheckNumber(u"1x"), 9);
    EXPECT_EQ(PageList_CheckNumber(u"012"), 7);
    EXPECT_EQ(PageList_Sort(nullptr, 1), 2);
    PAGERANGE one{};
    EXPECT_EQ(PageList_Sort(&one, 0), 2);
    LPWSTR out = nullptr;
    EXPECT_EQ(PageList_Format(&one, 0, &out), 2);
    PPAGERANGE list = nullptr;
    DWORD count = 7;
    EXPECT_EQ(PageList_Parse(u"", 0, 0, FALSE, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 7u) << "an empty text leaves the outputs alone";
    EXPECT_EQ(PageList_Parse(u"1,2", 0, 0, TRUE, &list, &count), 13);
    EXPECT_EQ(PageList_Parse(u"1-2", 0, 0, TRUE, &list, &count), 13);
    ASSERT_EQ(PageList_Parse(u"7", 3, 1001, TRUE, &list, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(list[0].dwFirst, 7u);
    EXPECT_EQ(list[0].dwKind, 3u);
    EXPECT_EQ(list[0].dwTray, 1001u);
    EXPECT_EQ(list[0].dwSingleOnly, 1u);
    GlobalFree(list);
}

// Two lists of different kinds or trays: with the tab-paper setting 0 to 2 only ranges of the same kind class
// and tray class conflict; another value makes every overlap a conflict.
TEST(PageList, TwoListsThroughTheJoinedCheckFollowTheKindAndTrayClasses) {
    auto cmn = std::make_unique<CMNDCDATA>();
    memset(cmn.get(), 0, sizeof(CMNDCDATA));
    CmnDevCap_ResetTrayTable();
    const struct {
        INT tabSetting;
        DWORD kindA, trayA, kindB, trayB;
        INT code;
    } cases[] = {
        {2, 0, 0x7FFF, 0, 0x7FFF, 5}, // the Layout page's own kind and tray: every overlap
        {2, 1, 0x7FFF, 2, 0x7FFF, 5}, // kinds 1 and 2 share class 2
        {2, 0, 0x7FFF, 1, 0x7FFF, 0}, // classes 1 and 2
        {2, 4, 1, 1, 1, 0},           // class 3 against 2
        {2, 1, 1001, 1, 1002, 5},     // both inserter trays: class 2
        {2, 1, 1001, 1, 1, 0},        // inserter against another tray
        {1, 1, 1001, 1, 1, 0},        {3, 0, 1001, 4, 1, 5}, // outside 0 to 2: any overlap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabSetting * 1000 + c.kindA * 100 + c.kindB);
        cmn->Feature.nPPS_TabPaperSetting = c.tabSetting;
        SetCmnDcData(cmn.get());
        const PAGERANGE a[] = {{1, 5, c.kindA, c.trayA, 0}};
        const PAGERANGE b[] = {{4, 8, c.kindB, c.trayB, 0}, {20, 21, c.kindB, c.trayB, 0}};
        const PAGERANGE* lists[] = {a, b};
        const DWORD counts[] = {1, 2};
        PPAGERANGE out = nullptr;
        DWORD nOut = 0;
        PageList_SetMaxCount(9999);
        EXPECT_EQ(PageList_CheckLists(lists, counts, 2, &out, &nOut), c.code);
        if (c.code == 5) {
            ASSERT_EQ(nOut, 1u);
            EXPECT_EQ(out[0].dwFirst, 4u);
            EXPECT_EQ(out[0].dwLast, 5u);
            GlobalFree(out);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    // Without overlaps the pages of both lists count together against the limit: 5 + 5 + 2 = 12.
    cmn->Feature.nPPS_TabPaperSetting = 2;
    const PAGERANGE a[] = {{1, 5, 0, 0x7FFF, 0}};
    const PAGERANGE b[] = {{6, 10, 1, 0x7FFF, 0}, {20, 21, 1, 0x7FFF, 0}};
    const PAGERANGE* lists[] = {a, b};
    const DWORD counts[] = {1, 2};
    PPAGERANGE out = nullptr;
    DWORD nOut = 0;
    PageList_SetMaxCount(11);
    EXPECT_EQ(PageList_CheckLists(lists, counts, 2, &out, &nOut), 12);
    PageList_SetMaxCount(12);
    EXPECT_EQ(PageList_CheckLists(lists, counts, 2, &out, &nOut), 0);
    PageList_SetMaxCount(9999);
    SetCmnDcData(nullptr);
}

// Each allocation made by a normalisation fails in turn: 4, the typed text unchanged, nothing left behind.
TEST(PageList, EachAllocationFailingInTurnGivesFourAndLeavesNothing) {
    for (const char16_t* typed : {u"10-6,2,4", u"1-3,3,5-7,6"}) {
        SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
        int failed = 0;
        for (int n = 0;; n++) {
            int seen = 0;
            bool hit = false;
            winplat::SetAllocationFailureHook([&](const char* api, size_t) {
                if (std::string(api) != "GlobalAlloc")
                    return false;
                if (seen++ == n) {
                    hit = true;
                    return true;
                }
                return false;
            });
            const size_t before = winplat::LiveMemoryBlockCount();
            WCHAR buffer[64] = {};
            std::char_traits<char16_t>::copy(buffer, typed, std::char_traits<char16_t>::length(typed));
            LPWSTR conflicts = nullptr;
            const INT code = PageList_Normalize(buffer, 64, 0, 0x7FFF, &conflicts);
            winplat::SetAllocationFailureHook({});
            if (!hit) {
                if (conflicts)
                    GlobalFree(conflicts);
                break;
            }
            failed++;
            EXPECT_EQ(code, 4) << "allocation " << n;
            EXPECT_EQ(std::u16string(buffer), std::u16string(typed)) << "allocation " << n;
            EXPECT_EQ(conflicts, nullptr);
            EXPECT_EQ(winplat::LiveMemoryBlockCount(), before) << "allocation " << n;
        }
        EXPECT_GT(failed, 5);
    }
}

// The kept inputs of the fuzz target and every shorter cut of them; the target aborts on a broken promise.
TEST(PageListFuzzReplay, TheKeptInputsAndTheirCutsKeepThePromises) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UIF_PAGELIST_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t cut = data.size(); cut > 0; cut--)
            EXPECT_EQ(PageListFuzzOne(data.data(), cut), 0) << entry.path();
        files++;
    }
    EXPECT_GT(files, 5u);
}

} // namespace
