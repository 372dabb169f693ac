// UI framework: the hooks that every document page offers its messages to before its own handlers, the tab
// tooltips of a sheet, the notices a sheet shows when its first page comes up, and small helpers of the
// pages.
//
// The order of a page procedure: UiPageCommonHook, UiSetupTabToolTips, the preset hook, the page-view and
// custom-paper hooks, the device library's dialog hook (which can take the message over), UiComboDlgHook,
// UiSheetNoticeHook, then the page's own handlers. None of these hooks consumes a message.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <xpdfile.h>

#include "../devmode/devmode.h"

// ---- Tab tooltips ----------------------------------------------------------------------------------------
#define TABTOOLTIP_ROWS 9
#define TABTOOLTIP_CAPTION_CHARS 48 // with the NUL: longer description captions are cut to 47 characters
#define TABTOOLTIP_TEXT_CHARS 512   // with the NUL
#define TABTOOLTIP_LINE_CHARS 256   // one entry of a tooltip section, with the NUL: longer ones are cut

typedef struct _TABTOOLTIP {
    CHAR szCaptionSection[32]; // empty: the end of the table
    CHAR szCaptionKey[32];
    WCHAR szCaption[TABTOOLTIP_CAPTION_CHARS];
    CHAR szTipSection[32];
    WCHAR szTip[TABTOOLTIP_TEXT_CHARS];
} TABTOOLTIP, *PTABTOOLTIP;

// The table: TABTOOLTIP_ROWS rows and the ending row.
const TABTOOLTIP* UiGetTabToolTipTable(void);
// UiLoadTabToolTips (uiframework_startup.h) fills it at start-up, with the description open.
// At WM_INITDIALOG of a page: the first page of a sheet gives the sheet's tab control its tooltip control and
// a tool per tab that has a tooltip text.
INT_PTR UiSetupTabToolTips(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The number of tabs.
INT UiAddTabToolTips(HWND hTab);
// The tooltip text of a tab (by its caption); null when none.
LPCWSTR UiFindTabToolTip(HWND hTab, INT nTab);

// ---- Hooks -----------------------------------------------------------------------------------------------
INT_PTR UiPageCommonHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// At WM_INITDIALOG (lParam the sheet context): UiSheetNotices.
INT_PTR UiSheetNoticeHook(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The SPLWOW64 notice, then the credentials warning (once per sheet).
void UiSheetNotices(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// In the 32-bit print host: switches off the settings it cannot carry out for this printer and tells the
// user so when the device option block asks for such messages.
void UiSplWowNotice(HWND hPage);

// ---- Small helpers ---------------------------------------------------------------------------------------
// The address of a help-id table as the data argument of the help call.
ULONG_PTR UiPtrToDword(const void* pTable);
// A per-page list record that has no name gets the display name of list n and the tab-paper defaults (1);
// a named one is left alone (0).
INT UiInitPerPageList(PINTERSHEETLIST pList, INT nList);

// ---- Exports kept for the export table ------------------------------------------------------------------
extern "C" __declspec(dllexport) INT WINAPI Popup_FaxSendToDlg(LPVOID pArg);
extern "C" __declspec(dllexport) INT WINAPI
    FPB_Request_Abbr(LPVOID pArg1, LPVOID pArg2, LPVOID pArg3, LPVOID pArg4);
