// Library entry point.
#include <windows.h>

namespace {
HINSTANCE g_module;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        g_module = hinstDLL;
        DisableThreadLibraryCalls(hinstDLL);
        break;
    case DLL_PROCESS_DETACH:
        g_module = nullptr;
        break;
    default:
        break;
    }
    return TRUE;
}
