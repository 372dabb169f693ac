// The Overlay Information dialog of the host form files: the lists of the sheet's forms (shared ones first),
// the information of the chosen forms (tabbed text on 119, a report list on 212), Import through the form
// file dialog, Delete after a question, the pages and placement lists with their constraint checks, Default,
// OK storing the positions, and Cancel keeping a list that Import or Delete changed.
#include "ovlinfodlg.h"

#include <commctrl.h>

#include <stdio.h>
#include <string.h>

#include <memory>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <formfile.h>
#include <printerkey.h>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../quality/fetchdesk.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "ovlformdlg.h"
#include "ovlformlist.h"
#include "ovlmanagedlg.h"
#include "ovlsection.h"
#include "ovlsheet.h"

namespace {

// Runs the modal dialog in two variants that DlgBox_OverlayInfo chooses between:
// Dlg_OverlayInformationProc for form files and DriverFormInfoProc, on template 195, for driver
// forms. Both keep the current form in a slot of the sheet's work area and the settings in the
// sheet's private devmode; list items carry node addresses that are looked up in the sheet's list
// before use. A changed setting is written to the devmode, put through DoConstraints, taken back
// on result 100 or 101, and otherwise posted to the sheet. Init must clear the list-changed flag,
// because Cancel decides by it how much of the backup devmode to restore.
constexpr INT kHookId = 119; // the device library knows both host templates by this id
// A template need not hold all of these controls. kOther, kOtherBox and kView belong to the
// two-form layout, and the code asks GetDlgItem for them at run time instead of testing the
// template number.
constexpr INT kList = 1326, kOther = 3169, kOtherBox = 3168, kText = 1436, kView = 3170;
constexpr INT kPages = 1272, kPlacement = 1275, kImport = 1277, kDelete = 1278, kDefault = 1032;
// Counted in characters, not bytes: it sizes the WCHAR buffer and is passed on as the character
// limit of the text builder.
constexpr INT kInfoChars = 2048;

// Shared by both dialog variants and passed to every DoConstraints call here, so init must create
// it before the first constraint check. Each init overwrites the handle of the previous dialog.
HWND s_hToolWnd = nullptr;

// Pairs of control id and help topic, closed by a 0, 0 pair. Several controls may share one topic,
// as 1271 and 1272 do with 4030; a new control needs its pair before the closing one.
const DWORD kHelp[] = {2122, 4052, 1326, 4053, 2123, 4022, 1435, 4100, 1436, 4100,
                       1437, 4110, 1438, 4120, 1278, 4070, 1277, 4060, 1271, 4030,
                       1272, 4030, 1274, 4040, 1275, 4040, 1143, 4142, 1210, 4144,
                       1032, 4130, 3168, 4150, 3169, 4054, 3170, 4101, 1069, static_cast<DWORD>(-1),
                       0,    0};
// Controls to disable when the user may not change document settings. Both init routines walk this
// list after their enable routine has run, since that routine would switch several of them on
// again.
const INT kNoPermission[] = {2122, 1326, 1435, 1436, 1437, 1438, 1278,
                             1277, 2123, 1271, 1272, 1274, 1275, 1032};

// Null for messages that arrive before WM_INITDIALOG has stored the page pointer in the window, so
// callers test the result.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}
// Passes a null sheet through as a null devmode, so a handler needs one test to cover both cases.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}
PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}
// Tells the two-form template from the plain one by the presence of its second list.
bool HasOther(HWND hDlg) {
    return GetDlgItem(hDlg, kOther) != nullptr;
}
// Without common data the colour row counts as shown. Whoever leaves the row out must do so for
// labels and values alike, or the rows of the report list no longer match.
bool ColorShown() {
    const CMNDCDATA* p = GetCmnDcData();
    return !p || p->Feature.fgOverlayInfoColor == 1;
}
// The opposite default to ColorShown: without common data the shared-form icons are off.
bool SharedFeature() {
    const CMNDCDATA* p = GetCmnDcData();
    return p && p->Feature.fgOverlay_Shared == 1;
}

// Turns stored item data back into a node by comparing addresses along both chains. The data
// itself is not dereferenced, so the address of a node that has left the list gives null instead
// of being followed. Zero gives null at once.
POVLFORMFILE NodeOf(LPCPROPSHEETPAGEW pSheet, LPARAM data) {
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    if (!pList || !data)
        return nullptr;
    for (POVLFORMFILE p : {pList->pSharedHead, pList->pOwnHead})
        for (; p; p = p->pNext)
            if (reinterpret_cast<LPARAM>(p) == data)
                return p;
    return nullptr;
}
// The slot holds a raw address that can outlive its node, so it is read as a number and passed
// through NodeOf. A form that was removed then reads as "no form".
POVLFORMFILE First(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    return w ? NodeOf(pSheet, SheetWork_Read<LPARAM>(w, SHEETWORK_OVL_FIRSTFORM)) : nullptr;
}
POVLFORMFILE Other(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    return w ? NodeOf(pSheet, SheetWork_Read<LPARAM>(w, SHEETWORK_OVL_OTHERFORM)) : nullptr;
}
// Null clears the slot. Without a work area nothing is kept, and First then reports no form.
void SetFirst(LPCPROPSHEETPAGEW pSheet, POVLFORMFILE p) {
    if (PSHEETWORK w = Work(pSheet))
        SheetWork_Write<LPVOID>(w, SHEETWORK_OVL_FIRSTFORM, p);
}
void SetOther(LPCPROPSHEETPAGEW pSheet, POVLFORMFILE p) {
    if (PSHEETWORK w = Work(pSheet))
        SheetWork_Write<LPVOID>(w, SHEETWORK_OVL_OTHERFORM, p);
}
// Sets the flag that OnCancel and DrvOnCancel read to decide between a full restore and keeping
// the edited list.
void MarkListChanged(LPCPROPSHEETPAGEW pSheet) {
    if (PSHEETWORK w = Work(pSheet))
        SheetWork_Write<INT>(w, SHEETWORK_OVL_LISTCHANGED, 1);
}
bool ListChanged(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK w = Work(pSheet);
    return w && SheetWork_Read<INT>(w, SHEETWORK_OVL_LISTCHANGED) != 0;
}

// LB_ERR is mapped to 0 because NodeOf and DrvNodeOf both answer null for 0; a bad index therefore
// ends as "no node" and needs no test of its own.
LPARAM ItemData(HWND hList, LRESULT n) {
    const LRESULT d = SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(n), 0);
    return d == LB_ERR ? 0 : d;
}
LRESULT Selection(HWND hDlg, INT nId) {
    return SendDlgItemMessageW(hDlg, nId, LB_GETCURSEL, 0, 0);
}
// Selects the item carrying this node. A null or unlisted node leaves the index at -1, which
// LB_SETCURSEL takes as "clear the selection". The message sends no LBN_SELCHANGE, so the form
// slots stay as they are.
void SelectNode(HWND hDlg, INT nId, const OVLFORMFILE* pNode) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h)
        return;
    LRESULT at = -1;
    for (LRESULT i = 0, n = SendMessageW(h, LB_GETCOUNT, 0, 0); pNode && i < n; i++)
        if (ItemData(h, i) == reinterpret_cast<LPARAM>(pNode))
            at = i;
    SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// PSM_CHANGED enables the sheet's Apply button. The devmode is handed on as well, so handlers
// write their fields before calling this.
void Post(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
    EasySet_MarkUntitled(GetParent(hDlg), Dev(pSheet));
}

// ---- The lists ----------------------------------------------------------------------------------------

void FillFormLists(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // Both lists receive the same items in the same order, shared forms first, so an index in one
    // names the same form in the other. OnDelete depends on that when it removes one index from
    // both.
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    for (INT nId : {kList, kOther}) {
        HWND h = GetDlgItem(hDlg, nId);
        if (!h)
            continue;
        SendMessageW(h, WM_SETREDRAW, FALSE, 0);
        // This also drops the selection, so callers must select again after a refill.
        SendMessageW(h, LB_RESETCONTENT, 0, 0);
        for (POVLFORMFILE p : {Ovl_GetSharedFormListHead(pList), Ovl_GetFormFileListHead(pList)})
            for (; p; p = p->pNext) {
                WCHAR szName[80] = {}, szLine[400] = {};
                Ovl_GetNodeFormName(p, szName, ARRAYSIZE(szName));
                // A form with a name is listed as "a.dat (Invoice)", one without a name as "a.dat"
                // alone.
                if (szName[0])
                    _snwprintf(szLine, ARRAYSIZE(szLine), TEXT("%s (%s)"), Ovl_GetNodeFileName(p), szName);
                else
                    lstrcpynW(szLine, Ovl_GetNodeFileName(p), ARRAYSIZE(szLine));
                // _snwprintf writes no terminator when the text fills the buffer, so the last
                // character is set by hand.
                szLine[ARRAYSIZE(szLine) - 1] = 0;
                const LRESULT n = SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szLine));
                // LB_ADDSTRING reports failure with a negative value; the node is attached only to
                // an item that really exists.
                if (n >= 0)
                    SendMessageW(h, LB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(p));
            }
        // Turning redraw back on does not repaint what changed meanwhile, hence the explicit
        // invalidation that follows.
        SendMessageW(h, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(h, nullptr, TRUE);
    }
}

