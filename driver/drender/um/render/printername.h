// The display name of a printer for per-user registry paths.
#pragma once

#include <windows.h>

// Resolves a printer name given without its leading backslashes into pszBuffer (cchBuffer characters):
// 0 on success, else a Win32 error (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER or the registry's).
// A client-side-rendering name "CSR|<server>\<printer id>" becomes "<server>\<printerName>" from the
// printer's DsSpooler key of the client-side rendering provider; any other name is copied, preceded by
// "<server>\" when a server name is given that is not this computer's.
DWORD RdResolveServerPrinterName(LPCWSTR pszName, LPCWSTR pszServer, LPWSTR pszBuffer, DWORD cchBuffer);
