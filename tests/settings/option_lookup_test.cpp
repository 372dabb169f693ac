// The fixed settings of a printer and the lookups in the installable-option table.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>

#include <cstring>
#include <string>
#include <vector>

#include <winspool.h>

namespace {

// Checks the lookups behind a printer's fixed settings and its selected options. A FIXSETTING is
// built in memory or read back from printer data, then searched by key without regard to case and
// only within its counted pairs. A DEVOPTION holds one index per table item, and the option
// lookups match an item by its exact key before using the index at the same position. The helper
// here sets the count apart from the keys given, so the tests can make the two disagree.
FIXSETTING MakeFix(DWORD count, std::vector<std::string> keys) {
    FIXSETTING f;
    std::memset(&f, 0, sizeof(f));
    f.dwCount = count;
    for (size_t i = 0; i < keys.size() && i < FIXSETTING_MAX_PAIRS; ++i) {
        // At most 31 bytes go into the zeroed 32-byte field, so a key built here always ends with
        // a NUL. The test of a completely filled field has to overwrite the key itself.
        std::memcpy(f.Pairs[i].szKey, keys[i].c_str(), std::min<size_t>(keys[i].size(), 31));
        std::memcpy(f.Pairs[i].szValue, "1", 1);
    }
    return f;
}

TEST(FixSetting, KeyLookupOverTheCountedPairs) {
    struct Case {
        DWORD count;
        std::vector<std::string> keys;
        const char* key;
        BOOL found;
    };
    const std::vector<std::string> seven = {"A", "B", "C", "D", "E", "F", "OutputMethod"};
    // A match needs the whole key, so neither a longer key nor a prefix is found. The count bounds
    // the search even if later pairs hold data, and a count above 7 is capped: with 0xFFFFFFFF,
    // looking for "G" must end after the seventh pair.
    const Case cases[] = {
        {1, {"OutputMethod"}, "OutputMethod", TRUE},
        {1, {"OUTPUTMETHOD"}, "OutputMethod", TRUE},
        {2, {"SelectColor", "outputmethod"}, "OutputMethod", TRUE},
        {1, {"SelectColor", "OutputMethod"}, "OutputMethod", FALSE}, // beyond dwCount
        {0, {"OutputMethod"}, "OutputMethod", FALSE},
        {1, {"OutputMethodX"}, "OutputMethod", FALSE},
        {1, {"Output"}, "OutputMethod", FALSE},
        {7, seven, "OutputMethod", TRUE},
        {9, seven, "OutputMethod", TRUE}, // above 7: the 7 pairs only
        {0xFFFFFFFF, seven, "G", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.key);
        FIXSETTING f = MakeFix(c.count, c.keys);
        EXPECT_EQ(IsFixSettingKey(&f, c.key), c.found);
    }
    FIXSETTING f = MakeFix(1, {"OutputMethod"});
    EXPECT_FALSE(IsFixSettingKey(nullptr, "OutputMethod"));
    EXPECT_FALSE(IsFixSettingKey(&f, nullptr));
}

TEST(FixSetting, KeyFilledToItsLastByteIsComparedWithinTheField) {
    FIXSETTING f = MakeFix(1, {});
    std::memset(f.Pairs[0].szKey, 'K', sizeof(f.Pairs[0].szKey)); // no NUL inside the field
    // All 32 bytes take part in the comparison: 32 letters match the full field in either case,
    // while 31 letters do not, although they agree as far as they go.
    EXPECT_TRUE(IsFixSettingKey(&f, std::string(32, 'k').c_str()));
    EXPECT_FALSE(IsFixSettingKey(&f, std::string(31, 'k').c_str()));
}

class FixSettingData : public testkit::PrinterTest {
protected:
    // Admin rights are on only while the printer is opened. The tests write printer data later
    // through this handle, with the setting back at 0, and the caller must close it.
    HANDLE AdminOpen() {
        Machine().Set("admin", "1");
        HANDLE h = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        return h;
    }
};

TEST_F(FixSettingData, OnlyTheExactSizeIsRead) {
    HANDLE h = AdminOpen();
    ASSERT_NE(h, nullptr);
    FIXSETTING out;
    // The 0x33 fill makes the count nonzero, so a count of 0 afterwards proves that a failed read
    // clears it instead of leaving the caller's old contents.
    std::memset(&out, 0x33, sizeof(out));
    EXPECT_FALSE(ReadFixSetting(h, &out)); // no value yet
    DWORD count = out.dwCount;
    EXPECT_EQ(count, 0u);

    struct Case {
        DWORD size;
        BOOL read;
    };
    const Case cases[] = {
        {FIXSETTING_SIZE - 1, FALSE}, {FIXSETTING_SIZE + 1, FALSE}, {FIXSETTING_SIZE, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The buffer is one byte longer than the structure, so the oversized write still reads
        // memory that belongs to it.
        std::vector<BYTE> bytes(FIXSETTING_SIZE + 1, 0);
        FIXSETTING f = MakeFix(2, {"SelectColor", "OutputMethod"});
        std::memcpy(bytes.data(), &f, sizeof(f));
        ASSERT_EQ(
            SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_FIXSETTING), REG_BINARY, bytes.data(), c.size),
            static_cast<DWORD>(ERROR_SUCCESS));
        std::memset(&out, 0x33, sizeof(out));
        EXPECT_EQ(ReadFixSetting(h, &out), c.read);
        count = out.dwCount;
        EXPECT_EQ(count, c.read ? 2u : 0u);
        // After a failed read the count is 0, so the lookup finds nothing and a caller that
        // ignores the result sees no fixed keys.
        EXPECT_EQ(IsFixSettingKey(&out, "OutputMethod"), c.read);
    }
    EXPECT_FALSE(ReadFixSetting(h, nullptr));
    // The last case above read successfully and left a count of 2, so the 0 checked below shows
    // that a null handle clears the output as well.
    EXPECT_FALSE(ReadFixSetting(nullptr, &out));
    count = out.dwCount;
    EXPECT_EQ(count, 0u);
    ClosePrinter(h);
}

