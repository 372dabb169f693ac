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

BOOL KeywordIs(const WCHAR* pszRow, LPCSTR pszAnsi) {
    WCHAR sz[33] = {};
    MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, sz, 32);
    WCHAR row[33] = {};
    memcpy(row, pszRow, 32 * sizeof(WCHAR));
    return lstrcmpiW(row, sz) == 0;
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
    UINT nOem = 0, nDev = 0;
    const CSTFIELDBINDING* pOem = Cst_GetOemDevBindings(&nOem);
    const CSTFIELDBINDING* pDev = Cst_GetDevOptionBindings(&nDev);
    for (INT i = 0; i < n; i++) {
        CSTITEM& r = p[i];
        if (pOemDev != NULL && r.dwOutside == 0) {
            for (UINT k = 0; k < nOem; k++) {
                if (KeywordIs(r.szKeyword, pOem[k].pszKeyword)) {
                    r.pField = (BYTE*)pOemDev + pOem[k].dwOffset;
                    r.dwWidthKind = pOem[k].dwWidthKind;
                }
            }
        }
        if (pDevOption == NULL)
            continue;
        if (r.bDevOptionRow) {
            for (INT k = 0; pDevOptItems != NULL && pDevOptItems[k].szKey[0] != 0; k++) {
                CHAR szKey[33] = {};
                memcpy(szKey, pDevOptItems[k].szKey, 32);
                if (!KeywordIs(r.szKeyword, szKey))
                    continue;
                // Only the first 64 options have an index field; a later one stays unbound.
                if ((UINT)k < CST_DEVOPTION_INDEXES) {
                    r.pField = (BYTE*)pDevOption + CST_DEVOPTION_INDEX_OFFSET + 4u * (UINT)k;
                    r.dwWidthKind = CST_WIDTH_I32E;
                    r.dwDevicePart = 1;
                }
                break;
            }
            continue;
        }
        if (r.dwOutside != 0)
            continue;
        for (UINT k = 0; k < nDev; k++) {
            if (KeywordIs(r.szKeyword, pDev[k].pszKeyword)) {
                r.pField = (BYTE*)pDevOption + pDev[k].dwOffset;
                r.dwWidthKind = pDev[k].dwWidthKind;
                r.dwDevicePart = 1;
            }
        }
        for (const char* psz : kDeviceFlagOnly)
            if (KeywordIs(r.szKeyword, psz))
                r.dwDevicePart = 1;
    }
    // TODO(constraints): the conditional groups (paper types, units, copy-protect variant, colour
    // adjustment, profiles, binding edge), the custom-paper step and the outside step; until then those rows
    // keep no field and no condition on them holds.
}
