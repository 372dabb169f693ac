// Spooler: access rights, printer information levels, printer data, drivers, forms, ports, Xcv and jobs
// with their delivery to a file port and to a raw TCP listener on 127.0.0.1.
#include <testkit/accounts.hpp>
#include <testkit/printer_fixture.hpp>

#include <winplat/machine.hpp>
#include <winplat/spooler.hpp>

#include <windows.h>
#include <winspool.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testkit::W;

// SID of the second, normal account that the DEVMODE and job tests impersonate.
constexpr const char* kTaroSid = "S-1-5-21-1004336348-1177238915-682003330-2001";

// A DEVMODE image: the 220-byte public part with dmSize/dmDriverExtra set, a marker byte, private bytes.
std::vector<BYTE> Devmode(BYTE marker, WORD extra = 16) {
    // Offsets 68 and 70 are where dmSize and dmDriverExtra lie in a DEVMODEW. With the default
    // extra the image is 236 bytes long. The private bytes depend on the marker (marker 0x11 gives
    // 0xED at offset 220), so two images differ in their private part as well.
    std::vector<BYTE> dm(220 + extra, 0);
    WORD size = 220;
    std::memcpy(&dm[68], &size, 2);
    std::memcpy(&dm[70], &extra, 2);
    dm[0] = marker;
    for (size_t i = 220; i < dm.size(); ++i)
        dm[i] = static_cast<BYTE>(marker + i);
    return dm;
}

// Takes the length from the image itself, public size plus driver extra, so a comparison also
// notices private bytes that were cut off. An image made with 40 extra bytes yields 260. The
// pointer must not be null.
std::vector<BYTE> DevmodeBytes(const DEVMODEW* dm) {
    auto* p = reinterpret_cast<const BYTE*>(dm);
    WORD size, extra;
    std::memcpy(&size, p + 68, 2);
    std::memcpy(&extra, p + 70, 2);
    return std::vector<BYTE>(p, p + size + extra);
}

// Fixture for a machine with one installed printer. Tests open handles as a normal user by default
// and use AdminOpen for changes that need more rights; the remaining helpers wrap the
// size-then-fetch calls, the printing sequence and the installation of a test driver.
class SpoolTest : public testkit::PrinterTest {
protected:
    // Runs fn in a forked child; the child's exit code is fn's result.
    static int InChild(const std::function<int()>& fn) {
        pid_t pid = fork();
        // _exit ends the child without running the destructors and exit handlers it inherited,
        // which would otherwise act on the parent's test state.
        if (pid == 0)
            _exit(fn());
        int status = 0;
        waitpid(pid, &status, 0);
        // 100 stands for a child that died of a signal, so a crash cannot look like the success
        // code 0. An exit code carries only 8 bits, so results must stay small.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
    // The machine's "admin" setting is on only while the handle is opened. The handle keeps the
    // rights it was granted, so later calls through it succeed although the user is a normal one
    // again. The caller closes it.
    HANDLE AdminOpen() {
        Machine().Set("admin", "1");
        HANDLE h = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        return h;
    }
    // Fetches a level in two calls, checking on the way that the first one fails with the size
    // needed. The structure at the front of the buffer points to strings further inside it, so the
    // returned vector must stay alive as long as the structure is used.
    std::vector<BYTE> Level(HANDLE h, DWORD level) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed));
        return buf;
    }
    // Starts a document, writes one page in a single call and returns the job id. The document is
    // left open on purpose: the caller decides between EndDocPrinter, which delivers the job, and
    // AbortPrinter, which drops it. It expects a full write, so it does not suit tests that inject
    // short ones.
    DWORD Print(HANDLE h, const std::string& bytes, const char16_t* document = u"doc") {
        std::u16string name = document;
        DOC_INFO_1W doc{name.data(), nullptr, nullptr};
        DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(job, 0u);
        StartPagePrinter(h);
        DWORD written = 0;
        EXPECT_TRUE(
            WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written));
        EXPECT_EQ(written, bytes.size());
        EndPagePrinter(h);
        return job;
    }
    // Installs a printer of a stand-in driver whose user-interface module is the test's (spool_ui).
    bool InstallWithUiModule(testkit::PrinterSetup& setup, const char16_t* printer, const char16_t* driver,
                             const std::string& folder) {
        setup.printerName = printer;
        setup.driverName = driver;
        setup.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/" + folder, setup);
        if (!testkit::CopyHostFile(testkit::TestLibDir() + "/spool_ui/WDRX7T_C.DLL",
                                   setup.driverDir + "/WDRX7T_C.DLL"))
            return false;
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        // HasFailure covers the whole test so far, not just this function, so an earlier failed
        // expectation also makes this return false.
        return !HasFailure();
    }
    static std::string AllBytes(size_t n) {
        std::string s(n, '\0');
        // 131 is odd, so each block of 256 bytes holds every byte value once, control characters
        // and NUL included. Adding i / 256 shifts the sequence from block to block: byte 0 is 0
        // but byte 256 is 1. A lost, repeated or swapped block therefore changes the result.
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
        return s;
    }
};

