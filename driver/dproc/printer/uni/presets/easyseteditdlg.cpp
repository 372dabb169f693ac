// Presets: the Edit dialog of the preset row. It works on copies of the sheet's presets (rename, comment,
// icon, scope, restore items, order, delete); OK stores them in the order shown and makes them the sheet's
// list, Cancel keeps everything as it was.
#include <commctrl.h>
#include <printerkey.h>

#include <string.h>

#include <utility>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "easyset.h"
#include "easysetdlgs.h"
#include "easysetfiledlg.h"
#include "easysethooks.h"
#include "setdoc.h"
#include "easysetsummary.h"
#include "../view/viewpreview.h"

namespace {

// Passed to Dlg_InitCommon and to each DispHintControl call, so the common setup and the hints
// both refer to this dialog by this number.
constexpr INT kDialog = 168;
constexpr INT kList = 1907, kUp = 1908, kDown = 1909, kDelete = 1910, kImport = 1911, kExport = 1912;
constexpr INT kNameLabel = 1900, kName = 1901, kIconOn = 1902, kIcon = 1903, kSharing = 1904;
constexpr INT kCommentLabel = 1905, kComment = 1906, kOption = 1913, kRemaining = 1918;
constexpr INT kFrame = 1199, kPreview = 1235, kStopImport = 1929, kStopSharing = 1927, kHelp = 9;
constexpr INT kToggle = 1914, kTabs = 1915, kSummary = 1916;
// Private message that runs SelChange. It is posted, not sent, so the list box finishes its own
// click, key or drawing message before SelChange reads the selection, perhaps shows a message box
// and moves the selection back.
constexpr UINT kSelChangeMsg = 0x0700;
constexpr UINT kMsgStoreFailed = 246, kMsgImportFailed = 242, kMsgExportFailed = 243;

// The item data of a list entry: the dialog's copy of a preset, whether it was the sheet's selected preset,
// its summary (null when the text could not be parsed) and the working settings when the entry was made.
typedef struct _EASYSETEDITREC {
    // Owned by the record. Commit can replace the pointer, so a pointer taken through Item before
    // a Commit has to be taken again after it.
    PEASYSETITEM pItem;
    // Set once in FillList and never moved with the dialog's own selection. Init opens on this
    // entry and Ok selects it again in the new list; an imported entry has 0 here.
    DWORD bCurrent;
    PSETTINGDATA pSummary;
    // A copy for this record alone, taken before the preview starts to overwrite the sheet's
    // working settings, and handed to EasySet_BuildSummary.
    OEMDEV OemDev;
} EASYSETEDITREC, *PEASYSETEDITREC;

// One Edit dialog at a time: its selected entry (-1: none), its tooltip window and the list's last drawing
// action.
INT s_nSelected = -1;
// Made in Init and handed to each DoConstraints call; WM_DESTROY destroys it and sets this back to
// null.
HWND s_hTip = nullptr;
UINT s_uLastAction = 0;

// Pairs of control id and help context id, closed by a pair of zeros. A new control needs its pair
// placed before those zeros; (DWORD)-1 marks a control without help text.
const DWORD kHelpTable[] = {1917, 9650, 1918, 9660, 1907,      9650, 1908,      9670, 1909, 9680, 1910,
                            9690, 1911, 9700, 1912, 9710,      1900, 9720,      1901, 9720, 1902, 9740,
                            1903, 9740, 1904, 9750, 1905,      9730, 1906,      9730, 1913, 9760, 1914,
                            9770, 1915, 9780, 1199, (DWORD)-1, 1235, (DWORD)-1, 0,    0};

// Null for an index outside the list, where LB_GETITEMDATA gives LB_ERR, and also for an entry
// whose item data is 0, as Move sets it for a moment. The record belongs to the list entry and is
// gone once the entry is deleted.
PEASYSETEDITREC Rec(HWND hDlg, INT nIndex) {
    const LRESULT d = SendDlgItemMessageW(hDlg, kList, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
    return d == LB_ERR ? nullptr : reinterpret_cast<PEASYSETEDITREC>(d);
}

// Takes s_nSelected as it is: -1 gives null, so callers test the pointer and not the index.
PEASYSETITEM Item(HWND hDlg, INT nIndex) {
    PEASYSETEDITREC r = nIndex >= 0 ? Rec(hDlg, nIndex) : nullptr;
    return r ? r->pItem : nullptr;
}

INT Count(HWND hDlg) {
    return static_cast<INT>(SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0));
}

// TRUE needs an open printer handle, a printer name that can be read, and the right to administer
// that printer. Failing any of these, the user counts as one who cannot change public presets.
BOOL MayAdminister(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szPrinter[MAX_PATH] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    return hPrinter && hPrinter != INVALID_HANDLE_VALUE &&
           Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH) && UiCanAdministerPrinter(szPrinter);
}

// Counts the entries as they stand in the dialog, so a scope switched by the sharing box, an
// import or a delete changes the limits at once, before anything is stored.
void Scopes(HWND hDlg, INT* pnPublic, INT* pnUser) {
    *pnPublic = *pnUser = 0;
    for (INT i = 0, n = Count(hDlg); i < n; i++) {
        if (PEASYSETITEM p = Item(hDlg, i))
            (p->bPerUser ? *pnUser : *pnPublic) += 1;
    }
}

bool Checked(HWND hDlg, INT nId) {
    return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED;
}

bool NameEmpty(HWND hDlg) {
    return GetWindowTextLengthW(GetDlgItem(hDlg, kName)) == 0;
}

void RepaintList(HWND hDlg) {
    InvalidateRect(GetDlgItem(hDlg, kList), nullptr, TRUE);
}

