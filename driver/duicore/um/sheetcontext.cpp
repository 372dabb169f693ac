// The context of one opening of the document or device property sheets: made in a heap of its own, checked
// before every use and destroyed with that heap.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <mutex>
#include <set>

#include <authcomm.h>
#include <cmndcdata.h>
#include <printerkey.h>
#include <uidata.h>

#include "udcdmode.h"
#include "udcmodule.h"
#include "udcprinter.h"
#include "udcsheet.h"

namespace {

// The contexts alive in this process: a value handed back by the service is read only when it is one of
// them.
std::mutex& LiveLock() {
    // A function-local static is built on the first call, so the lock is ready whatever the order
    // in which modules initialise their globals.
    static std::mutex m;
    return m;
}
std::set<const VOID*>& Live() {
    // Holds addresses only and owns nothing. Udc_CreateContext, Udc_CheckContext and
    // Udc_DestroyContext each take LiveLock around their access, and new users must do the same.
    static std::set<const VOID*> s;
    return s;
}

template <typename T> T Export(LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetUiProcExport(pszName)));
}
template <typename T> T ComEntry(UDCCOMENTRY nEntry) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(Udc_GetComEntry(nEntry)));
}

LPBYTE Work(PUDCCONTEXT p) {
    return p->bySheetWork;
}
// The offset counts bytes into a plain byte area, so the value is copied out instead of read
// through a cast pointer; this works for any alignment. The caller keeps at + sizeof(T) inside the
// area.
template <typename T> T WorkGet(PUDCCONTEXT p, DWORD at) {
    T v{};
    CopyMemory(&v, Work(p) + at, sizeof(v));
    return v;
}
template <typename T> VOID WorkPut(PUDCCONTEXT p, DWORD at, T v) {
    CopyMemory(Work(p) + at, &v, sizeof(v));
}

// A wipe the optimiser keeps: the writes go through a volatile pointer.
VOID Wipe(VOID* p, SIZE_T cb) {
    volatile BYTE* q = static_cast<volatile BYTE*>(p);
    while (cb--) {
        *q++ = 0;
    }
}

// Each slot is cleared after its buffer is released, so a second call finds null and frees
// nothing. Call this before the work area is wiped, because the area holds the only pointers to
// these buffers.
VOID ReleaseWorkBuffers(PUDCCONTEXT p) {
    if (LPVOID pHf = WorkGet<LPVOID>(p, SHEETWORK_HEADERFOOTER)) {
        GlobalFree(pHf);
    }
    WorkPut<LPVOID>(p, SHEETWORK_HEADERFOOTER, nullptr);
    WorkPut<DWORD>(p, SHEETWORK_HEADERFOOTER_SIZE, 0);
    if (LPVOID pOvl = WorkGet<LPVOID>(p, SHEETWORK_OVERLAYLIST)) {
        GlobalFree(pOvl);
    }
    WorkPut<LPVOID>(p, SHEETWORK_OVERLAYLIST, nullptr);
    WorkPut<DWORD>(p, SHEETWORK_OVERLAYLIST_SIZE, 0);
    if (LPVOID pCom = WorkGet<LPVOID>(p, SHEETWORK_COMM_RECORD)) {
        // The record came from the library's create entry, so it goes back through the matching
        // delete entry and not through GlobalFree.
        if (auto pfnDelete = ComEntry<PFN_VXLKCom_Delete>(UDC_COM_DELETE)) {
            pfnDelete(pCom);
        }
    }
    WorkPut<LPVOID>(p, SHEETWORK_COMM_RECORD, nullptr);
}

// A zeroed buffer of the size an export of the UI procedure library names; null without the export, for a
// size of 0 or when the memory cannot be had.
LPVOID MakeBuffer(LPCSTR pszSizeExport, DWORD* pcb) {
    *pcb = 0;
    auto pfn = Export<PFN_VXLK_Sizeof>(pszSizeExport);
    DWORD cb = pfn ? pfn() : 0;
    LPVOID p = cb ? GlobalAlloc(GPTR, cb) : nullptr;
    // The size is reported only once the memory exists, so a null buffer is always paired with
    // size 0.
    if (p) {
        *pcb = cb;
    }
    return p;
}

// The caller's name when it is given and fits the context's field; empty otherwise.
BOOL TakeName(LPCWSTR pszName, LPWSTR pszField) {
    if (!pszName || !pszName[0]) {
        return FALSE;
    }
    // The terminator must lie within the first MAX_PATH (260) characters: a name of 259 is copied
    // with its NUL as 260 characters, while one of 260 is refused. On refusal the field is not
    // touched, so it is empty only because the context starts zeroed.
    for (DWORD i = 0; i < MAX_PATH; ++i) {
        if (!pszName[i]) {
            CopyMemory(pszField, pszName, (i + 1) * sizeof(WCHAR));
            return TRUE;
        }
    }
    return FALSE;
}

