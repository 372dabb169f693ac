// WDRX7T_D's network exports against the emulated Q8450N: the rows its callers hand in, filled from the
// printer's answers; the overlay and profile blocks read by an independent layout; the misbehaving printer
// and the absent one.
#include <gtest/gtest.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>

#include <ddprocapi.h>
#include <ddwords.hpp>

#include <fstream>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the built WDRX7T_D.DLL into an emulated machine and calls its exports by name against a
// printer emulator on a loopback port. A dialogue test starts the emulator from the state Sample()
// returns, hands the export a host string made by Host(), and compares the rows or the block that
// come back with that state. Blocks and filled rows are mostly read at fixed byte offsets through
// Field and At, so that a changed record layout fails here even if the header changed with it. The
// last test needs neither library nor printer: it compares the word table with the description's
// source.
class DDProcDialogueTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even after an ASSERT in SetUp has failed, so the module may still be
        // null here.
        if (module_)
            FreeLibrary(module_);
        // The base fixture goes last, because the library must be unloaded while the machine it
        // was loaded into still exists.
        MachineTest::TearDown();
    }
    // A missing export is recorded as a failure that does not stop the test, since ASSERT cannot
    // be used in a function that returns a value, and null is handed back. Callers therefore
    // assert the pointer before using it where a crash would hide the message.
    template <typename T> T Proc(const char* name) {
        auto p = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    static std::string Host(const testkit::EmulatedPrinter& p) {
        return "127.0.0.1:" + std::to_string(p.Port());
    }
    // The lists are out of order on purpose, so that the sorting tests have something to prove,
    // and they mix entries that must be translated with some that must be left out.
    static q8450n::State Sample() {
        q8450n::State st;
        st.id = "ORVANTE Q8440N";
        // 4ull << 30 is 4294967296 bytes, which needs the 64-bit literal; the option row for it
        // must read OpMemory4GB.
        st.memory = 4ull << 30;
        // WARP DRIVE matches none of the expected option values; it stands among the known names
        // to show that an unexpected one does no harm.
        st.options = {"LOWER TRAY 3", "HARD DISK", "WARP DRIVE"};
        st.trays = {{"TRAY1", "A4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"},
                    {"TRAY3", "LETTER", "RECYCLED", "", "", "", ""}};
        // The toner has a level and must come back as that number. The waste box has -1 for a
        // level, so its row must fall back on the status word.
        st.supplies = {{"BLACK TONER", 80, "OK"}, {"WASTE TONER BOX", -1, "NEARFULL"}};
        // A plain byte comparison would give Mid, ZETA, alpha, because capitals sort before small
        // letters. The overlay test expects alpha, Mid, ZETA, so this list tells the two orders
        // apart.
        st.overlays = {{"ZETA.OVL", 10, "", ""}, {"alpha.ovl", 20, "", ""}, {"Mid.OVL", 30, "", ""}};
        // The monitor and scanner profiles belong in the first group of the block, and the two
        // CMYK printer profiles in both of the others. ODD.ICC, a printer profile in RGB, must
        // appear in none of the three.
        st.profiles = {{"PROOF.ICC", 3000, "PRTR", "CMYK"},
                       {"SCAN.ICC", 1, "SCNR", "RGB"},
                       {"AMON.ICC", 1, "MNTR", "RGB"},
                       {"ODD.ICC", 1, "PRTR", "RGB"},
                       {"BASE.ICC", 1, "PRTR", "CMYK"}};
        return st;
    }
    HMODULE module_ = nullptr;
};

// Reads a fixed-width text field. strnlen stops at the width, so a field filled to its last byte
// without a terminator yields exactly width characters and does not run on into the next field.
std::string Field(const void* base, size_t offset, size_t width) {
    const char* p = static_cast<const char*>(base) + offset;
    return std::string(p, strnlen(p, width));
}
// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for T and
// no aliasing rule is broken.
template <typename T> T At(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof(T));
    return v;
}

