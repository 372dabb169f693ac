// Printer information by code (the current default DEVMODE), printer data and the connection stamps.
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

#include <drvrecords.h>

#include "udcprinter.h"

// The UI core's validation of a driver DEVMODE. The shared cache serves an entry only after it; a module
// that links this library without the UI core's container (the rendering core) reads past the cache.
BOOL Udc_IsValidDMode(const DEVMODEW* pdm) __attribute__((weak));

namespace {

// Room asked of the spooler for the user's own DEVMODE.
constexpr DWORD kLevel9Room = 32768;

// ---- The shared DEVMODE cache
// ------------------------------------------------------------------------------ One entry for every process
// of the machine that loads the UI core, in a named section, under a named mutex.
constexpr WCHAR kCacheName[] = TEXT("WDRX7T_C.PrinterInfoCache");
constexpr WCHAR kCacheLockName[] = TEXT("WDRX7T_C.PrinterInfoCache.Lock");
constexpr DWORD kCacheNameChars = 264;
constexpr DWORD kCacheDevmodeRoom = 20480;
constexpr DWORD kCacheSidChars = 192;

#pragma pack(push, 1)
// Processes share this layout, hence the byte packing and the offsets checked below: 4 + 4 + 8
// puts szPrinter at 16, and 264 characters of 2 bytes put abDevmode at 16 + 528 = 544. A changed
// field or room size must reach all modules that open the section.
struct PRINTERINFOCACHE {
    DWORD dwValid;   // 0 empty, 1 filled
    DWORD cbDevmode; // bytes of the cached DEVMODE
    BYTE abReserved[8];
    WCHAR szPrinter[kCacheNameChars];
    BYTE abDevmode[kCacheDevmodeRoom];
    WCHAR szSid[kCacheSidChars]; // the user whose process filled the entry
};
#pragma pack(pop)
static_assert(offsetof(PRINTERINFOCACHE, szPrinter) == 16);
static_assert(offsetof(PRINTERINFOCACHE, abDevmode) == 544);

// The shared block and its lock, held while in use.
class CacheAccess {
public:
    // Takes the mutex before touching the section. On failure the constructor simply returns with
    // pView_ still null, so callers must test Get(). A section created here starts zero-filled,
    // and dwValid then reads 0, empty.
    CacheAccess() {
        hLock_ = CreateMutexW(nullptr, FALSE, kCacheLockName);
        if (!hLock_ || WaitForSingleObject(hLock_, INFINITE) != WAIT_OBJECT_0) {
            return;
        }
        bLocked_ = TRUE;
        hSection_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(PRINTERINFOCACHE), kCacheName);
        if (!hSection_) {
            return;
        }
        pView_ = static_cast<PRINTERINFOCACHE*>(
            MapViewOfFile(hSection_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PRINTERINFOCACHE)));
    }
    // The view is unmapped before the mutex is released, so the block is not touched through it
    // once another process may hold the lock.
    ~CacheAccess() {
        if (pView_) {
            UnmapViewOfFile(pView_);
        }
        if (hSection_) {
            CloseHandle(hSection_);
        }
        if (bLocked_) {
            ReleaseMutex(hLock_);
        }
        if (hLock_) {
            CloseHandle(hLock_);
        }
    }
    CacheAccess(const CacheAccess&) = delete;
    CacheAccess& operator=(const CacheAccess&) = delete;
    PRINTERINFOCACHE* Get() const { return pView_; }

private:
    HANDLE hLock_ = nullptr;
    BOOL bLocked_ = FALSE;
    HANDLE hSection_ = nullptr;
    PRINTERINFOCACHE* pView_ = nullptr;
};

// The SID text of the calling thread's user (impersonated), else of the process's; FALSE without one.
BOOL GetCallerSid(LPWSTR pszSid, DWORD cchSid) {
    HANDLE hToken = nullptr;
    // OpenThreadToken fails on a thread that does not impersonate, and the process token is taken
    // instead. TRUE makes the access check against the process, as the impersonated user may lack
    // the right.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hToken) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) {
        return FALSE;
    }
    DWORD cch = cchSid;
    DWORD dwError = Udc_GetTokenUserSidString(hToken, pszSid, &cch);
    CloseHandle(hToken);
    return dwError == ERROR_SUCCESS;
}

