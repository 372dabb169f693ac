// Constraint engine: the neighbours' answers the engine reads, with the bodies of the subsystems that are not
// built yet.
#include <windows.h>

#include "cstneighbours.h"
#include "../auth/acctdlgs.h"
#include "../presets/easyset.h"
#include "../presets/easysetdlgs.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uidlgctl.h"
#include "../overlay/ovlsheet.h"
#include "../printer/custpaperdlg.h"
#include "../quality/fetchdesk.h"

// The line of list 1547 the Custom Paper Setting dialog edits.
static INT CustPaper_KeptSelection(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
    return CustPaper_GetEditedIndex();
}

const CUSTOMPAPER* CustPaper_GetSelectedEntry(HWND hDlg, LPVOID pSheetWork) {
    UNREFERENCED_PARAMETER(pSheetWork);
    if (!hDlg || !GetDlgItem(hDlg, 1547))
        return NULL;
    const INT nSel = CustPaper_KeptSelection(hDlg);
    if (nSel == -1)
        return NULL;
    const LRESULT nData = DlgGetListItemData(hDlg, 1547, nSel);
    return nData == -1 || nData == LB_ERR ? NULL : reinterpret_cast<const CUSTOMPAPER*>(nData);
}

// The document and output paper sizes the Basics page kept at the start of its last size change.
void Basic_GetRememberedPapers(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    *pnPaper = pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_BASIC_PREVPAPER) : 0;
    *pnOutPaper = pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_BASIC_PREVOUTPAPER) : 0;
}

// The sheet's Excel job-control switch, as the Other page keeps it in the sheet work area.
static INT Other_GetExcelJobCtrl(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_GetExcelJobCtrl(pWork) : 0;
}

// The public presets (the default one included) and the per-user presets of the sheet's preset list; none
// while the sheet has no list.
static void EasySet_GetCounts(LPCPROPSHEETPAGEW pSheet, INT* pnPublic, INT* pnPerUser) {
    const EASYSETLIST* pList = EasySet_GetSheetList(pSheet);
    *pnPublic = EasySet_CountPublic(pList);
    *pnPerUser = EasySet_CountPerUser(pList);
}

// The entry the Edit Deve Zer dialog has selected (-1: none).
static INT EasySet_GetEditSelection(HWND hDlg) {
    UNREFERENCED_PARAMETER(hDlg);
    return EasySet_EditSelectedIndex();
}

// The export that looks for the download tool under its App Paths entry.
static BOOL Quality_IsInstalledFetchDesk(void) {
    return IsInstalledFetchDesk();
}

// The sheet's overlay form lists.
static BOOL Ovl_HasForms(LPCPROPSHEETPAGEW pSheet, INT nDlgType) {
    return Ovl_SheetHasForms(pSheet, nDlgType);
}

// The host form selected in list 1326: its shared flag.
static BOOL Ovl_GetSelectedFormFlag(HWND hDlg, DWORD* pdwFlag) {
    return Ovl_GetSelectedFormShared(hDlg, pdwFlag);
}

// 1 when the row selected in the Configure page's device-option list (1078) is the user authentication or
// the account track item.
static INT DevOpt_IsAuthItemSelected(HWND hDlg, const DEVOPTITEM* pItems) {
    if (!hDlg || !pItems || !GetDlgItem(hDlg, 1078))
        return 0;
    const LRESULT nRow = DlgGetListSel(hDlg, 1078);
    if (nRow == LB_ERR || nRow < 0)
        return 0;
    const LRESULT nId = DlgGetListItemData(hDlg, 1078, static_cast<INT>(nRow));
    for (INT i = 0; i < 4096 && pItems[i].szKey[0] != 0; i++) {
        if (pItems[i].nIndex != nId)
            continue;
        return lstrcmpiA(pItems[i].szKey, "DevUserAuthentication") == 0 ||
                       lstrcmpiA(pItems[i].szKey, "DevAccountTrack") == 0
                   ? 1
                   : 0;
    }
    return 0;
}