TEST_F(SpoolTest, AdministeringNeedsAnAdministrator) {
    // The rights are checked when the handle is opened, so a normal user gets no handle at all,
    // rather than one that fails later.
    EXPECT_EQ(Open(PRINTER_ACCESS_ADMINISTER), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Open(PRINTER_ALL_ACCESS), nullptr);
    HANDLE user = Open();
    ASSERT_NE(user, nullptr);
    DWORD v = 1;
    EXPECT_EQ(
        SetPrinterDataW(user, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
        static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD needed = 0;
    // The refused write must not have left a value behind.
    EXPECT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(u"Permission"), nullptr, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE admin = AdminOpen();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(
        SetPrinterDataW(admin, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
        static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
    // Another process of the normal user reads it.
    EXPECT_EQ(InChild([&] {
                  // The child opens its own handle and folds its checks into the exit code,
                  // because a test failure recorded in a child process would never reach the
                  // parent's report.
                  HANDLE h = Open();
                  DWORD out = 0, type = 0, size = 0;
                  DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(u"Permission"), &type,
                                             reinterpret_cast<BYTE*>(&out), 4, &size);
                  ClosePrinter(h);
                  return rc == ERROR_SUCCESS && out == 1 && type == REG_DWORD && size == 4 ? 0 : 1;
              }),
              0);
    ClosePrinter(user);
}

TEST_F(SpoolTest, PrinterDataFollowsTheSizeRules) {
    HANDLE h = AdminOpen();
    ASSERT_NE(h, nullptr);
    std::vector<BYTE> fix(452);
    for (size_t i = 0; i < fix.size(); ++i)
        fix[i] = static_cast<BYTE>(i);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY, fix.data(), 452), 0u);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Empty"), REG_BINARY, nullptr, 0), 0u);
    struct Case {
        const char16_t* name;
        DWORD buffer; // 0 with no buffer
        DWORD result;
        DWORD needed;
    } cases[] = {
        {u"DD-FixSetting", 100, ERROR_MORE_DATA, 452},
        {u"DD-FixSetting", 0, ERROR_MORE_DATA, 452},
        {u"dd-fixsetting", 452, ERROR_SUCCESS, 452},
        {u"DD-FixSetting", 1000, ERROR_SUCCESS, 452},
        {u"Empty", 0, ERROR_SUCCESS, 0},
        {u"Missing", 100, ERROR_FILE_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::U8(c.name));
        std::vector<BYTE> out(1000, 0xEE);
        DWORD needed = 0;
        EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), nullptr, c.buffer ? out.data() : nullptr,
                                  c.buffer, &needed),
                  c.result);
        EXPECT_EQ(needed, c.needed);
        if (c.result == ERROR_SUCCESS && c.needed == 452) {
            EXPECT_EQ(std::memcmp(out.data(), fix.data(), 452), 0);
        }
        if (c.result != ERROR_SUCCESS) { // a buffer too small (or no value) is left as it was
            EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 1000);
        }
    }
    // The Ex form reaches the same values under "PrinterDriverData" and other keys of its own.
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"DD-FixSetting", &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    std::u16string ip = u"192.0.2.7";
    EXPECT_EQ(
        SetPrinterDataExW(h, u"DsSpooler", u"printerName", REG_SZ, reinterpret_cast<BYTE*>(ip.data()), 20),
        0u);
    WCHAR text[16];
    EXPECT_EQ(GetPrinterDataExW(h, u"DsSpooler", u"printerName", &type, reinterpret_cast<BYTE*>(text),
                                sizeof text, &needed),
              0u);
    EXPECT_EQ(std::u16string(text), ip);
    EXPECT_EQ(GetPrinterDataExW(h, u"NoSuchKey", u"x", &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Enumeration: sizes first, then each value.
    DWORD nameBytes = 0, dataBytes = 0;
    EXPECT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &nameBytes, nullptr, nullptr, 0, &dataBytes), 0u);
    EXPECT_EQ(dataBytes, 452u);
    std::vector<WCHAR> name(nameBytes / 2);
    std::vector<BYTE> data(dataBytes);
    EXPECT_EQ(
        EnumPrinterDataW(h, 0, name.data(), nameBytes, &nameBytes, &type, data.data(), dataBytes, &dataBytes),
        0u);
    EXPECT_EQ(std::u16string(name.data()), u"DD-FixSetting");
    EXPECT_EQ(EnumPrinterDataW(h, 2, name.data(), 256, &nameBytes, &type, data.data(), 452, &dataBytes),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Empty")), 0u);
    EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Empty")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ClosePrinter(h);
}

TEST_F(SpoolTest, DevmodeLevelsKeepGlobalAndPerUserApart) {
    HANDLE user = Open();
    ASSERT_NE(user, nullptr);
    DWORD needed = 0;
    // A PRINTER_INFO_9W is a single pointer, 8 bytes on a 64-bit platform. With no DEVMODE behind
    // it the whole answer fits, so the call succeeds at once.
    BYTE small[8];
    ASSERT_TRUE(GetPrinterW(user, 9, small, sizeof small, &needed));
    EXPECT_LE(needed, 8u);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(small)->pDevMode, nullptr);

    // The images differ in marker and in length (236 and 260 bytes), so neither can be mistaken
    // for the other.
    auto global = Devmode(0x11), mine = Devmode(0x22, 40);
    PRINTER_INFO_8W eight{reinterpret_cast<DEVMODEW*>(global.data())};
    // Level 8 sets the default for everybody and needs administer rights; level 9, set further
    // down through the same handle, belongs to the user and does not.
    EXPECT_FALSE(SetPrinterW(user, 8, reinterpret_cast<LPBYTE>(&eight), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE admin = AdminOpen();
    ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&eight), 0));
    ClosePrinter(admin);

    auto level8 = Level(user, 8);
    EXPECT_EQ(DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(level8.data())->pDevMode), global);
    ASSERT_TRUE(GetPrinterW(user, 9, small, sizeof small, &needed));
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(small)->pDevMode, nullptr) << "the user still has none";

    PRINTER_INFO_9W nine{reinterpret_cast<DEVMODEW*>(mine.data())};
    ASSERT_TRUE(SetPrinterW(user, 9, reinterpret_cast<LPBYTE>(&nine), 0));
    auto level9 = Level(user, 9);
    EXPECT_EQ(DevmodeBytes(reinterpret_cast<PRINTER_INFO_9W*>(level9.data())->pDevMode), mine);
    // Level 8 is read again because storing the user's own DEVMODE must not have touched the
    // global one.
    level8 = Level(user, 8);
    EXPECT_EQ(DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(level8.data())->pDevMode), global);

    // Level 2: driver, port, attributes, and the DEVMODE this user sees.
    auto level2 = Level(user, 2);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(level2.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), PrinterName());
    EXPECT_EQ(std::u16string(info->pDriverName), Installed().driverName);
    EXPECT_EQ(std::u16string(info->pPortName), testkit::PortNameOf(Installed()));
    EXPECT_EQ(std::u16string(info->pPrintProcessor), u"winprint");
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    // When both exist, level 2 shows the user's own DEVMODE and not the global one.
    EXPECT_EQ(DevmodeBytes(info->pDevMode), mine);
    // One byte too few must fail as a whole and still report the full size.
    std::vector<BYTE> shortBuf(level2.size() - 1);
    EXPECT_FALSE(GetPrinterW(user, 2, shortBuf.data(), static_cast<DWORD>(shortBuf.size()), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, level2.size());

    // Another user has no DEVMODE of his own.
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    {
        // The handle is the one opened by the first user. The per-user DEVMODE is chosen by who is
        // calling at the moment, not by who opened the handle.
        testkit::ScopedImpersonation as(u"Taro");
        ASSERT_TRUE(GetPrinterW(user, 9, small, sizeof small, &needed));
        EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(small)->pDevMode, nullptr);
    }
    auto level4 = Level(user, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(level4.data())->pPrinterName), PrinterName());
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_4W*>(level4.data())->pServerName, nullptr);
    auto level5 = Level(user, 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_5W*>(level5.data())->pPortName),
              testkit::PortNameOf(Installed()));
    auto bad = Devmode(0x33);
    // 220 fits in the low byte of dmSize, so overwriting that byte alone makes the size 10.
    bad[68] = 10; // dmSize too small to be a DEVMODE
    PRINTER_INFO_9W broken{reinterpret_cast<DEVMODEW*>(bad.data())};
    EXPECT_FALSE(SetPrinterW(user, 9, reinterpret_cast<LPBYTE>(&broken), 0));
    ClosePrinter(user);
}

