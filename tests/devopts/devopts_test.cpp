// The printer's address and its installed options read through the real WDRX7T_D from the emulated Q8450N:
// the codes of both routines, the device-option block they update (tables typed from the description's
// option, tray and media lists), and the same read over the USB channel.
#include <gtest/gtest.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "printer/devoptreq.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

// Starts from a zeroed entry so the unused part of szKey and other fields are null. cbSize must be
// set because list walks step by it. strcpy checks no length, so a key has to fit szKey with its
// terminator.
OPTLISTITEM Value(const char* key, LONG id) {
    OPTLISTITEM v = {};
    v.cbSize = OPTLISTITEM_SIZE;
    std::strcpy(v.szKey, key);
    v.nId = id;
    return v;
}

// The description's lists that the tests need (WDRX7T_D.XPD), each ended by an empty entry.
struct Tables {
    // In the option lists each entry's id equals its position, so an expected index of 1 means the
    // second entry, here Q8440N.
    std::vector<OPTLISTITEM> machine = {Value("Q8450N", 0), Value("Q8440N", 1), Value("", 0)};
    std::vector<OPTLISTITEM> memory = {Value("OpMemory2GB", 0), Value("OpMemory4GB", 1), Value("", 0)};
    std::vector<OPTLISTITEM> tray3 = {Value("DisOpInTray3", 0), Value("EnaOpInTray3", 1), Value("", 0)};
    std::vector<OPTLISTITEM> hdd = {Value("DisOpHDD", 0), Value("EnaOpHDD", 1), Value("", 0)};
    // An item whose list lacks the value the printer reports.
    std::vector<OPTLISTITEM> punch = {Value("DisOpPunchKit", 0), Value("", 0)};
    // Filled by the constructor with pointers into the vectors above. A copied Tables would still
    // point at the original's lists, so keep one object and hand out pointers to it.
    std::vector<DEVOPTITEM> items;
    std::vector<OPTLISTITEM> sizes = {Value("OutA4", 9), Value("OutLetter", 1),
                                      Value("MediaTypeList_Size_Unknown", -1), Value("", 0)};
    std::vector<OPTLISTITEM> orient = {Value("MediaTypeList_Portrait", 1),
                                       Value("MediaTypeList_Landscape", 2), Value("", 0)};
    std::vector<OPTLISTITEM> types = {Value("MediaPlain", 257), Value("MediaRecycled", 261), Value("", 0)};
    std::vector<OPTLISTITEM> weights = {Value("MediaWeight2", 259), Value("", 0)};
    std::vector<OPTLISTITEM> colors = {Value("MediaColorWhite", 258), Value("", 0)};
    std::vector<OPTLISTITEM> holes = {Value("PrePunchedOff", 0), Value("MediaTypeList_Hole_Unknown", 255),
                                      Value("", 0)};
    MEDIATYPELIST media = {};
    std::vector<CMNDCINTRAY> trays;
    CMNDCDATA cmndc = {};

    Tables() {
        // Takes the list by reference: pValues must point at the member vector's own buffer, which
        // lives as long as the Tables object. By value it would dangle once the call returned.
        auto item = [&](const char* key, LONG index, std::vector<OPTLISTITEM>& values) {
            DEVOPTITEM d = {};
            d.cbSize = sizeof(DEVOPTITEM);
            std::strcpy(d.szKey, key);
            d.nIndex = index;
            d.pValues = values.data();
            items.push_back(d);
        };
        // The index is the item's slot in DEVOPTION::nOptionIndex, so this order is also the order
        // of expected[] in the first test.
        item("OpMachine", 0, machine);
        item("OpMemory", 1, memory);
        item("OpInTray3", 2, tray3);
        item("OpHDD", 3, hdd);
        item("OpPunchKit", 4, punch);
        // The end entry has an empty key but still carries its size, like the end entries that
        // Value makes.
        items.push_back(DEVOPTITEM{});
        items.back().cbSize = sizeof(DEVOPTITEM);
        // Positional initialisation: sizes, orientations, types, weights, colours, holes. Swapping
        // two lists would still compile, as they share one type, and would look values up in the
        // wrong list.
        media = {sizes.data(), orient.data(), types.data(), weights.data(), colors.data(), holes.data()};
        auto tray = [&](const char* key, INT id) {
            CMNDCINTRAY t = {};
            t.head.cbSize = sizeof(CMNDCINTRAY);
            std::strcpy(t.head.szKey, key);
            t.head.nId = id;
            trays.push_back(t);
        };
        // Rows follow this order without the automatic tray: InTray1 becomes TraySetting[0] and
        // InTray3 becomes TraySetting[1], matching the first and second tray record that Sample
        // reports.
        tray("InTrayAuto", 7);
        tray("InTray1", 257);
        tray("InTray3", 259);
        trays.push_back(CMNDCINTRAY{});
        // Taken after the last push_back, since growth of the vector can move its buffer and leave
        // an earlier pointer stale.
        cmndc.pInTray = trays.data();
    }
};

