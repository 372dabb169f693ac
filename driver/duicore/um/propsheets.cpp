// The callbacks through which the common property sheet service builds the printing-preferences and the
// printer-properties sheets, and the driver's own calls of that service.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>

#include <authcomm.h>
#include <printerkey.h>

#include "udcdmode.h"
#include "udcentry.h"
#include "udcevent.h"
#include "udcmodule.h"
#include "udcprinter.h"
#include "udcsheet.h"

namespace {

// Builds and runs the document and device property sheets as callbacks of the common property
// sheet service. On INIT a context is created, and PrepareSheets loads the dialog templates, reads
// the password, queries the device, adds the pages and leaves the context in UserData. Each later
// reason fetches it from there in LaterReason: SET_RESULT carries the settings back and DESTROY
// frees context and templates. PrinterProperties opens the device sheets from the driver's side
// through the same callback.
typedef LONG(WINAPI* PFN_CommonPropertySheetUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
typedef PFN_Bidi_DocumentPropertySheets_Init PFN_DocSheetsInit;
typedef PFN_Bidi_DevicePropertySheets_Init PFN_DevSheetsInit;
typedef VOID(WINAPI* PFN_ClearLevel9Cache)();

constexpr DWORD kPasswordRecordSize = 76;
constexpr WORD kMyTabIcon = 920;
// Layout of the tray snapshot: the number 1 at 0, the option count at 4, the options from 8 and
// the trays from 264. Between 8 and 264 there is room for 256 / 4 = 64 options, which
// DEVOPTION_MAX_OPTIONS must not exceed; the trays end at 264 + 480 = 744.
constexpr DWORD kSnapshotOptionsAt = 8;
constexpr DWORD kSnapshotTraysAt = 264;
constexpr DWORD kSnapshotTrayBytes = 480;

// The volatile writes stay in the program; a plain clear of memory that is not read again may be
// optimised away.
VOID Wipe(VOID* p, SIZE_T cb) {
    volatile BYTE* q = static_cast<volatile BYTE*>(p);
    while (cb--) {
        *q++ = 0;
    }
}

template <typename T> T ComEntry(UDCCOMENTRY nEntry) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetComEntry(nEntry)));
}

// The work area is a plain byte array, so the pointer is copied out rather than read through a
// cast that would assume alignment.
LPVOID CommRecord(PUDCCONTEXT p) {
    LPVOID pCom = nullptr;
    CopyMemory(&pCom, p->bySheetWork + SHEETWORK_COMM_RECORD, sizeof(pCom));
    return pCom;
}

// WDRX7T_S beside the UI core; null when it cannot be had (a result of 32 or less is no module).
HMODULE LoadTemplateLibrary() {
    WCHAR szPath[512] = {};
    if (!Udc_MakeSiblingPath(TEXT("WDRX7T_S.DLL"), szPath, 512)) {
        return nullptr;
    }
    HMODULE h = Udc_LoadLibrary(szPath);
    if (reinterpret_cast<ULONG_PTR>(h) <= 32) {
        return nullptr;
    }
    return h;
}

// PrepareSheets gives every page the same module, so the first page is enough to find it. Without
// pages there is no place that remembers it.
HMODULE TemplateLibraryOf(PUDCCONTEXT p) {
    return p->cPages && (p->aPages[0].dwFlags & UDCPAGE_OWNINSTANCE) ? p->aPages[0].hInstance : nullptr;
}

// The stored device-user password, deciphered, in ANSI and UTF-16 in the work area.
VOID ReadPassword(PUDCCONTEXT p) {
    BYTE abRecord[kPasswordRecordSize] = {};
    WCHAR szPassword[SHEETWORK_PASSWORD_W_CHARS] = {};
    Udc_ReadDevicePassword(p->hPrinter, abRecord, szPassword, SHEETWORK_PASSWORD_W_CHARS);
    CopyMemory(p->bySheetWork + SHEETWORK_PASSWORD, abRecord, sizeof(abRecord));
    CopyMemory(p->bySheetWork + SHEETWORK_PASSWORD_W, szPassword, sizeof(szPassword));
    // Clears the copies on the stack; the ones in the work area remain for the device exchange.
    Wipe(abRecord, sizeof(abRecord));
    Wipe(szPassword, sizeof(szPassword));
}

