// Copy protection: the tabbed editor of models whose copy-protect kind is 2. The option with its password
// above two tab pages: what is printed (the print items) and how it looks (angle, size, colour, pile-up,
// pattern, effect). The pages store every change at once; leaving a page and OK check that a print item is
// on; OK enciphers the password. Cancel restores the settings as they were before the pages were made.
#include <commctrl.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>
#include <uicrypt.h>

#include <new>

#include <memory>

#include <stddef.h>
#include <string.h>

#include "../auth/authdlgs.h"
#include "../auth/hfcomm.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstitems.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uilists.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "cpdlgs.h"
#include "cplists.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"
#include "stamptext.h"

namespace {

constexpr INT kHost = CP_DLG_TABBED, kTypeTab = 213, kDetailTab = 214;
constexpr INT kOption = 3175, kPassword = 3174, kTab = 3177, kPlace = 3178;
// The two DoConstraints results that mean the change must be undone; Refused treats them alike,
// and any other result counts as accepted.
constexpr UINT kRefusedByUser = 100, kRefusedByRule = 101;
constexpr INT kPasswordField = 73, kPasswordChars = 72;
constexpr LPCSTR kTable = "Dlg_CopyProtect2Edit";

// Window handles shared by the host dialog and its two pages. hPages is indexed by tab position: 0
// is the print-item page, 1 the appearance page. A page that could not be created stays null.
struct Tabbed {
    HWND hPages[2] = {};
    HWND hToolWnd = nullptr;
    HWND hTypeToolWnd = nullptr;
    HWND hDetailToolWnd = nullptr;
};
// Holds the handles of one open editor at a time. HostInit resets it, and WM_DESTROY of the host
// clears the page handles.
Tabbed s_tabbed;

bool Refused(UINT n) {
    return n == kRefusedByUser || n == kRefusedByRule;
}

LPCPROPSHEETPAGEW Sheet(HWND hDlg) {
    return Stamp_DlgSheet(hDlg);
}

// Maps the selected tab to its page. With no tab selected TCM_GETCURSEL gives -1, which yields
// null just as a page that was never created does, so callers test the result or pass it to
// AskPage.
HWND CurrentPage(HWND hDlg) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kTab, TCM_GETCURSEL, 0, 0);
    return n >= 0 && n < 2 ? s_tabbed.hPages[n] : nullptr;
}

// A page's answer through DWLP_MSGRESULT.
LRESULT AskPage(HWND hPage, UINT uMsg, LPARAM lParam = 0) {
    // A missing page answers 0, which the callers read as accepted, so it can block neither a tab
    // change nor OK.
    if (!hPage)
        return 0;
    // The return value of a dialog procedure only tells whether it handled the message; the real
    // answer is left in the DWLP_MSGRESULT slot, where Answer puts it.
    SendMessageW(hPage, uMsg, 0, lParam);
    return GetWindowLongPtrW(hPage, DWLP_MSGRESULT);
}

// Returning TRUE marks the message as handled, so that the value placed in DWLP_MSGRESULT is what
// the sender gets.
INT_PTR Answer(HWND hDlg, LONG_PTR nResult) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, nResult);
    return TRUE;
}

// ---- Owner-drawn items -----------------------------------------------------------------------------------

void RowText(const BYTE* pRow, WCHAR (&szText)[49]) {
    // The text field may use its full 48 characters without a terminator, so the copy is ended by
    // hand in a 49th element. Copying bytes also asks no alignment of pRow.
    memcpy(szText, pRow + offsetof(OPTLISTITEM, szText), 48 * sizeof(WCHAR));
    szText[48] = 0;
}

// Common part of painting an owner-drawn row: background, then the body that pfnBody draws, then
// focus. The body functions below therefore draw neither background nor focus themselves.
void DrawFrame(const DRAWITEMSTRUCT* pd, void (*pfnBody)(const DRAWITEMSTRUCT*, const BYTE*, LPCWSTR)) {
    // An itemID of -1 means an empty list or no selection, where there is no row to read and only
    // the focus is drawn. A pure focus change also skips the body.
    if (pd->itemID != static_cast<UINT>(-1) && (pd->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pd, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pd->itemData)) {
            WCHAR szText[49] = {};
            RowText(pRow, szText);
            // A stamp row shows the combo's own text (a printer's name carries its star there).
            WCHAR szItem[64] = {};
            // 63 characters and the terminator just fill szItem. Longer text is not fetched; an
            // error, which is negative, passes the length test but fails the one for more than 0.
            // In both cases, and for empty text, the row's own text is drawn.
            if (pd->CtlType == ODT_COMBOBOX &&
                SendMessageW(pd->hwndItem, CB_GETLBTEXTLEN, pd->itemID, 0) < 64 &&
                SendMessageW(pd->hwndItem, CB_GETLBTEXT, pd->itemID, reinterpret_cast<LPARAM>(szItem)) > 0)
                pfnBody(pd, pRow, szItem);
            else
                pfnBody(pd, pRow, szText);
        }
    }
    if (pd->itemID == static_cast<UINT>(-1) || pd->itemAction == ODA_FOCUS ||
        ((pd->itemState & ODS_FOCUS) && GetFocus() == pd->hwndItem))
        DlgDrawItemFocus(pd, 0);
}

