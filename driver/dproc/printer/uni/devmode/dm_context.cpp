// Start-up data of the settings model, read through the getters of the library's start-up.
#include "dm_context.h"

#include "../framework/uiframework_startup.h"

const CMNDCDATA* DmCmnDc(void) {
    return GetCmnDcData();
}

const DEVOPTITEM* DmDevOptItems(void) {
    return GetDevOptItemTable();
}

LPCWSTR DmVendorName(void) {
    LPCWSTR psz = GetVendorName();
    return psz && psz[0] ? psz : TEXT("ORVANTE");
}

HINSTANCE DmModule(void) {
    return GetModuleInstance();
}

FARPROC DmDDProc(DDPROCSLOT nSlot) {
    return GetDDProc(nSlot);
}

void DmRefreshLocaleDefaults(void) {
    UiRefreshLocaleDefaults();
}
