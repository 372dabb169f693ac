// Identity, version, locale, last error, arithmetic and time of the emulated machine.
#include <testkit/fixture.hpp>
#include <winplat/hooks.hpp>

#include <windows.h>

#include <thread>

using testkit::MachineTest;

namespace {

// Checks the emulated Windows calls for version, locale, names, last error, MulDiv and time
// against literal expected values. Tests on the fixture use the machine's defaults or change them
// with Machine().Set, then query through the ordinary API. The clock test sets the time through
// winplat::SetFixedClock instead. The last error and MulDiv tests use no machine settings.
class Identity : public MachineTest {};

TEST_F(Identity, DefaultsAreAJapaneseWindows10) {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 10u);
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    WCHAR buf[16];
    // The returned length counts the NUL, so "81" gives 3.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 16), 3);
    EXPECT_EQ(std::u16string(buf), u"81");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 16), 2);
    EXPECT_EQ(std::u16string(buf), u"0");
    EXPECT_EQ(GetUserGeoID(GEOCLASS_NATION), 122);
}

TEST_F(Identity, ProfileValuesOverrideTheDefaults) {
    // The language name "en" below follows from this LCID, while country and measure have keys of
    // their own.
    Machine().Set("lcid", "0x0409");
    Machine().Set("country", "1");
    Machine().Set("measure", "1");
    WCHAR buf[16];
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"1");
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"1");
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"en");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, nullptr, 0), 3) << "size query";
    // Clearing the code first shows that the failing call itself sets it; four characters are too
    // few for the country's English name.
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGCOUNTRY, buf, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(Identity, OldWindowsVersionsAndTheRecordSizeRule) {
    Machine().Set("winver", "4.0.1381");
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 4u);
    EXPECT_EQ(v.dwMinorVersion, 0u);
    EXPECT_EQ(v.dwPlatformId, 2u);
    // 148 matches neither accepted record size, 276 or 284, so the call must fail.
    v.dwOSVersionInfoSize = 148;
    EXPECT_FALSE(GetVersionExW(&v));
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    EXPECT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    // Five 4-byte fields and 128 two-byte characters make 20 + 256 = 276; the extended record adds
    // 8 bytes.
    static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);
}

TEST_F(Identity, UserAndComputerNames) {
    Machine().Set("user", "Hanako");
    Machine().Set("computer", "a-very-long-computer-name");
    WCHAR buf[64];
    // n goes in as capacity and comes out as a count, so it is set again before each call.
    // "Hanako" needs 6 + 1 = 7, so 3 fails.
    DWORD n = 3;
    EXPECT_FALSE(GetUserNameW(buf, &n));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(n, 7u);
    n = 64;
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_EQ(std::u16string(buf), u"Hanako");
    EXPECT_EQ(n, 7u) << "the count includes the NUL";
    // Unlike with GetUserNameW, the count leaves out the NUL, so room for 16 gives 15.
    n = 16;
    ASSERT_TRUE(GetComputerNameW(buf, &n));
    EXPECT_EQ(n, 15u) << "computer names have at most 15 characters";
    EXPECT_EQ(std::u16string(buf), u"A-VERY-LONG-COM");
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(87);
    DWORD other = 0;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 87u);
}

// 5 * 100 / 9 = 55.56 gives 56, and -3 * 1 / 2 = -1.5 gives -2. A zero divisor and 0x40000000 * 4
// = 2^32 both give -1.
TEST(MulDivRule, RoundsHalvesAwayFromZeroAndFailsOutside32Bits) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {5, 100, 9, 56}, {1, 100, 9, 11},        {-3, 1, 2, -2},   {3, 1, 2, 2},     {3, -1, 2, -2},
        {1, 1, 0, -1},   {0x40000000, 4, 1, -1}, {10, 72, 72, 10}, {-7, 72, 96, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(Identity, FixedClockMovesOnlyWithSleep) {
    // 2024-05-01 10:20:30.250 UTC
    SYSTEMTIME st{2024, 5, 0, 1, 10, 20, 30, 250};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wYear, 2024);
    // st holds 0 as its weekday, so 3 has to be computed from the date.
    EXPECT_EQ(utc.wDayOfWeek, 3) << "a Wednesday";
    EXPECT_EQ(utc.wHour, 10);
    EXPECT_EQ(utc.wMilliseconds, 250);
    GetLocalTime(&local);
    EXPECT_EQ(local.wHour, 19) << "Japan is nine hours ahead";
    DWORD ticks = GetTickCount();
    // Sleep advances the tick count and the system time together: 250 + 50 = 300 ms.
    Sleep(50);
    EXPECT_EQ(GetTickCount() - ticks, 50u);
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wMilliseconds, 300);
    winplat::SetFixedClock(std::nullopt);

    // 2023 is no leap year, so 29 February must be refused.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    FILETIME a{1, 0}, b{2, 0};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

} // namespace