// Equal only when both texts match up to and including a NUL within cchRoom. A field filled
// without a NUL counts as different, so reading never runs past it. "AB" and "ABC" part at index
// 2, where 0 meets 'C'.
BOOL SameText(const WCHAR* pszA, const WCHAR* pszB, DWORD cchRoom) {
    for (DWORD i = 0; i < cchRoom; ++i) {
        if (pszA[i] != pszB[i]) {
            return FALSE;
        }
        if (pszA[i] == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// The cached DEVMODE of this printer and user into pBuf (at most cbBuf bytes), when the entry is whole and
// the DEVMODE is one of the driver's.
BOOL ReadCache(LPCWSTR pszPrinter, LPCWSTR pszSid, LPVOID pBuf, DWORD cbBuf) {
    // The DEVMODE is copied to a private block under the lock and checked after the inner block
    // has released it, so validation neither holds up other processes nor works on bytes that
    // change meanwhile.
    BYTE* pCopy = static_cast<BYTE*>(LocalAlloc(LPTR, kCacheDevmodeRoom));
    if (!pCopy) {
        return FALSE;
    }
    DWORD cbCopy = 0;
    {
        CacheAccess access;
        PRINTERINFOCACHE* pCache = access.Get();
        if (pCache && pCache->dwValid == 1 && pCache->cbDevmode >= sizeof(DEVMODEW) &&
            pCache->cbDevmode <= kCacheDevmodeRoom &&
            SameText(pCache->szPrinter, pszPrinter, kCacheNameChars) &&
            SameText(pCache->szSid, pszSid, kCacheSidChars)) {
            cbCopy = pCache->cbDevmode;
            CopyMemory(pCopy, pCache->abDevmode, cbCopy);
        }
    }
    const DEVMODEW* pdm = reinterpret_cast<const DEVMODEW*>(pCopy);
    // The size must reach DRVDEVMODE_SIZE and agree with the DEVMODE's own two sizes. On a miss
    // cbCopy is 0 and fails the first test. Udc_IsValidDMode is weak and may be null, so the
    // caller tests it before coming here.
    BOOL bHit = cbCopy >= DRVDEVMODE_SIZE && static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra == cbCopy &&
                Udc_IsValidDMode(pdm);
    if (bHit) {
        CopyMemory(pBuf, pCopy, cbCopy < cbBuf ? cbCopy : cbBuf);
    }
    LocalFree(pCopy);
    return bHit;
}

// Replaces the single entry. A DEVMODE or text too long for its field is not cut but left
// uncached, and the block stays as it was.
VOID WriteCache(LPCWSTR pszPrinter, LPCWSTR pszSid, const DEVMODEW* pdm) {
    DWORD cb = static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra;
    if (cb > kCacheDevmodeRoom || lstrlenW(pszPrinter) >= static_cast<int>(kCacheNameChars) ||
        lstrlenW(pszSid) >= static_cast<int>(kCacheSidChars)) {
        return;
    }
    CacheAccess access;
    PRINTERINFOCACHE* pCache = access.Get();
    if (!pCache) {
        return;
    }
    // Cleared first and set again last, so a half-written entry is not marked valid, even if the
    // process ends in between.
    pCache->dwValid = 0;
    ZeroMemory(pCache->szPrinter, sizeof(pCache->szPrinter));
    lstrcpynW(pCache->szPrinter, pszPrinter, kCacheNameChars);
    ZeroMemory(pCache->szSid, sizeof(pCache->szSid));
    lstrcpynW(pCache->szSid, pszSid, kCacheSidChars);
    CopyMemory(pCache->abDevmode, pdm, cb);
    pCache->cbDevmode = cb;
    pCache->dwValid = 1;
}

// ---- Spooler queries
// ---------------------------------------------------------------------------------------

// A level of GetPrinterW or GetPrinterDriverW in a block of its own (LocalFree it); null on failure.
BYTE* QueryPrinter(HANDLE hPrinter, DWORD dwLevel) {
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives
    // null. The strings and DEVMODEs that the result points to lie in the same block, so callers
    // must copy what they need before LocalFree. Data that grows between the two calls makes the
    // second fail.
    DWORD cbNeeded = 0;
    if (GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded == 0) {
        return nullptr;
    }
    BYTE* p = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    if (p && !GetPrinterW(hPrinter, dwLevel, p, cbNeeded, &cbNeeded)) {
        LocalFree(p);
        p = nullptr;
    }
    return p;
}

BYTE* QueryDriver(HANDLE hPrinter, DWORD dwLevel) {
    DWORD cbNeeded = 0;
    if (GetPrinterDriverW(hPrinter, nullptr, dwLevel, nullptr, 0, &cbNeeded) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded == 0) {
        return nullptr;
    }
    BYTE* p = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    if (p && !GetPrinterDriverW(hPrinter, nullptr, dwLevel, p, cbNeeded, &cbNeeded)) {
        LocalFree(p);
        p = nullptr;
    }
    return p;
}

// A text into the buffer: at most half its size minus one characters, terminated.
BOOL CopyText(LPCWSTR pszText, LPVOID pBuf, DWORD cbBuf) {
    // A 7-byte buffer gives cch 3: two characters and the NUL. With a single byte there is no room
    // even for the NUL, and the result is FALSE.
    DWORD cch = cbBuf / sizeof(WCHAR);
    if (!pszText || cch == 0) {
        return FALSE;
    }
    lstrcpynW(static_cast<LPWSTR>(pBuf), pszText, static_cast<int>(cch));
    return TRUE;
}

BOOL CopyDword(DWORD dwValue, LPVOID pBuf, DWORD cbBuf) {
    if (cbBuf < sizeof(DWORD)) {
        return FALSE;
    }
    CopyMemory(pBuf, &dwValue, sizeof(DWORD));
    return TRUE;
}

BOOL GetDriverDirectory(LPWSTR pszDir, DWORD cchDir) {
    DWORD cbNeeded = 0;
    // Null server and environment mean the local machine and the current environment. The size is
    // in bytes, and a directory that does not fit fails the call instead of being cut.
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(pszDir),
                                      cchDir * sizeof(WCHAR), &cbNeeded);
}

// dwLevel must be the one whose structure the case casts to: 2 for codes 4 and 13, 5 for 12 and
// 30, 4 for 14 and 20. Udc_GetPrinterInfo makes these pairs; a wrong one would read the block
// through the wrong structure.
BOOL PrinterText(HANDLE hPrinter, DWORD dwLevel, DWORD dwCode, LPVOID pBuf, DWORD cbBuf) {
    BYTE* p = QueryPrinter(hPrinter, dwLevel);
    if (!p) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    switch (dwCode) {
    case 4:
        bOk = CopyText(reinterpret_cast<PRINTER_INFO_2W*>(p)->pPrintProcessor, pBuf, cbBuf);
        break;
    case 13:
        bOk = CopyDword(reinterpret_cast<PRINTER_INFO_2W*>(p)->Attributes, pBuf, cbBuf);
        break;
    case 12:
        bOk = CopyText(reinterpret_cast<PRINTER_INFO_5W*>(p)->pPortName, pBuf, cbBuf);
        break;
    case 30:
        bOk = CopyDword(reinterpret_cast<PRINTER_INFO_5W*>(p)->Attributes, pBuf, cbBuf);
        break;
    case 14:
        bOk = CopyText(reinterpret_cast<PRINTER_INFO_4W*>(p)->pPrinterName, pBuf, cbBuf);
        break;
    case 20:
        bOk = CopyDword(reinterpret_cast<PRINTER_INFO_4W*>(p)->Attributes, pBuf, cbBuf);
        break;
    default:
        break;
    }
    LocalFree(p);
    return bOk;
}

BOOL DriverText(HANDLE hPrinter, DWORD dwCode, LPVOID pBuf, DWORD cbBuf) {
    // Level 1 carries just the name, level 3 also the file paths. The last branch below treats any
    // code other than 0, 11 and 110 as the data file, so a new code needs its own branch.
    BYTE* p = QueryDriver(hPrinter, dwCode == 0 || dwCode == 11 ? 1 : 3);
    if (!p) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    if (dwCode == 0 || dwCode == 11) {
        bOk = CopyText(reinterpret_cast<DRIVER_INFO_1W*>(p)->pName, pBuf, cbBuf);
    } else if (dwCode == 110) {
        bOk = CopyText(reinterpret_cast<DRIVER_INFO_3W*>(p)->pHelpFile, pBuf, cbBuf);
    } else {
        bOk = CopyText(reinterpret_cast<DRIVER_INFO_3W*>(p)->pDataFile, pBuf, cbBuf);
    }
    LocalFree(p);
    return bOk;
}

// The driver directory followed by "\3", only when all of it fits.
BOOL DriverDirectory3(LPVOID pBuf, DWORD cbBuf) {
    WCHAR szDir[MAX_PATH + 4] = {};
    if (!GetDriverDirectory(szDir, MAX_PATH)) {
        return FALSE;
    }
    DWORD cch = static_cast<DWORD>(lstrlenW(szDir));
    // Counts the two added characters and the NUL: a directory of 40 characters needs 43 * 2 = 86
    // bytes. The second test keeps the appended text inside szDir.
    if ((cch + 3) * sizeof(WCHAR) > cbBuf || cch + 3 > MAX_PATH + 4) {
        return FALSE;
    }
    szDir[cch] = TEXT('\\');
    szDir[cch + 1] = TEXT('3');
    szDir[cch + 2] = 0;
    CopyMemory(pBuf, szDir, (cch + 3) * sizeof(WCHAR));
    return TRUE;
}

BOOL CopyDevmode(const DEVMODEW* pdm, LPVOID pBuf, DWORD cbBuf) {
    if (!pdm) {
        return FALSE;
    }
    // Both sizes are WORDs, so the sum cannot overflow a DWORD. A short buffer gets the leading
    // bytes and the result is still TRUE.
    DWORD cb = static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra;
    CopyMemory(pBuf, pdm, cb < cbBuf ? cb : cbBuf);
    return TRUE;
}

// The current default DEVMODE: the cached one of this printer and user, else the user's own (level 9), else
// the printer's (level 8), cached then.
BOOL GetCurrentDefaultDevmode(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf) {
    WCHAR szPrinter[kCacheNameChars] = {};
    BYTE* pInfo1 = QueryPrinter(hPrinter, 1);
    if (pInfo1) {
        LPCWSTR pszName = reinterpret_cast<PRINTER_INFO_1W*>(pInfo1)->pName;
        if (pszName) {
            lstrcpynW(szPrinter, pszName, kCacheNameChars);
        }
        LocalFree(pInfo1);
    }
    WCHAR szSid[kCacheSidChars] = {};
    BOOL bSid = GetCallerSid(szSid, kCacheSidChars);
    // Without a SID an entry cannot be tied to a user, and without Udc_IsValidDMode it cannot be
    // checked; in either case the cache is neither read here nor written below.
    if (bSid && Udc_IsValidDMode != nullptr && ReadCache(szPrinter, szSid, pBuf, cbBuf)) {
        return TRUE;
    }
    BYTE* pInfo = static_cast<BYTE*>(LocalAlloc(LPTR, kLevel9Room));
    if (!pInfo) {
        return FALSE;
    }
    DWORD cbNeeded = 0;
    BOOL bOk = FALSE;
    if (GetPrinterW(hPrinter, 9, pInfo, kLevel9Room, &cbNeeded)) {
        const DEVMODEW* pdm = nullptr;
        BYTE* pInfo8 = nullptr;
        // More bytes than the bare structure mean that a DEVMODE follows it in pInfo. Otherwise
        // the user has none of their own, and the printer's is fetched into pInfo8.
        if (cbNeeded > sizeof(PRINTER_INFO_9W)) {
            pdm = reinterpret_cast<PRINTER_INFO_9W*>(pInfo)->pDevMode;
        } else {
            pInfo8 = QueryPrinter(hPrinter, 8);
            if (pInfo8) {
                pdm = reinterpret_cast<PRINTER_INFO_8W*>(pInfo8)->pDevMode;
            }
        }
        // pdm points into pInfo or pInfo8, so both blocks are freed only after the copy and the
        // cache write. The cache is given the full DEVMODE even when the caller's buffer took just
        // part of it.
        bOk = CopyDevmode(pdm, pBuf, cbBuf);
        if (bOk && bSid && Udc_IsValidDMode != nullptr) {
            WriteCache(szPrinter, szSid, pdm);
        }
        if (pInfo8) {
            LocalFree(pInfo8);
        }
    }
    LocalFree(pInfo);
    return bOk;
}

} // namespace

BOOL Udc_GetPrinterInfo(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pBuf, DWORD cbBuf, DWORD dwCode) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (!pBuf || cbBuf == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Done before the code is looked at, so an unknown code or an early failure leaves zeros, not
    // old contents.
    ZeroMemory(pBuf, cbBuf);
    switch (dwCode) {
    case 0:
    case 11:
    case 110:
    case 111:
        return DriverText(hPrinter, dwCode, pBuf, cbBuf);
    case 1:
    case 3:
    case 100:
        return DriverDirectory3(pBuf, cbBuf);
    case 2: {
        // Fetched into a full-size local first, so a short caller buffer gets a cut text instead
        // of a failed call.
        WCHAR szDir[MAX_PATH] = {};
        return GetDriverDirectory(szDir, MAX_PATH) && CopyText(szDir, pBuf, cbBuf);
    }
    case 4:
    case 13:
        return PrinterText(hPrinter, 2, dwCode, pBuf, cbBuf);
    case 12:
    case 30:
        return PrinterText(hPrinter, 5, dwCode, pBuf, cbBuf);
    case 14:
    case 20:
        return PrinterText(hPrinter, 4, dwCode, pBuf, cbBuf);
    case UDC_PI_DEFAULT_DEVMODE:
        return GetCurrentDefaultDevmode(hPrinter, pBuf, cbBuf);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// Only the flag is reset. The other bytes are left as they are, and ReadCache ignores them while
// dwValid is 0.
VOID Udc_ClearPrinterInfoCache() {
    CacheAccess access;
    if (access.Get()) {
        access.Get()->dwValid = 0;
    }
}

BOOL Udc_IsPrinterInfoCached() {
    CacheAccess access;
    return access.Get() && access.Get()->dwValid == 1;
}

BOOL Udc_GetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, LPVOID pBuf,
                             DWORD cbBuf, DWORD* pcbOut) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    DWORD dwType = 0;
    DWORD cbOut = 0;
    DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszValue), &dwType,
                                    static_cast<LPBYTE>(pBuf), cbBuf, &cbOut);
    if (pcbOut) {
        *pcbOut = cbOut;
    }
    return dwError == ERROR_SUCCESS;
}