// Loads the driver library for each test and holds the tables that the requests read. GoogleTest
// builds a new fixture object per test, so a test may change t_ without affecting the next one.
class DevOptionsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ddproc_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
        ASSERT_NE(ddproc_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp has failed, so the handle may still be
        // null here.
        if (ddproc_)
            FreeLibrary(ddproc_);
        MachineTest::TearDown();
    }
    // A printer of the driver on a standard TCP/IP port to 127.0.0.1:port, or on another port.
    std::u16string Install(DWORD port, bool tcp = true, const std::u16string& portName = {},
                           DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                           const std::u16string& name = u"Q8450N") {
        testkit::PrinterSetup setup;
        setup.printerName = name;
        setup.driverDir = testkit::DriverDir();
        setup.tcp = tcp;
        setup.portNumber = port;
        setup.portName = portName;
        setup.attributes = attributes;
        std::string message;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A
        // failed installation is reported with its message and the test goes on.
        EXPECT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        return setup.printerName;
    }
    // The state most tests start from. It differs from the zeroed DEVOPTION in machine, memory,
    // tray 3 and disk, so a successful first read has something to change.
    static q8450n::State Sample() {
        q8450n::State st;
        st.id = "ORVANTE Q8440N";
        // The ull suffix is needed: 4 << 30 is 4294967296, which does not fit in 32 bits. It is
        // matched to OpMemory4GB, index 1.
        st.memory = 4ull << 30;
        st.options = {"LOWER TRAY 3", "HARD DISK", "PUNCH UNIT 2/4"};
        // Fields in order: tray, size, type, orientation, weight, colour, punching. The empty ones
        // in the second record stand for values not reported, which must leave the block's fields
        // as they were.
        st.trays = {{"TRAY1", "A4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"},
                    {"TRAY3", "LETTER", "RECYCLED", "", "", "", ""}};
        return st;
    }
    // Sends a request with the fixture's tables. A null hModule selects the fixture's driver, so a
    // test that needs a null module or a null table has to call the routine directly.
    INT Request(INT bUsb, const std::string& host, const std::u16string& printer, DEVOPTION* pOpt,
                INT* pChanged, INT* pReported, HMODULE hModule = nullptr) {
        return Dev_RequestDeviceOptions(887, 0, bUsb, host.c_str(), hModule ? hModule : ddproc_,
                                        printer.c_str(), 1, 1, &t_.cmndc, t_.items.data(), &t_.media, pOpt,
                                        pChanged, pReported);
    }
    HMODULE ddproc_ = nullptr;
    Tables t_;
};

