// Constraint engine: DoConstraints, the one entry of the pages into the engine, with its evaluation context,
// the per-call lookup cache, the guard that keeps evaluations from overlapping, and the host tests.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include "../devmode/devmode.h"
#include "../framework/uidispstr.h"
#include "../framework/uirights.h"
#include "../framework/uisheetwork.h"
#include "../printer/custpaperlists.h"
#include "../framework/uisheet.h"
#include "../framework/uitext.h"
#include "../startup/uniglobals.h"
#include "cstbind.h"
#include "cstentry.h"
#include "cstpasses.h"

namespace {

// One evaluation at a time in the process: the context, the cache pointer, the item table's per-row fields
// and the option marks are shared. The lock is recursive, so that a message box pumping messages into the
// same dialog on this thread runs its own evaluation.
struct EngineLock {
    CRITICAL_SECTION cs;
    LONG nState = 0; // 0 not made, 1 being made, 2 ready
    ~EngineLock() {
        if (nState == 2)
            DeleteCriticalSection(&cs);
    }
};
EngineLock s_Lock;

void EnsureLock(void) {
    if (InterlockedCompareExchange(&s_Lock.nState, 1, 0) == 0) {
        InitializeCriticalSection(&s_Lock.cs);
        InterlockedExchange(&s_Lock.nState, 2);
    }
    while (s_Lock.nState != 2)
        Sleep(0);
}

INT s_nCacheFailures = 0;
LONG s_nEvaluations = 0;

// The sheet of the evaluation under way: a message box pumps messages, and another evaluation on this thread
// may bind the item table to another sheet meanwhile; the engine binds its own sheet again after each box.
struct BoundSheet {
    HWND hDlg;
    DWORD dwCtrlId;
    const CSTSHEETSTATE* pState;
};
BoundSheet s_Bound = {};

void BindSheet(HWND hDlg, DWORD dwCtrlId, const CSTSHEETSTATE* pState) {
    CSTSHEET* s = Cst_GetSheet();
    CSTCONTEXT* c = Cst_GetContext();
    s->pOemDev = pState->pOemDev;
    s->pDevOption = pState->pDevOption;
    s->dwDialogId = pState->dwDialogId;
    s->pdwFlags = pState->pdwFlags;
    c->nPaperListsReady = pState->nPaperListsReady;
    c->pFixSettings = pState->pFixSettings;
    Cst_BindItemFields(hDlg, dwCtrlId, Cst_GetEvalItemTable(), pState->pOemDev, pState->pDevOption,
                       pState->pSheetWork, GetDevOptItemTable());
}

} // namespace

void Cst_EnterEngine(void) {
    EnsureLock();
    EnterCriticalSection(&s_Lock.cs);
}

void Cst_LeaveEngine(void) {
    LeaveCriticalSection(&s_Lock.cs);
}

void Cst_FailCacheAllocations(INT n) {
    s_nCacheFailures = n;
}

LONG Cst_GetEvaluationCount(void) {
    return InterlockedCompareExchange(&s_nEvaluations, 0, 0);
}

CSTCACHESLOT* Cst_AllocLookupCache(HGLOBAL* phCache) {
    *phCache = NULL;
    if (s_nCacheFailures > 0) {
        s_nCacheFailures--;
        return NULL;
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, CST_CACHE_BYTES);
    if (h == NULL)
        return NULL;
    CSTCACHESLOT* p = (CSTCACHESLOT*)GlobalLock(h);
    if (p == NULL) {
        GlobalFree(h);
        return NULL;
    }
    *phCache = h; // zero-filled by GMEM_ZEROINIT
    return p;
}

void Cst_FreeLookupCache(HGLOBAL hCache) {
    if (hCache != NULL) {
        GlobalUnlock(hCache);
        GlobalFree(hCache);
    }
}

// The sheet context in the dialog's DWLP_USER slot. A dialog that carries none is not a page of a sheet:
// the zeroed fallback context would let the rules force values into settings that are not there, so the
// engine takes no sheet and evaluates nothing (result 0).
LPCPROPSHEETPAGEW Cst_GetSheetContext(HWND hDlg) {
    if (hDlg == NULL || GetWindowLongPtrW(hDlg, DWLP_USER) == 0)
        return NULL;
    return UiGetSheetContext(hDlg);
}

// The dialog's window identifier, the template id the item rows list as dialog ids.
DWORD Cst_GetDialogId(HWND hDlg) {
    return hDlg != NULL ? (DWORD)GetWindowLongPtrW(hDlg, GWLP_ID) : 0u;
}

