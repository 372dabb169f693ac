// Reading the My Tab arrangement: the description's default, the user's copy in the user's printer key, the
// copy shared through the printer's data and the management switches that choose between them; the bounded
// copy into the page's buffer; the corpus of stored values that the fuzz target keeps, replayed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include <testkit/machine.hpp>
#include <testkit/printer_fixture.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "../ustart/ustart_fixture.hpp"
#include "framework/uimytabload.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"
#include "startup/uniglobals.h"

// Exercises the layout reader from its innermost step outwards: the bounded copy on plain arrays,
// the default read from a compiled description, then the user's registry value and the shared
// printer value loaded through a sheet context. A layout is a list of ids ended by 0, in which a
// single -1 parts the left column from the right. One fixture swaps the global dialog resource
// instance and restores it, the other puts a printer handle and a state record into the sheet
// context. The last test calls the fuzz entry point declared here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Ids = std::vector<INT>;

// Little-endian bytes of i32 ids, typed independently of the code's own layout.
std::vector<BYTE> Bytes(const Ids& ids) {
    std::vector<BYTE> b;
    for (INT v : ids) {
        auto u = static_cast<UINT>(v);
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<BYTE>(u >> (8 * i)));
    }
    return b;
}

// Fills the destination with 0x55555555 first, so that an untouched entry can be told from a
// written one and the loop can check the entries after the returned count. That count includes the
// terminator: {5, 6, 0} into room 3 returns 3.
Ids Copy(const Ids& src, DWORD room) {
    std::vector<INT> dst(room, 0x55555555);
    DWORD n = MyTabCopyLayout(dst.data(), room, src.data(), static_cast<DWORD>(src.size()));
    EXPECT_LE(n, room);
    for (DWORD i = n; i < room; i++)
        EXPECT_EQ(dst[i], 0x55555555) << "written past the result at " << i;
    return Ids(dst.begin(), dst.begin() + n);
}

TEST(MyTabCopyLayoutTest, DropsExtraSeparatorsNonPositiveAndRepeatedIdsAndStaysInItsRoom) {
    // While a separator is still to come, the copy keeps two entries back, afterwards one. With
    // {1, 2, 3, 4, -1, 5, 0} and room 4, ids 1 and 2 go in, 3 and 4 are dropped, -1 and 0 take the
    // kept entries, and 5 finds no room. A source without a separator gets none added, so {5, 6,
    // 0} fits room 3 whole.
    struct Case {
        const char* what;
        Ids src;
        DWORD room;
        Ids want;
    } cases[] = {
        {"plain", {1063, 1001, -1, 1019, 0}, 10, {1063, 1001, -1, 1019, 0}},
        {"empty layout", {0}, 4, {0}},
        {"only the separator", {-1, 0}, 4, {-1, 0}},
        {"a second separator", {5, -1, 6, -1, 7, 0}, 10, {5, -1, 6, 7, 0}},
        {"negative ids", {5, -7, -1, -2, 6, 0}, 10, {5, -1, 6, 0}},
        {"the first 0 ends it", {5, -1, 0, 6, 0}, 10, {5, -1, 0}},
        {"repeated ids, across columns too", {5, 5, -1, 6, 5, 6, 0}, 10, {5, -1, 6, 0}},
        {"no terminator: the source's end", {5, -1, 6}, 10, {5, -1, 6, 0}},
        {"no separator", {5, 6, 0}, 3, {5, 6, 0}},
        {"full: the separator and the terminator keep their room", {1, 2, 3, 4, -1, 5, 0}, 4, {1, 2, -1, 0}},
        {"full right column", {1, -1, 2, 3, 4, 0}, 4, {1, -1, 2, 0}},
        {"room for the terminator only", {1, -1, 2, 0}, 1, {0}},
        {"room for separator and terminator", {1, -1, 2, 0}, 2, {-1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy(c.src, c.room), c.want) << c.what;
    // Room 0 must leave even the first entry alone, and a null source yields just the terminator
    // even when its stated length is 5.
    INT one = 7;
    EXPECT_EQ(MyTabCopyLayout(&one, 0, nullptr, 0), 0u);
    EXPECT_EQ(one, 7);
    EXPECT_EQ(MyTabCopyLayout(&one, 1, nullptr, 5), 1u);
    EXPECT_EQ(one, 0);
}

// ---- The description's default -------------------------------------------------------------------------

class MyTabDescTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        dir_ = Machine().Root() + "/drv";
        std::filesystem::create_directories(dir_);
        // The library is copied to and loaded from the directory into which Describe compiles its
        // descriptions; deleting WDRX7T_D.XPD there leaves no default to read.
        ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_S.DLL", dir_ + "/WDRX7T_S.DLL"));
        dialogs_ = LoadLibraryW(testkit::WinPath(dir_ + "/WDRX7T_S.DLL").c_str());
        ASSERT_NE(dialogs_, nullptr);
        saved_ = GetDlgResInst();
        SetDlgResInst(dialogs_);
    }
    void TearDown() override {
        // The saved instance goes back before the library is freed, so the global is not left
        // holding an unloaded module.
        SetDlgResInst(saved_);
        FreeLibrary(dialogs_);
        MachineTest::TearDown();
    }
    void Describe(const std::string& body) { ASSERT_TRUE(ustart::CompileDescription(dir_, body)); }
    // The default's entries up to its terminator, and its block size.
    Ids Default(DWORD* pcb) {
        // The caller owns the returned block. A null result is reported as {-99}, which no layout
        // collected here can equal because those end in 0.
        LPVOID p = MyTabLoadDefaultLayout(pcb);
        if (!p)
            return {-99};
        Ids ids;
        for (const INT* q = static_cast<const INT*>(p); *q != 0; ++q)
            ids.push_back(*q);
        ids.push_back(0);
        GlobalFree(p);
        return ids;
    }

    std::string dir_;
    HMODULE dialogs_ = nullptr;
    HINSTANCE saved_ = nullptr;
};

