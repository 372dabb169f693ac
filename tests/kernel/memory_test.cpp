// Global, local and heap memory; the memory query; allocation failure injection.
#include <testkit/fixture.hpp>
#include <winplat/heldmemory.hpp>
#include <winplat/hooks.hpp>

#include <windows.h>

#include <cstring>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exercises the Win32 memory calls: global, local and private heap blocks, the hook that makes an
// allocation fail, and VirtualQuery, the last one checked against mappings made directly with
// mmap, mprotect and munmap. The tests share no fixture, but the last error and the failure hook
// outlive a single call, so the last error is set to 0 before a failure code is checked, and the
// hook is removed by the test that installs it. The mapping tests start with single answers, then
// compare two ways of reading the map, and end with one region that changes between queries.
TEST(Memory, MovableBlocksHaveHandlesThatAreNotPointersAndKeepTheirContents) {
    // 350 * 2 = 700 bytes, hence the loop bound below and 699 as the last valid index.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 350 * 2);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // The handle and the locked address differ, so GlobalLock leads from handle to pointer and
    // GlobalHandle back again.
    EXPECT_NE(static_cast<void*>(p), h);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(GlobalSize(h), 700u);
    EXPECT_EQ(GlobalHandle(p), h);
    p[0] = 0x5A;
    p[699] = 0xA5;
    // GlobalUnlock returns FALSE both on failure and when the count reaches zero; only the last
    // error NO_ERROR tells the second case from the first.
    EXPECT_FALSE(GlobalUnlock(h)) << "the last unlock returns FALSE";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // An unlocked movable block may move, so the address is fetched again instead of reusing p;
    // the two marker bytes must survive.
    auto* q = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(q[0], 0x5A);
    EXPECT_EQ(q[699], 0xA5);
    // The first lock was undone, so only the lock just taken counts.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    GlobalUnlock(h);

    // Growing from 700 to 1000 bytes keeps the old content and zeroes the added part: index 699
    // still holds its marker and 999 reads 0.
    h = GlobalReAlloc(h, 1000, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(h, nullptr);
    q = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(q[699], 0xA5);
    EXPECT_EQ(q[999], 0);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(Memory, FixedBlocksAreTheirOwnHandles) {
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    ASSERT_NE(h, nullptr);
    // GPTR asks for a fixed, zeroed block, whose lock is the address itself and equals the handle.
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalFree(h), nullptr);

    HLOCAL l = LocalAlloc(LPTR, 8);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(l)[7], 0);
    EXPECT_EQ(LocalFree(l), nullptr);

    // The address of a stack variable belongs to no block. Success would return null, so getting
    // the argument back is the sign of failure.
    int notABlock = 0;
    SetLastError(0);
    EXPECT_EQ(GlobalFree(&notABlock), &notABlock) << "a failed free returns the handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Memory, PrivateHeapsFreeTheirBlocksTogether) {
    HANDLE heap = HeapCreate(0, 129664, 0);
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[63], 0);
    EXPECT_EQ(HeapSize(heap, 0, p), 64u);
    // Growing from 64 to 128 bytes may move the block, so p is replaced; the zero flag covers the
    // added bytes up to index 127.
    p = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 128));
    EXPECT_EQ(p[127], 0);
    HeapAlloc(heap, 0, 10); // left for HeapDestroy
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, reinterpret_cast<void*>(16)));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap())) << "the process heap lives as long as the process";
}

TEST(Memory, InjectedAllocationFailure) {
    // The hook receives the name of the call and the size; returning true makes that allocation
    // fail. This one looks at the name alone.
    winplat::SetAllocationFailureHook(
        [](const char* api, size_t) { return std::string(api) == "GlobalAlloc"; });
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    HLOCAL l = LocalAlloc(LPTR, 10);
    EXPECT_NE(l, nullptr) << "only the named call fails";
    LocalFree(l);
    // An empty hook ends the injection. Without this, GlobalAlloc would go on failing here and in
    // tests that run later in the same process.
    winplat::SetAllocationFailureHook({});
    HGLOBAL h = GlobalAlloc(GHND, 10);
    EXPECT_NE(h, nullptr);
    GlobalFree(h);
}

