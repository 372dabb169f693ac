// Settings import and export: the texts of the import error messages, loaded at start-up.
#pragma once

#include <windows.h>

#include <xpdfile.h>

// The description section that holds the texts ERMSG_00 to ERMSG_15.
#define SPRINST_MESSAGE_SECTION "Sprinst_ErrorMessage"

void Sprinst_LoadErrorMessages(PXPDFILE pFile);
void Sprinst_FreeErrorMessages(void);
// The ANSI text of an error code: the description's, else a fixed one; never null.
LPCSTR Sprinst_GetErrorText(DWORD dwCode);
