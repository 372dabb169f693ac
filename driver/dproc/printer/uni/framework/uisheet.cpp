// Sheet context and settings access: the only code that knows the UI core's UDCCONTEXT and a plug-in host's
// PLUGINSHEET; and the host's option items, kept in step with the pages on plug-in sheets.
#include <windows.h>

#include <string.h>

#include "../devmode/devmode.h"
#include "uisheet.h"

namespace {

// The fallback record of windows without a context: zero at load, never zeroed again, UI core layout.
alignas(16) BYTE s_abyFallbackRecord[UDCCONTEXT_SIZE];
// One shared page structure serves every window without a context. Its address stays the same
// between lookups, so a pointer kept from an earlier lookup sees whatever the next one puts here.
PROPSHEETPAGEW s_FallbackSheet;

// The records are known only by byte offsets, so a field is copied out rather than reached through
// a typed pointer; that way its alignment does not matter. pBase must not be null.
template <typename T> T ReadAt(const BYTE* pBase, size_t cbOffset) {
    T v;
    memcpy(&v, pBase + cbOffset, sizeof(v));
    return v;
}

// The sheet record; null for a null context (or one without a record).
LPBYTE Record(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? reinterpret_cast<LPBYTE>(pSheet->lParam) : nullptr;
}

// Dereferences the record unchecked, so callers must rule out null first.
BOOL IsCore(const BYTE* pRecord) {
    return pRecord[0] == 0;
}

// Takes null and returns null for it, as CuipParam and UipsParam do, so lookups can be nested and
// yield null at the first missing link.
LPBYTE DocRecordOf(LPBYTE pRecord) {
    if (!pRecord || IsCore(pRecord)) {
        return nullptr;
    }
    switch (pRecord[1]) {
    case PLUGINSHEET_DOCUMENT:
        return pRecord;
    case PLUGINSHEET_PRINTER:
        // The pointer is handed on as stored and may be null.
        return ReadAt<LPBYTE>(pRecord, PLUGINPRN_DOC_RECORD);
    default:
        return nullptr;
    }
}

LPBYTE CuipParam(const BYTE* pDoc) {
    return pDoc ? ReadAt<LPBYTE>(pDoc, PLUGINDOC_CUIPPARAM) : nullptr;
}

LPBYTE UipsParam(const BYTE* pDoc) {
    return pDoc ? ReadAt<LPBYTE>(pDoc, PLUGINDOC_UIPSPARAM) : nullptr;
}

// Valid for UI core records only. The settings lie outside the record, behind a pointer that may
// be null, so it must be tested before an offset is added to it.
PSELFDMODE WorkingSelfDMode(const BYTE* pRecord) {
    return ReadAt<PSELFDMODE>(pRecord, UDCCTX_WORKING_SELFDMODE);
}

// The area at one of three offsets: UI core record, plug-in document record, plug-in printer record (or, with
// bPrinterFromDoc, the printer record's document record at the document offset).
LPBYTE AreaOf(LPCPROPSHEETPAGEW pSheet, size_t cbCore, size_t cbDoc, size_t cbPrinter, BOOL bPrinterFromDoc) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return nullptr;
    }
    if (IsCore(pRecord)) {
        return pRecord + cbCore;
    }
    switch (pRecord[1]) {
    case PLUGINSHEET_DOCUMENT:
        return pRecord + cbDoc;
    case PLUGINSHEET_PRINTER: {
        // Callers that pass TRUE give 0 as cbPrinter, which is then not used. For the tray block
        // of a printer sheet, the result is the document record plus 92412.
        if (!bPrinterFromDoc) {
            return pRecord + cbPrinter;
        }
        LPBYTE pDoc = DocRecordOf(pRecord);
        return pDoc ? pDoc + cbDoc : nullptr;
    }
    default:
        return nullptr;
    }
}

