// The Configure page of the printer sheet (dialog 102; templates 102, 156, 207, 177): the installable
// options and their values, the tray chain of the input trays, the utility software and its Start Up
// button, the printer's web page, and the page's apply.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#include "devoptreq.h"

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
// The tray media fields of a request row, in the order of the media-type lists.
enum CFGTRAYFIELD {
    CFG_TRAY_SIZE,
    CFG_TRAY_DIR,
    CFG_TRAY_TYPE,
    CFG_TRAY_WEIGHT,
    CFG_TRAY_COLOR,
    CFG_TRAY_HOLE,
    CFG_TRAY_FIELDS
};
// The key (32 bytes, terminated) taken for a tray field the printer left empty: the list's entry for an
// unknown value (id -1; 255 in the pre-punched list), else the entry of the built-in default options' tray
// record nRow (record 0 beyond the tenth), else the list's first entry. FALSE for an empty list.
BOOL Cfg_DefaultTrayValueKey(const OPTLISTITEM* pList, INT nField, DWORD nRow, LPSTR pszKey);
// The printer's tray media into the first ten tray records: each field's key (empty: the default key) looked
// up in its list without regard to case; a key not in the list leaves the field. The weight is taken only
// with nDlgMediaType 1, colour and pre-punched never with 3. The number of fields stored.
INT Cfg_MergeTrayRows(PDEVOPTION pDevOption, const DEVOPTREQ* pReq, const MEDIATYPELIST* pMedia,
                      INT nDlgMediaType);
// The printer's option values: row i's value key (any case) selects item i's first value of that key; a key
// the item lacks changes nothing. 1 when a selection changed.
INT Cfg_MergeOptionRows(PDEVOPTION pDevOption, const DEVOPTITEM* pItems, const DEVOPTREQ* pReq);
// The page's help topics: pairs (control id, topic; -1 no topic) ended by two zeros.
const DWORD* Cfg_HelpTable(void);
