// The Configure page's device reads through the built WDRX7T_U.DLL, the real WDRX7T_D and the stand-in web
// service beside them, against one emulated Q8450N whose one state file both answer from: the request rows
// in the description's keys, the authentication type and the encryption setting of the web service, the
// sheet's device fields, the messages of each failure and the question when the printer is another machine.
#include <gtest/gtest.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>
#include <winplat/hooks.hpp>

#include <windows.h>
#include <winspool.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../ustart/ustart_fixture.hpp"
#include "framework/uisheetwork.h"
#include "printer/devoptreq.h"

namespace {

typedef INT(WINAPI* PFN_Read)(HWND, HANDLE, LPVOID, PDEVOPTION, POEMDEV, LPBYTE, PDEVOPTREQ);
typedef INT(WINAPI* PFN_ReadEx)(HWND, HANDLE, LPVOID, PDEVOPTION, POEMDEV, LPBYTE, PDEVOPTREQ, INT*, INT*,
                                INT*);

// The rows of a request by their keys (each field read within its 32 bytes).
std::string Field(const CHAR (&f)[32]) {
    return std::string(f, strnlen(f, sizeof(f)));
}

class DeviceOptionFlowTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(ui_, nullptr);
        read_ = Proc<PFN_Read>("VXLK_GetDeviceOptions");
        fwd_ = Proc<PFN_Read>("VXLK_GetDeviceOptionsFwd");
        readEx_ = Proc<PFN_ReadEx>("VXLK_GetDeviceOptionsEx");
        work_.assign(SHEETWORK_SIZE, 0);
        DevOptReq_Init(&req_);
    }
    void TearDown() override {
        FreeRequest();
        if (h_)
            ClosePrinter(h_);
        if (ui_)
            FreeLibrary(ui_);
        MachineTest::TearDown();
    }
    template <typename T> T Proc(const char* name) {
        FARPROC p = GetProcAddress(ui_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(reinterpret_cast<void*>(p));
    }
    // The request's blocks were allocated by the library with GlobalAlloc; they are freed the same way.
    void FreeRequest() {
        for (LPVOID p :
             {static_cast<LPVOID>(req_.pOptions), static_cast<LPVOID>(req_.pTrays), req_.pKeyReply})
            if (p)
                GlobalFree(static_cast<HGLOBAL>(p));
        DevOptReq_Init(&req_);
    }
    void Install(DWORD port, bool tcp = true, const std::u16string& portName = {},
                 DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
        testkit::PrinterSetup setup;
        setup.printerName = u"Q8450N";
        setup.driverDir = testkit::DriverDir();
        setup.tcp = tcp;
        setup.portNumber = port;
        setup.portName = portName;
        setup.attributes = attributes;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Q8450N"), &h_, nullptr));
    }
    // The printer of the state, with the web service's lines of the same file.
    static q8450n::State Printer(const char* model = "ORVANTE Q8440N") {
        q8450n::State st;
        st.id = model;
        st.memory = 4ull << 30;
        st.options = {"LOWER TRAY 3"};
        st.trays = {{"TRAY1", "A4", "RECYCLED", "", "", "", ""}};
        st.service = {"ADDRESS=127.0.0.1", "AUTHTYPE=Device", "ENCKEYTYPE=UserDefined", "ENCKEY=phrase"};
        return st;
    }
    std::string Row(const char* key) const {
        for (DWORD i = 0; i < req_.nOptions; ++i)
            if (Field(req_.pOptions[i].szOption) == key)
                return Field(req_.pOptions[i].szValue);
        return "(no row)";
    }
    const DEVOPTREQTRAY* Tray(const char* key) const {
        for (DWORD i = 0; i < req_.nTrays; ++i)
            if (Field(req_.pTrays[i].szTray) == key)
                return &req_.pTrays[i];
        return nullptr;
    }
    INT Work(size_t offset) const { return SheetWork_Read<INT>(Sheet(), offset); }
    const SHEETWORK* Sheet() const { return reinterpret_cast<const SHEETWORK*>(work_.data()); }
    LPBYTE SheetBytes() { return work_.data(); }
    static std::string ServiceLog(const testkit::EmulatedPrinter& printer) {
        std::ifstream in(printer.Folder() + "/webservice.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    HMODULE ui_ = nullptr;
    HANDLE h_ = nullptr;
    PFN_Read read_ = nullptr, fwd_ = nullptr;
    PFN_ReadEx readEx_ = nullptr;
    std::vector<BYTE> work_;
    DEVOPTREQ req_;
};

TEST_F(DeviceOptionFlowTest, OneStateAnswersTheOptionsTheTraysTheAuthenticationAndTheKey) {
    testkit::EmulatedPrinter printer(Printer());
    Install(printer.Port());
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    const DEVOPTION before = opt;
    ASSERT_EQ(read_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 1);
    // The printer's words in the description's keys.
    EXPECT_EQ(Row("OpMachine"), "Q8440N");
    EXPECT_EQ(Row("OpMemory"), "OpMemory4GB");
    EXPECT_EQ(Row("OpInTray3"), "EnaOpInTray3");
    EXPECT_EQ(Row("OpInTray2"), "DisOpInTray2");
    const DEVOPTREQTRAY* tray1 = Tray("InTray1");
    ASSERT_NE(tray1, nullptr);
    EXPECT_EQ(Field(tray1->szPaperSize), "OutA4");
    EXPECT_EQ(Field(tray1->szPaperType), "MediaRecycled");
    // The web service of the same state: Device authentication differs from the block's "Off".
    EXPECT_EQ(Row("DevUserAuthentication"), "DevUserAuthentic_Engin");
    EXPECT_EQ(req_.bUiOptionsChanged, 1);
    ASSERT_EQ(req_.bKeyRead, 1);
    const CHAR* reply = static_cast<const CHAR*>(req_.pKeyReply);
    EXPECT_STREQ(reply, "UserDefined");
    EXPECT_STREQ(reply + 32, "phrase");
    // The sheet's device fields; the block itself is not merged.
    EXPECT_EQ(Work(SHEETWORK_DEV_REACHABLE), 1);
    EXPECT_EQ(Work(SHEETWORK_DEV_USBPRINTER), 0);
    EXPECT_EQ(Work(SHEETWORK_DEV_OPTIONSREAD), 1);
    EXPECT_STREQ(Sheet()->szPrinterHost, "127.0.0.1");
    EXPECT_EQ(std::memcmp(opt.nOptionIndex, before.nOptionIndex, sizeof(opt.nOptionIndex)), 0);
    EXPECT_NE(ServiceLog(printer).find("GetAuthCapability Device = 0"), std::string::npos);

    // The printer's answer alone when it has no web service: nothing of the authentication or the key.
    q8450n::State plain = Printer();
    plain.service.clear();
    printer.SetState(plain);
    INT cancelled = -1, reset = -1, changed = -1;
    ASSERT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              1);
    EXPECT_EQ(Row("OpMachine"), "Q8440N");
    EXPECT_EQ(req_.bKeyRead, 0);
    EXPECT_EQ(req_.bUiOptionsChanged, 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(reset, 0);
    EXPECT_EQ(changed, 0);
    // The forwarding form reads the same.
    ASSERT_EQ(fwd_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 1);
    EXPECT_EQ(Row("OpMemory"), "OpMemory4GB");
}

// Each failure: 0, the options not read, and the Refresh form's message.
TEST_F(DeviceOptionFlowTest, FailuresShowTheirMessages) {
    q8450n::State silent = Printer();
    silent.response = q8450n::Response::Silent;
    testkit::EmulatedPrinter printer(silent);
    Install(printer.Port());
    testkit::Ui ui;
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    INT cancelled = -1, reset = -1, changed = -1;
    EXPECT_EQ(read_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 0);
    EXPECT_EQ(Work(SHEETWORK_DEV_REACHABLE), 1);
    EXPECT_EQ(Work(SHEETWORK_DEV_OPTIONSREAD), 0);
    EXPECT_TRUE(ui.MessageBoxes().empty()); // the plain form shows nothing
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    printer.Stop();
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    EXPECT_EQ(cancelled, 0);
    // A printer on a file port has no address.
    ClosePrinter(h_);
    h_ = nullptr;
    testkit::PrinterSetup file;
    file.printerName = u"File";
    file.driverDir = testkit::DriverDir();
    file.tcp = false;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(file, &message), 0u) << message;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"File"), &h_, nullptr));
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    EXPECT_EQ(Work(SHEETWORK_DEV_REACHABLE), 0);
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"The printer did not answer the request.");
    EXPECT_EQ(boxes[1].text, u"The printer cannot be reached. Check its address and that it is switched on.");
    EXPECT_EQ(boxes[2].text, u"The options could not be read from the printer.");
}

