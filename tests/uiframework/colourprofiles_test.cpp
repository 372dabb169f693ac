// Colour profiles: the per-user lists under the printer's user key (names and layout written out here), the
// sort of the printer's answer, the sheet's resident lists, the device library's query and the download
// tool's discovery and start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <printerkey.h>
#include <testkit/printer_fixture.hpp>
#include <udccontext.h>
#include <winplat/hooks.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uisheet.h"
#include "quality/fetchdesk.h"
#include "quality/profilelists.h"
#include "quality/profileresident.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

const std::u16string kDriver = u"ORVANTE Q8450N PCL XL";

// Builds one 172-byte record. The names are copied without their terminators, which come from the
// zero fill, so a name must be at most 40 characters for its 41-character field.
PROFILEITEM Item(const char16_t* file, const char16_t* name, DWORD src, DWORD kind = 0) {
    PROFILEITEM p;
    // The record is later compared as raw bytes, so every byte the names do not use has to be
    // zero.
    memset(&p, 0, sizeof(p));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szDownloadName), file,
                                     std::char_traits<char16_t>::length(file));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(p.szProfileName), name,
                                     std::char_traits<char16_t>::length(name));
    p.dwSrcType = src;
    p.dwKind = kind;
    return p;
}

// Prof_Location as the shipped description has it: HDD 1, Flash 2, Memory 3 (or without Memory).
struct Locations {
    std::vector<CMNDCLONGOPTION> rows;
    CMNDCDATA cap{};
    explicit Locations(bool memory = true) {
        const char* keys[] = {"Prof_HDD", "Prof_Flash", "Prof_Memory"};
        for (int i = 0; i < (memory ? 3 : 2); i++) {
            CMNDCLONGOPTION o{};
            o.head.cbSize = sizeof(o);
            strcpy(o.head.szKey, keys[i]);
            // The ids count from 1 and appear later as the source type of a profile: HDD gives 1,
            // Flash 2, Memory 3.
            o.head.nId = i + 1;
            rows.push_back(o);
        }
        // A zeroed row ends the list.
        rows.push_back(CMNDCLONGOPTION{});
        // The address is taken after the last push_back, because a growing vector may move its
        // rows.
        cap.pProfLocation = rows.data();
        // The global keeps a pointer to this object's member, so the object must outlive the calls
        // that read it.
        SetCmnDcData(&cap);
    }
    // Clears the global instead of restoring an earlier one. When an inner object ends, an outer
    // one is no longer in effect either.
    ~Locations() { SetCmnDcData(nullptr); }
};

// Gives the tests a local printer and, on request, a shared one, along with helpers that read and
// write the hive directly. The expected key paths, value names and sizes are spelled out in the
// tests, so the code under test is not checked against itself.
class ProfileStoreTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        printer_ = Open();
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // The hook is global. It is removed here too, in case an assertion ended the test before
        // its own reset.
        winplat::SetRegistryWriteHook({});
        if (printer_)
            ClosePrinter(printer_);
        if (remote_)
            ClosePrinter(remote_);
        PrinterTest::TearDown();
    }
    // Installs the same driver again as queue q on server srv. The handle is owned by remote_ and
    // closed in TearDown; null means that it could not be opened.
    HANDLE OpenConnection() {
        testkit::PrinterSetup remote = Installed();
        remote.server = u"srv";
        remote.printerName = u"q";
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
        std::u16string name = testkit::QueueNameOf(remote);
        return OpenPrinterW(name.data(), &remote_, nullptr) ? remote_ : nullptr;
    }
    // The path ends in a backslash, because the path made by the code under test does.
    std::u16string KeyOf(const std::u16string& printer, const char16_t* list) {
        return u"Software\\ORVANTE\\" + kDriver + u"\\" + printer + u"\\Printer Resident\\" + list + u"\\";
    }
    // A value read straight from the hive: its type and bytes; type 0 when missing.
    std::pair<DWORD, std::vector<BYTE>> Value(const std::u16string& key, const char16_t* name) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return {0, {}};
        // 400 bytes are more than the largest value written here, 200. A longer one would read as
        // missing.
        BYTE buf[400];
        DWORD type = 0, cb = sizeof(buf);
        LONG rc = RegQueryValueExW(h, name, nullptr, &type, buf, &cb);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return {0, {}};
        return {type, std::vector<BYTE>(buf, buf + cb)};
    }
    // Creates the key when needed. A failed assertion in here ends only this helper, not the test
    // that called it.
    void Put(const std::u16string& key, const char16_t* name, DWORD type, const void* p, DWORD cb) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(p), cb), ERROR_SUCCESS);
        RegCloseKey(h);
    }
    DWORD Count(const std::u16string& key, const char16_t* name) {
        auto v = Value(key, name);
        // The start value stands for no usable count, so a missing value or one of the wrong type
        // is not mistaken for a stored 0.
        DWORD n = 0xFFFFFFFFu;
        if (v.first == REG_DWORD && v.second.size() == 4)
            memcpy(&n, v.second.data(), 4);
        return n;
    }
    HANDLE printer_ = nullptr;
    HANDLE remote_ = nullptr;
};