// Both resource ids with equal low 16 bits, or both texts that are equal code unit for code unit.
BOOL SameNameOrId(LPCWSTR a, LPCWSTR b) {
    // The id test must come before the text comparison, because an id is not a readable address.
    // Null counts as id 0: it equals another null and differs from every text.
    BOOL bIdA = IS_INTRESOURCE(a);
    BOOL bIdB = IS_INTRESOURCE(b);
    if (bIdA || bIdB) {
        return bIdA && bIdB &&
               LOWORD(reinterpret_cast<ULONG_PTR>(a)) == LOWORD(reinterpret_cast<ULONG_PTR>(b));
    }
    // TRUE needs both terminators at the same place: "A4" against "A4R" stops where 0 meets R and
    // gives FALSE. Case matters.
    for (; *a == *b; ++a, ++b) {
        if (*a == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// Steps shared by the item updates: find the item among the host's driver items, change it, tell the host
// and hide it again.
template <typename FIND, typename CHANGE>
DWORD UpdateHostItem(LPCPROPSHEETPAGEW pSheet, FIND find, CHANGE change) {
    // A null anywhere on the way to the host's parameter block ends the update with 0. Since
    // CuipParam passes null through, a non-null pCuip also proves that pDoc can be read below.
    LPBYTE pDoc = DocRecordOf(Record(pSheet));
    LPBYTE pCuip = CuipParam(pDoc);
    if (!pCuip) {
        return 0;
    }
    // The array and its count are read again on each update instead of being cached. A null array
    // is left to the finders, which test for it.
    POPTITEM pItems = ReadAt<POPTITEM>(pCuip, OEMCUIPPARAM_DRVOPTITEMS);
    DWORD cItems = ReadAt<DWORD>(pCuip, OEMCUIPPARAM_CDRVOPTITEMS);
    POPTITEM pItem = find(pItems, cItems);
    if (!pItem) {
        return 0;
    }
    change(pItem);
    // The item has to be visible and marked changed before the host is called, so that the host
    // sees it in that state. OPTIF_CHANGED is left set afterwards.
    pItem->Flags = (pItem->Flags & ~static_cast<DWORD>(OPTIF_HIDE)) | OPTIF_CHANGED;
    LPVOID pDriverUI = ReadAt<LPVOID>(pDoc, PLUGINDOC_DRIVERUI);
    if (pDriverUI) {
        LPBYTE pUips = UipsParam(pDoc);
        LPVOID pOemUiObj = pUips ? ReadAt<LPVOID>(pUips, OEMUIPSPARAM_OEMUIOBJ) : nullptr;
        // A COM object begins with the pointer to its method table. Slot 5 is the sixth entry, and
        // the object itself is passed as the first argument.
        PFN_DrvUpdateUISetting* pVtbl = *static_cast<PFN_DrvUpdateUISetting**>(pDriverUI);
        PFN_DrvUpdateUISetting pfn = pVtbl ? pVtbl[UIPLUGIN_DRVUPDATEUISETTING_SLOT] : nullptr;
        if (pfn) {
            pfn(pDriverUI, pOemUiObj, pItem, 0, UIPLUGIN_OEMCUIP_DOCPROP);
        }
    }
    // Done even when there was no host interface to call. The flags are read afresh, so flag
    // changes the host made in the call survive, and the hide bit makes the result non-zero for
    // every item found.
    pItem->Flags |= OPTIF_HIDE;
    return pItem->Flags;
}

auto ByDMPubID(DWORD dwDMPubID) {
    return [dwDMPubID](POPTITEM pItems, DWORD cItems) {
        return UiFindOptItemByDMPubID(pItems, cItems, dwDMPubID);
    };
}

} // namespace

// ---- Sheet identity ------------------------------------------------------------------------------------

LPCPROPSHEETPAGEW UiSheetContextFromUserData(LONG_PTR lUserData) {
    // A non-zero value is taken as a context pointer without any check, so a window that keeps
    // something else in DWLP_USER must not be asked for its context.
    if (lUserData != 0) {
        return reinterpret_cast<LPCPROPSHEETPAGEW>(lUserData);
    }
    ZeroMemory(&s_FallbackSheet, sizeof(s_FallbackSheet));
    s_FallbackSheet.lParam = reinterpret_cast<LPARAM>(s_abyFallbackRecord);
    return &s_FallbackSheet;
}

LPCPROPSHEETPAGEW UiGetSheetContext(HWND hWnd) {
    // GetWindowLongPtrW also returns 0 when it fails, so an invalid window ends up with the
    // fallback context just as a null one does.
    return UiSheetContextFromUserData(hWnd != NULL ? GetWindowLongPtrW(hWnd, DWLP_USER) : 0);
}

// A result of 0 does not prove a plug-in sheet, since a null context gives 0 too.
INT UiIsCoreSheet(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    return pRecord && IsCore(pRecord) ? 1 : 0;
}

INT UiGetSheetType(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    return pRecord ? pRecord[1] : 0;
}

INT UiIsCorePrinterSheet(LPCPROPSHEETPAGEW pSheet) {
    return UiGetSheetType(pSheet);
}

LPBYTE UiGetPluginDocRecord(LPCPROPSHEETPAGEW pSheet) {
    return DocRecordOf(Record(pSheet));
}

// Returns 0 when any link is missing, which includes UI core sheets. Callers therefore cannot tell
// "no flags set" from "no flags available".
DWORD UiGetPluginFlags(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pUips = UipsParam(UiGetPluginDocRecord(pSheet));
    return pUips ? ReadAt<DWORD>(pUips, OEMUIPSPARAM_FLAGS) : 0;
}

INT UiIsApplicationSheet(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (pRecord && IsCore(pRecord)) {
        DWORD dwMode = ReadAt<DWORD>(pRecord, UDCCTX_SHEET_MODE);
        return dwMode == UDCCTX_SHEET_MODE_DOCUMENT || dwMode == UDCCTX_SHEET_MODE_ADVANCED ? 1 : 0;
    }
    // A null context also arrives here, with flags 0, and is reported as an application sheet.
    DWORD dwFlags = UiGetPluginFlags(pSheet);
    // Only the user-default bit without the advanced bit gives 0: flags 0x40 give 0, while 0x50
    // and 0 give 1.
    return (dwFlags & UIPLUGIN_DM_ADVANCED) || !(dwFlags & UIPLUGIN_DM_USER_DEFAULT) ? 1 : 0;
}

namespace {

// The core's own right to change settings, else the plug-in's flag that withholds it.
INT CanModifySettings(LPCPROPSHEETPAGEW pSheet, DWORD dwNoPermission) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return 0; // no sheet, no right to change its settings
    }
    if (IsCore(pRecord)) {
        // The stored word is returned as it is, so test the result for non-zero rather than for 1.
        // Document and printer settings share this one word.
        return static_cast<INT>(ReadAt<DWORD>(pRecord, UDCCTX_MAY_CHANGE));
    }
    // The plug-in bit has the opposite sense: set means refused. With flags 0x20 document settings
    // are locked while printer settings, tested with 0x1, stay open. Missing flags read as 0 and
    // grant the right.
    return UiGetPluginFlags(pSheet) & dwNoPermission ? 0 : 1;
}

} // namespace

