// Global and local memory with real movable handles, private heaps and the memory query.
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <winplat/heldmemory.hpp>
#include <winplat/hooks.hpp>
#include <winplat/memory.hpp>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace winplat {
namespace {
std::mutex g_hookMutex;
// Empty until a hook is set, in which case no allocation is made to fail.
AllocationFailureHook g_hook;
} // namespace

void AdviseLargeBlock(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (block == nullptr || size < 2 * kHuge)
        return;
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void SetAllocationFailureHook(AllocationFailureHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

// The hook runs with g_hookMutex held, and MemReAlloc and HeapReAlloc also hold their block lock
// while asking. A hook must therefore not call back into the allocation functions or replace
// itself, or it would deadlock.
bool ShouldFailAllocation(const char* api, size_t bytes) {
    std::lock_guard lock(g_hookMutex);
    return g_hook && g_hook(api, bytes);
}

namespace {
struct Held {
    std::mutex mutex;
    std::map<uintptr_t, uintptr_t> blocks; // start -> one past the end
};
Held& HeldBlocks() {
    static auto* held = new Held();
    return *held;
}
} // namespace

void HoldMemory(const void* block, size_t size) {
    if (block == nullptr || size == 0)
        return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    Held& h = HeldBlocks();
    std::lock_guard lock(h.mutex);
    h.blocks[start] = start + size;
}

void ReleaseMemory(const void* block) {
    if (block == nullptr)
        return;
    Held& h = HeldBlocks();
    std::lock_guard lock(h.mutex);
    h.blocks.erase(reinterpret_cast<uintptr_t>(block));
}

bool HeldMemoryAt(uintptr_t address, uintptr_t& start, uintptr_t& end) {
    Held& h = HeldBlocks();
    std::lock_guard lock(h.mutex);
    auto it = h.blocks.upper_bound(address);
    if (it == h.blocks.begin())
        return false;
    --it;
    if (address >= it->second)
        return false;
    start = it->first;
    end = it->second;
    return true;
}

size_t HeldMemoryCount() {
    Held& h = HeldBlocks();
    std::lock_guard lock(h.mutex);
    return h.blocks.size();
}

} // namespace winplat

namespace {

// One block of global or local memory. A fixed block's handle is its data pointer; a movable block's
// handle is the address of its record, which is never the data pointer.
struct Block {
    void* data = nullptr;
    // The size the caller asked for, which may be 0 although AllocData then reserves one byte.
    SIZE_T size = 0;
    UINT flags = 0;
    // Counts locks of movable blocks; it stays 0 for fixed ones.
    UINT lockCount = 0;
    bool movable = false;
};

// Two indexes over the same records: byHandle serves calls that take a handle, byData serves
// MemHandle. Each live block is in both, so a change must update both under the mutex. For a fixed
// block the two keys are equal.
struct BlockTable {
    std::mutex mutex;
    std::unordered_map<void*, Block*> byHandle;
    std::unordered_map<void*, Block*> byData;
};

// Allocated once and left in place, so that global destructors running at exit can still free
// their blocks.
BlockTable& Blocks() {
    static auto* table = new BlockTable();
    return *table;
}

void* AllocData(SIZE_T bytes, bool zero) {
    // A request for 0 bytes becomes 1, so success gives a distinct non-null pointer and null can
    // mean failure alone.
    SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// Shared by GlobalAlloc and LocalAlloc, whose handles live in one table and can be passed to
// either family. The api name is there for the failure hook, which can tell the two apart.
HGLOBAL MemAlloc(const char* api, UINT flags, SIZE_T bytes) {
    if (winplat::ShouldFailAllocation(api, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = AllocData(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new Block{data, bytes, flags, 0, (flags & GMEM_MOVEABLE) != 0};
    // A movable block hands out its record's address, which stays the same when MemReAlloc moves
    // the data; a fixed block hands out the data itself.
    void* handle = block->movable ? static_cast<void*>(block) : data;
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    t.byHandle[handle] = block;
    t.byData[data] = block;
    return handle;
}

// The caller must already hold the table's mutex, which isn't recursive, and must keep it while
// using the returned record, since MemFree may delete that record once the lock is released.
Block* Find(HGLOBAL h) {
    auto& t = Blocks();
    auto it = t.byHandle.find(h);
    return it == t.byHandle.end() ? nullptr : it->second;
}

LPVOID MemLock(HGLOBAL h) {
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    Block* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The count stops at GMEM_LOCKCOUNT, so it fits the bits GlobalFlags reports it in. A fixed
    // block isn't counted and simply gives its data pointer.
    if (b->movable && b->lockCount < GMEM_LOCKCOUNT)
        ++b->lockCount;
    return b->data;
}

BOOL MemUnlock(HGLOBAL h) {
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    Block* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!b->movable) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (b->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --b->lockCount;
    // FALSE covers both the last unlock and an error; NO_ERROR set here is how a caller tells them
    // apart. After two locks, the first unlock returns TRUE and the second returns FALSE with
    // NO_ERROR.
    if (b->lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

// Returns null on success and the handle itself on failure. The lock count isn't consulted, so a
// locked block is freed too.
HGLOBAL MemFree(HGLOBAL h) {
    if (!h)
        return nullptr;
    Block* b;
    {
        auto& t = Blocks();
        std::lock_guard lock(t.mutex);
        b = Find(h);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return h;
        }
        // Both entries go before the memory does. Freed first, the address could be given to
        // another thread's MemAlloc, and these erases would then remove the new block's entries.
        t.byHandle.erase(h);
        t.byData.erase(b->data);
    }
    std::free(b->data);
    delete b;
    return nullptr;
}

SIZE_T MemSize(HGLOBAL h) {
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    Block* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

// Finds the handle from the start of the data; a pointer into the middle of a block isn't a key in
// byData and fails.
HGLOBAL MemHandle(LPCVOID p) {
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    auto it = t.byData.find(const_cast<void*>(p));
    if (it == t.byData.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block* b = it->second;
    return b->movable ? static_cast<void*>(b) : b->data;
}

// The table stays locked from the lookup to the last index update. realloc may release the old
// address, and another thread that receives it in MemAlloc has to wait at the mutex until the old
// entries are gone.
HGLOBAL MemReAlloc(const char* api, HGLOBAL h, SIZE_T bytes, UINT flags) {
    auto& t = Blocks();
    std::unique_lock lock(t.mutex);
    Block* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // With GMEM_MODIFY the size is ignored and just the discardable bits change; the data stays as
    // it is.
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return h;
    }
    // A fixed block, or a locked movable one, may only move when the caller allows it.
    bool mayMove = b->movable ? (b->lockCount == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE);
    // Refusal to move blocks growth alone. A fixed block of 100 bytes without GMEM_MOVEABLE can't
    // become 200 but may become 50. The hook isn't asked when growth has already been refused.
    if ((!mayMove && bytes > b->size) || winplat::ShouldFailAllocation(api, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = std::realloc(b->data, bytes ? bytes : 1);
    // A failed realloc leaves the old data valid, and the record and both indexes still describe
    // it.
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears just the added tail: growing from 16 to 40 bytes zeroes bytes 16 to 39. This must
    // come before b->size is overwritten.
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
        std::memset(static_cast<BYTE*>(data) + b->size, 0, bytes - b->size);
    t.byData.erase(b->data);
    if (!b->movable)
        t.byHandle.erase(h);
    b->data = data;
    b->size = bytes;
    t.byData[data] = b;
    // A fixed block's handle is its data pointer, so it is filed again under the new address and
    // the caller must go on with the returned value. A movable block keeps its handle.
    if (!b->movable) {
        t.byHandle[data] = b;
        return data;
    }
    return h;
}

// A private heap: the blocks it handed out, freed together when it is destroyed.
struct Heap {
    std::mutex mutex;
    // Maps each block to its requested size, which HeapSize returns and HeapReAlloc uses to find
    // the added tail.
    std::unordered_map<void*, SIZE_T> blocks;
};

std::mutex g_heapsMutex;
// The set of live heaps, each under its own address as handle. A handle is looked up here before
// it is used as a pointer, so an unknown value is refused without being dereferenced.
std::unordered_map<HANDLE, Heap*>& Heaps() {
    static auto* heaps = new std::unordered_map<HANDLE, Heap*>();
    return *heaps;
}

HANDLE NewHeap() {
    auto* heap = new Heap();
    std::lock_guard lock(g_heapsMutex);
    Heaps()[heap] = heap;
    return heap;
}

// Releases g_heapsMutex before returning, so callers take the heap's own mutex without holding
// both. The caller must not let the heap be destroyed while it uses the pointer.
Heap* FindHeap(HANDLE h) {
    std::lock_guard lock(g_heapsMutex);
    auto it = Heaps().find(h);
    return it == Heaps().end() ? nullptr : it->second;
}

} // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return MemAlloc("GlobalAlloc", uFlags, dwBytes);
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return MemReAlloc("GlobalReAlloc", hMem, dwBytes, uFlags);
}
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    return MemSize(hMem);
}
UINT WINAPI GlobalFlags(HGLOBAL hMem) {
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    // Packs two values into one result: the discardable bits and, in the low byte, the lock count.
    // A discardable block locked twice gives GMEM_DISCARDABLE | 2.
    return (b->flags & GMEM_DISCARDABLE) | b->lockCount;
}
LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    return MemLock(hMem);
}
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    return MemUnlock(hMem);
}
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    return MemHandle(pMem);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    return MemFree(hMem);
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return MemAlloc("LocalAlloc", uFlags, uBytes);
}
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    return MemReAlloc("LocalReAlloc", hMem, uBytes, uFlags);
}
LPVOID WINAPI LocalLock(HLOCAL hMem) {
    return MemLock(hMem);
}
BOOL WINAPI LocalUnlock(HLOCAL hMem) {
    return MemUnlock(hMem);
}
SIZE_T WINAPI LocalSize(HLOCAL hMem) {
    return MemSize(hMem);
}
HLOCAL WINAPI LocalHandle(LPCVOID pMem) {
    return MemHandle(pMem);
}
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    return MemFree(hMem);
}

// The options and both sizes are ignored: blocks come from malloc one by one, so a heap has no
// reserve and no upper limit.
HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
    if (winplat::ShouldFailAllocation("HeapCreate", 0)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return NewHeap();
}

HANDLE WINAPI GetProcessHeap(void) {
    // Made on the first call; the static's initialization ensures that threads calling at once
    // share one heap.
    static HANDLE process = NewHeap();
    return process;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
    Heap* heap;
    // Fetched before g_heapsMutex is taken, because the first GetProcessHeap call runs NewHeap,
    // which locks that same mutex.
    HANDLE processHeap = GetProcessHeap();
    {
        std::lock_guard lock(g_heapsMutex);
        auto it = Heaps().find(hHeap);
        if (it == Heaps().end() || hHeap == processHeap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        heap = it->second;
        Heaps().erase(it);
    }
    // The heap has left the table, so new lookups fail by now. Blocks the caller never freed are
    // released here.
    for (auto& [p, size] : heap->blocks)
        std::free(p);
    delete heap;
    return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (winplat::ShouldFailAllocation("HeapAlloc", dwBytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = AllocData(dwBytes, dwFlags & HEAP_ZERO_MEMORY);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(heap->mutex);
    heap->blocks[p] = dwBytes;
    return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Held across realloc for the same reason as in MemReAlloc: the old address may be reused by a
    // HeapAlloc in another thread before its entry is erased.
    std::lock_guard lock(heap->mutex);
    auto it = heap->blocks.find(lpMem);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T old = it->second;
    // Shrinking passes the in-place flag; growth under it is refused outright, without trying
    // whether the block could be extended where it is.
    if (((dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) && dwBytes > old) ||
        winplat::ShouldFailAllocation("HeapReAlloc", dwBytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = std::realloc(lpMem, dwBytes ? dwBytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old)
        std::memset(static_cast<BYTE*>(p) + old, 0, dwBytes - old);
    heap->blocks.erase(it);
    heap->blocks[p] = dwBytes;
    return p;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
    // Freeing null succeeds before the heap handle is even looked at.
    if (!lpMem)
        return TRUE;
    Heap* heap = FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(heap->mutex);
        // The erase doubles as the ownership test: a pointer this heap did not hand out, or one
        // already freed, erases nothing and fails before reaching free.
        if (heap->blocks.erase(lpMem) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::free(lpMem);
    return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
    Heap* heap = FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Failure is the largest SIZE_T, because 0 is a valid size for a block allocated with 0
        // bytes.
        return static_cast<SIZE_T>(-1);
    }
    std::lock_guard lock(heap->mutex);
    auto it = heap->blocks.find(const_cast<void*>(lpMem));
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return it->second;
}

} // extern "C"

namespace {

// The region of the process's address space at an address, as the kernel's map of it tells.
struct Region {
    bool found = false; // the address lies in a mapping
    uintptr_t start = 0, end = 0;
    bool r = false, w = false, x = false, file = false;
    uintptr_t nextStart = 0; // not found: where the next mapping starts (0: none)
};

// Execute is tested first, then write, then read. "r-x" gives PAGE_EXECUTE_READ and "rw-" gives
// PAGE_READWRITE. Windows has no write-only protection, so a writable mapping is reported as
// readable too.
DWORD ProtectOf(const Region& m) {
    return !m.r && !m.w && !m.x ? PAGE_NOACCESS
           : m.x                ? (m.w   ? PAGE_EXECUTE_READWRITE
                                   : m.r ? PAGE_EXECUTE_READ
                                         : PAGE_EXECUTE)
           : m.w                ? PAGE_READWRITE
                                : PAGE_READONLY;
}

// The kernel's query of one mapping by address (an ioctl on /proc/self/maps, Linux 6.11 and later): the
// mapping itself instead of the text of every mapping. Laid out as the kernel's interface defines it.
struct MapQuery {
    // The caller fills in the structure's own size, the flags and the address; the kernel writes
    // the rest. The field order and widths are part of the interface, and the structure's size is
    // also encoded in kMapQuery, so a changed field changes the request number.
    uint64_t size;
    uint64_t queryFlags;
    uint64_t queryAddr;
    uint64_t vmaStart;
    uint64_t vmaEnd;
    uint64_t vmaFlags;
    uint64_t vmaPageSize;
    uint64_t vmaOffset;
    uint64_t inode;
    uint32_t devMajor;
    uint32_t devMinor;
    // Left at 0, as is buildIdSize, so the kernel returns neither name nor build id and needs no
    // buffers for them.
    uint32_t vmaNameSize;
    uint32_t buildIdSize;
    uint64_t vmaNameAddr;
    uint64_t buildIdAddr;
};
constexpr uint64_t kVmaReadable = 0x01, kVmaWritable = 0x02, kVmaExecutable = 0x04;
// Asks for the mapping that covers the address or, failing that, the next one above it. That lets
// one query also tell how far a free gap reaches.
constexpr uint64_t kCoveringOrNext = 0x10;
constexpr unsigned long kMapQuery = _IOWR('f', 17, MapQuery);

// The open map file for queries; -1 when the kernel cannot answer them (the text is read instead), -2 before
// the first query. The file answers for the process that opened it: a child made by fork opens its own.
std::atomic<int> g_mapsFd{-2};

// Runs in the child after fork. Resetting to -2 makes the child's next query open its own map
// file; the inherited descriptor would still describe the parent. Closing it here affects just the
// child's copy.
void ForgetMapsInChild() {
    int fd = g_mapsFd.exchange(-2);
    if (fd >= 0)
        ::close(fd);
}

// Opens the map file once and tries a query on it, caching -1 when either step fails so that later
// calls go straight to the text.
int QueryFd() {
    int fd = g_mapsFd.load(std::memory_order_acquire);
    if (fd != -2)
        return fd;
    static std::once_flag registered;
    // Registered before the descriptor is published, so a later fork finds the handler in place.
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, ForgetMapsInChild); });
    int f = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (f >= 0) {
        MapQuery q{};
        q.size = sizeof q;
        q.queryFlags = kCoveringOrNext;
        // The probe asks about its own stack variable, an address sure to be mapped, so a failure
        // means that the query itself doesn't work.
        q.queryAddr = reinterpret_cast<uintptr_t>(&q);
        if (::ioctl(f, kMapQuery, &q) != 0) {
            ::close(f);
            f = -1;
        }
    }
    int expected = -2;
    // Threads may get here together, but one descriptor is kept. A loser closes its own and
    // returns the winner's value, which the failed exchange has stored in expected.
    if (!g_mapsFd.compare_exchange_strong(expected, f)) {
        if (f >= 0)
            ::close(f); // another thread opened it first
        return expected;
    }
    return f;
}

// False means that the kernel could not answer and the caller should read the text. True with
// found unset is a real answer: the address is free, and nextStart tells where the gap ends, or is
// 0 if nothing lies above.
bool QueryRegion(uintptr_t addr, Region& out) {
    int fd = QueryFd();
    if (fd < 0)
        return false;
    MapQuery q{};
    q.size = sizeof q;
    q.queryFlags = kCoveringOrNext;
    q.queryAddr = addr;
    out = Region{};
    if (::ioctl(fd, kMapQuery, &q) != 0)
        return errno == ENOENT; // no mapping at or above the address
    // The kernel gave the next mapping instead of a covering one, so the address lies in a gap
    // before it.
    if (q.vmaStart > addr) {
        out.nextStart = q.vmaStart;
        return true;
    }
    out.found = true;
    out.start = q.vmaStart;
    out.end = q.vmaEnd;
    out.r = q.vmaFlags & kVmaReadable;
    out.w = q.vmaFlags & kVmaWritable;
    out.x = q.vmaFlags & kVmaExecutable;
    out.file = q.inode != 0;
    return true;
}

// The same from the text of /proc/self/maps.
Region ReadRegion(uintptr_t addr) {
    Region m;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return m;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0, end = 0, inode = 0, offset = 0;
        char perms[8] = {0}, dev[16] = {0};
        // The range and the permissions are required; a line without them is skipped, while a
        // missing inode just leaves it 0.
        if (std::sscanf(line, "%llx-%llx %7s %llx %15s %llu", &start, &end, perms, &offset, dev, &inode) < 3)
            continue;
        // The end is exclusive: for "1000-3000 r-xp", address 2000 matches and 3000 doesn't.
        if (addr >= start && addr < end) {
            m.found = true;
            m.start = start;
            m.end = end;
            m.r = perms[0] == 'r';
            m.w = perms[1] == 'w';
            m.x = perms[2] == 'x';
            m.file = inode != 0;
            break;
        }
        // Mappings are listed by rising address, so the first one ending above an uncovered
        // address also starts above it and bounds the gap.
        if (end > addr && !m.nextStart)
            m.nextStart = start;
    }
    std::fclose(maps);
    return m;
}

} // namespace

namespace winplat {
// Both ways of reading the map, for the tests that hold one against the other: false when `query` is asked
// for and the kernel cannot answer.
bool MemoryRegionForTest(const void* address, bool query, uintptr_t& start, uintptr_t& end, DWORD& protect,
                         uintptr_t& nextStart) {
    Region m;
    uintptr_t addr = reinterpret_cast<uintptr_t>(address);
    if (query) {
        if (!QueryRegion(addr, m))
            return false;
    } else {
        m = ReadRegion(addr);
    }
    // Values that don't apply are set to 0, so results from the two readers can be compared field
    // by field. A mapping without access still differs from a free address, as its protection is
    // PAGE_NOACCESS and not 0.
    start = m.found ? m.start : 0;
    end = m.found ? m.end : 0;
    protect = m.found ? ProtectOf(m) : 0;
    nextStart = m.found ? 0 : m.nextStart;
    return true;
}
} // namespace winplat

extern "C" {

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
    if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const uintptr_t page = 4096;
    uintptr_t addr = reinterpret_cast<uintptr_t>(lpAddress);
    std::memset(lpBuffer, 0, sizeof *lpBuffer);
    // A block the layer holds is mapped read-write for as long as it is held: the pages it covers are
    // answered without the kernel (its first page stands for the allocation's base).
    uintptr_t heldStart = 0, heldEnd = 0;
    if (winplat::HeldMemoryAt(addr, heldStart, heldEnd)) {
        const uintptr_t base = addr & ~(page - 1);
        lpBuffer->BaseAddress = reinterpret_cast<PVOID>(base);
        lpBuffer->AllocationBase = reinterpret_cast<PVOID>(heldStart & ~(page - 1));
        lpBuffer->AllocationProtect = PAGE_READWRITE;
        lpBuffer->RegionSize = ((heldEnd + page - 1) & ~(page - 1)) - base;
        lpBuffer->State = MEM_COMMIT;
        lpBuffer->Protect = PAGE_READWRITE;
        lpBuffer->Type = MEM_PRIVATE;
        return sizeof(MEMORY_BASIC_INFORMATION);
    }
    Region m;
    if (!QueryRegion(addr, m))
        m = ReadRegion(addr);
    if (m.found) {
        DWORD protect = ProtectOf(m);
        lpBuffer->BaseAddress = reinterpret_cast<PVOID>(addr & ~(page - 1));
        lpBuffer->AllocationBase = reinterpret_cast<PVOID>(m.start);
        lpBuffer->AllocationProtect = protect;
        lpBuffer->RegionSize = m.end - (addr & ~(page - 1));
        lpBuffer->State = MEM_COMMIT;
        lpBuffer->Protect = protect;
        lpBuffer->Type = m.file ? MEM_IMAGE : MEM_PRIVATE;
    } else {
        uintptr_t base = addr & ~(page - 1);
        lpBuffer->BaseAddress = reinterpret_cast<PVOID>(base);
        lpBuffer->RegionSize = m.nextStart > base ? m.nextStart - base : page;
        lpBuffer->State = MEM_FREE;
        lpBuffer->Protect = PAGE_NOACCESS;
    }
    return sizeof(MEMORY_BASIC_INFORMATION);
}

// Walks the range region by region, since neighbouring mappings may differ in protection. For 0x20
// bytes at 0x1ff0 the end is 0x2010: if the first region stops at 0x2000, the next one must allow
// the access as well. An empty range passes, even at null.
static bool RangeHas(const void* lp, UINT_PTR ucb, bool write) {
    if (ucb == 0)
        return true;
    if (!lp)
        return false;
    uintptr_t p = reinterpret_cast<uintptr_t>(lp), end = p + ucb;
    while (p < end) {
        MEMORY_BASIC_INFORMATION mbi;
        VirtualQuery(reinterpret_cast<LPCVOID>(p), &mbi, sizeof mbi);
        if (mbi.State != MEM_COMMIT)
            return false;
        // PAGE_EXECUTE is missing from the read set because it grants execution without reading.
        DWORD ok = write ? (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)
                         : (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
        if (!(mbi.Protect & ok))
            return false;
        // Continues at the region's end, which lies above p, so each pass makes progress.
        p = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
    }
    return true;
}

BOOL WINAPI IsBadReadPtr(const void* lp, UINT_PTR ucb) {
    return !RangeHas(lp, ucb, false);
}
BOOL WINAPI IsBadWritePtr(LPVOID lp, UINT_PTR ucb) {
    return !RangeHas(lp, ucb, true);
}

} // extern "C"

namespace winplat {

// Adds the global and local blocks to those of every live heap, the process heap included. The
// block table is unlocked before the heaps are counted, so the sum is exact just while no other
// thread allocates or frees.
size_t LiveMemoryBlockCount() {
    size_t n = 0;
    {
        auto& t = Blocks();
        std::lock_guard lock(t.mutex);
        n += t.byHandle.size();
    }
    std::lock_guard lock(g_heapsMutex);
    for (const auto& [handle, heap] : Heaps()) {
        // Takes a heap's mutex while holding g_heapsMutex. Code holding a heap's mutex must not
        // ask for g_heapsMutex, or the two orders could deadlock.
        std::lock_guard heapLock(heap->mutex);
        n += heap->blocks.size();
    }
    return n;
}

} // namespace winplat
