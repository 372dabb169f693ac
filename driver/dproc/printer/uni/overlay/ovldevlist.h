// Printer-stored overlays: the printer's answer (a 16-bit count and records of 184 bytes) turned into the
// display table of the hundred overlay numbers that the page's summary and the device overlay dialogs show.
#pragma once

#include <windows.h>

#include <prsht.h>

#define DEVOVL_NUMBERS 100u
#define DEVOVL_TEXT_CHARS 48u
#define DEVOVL_RECORD_BYTES 184u
// The answer's room: the count word and a hundred records.
#define DEVOVL_ANSWER_BYTES 18404u

typedef struct _DEVOVLDISPENTRY {
    INT bPresent; // the printer reported this number
    WCHAR szName[DEVOVL_TEXT_CHARS];
    WCHAR szPaper[DEVOVL_TEXT_CHARS];
    WCHAR szOrientation[DEVOVL_TEXT_CHARS];
    WCHAR szColor[DEVOVL_TEXT_CHARS];
    WCHAR szDate[DEVOVL_TEXT_CHARS];
    WCHAR szResolution[DEVOVL_TEXT_CHARS];
} DEVOVLDISPENTRY, *PDEVOVLDISPENTRY;

// The display text of a key of the device overlay dialog's texts (at most cchText - 1 characters); empty when
// the table lacks it.
VOID Ovl_GetDevOvlDispString(LPCSTR pszKey, LPWSTR pszText, INT cchText);
// The display key an answer key maps to in its table (0 paper, 1 orientation, 2 colour, 3 resolution),
// compared without case within 32 characters; "DevOvl_Unknown" for a key no row has.
LPCSTR Ovl_MapDevOvlKey(INT nTable, const CHAR* pKey, INT cbKey);
// Every entry: its number's default name and "unknown" in each column.
VOID Ovl_ResetDevOvlTable(PDEVOVLDISPENTRY pTable);
// The answer of cbAnswer bytes into the table: records numbered 1..100 and registered fill their entry (the
// count read as 0..100 and no further than the bytes hold; every field within its width); numbers the
// answer did not report show "off".
VOID Ovl_BuildDevOvlTable(const BYTE* pAnswer, DWORD cbAnswer, PDEVOVLDISPENTRY pTable);

// The sheet's table (made on first use; null without memory or a sheet).
PDEVOVLDISPENTRY Ovl_GetSheetDevOvlTable(LPCPROPSHEETPAGEW pSheet);
// Page start: the table reset, then built from the sheet's answer when it was fetched before.
VOID Ovl_PrepareDevOvlTable(LPCPROPSHEETPAGEW pSheet);
// Resets the table and asks the printer for its list; 1 when it answered (the table then built).
INT Ovl_GetDeviceOverlayList(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bMessages);
VOID Ovl_FreeSheetDevOvlTable(LPCPROPSHEETPAGEW pSheet);
