// Printer events, driver upgrades, the one-time printer initialisation and the driver-API bridge files.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <authcomm.h>
#include <cmndcdata.h>
#include <printerkey.h>

#include <uidata.h>

#include "udcauth.h"
#include "udcdmode.h"
#include "udcevent.h"
#include "udcmodule.h"
#include "udcprinter.h"

namespace {

// Handles the spooler's printer events and driver upgrades. DrvPrinterEvent sends the initialise
// event to _UduPrinterEventInitialize, which builds a private devmode, fills it from the device
// where that is enabled, and stores it with some printer values. Cache refresh and upgrade only
// install the bridge files, each set behind its own gate in the common data. The printer value
// InitializeData records that initialisation has run, so that the device property sheets can catch
// up on it if it has not.
typedef BOOL(WINAPI* PFN_PrinterNameStep)(LPCWSTR pszPrinterName);
typedef HANDLE(WINAPI* PFN_RevertToPrinterSelf)();
typedef BOOL(WINAPI* PFN_ImpersonatePrinterClient)(HANDLE hToken);

// The cast is unchecked: T must match the real signature of the export. Callers test the result
// for null before they use it.
template <typename T> T Export(LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszName)));
}

template <typename T> T ComEntry(UDCCOMENTRY nEntry) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetComEntry(nEntry)));
}

// "SPLUserModePrinterDriver" names the user-mode rendering module.
constexpr WCHAR kUserModeDriver[] = TEXT("WDRX7T_Y");
constexpr WCHAR kBridgeName[] = TEXT("@*Sub*(DAPIIFNM).DLL");

// Without common data both gates are closed and no bridge file is copied.
BOOL IsGateOn(BOOL bFax) {
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    return pCmnDc && (bFax ? pCmnDc->Feature.nFixedFeature11 : pCmnDc->Feature.fgDAPI_PrintSupport) != 0;
}

// Directory text + '\\' (unless present) + name into pszTarget (MAX_PATH); FALSE (target empty) when it does
// not fit.
BOOL JoinPath(LPCWSTR pszDir, UINT cchDir, LPCWSTR pszName, LPWSTR pszTarget) {
    pszTarget[0] = 0;
    // The directory functions return 0 on failure and the needed size when the buffer is too
    // small, so both cases are refused here.
    if (cchDir == 0 || cchDir >= MAX_PATH) {
        return FALSE;
    }
    BOOL bSlash = pszDir[cchDir - 1] == TEXT('\\');
    DWORD cchName = static_cast<DWORD>(lstrlenW(pszName));
    if (cchDir + (bSlash ? 0 : 1) + cchName + 1 > MAX_PATH) {
        return FALSE;
    }
    lstrcpyW(pszTarget, pszDir);
    if (!bSlash) {
        lstrcatW(pszTarget, TEXT("\\"));
    }
    lstrcatW(pszTarget, pszName);
    return TRUE;
}

// The drive and directory of the UI core's own module followed by the name.
BOOL SourcePath(LPCWSTR pszName, LPWSTR pszSource) {
    WCHAR szModule[MAX_PATH] = {};
    GetModuleFileNameW(Udc_GetOwnModule(), szModule, MAX_PATH);
    // Some Windows versions leave a truncated path without a terminator.
    szModule[MAX_PATH - 1] = 0;
    int cch = lstrlenW(szModule);
    // Cuts after the last backslash and keeps it: C:\a\b.dll goes from length 10 to 5, C:\a\. A
    // path without a backslash ends at 0 and is refused below.
    while (cch > 0 && szModule[cch - 1] != TEXT('\\')) {
        --cch;
    }
    szModule[cch] = 0;
    pszSource[0] = 0;
    if (cch == 0 || cch + lstrlenW(pszName) >= MAX_PATH) {
        return FALSE;
    }
    lstrcpyW(pszSource, szModule);
    lstrcatW(pszSource, pszName);
    return TRUE;
}

// pfnDir chooses the target directory, while the source is taken from beside the driver's own
// module. Separate names allow a file to be installed under another name.
BOOL InstallTo(UINT(WINAPI* pfnDir)(LPWSTR, UINT), LPCWSTR pszSource, LPCWSTR pszTarget) {
    WCHAR szSource[MAX_PATH];
    WCHAR szDir[MAX_PATH] = {};
    WCHAR szTarget[MAX_PATH];
    UINT cchDir = pfnDir(szDir, MAX_PATH);
    if (!SourcePath(pszSource, szSource) || !JoinPath(szDir, cchDir, pszTarget, szTarget)) {
        return FALSE;
    }
    return Udc_CopyFileIfNewer(szSource, szTarget);
}

