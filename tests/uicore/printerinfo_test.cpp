// Printer information by code against the spooler's own answers, and the machine-wide DEVMODE cache.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <testkit/accounts.hpp>

#include "dmcontainer_fixture.hpp"
#include "udcprinter.h"

namespace {

using namespace dmtest;

// Checks printer information, asked for by numeric code, against what the spooler itself returns,
// and then the DEVMODE cache behind code 10. The helpers wrap the query for texts, numbers and the
// default DEVMODE, turning a refusal into a marker value. The cache tests set a global default
// with a telling number of copies and read it back, so the number shows whether an answer came
// from the cache or the spooler. The cache is shared between processes, so the tests fork, and
// clear it where a query has to start afresh.
class PrinterInfoTest : public DmContainerTest {
protected:
    // The buffer is filled with 0xCC so that a terminator can only come from the call under test.
    // Sizes are in bytes: the default 1040 leaves room for 520 characters.
    std::u16string Text(HANDLE h, DWORD code, DWORD cb = 1040) {
        Bytes buf(cb, 0xCC);
        if (!Udc_GetPrinterInfo(h, Name(), buf.data(), cb, code))
            return u"<fail>";
        return TextAt(buf, 0, cb / 2);
    }
    // The first call only learns the size needed. The structure returned has pointers to strings
    // inside this same buffer, so the vector must outlive each pointer taken from it and must not
    // be replaced by a copy.
    Bytes Query(HANDLE h, DWORD level) {
        DWORD need = 0;
        GetPrinterW(h, level, nullptr, 0, &need);
        Bytes b(need);
        EXPECT_TRUE(GetPrinterW(h, level, b.data(), need, &need));
        return b;
    }
    Bytes Driver(HANDLE h, DWORD level) {
        DWORD need = 0;
        GetPrinterDriverW(h, nullptr, level, nullptr, 0, &need);
        Bytes b(need);
        EXPECT_TRUE(GetPrinterDriverW(h, nullptr, level, b.data(), need, &need));
        return b;
    }
    std::u16string DriverDir() {
        WCHAR dir[MAX_PATH] = {};
        DWORD need = 0;
        EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir),
                                               sizeof(dir), &need));
        return dir;
    }
    // 0xDEADDEAD marks a refused query.
    DWORD Dword(HANDLE h, DWORD code, DWORD cb = 4) {
        Bytes buf(cb < 4 ? 4 : cb); // room to read the answer; the call is told cb
        if (!Udc_GetPrinterInfo(h, Name(), buf.data(), cb, code))
            return 0xDEADDEAD;
        return ReadU32(buf, 0);
    }
    // The current default DEVMODE as code 10 gives it.
    Bytes Current(HANDLE h) {
        Bytes dm(DRVDEVMODE_SIZE);
        EXPECT_TRUE(Udc_GetPrinterInfo(h, Name(), dm.data(), DRVDEVMODE_SIZE, 10));
        return dm;
    }
    // Sets the printer's global default DEVMODE.
    void SetGlobal(HANDLE h, Bytes dm) {
        PRINTER_INFO_8W info8{Dm(dm)};
        ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info8), 0));
    }
    short CurrentCopies(HANDLE h) {
        Bytes dm = Current(h);
        return Dm(dm)->dmCopies;
    }
    // The copies act as a label: whichever DEVMODE a later query returns can be told by this
    // number.
    Bytes WithCopies(HANDLE h, short copies) {
        Bytes dm = Defaults(h);
        Dm(dm)->dmCopies = copies;
        Udc_SetOemDevChecksum(Oem(dm));
        return dm;
    }
};

TEST_F(PrinterInfoTest, EveryCodeAnswersAsTheSpooler) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    Bytes p2 = Query(h, 2), p4 = Query(h, 4), p5 = Query(h, 5), d1 = Driver(h, 1), d3 = Driver(h, 3);
    auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(p2.data());
    auto* i4 = reinterpret_cast<PRINTER_INFO_4W*>(p4.data());
    auto* i5 = reinterpret_cast<PRINTER_INFO_5W*>(p5.data());
    std::u16string driverName = reinterpret_cast<DRIVER_INFO_1W*>(d1.data())->pName;
    auto* di3 = reinterpret_cast<DRIVER_INFO_3W*>(d3.data());
    EXPECT_EQ(Text(h, 0), driverName);
    EXPECT_EQ(Text(h, 11), driverName);
    EXPECT_EQ(Text(h, 2), DriverDir());
    // These three codes add the version folder \3 to the driver directory, while code 2 gives the
    // directory alone.
    for (DWORD code : {1u, 3u, 100u})
        EXPECT_EQ(Text(h, code), DriverDir() + u"\\3") << code;
    EXPECT_EQ(Text(h, 4), std::u16string(i2->pPrintProcessor));
    EXPECT_EQ(Text(h, 12), std::u16string(i5->pPortName));
    EXPECT_EQ(Text(h, 14), std::u16string(i4->pPrinterName));
    EXPECT_EQ(Text(h, 110), std::u16string(di3->pHelpFile));
    EXPECT_EQ(Text(h, 111), std::u16string(di3->pDataFile));
    // Three codes return attributes, each compared with a different spooler level: 13 with level
    // 2, 20 with level 4 and 30 with level 5.
    EXPECT_EQ(Dword(h, 13), i2->Attributes);
    EXPECT_EQ(Dword(h, 20), i4->Attributes);
    EXPECT_EQ(Dword(h, 30), i5->Attributes);
    for (DWORD code : {5u, 9u, 15u, 101u, 112u})
        EXPECT_EQ(Text(h, code), u"<fail>") << code;
}

