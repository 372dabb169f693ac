// Printer events, driver upgrades and the bridge-file copy of the built UI core.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <testkit/emulated_printer.hpp>

#include <cstring>
#include <string>

#include "dmcontainer_fixture.hpp"
#include "uicore_test.hpp"
#include "udcevent.h"

// Drives the printer event and upgrade entry points of the built UI core and compares what they
// leave in the printer's stored data and on disk with the values expected. The fixture sets up a
// printer on a TCP/IP port and looks the entry points up in the loaded library; the tests then
// fire events, delete or read printer data through a spooler handle, and compare the device record
// with a freshly built factory one. The record is stored as two values, so the tests join or
// compare both halves. The last test also changes a feature flag in shared description data and
// has to put it back.
extern "C" BOOL WINAPI _UduPrinterEventInitialize(LPCWSTR pszPrinterName);

namespace {

using namespace dmtest;

using uicoretest::Entry;

class PrinterEventTest : public DmContainerTest {
protected:
    void SetUp() override {
        setup_.tcp = true; // a standard TCP/IP port whose address the initialisation stores
        setup_.host = u"172.16.0.8";
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        event_ = Entry<PFN_DrvPrinterEvent>(core_, "DrvPrinterEvent");
        upgrade_ = Entry<PFN_DrvUpgradePrinter>(core_, "DrvUpgradePrinter");
        ASSERT_TRUE(event_ && upgrade_ && GetProcAddress(core_, "_UduPrinterEventInitialize"));
    }
    // Reads one printer value, cut to the bytes the spooler reports. A missing value and one
    // larger than 4096 bytes both come back empty, and in that case the caller's type keeps its
    // earlier content.
    Bytes Data(HANDLE h, const char16_t* name, DWORD* type = nullptr) {
        Bytes b(4096);
        DWORD t = 0, got = 0;
        if (GetPrinterDataW(h, const_cast<LPWSTR>(name), &t, b.data(), 4096, &got) != ERROR_SUCCESS)
            return {};
        if (type)
            *type = t;
        b.resize(got);
        return b;
    }
    PFN_DrvPrinterEvent event_ = nullptr;
    PFN_DrvUpgradePrinter upgrade_ = nullptr;
};

TEST_F(PrinterEventTest, EventsAnswerByKind) {
    LPWSTR name = const_cast<LPWSTR>(Name());
    for (INT e : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_CACHE_DELETE})
        EXPECT_TRUE(event_(name, e, 0, 0)) << e;
    // Zero, 7 and 99 stand beside the delete event as kinds the driver refuses. The last error is
    // cleared before each call, so the code read afterwards cannot be left over from the round
    // before.
    for (INT e : {PRINTER_EVENT_DELETE, 0, 7, 99}) {
        SetLastError(0);
        EXPECT_FALSE(event_(name, e, 0, 0)) << e;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << e;
    }
    EXPECT_TRUE(event_(name, PRINTER_EVENT_CACHE_REFRESH, 0, 0));
}

