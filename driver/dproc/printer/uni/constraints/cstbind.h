// Constraint engine: the binding of the item table's keywords to the fields of the sheet's settings.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include "cstitems.h"

// Device options whose index fits the DEVOPTION's nOptionIndex array.
#define CST_DEVOPTION_INDEXES 64u
#define CST_DEVOPTION_INDEX_OFFSET 696u

typedef struct _CSTFIELDBINDING {
    LPCSTR pszKeyword;
    LPCSTR pszField; // the settings file's name of the field
    DWORD dwOffset;
    DWORD dwWidthKind;
} CSTFIELDBINDING;

const CSTFIELDBINDING* Cst_GetOemDevBindings(UINT* pnCount);
const CSTFIELDBINDING* Cst_GetDevOptionBindings(UINT* pnCount);

// Binds every row of the table to the sheet's settings (null records skip their steps).
void Cst_BindItemFields(HWND hDlg, DWORD dwCtrlId, HGLOBAL hItemTable, POEMDEV pOemDev, PDEVOPTION pDevOption,
                        LPVOID pSheetWork, const DEVOPTITEM* pDevOptItems);
// Frees what the binder derived from the last table (at process detach).
void Cst_FreeBindings(void);