TEST_F(PrinterInfoTest, RoomRules) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    DWORD len = static_cast<DWORD>(DriverDir().size());
    // The answer is the directory plus two characters for \3 and a terminator. For a directory of
    // 40 characters, 84 bytes are therefore one character short and 86 just suffice; this path is
    // refused and not cut.
    EXPECT_EQ(Text(h, 100, (len + 2) * 2), u"<fail>");
    EXPECT_EQ(Text(h, 100, (len + 3) * 2), DriverDir() + u"\\3");
    EXPECT_EQ(Dword(h, 13, 3), 0xDEADDEADu);
    // Other texts are cut to the room, terminated.
    EXPECT_EQ(Text(h, 14, 8), std::u16string(Name()).substr(0, 3));
    Bytes buf(4);
    EXPECT_FALSE(Udc_GetPrinterInfo(h, Name(), nullptr, 4, 14));
    EXPECT_FALSE(Udc_GetPrinterInfo(h, Name(), buf.data(), 0, 14));
}

TEST_F(PrinterInfoTest, CacheServesTheSameUserOnlyAValidEntryOfThisPrinter) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    SetGlobal(h, WithCopies(h, 3));
    // Empties the cache so that the next query has to go to the spooler and stores the entry with
    // 3 copies.
    Udc_ClearPrinterInfoCache();
    EXPECT_EQ(CurrentCopies(h), 3);
    // The spooler's default changes; the second query of the same user is the cached one.
    SetGlobal(h, WithCopies(h, 7));
    EXPECT_EQ(CurrentCopies(h), 3);
    // ... also in another process of the same user.
    pid_t child = fork();
    // The child hands its result back as the exit code, which has room for a small number only. It
    // leaves through _exit so that it does not run the parent's test clean-up.
    if (child == 0)
        _exit(CurrentCopies(h));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Another user is not served the entry.
    testkit::PlaySpooler(Machine());
    testkit::AddAccount(Machine(), "Other", "S-1-5-21-1-2-3-1105");
    {
        testkit::ScopedImpersonation as(u"Other");
        ASSERT_TRUE(as.ok());
        EXPECT_EQ(CurrentCopies(h), 7);
    }
    // Other now holds the entry; a flipped byte of the cached DEVMODE is not served.
    HANDLE section = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"WDRX7T_C.PrinterInfoCache");
    ASSERT_NE(section, nullptr);
    auto* cache = static_cast<BYTE*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(cache, nullptr);
    {
        testkit::ScopedImpersonation as(u"Other");
        SetGlobal(h, WithCopies(h, 9));
        EXPECT_EQ(CurrentCopies(h), 7); // cached
        // The name occupies bytes 16 to 543 of the block and the DEVMODE follows at 544, so this
        // flips one bit in its byte 300. The answer must change from the cached 7 to the spooler's
        // 9.
        cache[544 + 300] ^= 0x40;
        EXPECT_EQ(CurrentCopies(h), 9); // the damaged entry is replaced from the spooler
        // A declared size beyond the block is not read.
        DWORD huge = 0x7FFFFFFF;
        // Bytes 4 to 7 hold the entry's declared size.
        std::memcpy(cache + 4, &huge, 4);
        EXPECT_EQ(CurrentCopies(h), 9);
    }
    EXPECT_EQ(TextAt(Bytes(cache + 16, cache + 544), 0, 264), std::u16string(Name()));
    UnmapViewOfFile(cache);
    CloseHandle(section);
}

TEST_F(PrinterInfoTest, AReaderBesideAWriterProcessNeverGetsAnInvalidDevmode) {
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    Bytes a = WithCopies(h, 2), b = WithCopies(h, 4);
    SetGlobal(h, a);
    pid_t writer = fork();
    if (writer == 0) {
        // Fills the entry again and again with two DEVMODEs.
        for (int i = 0; i < 40; ++i) {
            // Starts with 4 copies and alternates with 2. Clearing after each change makes the
            // following query fill the entry anew, so the parent reads while it is being
            // rewritten.
            SetGlobal(h, i % 2 ? a : b);
            Udc_ClearPrinterInfoCache();
            Bytes dm(DRVDEVMODE_SIZE);
            Udc_GetPrinterInfo(h, Name(), dm.data(), DRVDEVMODE_SIZE, 10);
        }
        _exit(0);
    }
    int bad = 0;
    for (int i = 0; i < 40; ++i) {
        Bytes dm(DRVDEVMODE_SIZE);
        // Only an answer reported as successful yet invalid counts as bad; a refused query does
        // not.
        if (Udc_GetPrinterInfo(h, Name(), dm.data(), DRVDEVMODE_SIZE, 10) && !Udc_IsValidDMode(Dm(dm)))
            ++bad;
    }
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(bad, 0);
}

} // namespace
