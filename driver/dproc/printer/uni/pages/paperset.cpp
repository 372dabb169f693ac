// The Paper Setting dialog (130) and the auto-tray dialog (164): the media type, weight, colour and holes of
// the paper of each tray, or of the paper asked for from the automatic tray, beside the tray media list.
#include "paperset.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstbind.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "pagepattern.h"

namespace {

// ---- The dialogs' state (one media dialog at a time in a process) ---------------------------------------
struct PaperSetState {
    INT nKind = 0;         // 0 none, 1 auto-tray dialog, 2 Paper Setting dialog
    INT nRow = -1;         // the row whose tray nDefaultSource names
    bool bUpKey = false;   // the last key in the media list was the up arrow
    INT nChanges = 0;      // selection changes not made with that key
    bool bStopped = false; // the last tray change was stopped by a message
    // Taken when the Paper Setting dialog opens and written back at WM_DESTROY, because the dialog
    // borrows both settings while it is open.
    SHORT nSavedMediaType = 0, nSavedDefaultSource = 0;
    INT nTrayColumns = 0; // of list 1844
    // Survives the closing of the dialog; PaperSet_GetRememberedTrayRow hands it out.
    INT nWeightRow = 0;   // the row last shown in the weight list
    // The procedures the two list views had before they were subclassed; null while they are not.
    WNDPROC pfnTrayList = nullptr, pfnMediaList = nullptr;
    // The page that opened the Paper Setting dialog. The tray is that page's setting (its tray list and
    // the tray rules are the page's), so a tray pick is checked on the page's behalf.
    HWND hOwnerPage = nullptr;
};
// Shared by both dialogs of this file, which is why only one of them may be open at a time.
PaperSetState g_state;
// The window a launcher opens the Paper Setting dialog from, taken by the dialog at WM_INITDIALOG (the
// dialog's own owner is the sheet, the top-level window of that page).
HWND g_hOpeningPage = nullptr;

// Pairs of control id and help topic, closed by a pair of zeros: 1845 leads to topic 1510. Keep
// the pairs intact when adding a control.
const DWORD kPaperSetHelp[] = {1845, 1510, 1844, 1510, 1846, 1520,      1848, 1520, 1005, 1530, 1003,
                               1530, 1084, 1570, 1086, 1570, 1089,      1535, 1091, 1535, 1097, 1540,
                               1094, 1540, 1899, 1550, 1069, (DWORD)-1, 1032, 9510, 0,    0};
const DWORD kAutoTrayHelp[] = {1845, 1600, 1844, 1600,      1005, 1610, 1003, 1610, 1084,
                               1620, 1086, 1620, 1089,      1630, 1091, 1630, 1097, 1640,
                               1094, 1640, 1069, (DWORD)-1, 1032, 9510, 0,    0};
// Controls that RefreshEnable disables when the user may not modify the document settings.
const INT kPaperSetLocked[] = {1846, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1899, 1845};
const INT kAutoTrayLocked[] = {1845, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1032};

// ---- The four media lists -------------------------------------------------------------------------------

enum MEDIAFIELD { MF_TYPE, MF_WEIGHT, MF_COLOR, MF_HOLE, MF_COUNT };

// Ties one media field to its combo box, its label, its column key, its place in PTINFO and the
// size of its description records, so the helpers below can treat the four fields alike.
struct MediaDef {
    INT nList, nLabel;
    const char* pszColumnKey;
    size_t cbOffset; // of the field in PTINFO
    size_t cbItem;   // of the description's records
};
// Indexed by MEDIAFIELD, so the rows must stay in the order of that enum.
const MediaDef kMedia[MF_COUNT] = {
    {1003, 1005, "MediaTypeList_Type", offsetof(PTINFO, nPaperType2), sizeof(CMNDCCMDOPTION)},
    {1086, 1084, "MediaTypeList_Weight", offsetof(PTINFO, nPaperWeight), sizeof(CMNDCMEDIAWEIGHT)},
    {1091, 1089, "MediaTypeList_Color", offsetof(PTINFO, nPaperColor), sizeof(CMNDCCMDOPTION)},
    {1094, 1097, "MediaTypeList_Hole", offsetof(PTINFO, nPaperPrePunched), sizeof(CMNDCCMDOPTION)},
};

// Returns the list as bytes because the weight records have a type of their own; the caller steps
// by cbItem. A missing description gives null, which callers treat as an empty list.
const BYTE* MediaItems(MEDIAFIELD f) {
    const CMNDCDATA* p = GetCmnDcData();
    if (!p)
        return nullptr;
    switch (f) {
    case MF_TYPE:
        return reinterpret_cast<const BYTE*>(p->pMediaType);
    case MF_WEIGHT:
        return reinterpret_cast<const BYTE*>(p->pMediaWeight);
    case MF_COLOR:
        return reinterpret_cast<const BYTE*>(p->pMediaColor);
    default:
        return reinterpret_cast<const BYTE*>(p->pMediaPrePunched);
    }
}

// A PTINFO field as the lists compare it: the 16-bit fields signed, the holes byte unsigned.
INT FieldOf(const PTINFO* pInfo, MEDIAFIELD f) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(pInfo) + kMedia[f].cbOffset;
    if (f == MF_HOLE)
        return *pb;
    // The sign matters for the value meaning "not known": bytes FF FF read as -1 here, while an FF
    // in the holes byte reads as 255. CopyDeviceStatus tests for exactly these two.
    SHORT n;
    memcpy(&n, pb, sizeof(n));
    return n;
}

// Mirror of FieldOf: one byte for the holes, two bytes for the others. Writing two bytes for the
// holes would spill into whatever follows that field.
void SetFieldOf(PTINFO* pInfo, MEDIAFIELD f, INT nValue) {
    BYTE* pb = reinterpret_cast<BYTE*>(pInfo) + kMedia[f].cbOffset;
    if (f == MF_HOLE) {
        *pb = static_cast<BYTE>(nValue);
        return;
    }
    const SHORT n = static_cast<SHORT>(nValue);
    memcpy(pb, &n, sizeof(n));
}

