// The call log of the recording driver: one readable line per call, appended to the file named by the
// environment variable WDRX7T_CALL_LOG (a Windows path); nothing is written when it is not set.
#pragma once

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace recorder {

inline void LogLine(const std::string& line) {
    WCHAR szPath[MAX_PATH];
    DWORD cch = GetEnvironmentVariableW(TEXT("WDRX7T_CALL_LOG"), szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return;
    }
    DWORD dwError = GetLastError();
    HANDLE h = CreateFileW(szPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        SetFilePointer(h, 0, nullptr, FILE_END);
        std::string text = line + "\r\n";
        DWORD cbWritten = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &cbWritten, nullptr);
        CloseHandle(h);
    }
    SetLastError(dwError); // logging never changes what the caller sees
}

// A setting of the recording driver from the environment ("" when not set).
inline std::string Setting(const WCHAR* pszName) {
    WCHAR szValue[256];
    DWORD cch = GetEnvironmentVariableW(pszName, szValue, 256);
    std::string value;
    for (DWORD i = 0; i < cch && i < 256; ++i) {
        value += static_cast<char>(szValue[i] < 0x80 ? szValue[i] : '?');
    }
    return value;
}

// UTF-16 as UTF-8 (up to cch units or the first NUL).
inline std::string Utf8(const WCHAR* psz, size_t cch = static_cast<size_t>(-1)) {
    if (psz == nullptr) {
        return "(null)";
    }
    size_t n = 0;
    while (n < cch && psz[n] != 0) {
        ++n;
    }
    if (n == 0) {
        return std::string();
    }
    int cb = WideCharToMultiByte(CP_UTF8, 0, psz, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(cb > 0 ? static_cast<size_t>(cb) : 0, '\0');
    if (cb > 0) {
        WideCharToMultiByte(CP_UTF8, 0, psz, static_cast<int>(n), out.data(), cb, nullptr, nullptr);
    }
    return out;
}

// FNV-1a (64 bits) of bytes: how the log names bitmap bits and font files.
inline unsigned long long Fnv1a(const void* pv, size_t cb, unsigned long long h = 0xCBF29CE484222325ull) {
    const unsigned char* p = static_cast<const unsigned char*>(pv);
    for (size_t i = 0; i < cb; ++i) {
        h = (h ^ p[i]) * 0x100000001B3ull;
    }
    return h;
}

inline std::string Hex(unsigned long long v) {
    char sz[24];
    std::snprintf(sz, sizeof sz, "%016llx", v);
    return sz;
}

} // namespace recorder