TEST_F(PrinterEventTest, InitializeStoresTheFactoryDeviceRecordAndMarksThePrinter) {
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // Run twice, once after the printer is added and once after the event, so both routes are held
    // to the same result. A failed ASSERT in here leaves only the lambda; the test itself goes on.
    auto initialised = [&] {
        DWORD type = 0;
        Bytes init = Data(h, u"InitializeData", &type);
        ASSERT_EQ(init.size(), 4u);
        EXPECT_EQ(type, DWORD(REG_DWORD));
        EXPECT_EQ(ReadU32(init, 0), 1u);
        EXPECT_TRUE(Udc_IsInitializeDataSet(Name()));
        Bytes factory = Container();
        Udc_ResetAndSign(Self(factory), h, Name());
        // The device record of 1780 bytes is split over two values: bytes 7904 to 8927 of the
        // container are the first 1024, and the 756 from 8928 on are the second.
        Bytes one = Data(h, u"Private DevMode01"), two = Data(h, u"Private DevMode02");
        ASSERT_EQ(one.size(), 1024u);
        ASSERT_EQ(two.size(), 756u);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), factory.begin() + 7904));
        EXPECT_TRUE(std::equal(two.begin(), two.end(), factory.begin() + 7904 + 1024));
        Bytes address = Data(h, u"IPAddress", &type);
        // The type variable still holds REG_DWORD from the first read, so this also fails if the
        // address value is missing.
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_EQ(TextAt(address, 0, address.size() / 2), u"172.16.0.8");
        // The Q8450N ships no bridge files: nothing named, nothing copied.
        EXPECT_TRUE(Data(h, u"DriverAPI_DDAProc").empty());
        EXPECT_TRUE(Data(h, u"SPLUserModePrinterDriver").empty()); // not an NT 4.0 system
    };
    // Adding the printer told the driver, which initialised it.
    initialised();

    // A printer that lost its mark and its records is initialised again by the event.
    for (const char16_t* value :
         {u"InitializeData", u"Private DevMode01", u"Private DevMode02", u"IPAddress"})
        ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(value)), DWORD(ERROR_SUCCESS));
    // The query has a side effect that the next line relies on: asked about a missing mark, it
    // answers FALSE and writes the value as 0. Reading the value first would find nothing.
    EXPECT_TRUE(Udc_IsInitializeDataSet(Name()) == FALSE); // missing: written as 0
    EXPECT_EQ(ReadU32(Data(h, u"InitializeData"), 0), 0u);
    ASSERT_TRUE(event_(const_cast<LPWSTR>(Name()), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
    initialised();
}

// The value key that the stored device options select for an installable option.
std::string SelectedKey(const DEVOPTION& opt, const char* item) {
    // Goes from an item's key to its position in the option table, which is also its slot in the
    // stored index array, and from the index found there to the value's key. With an index of 2,
    // for example, the third value's key is returned.
    const DEVOPTITEM* items = Udc_GetDevOptItemTable();
    for (DWORD i = 0; items && i < DEVOPTION_MAX_OPTIONS && items[i].szKey[0]; ++i) {
        if (std::strcmp(items[i].szKey, item) != 0)
            continue;
        const LONG n = opt.nOptionIndex[i];
        // Steps through the values instead of indexing directly, since the list ends at an empty
        // key and its length is not known here. A negative index or one past the end thus gives
        // "(none)" without reading beyond the list.
        for (LONG j = 0; items[i].pValues && n >= 0 && items[i].pValues[j].szKey[0]; ++j)
            if (j == n)
                return items[i].pValues[j].szKey;
        return "(none)";
    }
    return "(no item)";
}

// With automatic acquisition on (the Q8450N's factory setting) the initialisation asks a printer that
// answers for its units and tray paper and stores them with the factory record; a printer that does not
// answer leaves the stored record the factory one, byte for byte.
TEST_F(PrinterEventTest, InitializeStoresWhatAnAnsweringPrinterReports) {
    q8450n::State state;
    // 4ull << 30 is 4294967296 bytes, which the test later expects to find as the option value
    // OpMemory4GB. The suffix keeps the shift from overflowing a 32-bit integer.
    state.memory = 4ull << 30;
    state.options = {"LOWER TRAY 3"};
    state.trays = {{"TRAY1", "A3", "RECYCLED", "", "", "", ""}};
    testkit::EmulatedPrinter printer(state);
    ASSERT_TRUE(printer.Running());
    testkit::PrinterSetup office = setup_;
    office.printerName = u"Q8450N Office";
    office.host = u"127.0.0.1";
    office.portNumber = printer.Port();
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(office, &message), 0u) << message;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(office.printerName.c_str()), &h, &all));
    handles_.push_back(h);
    Bytes factory = Container();
    // The reference record is reset with this printer's own handle and name, not those of the
    // fixture's printer, as the byte comparison at the end is made against it.
    Udc_ResetAndSign(Self(factory), h, office.printerName.c_str());
    ASSERT_EQ(Udc_GetDevicePart(Self(factory))->DevOption.nAutoAcquisition, 1);
    // Rebuilds a whole container from the two stored values by laying them over a copy of the
    // factory one, so that the accessors for the device part can be used on it. The size check
    // keeps the copies within the device record; on a mismatch the expectation has already failed.
    auto stored = [&] {
        Bytes got = factory;
        Bytes one = Data(h, u"Private DevMode01"), two = Data(h, u"Private DevMode02");
        EXPECT_EQ(one.size() + two.size(), size_t(DEVDMODE_SIZE));
        if (one.size() + two.size() == DEVDMODE_SIZE) {
            std::copy(one.begin(), one.end(), got.begin() + SELFDMODE_DEVDMODE_OFFSET);
            std::copy(two.begin(), two.end(), got.begin() + SELFDMODE_DEVDMODE_OFFSET + one.size());
        }
        return got;
    };

    // Adding the printer initialised it from what the printer reports.
    Bytes got = stored();
    // Both references point into the vectors they were taken from. The one into got must not be
    // used after got is assigned again further down.
    const DEVOPTION& read = Udc_GetDevicePart(Self(got))->DevOption;
    const DEVOPTION& made = Udc_GetDevicePart(Self(factory))->DevOption;
    EXPECT_EQ(SelectedKey(made, "OpInTray3"), "DisOpInTray3");
    EXPECT_EQ(SelectedKey(read, "OpInTray3"), "EnaOpInTray3");
    EXPECT_EQ(SelectedKey(read, "OpMemory"), "OpMemory4GB");
    // Only the third tray was reported, so the second has to stay disabled; this catches an
    // initialisation that enables more than the printer named.
    EXPECT_EQ(SelectedKey(read, "OpInTray2"), "DisOpInTray2");
    // Tray 1 holds A3 recycled paper (the description's ids 8 and 261); the factory record says A4 plain.
    EXPECT_EQ(std::make_pair(made.TraySetting[0].nPaperSize, made.TraySetting[0].nPaperType),
              std::make_pair(WORD(9), WORD(257)));
    EXPECT_EQ(std::make_pair(read.TraySetting[0].nPaperSize, read.TraySetting[0].nPaperType),
              std::make_pair(WORD(8), WORD(261)));
    // Looks for the configuration query among the requests the emulated printer received, which
    // shows that the printer really was asked.
    bool asked = false;
    for (const std::string& r : printer.Requests())
        asked = asked || r.find("@PJL INFO CONFIG") != std::string::npos;
    EXPECT_TRUE(asked);

    // A printer that stopped answering: initialised again, the factory record is stored unchanged.
    state.response = q8450n::Response::Silent;
    printer.SetState(state);
    // Both halves of the record are removed first, so whatever is read back afterwards was written
    // by the second initialisation and is not the answer stored earlier.
    for (const char16_t* value : {u"InitializeData", u"Private DevMode01", u"Private DevMode02"})
        ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(value)), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(event_(const_cast<LPWSTR>(office.printerName.c_str()), PRINTER_EVENT_INITIALIZE,
                       PRINTER_EVENT_FLAG_NO_UI, 0));
    got = stored();
    EXPECT_TRUE(std::equal(got.begin() + SELFDMODE_DEVDMODE_OFFSET,
                           got.begin() + SELFDMODE_DEVDMODE_OFFSET + DEVDMODE_SIZE,
                           factory.begin() + SELFDMODE_DEVDMODE_OFFSET));
}

