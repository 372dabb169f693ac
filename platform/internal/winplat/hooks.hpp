// Injection points of the layer that the test kit and the host use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windef.h>

namespace winplat {

// Asked before every allocation of the memory functions ("GlobalAlloc", "LocalAlloc", "HeapAlloc", ...);
// returning true makes that allocation fail with ERROR_NOT_ENOUGH_MEMORY. An empty function clears it.
using AllocationFailureHook = std::function<bool(const char* api, size_t bytes)>;
void SetAllocationFailureHook(AllocationFailureHook hook);
bool ShouldFailAllocation(const char* api, size_t bytes);
// The blocks of global and local memory and of every heap that are allocated now: a test that compares the
// count before and after a call sees what the call did not give back (the layer's own bookkeeping keeps such
// blocks reachable, so the leak checker cannot).
size_t LiveMemoryBlockCount();
// The graphic objects and device contexts that exist now, stock objects left out.
size_t LiveGdiObjectCount();
// The mapping at an address as VirtualQuery reads it: through the kernel's query of one mapping (`query`;
// false when the kernel cannot answer it) or from the text of the process's map. Not mapped: start and end
// are 0 and nextStart is where the next mapping begins (0 for none).
bool MemoryRegionForTest(const void* address, bool query, uintptr_t& start, uintptr_t& end, DWORD& protect,
                         uintptr_t& nextStart);

// The clock. By default the host's clock; once fixed (UTC, 100 ns units since 1601 as in FILETIME) it
// stands still and only Sleep moves it on, so waits in tests cost nothing. WINPLAT_CLOCK in the
// environment ("YYYY-MM-DDTHH:MM:SS[.mmm]Z") fixes it at start-up.
void SetFixedClock(std::optional<int64_t> utcFileTime);
bool ClockIsFixed();
int64_t NowUtcFileTime();
void AdvanceFixedClock(DWORD milliseconds);

// What OutputDebugString wrote in this process (also appended to "<root>/debug.log").
std::vector<std::u16string> DebugOutput();
void ClearDebugOutput();

// CreateProcess runs no program here: each request is recorded (application name or command line) and
// answered by the hook, which returns 0 for success or the error code to fail with.
using CreateProcessHook =
    std::function<DWORD(const std::u16string& application, const std::u16string& commandLine)>;
void SetCreateProcessHook(CreateProcessHook hook);
std::vector<std::u16string> RecordedProcesses();
void ClearRecordedProcesses();

// Asked before every RegSetValueEx with the value's name: a non-zero answer fails the write with that
// error and changes nothing. An empty function clears it.
using RegistryWriteHook = std::function<long(const std::u16string& valueName)>;
void SetRegistryWriteHook(RegistryWriteHook hook);

} // namespace winplat
