// Limits of user-defined paper sizes.
#include "settings_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Releases records that came from Load_CmnDevCap. The records built by Ranges are plain heap
// objects and use the default deleter instead.
struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};

struct Pair {
    DWORD w, l;
};

// Unpacks the packed limit and checks its halves separately, so a failure shows which dimension is
// wrong; the label tells apart the several calls in one test.
void ExpectPair(ULONGLONG pair, Pair expected, const char* what) {
    EXPECT_EQ(USERPAPER_WIDTH(pair), expected.w) << what;
    EXPECT_EQ(USERPAPER_LENGTH(pair), expected.l) << what;
}

// Ranges typed from data/q8450n/WDRX7T_D.xpds: UserPaper 900..3200 x 1480..4570, UserLongLengthPaper
// 2100..3200 x 4571..12000, UserLargePaper 900..3300 x 1480..4880, both features "Enable", and the global
// extents of the UserPaper paper entry: width 900..3200, length 1480..12000.
TEST(UserPaperLimits, Q8450NDescription) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    std::unique_ptr<CMNDCDATA, CapCloser> cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    // The option table is state shared between tests; clearing it makes the first checks
    // independent of any table registered earlier.
    SetUserPaperOptionTable(nullptr);
    ULONGLONG lo = 0, hi = 0;
    // The full limits span the normal and the long range: the minima come from the normal one (900
    // x 1480) and the greatest length, 12000, from the long one.
    ASSERT_TRUE(GetUserPaperFullLimits(cap.get(), &lo, &hi));
    ExpectPair(lo, {900, 1480}, "full min");
    ExpectPair(hi, {3200, 12000}, "full max");
    ASSERT_TRUE(GetUserPaperLimits(nullptr, cap.get(), &lo, &hi));
    ExpectPair(lo, {900, 1480}, "min");
    ExpectPair(hi, {3200, 12000}, "max");
    ASSERT_TRUE(GetUserPaperLargeLimits(nullptr, cap.get(), &lo, &hi));
    ExpectPair(lo, {900, 1480}, "large min");
    ExpectPair(hi, {3200, 12000}, "large max (the global width wins over 3300)");
    // Only the normal range counts here: 4570, not the 12000 that long paper allows.
    EXPECT_EQ(GetUserPaperMaxLength(nullptr, cap.get()), 4570u);

    // The description's own OpA3Unit (item 9: DisOpA3Unit, EnaOpA3Unit; installed by default).
    PDEVOPTITEM table = CreateDeviceOptionTable(file.get(), cap.get(), 0);
    ASSERT_NE(table, nullptr);
    ASSERT_STREQ(table[9].szKey, "OpA3Unit");
    // Option indexes in a DEVOPTION are looked up through the registered table, so it has to be
    // registered before the calls that pass one.
    SetUserPaperOptionTable(table);
    DEVOPTION d;
    ResetDevOption(&d);
    // The defaults fill the index array and the return value becomes the number of valid entries
    // in it.
    d.nOptionCount = GetDeviceOptionDefaults(d.nOptionIndex);
    EXPECT_EQ(GetUserPaperMaxLength(&d, cap.get()), 4570u);
    // Index 0 selects DisOpA3Unit, the unit not installed, which lowers the maximum length from
    // 4570 to 3556.
    d.nOptionIndex[9] = 0;
    EXPECT_EQ(GetUserPaperMaxLength(&d, cap.get()), 3556u);
    // Unregister before deleting, or the shared pointer would refer to freed memory.
    SetUserPaperOptionTable(nullptr);
    DeleteDeviceOptionTable(table);

    struct Case {
        DWORD w, l;
        INT kind;
    };
    // The sizes sit on or just past the range edges. 1000 x 4700 is too narrow for long paper and
    // too long for normal, so only large takes it (3); 1000 x 5000 passes large's 4880 as well.
    // 3300 x 1500 fits the large range but exceeds the global width of 3200, so it is 0.
    const Case cases[] = {{2100, 2970, 1},  {900, 1480, 1},   {3200, 4570, 1}, {2100, 4571, 2},
                          {3200, 12000, 2}, {1000, 4700, 3},  {899, 2970, 0},  {3201, 2970, 0},
                          {3300, 1500, 0},  {2100, 12001, 0}, {1000, 5000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetUserPaperKind(cap.get(), c.w, c.l), c.kind) << c.w << " x " << c.l;
}