TEST_F(ProfileStoreTest, EachKindHasItsKeyCountAndEntryNamesLocalAndShared) {
    // One row per kind: its number, its key, the name of its count and the name of its second
    // entry. Entries are numbered from 0, so the name ending in 1 belongs to the second item.
    struct {
        INT kind;
        const char16_t* list;
        const char16_t* count;
        const char16_t* entry1;
    } kinds[] = {{0, u"RGB Source Profiles", u"RGBScNum", u"RGBSc1"},
                 {1, u"Simulation Profiles", u"ICCSmNum", u"ICCSm1"},
                 {2, u"Destination Profiles", u"DESTiNum", u"DESTi1"}};
    HANDLE shared = OpenConnection();
    ASSERT_NE(shared, nullptr);
    const PROFILEITEM items[2] = {Item(u"a.icc", u"Alpha", 1, 6), Item(u"b.icc", u"Beta", 2, 10)};
    for (const auto& k : kinds) {
        // Both printers go through the same steps. The shared one appears in the key as srv\q,
        // without the leading backslashes of its queue name.
        for (auto [h, printer] :
             {std::pair{printer_, PrinterName()}, std::pair{shared, std::u16string(u"srv\\q")}}) {
            WCHAR path[PRINTERKEY_PATH_CHARS];
            ASSERT_TRUE(Quality_MakeProfileKeyPath(h, k.kind, path, PRINTERKEY_PATH_CHARS));
            EXPECT_EQ(std::u16string(path), KeyOf(printer, k.list));
            ASSERT_EQ(Quality_SaveProfiles(h, k.kind, items, 2), ERROR_SUCCESS);
            EXPECT_EQ(Count(KeyOf(printer, k.list), k.count), 2u);
            auto v = Value(KeyOf(printer, k.list), k.entry1);
            ASSERT_EQ(v.first, static_cast<DWORD>(REG_BINARY));
            ASSERT_EQ(v.second.size(), 172u);
            // The stored value is the record as it lies in memory, here the second item.
            EXPECT_EQ(memcmp(v.second.data(), &items[1], 172), 0);
        }
    }
    // The shared printer's name gives two key levels: server, then queue.
    HKEY h2 = nullptr;
    // Opening the key that ends in srv shows that the backslash in the name made a level of its
    // own.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\ORVANTE\\" + kDriver + u"\\srv").c_str(), 0,
                            KEY_READ, &h2),
              ERROR_SUCCESS);
    RegCloseKey(h2);
    // 40 characters are too few for the path. The result must be a failure with an empty string,
    // not a shortened path that would name another key.
    WCHAR small[40];
    EXPECT_FALSE(Quality_MakeProfileKeyPath(printer_, 0, small, 40)) << "a path that does not fit fails";
    EXPECT_EQ(small[0], 0);
    // The kinds run from 0 to 2, so 3 is refused.
    EXPECT_FALSE(Quality_MakeProfileKeyPath(printer_, 3, small, 40));
}