TEST_F(DevOptionsTest, TheNetworkReadUpdatesOptionsAndTrays) {
    testkit::EmulatedPrinter printer(Sample());
    auto name = Install(printer.Port());
    DEVOPTION opt = {};
    // Starting at -1 tells a written 0 or 1 from a value that was not written.
    INT changed = -1, reported = -1;
    ASSERT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_OK);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(reported, 1);
    // OpMachine Q8440N, 4 GB, tray 3 and the disk installed; the punch value the item lacks is not taken.
    const LONG expected[] = {1, 1, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(opt.nOptionIndex[i], expected[i]) << i;
    // The automatic tray is no row; tray records 0 and 1 are Tray 1 and Tray 3.
    EXPECT_STREQ(opt.TraySetting[0].szTrayKey, "InTray1");
    EXPECT_EQ(opt.TraySetting[0].nTrayId, 257);
    EXPECT_EQ(opt.TraySetting[0].nPaperSize, 9);
    EXPECT_EQ(opt.TraySetting[0].nPaperDir, 1);
    EXPECT_EQ(opt.TraySetting[0].nPaperType, 257);
    EXPECT_EQ(opt.TraySetting[0].nPaperWeight, 259);
    EXPECT_EQ(opt.TraySetting[0].nPaperColor, 258);
    EXPECT_EQ(opt.TraySetting[0].nPaperPrePunched, 0);
    EXPECT_STREQ(opt.TraySetting[1].szTrayKey, "InTray3");
    // The reported word LETTER is found as OutLetter, whose id is 1, just as A4 gave 9 through
    // OutA4 in the first row.
    EXPECT_EQ(opt.TraySetting[1].nPaperSize, 1);
    EXPECT_EQ(opt.TraySetting[1].nPaperType, 261);
    EXPECT_EQ(opt.TraySetting[1].nPaperWeight, 0); // not reported: unchanged
    // Two records were reported, so the third row keeps its empty key.
    EXPECT_EQ(opt.TraySetting[2].szTrayKey[0], 0);

    // The same state again: nothing changes, the trays are still reported.
    ASSERT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_OK);
    // The change flag compares with what the block already holds, so this check depends on passing
    // the same opt again without clearing it.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(reported, 1);

    // A unit word the table does not know installs nothing.
    q8450n::State unknown = Sample();
    // Q8450N and 2 GB both have index 0, which the zeroed block already holds. With the unknown
    // option ignored nothing differs, so changed must be 0, and without tray records reported is 0
    // too.
    unknown.id = "ORVANTE Q8450N";
    unknown.memory = 2ull << 30;
    unknown.options = {"WARP DRIVE"};
    unknown.trays.clear();
    printer.SetState(unknown);
    DEVOPTION plain = {};
    ASSERT_EQ(Request(0, "127.0.0.1", name, &plain, &changed, &reported), DEVREQ_OK);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(reported, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(plain.nOptionIndex[i], 0) << i;
}

// The machine the printer names selects its MachineInfo group's printable width. The shipped description
// gives both machines 2870, so the groups here differ to show which one was read.
TEST_F(DevOptionsTest, AQ8440NGivesItsPrintableWidth) {
    auto item = [](const char* name, const char* value) {
        CMNDCMACHINEITEM i = {};
        std::strcpy(i.szName, name);
        std::strcpy(i.szValue, value);
        return i;
    };
    // The trailing {} is an empty end entry and is not counted: nItems is 2 for the two named
    // values.
    std::vector<CMNDCMACHINEITEM> q8450 = {item("PrintRate", "45"), item("PrintableWidth", "2870"), {}};
    std::vector<CMNDCMACHINEITEM> q8440 = {item("PrintRate", "40"), item("PrintableWidth", "2970"), {}};
    std::vector<CMNDCMACHINEINFO> groups(3);
    std::strcpy(groups[0].szName, "Q8450N");
    groups[0].nItems = 2;
    groups[0].pItems = q8450.data();
    std::strcpy(groups[1].szName, "Q8440N");
    groups[1].nItems = 2;
    groups[1].pItems = q8440.data();
    // The groups and their items are locals of this test, so nothing may read them through cmndc
    // after it returns.
    t_.cmndc.pMachineInfo = groups.data();
    t_.cmndc.nMachineInfoCount = 2;
    // Cleared so that the width checked below can come from nowhere but the update.
    t_.cmndc.nDevInfo_PrintableWidth = 0;
    PCMNDCDATA saved = GetCmnDcData();
    // Dev_UpdatePrintableWidth takes no CMNDCDATA argument; it reaches this one through the global
    // pointer, which therefore has to be set before the call.
    SetCmnDcData(&t_.cmndc);

    testkit::EmulatedPrinter printer(Sample()); // ORVANTE Q8440N
    auto name = Install(printer.Port());
    DEVOPTION opt = {};
    INT changed = 0, reported = 0;
    ASSERT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_OK);
    // The request stored index 1 for OpMachine, whose value key is Q8440N. The group of that name
    // is the second one, giving 2970 instead of the first group's 2870.
    Dev_UpdatePrintableWidth(&opt, t_.items.data());
    EXPECT_EQ(t_.cmndc.nDevInfo_PrintableWidth, 2970u);
    q8450n::State model = Sample();
    model.id = "ORVANTE Q8450N";
    printer.SetState(model);
    // Reuses opt, so the machine index has to go back from 1 to 0 before the width can follow it
    // to 2870.
    ASSERT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_OK);
    Dev_UpdatePrintableWidth(&opt, t_.items.data());
    EXPECT_EQ(t_.cmndc.nDevInfo_PrintableWidth, 2870u);
    // Puts the earlier pointer back, because the global would otherwise outlive the fixture's t_.
    SetCmnDcData(saved);
}