// The option records lie at any address: they are read through aligned copies.
OPTLISTITEM Rec(const void* p) {
    OPTLISTITEM r;
    // Starting from zero makes a null or CB_ERR pointer come back as a record with an empty key,
    // which the callers treat as "no entry".
    memset(&r, 0, sizeof(r));
    if (p && p != reinterpret_cast<const void*>(CB_ERR))
        memcpy(&r, p, sizeof(r));
    r.szText[ARRAYSIZE(r.szText) - 1] = 0;
    return r;
}
// CB_GETITEMDATA answers CB_ERR for a bad index; Rec recognises that value and returns an empty
// record instead of reading from it.
OPTLISTITEM ItemRec(HWND h, LRESULT n) {
    return Rec(reinterpret_cast<const void*>(SendMessageW(h, CB_GETITEMDATA, static_cast<WPARAM>(n), 0)));
}
// The display text of a key of a list.
bool OptionText(LPCSTR pszList, LPCSTR pszKey, LPWSTR psz, INT cch) {
    // The table ends at the first record with an empty key, and a missing table ends the loop at
    // once. On false the output is left untouched, so the caller can fall back to another text.
    for (POPTLISTITEM p = GetStartupOptionList144(pszList, 0); p; p++) {
        const OPTLISTITEM r = Rec(p);
        if (!r.szKey[0])
            break;
        if (lstrcmpA(r.szKey, pszKey) == 0) {
            lstrcpynW(psz, r.szText, cch);
            return true;
        }
    }
    return false;
}

// The item data is the address of the table record, not its value, so the table must stay in place
// while the combo is filled. With bStopAtZero the list also ends at the first record whose id is
// 0: ids 1, 2, 0 give two entries with it and three without. The refill clears the selection;
// ShowOption sets it again.
void FillOptions(HWND hDlg, INT nId, LPCSTR pszList, bool bStopAtZero) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h)
        return;
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    for (POPTLISTITEM p = GetStartupOptionList144(pszList, 0); p; p++) {
        const OPTLISTITEM r = Rec(p);
        if (!r.szKey[0] || (bStopAtZero && r.nId == 0))
            break;
        const LRESULT n = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.szText));
        if (n >= 0)
            SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(p));
    }
}
// Finds the entry by the value in its record, not by position. If no entry has the value, the
// selection is cleared and OptionValue then answers -1. CB_SETCURSEL sends no CBN_SELENDOK, so
// calling this from OnSetting does not re-enter it.
void ShowOption(HWND hDlg, INT nId, INT nValue) {
    HWND h = GetDlgItem(hDlg, nId);
    LRESULT at = -1;
    for (LRESULT i = 0, n = h ? SendMessageW(h, CB_GETCOUNT, 0, 0) : 0; i < n; i++) {
        const OPTLISTITEM r = ItemRec(h, i);
        if (r.szKey[0] && r.nId == nValue)
            at = i;
    }
    if (h)
        SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}
// The selected entry's value, or -1 without a selection.
INT OptionValue(HWND hDlg, INT nId) {
    HWND h = GetDlgItem(hDlg, nId);
    // A missing control is treated like a combo without a selection, so callers test for -1 alone.
    const LRESULT n = h ? SendMessageW(h, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (n == CB_ERR)
        return -1;
    const OPTLISTITEM r = ItemRec(h, n);
    return r.szKey[0] ? r.nId : -1;
}
// Refills the pages list and selects the value of nOverlay again. Called after the second-form
// switch or the defaults change, so nOverlay must already hold the value to be shown.
void FillPages(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    FillOptions(hDlg, kPages, "Ovl_Pages", true);
    if (POEMDEV p = Dev(pSheet))
        ShowOption(hDlg, kPages, p->nOverlay);
}

// ---- The information ------------------------------------------------------------------------------------

void Label(UINT n, LPWSTR psz, INT cch) {
    // Indexes 0 to 6 are the row labels in display order: form name, file, folder, paper,
    // orientation, colour, resolution. 7 and 8 are headings of the value columns. A missing label
    // becomes an empty string.
    LPCWSTR p = GetOverlayInfoLabel(n);
    lstrcpynW(psz, p ? p : TEXT(""), cch);
}

// What both views show of one form. The arrays are copies owned by the struct, while the two
// pointers refer to string literals and must not be freed; ReadInfo sets them to an empty string
// first, so they can go straight into a format call.
struct FORMINFO {
    WCHAR szName[65];
    WCHAR szFile[MAX_PATH];
    WCHAR szFolder[MAX_PATH];
    WCHAR szPaper[49];
    LPCWSTR pszOrientation;
    LPCWSTR pszColor;
    UINT nResolution;
};

// Fills the struct even when the file cannot be read: file name and folder come from the path, and
// the header values start from zero. A null path leaves empty texts and resolution 0.
void ReadInfo(LPCWSTR pszPath, FORMINFO* pInfo) {
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->pszOrientation = pInfo->pszColor = TEXT("");
    if (!pszPath)
        return;
    QFOHEADER h;
    // A failed read may have left part of the header filled, so it is zeroed before its fields are
    // used.
    if (!Ovl_ReadFormFileHeader(pszPath, &h))
        memset(&h, 0, sizeof(h));
    Ovl_GetFormNameOfHeader(&h, pInfo->szName, ARRAYSIZE(pInfo->szName));
    LPCWSTR pszName = pszPath;
    // Remembers the character after the last backslash, slash or colon. The colon matters for a
    // path like "C:a.dat", where the file name starts right after the drive.
    for (LPCWSTR q = pszPath; *q; q++)
        if (*q == u'\\' || *q == u'/' || *q == u':')
            pszName = q + 1;
    lstrcpynW(pInfo->szFile, pszName, MAX_PATH);
    // The drive and directory without the directory's trailing backslash.
    INT nFolder = static_cast<INT>(pszName - pszPath);
    // For "C:\forms\a.dat" the file name starts at 9; dropping the backslash leaves 8 characters,
    // "C:\forms". For "C:a.dat" the character before the name is a colon and stays, giving "C:".
    if (nFolder > 0 && (pszPath[nFolder - 1] == u'\\' || pszPath[nFolder - 1] == u'/'))
        nFolder--;
    // lstrcpynW counts the terminator, so nFolder + 1 copies exactly nFolder characters; the limit
    // keeps a long path inside szFolder.
    lstrcpynW(pInfo->szFolder, pszPath, std::min(nFolder + 1, MAX_PATH));
    Ovl_GetFormPaperName(h.cxOutPaper, h.cyOutPaper, pInfo->szPaper, ARRAYSIZE(pInfo->szPaper));
    // Only the codes 1 and 2 have a text; another value, such as the 0 of an unreadable header,
    // shows as empty.
    pInfo->pszOrientation = h.nOrientation == 1   ? TEXT("Portrait")
                            : h.nOrientation == 2 ? TEXT("Landscape")
                                                  : TEXT("");
    pInfo->pszColor = h.nColor == 1 ? TEXT("Grayscale") : h.nColor == 2 ? TEXT("Color") : TEXT("");
    pInfo->nResolution = h.wResolution;
}

// The widest label in the control's device context.
INT WidestLabel(HWND hCtl) {
    HDC hdc = GetDC(hCtl);
    // The text must be measured in the control's own font, because a fresh DC has the system font
    // selected and would give other widths.
    HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hCtl, WM_GETFONT, 0, 0)));
    INT w = 0;
    for (UINT n = 0; n < 7; n++) {
        // The colour label must not widen the column when its row is left out.
        if (n == 5 && !ColorShown())
            continue;
        WCHAR sz[64];
        Label(n, sz, 64);
        SIZE s{0, 0};
        GetTextExtentPoint32W(hdc, sz, lstrlenW(sz), &s);
        w = std::max<INT>(w, s.cx);
    }
    // The former font goes back in before the DC is released, so the control's font is not left
    // selected in it.
    SelectObject(hdc, hOld);
    ReleaseDC(hCtl, hdc);
    return w;
}

// Puts the values of the tabbed text just right of the widest label. It measures with the edit
// control's font, so the font must be set by the time this runs.
void SetTabStop(HWND hDlg) {
    HWND hEdit = GetDlgItem(hDlg, kText);
    if (!hEdit)
        return;
    // Guards the division below against a base unit of 0.
    INT b = LOWORD(GetDialogBaseUnits());
    if (b == 0)
        b = 1;
    // Tab stops are given in dialog units, a quarter of the average character width. A widest
    // label of 80 pixels with a base unit of 8 gives 80 * 4 / 8 + 4 = 44, the last 4 being a gap
    // of one character.
    INT nStop = WidestLabel(hEdit) * 4 / b + 4;
    SendMessageW(hEdit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nStop));
}