// A preset with wFixed set is closed to everybody, administrators too. Of the others, a per-user
// preset can be edited by its user and a public one only by an administrator. A null item gives
// false, so a true result also proves p is not null.
bool Editable(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const EASYSETITEM* p) {
    (void)hDlg;
    if (!p || p->Header.wFixed)
        return false;
    return p->bPerUser || MayAdminister(pSheet);
}

void UpDownRules(HWND hDlg) {
    const INT n = Count(hDlg);
    const BOOL bUp = s_nSelected > 0;
    // With three entries, selection 0 gives only Down, 1 gives both and 2 only Up. With -1 both
    // are off, which is why the lower bound is tested here as well.
    const BOOL bDown = s_nSelected >= 0 && s_nSelected + 1 < n;
    for (auto [nId, bOn] : {std::pair<INT, BOOL>{kUp, bUp}, std::pair<INT, BOOL>{kDown, bDown}}) {
        HWND h = GetDlgItem(hDlg, nId);
        // A button that is disabled while it has the focus would leave the keyboard without a
        // working control. This happens when Up brings an entry to the top: the button is drawn
        // released and the focus goes to the list before it is disabled.
        if (!bOn && h && GetFocus() == h) {
            SendMessageW(h, BM_SETSTATE, FALSE, 0);
            SetFocus(GetDlgItem(hDlg, kList));
        }
        DlgEnableVisibleItem(hDlg, nId, bOn);
    }
}

// Derives every state from the list, the selected item and the name field, so it can be called
// after any change. s_nSelected has to be up to date first, and the callers run it after
// DoConstraints so that the states set here come last.
void UpdateControls(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    INT nPublic = 0, nUser = 0;
    Scopes(hDlg, &nPublic, &nUser);
    const PEASYSETITEM p = Item(hDlg, s_nSelected);
    const bool bEdit = Editable(hDlg, pSheet, p);
    for (INT nId : {kNameLabel, kName, kIconOn, kCommentLabel, kComment, kDelete, kOption})
        DlgEnableVisibleItem(hDlg, nId, bEdit);
    BOOL bSharing = FALSE;
    // The sharing box moves the preset to the other scope, so the other scope must have room: a
    // per-user preset needs administration rights and a free public place, a public one needs a
    // free per-user place. p can be read because bEdit is true only for an item that is not null.
    if (bEdit)
        bSharing = p->bPerUser ? (MayAdminister(pSheet) && nPublic < EASYSET_MAX_PUBLIC)
                               : nUser < EASYSET_MAX_PERUSER;
    DlgEnableVisibleItem(hDlg, kSharing, bSharing);
    DlgEnableVisibleItem(hDlg, kIcon, bEdit && p->Header.wIconOn);
    // An imported preset always becomes a per-user one, so only the per-user limit counts here.
    // The empty-name test keeps the user on an entry that has lost its name, since import and
    // export both begin with a Commit.
    DlgEnableVisibleItem(hDlg, kImport, !NameEmpty(hDlg) && nUser < EASYSET_MAX_PERUSER);
    DlgEnableVisibleItem(hDlg, kExport, !NameEmpty(hDlg) && p && bEdit);
}

// Writes how many presets can still be added. The display string is copied by hand and never used
// as a format itself, so a stray percent sign in it stays plain text. Without the string the
// control keeps its text.
void ShowRemaining(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const DLGDISPSTR* pTable = GetDispStrTable("Dlg_EditEasySet", 0);
    const WCHAR* pszFormat = nullptr;
    for (const DLGDISPSTR* r = pTable; r && r->szKey[0]; r++)
        if (lstrcmpA(r->szKey, "EditEasy_Num") == 0 && r->szText[0])
            pszFormat = r->szText;
    if (!pszFormat)
        return;
    INT nPublic = 0, nUser = 0;
    Scopes(hDlg, &nPublic, &nUser);
    // Free public places count only for a user who may fill them. If the user cannot administer
    // the printer, the number is the free per-user places alone.
    const INT nLeft =
        (MayAdminister(pSheet) ? EASYSET_MAX_PUBLIC - nPublic : 0) + (EASYSET_MAX_PERUSER - nUser);
    // The text holds one number and nothing else is converted.
    WCHAR szText[128] = {};
    INT o = 0;
    bool bDone = false;
    // Only the first %d is replaced: with 7 places left, "Free: %d" becomes "Free: 7". Stopping at
    // 100 characters leaves room in the 128 for a number written at the last position and for the
    // closing zero.
    for (const WCHAR* s = pszFormat; *s && o < 100; s++) {
        if (!bDone && s[0] == TEXT('%') && s[1] == TEXT('d')) {
            o += wsprintfW(szText + o, TEXT("%d"), nLeft);
            s++;
            bDone = true;
        } else {
            szText[o++] = *s;
        }
    }
    SetDlgItemTextW(hDlg, kRemaining, szText);
}

