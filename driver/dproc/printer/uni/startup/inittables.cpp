// Start-up and shut-down of the library: the attach and detach sequences and the description tables.
#include <windows.h>

#include <string.h>

#include <cmndcdata.h>
#include <drvdefaults.h>

#include "../auth/vxlk_binding.h"
#include "../constraints/cstbind.h"
#include "../constraints/cstengine.h"
#include "../framework/uiframework_startup.h"
#include "../presets/sprinst_messages.h"
#include <udcmsgstr.h>
#include <uidata.h>
#include "startup_internal.h"

// Brings the library's shared tables up at attach and takes them down at detach. ProcessAttach
// allocates the message tables first, then InitGlobalTables resets the static lists to their
// built-in content and lays the description file over them, and last the constraint rules are
// loaded and bound to the resulting option table and capability record. That order matters, since
// later steps read what earlier ones stored through the setters. ProcessDetach releases the rule
// data before ReleaseGlobalTables deletes the record and option table it was built from.
void ResetConstraintState(void) {
    g_nCstCounter = 0;
    memset(g_anCstItemPos, 0, sizeof(g_anCstItemPos));
}

void InitGlobalTables(HINSTANCE hInstance) {
    // Every static table starts from its built-in content; a description that cannot be read leaves it so.
    ResetDispStrTables();
    ResetOptionLists();
    ResetStartupValues();
    ResetBuiltinDefaultOEMDev();
    ResetBuiltinDefaultDevOption();

    WCHAR szPath[MAX_PATH] = {};
    if (!BuildSiblingPath(hInstance, DESCRIPTION_FILE_NAME, szPath, MAX_PATH))
        return;
    PXPDFILE pFile = XpdOpenFile(szPath);
    if (pFile == NULL)
        return;
    PCMNDCDATA pCmnDc = Load_CmnDevCap(pFile);
    if (pCmnDc == NULL) {
        XpdCloseFile(pFile);
        return;
    }
    // From here on GetCmnDcData and GetCmnDcFeatures answer from this description. The record
    // outlives the file and is deleted in ReleaseGlobalTables.
    SetCmnDcData(pCmnDc);
    XpdVer_ReadDescVersion(pFile);
    UiEditRulesLoad(pFile, pCmnDc);
    // Both default builders get the same paper key, so the device data and the option defaults
    // start from one paper.
    LPCSTR pszPaperKey = GetLocaleDefaultPaperKey(pCmnDc, pFile);
    BuildDefaultOEMDev(pFile, pCmnDc, pszPaperKey, hInstance, DEVFONT_LIBRARY_NAME);
    BuildDefaultDevOption(pFile, pszPaperKey, pCmnDc);
    // Reads the default device data, so it has to follow BuildDefaultOEMDev.
    Cst_SetBindingEdgeKeyword(pCmnDc, GetBuiltinDefaultOEMDev());
    // Changes the finishing rows inside the record, so it must come before LoadStartupTables,
    // which is handed that record.
    ApplyFinishingSubstitutes(pCmnDc);
    LoadStartupTables(pFile, pCmnDc);
    SetDefaultDevOptionSelection(); // the option table is built by now
    LoadAllMessageTables(pFile);
    LoadSupplyShopSwitch(pFile);
    LoadLongKeyValueSettings(pFile);
    // The destination lists keep their built-in rows for any colour setting other than 3 or 4.
    INT nColorSetting = pCmnDc->Feature.nDlg_ColorSetting;
    if (nColorSetting == 3 || nColorSetting == 4)
        LoadDestinationLists(pFile);
    UiLoadTabToolTips(pFile);
    Sprinst_LoadErrorMessages(pFile);
    UiCrypt_LoadSettings(pFile);
    SetMediaTypeListPtr(CreateMediaTypeList(pFile, pCmnDc));
    Udc_LoadMessageStr(pFile);
    UiRefreshLocaleDefaultsFrom(pFile);
    // Loaders that take pFile have to stand above this line.
    XpdCloseFile(pFile);
    UiInitTabPaperDefaults();
}