namespace {

// The entries of a version list: "3.2" (one version) or "phase=version" entries separated by commas.
INT VersionEntries(LPCSTR pszVersions, LPCSTR* apEntries, INT nMax) {
    INT n = 0;
    for (LPCSTR p = pszVersions; p != NULL && *p != 0 && n < nMax;) {
        while (*p == ' ')
            p++;
        if (*p == 0)
            break;
        apEntries[n++] = p;
        while (*p != 0 && *p != ',')
            p++;
        if (*p == ',')
            p++;
    }
    return n;
}

// The version of an entry: the decimal number after its '=' (or the whole entry); 0 when it has none.
double EntryVersion(LPCSTR pEntry) {
    LPCSTR p = pEntry;
    while (*p != 0 && *p != ',' && *p != '=')
        p++;
    p = *p == '=' ? p + 1 : pEntry;
    double d = 0;
    double scale = 0;
    for (; *p != 0 && *p != ','; p++) {
        if (*p >= '0' && *p <= '9') {
            if (scale == 0) {
                d = d * 10 + (*p - '0');
            } else {
                d += (*p - '0') * scale;
                scale /= 10;
            }
        } else if (*p == '.' && scale == 0) {
            scale = 0.1;
        } else if (*p != ' ') {
            return 0;
        }
    }
    return d;
}

// TRUE when the entry is "<phase>=..." (without regard to case).
BOOL EntryIsPhase(LPCSTR pEntry, LPCSTR pszPhase) {
    SIZE_T n = 0;
    while (pEntry[n] != 0 && pEntry[n] != ',' && pEntry[n] != '=')
        n++;
    return pEntry[n] == '=' && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, pEntry, static_cast<INT>(n),
                                              pszPhase, -1) == CSTR_EQUAL;
}

constexpr INT kMaxVersionEntries = 32;

} // namespace

INT VXLK_HasVersionPhases(LPCSTR pszVersions) {
    LPCSTR apEntries[kMaxVersionEntries];
    return VersionEntries(pszVersions, apEntries, kMaxVersionEntries) > 1 ? 1 : 0;
}

double VXLK_GetMachineVersion(const CMNDCDATA* pCmnDc, const DEVOPTITEM* pItems, LPCSTR pszMachine,
                              LPCSTR pszPhase) {
    UNREFERENCED_PARAMETER(pItems);
    LPCSTR apEntries[kMaxVersionEntries];
    INT n = VersionEntries(VXLK_GetVersionAttr(pCmnDc, pszMachine), apEntries, kMaxVersionEntries);
    if (n == 1)
        return EntryVersion(apEntries[0]);
    for (INT i = 0; pszPhase != NULL && i < n; i++)
        if (EntryIsPhase(apEntries[i], pszPhase))
            return EntryVersion(apEntries[i]);
    return 0.0;
}

// ---- Answers read from the controls and records themselves ----------------------------------------------
namespace {

INT CountWatermarks(HWND hDlg, BOOL bPublic) {
    HWND hList = hDlg != NULL ? GetDlgItem(hDlg, 1681) : NULL;
    if (hList == NULL)
        return 0;
    const INT n = (INT)SendMessageW(hList, LB_GETCOUNT, 0, 0);
    INT nFound = 0;
    for (INT i = 0; i < n; i++) {
        LRESULT r = SendMessageW(hList, LB_GETITEMDATA, (WPARAM)i, 0);
        if (r == LB_ERR || r == 0)
            continue;
        if ((((const CSTWMLISTENTRY*)r)->dwPublic != 0) == (bPublic != FALSE))
            nFound++;
    }
    return nFound;
}

const DEVOPTITEM* FindDevOptItem(const DEVOPTITEM* pItems, LPCSTR pszKey) {
    for (INT i = 0; pItems != NULL && pItems[i].szKey[0] != 0; i++)
        if (lstrcmpA(pItems[i].szKey, pszKey) == 0)
            return &pItems[i];
    return NULL;
}

const OPTLISTITEM* DevOptValue(const DEVOPTITEM* pItems, LPCSTR pszItem, INT i) {
    const DEVOPTITEM* p = FindDevOptItem(pItems, pszItem);
    if (p == NULL || p->pValues == NULL || i < 0)
        return NULL;
    for (INT k = 0; p->pValues[k].szKey[0] != 0; k++)
        if (k == i)
            return &p->pValues[k];
    return NULL;
}

INT DevOptCount(const DEVOPTITEM* pItems, LPCSTR pszItem) {
    const DEVOPTITEM* p = FindDevOptItem(pItems, pszItem);
    INT n = 0;
    while (p != NULL && p->pValues != NULL && p->pValues[n].szKey[0] != 0)
        n++;
    return n;
}

} // namespace

INT Wm_CountPublicInList(HWND hDlg) {
    return CountWatermarks(hDlg, TRUE);
}