TEST_F(SpoolTest, PrinterListAnsiNameAndPublishing) {
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
    // The fixture installs one printer, and the list must hold nothing else.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->pPrinterName), PrinterName());

    HANDLE h = Open();
    EXPECT_FALSE(GetPrinterA(h, 1, nullptr, 0, &needed));
    buf.assign(needed, 0);
    ASSERT_TRUE(GetPrinterA(h, 1, buf.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_1A*>(buf.data())->pName, "ORVANTE Q8450N");

    PRINTER_INFO_7W publish{nullptr, DSPRINT_PUBLISH};
    // Publishing is tried through the normal user's handle first, so the state read below also
    // shows that the refused call changed nothing.
    EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&publish), 0))
        << "a normal user does not publish";
    ClosePrinter(h);
    h = AdminOpen();
    auto level7 = Level(h, 7);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_7W*>(level7.data())->dwAction,
              static_cast<DWORD>(DSPRINT_UNPUBLISH));
    PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
    EXPECT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&update), 0));
    ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&publish), 0));
    // The level is fetched again, since the earlier buffer is only a copy of the state before
    // publishing.
    level7 = Level(h, 7);
    auto* seven = reinterpret_cast<PRINTER_INFO_7W*>(level7.data());
    EXPECT_EQ(seven->dwAction, static_cast<DWORD>(DSPRINT_PUBLISH));
    ASSERT_NE(seven->pszObjectGUID, nullptr);
    // A GUID in text form has 36 characters, and the braces around it make 38.
    EXPECT_EQ(std::u16string(seven->pszObjectGUID).size(), 38u);
    ClosePrinter(h);
}

TEST_F(SpoolTest, DriverAndDriverDirectory) {
    HANDLE h = Open();
    // The three levels go through the same size-then-fetch steps; only the fields read afterwards
    // differ.
    for (DWORD level : {1u, 2u, 3u}) {
        SCOPED_TRACE(level);
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buf(needed);
        ASSERT_TRUE(GetPrinterDriverW(h, nullptr, level, buf.data(), needed, &needed));
        if (level == 1) {
            EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_1W*>(buf.data())->pName),
                      Installed().driverName);
            continue;
        }
        // DRIVER_INFO_3W begins with the fields of level 2 in the same order, so this cast also
        // serves level 2 for the shared paths. The help file is a level 3 field and must not be
        // read from a level 2 buffer.
        auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
        EXPECT_EQ(std::u16string(d->pDriverPath),
                  u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\WDRX7T_X.DLL");
        EXPECT_EQ(std::u16string(d->pConfigFile),
                  u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\WDRX7T_C.DLL");
        if (level == 3) {
            EXPECT_EQ(std::u16string(d->pHelpFile),
                      u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\WDRX7T__.CHM");
        }
    }
    ClosePrinter(h);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
    std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64";
    // The size is in bytes and includes the NUL: 37 characters give 38 * 2 = 76. The directory is
    // that of the environment, without the version folder "3" found in the file paths above.
    EXPECT_EQ(needed, (dir.size() + 1) * 2);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buf.data())), dir);
}

// The machine hive's text with one value line of a key put in place (added when the key has none).
std::string WithValueLine(std::string text, const std::string& key, const std::string& name,
                          const std::string& line) {
    size_t at = text.find("[" + key + "]\n");
    EXPECT_NE(at, std::string::npos) << key;
    at = text.find('\n', at) + 1;
    const size_t end = std::min(text.find("\n[", at) + 1, text.find("; end of hive", at));
    const size_t old = text.find("\n\"" + name + "\"=", at - 1);
    if (old != std::string::npos && old < end) {
        const size_t from = old + 1, to = text.find('\n', from) + 1;
        return text.replace(from, to - from, line + "\n");
    }
    return text.insert(at, line + "\n");
}

