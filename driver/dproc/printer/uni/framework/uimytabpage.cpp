// UI framework: the queries and notices of a sheet's My Tab record.
#include "uimytabpage.h"

#include <commctrl.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <udccontext.h>

#include <string.h>

#include <algorithm>

#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../pages/pagepattern.h"
#include "../pages/pagerefresh.h"
#include "../presets/easysethooks.h"
#include "../printer/custpaperhook.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "uicombo.h"
#include "uidispstr.h"
#include "uidlgbox.h"
#include "uidlgctl.h"
#include "uihelp.h"
#include "uihints.h"
#include "uimytabchild.h"
#include "uimytabedit.h"
#include "uimytabload.h"
#include "uimytabstore.h"
#include "uipagehooks.h"
#include "uisheet.h"
#include "uisheetwork.h"
#include "uistopicontips.h"

namespace {

// An explicit sheet wins over the window's own; with neither the result is null, which the callers
// below test.
LPCPROPSHEETPAGEW ContextOf(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? pSheet : (hWnd ? UiGetSheetContext(hWnd) : nullptr);
}

} // namespace

PMYTABSTATE MyTabGetRecord(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    LPCPROPSHEETPAGEW p = ContextOf(hWnd, pSheet);
    return p ? SheetWork_GetMyTabState(UiGetSheetWork(p)) : nullptr;
}

// Any marker but 0 counts as active. Prc_DocMyTabProc sets it on PSN_SETACTIVE and clears it when
// the page is left.
INT MyTabIsActive(LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = pSheet ? MyTabGetRecord(nullptr, pSheet) : nullptr;
    return pState && pState->dwMarker != 0 ? 1 : 0;
}

// Reads a field of the sheet work area, not the record's marker, so the answer does not depend on
// which page is active.
INT MyTabIsEnabled(HWND hWnd) {
    LPCPROPSHEETPAGEW p = hWnd ? UiGetSheetContext(hWnd) : nullptr;
    PSHEETWORK pWork = p ? UiGetSheetWork(p) : nullptr;
    return pWork ? static_cast<INT>(SheetWork_Read<DWORD>(pWork, SHEETWORK_MYTAB_SHOWN)) : 0;
}

void UiSetPageWindowLong(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nIndex, LONG_PTR lValue) {
    // While My Tab is active, hWnd is the hosted child dialog and its parent is the real page. The
    // property sheet reads results such as DWLP_MSGRESULT from the page, so a value set on the
    // child would be lost.
    HWND hTarget = MyTabIsActive(ContextOf(hWnd, pSheet)) ? GetParent(hWnd) : hWnd;
    SetWindowLongPtrW(hTarget, nIndex, lValue);
}

// pOut is not a normal rectangle: right and bottom receive the width and height of the template
// item, not its edges. Left and top are the item's position, with the top corrected for scrolling.
INT MyTabGetCtrlPos(HWND hWnd, INT nId, LPRECT pOut) {
    PMYTABSTATE pState = MyTabGetRecord(hWnd, nullptr);
    if (!pState || !pOut || pState->dwMarker == 0 || !pState->pTemplateList || !pState->pCtrlList)
        return 0;
    const MYTABCTRLLIST* pList = static_cast<const MYTABCTRLLIST*>(pState->pCtrlList);
    for (DWORD i = 0; i < pList->cRows; i++) {
        const MYTABCTRLROW& row = pList->aRows[i];
        if (row.nId != nId || !row.pItem)
            continue;
        pOut->left = row.pItem->x;
        // Template positions do not change when the area scrolls: an item at y 300 with a scroll
        // position of 120 is reported at 180.
        pOut->top = row.pItem->y - pState->nScrollPos;
        pOut->right = row.pItem->cx;
        pOut->bottom = row.pItem->cy;
        return 1;
    }
    return 0;
}

void UiMarkPageChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE pState = MyTabGetRecord(hPage, pSheet);
    // In the active My Tab page hPage is the hosted child, so the page to mark is its parent and
    // the sheet is the root window. Elsewhere hPage is the page itself and its parent the sheet.
    if (pState && pState->dwMarker == MYTAB_MARKER) {
        SendMessageW(GetAncestor(hPage, GA_ROOT), PSM_CHANGED, reinterpret_cast<WPARAM>(GetParent(hPage)), 0);
        return;
    }
    SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

