// Overlay Form file Management: the dialog over the sheet's driver form list.
#include "ovlmanagedlg.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uiident.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../quality/profilemgr.h"
#include "../quality/qualitypage.h"
#include "../startup/uniglobals.h"
#include "lvdraw.h"
#include "ovldrvforms.h"
#include "ovlsection.h"
#include "ovlsheet.h"

namespace {

// Control ids on the dialog template. kHelp repeats them as plain numbers, so a change here has to
// be made there too.
constexpr INT kAvail = 1563;
constexpr INT kAddSel = 1564;
constexpr INT kAddAll = 1565;
constexpr INT kRemove = 1566;
constexpr INT kDriver = 1568;
constexpr INT kNew = 1569;
constexpr INT kFileLabel = 1571;
constexpr INT kFile = 1572;
constexpr INT kNameLabel = 1573;
constexpr INT kName = 1574;
constexpr INT kLocationLabel = 1617;
constexpr INT kLocationStop = 1643;
constexpr INT kLocation = 1619;
constexpr INT kFileChars = OVLDRV_FILENAME_BYTES - 1; // 40
constexpr INT kNameChars = OVLDRV_OVLNAME_BYTES - 1;  // 63
constexpr INT kHelpTopic = 4190;

// The dialog's state (one at a time: it is modal).
struct MGRSTATE {
    // Also passed to Dlg_RunHook, which sees the dialog's first message. DlgBox_ManageOvlForm
    // therefore sets it before the dialog is created.
    INT nTemplate = 127;
    HWND hToolWnd = nullptr;
    // Set once, in OnInit after DoConstraints has run. While it is false UpdateEnable keeps the
    // location label and combo disabled, whatever row is selected.
    bool bLocationEditable = true;
    // OnInit overwrites the working value with the driver's default, so Cancel needs this copy to
    // put the earlier one back.
    LONG nKeptSrcType = 0; // the working settings' location of new entries when the dialog opened
};
MGRSTATE s_mgr;

// The sheet that OnInit stored in DWLP_USER. It is null for messages that arrive before
// WM_INITDIALOG, so the dialog procedure tests it before running commands.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// ---- Locations --------------------------------------------------------------------------------------------

void LocationText(LONG nId, LPWSTR psz, INT cch) {
    if (!Ovl_GetFormLocationText(nId, psz, cch))
        psz[0] = 0;
}
INT LocationRows(HWND hDlg) {
    HWND h = GetDlgItem(hDlg, kLocation);
    return h ? static_cast<INT>(SendMessageW(h, CB_GETCOUNT, 0, 0)) : 0;
}
// Looks the row up by the id in its item data, not by position. If no row has the id, nSel stays
// -1 and CB_SETCURSEL clears the selection. Selecting by message raises no CBN_SELENDOK, so
// LocationChosen does not run and no entry is changed.
void SelectLocation(HWND hDlg, LONG nId) {
    HWND h = GetDlgItem(hDlg, kLocation);
    if (!h)
        return;
    LRESULT nSel = -1;
    for (LRESULT i = 0, n = SendMessageW(h, CB_GETCOUNT, 0, 0); i < n && nSel < 0; i++)
        if (static_cast<LONG>(SendMessageW(h, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == nId)
            nSel = i;
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}
void FillLocations(HWND hDlg) {
    HWND h = GetDlgItem(hDlg, kLocation);
    if (!h)
        return;
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    // Index -1 sets the height of the closed combo's selection field, index 0 that of the rows in
    // the drop-down list.
    SendMessageW(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 16);
    SendMessageW(h, CB_SETITEMHEIGHT, 0, 16);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // The option table has no count: an entry with an empty key ends it. Without the driver's data
    // the loop does not run and the combo stays empty, which also leaves it disabled in
    // UpdateEnable.
    for (const CMNDCLONGOPTION* p = pCmn ? pCmn->pOvlFormLocation : nullptr; p && p->head.szKey[0]; p++) {
        // One character longer than the field and zeroed, so a name that fills the whole field
        // still ends in a NUL after the memcpy.
        WCHAR sz[ARRAYSIZE(p->szDispName) + 1] = {};
        memcpy(sz, p->szDispName, sizeof(p->szDispName));
        // The id is attached at the index CB_ADDSTRING returns, which stays right even if the
        // combo sorts its rows.
        const LRESULT i = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        if (i >= 0)
            SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(i), p->head.nId);
    }
}
LONG OvlSrcType(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    return p ? p->dwOvlSrcType : 0;
}

// ---- List-view rows ---------------------------------------------------------------------------------------

HWND List(HWND hDlg, INT nId) {
    return GetDlgItem(hDlg, nId);
}
INT Count(HWND hDlg, INT nId) {
    return DlgGetListViewCount(hDlg, nId);
}
INT Selected(HWND hDlg, INT nId) {
    return DlgGetListViewSel(hDlg, nId);
}
// The row's own copy, made by Append and not a node of the sheet's list. The pointer dies with the
// row, so copy the entry before deleting it. Callers pass Selected's -1 straight in and test the
// result for null.
POVLDRVFORM Entry(HWND hDlg, INT nId, INT i) {
    return reinterpret_cast<POVLDRVFORM>(DlgGetListViewData(hDlg, nId, i));
}
void Text(HWND hDlg, INT nId, INT i, INT nCol, LPWSTR psz, INT cch) {
    DlgGetListViewText(hDlg, nId, i, nCol, psz, cch);
}
void SetText(HWND hDlg, INT nId, INT i, INT nCol, LPCWSTR psz) {
    DlgSetListViewText(hDlg, nId, i, nCol, psz);
}
void ClearSelection(HWND hDlg, INT nId) {
    DlgClearListViewSel(hDlg, nId);
}
void Select(HWND hDlg, INT nId, INT i) {
    if (i >= 0)
        DlgSelectListViewRow(hDlg, nId, i);
}

// Appends a copy of the entry (owned by the row: freed at LVN_DELETEITEM) with its three texts.
INT Append(HWND hDlg, INT nId, const OVLDRVFORM& e) {
    HWND h = List(hDlg, nId);
    if (!h)
        return -1;
    // The unique_ptr holds the copy until the list view has accepted the row, so a failed insert
    // frees it on return.
    auto pCopy = std::make_unique<OVLDRVFORM>(e);
    // The copy is not part of any list, so the neighbours of the source entry must not be
    // reachable through it.
    pCopy->pPrev = pCopy->pNext = nullptr;
    WCHAR szFile[OVLDRV_FILENAME_BYTES] = {}, szName[OVLDRV_OVLNAME_BYTES] = {}, szLoc[64] = {};
    if (MultiByteToWideChar(CP_ACP, 0, e.szFileName, -1, szFile, OVLDRV_FILENAME_BYTES) == 0)
        szFile[0] = 0;
    if (MultiByteToWideChar(CP_ACP, 0, e.szOvlName, -1, szName, OVLDRV_OVLNAME_BYTES) == 0)
        szName[0] = 0;
    szFile[OVLDRV_FILENAME_BYTES - 1] = 0;
    szName[OVLDRV_OVLNAME_BYTES - 1] = 0;
    LocationText(e.nLocation, szLoc, 64);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count(hDlg, nId);
    item.pszText = szFile;
    item.lParam = reinterpret_cast<LPARAM>(pCopy.get());
    const INT i = static_cast<INT>(SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (i < 0)
        return -1;
    // From here the row owns the copy, and the LVN_DELETEITEM handler deletes it. Releasing before
    // the insert succeeded would leak it.
    pCopy.release();
    // LVM_INSERTITEMW takes only column 0, so the other two texts can be set only once the row
    // exists.
    SetText(hDlg, nId, i, 1, szName);
    SetText(hDlg, nId, i, 2, szLoc);
    return i;
}

INT StringWidth(HWND hList, LPCWSTR psz) {
    HDC hdc = GetDC(hList);
    if (!hdc)
        return 0;
    HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(hdc, psz, lstrlenW(psz), &size);
    // The list's font belongs to the control, and the DC has to get its old font back before it is
    // released.
    SelectObject(hdc, hOld);
    ReleaseDC(hList, hdc);
    // and the cell's padding on both sides
    return size.cx + 12;
}
INT HeaderMargin(HWND hList) {
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
    return hHeader ? static_cast<INT>(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
}

// Column 0: the widest file name + the margin + 16 (the icon), column 1: the widest overlay name + the
// margin, each at least 50; column 2 keeps its width.
void FitColumns(HWND hDlg, INT nId) {
    HWND h = List(hDlg, nId);
    if (!h)
        return;
    const INT nMargin = HeaderMargin(h);
    for (INT c = 0; c < 2; c++) {
        INT cx = 0;
        for (INT i = 0, n = Count(hDlg, nId); i < n; i++) {
            // Sized for the overlay name, the longer of the two fields, so it serves both columns.
            WCHAR sz[OVLDRV_OVLNAME_BYTES + 1];
            Text(hDlg, nId, i, c, sz, ARRAYSIZE(sz));
            const INT w = StringWidth(h, sz);
            cx = w > cx ? w : cx;
        }
        // Example for column 0 with a margin of 6: a widest name of 100 pixels measures 112 with
        // padding, giving 112 + 6 + 16 = 134. A header text of 60 needs 72 + 12 = 84, so 134 wins.
        // With no rows the sum is only 22 and the header's 84 is used.
        cx += nMargin + (c == 0 ? 16 : 0);
        // never narrower than its header's text
        WCHAR szHeader[96] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = szHeader;
        col.cchTextMax = 96;
        SendMessageW(h, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        const INT cxHeader = StringWidth(h, szHeader) + 2 * nMargin;
        cx = cx > cxHeader ? cx : cxHeader;
        SendMessageW(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), cx < 50 ? 50 : cx);
    }
}

void InsertColumns(HWND hDlg, INT nId) {
    HWND h = List(hDlg, nId);
    if (!h)
        return;
    // Single selection is what lets the rest of the dialog treat "the selected row" as one index.
    // Selecting a new row also deselects the previous one.
    SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | LVS_REPORT | LVS_SINGLESEL);
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
    // Without HDS_BUTTONS the header items do not behave like push buttons; there is no sorting
    // behind them.
    if (hHeader)
        SetWindowLongPtrW(hHeader, GWL_STYLE,
                          GetWindowLongPtrW(hHeader, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    const INT nMargin = HeaderMargin(h);
    for (UINT c = 0; c < 3; c++) {
        WCHAR sz[96] = {};
        if (LPCWSTR psz = GetOvlFormColumnTitle(c))
            lstrcpynW(sz, psz, 96);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = sz;
        col.iSubItem = static_cast<INT>(c);
        col.cx = StringWidth(h, sz) + 2 * nMargin;
        // The location column keeps its width: wide enough for every location's name.
        const CMNDCDATA* pCmn = c == 2 ? GetCmnDcData() : nullptr;
        // Starts from the title's width and takes the widest location name. With a margin of 6, a
        // title of 40 pixels gives 52 + 12 = 64 and a name of 90 gives 102 + 12 = 114, so the
        // column becomes 114. FitColumns later leaves this column alone.
        for (const CMNDCLONGOPTION* p = pCmn ? pCmn->pOvlFormLocation : nullptr; p && p->head.szKey[0]; p++) {
            WCHAR szLoc[ARRAYSIZE(p->szDispName) + 1] = {};
            memcpy(szLoc, p->szDispName, sizeof(p->szDispName));
            const INT cx = StringWidth(h, szLoc) + 2 * nMargin;
            col.cx = cx > col.cx ? cx : col.cx;
        }
        SendMessageW(h, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
}

// Splits the sheet's list by its flags: reported by the printer but not registered goes to the
// available list, registered goes to the driver list. An entry with neither flag gets no row, and
// so is also absent from the list Rebuild makes on OK. From here on the commands work on the rows'
// copies, not on the sheet's list.
void FillLists(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    for (INT nId : {kAvail, kDriver})
        if (HWND h = List(hDlg, nId)) {
            SendMessageW(h, WM_SETREDRAW, FALSE, 0);
            // Each deleted row sends LVN_DELETEITEM, which frees its copy.
            SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
        }
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(Ovl_GetSheetDrvList(pSheet)); p; p = p->pNext) {
        if (p->bDevice && !p->bRegistered)
            Append(hDlg, kAvail, *p);
        else if (p->bRegistered)
            Append(hDlg, kDriver, *p);
    }
    // No row is selected yet, so the EN_CHANGE this raises finds no entry in EditChanged and
    // alters nothing.
    SetDlgItemTextW(hDlg, kFile, TEXT(""));
    SetDlgItemTextW(hDlg, kName, TEXT(""));
    for (INT nId : {kAvail, kDriver})
        if (HWND h = List(hDlg, nId)) {
            FitColumns(hDlg, nId);
            SendMessageW(h, WM_SETREDRAW, TRUE, 0);
            // Nothing was painted while redraw was off, so the whole list has to be painted once
            // now.
            InvalidateRect(h, nullptr, TRUE);
        }
}

// ---- Enabling and the entry check -------------------------------------------------------------------------

void UpdateEnable(HWND hDlg) {
    const INT nSel = Selected(hDlg, kDriver);
    const POVLDRVFORM pSel = Entry(hDlg, kDriver, nSel);
    // The file name and location of a form reported by the printer are fixed. Only its overlay
    // name can be edited, while a row made with New allows all three.
    const bool bHandMade = pSel && !pSel->bDevice;
    DlgEnableVisibleItem(hDlg, kAddSel, Selected(hDlg, kAvail) >= 0);
    DlgEnableVisibleItem(hDlg, kAddAll, Count(hDlg, kAvail) > 0);
    DlgEnableVisibleItem(hDlg, kRemove, nSel >= 0);
    DlgEnableVisibleItem(hDlg, kNew, TRUE);
    DlgEnableVisibleItem(hDlg, kFileLabel, bHandMade);
    DlgEnableVisibleItem(hDlg, kFile, bHandMade);
    DlgEnableVisibleItem(hDlg, kNameLabel, nSel >= 0);
    DlgEnableVisibleItem(hDlg, kName, nSel >= 0);
    // With fewer than two locations there is nothing to choose, so the combo stays disabled.
    const bool bLoc = s_mgr.bLocationEditable && LocationRows(hDlg) >= 2 && bHandMade;
    DlgEnableVisibleItem(hDlg, kLocationLabel, bLoc);
    DlgEnableVisibleItem(hDlg, kLocation, bLoc);
}

// Whether a row of the list other than nSkip has the file name and location text (both ignoring case).
bool Taken(HWND hDlg, INT nId, INT nSkip, LPCWSTR pszFile, LPCWSTR pszLoc) {
    for (INT i = 0, n = Count(hDlg, nId); i < n; i++) {
        if (i == nSkip)
            continue;
        WCHAR szFile[OVLDRV_FILENAME_BYTES + 1], szLoc[64];
        Text(hDlg, nId, i, 0, szFile, ARRAYSIZE(szFile));
        Text(hDlg, nId, i, 2, szLoc, ARRAYSIZE(szLoc));
        if (lstrcmpiW(szFile, pszFile) == 0 && lstrcmpiW(szLoc, pszLoc) == 0)
            return true;
    }
    return false;
}

// Checks the selected driver row; with none selected there is nothing to reject. The file name
// must not be empty and must not occur with the same location in either list. "form1.prn" and
// "FORM1.PRN" clash in one location but may both exist in two different ones.
bool EntryValid(HWND hDlg) {
    const INT nSel = Selected(hDlg, kDriver);
    if (nSel < 0)
        return true;
    WCHAR szFile[OVLDRV_FILENAME_BYTES + 1] = {}, szLoc[64];
    GetDlgItemTextW(hDlg, kFile, szFile, ARRAYSIZE(szFile));
    Text(hDlg, kDriver, nSel, 2, szLoc, ARRAYSIZE(szLoc));
    // The row being edited is skipped in its own list, or it would clash with itself. No row of
    // the available list is the edited one, hence -1.
    if (szFile[0] == 0 || Taken(hDlg, kDriver, nSel, szFile, szLoc) || Taken(hDlg, kAvail, -1, szFile, szLoc))
        return false;
    // The 8.3 form of the name is demanded only when the model's setting is 2.
    return GetCmnDcFeatures().nPrinterOverlay_FileName != 2 || UiIsValid83Name(szFile) != 0;
}

// While the selected entry is invalid, both lists, the four buttons and OK are disabled, which
// holds the user on that row. The edit fields and Cancel are not in the set, so the entry can be
// corrected or the dialog abandoned.
void Validate(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const bool bValid = EntryValid(hDlg);
    for (INT nId : {kAddSel, kAddAll, kRemove, kNew, static_cast<INT>(IDOK), kAvail, kDriver})
        DlgEnableVisibleItem(hDlg, nId, bValid);
    // The loop has just enabled every button. UpdateEnable then disables those that do not fit the
    // present selection, so it has to come second.
    if (bValid)
        UpdateEnable(hDlg);
    DispHintControl(hDlg, pSheet, 2517);
}

// ---- Commands ---------------------------------------------------------------------------------------------

void FocusAfterRemoval(HWND hDlg, INT nId, INT nRemoved) {
    const INT n = Count(hDlg, nId);
    if (n == 0) {
        SetFocus(GetDlgItem(hDlg, IDOK));
        return;
    }
    SetFocus(List(hDlg, nId));
    Select(hDlg, nId, nRemoved < n ? nRemoved : n - 1);
}

// Moves row i of the available list to the end of the registered list, selected.
void MoveToDriver(HWND hDlg, INT i) {
    const POVLDRVFORM p = Entry(hDlg, kAvail, i);
    if (!p)
        return;
    // Copied first because LVM_DELETEITEM frees the entry p points to.
    OVLDRVFORM e = *p;
    e.bRegistered = 1;
    SendMessageW(List(hDlg, kAvail), LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    Select(hDlg, kDriver, Append(hDlg, kDriver, e));
}

void AddSel(HWND hDlg) {
    ClearSelection(hDlg, kDriver);
    const INT nSel = Selected(hDlg, kAvail);
    if (nSel < 0)
        return;
    MoveToDriver(hDlg, nSel);
    FitColumns(hDlg, kDriver);
    FocusAfterRemoval(hDlg, kAvail, nSel);
    UpdateEnable(hDlg);
}

void AddAll(HWND hDlg) {
    SendMessageW(List(hDlg, kAvail), WM_SETREDRAW, FALSE, 0);
    SendMessageW(List(hDlg, kDriver), WM_SETREDRAW, FALSE, 0);
    ClearSelection(hDlg, kDriver);
    // MoveToDriver returns without deleting when row 0 has no entry. Testing for the entry here
    // keeps the loop from running forever in that case.
    while (Count(hDlg, kAvail) > 0 && Entry(hDlg, kAvail, 0))
        MoveToDriver(hDlg, 0);
    FitColumns(hDlg, kDriver);
    SendMessageW(List(hDlg, kAvail), WM_SETREDRAW, TRUE, 0);
    SendMessageW(List(hDlg, kDriver), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hDlg, nullptr, TRUE);
    UpdateEnable(hDlg);
}

// A form that came from the printer returns to the available list with its edited overlay name;
// one made by hand is gone when its row is deleted. The sheet's own list is unchanged until OK.
void Remove(HWND hDlg) {
    ClearSelection(hDlg, kAvail);
    const INT nSel = Selected(hDlg, kDriver);
    const POVLDRVFORM p = Entry(hDlg, kDriver, nSel);
    if (!p)
        return;
    WCHAR szFile[OVLDRV_FILENAME_BYTES + 1] = {}, szName[OVLDRV_OVLNAME_BYTES + 1] = {};
    GetDlgItemTextW(hDlg, kFile, szFile, ARRAYSIZE(szFile));
    GetDlgItemTextW(hDlg, kName, szName, ARRAYSIZE(szName));
    // Only a plain Yes removes: No, a closed box or one that could not be shown keeps the entry.
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 310, MB_YESNO | MB_ICONQUESTION, szFile, szName) != IDYES)
        return;
    // The copy outlives the row, whose own entry is freed by the next call.
    OVLDRVFORM e = *p;
    SendMessageW(List(hDlg, kDriver), LVM_DELETEITEM, static_cast<WPARAM>(nSel), 0);
    // Done after the row is deleted: clearing a field raises EN_CHANGE, and EditChanged would
    // otherwise write the empty text into the selected entry.
    SetDlgItemTextW(hDlg, kFile, TEXT(""));
    SetDlgItemTextW(hDlg, kName, TEXT(""));
    if (e.bDevice && List(hDlg, kAvail)) {
        // The printer still holds it: it is offered again.
        e.bRegistered = 0;
        Select(hDlg, kAvail, Append(hDlg, kAvail, e));
        FitColumns(hDlg, kAvail);
    }
    FocusAfterRemoval(hDlg, kDriver, nSel);
    UpdateEnable(hDlg);
}

// Adds an empty registered row at the current default location and selects it, which loads the
// fields and enables them. An empty file name is not valid, so Validate blocks the lists and OK
// until a name has been typed.
void New(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    ClearSelection(hDlg, kAvail);
    OVLDRVFORM e{};
    e.bRegistered = 1;
    e.nLocation = OvlSrcType(pSheet);
    SelectLocation(hDlg, e.nLocation);
    Select(hDlg, kDriver, Append(hDlg, kDriver, e));
    SetDlgItemTextW(hDlg, kFile, TEXT(""));
    SetDlgItemTextW(hDlg, kName, TEXT(""));
    Validate(hDlg, pSheet);
    SetFocus(GetDlgItem(hDlg, kFile));
    DispHintControl(hDlg, pSheet, 2517);
}

// Writes one field through to the selected row: its visible column and the ANSI field of its
// entry. Rebuild later reads the entry, while Taken compares the visible texts, so both must be
// kept in step. Without a selected row nothing is stored.
void EditChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    ClearSelection(hDlg, kAvail);
    const INT nSel = Selected(hDlg, kDriver);
    const POVLDRVFORM p = Entry(hDlg, kDriver, nSel);
    if (!p)
        return;
    const bool bFile = nId == kFile;
    const INT cch = bFile ? kFileChars : kNameChars;
    WCHAR sz[OVLDRV_OVLNAME_BYTES + 1] = {};
    // The count includes the NUL, so at most 40 characters of a file name or 63 of an overlay name
    // are read.
    GetDlgItemTextW(hDlg, nId, sz, cch + 1);
    SetText(hDlg, kDriver, nSel, bFile ? 0 : 1, sz);
    LPSTR pszField = bFile ? p->szFileName : p->szOvlName;
    const INT cb = bFile ? OVLDRV_FILENAME_BYTES : OVLDRV_OVLNAME_BYTES;
    // Clearing the whole field first supplies the terminating NUL for both copies below.
    memset(pszField, 0, static_cast<size_t>(cb));
    // At most the field's bytes and a NUL; a text that does not fit whole is cut at a character.
    CHAR szAnsi[4 * (OVLDRV_OVLNAME_BYTES + 1)] = {};
    if (WideCharToMultiByte(CP_ACP, 0, sz, -1, szAnsi, sizeof(szAnsi), nullptr, nullptr) == 0)
        szAnsi[0] = 0;
    szAnsi[sizeof(szAnsi) - 1] = 0;
    // Converts character by character so that a double-byte character is never split. For a file
    // name cb is 41: one single-byte and 24 double-byte characters need 49 bytes. The loop reaches
    // n = 39, the next character would make 41, which exceeds 40, and it stops with 39 bytes and
    // the NUL.
    if (static_cast<INT>(strlen(szAnsi)) >= cb) {
        INT n = 0;
        for (INT i = 0; sz[i] && n < cb - 1; i++) {
            CHAR mb[8] = {};
            const INT k = WideCharToMultiByte(CP_ACP, 0, &sz[i], 1, mb, sizeof(mb), nullptr, nullptr);
            if (k <= 0 || n + k > cb - 1)
                break;
            memcpy(pszField + n, mb, static_cast<size_t>(k));
            n += k;
        }
    } else {
        memcpy(pszField, szAnsi, strlen(szAnsi));
    }
    Validate(hDlg, pSheet);
}

// Changes the row's text and the entry's id together: Taken compares the text, Rebuild stores the
// id. The entry is then validated again, since the same file name may already exist at the new
// location.
void LocationChosen(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    ClearSelection(hDlg, kAvail);
    LONG nId = 0;
    WCHAR szLoc[64] = {};
    const LRESULT n = SendDlgItemMessageW(hDlg, kLocation, CB_GETCURSEL, 0, 0);
    if (n >= 0) {
        nId = static_cast<LONG>(
            SendDlgItemMessageW(hDlg, kLocation, CB_GETITEMDATA, static_cast<WPARAM>(n), 0));
        LocationText(nId, szLoc, 64);
    }
    const INT nSel = Selected(hDlg, kDriver);
    const POVLDRVFORM p = Entry(hDlg, kDriver, nSel);
    if (!p)
        return;
    SetText(hDlg, kDriver, nSel, 2, szLoc);
    p->nLocation = nId;
    Validate(hDlg, pSheet);
}

// Loads the fields from row i, which must already be the selected one. Setting a single-line
// edit's text raises EN_CHANGE, and EditChanged writes the field back to the selected row; here
// that is the text just read from it. Each call handles only its own field, so the old overlay
// name still showing is not stored.
void DriverSelected(HWND hDlg, INT i) {
    WCHAR sz[OVLDRV_OVLNAME_BYTES + 1];
    Text(hDlg, kDriver, i, 0, sz, ARRAYSIZE(sz));
    SetDlgItemTextW(hDlg, kFile, sz);
    Text(hDlg, kDriver, i, 1, sz, ARRAYSIZE(sz));
    SetDlgItemTextW(hDlg, kName, sz);
    if (LocationRows(hDlg) > 0)
        if (const POVLDRVFORM p = Entry(hDlg, kDriver, i))
            SelectLocation(hDlg, p->nLocation);
    UpdateEnable(hDlg);
}

// OK: the list becomes the rows of both lists (the available ones are purged again when the dialog goes).
void Rebuild(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POVLDRVFORMLIST pList = Ovl_GetSheetDrvList(pSheet);
    if (!pList)
        return;
    while (POVLDRVFORM p = Ovl_GetDrvFormListHead(pList))
        if (!Ovl_RemoveDrvForm(pList, p))
            break;
    for (INT nId : {kAvail, kDriver})
        for (INT i = 0, n = Count(hDlg, nId); i < n; i++) {
            const POVLDRVFORM pRow = Entry(hDlg, nId, i);
            if (!pRow)
                continue;
            // Adding takes only the file name and location, so the overlay name and both flags are
            // copied separately. A form that cannot be added is skipped and the remaining rows
            // still go in.
            if (POVLDRVFORM p = Ovl_AddDrvForm(pList, pRow->szFileName, pRow->nLocation)) {
                memcpy(p->szOvlName, pRow->szOvlName, sizeof(p->szOvlName));
                p->szOvlName[OVLDRV_OVLNAME_BYTES - 1] = 0;
                p->bDevice = pRow->bDevice;
                p->bRegistered = pRow->bRegistered;
                p->nLocation = pRow->nLocation;
            }
        }
}

// ---- Start-up, drawing, help ------------------------------------------------------------------------------

INT_PTR OnInit(HWND hDlg, LPARAM lParam) {
    // Stored before anything else, since filling the controls already sends messages whose
    // handlers fetch the sheet through Context.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), s_mgr.nTemplate,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_ManageOvlForm", 0));
    s_mgr.hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    if (POEMDEV p = UiGetPrivDevmode(pSheet)) {
        // Saved before the default replaces it. New entries then start at the driver's default
        // location; if that cannot be obtained, the working value stays in use.
        s_mgr.nKeptSrcType = p->dwOvlSrcType;
        const CMNDCDATA* pCmn = GetCmnDcData();
        auto pDefault = std::make_unique<OEMDEV>();
        memset(pDefault.get(), 0, sizeof(OEMDEV));
        if (pCmn && GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
            p->dwOvlSrcType = pDefault->dwOvlSrcType;
    }
    DoConstraints(0, hDlg, s_mgr.hToolWnd, 0, -1, 0);
    s_mgr.bLocationEditable = HintNeedsToolWnd(hDlg, kLocationStop) != 0;
    InsertColumns(hDlg, kAvail);
    InsertColumns(hDlg, kDriver);
    SendDlgItemMessageW(hDlg, kFile, EM_LIMITTEXT, kFileChars, 0);
    SendDlgItemMessageW(hDlg, kName, EM_LIMITTEXT, 31, 0);
    // The forms reported by the printer must be merged before FillLists, which reads only the
    // sheet's list. Without a printer name that step is skipped and the list is shown as it
    // stands.
    if (POVLDRVFORMLIST pList = Ovl_GetSheetDrvList(pSheet)) {
        WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
        if (Cmn_GetPrinterName(UiGetPrinterHandle(pSheet), szPrinter, PRINTERKEY_NAME_CHARS))
            Ovl_MergeDeviceForms(pList, szPrinter);
    }
    FillLists(hDlg, pSheet);
    // The combo needs its rows before a location can be selected in it.
    FillLocations(hDlg);
    SelectLocation(hDlg, OvlSrcType(pSheet));
    UpdateEnable(hDlg);
    DispHintControl(hDlg, pSheet, 2516);
    return TRUE;
}

void DrawRow(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    // An item id of -1 means the list is empty; there is no row to paint, only the focus.
    if (pDraw->itemID == static_cast<UINT>(-1)) {
        DlgDrawItemFocus(pDraw, 0);
        return;
    }
    if (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool bEnabled = IsWindowEnabled(pDraw->hwndItem) != FALSE;
        const bool bSel = (pDraw->itemState & ODS_SELECTED) != 0;
        // A disabled list is painted grey but keeps a distinct colour for the selected row, so the
        // entry being edited can still be seen while Validate has the lists disabled.
        const INT nColor = bEnabled ? (bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW)
                                    : (bSel ? COLOR_INACTIVECAPTION : COLOR_BTNFACE);
        FillRect(pDraw->hDC, &pDraw->rcItem, GetSysColorBrush(nColor));
        const POVLDRVFORM p = Entry(hDlg, static_cast<INT>(pDraw->CtlID), static_cast<INT>(pDraw->itemID));
        // Marks the forms the printer reports. Every row of the available list is one; in the
        // driver list the entry's flag decides, so rows made by hand get no icon.
        if (pDraw->CtlID == static_cast<UINT>(kAvail) || (p && p->bDevice))
            Quality_DrawListIcon(hDlg, pDraw);
        Lv_DrawColumn0Text(hDlg, pDraw);
        Lv_DrawColumn1Text(hDlg, pDraw);
        Lv_DrawColumn2Text(hDlg, pDraw);
    }
    // Drawn last, because the background fill would cover the focus rectangle.
    if ((pDraw->itemState & ODS_FOCUS) && GetFocus() == pDraw->hwndItem)
        DlgDrawItemFocus(pDraw, 0);
}

// Pairs of control id and help topic, ended by a pair of zeros. Controls that belong together
// share a topic: 1617, 1643 and 1619, the location's label, stop icon and combo, all lead to 4370.
const DWORD kHelp[] = {1562, 4300, 1563, 4300,      1564, 4310,      1565, 4320,      1566, 4330,
                       1567, 4340, 1568, 4340,      1569, 4350,      1570, 4260,      1571, 4380,
                       1572, 4380, 1573, 4360,      1574, 4360,      1617, 4370,      1643, 4370,
                       1619, 4370, 1015, (DWORD)-1, 1016, (DWORD)-1, 1069, (DWORD)-1, 0,    0};

INT_PTR OnCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case kAddSel:
        if (wCode == BN_CLICKED)
            AddSel(hDlg);
        return TRUE;
    case kAddAll:
        if (wCode == BN_CLICKED)
            AddAll(hDlg);
        return TRUE;
    case kRemove:
        if (wCode == BN_CLICKED)
            Remove(hDlg);
        return TRUE;
    case kNew:
        if (wCode == BN_CLICKED)
            New(hDlg, pSheet);
        return TRUE;
    case kFile:
    case kName:
        // EN_UPDATE comes before EN_CHANGE, so the characters are filtered before EditChanged
        // reads the text.
        if (wCode == EN_UPDATE)
            UiEditFilterChars(hDlg, pSheet, nId, 0, 0, 0, nId == kFile ? kFileChars : kNameChars);
        else if (wCode == EN_CHANGE)
            EditChanged(hDlg, pSheet, nId);
        return TRUE;
    case kLocation:
        // Sent only when the user accepts a choice, not when the drop-down is closed without one.
        if (wCode == CBN_SELENDOK)
            LocationChosen(hDlg, pSheet);
        return TRUE;
    case IDOK:
        // The only place where the rows' edits reach the sheet's list; Cancel drops them with the
        // rows.
        Rebuild(hDlg, pSheet);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        // Cancel changes nothing: the working location of new entries goes back too.
        if (POEMDEV p = UiGetPrivDevmode(pSheet))
            p->dwOvlSrcType = s_mgr.nKeptSrcType;
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, kHelpTopic);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK Dlg_OvlFormFileMgmtProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    // The hook comes first and can take over any message, including WM_INITDIALOG.
    if (Dlg_RunHook(s_mgr.nTemplate, hDlg, uMsg, wParam, lParam, &nResult))
        return nResult;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG)
        return OnInit(hDlg, lParam);
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    switch (uMsg) {
    case WM_COMMAND:
        return pSheet ? OnCommand(hDlg, pSheet, wParam) : FALSE;
    case WM_NOTIFY: {
        // Every notification starts with an NMHDR, so the code and id can be read for any sender.
        // The other fields are valid only once the code is known to be a list-view one.
        const NMLISTVIEW* p = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (!p)
            return FALSE;
        if (p->hdr.code == LVN_DELETEITEM && (p->hdr.idFrom == static_cast<UINT_PTR>(kAvail) ||
                                              p->hdr.idFrom == static_cast<UINT_PTR>(kDriver))) {
            // The single place where the copies made by Append are freed, whether one row is
            // deleted or all of them.
            delete reinterpret_cast<POVLDRVFORM>(p->lParam);
            return FALSE;
        }
        // This FALSE also answers LVN_DELETEALLITEMS. TRUE there would stop the list view from
        // sending LVN_DELETEITEM for each row, and the copies would leak.
        if (p->hdr.code != LVN_ITEMCHANGED)
            return FALSE;
        // Moving the selection reports both the row that loses it and the row that gains it. Only
        // the gain loads the edit fields.
        const bool bNowSelected = (p->uNewState & LVIS_SELECTED) && !(p->uOldState & LVIS_SELECTED);
        if (p->hdr.idFrom == static_cast<UINT_PTR>(kDriver) && bNowSelected)
            DriverSelected(hDlg, p->iItem);
        else if (p->hdr.idFrom == static_cast<UINT_PTR>(kAvail))
            UpdateEnable(hDlg);
        return FALSE;
    }
    // Can arrive while the controls are being created, before WM_INITDIALOG, so it must not depend
    // on the sheet.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (p && (p->CtlID == static_cast<UINT>(kAvail) || p->CtlID == static_cast<UINT>(kDriver))) {
            p->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!p)
            return FALSE;
        if (p->CtlID == static_cast<UINT>(kAvail) || p->CtlID == static_cast<UINT>(kDriver)) {
            DrawRow(hDlg, p);
            return TRUE;
        }
        if (p->CtlID == static_cast<UINT>(kLocationStop))
            return Quality_DrawStopIconItem(hDlg, p);
        return Dlg_DrawHintItem(hDlg, wParam, p);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    // The dialog's child windows still exist at this point, so deleting the rows still sends
    // LVN_DELETEITEM to this procedure.
    case WM_DESTROY:
        // The rows' copies go with the rows; the forms only the printer reports leave the list.
        for (INT nId : {kAvail, kDriver})
            if (HWND h = List(hDlg, nId))
                SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
        if (pSheet)
            Ovl_PurgeDeviceOnlyForms(Ovl_GetSheetDrvList(pSheet));
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR DlgBox_ManageOvlForm(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    // The state is static and would otherwise carry over from the last time the dialog was open.
    s_mgr = MGRSTATE{};
    s_mgr.nTemplate = DlgBox_ManageOvlFormTemplate();
    return MyDialogBox(GetDlgResInst(), hOwner, s_mgr.nTemplate, Dlg_OvlFormFileMgmtProc,
                       reinterpret_cast<LPARAM>(pSheet));
}
