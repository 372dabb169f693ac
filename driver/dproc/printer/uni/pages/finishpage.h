// The Finishing page (dialog 109, reached through My Tab): staple, punch, centre staple, centre erase, the
// output tray and the output order beside the preview and the preset row, on the common page pattern
// (pagepattern.h). Also the shared WM_PAINT of the Layout and Finishing pages.
#pragma once

#include <windows.h>

#include <prsht.h>

#define FINISH_PAGE_ID 109

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocFinishingProc_T1(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Page procedures of pages this model does not have: every message answers 0.
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocCoverPageProc_T2(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocCoverPageProc_T3(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocFaxProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocFinishingProc_T2(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocQualityMonoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocQualityPrnMonoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// WM_PAINT of the Finishing and Layout pages: the device library's logo (the Layout page's kind). TRUE.
INT_PTR Finish_PagePaint(HWND hPage);
// The enable state of the page's controls (also My Tab's refresh of a hosted Finishing page).
void Finish_RefreshEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Finish_HelpTable(void);
