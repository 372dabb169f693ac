// Library entry point.
#include <windows.h>

#include <commctrl.h>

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
        // TODO(uicore): both calls inside the module's activation context, once the layer has them.
        InitCommonControls();
        {
            INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
            InitCommonControlsEx(&icc);
        }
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
        break;
    default:
        break;
    }
    return TRUE;
}