// The host's common items of a plug-in document sheet follow the private settings, each with its public
// field; an entry that cannot be found leaves its item as it is.
void EasySet_SyncCommonItems(LPCPROPSHEETPAGEW pSheet) {
    if (pSheet == NULL || UiIsCoreSheet(pSheet))
        return;
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (p == NULL)
        return;
    PDEVMODEW pPub = UiGetPublicDevmode(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Form name: the last option for a user size, else the sheet's paper-size entry by its name.
    if (p->nPaperSize == 256) {
        UiSetOptItemSelLast(pSheet, DMPUB_FORMNAME);
    } else {
        const PAPERLISTITEM* pList = CustPaper_GetPaperSizeList(pSheet);
        const INT n = CustPaper_GetPaperSizeCount(pSheet);
        for (INT i = 0; pList != NULL && i < n; i++) {
            if (static_cast<LONG>(pList[i].nPaperId) == p->nPaperSize) {
                WCHAR szName[ARRAYSIZE(pList[i].szName) + 1] = {};
                memcpy(szName, pList[i].szName, sizeof(pList[i].szName));
                UiSetOptItemSelByData(pSheet, DMPUB_FORMNAME, szName);
                break;
            }
        }
    }
    if (pPub != NULL)
        pPub->dmPaperSize = p->nPaperSize;
    UiSetOptItemSelByData(
        pSheet, DMPUB_ORIENTATION,
        reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(p->nOrientation == 1 ? 64753 : 64754)));
    if (pPub != NULL)
        pPub->dmOrientation = p->nOrientation;
    for (const CMNDCCMDOPTION* m = pCmn != NULL ? pCmn->pMediaType : NULL; m != NULL && m->head.szKey[0];
         m++) {
        if (m->head.nId == p->nMediaType) {
            WCHAR szName[ARRAYSIZE(m->szDispName) + 1] = {};
            memcpy(szName, m->szDispName, sizeof(m->szDispName));
            UiSetOptItemSelByData(pSheet, DMPUB_MEDIATYPE, szName);
            if (pPub != NULL)
                pPub->dmMediaType = static_cast<DWORD>(p->nMediaType);
            break;
        }
    }
    for (const CMNDCINTRAY* t = pCmn != NULL ? pCmn->pInTray : NULL; t != NULL && t->head.szKey[0]; t++) {
        if (t->head.nId == p->nDefaultSource) {
            WCHAR szName[ARRAYSIZE(t->szDispName) + 1] = {};
            memcpy(szName, t->szDispName, sizeof(t->szDispName));
            UiSetOptItemSelByData(pSheet, DMPUB_DEFSOURCE, szName);
            break;
        }
    }
    if (pPub != NULL)
        pPub->dmDefaultSource = p->nDefaultSource;
    // Transparencies with interleaves need collated copies.
    if (p->nCopies >= 2 && p->bCollate == 0 && p->bOHP)
        p->bOHP = 0;
    UiSetOptItemSel(pSheet, DMPUB_COPIES_COLLATE, p->nCopies);
    UiSetOptItemChecked(pSheet, DMPUB_COPIES_COLLATE, p->bCollate);
    // N-up: the string of the table's entry of that value; one page when off.
    static const struct {
        LONG nValue;
        WORD wString;
    } kNupStrings[] = {{1, 64866}, {2, 64867}, {3, 64868}, {4, 64869}, {5, 64870}};
    WORD wNup = 64865;
    if (p->bNup) {
        for (PNUPITEM e = GetNupItemTable(pSheet, FALSE); e != NULL && e->szKey[0] != 0; e++) {
            LONG nId = 0;
            memcpy(&nId, reinterpret_cast<const BYTE*>(e) + offsetof(NUPITEM, nId), sizeof(nId));
            if (nId != p->nNup)
                continue;
            wNup = 0;
            for (const auto& k : kNupStrings)
                if (k.nValue == nId)
                    wNup = k.wString;
            break;
        }
    }
    if (wNup != 0)
        UiSetOptItemSelByData(pSheet, DMPUB_NUP, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(wNup)));
    if (UiGetOsVersionClass() == 0) {
        WCHAR szName[64] = {};
        if (LoadStringW(GetImgResInst(), 464, szName, 64) > 0)
            UiSetOptItemSelByName(pSheet, szName, p->bNup && p->nNup >= 1 && p->nNup <= 5 ? p->nNup : 0);
    }
    // Duplex: not while Excel keeps the job's own.
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    const BOOL bExcel = Cst_IsExcelHost() && SheetWork_GetExcelJobCtrl(pWork) != 0;
    if (!bExcel) {
        WCHAR szKey[64] = {};
        if (p->nDuplex == 1)
            UiLoadDuplexKeyNone(pSheet, szKey, 64);
        else if (IsDuplexVertical(pCmn, p->nOrientation, p) || IsBookletVertical(pCmn, p->nOrientation, p))
            UiLoadDuplexKeyNoTumble(pSheet, szKey, 64);
        else if (IsDuplexHorizontal(pCmn, p->nOrientation, p) ||
                 IsBookletHorizontal(pCmn, p->nOrientation, p))
            UiLoadDuplexKeyTumble(pSheet, szKey, 64);
        UiSetOptItemSelByData(pSheet, DMPUB_DUPLEX, szKey);
    }
    if (pPub != NULL && (pPub->dmFields & DM_DUPLEX))
        SetPublicDuplex(pPub, p, bExcel ? 1 : 0, GetBuiltinDefaultOEMDev());
    UiSetOptItemSel(pSheet, DMPUB_ICMMETHOD, 0);
    UiSetOptItemSel(pSheet, DMPUB_ICMINTENT, static_cast<LONG>(p->ColorICM.nIntent) - 1);
    UiSetOptItemSel(pSheet, DMPUB_TTOPTION, p->nTTFont != 0 ? 1 : 0);
    UiSetOptItemSel(pSheet, DMPUB_PRINTQUALITY, p->byResolution);
}

