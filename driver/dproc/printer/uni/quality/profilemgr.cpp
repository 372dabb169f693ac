// Color Profile Management: the frame and its profile list page.
#include "profilemgr.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <string.h>

#include <iterator>
#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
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
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../overlay/lvdraw.h"
#include "../pages/pagepattern.h"
#include "../presets/sprinst_messages.h"
#include "../stamps/stampchild.h"
#include "../startup/uniglobals.h"
#include "profilelists.h"
#include "profileresident.h"
#include "qualitypage.h"

namespace {

// The tab control belongs to the frame window; the other controls here belong to the list page
// inside it.
constexpr INT kTab = 1531;
constexpr INT kAvail = 1533;
constexpr INT kDriver = 1538;
constexpr INT kFile = 1543;
constexpr INT kName = 1545;
constexpr INT kLocation = 1624;
constexpr INT kLocationStop = 1640;
constexpr UINT kNameChars = PROFILE_NAME_CHARS;

// ---- Tabs and kinds ---------------------------------------------------------------------------------------

struct TABROW {
    // How many elements of anKind are in use, which is also the number of tabs shown.
    INT nTabs;
    // The PROFILEKIND shown by the tab at each position; -1 fills unused places.
    INT anKind[3];
};
// Types 1 to 4; any other type shows type 1's three tabs.
const TABROW kTabs[4] = {{3, {0, 1, 2}}, {2, {0, 1, -1}}, {2, {0, 2, -1}}, {2, {0, 1, -1}}};
// Both tab tables are indexed by profile kind, not by tab position: in type 3 the second tab shows
// kind 2 and takes "Prof_Destination".
LPCSTR const kTabKeys[3] = {"Prof_RGBColor", "Prof_Simulation", "Prof_Destination"};
LPCWSTR const kTabTexts[3] = {TEXT("RGB Color"), TEXT("Simulation"), TEXT("Destination")};
LPCSTR const kColumnKeys[3] = {"Prof_FileNameList", "Prof_ProfNameList", "Prof_LocationList"};
LPCWSTR const kColumnTexts[3] = {TEXT("File Name"), TEXT("Profile Name"), TEXT("Location")};

// Type 3 gives row 2, while 0, 5 or a negative type falls back to row 0. The returned row is
// static and may be kept.
const TABROW& TabRow() {
    const INT nType = Quality_ProfileMgrType();
    return kTabs[nType >= 1 && nType <= 4 ? nType - 1 : 0];
}

// A display string of section Dlg_ManageProfile by key, else the placeholder.
void KeyText(LPCSTR pszKey, LPCWSTR pszDefault, LPWSTR psz, INT cch) {
    // The placeholder goes in first, so psz holds a usable text even when the table is null, lacks
    // the key or has an empty text for it. The table ends at a row with control id 0 and an empty
    // key.
    lstrcpynW(psz, pszDefault, cch);
    const DLGDISPSTR* p = GetDispStrTable("Dlg_ManageProfile", 0);
    for (; p && (p->anCtrlId[0] != 0 || p->szKey[0]); p++)
        if (lstrcmpA(p->szKey, pszKey) == 0 && p->szText[0]) {
            lstrcpynW(psz, p->szText, cch);
            return;
        }
}

// ---- The page's state (one dialog at a time: it is modal) -------------------------------------------------

struct PAGESTATE {
    HWND hPage = nullptr;
    // True for the page without the available list and its two add buttons; code touching those
    // controls checks this first.
    bool bCompact = false;
    HWND hToolWnd = nullptr;
    // Number of location options, set by FillLocations. UpdateButtons enables the location combo
    // only from 2 upward, as a single option leaves nothing to choose.
    INT nLocations = 0;
    // Set once in PageInit after the constraints have run; false keeps the location combo disabled
    // for every entry.
    bool bLocationEditable = true;
};
// PageInit and PageDestroy both reset this to its defaults. It holds one page's state, so two of
// these pages must not be open at once.
PAGESTATE s_page;

// DWLP_USER is zero until WM_INITDIALOG stores the sheet pointer, so messages arriving earlier get
// null here and their handlers must allow for it.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}
HWND Frame(HWND hPage) {
    return GetParent(hPage);
}
HWND TabCtl(HWND hPage) {
    return GetDlgItem(Frame(hPage), kTab);
}
// With no tab selected TCM_GETCURSEL gives -1, which comes out as kind -1; the fill and store
// functions treat that as having no list.
INT CurrentKind(HWND hPage) {
    return Quality_TabToProfileList(static_cast<INT>(SendMessageW(TabCtl(hPage), TCM_GETCURSEL, 0, 0)));
}

// The options form an array that ends at the first empty key; null when there is no data or no
// location option.
const CMNDCLONGOPTION* Locations() {
    const CMNDCDATA* pCmn = GetCmnDcData();
    return pCmn ? pCmn->pProfLocation : nullptr;
}
// Leaves psz empty when no option has the value.
void LocationName(DWORD dwValue, LPWSTR psz, INT cch) {
    psz[0] = 0;
    for (const CMNDCLONGOPTION* p = Locations(); p && p->head.szKey[0]; p++)
        if (static_cast<DWORD>(p->head.nId) == dwValue) {
            lstrcpynW(psz, p->szDispName, cch < 48 ? cch : 48);
            return;
        }
}
// The value of the option with the display name (exactly, or without regard to case).
bool LocationValue(LPCWSTR pszName, bool bExact, DWORD* pdwValue) {
    // StoreDriverList asks for an exact match and DriverSelected for one without regard to case.
    // *pdwValue is written only on a match, so callers supply their own fallback.
    for (const CMNDCLONGOPTION* p = Locations(); p && p->head.szKey[0]; p++) {
        WCHAR sz[49];
        lstrcpynW(sz, p->szDispName, 49);
        if ((bExact ? lstrcmpW(sz, pszName) : lstrcmpiW(sz, pszName)) == 0) {
            *pdwValue = static_cast<DWORD>(p->head.nId);
            return true;
        }
    }
    return false;
}

// ---- List-view helpers ------------------------------------------------------------------------------------

HWND List(HWND hPage, INT nId) {
    return GetDlgItem(hPage, nId);
}
INT Count(HWND hPage, INT nId) {
    return DlgGetListViewCount(hPage, nId);
}
INT Selected(HWND hPage, INT nId) {
    return DlgGetListViewSel(hPage, nId);
}
void Text(HWND hPage, INT nId, INT i, INT nCol, LPWSTR psz, INT cch) {
    DlgGetListViewText(hPage, nId, i, nCol, psz, cch);
}
void SetText(HWND hPage, INT nId, INT i, INT nCol, LPCWSTR psz) {
    DlgSetListViewText(hPage, nId, i, nCol, psz);
}
LPARAM Data(HWND hPage, INT nId, INT i) {
    return DlgGetListViewData(hPage, nId, i);
}
// Adds a row at the end and returns its index, or a negative number if the insert failed. In the
// driver list lData says whether the printer holds the profile: 1 locks its file name and
// location, 0 leaves them editable.
INT Append(HWND hPage, INT nId, LPCWSTR c0, LPCWSTR c1, LPCWSTR c2, LPARAM lData) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count(hPage, nId);
    item.pszText = const_cast<LPWSTR>(c0);
    item.lParam = lData;
    const INT i =
        static_cast<INT>(SendMessageW(List(hPage, nId), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (i >= 0) {
        SetText(hPage, nId, i, 1, c1);
        SetText(hPage, nId, i, 2, c2);
    }
    return i;
}
void Select(HWND hPage, INT nId, INT i) {
    DlgSelectListViewRow(hPage, nId, i);
}
void ClearSelection(HWND hPage, INT nId) {
    DlgClearListViewSel(hPage, nId);
}
void Delete(HWND hPage, INT nId, INT i) {
    SendMessageW(List(hPage, nId), LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
}

// The width of a text in the list's font.
INT StringWidth(HWND hList, LPCWSTR psz) {
    HDC hdc = GetDC(hList);
    if (!hdc)
        return 0;
    // The device context starts with its default font, so the list's own font is selected for a
    // true measure. The old font must go back before the context is released.
    HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(hdc, psz, lstrlenW(psz), &size);
    SelectObject(hdc, hOld);
    ReleaseDC(hList, hdc);
    // and the cell's padding on both sides
    return size.cx + 12;
}

// Column 0: widest text + margin + 16, column 1: widest text + margin, each at least 50.
void FitColumns(HWND hPage, INT nId) {
    // Sizes columns 0 and 1 only; the location column keeps the width InsertColumns gave it. With
    // a margin of 6, a widest cell of 80 and a header measuring 70, column 0 gets 80 + 6 + 16 =
    // 102, since the header needs just 70 + 12 = 82.
    HWND h = List(hPage, nId);
    if (!h)
        return;
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
    const INT nMargin = hHeader ? static_cast<INT>(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
    for (INT c = 0; c < 2; c++) {
        INT cx = 0;
        for (INT i = 0, n = Count(hPage, nId); i < n; i++) {
            WCHAR sz[260];
            Text(hPage, nId, i, c, sz, 260);
            const INT w = StringWidth(h, sz);
            cx = w > cx ? w : cx;
        }
        // Column 0 gets 16 more because the list icon is drawn 16 pixels wide at the left of the
        // row.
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

// ---- Lists of a kind --------------------------------------------------------------------------------------

bool SameEntry(const PROFILEITEM& a, const PROFILEITEM& b) {
    // Two records are the same profile when the file name matches without regard to case and the
    // source type is equal. The profile name does not count, so renaming a held profile keeps the
    // match with the printer's record.
    WCHAR x[41], y[41];
    lstrcpynW(x, a.szDownloadName, 41);
    lstrcpynW(y, b.szDownloadName, 41);
    return lstrcmpiW(x, y) == 0 && a.dwSrcType == b.dwSrcType;
}
// Tells whether the printer's resident list contains the entry. An empty resident list gives
// false, which makes the entry fully editable.
bool Held(LPCPROPSHEETPAGEW pSheet, INT nKind, const PROFILEITEM& e) {
    const PROFILELIST r = Quality_GetSheetProfiles(pSheet, PROFILE_RESIDENT, nKind);
    for (DWORD i = 0; i < r.dwCount; i++)
        if (SameEntry(r.pItems[i], e))
            return true;
    return false;
}
void AppendEntry(HWND hPage, INT nId, const PROFILEITEM& e, LPARAM lData) {
    WCHAR szFile[41], szName[41], szLoc[49];
    lstrcpynW(szFile, e.szDownloadName, 41);
    lstrcpynW(szName, e.szProfileName, 41);
    LocationName(e.dwSrcType, szLoc, 49);
    Append(hPage, nId, szFile, szName, szLoc, lData);
}

// Shows the resident profiles not yet in the working list. If the printer holds A, B and C and the
// working list holds B, the rows are A and C. Kind -1 only clears the list.
void FillAvailable(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nKind) {
    HWND h = List(hPage, kAvail);
    // The compact page has no such list, so callers need not check for it.
    if (!h)
        return;
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
    const PROFILELIST r = Quality_GetSheetProfiles(pSheet, PROFILE_RESIDENT, nKind);
    const PROFILELIST w = Quality_GetSheetProfiles(pSheet, PROFILE_WORKING, nKind);
    // Only the RGB source tab takes RGB profiles; the simulation and destination tabs both take
    // CMYK ones. Resident records of the other sort are skipped.
    const DWORD dwKind = nKind == PROFILE_RGBSOURCE ? PROFILE_KIND_RGB : PROFILE_KIND_CMYK;
    for (DWORD i = 0; nKind >= 0 && i < r.dwCount; i++) {
        if (r.pItems[i].dwKind != dwKind)
            continue;
        bool bKept = false;
        for (DWORD j = 0; j < w.dwCount && !bKept; j++)
            bKept = SameEntry(w.pItems[j], r.pItems[i]);
        if (!bKept)
            AppendEntry(hPage, kAvail, r.pItems[i], 0);
    }
    FitColumns(hPage, kAvail);
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    // Drawing was switched off during the fill, so the list must be invalidated to show its new
    // rows.
    InvalidateRect(h, nullptr, TRUE);
}

// Rebuilds the rows from the working list and recomputes each row's held mark, since that mark is
// not part of the stored record.
void FillDriver(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nKind) {
    HWND h = List(hPage, kDriver);
    if (!h)
        return;
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
    const PROFILELIST w = Quality_GetSheetProfiles(pSheet, PROFILE_WORKING, nKind);
    for (DWORD i = 0; nKind >= 0 && i < w.dwCount; i++)
        AppendEntry(hPage, kDriver, w.pItems[i], Held(pSheet, nKind, w.pItems[i]) ? 1 : 0);
    // No row is selected after a refill, so the fields are emptied. The EN_CHANGE this raises
    // reaches EditChanged, which returns without a selected row and writes nothing.
    SetDlgItemTextW(hPage, kFile, TEXT(""));
    SetDlgItemTextW(hPage, kName, TEXT(""));
    FitColumns(hPage, kDriver);
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
}

// Searches by item data rather than position. When no item carries the value, nSel stays -1 and
// CB_SETCURSEL clears the selection.
void SelectLocation(HWND hPage, DWORD dwValue) {
    HWND h = GetDlgItem(hPage, kLocation);
    LRESULT nSel = -1;
    for (LRESULT i = 0, n = SendMessageW(h, CB_GETCOUNT, 0, 0); i < n && nSel < 0; i++)
        if (static_cast<DWORD>(SendMessageW(h, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == dwValue)
            nSel = i;
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

void FillLocations(HWND hPage) {
    HWND h = GetDlgItem(hPage, kLocation);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    // An index of -1 sets the height of the combo's selection field, not of its list items.
    SendMessageW(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 16);
    s_page.nLocations = 0;
    for (const CMNDCLONGOPTION* p = Locations(); p && p->head.szKey[0]; p++) {
        WCHAR sz[49];
        lstrcpynW(sz, p->szDispName, 49);
        const LRESULT i = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        // The option value travels with the item as its data, so SelectLocation and EditChanged do
        // not depend on the order of the items in the combo.
        if (i >= 0)
            SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(i), p->head.nId);
        s_page.nLocations++;
    }
}

// The location given to new entries, and to rows whose location text names no option; 0 without a
// private devmode.
DWORD ProfSrcType(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    return p ? static_cast<DWORD>(p->dwProfSrcType) : 0;
}

// ---- Enabling and the entry check -------------------------------------------------------------------------

void UpdateButtons(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Works only from the current rows, the selection and s_page, so it can be called after any
    // change. Each action on the page ends here or in EntryChanged.
    const INT nAvail = Count(hPage, kAvail), nDriver = Count(hPage, kDriver);
    const INT nSel = Selected(hPage, kDriver);
    // The row's data says whether the printer holds the profile. A held one can only be renamed or
    // removed; its file name and location stay locked.
    const bool bHeld = nSel >= 0 && Data(hPage, kDriver, nSel) != 0;
    const INT nMax = static_cast<INT>(PROFILE_LIST_USER_MAX);
    if (!s_page.bCompact) {
        DlgEnableVisibleItem(hPage, 1534, Selected(hPage, kAvail) >= 0 && nDriver < nMax);
        // Add all is offered only if everything fits under the limit of 10: 7 kept and 3 available
        // is allowed, 7 and 4 is not. AddAll itself does not check the limit.
        DlgEnableVisibleItem(hPage, 1535, nAvail > 0 && nAvail + nDriver <= nMax);
    }
    DlgEnableVisibleItem(hPage, 1540, nDriver < nMax);
    DlgEnableVisibleItem(hPage, 1536, nSel >= 0);
    DlgEnableVisibleItem(hPage, 1542, nSel >= 0 && !bHeld);
    DlgEnableVisibleItem(hPage, kFile, nSel >= 0 && !bHeld);
    const bool bLoc = s_page.bLocationEditable && s_page.nLocations >= 2 && nSel >= 0 && !bHeld;
    DlgEnableVisibleItem(hPage, 1621, bLoc);
    DlgEnableVisibleItem(hPage, kLocation, bLoc);
    DlgEnableVisibleItem(hPage, 1544, nSel >= 0);
    DlgEnableVisibleItem(hPage, kName, nSel >= 0);
    // Must come last: without the right to change the settings, the controls enabled above are
    // disabled again.
    if (!UiCanModifyDocSettings(pSheet)) {
        for (INT nId :
             {1532, 1533, 1534, 1535, 1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544, 1545, 1621, 1624})
            if (!s_page.bCompact || nId >= 1536)
                DlgEnableVisibleItem(hPage, nId, FALSE);
    }
}

// Checks the selected driver entry; with none selected there is nothing to refuse. The file name
// comes from the edit field but the location from the row, so EditChanged has to write the row
// before this runs.
bool EntryValid(HWND hPage) {
    const INT nSel = Selected(hPage, kDriver);
    if (nSel < 0)
        return true;
    WCHAR szFile[260], szLoc[260];
    GetDlgItemTextW(hPage, kFile, szFile, 260);
    Text(hPage, kDriver, nSel, 2, szLoc, 260);
    // An empty file name is not valid, which is the state New leaves until the user types one.
    if (!szFile[0])
        return false;
    // The same file name and location may not occur twice in the driver list or also in the
    // available list. Case is ignored, and the edited row is not compared with itself.
    for (INT nId : {kDriver, kAvail}) {
        if (nId == kAvail && s_page.bCompact)
            continue;
        for (INT i = 0, n = Count(hPage, nId); i < n; i++) {
            if (nId == kDriver && i == nSel)
                continue;
            WCHAR f[260], l[260];
            Text(hPage, nId, i, 0, f, 260);
            Text(hPage, nId, i, 2, l, 260);
            if (lstrcmpiW(f, szFile) == 0 && lstrcmpiW(l, szLoc) == 0)
                return false;
        }
    }
    // The 8.3 form is demanded only when the description sets the file name feature to 2.
    return GetCmnDcFeatures().nColorProfile_FileName != 2 || UiIsValid83Name(szFile);
}

// While the entry is invalid, the lists, the add, remove and new buttons, the tabs and OK are all
// disabled. The user must complete the entry or cancel, so no other row, tab or save can be
// reached with it.
void EntryChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const bool bValid = EntryValid(hPage);
    if (!s_page.bCompact) {
        DlgEnableVisibleItem(hPage, 1534, bValid);
        DlgEnableVisibleItem(hPage, 1535, bValid);
        DlgEnableVisibleItem(hPage, kAvail, bValid);
    }
    DlgEnableVisibleItem(hPage, 1536, bValid);
    DlgEnableVisibleItem(hPage, 1540, bValid);
    DlgEnableVisibleItem(hPage, kDriver, bValid);
    EnableWindow(GetDlgItem(Frame(hPage), IDOK), bValid);
    EnableWindow(TabCtl(hPage), bValid);
    // The enabling above is broader than the selection and the limits allow; UpdateButtons narrows
    // it again. It is skipped for an invalid entry, as it would undo the locks.
    if (bValid)
        UpdateButtons(hPage, pSheet);
    DispHintControl(hPage, pSheet, 2286);
}

// ---- Storing ----------------------------------------------------------------------------------------------

void StoreDriverList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Copies the visible rows into the working list of the tab shown. It has to run while that tab
    // is still the current one, because the target kind comes from the tab control.
    const INT nKind = CurrentKind(hPage);
    PROFILELIST w = Quality_GetSheetProfiles(pSheet, PROFILE_WORKING, nKind);
    if (nKind < 0 || !w.pItems)
        return;
    const INT n = Count(hPage, kDriver);
    const DWORD nStore =
        n < static_cast<INT>(PROFILE_LIST_CAPACITY) ? static_cast<DWORD>(n) : PROFILE_LIST_CAPACITY;
    for (DWORD i = 0; i < nStore; i++) {
        PROFILEITEM& e = w.pItems[i];
        WCHAR sz[260];
        Text(hPage, kDriver, static_cast<INT>(i), 0, sz, 260);
        // The field is cleared before the copy so that the tail of a longer earlier name does not
        // stay in the record, which is saved as raw bytes.
        memset(e.szDownloadName, 0, sizeof(e.szDownloadName));
        lstrcpynW(e.szDownloadName, sz, kNameChars + 1);
        Text(hPage, kDriver, static_cast<INT>(i), 1, sz, 260);
        memset(e.szProfileName, 0, sizeof(e.szProfileName));
        lstrcpynW(e.szProfileName, sz, kNameChars + 1);
        Text(hPage, kDriver, static_cast<INT>(i), 2, sz, 260);
        DWORD dwValue = 0;
        // A location that names no option keeps the location new entries get.
        e.dwSrcType = LocationValue(sz, true, &dwValue) ? dwValue : ProfSrcType(pSheet);
    }
    // Records above the new count are zeroed. After going from 5 rows to 3, records 3 and 4 are
    // cleared.
    for (DWORD i = nStore; i < w.dwCount; i++)
        memset(&w.pItems[i], 0, sizeof(PROFILEITEM));
    w.dwCount = nStore;
    // w is a local pair: the records were changed in the sheet's block, but the new count must be
    // stored explicitly.
    Quality_SetSheetProfiles(pSheet, PROFILE_WORKING, nKind, w);
}

// A dialog procedure's return value only says that the message was handled; SendMessage gets its
// result from DWLP_MSGRESULT. TRUE must be returned for the value to count.
INT_PTR Answer(HWND hPage, LONG_PTR n) {
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, n);
    return TRUE;
}

// Stores the shown tab, since the others were stored when the user left them, then copies the
// working lists to the saved lists and writes those to the registry. It does not check the entry
// itself; EntryChanged keeps OK disabled while one is invalid.
INT_PTR OnOk(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    StoreDriverList(hPage, pSheet);
    // The compact page works with kinds 0 and 1 only, so the destination list is neither copied
    // nor written there.
    const INT nKinds = s_page.bCompact ? 2 : 3;
    LONG rc = ERROR_SUCCESS;
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    for (INT k = 0; k < nKinds; k++) {
        const PROFILELIST w = Quality_GetSheetProfiles(pSheet, PROFILE_WORKING, k);
        PROFILELIST saved = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, k);
        // The sheet may not have a saved list yet. If no block can be had, this kind is skipped
        // and the loop goes on.
        if (!saved.pItems) {
            saved.pItems = Quality_AllocProfileBlock();
            if (!saved.pItems)
                continue;
        }
        // The whole block is cleared, not just the old count, so no earlier record remains behind
        // a shorter list.
        memset(saved.pItems, 0, PROFILE_LIST_BYTES);
        saved.dwCount = w.pItems ? w.dwCount : 0;
        if (saved.dwCount)
            memcpy(saved.pItems, w.pItems, saved.dwCount * sizeof(PROFILEITEM));
        Quality_SetSheetProfiles(pSheet, PROFILE_SAVED, k, saved);
        const LONG r = Quality_SaveProfiles(hPrinter, k, saved.pItems, saved.dwCount);
        // The first error is kept while the remaining kinds are still written. By now the sheet's
        // saved list is already updated, whatever the registry returned.
        if (rc == ERROR_SUCCESS)
            rc = r;
    }
    if (rc != ERROR_SUCCESS) {
        // The lists could not be written: the user hears it and the dialog stays.
        WCHAR szText[256];
        if (MultiByteToWideChar(CP_ACP, 0, Sprinst_GetErrorText(14), -1, szText, 256) == 0)
            szText[0] = 0;
        szText[255] = 0;
        MessageBoxW(hPage, szText, TEXT("Color Profile Management"), MB_OK | MB_ICONWARNING);
        // A result of 0 makes the frame skip EndDialog, so the user can try again or cancel.
        return Answer(hPage, 0);
    }
    return Answer(hPage, 1);
}

// ---- Commands ---------------------------------------------------------------------------------------------

void FocusAfterRemoval(HWND hPage, INT nId, INT nRemoved) {
    // Called before UpdateButtons, which may disable the button that was just pressed; a disabled
    // control with the focus would leave the keyboard without a target.
    const INT n = Count(hPage, nId);
    if (n == 0) {
        SetFocus(GetDlgItem(Frame(hPage), IDOK));
        return;
    }
    SetFocus(List(hPage, nId));
    // The row that moved up is selected, or the new last one. Removing row 1 of 4 selects row 1
    // again; removing row 3 selects row 2.
    Select(hPage, nId, nRemoved < n ? nRemoved : n - 1);
}

void AddSel(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    ClearSelection(hPage, kDriver);
    const INT nSel = Selected(hPage, kAvail);
    // The limit is tested here as well as in UpdateButtons, and before the row is deleted, so a
    // refused add loses nothing.
    if (nSel < 0 || Count(hPage, kDriver) >= static_cast<INT>(PROFILE_LIST_USER_MAX))
        return;
    WCHAR c[3][260];
    // The texts must be read before the row is deleted. File and profile name are cut to 40
    // characters, the size of their record fields.
    for (INT i = 0; i < 3; i++)
        Text(hPage, kAvail, nSel, i, c[i], i < 2 ? static_cast<INT>(kNameChars + 1) : 260);
    Delete(hPage, kAvail, nSel);
    // Data 1 marks the profile as held by the printer, which locks its file name and location.
    const INT i = Append(hPage, kDriver, c[0], c[1], c[2], 1);
    Select(hPage, kDriver, i);
    FitColumns(hPage, kDriver);
    FocusAfterRemoval(hPage, kAvail, nSel);
    UpdateButtons(hPage, pSheet);
}

// Moves the rows one by one from the top: deleting row 0 brings the next one there, so index 0 is
// always right and the loop ends when the list is empty. Drawing is off meanwhile to avoid a
// repaint per row.
void AddAll(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    ClearSelection(hPage, kDriver);
    SendMessageW(List(hPage, kAvail), WM_SETREDRAW, FALSE, 0);
    SendMessageW(List(hPage, kDriver), WM_SETREDRAW, FALSE, 0);
    while (Count(hPage, kAvail) > 0) {
        WCHAR c[3][260];
        for (INT i = 0; i < 3; i++)
            Text(hPage, kAvail, 0, i, c[i], 260);
        Delete(hPage, kAvail, 0);
        Select(hPage, kDriver, Append(hPage, kDriver, c[0], c[1], c[2], 1));
    }
    FitColumns(hPage, kDriver);
    SendMessageW(List(hPage, kAvail), WM_SETREDRAW, TRUE, 0);
    SendMessageW(List(hPage, kDriver), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hPage, nullptr, TRUE);
    UpdateButtons(hPage, pSheet);
}

void Remove(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!s_page.bCompact)
        ClearSelection(hPage, kAvail);
    const INT nSel = Selected(hPage, kDriver);
    if (nSel < 0)
        return;
    // These texts only fill the confirmation message; the row's own texts are read after the user
    // agrees.
    WCHAR szFile[41], szName[41];
    GetDlgItemTextW(hPage, kFile, szFile, 41);
    GetDlgItemTextW(hPage, kName, szName, 41);
    // Only a plain Yes removes: No, a closed box or one that could not be shown keeps the entry.
    if (UiMessageBoxMsgStr(hPage, 5, 6, 325, MB_ICONQUESTION | MB_YESNO, szFile, szName) != IDYES)
        return;
    // Texts and held mark must be taken before the delete, after which the index refers to another
    // row.
    WCHAR c[3][260];
    for (INT i = 0; i < 3; i++)
        Text(hPage, kDriver, nSel, i, c[i], 260);
    const bool bHeld = Data(hPage, kDriver, nSel) != 0;
    Delete(hPage, kDriver, nSel);
    // The fields are cleared after the row is gone. EN_CHANGE then finds no selected row; the
    // other way round, the empty text would be written into the row.
    SetDlgItemTextW(hPage, kFile, TEXT(""));
    SetDlgItemTextW(hPage, kName, TEXT(""));
    // A profile held by the printer returns to the available list, just as FillAvailable would
    // show it. An entry the user typed in has no other place and is dropped.
    if (!s_page.bCompact && bHeld) {
        const INT i = Append(hPage, kAvail, c[0], c[1], c[2], 0);
        Select(hPage, kAvail, i);
        FitColumns(hPage, kAvail);
    }
    FocusAfterRemoval(hPage, kDriver, nSel);
    UpdateButtons(hPage, pSheet);
}

// Adds a row with empty names and the default location, then puts the cursor in the file name
// field. Data 0 keeps all its fields editable.
void New(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!s_page.bCompact)
        ClearSelection(hPage, kAvail);
    if (Count(hPage, kDriver) >= static_cast<INT>(PROFILE_LIST_USER_MAX))
        return;
    const DWORD dwSrc = ProfSrcType(pSheet);
    SelectLocation(hPage, dwSrc);
    WCHAR szLoc[49];
    LocationName(dwSrc, szLoc, 49);
    ClearSelection(hPage, kDriver);
    const INT i = Append(hPage, kDriver, TEXT(""), TEXT(""), szLoc, 0);
    Select(hPage, kDriver, i);
    // Has to follow Select, whose change notification ends in UpdateButtons and enables the edit
    // fields. The empty file name then makes EntryChanged lock the lists, tabs and OK until a name
    // is typed.
    EntryChanged(hPage, pSheet);
    SetFocus(GetDlgItem(hPage, kFile));
    DispHintControl(hPage, pSheet, 2286);
}

// Writes the changed field into the selected row first and validates afterwards. The row is the
// only store for edits until StoreDriverList reads it, so the working list is still unchanged
// here.
void EditChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    if (!s_page.bCompact && nId != kName)
        ClearSelection(hPage, kAvail);
    const INT nSel = Selected(hPage, kDriver);
    if (nId == kLocation) {
        WCHAR szLoc[49] = {};
        const LRESULT n = SendDlgItemMessageW(hPage, kLocation, CB_GETCURSEL, 0, 0);
        if (n >= 0)
            LocationName(static_cast<DWORD>(SendDlgItemMessageW(hPage, kLocation, CB_GETITEMDATA, n, 0)),
                         szLoc, 49);
        // The fields also change by program, as in FillDriver and Remove, when no row is selected;
        // such changes are ignored.
        if (nSel < 0)
            return;
        SetText(hPage, kDriver, nSel, 2, szLoc);
    } else {
        WCHAR sz[41];
        GetDlgItemTextW(hPage, nId, sz, 41);
        if (nSel < 0)
            return;
        SetText(hPage, kDriver, nSel, nId == kFile ? 0 : 1, sz);
    }
    if (nId == kName && !s_page.bCompact)
        ClearSelection(hPage, kAvail);
    EntryChanged(hPage, pSheet);
}

// Loads the selected row into the edit fields. Setting the texts raises EN_CHANGE, and EditChanged
// writes the same text back into this row, so the row must already be selected.
void DriverSelected(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT i) {
    WCHAR sz[41], szLoc[260];
    Text(hPage, kDriver, i, 0, sz, 41);
    SetDlgItemTextW(hPage, kFile, sz);
    Text(hPage, kDriver, i, 1, sz, 41);
    SetDlgItemTextW(hPage, kName, sz);
    Text(hPage, kDriver, i, 2, szLoc, 260);
    DWORD dwValue = 0;
    // A location text that matches no option is looked up as value 0; if no option has that value
    // either, the combo shows nothing.
    if (!LocationValue(szLoc, false, &dwValue))
        dwValue = 0;
    SelectLocation(hPage, dwValue);
    UpdateButtons(hPage, pSheet);
}

// ---- Start-up ---------------------------------------------------------------------------------------------

void InsertColumns(HWND hPage, INT nId) {
    HWND h = List(hPage, nId);
    if (!h)
        return;
    // One entry at a time is selected.
    SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | LVS_SINGLESEL);
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
    // Without HDS_BUTTONS the column headers do not act as buttons, and the page has no handling
    // for header clicks.
    if (hHeader)
        SetWindowLongPtrW(hHeader, GWL_STYLE,
                          GetWindowLongPtrW(hHeader, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    const INT nMargin = hHeader ? static_cast<INT>(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
    for (INT c = 0; c < 3; c++) {
        WCHAR sz[96];
        KeyText(kColumnKeys[c], kColumnTexts[c], sz, 96);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = sz;
        col.iSubItem = c;
        // The starting width fits the header text. FitColumns later replaces it for columns 0 and
        // 1, but not for the location column.
        col.cx = StringWidth(h, sz) + 2 * nMargin;
        // The location column keeps its width: wide enough for every location's name.
        for (const CMNDCLONGOPTION* p = c == 2 ? Locations() : nullptr; p && p->head.szKey[0]; p++) {
            WCHAR szLoc[49];
            lstrcpynW(szLoc, p->szDispName, 49);
            const INT cx = StringWidth(h, szLoc) + 2 * nMargin;
            col.cx = cx > col.cx ? cx : col.cx;
        }
        SendMessageW(h, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
}

// Builds the page in dependent steps: default location, constraints, tabs and columns, working
// copies, the printer's profiles, and only then the rows and buttons that use all of these.
INT_PTR PageInit(HWND hPage, LPARAM lParam, bool bCompact) {
    s_page = PAGESTATE{};
    s_page.hPage = hPage;
    s_page.bCompact = bCompact;
    // Context reads the sheet pointer from here for all later messages.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0),
                                bCompact ? PROFMGR_PAGE_COMPACT : PROFMGR_PAGE_FULL,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTable("Dlg_ManageProfile", 0));
    s_page.hToolWnd = CreateToolWnd(hPage);
    StoreStopIconRect(hPage, UiGetStopIconTable());
    // The location new entries get, before the rules look at the page.
    if (POEMDEV p = UiGetPrivDevmode(pSheet)) {
        // The new-entry location is reset from the default settings each time the page opens.
        // FrameInit has already kept the old value for Cancel. If the defaults cannot be built,
        // the current value stays.
        const CMNDCDATA* pCmn = GetCmnDcData();
        auto pDefault = std::make_unique<OEMDEV>();
        memset(pDefault.get(), 0, sizeof(OEMDEV));
        if (pCmn && GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
            // (the default settings carry the description's default location in their profile references)
            p->dwProfSrcType = static_cast<LONG>(pDefault->SimProfile.dwSrcType);
    }
    DoConstraints(0, hPage, s_page.hToolWnd, 0, -1, 0);
    // Must follow DoConstraints, since the answer depends on the state the rules left for this
    // control.
    s_page.bLocationEditable = HintNeedsToolWnd(hPage, kLocationStop) != 0;
    HWND hTab = TabCtl(hPage);
    const TABROW& row = TabRow();
    // The page fills the tab control of its parent, the frame. The number and order of tabs follow
    // the same row that Quality_TabToProfileList uses, so positions and kinds agree.
    for (INT t = 0; hTab && t < row.nTabs; t++) {
        WCHAR sz[96];
        KeyText(kTabKeys[row.anKind[t] >= 0 ? row.anKind[t] : t],
                kTabTexts[row.anKind[t] >= 0 ? row.anKind[t] : t], sz, 96);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = sz;
        SendMessageW(hTab, TCM_INSERTITEMW, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(&item));
    }
    InsertColumns(hPage, kAvail);
    InsertColumns(hPage, kDriver);
    // The dialog edits copies, so Cancel only has to drop them and the saved lists stay as they
    // were. If no block can be had, the working list is null with a count of 0.
    for (INT k = 0; k < (bCompact ? 2 : 3); k++) {
        PROFILELIST w{Quality_AllocProfileBlock(), 0};
        const PROFILELIST saved = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, k);
        if (w.pItems && saved.pItems) {
            w.dwCount = saved.dwCount > PROFILE_LIST_CAPACITY ? PROFILE_LIST_CAPACITY : saved.dwCount;
            memcpy(w.pItems, saved.pItems, w.dwCount * sizeof(PROFILEITEM));
        }
        Quality_SetSheetProfiles(pSheet, PROFILE_WORKING, k, w);
    }
    // The resident lists must be there before the rows are filled: FillAvailable shows them and
    // FillDriver marks entries by them. The compact page does not query them.
    if (!bCompact)
        Quality_QueryResidentProfiles(hPage, pSheet);
    // Matches the 40 characters a record field holds besides its terminator.
    SendDlgItemMessageW(hPage, kFile, EM_LIMITTEXT, kNameChars, 0);
    SendDlgItemMessageW(hPage, kName, EM_LIMITTEXT, kNameChars, 0);
    const INT nKind = CurrentKind(hPage);
    FillAvailable(hPage, pSheet, nKind);
    FillDriver(hPage, pSheet, nKind);
    // Comes before SelectLocation, which searches the items, and before UpdateButtons, which needs
    // the number of locations.
    FillLocations(hPage);
    SelectLocation(hPage, ProfSrcType(pSheet));
    UpdateButtons(hPage, pSheet);
    DispHintControl(hPage, pSheet, 2287);
    return FALSE;
}

// Frees the working and resident lists but leaves the saved ones, which belong to the sheet beyond
// this dialog. All three kinds are covered even for the compact page, because freeing an empty
// list does nothing.
void PageDestroy(LPCPROPSHEETPAGEW pSheet) {
    for (INT k = 0; k < PROFILE_KINDS; k++)
        Quality_FreeSheetProfiles(pSheet, PROFILE_WORKING, k);
    Quality_FreeResidentRgbProfiles(pSheet);
    Quality_FreeResidentSimProfiles(pSheet);
    Quality_FreeResidentDestProfiles(pSheet);
    s_page = PAGESTATE{};
}

void DrawItem(HWND hPage, const DRAWITEMSTRUCT* pDraw) {
    // An item id of -1 means an empty list that has the focus: there is only a focus mark to draw
    // and no row to read.
    if (pDraw->itemID == static_cast<UINT>(-1)) {
        DlgDrawItemFocus(pDraw, 0);
        return;
    }
    if (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool bEnabled = IsWindowEnabled(pDraw->hwndItem) != FALSE;
        const bool bSel = (pDraw->itemState & ODS_SELECTED) != 0;
        // The background follows the enabled state too, so a list locked by EntryChanged looks
        // disabled but still shows its selected row.
        const INT nColor = bEnabled ? (bSel ? COLOR_HIGHLIGHT : COLOR_WINDOW)
                                    : (bSel ? COLOR_INACTIVECAPTION : COLOR_BTNFACE);
        FillRect(pDraw->hDC, &pDraw->rcItem, GetSysColorBrush(nColor));
        // The icon marks profiles held by the printer: every row of the available list, and in the
        // driver list the rows with nonzero data. It is drawn after the background fill, which
        // would otherwise cover it.
        if (pDraw->CtlID == kAvail || Data(hPage, kDriver, static_cast<INT>(pDraw->itemID)) != 0)
            Quality_DrawListIcon(hPage, pDraw);
        Lv_DrawColumn0Text(hPage, pDraw);
        Lv_DrawColumn1Text(hPage, pDraw);
        Lv_DrawColumn2Text(hPage, pDraw);
    }
    if ((pDraw->itemState & ODS_FOCUS) && GetFocus() == pDraw->hwndItem)
        DlgDrawItemFocus(pDraw, 0);
}

// Pairs of control id and help topic, ended by a zero pair. A label and its field share a topic:
// 1544 and 1545 both lead to 6950.
const DWORD kPageHelp[] = {1532, 6910, 1533, 6910,      1534, 6920,      1535, 6925,      1536, 6930,
                           1537, 6915, 1538, 6915,      1540, 6935,      1541, (DWORD)-1, 1542, 6945,
                           1543, 6945, 1544, 6950,      1545, 6950,      1621, 6955,      1640, 6955,
                           1624, 6955, 1015, (DWORD)-1, 1016, (DWORD)-1, 0,    0};
// The compact page's pairs, without the available list's controls 1532 to 1535.
const DWORD kCompactHelp[] = {1536, 6930, 1537, 6915, 1538, 6915,      1540, 6935,      1541, (DWORD)-1,
                              1542, 6945, 1543, 6945, 1544, 6950,      1545, 6950,      1621, 6955,
                              1640, 6955, 1624, 6955, 1015, (DWORD)-1, 1016, (DWORD)-1, 0,    0};

INT_PTR PageCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case 1534:
    case 1535:
        // The add buttons exist only on the full page, so on the compact one these ids count as
        // not handled.
        if (s_page.bCompact || wCode != BN_CLICKED)
            return FALSE;
        nId == 1534 ? AddSel(hPage, pSheet) : AddAll(hPage, pSheet);
        return TRUE;
    case 1536:
        if (wCode == BN_CLICKED)
            Remove(hPage, pSheet);
        return TRUE;
    case 1540:
        if (wCode == BN_CLICKED)
            New(hPage, pSheet);
        return TRUE;
    case kLocation:
        // CBN_SELENDOK comes only when the user accepts a choice, so moving through the open list
        // and then cancelling does not touch the row.
        if (wCode == CBN_SELENDOK)
            EditChanged(hPage, pSheet, kLocation);
        return TRUE;
    case kFile:
    case kName:
        // Windows sends EN_UPDATE before the edit field redraws and EN_CHANGE afterwards, so the
        // characters are filtered before EditChanged copies the text into the row.
        if (wCode == EN_CHANGE)
            EditChanged(hPage, pSheet, nId);
        else if (wCode == EN_UPDATE)
            UiEditFilterChars(hPage, pSheet, nId, 0, 0, 0, static_cast<INT>(kNameChars));
        else if (wCode == EN_KILLFOCUS && nId == kFile)
            return Quality_ReturnTrue(0);
        return TRUE;
    default:
        return FALSE;
    }
}

// Shared by both page templates, with bCompact telling them apart. The hook sees each message
// first and can end its handling by returning nonzero.
INT_PTR PageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, bool bCompact) {
    INT_PTR nResult = 0;
    if (Dlg_RunHook(bCompact ? PROFMGR_PAGE_COMPACT : PROFMGR_PAGE_FULL, hPage, uMsg, wParam, lParam,
                    &nResult))
        return nResult;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG)
        return PageInit(hPage, lParam, bCompact);
    LPCPROPSHEETPAGEW pSheet = Context(hPage);
    switch (uMsg) {
    case WM_DESTROY:
        if (pSheet)
            PageDestroy(pSheet);
        return FALSE;
    // Windows can ask for the row height before WM_INITDIALOG, so this case must not use the sheet
    // pointer. The height of 16 matches the icon.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (p && (p->CtlID == kAvail || p->CtlID == kDriver)) {
            p->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!p)
            return FALSE;
        if (p->CtlID == kAvail || p->CtlID == kDriver) {
            DrawItem(hPage, p);
            return TRUE;
        }
        if (p->CtlID == kLocationStop)
            return Quality_DrawStopIconItem(hPage, p);
        return Dlg_DrawHintItem(hPage, wParam, p);
    }
    case WM_NOTIFY: {
        const NMLISTVIEW* p = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (!pSheet || !p || p->hdr.code != LVN_ITEMCHANGED)
            return FALSE;
        // True only when a row goes from unselected to selected. Focus moves and deselection also
        // raise LVN_ITEMCHANGED and must not reload the fields.
        const bool bNowSelected = (p->uNewState & LVIS_SELECTED) && !(p->uOldState & LVIS_SELECTED);
        if (p->hdr.idFrom == static_cast<UINT_PTR>(kDriver) && bNowSelected)
            DriverSelected(hPage, pSheet, p->iItem);
        else if (p->hdr.idFrom == static_cast<UINT_PTR>(kAvail))
            UpdateButtons(hPage, pSheet);
        return FALSE;
    }
    case WM_COMMAND:
        return pSheet ? PageCommand(hPage, pSheet, wParam) : FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, bCompact ? kCompactHelp : kPageHelp);
    case PROFMGR_TAB_CHANGING:
        // A nonzero answer makes the tab control stay on the current tab; it is given for an
        // invalid entry, so that entry cannot be stored.
        if (!pSheet || !EntryValid(hPage))
            return Answer(hPage, 1);
        // At this moment the old tab is still the selected one, so the rows go to the right kind.
        StoreDriverList(hPage, pSheet);
        return Answer(hPage, 0);
    case PROFMGR_TAB_CHANGED:
        if (pSheet) {
            // The tab control has now switched, so CurrentKind gives the new kind and both lists
            // are rebuilt from its data.
            const INT nKind = CurrentKind(hPage);
            FillAvailable(hPage, pSheet, nKind);
            FillDriver(hPage, pSheet, nKind);
            UpdateButtons(hPage, pSheet);
        }
        return Answer(hPage, 0);
    case PROFMGR_OK:
        return pSheet ? OnOk(hPage, pSheet) : Answer(hPage, 0);
    case PROFMGR_ACTIVATED: {
        HWND hFocus = GetFocus();
        if (hFocus && (hFocus == List(hPage, kAvail) || hFocus == List(hPage, kDriver)))
            InvalidateRect(hPage, nullptr, TRUE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- The frame --------------------------------------------------------------------------------------------

HWND PageOf(LPCPROPSHEETPAGEW pSheet) {
    // The frame finds its page through the sheet's work area; null before FrameInit has stored it,
    // after WM_DESTROY, or without a work area.
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_PROFILE_PAGE) : nullptr;
}
void SetPage(LPCPROPSHEETPAGEW pSheet, HWND hPage) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write(pWork, SHEETWORK_PROFILE_PAGE, hPage);
}