TEST_F(MyTabDescTest, ColumnsFollowTheKeyNumbersWhateverTheirOrder) {
    Describe("section FeatureSetting\n"
             "  pair Staple \"Enable\"\n"
             "  pair MyTab_Left2 \"1001\"\n"
             "  pair MyTab_Right1 \"1019\"\n"
             "  pair mytab_left1 \"1063\"\n"
             "  pair MyTab_Left10 \"1036\"\n");
    DWORD cb = 0;
    // Left10 sorts after Left2, so the suffix counts as a number and not as text, and mytab_left1
    // matches despite its lower case.
    EXPECT_EQ(Default(&cb), (Ids{1063, 1001, 1036, -1, 1019, 0}));
    // The size counts all five pairs of the section, Staple included, at 4 bytes each plus two
    // more entries; the six entries in use need 24 of the 28 bytes.
    EXPECT_EQ(cb, 5u * 4 + 8);
}

TEST_F(MyTabDescTest, NoKeysGiveTheEmptyLayoutNoSectionTheSeparatorNoFileNothing) {
    Describe("section FeatureSetting\n  pair Staple \"Enable\"\n");
    DWORD cb = 0;
    EXPECT_EQ(Default(&cb), (Ids{0}));
    EXPECT_EQ(cb, 12u);
    Describe("section DevInfo\n  pair dmColor \"UI_SelectColor\"\n");
    // Without the section the result is a separator between two empty columns rather than a bare
    // terminator, in the minimum of 8 bytes.
    EXPECT_EQ(Default(&cb), (Ids{-1, 0}));
    EXPECT_EQ(cb, 8u);
    std::filesystem::remove(dir_ + "/WDRX7T_D.XPD");
    EXPECT_EQ(Default(&cb), (Ids{-99}));
    EXPECT_EQ(cb, 0u);
}

TEST_F(MyTabDescTest, TheStateTakesTheDefaultOnlyWhenTheDescriptionHasMyTabKeys) {
    MYTABSTATE state{};
    // Only pLayout is set in the record, so the limit of four entries has to come from the block
    // itself.
    state.pLayout = GlobalAlloc(GPTR, 4 * sizeof(INT));
    INT* layout = static_cast<INT*>(state.pLayout);
    // 42 marks the buffer: the loader returns {0} for a section without My Tab keys, yet the
    // existing arrangement must survive.
    layout[0] = 42;
    layout[1] = 0;
    Describe("section FeatureSetting\n  pair Staple \"Enable\"\n");
    MyTabReadDescLayout(nullptr, &state);
    EXPECT_EQ(layout[0], 42);
    Describe("section FeatureSetting\n"
             "  pair MyTab_Left1 \"5\"\n  pair MyTab_Left2 \"6\"\n  pair MyTab_Left3 \"7\"\n"
             "  pair MyTab_Right1 \"8\"\n");
    MyTabReadDescLayout(nullptr, &state);
    // Four entries of room: the ids that do not fit are dropped, the separator and terminator stay.
    EXPECT_EQ(Ids(layout, layout + 4), (Ids{5, 6, -1, 0}));
    GlobalFree(state.pLayout);
}

