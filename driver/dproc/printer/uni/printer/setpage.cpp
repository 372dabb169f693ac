// The Settings page of the printer sheet (dialog 107; templates 107, 157, 208, 184): the printer-wide
// switches of the device options, the shared overlay folder and the My Tab Setting button.
#include "setpage.h"

#include <stddef.h>
#include <string.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <printerkey.h>

#include "../constraints/cstentry.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uifolder.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabload.h"
#include "../framework/uimytabpage.h"
#include "../framework/uimytabstore.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../overlay/ovlsharedfolder.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "custpaperdlg.h"

namespace {

// Runs the page's dialog procedure and moves its check boxes to and from SHORT fields of the
// sheet's device options. Activation fills the boxes from the fields, a click stores the new value
// and lets the constraints accept or refuse it, and leaving the page reads the boxes back. One
// table, kBoxes, drives all three paths. The tooltip window and the record of which boxes were
// filled are shared by the whole module, so activation must come before leaving for anything to be
// read back. The printer hooks see each message first and may take it over.
constexpr INT kPage = SET_PAGE_ID;

// The closing pair of zeros must stay last, because the help call receives a pointer and no
// length.
const DWORD kHelp[] = {1083, 8010,  2266, 8040,  1106, 8050,      1238, 8060,      860,  8200, 1232, 8070,
                       1104, 11100, 1200, 11100, 1864, 8075,      1863, 8080,      2189, 8082, 2190, 8084,
                       3287, 8089,  3288, 8091,  1015, (DWORD)-1, 1016, (DWORD)-1, 0,    0};

// DrawItem paints a stop icon only for the controls listed here.
const INT kStopIcons[] = {2503, 2534, 2535, 3286};

// The boxes in the order leaving the page reads them, with their fields.
struct Box {
    INT nId;
    size_t cbOffset;
};
// Each offset must name a SHORT field, since Field casts to that type. A new row is enough to have
// its box filled, handled on a click and read back, and s_abShown grows with the table.
const Box kBoxes[] = {
    {2266, offsetof(DEVOPTION, nEmfSpool)},          {1106, offsetof(DEVOPTION, nDisplayConstMsg)},
    {1238, offsetof(DEVOPTION, nUseServerForm)},     {1864, offsetof(DEVOPTION, nFirstSheetAll)},
    {1863, offsetof(DEVOPTION, nHardSecurityMode)},  {2189, offsetof(DEVOPTION, nVerifyAuthentic)},
    {2190, offsetof(DEVOPTION, nPopupAuthenticDlg)}, {3287, offsetof(DEVOPTION, nOverlayShared)}};

// Controls that RefreshEnable disables when the user may not change the printer's settings.
const INT kLocked[] = {2266, 1106, 1238, 2189, 2190, 860, 1232, 3287, 3288};

// The page's tooltip window and the boxes set at the last activation (only those are read back).
HWND s_hToolTip = nullptr;
// Starts out all false, so leaving a page that was never activated stores nothing.
bool s_abShown[sizeof(kBoxes) / sizeof(kBoxes[0])];

// The pointer leads into the caller's record, so a write through it changes the device options at
// once.
SHORT* Field(PDEVOPTION p, const Box& box) {
    return reinterpret_cast<SHORT*>(reinterpret_cast<BYTE*>(p) + box.cbOffset);
}

// Null tells Command that the id belongs to another control.
const Box* BoxOf(INT nId) {
    for (const Box& b : kBoxes)
        if (b.nId == nId)
            return &b;
    return nullptr;
}

// Disabled as well as hidden, because a hidden but enabled control can still be reached through
// its keyboard mnemonic.
void Hide(HWND hPage, INT nId) {
    DlgShowItem(hPage, nId, FALSE);
    if (HWND h = GetDlgItem(hPage, nId))
        EnableWindow(h, FALSE);
}

// Sets visibility and enabling from the current record, so it is called again after each handled
// click. The steps run from general to strict: controls are enabled first and a later rule may
// disable them again.
void RefreshEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    if (!pOpt)
        return;
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    DlgShowItem(hPage, 2503, bCore && f.fgEMFSpool);
    DlgShowItem(hPage, 2266, bCore && f.fgEMFSpool);
    DlgEnableVisibleItem(hPage, 2189, TRUE);
    DlgEnableVisibleItem(hPage, 2190, TRUE);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    // The spool box is locked only when all of these hold: core sheet, connected printer, OS
    // version class 0 to 3, and secure print forced by the options.
    const bool bLocked = bCore && hPrinter && IsConnectionPrinter(hPrinter) && UiGetOsVersionClass() >= 0 &&
                         UiGetOsVersionClass() < 4 && IsSecurePrintForced(0, pOpt, GetDevOptItemTable());
    DlgEnableVisibleItem(hPage, 2266, !bLocked);
    // The folder button follows the stored value, not the box, so the field must be up to date
    // before this runs.
    DlgEnableVisibleItem(hPage, 3288, pOpt->nOverlayShared == 1);
    // Must stay the last step, as the lines above would otherwise enable the controls again for a
    // user without the right to change them.
    if (!UiCanModifyPrnSettings(pSheet))
        for (INT nId : kLocked)
            DlgEnableVisibleItem(hPage, nId, FALSE);
}

