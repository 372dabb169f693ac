// Presets: the preset row of the document pages (combo, Save, Edit), the "Untitled" mark and the drawing of
// preset and icon entries.
#include "easysethooks.h"

#include <commctrl.h>
#include <prsht.h>

#include <drvdefaults.h>
#include <printerkey.h>

#include <string.h>

#include "../auth/authexports.h"
#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgctl.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../pages/pagerefresh.h"
#include "../startup/uniglobals.h"
#include "easysetdlgs.h"
#include "profilesheetlists.h"
#include "wmsheetlists.h"

// Keeps the preset row of a sheet's pages in step with the sheet's preset list and the private
// devmode. EasySet_HandlePageMessage is the way in: a page's start loads the lists, its activation
// refills the row, commands apply, save or edit presets, PSN_APPLY stores the lists and
// destruction frees them. The pages share one list, and combo entries carry pointers to its items,
// with 0 marking the untitled entry; the row must therefore be refilled after the list changes.
// The assertion keeps the two flags InitPage writes behind the three INTs before them and inside
// the work area.
static_assert(SHEETWORK_EASYSET_APPSHEET >= SHEETWORK_BASIC_ENTERTOGGLES + 3 * sizeof(INT) &&
              SHEETWORK_EASYSET_CONNECTION + sizeof(INT) <= SHEETWORK_SIZE);

