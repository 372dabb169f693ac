// Library entry point.
#include <windows.h>

#include <drvcrypt.h>

#include "startup/startup_internal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hinstDLL);
        // The cipher keys lie beside this module.
        CryptKeysSetModule(hinstDLL);
        ProcessAttach(hinstDLL);
        break;
    case DLL_PROCESS_DETACH:
        ProcessDetach();
        CryptKeysUnload();
        break;
    default:
        break;
    }
    // Nothing in start-up makes the load fail.
    return TRUE;
}
