// The document events: what the UI core does around each step of a print job on the application's DC, and
// the render context copy and escapes through which it reaches the rendering core.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstring>

#include <drvdefaults.h>
#include <printerkey.h>

#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

// Routes each document event to its handler, and gives the handlers two ways to the rendering
// core: escapes and a fetched copy of the job context. DrvDocumentEvent passes the event number to
// Udc_HandleDocumentEvent, which selects by switch. STARTDOC checks and authenticates the job
// before a spooler identifier exists, so a refusal is kept as a flag in the rendering core;
// STARTDOCPOST reads it back, cancels the job, and moves or discards the kept credentials.
// STARTPAGE restores them on the first page and ENDPAGE draws the watermark. A changed context
// copy affects the job once it is sent back by an escape.
constexpr DWORD kOsNt4 = 102;

// Copies the bytes instead of casting the pointer, because an offset into the context block need
// not be aligned for T. The caller must keep dwOffset + sizeof(T) inside the block; nothing is
// checked here.
template <typename T> T ReadAt(const BYTE* p, DWORD dwOffset) {
    T v;
    memcpy(&v, p + dwOffset, sizeof(v));
    return v;
}

// The NT platform before Windows Vista.
BOOL IsNtBeforeVista() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    // GetVersionExW refuses a structure whose size is not set, hence the line above. A failed call
    // gives FALSE, as a newer platform does. Version 5.1 passes the test and 6.0 does not.
    return GetVersionExW(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion < 6;
}

// A printer record of the level, allocated with LocalAlloc (size first); null when either call fails.
BYTE* GetPrinterRecord(HANDLE hPrinter, DWORD dwLevel) {
    DWORD cbNeeded = 0;
    // Asks for the size: without a buffer the call fails, and what counts is cbNeeded. It stays 0
    // when the spooler cannot answer for this handle.
    GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return nullptr;
    }
    auto* p = static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded));
    // A record that grew between the two calls makes this one fail, and the caller then gets null
    // instead of a partial record. On success the caller owns the block and must release it with
    // LocalFree.
    if (p && !GetPrinterW(hPrinter, dwLevel, p, cbNeeded, &cbNeeded)) {
        LocalFree(p);
        p = nullptr;
    }
    return p;
}

// The first check that stops the job keeps the later ones from running, but the escapes after them
// are sent either way. bStopped ends up as the skip argument of the authentication, so a refused
// job brings up no credential dialog while its settings are still sent.
VOID OnStartDoc(HANDLE hPrinter, HDC hdc) {
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    BOOL bStopped = Udc_CheckJobMessages(hPrinter, hdc);
    if (!bStopped && Udc_CheckJobFormFile(hPrinter, hdc) == 0) {
        // The spooler job does not exist yet: the stop flag keeps its output from the printer, and
        // STARTDOCPOST cancels it by the identifier that event carries.
        Udc_Escape(hdc, PRIVESC_STOP_JOB_FORM);
        bStopped = TRUE;
    }
    if (!bStopped) {
        // No stop escape goes with this case: a job that creates a form continues, and TRUE here
        // just makes the authentication below be skipped.
        bStopped = Udc_IsCreateFormJob(hPrinter, hdc);
    }
    Udc_SendClearDeviceAuth(hPrinter, hdc);
    Udc_SendCopyProtectOff(hPrinter, hdc);
    Udc_SendJobId(hPrinter, hdc);
    Udc_NotifyBidiPrint(hPrinter, hdc);
    Udc_SendJobDate(hPrinter, hdc);
    Udc_StartDocAuthentication(hPrinter, hdc, pCmnDc, bStopped);
}