// The permission value of the My Tab Setting button for this printer and user.
BYTE MyTabPermission(LPCPROPSHEETPAGEW pSheet) {
    // The answer depends on who asks: a connected printer takes the client value, a local printer
    // the administrator's value when it can be opened with administer access, and otherwise the
    // user's value. Without the description record or a printer handle it is 0, which hides the
    // button.
    const CMNDCDATA* pCmn = GetCmnDcData();
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!pCmn || !hPrinter)
        return 0;
    if (IsConnectionPrinter(hPrinter))
        return pCmn->Feature.byMyTab_Open_Client;
    // The name is needed because the access test opens a second handle; if it can't be read, the
    // user's value applies.
    WCHAR szName[260] = {};
    if (!Cmn_GetPrinterName(hPrinter, szName, 260))
        return pCmn->Feature.byMyTab_Open_User;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE hAdmin = nullptr;
    // Only the success of opening with administer access matters, so the handle is closed at once.
    if (OpenPrinterW(szName, &hAdmin, &defaults) && hAdmin) {
        ClosePrinter(hAdmin);
        return pCmn->Feature.byMyTab_Open;
    }
    return pCmn->Feature.byMyTab_Open_User;
}

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    // Kept in the dialog so that the sheet can still be found after this message, which is the one
    // that carries it.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    View_SubclassViewWindow(kPage, hPage, pSheet);
    View_ResetScrollBars(hPage, pSheet);
    ReplaceDlgDispString(hPage, GetDispStrTableById(kPage));
    s_hToolTip = CreateToolWnd(hPage);
    StoreStopIconRect(hPage, UiGetStopIconTable());
    DispHintControl(hPage, pSheet, kPage);
    // SetActive tests the same flag for this box, so its field is neither shown nor read back.
    if (UiGetSheetHostFlag(pSheet))
        Hide(hPage, 1238);
    if (!UiIsCoreSheet(pSheet))
        Hide(hPage, 1232);
    if (!f.fgFirstSheetAll)
        Hide(hPage, 1864);
    Hide(hPage, 1863); // the hardened security mode: no description turns it on
    if (!f.fgVerifyAuthentic)
        Hide(hPage, 2189);
    for (INT nId : {2583, 2585, 2584, 2586})
        Hide(hPage, nId);
    for (INT nId : {3286, 3287, 3288}) {
        DlgShowItem(hPage, nId, f.fgOverlay_Shared ? TRUE : FALSE);
        if (!f.fgOverlay_Shared)
            Hide(hPage, nId);
    }
    // Any permission value other than 1 hides the button, as does a description without the
    // feature.
    if (!f.fgMyTab_Management || MyTabPermission(pSheet) != 1)
        Hide(hPage, 860);
    MyTabGetSharedLayout(pSheet, 1);
    return TRUE;
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hPage);
    // Posted rather than sent, so the focus moves to the tab control after the activation has been
    // handled. TRUE says that the first argument is a window handle.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    View_ResetScrollBars(hPage, pSheet);
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    if (pOpt)
        UiCheckSharedOvlFolder(pOpt);
    // Runs before the boxes are filled, so that they show what the folder check and the
    // constraints leave in the record.
    DoConstraints(0, hPage, s_hToolTip, 0, -1, 0);
    DispHintControl(hPage, pSheet, kPage);
    for (size_t i = 0; i < sizeof(kBoxes) / sizeof(kBoxes[0]); i++) {
        const Box& b = kBoxes[i];
        // Remembers whether the box really was filled; KillActive relies on this to leave the
        // fields of absent boxes alone.
        s_abShown[i] = pOpt && DlgHasItem(hPage, b.nId) && !(b.nId == 1238 && UiGetSheetHostFlag(pSheet));
        if (s_abShown[i])
            CheckDlgButton(hPage, b.nId, *Field(pOpt, b) ? BST_CHECKED : BST_UNCHECKED);
    }
    RefreshEnable(hPage, pSheet);
    MyTabGetSharedLayout(pSheet, 1);
    // Zero accepts the activation.
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
    return TRUE;
}

// Only the boxes that exist and were set from their fields at activation are read back: a field whose box
// the sheet does not show keeps its value.
INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (PDEVOPTION pOpt = UiGetDevOption(pSheet))
        for (size_t i = 0; i < sizeof(kBoxes) / sizeof(kBoxes[0]); i++)
            if (s_abShown[i])
                *Field(pOpt, kBoxes[i]) = DlgIsChecked(hPage, kBoxes[i].nId) ? 1 : 0;
    // FALSE allows the page to lose the activation; the boxes have been stored by then.
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, FALSE);
    return TRUE;
}