TEST_F(DevOptionsTest, FailuresLeaveTheBlockByteEqual) {
    q8450n::State silent = Sample();
    silent.response = q8450n::Response::Silent;
    testkit::EmulatedPrinter printer(silent);
    auto name = Install(printer.Port());
    DEVOPTION opt;
    // A non-zero pattern makes a stray write of zeros visible as well, which a cleared block would
    // hide.
    std::memset(&opt, 0x5A, sizeof(opt));
    DEVOPTION before = opt;
    INT changed = -1, reported = -1;
    // A printer that accepts the request but stays silent gives NO_ANSWER; once it is stopped
    // below, the same request gives NO_ACCESS.
    EXPECT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_NO_ANSWER);
    EXPECT_EQ(std::memcmp(&opt, &before, sizeof(opt)), 0);
    EXPECT_EQ(changed, -1);
    EXPECT_EQ(reported, -1);
    printer.Stop();
    EXPECT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported), DEVREQ_NO_ACCESS);
    EXPECT_EQ(std::memcmp(&opt, &before, sizeof(opt)), 0);
    EXPECT_EQ(Request(0, "127.0.0.1", u"No such printer", &opt, &changed, &reported), DEVREQ_NO_PRINTER);
    // Called directly because Request cannot pass a null item table.
    EXPECT_EQ(Dev_RequestDeviceOptions(887, 0, 0, "127.0.0.1", ddproc_, name.c_str(), 1, 0, &t_.cmndc,
                                       nullptr, &t_.media, &opt, nullptr, nullptr),
              DEVREQ_ARGUMENT);
    // A library that lacks one of the nine procedures.
    HMODULE lacking = LoadLibraryW(testkit::WinPath(DEVOPTS_LACKING_DDPROC).c_str());
    ASSERT_NE(lacking, nullptr);
    EXPECT_EQ(Request(0, "127.0.0.1", name, &opt, &changed, &reported, lacking), DEVREQ_NO_PROC);
    // The output pointers are null and the size is 0 here, yet the missing procedure still decides
    // the code.
    EXPECT_EQ(Dev_GetPrinterAddress(1, lacking, name.c_str(), &opt, nullptr, nullptr, 0), DEVADDR_NO_PROC);
    FreeLibrary(lacking);
    EXPECT_EQ(std::memcmp(&opt, &before, sizeof(opt)), 0);
}

