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

namespace {
CSTNEIGHBOURS s_Neighbours = {PaperSet_GetDialogState, CustPaper_GetSelectedEntry};
} // namespace

CSTNEIGHBOURS* Cst_GetNeighbours(void) {
    return &s_Neighbours;
}

void Cst_ResetNeighbours(void) {
    s_Neighbours = CSTNEIGHBOURS{PaperSet_GetDialogState, CustPaper_GetSelectedEntry};
}
