// The Watermark/Overlay page (templates 190 and 104, one procedure): the watermark switch and list, the
// overlay section and the page stamps beside the preview and the preset row, on the common page pattern.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "../stamps/stampcombo.h"

#include <drvrecords.h>

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocWOProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The watermark section (also used by the Watermark Setting dialog's caller).
void Wm_FillList(HWND hPage, LPCPROPSHEETPAGEW pSheet);
BOOL Wm_GetListItemInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nIndex, WMINFO* pOut);
LRESULT Wm_SyncListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet);
BOOL Wm_ReadListSelection(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The fit of the watermark text per printer resolution (plug-in sheets only): lowers the size from
// WmkInfo.wSize by 1 point until the text fits the printable area, never below 1 point, over at most 32
// resolution rows; records the resolution and the size in the description's watermark-fit note when the
// job's resolution needed a smaller size.
void Wm_FitFontPerResolution(LPCPROPSHEETPAGEW pSheet, POEMDEV pDev);
// The size at which the text fits at one resolution (dots per inch), from wSize down to 1; 0 when no font
// could be made.
INT Wm_FitSizeAt(HDC hdc, const OEMDEV* pDev, const LOGFONTW& face, INT nDpi);
// The copy-protect password: 1 when the stored one deciphers to at least the minimum length of the password
// edit's rule, or when the user has just supplied one in the tabbed copy-protect editor (opened with the
// sheet's password-request flag set); 0 when the user cancelled that editor.
INT Cp_EnsurePassword(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// On a pre-Vista connection printer spooling EMF, a copy protection that is off with the password-protected
// option offered and chosen takes the default option instead; 1 when it did.
INT Cp_FixDefaultOption(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Default of the public list: every public entry's built-in record (by key, any case) is put back.
void Wm_RestoreBuiltIns(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// PSN_APPLY: Page_OnApply (pages/pagepattern.h); the sheet's settings and lists are stored by the UI core
// and the preset hook.
