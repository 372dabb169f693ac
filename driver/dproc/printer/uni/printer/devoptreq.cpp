// Reading the printer through WDRX7T_D: its address, its installed options and the paper of its trays.
#include "devoptreq.h"

#include <setupapi.h>
#include <winspool.h>

#include <string.h>

#include <drvdefaults.h>
#include <sheetmodel.h>
#include <xpdfile.h>

#include "../startup/uniglobals.h"

namespace {

// Turns the model's option and tray tables into request rows, has the device library fill them
// over the network or USB, and matches the returned keys against the lists to get ids and
// positions. Dev_RequestDeviceOptions does the whole round on a working copy; DevOptReq_Build,
// Dev_ReadRequestRows and DevOptReq_Free serve a caller that holds the rows itself. Tray row k and
// TraySetting[k] must mean the same tray, which both builders ensure by numbering through
// WalkTrays. The address and queue checks at the top stand apart from the rows.
constexpr DWORD kMaxListEntries = 1024;

bool IsNt6OrLater() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    // Major version 6 is Windows Vista. Newer systems may report a lower version to programs
    // without a matching manifest, but not one below 6, so the test still holds there.
    return GetVersionExW(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion >= 6;
}

bool IsNtAbove4() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    // True from Windows 2000 (5.0) on.
    return GetVersionExW(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion > 4;
}

template <typename T> T Resolve(HMODULE h, LPCSTR pszName) {
    // Null when the library lacks the export. Nothing checks that T fits the export's real
    // signature, so the type and the name must be changed together.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

// A key copied into a row field: at most 31 characters, terminated.
void CopyKey(CHAR* pField, LPCSTR pszKey) {
    memset(pField, 0, 32);
    if (pszKey)
        memcpy(pField, pszKey, strnlen(pszKey, 31));
}

// A field of a row filled by the device side, read within its 32 bytes.
void FieldText(const CHAR* pField, CHAR* pszOut) {
    // A field filled to the last byte gives 32 and is cut to 31, so that the text and its
    // terminator fit the 32-byte buffers the callers pass.
    size_t n = strnlen(pField, 32);
    if (n > 31)
        n = 31;
    memcpy(pszOut, pField, n);
    pszOut[n] = 0;
}

// Counts up to the first empty key, at most DEVOPTION_MAX_OPTIONS; a null table counts as 0.
DWORD CountItems(const DEVOPTITEM* pItems) {
    DWORD n = 0;
    while (pItems && n < DEVOPTION_MAX_OPTIONS && pItems[n].szKey[0] != 0)
        ++n;
    return n;
}

// The default tray of the model: its automatic selection, never a tray row.
LONG DefaultTrayId(void) {
    PCMNDCTRAYNAME t = CmnDevCap_TrayNameTable();
    for (INT i = 0; t != NULL && t[i].szName[0] != 0 && i < 256; i++)
        if (lstrcmpiA(t[i].szName, "InTrayAuto") == 0)
            return t[i].nTrayId;
    // Without such an entry the walk has no tray to skip, unless one carries the id -1 itself.
    return -1;
}

// Walks the model's tray table, skipping the default tray, at most DEVOPTION_TRAY_COUNT trays; calls
// take(k, tray) for each taken tray.
template <typename Take> DWORD WalkTrays(const CMNDCDATA* pCmnDc, Take take) {
    const CMNDCINTRAY* p = pCmnDc ? pCmnDc->pInTray : nullptr;
    const LONG nDefault = DefaultTrayId();
    DWORD k = 0;
    // i counts table entries and k counts taken trays. With the default tray at index 0, the entry
    // at index 1 becomes row 0; skipping it must not advance k, or the rows would have a gap.
    for (DWORD i = 0; p && i < 256 && p[i].head.szKey[0] != 0 && k < DEVOPTION_TRAY_COUNT; i++) {
        if (p[i].head.nId == nDefault)
            continue;
        take(k, p[i]);
        ++k;
    }
    return k;
}

// Includes the default tray, so the result is an upper bound for what WalkTrays takes and rows
// allocated by it are sufficient.
DWORD CountTrayTable(const CMNDCDATA* pCmnDc) {
    const CMNDCINTRAY* p = pCmnDc ? pCmnDc->pInTray : nullptr;
    DWORD n = 0;
    while (p && n < 256 && p[n].head.szKey[0] != 0)
        ++n;
    return n;
}

template <typename T> T* AllocRows(DWORD n, HGLOBAL* ph) {
    *ph = n ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(n) * sizeof(T)) : nullptr;
    // The rows are movable memory locked for use, so the handle has to be kept for FreeRows. For n
    // = 0 both handle and pointer are null, which callers must tell apart from a failed allocation
    // by testing n first.
    return *ph ? static_cast<T*>(GlobalLock(*ph)) : nullptr;
}

void FreeRows(HGLOBAL h) {
    // A null handle is ignored, so cleanup can run whether or not rows were allocated.
    if (h) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

} // namespace

// Looks for a device whose enumerator is USBPRINT and whose registry key has a PortName value
// equal to the port, ignoring case. Any failure along the way reads as "not USB".
INT Dev_IsUsbPort(LPCWSTR pszPort) {
    if (!pszPort || !IsNtAbove4())
        return 0;
    // DIGCF_PRESENT is not given, so devices that are installed but unplugged are searched too.
    HDEVINFO hSet = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    if (hSet == INVALID_HANDLE_VALUE)
        return 0;
    INT nFound = 0;
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof(data);
    for (DWORD i = 0; !nFound && SetupDiEnumDeviceInfo(hSet, i, &data); i++) {
        DWORD cbNeeded = 0;
        DWORD cb = 64;
        HGLOBAL hBuf = nullptr;
        BOOL bOk = FALSE;
        // Starts with 64 bytes and retries with twice the size asked for: a need of 100 bytes
        // leads to a buffer of 200. Four tries and the 65536 limit keep a misbehaving device entry
        // from looping or growing without end.
        for (INT tries = 0; tries < 4; tries++) {
            if (hBuf)
                GlobalFree(hBuf);
            // GPTR memory is fixed and zeroed, so the handle can be used as a pointer, and the two
            // bytes beyond cb always end the string.
            hBuf = GlobalAlloc(GPTR, cb + 2);
            if (!hBuf)
                break;
            bOk = SetupDiGetDeviceRegistryPropertyW(hSet, &data, SPDRP_ENUMERATOR_NAME, nullptr,
                                                    static_cast<PBYTE>(static_cast<void*>(hBuf)), cb,
                                                    &cbNeeded);
            if (bOk || GetLastError() != ERROR_INSUFFICIENT_BUFFER || cbNeeded > 65536)
                break;
            cb = cbNeeded * 2;
        }
        if (bOk && lstrcmpiW(static_cast<LPCWSTR>(static_cast<void*>(hBuf)), TEXT("USBPRINT")) == 0) {
            HKEY hKey = SetupDiOpenDevRegKey(hSet, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            if (hKey && hKey != INVALID_HANDLE_VALUE) {
                for (DWORD v = 0; !nFound; v++) {
                    WCHAR szName[261];
                    // Both sizes are set anew for each value because RegEnumValueW overwrites them
                    // with the lengths it returned.
                    DWORD cchName = 261, dwType = 0;
                    // The registry does not guarantee a terminator on REG_SZ data; the two zeroed
                    // bytes beyond the 520 offered provide one.
                    BYTE value[520 + 2] = {};
                    DWORD cbValue = 520;
                    if (RegEnumValueW(hKey, v, szName, &cchName, nullptr, &dwType, value, &cbValue) !=
                        ERROR_SUCCESS)
                        break;
                    if (lstrcmpiW(szName, TEXT("PortName")) == 0 && dwType == REG_SZ &&
                        lstrcmpiW(reinterpret_cast<LPCWSTR>(value), pszPort) == 0)
                        nFound = 1;
                }
                RegCloseKey(hKey);
            }
        }
        if (hBuf)
            GlobalFree(hBuf);
    }
    SetupDiDestroyDeviceInfoList(hSet);
    return nFound;
}

INT Dev_IsUsbPrinter(HANDLE hPrinter) {
    DWORD cb = 0;
    // The first call has no buffer and only fetches the size needed. Level 5 is enough here
    // because it carries the port name.
    GetPrinterW(hPrinter, 5, nullptr, 0, &cb);
    if (cb == 0 || cb > 65536)
        return 0;
    HGLOBAL h = GlobalAlloc(GPTR, cb);
    if (!h)
        return 0;
    auto* p5 = static_cast<PRINTER_INFO_5W*>(static_cast<void*>(h));
    INT n =
        GetPrinterW(hPrinter, 5, reinterpret_cast<LPBYTE>(p5), cb, &cb) ? Dev_IsUsbPort(p5->pPortName) : 0;
    GlobalFree(h);
    return n;
}

INT Dev_GetQueueState(HANDLE hPrinter, DWORD* pdwStatus, DWORD* pdwAttributes, DWORD* pdwJobs) {
    DWORD cb = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &cb);
    // Level 2 also carries the DEVMODE and security descriptor, hence a higher limit than for
    // level 5.
    if (cb == 0 || cb > (1u << 20))
        return 0;
    HGLOBAL h = GlobalAlloc(GPTR, cb);
    if (!h)
        return 0;
    auto* p2 = static_cast<PRINTER_INFO_2W*>(static_cast<void*>(h));
    const BOOL bOk = GetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(p2), cb, &cb);
    if (bOk) {
        // Each output is optional, and none is written when the queue cannot be read.
        if (pdwStatus)
            *pdwStatus = p2->Status;
        if (pdwAttributes)
            *pdwAttributes = p2->Attributes;
    }
    GlobalFree(h);
    if (!bOk)
        return 0;
    if (pdwJobs) {
        // Asks for one job without giving a buffer: "insufficient buffer" proves that a job
        // exists. The result is therefore a yes or no, not a count; five waiting jobs still give
        // 1.
        DWORD cbNeeded = 0, nReturned = 0;
        *pdwJobs = (!EnumJobsW(hPrinter, 0, 1, 1, nullptr, 0, &cbNeeded, &nReturned) &&
                    GetLastError() == ERROR_INSUFFICIENT_BUFFER)
                       ? 1
                       : 0;
    }
    return 1;
}