BOOL Udc_SetPrinterDataValue(HANDLE hPrinter, LPCWSTR pszPrinterName, LPCWSTR pszValue, DWORD dwType,
                             const VOID* pData, DWORD cbData) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(pszValue), dwType,
                           static_cast<LPBYTE>(const_cast<VOID*>(pData)), cbData) == ERROR_SUCCESS;
}

INT Udc_IsPrinterConnection(HANDLE hPrinter) {
    return IsConnectionPrinter(hPrinter) == 1 ? 1 : 0;
}

// A null pointer means that the fact is not wanted. The connection byte needs a usable handle,
// while the version numbers alone can be asked without a printer.
BOOL Udc_StampPrinterAndOs(HANDLE hPrinter, BYTE* pbyConnection, DWORD* pdwMajor, DWORD* pdwMinor,
                           DWORD* pdwPlatform) {
    if (pbyConnection) {
        if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE) {
            return FALSE;
        }
        *pbyConnection = static_cast<BYTE>(Udc_IsPrinterConnection(hPrinter));
    }
    if (!pdwMajor && !pdwMinor && !pdwPlatform) {
        return TRUE;
    }
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi)) {
        return FALSE;
    }
    if (pdwMajor) {
        *pdwMajor = vi.dwMajorVersion;
    }
    if (pdwMinor) {
        *pdwMinor = vi.dwMinorVersion;
    }
    if (pdwPlatform) {
        *pdwPlatform = vi.dwPlatformId;
    }
    return TRUE;
}