VOID FillSnapshot(PUDCCONTEXT p, const DEVOPTION& local) {
    LPBYTE s = p->byTrayInfo;
    ZeroMemory(s, UDCCTX_TRAY_INFO_SIZE);
    DWORD dwOne = 1;
    DWORD n = local.nOptionCount;
    // The count may come from the device, so it is capped before it sets the length of the option
    // copy.
    if (n > DEVOPTION_MAX_OPTIONS) {
        n = DEVOPTION_MAX_OPTIONS;
    }
    CopyMemory(s, &dwOne, 4);
    CopyMemory(s + 4, &n, 4);
    CopyMemory(s + kSnapshotOptionsAt,
               reinterpret_cast<const BYTE*>(&local) + offsetof(DEVOPTION, nOptionIndex), n * 4);
    CopyMemory(s + kSnapshotTraysAt, &local, kSnapshotTrayBytes);
}

// Asks the device for its options when the sheet opens. The answer is collected in a local copy,
// so a failed exchange leaves the working devmode as it was.
VOID FirstExchange(PUDCCONTEXT p, BOOL bDevice) {
    PDEVDMODE pDev = Udc_GetDevicePart(p->pWorking);
    BOOL bAuto = pDev->DevOption.nAutoAcquisition != 0;
    // Device sheets start with an empty snapshot in any case; document sheets without acquisition
    // keep the one they have.
    if (bDevice || bAuto) {
        ZeroMemory(p->byTrayInfo, sizeof(p->byTrayInfo));
    }
    if (!bAuto) {
        return;
    }
    DEVOPTION local;
    CopyMemory(&local, &pDev->DevOption, sizeof(local));
    POEMDEV pOem = Udc_GetOemDevPart(p->pWorking);
    if (!bDevice) {
        auto pfn = ComEntry<PFN_DocSheetsInit>(UDC_COM_DOC_SHEETS_INIT);
        if (!pfn) {
            return;
        }
        // The lock covers the exchange alone and is left before the result is looked at, so no
        // path returns with it held.
        Udc_EnterDocumentLock();
        INT r = pfn(p->hPrinter, p->szPrinterName, CommRecord(p), &local, p->bySheetWork, pOem);
        Udc_LeaveDocumentLock();
        // 0 is success, and document sheets then take over the options for this context without
        // storing them.
        if (r == 0) {
            FillSnapshot(p, local);
            CopyMemory(&pDev->DevOption, &local, sizeof(local));
        }
        return;
    }
    auto pfn = ComEntry<PFN_DevSheetsInit>(UDC_COM_DEV_SHEETS_INIT);
    if (!pfn) {
        return;
    }
    DWORD f1 = 0, f2 = 0, f3 = 0;
    if (pfn(p->hPrinter, p->szPrinterName, CommRecord(p), &local, p->bySheetWork, pOem, &f1, &f2, &f3) != 0) {
        return;
    }
    FillSnapshot(p, local);
    // Without any of the three flags only the snapshot is filled. With one, the common area is
    // updated before the write so that the stored devmode contains it, and the broadcast follows
    // once there is something new to read.
    if (f1 || f2 || f3) {
        CopyMemory(&pDev->DevOption, &local, sizeof(local));
        Udc_UpdateCommonArea(p->pWorking, p->hPrinter, p->szPrinterName);
        Udc_WritePrivateDevMode(p->pWorking, p->hPrinter, p->szPrinterName);
        Udc_BroadcastDevModeChange(p->szPrinterName);
    }
}

