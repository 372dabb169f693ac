// Global and local memory with real movable handles, private heaps and the memory query.
#include <winplat/hooks.hpp>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace winplat {
namespace {
std::mutex g_hookMutex;
AllocationFailureHook g_hook;
} // namespace

void SetAllocationFailureHook(AllocationFailureHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool ShouldFailAllocation(const char* api, size_t bytes) {
    std::lock_guard lock(g_hookMutex);
    return g_hook && g_hook(api, bytes);
}

} // namespace winplat

namespace {

// One block of global or local memory. A fixed block's handle is its data pointer; a movable block's
// handle is the address of its record, which is never the data pointer.
struct Block {
    void* data = nullptr;
    SIZE_T size = 0;
    UINT flags = 0;
    UINT lockCount = 0;
    bool movable = false;
};

struct BlockTable {
    std::mutex mutex;
    std::unordered_map<void*, Block*> byHandle;
    std::unordered_map<void*, Block*> byData;
};

BlockTable& Blocks() {
    static auto* table = new BlockTable();
    return *table;
}

void* AllocData(SIZE_T bytes, bool zero) {
    SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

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
    void* handle = block->movable ? static_cast<void*>(block) : data;
    auto& t = Blocks();
    std::lock_guard lock(t.mutex);
    t.byHandle[handle] = block;
    t.byData[data] = block;
    return handle;
}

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
    if (b->lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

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

HGLOBAL MemReAlloc(const char* api, HGLOBAL h, SIZE_T bytes, UINT flags) {
    auto& t = Blocks();
    std::unique_lock lock(t.mutex);
    Block* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return h;
    }
    // A fixed block, or a locked movable one, may only move when the caller allows it.
    bool mayMove = b->movable ? (b->lockCount == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE);
    if ((!mayMove && bytes > b->size) || winplat::ShouldFailAllocation(api, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = std::realloc(b->data, bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
        std::memset(static_cast<BYTE*>(data) + b->size, 0, bytes - b->size);
    t.byData.erase(b->data);
    if (!b->movable)
        t.byHandle.erase(h);
    b->data = data;
    b->size = bytes;
    t.byData[data] = b;
    if (!b->movable) {
        t.byHandle[data] = b;
        return data;
    }
    return h;
}

// A private heap: the blocks it handed out, freed together when it is destroyed.
struct Heap {
    std::mutex mutex;
    std::unordered_map<void*, SIZE_T> blocks;
};

std::mutex g_heapsMutex;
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

Heap* FindHeap(HANDLE h) {
    std::lock_guard lock(g_heapsMutex);
    auto it = Heaps().find(h);
    return it == Heaps().end() ? nullptr : it->second;
}

// The mapping that holds an address, or the first one above it: asked of the kernel for each query, so an
// answer always reflects the mappings of this moment (modules loaded or unloaded, memory mapped, unmapped or
// protected by anyone in the process, the C library's allocator included). Where the kernel cannot answer a
// single address, the whole mapping list is read instead.
struct MappedRegion {
    uintptr_t start = 0, end = 0;
    bool read = false, write = false, execute = false, image = false;
};

// The kernel's question about one address of the process's mapping list (an ioctl on /proc/self/maps).
struct KernelMapQuery {
    uint64_t size;
    uint64_t queryFlags;
    uint64_t queryAddress;
    uint64_t start, end, flags, pageSize, offset, inode;
    uint32_t deviceMajor, deviceMinor, nameSize, buildIdSize;
    uint64_t nameAddress, buildIdAddress;
};
constexpr unsigned long kMapQueryRequest = _IOWR('f', 17, KernelMapQuery);
constexpr uint64_t kMapReadable = 0x01, kMapWritable = 0x02, kMapExecutable = 0x04, kMapCoveringOrNext = 0x10;

std::atomic<bool> g_scanOnly{false};

struct MapFile {
    std::mutex mutex;
    int fd = -1;
    bool unsupported = false;
};

MapFile& Maps() {
    static auto* maps = new MapFile();
    return *maps;
}

// A child after fork reads its own list: the parent's open file answers about the parent.
void ForgetMapsInChild() {
    auto& m = Maps();
    if (m.fd >= 0)
        ::close(m.fd);
    m.fd = -1;
    new (&m.mutex) std::mutex();
}

// The maps file of this process; -1 when the kernel cannot answer single addresses.
int MapQueryFd() {
    auto& m = Maps();
    static const bool forkAware = ::pthread_atfork(nullptr, nullptr, ForgetMapsInChild) == 0;
    std::lock_guard lock(m.mutex);
    if (m.unsupported || !forkAware)
        return -1;
    if (m.fd < 0) {
        m.fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (m.fd < 0)
            m.unsupported = true;
    }
    return m.fd;
}

void MarkQueryUnsupported() {
    auto& m = Maps();
    std::lock_guard lock(m.mutex);
    m.unsupported = true;
}

// 1: found (covering or next), 0: no mapping at or above the address, -1: the kernel cannot answer.
int QueryKernel(uintptr_t addr, MappedRegion& region) {
    int fd = MapQueryFd();
    if (fd < 0)
        return -1;
    KernelMapQuery q{};
    q.size = sizeof q;
    q.queryFlags = kMapCoveringOrNext;
    q.queryAddress = addr;
    int rc;
    do
        rc = ::ioctl(fd, kMapQueryRequest, &q);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == ENOENT)
            return 0;
        MarkQueryUnsupported();
        return -1;
    }
    region.start = q.start;
    region.end = q.end;
    region.read = q.flags & kMapReadable;
    region.write = q.flags & kMapWritable;
    region.execute = q.flags & kMapExecutable;
    region.image = q.inode != 0;
    return 1;
}

// The same answer from the whole mapping list.
bool ScanMaps(uintptr_t addr, MappedRegion& region) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool found = false;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0, end = 0, inode = 0, offset = 0;
        char perms[8] = {0}, dev[16] = {0};
        if (std::sscanf(line, "%llx-%llx %7s %llx %15s %llu", &start, &end, perms, &offset, dev, &inode) < 3)
            continue;
        if (end <= addr)
            continue;
        region.start = start;
        region.end = end;
        region.read = perms[0] == 'r';
        region.write = perms[1] == 'w';
        region.execute = perms[2] == 'x';
        region.image = inode != 0;
        found = true;
        break;
    }
    std::fclose(maps);
    return found;
}

