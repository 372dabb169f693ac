// Library entry point.
#include <windows.h>

#include <drvcrypt.h>

#include "ddi/hookwork.h"
#include "render/description.h"
#include "render/separator.h"
#include "text/separator.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    switch (LOWORD(fdwReason)) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hinstDLL);
        // The device description, the cipher keys and the other files of the driver lie beside this module.
        RdSetModuleHandle(hinstDLL);
        CryptKeysSetModule(hinstDLL);
        RdSetSeparatorTextWriter(TxtDrawSeparatorPage);
        // The module holds the description from attach to detach; without it no hook could work. A failed
        // attach is followed by the detach, which releases what was set up.
        if (!RdLoadDescription()) {
            return FALSE;
        }
        break;
    case DLL_PROCESS_DETACH:
        // Unloaded (not the process ending): the tables kept for later contexts go with the module.
        if (lpvReserved == nullptr) {
            RdHookDisableDriver();
        }
        RdUnloadDescription();
        CryptKeysUnload();
        break;
    default:
        break;
    }
    return TRUE;
}
