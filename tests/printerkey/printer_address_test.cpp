// The printer's network address from its port.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <winspool.h>

#include <printerkey.h>
#include <testkit/printer_fixture.hpp>

namespace {

// Checks how a printer's network address is found, from the whole lookup by printer name down to
// the single port rules it draws on. The tests set up an emulated machine through the fixture, by
// installing printers or writing registry values, and then compare the address text and the byte
// count that come back. Failing calls matter as much as successful ones: they must report the
// needed size or refuse a port that names no host.
class PrinterAddressTest : public testkit::PrinterTest {
protected:
    // A second printer on a standard TCP/IP port.
    std::u16string InstallTcpPrinter(const std::u16string& host) {
        // Starting from a copy of the fixture's setup keeps all other settings alike, so only the
        // name, the port kind and the host differ.
        testkit::PrinterSetup tcp = Installed();
        tcp.printerName = u"Network Q8450N";
        tcp.tcp = true;
        tcp.host = host;
        std::string message;
        // EXPECT is used since a gtest ASSERT can't stand in a function that returns a value.
        // After a failed install the test therefore runs on, and its later checks fail too.
        EXPECT_EQ(testkit::InstallPrinter(tcp, &message), 0u) << message;
        return tcp.printerName;
    }
    void WriteMachineText(const std::u16string& path, const std::u16string& name,
                          const std::u16string& text) {
        // The admin setting comes first because the key below is created under HKEY_LOCAL_MACHINE
        // with full access.
        Machine().Set("admin", "1");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The registry counts bytes, not characters: two for each UTF-16 unit, plus the
        // terminating NUL.
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(key);
    }
    void StoreAddress(HANDLE h, const std::u16string& text) {
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"IPAddress"), REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                  static_cast<DWORD>((text.size() + 1) * 2)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
};

TEST_F(PrinterAddressTest, AStandardTcpPortAnswersThroughXcvData) {
    std::u16string name = InstallTcpPrinter(u"192.168.10.20");
    char address[64] = {};
    DWORD cb = 0;
    ASSERT_TRUE(Udc_GetPrinterAddressByName(name.c_str(), address, sizeof(address), &cb));
    EXPECT_STREQ(address, "192.168.10.20");
    EXPECT_EQ(cb, 14u);
    // The Xcv object of the port answers by itself.
    LPWSTR xcv = Udc_MakeXcvName(nullptr, u"IP_192.168.10.20", u"XcvPort");
    ASSERT_NE(xcv, nullptr);
    EXPECT_EQ(std::u16string(xcv), u",XcvPort IP_192.168.10.20");
    ASSERT_TRUE(Udc_GetXcvPortAddress(xcv, address, sizeof(address), &cb));
    EXPECT_STREQ(address, "192.168.10.20");
    GlobalFree(xcv);
    xcv = Udc_MakeXcvName(u"\\\\SRV", u"P1", u"XcvPort");
    EXPECT_EQ(std::u16string(xcv), u"\\\\SRV\\,XcvPort P1");
    GlobalFree(xcv);
}

TEST_F(PrinterAddressTest, ABufferTooSmallFailsWithTheSizeNeeded) {
    std::u16string name = InstallTcpPrinter(u"192.168.10.20");
    char address[8];
    // The marker bytes show whether a failing call touched the buffer. The address needs 14 bytes
    // and only 8 are offered.
    memset(address, '#', sizeof(address));
    DWORD cb = 0;
    // Clearing the last error makes sure that the code read below comes from this call and not
    // from an earlier one.
    SetLastError(0);
    EXPECT_FALSE(Udc_GetPrinterAddressByName(name.c_str(), address, sizeof(address), &cb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(cb, 14u);
    EXPECT_EQ(address[0], '#') << "nothing is copied";
    // Reset so that the 14 from the first call can't pass for the answer of the second. A null
    // buffer of size 0 works as a size query: it fails with the same error and still gives the
    // size needed.
    cb = 0;
    EXPECT_FALSE(Udc_GetPrinterAddressByName(name.c_str(), nullptr, 0, &cb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(cb, 14u);
}

TEST_F(PrinterAddressTest, TheMonitorTableServesOtherPorts) {
    // The registry key is named after the port, so the same port name must be used both for
    // writing the value and for the lookup.
    std::u16string port = testkit::PortNameOf(Installed());
    WriteMachineText(u"System\\CurrentControlSet\\Control\\Print\\Monitors\\LPR Port\\Ports\\" + port,
                     u"Server Name", u"lprhost.example");
    char address[64] = {};
    DWORD cb = 0;
    ASSERT_TRUE(Udc_GetMonitorPortAddress(port.c_str(), address, sizeof(address), &cb));
    EXPECT_STREQ(address, "lprhost.example");
    // The printer's port rules reach it after the port monitor's own answer gave nothing.
    ASSERT_TRUE(Udc_GetPrinterAddressByName(PrinterName().c_str(), address, sizeof(address), &cb));
    EXPECT_STREQ(address, "lprhost.example");
    // An earlier row of the table wins.
    WriteMachineText(u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Vardel Port\\Ports\\" + port,
                     u"IPAddress", u"10.0.0.9");
    // The LPR value is still stored at this point, so both rows match the port and the order of
    // the table alone decides for 10.0.0.9.
    ASSERT_TRUE(Udc_GetMonitorPortAddress(port.c_str(), address, sizeof(address), &cb));
    EXPECT_STREQ(address, "10.0.0.9");
}

// Each port name goes through both the URL and the UNC function, and a null in a column means that
// function must fail. The URL rule keeps the port number, ignores case, and accepts either no path
// or one starting with /ipp; "/printers/q" is refused. The UNC rule takes the server with or
// without a share.
TEST_F(PrinterAddressTest, PortNamesThatCarryAHost) {
    struct Case {
        const WCHAR* port;
        const char* url;
        const char* unc;
    } cases[] = {
        {u"http://printer.example:631/ipp/print", "printer.example:631", nullptr},
        {u"HTTPS://printer.example/IPP", "printer.example", nullptr},
        {u"http://printer.example", "printer.example", nullptr},
        {u"http://printer.example:631/printers/q", nullptr, nullptr},
        {u"\\\\srv01\\share", nullptr, "srv01"},
        {u"\\\\srv01", nullptr, "srv01"},
        {u"LPT1:", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each case keeps the host of an earlier case from satisfying the
        // comparison.
        char address[64] = {};
        DWORD cb = 0;
        EXPECT_EQ(Udc_GetUrlPortAddress(c.port, address, sizeof(address), &cb) != FALSE, c.url != nullptr)
            << testkit::U8(c.port);
        if (c.url) {
            EXPECT_STREQ(address, c.url);
        }
        EXPECT_EQ(Udc_GetUncPortAddress(c.port, address, sizeof(address), &cb) != FALSE, c.unc != nullptr)
            << testkit::U8(c.port);
        if (c.unc) {
            EXPECT_STREQ(address, c.unc);
        }
    }
    // Windows NT 4.0 knows no URL ports.
    OSVERSIONINFOW nt4 = {sizeof(OSVERSIONINFOW), 4, 0, 1381, VER_PLATFORM_WIN32_NT, {}};
    char address[64] = {};
    DWORD cb = 0;
    // The version structure is passed in, so the NT 4.0 rule can be tested whatever system runs
    // the test. The host is a valid one, which leaves the version as the reason for the failure.
    EXPECT_FALSE(Udc_GetNamedPortAddress(u"http://printer.example/ipp", address, sizeof(address), &nt4, &cb));
}

// Unlike the URL port rule, this function returns the bare host: the port number is dropped, and
// so are the brackets around an IPv6 address. Text without a scheme and a URL with an empty host
// both fail.
TEST_F(PrinterAddressTest, UrlHosts) {
    struct Case {
        const WCHAR* url;
        const WCHAR* host;
    } cases[] = {
        {u"http://[fe80::1]:80/x", u"fe80::1"},
        {u"http://192.168.0.5:3911/", u"192.168.0.5"},
        {u"http://dev.example/path", u"dev.example"},
        {u"no-scheme", nullptr},
        {u"http:///path", nullptr},
    };
    for (const Case& c : cases) {
        WCHAR host[64] = {};
        EXPECT_EQ(Udc_GetUrlHost(c.url, host, 64) != FALSE, c.host != nullptr) << testkit::U8(c.url);
        if (c.host) {
            EXPECT_EQ(std::u16string(host), c.host);
        }
    }
}

TEST_F(PrinterAddressTest, OnlyANetworkPortTakesTheStoredAddress) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // The address must be stored before the lookup. Without it the lookup would fail for want of a
    // value and would prove nothing about local ports.
    StoreAddress(h, u"10.1.2.3");
    char address[64] = {};
    DWORD cb = 0;
    EXPECT_TRUE(Udc_IsLocalPort(testkit::PortNameOf(Installed()).c_str(), nullptr));
    EXPECT_FALSE(Udc_GetPrinterAddress(h, TRUE, PrinterName().c_str(), address, sizeof(address), &cb))
        << "a file port is local";
    ClosePrinter(h);
    EXPECT_FALSE(Udc_IsLocalPort(u"\\\\srv01\\q", nullptr));
}

TEST_F(PrinterAddressTest, TheFoundAddressIsStoredAsPrinterData) {
    Machine().Set("admin", "1");
    std::u16string name = InstallTcpPrinter(u"172.16.0.8");
    ASSERT_TRUE(Udc_StorePrinterAddress(name.c_str()));
    HANDLE h = nullptr;
    // OpenPrinterW takes a non-const name, hence data() instead of c_str().
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    WCHAR stored[64] = {};
    DWORD type = 0;
    DWORD cb = 0;
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<BYTE*>(stored),
                              sizeof(stored), &cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(stored), u"172.16.0.8");
    EXPECT_EQ(cb, 22u) << "with the NUL";
    ClosePrinter(h);
    // A port without an address leaves the stored value alone.
    EXPECT_FALSE(Udc_StorePrinterAddress(PrinterName().c_str()));
}

} // namespace
