// The job identifier: NetBIOS over the machine's adapters, the identifier made of an adapter's address and
// the UTC time, its fallback, and a whole job through the installed driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <nb30.h>
#include <windows.h>
#include <winspool.h>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <winplat/hooks.hpp>

#include "udcjob.h"

namespace {

// 5 March 2026 07:08:09.010 UTC.
void FixClock() {
    SYSTEMTIME st{2026, 3, 4, 5, 7, 8, 9, 10};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

class JobIdTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        winplat::SetFixedClock(std::nullopt);
        MachineTest::TearDown();
    }
};

TEST_F(JobIdTest, NetbiosAnswersTheMachinesAdapters) {
    Machine().Set("adapters", "00-11-22-33-44-55,66:77:88:99:AA:BB,bad");
    LANA_ENUM lanas{};
    NCB ncb{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof(lanas);
    ASSERT_EQ(Netbios(&ncb), NRC_GOODRET);
    ASSERT_EQ(lanas.length, 2);
    BYTE status[600] = {};
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[1];
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof(status);
    ASSERT_EQ(Netbios(&ncb), NRC_GOODRET);
    const BYTE expected[6] = {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    EXPECT_EQ(std::memcmp(status, expected, 6), 0);
    ncb.ncb_length = 10;
    EXPECT_EQ(Netbios(&ncb), NRC_BUFLEN);
    ncb.ncb_lana_num = 2;
    ncb.ncb_length = sizeof(status);
    EXPECT_EQ(Netbios(&ncb), NRC_BRIDGE);
    ncb = NCB{};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = 2;
    EXPECT_EQ(Netbios(&ncb), NRC_BRIDGE);
    Machine().Set("adapters", "none");
    ncb = NCB{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof(lanas);
    ASSERT_EQ(Netbios(&ncb), NRC_GOODRET);
    EXPECT_EQ(lanas.length, 0);
}

TEST_F(JobIdTest, IdentifierIsTheAdapterAndTheUtcTime) {
    Machine().Set("adapters", "00-11-22-33-44-55");
    FixClock();
    WCHAR szId[27] = {};
    ASSERT_EQ(Udc_MakeHostId(szId, 27), 1);
    EXPECT_EQ(std::u16string(szId), u"0011223344550305070809000A");
    // A millisecond later only the last characters differ.
    Sleep(1);
    WCHAR szNext[27] = {};
    ASSERT_EQ(Udc_MakeHostId(szNext, 27), 1);
    EXPECT_EQ(std::u16string(szNext), u"0011223344550305070809000B");
}

TEST_F(JobIdTest, WithoutAnAdapterOrWithTheNetworkLibraryLoadedTheFallbackIsUsed) {
    FixClock();
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "library loaded" : "no adapter");
        Machine().Set("adapters", loaded ? "00-11-22-33-44-55" : "none");
        HMODULE h = loaded ? LoadLibraryW(u"netapi32.dll") : nullptr;
        WCHAR szId[27] = {};
        ASSERT_EQ(Udc_MakeHostId(szId, 27), 1);
        std::u16string id(szId);
        EXPECT_EQ(id.size(), 26u);
        EXPECT_EQ(id.substr(0, 8), u"ACDE4800");
        EXPECT_EQ(id.substr(12), u"0305070809000A");
        if (h) {
            FreeLibrary(h);
        }
    }
}

// The installed driver, as an application prints through it.
class RealDriverJobTest : public JobIdTest {
protected:
    void SetUp() override {
        JobIdTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
    }
    testkit::PrinterSetup setup_;
};

TEST_F(RealDriverJobTest, StartDocHandsTheJobItsIdentifierAndTheUsersSettings) {
    Machine().Set("adapters", "00-11-22-33-44-55");
    FixClock();
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\Authentication", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"alice"), sizeof(u"alice"));
    RegCloseKey(h);
    HDC hdc = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    std::vector<BYTE> ctx(36464);
    ASSERT_GT(ExtEscape(hdc, 0x10001, 0, nullptr, static_cast<int>(ctx.size()),
                        reinterpret_cast<LPSTR>(ctx.data())),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.data() + 28478)), "0011223344550305070809000A");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ctx.data() + 232 + 7134)), u"alice");
    StartPage(hdc);
    Rectangle(hdc, 100, 100, 400, 300);
    EndPage(hdc);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    // The job is delivered to the printer's port.
    HANDLE hFile = CreateFileW(u"C:\\Output\\ORVANTE Q8450N.prn", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_GT(GetFileSize(hFile, nullptr), 1000u);
    CloseHandle(hFile);
}

} // namespace