INT MyTabSetChanged(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nValue) {
    PMYTABSTATE pState = MyTabGetRecord(hWnd, pSheet);
    if (!pState)
        return 0;
    pState->bChanged = nValue;
    return 1;
}

// ---- The My Tab page --------------------------------------------------------------------------------------

namespace {

// Help pairs of the page and of the edit dialog (control id, topic; -1 no topic; 0 ends).
const DWORD s_aHelp[] = {1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1131, 9570, 1132, 9570,
                         1133, 9580,      1134, 9590,      1069, (DWORD)-1, 811,  201,  821,  211,
                         822,  211,       843,  220,       827,  212,       828,  213,  844,  221,
                         823,  214,       824,  214,       845,  214,       825,  215,  826,  215,
                         846,  215,       830,  216,       831,  217,       838,  218,  829,  219,
                         1074, (DWORD)-1, 1032, 9510,      1130, 11000,     1201, 9520, 0,    0};
// Controls disabled while the document settings may not be changed.
const INT s_aLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 811, 1032};

// The tooltip window of the settings panel (one for the module).
HWND s_hToolWnd = nullptr;

// Distance of one scroll bar arrow click, in the unit of nScrollPos.
constexpr INT kLine = 20;

bool HelpListed(INT nId) {
    // Steps over pairs, so a topic number is not mistaken for a control id. A control whose topic
    // is -1 still counts as listed.
    for (size_t i = 0; s_aHelp[i] != 0; i += 2) {
        if (s_aHelp[i] == static_cast<DWORD>(nId))
            return true;
    }
    return false;
}

// This disables controls and does not enable any, so it is run again on each activation, after the
// other steps that may have touched them.
void DisableLocked(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT id : s_aLocked)
        DlgEnableVisibleItem(hDlg, id, FALSE);
}

// The ten inter-sheet lists and the watermark lists of the sheet work area.
constexpr size_t kInterSheetLists = SHEETWORK_INTERSHEET_LISTS, kInterSheetCount = 10;
// Where one watermark list lies in the work area: the offset of its count, the offset of its
// record pointer and the size of one record.
struct WmList {
    size_t cbCountAt, cbPointerAt, cbRecord;
};
// The row index is also the index into apWm and anWm of SavedLists; another row needs larger
// arrays there and higher bounds in the loops of SaveLists and RestoreLists.
const WmList s_aWmLists[] = {{SHEETWORK_WM_PUBLIC_COUNT, SHEETWORK_WM_PUBLIC, WMINFO_SIZE},
                             {SHEETWORK_WM_USER_COUNT, SHEETWORK_WM_USER, WMINFO_SIZE},
                             {SHEETWORK_WM_ORDER_COUNT, SHEETWORK_WM_ORDER, WMORDER_SIZE}};

// Copies held across a rebuild of the hosted area. SaveLists fills the struct and RestoreLists
// either hands each copy to the work area or frees it; there is no destructor, so a SaveLists
// without its RestoreLists leaks. A null pointer means there was nothing to copy or the copy
// failed.
struct SavedLists {
    PINTERSHEETLIST apInter[kInterSheetCount] = {};
    LPBYTE apWm[3] = {};
    INT anWm[3] = {};
};

void SaveLists(PSHEETWORK pWork, SavedLists* p) {
    for (size_t i = 0; i < kInterSheetCount; i++) {
        auto pList = SheetWork_Read<PINTERSHEETLIST>(pWork, kInterSheetLists + i * sizeof(PINTERSHEETLIST));
        p->apInter[i] = pList ? DupInterSheetList(pList) : nullptr;
    }
    for (size_t k = 0; k < 3; k++) {
        const INT n = SheetWork_Read<INT>(pWork, s_aWmLists[k].cbCountAt);
        auto pRecords = SheetWork_Read<LPBYTE>(pWork, s_aWmLists[k].cbPointerAt);
        // The count is kept even when no copy was made; RestoreLists goes by the pointer and then
        // ignores it.
        p->anWm[k] = n;
        if (pRecords && n > 0) {
            const SIZE_T cb = static_cast<SIZE_T>(n) * s_aWmLists[k].cbRecord;
            p->apWm[k] = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb));
            if (p->apWm[k])
                memcpy(p->apWm[k], pRecords, cb);
        }
    }
}