void Cst_RebindSheet(void) {
    if (s_Bound.pState != NULL)
        BindSheet(s_Bound.hDlg, s_Bound.dwCtrlId, s_Bound.pState);
}

DWORD Cst_RunConstraints(HWND hDlg, HWND hTip, DWORD dwCtrlId, BOOL bPrinterSheet, BOOL bShowMessages,
                         LPCPROPSHEETPAGEW pSheet) {
    UNREFERENCED_PARAMETER(hTip);
    InterlockedIncrement(&s_nEvaluations);
    CSTCONTEXT* c = Cst_GetContext();
    HANDLE hPrinter = pSheet != NULL ? UiGetPrinterHandle(pSheet) : INVALID_HANDLE_VALUE;
    WCHAR szPrinter[261] = {};
    if (hPrinter != INVALID_HANDLE_VALUE && hPrinter != NULL)
        Cmn_GetPrinterName(hPrinter, szPrinter, 260);
    BOOL bHavePrinter = hPrinter != INVALID_HANDLE_VALUE && hPrinter != NULL;
    c->bCanAdminister = UiCanAdministerPrinter(szPrinter);
    c->bRawOnly = bHavePrinter ? UiIsPrinterRawOnly(hPrinter) : 0;
    c->bVistaOrLater = UiIsVistaOrLater();
    c->bConnection = bHavePrinter ? IsConnectionPrinter(hPrinter) : 0;
    c->bCoreSheet = pSheet != NULL ? UiIsCoreSheet(pSheet) : 0;
    c->bMonoDriver = bHavePrinter ? IsMonoDriver(hPrinter, szPrinter) : 0;
    c->bEmfSpoolSheet = pSheet != NULL ? UiIsEmfSpoolOn(pSheet) : 0;
    c->pSheet = pSheet;
    BOOL bChanged = dwCtrlId != 0;
    if (bChanged)
        Cst_InvalidateDialog(hDlg);
    DWORD dwResult = Cst_EvaluateRules(hDlg, dwCtrlId, bPrinterSheet, bShowMessages, bChanged);
    if (pSheet != NULL && !c->bCoreSheet && !bPrinterSheet)
        EasySet_SyncCommonItems(pSheet);
    return dwResult;
}

DWORD Cst_EvaluateSheet(INT nMode, HWND hDlg, HWND hTip, DWORD dwCtrlId, LPCPROPSHEETPAGEW pSheet,
                        const CSTSHEETSTATE* pState) {
    CSTCONTEXT* c = Cst_GetContext();
    HGLOBAL hCache = NULL;
    c->pLookupCache = Cst_AllocLookupCache(&hCache);
    const BoundSheet outer = s_Bound;
    s_Bound = {hDlg, dwCtrlId, pState};
    BindSheet(hDlg, dwCtrlId, pState);
    BOOL bShow = FALSE;
    if (pState->pDevOption != NULL) {
        SHORT nDisplay = 0;
        memcpy(&nDisplay, (const BYTE*)pState->pDevOption + 954, sizeof(nDisplay));
        bShow = nDisplay != 0;
    }
    DWORD dwResult = 0;
    if (nMode == 0)
        dwResult = Cst_RunConstraints(hDlg, hTip, dwCtrlId, pState->bPrinterSheet, bShow, pSheet);
    Cst_FreeLookupCache(hCache);
    c->pLookupCache = NULL;
    // An evaluation that ran inside a box of an outer one gives the outer one its sheet back.
    s_Bound = outer;
    if (outer.pState != NULL)
        BindSheet(outer.hDlg, outer.dwCtrlId, outer.pState);
    return dwResult;
}