TEST_F(ProfileStoreTest, ThreeSavedOverFiveLeaveTheOldEntriesButLoadThree) {
    // Five records named f0 to f4 are saved first, and then the first three of them over the top.
    std::vector<PROFILEITEM> five;
    for (int i = 0; i < 5; i++)
        five.push_back(Item((u"f" + std::u16string(1, u'0' + i)).c_str(), u"x", 1));
    ASSERT_EQ(Quality_SaveRgbSourceProfiles(printer_, five.data(), 5), ERROR_SUCCESS);
    ASSERT_EQ(Quality_SaveRgbSourceProfiles(printer_, five.data(), 3), ERROR_SUCCESS);
    const std::u16string key = KeyOf(PrinterName(), u"RGB Source Profiles");
    EXPECT_EQ(Count(key, u"RGBScNum"), 3u);
    // Entries 3 and 4 remain from the first save: saving fewer does not delete, and the count
    // alone says how many are valid.
    EXPECT_EQ(Value(key, u"RGBSc3").first, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(Value(key, u"RGBSc4").first, static_cast<DWORD>(REG_BINARY));
    PPROFILEITEM list = nullptr;
    DWORD n = 0;
    Quality_LoadRgbSourceProfiles(printer_, &list, &n);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(n, 3u);
    // The fourth record may be read although the count is 3, since the block has room for 12 and
    // its unused part is zero.
    EXPECT_EQ(list[3].szDownloadName[0], 0) << "nothing past the count is read";
    // The loaded list belongs to the caller, who frees it with LocalFree.
    LocalFree(list);
}

TEST_F(ProfileStoreTest, StoredValuesOfAnyCountTypeAndSizeStayInsideTheBlock) {
    const std::u16string key = KeyOf(PrinterName(), u"Simulation Profiles");
    // Far more than the list can hold, and more than the entries stored below.
    const DWORD fifty = 50;
    Put(key, u"ICCSmNum", REG_DWORD, &fifty, 4);
    BYTE full[172];
    memset(full, 'A', sizeof(full)); // names without terminators
    // Fourteen values with letters in place of the number lie in the same key. The load must go by
    // the expected names and not take whatever values it finds there.
    for (int i = 0; i < 14; i++)
        Put(key, (u"ICCSm" + std::u16string(1, u'a' + i)).c_str(), REG_BINARY, full, 172); // other names
    // Thirteen entries, numbered 0 to 12, one more than the block has room for.
    const char16_t* names[] = {u"ICCSm0", u"ICCSm1", u"ICCSm2", u"ICCSm3",  u"ICCSm4",  u"ICCSm5", u"ICCSm6",
                               u"ICCSm7", u"ICCSm8", u"ICCSm9", u"ICCSm10", u"ICCSm11", u"ICCSm12"};
    for (const char16_t* name : names)
        Put(key, name, REG_BINARY, full, 172);
    BYTE shortValue[100];
    memset(shortValue, 0x42, sizeof(shortValue));
    // Entries 1, 2 and 3 are overwritten with a value that is too short, one that is too long and
    // one of another type.
    Put(key, u"ICCSm1", REG_BINARY, shortValue, 100);
    BYTE longValue[200];
    memset(longValue, 0x43, sizeof(longValue));
    Put(key, u"ICCSm2", REG_BINARY, longValue, 200);
    Put(key, u"ICCSm3", REG_SZ, u"text", 10);
    PPROFILEITEM list = nullptr;
    DWORD n = 0;
    Quality_LoadSimulationProfiles(printer_, &list, &n);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(n, 12u) << "a count above the block's room is clamped to it";
    // Twelve records of 172 bytes make 2064.
    EXPECT_EQ(LocalSize(list), 2064u);
    // Unterminated names end within their fields.
    EXPECT_EQ(list[0].szProfileName[40], 0);
    EXPECT_EQ(list[0].szDownloadName[40], 0);
    // The last unit that may hold text keeps its value, so only the final one was replaced by the
    // terminator. Two bytes of 0x41 make 0x4141.
    EXPECT_EQ(list[0].szProfileName[39], 0x4141);
    // A 100-byte value fills the start of its record; the rest stays zero.
    const BYTE* r1 = reinterpret_cast<const BYTE*>(&list[1]);
    // (the names' last units are terminators whatever the value held)
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(r1[i], (i == 80 || i == 81) ? 0 : 0x42) << i;
    // The 72 bytes that the short value did not supply must be zero, not left over from the entry
    // before.
    for (int i = 100; i < 172; i++)
        ASSERT_EQ(r1[i], 0) << i;
    // A longer value and a value of another type leave their records zero.
    const PROFILEITEM zero{};
    // The long value is dropped as a whole, not cut to 172 bytes.
    EXPECT_EQ(memcmp(&list[2], &zero, 172), 0);
    EXPECT_EQ(memcmp(&list[3], &zero, 172), 0);
    // The last record is filled, so the bad entries before it did not end the reading.
    EXPECT_EQ(list[11].szDownloadName[0], 0x4141);
    LocalFree(list);
    // A count of another type is no count.
    Put(key, u"ICCSmNum", REG_BINARY, &fifty, 4);
    // Cleared first, because it still holds the 12 of the previous load.
    n = 0;
    Quality_LoadSimulationProfiles(printer_, &list, &n);
    EXPECT_EQ(n, 0u);
    LocalFree(list);
}

TEST_F(ProfileStoreTest, AFailedWriteLeavesNoCountClaimingMissingEntries) {
    const PROFILEITEM two[2] = {Item(u"a", u"A", 1), Item(u"b", u"B", 1)};
    // Leaves a complete list of one entry, with a count of 1, for the failing save to run into.
    ASSERT_EQ(Quality_SaveDestinationProfiles(printer_, two, 1), ERROR_SUCCESS);
    // The hook sees the name of each value about to be written. It returns 0 to let the write
    // through, or an error code to make it fail; 5 is access denied.
    winplat::SetRegistryWriteHook(
        [](const std::u16string& name) -> long { return name == u"DESTi1" ? 5 : 0; });
    const PROFILEITEM three[3] = {Item(u"c", u"C", 1), Item(u"d", u"D", 1), Item(u"e", u"E", 1)};
    // Of three entries the first is written, the second fails and the third is not tried. The
    // count can still be 1 afterwards only because it is written after the entries.
    EXPECT_EQ(Quality_SaveDestinationProfiles(printer_, three, 3), 5) << "the failing call's error";
    winplat::SetRegistryWriteHook({});
    const std::u16string key = KeyOf(PrinterName(), u"Destination Profiles");
    EXPECT_EQ(Count(key, u"DESTiNum"), 1u) << "the count stays what was whole";
    EXPECT_EQ(Value(key, u"DESTi2").first, 0u) << "writing stopped at the failure";
}

TEST(ProfileSort, TheSortTakesUsableRecordsByClassAndSpaceWithinTheirFields) {
    Locations loc;
    // The list goes on the heap, since it has room for 20 profiles with several text fields each.
    auto list = std::make_unique<DEVPROFILELIST>();
    struct Rec {
        const char* status;
        const char* name;
        const char* file;
        const char* storage;
        const char* cls;
        const char* space;
    };
    // Seven records with one difference each. A record is taken when its status is exactly On and
    // its class and colour space form a known pair: scanner or monitor with RGB, or printer with
    // CMYK.
    const Rec recs[] = {
        {"On", "Scanner", "scan.icc", "DownloadHdd", "Scnr", "RGB"},      // RGB
        {"On", "Press", "press.icc", "DownloadFlashRom", "Prtr", "CMYK"}, // CMYK, twice
        {"on", "Lower", "low.icc", "DownloadHdd", "Mntr", "RGB"},         // status in another case
        {"On", "MonCmyk", "mc.icc", "DownloadHdd", "Mntr", "CMYK"},       // ignored
        {"On", "PrtRgb", "pr.icc", "DownloadHdd", "Prtr", "RGB"},         // ignored
        {"On", "Ram", "ram.icc", "DownloadRam", "Mntr", "RGB"},           // RGB, location Memory
        {"On", "Odd", "odd.icc", "Somewhere", "Scnr", "RGB"},             // RGB, no location
    };
    memset(list.get(), 0, sizeof(*list));
    list->nCount = 7;
    for (int i = 0; i < 7; i++) {
        DEVPROFILE& d = list->aProfiles[i];
        strcpy(d.szStatus, recs[i].status);
        strcpy(d.szProfileName, recs[i].name);
        strcpy(d.szFileName, recs[i].file);
        strcpy(d.szStorage, recs[i].storage);
        strcpy(d.szClass, recs[i].cls);
        strcpy(d.szColorSpace, recs[i].space);
    }
    // Unterminated fields: a status "On" run on to the field's end is not "On"; a name filling its field is
    // copied to its end and terminated.
    memcpy(list->aProfiles[0].szProfileName, std::string(64, 'N').data(), 64);
    PROFILEINFO* info = Quality_SortDeviceProfiles(list.get());
    ASSERT_NE(info, nullptr);
    // One block holds a 48-byte header and five items of 292 bytes: three RGB ones, and the CMYK
    // one counted twice because it is both simulation and destination. Together that is 1508
    // bytes.
    EXPECT_EQ(LocalSize(info), 48u + 292u * (3u + 2u));
    ASSERT_EQ(info->nRgbCount, 3u);
    ASSERT_EQ(info->nSimCount, 1u);
    ASSERT_EQ(info->nDestCount, 1u);
    // All 64 characters come back, so the result has room for a terminator beyond the length of
    // the device's field.
    EXPECT_EQ(std::string(info->pRgb[0].szProfileName), std::string(64, 'N'));
    EXPECT_STREQ(info->pRgb[0].szLocation, "Prof_HDD");
    EXPECT_EQ(info->pRgb[0].dwKind, 6u);
    // Second in the RGB list although sixth in the input: the records that were passed over leave
    // no gaps.
    EXPECT_STREQ(info->pRgb[1].szFileName, "ram.icc");
    EXPECT_STREQ(info->pRgb[1].szLocation, "Prof_Memory");
    // A storage that is not recognised gives an empty location, but the record itself stays in the
    // sorted list.
    EXPECT_STREQ(info->pRgb[2].szLocation, "");
    EXPECT_STREQ(info->pSim[0].szFileName, "press.icc");
    EXPECT_STREQ(info->pDest[0].szFileName, "press.icc");
    EXPECT_STREQ(info->pDest[0].szLocation, "Prof_Flash");
    EXPECT_EQ(info->pSim[0].dwKind, 10u);
    EXPECT_EQ(info->pDest[0].dwKind, 10u);
    // The items begin right behind the header in the same allocation, so one LocalFree releases
    // everything.
    EXPECT_EQ(reinterpret_cast<BYTE*>(info->pRgb), reinterpret_cast<BYTE*>(info) + 48);

    // The resident lists: names converted and cut to 40, unknown locations dropped, kinds kept.
    sheettest::CoreSheet sheet;
    // Sixty letters and the terminator make the 61 bytes, a name longer than the 40 characters
    // that a resident record can hold.
    memcpy(info->pRgb[0].szProfileName, std::string(60, 'L').c_str(), 61);
    Quality_SetResidentRgbProfiles(info, sheet.Ctx());
    Quality_SetResidentSimProfiles(info, sheet.Ctx());
    Quality_SetResidentDestProfiles(info, sheet.Ctx());
    PROFILELIST rgb = Quality_GetSheetProfiles(sheet.Ctx(), PROFILE_RESIDENT, 0);
    // Two of the three RGB profiles remain; the one without a location has no source type and is
    // left out.
    ASSERT_EQ(rgb.dwCount, 2u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(rgb.pItems[0].szProfileName)),
              std::u16string(40, u'L'));
    EXPECT_EQ(rgb.pItems[0].dwSrcType, 1u);
    EXPECT_EQ(rgb.pItems[0].dwKind, 6u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(rgb.pItems[1].szDownloadName)), u"ram.icc");
    // The source type is the id of the matching location row: Prof_Memory is the third, Prof_HDD
    // above is the first.
    EXPECT_EQ(rgb.pItems[1].dwSrcType, 3u);
    PROFILELIST dest = Quality_GetSheetProfiles(sheet.Ctx(), PROFILE_RESIDENT, 2);
    ASSERT_EQ(dest.dwCount, 1u);
    EXPECT_EQ(dest.pItems[0].dwSrcType, 2u);
    EXPECT_EQ(dest.pItems[0].dwKind, 10u);
    // The three lists hang on the sheet and are released kind by kind; afterwards the pointer
    // reads as null.
    Quality_FreeResidentRgbProfiles(sheet.Ctx());
    Quality_FreeResidentSimProfiles(sheet.Ctx());
    Quality_FreeResidentDestProfiles(sheet.Ctx());
    EXPECT_EQ(Quality_GetSheetProfiles(sheet.Ctx(), PROFILE_RESIDENT, 0).pItems, nullptr);
    // The sorted block is separate from the resident lists and has to be freed on its own.
    LocalFree(info);

    // Without a Memory location the RAM profile is dropped.
    {
        // Replaces the location list by one without Memory for this block. Afterwards the global
        // is null, so no further location lookups may follow here.
        Locations noMemory(false);
        PROFILEINFO* again = Quality_SortDeviceProfiles(list.get());
        Quality_SetResidentRgbProfiles(again, sheet.Ctx());
        // Only the HDD profile is left: the RAM one has no matching location now, and the unknown
        // one had none before.
        EXPECT_EQ(Quality_GetSheetProfiles(sheet.Ctx(), PROFILE_RESIDENT, 0).dwCount, 1u);
        Quality_FreeResidentRgbProfiles(sheet.Ctx());
        LocalFree(again);
    }
}

