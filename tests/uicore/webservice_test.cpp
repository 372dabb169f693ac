// The print-time device entries of the UI procedure library through the built WDRX7T_U.DLL and the stand-in
// web-service client beside it, answering for the emulated printer's folder: the capability, the login with
// the job's enciphered credentials (its password never in the client's log), the printer's encryption
// setting, an unreachable device, a refused password, and calls of two threads that never overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <authcomm.h>
#include <drvcrypt.h>
#include <drvdefaults.h>
#include <testkit/emulated_printer.hpp>
#include <testkit/ui.hpp>
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>
#include <uicrypt.h>
#include <vxlkapi.h>

#include "dmcontainer_fixture.hpp"

namespace {

using namespace dmtest;

typedef INT(WINAPI* PFN_EncryptPassword)(HANDLE, BYTE*, INT);

class WebServiceTest : public DmContainerTest {
protected:
    void SetUp() override {
        DmContainerTest::SetUp();
        Machine().Set("admin", "1");
        h_ = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(h_, nullptr);
        folder_ = testkit::EmulatedPrinterFolder("q8450n");
        std::filesystem::create_directories(folder_);
        ui_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(ui_, nullptr);
        CryptKeysSetModule(core_);
    }
    void TearDown() override {
        CryptKeysUnload();
        if (ui_)
            FreeLibrary(ui_);
        DmContainerTest::TearDown();
    }
    template <typename T> T Proc(const char* name) {
        FARPROC p = GetProcAddress(ui_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(reinterpret_cast<void*>(p));
    }
    void Device(const std::string& text) { std::ofstream(folder_ + "/state", std::ios::binary) << text; }
    std::string Log() {
        std::ifstream in(folder_ + "/webservice.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The job's settings with the user and the password as the dialog stores them.
    OEMDEV Job(const char16_t* user, const char* password) {
        OEMDEV oem = *GetBuiltinDefaultOEMDev();
        std::u16string u = user;
        std::copy(u.begin(), u.end(), oem.szAuthUserName);
        std::memcpy(oem.byAuthPassword, password, std::strlen(password) + 1);
        oem.nAuthPasswordLen = static_cast<SHORT>(
            Proc<PFN_EncryptPassword>("UiCrypt_EncryptPassword")(h_, oem.byAuthPassword, 81));
        EXPECT_GT(oem.nAuthPasswordLen, 0);
        return oem;
    }
    INT Verify(OEMDEV* oem, DEVOPTION* dev, std::string* error) {
        CHAR name[64] = {};
        INT r = Proc<PFN_Bidi_PrintStart_VerifyAndEncryptKey>("Bidi_PrintStart_VerifyAndEncryptKey")(
            h_, "127.0.0.1", nullptr, oem, dev, name, sizeof(name), 0);
        *error = name;
        return r;
    }
    HANDLE h_ = nullptr;
    HMODULE ui_ = nullptr;
    std::string folder_;
};

const char kDevice[] = "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n"
                       "ENCKEYTYPE=UserDefined\nENCKEY=phrase\n";

TEST_F(WebServiceTest, WithoutADeviceFileEveryServiceFailsCleanly) {
    auto communicate = Proc<PFN_Bidi_PrintStart_IsCommunicate>("Bidi_PrintStart_IsCommunicate");
    INT mode = -1;
    EXPECT_EQ(communicate(h_, nullptr, nullptr, "127.0.0.1", &mode), 0);
    EXPECT_EQ(mode, -1);
    OEMDEV oem = Job(u"alice", "s3cret");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    std::string error;
    EXPECT_EQ(Verify(&oem, &dev, &error), VXO_UNREACHABLE);
    EXPECT_EQ(error, "");
    oem.nOutputMethod = 3;
    EXPECT_EQ(Proc<PFN_Bidi_PrintStart_GetEncryptionKey>("Bidi_PrintStart_GetEncryptionKey")(
                  h_, "127.0.0.1", nullptr, &oem, &dev),
              0);
}

TEST_F(WebServiceTest, CapabilityLoginAndEncryptionSetting) {
    Device(kDevice);
    LPVOID com = Proc<PFN_VXLKCom_Create>("VXLKCom_Create")();
    ASSERT_NE(com, nullptr);
    INT mode = 0;
    EXPECT_EQ(Proc<PFN_Bidi_PrintStart_IsCommunicate>("Bidi_PrintStart_IsCommunicate")(h_, nullptr, com,
                                                                                       "127.0.0.1", &mode),
              1);
    EXPECT_EQ(mode, 3);
    EXPECT_STREQ(static_cast<PVXLKCOM>(com)->Capability.szAuthType, "Device");

    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    BYTE address[64];
    EXPECT_EQ(Proc<PFN_Bidi_PrintStart_GetAuthCapability>("Bidi_PrintStart_GetAuthCapability")(
                  h_, u"printer", com, &dev, address, sizeof(address)),
              1);
    EXPECT_STREQ(reinterpret_cast<char*>(address), "127.0.0.1");
    Proc<PFN_VXLKCom_Delete>("VXLKCom_Delete")(com);

    OEMDEV oem = Job(u"alice", "s3cret");
    oem.nOutputMethod = 3; // a secure print asks for the printer's key
    std::string error;
    ASSERT_EQ(Verify(&oem, &dev, &error), VXO_OK);
    EXPECT_EQ(dev.nEncryptionKey, 1);
    CHAR phrase[73] = {};
    std::memcpy(phrase, dev.byDevicePassword, 73);
    EXPECT_EQ(UiCrypt_DecryptPassword(h_, phrase, dev.nDevicePasswordLen, 73), 6);
    EXPECT_STREQ(phrase, "phrase");
    std::string log = Log();
    EXPECT_NE(log.find("LoginUser alice ****** = 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("phrase"), std::string::npos) << log;
}

TEST_F(WebServiceTest, ARefusedPasswordGivesTheDevicesErrorName) {
    Device(kDevice);
    OEMDEV oem = Job(u"alice", "wrong");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    std::string error;
    EXPECT_EQ(Verify(&oem, &dev, &error), VXO_PASSWORD_MISMATCH);
    EXPECT_EQ(error, "PasswordMismatch");
    oem = Job(u"bob", "s3cret");
    EXPECT_EQ(Verify(&oem, &dev, &error), VXO_LOGIN_REFUSED);
    EXPECT_EQ(error, "UserNotFound");
    EXPECT_EQ(dev.nEncryptionKey, GetBuiltinDefaultDevOption()->nEncryptionKey);
}

TEST_F(WebServiceTest, TwoThreadsNeverOverlapInTheClient) {
    Device(kDevice);
    OEMDEV a = Job(u"alice", "s3cret");
    auto run = [&]() {
        for (int i = 0; i < 10; ++i) {
            OEMDEV oem = a;
            DEVOPTION dev = *GetBuiltinDefaultDevOption();
            std::string error;
            EXPECT_EQ(Verify(&oem, &dev, &error), VXO_OK);
        }
    };
    std::thread t1(run), t2(run);
    t1.join();
    t2.join();
    // Each session runs whole: Connect, its login, Close, before the next Connect.
    std::istringstream in(Log());
    std::string line, expect = "Connect";
    int sessions = 0;
    while (std::getline(in, line)) {
        std::string word = line.substr(0, line.find(' '));
        ASSERT_EQ(word, expect) << line;
        expect = word == "Connect" ? "LoginUser" : word == "LoginUser" ? "Close" : "Connect";
        sessions += word == "Close";
    }
    EXPECT_EQ(sessions, 20);
}

// A client that lacks one of its entries stays unloaded: the device is not asked, though it would answer.
TEST_F(WebServiceTest, AClientWithoutAllItsEntriesIsNotUsed) {
    Device(kDevice);
    std::string folder = winplat::RootDir() + "/partial";
    std::filesystem::create_directories(folder);
    for (const char* name : {"WDRX7T_U.DLL", "WDRX7T_K.KEY", "WDRX7T_D.XPD", "WDRX7T_C.XPD", "WDRX7T__.XPD",
                             "WDRX7T_M.XPD", "WDRX7T_R.DLL", "WDRX7T_S.DLL", "WDRX7T_D.DLL"})
        std::filesystem::copy_file(testkit::DriverDir() + "/" + name, folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(testkit::TestLibDir() + "/vxo_partial/WDRX7T_O.DLL", folder + "/WDRX7T_O.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    HMODULE partial = LoadLibraryW(testkit::WinPath(folder + "/WDRX7T_U.DLL").c_str());
    ASSERT_NE(partial, nullptr);
    auto communicate = reinterpret_cast<PFN_Bidi_PrintStart_IsCommunicate>(
        reinterpret_cast<void*>(GetProcAddress(partial, "Bidi_PrintStart_IsCommunicate")));
    ASSERT_NE(communicate, nullptr);
    INT mode = 0;
    EXPECT_EQ(communicate(h_, nullptr, nullptr, "127.0.0.1", &mode), 0);
    FreeLibrary(partial);
    EXPECT_EQ(Log(), "");
    // The whole client beside the library answers.
    EXPECT_EQ(Proc<PFN_Bidi_PrintStart_IsCommunicate>("Bidi_PrintStart_IsCommunicate")(h_, nullptr, nullptr,
                                                                                       "127.0.0.1", &mode),
              1);
}

// The copy-protect stamps: at most 8 of the device's, names cut inside their fields; a refused login says so.
TEST_F(WebServiceTest, CopyProtectListIsBoundedAndARefusedLoginShowsItsMessage) {
    std::string device = std::string(kDevice);
    for (int i = 1; i <= 9; ++i)
        device += "COPYPROTECT=" + std::to_string(i) + ";" + (i % 2 ? "ON" : "OFF") + ";" +
                  (i == 2 ? std::string(70, 'N') : "STAMP" + std::to_string(i)) + "\n";
    Device(device);
    typedef INT(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE, BYTE*);
    auto list = Proc<PFN_List>("VXLK_GetCopyProtectList");
    auto listMsg = Proc<PFN_List>("VXLK_GetCopyProtectListMsg");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    auto* buf = new BYTE[388]; // exactly the list: ASan reports any write beyond it
    std::memset(buf, 0xEE, 388);
    ASSERT_EQ(list(nullptr, h_, nullptr, &dev, &oem, nullptr, buf), 1);
    EXPECT_EQ(buf[0] | buf[1] << 8, 8);
    auto entry = [&](int i) { return buf + 4 + 48 * i; };
    EXPECT_EQ(entry(0)[0], 1);
    EXPECT_EQ(entry(0)[4], 1); // on
    EXPECT_STREQ(reinterpret_cast<char*>(entry(0) + 5), "STAMP1");
    EXPECT_EQ(entry(1)[4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry(1) + 5)), std::string(42, 'N'));
    EXPECT_EQ(entry(7)[0], 8);
    EXPECT_NE(Log().find("LoginUser alice ****** = 0"), std::string::npos);

    testkit::Ui ui;
    OEMDEV wrong = Job(u"alice", "wrong");
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &wrong, nullptr, buf), 0);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0);
    dev.szHostAddress[0] = u'X'; // nothing answers there
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &oem, nullptr, buf), 0);
    EXPECT_EQ(listMsg(nullptr, h_, nullptr, &dev, &oem, nullptr, buf), 0);
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u); // the refused login, and the unreachable printer of the Msg form only
    EXPECT_EQ(boxes[0].text, u"The password does not match the one the printer holds.");
    EXPECT_EQ(boxes[1].text, u"The printer cannot be reached. Check its address and that it is switched on.");
    delete[] buf;
}

// A refused login tells which refusal it was: the printer's password mismatch (a known user, another
// password) and an unknown user have messages of their own, in both forms of the list, and a good login none.
TEST_F(WebServiceTest, ALoginThePrinterRefusesShowsTheMessageOfItsRefusal) {
    Device(std::string(kDevice) + "COPYPROTECT=1;ON;STAMP1\n");
    typedef INT(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE, BYTE*);
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    const char16_t* kMismatch = u"The password does not match the one the printer holds.";
    const char16_t* kRefused = u"The printer refused the login. Check the user name and the password.";
    struct Case {
        const char16_t* user;
        const char* password;
        const char* logged;   // the client's log line of the login
        const char16_t* text; // the message shown, or none
    } cases[] = {
        {u"alice", "wrong", "LoginUser alice ****** = 4", kMismatch},
        {u"bob", "s3cret", "LoginUser bob ****** = 3", kRefused},
        {u"alice", "s3cret", "LoginUser alice ****** = 0", nullptr},
    };
    for (const char* entry : {"VXLK_GetCopyProtectList", "VXLK_GetCopyProtectListMsg"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry) + " " + c.password);
            std::filesystem::remove(folder_ + "/webservice.log");
            OEMDEV oem = Job(c.user, c.password);
            std::vector<BYTE> buf(388);
            testkit::Ui ui;
            EXPECT_EQ(Proc<PFN_List>(entry)(nullptr, h_, nullptr, &dev, &oem, nullptr, buf.data()),
                      c.text ? 0 : 1);
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
            EXPECT_EQ(Log().find("s3cret"), std::string::npos);
            auto boxes = ui.MessageBoxes();
            ASSERT_EQ(boxes.size(), c.text ? 1u : 0u);
            if (c.text) {
                EXPECT_EQ(boxes[0].text, c.text);
                EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_TYPEMASK), UINT(MB_OK | MB_ICONWARNING));
                EXPECT_EQ(buf[0] | buf[1] << 8, 0); // nothing listed
            }
        }
}