INT Dev_GetPrinterAddress(INT bUsbTest, HMODULE hDDProc, LPCWSTR pszPrinter, const DEVOPTION* pDevOption,
                          DWORD* pbUsb, LPSTR pszAddress, DWORD cchAddress) {
    if (!hDDProc || !pszPrinter || !pDevOption)
        return DEVADDR_ARGUMENT;
    auto pfn = Resolve<PFN_DDProc_GetPrinterIPAddress>(hDDProc, "DDProc_GetPrinterIPAddress");
    if (!pfn)
        return DEVADDR_NO_PROC;
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr))
        return DEVADDR_NO_PRINTER;
    CHAR szFound[64] = {};
    DWORD dwIgnored = 0;
    const BOOL bFound = pfn(pszPrinter, pDevOption, szFound, sizeof(szFound), &dwIgnored);
    // Ends the text even if the library filled all 64 bytes.
    szFound[63] = 0;
    INT bUsb = 0;
    // USB is considered only as a fallback: the library found no address, the caller asked for the
    // test and the system is recent enough.
    if (!bFound && bUsbTest && IsNt6OrLater())
        bUsb = Dev_IsUsbPrinter(hPrinter);
    INT nCode = DEVADDR_OK;
    if (!bUsb && !bFound) {
        nCode = DEVADDR_NONE;
    } else if (bUsb) {
        DWORD dwStatus = 0, dwAttributes = 0, dwJobs = 0;
        // The tests run in order of precedence, so a paused queue without bidirectional support
        // reports DEVADDR_USB_NO_BIDI. If the queue state cannot be read, the code stays
        // DEVADDR_OK.
        if (Dev_GetQueueState(hPrinter, &dwStatus, &dwAttributes, &dwJobs)) {
            if (!(dwAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI))
                nCode = DEVADDR_USB_NO_BIDI;
            else if ((dwAttributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (dwStatus & PRINTER_STATUS_OFFLINE))
                nCode = DEVADDR_USB_OFFLINE;
            else if (dwStatus & PRINTER_STATUS_PAUSED)
                nCode = DEVADDR_USB_PAUSED;
            else if (dwJobs)
                nCode = DEVADDR_USB_JOBS;
        }
    }
    // On any other code the caller's variables keep their values, so the code has to be looked at
    // before they are.
    if (nCode == DEVADDR_OK) {
        if (pbUsb)
            *pbUsb = bUsb ? 1 : 0;
        if (pszAddress && cchAddress > 0) {
            memset(pszAddress, 0, cchAddress);
            // cchAddress counts the terminator; a longer address is cut to fit.
            lstrcpynA(pszAddress, szFound, static_cast<int>(cchAddress));
        }
    }
    ClosePrinter(hPrinter);
    return nCode;
}