TEST_F(MyTabDescTest, TheShippedDescriptionNamesItsDefaultArrangement) {
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", dir_ + "/WDRX7T_D.XPD"));
    // The keys as the description source spells them, numbered from 1 without gaps.
    std::string source = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds");
    Ids want;
    for (const char* column : {"MyTab_Left", "MyTab_Right"}) {
        for (int n = 1;; n++) {
            // The key ends with the opening quote, so number 1 cannot match number 10, and stoi
            // then reads from the first digit up to the closing quote.
            std::string key = std::string("pair ") + column + std::to_string(n) + " \"";
            size_t at = source.find(key);
            if (at == std::string::npos)
                break;
            want.push_back(std::stoi(source.substr(at + key.size())));
        }
        // Index 6 is the letter after "MyTab_", L or R: the separator closes the left column, the
        // terminator the right one.
        want.push_back(column[6] == 'L' ? -1 : 0);
    }
    DWORD cb = 0;
    EXPECT_EQ(Default(&cb), want);
    EXPECT_GT(want.size(), 4u) << "the model ships a default arrangement in both columns";
}

// ---- The stores ----------------------------------------------------------------------------------------

class MyTabStoresTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        printer_ = Open();
        ASSERT_NE(printer_, nullptr);
        // Loading receives just the sheet context, so the printer handle and the state record have
        // to be reachable through it. The 16 entries allocated next are the bound that the
        // oversized value is checked against.
        core_.record.Put<HANDLE>(3152, printer_);
        state_.pLayout = GlobalAlloc(GPTR, 16 * sizeof(INT));
        SheetWork_SetMyTabState(UiGetSheetWork(core_.Ctx()), &state_);
        option_ = UiGetDevOption(core_.Ctx());
        ASSERT_NE(option_, nullptr);
    }
    void TearDown() override {
        GlobalFree(state_.pLayout);
        ClosePrinter(printer_);
        PrinterTest::TearDown();
    }
    std::u16string KeyPath() const { return u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + PrinterName(); }
    void PutUser(LPCWSTR name, DWORD type, const std::vector<BYTE>& bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Administrator mode is on just long enough to open a handle and write; the load under test
    // uses printer_, a separate handle.
    void PutShared(DWORD type, const std::vector<BYTE>& bytes) {
        Machine().Set("admin", "1");
        HANDLE admin = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(admin, nullptr);
        WCHAR name[] = u"MyTabData";
        ASSERT_EQ(SetPrinterDataW(admin, name, type, const_cast<LPBYTE>(bytes.data()),
                                  static_cast<DWORD>(bytes.size())),
                  0u);
        ClosePrinter(admin);
        Machine().Set("admin", "0");
    }
    void Switches(BYTE open, BYTE share) {
        option_->bShowMyTab = open;
        option_->bShareMyTab = share;
    }
    Ids Loaded() {
        INT* p = static_cast<INT*>(state_.pLayout);
        // The mark 4242 shows whether the load replaced anything: an untouched buffer comes back
        // as {4242, 0}.
        p[0] = 4242;
        p[1] = 0;
        MyTabLoadLayout(core_.Ctx());
        Ids ids;
        for (; *p != 0; ++p)
            ids.push_back(*p);
        ids.push_back(0);
        return ids;
    }

    sheettest::CoreSheet core_;
    MYTABSTATE state_{};
    HANDLE printer_ = nullptr;
    PDEVOPTION option_ = nullptr;
};

TEST_F(MyTabStoresTest, TheUserKeyPathDropsTheConnectionsBackslashes) {
    WCHAR path[MAX_PATH * 2];
    ASSERT_EQ(MyTabUserKeyPath(printer_, path), 1);
    EXPECT_EQ(std::u16string(path), KeyPath());
    EXPECT_EQ(MyTabUserKeyPath(printer_, nullptr), 0);
    EXPECT_EQ(MyTabUserKeyPath(nullptr, path), 0);
}

TEST_F(MyTabStoresTest, SharedWhenManagedAndSharedElseTheUsersElseUnchangedDefault) {
    PutUser(u"MyTabData", REG_BINARY, Bytes({5, -1, 7, 0}));
    PutShared(REG_BINARY, Bytes({9, 8, -1, 0}));
    // The shared value wins for open 1 with share 1 alone; open 2 and open 0 disregard the share
    // switch and give the user's value.
    struct Case {
        BYTE open, share;
        Ids want;
    } cases[] = {{1, 1, {9, 8, -1, 0}}, {1, 0, {5, -1, 7, 0}}, {2, 1, {5, -1, 7, 0}}, {0, 1, {5, -1, 7, 0}}};
    for (const Case& c : cases) {
        Switches(c.open, c.share);
        EXPECT_EQ(Loaded(), c.want) << int(c.open) << "/" << int(c.share);
    }
    DWORD cb = 0;
    Switches(1, 1);
    LPVOID shared = MyTabGetSharedLayout(core_.Ctx(), 0, &cb);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(cb, 16u);
    EXPECT_EQ(std::memcmp(shared, Bytes({9, 8, -1, 0}).data(), 16), 0);
    GlobalFree(shared);
    EXPECT_EQ(MyTabGetSharedLayout(core_.Ctx(), 1, &cb), nullptr) << "a refresh has no result";
}