// The icon id is used only when the row carries a warning; otherwise 0 is passed in its place.
void DrawIconText(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR pszText) {
    WORD wIcon = 0;
    memcpy(&wIcon, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(wIcon));
    DlgDrawItemIconText(pd, Cp_RowWarning(pRow) ? wIcon : 0, pszText);
}
// Row id 1 passes 1 as the state argument and other ids pass 0; DrawEffect follows the same rule
// with its own pair of bitmaps.
void DrawPlacement(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR pszText) {
    DlgDrawItemBitmapText(pd, 11104, 11105, Cp_RowId(pRow) == 1 ? 1 : 0, pszText);
}
void DrawEffect(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR pszText) {
    DlgDrawItemBitmapText(pd, 11106, 11107, Cp_RowId(pRow) == 1 ? 1 : 0, pszText);
}
void DrawColour(const DRAWITEMSTRUCT* pd, const BYTE* pRow, LPCWSTR pszText) {
    const LONG nId = Cp_RowId(pRow);
    // Maps the row id to a bitmap id: row 6 gives 1071, for instance, and a row other than 1, 6 or
    // 7 gives 0. A new colour row needs its own entry here.
    const UINT nSwatch = nId == 1 ? 1068 : nId == 6 ? 1071 : nId == 7 ? 1069 : 0;
    WORD wIcon = 0;
    memcpy(&wIcon, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(wIcon));
    // Without a warning the icon argument here is 0xFFFF, not the 0 that DrawIconText passes; the
    // two drawing helpers are called with different values for that case.
    DlgDrawItemIconBitmapText(pd, Cp_RowWarning(pRow) ? wIcon : 0xFFFF, nSwatch, 1063, 0, pszText, 16, 16);
}

// ---- Lists of plain option rows
// ----------------------------------------------------------------------------

void FillRows(HWND hDlg, INT nCtrlId, LPCSTR pszList) {
    Stamp_FillList(hDlg, nCtrlId, pszList);
}

// ---- Tab 213: what is printed ----------------------------------------------------------------------------

struct PrintItem {
    INT nCtrlId;
    // Offset of the item's on/off flag in OEMDEV. The flag is read and written through a byte
    // pointer, so the field must be one byte wide.
    size_t cbOffset;
};
// Ties a check box to its flag. Refresh, validation and the click handler all loop over this
// table, so an item added here takes part in the three; the none-on test in WM_INITDIALOG and
// kTypeDefaults name the fields themselves and must be extended too.
const PrintItem kItems[] = {{3180, offsetof(OEMDEV, bStamp)},
                            {3182, offsetof(OEMDEV, bTimeDate)},
                            {3186, offsetof(OEMDEV, bSerialNo)},
                            {3188, offsetof(OEMDEV, bDistributionNumber)},
                            {3192, offsetof(OEMDEV, bJobNumber)}};
const INT kTypeLocked[] = {3180, 3181, 3182, 3183, 3184, 3186, 3188, 3189, 3190, 3192, 3193, 1032, 0};
// Pairs of control id and help context id, closed by a pair of zeros.
const DWORD kTypeHelp[] = {3180, 4731, 3181, 4731, 3182, 4741, 3183, 4751, 3184, 4751, 3185,
                           4761, 3186, 4771, 3188, 4781, 3187, 4791, 3189, 4791, 3190, 4791,
                           3191, 4801, 3192, 4811, 3193, 4851, 1032, 9510, 0,    0};

// Control id of the print item most recently switched off, or -1 when there is none or the sheet
// has no work area. It lives in the sheet's work area, not in s_tabbed.
INT LastCleared(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_CP_LASTCLEARED) : -1;
}
void SetLastCleared(LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(pWork, SHEETWORK_CP_LASTCLEARED, nCtrlId);
}

// Makes the detail controls follow their print item: the stamp list needs bStamp, the date and
// time controls bTimeDate, the number controls bDistributionNumber. It reads the settings, not the
// check boxes, so it has to run after a change was stored or put back.
void TypeEnable(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    DlgEnableVisibleItem(hPage, 3181, p->bStamp ? TRUE : FALSE);
    for (INT id : {3183, 3184, 3185})
        DlgEnableVisibleItem(hPage, id, p->bTimeDate ? TRUE : FALSE);
    for (INT id : {3189, 3190, 3191})
        DlgEnableVisibleItem(hPage, id, p->bDistributionNumber ? TRUE : FALSE);
    // Comes after the enabling above, which knows nothing of permissions and would otherwise undo
    // the lock.
    Stamp_ApplyNoPermission(hPage, pSheet, kTypeLocked);
}

void ShowShareNumber(HWND hPage, const OEMDEV* p) {
    WCHAR szText[STAMP_SHARENUMBER_CHARS] = {};
    Cp_FormatShareNumber(p->bDigit, szText, STAMP_SHARENUMBER_CHARS, p->dwStartNumber);
    SetDlgItemTextW(hPage, 3190, szText);
}

// Shows the stored settings on the page. bKeepLists leaves the stamp rows in place, which is
// enough when only values changed; the list is rebuilt when its names may have changed or the page
// is new.
void TypeRefresh(HWND hPage, BOOL bKeepLists) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    DoConstraints(0, hPage, s_tabbed.hTypeToolWnd, 0, -1, 0);
    // Fetched after the constraint run, so the controls show the settings as the engine left them.
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    // The rows must be in place before Stamp_SelectById below can find the stored stamp among
    // them.
    if (!bKeepLists)
        Cp_FillStampRows(hPage, 3181, Cp_GetStampTable(pSheet, "CSE_String"));
    for (const PrintItem& item : kItems)
        DlgShowCheck(hPage, item.nCtrlId, *(reinterpret_cast<const BYTE*>(p) + item.cbOffset));
    Stamp_SelectById(hPage, 3181, p->nFixedStamp);
    Stamp_ShowDateTimeText(hPage, 3184, &p->CP_DateTime);
    ShowShareNumber(hPage, p);
    TypeEnable(hPage);
}

