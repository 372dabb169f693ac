// Presets: the sheet's watermark lists and the fit of the working watermark to them.
#include "wmsheetlists.h"

#include <gdifonts.h>
#include <printerkey.h>
#include <wmstore.h>

#include <string.h>

#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uipagehooks.h"
#include "../overlay/ovlsheet.h"
#include "easyset.h"

namespace {

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

// Clamps a count to 0..nRoom, so that it can bound a loop over a sheet array: with room for 20, -3
// gives 0, 7 stays 7 and 25 gives 20.
INT Bounded(INT n, UINT nRoom) {
    return n < 0 ? 0 : (n > static_cast<INT>(nRoom) ? static_cast<INT>(nRoom) : n);
}

// Copies at most nRoom records of a store's array into the sheet's array; the store's array is freed.
template <typename T> INT Keep(T* pSheetList, UINT nRoom, T* pRead, DWORD dwRead) {
    // Records past nRoom are dropped from the sheet here; for the watermark lists the loader notes
    // the full stored count, so that saving can put them back.
    const DWORD n = dwRead < nRoom ? dwRead : nRoom;
    if (pRead && n)
        memcpy(pSheetList, pRead, n * sizeof(T));
    if (pRead)
        LocalFree(pRead);
    return static_cast<INT>(n);
}

// Compares field by field, so padding and members not named here don't count. The string fields
// are compared over their full size, including what follows the terminator.
bool SameFields(const WMINFO& a, const WMINFO& b) {
    return memcmp(a.szKey, b.szKey, sizeof(a.szKey)) == 0 &&
           memcmp(a.szWmkTitle, b.szWmkTitle, sizeof(a.szWmkTitle)) == 0 &&
           memcmp(a.szWmkStr, b.szWmkStr, sizeof(a.szWmkStr)) == 0 &&
           memcmp(a.szFontName, b.szFontName, sizeof(a.szFontName)) == 0 && a.nStyle == b.nStyle &&
           a.wSize == b.wSize && a.crColor == b.crColor && a.nAngle == b.nAngle &&
           a.ptWmkPos.x == b.ptWmkPos.x && a.ptWmkPos.y == b.ptWmkPos.y && a.ptStrPOS.x == b.ptStrPOS.x &&
           a.ptStrPOS.y == b.ptStrPOS.y && a.wFrame == b.wFrame;
}

// A record with its strings terminated inside their fields (a stored one may lack the terminator).
void Terminate(WMINFO* p) {
    // Each string field loses at most its last character: index 31 of the title and font name,
    // index 128 of the watermark text.
    p->szKey[sizeof(p->szKey) - 1] = 0;
    WCHAR sz[129];
    memcpy(sz, p->szWmkTitle, sizeof(p->szWmkTitle));
    sz[31] = 0;
    memcpy(p->szWmkTitle, sz, sizeof(p->szWmkTitle));
    memcpy(sz, p->szWmkStr, sizeof(p->szWmkStr));
    sz[128] = 0;
    memcpy(p->szWmkStr, sz, sizeof(p->szWmkStr));
    memcpy(sz, p->szFontName, sizeof(p->szFontName));
    sz[31] = 0;
    memcpy(p->szFontName, sz, sizeof(p->szFontName));
}

// The records a store holds beyond the sheet's room (index nRoom onward), appended after the sheet's own.
WMINFO* WithSurplus(const WMINFO* pSheetList, INT nSheet, UINT nRoom, const WMINFO* pStored, DWORD dwStored,
                    DWORD* pdwCount) {
    // Example with room for 50: 53 stored records and 45 left in the sheet give a surplus of 3 and
    // a count of 48. The sheet's records come first, then the stored ones from index 50 on.
    const DWORD dwSurplus = dwStored > nRoom ? dwStored - nRoom : 0;
    const DWORD dwCount = static_cast<DWORD>(nSheet) + dwSurplus;
    // One record more than needed is allocated, so an empty list still yields a real block and
    // null means only that memory ran out. The caller frees the block with LocalFree.
    WMINFO* p = static_cast<WMINFO*>(LocalAlloc(LPTR, (dwCount + 1) * sizeof(WMINFO)));
    if (!p)
        return nullptr;
    if (nSheet > 0)
        memcpy(p, pSheetList, static_cast<size_t>(nSheet) * sizeof(WMINFO));
    if (dwSurplus)
        memcpy(p + nSheet, pStored + nRoom, dwSurplus * sizeof(WMINFO));
    *pdwCount = dwCount;
    return p;
}

// The ten per-page lists from the user's store, each named from the description when the store has none.
void LoadPerPageLists(LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {};
    if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE ||
        !Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) ||
        !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS))
        return;
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        // A list the sheet already holds is kept, edits included, which makes repeated calls
        // harmless to it.
        if (EasySet_GetSheetPerPageList(pSheet, nList))
            continue;
        PINTERSHEETLIST pList = LoadInterSheetList(WM_STORE_COMPANY, szPrinter, szDriver, nList, FALSE);
        if (!pList)
            continue;
        UiInitPerPageList(pList, nList);
        // From here the sheet owns the list; EasySet_FreeSheetLists releases it.
        EasySet_SetSheetPerPageList(pSheet, nList, pList);
    }
}