TEST_F(DDProcDialogueTest, TheDeviceRequestFillsOptionAndTrayRows) {
    testkit::EmulatedPrinter printer(Sample());
    ASSERT_TRUE(printer.Running());
    auto mib2 = Proc<PFN_DDProc_GetPrinterInfo_MIB2>("DDProc_GetPrinterInfo_MIB2");
    ASSERT_NE(mib2, nullptr);
    // Rows as the UI library builds them; the key of the last one fills its field without a terminator.
    std::vector<DEVOPTREQOPTION> options(5);
    const char* keys[] = {"OpMachine", "OpMemory", "OpInTray3", "OpHDD"};
    for (int i = 0; i < 4; ++i)
        std::strcpy(options[i].szOption, keys[i]);
    std::memset(options[4].szOption, 'Q', sizeof(options[4].szOption));
    // The value is filled with letters beforehand, so the empty string expected for this row shows
    // that the library clears the value of a key it does not know.
    std::memset(options[4].szValue, 'z', sizeof(options[4].szValue));
    std::vector<DEVOPTREQTRAY> trays(3);
    std::strcpy(trays[0].szTray, "InTray1");
    std::strcpy(trays[1].szTray, "InTray3");
    std::strcpy(trays[2].szTray, "InTray4"); // not reported
    INT answered = 0;
    // The library sees only bare pointers, so the counts 5 and 3 must match the sizes of the two
    // vectors.
    ASSERT_TRUE(mib2(887, 0, Host(printer).c_str(), &answered, 5, options.data(), 3, trays.data()));
    EXPECT_EQ(answered, 1);
    const char* values[] = {"Q8440N", "OpMemory4GB", "EnaOpInTray3", "EnaOpHDD", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Field(&options[i], 32, 32), values[i]) << i;
    // Tray rows by the 228-byte layout.
    struct {
        size_t offset;
        const char* tray0;
        const char* tray1;
    } fields[] = {{32, "OutA4", "OutLetter"},          {64, "MediaTypeList_Portrait", ""},
                  {96, "MediaPlain", "MediaRecycled"}, {128, "MediaWeight2", ""},
                  {160, "MediaColorWhite", ""},        {192, "PrePunchedOff", ""}};
    // A row starts with the 32-byte tray name, and six 32-byte fields follow at 32, 64, 96, 128,
    // 160 and 192, ending at byte 224 of the 228. The third tray is not in the printer's answer,
    // so all its fields must read empty.
    for (const auto& f : fields) {
        EXPECT_EQ(Field(&trays[0], f.offset, 32), f.tray0) << f.offset;
        EXPECT_EQ(Field(&trays[1], f.offset, 32), f.tray1) << f.offset;
        EXPECT_EQ(Field(&trays[2], f.offset, 32), "") << f.offset;
    }
    // One connection carried the three queries.
    auto requests = printer.Requests();
    // This has to be an ASSERT, because the next lines index the first and the third request.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("@PJL INFO ID"), std::string::npos);
    EXPECT_NE(requests[2].find("@PJL INFO ORVTRAYS"), std::string::npos);
    // An unknown pair is no request.
    EXPECT_FALSE(mib2(1, 2, Host(printer).c_str(), &answered, 5, options.data(), 3, trays.data()));
}

TEST_F(DDProcDialogueTest, SilenceGarbageAndNobodyAreTold) {
    auto mib2 = Proc<PFN_DDProc_GetPrinterInfo_MIB2>("DDProc_GetPrinterInfo_MIB2");
    auto access = Proc<PFN_MIB_IsAccessOK>("MIB_IsAccessOK");
    auto model = Proc<PFN_MIB_IsModelOK>("MIB_IsModelOK");
    ASSERT_TRUE(mib2 && access && model);
    DEVOPTREQOPTION row = {};
    std::strcpy(row.szOption, "OpHDD");
    std::strcpy(row.szValue, "kept");
    // Declared outside the loop so that it still holds the last emulator's address once that
    // emulator is destroyed; the check for an absent printer uses it.
    std::string host;
    for (q8450n::Response r : {q8450n::Response::Silent, q8450n::Response::Garbage, q8450n::Response::Close,
                               q8450n::Response::Endless}) {
        q8450n::State st = Sample();
        st.response = r;
        testkit::EmulatedPrinter printer(st);
        host = Host(printer);
        SCOPED_TRACE(static_cast<int>(r));
        // Reachable and supported are separate questions: a printer that takes the connection
        // passes the access check whatever it answers, while the model check needs an
        // identification it can read.
        EXPECT_TRUE(access(host.c_str()));
        EXPECT_FALSE(model(host.c_str()));
        INT answered = 7;
        // The call itself succeeds although nothing usable was answered. The caller learns of it
        // from the count, which must go from the preset 7 to 0, and from the row, whose old value
        // must stay.
        EXPECT_TRUE(mib2(39, 1, host.c_str(), &answered, 1, &row, 0, nullptr));
        EXPECT_EQ(answered, 0);
        EXPECT_STREQ(row.szValue, "kept");
    }
    // The printer has gone: nobody listens at its port.
    INT answered = 7;
    EXPECT_FALSE(access(host.c_str()));
    EXPECT_FALSE(mib2(887, 0, host.c_str(), &answered, 1, &row, 0, nullptr));
    EXPECT_STREQ(row.szValue, "kept");
    // Another model answers, but is not supported.
    q8450n::State other = Sample();
    other.id = "OTHER MAKER 5";
    testkit::EmulatedPrinter printer(other);
    EXPECT_TRUE(access(Host(printer).c_str()));
    EXPECT_FALSE(model(Host(printer).c_str()));
}