namespace {

// A page of the sheet itself (not a dialog hosted inside a page, as My Tab's hosted controls are).
bool IsSheetPage(HWND hPage) {
    // A sheet page is a direct child of the top-level sheet window. A hosted dialog has a page as
    // its parent, which isn't the root, so it fails the test.
    HWND hParent = GetParent(hPage);
    return hParent && hParent == GetAncestor(hPage, GA_ROOT);
}

// My Tab rebuilds its hosted area: the end and start it sends meanwhile keep the sheet's lists.
bool MyTabRebuilding(LPCPROPSHEETPAGEW pSheet) {
    // The flag is looked up at each call, because it holds only while the rebuild runs.
    PMYTABSTATE pState = pSheet ? SheetWork_GetMyTabState(UiGetSheetWork(pSheet)) : nullptr;
    return pState && (pState->dwFlags & MYTAB_FLAG_REBUILD) != 0;
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

void Names(LPCPROPSHEETPAGEW pSheet, WCHAR szPrinter[MAX_PATH], WCHAR szDriver[MAX_PATH]) {
    // Both names are terminated before anything can fail, so callers get empty texts when the
    // sheet has no usable printer handle.
    szPrinter[0] = szDriver[0] = 0;
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : INVALID_HANDLE_VALUE;
    if (hPrinter && hPrinter != INVALID_HANDLE_VALUE) {
        Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
        Cmn_GetDriverName(hPrinter, szDriver, MAX_PATH);
    }
}

void Company(WCHAR szCompany[MAX_PATH]) {
    szCompany[0] = 0;
    GetCompanyName(szCompany, MAX_PATH);
}

void ClearState(POEMDEV pDev) {
    // Kind and name change together: an untitled state has an empty name, and the whole array is
    // cleared so no rest of an old name stays in the devmode.
    pDev->nPresetKind = EASYSET_STATE_UNTITLED;
    memset(pDev->szPresetName, 0, sizeof(pDev->szPresetName));
}

void InitPage(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    EasySet_LoadSheetLists(pSheet);
    EasySet_LoadSheetProfiles(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    // Runs for every page of the sheet, but only the first finds no list and loads one; later
    // pages share it.
    if (!EasySet_GetSheetList(pSheet)) {
        WCHAR szCompany[MAX_PATH];
        Company(szCompany);
        EasySet_SetSheetList(pSheet, EasySet_LoadList(pSheet, szCompany));
    }
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    // Stored once here for EasySet_UpdatePageButtons, which locks the buttons when both flags are
    // set.
    SheetWork_Write<INT>(pWork, SHEETWORK_EASYSET_APPSHEET, UiIsApplicationSheet(pSheet) ? 1 : 0);
    SheetWork_Write<INT>(pWork, SHEETWORK_EASYSET_CONNECTION,
                         hPrinter && hPrinter != INVALID_HANDLE_VALUE && IsConnectionPrinter(hPrinter) ? 1
                                                                                                       : 0);
}

void Refresh(HWND hRow, LPCPROPSHEETPAGEW pSheet) {
    HWND hCombo = GetDlgItem(hRow, EASYSET_ID_COMBO);
    if (!hCombo)
        return;
    PEASYSETLIST pList = EasySet_GetSheetList(pSheet);
    // The order matters: the selection needs the filled entries, and the buttons depend on the
    // entry selected.
    EasySet_FillCombo(hCombo, pList);
    EasySet_SelectComboCurrent(hCombo, pList);
    EasySet_UpdatePageButtons(hRow, pSheet);
}

// Follows both the Save and the Edit dialog, however they ended.
void RunChecks(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    DoConstraints(0, hPage, nullptr, 0, -1, 0);
    Finish_MarkStaplePunchInvalid(hPage, pSheet, 0);
}

// Turns the combo's position into a list item; this works because EasySet_FillCombo inserts the
// presets in list order. If there is no item the settings stay as they are, but the page is still
// reloaded.
void ApplySelected(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hCombo = GetDlgItem(hPage, EASYSET_ID_COMBO);
    PEASYSETLIST pList = EasySet_GetSheetList(pSheet);
    const INT nPos = hCombo ? static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0)) : -1;
    PEASYSETITEM pItem = pList ? EasySet_SelectByIndex(pList, nPos) : nullptr;
    if (pItem) {
        EasySet_ApplyPreset(pItem, pSheet);
        if (!UiIsCoreSheet(pSheet))
            EasySet_SyncCommonItems(pSheet);
        DoConstraints(0, hPage, nullptr, 0, -1, 0);
        POEMDEV pDev = UiGetPrivDevmode(pSheet);
        // A preset that doesn't restore the paper leaves the present one in place, so an automatic
        // scale is worked out again for it. This comes after the constraints, which may have
        // altered the settings.
        if (pDev && pItem->Header.byRestoreItem[0] == 0 && pDev->bScaleAuto)
            pDev->nScale = static_cast<SHORT>(UiCalcFitZoom(pSheet, pDev, nullptr));
        // Tells the sheet that the page has unsaved changes, which enables its Apply button.
        SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
        PDEVOPTION pOpt = UiGetDevOption(pSheet);
        if (pOpt && pOpt->nAutoAcquisition != 0) {
            WCHAR szPrinter[MAX_PATH], szDriver[MAX_PATH];
            Names(pSheet, szPrinter, szDriver);
            VXLK_GetPresetLists(hPage, UiGetPrinterHandle(pSheet), szPrinter, nullptr, pOpt, pDev,
                                Work(pSheet));
        }
    }
    // The page reloads its controls from the settings.
    NMHDR hdr{nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
    // SendMessageW returns only after the page has handled the notification, so the repaint below
    // shows the reloaded controls.
    SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    InvalidateRect(hPage, nullptr, TRUE);
}

// Acts as if the user were leaving the page: PSN_KILLACTIVE lets the page check and store its
// controls first, so the preset is made from current settings. If the page refuses, the Save
// dialog doesn't open.
void OnSaveButton(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = SheetWork_GetMyTabState(Work(pSheet));
    if (pState)
        pState->dwFlags |= MYTAB_FLAG_KILLACTIVE;
    NMHDR hdr{GetParent(hPage), 0, static_cast<UINT>(PSN_KILLACTIVE)};
    // Cleared beforehand, so that a value left by an earlier message isn't taken for a refusal.
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
    SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    const LONG_PTR nRefused = GetWindowLongPtrW(hPage, DWLP_MSGRESULT);
    // Fetched again because the page's handler ran in between and the state may no longer be the
    // same.
    pState = SheetWork_GetMyTabState(Work(pSheet));
    if (pState)
        pState->dwFlags &= ~MYTAB_FLAG_KILLACTIVE;
    if (nRefused)
        return;
    // The mark is set just as long as the modal dialog runs and must be taken back whatever the
    // dialog returns.
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nEnd = DlgBox_SaveEasySet(hPage, pSheet);
    UiSetSubDlgOpen(pSheet, 0);
    if (nEnd == 1) {
        // Records the new selection in the devmode before the row is rebuilt from the list.
        EasySet_SyncState(hPage, pSheet);
        Refresh(hPage, pSheet);
        SetFocus(hPage);
    }
    RunChecks(hPage, pSheet);
}

// Unlike Save it opens without the PSN_KILLACTIVE round, since it works on the presets and not on
// the page's present settings.
void OnEditButton(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nEnd = DlgBox_EditEasySet(hPage, pSheet);
    UiSetSubDlgOpen(pSheet, 0);
    if (nEnd == 1) {
        EasySet_SyncState(hPage, pSheet);
        PEASYSETLIST pList = EasySet_GetSheetList(pSheet);
        FIXSETTING fix;
        HANDLE hPrinter = UiGetPrinterHandle(pSheet);
        // The pointer is set only if the read succeeded; otherwise it is null and the unfilled
        // structure isn't used.
        const FIXSETTING* pFix =
            hPrinter && hPrinter != INVALID_HANDLE_VALUE && ReadFixSetting(hPrinter, &fix) ? &fix : nullptr;
        // Reselects from the devmode that EasySet_SyncState has just brought up to date, so the
        // two steps can't be swapped.
        if (pList)
            EasySet_ReselectFromOemDev(pList, UiGetPrivDevmode(pSheet), pFix, FALSE);
        Refresh(hPage, pSheet);
    }
    RunChecks(hPage, pSheet);
    InvalidateRect(hPage, nullptr, TRUE);
}

// PSN_APPLY goes to each page the sheet has created; letting one page act writes the presets once
// instead of once per page.
void OnApply(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return;
    // The first page that gets PSN_APPLY is the sheet's apply page for the sheet's life.
    HWND hApply = SheetWork_Read<HWND>(pWork, SHEETWORK_WO_APPLYPAGE);
    // A remembered window that has since been destroyed gives up its role to the page now being
    // told.
    if (!hApply || !IsWindow(hApply)) {
        hApply = hPage;
        SheetWork_Write<HWND>(pWork, SHEETWORK_WO_APPLYPAGE, hPage);
    }
    if (hApply != hPage)
        return;
    // Without a list only the order is skipped; the sheet's lists and profiles are still saved.
    if (const EASYSETLIST* pList = EasySet_GetSheetList(pSheet)) {
        WCHAR szCompany[MAX_PATH], szPrinter[MAX_PATH], szDriver[MAX_PATH];
        Company(szCompany);
        Names(pSheet, szPrinter, szDriver);
        EasySet_StoreOrder(pList, szCompany, szPrinter, szDriver);
    }
    EasySet_SaveSheetLists(pSheet);
    EasySet_SaveSheetProfiles(pSheet);
}

void DrawFocus(const DRAWITEMSTRUCT* pDraw) {
    // ODA_FOCUS comes both when the focus arrives and when it leaves. The second test covers a
    // full redraw, which has painted over the rectangle of an item that still has the focus.
    if ((pDraw->itemAction & ODA_FOCUS) || ((pDraw->itemState & ODS_FOCUS) && GetFocus() == pDraw->hwndItem))
        DlgDrawItemFocus(pDraw, 0);
}

} // namespace

// ---- The row --------------------------------------------------------------------------------------------

void EasySet_DisplayName(const EASYSETITEM* pItem, WCHAR szName[32]) {
    // The default preset shows the name from GetEasySetDefaultName if there is one, otherwise the
    // header's name. The copy stops at 31 characters, so a name that fills its array without a NUL
    // is still cut properly.
    szName[0] = 0;
    if (!pItem)
        return;
    LPCWSTR pszSource = pItem->Header.name;
    if (pItem->bDefault && GetEasySetDefaultName())
        pszSource = GetEasySetDefaultName();
    UINT n = 0;
    while (n < 31 && pszSource[n]) {
        szName[n] = pszSource[n];
        n++;
    }
    szName[n] = 0;
}

// Gives 0 as well when there is no sheet or no preset is selected.
INT EasySet_SelectedRestoresPaper(LPCPROPSHEETPAGEW pSheet) {
    const EASYSETITEM* pItem = pSheet ? EasySet_GetSelected(EasySet_GetSheetList(pSheet)) : nullptr;
    return pItem && pItem->Header.byRestoreItem[0] != 0 ? 1 : 0;
}

// A dialog hosted in My Tab has no row of its own, so the combo of the page around it is used. The
// marker is compared first, to make sure the state really is My Tab's.
HWND EasySet_RowCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (HWND hOwn = GetDlgItem(hPage, EASYSET_ID_COMBO))
        return hOwn;
    PMYTABSTATE pState = SheetWork_GetMyTabState(Work(pSheet));
    if (pState && pState->dwMarker == MYTAB_MARKER)
        return GetDlgItem(GetParent(hPage), EASYSET_ID_COMBO);
    return nullptr;
}