// With automatic acquisition off, another machine than the configured one asks: No cancels and leaves the
// block, Yes resets it to the built-in defaults.
TEST_F(DeviceOptionFlowTest, AnotherMachineAsksBeforeItsOptionsAreTaken) {
    testkit::EmulatedPrinter printer(Printer("ORVANTE Q8440N"));
    Install(printer.Port());
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDNO, IDYES});
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 0;
    opt.nOptionIndex[0] = 0; // OpMachine Q8450N
    opt.nOptionIndex[5] = 77;
    const DEVOPTION before = opt;
    INT cancelled = -1, reset = -1, changed = -1;
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(reset, 0);
    EXPECT_EQ(std::memcmp(opt.nOptionIndex, before.nOptionIndex, sizeof(opt.nOptionIndex)), 0);
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_NE(opt.nOptionIndex[5], 77); // the built-in defaults
    EXPECT_EQ(Row("OpMachine"), "Q8440N");
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              u"The printer is another machine than the one configured. Reset the installed options "
              u"to their defaults and take the printer's?");
    // The configured machine itself asks nothing.
    printer.SetState(Printer("ORVANTE Q8450N"));
    opt.nAutoAcquisition = 0;
    opt.nOptionIndex[0] = 0;
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              1);
    EXPECT_EQ(reset, 0);
    EXPECT_EQ(ui.MessageBoxes().size(), 2u);
}