TEST_F(DevOptionsTest, AddressCodesFollowThePortAndTheQueue) {
    auto tcp = Install(9100, true, {}, PRINTER_ATTRIBUTE_LOCAL, u"Net");
    auto file = Install(0, false, {}, PRINTER_ATTRIBUTE_LOCAL, u"File");
    DEVOPTION opt = {};
    DWORD usb = 7;
    char address[64];
    // Filled without a terminator, so the string comparisons hold only if the routine ends the
    // text itself.
    std::memset(address, 'x', sizeof(address));
    ASSERT_EQ(Dev_GetPrinterAddress(1, ddproc_, tcp.c_str(), &opt, &usb, address, sizeof(address)),
              DEVADDR_OK);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(usb, 0u);
    // The stored name, read within its 64 characters even without a terminator.
    opt.nDestCustomize = 2;
    for (auto& c : opt.szHostAddress)
        c = u'h';
    ASSERT_EQ(Dev_GetPrinterAddress(1, ddproc_, tcp.c_str(), &opt, &usb, address, sizeof(address)),
              DEVADDR_OK);
    // The 64 stored characters do not fit in 64 bytes together with a terminator, so 63 remain.
    EXPECT_EQ(std::string(address), std::string(63, 'h'));
    // 32 bytes are 16 UTF-16 units: the 15 characters of the name and its terminator. The old h
    // characters behind it must not show up in the result.
    std::memcpy(opt.szHostAddress, u"printer.example", 32);
    ASSERT_EQ(Dev_GetPrinterAddress(1, ddproc_, tcp.c_str(), &opt, &usb, address, sizeof(address)),
              DEVADDR_OK);
    EXPECT_STREQ(address, "printer.example");
    opt.nDestCustomize = 0;
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, file.c_str(), &opt, &usb, address, sizeof(address)),
              DEVADDR_NONE);
    EXPECT_EQ(Dev_GetPrinterAddress(1, nullptr, file.c_str(), &opt, &usb, address, sizeof(address)),
              DEVADDR_ARGUMENT);
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, u"Nobody", &opt, &usb, address, sizeof(address)),
              DEVADDR_NO_PRINTER);
}

// Walks one USB port through the queue states that decide the address code, then reads the options
// over the same port. The steps build on each other: each one undoes or keeps the state the next
// needs.
TEST_F(DevOptionsTest, AUsbPrinterIsJudgedByItsQueue) {
    testkit::EmulatedPrinter printer(Sample());
    auto tcp = Install(9100, true, {}, PRINTER_ATTRIBUTE_LOCAL, u"Net");
    const std::string port = std::to_string(printer.Port());
    const std::u16string endpoint = u"127.0.0.1:" + std::u16string(port.begin(), port.end());
    // The USB device's endpoint is the emulated printer's own socket, so a queue on USB001 reaches
    // the same state as a network read would.
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"ORVANTE_Q8450N", u"1&0001", u"USB001", endpoint), 0u);
    // The three queues share USB001 and differ in their attributes, so different codes come from
    // the queue and not from the device.
    auto bidi = Install(0, false, u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, u"Usb");
    auto nobidi = Install(0, false, u"USB001", PRINTER_ATTRIBUTE_LOCAL, u"UsbNoBidi");
    auto offline =
        Install(0, false, u"USB001",
                PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE,
                u"UsbOffline");
    DEVOPTION opt = {};
    DWORD usb = 0;
    char address[64];
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, nobidi.c_str(), &opt, &usb, address, 64),
              DEVADDR_USB_NO_BIDI);
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, bidi.c_str(), &opt, &usb, address, 64), DEVADDR_OK);
    EXPECT_EQ(usb, 1u);
    EXPECT_STREQ(address, "");
    // Without the USB test, or before NT 6, it is a printer without an address.
    EXPECT_EQ(Dev_GetPrinterAddress(0, ddproc_, bidi.c_str(), &opt, &usb, address, 64), DEVADDR_NONE);
    HANDLE h = nullptr;
    Machine().Set("admin", "1"); // pausing a printer needs an administrator
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(offline.c_str()), &h, &all));
    // The offline queue is paused too, and the expected code is still OFFLINE: that condition is
    // reported ahead of the pause.
    ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ClosePrinter(h);
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, offline.c_str(), &opt, &usb, address, 64),
              DEVADDR_USB_OFFLINE);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(bidi.c_str()), &h, &all));
    ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, bidi.c_str(), &opt, &usb, address, 64), DEVADDR_USB_PAUSED);
    // Resumed first so that the job below is the one remaining reason to refuse the queue. The
    // handle stays open because the job is started through it.
    ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
    // A job being spooled is in the queue.
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"queued"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // The document is started but not ended, which keeps the job in the queue until AbortPrinter
    // removes it.
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD status = 0, attributes = 0, jobs = 0;
    ASSERT_EQ(Dev_GetQueueState(h, &status, &attributes, &jobs), 1);
    EXPECT_EQ(jobs, 1u);
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, bidi.c_str(), &opt, &usb, address, 64), DEVADDR_USB_JOBS);
    AbortPrinter(h);
    ClosePrinter(h);
    Machine().Set("admin", "0");
    Machine().Set("winver", "5.1.2600");
    // The same queue gave USB_NO_BIDI under the newer version; at 5.1 the USB checks do not apply
    // and it simply has no address.
    EXPECT_EQ(Dev_GetPrinterAddress(1, ddproc_, nobidi.c_str(), &opt, &usb, address, 64), DEVADDR_NONE);
    Machine().Set("winver", "10.0.19045");

    // The options over the USB channel; the status object is released on every path.
    HMODULE counting = LoadLibraryW(testkit::WinPath(DEVOPTS_COUNTING_DDPROC).c_str());
    ASSERT_NE(counting, nullptr);
    // The cast goes through void* because GetProcAddress returns a different function type. A
    // missing export stays null and is caught by the assertion below.
    auto count = reinterpret_cast<LONG(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(counting, "DDProcTest_OpenStatusCount")));
    ASSERT_NE(count, nullptr);
    INT changed = 0, reported = 0;
    // This queue has no bidirectional support, which made the address routine refuse it, but the
    // options request does not judge the queue and still succeeds.
    EXPECT_EQ(Request(1, "", nobidi, &opt, &changed, &reported, counting), DEVREQ_OK);
    EXPECT_EQ(opt.nOptionIndex[0], 1);
    EXPECT_EQ(opt.TraySetting[1].nPaperType, 261);
    EXPECT_EQ(count(), 0);
    q8450n::State other = Sample();
    // The device answers, but with an id of another make, and that counts as no answer.
    other.id = "OTHER 1";
    printer.SetState(other);
    EXPECT_EQ(Request(1, "", nobidi, &opt, &changed, &reported, counting), DEVREQ_NO_ANSWER);
    EXPECT_EQ(count(), 0);
    printer.Stop();
    // A stopped printer gives NO_ANSWER over USB, where the network read gave NO_ACCESS: the
    // device on the port still exists, so the channel is there but silent.
    EXPECT_EQ(Request(1, "", nobidi, &opt, &changed, &reported, counting), DEVREQ_NO_ANSWER);
    EXPECT_EQ(count(), 0);
    // A printer whose port has no USB device: no status at all.
    EXPECT_EQ(Request(1, "", tcp, &opt, &changed, &reported, counting), DEVREQ_NO_ACCESS);
    EXPECT_EQ(count(), 0);
    // Unloaded after the last count(), since that pointer leads into this library.
    FreeLibrary(counting);
}

} // namespace