INT UiCanModifyDocSettings(LPCPROPSHEETPAGEW pSheet) {
    return CanModifySettings(pSheet, UIPLUGIN_DM_NOPERMISSION);
}

INT UiCanModifyPrnSettings(LPCPROPSHEETPAGEW pSheet) {
    return CanModifySettings(pSheet, UIPLUGIN_PRN_NOPERMISSION);
}

INT UiIsEmfSpoolOn(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return 0;
    }
    if (IsCore(pRecord)) {
        return 1;
    }
    // The document record can be null here, for a printer record that names none or for another
    // kind of sheet.
    return IsEmfSpoolOn(DocRecordOf(pRecord));
}

DWORD UiGetSheetHostFlag(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE p = AreaOf(pSheet, UDCCTX_HOST_FLAG, PLUGINDOC_HOST_FLAG, PLUGINPRN_HOST_FLAG, FALSE);
    return p ? ReadAt<DWORD>(p, 0) : 0;
}

// ---- Settings access --------------------------------------------------------------------------------------

POEMDEV UiGetPluginPrivDevmode(LPCVOID pDocRecord) {
    LPBYTE pUips = UipsParam(static_cast<const BYTE*>(pDocRecord));
    return pUips ? ReadAt<POEMDEV>(pUips, OEMUIPSPARAM_OEMDM) : nullptr;
}