// The text is emptied first, so when there is no current form the information of the previous one
// does not stay on screen.
void ShowText(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    SetDlgItemTextW(hDlg, kText, TEXT(""));
    POVLFORMFILE p = First(pSheet);
    if (!p)
        return;
    auto psz = std::make_unique<WCHAR[]>(kInfoChars);
    Ovl_BuildFormInfoText(p->pszPath, psz.get(), kInfoChars);
    SetDlgItemTextW(hDlg, kText, psz.get());
}

// Columns start with an empty heading because ShowList sets the titles on each pass, depending on
// the pages choice.
void AddColumn(HWND hView, INT n, INT cx) {
    LVCOLUMNW c;
    memset(&c, 0, sizeof(c));
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    c.fmt = LVCFMT_LEFT;
    c.cx = cx;
    c.pszText = const_cast<LPWSTR>(TEXT(""));
    SendMessageW(hView, LVM_INSERTCOLUMNW, n, reinterpret_cast<LPARAM>(&c));
}
void ColumnTitle(HWND hView, INT n, LPCWSTR psz) {
    LVCOLUMNW c;
    memset(&c, 0, sizeof(c));
    c.mask = LVCF_TEXT;
    c.pszText = const_cast<LPWSTR>(psz);
    SendMessageW(hView, LVM_SETCOLUMNW, n, reinterpret_cast<LPARAM>(&c));
}
// Column 0 inserts the row and the others write into a row that exists, so the labels must be set
// before the values of the same row.
void SetCell(HWND hView, INT nRow, INT nCol, LPCWSTR psz) {
    LVITEMW it;
    memset(&it, 0, sizeof(it));
    it.mask = LVIF_TEXT;
    it.iItem = nRow;
    it.iSubItem = nCol;
    it.pszText = const_cast<LPWSTR>(psz);
    if (nCol == 0)
        SendMessageW(hView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    else
        SendMessageW(hView, LVM_SETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&it));
}
// The list view has no message for its column count, so the items of its header are counted.
// Without a header the answer is 0.
INT ColumnCount(HWND hView) {
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hView, LVM_GETHEADER, 0, 0));
    return hHeader ? static_cast<INT>(SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// The heading of the first value column: the pages entry's text (Ovl_FirstPage shows Ovl_FirstPageOnly's,
// Ovl_AllPage the first-page label while the other pages have a form of their own).
void FirstColumnTitle(HWND hDlg, LPWSTR psz, INT cch) {
    // Emptied first, so the early returns below leave the caller a valid, empty heading.
    psz[0] = 0;
    HWND h = GetDlgItem(hDlg, kPages);
    const LRESULT n = h ? SendMessageW(h, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (n == CB_ERR)
        return;
    const OPTLISTITEM r = ItemRec(h, n);
    if (!r.szKey[0])
        return;
    const bool bOther = DlgIsChecked(hDlg, kOtherBox);
    if (lstrcmpA(r.szKey, "Ovl_AllPage") == 0 && bOther) {
        Label(7, psz, cch);
        return;
    }
    // If the table has no Ovl_FirstPageOnly record, OptionText leaves the buffer alone and the
    // entry's own text is used below.
    if (lstrcmpA(r.szKey, "Ovl_FirstPage") == 0 && OptionText("Ovl_Pages", "Ovl_FirstPageOnly", psz, cch))
        return;
    lstrcpynW(psz, r.szText, cch);
}

// Rebuilds the report list from scratch: labels in column 0, the first form in column 1, and the
// second form in column 2 when its box is checked. Without a first form it removes the columns and
// hides the header; the next call with a form creates them again.
void ShowList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND hView = GetDlgItem(hDlg, kView);
    if (!hView)
        return;
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    SendMessageW(hView, LVM_DELETEALLITEMS, 0, 0);
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hView, LVM_GETHEADER, 0, 0));
    POVLFORMFILE pFirst = First(pSheet);
    RECT rc;
    GetClientRect(hView, &rc);
    if (!pFirst) {
        // Deleting column 0 moves the others down, so the same index is deleted until none is
        // left.
        while (ColumnCount(hView) > 0)
            SendMessageW(hView, LVM_DELETECOLUMN, 0, 0);
        if (hHeader)
            ShowWindow(hHeader, SW_HIDE);
        return;
    }
    const INT w = WidestLabel(hView) + 8;
    // Columns are created only when there are none, so a width the user gave column 0 lasts from
    // one form to the next.
    if (ColumnCount(hView) == 0) {
        AddColumn(hView, 0, w);
        AddColumn(hView, 1, (rc.right - w) / 2);
        AddColumn(hView, 2, (rc.right - w) / 2);
    }
    if (hHeader)
        ShowWindow(hHeader, SW_SHOW);
    const bool bOther = DlgIsChecked(hDlg, kOtherBox);
    const INT cx0 = static_cast<INT>(SendMessageW(hView, LVM_GETCOLUMNWIDTH, 0, 0));
    // The value columns share what column 0 leaves. With a client width of 400 and column 0 at
    // 100, they get 150 each with a second form, or 300 and 0 without; width 0 hides column 2 and
    // spares deleting it.
    SendMessageW(hView, LVM_SETCOLUMNWIDTH, 1, bOther ? (rc.right - cx0) / 2 : rc.right - cx0);
    SendMessageW(hView, LVM_SETCOLUMNWIDTH, 2, bOther ? (rc.right - cx0) / 2 : 0);
    // A shared form can be viewed here but not deleted.
    DlgEnableVisibleItem(hDlg, kDelete,
                         SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0) > 0 && !pFirst->bShared);
    WCHAR szTitle[96];
    FirstColumnTitle(hDlg, szTitle, ARRAYSIZE(szTitle));
    ColumnTitle(hView, 1, szTitle);
    // Starts empty so that unchecking the box also removes the heading set by an earlier pass.
    WCHAR szOther[64] = {};
    if (bOther)
        Label(8, szOther, 64);
    ColumnTitle(hView, 2, szOther);
    INT nRows = 0;
    // nRows advances only for labels that are shown: without the colour row, resolution moves from
    // row 6 up to row 5. The value loop below skips the same row so that both stay level.
    for (UINT n = 0; n < 7; n++) {
        if (n == 5 && !ColorShown())
            continue;
        WCHAR sz[64];
        Label(n, sz, 64);
        SetCell(hView, nRows++, 0, sz);
    }
    for (INT nCol = 1; nCol <= (bOther ? 2 : 1); nCol++) {
        POVLFORMFILE p = nCol == 1 ? pFirst : Other(pSheet);
        // The second form may not be chosen yet; its column then stays blank, since the rows were
        // newly inserted above.
        if (!p)
            continue;
        FORMINFO info;
        ReadInfo(p->pszPath, &info);
        WCHAR szDpi[24];
        _snwprintf(szDpi, ARRAYSIZE(szDpi), TEXT("%u dpi"), info.nResolution);
        szDpi[ARRAYSIZE(szDpi) - 1] = 0;
        INT nRow = 0;
        SetCell(hView, nRow++, nCol, info.szName);
        SetCell(hView, nRow++, nCol, info.szFile);
        SetCell(hView, nRow++, nCol, info.szFolder);
        SetCell(hView, nRow++, nCol, info.szPaper);
        SetCell(hView, nRow++, nCol, info.pszOrientation);
        if (ColorShown())
            SetCell(hView, nRow++, nCol, info.pszColor);
        SetCell(hView, nRow++, nCol, szDpi);
    }
    if (SendMessageW(hView, LVM_GETITEMCOUNT, 0, 0) > 0)
        SendMessageW(hView, LVM_ENSUREVISIBLE, 0, FALSE);
}

// The template decides the view: the report list where it exists, otherwise the tabbed text.
void ShowInfo(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (GetDlgItem(hDlg, kView))
        ShowList(hDlg, pSheet);
    else
        ShowText(hDlg, pSheet);
}

// ---- State ----------------------------------------------------------------------------------------------

void RefreshEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // Derives the enabled state from the list count, the current form and the second-form box, so
    // handlers call it after updating these.
    const bool bForms = SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0) > 0;
    if (bForms) {
        for (INT nId : {2122, kList, 1271, kPages, 1274, kPlacement})
            DlgEnableVisibleItem(hDlg, nId, TRUE);
        POVLFORMFILE pFirst = First(pSheet);
        // With no current form Delete stays enabled; OnDelete checks the list selection itself and
        // does nothing without one.
        DlgEnableVisibleItem(hDlg, kDelete, !pFirst || !pFirst->bShared);
        if (HasOther(hDlg)) {
            DlgEnableVisibleItem(hDlg, kOtherBox, TRUE);
            // The second list can be used only while its box is checked.
            DlgEnableVisibleItem(hDlg, kOther, DlgIsChecked(hDlg, kOtherBox));
        }
    } else {
        for (INT nId : {2122, kList, kDelete, kPages, 1271, 1274, kPlacement, kOtherBox, kOther})
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    }
}

