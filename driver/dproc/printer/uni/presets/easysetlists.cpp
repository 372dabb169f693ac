// Presets: the sheet's lists in a preset's text, and their restoration when a preset is applied.
#include <string.h>

#include <printerkey.h>
#include <wmstore.h>

#include <vector>

#include "../devmode/devmode.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../overlay/ovlformlist.h"
#include "../overlay/ovlsheet.h"
#include "easyset.h"
#include "setsections.h"
#include "wmsheetlists.h"

namespace {

// The lists lie as consecutive pointers in the sheet work, list 1 at the base: list 3 is two
// pointers further, 16 bytes in a 64-bit build. The number isn't checked here, so a caller must
// first hold it to 1..SETDOC_PERPAGE_LISTS.
size_t InterSheetAt(INT nList) {
    return SHEETWORK_INTERSHEET_LISTS + static_cast<size_t>(nList - 1) * sizeof(PINTERSHEETLIST);
}

// A missing printer handle or an unreadable printer name counts as no right, and the public
// watermarks then stay as they are.
bool SheetMayAdminister(LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    WCHAR szPrinter[MAX_PATH] = {};
    return hPrinter && hPrinter != INVALID_HANDLE_VALUE &&
           Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH) && UiCanAdministerPrinter(szPrinter);
}

} // namespace

// Hands out the sheet's own list, not a copy, so what a restore transfers into it changes the
// sheet.
PINTERSHEETLIST EasySet_GetSheetPerPageList(LPCPROPSHEETPAGEW pSheet, INT nList) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork || nList < 1 || nList > SETDOC_PERPAGE_LISTS)
        return nullptr;
    return SheetWork_Read<PINTERSHEETLIST>(pWork, InterSheetAt(nList));
}

// Only the pointer is stored; a list that was in the slot before is not freed here. With null in
// the slot, saving and restoring both skip that list.
void EasySet_SetSheetPerPageList(LPCPROPSHEETPAGEW pSheet, INT nList, PINTERSHEETLIST pList) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (pWork && nList >= 1 && nList <= SETDOC_PERPAGE_LISTS)
        SheetWork_Write<PINTERSHEETLIST>(pWork, InterSheetAt(nList), pList);
}

// A failed part does not stop the others. On FALSE the text may therefore hold some of the lists
// already, and the last error is that of the first part that failed.
BOOL EasySet_WriteSheetLists(PSETDOC pDoc, LPCPROPSHEETPAGEW pSheet) {
    if (!pDoc || !pSheet) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool ok = true;
    DWORD dwError = 0;
    // Reads the last error, so it has to wrap the transfer directly, with no other call between
    // them.
    auto check = [&](BOOL b) {
        if (!b && ok) {
            ok = false;
            dwError = GetLastError();
        }
    };
    if (POVLFORMFILELIST pForms = Ovl_GetSheetHostList(pSheet)) {
        // The linked list is flattened into records for the transfer, at most SETDOC_FORMS_MAX of
        // them. An entry without a path keeps its place as an empty record, which the restore
        // passes over.
        std::vector<SETFILEFORM> forms;
        for (POVLFORMFILE p = Ovl_GetFormFileListHead(pForms); p && forms.size() < SETDOC_FORMS_MAX;
             p = p->pNext) {
            SETFILEFORM f = {};
            if (p->pszPath)
                lstrcpynW(f.szPath, p->pszPath, MAX_PATH);
            forms.push_back(f);
        }
        DWORD n = static_cast<DWORD>(forms.size());
        check(SetFile_TransferForms(1, pDoc, forms.data(), &n, n));
    }
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    if (l.pPublic && l.pUser && l.pOrder) {
        DWORD n = static_cast<DWORD>(l.nPublic);
        check(SetFile_TransferWatermarks(1, pDoc, TRUE, l.pPublic, &n, n));
        n = static_cast<DWORD>(l.nUser);
        check(SetFile_TransferWatermarks(1, pDoc, FALSE, l.pUser, &n, n));
        n = static_cast<DWORD>(l.nOrder);
        check(SetFile_TransferWmOrder(1, pDoc, l.pOrder, &n, n));
    }
    for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
        if (PINTERSHEETLIST pList = EasySet_GetSheetPerPageList(pSheet, nList))
            check(SetFile_TransferPerPageList(1, pDoc, nList, pList));
    }
    // Set again at the end because the transfers after the failed one may have changed the last
    // error.
    if (!ok) {
        SetLastError(dwError);
        return FALSE;
    }
    return TRUE;
}

