// The Cover Page page: initialisation with the transparency row's layout, activation, the fill, show and
// read steps of its lists, the twelve change handlers, Default, the enable rules, help, owner draw, and the
// availability tests of the booklet and poster options.
#include "coverpage.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstbuiltin.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstitems.h"
#include "../devmode/devmode.h"
#include "../framework/uicliptest.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "pagepattern.h"

namespace {

// Runs the property page for front cover, back cover, separator pages and transparencies, each
// with a check box, a mode list and a tray list. The table kControls ties every one of these
// controls to a field of the sheet's OEMDEV, so filling, showing, reading and Default share the
// same few helpers. Activation fills the lists and shows the record. A user's change goes through
// OnChange: read, constraint check, rollback if refused, follow-up steps, enable state. Lists must
// be filled before values are shown, and Cover_UpdateEnables comes after that because it reads the
// check boxes.
constexpr INT kPage = COVER_PAGE_ID;

// Created by InitDialog when My Tab is not active for the sheet, then used for the constraint
// checks and the settings panel.
HWND s_hToolWnd = nullptr;

// Controls that DisableLocked switches off when the document settings may not be changed.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1305, 1308, 1311,
                       1314, 1315, 1316, 1317, 1156, 1327, 1320, 1321, 1322, 1032};

// Owner-drawn items that DrawItem paints as stop or information icons before it looks at any other
// id.
const INT kStopIcons[] = {1151, 1152, 1153, 1154, 1155, 1158, 1160, 1217};

// Pairs of control id and help topic, ended by two zeros; -1 marks a control without a topic.
// Cover_HelpTable hands the table out.
const DWORD kHelp[] = {1131, 9570,      1132, 9570,      1133, 9580,      1134, 9590,      1148, 3010,
                       1217, 3010,      1305, 3010,      1308, 3020,      1151, 3020,      1311, 3020,
                       1150, 3030,      1152, 3030,      1314, 3030,      1315, 3040,      1153, 3040,
                       1316, 3040,      1214, 3070,      1154, 3070,      1320, 3070,      1321, 3080,
                       1155, 3080,      1322, 3080,      1149, 3050,      1158, 3050,      1317, 3050,
                       1156, 3060,      1160, 3060,      1327, 3060,      1201, 9520,      1032, 9510,
                       1130, 11000,     1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1069, (DWORD)-1,
                       1135, (DWORD)-1, 1074, (DWORD)-1, 1015, (DWORD)-1, 1016, (DWORD)-1, 0,    0};

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE& F() {
    return GetCmnDcFeatures();
}

// Duplex values 3 and 4 both count as booklet; without a record the answer is no.
bool IsBooklet(const OEMDEV* p) {
    return p && (p->nDuplex == 3 || p->nDuplex == 4);
}

// A booklet on a printer that has the booklet, front cover and back cover features. In this case
// the back cover tray follows the front one, see OnChange and Cover_UpdateEnables.
bool PrinterBookletCovers(const OEMDEV* p) {
    const CMNDCFEATURE& f = F();
    return IsBooklet(p) && f.fgBookletPrint && f.fgFCoverPrint && f.fgBCoverPrint;
}

// Every list item starts with the common head: key at 4, value at 36, not-available mark at 40.
LONG ItemValue(LPARAM d) {
    // Copied from its offset, so the same code reads the different record types that the mode and
    // tray lists hold.
    LONG n = 0;
    memcpy(&n, reinterpret_cast<const BYTE*>(d) + 36, sizeof(n));
    return n;
}
DWORD ItemMark(LPARAM d) {
    DWORD n = 0;
    memcpy(&n, reinterpret_cast<const BYTE*>(d) + 40, sizeof(n));
    return n;
}

// The list entry keeps a pointer to the record and not a copy, so the record has to live as long
// as the entry. A height of 0 leaves the item height as it is.
void AddItem(HWND hPage, INT nId, LPCWSTR pszText, const void* pRecord, INT nHeight) {
    const LRESULT n = DlgAddComboString(hPage, nId, 0, pszText);
    if (n == CB_ERR || n == CB_ERRSPACE)
        return;
    // Uses the index the list returned, as a sorted list may not put the new entry at the end.
    DlgSetComboItemData(hPage, nId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pRecord));
    if (nHeight)
        SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(n), nHeight);
}

