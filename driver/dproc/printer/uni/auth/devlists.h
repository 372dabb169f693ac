// The printer's lists read through its web service for the pages (see devlists.cpp).
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "../quality/profileresident.h"

// The registered copy-protect stamps (388 bytes).
#define DEVCPLIST_ENTRIES 8
#pragma pack(push, 1)
typedef struct _DEVCPENTRY {
    DWORD dwNumber;  // the stamp number
    BYTE bOn;        // the stamp is switched on
    CHAR szName[43]; // UTF-8, ended inside the field
} DEVCPENTRY;
typedef struct _DEVCPLIST {
    SHORT nCount;
    BYTE abPad[2];
    DEVCPENTRY aEntries[DEVCPLIST_ENTRIES];
} DEVCPLIST, *PDEVCPLIST;
#pragma pack(pop)
static_assert(sizeof(DEVCPENTRY) == 48 && sizeof(DEVCPLIST) == 388);

// The list zero-filled, then filled from the printer (file-information kind 6, at most 8 entries), logging
// in with the document's credentials where the printer authenticates its users: 1 on success. A refused
// login shows its message (caption 8; text 441, or 447 for a password mismatch); the Msg form also shows
// 152 when the printer cannot be reached and 153 when the request fails.
extern "C" {
__declspec(dllexport) INT WINAPI
    VXLK_GetCopyProtectList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                            const OEMDEV* pOemDev, LPBYTE pSheetWork, PDEVCPLIST pList);
__declspec(dllexport) INT WINAPI
    VXLK_GetCopyProtectListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                               const OEMDEV* pOemDev, LPBYTE pSheetWork, PDEVCPLIST pList);
}

// The printer's resident colour profiles (file-information kind 8, at most 20) into the list, zero-filled
// first, logging in with the document's credentials where the printer authenticates its users: TRUE when
// read. FALSE without an address, when the printer cannot be reached, has no web service or refuses the
// login; a refused login shows its message (caption 8; text 441, or 447 for a password mismatch).
extern "C" __declspec(dllexport) BOOL WINAPI
    VXLK_GetProfileList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                        const OEMDEV* pOemDev, LPBYTE pSheetWork, DEVPROFILELIST* pList);

// The printer's stored overlays (file-information kind 9, at most 100) into the sheet work area's overlay
// answer buffer, which must hold at least 18,404 bytes: zero-filled, then a 16-bit count and records of 184
// bytes; the sheet's fetched flag is set when the printer answered. 1 on success, 0 without the buffer, when
// the printer cannot be reached or the request fails; a refused login shows its message (caption 8; text
// 441, or 447 for a password mismatch). The Msg form also shows 152 or 153 for the other failures.
extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetOverlayList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                        const OEMDEV* pOemDev, LPBYTE pSheetWork);
extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetOverlayListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                           const OEMDEV* pOemDev, LPBYTE pSheetWork);

// The printer's header/footer settings (at most 20) into the sheet work area's header/footer buffer, which
// must hold at least 20,004 bytes: zero-filled, then a 16-bit count and entries of 1,000 bytes (state, name,
// date and time formats, header text and switches, footer text and switches, each ended inside its field);
// the sheet's fetched flag is set when the printer answered. 1 on success; messages as the overlay list's.
extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetHeaderFooterList(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                             const OEMDEV* pOemDev, LPBYTE pSheetWork);
extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetHeaderFooterListMsg(HWND hWnd, HANDLE hPrinter, LPVOID pCom, const DEVOPTION* pDevOption,
                                const OEMDEV* pOemDev, LPBYTE pSheetWork);
