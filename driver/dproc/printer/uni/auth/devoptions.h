// The printer's installed options, tray paper, authentication type and encryption setting read for the
// Configure page (see devoptions.cpp).
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "../printer/devoptreq.h"

extern "C" {
// Reads the printer into the request (rebuilt first): the address (Dev_GetPrinterAddress), the options and
// tray paper through the device library over USB or the network, and for a network printer whose web service
// answers the authentication type (its DevUserAuthentication row; bUiOptionsChanged when it differs from
// the device options' selection) and the encryption setting (bKeyRead, pKeyReply). The sheet work area gets
// the reachable, USB, USB status and options-read fields. Nothing is merged into the device options and no
// message is shown. Non-zero when the printer was read.
__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptions(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                          LPBYTE pSheetWork, PDEVOPTREQ pReq);
// The same with its messages (290 to 293 or 154 for address failures, 152 when the printer cannot be
// reached, 153 when it does not answer, 154 for other failures) and, with automatic acquisition off, the
// question 438 when the printer is another machine than the one configured: No cancels (*pbCancelled, 0
// returned), Yes resets the device options to the built-in defaults (*pbReset). *pbAuthChanged is the
// request's bUiOptionsChanged.
__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptionsEx(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                            LPBYTE pSheetWork, PDEVOPTREQ pReq, INT* pbCancelled, INT* pbReset,
                            INT* pbAuthChanged);
// VXLK_GetDeviceOptions.
__declspec(dllexport) INT WINAPI
    VXLK_GetDeviceOptionsFwd(HWND hPage, HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev,
                             LPBYTE pSheetWork, PDEVOPTREQ pReq);
}
