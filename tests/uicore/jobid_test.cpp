// The job identifier: NetBIOS over the machine's adapters, the identifier made of an adapter's address and
// the UTC time, its fallback, and a whole job through the installed driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
    // The fields run year, month, day of week, day, so 3, 4, 5 means March, Thursday, the 5th. The
    // conversion ignores the day of the week.
    SYSTEMTIME st{2026, 3, 4, 5, 7, 8, 9, 10};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // The two 32-bit halves are joined into one count of 100-nanosecond units, the high half
    // shifted up by 32 bits.
    winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Puts the clock back after each test, so that a time fixed by FixClock does not carry over into
// the next one.
class JobIdTest : public testkit::MachineTest {
protected:
    void TearDown() override {
        winplat::SetFixedClock(std::nullopt);
        MachineTest::TearDown();
    }
};

TEST_F(JobIdTest, NetbiosAnswersTheMachinesAdapters) {
    // One address uses dashes, one uses colons, and the third entry is no address at all; the
    // count of 2 below shows that both forms are read and the bad entry is dropped.
    Machine().Set("adapters", "00-11-22-33-44-55,66:77:88:99:AA:BB,bad");
    LANA_ENUM lanas{};
    NCB ncb{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof(lanas);
    ASSERT_EQ(Netbios(&ncb), NRC_GOODRET);
    ASSERT_EQ(lanas.length, 2);
    BYTE status[600] = {};
    // The block is cleared between commands, so that no field of the previous request or its
    // result leaks into the next one.
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    // The number is taken from the enumeration and not assumed; the second entry belongs to the
    // colon-separated address.
    ncb.ncb_lana_num = lanas.lana[1];
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof(status);
    ASSERT_EQ(Netbios(&ncb), NRC_GOODRET);
    const BYTE expected[6] = {0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    // An adapter status begins with the six bytes of the adapter's address, so comparing the start
    // of the buffer is enough.
    EXPECT_EQ(std::memcmp(status, expected, 6), 0);
    // Ten bytes cannot hold the status, and the call must say so with NRC_BUFLEN.
    ncb.ncb_length = 10;
    EXPECT_EQ(Netbios(&ncb), NRC_BUFLEN);
    // Two adapters were listed, so number 2 is one too many. The full length is restored below to
    // leave the adapter number as the only thing wrong.
    ncb.ncb_lana_num = 2;
    ncb.ncb_length = sizeof(status);
    EXPECT_EQ(Netbios(&ncb), NRC_BRIDGE);
    ncb = NCB{};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = 2;
    EXPECT_EQ(Netbios(&ncb), NRC_BRIDGE);
    // A machine without adapters is no error: the enumeration still succeeds and reports a length
    // of 0.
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
    // 26 characters and the terminator.
    WCHAR szId[27] = {};
    ASSERT_EQ(Udc_MakeHostId(szId, 27), 1);
    // 001122334455 is the adapter, 03 05 the month and day, 07 08 09 the time, and 000A the 10
    // milliseconds in hex: 12 + 10 + 4 = 26 characters. The year is not part of it.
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
        // The second case has a usable adapter, so only the loaded library can be the reason for
        // the fallback there.
        Machine().Set("adapters", loaded ? "00-11-22-33-44-55" : "none");
        HMODULE h = loaded ? LoadLibraryW(u"netapi32.dll") : nullptr;
        WCHAR szId[27] = {};
        ASSERT_EQ(Udc_MakeHostId(szId, 27), 1);
        std::u16string id(szId);
        EXPECT_EQ(id.size(), 26u);
        // The fixed prefix and 24 bits of the process's generator.
        EXPECT_EQ(id.substr(0, 6), u"ACDE48");
        EXPECT_EQ(id.substr(6, 6).find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
        // The time part is built as it is with an adapter; only the first 12 characters, 6 of
        // prefix and 6 of random hex, take the place of the address.
        EXPECT_EQ(id.substr(12), u"0305070809000A");
        if (h) {
            FreeLibrary(h);
        }
    }
}

// Processes of one machine on the same adapter and the same millisecond: each identifier is new.
TEST_F(JobIdTest, ProcessesOnOneAdapterInOneMillisecondGetDistinctIdentifiers) {
    Machine().Set("adapters", "00-11-22-33-44-55");
    FixClock();
    constexpr int kProcesses = 8;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        // The children are forked after the clock is fixed, so they all start from the same
        // millisecond and adapter, which is the collision this test wants.
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Two identifiers per process also cover a repeat within one process.
            for (int n = 0; n < 2; ++n) {
                WCHAR szId[27] = {};
                // The line starts zeroed, so a failed call sends zero bytes that the adapter
                // comparison below rejects.
                char line[28] = {};
                if (Udc_MakeHostId(szId, 27) == 1) {
                    for (int k = 0; k < 26; ++k) {
                        line[k] = static_cast<char>(szId[k]);
                    }
                }
                line[26] = '\n';
                // Each line goes out in one write of 27 bytes. Pipe writes this small are atomic,
                // so lines of different children cannot mix, and the parent may cut the stream at
                // fixed widths.
                if (write(fds[1], line, 27) != 27) {
                    _exit(2);
                }
            }
            // _exit skips the exit handlers and buffered output that the child inherited from the
            // test program.
            _exit(0);
        }
        children.push_back(pid);
    }
    // The parent must give up its own write end, or read would never report the end of the stream
    // and the loop below would hang.
    close(fds[1]);
    std::string all;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        all.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The children are waited for only after the pipe is drained, so none can be stuck writing to
    // a full pipe.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> ids;
    for (size_t at = 0; at + 27 <= all.size(); at += 27) {
        std::string id = all.substr(at, 26);
        EXPECT_EQ(id.substr(0, 12), "001122334455");
        ids.insert(id);
    }
    // The set drops duplicates, so 8 processes with 2 identifiers each give 16 entries only if all
    // of them differ.
    EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kProcesses));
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
    // The user name is stored before the DC is created, so the job finds it; the byte count
    // includes the terminator.
    RegSetValueExW(h, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"alice"), sizeof(u"alice"));
    RegCloseKey(h);
    HDC hdc = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    std::vector<BYTE> ctx(36464);
    // The escape takes no input and fills the whole 36464-byte buffer, from which the fields below
    // are read by byte offset.
    ASSERT_GT(ExtEscape(hdc, 0x10001, 0, nullptr, static_cast<int>(ctx.size()),
                        reinterpret_cast<LPSTR>(ctx.data())),
              0);
    // The identifier is kept here as zero-terminated narrow text, while the user name at byte 7366
    // is UTF-16.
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

