// Exports of the probe build: the library's own code with a window onto its process-wide state.
#include <windows.h>

#include <string.h>

#include "probe.h"
#include "constraints/cstentry.h"
#include "constraints/cstneighbours.h"
#include "pages/layoutdlgs.h"
#include "pages/paperset.h"
#include "framework/uimytabstore.h"
#include "startup/startup_internal.h"
#include "framework/uisheetwork.h"
#include "stamps/cpdlgs.h"
#include "stamps/hfdevlist.h"
#include "stamps/stampdlgs.h"
#include "framework/uiunits.h"
#include "view/viewframe.h"

extern "C" __declspec(dllexport) void WINAPI Probe_State(USTARTSTATE* p) {
    memset(p, 0, sizeof(*p));
    p->hModule = GetModuleInstance();
    p->hDlgRes = GetDlgResInst();
    p->hImgRes = GetImgResInst();
    p->pCmnDc = GetCmnDcData();
    p->pDevOptItems = GetDevOptItemTable();
    p->pMediaTypeList = GetMediaTypeListPtr();
    p->hCstItems = GetCstItemTable();
    HGLOBAL ah[PROBE_TABLES] = {GetMessageStrTable(),  GetChgMessageStrTable(), GetCstMessageStrTable(),
                                GetToolChipStrTable(), GetViewTipsStrTable(),   GetHintStrTable()};
    memcpy(p->ahMsgTables, ah, sizeof(ah));
    for (PHINTDLGINFO h = GetHintDlgInfoTable(); h->nDialogId != 0; h++) {
        p->nHintRows++;
        p->nHintBlocks += (h->hHintList != NULL ? 1 : 0) + (h->hHintArea != NULL ? 1 : 0);
    }
    p->hDDProc = GetDDProcLibHandle();
    for (UINT i = 0; i < PROBE_SLOTS; i++)
        p->apfnDDProc[i] = GetDDProc(static_cast<DDPROCSLOT>(i));
}

extern "C" __declspec(dllexport) void WINAPI Probe_Detach(void) {
    ProcessDetach();
}

extern "C" __declspec(dllexport) LPCWSTR WINAPI
    Probe_DispText(LPCSTR pszSection, UINT nIndex, LPCSTR pszKey) {
    return GetDispStrText(GetDispStrTable(pszSection, nIndex), pszKey);
}

extern "C" __declspec(dllexport) BOOL WINAPI
    Probe_Item(LPCSTR pszList, UINT nIndex, LPCSTR pszKey, LPWSTR pszText, LONG* pnValue) {
    DWORD cb = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList(pszList, nIndex, &cb));
    if (p == NULL)
        return FALSE;
    for (; p[4] != 0; p += cb) {
        CHAR szKey[33] = {};
        memcpy(szKey, p + 4, 32);
        if (lstrcmpA(szKey, pszKey) != 0)
            continue;
        UINT cch = ItemTextUnits(cb);
        memset(pszText, 0, (cch + 1) * sizeof(WCHAR));
        memcpy(pszText, p + 48, cch * sizeof(WCHAR));
        memcpy(pnValue, p + 36, sizeof(LONG));
        return TRUE;
    }
    return FALSE;
}

extern "C" __declspec(dllexport) UINT WINAPI Probe_ItemCount(LPCSTR pszList, UINT nIndex) {
    DWORD cb = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList(pszList, nIndex, &cb));
    UINT n = 0;
    for (; p != NULL && p[4] != 0; p += cb)
        n++;
    return n;
}

extern "C" __declspec(dllexport) BOOL WINAPI Probe_Message(UINT nTable, UINT nEntry, LPWSTR pszText) {
    HGLOBAL ah[PROBE_TABLES] = {GetMessageStrTable(),  GetChgMessageStrTable(), GetCstMessageStrTable(),
                                GetToolChipStrTable(), GetViewTipsStrTable(),   GetHintStrTable()};
    if (nTable >= PROBE_TABLES || ah[nTable] == NULL)
        return FALSE;
    LPCWSTR pTable = static_cast<LPCWSTR>(GlobalLock(ah[nTable]));
    lstrcpynW(pszText, GetMsgStrEntry(pTable, nEntry), MSGSTR_CHARS);
    GlobalUnlock(ah[nTable]);
    return TRUE;
}

extern "C" __declspec(dllexport) LPCWSTR WINAPI Probe_Value(UINT nWhich) {
    switch (nWhich) {
    case 0:
        return GetVendorName();
    case 1:
        return GetPageNumPreviewSample();
    case 2:
        return GetLegalNoticeText(1);
    case 3:
        return GetVersionDriverLabel();
    case 4:
        return GetEasySetDefaultName();
    default:
        return NULL;
    }
}

extern "C" __declspec(dllexport) void WINAPI Probe_BindAgain(void) {
    LoadDDProcLib(GetModuleInstance());
}

