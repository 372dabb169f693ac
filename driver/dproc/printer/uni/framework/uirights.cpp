// UI framework: what the user may do with a printer, and which system the library runs on.
#include "uirights.h"

#include <winspool.h>

INT UiCanAdministerPrinter(LPCWSTR pszPrinterName) {
    if (pszPrinterName == NULL || pszPrinterName[0] == 0)
        return 0;
    WCHAR szName[MAX_PATH + 1] = {};
    lstrcpynW(szName, pszPrinterName, MAX_PATH);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ACCESS_ADMINISTER;
    HANDLE hPrinter = NULL;
    if (!OpenPrinterW(szName, &hPrinter, &defaults) || hPrinter == NULL)
        return 0;
    ClosePrinter(hPrinter);
    return 1;
}

INT UiIsVistaOrLater(void) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return 0;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5 ? 1 : 0;
}