// A USB printer is read over its USB channel: the sheet keeps the library's status object, and the web
// service (a network service) is not asked.
TEST_F(DeviceOptionFlowTest, AUsbPrinterIsReadOverItsChannel) {
    testkit::EmulatedPrinter printer(Printer());
    const std::string port = std::to_string(printer.Port());
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"ORVANTE_Q8450N", u"1&0001", u"USB001",
                                           u"127.0.0.1:" + std::u16string(port.begin(), port.end())),
              0u);
    Install(0, false, u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    ASSERT_EQ(read_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 1);
    EXPECT_EQ(Row("OpMachine"), "Q8440N");
    EXPECT_EQ(Row("OpInTray3"), "EnaOpInTray3");
    EXPECT_EQ(Work(SHEETWORK_DEV_USBPRINTER), 1);
    EXPECT_NE(SheetWork_Read<HANDLE>(Sheet(), SHEETWORK_DEV_USBSTATUS), nullptr);
    EXPECT_EQ(Work(SHEETWORK_DEV_OPTIONSREAD), 1);
    EXPECT_EQ(req_.bKeyRead, 0);
    EXPECT_EQ(ServiceLog(printer), "");
    // A second read replaces the kept status object.
    ASSERT_EQ(read_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 1);
    HANDLE status = SheetWork_Read<HANDLE>(Sheet(), SHEETWORK_DEV_USBSTATUS);
    ASSERT_NE(status, nullptr);
    // The page releases the kept object when it closes; here the test does, through the same library.
    HMODULE ddproc = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
    ASSERT_NE(ddproc, nullptr);
    auto release = reinterpret_cast<PFN_DDProc_DeletePrinterStatus_USB>(
        reinterpret_cast<void*>(GetProcAddress(ddproc, "DDProc_DeletePrinterStatus_USB")));
    ASSERT_NE(release, nullptr);
    release(status);
    FreeLibrary(ddproc);
}

// The USB address failures are told by their own messages: bidirectional communication off, offline.
TEST_F(DeviceOptionFlowTest, UsbAddressFailuresAreToldByTheirMessages) {
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"ORVANTE_Q8450N", u"1&0001", u"USB001", u"127.0.0.1:9"), 0u);
    Install(0, false, u"USB001", PRINTER_ATTRIBUTE_LOCAL);
    testkit::Ui ui;
    DEVOPTION opt = {};
    INT cancelled = -1, reset = -1, changed = -1;
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    EXPECT_EQ(Work(SHEETWORK_DEV_REACHABLE), 0);
    ClosePrinter(h_);
    h_ = nullptr;
    testkit::PrinterSetup offline;
    offline.printerName = u"Offline";
    offline.driverDir = testkit::DriverDir();
    offline.tcp = false;
    offline.portName = u"USB001";
    offline.attributes =
        PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE;
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(offline, &message), 0u) << message;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Offline"), &h_, nullptr));
    EXPECT_EQ(readEx_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_, &cancelled, &reset, &changed),
              0);
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              u"The printer is connected by USB, but bidirectional communication is switched off "
              u"for it. Switch it on in the printer's properties (Ports tab).");
    EXPECT_EQ(boxes[1].text, u"The printer is offline. Switch it online and try again.");
}