TEST_F(PrinterEventTest, UpgradeAnswersTrueOnlyForLevelOneWithInformation) {
    DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(Name()), nullptr};
    EXPECT_TRUE(upgrade_(1, reinterpret_cast<LPBYTE>(&info)));
    // One condition is broken at a time: a level that is too high with data, the right level
    // without data, and level 0 with data.
    for (auto [level, data] : {std::pair{2u, true}, {1u, false}, {0u, true}}) {
        SetLastError(0);
        EXPECT_FALSE(upgrade_(level, data ? reinterpret_cast<LPBYTE>(&info) : nullptr)) << level;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(PrinterEventTest, CopyIfNewerKeepsANewerTargetOnly) {
    // Writes a small file and then sets its last-write time to 1 January of the given year. The
    // time is set after the content because writing would move it again, and on the same handle
    // before it is closed.
    auto write = [](const char16_t* path, const char* text, WORD year) {
        HANDLE f =
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
        SYSTEMTIME st{year, 1, 0, 1, 0, 0, 0, 0};
        FILETIME ft{};
        SystemTimeToFileTime(&st, &ft);
        ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &ft));
        CloseHandle(f);
    };
    // Returns up to 31 bytes of the file, enough for the short texts used here, or a marker no
    // test file contains if it cannot be opened.
    auto read = [](const char16_t* path) {
        char buf[32] = {};
        HANDLE f = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return std::string("<missing>");
        DWORD n = 0;
        ReadFile(f, buf, 31, &n, nullptr);
        CloseHandle(f);
        return std::string(buf, n);
    };
    CreateDirectoryW(u"C:\\Bridge", nullptr);
    write(u"C:\\Bridge\\src.dll", "source", 2020);
    write(u"C:\\Bridge\\newer.dll", "newer", 2024);
    write(u"C:\\Bridge\\older.dll", "older", 2010);
    // The source dates from 2020. A target of 2024 is left alone and still counts as success, one
    // of 2010 is overwritten, and a missing one is created. Only a missing source gives FALSE, and
    // then no target may appear.
    EXPECT_TRUE(Udc_CopyFileIfNewer(u"C:\\Bridge\\src.dll", u"C:\\Bridge\\newer.dll"));
    EXPECT_EQ(read(u"C:\\Bridge\\newer.dll"), "newer");
    EXPECT_TRUE(Udc_CopyFileIfNewer(u"C:\\Bridge\\src.dll", u"C:\\Bridge\\older.dll"));
    EXPECT_EQ(read(u"C:\\Bridge\\older.dll"), "source");
    EXPECT_TRUE(Udc_CopyFileIfNewer(u"C:\\Bridge\\src.dll", u"C:\\Bridge\\missing.dll"));
    EXPECT_EQ(read(u"C:\\Bridge\\missing.dll"), "source");
    EXPECT_FALSE(Udc_CopyFileIfNewer(u"C:\\Bridge\\none.dll", u"C:\\Bridge\\x.dll"));
    EXPECT_EQ(read(u"C:\\Bridge\\x.dll"), "<missing>");
}

