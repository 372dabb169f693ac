// The Watermark Setting dialog: the list and its operations, the enable rules, OK, Cancel and Default.
#include "wmdialog.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>
#include <printerkey.h>
#include <wmstore.h>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uimytabchild.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../presets/easysethooks.h"
#include "../presets/wmsheetlists.h"
#include "../startup/uniglobals.h"
#include "../view/viewwmark.h"
#include "../pages/pagepattern.h"
#include "../framework/uicliptest.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uieditrules.h"
#include "wmeditor.h"

namespace {

// Edits the sheet's watermarks on a working copy. Each row of list 1681 owns a heap-allocated
// WMLISTITEM, while the record being edited lives in the devmode's WmkInfo and wWmkListPos names
// the row it belongs to. Leaving a row validates the controls into WmkInfo, stores that in the
// row's entry and then loads the newly selected row; the constraint engine may undo the step. OK
// writes the rows back to the sheet's public, user and order lists, and WM_DESTROY frees the
// entries. List texts, entries, WmkInfo and wWmkListPos must be kept in step, because a selected
// row that differs from wWmkListPos is taken as a user selection when it is drawn.
constexpr INT kList = 1681;
// Context help: control, topic (-1 none); ends with 0, 0.
const DWORD kHelp[] = {1693, static_cast<DWORD>(-1),
                       1450, 5250,
                       1681, 5250,
                       1679, 5250,
                       1680, 5250,
                       1682, 5110,
                       1677, 5110,
                       1683, 5120,
                       1678, 5120,
                       1602, 5260,
                       1684, 5270,
                       1439, 5190,
                       1696, 5190,
                       1698, 5190,
                       1699, 5190,
                       1440, 5190,
                       1697, 5190,
                       1701, 5190,
                       1700, 5190,
                       1441, 5200,
                       1442, 5210,
                       1443, 5210,
                       1444, 5210,
                       1445, 5210,
                       1446, 5220,
                       1447, 5220,
                       1448, 5220,
                       1449, 5220,
                       1342, 5230,
                       1383, 5160,
                       1344, 5160,
                       1346, 5160,
                       1384, 5160,
                       1685, 5130,
                       1350, 5130,
                       1686, 5150,
                       1352, 5150,
                       1687, 5170,
                       1351, 5170,
                       1688, 5140,
                       1689, 5140,
                       1349, 5140,
                       1690, 5140,
                       1691, 5180,
                       1692, 5180,
                       1385, 5280,
                       1451, 5280,
                       1694, 5280,
                       1675, 5280,
                       1695, 5280,
                       1581, 5240,
                       1056, 5030,
                       1054, 5040,
                       1234, 5050,
                       1069, static_cast<DWORD>(-1),
                       1032, 9510,
                       0,    0};
// Set only while a new entry is being added: the load takes an entry whose name is still empty.
bool s_bAdding = false;

// Controls switched as one block by Wm_UpdateEnableState. It also holds 1581, 1684, 1056, 1054,
// 1234 and 1032, which have rules of their own there, so the order of the steps in that function
// matters.
const INT kEditor[] = {1682, 1677, 1683, 1678, 1684, 1685, 1350, 1686, 1352, 1687, 1351, 1385,
                       1451, 1694, 1675, 1695, 1688, 1689, 1349, 1690, 1691, 1692, 1581, 1056,
                       1054, 1234, 1696, 1698, 1699, 1697, 1700, 1701, 1441, 1442, 1443, 1444,
                       1445, 1446, 1447, 1448, 1449, 1342, 1383, 1344, 1346, 1384, 1032};
// Controls disabled when the document settings may not be modified. Unlike kEditor it includes the
// list itself, the move buttons 1679 and 1680, and 1602.
const INT kReadOnly[] = {1450, 1681, 1679, 1680, 1682, 1677, 1683, 1678, 1602, 1684, 1685, 1350, 1686,
                         1352, 1687, 1351, 1675, 1688, 1689, 1349, 1690, 1383, 1344, 1346, 1384, 1691,
                         1692, 1696, 1698, 1699, 1697, 1700, 1701, 1441, 1442, 1443, 1444, 1445, 1446,
                         1447, 1448, 1449, 1342, 1385, 1694, 1695, 1581, 1056, 1054, 1234, 1032};

// Null until OnInitDialog has stored the page in DWLP_USER, so messages that arrive before
// WM_INITDIALOG find no sheet.
LPCPROPSHEETPAGEW Sheet(HWND hDlg) {
    return GetWindowLongPtrW(hDlg, DWLP_USER) ? UiGetSheetContext(hDlg) : nullptr;
}
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}
// The kind of the current entry: 1 public, 2 private, 0 when there is no sheet work or after
// Destroy has reset it.
INT Kind(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return w ? SheetWork_Read<INT>(w, SHEETWORK_WM_CURLISTKIND) : 0;
}
void SetKind(LPCPROPSHEETPAGEW pSheet, INT n) {
    if (PSHEETWORK w = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(w, SHEETWORK_WM_CURLISTKIND, n);
}
HWND List(HWND hDlg) {
    return GetDlgItem(hDlg, kList);
}
INT Rows(HWND hDlg) {
    const LRESULT n = SendMessageW(List(hDlg), LB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<INT>(n) : 0;
}
// Gives null for a row out of range and also for a row whose item data is 0, so callers must test
// the result. The row keeps ownership of the entry.
PWMLISTITEM Entry(HWND hDlg, INT nRow) {
    if (nRow < 0 || nRow >= Rows(hDlg))
        return nullptr;
    const LRESULT d = SendMessageW(List(hDlg), LB_GETITEMDATA, static_cast<WPARAM>(nRow), 0);
    return d == LB_ERR ? nullptr : reinterpret_cast<PWMLISTITEM>(d);
}
INT Selected(HWND hDlg) {
    const LRESULT n = SendMessageW(List(hDlg), LB_GETCURSEL, 0, 0);
    return n == LB_ERR ? -1 : static_cast<INT>(n);
}
WMINFO Current(POEMDEV p) {
    WMINFO wm;
    memcpy(&wm, &p->WmkInfo, sizeof(wm));
    return wm;
}
void SetCurrent(POEMDEV p, const WMINFO& wm) {
    memcpy(&p->WmkInfo, &wm, sizeof(wm));
}

// The record a new entry, Default and an empty list start from.
WMINFO EmptyWatermark() {
    WMINFO wm;
    memset(&wm, 0, sizeof(wm));
    WCHAR szFace[32] = {};
    // The face name is copied as a full, zero-padded 32-character buffer. The key stays empty from
    // the memset, so the enable rules treat such a record as one without a key.
    lstrcpynW(szFace, TEXT("Arial"), 32);
    memcpy(wm.szFontName, szFace, sizeof(szFace));
    wm.nStyle = 1;
    wm.wSize = 72;
    // As a COLORREF, with red in the low byte, this is pure red.
    wm.crColor = 0x000000FFu;
    wm.wFrame = 1;
    wm.bBkGrnd = 1;
    return wm;
}

// Administration rights alone are not enough: a sheet opened by an application on a connection
// printer is refused as well. A printer whose name can't be read counts as not administrable.
bool MayAdminister(LPCPROPSHEETPAGEW pSheet) {
    HANDLE h = UiGetPrinterHandle(pSheet);
    WCHAR szName[PRINTERKEY_NAME_CHARS] = {};
    if (!Cmn_GetPrinterName(h, szName, PRINTERKEY_NAME_CHARS) || !UiCanAdministerPrinter(szName))
        return false;
    return !(UiIsApplicationSheet(pSheet) && IsConnectionPrinter(h));
}

INT Constraints(HWND hDlg, INT nCtrl) {
    const INT n = DoConstraints(0, hDlg, nullptr, static_cast<WORD>(nCtrl), -1, 0);
    return n;
}
// With these two results the callers take their step back, restoring the kept list position or the
// kept sharing kind.
bool Undone(INT n) {
    return n == 100 || n == 101;
}

// Copies WmkInfo to the controls, the opposite direction of ValidateFields. Setting the text of
// 1677 can raise EN_CHANGE and so run OnRename on the selected row, so the selection must already
// be the row WmkInfo belongs to.
void ShowFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const WMINFO wm = Current(p);
    // The zeroed buffer is longer than either field, so a field filled to its last character still
    // ends in a null. It is cleared again between the two copies for the same reason.
    WCHAR sz[130] = {};
    memcpy(sz, wm.szWmkTitle, sizeof(wm.szWmkTitle));
    SetDlgItemTextW(hDlg, 1677, sz);
    memset(sz, 0, sizeof(sz));
    memcpy(sz, wm.szWmkStr, sizeof(wm.szWmkStr));
    SetDlgItemTextW(hDlg, 1678, sz);
    Wm_ShowEditorFields(hDlg, pSheet);
    CheckDlgButton(hDlg, 1056, wm.bBkGrnd ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1054, wm.bFstPg ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1234, wm.bMultiStamp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1581, Kind(pSheet) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void Preview(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Wm_PreviewRecord(hDlg, pSheet);
}

void EnableItem(HWND hDlg, INT nId, bool bOn) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h)
        return;
    // A disabled window that keeps the focus would leave the keyboard dead, so the focus moves on
    // first: to the previous control for 1680, to the next one for all others.
    if (!bOn && GetFocus() == h)
        PostMessageW(hDlg, WM_NEXTDLGCTL, nId == 1680 ? 1 : 0, FALSE);
    DlgEnableVisibleWindow(h, bOn ? TRUE : FALSE);
}

} // namespace

