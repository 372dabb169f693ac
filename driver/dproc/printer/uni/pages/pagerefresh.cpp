// Paper, layout and finishing pages: enable refreshes and the staple and punch marks.
#include "pagerefresh.h"

#include <cmndcdata.h>
#include <drvrecords.h>
#include <sheetmodel.h>

#include "../framework/uisheet.h"
#include "../startup/finishpositions.h"
#include "../startup/uniglobals.h"
#include "basicpage.h"
#include "coverpage.h"
#include "layoutpage.h"
#include "finishpage.h"

// Thin entry points through which other pages refresh enable states and fetch help tables, plus
// the marking of staple and punch options that conflict with the binding edge. The marking ORs
// conflict bits into the option lists of the shared description, so the result outlives the call.
void Basic_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Basic_UpdateEnable(hWnd, pSheet);
}

void Layout_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Layout_UpdateEnableState(hWnd, pSheet);
}

void Finish_MarkStaplePunchInvalid(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    if (!pCmn || pCmn->Feature.fgBindingEdge != 0)
        return;
    // Without settings the edge is 0, which mark ignores; the window is still repainted.
    const INT nEdge = p ? GetBindingEdge(pCmn, p->nOrientation, p) : 0;
    auto mark = [nEdge](PCMNDCFINISHOPTION pList, const FINISHPOSITION* pRows, size_t nRows) {
        // Edges 15, 16 and 17 map to aBind[0], [1] and [2]; the range test keeps the index inside
        // those three.
        if (nEdge < 15 || nEdge > 17)
            return;
        for (PCMNDCFINISHOPTION pItem = pList; pItem && pItem->head.szKey[0] != 0; pItem++)
            if (const FINISHPOSITION* pRow = Finish_FindPosition(pRows, nRows, pItem->head.szKey))
                pItem->head.dwDisabled |= pRow->aBind[nEdge - 15].dwConflict;
    };
    size_t nRows = 0;
    if (nCtrlId == 0 || nCtrlId == 1026 || nCtrlId == 1047) {
        const FINISHPOSITION* pRows = Finish_StaplePositions(&nRows);
        mark(pCmn->pStaple, pRows, nRows);
    }
    if (nCtrlId == 0 || nCtrlId == 1029 || nCtrlId == 1050) {
        const FINISHPOSITION* pRows = Finish_PunchPositions(&nRows);
        mark(pCmn->pHolePunch, pRows, nRows);
    }
    if (hWnd)
        InvalidateRect(hWnd, nullptr, FALSE);
}

const DWORD* Basic_GetHelpTable(void) {
    return Basic_HelpTable();
}

const DWORD* Layout_GetHelpTable(void) {
    return Layout_HelpTable();
}

const DWORD* Cover_GetHelpTable(void) {
    return Cover_HelpTable();
}

const DWORD* Finish_GetHelpTable(void) {
    return Finish_HelpTable();
}
