// The fuzz target of the description reader, shared by the replay tests (GCC build, real layer or the
// in-memory kernel) and the libFuzzer build (clang, in-memory kernel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the build that runs the target provides.
namespace xpdfuzz {
// Puts the bytes where CreateFileW finds them, as the file of this name; gives its path.
bool PutFile(const char* name, const uint8_t* data, size_t size, std::u16string& path);
// While on, the next open cannot make its whole-file copy and serves every read by seeking.
void ForceSeekMode(bool on);
} // namespace xpdfuzz

// Opens the bytes as a description file (and as a command-template file) in both modes, runs every read
// of the reader over what the file points at, and traps when the two modes disagree. Returns 0.
int XpdFuzzOne(const uint8_t* data, size_t size);