// Copies the list selections into the devmode as zero-based positions, -1 for none. On the
// two-form template a second list without a selection also switches second-form use off, since
// there would be no form to print.
void StorePositions(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    p->nFormListPos = static_cast<SHORT>(Selection(hDlg, kList) == LB_ERR ? -1 : Selection(hDlg, kList));
    if (!HasOther(hDlg))
        return;
    const LRESULT n = Selection(hDlg, kOther);
    p->nFormListPos2p = static_cast<SHORT>(n == LB_ERR ? -1 : n);
    if (n == LB_ERR) {
        // The field is cleared before the constraint check, then the box and the pages list are
        // brought into line with it.
        p->bEnable2p = 0;
        DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
        CheckDlgButton(hDlg, kOtherBox, BST_UNCHECKED);
        FillPages(hDlg, pSheet);
    }
}

// The stored form of the current position must still be a form file; else the first own form, or none.
void CheckStoredForm(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    if (!p || !pList)
        return;
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS);
    bool bValid = false;
    OVLFORMSTORE store;
    if (p->nFormListPos >= 0 && Ovl_OpenFormStore(&store, TEXT("ORVANTE"), szPrinter, szDriver)) {
        WCHAR szPath[OVLFORM_PATH_CHARS] = {};
        QFOHEADER h;
        // Stored entries are counted from 1 and list positions from 0, so position 0 reads entry
        // 1. The form counts as valid only if both its path and the header of its file can be
        // read.
        bValid = Ovl_StoreReadFormPath(&store, static_cast<DWORD>(p->nFormListPos) + 1, szPath,
                                       OVLFORM_PATH_CHARS) &&
                 Ovl_ReadFormFileHeader(szPath, &h);
        Ovl_CloseFormStore(&store);
    }
    if (!bValid) {
        // The old values are kept so that the sheet is told of a change only when the correction
        // really altered something.
        const BYTE bOverlay = p->bOverlay;
        const SHORT nPos = p->nFormListPos;
        if (Ovl_GetFormFileListHead(pList)) {
            p->nFormListPos = 0;
        } else {
            p->bOverlay = 0;
            p->nFormListPos = -1;
        }
        if (bOverlay != p->bOverlay || nPos != p->nFormListPos)
            Post(hDlg, pSheet);
    }
    // The list is written back in either case, whether the stored position was valid or had to be
    // corrected.
    Ovl_SaveFormFileList(pList);
}

// The order matters: context and backup first, then the correction of the stored form, then the
// contents of the lists, then the selections, and last the enabled state that depends on them.
INT_PTR OnInitDialog(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    POEMDEV p = Dev(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    // The backup is taken before CheckStoredForm may alter the devmode, so Cancel returns to the
    // state at opening. When both pointers name the same block there is nothing to copy.
    if (p && pBackup && p != pBackup)
        memcpy(pBackup, p, OEMDEV_SIZE);
    const INT nTemplate = static_cast<INT>(GetWindowLongPtrW(hDlg, GWLP_ID));
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nTemplate,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_OverlayInfo", 0));
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    // The work area belongs to the sheet and outlives this dialog; a flag left from an earlier
    // opening would make Cancel keep settings wrongly.
    if (PSHEETWORK w = Work(pSheet))
        SheetWork_Write<INT>(w, SHEETWORK_OVL_LISTCHANGED, 0);
    SetTabStop(hDlg);
    // The header stays hidden until ShowList has a form to put under it.
    if (HWND hView = GetDlgItem(hDlg, kView))
        if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hView, LVM_GETHEADER, 0, 0)))
            ShowWindow(hHeader, SW_HIDE);
    if (Ovl_GetSheetHostList(pSheet))
        CheckStoredForm(hDlg, pSheet);
    FillFormLists(hDlg, pSheet);
    FillPages(hDlg, pSheet);
    FillOptions(hDlg, kPlacement, "Ovl_Placement", false);
    // SelectNode searches the items, so the lists must be filled by now.
    SelectNode(hDlg, kList, First(pSheet));
    SelectNode(hDlg, kOther, Other(pSheet));
    if (p) {
        CheckDlgButton(hDlg, kOtherBox, p->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
        ShowOption(hDlg, kPlacement, p->nFormLaying);
    }
    RefreshEnable(hDlg, pSheet);
    ShowInfo(hDlg, pSheet);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, nTemplate);
    // Must come after RefreshEnable, which would enable several of these controls again.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kNoPermission)
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    // FALSE from WM_INITDIALOG tells the dialog manager not to set the default focus.
    return 0;
}

// Moves the chosen node into the slot of its list and refreshes the display. The position does not
// reach the devmode here; StorePositions writes it on OK, Import and Delete.
void OnListChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    const LRESULT n = Selection(hDlg, nId);
    if (n == LB_ERR)
        return;
    POVLFORMFILE pNode = NodeOf(pSheet, ItemData(GetDlgItem(hDlg, nId), n));
    if (nId == kList)
        SetFirst(pSheet, pNode);
    else
        SetOther(pSheet, pNode);
    ShowInfo(hDlg, pSheet);
    DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nId), -1, 0);
    RefreshEnable(hDlg, pSheet);
}

// Pages, placement and the second-form box: kept, changed, checked by the rules, the old value back on
// their refusal.
void OnSetting(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // The three settings are single bytes, so one pointer lets them share the same change and undo
    // path. An id other than the first two means the second-form box, so a new control needs its
    // own branch here.
    BYTE* pField = nId == kPages ? &p->nOverlay : nId == kPlacement ? &p->nFormLaying : &p->bEnable2p;
    const BYTE byOld = *pField;
    if (nId == kOtherBox) {
        *pField = DlgIsChecked(hDlg, kOtherBox) ? 1 : 0;
    } else {
        const INT nValue = OptionValue(hDlg, nId);
        // Without a selection the field keeps its value; -1 must not be cut down to a byte, where
        // it would become 255.
        if (nValue >= 0)
            *pField = static_cast<BYTE>(nValue);
    }
    // The control's id goes along, unlike the general checks that pass 0. The field already holds
    // the new value at this point.
    const INT nResult = static_cast<INT>(DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nId), -1, 0));
    // 100 and 101 are the refusals. If nOverlay went from 1 to 2 and the answer is 100, both the
    // field and the combo return to 1, and the comparison below finds no change to post.
    if (nResult == 100 || nResult == 101) {
        *pField = byOld;
        if (nId == kOtherBox)
            CheckDlgButton(hDlg, kOtherBox, byOld ? BST_CHECKED : BST_UNCHECKED);
        else
            ShowOption(hDlg, nId, byOld);
    }
    if (*pField != byOld) {
        Post(hDlg, pSheet);
        if (nId == kOtherBox)
            FillPages(hDlg, pSheet);
    }
    // The placement appears nowhere in the form information, so that view needs no rebuild for it.
    if (nId != kPlacement)
        ShowInfo(hDlg, pSheet);
    RefreshEnable(hDlg, pSheet);
    DlgInvalidate(hDlg);
}