// The explorer of the Windows directory is the calling process.
BOOL IsSystemExplorer() {
    WCHAR szProcess[MAX_PATH] = {};
    WCHAR szExpected[MAX_PATH] = {};
    DWORD cch = GetModuleFileNameW(nullptr, szProcess, MAX_PATH);
    // The 14 characters held back are the 13 of "\explorer.exe" plus the NUL. A return value at or
    // above the given size means the path did not fit, which the next test treats as failure.
    UINT cchWin = GetWindowsDirectoryW(szExpected, MAX_PATH - 14);
    if (cch == 0 || cch >= MAX_PATH || cchWin == 0 || cchWin >= MAX_PATH - 14) {
        return FALSE;
    }
    lstrcatW(szExpected, TEXT("\\explorer.exe"));
    return lstrcmpiW(szProcess, szExpected) == 0;
}

// The kind-3 entry of the stored-settings flag table: the printing preferences of the system's explorer on
// the 5.0 system are the user's defaults. No other entry of the table exists in this driver.
constexpr BOOL kExplorerPrefsAreUserDefaults = TRUE;

} // namespace

BOOL Udc_GetPrinterNameOfHandle(HANDLE hPrinter, LPWSTR pszField) {
    if (!hPrinter) {
        return FALSE;
    }
    DWORD cbNeeded = 0;
    // This call passes no buffer and only asks for the size, so its result is ignored and cbNeeded
    // alone decides.
    GetPrinterW(hPrinter, 1, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return FALSE;
    }
    auto* pInfo = static_cast<PRINTER_INFO_1W*>(GlobalAlloc(GPTR, cbNeeded));
    if (!pInfo) {
        return FALSE;
    }
    // pName points into the same block as the structure, so the name is copied out before the
    // block is freed, and is read only if GetPrinterW succeeded.
    BOOL bOk = GetPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(pInfo), cbNeeded, &cbNeeded) &&
               TakeName(pInfo->pName, pszField);
    GlobalFree(pInfo);
    return bOk;
}

// The address is looked up in the live set before anything is read through it. The order matters:
// a destroyed context's heap is gone, and reading its marks could fault.
BOOL Udc_CheckContext(const VOID* pContext) {
    if (!pContext) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(LiveLock());
        if (!Live().count(pContext)) {
            return FALSE;
        }
    }
    auto* p = static_cast<const UDCCONTEXT*>(pContext);
    return p->pSelf == p && p->pSelfEnd == p && p->cbSize == UDCCONTEXT_SIZE;
}

// Returns the sheet state to its start. UDC_SHEETWORK_RELEASE frees the old buffers first,
// UDC_SHEETWORK_MAKE allocates new ones at the end, and other values do neither. The page list
// must already be built, and whatever belongs in bySheetWork must be written after this call,
// since it is wiped here.
VOID Udc_ResetSheetWork(PUDCCONTEXT p, LPCWSTR pszPrinterName, DWORD dwSheetMode, INT nAction) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (!p) {
        return;
    }
    // The wipe below erases the buffer pointers too, so they must be freed before it.
    if (nAction == UDC_SHEETWORK_RELEASE) {
        ReleaseWorkBuffers(p);
    }
    p->wSheetArea = 0;
    ZeroMemory(&p->Scratch1, sizeof(p->Scratch1));
    ZeroMemory(&p->Scratch2, sizeof(p->Scratch2));
    ZeroMemory(p->byZero51896, sizeof(p->byZero51896));
    p->dwHostFlag = 0;
    p->bDefaultsSheet =
        dwSheetMode == UDCCTX_SHEET_MODE_USER_DEFAULT || dwSheetMode == UDCCTX_SHEET_MODE_PRINTER;
    p->dwZero51912 = 0;
    p->bChanged = 0;
    ZeroMemory(p->byZero51924, sizeof(p->byZero51924));
    Wipe(p->bySheetWork, sizeof(p->bySheetWork));
    // The My Tab flags follow the page list.
    BOOL bMyTab = FALSE;
    BOOL bOthers = FALSE;
    for (DWORD i = 0; i < p->cPages && i < UDCCONTEXT_MAX_PAGES; ++i) {
        DWORD id = p->aPages[i].dwTemplateId;
        if (id == 800) {
            bMyTab = TRUE;
        } else if (id == 100 || id == 101 || id == 112 || id == 190 || id == 105 || id == 187) {
            bOthers = TRUE;
        }
    }
    BOOL bDocument = dwSheetMode != UDCCTX_SHEET_MODE_PRINTER;
    WorkPut<DWORD>(p, SHEETWORK_MYTAB_SHOWN, bMyTab ? 1 : 0);
    // Only the listed ids count as other pages. Pages 800 and 100 give shown 1 and only 0; page
    // 800 alone gives 1 and 1 on a document sheet, but 1 and 0 on the printer sheet.
    WorkPut<DWORD>(p, SHEETWORK_MYTAB_ONLY, bDocument && bMyTab && !bOthers ? 1 : 0);
    if (nAction != UDC_SHEETWORK_MAKE) {
        return;
    }
    DWORD cb = 0;
    LPVOID pHf = MakeBuffer("VXLK_Sizeof_HeaderFooter", &cb);
    WorkPut<DWORD>(p, SHEETWORK_HEADERFOOTER_SIZE, cb);
    WorkPut<LPVOID>(p, SHEETWORK_HEADERFOOTER, pHf);
    LPVOID pOvl = MakeBuffer("VXLK_Sizeof_OverlayList", &cb);
    WorkPut<DWORD>(p, SHEETWORK_OVERLAYLIST_SIZE, cb);
    WorkPut<LPVOID>(p, SHEETWORK_OVERLAYLIST, pOvl);
    auto pfnCreate = ComEntry<PFN_VXLKCom_Create>(UDC_COM_CREATE);
    WorkPut<LPVOID>(p, SHEETWORK_COMM_RECORD, pfnCreate ? pfnCreate() : nullptr);
}

