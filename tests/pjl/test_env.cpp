// The job environment: chapter pages renumbered around inserted tab sheets, the printing user, the per-user
// backup of the device options, the USB port test over SetupAPI and the printer name of per-user keys.
#include <cstring>

#include <setupapi.h>
#include <testkit/printer.hpp>
#include <winplat/security.hpp>

#include "pjl_fixture.h"
#include "render/printername.h"

using namespace pjltest;
using testkit::WinPath;

namespace {

struct Entry {
    std::u16string pages;
    LONG printType;
    LONG useTab;
    std::u16string tabText;
};

// Packs the entries into zeroed records of PJL_ISPERPAGE_SIZE bytes: page text at 0, print type at
// 66, tab switch at 82, tab text at 86. The page text has 66 bytes, 33 UTF-16 units, so a test may
// give at most 32 characters if a NUL is to follow them.
std::vector<BYTE> Entries(const std::vector<Entry>& entries) {
    std::vector<BYTE> b(entries.size() * PJL_ISPERPAGE_SIZE, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        BYTE* p = b.data() + i * PJL_ISPERPAGE_SIZE;
        memcpy(p, entries[i].pages.data(), entries[i].pages.size() * 2);
        memcpy(p + 66, &entries[i].printType, 4);
        memcpy(p + 82, &entries[i].useTab, 4);
        memcpy(p + 86, entries[i].tabText.data(), entries[i].tabText.size() * 2);
    }
    return b;
}

// cbDest is the size handed to the call, NUL included. Returning dest.c_str() cuts the result at
// the first NUL, so the unused rest of the buffer does not count in comparisons.
std::string Renumber(const std::vector<Entry>& entries, const std::u16string& chapters, INT cbDest = 64,
                     INT tabSetting = 0) {
    std::vector<BYTE> b = Entries(entries);
    std::string dest(cbDest, '\0');
    PjlRenumberPageList(b.data(), static_cast<DWORD>(entries.size()), chapters.c_str(), dest.data(), cbDest,
                        tabSetting);
    return dest.c_str();
}

class RenumberTest : public testkit::MachineTest {};

TEST_F(RenumberTest, ChapterPagesMoveAroundTabSheets) {
    EXPECT_EQ(Renumber({}, u"3,7-9"), "3,7,8,9");
    EXPECT_EQ(Renumber({}, u"9, 3 ,7-8"), "3,7,8,9");
    for (INT mode : {0, 2}) {
        // The tab sheet at page 5 takes a place of its own: 3 and 5 stay, and 8 becomes 9. Tab
        // settings 0 and 2 give the same result.
        EXPECT_EQ(Renumber({{u"5", 0, 1, u"Tab"}}, u"3,5,8", 64, mode), "3,5,9") << mode;
    }
    EXPECT_EQ(Renumber({{u"5", 0, 1, u""}}, u"3,5,8"), "3,5,8"); // no tab text: no tab sheet
    EXPECT_EQ(Renumber({}, u",,,"), "");
    EXPECT_EQ(Renumber({}, u""), "");
}

TEST_F(RenumberTest, ShortDestinationsAndHugeNumbersStayBounded) {
    EXPECT_EQ(Renumber({}, u"3,7-9", 6), "3,7,8"); // five characters and the NUL
    // Size 5 leaves room for four characters, enough for "3,7,", but the result stops at "3,7"
    // because page 8 no longer fits.
    EXPECT_EQ(Renumber({}, u"3,7-9", 5), "3,7");   // never a trailing comma
    EXPECT_EQ(Renumber({}, u"3,7-9", 1), "");
    // 4294967299 is 2^32 + 3, which would come out as page 3 if the number wrapped at 32 bits; the
    // expected "2" shows that it does not.
    EXPECT_EQ(Renumber({}, u"2,100000,4294967299-4294967300"), "2"); // page numbers over 99,999 are refused
    EXPECT_EQ(Renumber({}, u"1," + std::u16string(40, u'0') + u"7"), "1"); // a piece is read to 23 characters
    // The 32 digits fill the record's page text up to its NUL; a tab page that large must not
    // shift chapter page 4.
    EXPECT_EQ(Renumber({{std::u16string(32, u'1'), 0, 1, u"T"}}, u"4"), "4");
}

class EnvTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        setup_.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/stand-in-driver", setup_);
    }
    void Install(const std::u16string& port) {
        setup_.portName = port;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        std::u16string name = testkit::QueueNameOf(setup_);
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
        pdev_->Device.hPrinter = printer_;
    }
    void TearDown() override {
        // printer_ is still null in tests that do not call Install. The handle is closed before
        // the base class takes the machine down.
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        PjlTest::TearDown();
    }
    // Stores the per-user backup value of the current user under the printer's key.
    void StoreBackup(DWORD type, const std::vector<BYTE>& data) {
        std::u16string path = u"Software\\ORVANTE\\" + setup_.driverName + u"\\" + setup_.printerName;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            RegSetValueExW(key, PJL_USER_BACKUP_VALUE, 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    testkit::PrinterSetup setup_;
    HANDLE printer_ = nullptr;
};

TEST_F(EnvTest, TheSystemAccountPrintsForTheJobsOwner) {
    Install(u"C:\\Output\\pjl.prn");
    // The job starts under this user, who thereby becomes its owner; the loop below then changes
    // only the login name.
    Machine().Set("user", "Alice");
    std::u16string doc = u"doc";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    // The job's owner replaces the login name for the spellings "SYSTEM" and "system", while the
    // mixed "System" is kept like an ordinary user name such as "Bob".
    struct Case {
        const char* login;
        const char* expected;
    } cases[] = {{"System", "System"}, {"SYSTEM", "Alice"}, {"system", "Alice"}, {"Bob", "Bob"}};
    for (const Case& c : cases) {
        Machine().Set("user", c.login);
        CHAR name[32] = {};
        EXPECT_EQ(PjlGetLoginUserName(printer_, name, sizeof(name), PJL_ENCODING_UTF8, job), 1);
        EXPECT_STREQ(name, c.expected) << c.login;
    }
    EndDocPrinter(printer_);
}

TEST_F(EnvTest, OnlyAWholeBinaryBackupReplacesTheJobsOptions) {
    Install(u"C:\\Output\\pjl.prn");
    LoadTables();
    struct Case {
        DWORD type;
        size_t size;
        bool replaced;
    } cases[] = {{REG_BINARY, 1503, false},
                 {REG_BINARY, 1504, true},
                 {REG_BINARY, 1505, false},
                 {REG_SZ, 1504, false}};
    for (const Case& c : cases) {
        StoreBackup(c.type, std::vector<BYTE>(c.size, 0x5A));
        // The options are cleared in each round because a backup taken over in the round before
        // leaves its 0x5A bytes there. The 1505-byte case follows the accepted one and would
        // otherwise look replaced without any copy.
        memset(&Dev().DevOption, 0, sizeof(DEVOPTION));
        Dev().DevOption.nAutoAcquisition = 1;
        PjlStartJob(pdev_);
        BYTE first = reinterpret_cast<const BYTE*>(&Dev().DevOption)[0];
        EXPECT_EQ(first == 0x5A, c.replaced) << c.type << " " << c.size;
    }
    // Without nAutoAcquisition the backup is not looked at.
    StoreBackup(REG_BINARY, std::vector<BYTE>(1504, 0x5A));
    memset(&Dev().DevOption, 0, sizeof(DEVOPTION));
    PjlStartJob(pdev_);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&Dev().DevOption)[0], 0);
}