// Asks for a form file and either selects it, if it is already listed, or adds it. In both cases
// it becomes the first form and the list is saved.
void OnImport(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    auto pReq = std::make_unique<FORMFILEREQ>();
    memset(pReq.get(), 0, sizeof(FORMFILEREQ));
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {}, szDriver[PRINTERKEY_NAME_CHARS] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS);
    pReq->dwMode = FORMFILEREQ_IMPORT;
    pReq->pszVendor = TEXT("ORVANTE");
    // The request points at the local buffers, so it must not be used after this function returns.
    pReq->pszPrinter = szPrinter;
    pReq->pszDriver = szDriver;
    pReq->hWnd = hDlg;
    const LRESULT nSel = Selection(hDlg, kList);
    // The selected form gives the file dialog its starting path and name. The buffers begin zeroed
    // and are copied whole, so the request gets terminated strings.
    if (POVLFORMFILE pSel =
            nSel == LB_ERR ? nullptr : NodeOf(pSheet, ItemData(GetDlgItem(hDlg, kList), nSel))) {
        WCHAR szPath[260] = {}, szName[64] = {};
        lstrcpynW(szPath, pSel->pszPath, 260);
        Ovl_GetNodeFormName(pSel, szName, 64);
        memcpy(pReq->szPath, szPath, sizeof(szPath));
        memcpy(pReq->szFormName, szName, sizeof(szName));
    }
    // The flag is set as soon as a file is picked, before it is known whether the list will grow.
    if (GetFormFileName(pReq.get()) && pList) {
        MarkListChanged(pSheet);
        WCHAR szPicked[260] = {};
        memcpy(szPicked, pReq->szPath, sizeof(szPicked));
        szPicked[259] = 0;
        HWND hList = GetDlgItem(hDlg, kList);
        LRESULT nFound = -1;
        for (LRESULT i = 0, n = SendMessageW(hList, LB_GETCOUNT, 0, 0); i < n && nFound < 0; i++) {
            POVLFORMFILE q = NodeOf(pSheet, ItemData(hList, i));
            // Paths are compared without regard to case, as Windows file names are, so picking a
            // listed file again does not add it twice.
            if (q && lstrcmpiW(q->pszPath, szPicked) == 0)
                nFound = i;
        }
        if (nFound >= 0) {
            // StorePositions reads the selection from the list box, so the item is selected first.
            SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(nFound), 0);
            StorePositions(hDlg, pSheet);
            SetFirst(pSheet, NodeOf(pSheet, ItemData(hList, nFound)));
            ShowInfo(hDlg, pSheet);
        } else if (POVLFORMFILE pNew = Ovl_AddFormFile(pList, szPicked)) {
            // Both values are read before the refill, which resets the lists. Own forms follow the
            // shared ones, so the new form is expected last: with three items before, it gets
            // index 3. This relies on Ovl_AddFormFile appending to the own forms.
            const LRESULT nCount = SendMessageW(hList, LB_GETCOUNT, 0, 0);
            const LRESULT nOtherSel = Selection(hDlg, kOther);
            FillFormLists(hDlg, pSheet);
            SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(nCount), 0);
            if (HasOther(hDlg))
                SendDlgItemMessageW(hDlg, kOther, LB_SETCURSEL, static_cast<WPARAM>(nOtherSel), 0);
            StorePositions(hDlg, pSheet);
            SetFirst(pSheet, pNew);
            // Gives the second list a form when it has none; an existing choice is left alone.
            if (!Other(pSheet))
                SetOther(pSheet, pNew);
            ShowInfo(hDlg, pSheet);
        }
        // Brings the second list's selection into line with its slot, which may have been set just
        // above.
        SelectNode(hDlg, kOther, Other(pSheet));
        Ovl_SaveFormFileList(pList);
    }
    Post(hDlg, pSheet);
    RefreshEnable(hDlg, pSheet);
    DlgInvalidate(hDlg);
}

// Removes the selected form after the question, then moves on to the first remaining form or to
// the empty state. The slots and list selections are settled before StorePositions reads them.
void OnDelete(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND hList = GetDlgItem(hDlg, kList);
    const LRESULT nSel = Selection(hDlg, kList);
    POVLFORMFILELIST pList = Ovl_GetSheetHostList(pSheet);
    POVLFORMFILE pNode = nSel == LB_ERR ? nullptr : NodeOf(pSheet, ItemData(hList, nSel));
    if (!pNode || !pList)
        return;
    WCHAR szName[80] = {};
    Ovl_GetNodeFormName(pNode, szName, ARRAYSIZE(szName));
    // Only Yes deletes: a box that could not be shown (or any other answer) keeps the form.
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 310, MB_YESNO | MB_ICONQUESTION, Ovl_GetNodeFileName(pNode), szName) !=
        IDYES)
        return;
    MarkListChanged(pSheet);
    if (Ovl_RemoveFormFile(pList, pNode)) {
        // The same index is removed from both lists, which works because FillFormLists gives them
        // identical contents.
        SendMessageW(hList, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
        if (HasOther(hDlg)) {
            if (Other(pSheet) == pNode)
                SetOther(pSheet, nullptr);
            SendDlgItemMessageW(hDlg, kOther, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
        }
        Ovl_SaveFormFileList(pList);
    }
    if (SendMessageW(hList, LB_GETCOUNT, 0, 0) > 0) {
        SendMessageW(hList, LB_SETCURSEL, 0, 0);
        if (HasOther(hDlg)) {
            if (Selection(hDlg, kOther) == LB_ERR) {
                SendDlgItemMessageW(hDlg, kOther, LB_SETCURSEL, 0, 0);
                SetOther(pSheet, NodeOf(pSheet, ItemData(GetDlgItem(hDlg, kOther), 0)));
            }
            // After a deletion printing goes back to a single form, even if the second list still
            // has a selection.
            if (POEMDEV p = Dev(pSheet))
                p->bEnable2p = 0;
            DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
            CheckDlgButton(hDlg, kOtherBox, BST_UNCHECKED);
            FillPages(hDlg, pSheet);
        }
        // The focus moves off the Delete button before RefreshEnable may disable it, as it does
        // when the first remaining form is shared; a disabled control holding the focus would
        // leave the keyboard without a target.
        SetFocus(hList);
        SetFirst(pSheet, NodeOf(pSheet, ItemData(hList, 0)));
        ShowInfo(hDlg, pSheet);
    } else {
        // With no forms left, the slots are cleared first, so that ShowInfo takes its empty path
        // and removes the columns.
        SetFirst(pSheet, nullptr);
        if (HasOther(hDlg)) {
            SetOther(pSheet, nullptr);
            ShowInfo(hDlg, pSheet);
        } else {
            SetDlgItemTextW(hDlg, kText, TEXT(""));
        }
        // The lists and Delete are about to be disabled, and Import is the way on from an empty
        // list.
        SetFocus(GetDlgItem(hDlg, kImport));
    }
    StorePositions(hDlg, pSheet);
    Post(hDlg, pSheet);
    RefreshEnable(hDlg, pSheet);
    DlgInvalidate(hDlg);
}

// Resets pages, placement and the second-form switch to the driver's defaults. The form list, its
// positions and the current forms are not touched. If the defaults cannot be read, nothing
// changes.
void OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hDlg, kDefault);
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!p || !pCmn)
        return;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return;
    // Compared before the fields are overwritten; afterwards the difference would be lost and the
    // sheet would not be told.
    const bool bChanged = p->nOverlay != pDefault->nOverlay || p->nFormLaying != pDefault->nFormLaying ||
                          p->bEnable2p != pDefault->bEnable2p;
    p->nOverlay = pDefault->nOverlay;
    p->nFormLaying = pDefault->nFormLaying;
    p->bEnable2p = pDefault->bEnable2p;
    CheckDlgButton(hDlg, kOtherBox, p->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
    ShowOption(hDlg, kPlacement, p->nFormLaying);
    RefreshEnable(hDlg, pSheet);
    if (bChanged) {
        DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
        FillPages(hDlg, pSheet);
        ShowInfo(hDlg, pSheet);
        Post(hDlg, pSheet);
    }
    DlgInvalidate(hDlg);
}

// StorePositions runs first because it may switch the second form off and refill the pages list,
// and the pages value read next must reflect that. IDOK is returned only when both combos have a
// selection.
void OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    StorePositions(hDlg, pSheet);
    POEMDEV p = Dev(pSheet);
    const INT nPages = OptionValue(hDlg, kPages);
    if (!p || nPages < 0)
        return; // no pages choice: the dialog stays
    p->nOverlay = static_cast<BYTE>(nPages);
    const INT nPlacement = OptionValue(hDlg, kPlacement);
    if (nPlacement < 0)
        return;
    p->nFormLaying = static_cast<BYTE>(nPlacement);
    EndDialog(hDlg, IDOK);
}

// With an unchanged list the whole devmode returns to its backup. After Import or Delete the
// stored positions must stay, since a backup position of 2 would name another form once item 0 was
// deleted; the dialog then ends with IDOK even though it was cancelled.
void OnCancel(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    if (!ListChanged(pSheet)) {
        if (p && pBackup && p != pBackup)
            memcpy(p, pBackup, OEMDEV_SIZE);
        EndDialog(hDlg, IDCANCEL);
        return;
    }
    // The changed list stays in force with its selection; the print settings go back.
    if (p && pBackup) {
        p->nFormLaying = pBackup->nFormLaying;
        p->nOverlay = pBackup->nOverlay;
        p->bEnable2p = pBackup->bEnable2p;
    }
    EndDialog(hDlg, IDOK);
}

// Ignores commands that come before init has stored the page, since the handlers need the sheet.
INT_PTR OnCommand(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg) ? UiGetSheetContext(hDlg) : nullptr;
    if (!pSheet)
        return FALSE;
    // The whole wParam is compared, so id and notification code must both match. Enter and Esc
    // arrive as IDOK and IDCANCEL with code 0, the same as BN_CLICKED, and need no case of their
    // own.
    switch (wParam) {
    case MAKEWPARAM(kList, LBN_SELCHANGE):
    case MAKEWPARAM(kOther, LBN_SELCHANGE):
        OnListChange(hDlg, pSheet, LOWORD(wParam));
        return TRUE;
    case MAKEWPARAM(kPages, CBN_SELENDOK):
    case MAKEWPARAM(kPlacement, CBN_SELENDOK):
    case MAKEWPARAM(kOtherBox, BN_CLICKED):
        OnSetting(hDlg, pSheet, LOWORD(wParam));
        return TRUE;
    case MAKEWPARAM(kImport, BN_CLICKED):
        OnImport(hDlg, pSheet);
        return TRUE;
    case MAKEWPARAM(kDelete, BN_CLICKED):
        OnDelete(hDlg, pSheet);
        return TRUE;
    case MAKEWPARAM(kDefault, BN_CLICKED):
        OnDefault(hDlg, pSheet);
        return TRUE;
    case MAKEWPARAM(IDOK, BN_CLICKED):
        OnOk(hDlg, pSheet);
        return TRUE;
    case MAKEWPARAM(IDCANCEL, BN_CLICKED):
        OnCancel(hDlg, pSheet);
        return TRUE;
    // 9 is IDHELP, the standard id of a Help button.
    case MAKEWPARAM(9, BN_CLICKED):
        UiShowHelp(hDlg, HELP_CONTEXT, 4010);
        return TRUE;
    default:
        return FALSE;
    }
}

