// Tokens, SIDs, account lookups and impersonation (the spooler's client pair included).
#include <testkit/accounts.hpp>
#include <testkit/fixture.hpp>

#include <windows.h>
#include <sddl.h>
#include <winsplp.h>

#include <cstring>

namespace {

using testkit::W;

// Five sub-authorities (21, three machine numbers and 2001), so the binary form takes 8 + 5 * 4 =
// 28 bytes, the size the name lookup test expects.
constexpr const char* kTaroSid = "S-1-5-21-1004336348-1177238915-682003330-2001";

class SecurityTest : public testkit::MachineTest {
protected:
    // Calls twice: first for the size alone, then to fill the buffer. The checks are EXPECT
    // because ASSERT can't be used in a function that returns a value.
    std::u16string TokenSid(HANDLE token) {
        DWORD size = 0;
        EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buf(size);
        EXPECT_TRUE(GetTokenInformation(token, TokenUser, buf.data(), size, &size));
        PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
        EXPECT_TRUE(IsValidSid(sid));
        // The SID lies in the same buffer right behind the TOKEN_USER, with no slack between or
        // after. As sid points into buf, buf must outlive the conversion below.
        EXPECT_EQ(size, sizeof(TOKEN_USER) + GetLengthSid(sid));
        LPWSTR text = nullptr;
        EXPECT_TRUE(ConvertSidToStringSidW(sid, &text));
        std::u16string out = text ? text : u"";
        LocalFree(text);
        return out;
    }
};

TEST_F(SecurityTest, ProcessAndThreadTokens) {
    Machine().Set("user", "Hanako");
    HANDLE token = nullptr;
    SetLastError(0);
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::u16string sid = TokenSid(token);
    EXPECT_EQ(sid.rfind(u"S-1-5-21-", 0), 0u);
    CloseHandle(token);

    WCHAR name[64];
    WCHAR domain[64];
    DWORD nameChars = 64, domainChars = 64;
    SID_NAME_USE use;
    PSID binary = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(sid.c_str(), &binary));
    ASSERT_TRUE(LookupAccountSidW(nullptr, binary, name, &nameChars, domain, &domainChars, &use));
    EXPECT_EQ(std::u16string(name), u"Hanako");
    LocalFree(binary);
}

TEST_F(SecurityTest, SidTextForms) {
    // The authority is a 48-bit number, written in decimal below 2^32 and as 0x with twelve hex
    // digits from there on: 0x000000000005 comes back as 5, while 0x010000000000 (2^40) stays hex.
    // BA is the SDDL alias of the built-in Administrators group.
    struct Case {
        const char16_t* text;
        const char16_t* canonical;
    } cases[] = {
        {u"S-1-5-18", u"S-1-5-18"},
        {u"S-1-5-21-1-2-3-1001", u"S-1-5-21-1-2-3-1001"},
        {u"S-1-0x010000000000-7", u"S-1-0x010000000000-7"},
        {u"S-1-0x000000000005-32-544", u"S-1-5-32-544"},
        {u"BA", u"S-1-5-32-544"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::U8(c.text));
        PSID sid = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(c.text, &sid));
        LPWSTR text = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
        EXPECT_EQ(std::u16string(text), c.canonical);
        LocalFree(text);
        LocalFree(sid);
    }
    // In order: a revision other than 1, no authority, a part that is not a number, a wrong prefix
    // letter, and sixteen sub-authorities where a SID holds at most fifteen.
    for (auto bad :
         {u"S-2-5-18", u"S-1", u"S-1-5-x", u"X-1-5", u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"}) {
        PSID sid = nullptr;
        EXPECT_FALSE(ConvertStringSidToSidW(bad, &sid)) << testkit::U8(bad);
    }
    // Laid out as S-1-5-18 would be: revision, sub-authority count 1, six authority bytes with the
    // high byte first, then 18 with the low byte first. Only the revision, 2 instead of 1, makes
    // it invalid.
    BYTE broken[12] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    LPWSTR text = nullptr;
    EXPECT_FALSE(IsValidSid(broken));
    EXPECT_FALSE(ConvertSidToStringSidW(broken, &text));
}