// A description with the driver-API print support on: the initialisation copies the bridge set beside the UI
// core into the system folder, the Windows folder and the 32-bit system folder (the last under the 64-bit
// name), each only over an older copy, and names the bridge for the printer.
TEST_F(PrinterEventTest, DriverApiSupportCopiesTheBridgeSetAndNamesIt) {
    PCMNDCDATA pCmnDc = Udc_GetCmnDcData();
    ASSERT_NE(pCmnDc, nullptr);
    // Clears the flag when the test ends, also when an ASSERT returns early, so later tests in the
    // same process do not run with bridge support on.
    struct Restore {
        PCMNDCDATA p;
        ~Restore() { p->Feature.fgDAPI_PrintSupport = 0; }
    } restore{pCmnDc};
    pCmnDc->Feature.fgDAPI_PrintSupport = 1;
    auto folder = [](UINT(WINAPI * fn)(LPWSTR, UINT)) {
        WCHAR dir[MAX_PATH] = {};
        fn(dir, MAX_PATH);
        return std::u16string(dir) + u"\\";
    };
    WCHAR own[MAX_PATH] = {};
    GetModuleFileNameW(core_, own, MAX_PATH);
    std::u16string source(own);
    source.resize(source.rfind(u'\\') + 1);
    auto write = [](const std::u16string& path, const char* text, WORD year) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
        SYSTEMTIME st{year, 1, 0, 1, 0, 0, 0, 0};
        FILETIME ft{};
        SystemTimeToFileTime(&st, &ft);
        SetFileTime(f, nullptr, nullptr, &ft);
        CloseHandle(f);
    };
    auto read = [](const std::u16string& path) {
        char buf[32] = {};
        HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return std::string("<missing>");
        DWORD n = 0;
        ReadFile(f, buf, 31, &n, nullptr);
        CloseHandle(f);
        return std::string(buf, n);
    };
    write(source + u"WDRDrvAPIIF.DLL", "bridge", 2020);
    write(source + u"WDRDrvAPIW64.EXE", "helper", 2020);
    write(source + u"WDRDrvAPIIF32.DLL", "bridge32", 2020);
    const std::u16string system = folder(GetSystemDirectoryW), windows = folder(GetWindowsDirectoryW),
                         wow64 = folder(GetSystemWow64DirectoryW);
    // Each of the three folders gets a different starting state, so one initialisation covers the
    // kept, the replaced and the created copy.
    write(system + u"WDRDrvAPIIF.DLL", "newer", 2024);   // kept
    write(windows + u"WDRDrvAPIW64.EXE", "older", 2010); // replaced
    DeleteFileW((wow64 + u"WDRDrvAPIIF.DLL").c_str());   // created
    ASSERT_TRUE(_UduPrinterEventInitialize(Name()));
    EXPECT_EQ(read(system + u"WDRDrvAPIIF.DLL"), "newer");
    EXPECT_EQ(read(windows + u"WDRDrvAPIW64.EXE"), "helper");
    EXPECT_EQ(read(wow64 + u"WDRDrvAPIIF.DLL"), "bridge32");
    // The 32-bit bridge must arrive under the 64-bit name only; a copy that kept its source name
    // would show up here.
    EXPECT_EQ(read(wow64 + u"WDRDrvAPIIF32.DLL"), "<missing>");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    DWORD type = 0;
    Bytes named = Data(h, u"DriverAPI_DDAProc", &type);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(TextAt(named, 0, named.size() / 2), u"@*Sub*(DAPIIFNM).DLL");
    EXPECT_EQ(ReadU16(named, named.size() - 2), 0u); // stored with its terminator
}

} // namespace
