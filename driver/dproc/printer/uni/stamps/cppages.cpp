// Copy protection: the editor with pages (a tab control hosting the print-items page and the composite-method
// page). Each page stores every change of its controls at once and all of them again when it is left; the
// print-items page refuses to be left with no print item on. Cancel restores the settings the pages opened
// with.
#include <commctrl.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <memory>

#include <stddef.h>
#include <string.h>

#include "../auth/hfcomm.h"
#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uilists.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../pages/basicpage.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "cpdlgs.h"
#include "cplists.h"
#include "stampchild.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"
#include "stamptext.h"

namespace {

// The page numbers serve at once as dialog template ids, as the ids Dlg_RunHook is called with,
// and as the first control id by which RecordOf finds a page's record in kTable. Changing one
// means changing its template and its table record with it.
constexpr INT kHost = CP_DLG_PAGES, kItemsPage = 2126, kCompositePage = 2145, kSimpleComposite = 192;
constexpr INT kTab = 2125;
constexpr UINT kRefusedByUser = 100, kRefusedByRule = 101;
constexpr LPCSTR kTable = "Dlg_CopyProtectEdit";

// These two DoConstraints results mean the attempted change must be undone. The callers write the
// new value first and put the old one back when this returns true; other results leave the new
// value standing.
bool Refused(UINT n) {
    return n == kRefusedByUser || n == kRefusedByRule;
}

INT DlgType(void) {
    return GetCmnDcFeatures().nCopyProtect_DlgType;
}

// The composite page's template and hook id: 192 on models of dialog type 2.
INT CompositeId(void) {
    return DlgType() == 2 ? kSimpleComposite : kCompositePage;
}

// A dialog procedure's own return value only says whether the message was handled, so the real
// answer goes into the DWLP_MSGRESULT slot. The tab control gets its TCN_SELCHANGING reply this
// way, and AskSave reads the slot back after UM_PAGE_SAVE.
INT_PTR Answer(HWND hDlg, LONG_PTR nResult) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, nResult);
    return TRUE;
}

// The Overlay page's tooltip window (null while it has none).
HWND PageToolWnd(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_WO_TOOLWND) : nullptr;
}

// ---- Owner drawing
// -----------------------------------------------------------------------------------------

void ItemFrame(const DRAWITEMSTRUCT* pd, void (*pfnBody)(const DRAWITEMSTRUCT*, const BYTE*, LPCWSTR)) {
    // Item id -1 is how Windows asks for an empty combo box to be drawn, so there is no row to
    // read then. Background and content are repainted for a full draw or a selection change; a
    // pure focus change goes straight to the focus step below.
    if (pd->itemID != static_cast<UINT>(-1) && (pd->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pd, 0);
        // The item data is the pointer to the list row itself; a null one leaves just the filled
        // background.
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pd->itemData)) {
            WCHAR szText[49] = {};
            Stamp_RowText(pRow, szText);
            pfnBody(pd, pRow, szText);
        }
    }
    // Focus is drawn in three cases: the list is empty, nothing but the focus changed, or the item
    // was just repainted while its combo box holds the focus and the fill above has covered the
    // old mark.
    if (pd->itemID == static_cast<UINT>(-1) || pd->itemAction == ODA_FOCUS ||
        ((pd->itemState & ODS_FOCUS) && GetFocus() == pd->hwndItem))
        DlgDrawItemFocus(pd, 0);
}
// The row is handled as raw bytes, so the id is copied out instead of being read through a cast
// pointer, which would assume alignment.
WORD IconOf(const BYTE* pRow) {
    WORD w = 0;
    memcpy(&w, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(w));
    return w;
}
void DrawPlacement(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR psz) {
    DlgDrawItemBitmapText(pd, 11104, 11105, Cp_RowId(pRow) == 1 ? 1 : 0, psz);
}
void DrawEffect(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR psz) {
    DlgDrawItemBitmapText(pd, 11106, 11107, Cp_RowId(pRow) == 1 ? 1 : 0, psz);
}
// Maps a colour row id to its swatch resource; ids other than 1, 6 and 7 give 0. For example, row
// id 6 gives 1071.
UINT Swatch(LONG nId) {
    return nId == 1 ? 1068 : nId == 6 ? 1071 : nId == 7 ? 1069 : 0;
}
void DrawPatternColour(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR psz) {
    // The combo box's parent is the page, which is where the current settings are found. They are
    // needed because whether a pattern colour carries a warning depends on the settings as well as
    // on the row.
    const OEMDEV* p = Stamp_DlgDev(GetParent(pd->hwndItem));
    // 0xFFFF is passed in place of the icon id when the row needs no warning. The swatch is drawn
    // in both cases, unlike in DrawStampColour, where a warning icon takes the swatch's place.
    DlgDrawItemIconBitmapText(pd, Cp_PatternColourWarning(p, pRow) ? IconOf(pRow) : 0xFFFF,
                              Swatch(Cp_RowId(pRow)), 1063, 0, psz, 16, 16);
}
void DrawStampColour(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR psz) {
    if (Cp_RowWarning(pRow))
        DlgDrawItemIconText(pd, IconOf(pRow), psz);
    else
        DlgDrawItemIconBitmapText(pd, 0xFFFF, Swatch(Cp_RowId(pRow)), 1063, 0, psz, 16, 16);
}

