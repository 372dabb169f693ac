// The printer's header/footer list converted into the driver's display table and setting rows, on crafted
// lists: the count, the states, the texts within their fields, the date and time keys; the kept inputs of
// the list's fuzz body, and of the detail dialog's on a sheet, are replayed by every build.
#include <gtest/gtest.h>

#include <testkit/fuzz_replay.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "hf_sheet_fuzz.hpp"
#include "hfdevlist_fuzz.hpp"
#include "stamps/hfdevlist.h"

namespace {

constexpr size_t kRow = 145;

// A device entry of 1,000 bytes with its fields at their offsets.
struct Entry {
    std::string state = "On", name, date, time, header, footer;
    std::vector<std::string> hs = {"", "", "", ""}, fs = {"", "", "", ""};
};

std::vector<uint8_t> List(int16_t count, const std::vector<Entry>& entries, size_t size = HFDEV_LIST_SIZE) {
    std::vector<uint8_t> b(HFDEV_LIST_SIZE, 0);
    memcpy(b.data(), &count, 2);
    for (size_t i = 0; i < entries.size() && i < 20; i++) {
        uint8_t* e = b.data() + 4 + 1000 * i;
        auto put = [&](size_t at, size_t width, const std::string& s) {
            memcpy(e + at, s.data(), std::min(width, s.size()));
        };
        const Entry& x = entries[i];
        put(0, 34, x.state);
        put(34, 326, x.name);
        put(360, 32, x.date);
        put(392, 32, x.time);
        put(424, 160, x.header);
        put(712, 160, x.footer);
        for (size_t s = 0; s < 4; s++) {
            put(584 + 32 * s, 32, x.hs[s]);
            put(872 + 32 * s, 32, x.fs[s]);
        }
    }
    b.resize(size);
    return b;
}

std::vector<uint8_t> Rows() {
    return HfSettingRows();
}
std::u16string RowText(const std::vector<uint8_t>& rows, int i) {
    return HfSettingRowText(rows, i);
}

std::u16string Text(const WCHAR* p) {
    return p;
}

TEST(HfDevListTest, TheCountIsReadUpToTwentyAndEntriesBeyondItAreCleared) {
    std::vector<HFDEVENTRY> table(HFDEV_ENTRIES);
    std::vector<Entry> all(20, Entry{});
    for (int i = 0; i < 20; i++)
        all[i].name = "Dev" + std::to_string(i + 1);
    std::vector<uint8_t> rows = Rows();
    EXPECT_EQ(Hf_ConvertDeviceList(List(25, all).data(), HFDEV_LIST_SIZE, table.data(), rows.data()), 20);
    EXPECT_EQ(Text(table[19].szName), u"Dev20");
    EXPECT_EQ(rows[20 * kRow + offsetof(OPTLISTITEM, szKey)], 0) << "the ending row is not written";
    // A shorter list after it: nothing of the earlier one stays beyond the new count.
    EXPECT_EQ(Hf_ConvertDeviceList(List(2, all).data(), HFDEV_LIST_SIZE, table.data(), nullptr), 2);
    EXPECT_EQ(table[1].bOn, 1);
    for (size_t i = 2; i < HFDEV_ENTRIES; i++) {
        EXPECT_EQ(table[i].bOn, 0) << i;
        EXPECT_EQ(table[i].szName[0], 0) << i;
    }
    // No count, a negative one: the list is empty.
    EXPECT_EQ(Hf_ConvertDeviceList(List(0, all).data(), HFDEV_LIST_SIZE, table.data(), nullptr), -1);
    EXPECT_EQ(Hf_ConvertDeviceList(List(-4, all).data(), HFDEV_LIST_SIZE, table.data(), nullptr), -1);
    EXPECT_EQ(table[0].bOn, 0);
    // A buffer that holds only two whole entries.
    EXPECT_EQ(Hf_ConvertDeviceList(List(20, all, 2504).data(), 2504, table.data(), nullptr), 2);
}

TEST(HfDevListTest, OnlyEntriesInUseAreConvertedAndRenameTheirRows) {
    Entry on;
    on.name = "Office";
    on.date = "Date4";
    on.time = "Time2";
    on.header = "Confidential \xe2\x80\x94 Q3";
    on.hs = {"On", "Off", "On", "ON"};
    on.footer = "Page";
    on.fs = {"", "On", "On\x01", "On"};
    Entry off = on;
    off.state = "Off";
    Entry upper = on;
    upper.state = "ON";
    std::vector<uint8_t> rows = Rows();
    std::vector<HFDEVENTRY> table(HFDEV_ENTRIES);
    ASSERT_EQ(
        Hf_ConvertDeviceList(List(3, {off, upper, on}).data(), HFDEV_LIST_SIZE, table.data(), rows.data()),
        3);
    EXPECT_EQ(table[0].bOn, 0);
    EXPECT_EQ(table[1].bOn, 0) << "the state compares case-sensitively";
    EXPECT_EQ(RowText(rows, 0), u"Setting");
    EXPECT_EQ(RowText(rows, 1), u"Setting");
    const HFDEVENTRY& e = table[2];
    EXPECT_EQ(e.bOn, 1);
    EXPECT_EQ(Text(e.szName), u"Office");
    EXPECT_EQ(e.wDateFormat, 3);
    EXPECT_EQ(e.wTimeFormat, 2);
    EXPECT_EQ(Text(e.szHeader), u"Confidential \u2014 Q3");
    EXPECT_EQ(std::vector<int>(e.abHeader, e.abHeader + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(std::vector<int>(e.abFooter, e.abFooter + 4), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(RowText(rows, 2), u"Office");
    EXPECT_EQ(rows[2 * kRow + 144], 1) << "the row's name is the device's";
    EXPECT_EQ(rows[1 * kRow + 144], 0);
    // Keys the model does not know: the first date format, no time.
    Entry odd = on;
    odd.date = "Date6";
    odd.time = "time1";
    ASSERT_EQ(Hf_ConvertDeviceList(List(1, {odd}).data(), HFDEV_LIST_SIZE, table.data(), nullptr), 1);
    EXPECT_EQ(table[0].wDateFormat, 0);
    EXPECT_EQ(table[0].wTimeFormat, 0);
}

TEST(HfDevListTest, TextsFillingTheirFieldsAreCutAndTerminated) {
    Entry e;
    e.name = std::string(326, 'N');
    e.header = std::string(160, 'H');
    e.footer = "";
    for (int i = 0; i < 53; i++)
        e.footer += "\xe3\x81\x82"; // 159 bytes of three-byte characters, the last one cut by the field
    e.footer += "\xe3";
    std::vector<HFDEVENTRY> table(HFDEV_ENTRIES);
    ASSERT_EQ(Hf_ConvertDeviceList(List(1, {e}).data(), HFDEV_LIST_SIZE, table.data(), nullptr), 1);
    EXPECT_EQ(Text(table[0].szName), std::u16string(31, u'N'));
    EXPECT_EQ(Text(table[0].szHeader), std::u16string(127, u'H'));
    const std::u16string footer = Text(table[0].szFooter);
    EXPECT_LE(footer.size(), 127u);
    EXPECT_EQ(footer.substr(0, 53), std::u16string(53, u'\u3042'));
}

// The kept inputs of the detail dialog's target: each list loaded on the sheet as the page's view hook loads
// it, the dialog opened on it and cancelled.
class HfSheetFuzzTest : public hfsheettest::HfSheetFuzzReplay {};

TEST_F(HfSheetFuzzTest, TheKeptInputsReplayOnTheDetailDialog) {
    Load();
    EXPECT_GE(testkit::ReplayCorpus(
                  USTART_HFSHEET_CORPUS,
                  [&](const uint8_t* d, size_t n) { return One(std::vector<uint8_t>(d, d + n)); }),
              12u);
}

TEST(HfDevListFuzzTest, TheKeptInputsReplay) {
    EXPECT_GE(testkit::ReplayCorpus(USTART_HFDEVLIST_CORPUS,
                                    [](const uint8_t* d, size_t n) { return HfDevListFuzzOne(d, n); }),
              6u);
}

} // namespace
