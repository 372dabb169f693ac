// The watermark stores of a printer: the built-in records a new printer gets, the public list in the
// printer's data, the user's own list and display order, the order rule, and damaged values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <printerkey.h>
#include <testkit/printer_fixture.hpp>
#include <wmstore.h>

namespace {

// The six built-in records as the packing script of the record layout writes them.
std::vector<BYTE> PackedBuiltIns() {
    // A file that cannot be opened gives an empty vector and no error here, so callers must check
    // the size before using the bytes.
    std::ifstream in(WMSTORE_BUILTINS_BIN, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

WMINFO Mine(const char16_t* title, const char* key = "") {
    WMINFO wm;
    // Tests compare these records with memcmp, so the bytes of fields not set below must be
    // defined too.
    memset(&wm, 0, sizeof(wm));
    strncpy(wm.szKey, key, 31);
    WCHAR t[32] = {};
    // Stopping at 31 characters keeps the last element of t zero, so a longer title is cut but
    // still terminated.
    for (size_t i = 0; title[i] && i < 31; i++)
        t[i] = title[i];
    memcpy(wm.szWmkTitle, t, sizeof(t));
    wm.wSize = 40;
    return wm;
}

class WmStoreTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // This setting goes in before the open, which asks for full access; the tests write
        // printer data through that handle.
        Machine().Set("admin", "1");
        printer_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed at its assertion, and then there is no handle to
        // close. The handle goes before the base class takes down its part.
        if (printer_)
            ClosePrinter(printer_);
        PrinterTest::TearDown();
    }
    std::u16string Queue() { return testkit::QueueNameOf(Installed()); }
    DWORD Count() {
        DWORD type = 0, count = 0, cb = 0;
        // A failed read returns 0xFFFFFFFF, so a missing count cannot pass for a stored count of
        // zero.
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), &type,
                            reinterpret_cast<BYTE*>(&count), 4, &cb) != ERROR_SUCCESS)
            return 0xFFFFFFFFu;
        return count;
    }
    // Writes a raw value past the Wm_ functions, so a test can store types and sizes of its
    // choice. A failed assertion in here ends this helper, not the test that called it.
    void PutData(const char16_t* name, DWORD type, const void* p, DWORD cb) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                                  static_cast<LPBYTE>(const_cast<void*>(p)), cb),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    std::vector<WMINFO> Public() {
        WMINFO* p = nullptr;
        const DWORD n = Wm_ReadPublicList(printer_, &p);
        // The records are copied out before LocalFree releases the array. An empty list may come
        // back as a null pointer with a count of 0, which makes an empty range.
        std::vector<WMINFO> v(p, p + n);
        if (p)
            LocalFree(p);
        return v;
    }
    std::vector<WMINFO> User() {
        WMINFO* p = nullptr;
        const DWORD n = Wm_ReadUserList(printer_, &p);
        std::vector<WMINFO> v(p, p + n);
        if (p)
            LocalFree(p);
        return v;
    }
    std::vector<WMORDER> Order(const std::vector<WMINFO>& pub, const std::vector<WMINFO>& user) {
        WMORDER* p = nullptr;
        const DWORD n = Wm_ReadOrderList(printer_, static_cast<DWORD>(pub.size()), pub.data(),
                                         static_cast<DWORD>(user.size()), user.data(), &p);
        std::vector<WMORDER> v(p, p + n);
        if (p)
            LocalFree(p);
        return v;
    }
    static std::u16string Name(const WMORDER& e) {
        // The zeroed array ends the string even if the name fills its field without a terminator,
        // as long as that field is shorter than 33 characters.
        WCHAR s[33] = {};
        memcpy(s, e.szName, sizeof(e.szName));
        return s;
    }
    HANDLE printer_ = nullptr;
};