// ---- Print-items page ------------------------------------------------------------------------------------

struct PrintItem {
    INT nCtrlId;
    size_t cbOffset;
};
// Ties each print-item check box to its one-byte flag in OEMDEV, so showing, storing, validating
// and click handling can all run over the same table. The first entry is also the one ItemsValid
// turns on when it knows of no cleared item.
const PrintItem kItems[] = {{2128, offsetof(OEMDEV, bStamp)},
                            {2130, offsetof(OEMDEV, bTimeDate)},
                            {2134, offsetof(OEMDEV, bSerialNo)},
                            {2135, offsetof(OEMDEV, bDistributionNumber)},
                            {2139, offsetof(OEMDEV, bJobNumber)}};
const CPROWLIST kItemLists[] = {{2142, "CPE_TextSize", offsetof(OEMDEV, nPatternSize), false},
                                {2144, "CPE_TextAngle", offsetof(OEMDEV, nAngle), true}};
// Ids for Stamp_ApplyNoPermission, ended by 0. The buttons 2133 and 2138, which open the date-time
// and distribution-number dialogs, are left out on purpose of the list's use here: ItemsEnable
// sets them from their check boxes alone.
const INT kItemsLocked[] = {2127, 2128, 2129, 2130, 2131, 2132, 2134, 2135, 2136, 2137,
                            2139, 2140, 2141, 2142, 2143, 2144, 2581, 1032, 0};
// The controls that dialog type 2 does without; ItemsEnable hides and disables them. The list ends
// at 0.
const INT kShareAndJob[] = {2230, 2135, 2136, 2137, 2138, 2139, 0};
// Pairs of control id and help context id, ended by a pair of zeros. A label and its control share
// a context, as 2141 and 2142 do with 4830.
const DWORD kItemsHelp[] = {2127, 4720, 2128, 4730, 2129, 4730, 2130, 4740, 2131, 4750, 2132,
                            4750, 2133, 4760, 2134, 4770, 2135, 4780, 2136, 4790, 2137, 4790,
                            2138, 4800, 2139, 4810, 2140, 4820, 2141, 4830, 2142, 4830, 2143,
                            4840, 2144, 4840, 2581, 4850, 1032, 9510, 0,    0};

// Gives the id of the check box the user switched off last, or -1 when none is remembered or the
// sheet has no work data. ItemsValid uses it to decide which item to switch back on.
INT LastCleared(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_CP_LASTCLEARED) : -1;
}
void SetLastCleared(LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(pWork, SHEETWORK_CP_LASTCLEARED, nCtrlId);
}

// Brings the enabled state of the controls in line with the stored settings. It has to run after
// each change, since a constraint may have altered fields other than the one clicked.
void ItemsEnable(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    DlgEnableVisibleItem(hPage, 2129, p->bStamp ? TRUE : FALSE);
    for (INT id : {2131, 2132, 2133})
        DlgEnableVisibleItem(hPage, id, p->bTimeDate ? TRUE : FALSE);
    for (INT id : {2136, 2137, 2138})
        DlgEnableVisibleItem(hPage, id, p->bDistributionNumber ? TRUE : FALSE);
    // Hiding alone would not be enough: a hidden control that is still enabled can react to its
    // keyboard mnemonic.
    if (DlgType() == 2) {
        for (const INT* pId = kShareAndJob; *pId > 0; pId++) {
            DlgShowItem(hPage, *pId, FALSE);
            EnableWindow(GetDlgItem(hPage, *pId), FALSE);
        }
    }
    // Comes last so that the permission rule has the final word over the enabling done above.
    Stamp_ApplyNoPermission(hPage, pSheet, kItemsLocked);
}

// Copies the settings into the controls and stores nothing, so it can be called whenever OEMDEV
// changed behind the page, such as after a sub-dialog or a restore of the defaults.
void ItemsShow(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    for (const PrintItem& item : kItems)
        DlgShowCheck(hPage, item.nCtrlId, *(reinterpret_cast<const BYTE*>(p) + item.cbOffset));
    Cp_SelectStamp(hPage, pSheet);
    Stamp_ShowDateTimeText(hPage, 2132, &p->CP_DateTime);
    WCHAR szText[STAMP_SHARENUMBER_CHARS] = {};
    // The number's text depends on both the start number and bDigit, so a change to either field
    // needs this line to run again.
    Cp_FormatShareNumber(p->bDigit, szText, STAMP_SHARENUMBER_CHARS, p->dwStartNumber);
    SetDlgItemTextW(hPage, 2137, szText);
    for (const CPROWLIST& l : kItemLists)
        Cp_ShowRowList(hPage, l, p);
}

// Works in a fixed order: constraints settle the settings, the lists are filled, the stored values
// are selected in them, and the enabling follows. Selecting before filling would find no rows, and
// filling drops any earlier selection. No tooltip window is passed, as no user change is being
// judged here.
void ItemsRefresh(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    DoConstraints(0, hPage, nullptr, 0, -1, 0);
    Cp_FillStampCombo(hPage, pSheet);
    for (const CPROWLIST& l : kItemLists)
        Stamp_FillList(hPage, l.nCtrlId, l.pszList);
    ItemsShow(hPage);
    ItemsEnable(hPage);
}

