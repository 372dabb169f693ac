// Binding of the device-dependent procedure library WDRX7T_D into DDPROCTABLE.
#include <windows.h>

#include "startup_internal.h"

// Fills one table of function pointers from the sibling library WDRX7T_D.DLL and hands it out
// whole or by slot. The names here stand in slot order: LoadDDProcLib puts the address of name i
// into apfn[i], so a slot number and its name must move together. The module handle marks the
// table as filled, which makes a second load or a second free do nothing.
const CHAR* const g_apszDDProcNames[DDPROC_SLOT_COUNT] = {
    "DrawPrinterView",
    "MIB_IsAccessOK",
    "MIB_IsModelOK",
    "MIB_OptionRequest",
    "MIB_MrkSupRequest",
    "MIB_OverlayRequest",
    "MIB_FreeOverlayInfo",
    "MIB_ProfileRequest",
    "MIB_FreeProfileInfo",
    "GET_MrkSupItemList",
    "DrawLogoImage",
    "DrawLogoVersionTab",
    "DDProc_DeviceCapabilities",
    "DDProc_DlgProc",
    "DDProc_FeatureNameItemTable",
    "DDProc_FeatureNameValuePtr",
    "DDProc_GetPrinterIPAddress",
    "DDProc_IsEnableBdcLib",
    "DDProc_GetPrinterInfo_MIB",
    "DDProc_GetPrinterInfo_MIB2",
    "DDProc_GetPrinterStatus_USB",
    "DDProc_DeletePrinterStatus_USB",
    "DDProc_IsSupportModel_USB",
    "DDProc_OptionRequest_USB",
    "DDProc_InputTrayStatus_USB",
    "DDProc_Chk_ChangeMessage_Staple",
    "DDProc_Chk_ChangeMessage_Punch",
    "DDProc_Chk_AvailablePunch",
    "DDProc_Chk_AvailableStaple",
};

namespace {

DDPROCTABLE s_DDProc = {};

const WCHAR s_szDDProcName[] = TEXT("WDRX7T_D.DLL");

} // namespace

void LoadDDProcLib(HINSTANCE hInstance) {
    if (s_DDProc.hModule != NULL)
        return;
    // The library lies in the folder of this module only.
    HMODULE hModule = LoadSiblingLibrary(hInstance, s_szDDProcName);
    if (hModule == NULL)
        return;
    // A name the library does not export leaves its slot NULL and loading still succeeds, so a
    // caller has to test each pointer.
    for (UINT i = 0; i < DDPROC_SLOT_COUNT; i++)
        s_DDProc.apfn[i] = GetProcAddress(hModule, g_apszDDProcNames[i]);
    s_DDProc.hModule = hModule;
}

void FreeDDProcLib(void) {
    if (s_DDProc.hModule == NULL)
        return;
    FreeLibrary(s_DDProc.hModule);
    // Pointers copied out earlier may be dead after the unload; clearing the slots makes GetDDProc
    // return NULL.
    for (UINT i = 0; i < DDPROC_SLOT_COUNT; i++)
        s_DDProc.apfn[i] = NULL;
    s_DDProc.hModule = NULL;
}

HMODULE GetDDProcLibHandle(void) {
    return s_DDProc.hModule;
}

const DDPROCTABLE* GetDDProcTable(void) {
    return &s_DDProc;
}

FARPROC GetDDProc(DDPROCSLOT nSlot) {
    return (nSlot >= 0 && nSlot < DDPROC_SLOT_COUNT) ? s_DDProc.apfn[nSlot] : NULL;
}
