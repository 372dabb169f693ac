// CreateFile and the operations on files: dispositions, sharing between handles and processes,
// delete-on-close, reads and writes, positions, times, attributes, deleting, copying and moving.
#include "helpers.hpp"

#include <winplat/files.hpp>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using filetest::Create;
using filetest::HostExists;
using filetest::InChild;
using filetest::MakeFile;
using filetest::TryOpen;
using filetest::WriteHostFile;
using testkit::ReadHostFile;

// Each test starts with an empty C:\Data. The base class has to set up the machine first, since
// the folder is made through the file API on that machine; if making it fails, the test body does
// not run.
class Files : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    }
    // Gives the host's path for a Windows path, so that a test can check on disk what the API
    // reported.
    std::string HostOf(const std::u16string& p) { return Machine().Host(p); }
};

// The test makes no folder for the user itself: setting the user has to be enough for the Temp
// path to exist. Reading the result under Root()/c shows where drive C: lies on the host.
TEST_F(Files, CreatesTheFileInTheUsersTempFolderUnderTheRoot) {
    Machine().Set("user", "Hanako");
    HANDLE h = CreateFileW(u"C:\\Users\\Hanako\\AppData\\Local\\Temp\\x.tmp", GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(Machine().Root() + "/c/Users/Hanako/AppData/Local/Temp/x.tmp"), "abc");
}

// One row of the table: the state before the call and the outcome after it. An empty content
// string means that the file exists with no bytes, which differs from nullptr.
struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;         // the last error after the call
    const char* content; // the file's content afterwards (nullptr: no file)
};

class Dispositions : public Files, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(Dispositions, FollowWindows) {
    const auto& c = GetParam();
    const std::u16string path = u"C:\\Data\\d.bin";
    if (c.exists)
        WriteHostFile(Machine().Root() + "/c/Data/d.bin", "old");
    // Starts from a value that no row expects. A successful call therefore has to set
    // ERROR_SUCCESS itself; leaving the last error alone would show up as 12345.
    SetLastError(12345);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, because the checks and CloseHandle below could change the last error.
    DWORD error = GetLastError();
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(error, c.error);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    std::string host = Machine().Root() + "/c/Data/d.bin";
    if (c.content)
        EXPECT_EQ(ReadHostFile(host), c.content);
    else
        EXPECT_FALSE(HostExists(host));
}

// CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still report ERROR_ALREADY_EXISTS,
// which is how a caller learns that the file was there. The content tells the two apart: "old"
// becomes "" with the first and stays "old" with the second. TRUNCATE_EXISTING also empties the
// file but reports plain success.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispositions,
    ::testing::Values(DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
                      DispositionCase{CREATE_NEW, false, true, ERROR_SUCCESS, ""},
                      DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
                      DispositionCase{CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
                      DispositionCase{OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
                      DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
                      DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
                      DispositionCase{OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
                      DispositionCase{TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
                      DispositionCase{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr}));

TEST_F(Files, FailuresReturnInvalidHandleWithWindowsErrors) {
    struct Case {
        std::u16string path;
        DWORD disposition;
        DWORD error;
    };
    // A missing file and a missing folder give different errors, even with CREATE_ALWAYS, which
    // makes files but not folders. The long path has 8 + 260 = 268 characters, over the MAX_PATH
    // limit of 260, and is reported as a path that was not found.
    const std::vector<Case> cases = {
        {u"C:\\Data\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"C:\\NoSuchFolder\\x.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\NoSuchFolder\\x.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\Data\\a|b.txt", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"C:\\Data\\" + std::u16string(260, u'x'), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that an error left by the case before cannot pass for this
        // one's.
        SetLastError(0);
        HANDLE h = CreateFileW(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << testkit::U8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::U8(c.path);
    }
}

// The kernel lets root past permission bits, so when the tests run as root the refusals must come
// from looking at the mode itself.
TEST_F(Files, PermissionBitsDenyAccessEvenToRoot) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Closed", nullptr));
    MakeFile(u"C:\\Data\\secret.bin", "s");
    // Mode 0555 takes writing away from the folder, which stops new entries in it. Mode 0200
    // leaves the file writable but not readable, so the same file refuses GENERIC_READ and grants
    // GENERIC_WRITE.
    ASSERT_EQ(::chmod(HostOf(u"C:\\Data\\Closed").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(HostOf(u"C:\\Data\\secret.bin").c_str(), 0200), 0);
    EXPECT_EQ(TryOpen(u"C:\\Data\\Closed\\new.bin", GENERIC_WRITE, 0, CREATE_NEW), ERROR_ACCESS_DENIED);
    EXPECT_EQ(TryOpen(u"C:\\Data\\secret.bin", GENERIC_READ, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(TryOpen(u"C:\\Data\\secret.bin", GENERIC_WRITE, 0), 0u);
}

TEST_F(Files, APathDifferingOnlyInCaseOpensTheSameFile) {
    MakeFile(u"C:\\Data\\Report.TXT", "abc");
    HANDLE h = CreateFileW(u"c:\\DATA\\report.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "abc");
    CloseHandle(h);
    // The host file still has the spelling it was created with; opening it by another spelling
    // neither renamed it nor made a second file.
    EXPECT_EQ(ReadHostFile(Machine().Root() + "/c/Data/Report.TXT"), "abc");
}

TEST_F(Files, CreateAlwaysTruncatesAnExistingFile) {
    MakeFile(u"C:\\Data\\t.bin", "0123456789");
    HANDLE h = CreateFileW(u"C:\\Data\\t.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The old ten bytes are gone as soon as the open returns, not just once the handle is closed.
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\t.bin")), "");
}

TEST_F(Files, DeleteOnCloseFileLivesUntilItsLastHandleCloses) {
    const std::u16string path = u"C:\\Data\\probe.tmp";
    // This handle shares everything, so the refusal below can come only from what the second open
    // leaves out. Delete-on-close counts as holding delete access, and a later open without
    // FILE_SHARE_DELETE conflicts with that.
    HANDLE first = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Others must share deletion with it.
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), ERROR_SHARING_VIOLATION);
    HANDLE second =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    // Closing the handle that carries the flag marks the file for deletion, but the second handle
    // keeps it on disk.
    CloseHandle(first);
    EXPECT_TRUE(HostExists(HostOf(path))) << "still open through the second handle";
    // Deletion is pending: new opens are refused.
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
              ERROR_ACCESS_DENIED);
    // With the last handle gone the name disappears, and a query now finds no file instead of
    // being refused.
    CloseHandle(second);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, DeleteOnCloseFileOfADeadProcessIsGone) {
    const std::u16string path = u"C:\\Data\\orphan.tmp";
    // The child ends with its handle open, so no CloseHandle call ever carries out the deletion.
    int rc = InChild([&] {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        return h == INVALID_HANDLE_VALUE ? 1 : 0; // ends without closing
    });
    ASSERT_EQ(rc, 0);
    // The open comes before the look at the host, so the test asks only that the file be gone once
    // the layer has been asked for it.
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(HostExists(HostOf(path)));
}

// A delete-on-close left behind by a dead process must apply to the file that process opened, not
// to whatever bears the name later.
TEST_F(Files, AFileMadeAgainUnderAnOrphansNameIsNotDeleted) {
    const std::u16string path = u"C:\\Data\\again.tmp";
    ASSERT_EQ(InChild([&] {
                  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
                  return h == INVALID_HANDLE_VALUE ? 1 : 0;
              }),
              0);
    // Another program replaces the file behind the layer's back.
    const std::string host = HostOf(path);
    // Unlinking and writing directly on the host bypass the file API, so the layer is not told
    // that the file was replaced.
    ASSERT_EQ(::unlink(host.c_str()), 0);
    WriteHostFile(host, "keep me");
    // This open is the moment at which a leftover deletion could wrongly hit the new file; the
    // content check after it shows that it did not.
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ), 0u);
    EXPECT_EQ(ReadHostFile(host), "keep me");
}

// The cross-process table of open files and the markers of pending deletions live in a folder of the layer's
// own: removed by anyone between two calls, it is made again when next needed, and nothing is lost.
TEST_F(Files, TheLayersStateFolderRemovedBetweenCallsIsMadeAgainWhenNeeded) {
    const std::string state = Machine().Root() + "/winplat";
    const std::u16string path = u"C:\\Data\\held.tmp";
    MakeFile(path, "x");
    for (int round = 0; round < 2; ++round) {
        std::filesystem::remove_all(state);
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << round;
        EXPECT_EQ(TryOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                  ERROR_SHARING_VIOLATION)
            << round;
        if (round == 1) {
            // A deletion asked for while the file is held waits for the handle (its marker is written anew).
            std::filesystem::remove_all(state + "/pending");
            ASSERT_TRUE(DeleteFileW(path.c_str()));
            EXPECT_TRUE(HostExists(HostOf(path)));
            EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                      ERROR_ACCESS_DENIED);
        }
        CloseHandle(held);
    }
    EXPECT_FALSE(HostExists(HostOf(path)));
}

// The access and share mode of two opens of one file, the first still held during the second. An
// error of 0 means that the second open succeeds.
struct ShareCase {
    DWORD access1, share1, access2, share2;
    DWORD error; // of the second open
};

TEST_F(Files, ShareModesDecideWhetherASecondOpenSucceeds) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
                SD = FILE_SHARE_DELETE;
    // The check runs both ways: the second open's access must be shared by the first, and the
    // first's access must be shared by the second. With {R | W, SR, R, SR} the first allows the
    // reading, but the second does not allow the writing already held, so it fails; adding SW to
    // the second share mode makes it succeed. An access of 0 conflicts with nothing, even when the
    // other side shares nothing.
    const std::vector<ShareCase> cases = {
        {R, SR, W, SR | SW, ERROR_SHARING_VIOLATION},           // the first does not share writing
        {R, SR, R, SR, 0},                                      // readers share reading
        {R, SR, R, 0, ERROR_SHARING_VIOLATION},                 // the second refuses the first's reading
        {R | W, SR, R, SR, ERROR_SHARING_VIOLATION},            // the second refuses the first's writing
        {R | W, SR, R, SR | SW, 0},                             //
        {W, SR | SW, W, SR | SW, 0},                            // writers sharing writing
        {R, 0, 0, 0, 0},                                        // attribute-only opens take no part
        {0, 0, R | W, 0, 0},                                    //
        {R, SR | SW, DELETE, SR | SW, ERROR_SHARING_VIOLATION}, // deletion not shared
        {R, SR | SD, DELETE, SR, 0},                            //
    };
    MakeFile(u"C:\\Data\\s.bin", "x");
    // The first handle is closed at the end of each round, so no case is affected by the one
    // before.
    for (const auto& c : cases) {
        HANDLE h = CreateFileW(u"C:\\Data\\s.bin", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(TryOpen(u"C:\\Data\\s.bin", c.access2, c.share2), c.error)
            << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        CloseHandle(h);
    }
}

// The same rules as within one process must hold between two, so the open files have to be
// recorded where other processes can see them.
TEST_F(Files, SharingIsEnforcedAcrossProcesses) {
    const std::u16string path = u"C:\\Data\\shared.bin";
    MakeFile(path, "data");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TryOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), ERROR_SHARING_VIOLATION);
    // The lambda runs in a child process and its result comes back as a number, here the error of
    // the child's own open, with 0 for success.
    EXPECT_EQ(InChild([&] {
                  return static_cast<int>(TryOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
              }),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(InChild([&] { return static_cast<int>(TryOpen(path, GENERIC_READ, FILE_SHARE_READ)); }), 0);
    CloseHandle(h);
    // The parent's handle was the only obstacle, so the write that was refused above now succeeds.
    EXPECT_EQ(InChild([&] { return static_cast<int>(TryOpen(path, GENERIC_WRITE, FILE_SHARE_READ)); }), 0);

    // A process that dies holding a file open leaves no trace in the table.
    ASSERT_EQ(InChild([&] {
                  HANDLE x = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
                  return x == INVALID_HANDLE_VALUE ? 1 : 0;
              }),
              0);
    // Asks for reading and writing while sharing nothing, so a leftover entry of the dead child
    // would make it fail.
    EXPECT_EQ(TryOpen(path, GENERIC_READ | GENERIC_WRITE, 0), 0u);
}

TEST_F(Files, AProcessHoldingAFileExclusivelyBlocksOthers) {
    const std::u16string path = u"C:\\Data\\excl.bin";
    MakeFile(path, "x");
    // Two pipes keep the processes in step: the child reports through toParent that it has tried
    // the open, and waits on toChild for leave to end.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE x =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The result is sent as one letter, because the parent cannot see the child's handle.
        char c = x == INVALID_HANDLE_VALUE ? 'n' : 'y';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1); // holds the file until told to end
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the opens below cannot run before the file is held.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(TryOpen(path, 0, 0), 0u) << "an attribute-only open is not refused";
    (void)!::write(toChild[1], "x", 1);
    // The child releases the file only by ending, so it must be waited for before the last open;
    // otherwise that open could still meet the child's handle.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(TryOpen(path, GENERIC_READ, FILE_SHARE_READ), 0u);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

TEST_F(Files, ReadAndWriteGivePartialCountsAndZeroAtTheEnd) {
    HANDLE h = Create(u"C:\\Data\\rw.bin", "hello world");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Goes back to the start, so that the reads do not depend on where writing the content left
    // the position.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    char buf[64] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buf, 5, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "hello");
    // Asks for 64 bytes when 6 are left. That is a success with a smaller count, so callers must
    // use n and not the size they asked for.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), " world");
    // At the end a plain read still returns TRUE; only the count of 0 marks the end of the file.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u) << "end of file";

    OVERLAPPED ov{};
    // The offset in the OVERLAPPED replaces the handle's position. Offset 6 in "hello world" gives
    // "world".
    ov.Offset = 6;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, &ov));
    EXPECT_EQ(std::string(buf, n), "world");
    // Offset 11 equals the file's length. With an OVERLAPPED the end is a failure with
    // ERROR_HANDLE_EOF, unlike the plain read above.
    ov.Offset = 11;
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    // Replaces the first byte only, and leaves the position just after the byte written, at 0 + 1.
    ov.Offset = 0;
    ASSERT_TRUE(WriteFile(h, "J", 1, &n, &ov));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 1u) << "a synchronous handle moves on";
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\rw.bin")), "Jello world");

    // A handle grants only the access it was opened with, whatever the file itself allows; the two
    // reopenings check this in both directions.
    h = CreateFileW(u"C:\\Data\\rw.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
    h = CreateFileW(u"C:\\Data\\rw.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7777), buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, FilePointerAndSizeFollowThe32BitRules) {
    HANDLE h = Create(u"C:\\Data\\big.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 4 GiB + 16 (sparse on the host).
    LONG high = 1;
    // The distance is split in two: high 1 and low 16 make 0x100000000 + 16 = 0x100000010. The
    // call returns the low half and writes the high half back through the pointer.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Moving the position beyond the end does not change the size; this call is what extends the
    // file to it.
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000010LL);
    // Without the high part a position beyond 32 bits fails and stays where it was.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A move of 0 from the current position is a query. Its answer, 1 and 16, shows that the
    // failed call did not move the pointer.
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 16u);
    EXPECT_EQ(high, 1);
    // A position whose low part looks like the failure value.
    high = 0;
    // With a high half given, a low half of -1 is the valid position 0xFFFFFFFF, the same bits as
    // INVALID_SET_FILE_POINTER. Callers can tell the two apart only by the last error, so a
    // success has to set NO_ERROR, and the 99 shows whether it does.
    SetLastError(99);
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // Without a high half the distance is a signed 32-bit number, so this is five bytes before the
    // start, where the -1 above was a large position.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // The failed seek does no lasting harm to the handle: a new position is accepted, and setting
    // the end there shrinks the file from over 4 GiB to 3 bytes.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    CloseHandle(h);
}

TEST_F(Files, FileTimesCountHundredNanosecondsSince1601) {
    HANDLE h = Create(u"C:\\Data\\time.bin", "x");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2020-01-02T03:04:05Z: 1577934245 s after the Unix epoch, which is 116444736000000000 in FILETIME units.
    const uint64_t ticks = 116444736000000000ULL + 1577934245ULL * 10000000ULL;
    // FILETIME takes the low 32 bits first; the cast drops the upper half, which the shift then
    // supplies.
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Only the last-write time is given; a null pointer leaves the creation and access times
    // alone.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME back{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(CompareFileTime(&ft, &back), 0);
    CloseHandle(h);
    struct stat st;
    ASSERT_EQ(::stat(HostOf(u"C:\\Data\\time.bin").c_str(), &st), 0);
    // The host's own modification time must agree, so the value is turned into Unix time and not
    // merely stored for reading back.
    EXPECT_EQ(st.st_mtim.tv_sec, 1577934245);
    EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_UNKNOWN)) << "closed";
}