TEST_F(SecurityTest, LookupAccountNameReportsSizesAndQualifiedNames) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    DWORD sidSize = 0, domainChars = 0;
    SID_NAME_USE use;
    // Both counts are 0, so the call fails but writes the needed sizes. The lower-case name must
    // still find the account Taro.
    EXPECT_FALSE(LookupAccountNameW(nullptr, u"taro", nullptr, &sidSize, nullptr, &domainChars, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(sidSize, 28u);
    EXPECT_EQ(domainChars, 10u); // "WDRX7T-PC" and its NUL
    std::vector<BYTE> sid(sidSize);
    std::vector<WCHAR> domain(domainChars);
    ASSERT_TRUE(LookupAccountNameW(nullptr, u"WDRX7T-PC\\Taro", sid.data(), &sidSize, domain.data(),
                                   &domainChars, &use));
    // On success the count leaves out the NUL that the size query included, hence 9 after 10.
    EXPECT_EQ(domainChars, 9u);
    EXPECT_EQ(use, SidTypeUser);
    LPWSTR text = nullptr;
    ConvertSidToStringSidW(sid.data(), &text);
    EXPECT_EQ(std::u16string(text), W(kTaroSid));
    LocalFree(text);
    // Back to 0 as the buffers are null again; an unknown name must then report ERROR_NONE_MAPPED,
    // not the buffer error of the size query above.
    sidSize = 0;
    domainChars = 0;
    EXPECT_FALSE(LookupAccountNameW(nullptr, u"Nobody", nullptr, &sidSize, nullptr, &domainChars, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
    EXPECT_FALSE(
        LookupAccountNameW(nullptr, u"OTHERPC\\Taro", nullptr, &sidSize, nullptr, &domainChars, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST_F(SecurityTest, ThePrinterClientPairStepsOutAndBackIn) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    HANDLE client = testkit::AccountToken(u"Taro");
    ASSERT_TRUE(ImpersonateLoggedOnUser(client));
    // The thread keeps impersonating after the handle is closed, as the SID read from its own
    // token shows below.
    CloseHandle(client);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(TokenSid(token), W(kTaroSid));
    CloseHandle(token);

    // Ends the impersonation and returns the client's token, which must be kept for
    // ImpersonatePrinterClient to put it back on the thread.
    HANDLE saved = RevertToPrinterSelf();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    EXPECT_NE(testkit::ThreadSid(), W(kTaroSid));
    ASSERT_TRUE(ImpersonatePrinterClient(saved));
    EXPECT_EQ(testkit::ThreadSid(), W(kTaroSid));
    // A token that is not one fails and leaves the thread as it is.
    EXPECT_FALSE(ImpersonatePrinterClient(reinterpret_cast<HANDLE>(0x12345)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(testkit::ThreadSid(), W(kTaroSid));
    RevertToSelf();
    EXPECT_EQ(RevertToPrinterSelf(), nullptr);
}

TEST_F(SecurityTest, TheSpoolerWorksForItsClientsHive) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    testkit::PlaySpooler(Machine());
    testkit::ScopedImpersonation as(u"Taro");
    HKEY key = nullptr;
    // Opens the hive of the user the thread impersonates, where HKEY_CURRENT_USER could still be
    // the one the process opened first.
    ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(key, u"Software\\ORVANTE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(key);
    // Stepping out: the thread is the spooler (SYSTEM) and may write the machine hive; back in, it may not.
    HANDLE client = RevertToPrinterSelf();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(testkit::ThreadSid(), u"S-1-5-18");
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Spooled", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(ImpersonatePrinterClient(client));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Client", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(SecurityTest, ImpersonationIsPerThread) {
    testkit::AddAccount(Machine(), "Taro", kTaroSid);
    testkit::ScopedImpersonation as(u"Taro");
    ASSERT_TRUE(as.ok());
    std::u16string other;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            *static_cast<std::u16string*>(p) = testkit::ThreadSid();
            return 0;
        },
        &other, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The new thread writes into other, a local of this test, so it must have ended before the
    // string is read.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // A new thread starts with the process token even when its creator is impersonating.
    EXPECT_NE(other, W(kTaroSid));
    EXPECT_EQ(testkit::ThreadSid(), W(kTaroSid));
}

} // namespace
