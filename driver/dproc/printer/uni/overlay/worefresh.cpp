// Watermark/Overlay page: availability at page start and the enable rules.
#include "worefresh.h"

#include <cmndcdata.h>
#include <drvrecords.h>
#include <printerkey.h>

#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../constraints/cstpasses.h"
#include "../devmode/devmode.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidlgctl.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"

namespace {

// Decides which controls of the Watermark/Overlay page are hidden, moved and enabled. The start-up
// functions hide what the description or the availability check does not offer.
// Wo_UpdateControlStates then derives the enable states from the private device settings, the kind
// of printer and sheet, and the verdicts of the constraint engine. Its steps depend on their
// order: later ones overwrite earlier ones for the same ids (1326, 1276, 1205), and the lock for
// sheets that may not change settings comes last. The one setting it writes itself is the
// watermark switch.
const DWORD kHelp[] = {1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1131, 9570, 1132, 9570,
                       1133, 9580,      1134, 9590,      1069, (DWORD)-1, 1208, 5010, 1280, 5010,
                       1255, 5350,      1202, 5360,      1162, 5362,      2116, 5360, 1164, 5370,
                       3175, 5370,      1166, 5372,      2191, 5370,      2113, 5390, 2114, 5392,
                       2115, 5394,      1135, (DWORD)-1, 1205, 5380,      1219, 4020, 1326, 4020,
                       1276, 4050,      3103, 5381,      3104, 5381,      1279, 4080, 3107, 5382,
                       1074, (DWORD)-1, 1015, (DWORD)-1, 1016, (DWORD)-1, 1201, 9520, 1130, 11000,
                       1032, 9510,      2338, 5410,      2339, 5411,      0,    0};

// Disabled while the sheet may not change the document settings.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1326, 1276, 1205, 3103, 3104,
                       3106, 1032, 1208, 1280, 2113, 2114, 1202, 2116, 1164, 2338, 3175};

// Works in one direction: an available control keeps the visibility it has, so this cannot bring
// back something hidden earlier.
void HideIfUnavailable(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    if (!UiIsCtrlAvailable(pSheet, nId))
        DlgShowItem(hPage, nId, FALSE);
}

// A rule of the constraint engine has disabled the item bound to the control.
bool RuleDisabled(INT nId) {
    // The rule state is looked up under page id 104, not under the text id 190.
    return Cst_GetItemControlState(WO_PAGE_ID, static_cast<DWORD>(nId), GetCstItemTable()) != 0;
}

void EnableUnlessRule(HWND hPage, INT nId) {
    DlgEnableVisibleItem(hPage, nId, RuleDisabled(nId) ? FALSE : TRUE);
}

// A missing list counts as empty, and so does an LB_ERR count, because -1 also passes the <= 0
// test.
bool ListEmpty(HWND hPage, INT nId) {
    HWND h = GetDlgItem(hPage, nId);
    return !h || SendMessageW(h, LB_GETCOUNT, 0, 0) <= 0;
}

// The list 1326 gives its place to the summary 3106.
void SummaryInPlaceOfList(HWND hPage) {
    HWND hList = GetDlgItem(hPage, 1326), hSummary = GetDlgItem(hPage, 3106);
    if (!hList || !hSummary)
        return;
    RECT rc;
    GetWindowRect(hList, &rc);
    // GetWindowRect gives screen coordinates while MoveWindow on a child expects client
    // coordinates of the page. Mapping two points converts the whole rectangle in one call.
    MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&rc), 2);
    DlgShowItem(hPage, 1326, FALSE);
    DlgShowItem(hPage, 3106, TRUE);
    MoveWindow(hSummary, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

} // namespace

void Wo_HideUnavailable(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn)
        return;
    const CMNDCFEATURE& f = pCmn->Feature;
    for (INT nId : {2191, 2194, 1202, 1162, 2192, 2113, 2193, 2114, 2115, 2338, 2340})
        HideIfUnavailable(hPage, pSheet, nId);
    // With overlay dialog type 2 the list 1326 is left out here, because Wo_UpdateControlStates
    // swaps it with the summary 3106 as the switch changes.
    if (f.fgOverlay && f.nOverlay_DlgType == 2) {
        for (INT nId : {3106, 2533, 1276, 1219, 1205, 3107})
            HideIfUnavailable(hPage, pSheet, nId);
        // Unlike the hide-only steps around it, this also shows 3107 again when it is available.
        DlgShowItem(hPage, 3107, UiIsCtrlAvailable(pSheet, 3107) ? TRUE : FALSE);
        HideIfUnavailable(hPage, pSheet, 1279);
    } else {
        for (INT nId : {3105, 3103, 3104, 3106, 1276, 1219, 1205, 3107, 1279})
            HideIfUnavailable(hPage, pSheet, nId);
        HideIfUnavailable(hPage, pSheet, 1326);
    }
}