TEST_F(Files, DeleteFileRespectsSharingAndReadOnly) {
    const std::u16string path = u"C:\\Data\\del.bin";
    MakeFile(path, "x");
    // Shares reading but not deletion, so the delete is refused while this handle is open.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);

    h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr);
    // With deletion shared the call succeeds at once, but the file is removed only when the handle
    // closes.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_TRUE(HostExists(HostOf(path))) << "the name stays while a handle is open";
    CloseHandle(h);
    EXPECT_FALSE(HostExists(HostOf(path)));

    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The file has to be made again, as the deletion above really removed it.
    MakeFile(path, "x");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // DeleteFile does not remove folders; an existing one is reported as access denied, not as
    // missing.
    EXPECT_FALSE(DeleteFileW(u"C:\\Data"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The ".." is resolved first, so this names C:\Data\nothing, and the error is about a missing
    // file in a folder that exists.
    EXPECT_TRUE(DeleteFileA("C:\\Windows\\..\\Data\\nothing") == FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, AttributesAreKeptAndEnforced) {
    const std::u16string path = u"C:\\Data\\attr.bin";
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Only the hidden attribute was asked for; creating a file adds the archive attribute by
    // itself.
    EXPECT_EQ(GetFileAttributesW(path.c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Windows refuses to recreate a hidden file without the hidden attribute.
    EXPECT_EQ(TryOpen(path, GENERIC_WRITE, 0, CREATE_ALWAYS), ERROR_ACCESS_DENIED);

    // Setting attributes replaces the whole set, so hidden and archive are both gone afterwards.
    // Read-only then blocks writing but not reading.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(TryOpen(path, GENERIC_WRITE, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(TryOpen(path, GENERIC_READ, 0), 0u);
    // FILE_ATTRIBUTE_NORMAL stands for having no other attribute. Setting it clears read-only, and
    // writing works again.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(TryOpen(path, GENERIC_WRITE, 0), 0u);

    EXPECT_EQ(GetFileAttributesW(u"c:\\data"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\Data\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here the folder is missing as well, so the error is ERROR_PATH_NOT_FOUND, where a missing
    // name in an existing folder gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesW(u"C:\\None\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, CopyFileKeepsContentAndTimeAndHonoursFailIfExists) {
    MakeFile(u"C:\\Data\\src.bin", "source");
    MakeFile(u"C:\\Data\\dst.bin", "old");
    HANDLE h =
        CreateFileW(u"C:\\Data\\src.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A fixed time in the past, so a copy stamped with the current time could not match it.
    FILETIME ft{0x12345678, 0x01D00000};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);

    // TRUE asks the copy to fail if the target exists, and the old content must survive the
    // refusal.
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\src.bin", u"C:\\Data\\dst.bin", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\dst.bin")), "old");
    ASSERT_TRUE(CopyFileW(u"C:\\Data\\src.bin", u"C:\\Data\\dst.bin", FALSE));
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\dst.bin")), "source");
    h = CreateFileW(u"C:\\Data\\dst.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME back{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    CloseHandle(h);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
    // The last decimal digit is left out, so the times are compared in microseconds: low parts
    // from 305419890 to 305419899 all count as equal to 0x12345678, which is 305419896.
    EXPECT_EQ(back.dwLowDateTime / 10, ft.dwLowDateTime / 10);
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\none.bin", u"C:\\Data\\x.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, MoveFileReplacesOnlyWhenAsked) {
    MakeFile(u"C:\\Data\\a.bin", "A");
    MakeFile(u"C:\\Data\\b.bin", "B");
    // Without the flag an existing target stops the move, and neither file may be changed by the
    // attempt.
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.bin", u"C:\\Data\\b.bin", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\a.bin", u"C:\\Data\\b.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\b.bin")), "A");
    EXPECT_FALSE(HostExists(Machine().Root() + "/c/Data/a.bin"));
    // A change of case only renames.
    ASSERT_TRUE(MoveFileW(u"C:\\Data\\b.bin", u"C:\\Data\\B.BIN"));
    // Both spellings are checked on the host, since the old name staying beside the new one would
    // mean a copy and not a rename.
    EXPECT_TRUE(HostExists(Machine().Root() + "/c/Data/B.BIN"));
    EXPECT_FALSE(HostExists(Machine().Root() + "/c/Data/b.bin"));
    // An open file that does not share deletion cannot be moved.
    HANDLE h =
        CreateFileW(u"C:\\Data\\B.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(MoveFileW(u"C:\\Data\\B.BIN", u"C:\\Data\\c.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    EXPECT_FALSE(MoveFileW(u"C:\\Data\\none", u"C:\\Data\\c.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FoldersAreCreatedAndRemovedWithWindowsErrors) {
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Data", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Such", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The path has 3 + 250 = 253 characters. That is below MAX_PATH but over the lower limit of
    // 248 that Windows sets for new folders, which leaves room for a short file name inside.
    EXPECT_FALSE(CreateDirectoryW((u"C:\\" + std::u16string(250, u'd')).c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    ASSERT_TRUE(CreateDirectoryA("C:\\Data\\Sub", nullptr));
    MakeFile(u"C:\\Data\\Sub\\f.txt");
    // A folder must be empty to be removed, and the call does not delete what it holds. Used on a
    // file, it fails with ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data\\Sub"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data\\Sub\\f.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    ASSERT_TRUE(DeleteFileW(u"C:\\Data\\Sub\\f.txt"));
    // The file inside is gone now, and the path is found although its case differs from the
    // folder's.
    EXPECT_TRUE(RemoveDirectoryW(u"c:\\data\\sub"));
    EXPECT_FALSE(HostExists(Machine().Root() + "/c/Data/Sub"));
}

TEST_F(Files, AnsiNamesGoThroughTheAnsiCodePage) {
    // "日本.txt" in code page 932.
    HANDLE h =
        CreateFileA("C:\\Data\\\x93\xFA\x96\x7B.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // The host name is UTF-8: the bytes 93 FA become E6 97 A5, and 96 7B become E6 9C AC.
    EXPECT_TRUE(HostExists(Machine().Root() + "/c/Data/\xE6\x97\xA5\xE6\x9C\xAC.txt"));
}

TEST_F(Files, AFullDiskCanBePlayed) {
    // The hook is asked with the file's path. A nonzero result makes the write fail with that
    // error, and 0 lets it go ahead.
    winplat::SetWriteFileHook([](const std::u16string& path, DWORD) {
        return path.find(u"full") != std::u16string::npos ? static_cast<DWORD>(ERROR_DISK_FULL) : 0u;
    });
    HANDLE h = Create(u"C:\\Data\\full.bin");
    // Starts at 7, so the 0 checked below must have been written by the failing call.
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
    // The hook is not tied to a handle or to this test, so it is taken out again before later
    // writes meet it.
    winplat::SetWriteFileHook({});
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\full.bin")), "");
}

TEST_F(Files, ShortTransfersCanBePlayed) {
    // The hook caps the bytes of each call: a write takes two of three, a read then moves one, then none.
    std::vector<DWORD> asked;
    // Each request is recorded before the cap is chosen, so asked.size() is the number of the
    // current call. The write is call 1 and gets 2, the first read is call 2 and gets 1, and the
    // next read is call 3 and gets 0.
    winplat::SetFileTransferHook([&](bool write, const std::u16string&, DWORD bytes) -> std::optional<DWORD> {
        asked.push_back(bytes);
        return write ? 2u : asked.size() == 2 ? 1u : 0u;
    });
    HANDLE h = Create(u"C:\\Data\\short.bin");
    DWORD n = 7;
    // A short write still returns TRUE; only the count of 2 tells the caller that "c" was not
    // written.
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 2u);
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\short.bin")), "ab");
    h = CreateFileW(u"C:\\Data\\short.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[4] = {};
    EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(buf[0], 'a');
    // A cap of 0 looks to the caller just like the end of the file, although "b" is still unread.
    EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // Without the hook the next read continues at position 1 and gets the remaining "b". It is no
    // longer recorded, so asked ends at three entries, which hold the sizes requested and not
    // those moved.
    winplat::SetFileTransferHook({});
    EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(buf[0], 'b');
    CloseHandle(h);
    EXPECT_EQ(asked, (std::vector<DWORD>{3, 4, 4}));
}

TEST_F(Files, HandlesAreSharedThroughDuplicateHandle) {
    HANDLE h = Create(u"C:\\Data\\dup.bin");
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(nullptr, h, nullptr, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    // Closing the original must not close the file, as the duplicate still refers to it; the write
    // below goes through the duplicate alone.
    CloseHandle(h);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(dup, "zz", 2, &n, nullptr));
    CloseHandle(dup);
    EXPECT_EQ(ReadHostFile(HostOf(u"C:\\Data\\dup.bin")), "zz");
}

} // namespace