TEST(ProfileSort, TheReportedCountIsBoundedAndTheStatusMustBeExact) {
    auto list = std::make_unique<DEVPROFILELIST>();
    struct {
        // What the device reports and what must be taken. The list holds 20 records, so 25 is cut
        // to 20. Negative numbers give 20 as well, as a large positive count would, while 0 to 20
        // are taken as they are.
        SHORT reported;
        DWORD rgb;
    } cases[] = {{25, 20}, {20, 20}, {-1, 20}, {-32768, 20}, {19, 19}, {0, 0}, {3, 3}};
    for (const auto& c : cases) {
        memset(list.get(), 0, sizeof(*list));
        // Twenty usable records are filled in whatever the reported count, so the result depends
        // on the count alone.
        for (int i = 0; i < 20; i++) {
            strcpy(list->aProfiles[i].szStatus, "On");
            strcpy(list->aProfiles[i].szClass, "Scnr");
            strcpy(list->aProfiles[i].szColorSpace, "RGB");
        }
        list->nCount = c.reported;
        PROFILEINFO* info = Quality_SortDeviceProfiles(list.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->nRgbCount, c.rgb) << c.reported;
        LocalFree(info);
    }
    memset(list.get(), 0xFF, sizeof(*list)); // every field unterminated
    list->nCount = 20;
    // Writes the two letters without a terminator: the next byte is 0xFF, so the field starts with
    // On but is not equal to it.
    memcpy(list->aProfiles[0].szStatus, "On", 2);
    PROFILEINFO* info = Quality_SortDeviceProfiles(list.get());
    ASSERT_NE(info, nullptr);
    // No record qualifies, yet the sort still returns a block, which has to be freed as usual.
    EXPECT_EQ(info->nRgbCount + info->nSimCount, 0u);
    LocalFree(info);
}