typedef HRESULT(WINAPI* PFN_ENABLETHEMEDIALOGTEXTURE)(HWND, DWORD);

// The working location of new entries when the frame opened: Cancel puts it back.
LONG s_lKeptSrcType = 0;

// Prepares the frame and creates the list page as its child. The page is created here but gets its
// place and is shown only at WM_SHOWWINDOW.
INT_PTR FrameInit(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    // Has to happen before the page is created, because PageInit overwrites this field with the
    // default location.
    if (POEMDEV p = UiGetPrivDevmode(pSheet))
        s_lKeptSrcType = p->dwProfSrcType;
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), PROFMGR_FRAME_ID,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_ManageProfile", 0));
    // Type 4 is the only one with the compact page; the page procedure must match the chosen
    // template.
    const bool bCompact = Quality_ProfileMgrType() == 4;
    HWND hPage =
        Cp_CreateChildDlg(hDlg, bCompact ? PROFMGR_PAGE_COMPACT : PROFMGR_PAGE_FULL,
                          bCompact ? Quality_DriverProfileListProc : Quality_ProfileListPageProc, lParam);
    SetPage(pSheet, hPage);
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    // Lets Windows 5.1 and later through, but not 5.0, because the themed tab background first
    // appeared in 5.1.
    if (hPage && GetVersionExW(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT &&
        (os.dwMajorVersion > 5 || (os.dwMajorVersion == 5 && os.dwMinorVersion >= 1))) {
        if (HMODULE hTheme = LoadLibraryW(TEXT("uxtheme.dll"))) {
            // The function is looked up at run time, so the driver also loads where uxtheme.dll or
            // this export is absent; the page then keeps its plain background.
            if (auto pfn = reinterpret_cast<PFN_ENABLETHEMEDIALOGTEXTURE>(
                    GetProcAddress(hTheme, "EnableThemeDialogTexture")))
                pfn(hPage, 6); // ETDT_ENABLETAB
            FreeLibrary(hTheme);
        }
    }
    // Posted so that the focus moves to the tabs after the dialog has finished starting. FALSE
    // below tells Windows not to set the default focus itself.
    PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kTab)), TRUE);
    return FALSE;
}

