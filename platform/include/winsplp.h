// Services of the print spooler for the code that runs inside it (spoolss).
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

// The calling thread stops impersonating its printer client; the returned token brings it back.
WINSPOOLAPI HANDLE WINAPI RevertToPrinterSelf(void);
// The thread impersonates the client again; the token handle is consumed.
WINSPOOLAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken);

WINPLAT_END_C