bool FindRegion(uintptr_t addr, MappedRegion& region) {
    if (!g_scanOnly.load(std::memory_order_relaxed)) {
        int rc = QueryKernel(addr, region);
        if (rc >= 0)
            return rc == 1;
    }
    return ScanMaps(addr, region);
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

HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
    if (winplat::ShouldFailAllocation("HeapCreate", 0)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return NewHeap();
}

HANDLE WINAPI GetProcessHeap(void) {
    static HANDLE process = NewHeap();
    return process;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
    Heap* heap;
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
    std::lock_guard lock(heap->mutex);
    auto it = heap->blocks.find(lpMem);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T old = it->second;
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
    if (!lpMem)
        return TRUE;
    Heap* heap = FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(heap->mutex);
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

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
    if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const uintptr_t page = 4096;
    uintptr_t addr = reinterpret_cast<uintptr_t>(lpAddress);
    std::memset(lpBuffer, 0, sizeof *lpBuffer);
    uintptr_t base = addr & ~(page - 1);
    MappedRegion region;
    bool found = FindRegion(addr, region);
    if (found && addr >= region.start && addr < region.end) {
        DWORD protect = !region.read && !region.write && !region.execute ? PAGE_NOACCESS
                        : region.execute ? (region.write  ? PAGE_EXECUTE_READWRITE
                                            : region.read ? PAGE_EXECUTE_READ
                                                          : PAGE_EXECUTE)
                        : region.write   ? PAGE_READWRITE
                                         : PAGE_READONLY;
        lpBuffer->BaseAddress = reinterpret_cast<PVOID>(base);
        lpBuffer->AllocationBase = reinterpret_cast<PVOID>(region.start);
        lpBuffer->AllocationProtect = protect;
        lpBuffer->RegionSize = region.end - base;
        lpBuffer->State = MEM_COMMIT;
        lpBuffer->Protect = protect;
        lpBuffer->Type = region.image ? MEM_IMAGE : MEM_PRIVATE;
    } else {
        uintptr_t nextStart = found ? region.start : 0;
        lpBuffer->BaseAddress = reinterpret_cast<PVOID>(base);
        lpBuffer->RegionSize = nextStart > base ? nextStart - base : page;
        lpBuffer->State = MEM_FREE;
        lpBuffer->Protect = PAGE_NOACCESS;
    }
    return sizeof(MEMORY_BASIC_INFORMATION);
}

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
        DWORD ok = write ? (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)
                         : (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
        if (!(mbi.Protect & ok))
            return false;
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

void SetMemoryQueryByScan(bool scan) {
    g_scanOnly = scan;
}

size_t LiveMemoryBlockCount() {
    size_t n = 0;
    {
        auto& t = Blocks();
        std::lock_guard lock(t.mutex);
        n += t.byHandle.size();
    }
    std::lock_guard lock(g_heapsMutex);
    for (const auto& [handle, heap] : Heaps()) {
        std::lock_guard heapLock(heap->mutex);
        n += heap->blocks.size();
    }
    return n;
}

} // namespace winplat