TEST_F(EnvTest, APrinterOnAUsbPortKeepsItsOwnOptions) {
    Install(u"USB001");
    // The queue counts as USB because a listed USB printer device carries its port name. The form
    // of the name is not enough: USB002 is refused below, as no device has it.
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"ORVANTEQ8450N", u"7&1A2B3C&0&USB001", u"USB001"), 0u);
    EXPECT_EQ(PjlIsPrinterOnUsbPort(printer_), 1);
    EXPECT_EQ(PjlPortIsUsb(u"usb001"), 1);
    EXPECT_EQ(PjlPortIsUsb(u"USB001,USB002"), 0); // a port list is compared whole
    EXPECT_EQ(PjlPortIsUsb(u"USB002"), 0);
    LoadTables();
    StoreBackup(REG_BINARY, std::vector<BYTE>(1504, 0x5A));
    Dev().DevOption.nAutoAcquisition = 1;
    PjlStartJob(pdev_);
    // A value of the same type and size replaces the options of a printer on a file port; here the
    // switch stays 1 and the first byte 0, so the backup was not taken.
    EXPECT_EQ(Dev().DevOption.nAutoAcquisition, 1);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&Dev().DevOption)[0], 0);
}

TEST_F(EnvTest, SetupApiListsTheDeviceTree) {
    ASSERT_EQ(testkit::AddUsbPrinterDevice(u"M1", u"I1", u"USB007"), 0u);
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof(data);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
    BYTE small[4];
    DWORD needed = 0;
    // A buffer that is too small fails the call but still reports the size needed, in bytes: 9
    // UTF-16 units make 18.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_ENUMERATOR_NAME, nullptr, small,
                                                   sizeof(small), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, 18u); // "USBPRINT" and its NUL
    HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // This function reports failure as INVALID_HANDLE_VALUE, not as a null key.
    ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
    WCHAR port[16] = {};
    DWORD cb = sizeof(port);
    EXPECT_EQ(RegQueryValueExW(key, u"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(port), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(port), u"USB007");
    RegCloseKey(key);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(EnvTest, PrinterNamesOfPerUserKeys) {
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(RdResolveServerPrinterName(u"Q8450N", nullptr, buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buffer), u"Q8450N");
    // The server's leading backslashes are dropped, and a single one joins server and printer.
    EXPECT_EQ(RdResolveServerPrinterName(u"Q8450N", u"\\\\PRINTSRV", buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buffer), u"PRINTSRV\\Q8450N");
    // The name has six characters and needs seven with its NUL, one more than the buffer is said
    // to hold.
    EXPECT_EQ(RdResolveServerPrinterName(u"Q8450N", nullptr, buffer, 6),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(RdResolveServerPrinterName(nullptr, nullptr, buffer, MAX_PATH),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A name of the form CSR|server\key is looked up in the registry, where the printer's key does
    // not exist yet.
    EXPECT_EQ(RdResolveServerPrinterName(u"CSR|SRV1\\{42}", nullptr, buffer, MAX_PATH),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    {
        HKEY key = nullptr;
        std::u16string path =
            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side "
            u"Rendering Print Provider\\Servers\\SRV1\\Printers\\{42}\\DsSpooler";
        // The key under HKEY_LOCAL_MACHINE is written under the spooler's account; the end of the
        // block drops that account before the lookup below runs.
        winplat::ScopedThreadAccount system(winplat::SpoolerAccount());
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string name = u"Colour Floor 3";
        // The size counts bytes with the NUL: 14 characters and one more, times 2, give 30.
        RegSetValueExW(key, u"printerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>((name.size() + 1) * 2));
        RegCloseKey(key);
    }
    EXPECT_EQ(RdResolveServerPrinterName(u"CSR|SRV1\\{42}", nullptr, buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(buffer), u"SRV1\\Colour Floor 3");
}

} // namespace