void FillMediaList(HWND hDlg, MEDIAFIELD f) {
    HWND hList = GetDlgItem(hDlg, kMedia[f].nList);
    if (!hList)
        return;
    SendMessageW(hList, CB_RESETCONTENT, 0, 0);
    // The description's lists end with a record whose key is empty.
    for (const BYTE* pb = MediaItems(f); pb && reinterpret_cast<const CMNDCITEMHEAD*>(pb)->szKey[0] != 0;
         pb += kMedia[f].cbItem) {
        WCHAR szText[49] = {};
        memcpy(szText, pb + sizeof(CMNDCITEMHEAD), 48 * sizeof(WCHAR));
        // Weight names may use 48 characters, the others 32. The copy takes 48 in either case, so
        // this terminator cuts off what belongs to the rest of a shorter record.
        szText[f == MF_WEIGHT ? 48 : 32] = 0;
        const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // The index returned by the combo is used, not a running count, so a sorted list also gets
        // the right record. Item data points into the description itself; ListItem, and through it
        // ShowMedia, ReadMedia and UpdateMediaRow, rely on that. Negative results are the combo's
        // error codes.
        if (i >= 0)
            SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pb));
    }
}

const CMNDCITEMHEAD* ListItem(HWND hList, LRESULT i) {
    const LRESULT d = SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    // CB_ERR is -1 and would otherwise be taken for a pointer.
    return d == CB_ERR ? nullptr : reinterpret_cast<const CMNDCITEMHEAD*>(d);
}

// Selects the first entry whose value equals the field; none: no selection.
void ShowMedia(HWND hDlg, const PTINFO* pInfo, MEDIAFIELD f) {
    HWND hList = GetDlgItem(hDlg, kMedia[f].nList);
    if (!hList || !pInfo)
        return;
    const INT nValue = FieldOf(pInfo, f);
    const LRESULT n = SendMessageW(hList, CB_GETCOUNT, 0, 0);
    // Stays -1 when no entry has the value, and CB_SETCURSEL with -1 clears the selection.
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < n && nSel < 0; i++)
        if (const CMNDCITEMHEAD* p = ListItem(hList, i); p && p->nId == nValue)
            nSel = i;
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// The selected entry's value into the field; FALSE (the field stays) without a selection.
BOOL ReadMedia(HWND hDlg, PTINFO* pInfo, MEDIAFIELD f, INT* pnValue) {
    HWND hList = GetDlgItem(hDlg, kMedia[f].nList);
    // A missing list and a list without selection both end as -1, so one test covers them.
    const LRESULT nSel = hList ? SendMessageW(hList, CB_GETCURSEL, 0, 0) : -1;
    const CMNDCITEMHEAD* p = nSel >= 0 ? ListItem(hList, nSel) : nullptr;
    if (!p || !pInfo)
        return FALSE;
    SetFieldOf(pInfo, f, p->nId);
    if (pnValue)
        *pnValue = p->nId;
    return TRUE;
}

// Works from the control id in the message alone. Fixed-height owner-drawn combos ask for their
// size before WM_INITDIALOG, when no dialog state has been set up.
INT_PTR MeasureMediaCombo(LPARAM lParam) {
    MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!p)
        return FALSE;
    for (const MediaDef& d : kMedia)
        if (static_cast<INT>(p->CtlID) == d.nList) {
            p->itemHeight = 16;
            return TRUE;
        }
    return FALSE;
}

bool IsMediaCombo(UINT nId) {
    for (const MediaDef& d : kMedia)
        if (static_cast<INT>(nId) == d.nList)
            return true;
    return false;
}

// Shows the media lists and labels whose columns are shown; hides the others; the stopped flag (Paper
// Setting only) disables the shown ones; then the no-permission list.
void RefreshEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet, bool bStopped, const INT* pnLocked, size_t nLocked) {
    // Showing comes first and disabling second, since the disabling helper is meant for visible
    // controls.
    for (const MediaDef& d : kMedia) {
        const BOOL bShown = Basic_IsMediaColumnShown(d.pszColumnKey) ? TRUE : FALSE;
        DlgShowItem(hDlg, d.nList, bShown);
        DlgShowItem(hDlg, d.nLabel, bShown);
        if (bShown && bStopped) {
            DlgEnableVisibleItem(hDlg, d.nList, FALSE);
            DlgEnableVisibleItem(hDlg, d.nLabel, FALSE);
        }
    }
    // Done last so that a missing permission wins over whatever the loop above has set.
    if (!UiCanModifyDocSettings(pSheet))
        for (size_t i = 0; i < nLocked; i++)
            DlgEnableVisibleItem(hDlg, pnLocked[i], FALSE);
}

// Both list views repaint whole rows: the clip box of every paint is widened to the client width.
LRESULT CALLBACK FullRowPaintProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // One procedure serves both lists, so the control id decides which saved procedure gets the
    // message.
    const bool bTray = GetDlgCtrlID(hWnd) == 1844;
    WNDPROC pfnOld = bTray ? g_state.pfnTrayList : g_state.pfnMediaList;
    // BeginPaint validates the damaged area, and the InvalidateRect inside the paint marks the
    // same strip again at full client width. That mark survives EndPaint, so the list's own
    // WM_PAINT below finds whole rows to draw. With damage from x = 50 to 80 in a client 300 wide,
    // it repaints 0 to 300.
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rcClip, rcClient;
        GetClipBox(hdc, &rcClip);
        GetClientRect(hWnd, &rcClient);
        rcClip.left = rcClient.left;
        rcClip.right = rcClient.right;
        InvalidateRect(hWnd, &rcClip, FALSE);
        EndPaint(hWnd, &ps);
    }
    return pfnOld ? CallWindowProcW(pfnOld, hWnd, uMsg, wParam, lParam)
                  : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void Subclass(HWND hDlg, INT nId, WNDPROC* ppfnOld) {
    // The old procedure is stored only when the control exists, so a template without that list
    // leaves the pointer alone.
    if (HWND h = GetDlgItem(hDlg, nId))
        *ppfnOld = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FullRowPaintProc)));
}

// Called at WM_DESTROY, when the dialog's children still exist. The pointer is cleared even if the
// control is gone, so the next opening does not start with an old procedure.
void Unsubclass(HWND hDlg, INT nId, WNDPROC* ppfnOld) {
    if (HWND h = GetDlgItem(hDlg, nId); h && *ppfnOld)
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*ppfnOld));
    *ppfnOld = nullptr;
}

// The printer's reported tray paper over the device options' tray records, when the sheet has it.
void CopyReportedTrays(LPCPROPSHEETPAGEW pSheet) {
    LPBYTE pInfo = UiGetDevTrayInfo(pSheet);
    PDEVOPTION pDev = UiGetDevOption(pSheet);
    if (!pInfo || !pDev)
        return;
    // The block starts with a DWORD that says whether the records behind it are valid; the records
    // begin at byte 4. With 0 there, the device options keep the trays they have.
    DWORD dwValid;
    memcpy(&dwValid, pInfo, sizeof(dwValid));
    if (dwValid)
        memcpy(pDev->TraySetting, pInfo + sizeof(DWORD), sizeof(pDev->TraySetting));
}