// The device library's profile calls as its contract has them, recorded.
struct FakeMib {
    // The library table holds plain function pointers without a context argument, so the
    // recorder's state has to be static. The fixture resets it before each test.
    static inline std::vector<std::string> calls;
    static inline BOOL modelOk = TRUE;
    static inline PROFILEINFO* answer = nullptr;
    static INT WINAPI IsModelOK(LPCSTR a) {
        calls.push_back(std::string("IsModelOK ") + a);
        return modelOk;
    }
    // Hands out a block that the fixture owns. The matching Free only records the call and
    // releases nothing.
    static PROFILEINFO* WINAPI Request(LPCSTR a) {
        calls.push_back(std::string("Request ") + a);
        return answer;
    }
    // Comparing addresses shows whether the block given back is the one that was handed out.
    static void WINAPI Free(PROFILEINFO* p) { calls.push_back(p == answer ? "Free answer" : "Free other"); }
};

// Puts recording functions into the slots of the process-wide library table and a one-profile
// answer behind them. A test gives the sheet's printer an address, runs the query, and then checks
// the recorded calls and the sheet's lists.
class ProfileQueryTest : public ProfileStoreTest {
protected:
    void SetUp() override {
        ProfileStoreTest::SetUp();
        // The table is shared by the whole process and normally read-only to its users. It is
        // changed in place here, so a full copy is kept and written back in TearDown.
        table_ = const_cast<DDPROCTABLE*>(GetDDProcTable());
        ASSERT_NE(table_, nullptr);
        saved_ = *table_;
        table_->apfn[DDPROC_MIB_IsModelOK] = reinterpret_cast<FARPROC>(&FakeMib::IsModelOK);
        table_->apfn[DDPROC_MIB_ProfileRequest] = reinterpret_cast<FARPROC>(&FakeMib::Request);
        table_->apfn[DDPROC_MIB_FreeProfileInfo] = reinterpret_cast<FARPROC>(&FakeMib::Free);
        FakeMib::calls.clear();
        FakeMib::modelOk = TRUE;
        memset(&info_, 0, sizeof(info_));
        memset(&item_, 0, sizeof(item_));
        strcpy(item_.szFileName, "dev.icc");
        strcpy(item_.szProfileName, "Device");
        strcpy(item_.szLocation, "Prof_HDD");
        item_.dwKind = 6;
        info_.nRgbCount = 1;
        // The answer points to another member of the fixture, so both live as long as the test.
        info_.pRgb = &item_;
        FakeMib::answer = &info_;
        // The query finds its printer through this field of the sheet's record, so changing the
        // field changes the printer that is asked.
        sheet_.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, printer_);
    }
    void TearDown() override {
        // A successful query leaves an RGB list on the sheet, which is released before the sheet
        // goes. Tests that fill the other two lists free those themselves.
        Quality_FreeResidentRgbProfiles(sheet_.Ctx());
        *table_ = saved_;
        // Closed before the base class clears away the printers.
        if (tcpPrinter_)
            ClosePrinter(tcpPrinter_);
        ProfileStoreTest::TearDown();
    }
    // The sheet's printer becomes one on a standard TCP/IP port of the host.
    void Address(const char16_t* host) {
        // Starts from the installed printer's settings and changes only the name and the port. The
        // printer on the file port stays open and is closed by the base class.
        testkit::PrinterSetup tcp = Installed();
        tcp.printerName = u"Network Q8450N";
        tcp.tcp = true;
        tcp.host = host;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(tcp, &message), 0u) << message;
        // OpenPrinterW takes a name it could write to, hence the local copy of the string.
        std::u16string name = tcp.printerName;
        ASSERT_TRUE(OpenPrinterW(name.data(), &tcpPrinter_, nullptr));
        sheet_.record.Put<HANDLE>(UDCCTX_PRINTER_HANDLE, tcpPrinter_);
    }
    HANDLE tcpPrinter_ = nullptr;
    DDPROCTABLE* table_ = nullptr;
    DDPROCTABLE saved_{};
    PROFILEINFO info_{};
    PROFILEINFOITEM item_{};
    sheettest::CoreSheet sheet_;
};

