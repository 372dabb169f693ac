// Time: the system and local clocks (injectable), tick counts and file-time conversions.
#include <winplat/hooks.hpp>
#include <winplat/machine.hpp>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// Supplies the Windows time functions from one signed 64-bit count of 100 ns intervals since 1601.
// NowUtcFileTime picks either a fixed time, set by a call or by the WINPLAT_CLOCK variable, or the
// host clock; the system and local time functions build on it. Tick counts follow a separate
// offset while the clock is fixed and the host's monotonic clock otherwise. Calendar conversions
// go through day numbers relative to 1970-01-01, shifted by 134774 days to reach the 1601 epoch.
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpoch = 116444736000000000LL;

// Guards g_fixed, g_envChecked and g_fixedNow. It is not recursive, so helpers called under it
// must not lock it again.
std::mutex g_clockMutex;
bool g_fixed = false;
bool g_envChecked = false;
int64_t g_fixedNow = 0;
std::atomic<int64_t> g_tickOffset{0}; // milliseconds the fixed clock moved on through Sleep

// Returns days since 1970-01-01 in the Gregorian calendar. Years are counted from March, so the
// leap day falls at the end of a year and needs no special case. 1970-01-01 becomes year 1969 with
// era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    // The adjustment makes the division round down for negative values, which keeps doe within 0
    // to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days before dividing by 365. Day 0 has doe 135080, so (135080 - 92 + 3) /
    // 365 = 369, and the March-based year is 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March = 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

// The caller must hold g_clockMutex. The variable is read at most once, and the flag is set first
// so that an absent or malformed value is not looked up again.
void CheckEnvironmentClock() {
    if (g_envChecked)
        return;
    g_envChecked = true;
    const char* spec = std::getenv("WINPLAT_CLOCK");
    if (!spec || !*spec)
        return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int n = std::sscanf(spec, "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
    // The milliseconds are optional, so six converted fields are enough; with fewer, the host
    // clock stays in use.
    if (n < 6)
        return;
    g_fixed = true;
    g_fixedNow = kUnixEpoch + (DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * kTicksPerSecond +
                 ms * kTicksPerMs;
}

int64_t HostNow() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// Expects a non-negative ft, since division and remainder round toward zero. Anything below a
// millisecond is dropped.
void ToSystemTime(int64_t ft, SYSTEMTIME* st) {
    int64_t totalMs = ft / kTicksPerMs;
    int64_t days = totalMs / 86400000;
    int64_t msOfDay = totalMs % 86400000;
    int64_t unixDays = days - 134774; // days from 1601-01-01 to 1970-01-01
    int y;
    unsigned m, d;
    CivilFromDays(unixDays, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // Sunday is 0, so day 0 gives 1, Monday; day 134774, 1970-01-01, gives 134775 % 7 = 4,
    // Thursday.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(msOfDay / 3600000);
    st->wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st->wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
}

int64_t FromFileTime(const FILETIME* ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
}

void ToFileTime(int64_t v, FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v));
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
}

// The bias is in minutes and is added to UTC to get local time, so 60 means one hour ahead of UTC,
// or 36000000000 ticks.
int64_t BiasTicks() {
    return static_cast<int64_t>(winplat::CurrentIdentity().timeZoneBias) * 60 * kTicksPerSecond;
}

} // namespace

namespace winplat {

void SetFixedClock(std::optional<int64_t> utcFileTime) {
    std::lock_guard lock(g_clockMutex);
    // Marking the environment as checked lets this call win over WINPLAT_CLOCK, even when an empty
    // optional returns to the host clock.
    g_envChecked = true;
    g_fixed = utcFileTime.has_value();
    g_fixedNow = utcFileTime.value_or(0);
}

bool ClockIsFixed() {
    std::lock_guard lock(g_clockMutex);
    CheckEnvironmentClock();
    return g_fixed;
}

int64_t NowUtcFileTime() {
    std::lock_guard lock(g_clockMutex);
    CheckEnvironmentClock();
    return g_fixed ? g_fixedNow : HostNow();
}

void AdvanceFixedClock(DWORD milliseconds) {
    std::lock_guard lock(g_clockMutex);
    if (g_fixed)
        g_fixedNow += static_cast<int64_t>(milliseconds) * kTicksPerMs;
    // The offset is atomic because GetTickCount64 reads it without holding the mutex.
    g_tickOffset += milliseconds;
}

} // namespace winplat

extern "C" {

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    ToSystemTime(winplat::NowUtcFileTime(), lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    ToSystemTime(winplat::NowUtcFileTime() + BiasTicks(), lpSystemTime);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    ToFileTime(winplat::NowUtcFileTime(), lpSystemTimeAsFileTime);
}

ULONGLONG WINAPI GetTickCount64(void) {
    // Under a fixed clock the count starts at one hour and moves just by the offset: after
    // advancing 250 ms it is 3600250.
    if (winplat::ClockIsFixed())
        return 3600000ULL + static_cast<ULONGLONG>(g_tickOffset.load());
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

DWORD WINAPI GetTickCount(void) {
    // Keeps the low 32 bits, so the value wraps to 0 about every 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    lpFrequency->QuadPart = 10000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Counts 100 ns units to match the reported frequency of 10000000. The fixed clock is not
    // consulted here.
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    // The month was range-checked above, so the index is valid. February 29 passes for 2000 but
    // not for 1900. wDayOfWeek is ignored.
    int maxDay = kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0);
    if (st->wDay > maxDay) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + 134774;
    int64_t v =
        ((days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond) * 1000 + st->wMilliseconds) *
        kTicksPerMs;
    ToFileTime(v, ft);
    return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    // With the top bit set the value would turn negative as int64_t, which ToSystemTime cannot
    // split correctly.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ToSystemTime(FromFileTime(ft), st);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    ToFileTime(FromFileTime(ft) + BiasTicks(), local);
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    ToFileTime(FromFileTime(local) - BiasTicks(), ft);
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Compares as unsigned, so values with the top bit set rank above all others.
    uint64_t x = static_cast<uint64_t>(FromFileTime(a)), y = static_cast<uint64_t>(FromFileTime(b));
    return x < y ? -1 : x > y ? 1 : 0;
}

} // extern "C"
