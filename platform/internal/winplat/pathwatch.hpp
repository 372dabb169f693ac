// Change counts of host files and folders, kept by the kernel's file-change notifications, so that a cache
// of what a file holds can be checked without walking the file's path again on every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace winplat::pathwatch {

// No watch could be set (no notification instance, too many watches, a folder missing): the caller checks
// the file itself, as it would without a watch. No version is ever kUnwatched.
constexpr uint64_t kUnwatched = 0;

// The version of a file (an absolute host path). It moves on whenever the file may have changed since: made,
// written, truncated, its times or modes changed, removed, renamed away or another file renamed over it, or
// any folder on its path made, removed or renamed, by this process or any other. A caller takes the
// version BEFORE it looks at the file and trusts what it read only while the version stays the same.
uint64_t FileVersion(const std::string& path);

// The same for a folder and every entry in it (files added, removed, written or replaced).
uint64_t FolderVersion(const std::string& folder);

// A file or folder asked about together with others.
struct Watched {
    std::string path;
    bool folder = false;
};

// The versions of several files and folders (as FileVersion and FolderVersion answer them) from one look at
// the changes reported: for a question about several paths at once, where each path asked alone would look
// again. versions[i] answers asks[i].
void VersionsOf(const Watched* asks, size_t count, uint64_t* versions);

// Test hook: with `off`, every call answers kUnwatched (the callers' own checks alone are used).
void SetDisabledForTesting(bool off);

} // namespace winplat::pathwatch
