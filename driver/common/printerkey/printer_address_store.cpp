// Storing the printer's address as printer data "IPAddress" (the UI core only).
#include <windows.h>
#include <winspool.h>

#include <printerkey.h>

BOOL Udc_StorePrinterAddress(LPCWSTR pszPrinter) {
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!pszPrinter || !OpenPrinterW(const_cast<LPWSTR>(pszPrinter), &hPrinter, &defaults)) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    CHAR szAddress[260];
    DWORD cb = 0;
    if (Udc_GetPrinterAddress(hPrinter, FALSE, pszPrinter, szAddress, sizeof(szAddress), &cb)) {
        WCHAR szWide[260];
        INT cch = Cmn_MultiToWide(szAddress, -1, szWide, sizeof(szWide), static_cast<UINT>(-1));
        bOk = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("IPAddress")), REG_SZ,
                              reinterpret_cast<LPBYTE>(szWide),
                              static_cast<DWORD>(cch + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
    }
    ClosePrinter(hPrinter);
    return bOk;
}