// Applies the enable rules from broad to narrow: the editor block on, the single controls, the
// block off again if the entry may not be edited, and last the read-only set. Later steps override
// earlier ones, so their order carries the result.
void Wm_UpdateEnableState(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const INT P = Wm_CountPublicInList(hDlg), U = Wm_CountPrivateInList(hDlg);
    const bool A = MayAdminister(pSheet), C = Kind(pSheet) == 1;
    // A public entry with a key is held fixed: it can be neither made private nor deleted.
    const bool K = C && p->WmkInfo.szKey[0] != 0;
    const bool bAny = P + U > 0;
    // A private entry is editable by anyone; a public one needs administration rights. With no
    // rows nothing is editable.
    const bool E = (C ? A : true) && bAny;
    // Must come before the rules for 1581 and 1684, which are in this block and would otherwise be
    // switched on again.
    if (E)
        for (INT nId : kEditor)
            EnableItem(hDlg, nId, true);
    // The limit tested is that of the kind the entry would change to. With 30 public and 5 private
    // rows, a private row can't be made public, but a public row without a key can be made
    // private.
    EnableItem(hDlg, 1581, A && (C ? U < 20 && !K : P < 30) && bAny);
    // Agrees with OnNew, which falls back to a private entry when the public ones are full. An
    // administrator with 30 public and 19 private rows can still add one; at 30 and 20 the button
    // goes off.
    EnableItem(hDlg, 1602, A ? (P < 30 || U < 20) : U < 20);
    EnableItem(hDlg, 1684, (C ? A && !K : true) && bAny);
    EnableItem(hDlg, 1679, p->wWmkListPos >= 1);
    // The position counts from 0, so with three rows position 2 gives 3 < 3 and the last row can't
    // move down.
    EnableItem(hDlg, 1680, p->wWmkListPos + 1 < P + U);
    for (INT nId : {1056, 1054, 1234, 1032})
        EnableItem(hDlg, nId, bAny);
    // Runs after the single rules so that it wins: for a public row without administration rights,
    // the loop above has just enabled 1056, 1054, 1234 and 1032.
    if (!E)
        for (INT nId : kEditor)
            EnableItem(hDlg, nId, false);
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kReadOnly)
            EnableItem(hDlg, nId, false);
}