void EasySet_FillCombo(HWND hCombo, PEASYSETLIST pList) {
    if (!hCombo)
        return;
    LPVOID pTip = pList ? EasySet_EnsureComboTooltip(pList) : nullptr;
    // The tooltip texts are indexed by entry, so they are emptied together with the combo.
    EasySet_ResetComboTooltip(pTip);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    INT i = 0;
    for (PEASYSETITEM p = EasySet_GetHead(pList); p; p = EasySet_GetNext(p), i++) {
        WCHAR szName[32];
        EasySet_DisplayName(p, szName);
        // i is both the insert position and the tooltip index, which keeps entries, tips and list
        // order in step.
        const LRESULT nPos =
            SendMessageW(hCombo, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szName));
        // A negative answer means the combo couldn't take the entry; going on would give later
        // entries positions that no longer match the list.
        if (nPos < 0)
            break;
        // The entry holds the item itself, not a copy: selection and drawing go through this
        // pointer, so the item must live as long as the entry.
        SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(p));
        if (LPWSTR pszTip = EasySet_AddComboTooltipText(pTip, i, 256)) {
            WCHAR comment[256];
            // The header's comment may fill all 256 characters, so the copy gets its NUL before
            // lstrcpynW reads it.
            memcpy(comment, p->Header.comment, sizeof(comment));
            comment[255] = 0;
            lstrcpynW(pszTip, comment, 257);
        }
    }
}