// Fills the fields from the selected record. Setting the name raises EN_CHANGE, and that handler
// writes the text back into the item at s_nSelected, so s_nSelected must already point to the
// entry being shown; otherwise its name would land in another preset.
void ShowItem(HWND hDlg) {
    const PEASYSETITEM p = Item(hDlg, s_nSelected);
    if (!p)
        return;
    WCHAR szName[32], szComment[256];
    memcpy(szName, p->Header.name, sizeof(szName));
    szName[31] = 0;
    memcpy(szComment, p->Header.comment, sizeof(szComment));
    szComment[255] = 0;
    SetDlgItemTextW(hDlg, kName, szName);
    SetDlgItemTextW(hDlg, kComment, szComment);
    CheckDlgButton(hDlg, kIconOn, p->Header.wIconOn ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(hDlg, kIcon, CB_SETCURSEL,
                        static_cast<WPARAM>(EasySet_IconComboPos(p->Header.wIconNo)), 0);
    // The box means shared, so it is the reverse of bPerUser.
    CheckDlgButton(hDlg, kSharing, p->bPerUser ? BST_UNCHECKED : BST_CHECKED);
}

// The working settings show the selected entry's summary (the preview paints them; the dialog's backup when
// the entry has none) until the dialog ends.
void ShowPreview(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // With no selected entry the working settings are left alone and only the preview control is
    // repainted. WM_DESTROY puts the backup back, whichever way the dialog ends.
    PEASYSETEDITREC r = s_nSelected >= 0 ? Rec(hDlg, s_nSelected) : nullptr;
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    if (r && pDev) {
        if (r->pSummary && r->pSummary->pOemDev)
            memcpy(pDev, r->pSummary->pOemDev, sizeof(OEMDEV));
        else if (pBackup && pBackup != pDev)
            memcpy(pDev, pBackup, sizeof(OEMDEV));
    }
    if (HWND h = GetDlgItem(hDlg, kPreview))
        InvalidateRect(h, nullptr, FALSE);
}

// The rows of the current tab for the selected entry's summary.
void ShowSummary(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    PEASYSETEDITREC r = s_nSelected >= 0 ? Rec(hDlg, s_nSelected) : nullptr;
    HWND hTabs = GetDlgItem(hDlg, kTabs);
    HWND hList = GetDlgItem(hDlg, kSummary);
    if (!hTabs || !hList)
        return;
    // An entry without a summary empties the rows, so those of the entry shown before do not stay
    // on screen.
    if (!r || !r->pSummary) {
        SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
        return;
    }
    const LRESULT nCur = SendMessageW(hTabs, TCM_GETCURSEL, 0, 0);
    // The row group comes from the tab's lParam and not from its position, so the order of the
    // tabs can change without touching this function.
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (nCur < 0 ||
        !SendMessageW(hTabs, TCM_GETITEMW, static_cast<WPARAM>(nCur), reinterpret_cast<LPARAM>(&item)))
        return;
    EasySet_ShowSummaryRows(pSheet, hList, static_cast<INT>(item.lParam), r->pSummary);
}

// Id 0 stands for the dialog itself. A control that does not exist gives an empty rectangle at
// 0,0.
RECT ScreenRect(HWND hDlg, INT nId) {
    RECT rc{};
    if (HWND h = nId ? GetDlgItem(hDlg, nId) : hDlg)
        GetWindowRect(h, &rc);
    return rc;
}

// Collapses the dialog to the row of the summary button when the summary is shown, or shows it again: the
// OK, Cancel and Help buttons move to that row (or below the tab control), the dialog keeps its position
// and width.
void ToggleSummary(HWND hDlg) {
    const RECT d = ScreenRect(hDlg, 0), t = ScreenRect(hDlg, kTabs), sb = ScreenRect(hDlg, kToggle);
    // No flag holds the state; it is read from the geometry. The summary counts as shown while the
    // tab control ends above the dialog's lower edge. A hidden control keeps its rectangle, so the
    // test also works when collapsed, but a change of the heights below must keep it true in both
    // directions.
    const bool bExpanded = t.bottom < d.bottom;
    LONG nTop, nHeight;
    const RECT ok = ScreenRect(hDlg, IDOK);
    const LONG cyButton = ok.bottom - ok.top;
    if (bExpanded) {
        ShowWindow(GetDlgItem(hDlg, kTabs), SW_HIDE);
        ShowWindow(GetDlgItem(hDlg, kSummary), SW_HIDE);
        nTop = sb.top;
        // Example in screen pixels: dialog top 100, toggle button 400 to 423, tabs ending at 640.
        // Collapsed, the height is 423 + 12 - 100 = 335, so the dialog ends at 435, above 640, and
        // the next call expands. With buttons 23 high the buttons then go to 645 and the height
        // becomes 645 + 23 + 12 - 100 = 580.
        nHeight = sb.bottom + 12 - d.top;
    } else {
        ShowWindow(GetDlgItem(hDlg, kTabs), SW_SHOW);
        ShowWindow(GetDlgItem(hDlg, kSummary), SW_SHOW);
        nTop = t.bottom + 5;
        nHeight = t.bottom + 5 + cyButton + 12 - d.top;
    }
    for (INT nId : {IDOK, IDCANCEL, kHelp}) {
        HWND h = GetDlgItem(hDlg, nId);
        if (!h)
            continue;
        const RECT rc = ScreenRect(hDlg, nId);
        // The rectangles are in screen coordinates, while a child window is placed in client
        // coordinates. Only the row changes; each button keeps its horizontal place.
        POINT pt{rc.left, nTop};
        ScreenToClient(hDlg, &pt);
        SetWindowPos(h, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(hDlg, nullptr, 0, 0, d.right - d.left, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const DLGDISPSTR* pTable = GetDispStrTable("Dlg_EditEasySet", 0);
    WCHAR szText[96] = {};
    // The caption names what the next click does: after a collapse it offers to show the settings,
    // after an expansion to hide them.
    if (UiGetDispStringByKey(pTable, bExpanded ? "EditEasy_ShowSetting" : "EditEasy_HideSetting", szText,
                             96) &&
        szText[0])
        SetDlgItemTextW(hDlg, kToggle, szText);
    InvalidateRect(hDlg, nullptr, TRUE);
}

// Another entry with the same scope and name, or an empty name, refuses the name.
bool CheckName(HWND hDlg, LPCPROPSHEETPAGEW pSheet, bool bAsk) {
    WCHAR szName[32] = {};
    GetDlgItemTextW(hDlg, kName, szName, 32);
    bool bOk = szName[0] != 0;
    const PEASYSETITEM pSel = Item(hDlg, s_nSelected);
    for (INT i = 0, n = Count(hDlg); bOk && pSel && i < n; i++) {
        const PEASYSETITEM p = Item(hDlg, i);
        // The entry itself is left out, as it would always match its own name. The same name in
        // the other scope is allowed.
        if (!p || i == s_nSelected || (p->bPerUser != 0) != (pSel->bPerUser != 0))
            continue;
        WCHAR szOther[32];
        EasySet_DisplayName(p, szOther);
        if (lstrcmpW(szOther, szName) == 0) {
            bOk = false;
            // Only a duplicate gives a message; an empty name is refused silently. The loop ends
            // with the first match, so there is one message at most.
            if (bAsk)
                UiMessageBoxMsgStr(hDlg, 1, 4, 161, MB_ICONWARNING, szName, nullptr);
        }
    }
    DispHintControl(hDlg, pSheet, kDialog);
    return bOk;
}

// Writes the fields into the selected record before the selection moves or the presets are stored,
// imported or exported. The comment reaches the record only here, while name, icon and scope are
// also written as they change. True means the caller may go on, which includes having nothing
// selected or an entry the user cannot edit.
bool Commit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    PEASYSETEDITREC r = s_nSelected >= 0 ? Rec(hDlg, s_nSelected) : nullptr;
    if (!r || !r->pItem)
        return true;
    if (!Editable(hDlg, pSheet, r->pItem))
        return true;
    if (!CheckName(hDlg, pSheet, true)) {
        // The list may already show the newly clicked entry, so the selection is put back to the
        // refused one and the focus goes to its name.
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(s_nSelected), 0);
        SetFocus(GetDlgItem(hDlg, kName));
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return false;
    }
    PEASYSETITEM p = r->pItem;
    WCHAR szName[32] = {}, szComment[256] = {};
    GetDlgItemTextW(hDlg, kName, szName, 32);
    GetDlgItemTextW(hDlg, kComment, szComment, 256);
    memcpy(p->Header.name, szName, sizeof(szName));
    memcpy(p->Header.comment, szComment, sizeof(szComment));
    p->Header.wIconOn = Checked(hDlg, kIconOn) ? 1 : 0;
    LRESULT nSel = SendDlgItemMessageW(hDlg, kIcon, CB_GETCURSEL, 0, 0);
    WCHAR sz[16] = {};
    if (nSel < 0)
        nSel = 0;
    // A text of at most 14 characters fits the 16 with its closing zero. If the combo is empty, no
    // text arrives and the icon number becomes 0.
    if (SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXTLEN, static_cast<WPARAM>(nSel), 0) < 15)
        SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXT, static_cast<WPARAM>(nSel),
                            reinterpret_cast<LPARAM>(sz));
    WORD wIcon = 0;
    // Reads the leading digits: "12" gives 1, then 12. The loop stops once the value reaches 1000,
    // so the largest result is 9999 and the WORD cannot overflow.
    for (const WCHAR* c = sz; *c >= '0' && *c <= '9' && wIcon < 1000; c++)
        wIcon = static_cast<WORD>(wIcon * 10 + (*c - '0'));
    p->Header.wIconNo = wIcon;
    // The rewritten item may be another block, so the record takes the returned pointer; on null
    // it keeps the one it has.
    if (PEASYSETITEM pNew = EasySet_RewriteHeader(p))
        r->pItem = pNew;
    return true;
}