// ---- Lists
// -------------------------------------------------------------------------------------------------

// A mode list of the start-up tables; on a plug-in sheet without the entries leftOut1 and leftOut2.
void FillModeList(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, LPCSTR pszList, UINT nIndex, LONG nLeftOut1,
                  LONG nLeftOut2) {
    if (!DlgHasItem(hPage, nId))
        return;
    DlgResetCombo(hPage, nId);
    // Index -1 sets the height of the closed selection field; the entries get theirs in AddItem.
    SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
    const bool bPlugin = !UiIsCoreSheet(pSheet);
    // The table ends with an entry whose key is empty.
    for (POPTLISTITEM p = GetStartupOptionList144(pszList, nIndex); p && p->szKey[0] != 0; p++) {
        const LONG n = ItemValue(reinterpret_cast<LPARAM>(p));
        // Entries left out here cannot be selected later: SelectValue clears the selection if the
        // record holds such a value.
        if (bPlugin && (n == nLeftOut1 || n == nLeftOut2))
            continue;
        WCHAR szText[49];
        memcpy(szText, p->szText, sizeof(p->szText));
        // The text may fill its field without a terminator, so the copy gets one of its own.
        szText[48] = 0;
        AddItem(hPage, nId, szText, p, 32);
    }
}

void FillFrontModeList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Table 0 is for printers with the cover print feature, table 1 for the others. On a plug-in
    // sheet the values 2 and 3 are missing.
    FillModeList(hPage, pSheet, 1305, "FrontCover", F().fgFCoverPrint ? 0 : 1, 2, 3);
}
void FillBackModeList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillModeList(hPage, pSheet, 1314, "BackCover", F().fgBCoverPrint ? 0 : 1, 2, 3);
}
void FillSeparatorModeList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // One value is left out here, so it is passed for both places.
    FillModeList(hPage, pSheet, 1317, "SeparatePage", 0, 1, 1);
}

void FillOhpModeList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1320))
        return;
    DlgResetCombo(hPage, 1320);
    SendDlgItemMessageW(hPage, 1320, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // The list is already emptied, so without transparency data it stays empty.
    if (!pCmn || !pCmn->pOHPInterleave)
        return;
    for (PCMNDCLONGOPTION o = pCmn->pOHPInterleave; o->head.szKey[0] != 0; o++) {
        WCHAR szText[49];
        memcpy(szText, o->szDispName, sizeof(o->szDispName));
        szText[48] = 0;
        AddItem(hPage, 1320, szText, o, 32);
    }
    POEMDEV p = Dev(pSheet);
    // On a plug-in sheet this fill also changes the setting: with several uncollated copies
    // transparencies are switched off and the mode list is disabled. FillAndShow shows the check
    // box afterwards and so picks the change up.
    if (!UiIsCoreSheet(pSheet) && p) {
        DlgEnableVisibleItem(hPage, 1320, TRUE);
        if (p->nCopies > 1 && p->bCollate == 0) {
            p->bOHP = 0;
            DlgEnableVisibleItem(hPage, 1320, FALSE);
        }
    }
}

void FillTrayList(HWND hPage, INT nId, const CMNDCOPTION* pItems) {
    if (!DlgHasItem(hPage, nId))
        return;
    DlgResetCombo(hPage, nId);
    // A null table is allowed and leaves the list empty.
    for (const CMNDCOPTION* o = pItems; o && o->head.szKey[0] != 0; o++) {
        WCHAR szText[49];
        memcpy(szText, o->szDispName, sizeof(o->szDispName));
        szText[48] = 0;
        AddItem(hPage, nId, szText, o, 0);
    }
}

