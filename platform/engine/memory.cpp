// Engine memory: EngAllocMem/EngFreeMem (tagged, optionally zeroed) and the user-memory pair.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <winplat/engine.hpp>
#include <winplat/heldmemory.hpp>
#include <winplat/hooks.hpp>

namespace winplat::engine {
namespace {

// Bookkeeping for one live allocation, held in a table keyed by the block's address. Nothing is
// stored in front of the block, so callers get exactly the pointer that calloc or malloc returned.
struct Block {
    ULONG tag = 0;
    size_t size = 0;
    bool user = false;
};

std::mutex& BlocksMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_map<const void*, Block>& Blocks() {
    static std::unordered_map<const void*, Block> blocks;
    return blocks;
}

void* Allocate(const char* api, size_t size, bool zero, ULONG tag, bool user) {
    if (ShouldFailAllocation(api, size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t bytes = size == 0 ? 1 : size;
    void* block = zero ? std::calloc(1, bytes) : std::malloc(bytes);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(BlocksMutex());
    Blocks()[block] = Block{tag, size, user};
    HoldMemory(block, bytes);
    return block;
}

void Release(void* block, bool user) {
    if (block == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(BlocksMutex());
        auto it = Blocks().find(block);
        if (it == Blocks().end() || it->second.user != user) {
            // Not a block of this allocator: leave it alone rather than corrupt the heap.
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        Blocks().erase(it);
        ReleaseMemory(block);
    }
    std::free(block);
}

} // namespace

size_t LiveBlockCount() {
    std::lock_guard<std::mutex> lock(BlocksMutex());
    return Blocks().size();
}

// Returns 0 for an unknown address, which looks the same as a block allocated with tag 0.
ULONG BlockTag(const void* block) {
    std::lock_guard<std::mutex> lock(BlocksMutex());
    auto it = Blocks().find(block);
    return it == Blocks().end() ? 0 : it->second.tag;
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

// Of Flags, only the FL_ZERO_MEMORY bit has an effect.
PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
    return Allocate("EngAllocMem", MemSize, (Flags & FL_ZERO_MEMORY) != 0, Tag, false);
}

VOID APIENTRY EngFreeMem(PVOID Mem) {
    Release(Mem, false);
}

// User memory is handed out zeroed, as fresh pages of the process are.
PVOID APIENTRY EngAllocUserMem(SIZE_T cj, ULONG tag) {
    return Allocate("EngAllocUserMem", cj, true, tag, true);
}

VOID APIENTRY EngFreeUserMem(PVOID pv) {
    Release(pv, true);
}

VOID APIENTRY EngSetLastError(ULONG iError) {
    SetLastError(iError);
}

ULONG APIENTRY EngGetLastError(void) {
    return GetLastError();
}

} // extern "C"
