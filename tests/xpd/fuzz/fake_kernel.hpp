// An in-memory stand-in for the few kernel functions the description reader calls, for builds without
// the platform layer (the libFuzzer build and the reader's fault tests). Files live in a map by path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fakekernel {

void PutFile(const std::u16string& path, std::vector<uint8_t> bytes);
void Reset(); // no files, no faults

// Faults: allocations fail after this many more succeeded; ReadFile fails once this many bytes were
// delivered; ReadFile hands out at most this many bytes per call; GetFileSize fails.
void FailAllocationsAfter(int count); // -1: never
void FailReadsAfter(int64_t bytes);   // -1: never
void LimitReadChunk(uint32_t bytes);  // 0: no limit
void FailGetFileSize(bool on);
size_t OpenHandles();

} // namespace fakekernel
