// Test kit: a fresh emulated machine per test, identity overrides, paths of the build, ELF exports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace testkit {

// UTF-8 <-> UTF-16 for test texts.
std::u16string W(std::string_view utf8);
std::string U8(std::u16string_view text);

// A fresh virtual root in a temporary folder, made current for this process while the object lives.
// Identity values are set as the environment variables WINPLAT_<KEY> (inherited by child processes).
class ScopedMachine {
public:
    ScopedMachine();
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

    const std::string& Root() const { return root_; }
    // Sets one identity value ("user", "acp", "lcid", "image", "winver", "admin", ...) and reloads.
    void Set(const std::string& key, const std::string& value);
    void Unset(const std::string& key);
    // The host path of a Windows path of this machine.
    std::string Host(std::u16string_view windowsPath) const;

private:
    std::string root_;
};

// Folders of the build.
std::string DriverDir();  // the driver directory with every built module and data file
std::string TestLibDir(); // small libraries built for tests only
std::string SourceDir();
std::string BinaryDir();
// The Windows path ("Z:\...") of a host path.
std::u16string WinPath(const std::string& hostPath);

// Names of the symbols a shared object defines in its dynamic symbol table (what it exports).
// Empty with *error set when the file is not a readable 64-bit ELF shared object.
std::vector<std::string> ElfExports(const std::string& path, std::string* error = nullptr);

// Copies a file; false on failure.
bool CopyHostFile(const std::string& from, const std::string& to);
// Reads a whole host file.
std::string ReadHostFile(const std::string& path);

} // namespace testkit
