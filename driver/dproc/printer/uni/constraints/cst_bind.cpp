// Constraint engine: the binding pass that gives each item row the field of its feature before an
// evaluation: the fixed bindings into the private settings, the device options and their index rows.
#include <windows.h>

#include <string.h>

#include "cstbind.h"

namespace {

// Keywords of the printer property pages that only mark their rows as device-part rows.
const char* const kDeviceFlagOnly[] = {
    "RefreshOption",
    "AcquisitionSetting",
    "StartUp",
    "MediaType_Size",
    "MediaType_Orientation",
    "MediaType_Paper",
    "MediaType_Weight",
    "MediaType_Color",
    "MediaType_Hole",
    "DestPrinterName_op",
    "Settings_UserName",
    "Settings_HostName",
    "Settings_AccessNumber",
    "CustomPaperList",
    "Paper_Add",
    "Paper_Del",
    "Paper_Name",
    "Paper_Unit",
};

WCHAR Fold(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c;
}

// Case-insensitive compare of a row keyword (at most 32 units) with an ASCII keyword.
BOOL KeywordIs(const WCHAR* pszRow, LPCSTR pszAnsi) {
    for (int i = 0; i < 32; i++) {
        WCHAR a = Fold(pszRow[i]), b = Fold((WCHAR)(BYTE)pszAnsi[i]);
        if (a != b)
            return FALSE;
        if (a == 0)
            return TRUE;
    }
    return pszAnsi[32] == 0;
}

} // namespace

namespace {
// What each row of the last table binds to, found once per table generation.
struct RowBinding {
    INT nOem; // index of the last matching OEMDEV binding, or -1
    INT nDev; // index of the last matching DEVOPTION binding, or -1
    BOOL bFlagOnly;
    INT nDevOpt; // position of the matching device option (option rows), or -1
};
RowBinding* s_pBindings = NULL;
INT s_nBindings = 0;
HGLOBAL s_hBound = NULL;
DWORD s_dwBoundGeneration = 0;
const DEVOPTITEM* s_pBoundDevOpts = NULL;

BOOL PrepareBindings(PCSTITEM p, INT n, HGLOBAL hItemTable, const DEVOPTITEM* pDevOptItems) {
    if (s_pBindings != NULL && s_hBound == hItemTable &&
        s_dwBoundGeneration == Cst_GetItemTableGeneration() && s_nBindings == n &&
        s_pBoundDevOpts == pDevOptItems)
        return TRUE;
    if (s_pBindings != NULL)
        GlobalFree((HGLOBAL)s_pBindings);
    s_pBindings = (RowBinding*)GlobalAlloc(GPTR, (SIZE_T)(n + 1) * sizeof(RowBinding));
    if (s_pBindings == NULL)
        return FALSE;
    UINT nOem = 0, nDev = 0;
    const CSTFIELDBINDING* pOem = Cst_GetOemDevBindings(&nOem);
    const CSTFIELDBINDING* pDev = Cst_GetDevOptionBindings(&nDev);
    for (INT i = 0; i < n; i++) {
        RowBinding& b = s_pBindings[i];
        b.nOem = b.nDev = b.nDevOpt = -1;
        for (UINT k = 0; k < nOem; k++)
            if (KeywordIs(p[i].szKeyword, pOem[k].pszKeyword))
                b.nOem = (INT)k;
        for (UINT k = 0; k < nDev; k++)
            if (KeywordIs(p[i].szKeyword, pDev[k].pszKeyword))
                b.nDev = (INT)k;
        for (const char* psz : kDeviceFlagOnly)
            if (KeywordIs(p[i].szKeyword, psz))
                b.bFlagOnly = TRUE;
        for (INT k = 0; p[i].bDevOptionRow && pDevOptItems != NULL && pDevOptItems[k].szKey[0] != 0; k++) {
            CHAR szKey[33] = {};
            memcpy(szKey, pDevOptItems[k].szKey, 32);
            if (KeywordIs(p[i].szKeyword, szKey)) {
                b.nDevOpt = k;
                break;
            }
        }
    }
    s_nBindings = n;
    s_hBound = hItemTable;
    s_dwBoundGeneration = Cst_GetItemTableGeneration();
    s_pBoundDevOpts = pDevOptItems;
    return TRUE;
}
} // namespace

void Cst_BindItemFields(HWND hDlg, DWORD dwCtrlId, HGLOBAL hItemTable, POEMDEV pOemDev, PDEVOPTION pDevOption,
                        LPVOID pSheetWork, const DEVOPTITEM* pDevOptItems) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(dwCtrlId);
    UNREFERENCED_PARAMETER(pSheetWork);
    PCSTITEM p = (PCSTITEM)hItemTable;
    const INT n = Cst_GetItemCount(hItemTable);
    if (p == NULL)
        return;
    for (INT i = 0; i < n; i++)
        p[i].pField = NULL;
    if (!PrepareBindings(p, n, hItemTable, pDevOptItems))
        return;
    UINT nOem = 0, nDev = 0;
    const CSTFIELDBINDING* pOem = Cst_GetOemDevBindings(&nOem);
    const CSTFIELDBINDING* pDev = Cst_GetDevOptionBindings(&nDev);
    for (INT i = 0; i < n; i++) {
        CSTITEM& r = p[i];
        const RowBinding& b = s_pBindings[i];
        if (pOemDev != NULL && r.dwOutside == 0 && b.nOem >= 0) {
            r.pField = (BYTE*)pOemDev + pOem[b.nOem].dwOffset;
            r.dwWidthKind = pOem[b.nOem].dwWidthKind;
        }
        if (pDevOption == NULL)
            continue;
        if (r.bDevOptionRow) {
            // Only the first 64 options have an index field; a later one stays unbound.
            if (b.nDevOpt >= 0 && (UINT)b.nDevOpt < CST_DEVOPTION_INDEXES) {
                r.pField = (BYTE*)pDevOption + CST_DEVOPTION_INDEX_OFFSET + 4u * (UINT)b.nDevOpt;
                r.dwWidthKind = CST_WIDTH_I32E;
                r.dwDevicePart = 1;
            }
            continue;
        }
        if (r.dwOutside != 0)
            continue;
        if (b.nDev >= 0) {
            r.pField = (BYTE*)pDevOption + pDev[b.nDev].dwOffset;
            r.dwWidthKind = pDev[b.nDev].dwWidthKind;
            r.dwDevicePart = 1;
        }
        if (b.bFlagOnly)
            r.dwDevicePart = 1;
    }
    // TODO(constraints): the conditional groups (paper types, units, copy-protect variant, colour
    // adjustment, profiles, binding edge), the custom-paper step and the outside step; until then those rows
    // keep no field and no condition on them holds.
}

void Cst_FreeBindings(void) {
    if (s_pBindings != NULL)
        GlobalFree((HGLOBAL)s_pBindings);
    s_pBindings = NULL;
    s_nBindings = 0;
    s_hBound = NULL;
}
