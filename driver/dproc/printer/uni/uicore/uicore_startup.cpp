// Authentication message texts read at start-up.
#include <windows.h>

#include "uicore_startup.h"

// TODO(UI core job-message): fill the 22-row authentication message table from "MessageStr".
BOOL Udc_LoadMessageStr(PXPDFILE pFile) {
    UNREFERENCED_PARAMETER(pFile);
    return FALSE;
}

// TODO(UI core job-message): free the texts of the table.
void Udc_FreeMessageStr(void) {}