// Draws one line of a form list: background, an optional icon telling shared from own forms, then
// the text.
void DrawFormItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    if (pItem->itemAction == ODA_FOCUS) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    // An item id of -1 means the list is empty and there is no line to draw.
    if (pItem->itemID == static_cast<UINT>(-1))
        return;
    DlgFillItemBackground(pItem, 0);
    // Disabled is tested before selected, so a disabled list shows its selected line in grey too.
    const INT nColor = (pItem->itemState & ODS_DISABLED)   ? COLOR_GRAYTEXT
                       : (pItem->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                           : COLOR_WINDOWTEXT;
    const COLORREF crOld = SetTextColor(pItem->hDC, GetSysColor(nColor));
    const INT nOldMode = SetBkMode(pItem->hDC, TRANSPARENT);
    const INT b = LOWORD(GetDialogBaseUnits());
    INT xText = pItem->rcItem.left + b / 2;
    POVLFORMFILE pNode = NodeOf(UiGetSheetContext(hDlg), static_cast<LPARAM>(pItem->itemData));
    if (SharedFeature() && pNode) {
        // Centres the 16-pixel icon: an item from 20 to 38 is 18 high, so the icon starts at 20 +
        // (18 - 16) / 2 = 21.
        const INT yIcon = pItem->rcItem.top + (pItem->rcItem.bottom - pItem->rcItem.top - 16) / 2;
        Dlg_DrawMaskedIcon(pItem->hDC, 482, 483, pNode->bShared ? 0 : 1, xText, yIcon);
        xText += 16 + b / 2;
    }
    WCHAR szText[400] = {};
    const LRESULT cch = SendMessageW(pItem->hwndItem, LB_GETTEXTLEN, pItem->itemID, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first. 400 matches the line buffer
    // of FillFormLists, and LB_ERR fails the test because it is negative.
    if (cch >= 0 && cch < static_cast<LRESULT>(ARRAYSIZE(szText)))
        SendMessageW(pItem->hwndItem, LB_GETTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
    RECT rc = pItem->rcItem;
    rc.left = xText;
    // DT_NOPREFIX keeps an ampersand in a file or form name visible instead of turning it into an
    // underline.
    DrawTextW(pItem->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The DC is lent by the control, so its background mode and text colour are put back.
    SetBkMode(pItem->hDC, nOldMode);
    SetTextColor(pItem->hDC, crOld);
}

// The pages and placement entries from aligned copies of their records; on 212 Ovl_FirstPage shows the
// text of Ovl_FirstPageOnly.
void DrawOptionItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    OPTLISTITEM rec;
    memset(&rec, 0, sizeof(rec));
    // The incoming struct is const and its itemData may point at an unaligned record, so a copy is
    // redirected to rec. Both must live until the drawing call below returns.
    DRAWITEMSTRUCT item = *pItem;
    if (pItem->itemData && pItem->itemID != static_cast<UINT>(-1)) {
        rec = Rec(reinterpret_cast<const void*>(pItem->itemData));
        // Only the text in the local copy is replaced; the shared option table keeps its own.
        if (pItem->CtlID == kPages && HasOther(hDlg) && lstrcmpA(rec.szKey, "Ovl_FirstPage") == 0)
            OptionText("Ovl_Pages", "Ovl_FirstPageOnly", rec.szText, ARRAYSIZE(rec.szText));
        item.itemData = reinterpret_cast<ULONG_PTR>(&rec);
    }
    Stamp_DrawIconComboItem(hDlg, &item);
}

// Keeps the report list from being selected and colours it: button face behind the labels, window
// colour behind the values.
INT_PTR OnNotify(HWND hDlg, const NMHDR* pHdr) {
    if (!pHdr || pHdr->idFrom != static_cast<UINT_PTR>(kView))
        return FALSE;
    // A dialog procedure answers a notification through DWLP_MSGRESULT; its own TRUE only says
    // that the message was handled.
    if (pHdr->code == LVN_ITEMCHANGING) {
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE); // the information is not selectable
        return TRUE;
    }
    if (pHdr->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        auto* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(pHdr));
        LRESULT r = CDRF_DODEFAULT;
        // Custom draw goes down in stages: the answer here asks for a call per item, the item
        // stage asks for one per subitem, and the colours are set there. Leaving out one answer
        // ends the later stages.
        if (pDraw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            RECT rc = pDraw->nmcd.rc;
            RECT rLabel{0, 0, 0, 0};
            HWND hView = GetDlgItem(hDlg, kView);
            // LVM_GETITEMRECT reads in the left member which part is wanted and then overwrites
            // the rectangle with the result.
            rLabel.left = LVIR_LABEL;
            // With a form, the fill stops at the right edge of the label column; without one, or
            // if the rectangle cannot be read, the whole client area is filled.
            if (First(UiGetSheetContext(hDlg)) &&
                SendMessageW(hView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rLabel)))
                rc.right = rLabel.right;
            else
                GetClientRect(hView, &rc);
            FillRect(pDraw->nmcd.hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
            r = CDRF_NOTIFYITEMDRAW;
        } else if (pDraw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            r = CDRF_NOTIFYSUBITEMDRAW;
        } else if (pDraw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
            if (pDraw->iSubItem == 0) {
                pDraw->clrTextBk = GetSysColor(COLOR_BTNFACE);
                r = CDRF_NEWFONT;
            } else if (pDraw->iSubItem == 1 || pDraw->iSubItem == 2) {
                pDraw->clrTextBk = GetSysColor(COLOR_WINDOW); // the list's own background
                r = CDRF_DODEFAULT;
            } else {
                r = CDRF_SKIPDEFAULT;
            }
        } else {
            return FALSE;
        }
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, r);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Finds the display name of a paper by its exact width and length, in that order, so swapped sides
// do not match. The record with id 256 is remembered as a fallback for sizes that match no entry.
// With neither, the name stays empty.
VOID Ovl_GetFormPaperName(LONG cx, LONG cy, LPWSTR pszName, INT cchName) {
    if (!pszName || cchName <= 0)
        return;
    pszName[0] = 0;
    const CMNDCDATA* pCmn = GetCmnDcData();
    const CMNDCPAPERSIZE* pUser = nullptr;
    for (const CMNDCPAPERSIZE* p = pCmn ? pCmn->pPaperSize : nullptr; p && p->head.szKey[0]; p++) {
        // This record is not compared by size, and the search goes on, so a later exact match
        // still replaces it.
        if (p->head.nId == 256) {
            pUser = p;
            continue;
        }
        if (static_cast<LONG>(p->nPaperWidth) == cx && static_cast<LONG>(p->nPaperLength) == cy) {
            pUser = p;
            break;
        }
    }
    if (pUser) {
        // The zeroed buffer supplies a terminator when the display name fills its field; it must
        // stay larger than szDispName.
        WCHAR sz[49] = {};
        memcpy(sz, pUser->szDispName, sizeof(pUser->szDispName));
        lstrcpynW(pszName, sz, cchName);
    }
}

// Builds the tabbed lines "label, tab, value", with a blank line between folder and paper. A null
// path still gives the labels, with empty values and "0 dpi". Text beyond cchText is cut off.
VOID Ovl_BuildFormInfoText(LPCWSTR pszPath, LPWSTR pszText, INT cchText) {
    if (!pszText || cchText <= 0)
        return;
    pszText[0] = 0;
    FORMINFO info;
    ReadInfo(pszPath, &info);
    WCHAR l[7][64];
    for (UINT n = 0; n < 7; n++)
        Label(n, l[n], 64);
    WCHAR szColor[200] = {};
    // Built as a line of its own, so that without the colour feature it drops out whole, line
    // break included.
    if (ColorShown())
        _snwprintf(szColor, ARRAYSIZE(szColor), TEXT("%s\t%s\r\n"), l[5], info.pszColor);
    szColor[ARRAYSIZE(szColor) - 1] = 0;
    _snwprintf(pszText, static_cast<size_t>(cchText),
               TEXT("%s\t%s\r\n%s\t%s\r\n%s\t%s\r\n\r\n%s\t%s\r\n%s\t%s\r\n%s%s\t%u dpi\r\n"), l[0],
               info.szName, l[1], info.szFile, l[2], info.szFolder, l[3], info.szPaper, l[4],
               info.pszOrientation, szColor, l[6], info.nResolution);
    pszText[cchText - 1] = 0;
}

// The hook registered for the id sees each message first and can take it with its own result. What
// it leaves goes to the combo hook and then to the handlers.
INT_PTR CALLBACK Dlg_OverlayInformationProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kHookId, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hDlg, lParam);
    case WM_COMMAND:
        return OnCommand(hDlg, wParam);
    case WM_NOTIFY:
        return OnNotify(hDlg, reinterpret_cast<const NMHDR*>(lParam));
    case WM_MEASUREITEM: {
        auto* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Owner-drawn controls can ask for their height before WM_INITDIALOG, so this answer uses
        // the control id alone and not the sheet.
        if (pm && (pm->CtlID == kPages || pm->CtlID == kPlacement)) {
            pm->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (pItem->CtlID == kList || pItem->CtlID == kOther) {
            DrawFormItem(hDlg, pItem);
            return TRUE;
        }
        if (pItem->CtlID == kPages || pItem->CtlID == kPlacement) {
            DrawOptionItem(hDlg, pItem);
            return TRUE;
        }
        return Dlg_DrawHintItem(hDlg, wParam, pItem);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    default:
        return FALSE;
    }
}