// Builds a record by hand with three overlapping ranges, so that each rule can be tested apart
// from the shipped description. The two flags switch the long and large ranges on; their numbers
// are filled in either way, which shows that a disabled range is ignored.
std::unique_ptr<CMNDCDATA> Ranges(BOOL bLong, BOOL bLarge) {
    auto p = std::make_unique<CMNDCDATA>();
    // Zeroing the record gives the fields not set below a known value.
    std::memset(p.get(), 0, sizeof(CMNDCDATA));
    p->Feature.fgUseLongLengthPaper = bLong;
    p->Feature.fgUseLargeCustomPaper = bLarge;
    p->nUserPaper_WidthMin = 1000;
    p->nUserPaper_WidthMax = 3000;
    p->nUserPaper_LengthMin = 1500;
    p->nUserPaper_LengthMax = 4500;
    p->nUserLongLengthPaper_WidthMin = 2000;
    p->nUserLongLengthPaper_WidthMax = 3100;
    p->nUserLongLengthPaper_LengthMin = 4000;
    p->nUserLongLengthPaper_LengthMax = 9000;
    p->nUserLargePaper_WidthMin = 800;
    p->nUserLargePaper_WidthMax = 3300;
    p->nUserLargePaper_LengthMin = 1200;
    p->nUserLargePaper_LengthMax = 5000;
    // These extents are wider than every range, so they have no effect until a test narrows them.
    p->nUserPaperMinWidth = 0;
    p->nUserPaperMaxWidth = 100000;
    p->nUserPaperMinLength = 0;
    p->nUserPaperMaxLength = 100000;
    return p;
}

TEST(UserPaperLimits, RangesWidenByFeatureAndTheExtentsBound) {
    struct Case {
        BOOL bLong, bLarge;
        Pair fullMin, fullMax, largeMin, largeMax;
    };
    // Long paper raises the maxima only, since its minima (2000 x 4000) lie above the normal ones.
    // Large paper affects only the large limits. With both on, the large maximum takes each
    // dimension from a different range: width 3300 from large, length 9000 from long.
    const Case cases[] = {
        {FALSE, FALSE, {1000, 1500}, {3000, 4500}, {1000, 1500}, {3000, 4500}},
        {TRUE, FALSE, {1000, 1500}, {3100, 9000}, {1000, 1500}, {3100, 9000}},
        {FALSE, TRUE, {1000, 1500}, {3000, 4500}, {800, 1200}, {3300, 5000}},
        {TRUE, TRUE, {1000, 1500}, {3100, 9000}, {800, 1200}, {3300, 9000}},
    };
    SetUserPaperOptionTable(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bLong) + std::to_string(c.bLarge));
        auto cap = Ranges(c.bLong, c.bLarge);
        ULONGLONG lo = 0, hi = 0;
        ASSERT_TRUE(GetUserPaperFullLimits(cap.get(), &lo, &hi));
        ExpectPair(lo, c.fullMin, "full min");
        ExpectPair(hi, c.fullMax, "full max");
        ASSERT_TRUE(GetUserPaperLargeLimits(nullptr, cap.get(), &lo, &hi));
        ExpectPair(lo, c.largeMin, "large min");
        ExpectPair(hi, c.largeMax, "large max");
    }
    // Extents narrower than every range win in both directions.
    auto cap = Ranges(TRUE, TRUE);
    // Unbounded, these limits would be 800 x 1200 to 3300 x 9000, so each of the four extents has
    // to cut something off.
    cap->nUserPaperMinWidth = 1100;
    cap->nUserPaperMaxWidth = 2900;
    cap->nUserPaperMinLength = 1600;
    cap->nUserPaperMaxLength = 4000;
    ULONGLONG lo = 0, hi = 0;
    ASSERT_TRUE(GetUserPaperLargeLimits(nullptr, cap.get(), &lo, &hi));
    ExpectPair(lo, {1100, 1600}, "bounded min");
    ExpectPair(hi, {2900, 4000}, "bounded max");
    // Null outputs are skipped; a null record fails.
    EXPECT_TRUE(GetUserPaperLimits(nullptr, cap.get(), nullptr, &hi));
    EXPECT_TRUE(GetUserPaperLimits(nullptr, cap.get(), &lo, nullptr));
    EXPECT_FALSE(GetUserPaperLimits(nullptr, nullptr, &lo, &hi));
    EXPECT_FALSE(GetUserPaperFullLimits(nullptr, &lo, &hi));
    EXPECT_EQ(GetUserPaperKind(nullptr, 2000, 2000), 0);
}

TEST(UserPaperLimits, KindPrefersLongThenNormalOverLarge) {
    struct Case {
        BOOL bLong, bLarge;
        DWORD w, l;
        INT kind;
    };
    // 2500 x 4200 lies in all three ranges, so the answer depends on the order of preference: 2
    // with long paper on, 1 once it is off.
    const Case cases[] = {
        {TRUE, TRUE, 2500, 4200, 2},  // normal and long: long
        {TRUE, TRUE, 2500, 3000, 1},  // normal and large: normal
        {TRUE, TRUE, 900, 1300, 3},   // large only
        {TRUE, TRUE, 3050, 8000, 2},  // long only
        {FALSE, TRUE, 2500, 4200, 1}, // long range off
        {FALSE, FALSE, 900, 1300, 0}, // large range off
        {TRUE, TRUE, 3400, 3000, 0},  // in no range
    };
    for (const Case& c : cases) {
        auto cap = Ranges(c.bLong, c.bLarge);
        EXPECT_EQ(GetUserPaperKind(cap.get(), c.w, c.l), c.kind) << c.w << " x " << c.l;
    }
    auto cap = Ranges(TRUE, TRUE);
    // With the wide extents this size is kind 2; a maximum length of 4100 rejects it although
    // three ranges contain it.
    cap->nUserPaperMaxLength = 4100;
    EXPECT_EQ(GetUserPaperKind(cap.get(), 2500, 4200), 0); // outside the extents
}