TEST_F(DDProcDialogueTest, OverlayBlockIsSortedInItsLayout) {
    testkit::EmulatedPrinter printer(Sample());
    auto request = Proc<PFN_MIB_OverlayRequest>("MIB_OverlayRequest");
    auto release = Proc<PFN_MIB_FreeOverlayInfo>("MIB_FreeOverlayInfo");
    ASSERT_TRUE(request && release);
    EXPECT_EQ(request(Host(printer).c_str(), 2), nullptr);
    void* block = request(Host(printer).c_str(), 1);
    ASSERT_NE(block, nullptr);
    // The block starts with a 32-bit count, and the pointer to the entries follows at offset 8,
    // where an 8-byte pointer is aligned.
    ASSERT_EQ(At<uint32_t>(block, 0), 3u);
    const char* entries = At<const char*>(block, 8);
    const char* names[][2] = {{"alpha", "alpha.ovl"}, {"Mid", "Mid.OVL"}, {"ZETA", "ZETA.OVL"}};
    for (int i = 0; i < 3; ++i) {
        // An entry is 128 bytes of name, 128 of file name and 32 of form key, 288 in all, so the
        // third one starts at 576.
        const char* e = entries + 288 * i;
        EXPECT_EQ(Field(e, 0, 128), names[i][0]);
        EXPECT_EQ(Field(e, 128, 128), names[i][1]);
        EXPECT_EQ(Field(e, 256, 32), "OvlForm_HDD");
    }
    // The library allocated the block, so it goes back through the library's own export. The
    // entries pointer is of no use after this.
    release(static_cast<PMIBOVERLAYINFO>(block));
}

TEST_F(DDProcDialogueTest, ProfileBlockIsSortedIntoItsThreeGroups) {
    testkit::EmulatedPrinter printer(Sample());
    auto request = Proc<PFN_MIB_ProfileRequest>("MIB_ProfileRequest");
    auto release = Proc<PFN_MIB_FreeProfileInfo>("MIB_FreeProfileInfo");
    ASSERT_TRUE(request && release);
    void* block = request(Host(printer).c_str());
    ASSERT_NE(block, nullptr);
    // The block holds three pairs of a 32-bit count and a pointer, 16 bytes apart: 0 and 8, 16 and
    // 24, 32 and 40. The files are listed in the order the library must have sorted them into.
    struct Group {
        size_t countAt, pointerAt;
        std::vector<std::string> files;
        uint32_t kind;
    } groups[] = {{0, 8, {"AMON.ICC", "SCAN.ICC"}, 6},
                  {16, 24, {"BASE.ICC", "PROOF.ICC"}, 10},
                  {32, 40, {"BASE.ICC", "PROOF.ICC"}, 10}};
    for (const auto& g : groups) {
        // The count is asserted before the entries are read, because a shorter array would be read
        // past its end. It also shows that ODD.ICC was left out.
        ASSERT_EQ(At<uint32_t>(block, g.countAt), g.files.size());
        const char* e = At<const char*>(block, g.pointerAt);
        // A profile entry is an overlay-like 288 bytes followed by the 32-bit kind, which makes
        // the step 292.
        for (size_t i = 0; i < g.files.size(); ++i, e += 292) {
            EXPECT_EQ(Field(e, 128, 128), g.files[i]);
            // Cutting four characters takes off the extension: SCAN.ICC becomes SCAN.
            EXPECT_EQ(Field(e, 0, 128), g.files[i].substr(0, g.files[i].size() - 4));
            EXPECT_EQ(Field(e, 256, 32), "Prof_HDD");
            EXPECT_EQ(At<uint32_t>(e, 288), g.kind);
        }
    }
    release(static_cast<PPROFILEINFO>(block));
}