TEST_F(SpoolTest, APrinterOrDriverChangedByAnotherProgramIsWhatTheNextLookUpAnswers) {
    HANDLE h = Open();
    const std::string hive = Machine().Root() + "/registry/HKLM.reg";
    const std::string printerKey =
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + testkit::U8(Installed().printerName);
    const std::string driverKey =
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\" +
        testkit::U8(Installed().driverName);
    auto location = [&] {
        auto buf = Level(h, 2);
        auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
        return p->pLocation ? testkit::U8(p->pLocation) : std::string();
    };
    auto helpFile = [&] {
        DWORD needed = 0;
        GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
        return testkit::U8(reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pHelpFile);
    };
    // Another program rewrites the hive file and renames it into place.
    auto rewrite = [&](const std::string& key, const std::string& name, const std::string& line) {
        const std::string text = WithValueLine(testkit::ReadHostFile(hive), key, name, line);
        std::ofstream(hive + ".other", std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(::rename((hive + ".other").c_str(), hive.c_str()), 0);
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string room = "Room " + std::to_string(round),
                          help = "HELP" + std::to_string(round) + ".CHM";
        location();
        helpFile(); // both asked once before the change
        rewrite(printerKey, "Location", "\"Location\"=\"" + room + "\"");
        EXPECT_EQ(location(), room);
        rewrite(driverKey, "Help File", "\"Help File\"=\"" + help + "\"");
        EXPECT_EQ(helpFile(), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + help);
        EXPECT_EQ(location(), room);
    }
    // A change of the hive by this process is seen as well.
    HANDLE admin = AdminOpen();
    ASSERT_NE(admin, nullptr);
    auto buf = Level(admin, 2);
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string mine = u"Hall";
    p->pLocation = mine.data();
    ASSERT_TRUE(SetPrinterW(admin, 2, buf.data(), 0));
    EXPECT_EQ(location(), "Hall");
    ClosePrinter(admin);
    ClosePrinter(h);
}

// The port list: a port added by another program (or this one) between two calls is what the next call
// lists, opens and answers.
TEST_F(SpoolTest, APortAddedByAnotherProgramIsWhatTheNextCallFinds) {
    const std::string hive = Machine().Root() + "/registry/HKLM.reg";
    const std::string portsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
    auto listed = [](const std::u16string& name) {
        DWORD needed = 0, count = 0;
        EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(EnumPortsW(nullptr, 1, buf.data(), needed, &needed, &count));
        for (DWORD i = 0; i < count; ++i)
            if (name == reinterpret_cast<PORT_INFO_1W*>(buf.data())[i].pName)
                return true;
        return false;
    };
    auto opens = [](const std::u16string& name) {
        std::u16string xcv = u",XcvPort " + name;
        HANDLE x = nullptr;
        if (!OpenPrinterW(xcv.data(), &x, nullptr))
            return false;
        ClosePrinter(x);
        return true;
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "ROOM" + std::to_string(round) + ":";
        const std::u16string wide = testkit::W(name);
        EXPECT_FALSE(listed(wide));
        EXPECT_FALSE(opens(wide)); // both asked once before the change
        const std::string text =
            WithValueLine(testkit::ReadHostFile(hive), portsKey, name, "\"" + name + "\"=\"\"");
        std::ofstream(hive + ".other", std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(::rename((hive + ".other").c_str(), hive.c_str()), 0);
        EXPECT_TRUE(listed(wide));
        EXPECT_TRUE(opens(wide));
    }
    // One added by this process through the registry is found as well.
    EXPECT_FALSE(opens(u"HALL:"));
    Machine().Set("admin", "1");
    HKEY ports = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, testkit::W(portsKey).c_str(), 0, KEY_SET_VALUE, &ports),
              ERROR_SUCCESS);
    const WCHAR empty[] = u"";
    EXPECT_EQ(RegSetValueExW(ports, u"HALL:", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof empty),
              ERROR_SUCCESS);
    RegCloseKey(ports);
    Machine().Set("admin", "0");
    EXPECT_TRUE(opens(u"HALL:"));
    EXPECT_TRUE(listed(u"HALL:"));
}