// Decides whether the page may be left. One checked item is enough. With none, the user is warned,
// an item is switched back on both in OEMDEV and on screen, and false keeps the page open. A
// message box result of 0 lets the page go without that repair.
bool ItemsValid(HWND hPage) {
    for (const PrintItem& item : kItems)
        if (DlgHasItem(hPage, item.nCtrlId) && DlgIsChecked(hPage, item.nCtrlId))
            return true;
    if (!UiMessageBoxByOffset(hPage, 350 * 7, 350 * 260, MB_ICONWARNING))
        return true;
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    const INT nCtrlId = LastCleared(pSheet);
    // Falls back to the first entry when LastCleared is -1 or unknown. For example, if the user
    // clears 2128 and then 2130, the remembered id is 2130, so bTimeDate is set to 1 and 2130 gets
    // the focus; with -1 it would be 2128 and bStamp.
    const PrintItem* pItem = &kItems[0];
    for (const PrintItem& item : kItems)
        if (item.nCtrlId == nCtrlId)
            pItem = &item;
    SetFocus(GetDlgItem(hPage, pItem->nCtrlId));
    if (p)
        *Cp_DevByte(p, pItem->cbOffset) = 1;
    DlgShowCheck(hPage, pItem->nCtrlId, 1);
    // Switching the item back on also makes its dependent controls usable again, for instance 2131
    // to 2133 for 2130.
    ItemsEnable(hPage);
    return false;
}

// Reads the controls back into OEMDEV, the reverse of ItemsShow except for the date-time text and
// the share number: those are display text and are not read back.
void ItemsStore(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    // A check box that the template lacks keeps its stored flag instead of being taken for
    // unchecked.
    for (const PrintItem& item : kItems)
        if (DlgHasItem(hPage, item.nCtrlId))
            *Cp_DevByte(p, item.cbOffset) = DlgIsChecked(hPage, item.nCtrlId) ? 1 : 0;
    Cp_ReadStamp(hPage, pSheet);
    for (const CPROWLIST& l : kItemLists)
        Cp_StoreRowList(hPage, l, p);
}

// DoConstraints is told which control changed but not its new value, so the flag must be written
// before the call. If the change is refused, the flag and the check box both return to the kept
// value.
void ItemsCheckChange(HWND hPage, const PrintItem& item) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    BYTE* pb = Cp_DevByte(p, item.cbOffset);
    const BYTE nKept = *pb;
    *pb = DlgIsChecked(hPage, item.nCtrlId) ? 1 : 0;
    if (Refused(DoConstraints(0, hPage, PageToolWnd(pSheet), static_cast<WORD>(item.nCtrlId), -1, 0))) {
        *pb = nKept;
        DlgShowCheck(hPage, item.nCtrlId, nKept);
    }
    // Tested after a possible rollback, so a refused clearing is not remembered. Clearing 2134
    // successfully stores 2134; switching any item on resets the memory to -1.
    SetLastCleared(pSheet, *pb ? -1 : item.nCtrlId);
    ItemsEnable(hPage);
}

void ItemsStampChange(HWND hPage) {
    Cp_ChangeStamp(hPage, 2129, PageToolWnd(Stamp_DlgSheet(hPage)));
    ItemsEnable(hPage);
}

// The fields the page's Default button resets. They include the date-time format, start number and
// digit setting, which are edited in sub-dialogs; the composite page's fields are left alone.
const DEVFIELD kItemsDefaults[] = {
    STAMP_DEVFIELD(bStamp),       STAMP_DEVFIELD(nStampType),          STAMP_DEVFIELD(nFixedStamp),
    STAMP_DEVFIELD(nRecordStamp), STAMP_DEVFIELD(bTimeDate),           STAMP_DEVFIELD(CP_DateTime),
    STAMP_DEVFIELD(bSerialNo),    STAMP_DEVFIELD(bDistributionNumber), STAMP_DEVFIELD(dwStartNumber),
    STAMP_DEVFIELD(bDigit),       STAMP_DEVFIELD(bJobNumber),          STAMP_DEVFIELD(nPatternSize),
    STAMP_DEVFIELD(nAngle)};
// Does nothing further when the defaults cannot be restored. Otherwise it shows the restored
// values, runs the constraints with the tooltip window, and enables last so that the controls
// follow the settings as the constraints left them.
void ItemsDefault(HWND hPage) {
    DlgEnsureFocus(hPage, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!Stamp_RestoreDefaultFields(pSheet, p, kItemsDefaults, ARRAYSIZE(kItemsDefaults)))
        return;
    ItemsShow(hPage);
    DoConstraints(0, hPage, PageToolWnd(pSheet), 0, -1, 0);
    ItemsEnable(hPage);
}

