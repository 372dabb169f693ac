// Registry: value size rules, names without case, roots and user branches, access rights, persistence
// across processes and the refusal of damaged hive files.
#include <testkit/accounts.hpp>
#include <testkit/fixture.hpp>
#include <winplat/hooks.hpp>
#include <winplat/pathwatch.hpp>

#include <windows.h>

#include <sys/stat.h>
#include <winreg.h>
#include <ktmw32.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testkit::W;

// The SID string does two jobs: it identifies the account added as Taro, and it is the first path
// component of that user's branch under HKEY_USERS.
constexpr const char* kTaroSid = "S-1-5-21-1004336348-1177238915-682003330-2001";

// Shared helpers for the tests below. They work on the emulated machine that the base fixture
// supplies, so hive files are looked up under that machine's root directory.
class RegistryTest : public testkit::MachineTest {
protected:
    // Opens the key or creates it together with missing parents, so one call can make
    // Software\Del\Child. A failure is recorded without stopping the test and leaves the result
    // null. The caller owns the handle and has to close it.
    HKEY Create(HKEY root, const std::u16string& path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, sam, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The name carries its own subdirectory and extension, for instance "HKLM.reg" for the machine
    // hive or "HKU/" plus a SID plus ".reg" for a user's.
    std::string HiveFile(const std::string& name) { return Machine().Root() + "/registry/" + name; }
    // Takes the SID from the process token, not from a thread token, so the answer is the
    // process's user even while a thread impersonates someone else.
    std::u16string UserSid() {
        HANDLE token;
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
        // TOKEN_USER is followed by the SID it points to, so the buffer must be larger than the
        // structure and must stay alive until the SID has been converted to text.
        BYTE buf[256];
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, buf, sizeof buf, &size);
        CloseHandle(token);
        LPWSTR text = nullptr;
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &text);
        // Copies the text while the system's allocation still exists; LocalFree releases it on the
        // next line.
        std::u16string sid = text;
        LocalFree(text);
        return sid;
    }
    // Runs fn in a forked child; the child's exit code is fn's result.
    static int InChild(const std::function<int()>& fn) {
        // The child starts with a copy of this process's memory, open registry handles and cached
        // state included. Test failures recorded in the child would be lost, so callbacks report
        // through their return number.
        pid_t pid = fork();
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // that the parent is still using.
        if (pid == 0)
            _exit(fn());
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit code keeps just the low eight bits, so callbacks should return small numbers.
        // 100 stands for a child that ended by a signal, and callbacks should not use it
        // themselves.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
};

// Writes three values, queries them with buffers that are too small, absent, exact and too large,
// then checks deletion. The reported size must be the stored size even when the data did not fit.
TEST_F(RegistryTest, QueryFollowsTheSizeRules) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\ORVANTE\\Sizes");
    // Multiplying by 7 makes the bytes differ over a run of 256, wrapping on the way: index 36
    // gives 252 and index 37 gives 3. Shifted or truncated data therefore fails the comparison.
    std::vector<BYTE> blob(449);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(RegSetValueExW(key, u"WaterMark1", 0, REG_BINARY, blob.data(), 449), ERROR_SUCCESS);
    // Ten bytes are the five UTF-16 units of the text without its terminator, which the table
    // below expects back unchanged.
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"abcde"), 10),
              ERROR_SUCCESS);
    // A null pointer with length 0 is a valid value: it exists, has a type and reports size 0.
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    // Asking without a buffer succeeds and gives the size, whereas a buffer of 100 bytes for 449
    // gives ERROR_MORE_DATA and the same size. The lower-case row checks that value names ignore
    // case.
    struct Case {
        const char16_t* name;
        DWORD buffer; // 0xFFFFFFFF: no buffer
        LONG result;
        DWORD size;
        DWORD type;
    } cases[] = {
        {u"WaterMark1", 100, ERROR_MORE_DATA, 449, REG_BINARY},
        {u"WaterMark1", 0xFFFFFFFF, ERROR_SUCCESS, 449, REG_BINARY},
        {u"WaterMark1", 449, ERROR_SUCCESS, 449, REG_BINARY},
        {u"watermark1", 1000, ERROR_SUCCESS, 449, REG_BINARY},
        {u"Text", 64, ERROR_SUCCESS, 10, REG_SZ},
        {u"Empty", 0, ERROR_SUCCESS, 0, REG_BINARY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::U8(c.name));
        // The 0xEE filling shows which bytes the query wrote; a terminator added to the ten-byte
        // text would turn out[10] into 0.
        std::vector<BYTE> out(1000, 0xEE);
        // Type starts at 99, which is none of the expected types, so a query that left it unset
        // would be noticed, also in the ERROR_MORE_DATA case.
        DWORD size = c.buffer == 0xFFFFFFFF ? 0 : c.buffer, type = 99;
        LONG rc = RegQueryValueExW(key, c.name, nullptr, &type, c.buffer == 0xFFFFFFFF ? nullptr : out.data(),
                                   &size);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(type, c.type);
        if (rc == ERROR_SUCCESS && c.buffer != 0xFFFFFFFF && c.size == 449) {
            EXPECT_EQ(std::memcmp(out.data(), blob.data(), 449), 0);
        }
        if (rc == ERROR_SUCCESS && c.size == 10) {
            EXPECT_EQ(out[10], 0xEE) << "no NUL added behind a text stored without one";
        }
    }
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
    // Deletes under a different spelling from the one used to store the value; the query after it
    // uses the original spelling to show that the value is gone.
    EXPECT_EQ(RegDeleteValueW(key, u"TEXT"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, MissingKeysAreNotCreatedByOpening) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The same call again: had the first failed open created the key as a side effect, this one
    // would succeed.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    // The path holds three backslashes in a row before srv. They count as one separator, so the
    // levels below Drv are srv and then q, as the opens further down confirm.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ORVANTE\\Drv\\\\\\srv\\q", 0, nullptr, 0,
                              KEY_READ, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    // A connection name in the path gives two more levels.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\orvante\\drv\\SRV", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    HKEY q = nullptr;
    EXPECT_EQ(RegOpenKeyW(key, u"Q", &q), ERROR_SUCCESS);
    RegCloseKey(q);
    RegCloseKey(key);
    // A backslash at the very start is refused as a bad path, unlike the repeated ones inside the
    // path above.
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
        ERROR_BAD_PATHNAME);
}