TEST_F(SpoolTest, FormsKeepTheirOrderAndNeedAdministerRights) {
    HANDLE h = Open();
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
    auto* forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    // An assertion rather than an expectation, because index 8 is read next.
    ASSERT_GT(count, 9u);
    EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
    EXPECT_EQ(std::u16string(forms[8].pName), u"A4");
    // Form sizes are in thousandths of a millimetre, so A4 is 210000 x 297000.
    EXPECT_EQ(forms[8].Size.cx, 210000);
    EXPECT_EQ(forms[8].Size.cy, 297000);
    EXPECT_EQ(forms[8].Flags, static_cast<DWORD>(FORM_BUILTIN));

    EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"A4"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // An unknown name is reported as such, even though the missing buffer would also be too small.
    EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"No Such Paper"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));

    std::u16string name = u"Custom 1";
    FORM_INFO_1W form{FORM_USER, name.data(), {100000, 150000}, {0, 0, 100000, 150000}};
    // Listing forms works with the normal handle, but adding one is refused.
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ClosePrinter(h);

    h = AdminOpen();
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    FORM_INFO_1W bad = form;
    std::u16string badName = u"Bad";
    // The copy gets a name of its own, otherwise it would be a duplicate of "Custom 1" and could
    // be refused for that instead of its size.
    bad.pName = badName.data();
    // The printable area would reach to 200000 on a form 100000 wide.
    bad.ImageableArea.right = 200000;
    EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&bad)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_SIZE));
    DWORD after = 0;
    ASSERT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &after));
    buf.assign(needed, 0);
    ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &after));
    // One more than before: the duplicate and the badly sized form were not stored.
    ASSERT_EQ(after, count + 1);
    forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
    // A new form goes to the end, so its index equals the former count and the built-in forms keep
    // their positions.
    EXPECT_EQ(std::u16string(forms[count].pName), u"Custom 1");
    EXPECT_EQ(forms[count].Flags, static_cast<DWORD>(FORM_USER));

    form.Size.cx = 120000;
    form.ImageableArea.right = 120000;
    // The form is found although the name is given in lower case.
    ASSERT_TRUE(SetFormW(h, const_cast<LPWSTR>(u"custom 1"), 1, reinterpret_cast<LPBYTE>(&form)));
    std::vector<BYTE> one(200);
    ASSERT_TRUE(GetFormW(h, const_cast<LPWSTR>(u"Custom 1"), 1, one.data(), 200, &needed));
    EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(one.data())->Size.cx, 120000);
    // A built-in form cannot be deleted even through a handle with full access.
    EXPECT_FALSE(DeleteFormW(h, const_cast<LPWSTR>(u"A4")));
    EXPECT_TRUE(DeleteFormW(h, const_cast<LPWSTR>(u"Custom 1")));
    EXPECT_FALSE(GetFormW(h, const_cast<LPWSTR>(u"Custom 1"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    ClosePrinter(h);
}

TEST_F(SpoolTest, CancellingJobNRemovesJobNOnly) {
    HANDLE h = Open();
    DWORD needed = 0, count = 0;
    // With no jobs there is nothing to return, so the call succeeds without a buffer. Once a job
    // exists, the same call fails with ERROR_INSUFFICIENT_BUFFER.
    ASSERT_TRUE(EnumJobsW(h, 0, 1, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);

    std::u16string doc = u"first";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    // This document stays open until AbortPrinter near the end, so its job waits in the queue
    // during the whole test.
    DWORD first = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    // A second handle is needed because the first one already has a document open.
    HANDLE h2 = Open();
    DWORD second = Print(h2, "second job", u"second");
    ASSERT_NE(first, second);

    EXPECT_FALSE(EnumJobsW(h, 0, 1, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    ASSERT_FALSE(GetJobW(h, second, 2, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(h, second, 2, buf.data(), needed, &needed));
    auto* job = reinterpret_cast<JOB_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(job->pUserName), u"User");
    EXPECT_EQ(std::u16string(job->pDocument), u"second");
    EXPECT_EQ(std::u16string(job->pDriverName), Installed().driverName);
    // The one page comes from the StartPagePrinter and EndPagePrinter pair in Print.
    EXPECT_EQ(job->TotalPages, 1u);
    ASSERT_FALSE(GetJobW(h, second, 1, nullptr, 0, &needed));
    buf.assign(needed, 0);
    ASSERT_TRUE(GetJobW(h, second, 1, buf.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(buf.data())->pMachineName), u"\\\\WDRX7T-PC");
    // Second place, behind the job that is still open on the first handle.
    EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buf.data())->Position, 2u);

    // Another normal user may not cancel it; the owner may.
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    {
        testkit::ScopedImpersonation as(u"Taro");
        // The handle belongs to the owner of the job, yet the call is refused: the right to cancel
        // depends on the calling user.
        EXPECT_FALSE(SetJobW(h, second, 0, nullptr, JOB_CONTROL_CANCEL));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    ASSERT_TRUE(SetJobW(h, second, 0, nullptr, JOB_CONTROL_CANCEL));
    // A lookup without a buffer serves as a test of existence. A removed job gives
    // ERROR_INVALID_PARAMETER, while one still in the queue gives ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetJobW(h, second, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetJobW(h, first, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER))
        << "job " << first << " is still there";
    // The second handle's job is gone: its writes fail.
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(h2, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    // Aborting ends the first document and removes its job, which empties the queue.
    EXPECT_TRUE(AbortPrinter(h));
    ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);
    ClosePrinter(h2);
    ClosePrinter(h);
}

TEST_F(SpoolTest, AFilePortWritesTheJobsBytes) {
    HANDLE h = Open();
    std::string bytes = AllBytes(200000);
    DWORD job = Print(h, bytes);
    // The spooled bytes are read before EndDocPrinter, because the job leaves the queue once it
    // has been delivered.
    EXPECT_EQ(testkit::SpoolBytes(job), bytes);
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(testkit::OutputFileBytes(testkit::PortNameOf(Installed())), bytes);
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed)) << "a delivered job leaves the queue";
    // A document's output file takes the job instead of the port.
    std::u16string doc = u"to file", out = u"C:\\Output\\other.prn";
    // The second member names the output file; the other tests leave it null so that the job goes
    // to the printer's port.
    DOC_INFO_1W info{doc.data(), out.data(), nullptr};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char*>("PJL"), 3, &written));
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(testkit::OutputFileBytes(out), "PJL");
    ClosePrinter(h);
}

// A delivered job's bytes are the output file's whether or not the printer keeps its printed jobs. A job
// that is not kept leaves no spool file behind; a kept one keeps its bytes when the output file is then
// written into in place. The second job is delivered over the first one's output.
TEST_F(SpoolTest, TheOutputOfAKeptJobIsAFileOfItsOwn) {
    std::u16string out = u"C:\\Output\\kept.prn";
    auto host = winplat::HostPath(out);
    ASSERT_TRUE(host);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        HANDLE admin = AdminOpen();
        std::vector<BYTE> level2 = Level(admin, 2);
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(level2.data());
        info->Attributes = keep ? info->Attributes | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS
                                : info->Attributes & ~static_cast<DWORD>(PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
        Machine().Set("admin", "1");
        ASSERT_TRUE(SetPrinterW(admin, 2, level2.data(), 0));
        Machine().Set("admin", "0");
        ClosePrinter(admin);
        HANDLE h = Open();
        std::string bytes = AllBytes(300000);
        std::u16string doc = u"kept";
        DOC_INFO_1W docInfo{doc.data(), out.data(), nullptr};
        DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&docInfo));
        ASSERT_NE(job, 0u);
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
        ASSERT_TRUE(EndDocPrinter(h));
        EXPECT_EQ(testkit::OutputFileBytes(out), bytes);
        // The second delivery replaces the first: the folder holds the output alone, no file it replaced.
        std::set<std::string> beside;
        const std::string folder = host->substr(0, host->rfind('/'));
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name).rfind("kept.prn", 0) == 0)
                    beside.insert(e->d_name);
            ::closedir(d);
        }
        EXPECT_EQ(beside, std::set<std::string>{"kept.prn"});
        int fd = ::open(host->c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "changed", 7), 7);
        ::close(fd);
        std::string spoolFile = winplat::spool::SpoolFilePath(job);
        EXPECT_EQ(::access(spoolFile.c_str(), F_OK) == 0, keep);
        if (keep) {
            EXPECT_EQ(testkit::SpoolBytes(job), bytes);
        }
        EXPECT_EQ(testkit::OutputFileBytes(out), "changed" + bytes.substr(7));
        ClosePrinter(h);
    }
}