void RestoreLists(PSHEETWORK pWork, SavedLists* p) {
    for (size_t i = 0; i < kInterSheetCount; i++) {
        const size_t at = kInterSheetLists + i * sizeof(PINTERSHEETLIST);
        auto pCurrent = SheetWork_Read<PINTERSHEETLIST>(pWork, at);
        // The copy replaces the present list and then belongs to the work area, so it is not freed
        // here. If the work area has no list now, the copy is dropped; if there is no copy, the
        // present list stays.
        if (pCurrent && p->apInter[i]) {
            FreeInterSheetList(pCurrent);
            SheetWork_Write(pWork, at, p->apInter[i]);
        } else if (p->apInter[i]) {
            FreeInterSheetList(p->apInter[i]);
        }
    }
    for (size_t k = 0; k < 3; k++) {
        auto pRecords = SheetWork_Read<LPBYTE>(pWork, s_aWmLists[k].cbPointerAt);
        const INT nNow = SheetWork_Read<INT>(pWork, s_aWmLists[k].cbCountAt);
        if (pRecords && p->apWm[k]) {
            // The records go back into the list's own buffer, never more than it holds now.
            const INT n = std::min(p->anWm[k], nNow);
            memcpy(pRecords, p->apWm[k], static_cast<size_t>(n) * s_aWmLists[k].cbRecord);
            // The count follows the records copied: with 5 saved and 3 present now, 3 are restored
            // and the count is 3; with 2 saved and 4 present, the count falls to 2.
            SheetWork_Write<INT>(pWork, s_aWmLists[k].cbCountAt, n);
        }
        // Watermark records are copied, not handed over, so the saved block is freed whether or
        // not it was used.
        if (p->apWm[k])
            GlobalFree(p->apWm[k]);
    }
}

} // namespace

void MyTabRelabel(HWND hDlg, INT nDialogId, LPCSTR pszSection) {
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nDialogId,
                                const_cast<PROPSHEETPAGEW*>(UiGetSheetContext(hDlg)));
    ReplaceDlgDispString(hDlg, GetDispStrTable(pszSection, 0));
}

// Returns 1 when the message is dealt with, also if no help was shown, and 0 for any message other
// than WM_HELP and WM_CONTEXTMENU. Whether the dialog has a column area (hColumns) decides how the
// point under the mouse is resolved.
INT MyTabHelpMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hColumns = GetDlgItem(hDlg, MYTAB_EDIT_COLUMN_BOX);
    if (uMsg == WM_HELP) {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        // A control outside the help table is swallowed without opening help.
        if (!pInfo || !HelpListed(pInfo->iCtrlId))
            return 1;
        HWND hTarget = static_cast<HWND>(pInfo->hItemHandle);
        if (pInfo->iCtrlId == MYTAB_EDIT_MYTABTAB && hColumns) {
            // The tab lies under the column area: its labels and icons name what the mouse points at.
            for (INT nId : {823, 845, 825, 846}) {
                HWND h = GetDlgItem(hColumns, nId);
                if (h && UiPtInWindow(h, pInfo->MousePos.x, pInfo->MousePos.y)) {
                    hTarget = h;
                    break;
                }
            }
        }
        UiShowHelp(hTarget, HELP_WM_HELP, UiPtrToDword(s_aHelp));
        return 1;
    }
    if (uMsg != WM_CONTEXTMENU)
        return 0;
    PMYTABSTATE s = MyTabGetRecord(hDlg, nullptr);
    // Set by MyTabChildContextMenu, which has already answered this click. The flag is used up
    // here, so the next right click on the page shows its help again.
    if (s && (s->dwFlags & MYTAB_FLAG_CONTEXTMENU)) {
        s->dwFlags &= ~MYTAB_FLAG_CONTEXTMENU;
        return 1;
    }
    HWND hTarget = reinterpret_cast<HWND>(wParam);
    // wParam is the dialog itself when the click did not hit a child window of its own, so the
    // target has to be found from the point.
    if (hTarget == hDlg) {
        if (hColumns) {
            const POINT pt = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            if (UiPtInWindow(hColumns, pt.x, pt.y))
                hTarget = hColumns;
        } else {
            hTarget = UiViewButtonFromPoint(hDlg, hTarget, lParam);
        }
    }
    UiShowHelp(hTarget, HELP_CONTEXTMENU, UiPtrToDword(s_aHelp));
    return 1;
}