void AfterSelection(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    DoConstraints(0, hDlg, s_hTip, kList, -1, 0);
    ShowItem(hDlg);
    UpDownRules(hDlg);
    UpdateControls(hDlg, pSheet);
    ShowPreview(hDlg, pSheet);
    DispHintControl(hDlg, pSheet, kDialog);
    ShowSummary(hDlg, pSheet);
}

void SelChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // Posted messages can come twice for one change, from LBN_SELCHANGE and from the drawing of
    // the list. The second finds the selection equal to s_nSelected and does nothing.
    const INT nNew = static_cast<INT>(SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0));
    if (nNew < 0 || nNew == s_nSelected)
        return;
    // If Commit refuses the name, s_nSelected stays where it was and the refresh below shows the
    // old entry again. With -1, as after a delete, there is nothing to commit and the new entry is
    // taken directly.
    if (s_nSelected < 0 || Commit(hDlg, pSheet))
        s_nSelected = nNew;
    AfterSelection(hDlg, pSheet);
}

// Gives each list entry its own record with a duplicate of the sheet's preset, so edits do not
// touch the sheet before OK. It must run before the first ShowPreview, while the working settings
// are still the sheet's own. On false, entries already added stay in the list and are freed
// through WM_DELETEITEM.
bool FillList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hDlg, kList);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    const EASYSETLIST* pList = EasySet_GetSheetList(pSheet);
    POEMDEV pDev = UiGetPrivDevmode(pSheet);
    bool bOk = true;
    for (PEASYSETITEM p = EasySet_GetHead(pList); p && bOk; p = EasySet_GetNext(p)) {
        auto* r = static_cast<PEASYSETEDITREC>(LocalAlloc(LPTR, sizeof(EASYSETEDITREC)));
        PEASYSETITEM pCopy = r ? EasySet_Duplicate(p) : nullptr;
        if (!pCopy) {
            LocalFree(r);
            bOk = false;
            break;
        }
        r->pItem = pCopy;
        r->bCurrent = p == EasySet_GetSelected(pList) ? 1 : 0;
        if (pDev) {
            memcpy(&r->OemDev, pDev, sizeof(OEMDEV));
            r->pSummary = EasySet_BuildSummary(UiGetPrinterHandle(pSheet), pCopy, &r->OemDev);
        }
        WCHAR szName[32];
        EasySet_DisplayName(pCopy, szName);
        const LRESULT i = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
        // The record is not yet attached to an entry, so WM_DELETEITEM would not reach it and it
        // is freed here.
        if (i < 0) {
            EasySet_FreeItem(pCopy);
            SettingData_Free(r->pSummary);
            LocalFree(r);
            bOk = false;
            break;
        }
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r));
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    return bOk && pList;
}

