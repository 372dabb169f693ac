// The watermark stores, shared by the UI procedure library, the UI core and the rendering core: the public
// list in the printer's data, the user's own list under the user's printer key and the user's display order
// in its "WMOrder" subkey, with the six built-in watermarks a new printer gets.
//
// Arrays handed out are LocalAlloc'ed (zero-filled, one record more than the count) and freed by the caller
// with LocalFree. Every count read from a store is bounded before anything is allocated; a value of another
// type or size, or one that cannot be read, gives an empty list and no array.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// The room of a sheet's lists.
#define WM_PUBLIC_MAX 30u
#define WM_USER_MAX 20u
#define WM_ORDER_MAX 50u
// No store is read beyond this many records.
#define WM_STORE_RECORDS_MAX 255u

// The company part of the user's printer key.
#define WM_STORE_COMPANY TEXT("ORVANTE")

// An order entry names a watermark: both keys set and equal (case-sensitive), or both keys empty and the
// entry's name equal to the watermark's title (case-sensitive); one key set and the other empty never match.
// Every field is read within its bounds, terminated or not.
BOOL Udc_IsSameWmKey(const WMORDER* pEntry, const WMINFO* pWm);

// The built-in watermarks in their order, ended by a record with an empty title; Wm_BuiltInCount of them.
const WMINFO* Wm_GetBuiltInTable(void);
UINT Wm_BuiltInCount(void);

// Registers the built-in watermarks as the printer's public list unless it already holds at least as many:
// the records "WaterMark1".. first, then "WMInfoCnt". FALSE when a read or write failed (a failed record
// write leaves the old count, so the old list still reads).
BOOL RegDefWMark(HANDLE hPrinter);

// The public list of the printer's data: "WMInfoCnt" (REG_DWORD) and "WaterMark1".."WaterMark<count>"
// (REG_BINARY, exactly 449 bytes each). 0 and no array on any failure.
DWORD Wm_ReadPublicList(HANDLE hPrinter, WMINFO** ppList);
// Writes the public list through a handle of the printer opened by name for administration: the records,
// then the count, then the records beyond the new count are deleted. FALSE on a failure (the old count stays
// until every new record is written).
BOOL Wm_WritePublicList(LPCWSTR pszPrinter, const WMINFO* pList, DWORD dwCount);

// The user's own list under "Software\ORVANTE\<driver>\<printer>" of the printer: as the public list,
// except that a record shorter than 449 bytes fills the start of its record (the rest stays zero).
DWORD Wm_ReadUserList(HANDLE hPrinter, WMINFO** ppList);
// Records first, then the count, then the surplus records are deleted. FALSE on a failure.
BOOL Wm_WriteUserList(HANDLE hPrinter, const WMINFO* pList, DWORD dwCount);

// The user's display order ("WMOrder00".. without gaps, 100 bytes each): stored entries that name a present
// watermark of their list, in stored order, then the watermarks no entry names (public first, each list in
// its order). The array has room for cPublic + cUser entries; 0 and no array when it would be empty.
DWORD Wm_ReadOrderList(HANDLE hPrinter, DWORD cPublic, const WMINFO* pPublic, DWORD cUser,
                       const WMINFO* pUser, WMORDER** ppList);
// Entries first, then the stored entries beyond them are deleted. FALSE on a failure.
BOOL Wm_WriteOrderList(HANDLE hPrinter, const WMORDER* pList, DWORD dwCount);
