// Overlay forms: the sheet's form list.
#include "ovlsheet.h"

#include <printerkey.h>

#include "../framework/uifolder.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../startup/uniglobals.h"
#include "ovldevlist.h"

namespace {

// Keeps one overlay form list per property sheet in an untyped slot of the sheet's work area.
// Ovl_GetDlgType decides what the slot holds: a driver form list for type 0, a host form file list
// for any other type. Ovl_LoadSheetFormList fills the slot once and switches the overlay off when
// no form is found. Saving, freeing and searching then go through the two typed getters, so a list
// is never read as the wrong type. Ovl_FreeSheetFormList empties the slot, after which a new load
// is possible.
PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

// Both buffers must hold PRINTERKEY_NAME_CHARS characters. The tests run in order, so on FALSE the
// printer name may already be filled in.
BOOL SheetNames(LPCPROPSHEETPAGEW pSheet, LPWSTR pszPrinter, LPWSTR pszDriver) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    return hPrinter && hPrinter != INVALID_HANDLE_VALUE &&
           Cmn_GetPrinterName(hPrinter, pszPrinter, PRINTERKEY_NAME_CHARS) &&
           Cmn_GetDriverName(hPrinter, pszDriver, PRINTERKEY_NAME_CHARS);
}

} // namespace

INT Ovl_GetDlgType(void) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Without the common data the model counts as type 1, which selects the host form files.
    return pCmn ? pCmn->Feature.nOverlay_DlgType : 1;
}

VOID Ovl_LoadSheetFormList(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    // A list already in the slot is kept, so repeated calls neither leak it nor lose changes made
    // to it.
    if (!pWork || SheetWork_Read<LPVOID>(pWork, SHEETWORK_OVL_FORMLIST))
        return;
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {};
    if (!SheetNames(pSheet, szPrinter, szDriver))
        return;
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    const INT nType = Ovl_GetDlgType();
    if (nType == 0) {
        POVLDRVFORMLIST pList = Ovl_LoadDrvFormList(u"ORVANTE", szPrinter, szDriver);
        // The slot stays empty after a failed load, so a later call tries again and the overlay
        // setting is left alone.
        if (!pList)
            return;
        SheetWork_Write<LPVOID>(pWork, SHEETWORK_OVL_FORMLIST, pList);
        // An overlay that is on with no form to print is switched off together with its stored
        // form name, and the sheet is marked as changed.
        if (!pList->pHead && pDev && pDev->bOverlay) {
            pDev->bOverlay = 0;
            ZeroMemory(pDev->szOvlFname_PS, sizeof(pDev->szOvlFname_PS));
            UiMarkSheetChanged(pSheet);
        }
        return;
    }
    POVLFORMFILELIST pList = Ovl_LoadFormFileList(u"ORVANTE", szPrinter, szDriver);
    if (!pList)
        return;
    SheetWork_Write<LPVOID>(pWork, SHEETWORK_OVL_FORMLIST, pList);
    // The shared forms count too: a sheet whose forms all lie in the shared folder keeps its overlay.
    const DEVOPTION* pDevOption = UiGetDevOption(pSheet);
    // The shared forms must be scanned in before the test for empty chains below, or that test
    // would see only the sheet's own forms.
    if (pDevOption && UiIsSharedOvlFolderOn(pDevOption) && pDevOption->nOverlayShared == 1 &&
        UiIsSharedOvlFolderReadable(pDevOption)) {
        WCHAR szFolder[OVLFORM_PATH_CHARS];
        memcpy(szFolder, pDevOption->szSharedFolder, sizeof(szFolder));
        szFolder[OVLFORM_PATH_CHARS - 1] = 0;
        Ovl_ScanSharedFolder(pList, szFolder);
    }
    if (pDev && !pList->pOwnHead && !pList->pSharedHead && pDev->bOverlay) {
        pDev->bOverlay = 0;
        // Only the value 2 is reset to 0; a switch at 1, for example, stays at 1.
        if (pDev->nOverlay_Switch_op == 2)
            pDev->nOverlay_Switch_op = 0;
    }
}