// Writes the lists the sheet holds and goes on after a failed one, so one failure doesn't keep the
// others from being stored; the result is then FALSE. With no list held it returns TRUE.
BOOL SavePerPageLists(LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {};
    BOOL bOk = TRUE;
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        PINTERSHEETLIST pList = EasySet_GetSheetPerPageList(pSheet, nList);
        if (!pList)
            continue;
        // The names are fetched once, at the first list that is present; a sheet without lists
        // never asks the printer.
        if (!szPrinter[0] && (!Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) ||
                              !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS)))
            return FALSE;
        if (!SaveInterSheetList(WM_STORE_COMPANY, szPrinter, szDriver, nList, pList))
            bOk = FALSE;
    }
    return bOk;
}

} // namespace

// The pointers are borrowed from the sheet and hold until EasySet_FreeSheetLists. A missing array
// always comes with a count of 0, so callers can loop on the count alone.
WMSHEETLISTS Wm_GetSheetLists(LPCPROPSHEETPAGEW pSheet) {
    WMSHEETLISTS l = {};
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return l;
    l.pPublic = SheetWork_Read<WMINFO*>(pWork, SHEETWORK_WM_PUBLIC);
    l.pUser = SheetWork_Read<WMINFO*>(pWork, SHEETWORK_WM_USER);
    l.pOrder = SheetWork_Read<WMORDER*>(pWork, SHEETWORK_WM_ORDER);
    l.nPublic = l.pPublic ? Bounded(SheetWork_Read<INT>(pWork, SHEETWORK_WM_PUBLIC_COUNT), WM_PUBLIC_MAX) : 0;
    l.nUser = l.pUser ? Bounded(SheetWork_Read<INT>(pWork, SHEETWORK_WM_USER_COUNT), WM_USER_MAX) : 0;
    l.nOrder = l.pOrder ? Bounded(SheetWork_Read<INT>(pWork, SHEETWORK_WM_ORDER_COUNT), WM_ORDER_MAX) : 0;
    return l;
}

// Changes the counts only; the records must already be in the sheet's arrays. Counts beyond an
// array's room are cut to it.
void Wm_SetSheetCounts(LPCPROPSHEETPAGEW pSheet, INT nPublic, INT nUser, INT nOrder) {
    if (PSHEETWORK pWork = Work(pSheet)) {
        SheetWork_Write<INT>(pWork, SHEETWORK_WM_PUBLIC_COUNT, Bounded(nPublic, WM_PUBLIC_MAX));
        SheetWork_Write<INT>(pWork, SHEETWORK_WM_USER_COUNT, Bounded(nUser, WM_USER_MAX));
        SheetWork_Write<INT>(pWork, SHEETWORK_WM_ORDER_COUNT, Bounded(nOrder, WM_ORDER_MAX));
    }
}