namespace {

// ---- The driver forms' variant (template 195) -----------------------------------------------------------

constexpr INT kDrvHookId = 195;
constexpr INT kManage = 1143, kDownload = 1210;
constexpr UINT kDownloadFailedMessage = 410;

// The same slot as First, but holding a driver form here: which type it contains depends on the
// open dialog. The address is not checked against the list, so SelectDrvFirst merely compares it
// and does not follow it.
POVLDRVFORM DrvFirst(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    return pWork ? SheetWork_Read<POVLDRVFORM>(pWork, SHEETWORK_OVL_FIRSTFORM) : nullptr;
}
void SetDrvFirst(LPCPROPSHEETPAGEW pSheet, POVLDRVFORM p) {
    if (PSHEETWORK pWork = Work(pSheet))
        SheetWork_Write<POVLDRVFORM>(pWork, SHEETWORK_OVL_FIRSTFORM, p);
}
// The record of an item of the list when it is still one of the sheet's list.
POVLDRVFORM DrvNodeOf(LPCPROPSHEETPAGEW pSheet, LPARAM data) {
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(Ovl_GetSheetDrvList(pSheet)); p; p = p->pNext)
        if (reinterpret_cast<LPARAM>(p) == data)
            return p;
    return nullptr;
}
// Converts a fixed-size ANSI field that may lack a terminator. The zeroed buffer has one byte more
// than is copied, so the string ends there; at most OVLDRV_OVLNAME_BYTES are taken. cb must not
// exceed the source field, and cch must be at least 1.
void AnsiText(LPCSTR psz, INT cb, LPWSTR pszOut, INT cch) {
    CHAR sz[OVLDRV_OVLNAME_BYTES + 1] = {};
    memcpy(sz, psz, static_cast<size_t>(cb < OVLDRV_OVLNAME_BYTES ? cb : OVLDRV_OVLNAME_BYTES));
    pszOut[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, sz, -1, pszOut, cch);
    // The conversion may leave the output unterminated when the text does not fit.
    pszOut[cch - 1] = 0;
}

// List 1326: one item for each registered form, "name (file) location", or "name location" without a file.
void FillDrvList(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND h = GetDlgItem(hDlg, kList);
    if (!h)
        return;
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    SendMessageW(h, LB_RESETCONTENT, 0, 0);
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(Ovl_GetSheetDrvList(pSheet)); p; p = p->pNext) {
        // Skipped forms make list index and chain position differ: with A, an unregistered B and
        // C, C has index 1. That is why the node address is stored with the item.
        if (!p->bRegistered)
            continue;
        WCHAR szName[OVLDRV_OVLNAME_BYTES + 1], szFile[OVLDRV_FILENAME_BYTES + 1], szLocation[64] = {};
        AnsiText(p->szOvlName, OVLDRV_OVLNAME_BYTES, szName, ARRAYSIZE(szName));
        AnsiText(p->szFileName, OVLDRV_FILENAME_BYTES, szFile, ARRAYSIZE(szFile));
        if (!Ovl_GetFormLocationText(p->nLocation, szLocation, ARRAYSIZE(szLocation)))
            szLocation[0] = 0;
        // The 72 extra characters cover up to 63 of location, the 4 of " (" and ") ", and the
        // terminator, 68 in total.
        WCHAR szItem[OVLDRV_OVLNAME_BYTES + OVLDRV_FILENAME_BYTES + 72];
        if (szFile[0])
            _snwprintf(szItem, ARRAYSIZE(szItem), TEXT("%s (%s) %s"), szName, szFile, szLocation);
        else
            _snwprintf(szItem, ARRAYSIZE(szItem), TEXT("%s %s"), szName, szLocation);
        szItem[ARRAYSIZE(szItem) - 1] = 0;
        const LRESULT n = SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szItem));
        if (n >= 0)
            SendMessageW(h, LB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(p));
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
}
// The item of the current form selected; when the current form is no longer listed, the first item becomes
// the current one.
void SelectDrvFirst(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    HWND h = GetDlgItem(hDlg, kList);
    const LRESULT n = h ? SendMessageW(h, LB_GETCOUNT, 0, 0) : 0;
    LRESULT at = -1;
    // The test of DrvFirst for null keeps an empty slot from matching an item whose data reads as
    // 0.
    for (LRESULT i = 0; i < n && at < 0; i++)
        if (ItemData(h, i) == reinterpret_cast<LPARAM>(DrvFirst(pSheet)) && DrvFirst(pSheet))
            at = i;
    if (at < 0 && n > 0) {
        at = 0;
        SetDrvFirst(pSheet, DrvNodeOf(pSheet, ItemData(h, 0)));
    } else if (n <= 0) {
        // An empty list also clears the slot, so it does not keep the address of a removed form.
        SetDrvFirst(pSheet, nullptr);
    }
    if (h)
        SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Here the list count alone decides, Delete included; driver forms have no shared kind to protect.
void DrvRefreshEnable(HWND hDlg) {
    const bool bForms = SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0) > 0;
    for (INT nId : {2122, kList, kDelete, 1271, kPages})
        DlgEnableVisibleItem(hDlg, nId, bForms);
}

// The position counts the items shown in the list, which leaves out unregistered forms, and is -1
// without a selection.
void DrvStorePositions(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet)) {
        const LRESULT n = Selection(hDlg, kList);
        p->nFormListPos = static_cast<SHORT>(n == LB_ERR ? -1 : n);
    }
}

// The common end of the handlers that changed the list; the devmode must be up to date before it
// is called.
void DrvChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    Post(hDlg, pSheet);
    DrvRefreshEnable(hDlg);
    DlgInvalidate(hDlg);
}

void DrvOnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kDrvHookId, "Dlg_OverlayInfo", lParam);
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRectExp(hDlg);
    if (PSHEETWORK pWork = Work(pSheet))
        SheetWork_Write<INT>(pWork, SHEETWORK_OVL_LISTCHANGED, 0);
    // The list must be filled before SelectDrvFirst, which searches its items and falls back to
    // the first.
    FillDrvList(hDlg, pSheet);
    FillPages(hDlg, pSheet);
    SelectDrvFirst(hDlg, pSheet);
    if (!IsInstalledFetchDesk())
        DlgEnableVisibleItem(hDlg, kDownload, FALSE);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DrvRefreshEnable(hDlg);
    // Run again because DrvRefreshEnable has just set the controls from the list count alone.
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    // After the enable routine for the same reason as in OnInitDialog: it would undo the
    // disabling.
    if (pSheet && !UiCanModifyDocSettings(pSheet))
        for (INT nId : kNoPermission)
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    // Without the feature the button disappears; with it but without the installed program it
    // stays visible and was disabled above.
    if (!GetCmnDcFeatures().fgPrinterOverlay_FDesk)
        DlgShowItem(hDlg, kDownload, FALSE);
}

// The same change, check and undo path as OnSetting, for the pages field alone. A refused value
// makes the field equal to kept again, so nothing is posted.
void DrvOnPages(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const BYTE kept = p->nOverlay;
    const INT v = OptionValue(hDlg, kPages);
    if (v >= 0)
        p->nOverlay = static_cast<BYTE>(v);
    const INT r = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(kPages), -1, 0);
    if (r == 100 || r == 101) {
        p->nOverlay = kept;
        ShowOption(hDlg, kPages, kept);
    }
    if (p->nOverlay != kept)
        Post(hDlg, pSheet);
    DrvRefreshEnable(hDlg);
    DlgInvalidate(hDlg);
}