// Without access data editing is open to everyone, and an administrator of a shared arrangement
// passes as well. Otherwise the first two bytes decide: (1,1), (1,2) and (2,2) permit editing,
// while (2,1), (1,0) and every other pair refuse it.
INT MyTabEditAllowed(LPCPROPSHEETPAGEW pSheet) {
    BYTE access[3] = {};
    if (!MyTabGetAccess(pSheet, access, 3) || MyTabCanAdminEdit(pSheet))
        return 1;
    const BYTE open = access[0], edit = access[1];
    return (open == 1 && (edit == 1 || edit == 2)) || (open == 2 && edit == 2) ? 1 : 0;
}

void MyTabScrollTo(HWND hPage, HWND hBar, PMYTABSTATE s, INT nPos) {
    UNREFERENCED_PARAMETER(hPage);
    if (!s)
        return;
    // The last position at which the page is still filled. With a maximum of 500 and a page of 200
    // it is 300, so a request for 450 ends at 300.
    const INT limit = s->nScrollMax - s->nPageSize;
    // The comparison with 0 comes last: content shorter than the page gives a negative limit, and
    // the position must then be 0.
    INT p = std::max(0, std::min(nPos, limit));
    if (p == s->nScrollPos)
        return;
    RECT rcUpdate = {};
    // The distance is old minus new, so going from 0 to 20 moves the content up by 20.
    // SW_SCROLLCHILDREN takes the hosted controls along; the uncovered strip comes back in
    // rcUpdate, since no flag asks for it to be invalidated.
    ScrollWindowEx(s->hChildDlg, 0, s->nScrollPos - p, nullptr, nullptr, nullptr, &rcUpdate,
                   SW_SCROLLCHILDREN);
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = p;
    if (hBar)
        SetScrollInfo(hBar, SB_CTL, &si, TRUE);
    // Stored after the scroll, which needs the old value, and before the repaint, so that
    // MyTabGetCtrlPos already answers with the new offset while the child paints.
    s->nScrollPos = p;
    InvalidateRect(s->hChildDlg, &rcUpdate, TRUE);
    UpdateWindow(s->hChildDlg);
}

INT MyTabRefreshPage(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nPageId, INT bShowHint, INT bRerun,
                     UINT uMask) {
    PMYTABSTATE s = MyTabGetRecord(hWnd, pSheet);
    // While one of these flags is set the call reports success and does nothing, so a refresh
    // triggered from inside such a step does not run the constraints again.
    if (s && (s->dwFlags & (MYTAB_FLAG_CMDREFRESH | MYTAB_FLAG_ACTIVATING)))
        return 1;
    if (const CMNDCDATA* pCmn = GetCmnDcData()) {
        for (PCMNDCFINISHOPTION pTable : {pCmn->pStaple, pCmn->pHolePunch}) {
            // Clears the disabled marks of both finishing tables before the constraints run, so
            // the run does not start from marks left by an earlier one. A table ends at its first
            // empty key, and a null table is skipped.
            for (PCMNDCFINISHOPTION p = pTable; p && p->head.szKey[0] != 0; p++)
                p->head.dwDisabled = 0;
        }
    }
    HWND hTip = CreateToolWnd(hWnd);
    DoConstraints(0, hWnd, hTip, 0, -1, 0);
    if (bShowHint)
        DispHintControl(hWnd, pSheet, nPageId);
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    auto changed = [&]() {
        SendMessageW(GetParent(hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hWnd), 0);
        EasySet_MarkUntitled(hWnd, pDev);
    };
    // The position in this table is the bit number in uMask, so the order must not change without
    // the callers' masks. A mask of 5 runs FixPosterNoEmf (bit 0) and FixBindingEdgeCtx (bit 2).
    INT(*const fixes[])
    (LPCPROPSHEETPAGEW) = {FixPosterNoEmf,   FixBookletNoEmf,    FixBindingEdgeCtx,
                           FixPageLayoutCtx, FixBookletOrderCtx, FixLayoutModeCtx};
    for (UINT bit = 0; bit < 6; bit++) {
        // A fix returns nonzero when it altered the settings; the page is then marked as changed
        // and the preset as left.
        if ((uMask & (1u << bit)) && fixes[bit](pSheet))
            changed();
    }
    // The staple and punch fixes leave the preset only when the selected preset restores the paper.
    auto finishChanged = [&]() {
        SendMessageW(GetParent(hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hWnd), 0);
        if (EasySet_SelectedRestoresPaper(pSheet))
            EasySet_MarkUntitled(hWnd, pDev);
    };
    // Bits 6 and 7 continue the mask behind the six table entries, but stand apart because they
    // treat the preset differently.
    if ((uMask & 64) && FixStapleModeCtx(pSheet))
        finishChanged();
    // FixPunchMode works on the devmode directly, not through the sheet, so a null pDev has to be
    // ruled out here.
    if ((uMask & 128) && pDev && FixPunchMode(pDev))
        finishChanged();
    // The fixes above may have altered settings the first run judged, so the constraints and then
    // the hints are evaluated once more on request.
    if (bRerun)
        DoConstraints(0, hWnd, hTip, 0, -1, 0);
    Finish_MarkStaplePunchInvalid(hWnd, pSheet, 0);
    if (bRerun)
        DispHintControl(hWnd, pSheet, nPageId);
    return 1;
}