size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// While the web service is slow to answer (2 s), the read shows the wait window of its own thread over the
// page; it is gone, its thread ended, when the read returns with the printer's answer.
TEST_F(DeviceOptionFlowTest, ASlowPrinterIsWaitedForBehindTheWaitWindow) {
    q8450n::State slow = Printer();
    slow.service.push_back("DELAYMS=2000");
    testkit::EmulatedPrinter printer(slow);
    Install(printer.Port());
    testkit::Ui ui;
    HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    const size_t before = ThreadCount();
    std::atomic<bool> done{false}, seen{false}, animated{false}, otherThread{false}, saved{false};
    const DWORD caller = GetCurrentThreadId();
    const std::string picture = testkit::BinaryDir() + "/wait_window_read.png";
    std::thread watcher([&] {
        while (!done && !seen) {
            HWND w = FindWindowW(u"WDRX7T_CommWait", nullptr);
            if (w && IsWindowVisible(w)) {
                seen = true;
                otherThread = GetWindowThreadProcessId(w, nullptr) != caller;
                HWND anim = GetWindow(w, GW_CHILD);
                animated = anim && SendMessageW(anim, ACM_ISPLAYING, 0, 0) != 0;
                // The animation's frames come on its own thread's timer: the picture is taken once one shows
                // (more colours than the window's face and border).
                for (int i = 0; i < 50 && !saved; ++i) {
                    const testkit::Picture p = ui.WindowPicture(w);
                    std::set<std::tuple<BYTE, BYTE, BYTE>> colours;
                    for (size_t k = 0; k + 2 < p.rgb.size(); k += 3)
                        colours.insert({p.rgb[k], p.rgb[k + 1], p.rgb[k + 2]});
                    if (colours.size() > 2)
                        saved = ui.SaveWindowPng(w, picture);
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    // The delay is a real one: the kit's fixed clock (which a sleep only moves on) is off for the read.
    winplat::SetFixedClock(std::nullopt);
    const DWORD start = GetTickCount();
    const INT read = read_(page, h_, nullptr, &opt, nullptr, SheetBytes(), &req_);
    const DWORD took = GetTickCount() - start;
    done = true;
    watcher.join();
    winplat::SetFixedClock(int64_t{133500000000000000});
    EXPECT_GE(took, 2000u);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(req_.bKeyRead, 1) << "the slow web service answered";
    EXPECT_TRUE(seen);
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(animated);
    EXPECT_TRUE(saved);
    EXPECT_EQ(FindWindowW(u"WDRX7T_CommWait", nullptr), nullptr);
    for (int i = 0; i < 500 && ThreadCount() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ThreadCount(), before);
    DestroyWindow(page);
}

typedef INT(WINAPI* PFN_PrinterInit)(HANDLE, LPCWSTR, LPVOID, POEMDEV, PDEVOPTION);
typedef INT(WINAPI* PFN_DocInit)(HANDLE, LPCWSTR, LPVOID, PDEVOPTION, LPBYTE, POEMDEV);
typedef INT(WINAPI* PFN_DevInit)(HANDLE, LPCWSTR, LPVOID, PDEVOPTION, LPBYTE, POEMDEV, DWORD*, DWORD*,
                                 DWORD*);

bool SameOptions(const DEVOPTION& a, const DEVOPTION& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The sheets' start-up: the printer's options, tray paper and key merged into the caller's copy, the
// flags telling what changed, the host name cleared and filled; a printer that cannot be read leaves the
// copy; with automatic acquisition off only the host name.
TEST_F(DeviceOptionFlowTest, TheSheetsStartUpMergesThePrinterIntoTheCopy) {
    testkit::EmulatedPrinter printer(Printer());
    Install(printer.Port());
    auto devInit = Proc<PFN_DevInit>("Bidi_DevicePropertySheets_Init");
    auto docInit = Proc<PFN_DocInit>("Bidi_DocumentPropertySheets_Init");
    ASSERT_TRUE(devInit && docInit);
    auto* host = reinterpret_cast<SHEETWORK*>(SheetBytes())->szPrinterHost;
    std::strcpy(host, "stale.example");

    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    DWORD f1 = 9, f2 = 9, f3 = 9;
    ASSERT_EQ(devInit(h_, u"Q8450N", nullptr, &opt, SheetBytes(), nullptr, &f1, &f2, &f3), 0);
    EXPECT_STREQ(Sheet()->szPrinterHost, "127.0.0.1");
    EXPECT_EQ(Work(SHEETWORK_DEV_OPTIONSREAD), 1);
    EXPECT_EQ(f1, 1u) << "the printer's memory and Tray 3 differ from an empty selection";
    EXPECT_EQ(f2, 1u) << "Tray 1 holds A4 recycled paper";
    EXPECT_NE(opt.TraySetting[0].nPaperSize, 0);
    // The printer reported a user-defined key: the switch is on, the key shown is the printer's, and it
    // differs from the (empty) stored key.
    EXPECT_EQ(opt.nEncryptionKey, 1);
    EXPECT_EQ(Work(SHEETWORK_CFG_KEYREAD), 1);
    EXPECT_EQ(SheetWork_Read<SHORT>(Sheet(), SHEETWORK_CFG_KEYTYPE), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(work_.data() + SHEETWORK_CFG_DEVKEY), "phrase");
    EXPECT_EQ(f3, 1u);

    // The same printer again: its options and trays are already the copy's.
    const DEVOPTION merged = opt;
    ASSERT_EQ(devInit(h_, u"Q8450N", nullptr, &opt, SheetBytes(), nullptr, &f1, &f2, &f3), 0);
    EXPECT_EQ(f1, 0u);
    EXPECT_EQ(f2, 0u);
    EXPECT_TRUE(SameOptions(opt, merged));

    // The document sheets' form merges the same into a fresh copy.
    DEVOPTION doc = {};
    doc.nAutoAcquisition = 1;
    std::strcpy(host, "stale.example");
    ASSERT_EQ(docInit(h_, u"Q8450N", nullptr, &doc, SheetBytes(), nullptr), 0);
    EXPECT_TRUE(SameOptions(doc, merged));
    EXPECT_STREQ(Sheet()->szPrinterHost, "127.0.0.1");

    // Automatic acquisition off: the host name alone, the copy untouched.
    DEVOPTION manual = {};
    const DEVOPTION manualBefore = manual;
    std::strcpy(host, "stale.example");
    f1 = f2 = f3 = 9;
    ASSERT_EQ(devInit(h_, u"Q8450N", nullptr, &manual, SheetBytes(), nullptr, &f1, &f2, &f3), 0);
    EXPECT_TRUE(SameOptions(manual, manualBefore));
    EXPECT_EQ(std::make_tuple(f1, f2, f3), std::make_tuple(0u, 0u, 0u));
    EXPECT_STREQ(Sheet()->szPrinterHost, "127.0.0.1");

    // A printer that does not answer: a failure, the copy and the flags as they were cleared.
    q8450n::State silent = Printer();
    silent.response = q8450n::Response::Silent;
    printer.SetState(silent);
    // (a copy whose selections a read would change)
    DEVOPTION unread = merged;
    std::memset(unread.nOptionIndex, 0, sizeof(unread.nOptionIndex));
    const DEVOPTION unreadBefore = unread;
    f1 = f2 = f3 = 9;
    EXPECT_NE(devInit(h_, u"Q8450N", nullptr, &unread, SheetBytes(), nullptr, &f1, &f2, &f3), 0);
    EXPECT_NE(docInit(h_, u"Q8450N", nullptr, &unread, SheetBytes(), nullptr), 0);
    EXPECT_TRUE(SameOptions(unread, unreadBefore));
    EXPECT_EQ(std::make_tuple(f1, f2, f3), std::make_tuple(0u, 0u, 0u));
    // Without a work area nothing is asked.
    EXPECT_NE(docInit(h_, u"Q8450N", nullptr, &unread, nullptr, nullptr), 0);
}

// The printer's initialisation: with automatic acquisition on the printer's options into the device
// options (0), a printer that cannot be read leaves them (non-zero); with the switch off 0 and no request.
TEST_F(DeviceOptionFlowTest, ThePrinterInitialisationTakesTheReportedOptions) {
    testkit::EmulatedPrinter printer(Printer());
    Install(printer.Port());
    auto init = Proc<PFN_PrinterInit>("Bidi_PrnterEvent_Initialize");
    auto devInit = Proc<PFN_DevInit>("Bidi_DevicePropertySheets_Init");
    ASSERT_TRUE(init && devInit);
    DEVOPTION expected = {};
    expected.nAutoAcquisition = 1;
    DWORD f1 = 0, f2 = 0, f3 = 0;
    ASSERT_EQ(devInit(h_, u"Q8450N", nullptr, &expected, SheetBytes(), nullptr, &f1, &f2, &f3), 0);

    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    ASSERT_EQ(init(h_, u"Q8450N", nullptr, nullptr, &opt), 0);
    EXPECT_EQ(std::memcmp(opt.nOptionIndex, expected.nOptionIndex, sizeof(opt.nOptionIndex)), 0);
    EXPECT_EQ(std::memcmp(opt.TraySetting, expected.TraySetting, sizeof(opt.TraySetting)), 0);

    const size_t requests = printer.Requests().size();
    DEVOPTION manual = {};
    const DEVOPTION manualBefore = manual;
    EXPECT_EQ(init(h_, u"Q8450N", nullptr, nullptr, &manual), 0);
    EXPECT_TRUE(SameOptions(manual, manualBefore));
    EXPECT_EQ(printer.Requests().size(), requests);

    q8450n::State silent = Printer();
    silent.response = q8450n::Response::Silent;
    printer.SetState(silent);
    DEVOPTION unread = expected;
    std::memset(unread.nOptionIndex, 0, sizeof(unread.nOptionIndex));
    const DEVOPTION unreadBefore = unread;
    EXPECT_NE(init(h_, u"Q8450N", nullptr, nullptr, &unread), 0);
    EXPECT_TRUE(SameOptions(unread, unreadBefore));
    // A record without tray keys yet: the request the read built leaves none of them behind.
    DEVOPTION fresh = {};
    fresh.nAutoAcquisition = 1;
    const DEVOPTION freshBefore = fresh;
    EXPECT_NE(init(h_, u"Q8450N", nullptr, nullptr, &fresh), 0);
    EXPECT_TRUE(SameOptions(fresh, freshBefore));
    EXPECT_NE(init(h_, u"Q8450N", nullptr, nullptr, nullptr), 0);
}

// A printer that reports one tray without a media type: the start-up reads take every tray it reported
// (Tray 2 A4 recycled, Tray 1 A3), keep Tray 1's media type and the paper of the trays it did not report,
// and say that the trays changed. Paper ids of the description: A3 8, A4 9; media plain 257, recycled 261.
TEST_F(DeviceOptionFlowTest, ATrayReportedWithoutAMediaTypeKeepsItsMediaAndTheOthersAreTaken) {
    q8450n::State st = Printer();
    st.trays = {{"TRAY1", "A3", "", "", "", "", ""}, {"TRAY2", "A4", "RECYCLED", "", "", "", ""}};
    testkit::EmulatedPrinter printer(st);
    Install(printer.Port());
    auto init = Proc<PFN_PrinterInit>("Bidi_PrnterEvent_Initialize");
    auto devInit = Proc<PFN_DevInit>("Bidi_DevicePropertySheets_Init");
    ASSERT_TRUE(init && devInit && read_);

    // The rows the printer filled: Tray 1's paper without a media type, Tray 2 complete.
    DEVOPTION scratch = {};
    ASSERT_EQ(read_(nullptr, h_, nullptr, &scratch, nullptr, SheetBytes(), &req_), 1);
    const DEVOPTREQTRAY* one = Tray("InTray1");
    const DEVOPTREQTRAY* two = Tray("InTray2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(std::make_pair(Field(one->szPaperSize), Field(one->szPaperType)),
              std::make_pair(std::string("OutA3"), std::string()));
    EXPECT_EQ(std::make_pair(Field(two->szPaperSize), Field(two->szPaperType)),
              std::make_pair(std::string("OutA4"), std::string("MediaRecycled")));
    FreeRequest();

    // Every tray record holds A4 plain paper before the read.
    DEVOPTION plain = {};
    plain.nAutoAcquisition = 1;
    for (SRCTRAYSETTING& t : plain.TraySetting) {
        t.nPaperSize = 9;
        t.nPaperType = 257;
    }
    auto paper = [](const DEVOPTION& o, unsigned i) {
        return std::make_pair(o.TraySetting[i].nPaperSize, o.TraySetting[i].nPaperType);
    };
    DEVOPTION sheets = plain, initialised = plain;
    DWORD f1 = 0, f2 = 0, f3 = 0;
    ASSERT_EQ(devInit(h_, u"Q8450N", nullptr, &sheets, SheetBytes(), nullptr, &f1, &f2, &f3), 0);
    ASSERT_EQ(init(h_, u"Q8450N", nullptr, nullptr, &initialised), 0);
    EXPECT_EQ(f2, 1u);
    for (const DEVOPTION* o : {&sheets, &initialised}) {
        EXPECT_EQ(paper(*o, 0), std::make_pair(WORD(8), WORD(257))) << "Tray 1: A3, its media type kept";
        EXPECT_EQ(paper(*o, 1), std::make_pair(WORD(9), WORD(261))) << "Tray 2: A4 recycled";
        for (unsigned i = 2; i < DEVOPTION_TRAY_COUNT; ++i)
            EXPECT_EQ(paper(*o, i), std::make_pair(WORD(9), WORD(257))) << "unreported tray record " << i;
    }
}

// A model whose description has no installable-option table: the printer answers, but nothing can be
// applied, so the printer's initialisation says so (15) and leaves the device options byte for byte as they
// were. The same driver folder with the shipped description takes the printer's answer (0).
TEST_F(DeviceOptionFlowTest, WithoutAnOptionTableThePrinterInitialisationAppliesNothing) {
    testkit::EmulatedPrinter printer(Printer());
    Install(printer.Port());
    const std::string folder =
        testkit::BinaryDir() + "/devopts_notable_" + std::to_string(GetCurrentProcessId());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(testkit::DriverDir()))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), folder + "/" + e.path().filename().string());
    struct Gone {
        std::string folder;
        ~Gone() { std::filesystem::remove_all(folder); }
    } gone{folder};
    auto initialise = [&](DEVOPTION* opt) {
        HMODULE ui = LoadLibraryW(testkit::WinPath(folder + "/WDRX7T_U.DLL").c_str());
        EXPECT_NE(ui, nullptr);
        if (!ui)
            return -1;
        auto init = reinterpret_cast<PFN_PrinterInit>(
            reinterpret_cast<void*>(GetProcAddress(ui, "Bidi_PrnterEvent_Initialize")));
        const INT r = init ? init(h_, u"Q8450N", nullptr, nullptr, opt) : -1;
        FreeLibrary(ui);
        return r;
    };
    DEVOPTION start = {};
    start.nAutoAcquisition = 1;
    for (SRCTRAYSETTING& t : start.TraySetting)
        t.nPaperSize = 9;
    DEVOPTION shipped = start;
    ASSERT_EQ(initialise(&shipped), 0);
    EXPECT_FALSE(SameOptions(shipped, start)) << "the shipped description takes the printer's Tray 3";

    ASSERT_TRUE(
        ustart::CompileShippedWith(folder, "section DeviceOption\n", "section DeviceOptionGone entries\n"));
    DEVOPTION unapplied = start;
    const size_t asked = printer.Requests().size();
    EXPECT_EQ(initialise(&unapplied), 15);
    EXPECT_GT(printer.Requests().size(), asked) << "the printer was read";
    EXPECT_EQ(std::memcmp(&unapplied, &start, sizeof(start)), 0);
}

typedef INT(WINAPI* PFN_Encipher)(HANDLE, BYTE*, INT);

// The device reads log in as the printer's web-service user with the stored password when one is stored:
// the sheets with the password of their work area, the printer's initialisation with the printer's
// enciphered record, deciphered only for the login. A printer that wants the login refuses its settings
// without it; a refused login takes nothing of the web service. The password never reaches the log.
TEST_F(DeviceOptionFlowTest, TheReadsLogInAsTheWebServiceUserWithTheStoredPassword) {
    q8450n::State st = Printer();
    st.service.push_back("DRIVERUSER=admin1");
    st.service.push_back("DRIVERLOGIN=required");
    testkit::EmulatedPrinter printer(st);
    Install(printer.Port());
    auto setPassword = [&](const std::u16string& text) {
        auto* wide = reinterpret_cast<char16_t*>(work_.data() + SHEETWORK_PASSWORD_W);
        std::fill(wide, wide + SHEETWORK_PASSWORD_W_CHARS, u'\0');
        std::copy(text.begin(), text.end(), wide);
    };
    auto readWith = [&](const std::u16string& password) {
        setPassword(password);
        FreeRequest();
        std::filesystem::remove(printer.Folder() + "/webservice.log");
        DEVOPTION opt = {};
        opt.nAutoAcquisition = 1;
        EXPECT_EQ(read_(nullptr, h_, nullptr, &opt, nullptr, SheetBytes(), &req_), 1) << "the rows are read";
        return ServiceLog(printer);
    };

    // No password stored: no login, and the printer keeps its encryption setting to itself.
    std::string log = readWith(u"");
    EXPECT_EQ(log.find("LoginDriverUser"), std::string::npos) << log;
    EXPECT_NE(log.find("GetEncryptionSetting (no login) = 3"), std::string::npos) << log;
    EXPECT_EQ(req_.bKeyRead, 0);

    // The sheet's password: logged in, the key read, logged out.
    log = readWith(u"admin1");
    EXPECT_NE(log.find("LoginDriverUser ****** = 0\nGetAuthCapability Device = 0\nGetEncryptionSetting "
                       "UserDefined ****** = 0\nLogout = 0\nClose = 0"),
              std::string::npos)
        << log;
    EXPECT_EQ(req_.bKeyRead, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(req_.pKeyReply) + 32), "phrase");
    EXPECT_EQ(Row("DevUserAuthentication"), "DevUserAuthentic_Engin");
    EXPECT_EQ(log.find("admin1"), std::string::npos);

    // A wrong password: refused, nothing of the web service taken, the session closed at once.
    log = readWith(u"admin2");
    EXPECT_NE(log.find("LoginDriverUser ****** = 4\nClose = 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetAuthCapability"), std::string::npos) << log;
    EXPECT_EQ(req_.bKeyRead, 0);
    EXPECT_EQ(Row("DevUserAuthentication"), "");
    EXPECT_EQ(Row("OpMachine"), "Q8440N") << "the printer's own rows stay";

    // The printer's initialisation has no work area: it deciphers the printer's stored record.
    auto encipher = Proc<PFN_Encipher>("UiCrypt_EncryptPassword");
    auto init = Proc<PFN_PrinterInit>("Bidi_PrnterEvent_Initialize");
    ASSERT_TRUE(encipher && init);
    BYTE record[76] = {};
    std::memcpy(record, "admin1", 6);
    const INT n = encipher(h_, record, 73);
    ASSERT_GT(n, 6) << "the Q8450N enciphers";
    ASSERT_EQ(std::memcmp(record, "admin1", 6) == 0, false);
    const SHORT len = static_cast<SHORT>(n);
    std::memcpy(record + 74, &len, sizeof(len));
    Machine().Set("admin", "1"); // the Configure page's writer needs the printer's administration
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Q8450N"), &admin, &all));
    const DWORD written = SetPrinterDataW(admin, const_cast<LPWSTR>(u"VexilinkDrvUserPass"), REG_BINARY,
                                          record, sizeof(record));
    ASSERT_EQ(written, DWORD(ERROR_SUCCESS));
    std::filesystem::remove(printer.Folder() + "/webservice.log");
    DEVOPTION opt = {};
    opt.nAutoAcquisition = 1;
    ASSERT_EQ(init(h_, u"Q8450N", nullptr, nullptr, &opt), 0);
    log = ServiceLog(printer);
    EXPECT_NE(log.find("LoginDriverUser ****** = 0"), std::string::npos) << log;
    EXPECT_NE(log.find("GetEncryptionSetting UserDefined ****** = 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("admin1"), std::string::npos);
    // Without a stored record it asks as the sheets do without a password.
    const DWORD deleted = DeletePrinterDataW(admin, const_cast<LPWSTR>(u"VexilinkDrvUserPass"));
    ClosePrinter(admin);
    ASSERT_EQ(deleted, DWORD(ERROR_SUCCESS));
    std::filesystem::remove(printer.Folder() + "/webservice.log");
    ASSERT_EQ(init(h_, u"Q8450N", nullptr, nullptr, &opt), 0);
    log = ServiceLog(printer);
    EXPECT_EQ(log.find("LoginDriverUser"), std::string::npos) << log;
    EXPECT_NE(log.find("GetEncryptionSetting (no login) = 3"), std::string::npos) << log;
}

} // namespace