// Delete: the selected form out of the list (and its store) on Yes only; its file on the printer stays.
void DrvOnDelete(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POVLDRVFORMLIST pList = Ovl_GetSheetDrvList(pSheet);
    const LRESULT nSel = Selection(hDlg, kList);
    POVLDRVFORM pForm = nSel == LB_ERR ? nullptr : DrvNodeOf(pSheet, ItemData(GetDlgItem(hDlg, kList), nSel));
    if (!pList || !pForm)
        return;
    WCHAR szName[OVLDRV_OVLNAME_BYTES + 1], szFile[OVLDRV_FILENAME_BYTES + 1];
    // Both texts are copied out before the question and the removal, since the form must not be
    // read once it has left the list.
    AnsiText(pForm->szOvlName, OVLDRV_OVLNAME_BYTES, szName, ARRAYSIZE(szName));
    AnsiText(pForm->szFileName, OVLDRV_FILENAME_BYTES, szFile, ARRAYSIZE(szFile));
    // The question names the file first and the form second, as its text labels them.
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, szFile, szName) != IDYES)
        return;
    MarkListChanged(pSheet);
    if (Ovl_RemoveDrvForm(pList, pForm)) {
        // The item leaves the list box only after the removal succeeded, so the box and the
        // sheet's list stay in step.
        SendDlgItemMessageW(hDlg, kList, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
        Ovl_SaveDrvFormList(pList);
    }
    POEMDEV p = Dev(pSheet);
    if (SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0) > 0) {
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, 0, 0);
        DlgSetFocusItem(hDlg, kList);
        SetDrvFirst(pSheet, DrvNodeOf(pSheet, ItemData(GetDlgItem(hDlg, kList), 0)));
    } else {
        auto d = std::make_unique<OEMDEV>();
        if (p) {
            // With the last form gone, the stored overlay file name no longer refers to a listed
            // form; it is cleared and the source type returns to its default. If the defaults
            // cannot be read, the source type stays.
            memset(p->szOvlFname_PS, 0, sizeof(p->szOvlFname_PS));
            memset(d.get(), 0, sizeof(OEMDEV));
            if (GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), d.get(), UiGetPrinterHandle(pSheet)))
                p->dwOvlSrcType = d->dwOvlSrcType;
        }
        // The list and Delete are disabled next, so the focus moves to the button from which forms
        // can be managed.
        DlgSetFocusItem(hDlg, kManage);
        SetDrvFirst(pSheet, nullptr);
    }
    DrvStorePositions(hDlg, pSheet);
    DrvChanged(hDlg, pSheet);
}

// Only result 1 counts as a change. The list is then rebuilt, and SelectDrvFirst keeps the current
// form if it is still listed or takes the first one.
void DrvOnManage(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (DlgBox_ManageOvlForm(hDlg, pSheet) != 1)
        return;
    FillDrvList(hDlg, pSheet);
    SelectDrvFirst(hDlg, pSheet);
    FillPages(hDlg, pSheet);
    Ovl_SaveDrvFormList(Ovl_GetSheetDrvList(pSheet));
    DrvChanged(hDlg, pSheet);
}

// Leaves the dialog open and its settings untouched; a program that cannot be started is reported
// by a message.
void DrvOnDownload(HWND hDlg) {
    if (!Quality_StartFetchDesk())
        UiMessageBoxMsg(hDlg, 8, kDownloadFailedMessage, 0, MB_ICONWARNING, 0, 0);
    DlgInvalidate(hDlg);
}

// Placement and the second-form switch are reset and compared too, although this variant handles
// no control for them, so a difference there alone also counts as a change.
void DrvOnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hDlg, kDefault);
    POEMDEV p = Dev(pSheet);
    auto d = std::make_unique<OEMDEV>();
    memset(d.get(), 0, sizeof(OEMDEV));
    if (!p || !GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), d.get(), UiGetPrinterHandle(pSheet)))
        return;
    const bool bChanged =
        p->nOverlay != d->nOverlay || p->nFormLaying != d->nFormLaying || p->bEnable2p != d->bEnable2p;
    p->nOverlay = d->nOverlay;
    p->nFormLaying = d->nFormLaying;
    p->bEnable2p = d->bEnable2p;
    DrvRefreshEnable(hDlg);
    if (bChanged) {
        DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
        FillPages(hDlg, pSheet);
        Post(hDlg, pSheet);
    }
    DlgInvalidate(hDlg);
}

// Without a pages choice the message counts as handled and the dialog stays open; the list
// position has been stored by then.
INT_PTR DrvOnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    DrvStorePositions(hDlg, pSheet);
    const INT v = OptionValue(hDlg, kPages);
    if (v < 0)
        return TRUE;
    if (POEMDEV p = Dev(pSheet))
        p->nOverlay = static_cast<BYTE>(v);
    EndDialog(hDlg, IDOK);
    return TRUE;
}

// Cancel: everything back, unless the list was changed here: then the list stays in force, only the pages,
// the placement and the second-form switch go back, and the page is told (IDOK) to list again.
INT_PTR DrvOnCancel(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (!ListChanged(pSheet))
        return Dlg_CancelRestoreDMode(hDlg, pSheet);
    POEMDEV p = Dev(pSheet);
    const OEMDEV* b = UiGetDlgBackupDevmode(pSheet);
    // The list position is left out on purpose of the restore: it belongs to the changed list, not
    // to the backup.
    if (p && b) {
        p->nFormLaying = b->nFormLaying;
        p->nOverlay = b->nOverlay;
        p->bEnable2p = b->bEnable2p;
    }
    EndDialog(hDlg, IDOK);
    return TRUE;
}

// Same scheme as Dlg_OverlayInformationProc, with the driver form handlers behind it and a list
// box that is not drawn here.
INT_PTR CALLBACK DriverFormInfoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDrvHookId, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    // Still null while init runs; DrvOnInit works with the pointer it gets from Dlg_InitCommon
    // instead.
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        DrvOnInit(hDlg, lParam);
        return TRUE;
    case WM_DESTROY:
        // Keeps later code from using the handle of a tool window that belonged to this dialog.
        s_hToolWnd = nullptr;
        return FALSE;
    case WM_MEASUREITEM: {
        auto* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pm && pm->CtlID == kPages) {
            pm->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        if (pItem->CtlID == kPages) {
            DrawOptionItem(hDlg, pItem);
            return TRUE;
        }
        if (pItem->CtlID == 1192 || pItem->CtlID == 1197) {
            ReqDrawStopInfoIconExp(hDlg, static_cast<INT>(pItem->CtlID), pItem);
            return TRUE;
        }
        return Dlg_DrawHintItem(hDlg, wParam, pItem);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_COMMAND:
        if (!pSheet)
            return FALSE;
        switch (wParam) {
        case MAKEWPARAM(kList, LBN_SELCHANGE): {
            const LRESULT n = Selection(hDlg, kList);
            // The slot follows the selection at once, while the devmode position waits for OK or a
            // deletion.
            if (n != LB_ERR)
                SetDrvFirst(pSheet, DrvNodeOf(pSheet, ItemData(GetDlgItem(hDlg, kList), n)));
            DrvRefreshEnable(hDlg);
            return TRUE;
        }
        case MAKEWPARAM(kPages, CBN_SELENDOK):
            DrvOnPages(hDlg, pSheet);
            return TRUE;
        case MAKEWPARAM(kDelete, BN_CLICKED):
            DrvOnDelete(hDlg, pSheet);
            return TRUE;
        case MAKEWPARAM(kManage, BN_CLICKED):
            DrvOnManage(hDlg, pSheet);
            return TRUE;
        case MAKEWPARAM(kDownload, BN_CLICKED):
            DrvOnDownload(hDlg);
            return TRUE;
        case MAKEWPARAM(kDefault, BN_CLICKED):
            DrvOnDefault(hDlg, pSheet);
            return TRUE;
        case MAKEWPARAM(IDOK, BN_CLICKED):
            return DrvOnOk(hDlg, pSheet);
        case MAKEWPARAM(IDCANCEL, BN_CLICKED):
            return DrvOnCancel(hDlg, pSheet);
        case MAKEWPARAM(9, BN_CLICKED):
            UiShowHelp(hDlg, HELP_CONTEXT, 4010);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

// Opens the variant that fits the template and returns its result after the modal loop. The page
// travels as lParam, from which init takes its context. IDOK can also follow a Cancel after a list
// change, so the caller must list the forms again on it.
INT_PTR DlgBox_OverlayInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const INT nTemplate = DlgBox_OverlayInfoTemplate();
    // Set for the whole modal run and cleared after it whatever the result, so a return added
    // between the two calls would leave it set.
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, nTemplate,
                                        nTemplate == 195 ? DriverFormInfoProc : Dlg_OverlayInformationProc,
                                        reinterpret_cast<LPARAM>(pSheet));
    UiSetSubDlgOpen(pSheet, 0);
    return nResult;
}
