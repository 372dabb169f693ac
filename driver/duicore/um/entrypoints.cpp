// The printer-interface entry points that the spooler, GDI and applications call without a sheet.
#include <windows.h>
#include <winddi.h>
#include <winddiui.h>
#include <winspool.h>

#include "../../dproc/printer/uni/devmode/devmode.h"
#include "udcdmode.h"
#include "udcentry.h"
#include "udcmodule.h"
#include "udcprinter.h"
#include "udcsheet.h"

namespace {

// Answers exported printer-interface calls about settings and capabilities, working with a driver
// DEVMODE of one fixed size. Udc_ConvertDMode builds that DEVMODE for conversions, for defaults,
// for the path without dialogs and for capability queries, which are then passed to the UI
// procedure library. Both document property exports go through Udc_DocumentProperties, which packs
// the arguments into one header and either shows the sheets or calls Udc_DocumentPropertiesNoUi.
// Making the driver default also touches the preset, the printer information cache and a stored
// record, so the order of those steps matters. The other exports give fixed answers.
typedef BOOL(WINAPI* PFN_SetEasySetPreset)(LPCWSTR pszPrinterName);

constexpr LONG kDevmodeSize = DRVDEVMODE_SIZE;
constexpr DWORD kEasySetFirstOemDevSize = OEMDEV_SIZE;

// The cast checks nothing, so T must match the export's real signature and calling convention.
// Callers have to test for null before the call, as both uses here do.
template <typename T> T Export(LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszName)));
}

} // namespace

BOOL Udc_IsEasySetPresetDone(HANDLE hPrinter) {
    DWORD dwValue = 0;
    DWORD cb = 0;
    // Done means a complete DWORD that is not zero. A missing value, one of another length or a
    // stored 0 makes DrvConvertDevMode ask for the preset.
    return Udc_GetPrinterDataValue(hPrinter, nullptr, TEXT("SetEasySetPreset"), &dwValue, sizeof(dwValue),
                                   &cb) &&
           cb == sizeof(dwValue) && dwValue != 0;
}

VOID Udc_InstallEasySetPreset(LPCWSTR pszPrinterName) {
    auto pfn = Export<PFN_SetEasySetPreset>("SetEasySetPreset");
    // A library without this export leaves the preset uninstalled and reports nothing, so the
    // caller carries on either way.
    if (pfn) {
        pfn(pszPrinterName);
    }
}

BOOL Udc_InvalidateEasySetFirstOemDev(LPCWSTR pszPrinterName) {
    HANDLE hPrinter = nullptr;
    // Writing printer data needs administer access. For a user without that right the open fails,
    // and the record stays as it is.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinterName), &hPrinter, &defaults)) {
        return FALSE;
    }
    // Only the size is asked: the record itself is not read.
    DWORD dwType = 0;
    DWORD cbNeeded = 0;
    BYTE byProbe = 0;
    DWORD dwError = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("EasySetFirstOEMDev")), &dwType,
                                    &byProbe, sizeof(byProbe), &cbNeeded);
    BOOL bDone = FALSE;
    // ERROR_MORE_DATA is the normal answer when a one-byte buffer meets a full record. Because the
    // exact size is required, the step does not repeat itself: after one zero byte has replaced
    // the record, cbNeeded is 1 and the next call leaves it alone.
    if ((dwError == ERROR_MORE_DATA || dwError == ERROR_SUCCESS) && cbNeeded == kEasySetFirstOemDevSize) {
        BYTE byZero = 0;
        bDone =
            Udc_SetPrinterDataValue(hPrinter, nullptr, TEXT("EasySetFirstOEMDev"), REG_BINARY, &byZero, 1);
    }
    ClosePrinter(hPrinter);
    return bDone;
}