TEST_F(ProfileQueryTest, TheDeviceLibraryIsAskedOnlyForAnAcceptedModelAndReleasesItsOwnBlock) {
    Locations loc;
    Address(u"10.1.2.3");
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    // The order matters: the model is checked first, then the request is made, and the answer goes
    // back through the library's own release function, not LocalFree.
    EXPECT_EQ(FakeMib::calls,
              (std::vector<std::string>{"IsModelOK 10.1.2.3", "Request 10.1.2.3", "Free answer"}));
    EXPECT_EQ(Quality_GetSheetProfiles(sheet_.Ctx(), PROFILE_RESIDENT, 0).dwCount, 1u);

    FakeMib::calls.clear();
    // The address is still passed to the check, but after a refusal nothing more is asked and
    // there is nothing to release.
    FakeMib::modelOk = FALSE;
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    EXPECT_EQ(FakeMib::calls, (std::vector<std::string>{"IsModelOK 10.1.2.3"}))
        << "a refused model: no request";

    FakeMib::calls.clear();
    FakeMib::modelOk = TRUE;
    FakeMib::answer = nullptr;
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    EXPECT_EQ(FakeMib::calls, (std::vector<std::string>{"IsModelOK 10.1.2.3", "Request 10.1.2.3"}))
        << "a null answer is not released";

    FakeMib::calls.clear();
    // With the request slot empty, not even the model check runs: the log stays empty, so the
    // slots are looked at before the first call.
    table_->apfn[DDPROC_MIB_ProfileRequest] = nullptr;
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    EXPECT_TRUE(FakeMib::calls.empty()) << "an empty slot makes no request";
}