// Common strings first, then the dialog's own, so the specific text wins where both name a
// control.
void Relabel(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nDialogId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTableById(nDialogId));
}

// ---- The trays of the Paper Setting dialog ----------------------------------------------------------------

// The r-th input tray that is not the automatic one; null when there is none.
const CMNDCINTRAY* TrayOfRow(INT r) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    const DWORD dwAuto = Cst_GetAutoTrayId();
    INT n = 0;
    for (const CMNDCINTRAY* p = pCmn ? pCmn->pInTray : nullptr; p && p->head.szKey[0] != 0; p++) {
        if (static_cast<DWORD>(p->head.nId) == dwAuto)
            continue;
        // Disabled trays are counted too; only the automatic one is left out. For the list
        // automatic, A, B, row 0 is A and row 1 is B. ChooseRow numbers rows in the same way, and
        // both must change together.
        if (n++ == r)
            return p;
    }
    return nullptr;
}

// Gives -1 without a selection; RowInfo turns that into null.
INT SelectedRow(HWND hDlg) {
    return static_cast<INT>(
        SendDlgItemMessageW(hDlg, 1848, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Row r of the media list and record r of PTInfoEach belong together by index. Rows outside the
// array, -1 included, give null, which the callers use as their test for "no record".
PTINFO* RowInfo(LPCPROPSHEETPAGEW pSheet, INT r) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p || r < 0 || r >= static_cast<INT>(OEMDEV_TRAY_COUNT))
        return nullptr;
    return &p->PTInfoEach[r];
}

// The cells of row r from record r; in insert mode the row is inserted first with its tray's name.
void UpdateMediaRow(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT r, bool bInsert) {
    HWND hList = GetDlgItem(hDlg, 1848);
    const CMNDCINTRAY* pTray = TrayOfRow(r);
    PTINFO* pInfo = RowInfo(pSheet, r);
    // A row without a tray or record is skipped in insert mode as well, so SetupMediaList can
    // simply try every record index.
    if (!hList || !pTray || !pInfo)
        return;
    WCHAR szName[33] = {};
    memcpy(szName, pTray->szDispName, sizeof(pTray->szDispName));
    if (bInsert) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = szName;
        SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Hidden columns take no number, matching how SetupMediaList inserts them. With the weight
    // hidden, type is column 1, colour 2 and holes 3.
    INT nColumn = 1;
    for (int f = 0; f < MF_COUNT; f++) {
        if (!Basic_IsMediaColumnShown(kMedia[f].pszColumnKey))
            continue;
        HWND hCombo = GetDlgItem(hDlg, kMedia[f].nList);
        const LRESULT n = hCombo ? SendMessageW(hCombo, CB_GETCOUNT, 0, 0) : 0;
        // The cell text comes from the matching combo entry, so FillMediaList must have run
        // before. When no entry has the value, the cell keeps its old text.
        for (LRESULT i = 0; i < n; i++) {
            const CMNDCITEMHEAD* p = ListItem(hCombo, i);
            if (!p || p->nId != FieldOf(pInfo, static_cast<MEDIAFIELD>(f)))
                continue;
            WCHAR szText[49] = {};
            memcpy(szText, reinterpret_cast<const BYTE*>(p) + sizeof(CMNDCITEMHEAD), 48 * sizeof(WCHAR));
            szText[f == MF_WEIGHT ? 48 : 32] = 0;
            LVITEMW cell = {};
            cell.iSubItem = nColumn;
            cell.pszText = szText;
            SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&cell));
            break;
        }
        nColumn++;
    }
}

// Loads the four combos from the selected row's record and remembers that row; without a selection
// both stay as they are.
void ShowRowFields(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const INT r = SelectedRow(hDlg);
    PTINFO* pInfo = RowInfo(pSheet, r);
    if (!pInfo)
        return;
    for (int f = 0; f < MF_COUNT; f++)
        ShowMedia(hDlg, pInfo, static_cast<MEDIAFIELD>(f));
    g_state.nWeightRow = r;
}

void SelectRow(HWND hDlg, INT r, UINT uState) {
    // State and mask are equal, so the given bits are set and the others left alone. Setting the
    // selection makes the list send LVN_ITEMCHANGED at once, which enters MediaListItemChanged
    // before this call returns. g_state.nRow must therefore name the row beforehand, or the
    // selection is treated as a new pick by the user.
    LVITEMW item = {};
    item.stateMask = uState;
    item.state = uState;
    SendDlgItemMessageW(hDlg, 1848, LVM_SETITEMSTATE, static_cast<WPARAM>(r),
                        reinterpret_cast<LPARAM>(&item));
    SendDlgItemMessageW(hDlg, 1848, LVM_ENSUREVISIBLE, static_cast<WPARAM>(r), FALSE);
}

void PaperSetRefreshEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    RefreshEnable(hDlg, pSheet, g_state.bStopped, kPaperSetLocked, sizeof(kPaperSetLocked) / sizeof(INT));
}

