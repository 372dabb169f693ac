// The Configure page of the printer sheet (dialog 102; templates 102, 156, 207, 177): the installable
// options and their values, the tray chain of the input trays, the utility software and its Start Up
// button, the printer's web page, and the page's apply.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define CFG_PAGE_ID 102

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_PrnDeviceOptionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The values of an installable option (its list ends with an empty key).
INT Cfg_CountValues(const DEVOPTITEM* pItem);
// After "OpInTray<n>" took the value pszValueKey: a value beginning with "Ena" (any case) installs every
// OpInTray item of a smaller number (its first "Ena" value), any other value removes every one of a larger
// number (its first "Dis" value). An item without a number counts as 0. Items and values out of the
// record's range are left alone.
void Cfg_ApplyTrayChain(PDEVOPTION pDevOption, const DEVOPTITEM* pItems, LPCSTR pszItemKey,
                        LPCSTR pszValueKey);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Cfg_HelpTable(void);