TEST_F(ProfileQueryTest, APrinterWithoutAnAddressIsNotAsked) {
    Locations loc; // the sheet's printer is on a file port
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    EXPECT_TRUE(FakeMib::calls.empty());
    // The sheet gets no list at all, which is a null pointer and not an empty list.
    EXPECT_EQ(Quality_GetSheetProfiles(sheet_.Ctx(), PROFILE_RESIDENT, 0).pItems, nullptr);
}

// The web service's answer goes through the sort whatever the service said.
TEST_F(ProfileQueryTest, TheWebServiceAnswerIsSortedAlsoWhenItFails) {
    Locations loc;
    // This feature flag sends the query to the profile list source set below instead of the device
    // library. It is changed through the object whose address the global holds, so it takes effect
    // at once.
    loc.cap.Feature.fgColorProfileSource = 1;
    // The callback has no captures, so it converts to the plain function pointer that the setter
    // stores.
    Quality_SetProfileListSource([](HWND, LPCPROPSHEETPAGEW, DEVPROFILELIST* p) -> BOOL {
        EXPECT_EQ(p->nCount, 0) << "the buffer arrives zero-filled";
        p->nCount = 1;
        strcpy(p->aProfiles[0].szStatus, "On");
        strcpy(p->aProfiles[0].szFileName, "ws.icc");
        strcpy(p->aProfiles[0].szStorage, "DownloadFlashRom");
        strcpy(p->aProfiles[0].szClass, "Prtr");
        strcpy(p->aProfiles[0].szColorSpace, "CMYK");
        // The source reports failure although it has filled in one profile; the checks below still
        // find that profile on the sheet.
        return FALSE;
    });
    Quality_QueryResidentProfiles(nullptr, sheet_.Ctx());
    // The source is global, so it is taken out again before the checks.
    Quality_SetProfileListSource(nullptr);
    EXPECT_TRUE(FakeMib::calls.empty());
    // One printer profile with CMYK shows up both in the simulation list, kind 1, and in the
    // destination list, kind 2.
    PROFILELIST sim = Quality_GetSheetProfiles(sheet_.Ctx(), PROFILE_RESIDENT, 1);
    ASSERT_EQ(sim.dwCount, 1u);
    EXPECT_EQ(sim.pItems[0].dwKind, 10u);
    EXPECT_EQ(sim.pItems[0].dwSrcType, 2u);
    EXPECT_EQ(Quality_GetSheetProfiles(sheet_.Ctx(), PROFILE_RESIDENT, 2).dwCount, 1u);
    // TearDown releases only the RGB list, so the two lists filled here are freed in the test.
    Quality_FreeResidentSimProfiles(sheet_.Ctx());
    Quality_FreeResidentDestProfiles(sheet_.Ctx());
}