void ItemsInit(HWND hPage, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hPage, kItemsPage, kTable, lParam);
    if (POEMDEV p = Stamp_DlgDev(hPage)) {
        // The page must not open in a state ItemsValid would refuse, so with all five items off
        // the stamp is switched on with type 0 and fixed stamp 1. This is done before ItemsRefresh
        // so that the first display already shows it.
        if (!p->bStamp && !p->bTimeDate && !p->bSerialNo && !p->bDistributionNumber && !p->bJobNumber) {
            p->bStamp = 1;
            p->nStampType = 0;
            p->nFixedStamp = 1;
        }
    }
    // Forgets a check box remembered from an earlier opening, since the work data belongs to the
    // sheet and not to this dialog.
    SetLastCleared(pSheet, -1);
    HintCreateCtrlToolWnds(hPage);
    StoreStopIconRectExp(hPage);
    ItemsRefresh(hPage);
    // Without a device API version there is nothing for 2581 to fetch stamp names through, so the
    // button is hidden.
    if (VXLK_GetDeviceApiVersion(pSheet) == 0)
        DlgShowItem(hPage, 2581, FALSE);
}

// Compares the whole wParam, whose high word is the notification code. A button click has code 0,
// so the bare id matches it; a combo box matches with CBN_SELENDOK, which is 9, making 2142 arrive
// as 0x0009085E. That code comes once a choice is accepted, not while the user moves through the
// open list.
BOOL ItemsCommand(HWND hPage, WPARAM wParam) {
    for (const PrintItem& item : kItems) {
        if (wParam == static_cast<WPARAM>(item.nCtrlId)) {
            ItemsCheckChange(hPage, item);
            return TRUE;
        }
    }
    for (const CPROWLIST& l : kItemLists) {
        if (wParam == MAKEWPARAM(l.nCtrlId, CBN_SELENDOK)) {
            Cp_ChangeRowList(hPage, l, PageToolWnd(Stamp_DlgSheet(hPage)));
            ItemsEnable(hPage);
            return TRUE;
        }
    }
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    switch (wParam) {
    case MAKEWPARAM(2129, CBN_SELENDOK):
        ItemsStampChange(hPage);
        return TRUE;
    case 2133:
    case 2138: {
        // Set before the sub-dialog opens, because the call itself passes just the page and the
        // sheet and says nothing of which settings are meant.
        if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
            SheetWork_Write<BYTE>(pWork, wParam == 2133 ? SHEETWORK_DATETIMETARGET : SHEETWORK_STARTNUMTARGET,
                                  1);
        const INT_PTR n =
            wParam == 2133 ? DlgBox_DateTimeFormat(hPage, pSheet) : DlgBox_DistributionNumEdit(hPage, pSheet);
        // A result of 1 means the sub-dialog was accepted, so the texts on the page are shown
        // anew; after any other result they still hold.
        if (n == 1)
            ItemsShow(hPage);
        return TRUE;
    }
    case 2581:
        // New names can change the rows of the stamp list, so a successful fetch needs the full
        // refill and not just ItemsShow.
        if (Cp_RefreshDeviceStampNames(hPage, pSheet, TRUE))
            ItemsRefresh(hPage);
        return TRUE;
    case 1032:
        ItemsDefault(hPage);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Composite-method page
// ---------------------------------------------------------------------------------

const CPROWLIST kCompositeLists[] = {{2151, "CPE_CP_Effect", offsetof(OEMDEV, nPattern), false},
                                     {2153, "CPE_CP_Placement", offsetof(OEMDEV, nCPE_CP_Placement), false},
                                     {2157, "CPE_CP_Color", offsetof(OEMDEV, nCPE_CP_Color), true},
                                     {2161, "CPE_SS_Placement", offsetof(OEMDEV, nCPE_SS_Placement), false},
                                     {2105, "CPE_SS_Color", offsetof(OEMDEV, nCPE_SS_Color), true}};
// The pattern controls and the stamp controls below form two groups of which CompositeEnable turns
// on exactly one, by bCompositeMethod. 2105 belongs to the stamp group although its number lies
// outside that group's range. Both lists end at 0.
const INT kPatternGroup[] = {2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158, 0};
const INT kStampGroup[] = {2159, 2160, 2161, 2162, 2105, 2164, 0};
const INT kCompositeLocked[] = {2147, 2148, 2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156,
                                2157, 2159, 2160, 2161, 2162, 2105, 2581, 1032, 0};
// The two colour lists and the ids just before them in their groups, which are switched off on a
// monochrome printer.
const INT kCompositeMono[] = {2156, 2157, 2162, 2105, 0};
const DWORD kCompositeHelp[] = {2147, 4870, 2148, 4880, 2149, 4890, 2150, 4900, 2151, 4900, 2152,
                                4910, 2153, 4910, 2154, 4920, 2155, 4920, 2156, 4930, 2157, 4930,
                                2158, 4940, 2159, 4950, 2160, 4960, 2161, 4960, 2162, 4970, 2105,
                                4970, 2164, 4980, 2581, 4850, 1032, 9510, 0,    0};

// The lists the page shows and stores: with dialog type 1 all of them, else the pattern's first three.
bool CompositeListUsed(const CPROWLIST& l) {
    return DlgType() == 1 || l.nCtrlId == 2151 || l.nCtrlId == 2153 || l.nCtrlId == 2157;
}

// The order matters, because the first two calls switch a whole group on. On a monochrome printer
// in pattern mode, 2157 is enabled with its group and then disabled by the last step; run the
// other way round, it would end up enabled.
void CompositeEnable(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    Stamp_EnableItems(hPage, kPatternGroup, p->bCompositeMethod ? TRUE : FALSE);
    Stamp_EnableItems(hPage, kStampGroup, p->bCompositeMethod ? FALSE : TRUE);
    Stamp_ApplyNoPermission(hPage, pSheet, kCompositeLocked);
    if (Cp_IsMonoPrinter(pSheet))
        Stamp_EnableItems(hPage, kCompositeMono, FALSE);
}

// Sets both buttons from the one flag, so they cannot disagree with it or with each other.
// CompositeRadio relies on this to undo a refused click.
void CompositeShowRadios(HWND hPage, const OEMDEV* p) {
    DlgSetCheck(hPage, 2147, p->bCompositeMethod ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hPage, 2148, p->bCompositeMethod ? BST_UNCHECKED : BST_CHECKED);
}

// Shows the stored values and changes none. The background pattern combo is selected with dialog
// type 1 alone, matching what CompositeStore reads back.
void CompositeShow(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    CompositeShowRadios(hPage, p);
    for (const CPROWLIST& l : kCompositeLists)
        if (CompositeListUsed(l) && DlgHasItem(hPage, l.nCtrlId))
            Cp_ShowRowList(hPage, l, p);
    if (DlgType() == 1)
        Cp_SelectPattern(hPage, pSheet);
}

// Fills before it selects, as the selection looks for rows that must already be there. It does not
// run the constraints; callers that need them do so first.
void CompositeFillShow(HWND hPage) {
    for (const CPROWLIST& l : kCompositeLists)
        Stamp_FillList(hPage, l.nCtrlId, l.pszList);
    Cp_FillPatternCombo(hPage, Stamp_DlgSheet(hPage));
    CompositeShow(hPage);
    CompositeEnable(hPage);
}

// With dialog types other than 1, the method flag, the stamp lists and the background pattern are
// not read from the page, so their stored values survive it.
void CompositeStore(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    if (DlgType() == 1)
        p->bCompositeMethod = DlgIsChecked(hPage, 2147) ? 1 : 0;
    for (const CPROWLIST& l : kCompositeLists)
        if (CompositeListUsed(l))
            Cp_StoreRowList(hPage, l, p);
    if (DlgType() == 1)
        Cp_ReadPattern(hPage, pSheet);
}

// Follows the same write, check and roll back sequence as ItemsCheckChange. For example, clicking
// 2148 while the flag is 1 sets the flag to 0; if that is refused, the flag returns to 1 and 2147
// is checked again.
void CompositeRadio(HWND hPage, INT nCtrlId) {
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    DlgSetCheck(hPage, 2147, nCtrlId == 2147 ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hPage, 2148, nCtrlId == 2148 ? BST_CHECKED : BST_UNCHECKED);
    const BYTE nKept = p->bCompositeMethod;
    p->bCompositeMethod = DlgIsChecked(hPage, 2147) ? 1 : 0;
    if (Refused(
            DoConstraints(0, hPage, PageToolWnd(Stamp_DlgSheet(hPage)), static_cast<WORD>(nCtrlId), -1, 0))) {
        p->bCompositeMethod = nKept;
        CompositeShowRadios(hPage, p);
    }
    // The picture in 2146 is drawn from bCompositeMethod, so it must be repainted once the flag
    // has its final value.
    DlgInvalidateItem(hPage, 2146);
    CompositeEnable(hPage);
}

void CompositePatternChange(HWND hPage) {
    Cp_ChangePattern(hPage, 2155, PageToolWnd(Stamp_DlgSheet(hPage)));
    CompositeEnable(hPage);
}

// Density and contrast have no list on this page, yet the Default button resets them together with
// the rest.
const DEVFIELD kCompositeDefaults[] = {STAMP_DEVFIELD(bCompositeMethod), STAMP_DEVFIELD(nPattern),
                                       STAMP_DEVFIELD(nBackPattern),     STAMP_DEVFIELD(nCPE_CP_Placement),
                                       STAMP_DEVFIELD(nCPE_CP_Color),    STAMP_DEVFIELD(nCPE_SS_Placement),
                                       STAMP_DEVFIELD(nCPE_SS_Color),    STAMP_DEVFIELD(nCPE_CP_Density),
                                       STAMP_DEVFIELD(nCPE_CP_Contrast), STAMP_DEVFIELD(nCPE_SS_Density)};
// Same sequence as ItemsDefault. The picture is invalidated after the constraints have run,
// because they may still alter the method it shows.
void CompositeDefault(HWND hPage) {
    DlgEnsureFocus(hPage, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!Stamp_RestoreDefaultFields(pSheet, p, kCompositeDefaults, ARRAYSIZE(kCompositeDefaults)))
        return;
    CompositeShow(hPage);
    DoConstraints(0, hPage, PageToolWnd(pSheet), 0, -1, 0);
    if (DlgType() == 1)
        DlgInvalidateItem(hPage, 2146);
    CompositeEnable(hPage);
}

// Fills and shows the page without applying the constraints. That is enough while the page is
// hidden, since UM_PAGE_REFRESH applies them when its tab is chosen.
void CompositeInit(HWND hPage, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet =
        Dlg_InitTexts(hPage, DlgType() != 1 ? kSimpleComposite : kCompositePage, kTable, lParam);
    StoreStopIconRectExp(hPage);
    CompositeFillShow(hPage);
    if (VXLK_GetDeviceApiVersion(pSheet) == 0)
        DlgShowItem(hPage, 2581, FALSE);
}

// Combo boxes are matched by id and CBN_SELENDOK, buttons by the bare id, as in ItemsCommand.
BOOL CompositeCommand(HWND hPage, WPARAM wParam) {
    for (const CPROWLIST& l : kCompositeLists) {
        if (wParam == MAKEWPARAM(l.nCtrlId, CBN_SELENDOK)) {
            Cp_ChangeRowList(hPage, l, PageToolWnd(Stamp_DlgSheet(hPage)));
            CompositeEnable(hPage);
            return TRUE;
        }
    }
    switch (wParam) {
    case MAKEWPARAM(2155, CBN_SELENDOK):
        CompositePatternChange(hPage);
        return TRUE;
    case 2147:
    case 2148:
        CompositeRadio(hPage, static_cast<INT>(wParam));
        return TRUE;
    case 2158:
    case 2164: {
        LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hPage);
        const INT_PTR n = wParam == 2158 ? DlgBox_CPE_CP_ColorSetting(hPage, pSheet)
                                         : DlgBox_CPE_SS_ColorSetting(hPage, pSheet);
        const OEMDEV* p = Stamp_DlgDev(hPage);
        // An accepted colour dialog may have changed the colour that the page shows too, so that
        // one list is selected again from the stored value.
        if (n == 1 && p) {
            if (wParam == 2158)
                Stamp_SelectById(hPage, 2157, p->nCPE_CP_Color);
            else
                Stamp_SelectById(hPage, 2105, p->nCPE_SS_Color);
        }
        return TRUE;
    }
    case 2581:
        if (Cp_RefreshDeviceStampNames(hPage, Stamp_DlgSheet(hPage), TRUE)) {
            // The fetched names may affect which settings are allowed, so the constraints run
            // before the lists are refilled.
            DoConstraints(0, hPage, nullptr, 0, -1, 0);
            CompositeFillShow(hPage);
        }
        return TRUE;
    case 1032:
        CompositeDefault(hPage);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Dialog 2124
// -------------------------------------------------------------------------------------------

struct PageEntry {
    INT nTemplate;
    DLGPROC pfnProc;
    HWND hWnd;
};
// The index in this array is also the tab index, which HostPage relies on. The entries are shared
// by the whole process: the window handles and the composite template number describe one open
// editor at a time.
PageEntry s_aPages[2] = {{kItemsPage, Cp_PrintItemPageProc, nullptr},
                         {kCompositePage, Cp_CompositePageProc, nullptr}};
// Remembers that the display table has been altered, so that WM_DESTROY undoes exactly what
// HostInit did, even if the dialog type were to read differently by then.
bool s_bSwapped = false;

// The first control id of the display record of that id (2145 or 192) in the table.
PDLGDISPSTR RecordOf(INT nFirstId) {
    // The table ends at a record with an empty key. The result points into the table itself, so
    // writing through it, as SwapComposite does, changes what later lookups find.
    PDLGDISPSTR pTable = GetDispStrTable(kTable, 0);
    for (PDLGDISPSTR p = pTable; p && p->szKey[0] != 0; p++) {
        INT n = 0;
        memcpy(&n, &p->anCtrlId[0], sizeof(n));
        if (n == nFirstId)
            return p;
    }
    return nullptr;
}

// Renumbers the composite page's record and template together. With true, the record starting with
// 2145 is made to start with 192, so that lookups by the simple template's id find the same
// record. It must be reversed when the dialog closes, or the next search for 2145 would miss it.
void SwapComposite(bool bTo192) {
    const INT nFrom = bTo192 ? kCompositePage : kSimpleComposite,
              nTo = bTo192 ? kSimpleComposite : kCompositePage;
    if (PDLGDISPSTR p = RecordOf(nFrom))
        memcpy(&p->anCtrlId[0], &nTo, sizeof(nTo));
    s_aPages[1].nTemplate = nTo;
}

// Null when no tab is selected, as TCM_GETCURSEL then gives -1. During TCN_SELCHANGING this is
// still the page being left; during TCN_SELCHANGE it is the new one.
HWND HostPage(HWND hDlg) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kTab, TCM_GETCURSEL, 0, 0);
    return n >= 0 && n < 2 ? s_aPages[n].hWnd : nullptr;
}

// Returns nonzero when the page refuses to be left. The slot is cleared first so that an old
// answer is not taken for a new one, and the message is sent, not posted, so the answer is there
// on return. With no page there is nothing to refuse.
LRESULT AskSave(HWND hPage) {
    if (!hPage)
        return 0;
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
    SendMessageW(hPage, UM_PAGE_SAVE, 0, 0);
    return GetWindowLongPtrW(hPage, DWLP_MSGRESULT);
}

// Sets up the dialog in an order that counts: stamp names, table swap, texts, tab area, pages, and
// the settings backup at the end. The sheet pointer arrives as lParam and is passed on to both
// pages.
void HostInit(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    const DEVOPTION* pDevOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    // Fetched before the pages are created, so that their lists are filled from the new names
    // straight away.
    if (pDevOption && pDevOption->nAutoAcquisition != 0) {
        WAITCURSOR wait{};
        WaitCursor_Init(&wait);
        WaitCursor_Begin(&wait);
        Cp_RefreshDeviceStampNames(hDlg, pSheet, FALSE);
        WaitCursor_End(&wait);
        WaitCursor_Term(&wait);
    }
    // Has to come before the texts are set and the pages created, since these look up templates
    // and records by the number being swapped.
    s_bSwapped = DlgType() == 2;
    if (s_bSwapped)
        SwapComposite(true);
    Dlg_InitTexts(hDlg, kHost, kTable, lParam);
    StoreStopIconRectExp(hDlg);
    RECT rcArea{};
    HWND hTab = GetDlgItem(hDlg, kTab);
    // The rectangle is shrunk to the tab control's display area and then turned from screen into
    // dialog coordinates, because the pages are positioned relative to the dialog. WS_CLIPSIBLINGS
    // keeps the tab control from painting over the pages, which lie beside it as children of the
    // same dialog.
    if (hTab && GetWindowRect(hTab, &rcArea)) {
        SendMessageW(hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rcArea));
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rcArea), 2);
        SetWindowLongPtrW(hTab, GWL_STYLE, GetWindowLongPtrW(hTab, GWL_STYLE) | WS_CLIPSIBLINGS);
    }
    for (INT i = 0; i < 2; i++) {
        PageEntry& e = s_aPages[i];
        e.hWnd = Cp_CreateChildDlg(hDlg, e.nTemplate, e.pfnProc, lParam);
        if (!e.hWnd) {
            // A page that cannot be made ends the dialog before it is shown; nothing was changed yet.
            EndDialog(hDlg, IDCANCEL);
            return;
        }
        // Looked up by the template number now in force, 192 after a swap. If there is no record,
        // the tab is left without text.
        const PDLGDISPSTR pRecord = RecordOf(e.nTemplate);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(pRecord ? pRecord->szText : u"");
        item.lParam = reinterpret_cast<LPARAM>(e.hWnd);
        SendMessageW(hTab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        RECT rcPage{}, rcItem{};
        GetWindowRect(e.hWnd, &rcPage);
        SendMessageW(hTab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rcItem));
        const LONG cx = rcPage.right - rcPage.left;
        // Centres the page across the area and puts it one tab height below the top. With an area
        // from 10 to 410 and a page 300 wide, the left edge is 420 / 2 - 150 = 60, which leaves 50
        // on either side.
        SetWindowPos(e.hWnd, HWND_TOP, (rcArea.left + rcArea.right) / 2 - cx / 2,
                     rcArea.top + (rcItem.bottom - rcItem.top), 0, 0, SWP_NOSIZE | SWP_NOREDRAW);
        // Just the first page is refreshed and shown; the second gets its refresh from
        // TCN_SELCHANGE.
        if (i == 0) {
            SendMessageW(e.hWnd, UM_PAGE_REFRESH, 0, 0);
            ShowWindow(e.hWnd, SW_SHOW);
        } else {
            ShowWindow(e.hWnd, SW_HIDE);
        }
    }
    // Posted so that the focus moves to the tab control after WM_INITDIALOG has finished. TRUE
    // tells Windows that wParam is a window handle.
    PostMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTab), TRUE);
    // Taken after both pages are initialised, so the backup already holds the stamp that ItemsInit
    // may have switched on and the result of the constraints. Cancel therefore returns to the
    // state first shown.
    UiBackupDlgDevmode(pSheet);
}

