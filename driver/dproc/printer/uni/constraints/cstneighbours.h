// Constraint engine: the answers of neighbouring subsystems that the binder and the built-in rules read.
// Each answer is a function pointer whose default is the neighbour's own function; tests put doubles in.
#pragma once

#include <windows.h>

#include "../devmode/devmode.h"

typedef struct _CSTNEIGHBOURS {
    // 1 while the paper-setting dialog shows the automatic tray, 0 otherwise.
    INT (*pfnPaperSettingDlgState)(void);
    // The entry selected in the Custom Paper Setting dialog, or null.
    const CUSTOMPAPER* (*pfnCustPaperSelectedEntry)(HWND hDlg, LPVOID pSheetWork);
    // The paper size and output paper size the Basics page remembers when their lists open, 0 for none.
    void (*pfnRememberedPapers)(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper);
    // The tray row last selected in the paper-setting dialog, 0 until one was selected.
    INT (*pfnRememberedTrayRow)(LPCPROPSHEETPAGEW pSheet);
} CSTNEIGHBOURS;

CSTNEIGHBOURS* Cst_GetNeighbours(void);
// Puts the neighbours' own functions back.
void Cst_ResetNeighbours(void);

INT PaperSet_GetDialogState(void);
const CUSTOMPAPER* CustPaper_GetSelectedEntry(HWND hDlg, LPVOID pSheetWork);
void Basic_GetRememberedPapers(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper);
INT PaperSet_GetRememberedTrayRow(LPCPROPSHEETPAGEW pSheet);