// Selects the first entry whose record has the wanted value.
void SelectValue(HWND hPage, INT nId, LONG nValue, bool bShort) {
    if (!DlgHasItem(hPage, nId))
        return;
    const LRESULT nCount = DlgGetComboCount(hPage, nId);
    for (LRESULT i = 0; nCount != CB_ERR && i < nCount; i++) {
        const LRESULT d = DlgGetComboItemData(hPage, nId, static_cast<INT>(i));
        if (d == CB_ERR || d == 0)
            continue;
        LONG v = ItemValue(static_cast<LPARAM>(d));
        // Tray fields are 16 bits wide and are read with their sign. The list value is cut the
        // same way, so 65535 in a record matches a field that reads as -1.
        if (bShort)
            v = static_cast<SHORT>(v);
        if (v == nValue) {
            DlgSetComboSel(hPage, nId, static_cast<INT>(i));
            return;
        }
    }
    // With no match the selection is cleared, so the list never shows an entry that the record
    // does not hold.
    DlgSetComboSel(hPage, nId, -1);
}

// The value of the selected entry; FALSE (field untouched) without a selection; TRUE for a missing list.
BOOL ReadList(HWND hPage, INT nId, LONG* pValue) {
    if (!DlgHasItem(hPage, nId))
        return TRUE;
    const LRESULT nSel = DlgGetComboSel(hPage, nId);
    if (nSel == CB_ERR)
        return FALSE;
    const LRESULT d = DlgGetComboItemData(hPage, nId, static_cast<INT>(nSel));
    if (d == CB_ERR || d == 0)
        return FALSE;
    *pValue = ItemValue(static_cast<LPARAM>(d));
    return TRUE;
}

// ---- The settings the controls hold
// ------------------------------------------------------------------------

enum Kind { kCheck, kMode, kTray };

// One row of the table below: the control, how it is read and shown, and the place and size of its
// field in OEMDEV.
struct Control {
    INT nId;
    Kind eKind;
    size_t cbOffset;
    size_t cbField;
};

// Expands to two initialisers, offset and size, so that one word fills the last two members of a
// row.
#define FIELD(f) offsetof(OEMDEV, f), sizeof(OEMDEV::f)
// The same for a field inside the nested CoverPrinter record; the offset still counts from the
// start of OEMDEV.
#define SEPFIELD(f) offsetof(OEMDEV, CoverPrinter) + offsetof(COVERPRINTER, f), sizeof(COVERPRINTER::f)
// A control listed here gets its showing, reading and change handling from the table. OnDefault
// keeps its own list of ids, so a new control has to be added there as well.
const Control kControls[] = {
    {1148, kCheck, FIELD(bFrontCover)},      {1305, kMode, FIELD(nFrontCoverMode)},
    {1311, kTray, FIELD(nFrontCoverTray)},   {1150, kCheck, FIELD(bBackCover)},
    {1314, kMode, FIELD(nBackCoverMode)},    {1316, kTray, FIELD(nBackCoverTray)},
    {1149, kCheck, SEPFIELD(bSeparator)},    {1317, kMode, SEPFIELD(nSeparatorMode)},
    {1327, kTray, SEPFIELD(nSeparatorTray)}, {1214, kCheck, FIELD(bOHP)},
    {1320, kMode, FIELD(nOHPMode)},          {1322, kTray, FIELD(nOHPTray)},
};

// Null means that the id is not one of the setting controls; Command relies on this to tell them
// from the buttons.
const Control* FindControl(INT nId) {
    for (const Control& c : kControls)
        if (c.nId == nId)
            return &c;
    return nullptr;
}

// Knows two field sizes: one byte without a sign, and everything else as a SHORT with its sign. A
// wider field would be read in part.
LONG GetField(const OEMDEV* p, const Control& c) {
    const BYTE* pField = reinterpret_cast<const BYTE*>(p) + c.cbOffset;
    if (c.cbField == 1)
        return *pField;
    SHORT n = 0;
    memcpy(&n, pField, sizeof(n));
    return n;
}
// Cuts the value to the size of the field, the counterpart of GetField.
void SetField(POEMDEV p, const Control& c, LONG nValue) {
    BYTE* pField = reinterpret_cast<BYTE*>(p) + c.cbOffset;
    if (c.cbField == 1) {
        *pField = static_cast<BYTE>(nValue);
        return;
    }
    const SHORT n = static_cast<SHORT>(nValue);
    memcpy(pField, &n, sizeof(n));
}

