// Constraint engine: the neighbours' answers the engine reads, with the bodies of the subsystems that are not
// built yet.
#include <windows.h>

#include "cstneighbours.h"

// TODO(paper pages): the paper-setting dialog keeps its state; until it exists no dialog is open.
INT PaperSet_GetDialogState(void) {
    return 0;
}

// TODO(printer pages): the Custom Paper Setting dialog keeps its selection; until it exists none is selected.
const CUSTOMPAPER* CustPaper_GetSelectedEntry(HWND hDlg, LPVOID pSheetWork) {
    UNREFERENCED_PARAMETER(hDlg);
    UNREFERENCED_PARAMETER(pSheetWork);
    return NULL;
}

// TODO(paper pages): the Basics page remembers the paper sizes when their lists open; until then none.
void Basic_GetRememberedPapers(LPCPROPSHEETPAGEW pSheet, INT* pnPaper, INT* pnOutPaper) {
    UNREFERENCED_PARAMETER(pSheet);
    *pnPaper = 0;
    *pnOutPaper = 0;
}

// TODO(paper pages): the paper-setting dialog remembers its tray row; until then none was selected.
INT PaperSet_GetRememberedTrayRow(LPCPROPSHEETPAGEW pSheet) {
    UNREFERENCED_PARAMETER(pSheet);
    return 0;
}

namespace {
const CSTNEIGHBOURS kOwn = {PaperSet_GetDialogState, CustPaper_GetSelectedEntry, Basic_GetRememberedPapers,
                            PaperSet_GetRememberedTrayRow};
CSTNEIGHBOURS s_Neighbours = kOwn;
} // namespace

CSTNEIGHBOURS* Cst_GetNeighbours(void) {
    return &s_Neighbours;
}

void Cst_ResetNeighbours(void) {
    s_Neighbours = kOwn;
}