// Compares pointers, not names, so presets with the same name can't be mixed up. With three
// presets and none selected the first call finds no entry with 0, adds the untitled one and
// selects it; a second call finds that entry and adds nothing.
void EasySet_SelectComboCurrent(HWND hCombo, const EASYSETLIST* pList) {
    if (!hCombo)
        return;
    const LPARAM want = reinterpret_cast<LPARAM>(EasySet_GetSelected(pList));
    const INT nCount = static_cast<INT>(SendMessageW(hCombo, CB_GETCOUNT, 0, 0));
    for (INT i = 0; i < nCount; i++) {
        if (SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == want) {
            SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    // A selected preset that isn't in the combo leaves the combo's selection alone; only a missing
    // selection leads to the untitled entry.
    if (want != 0)
        return;
    const LRESULT nPos =
        SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetEasySetUntitledName()));
    if (nPos >= 0) {
        SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(nPos), 0);
        SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nPos), 0);
    }
}

void EasySet_UpdatePageButtons(HWND hRow, LPCPROPSHEETPAGEW pSheet) {
    HWND hCombo = GetDlgItem(hRow, EASYSET_ID_COMBO);
    const EASYSETLIST* pList = EasySet_GetSheetList(pSheet);
    BOOL bUntitled = FALSE;
    if (hCombo) {
        const LRESULT nSel = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
        // Item data 0 is the mark of the untitled entry, that is, of settings not yet saved as a
        // preset. Without a selection nSel is negative and the entry isn't asked for.
        bUntitled = nSel >= 0 && SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nSel), 0) == 0;
    }
    WCHAR szPrinter[MAX_PATH], szDriver[MAX_PATH];
    Names(pSheet, szPrinter, szDriver);
    // Who may administer the printer is held to the limit on all presets, other users to the limit
    // on their own.
    const BOOL bRoom = UiCanAdministerPrinter(szPrinter) ? EasySet_CountAll(pList) < EASYSET_MAX_ALL
                                                         : EasySet_CountPerUser(pList) < EASYSET_MAX_PERUSER;
    PSHEETWORK pWork = Work(pSheet);
    // Neither flag locks alone: it takes both an application's sheet and a connection printer.
    const BOOL bLocked = pWork && SheetWork_Read<INT>(pWork, SHEETWORK_EASYSET_APPSHEET) &&
                         SheetWork_Read<INT>(pWork, SHEETWORK_EASYSET_CONNECTION);
    // Save needs the untitled entry, room for one more preset and an unlocked row; Edit needs only
    // the last and so stays usable with a full list.
    DlgEnableVisibleItem(hRow, EASYSET_ID_SAVE, bUntitled && bRoom && !bLocked);
    DlgEnableVisibleItem(hRow, EASYSET_ID_EDIT, !bLocked);
}