INT Dev_FindMediaItemId(const OPTLISTITEM* pList, LPCSTR pszKey, INT* pnId) {
    // An empty key finds nothing, which is how a field the printer left blank stays unmerged.
    // *pnId is written only on a match.
    if (!pList || !pszKey || !pszKey[0] || !pnId)
        return 0;
    // Entries are stepped by their stored size rather than by the structure's, so the walk uses a
    // byte pointer.
    const BYTE* p = reinterpret_cast<const BYTE*>(pList);
    for (DWORD n = 0; n < kMaxListEntries; n++) {
        const OPTLISTITEM* e = reinterpret_cast<const OPTLISTITEM*>(p);
        // An entry's own size steps to the next; a size that cannot hold an entry ends the walk.
        if (e->cbSize < OPTLISTITEM_SIZE || e->cbSize > 4096 || e->szKey[0] == 0)
            return 0;
        // A key that fills its field without a terminator is passed over, since lstrcmpiA would
        // read beyond it.
        if (strnlen(e->szKey, sizeof(e->szKey)) < sizeof(e->szKey) && lstrcmpiA(e->szKey, pszKey) == 0) {
            *pnId = e->nId;
            return 1;
        }
        p += e->cbSize;
    }
    return 0;
}

INT Dev_MergeReportedTrays(PDEVOPTION pDevOption, DWORD nTrays, const DEVOPTREQTRAY* pTrays,
                           const MEDIATYPELIST* pMedia) {
    if (!pDevOption || !pTrays || !pMedia)
        return 0;
    INT bReported = 0;
    for (DWORD k = 0; k < nTrays && k < DEVOPTION_TRAY_COUNT; k++) {
        SRCTRAYSETTING& t = pDevOption->TraySetting[k];
        // The three arrays run in parallel: index f must name the same property in fields, lists
        // and targets. The pre-punched value has no target because its field is a byte, not a
        // WORD.
        const CHAR* fields[6] = {pTrays[k].szPaperSize,   pTrays[k].szPaperDir,   pTrays[k].szPaperType,
                                 pTrays[k].szPaperWeight, pTrays[k].szPaperColor, pTrays[k].szPrePunched};
        const OPTLISTITEM* lists[6] = {pMedia->pSizeList,   pMedia->pOrientList, pMedia->pTypeList,
                                       pMedia->pWeightList, pMedia->pColorList,  pMedia->pHoleList};
        WORD* targets[5] = {&t.nPaperSize, &t.nPaperDir, &t.nPaperType, &t.nPaperWeight, &t.nPaperColor};
        for (INT f = 0; f < 6; f++) {
            CHAR szKey[32];
            FieldText(fields[f], szKey);
            INT nId = 0;
            // A blank or unknown key leaves this field as it was, while the tray's other fields
            // are still merged.
            if (!Dev_FindMediaItemId(lists[f], szKey, &nId))
                continue;
            if (f < 5)
                *targets[f] = static_cast<WORD>(nId);
            else
                t.nPaperPrePunched = static_cast<BYTE>(nId & 0xFF);
            // Says that the printer reported a usable value, not that it differs from the stored
            // one.
            bReported = 1;
        }
    }
    return bReported;
}