// Reads pbyRestore up to index 6, so the caller must pass at least 7 bytes.
void EasySet_RestoreSheetLists(PSETDOC pDoc, const BYTE* pbyRestore, LPCPROPSHEETPAGEW pSheet) {
    if (!pDoc || !pbyRestore || !pSheet)
        return;
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!pWork)
        return;
    // Byte 3: the host overlay forms (a form whose file no longer reads as a form stays out).
    POVLFORMFILELIST pForms = Ovl_GetSheetHostList(pSheet);
    // Without a forms section in the preset the sheet keeps its forms instead of losing them.
    if (pbyRestore[3] && pForms && SetFile_FindSection(pDoc, SETDOC_SECTION_FORMS)) {
        std::vector<SETFILEFORM> forms(SETDOC_FORMS_MAX);
        DWORD n = 0;
        // The forms are read in full before the first one is removed, so a failed read leaves the
        // sheet's list untouched.
        if (SetFile_TransferForms(0, pDoc, forms.data(), &n, SETDOC_FORMS_MAX)) {
            // The head is fetched anew each round because the entry just removed can't lead to the
            // next one.
            while (POVLFORMFILE p = Ovl_GetFormFileListHead(pForms))
                Ovl_RemoveFormFile(pForms, p);
            for (DWORD i = 0; i < n; i++) {
                if (forms[i].szPath[0])
                    Ovl_AddFormFile(pForms, forms[i].szPath);
            }
            SheetWork_Write<INT>(pWork, SHEETWORK_OVL_LISTCHANGED, 1);
        }
    }
    // Byte 4: the per-page lists the sheet holds.
    if (pbyRestore[4]) {
        for (INT nList = 1; nList <= SETDOC_PERPAGE_LISTS; nList++) {
            if (PINTERSHEETLIST pList = EasySet_GetSheetPerPageList(pSheet, nList))
                SetFile_TransferPerPageList(0, pDoc, nList, pList);
        }
    }
    // Byte 5: the user's watermarks and the order; with byte 6 the public list too, for a user who may
    // administer the printer. Each within the sheet's room.
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    if (pbyRestore[5] && l.pPublic && l.pUser && l.pOrder) {
        // The counts start from the sheet's own, so a list that isn't restored keeps its length.
        // With 4 public and 2 user watermarks and a preset that brings 5 user ones but no public
        // section, the counts become 4 and 5.
        INT nPublic = l.nPublic, nUser = l.nUser, nOrder = l.nOrder;
        // Byte 6 has an effect only together with byte 5.
        if (pbyRestore[6] && SetFile_FindSection(pDoc, SETDOC_SECTION_WMPUBLIC) &&
            SheetMayAdminister(pSheet)) {
            DWORD n = 0;
            if (SetFile_TransferWatermarks(0, pDoc, TRUE, l.pPublic, &n, WM_PUBLIC_MAX))
                nPublic = static_cast<INT>(n);
        }
        DWORD n = 0;
        if (SetFile_FindSection(pDoc, SETDOC_SECTION_WMUSER) &&
            SetFile_TransferWatermarks(0, pDoc, FALSE, l.pUser, &n, WM_USER_MAX))
            nUser = static_cast<INT>(n);
        n = 0;
        if (SetFile_FindSection(pDoc, SETDOC_SECTION_WMORDER) &&
            SetFile_TransferWmOrder(0, pDoc, l.pOrder, &n, WM_ORDER_MAX))
            nOrder = static_cast<INT>(n);
        for (INT i = 0; i < nPublic; i++)
            Wm_ValidateFontName(&l.pPublic[i]);
        for (INT i = 0; i < nUser; i++)
            Wm_ValidateFontName(&l.pUser[i]);
        // Comes last, when the entries are in place and their fonts checked.
        Wm_SetSheetCounts(pSheet, nPublic, nUser, nOrder);
    }
}