// Copies the selected preset's kind and name to the devmode, or clears them if none is selected.
// The sheet is told only of a real change, so calling this again doesn't enable Apply for nothing.
void EasySet_SyncState(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    if (!pDev)
        return;
    const EASYSETITEM* pItem = EasySet_GetSelected(EasySet_GetSheetList(pSheet));
    if (pItem) {
        // The default flag is tested first and wins over the per-user flag.
        const BYTE state = static_cast<BYTE>(
            pItem->bDefault ? EASYSET_STATE_DEFAULT
                            : (pItem->bPerUser ? EASYSET_STATE_PERUSER : EASYSET_STATE_PUBLIC));
        WCHAR name[32] = {};
        memcpy(name, pItem->Header.name, sizeof(name));
        name[31] = 0;
        WCHAR have[32];
        // The devmode's name is compared through a terminated copy, since its array may be full.
        // lstrcmpW heeds case, so a name that differs only in case counts as changed.
        memcpy(have, pDev->szPresetName, sizeof(have));
        have[31] = 0;
        if (pDev->nPresetKind == state && lstrcmpW(have, name) == 0)
            return;
        // Clearing the whole array first leaves no tail of a longer old name behind the new one.
        memset(pDev->szPresetName, 0, sizeof(pDev->szPresetName));
        pDev->nPresetKind = state;
        memcpy(pDev->szPresetName, name, sizeof(WCHAR) * (lstrlenW(name) + 1));
    } else {
        if (pDev->nPresetKind == EASYSET_STATE_UNTITLED)
            return;
        ClearState(pDev);
    }
    SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

// Returns no result, so it can't stop or answer a message; that stays with the page's own
// procedure.
void EasySet_HandlePageMessage(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        // Only for a page of the sheet is lParam taken as its PROPSHEETPAGE; hosted dialogs must
        // not load the lists a second time.
        if (lParam && IsSheetPage(hPage))
            InitPage(hPage, reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
        return;
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !IsSheetPage(hPage))
            return;
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
        if (pHdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
            if (!GetDlgItem(hPage, EASYSET_ID_COMBO))
                return;
            Refresh(hPage, pSheet);
            if (POEMDEV pDev = UiGetPrivDevmode(pSheet))
                FixPunchMode(pDev);
        } else if (pHdr->code == static_cast<UINT>(PSN_APPLY)) {
            OnApply(hPage, pSheet);
        }
        return;
    }
    case WM_COMMAND: {
        // A page without the row has nothing to do here, and the messages of its other controls
        // pass by.
        if (!GetDlgItem(hPage, EASYSET_ID_COMBO))
            return;
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
        const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
        if (wId == EASYSET_ID_COMBO)
            EasySet_ComboTooltipNotify(EasySet_GetComboTooltip(EasySet_GetSheetList(pSheet)), hPage, wParam,
                                       lParam);
        // Compares the whole wParam: a click has notification code 0 in the high word, so other
        // notifications of the buttons don't match.
        if (wParam == EASYSET_ID_SAVE)
            OnSaveButton(hPage, pSheet);
        else if (wParam == EASYSET_ID_EDIT)
            OnEditButton(hPage, pSheet);
        else if (wId == EASYSET_ID_COMBO && wCode == CBN_SELENDOK) {
            // The combo hook hears the choice first: the reload below may close the list, and a close it
            // took for a cancel would put the old entry back.
            UiComboDlgHook(hPage, uMsg, wParam, lParam);
            ApplySelected(hPage, pSheet);
        }
        return;
    }
    case WM_DRAWITEM:
        if (wParam == EASYSET_ID_COMBO && lParam)
            EasySet_DrawPresetItem(hPage, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), 1);
        return;
    case WM_DESTROY: {
        if (!IsSheetPage(hPage))
            return;
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
        // During a rebuild the sheet lives on and still needs its lists, so they are kept.
        if (MyTabRebuilding(pSheet))
            return;
        EasySet_FreeSheetLists(pSheet);
        EasySet_FreeSheetProfiles(pSheet);
        // Every page gets WM_DESTROY, but the first one empties the slot, so the later ones find
        // no list and it is freed once. The slot is emptied before the list is freed, so the
        // pointer can't be found any more.
        if (PEASYSETLIST pList = EasySet_GetSheetList(pSheet)) {
            EasySet_SetSheetList(pSheet, nullptr);
            EasySet_FreeList(pList);
        }
        return;
    }
    default:
        return;
    }
}