namespace {

// The nine procedures of a device read.
struct ReadProcs {
    PFN_DDProc_GetPrinterStatus_USB pfnStatus;
    PFN_DDProc_DeletePrinterStatus_USB pfnDelete;
    PFN_DDProc_IsSupportModel_USB pfnModel;
    PFN_DDProc_IsEnableBdcLib pfnBdc;
    PFN_DDProc_OptionRequest_USB pfnOptUsb;
    PFN_DDProc_InputTrayStatus_USB pfnTrayUsb;
    PFN_DDProc_GetPrinterInfo_MIB pfnMib;
    PFN_DDProc_GetPrinterInfo_MIB2 pfnMib2;
    PFN_MIB_IsAccessOK pfnAccess;

    // A failed lookup just leaves a null member, so All must be asked before any procedure is
    // called.
    explicit ReadProcs(HMODULE h)
        : pfnStatus(Resolve<PFN_DDProc_GetPrinterStatus_USB>(h, "DDProc_GetPrinterStatus_USB")),
          pfnDelete(Resolve<PFN_DDProc_DeletePrinterStatus_USB>(h, "DDProc_DeletePrinterStatus_USB")),
          pfnModel(Resolve<PFN_DDProc_IsSupportModel_USB>(h, "DDProc_IsSupportModel_USB")),
          pfnBdc(Resolve<PFN_DDProc_IsEnableBdcLib>(h, "DDProc_IsEnableBdcLib")),
          pfnOptUsb(Resolve<PFN_DDProc_OptionRequest_USB>(h, "DDProc_OptionRequest_USB")),
          pfnTrayUsb(Resolve<PFN_DDProc_InputTrayStatus_USB>(h, "DDProc_InputTrayStatus_USB")),
          pfnMib(Resolve<PFN_DDProc_GetPrinterInfo_MIB>(h, "DDProc_GetPrinterInfo_MIB")),
          pfnMib2(Resolve<PFN_DDProc_GetPrinterInfo_MIB2>(h, "DDProc_GetPrinterInfo_MIB2")),
          pfnAccess(Resolve<PFN_MIB_IsAccessOK>(h, "MIB_IsAccessOK")) {}
    bool All() const {
        // All are required whatever the connection: a library lacking just one USB export is
        // refused for network reads as well.
        return pfnStatus && pfnDelete && pfnModel && pfnBdc && pfnOptUsb && pfnTrayUsb && pfnMib && pfnMib2 &&
               pfnAccess;
    }
};

// The rows filled from the printer through the resolved procedures (see Dev_ReadRequestRows).
INT ReadRows(const ReadProcs& p, DWORD dwWhat, DWORD dwHow, INT bUsb, LPCSTR pszHost, HANDLE hPrinter,
             DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays, PDEVOPTREQTRAY pTrays,
             HANDLE* phUsbStatus) {
    // The host is read within its 64 bytes.
    CHAR szHost[64] = {};
    if (pszHost)
        memcpy(szHost, pszHost, strnlen(pszHost, 63));
    // The network read goes by host address and needs neither the printer handle nor a status
    // handle. It tests access first, then the library's bidirectional support, and only then sends
    // the request.
    if (!bUsb) {
        if (!p.pfnAccess(szHost))
            return DEVREQ_NO_ACCESS;
        if (!p.pfnBdc())
            return DEVREQ_NO_BIDI;
        // Separates a call that worked but brought no reply from one that failed.
        INT bAnswered = 0;
        if (!p.pfnMib2(dwWhat, dwHow, szHost, &bAnswered, nOptions, pOptions, nTrays, pTrays))
            return DEVREQ_NO_ACCESS;
        return bAnswered ? DEVREQ_OK : DEVREQ_NO_ANSWER;
    }
    // From here on the status handle is owned and must be released or handed over on every path.
    HANDLE hStatus = p.pfnStatus(hPrinter);
    if (!hStatus)
        return DEVREQ_NO_ACCESS;
    INT nCode = DEVREQ_OK;
    // The first failing step decides the code and skips the rest; a row set with no rows is not
    // requested at all.
    if (!p.pfnModel(hPrinter, hStatus))
        nCode = DEVREQ_NO_ANSWER;
    else if (pOptions && nOptions && !p.pfnOptUsb(hPrinter, hStatus, nOptions, pOptions))
        nCode = DEVREQ_USB_OPTIONS;
    else if (pTrays && nTrays && !p.pfnTrayUsb(hPrinter, hStatus, nTrays, pTrays))
        nCode = DEVREQ_USB_TRAYS;
    // With phUsbStatus the handle passes to the caller even when nCode is an error, and the caller
    // then has to release it. Without it the handle is deleted here.
    if (phUsbStatus)
        *phUsbStatus = hStatus;
    else
        p.pfnDelete(hStatus);
    return nCode;
}

} // namespace

