// Binding of the device web-service library WDRX7T_O.
#include <windows.h>

#include "vxlk_binding.h"

namespace {
CRITICAL_SECTION s_csVxlk;
BOOL s_bLockReady = FALSE;
HMODULE s_hVxlk = NULL;
} // namespace

void VXLK_InitLock(void) {
    if (s_bLockReady)
        return;
    InitializeCriticalSection(&s_csVxlk);
    s_bLockReady = TRUE;
}

// TODO(authentication and device communication): load WDRX7T_O.DLL beside the library and resolve
// its 19 entry points (any missing one unloads it).
void VXLK_LoadLibrary(void) {}

void VXLK_FreeLibrary(void) {
    if (!s_bLockReady)
        return;
    EnterCriticalSection(&s_csVxlk);
    if (s_hVxlk != NULL) {
        FreeLibrary(s_hVxlk);
        s_hVxlk = NULL;
    }
    LeaveCriticalSection(&s_csVxlk);
}

void VXLK_DeleteLock(void) {
    if (!s_bLockReady)
        return;
    DeleteCriticalSection(&s_csVxlk);
    s_bLockReady = FALSE;
}

LPCRITICAL_SECTION VXLK_GetLock(void) {
    return s_bLockReady ? &s_csVxlk : NULL;
}
HMODULE VXLK_GetLibrary(void) {
    return s_hVxlk;
}
