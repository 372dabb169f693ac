// The authentication and device-communication entries of the library (see authexports.cpp).
#pragma once

#include <windows.h>

#include <drvrecords.h>

extern "C" {
// A zero-filled communication record with its size and cache pointers; null when memory is short.
__declspec(dllexport) LPVOID WINAPI VXLKCom_Create();
// 0 for null, else 1 (the record wiped and freed).
__declspec(dllexport) INT WINAPI VXLKCom_Delete(LPVOID pCom);
__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_HeaderFooter();
__declspec(dllexport) DWORD WINAPI VXLK_Sizeof_OverlayList();
// Writes 48 random bytes as printer data "InitDataBackup" unless at least 42 bytes are there already: the
// per-printer key data of the stored-secret cipher, written once.
__declspec(dllexport) VOID WINAPI SetUIAesKeyInfo(HANDLE hPrinter);
// The stored form of a typed secret (UiCrypt_EncryptStored): the cipher length, 0 with the buffer wiped
// when it cannot be stored enciphered.
__declspec(dllexport) INT WINAPI UiCrypt_EncryptPassword(HANDLE hPrinter, BYTE* pText, INT cbBuffer);
// The private settings' credentials into the user's keys (AuthReg_WriteRecord); TRUE when every write
// succeeded.
__declspec(dllexport) BOOL WINAPI
    AuthReg_SaveFromDMode(HANDLE hPrinter, LPCWSTR pszCompany, const OEMDEV* pOemDev);
}

// Values of the user's "Middle Server Setting" key (the vendor name as company where none is given).
BOOL MsReg_DeleteControlInfo(HANDLE hPrinter);
BOOL MsReg_DeleteRenewalFlag(HANDLE hPrinter);
BOOL MsReg_DeleteInterimUI(HANDLE hPrinter, LPCWSTR pszCompany);
BOOL MsReg_DeleteInterimUITmp(HANDLE hPrinter, LPCWSTR pszCompany);
BOOL MsReg_SetUpdateFlag(HANDLE hPrinter, LPCWSTR pszCompany, DWORD dwValue);
BOOL MsReg_SetResetFlag(HANDLE hPrinter, DWORD dwValue);

// 1 "FactoryDefault", 2 "UserDefined", 3 "Unidentified" (any letter case), else 0.
INT VXLK_GetEncKeyType(LPCSTR pszName);
// The 76-byte device-user password record as printer data "VexilinkDrvUserPass"; 1 when written.
INT VXLK_WriteDrvUserPass(HANDLE hPrinter, const BYTE* pRecord);

// The device lists a preset refers to, refreshed from the printer after a preset was applied: the host
// address into the sheet work area, then the overlay list when the settings print the printer's overlays and
// the header/footer list when the sheet uses the printer's; 1 when every list asked for was read (for the
// caller's information only).
extern "C" __declspec(dllexport) INT WINAPI
    VXLK_GetPresetLists(HWND hPage, HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                        PDEVOPTION pDevOption, POEMDEV pOemDev, LPVOID pSheetWork);
