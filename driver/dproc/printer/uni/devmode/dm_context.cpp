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

INT DmOsVersionClass(void) {
    OSVERSIONINFOW vi;
    ZeroMemory(&vi, sizeof(vi));
    vi.dwOSVersionInfoSize = sizeof(vi);
    if (!GetVersionExW(&vi) || vi.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        return -1;
    }
    if (vi.dwMajorVersion == 4) {
        return 0;
    }
    if (vi.dwMajorVersion == 5) {
        switch (vi.dwMinorVersion) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 4;
        }
    }
    return vi.dwMajorVersion >= 6 ? 4 : -1;
}