// Fills the sheet's work area from the stores: arrays of fixed maximum size are allocated, filled,
// cleaned and then published, and last the devmode's watermark is fitted to them. Fails only
// without a work area or memory.
BOOL EasySet_LoadSheetLists(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return FALSE;
    // The overlay form list and the per-page lists, once per sheet, as the watermark lists.
    Ovl_LoadSheetFormList(pSheet);
    LoadPerPageLists(pSheet);
    // One array present means the watermark lists were loaded before; reading again would lose the
    // sheet's edits and leak the arrays.
    if (SheetWork_Read<WMINFO*>(pWork, SHEETWORK_WM_PUBLIC) ||
        SheetWork_Read<WMINFO*>(pWork, SHEETWORK_WM_USER) ||
        SheetWork_Read<WMORDER*>(pWork, SHEETWORK_WM_ORDER))
        return TRUE;
    auto* pPublic = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_PUBLIC_MAX * sizeof(WMINFO)));
    auto* pUser = static_cast<WMINFO*>(LocalAlloc(LPTR, WM_USER_MAX * sizeof(WMINFO)));
    auto* pOrder = static_cast<WMORDER*>(LocalAlloc(LPTR, WM_ORDER_MAX * sizeof(WMORDER)));
    // All three arrays or none: a partial set is released, and as nothing has been written to the
    // work area yet, a later call can try again. LocalFree accepts null.
    if (!pPublic || !pUser || !pOrder) {
        LocalFree(pPublic);
        LocalFree(pUser);
        LocalFree(pOrder);
        return FALSE;
    }
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WMINFO* pRead = nullptr;
    DWORD dwRead = Wm_ReadPublicList(hPrinter, &pRead);
    // Remembers the full stored count only when the store exceeds the sheet's room: with room for
    // 50, 53 stored gives 53, while 50 or fewer gives 0. EasySet_SaveSheetLists uses it to decide
    // whether to read the surplus back.
    SheetWork_Write<INT>(pWork, SHEETWORK_WM_PUBLIC_STORED,
                         dwRead > WM_PUBLIC_MAX ? static_cast<INT>(dwRead) : 0);
    const INT nPublic = Keep(pPublic, WM_PUBLIC_MAX, pRead, dwRead);
    dwRead = Wm_ReadUserList(hPrinter, &pRead);
    SheetWork_Write<INT>(pWork, SHEETWORK_WM_USER_STORED,
                         dwRead > WM_USER_MAX ? static_cast<INT>(dwRead) : 0);
    const INT nUser = Keep(pUser, WM_USER_MAX, pRead, dwRead);
    for (INT i = 0; i < nPublic; i++) {
        Terminate(&pPublic[i]);
        Wm_ValidateFontName(&pPublic[i]);
    }
    for (INT i = 0; i < nUser; i++) {
        Terminate(&pUser[i]);
        Wm_ValidateFontName(&pUser[i]);
    }
    WMORDER* pReadOrder = nullptr;
    // Read after both watermark lists, because the order read takes the kept and cleaned records
    // as input.
    const DWORD dwOrder = Wm_ReadOrderList(hPrinter, static_cast<DWORD>(nPublic), pPublic,
                                           static_cast<DWORD>(nUser), pUser, &pReadOrder);
    const INT nOrder = Keep(pOrder, WM_ORDER_MAX, pReadOrder, dwOrder);
    SheetWork_Write<WMINFO*>(pWork, SHEETWORK_WM_PUBLIC, pPublic);
    SheetWork_Write<WMINFO*>(pWork, SHEETWORK_WM_USER, pUser);
    SheetWork_Write<WMORDER*>(pWork, SHEETWORK_WM_ORDER, pOrder);
    // Pointers and counts must be in the work area before the fit below, which fetches them again
    // through Wm_GetSheetLists.
    Wm_SetSheetCounts(pSheet, nPublic, nUser, nOrder);
    // A stored position beyond the order list that the fit moves into it is a change the page shows later
    // (the page is not yet known to the sheet here).
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    // Taken before the fit, which may overwrite the position in the devmode.
    const INT nStoredPos = pDev ? pDev->wWmkListPos : 0;
    Wm_SyncDModeWatermark(pSheet, pDev);
    // Set only when a nonzero position lay past the end and was really moved: position 6 with 4
    // order entries becomes 0 or the place of a matching record, and the flag is 1. With an empty
    // order list the fit leaves the position alone, and the flag stays 0.
    SheetWork_Write<INT>(
        pWork, SHEETWORK_WM_POSFITTED,
        pDev && nStoredPos != 0 && nStoredPos >= nOrder && pDev->wWmkListPos != nStoredPos ? 1 : 0);
    return TRUE;
}

