// Constraint engine: the binding of the item table's keywords to the fields of the sheet's settings.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#include <cmndcdata.h>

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

// The id of the automatic tray (the tray-name table's "InTrayAuto", 7 when it has none).
DWORD Cst_GetAutoTrayId(void);
// The position of a tray among the description's input trays that are not the automatic tray: -1 for the
// automatic tray, the count of all of them for a tray the list lacks.
INT Cst_GetTrayPosition(const CMNDCDATA* pCmnDc, DWORD dwTrayId);
// The binding-edge keyword of the description and the sheet's orientation.
LPCSTR Cst_ChooseBindingEdgeKeyword(const CMNDCDATA* pCmnDc, const OEMDEV* pOemDev);
// Gives the binding-edge definition (and the row of a table, when given) one of the three binding-edge
// keywords with its option list; FALSE, changing nothing, for any other keyword.
BOOL Cst_RelabelBindingEdgeItem(HGLOBAL hItemTable, LPCSTR pszKeyword);
