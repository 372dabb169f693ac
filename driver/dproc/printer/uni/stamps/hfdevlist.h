// The device's header/footer settings as the page view shows them.
#pragma once

#include <windows.h>
#include <prsht.h>

#define HFDEV_ENTRIES 20u

// One device setting: which of its four header items and four footer items are printed (1 = on).
typedef struct _HFDEVENTRY {
    BYTE abHeader[4]; // user name, date and time, serial number, job number
    BYTE abFooter[4];
} HFDEVENTRY, *PHFDEVENTRY;

// The process-wide display table of the device's settings (HFDEV_ENTRIES entries, setting n at n - 1).
PHFDEVENTRY Hf_GetDeviceTable(void);
// Entry of setting number n (1 to HFDEV_ENTRIES); null outside that range.
const HFDEVENTRY* Hf_GetDeviceEntry(INT nSetting);
// The sheet work area's device flag and list-empty flag.
INT Hf_IsDeviceListUsed(LPCPROPSHEETPAGEW pSheet);
INT Hf_IsDeviceListEmpty(LPCPROPSHEETPAGEW pSheet);
// Reads the device's header/footer list of the sheet into the display table.
void Hf_LoadDeviceList(HWND hPage, LPCPROPSHEETPAGEW pSheet);