// Works for all three kinds. Setting a check mark or a selection by message raises neither
// BN_CLICKED nor CBN_SELENDOK, so OnChange does not run again.
void ShowControl(HWND hPage, const OEMDEV* p, const Control& c) {
    if (!DlgHasItem(hPage, c.nId))
        return;
    if (c.eKind == kCheck)
        CheckDlgButton(hPage, c.nId, GetField(p, c) ? BST_CHECKED : BST_UNCHECKED);
    else
        SelectValue(hPage, c.nId, GetField(p, c), c.eKind == kTray);
}

void ReadControl(HWND hPage, POEMDEV p, const Control& c) {
    if (!DlgHasItem(hPage, c.nId))
        return;
    if (c.eKind == kCheck) {
        // An indeterminate box reads as on.
        SetField(p, c, IsDlgButtonChecked(hPage, c.nId) != BST_UNCHECKED ? 1 : 0);
        return;
    }
    LONG n = 0;
    // Without a selected entry the field keeps its value.
    if (ReadList(hPage, c.nId, &n))
        SetField(p, c, n);
}

// Fills every list first and shows the record afterwards, since a value can be selected only when
// its entry exists.
void FillAndShow(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    FillFrontModeList(hPage, pSheet);
    FillTrayList(hPage, 1311, pCmn ? pCmn->pFCoverTray : nullptr);
    FillBackModeList(hPage, pSheet);
    FillTrayList(hPage, 1316, pCmn ? pCmn->pBCoverTray : nullptr);
    FillSeparatorModeList(hPage, pSheet);
    FillTrayList(hPage, 1327, pCmn ? pCmn->pSeparatePageTray : nullptr);
    if (F().fgOHP_Interleave) {
        FillOhpModeList(hPage, pSheet);
        FillTrayList(hPage, 1322, pCmn ? pCmn->pOHPIntTray : nullptr);
    }
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    for (const Control& c : kControls) {
        // Without the transparency feature the check box is left alone, and its two lists have not
        // been filled.
        if (c.nId == 1214 && !F().fgOHP_Interleave)
            continue;
        ShowControl(hPage, p, c);
    }
}

void DisableLocked(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hPage, nId, FALSE);
}

// A control that is not offered is both hidden and disabled.
void HideUnoffered(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    if (!UiIsCtrlAvailable(pSheet, nId)) {
        DlgShowItem(hPage, nId, FALSE);
        if (HWND h = GetDlgItem(hPage, nId))
            EnableWindow(h, FALSE);
    }
}

// Without a transparency mode list the tray row moves up into the mode list's place.
void MoveOhpTrayRow(HWND hPage) {
    RECT rcMode;
    if (!DlgGetItemClientRect(hPage, 1320, &rcMode))
        return;
    // Finds the smallest distance from the top of the mode list to the three controls. With the
    // list at 200 and the controls at 232, 230 and 228 the shift is 28.
    LONG nShift = -1;
    for (INT nId : {1155, 1321, 1322}) {
        RECT rc;
        if (DlgGetItemClientRect(hPage, nId, &rc) && (nShift < 0 || rc.top - rcMode.top < nShift))
            nShift = rc.top - rcMode.top;
    }
    // Nothing to do when the row is not below the mode list or none of its controls exists.
    if (nShift <= 0)
        return;
    // All three move by the same amount and keep their places relative to each other: 232, 230 and
    // 228 become 204, 202 and 200.
    for (INT nId : {1155, 1321, 1322}) {
        RECT rc;
        if (DlgGetItemClientRect(hPage, nId, &rc))
            SetWindowPos(GetDlgItem(hPage, nId), nullptr, rc.left, rc.top - nShift, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    // Stored before anything else, so that later messages can get back to the sheet.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTable("Property_3", 0));
    // Released again by MyTabFreeCtrlRects when the page is destroyed.
    MyTabStoreCtrlRects(hPage, pSheet, kPage);
    if (!MyTabIsActive(pSheet)) {
        s_hToolWnd = CreateToolWnd(hPage);
        StoreStopIconRect(hPage, UiGetStopIconTable());
    }
    DispHintControl(hPage, pSheet, kPage);
    const CMNDCFEATURE& f = F();
    // Transparencies with a tray but without a choice of mode: the tray row takes the free place,
    // and the two controls of the mode row are hidden if they are not offered.
    if (f.fgOHP_Interleave && !f.fgOHP_Interleave_op) {
        if (!MyTabIsActive(pSheet))
            MoveOhpTrayRow(hPage);
        for (INT nId : {1319, 1320})
            HideUnoffered(hPage, pSheet, nId);
    } else {
        // In all other cases each control of the transparency group is tested by itself.
        for (INT nId : {1154, 1214, 1319, 1320, 1155, 1321, 1322})
            HideUnoffered(hPage, pSheet, nId);
    }
    DisableLocked(hPage, pSheet);
    // On the core sheet before Windows Vista, in the SplWow64 host, separator pages are switched
    // off. Cover_UpdateEnables reads this check box but does not enable it again.
    if (UiIsCoreSheet(pSheet) && !UiIsVistaOrLater() && Cst_IsSplWow64Host())
        DlgEnableVisibleItem(hPage, 1149, FALSE);
    return FALSE;
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hPage);
    // Posted and not sent, so the focus moves to the tab control after the property sheet has
    // finished its own activation. TRUE says that wParam is a window handle.
    if (HWND hTab = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)))
        PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTab), TRUE);
    if (MyTabIsEnabled(hPage)) {
        MyTabRefreshPage(hPage, pSheet, kPage, 1, 1, 3);
        FillAndShow(hPage, pSheet);
    } else {
        // The constraints run before the lists are filled, so that the page shows the settings as
        // they leave them.
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        FillAndShow(hPage, pSheet);
        // Each fix reports whether it changed the record. If so, the page counts as changed and
        // the preset name no longer applies.
        for (INT (*fix)(LPCPROPSHEETPAGEW) : {FixPosterNoEmf, FixBookletNoEmf})
            if (fix(pSheet)) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, Dev(pSheet));
            }
        // A second run, because the fixes may have altered settings the first run had checked.
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
    }
    // Last, since the enable state is taken from the check boxes just shown.
    Cover_UpdateEnables(hPage, pSheet);
    return FALSE;
}

