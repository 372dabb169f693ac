// The Quality page: its initialisation and arrangement, activation and leaving, the fills, shows and reads
// of its lists and switches, the change of a setting, the sub-dialog buttons, the enable rules and the
// owner-drawn items; and the shared stop-icon, list-item, paint and apply handlers.
#include "qualitypage.h"

#include <commctrl.h>
#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <stddef.h>
#include <string.h>

#include <initializer_list>

#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "coloradjust.h"
#include "fontsetting.h"
#include "colorsetting.h"
#include "icmsetting.h"
#include "qualityrefresh.h"

namespace {

// Runs the Quality property page on top of the sheet's private devmode. Activation checks the
// constraints where the page is not hosted in tabs, fills the lists and shows the stored settings;
// leaving reads the controls back. A user's change goes through a table of settings, except for
// the resolution, which has its own handler with a rollback. Filling, showing and reading share
// the same maps from control id to option rows and devmode byte, so a new control has to be added
// to each map that concerns it. The tool window and the mono flag are shared by the whole file and
// set when the dialog is created.
constexpr INT kPage = QUALITY_PAGE_ID;

// The label-clipping self-test of the page: its captions and lists in the template's order.
const CLIPTESTROW kClipRows[] = {
    {1131, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1132, CLIPTEST_COMBOITEMS, u"EasySet Combo", 34, CLIPTEST_EVENUNITS, 0},
    {1133, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1134, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1292, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1060, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1061, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1832, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1833, CLIPTEST_COMBOITEMS, u"SelectColor Combo", 32, CLIPTEST_UNITS, 0},
    {1834, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1835, CLIPTEST_COMBOITEMS, u"TwoColors Combo", 32, CLIPTEST_UNITS, 0},
    {2355, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2356, CLIPTEST_COMBOITEMS, u"PrintWithBlack Combo", 32, CLIPTEST_UNITS, 0},
    {1295, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1019, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1028, CLIPTEST_LISTITEMS, u"ColorMatching List", 16, CLIPTEST_EVENUNITS, 0},
    {1007, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1165, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1013, CLIPTEST_COMBOITEMS, u"Resolution Combo", 32, CLIPTEST_UNITS, 0},
    {1304, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1307, CLIPTEST_COMBOITEMS, u"Pattern Combo", 32, CLIPTEST_UNITS, 0},
    {1299, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1300, CLIPTEST_COMBOITEMS, u"ImageCompression Combo", 32, CLIPTEST_UNITS, 0},
    {1298, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {1310, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {1009, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2256, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2258, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2347, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2348, CLIPTEST_COMBOITEMS, u"EdgeType Combo", 32, CLIPTEST_UNITS, 0},
    {3156, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {3157, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {3158, CLIPTEST_COMBOITEMS, u"BlackOverPrint Combo", 32, CLIPTEST_UNITS, 0},
    {1301, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1130, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1201, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// Created only for a page that is not hosted in tabs. Until then it is null, and it is handed to
// DoConstraints in that state too.
HWND s_hToolWnd = nullptr;
// Determined once in InitDialog from the printer; Quality_UpdateEnable uses it to switch off the
// colour choice each time it runs.
BOOL s_bMono = FALSE;

// Disabled, in this order, while the sheet may not change the document settings.
const INT kLocked[] = {1236, 1123, 1130, 1131, 1132, 1133, 1134, 1292, 1060, 1061, 1832, 1833,
                       1834, 1835, 2355, 2356, 1019, 1028, 1165, 1013, 1304, 1307, 1298, 1310,
                       1009, 2256, 2258, 1299, 3156, 3157, 3158, 1300, 1129, 1032};

// DrawItem searches this list before its own switch. Icon 2220 is left out because it is drawn
// only on a model with the two-colour choice.
const INT kStopIcons[] = {1117, 1119, 1167, 1168, 1297, 2213, 2257, 2259, 2280, 2346, 2354, 2544, 3159, 3160};

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE* Features() {
    const CMNDCDATA* p = GetCmnDcData();
    return p ? &p->Feature : nullptr;
}

bool Has(HWND hWnd, INT nId) {
    return DlgHasItem(hWnd, nId) != FALSE;
}

// Selects between the two forms of the colour choice: true for combo box 1833, false for radio
// buttons 1060 and 1061. Without model data the answer is false, so callers fall back to the radio
// form.
bool ComboForm() {
    const CMNDCFEATURE* f = Features();
    return f && f->nSelectColorUI == 1;
}

bool HasTwoColor() {
    const CMNDCFEATURE* f = Features();
    return f && f->fgSelectColor2Color != 0;
}

// ---- The lists -------------------------------------------------------------------------------------------

// A list of option rows: the first row, the size of a row and the number of rows before the empty key.
struct ROWS {
    const BYTE* pFirst = nullptr;
    DWORD cbRow = 0;
};

// Row size differs from list to list, so it is taken from the lookup together with the first row,
// and walking a list must step by cbRow.
ROWS StartupRows(LPCSTR pszName, UINT nIndex) {
    ROWS r;
    DWORD cb = 0;
    r.pFirst = static_cast<const BYTE*>(GetStartupOptionList(pszName, nIndex, &cb));
    r.cbRow = cb;
    return r;
}

// An unknown id or absent model data gives a null first row, which the callers treat as an empty
// list.
ROWS RowsOf(INT nCtrlId) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    const CMNDCFEATURE* f = Features();
    ROWS r;
    switch (nCtrlId) {
    case 1028:
        return StartupRows("ColorSetting", 0);
    case 1833:
        if (pCmn) {
            r.pFirst = reinterpret_cast<const BYTE*>(pCmn->pSelectColor);
            r.cbRow = sizeof(CMNDCOPTION);
        }
        return r;
    case 1835:
        // There are two variants of this list, and the model's fgBlackCNRed flag picks the second
        // one.
        return StartupRows("TwoColors", f && f->fgBlackCNRed ? 1 : 0);
    case 1013:
        if (pCmn) {
            r.pFirst = reinterpret_cast<const BYTE*>(pCmn->pResolution);
            r.cbRow = sizeof(CMNDCRESOLUTION);
        }
        return r;
    case 1300:
        return StartupRows("ImageCompression", 0);
    case 1307:
        return StartupRows("Pattern", 0);
    case 2348:
        return StartupRows("EdgeType_op", 0);
    case 2356:
        return StartupRows("PrintWithBlack_op", 0);
    case 3158:
        return StartupRows("BlackOverPrint_op", 0);
    default:
        return r;
    }
}

// Lists carry no count; a row whose key starts with a zero byte ends them. A walk must test this
// before it uses the row.
bool RowEnds(const BYTE* pRow) {
    return pRow[offsetof(CMNDCITEMHEAD, szKey)] == 0;
}

// The value is copied bytewise, so the row need not be aligned for a LONG.
LONG RowValue(const BYTE* pRow) {
    LONG n = 0;
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(n));
    return n;
}

// The row's display text (at most cchText - 1 characters, cut at the row's end).
void RowText(const BYTE* pRow, DWORD cbRow, LPWSTR pszText, INT cchText) {
    // The text starts 48 bytes into a row. A row of 144 bytes leaves 96 bytes, which is 48
    // characters, and a row of 48 bytes or less gives an empty string.
    const DWORD cbRoom = cbRow > 48 ? cbRow - 48 : 0;
    INT n = 0;
    // Both limits apply: one place is held back in pszText for the terminator, and a character is
    // read only if both its bytes lie inside the row. cchText must be at least 1.
    for (; n < cchText - 1 && static_cast<DWORD>(n) * 2 + 2 <= cbRoom; n++) {
        WCHAR c;
        memcpy(&c, pRow + 48 + n * 2, 2);
        if (c == 0)
            break;
        pszText[n] = c;
    }
    pszText[n] = 0;
}

// Control 1028 is the one list box; the others are combo boxes. The two kinds use different
// message numbers, so each message to a list is chosen through this test.
bool IsListBox(INT nCtrlId) {
    return nCtrlId == 1028;
}

UINT MsgReset(INT nId) {
    return IsListBox(nId) ? LB_RESETCONTENT : CB_RESETCONTENT;
}

// Empties the control and inserts the rows in list order, each with its row as item data.
void FillList(HWND hWnd, INT nCtrlId) {
    HWND hCtrl = GetDlgItem(hWnd, nCtrlId);
    if (!hCtrl)
        return;
    const bool bList = IsListBox(nCtrlId);
    // Redrawing is off while the items are replaced, so the list box does not flicker. The
    // matching call at the end turns it on again and repaints the whole control.
    if (bList)
        SendMessageW(hCtrl, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hCtrl, MsgReset(nCtrlId), 0, 0);
    const ROWS rows = RowsOf(nCtrlId);
    // These two combo boxes take only the first rows of their lists, three for 2356 and two for
    // 3158, even when more rows follow.
    const UINT nMax = nCtrlId == 2356 ? 3u : nCtrlId == 3158 ? 2u : 0xFFFFu;
    // The size test also ensures that the loop moves forward: with a row size of 0 it would stay
    // on the first row.
    if (rows.pFirst && rows.cbRow >= sizeof(CMNDCITEMHEAD)) {
        UINT n = 0;
        for (const BYTE* p = rows.pFirst; !RowEnds(p) && n < nMax; p += rows.cbRow, n++) {
            WCHAR szText[97];
            RowText(p, rows.cbRow, szText, 97);
            // The returned index is used for the item data, because a sorted control may insert
            // the text elsewhere than at the end. A negative result means the item was not added.
            const LRESULT i =
                SendMessageW(hCtrl, bList ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
            if (i >= 0)
                SendMessageW(hCtrl, bList ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(p));
        }
    }
    if (bList) {
        SendMessageW(hCtrl, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hCtrl, nullptr, TRUE);
    }
}

// The value the setting of an item takes: the row's value, or for the resolution its position.
LONG ItemValue(HWND hCtrl, INT nCtrlId, LRESULT nItem) {
    // For the resolution the stored value is the position in the list. This holds only while the
    // items stand in the same order as the rows, with none left out.
    if (nCtrlId == 1013)
        return static_cast<LONG>(nItem);
    const BYTE* pRow = reinterpret_cast<const BYTE*>(SendMessageW(
        hCtrl, IsListBox(nCtrlId) ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(nItem), 0));
    // The control answers -1 on an error, which must not be followed as a pointer. The result -1
    // is then refused by ReadList.
    return pRow && pRow != reinterpret_cast<const BYTE*>(-1) ? RowValue(pRow) : -1;
}

// Selects the first item whose value equals nValue, or nothing (-1).
void ShowList(HWND hWnd, INT nCtrlId, LONG nValue) {
    HWND hCtrl = GetDlgItem(hWnd, nCtrlId);
    if (!hCtrl)
        return;
    const bool bList = IsListBox(nCtrlId);
    const LRESULT nCount = SendMessageW(hCtrl, bList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    // If no item matches, -1 is sent, which clears the selection; a later read then finds nothing
    // selected and leaves the stored setting alone.
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < nCount; i++)
        if (ItemValue(hCtrl, nCtrlId, i) == nValue) {
            nSel = i;
            break;
        }
    SendMessageW(hCtrl, bList ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// The selected item's value; FALSE without a selection.
BOOL ReadList(HWND hWnd, INT nCtrlId, LONG* pValue) {
    HWND hCtrl = GetDlgItem(hWnd, nCtrlId);
    if (!hCtrl)
        return FALSE;
    const LRESULT nSel = SendMessageW(hCtrl, IsListBox(nCtrlId) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    if (nSel < 0)
        return FALSE;
    const LONG n = ItemValue(hCtrl, nCtrlId, nSel);
    // The value is bound for a single byte of the devmode. Without this test a row value of 300
    // would be stored as 44.
    if (n < 0 || n > 255)
        return FALSE;
    *pValue = n;
    return TRUE;
}

// The byte field of a list or check box; null for the colour mode's radio pair and unknown ids.
BYTE* FieldOf(POEMDEV p, INT nCtrlId) {
    // This map serves showing and reading alike, so both use the same byte. An id that is missing
    // here is ignored by Quality_ShowControl and refused by Quality_ReadControl.
    switch (nCtrlId) {
    case 1833:
        return &p->nColorMode;
    case 1835:
        return &p->nSelectTwoColors;
    case 1028:
        return &p->nColorMatch;
    case 1013:
        return &p->byResolution;
    case 1307:
        return &p->nColorPattern;
    case 1300:
        return &p->nCompressMode;
    case 2348:
        return &p->nEdgeType;
    case 2356:
        return &p->nPrintBlack;
    case 3158:
        return &p->nBlackOverPrint;
    case 1298:
        return &p->bGlossyMode;
    case 1009:
        return &p->bTonerSave;
    case 2256:
        return &p->bPoint4Char;
    case 2258:
        return &p->bDiminBarcode;
    case 1310:
        return &p->bColorSeparation;
    case 2347:
        return &p->bEdgeType;
    case 2355:
        return &p->bPrintBlack;
    case 3156:
        return &p->bAutoTrapping;
    case 3157:
        return &p->bBlackOverPrint;
    default:
        return nullptr;
    }
}

// Separates check boxes from lists among the ids of FieldOf. A check box left out here would be
// sent combo box messages instead of button messages.
bool IsCheck(INT nCtrlId) {
    switch (nCtrlId) {
    case 1298:
    case 1009:
    case 2256:
    case 2258:
    case 1310:
    case 2347:
    case 2355:
    case 3156:
    case 3157:
        return true;
    default:
        return false;
    }
}

// The resolution's derived fields from the first row with the chosen position.
void TakeResolution(POEMDEV p) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn || !pCmn->pResolution)
        return;
    // byResolution counts rows from 0, so a value of 2 takes the third row. A position past the
    // end leaves the three derived fields as they were.
    LONG n = 0;
    for (const CMNDCRESOLUTION* r = pCmn->pResolution; r->head.szKey[0] != 0; r++, n++) {
        if (n == p->byResolution) {
            p->nResoH = static_cast<SHORT>(r->nResoH);
            p->nResoV = static_cast<SHORT>(r->nResoV);
            p->nBitsPixel = static_cast<SHORT>(r->nBitsPixel);
            return;
        }
    }
}

// Hands the private colour mode on to the public devmode after a change; a sheet without a public
// devmode is passed over.
void SetPublicColorOf(LPCPROPSHEETPAGEW pSheet) {
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        SetPublicColor(GetCmnDcData(), pPub, Dev(pSheet));
}

// ---- Initialisation
// ----------------------------------------------------------------------------------------

void MoveTo(HWND hWnd, INT nId, INT x, INT y) {
    if (HWND h = GetDlgItem(hWnd, nId))
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ClientRect(HWND hWnd, INT nId, RECT* pRect) {
    HWND h = GetDlgItem(hWnd, nId);
    if (!h || !GetWindowRect(h, pRect))
        return false;
    // A RECT is mapped as two points. The result is relative to the dialog, which is what
    // SetWindowPos expects for a child window.
    MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(pRect), 2);
    return true;
}

// Moves a control vertically from where it stands now, so several controls given the same dy keep
// their places relative to each other. A missing control is skipped.
void MoveBy(HWND hWnd, INT nId, INT dy) {
    RECT r;
    if (ClientRect(hWnd, nId, &r))
        MoveTo(hWnd, nId, r.left, r.top + dy);
}

// Moves controls up or down to close the gaps left by options the model lacks. It works from top
// to bottom: y is the next free position, and each group that is present pushes it further down.
void Arrange(HWND hWnd, LPCPROPSHEETPAGEW pSheet, bool bSettingOffered) {
    const CMNDCFEATURE* f = Features();
    if (!f || MyTabIsActive(pSheet))
        return;
    // Three dialog units are turned into pixels, so the spacing follows the dialog font. With a
    // vertical base unit of 16 they become 3 * 16 / 8 = 6 pixels.
    RECT rd{0, 0, 3, 3};
    MapDialogRect(hWnd, &rd);
    const INT d = rd.bottom;
    // The stack starts below the lowest control of the colour choice: the two-colour list where
    // there is one, otherwise the group box. The box still serves as a mark when it is hidden.
    const INT nAnchor = ComboForm() && HasTwoColor() ? 1835 : 1292;
    RECT r;
    if (!ClientRect(hWnd, nAnchor, &r))
        return;
    INT y = r.bottom + d;
    if (f->fgPrintWithBlack && ClientRect(hWnd, 2355, &r)) {
        // The check box goes to y, and its icon and combo box follow by the same distance. If the
        // box moves from 120 to 100, dy is -20 and a combo box at 140 lands at 120. The combo
        // box's new bottom then sets the next y.
        const INT dy = y - r.top;
        MoveTo(hWnd, 2355, r.left, y);
        MoveBy(hWnd, 2354, dy);
        MoveBy(hWnd, 2356, dy);
        if (ClientRect(hWnd, 2356, &r))
            y = r.bottom + d;
    }
    if (f->fgDlg_ColorAdjust && ClientRect(hWnd, 1295, &r)) {
        MoveTo(hWnd, 1295, r.left, y);
        if (ClientRect(hWnd, 1295, &r))
            y = r.bottom + d;
    }
    RECT rButton, rList;
    // Without the Setting button its place is free, so the list moves with its caption and icon
    // until its bottom meets the button's. With bottoms at 200 and 180, all three move down by 20.
    if (!bSettingOffered && ClientRect(hWnd, 1007, &rButton) && ClientRect(hWnd, 1028, &rList)) {
        const INT dy = rButton.bottom - rList.bottom;
        for (INT nId : {1117, 1019, 1028})
            MoveBy(hWnd, nId, dy);
    }
}

// Can only hide: controls that are offered keep the visibility they already have. Use ShowExactly
// where a control may have to be made visible.
void ShowOffered(HWND hWnd, std::initializer_list<INT> ids, bool bOffered) {
    for (INT nId : ids)
        if (!bOffered)
            DlgShowItem(hWnd, nId, FALSE);
}

void ShowExactly(HWND hWnd, std::initializer_list<INT> ids, bool bOffered) {
    for (INT nId : ids)
        DlgShowItem(hWnd, nId, bOffered ? TRUE : FALSE);
}

// The order matters here: controls are first moved, then their rectangles are stored, and only
// afterwards are the remaining options hidden.
INT_PTR InitDialog(HWND hWnd, LPARAM lParam) {
    // Only WM_INITDIALOG brings the page in lParam, so it is kept in the dialog's user slot for
    // later messages.
    SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hWnd, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hWnd, GetDispStrTable("Property_6", 0));
    const bool bHosted = MyTabIsActive(pSheet) != 0;
    if (!bHosted) {
        RECT r;
        // The toner save box and its icon take over the places of 2256 and 2257, which are hidden
        // further down.
        if (ClientRect(hWnd, 2257, &r))
            MoveTo(hWnd, 1167, r.left, r.top);
        if (ClientRect(hWnd, 2256, &r))
            MoveTo(hWnd, 1009, r.left, r.top);
        s_hToolWnd = CreateToolWnd(hWnd);
    }
    WCHAR szPrinter[MAX_PATH] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
    s_bMono = IsMonoDriver(hPrinter, szPrinter) ? TRUE : FALSE;

    const CMNDCFEATURE* f = Features();
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Without model data there is nothing to decide the options by, so the page stops here and
    // keeps the template's arrangement.
    if (!f || !pCmn)
        return FALSE;
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    UINT nResolutions = 0;
    for (const CMNDCRESOLUTION* r = pCmn->pResolution; r && r->head.szKey[0] != 0; r++)
        nResolutions++;
    const bool bSelectUi = pCmn->byDevInfo_dmColor == 3;
    ShowOffered(hWnd, {1295}, f->fgDlg_ColorAdjust != 0);
    // A choice needs at least two rows; with one resolution or none, the caption, list and icon
    // disappear.
    ShowOffered(hWnd, {1297, 1165, 1013}, nResolutions > 1);
    ShowOffered(hWnd, {1310, 1168}, f->fgColorSeparation != 0);
    ShowOffered(hWnd, {2347, 2346}, f->fgEdgeType != 0);
    ShowOffered(hWnd, {2348}, f->fgEdgeType != 0 && f->fgEdgeType_op != 0);
    // The two forms of the colour choice exclude each other. Each branch both shows its own
    // controls and hides those of the other form, whatever the template says.
    if (ComboForm()) {
        ShowExactly(hWnd, {1832, 1833}, true);
        ShowExactly(hWnd, {2280}, !(s_bMono && bSelectUi));
        ShowExactly(hWnd, {1292, 1060, 1061}, false);
        ShowExactly(hWnd, {1834, 1835}, HasTwoColor());
    } else {
        ShowExactly(hWnd, {1832, 1833}, false);
        ShowExactly(hWnd, {2280}, bSelectUi && f->nSelectColorUI == 2 && !s_bMono);
        ShowExactly(hWnd, {1834, 1835}, false);
        ShowExactly(hWnd, {1292, 1060, 1061}, true);
    }
    ShowOffered(hWnd, {2355, 2354, 2356}, f->fgPrintWithBlack != 0);

    // The Setting button is worth showing only if the colour-matching list holds a row that has a
    // dialog behind it. These two keys mark such rows.
    bool bSettingOffered = false;
    const ROWS rows = RowsOf(1028);
    for (const BYTE* p = rows.pFirst; p && rows.cbRow >= sizeof(CMNDCITEMHEAD) && !RowEnds(p);
         p += rows.cbRow) {
        const CHAR* pszKey = reinterpret_cast<const CHAR*>(p + offsetof(CMNDCITEMHEAD, szKey));
        if (strncmp(pszKey, "Color_ICM", 32) == 0 || strncmp(pszKey, "Color_Custom", 32) == 0)
            bSettingOffered = true;
    }
    Arrange(hWnd, pSheet, bSettingOffered);
    if (!bSettingOffered)
        ShowExactly(hWnd, {1007, 1119}, false);
    // Has to follow Arrange, so that the stored rectangles are the final positions and not those
    // of the template.
    MyTabStoreCtrlRects(hWnd, pSheet, kPage);

    // Pattern and image compression need both the model's feature and the UI core's sheet; on a
    // plug-in sheet they are hidden even if the model has them.
    ShowOffered(hWnd, {1304, 1307}, bCore && f->fgPattern != 0);
    ShowOffered(hWnd, {1299, 1300, 2544}, bCore && f->fgImageCompression != 0);
    ShowOffered(hWnd, {1298, 2213}, f->fgGlossyMode != 0);
    ShowOffered(hWnd, {1009, 1167}, f->fgTonerSave != 0);
    // The fixed false hides these on each model. Their entries in the maps and in the settings
    // table remain.
    ShowOffered(hWnd, {2256, 2257, 2258, 2259}, false);
    ShowOffered(hWnd, {1129}, f->fgQualityOption != 0);
    ShowOffered(hWnd, {3156, 3159, 3157, 3160, 3158}, false);
    if (!bHosted)
        StoreStopIconRect(hWnd, UiGetStopIconTable());
    DispHintControl(hWnd, pSheet, kPage);
    // FALSE tells the dialog manager not to set the default keyboard focus.
    return FALSE;
}

// ---- Activation and leaving
// --------------------------------------------------------------------------------

// The shows in activation order after the colour mode.
const INT kShowOrder[] = {1028, 1013, 1298, 1009, 2256, 2258, 1310, 1300,
                          1307, 2347, 2348, 2355, 2356, 3156, 3157, 3158};
// The reads of leaving after the colour mode and the two colours.
const INT kReadOrder[] = {1028, 1013, 1298, 1009, 2256, 2258, 1310, 1300, 1307, 2347, 2348};

// Expects filled lists, because a list setting is shown by searching the items for its value.
void ShowSettings(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    Quality_ShowColorMode(hWnd, pSheet);
    if (HasTwoColor())
        Quality_ShowControl(hWnd, pSheet, 1835);
    for (INT nId : kShowOrder)
        Quality_ShowControl(hWnd, pSheet, nId);
}

// A fix that reports a change activates the sheet's Apply button and marks the preset as untitled;
// one that returns 0 leaves both alone.
void RunFix(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT (*pfnFix)(LPCPROPSHEETPAGEW)) {
    if (pfnFix(pSheet)) {
        SendMessageW(GetParent(hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hWnd), 0);
        EasySet_MarkUntitled(hWnd, Dev(pSheet));
    }
}

// Prepares the page in a fixed order: settle the devmode, fill the lists, show the settings, then
// enable. Showing before filling would leave the lists without a selection.
INT_PTR SetActive(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hWnd);
    // Posted and not sent, so the focus moves to the tab control after the activation has been
    // processed. TRUE says that wParam is a window handle.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    if (MyTabIsEnabled(hWnd)) {
        MyTabRefreshPage(hWnd, pSheet, kPage, 1, 1, 3);
    } else {
        DoConstraints(0, hWnd, s_hToolWnd, 0, -1, 0);
        DispHintControl(hWnd, pSheet, kPage);
        RunFix(hWnd, pSheet, FixPosterNoEmf);
        RunFix(hWnd, pSheet, FixBookletNoEmf);
        // The two fixes may have altered settings, so the constraints and the hint are worked out
        // a second time on the result.
        DoConstraints(0, hWnd, s_hToolWnd, 0, -1, 0);
        DispHintControl(hWnd, pSheet, kPage);
    }
    for (INT nId : {1028, 1013, 1300, 2348, 1307})
        FillList(hWnd, nId);
    if (ComboForm())
        FillList(hWnd, 1833);
    if (HasTwoColor())
        FillList(hWnd, 1835);
    FillList(hWnd, 2356);
    FillList(hWnd, 3158);
    ShowSettings(hWnd, pSheet);
    Quality_UpdateEnable(hWnd, pSheet);
    return FALSE;
}

// Stores what the controls show before another page reads the same devmode. Returning FALSE allows
// the page to lose the activation.
INT_PTR KillActive(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // Id 1060 stands for the pair of radio buttons; the read looks at both of them.
    Quality_ReadControl(hWnd, pSheet, ComboForm() ? 1833 : 1060);
    if (HasTwoColor())
        Quality_ReadControl(hWnd, pSheet, 1835);
    for (INT nId : kReadOrder)
        Quality_ReadControl(hWnd, pSheet, nId);
    return FALSE;
}

// ---- Changes
// -------------------------------------------------------------------------------------------------

template <INT N> BOOL ReadOne(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // The settings table holds plain function pointers that receive no control id, so the id is
    // built in as a template argument. The result is TRUE even if the read found nothing to store.
    Quality_ReadControl(hWnd, pSheet, N);
    return TRUE;
}
template <INT N> void ShowOne(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // Both radio buttons must be set together, so this id goes to the routine for the colour mode.
    if (N == 1060)
        Quality_ShowColorMode(hWnd, pSheet);
    else
        Quality_ShowControl(hWnd, pSheet, N);
}

// Runs after a change of combo box 1833. Mode 3 brings a warning, but the choice stands and the
// enable rules run either way.
void AfterColorMode(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && p->nColorMode == 3)
        UiMessageBoxMsg(hWnd, 7, 446, 0, MB_ICONWARNING, 0, 0);
    Quality_UpdateEnable(hWnd, pSheet);
}

// Builds one row from a control id and a one-byte field. The id is also the template argument of
// the read and show functions, so it must be a constant.
#define QSETTING(id, field, picture)                                                                         \
    PAGESETTING {                                                                                            \
        id, offsetof(OEMDEV, field), 1, ReadOne<id>, ShowOne<id>, picture                                    \
    }

BOOL Change(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nId) {
    static const PAGESETTING kSettings[] = {
        QSETTING(1060, nColorMode, 0),
        QSETTING(1833, nColorMode, 0),
        QSETTING(1835, nSelectTwoColors, PAGE_NO_REPAINT),
        QSETTING(1028, nColorMatch, 0),
        QSETTING(1307, nColorPattern, PAGE_NO_REPAINT),
        QSETTING(1300, nCompressMode, PAGE_NO_REPAINT),
        QSETTING(2348, nEdgeType, PAGE_NO_REPAINT),
        QSETTING(2356, nPrintBlack, PAGE_NO_REPAINT),
        QSETTING(3158, nBlackOverPrint, PAGE_NO_REPAINT),
        QSETTING(1298, bGlossyMode, 0),
        QSETTING(1009, bTonerSave, 0),
        QSETTING(2256, bPoint4Char, 0),
        QSETTING(2258, bDiminBarcode, 0),
        QSETTING(1310, bColorSeparation, 0),
        QSETTING(2347, bEdgeType, 0),
        QSETTING(2355, bPrintBlack, 0),
        QSETTING(3156, bAutoTrapping, 0),
        QSETTING(3157, bBlackOverPrint, 0),
    };
    // Both radio buttons set the same field, so 1061 uses the row of 1060.
    const INT nKey = nId == 1061 ? 1060 : nId;
    for (const PAGESETTING& s : kSettings) {
        if (s.wCtrlId != nKey)
            continue;
        // The shared table is constant, so a copy receives the id that was really clicked.
        // Page_ChangeSetting then sees 1061 although the row says 1060.
        PAGESETTING one = s;
        one.wCtrlId = static_cast<WORD>(nId);
        Page_ChangeSetting(hWnd, pSheet, s_hToolWnd, kPage, one,
                           nKey == 1833 ? AfterColorMode : Quality_UpdateEnable);
        return TRUE;
    }
    return FALSE;
}
#undef QSETTING

INT_PTR SubDialog(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f)
        return TRUE;
    switch (nId) {
    case 1295: {
        // The value 3 picks one of two versions of the dialog; other values open the T1 version.
        const INT_PTR nEnd =
            f->nDlg_ColorAdjust == 3 ? DlgBox_ColorAdjust(hWnd, pSheet) : DlgBox_ColorAdjust_T1(hWnd, pSheet);
        if (nEnd == 1)
            Quality_UpdateEnable(hWnd, pSheet);
        DlgInvalidate(hWnd);
        return TRUE;
    }
    case 1007:
        // The dialog depends on the colour matching in force: 7 and 8 each have their own, and
        // other values open none. The enable rules run in all three cases.
        if (p->nColorMatch == 7)
            DlgBox_ICM(hWnd, pSheet);
        else if (p->nColorMatch == 8)
            DlgBox_ColorSetting(hWnd, pSheet);
        Quality_UpdateEnable(hWnd, pSheet);
        DlgInvalidate(hWnd);
        return TRUE;
    case 1301:
        if (DlgBox_FontSetting(hWnd, pSheet) == 1)
            Quality_UpdateEnable(hWnd, pSheet);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR Command(HWND hWnd, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet || !Dev(pSheet))
        return FALSE;
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case 1833:
    case 1835:
    case 1307:
    case 1300:
    case 2348:
    case 2356:
    case 3158:
        // CBN_SELENDOK arrives when the user has confirmed a choice, so moving through an open
        // list does not start a change for each entry passed.
        if (wCode != CBN_SELENDOK)
            return FALSE;
        return Change(hWnd, pSheet, nId);
    case 1013:
        if (wCode != CBN_SELENDOK)
            return FALSE;
        // The resolution is not in the settings table of Change, because its handler must be able
        // to restore four fields when the choice is refused.
        return Quality_OnResolutionChange(hWnd, pSheet);
    case 1028:
        if (wCode != LBN_SELCHANGE)
            return FALSE;
        return Change(hWnd, pSheet, nId);
    case 1129:
        return Quality_IgnoreCommand(hWnd, pSheet);
    case 1133:
    case 1134:
        Quality_UpdateEnable(hWnd, pSheet);
        return TRUE;
    default:
        break;
    }
    // The controls below are buttons. Their other notifications, such as those for focus, must not
    // count as a press.
    if (wCode != BN_CLICKED)
        return FALSE;
    switch (nId) {
    case 1060:
    case 1061:
    case 1298:
    case 1009:
    case 2256:
    case 2258:
    case 1310:
    case 2347:
    case 2355:
    case 3156:
    case 3157:
        return Change(hWnd, pSheet, nId);
    case 1295:
    case 1007:
    case 1301:
        return SubDialog(hWnd, pSheet, nId);
    case 1032:
        return Quality_OnDefault(hWnd, pSheet);
    default:
        return FALSE;
    }
}

// ---- Drawing
// -------------------------------------------------------------------------------------------------

// The colour-matching list's items: the warning icon of a restricted row, the text after the icon place.
void DrawColorMatchItem(HWND hWnd, const DRAWITEMSTRUCT* pItem) {
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        const INT nColor = (pItem->itemState & ODS_DISABLED)   ? COLOR_GRAYTEXT
                           : (pItem->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                               : COLOR_WINDOWTEXT;
        SetTextColor(pItem->hDC, GetSysColor(nColor));
        SetBkMode(pItem->hDC, TRANSPARENT);
        // The margin is half the average character width. With a base unit of 8 it is 4 pixels,
        // and the text starts 4 + 16 + 4 = 24 pixels in, whether or not an icon is drawn, so the
        // rows line up.
        const INT nMargin = LOWORD(GetDialogBaseUnits()) / 2;
        // An empty list is drawn with item id -1; its item data is then no row and must not be
        // read.
        const BYTE* pRow =
            pItem->itemID != static_cast<UINT>(-1) ? reinterpret_cast<const BYTE*>(pItem->itemData) : nullptr;
        if (pRow) {
            DWORD dwFlag = 0;
            WORD wIcon = 0;
            memcpy(&dwFlag, pRow + offsetof(CMNDCITEMHEAD, dwDisabled), 4);
            memcpy(&wIcon, pRow + offsetof(CMNDCITEMHEAD, wMark), 2);
            const INT h = pItem->rcItem.bottom - pItem->rcItem.top;
            // The icon needs both the restriction flag and an icon number. The null module means
            // that the number is that of a system icon.
            if (dwFlag != 0 && wIcon != 0)
                if (HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(wIcon)))
                    DrawIconEx(pItem->hDC, pItem->rcItem.left + nMargin, pItem->rcItem.top + (h - 16) / 2,
                               hIcon, 16, 16, 0, nullptr, DI_NORMAL);
            WCHAR szText[49];
            // Reading is limited to 144 bytes of the row, which gives at most 48 characters and
            // fits the buffer of 49 with its terminator.
            RowText(pRow, 144, szText, 49);
            RECT rc = pItem->rcItem;
            rc.left += nMargin + 16 + nMargin;
            DrawTextW(pItem->hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    // A change of focus can arrive without a request to redraw the item, so it is tested on its
    // own.
    if (pItem->itemAction & ODA_FOCUS)
        DlgDrawItemFocus(pItem, 0);
    (void)hWnd;
}

INT_PTR DrawItem(HWND hWnd, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    for (INT nIcon : kStopIcons)
        if (nIcon == nId)
            return Quality_DrawStopIconItem(hWnd, pItem);
    switch (nId) {
    case 2220:
        return HasTwoColor() ? Quality_DrawStopIconItem(hWnd, pItem) : FALSE;
    case 1236:
        View_PaintPreview(kPage, hWnd, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hWnd, s_hToolWnd);
        return TRUE;
    case 1028:
        DrawColorMatchItem(hWnd, pItem);
        return TRUE;
    case 1833:
    case 1835:
    case 2348:
    case 1013:
    case 1300:
    case 1307:
    case 2356:
    case 3158:
        return Quality_AdjDrawIconComboItem(hWnd, pItem);
    case 1015:
        HintDrawHintIcon(hWnd, pItem);
        return TRUE;
    default:
        return FALSE;
    }
}

// Uses nothing but the control id, because an owner-drawn combo box may ask for its height before
// WM_INITDIALOG has set the page up.
INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    switch (pItem->CtlID) {
    case 1013:
    case 1300:
    case 1307:
    case 1833:
    case 1835:
    case 2348:
    case 2356:
    case 3158:
        pItem->itemHeight = 16;
        return TRUE;
    default:
        return FALSE;
    }
}

// This only ever disables, so it has to run after the rules that enable controls.
void DisableLocked(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hWnd, nId, FALSE);
}

} // namespace

// ---- Shows and reads
// -----------------------------------------------------------------------------------------

void Quality_ShowColorMode(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    if (ComboForm()) {
        if (Has(hWnd, 1833))
            ShowList(hWnd, 1833, p->nColorMode);
        return;
    }
    if (!Has(hWnd, 1060) && !Has(hWnd, 1061))
        return;
    // Only modes 0 and 1 have a button. In another mode the buttons stay as they are, and no false
    // choice is shown.
    if (p->nColorMode == 0 || p->nColorMode == 1) {
        CheckDlgButton(hWnd, 1060, p->nColorMode == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hWnd, 1061, p->nColorMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void Quality_ShowControl(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    POEMDEV p = Dev(pSheet);
    if (!p || !Has(hWnd, nCtrlId))
        return;
    // The three ids of the colour mode share one routine, which handles both forms. It calls
    // ShowList directly, so the call does not come back here.
    if (nCtrlId == 1060 || nCtrlId == 1061 || nCtrlId == 1833) {
        Quality_ShowColorMode(hWnd, pSheet);
        return;
    }
    BYTE* pField = FieldOf(p, nCtrlId);
    if (!pField)
        return;
    if (IsCheck(nCtrlId))
        CheckDlgButton(hWnd, nCtrlId, *pField ? BST_CHECKED : BST_UNCHECKED);
    else
        ShowList(hWnd, nCtrlId, *pField);
}

// Copies one control into the devmode and carries dependent values along. FALSE means that nothing
// was stored: no devmode, no such control, an unknown id or a list without a usable selection.
BOOL Quality_ReadControl(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    if (nCtrlId == 1060 || nCtrlId == 1061) {
        if (!Has(hWnd, 1060) && !Has(hWnd, 1061))
            return FALSE;
        // Color checked is colour, Grayscale checked grayscale. With neither checked (a mode the two buttons
        // do not show, such as two colours) the setting stays as it is: a visit must not change it.
        const bool bColor = IsDlgButtonChecked(hWnd, 1060) == BST_CHECKED;
        if (!bColor && IsDlgButtonChecked(hWnd, 1061) != BST_CHECKED)
            return TRUE;
        p->nColorMode = bColor ? 0 : 1;
        SetPublicColorOf(pSheet);
        return TRUE;
    }
    if (!Has(hWnd, nCtrlId))
        return FALSE;
    BYTE* pField = FieldOf(p, nCtrlId);
    if (!pField)
        return FALSE;
    if (IsCheck(nCtrlId)) {
        *pField = IsDlgButtonChecked(hWnd, nCtrlId) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    LONG nValue = 0;
    if (!ReadList(hWnd, nCtrlId, &nValue))
        return FALSE;
    *pField = static_cast<BYTE>(nValue);
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    switch (nCtrlId) {
    case 1833:
        SetPublicColorOf(pSheet);
        break;
    case 1028:
        if (!bCore) {
            // On a plug-in sheet the ICM method follows the colour matching: with 7 a method of 1
            // is raised to 2 and higher ones are kept, while other choices set it back to 1. The
            // sheet's option counts from 0, so method 2 selects item 1.
            if (p->nColorMatch == 7) {
                if (p->ColorICM.nMethod == 1)
                    p->ColorICM.nMethod = 2;
            } else {
                p->ColorICM.nMethod = 1;
            }
            UiSetOptItemSel(pSheet, DMPUB_ICMMETHOD, static_cast<LONG>(p->ColorICM.nMethod) - 1);
        }
        break;
    case 1013:
        // The derived fields must be refreshed first, because the public resolution below is taken
        // from them and not from the list.
        TakeResolution(p);
        if (!bCore) {
            if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet)) {
                pPub->dmPrintQuality = p->nResoH;
                pPub->dmYResolution = p->nResoV;
            }
            UiSetOptItemSel(pSheet, DMPUB_PRINTQUALITY, p->byResolution);
        }
        break;
    default:
        break;
    }
    return TRUE;
}

// ---- Enable rules
// ----------------------------------------------------------------------------------------------

void Quality_UpdateEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // The rules run in order and later ones override earlier ones: the mono rule undoes the
    // two-colour rule, and the lock at the end overrides them all. A new rule that enables
    // something belongs before the lock.
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f)
        return;
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    // 1. The colour-matching Setting button.
    DlgEnableVisibleItem(hWnd, 1007,
                         p->nColorMatch == 8 || (p->nColorMatch == 7 && UiGetSheetHostFlag(pSheet) == 0));
    // 2. Colour separation.
    const BYTE m = p->nColorMode;
    // Mode 1 is the grayscale choice, and there separation is disabled even if the model offers
    // it.
    DlgEnableVisibleItem(hWnd, 1310, (m == 0 || m == 2 || m == 3 || m == 4) && f->fgColorSeparation != 0);
    // 3. The two-colour row and its stop icon.
    const bool bTwo = m == 2 && HasTwoColor();
    DlgEnableVisibleItem(hWnd, 1834, bTwo);
    DlgEnableVisibleItem(hWnd, 1835, bTwo);
    // The icon takes the opposite state of the list: it appears when the two-colour list cannot be
    // used. SW_SHOWNA shows it without activating it.
    if (Has(hWnd, 2220))
        ShowWindow(GetDlgItem(hWnd, 2220), bTwo ? SW_HIDE : SW_SHOWNA);
    // 4. The edge strength's kind.
    if (f->fgEdgeType) {
        DlgEnableVisibleItem(hWnd, 2348, p->bEdgeType == 1);
        // A list with a single entry offers no choice, so it is disabled again although the check
        // box is set.
        if (p->bEdgeType == 1 && SendDlgItemMessageW(hWnd, 2348, CB_GETCOUNT, 0, 0) == 1)
            DlgEnableVisibleItem(hWnd, 2348, FALSE);
    }
    // 5. The printer's web page.
    View_EnableWebButton(hWnd, pSheet);
    // 6. A mono driver offers no colour choice.
    if (s_bMono) {
        for (INT nId : {1832, 1833, 2280, 1834, 1835, 1060, 1061, 1292})
            DlgEnableVisibleItem(hWnd, nId, FALSE);
        if (Has(hWnd, 2220))
            ShowWindow(GetDlgItem(hWnd, 2220), SW_HIDE);
    }
    // 7. Image compression in grayscale on the UI core's sheet.
    const bool bCompressOff = bCore && f->fgImageCompression && m == 1;
    DlgEnableVisibleItem(hWnd, 1299, !bCompressOff);
    DlgEnableVisibleItem(hWnd, 1300, !bCompressOff);
    // 8. Print with black.
    if (!f->fgPrintWithBlack) {
        for (INT nId : {2355, 2356, 2354})
            DlgEnableVisibleItem(hWnd, nId, FALSE);
    } else if (m == 1) {
        // In grayscale the box is available and its list depends on the box being checked. In
        // other modes both are disabled and the icon is enabled in their place.
        DlgEnableVisibleItem(hWnd, 2355, TRUE);
        DlgEnableVisibleItem(hWnd, 2356, p->bPrintBlack == 1);
    } else {
        DlgEnableVisibleItem(hWnd, 2355, FALSE);
        DlgEnableVisibleItem(hWnd, 2356, FALSE);
        DlgEnableVisibleItem(hWnd, 2354, TRUE);
    }
    // 9. Toner save under the driver's copy protection.
    const bool bTonerOff =
        bCore && f->nCopyProtect == 256 && f->nCopyProtect_DlgType == 1 && p->bCopyProtect != 0;
    DlgEnableVisibleItem(hWnd, 1009, !bTonerOff);
    // 10. A sheet that may not change the document settings.
    DisableLocked(hWnd, pSheet);
}

// Gives the handlers outside this file the same window for their constraint checks; the result is
// null if the page was created inside hosted tabs.
HWND Quality_ToolWnd(void) {
    return s_hToolWnd;
}

// ---- Shared handlers
// -------------------------------------------------------------------------------------------

BOOL Quality_DrawStopIconItem(HWND hWnd, const DRAWITEMSTRUCT* pDraw) {
    if (!pDraw)
        return TRUE;
    ReqDrawStopInfoIcon(hWnd, static_cast<INT>(pDraw->CtlID), pDraw, UiGetStopIconTable());
    return TRUE;
}

BOOL Quality_AdjDrawIconComboItem(HWND hWnd, const DRAWITEMSTRUCT* pDraw) {
    (void)hWnd;
    if (!pDraw)
        return FALSE;
    // Item id -1 means that there is no item to draw, as in an empty combo box; then only the
    // focus is handled below.
    if (pDraw->itemID != static_cast<UINT>(-1) && (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pDraw, 0);
        const BYTE* pRow = reinterpret_cast<const BYTE*>(pDraw->itemData);
        if (pRow && pRow != reinterpret_cast<const BYTE*>(-1)) {
            DWORD dwFlag = 0;
            WORD wIcon = 0;
            memcpy(&dwFlag, pRow + offsetof(CMNDCITEMHEAD, dwDisabled), 4);
            memcpy(&wIcon, pRow + offsetof(CMNDCITEMHEAD, wMark), 2);
            WCHAR szText[49] = {};
            // The row's own text, read within the control's copy (the rows differ in length).
            const LRESULT cch = SendMessageW(pDraw->hwndItem, CB_GETLBTEXTLEN, pDraw->itemID, 0);
            // CB_GETLBTEXT takes no buffer size, so the length is asked for first. Up to 47
            // characters fit with their terminator; a longer text or an error is replaced by the
            // row's text, cut at 48 characters.
            if (cch >= 0 && cch < 48)
                SendMessageW(pDraw->hwndItem, CB_GETLBTEXT, pDraw->itemID, reinterpret_cast<LPARAM>(szText));
            else
                RowText(pRow, 144, szText, 49);
            // A row without the restriction flag passes 0 as its icon, even if it names one.
            DlgDrawItemIconText(pDraw, dwFlag != 0 ? wIcon : 0, szText);
        }
    }
    // Filling the background wipes out a focus mark, so a focused control gets it again after each
    // redraw and not only on a change of focus.
    const bool bFocused = (pDraw->itemState & ODS_FOCUS) && GetFocus() == pDraw->hwndItem;
    if ((pDraw->itemAction & ODA_FOCUS) || bFocused || pDraw->itemID == static_cast<UINT>(-1))
        DlgDrawItemFocus(pDraw, 0);
    return TRUE;
}

INT_PTR Quality_PagePaint(HWND hWnd) {
    return Page_PaintLogo(hWnd, 6);
}

INT_PTR Quality_PageApply(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    (void)hWnd;
    UiCallOemCallback(pSheet, 6);
    return 0;
}

INT_PTR Quality_IgnoreCommand(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    (void)hWnd;
    (void)pSheet;
    return TRUE;
}

extern "C" INT_PTR CALLBACK Prc_DocQualityProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The common hooks see each message first. If they take it, their result is returned and the
    // page's own handling is skipped.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_DESTROY:
        // Releases the control rectangles that InitDialog stored for this page.
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        return FALSE;
    case WM_PAINT:
        return Quality_PagePaint(hDlg);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_APPLY))
            return Quality_PageApply(hDlg, pSheet);
        // A help request first offers the page to the label-clipping test, and the help opens only
        // if the test did not run.
        if (code == static_cast<UINT>(PSN_HELP) &&
            !ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Quality Tab", kClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, 6000);
        return FALSE;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        // The handle is that of the control for which help was requested, so the help table can be
        // searched for that control.
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP,
                       UiPtrToDword(Quality_GetHelpTable()));
        return FALSE;
    }
    case WM_CONTEXTMENU: {
        HWND hWnd = UiViewButtonFromPoint(hDlg, reinterpret_cast<HWND>(wParam), lParam);
        // A context menu of the tab page takes precedence; the context help follows only if none
        // was shown.
        if (!MyTabPageContextMenu(hDlg, kPage, hWnd, lParam))
            UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(Quality_GetHelpTable()));
        return FALSE;
    }
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    default:
        return FALSE;
    }
}