TEST_F(MyTabStoresTest, WrongTypesAndSizesCountAsAbsentAndFallThrough) {
    Switches(1, 1);
    PutUser(u"MyTabData", REG_BINARY, Bytes({5, -1, 7, 0}));
    PutShared(REG_SZ, Bytes({9, -1, 0}));
    EXPECT_EQ(Loaded(), (Ids{5, -1, 7, 0})) << "shared text";
    std::vector<BYTE> odd = Bytes({9, -1, 0});
    odd.pop_back();
    PutShared(REG_BINARY, odd);
    EXPECT_EQ(Loaded(), (Ids{5, -1, 7, 0})) << "shared of 11 bytes";
    PutShared(REG_BINARY, {});
    EXPECT_EQ(Loaded(), (Ids{5, -1, 7, 0})) << "shared empty";
    // Four bytes are a whole entry and would copy as {5, 0}, so the type alone rules the value
    // out. The shared value is still empty here, which leaves neither store usable.
    PutUser(u"MyTabData", REG_DWORD, Bytes({5}));
    Ids fromDefault = Loaded();
    EXPECT_NE(fromDefault, (Ids{5, 0})) << "a user's DWORD is no arrangement";
}

TEST_F(MyTabStoresTest, AStoredValueOfAnySizeAndContentStaysInTheBuffer) {
    Switches(0, 0);
    // No terminator, repeated separators and ids, far more entries than the buffer holds.
    Ids stored;
    for (int i = 1; i <= 300; i++)
        stored.push_back(i % 7 == 0 ? -1 : i);
    PutUser(u"MyTabData", REG_BINARY, Bytes(stored));
    Ids got = Loaded();
    // Every seventh stored entry is -1. The first, after 6, is kept and the one in place of 14 is
    // dropped; 15 and 16 still fit, and the terminator takes the sixteenth entry, so the rest from
    // 17 on is lost.
    EXPECT_EQ(got, (Ids{1, 2, 3, 4, 5, 6, -1, 8, 9, 10, 11, 12, 13, 15, 16, 0}));
}

TEST_F(MyTabStoresTest, ARefreshMergesThePermissionsAndTheGuideFollowsTheUsersFlagWithoutSharing) {
    Switches(1, 0);
    option_->bShowMyTabGuide = 0;
    MyTabGetSharedLayout(core_.Ctx(), 1);
    EXPECT_EQ(option_->bShowMyTabGuide, 1) << "no flag: the guide is shown";
    // The stored flag has the opposite sense of the switch: 1 turns the guide off, while no value
    // leaves it on.
    PutUser(u"MyTabInfo", REG_BINARY, Bytes({1}));
    MyTabGetSharedLayout(core_.Ctx(), 1);
    EXPECT_EQ(option_->bShowMyTabGuide, 0);
    // The stored value has four bytes, 1 0 0 0, but two are asked for, so the fill byte must
    // remain from index 2 on.
    BYTE flag[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    MyTabReadGuideFlag(core_.Ctx(), flag, 2);
    EXPECT_EQ(flag[0], 1);
    EXPECT_EQ(flag[1], 0);
    EXPECT_EQ(flag[2], 0xEE) << "at most the length asked";
    Switches(1, 1);
    // The user's flag is still 1 and would clear this switch, so a 1 afterwards shows that the
    // flag was not applied.
    option_->bShowMyTabGuide = 1;
    MyTabGetSharedLayout(core_.Ctx(), 1);
    EXPECT_EQ(option_->bShowMyTabGuide, 1) << "with sharing the printer's switch holds";
    Switches(2, 0);
    MyTabGetSharedLayout(core_.Ctx(), 1);
    EXPECT_EQ(option_->bShowMyTabGuide, 1) << "management 2 is off";
}

// ---- Corpus of the fuzz target -------------------------------------------------------------------------

TEST(MyTabLayoutFuzzReplay, TheKeptValuesAndTheirCutsCopyInsideTheirRoom) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UIF_MYTAB_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The value itself, then every shorter cut of it and every room for it; the target aborts on a
        // result outside the arrangement's form.
        for (size_t cut = data.size(); cut > 0; cut--) {
            std::vector<uint8_t> input(data.begin(), data.begin() + static_cast<long>(cut));
            for (int room : {0, 1, 2, 7, 255}) {
                // Byte 0 carries the room and the bytes after it the value, so the shortest cut,
                // one byte, is an empty value. The cut stops above 0 because this byte must exist.
                input[0] = static_cast<uint8_t>(room);
                EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << entry.path();
            }
        }
        files++;
    }
    // An empty corpus directory would otherwise pass without running a single input.
    EXPECT_GT(files, 3u);
}

} // namespace