// The first page of a played-back job needs its credentials when the job asks for authentication.
BOOL NeedsAuthentication(UdcJobContext& ctx) {
    const DEVOPTITEM* pTable = Udc_GetDevOptItemTable();
    const DEVOPTION* pDevOption = ctx.DevOption();
    BYTE nMethod = ctx.OemDev()->nOutputMethod;
    // Any state of user authentication other than DevUserAuthentic_Dis counts as wanting
    // credentials, while account track must be at its _Ena value. An output method of 3, 7, 8 or
    // 11 is enough by itself, so a job with both options off and nOutputMethod 7 still needs them.
    return !IsDeviceOptionSelected(pDevOption, pTable, "DevUserAuthentication", "DevUserAuthentic_Dis") ||
           IsDeviceOptionSelected(pDevOption, pTable, "DevAccountTrack", "DevAccountTrack_Ena") ||
           nMethod == 3 || nMethod == 7 || nMethod == 8 || nMethod == 11;
}

VOID OnStartPage(HANDLE hPrinter, HDC hdc) {
    {
        // The enclosing block releases this copy before the two calls after it;
        // Udc_IsJobFromOtherMachine, which the first of them can reach, fetches a copy of its own.
        UdcJobContext ctx;
        // No page started yet marks the first page. The restore must not run on later pages: it
        // deletes the kept key once used, so a second attempt would return -1 and could cancel a
        // job that is already printing.
        if (ctx.Fetch(hdc) && ctx.U32(PRIVESC_CTX_PAGES_STARTED) == 0) {
            if (Udc_RestoreJobAuth(hPrinter, hdc) != 1 && NeedsAuthentication(ctx)) {
                // Both means are needed: Udc_CancelPrintJob does nothing for an identifier of 0,
                // and then the stop flag in the rendering core still stands.
                Udc_Escape(hdc, PRIVESC_STOP_JOB);
                Udc_CancelPrintJob(hPrinter, ctx.LastJobId());
            }
            if (Udc_GetOsCode() == static_cast<INT>(kOsNt4)) {
                Udc_PushWatermark(hPrinter, hdc);
            }
            Udc_ResendJobMessagesOnFirstPage(hPrinter, hdc);
        }
    }
    Udc_SendClearDeviceAuth(hPrinter, hdc);
    Udc_HandOverFormFile(hPrinter, hdc);
}

VOID OnEndPage(HDC hdc) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc)) {
        return;
    }
    const OEMDEV* pOem = ctx.OemDev();
    if (!pOem->bWmk) {
        return;
    }
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    // nNup values 7, 8 and 9 are handled like bNup being clear: nNupKind becomes 0, and neither
    // the first-page test nor the exchange of extents below applies on their account.
    INT nNupKind = (pOem->bNup && pOem->nNup != 7 && pOem->nNup != 8 && pOem->nNup != 9) ? pOem->nNup : 0;
    BOOL bBooklet = (pOem->nDuplex == 3 || pOem->nDuplex == 4) && pCmnDc && pCmnDc->Feature.fgBookletPrint;
    // Two counters tell the first page. With nNup 2 the logical page count must be 1, so the
    // second logical page gives FALSE; for a plain job the count of pages already output must
    // still be 0.
    BOOL bFirst = (nNupKind != 0 || bBooklet) ? ctx.U16(PRIVESC_CTX_LOGICAL_PAGES) == 1
                                              : ctx.U32(PRIVESC_CTX_PAGES_OUTPUT) == 0;
    if (pOem->WmkInfo.bFstPg && !bFirst) {
        return;
    }
    DWORD dwOn = 1;
    // Opens a bracket that the last escape of this function closes. Once it has succeeded there
    // must be no early return, or the mode would stay on for what the application draws next.
    if (Udc_Escape(hdc, PRIVESC_SET_WM_GDI, sizeof(dwOn), &dwOn) <= 0) {
        return;
    }
    LONG cx = ctx.I32(PRIVESC_CTX_SURFACE_CX);
    LONG cy = ctx.I32(PRIVESC_CTX_SURFACE_CY);
    // For these layouts the watermark is laid out on the surface turned by a quarter: extents of
    // 4960 by 7016 are passed on as 7016 by 4960.
    if (nNupKind == 1 || nNupKind == 3 || bBooklet) {
        LONG t = cx;
        cx = cy;
        cy = t;
    }
    Udc_Escape(hdc, PRIVESC_BEGIN_WM_DRAW);
    Udc_DrawWatermark(hdc, pOem, cx, cy);
    Udc_Escape(hdc, PRIVESC_END_WM_DRAW);
    DWORD dwOff = 0;
    Udc_Escape(hdc, PRIVESC_SET_WM_GDI, sizeof(dwOff), &dwOff);
}