void SetupMediaList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hDlg, 1848);
    if (!hList)
        return;
    // Drawing is switched off while columns and rows are built, and on again at the end.
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    // Without HDS_BUTTONS the header items no longer behave like buttons.
    if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(hHeader, GWL_STYLE,
                          GetWindowLongPtrW(hHeader, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    RECT rc;
    GetWindowRect(hList, &rc);
    const INT cx = rc.right - rc.left;
    // Widths are a share of the list's width plus a fixed extra. For a list 400 wide the tray
    // column gets 400 * 20 / 100 + 20 = 100, type 100, weight 80, colour 60 and holes 40.
    const struct {
        const char16_t* pszTitle;
        const char* pszKey;
        INT nPercent, nExtra;
    } columns[] = {{u"Tray", "MediaTypeList_Tray", 20, 20},
                   {u"Type", "MediaTypeList_Type", 25, 0},
                   {u"Weight", "MediaTypeList_Weight", 20, 0},
                   {u"Color", "MediaTypeList_Color", 15, 0},
                   {u"Hole", "MediaTypeList_Hole", 10, 0}};
    INT nColumn = 0;
    for (const auto& c : columns) {
        // Column 0, the tray name, is inserted without asking; the rest follow
        // Basic_IsMediaColumnShown. nColumn advances only for inserted columns, which keeps the
        // numbers without gaps for UpdateMediaRow.
        if (nColumn > 0 && !Basic_IsMediaColumnShown(c.pszKey))
            continue;
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.cx = cx * c.nPercent / 100 + c.nExtra;
        col.pszText = const_cast<LPWSTR>(c.pszTitle);
        col.iSubItem = nColumn;
        SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nColumn), reinterpret_cast<LPARAM>(&col));
        nColumn++;
    }
    // The list holds a single picture, index 0, which DrawMediaListRow puts before trays that are
    // disabled.
    if (HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 1, 0)) {
        HICON hWarn = LoadIconW(nullptr, MAKEINTRESOURCEW(32515));
        ImageList_AddIcon(hImages, hWarn);
        if (hWarn)
            DestroyIcon(hWarn);
        HIMAGELIST hOld = reinterpret_cast<HIMAGELIST>(
            SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages)));
        // Setting an image list hands the previous one back, and it is no longer used by the
        // control, so it is destroyed here.
        if (hOld && hOld != hImages)
            ImageList_Destroy(hOld);
    }
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    // Columns and combos must be ready by now, since each inserted row fills its cells at once.
    for (INT r = 0; r < static_cast<INT>(OEMDEV_TRAY_COUNT); r++)
        UpdateMediaRow(hDlg, pSheet, r, true);
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

// The row the dialog opens on: the source tray, or the next available tray after it (or after the
// automatic tray) in list order; -1 and tray 0 when none qualifies.
INT ChooseRow(POEMDEV p, SHORT* pnSource) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    const DWORD dwAuto = Cst_GetAutoTrayId();
    INT nPos = 0, nAuto = 0;
    bool bSeeking = false;
    // nPos counts list entries and nAuto the automatic ones passed so far; their difference is the
    // row. For automatic, T1 (disabled), T2 with T1 as source, T2 is found at 2 - 1 = row 1.
    for (const CMNDCINTRAY* t = pCmn ? pCmn->pInTray : nullptr; t && t->head.szKey[0] != 0; t++, nPos++) {
        if (static_cast<DWORD>(t->head.nId) == dwAuto) {
            nAuto++;
            // With the automatic tray as source there is no row to match, so the next enabled tray
            // after it is taken.
            if (static_cast<DWORD>(p->nDefaultSource) == dwAuto)
                bSeeking = true;
            continue;
        }
        if (t->head.nId == p->nDefaultSource) {
            if (t->head.dwDisabled == 0) {
                *pnSource = static_cast<SHORT>(t->head.nId);
                return nPos - nAuto;
            }
            // The source tray itself is disabled, so the search goes on behind it; trays before it
            // are not considered.
            bSeeking = true;
            continue;
        }
        if (bSeeking && t->head.dwDisabled == 0) {
            *pnSource = static_cast<SHORT>(t->head.nId);
            return nPos - nAuto;
        }
    }
    *pnSource = 0;
    return -1;
}

