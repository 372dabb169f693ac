// The Settings page of the printer sheet (dialog 107): the printer-wide switches of the device options.
#pragma once

#include <windows.h>

#include <prsht.h>

#define SET_PAGE_ID 107

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_PrnSettingsProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Set_HelpTable(void);
