// The job identifier (a network adapter's address and the UTC time), the job date and the notification of
// the bidirectional library beside the UI core.
#include <windows.h>
#include <winspool.h>

#include <nb30.h>

#include <bcrypt.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "udcjob.h"
#include "udcmodule.h"

namespace {

typedef UCHAR(WINAPI* PFN_Netbios)(PNCB pncb);
typedef INT(WINAPI* PFN_BdcSetNotifyPrint)(LPSTR pszJobId, LPSTR pszPrinterName);

// Identifiers are unique per job on the machine. The fallback adapter part is a number of a generator of this
// process, seeded once from the system's random source, taken at a counter that advances with every job: no
// two jobs of a process share it, and two processes share a seed only by chance. A real adapter address is
// the same for every job of the machine, so there the time part never repeats: a stamp not later than the
// last one issued (by any process of the user, kept in a small file under a machine-wide lock) becomes the
// last one plus a millisecond.
struct IdSource {
    std::mutex lock;
    bool seeded = false;
    uint64_t seed = 0;
    uint64_t counter = 0;
    ULONGLONG lastStamp = 0; // milliseconds since 1601 of the last stamp issued with an adapter address
};

IdSource& Source() {
    static IdSource source;
    return source;
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The next number of the process's generator (the caller holds the source's lock).
uint64_t NextNumber(IdSource& src) {
    if (!src.seeded) {
        uint64_t seed = 0;
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof(seed),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            // Without the system's source: the process, the clock and an address of this run.
            FILETIME ft = {};
            GetSystemTimeAsFileTime(&ft);
            seed =
                Mix((static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) ^
                    (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ reinterpret_cast<uintptr_t>(&src));
        }
        src.seed = seed;
        src.seeded = true;
    }
    // Consecutive counters of one seed give distinct 24-bit parts for 16,777,216 jobs.
    return (Mix(src.seed) + src.counter++) & 0xFFFFFF;
}

VOID FallbackAdapterText(LPWSTR pszBuf) {
    IdSource& src = Source();
    std::lock_guard guard(src.lock);
    wsprintfW(pszBuf, TEXT("ACDE48%06X"), static_cast<unsigned>(NextNumber(src)));
}

ULONGLONG NowMilliseconds() {
    FILETIME ft = {};
    GetSystemTimeAsFileTime(&ft);
    return ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000;
}

// "%02X%02X%02X%02X%02X%04X" of month, day, hour, minute, second and milliseconds of a UTC time.
BOOL FormatStamp(ULONGLONG ms, LPWSTR pszBuf) {
    ULONGLONG ticks = ms * 10000;
    FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st = {};
    if (!FileTimeToSystemTime(&ft, &st)) {
        return FALSE;
    }
    wsprintfW(pszBuf, TEXT("%02X%02X%02X%02X%02X%04X"), st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
              st.wMilliseconds);
    return TRUE;
}

// The stamp file of the user's processes: the last stamp issued with an adapter address (8 bytes).
BOOL StampFilePath(LPWSTR pszPath) {
    DWORD n = GetTempPathW(MAX_PATH, pszPath);
    if (n == 0 || n + 16 >= MAX_PATH) {
        return FALSE;
    }
    lstrcatW(pszPath, TEXT("WDRX7T_J.STM"));
    return TRUE;
}

// A stamp later than every stamp issued with an adapter address before it.
ULONGLONG UniqueAdapterStamp() {
    IdSource& src = Source();
    std::lock_guard guard(src.lock);
    ULONGLONG ms = NowMilliseconds();
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, TEXT("WDRX7T_JobIdentifierStamp"));
    BOOL bHeld = hMutex && WaitForSingleObject(hMutex, 5000) == WAIT_OBJECT_0;
    WCHAR szPath[MAX_PATH] = {};
    HANDLE hFile = INVALID_HANDLE_VALUE;
    ULONGLONG last = src.lastStamp;
    if (bHeld && StampFilePath(szPath)) {
        hFile = CreateFileW(szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ULONGLONG stored = 0;
        DWORD cb = 0;
        if (hFile != INVALID_HANDLE_VALUE && ReadFile(hFile, &stored, sizeof(stored), &cb, nullptr) &&
            cb == sizeof(stored) && stored > last) {
            last = stored;
        }
    }
    if (last != 0 && ms <= last) {
        ms = last + 1;
    }
    src.lastStamp = ms;
    if (hFile != INVALID_HANDLE_VALUE) {
        DWORD cb = 0;
        SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
        WriteFile(hFile, &ms, sizeof(ms), &cb, nullptr);
        CloseHandle(hFile);
    }
    if (bHeld) {
        ReleaseMutex(hMutex);
    }
    if (hMutex) {
        CloseHandle(hMutex);
    }
    return ms;
}

} // namespace