INT_PTR PaperSetInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    // The lists are subclassed before they are filled, so their first paint already covers whole
    // rows.
    Subclass(hDlg, 1848, &g_state.pfnMediaList);
    Subclass(hDlg, 1844, &g_state.pfnTrayList);
    POEMDEV p = UiGetPrivDevmode(pSheet);
    // The backup must be taken before ChooseRow changes nDefaultSource below, so that Cancel
    // brings back the settings as they were on opening.
    if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet); pBackup && p)
        memcpy(pBackup, p, sizeof(OEMDEV));
    Relabel(hDlg, pSheet, PAPERSET_DIALOG_ID);
    g_state.nKind = 2;
    // The launcher's window is moved into the state and the global cleared, so a later opening
    // cannot pick up a page left over from this one.
    g_state.hOwnerPage = g_hOpeningPage;
    g_hOpeningPage = nullptr;
    if (!g_state.hOwnerPage || !IsWindow(g_state.hOwnerPage)) {
        // Opened without a launcher: the sheet's current page is the one whose button opened it.
        HWND hSheet = GetWindow(hDlg, GW_OWNER);
        g_state.hOwnerPage =
            hSheet ? reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    }
    // A declined tray change of an earlier opening must not undo the first click of this one.
    g_state.nChanges = 0;
    g_state.bStopped = false;
    // The combos come before SetupMediaList, whose rows copy their texts from them.
    for (int f = 0; f < MF_COUNT; f++)
        FillMediaList(hDlg, static_cast<MEDIAFIELD>(f));
    SetupMediaList(hDlg, pSheet);
    g_state.nRow = -1;
    if (p) {
        g_state.nSavedMediaType = p->nMediaType;
        g_state.nSavedDefaultSource = p->nDefaultSource;
        SHORT nSource = 0;
        g_state.nRow = ChooseRow(p, &nSource);
        // While the dialog is open, nDefaultSource names the tray of the selected row. The user's
        // own value is in nSavedDefaultSource and returns at WM_DESTROY.
        p->nDefaultSource = nSource;
    }
    // Evaluated with the chosen tray already in the settings, and before that row's fields are
    // shown.
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, PAPERSET_DIALOG_ID);
    if (g_state.nRow >= 0) {
        // The notification this causes finds nRow equal to the item, so it only shows the fields
        // and runs no tray check.
        SelectRow(hDlg, g_state.nRow, LVIS_SELECTED);
        ShowRowFields(hDlg, pSheet);
    }
    CopyReportedTrays(pSheet);
    Basic_SetupTrayMediaColumns(hDlg, 1844, TRUE);
    g_state.nTrayColumns = Basic_FillTrayMediaList(hDlg, pSheet, 1844);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Without the device status feature the reported-tray part is hidden and the remaining
    // controls move up to close the gap.
    if (pCmn && pCmn->Feature.fgDlg_MediaType_DevStatus == 0) {
        for (INT nId : {1844, 1845, 1899})
            DlgShowItem(hDlg, nId, FALSE);
        RECT rcLower = {}, rcUpper = {};
        if (HWND h = GetDlgItem(hDlg, 1846))
            GetWindowRect(h, &rcLower);
        if (HWND h = GetDlgItem(hDlg, 1845))
            GetWindowRect(h, &rcUpper);
        // The gap is the distance between the tops of 1845 and 1846. With 1845 at 100 and 1846 at
        // 260, dy is 160: each control below moves up by 160 and the dialog becomes 160 lower.
        const INT dy = rcLower.top - rcUpper.top;
        for (INT nId : {1846, 1848, 1005, 1003, 1089, 1091, 1084, 1086, 1097, 1094, 1, 2, 9}) {
            HWND h = GetDlgItem(hDlg, nId);
            if (!h)
                continue;
            RECT rc;
            GetWindowRect(h, &rc);
            // GetWindowRect gives screen coordinates, while SetWindowPos expects a child's
            // position in the parent's client area.
            MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
            SetWindowPos(h, nullptr, rc.left, rc.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT rcDlg;
        GetWindowRect(hDlg, &rcDlg);
        SetWindowPos(hDlg, nullptr, 0, 0, rcDlg.right - rcDlg.left, rcDlg.bottom - rcDlg.top - dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    PaperSetRefreshEnable(hDlg, pSheet);
    // Cleared last, so the first selection change by the user is counted as an ordinary one.
    g_state.bUpKey = false;
    return FALSE;
}

// Turns a row pick into a change of the tray setting. The new row and tray are written first,
// DoConstraints judges them for the owner page, and a declined pick restores row and tray. Picking
// the current row again skips all that and only reloads the combos.
void MediaListItemChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMLISTVIEW* pNotify) {
    if (pNotify->hdr.idFrom == 1844) {
        PaperSetRefreshEnable(hDlg, pSheet);
        return;
    }
    // A change of row sends one notice for the row losing the selection and one for the row
    // gaining it; only the second matters.
    if (pNotify->hdr.idFrom != 1848 || !(pNotify->uNewState & LVIS_SELECTED))
        return;
    POEMDEV p = UiGetPrivDevmode(pSheet);
    const INT nItem = pNotify->iItem;
    if (nItem != g_state.nRow && p) {
        // A change made with the up arrow skips the count, and the flag is used up by that one
        // change.
        if (g_state.bUpKey) {
            g_state.bUpKey = false;
            g_state.nChanges = 0;
        } else if (++g_state.nChanges >= 2) {
            SelectRow(hDlg, g_state.nRow, LVIS_SELECTED | LVIS_FOCUSED);
            g_state.nChanges = 0;
            return;
        }
        const INT nOld = g_state.nRow;
        const SHORT nOldSource = p->nDefaultSource;
        // Set before the check, so that notices for this row arriving meanwhile are not taken for
        // another pick.
        g_state.nRow = nItem;
        g_state.bStopped = false;
        UpdateMediaRow(hDlg, pSheet, nItem, false);
        WCHAR szText[64] = {};
        LVITEMW item = {};
        item.pszText = szText;
        item.cchTextMax = 64;
        SendDlgItemMessageW(hDlg, 1848, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem),
                            reinterpret_cast<LPARAM>(&item));
        const DWORD dwAuto = Cst_GetAutoTrayId();
        const CMNDCDATA* pCmn = GetCmnDcData();
        // The tray is found by the name shown in column 0, ignoring case, and the automatic tray
        // is left out. If no name matches, nDefaultSource stays as it was.
        for (const CMNDCINTRAY* t = pCmn ? pCmn->pInTray : nullptr; t && t->head.szKey[0] != 0; t++) {
            WCHAR szName[33] = {};
            memcpy(szName, t->szDispName, sizeof(t->szDispName));
            if (static_cast<DWORD>(t->head.nId) != dwAuto && lstrcmpiW(szName, szText) == 0) {
                p->nDefaultSource = static_cast<SHORT>(t->head.nId);
                break;
            }
        }
        // The tray is the owner page's setting: the engine knows the tray control by that page's id.
        HWND hAsking = g_state.hOwnerPage && IsWindow(g_state.hOwnerPage) ? g_state.hOwnerPage : hDlg;
        const INT nResult = DoConstraints(0, hAsking, nullptr, 1006, -1, 0);
        if (nResult == 100) {
            // Declined: the previous row and its tray.
            p->nDefaultSource = nOldSource;
            // nRow goes back before the selection does, because SelectRow notifies this method
            // again and must find the old row already current.
            g_state.nRow = nOld;
            SelectRow(hDlg, nOld, LVIS_SELECTED | LVIS_FOCUSED);
        } else if (nResult == 101) {
            // Refused: the row stays picked with its media lists disabled; the tray is not taken.
            p->nDefaultSource = nOldSource;
            g_state.bStopped = true;
        }
        g_state.nChanges = 0;
        PaperSetRefreshEnable(hDlg, pSheet);
    }
    // The selection may have moved back by now, so the fields are read for the row selected at
    // this point, not for nItem.
    ShowRowFields(hDlg, pSheet);
}

// A media list change of the selected row (Paper Setting) or of the automatic tray's record.
BOOL MediaChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, MEDIAFIELD f, PTINFO* pInfo, INT nDialogId,
                 bool bTypeToo) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!pInfo || !p)
        return FALSE;
    // The whole record is kept, not just the one field, so a declined change also undoes whatever
    // else the check altered in it.
    PTINFO kept;
    memcpy(&kept, pInfo, sizeof(kept));
    const SHORT nKeptMediaType = p->nMediaType;
    INT nValue = 0;
    // ReadMedia stands first in the condition because it must run for all four fields. Only the
    // Paper Setting dialog passes bTypeToo; there nMediaType follows the picked type for the
    // check, and WM_DESTROY puts the saved value back.
    if (ReadMedia(hDlg, pInfo, f, &nValue) && f == MF_TYPE && bTypeToo)
        p->nMediaType = static_cast<SHORT>(nValue);
    const INT nResult = DoConstraints(0, hDlg, nullptr, kMedia[f].nList, -1, 0);
    if (nResult == 100 || nResult == 101) {
        memcpy(pInfo, &kept, sizeof(kept));
        if (f == MF_TYPE)
            p->nMediaType = nKeptMediaType;
        // Shown after the record is restored, so the combo returns to the old entry.
        ShowMedia(hDlg, pInfo, f);
    }
    DispHintControl(hDlg, pSheet, nDialogId);
    return TRUE;
}

