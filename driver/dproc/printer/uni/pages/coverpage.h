// The Cover Page page (dialog 112, template 112): front and back covers, separator pages and transparency
// interleave, each with its mode and its tray, on the common page pattern (pagepattern.h). Also the three
// availability tests of the booklet and poster options that the Layout page's pictures use.
#pragma once

#include <windows.h>

#include <prsht.h>

#define COVER_PAGE_ID 112

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocCoverPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The enable state of the page's controls.
void Cover_UpdateEnables(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Cover_HelpTable(void);
// 0 when the constraint engine marked "Booklet" ("Booklet_Noreduction") of the print-type list not
// available, else 1.
INT IsBookletAvailable(LPCPROPSHEETPAGEW pSheet);
INT IsBookletNoReductionAvailable(LPCPROPSHEETPAGEW pSheet);
// 0 when any poster entry ("2x2", "3x3", "4x4") of the N-up list is marked not available, else 1.
INT IsPosterAvailable(LPCPROPSHEETPAGEW pSheet);