INT Dev_ReadRequestRows(DWORD dwWhat, DWORD dwHow, INT bUsb, LPCSTR pszHost, HMODULE hDDProc, HANDLE hPrinter,
                        DWORD nOptions, PDEVOPTREQOPTION pOptions, DWORD nTrays, PDEVOPTREQTRAY pTrays,
                        HANDLE* phUsbStatus) {
    // Cleared before any check, so that early returns and network reads leave a null handle rather
    // than an old value.
    if (phUsbStatus)
        *phUsbStatus = nullptr;
    // A count without its array is refused; a count of 0 is a valid way to leave out options or
    // trays.
    if (!hDDProc || !hPrinter || (nOptions && !pOptions) || (nTrays && !pTrays))
        return DEVREQ_ARGUMENT;
    const ReadProcs procs(hDDProc);
    if (!procs.All())
        return DEVREQ_NO_PROC;
    return ReadRows(procs, dwWhat, dwHow, bUsb, pszHost, hPrinter, nOptions, pOptions, nTrays, pTrays,
                    phUsbStatus);
}

INT Dev_RequestDeviceOptions(DWORD dwWhat, DWORD dwHow, INT bUsb, LPCSTR pszHost, HMODULE hDDProc,
                             LPCWSTR pszPrinter, INT bOptions, INT bTrays, const CMNDCDATA* pCmnDc,
                             const DEVOPTITEM* pItems, const MEDIATYPELIST* pMedia, PDEVOPTION pDevOption,
                             INT* pbOptionsChanged, INT* pbTraysReported) {
    if (!hDDProc || !pszPrinter || !pCmnDc || !pDevOption || (bOptions && !pItems) || (bTrays && !pMedia))
        return DEVREQ_ARGUMENT;
    const ReadProcs procs(hDDProc);
    if (!procs.All())
        return DEVREQ_NO_PROC;
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, nullptr))
        return DEVREQ_NO_PRINTER;

    // All changes go to this copy, which is written back only at the end. A failed read thus
    // leaves the caller's options untouched, including the tray keys and ids set during the walk.
    DEVOPTION work;
    memcpy(&work, pDevOption, sizeof(work));
    HGLOBAL hOptions = nullptr, hTrays = nullptr;
    PDEVOPTREQOPTION pOptions = nullptr;
    PDEVOPTREQTRAY pTrays = nullptr;
    DWORD nOptions = 0, nTrays = 0;
    INT nCode = DEVREQ_OK;

    // Runs once; break serves as the jump to the common cleanup below.
    do {
        if (bOptions && (nOptions = CountItems(pItems)) != 0) {
            pOptions = AllocRows<DEVOPTREQOPTION>(nOptions, &hOptions);
            if (!pOptions) {
                nCode = DEVREQ_NO_MEMORY;
                break;
            }
            for (DWORD i = 0; i < nOptions; i++)
                CopyKey(pOptions[i].szOption, pItems[i].szKey);
        }
        if (bTrays) {
            // The allocation counts the default tray but nTrays does not: a table of five with the
            // default in it gets five rows, of which four are sent.
            const DWORD nTable = CountTrayTable(pCmnDc);
            if (nTable) {
                pTrays = AllocRows<DEVOPTREQTRAY>(nTable, &hTrays);
                if (!pTrays) {
                    nCode = DEVREQ_NO_MEMORY;
                    break;
                }
                // Key and id go into the slot of the same number as the request row, so that the
                // later merge by index k reaches the right tray.
                nTrays = WalkTrays(pCmnDc, [&](DWORD k, const CMNDCINTRAY& tray) {
                    CopyKey(pTrays[k].szTray, tray.head.szKey);
                    CopyKey(work.TraySetting[k].szTrayKey, tray.head.szKey);
                    work.TraySetting[k].nTrayId = tray.head.nId;
                });
            }
        }
        nCode = ReadRows(procs, dwWhat, dwHow, bUsb, pszHost, hPrinter, nOptions, pOptions, nTrays, pTrays,
                         nullptr);
        if (nCode != DEVREQ_OK)
            break;
        INT bChanged = 0, bReported = 0;
        for (DWORD i = 0; pOptions && i < nOptions && i < DEVOPTION_MAX_OPTIONS; i++) {
            CHAR szValue[32];
            FieldText(pOptions[i].szValue, szValue);
            // An option the printer did not report, or one without a value list, keeps its
            // selection.
            if (!szValue[0] || !pItems[i].pValues)
                continue;
            const OPTLISTITEM* v = pItems[i].pValues;
            for (LONG n = 0; n < static_cast<LONG>(kMaxListEntries) && v[n].szKey[0] != 0; n++) {
                if (lstrcmpiA(v[n].szKey, szValue) != 0)
                    continue;
                // The selection is stored as a position in the value list, not an id: a match on
                // the third value stores 2. An equal position does not count as a change.
                if (work.nOptionIndex[i] != n) {
                    work.nOptionIndex[i] = n;
                    bChanged = 1;
                }
                break;
            }
        }
        // When trays were not requested pTrays is null and this returns 0 without touching the
        // copy.
        bReported = Dev_MergeReportedTrays(&work, nTrays, pTrays, pMedia);
        if (pbOptionsChanged)
            *pbOptionsChanged = bChanged;
        if (pbTraysReported)
            *pbTraysReported = bReported;
        // Reached only after a successful read, as are the two result flags above.
        memcpy(pDevOption, &work, sizeof(work));
    } while (false);

    // Every path after OpenPrinterW ends here; rows that were never allocated have null handles,
    // which FreeRows skips.
    ClosePrinter(hPrinter);
    FreeRows(hOptions);
    FreeRows(hTrays);
    return nCode;
}