// Adds the context's pages; FALSE when one could not be made or the service refused it.
BOOL AddPages(PUDCCONTEXT p, PPROPSHEETUI_INFO pInfo, HMODULE hTemplates, BOOL bDocument) {
    for (DWORD i = 0; i < p->cPages; ++i) {
        UDCPAGE& page = p->aPages[i];
        PROPSHEETPAGEW psp = {};
        psp.dwSize = sizeof(psp);
        if (page.dwFlags & UDCPAGE_HASHELP) {
            psp.dwFlags |= PSP_HASHELP;
        }
        if (page.dwFlags & UDCPAGE_ICONID) {
            psp.dwFlags |= PSP_USEICONID;
            psp.pszIcon = MAKEINTRESOURCEW(static_cast<WORD>(page.dwIconId));
        }
        // An untitled page keeps the caption of its dialog template.
        if (page.szTitle[0]) {
            psp.dwFlags |= PSP_USETITLE;
            psp.pszTitle = page.szTitle;
        }
        psp.hInstance = (page.dwFlags & UDCPAGE_OWNINSTANCE) ? page.hInstance : hTemplates;
        psp.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(page.dwTemplateId));
        psp.pfnDlgProc = page.pfnDlgProc;
        // This is the value ContextOfPage reads back when the page gets a notification.
        psp.lParam = reinterpret_cast<LPARAM>(p);
        if (bDocument && page.dwTemplateId == 800 && hTemplates) {
            if (HICON hIcon = LoadIconW(hTemplates, MAKEINTRESOURCEW(kMyTabIcon))) {
                // hIcon and pszIcon share one union in the structure, so the icon-id flag has to
                // go before the handle is stored.
                psp.dwFlags = (psp.dwFlags & ~static_cast<DWORD>(PSP_USEICONID)) | PSP_USEHICON;
                psp.hIcon = hIcon;
            }
        }
        ULONG_PTR cookie = 0;
        Udc_EnterActCtx(&cookie);
        HPROPSHEETPAGE hPage = CreatePropertySheetPageW(&psp);
        // Left before the result is tested, so that the early return cannot skip it.
        Udc_LeaveActCtx(cookie);
        if (!hPage) {
            return FALSE;
        }
        LONG_PTR hCps = pInfo->pfnComPropSheet(pInfo->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                               reinterpret_cast<LPARAM>(hPage), 0);
        if (!hCps) {
            // An accepted page belongs to the service, a refused one still to this function, which
            // must destroy it. Pages added in earlier rounds stay with the service.
            DestroyPropertySheetPage(hPage);
            return FALSE;
        }
        // Udc_ForwardPageProc uses entry 0 to report OK to the service.
        p->aHandles[i].hPage = static_cast<ULONG_PTR>(hCps);
    }
    return TRUE;
}

VOID EndContext(PUDCCONTEXT p) {
    // Fetched first, because the handle is kept in the page array that goes away with the context.
    HMODULE hTemplates = TemplateLibraryOf(p);
    Udc_DestroyContext(p);
    if (hTemplates) {
        FreeLibrary(hTemplates);
    }
}

// What both callbacks do at INIT once the context is there.
LONG PrepareSheets(PUDCCONTEXT p, PPROPSHEETUI_INFO pInfo, BOOL bDocument) {
    if (bDocument) {
        Udc_LoadUiProcDll();
    }
    HMODULE hTemplates = LoadTemplateLibrary();
    if (hTemplates) {
        // Every page carries the module, both as the source of its template and so that EndContext
        // can find and free it.
        for (DWORD i = 0; i < p->cPages; ++i) {
            p->aPages[i].hInstance = hTemplates;
            p->aPages[i].dwFlags |= UDCPAGE_OWNINSTANCE;
        }
        // With no page to carry the handle, EndContext could not free the library later.
        if (p->cPages == 0) {
            FreeLibrary(hTemplates);
            hTemplates = nullptr;
        }
    }
    // Has to precede the exchange, which hands the work area with the password to the device
    // entry.
    ReadPassword(p);
    FirstExchange(p, !bDocument);
    // Kept in the context because the page procedures report OK through them.
    p->pfnComPropSheet = reinterpret_cast<ULONG_PTR>(pInfo->pfnComPropSheet);
    p->hComPropSheet = pInfo->hComPropSheet;
    if (!AddPages(p, pInfo, hTemplates, bDocument)) {
        // Frees everything gathered so far. UserData is set only after success, so it never refers
        // to this context.
        EndContext(p);
        return -1;
    }
    pInfo->UserData = reinterpret_cast<ULONG_PTR>(p);
    pInfo->Result = 0;
    return 1;
}

