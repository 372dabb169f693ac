// Constraint engine: rule file, item table and rule index at process attach and detach.
#include <windows.h>

#include <string.h>

#include "cstengine.h"

INT g_nCstCounter = 0;
INT g_anCstItemPos[CST_REMEMBERED_ITEMS] = {};

namespace {
CSTFILEHEADER s_CstFileHeader = {};
} // namespace

PCSTFILEHEADER Cst_GetFileHeader(void) {
    return &s_CstFileHeader;
}

// TODO(constraint engine): the rule arrays of WDRX7T_C.XPD.
PCSTRULE Cst_GetRules(void) {
    return NULL;
}

// TODO(constraint engine): the static CSTITEMDEF table.
PCSTITEMDEF Cst_GetItemDefinitions(void) {
    return NULL;
}

// TODO(constraint engine): load WDRX7T_C.XPD into the header and the four arrays.
void Cst_LoadRuleFile(HINSTANCE hInstance, PCSTFILEHEADER pHeader) {
    UNREFERENCED_PARAMETER(hInstance);
    UNREFERENCED_PARAMETER(pHeader);
}

// TODO(constraint engine): build the CSTITEMDEF rows into the item table.
HGLOBAL Cst_BuildItemTable(PCSTITEMDEF pDefinitions, const DEVOPTITEM* pDevOptItems) {
    UNREFERENCED_PARAMETER(pDefinitions);
    UNREFERENCED_PARAMETER(pDevOptItems);
    return NULL;
}

// TODO(constraint engine): relabel the binding-edge row of the definitions and the item table.
BOOL Cst_SetBindingEdgeKeyword(PCMNDCDATA pCmnDc, POEMDEV pOemDev) {
    UNREFERENCED_PARAMETER(pCmnDc);
    UNREFERENCED_PARAMETER(pOemDev);
    return FALSE;
}

// TODO(constraint engine): the per-rule index.
INT Cst_BuildRuleIndex(PCSTRULE pRules, DWORD dwRuleCount, HGLOBAL hItemTable, PCMNDCDATA pCmnDc) {
    UNREFERENCED_PARAMETER(pRules);
    UNREFERENCED_PARAMETER(dwRuleCount);
    UNREFERENCED_PARAMETER(hItemTable);
    UNREFERENCED_PARAMETER(pCmnDc);
    return 0;
}

// TODO(constraint engine): free the per-rule index.
void Cst_FreeRuleIndex(void) {}

// TODO(constraint engine): free the four arrays; the header is zeroed here already.
void Cst_FreeRuleTables(PCSTFILEHEADER pHeader) {
    if (pHeader != NULL)
        memset(pHeader, 0, sizeof(*pHeader));
}
