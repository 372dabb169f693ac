// Library entry point.
#include <windows.h>

#include <drvcrypt.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hinstDLL);
        // The cipher keys lie beside this module.
        CryptKeysSetModule(hinstDLL);
        break;
    case DLL_PROCESS_DETACH:
        CryptKeysUnload();
        break;
    default:
        break;
    }
    return TRUE;
}
