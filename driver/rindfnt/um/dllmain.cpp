// Library entry point: keeps the module handle for the resource lookups and the module path.
#include <windows.h>

#include "xlfont.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(lpvReserved);
    if (LOWORD(fdwReason) == DLL_PROCESS_ATTACH) {
        XlFontSetModule(hinstDLL);
        DisableThreadLibraryCalls(hinstDLL);
    }
    return TRUE;
}
