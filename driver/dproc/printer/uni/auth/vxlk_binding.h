// Binding of the device web-service library WDRX7T_O, serialised by one critical section.
#pragma once

#include <windows.h>

void VXLK_InitLock(void);
void VXLK_LoadLibrary(void);
void VXLK_FreeLibrary(void);
void VXLK_DeleteLock(void);
// The lock every call into the library holds.
LPCRITICAL_SECTION VXLK_GetLock(void);
// The bound library, null when it is not loaded.
HMODULE VXLK_GetLibrary(void);