void DevOptReq_Init(PDEVOPTREQ pReq) {
    // Has to come before the first build: DevOptReq_Build keeps a non-null pKeyReply and
    // DevOptReq_Free frees whatever pointers it finds.
    if (pReq)
        memset(pReq, 0, sizeof(*pReq));
}

// Allocates the rows and the key reply for a request. A return of 0 can leave earlier parts
// allocated in *pReq, so the caller frees it in that case too. Row pointers are overwritten
// without being freed, so a used request must go through DevOptReq_Free before it is built again.
INT DevOptReq_Build(PDEVOPTREQ pReq, PDEVOPTION pDevOption) {
    if (!pReq || !pDevOption)
        return 0;
    const DEVOPTITEM* pItems = GetDevOptItemTable();
    const PCMNDCDATA pCmnDc = GetCmnDcData();
    DWORD n = 0;
    while (pItems && pItems[n].szKey[0] != 0 && n < 4096)
        ++n;
    if (n) {
        HGLOBAL h = GlobalAlloc(GPTR, static_cast<SIZE_T>(n) * sizeof(DEVOPTREQOPTION));
        if (!h)
            return 0;
        pReq->pOptions = static_cast<PDEVOPTREQOPTION>(static_cast<void*>(h));
        pReq->nOptions = n;
        for (DWORD i = 0; i < n; i++)
            CopyKey(pReq->pOptions[i].szOption, pItems[i].szKey);
    }
    // The number of trays is known only after the walk, so the keys wait here until rows of the
    // exact count can be allocated.
    CHAR aszKeys[DEVOPTION_TRAY_COUNT][32] = {};
    const DWORD k = WalkTrays(pCmnDc, [&](DWORD row, const CMNDCINTRAY& tray) {
        // Written straight into the caller's options, so the keys and ids stay set even if a later
        // allocation fails.
        CopyKey(pDevOption->TraySetting[row].szTrayKey, tray.head.szKey);
        pDevOption->TraySetting[row].nTrayId = tray.head.nId;
        CopyKey(aszKeys[row], tray.head.szKey);
    });
    if (k) {
        HGLOBAL h = GlobalAlloc(GPTR, static_cast<SIZE_T>(k) * sizeof(DEVOPTREQTRAY));
        if (!h)
            return 0;
        pReq->pTrays = static_cast<PDEVOPTREQTRAY>(static_cast<void*>(h));
        pReq->nTrays = k;
        for (DWORD i = 0; i < k; i++)
            memcpy(pReq->pTrays[i].szTray, aszKeys[i], 32);
    }
    // A reply buffer that is already there is kept with its contents.
    if (!pReq->pKeyReply) {
        pReq->pKeyReply = static_cast<void*>(GlobalAlloc(GPTR, DEVKEYREPLY_SIZE));
        if (!pReq->pKeyReply)
            return 0;
    }
    return 1;
}