TEST_F(WmStoreTest, ANewPrinterGetsTheSixBuiltInRecordsAsTheScriptPacksThem) {
    const std::vector<BYTE> packed = PackedBuiltIns();
    // Must stop the test on a mismatch: the comparisons below read 6 * 449 = 2694 bytes from this
    // vector.
    ASSERT_EQ(packed.size(), 6u * 449u);
    ASSERT_EQ(Wm_BuiltInCount(), 6u);
    EXPECT_EQ(memcmp(Wm_GetBuiltInTable(), packed.data(), packed.size()), 0);
    EXPECT_TRUE(RegDefWMark(printer_));
    EXPECT_EQ(Count(), 6u);
    for (DWORD i = 0; i < 6; i++) {
        WCHAR name[24];
        wsprintfW(name, u"WaterMark%d", i + 1);
        // Larger than a record, so a value that is slightly too long is still read and shows up in
        // cb.
        BYTE value[512] = {};
        DWORD type = 0, cb = 0;
        ASSERT_EQ(GetPrinterDataW(printer_, name, &type, value, sizeof(value), &cb),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        ASSERT_EQ(cb, 449u);
        EXPECT_EQ(memcmp(value, packed.data() + i * 449, 449), 0) << i;
    }
}

TEST_F(WmStoreTest, AShorterPublicListIsRewrittenALongerOneKept) {
    // The cases share one printer, and each first overwrites the list the previous one left. Six
    // is the boundary: a list as long as the built-in one is kept.
    const struct {
        DWORD stored;
        bool rewritten;
    } cases[] = {{3, true}, {7, false}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<WMINFO> list;
        for (DWORD i = 0; i < c.stored; i++)
            list.push_back(Mine((u"Own " + std::u16string(1, u'A' + i)).c_str()));
        ASSERT_TRUE(Wm_WritePublicList(Queue().c_str(), list.data(), c.stored));
        EXPECT_TRUE(RegDefWMark(printer_));
        const std::vector<WMINFO> now = Public();
        ASSERT_EQ(now.size(), c.rewritten ? 6u : c.stored);
        const WMINFO& expect = c.rewritten ? Wm_GetBuiltInTable()[0] : list[0];
        // With six stored records the size is 6 whether or not the list was rewritten; the first
        // record, "Own A" or a built-in one, tells the two apart.
        EXPECT_EQ(memcmp(&now[0], &expect, sizeof(WMINFO)), 0);
    }
}

TEST_F(WmStoreTest, AFailedWriteFailsTheExportAndTheOldListStillReads) {
    // Two records are fewer than the six built-in ones, so the export has a reason to write and
    // runs into the refusal.
    std::vector<WMINFO> list = {Mine(u"First"), Mine(u"Second")};
    ASSERT_TRUE(Wm_WritePublicList(Queue().c_str(), list.data(), 2));
    // A handle that may only print: every write of printer data is refused.
    HANDLE user = Open(PRINTER_ACCESS_USE);
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(RegDefWMark(user));
    ClosePrinter(user);
    const std::vector<WMINFO> now = Public();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(memcmp(&now[1], &list[1], sizeof(WMINFO)), 0);
}

TEST_F(WmStoreTest, ShorterListsLeaveNoSurplusRecordsAndEmptyListsStoreACountOfZero) {
    std::vector<WMINFO> five;
    for (int i = 0; i < 5; i++)
        five.push_back(Mine((u"W" + std::u16string(1, u'0' + i)).c_str()));
    ASSERT_TRUE(Wm_WritePublicList(Queue().c_str(), five.data(), 5));
    ASSERT_TRUE(Wm_WritePublicList(Queue().c_str(), five.data(), 2));
    EXPECT_EQ(Public().size(), 2u);
    BYTE value[449];
    DWORD type = 0, cb = 0;
    // The size of the list would not reveal a record left behind beyond the count, so the first
    // surplus value is asked for by name.
    EXPECT_NE(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WaterMark3"), &type, value, sizeof(value), &cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(Wm_WriteUserList(printer_, five.data(), 5));
    ASSERT_TRUE(Wm_WriteUserList(printer_, nullptr, 0));
    EXPECT_TRUE(User().empty());
    ASSERT_TRUE(Wm_WritePublicList(Queue().c_str(), nullptr, 0));
    EXPECT_EQ(Count(), 0u);
}

TEST_F(WmStoreTest, DamagedPublicValuesGiveAnEmptyList) {
    WMINFO wm = Mine(u"Good");
    // A buffer of its own, because storing 450 bytes from wm would read past the 449-byte record.
    BYTE big[450] = {};
    const DWORD huge = 0xFFFFFFFFu, two = 2;
    const struct {
        const char* what;
        const void* record;
        DWORD cb;
        DWORD type;
        const void* count;
        DWORD countType;
    } cases[] = {{"448 bytes", &wm, 448, REG_BINARY, &two, REG_DWORD},
                 {"450 bytes", big, 450, REG_BINARY, &two, REG_DWORD},
                 {"a text record", &wm, 449, REG_SZ, &two, REG_DWORD},
                 {"a count of 0xFFFFFFFF", &wm, 449, REG_BINARY, &huge, REG_DWORD},
                 {"a count stored as text", &wm, 449, REG_BINARY, u"2", REG_SZ}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass writes both records and the count again, so no damage carries over. The first
        // record is good in each case, yet the expected list is empty: one bad value discards the
        // whole list, not just its own record.
        PutData(u"WaterMark1", REG_BINARY, &wm, 449);
        PutData(u"WaterMark2", c.type, c.record, c.cb);
        // Both forms take 4 bytes, a DWORD or the character 2 with its terminator, so the text
        // count differs from a valid one in type and not in size.
        PutData(u"WMInfoCnt", c.countType, c.count, c.countType == REG_SZ ? 4 : 4);
        EXPECT_TRUE(Public().empty());
    }
}

TEST_F(WmStoreTest, AShortUserRecordFillsItsStartALongOneFailsTheList) {
    HKEY key = nullptr;
    WCHAR path[PRINTERKEY_PATH_CHARS] = {};
    ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(printer_, u"ORVANTE", path));
    ASSERT_EQ(Udc_OpenUserRegKey(TRUE, path, &key), ERROR_SUCCESS);
    WMINFO wm = Mine(u"Short");
    // Lies beyond the 400 bytes stored below, so the zero expected on reading shows that the
    // missing 49 bytes were cleared.
    wm.bMultiStamp = 1;
    const DWORD one = 1;
    RegSetValueExW(key, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExW(key, u"WaterMark1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wm), 400);
    std::vector<WMINFO> got = User();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(memcmp(&got[0], &wm, 400), 0);
    EXPECT_EQ(got[0].bMultiStamp, 0) << "the bytes past the stored ones are zero";
    BYTE longer[460] = {};
    RegSetValueExW(key, u"WaterMark1", 0, REG_BINARY, longer, sizeof(longer));
    EXPECT_TRUE(User().empty());
    RegCloseKey(key);
}

TEST_F(WmStoreTest, TheOrderDropsMissingWatermarksAndAppendsNewOnesAfterThePublicOnes) {
    std::vector<WMINFO> pub = {Mine(u"CONFIDENTIAL", "WM_001"), Mine(u"DRAFT", "WM_005")};
    std::vector<WMINFO> user = {Mine(u"Mine A"), Mine(u"Mine B")};
    EXPECT_EQ(Order(pub, user).size(), 4u) << "with no stored order: public, then the user's";
    // The first entry has no key and finds "Mine B" by title, the second matches nothing and is
    // dropped, and the third finds DRAFT by its key WM_005 though the name differs, keeping its
    // stored name. CONFIDENTIAL, "Mine A" and the later "Mine C" have no entry and follow in list
    // order, public before user.
    WMORDER stored[3];
    Udc_SetWmOrderKey(&stored[0], "", u"Mine B", FALSE);
    Udc_SetWmOrderKey(&stored[1], "", u"Deleted", FALSE);
    Udc_SetWmOrderKey(&stored[2], "WM_005", u"Renamed draft", TRUE);
    ASSERT_TRUE(Wm_WriteOrderList(printer_, stored, 3));
    user.push_back(Mine(u"Mine C"));
    const std::vector<WMORDER> order = Order(pub, user);
    std::vector<std::u16string> names;
    for (const WMORDER& e : order)
        names.push_back(Name(e));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Mine B", u"Renamed draft", u"CONFIDENTIAL", u"Mine A",
                                                  u"Mine C"}));
    // A shorter order written later leaves none of the older entries behind.
    ASSERT_TRUE(Wm_WriteOrderList(printer_, stored, 1));
    // "Mine B" is the one stored entry, so the first unlisted public watermark comes second. Had
    // the old third entry survived, "Renamed draft" would stand here.
    EXPECT_EQ(Name(Order(pub, user)[1]), u"CONFIDENTIAL");
}

