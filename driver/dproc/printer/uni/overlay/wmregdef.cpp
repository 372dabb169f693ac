// The built-in watermarks registered as a new printer's public list (called by the UI core when a printer
// is initialised).
#include "wmregdef.h"

#include <windows.h>
#include <winspool.h>

#include <wmstore.h>

namespace {

BOOL RegisterOn(HANDLE hPrinter) {
    const BOOL bWritten = RegDefWMark(hPrinter);
    const BOOL bClosed = ClosePrinter(hPrinter);
    return bWritten && bClosed;
}

} // namespace

extern "C" BOOL WINAPI Prc_RegDefWMarkW(LPCWSTR pszPrinter) {
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!pszPrinter || !OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, &defaults) || !hPrinter)
        return FALSE;
    return RegisterOn(hPrinter);
}

extern "C" BOOL WINAPI Prc_RegDefWMarkA(LPCSTR pszPrinter) {
    if (!pszPrinter)
        return FALSE;
    WCHAR szName[MAX_PATH + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, pszPrinter, -1, szName, MAX_PATH) == 0)
        return FALSE;
    return Prc_RegDefWMarkW(szName);
}