TEST(Memory, VirtualQueryTellsReadableFromUnmapped) {
    auto* block = static_cast<char*>(std::malloc(32));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 32);
    MEMORY_BASIC_INFORMATION mbi;
    // VirtualQuery returns the number of bytes it wrote, so a full answer equals the size of the
    // structure and 0 means failure.
    ASSERT_EQ(VirtualQuery(block, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_TRUE(mbi.Protect & (PAGE_READWRITE | PAGE_READONLY));
    EXPECT_GE(mbi.RegionSize, 1u);
    std::free(block);

    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    ASSERT_EQ(VirtualQuery(page, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_NOACCESS));
    // The page is mapped but has no access rights: the query still answers, while the read probe
    // returns TRUE for an unreadable address.
    EXPECT_TRUE(IsBadReadPtr(page, 1));
    munmap(page, 4096);
    ASSERT_EQ(VirtualQuery(page, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_TRUE(mbi.State == MEM_FREE || mbi.Protect == PAGE_NOACCESS);
    // Ten bytes cannot hold the structure, so the query must fail instead of writing a part of it.
    EXPECT_EQ(VirtualQuery(page, &mbi, 10), 0u);
}

// The kernel's query of one mapping and the text of the whole map tell the same of every kind of address:
// code, stack, heap, pages of each protection and a hole where a mapping was.
TEST(Memory, VirtualQueryReadsOneMappingAsTheWholeMapTellsIt) {
    // The four pages become read-write, read-only, no access and a hole, in that order; the calls
    // below split the one mapping.
    auto* pages = static_cast<char*>(
        mmap(nullptr, 4 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_READ), 0);
    ASSERT_EQ(mprotect(pages + 2 * 4096, 4096, PROT_NONE), 0);
    ASSERT_EQ(munmap(pages + 3 * 4096, 4096), 0);
    int onStack = 0;
    auto* onHeap = static_cast<char*>(std::malloc(64));
    const void* code = reinterpret_cast<const void*>(&VirtualQuery);
    // Offsets such as 100 and 2 * 4096 + 17 = 8209 fall inside a page, so addresses off a page
    // boundary are compared too.
    const void* addresses[] = {
        pages,  pages + 100, pages + 4096, pages + 2 * 4096 + 17, pages + 3 * 4096, &onStack,
        onHeap, code,        nullptr};
    uintptr_t s1, e1, n1, s2, e2, n2;
    DWORD p1, p2;
    // A first call with true finds out whether the kernel supports the single-mapping query. The
    // skip leaves the function at once, so heap and pages are released before it; the fourth page
    // is already gone.
    if (!winplat::MemoryRegionForTest(pages, true, s1, e1, p1, n1)) {
        std::free(onHeap);
        munmap(pages, 3 * 4096);
        GTEST_SKIP() << "the kernel does not answer queries of one mapping";
    }
    // The flag chooses the source, true for the query of one mapping and false for the whole map;
    // all four outputs must agree.
    for (const void* a : addresses) {
        ASSERT_TRUE(winplat::MemoryRegionForTest(a, true, s1, e1, p1, n1)) << a;
        ASSERT_TRUE(winplat::MemoryRegionForTest(a, false, s2, e2, p2, n2)) << a;
        EXPECT_EQ(s1, s2) << a;
        EXPECT_EQ(e1, e2) << a;
        EXPECT_EQ(p1, p2) << a;
        EXPECT_EQ(n1, n2) << a;
    }
    MEMORY_BASIC_INFORMATION mbi;
    // Eight bytes into the second page the region is just 4096 bytes long, because the page after
    // it has another protection.
    ASSERT_EQ(VirtualQuery(pages + 4096 + 8, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(mbi.RegionSize, 4096u);
    ASSERT_EQ(VirtualQuery(code, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(mbi.Type, static_cast<DWORD>(MEM_IMAGE));
    // A child made by fork reads its own map, not its parent's: a page only the child maps is there.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs none of the test runner's remaining work, and its
    // exit code 0 or 1 carries the result to the parent.
    if (child == 0) {
        void* own = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        MEMORY_BASIC_INFORMATION m;
        _exit(own != MAP_FAILED && VirtualQuery(own, &m, sizeof m) == sizeof m && m.State == MEM_COMMIT &&
                      m.Protect == PAGE_READONLY
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::free(onHeap);
    munmap(pages, 3 * 4096);
}

// Each query sees the mappings of its moment: a region mapped, protected anew or unmapped after earlier
// queries is answered as it is now.
TEST(Memory, VirtualQuerySeesMappingsAsTheyChange) {
    {
        MEMORY_BASIC_INFORMATION mbi;
        // Earlier answers about other memory must not hide what follows.
        int onStack = 0;
        ASSERT_EQ(VirtualQuery(&onStack, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
        static const char kText[] = "constant";
        ASSERT_EQ(VirtualQuery(kText, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READONLY));
        EXPECT_EQ(mbi.Type, static_cast<DWORD>(MEM_IMAGE));

        // The region takes 4 * 4096 = 16384 bytes; with a guard page at each end the mapping is
        // 24576 bytes long.
        const size_t size = 4 * 4096;
        // Three pages reserved with a guard page mapped either side, so no neighbour merges with them.
        auto* area =
            static_cast<char*>(mmap(nullptr, size + 2 * 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(area, MAP_FAILED);
        char* region = area + 4096;
        ASSERT_EQ(VirtualQuery(region + 5, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        EXPECT_TRUE(IsBadReadPtr(region, 1));

        ASSERT_EQ(mprotect(region, size, PROT_READ | PROT_WRITE), 0);
        // The address is rounded down to its page for BaseAddress, while AllocationBase stays at
        // the start of the region. What remains from that page on is 16384 - 4096 = 12288 bytes.
        ASSERT_EQ(VirtualQuery(region + 4096 + 5, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
        EXPECT_EQ(mbi.Type, static_cast<DWORD>(MEM_PRIVATE));
        EXPECT_EQ(mbi.BaseAddress, region + 4096);
        EXPECT_EQ(mbi.AllocationBase, region);
        EXPECT_EQ(mbi.RegionSize, size - 4096);
        EXPECT_FALSE(IsBadWritePtr(region, size));

        ASSERT_EQ(mprotect(region, size, PROT_READ), 0);
        ASSERT_EQ(VirtualQuery(region, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READONLY));
        // The probes return TRUE for bad access, so a read-only region fails the write probe and
        // passes the read probe.
        EXPECT_TRUE(IsBadWritePtr(region, 1));
        EXPECT_FALSE(IsBadReadPtr(region, size));

        // Unmapped: free up to the next mapping, which is the guard page above it.
        ASSERT_EQ(munmap(region, size), 0);
        ASSERT_EQ(VirtualQuery(region + 4096, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_FREE));
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        // A free range is reported from the queried page onwards, not from where the hole begins.
        EXPECT_EQ(mbi.BaseAddress, region + 4096);
        EXPECT_EQ(mbi.RegionSize, size - 4096);
        EXPECT_TRUE(IsBadReadPtr(region, 1));

        // Mapped anew at the same place: seen again.
        void* again =
            mmap(region, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        // MAP_FIXED puts the new mapping at the address that was just reported free, so an
        // outdated answer would show.
        ASSERT_EQ(again, static_cast<void*>(region));
        ASSERT_EQ(VirtualQuery(region + 2 * 4096, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
        // One call over the whole area removes the region together with both guard pages.
        munmap(area, size + 2 * 4096);
    }
}

// A block the layer holds is answered from its record: read-write over the pages it covers, and only those
// (a range reaching past them is checked with the kernel); once released, the kernel answers again.
TEST(Memory, HeldBlocksAreAnsweredFromTheirRecordOnlyWhileHeld) {
    auto* pages = static_cast<char*>(
        mmap(nullptr, 3 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // The third page is kept mapped but closed to every access, so that no mapping made meanwhile
    // (the allocator's own) can take its place.
    ASSERT_EQ(mprotect(pages + 2 * 4096, 4096, PROT_NONE), 0);
    const size_t before = winplat::HeldMemoryCount();
    winplat::HoldMemory(pages + 100, 4096); // reaches into the second page
    EXPECT_EQ(winplat::HeldMemoryCount(), before + 1);
    MEMORY_BASIC_INFORMATION mbi;
    for (const char* at : {pages + 100, pages + 4096, pages + 4096 + 99}) {
        ASSERT_EQ(VirtualQuery(at, &mbi, sizeof mbi), sizeof mbi);
        EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
        EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
        EXPECT_EQ(mbi.Type, static_cast<DWORD>(MEM_PRIVATE));
        EXPECT_EQ(mbi.AllocationBase, pages);
        EXPECT_EQ(static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize, pages + 2 * 4096);
    }
    uintptr_t start = 0, end = 0;
    EXPECT_TRUE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(pages + 4196 - 1), start, end));
    EXPECT_FALSE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(pages + 4196), start, end));
    EXPECT_FALSE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(pages + 99), start, end));
    EXPECT_FALSE(IsBadReadPtr(pages + 100, 4096));
    EXPECT_TRUE(IsBadReadPtr(pages + 100, 2 * 4096)); // the third page cannot be read

    winplat::ReleaseMemory(pages + 100);
    EXPECT_EQ(winplat::HeldMemoryCount(), before);
    ASSERT_EQ(mprotect(pages, 2 * 4096, PROT_READ), 0);
    ASSERT_EQ(VirtualQuery(pages + 100, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READONLY));
    EXPECT_TRUE(IsBadWritePtr(pages + 100, 1));
    munmap(pages, 3 * 4096);
}

} // namespace
