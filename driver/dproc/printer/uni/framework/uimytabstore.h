// UI framework: where the My Tab arrangement lives and how it is stored, the four management switches of
// the printer with their setting dialog, and the two settings-file sections that carry them.
//
// An arrangement (MYTABLAYOUT) is an array of i32 group ids: the left column top to bottom, -1, the right
// column top to bottom, 0. Stored values are REG_BINARY, little-endian, their size counting the 0.
//   per user: HKEY_CURRENT_USER "Software\<company>\<driver>\<printer>" (the printer name without its leading
//             backslashes), values "MyTabData" (the arrangement) and "MyTabInfo" (4 bytes, non-zero: this
//             user switched the guide off);
//   shared:   printer data "MyTabData" of the printer (written only by who may administer it).
// The readers of these stores are in uimytabload.h.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "uimytabload.h"
#include "uimytabstate.h"

#define MYTAB_LAYOUT_END 0

// Dialog 861 and its controls.
#define MYTAB_SETTING_DIALOG 861
#define MYTAB_SETTING_OPEN 862
#define MYTAB_SETTING_SHARE 863
#define MYTAB_SETTING_NOEDIT 864
#define MYTAB_SETTING_GUIDE 865
#define MYTAB_SETTING_BUTTON 860 // on the printer's Settings page
#define MYTAB_SETTING_HELP_TOPIC 8201

// ---- Stores (writers; the readers are with the loading of the arrangement) -------------------------------
// SetPrinterDataW as REG_BINARY; nothing without handle, data or size.
void MyTabWritePrinterData(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind);
// Creates or opens the per-user key and writes the value; nothing for null data.
void MyTabWriteUserValue(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind);
void MyTabWriteUserValueCtx(LPCPROPSHEETPAGEW pSheet, LPCVOID pData, DWORD cbData, INT nKind);
// Only when data and size are given.
void MyTabWriteUserData(HANDLE hPrinter, LPCVOID pData, DWORD cbData, INT nKind);
// The per-user "MyTabInfo".
void MyTabWriteGuideFlag(LPCPROPSHEETPAGEW pSheet, LPCVOID pData, DWORD cbData);

// ---- Arrangement
// ------------------------------------------------------------------------------------------- The entries an
// arrangement buffer of the state holds: one per control id of the available group table (page ids, -1 and -2
// not counted) plus 2 for the -1 and the 0. 0 without a group table.
INT MyTabLayoutRoom(const MYTABSTATE* pState);
// The entries of an arrangement before its 0, looking at no more than nRoom entries; nRoom when no 0 is
// found there.
INT MyTabLayoutLength(const INT* pLayout, INT nRoom);
// Stores the state's arrangement as the per-user "MyTabData" and, with management and sharing on, as the
// shared one too. An arrangement without a 0 inside its room is stored cut at the room and terminated.
void MyTabSaveLayout(LPCPROPSHEETPAGEW pSheet);
// With management exactly 1: with bRefresh the permissions are merged and, while sharing is off, the user's
// guide flag is written from the show-guide switch; then, while sharing is on, the user's own arrangement is
// published as the shared one. A user without an arrangement of their own leaves the shared one as it is.
void MyTabStoreSharedLayout(LPCPROPSHEETPAGEW pSheet, INT bRefresh);

// ---- Settings file
// ----------------------------------------------------------------------------------------- Sections
// "MyTab_Management" and "MyTab_Arrangement"; 0 when an argument is null, else 1. Nothing is written or read
// when the model does not offer My Tab management.
INT MyTabExportIni(HANDLE hPrinter, HANDLE hSecond, LPCWSTR pszIniPath, const DEVOPTION* pDevOption);
INT MyTabImportIni(HANDLE hPrinter, HANDLE hSecond, LPCWSTR pszIniPath, PDEVOPTION pDevOption);

// ---- Relabelling
// ------------------------------------------------------------------------------------------- The dialog's
// OK, Cancel, Default and Help from the common display strings, then its caption (the row of nDialogId) and
// its controls from the display-string table of pszSection; empty texts are skipped.
void MyTabRelabelDialog(HWND hDlg, INT nDialogId, LPCSTR pszSection);

// ---- The My Tab Setting dialog
// ----------------------------------------------------------------------------- Dialog 861 through
// MyDialogBox; on OK the Settings page is marked changed (PSM_CHANGED to its sheet).
INT_PTR DlgBox_MyTabSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet);
INT_PTR CALLBACK MyTabSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Whether the Settings page shows button 860: the model offers management and the open permission of the
// user's access kind is 1.
INT MyTabShowSettingButton(HANDLE hPrinter);
