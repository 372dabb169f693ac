// Memory the layer holds for its own objects and hands to callers (font metrics, transforms, engine blocks).
#pragma once

#include <cstddef>
#include <cstdint>

namespace winplat {

// A block of the C heap that the layer keeps until it releases it: while held it stays mapped, readable and
// writable, so VirtualQuery answers for the pages it covers from this record instead of asking the kernel.
// Only live heap blocks of the layer's own are held; a block is released before it is freed.
void HoldMemory(const void* block, size_t size);
void ReleaseMemory(const void* block);

// The held block that covers an address: true with its first and one-past-last byte.
bool HeldMemoryAt(uintptr_t address, uintptr_t& start, uintptr_t& end);

// The number of blocks held now (for tests).
size_t HeldMemoryCount();

} // namespace winplat