void Init(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kDialog, "Dlg_EditEasySet", lParam);
    // Cleared before the controls are set up, so that notifications raised meanwhile find no
    // selected entry.
    s_nSelected = -1;
    s_uLastAction = 0;
    // The template is laid out with the summary shown: the dialog opens without it.
    ShowWindow(hDlg, SW_HIDE);
    ToggleSummary(hDlg);
    ShowWindow(hDlg, SW_SHOW);
    EasySet_InitSummaryTabs(GetDlgItem(hDlg, kTabs));
    EasySet_InitSummaryList(GetDlgItem(hDlg, kSummary));
    s_hTip = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    // The limits match the buffers used later: 30 characters of name in 32 and 255 of comment in
    // 256, both with room for the closing zero.
    SendDlgItemMessageW(hDlg, kName, EM_LIMITTEXT, 30, 0);
    SendDlgItemMessageW(hDlg, kComment, EM_LIMITTEXT, 255, 0);
    if (!FillList(hDlg, pSheet)) {
        EndDialog(hDlg, 2);
        return;
    }
    if (EasySet_FillIconCombo(hDlg, kIcon)) {
        SendDlgItemMessageW(hDlg, kIcon, CB_SETCURSEL, 0, 0);
    } else {
        EnableWindow(GetDlgItem(hDlg, kIconOn), FALSE);
        EnableWindow(GetDlgItem(hDlg, kIcon), FALSE);
    }
    INT nFirst = 0;
    for (INT i = 0, n = Count(hDlg); i < n; i++) {
        if (PEASYSETEDITREC r = Rec(hDlg, i); r && r->bCurrent) {
            nFirst = i;
            break;
        }
    }
    // Opens on the entry marked current, on the first one if none is marked, and on none if the
    // list is empty. LB_SETCURSEL sends no LBN_SELCHANGE, so the refresh that SelChange would do
    // is done here step by step.
    s_nSelected = Count(hDlg) > 0 ? nFirst : -1;
    SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(s_nSelected), 0);
    ShowItem(hDlg);
    DoConstraints(0, hDlg, s_hTip, 0, -1, 0);
    UpDownRules(hDlg);
    UpdateControls(hDlg, pSheet);
    ShowRemaining(hDlg, pSheet);
    ShowPreview(hDlg, pSheet);
    DispHintControl(hDlg, pSheet, kDialog);
    EasySet_LoadSummaryCaptions();
    ShowSummary(hDlg, pSheet);
    // Posted so that the focus moves after the dialog has finished opening. WM_INITDIALOG returns
    // FALSE, which keeps the dialog manager from setting a default focus.
    PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kFrame)), TRUE);
}

// Moves the entry by deleting and inserting it again. q counts in the list without the entry: in
// A, B, C, moving B down deletes index 1, leaving A, C, and inserts at 2, giving A, C, B. No
// Commit is needed, as the same record stays selected and the fields keep their text.
void Move(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nBy) {
    const INT p = s_nSelected, q = p + nBy;
    if (p < 0 || q < 0 || q >= Count(hDlg))
        return;
    HWND hList = GetDlgItem(hDlg, kList);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    WCHAR szText[256] = {};
    if (SendMessageW(hList, LB_GETTEXTLEN, static_cast<WPARAM>(p), 0) < 255)
        SendMessageW(hList, LB_GETTEXT, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(szText));
    const LPARAM d = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(p), 0);
    // The record moves with the entry: the deletion frees nothing.
    SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(p), 0);
    SendMessageW(hList, LB_DELETESTRING, static_cast<WPARAM>(p), 0);
    SendMessageW(hList, LB_INSERTSTRING, static_cast<WPARAM>(q), reinterpret_cast<LPARAM>(szText));
    SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(q), d);
    // s_nSelected follows by hand because LB_SETCURSEL sends no notification. A selection message
    // posted by the repaint then finds both equal and ends.
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(q), 0);
    s_nSelected = q;
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    RepaintList(hDlg);
    UpDownRules(hDlg);
    (void)pSheet;
}

void Delete(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (s_nSelected < 0)
        return;
    WCHAR szName[32] = {};
    GetDlgItemTextW(hDlg, kName, szName, 32);
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 300, MB_ICONQUESTION | MB_YESNO, szName, nullptr) != IDYES)
        return;
    const INT nAt = s_nSelected;
    // Deleting the entry sends WM_DELETEITEM, which frees its record at once; no pointer to it may
    // be used below.
    SendDlgItemMessageW(hDlg, kList, LB_DELETESTRING, static_cast<WPARAM>(nAt), 0);
    // Must come before the fields are cleared. The empty name raises EN_CHANGE, which would
    // otherwise blank the preset that has moved up to this index and lock the list. It also makes
    // SelChange skip its Commit.
    s_nSelected = -1;
    SetDlgItemTextW(hDlg, kName, TEXT(""));
    SetDlgItemTextW(hDlg, kComment, TEXT(""));
    DoConstraints(0, hDlg, s_hTip, kList, -1, 0);
    const INT n = Count(hDlg);
    if (n == 0) {
        SetFocus(GetDlgItem(hDlg, IDOK));
    } else {
        SetFocus(GetDlgItem(hDlg, kList));
        // The entry that moved up is selected, or the new last one. Deleting index 2 of three
        // leaves n = 2 and selects 1; deleting index 0 selects 0 again.
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(nAt < n ? nAt : n - 1), 0);
        SelChange(hDlg, pSheet);
    }
    ShowRemaining(hDlg, pSheet);
    UpDownRules(hDlg);
    UpdateControls(hDlg, pSheet);
    ShowPreview(hDlg, pSheet);
    DispHintControl(hDlg, pSheet, kDialog);
    ShowSummary(hDlg, pSheet);
}