namespace {

void UpdateEnableState(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Wm_UpdateEnableState(hDlg, pSheet);
}

// The order list decides the rows; each order record is then matched by key against the public or
// the user array to find its data. LB_RESETCONTENT does not free entries, so this expects a list
// that owns none yet, as in OnInitDialog.
void BuildList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = List(hDlg);
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    for (INT i = 0; i < l.nOrder; i++) {
        WCHAR szName[33] = {};
        memcpy(szName, l.pOrder[i].szName, sizeof(l.pOrder[i].szName));
        const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
        auto* e = static_cast<PWMLISTITEM>(LocalAlloc(LPTR, sizeof(WMLISTITEM)));
        // Covers LB_ERR and LB_ERRSPACE, both negative, as well as a failed allocation. LocalFree
        // accepts null, so one path serves both cases.
        if (n < 0 || !e) {
            LocalFree(e);
            continue;
        }
        e->dwPublic = l.pOrder[i].bPublic ? 1 : 0;
        const WMINFO* pFrom = e->dwPublic ? l.pPublic : l.pUser;
        const INT c = e->dwPublic ? l.nPublic : l.nUser;
        // If no record matches, the entry keeps its zeroed Info, and LoadCurrentEntry later
        // declines it because its title is empty.
        for (INT k = 0; pFrom && k < c; k++)
            if (Udc_IsSameWmKey(&l.pOrder[i], &pFrom[k])) {
                memcpy(&e->Info, &pFrom[k], sizeof(WMINFO));
                break;
            }
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(e));
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// Makes the row at wWmkListPos current: its record goes to WmkInfo, its kind to the sheet work,
// and the list selection follows. The controls are not refilled; callers that need that call
// ShowFields.
void LoadCurrentEntry(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const INT nRows = Rows(hDlg);
    if (p && nRows > 0) {
        // The stored position can lie beyond the present list: position 5 with three rows becomes
        // 0. As this alters the devmode, the change is reported and the settings are marked
        // untitled.
        if (p->wWmkListPos >= nRows) {
            p->wWmkListPos = 0;
            SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
            EasySet_MarkUntitled(hDlg, p);
        }
        if (PWMLISTITEM e = Entry(hDlg, p->wWmkListPos)) {
            const WMINFO wm = Current(p);
            // A nameless record is normally one BuildList found no data for, and it must not
            // overwrite WmkInfo. A new entry is nameless too, which is why s_bAdding lets it
            // through.
            if (memcmp(&e->Info, &wm, sizeof(wm)) != 0 && (s_bAdding || e->Info.szWmkTitle[0] != 0))
                SetCurrent(p, e->Info);
            SetKind(pSheet, e->dwPublic ? 1 : 2);
        }
        // The selection equals wWmkListPos here, so the redraw it causes does not post
        // WM_WMSELECT.
        SendMessageW(List(hDlg), LB_SETCURSEL, p->wWmkListPos, 0);
    }
    UpdateEnableState(hDlg, pSheet);
}

} // namespace