// Keys come back sorted although they were created as beta, Alpha, gamma, while values keep the
// order in which they were set: Second before First.
TEST_F(RegistryTest, EnumerationGivesSortedKeysAndValuesInOrder) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Enum");
    for (auto name : {u"beta", u"Alpha", u"gamma"})
        RegCloseKey(Create(key, name));
    DWORD one = 1;
    RegSetValueExW(key, u"Second", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    // Four bytes are the letter and its terminator, two bytes each.
    RegSetValueExW(key, u"First", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        // Goes in as the buffer's capacity and comes out as the name's length without the
        // terminator, so it has to be set again on each round.
        DWORD chars = 64;
        LONG rc = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(chars, std::u16string(name).size());
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    // Three units cannot hold "Alpha", which needs five and a terminator, so the name is refused
    // instead of being cut short.
    WCHAR small[3];
    DWORD chars = 3;
    EXPECT_EQ(RegEnumKeyExW(key, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    WCHAR name[64];
    DWORD nameChars = 64, type = 0, size = 0;
    // With no data buffer the call still succeeds and reports the size of the data.
    ASSERT_EQ(RegEnumValueW(key, 0, name, &nameChars, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Second");
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    BYTE data[2];
    // The call before replaced the capacity with the length of "Second", 6, so the full capacity
    // is restored. The name then fits and the two-byte data buffer is the sole cause of
    // ERROR_MORE_DATA.
    nameChars = 64;
    size = sizeof data;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameChars, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    nameChars = 64;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &nameChars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // Name lengths are counted in characters without terminator: 5 for Alpha and gamma, 6 for
    // Second. Data is counted in bytes: 4 for the DWORD and also for "x" with its terminator.
    DWORD subkeys = 0, values = 0, maxKey = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxKey, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(maxKey, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeys) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Del\\Child");
    // A key that still has a child cannot be deleted by RegDeleteKeyW; the child has to go first,
    // or RegDeleteTreeW has to be used.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del\\child"), ERROR_SUCCESS);
    DWORD one = 1;
    // The handle was opened before the deletion and outlives its key. Writing through it must
    // report the deletion and not bring the key back.
    EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    RegCloseKey(key);
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Del\\A\\B"));
    // Removes Del itself along with A and B below it, so both calls that follow find nothing.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"), ERROR_FILE_NOT_FOUND);
}

// Writes through HKEY_CURRENT_USER and reads the value back through HKEY_USERS under the user's
// SID, which shows that both names lead to the same branch.
TEST_F(RegistryTest, CurrentUserIsTheUsersBranchOfHkeyUsers) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\X");
    DWORD v = 0x1234;
    RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegCloseKey(key);
    std::u16string path = UserSid() + u"\\Software\\X";
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD out = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(out, 0x1234u);
    RegCloseKey(key);
    // HKEY_USERS lists the user's hive.
    bool listed = false;
    for (DWORD i = 0;; ++i) {
        WCHAR name[128];
        DWORD chars = 128;
        // The end of the list and a real error both leave the loop; in either case the check on
        // the listed flag decides the test.
        if (RegEnumKeyExW(HKEY_USERS, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        listed |= UserSid() == name;
    }
    EXPECT_TRUE(listed);
}

TEST_F(RegistryTest, AnImpersonatedThreadWritesTheClientsBranch) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    std::u16string taro = W(kTaroSid);
    {
        // The impersonation lasts until the end of this block, so the handles opened as Taro are
        // used and closed inside it and the checks after it run as the process's user again.
        testkit::ScopedImpersonation as(u"Taro");
        ASSERT_TRUE(as.ok());
        HKEY key = Create(HKEY_USERS, taro + u"\\Software\\ORVANTE\\x");
        ASSERT_NE(key, nullptr);
        RegSetValueExW(key, u"Who", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"taro"), 10);
        RegCloseKey(key);
        // RegOpenCurrentUser follows the impersonation; HKEY_CURRENT_USER stays the process's user.
        HKEY current = nullptr;
        ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &current), ERROR_SUCCESS);
        EXPECT_EQ(RegOpenKeyExW(current, u"Software\\ORVANTE\\x", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        RegCloseKey(current);
        // The process user's hive is not Taro's to read.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
    }
    HKEY mine = nullptr;
    // Not found, and not denied: the process's user may read this hive, and the key written during
    // impersonation did not land in it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ORVANTE\\x", 0, KEY_READ, &mine),
              ERROR_FILE_NOT_FOUND);
    // Taro's own process sees the value under HKEY_CURRENT_USER.
    Machine().Set("user", "Taro");
    // Name and SID change together within the running process, so HKEY_CURRENT_USER must be
    // resolved at the time of the call; it led to another user's hive a moment ago.
    Machine().Set("user_sid", kTaroSid);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ORVANTE\\x", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Zeroed and larger than the five stored units, so the text is terminated when it is turned
    // into a string.
    WCHAR who[8] = {};
    DWORD size = sizeof who;
    EXPECT_EQ(RegQueryValueExW(key, u"Who", nullptr, nullptr, reinterpret_cast<BYTE*>(who), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(who), u"taro");
    RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsFollowTheAccount) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    // Administrator rights are switched on just long enough to create the machine key. The checks
    // below run without them.
    Machine().Set("admin", "1");
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\ORVANTE\\Shared"));
    Machine().Set("admin", "0");

    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    // The key exists and is readable, so the refusal comes from the write rights requested in
    // KEY_ALL_ACCESS and happens at opening.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ORVANTE\\Shared", 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    DWORD v = 1;
    // The predefined root needs no opening, so the write itself has to check the account's rights.
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ORVANTE\\Shared", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The handle was granted KEY_READ, and a write through it is refused.
    EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // Opening an existing machine key for reading through RegCreateKeyExW is fine.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ORVANTE\\Shared", 0, nullptr, 0, KEY_READ,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Another user's hive is closed to a normal user.
    std::u16string taro = W(kTaroSid) + u"\\Software";
    EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, taro.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // No account with this SID was added in this test. The answer is still denial, the same as for
    // Taro's existing account, and no branch is created.
    EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, u"S-1-5-21-9-9-9-9\\Software", 0, nullptr, 0, KEY_READ, nullptr,
                              &key, nullptr),
              ERROR_ACCESS_DENIED);
}

// The parent writes values that are awkward to store as text, a child checks them and changes one,
// and the parent reads that change through the handle it opened before the fork.
TEST_F(RegistryTest, ASecondProcessSeesWhatTheFirstWrote) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Shared");
    DWORD v = 7;
    RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    // Names and data the text form must carry exactly.
    const char16_t oddName[] = u"tab\there \"quoted\" back\\slash \xD800";
    const BYTE odd[] = {0x41, 0x00, 0x42}; // a REG_SZ of odd length without NUL
    RegSetValueExW(key, oddName, 0, REG_SZ, odd, 3);
    // Ten bytes are five units: a, its terminator, b, its terminator, and the literal's own
    // closing zero that ends the list.
    RegSetValueExW(key, u"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(u"a\0b\0"), 10);
    // The key's name contains a percent sign and the control character 1, so key names have to
    // survive the text form as exactly as value names do.
    RegCloseKey(Create(key, u"100%\x0001"));

    // The returned number tells which step failed, 1 to 5 in order. The queries are tested
    // directly as conditions because ERROR_SUCCESS is zero.
    int child = InChild([&] {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
            return 1;
        DWORD count = 0, size = 4;
        if (RegQueryValueExW(k, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) ||
            count != 7)
            return 2;
        BYTE buf[16];
        DWORD type = 0;
        // The size is input and output at once, so it is set back to the buffer's capacity before
        // each query.
        size = sizeof buf;
        if (RegQueryValueExW(k, oddName, nullptr, &type, buf, &size) || size != 3 || type != REG_SZ ||
            std::memcmp(buf, odd, 3) != 0)
            return 3;
        size = sizeof buf;
        if (RegQueryValueExW(k, u"Multi", nullptr, &type, buf, &size) || size != 10 || type != REG_MULTI_SZ)
            return 4;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(k, u"100%\x0001", 0, KEY_READ, &sub) != ERROR_SUCCESS)
            return 5;
        count = 8;
        RegSetValueExW(k, u"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
        return 0;
    });
    EXPECT_EQ(child, 0);
    DWORD out = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(out, 8u) << "the parent sees the child's write";
    RegCloseKey(key);
    // A process of another user has a hive of its own.
    EXPECT_EQ(InChild([&] {
                  Machine().Set("user", "Taro");
                  HKEY k = nullptr;
                  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &k);
                  return rc == ERROR_FILE_NOT_FOUND ? 0 : 1;
              }),
              0);
}