// Stores the overlay form list, the per-page lists and the watermark lists. The steps don't stop
// at a failure; the result combines them, except for the public list, whose outcome is ignored.
BOOL EasySet_SaveSheetLists(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    // The single & runs both saves even if the first one fails; && would skip the second.
    const BOOL bOvlOk = Ovl_SaveSheetFormList(pSheet) & SavePerPageLists(pSheet);
    if (!pWork || !l.pPublic || !l.pUser || !l.pOrder)
        return bOvlOk;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    BOOL bOk = TRUE;
    // The stored records beyond the sheet's room (a store filled elsewhere) stay after the sheet's own.
    auto write = [&](const WMINFO* pList, INT n, UINT nRoom, INT nStored, BOOL bPublic) {
        WMINFO* pStored = nullptr;
        DWORD dwStored = 0;
        // The store is read again only if loading found more than the room. Otherwise dwStored
        // stays 0 and just the sheet's own records are written.
        if (nStored > static_cast<INT>(nRoom))
            dwStored = bPublic ? Wm_ReadPublicList(hPrinter, &pStored) : Wm_ReadUserList(hPrinter, &pStored);
        DWORD dwCount = 0;
        WMINFO* pAll = WithSurplus(pList, n, nRoom, pStored, dwStored, &dwCount);
        BOOL bWritten = FALSE;
        if (pAll) {
            if (bPublic) {
                WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
                bWritten = Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) &&
                           Wm_WritePublicList(szPrinter, pAll, dwCount);
            } else {
                bWritten = Wm_WriteUserList(hPrinter, pAll, dwCount);
            }
            LocalFree(pAll);
        }
        if (pStored)
            LocalFree(pStored);
        return bWritten;
    };
    // On a connection printer the public list is written only from the core sheet; the user's list
    // and the order list below are written in either case.
    if (UiIsCoreSheet(pSheet) || !IsConnectionPrinter(hPrinter)) {
        // Without administrator access the write fails at the open and changes nothing; that is not an error
        // of the sheet.
        write(l.pPublic, l.nPublic, WM_PUBLIC_MAX, SheetWork_Read<INT>(pWork, SHEETWORK_WM_PUBLIC_STORED),
              TRUE);
    }
    // The call stands to the left of &&, so it runs whatever bOk holds; the order list below is
    // written the same way.
    bOk = write(l.pUser, l.nUser, WM_USER_MAX, SheetWork_Read<INT>(pWork, SHEETWORK_WM_USER_STORED), FALSE) &&
          bOk;
    bOk = Wm_WriteOrderList(hPrinter, l.pOrder, static_cast<DWORD>(l.nOrder)) && bOk;
    return bOk && bOvlOk;
}

// Releases what the sheet owns and clears the slots, so that a second call finds no watermark
// arrays to free and a later EasySet_LoadSheetLists reads the stores anew.
void EasySet_FreeSheetLists(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    Ovl_FreeSheetFormList(pSheet);
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        FreeInterSheetList(EasySet_GetSheetPerPageList(pSheet, nList));
        EasySet_SetSheetPerPageList(pSheet, nList, nullptr);
    }
    for (size_t at : {SHEETWORK_WM_PUBLIC, SHEETWORK_WM_USER, SHEETWORK_WM_ORDER}) {
        if (LPVOID p = SheetWork_Read<LPVOID>(pWork, at))
            LocalFree(p);
        SheetWork_Write<LPVOID>(pWork, at, nullptr);
    }
    // The counts go with the arrays, and the stored counts and the fitted flag too, so nothing of
    // the old lists affects the next load or save.
    for (size_t at : {SHEETWORK_WM_PUBLIC_COUNT, SHEETWORK_WM_USER_COUNT, SHEETWORK_WM_ORDER_COUNT,
                      SHEETWORK_WM_PUBLIC_STORED, SHEETWORK_WM_USER_STORED, SHEETWORK_WM_POSFITTED})
        SheetWork_Write<INT>(pWork, at, 0);
}