INT_PTR HostNotify(HWND hDlg, const NMHDR* pHdr) {
    if (!pHdr || pHdr->idFrom != static_cast<UINT_PTR>(kTab))
        return FALSE;
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
        HWND hPage = HostPage(hDlg);
        // An answer of 1 makes the tab control stay on the current tab. The page is hidden only
        // after it agreed, so a refused change leaves it in view.
        if (AskSave(hPage) != 0)
            return Answer(hDlg, 1);
        if (hPage)
            ShowWindow(hPage, SW_HIDE);
        return Answer(hDlg, 0);
    }
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        if (HWND hPage = HostPage(hDlg)) {
            // Refreshed before it is shown, because the page just left may have changed settings
            // that this one depends on.
            SendMessageW(hPage, UM_PAGE_REFRESH, 0, 0);
            ShowWindow(hPage, SW_SHOW);
        }
        return TRUE;
    }
    return FALSE;
}

// Holds nothing but the end pair, for a host dialog that has no control help of its own to list.
const DWORD kNoHelp[] = {0, 0};

} // namespace

// The hook runs first and may take the message completely. The page also answers two private
// messages from the host: UM_PAGE_SAVE, with a refusal or consent, and UM_PAGE_REFRESH.
INT_PTR CALLBACK Cp_PrintItemPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kItemsPage, hPage, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        ItemsInit(hPage, lParam);
        return FALSE;
    case WM_COMMAND:
        return ItemsCommand(hPage, wParam);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Windows asks for the height while the combo box is being created, before WM_INITDIALOG,
        // so the answer is fixed and uses no settings.
        if (!pm || pm->CtlID != 2144)
            return FALSE;
        pm->itemHeight = 32;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        if (pd->CtlID == 2144) {
            ItemFrame(pd, Cp_DrawAngleItem);
            return TRUE;
        }
        if (pd->CtlID == 2230) {
            ReqDrawStopInfoIconExp(hPage, 2230, pd);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kItemsHelp);
    case UM_PAGE_SAVE:
        // Checked before anything is stored, so a refused leave does not write a page with every
        // item off to OEMDEV.
        if (!ItemsValid(hPage))
            return Answer(hPage, 1);
        ItemsStore(hPage);
        return Answer(hPage, 0);
    case UM_PAGE_REFRESH:
        ItemsRefresh(hPage);
        return TRUE;
    default:
        return FALSE;
    }
}

