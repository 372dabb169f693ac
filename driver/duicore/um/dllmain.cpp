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
        // The common controls the pages use, then the standard classes.
        Udc_InitCommonControls();
        Udc_BindComEntries();
        // A description that cannot be read leaves the description data null.
        Udc_LoadDescriptionData();
        Udc_InitDocumentLock();
        break;
    case DLL_PROCESS_DETACH:
        Udc_FreeDescriptionData();
        Udc_UnbindComEntries();
        Udc_FreeUiProcDll();
        Udc_DeleteDocumentLock();
        CryptKeysUnload();
        Udc_ReleaseActCtx();
        break;
    default:
        break;
    }
    return TRUE;
}