BOOL Ovl_SaveSheetFormList(LPCPROPSHEETPAGEW pSheet) {
    // The getters test opposite dialog types, so at most one of them returns a list. With no list
    // loaded there is nothing to save, which counts as success.
    if (POVLDRVFORMLIST p = Ovl_GetSheetDrvList(pSheet))
        return Ovl_SaveDrvFormList(p);
    if (POVLFORMFILELIST p = Ovl_GetSheetHostList(pSheet))
        return Ovl_SaveFormFileList(p);
    return TRUE;
}

VOID Ovl_FreeSheetFormList(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    if (POVLDRVFORMLIST p = Ovl_GetSheetDrvList(pSheet))
        Ovl_FreeDrvFormList(p);
    else if (POVLFORMFILELIST p = Ovl_GetSheetHostList(pSheet))
        Ovl_FreeFormFileList(p);
    Ovl_FreeSheetDevOvlTable(pSheet);
    // Cleared only after the lists are freed, because the getters above read the slot. Left in
    // place, the old pointer would be handed out again and would block a new load.
    for (size_t at : {SHEETWORK_OVL_FORMLIST, SHEETWORK_OVL_FIRSTFORM, SHEETWORK_OVL_OTHERFORM})
        SheetWork_Write<LPVOID>(pWork, at, nullptr);
    SheetWork_Write<INT>(pWork, SHEETWORK_OVL_LISTCHANGED, 0);
}

POVLFORMFILELIST Ovl_GetSheetHostList(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    // For type 0 the slot holds a driver form list, which must not be cast to this type.
    if (!pWork || Ovl_GetDlgType() == 0)
        return nullptr;
    return SheetWork_Read<POVLFORMFILELIST>(pWork, SHEETWORK_OVL_FORMLIST);
}

POVLDRVFORMLIST Ovl_GetSheetDrvList(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork || Ovl_GetDlgType() != 0)
        return nullptr;
    return SheetWork_Read<POVLDRVFORMLIST>(pWork, SHEETWORK_OVL_FORMLIST);
}

// nDlgType has to agree with Ovl_GetDlgType; otherwise the getter chosen here returns null even
// though a list is loaded.
BOOL Ovl_SheetHasForms(LPCPROPSHEETPAGEW pSheet, INT nDlgType) {
    if (nDlgType == 0) {
        POVLDRVFORMLIST p = Ovl_GetSheetDrvList(pSheet);
        return Ovl_GetDrvFormListHead(p) != nullptr || Ovl_GetDrvFormListAltHead(p) != nullptr;
    }
    POVLFORMFILELIST p = Ovl_GetSheetHostList(pSheet);
    return Ovl_GetFormFileListHead(p) != nullptr || Ovl_GetSharedFormListHead(p) != nullptr;
}

// The flag is 0 on failure too, so the return value must be checked before 0 is taken to mean a
// form that isn't shared.
BOOL Ovl_GetSelectedFormShared(HWND hDlg, DWORD* pdwFlag) {
    if (!pdwFlag)
        return FALSE;
    *pdwFlag = 0;
    HWND hList = hDlg ? GetDlgItem(hDlg, 1326) : nullptr;
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(UiGetSheetContext(hDlg));
    if (!hList || !pList || SendMessageW(hList, LB_GETCOUNT, 0, 0) <= 0)
        return FALSE;
    const LRESULT nSel = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
    if (nSel < 0)
        return FALSE;
    const auto pItem = reinterpret_cast<POVLFORMFILE>(SendMessageW(hList, LB_GETITEMDATA, nSel, 0));
    // Only a node of the sheet's own chains is read (an item without a form holds no pointer).
    for (POVLFORMFILE p : {pList->pSharedHead, pList->pOwnHead}) {
        for (; p; p = p->pNext) {
            // The item data is only compared as an address; the flag is read through the chain's
            // own pointer, so a stale or error value simply finds no match.
            if (p == pItem) {
                *pdwFlag = static_cast<DWORD>(p->bShared);
                return TRUE;
            }
        }
    }
    return FALSE;
}