// WritePrinter reads its job's record again whenever it changed between writes: a job paused and resumed
// keeps taking writes in order, a job cancelled through another handle takes none, and the handle's next job
// gets its own file.
// The spool folder removed by another program between two calls is made again by the next call that needs it:
// the next job spools and prints whole, and the printer's queue reads empty meanwhile.
TEST_F(SpoolTest, TheSpoolFolderRemovedBetweenCallsIsMadeAgainByTheNext) {
    HANDLE h = Open();
    const std::string folder = Machine().Host(u"C:\\Windows\\System32\\spool\\PRINTERS");
    const std::u16string port = testkit::PortNameOf(Installed());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string bytes = "job " + std::to_string(round);
        std::filesystem::remove_all(folder);
        auto info = Level(h, 2);
        EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->cJobs, 0u);
        ASSERT_NE(Print(h, bytes), 0u);
        ASSERT_TRUE(EndDocPrinter(h));
        EXPECT_EQ(testkit::OutputFileBytes(port), bytes);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    ClosePrinter(h);
}

TEST_F(SpoolTest, WritesFollowTheirJobsRecordAsItChanges) {
    HANDLE h = Open(), other = Open();
    DWORD job = Print(h, "one,");
    DWORD written = 0;
    ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>("two,"), 4, &written));
    ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_RESUME));
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>("three"), 5, &written));
    EXPECT_EQ(testkit::SpoolBytes(job), "one,two,three");

    ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("four"), 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("four"), 4, &written));
    EXPECT_EQ(GetLastError(), 3003u) << "ERROR_SPL_NO_STARTDOC: the cancelled job is no longer the handle's";

    DWORD next = Print(h, "next");
    ASSERT_NE(next, job);
    ASSERT_TRUE(AbortPrinter(h));

    // Its record changed by anyone, not through the spooler: rewritten in place as being deleted, or removed.
    const std::string header = winplat::spool::SpoolHeaderPath(Print(h, "in place"));
    std::string text;
    {
        std::ifstream in(header, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t status = text.find("\nstatus=");
    ASSERT_NE(status, std::string::npos);
    const size_t before = text.size();
    text.replace(status, text.find('\n', status + 1) - status,
                 "\nstatus=" + std::to_string(JOB_STATUS_DELETING | JOB_STATUS_SPOOLING));
    ASSERT_GT(text.size(), before); // a longer record over the same file: seen whatever the clock's grain
    {
        std::fstream same(header, std::ios::binary | std::ios::in | std::ios::out);
        same.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("more"), 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    DWORD removed = Print(h, "removed");
    ASSERT_EQ(::unlink(winplat::spool::SpoolHeaderPath(removed).c_str()), 0);
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("more"), 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));

    DWORD last = Print(h, "last");
    EXPECT_EQ(testkit::SpoolBytes(last), "last");
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(testkit::OutputFileBytes(testkit::PortNameOf(Installed())), "last");
    ClosePrinter(other);
    ClosePrinter(h);
}

TEST_F(SpoolTest, ATcpPortSendsTheJobRawToItsAddress) {
    // The listener picks its port, which must be known before the printer is set up to send to it.
    testkit::RawListener listener;
    ASSERT_NE(listener.Port(), 0u);
    // A copy of the installed setup keeps the same driver; only the name and the port change.
    testkit::PrinterSetup tcp = Installed();
    tcp.printerName = u"Q8450N on TCP";
    tcp.tcp = true;
    tcp.portNumber = listener.Port();
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(tcp, &message), 0u) << message;
    std::u16string name = tcp.printerName;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    std::string bytes = AllBytes(300000);
    Print(h, bytes);
    ASSERT_TRUE(EndDocPrinter(h));
    // The listener must receive the job's bytes exactly, with no framing before or after them.
    EXPECT_EQ(listener.Received(), bytes);

    // XcvData answers the port's address; a file port has none.
    std::u16string xcv = u",XcvPort " + testkit::PortNameOf(tcp);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE x = nullptr;
    // Administering a port needs more rights than a normal user has. The same name opens without
    // requested access, and that is enough for the query below.
    EXPECT_FALSE(OpenPrinterW(xcv.data(), &x, &admin));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(OpenPrinterW(xcv.data(), &x, nullptr));
    DWORD needed = 0, status = 0;
    // This call only finds out the size, so its result is not checked.
    XcvDataW(x, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status);
    EXPECT_EQ(needed, 20u); // "127.0.0.1" and its NUL
    std::vector<BYTE> out(needed);
    ASSERT_TRUE(XcvDataW(x, u"IPAddress", nullptr, 0, out.data(), needed, &needed, &status));
    EXPECT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(out.data())), u"127.0.0.1");
    ClosePrinter(x);
    std::u16string fileXcv = u",XcvPort " + testkit::PortNameOf(Installed());
    ASSERT_TRUE(OpenPrinterW(fileXcv.data(), &x, nullptr));
    // The buffer would be large enough, so the failure comes from the port having no address, and
    // the size reported is 0.
    EXPECT_FALSE(XcvDataW(x, u"IPAddress", nullptr, 0, out.data(), 20, &needed, &status));
    EXPECT_EQ(needed, 0u);
    ClosePrinter(x);

    // Ports: the TCP/IP port is network-attached, the file port is not.
    DWORD count = 0;
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> ports(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, 2, ports.data(), needed, &needed, &count));
    int seen = 0;
    for (DWORD i = 0; i < count; ++i) {
        // The records lie one after another at the front of the buffer, with their strings behind
        // them.
        auto& p = reinterpret_cast<PORT_INFO_2W*>(ports.data())[i];
        if (std::u16string(p.pPortName) == testkit::PortNameOf(tcp)) {
            EXPECT_TRUE(p.fPortType & PORT_TYPE_NET_ATTACHED);
            ++seen;
        }
        if (std::u16string(p.pPortName) == testkit::PortNameOf(Installed())) {
            EXPECT_FALSE(p.fPortType & PORT_TYPE_NET_ATTACHED);
            ++seen;
        }
    }
    // Both ports must have been met; without the count, a port missing from the list would skip
    // its check unnoticed.
    EXPECT_EQ(seen, 2);
    ClosePrinter(h);
}