void Invalidate(HWND hPage, INT nId) {
    if (HWND h = GetDlgItem(hPage, nId))
        InvalidateRect(h, nullptr, FALSE);
}

INT_PTR OnChange(HWND hPage, LPCPROPSHEETPAGEW pSheet, const Control& c) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // The old value serves twice: for the rollback, and to find out at the end whether anything
    // really changed.
    const LONG nKept = GetField(p, c);
    ReadControl(hPage, p, c);
    const INT r = DoConstraints(0, hPage, s_hToolWnd, c.nId, -1, 0);
    // On 100 or 101 the old value goes back into the record and onto the screen.
    if (r == 100 || r == 101) {
        SetField(p, c, nKept);
        ShowControl(hPage, p, c);
    }
    DispHintControl(hPage, pSheet, kPage);
    // The handler's own step.
    if (c.nId == 1148 && PrinterBookletCovers(p) && p->bFrontCover) {
        p->nBackCoverTray = p->nFrontCoverTray;
        SelectValue(hPage, 1316, p->nBackCoverTray, true);
    }
    // A new front tray is passed on to the back cover for any booklet, whether or not the printer
    // has the cover features.
    if (c.nId == 1311 && GetField(p, c) != nKept && IsBooklet(p)) {
        p->nBackCoverTray = p->nFrontCoverTray;
        SelectValue(hPage, 1316, p->nBackCoverTray, true);
    }
    // Choosing the same entry again, or a refused change, does not mark the page.
    if (GetField(p, c) != nKept)
        Page_MarkChanged(hPage, pSheet);
    switch (c.nId) {
    case 1148:
        // The mode list is drawn again along with its check box.
        Invalidate(hPage, 1305);
        break;
    case 1150:
        Invalidate(hPage, 1314);
        break;
    case 1149:
        Invalidate(hPage, 1317);
        break;
    case 1214:
        if (F().fgOHP_Interleave_op)
            Invalidate(hPage, 1320);
        break;
    default:
        break;
    }
    Cover_UpdateEnables(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // If there are no defaults, neither the page nor the focus changes.
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return FALSE;
    DlgEnsureFocus(hPage, 1032);
    bool bChanged = false;
    for (INT nId : {1148, 1305, 1311, 1150, 1314, 1316, 1149, 1317, 1327, 1214, 1320, 1322}) {
        const Control* c = FindControl(nId);
        // A setting whose control is missing from the page keeps its value.
        if (!c || !DlgHasItem(hPage, nId))
            continue;
        const LONG v = GetField(pDefault.get(), *c);
        // Equal values are skipped, so bChanged tells whether Default made a difference. If it did
        // not, no constraints run and the page is not marked.
        if (GetField(p, *c) == v)
            continue;
        SetField(p, *c, v);
        ShowControl(hPage, p, *c);
        bChanged = true;
    }
    if (bChanged) {
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        Page_MarkChanged(hPage, pSheet);
    }
    Cover_UpdateEnables(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    if (const Control* c = FindControl(wId)) {
        // A list counts as changed when the choice is accepted. Closing it without choosing sends
        // CBN_SELENDCANCEL, which is ignored.
        if (wCode != (c->eKind == kCheck ? BN_CLICKED : CBN_SELENDOK))
            return FALSE;
        return OnChange(hPage, pSheet, *c);
    }
    if (wCode != BN_CLICKED)
        return FALSE;
    switch (wId) {
    // These two buttons do nothing here but have the enable state worked out again.
    case 1133:
    case 1134:
        Cover_UpdateEnables(hPage, pSheet);
        return TRUE;
    case 1032:
        return OnDefault(hPage, pSheet);
    default:
        return FALSE;
    }
}

void ClipTest(HWND hPage, DWORD dwMode) {
    ClipTest_Banner(u"Cover Page Tab", TRUE);
    // The low word is the average character width of the system font. With 8 the widths passed
    // below are 42 for the preset list, 40 for a mode list and 24 for a tray list.
    const INT nUnits = static_cast<INT>(LOWORD(GetDialogBaseUnits()));
    ClipTest_CheckCtrl(hPage, 1131, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1132, u"EasySet Combo", (nUnits & ~1) + 34, dwMode);
    for (INT nId : {1133, 1134})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_BUTTON, 0, dwMode);
    // One row for each group of the page: check box, mode list, tray label and tray list.
    const struct {
        INT nCheck, nMode, nLabel, nTray;
        LPCWSTR pszMode, pszTray;
    } rows[] = {{1148, 1305, 1308, 1311, u"FrontCover Combo", u"FCoverTray Combo"},
                {1150, 1314, 1315, 1316, u"BackCover Combo", u"BCoverTray Combo"},
                {1149, 1317, 1156, 1327, u"SeparatePage Combo", u"SeparatePageTray Combo"},
                {1214, 1320, 1321, 1322, u"OHP_Interleave Combo", u"OHPIntTray Combo"}};
    for (const auto& r : rows) {
        ClipTest_CheckCtrl(hPage, r.nCheck, CLIPTEST_CHECKBOX, 0, dwMode);
        ClipTest_CheckCombo(hPage, r.nMode, r.pszMode, nUnits + 32, dwMode);
        ClipTest_CheckCtrl(hPage, r.nLabel, CLIPTEST_STATIC, 0, dwMode);
        ClipTest_CheckCombo(hPage, r.nTray, r.pszTray, nUnits + 16, dwMode);
    }
    for (INT nId : {1032, 1130, 1201})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_Banner(u"Cover Page Tab", FALSE);
}

