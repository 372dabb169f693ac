// The device's header/footer settings: the list the printer reports, converted into the display table that
// the page view and the header/footer dialog read, and the setting list whose rows take the device's names.
#pragma once

#include <windows.h>

#include <prsht.h>

#define HFDEV_ENTRIES 20u
// The device list as the printer's answer fills it: an i16 count, then entries of 1,000 bytes from offset 4.
#define HFDEV_LIST_SIZE 20004u
#define HFDEV_ENTRY_SIZE 1000u

// One device setting as the driver shows it.
typedef struct _HFDEVENTRY {
    BYTE bOn;            // the setting is in use
    WCHAR szName[32];    // its name
    WORD wDateFormat;    // id of the DateFormat list
    WORD wTimeFormat;    // id of the TimeFormat list, 0 without time
    WCHAR szHeader[128]; // header text
    BYTE abHeader[4];    // printed in the header (1): user name, date and time, serial number, job number
    WCHAR szFooter[128]; // footer text
    BYTE abFooter[4];    // printed in the footer, the same order
} HFDEVENTRY, *PHFDEVENTRY;

// The display table of the sheet's printer (HFDEV_ENTRIES entries, setting n at n - 1): each printer has its
// own, empty until a list of that printer is loaded. Null without a sheet.
PHFDEVENTRY Hf_GetDeviceTable(LPCPROPSHEETPAGEW pSheet);
// Entry of setting number n (1 to HFDEV_ENTRIES) of the sheet's printer; null outside that range.
const HFDEVENTRY* Hf_GetDeviceEntry(LPCPROPSHEETPAGEW pSheet, INT nSetting);
// The setting list as the sheet's printer shows it (145-byte rows, ended by a row without key): the
// description's rows, the first HFDEV_ENTRIES renamed after that printer's settings in use. Rows stay where
// they are while the process lives (a combo may keep them). *pcbRow takes the row size.
const BYTE* Hf_GetDevSettingRows(LPCPROPSHEETPAGEW pSheet, DWORD* pcbRow);
// The sheet work area's device flag (a list was fetched) and list-empty flag.
INT Hf_IsDeviceListUsed(LPCPROPSHEETPAGEW pSheet);
INT Hf_IsDeviceListEmpty(LPCPROPSHEETPAGEW pSheet);

// Converts a device list of cbList bytes into the table: the count read as 0 to HFDEV_ENTRIES (a shorter
// buffer holds fewer whole entries), every text read within its field and converted from UTF-8, cut to the
// table's field and terminated; entries at or beyond the count are cleared. The setting list's row n - 1
// takes the name of each entry in use (pRows: 145-byte rows, null: none). The count read, or -1 for a count
// below 1 (the list is empty).
INT Hf_ConvertDeviceList(const BYTE* pList, DWORD cbList, PHFDEVENTRY pTable, LPBYTE pRows);
// Reads the sheet's fetched device list into its printer's display table and setting list (the list's texts
// and device marks first put back from the description's rows); nothing when the sheet has fetched none.
void Hf_LoadDeviceList(HWND hPage, LPCPROPSHEETPAGEW pSheet);