void Wo_PlaceCopyProtect(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn)
        return;
    HideIfUnavailable(hPage, pSheet, 1164);
    HideIfUnavailable(hPage, pSheet, 1166);
    const INT nCopyProtect = pCmn->Feature.nCopyProtect;
    // With these two values the option list 3175 stays and the layout is kept; otherwise the list
    // goes and the button moves up into the gap.
    if (nCopyProtect == 256 || nCopyProtect == 2)
        return;
    DlgShowItem(hPage, 3175, FALSE);
    HWND hCheck = GetDlgItem(hPage, 1164), hButton = GetDlgItem(hPage, 1166);
    if (!hCheck || !hButton)
        return;
    RECT rcCheck, rcButton;
    GetWindowRect(hCheck, &rcCheck);
    GetWindowRect(hButton, &rcButton);
    MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&rcCheck), 2);
    MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&rcButton), 2);
    // The button keeps its size and takes the check box's left edge, 5 pixels below it: a check
    // box from (10, 20) to (110, 32) puts the button at (10, 37).
    MoveWindow(hButton, rcCheck.left, rcCheck.bottom + 5, rcButton.right - rcButton.left,
               rcButton.bottom - rcButton.top, TRUE);
}

void Wo_UpdateControlStates(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!hPage || !p || !pCmn)
        return;
    const CMNDCFEATURE& f = pCmn->Feature;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    const bool bConnection = IsConnectionPrinter(hPrinter) != 0, bCore = UiIsCoreSheet(pSheet) != 0;
    const bool bSplWow = Cst_IsSplWow64Host() != 0, bVista = UiIsVistaOrLater() != 0;
    // 1. Header/footer.
    if (RuleDisabled(1202)) {
        for (INT nId : {1202, 2116, 1162})
            DlgEnableVisibleItem(hPage, nId, FALSE);
    } else {
        DlgEnableVisibleItem(hPage, 2116, p->bHeadFooter ? TRUE : FALSE);
        DlgEnableVisibleItem(hPage, 1162, p->bHeadFooter ? TRUE : FALSE);
    }
    // 2, 3.
    DlgEnableVisibleItem(hPage, 1166, p->bCopyProtect ? TRUE : FALSE);
    View_EnableWebButton(hPage, pSheet);
    // 4. Watermark.
    if (bConnection && !bCore && bSplWow) {
        DlgEnableVisibleItem(hPage, 1208, FALSE);
        // Cleared before the list and button below are evaluated, since both take their state from
        // bWmk.
        p->bWmk = 0;
        // The box shows the setting the job gets, not the one the sheet came with.
        if (DlgHasItem(hPage, 1208))
            DlgShowCheck(hPage, 1208, FALSE);
    }
    if (HWND hList = GetDlgItem(hPage, 1280))
        EnableWindow(hList, p->bWmk ? TRUE : FALSE);
    DlgEnableVisibleItem(hPage, 1255, p->bWmk ? TRUE : FALSE);
    // 5, 6. Overlay list, summary and switch.
    const BYTE s = p->nOverlay_Switch_op;
    // For type 2 the switch value picks the view: 0 or 3, or 2 with bEnable2p, shows the summary,
    // and the rest show the list. With 2 and bEnable2p set, the summary replaces the list and is
    // enabled, and 3107 follows its rule.
    if (f.nOverlay_DlgType == 2) {
        EnableUnlessRule(hPage, 3104);
        if (s == 0 || s == 3 || (p->bEnable2p && s == 2)) {
            if (UiIsCtrlAvailable(pSheet, 3106))
                SummaryInPlaceOfList(hPage);
        } else if (UiIsCtrlAvailable(pSheet, 1326)) {
            DlgShowItem(hPage, 3106, FALSE);
            DlgShowItem(hPage, 1326, TRUE);
        }
        if (s == 3 || s == 1 || s == 4) {
            DlgEnableVisibleItem(hPage, 1326, FALSE);
        } else {
            EnableUnlessRule(hPage, 1326);
            HWND hList = GetDlgItem(hPage, 1326);
            // A usable list without a selection gets its first entry selected, so that an enabled
            // overlay list has a current item.
            if (hList && IsWindowEnabled(hList) && !ListEmpty(hPage, 1326) &&
                SendMessageW(hList, LB_GETCURSEL, 0, 0) == LB_ERR)
                SendMessageW(hList, LB_SETCURSEL, 0, 0);
        }
        if (s == 3)
            EnableUnlessRule(hPage, 3106);
        else
            DlgEnableVisibleItem(hPage, 3106, p->bEnable2p && s == 2 ? TRUE : FALSE);
        if (s == 2 || s == 3)
            EnableUnlessRule(hPage, 3107);
        else
            DlgEnableVisibleItem(hPage, 3107, FALSE);
    } else {
        DlgEnableVisibleItem(hPage, 1326, p->bOverlay ? TRUE : FALSE);
        if (p->bOverlay && p->bEnable2p) {
            if (UiIsCtrlAvailable(pSheet, 3106)) {
                SummaryInPlaceOfList(hPage);
                DlgEnableVisibleItem(hPage, 3106, TRUE);
            }
        } else if (UiIsCtrlAvailable(pSheet, 1326)) {
            DlgShowItem(hPage, 3106, FALSE);
            DlgShowItem(hPage, 1326, TRUE);
        }
    }
    // 7. The create-form and overlay check boxes.
    const bool bEmfLocked = f.fgEMFSpool && UiIsEmfSpoolOn(pSheet) && bSplWow;
    // False just for the combination of a system before Vista, a connection printer, a core sheet
    // and locked EMF spooling.
    const bool c = !(!bVista && bConnection && bCore && bEmfLocked);
    // On a core sheet of a connection printer, overlay printing is also ruled out from Vista on
    // when a watermark, a separator or copy protection of type 256 is in use.
    const bool o = !(bConnection && bCore &&
                     (bEmfLocked || (bVista && (p->bWmk || p->CoverPrinter.bSeparator ||
                                                (p->bCopyProtect && f.nCopyProtect == 256)))));
    DlgEnableVisibleItem(hPage, 1276, c ? TRUE : FALSE);
    DlgEnableVisibleItem(hPage, 1205, o ? TRUE : FALSE);
    // Form creation and overlay exclude each other: this box needs bOverlay off, and 1205 below
    // needs bCreateForm off and at least one list entry.
    if (c)
        DlgEnableVisibleItem(hPage, 1276, p->bOverlay ? FALSE : TRUE);
    if (o)
        DlgEnableVisibleItem(hPage, 1205, p->bCreateForm || ListEmpty(hPage, 1326) ? FALSE : TRUE);
    // 8. Booklet.
    if (f.fgBookletPrint && (p->nDuplex == 3 || p->nDuplex == 4))
        DlgEnableVisibleItem(hPage, 1205, FALSE);
    // This replaces the state step 5 gave the list: an empty list now stays enabled even with
    // overlay off.
    if (f.nOverlay_DlgType != 2) {
        // 9, 10.
        DlgEnableVisibleItem(hPage, 1326, p->bOverlay || ListEmpty(hPage, 1326) ? TRUE : FALSE);
        if (f.nSoftOverlay_DlgType == 2)
            DlgEnableVisibleItem(hPage, 1279, p->bOverlay || !p->bEnable2p ? TRUE : FALSE);
        else
            DlgEnableVisibleItem(hPage, 1279, p->bCreateForm ? FALSE : TRUE);
    }
    // 11-14.
    DlgEnableVisibleItem(hPage, 1162, p->bHeadFooter ? TRUE : FALSE);
    if (f.nCopyProtect == 2)
        DlgEnableVisibleItem(hPage, 3175, p->bCopyProtect ? TRUE : FALSE);
    DlgEnableVisibleItem(hPage, 1166, p->bCopyProtect ? TRUE : FALSE);
    const DATETIMEPAGENO& d = p->DateTimePageNo;
    DlgEnableVisibleItem(hPage, 2115, d.bDateTime || d.bPageNo || d.bNumberingPRN ? TRUE : FALSE);
    if (f.fgHeaderFooterNumber_Number)
        DlgEnableVisibleItem(hPage, 2339, p->bNumbering ? TRUE : FALSE);
    // 15.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kLocked)
            DlgEnableVisibleItem(hPage, nId, FALSE);
}

// The window may hold just some of the page's controls, which is why the rules check the handles
// of 1280 and 1326 before using them.
void Wo_RefreshEnableState(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Wo_UpdateControlStates(hWnd, pSheet);
}

const DWORD* Wo_GetHelpTable(void) {
    return kHelp;
}
