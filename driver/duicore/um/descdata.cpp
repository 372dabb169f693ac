// The capability record, vendor name and Excel job control default of the description beside the module.
#include <windows.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <uidata.h>
#include <xpdfile.h>

#include "udcmodule.h"

namespace {

PCMNDCDATA g_pCmnDc = nullptr;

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
    if (pCmnDc) {
        SetExcelJobCtrlDefault(pFile, pCmnDc);
        Udc_LoadVendorName(pFile);
    }
    XpdCloseFile(pFile);
    g_pCmnDc = pCmnDc;
    return pCmnDc != nullptr;
}

VOID Udc_FreeDescriptionData() {
    if (g_pCmnDc) {
        Delete_CmnDevCap(g_pCmnDc);
        g_pCmnDc = nullptr;
    }
}

PCMNDCDATA Udc_GetCmnDcData() {
    return g_pCmnDc;
}
