// What the probe build of the UI procedure library shows of its process-wide state.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define PROBE_TABLES 6u
#define PROBE_SLOTS 29u

typedef struct _USTARTSTATE {
    HINSTANCE hModule;
    HINSTANCE hDlgRes;
    HINSTANCE hImgRes;
    LPVOID pCmnDc;
    LPVOID pDevOptItems;
    LPVOID pMediaTypeList;
    HGLOBAL hCstItems;
    HGLOBAL ahMsgTables[PROBE_TABLES];
    UINT nHintRows;
    UINT nHintBlocks; // hint list and hint area handles that are set
    HMODULE hDDProc;
    FARPROC apfnDDProc[PROBE_SLOTS];
} USTARTSTATE;

typedef void(WINAPI* PFN_PROBE_STATE)(USTARTSTATE* pState);
typedef void(WINAPI* PFN_PROBE_DETACH)(void);
// The text of the row pszKey of the nIndex-th display-string table of a section; null when none.
typedef LPCWSTR(WINAPI* PFN_PROBE_DISPTEXT)(LPCSTR pszSection, UINT nIndex, LPCSTR pszKey);
// The text and value of the item pszKey of a start-up list; FALSE when the list or item is missing.
typedef BOOL(WINAPI* PFN_PROBE_ITEM)(LPCSTR pszList, UINT nIndex, LPCSTR pszKey, LPWSTR pszText,
                                     LONG* pnValue);
// The number of items of a start-up list.
typedef UINT(WINAPI* PFN_PROBE_ITEMCOUNT)(LPCSTR pszList, UINT nIndex);
// Entry n of message table nTable (0 MessageStr ... 5 HintStr) into pszText (350 units).
typedef BOOL(WINAPI* PFN_PROBE_MESSAGE)(UINT nTable, UINT nEntry, LPWSTR pszText);
// Single values: 0 vendor, 1 page-number sample, 2 legal notice 1, 3 version label, 4 default preset name.
typedef LPCWSTR(WINAPI* PFN_PROBE_VALUE)(UINT nWhich);
// How many evaluations of the rules (DoConstraints passes) the library has run.
typedef LONG(WINAPI* PFN_PROBE_CONSTRAINTPASSES)(void);
// The library's load of the sheet's fetched header/footer list, as the page's view hook runs it.
typedef void(WINAPI* PFN_PROBE_LOADDEVICELIST)(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// The text and key of the first row of a display-string table that names the control; null when none.
typedef LPCWSTR(WINAPI* PFN_PROBE_DISPROWBYID)(LPCSTR pszSection, UINT nIndex, INT nId, LPSTR pszKey,
                                               UINT cchKey);
// The My Tab sections of a settings file written from, or read into, the printer's stores and switches.
typedef INT(WINAPI* PFN_PROBE_MYTABEXPORT)(HANDLE hPrinter, LPCWSTR pszPath, const DEVOPTION* pDevOption);
typedef INT(WINAPI* PFN_PROBE_MYTABIMPORT)(HANDLE hPrinter, LPCWSTR pszPath, PDEVOPTION pDevOption);
