// Library entry point.
#include <windows.h>

#include <drvcrypt.h>

namespace {
HINSTANCE g_module;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        g_module = hinstDLL;
        DisableThreadLibraryCalls(hinstDLL);
        // The cipher keys lie beside this module.
        CryptKeysSetModule(hinstDLL);
        break;
    case DLL_PROCESS_DETACH:
        CryptKeysUnload();
        g_module = nullptr;
        break;
    default:
        break;
    }
    return TRUE;
}
