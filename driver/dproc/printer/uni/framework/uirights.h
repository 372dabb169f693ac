// UI framework: what the user may do with a printer, and which system the library runs on.
#pragma once

#include <windows.h>

// 1 when the printer can be opened for administration by the calling user.
INT UiCanAdministerPrinter(LPCWSTR pszPrinterName);
// 1 on the NT platform with a major version above 5.
INT UiIsVistaOrLater(void);