// The resident colour profiles of the printer's one state file: at most 20 records of 268 bytes (status,
// profile name, file name, storage, class, colour space at 4, 36, 100, 164, 196 and 228), fields ended inside
// their widths; an unreachable printer and a refused login leave the count 0.
TEST_F(WebServiceTest, ProfileListIsBoundedAndLaidOutAsTheRecordsAre) {
    std::string device = std::string(kDevice);
    device += "PROFILE=PROOF.ICC;3000;PRTR;CMYK;FLASH\nPROFILE=SCAN.ICC;100;SCNR;RGB\n";
    device += "PROFILE=" + std::string(70, 'L') + ";5;MNTR;RGB;RAM\n";
    for (int i = 4; i <= 25; ++i)
        device += "PROFILE=P" + std::to_string(i) + ".ICC;1\n";
    Device(device);
    typedef BOOL(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE, BYTE*);
    auto list = Proc<PFN_List>("VXLK_GetProfileList");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    auto* buf = new BYTE[5364]; // exactly the list: ASan reports any write beyond it
    std::memset(buf, 0xEE, 5364);
    ASSERT_EQ(list(nullptr, h_, nullptr, &dev, &oem, nullptr, buf), TRUE);
    EXPECT_EQ(buf[0] | buf[1] << 8, 20);
    auto text = [&](int record, int at) {
        return std::string(reinterpret_cast<char*>(buf + 4 + 268 * record + at));
    };
    struct Row {
        int record;
        const char* status;
        std::string name, file;
        const char *storage, *cls, *space;
    };
    const Row rows[] = {
        {0, "On", "PROOF.ICC", "PROOF.ICC", "DownloadFlashRom", "Prtr", "CMYK"},
        {1, "On", "SCAN.ICC", "SCAN.ICC", "DownloadHdd", "Scnr", "RGB"},
        {2, "On", std::string(63, 'L'), std::string(63, 'L'), "DownloadRam", "Mntr", "RGB"},
        {19, "On", "P20.ICC", "P20.ICC", "DownloadHdd", "Prtr", "CMYK"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.record);
        EXPECT_EQ(text(r.record, 4), r.status);
        EXPECT_EQ(text(r.record, 36), r.name);
        EXPECT_EQ(text(r.record, 100), r.file);
        EXPECT_EQ(text(r.record, 164), r.storage);
        EXPECT_EQ(text(r.record, 196), r.cls);
        EXPECT_EQ(text(r.record, 228), r.space);
    }
    EXPECT_NE(Log().find("GetProfileList 25 = 0"), std::string::npos);

    testkit::Ui ui;
    Device(device);
    OEMDEV wrong = Job(u"alice", "wrong");
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &wrong, nullptr, buf), FALSE);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0);
    dev.szHostAddress[0] = u'X'; // nothing answers there: no message
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &oem, nullptr, buf), FALSE);
    EXPECT_EQ(buf[0] | buf[1] << 8, 0);
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The password does not match the one the printer holds.");
    delete[] buf;
}