// The download tool: App Paths under the 32-bit view's key, one backslash, the default name, the start.
class FetchDeskTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        // The hook and the list of recorded processes are global and would otherwise carry over
        // into the next test.
        winplat::SetCreateProcessHook({});
        winplat::ClearRecordedProcesses();
        // The capability record is a local of the test body and no longer exists at this point, so
        // the global pointer to it must be cleared.
        SetCmnDcData(nullptr);
        MachineTest::TearDown();
    }
    // Registers a program folder the way an installer would. Writing below HKEY_LOCAL_MACHINE
    // needs the administrator switch of the test machine. A second call for the same name replaces
    // the folder.
    void AppPath(const std::u16string& name, const std::u16string& folder) {
        Machine().Set("admin", "1");
        HKEY h = nullptr;
        const std::u16string key =
            u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is given in bytes and includes the terminator, as REG_SZ data requires.
        ASSERT_EQ(RegSetValueExW(h, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 static_cast<DWORD>((folder.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    // An empty result means that the tool is not installed; the return value is not looked at.
    std::u16string PathOf() {
        WCHAR path[FETCHDESK_PATH_CHARS];
        Quality_GetFetchDeskPath(path, FETCHDESK_PATH_CHARS);
        return std::u16string(path);
    }
    void MakeFile(const std::u16string& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
};

TEST_F(FetchDeskTest, ThePathJoinsTheFolderAndTheDefaultNameWithOneBackslash) {
    CMNDCDATA cap{};
    cap.Feature.fgColorSetting_FDesk = 1;
    SetCmnDcData(&cap);
    EXPECT_EQ(PathOf(), u"") << "no key: not installed";
    // With and without a trailing backslash the joined path must come out the same, hence the two
    // registrations.
    AppPath(u"RTCOLDLX.EXE", u"C:\\Tools\\Colour\\");
    EXPECT_EQ(PathOf(), u"C:\\Tools\\Colour\\RTCOLDLX.EXE");
    AppPath(u"RTCOLDLX.EXE", u"C:\\Tools\\Colour");
    EXPECT_EQ(PathOf(), u"C:\\Tools\\Colour\\RTCOLDLX.EXE");
    EXPECT_FALSE(IsInstalledFetchDesk()) << "the file is not there";
    // The registry entry alone is not enough: with the file missing, the run reports 0.
    EXPECT_EQ(Quality_RunFetchDesk(), 0);
    // CreateDirectoryW makes one level at a time, so the parent folder comes first.
    CreateDirectoryW(u"C:\\Tools", nullptr);
    CreateDirectoryW(u"C:\\Tools\\Colour", nullptr);
    MakeFile(u"C:\\Tools\\Colour\\RTCOLDLX.EXE");
    EXPECT_TRUE(IsInstalledFetchDesk());
    // Static, so that the lambda below can use them without capturing.
    static std::u16string app, command;
    // The hook's result is the error of the start: 0 lets it succeed, and any other value, such as
    // the 2 used further down, makes it fail.
    winplat::SetCreateProcessHook([](const std::u16string& a, const std::u16string& c) -> DWORD {
        app = a;
        command = c;
        return 0;
    });
    EXPECT_EQ(Quality_RunFetchDesk(), 1);
    EXPECT_EQ(app, u"C:\\Tools\\Colour\\RTCOLDLX.EXE") << "the program is named by its full path";
    // The quotes keep a path with spaces together as one argument.
    EXPECT_EQ(command, u"\"C:\\Tools\\Colour\\RTCOLDLX.EXE\"") << "the command line only repeats it, quoted";
    // A start that fails counts as not started.
    winplat::SetCreateProcessHook([](const std::u16string&, const std::u16string&) -> DWORD { return 2; });
    EXPECT_EQ(Quality_RunFetchDesk(), 0);
    // A model without the tool here: nothing starts, and that is no failure.
    winplat::ClearRecordedProcesses();
    // The global points at this record, so the changed flag counts without setting it again.
    cap.Feature.fgColorSetting_FDesk = 0;
    // The return value is 1 here as well, so 1 does not prove that a program was started; the
    // empty process list tells the two cases apart.
    EXPECT_EQ(Quality_RunFetchDesk(), 1);
    EXPECT_TRUE(winplat::RecordedProcesses().empty());
    // A folder and name that do not fit count as not installed.
    AppPath(u"RTCOLDLX.EXE", u"C:\\" + std::u16string(510, u'd'));
    // Three characters of drive, 510 of folder, a backslash and the 12 of the file name make 526.
    // The result is an empty string, not a shortened path.
    EXPECT_EQ(PathOf(), u"");
}

} // namespace