// Widens each char on its own, which is right for ASCII only; the callers pass decimal and hex
// digits.
std::u16string W16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

constexpr const char16_t* kJobsKey = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\PrintJobs";

// What `read` answers for each kept record (its key open for reading, or null), by name.
template <class T> std::map<std::u16string, T> EachKeptRecord(const std::function<T(HKEY)>& read) {
    std::map<std::u16string, T> out;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kJobsKey, 0, KEY_READ, &h) != ERROR_SUCCESS) {
        return out;
    }
    for (DWORD i = 0;; ++i) {
        WCHAR szName[128];
        DWORD cch = 128;
        if (RegEnumKeyExW(h, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        HKEY hJob = nullptr;
        if (RegOpenKeyExW(h, szName, 0, KEY_READ, &hJob) != ERROR_SUCCESS) {
            hJob = nullptr;
        }
        out[szName] = read(hJob);
        if (hJob) {
            RegCloseKey(hJob);
        }
    }
    RegCloseKey(h);
    return out;
}

// The names of the kept records and, for each, its DriverJobId text.
std::map<std::u16string, std::string> KeptRecords() {
    return EachKeptRecord<std::string>([](HKEY hJob) {
        char szId[27] = {};
        DWORD cb = sizeof(szId);
        if (hJob) {
            RegQueryValueExW(hJob, u"DriverJobId", nullptr, nullptr, reinterpret_cast<BYTE*>(szId), &cb);
        }
        szId[26] = 0;
        return std::string(szId);
    });
}

// 16 jobs started at once on the frozen clock, with and without an adapter: every job has an identifier of
// its own and a kept record of its own, written under its spooler job and naming its identifier.
TEST_F(RealDriverJobTest, SimultaneousJobsGetDistinctIdentifiersAndRecords) {
    for (const char* adapters : {"none", "00-11-22-33-44-55"}) {
        SCOPED_TRACE(adapters);
        Machine().Set("adapters", adapters);
        FixClock();
        constexpr int kJobs = 16;
        std::vector<HDC> dcs(kJobs);
        std::vector<int> jobs(kJobs);
        std::vector<std::string> ids(kJobs);
        std::vector<std::thread> threads;
        for (int i = 0; i < kJobs; ++i) {
            // Each thread writes only to slot i of the presized vectors, so no lock is needed; the
            // join below comes before any slot is read.
            threads.emplace_back([&, i] {
                dcs[i] = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
                DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
                jobs[i] = dcs[i] ? StartDocW(dcs[i], &di) : 0;
                std::vector<BYTE> ctx(36464);
                if (jobs[i] > 0 && ExtEscape(dcs[i], 0x10001, 0, nullptr, static_cast<int>(ctx.size()),
                                             reinterpret_cast<LPSTR>(ctx.data())) > 0) {
                    ids[i] = reinterpret_cast<const char*>(ctx.data() + 28478);
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        // A job that failed leaves an empty text in ids; the size check of 26 below catches even a
        // single one.
        std::set<std::string> distinct(ids.begin(), ids.end());
        EXPECT_EQ(distinct.size(), static_cast<size_t>(kJobs));
        auto records = KeptRecords();
        for (int i = 0; i < kJobs; ++i) {
            ASSERT_GT(jobs[i], 0);
            EXPECT_EQ(ids[i].size(), 26u);
            if (std::string(adapters) == "none") {
                EXPECT_EQ(ids[i].substr(0, 6), "ACDE48");
            } else {
                EXPECT_EQ(ids[i].substr(0, 12), "001122334455");
            }
            // Records are named after the spooler's job number, so job 12 is looked up as Job12.
            std::u16string name = u"Job" + W16(std::to_string(jobs[i]));
            // Indexing the map adds an empty text for an absent name, so a missing record shows up
            // as a mismatch.
            EXPECT_EQ(records[name], ids[i]) << testkit::U8(name);
        }
        EXPECT_EQ(records.size(), static_cast<size_t>(kJobs)); // no pending record is left over
        for (HDC hdc : dcs) {
            StartPage(hdc); // the first page takes its job's record
            EndPage(hdc);
            EXPECT_GT(EndDoc(hdc), 0);
            DeleteDC(hdc);
        }
        EXPECT_TRUE(KeptRecords().empty());
    }
}

// The number of values of each kept record, by name, as every other handle and process sees them.
std::map<std::u16string, DWORD> KeptRecordSizes() {
    return EachKeptRecord<DWORD>([](HKEY hJob) {
        DWORD values = 0;
        if (hJob) {
            RegQueryInfoKeyW(hJob, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr);
        }
        return values;
    });
}

// Whenever the driver writes a value during STARTDOC, every kept record that anyone else can see holds all
// five values: the pending record and the job's record are each written whole. When another program makes a
// key of the job's record's name while the driver writes that record, nothing of the record is written (the
// other's key is left as that program made it) and the pending record is gone all the same.
TEST_F(RealDriverJobTest, AJobsRecordIsWrittenWholeOrNotAtAll) {
    Machine().Set("adapters", "00-11-22-33-44-55");
    FixClock();
    std::vector<std::string> partial;
    int userAuthWrites = 0;
    std::u16string othersKey; // made by "another program" at the first value of the job's record
    winplat::SetRegistryWriteHook([&](const std::u16string& name) -> long {
        if (name == u"UserAuth" && ++userAuthWrites == 2 && !othersKey.empty()) {
            HKEY h = nullptr;
            EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                                      (std::u16string(kJobsKey) + u"\\" + othersKey).c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &h, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(h);
        }
        for (const auto& [record, values] : KeptRecordSizes()) {
            if (values != 5 && record != othersKey) {
                partial.push_back(testkit::U8(record) + " with " + std::to_string(values) + " values at " +
                                  testkit::U8(name));
            }
        }
        return 0;
    });
    int lastJob = 0;
    for (bool conflict : {false, true}) {
        SCOPED_TRACE(conflict ? "the job's key made by another program" : "undisturbed");
        othersKey = conflict ? u"Job" + W16(std::to_string(lastJob + 1)) : u"";
        userAuthWrites = 0;
        HDC hdc = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
        ASSERT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
        int job = StartDocW(hdc, &di);
        ASSERT_GT(job, 0);
        EXPECT_EQ(userAuthWrites, 2) << "the pending record and the job's record";
        EXPECT_TRUE(partial.empty()) << partial.front();
        std::map<std::u16string, DWORD> expected{{u"Job" + W16(std::to_string(job)), conflict ? 0u : 5u}};
        EXPECT_EQ(KeptRecordSizes(), expected);
        StartPage(hdc); // takes the job's key, whatever it holds
        EndPage(hdc);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        EXPECT_TRUE(KeptRecordSizes().empty());
        lastJob = job;
    }
    winplat::SetRegistryWriteHook(nullptr);
}

// A record nobody will take (its process ended before STARTDOCPOST, or its spooler job is gone) is removed at
// the next job's STARTDOC; records of a running process and of a job in the spooler stay.
TEST_F(RealDriverJobTest, TheNextJobRemovesRecordsNobodyWillTake) {
    // A child that exits at once and is then waited for supplies the number of a process that has
    // ended.
    pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(dead, &status, 0);
    // A job in the spooler that has not started printing.
    HANDLE hPrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(setup_.printerName.c_str()), &hPrinter, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"held"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // This job is left open until the end of the test, so the spooler still knows it while the new
    // job's STARTDOC cleans up.
    DWORD dwHeld = StartDocPrinterW(hPrinter, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(dwHeld, 0u);
    auto hex = [](unsigned long v) {
        char sz[16];
        std::snprintf(sz, sizeof sz, "%lX", v);
        return W16(sz);
    };
    // A pending name is the identifier, the process id in hex and a number, joined by underscores;
    // this one carries the ended child's id.
    const std::u16string deadPending =
        u"ACDE48123456030507080900AA_" + hex(static_cast<unsigned long>(dead)) + u"_1";
    // The parent process outlives this test and is not the process doing the clean-up, so its
    // record stands for another program's job in progress.
    const std::u16string livePending =
        u"ACDE48123456030507080900AB_" + hex(static_cast<unsigned long>(getppid())) + u"_2";
    const std::u16string liveJob = u"Job" + W16(std::to_string(dwHeld));
    // Job999 has no spooler job behind it, and SomethingElse fits neither naming form, so it must
    // be left alone.
    for (const std::u16string& name :
         {deadPending, livePending, std::u16string(u"Job999"), liveJob, std::u16string(u"SomethingElse")}) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::u16string(kJobsKey) + u"\\" + name).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    HDC hdc = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    int job = StartDocW(hdc, &di);
    ASSERT_GT(job, 0);
    auto records = KeptRecords();
    EXPECT_EQ(records.count(deadPending), 0u);
    EXPECT_EQ(records.count(u"Job999"), 0u);
    EXPECT_EQ(records.count(livePending), 1u);
    EXPECT_EQ(records.count(liveJob), 1u);
    EXPECT_EQ(records.count(u"SomethingElse"), 1u);
    EXPECT_EQ(records.count(u"Job" + W16(std::to_string(job))), 1u);
    AbortDoc(hdc);
    DeleteDC(hdc);
    EndDocPrinter(hPrinter);
    ClosePrinter(hPrinter);
}

} // namespace
