// Small helpers shared by the file-service tests.
#pragma once

#include <testkit/fixture.hpp>

#include <windows.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetest {

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool HostExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Runs fn in a forked child process and returns its result (the child's exit code, 0..255).
inline int InChild(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Opens a file and closes it again; returns 0 on success or the last error.
inline DWORD TryOpen(const std::u16string& path, DWORD access, DWORD share,
                     DWORD disposition = OPEN_EXISTING) {
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

inline HANDLE Create(const std::u16string& path, const std::string& content = {}) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE && !content.empty()) {
        DWORD written = 0;
        WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    }
    return h;
}

inline void MakeFile(const std::u16string& path, const std::string& content = {}) {
    HANDLE h = Create(path, content);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

} // namespace filetest