LONG Udc_DocumentPropertiesNoUi(PDOCUMENTPROPERTYHEADER pHeader) {
    if (!pHeader) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Set ahead of the test of fMode, so that a caller asking for the size finds it in the header
    // as well as in the result.
    pHeader->cbOut = kDevmodeSize;
    if (pHeader->fMode == 0 || !pHeader->pdmOut) {
        return kDevmodeSize;
    }
    // With neither flag nothing is written, yet the result is still 1. pdmOut must have room for
    // kDevmodeSize bytes, since the header carries no length for it.
    if (pHeader->fMode & (DM_UPDATE | DM_COPY)) {
        Udc_ConvertDMode(pHeader->pdmOut, pHeader->pdmIn, pHeader->hPrinter, pHeader->pszPrinterName,
                         UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE);
    }
    return 1; // IDOK
}

LONG Udc_DocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszPrinterName, PDEVMODEW pdmOut,
                            PDEVMODEW pdmIn, DWORD fMode) {
    // The size query comes before the pointer checks, because such a caller may pass null for both
    // DEVMODEs.
    if (fMode == 0) {
        return kDevmodeSize;
    }
    // Each flag demands its own pointer, DM_COPY the output and DM_MODIFY the input. A null pdmIn
    // without DM_MODIFY is therefore accepted.
    if (((fMode & DM_COPY) && !pdmOut) || ((fMode & DM_MODIFY) && !pdmIn)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = pszPrinterName;
    header.pdmIn = pdmIn;
    header.pdmOut = pdmOut;
    header.fMode = fMode;
    if (fMode & DM_PROMPT) {
        // Preset to cancel, so that sheets which leave the result unset are not taken for OK. A
        // negative return means that the sheets could not be shown and becomes -1, which the
        // caller can tell from a cancel.
        DWORD dwResult = CPSUI_CANCEL;
        if (Udc_CallCommonPropertySheetUI(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                          &dwResult) < 0) {
            return -1;
        }
        // The sheet's result as the contract names it: OK or Cancel.
        return dwResult == CPSUI_OK ? IDOK : IDCANCEL;
    }
    return Udc_DocumentPropertiesNoUi(&header);
}

extern "C" {

__declspec(dllexport) BOOL WINAPI
    DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode) {
    HANDLE hPrinter = nullptr;
    switch (fMode) {
    case CDM_CONVERT:
        if (!pdmIn || !pdmOut || !pcbNeeded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*pcbNeeded < kDevmodeSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // The arguments are checked before the printer is opened, so the returns above have no
        // handle to close.
        if (!Udc_OpenPrinter(pPrinterName, UDC_OPEN_DEFAULT, &hPrinter)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Udc_ConvertDMode(pdmOut, pdmIn, hPrinter, pPrinterName, UDC_CDM_USE_INPUT | UDC_CDM_COPY_DEVMODE);
        Udc_ClosePrinter(hPrinter);
        *pcbNeeded = kDevmodeSize;
        return TRUE;
    case CDM_DRIVER_DEFAULT: {
        if (!pcbNeeded) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Serves as the size query too: the needed length is stored before the failure, so a
        // caller can pass 0, learn the size and call again.
        if (*pcbNeeded < kDevmodeSize || !pdmOut) {
            *pcbNeeded = kDevmodeSize;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (!Udc_OpenPrinter(pPrinterName, UDC_OPEN_DEFAULT, &hPrinter)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The preset has to go in ahead of the conversion; the other way round, the default
        // returned now could not reflect it.
        if (!Udc_IsEasySetPresetDone(hPrinter)) {
            Udc_InstallEasySetPreset(pPrinterName);
        }
        // The spooler asks for the driver's default when it stores a DEVMODE for the printer or a user (the
        // printing preferences' result among them, after the sheets emptied the cache): an entry this
        // answer made would be the default from before that store, so an empty cache is left empty.
        const BOOL bCached = Udc_IsPrinterInfoCached();
        // The conversion may fill the cache, so its state was read beforehand; asked afterwards,
        // an older entry could not be told from a new one. The null input and the absent
        // UDC_CDM_USE_INPUT make this the driver's own default.
        Udc_ConvertDMode(pdmOut, nullptr, hPrinter, pPrinterName, UDC_CDM_COPY_DEVMODE);
        if (!bCached)
            Udc_ClearPrinterInfoCache();
        // The result is ignored: a user who lacks administer access still gets the default.
        Udc_InvalidateEasySetFirstOemDev(pPrinterName);
        Udc_ClosePrinter(hPrinter);
        *pcbNeeded = kDevmodeSize;
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

__declspec(dllexport) DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap,
                                                         VOID* pvOutput, PDEVMODEW pDevMode) {
    PSELFDMODE pSelf = Udc_AllocDModeContainer();
    if (!pSelf) {
        return static_cast<DWORD>(-1);
    }
    // Stays at -1, the failure value of DeviceCapabilities, when the conversion returns 0 or the
    // library lacks the export. The container is released on both paths.
    DWORD dwResult = static_cast<DWORD>(-1);
    auto pfn = Export<PFN_Prc_DeviceCapabilities>("Prc_DeviceCapabilities");
    if (Udc_ConvertDMode(pSelf, pDevMode, hPrinter, pDeviceName,
                         UDC_CDM_USE_INPUT | UDC_CDM_COPY_CONTAINER) != 0 &&
        pfn) {
        POEMDEV pOemDev = Udc_GetOemDevPart(pSelf);
        // Stored after the conversion, which writes the container and could replace a handle put
        // there earlier.
        pOemDev->hPrinter = hPrinter;
        dwResult = static_cast<DWORD>(pfn(Udc_GetPublicPart(pSelf), pOemDev, Udc_GetDevicePart(pSelf),
                                          nullptr, iDevCap, pvOutput, nullptr));
    }
    GlobalFree(pSelf);
    return dwResult;
}

__declspec(dllexport) LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszPrinterName,
                                                        PDEVMODEW pdmOut, PDEVMODEW pdmIn, DWORD fMode) {
    return Udc_DocumentProperties(hWnd, hPrinter, pszPrinterName, pdmOut, pdmIn, fMode);
}

__declspec(dllexport) LONG WINAPI
    DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszPrinterName, PDEVMODEW pdmOut,
                                  PDEVMODEW pdmIn) {
    // Supplies the mode that this call has no parameter for. DM_PROMPT selects the sheets and
    // DM_COPY makes pdmOut required, so a null one gives -1; DM_MODIFY is absent, so a null pdmIn
    // is let through.
    return Udc_DocumentProperties(hWnd, hPrinter, pszPrinterName, pdmOut, pdmIn,
                                  DM_ADVANCED | DM_PROMPT | DM_COPY);
}

__declspec(dllexport) BOOL WINAPI DevQueryPrint(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD* pResID) {
    UNREFERENCED_PARAMETER(hPrinter);
    UNREFERENCED_PARAMETER(pDevMode);
    // The identifier names a text that explains why a job cannot print; 0 goes with the TRUE
    // below, which lets the job print.
    if (pResID) {
        *pResID = 0;
    }
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
    UNREFERENCED_PARAMETER(pDQPInfo);
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI
    DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode, VOID* pvProfileData,
                         ULONG* pcbProfileData, FLONG* pflProfileData) {
    UNREFERENCED_PARAMETER(hPrinter);
    UNREFERENCED_PARAMETER(pdmSrc);
    UNREFERENCED_PARAMETER(ulQueryMode);
    UNREFERENCED_PARAMETER(pvProfileData);
    UNREFERENCED_PARAMETER(pcbProfileData);
    UNREFERENCED_PARAMETER(pflProfileData);
    // The size and flag outputs are left unwritten, so a caller must go by the result and not by
    // them.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI
    DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) {
    UNREFERENCED_PARAMETER(dwDriverEvent);
    UNREFERENCED_PARAMETER(dwLevel);
    UNREFERENCED_PARAMETER(pDriverInfo);
    UNREFERENCED_PARAMETER(lParam);
    // No event needs work here, and TRUE keeps the spooler from taking it for a failure.
    return TRUE;
}

__declspec(dllexport) VOID WINAPI ReadRegDMode(ULONG_PTR a, ULONG_PTR b, ULONG_PTR c) {
    UNREFERENCED_PARAMETER(a);
    UNREFERENCED_PARAMETER(b);
    UNREFERENCED_PARAMETER(c);
}

__declspec(dllexport) ULONG_PTR WINAPI SetChildInfo(ULONG_PTR a) {
    UNREFERENCED_PARAMETER(a);
    return 0;
}

} // extern "C"