// The private settings live in three places: inside the core's working SELFDMODE, behind a pointer
// in the plug-in's OEMUIPSPARAM, or within the printer record itself. The result points at the
// live data, so writes through it change the sheet's settings.
POEMDEV UiGetPrivDevmode(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return nullptr;
    }
    if (IsCore(pRecord)) {
        PSELFDMODE pSelf = WorkingSelfDMode(pRecord);
        // Null has to be caught before the offset is added, otherwise the sum would pass callers'
        // null tests.
        return pSelf ? reinterpret_cast<POEMDEV>(reinterpret_cast<LPBYTE>(pSelf) + DRVDEVMODE_OEMDEV_OFFSET)
                     : nullptr;
    }
    switch (pRecord[1]) {
    case PLUGINSHEET_DOCUMENT:
        return UiGetPluginPrivDevmode(pRecord);
    case PLUGINSHEET_PRINTER:
        return reinterpret_cast<POEMDEV>(pRecord + PLUGINPRN_OEMDEV);
    default:
        return nullptr;
    }
}

PDEVMODEW UiGetPublicDevmode(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return nullptr;
    }
    if (IsCore(pRecord)) {
        // The public part is at the very start of the SELFDMODE, so no offset is added and a null
        // pointer simply stays null.
        return reinterpret_cast<PDEVMODEW>(WorkingSelfDMode(pRecord));
    }
    LPBYTE pCuip = CuipParam(DocRecordOf(pRecord));
    return pCuip ? ReadAt<PDEVMODEW>(pCuip, OEMCUIPPARAM_PUBLICDM) : nullptr;
}

// There are two failure values: INVALID_HANDLE_VALUE without a context, and null when the record
// is of another kind or lacks its parameter block. Callers have to allow for both.
HANDLE UiGetPrinterHandle(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return INVALID_HANDLE_VALUE;
    }
    if (IsCore(pRecord)) {
        return ReadAt<HANDLE>(pRecord, UDCCTX_PRINTER_HANDLE);
    }
    switch (pRecord[1]) {
    case PLUGINSHEET_DOCUMENT: {
        LPBYTE pUips = UipsParam(pRecord);
        return pUips ? ReadAt<HANDLE>(pUips, OEMUIPSPARAM_PRINTER) : nullptr;
    }
    case PLUGINSHEET_PRINTER:
        return ReadAt<HANDLE>(pRecord, PLUGINPRN_PRINTER_HANDLE);
    default:
        return nullptr;
    }
}

// Both plug-in offsets, 17092 and 3156, are 4 above a multiple of 8, so an 8-byte field at a
// multiple of 8 within the area, such as 3984, is misaligned.
PSHEETWORK UiGetSheetWork(LPCPROPSHEETPAGEW pSheet) {
    return reinterpret_cast<PSHEETWORK>(
        AreaOf(pSheet, UDCCTX_SHEETWORK, PLUGINDOC_SHEETWORK, PLUGINPRN_SHEETWORK, FALSE));
}

PDEVOPTION UiGetDevOption(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (pRecord && IsCore(pRecord)) {
        PSELFDMODE pSelf = WorkingSelfDMode(pRecord);
        return pSelf ? reinterpret_cast<PDEVOPTION>(reinterpret_cast<LPBYTE>(pSelf) +
                                                    SELFDMODE_DEVOPTION_OFFSET)
                     : nullptr;
    }
    // Core sheets have returned above, so the core offset of 0 is never applied.
    return reinterpret_cast<PDEVOPTION>(AreaOf(pSheet, 0, PLUGINDOC_DEVOPTION, PLUGINPRN_DEVOPTION, FALSE));
}

LPSTR UiGetDevUserName(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pRecord = Record(pSheet);
    if (!pRecord) {
        return nullptr;
    }
    if (IsCore(pRecord)) {
        PSELFDMODE pSelf = WorkingSelfDMode(pRecord);
        return pSelf ? reinterpret_cast<LPSTR>(reinterpret_cast<LPBYTE>(pSelf) + SELFDMODE_DEVUSERNAME_OFFSET)
                     : nullptr;
    }
    // A plug-in document sheet has no such area and gets null.
    return pRecord[1] == PLUGINSHEET_PRINTER ? reinterpret_cast<LPSTR>(pRecord + PLUGINPRN_USER_NAME)
                                             : nullptr;
}