INT_PTR RunSharedFolderDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return DlgBox_Overlay_SharedFolder(hPage, pSheet);
}

// Stores the box's new state, runs the constraints on it and undoes the change when they refuse.
// The result codes 100 and 101 both mean undo, but differ in how much is put back.
void OnBox(HWND hPage, LPCPROPSHEETPAGEW pSheet, const Box& box) {
    PDEVOPTION pOpt = UiGetDevOption(pSheet);
    if (!pOpt)
        return;
    SHORT* pField = Field(pOpt, box);
    const SHORT nOld = *pField;
    const SHORT nNew = DlgIsChecked(hPage, box.nId) ? 1 : 0;
    // Turning sharing on needs a folder first. Any answer but OK clears the box and returns before
    // the constraints run; turning sharing off skips the dialog.
    if (box.nId == 3287 && nOld == 0 && nNew == 1 && RunSharedFolderDialog(hPage, pSheet) != IDOK) {
        *pField = 0;
        CheckDlgButton(hPage, 3287, BST_UNCHECKED);
        RefreshEnable(hPage, pSheet);
        return;
    }
    DEVOPTION kept;
    // The whole record is copied, since the constraints may change other fields too. The copy
    // comes after the folder dialog, so what that dialog stored survives a rollback.
    memcpy(&kept, pOpt, sizeof(kept));
    *pField = nNew;
    const INT nResult =
        static_cast<INT>(DoConstraints(0, hPage, s_hToolTip, static_cast<WORD>(box.nId), -1, 0));
    // For boxes 2266 and 3287 a 100 brings the whole record back. For the other boxes, and for a
    // 101 on these two, only the box's own field returns: 1232 boxes aside, box 1106 going from 0
    // to 1 with 100 ends at 0 and other fields keep what the constraints set.
    if (nResult == 100 && (box.nId == 2266 || box.nId == 3287)) {
        memcpy(pOpt, &kept, sizeof(kept));
        CheckDlgButton(hPage, box.nId, nOld ? BST_CHECKED : BST_UNCHECKED);
    } else if (nResult == 100 || nResult == 101) {
        *pField = nOld;
        CheckDlgButton(hPage, box.nId, nOld ? BST_CHECKED : BST_UNCHECKED);
    }
    DispHintControl(hPage, pSheet, kPage);
    // Compared after a possible undo, so a refused click does not mark the page as changed.
    if (*pField != nOld)
        UiMarkPageChanged(hPage, pSheet);
    RefreshEnable(hPage, pSheet);
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    // The boxes are looked up first, and a notification other than a click on one of them ends
    // here without reaching the switch.
    if (const Box* pBox = BoxOf(nId)) {
        if (HIWORD(wParam) == BN_CLICKED)
            OnBox(hPage, pSheet, *pBox);
        return FALSE;
    }
    switch (nId) {
    case 860:
        DlgBox_MyTabSetting(hPage, pSheet);
        break;
    case 3288: {
        PDEVOPTION pOpt = UiGetDevOption(pSheet);
        if (!pOpt)
            break;
        WCHAR szKept[260];
        // Kept from before the dialog, so that OK without a new folder does not mark the page as
        // changed. The copy takes 260 characters, so the field must be at least that long.
        memcpy(szKept, pOpt->szSharedFolder, sizeof(szKept));
        if (RunSharedFolderDialog(hPage, pSheet) == IDOK) {
            DoConstraints(0, hPage, s_hToolTip, 0, -1, 0);
            if (memcmp(szKept, pOpt->szSharedFolder, sizeof(szKept)) != 0)
                UiMarkPageChanged(hPage, pSheet);
        }
        break;
    }
    case 1232:
        DlgBox_CustomPaper(hPage, pSheet);
        break;
    default:
        break;
    }
    return FALSE;
}

// TRUE tells the system that the item was drawn; ids that match none of the cases are left to
// others.
INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    if (nId == 1015) {
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    }
    if (nId == 1104) {
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    }
    return FALSE;
}

} // namespace

const DWORD* Set_HelpTable(void) {
    return kHelp;
}

extern "C" INT_PTR CALLBACK Prc_PrnSettingsProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // A hook that takes the message also supplies the return value, and the page's own handling is
    // skipped.
    if (Page_RunPrinterHooks(kPage, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // Notifications that arrive without a sheet are ignored, because the handlers below all
        // work on its record.
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        // The boxes are not read here: the property sheet sends PSN_KILLACTIVE to the active page
        // before applying, and KillActive has stored them by then.
        if (code == static_cast<UINT>(PSN_APPLY)) {
            MyTabStoreSharedLayout(pSheet, 1);
            UiCallOemCallback(pSheet, 6);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        if (code == static_cast<UINT>(PSN_HELP))
            UiShowHelp(hDlg, HELP_CONTEXT, 8000);
        return FALSE;
    }
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    case WM_DESTROY:
        // The handle must not outlive the page; InitDialog creates a new window next time.
        s_hToolTip = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
