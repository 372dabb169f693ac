// Sections of the paging file shared by name between processes of the emulated machine.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exercises named and unnamed sections backed by the paging file: creating, opening, mapping and
// unmapping them. The first test writes through one view and reads through another, then lets a
// forked child open the block by name and write back. The second makes requests that must be
// refused, checking the last error straight after each.
class Section : public testkit::MachineTest {};

TEST_F(Section, NamedSectionIsOneBlockForEveryHandleAndProcess) {
    HANDLE a =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 5000, u"Local\\wdrx7t-block");
    ASSERT_NE(a, nullptr);
    // Success also sets the last error, which is how a new section is told from an existing one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    auto* pa = static_cast<BYTE*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(pa, nullptr);
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(pa[i], 0) << i; // starts zeroed
    std::memcpy(pa, "first", 6);
    // The name exists, so the requested 64 bytes are ignored and the section keeps its 5000.
    HANDLE b =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Local\\wdrx7t-block");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    auto* pb = static_cast<BYTE*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 5000)); // the first size holds
    ASSERT_NE(pb, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(pb), "first");
    pid_t child = fork();
    if (child == 0) {
        HANDLE c = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Local\\wdrx7t-block");
        auto* pc = c ? static_cast<BYTE*>(MapViewOfFile(c, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        bool ok = pc && std::strcmp(reinterpret_cast<char*>(pc), "first") == 0;
        if (pc)
            std::memcpy(pc + 4990, "child", 6);
        // The child reports by exit code, and _exit keeps it from running the parent's remaining
        // tests and exit handlers.
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    // Waiting makes sure the child's write is finished before pa is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(pa + 4990), "child");
    EXPECT_TRUE(UnmapViewOfFile(pa));
    EXPECT_TRUE(UnmapViewOfFile(pb));
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(pa));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(Section, BadRequestsFailWithTheirErrors) {
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\wdrx7t-none"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, u"x"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // 70000 bytes reach past 65536, so the aligned offset used for tail leaves 4464 bytes to map.
    HANDLE ro = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 70000, nullptr);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // 4096 is a page boundary but not a multiple of the 64 KiB allocation granularity.
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MAPPED_ALIGNMENT));
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 70001), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    void* tail = MapViewOfFile(ro, FILE_MAP_READ, 0, 65536, 0);
    EXPECT_NE(tail, nullptr);
    EXPECT_TRUE(UnmapViewOfFile(tail));
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(ro);
}

} // namespace
