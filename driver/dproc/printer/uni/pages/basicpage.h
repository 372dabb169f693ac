// The Basics page (dialog 100; templates 100 and 200): orientation, zoom, copies, collate, offset and the
// paper options beside the preview and the preset row, on the common page pattern (pagepattern.h).
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define BASIC_PAGE_ID 100

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    Prc_DocPaper1Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The enable state of the page's controls (also My Tab's refresh of a hosted Basics page).
void Basic_UpdateEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Basic_HelpTable(void);
// On a sheet that is not the UI core's own: with two or more uncollated copies and OHP media on, OHP is
// switched off (a change of the page). Nothing is asked.
// With the printer keeping a paper type per tray (and the detailed media types off): the current tray's
// record takes nMediaType.
void Basic_SyncTrayMediaType(POEMDEV pOemDev);
// The derived sizes: sizPaper and rcMargin of the document paper, sizOutPaper of the output paper (twice the
// size for 358), the public paper width and length. Nothing without an OutPaperSize list.
void Basic_UpdateOutPaperSize(LPCPROPSHEETPAGEW pSheet);
void Basic_ClearOhpIfUncollated(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// A masked picture of the image library centred in an owner-drawn item: the mask ANDed, the picture XORed.
void Basic_DrawItemBitmap(HWND hPage, const DRAWITEMSTRUCT* pItem, INT nImageId, INT nMaskId);

// The room the store-job check deciphers the job password into: the ANSI copy and its wide form.
#define BASIC_JOBPASSWORD_CHARS 73
struct BASICPASSWORDWORK {
    CHAR szCopy[BASIC_JOBPASSWORD_CHARS + 1];
    WCHAR szWide[BASIC_JOBPASSWORD_CHARS + 1];
};
// Whether the job's stored password deciphers to a non-empty text. Both plain copies are wiped before the
// answer; pWork (may be null) is the room they are made in.
bool Basic_HasStoredPassword(HANDLE hPrinter, const OEMDEV* pOemDev, BASICPASSWORDWORK* pWork = nullptr);