// Each copy stands alone: a failed one neither stops the others nor reaches the caller.
VOID CopyBridgeSet(BOOL bFax) {
    if (!IsGateOn(bFax)) {
        return;
    }
    if (bFax) {
        Udc_InstallToSystemDir(Udc_GetOwnModule(), TEXT("WDRDrvAPIIFFax.DLL"));
        Udc_InstallToWindowsDir(Udc_GetOwnModule(), TEXT("WDRDrvAPIW64Fax.EXE"));
        // The 32-bit file drops the 32 from its name, so 32-bit programs find it under the same
        // name as 64-bit ones. On 32-bit Windows there is no WOW64 directory; its length comes
        // back as 0 and JoinPath refuses the copy.
        Udc_InstallToWow64Dir(Udc_GetOwnModule(), TEXT("WDRDrvAPIIFFax32.DLL"), TEXT("WDRDrvAPIIFFax.DLL"));
    } else {
        Udc_InstallToSystemDir(Udc_GetOwnModule(), TEXT("WDRDrvAPIIF.DLL"));
        Udc_InstallToWindowsDir(Udc_GetOwnModule(), TEXT("WDRDrvAPIW64.EXE"));
        Udc_InstallToWow64Dir(Udc_GetOwnModule(), TEXT("WDRDrvAPIIF32.DLL"), TEXT("WDRDrvAPIIF.DLL"));
    }
}

VOID CopyBothBridgeSets() {
    CopyBridgeSet(FALSE);
    CopyBridgeSet(TRUE);
}

// Copies the bridge files under the spooler's own identity rather than the client's, then returns
// to the client. The result tells only whether that return worked, not whether files were copied.
BOOL CacheRefresh() {
    WCHAR szDir[MAX_PATH] = {};
    WCHAR szPath[MAX_PATH];
    UINT cchDir = GetSystemDirectoryW(szDir, MAX_PATH);
    // The full path keeps the library search order out of the choice of module.
    HMODULE hSpoolss =
        JoinPath(szDir, cchDir, TEXT("spoolss.dll"), szPath) ? Udc_LoadLibrary(szPath) : nullptr;
    auto pfnRevert = hSpoolss ? reinterpret_cast<PFN_RevertToPrinterSelf>(
                                    reinterpret_cast<void*>(GetProcAddress(hSpoolss, "RevertToPrinterSelf")))
                              : nullptr;
    auto pfnImpersonate = hSpoolss ? reinterpret_cast<PFN_ImpersonatePrinterClient>(reinterpret_cast<void*>(
                                         GetProcAddress(hSpoolss, "ImpersonatePrinterClient")))
                                   : nullptr;
    HANDLE hToken = nullptr;
    // Reverts only if the way back exists too; otherwise the thread would stay the spooler for
    // good.
    if (pfnRevert && pfnImpersonate) {
        hToken = pfnRevert();
    }
    CopyBothBridgeSets();
    BOOL bOk = TRUE;
    if (pfnRevert && pfnImpersonate && hToken) {
        // The thread must act for its client again; a thread left as the spooler fails the event.
        bOk = pfnImpersonate(hToken);
    }
    // Freed last, because both function pointers lead into this library.
    if (hSpoolss) {
        FreeLibrary(hSpoolss);
    }
    return bOk;
}

} // namespace