void CopyDeviceStatus(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    PDEVOPTION pDev = UiGetDevOption(pSheet);
    if (!p || !pDev)
        return;
    // Keys are copied into zeroed buffers one byte longer than the 32 bytes of a key, so a key
    // that fills its field is still terminated. Case is ignored.
    auto sameKey = [](const CHAR* a, const CHAR* b) {
        CHAR x[33] = {}, y[33] = {};
        memcpy(x, a, 32);
        memcpy(y, b, 32);
        return lstrcmpiA(x, y) == 0;
    };
    // Three lists are joined by key: the row's tray, the device record of that tray and the
    // settings record of the same key. The loop ends when TrayOfRow has no further row.
    for (INT r = 0; const CMNDCINTRAY* pTray = TrayOfRow(r); r++) {
        for (const SRCTRAYSETTING& rec : pDev->TraySetting) {
            if (rec.szTrayKey[0] == 0)
                break;
            if (!sameKey(rec.szTrayKey, pTray->head.szKey))
                continue;
            for (PTINFO& info : p->PTInfoEach) {
                if (info.szKey[0] == 0)
                    break;
                if (!sameKey(info.szKey, rec.szTrayKey))
                    continue;
                // A device value of -1, or 255 for the holes, means nothing was reported. If type
                // is 2 and weight -1, the type is taken over and the weight keeps the user's
                // value.
                const struct {
                    MEDIAFIELD f;
                    INT nDevice;
                    INT nUnknown;
                } fields[] = {{MF_TYPE, static_cast<SHORT>(rec.nPaperType), -1},
                              {MF_WEIGHT, static_cast<SHORT>(rec.nPaperWeight), -1},
                              {MF_COLOR, static_cast<SHORT>(rec.nPaperColor), -1},
                              {MF_HOLE, rec.nPaperPrePunched, 255}};
                for (const auto& fd : fields)
                    if (Basic_IsMediaColumnShown(kMedia[fd.f].pszColumnKey) && fd.nDevice != fd.nUnknown)
                        SetFieldOf(&info, fd.f, fd.nDevice);
                break;
            }
        }
        // Rows are rewritten even when the device had no record for them; they then show the same
        // values again.
        UpdateMediaRow(hDlg, pSheet, r, false);
    }
    ShowRowFields(hDlg, pSheet);
    PaperSetRefreshEnable(hDlg, pSheet);
}

// The media fields of one record back to the printer's defaults, without a check.
BOOL MediaDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet, PTINFO* pInfo,
                  const PTINFO* (*pfnDefault)(const OEMDEV&, INT), INT r) {
    DlgEnsureFocus(hDlg, 1032);
    if (!pInfo)
        return FALSE;
    // The defaults are built in a separate, zeroed block, so the working settings stay untouched
    // if they cannot be obtained. The pointer frees the block on each return.
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return FALSE;
    // The caller supplies the picker: record n of PTInfoEach for the Paper Setting dialog,
    // PTInfoAuto for the other one, which ignores n.
    const PTINFO* pFrom = pfnDefault(*pDefault, r);
    for (int f = 0; f < MF_COUNT; f++) {
        const MEDIAFIELD mf = static_cast<MEDIAFIELD>(f);
        // Equal fields are skipped, so combos that already show the default are not set again.
        if (FieldOf(pInfo, mf) == FieldOf(pFrom, mf))
            continue;
        SetFieldOf(pInfo, mf, FieldOf(pFrom, mf));
        ShowMedia(hDlg, pInfo, mf);
    }
    return TRUE;
}

INT_PTR PaperSetCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case IDOK:
        g_state.bStopped = false;
        // End code 1 makes Page_RunSubDialog mark the page changed. The media records stay as
        // edited; WM_DESTROY still restores the borrowed media type and tray.
        EndDialog(hDlg, 1);
        return FALSE;
    case IDCANCEL:
        // The copy must be back in the working settings before EndDialog. Code 2 tells the
        // launcher that there is nothing to mark.
        if (POEMDEV p = UiGetPrivDevmode(pSheet))
            if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet))
                memcpy(p, pBackup, sizeof(OEMDEV));
        g_state.bStopped = false;
        EndDialog(hDlg, 2);
        return TRUE;
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 1500);
        return FALSE;
    case 1032: {
        const INT r = SelectedRow(hDlg);
        // Checked here because r is also used as an index into the default settings, where
        // RowInfo's own test would come too late.
        if (r < 0 || r >= static_cast<INT>(OEMDEV_TRAY_COUNT))
            return FALSE;
        const BOOL b = MediaDefault(
            hDlg, pSheet, RowInfo(pSheet, r), [](const OEMDEV& d, INT n) { return &d.PTInfoEach[n]; }, r);
        UpdateMediaRow(hDlg, pSheet, r, false);
        return b;
    }
    case 1899:
        if (wCode == BN_CLICKED)
            CopyDeviceStatus(hDlg, pSheet);
        return TRUE;
    default:
        break;
    }
    // Sent when the user accepts an entry. CB_SETCURSEL causes no such notice, so ShowMedia can
    // put an old value back without starting another change.
    if (wCode == CBN_SELENDOK)
        for (int f = 0; f < MF_COUNT; f++)
            if (kMedia[f].nList == wId) {
                // Without a selected row, RowInfo gives null and MediaChange returns FALSE before
                // reading anything.
                const INT r = SelectedRow(hDlg);
                if (!MediaChange(hDlg, pSheet, static_cast<MEDIAFIELD>(f), RowInfo(pSheet, r),
                                 PAPERSET_DIALOG_ID, true))
                    return FALSE;
                // Runs after a possible undo, so the row shows what the record finally holds.
                UpdateMediaRow(hDlg, pSheet, r, false);
                return TRUE;
            }
    return FALSE;
}