// Each shared pointer is set to NULL once its object is deleted, so the getters do not hand out a
// dead one.
void ReleaseGlobalTables(void) {
    Delete_CmnDevCap(GetCmnDcData());
    SetCmnDcData(NULL);
    PDEVOPTITEM pTable = GetDevOptItemTable();
    SetUserPaperOptionTable(NULL);
    DeleteDeviceOptionTable(pTable);
    SetDevOptItemTable(NULL);
    UiEditRulesFree();
    DeleteMediaTypeList(GetMediaTypeListPtr());
    SetMediaTypeListPtr(NULL);
    Udc_FreeMessageStr();
}

void ProcessAttach(HINSTANCE hInstance) {
    SetModuleInstance(hInstance);
    XpdVer_ResetVersions();
    // A library that fails to load is stored as NULL and the attach goes on; ProcessDetach tests
    // for that before it frees.
    SetImgResInst(LoadSiblingLibrary(hInstance, TEXT("WDRX7T_R.DLL")));
    SetDlgResInst(LoadSiblingLibrary(hInstance, TEXT("WDRX7T_S.DLL")));
    VXLK_InitLock();
    VXLK_LoadLibrary();
    // The tables must exist before InitGlobalTables runs, because the message loader passes over a
    // table whose handle is NULL. A failed allocation therefore costs that table's texts but does
    // not stop the attach.
    AllocMessageStrTable();
    AllocChgMessageStrTable();
    AllocCstMessageStrTable();
    AllocToolChipStrTable();
    AllocViewTipsStrTable();
    AllocHintStrTable();
    AllocHintBlocks();
    ResetConstraintState();
    InitGlobalTables(hInstance);
    PCSTFILEHEADER pHeader = Cst_GetFileHeader();
    // Cleared so that a rule file that fills in nothing leaves nRules at 0, the count
    // Cst_BuildRuleIndex is then given.
    memset(pHeader, 0, sizeof(*pHeader));
    Cst_LoadRuleFile(hInstance, pHeader);
    LoadDDProcLib(hInstance);
    // Needs the option table, so it cannot move above InitGlobalTables. ProcessDetach frees the
    // handle with GlobalFree.
    SetCstItemTable(Cst_BuildItemTable(Cst_GetItemDefinitions(), GetDevOptItemTable()));
    // Without a capability record there is nothing to bind the rules to.
    PCMNDCDATA pCmnDc = GetCmnDcData();
    if (pCmnDc != NULL) {
        Cst_SetBindingEdgeKeyword(pCmnDc, GetBuiltinDefaultOEMDev());
        Cst_BuildRuleIndex(Cst_GetRules(), (DWORD)pHeader->nRules, GetCstItemTable(), pCmnDc);
    }
    XpdVer_ReadDriverVersion(hInstance);
    XpdVer_ReadCommandVersion(hInstance);
    XpdVer_SetCstVersion(pHeader);
}

void ProcessDetach(void) {
    if (GetMessageStrTable() != NULL)
        FreeMessageStrTable();
    if (GetChgMessageStrTable() != NULL)
        FreeChgMessageStrTable();
    if (GetCstMessageStrTable() != NULL)
        FreeCstMessageStrTable();
    if (GetToolChipStrTable() != NULL)
        FreeToolChipStrTable();
    if (GetViewTipsStrTable() != NULL)
        FreeViewTipsStrTable();
    if (GetHintStrTable() != NULL)
        FreeHintStrTable();
    FreeHintBlocks();
    UiDestroyToolWnds();
    // The reverse of the attach, where the lock is made before the library is loaded.
    VXLK_FreeLibrary();
    VXLK_DeleteLock();
    if (GetImgResInst() != NULL) {
        FreeLibrary(GetImgResInst());
        SetImgResInst(NULL);
    }
    // The dialog-template library is loaded at every attach, so it is given back here as well.
    if (GetDlgResInst() != NULL) {
        FreeLibrary(GetDlgResInst());
        SetDlgResInst(NULL);
    }
    Cst_FreeRuleTables(Cst_GetFileHeader());
    Cst_FreeRuleIndex();
    Cst_FreeBindings();
    ReleaseGlobalTables();
    HGLOBAL hItems = GetCstItemTable();
    if (hItems != NULL)
        GlobalFree(hItems);
    SetCstItemTable(NULL);
    Sprinst_FreeErrorMessages();
    FreeDDProcLib();
}
