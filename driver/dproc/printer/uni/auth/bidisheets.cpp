// The start-up entries of the UI core that bring the printer's reported options into device options: at
// printer initialisation and when the document or device property sheets open.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include <authcomm.h>
#include <printerkey.h>

#include "bidi.h"
#include "devoptions.h"
#include "../framework/uisheetwork.h"
#include "../printer/devmerge.h"
#include "../printer/devoptreq.h"
#include "../startup/uniglobals.h"

namespace {

// The printer read into the device options (and the work area when given): a BIDIINIT code, what the merge
// changed in *pdwFlags. The read and the merge work on a copy, which replaces the device options only after
// BIDIINIT_OK: a failed read leaves them byte for byte as they were.
INT ReadAndMerge(HANDLE hPrinter, LPVOID pCom, PDEVOPTION pDevOption, POEMDEV pOemDev, PSHEETWORK pWork,
                 DWORD* pdwFlags) {
    *pdwFlags = 0;
    DEVOPTION work;
    memcpy(&work, pDevOption, sizeof(work));
    DEVOPTREQ req;
    DevOptReq_Init(&req);
    INT nResult = BIDIINIT_NOT_READ;
    if (VXLK_GetDeviceOptions(nullptr, hPrinter, pCom, &work, pOemDev, reinterpret_cast<LPBYTE>(pWork), &req))
        nResult = DevMerge_Read(hPrinter, &work, pWork, &req, pdwFlags) ? BIDIINIT_OK : BIDIINIT_NOT_APPLIED;
    DevOptReq_Release(&req);
    if (nResult == BIDIINIT_OK)
        memcpy(pDevOption, &work, sizeof(work));
    else
        *pdwFlags = 0;
    SecureZeroMemory(&work, sizeof(work)); // it holds the stored key's cipher bytes
    return nResult;
}

// With automatic acquisition off: only the printer's host address into the work area.
void FillHostAddress(HANDLE hPrinter, LPCWSTR pszPrinterName, const DEVOPTION* pDevOption, PSHEETWORK pWork) {
    WCHAR szPrinter[MAX_PATH] = {};
    if (pszPrinterName && pszPrinterName[0])
        lstrcpynW(szPrinter, pszPrinterName, MAX_PATH);
    else if (!Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH))
        return;
    DWORD dwUsb = 0;
    CHAR szHost[SHEETWORK_HOST_CHARS] = {};
    if (Dev_GetPrinterAddress(1, GetDDProcLibHandle(), szPrinter, pDevOption, &dwUsb, szHost,
                              sizeof(szHost)) == DEVADDR_OK) {
        szHost[sizeof(szHost) - 1] = 0;
        memcpy(pWork->szPrinterHost, szHost, sizeof(szHost));
    }
}

INT SheetsInit(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom, PDEVOPTION pDevOption, LPBYTE pSheetWork,
               POEMDEV pOemDev, DWORD* pdwFlags) {
    *pdwFlags = 0;
    auto* pWork = reinterpret_cast<PSHEETWORK>(pSheetWork);
    if (!hPrinter || !pDevOption || !pWork)
        return BIDIINIT_ARGUMENT;
    ZeroMemory(pWork->szPrinterHost, sizeof(pWork->szPrinterHost));
    if (pDevOption->nAutoAcquisition == 0) {
        FillHostAddress(hPrinter, pszPrinterName, pDevOption, pWork);
        return BIDIINIT_OK;
    }
    return ReadAndMerge(hPrinter, pCom, pDevOption, pOemDev, pWork, pdwFlags);
}

} // namespace

extern "C" {

__declspec(dllexport) INT WINAPI
    Bidi_PrnterEvent_Initialize(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom, POEMDEV pOemDev,
                                PDEVOPTION pDevOption) {
    UNREFERENCED_PARAMETER(pszPrinterName);
    if (!hPrinter || !pDevOption)
        return BIDIINIT_ARGUMENT;
    if (pDevOption->nAutoAcquisition == 0)
        return BIDIINIT_OK;
    DWORD dwFlags = 0;
    return ReadAndMerge(hPrinter, pCom, pDevOption, pOemDev, nullptr, &dwFlags);
}

__declspec(dllexport) INT WINAPI
    Bidi_DocumentPropertySheets_Init(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                     PDEVOPTION pDevOption, LPBYTE pSheetWork, POEMDEV pOemDev) {
    DWORD dwFlags = 0;
    return SheetsInit(hPrinter, pszPrinterName, pCom, pDevOption, pSheetWork, pOemDev, &dwFlags);
}

__declspec(dllexport) INT WINAPI
    Bidi_DevicePropertySheets_Init(HANDLE hPrinter, LPCWSTR pszPrinterName, LPVOID pCom,
                                   PDEVOPTION pDevOption, LPBYTE pSheetWork, POEMDEV pOemDev, DWORD* pdwFlag1,
                                   DWORD* pdwFlag2, DWORD* pdwFlag3) {
    DWORD dwFlags = 0;
    const INT nResult = SheetsInit(hPrinter, pszPrinterName, pCom, pDevOption, pSheetWork, pOemDev, &dwFlags);
    const DWORD adw[] = {(dwFlags & DEVMERGE_OPTIONS) ? 1u : 0u, (dwFlags & DEVMERGE_TRAYS) ? 1u : 0u,
                         (dwFlags & (DEVMERGE_KEY | DEVMERGE_KEYBOX)) ? 1u : 0u};
    DWORD* apOut[] = {pdwFlag1, pdwFlag2, pdwFlag3};
    for (size_t i = 0; i < 3; i++)
        if (apOut[i])
            *apOut[i] = nResult == BIDIINIT_OK ? adw[i] : 0;
    return nResult;
}

} // extern "C"