// A value set to what it holds leaves the hive file as it is; a changed one replaces it, and a hive
// replaced by another process between two reads is what the second read answers.
TEST_F(RegistryTest, OnlyChangesRewriteTheHiveAndReadersSeeReplacedHives) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Jobs");
    DWORD v = 5;
    ASSERT_EQ(RegSetValueExW(key, u"Id", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    const std::string file = HiveFile("HKU/" + testkit::U8(UserSid()) + ".reg");
    // The inode number serves as the file's identity: replacing the file by a new one changes it,
    // while leaving the file alone keeps it.
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Id", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    struct stat same {};
    ASSERT_EQ(::stat(file.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, first.st_ino) << "the same value again does not write the hive";
    // The same data under another type is a change.
    ASSERT_EQ(RegSetValueExW(key, u"Id", 0, REG_BINARY, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    struct stat changed {};
    ASSERT_EQ(::stat(file.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, first.st_ino);
    DWORD type = 0, out = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"Id", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    // Each job of another process changes the value; every read here after it sees the change.
    for (DWORD job = 6; job < 9; ++job) {
        ASSERT_EQ(InChild([&] {
                      HKEY k = nullptr;
                      // Asks for the right to set values and no more, which is enough for the
                      // write below.
                      if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Jobs", 0, KEY_SET_VALUE, &k))
                          return 1;
                      DWORD j = job;
                      return RegSetValueExW(k, u"Id", 0, REG_DWORD, reinterpret_cast<BYTE*>(&j), 4) ? 2 : 0;
                  }),
                  0);
        size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"Id", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(out, job);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, ADamagedHiveIsRefusedAndKept) {
    // The test damages the machine hive, and writing there needs administrator rights.
    Machine().Set("admin", "1");
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Good");
    DWORD v = 1;
    RegSetValueExW(key, u"A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    v = 2;
    // This second save matters: it makes the version holding just A the previous one, which is
    // what the backup is checked for below.
    RegSetValueExW(key, u"B", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    const std::string file = HiveFile("HKLM.reg");
    const std::string good = testkit::ReadHostFile(file);
    // Also guards the garbling step below, whose search for this DWORD text must succeed for the
    // replacement to work.
    ASSERT_NE(good.find("\"B\"=dword:00000002"), std::string::npos);

    // Each entry turns the good text into a damaged one. The last ends with a proper end line yet
    // has no valid beginning, so the end line alone must not be enough for acceptance.
    struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> apply;
    } damages[] = {
        {"cut in the middle", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"end line missing", [](const std::string& s) { return s.substr(0, s.rfind("; end")); }},
        {"garbled data",
         [](const std::string& s) {
             std::string t = s;
             // Fourteen characters are replaced by fourteen, so the file keeps its length and its
             // end line; two characters that are not hexadecimal digits are the whole damage.
             t.replace(t.find("dword:00000002"), 14, "dword:0000zz02");
             return t;
         }},
        {"not a hive", [](const std::string&) { return std::string("hello\n; end of hive\n"); }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string bad = d.apply(good);
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the query reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        DWORD out = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, u"A", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size),
                  ERROR_REGISTRY_CORRUPT);
        v = 3;
        // A write has to be refused as well, since saving would replace the damaged file with a
        // hive built without its contents.
        EXPECT_EQ(RegSetValueExW(key, u"C", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(testkit::ReadHostFile(file), bad) << "the damaged file is left for repair";
        // The previous good file is still there; putting it back makes the hive usable again.
        std::string bak = testkit::ReadHostFile(file + ".bak");
        EXPECT_NE(bak.find("\"A\"=dword:00000001"), std::string::npos);
        // Restores the good text so that the next kind of damage starts from a working hive; the
        // handle opened at the start is used again without reopening.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
        EXPECT_EQ(RegQueryValueExW(key, u"B", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(out, 2u);
    }
    RegCloseKey(key);
}

// Another process saves the hive one to four times in a row, each time a value of the same size, while
// this one holds the version before in memory: the next read here sees the last save (the hive's files are
// used again from save to save, and no two versions of the file share an identity). The backup is the
// version before the last, and beside the hive only its own files are left.
TEST_F(RegistryTest, SavesInARowFromAnotherProcessAreSeenAndBackedUp) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Turns");
    const std::string file = HiveFile("HKU/" + testkit::U8(UserSid()) + ".reg");
    // A failed query yields 0xFFFFFFFF, which cannot be mistaken for a turn: the counter runs from
    // 1 to 11 (1 + 1 + 2 + 3 + 4).
    auto read = [](HKEY k) {
        DWORD out = 0, size = 4;
        LONG rc = RegQueryValueExW(k, u"Turn", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
        return rc == ERROR_SUCCESS ? out : 0xFFFFFFFFu;
    };
    auto write = [](HKEY k, DWORD v) {
        return RegSetValueExW(k, u"Turn", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    };
    // Builds the value's line as the hive file spells it, with eight lower-case hexadecimal
    // digits: 11 becomes 0000000b. The constant width is what keeps the file's size the same from
    // save to save.
    auto dword = [](DWORD v) {
        char text[32];
        std::snprintf(text, sizeof text, "\"Turn\"=dword:%08x\n", v);
        return std::string(text);
    };
    DWORD turn = 1;
    ASSERT_EQ(write(key, turn), ERROR_SUCCESS);
    for (int saves = 1; saves <= 4; ++saves) {
        SCOPED_TRACE(saves);
        // Besides checking the value, this read makes the parent load the current version before
        // the child replaces it.
        ASSERT_EQ(read(key), turn);
        // With three saves the counter stands at 4, so the child writes 5, 6 and 7; the parent
        // must then read 7 and find 6 in the backup.
        const DWORD first = turn + 1;
        ASSERT_EQ(InChild([&] {
                      for (int i = 0; i < saves; ++i) {
                          if (write(key, first + static_cast<DWORD>(i)) != ERROR_SUCCESS)
                              return 1;
                      }
                      return 0;
                  }),
                  0);
        // The child changed its own copy of the memory, so the parent advances its counter by the
        // number of saves itself.
        turn += static_cast<DWORD>(saves);
        EXPECT_EQ(read(key), turn) << "the last of the other process's saves";
        EXPECT_NE(testkit::ReadHostFile(file).find(dword(turn)), std::string::npos);
        EXPECT_NE(testkit::ReadHostFile(file + ".bak").find(dword(turn - 1)), std::string::npos)
            << "the backup is the version before";
    }
    RegCloseKey(key);
    std::set<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path())) {
        std::string name = e.path().filename().string();
        // Keeps the files whose names begin with the hive's name and records what follows it; the
        // empty string is the hive itself. Other hives in the directory are passed over, while a
        // leftover with an unexpected suffix would fail the comparison.
        if (name.rfind(std::filesystem::path(file).filename().string(), 0) == 0)
            beside.insert(name.substr(std::filesystem::path(file).filename().string().size()));
    }
    EXPECT_EQ(beside, (std::set<std::string>{"", ".bak", ".lock", ".spare"}));
}

// Names and texts are kept in the hive file as UTF-8, with escapes for what a line cannot hold as it is
// (quotes and backslashes, control characters, each half of a surrogate pair, '%' in a key name), and read
// back the same.
TEST_F(RegistryTest, NamesAndTextsOutsideAsciiAreWrittenAsUtf8OrEscapes) {
    struct Case {
        std::u16string name, text;
        std::string line;
    };
    const Case cases[] = {
        {u"plain", u"text", "\"plain\"=\"text\"\n"},
        {u"\u00e9\u20ac\"\\", u"\u00df\u0001\U0001F600",
         "\"\xC3\xA9\xE2\x82\xAC\\\"\\\\\"=\"\xC3\x9F\\u0001\\uD83D\\uDE00\"\n"},
        {u"\u007f\u0800x", u"\u07ff\uffef", "\"\\u007F\xE0\xA0\x80x\"=\"\xDF\xBF\xEF\xBF\xAF\"\n"},
        {u"e", u"", "\"e\"=\"\"\n"},
    };
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\T\u00ebst%1\tk");
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExW(key, c.name.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(c.text.c_str()),
                                 static_cast<DWORD>((c.text.size() + 1) * 2)),
                  ERROR_SUCCESS);
    }
    const std::string text = testkit::ReadHostFile(HiveFile("HKU/" + testkit::U8(UserSid()) + ".reg"));
    const std::string keyLine = "[Software\\T\xC3\xABst%00251%0009k]\n";
    const size_t at = text.find(keyLine);
    ASSERT_NE(at, std::string::npos) << text;
    std::string lines;
    for (const Case& c : cases)
        lines += c.line;
    EXPECT_EQ(text.substr(at + keyLine.size(), lines.size()), lines);
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::U8(c.name));
        char16_t out[16] = {};
        DWORD size = sizeof out;
        ASSERT_EQ(
            RegQueryValueExW(key, c.name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(out), c.text);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, AHiveFileChangedByAnotherProgramIsWhatTheNextReadSees) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Outside");
    const std::string file = HiveFile("HKU/" + testkit::U8(UserSid()) + ".reg");
    const std::string folder = Machine().Root() + "/registry";
    auto read = [&] {
        DWORD out = 0, size = 4;
        LONG rc = RegQueryValueExW(key, u"Turn", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
        return rc == ERROR_SUCCESS ? out : 0xFFFFFFFFu;
    };
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Turn", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    // The hive's text with the value changed to `turn` (the same length whatever it is).
    auto withTurn = [&](DWORD turn) {
        std::string text = testkit::ReadHostFile(file);
        const size_t at = text.find("\"Turn\"=dword:");
        EXPECT_NE(at, std::string::npos);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", turn);
        text.replace(at + 13, 8, digits);
        return text;
    };
    auto writeFile = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    struct Case {
        const char* change;
        bool seenByIdentity; // also seen when no change can be watched for (the file's identity differs)
        std::function<void(DWORD turn)> make;
    };
    const Case cases[] = {
        {"written over in place, its inode, size and times as they were", false,
         [&](DWORD turn) {
             const std::string text = withTurn(turn);
             struct stat before {};
             ASSERT_EQ(::stat(file.c_str(), &before), 0);
             int fd = ::open(file.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
        {"another file renamed over it", true,
         [&](DWORD turn) {
             writeFile(file + ".other", withTurn(turn));
             ASSERT_EQ(::rename((file + ".other").c_str(), file.c_str()), 0);
         }},
        {"the registry folder replaced by a copy", true,
         [&](DWORD turn) {
             const std::string text = withTurn(turn);
             std::filesystem::copy(folder, folder + ".copy", std::filesystem::copy_options::recursive);
             writeFile(folder + ".copy/HKU/" + std::filesystem::path(file).filename().string(), text);
             std::filesystem::rename(folder, folder + ".old");
             std::filesystem::rename(folder + ".copy", folder);
             std::filesystem::remove_all(folder + ".old");
         }},
    };
    DWORD turn = 1;
    for (bool watched : {true, false}) {
        winplat::pathwatch::SetDisabledForTesting(!watched);
        for (const Case& c : cases) {
            if (!watched && !c.seenByIdentity)
                continue;
            SCOPED_TRACE(std::string(c.change) + (watched ? "" : ", no watch"));
            ASSERT_EQ(read(), turn) << "read once before the change (the process keeps the hive)";
            c.make(++turn);
            EXPECT_EQ(read(), turn);
            DWORD mine = ++turn;
            ASSERT_EQ(RegSetValueExW(key, u"Turn", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mine), 4),
                      ERROR_SUCCESS);
            char line[40];
            std::snprintf(line, sizeof line, "\"Turn\"=dword:%08x\n", mine);
            EXPECT_NE(testkit::ReadHostFile(file).find(line), std::string::npos)
                << "this process's next save is in the file";
        }
    }
    winplat::pathwatch::SetDisabledForTesting(false);
    RegCloseKey(key);
}

// Registry transactions: what a transacted handle does is seen through the transaction alone until it
// commits, then by every handle and process at once, in one save of the hive.
class RegistryTransactionTest : public RegistryTest {
protected:
    std::string UserHive() { return HiveFile("HKU/" + testkit::U8(UserSid()) + ".reg"); }
    static DWORD Dword(HKEY key, const char16_t* name) {
        DWORD out = 0, size = 4;
        LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
        return rc == ERROR_SUCCESS ? out : 0xFFFFFFFFu;
    }
    static LONG SetDword(HKEY key, const char16_t* name, DWORD v) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    }
    static bool Exists(const char16_t* path) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
    static HKEY CreateIn(HANDLE tx, const char16_t* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyTransactedW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, disposition, tx, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(RegistryTransactionTest, ChangesAreSeenThroughTheTransactionAloneUntilItCommitsInOneSave) {
    HKEY base = Create(HKEY_CURRENT_USER, u"Software\\Tx");
    ASSERT_EQ(SetDword(base, u"Old", 1), ERROR_SUCCESS);
    RegCloseKey(Create(base, u"Gone"));
    HKEY full = Create(base, u"Full");
    ASSERT_EQ(SetDword(full, u"Kept", 3), ERROR_SUCCESS);
    RegCloseKey(Create(full, u"Inner"));
    const std::string before = testkit::ReadHostFile(UserHive());

    HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(tx, INVALID_HANDLE_VALUE);
    DWORD disposition = 0;
    HKEY job = CreateIn(tx, u"Software\\Tx\\Job", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(SetDword(job, u"Id", 42), ERROR_SUCCESS);
    const BYTE blob[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(job, u"Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
    HKEY txBase = nullptr;
    ASSERT_EQ(
        RegOpenKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx", 0, KEY_ALL_ACCESS, &txBase, tx, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(txBase, u"Old"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(txBase, u"Old"), ERROR_FILE_NOT_FOUND) << "deleted in the transaction";
    ASSERT_EQ(SetDword(txBase, u"New", 2), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Gone", 0, 0, tx, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Full", 0, 0, tx, nullptr),
              ERROR_ACCESS_DENIED)
        << "a key with subkeys";
    HKEY txFull = nullptr;
    ASSERT_EQ(RegOpenKeyTransactedW(txBase, u"Full", 0, KEY_ALL_ACCESS, &txFull, tx, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(txFull, nullptr), ERROR_SUCCESS);
    HKEY again = CreateIn(tx, u"Software\\Tx\\Job", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << "the transaction's own key";
    RegCloseKey(again);

    // Through the transaction: its changes.
    EXPECT_EQ(Dword(job, u"Id"), 42u);
    EXPECT_EQ(Dword(txBase, u"Old"), 0xFFFFFFFFu);
    EXPECT_EQ(Dword(txBase, u"New"), 2u);
    DWORD subkeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(txBase, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u) << "Full and Job";
    EXPECT_EQ(values, 1u);
    WCHAR name[32];
    DWORD cch = 32;
    ASSERT_EQ(RegEnumKeyExW(txBase, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Job");
    ASSERT_EQ(RegQueryInfoKeyW(txFull, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys + values, 0u) << "emptied in the transaction";
    // Everywhere else: nothing of them, and the hive file untouched.
    auto committedView = [&](bool committed) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tx", 0, KEY_READ, &k) != ERROR_SUCCESS)
            return 10;
        const bool asBefore = Dword(k, u"Old") == 1 && Dword(k, u"New") == 0xFFFFFFFFu &&
                              Exists(u"Software\\Tx\\Gone") && Exists(u"Software\\Tx\\Full\\Inner") &&
                              !Exists(u"Software\\Tx\\Job");
        HKEY j = nullptr;
        const bool asAfter =
            Dword(k, u"Old") == 0xFFFFFFFFu && Dword(k, u"New") == 2 && !Exists(u"Software\\Tx\\Gone") &&
            !Exists(u"Software\\Tx\\Full\\Inner") && Exists(u"Software\\Tx\\Full") &&
            RegOpenKeyExW(k, u"Job", 0, KEY_READ, &j) == ERROR_SUCCESS && Dword(j, u"Id") == 42;
        if (j)
            RegCloseKey(j);
        RegCloseKey(k);
        return (committed ? asAfter : asBefore) ? 0 : 11;
    };
    EXPECT_EQ(committedView(false), 0);
    EXPECT_EQ(InChild([&] { return committedView(false); }), 0);
    EXPECT_EQ(testkit::ReadHostFile(UserHive()), before);

    ASSERT_TRUE(CommitTransaction(tx));
    EXPECT_EQ(committedView(true), 0);
    EXPECT_EQ(InChild([&] { return committedView(true); }), 0);
    EXPECT_EQ(testkit::ReadHostFile(UserHive() + ".bak"), before)
        << "one save: its backup is the hive before";
    // The transaction is over: its handles do nothing more, and it commits once.
    EXPECT_EQ(SetDword(job, u"Id", 43), ERROR_TRANSACTION_NOT_ACTIVE);
    EXPECT_EQ(Dword(job, u"Id"), 0xFFFFFFFFu);
    EXPECT_FALSE(CommitTransaction(tx));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTION_ALREADY_COMMITTED));
    for (HKEY k : {job, txBase, txFull, base, full})
        RegCloseKey(k);
    EXPECT_TRUE(CloseHandle(tx));
}

TEST_F(RegistryTransactionTest, ATransactionEndedWithoutCommitLeavesNothing) {
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tx"));
    struct Case {
        const char* end;
        std::function<void(HANDLE tx)> make; // ends the transaction
        DWORD commitError;                   // what CommitTransaction on the handle answers after
    };
    const Case cases[] = {
        {"rolled back", [](HANDLE tx) { EXPECT_TRUE(RollbackTransaction(tx)); },
         ERROR_TRANSACTION_ALREADY_ABORTED},
        {"its last handle closed",
         [](HANDLE tx) {
             HANDLE second = nullptr;
             ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), tx, GetCurrentProcess(), &second, 0, FALSE,
                                         DUPLICATE_SAME_ACCESS));
             EXPECT_TRUE(CloseHandle(tx));
             EXPECT_TRUE(Exists(u"Software\\Tx") && !Exists(u"Software\\Tx\\Job"));
             EXPECT_TRUE(CloseHandle(second));
         },
         ERROR_INVALID_HANDLE},
        {"timed out",
         [](HANDLE) {
             winplat::SetFixedClock(winplat::NowUtcFileTime());
             Sleep(5001);
         },
         ERROR_TRANSACTION_ALREADY_ABORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        winplat::SetFixedClock(std::nullopt);
        const std::string before = testkit::ReadHostFile(UserHive());
        HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 5000, nullptr);
        ASSERT_NE(tx, INVALID_HANDLE_VALUE);
        HKEY job = CreateIn(tx, u"Software\\Tx\\Job");
        ASSERT_EQ(SetDword(job, u"Id", 1), ERROR_SUCCESS);
        c.make(tx);
        EXPECT_EQ(SetDword(job, u"Id", 2), ERROR_TRANSACTION_NOT_ACTIVE);
        EXPECT_EQ(Dword(job, u"Id"), 0xFFFFFFFFu);
        EXPECT_FALSE(CommitTransaction(tx));
        EXPECT_EQ(GetLastError(), c.commitError);
        EXPECT_FALSE(Exists(u"Software\\Tx\\Job"));
        EXPECT_EQ(testkit::ReadHostFile(UserHive()), before);
        RegCloseKey(job);
        if (c.commitError != ERROR_INVALID_HANDLE)
            CloseHandle(tx);
    }
    winplat::SetFixedClock(std::nullopt);
    EXPECT_EQ(CreateTransaction(nullptr, nullptr, 0, 1, 0, 0, nullptr), INVALID_HANDLE_VALUE) << "reserved";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyTransactedW(HKEY_CURRENT_USER, u"", 0, KEY_READ, &same, tx, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_CURRENT_USER) << "a predefined key is answered as it is";
    CloseHandle(tx);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Job", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

// Another process changes the hive between the transaction's changes and its commit: a commit whose changes
// no longer apply fails and leaves the hive as the other process left it; one whose changes still apply
// keeps both.
TEST_F(RegistryTransactionTest, ACommitWhoseChangesNoLongerApplyFailsAndChangesNothing) {
    struct Case {
        const char* change;
        std::function<void(HANDLE tx)> stage; // the transaction's changes, besides a new key
        std::function<int()> meanwhile;       // the other process's change
        bool commits;
    };
    const Case cases[] = {
        {"the key it sets a value in deleted",
         [&](HANDLE tx) {
             HKEY k = nullptr;
             ASSERT_EQ(RegOpenKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, KEY_ALL_ACCESS,
                                             &k, tx, nullptr),
                       ERROR_SUCCESS);
             ASSERT_EQ(SetDword(k, u"Mine", 1), ERROR_SUCCESS);
             RegCloseKey(k);
         },
         [] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tx\\Target") == ERROR_SUCCESS ? 0 : 1; },
         false},
        {"the key it creates made by the other first",
         [&](HANDLE tx) {
             DWORD disposition = 0;
             HKEY k = CreateIn(tx, u"Software\\Tx\\Fresh", &disposition);
             EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
             ASSERT_EQ(SetDword(k, u"Mine", 1), ERROR_SUCCESS);
             RegCloseKey(k);
         },
         [] {
             HKEY k = nullptr;
             if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tx\\Fresh", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &k, nullptr))
                 return 1;
             LONG rc = SetDword(k, u"Theirs", 2);
             RegCloseKey(k);
             return rc ? 2 : 0;
         },
         false},
        {"the key it deletes given a subkey",
         [&](HANDLE tx) {
             ASSERT_EQ(RegDeleteKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, 0, tx, nullptr),
                       ERROR_SUCCESS);
         },
         [] {
             HKEY k = nullptr;
             LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tx\\Target\\Sub", 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &k, nullptr);
             RegCloseKey(k);
             return rc ? 1 : 0;
         },
         false},
        {"another value of its key set",
         [&](HANDLE tx) {
             HKEY k = nullptr;
             ASSERT_EQ(RegOpenKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, KEY_ALL_ACCESS,
                                             &k, tx, nullptr),
                       ERROR_SUCCESS);
             ASSERT_EQ(SetDword(k, u"Mine", 1), ERROR_SUCCESS);
             RegCloseKey(k);
         },
         [] {
             HKEY k = nullptr;
             if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, KEY_ALL_ACCESS, &k))
                 return 1;
             LONG rc = SetDword(k, u"Theirs", 2);
             RegCloseKey(k);
             return rc ? 2 : 0;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tx");
        RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tx\\Target"));
        HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        ASSERT_NE(tx, INVALID_HANDLE_VALUE);
        HKEY extra = CreateIn(tx, u"Software\\Tx\\Extra");
        ASSERT_EQ(SetDword(extra, u"Also", 3), ERROR_SUCCESS);
        c.stage(tx);
        ASSERT_EQ(InChild(c.meanwhile), 0);
        const std::string theirs = testkit::ReadHostFile(UserHive());
        if (!c.commits) {
            EXPECT_FALSE(CommitTransaction(tx));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTIONAL_CONFLICT));
            EXPECT_EQ(testkit::ReadHostFile(UserHive()), theirs) << "nothing of the transaction written";
            EXPECT_FALSE(Exists(u"Software\\Tx\\Extra"));
            EXPECT_EQ(SetDword(extra, u"Also", 4), ERROR_TRANSACTION_NOT_ACTIVE) << "rolled back";
        } else {
            // Read through the transaction, the other's value is there beside its own.
            HKEY k = nullptr;
            ASSERT_EQ(RegOpenKeyTransactedW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, KEY_READ, &k, tx,
                                            nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(Dword(k, u"Theirs") + Dword(k, u"Mine"), 3u);
            RegCloseKey(k);
            ASSERT_TRUE(CommitTransaction(tx));
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tx\\Target", 0, KEY_READ, &k),
                      ERROR_SUCCESS);
            EXPECT_EQ(Dword(k, u"Theirs"), 2u);
            EXPECT_EQ(Dword(k, u"Mine"), 1u);
            RegCloseKey(k);
            EXPECT_TRUE(Exists(u"Software\\Tx\\Extra"));
        }
        RegCloseKey(extra);
        CloseHandle(tx);
    }
}

TEST_F(RegistryTransactionTest, TheWriteHookRefusesATransactedValueAndTheRestCommits) {
    winplat::SetRegistryWriteHook([](const std::u16string& name) { return name == u"Refused" ? 1021L : 0L; });
    HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY job = CreateIn(tx, u"Software\\Tx\\Job");
    EXPECT_EQ(SetDword(job, u"Refused", 1), 1021);
    EXPECT_EQ(SetDword(job, u"Taken", 2), ERROR_SUCCESS);
    EXPECT_EQ(Dword(job, u"Refused"), 0xFFFFFFFFu);
    RegCloseKey(job);
    ASSERT_TRUE(CommitTransaction(tx));
    CloseHandle(tx);
    winplat::SetRegistryWriteHook(nullptr);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tx\\Job", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(Dword(k, u"Taken"), 2u);
    EXPECT_EQ(Dword(k, u"Refused"), 0xFFFFFFFFu);
    RegCloseKey(k);
}

} // namespace

// HKEY_USERS shows a hive for every account of the machine and every hive file: an account added, replaced
// or removed in the accounts file, or a hive file made or removed, by another program, is what the next
// look-up sees, even when the accounts file is written over at its own size and times.
TEST_F(RegistryTest, TheUsersHivesFollowTheAccountsFileAndTheHiveFolderAsTheyChange) {
    const std::string ini = Machine().Root() + "/machine.ini";
    const std::string users = Machine().Root() + "/registry/HKU";
    std::filesystem::create_directories(users);
    const std::u16string first = u"S-1-5-21-7-7-7-1500", second = u"S-1-5-21-7-7-7-1501";
    const std::u16string fileOnly = u"S-1-5-21-9-9-9-2000";
    // Listed by HKEY_USERS, and opened there (or refused to this user) rather than not found.
    auto shown = [&](const std::u16string& sid) {
        bool listed = false;
        for (DWORD i = 0; !listed; ++i) {
            WCHAR name[128];
            DWORD chars = 128;
            if (RegEnumKeyExW(HKEY_USERS, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            listed = sid == name;
        }
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExW(HKEY_USERS, sid.c_str(), 0, KEY_READ, &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        EXPECT_EQ(rc != ERROR_FILE_NOT_FOUND, listed) << testkit::U8(sid) << " opened with " << rc;
        return listed;
    };
    auto rewriteUnseen = [&](const std::string& from, const std::string& to) {
        std::string text = testkit::ReadHostFile(ini);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(from.size(), to.size());
        text.replace(at, from.size(), to);
        struct stat before {};
        ASSERT_EQ(::stat(ini.c_str(), &before), 0);
        int fd = ::open(ini.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    };
    struct Case {
        const char* change;
        std::function<void()> make;
        bool first, second, fileOnly; // shown after the change
    };
    const Case cases[] = {
        {"nothing yet", [] {}, false, false, false},
        {"an account added", [&] { testkit::AddAccount(Machine(), "visitor", "S-1-5-21-7-7-7-1500"); }, true,
         false, false},
        {"its SID replaced at the same size and times", [&] { rewriteUnseen("-1500", "-1501"); }, false, true,
         false},
        {"a hive file made", [&] { std::ofstream(users + "/" + testkit::U8(fileOnly) + ".reg") << ""; },
         false, true, true},
        {"the hive file removed",
         [&] { std::filesystem::remove(users + "/" + testkit::U8(fileOnly) + ".reg"); }, false, true, false},
        {"the accounts file removed", [&] { std::filesystem::remove(ini); }, false, false, false},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(shown(first), c.first) << c.change;
        EXPECT_EQ(shown(second), c.second) << c.change;
        EXPECT_EQ(shown(fileOnly), c.fileOnly) << c.change;
        EXPECT_TRUE(shown(UserSid())) << c.change;
    }
}