// Three jobs, chosen by the flags: bCreate makes the child dialog whatever bRebuild says, bRebuild
// refills the existing one, and neither destroys it. Refilling and destroying need a record with a
// child; without them the call does nothing.
void MyTabManageChild(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT bRebuild, INT bCreate) {
    if (!pSheet)
        pSheet = UiGetSheetContext(hPage);
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!pWork)
        return;
    PMYTABSTATE s = SheetWork_GetMyTabState(pWork);
    if (bCreate) {
        HWND hChild = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(MYTAB_CHILD_DIALOG), hPage,
                                         Prc_DocMyTabChildProc, reinterpret_cast<LPARAM>(pSheet));
        // Fetched again because the child's WM_INITDIALOG has run inside CreateDialogParamW and
        // may have set up the record.
        s = SheetWork_GetMyTabState(pWork);
        if (!hChild)
            return;
        if (HWND hPlace = GetDlgItem(hPage, 1878)) {
            RECT rc;
            GetWindowRect(hPlace, &rc);
            // The placeholder's rectangle comes in screen coordinates, while MoveWindow on a child
            // wants those of the page's client area; both corners are converted.
            MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&rc), 2);
            MoveWindow(hChild, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
        }
        if (s)
            s->hChildDlg = hChild;
        return;
    }
    if (!s || !s->hChildDlg)
        return;
    if (!bRebuild) {
        DestroyWindow(s->hChildDlg);
        return;
    }
    s->dwFlags |= MYTAB_FLAG_REBUILD;
    HCURSOR hOld = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HWND hBar = GetDlgItem(hPage, 836);
    // Scrolled back to the top first, so the controls are laid out anew with a scroll position of
    // 0.
    MyTabScrollTo(hPage, hBar, s, 0);
    SavedLists saved;
    // Tearing down and initialising the child again may replace the inter-sheet and watermark
    // lists in the work area; the copies keep what the user has changed in this session.
    SaveLists(pWork, &saved);
    HWND hChild = s->hChildDlg;
    // The messages are sent by hand, so the window itself survives: its procedure cleans up and
    // initialises again under the same handle, and hChildDlg stays valid.
    SendMessageW(hChild, WM_DESTROY, 0, 0);
    SendMessageW(hChild, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(pSheet));
    RestoreLists(pWork, &saved);
    NMHDR hdr = {nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
    // Activation is repeated after RestoreLists, so the child refreshes itself from the restored
    // lists rather than from freshly loaded ones.
    SendMessageW(hChild, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
    SetCursor(hOld);
    // Cleared at the very end; left set, it would cause another rebuild at the next PSN_SETACTIVE.
    s->dwFlags &= ~MYTAB_FLAG_REBUILD;
}

extern "C" INT_PTR CALLBACK Prc_DocMyTabProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The page hooks see each message first, and one that takes the message ends its handling
    // here.
    if (Page_RunHooks(MYTAB_VIEW_PAGE, 100, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    // DWLP_USER is filled during WM_INITDIALOG, so for that message the sheet must come from
    // lParam. Messages that arrive earlier can find no sheet, hence the null tests.
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : UiGetSheetContext(hDlg);
    PMYTABSTATE s = pSheet ? MyTabGetRecord(nullptr, pSheet) : nullptr;
    switch (uMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        // Called for its side effect: it merges the printer's switches into the permissions that
        // MyTabGetAccess and MyTabEditAllowed read below. In this mode the result is null, so
        // there is nothing to free.
        MyTabGetSharedLayout(pSheet, 1);
        MyTabRelabel(hDlg, MYTAB_PAGE_DIALOG, "Property_MT1");
        if (UiGetOsVersionClass() > 1) {
            if (HWND h811 = GetDlgItem(hDlg, 811)) {
                LONG_PTR style = GetWindowLongPtrW(h811, GWL_STYLE);
                // Clearing the type bits turns the owner-drawn button into a plain push button. It
                // then gets no WM_DRAWITEM and is painted by the NM_CUSTOMDRAW branch of WM_NOTIFY
                // instead.
                if ((style & BS_TYPEMASK) == BS_OWNERDRAW)
                    SetWindowLongPtrW(h811, GWL_STYLE, style & ~static_cast<LONG_PTR>(BS_TYPEMASK));
            }
        }
        s_hToolWnd = CreateToolWnd(hDlg);
        MyTabManageChild(hDlg, pSheet, 0, 1);
        DisableLocked(hDlg, pSheet);
        BYTE access[3] = {};
        if (MyTabGetAccess(pSheet, access, 3) && !MyTabEditAllowed(pSheet))
            DlgShowItem(hDlg, 811, FALSE);
        if (MyTabCanAdminEdit(pSheet))
            DlgShowItem(hDlg, 811, TRUE);
        return 0;
    }
    case WM_DESTROY:
        MyTabManageChild(hDlg, pSheet, 0, 0);
        return 0;
    case WM_PAINT:
        return Page_PaintLogo(hDlg);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return 0;
        switch (pItem->CtlID) {
        case MYTAB_EDIT_BUTTON:
            UiDrawIconPushButton(hDlg, MYTAB_EDIT_BUTTON, pItem, MYTAB_EDIT_ICON_OWNERDRAW);
            return 1;
        case VIEW_CTRL_PANEL:
            View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hDlg, s_hToolWnd);
            return 1;
        case VIEW_CTRL_PAPER:
            View_PaintPreview(MYTAB_VIEW_PAGE, hDlg, pItem->hDC, &pItem->rcItem, pSheet, 0);
            return 1;
        default:
            return 0;
        }
    }
    case WM_MEASUREITEM:
        return 0;
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr)
            return 0;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_HELP)) {
            UiShowHelp(hDlg, HELP_CONTEXT, 200);
            return 0;
        }
        if (code == static_cast<UINT>(PSN_APPLY)) {
            UiCallOemCallback(pSheet, 6);
            PSHEETWORK pWork = UiGetSheetWork(pSheet);
            WCHAR szCompany[64] = {};
            GetCompanyName(szCompany, 64);
            SetExcelJobCtrl(UiGetPrinterHandle(pSheet), static_cast<DWORD>(SheetWork_GetExcelJobCtrl(pWork)),
                            szCompany);
            // The guide flag is stored only while its check box exists and is enabled; otherwise
            // the stored value stays as it was.
            HWND h814 = s && s->hChildDlg ? GetDlgItem(s->hChildDlg, 814) : nullptr;
            if (h814 && IsWindowEnabled(h814)) {
                DWORD dwFlag = IsDlgButtonChecked(s->hChildDlg, 814) == BST_CHECKED ? 1 : 0;
                MyTabWriteGuideFlag(pSheet, &dwFlag, sizeof(dwFlag));
            }
            // Returns before the forwarding below, so the child procedure does not receive
            // PSN_APPLY from here; the same holds for PSN_HELP.
            return 0;
        }
        if (code == static_cast<UINT>(PSN_SETACTIVE)) {
            if (s) {
                // The marker is set before the child is rebuilt or notified, because the helpers
                // called from there use it to tell a hosted area from an ordinary page.
                s->dwMarker = MYTAB_MARKER;
                s->bModal = 0;
                // Catches up on an arrangement change made while another page was active, where
                // the context menu could just set the flag.
                if (s->dwFlags & MYTAB_FLAG_REBUILD)
                    MyTabManageChild(hDlg, pSheet, 1, 0);
            }
            HWND hSheet = GetParent(hDlg);
            // Posted rather than sent, so the focus moves to the tab control after the sheet has
            // finished activating the page. TRUE says that wParam is a window handle.
            PostMessageW(hSheet, WM_NEXTDLGCTL,
                         static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)), TRUE);
            View_EnableWebButton(hDlg, pSheet);
            DisableLocked(hDlg, pSheet);
        }
        INT_PTR r = 0;
        if (s && s->hChildDlg)
            r = Prc_DocMyTabChildProc(s->hChildDlg, WM_NOTIFY, wParam, lParam);
        if (code == static_cast<UINT>(NM_CUSTOMDRAW) && r == 0 && pHdr->idFrom == MYTAB_EDIT_BUTTON) {
            const NMCUSTOMDRAW* pDraw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
            if (pDraw->dwDrawStage != CDDS_PREPAINT)
                return 0;
            UiDrawIconButtonText(pDraw, pDraw->rc.left + 5, -1, MYTAB_EDIT_ICON_CUSTOMDRAW);
            // A dialog procedure's own return value just says whether the message was handled; the
            // draw result has to go through DWLP_MSGRESULT.
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
            return 1;
        }
        if (code == static_cast<UINT>(PSN_KILLACTIVE) && s) {
            // The child has already seen PSN_KILLACTIVE. A message result of 1 means that it
            // refuses to let the page go, so the marker stays and My Tab remains active; it is
            // also kept while MYTAB_FLAG_KILLACTIVE is set.
            if (GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) != 1 && !(s->dwFlags & MYTAB_FLAG_KILLACTIVE)) {
                s->dwMarker = 0;
                s->bModal = 0;
            }
        }
        return r;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        MyTabHelpMessage(hDlg, uMsg, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (!pSheet)
            return 0;
        // This control sits on the page, but its command is handled by the hosted child's
        // procedure, which therefore gets the child's handle.
        if (LOWORD(wParam) == 1032 && s && s->hChildDlg)
            return Prc_DocMyTabChildProc(s->hChildDlg, WM_COMMAND, wParam, lParam);
        if (LOWORD(wParam) == 811) {
            if (MyDialogBox(GetDlgResInst(), hDlg, MYTAB_EDIT_DIALOG, MyTabEditDlgProc,
                            reinterpret_cast<LPARAM>(pSheet)) != IDOK)
                return 0;
            // Runs after IDOK alone: a cancelled edit leaves the hosted area as it is.
            MyTabManageChild(hDlg, pSheet, 1, 0);
            return 1;
        }
        return 0;
    case WM_VSCROLL: {
        HWND hBar = GetDlgItem(hDlg, 836);
        if (!s || reinterpret_cast<HWND>(lParam) != hBar)
            return 0;
        INT p = s->nScrollPos;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            p -= kLine;
            break;
        case SB_LINEDOWN:
            p += kLine;
            break;
        case SB_PAGEUP:
            p -= s->nPageStep;
            break;
        case SB_PAGEDOWN:
            p += s->nPageStep;
            break;
        case SB_THUMBTRACK:
            p = HIWORD(wParam);
            break;
        case SB_TOP:
            p = 0;
            break;
        case SB_BOTTOM:
            // This lies beyond the last valid position; MyTabScrollTo cuts it back, as it does for
            // the steps above that overshoot.
            p = s->nScrollMax;
            break;
        default:
            return 0;
        }
        MyTabScrollTo(hDlg, hBar, s, p);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        HWND hBar = GetDlgItem(hDlg, 836);
        if (!s || !hBar || GetFocus() != hBar)
            return 0;
        // One wheel notch of 120 moves by 30. Turning away from the user gives a positive value
        // and so lowers the position; the SHORT cast keeps the sign for the other direction.
        MyTabScrollTo(hDlg, hBar, s, s->nScrollPos - static_cast<SHORT>(HIWORD(wParam)) / 4);
        return 0;
    }
    default:
        return 0;
    }
}
