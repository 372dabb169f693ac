// The UI core's own module, its sibling files and the exports of the UI procedure library.
#pragma once

#include <windows.h>

#include <cmndcdata.h>

VOID Udc_SetOwnModule(HMODULE hModule);
HMODULE Udc_GetOwnModule();
// The UI core's module path with its last 12 characters replaced by pszSibling (a 12-character name); FALSE
// when the result does not fit in cchPath characters.
BOOL Udc_MakeSiblingPath(LPCWSTR pszSibling, LPWSTR pszPath, DWORD cchPath);
// WDRX7T_U.DLL beside the UI core, loaded at the first request; null when it cannot be loaded (the next
// request tries again).
HMODULE Udc_LoadUiProcDll();
VOID Udc_FreeUiProcDll();
// An export of the UI procedure library; null when the library or the name is missing.
FARPROC Udc_GetUiProcExport(LPCSTR pszName);

// The capability record of WDRX7T_D.XPD beside the UI core with the vendor name and the Excel job control
// default; null when the description cannot be read.
BOOL Udc_LoadDescriptionData();
VOID Udc_FreeDescriptionData();
PCMNDCDATA Udc_GetCmnDcData();