// Drops the selected preset in the devmode, the list and the row. pOemDev may be null, and then
// the devmode is left alone; without a list nothing at all is changed.
void EasySet_MarkUntitled(HWND hPage, POEMDEV pOemDev) {
    LPCPROPSHEETPAGEW pSheet = hPage ? UiGetSheetContext(hPage) : nullptr;
    PEASYSETLIST pList = pSheet ? EasySet_GetSheetList(pSheet) : nullptr;
    if (!pList)
        return;
    if (pOemDev)
        ClearState(pOemDev);
    EasySet_SelectByIndex(pList, -1);
    HWND hCombo = EasySet_RowCombo(hPage, pSheet);
    if (!hCombo)
        return;
    EasySet_SelectComboCurrent(hCombo, pList);
    // The buttons stand beside the combo, which may belong to the page around hPage, so its parent
    // is passed and not hPage.
    EasySet_UpdatePageButtons(GetParent(hCombo), pSheet);
}

// ---- Icons and drawing ----------------------------------------------------------------------------------

INT EasySet_GetIconCount(void) {
    HINSTANCE hRes = GetImgResInst();
    HBITMAP hStrip = hRes ? LoadBitmapW(hRes, MAKEINTRESOURCEW(480)) : nullptr;
    if (!hStrip)
        return 0;
    BITMAP bm = {};
    GetObjectW(hStrip, sizeof(bm), &bm);
    DeleteObject(hStrip);
    // The icons are 16 pixels square in a single strip, so the longer side gives the count for
    // either direction: 160 by 16 gives 10. If the bitmap can't be read, bm stays zero and so does
    // the count.
    return (bm.bmWidth > bm.bmHeight ? bm.bmWidth : bm.bmHeight) / 16;
}

BOOL EasySet_IsIconOffered(INT nIcon) {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    // These icon numbers are withheld when the stapling feature is off, the next group when hole
    // punching is off. Other numbers count as offered, even ones outside the strip, so callers
    // check the range themselves.
    if (!f.fgStaple && (nIcon == 6 || nIcon == 7 || (nIcon >= 32 && nIcon <= 43)))
        return FALSE;
    if (!f.fgHolePunch && ((nIcon >= 3 && nIcon <= 5) || (nIcon >= 44 && nIcon <= 55)))
        return FALSE;
    return TRUE;
}

