// Colour profiles: the per-user lists of printer-held profiles (RGB source, simulation, destination) and
// their store under the current user's printer key, and the sheet's saved, working and resident lists.
//
// A list in memory is one zero-filled block of PROFILE_LIST_BYTES from the local heap (room for
// PROFILE_LIST_CAPACITY records) and a count; a null block is an empty list.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define PROFILE_LIST_CAPACITY 12u
#define PROFILE_LIST_BYTES 2064u
// A list the profile dialog lets the user grow to.
#define PROFILE_LIST_USER_MAX 10u
#define PROFILE_NAME_CHARS 40u
#define PROFILE_COMPANY u"ORVANTE"
static_assert(PROFILE_LIST_BYTES == PROFILE_LIST_CAPACITY * sizeof(PROFILEITEM));

enum PROFILEKIND {
    PROFILE_RGBSOURCE = 0,
    PROFILE_SIMULATION = 1,
    PROFILE_DESTINATION = 2,
    PROFILE_KINDS = 3
};

// A zero-filled list block; null when the heap has none.
PPROFILEITEM Quality_AllocProfileBlock(void);

// "Software\ORVANTE\<driver>\<printer>\Printer Resident\<list>\" of the kind, the printer name without its
// leading backslashes. FALSE for an unknown kind, an unreadable driver name or a path that does not fit
// into cchPath characters (the buffer is then empty).
BOOL Quality_MakeProfileKeyPath(HANDLE hPrinter, INT nKind, LPWSTR pszPath, DWORD cchPath);

// Load: a new block through *ppList (the caller frees it with LocalFree; null when none could be had) and in
// *pdwCount the stored count, at most PROFILE_LIST_CAPACITY. An entry value that is missing, not REG_BINARY
// or longer than a record leaves its record zero; a shorter one fills the start of it. Every name read is
// terminated within its field. The status of the last registry call.
LONG Quality_LoadProfiles(HANDLE hPrinter, INT nKind, PPROFILEITEM* ppList, DWORD* pdwCount);
// The same reading from an open key into a caller's block of PROFILE_LIST_BYTES.
LONG Quality_LoadProfilesFromKey(HKEY hKey, INT nKind, PPROFILEITEM pList, DWORD* pdwCount);
// Save: the entries 0 to count - 1 (at most PROFILE_LIST_CAPACITY), then the count, so that a stored count
// never claims an entry that was not written. 0, or the error of the first call that failed (the count is
// then left as it was). Entries at or above the count stay; readers ignore them.
LONG Quality_SaveProfiles(HANDLE hPrinter, INT nKind, const PROFILEITEM* pList, DWORD dwCount);

LONG Quality_LoadRgbSourceProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount);
LONG Quality_LoadSimulationProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount);
LONG Quality_LoadDestinationProfiles(HANDLE hPrinter, PPROFILEITEM* ppList, DWORD* pdwCount);
LONG Quality_SaveRgbSourceProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount);
LONG Quality_SaveSimulationProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount);
LONG Quality_SaveDestinationProfiles(HANDLE hPrinter, const PROFILEITEM* pList, DWORD dwCount);

// The sheet's lists.
enum PROFILESET { PROFILE_SAVED = 0, PROFILE_WORKING = 1, PROFILE_RESIDENT = 2 };
typedef struct _PROFILELIST {
    PPROFILEITEM pItems;
    DWORD dwCount; // never above PROFILE_LIST_CAPACITY for saved and working lists
} PROFILELIST;
// The list of the set and kind ({null, 0} for a null sheet or work area, or an unknown kind).
PROFILELIST Quality_GetSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind);
void Quality_SetSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind, PROFILELIST list);
// Frees one list's block and empties it.
void Quality_FreeSheetProfiles(LPCPROPSHEETPAGEW pSheet, PROFILESET eSet, INT nKind);