// Copies unless the target has the later write time; equal times copy again. TRUE means copied or
// skipped, FALSE that the source could not be read, a file time was not available or the copy
// failed.
BOOL Udc_CopyFileIfNewer(LPCWSTR pszSource, LPCWSTR pszTarget) {
    if (!pszSource || !pszTarget || !pszTarget[0]) {
        return FALSE;
    }
    // Share mode 0 makes this open fail while another handle holds the file for reading or
    // writing, and then nothing is copied.
    HANDLE hSource =
        CreateFileW(pszSource, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hSource == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    FILETIME ftSource = {};
    if (!GetFileTime(hSource, nullptr, nullptr, &ftSource)) {
        CloseHandle(hSource);
        return FALSE;
    }
    BOOL bSkip = FALSE;
    HANDLE hTarget =
        CreateFileW(pszTarget, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A target that cannot be opened, missing or in use, does not count as newer; CopyFileW then
    // decides.
    if (hTarget != INVALID_HANDLE_VALUE) {
        FILETIME ftTarget = {};
        if (!GetFileTime(hTarget, nullptr, nullptr, &ftTarget)) {
            CloseHandle(hTarget);
            CloseHandle(hSource);
            return FALSE;
        }
        bSkip = CompareFileTime(&ftSource, &ftTarget) < 0;
        CloseHandle(hTarget);
    }
    // Both handles must be closed before the copy, since their share mode 0 would lock CopyFileW
    // out of the files.
    CloseHandle(hSource);
    return bSkip || CopyFileW(pszSource, pszTarget, FALSE);
}

// hModule plays no part: SourcePath takes the directory from the driver's own module.
BOOL Udc_InstallToSystemDir(HMODULE hModule, LPCWSTR pszName) {
    UNREFERENCED_PARAMETER(hModule);
    return InstallTo(GetSystemDirectoryW, pszName, pszName);
}

BOOL Udc_InstallToWindowsDir(HMODULE hModule, LPCWSTR pszName) {
    UNREFERENCED_PARAMETER(hModule);
    return InstallTo(GetWindowsDirectoryW, pszName, pszName);
}

BOOL Udc_InstallToWow64Dir(HMODULE hModule, LPCWSTR pszSource, LPCWSTR pszTarget) {
    UNREFERENCED_PARAMETER(hModule);
    return InstallTo(GetSystemWow64DirectoryW, pszSource, pszTarget);
}

// FALSE asks the caller to run the initialisation. Every doubtful case, such as a printer that
// cannot be opened with full access or an unexpected read error, answers TRUE so that it is not
// attempted.
BOOL Udc_IsInitializeDataSet(LPCWSTR pszPrinterName) {
    HANDLE hPrinter = nullptr;
    if (!Udc_OpenPrinter(pszPrinterName, UDC_OPEN_ALL_ACCESS, &hPrinter)) {
        return TRUE;
    }
    DWORD dwValue = 0, dwType = 0, cb = 0;
    BOOL bSet = TRUE;
    DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitializeData")), &dwType,
                                    reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue), &cb);
    if (dwError == ERROR_SUCCESS) {
        bSet = dwValue != 0;
    } else if (dwError == ERROR_FILE_NOT_FOUND) {
        // A missing value is created as 0 and read back. Only a value that can really be stored
        // leads to FALSE; otherwise the initialisation would run again each time, as its
        // completion could not be recorded.
        DWORD dwZero = 0;
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitializeData")), REG_DWORD,
                        reinterpret_cast<LPBYTE>(&dwZero), sizeof(dwZero));
        if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitializeData")), &dwType,
                            reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue), &cb) == ERROR_SUCCESS) {
            bSet = FALSE;
        }
    }
    ClosePrinter(hPrinter);
    return bSet;
}

// TRUE only if the value was written; a caller without full access to the printer gets FALSE.
BOOL Udc_SetInitializeData(LPCWSTR pszPrinterName, BOOL bFlag) {
    HANDLE hPrinter = nullptr;
    if (!Udc_OpenPrinter(pszPrinterName, UDC_OPEN_ALL_ACCESS, &hPrinter)) {
        return FALSE;
    }
    DWORD dwValue = bFlag ? 1 : 0;
    BOOL bOk = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitializeData")), REG_DWORD,
                               reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue)) == ERROR_SUCCESS;
    ClosePrinter(hPrinter);
    return bOk;
}

// Lets the communication module fill the devmode's options from the device. Does nothing if
// automatic acquisition is off or one of the three entries is missing, so pSelf then keeps its
// values.
VOID Udc_BidiPrinterInitialize(HANDLE hPrinter, LPCWSTR pszPrinterName, PSELFDMODE pSelf, BOOL bStore) {
    auto pfnCreate = ComEntry<PFN_VXLKCom_Create>(UDC_COM_CREATE);
    auto pfnDelete = ComEntry<PFN_VXLKCom_Delete>(UDC_COM_DELETE);
    auto pfnInit = ComEntry<PFN_Bidi_PrnterEvent_Initialize>(UDC_COM_PRINTER_EVENT_INIT);
    if (!pSelf || Udc_GetDevicePart(pSelf)->DevOption.nAutoAcquisition == 0 || !pfnCreate || !pfnDelete ||
        !pfnInit) {
        return;
    }
    LPVOID pCom = pfnCreate();
    if (!pCom) {
        return;
    }
    // The entry reports success with 0. Only then is the devmode written, through a full-access
    // handle opened for this one step.
    if (pfnInit(hPrinter, pszPrinterName, pCom, Udc_GetOemDevPart(pSelf),
                &Udc_GetDevicePart(pSelf)->DevOption) == 0 &&
        bStore) {
        HANDLE hStore = nullptr;
        if (Udc_OpenPrinter(pszPrinterName, UDC_OPEN_ALL_ACCESS, &hStore)) {
            Udc_WritePrivateDevMode(pSelf, hStore, pszPrinterName);
            ClosePrinter(hStore);
        }
    }
    // Reached after success and failure alike, so each created object is released.
    pfnDelete(pCom);
}