// Replaces a font name that is empty or not found among the display's fonts with Arial. If no
// display DC can be created, the name counts as not found.
void Wm_ValidateFontName(WMINFO* pWm) {
    if (!pWm)
        return;
    // One character longer than the field and zeroed, so the name is terminated even when the
    // field is full.
    WCHAR szFace[33] = {};
    memcpy(szFace, pWm->szFontName, sizeof(pWm->szFontName));
    BOOL bFound = FALSE;
    if (HDC hdc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr)) {
        LOGFONTW lf;
        bFound = szFace[0] != 0 && Udc_FindFontByFace(hdc, szFace, FALSE, &lf);
        DeleteDC(hdc);
    }
    if (bFound)
        return;
    // Zeroed first, as the whole field is overwritten and SameFields compares all its bytes.
    WCHAR szArial[32] = {};
    lstrcpynW(szArial, TEXT("Arial"), 32);
    memcpy(pWm->szFontName, szArial, sizeof(szArial));
}

// Fits the devmode's watermark to the lists in two steps. If a watermark is switched on, the first
// order entry whose record has the same fields gives the position. Otherwise, or without a match,
// the stored position picks the record, which then replaces the devmode's own.
void Wm_SyncWatermarkToLists(const WMSHEETLISTS& l, POEMDEV pDev) {
    if (!pDev)
        return;
    auto listOf = [&](const WMORDER& e, INT* pn) -> const WMINFO* {
        *pn = e.bPublic ? l.nPublic : l.nUser;
        return e.bPublic ? l.pPublic : l.pUser;
    };
    if (pDev->bWmk) {
        WMINFO cur;
        memcpy(&cur, &pDev->WmkInfo, sizeof(cur));
        // The devmode's copy gets the same cleaning as the list records; without it a missing
        // terminator or a replaced font would prevent a match.
        Terminate(&cur);
        Wm_ValidateFontName(&cur);
        for (INT i = 0; i < l.nOrder; i++) {
            INT n = 0;
            const WMINFO* pList = listOf(l.pOrder[i], &n);
            for (INT k = 0; pList && k < n; k++) {
                // An order entry refers to its record by key, so the list chosen by bPublic is
                // searched for that key.
                if (!Udc_IsSameWmKey(&l.pOrder[i], &pList[k]))
                    continue;
                WMINFO rec;
                memcpy(&rec, &pList[k], sizeof(rec));
                Wm_ValidateFontName(&rec);
                // The key alone isn't enough: a watermark edited since it was taken from the list
                // differs in some field and is not matched here.
                if (SameFields(cur, rec)) {
                    pDev->wWmkListPos = static_cast<WORD>(i);
                    memcpy(&pDev->WmkInfo, &rec, sizeof(rec));
                    return;
                }
            }
        }
    }
    // Without order entries there is nothing to fit to; watermark and position stay as they are.
    if (l.nOrder <= 0)
        return;
    // A position past the end falls back to the first entry: with 4 entries, 3 stays 3 and 4
    // becomes 0.
    const INT nPos = pDev->wWmkListPos < l.nOrder ? pDev->wWmkListPos : 0;
    INT n = 0;
    const WMINFO* pList = listOf(l.pOrder[nPos], &n);
    for (INT k = 0; pList && k < n; k++) {
        if (Udc_IsSameWmKey(&l.pOrder[nPos], &pList[k])) {
            // Position and record are written together, and only once the record is found. If no
            // record has the entry's key, the devmode stays unchanged.
            pDev->wWmkListPos = static_cast<WORD>(nPos);
            memcpy(&pDev->WmkInfo, &pList[k], sizeof(WMINFO));
            WMINFO rec;
            memcpy(&rec, &pDev->WmkInfo, sizeof(rec));
            Wm_ValidateFontName(&rec);
            memcpy(&pDev->WmkInfo, &rec, sizeof(rec));
            return;
        }
    }
}

// Reports the moved position once: reading clears the flag, so the next call returns FALSE until a
// new load sets it again.
BOOL Wm_TakePositionFitted(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork || SheetWork_Read<INT>(pWork, SHEETWORK_WM_POSFITTED) == 0)
        return FALSE;
    SheetWork_Write<INT>(pWork, SHEETWORK_WM_POSFITTED, 0);
    return TRUE;
}

// Works on the counts and arrays currently in the sheet. Without a work area the lists are empty,
// and the devmode stays as it is.
void Wm_SyncDModeWatermark(LPCPROPSHEETPAGEW pSheet, POEMDEV pDev) {
    Wm_SyncWatermarkToLists(Wm_GetSheetLists(pSheet), pDev);
}