TEST_F(SpoolTest, AFailedDeliveryKeepsTheJob) {
    // A port on which nobody listens.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address asks for port 0, so the system picks a free one. getsockname then tells
    // which, and closing the socket leaves a port that refuses connections.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    testkit::PrinterSetup tcp = Installed();
    tcp.printerName = u"Nobody listens";
    tcp.tcp = true;
    // A port name of its own keeps this printer apart from the other ports of the test machine.
    tcp.portName = u"IP_dead";
    // The socket address holds the port in network byte order.
    tcp.portNumber = ntohs(addr.sin_port);
    ASSERT_EQ(testkit::InstallPrinter(tcp), 0u);
    std::u16string name = tcp.printerName;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD job = Print(h, "keep me");
    // Spooling succeeded; the connection is made only when the document ends, so this is where the
    // refusal shows.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONNECTION_REFUSED));
    DWORD needed = 0;
    ASSERT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(h, job, 1, buf.data(), needed, &needed));
    // The job stays in the queue, marked with the error and a status text, and its data is kept.
    EXPECT_TRUE(reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status & JOB_STATUS_ERROR);
    EXPECT_NE(reinterpret_cast<JOB_INFO_1W*>(buf.data())->pStatus, nullptr);
    EXPECT_EQ(testkit::SpoolBytes(job), "keep me");
    ClosePrinter(h);
}

TEST_F(SpoolTest, InjectedWriteResults) {
    HANDLE h = Open();
    std::u16string doc = u"partial";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    // The document is started directly because Print expects the complete block to be written.
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    bool failing = false;
    // The hook sees each write before it is stored. A returned number is how many bytes are
    // accepted, and nullopt fails the write with the given error. It refers to the local flag, so
    // it must be removed before the test ends.
    winplat::spool::SetWriteHook([&](DWORD, DWORD requested, DWORD* error) -> std::optional<DWORD> {
        if (failing) {
            *error = ERROR_NOT_ENOUGH_QUOTA;
            return std::nullopt;
        }
        return std::min<DWORD>(requested, 100);
    });
    std::string block = AllBytes(512), sent;
    DWORD written = 0;
    // A short write still counts as success; only the written count tells that 100 of 512 bytes
    // were taken.
    ASSERT_TRUE(WritePrinter(h, block.data(), 512, &written));
    EXPECT_EQ(written, 100u);
    sent += block.substr(0, 100);
    // Continues after the accepted part, as a caller has to after a short write. The hook takes
    // 100 of the remaining 412, so 200 bytes have been sent in all.
    ASSERT_TRUE(WritePrinter(h, block.data() + 100, 412, &written));
    sent += block.substr(100, written);
    failing = true;
    EXPECT_FALSE(WritePrinter(h, block.data(), 512, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    EXPECT_EQ(written, 0u);
    // The hook is removed before anything else prints. The spool must then hold just the 200
    // accepted bytes, with no trace of the failed write.
    winplat::spool::SetWriteHook(nullptr);
    EXPECT_EQ(testkit::SpoolBytes(job), sent);
    EXPECT_TRUE(AbortPrinter(h));
    ClosePrinter(h);
}

TEST_F(SpoolTest, DocumentPropertiesCallTheDriversUserInterfaceModule) {
    testkit::PrinterSetup setup = Installed();
    ASSERT_TRUE(InstallWithUiModule(setup, u"With UI", u"UI driver", "ui-driver"));
    std::u16string name = setup.printerName;
    // Mode 0 asks only for the size needed: 228 bytes, the 220 public ones and 8 private, which is
    // also the size of the input image below.
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0), 228);
    auto in = Devmode(0x44, 8);
    std::vector<BYTE> out(in.size());
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    // The test module marks the first two bytes of its output, the second with the mode it was
    // given, and copies the rest. This shows that the call reached the module with its arguments
    // intact.
    EXPECT_EQ(out[0], 'X');
    EXPECT_EQ(out[1], DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_TRUE(std::equal(in.begin() + 2, in.end(), out.begin() + 2));
    WCHAR first[2] = {};
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, 18, first, nullptr), 180);
    EXPECT_EQ(first[0], u'W');
    // A driver whose user-interface module cannot be loaded gives -1.
    testkit::PrinterSetup broken = Installed();
    broken.printerName = u"Broken UI";
    broken.driverName = u"Broken UI driver";
    broken.configFile = u"NOUI.DLL";
    broken.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/broken-driver", broken);
    std::string message;
    // The installation itself succeeds; the missing module matters only when its user interface is
    // asked for.
    ASSERT_EQ(testkit::InstallPrinter(broken, &message), 0u) << message;
    std::u16string brokenName = broken.printerName;
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, brokenName.data(), nullptr, nullptr, 0), -1);
}

// The driver's user-interface module hears of its installation, of a driver added again over an installed
// one (each printer upgraded: level 2, then level 1 after a refusal) and of a printer's deletion, which its
// refusal does not stop.
TEST_F(SpoolTest, DriverEventsReachTheUserInterfaceModule) {
    testkit::PrinterSetup setup = Installed();
    ASSERT_TRUE(InstallWithUiModule(setup, u"Evented", u"Event driver", "event-driver"));
    // Returns the module's log and deletes it, so each call yields just the events since the
    // previous one. Every step must therefore collect its log before the next step starts.
    auto calls = [&] {
        std::string log = testkit::ReadHostFile(Machine().Host(u"C:\\ui-calls.txt"));
        DeleteFileW(u"C:\\ui-calls.txt");
        return log;
    };
    std::string installed = calls();
    EXPECT_NE(installed.find("driver event 1 level "), std::string::npos) << installed;
    EXPECT_NE(installed.find(" Event driver\n"), std::string::npos) << installed;
    // A first installation finds no earlier version, so there is nothing to upgrade.
    EXPECT_EQ(installed.find("upgrade"), std::string::npos) << installed;
    // The printer added: initialised without a user interface; the module's refusal keeps the printer.
    size_t initialised = installed.find("printer event 3 flags 1 Evented\n");
    EXPECT_NE(initialised, std::string::npos) << installed;
    // The driver must be known to its module before a printer is set up with it, so the order of
    // the two lines counts.
    EXPECT_GT(initialised, installed.find("driver event 1 level "));
    // Added again: the driver event, then each of its printers upgraded.
    std::u16string name = setup.printerName;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD needed = 0;
    // Only the size is wanted here; the fetch that follows is the one checked.
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    // The level 3 answer has the layout that AddPrinterDriverW takes, so the buffer goes straight
    // back in. Its strings lie inside it, so it has to stay alive until that call.
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, info.data(), needed, &needed));
    ClosePrinter(h);
    // The setting stays on for the rest of the test, as adding the driver and opening the printer
    // with full access both need it.
    Machine().Set("admin", "1");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, info.data())) << GetLastError();
    // The whole log is compared, so an extra event or another order also fails.
    EXPECT_EQ(calls(), "driver event 1 level 3 Event driver\nupgrade 2 Evented\nupgrade 1 Evented\n");
    // Deleted: the module is told and refuses, the printer goes all the same.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    EXPECT_TRUE(DeletePrinter(h));
    // Deleting the printer does not close the handle; that is still up to the caller.
    ClosePrinter(h);
    EXPECT_EQ(calls(), "printer event 4 flags 0 Evented\n");
    EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
}