// A small option table: OpFinisher {None, Staple, Booklet}, OpHardDisk {None, Installed}, OpEmpty {}.
struct Table {
    // These vectors own the value lists and the items hold plain pointers into them. Copying a
    // Table would leave the copy's items pointing into the original, so the tests use it in place.
    std::vector<OPTLISTITEM> finisher, disk, empty;
    std::vector<DEVOPTITEM> items;

    // Builds a list with one element more than there are keys. The extra one keeps an empty key
    // and ends the list, so an empty argument still gives a valid list of just the end item. Each
    // nId equals the position of its value.
    static std::vector<OPTLISTITEM> Values(std::vector<const char*> keys) {
        std::vector<OPTLISTITEM> v(keys.size() + 1);
        for (size_t i = 0; i < v.size(); ++i) {
            std::memset(&v[i], 0, sizeof(OPTLISTITEM));
            v[i].cbSize = OPTLISTITEM_SIZE;
            v[i].wIconId = OPTLISTITEM_ICONID;
            if (i < keys.size()) {
                std::strcpy(v[i].szKey, keys[i]);
                v[i].nId = static_cast<LONG>(i);
            }
        }
        return v;
    }
    Table() {
        finisher = Values({"OpFinisher_None", "OpFinisher_Staple", "OpFinisher_Booklet"});
        disk = Values({"OpHardDisk_None", "OpHardDisk_Installed"});
        empty = Values({});
        // The fourth item has an empty key and no values; it ends the table for code that walks
        // the items.
        const char* keys[] = {"OpFinisher", "OpHardDisk", "OpEmpty", ""};
        OPTLISTITEM* values[] = {finisher.data(), disk.data(), empty.data(), nullptr};
        items.resize(4);
        for (size_t i = 0; i < 4; ++i) {
            std::memset(&items[i], 0, sizeof(DEVOPTITEM));
            items[i].cbSize = DEVOPTITEM_SIZE;
            std::strcpy(items[i].szKey, keys[i]);
            items[i].nIndex = static_cast<LONG>(i);
            items[i].pValues = values[i];
        }
    }
};

TEST(DeviceOption, SelectedValueAndIndexLookups) {
    Table t;
    DEVOPTION d;
    ResetDevOption(&d);
    d.nOptionCount = 3;
    // The first index selects the second value of OpFinisher, OpFinisher_Staple; the other two
    // options stand at their first position.
    d.nOptionIndex[0] = 1;
    d.nOptionIndex[1] = 0;
    d.nOptionIndex[2] = 0;
    struct Case {
        const char* option;
        const char* value;
        BOOL selected;
    };
    // Unlike the fixed-setting keys, option and value keys must match in case. A value of another
    // option does not count even if it is selected there. For OpEmpty, index 0 points at the end
    // item, whose key equals the empty value asked for, and the answer must still be FALSE.
    const Case cases[] = {
        {"OpFinisher", "OpFinisher_Staple", TRUE},
        {"OpFinisher", "OpFinisher_None", FALSE},
        {"OpFinisher", "OpFinisher_Booklet", FALSE},
        {"OpFinisher", "opfinisher_staple", FALSE},
        {"opfinisher", "OpFinisher_Staple", FALSE},
        {"OpHardDisk", "OpHardDisk_None", TRUE},
        {"OpHardDisk", "OpFinisher_Staple", FALSE},
        {"OpEmpty", "", FALSE},
        {"OpEmpty", "OpEmpty_On", FALSE},
        {"OpMissing", "OpMissing_On", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "/" + c.value);
        EXPECT_EQ(IsDeviceOptionSelected(&d, t.items.data(), c.option, c.value), c.selected);
    }
    EXPECT_FALSE(IsDeviceOptionSelected(nullptr, t.items.data(), "OpFinisher", "OpFinisher_Staple"));
    EXPECT_FALSE(IsDeviceOptionSelected(&d, nullptr, "OpFinisher", "OpFinisher_Staple"));

    struct IndexCase {
        const char* option;
        INT index;
    };
    // This has to precede the copy of the indexes below, since the lookups then read that copy and
    // not the DEVOPTION.
    d.nOptionIndex[1] = 1;
    // The result is the stored index, not the item's place in the table: OpFinisher is item 0 but
    // gives 1. OpEmpty gives 0, which differs from the -1 for an unknown key, and an empty key
    // must not match the end item.
    const IndexCase indexCases[] = {{"OpFinisher", 1},  {"OpHardDisk", 1}, {"OpEmpty", 0},
                                    {"ophardDisk", -1}, {"OpMissing", -1}, {"", -1}};
    LONG indexes[DEVOPTION_MAX_OPTIONS];
    std::memcpy(indexes, reinterpret_cast<const BYTE*>(&d) + offsetof(DEVOPTION, nOptionIndex),
                sizeof(indexes));
    for (const IndexCase& c : indexCases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(GetDeviceOptionIndexByKey(indexes, t.items.data(), c.option), c.index);
    }
    EXPECT_EQ(GetDeviceOptionIndexByKey(nullptr, t.items.data(), "OpFinisher"), -1);
    EXPECT_EQ(GetDeviceOptionIndexByKey(indexes, nullptr, "OpFinisher"), -1);
}

} // namespace