// The name check: not empty, and no other row holds the same name as it is stored (its first 31
// characters), so that two names alike in their stored form are never both kept.
BOOL Wm_ReadName(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    WCHAR szText[62] = {};
    GetDlgItemTextW(hDlg, 1677, szText, 62);
    if (szText[0] == 0) {
        UiMessageBoxMsg(hDlg, 1, 3, 140, MB_ICONWARNING, 0, 0);
        return FALSE;
    }
    // Keeps 31 characters and the terminator. Where the edit allows 60 characters, two names that
    // differ only from the 32nd on count as the same.
    WCHAR szStored[32] = {};
    lstrcpynW(szStored, szText, 32);
    const INT nRows = Rows(hDlg);
    for (INT i = 0; i < nRows; i++) {
        // The row being edited already shows this name through OnRename and would clash with
        // itself.
        if (i == p->wWmkListPos)
            continue;
        PWMLISTITEM e = Entry(hDlg, i);
        WCHAR szOther[62] = {};
        SendMessageW(List(hDlg), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szOther));
        szOther[31] = 0;
        // The comparison is case-sensitive, so "Draft" and "DRAFT" may stand side by side.
        if (e && lstrcmpW(szOther, szStored) == 0) {
            UiMessageBoxMsgStr(hDlg, 1, 4, 180, MB_ICONWARNING, szText, nullptr);
            return FALSE;
        }
    }
    // Written only after all checks have passed, so a refused name leaves the title in WmkInfo as
    // it was.
    memcpy(p->WmkInfo.szWmkTitle, szStored, sizeof(szStored));
    return TRUE;
}

namespace {

BOOL ReadName(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    return Wm_ReadName(hDlg, pSheet);
}

// Moves the controls into WmkInfo, field by field. Each part is stored as soon as it passes, so a
// failure further down leaves the earlier fields already changed; the entry itself is written by
// CommitCurrentEntry.
BOOL ValidateFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    if (!ReadName(hDlg, pSheet)) {
        DlgSetFocusItem(hDlg, 1677);
        return FALSE;
    }
    WCHAR szText[130] = {};
    GetDlgItemTextW(hDlg, 1678, szText, 129);
    if (szText[0] == 0) {
        UiMessageBoxMsg(hDlg, 1, 3, 141, MB_ICONWARNING, 0, 0);
        DlgSetFocusItem(hDlg, 1678);
        return FALSE;
    }
    // The whole field is copied from a zeroed buffer, which also wipes the tail of a longer
    // earlier text.
    memcpy(p->WmkInfo.szWmkStr, szText, sizeof(p->WmkInfo.szWmkStr));
    if (!Wm_ValidateEditorFields(hDlg, pSheet))
        return FALSE;
    p->WmkInfo.bBkGrnd = IsDlgButtonChecked(hDlg, 1056) == BST_CHECKED;
    p->WmkInfo.bFstPg = IsDlgButtonChecked(hDlg, 1054) == BST_CHECKED;
    p->WmkInfo.bMultiStamp = IsDlgButtonChecked(hDlg, 1234) == BST_CHECKED;
    return TRUE;
}

// Deals with two rows at once: wWmkListPos is the row being left, whose data is in the controls,
// and nSel is the row now selected. With position 1 and a click on row 3, row 1 receives the
// edited record, row 3 is loaded into WmkInfo and the position becomes 3. If both are the same
// row, it is simply stored and loaded back.
BOOL CommitCurrentEntry(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    // An empty list has nothing to validate, so New and OK can go on.
    if (Rows(hDlg) == 0)
        return TRUE;
    const INT nSel = Selected(hDlg);
    if (!p || nSel < 0)
        return FALSE;
    if (!ReadName(hDlg, pSheet)) {
        DlgSetFocusItem(hDlg, 1677);
        return FALSE;
    }
    // A first store, with the checked name and the kind, before the other fields are validated. If
    // one of those fails, the callers that reload the row get this state back.
    if (PWMLISTITEM e = Entry(hDlg, p->wWmkListPos)) {
        e->Info = Current(p);
        e->dwPublic = Kind(pSheet) == 1 ? 1 : 0;
    }
    if (!ValidateFields(hDlg, pSheet))
        return FALSE;
    // The second store picks up the text, the editor fields and the check boxes that
    // ValidateFields has just written.
    if (PWMLISTITEM e = Entry(hDlg, p->wWmkListPos))
        e->Info = Current(p);
    if (PWMLISTITEM e = Entry(hDlg, nSel)) {
        SetCurrent(p, e->Info);
        SetKind(pSheet, e->dwPublic ? 1 : 2);
    }
    // Moved last, since the stores above still need the old position to find the row being left.
    p->wWmkListPos = static_cast<WORD>(nSel);
    return TRUE;
}