void DrawMediaListRow(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    HWND hList = GetDlgItem(hDlg, 1848);
    if (!hList || !pItem)
        return;
    HDC hdc = pItem->hDC;
    // An item id of -1 means the list is empty; there is no row to draw, only the focus.
    if (pItem->itemID == static_cast<UINT>(-1)) {
        DrawFocusRect(hdc, &pItem->rcItem);
        return;
    }
    // Disabled is decided first and rules out selected, so a disabled list does not show a
    // highlighted row.
    const bool bDisabled = !IsWindowEnabled(hList) || (pItem->itemState & ODS_DISABLED);
    const bool bSelected = !bDisabled && (pItem->itemState & ODS_SELECTED);
    COLORREF crBack, crText;
    if (bDisabled) {
        crBack = GetSysColor(COLOR_BTNFACE);
        crText = GetSysColor(COLOR_GRAYTEXT);
    } else if (bSelected) {
        crBack = GetSysColor(COLOR_HIGHLIGHT);
        crText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        crBack = static_cast<COLORREF>(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
        // CLR_NONE means the list has no text background colour of its own, and a brush cannot be
        // made from it.
        if (crBack == CLR_NONE)
            crBack = GetSysColor(COLOR_WINDOW);
        crText = GetSysColor(COLOR_WINDOWTEXT);
    }
    HBRUSH hBrush = CreateSolidBrush(crBack);
    RECT rcClient;
    GetClientRect(hList, &rcClient);
    RECT rcRow = {pItem->rcItem.left + 1, pItem->rcItem.top, rcClient.right - 1, pItem->rcItem.bottom};
    FillRect(hdc, &rcRow, hBrush);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, crText);
    WCHAR szText[257] = {};
    LVITEMW item = {};
    item.pszText = szText;
    item.cchTextMax = 257;
    SendMessageW(hList, LVM_GETITEMTEXTW, pItem->itemID, reinterpret_cast<LPARAM>(&item));
    const CMNDCDATA* pCmn = GetCmnDcData();
    for (const CMNDCINTRAY* t = pCmn ? pCmn->pInTray : nullptr; t && t->head.szKey[0] != 0; t++) {
        WCHAR szName[33] = {};
        memcpy(szName, t->szDispName, sizeof(t->szDispName));
        // The description's tray is looked up by the displayed name, since the row itself carries
        // no link to it.
        if (lstrcmpW(szName, szText) == 0) {
            if (t->head.dwDisabled)
                if (HIMAGELIST h =
                        reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0)))
                    ImageList_Draw(h, 0, hdc, pItem->rcItem.left + 3, pItem->rcItem.top, ILD_TRANSPARENT);
            break;
        }
    }
    const INT cx0 = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, 0, 0));
    // The text starts 20 pixels in, leaving room for the 16-pixel icon drawn at 3, which ends at
    // 19. Rows without an icon keep the same indent, so the names line up.
    RECT rcCell = {pItem->rcItem.left + 20, pItem->rcItem.top + 1, pItem->rcItem.left + cx0,
                   pItem->rcItem.bottom};
    ExtTextOutW(hdc, rcCell.left, rcCell.top, ETO_CLIPPED, &rcCell, szText,
                static_cast<UINT>(lstrlenW(szText)), nullptr);
    INT xRight = pItem->rcItem.left + cx0;
    for (INT i = 1;; i++) {
        LVCOLUMNW col = {};
        col.mask = LVCF_WIDTH;
        // The number of columns depends on the description, so the loop runs until the list has no
        // column i.
        if (!SendMessageW(hList, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col)))
            break;
        // Column 2 is filled as far as the client edge, which also covers the space to the right
        // of the last column. Later columns then paint over their part: with column 2 from 200 to
        // 280 in a client of 400, 200 to 400 is filled and column 3 starts again at 280.
        RECT rc = {xRight, pItem->rcItem.top, i == 2 ? rcClient.right : xRight + col.cx,
                   pItem->rcItem.bottom};
        FillRect(hdc, &rc, hBrush);
        WCHAR szCell[257] = {};
        LVITEMW cell = {};
        cell.iSubItem = i;
        cell.pszText = szCell;
        cell.cchTextMax = 257;
        SendMessageW(hList, LVM_GETITEMTEXTW, pItem->itemID, reinterpret_cast<LPARAM>(&cell));
        RECT rcText = {rc.left + 3, rc.top + 1, rc.right, rc.bottom};
        ExtTextOutW(hdc, rcText.left, rcText.top, ETO_CLIPPED, &rcText, szCell,
                    static_cast<UINT>(lstrlenW(szCell)), nullptr);
        xRight += col.cx;
    }
    DeleteObject(hBrush);
    // The focus rectangle is drawn last because the fills above would erase it, and only while the
    // list really has the focus.
    if ((pItem->itemState & ODS_FOCUS) && GetFocus() == hList)
        DrawFocusRect(hdc, &pItem->rcItem);
}

// ---- The auto-tray dialog -----------------------------------------------------------------------------

PTINFO* AutoInfo(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    return p ? &p->PTInfoAuto : nullptr;
}

void AutoTrayRefreshEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    RefreshEnable(hDlg, pSheet, false, kAutoTrayLocked, sizeof(kAutoTrayLocked) / sizeof(INT));
}

INT_PTR AutoTrayInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    // Only the tray list is subclassed, as this dialog has no media list 1848; its WM_DESTROY
    // undoes just that one.
    Subclass(hDlg, 1844, &g_state.pfnTrayList);
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet); pBackup && p)
        memcpy(pBackup, p, sizeof(OEMDEV));
    Relabel(hDlg, pSheet, AUTOTRAY_DIALOG_ID);
    g_state.nKind = 1;
    // Runs before the combos are set, so they show what the automatic record holds after the
    // evaluation.
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, AUTOTRAY_DIALOG_ID);
    for (int f = 0; f < MF_COUNT; f++) {
        FillMediaList(hDlg, static_cast<MEDIAFIELD>(f));
        ShowMedia(hDlg, AutoInfo(pSheet), static_cast<MEDIAFIELD>(f));
    }
    CopyReportedTrays(pSheet);
    Basic_SetupTrayMediaColumns(hDlg, 1844, TRUE);
    g_state.nTrayColumns = Basic_FillTrayMediaList(hDlg, pSheet, 1844);
    AutoTrayRefreshEnable(hDlg, pSheet);
    return FALSE;
}

INT_PTR AutoTrayCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case IDOK:
        EndDialog(hDlg, 1);
        return FALSE;
    case IDCANCEL:
        // Puts back the backup taken in AutoTrayInit, which undoes every media change made in this
        // dialog.
        if (POEMDEV p = UiGetPrivDevmode(pSheet))
            if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet))
                memcpy(p, pBackup, sizeof(OEMDEV));
        EndDialog(hDlg, 2);
        return TRUE;
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 1560);
        return FALSE;
    case 1032:
        if (wCode == BN_CLICKED)
            MediaDefault(
                hDlg, pSheet, AutoInfo(pSheet), [](const OEMDEV& d, INT) { return &d.PTInfoAuto; }, 0);
        return TRUE;
    default:
        break;
    }
    if (wCode == CBN_SELENDOK)
        for (int f = 0; f < MF_COUNT; f++)
            if (kMedia[f].nList == wId)
                return MediaChange(hDlg, pSheet, static_cast<MEDIAFIELD>(f), AutoInfo(pSheet),
                                   AUTOTRAY_DIALOG_ID, false);
    return FALSE;
}

} // namespace