extern "C" {

// Every path returns TRUE, so a step that fails or is skipped is not reported to the spooler as a
// failed event.
__declspec(dllexport) BOOL WINAPI _UduPrinterEventInitialize(LPCWSTR pszPrinterName) {
    HMODULE hUiProc = Udc_LoadUiProcDll();
    Udc_StorePrinterAddress(pszPrinterName);
    // Without the UI library only these three steps are lost; the devmode below is still built.
    if (hUiProc) {
        if (auto pfn = Export<PFN_PrinterNameStep>("Prc_RegDefWMarkW")) {
            pfn(pszPrinterName);
        }
        if (auto pfn = Export<PFN_PrinterNameStep>("SetEasySetPreset")) {
            pfn(pszPrinterName);
        }
        if (auto pfn = Export<PFN_SetUIAesKeyInfo>("SetUIAesKeyInfo")) {
            HANDLE hKey = nullptr;
            if (Udc_OpenPrinter(pszPrinterName, UDC_OPEN_ALL_ACCESS, &hKey)) {
                pfn(hKey);
                ClosePrinter(hKey);
            }
        }
    }
    HANDLE hPrinter = nullptr;
    // All that follows writes to the printer, so a caller without full access ends here.
    if (!Udc_OpenPrinter(pszPrinterName, UDC_OPEN_ALL_ACCESS, &hPrinter)) {
        return TRUE;
    }
    PSELFDMODE pSelf = Udc_AllocDModeContainer();
    if (pSelf) {
        // Has to come first: the authentication settings and the device's answers are put into
        // this container, and a later reset would discard them.
        Udc_ResetAndSign(pSelf, hPrinter, pszPrinterName);
        // The device communication works with the calling user's authentication settings.
        const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
        Udc_LoadAuthSetting(hPrinter, Udc_GetVendorName(), Udc_GetOemDevPart(pSelf),
                            pCmnDc ? pCmnDc->Feature.nFixedFeature6 : 0, &Udc_GetDevicePart(pSelf)->DevOption,
                            Udc_GetDevOptItemTable());
        Udc_BidiPrinterInitialize(hPrinter, pszPrinterName, pSelf, TRUE);
        // Udc_BidiPrinterInitialize returns without storing when acquisition is off or fails, so
        // the devmode is written here in any case.
        Udc_WritePrivateDevMode(pSelf, hPrinter, pszPrinterName);
        GlobalFree(pSelf);
    }
    if (Udc_GetOsCode() == 102) {
        // The value keeps its terminating NUL, as every REG_SZ must.
        Udc_SetPrinterDataValue(hPrinter, pszPrinterName, TEXT("SPLUserModePrinterDriver"), REG_SZ,
                                kUserModeDriver, sizeof(kUserModeDriver));
    }
    // The files are in place before the printer value names the bridge. The fax set is not copied
    // here, only on cache refresh and upgrade.
    if (IsGateOn(FALSE)) {
        CopyBridgeSet(FALSE);
        Udc_SetPrinterDataValue(hPrinter, pszPrinterName, TEXT("DriverAPI_DDAProc"), REG_SZ, kBridgeName,
                                sizeof(kBridgeName));
    }
    ClosePrinter(hPrinter);
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI
    DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
    UNREFERENCED_PARAMETER(Flags);
    UNREFERENCED_PARAMETER(lParam);
    switch (DriverEvent) {
    // These events need no work from the driver and simply succeed.
    case PRINTER_EVENT_ADD_CONNECTION:
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_CACHE_DELETE:
        return TRUE;
    case PRINTER_EVENT_INITIALIZE: {
        BOOL bResult = _UduPrinterEventInitialize(pPrinterName);
        // Marks the work as done, so that opening the device property sheets does not repeat it.
        Udc_SetInitializeData(pPrinterName, TRUE);
        return bResult;
    }
    case PRINTER_EVENT_CACHE_REFRESH:
        return CacheRefresh();
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// The files are copied before the level is checked, so a call refused with ERROR_INVALID_PARAMETER
// has installed them too.
__declspec(dllexport) BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
    CopyBothBridgeSets();
    if (dwLevel == 1 && pDriverUpgradeInfo) {
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // extern "C"