VOID OnStartDocPost(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn) {
    DWORD dwJobId = 0;
    // The event carries the new spooler job identifier as a DWORD; it is copied out because pvIn
    // need not be aligned. A null or shorter buffer leaves 0, which Udc_CancelPrintJob and
    // Udc_BindJobAuth both take as no job.
    if (pvIn && cbIn >= sizeof(DWORD)) {
        memcpy(&dwJobId, pvIn, sizeof(dwJobId));
    }
    // There is no return after the cancel, because the kept credentials must still be dealt with:
    // a job stopped under both query codes is cancelled here and has its pending key deleted
    // below.
    if (Udc_IsJobStopped(hdc, PRIVESC_QUERY_STOP)) {
        Udc_CancelPrintJob(hPrinter, dwJobId);
    }
    if (Udc_IsJobStopped(hdc, PRIVESC_QUERY_STOP_PAGE)) {
        Udc_DiscardJobAuth(hPrinter, hdc);
        return;
    }
    // STARTDOC saved the credentials under a pending name, as this identifier did not exist then.
    // The first page looks for them under the identifier, so the move has to be done at this
    // event.
    Udc_BindJobAuth(hPrinter, hdc, dwJobId);
    Udc_CreateJobFormFile(hPrinter, hdc, dwJobId);
}

} // namespace

// ---- The render context copy -----------------------------------------------------------------------------

UdcJobContext::~UdcJobContext() {
    if (m_pBlock) {
        LocalFree(m_pBlock);
    }
}

// Can be called again on one object: the block is reused and filled anew. A failure drops it, so
// m_pBlock is either null or holds a context that was really delivered, which is what U32, U16 and
// JobIdText test for.
BOOL UdcJobContext::Fetch(HDC hdc) {
    if (!m_pBlock) {
        m_pBlock = static_cast<BYTE*>(LocalAlloc(LPTR, PRIVESC_CONTEXT_SIZE));
        if (!m_pBlock) {
            return FALSE;
        }
    }
    if (Udc_Escape(hdc, PRIVESC_GET_CONTEXT, 0, nullptr, PRIVESC_CONTEXT_SIZE, m_pBlock) <= 0) {
        LocalFree(m_pBlock);
        m_pBlock = nullptr;
        return FALSE;
    }
    return TRUE;
}

// 0 can mean a stored zero or no block at all. A caller for which zero has a meaning must check
// Fetch first, as OnStartPage does before it takes 0 for the first page.
DWORD UdcJobContext::U32(DWORD dwOffset) const {
    return m_pBlock ? ReadAt<DWORD>(m_pBlock, dwOffset) : 0;
}

WORD UdcJobContext::U16(DWORD dwOffset) const {
    return m_pBlock ? ReadAt<WORD>(m_pBlock, dwOffset) : 0;
}

VOID UdcJobContext::JobIdText(CHAR szText[PRIVESC_JOB_ID_SIZE]) const {
    // Clearing the whole buffer and then copying one byte less than its size leaves a terminator
    // even when the identifier fills its field. Without a context the text is empty.
    ZeroMemory(szText, PRIVESC_JOB_ID_SIZE);
    if (m_pBlock) {
        memcpy(szText, m_pBlock + PRIVESC_CTX_JOB_ID_TEXT, PRIVESC_JOB_ID_SIZE - 1);
    }
}

