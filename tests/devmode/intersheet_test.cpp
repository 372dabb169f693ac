// The inter-sheet list store under the per-user printer key, the named account's hive and the device-option
// snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <devmode.h>
#include <printerkey.h>

#include <testkit/accounts.hpp>
#include <testkit/printer_fixture.hpp>

namespace {

// The SIDs name the two users' branches under HKEY_USERS; they differ only in the last number,
// 1001 and 1002.
constexpr const char* kTaroSid = "S-1-5-21-1111-2222-3333-1001";
constexpr const char* kHanakoSid = "S-1-5-21-1111-2222-3333-1002";
constexpr const WCHAR* kVendor = u"ORVANTE";
constexpr const WCHAR* kDriver = u"ORVANTE Q8450N PCL XL";
constexpr const WCHAR* kPrinter = u"ORVANTE Q8450N";

// A list of n pages whose page numbers say who made it.
PINTERSHEETLIST MakeList(const std::u16string& name, DWORD n, const std::u16string& tag) {
    // GPTR zeroes the block, so fields not set below are 0. The list and its pages are two
    // separate blocks, and callers release the list with FreeInterSheetList.
    auto* list = static_cast<PINTERSHEETLIST>(GlobalAlloc(GPTR, sizeof(INTERSHEETLIST)));
    std::memcpy(list->InterSheetListName, name.c_str(), (name.size() + 1) * 2);
    list->ISPageListNum = n;
    auto* pages = static_cast<PISPERPAGE>(GlobalAlloc(GPTR, n * sizeof(ISPERPAGE)));
    for (DWORD i = 0; i < n; ++i) {
        // Page i gets the tag and i + 1: tag "a" with i = 1 gives "a-2". One character holds the
        // number, so n must stay at 9 or below.
        std::u16string text = tag + u"-" + char16_t(u'1' + i);
        std::memcpy(pages[i].szPageNumber, text.c_str(), (text.size() + 1) * 2);
        pages[i].nPrintType = static_cast<LONG>(i);
        pages[i].byReserved564[0] = 0x5A; // unnamed bytes travel unchanged
    }
    list->pPages = pages;
    ISTABSETTING tab = {9, 2100, 2970, 5, 5, 10, 10, 2, 1};
    list->TabSettingData = tab;
    return list;
}

// The packed fields of a list, read by value.
DWORD Count(const INTERSHEETLIST* list) {
    // GoogleTest's macros take their arguments by reference, which a packed field cannot give;
    // returning the value avoids that.
    return list->ISPageListNum;
}

PISPERPAGE Pages(const INTERSHEETLIST* list) {
    return list->pPages;
}

// Copies the text to an aligned local first. The string ends at the first null, which must lie
// within the 33 characters.
std::u16string PageText(const INTERSHEETLIST* list, DWORD i) {
    WCHAR text[33];
    std::memcpy(text, Pages(list)[i].szPageNumber, sizeof(text));
    return text;
}

class InterSheetTest : public testkit::MachineTest {};

TEST_F(InterSheetTest, ANeverStoredListLoadsEmptyAndCreatesItsKey) {
    // A missing list is not an error: the load returns a zeroed list that the caller must still
    // free.
    PINTERSHEETLIST list = LoadInterSheetList(kVendor, kPrinter, kDriver, 3, FALSE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->InterSheetListName[0], 0);
    EXPECT_EQ(Count(list), 0u);
    EXPECT_EQ(Pages(list), nullptr);
    FreeInterSheetList(list);
    HKEY key = nullptr;
    // The load alone has made this key; the list index 3 is the tail of its name.
    EXPECT_EQ(Udc_OpenUserRegKey(
                  FALSE, u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\InterSheetList3", &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(InterSheetTest, ListsOfTwoUsersStayApart) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    testkit::AddAccount(Machine(), "Hanako", kHanakoSid);
    testkit::PlaySpooler(Machine());
    // Both users save under the same list name, printer and index, so only the account separates
    // them. Taro's list has 2 pages and Hanako's 3, which makes a mix-up show in the count. Each
    // impersonation ends with its loop pass.
    for (const char16_t* who : {u"Taro", u"Hanako"}) {
        testkit::ScopedImpersonation as(who);
        ASSERT_TRUE(as.ok());
        PINTERSHEETLIST list = MakeList(u"Chapters", who[0] == u'T' ? 2 : 3, who);
        ASSERT_EQ(SaveInterSheetList(kVendor, u"\\\\PRINTSRV\\Floor 3", kDriver, 1, list), 1);
        FreeInterSheetList(list);
    }
    for (const char16_t* who : {u"Taro", u"Hanako"}) {
        testkit::ScopedImpersonation as(who);
        PINTERSHEETLIST list = LoadInterSheetList(kVendor, u"\\\\PRINTSRV\\Floor 3", kDriver, 1, FALSE);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::u16string(list->InterSheetListName), u"Chapters");
        ASSERT_EQ(Count(list), who[0] == u'T' ? 2u : 3u);
        EXPECT_EQ(PageText(list, 1), std::u16string(who) + u"-2");
        BYTE unnamed = Pages(list)[1].byReserved564[0];
        EXPECT_EQ(unnamed, 0x5A);
        ISTABSETTING tab = list->TabSettingData;
        EXPECT_EQ(tab.cy, 2970);
        FreeInterSheetList(list);
    }
    // The lists are Taro's and Hanako's, under their own branches, by the qualified printer name.
    HKEY key = nullptr;
    // The two leading backslashes of the printer name are gone, and the one left inside splits it
    // into two key levels, PRINTSRV and Floor 3.
    std::u16string path = testkit::W(kTaroSid) +
                          u"\\Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\PRINTSRV\\Floor 3\\InterSheetList1";
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The named account's hive reaches the same list.
    PINTERSHEETLIST list =
        LoadInterSheetListEx(u"Hanako", u"OTHERPC", kVendor, u"\\\\PRINTSRV\\Floor 3", kDriver, 1, FALSE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Count(list), 0u) << "qualified by this computer's name for another computer";
    FreeInterSheetList(list);
    // Same account and printer, but now with this computer's own name: the printer name stays as
    // it is and Hanako's 3 pages are found, with no impersonation in force.
    list =
        LoadInterSheetListEx(u"Hanako", u"WDRX7T-PC", kVendor, u"\\\\PRINTSRV\\Floor 3", kDriver, 1, FALSE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Count(list), 3u);
    FreeInterSheetList(list);
}

TEST_F(InterSheetTest, ShorterListsCountsAndTheSkipMark) {
    PINTERSHEETLIST five = MakeList(u"Long", 5, u"a");
    ASSERT_EQ(SaveInterSheetList(kVendor, kPrinter, kDriver, 2, five), 1);
    // Saving over index 2 rewrites pages 1 and 2 and the count, but leaves pages 3 to 5 of the
    // longer list behind. The stored count is therefore what bounds a load.
    PINTERSHEETLIST two = MakeList(u"Short", 2, u"b");
    ASSERT_EQ(SaveInterSheetList(kVendor, kPrinter, kDriver, 2, two), 1);
    HKEY key = nullptr;
    ASSERT_EQ(Udc_OpenUserRegKey(
                  FALSE, u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\InterSheetList2", &key),
              ERROR_SUCCESS);
    DWORD cb = 0;
    // No buffer is passed: the call only asks whether the value exists and how large it is.
    EXPECT_EQ(RegQueryValueExW(key, u"ISPageListData5", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS)
        << "the older pages stay in the key";
    PINTERSHEETLIST loaded = LoadInterSheetList(kVendor, kPrinter, kDriver, 2, FALSE);
    ASSERT_EQ(Count(loaded), 2u);
    EXPECT_EQ(PageText(loaded, 1), u"b-2");
    FreeInterSheetList(loaded);
    // A stored count of 4 with page 3 missing loads 2.
    DWORD four = 4;
    RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&four), 4);
    // Page 4 of the older list is still stored, so a result of 2 shows that loading stops at the
    // first gap instead of passing over it.
    RegDeleteValueW(key, u"ISPageListData3");
    loaded = LoadInterSheetList(kVendor, kPrinter, kDriver, 2, FALSE);
    EXPECT_EQ(Count(loaded), 2u);
    FreeInterSheetList(loaded);
    RegCloseKey(key);
    // The filter leaves out skipped entries and moves the rest up.
    PINTERSHEETLIST three = MakeList(u"Skip", 3, u"c");
    // Marks the middle page. The load with TRUE then yields c-1 and c-3, with c-3 at index 1 and
    // the count down to 2.
    Pages(three)[1].wSkipMark = 1;
    ASSERT_EQ(SaveInterSheetList(kVendor, kPrinter, kDriver, 4, three), 1);
    loaded = LoadInterSheetList(kVendor, kPrinter, kDriver, 4, TRUE);
    ASSERT_EQ(Count(loaded), 2u);
    EXPECT_EQ(PageText(loaded, 1), u"c-3");
    PINTERSHEETLIST copy = DupInterSheetList(loaded);
    ASSERT_NE(copy, nullptr);
    // The copy has its own page block, so both lists can be freed independently.
    EXPECT_NE(Pages(copy), Pages(loaded));
    EXPECT_EQ(PageText(copy, 0), u"c-1");
    FreeInterSheetList(copy);
    FreeInterSheetList(loaded);
    FreeInterSheetList(three);
    FreeInterSheetList(two);
    FreeInterSheetList(five);
    // Freeing a null list is allowed and does nothing that the test could notice.
    FreeInterSheetList(nullptr);
}

TEST_F(InterSheetTest, AccountHiveArguments) {
    HKEY key = nullptr;
    // The functions return the error code itself. An empty account name is refused as a parameter,
    // while a name that no account has fails in the lookup.
    EXPECT_EQ(OpenAccountRegKey(u"", u"PC", TRUE, u"x", &key), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(OpenAccountRegKey(u"Nobody", u"PC", TRUE, u"x", &key), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

class UserKeysOnPrinter : public testkit::PrinterTest {};

TEST_F(UserKeysOnPrinter, ExcelJobControlWriterAndDeviceOptionSnapshot) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    // The order of these calls is the point. SetExcelJobCtrl returns 0 as long as the key is
    // missing; Udc_SetExcelJobCtrl creates it with 1; the same first call then succeeds and
    // replaces the 1 with 0, which the getter reads back.
    EXPECT_EQ(SetExcelJobCtrl(h, 0, kVendor), 0) << "the key is not created";
    ASSERT_TRUE(Udc_SetExcelJobCtrl(h, 1, kVendor));
    EXPECT_EQ(SetExcelJobCtrl(h, 0, kVendor), 1);
    EXPECT_EQ(Udc_GetExcelJobCtrl(h, kVendor, nullptr), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(Udc_OpenUserRegKey(TRUE, u"Software\\ORVANTE\\Snapshot", &key), ERROR_SUCCESS);
    BYTE option[DEVOPTION_SIZE] = {1, 2, 3};
    // The snapshot goes under the key the caller opened, which stays the caller's to close; with a
    // null key the save returns 0.
    EXPECT_EQ(SaveUserDevOption(nullptr, option, key, sizeof(option)), 1);
    EXPECT_EQ(SaveUserDevOption(nullptr, option, nullptr, sizeof(option)), 0);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"AN283571_YHSX", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    // The stored value has the size passed in, the whole record.
    EXPECT_EQ(cb, static_cast<DWORD>(DEVOPTION_SIZE));
    RegCloseKey(key);
    ClosePrinter(h);
}

} // namespace