// The print-item check: valid with one item on; else message 260 (none when its texts are empty: valid
// then) and the item last switched off is switched on again.
bool TypeValid(HWND hPage) {
    // Looks at the check boxes on screen; one that is on is enough to leave the page or close with
    // OK.
    for (const PrintItem& item : kItems)
        if (DlgIsChecked(hPage, item.nCtrlId))
            return true;
    if (!UiMessageBoxByOffset(hPage, 350 * 7, 350 * 260, MB_ICONWARNING))
        return true;
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    INT nCtrlId = LastCleared(pSheet);
    // The stamp item is the fallback when no cleared item is on record. Example: if 3186 was the
    // last one switched off, the loop finds its entry and the serial number flag comes back on;
    // with -1 nothing matches and 3180 is used.
    const PrintItem* pItem = &kItems[0];
    for (const PrintItem& item : kItems)
        if (item.nCtrlId == nCtrlId)
            pItem = &item;
    SetFocus(GetDlgItem(hPage, pItem->nCtrlId));
    // Flag and check box are set together, since the click handler is not involved when a check is
    // set from code here.
    if (p)
        *Cp_DevByte(p, pItem->cbOffset) = 1;
    DlgShowCheck(hPage, pItem->nCtrlId, 1);
    // The record is used up: the item it named is on again.
    SetLastCleared(pSheet, -1);
    TypeEnable(hPage);
    return false;
}

// Store first, ask afterwards: the engine judges the settings as they stand, so the new value has
// to be in them before DoConstraints runs. On a refusal both the flag and the check box go back to
// the kept value.
void TypeCheckChange(HWND hPage, const PrintItem& item) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    BYTE* pb = Cp_DevByte(p, item.cbOffset);
    const BYTE nKept = *pb;
    *pb = DlgIsChecked(hPage, item.nCtrlId) ? 1 : 0;
    if (Refused(DoConstraints(0, hPage, s_tabbed.hTypeToolWnd, static_cast<WORD>(item.nCtrlId), -1, 0))) {
        *pb = nKept;
        DlgShowCheck(hPage, item.nCtrlId, nKept);
    } else {
        // Only an accepted change is recorded. Switching an item off stores its id for TypeValid;
        // switching one on resets the record to -1, so an older cleared item is forgotten.
        SetLastCleared(pSheet, *pb ? -1 : item.nCtrlId);
    }
    TypeEnable(hPage);
}

// Same store, check and put back as TypeCheckChange, for the stamp list. Without a selected row
// nothing is stored.
void TypeStampChange(HWND hPage) {
    POEMDEV p = Stamp_DlgDev(hPage);
    INT nId = 0;
    if (!p || !Stamp_GetSelectedId(hPage, 3181, &nId))
        return;
    const BYTE nKept = p->nFixedStamp;
    // The id is kept in a single byte, so stamp ids must fit in 0 to 255.
    p->nFixedStamp = static_cast<BYTE>(nId);
    if (Refused(DoConstraints(0, hPage, s_tabbed.hTypeToolWnd, 3181, -1, 0))) {
        p->nFixedStamp = nKept;
        Stamp_SelectById(hPage, 3181, nKept);
    }
    TypeEnable(hPage);
}

// The fields that this page edits. Default on this page restores these and leaves the appearance
// page's fields alone, so a field added to the page belongs in this list as well.
const DEVFIELD kTypeDefaults[] = {
    STAMP_DEVFIELD(bStamp),        STAMP_DEVFIELD(nFixedStamp), STAMP_DEVFIELD(bTimeDate),
    STAMP_DEVFIELD(CP_DateTime),   STAMP_DEVFIELD(bSerialNo),   STAMP_DEVFIELD(bDistributionNumber),
    STAMP_DEVFIELD(dwStartNumber), STAMP_DEVFIELD(bDigit),      STAMP_DEVFIELD(bJobNumber)};
void TypeDefault(HWND hPage) {
    DlgEnsureFocus(hPage, 1032);
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!Stamp_RestoreDefaultFields(pSheet, p, kTypeDefaults, ARRAYSIZE(kTypeDefaults)))
        return;
    // The stamp names have not changed, so the list is kept and only values and selection are
    // shown anew.
    TypeRefresh(hPage, TRUE);
}