// The result follows ExtEscape: above zero is success, zero an escape that is not supported and
// below zero an error. Callers therefore compare with zero by order; a test for nonzero would take
// an error for success.
INT Udc_Escape(HDC hdc, DWORD dwCode, DWORD cbIn, const VOID* pvIn, DWORD cbOut, VOID* pvOut) {
    return ExtEscape(hdc, static_cast<int>(dwCode), static_cast<int>(cbIn), static_cast<LPCSTR>(pvIn),
                     static_cast<int>(cbOut), static_cast<LPSTR>(pvOut));
}

BOOL Udc_IsJobStopped(HDC hdc, DWORD dwQueryCode) {
    DWORD dwFlag = 0;
    // A query that the rendering core does not answer counts as not stopped, so the job goes on.
    return Udc_Escape(hdc, dwQueryCode, 0, nullptr, sizeof(dwFlag), &dwFlag) > 0 && dwFlag != 0;
}

// ---- The steps shared by several events ------------------------------------------------------------------

VOID Udc_CancelPrintJob(HANDLE hPrinter, DWORD dwJobId) {
    if (dwJobId == 0) {
        return; // no job of this DC is known: cancel nothing rather than another job
    }
    // Level 4 supplies the printer's name, from which a second handle is opened. The cancel goes
    // through that handle, which is closed here, while hPrinter stays with the caller.
    BYTE* pInfo = GetPrinterRecord(hPrinter, 4);
    if (!pInfo) {
        return;
    }
    auto* p4 = reinterpret_cast<PRINTER_INFO_4W*>(pInfo);
    HANDLE hOwn = nullptr;
    if (p4->pPrinterName && OpenPrinterW(p4->pPrinterName, &hOwn, nullptr)) {
        SetJobW(hOwn, dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
        ClosePrinter(hOwn);
    }
    LocalFree(pInfo);
}

// A printer counts as remote when the machine's Printers key has no entry for its name.
// ERROR_FILE_NOT_FOUND alone proves that; denied access, another error or an unreadable name gives
// FALSE.
BOOL Udc_IsRemotePrinter(HANDLE hPrinter) {
    WCHAR szName[PRINTERKEY_NAME_CHARS] = {};
    if (!Cmn_GetPrinterName(hPrinter, szName, PRINTERKEY_NAME_CHARS)) {
        return FALSE;
    }
    // The backslashes after the leading ones become commas, as the printers key names connections.
    INT i = 0;
    // Traced with \\srv\laser: the loop stops at the s, index 2, and the next one turns the
    // remaining backslash into a comma, giving \\srv,laser with the leading pair kept. A local
    // name such as laser is unchanged.
    while (szName[i] == u'\\') {
        ++i;
    }
    for (; szName[i]; ++i) {
        if (szName[i] == u'\\') {
            szName[i] = u',';
        }
    }
    WCHAR szKey[PRINTERKEY_PATH_CHARS] = {};
    wsprintfW(szKey, TEXT("System\\CurrentControlSet\\Control\\Print\\Printers\\%s"), szName);
    HKEY hKey = nullptr;
    LONG lResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hKey);
    if (lResult == ERROR_SUCCESS) {
        RegCloseKey(hKey);
        return FALSE;
    }
    return lResult == ERROR_FILE_NOT_FOUND;
}