// A plug-in printer sheet has no block of its own and shares the one in its document record;
// without that record the result is null. The dialog backup below works the same way.
LPBYTE UiGetDevTrayInfo(LPCPROPSHEETPAGEW pSheet) {
    return AreaOf(pSheet, UDCCTX_TRAY_INFO, PLUGINDOC_TRAY_INFO, 0, TRUE);
}

POEMDEV UiGetDlgBackupDevmode(LPCPROPSHEETPAGEW pSheet) {
    return reinterpret_cast<POEMDEV>(AreaOf(pSheet, UDCCTX_DLG_BACKUP, PLUGINDOC_DLG_BACKUP, 0, TRUE));
}

// Unlike the dialog backup, this copy exists in the printer record too, so a printer sheet does
// not touch its document record's copy.
POEMDEV UiGetSheetBackupDevmode(LPCPROPSHEETPAGEW pSheet) {
    return reinterpret_cast<POEMDEV>(
        AreaOf(pSheet, UDCCTX_SHEET_BACKUP, PLUGINDOC_SHEET_BACKUP, PLUGINPRN_SHEET_BACKUP, FALSE));
}

void UiMarkSheetChanged(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE p = AreaOf(pSheet, UDCCTX_CHANGED, PLUGINDOC_CHANGED, PLUGINPRN_CHANGED, FALSE);
    if (p) {
        const DWORD dwOne = 1;
        memcpy(p, &dwOne, sizeof(dwOne));
    }
}

// ---- Modal sub-dialogs of the pages --------------------------------------------------------------------

namespace {

LPBYTE SubDlgWord(LPCPROPSHEETPAGEW pSheet) {
    return AreaOf(pSheet, UDCCTX_SUBDIALOG_OPEN, PLUGINDOC_SUBDIALOG_OPEN, PLUGINPRN_SUBDIALOG_OPEN, FALSE);
}

} // namespace

void UiSetSubDlgOpen(LPCPROPSHEETPAGEW pSheet, DWORD dwValue) {
    LPBYTE p = SubDlgWord(pSheet);
    if (!p) {
        return;
    }
    memcpy(p, &dwValue, sizeof(dwValue));
    // The word is a mark, not a counter. Each non-zero write takes a new snapshot over the last
    // one, and a single 0 ends the mark however often it was set.
    if (dwValue != 0) {
        UiSaveSheetBackupDevmode(pSheet);
    }
}

DWORD UiIsSubDlgOpen(LPCPROPSHEETPAGEW pSheet) {
    const BYTE* p = SubDlgWord(pSheet);
    return p ? ReadAt<DWORD>(p, 0) : 0;
}

void UiSaveSheetBackupDevmode(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pWorking = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetSheetBackupDevmode(pSheet);
    // Without working settings the backup keeps its old contents.
    if (pWorking && pBackup && pWorking != pBackup) {
        memmove(pBackup, pWorking, OEMDEV_SIZE);
    }
}

DWORD UiGetPreviewPaintFlags(LPCPROPSHEETPAGEW pSheet) {
    return UiIsSubDlgOpen(pSheet) != 0 ? UI_PAINT_SUBDLG_BACKUP : 0;
}

// ---- The host's option items
// --------------------------------------------------------------------------------

POPTITEM UiFindOptItemByDMPubID(POPTITEM pItems, DWORD cItems, DWORD dwDMPubID) {
    for (DWORD i = 0; pItems && i < cItems; ++i) {
        // DMPubID is a single byte, so only the low byte of the argument counts: 0x141 finds the
        // item with 0x41. The first match wins.
        if (pItems[i].DMPubID == static_cast<BYTE>(dwDMPubID)) {
            return &pItems[i];
        }
    }
    return nullptr;
}

POPTITEM UiFindOptItemByName(POPTITEM pItems, DWORD cItems, LPCWSTR pszName) {
    for (DWORD i = 0; pItems && i < cItems; ++i) {
        if (SameNameOrId(pItems[i].pName, pszName)) {
            return &pItems[i];
        }
    }
    return nullptr;
}