TEST_F(WmStoreTest, TheOrderRuleMatchesKeysOrTitlesNeverOneKeyAgainstATitle) {
    // Two keys are compared exactly, so WM_001 and wm_001 differ even under equal titles. Titles
    // decide when both keys are empty, also with case respected; a key on one side alone is a
    // mismatch.
    const struct {
        const char* entryKey;
        const char16_t* entryName;
        const char* key;
        const char16_t* title;
        BOOL same;
    } cases[] = {{"WM_001", u"X", "WM_001", u"Y", TRUE},  {"WM_001", u"A", "wm_001", u"A", FALSE},
                 {"", u"Mine", "", u"Mine", TRUE},        {"", u"Mine", "", u"mine", FALSE},
                 {"WM_001", u"Mine", "", u"Mine", FALSE}, {"", u"Mine", "WM_002", u"Mine", FALSE}};
    for (const auto& c : cases) {
        WMORDER e;
        Udc_SetWmOrderKey(&e, c.entryKey, c.entryName, TRUE);
        WMINFO wm = Mine(c.title, c.key);
        EXPECT_EQ(Udc_IsSameWmKey(&e, &wm), c.same) << c.entryKey << " " << c.key;
    }
    // Unterminated fields are read within their bounds.
    WMORDER e;
    // With no zero byte in either structure, a comparison that relied on terminators would run on
    // past the fields. Both keys consist of the same letter throughout, so the bounded comparison
    // finds them equal.
    memset(&e, 'A', sizeof(e));
    WMINFO wm;
    memset(&wm, 'A', sizeof(wm));
    EXPECT_TRUE(Udc_IsSameWmKey(&e, &wm));
}

} // namespace
