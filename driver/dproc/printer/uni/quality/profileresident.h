// Colour profiles held by the printer: the device's answer (a list of records of NUL-terminated ANSI fields),
// its sort into RGB source, simulation and destination entries, and the sheet's resident lists.
#pragma once

#include <windows.h>

#include <ddprocapi.h>

#include <prsht.h>

#include <stddef.h>

#include <drvrecords.h>

#define DEVPROFILE_MAX 20
// Entries of a kind that one answer can carry (and a resident list holds).
#define RESIDENT_PROFILE_MAX 20u
#define PROFILE_KIND_RGB 6u
#define PROFILE_KIND_CMYK 10u

#pragma pack(push, 1)
typedef struct _DEVPROFILE {
    BYTE byUnused[4];       // +0
    CHAR szStatus[32];      // +4   "On": usable
    CHAR szProfileName[64]; // +36
    CHAR szFileName[64];    // +100
    CHAR szStorage[32];     // +164 "DownloadHdd", "DownloadFlashRom", "DownloadRam"
    CHAR szClass[32];       // +196 "Scnr", "Mntr", "Prtr"
    CHAR szColorSpace[40];  // +228 "RGB", "CMYK"
} DEVPROFILE;
typedef struct _DEVPROFILELIST {
    SHORT nCount; // +0 records reported
    BYTE byUnused[2];
    DEVPROFILE aProfiles[DEVPROFILE_MAX]; // +4
} DEVPROFILELIST;
#pragma pack(pop)
static_assert(sizeof(DEVPROFILE) == 268 && offsetof(DEVPROFILE, szStatus) == 4 &&
              offsetof(DEVPROFILE, szProfileName) == 36 && offsetof(DEVPROFILE, szFileName) == 100 &&
              offsetof(DEVPROFILE, szStorage) == 164 && offsetof(DEVPROFILE, szClass) == 196 &&
              offsetof(DEVPROFILE, szColorSpace) == 228);
static_assert(sizeof(DEVPROFILELIST) == 5364 && offsetof(DEVPROFILELIST, aProfiles) == 4);

// The sorted entries are the device library's profile block (PROFILEINFO of ddprocapi.h).

// The device web service's profile list: fills the zero-filled buffer, TRUE when the printer answered.
typedef BOOL (*PFN_GETPROFILELIST)(HWND hOwner, LPCPROPSHEETPAGEW pSheet, DEVPROFILELIST* pList);
// The web-service call the query uses (null: the built-in one). For tests of the sort's callers.
void Quality_SetProfileListSource(PFN_GETPROFILELIST pfn);

// The printer's storage name to the description's location key: "" for anything unknown (the field is read
// within its 32 bytes).
LPCSTR Quality_MapDeviceLocation(const CHAR* pszStorage);
// The value of the description's Prof_Location option with the key; FALSE for an empty or unknown key.
BOOL Quality_LocationKeyToValue(LPCSTR pszKey, DWORD* pdwValue);

// The driver's own sorted block (one LocalAlloc, freed with LocalFree), or null when it cannot be had. A
// reported count that is negative or 20 or more counts as 20; fields are compared and copied within their
// widths; RGB entries get kind 6, CMYK printer entries (listed as simulation and destination) kind 10.
PROFILEINFO* Quality_SortDeviceProfiles(const DEVPROFILELIST* pList);
// Asks the web service (buffer zero-filled, sorted whatever the answer); *ppInfo the sorted block or null.
BOOL Quality_GetDeviceProfiles(HWND hOwner, LPCPROPSHEETPAGEW pSheet, PROFILEINFO** ppInfo);

// Replace (or free) one resident list of the sheet from the block's entries of that kind: names converted
// and cut to 40 characters, entries whose location is unknown dropped.
void Quality_SetResidentRgbProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet);
void Quality_SetResidentSimProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet);
void Quality_SetResidentDestProfiles(const PROFILEINFO* pInfo, LPCPROPSHEETPAGEW pSheet);
void Quality_FreeResidentRgbProfiles(LPCPROPSHEETPAGEW pSheet);
void Quality_FreeResidentSimProfiles(LPCPROPSHEETPAGEW pSheet);
void Quality_FreeResidentDestProfiles(LPCPROPSHEETPAGEW pSheet);

// The whole query of the profile page: the web service when the model's profiles come from it, else the
// device library (address of the printer, model check, request, release through the library only); the
// three resident lists filled from the answer.
void Quality_QueryResidentProfiles(HWND hOwner, LPCPROPSHEETPAGEW pSheet);
