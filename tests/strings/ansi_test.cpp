// ANSI forms of kernel functions: conversion through the ANSI code page and the wide forms' size rules.
#include <testkit/fixture.hpp>

#include <windows.h>

#include <string>

#include "reference.hpp"

using strings_test::Hex;
using testkit::MachineTest;

namespace {

class Ansi : public MachineTest {};

TEST_F(Ansi, ModuleFileNameInTheAnsiCodePage) {
    Machine().Set("image", "C:\\ツール\\app.exe");
    const std::string expected = "C:\\\x83\x63\x81\x5B\x83\x8B\\app.exe"; // ツール in code page 932
    CHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    ASSERT_EQ(n, expected.size());
    EXPECT_EQ(Hex(buf), Hex(expected));

    // A short buffer gets n-1 bytes and the NUL, the function returns n and sets the error.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(buf), "C:\\");
    // ... but never half of a double-byte character: 4 bytes would end on the lead byte of "ツ".
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(buf), "C:\\");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 6), 6u);
    EXPECT_EQ(Hex(buf), Hex("C:\\\x83\x63"));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Ansi, ModuleHandlesByAnsiName) {
    Machine().Set("image", "C:\\ツール\\ツール.exe");
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleA("\x83\x63\x81\x5B\x83\x8B.exe"), GetModuleHandleW(nullptr));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("C:\\missing\\NOSUCH.DLL"), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Ansi, UserAndComputerNames) {
    Machine().Set("user", "山田");
    CHAR buf[64];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_EQ(size, 5u); // with the NUL
    EXPECT_EQ(Hex(buf), "8e529363");
    size = 4;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameA(buf, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 5u);

    Machine().Set("computer", "print-host");
    size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_EQ(std::string(buf), "PRINT-HOST");
    EXPECT_EQ(size, 10u); // without the NUL
    size = 10;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(buf, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 11u);
}

TEST_F(Ansi, LocaleInformation) {
    CHAR buf[32];
    // "日本語" in the locale's code page 932.
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, nullptr, 0), 7);
    ASSERT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, buf, sizeof buf), 7);
    EXPECT_EQ(Hex(buf), "93fa967b8cea");
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SNATIVELANGNAME, buf, 6), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_ICOUNTRY, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf), "81");

    // Numbers: the ANSI form returns the size of the DWORD in bytes.
    DWORD value = 0;
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&value),
                             sizeof value),
              4);
    EXPECT_EQ(value, 81u);
}

} // namespace
