// Temporary files, full paths, the current directory, the Windows folders, drives and the emulated
// environment.
#include "helpers.hpp"

#include <winplat/machine.hpp>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using filetest::HostExists;
using testkit::U8;

// Asks an emulated machine for paths, folders, drives and variables and compares the answers with
// literal strings, character counts and error codes. The machine's user and computer names feed
// the profile paths and variables, so a test that expects its own names sets them before the first
// call. Two tests also look for a created file on the host, under the "/c" folder of
// Machine().Root(), which holds drive C:. A too small buffer yields the size needed with the NUL;
// on success the NUL is left out, except by ExpandEnvironmentStringsW.
class Paths : public testkit::MachineTest {};

TEST_F(Paths, TempPathEndsWithABackslashAndLiesInTheUsersProfile) {
    Machine().Set("user", "Hanako");
    WCHAR buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    ASSERT_GT(n, 0u);
    std::u16string path(buf, n);
    EXPECT_EQ(path, u"C:\\Users\\Hanako\\AppData\\Local\\Temp\\");
    // The path has 35 characters, so a 5-character buffer must give 36. The text was copied into
    // path first, as buf can't be relied on after this call.
    EXPECT_EQ(GetTempPathW(5, buf), n + 1) << "too small: the size needed with the NUL";
    std::u16string file = path + u"tqabcdef.tmp";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(HostExists(Machine().Root() + "/c/Users/Hanako/AppData/Local/Temp/tqabcdef.tmp"));
}

TEST_F(Paths, TempPathFollowsTheEmulatedTmpVariable) {
    // The value has no final backslash, yet GetTempPathW must return it with one.
    ASSERT_TRUE(SetEnvironmentVariableW(u"TMP", u"C:\\Windows\\Temp"));
    WCHAR buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf, n), u"C:\\Windows\\Temp\\");
}

TEST_F(Paths, TempFileNamesAreUniqueAndCreatedWhenAsked) {
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WCHAR a[MAX_PATH], b[MAX_PATH];
    // Only three characters of the prefix are used, so "wdrx" becomes "wdr" in the pattern below.
    UINT ua = GetTempFileNameW(dir, u"wdrx", 0, a);
    UINT ub = GetTempFileNameW(dir, u"wdrx", 0, b);
    ASSERT_NE(ua, 0u);
    ASSERT_NE(ub, 0u);
    EXPECT_NE(std::u16string(a), std::u16string(b));
    // The number is upper-case hexadecimal without padding, hence one to four digits.
    const std::regex name(R"(C:\\Users\\User\\AppData\\Local\\Temp\\wdr[0-9A-F]{1,4}\.tmp)");
    EXPECT_TRUE(std::regex_match(U8(a), name)) << U8(a);
    EXPECT_NE(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES) << "uUnique 0 creates the file";

    WCHAR c[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(u"C:\\Windows\\Temp\\", u"ab", 0x1A2B, c), 0x1A2Bu);
    EXPECT_EQ(std::u16string(c), u"C:\\Windows\\Temp\\ab1A2B.tmp");
    EXPECT_EQ(GetFileAttributesW(c), INVALID_FILE_ATTRIBUTES) << "a given number creates nothing";
    EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchFolder", u"ab", 0, c), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Paths, FullPathNamesAreNormalisedWithTheirFilePart) {
    // Base for the relative cases: ..\win.ini climbs from System32 to C:\Windows, while \Temp\t
    // takes only the drive from here.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows\\System32"));
    struct Case {
        std::u16string in, out, part;
    };
    // A path ending in a backslash has no file part. Trailing dots and blanks are dropped and a
    // lower-case drive letter is raised.
    const std::vector<Case> cases = {
        {u"C:\\a\\..\\b\\.\\c.txt", u"C:\\b\\c.txt", u"c.txt"},
        {u"c:/x//y", u"C:\\x\\y", u"y"},
        {u"C:\\dir\\", u"C:\\dir\\", u""},
        {u"file.ini", u"C:\\Windows\\System32\\file.ini", u"file.ini"},
        {u"..\\win.ini", u"C:\\Windows\\win.ini", u"win.ini"},
        {u"\\Temp\\t", u"C:\\Temp\\t", u"t"},
        {u"C:\\name. . ", u"C:\\name", u"name"},
    };
    for (const auto& c : cases) {
        WCHAR buf[MAX_PATH];
        // Starts as a non-null dummy, so the call itself has to store null for C:\dir\; left
        // untouched, it would be read as a string below.
        LPWSTR part = reinterpret_cast<LPWSTR>(1);
        DWORD n = GetFullPathNameW(c.in.c_str(), MAX_PATH, buf, &part);
        EXPECT_EQ(std::u16string(buf, n), c.out) << U8(c.in);
        EXPECT_EQ(part ? std::u16string(part) : std::u16string(), c.part) << U8(c.in);
    }
    WCHAR small[4];
    // C:\b\c.txt has 10 characters, plus one for the NUL.
    EXPECT_EQ(GetFullPathNameW(u"C:\\b\\c.txt", 4, small, nullptr), 11u);
    EXPECT_EQ(GetFullPathNameW(u"", MAX_PATH, small, nullptr), 0u);
}