extern "C" __declspec(dllexport) LPCWSTR WINAPI
    Probe_DispRowById(LPCSTR pszSection, UINT nIndex, INT nId, LPSTR pszKey, UINT cchKey) {
    PDLGDISPSTR pTable = GetDispStrTable(pszSection, nIndex);
    for (PDLGDISPSTR p = pTable; p != NULL && p->szKey[0] != 0; p++) {
        for (UINT i = 0; i < 17 && p->anCtrlId[i] != 0; i++) {
            if (p->anCtrlId[i] == nId) {
                lstrcpynA(pszKey, p->szKey, static_cast<int>(cchKey));
                return p->szText;
            }
        }
    }
    return NULL;
}

// The settings file's My Tab sections, as the printer's settings export and import write and read them.
extern "C" __declspec(dllexport) INT WINAPI
    Probe_MyTabExportIni(HANDLE hPrinter, LPCWSTR pszPath, const DEVOPTION* pDevOption) {
    return MyTabExportIni(hPrinter, hPrinter, pszPath, pDevOption);
}

extern "C" __declspec(dllexport) INT WINAPI
    Probe_MyTabImportIni(HANDLE hPrinter, LPCWSTR pszPath, PDEVOPTION pDevOption) {
    return MyTabImportIni(hPrinter, hPrinter, pszPath, pDevOption);
}

// The page dialogs through the functions a page's button calls (their template id names the dialog).
extern "C" __declspec(dllexport) INT_PTR WINAPI
    Probe_OpenPageDialog(INT nTemplateId, HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    switch (nTemplateId) {
    case PAPERSET_DIALOG_ID:
        return Basic_OpenPaperSetting(hPage, pSheet);
    case AUTOTRAY_DIALOG_ID:
        return Basic_OpenAutoTray(hPage, pSheet);
    case BOOKLET_DIALOG_ID:
        return Layout_OpenBooklet(hPage, pSheet);
    case IMAGESHIFT_DIALOG_ID:
        return Layout_OpenImageShift(hPage, pSheet);
    case PRINTPOSITION_DIALOG_ID:
        return Layout_OpenPrintPosition(hPage, pSheet);
    case TABIMAGESHIFT_DIALOG_ID:
        return Layout_OpenTabImageShift(hPage, pSheet);
    case NUPSTYLE_DIALOG_ID:
        return LayoutDlg_NupStyle(hPage, pSheet);
    default:
        return -1;
    }
}
extern "C" __declspec(dllexport) INT WINAPI Probe_MediaDialogKind(void) {
    return PaperSet_GetDialogState();
}

// The stamp dialogs whose openers are other dialogs: the sheet work area's target byte set as their opener
// sets it (2083: the date/time format record, 183: the share number), then the launcher; 193 as the page
// template with its numbering button opens it.
extern "C" __declspec(dllexport) INT_PTR WINAPI
    Probe_OpenStampDialog(INT nTemplateId, BYTE byTarget, HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    switch (nTemplateId) {
    case STAMP_DLG_DATETIME:
        SheetWork_Write<BYTE>(pWork, SHEETWORK_DATETIMETARGET, byTarget);
        return DlgBox_DateTimeFormat(hParent, pSheet);
    case STAMP_DLG_SHARENUMBER:
        SheetWork_Write<BYTE>(pWork, SHEETWORK_STARTNUMTARGET, byTarget);
        return DlgBox_DistributionNumEdit(hParent, pSheet);
    case STAMP_DLG_NUMBERING:
        return DlgBox_NumberingEdit(hParent, pSheet);
    case STAMP_DLG_PAGENUMSTART:
        Stamp_SetPageNumStartBounds(UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
        return DlgBox_PageNumStartNum(hParent, pSheet);
    case 2090:
        return DlgBox_CPE_CP_ColorSetting(hParent, pSheet);
    case 2103:
        return DlgBox_CPE_SS_ColorSetting(hParent, pSheet);
    case CP_DLG_PAGES:
        return DlgBox_CopyProtectEdit(hParent, pSheet);
    case CP_DLG_TABBED:
        // byTarget: the Overlay page asks for the password (its prompt flag while the dialog is open).
        SheetWork_Write<INT>(pWork, SHEETWORK_WO_CPPWREQUEST, byTarget);
        return DlgBox_CopyProtect2Edit(hParent, pSheet);
    default:
        return -1;
    }
}

// How many evaluations of the rules the library has run (its engine's own count).
extern "C" __declspec(dllexport) LONG WINAPI Probe_ConstraintPasses(void) {
    return Cst_GetEvaluationCount();
}

// The sheet's fetched header/footer list loaded as the page's view hook loads it when the page opens.
extern "C" __declspec(dllexport) void WINAPI Probe_LoadDeviceList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Hf_LoadDeviceList(hPage, pSheet);
}

// The settings panel's cells as the page view draws them for the sheet and settings.
extern "C" __declspec(dllexport) INT WINAPI
    Probe_PanelCells(LPCPROPSHEETPAGEW pSheet, const OEMDEV* pOemDev, VIEWPANELCELL* pCells) {
    return View_GetPanelCells(pSheet, pOemDev, pCells);
}
