// Overlay forms: the driver form list of a sheet (the forms stored on the printer that the user registered,
// by file name, overlay name and storage location), its store and the merge of what the printer reports.
#pragma once

#include <windows.h>

#define OVLDRV_FILENAME_BYTES 41
#define OVLDRV_OVLNAME_BYTES 64

typedef struct _OVLDRVFORM {
    CHAR szFileName[OVLDRV_FILENAME_BYTES]; // ANSI, at most 40 bytes and the NUL
    CHAR szOvlName[OVLDRV_OVLNAME_BYTES];   // ANSI, at most 63 bytes and the NUL
    INT bDevice;                            // the printer reported it
    INT bRegistered;                        // the user registered it: only these are stored
    struct _OVLDRVFORM* pPrev;
    struct _OVLDRVFORM* pNext;
    LONG nLocation; // an id of the description's location table
} OVLDRVFORM, *POVLDRVFORM;

typedef struct _OVLDRVFORMLIST {
    HKEY hKey;
    POVLDRVFORM pHead;
    POVLDRVFORM pTail;
} OVLDRVFORMLIST, *POVLDRVFORMLIST;

// One entry of the printer's overlay answer (288 bytes).
#define OVLDEV_ENTRY_BYTES 288u
#pragma pack(push, 1)
typedef struct _OVLDEVENTRY {
    CHAR szOvlName[128];  // 0
    CHAR szFileName[128]; // 128
    CHAR szLocation[32];  // 256 a key of the location table
} OVLDEVENTRY;
// The answer: the number of entries and a pointer to them.
typedef struct _OVLDEVANSWER {
    DWORD dwCount;         // 0
    DWORD dwPad;           // 4
    OVLDEVENTRY* pEntries; // 8
} OVLDEVANSWER;
#pragma pack(pop)
static_assert(sizeof(OVLDEVENTRY) == OVLDEV_ENTRY_BYTES);
// No answer is read beyond this many entries, whatever its count says.
#define OVLDEV_ANSWER_MAX 1000u

// A stored "file,overlay,location" text split into its first three comma-separated fields (each at most 259
// characters, a missing one empty; further fields are ignored) and read as one entry: the location is the
// decimal number of its field (at most 8 ANSI bytes), or the previous entry's when the field begins with a
// letter. The names are converted to ANSI within their fields.
VOID Ovl_ParseDrvFormText(LPCWSTR pszText, LONG nPrevLocation, LPSTR pszFileName, LPSTR pszOvlName,
                          LONG* pnLocation);

POVLDRVFORMLIST Ovl_LoadDrvFormList(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver);
BOOL Ovl_SaveDrvFormList(POVLDRVFORMLIST pList);
BOOL Ovl_FreeDrvFormList(POVLDRVFORMLIST pList);
POVLDRVFORM Ovl_GetDrvFormListHead(POVLDRVFORMLIST pList);
// The driver form list has no second chain: always null.
POVLDRVFORM Ovl_GetDrvFormListAltHead(POVLDRVFORMLIST pList);
// Two entries are the same form when their file names are equal ignoring case and their locations equal.
POVLDRVFORM Ovl_FindDrvForm(POVLDRVFORMLIST pList, LPCSTR pszFileName, LONG nLocation);
// A new entry at the tail (both flags 0, no overlay name); null for a null list or name, the same form
// already listed, or no memory.
POVLDRVFORM Ovl_AddDrvForm(POVLDRVFORMLIST pList, LPCSTR pszFileName, LONG nLocation);
BOOL Ovl_RemoveDrvForm(POVLDRVFORMLIST pList, POVLDRVFORM pEntry);
// The printer's stored forms through the device-dependent library: listed ones get the device flag, others
// are added with it. Nothing when the printer's address, the library or one of its functions is missing.
VOID Ovl_MergeDeviceForms(POVLDRVFORMLIST pList, LPCWSTR pszPrinter);
// The same over an answer already had (its count bounded; every field read within its width).
VOID Ovl_MergeDeviceAnswer(POVLDRVFORMLIST pList, const OVLDEVANSWER* pAnswer);
// Removes the entries the printer reported and the user has not registered.
VOID Ovl_PurgeDeviceOnlyForms(POVLDRVFORMLIST pList);