// Compares the machine recorded in the spooler job with the printer's server, or with this
// computer when the printer has no server name. Whatever cannot be found out, from the context to
// the job record, gives FALSE.
BOOL Udc_IsJobFromOtherMachine(HANDLE hPrinter, HDC hdc) {
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc)) {
        return FALSE;
    }
    BYTE* pInfo = GetPrinterRecord(hPrinter, 4);
    if (!pInfo) {
        return FALSE;
    }
    BOOL bOther = FALSE;
    DWORD cbNeeded = 0;
    DWORD dwJobId = ctx.JobId();
    GetJobW(hPrinter, dwJobId, 1, nullptr, 0, &cbNeeded);
    // cbNeeded stays 0 when the spooler has no record to give; pJob is then null and the
    // comparison is passed over.
    auto* pJob = cbNeeded ? static_cast<BYTE*>(LocalAlloc(LPTR, cbNeeded)) : nullptr;
    if (pJob && GetJobW(hPrinter, dwJobId, 1, pJob, cbNeeded, &cbNeeded)) {
        LPCWSTR pszMachine = reinterpret_cast<JOB_INFO_1W*>(pJob)->pMachineName;
        // Leading backslashes are skipped on this name and on the server name below, so that \\PC1
        // and PC1 compare equal.
        while (pszMachine && *pszMachine == u'\\') {
            ++pszMachine;
        }
        if (pszMachine && *pszMachine) {
            LPCWSTR pszServer = reinterpret_cast<PRINTER_INFO_4W*>(pInfo)->pServerName;
            WCHAR szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
            DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
            if (pszServer) {
                while (*pszServer == u'\\') {
                    ++pszServer;
                }
                bOther = lstrcmpW(pszMachine, pszServer) != 0;
            } else if (GetComputerNameW(szComputer, &cch)) {
                bOther = lstrcmpW(pszMachine, szComputer) != 0;
            }
        }
    }
    if (pJob) {
        LocalFree(pJob);
    }
    LocalFree(pInfo);
    return bOther;
}

VOID Udc_SendClearDeviceAuth(HANDLE hPrinter, HDC hdc) {
    // The version test stands first, so that on Windows Vista and later neither the registry nor
    // the spooler is asked.
    if (IsNtBeforeVista() && (Udc_IsRemotePrinter(hPrinter) || Udc_IsJobFromOtherMachine(hPrinter, hdc))) {
        Udc_Escape(hdc, PRIVESC_CLEAR_DEVICE_AUTH);
    }
}

VOID Udc_SendCopyProtectOff(HANDLE hPrinter, HDC hdc) {
    const CMNDCDATA* pCmnDc = Udc_GetCmnDcData();
    if (!pCmnDc || pCmnDc->Feature.nCopyProtect != 2 || !pCmnDc->Feature.fgEMFSpool || !IsNtBeforeVista() ||
        !(Udc_IsRemotePrinter(hPrinter) || Udc_IsJobFromOtherMachine(hPrinter, hdc))) {
        return;
    }
    UdcJobContext ctx;
    if (!ctx.Fetch(hdc)) {
        return;
    }
    POEMDEV pOem = ctx.OemDev();
    if (ctx.DevOption()->nEmfSpool && pOem->bCopyProtect && pOem->nCSE_CopyProtectOp == 2) {
        pOem->bCopyProtect = 0;
        // Clearing the field in the fetched copy changes nothing for the job by itself; the whole
        // record has to be sent back.
        Udc_Escape(hdc, PRIVESC_SET_COPY_PROTECT, sizeof(OEMDEV), pOem);
    }
}

BOOL Udc_IsCreateFormSettings(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev) {
    if (!pCmnDc || !pOemDev) {
        return FALSE;
    }
    // nOverlay_DlgType decides which field counts: type 1 looks at bCreateForm, type 2 at the
    // switch values 1 and 4, and another type gives FALSE. A set bCreateForm is thus ignored under
    // type 2.
    return (pCmnDc->Feature.nOverlay_DlgType == 1 && pOemDev->bCreateForm) ||
           (pCmnDc->Feature.nOverlay_DlgType == 2 &&
            (pOemDev->nOverlay_Switch_op == 1 || pOemDev->nOverlay_Switch_op == 4));
}

BOOL Udc_IsCreateFormJob(HANDLE hPrinter, HDC hdc) {
    UNREFERENCED_PARAMETER(hPrinter);
    UdcJobContext ctx;
    // Reads the settings from the running job's context. If that cannot be fetched the answer is
    // FALSE, and OnStartDoc goes on to authenticate the job.
    return ctx.Fetch(hdc) && Udc_IsCreateFormSettings(Udc_GetCmnDcData(), ctx.OemDev());
}