void Ok(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (s_nSelected >= 0 && !Commit(hDlg, pSheet))
        return;
    PEASYSETLIST pSheetList = EasySet_GetSheetList(pSheet);
    PEASYSETLIST pNew = EasySet_NewList();
    if (!pSheetList || !pNew)
        return EasySet_FreeList(pNew);
    // Builds the new list from duplicates, since the records and their items stay with the list
    // box and are freed with it when the dialog closes.
    for (INT i = 0, n = Count(hDlg); i < n; i++) {
        PEASYSETEDITREC r = Rec(hDlg, i);
        PEASYSETITEM pCopy = r && r->pItem ? EasySet_Duplicate(r->pItem) : nullptr;
        if (!pCopy)
            continue;
        const INT bDefault = static_cast<INT>(r->pItem->bDefault);
        if (!EasySet_Append(pNew, pCopy, r->pItem->bPerUser)) {
            EasySet_FreeItem(pCopy);
            continue;
        }
        // Written after the append, so the flag from the record stands whatever EasySet_Append
        // does to the copy.
        pCopy->bDefault = static_cast<DWORD>(bDefault);
        // The preset that was current stays the selected one, even if the user has another entry
        // highlighted. If it was deleted, no item is selected here.
        if (r->bCurrent)
            EasySet_SelectItem(pNew, pCopy);
    }
    WCHAR szPrinter[MAX_PATH] = {}, szDriver[MAX_PATH] = {}, szCompany[MAX_PATH] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (hPrinter && hPrinter != INVALID_HANDLE_VALUE) {
        Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
        Cmn_GetDriverName(hPrinter, szDriver, MAX_PATH);
    }
    GetCompanyName(szCompany, MAX_PATH);
    // Public presets only where the user may write them; a store that fails keeps the dialog open.
    const bool bStored = EasySet_StorePerUser(pNew, szCompany, szPrinter, szDriver) &&
                         (!MayAdminister(pSheet) || EasySet_StorePublic(pNew, szPrinter)) &&
                         EasySet_StoreOrder(pNew, szCompany, szPrinter, szDriver);
    if (!bStored) {
        EasySet_FreeList(pNew);
        UiMessageBoxMsg(hDlg, 1, kMsgStoreFailed, 0, MB_ICONWARNING, 0, 0);
        return;
    }
    // The sheet's list takes the presets as shown (its tooltip object stays with it).
    EasySet_ClearList(pSheetList);
    pSheetList->pHead = pNew->pHead;
    pSheetList->pTail = pNew->pTail;
    pSheetList->pSelected = pNew->pSelected;
    // The items now belong to the sheet's list. Without clearing these pointers, freeing the shell
    // would free the presets as well.
    pNew->pHead = pNew->pTail = pNew->pSelected = nullptr;
    EasySet_FreeList(pNew);
    s_nSelected = -1;
    EndDialog(hDlg, 1);
}

INT_PTR Command(HWND hDlg, WPARAM wParam, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    (void)lParam;
    PEASYSETITEM p = Item(hDlg, s_nSelected);
    // EN_UPDATE comes before the edit control shows the new text, so the filter acts before the
    // user sees it; EN_CHANGE then works on the filtered name.
    if (wId == kName && wCode == EN_UPDATE)
        return UiEditFilterChars(hDlg, pSheet, kName, 0, 0, 0, 30), TRUE;
    if (wId == kComment && wCode == EN_UPDATE)
        return UiEditFilterChars(hDlg, pSheet, kComment, 0, 0, 0, 255), TRUE;
    // The name goes into the record with each keystroke, so the repainted list follows the typing.
    // Whether it is a duplicate is checked only at the next Commit.
    if (wId == kName && wCode == EN_CHANGE) {
        if (!p)
            return FALSE;
        WCHAR szName[32] = {};
        GetDlgItemTextW(hDlg, kName, szName, 32);
        if (Editable(hDlg, pSheet, p))
            memcpy(p->Header.name, szName, sizeof(szName));
        DispHintControl(hDlg, pSheet, kDialog);
        const bool bEmpty = szName[0] == 0;
        // While the name is empty, the list, OK, Up and Down are off, so the user cannot leave the
        // entry or store it without a name. They return with the first character typed.
        DlgEnableVisibleItem(hDlg, kList, !bEmpty);
        DlgEnableVisibleItem(hDlg, IDOK, !bEmpty);
        if (bEmpty) {
            DlgEnableVisibleItem(hDlg, kUp, FALSE);
            DlgEnableVisibleItem(hDlg, kDown, FALSE);
        } else {
            UpDownRules(hDlg);
        }
        UpdateControls(hDlg, pSheet);
        RepaintList(hDlg);
        return TRUE;
    }
    if (wId == kIcon && wCode == CBN_SELENDOK) {
        if (p) {
            WCHAR sz[16] = {};
            const LRESULT n = SendDlgItemMessageW(hDlg, kIcon, CB_GETCURSEL, 0, 0);
            if (n >= 0 && SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXTLEN, static_cast<WPARAM>(n), 0) < 15)
                SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXT, static_cast<WPARAM>(n),
                                    reinterpret_cast<LPARAM>(sz));
            // Same reading of the digits as in Commit, done here so that the list can show the new
            // icon at once.
            WORD w = 0;
            for (const WCHAR* c = sz; *c >= '0' && *c <= '9' && w < 1000; c++)
                w = static_cast<WORD>(w * 10 + (*c - '0'));
            p->Header.wIconNo = w;
            RepaintList(hDlg);
        }
        return TRUE;
    }
    if (wId == kList && wCode == LBN_SELCHANGE) {
        PostMessageW(hDlg, kSelChangeMsg, 0, 0);
        return TRUE;
    }
    // Enter and Esc arrive as IDOK and IDCANCEL with code 0, the value of BN_CLICKED, so they pass
    // this test like clicks.
    if (wCode != BN_CLICKED)
        return FALSE;
    switch (wId) {
    case IDOK:
        Ok(hDlg, pSheet);
        return TRUE;
    case IDCANCEL:
        s_nSelected = -1;
        EndDialog(hDlg, 2);
        return TRUE;
    case kHelp:
        UiShowHelp(hDlg, HELP_CONTEXT, 9645);
        return TRUE;
    case kIconOn:
        if (p) {
            p->Header.wIconOn = Checked(hDlg, kIconOn) ? 1 : 0;
            DlgEnableVisibleItem(hDlg, kIcon, p->Header.wIconOn);
            RepaintList(hDlg);
        }
        return TRUE;
    case kSharing:
        if (p) {
            // Only the flag in the record changes; the preset moves to the other store on OK. The
            // other entries' controls depend on both counts, so the limits and the remaining
            // number are worked out again. A name already used in the new scope is found at the
            // next Commit.
            p->bPerUser = Checked(hDlg, kSharing) ? 0 : 1;
            DoConstraints(0, hDlg, s_hTip, kList, -1, 0);
            UpDownRules(hDlg);
            UpdateControls(hDlg, pSheet);
            ShowRemaining(hDlg, pSheet);
            RepaintList(hDlg);
        }
        return TRUE;
    case kUp:
        Move(hDlg, pSheet, -1);
        return TRUE;
    case kDown:
        Move(hDlg, pSheet, 1);
        return TRUE;
    case kDelete:
        Delete(hDlg, pSheet);
        return TRUE;
    case kOption:
        if (p) {
            // Points into the record's own header, so the Option dialog's OK changes the dialog's
            // copy directly, and Cancel in this dialog still drops it.
            EASYSETOPTPARAM param{pSheet, p->Header.byRestoreItem};
            if (DlgBox_EasySetOpt(hDlg, &param) == 1)
                ShowPreview(hDlg, pSheet);
        }
        return TRUE;
    case kToggle:
        ToggleSummary(hDlg);
        return TRUE;
    case kImport:
        EasySet_EditImport(hDlg, pSheet);
        return TRUE;
    case kExport:
        EasySet_EditExport(hDlg, pSheet);
        return TRUE;
    default:
        return FALSE;
    }
}

