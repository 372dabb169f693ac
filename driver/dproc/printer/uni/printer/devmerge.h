// The printer's answer of a device read brought into device options and a sheet work area, without a
// window: the Configure page and the sheets' start-up both merge through these.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "devoptreq.h"
#include "../framework/uisheetwork.h"

// What a merge changed.
enum DEVMERGEFLAG {
    DEVMERGE_OPTIONS = 0x1, // an option's selection
    DEVMERGE_TRAYS = 0x2,   // a tray record's paper
    DEVMERGE_KEY = 0x4,     // the printer's key differs from the stored one (by length or text in any case)
    DEVMERGE_KEYBOX = 0x8,  // the device options' encryption-key switch
};

// The stored key of the device options deciphered (zeroed first; terminated): its length, 0 without a key.
INT DevMerge_StoredKey(HANDLE hPrinter, const DEVOPTION* pDevOption, CHAR (&szOut)[73]);
// A key text of the work area: at most 20 characters, terminated, the rest zeroed.
void DevMerge_PutWorkKey(PSHEETWORK pWork, size_t cbOffset, LPCSTR pszText);

// The printer's option values into the device options (the description's item table). 1 when a selection
// changed.
INT DevMerge_Options(PDEVOPTION pDevOption, const DEVOPTREQ* pReq);
// The printer's tray paper into the tray records as the Configure page shows it: a field the printer left
// empty takes the list's entry for an unreported value (Cfg_DefaultTrayValueKey). 1 when a record changed.
INT DevMerge_Trays(PDEVOPTION pDevOption, const DEVOPTREQ* pReq);
// The printer's tray paper as the start-up reads store it: only the fields the printer reported
// (Dev_MergeReportedTrays); a field or tray it left empty keeps its paper. 1 when a record changed.
INT DevMerge_ReportedTrays(PDEVOPTION pDevOption, const DEVOPTREQ* pReq);
// The printer's encryption setting, when the description has the feature, the work area is given and the
// read brought one: the work area gets the key-read flag, the key type and the printer's key text; a
// user-defined key sets the device options' switch and any other type clears it. DEVMERGE_KEY and
// DEVMERGE_KEYBOX flags.
DWORD DevMerge_Key(HANDLE hPrinter, PDEVOPTION pDevOption, PSHEETWORK pWork, const DEVOPTREQ* pReq);
// The start-up reads' merge: reported trays, options and key (pWork may be null: no key). FALSE when nothing
// could be applied (no device options, no request or no item table); *pdwFlags gets what changed.
BOOL DevMerge_Read(HANDLE hPrinter, PDEVOPTION pDevOption, PSHEETWORK pWork, const DEVOPTREQ* pReq,
                   DWORD* pdwFlags);