// An option table with OpA3Unit at position 1: {EnaOpA3Unit, DisOpA3Unit}.
struct A3Table {
    // The items point into these vectors, so the lists must not be resized after construction, and
    // the object must outlive any use of the registered table.
    std::vector<OPTLISTITEM> other, a3;
    std::vector<DEVOPTITEM> items;
    // The two keys are parameters so that a test can misspell either one and see whether the
    // option is still recognised.
    A3Table(const char* itemKey, const char* disKey) {
        other.resize(2);
        // Two values are filled in and a zeroed entry follows them; the item array is laid out the
        // same way.
        a3.resize(3);
        std::memset(other.data(), 0, other.size() * sizeof(OPTLISTITEM));
        std::memset(a3.data(), 0, a3.size() * sizeof(OPTLISTITEM));
        std::strcpy(other[0].szKey, "OpLCT_None");
        std::strcpy(a3[0].szKey, "EnaOpA3Unit");
        std::strcpy(a3[1].szKey, disKey);
        a3[1].nId = 1;
        items.resize(3);
        std::memset(items.data(), 0, items.size() * sizeof(DEVOPTITEM));
        std::strcpy(items[0].szKey, "OpLCT");
        items[0].pValues = other.data();
        std::strcpy(items[1].szKey, itemKey);
        items[1].nIndex = 1;
        items[1].pValues = a3.data();
    }
};

TEST(UserPaperLimits, A3UnitOptionCapsTheLength) {
    struct Case {
        const char* itemKey;
        const char* disKey;
        DWORD count;
        LONG selected;
        DWORD maxLength;
    };
    // The cap of 3556 needs an item key that matches regardless of case, a value key that matches
    // exactly, a count that reaches position 1 and a selection that exists. A count of 1 covers
    // position 0 only, and selections 5 and -1 name no value, so those rows keep 4500.
    const Case cases[] = {
        {"OpA3Unit", "DisOpA3Unit", 2, 1, 3556}, {"opa3unit", "DisOpA3Unit", 2, 1, 3556},
        {"OpA3Unit", "DisOpA3Unit", 2, 0, 4500}, {"OpA3Unit", "DisOpA3Unit", 1, 1, 4500}, // older table
        {"OpA3Unit", "disopa3unit", 2, 1, 4500}, {"OpA3UnitX", "DisOpA3Unit", 2, 1, 4500},
        {"OpA3Unit", "DisOpA3Unit", 2, 5, 4500}, {"OpA3Unit", "DisOpA3Unit", 2, -1, 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemKey) + " " + c.disKey + " " + std::to_string(c.count) + " " +
                     std::to_string(c.selected));
        A3Table t(c.itemKey, c.disKey);
        // Each table dies with its iteration, so the new one is registered before any limit is
        // asked for.
        SetUserPaperOptionTable(t.items.data());
        auto cap = Ranges(FALSE, FALSE);
        cap->nUserPaper_LengthMax = 4500;
        DEVOPTION d;
        ResetDevOption(&d);
        // The count is set by hand after the reset, because it decides whether the index at
        // position 1 is considered at all.
        d.nOptionCount = c.count;
        d.nOptionIndex[1] = c.selected;
        EXPECT_EQ(GetUserPaperMaxLength(&d, cap.get()), c.maxLength);
        ULONGLONG hi = 0;
        // The same cap has to show in the packed limits as in the single maximum length.
        ASSERT_TRUE(GetUserPaperLimits(&d, cap.get(), nullptr, &hi));
        EXPECT_EQ(USERPAPER_LENGTH(hi), c.maxLength);
        // The full limits ignore the option.
        ASSERT_TRUE(GetUserPaperFullLimits(cap.get(), nullptr, &hi));
        EXPECT_EQ(USERPAPER_LENGTH(hi), 4500u);
        EXPECT_EQ(GetUserPaperMaxLength(nullptr, cap.get()), 4500u);
    }
    // With long-length paper the long maximum still widens the capped length.
    A3Table t("OpA3Unit", "DisOpA3Unit");
    // Replaces the pointer to the last iteration's table, which no longer exists.
    SetUserPaperOptionTable(t.items.data());
    auto cap = Ranges(TRUE, FALSE);
    DEVOPTION d;
    ResetDevOption(&d);
    d.nOptionCount = 2;
    d.nOptionIndex[1] = 1;
    ULONGLONG hi = 0;
    ASSERT_TRUE(GetUserPaperLimits(&d, cap.get(), nullptr, &hi));
    // The option lowers only the normal range to 3556; the maximum of 3556 and 9000 is still 9000.
    EXPECT_EQ(USERPAPER_LENGTH(hi), 9000u);
    // The table is a local object, so the shared pointer is cleared before it goes out of scope.
    SetUserPaperOptionTable(nullptr);
}

} // namespace