void PlacePage(HWND hDlg, HWND hPage) {
    HWND hTab = GetDlgItem(hDlg, kTab);
    RECT rc;
    if (!hTab || !GetWindowRect(hTab, &rc))
        return;
    // With FALSE the message turns the control's window rectangle into the area below the tabs
    // where a page belongs. The result is still in screen coordinates.
    SendMessageW(hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    // SetWindowPos expects a child's position in its parent's client coordinates, so both corners
    // are converted from the screen to the frame.
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
    SetWindowPos(hPage, HWND_TOP, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOREDRAW);
    // The tab control paints around the page, never over it.
    SetWindowLongPtrW(hTab, GWL_STYLE, GetWindowLongPtrW(hTab, GWL_STYLE) | WS_CLIPSIBLINGS);
    DlgShowWindow(hPage, TRUE);
    RedrawWindow(hPage, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

const DWORD kFrameHelp[] = {kTab, (DWORD)-1, 0, 0};

// The label-clipping self-test: the frame's buttons, then the shown list page's captions in the order of
// either page's template (the compact page lacks the available list and its buttons; they write nothing).
const CLIPTESTROW kClipFrameRows[] = {
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};
// Repeats the page's control ids, so a control added to the page template needs a row here to be
// covered by the test.
const CLIPTESTROW kClipPageRows[] = {
    {1532, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1534, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1535, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1536, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1537, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1540, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1541, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1542, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1544, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1621, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {kLocation, CLIPTEST_COMBOITEMS, u"Location Combo", 32, CLIPTEST_UNITS, 0},
};

} // namespace

// A type of 0, meaning none was set, counts as type 1 with three tabs. Other values are returned
// unchanged, and TabRow handles those out of range.
INT Quality_ProfileMgrType(void) {
    const INT n = GetCmnDcFeatures().nColorProfile_MgrType;
    return n == 0 ? 1 : n;
}

// Translates a tab position into a PROFILEKIND. In type 3, tab 1 gives 2, the destination list;
// tab 2 does not exist there and gives -1.
INT Quality_TabToProfileList(INT nTab) {
    const TABROW& row = TabRow();
    return nTab >= 0 && nTab < row.nTabs ? row.anKind[nTab] : -1;
}

BOOL Quality_ReturnTrue(LPARAM lParam) {
    (void)lParam;
    return TRUE;
}

void Quality_DrawListIcon(HWND hDlg, const DRAWITEMSTRUCT* pDraw) {
    (void)hDlg;
    if (!pDraw)
        return;
    HINSTANCE hImg = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImg, MAKEINTRESOURCEW(188));
    HBITMAP hMask = LoadBitmapW(hImg, MAKEINTRESOURCEW(189));
    if (hImage && hMask) {
        if (HDC hMem = CreateCompatibleDC(pDraw->hDC)) {
            const INT x = pDraw->rcItem.left;
            // Centres the 16 pixel icon in the row: a row 20 high puts it 2 pixels below the top,
            // one of 16 exactly at the top.
            const INT y = pDraw->rcItem.top + (pDraw->rcItem.bottom - pDraw->rcItem.top - 16) / 2;
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            // The AND pass with the mask blacks out the icon's shape and keeps the background
            // around it; the XOR pass then puts the image into the black area. The two passes
            // cannot be swapped.
            BitBlt(pDraw->hDC, x, y, 16, 16, hMem, 0, 0, SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pDraw->hDC, x, y, 16, 16, hMem, 0, 0, SRCINVERT);
            // The bitmaps are deleted below, and a bitmap cannot be deleted while it is selected
            // into a device context.
            SelectObject(hMem, hOld);
            DeleteDC(hMem);
        }
    }
    // Each bitmap is released on its own, so one that loaded is not leaked when the other did not.
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}

INT_PTR CALLBACK Quality_ProfileListPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return PageProc(hDlg, uMsg, wParam, lParam, false);
}

INT_PTR CALLBACK Quality_DriverProfileListProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return PageProc(hDlg, uMsg, wParam, lParam, true);
}