// A missing library or export just skips the step. The library is held for this one call.
VOID ClearLevel9Cache() {
    WCHAR szPath[MAX_PATH] = {};
    if (!Udc_MakeSiblingPath(TEXT("WDRX7T_U.DLL"), szPath, MAX_PATH)) {
        return;
    }
    if (HMODULE h = Udc_LoadLibrary(szPath)) {
        if (auto pfn = reinterpret_cast<PFN_ClearLevel9Cache>(
                reinterpret_cast<void*>(GetProcAddress(h, "ClearLevel9Cache")))) {
            pfn();
        }
        FreeLibrary(h);
    }
}

LONG InfoHeader(LPARAM lParam, BOOL bDocument) {
    auto* pHeader = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
    if (!pHeader) {
        return -1;
    }
    // Static, since the service reads the title after this function has returned.
    static WCHAR s_szEmpty[1] = {0};
    pHeader->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    // The device sheets pass a string id of the service in place of a text pointer.
    pHeader->pTitle = bDocument ? s_szEmpty : reinterpret_cast<LPTSTR>(MAKEINTRESOURCEW(IDS_CPSUI_PRINTER));
    pHeader->hInst = Udc_GetOwnModule();
    pHeader->IconID = IDI_CPSUI_PRINTER;
    return 1;
}

// The context a callback other than INIT works on; null for anything that is not a live context.
PUDCCONTEXT ContextOf(PPROPSHEETUI_INFO pInfo) {
    auto* p = reinterpret_cast<PUDCCONTEXT>(pInfo->UserData);
    return Udc_CheckContext(p) ? p : nullptr;
}

// Hands the chosen settings to the caller's devmode and ends the sheet with the service's result.
VOID DocumentResult(PUDCCONTEXT p, PDOCUMENTPROPERTYHEADER pHeader, PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    auto* pResult = reinterpret_cast<PSETRESULT_INFO>(lParam);
    // A missing result record counts as cancel, so nothing is written.
    LRESULT result = pResult ? pResult->Result : CPSUI_CANCEL;
    // The output is touched only after OK, and only if the caller gave a buffer and asked for a
    // copy or an update. The buffer must hold a whole DRVDEVMODE.
    if (pHeader->pdmOut && result == CPSUI_OK && (pHeader->fMode & (DM_UPDATE | DM_COPY))) {
        Udc_UpdateCommonArea(p->pWorking, p->hPrinter, p->szPrinterName);
        auto* pOut = reinterpret_cast<PDRVDEVMODE>(pHeader->pdmOut);
        const DRVDEVMODE& w = p->pWorking->DrvDevMode;
        // Copies the public part, the OEM part and the trailer from dwDrvSignature on; anything
        // else in the caller's devmode keeps its content.
        CopyMemory(&pOut->dmPublic, &w.dmPublic, sizeof(w.dmPublic));
        CopyMemory(&pOut->OemDev, &w.OemDev, sizeof(w.OemDev));
        CopyMemory(reinterpret_cast<LPBYTE>(pOut) + offsetof(DRVDEVMODE, dwDrvSignature),
                   reinterpret_cast<const BYTE*>(&w) + offsetof(DRVDEVMODE, dwDrvSignature),
                   DRVDEVMODE_TRAILER_SIZE);
        // Stores the settings for the printer as well, but only for the user-default sheet, when a
        // store was requested and the context is writable.
        if (p->dwSheetMode == UDCCTX_SHEET_MODE_USER_DEFAULT && (p->dwStoreRequest & 1) && p->bWritable) {
            Udc_WritePrivateDevMode(p->pWorking, p->hPrinter, p->szPrinterName);
            Udc_BroadcastDevModeChange(p->szPrinterName);
        }
        // Computed last, on the caller's copy, so that it matches the OEM data just placed there.
        Udc_SetOemDevChecksum(&pOut->OemDev);
    }
    pInfo->Result = static_cast<ULONG_PTR>(result);
    // Both caches are cleared after cancel too.
    Udc_ClearPrinterInfoCache();
    ClearLevel9Cache();
}

