// The one order of the start-up loads: display strings, option lists, lists by key rules and single values.
#include <windows.h>

#include <string.h>

#include <drvdefaults.h>

#include "startup_internal.h"

namespace {

// Secure print is never forced through the option table until the capability record names a mode.
constexpr INT kSecurePrintMode = 0;

// Display-string counterpart of T and O. Sections that fill several tables are loaded by calling
// this once per index, so each call reads the section again for another table.
void D(PXPDFILE pFile, LPCSTR pszSection, UINT nIndex = 0) {
    LoadDispStr(pFile, pszSection, nIndex);
}

// The lookup returns the record size along with the list, because the lists hold records of 144,
// 145, 146 or 241 bytes and the loader needs the right stride. An unknown name gives a null list,
// which is passed on unchanged.
void T(PXPDFILE pFile, LPCSTR pszSection, UINT nIndex = 0) {
    DWORD cb = 0;
    LPVOID pList = GetStartupOptionList(pszSection, nIndex, &cb);
    LoadItemTexts(pFile, pszSection, pList, cb);
}

// Serves lists that take their items and order from the section, not just their texts. It reaches
// only the first list of a name and drops the loader's result, so a caller that needs a fallback
// must call LoadItemListOrdered itself, as the FontDownload step does.
void O(PXPDFILE pFile, LPCSTR pszSection, BOOL bNeedOrderBit = FALSE) {
    DWORD cb = 0;
    LPVOID pList = GetStartupOptionList(pszSection, 0, &cb);
    LoadItemListOrdered(pFile, pszSection, pList, cb, bNeedOrderBit);
}

// Texts of the lists of the capability record; a list the description lacks is skipped. Their sections hold
// option records, so the entries are taken through the offset array.
void TCap(PXPDFILE pFile, LPCSTR pszSection, LPVOID pList, DWORD cbRecord) {
    if (pList != nullptr)
        LoadItemTextsByArray(pFile, pszSection, pList, cbRecord);
}

// Takes a one-time snapshot of a list into its twin, which no section fills directly. Run it after
// the source has been loaded, since later changes to the source do not reach the copy.
void CopyList(LPCSTR pszFrom, LPCSTR pszTo) {
    DWORD cbFrom = 0, cbTo = 0;
    UINT nFrom = 0, nTo = 0;
    LPBYTE pFrom = OptionListStorage(pszFrom, 0, &cbFrom, &nFrom);
    LPBYTE pTo = OptionListStorage(pszTo, 0, &cbTo, &nTo);
    // The records are copied as raw bytes, so both lists must have the same record size; with
    // different strides every record after the first would land at the wrong offset.
    if (pFrom == nullptr || pTo == nullptr || cbFrom != cbTo)
        return;
    // The smaller record count bounds the copy. With 10 source and 8 target records of 145 bytes,
    // 8 * 145 = 1160 bytes are copied.
    memcpy(pTo, pFrom, (nFrom < nTo ? nFrom : nTo) * cbTo);
}

// Fills the copy-protect lists for one of two dialogs: the value 256 selects the driver-side one,
// every other value the CPE and CSE sections. Some names of both branches stand for the same
// storage (CPDE_String and CPE_String are one strings list), so exactly one branch may run.
void LoadCopyProtectBranch(PXPDFILE pFile, const CMNDCDATA* pCmnDc) {
    INT nCopyProtect = pCmnDc->Feature.nCopyProtect;
    if (nCopyProtect == 256) {
        // Must come before the loads below: it overwrites the lists with built-in items and would
        // wipe out whatever had been read from the description.
        UseCopyProtectDrvLists();
        O(pFile, "CPDE_String");
        POEMDEV pDefault = GetBuiltinDefaultOEMDev();
        if (pDefault != nullptr) {
            // The whole 64-byte buffer is copied into the record, so it is zeroed first. lstrcpynW
            // stores at most 31 characters and the NUL, and the units after a short name stay
            // zero. The default face depends on the watermark fonts, which step 9 loads before
            // this branch runs.
            WCHAR szFace[32] = {};
            lstrcpynW(szFace, GetDefaultWatermarkFont(), 32);
            memcpy(reinterpret_cast<LPBYTE>(pDefault) + offsetof(OEMDEV, szCPFontName), szFace,
                   sizeof(szFace));
        }
        T(pFile, "CPDE_TextSize");
        T(pFile, "CPDE_TextAngle");
        T(pFile, "CPDE_Effect");
        T(pFile, "CPDE_Placement");
        O(pFile, "CPDE_Pattern");
        T(pFile, "CPDE_Color");
        MarkStampListRows();
        return;
    }
    D(pFile, "Dlg_CPE_CP_ColorSetting");
    D(pFile, "Dlg_CPE_SS_ColorSetting");
    if (nCopyProtect == 2)
        D(pFile, "Dlg_CSE_CP_ColorSetting");
    // Exactly one strings section is read, and the value 2 is tested first: with nCopyProtect 2
    // and dialog type 3, CSE_String is loaded and the type 3 section is not. CPE_StringTYPE3_op
    // fills the same list as CPE_String.
    if (nCopyProtect == 2)
        T(pFile, "CSE_String");
    else if (pCmnDc->Feature.nCopyProtect_DlgType == 3)
        O(pFile, "CPE_StringTYPE3_op");
    else
        T(pFile, "CPE_String");
    // Marked here as well as at the end, so that the two copies below take rows that are already
    // marked and have their texts ended.
    MarkStampListRows();
    CopyList("CPE_String", "CPE_String_Copy");
    CopyList("CSE_String", "CSE_String_Copy");
    T(pFile, "CPE_TextSize");
    T(pFile, "CPE_TextAngle");
    T(pFile, "CPE_CP_Effect");
    T(pFile, "CPE_CP_Placement");
    O(pFile, "CPE_CP_Pattern");
    T(pFile, "CPE_CP_Color");
    T(pFile, "CPE_SS_Placement");
    T(pFile, "CPE_SS_Color");
    O(pFile, "CopyProtect_op");
    T(pFile, "CSE_TextSize");
    T(pFile, "CSE_TextAngle");
    T(pFile, "CSE_CP_Color");
    T(pFile, "CSE_CP_Placement");
    O(pFile, "CSE_CP_Pattern");
    T(pFile, "CSE_CP_Effect");
    // Second pass, for the stamp and pattern lists loaded since the first one.
    MarkStampListRows();
}

} // namespace