// A slow printer (a real 400 ms) is waited for behind the wait window of its own thread over the owner; the
// window is gone when the list returns.
TEST_F(WebServiceTest, AProfileListOfASlowPrinterIsReadBehindTheWaitWindow) {
    Device(std::string(kDevice) + "DELAYMS=400\nPROFILE=PROOF.ICC;3000;PRTR;CMYK;FLASH\n");
    typedef BOOL(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE, BYTE*);
    auto list = Proc<PFN_List>("VXLK_GetProfileList");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    HWND owner = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    std::atomic<bool> done{false}, seen{false}, otherThread{false};
    const DWORD caller = GetCurrentThreadId();
    std::thread watcher([&] {
        while (!done && !seen) {
            HWND w = FindWindowW(u"WDRX7T_CommWait", nullptr);
            if (w && IsWindowVisible(w)) {
                seen = true;
                otherThread = GetWindowThreadProcessId(w, nullptr) != caller;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    winplat::SetFixedClock(std::nullopt); // the delay is a real one
    std::vector<BYTE> buf(5364, 0);
    const BOOL read = list(owner, h_, nullptr, &dev, &oem, nullptr, buf.data());
    done = true;
    watcher.join();
    EXPECT_EQ(read, TRUE);
    EXPECT_EQ(buf[0] | buf[1] << 8, 1);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(FindWindowW(u"WDRX7T_CommWait", nullptr), nullptr);
    DestroyWindow(owner);
}

// The stored overlays of the printer's one state file into the sheet's answer buffer: at most 100 records of
// 184 bytes (number, registered flag, name, paper, orientation, colour at 0, 4, 5, 37, 69, 101; year, month,
// day at 134, 136, 144; resolution at 152), fields ended inside their widths, the fetched flag set; a
// buffer below 18,404 bytes is not asked for; a count below zero is no records.
TEST_F(WebServiceTest, OverlayListIsBoundedAndLaidOutAsTheRecordsAre) {
    std::string device = std::string(kDevice);
    device += "OVERLAY=FORM1.OVL;1024;7;A4;Lef;FullColor;Dpi600x600;2026/12/01\n";
    device += "OVERLAY=" + std::string(40, 'N') + ";5\n";
    for (int i = 3; i <= 150; ++i)
        device += "OVERLAY=F" + std::to_string(i) + ".OVL;1\n";
    Device(device);
    typedef INT(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE);
    auto list = Proc<PFN_List>("VXLK_GetOverlayList");
    auto listMsg = Proc<PFN_List>("VXLK_GetOverlayListMsg");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    std::vector<BYTE> work(75320, 0);
    auto* answer = new BYTE[18404]; // exactly the answer: ASan reports any write beyond it
    std::memset(answer, 0xEE, 18404);
    auto setBuffer = [&](BYTE* p, DWORD cb) {
        std::memcpy(work.data() + 8504, &p, sizeof(p));
        std::memcpy(work.data() + 8500, &cb, sizeof(cb));
    };
    auto fetched = [&] {
        INT v = 0;
        std::memcpy(&v, work.data() + 73784, sizeof(v));
        return v;
    };
    setBuffer(answer, 18403);
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &oem, work.data()), 0);
    EXPECT_EQ(answer[0], 0xEE); // too small: not touched
    setBuffer(answer, 18404);
    ASSERT_EQ(list(nullptr, h_, nullptr, &dev, &oem, work.data()), 1);
    EXPECT_EQ(fetched(), 1);
    EXPECT_EQ(answer[0] | answer[1] << 8, 100);
    auto rec = [&](int i) { return answer + 4 + 184 * i; };
    auto text = [&](int i, int at) { return std::string(reinterpret_cast<char*>(rec(i) + at)); };
    DWORD number = 0;
    std::memcpy(&number, rec(0), 4);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(rec(0)[4], 1);
    EXPECT_EQ(text(0, 5), "FORM1.OVL");
    EXPECT_EQ(text(0, 37), "A4");
    EXPECT_EQ(text(0, 69), "Lef");
    EXPECT_EQ(text(0, 101), "FullColor");
    EXPECT_EQ(rec(0)[134] | rec(0)[135] << 8, 2026);
    EXPECT_EQ(text(0, 136), "12");
    EXPECT_EQ(text(0, 144), "01");
    EXPECT_EQ(text(0, 152), "Dpi600x600");
    std::memcpy(&number, rec(1), 4);
    EXPECT_EQ(number, 2u); // numbered by its place
    EXPECT_EQ(text(1, 5), std::string(31, 'N'));
    EXPECT_EQ(text(1, 37), "Unidentified");
    EXPECT_EQ(rec(1)[134] | rec(1)[135] << 8, 0);
    EXPECT_EQ(text(99, 5), "F100.OVL");
    EXPECT_EQ(rec(99)[183], 0);

    // A device that answers a count of -1 (every byte of its answers 0xFF): no records, the list read.
    std::ofstream(folder_ + "/noise.bin", std::ios::binary) << std::string(4096, '\xFF');
    Device("ADDRESS=127.0.0.1\nNOISE=noise.bin\n");
    std::memset(answer, 0xEE, 18404);
    ASSERT_EQ(list(nullptr, h_, nullptr, &dev, &oem, work.data()), 1);
    EXPECT_EQ(answer[0] | answer[1] << 8, 0);
    EXPECT_NE(Log().find("GetOverlayList noise = 0"), std::string::npos) << Log();

    testkit::Ui ui;
    dev.szHostAddress[0] = u'X'; // nothing answers there
    EXPECT_EQ(list(nullptr, h_, nullptr, &dev, &oem, work.data()), 0);
    EXPECT_EQ(fetched(), 0);
    EXPECT_EQ(answer[0] | answer[1] << 8, 0);
    EXPECT_EQ(listMsg(nullptr, h_, nullptr, &dev, &oem, work.data()), 0);
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u); // the Msg form only
    EXPECT_EQ(boxes[0].text, u"The printer cannot be reached. Check its address and that it is switched on.");
    delete[] answer;
}

// After a preset: the printer's address into the sheet (offset 208) always, its overlay list only when the
// settings print the printer's overlays.
TEST_F(WebServiceTest, PresetListsReadTheAddressAndTheOverlaysTheSettingsUse) {
    Device(std::string(kDevice) + "OVERLAY=FORM1.OVL;1024\n");
    typedef INT(WINAPI * PFN_Lists)(HWND, HANDLE, LPCWSTR, LPVOID, DEVOPTION*, OEMDEV*, LPVOID);
    auto lists = Proc<PFN_Lists>("VXLK_GetPresetLists");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    std::vector<BYTE> work(75320, 0);
    std::vector<BYTE> answer(18404, 0xEE);
    BYTE* p = answer.data();
    DWORD cb = 18404;
    std::memcpy(work.data() + 8504, &p, sizeof(p));
    std::memcpy(work.data() + 8500, &cb, sizeof(cb));
    oem.DevOvlInfo.bDevOvlSurfacePrint = 0;
    oem.DevOvlInfo.bDevOvlBackPrint = 0;
    EXPECT_EQ(lists(nullptr, h_, u"Q8450N", nullptr, &dev, &oem, work.data()), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(work.data() + 208), "127.0.0.1");
    EXPECT_EQ(Log().find("GetOverlayList"), std::string::npos);
    EXPECT_EQ(answer[0], 0xEE);
    oem.DevOvlInfo.bDevOvlBackPrint = 1;
    EXPECT_EQ(lists(nullptr, h_, u"Q8450N", nullptr, &dev, &oem, work.data()), 1);
    EXPECT_EQ(answer[0] | answer[1] << 8, 1);
    EXPECT_NE(Log().find("GetOverlayList 1 = 0"), std::string::npos);
}

// The header/footer settings of the printer's one state file into the sheet's buffer: at most 20 entries of
// 1,000 bytes (state 0, name 34, date 360, time 392, header 424 with switches 584/616/648/680, footer 712
// with switches 872/904/936/968), fields cut and ended inside their widths, the fetched flag set.
TEST_F(WebServiceTest, HeaderFooterListIsBoundedAndLaidOutAsTheEntriesAre) {
    std::string device = std::string(kDevice);
    device +=
        "HEADERFOOTER=On;Daily;Date2;Time1;DRAFT;On;Off;On;Off;" + std::string(200, 'F') + ";Off;On;Off;On\n";
    device += "HEADERFOOTER=Off;Short\n";
    for (int i = 3; i <= 21; ++i)
        device += "HEADERFOOTER=On;S" + std::to_string(i) + "\n";
    Device(device);
    typedef INT(WINAPI * PFN_List)(HWND, HANDLE, LPVOID, const DEVOPTION*, const OEMDEV*, LPBYTE);
    auto list = Proc<PFN_List>("VXLK_GetHeaderFooterList");
    DEVOPTION dev = *GetBuiltinDefaultDevOption();
    dev.nDestCustomize = 2;
    std::u16string host = u"127.0.0.1";
    std::copy(host.begin(), host.end(), dev.szHostAddress);
    OEMDEV oem = Job(u"alice", "s3cret");
    std::vector<BYTE> work(75320, 0);
    auto* buffer = new BYTE[20004]; // exactly the list: ASan reports any write beyond it
    std::memset(buffer, 0xEE, 20004);
    DWORD cb = 20004;
    std::memcpy(work.data() + 8484, &buffer, sizeof(buffer));
    std::memcpy(work.data() + 8480, &cb, sizeof(cb));
    ASSERT_EQ(list(nullptr, h_, nullptr, &dev, &oem, work.data()), 1);
    INT fetched = 0;
    std::memcpy(&fetched, work.data() + 73908, sizeof(fetched));
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 20);
    auto text = [&](int entry, int at) {
        return std::string(reinterpret_cast<char*>(buffer + 4 + 1000 * entry + at));
    };
    const struct {
        int at;
        std::string value;
    } first[] = {{0, "On"},    {34, "Daily"}, {360, "Date2"}, {392, "Time1"}, {424, "DRAFT"},
                 {584, "On"},  {616, "Off"},  {648, "On"},    {680, "Off"},   {712, std::string(159, 'F')},
                 {872, "Off"}, {904, "On"},   {936, "Off"},   {968, "On"}};
    for (const auto& f : first)
        EXPECT_EQ(text(0, f.at), f.value) << f.at;
    EXPECT_EQ(text(1, 0), "Off");
    EXPECT_EQ(text(1, 34), "Short");
    EXPECT_EQ(text(1, 360), "");
    EXPECT_EQ(text(19, 34), "S20");
    EXPECT_EQ(buffer[4 + 1000 * 20 - 1], 0);

    // After a preset the list is refreshed only when the sheet uses the printer's.
    typedef INT(WINAPI * PFN_Lists)(HWND, HANDLE, LPCWSTR, LPVOID, DEVOPTION*, OEMDEV*, LPVOID);
    auto lists = Proc<PFN_Lists>("VXLK_GetPresetLists");
    oem.DevOvlInfo.bDevOvlSurfacePrint = 0;
    oem.DevOvlInfo.bDevOvlBackPrint = 0;
    std::memset(buffer, 0xEE, 20004);
    EXPECT_EQ(lists(nullptr, h_, u"Q8450N", nullptr, &dev, &oem, work.data()), 1);
    EXPECT_EQ(buffer[0], 0xEE);
    const INT used = 1;
    std::memcpy(work.data() + 72012, &used, sizeof(used));
    EXPECT_EQ(lists(nullptr, h_, u"Q8450N", nullptr, &dev, &oem, work.data()), 1);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 20);
    delete[] buffer;
}

} // namespace
