// The process-wide data of the description beside the module: the capability record, the device option
// table, the media type list, the output method and device option defaults, the stored-password cipher
// settings, the vendor name, the Excel job control default and the authentication message texts.
#include <windows.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <udcmsgstr.h>
#include <uidata.h>
#include <xpdfile.h>

#include "udcmodule.h"

namespace {

// The UI core makes no secure-print mode of its own.
constexpr INT kSecurePrintMode = 0;

PCMNDCDATA g_pCmnDc = nullptr;
PDEVOPTITEM g_pDevOptions = nullptr;
PMEDIATYPELIST g_pMediaTypes = nullptr;

} // namespace

BOOL Udc_LoadDescriptionData() {
    if (g_pCmnDc) {
        return TRUE;
    }
    WCHAR szPath[MAX_PATH];
    if (!Udc_MakeSiblingPath(TEXT("WDRX7T_D.XPD"), szPath, MAX_PATH)) {
        return FALSE;
    }
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (!pFile) {
        return FALSE;
    }
    PCMNDCDATA pCmnDc = Load_CmnDevCap(pFile);
    if (!pCmnDc) {
        XpdCloseFile(pFile);
        return FALSE;
    }
    SetDefaultOutputMethod(pFile, pCmnDc);
    g_pDevOptions = CreateDeviceOptionTable(pFile, pCmnDc, kSecurePrintMode);
    ResetBuiltinDefaultDevOption();
    BuildDefaultDevOption(pFile, nullptr, pCmnDc);
    SetDefaultDevOptionSelection();
    UiCrypt_LoadSettings(pFile);
    SetExcelJobCtrlDefault(pFile, pCmnDc);
    Udc_LoadVendorName(pFile);
    g_pMediaTypes = CreateMediaTypeList(pFile, pCmnDc);
    Udc_LoadMessageStr(pFile);
    XpdCloseFile(pFile);
    g_pCmnDc = pCmnDc;
    return TRUE;
}

VOID Udc_FreeDescriptionData() {
    if (g_pDevOptions) {
        DeleteDeviceOptionTable(g_pDevOptions);
        g_pDevOptions = nullptr;
    }
    if (g_pCmnDc) {
        Delete_CmnDevCap(g_pCmnDc);
        g_pCmnDc = nullptr;
    }
    if (g_pMediaTypes) {
        DeleteMediaTypeList(g_pMediaTypes);
        g_pMediaTypes = nullptr;
    }
    Udc_FreeMessageStr();
}

PCMNDCDATA Udc_GetCmnDcData() {
    return g_pCmnDc;
}

PDEVOPTITEM Udc_GetDevOptItemTable() {
    return g_pDevOptions;
}

PMEDIATYPELIST Udc_GetMediaTypeList() {
    return g_pMediaTypes;
}
