// Settings import and export: the texts of the import error messages, loaded at start-up.
#pragma once

#include <windows.h>

#include <xpdfile.h>

void Sprinst_LoadErrorMessages(PXPDFILE pFile);
void Sprinst_FreeErrorMessages(void);