// A printer that has its driver check each job holds one the driver cannot print, spooled whole and with the
// driver's reason, and delivers the others.
TEST_F(SpoolTest, DriverQueryHoldsAJobItCannotPrint) {
    testkit::PrinterSetup setup = Installed();
    ASSERT_TRUE(InstallWithUiModule(setup, u"Checked", u"Checking driver", "devq-driver"));
    std::u16string name = setup.printerName;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    Machine().Set("admin", "1");
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
    std::vector<BYTE> level2 = Level(admin, 2);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(level2.data());
    // The queue check is switched on together with keeping printed jobs. Without the latter, the
    // delivered job would leave the queue and its status could not be read.
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_DEVQ | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    // The structure read above is written back with one field changed, so the other settings stay
    // as they were.
    ASSERT_TRUE(SetPrinterW(admin, 2, level2.data(), 0));
    Machine().Set("admin", "0");
    struct Case {
        BYTE marker;
        DWORD status;
        const char16_t* text;
    };
    // The marker in the DEVMODE's first byte decides the test driver's answer: 0x66 is refused
    // with a reason, 0x11 is accepted.
    for (const Case& c : {Case{0x66, JOB_STATUS_BLOCKED_DEVQ, u"Tray 5 is not installed"},
                          Case{0x11, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, u""}}) {
        auto dm = Devmode(c.marker);
        // DOC_INFO_1W carries no DEVMODE, so it is handed over as the handle's default when the
        // printer is opened. Each case needs a handle of its own for that.
        PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), PRINTER_ACCESS_USE};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
        DWORD job = Print(h, "checked bytes");
        // Ending the document succeeds for the held job too; the refusal shows only in the job's
        // status.
        ASSERT_TRUE(EndDocPrinter(h));
        DWORD got = 0;
        GetJobW(h, job, 2, nullptr, 0, &got);
        std::vector<BYTE> buf(got);
        ASSERT_TRUE(GetJobW(h, job, 2, buf.data(), got, &got));
        auto* j = reinterpret_cast<JOB_INFO_2W*>(buf.data());
        // Other status bits are masked out, so the test depends just on whether the job was held
        // or delivered.
        EXPECT_EQ(j->Status & (JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE), c.status);
        // The status text may be null when there is nothing to tell, which counts as empty here.
        EXPECT_EQ(std::u16string(j->pStatus ? j->pStatus : u""), c.text);
        EXPECT_EQ(testkit::SpoolBytes(job), "checked bytes");
        ClosePrinter(h);
    }
    ClosePrinter(admin);
}

TEST_F(SpoolTest, AConnectionToAnotherServersPrinter) {
    testkit::PrinterSetup remote = Installed();
    remote.server = u"PRINTSRV";
    remote.printerName = u"Floor 3";
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
    // The queue name joins server and printer, and this is the name under which the connection is
    // opened.
    std::u16string name = testkit::QueueNameOf(remote);
    EXPECT_EQ(name, u"\\\\PRINTSRV\\Floor 3");
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    auto level4 = Level(h, 4);
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(level4.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), name) << "a connection keeps its leading backslashes";
    EXPECT_EQ(std::u16string(info->pServerName), u"\\\\PRINTSRV");
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_NETWORK);
    EXPECT_FALSE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    // It has no key among this machine's printers, as the name with commas shows.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"System\\CurrentControlSet\\Control\\Print\\Printers\\,,PRINTSRV,Floor 3", 0,
                            KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    std::u16string local = PrinterName();
    std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + local;
    // The local printer is found under the same path, which shows that the failure above means an
    // absent key and not a wrong path.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Its data and jobs are its own.
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Permission"), nullptr, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    DWORD job = Print(h, "remote");
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_NE(job, 0u);
    // The job arrives at the port of the remote setup.
    EXPECT_EQ(testkit::OutputFileBytes(testkit::PortNameOf(remote)), "remote");
    ClosePrinter(h);
    std::u16string unknown = u"\\\\PRINTSRV\\Nope";
    // The server is known but has no such printer, so the failure is about the name.
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolTest, BadNamesAndHandles) {
    HANDLE h = nullptr;
    // An unknown local name, a known printer name on another server, and a port that does not
    // exist. The handle must stay null in each case.
    std::u16string names[] = {u"No such printer", u"\\\\OTHERPC\\ORVANTE Q8450N", u",XcvPort NOPORT"};
    for (auto& n : names) {
        EXPECT_FALSE(OpenPrinterW(n.data(), &h, nullptr)) << testkit::U8(n);
        EXPECT_EQ(h, nullptr);
    }
    // A name qualified with this machine's own name opens the local printer.
    std::u16string qualified = u"\\\\WDRX7T-PC\\" + PrinterName();
    ASSERT_TRUE(OpenPrinterW(qualified.data(), &h, nullptr));
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(h, const_cast<char*>("x"), 1, &written)) << "no document was started";
    ClosePrinter(h);
    DWORD needed = 0;
    // The handle is checked before the buffer, otherwise the null buffer would give
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetPrinterW(reinterpret_cast<HANDLE>(0x1234), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