void UiSelectOptParamByData(POPTITEM pItem, LPCWSTR pData) {
    if (!pItem) {
        return;
    }
    // Stays 0 when no parameter matches or the item has no parameter list, so unknown data selects
    // the first entry and the caller is not told.
    LONG nSel = 0;
    POPTTYPE pType = pItem->pOptType;
    if (pType && pType->pOptParam) {
        for (WORD i = 0; i < pType->Count; ++i) {
            if (SameNameOrId(pType->pOptParam[i].pData, pData)) {
                nSel = i;
                break;
            }
        }
    }
    pItem->Sel = nSel;
}

DWORD UiSetOptItemSel(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, LONG nSel) {
    // nSel is stored without a check against the item's parameter count.
    return UpdateHostItem(pSheet, ByDMPubID(dwDMPubID), [nSel](POPTITEM p) { p->Sel = nSel; });
}

DWORD UiSetOptItemSelByData(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, LPCWSTR pData) {
    return UpdateHostItem(pSheet, ByDMPubID(dwDMPubID),
                          [pData](POPTITEM p) { UiSelectOptParamByData(p, pData); });
}

DWORD UiSetOptItemSelByName(LPCPROPSHEETPAGEW pSheet, LPCWSTR pszName, LONG nSel) {
    return UpdateHostItem(
        pSheet,
        [pszName](POPTITEM pItems, DWORD cItems) { return UiFindOptItemByName(pItems, cItems, pszName); },
        [nSel](POPTITEM p) { p->Sel = nSel; });
}

DWORD UiSetOptItemSelLast(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID) {
    return UpdateHostItem(pSheet, ByDMPubID(dwDMPubID), [](POPTITEM p) {
        // Three parameters give selection 2; an item without a type or parameters gets -1.
        LONG nCount = p->pOptType ? p->pOptType->Count : 0;
        p->Sel = nCount - 1;
    });
}

DWORD UiSetOptItemChecked(LPCPROPSHEETPAGEW pSheet, DWORD dwDMPubID, BOOL bOn) {
    return UpdateHostItem(pSheet, ByDMPubID(dwDMPubID), [bOn](POPTITEM p) {
        if (bOn) {
            p->Flags |= OPTIF_ECB_CHECKED;
        } else {
            p->Flags &= ~static_cast<DWORD>(OPTIF_ECB_CHECKED);
        }
    });
}

// Works on plug-in sheets only. A printer sheet uses the parameter blocks of its document record
// but adds two areas of its own.
void UiCallOemCallback(LPCPROPSHEETPAGEW pSheet, WORD wReason) {
    LPBYTE pRecord = Record(pSheet);
    LPBYTE pDoc = DocRecordOf(pRecord);
    if (!pDoc) {
        return;
    }
    BOOL bPrinter = pRecord[1] == PLUGINSHEET_PRINTER;
    // The order of the six entries is fixed, and the last two are 0 for document sheets. The block
    // is on the stack, so the callback must not keep its address.
    ULONG_PTR aBlock[6] = {
        ReadAt<ULONG_PTR>(pDoc, PLUGINDOC_HOST_VALUE1),
        0,
        ReadAt<ULONG_PTR>(pDoc, PLUGINDOC_UIPSPARAM),
        ReadAt<ULONG_PTR>(pDoc, PLUGINDOC_HOST_VALUE4),
        bPrinter ? reinterpret_cast<ULONG_PTR>(pRecord + PLUGINPRN_DEVOPTION) : 0,
        bPrinter ? reinterpret_cast<ULONG_PTR>(pRecord + PLUGINPRN_USER_NAME) : 0,
    };
    CPSUICBPARAM cb;
    ZeroMemory(&cb, sizeof(cb));
    cb.Reason = wReason;
    cb.UserData = reinterpret_cast<ULONG_PTR>(aBlock);
    LPBYTE pCuip = CuipParam(pDoc);
    PFN_OEMCUIPCALLBACK pfn = pCuip ? ReadAt<PFN_OEMCUIPCALLBACK>(pCuip, OEMCUIPPARAM_CALLBACK) : nullptr;
    if (pfn) {
        pfn(&cb, pCuip);
    }
    // Read after the callback, so a flag the host sets during the call already counts. Flag and
    // changed mark both belong to the sheet's own record, which for a printer sheet is the printer
    // record.
    if (UiGetSheetHostFlag(pSheet) != 0) {
        UiMarkSheetChanged(pSheet);
    }
}