// Decides both the columns of the media list and the visibility of the matching combos, so the two
// agree. A feature flag of 0 hides weight, colour or holes whatever the dialog mode is. Mode 1
// then shows all that is left, mode 2 drops the weight and mode 3 also colour and holes. In mode 2
// with colour and holes supported, type, colour and holes remain. Other modes hide everything.
INT Basic_IsMediaColumnShown(LPCSTR pszKey) {
    const CMNDCDATA* p = GetCmnDcData();
    if (!p || !pszKey)
        return 0;
    if (!lstrcmpA(pszKey, "MediaTypeList_Size") || !lstrcmpA(pszKey, "MediaTypeList_Orient"))
        return 0;
    const bool bWeight = !lstrcmpA(pszKey, "MediaTypeList_Weight");
    const bool bColor = !lstrcmpA(pszKey, "MediaTypeList_Color");
    const bool bHole = !lstrcmpA(pszKey, "MediaTypeList_Hole");
    if ((bWeight && p->Feature.fgMediaWeight == 0) || (bColor && p->Feature.fgMediaColor == 0) ||
        (bHole && p->Feature.fgMediaPrePunched == 0))
        return 0;
    switch (p->Feature.nDlg_MediaType) {
    case 1:
        return 1;
    case 2:
        return bWeight ? 0 : 1;
    case 3:
        return bWeight || bColor || bHole ? 0 : 1;
    default:
        return 0;
    }
}

// The kind is set while WM_INITDIALOG is handled and returns to 0 at WM_DESTROY, so a value other
// than 0 means one of the two dialogs is open.
INT PaperSet_GetDialogState(void) {
    return g_state.nKind;
}

INT PaperSet_GetRememberedTrayRow(LPCPROPSHEETPAGEW pSheet) {
    (void)pSheet;
    // Starts at 0 and afterwards names the last row whose fields were shown, also once the dialog
    // is closed.
    return g_state.nWeightRow;
}

INT_PTR CALLBACK Basic_PaperSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hooks come first; when the device library takes a message, WM_INITDIALOG included,
    // nothing below runs for it.
    if (Page_RunDialogHooks(PAPERSET_DIALOG_ID, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    // DWLP_USER is filled by PaperSetInit, so until then the context has to come from lParam.
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return PaperSetInit(hDlg, lParam);
    case WM_DESTROY:
        Unsubclass(hDlg, 1848, &g_state.pfnMediaList);
        Unsubclass(hDlg, 1844, &g_state.pfnTrayList);
        g_state.nKind = 0;
        g_state.hOwnerPage = nullptr;
        // Done for OK and Cancel alike: both settings served only to name the selected row and its
        // type during checks. If the dialog opened with tray 3 and the user ended on tray 5, the
        // setting is 3 again.
        if (POEMDEV p = UiGetPrivDevmode(pSheet)) {
            p->nMediaType = g_state.nSavedMediaType;
            p->nDefaultSource = g_state.nSavedDefaultSource;
        }
        return 0;
    case WM_MEASUREITEM:
        return MeasureMediaCombo(lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (IsMediaCombo(pItem->CtlID))
            Stamp_DrawIconComboItem(hDlg, pItem);
        else if (pItem->CtlID == 1844)
            Basic_DrawTrayMediaRow(hDlg, pItem, g_state.nTrayColumns, 1844, FALSE);
        else if (pItem->CtlID == 1848)
            DrawMediaListRow(hDlg, pItem);
        else
            return FALSE;
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr)
            return 0;
        // The key notice arrives before the selection change it causes, so the flag is ready when
        // MediaListItemChanged looks at it. Any other key clears it and restarts the count.
        if (pHdr->code == static_cast<UINT>(LVN_KEYDOWN)) {
            g_state.nChanges = 0;
            g_state.bUpKey = false;
            const NMLVKEYDOWN* pKey = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
            if (GetFocus() == GetDlgItem(hDlg, 1848) && pKey->wVKey == VK_UP)
                g_state.bUpKey = true;
        } else if (pHdr->code == static_cast<UINT>(LVN_ITEMCHANGED)) {
            MediaListItemChanged(hDlg, pSheet, reinterpret_cast<const NMLISTVIEW*>(lParam));
        }
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kPaperSetHelp);
    case WM_COMMAND:
        return PaperSetCommand(hDlg, pSheet, wParam);
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK Basic_AutoTrayDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(AUTOTRAY_DIALOG_ID, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet =
        uMsg == WM_INITDIALOG ? reinterpret_cast<LPCPROPSHEETPAGEW>(lParam) : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return AutoTrayInit(hDlg, lParam);
    // Nothing has to be put back into the settings here, since this dialog does not borrow the
    // media type or the tray.
    case WM_DESTROY:
        Unsubclass(hDlg, 1844, &g_state.pfnTrayList);
        g_state.nKind = 0;
        return 0;
    case WM_MEASUREITEM:
        return MeasureMediaCombo(lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (IsMediaCombo(pItem->CtlID))
            Stamp_DrawIconComboItem(hDlg, pItem);
        else if (pItem->CtlID == 1844)
            Basic_DrawTrayMediaRow(hDlg, pItem, g_state.nTrayColumns, 1844, FALSE);
        else
            return FALSE;
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kAutoTrayHelp);
    case WM_COMMAND:
        return AutoTrayCommand(hDlg, pSheet, wParam);
    default:
        return FALSE;
    }
}

// Opens the dialog without the sheet's sub-dialog marks and without marking the page changed; a
// caller has to act on the returned end code itself. Basic_OpenPaperSetting does both.
INT_PTR DlgBox_MediaType(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    g_hOpeningPage = hParent;
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hParent, PAPERSET_DIALOG_ID,
                                        Basic_PaperSettingDlgProc, reinterpret_cast<LPARAM>(pSheet));
    g_hOpeningPage = nullptr; // a dialog that was never made took nothing
    return nResult;
}

INT_PTR DlgBox_MediaTypeAuto(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, AUTOTRAY_DIALOG_ID, Basic_AutoTrayDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Basic_OpenPaperSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Must be set before the call, because WM_INITDIALOG, where the dialog takes it, arrives while
    // the call is still running.
    g_hOpeningPage = hPage;
    const INT_PTR nResult = Page_RunSubDialog(hPage, pSheet, PAPERSET_DIALOG_ID, Basic_PaperSettingDlgProc,
                                              reinterpret_cast<LPARAM>(pSheet));
    // Cleared again in case the dialog was never created and so took nothing.
    g_hOpeningPage = nullptr;
    return nResult;
}

// Needs no opening page: this dialog changes no tray, so it has no check to run on a page's
// behalf.
INT_PTR Basic_OpenAutoTray(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, AUTOTRAY_DIALOG_ID, Basic_AutoTrayDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