INT Udc_GetMacAddressText(LPWSTR pszBuf) {
    HMODULE hNet = Udc_LoadLibrary(TEXT("netapi32.dll"));
    if (!hNet) {
        return 0;
    }
    auto pfnNetbios = reinterpret_cast<PFN_Netbios>(reinterpret_cast<void*>(GetProcAddress(hNet, "Netbios")));
    INT nResult = 0;
    if (pfnNetbios) {
        LANA_ENUM lanas = {};
        NCB ncb = {};
        ncb.ncb_command = NCBENUM;
        ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
        ncb.ncb_length = sizeof(lanas);
        if (pfnNetbios(&ncb) == NRC_GOODRET && lanas.length > 0) {
            UCHAR count = lanas.length <= MAX_LANA ? lanas.length : static_cast<UCHAR>(MAX_LANA);
            // The adapter numbers in ascending order.
            for (UCHAR i = 1; i < count; ++i) {
                for (UCHAR j = i; j > 0 && lanas.lana[j - 1] > lanas.lana[j]; --j) {
                    UCHAR t = lanas.lana[j];
                    lanas.lana[j] = lanas.lana[j - 1];
                    lanas.lana[j - 1] = t;
                }
            }
            for (UCHAR i = 0; i < count && nResult == 0; ++i) {
                ZeroMemory(&ncb, sizeof(ncb));
                ncb.ncb_command = NCBRESET;
                ncb.ncb_lana_num = lanas.lana[i];
                if (pfnNetbios(&ncb) != NRC_GOODRET) {
                    break;
                }
                BYTE abStatus[600] = {};
                ZeroMemory(&ncb, sizeof(ncb));
                ncb.ncb_command = NCBASTAT;
                ncb.ncb_lana_num = lanas.lana[i];
                memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
                ncb.ncb_buffer = abStatus;
                ncb.ncb_length = sizeof(abStatus);
                if (pfnNetbios(&ncb) == NRC_GOODRET) {
                    const BYTE* a = reinterpret_cast<ADAPTER_STATUS*>(abStatus)->adapter_address;
                    wsprintfW(pszBuf, TEXT("%02X%02X%02X%02X%02X%02X"), a[0], a[1], a[2], a[3], a[4], a[5]);
                    nResult = 1;
                }
            }
        }
    }
    FreeLibrary(hNet);
    return nResult;
}

INT Udc_GetTimeStampText(LPWSTR pszBuf) {
    return FormatStamp(NowMilliseconds(), pszBuf) ? 1 : 0;
}

