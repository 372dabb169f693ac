// Library entry point.
#include <windows.h>

#include <drvcrypt.h>

#include "udcmodule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hinstDLL);
        Udc_SetOwnModule(hinstDLL);
        // The cipher keys lie beside this module.
        CryptKeysSetModule(hinstDLL);
        // A description that cannot be read leaves the capability record null.
        Udc_LoadDescriptionData();
        break;
    case DLL_PROCESS_DETACH:
        Udc_FreeDescriptionData();
        Udc_FreeUiProcDll();
        CryptKeysUnload();
        break;
    default:
        break;
    }
    return TRUE;
}