// The frame owns the tabs and the OK, Cancel and Help buttons but no list data. It passes tab
// changes and OK to the page as PROFMGR messages and acts on the answer.
INT_PTR CALLBACK Quality_ProfileMgrDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (Dlg_RunHook(PROFMGR_FRAME_ID, hDlg, uMsg, wParam, lParam, &nResult))
        return nResult;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG)
        return FrameInit(hDlg, lParam);
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    HWND hPage = PageOf(pSheet);
    switch (uMsg) {
    case WM_SHOWWINDOW:
        // Runs when the frame is being shown. By then PageInit has added the tabs, so the area
        // below them is known.
        if (pSheet && wParam && hPage)
            PlacePage(hDlg, hPage);
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* p = reinterpret_cast<const NMHDR*>(lParam);
        if (!pSheet || !p || p->idFrom != static_cast<UINT_PTR>(kTab))
            return FALSE;
        if (p->code == static_cast<UINT>(TCN_SELCHANGING)) {
            // The page decides whether the tab may be left; its nonzero answer is passed on to the
            // tab control through DWLP_MSGRESULT. Without a page the change is allowed.
            const LRESULT n = hPage ? SendMessageW(hPage, PROFMGR_TAB_CHANGING, 0, 0) : 0;
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, n);
            return TRUE;
        }
        if (p->code == static_cast<UINT>(TCN_SELCHANGE) && hPage)
            SendMessageW(hPage, PROFMGR_TAB_CHANGED, 0, 0);
        return FALSE;
    }
    case WM_COMMAND:
        if (!pSheet)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            // The dialog closes only if the page saved everything; a failed save, or no page at
            // all, leaves it open.
            if (hPage && SendMessageW(hPage, PROFMGR_OK, 0, 0) != 0)
                EndDialog(hDlg, 1);
            return TRUE;
        case IDCANCEL:
            // PageInit changed this field directly in the devmode, so Cancel must put it back. The
            // lists need no such step, because only their working copies were edited.
            if (POEMDEV p = UiGetPrivDevmode(pSheet))
                p->dwProfSrcType = s_lKeptSrcType;
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case 9:
            // The clipping self-test gets the first chance at the Help button; the help topic
            // opens only when it returns zero.
            if (!ClipTest_RunOnHelpWithPage(hDlg, UiGetPrinterHandle(pSheet),
                                            u"Color Profile Management Dialog", kClipFrameRows,
                                            static_cast<INT>(std::size(kClipFrameRows)), hPage, kClipPageRows,
                                            static_cast<INT>(std::size(kClipPageRows))))
                UiShowHelp(hDlg, HELP_CONTEXT, 6900);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && hPage && IsWindow(hPage))
            PostMessageW(hPage, PROFMGR_ACTIVATED, 0, 0);
        return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kFrameHelp);
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children are gone, so the page is still there to be
        // destroyed, and its own WM_DESTROY frees the working and resident lists. The stored
        // handle is cleared afterwards so PageOf cannot return a dead window.
        if (hPage && IsWindow(hPage))
            DestroyWindow(hPage);
        SetPage(pSheet, nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

// Runs the frame as a modal dialog, which s_page and s_lKeptSrcType rely on. The dialog ends with
// 1 once OK has saved the lists and with IDCANCEL after Cancel.
INT_PTR DlgBox_ManageProfile(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hOwner, DlgBox_ManageProfileTemplate(), Quality_ProfileMgrDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}