// A warning with the Edit dialog's title as caption.
void Warn(HWND hDlg, UINT nMessage) {
    WCHAR szTitle[96] = {}, szText[350] = {};
    GetWindowTextW(hDlg, szTitle, 96);
    UiGetMessageText(nMessage, szText, 350);
    MessageBoxW(hDlg, szText, szTitle, MB_ICONWARNING | MB_OK);
}

// The file dialog's record of the Edit dialog.
void FileRecord(HWND hDlg, LPCPROPSHEETPAGEW pSheet, DWORD bImport, PEASYSETFILEDLG r, LPWSTR pszCompany,
                LPWSTR pszPrinter) {
    memset(r, 0, sizeof(*r));
    GetCompanyName(pszCompany, MAX_PATH);
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (hPrinter && hPrinter != INVALID_HANDLE_VALUE)
        Cmn_GetPrinterName(hPrinter, pszPrinter, MAX_PATH);
    r->bImport = bImport;
    r->pszCompany = pszCompany;
    r->pszPrinter = pszPrinter;
    r->hOwner = hDlg;
    r->hEdit = hDlg;
    r->hPrinter = hPrinter;
}

} // namespace

// Looks at per-user entries only, the scope an import is put in. Unlike CheckName it does not
// leave out the selected entry.
INT EasySet_EditHasPerUserName(HWND hEdit, LPCWSTR pszName) {
    if (!hEdit || !pszName)
        return 0;
    for (INT i = 0, n = Count(hEdit); i < n; i++) {
        const PEASYSETITEM p = Item(hEdit, i);
        if (!p || !p->bPerUser)
            continue;
        WCHAR szOther[32];
        EasySet_DisplayName(p, szOther);
        if (lstrcmpW(szOther, pszName) == 0)
            return 1;
    }
    return 0;
}

// Commits the selected entry, asks for a file, and adds the preset as a new selected entry.
// Nothing is stored until OK, so Cancel also drops an import.
void EasySet_EditImport(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (s_nSelected >= 0 && !Commit(hDlg, pSheet))
        return;
    EASYSETFILEDLG rec;
    WCHAR szCompany[MAX_PATH] = {}, szPrinter[MAX_PATH] = {};
    FileRecord(hDlg, pSheet, 1, &rec, szCompany, szPrinter);
    if (!EasySet_FileDialog(&rec))
        return;
    WCHAR szName[32], szComment[256];
    memcpy(szName, rec.szName, sizeof(szName));
    szName[31] = 0;
    memcpy(szComment, rec.szComment, sizeof(szComment));
    szComment[255] = 0;
    PEASYSETITEM pItem = EasySet_CreateFromFile(rec.szPath, szName, szComment);
    auto* r = pItem ? static_cast<PEASYSETEDITREC>(LocalAlloc(LPTR, sizeof(EASYSETEDITREC))) : nullptr;
    LRESULT nAt = -1;
    if (r) {
        pItem->bPerUser = 1;
        r->pItem = pItem;
        // The sheet's own settings: the working ones hold the preview of the selected entry.
        POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
        POEMDEV pDev = pBackup ? pBackup : UiGetPrivDevmode(pSheet);
        if (pDev)
            memcpy(&r->OemDev, pDev, sizeof(OEMDEV));
        r->pSummary = EasySet_BuildSummary(UiGetPrinterHandle(pSheet), pItem, &r->OemDev);
        WCHAR szShown[32];
        EasySet_DisplayName(pItem, szShown);
        nAt = SendDlgItemMessageW(hDlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szShown));
    }
    // Catches each failure in one place: no item, no record, or a list that refused the entry. The
    // list owns nothing yet, so all parts are released here.
    if (nAt < 0) {
        if (r)
            SettingData_Free(r->pSummary);
        LocalFree(r);
        EasySet_FreeItem(pItem);
        Warn(hDlg, kMsgImportFailed);
        return;
    }
    SendDlgItemMessageW(hDlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(nAt), reinterpret_cast<LPARAM>(r));
    SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(nAt), 0);
    // LB_SETCURSEL does not notify the dialog, so the change of selection is run by hand.
    SelChange(hDlg, pSheet);
    ShowRemaining(hDlg, pSheet);
}