// Built like the print-items page, but the hook id follows the model's dialog type and leaving is
// not refused.
INT_PTR CALLBACK Cp_CompositePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(CompositeId(), hPage, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        CompositeInit(hPage, lParam);
        return FALSE;
    case WM_COMMAND:
        return CompositeCommand(hPage, wParam);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pm)
            return FALSE;
        // The colour lists need 16 for their 16 by 16 swatches, the lists with pictures 32. As on
        // the other page, this is asked before WM_INITDIALOG.
        if (pm->CtlID == 2105 || pm->CtlID == 2157)
            pm->itemHeight = 16;
        else if (pm->CtlID == 2151 || pm->CtlID == 2153 || pm->CtlID == 2161)
            pm->itemHeight = 32;
        else
            return FALSE;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        switch (pd->CtlID) {
        case 2146: {
            const OEMDEV* p = Stamp_DlgDev(hPage);
            // Without settings the picture falls back to the stamp variant, 11108 and 11109.
            const bool bPattern = p && p->bCompositeMethod;
            Basic_DrawItemBitmap(hPage, pd, bPattern ? 11110 : 11108, bPattern ? 11111 : 11109);
            return TRUE;
        }
        case 2151:
            ItemFrame(pd, DrawEffect);
            return TRUE;
        case 2153:
        case 2161:
            ItemFrame(pd, DrawPlacement);
            return TRUE;
        case 2157:
            ItemFrame(pd, DrawPatternColour);
            return TRUE;
        case 2105:
            ItemFrame(pd, DrawStampColour);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kCompositeHelp);
    case UM_PAGE_SAVE:
        CompositeStore(hPage);
        return Answer(hPage, 0);
    case UM_PAGE_REFRESH:
        // Runs the constraints first, as the values shown must already take in what was changed on
        // the other page.
        DoConstraints(0, hPage, nullptr, 0, -1, 0);
        CompositeFillShow(hPage);
        return TRUE;
    default:
        return FALSE;
    }
}