INT Udc_MakeHostId(LPWSTR pszBuf, DWORD cch) {
    auto* pszResult = static_cast<LPWSTR>(GlobalAlloc(GPTR, 32 * sizeof(WCHAR)));
    auto* pszAdapter = static_cast<LPWSTR>(GlobalAlloc(GPTR, 13 * sizeof(WCHAR)));
    auto* pszTime = static_cast<LPWSTR>(GlobalAlloc(GPTR, 15 * sizeof(WCHAR)));
    INT nResult = 0;
    if (pszResult && pszAdapter && pszTime) {
        // A process that already has the network library loaded, or a machine without an adapter that
        // answers, gets the fallback part.
        BOOL bStamped = FALSE;
        if (GetModuleHandleW(TEXT("netapi32.dll")) || !Udc_GetMacAddressText(pszAdapter)) {
            FallbackAdapterText(pszAdapter);
            bStamped = Udc_GetTimeStampText(pszTime);
        } else {
            bStamped = FormatStamp(UniqueAdapterStamp(), pszTime);
        }
        if (bStamped) {
            wsprintfW(pszResult, TEXT("%s%s"), pszAdapter, pszTime);
            if (pszBuf && cch > 0) {
                lstrcpynW(pszBuf, pszResult, static_cast<int>(cch));
            }
            nResult = 1;
        }
    }
    for (LPWSTR p : {pszResult, pszAdapter, pszTime}) {
        if (p) {
            GlobalFree(p);
        }
    }
    return nResult;
}

INT Udc_SendJobId(HANDLE hPrinter, HDC hdc) {
    UNREFERENCED_PARAMETER(hPrinter);
    WCHAR szHostId[PRIVESC_JOB_ID_SIZE] = {};
    Udc_EnterDocumentLock();
    INT nMade = Udc_MakeHostId(szHostId, PRIVESC_JOB_ID_SIZE);
    Udc_LeaveDocumentLock();
    if (!nMade) {
        return 1;
    }
    CHAR szJobId[PRIVESC_JOB_ID_SIZE] = {};
    INT cb = WideCharToMultiByte(CP_ACP, 0, szHostId, lstrlenW(szHostId), szJobId, PRIVESC_JOB_ID_SIZE - 1,
                                 nullptr, nullptr);
    if (cb <= 0) {
        return 1;
    }
    szJobId[cb] = 0;
    // The identifier lives with the job: later steps read it back from the render context.
    Udc_Escape(hdc, PRIVESC_SET_JOB_ID, PRIVESC_JOB_ID_SIZE, szJobId);
    return 1;
}

INT Udc_SendJobDate(HANDLE hPrinter, HDC hdc) {
    UNREFERENCED_PARAMETER(hPrinter);
    SYSTEMTIME st = {};
    GetLocalTime(&st);
    WCHAR szDate[260] = {};
    wsprintfW(szDate, TEXT("%04d%02d%02d"), st.wYear, st.wMonth, st.wDay);
    CHAR szField[PRIVESC_JOB_DATE_SIZE] = {};
    for (DWORD i = 0; i < PRIVESC_JOB_DATE_SIZE - 1; ++i) {
        szField[i] = static_cast<CHAR>(szDate[i]);
    }
    Udc_Escape(hdc, PRIVESC_SET_JOB_DATE, PRIVESC_JOB_DATE_SIZE, szField);
    return 1;
}

VOID Udc_NotifyBidiPrint(HANDLE hPrinter, HDC hdc) {
    DWORD cbNeeded = 0;
    GetPrinterA(hPrinter, 1, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return;
    }
    auto* pInfo = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    if (!pInfo) {
        return;
    }
    WCHAR szPath[MAX_PATH] = {};
    if (GetPrinterA(hPrinter, 1, pInfo, cbNeeded, &cbNeeded) &&
        Udc_MakeSiblingPath(TEXT("WDRX7T_N.DLL"), szPath, MAX_PATH)) {
        HMODULE hBidi = Udc_LoadLibrary(szPath);
        if (hBidi) {
            auto pfn = reinterpret_cast<PFN_BdcSetNotifyPrint>(
                reinterpret_cast<void*>(GetProcAddress(hBidi, "BdcSetNotifyPrint")));
            LPSTR pszPrinter = reinterpret_cast<PRINTER_INFO_1A*>(pInfo)->pName;
            // The job's own identifier, as the rendering core holds it.
            UdcJobContext ctx;
            if (pfn && pszPrinter && ctx.Fetch(hdc)) {
                CHAR szJobId[PRIVESC_JOB_ID_SIZE];
                ctx.JobIdText(szJobId);
                pfn(szJobId, pszPrinter);
            }
            FreeLibrary(hBidi);
        }
    }
    LocalFree(pInfo);
}