INT_PTR CALLBACK TypeTabProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kTypeTab, hPage, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG: {
        LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hPage, kTypeTab, kTable, lParam);
        StoreStopIconRectExp(hPage);
        s_tabbed.hTypeToolWnd = CreateToolWnd(hPage);
        if (POEMDEV p = Stamp_DlgDev(hPage)) {
            // The page must start with a print item on, or TypeValid would complain before the
            // user had done anything. With all five off, the stamp item is switched on with stamp
            // 1. This changes the settings, which is why HostInit makes its backup before the
            // pages exist.
            if (!p->bStamp && !p->bTimeDate && !p->bSerialNo && !p->bDistributionNumber && !p->bJobNumber) {
                p->bStamp = 1;
                p->nFixedStamp = 1;
            }
        }
        // A record left from an earlier opening of the editor would otherwise steer TypeValid to
        // the wrong item.
        SetLastCleared(pSheet, -1);
        TypeRefresh(hPage, FALSE);
        DispHintControl(hPage, pSheet, kTypeTab);
        if (VXLK_GetDeviceApiVersion(pSheet) == 0)
            DlgShowItem(hPage, 3193, FALSE);
        // FALSE keeps the dialog manager from moving the focus into the page; HostInit places it
        // itself.
        return FALSE;
    }
    case WM_COMMAND:
        // A button click has notification code 0, so its wParam equals the bare control id and can
        // be compared directly.
        for (const PrintItem& item : kItems) {
            if (wParam == static_cast<WPARAM>(item.nCtrlId)) {
                TypeCheckChange(hPage, item);
                return TRUE;
            }
        }
        switch (wParam) {
        case MAKEWPARAM(3181, CBN_SELENDOK):
            TypeStampChange(hPage);
            return TRUE;
        case 3185:
        case 3191: {
            LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
            // The mark is written before the dialog opens, because the call returns only once that
            // dialog is closed. Button 3185 and button 3191 have separate marks.
            if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
                SheetWork_Write<BYTE>(
                    pWork, wParam == 3185 ? SHEETWORK_DATETIMETARGET : SHEETWORK_STARTNUMTARGET, 1);
            const INT_PTR n = wParam == 3185 ? DlgBox_DateTimeFormat(hPage, pSheet)
                                             : DlgBox_DistributionNumEdit(hPage, pSheet);
            // Only the answer 1 leads to a refresh; any other result leaves the page as it is.
            if (n == 1)
                TypeRefresh(hPage, TRUE);
            return TRUE;
        }
        case 3193:
            // New names mean new rows, so the refresh rebuilds the stamp list instead of keeping
            // it.
            if (Cp_RefreshDeviceStampNames(hPage, Sheet(hPage), TRUE))
                TypeRefresh(hPage, FALSE);
            return TRUE;
        case 1032:
            TypeDefault(hPage);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        if (pd->CtlID == 3181) {
            DrawFrame(pd, DrawIconText);
            return TRUE;
        }
        if (pd->CtlID == 3187) {
            ReqDrawStopInfoIconExp(hPage, 3187, pd);
            return TRUE;
        }
        return Dlg_DrawHintItem(hPage, wParam, pd);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kTypeHelp);
    case UM_PAGE_REFRESH:
        // lParam 1 asks to keep the lists; any other value has them filled again. The appearance
        // page follows the same convention.
        TypeRefresh(hPage, lParam == 1);
        return TRUE;
    case UM_PAGE_VALIDATE:
        // Here 0 means that the page may be left and 1 that it must stay, the sense that
        // TCN_SELCHANGING expects as well.
        return Answer(hPage, TypeValid(hPage) ? 0 : 1);
    default:
        return FALSE;
    }
}

// ---- Tab 214: how it looks -------------------------------------------------------------------------------

const CPROWLIST kDetail[] = {{3195, "CSE_TextAngle", offsetof(OEMDEV, nAngle), true},
                             {3197, "CSE_TextSize", offsetof(OEMDEV, nPatternSize), false},
                             {3200, "CSE_CP_Color", offsetof(OEMDEV, nCPE_CP_Color), true},
                             {3204, "CSE_CP_Placement", offsetof(OEMDEV, nCPE_CP_Placement), false},
                             {3210, "CSE_CP_Effect", offsetof(OEMDEV, nPattern), false}};
const INT kDetailLocked[] = {3194, 3195, 3196, 3197, 3199, 3200, 3203, 3204, 3206, 3207, 3209, 3210, 1032, 0};
const INT kDetailMono[] = {3199, 3200, 0};
const INT kPatternItems[] = {3206, 3207, 0};
const INT kEffectItems[] = {3209, 3210, 0};
const DWORD kDetailHelp[] = {3261, 4841, 3194, 4841, 3195, 4841, 3196, 4831, 3197, 4831, 3198, 4931, 3199,
                             4931, 3200, 4931, 3201, 4943, 3203, 4911, 3204, 4911, 3205, 4921, 3206, 4921,
                             3207, 4921, 3208, 4901, 3209, 4901, 3210, 4901, 1032, 9510, 0,    0};

// Whether the constraint engine holds the effect item (control 3210) locked: its item row's lock word is set
// while a rule or the printer's fixed settings hold it.
bool EffectLocked() {
    HGLOBAL hTable = GetCstItemTable();
    // The row is checked against both ends of the table before it is used as an index, so an item
    // that is not found counts as not locked.
    const INT nRow = Cst_FindItemRow(hTable, 3210);
    return hTable && nRow >= 0 && nRow < Cst_GetItemCount(hTable) &&
           static_cast<const CSTITEM*>(hTable)[nRow].dwCtrlState != 0;
}

// Order matters: first the pattern and effect groups by option, then permission, and last the
// colour group, which is switched off on a mono printer whatever the steps before decided.
void DetailEnable(HWND hPage) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hPage);
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    const bool bRepeatable = p->nCSE_CopyProtectOp == 4;
    Stamp_EnableItems(hPage, kPatternItems, bRepeatable ? FALSE : TRUE);
    // The blanket enabling would reopen a control that the constraint engine holds, so the lock is
    // asked for here. Under option 4 both groups are off without regard to it.
    Stamp_EnableItems(hPage, kEffectItems, bRepeatable || EffectLocked() ? FALSE : TRUE);
    Stamp_ApplyNoPermission(hPage, pSheet, kDetailLocked);
    if (Cp_IsMonoPrinter(pSheet))
        Stamp_EnableItems(hPage, kDetailMono, FALSE);
}

// Only selects rows for the stored values, so the lists must have been filled already. The pattern
// list is not part of kDetail and is selected separately.
void DetailShow(HWND hPage) {
    const OEMDEV* p = Stamp_DlgDev(hPage);
    if (!p)
        return;
    for (const CPROWLIST& l : kDetail)
        Cp_ShowRowList(hPage, l, p);
    Cp_SelectPatternIn(hPage, 3207, p);
}

