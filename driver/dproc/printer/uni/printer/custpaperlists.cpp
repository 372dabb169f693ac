// The sheet's paper lists in the sheet work area.
#include "custpaperlists.h"

#include "../framework/uisheetwork.h"

namespace {

// Keeps two paper lists with their counts in the sheet's work area, one pointer field and one
// count field apiece. The getters hand their field offsets to two shared helpers, which answer
// null or 0 when the work area is absent, the pointer is null or the count is not positive. The
// setter writes both pairs and the flag in one go. Nothing is copied or freed here: stored
// pointers are simply overwritten, so their memory stays the caller's business.
PPAPERLISTITEM ListAt(LPCPROPSHEETPAGEW pSheet, size_t cbList, size_t cbCount) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || SheetWork_GetInt(pWork, cbCount) <= 0)
        return nullptr;
    return SheetWork_Read<PPAPERLISTITEM>(pWork, cbList);
}

INT CountAt(LPCPROPSHEETPAGEW pSheet, size_t cbList, size_t cbCount) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || SheetWork_Read<PPAPERLISTITEM>(pWork, cbList) == nullptr)
        return 0;
    const INT n = SheetWork_GetInt(pWork, cbCount);
    return n > 0 ? n : 0;
}

} // namespace

PPAPERLISTITEM CustPaper_GetPaperSizeList(LPCPROPSHEETPAGEW pSheet) {
    return ListAt(pSheet, SHEETWORK_PAPERLIST, SHEETWORK_PAPERLIST_COUNT);
}
INT CustPaper_GetPaperSizeCount(LPCPROPSHEETPAGEW pSheet) {
    return CountAt(pSheet, SHEETWORK_PAPERLIST, SHEETWORK_PAPERLIST_COUNT);
}
PPAPERLISTITEM CustPaper_GetOutPaperSizeList(LPCPROPSHEETPAGEW pSheet) {
    return ListAt(pSheet, SHEETWORK_OUTPAPERLIST, SHEETWORK_OUTPAPERLIST_COUNT);
}
INT CustPaper_GetOutPaperSizeCount(LPCPROPSHEETPAGEW pSheet) {
    return CountAt(pSheet, SHEETWORK_OUTPAPERLIST, SHEETWORK_OUTPAPERLIST_COUNT);
}

void CustPaper_SetSheetLists(LPCPROPSHEETPAGEW pSheet, PPAPERLISTITEM pPaper, INT nPaper, PPAPERLISTITEM pOut,
                             INT nOut) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork)
        return;
    SheetWork_Write(pWork, SHEETWORK_PAPERLIST, pPaper);
    // A null list is stored with count 0 whatever length came with it: null and 5 become null and
    // 0.
    SheetWork_SetInt(pWork, SHEETWORK_PAPERLIST_COUNT, pPaper ? nPaper : 0);
    SheetWork_Write(pWork, SHEETWORK_OUTPAPERLIST, pOut);
    SheetWork_SetInt(pWork, SHEETWORK_OUTPAPERLIST_COUNT, pOut ? nOut : 0);
    // One list is enough to set the flag; it clears only when both are null.
    SheetWork_SetInt(pWork, SHEETWORK_PAPERLISTS_ATTACHED, pPaper != nullptr || pOut != nullptr);
}