TEST_F(Paths, CurrentDirectoryIsKeptInWindowsForm) {
    ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\windows"));
    WCHAR buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    // The drive letter is raised, but the folder keeps the case it was given.
    EXPECT_EQ(std::u16string(buf, n), u"C:\\windows");
    EXPECT_EQ(GetCurrentDirectoryW(3, buf), n + 1);
    // A missing last folder gives ERROR_FILE_NOT_FOUND, a missing one further up
    // ERROR_PATH_NOT_FOUND. Neither failure may move the current directory, on which rel.txt below
    // depends.
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Windows\\NoSuch"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\NoSuch\\Deeper"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Relative names now resolve from there.
    HANDLE h = CreateFileW(u"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(HostExists(Machine().Root() + "/c/Windows/rel.txt"));
}

TEST_F(Paths, WindowsFoldersFollowTheBufferRules) {
    struct Case {
        UINT (*fn)(LPWSTR, UINT);
        std::u16string expected;
    };
    const std::vector<Case> cases = {{GetWindowsDirectoryW, u"C:\\Windows"},
                                     {GetSystemDirectoryW, u"C:\\Windows\\System32"},
                                     {GetSystemWow64DirectoryW, u"C:\\Windows\\SysWOW64"}};
    for (const auto& c : cases) {
        WCHAR buf[MAX_PATH];
        UINT n = c.fn(buf, MAX_PATH);
        EXPECT_EQ(std::u16string(buf, n), c.expected);
        // The length without the NUL is one short: C:\Windows has 10 characters, so size 10 must
        // return 11.
        EXPECT_EQ(c.fn(buf, static_cast<UINT>(c.expected.size())), c.expected.size() + 1);
    }
    char a[MAX_PATH];
    UINT n = GetSystemDirectoryA(a, MAX_PATH);
    EXPECT_EQ(std::string(a, n), "C:\\Windows\\System32");
    EXPECT_EQ(GetWindowsDirectoryA(a, 2), 11u);
}

TEST_F(Paths, DrivesAreCAndZ) {
    // Bit 0 stands for A:, so C: is bit 2, Q: bit 16 and Z: bit 25.
    DWORD drives = GetLogicalDrives();
    EXPECT_TRUE(drives & (1u << 2));
    EXPECT_TRUE(drives & (1u << 25));
    EXPECT_FALSE(drives & (1u << 16));
    EXPECT_EQ(GetDriveTypeW(u"C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeW(u"z:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeW(u"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeW(u"\\\\server\\share\\"), static_cast<UINT>(DRIVE_REMOTE));
}

TEST_F(Paths, TheEnvironmentIsTheEmulatedMachines) {
    Machine().Set("user", "Hanako");
    Machine().Set("computer", "PC-42");
    ::setenv("WDRX7T_HOST_ONLY", "1", 1);
    struct Case {
        std::u16string in, out;
    };
    // An unknown name stays as typed, percent signs included, and a variable of the host process
    // counts as unknown. In %NOPE%%windir% the unknown name uses up its closing percent sign, so
    // %windir% is still recognised.
    const std::vector<Case> cases = {
        {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
        {u"%windir%|%SystemDrive%", u"C:\\Windows|C:"},
        {u"%TEMP%;%TMP%", u"C:\\Users\\Hanako\\AppData\\Local\\Temp;C:\\Users\\Hanako\\AppData\\Local\\Temp"},
        {u"%USERPROFILE%", u"C:\\Users\\Hanako"},
        {u"%username%@%COMPUTERNAME%", u"Hanako@PC-42"},
        {u"%APPDATA%", u"C:\\Users\\Hanako\\AppData\\Roaming"},
        {u"%LOCALAPPDATA%", u"C:\\Users\\Hanako\\AppData\\Local"},
        {u"%ProgramFiles%|%ProgramData%", u"C:\\Program Files|C:\\ProgramData"},
        {u"%WDRX7T_HOST_ONLY%", u"%WDRX7T_HOST_ONLY%"},
        {u"%NOPE%%windir%", u"%NOPE%C:\\Windows"},
        {u"100%", u"100%"},
    };
    for (const auto& c : cases) {
        WCHAR buf[512];
        DWORD n = ExpandEnvironmentStringsW(c.in.c_str(), buf, 512);
        // The count includes the NUL here: 100% gives 5.
        EXPECT_EQ(n, c.out.size() + 1) << U8(c.in);
        EXPECT_EQ(std::u16string(buf), c.out) << U8(c.in);
    }
    WCHAR small[4];
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", small, 4), 11u);
    ::unsetenv("WDRX7T_HOST_ONLY");
}

TEST_F(Paths, EnvironmentVariablesCanBeSetReadAndRemoved) {
    WCHAR buf[64];
    EXPECT_EQ(GetEnvironmentVariableW(u"WDRX7T_TEST", buf, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    ASSERT_TRUE(SetEnvironmentVariableW(u"WDRX7T_TEST", u"value"));
    // Names match without regard to case, and the count of 5 leaves out the NUL.
    EXPECT_EQ(GetEnvironmentVariableW(u"wdrx7t_test", buf, 64), 5u);
    EXPECT_EQ(std::u16string(buf), u"value");
    EXPECT_EQ(GetEnvironmentVariableW(u"WDRX7T_TEST", buf, 5), 6u) << "too small: the size with the NUL";
    // A null value removes the variable, so reading it fails again as it did before it was set.
    ASSERT_TRUE(SetEnvironmentVariableW(u"WDRX7T_TEST", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(u"WDRX7T_TEST", buf, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A Windows path names the host file whose names match it regardless of case: each name as the folder spells
// it where the folder holds it, as written past the first name the folder lacks.
TEST_F(Paths, HostPathsTakeEachNameAsItsFolderSpellsIt) {
    namespace fs = std::filesystem;
    const std::string c = Machine().Root() + "/c";
    fs::create_directories(c + "/Data/Sub");
    fs::create_directories(c + "/Data/MiXed");
    filetest::WriteHostFile(c + "/Data/Sub/file.txt", "x");
    filetest::WriteHostFile(c + "/Data/MiXed/inner.txt", "x");
    fs::create_directory_symlink("Sub", c + "/Data/Link");
    fs::create_symlink("nowhere", c + "/Data/Dangling");
    const struct {
        const char16_t* path;
        const char* host; // under the root's c folder
    } cases[] = {
        {u"C:\\Data\\Sub\\file.txt", "/Data/Sub/file.txt"},
        {u"c:\\DATA\\sub\\FILE.TXT", "/Data/Sub/file.txt"},
        {u"C:\\Data\\Sub\\new.txt", "/Data/Sub/new.txt"},
        {u"C:\\data\\SUB\\New.Txt", "/Data/Sub/New.Txt"},
        {u"C:\\Data\\missing\\Deeper\\x.txt", "/Data/missing/Deeper/x.txt"},
        {u"C:\\data\\mixed\\INNER.txt", "/Data/MiXed/inner.txt"},
        {u"C:\\Data\\MiXed\\INNER.txt", "/Data/MiXed/inner.txt"},
        {u"C:\\DATA\\link\\File.Txt", "/Data/Link/file.txt"},
        {u"C:\\Data\\dangling", "/Data/Dangling"},
        {u"C:\\Data\\Dangling\\below", "/Data/Dangling/below"},
        {u"C:\\Data\\Sub\\file.txt\\x", "/Data/Sub/file.txt/x"},
        {u"C:\\Data\\Sub\\FILE.TXT\\X", "/Data/Sub/file.txt/X"},
        {u"C:\\Nothing\\Sub\\file.txt", "/Nothing/Sub/file.txt"},
        {u"C:\\", ""},
    };
    for (const auto& t : cases) {
        const std::optional<std::string> host = winplat::HostPath(t.path);
        ASSERT_TRUE(host.has_value()) << U8(t.path);
        EXPECT_EQ(*host, c + t.host) << U8(t.path);
    }
    EXPECT_FALSE(winplat::HostPath(u"C:\\Data\\bad|name").has_value());
}

} // namespace