// The document header wins when both are given, and then only its size is checked. Returns null on
// failure with nothing left allocated; otherwise the caller ends the context with
// Udc_DestroyContext.
PUDCCONTEXT Udc_CreateContext(PDOCUMENTPROPERTYHEADER pDoc, PDEVICEPROPERTYHEADER pDev) {
    if (!pDoc && !pDev) {
        return nullptr;
    }
    if ((pDoc && pDoc->cbSize < sizeof(DOCUMENTPROPERTYHEADER)) ||
        (!pDoc && pDev->cbSize < sizeof(DEVICEPROPERTYHEADER))) {
        return nullptr;
    }
    // A maximum size of 0 makes the heap growable. The context itself lives in it, so destroying
    // the heap frees the context as well.
    HANDLE hHeap = HeapCreate(0, UDCCONTEXT_SIZE, 0);
    if (!hHeap) {
        return nullptr;
    }
    auto* p = static_cast<PUDCCONTEXT>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(UDCCONTEXT)));
    if (!p) {
        HeapDestroy(hHeap);
        return nullptr;
    }
    ZeroMemory(p, sizeof(*p));
    p->pSelf = p;
    p->pSelfEnd = p;
    p->cbSize = UDCCONTEXT_SIZE;
    p->hHeap = hHeap;
    // These point into the context itself, so a byte copy of it elsewhere would still refer to
    // this one.
    p->pWorking = &p->Working;
    p->pInitial = &p->Initial;
    if (pDoc) {
        p->hPrinter = pDoc->hPrinter;
        if (!TakeName(pDoc->pszPrinterName, p->szPrinterName)) {
            Udc_GetPrinterNameOfHandle(pDoc->hPrinter, p->szPrinterName);
        }
        DWORD fMode = pDoc->fMode;
        // DM_ADVANCED is tested first, so it wins when DM_USER_DEFAULT is set too.
        p->dwSheetMode = (fMode & DM_ADVANCED)       ? UDCCTX_SHEET_MODE_ADVANCED
                         : (fMode & DM_USER_DEFAULT) ? UDCCTX_SHEET_MODE_USER_DEFAULT
                                                     : UDCCTX_SHEET_MODE_DOCUMENT;
        // Only a plain document sheet is promoted, and only when input and output are the same
        // non-null DEVMODE with cbOut 0. The process path is compared last, after the cheaper
        // tests have passed.
        if (p->dwSheetMode == UDCCTX_SHEET_MODE_DOCUMENT && Udc_GetOsCode() == 103 &&
            kExplorerPrefsAreUserDefaults && pDoc->pdmIn && pDoc->pdmIn == pDoc->pdmOut && pDoc->cbOut == 0 &&
            IsSystemExplorer()) {
            p->dwSheetMode = UDCCTX_SHEET_MODE_USER_DEFAULT;
        }
        p->bWritable = (fMode & DM_NOPERMISSION) ? 0 : 1;
        p->fMode = fMode;
    } else {
        p->hPrinter = pDev->hPrinter;
        if (!TakeName(pDev->pszPrinterName, p->szPrinterName)) {
            Cmn_GetPrinterName(pDev->hPrinter, p->szPrinterName, MAX_PATH);
            p->szPrinterName[MAX_PATH - 1] = 0;
        }
        p->dwSheetMode = UDCCTX_SHEET_MODE_PRINTER;
        p->bWritable = (pDev->Flags & DPS_NOPERMISSION) ? 0 : 1;
        p->fMode = 0;
    }
    p->wKind = p->dwSheetMode == UDCCTX_SHEET_MODE_PRINTER ? UDCCTX_KIND_DEVICE : UDCCTX_KIND_DOCUMENT;
    const DEVMODEW* pdmIn = pDoc ? pDoc->pdmIn : nullptr;
    // A device sheet never has an input DEVMODE, so it asks for 0x1000 alone; a document sheet
    // with one asks for 0x1008.
    DWORD dwFlags = pdmIn ? (UDC_CDM_COPY_CONTAINER | UDC_CDM_USE_INPUT) : UDC_CDM_COPY_CONTAINER;
    if (Udc_ConvertDMode(&p->Working, pdmIn, p->hPrinter, p->szPrinterName, dwFlags) == 0) {
        HeapDestroy(hHeap);
        return nullptr;
    }
    // Taken before the page list is built, so Initial keeps the settings exactly as the conversion
    // delivered them.
    CopyMemory(&p->Initial, &p->Working, sizeof(p->Initial));
    {
        // Registered after the last failure return, so no failed creation leaves a dead address in
        // the set.
        std::lock_guard<std::mutex> lock(LiveLock());
        Live().insert(p);
    }
    Udc_BuildPageList(p, p->szPrinterName, p->dwSheetMode);
    if (p->cPages > UDCCONTEXT_MAX_PAGES) {
        p->cPages = UDCCONTEXT_MAX_PAGES;
    }
    // Runs after the page list, which decides the My Tab flags, and before the Excel value is
    // stored, which the wipe would erase.
    Udc_ResetSheetWork(p, p->szPrinterName, p->dwSheetMode, UDC_SHEETWORK_MAKE);
    PCMNDCDATA pCmnDc = Udc_GetCmnDcData();
    DWORD dwExcel = 0;
    if (Udc_ReadExcelJobCtrl(p->hPrinter, &dwExcel, Udc_GetVendorName(), pCmnDc)) {
        WorkPut<DWORD>(p, SHEETWORK_EXCEL_JOBCTRL, dwExcel);
    } else {
        // Without a stored value the common data's default is used, or 1 without common data, and
        // written back for the printer.
        dwExcel = pCmnDc ? static_cast<DWORD>(pCmnDc->nExcelJobCtrl) : 1;
        WorkPut<DWORD>(p, SHEETWORK_EXCEL_JOBCTRL, dwExcel);
        Udc_SetExcelJobCtrl(p->hPrinter, dwExcel, Udc_GetVendorName());
    }
    if (p->szHelpFile[0]) {
        WCHAR szDir[MAX_PATH] = {};
        if (Udc_GetPrinterInfo(p->hPrinter, p->szPrinterName, szDir, sizeof(szDir), 100)) {
            int cchDir = lstrlenW(szDir);
            int cchName = lstrlenW(p->szHelpFile);
            // The sum must stay below 260 to leave room for the NUL: a directory of 240 and a name
            // of 18 make 259 and fit, while a name of 19 leaves the path unset.
            if (cchDir + 1 + cchName < static_cast<int>(MAX_PATH)) {
                lstrcpyW(p->szHelpPath, szDir);
                lstrcatW(p->szHelpPath, TEXT("\\"));
                lstrcatW(p->szHelpPath, p->szHelpFile);
            }
        }
    } else {
        Udc_GetPrinterInfo(p->hPrinter, p->szPrinterName, p->szHelpPath, sizeof(p->szHelpPath), 110);
    }
    return p;
}

// Null, an unknown address or an already destroyed context is ignored, so a repeated call does
// nothing.
VOID Udc_DestroyContext(PUDCCONTEXT p) {
    if (!Udc_CheckContext(p)) {
        return;
    }
    {
        // Removed before anything is freed, so from here on Udc_CheckContext refuses this address.
        std::lock_guard<std::mutex> lock(LiveLock());
        Live().erase(p);
    }
    // These buffers lie outside the context's heap, so HeapDestroy would not free them.
    ReleaseWorkBuffers(p);
    // The clear-text password copies end with the sheet.
    Wipe(p->bySheetWork + SHEETWORK_PASSWORD,
         SHEETWORK_PASSWORD_W + 2 * SHEETWORK_PASSWORD_W_CHARS - SHEETWORK_PASSWORD);
    HANDLE hHeap = p->hHeap;
    p->pSelf = nullptr;
    p->pSelfEnd = nullptr;
    // This frees the context too; p must not be used afterwards.
    HeapDestroy(hHeap);
}