// Runs on WM_WMSELECT, posted by DrawRow, and once from OnInitDialog. If the commit fails,
// wWmkListPos is unchanged and LoadCurrentEntry puts the selection back on the row with the
// rejected field.
void OnSelectionChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const WORD wKept = p->wWmkListPos;
    if (!CommitCurrentEntry(hDlg, pSheet)) {
        LoadCurrentEntry(hDlg, pSheet);
        return;
    }
    // The old row was already committed, so restoring the position and reloading brings back its
    // record along with the selection.
    if (Undone(Constraints(hDlg, kList))) {
        p->wWmkListPos = wKept;
        LoadCurrentEntry(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    Preview(hDlg, pSheet);
    ShowFields(hDlg, pSheet);
    UpdateEnableState(hDlg, pSheet);
}

void OnNew(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const WORD wKept = p->wWmkListPos;
    if (!CommitCurrentEntry(hDlg, pSheet)) {
        LoadCurrentEntry(hDlg, pSheet);
        return;
    }
    // Undoing the selection step does not cancel New; the entry is still added below.
    if (Undone(Constraints(hDlg, kList))) {
        p->wWmkListPos = wKept;
        LoadCurrentEntry(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    auto* e = static_cast<PWMLISTITEM>(LocalAlloc(LPTR, sizeof(WMLISTITEM)));
    if (!e)
        return;
    // The new entry has no title yet, and without this flag LoadCurrentEntry would leave the
    // previous record in WmkInfo. Each exit from here on clears it.
    s_bAdding = true;
    // An administrator gets a public entry while there are fewer than 30, otherwise a private one;
    // anyone else gets a private one.
    e->dwPublic = MayAdminister(pSheet) && Wm_CountPublicInList(hDlg) < 30 ? 1 : 0;
    e->Info = EmptyWatermark();
    const LRESULT n = SendMessageW(List(hDlg), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("")));
    if (n < 0) {
        LocalFree(e);
        s_bAdding = false;
        return;
    }
    SendMessageW(List(hDlg), LB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(e));
    // Set before LB_SETCURSEL: otherwise drawing the new row would look like a user selection, and
    // the commit that follows would complain about its empty name.
    p->wWmkListPos = static_cast<WORD>(n);
    SendMessageW(List(hDlg), LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    LoadCurrentEntry(hDlg, pSheet);
    Preview(hDlg, pSheet);
    ShowFields(hDlg, pSheet);
    UpdateEnableState(hDlg, pSheet);
    // With TRUE the first parameter is the window to focus. Posting it lets the current handling
    // finish before the focus moves to the name field.
    PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, 1677)), TRUE);
    Constraints(hDlg, kList);
    s_bAdding = false;
}

void OnDelete(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const INT nSel = Selected(hDlg);
    if (!p || nSel < 0)
        return;
    WCHAR szName[62] = {};
    SendMessageW(List(hDlg), LB_GETTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(szName));
    // Only an explicit Yes deletes; No, a closed box or a box that could not be shown keep the row.
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 320, MB_ICONQUESTION | MB_YESNO, szName, nullptr) != IDYES)
        return;
    // Deleting the string does not free the entry, so its memory is released first.
    if (PWMLISTITEM e = Entry(hDlg, nSel))
        LocalFree(e);
    SendMessageW(List(hDlg), LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
    const INT nRows = Rows(hDlg);
    if (nRows == 0) {
        p->wWmkListPos = 0;
        // With no row left, WmkInfo must not go on holding the deleted watermark.
        SetCurrent(p, EmptyWatermark());
    } else {
        // The row below moves up into the deleted index; after deleting the last one, the row
        // before it is taken. Of four rows, deleting index 1 stays at 1 and deleting index 3 goes
        // to 2.
        p->wWmkListPos = static_cast<WORD>(nSel < nRows ? nSel : nRows - 1);
        if (PWMLISTITEM e = Entry(hDlg, p->wWmkListPos)) {
            // Loaded directly, not through CommitCurrentEntry, which would write the deleted row's
            // fields into its neighbour.
            SetCurrent(p, e->Info);
            SetKind(pSheet, e->dwPublic ? 1 : 2);
        }
        LoadCurrentEntry(hDlg, pSheet);
    }
    Preview(hDlg, pSheet);
    ShowFields(hDlg, pSheet);
    Constraints(hDlg, 0);
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    UpdateEnableState(hDlg, pSheet);
    Constraints(hDlg, kList);
    // The delete button may have been disabled with the last row or by the kind of the new one;
    // the list then takes the focus.
    HWND hFocus = GetFocus();
    if (!hFocus || !IsWindowEnabled(hFocus))
        SetFocus(List(hDlg));
}

// Moves the selected row by one place, -1 up and 1 down. The entry pointer travels with the text,
// so the entry has one owner and WmkInfo needs no reload.
void OnMove(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nStep) {
    POEMDEV p = Dev(pSheet);
    const INT nSel = Selected(hDlg), nTo = nSel + nStep;
    if (!p || nSel < 0 || nTo < 0 || nTo >= Rows(hDlg))
        return;
    HWND hList = List(hDlg);
    WCHAR szName[62] = {};
    SendMessageW(hList, LB_GETTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(szName));
    const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
    // The target index fits both directions after the deletion. Moving B down in A, B, C leaves A,
    // C, and inserting at 2 gives A, C, B; moving it up inserts at 0 and gives B, A, C.
    SendMessageW(hList, LB_INSERTSTRING, static_cast<WPARAM>(nTo), reinterpret_cast<LPARAM>(szName));
    SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(nTo), data);
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(nTo), 0);
    // Must be set before redrawing is switched on again, or DrawRow would see a selected row other
    // than the current one and post a selection change.
    p->wWmkListPos = static_cast<WORD>(nTo);
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    UpdateEnableState(hDlg, pSheet);
}

