// Constraint engine: DoConstraints and what it reads of a sheet.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "csteval.h"

// What an evaluation reads of the sheet, gathered from the sheet context.
typedef struct _CSTSHEETSTATE {
    POEMDEV pOemDev;
    PDEVOPTION pDevOption;
    LPVOID pSheetWork;
    DWORD dwDialogId;
    LPDWORD pdwFlags;
    INT nPaperListsReady;
    const FIXSETTING* pFixSettings;
    BOOL bPrinterSheet;
} CSTSHEETSTATE;

extern "C" __declspec(dllexport) UINT WINAPI
    DoConstraints(INT nMode, HWND hDlg, HWND hTip, WORD wCtrlId, INT nOptionIndex, LONG_PTR lExtra);
typedef UINT(WINAPI* PFN_DoConstraints)(INT nMode, HWND hDlg, HWND hTip, WORD wCtrlId, INT nOptionIndex,
                                        LONG_PTR lExtra);

// The process-wide guard of the engine (recursive on one thread).
void Cst_EnterEngine(void);
void Cst_LeaveEngine(void);
// Binds the sheet's settings and, in mode 0, runs the evaluation; the cache lives for the call.
DWORD Cst_EvaluateSheet(INT nMode, HWND hDlg, HWND hTip, DWORD dwCtrlId, LPCPROPSHEETPAGEW pSheet,
                        const CSTSHEETSTATE* pState);
DWORD Cst_RunConstraints(HWND hDlg, HWND hTip, DWORD dwCtrlId, BOOL bPrinterSheet, BOOL bShowMessages,
                         LPCPROPSHEETPAGEW pSheet);
// Binds the sheet of the evaluation under way again (after a message box).
void Cst_RebindSheet(void);
LPCPROPSHEETPAGEW Cst_GetSheetContext(HWND hDlg);
DWORD Cst_GetDialogId(HWND hDlg);
void EasySet_SyncCommonItems(LPCPROPSHEETPAGEW pSheet);
CSTCACHESLOT* Cst_AllocLookupCache(HGLOBAL* phCache);
void Cst_FreeLookupCache(HGLOBAL hCache);
// For tests: the next n cache allocations fail.
void Cst_FailCacheAllocations(INT n);
// For tests: how many evaluations of the rules (DoConstraints in mode 0 on a sheet) the process has run,
// those inside another's message box or control notifications included.
LONG Cst_GetEvaluationCount(void);

void Cst_GetProcessFileName(LPWSTR pszBuffer, INT cchBuffer);
INT Cst_IsSplWow64Host(void);
INT Cst_IsExplorerHost(void);
INT Cst_IsExcelHost(void);
// Each backslash-n pair of the text becomes a blank and a line feed; then an information box on the active
// window with entry 0 of the change-message table as caption.
void Cst_ShowInfoMessage(HWND hWnd, LPCWSTR pszText);
