// Color Profile Management: a frame dialog (a tab control, one tab per list kind) hosting one modeless page
// that edits working copies of the sheet's saved profile lists. The full page (126) also shows the printer's
// resident profiles (Available Profiles); the compact page (2524, management type 4) keeps the Driver Profile
// List alone. OK stores the lists (1), Cancel drops them (2).
#pragma once

#include <windows.h>

#include <prsht.h>

// The frame asks the page (answers in the page's DWLP_MSGRESULT).
#define PROFMGR_TAB_CHANGING (WM_APP + 1000) // 0 the tab may change (the current tab is stored), 1 not
#define PROFMGR_TAB_CHANGED (WM_APP + 1001)
#define PROFMGR_OK (WM_APP + 1002)        // 1 when the lists were stored
#define PROFMGR_ACTIVATED (WM_APP + 1003) // posted

#define PROFMGR_FRAME_ID 218
#define PROFMGR_PAGE_FULL 126
#define PROFMGR_PAGE_COMPACT 2524

INT_PTR CALLBACK Quality_ProfileMgrDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Quality_ProfileListPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Quality_DriverProfileListProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The frame over the owner with the sheet context; 1 when the lists were stored, 2 otherwise.
INT_PTR DlgBox_ManageProfile(HWND hOwner, LPCPROPSHEETPAGEW pSheet);

// The list kind of the frame's tab (by the management type's tab table); -1 for a tab without one.
INT Quality_TabToProfileList(INT nTab);
// The management type (ColorProfile_MgrType; 1 when the description does not set it).
INT Quality_ProfileMgrType(void);
// Always TRUE.
BOOL Quality_ReturnTrue(LPARAM lParam);
// The resident-profile icon at the left edge of an owner-drawn list item (bitmaps 188 and 189).
void Quality_DrawListIcon(HWND hDlg, const DRAWITEMSTRUCT* pDraw);