TEST_F(DDProcDialogueTest, ConsumableRowsFollowTheItemList) {
    testkit::EmulatedPrinter printer(Sample());
    auto list = Proc<PFN_GET_MrkSupItemList>("GET_MrkSupItemList");
    auto request = Proc<PFN_MIB_MrkSupRequest>("MIB_MrkSupRequest");
    ASSERT_TRUE(list && request);
    const MRKSUPITEM* items = list();
    size_t n = 0;
    // The list carries no count; the first entry whose type lies outside 0 to 3 ends it.
    while (items[n].nItemType >= 0 && items[n].nItemType <= 3)
        ++n;
    EXPECT_EQ(n, 12u);
    std::vector<CONSUMITEM> rows(12);
    // Row names count from 1 while the vector counts from 0, so rows[9] below is Consumable10.
    for (int i = 0; i < 12; ++i)
        std::snprintf(rows[i].szItemName, sizeof(rows[i].szItemName), "Consumable%d", i + 1);
    ASSERT_TRUE(request(Host(printer).c_str(), 12, rows.data()));
    EXPECT_EQ(rows[0].nKind, 1);
    EXPECT_EQ(rows[0].nConsumValue, 80);
    EXPECT_EQ(rows[9].nKind, 2); // the waste toner box: a status
    EXPECT_EQ(rows[9].nConsumValue, 3);
    EXPECT_EQ(rows[1].nKind, 3); // cyan is not reported by this printer
    EXPECT_EQ(rows[11].nKind, 3);
}

} // namespace

namespace {

// The 29 names the UI library binds (its DDPROCTABLE, in slot order) all resolve in the built library.
TEST_F(DDProcDialogueTest, EverySlotOfTheTableIsExported) {
    const char* names[] = {"DrawPrinterView",
                           "MIB_IsAccessOK",
                           "MIB_IsModelOK",
                           "MIB_OptionRequest",
                           "MIB_MrkSupRequest",
                           "MIB_OverlayRequest",
                           "MIB_FreeOverlayInfo",
                           "MIB_ProfileRequest",
                           "MIB_FreeProfileInfo",
                           "GET_MrkSupItemList",
                           "DrawLogoImage",
                           "DrawLogoVersionTab",
                           "DDProc_DeviceCapabilities",
                           "DDProc_DlgProc",
                           "DDProc_FeatureNameItemTable",
                           "DDProc_FeatureNameValuePtr",
                           "DDProc_GetPrinterIPAddress",
                           "DDProc_IsEnableBdcLib",
                           "DDProc_GetPrinterInfo_MIB",
                           "DDProc_GetPrinterInfo_MIB2",
                           "DDProc_GetPrinterStatus_USB",
                           "DDProc_DeletePrinterStatus_USB",
                           "DDProc_IsSupportModel_USB",
                           "DDProc_OptionRequest_USB",
                           "DDProc_InputTrayStatus_USB",
                           "DDProc_Chk_ChangeMessage_Staple",
                           "DDProc_Chk_ChangeMessage_Punch",
                           "DDProc_Chk_AvailablePunch",
                           "DDProc_Chk_AvailableStaple"};
    // The names are looked up directly and checked with EXPECT, so one run reports every missing
    // export and not just the first.
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    // The capability and feature answers leave the description's; the finishing rule always applies.
    LONG answer = -1;
    // The preset -1 must survive: an export that returns FALSE may not touch the caller's answer.
    EXPECT_FALSE(Proc<PFN_DDProc_DeviceCapabilities>("DDProc_DeviceCapabilities")(
        nullptr, nullptr, nullptr, nullptr, 1, nullptr, &answer));
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(Proc<PFN_DDProc_Chk_AvailableStaple>("DDProc_Chk_AvailableStaple")(nullptr, 0, 9, 9), 1);
    EXPECT_EQ(Proc<PFN_DDProc_Chk_ChangeMessage_Punch>("DDProc_Chk_ChangeMessage_Punch")(nullptr, 0, 9, 9),
              1);
}

// Every machine the word table names is a MachineInfo group of the description, and every group is a machine
// the table names (read from the description's source).
TEST(DDProcWordsDescription, TheMachinesAreTheDescriptionsMachineInfoGroups) {
    std::ifstream in(WDRX7T_SOURCE_DIR "/data/q8450n/WDRX7T_D.xpds");
    ASSERT_TRUE(in);
    std::string line;
    bool inMachines = false;
    std::vector<std::string> groups;
    while (std::getline(in, line)) {
        // A new section heading sets or clears the flag, so groups of other sections are not
        // collected. The prefix "  group " is 8 characters long, and what follows it is taken
        // whole as the machine's name.
        if (line.rfind("section ", 0) == 0)
            inMachines = line == "section MachineInfo";
        else if (inMachines && line.rfind("  group ", 0) == 0)
            groups.push_back(line.substr(8));
    }
    // Comparing the vectors checks the order and any repeated name as well as the set of machines.
    EXPECT_EQ(groups, ddproc::KnownMachines());
}

} // namespace