// Turns a mode value into the index of its picture; values that are not listed use picture 0. The
// same value can mean different pictures: 3 is cell 4 for separators and covers but 0 for
// transparencies.
INT ModeCell(INT nList, LONG n) {
    if (nList == 1317)
        return n == 1 ? 1 : n == 2 ? 2 : n == 3 ? 4 : 0;
    if (nList == 1320)
        return n == 1 ? 1 : n == 2 ? 2 : 0;
    // For the covers the values 1 and 4 share one picture.
    return (n == 1 || n == 4) ? 1 : n == 5 ? 2 : n == 2 ? 3 : n == 3 ? 4 : 0;
}

void DrawModeItem(const DRAWITEMSTRUCT* pItem) {
    // Item -1 is a list with nothing to draw, so it gets the focus frame alone.
    if (static_cast<INT>(pItem->itemID) == -1) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        const LPARAM d = static_cast<LPARAM>(pItem->itemData);
        // An entry whose record pointer could not be fetched gets its background but no content.
        if (d != 0 && d != CB_ERR) {
            WCHAR szText[64] = {};
            // CB_GETLBTEXT knows no buffer size. The fill steps limit each text to 48 characters,
            // so 64 are enough.
            SendMessageW(pItem->hwndItem, CB_GETLBTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
            szText[63] = 0;
            const INT nCell = ModeCell(static_cast<INT>(pItem->CtlID), ItemValue(d));
            // A record marked as not available gets an extra mark over its picture in the two
            // cover lists.
            const bool bMarked = ItemMark(d) != 0;
            switch (pItem->CtlID) {
            case 1305:
                DlgDrawItemMaskedBitmapText(pItem, 178, 180, nCell, szText, bMarked ? 779 : 0,
                                            bMarked ? 780 : 0);
                break;
            case 1314:
                DlgDrawItemMaskedBitmapText(pItem, 181, 182, nCell, szText, bMarked ? 779 : 0,
                                            bMarked ? 780 : 0);
                break;
            case 1317:
                DlgDrawItemBitmapText(pItem, 185, 186, nCell, szText);
                break;
            default:
                DlgDrawItemBitmapText(pItem, 183, 184, nCell, szText);
                break;
            }
        }
    }
    // Drawn after the content, which would otherwise paint over the frame. When the focus alone
    // changed, the content above is not drawn again.
    if (pItem->itemAction == ODA_FOCUS || ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}

void DrawTrayItem(const DRAWITEMSTRUCT* pItem) {
    if (static_cast<INT>(pItem->itemID) == -1) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        const LPARAM d = static_cast<LPARAM>(pItem->itemData);
        if (d != 0 && d != CB_ERR) {
            WCHAR szText[64] = {};
            SendMessageW(pItem->hwndItem, CB_GETLBTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
            szText[63] = 0;
            const CMNDCITEMHEAD* h = reinterpret_cast<const CMNDCITEMHEAD*>(d);
            // The icon comes from the record itself and is used while the entry is marked as
            // disabled; otherwise 0 is passed.
            DlgDrawItemIconText(pItem, h->dwDisabled ? h->wMark : 0, szText);
        }
    }
    if (pItem->itemAction == ODA_FOCUS || ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    // These ids are handled first, as they all go through the same stop icon table.
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    switch (nId) {
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, s_hToolWnd);
        return TRUE;
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1305:
    case 1314:
    case 1317:
    case 1320:
        DrawModeItem(pItem);
        return TRUE;
    case 1311:
    case 1316:
    case 1322:
    case 1327:
        DrawTrayItem(pItem);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    // Needs no sheet, because this message can arrive before WM_INITDIALOG. The 32 must agree with
    // the height the mode list fills set, and tray lists rely on the 16 here.
    switch (pItem->CtlID) {
    case 1305:
    case 1314:
    case 1317:
    case 1320:
        pItem->itemHeight = 32;
        return TRUE;
    case 1311:
    case 1316:
    case 1322:
    case 1327:
        pItem->itemHeight = 16;
        return TRUE;
    default:
        return FALSE;
    }
}

// The availability mark of an option of a start-up list (key compared without case over 32 characters).
bool Marked(const void* pList, DWORD cbRecord, LPCSTR pszKey) {
    const BYTE* p = static_cast<const BYTE*>(pList);
    // The mark takes the bytes 40 to 43, so a shorter record cannot have one.
    if (!p || cbRecord < 44)
        return false;
    for (; p[4] != 0; p += cbRecord) {
        // The key may use all 32 characters without a terminator; the 33rd stays zero.
        CHAR szKey[33] = {};
        memcpy(szKey, p + 4, 32);
        if (lstrcmpiA(szKey, pszKey) == 0) {
            DWORD dwMark = 0;
            memcpy(&dwMark, p + 40, sizeof(dwMark));
            return dwMark != 0;
        }
    }
    // An option that is not in the list counts as not marked.
    return false;
}

} // namespace

const DWORD* Cover_HelpTable(void) {
    return kHelp;
}

// Answers 1 unless the entry carries the not-available mark. A missing list or entry therefore
// also counts as available.
INT IsBookletAvailable(LPCPROPSHEETPAGEW pSheet) {
    (void)pSheet;
    DWORD cb = 0;
    const void* pList = Cst_FindStaticList("DoubleSides", &cb);
    return Marked(pList, cb, "Booklet") ? 0 : 1;
}

// The same test for the booklet without reduction, which has its own entry in the list.
INT IsBookletNoReductionAvailable(LPCPROPSHEETPAGEW pSheet) {
    (void)pSheet;
    DWORD cb = 0;
    const void* pList = Cst_FindStaticList("DoubleSides", &cb);
    return Marked(pList, cb, "Booklet_Noreduction") ? 0 : 1;
}

INT IsPosterAvailable(LPCPROPSHEETPAGEW pSheet) {
    const void* pList = GetNupItemTable(pSheet, FALSE);
    // A mark on any one of the three poster sizes makes the poster unavailable as a whole.
    for (LPCSTR pszKey : {"2x2", "3x3", "4x4"})
        if (Marked(pList, sizeof(NUPITEM), pszKey))
            return 0;
    return 1;
}

// Works from the check boxes on the screen, so the record must have been shown before. It can be
// called at any time, also without a record.
void Cover_UpdateEnables(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE& f = F();
    const bool bFront = IsDlgButtonChecked(hPage, 1148) != BST_UNCHECKED;
    for (INT nId : {1305, 1311, 1308})
        DlgEnableVisibleItem(hPage, nId, bFront);
    HWND hBack = GetDlgItem(hPage, 1150);
    // The box must be enabled as well as ticked, so a back cover that has been switched off closes
    // its lists even if the tick remains.
    const bool bBack = hBack && IsWindowEnabled(hBack) && IsDlgButtonChecked(hPage, 1150) != BST_UNCHECKED;
    for (INT nId : {1314, 1316, 1315})
        DlgEnableVisibleItem(hPage, nId, bBack);
    // With both covers on in a printer-made booklet the back tray follows the front one, so the
    // user cannot choose it.
    if (PrinterBookletCovers(p) && bFront && bBack)
        DlgEnableVisibleItem(hPage, 1316, FALSE);
    const bool bSeparator = IsDlgButtonChecked(hPage, 1149) != BST_UNCHECKED;
    for (INT nId : {1317, 1327, 1156})
        DlgEnableVisibleItem(hPage, nId, bSeparator);
    if (f.fgOHPPrint)
        DlgEnableVisibleItem(hPage, 1214, Cst_GetOhpInterleaveAllowed() != 0);
    const bool bOhp = IsDlgButtonChecked(hPage, 1214) != BST_UNCHECKED;
    // The mode list is touched just on printers that offer a choice of mode; the tray list follows
    // the check box in either case.
    if (f.fgOHP_Interleave_op)
        DlgEnableVisibleItem(hPage, 1320, bOhp);
    DlgEnableVisibleItem(hPage, 1322, bOhp);
    View_EnableWebButton(hPage, pSheet);
    // Must stay at the end, because the steps above may enable locked controls.
    DisableLocked(hPage, pSheet);
}

extern "C" INT_PTR CALLBACK Prc_DocCoverPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hooks see each message first and may answer it in place of the page.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        // No control is read here: OnChange and OnDefault have already written each change into
        // the record.
        if (code == static_cast<UINT>(PSN_APPLY)) {
            UiCallOemCallback(pSheet, 6);
            return FALSE;
        }
        if (code == static_cast<UINT>(PSN_HELP)) {
            if (const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet)))
                ClipTest(hDlg, dwMode);
            else
                UiShowHelp(hDlg, HELP_CONTEXT, 3000);
        }
        return FALSE;
    }
    case WM_DESTROY:
        // The counterpart of MyTabStoreCtrlRects in InitDialog.
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hDlg, &ps);
        Page_DrawLogo(hDlg, &ps, 3);
        EndPaint(hDlg, &ps);
        return TRUE;
    }
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU: {
        HWND hWnd = UiViewButtonFromPoint(hDlg, reinterpret_cast<HWND>(wParam), lParam);
        // The help menu opens when My Tab did not take the click for a menu of its own.
        if (!MyTabPageContextMenu(hDlg, kPage, hWnd, lParam))
            UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    }
    default:
        return FALSE;
    }
}