VOID DeviceResult(PUDCCONTEXT p, PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    auto* pResult = reinterpret_cast<PSETRESULT_INFO>(lParam);
    LRESULT result = pResult ? pResult->Result : CPSUI_CANCEL;
    if (result == CPSUI_OK) {
        // The order matters: the common area goes into the devmode before it is written, and
        // others are told only after the write.
        Udc_UpdateCommonArea(p->pWorking, p->hPrinter, p->szPrinterName);
        Udc_WritePrivateDevMode(p->pWorking, p->hPrinter, p->szPrinterName);
        Udc_BroadcastDevModeChange(p->szPrinterName);
        // Level 7 with DSPRINT_UPDATE asks the spooler to refresh the printer's entry in the
        // directory service. Its result is not used, so the sheet still closes with OK.
        PRINTER_INFO_7W info = {nullptr, DSPRINT_UPDATE};
        SetPrinterW(p->hPrinter, 7, reinterpret_cast<LPBYTE>(&info), 0);
    }
    pInfo->Result = static_cast<ULONG_PTR>(result);
}

// Every reason after INIT: the context from UserData; pDocHeader for the document sheets, null for the
// device sheets.
LONG LaterReason(PPROPSHEETUI_INFO pInfo, LPARAM lParam, PDOCUMENTPROPERTYHEADER pDocHeader) {
    // Every reason handled here needs a live context, even the header request, so a call after a
    // failed INIT gets -1.
    PUDCCONTEXT p = ContextOf(pInfo);
    if (!p) {
        return -1;
    }
    switch (pInfo->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return InfoHeader(lParam, pDocHeader != nullptr);
    case PROPSHEETUI_REASON_SET_RESULT:
        if (pDocHeader) {
            DocumentResult(p, pDocHeader, pInfo, lParam);
        } else {
            DeviceResult(p, pInfo, lParam);
        }
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        // Uses the printer name in the context and so has to run before EndContext.
        if (!pDocHeader) {
            Udc_StorePrinterAddress(p->szPrinterName);
        }
        EndContext(p);
        // Keeps a further call from finding the freed context.
        pInfo->UserData = 0;
        return 1;
    default:
        return -1;
    }
}

} // namespace

// On failure to load the service both the return value and the result, if wanted, are -1.
LONG Udc_CallCommonPropertySheetUI(HWND hWnd, PFNPROPSHEETUI pfnCallback, LPARAM lParam, LPDWORD pdwResult) {
    HMODULE h = Udc_LoadLibrary(TEXT("compstui.dll"));
    auto pfn = h ? reinterpret_cast<PFN_CommonPropertySheetUIW>(
                       reinterpret_cast<void*>(GetProcAddress(h, "CommonPropertySheetUIW")))
                 : nullptr;
    if (!pfn) {
        if (h) {
            FreeLibrary(h);
        }
        if (pdwResult) {
            *pdwResult = static_cast<DWORD>(-1);
        }
        return -1;
    }
    LONG r = pfn(hWnd, pfnCallback, lParam, pdwResult);
    // The service returns only when the sheet has been closed, so its library can go now.
    FreeLibrary(h);
    return r;
}