INT Wm_CountPrivateInList(HWND hDlg) {
    return CountWatermarks(hDlg, FALSE);
}

INT DevOpt_IsSelected(const DEVOPTION* pDevOption, const DEVOPTITEM* pItems, LPCSTR pszItem,
                      LPCSTR pszValue) {
    const DEVOPTITEM* p = FindDevOptItem(pItems, pszItem);
    if (pDevOption == NULL || p == NULL || p->pValues == NULL || p->nIndex < 0 ||
        p->nIndex >= (LONG)DEVOPTION_MAX_OPTIONS)
        return 0;
    const LONG nSelected = pDevOption->nOptionIndex[p->nIndex];
    for (INT k = 0; p->pValues[k].szKey[0] != 0; k++)
        if (lstrcmpA(p->pValues[k].szKey, pszValue) == 0)
            return p->pValues[k].nId == nSelected ? 1 : 0;
    return 0;
}

INT OpMachine_GetCount(const DEVOPTITEM* pItems) {
    return DevOptCount(pItems, "OpMachine");
}

LPCSTR OpMachine_GetOptionName(const DEVOPTITEM* pItems, INT i) {
    const OPTLISTITEM* v = DevOptValue(pItems, "OpMachine", i);
    return v != NULL ? v->szKey : NULL;
}

LPCWSTR OpMachine_GetOptionDispName(const DEVOPTITEM* pItems, INT i) {
    const OPTLISTITEM* v = DevOptValue(pItems, "OpMachine", i);
    return v != NULL ? v->szText : NULL;
}

INT OpMachinePhase_GetCount(const DEVOPTITEM* pItems) {
    return DevOptCount(pItems, "OpMachinePhase");
}

LPCSTR OpMachinePhase_GetOptionName(const DEVOPTITEM* pItems, INT i) {
    const OPTLISTITEM* v = DevOptValue(pItems, "OpMachinePhase", i);
    return v != NULL ? v->szKey : NULL;
}

LPCWSTR OpMachinePhase_GetOptionDispName(const DEVOPTITEM* pItems, INT i) {
    const OPTLISTITEM* v = DevOptValue(pItems, "OpMachinePhase", i);
    return v != NULL ? v->szText : NULL;
}

LPCSTR VXLK_GetVersionAttr(const CMNDCDATA* pCmnDc, LPCSTR pszMachine) {
    if (pCmnDc == NULL || pCmnDc->pMachineInfo == NULL || pszMachine == NULL)
        return NULL;
    for (DWORD g = 0; g < pCmnDc->nMachineInfoCount && pCmnDc->pMachineInfo[g].szName[0] != 0; g++) {
        const CMNDCMACHINEINFO& group = pCmnDc->pMachineInfo[g];
        if (lstrcmpA(group.szName, pszMachine) != 0)
            continue;
        for (DWORD k = 0; group.pItems != NULL && k < group.nItems && group.pItems[k].szName[0] != 0; k++)
            if (lstrcmpA(group.pItems[k].szName, "VXLKVersion") == 0)
                return group.pItems[k].szValue;
        return NULL;
    }
    return NULL;
}

INT VXLK_IsDrvLoginVersion(double dVersion) {
    // A version read from text is not exact in binary: equal within a millionth.
    for (double d : {0.0, 3.0, 3.1, 3.3, 4.0, 51.1}) {
        const double diff = dVersion - d;
        if (diff < 1e-6 && diff > -1e-6)
            return 0;
    }
    return 1;
}

namespace {
const CSTNEIGHBOURS kOwn = {PaperSet_GetDialogState,
                            CustPaper_GetSelectedEntry,
                            Basic_GetRememberedPapers,
                            PaperSet_GetRememberedTrayRow,
                            Other_GetExcelJobCtrl,
                            Wm_GetSharingMode,
                            EasySet_GetCounts,
                            EasySet_GetEditSelection,
                            Quality_IsInstalledFetchDesk,
                            Ovl_HasForms,
                            Ovl_GetSelectedFormFlag,
                            DevOpt_IsAuthItemSelected,
                            VXLK_GetDrvLoginSupported,
                            VXLK_HasVersionPhases,
                            VXLK_GetMachineVersion};
CSTNEIGHBOURS s_Neighbours = kOwn;
} // namespace

CSTNEIGHBOURS* Cst_GetNeighbours(void) {
    return &s_Neighbours;
}

void Cst_ResetNeighbours(void) {
    s_Neighbours = kOwn;
}
