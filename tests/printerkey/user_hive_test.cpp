// The hive a per-user key opens in, SID strings and client-side-rendering names.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include <printerkey.h>
#include <testkit/accounts.hpp>
#include <testkit/fixture.hpp>

namespace {

using testkit::W;

// Checks which user's registry branch is opened for the calling thread, and how SID strings and
// printer names are formed. The branch tests write through the function under test and read back
// through HKEY_USERS with an explicit SID, so a write to the wrong user's branch is noticed. The
// name tests cover client-side-rendering names, prefixes and the exact buffer sizes at which a
// call starts to fail.
constexpr const char* kTaroSid = "S-1-5-21-1111-2222-3333-1001";
constexpr const WCHAR* kSub = u"Software\\ORVANTE\\Q\\P";

class UserHiveTest : public testkit::MachineTest {
protected:
    // Writes "Who" through the key Udc_OpenUserRegKey gives.
    void WriteWho(const std::u16string& who) {
        HKEY key = nullptr;
        // The key is opened for whichever account the thread has at this moment, so where the text
        // lands depends on when the helper is called.
        ASSERT_EQ(Udc_OpenUserRegKey(TRUE, kSub, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"Who", 0, REG_SZ, reinterpret_cast<const BYTE*>(who.c_str()),
                                 static_cast<DWORD>((who.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // "Who" under HKEY_USERS\<sid>\<sub>, empty when absent.
    std::u16string ReadWho(const std::u16string& sid) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_USERS, (sid + u"\\" + kSub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        WCHAR text[32] = {};
        // Two bytes of the zeroed buffer are held back, so the text ends even if the stored value
        // lacks a NUL. A missing value leaves the buffer zeroed and gives an empty string, like a
        // missing key.
        DWORD cb = sizeof(text) - 2;
        RegQueryValueExW(key, u"Who", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb);
        RegCloseKey(key);
        return text;
    }
    void WriteMachineText(const std::u16string& path, const std::u16string& name,
                          const std::u16string& text) {
        // Unlike its namesake in the address tests, this helper doesn't set the admin setting; the
        // test has to do so before calling it.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(key);
    }
};

TEST_F(UserHiveTest, WithoutImpersonationTheProcessUsersBranchIsOpened) {
    WriteWho(u"me");
    // The SID is asked for separately, so the check doesn't rely on the function under test to say
    // whose branch it chose.
    std::u16string sid = testkit::ThreadSid();
    EXPECT_EQ(ReadWho(sid), u"me");
    // An ordinary user process: the same data as under HKEY_CURRENT_USER.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSub, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(UserHiveTest, AnImpersonatingThreadOpensTheClientsBranch) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    testkit::PlaySpooler(Machine());
    {
        // Impersonation lasts as long as this object, so the inner block limits it to one write.
        // The next write, after the block, must land under S-1-5-18.
        testkit::ScopedImpersonation as(u"Taro");
        ASSERT_TRUE(as.ok());
        WriteWho(u"taro");
    }
    EXPECT_EQ(ReadWho(W(kTaroSid)), u"taro");
    // The spooler's own thread writes the spooler account's branch.
    WriteWho(u"system");
    EXPECT_EQ(ReadWho(u"S-1-5-18"), u"system");
    // Reading Taro's value again shows that the later write went to another branch and didn't
    // replace it.
    EXPECT_EQ(ReadWho(W(kTaroSid)), u"taro");
}

TEST_F(UserHiveTest, AnEmptySubkeyOpensTheHiveRoot) {
    HKEY key = nullptr;
    ASSERT_EQ(Udc_OpenUserRegKey(FALSE, u"", &key), ERROR_SUCCESS);
    HKEY sub = nullptr;
    // A subkey created through the returned handle and then found directly below the user's SID
    // proves that the handle was the root of the hive.
    ASSERT_EQ(RegCreateKeyExW(key, u"Software\\Probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_USERS, (testkit::ThreadSid() + u"\\Software\\Probe").c_str(), 0, KEY_READ, &sub),
        ERROR_SUCCESS);
    RegCloseKey(sub);
    // With FALSE a missing subkey is reported rather than created.
    EXPECT_EQ(Udc_OpenUserRegKey(FALSE, u"Software\\Missing", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Udc_OpenUserRegKey(FALSE, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(UserHiveTest, TheSidStringAndItsRoom) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::u16string sid = testkit::ThreadSid();
    DWORD cch = 0;
    // The count works both ways: it brings in the room in characters and takes back the number
    // needed, with the NUL. A null buffer just asks for that number.
    EXPECT_EQ(Udc_GetTokenUserSidString(token, nullptr, &cch), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(cch, sid.size() + 1);
    WCHAR text[128];
    cch = static_cast<DWORD>(sid.size()); // one short: nothing is copied
    text[0] = u'#';
    EXPECT_EQ(Udc_GetTokenUserSidString(token, text, &cch), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(text[0], u'#');
    cch = 128;
    ASSERT_EQ(Udc_GetTokenUserSidString(token, text, &cch), 0u);
    EXPECT_EQ(std::u16string(text), sid);
    // On success too the count includes the NUL, and it replaces the 128 that was passed in.
    EXPECT_EQ(cch, sid.size() + 1);
    EXPECT_EQ(Udc_GetTokenUserSidString(token, text, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(token);
}

TEST_F(UserHiveTest, ClientSideRenderingNamesResolveThroughTheProvidersKey) {
    Machine().Set("admin", "1");
    // The provider's key maps a server and an identifier in braces to a readable name. The
    // resolver must find the value at exactly this path, so the server and identifier here have to
    // match those in the names below.
    WriteMachineText(
        u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering "
        u"Print Provider\\Servers\\PRINTSRV\\Printers\\{7A3F}\\DsSpooler",
        u"printerName", u"Floor 3");
    WCHAR out[64];
    ASSERT_EQ(Udc_ResolveCsrPrinterName(u"CSR|PRINTSRV\\{7A3F}", nullptr, out, 64), 0u);
    EXPECT_EQ(std::u16string(out), u"PRINTSRV\\Floor 3");
    // Leading backslashes are passed over.
    ASSERT_EQ(Udc_ResolveCsrPrinterName(u"\\\\CSR|PRINTSRV\\{7A3F}", nullptr, out, 64), 0u);
    EXPECT_EQ(std::u16string(out), u"PRINTSRV\\Floor 3");
    // A value longer than the room is cut, and still ends.
    ASSERT_EQ(Udc_ResolveCsrPrinterName(u"CSR|PRINTSRV\\{7A3F}", nullptr, out, 12),
              static_cast<DWORD>(ERROR_MORE_DATA));

    // Without a backslash and an identifier after the server the name is malformed, which is told
    // apart from a well-formed name whose key doesn't exist.
    EXPECT_EQ(Udc_ResolveCsrPrinterName(u"CSR|PRINTSRV", nullptr, out, 64),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // "PRINTSRV\" alone takes 9 characters, which leaves nothing for the name or the NUL. With 12,
    // three places remain, so the call above could return a cut name with ERROR_MORE_DATA.
    EXPECT_EQ(Udc_ResolveCsrPrinterName(u"CSR|PRINTSRV\\{7A3F}", nullptr, out, 9),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(Udc_ResolveCsrPrinterName(u"CSR|PRINTSRV\\{none}", nullptr, out, 64),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Names without the CSR marker lose their leading backslashes and get the prefix, unless they
// already start with it. "PC1\Floor 3" has 11 characters and needs 12 with the NUL, so a room of
// 12 works and 11 fails; "Floor 3" needs 8, so 7 fails.
TEST_F(UserHiveTest, PlainNamesAndPrefixes) {
    struct Case {
        const WCHAR* name;
        const WCHAR* prefix;
        DWORD room;
        DWORD result;
        const WCHAR* out;
    } cases[] = {
        {u"Floor 3", nullptr, 64, 0, u"Floor 3"},
        {u"\\\\SRV\\Floor 3", nullptr, 64, 0, u"SRV\\Floor 3"},
        {u"Floor 3", u"PC1", 64, 0, u"PC1\\Floor 3"},
        {u"PC1\\Floor 3", u"PC1", 64, 0, u"PC1\\Floor 3"},
        {u"Floor 3", u"PC1", 12, 0, u"PC1\\Floor 3"},
        {u"Floor 3", u"PC1", 11, ERROR_INSUFFICIENT_BUFFER, nullptr},
        {u"Floor 3", nullptr, 7, ERROR_INSUFFICIENT_BUFFER, nullptr},
    };
    for (const Case& c : cases) {
        WCHAR out[64] = {};
        EXPECT_EQ(Udc_ResolveCsrPrinterName(c.name, c.prefix, out, c.room), c.result) << testkit::U8(c.name);
        // The output is compared only where a result is expected; for failures the error code
        // alone is checked.
        if (c.out) {
            EXPECT_EQ(std::u16string(out), c.out);
        }
    }
}

TEST_F(UserHiveTest, QualifiedNamesCarryTheLocalComputerForAnotherOne) {
    WCHAR out[260];
    ASSERT_EQ(GetQualifiedPrinterName(u"\\\\PRINTSRV\\Floor 3", u"WDRX7T-PC", out, 260), 0u);
    EXPECT_EQ(std::u16string(out), u"PRINTSRV\\Floor 3");
    // The call names OTHERPC, yet the result starts with WDRX7T-PC: the prefix is the local
    // computer's name, added only when the given computer is a different one. A null computer adds
    // no prefix.
    ASSERT_EQ(GetQualifiedPrinterName(u"\\\\PRINTSRV\\Floor 3", u"OTHERPC", out, 260), 0u);
    EXPECT_EQ(std::u16string(out), u"WDRX7T-PC\\PRINTSRV\\Floor 3");
    ASSERT_EQ(GetQualifiedPrinterName(u"Floor 3", nullptr, out, 260), 0u);
    EXPECT_EQ(std::u16string(out), u"Floor 3");
}

TEST_F(UserHiveTest, MultiToWideAlwaysEnds) {
    WCHAR out[5];
    // The room is given in bytes: 10 bytes hold five wide characters, so four letters and the NUL
    // fit. The returned count leaves out the NUL.
    EXPECT_EQ(Cmn_MultiToWide("abcdefgh", -1, out, 10, static_cast<UINT>(-1)), 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
    EXPECT_EQ(Cmn_MultiToWide("ab", -1, out, 10, CP_UTF8), 2);
    EXPECT_EQ(std::u16string(out), u"ab");
    // Shift-JIS in the emulated ANSI code page 932.
    EXPECT_EQ(Cmn_MultiToWide("\x83\x65\x83\x58\x83\x67", -1, out, 10, static_cast<UINT>(-1)), 3);
    // Each character takes two bytes in this code page, so six bytes become three characters.
    EXPECT_EQ(std::u16string(out), u"テスト");
}

} // namespace