// Changes both the sheet's kind and the entry's flag before asking the constraint engine, so that
// it judges the new state. If it undoes the step, kind, flag and check box all go back together.
void OnSharing(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PWMLISTITEM e = p ? Entry(hDlg, p->wWmkListPos) : nullptr;
    const INT nKept = Kind(pSheet);
    const DWORD dwKept = e ? e->dwPublic : 0;
    const bool bOn = IsDlgButtonChecked(hDlg, 1581) == BST_CHECKED;
    SetKind(pSheet, bOn ? 1 : 2);
    if (e)
        e->dwPublic = bOn ? 1 : 0;
    if (Undone(Constraints(hDlg, 1581))) {
        SetKind(pSheet, nKept);
        if (e)
            e->dwPublic = dwKept;
        CheckDlgButton(hDlg, 1581, nKept == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    // The row's icon depends on dwPublic, and the list box does not know that it changed.
    InvalidateRect(List(hDlg), nullptr, FALSE);
    UpdateEnableState(hDlg, pSheet);
}

// Shows the typed name in the list as the user types. A list box can't replace an item's text, so
// the row is deleted and inserted at the same index with its entry pointer. The title in the
// record changes later, in Wm_ReadName.
void OnRename(HWND hDlg) {
    const INT nSel = Selected(hDlg);
    if (nSel < 0)
        return;
    WCHAR szText[62] = {}, szRow[62] = {};
    GetDlgItemTextW(hDlg, 1677, szText, 62);
    SendMessageW(List(hDlg), LB_GETTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(szRow));
    // Stops the work when ShowFields sets the same name that the row already shows.
    if (lstrcmpW(szText, szRow) == 0)
        return;
    HWND hList = List(hDlg);
    const LRESULT data = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0);
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hList, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
    SendMessageW(hList, LB_INSERTSTRING, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(szText));
    SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(nSel), data);
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

void OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // A refusal here, in the size check or in the commit returns before EndDialog, so the dialog
    // stays open and the sheet's lists are not written.
    if (!UiEditValidate(hDlg, pSheet, 1678, 0, 0, 0, UiGetSheetHostFlag(pSheet) ? 60 : 30))
        return;
    if (!Wm_FitSizeToResolutions(hDlg, pSheet))
        return;
    const WORD wKept = p->wWmkListPos;
    if (!CommitCurrentEntry(hDlg, pSheet))
        return;
    // An undone step reloads the kept row but does not stop OK: the rows are still stored below.
    if (Undone(Constraints(hDlg, kList))) {
        p->wWmkListPos = wKept;
        LoadCurrentEntry(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    const WMSHEETLISTS l = Wm_GetSheetLists(pSheet);
    if (l.pPublic && l.pUser && l.pOrder) {
        // An empty list stores empty lists: what the user deleted stays deleted.
        INT nPub = 0, nUser = 0, nOrder = 0;
        const INT nRows = Rows(hDlg);
        // Splits the rows into two arrays by kind while the order list keeps the mixed sequence.
        // Public A, private B, public C give the public list A, C, the user list B and the order
        // A, B, C.
        for (INT i = 0; i < nRows; i++) {
            PWMLISTITEM e = Entry(hDlg, i);
            if (!e)
                continue;
            // A row beyond its array's capacity is skipped entirely, so the order list gets no
            // reference to a record that was not stored.
            if (e->dwPublic ? nPub >= static_cast<INT>(WM_PUBLIC_MAX)
                            : nUser >= static_cast<INT>(WM_USER_MAX))
                continue;
            if (e->dwPublic)
                l.pPublic[nPub++] = e->Info;
            else
                l.pUser[nUser++] = e->Info;
            if (nOrder < static_cast<INT>(WM_ORDER_MAX)) {
                CHAR szKey[33] = {};
                // The 33rd character stays zero, so a key that fills all 32 places is still
                // terminated.
                memcpy(szKey, e->Info.szKey, 32);
                WCHAR szTitle[33] = {};
                memcpy(szTitle, e->Info.szWmkTitle, sizeof(e->Info.szWmkTitle));
                Udc_SetWmOrderKey(&l.pOrder[nOrder++], szKey, szTitle, e->dwPublic != 0);
            }
        }
        Wm_SetSheetCounts(pSheet, nPub, nUser, nOrder);
    }
    // EndDialog only marks the dialog for closing; the rest of this handler still runs, and the
    // entries are freed later at WM_DESTROY.
    EndDialog(hDlg, 1);
    if (CMNDCDATA* pCmn = const_cast<CMNDCDATA*>(GetCmnDcData())) {
        pCmn->nCstMsgValue1 = 0;
        pCmn->nCstMsgValue2 = 0;
    }
}

// Resets the current watermark but keeps the name and text now in the controls. Only WmkInfo
// changes; the row's entry receives the result at the next commit, so LoadCurrentEntry must not
// run here, as it would bring the old record back.
void OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    DlgEnsureFocus(hDlg, 1032);
    WMINFO wm = EmptyWatermark();
    WCHAR szName[32] = {}, szText[129] = {};
    GetDlgItemTextW(hDlg, 1677, szName, 32);
    GetDlgItemTextW(hDlg, 1678, szText, 129);
    memcpy(wm.szWmkTitle, szName, sizeof(szName));
    memcpy(wm.szWmkStr, szText, sizeof(szText));
    CHAR szKey[33] = {};
    memcpy(szKey, p->WmkInfo.szKey, 32);
    // A public entry with a key goes back to its built-in record if one has that key, name and
    // text included. The table ends at the first empty title.
    if (Kind(pSheet) == 1 && szKey[0] != 0) {
        const WMINFO* pBuiltIn = Wm_GetBuiltInTable();
        for (UINT i = 0; pBuiltIn[i].szWmkTitle[0] != 0; i++)
            if (lstrcmpiA(pBuiltIn[i].szKey, szKey) == 0) {
                wm = pBuiltIn[i];
                break;
            }
    }
    SetCurrent(p, wm);
    Constraints(hDlg, 0);
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    Preview(hDlg, pSheet);
    ShowFields(hDlg, pSheet);
    UpdateEnableState(hDlg, pSheet);
}

void OnInitDialog(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // Comes first, because Sheet, and so each later message, finds the page through this value.
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pSheet));
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), WM_DIALOG_ID,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_Watermark", 0));
    CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    Constraints(hDlg, 0);
    DispHintControl(hDlg, pSheet, WM_DIALOG_ID);
    POEMDEV p = Dev(pSheet);
    // Taken after the first constraint pass but before the steps below write WmkInfo, so the
    // backup holds the settings as they stood on opening.
    if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet))
        memcpy(pBackup, p, sizeof(OEMDEV));
    Wm_KeepColorAsCustom(pSheet);
    // Without any entries, the editor starts from the defaults and not from a record left in the
    // devmode.
    if (Wm_GetSheetLists(pSheet).nOrder == 0)
        SetCurrent(p, EmptyWatermark());
    Preview(hDlg, pSheet);
    if (PSHEETWORK w = UiGetSheetWork(pSheet))
        SheetWork_Write<DWORD>(w, SHEETWORK_WM_DRAWACTION, 0);
    for (INT nId : {1385, 1451, 1694, 1695, 1675})
        DlgShowItem(hDlg, nId, FALSE);
    SendDlgItemMessageW(hDlg, 1677, EM_LIMITTEXT, UiGetSheetHostFlag(pSheet) ? 60 : 30, 0);
    // Order matters: the rows must exist before LoadCurrentEntry can pick one, and ShowFields can
    // show the right values only after that.
    BuildList(hDlg, pSheet);
    Wm_SetupEditor(hDlg, pSheet);
    LoadCurrentEntry(hDlg, pSheet);
    ShowFields(hDlg, pSheet);
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kReadOnly)
            EnableItem(hDlg, nId, false);
    // Runs the normal selection path once for the opening row. Here the selected and current rows
    // are the same, so the row is validated and stored back into itself.
    OnSelectionChange(hDlg, pSheet);
    Constraints(hDlg, kList);
    Wm_StartFontTips(hDlg, pSheet);
}