namespace {

// Needs no machine or driver, so it is a plain TEST on a hand-built list.
TEST(DevFindMediaItemId, StepsByEachEntrysSizeAndStopsAtABadOne) {
    // Entries of 200 bytes (a longer entry steps by its own size), then one whose size cannot hold an entry.
    struct Wide {
        // The item has to come first so that the entry's address is also the item's address. The
        // extra bytes bring the entry to 200, and a walk by the plain item size would land inside
        // them.
        OPTLISTITEM item;
        BYTE extra[200 - sizeof(OPTLISTITEM)];
    };
    Wide list[4] = {};
    const char* keys[] = {"MediaPlain", "MediaThin", "MediaLabels", ""};
    for (int i = 0; i < 4; ++i) {
        list[i].item.cbSize = sizeof(Wide);
        std::strcpy(list[i].item.szKey, keys[i]);
        // Gives ids 257 to 260; MediaThin, the second entry, gets 258.
        list[i].item.nId = 257 + i;
    }
    INT id = 0;
    // The lower-case key shows that the match ignores case, and finding the second entry shows
    // that the walk moved on by 200 bytes.
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, "mediathin", &id), 1);
    EXPECT_EQ(id, 258);
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, "MediaGlossy", &id), 0);
    // An empty key must not match the empty entry that ends the list.
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, "", &id), 0);
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, nullptr, &id), 0);
    list[1].item.cbSize = 8; // too small: the walk ends before it
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, "MediaLabels", &id), 0);
    // The first entry lies before the bad one, so it is still found.
    EXPECT_EQ(Dev_FindMediaItemId(&list[0].item, "MediaPlain", &id), 1);
}

} // namespace