void DevOptReq_Free(PDEVOPTREQ pReq) {
    if (!pReq)
        return;
    if (pReq->pOptions)
        GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(pReq->pOptions)));
    if (pReq->pTrays)
        GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(pReq->pTrays)));
    if (pReq->pKeyReply) {
        // The reply holds the printer's pass phrase: nothing of it stays in freed memory.
        SecureZeroMemory(pReq->pKeyReply, DEVKEYREPLY_SIZE);
        GlobalFree(static_cast<HGLOBAL>(pReq->pKeyReply));
    }
    // Clearing pointers and counts makes a second call harmless and leaves the structure ready for
    // another build.
    pReq->pOptions = nullptr;
    pReq->pTrays = nullptr;
    pReq->pKeyReply = nullptr;
    pReq->nOptions = 0;
    pReq->nTrays = 0;
}

void DevOptReq_Release(PDEVOPTREQ pReq) {
    DevOptReq_Free(pReq);
}

INT DevOpt_IsSelected(const DEVOPTION* pDevOption, LPCSTR pszItemKey, LPCSTR pszValueKey) {
    // Looks the keys up in the current model's item table and reduces the answer to 1 or 0.
    return IsDeviceOptionSelected(pDevOption, GetDevOptItemTable(), pszItemKey, pszValueKey) ? 1 : 0;
}

// Supplies the current model's data; the call inside has three arguments, so it resolves to the
// other overload and does not recurse.
void Dev_UpdatePrintableWidth(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems) {
    ::Dev_UpdatePrintableWidth(GetCmnDcData(), pDevOption, pItems);
}