// Runs the whole sequence once. If either argument is null, nothing is loaded and the tables keep
// their present content. Several steps use what earlier ones left behind, so check for such
// dependencies before moving a call.
void LoadStartupTables(PXPDFILE pFile, PCMNDCDATA pCmnDc) {
    if (pFile == nullptr || pCmnDc == nullptr)
        return;
    const CMNDCFEATURE& f = pCmnDc->Feature;

    // 1. Preset dialogs, My Tab, the Basics page and its dialogs, authentication dialogs.
    for (LPCSTR s : {"Property_0",
                     "Dlg_SaveEasySet",
                     "Dlg_SaveEasySet2",
                     "Dlg_EditEasySet",
                     "Dlg_EasySetOpt",
                     "Dlg_ImportEasySet",
                     "Dlg_ExportEasySet",
                     "Easy_ShowSetting",
                     "Property_MT1",
                     "Dlg_MyTab_Setting",
                     "PgBar_MyTab_Waiting",
                     "MyTab_Right_Menu",
                     "Dlg_MyTab_Management",
                     "Property_1",
                     "Dlg_UserPaper",
                     "Dlg_MediaTypeAuto",
                     "Dlg_MediaType",
                     "Dlg_UserSetting",
                     "Dlg_AuthenticationSetting",
                     "Dlg_AuthenticationSVSetting"})
        D(pFile, s);
    D(pFile, "Dlg_InterimAuthenticSetting", 0);
    D(pFile, "Dlg_InterimAuthenticSetting", 1);
    // 2.
    T(pFile, "ServerSetting");
    T(pFile, "InterimSSC");
    // 3. Layout page and its dialogs; the N-up style dialog takes the Layout page's texts too.
    D(pFile, "Property_2");
    D(pFile, "Dlg_SetNupStyle");
    // D would send Property_2 to its own table, so the loader is called directly with the N-up
    // style table as its target.
    LoadDispStrTable(pFile, "Property_2", GetDispStrTable("Dlg_SetNupStyle", 0));
    for (LPCSTR s : {"Dlg_SetBookletStyle", "Dlg_SetBindShift", "Dlg_SetImgShiftPrn", "Dlg_PrintPosition"})
        D(pFile, s);
    // 4.
    T(pFile, "Nup");
    // Gets no file, so it can work only from what is already in memory; the Nup texts must be
    // loaded first.
    LoadNupLists();
    T(pFile, "NupStyle");
    // Likewise takes no file, and therefore follows the NupStyle load.
    LoadNupDirectionLists();
    LoadBindingEdgeLists(pFile);
    for (LPCSTR s : {"BindingEdge_MFP", "BorderLine", "BookletBinding_Port", "BookletBinding_Land"})
        T(pFile, s);
    // 5.
    LoadRangeLimits(pFile, FALSE);
    // 6. Finishing and Cover Page.
    D(pFile, "Property_12");
    // The list pointers reach TCap untyped, so each size must be that of the record type its list
    // really holds.
    TCap(pFile, "HolePunch", pCmnDc->pHolePunch, sizeof(CMNDCFINISHOPTION));
    TCap(pFile, "Folding", pCmnDc->pFolding, sizeof(CMNDCLONGOPTION));
    TCap(pFile, "Combination", pCmnDc->pCombination, sizeof(CMNDCCMDOPTION));
    TCap(pFile, "OutputOrder", pCmnDc->pOutputOrder, sizeof(CMNDCCMDOPTION));
    LoadRangeLimits(pFile, TRUE);
    D(pFile, "Dlg_TABImageShift");
    D(pFile, "Property_3");
    // One section fills two lists; index 1 names the second.
    T(pFile, "FrontCover", 0);
    T(pFile, "FrontCover", 1);
    T(pFile, "BackCover", 0);
    T(pFile, "BackCover", 1);
    T(pFile, "SeparatePage");
    T(pFile, "PerPageSetting");
    // 7. Watermark and overlay page, header/footer, numbering, copy protection, overlay forms.
    D(pFile, "Property_4", 0);
    D(pFile, "Property_4", 1);
    D(pFile, "Dlg_HeaderFooterEdit");
    T(pFile, "HFE_SelectDevSetting");
    CopyList("HFE_SelectDevSetting", "HFE_SelectDevSetting_Copy");
    for (LPCSTR s : {"HFE_PagetoPrint", "HFE_TextColor", "HFE_HeaderPosition", "HFE_FooterPosition"})
        T(pFile, s);
    D(pFile, "Dlg_NumberingEdit");
    if (f.nCopyProtect == 256) {
        // Replaces the edit table with the driver-side rows before their texts are read. That
        // table is also index 0 of Dlg_CopyProtectEdit, which is why this branch loads only index
        // 1 of that section.
        UseCopyProtectDrvTable();
        D(pFile, "Dlg_CopyProtectDrvEdit");
        // The simple editor's own table serves every model whose dialog type opens it.
        if (f.nCopyProtect_DlgType == 3)
            D(pFile, "Dlg_CopyProtectEdit", 1);
    } else {
        D(pFile, "Dlg_CopyProtectEdit", 0);
        D(pFile, "Dlg_CopyProtectEdit", 1);
        D(pFile, "Dlg_CopyProtect2Edit");
    }
    for (LPCSTR s : {"Dlg_CreateOvlForm", "Dlg_ImportOvlForm", "Dlg_ManageOvlForm", "Dlg_OverlayInfo"})
        D(pFile, s);
    // 8. Overlays.
    T(pFile, "Ovl_Pages");
    T(pFile, "Ovl_Placement");
    LoadKeyMapList(pFile, "Overlay_Switch", pCmnDc);
    D(pFile, "Dlg_DevOverlayInfo");
    T(pFile, "DevOvlSurfaceSelName", 0);
    T(pFile, "DevOvlSurfaceSelName", 1);
    for (LPCSTR s : {"DevOvlSurfaceSelColor", "DevOvlSurfaceSelPlacement", "DevOvlBackSelColor",
                     "DevOvlBackSelPlacement", "DevOvlPages"})
        T(pFile, s);
    D(pFile, "Dlg_DevOvlDevFile");
    D(pFile, "Dlg_Watermark");
    // 9. Watermarks.
    LoadWatermarkFonts(pFile);
    for (LPCSTR s : {"WM_Style", "WM_Color", "WM_Box"})
        T(pFile, s);
    LoadPresetWatermarks(pFile, pCmnDc);
    // 10. Numbering, date, time and page stamps.
    for (LPCSTR s : {"NME_Type", "NME_PagetoPrint", "NME_Color"})
        T(pFile, s);
    D(pFile, "Dlg_DateTimeFormat");
    T(pFile, "DateFormat");
    T(pFile, "TimeFormat");
    // Dialog type 1 takes table 0, type 4 takes table 1 and any other type table 2; type 3, for
    // example, loads table 2. Only the chosen table is filled.
    D(pFile, "Dlg_DateTimePageEdit", f.nDateTimePage_DlgType == 1 ? 0 : f.nDateTimePage_DlgType == 4 ? 1 : 2);
    for (LPCSTR s : {"DPE_DateTimePagetoPrint", "DPE_DateTimeColor", "DPE_DateTimePosition"})
        T(pFile, s);
    if (f.nDateTimePage_DlgType == 1)
        T(pFile, "DPE_PageNumPrintCover");
    for (LPCSTR s : {"DPE_PageNumSkipPages", "DPE_PageNumColor", "DPE_PageNumPosition"})
        T(pFile, s);
    D(pFile, "Dlg_PageNumStartNum");
    T(pFile, "DPE_PN_PageNumFormat");
    LoadPageNumPreview(pFile);
    T(pFile, "DPE_NumberingDensity");
    T(pFile, "DPE_NumberingTextSize");
    // 11.
    LoadCopyProtectBranch(pFile, pCmnDc);
    // 12. Quality page, colour adjustment, ICM, profiles and fonts.
    D(pFile, "Dlg_DistributionNumEdit");
    D(pFile, "Property_6");
    if (f.fgDlg_ColorAdjust != 0) {
        for (UINT i = 0; i < 5; i++)
            D(pFile, "Dlg_ColorAdjust", i);
        D(pFile, "Dlg_ColorAdjust_T1");
        D(pFile, "Dlg_ColorAdjust", 5);
        // The Color Adjust dialog's own table, after the six of its pages and forms.
        D(pFile, "Dlg_ColorAdjust", 6);
    }
    for (LPCSTR s :
         {"ColAdj_RGBProf", "ColAdj_DestinationProf", "ColAdj_SimulationProf", "ColAdj_Simu_CMYKGray"})
        T(pFile, s);
    for (LPCSTR s : {"Dlg_ICM", "Dlg_ManageProfile", "Dlg_FontSetting"})
        D(pFile, s);
    // 13.
    LoadColorSettingList(pFile);
    T(pFile, "ColAdj_EachObject");
    T(pFile, "ColAdj_ColorMatchType");
    LoadKeyMapList(pFile, "ColAdj_PureBlack", pCmnDc);
    for (LPCSTR s : {"ColAdj_Screen", "ColAdj_Smoothing", "ColAdj_MatchBalance", "ColAdj_ScreenSmooth"})
        T(pFile, s);
    T(pFile, "TwoColors", 0);
    T(pFile, "TwoColors", 1);
    T(pFile, "Pattern");
    O(pFile, "EdgeType_op");
    LoadKeyMapList(pFile, "PrintWithBlack_op", pCmnDc);
    LoadKeyMapList(pFile, "BlackOverPrint_op", pCmnDc);
    T(pFile, "ImageCompression");
    {
        DWORD cb = 0;
        LPVOID pList = GetStartupOptionList("FontDownload", 0, &cb);
        // The ordered load is tried first, with the order bit required. If it reports 0, the same
        // list gets only its texts from the section.
        if (!LoadItemListOrdered(pFile, "FontDownload", pList, cb, TRUE))
            LoadItemTexts(pFile, "FontDownload", pList, cb);
    }
    // 14.
    LoadColorMatchLists(pFile);
    // 15. Other and Version pages, the blank-page check, the shared overlay folder.
    D(pFile, "Property_Other");
    D(pFile, "Dlg_VersionInfo");
    D(pFile, "Property_Version");
    LoadKeyMapList(pFile, "ChkBlankRatio_op", pCmnDc);
    for (LPCSTR s : {"Pop_ChkBlankRatio", "Dlg_Overlay_SharedFolder", "Dlg_Overlay_SharedFolderEdit"})
        D(pFile, s);
    LoadLegalNotices(pFile);
    // 16. Authentication, the printer's pages and the option table.
    for (LPCSTR s : {"Property_13", "Dlg_UserAuthenticationSetting", "Dlg_AccountTrackSetting",
                     "Dlg_EmailAddressSetting", "Property_10", "Dlg_AcquisitionSetting"})
        D(pFile, s);
    D(pFile, "Dlg_Consumables");
    // The table is built once and the same pointer, which may be null, goes to both setters below.
    PDEVOPTITEM pTable = CreateDeviceOptionTable(pFile, pCmnDc, kSecurePrintMode);
    SetDevOptItemTable(pTable);
    SetUserPaperOptionTable(pTable);
    T(pFile, "Lumeridge");
    D(pFile, "Property_11");
    D(pFile, "Dlg_CustomPaper");
}