// The engine runs first, then the lists are filled if wanted, then the stored values are selected
// in them, and last the controls are enabled to suit.
void DetailRefresh(HWND hPage, BOOL bKeepLists) {
    DoConstraints(0, hPage, s_tabbed.hDetailToolWnd, 0, -1, 0);
    if (!bKeepLists) {
        for (const CPROWLIST& l : kDetail)
            FillRows(hPage, l.nCtrlId, l.pszList);
        DWORD cb = 0;
        Cp_FillStampRows(hPage, 3207,
                         static_cast<const BYTE*>(GetStartupOptionList("CSE_CP_Pattern", 0, &cb)));
    }
    DetailShow(hPage);
    DetailEnable(hPage);
}

void DetailListChange(HWND hPage, const CPROWLIST& l) {
    Cp_ChangeRowList(hPage, l, s_tabbed.hDetailToolWnd);
    DetailEnable(hPage);
}

// The pattern list is outside kDetail and so has a handler of its own, ending with the same enable
// step as DetailListChange.
void DetailPatternChange(HWND hPage) {
    Cp_ChangePattern(hPage, 3207, s_tabbed.hDetailToolWnd);
    DetailEnable(hPage);
}

const DEVFIELD kDetailDefaults[] = {STAMP_DEVFIELD(nPatternSize),      STAMP_DEVFIELD(nAngle),
                                    STAMP_DEVFIELD(nPattern),          STAMP_DEVFIELD(nBackPattern),
                                    STAMP_DEVFIELD(nCPE_CP_Placement), STAMP_DEVFIELD(nCPE_CP_Color)};
// Copies back only the fields of this page. The lists stay filled, so showing the values is
// enough; the closing DetailEnable picks up locks that the constraint run may have changed.
void DetailDefault(HWND hPage) {
    DlgEnsureFocus(hPage, 1032);
    POEMDEV p = Stamp_DlgDev(hPage);
    if (!Stamp_RestoreDefaultFields(Sheet(hPage), p, kDetailDefaults, ARRAYSIZE(kDetailDefaults)))
        return;
    DetailShow(hPage);
    DoConstraints(0, hPage, s_tabbed.hDetailToolWnd, 0, -1, 0);
    DetailEnable(hPage);
}

INT_PTR CALLBACK DetailTabProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDetailTab, hPage, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG: {
        LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hPage, kDetailTab, kTable, lParam);
        StoreStopIconRectExp(hPage);
        s_tabbed.hDetailToolWnd = CreateToolWnd(hPage);
        DetailRefresh(hPage, FALSE);
        DispHintControl(hPage, pSheet, kDetailTab);
        return FALSE;
    }
    case WM_COMMAND:
        // The lists in kDetail share one handler; the table entry tells it which control and which
        // settings field are meant.
        for (const CPROWLIST& l : kDetail) {
            if (wParam == MAKEWPARAM(l.nCtrlId, CBN_SELENDOK)) {
                DetailListChange(hPage, l);
                return TRUE;
            }
        }
        switch (wParam) {
        case MAKEWPARAM(3207, CBN_SELENDOK):
            DetailPatternChange(hPage);
            return TRUE;
        case 3201:
            // The colour list is matched to the stored colour again only after an accepted dialog,
            // as the selection may no longer fit the settings.
            if (DlgBox_CSE_CP_ColorSetting(hPage, Sheet(hPage)) == 1)
                if (const OEMDEV* p = Stamp_DlgDev(hPage))
                    Stamp_SelectById(hPage, 3200, p->nCPE_CP_Color);
            return TRUE;
        case 1032:
            DetailDefault(hPage);
            return TRUE;
        default:
            return FALSE;
        }
    // For combos of fixed item height this arrives before WM_INITDIALOG, so the answer must depend
    // on the control id alone and on nothing the page sets up later. Heights are in pixels.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pm)
            return FALSE;
        if (pm->CtlID == 3195 || pm->CtlID == 3204 || pm->CtlID == 3210)
            pm->itemHeight = 32;
        else if (pm->CtlID == 3200)
            pm->itemHeight = 16;
        else
            return FALSE;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        switch (pd->CtlID) {
        case 3195:
            DrawFrame(pd, Cp_DrawAngleItem);
            return TRUE;
        case 3200:
            DrawFrame(pd, DrawColour);
            return TRUE;
        case 3204:
            DrawFrame(pd, DrawPlacement);
            return TRUE;
        case 3210:
            DrawFrame(pd, DrawEffect);
            return TRUE;
        case 3198:
        case 3202:
        case 3205:
        case 3208:
        case 3261:
            ReqDrawStopInfoIconExp(hPage, static_cast<INT>(pd->CtlID), pd);
            return TRUE;
        default:
            return Dlg_DrawHintItem(hPage, wParam, pd);
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kDetailHelp);
    case UM_PAGE_REFRESH:
        DetailRefresh(hPage, lParam == 1);
        return TRUE;
    case UM_PAGE_VALIDATE:
        // Always accepted: every change was stored at once.
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Dialog 215 ------------------------------------------------------------------------------------------

const INT kHostLocked[] = {3172, 3175, 3173, 3174, 3171, 0};
// The password controls, enabled together only while option 2 is chosen.
const INT kPasswordItems[] = {3173, 3174, 3171, 0};
const DWORD kHostHelp[] = {3172, 4702, 3175, 4702, 3179, 4705, 3173, 4705, 3174, 4705, 3171, 4705, 0, 0};

// Walks the option rows up to the one with an empty key, which ends the list, and looks for row id
// 2, the option that uses a password. A null list gives false.
bool OffersPassword(void) {
    for (const BYTE* pb = reinterpret_cast<const BYTE*>(GetStartupOptionList144("CopyProtect_op", 0));
         pb && pb[offsetof(OPTLISTITEM, szKey)] != 0; pb += sizeof(OPTLISTITEM))
        if (Cp_RowId(pb) == 2)
            return true;
    return false;
}