// ---- The events ------------------------------------------------------------------------------------------

VOID Udc_HandleDocumentEvent(HANDLE hPrinter, HDC hdc, INT nEvent, ULONG cbIn, PVOID pvIn) {
    // Gives no result back: a handler that wants the job stopped has to use an escape or the
    // spooler, because DrvDocumentEvent reports success after this call.
    switch (nEvent) {
    case DOCUMENTEVENT_RESETDCPRE:
        Udc_ResendJobMessagesOnReset(hPrinter, hdc, cbIn, pvIn);
        break;
    case DOCUMENTEVENT_RESETDCPOST:
        if (Udc_GetOsCode() == static_cast<INT>(kOsNt4)) {
            Udc_PushWatermark(hPrinter, hdc);
        }
        break;
    case DOCUMENTEVENT_STARTDOC:
        OnStartDoc(hPrinter, hdc);
        break;
    case DOCUMENTEVENT_STARTPAGE:
        OnStartPage(hPrinter, hdc);
        break;
    case DOCUMENTEVENT_ENDPAGE:
        OnEndPage(hdc);
        break;
    case DOCUMENTEVENT_ENDDOC:
        Udc_CheckBlankPages(hPrinter, hdc);
        break;
    case DOCUMENTEVENT_ENDDOCPOST:
        Udc_Escape(hdc, PRIVESC_FREE_MESSAGES);
        break;
    case DOCUMENTEVENT_STARTDOCPOST:
        OnStartDocPost(hPrinter, hdc, cbIn, pvIn);
        break;
    default:
        break; // CREATEDCPRE, CREATEDCPOST, ABORTDOC, DELETEDC, ESCAPE, QUERYFILTER and later ones
    }
}

extern "C" __declspec(dllexport) INT WINAPI
    DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    // The high word of iEsc can carry flags such as DOCUMENTEVENT_SPOOLED; left in place, they
    // would keep the number from matching its case.
    INT nEvent = LOWORD(static_cast<DWORD>(iEsc));
    // Every job's settings go through the UI procedure library: a DC without it would print the job with
    // the settings it holds lost, so no DC is made, and the module that cannot be loaded is named.
    if (nEvent == DOCUMENTEVENT_CREATEDCPRE) {
        // Clears an error left from earlier, so that a nonzero value read after the failed load
        // belongs to that load. If it is still zero, ERROR_MOD_NOT_FOUND stands in for it.
        SetLastError(ERROR_SUCCESS);
        if (!Udc_LoadUiProcDll()) {
            DWORD dwError = GetLastError();
            WCHAR szPath[MAX_PATH] = {};
            WCHAR szLine[MAX_PATH + 64] = {};
            Udc_MakeSiblingPath(TEXT("WDRX7T_U.DLL"), szPath, MAX_PATH);
            wsprintfW(szLine, TEXT("WDRX7T_C: the UI procedure library %s cannot be loaded (error %u)\n"),
                      szPath, dwError ? dwError : ERROR_MOD_NOT_FOUND);
            OutputDebugStringW(szLine);
            // Set last, because the calls that build and print the message can change the thread's
            // last error.
            SetLastError(dwError ? dwError : ERROR_MOD_NOT_FOUND);
            return DOCUMENTEVENT_FAILURE;
        }
    }
    Udc_HandleDocumentEvent(hPrinter, hdc, nEvent, cbIn, pvIn);
    // This event's output is a pointer, so the buffer is measured against a pointer's size. Left
    // unwritten, it would hand the caller whatever it held before.
    if (nEvent == DOCUMENTEVENT_CREATEDCPRE && pvOut && cbOut >= sizeof(PDEVMODEW)) {
        PDEVMODEW pNone = nullptr;
        memcpy(pvOut, &pNone, sizeof(pNone)); // no replacement DEVMODE
    }
    return DOCUMENTEVENT_SUCCESS;
}