extern "C" __declspec(dllexport) UINT WINAPI
    DoConstraints(INT nMode, HWND hDlg, HWND hTip, WORD wCtrlId, INT nOptionIndex, LONG_PTR lExtra) {
    UNREFERENCED_PARAMETER(lExtra);
    Cst_EnterEngine();
    CSTCONTEXT* c = Cst_GetContext();
    const CSTCONTEXT outer = *c;
    const CSTSHEET outerSheet = *Cst_GetSheet();
    c->pLookupCache = NULL;
    c->nOptionIndex = nOptionIndex >= 0 ? nOptionIndex : -1;
    c->nPaperListsReady = 0;
    DWORD dwResult = 0;
    LPCPROPSHEETPAGEW pSheet = Cst_GetSheetContext(hDlg);
    if (pSheet != NULL) {
        CSTSHEETSTATE state = {};
        state.pOemDev = UiGetPrivDevmode(pSheet);
        state.pDevOption = UiGetDevOption(pSheet);
        state.pSheetWork = UiGetSheetWork(pSheet);
        // The work area's dialog flag word (3100); it may lie off a 4-byte boundary, so it is written by
        // value.
        if (state.pSheetWork != NULL)
            state.pdwFlags = reinterpret_cast<LPDWORD>(static_cast<BYTE*>(state.pSheetWork) + 3100);
        state.dwDialogId = Cst_GetDialogId(hDlg);
        state.bPrinterSheet =
            UiIsCoreSheet(pSheet) ? UiIsCorePrinterSheet(pSheet) != 0 : UiGetSheetType(pSheet) == 2;
        dwResult = Cst_EvaluateSheet(nMode, hDlg, hTip, wCtrlId, pSheet, &state);
    }
    // Inside a box of an outer evaluation: the outer one goes on with its own context.
    if (outerSheet.pOemDev != NULL || outer.pLookupCache != NULL) {
        *c = outer;
        *Cst_GetSheet() = outerSheet;
    }
    Cst_LeaveEngine();
    return dwResult;
}

// ---- Host tests -------------------------------------------------------------------------------------------
void Cst_GetProcessFileName(LPWSTR pszBuffer, INT cchBuffer) {
    if (pszBuffer == NULL || cchBuffer <= 0)
        return;
    WCHAR szPath[520] = {};
    GetModuleFileNameW(NULL, szPath, 519);
    LPCWSTR pszName = szPath;
    for (LPCWSTR p = szPath; *p != 0; p++)
        if (*p == u'\\' || *p == u'/')
            pszName = p + 1;
    lstrcpynW(pszBuffer, pszName, cchBuffer);
}

INT Cst_IsSplWow64Host(void) {
    WCHAR sz[256] = {};
    Cst_GetProcessFileName(sz, 256);
    return lstrcmpiW(sz, u"SPLWOW64.EXE") == 0 ? 1 : 0;
}

void Cst_ShowInfoMessage(HWND hWnd, LPCWSTR pszText) {
    UNREFERENCED_PARAMETER(hWnd);
    if (pszText == nullptr)
        return;
    const INT cch = lstrlenW(pszText) + 1;
    LPWSTR pszShown = static_cast<LPWSTR>(LocalAlloc(LPTR, static_cast<SIZE_T>(cch) * sizeof(WCHAR)));
    if (pszShown == nullptr)
        return;
    lstrcpynW(pszShown, pszText, cch);
    UiExpandNewlineEscapes(pszShown);
    WCHAR szCaption[MSGSTR_CHARS] = {};
    HGLOBAL hTable = GetChgMessageStrTable();
    if (LPCWSTR pTable = hTable ? static_cast<LPCWSTR>(GlobalLock(hTable)) : nullptr) {
        lstrcpynW(szCaption, GetMsgStrEntry(pTable, 0), MSGSTR_CHARS);
        GlobalUnlock(hTable);
    }
    MessageBoxW(GetActiveWindow(), pszShown, szCaption, MB_ICONINFORMATION);
    LocalFree(pszShown);
}

INT Cst_IsExplorerHost(void) {
    WCHAR sz[256] = {};
    Cst_GetProcessFileName(sz, 256);
    return lstrcmpiW(sz, u"Explorer.EXE") == 0 ? 1 : 0;
}

INT Cst_IsExcelHost(void) {
    WCHAR sz[256] = {};
    Cst_GetProcessFileName(sz, 256);
    return lstrcmpiW(sz, u"EXCEL.EXE") == 0 ? 1 : 0;
}