void EasySet_EditExport(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (s_nSelected >= 0 && !Commit(hDlg, pSheet))
        return;
    // Taken after Commit, which can replace the item; the exported text then also has the latest
    // edits.
    const PEASYSETITEM p = Item(hDlg, s_nSelected);
    if (!p || !p->pszText)
        return;
    EASYSETFILEDLG rec;
    WCHAR szCompany[MAX_PATH] = {}, szPrinter[MAX_PATH] = {};
    FileRecord(hDlg, pSheet, 0, &rec, szCompany, szPrinter);
    memcpy(rec.szName, p->Header.name, sizeof(rec.szName));
    memcpy(rec.szComment, p->Header.comment, sizeof(rec.szComment));
    // The file holds the preset's text as it is stored; a file that cannot be written offers the dialog
    // again with the path chosen last.
    while (EasySet_FileDialog(&rec)) {
        PSETDOC pDoc = SetFile_ParseBytes(p->pszText, p->Header.dwTextBytes);
        const BOOL bSaved = pDoc && SetFile_Save(pDoc, rec.szPath);
        SetFile_Destroy(pDoc);
        if (bSaved)
            return;
        if (UiHasMessageText(kMsgExportFailed))
            Warn(hDlg, kMsgExportFailed);
    }
}

INT EasySet_EditSelectedIndex(void) {
    return s_nSelected;
}

INT_PTR CALLBACK EasySet_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        Init(hDlg, lParam);
        return FALSE;
    case WM_COMMAND:
        return Command(hDlg, wParam, lParam);
    case kSelChangeMsg:
        SelChange(hDlg, UiGetSheetContext(hDlg));
        return TRUE;
    case WM_NOTIFY: {
        const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && pHdr->idFrom == static_cast<UINT_PTR>(kTabs) && pHdr->code == TCN_SELCHANGE)
            ShowSummary(hDlg, UiGetSheetContext(hDlg));
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* pDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pDraw)
            return FALSE;
        switch (wParam) {
        case kList:
            EasySet_DrawPresetItem(hDlg, pDraw, 0);
            // Catches selection changes that send no LBN_SELCHANGE, such as one made by
            // LB_SETCURSEL. Posting keeps SelChange out of the middle of drawing.
            if ((pDraw->itemState & ODS_SELECTED) && (pDraw->itemAction & ODA_SELECT) &&
                static_cast<INT>(pDraw->itemID) != s_nSelected) {
                PostMessageW(hDlg, kSelChangeMsg, 0, 0);
                s_uLastAction = 0;
            } else {
                s_uLastAction = pDraw->itemAction;
            }
            return TRUE;
        case kIcon:
            EasySet_DrawIconItem(hDlg, pDraw);
            return TRUE;
        case kStopImport:
        case kStopSharing:
            ReqDrawStopInfoIcon(hDlg, static_cast<INT>(wParam), pDraw, UiGetStopIconTable());
            return TRUE;
        case kPreview:
            // Draws from the sheet's working settings, which ShowPreview has filled with those of
            // the selected entry. With none selected the control stays blank.
            if (s_nSelected >= 0)
                View_DrawPaperPreview(pDraw->hDC, &pDraw->rcItem, UiGetSheetContext(hDlg), FALSE);
            return TRUE;
        default:
            return Dlg_DrawHintItem(hDlg, wParam, pDraw);
        }
    }
    case WM_DELETEITEM: {
        const auto* pDel = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        // The one place where records attached to the list are freed, for a single delete as well
        // as for closing the dialog. Item data 0 is skipped, and Move relies on that to keep its
        // record.
        if (wParam == static_cast<WPARAM>(kList) && pDel && pDel->itemData) {
            auto* r = reinterpret_cast<PEASYSETEDITREC>(pDel->itemData);
            EasySet_FreeItem(r->pItem);
            SettingData_Free(r->pSummary);
            LocalFree(r);
        }
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelpTable);
    // Runs on OK and on Cancel alike. The dialog gets this message before its child controls are
    // destroyed, so the WM_DELETEITEM messages for the remaining entries come after it and must
    // not depend on anything released here.
    case WM_DESTROY: {
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
        POEMDEV pDev = UiGetPrivDevmode(pSheet);
        POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
        // Undoes the preview: the working settings become the sheet's own again. When both
        // pointers are the same there is nothing to copy back.
        if (pDev && pBackup && pDev != pBackup)
            memcpy(pDev, pBackup, sizeof(OEMDEV));
        s_nSelected = -1;
        EasySet_FreeSummaryCaptions();
        if (s_hTip && IsWindow(s_hTip))
            DestroyWindow(s_hTip);
        s_hTip = nullptr;
        return FALSE;
    }
    default:
        return FALSE;
    }
}