INT EasySet_FillIconCombo(HWND hDlg, INT nCtrlId) {
    const INT nCount = EasySet_GetIconCount();
    for (INT n = 0; n < nCount; n++) {
        if (!EasySet_IsIconOffered(n))
            continue;
        WCHAR sz[8];
        // The text is the icon's number, which EasySet_DrawIconItem reads back; it is needed
        // because withheld icons make positions and numbers differ.
        wsprintfW(sz, TEXT("%03d"), n);
        SendDlgItemMessageW(hDlg, nCtrlId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
    }
    // This is the number of icons in the strip, not of entries added.
    return nCount;
}

INT EasySet_IconComboPos(INT nIcon) {
    const INT nCount = EasySet_GetIconCount();
    if (nIcon < 0 || nIcon >= nCount || !EasySet_IsIconOffered(nIcon))
        return nCount - 1;
    INT nPos = 0;
    // Counts the offered icons before this one. Without stapling, 6 and 7 are missing, so icon 8
    // stands at position 6 if punching is offered.
    for (INT n = 0; n < nIcon; n++)
        nPos += EasySet_IsIconOffered(n) ? 1 : 0;
    return nPos;
}

void EasySet_DrawIconItem(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    (void)hDlg;
    if (!pDraw)
        return;
    // An itemID of -1 means an empty combo; there is no entry to draw, only the focus.
    if (pDraw->itemID != static_cast<UINT>(-1) && (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pDraw, 0);
        WCHAR sz[16] = {};
        if (SendMessageW(pDraw->hwndItem, CB_GETLBTEXTLEN, pDraw->itemID, 0) < 15)
            SendMessageW(pDraw->hwndItem, CB_GETLBTEXT, pDraw->itemID, reinterpret_cast<LPARAM>(sz));
        INT n = 0;
        // Turns "012" back into 12; the bound keeps a long run of digits from overflowing n.
        for (const WCHAR* p = sz; *p >= '0' && *p <= '9' && n < 10000; p++)
            n = n * 10 + (*p - '0');
        const RECT& rc = pDraw->rcItem;
        // Centres the 16-pixel icon: in an item 40 wide it starts 12 from the left.
        Dlg_DrawMaskedIcon(pDraw->hDC, 480, 481, n, rc.left + (rc.right - rc.left - 16) / 2,
                           rc.top + (rc.bottom - rc.top - 16) / 2);
    }
    DrawFocus(pDraw);
}

// Draws the kind icon, the preset's own icon if it has one, and the name. In mode 1 the item data
// is the preset's pointer; in other modes it is the address of memory that begins with that
// pointer.
void EasySet_DrawPresetItem(HWND hDlg, const DRAWITEMSTRUCT* pDraw, INT nMode) {
    (void)hDlg;
    if (!pDraw || (pDraw->CtlType != ODT_COMBOBOX && pDraw->CtlType != ODT_LISTBOX))
        return;
    if (pDraw->itemID != static_cast<UINT>(-1) && (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pDraw, 0);
        const EASYSETITEM* pItem = nullptr;
        if (nMode == 1) {
            pItem = reinterpret_cast<const EASYSETITEM*>(pDraw->itemData);
        } else if (pDraw->itemData) {
            memcpy(&pItem, reinterpret_cast<const void*>(pDraw->itemData), sizeof(pItem));
        }
        const RECT& rc = pDraw->rcItem;
        // Half the average character width of the system font, used as a margin so that the
        // spacing follows the font.
        const INT m = LOWORD(GetDialogBaseUnits()) / 2;
        const INT x0 = rc.left + m;
        const INT y = rc.top + (rc.bottom - rc.top - 16) / 2;
        HDC hdc = pDraw->hDC;
        if (pItem) {
            Dlg_DrawMaskedIcon(hdc, 482, 483, pItem->bPerUser ? 1 : 0, x0, y);
            if (pItem->Header.wIconOn)
                Dlg_DrawMaskedIcon(hdc, 480, 481, pItem->Header.wIconNo, x0 + 18, y);
        }
        const INT nColour = (pDraw->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                            : (pDraw->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                : COLOR_WINDOWTEXT;
        const COLORREF crOld = SetTextColor(hdc, GetSysColor(nColour));
        const INT nOldMode = SetBkMode(hdc, TRANSPARENT);
        // List entries keep space for both icons even without the second, so the names line up:
        // with rc.left 0 and m 4 the text starts at 42.
        INT xText = x0 + 18 + m + 16;
        // The closed combo shows one entry with nothing to line up with, so unused icon space is
        // given up: for the same numbers the text starts at 24 without the second icon and at 4
        // without a preset.
        if (pDraw->itemState & ODS_COMBOBOXEDIT) {
            if (!pItem)
                xText = rc.left + m;
            else if (!pItem->Header.wIconOn)
                xText = x0 + m + 16;
        }
        WCHAR szText[256] = {};
        if (pItem) {
            EasySet_DisplayName(pItem, szText);
        } else {
            const UINT nLen = pDraw->CtlType == ODT_COMBOBOX ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
            const UINT nGet = pDraw->CtlType == ODT_COMBOBOX ? CB_GETLBTEXT : LB_GETTEXT;
            const LRESULT n = SendMessageW(pDraw->hwndItem, nLen, pDraw->itemID, 0);
            // The length doesn't count the NUL, so 255 is the most that fits; a longer text or an
            // error leaves the entry blank.
            if (n >= 0 && n < 256)
                SendMessageW(pDraw->hwndItem, nGet, pDraw->itemID, reinterpret_cast<LPARAM>(szText));
        }
        RECT rcText{xText, rc.top, rc.right, rc.bottom};
        // DT_NOPREFIX keeps an "&" in a preset's name from turning into an underline.
        DrawTextW(hdc, szText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The device context belongs to the control, which expects it back as it was.
        SetBkMode(hdc, nOldMode);
        SetTextColor(hdc, crOld);
    }
    DrawFocus(pDraw);
}
