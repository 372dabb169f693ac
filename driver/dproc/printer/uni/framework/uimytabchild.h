// UI framework: the hosted area of the My Tab page, a child dialog (template 802) built at run time.
//
// For every control group of the arrangement the controls are created anew in this dialog from a private
// copy of the owning page's own template, in a left and a right column, and the owning pages' own dialog
// procedures then run on this dialog. Its build lives in the sheet's MYTABSTATE and survives a rebuild
// (flag MYTAB_FLAG_REBUILD).
#pragma once

#include <windows.h>

#include <prsht.h>

#include "uimytabstate.h"

// Fields of the sheet work area that the hosted area keeps.
#define SHEETWORK_MYTAB_HELPTABLE 67008u // pointer to the run-time help table (pairs, 0-terminated)
#define SHEETWORK_MYTAB_WAITDLG 67016u   // HWND of the wait dialog while a rebuild runs
#define SHEETWORK_MYTAB_MOUSEDOWN 67024u // i32: a mouse button is down on a hosted control
#define SHEETWORK_MYTAB_GUIDE 67028u     // RECT of the guide frame, child client coordinates

// The hosted area's template and the wait dialog's, shown while the hosted area is rebuilt.
#define MYTAB_CHILD_DIALOG 802
#define MYTAB_WAIT_DIALOG 840

// Layout of the hosted area, in dialog units of the child dialog.
#define MYTAB_VISIBLE_HEIGHT 195
#define MYTAB_GUIDE_HEIGHT 68

// One row of the My Tab page table: the page id (also its template's id), the export name of its procedure
// and its display-string table.
typedef struct _MYTABPAGEROW {
    INT nPageId;
    LPCSTR pszProc;
    LPCSTR pszDispTable;
} MYTABPAGEROW, *PMYTABPAGEROW;

// The device library's dialog hook (when bound): TRUE when it took the message, its result in *pResult.
BOOL MyTabDeviceHook(INT nDialogId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR* pResult);

// The seven rows.
const MYTABPAGEROW* MyTabPageTable(void);
// The page procedure of a row: the export of this library, null when the library has none.
DLGPROC MyTabPageProc(const MYTABPAGEROW* pRow);

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocMyTabChildProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocMyTabWaitingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The available group table and the arrangement, template list and hosted page list buffers; nothing when
// the record already has its group table. 0 on an allocation failure.
INT MyTabBuildGroupTable(LPCPROPSHEETPAGEW pSheet, PMYTABSTATE pState);
// Hosted pages, control list and template copies from the arrangement, then the controls.
void MyTabBuildControlList(HWND hChild, LPCPROPSHEETPAGEW pSheet);
// The message to every hosted page in order; the result of the last procedure called.
INT_PTR MyTabDispatch(HWND hChild, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCPROPSHEETPAGEW pSheet);
// Destroys the created controls and frees the build (all of it unless a rebuild runs).
void MyTabFreeBuild(PMYTABSTATE pState);
// Window procedure of every created control.
LRESULT CALLBACK MyTabCtrlSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Makes the access record once; copies up to cb bytes of it into pOut. 0 without a record.
INT MyTabGetAccess(LPCPROPSHEETPAGEW pSheet, LPBYTE pOut, DWORD cb);
// The animation of the wait dialog's progress bar.
void MyTabAnimateProgress(HWND hWait, INT nCount);
// Fills pPair with {nId, its topic}: the topic of the first of the nTables help-id tables (pairs control id,
// topic, 0-terminated; null tables skipped) that lists the id, -1 when none does.
void MyTabLookupHelpId(DWORD* pPair, const DWORD* const* ppTables, size_t nTables, INT nId);