// Blocks until the dialog closes. The result is 1 when the user confirmed with OK and the visible
// page agreed to be left.
INT_PTR DlgBox_CopyProtectEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kHost, Cp_EditDlgProc, reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Cp_EditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kHost, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        HostInit(hDlg, lParam);
        return FALSE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            // Saving the visible page is enough, because the other one was stored when its tab was
            // left. If the page refuses, the dialog stays open.
            if (AskSave(HostPage(hDlg)) == 0)
                EndDialog(hDlg, 1);
            return TRUE;
        case IDCANCEL:
            return Cp_CancelDialog(hDlg, Stamp_DlgSheet(hDlg));
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, 4700);
            return TRUE;
        case 1032:
        case 2133:
        case 2138:
        case 2158:
        case 2164:
            // These buttons belong to the pages, so a command that reaches the host is passed to
            // the visible page with that page's own control handle. A page that does not know the
            // id returns FALSE and nothing happens.
            if (HWND hPage = HostPage(hDlg))
                SendMessageW(hPage, WM_COMMAND, wParam,
                             reinterpret_cast<LPARAM>(GetDlgItem(hPage, static_cast<INT>(wParam))));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        return HostNotify(hDlg, reinterpret_cast<const NMHDR*>(lParam));
    case WM_HELP:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kNoHelp);
    case WM_CONTEXTMENU: {
        const INT nId = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        // Limited to the host's own three buttons; a context menu request from any other control
        // is left unhandled.
        if (nId == IDOK || nId == IDCANCEL || nId == 9)
            return Dlg_ShowHelp(uMsg, wParam, lParam, kNoHelp);
        return FALSE;
    }
    case WM_DESTROY:
        // Puts the shared display table back, so that the next opening finds the composite record
        // under 2145 again.
        if (s_bSwapped) {
            SwapComposite(false);
            s_bSwapped = false;
        }
        // The parent gets WM_DESTROY before its children do, so the pages still exist here.
        // Clearing the handles makes HostPage return null until the pages are created again.
        for (PageEntry& e : s_aPages) {
            if (e.hWnd && IsWindow(e.hWnd))
                DestroyWindow(e.hWnd);
            e.hWnd = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