// Enables the password group by the stored option, so it has to run after HostOptionChange has
// stored or restored it. The permission lock is again the last step.
void HostEnable(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    Stamp_EnableItems(hDlg, kPasswordItems, p->nCSE_CopyProtectOp == 2 ? TRUE : FALSE);
    DlgEnableVisibleItem(hDlg, 3179, TRUE);
    Stamp_ApplyNoPermission(hDlg, pSheet, kHostLocked);
}

// Creates both pages at once and shows only the first. Both take the area of the placeholder
// control, so switching tabs is just hiding one page and showing the other.
void MakePages(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    typedef HRESULT(WINAPI * PFN_ENABLETHEMEDIALOGTEXTURE)(HWND, DWORD);
    HMODULE hTheme = nullptr;
    PFN_ENABLETHEMEDIALOGTEXTURE pfnTexture = nullptr;
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    // The theme function came with Windows XP, version 5.1, so 5.0 is left out. It is looked up at
    // run time, and the pages work without it, merely lacking the tab background.
    if (GetVersionExW(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT &&
        (os.dwMajorVersion > 5 || (os.dwMajorVersion == 5 && os.dwMinorVersion >= 1))) {
        hTheme = LoadLibraryW(TEXT("uxtheme.dll"));
        if (hTheme)
            pfnTexture = reinterpret_cast<PFN_ENABLETHEMEDIALOGTEXTURE>(
                reinterpret_cast<void*>(GetProcAddress(hTheme, "EnableThemeDialogTexture")));
    }
    RECT rc{};
    if (!DlgGetItemClientRect(hDlg, kPlace, &rc))
        return;
    const INT aTemplates[2] = {kTypeTab, kDetailTab};
    const DLGPROC aProcs[2] = {TypeTabProc, DetailTabProc};
    for (INT i = 0; i < 2; i++) {
        HWND hPage = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(aTemplates[i]), hDlg, aProcs[i],
                                        reinterpret_cast<LPARAM>(pSheet));
        s_tabbed.hPages[i] = hPage;
        // The slot stays null and the tab is still inserted below, which keeps tab positions and
        // hPages in step.
        if (!hPage)
            continue;
        SetWindowPos(hPage, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOREDRAW);
        if (pfnTexture)
            pfnTexture(hPage, 6); // ETDT_ENABLETAB
    }
    const DLGDISPSTR* pTable = GetDispStrTable(kTable, 0);
    const LPCSTR aKeys[2] = {"CSE_Type", "CSE_Detail"};
    // Tab i must belong to hPages[i], because CurrentPage turns the selected position straight
    // into an index.
    for (INT i = 0; i < 2; i++) {
        LPCWSTR pszTitle = pTable ? GetDispStrText(pTable, aKeys[i]) : nullptr;
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(pszTitle ? pszTitle : u"");
        item.lParam = reinterpret_cast<LPARAM>(s_tabbed.hPages[i]);
        SendDlgItemMessageW(hDlg, kTab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The pages are siblings of the tab control, not its children. Without WS_CLIPSIBLINGS the tab
    // control would paint over the page lying on top of it.
    SetWindowLongPtrW(GetDlgItem(hDlg, kTab), GWL_STYLE,
                      GetWindowLongPtrW(GetDlgItem(hDlg, kTab), GWL_STYLE) | WS_CLIPSIBLINGS);
    SendDlgItemMessageW(hDlg, kTab, TCM_SETCURSEL, 0, 0);
    if (s_tabbed.hPages[0]) {
        ShowWindow(s_tabbed.hPages[0], SW_SHOW);
        SetWindowPos(s_tabbed.hPages[0], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SendMessageW(s_tabbed.hPages[0], UM_PAGE_REFRESH, 0, 0);
    }
    if (s_tabbed.hPages[1])
        ShowWindow(s_tabbed.hPages[1], SW_HIDE);
    // Released only here because pfnTexture points into this library and is called in the loop
    // above.
    if (hTheme)
        FreeLibrary(hTheme);
}

// Puts the deciphered password into the edit. The buffer starts as zeros, since Cp_DecryptPassword
// may return without writing to it, and it is wiped as soon as the edit has the text.
void ShowPassword(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const OEMDEV* p) {
    WCHAR szText[kPasswordField] = {};
    Cp_DecryptPassword(UiGetPrinterHandle(pSheet), p->byCopyProtectPassword, p->nCopyProtectPasswordLen,
                       kPasswordField, szText);
    SetDlgItemTextW(hDlg, kPassword, szText);
    SecureZeroMemory(szText, sizeof(szText));
}

// Prepares the host before its pages. The backup must come before MakePages, since creating the
// print-item page may already change the settings, and Cancel has to return to the state before
// that.
void HostInit(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    // Drops handles from an earlier opening before anything below can use them.
    s_tabbed = Tabbed{};
    const DEVOPTION* pDevOption = pSheet ? UiGetDevOption(pSheet) : nullptr;
    // With automatic acquisition on, the stamp names are fetched now, so that the print-item page
    // fills its list from the refreshed table when it is created. The fetch is framed by the wait
    // cursor.
    if (pDevOption && pDevOption->nAutoAcquisition != 0) {
        WAITCURSOR wait{};
        WaitCursor_Init(&wait);
        WaitCursor_Begin(&wait);
        Cp_RefreshDeviceStampNames(hDlg, pSheet, FALSE);
        WaitCursor_End(&wait);
        WaitCursor_Term(&wait);
    }
    UiBackupDlgDevmode(pSheet);
    StoreStopIconRectExp(hDlg);
    s_tabbed.hToolWnd = CreateToolWnd(hDlg);
    Dlg_InitTexts(hDlg, kHost, kTable, lParam);
    Cp_FillCopyProtectCombo(hDlg, pSheet, kOption);
    Cp_SelectCopyProtectOp(hDlg, pSheet, kOption);
    // Where no option uses a password its controls are hidden and also disabled, which keeps them
    // out of reach of the keyboard too. Otherwise the edit is limited to 8.
    if (!OffersPassword()) {
        for (INT id : {3179, 3173, 3174, 3171}) {
            DlgShowItem(hDlg, id, FALSE);
            EnableWindow(GetDlgItem(hDlg, id), FALSE);
        }
    } else {
        UiEditSetLimit(hDlg, pSheet, kPassword, 8);
    }
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    if (const OEMDEV* p = Stamp_DlgDev(hDlg))
        ShowPassword(hDlg, pSheet, p);
    MakePages(hDlg, pSheet);
    HostEnable(hDlg);
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    const bool bPrompt = pWork && SheetWork_Read<INT>(pWork, SHEETWORK_WO_CPPWREQUEST) != 0;
    // When the work area asks for a password the dialog opens with the focus on that edit,
    // otherwise on the option list. WM_INITDIALOG returns FALSE so that this focus stays.
    SetFocus(GetDlgItem(hDlg, bPrompt ? kPassword : kOption));
}

// Stores the chosen option, has it checked, and on a refusal puts back both the stored value and
// the combo's selection. Hints, enabling and the page refresh follow in both cases.
void HostOptionChange(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    const BYTE nKept = p->nCSE_CopyProtectOp;
    Cp_ReadCopyProtectOp(hDlg, pSheet, kOption);
    if (Refused(DoConstraints(0, hDlg, s_tabbed.hToolWnd, kOption, -1, 0))) {
        p->nCSE_CopyProtectOp = nKept;
        Cp_SelectCopyProtectOp(hDlg, pSheet, kOption);
    }
    DispHintControl(hDlg, pSheet, kHost);
    HostEnable(hDlg);
    DlgInvalidate(hDlg);
    // Only the visible page is refreshed, with its lists kept; its enabling can depend on the
    // option, as option 4 does in DetailEnable. The hidden page catches up when its tab is
    // selected.
    if (HWND hPage = CurrentPage(hDlg))
        SendMessageW(hPage, UM_PAGE_REFRESH, 0, 1);
}

// The typed password enciphered into the settings; FALSE (message shown, focus on the edit) when it cannot
// be stored.
bool StorePassword(HWND hDlg, LPCPROPSHEETPAGEW pSheet, POEMDEV p) {
    // Holds the typed text and its enciphered form. The destructor wipes both, so the early return
    // after a message leaves no copy behind in these buffers.
    struct Secret {
        WCHAR sz[kPasswordChars + 2] = {};
        BYTE ab[kPasswordField] = {};
        ~Secret() {
            SecureZeroMemory(sz, sizeof(sz));
            SecureZeroMemory(ab, sizeof(ab));
        }
    } s;
    // The count includes the terminator, so at most 72 characters are read.
    GetDlgItemTextW(hDlg, kPassword, s.sz, kPasswordChars + 1);
    INT n = 0;
    // An empty edit skips checking and enciphering, leaves n at 0 and so stores a length of 0,
    // meaning no password.
    if (s.sz[0] != 0) {
        INT nRefused = UiCrypt_CheckPassword(s.sz, kPasswordField);
        if (nRefused == 0) {
            n = UiCrypt_EncryptPasswordW(UiGetPrinterHandle(pSheet), s.sz, s.ab, kPasswordField);
            if (n <= 0)
                nRefused = UICRYPT_REFUSED_NOCIPHER;
        }
        if (nRefused != 0) {
            // Indexed by the refusal code, so the order has to match the codes of
            // UiCrypt_CheckPassword and UICRYPT_REFUSED_NOCIPHER. Entry 0 is never shown, as 0
            // means not refused.
            static const UINT kMessages[] = {0, AUTHMSG_NOCIPHER, AUTHMSG_TOOLONG, AUTHMSG_PLUS,
                                             AUTHMSG_CHARSET};
            UiMessageBoxMsg(hDlg, AUTHMSG_CAPTION, kMessages[nRefused], 0, MB_OK | MB_ICONWARNING, 0, 0);
            SetFocus(GetDlgItem(hDlg, kPassword));
            return false;
        }
    }
    // The field is cleared first, so a shorter result leaves no bytes of a longer earlier one
    // behind it. The copy is capped at the 73 bytes that the buffer holds.
    if (n > 0) {
        memset(p->byCopyProtectPassword, 0, sizeof(p->byCopyProtectPassword));
        memcpy(p->byCopyProtectPassword, s.ab, static_cast<size_t>(n < kPasswordField ? n : kPasswordField));
    }
    // Cp_DecryptPassword needs this length to read the field, and with 0 it gives an empty text.
    p->nCopyProtectPasswordLen = static_cast<SHORT>(n);
    return true;
}

// Each failed check returns TRUE without EndDialog, which keeps the dialog open. The password is
// stored last, after the other checks have passed.
INT_PTR HostOk(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    // Asking the visible page is enough: the other one was either never shown or already checked
    // when its tab was left.
    if (AskPage(CurrentPage(hDlg), UM_PAGE_VALIDATE) != 0)
        return TRUE;
    if (!p)
        return TRUE;
    // The edit's rules are applied only for option 2, the one case in which the password controls
    // are enabled.
    if (p->nCSE_CopyProtectOp == 2 && !UiEditValidate(hDlg, pSheet, kPassword, 0, 0, 0, 8))
        return TRUE;
    if (!StorePassword(hDlg, pSheet, p))
        return TRUE;
    EndDialog(hDlg, 1);
    return TRUE;
}

// Handles the two halves of a tab change. During TCN_SELCHANGING the old tab is still selected,
// during TCN_SELCHANGE the new one, so the same CurrentPage call gives the page to hide first and
// the page to show later.
INT_PTR HostNotify(HWND hDlg, const NMHDR* pHdr) {
    if (!pHdr || pHdr->idFrom != static_cast<UINT_PTR>(kTab))
        return FALSE;
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
        HWND hPage = CurrentPage(hDlg);
        // A nonzero result in DWLP_MSGRESULT makes the tab control stay on its tab; the page has
        // shown its message by then and is still visible.
        if (AskPage(hPage, UM_PAGE_VALIDATE) != 0)
            return Answer(hDlg, 1);
        if (hPage)
            ShowWindow(hPage, SW_HIDE);
        return Answer(hDlg, 0);
    }
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        if (HWND hPage = CurrentPage(hDlg)) {
            // Refreshed while still hidden, with lParam 0 so that the lists are rebuilt. This also
            // brings in an option changed while the other page was in front.
            SendMessageW(hPage, UM_PAGE_REFRESH, 0, 0);
            ShowWindow(hPage, SW_SHOW);
            SetWindowPos(hPage, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        SetFocus(GetDlgItem(hDlg, kTab));
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Deciphers a stored password into pszOut, which must have room for cbField characters. With a bad
// argument or no memory it returns without touching pszOut, so the caller has to clear that buffer
// beforehand.
void Cp_DecryptPassword(HANDLE hPrinter, const BYTE* pStored, INT nStoredLen, INT cbField, LPWSTR pszOut) {
    if (!pStored || !pszOut || cbField <= 0)
        return;
    // Deciphering works in place, so it gets a copy of the stored bytes. The buffer is zeroed and
    // one byte longer than the field, which leaves a terminator after a full field.
    std::unique_ptr<CHAR[]> pWork(new (std::nothrow) CHAR[cbField + 1]());
    std::unique_ptr<WCHAR[]> pWide(new (std::nothrow) WCHAR[cbField]());
    if (!pWork || !pWide)
        return;
    memcpy(pWork.get(), pStored, static_cast<size_t>(cbField));
    // A stored length beyond the field deciphers nothing.
    const INT nLen = nStoredLen > cbField || nStoredLen < 0 ? 0 : nStoredLen;
    const INT n = nLen > 0 ? UiCrypt_DecryptPassword(hPrinter, pWork.get(), nLen, cbField) : 0;
    INT cb = 0;
    // Counts the characters up to the first null, the deciphered length or cbField - 1, whichever
    // comes first. For a field of 73 that is at most 72, which leaves the last wide character as
    // the terminator.
    while (n > 0 && cb < n && cb < cbField - 1 && pWork[cb] != 0)
        cb++;
    if (cb > 0)
        MultiByteToWideChar(1252, 0, pWork.get(), cb, pWide.get(), cbField - 1);
    // The whole buffer is copied, so the part after the text is filled with zeros; with nothing
    // deciphered the result is an empty string.
    memcpy(pszOut, pWide.get(), static_cast<size_t>(cbField) * sizeof(WCHAR));
    SecureZeroMemory(pWork.get(), static_cast<size_t>(cbField) + 1);
    SecureZeroMemory(pWide.get(), static_cast<size_t>(cbField) * sizeof(WCHAR));
}

INT_PTR DlgBox_CopyProtect2Edit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kHost, Cp_EditTabDlgProc, reinterpret_cast<LPARAM>(pSheet));
}

// Procedure of the host dialog. The hook may take a message before anything else sees it; the host
// then deals with the option, the password, the tabs and closing, while the pages handle their own
// controls.
INT_PTR CALLBACK Cp_EditTabDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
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
            return HostOk(hDlg);
        case IDCANCEL:
            return Cp_CancelDialog(hDlg, Sheet(hDlg));
        // 9 is the standard IDHELP button id.
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, 4701);
            return TRUE;
        case MAKEWPARAM(kOption, CBN_SELENDOK):
            HostOptionChange(hDlg);
            return TRUE;
        // EN_UPDATE comes before the edit redraws its changed text, so characters that are not
        // allowed can be filtered out before they appear.
        case MAKEWPARAM(kPassword, EN_UPDATE):
            UiEditFilterChars(hDlg, Sheet(hDlg), kPassword, 0, 0, 0, 8);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY:
        return HostNotify(hDlg, reinterpret_cast<const NMHDR*>(lParam));
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pm || pm->CtlID != static_cast<UINT>(kOption))
            return FALSE;
        pm->itemHeight = 32;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        if (pd->CtlID == static_cast<UINT>(kOption)) {
            Cp_DrawOptionComboItem(hDlg, pd);
            return TRUE;
        }
        if (pd->CtlID == 3176 || pd->CtlID == 3179) {
            ReqDrawStopInfoIconExp(hDlg, static_cast<INT>(pd->CtlID), pd);
            return TRUE;
        }
        return Dlg_DrawHintItem(hDlg, wParam, pd);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHostHelp);
    case WM_DESTROY:
        // The loop takes the handles by reference so that it can clear them, after which
        // CurrentPage returns null instead of a destroyed window.
        for (HWND& hPage : s_tabbed.hPages) {
            if (hPage && IsWindow(hPage))
                DestroyWindow(hPage);
            hPage = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