// Gives the printer the working devmode as its default if it has none. FALSE also covers the
// normal case that a default already exists.
BOOL Udc_SetDefaultDevModeIfNone(HANDLE hPrinter, PSELFDMODE pWorking) {
    if (!hPrinter || !pWorking) {
        return FALSE;
    }
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    // Level 8, the printer's global default devmode, exists from Windows 2000 (version 5) on;
    // older systems take the whole level 2 record.
    DWORD dwLevel = version.dwMajorVersion < 5 ? 2 : 8;
    DWORD cbNeeded = 0;
    // Called without a buffer to learn the size; this is expected to fail, so only cbNeeded is
    // tested.
    GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return FALSE;
    }
    LPBYTE pBuf = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (!pBuf) {
        return FALSE;
    }
    BOOL bSet = FALSE;
    if (GetPrinterW(hPrinter, dwLevel, pBuf, cbNeeded, &cbNeeded)) {
        LPDEVMODEW* ppdm = dwLevel == 8 ? &reinterpret_cast<PRINTER_INFO_8W*>(pBuf)->pDevMode
                                        : &reinterpret_cast<PRINTER_INFO_2W*>(pBuf)->pDevMode;
        // The pointer in the record is borrowed from the container for the call; the free below
        // releases the record alone.
        if (!*ppdm) {
            *ppdm = &pWorking->DrvDevMode.dmPublic;
            bSet = SetPrinterW(hPrinter, dwLevel, pBuf, 0);
        }
    }
    GlobalFree(pBuf);
    return bSet;
}

extern "C" {

// Without pInfo there is no sheet: lParam is then the document header itself and the request is
// served without a user interface. Otherwise the header comes from lParamInit on every call.
__declspec(dllexport) LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    if (!pInfo) {
        return Udc_DocumentPropertiesNoUi(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam));
    }
    auto* pHeader = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(pInfo->lParamInit);
    if (!pHeader) {
        return -1;
    }
    if (pInfo->Reason == PROPSHEETUI_REASON_INIT) {
        PUDCCONTEXT p = Udc_CreateContext(pHeader, nullptr);
        if (!Udc_CheckContext(p)) {
            return -1;
        }
        return PrepareSheets(p, pInfo, TRUE);
    }
    return LaterReason(pInfo, lParam, pHeader);
}

__declspec(dllexport) LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    if (!pInfo) {
        return -1;
    }
    auto* pHeader = reinterpret_cast<PDEVICEPROPERTYHEADER>(pInfo->lParamInit);
    if (!pHeader) {
        return -1;
    }
    if (pInfo->Reason == PROPSHEETUI_REASON_INIT) {
        PUDCCONTEXT p = Udc_CreateContext(nullptr, pHeader);
        if (p && pHeader->hPrinter) {
            Udc_SetDefaultDevModeIfNone(pHeader->hPrinter, p->pWorking);
        }
        WCHAR szName[MAX_PATH] = {};
        // The name behind the handle is preferred; the header's text serves only as a fallback and
        // must leave room for the terminator.
        if (!Udc_GetPrinterNameOfHandle(pHeader->hPrinter, szName) && pHeader->pszPrinterName &&
            lstrlenW(pHeader->pszPrinterName) < static_cast<int>(MAX_PATH)) {
            lstrcpyW(szName, pHeader->pszPrinterName);
        }
        // Makes up for an initialise event that has not run for this printer. The flag is set
        // afterwards, so later openings skip it.
        if (szName[0] && !Udc_IsInitializeDataSet(szName)) {
            _UduPrinterEventInitialize(szName);
            Udc_SetInitializeData(szName, TRUE);
        }
        // The context is checked only here, so the catch-up above runs even when no sheet can be
        // shown.
        if (!Udc_CheckContext(p)) {
            return -1;
        }
        return PrepareSheets(p, pInfo, FALSE);
    }
    return LaterReason(pInfo, lParam, nullptr);
}

__declspec(dllexport) BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.Flags = 0;
    header.hPrinter = hPrinter;
    header.pszPrinterName = nullptr;
    DWORD dwOne = 1;
    // Writing a value tests the caller's rights: if it fails, the sheets are told that permission
    // is missing.
    if (SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("Permission")), REG_DWORD,
                        reinterpret_cast<LPBYTE>(&dwOne), sizeof(dwOne)) != ERROR_SUCCESS) {
        header.Flags |= DPS_NOPERMISSION;
    }
    DWORD dwResult = 0;
    LONG r = Udc_CallCommonPropertySheetUI(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                                           &dwResult);
    // A negative return is an error of the service and a result of 0 is cancel, so TRUE needs both
    // to be passed.
    return r >= 0 && dwResult != 0;
}

} // extern "C"
