// The print-time device entries of the UI core (see bidi.cpp).
#pragma once

#include <windows.h>

#include <drvrecords.h>
#include <vxlkapi.h>

// The device address as ANSI text into the buffer (zeroed first): the port's address, or the host address
// the user gave (DEVOPTION.nDestCustomize 2); empty when there is none.
void Bidi_GetDeviceAddress(HANDLE hPrinter, const DEVOPTION* pDevOption, LPSTR pszBuf, DWORD cbBuf);
// The login with the job's user (or middle-server) credentials, the password deciphered for the call
// only. Call it holding the binding's lock. The client's result.
INT Bidi_LoginUser(HANDLE hPrinter, HVXO hSession, const OEMDEV* pOem, BOOL fMiddleServer);

// The middle-server input screen of the device into the buffer (zeroed first): the client's result, the
// screen's length in *pcbScreen (at most cbBuffer). VXO_UNREACHABLE without an address or a client.
INT Bidi_ReadMiddleServerScreen(HANDLE hPrinter, const DEVOPTION* pDevOption, BYTE* pBuffer, DWORD cbBuffer,
                                DWORD* pcbScreen);
// Whether the device's web service answers at the address, its authentication type into the record's
// capability cache (pCom may be null): 1 answered, else 0.
INT Bidi_RefreshCapability(LPCSTR pszAddress, LPVOID pCom);

extern "C" {
// Zero-fills the buffer and writes the device address into it; with automatic acquisition off asks the
// device for its authentication type into the record's capability cache. 1.
__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetAuthCapability(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                      PDEVOPTION pDevOption, BYTE* pbBuf, DWORD cbBuf);
// 1 when the device's web service answers (the capability cache filled, *pnAuthType its mode 1 to 4, 0
// unknown), else 0.
__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_IsCommunicate(HANDLE hPrinter, PDEVOPTION pDevOption, LPVOID pCom, LPCSTR pszAddress,
                                  INT* pnAuthType);
// Logs in with the job's user (or middle-server) credentials and, for a secure print, stores the printer's
// encryption setting in the device options: 0, else the client's result with the device's error name.
__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_VerifyAndEncryptKey(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom, POEMDEV pOem,
                                        PDEVOPTION pDevOption, LPSTR pszErrorName, DWORD cbErrorName,
                                        INT fMiddleServer);
// For a secure print: the printer's encryption setting into the device options; 1 when read.
__declspec(dllexport) INT WINAPI
    Bidi_PrintStart_GetEncryptionKey(HANDLE hPrinter, LPCSTR pszAddress, LPVOID pCom, POEMDEV pOem,
                                     PDEVOPTION pDevOption);
}

// Results of the start-up entries below.
enum BIDIINITCODE {
    BIDIINIT_OK = 0,
    BIDIINIT_ARGUMENT = 1,    // no printer, device options or work area
    BIDIINIT_NOT_READ = 2,    // the printer's address or options could not be read
    BIDIINIT_NOT_APPLIED = 15 // the reported options could not be applied
};

extern "C" {
// At printer initialisation, with automatic acquisition on: the printer's options and tray paper into the
// device options. BIDIINIT_OK also with the switch off.
__declspec(dllexport) INT WINAPI
    Bidi_PrnterEvent_Initialize(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom, POEMDEV pOemDev,
                                PDEVOPTION pDevOption);
// When the document sheets open: the work area's host name cleared, then with automatic acquisition on the
// printer read (host name, reachable, options-read and key fields of the work area) and its options, tray
// paper and encryption setting merged into the copy; with the switch off only the host name. A BIDIINIT
// code; the caller takes the copy only after BIDIINIT_OK.
__declspec(dllexport) INT WINAPI
    Bidi_DocumentPropertySheets_Init(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                     PDEVOPTION pDevOption, LPBYTE pSheetWork, POEMDEV pOemDev);
// The same for the device sheets; the flags (each set, 0 on failure): an option's selection changed, a
// tray record's paper changed, the encryption setting changed.
__declspec(dllexport) INT WINAPI
    Bidi_DevicePropertySheets_Init(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                   PDEVOPTION pDevOption, LPBYTE pSheetWork, POEMDEV pOemDev, DWORD* pdwFlag1,
                                   DWORD* pdwFlag2, DWORD* pdwFlag3);
}