// Draws one list row, with an icon for its kind and the name, and also serves as the place where a
// selection change is noticed.
void DrawRow(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    // An item of -1 means the list is empty; a pure focus change needs no new row contents.
    if (pItem->itemID == static_cast<UINT>(-1) || pItem->itemAction == ODA_FOCUS) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    const PWMLISTITEM e = reinterpret_cast<PWMLISTITEM>(pItem->itemData);
    DlgFillItemBackground(pItem, 0);
    const INT b = LOWORD(GetDialogBaseUnits());
    // The icon is 16 pixels high and centred in the row: a row of 20 pixels puts it 2 below the
    // top. Half an average character width is left before and after it.
    const INT x = pItem->rcItem.left + b / 2,
              y = pItem->rcItem.top + (pItem->rcItem.bottom - pItem->rcItem.top - 16) / 2;
    Dlg_DrawMaskedIcon(pItem->hDC, 482, 483, e && e->dwPublic == 1 ? 0 : 1, x, y);
    WCHAR szText[62] = {};
    SendMessageW(pItem->hwndItem, LB_GETTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
    // Selected is tested before disabled, so a selected row in a disabled list uses the highlight
    // text colour.
    const INT nColor = (pItem->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                       : (pItem->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                           : COLOR_WINDOWTEXT;
    const COLORREF crOld = SetTextColor(pItem->hDC, GetSysColor(nColor));
    const INT nMode = SetBkMode(pItem->hDC, TRANSPARENT);
    RECT rc = pItem->rcItem;
    rc.left = x + 16 + b / 2;
    DrawTextW(pItem->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The DC belongs to the list box and must be handed back with its mode and colour as they
    // were.
    SetBkMode(pItem->hDC, nMode);
    SetTextColor(pItem->hDC, crOld);
    // Another row became selected: the dialog takes it as the selection change.
    POEMDEV p = Dev(pSheet);
    PSHEETWORK w = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!p || !w)
        return;
    // Posted, not handled here, because the change can show message boxes and alter the list while
    // it is still drawing. Code that moves the selection itself avoids this by setting wWmkListPos
    // before the row is drawn.
    if ((pItem->itemAction & ODA_SELECT) && (pItem->itemState & ODS_SELECTED) &&
        static_cast<INT>(pItem->itemID) != p->wWmkListPos) {
        PostMessageW(hDlg, WM_WMSELECT, 0, 0);
        SheetWork_Write<DWORD>(w, SHEETWORK_WM_DRAWACTION, 0);
    } else {
        SheetWork_Write<DWORD>(w, SHEETWORK_WM_DRAWACTION, pItem->itemAction);
    }
}

// Works at WM_DESTROY because child windows still exist when their parent receives it, so the rows
// can be read.
void Destroy(HWND hDlg) {
    const INT nRows = Rows(hDlg);
    for (INT i = 0; i < nRows; i++)
        if (PWMLISTITEM e = Entry(hDlg, i)) {
            LocalFree(e);
            // Cleared so that Entry gives null for this row from now on and not a freed pointer.
            SendMessageW(List(hDlg), LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
        }
    if (LPCPROPSHEETPAGEW pSheet = Sheet(hDlg)) {
        UiComboSubclassEnd(pSheet, hDlg);
        SetKind(pSheet, 0);
    }
}

} // namespace

// Lets code outside the dialog read the current entry's kind: 1 public, 2 private, and 0 once the
// dialog has been destroyed.
INT Wm_GetSharingMode(LPCPROPSHEETPAGEW pSheet) {
    return Kind(pSheet);
}

INT_PTR CALLBACK Dlg_WatermarkSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (MyTabDeviceHook(WM_DIALOG_ID, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    // DWLP_USER is still unset at WM_INITDIALOG, so the page comes from lParam. Messages sent even
    // earlier, such as WM_MEASUREITEM, run with a null sheet.
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : Sheet(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg, pSheet);
        // FALSE keeps the dialog manager from setting the default focus itself.
        return FALSE;
    case WM_WMSELECT:
        if (pSheet)
            OnSelectionChange(hDlg, pSheet);
        return TRUE;
    case WM_MEASUREITEM:
        if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))
            if (m->CtlID == 1351 || m->CtlID == 1352 || m->CtlID == 1692)
                m->itemHeight = 16;
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (pItem->CtlID == kList) {
            DrawRow(hDlg, pSheet, pItem);
            return TRUE;
        }
        if (pItem->CtlID == 2547 || pItem->CtlID == 2217 || pItem->CtlID == 2218 || pItem->CtlID == 2219 ||
            pItem->CtlID == 2368) {
            ReqDrawStopInfoIcon(hDlg, static_cast<INT>(pItem->CtlID), pItem, UiGetStopIconTable());
            return TRUE;
        }
        return Wm_OnEditorDrawItem(hDlg, pSheet, pItem);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        return pSheet && Wm_OnEditorScroll(hDlg, pSheet, uMsg, lParam);
    case WM_NOTIFY:
        return Wm_OnEditorNotify(hDlg, lParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_COMMAND:
        if (!pSheet)
            return FALSE;
        // The editor's controls get each command first; what it does not take goes to the list and
        // button handlers below.
        if (Wm_OnEditorCommand(hDlg, pSheet, wParam))
            return TRUE;
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOk(hDlg, pSheet);
            return TRUE;
        case IDCANCEL:
            return Cp_CancelDialog(hDlg, pSheet);
        // The Help button's standard ID, IDHELP. If the clip test is enabled it runs that instead
        // of showing help.
        case 9:
            if (const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet)))
                Wm_ClipTest(hDlg, dwMode);
            else
                UiShowHelp(hDlg, HELP_CONTEXT, 5000);
            return TRUE;
        case 1032:
            OnDefault(hDlg, pSheet);
            return TRUE;
        case 1602:
            OnNew(hDlg, pSheet);
            return TRUE;
        case 1684:
            OnDelete(hDlg, pSheet);
            return TRUE;
        case 1679:
            OnMove(hDlg, pSheet, -1);
            return TRUE;
        case 1680:
            OnMove(hDlg, pSheet, 1);
            return TRUE;
        case 1581:
            OnSharing(hDlg, pSheet);
            return TRUE;
        case 1677:
            // Other notifications of the name field, such as focus changes, leave the row alone.
            if (HIWORD(wParam) == EN_CHANGE)
                OnRename(hDlg);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        Destroy(hDlg);
        return FALSE;
    default:
        return FALSE;
    }
}

// Runs the dialog modally with the sheet marked as having a sub-dialog open, and clears the mark
// once it closes. The result is 1 after OK.
INT_PTR DlgBox_Watermark(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR n = MyDialogBox(GetDlgResInst(), hPage, WM_DIALOG_ID, Dlg_WatermarkSettingProc,
                                  reinterpret_cast<LPARAM>(pSheet));
    UiSetSubDlgOpen(pSheet, 0);
    return n;
}
