// The Layout page: initialisation, activation, leaving with the chapter check and the derived fields, the
// enable rules, the Default button, help and the clipping self-test, the owner-drawn lists, and the
// fill, show, read and change steps of its pages-per-sheet, combination, page-option, two-sided and binding
// controls.
#include "layoutpage.h"
#include "finishpage.h"

#include <commctrl.h>
#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <sheetmodel.h>

#include <stddef.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "../constraints/cstentry.h"
#include "../constraints/cstitems.h"
#include "../devmode/devmode.h"
#include "../framework/uicliptest.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "bindmargin.h"
#include "coverpage.h"
#include "layoutdlgs.h"
#include "pagelist.h"
#include "pagepattern.h"
#include "pagerefresh.h"

namespace {

constexpr INT kPage = LAYOUT_PAGE_ID;
constexpr UINT kChapterChars = 512; // szChapterPage with its terminator

// The page's tooltip window: one per process, the page initialised last wins.
HWND s_hToolWnd = nullptr;

// Disabled, in this order, while the sheet may not change the document settings.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230,
                       1049, 1046, 1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032};

// Optional controls hidden when the model does not offer them, in this order (1204 takes 3145 with it).
const INT kOptionalFirst[] = {1290, 2279, 2210, 1296, 1031, 1294, 1147, 1035, 2211,
                              1230, 2209, 1128, 1288, 1052, 2224, 1291, 1212, 2212};
// InitDialog handles these after 1204 and its companion 3145, which it treats on their own between
// the two lists.
const INT kOptionalLast[] = {2306, 2307};

// Owner-drawn ids that DrawItem hands to ReqDrawStopInfoIcon before it looks at its own controls;
// an id added here therefore no longer reaches the switch in DrawItem.
const INT kStopIcons[] = {1112, 1113, 1125, 2209, 2210, 2211, 2212, 2223, 2224, 2279, 3145};

// Pairs of control id and help context id in the form WinHelp takes for WM_HELP and context menus.
// A context of (DWORD)-1 means that no help is shown for the control, and the pair 0, 0 must stay
// last because it ends the table.
const DWORD kHelp[] = {
    1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1069, (DWORD)-1, 1135, (DWORD)-1, 1074, (DWORD)-1,
    1015, (DWORD)-1, 1016, (DWORD)-1, 1131, 9570,      1132, 9570,      1133, 9580,      1134, 9590,
    1112, 2010,      1296, 2010,      1031, 2010,      1779, 2025,      1025, 2020,      1124, 2030,
    1125, 2030,      1289, 2040,      1290, 2050,      2279, 2050,      2211, 2500,      1294, 2500,
    1147, 2500,      1035, 2500,      1065, 2060,      1113, 2060,      1286, 2060,      1230, 2555,
    1128, 2510,      1049, 2520,      1046, 2520,      2223, 2520,      1288, 2530,      2224, 2530,
    1052, 2532,      2212, 2540,      1291, 2540,      1212, 2542,      1204, 2550,      2306, 12350,
    2307, 12360,     1201, 9520,      1130, 11000,     1032, 9510,      0,    0};

typedef INT (*PFN_FIX)(LPCPROPSHEETPAGEW);
// SetActive runs these in this order between two constraint passes. A nonzero result from one of
// them makes it mark the page changed and the EasySet untitled, so a fix must return nonzero when
// it altered a setting.
const PFN_FIX kActivationFixes[] = {FixPosterNoEmf,   FixBookletNoEmf,    FixBindingEdgeCtx,
                                    FixPageLayoutCtx, FixBookletOrderCtx, FixLayoutModeCtx};

// The private settings the page works on, or null without a sheet. The pointer leads to the
// working copy itself, so writing through it changes the setting at once; callers test it for null
// before they use it.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE& F() {
    return GetCmnDcFeatures();
}

bool Checked(HWND hPage, INT nId) {
    return IsDlgButtonChecked(hPage, nId) != BST_UNCHECKED;
}

// A missing field or control leaves the setting as it is and still counts as success, because a
// FALSE from a read step keeps the user on the page when KillActive runs it.
BOOL ReadCheck(HWND hPage, INT nId, BYTE* pField) {
    if (pField && DlgHasItem(hPage, nId))
        *pField = Checked(hPage, nId) ? 1 : 0;
    return TRUE;
}

// The values 7, 8 and 9 of nNup are the poster kinds; 1 to 5 are the ordinary pages-per-sheet
// kinds, as NupStringId and SetDerivedFields treat them.
bool IsPoster(INT nNup) {
    return nNup == 7 || nNup == 8 || nNup == 9;
}

// Two values of nDuplex are booklets, 3 and 4. Null settings give false, so DriverBooklet and its
// callers may pass on an unchecked pointer.
bool IsBooklet(const OEMDEV* p) {
    return p && (p->nDuplex == 3 || p->nDuplex == 4);
}

// Booklet printing composed by the driver.
bool DriverBooklet(const OEMDEV* p) {
    return IsBooklet(p) && F().fgBookletPrint != 0;
}

// The selected item's data of a list, 0 without a selection.
LPARAM SelectedData(HWND hPage, INT nId) {
    const LRESULT nSel = DlgGetComboSel(hPage, nId);
    if (nSel == CB_ERR)
        return 0;
    const LRESULT n = DlgGetComboItemData(hPage, nId, static_cast<INT>(nSel));
    // A failed read is turned into 0 as well: callers test only for 0 before they use the value as
    // a record's address, and CB_ERR would pass that test.
    return n == CB_ERR ? 0 : static_cast<LPARAM>(n);
}

// A list item with its record as item data and 32 pixels high.
void AddItem(HWND hPage, INT nId, LPCWSTR pszText, const void* pRecord) {
    const LRESULT n = DlgAddComboString(hPage, nId, 0, pszText);
    if (n == CB_ERR || n == CB_ERRSPACE)
        return;
    // The list keeps the record's address, not a copy, so the record must outlive the item. That
    // is why the fill steps pass entries of the option tables and use their local buffers for the
    // text only.
    DlgSetComboItemData(hPage, nId, static_cast<INT>(n), reinterpret_cast<LPARAM>(pRecord));
    SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(n), 32);
}

void ResetList(HWND hPage, INT nId) {
    DlgResetCombo(hPage, nId);
    // Index -1 addresses the closed selection field of the combo box; the rows of the drop-down
    // list get their height one by one in AddItem.
    SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
}

// The item whose value equals nValue selected, else no selection; the index or CB_ERR.
LRESULT SelectByValue(HWND hPage, INT nId, LONG (*pfnValue)(LPARAM), LONG nValue) {
    const LRESULT nCount = DlgGetComboCount(hPage, nId);
    for (LRESULT i = 0; i < nCount && nCount != CB_ERR; i++) {
        const LRESULT d = DlgGetComboItemData(hPage, nId, static_cast<INT>(i));
        // Items without a record are passed over, so pfnValue is not called with a null address.
        // If two items carry the same value the first one is selected.
        if (d != CB_ERR && d != 0 && pfnValue(static_cast<LPARAM>(d)) == nValue) {
            DlgSetComboSel(hPage, nId, static_cast<INT>(i));
            return i;
        }
    }
    // Clearing the selection keeps the list from showing a choice that differs from the stored
    // setting. Layout_ShowBindingEdge relies on the CB_ERR result to adopt another edge.
    DlgSetComboSel(hPage, nId, -1);
    return CB_ERR;
}

// Values of the item records (the N-up records are byte-packed: fields are copied out).
LONG NupValue(LPARAM d) {
    LONG n = 0;
    memcpy(&n, reinterpret_cast<const BYTE*>(d) + offsetof(NUPITEM, nId), sizeof(n));
    return n;
}
WORD NupStringId(const BYTE* pItem) {
    // The 146-byte record ends with the text; the string id of the host's N-up item follows the key's value.
    static const struct {
        LONG nValue;
        WORD wString;
    } kIds[] = {{1, 64866}, {2, 64867}, {3, 64868}, {4, 64869}, {5, 64870}};
    LONG n = 0;
    memcpy(&n, pItem + offsetof(NUPITEM, nId), sizeof(n));
    for (const auto& k : kIds)
        if (k.nValue == n)
            return k.wString;
    // A poster or an unknown value has no string of its own; SyncHostNup takes the 0 as the sign
    // to select 64865.
    return 0;
}
// The cast relies on the head being the first member of the option records, since
// FillCombinationList and FillDuplexList store the address of the whole record. The caller must
// have ruled out 0.
LONG OptionValue(LPARAM d) {
    return reinterpret_cast<const CMNDCITEMHEAD*>(d)->nId;
}
// For the records of the binding-edge list, which are laid out differently from those read by
// OptionValue. Using the wrong reader for a list would read some other bytes as its value.
LONG OptListValue(LPARAM d) {
    LONG n = 0;
    memcpy(&n, reinterpret_cast<const BYTE*>(d) + offsetof(OPTLISTITEM, nId), sizeof(n));
    return n;
}

// ---- Pages per sheet, combination, page options
// ------------------------------------------------------------

void FillNupList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1025))
        return;
    ResetList(hPage, 1025);
    PNUPITEM pItems = GetNupItemTable(pSheet, FALSE);
    // The table ends at the first entry with an empty key; a null table simply leaves the list
    // empty.
    for (PNUPITEM p = pItems; p && p->szKey[0] != 0; p++) {
        const LONG n = NupValue(reinterpret_cast<LPARAM>(p));
        // Poster kinds are left out when the model has no poster feature. List positions then
        // differ from table positions, so the selection is always found by value through NupValue.
        if (IsPoster(n) && F().fgPoster == 0)
            continue;
        WCHAR szText[49];
        memcpy(szText, p->szText, sizeof(szText));
        szText[48] = 0;
        AddItem(hPage, 1025, szText, p);
    }
}

void FillCombinationList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1031))
        return;
    // Emptied before the checks below, so that a missing description leaves an empty list instead
    // of the choices of an earlier fill.
    ResetList(hPage, 1031);
    const CMNDCDATA* pCmn = GetCmnDcData();
    POEMDEV p = Dev(pSheet);
    if (!pCmn || !p || !pCmn->pCombination)
        return;
    const bool bPortrait = GetSheetOrientation(pCmn, p->nOrientation, p) == 1;
    const LPCSTR apszPortrait[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_U", "TwoRepeatR_D"};
    const LPCSTR apszLandscape[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_L", "TwoRepeatR_R"};
    // The two sets share their first two keys and differ in the last two, so a setting that turns
    // the sheet changes what may be offered. After such a change FillAndShowCombination is needed;
    // ShowCombination alone would select in a list made for the other orientation.
    const LPCSTR* apszAllowed = bPortrait ? apszPortrait : apszLandscape;
    for (PCMNDCCMDOPTION o = pCmn->pCombination; o->head.szKey[0] != 0; o++) {
        bool bAllowed = false;
        // The comparison is bounded by the key field's length, as a key that fills its field need
        // not have a terminator.
        for (int i = 0; i < 4; i++)
            bAllowed = bAllowed || strncmp(o->head.szKey, apszAllowed[i], CMNDC_KEY_CHARS) == 0;
        if (bAllowed) {
            WCHAR szText[33];
            memcpy(szText, o->szDispName, sizeof(o->szDispName));
            szText[32] = 0;
            // The description's order is kept and the entries that do not fit are skipped, so an
            // item's index says nothing about nLayoutMode; the value is read from the record.
            AddItem(hPage, 1031, szText, o);
        }
    }
}

void ShowNupCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1779, p->bNup);
}
void ShowNup(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet); p && DlgHasItem(hPage, 1025))
        SelectByValue(hPage, 1025, NupValue, p->nNup);
}
void ShowCombinationCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1296, p->bLayout);
}
void ShowCombination(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet); p && DlgHasItem(hPage, 1031))
        SelectByValue(hPage, 1031, OptionValue, p->nLayoutMode);
}
void ShowRotate180(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1289, p->bRotate180);
}
void ShowSaveBlankPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1290, p->bStopBlankPaper);
}
void ShowChapter(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1294, p->bChapterMode);
}
void ShowChapterPages(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1147))
        return;
    // A stored list without its terminator is shown up to the end of its field.
    WCHAR szText[kChapterChars + 1];
    memcpy(szText, p->szChapterPage, sizeof(p->szChapterPage));
    szText[kChapterChars] = 0;
    SetDlgItemTextW(hPage, 1147, szText);
}

// The host's N-up item follows the page: the item's string id, or 64865 (one page) when off or a poster;
// on NT 4 the item named by string 464 of the image library takes 1 to 5, or 0.
void SyncHostNup(LPCPROPSHEETPAGEW pSheet, const BYTE* pItem) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    LONG nValue = 0;
    if (pItem)
        memcpy(&nValue, pItem + offsetof(NUPITEM, nId), sizeof(nValue));
    const bool bPages = p->bNup && pItem && !IsPoster(nValue);
    const WORD wString = bPages ? NupStringId(pItem) : 0;
    // The id travels in the pointer argument itself, in the manner of MAKEINTRESOURCE, and is not
    // the address of a text. With bNup on, value 3 passes 64868; poster value 8, or any value with
    // bNup off, passes 64865.
    UiSetOptItemSelByData(
        pSheet, DMPUB_NUP,
        reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(bPages && wString ? wString : 64865)));
    if (UiGetOsVersionClass() == 0) {
        WCHAR szName[64] = {};
        if (LoadStringW(GetImgResInst(), 464, szName, 64) > 0)
            UiSetOptItemSelByName(pSheet, szName, bPages && nValue >= 1 && nValue <= 5 ? nValue : 0);
    }
}

BOOL ReadNupCheckEx(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bUpdateHost) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1779))
        return TRUE;
    p->bNup = Checked(hPage, 1779) ? 1 : 0;
    // ReadNupCheck, the reader in kChanges, asks for the host's item to follow; ReadNupCheckQuiet,
    // which KillActive uses, stores the check alone. The list may have no selection here, and
    // SyncHostNup then receives a null record and selects 64865.
    if (bUpdateHost)
        SyncHostNup(pSheet, reinterpret_cast<const BYTE*>(SelectedData(hPage, 1025)));
    return TRUE;
}
BOOL ReadNupCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return ReadNupCheckEx(hPage, pSheet, TRUE);
}
BOOL ReadNupCheckQuiet(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return ReadNupCheckEx(hPage, pSheet, FALSE);
}

BOOL ReadNup(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1025))
        return TRUE;
    const BYTE* pItem = reinterpret_cast<const BYTE*>(SelectedData(hPage, 1025));
    // No selection means there is no value to store. The FALSE makes KillActive put the focus on
    // the list and refuse to leave the page.
    if (!pItem)
        return FALSE;
    const LONG n = NupValue(reinterpret_cast<LPARAM>(pItem));
    // The kind is stored before the next two calls because both work from the private settings:
    // GetPosterTiles is given the whole structure and SyncHostNup reads bNup from it.
    p->nNup = static_cast<BYTE>(n);
    p->byPosterPages = static_cast<BYTE>(GetPosterTiles(p));
    SyncHostNup(pSheet, pItem);
    return TRUE;
}

// Recomputes the fitted scale after a setting that can change the fit has been stored. It does
// nothing unless automatic scaling is on, so a scale the user has set stays.
void RefitZoom(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !p->bScaleAuto)
        return;
    const INT n = UiCalcFitZoom(pSheet, p, nullptr);
    // nScale is a 16-bit signed field: 40000 would be stored as -25536. A failed or oversized
    // result therefore leaves the previous scale in place.
    if (n > 0 && n <= 0x7FFF)
        p->nScale = static_cast<SHORT>(n);
}

BOOL ReadCombinationCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1296))
        return TRUE;
    p->bLayout = Checked(hPage, 1296) ? 1 : 0;
    // The check is stored first, because the new scale is calculated from the settings in p.
    RefitZoom(pSheet);
    return TRUE;
}

BOOL ReadCombination(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1031))
        return TRUE;
    const LPARAM d = SelectedData(hPage, 1031);
    // As in ReadNup, an empty selection is a failed read. KillActive does not get this far with a
    // disabled or empty list, since ReadableList filters those out.
    if (!d)
        return FALSE;
    p->nLayoutMode = static_cast<BYTE>(OptionValue(d));
    return TRUE;
}

BOOL ReadRotate180(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1289, p ? &p->bRotate180 : nullptr);
}
BOOL ReadSaveBlankPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1290, p ? &p->bStopBlankPaper : nullptr);
}
BOOL ReadChapter(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1294, p ? &p->bChapterMode : nullptr);
}
BOOL ReadChapterPages(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1147))
        return TRUE;
    // The buffer is zeroed and copied as a whole, so the stored field holds zeros behind the text
    // and no remains of an earlier, longer list. At most 511 characters are taken, which leaves
    // room for the terminator.
    WCHAR szText[kChapterChars] = {};
    GetDlgItemTextW(hPage, 1147, szText, kChapterChars);
    memcpy(p->szChapterPage, szText, sizeof(p->szChapterPage));
    return TRUE;
}

// ---- Two-sided printing and binding
// ------------------------------------------------------------------------

void FillDuplexList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1286))
        return;
    ResetList(hPage, 1286);
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn || !pCmn->pDoubleSides)
        return;
    // True on NT 4 when the sheet is not the core sheet. The same version class 0 selects the NT 4
    // branch in SyncHostNup.
    const bool bNt4Plugin = !UiIsCoreSheet(pSheet) && UiGetOsVersionClass() == 0;
    for (PCMNDCOPTION o = pCmn->pDoubleSides; o->head.szKey[0] != 0; o++) {
        CHAR szKey[CMNDC_KEY_CHARS + 1] = {};
        memcpy(szKey, o->head.szKey, CMNDC_KEY_CHARS);
        // Only an entry whose whole key is Booklet, in upper or lower case, is dropped; a longer
        // key that merely begins with that word stays in the list.
        if (bNt4Plugin && lstrcmpiA(szKey, "Booklet") == 0)
            continue;
        WCHAR szText[49];
        memcpy(szText, o->szDispName, sizeof(o->szDispName));
        szText[48] = 0;
        AddItem(hPage, 1286, szText, o);
    }
}

// The binding-edge records of the list (start-up lists of 144-byte items), or the printer-style table.
void FillBindingEdgeList(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!DlgHasItem(hPage, 1046))
        return;
    POPTLISTITEM pTable = nullptr;
    const bool b4Bind = F().fgBindingEdge != 0;
    if (b4Bind) {
        // Anything other than 0 or 1 leaves pTable null, and the list then ends up empty and
        // disabled below.
        const INT n = IsLandscapeSheetCtx(pSheet);
        if (n == 0)
            pTable = GetStartupOptionList144("BindingEdge_PRN_Portrait", 0);
        else if (n == 1)
            pTable = GetStartupOptionList144("BindingEdge_PRN_Landscape", 0);
    } else {
        pTable = GetStartupOptionList144("BindingEdge_MFP", 0);
    }
    ResetList(hPage, 1046);
    // The list has already been reset, so without a table it is shown empty and disabled.
    // ReadableList then keeps KillActive from demanding a selection from it.
    if (!pTable) {
        DlgEnableVisibleItem(hPage, 1046, FALSE);
        return;
    }
    DlgEnableVisibleItem(hPage, 1046, TRUE);
    if (b4Bind) {
        for (POPTLISTITEM p = pTable; p->szKey[0] != 0; p++) {
            WCHAR szText[49];
            memcpy(szText, p->szText, sizeof(p->szText));
            szText[48] = 0;
            AddItem(hPage, 1046, szText, p);
        }
        return;
    }
    // The printer style: the description's BindingEdge_MFP entries, in its order, with their texts.
    const CMNDCDATA* pCmn = GetCmnDcData();
    for (PCMNDCOPTION o = pCmn ? pCmn->pBindingEdgeMFP : nullptr; o && o->head.szKey[0] != 0; o++) {
        CHAR szKey[CMNDC_KEY_CHARS + 1] = {};
        memcpy(szKey, o->head.szKey, CMNDC_KEY_CHARS);
        for (POPTLISTITEM p = pTable; p->szKey[0] != 0; p++) {
            // Both keys are copied into zeroed buffers one byte longer than their fields, because
            // lstrcmpiA needs a terminator that the fields need not have.
            CHAR szItemKey[sizeof(p->szKey) + 1] = {};
            memcpy(szItemKey, p->szKey, sizeof(p->szKey));
            if (lstrcmpiA(szItemKey, szKey) != 0)
                continue;
            // The start-up table's own record is rewritten with the description's text, not just
            // the list's copy. The change stays in the table for whoever reads it next, and this
            // loop must not run over a table that has to keep its texts.
            memset(p->szText, 0, sizeof(p->szText));
            size_t n = 0;
            // At most 47 characters are taken, so the field zeroed above keeps a terminator after
            // the text.
            while (n < 47 && n < 48 && o->szDispName[n] != 0)
                n++;
            memcpy(p->szText, o->szDispName, n * sizeof(WCHAR));
            WCHAR szText[49];
            memcpy(szText, p->szText, sizeof(p->szText));
            szText[48] = 0;
            AddItem(hPage, 1046, szText, p);
            // One item for each description entry: the first table record with the key is used,
            // and an entry without a record is left out.
            break;
        }
    }
}

void ShowDuplex(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet); p && DlgHasItem(hPage, 1286))
        SelectByValue(hPage, 1286, OptionValue, p->nDuplex);
}
void ShowAdhesiveBind(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1230, p->bMusenToji);
}
void ShowBindingMargin(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1288, p->bBinding);
}
void ShowImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1291, p->bImgShift);
}
void ShowTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 2306, p->bTABImageShift);
}

BOOL ReadDuplex(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1286))
        return TRUE;
    const LPARAM d = SelectedData(hPage, 1286);
    if (!d)
        return FALSE;
    // Stored before the vertical and horizontal tests below, which are passed the private settings
    // and must see the new choice.
    p->nDuplex = static_cast<BYTE>(OptionValue(d));
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    // In Excel with its job control on, only the private setting changes; the host's duplex item
    // and the public devmode keep what they have.
    const bool bExcelKeeps = Cst_IsExcelHost() && SheetWork_GetExcelJobCtrl(pWork) != 0;
    if (!bExcelKeeps) {
        const CMNDCDATA* pCmn = GetCmnDcData();
        WCHAR szKey[64] = {};
        INT nPublic = 0;
        // nPublic takes the values of dmDuplex: 1 is DMDUP_SIMPLEX, 2 DMDUP_VERTICAL and 3
        // DMDUP_HORIZONTAL. The host's item needs the matching key text, so key and number have to
        // be chosen together in each branch. Booklets are reported as the two-sided kind they turn
        // like.
        if (p->nDuplex == 1) {
            UiLoadDuplexKeyNone(pSheet, szKey, 64);
            nPublic = 1;
        } else if (IsDuplexVertical(pCmn, p->nOrientation, p) ||
                   IsBookletVertical(pCmn, p->nOrientation, p)) {
            UiLoadDuplexKeyNoTumble(pSheet, szKey, 64);
            nPublic = 2;
        } else if (IsDuplexHorizontal(pCmn, p->nOrientation, p) ||
                   IsBookletHorizontal(pCmn, p->nOrientation, p)) {
            UiLoadDuplexKeyTumble(pSheet, szKey, 64);
            nPublic = 3;
        }
        UiSetOptItemSelByData(pSheet, DMPUB_DUPLEX, szKey);
        // nPublic is still 0 when no branch applied, and dmDuplex is then left alone, as 0 is not
        // one of its values.
        if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet); pPub && nPublic != 0)
            pPub->dmDuplex = static_cast<short>(nPublic);
    }
    // Done in both cases, since the fitted scale depends on the private settings and not on what
    // the host was told.
    RefitZoom(pSheet);
    return TRUE;
}

BOOL ReadAdhesiveBind(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1230))
        return TRUE;
    p->bMusenToji = Checked(hPage, 1230) ? 1 : 0;
    // Adhesive binding takes part in the fit as well, so an automatic scale is calculated again
    // once the check is stored.
    RefitZoom(pSheet);
    return TRUE;
}

BOOL ReadBindingEdge(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1046))
        return TRUE;
    const LPARAM d = SelectedData(hPage, 1046);
    // In a booklet nBinding keeps its value and the read succeeds, so a list without a choice does
    // not hold the user on the page. Elsewhere an empty selection is a failed read.
    if (!d)
        return IsBooklet(p) ? TRUE : FALSE;
    p->nBinding = static_cast<BYTE>(OptListValue(d));
    return TRUE;
}

BOOL ReadBindingMargin(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1288, p ? &p->bBinding : nullptr);
}
BOOL ReadImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1291, p ? &p->bImgShift : nullptr);
}
BOOL ReadTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 2306, p ? &p->bTABImageShift : nullptr);
}

// ---- Refresh steps
// -----------------------------------------------------------------------------------------

void FillAndShowCombination(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillCombinationList(hPage, pSheet);
    ShowCombination(hPage, pSheet);
}
// Refills the list before selecting in it. The selection step can change nBinding when the new
// list lacks the stored edge, so callers must reckon with a changed setting and not only with a
// changed display.
void FillAndShowBindingEdge(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillBindingEdgeList(hPage, pSheet);
    Layout_ShowBindingEdge(hPage, pSheet);
}

// The limit allows five characters for each page number, room for four digits and a separator. A
// count of 99 gives 495, still below the 511 characters that ReadChapterPages can take; 32 gives
// 160 and so keeps the basic limit, while 33 raises it to 165. A count outside 31 to 99 also
// leaves 160.
void LimitChapterEdit(HWND hPage) {
    const INT nMaxCnt = F().nChapterMaxCnt;
    INT nLimit = 160;
    if (nMaxCnt >= 31 && nMaxCnt <= 99 && 5 * nMaxCnt > 160)
        nLimit = 5 * nMaxCnt;
    DlgLimitText(hPage, 1147, nLimit);
}

bool ChapterRefreshSuppressed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    PMYTABSTATE s = MyTabGetRecord(hPage, pSheet);
    // While the flag is set, FillAndShowAll leaves the chapter edit alone. Typed text reaches the
    // settings only when the page is left, so showing the stored list in between would wipe out
    // what the user is writing.
    return s && (s->dwFlags & MYTAB_FLAG_CMDREFRESH) != 0;
}

// Fills the lists first and then shows the settings, because each show step selects among the
// items its fill step added. SetActive calls it after the settings have been corrected;
// FillDuplexList and FillBindingEdgeList must not move behind their show steps.
void FillAndShowAll(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillNupList(hPage, pSheet);
    FillCombinationList(hPage, pSheet);
    FillDuplexList(hPage, pSheet);
    FillBindingEdgeList(hPage, pSheet);
    LimitChapterEdit(hPage);
    ShowNupCheck(hPage, pSheet);
    ShowNup(hPage, pSheet);
    ShowCombinationCheck(hPage, pSheet);
    ShowCombination(hPage, pSheet);
    ShowDuplex(hPage, pSheet);
    ShowAdhesiveBind(hPage, pSheet);
    Layout_ShowBindingEdge(hPage, pSheet);
    ShowBindingMargin(hPage, pSheet);
    ShowRotate180(hPage, pSheet);
    ShowSaveBlankPaper(hPage, pSheet);
    ShowImageShift(hPage, pSheet);
    ShowChapter(hPage, pSheet);
    if (!ChapterRefreshSuppressed(hPage, pSheet))
        ShowChapterPages(hPage, pSheet);
    ShowTabImageShift(hPage, pSheet);
}

// Must come after any step that enables controls, since it only ever disables.
// Layout_UpdateEnableState therefore ends with it, and Notify repeats it for the codes it does not
// handle itself.
void DisableLocked(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hPage, nId, FALSE);
}

// ---- Messages
// ----------------------------------------------------------------------------------------------

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    // Later messages do not carry the page's structure, so its address is kept in the dialog's own
    // slot, as is usual for property pages.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTableById(kPage));
    MyTabStoreCtrlRects(hPage, pSheet, kPage);
    // Skipped while MyTabIsActive reports true; s_hToolWnd then keeps the window it already had.
    if (!MyTabIsActive(pSheet)) {
        s_hToolWnd = CreateToolWnd(hPage);
        StoreStopIconRect(hPage, UiGetStopIconTable());
    }
    DispHintControl(hPage, pSheet, kPage);
    // Hiding alone is not enough: a hidden control that is still enabled can answer its access
    // key, so it is disabled too.
    auto hideUnoffered = [&](INT nId) {
        if (!UiIsCtrlAvailable(pSheet, nId)) {
            DlgShowItem(hPage, nId, FALSE);
            if (HWND h = GetDlgItem(hPage, nId))
                EnableWindow(h, FALSE);
        }
    };
    for (INT nId : kOptionalFirst)
        hideUnoffered(nId);
    if (!UiIsCtrlAvailable(pSheet, 1204)) {
        for (INT nId : {1204, 3145}) {
            DlgShowItem(hPage, nId, FALSE);
            if (HWND h = GetDlgItem(hPage, nId))
                EnableWindow(h, FALSE);
        }
    }
    for (INT nId : kOptionalLast)
        hideUnoffered(nId);
    DisableLocked(hPage, pSheet);
    // FALSE tells the dialog manager not to place the focus itself; SetActive moves it to the
    // sheet's tab control.
    return FALSE;
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hPage);
    // Posted and not sent, so that the focus moves after the sheet has finished switching pages
    // and is not taken away again. TRUE as lParam says that wParam is a window handle and not a
    // direction.
    if (HWND hTab = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)))
        PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTab), TRUE);
    if (MyTabIsEnabled(hPage)) {
        // This branch leaves constraints and refresh to MyTabRefreshPage; the steps in the other
        // branch are not run in addition.
        MyTabRefreshPage(hPage, pSheet, kPage, 0, 1, 63);
    } else {
        // The constraints run once before the fixes and once after them, because a fix may change
        // a setting that the first pass has already judged.
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        for (PFN_FIX fix : kActivationFixes)
            if (fix(pSheet)) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, Dev(pSheet));
            }
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
    }
    // The controls are filled only now, so that they show the corrected settings, and the enable
    // rules come last because they depend on those same values.
    FillAndShowAll(hPage, pSheet);
    Layout_UpdateEnableState(hPage, pSheet);
    return FALSE;
}

// The derived fields of the printing path, set when the page is left.
void SetDerivedFields(POEMDEV p) {
    // Every field starts from its neutral value, so nothing from an earlier visit to the page
    // survives when the conditions below no longer hold.
    p->bNupBorder = 0;
    p->byNupPages = 1;
    p->byBookletOrder = 1;
    p->bPosterBorder = 0;
    if (p->bNup && p->nNup >= 1 && p->nNup <= 5)
        p->bNupBorder = p->bNupBorder_ui ? 1 : 0;
    const INT nOs = UiGetOsVersionClass();
    // Version classes 0 and -1 stop here: apart from the border of the ordinary kinds, they keep
    // the neutral values set above.
    if (nOs == 0 || nOs == -1)
        return;
    if (DriverBooklet(p)) {
        p->byNupPages = 0;
        p->byBookletOrder = p->nBookletOrder;
        p->bNupBorder = p->bBookletBorder ? 1 : 0;
    } else {
        p->byNupPages = 1;
        p->byBookletOrder = 1;
    }
    // Has to follow the booklet step because it overwrites bNupBorder. With bNup on, nNup 8 and
    // nPosterMarginLine 1 the result is bPosterBorder 1 and bNupBorder 2, whatever the booklet
    // step chose; without the margin line both are 0.
    if (p->bNup && IsPoster(p->nNup)) {
        p->bPosterBorder = p->nPosterMarginLine ? 1 : 0;
        p->bNupBorder = p->nPosterMarginLine ? 2 : 0;
    }
}

// A list the user cannot choose from (the model does not offer it, it is disabled, or it offers nothing) is
// not read when leaving, so that it never keeps the user on the page.
bool ReadableList(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    if (!DlgHasItem(hPage, nId))
        return false;
    if (!UiIsCtrlAvailable(pSheet, nId) || !IsWindowEnabled(GetDlgItem(hPage, nId)))
        return false;
    const LRESULT n = DlgGetComboCount(hPage, nId);
    return n != CB_ERR && n > 0;
}

// Reads the controls into the settings, checks the chapter list and sets the derived fields. The
// first step that fails ends it at once, with the steps before it already stored.
INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    struct Step {
        INT nId;
        BOOL (*pfnRead)(HWND, LPCPROPSHEETPAGEW);
        bool bList;
    };
    // The order counts: each check comes before the list that belongs to it, and the two-sided
    // choice before the binding edge, whose reader asks whether the settings are a booklet.
    const Step steps[] = {
        {1779, ReadNupCheckQuiet, false}, {1025, ReadNup, true},        {1296, ReadCombinationCheck, false},
        {1031, ReadCombination, true},    {1286, ReadDuplex, true},     {1046, ReadBindingEdge, true},
        {1288, ReadBindingMargin, false}, {1289, ReadRotate180, false}, {1290, ReadSaveBlankPaper, false},
        {1294, ReadChapter, false},       {1291, ReadImageShift, false}};
    for (const Step& s : steps) {
        // A list must be open to choice before it is read, whereas a check needs only to be
        // offered by the model and is read even while it is disabled.
        if (s.bList && !ReadableList(hPage, pSheet, s.nId))
            continue;
        if (!s.bList && !UiIsCtrlAvailable(pSheet, s.nId))
            continue;
        if (s.pfnRead(hPage, pSheet))
            continue;
        DlgSetFocusItem(hPage, s.nId);
        // For PSN_KILLACTIVE the sheet reads its answer from DWLP_MSGRESULT: TRUE there refuses to
        // leave the page. The returned TRUE merely says that the message was handled, so both are
        // needed.
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (!Layout_CheckChapterPages(hPage, pSheet)) {
        DlgSetFocusItem(hPage, 1147);
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    // Runs only after the check has passed, because Layout_CheckChapterPages writes the normalised
    // list back into the edit and that is the text to be stored.
    ReadChapterPages(hPage, pSheet);
    // Last, as the derived fields are computed from the values the steps above have just stored.
    SetDerivedFields(p);
    return FALSE;
}

INT_PTR Apply(LPCPROPSHEETPAGEW pSheet) {
    UiCallOemCallback(pSheet, 6);
    return FALSE;
}

// The label-clipping self-test of the page.
void ClipTest(HWND hPage, DWORD dwMode) {
    ClipTest_Banner(u"Layout Tab", TRUE);
    const INT nUnits = static_cast<INT>(LOWORD(GetDialogBaseUnits()));
    // The low word is the horizontal dialog base unit, and both widths grow with the system font.
    // A unit of 8 gives 42 for the EasySet list and 40 for the others; a unit of 7 is first
    // rounded down to 6 for the EasySet list and gives 40, against 39.
    const INT nEasySet = (nUnits & ~1) + 34, nCombo = nUnits + 32;
    ClipTest_CheckCtrl(hPage, 1131, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1132, u"EasySet Combo", nEasySet, dwMode);
    for (INT nId : {1133, 1134})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1779, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1025, u"Nup Combo", nCombo, dwMode);
    ClipTest_CheckCtrl(hPage, 1124, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1296, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1031, u"Combination Combo", nCombo, dwMode);
    for (INT nId : {1289, 1290, 1294})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_CHECKBOX, 0, dwMode);
    for (INT nId : {1035, 1065})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1286, u"DoubleSides Combo", nCombo, dwMode);
    ClipTest_CheckCtrl(hPage, 1128, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1049, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCombo(hPage, 1046, u"BindingEdge Combo", nCombo, dwMode);
    ClipTest_CheckCtrl(hPage, 1288, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1052, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_CheckCtrl(hPage, 1291, CLIPTEST_CHECKBOX, 0, dwMode);
    for (INT nId : {1212, 1204, 1032, 1130, 1201})
        ClipTest_CheckCtrl(hPage, nId, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_Banner(u"Layout Tab", FALSE);
}

// ---- Change handlers
// ---------------------------------------------------------------------------------------

void AfterNupCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Each setting is fixed before its list is filled again, so that the list selects the
    // corrected value. The page layout is fixed ahead of the layout mode, and the combination list
    // follows both.
    FixBindingEdgeCtx(pSheet);
    FillAndShowBindingEdge(hPage, pSheet);
    FixPageLayoutCtx(pSheet);
    FixLayoutModeCtx(pSheet);
    FillAndShowCombination(hPage, pSheet);
}
// Brings nPageLayout into line with the newly chosen nNup ahead of the check; kOvrNup puts both
// fields forward together, and an old layout beside a new kind would be judged as a pair nobody
// chose.
void BeforeNupCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    FixPageLayoutCtx(pSheet);
}
void AfterNup(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FixBindingEdgeCtx(pSheet);
    FixPageLayoutCtx(pSheet);
    FixLayoutModeCtx(pSheet);
    FillAndShowCombination(hPage, pSheet);
}
// Here the list is filled before the fix, and only the selection waits for the corrected edge.
// AfterNup fixes the edge too but does not touch its list, so this step is what brings the list up
// to date.
void AlwaysAfterNup(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillBindingEdgeList(hPage, pSheet);
    FixBindingEdgeCtx(pSheet);
    Layout_ShowBindingEdge(hPage, pSheet);
}
// The combination also affects finishing, so the staple and punch settings are fixed once the
// layout mode has settled.
void AfterCombinationCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FixLayoutModeCtx(pSheet);
    FillAndShowCombination(hPage, pSheet);
    FixStapleModeCtx(pSheet);
    FixPunchMode(Dev(pSheet));
}
// The two-sided choice reaches furthest: the binding edge, page layout, booklet order and
// combination are each put right, in that order, and the two lists that depend on them are filled
// again.
void AfterDuplex(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FixBindingEdgeCtx(pSheet);
    FillAndShowBindingEdge(hPage, pSheet);
    FixPageLayoutCtx(pSheet);
    FixBookletOrderCtx(pSheet);
    FixLayoutModeCtx(pSheet);
    FillAndShowCombination(hPage, pSheet);
}
// The back cover comes from the front cover's tray in booklets whose covers the printer composes.
void BookletCoverTray(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE& f = F();
    // All the conditions are needed: a booklet, the model's booklet and both cover-printing
    // features, and a front cover in use. If one fails, the back cover keeps its own tray.
    if (p && IsBooklet(p) && f.fgBookletPrint && f.fgFCoverPrint && f.fgBCoverPrint && p->bFrontCover)
        p->nBackCoverTray = p->nFrontCoverTray;
}
void MarkStaplePunch(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Finish_MarkStaplePunchInvalid(hPage, pSheet, 0);
}
// Staples and holes sit along the bound side, so both settings are fixed again once a new edge has
// been stored.
void AfterBindingEdge(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    FixStapleModeCtx(pSheet);
    FixPunchMode(Dev(pSheet));
}

// Expands to two initialisers, a field's offset and its size, so one FIELD fills two neighbouring
// members of the records below. Adding parentheses around it would turn the pair into a comma
// expression.
#define FIELD(f) offsetof(OEMDEV, f), sizeof(OEMDEV::f)
const PAGEOVERRIDE kOvrNupOn[] = {{VIEWOVR_NUPON, FIELD(bNup)}};
// The pages-per-sheet kind and the page layout go together, so this is the one set with two
// entries. nOverrides in kChanges is written by hand and must equal the length of the array beside
// it.
const PAGEOVERRIDE kOvrNup[] = {{VIEWOVR_NUP, FIELD(nNup)}, {VIEWOVR_PAGELAYOUT, FIELD(nPageLayout)}};
const PAGEOVERRIDE kOvrLayoutOn[] = {{VIEWOVR_LAYOUTON, FIELD(bLayout)}};
const PAGEOVERRIDE kOvrLayoutMode[] = {{VIEWOVR_LAYOUTMODE, FIELD(nLayoutMode)}};
const PAGEOVERRIDE kOvrDuplex[] = {{VIEWOVR_DUPLEX, FIELD(nDuplex)}};
const PAGEOVERRIDE kOvrBinding[] = {{VIEWOVR_BINDING, FIELD(nBinding)}};

// The change steps of the page's controls (see PAGECHANGE).
const PAGECHANGE kChanges[] = {
    {.setting = {1779, FIELD(bNup), ReadNupCheck, ShowNupCheck, 0},
     .pOverrides = kOvrNupOn,
     .nOverrides = 1,
     .pfnAfterChange = AfterNupCheck},
    {.setting = {1025, FIELD(nNup), ReadNup, ShowNup, 0},
     .pOverrides = kOvrNup,
     .nOverrides = 2,
     .cbOffset2 = offsetof(OEMDEV, nPageLayout),
     .cbField2 = sizeof(OEMDEV::nPageLayout),
     .pfnBeforeCheck = BeforeNupCheck,
     .pfnAfterChange = AfterNup,
     .pfnAlways = AlwaysAfterNup},
    {.setting = {1296, FIELD(bLayout), ReadCombinationCheck, ShowCombinationCheck, 0},
     .pOverrides = kOvrLayoutOn,
     .nOverrides = 1,
     .bSecondPass = TRUE,
     .pfnAfterChange = AfterCombinationCheck},
    {.setting = {1031, FIELD(nLayoutMode), ReadCombination, ShowCombination, 0},
     .pOverrides = kOvrLayoutMode,
     .nOverrides = 1},
    {.setting = {1289, FIELD(bRotate180), ReadRotate180, ShowRotate180, 0}},
    {.setting = {1290, FIELD(bStopBlankPaper), ReadSaveBlankPaper, ShowSaveBlankPaper, 0}},
    {.setting = {1294, FIELD(bChapterMode), ReadChapter, ShowChapter, 0}},
    {.setting = {1286, FIELD(nDuplex), ReadDuplex, ShowDuplex, 0},
     .pOverrides = kOvrDuplex,
     .nOverrides = 1,
     .bSecondPass = TRUE,
     .pfnAfterChange = AfterDuplex,
     .pfnAlways = BookletCoverTray},
    {.setting = {1230, FIELD(bMusenToji), ReadAdhesiveBind, ShowAdhesiveBind, 0},
     .pfnAfterCheck = MarkStaplePunch,
     .bSecondPass = TRUE},
    {.setting = {1046, FIELD(nBinding), ReadBindingEdge, Layout_ShowBindingEdge, 0},
     .pOverrides = kOvrBinding,
     .nOverrides = 1,
     .pfnAfterChange = AfterBindingEdge},
    {.setting = {1288, FIELD(bBinding), ReadBindingMargin, ShowBindingMargin, 0}},
    {.setting = {1291, FIELD(bImgShift), ReadImageShift, ShowImageShift, 0}},
    {.setting = {2306, FIELD(bTABImageShift), ReadTabImageShift, ShowTabImageShift, 0},
     .pfnAfterCheck = MarkStaplePunch},
};

// Null means that the control has no change step, and Command goes on to its own cases. If an id
// stood in the table twice, only the first entry would take effect.
const PAGECHANGE* FindChange(WORD wId) {
    for (const PAGECHANGE& c : kChanges)
        if (c.setting.wCtrlId == wId)
            return &c;
    return nullptr;
}

// After a setting dialog's OK: the marks, the enable state and the repaint.
void AfterDialogOk(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Page_MarkChanged(hPage, pSheet);
    Layout_UpdateEnableState(hPage, pSheet);
    DlgInvalidate(hPage);
}

void OnStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The mark must enclose the modal call exactly: it is cleared whatever the dialog returns,
    // before its result is looked at.
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = LayoutDlg_NupStyle(hPage, pSheet);
    UiSetSubDlgOpen(pSheet, 0);
    // The dialog used the shared stop-icon tooltips: the page's own are made again and the new window goes.
    if (HWND hTool = CreateToolWnd(hPage))
        DestroyWindow(hTool);
    if (nResult == 1) {
        // The dialog has edited the working settings directly, so the page is activated afresh to
        // run the constraints and fixes over them and to show the outcome.
        SetActive(hPage, pSheet);
        ShowNup(hPage, pSheet);
        // The chosen kind is then sent through the same change step as a pick in the list, so that
        // it gets the same checks and follow-up steps.
        if (const PAGECHANGE* c = FindChange(1025))
            Page_ChangeSettingEx(hPage, pSheet, s_hToolWnd, kPage, *c, Layout_UpdateEnableState);
        FillBindingEdgeList(hPage, pSheet);
        FixBindingEdgeCtx(pSheet);
        Layout_ShowBindingEdge(hPage, pSheet);
        Page_MarkChanged(hPage, pSheet);
    } else {
        // After Cancel the settings are those from before the dialog, so only the selection and
        // the constraint state have to be brought back.
        ShowNup(hPage, pSheet);
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
    }
    Layout_UpdateEnableState(hPage, pSheet);
    DlgInvalidate(hPage);
}

// A setting dialog with or without the sub-dialog mark.
void OnSettingDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT_PTR (*pfnOpen)(HWND, LPCPROPSHEETPAGEW),
                     bool bMark) {
    if (bMark)
        UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = pfnOpen(hPage, pSheet);
    if (bMark)
        UiSetSubDlgOpen(pSheet, 0);
    // A result other than 1, be it Cancel or a failure to open, leaves the page unmarked.
    if (nResult == 1)
        AfterDialogOk(hPage, pSheet);
}

// Chapter edit: the ANSI form of the text kept below 512 bytes while it is typed or pasted.
void OnChapterUpdate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hEdit = GetDlgItem(hPage, 1147);
    if (!p || !hEdit)
        return;
    // The whole text, however long the paste: a text cut at the buffer would never look too long.
    const INT cch = GetWindowTextLengthW(hEdit);
    std::vector<WCHAR> text(static_cast<size_t>(cch > 0 ? cch : 0) + 1, 0);
    GetWindowTextW(hEdit, text.data(), static_cast<INT>(text.size()));
    // The length -1 makes the count include the terminator, so cbAnsi is one more than the text's
    // bytes and the cut below is given cbAnsi - 1. A text of 512 single-byte characters counts 513
    // and is cut to 511; one of 511 counts 512 and stays.
    const INT cbAnsi = WideCharToMultiByte(CP_ACP, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
    if (cbAnsi > static_cast<INT>(kChapterChars)) { // 512 bytes or more before the terminator
        std::vector<CHAR> ansi(static_cast<size_t>(cbAnsi), 0);
        WideCharToMultiByte(CP_ACP, 0, text.data(), -1, ansi.data(), cbAnsi, nullptr, nullptr);
        DWORD dwStart = 0, dwEnd = 0;
        // The caret is noted before the text is replaced, because SetWindowTextW moves it to the
        // start, and is put back afterwards so that typing goes on where it was.
        SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        const INT cbKeep = Layout_ChapterCutBytes(ansi.data(), cbAnsi - 1, CP_ACP);
        WCHAR szCut[kChapterChars] = {};
        // No terminator is converted, since cbKeep stops before it; one place of the buffer is
        // held back for the 0 set below.
        const INT n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), cbKeep, szCut, kChapterChars - 1);
        if (n > 0) {
            szCut[n] = 0;
            // Setting the text can raise EN_UPDATE again and re-enter this handler. The nested
            // call finds a text within the limit and does not cut again, so it ends there.
            SetWindowTextW(hEdit, szCut);
            // The comparison below must look at the text as it now stands in the edit, not at the
            // longer one that was pasted.
            text.assign(szCut, szCut + n + 1);
        }
        SendMessageW(hEdit, EM_SETSEL, dwStart, dwEnd);
    }
    WCHAR szStored[kChapterChars + 1];
    memcpy(szStored, p->szChapterPage, sizeof(p->szChapterPage));
    szStored[kChapterChars] = 0;
    // ShowChapterPages also triggers this handler when it sets the text. The comparison keeps a
    // mere display of the stored list from marking the page changed.
    if (lstrcmpW(text.data(), szStored) != 0) {
        UiMarkPageChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
    }
}

// The Default button: every setting the page shows goes back to the printer's default.
INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hPage, 1032);
    if (!p)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // Without the printer's defaults nothing has been touched yet, so the button has no effect.
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    bool bChanged = false;
    // Copies one default, shows it and notes the change, but only for a control the page has and a
    // value that differs. A setting whose control is not on the page keeps its value, and bChanged
    // stays false when everything is already at its default.
    auto take = [&](INT nId, auto& field, const auto& value, void (*pfnShow)(HWND, LPCPROPSHEETPAGEW)) {
        if (!DlgHasItem(hPage, nId) || field == value)
            return;
        field = value;
        if (pfnShow)
            pfnShow(hPage, pSheet);
        bChanged = true;
    };
    // 1: pages per sheet.
    if (p->bNup != d.bNup) {
        // When the check differs, the kind is taken over with it; when only the kind differs, the
        // branch below handles it. Either way byNupPages moves together with nNup.
        if (DlgHasItem(hPage, 1779)) {
            p->bNup = d.bNup;
            p->nNup = d.nNup;
            p->byNupPages = d.byNupPages;
            ShowNupCheck(hPage, pSheet);
            ShowNup(hPage, pSheet);
            bChanged = true;
        }
    } else if (p->nNup != d.nNup && DlgHasItem(hPage, 1025)) {
        p->nNup = d.nNup;
        p->byNupPages = d.byNupPages;
        ShowNup(hPage, pSheet);
        bChanged = true;
    }
    // 2, 3: combination.
    take(1296, p->bLayout, d.bLayout, ShowCombinationCheck);
    const BYTE nLayoutModeBefore = p->nLayoutMode;
    p->nLayoutMode = d.nLayoutMode;
    // The default mode may not suit the current sheet, so it is stored, fixed against the settings
    // restored so far, and only then compared with the former value. Comparing with the raw
    // default would report a change even where the fix leads back to the old mode.
    FixLayoutMode(p);
    if (DlgHasItem(hPage, 1031) && p->nLayoutMode != nLayoutModeBefore) {
        // The list is filled again and not just reselected, as the restored settings may have
        // turned the sheet and with it the modes on offer.
        FillAndShowCombination(hPage, pSheet);
        bChanged = true;
    }
    // 4: two-sided, adhesive binding, binding margin.
    take(1286, p->nDuplex, d.nDuplex, ShowDuplex);
    take(1230, p->bMusenToji, d.bMusenToji, ShowAdhesiveBind);
    take(1288, p->bBinding, d.bBinding, ShowBindingMargin);
    // 5: binding edge.
    const BYTE nBindingBefore = p->nBinding;
    p->nBinding = d.nBinding;
    // Fixed like the layout mode, and only after the two-sided choice has been restored. The
    // comparison then decides whether the list has to be refilled and the page marked.
    FixBindingEdge(p);
    if (DlgHasItem(hPage, 1046) && p->nBinding != nBindingBefore) {
        FillAndShowBindingEdge(hPage, pSheet);
        bChanged = true;
    }
    // 6, 7.
    take(1289, p->bRotate180, d.bRotate180, ShowRotate180);
    take(1290, p->bStopBlankPaper, d.bStopBlankPaper, ShowSaveBlankPaper);
    take(1291, p->bImgShift, d.bImgShift, ShowImageShift);
    // The two measuring units have no control on this page, so they are restored without asking
    // for one and without a show step.
    for (BYTE* pUnit : {&p->byBindingUnit, &p->byImageShiftUnit}) {
        const BYTE v = pUnit == &p->byBindingUnit ? d.byBindingUnit : d.byImageShiftUnit;
        if (*pUnit != v) {
            *pUnit = v;
            bChanged = true;
        }
    }
    // 8: chapter pages.
    take(1294, p->bChapterMode, d.bChapterMode, ShowChapter);
    if (DlgHasItem(hPage, 1147)) {
        WCHAR szShown[kChapterChars] = {};
        // Compared with the edit and not with the stored field: text typed since the page was
        // opened is not in the settings yet and has to give way to the default too.
        GetDlgItemTextW(hPage, 1147, szShown, kChapterChars);
        WCHAR szDefault[kChapterChars + 1];
        memcpy(szDefault, d.szChapterPage, sizeof(d.szChapterPage));
        szDefault[kChapterChars] = 0;
        if (lstrcmpW(szShown, szDefault) != 0) {
            memcpy(p->szChapterPage, d.szChapterPage, sizeof(p->szChapterPage));
            ShowChapterPages(hPage, pSheet);
            bChanged = true;
        }
    }
    // 9.
    take(2306, p->bTABImageShift, d.bTABImageShift, ShowTabImageShift);
    // 10: the derived fields of the printing path.
    if (UiGetOsVersionClass() > 0 && DlgHasItem(hPage, 1025)) {
        if (p->byNupPages != d.byNupPages) {
            p->byNupPages = d.byNupPages;
            bChanged = true;
        }
        ShowNup(hPage, pSheet);
        // 1 and 0 are the values SetDerivedFields gives outside booklets and bordered layouts, so
        // the derived fields match the restored page.
        if (p->byBookletOrder != 1 || p->bNupBorder != 0) {
            p->byBookletOrder = 1;
            p->bNupBorder = 0;
            bChanged = true;
        }
        if (p->bPosterBorder != d.bPosterBorder) {
            p->bPosterBorder = d.bPosterBorder;
            bChanged = true;
        }
    }
    // 11, 12.
    if (bChanged) {
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        // The fixes run before the constraints so that these judge a consistent state, and again
        // after them because a constraint may have changed what the staple and punch settings
        // depend on.
        DoConstraints(0, hPage, s_hToolWnd, 0, -1, 0);
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        DispHintControl(hPage, pSheet, kPage);
        Page_MarkChanged(hPage, pSheet);
    }
    // Also done when nothing changed, so the controls agree with the settings after every use of
    // the button.
    Layout_UpdateEnableState(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    if (const PAGECHANGE* c = FindChange(wId)) {
        // The four lists report a choice with CBN_SELENDOK, the checks with BN_CLICKED, and other
        // notifications of these controls are ignored. A new list in kChanges must be added here
        // as well, otherwise it waits for a click that a combo box does not send.
        const bool bList = wId == 1025 || wId == 1031 || wId == 1286 || wId == 1046;
        if (wCode != (bList ? CBN_SELENDOK : BN_CLICKED))
            return FALSE;
        Page_ChangeSettingEx(hPage, pSheet, s_hToolWnd, kPage, *c, Layout_UpdateEnableState);
        return TRUE;
    }
    if (wId == 1147) {
        // EN_UPDATE comes before the edit draws its new text, so a text that is too long is cut
        // before the user sees it.
        if (wCode != EN_UPDATE)
            return FALSE;
        OnChapterUpdate(hPage, pSheet);
        return TRUE;
    }
    if (wCode != BN_CLICKED)
        return FALSE;
    switch (wId) {
    case 1124:
        OnStyle(hPage, pSheet);
        return TRUE;
    case 1204:
        OnSettingDialog(hPage, pSheet, DlgBox_PrintPosition, true);
        return TRUE;
    case 1128:
        OnSettingDialog(hPage, pSheet, DlgBox_SetBookletStyle, true);
        return TRUE;
    case 1052: {
        UiSetSubDlgOpen(pSheet, 1);
        const INT_PTR nResult = DlgBox_SetBindShift(hPage, pSheet);
        UiSetSubDlgOpen(pSheet, 0);
        if (nResult == 1) {
            DlgInvalidate(hPage);
            Page_MarkChanged(hPage, pSheet);
            Layout_UpdateEnableState(hPage, pSheet);
        }
        return TRUE;
    }
    case 1212:
        OnSettingDialog(hPage, pSheet, DlgBox_SetImgShiftPrn, true);
        return TRUE;
    case 2307:
        OnSettingDialog(hPage, pSheet, DlgBox_TABImageShift, false);
        return TRUE;
    case 1133:
    case 1134:
        Layout_UpdateEnableState(hPage, pSheet);
        return TRUE;
    case 1032:
        return OnDefault(hPage, pSheet);
    default:
        return FALSE;
    }
}

// ---- Owner draw
// --------------------------------------------------------------------------------------------

INT NupCell(LPCPROPSHEETPAGEW pSheet, LONG nValue) {
    POEMDEV p = Dev(pSheet);
    // The pictures lie in pairs, the even cell for portrait and the odd one for landscape; missing
    // settings count as landscape.
    const INT nP = p && p->nOrientation == 1 ? 0 : 1;
    // With pages per sheet switched off, the poster kinds are drawn as available whatever
    // IsPosterAvailable says.
    const bool bPosterAllowed = IsPosterAvailable(pSheet) || (p && p->bNup == 0);
    switch (nValue) {
    case 0:
        return 0 + nP;
    case 1:
        return 2 + nP;
    case 2:
        return 4 + nP;
    case 3:
        return 6 + nP;
    case 4:
        return 8 + nP;
    case 5:
        return 10 + nP;
    case 7:
        // The unavailable poster pictures lie six cells behind the normal ones. In landscape,
        // value 8 draws cell 19 when posters are allowed and cell 25 when they are not.
        return (bPosterAllowed ? 16 : 22) + nP;
    case 8:
        return (bPosterAllowed ? 18 : 24) + nP;
    case 9:
        return (bPosterAllowed ? 20 : 26) + nP;
    default:
        return 0;
    }
}

void CombinationPicture(LPCPROPSHEETPAGEW pSheet, LONG nId, UINT* pImage, UINT* pMask) {
    // One row for each layout mode from 0 to 5, holding image and mask for portrait and then image
    // and mask for landscape. Mode 1 draws 973 with mask 974 on a portrait sheet and 967 with 968
    // on a landscape one; rows 2 to 5 are the same for both. Modes outside the table get 178 and
    // 180.
    static const UINT kPictures[6][4] = {{965, 966, 963, 964}, {973, 974, 967, 968}, {969, 970, 969, 970},
                                         {971, 972, 971, 972}, {978, 977, 978, 977}, {975, 976, 975, 976}};
    POEMDEV p = Dev(pSheet);
    const bool bPortrait = p && GetSheetOrientation(GetCmnDcData(), p->nOrientation, p) == 1;
    if (nId < 0 || nId > 5) {
        *pImage = 178;
        *pMask = 180;
        return;
    }
    *pImage = kPictures[nId][bPortrait ? 0 : 2];
    *pMask = kPictures[nId][bPortrait ? 1 : 3];
}

INT DuplexCell(LPCPROPSHEETPAGEW pSheet, LONG nId, bool* pbLandscape) {
    POEMDEV p = Dev(pSheet);
    INT nO = p ? GetSheetOrientation(GetCmnDcData(), p->nOrientation, p) : 1;
    if (DriverBooklet(p)) {
        // A booklet whose pages are not combined, or are combined as kind 2, 4 or 5, is drawn in
        // the other orientation, while kinds 1 and 3 keep it. With bNup off or a poster kind, k is
        // 0: a portrait sheet becomes 2 and is drawn from the landscape pictures.
        const INT k = p->bNup && !IsPoster(p->nNup) ? p->nNup : 0;
        if (k == 0 || k == 2 || k == 4 || k == 5)
            nO = nO == 1 ? 2 : 1;
    }
    *pbLandscape = nO != 1;
    switch (nId) {
    case 2:
        return 1;
    case 3:
        // Both booklet choices share cell 2; cell 3 stands in while the choice is unavailable, and
        // each asks its own availability test.
        return IsBookletAvailable(pSheet) ? 2 : 3;
    case 4:
        return IsBookletNoReductionAvailable(pSheet) ? 2 : 3;
    default:
        return 0;
    }
}

INT BindingCell(LPCPROPSHEETPAGEW pSheet, LONG nEdge) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return 0;
    const CMNDCDATA* pCmn = GetCmnDcData();
    const INT nS = GetSheetOrientation(pCmn, p->nOrientation, p);
    // Edge 14 is the automatic one. It is replaced by the edge it stands for on this paper and
    // sheet, so the list shows the side that will really be bound.
    if (nEdge == 14)
        nEdge = GetAutoBindingEdge(pCmn, ResolveOutPaperSize(pCmn, p->nPaperSize, p->nOutPaperSize), nS, p);
    // Two orientations are in play: bP is that of the document page and serves edges 10 and 11, nS
    // is that of the sheet and serves 15 to 17. They can differ, so they must not be interchanged.
    const bool bP = p->nOrientation == 1;
    const INT k = IsPoster(p->nNup) ? 0 : p->nNup;
    const bool bTurns = k == 1 || k == 3;
    switch (nEdge) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    case 10:
        // Kinds 1 and 3 swap the two pictures. For a portrait page, edge 10 draws cell 0 with kind
        // 2 and cell 4 with kind 1; for a landscape page it is the other way round.
        return bP ? (bTurns ? 4 : 0) : (bTurns ? 0 : 4);
    case 11:
        return bP ? (bTurns ? 6 : 2) : (bTurns ? 2 : 6);
    case 15:
        return nS == 1 ? 0 : 6;
    case 16:
        return nS == 1 ? 1 : 7;
    case 17:
        return nS == 1 ? 2 : 4;
    default:
        return 0;
    }
}

void DrawListItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    // The system sends item -1 for a combo box without a selection or without items. There is no
    // record to read then, so only the focus is drawn.
    if (static_cast<INT>(pItem->itemID) == -1) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        WCHAR szText[64] = {};
        // CB_GETLBTEXT takes no buffer length. The fill steps add texts of at most 48 characters,
        // which 64 places hold; longer item texts would need a larger buffer here.
        SendMessageW(pItem->hwndItem, CB_GETLBTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
        szText[63] = 0;
        const LPARAM d = static_cast<LPARAM>(pItem->itemData);
        // An item without a record gets its background only, as its cell cannot be worked out.
        if (d != 0 && d != CB_ERR) {
            switch (pItem->CtlID) {
            case 1025:
                DlgDrawItemBitmapText(pItem, 6050, 6051, NupCell(pSheet, NupValue(d)), szText);
                break;
            case 1031: {
                UINT nImage = 0, nMask = 0;
                CombinationPicture(pSheet, OptionValue(d), &nImage, &nMask);
                DlgDrawItemBitmapText(pItem, nImage, nMask, 0, szText);
                break;
            }
            case 1286: {
                bool bLandscape = false;
                const INT nCell = DuplexCell(pSheet, OptionValue(d), &bLandscape);
                DlgDrawItemBitmapText(pItem, bLandscape ? 449 : 451, bLandscape ? 450 : 452, nCell, szText);
                break;
            }
            case 1046: {
                POEMDEV p = Dev(pSheet);
                // One-sided printing takes its edge pictures from a different strip, 6069 with
                // mask 6070, than the two-sided settings, 6071 with mask 6072. The cell number
                // means the same in both.
                const bool bSimplex = p && p->nDuplex == 1;
                DWORD dwMark = 0;
                // A nonzero word in the record adds the overlay 779 with mask 780 to the item's
                // picture; it is copied out bytewise like the record's other numbers.
                memcpy(&dwMark, reinterpret_cast<const BYTE*>(d) + offsetof(OPTLISTITEM, dwReserved40),
                       sizeof(dwMark));
                DlgDrawItemMaskedBitmapText(pItem, bSimplex ? 6069 : 6071, bSimplex ? 6070 : 6072,
                                            BindingCell(pSheet, OptListValue(d)), szText, dwMark ? 779 : 0,
                                            dwMark ? 780 : 0);
                break;
            }
            default:
                break;
            }
        }
    }
    // A pure focus change skips the painting above and draws the focus mark alone. A repainted
    // item gets its mark back only while the combo box itself holds the focus.
    if (pItem->itemAction == ODA_FOCUS || ((pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem))
        DlgDrawItemFocus(pItem, 0);
    (void)hPage;
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    // Searched first, since the stop icons share one painter and need neither the sheet nor a case
    // of their own.
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    switch (nId) {
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1025:
    case 1031:
    case 1046:
    case 1286:
        DrawListItem(hPage, pSheet, pItem);
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, s_hToolWnd);
        return TRUE;
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    default:
        return FALSE;
    }
}

// Takes no sheet, because the height of an owner-drawn combo box is asked for while the dialog is
// still being created, before WM_INITDIALOG has stored the page's structure.
INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem || pItem->CtlType != ODT_COMBOBOX)
        return FALSE;
    switch (pItem->CtlID) {
    case 1025:
    case 1031:
    case 1046:
    case 1286:
        // Must agree with the height of 32 that ResetList and AddItem set later; the list pictures
        // are drawn into rows of that size.
        pItem->itemHeight = 32;
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR Notify(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr || !pSheet)
        return FALSE;
    const UINT code = pHdr->code;
    if (code == static_cast<UINT>(PSN_SETACTIVE))
        return SetActive(hPage, pSheet);
    if (code == static_cast<UINT>(PSN_KILLACTIVE))
        return KillActive(hPage, pSheet);
    if (code == static_cast<UINT>(PSN_APPLY))
        return Apply(pSheet);
    if (code == static_cast<UINT>(PSN_HELP)) {
        // With the clipping self-test enabled, the Help button runs it in place of opening help.
        if (const DWORD dwMode = ClipTest_IsEnabled(hPage, UiGetPrinterHandle(pSheet)))
            ClipTest(hPage, dwMode);
        else
            UiShowHelp(hPage, HELP_CONTEXT, 2000);
        return FALSE;
    }
    DisableLocked(hPage, pSheet);
    return FALSE;
}

} // namespace

const DWORD* Layout_HelpTable(void) {
    return kHelp;
}

INT Layout_ChapterCutBytes(const CHAR* pAnsi, INT cbAnsi, UINT uCodePage) {
    constexpr INT kLimit = static_cast<INT>(kChapterChars) - 1;
    // A text of up to 511 bytes is kept whole, and a negative length counts as empty. Null text
    // also returns the given length, so the result is a byte count and no promise that there is
    // something to read.
    if (!pAnsi || cbAnsi < static_cast<INT>(kChapterChars))
        return cbAnsi < 0 ? 0 : cbAnsi;
    // Where the double-byte characters start, walked from the beginning: the byte at 510 may be the second
    // half of one.
    INT i = 0;
    while (i < kLimit) {
        if (IsDBCSLeadByteEx(uCodePage, static_cast<BYTE>(pAnsi[i]))) {
            // A character is kept whole or dropped whole. With 255 double-byte characters in
            // front, a lead byte stands at 510 and the result is 510; with single bytes throughout
            // it is 511.
            if (i + 1 >= kLimit)
                return i; // a lead byte at 510: its second byte would be cut
            i += 2;
        } else {
            i++;
        }
    }
    return kLimit;
}

void Layout_ShowBindingEdge(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1046))
        return;
    if (SelectByValue(hPage, 1046, OptListValue, p->nBinding) != CB_ERR)
        return;
    // The stored edge is not offered: the list's choice (or its first item) is adopted.
    const LRESULT nCount = DlgGetComboCount(hPage, 1046);
    if (nCount == CB_ERR || nCount <= 0)
        return;
    // SelectByValue has just asked for no selection, so this normally finds none and the first
    // item is taken.
    LRESULT nSel = SendDlgItemMessageW(hPage, 1046, CB_GETCURSEL, 0, 0);
    if (nSel == CB_ERR)
        nSel = 0;
    const LRESULT d = DlgGetComboItemData(hPage, 1046, static_cast<INT>(nSel));
    if (d == CB_ERR || d == 0)
        return;
    // This show step can write a setting: nBinding takes the adopted item's value, so that the
    // settings and the list agree again. It does not mark the page changed; that is left to the
    // caller.
    p->nBinding = static_cast<BYTE>(OptListValue(static_cast<LPARAM>(d)));
    DlgSetComboSel(hPage, 1046, static_cast<INT>(nSel));
}

void Layout_UpdateEnableState(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    DlgEnableVisibleItem(hPage, 1124, p->bNup != 0);
    DlgEnableVisibleItem(hPage, 1025, p->bNup != 0);
    const bool bBooklet = DriverBooklet(p);
    if (!bBooklet) {
        // All four are enabled here without regard to the binding margin; 1052 is narrowed further
        // below, so that line must stay behind this one.
        for (INT nId : {1288, 1046, 1052, 1049})
            DlgEnableVisibleItem(hPage, nId, TRUE);
        DlgEnableVisibleItem(hPage, 1128, FALSE);
    } else {
        // A booklet composed by the driver has no binding margin. The check is cleared and read
        // back into bBinding before its control is disabled, so a margin chosen earlier does not
        // remain in force unseen.
        if (F().fgBindingShift && p->bBinding) {
            if (DlgHasItem(hPage, 1288)) {
                CheckDlgButton(hPage, 1288, BST_UNCHECKED);
                ReadBindingMargin(hPage, pSheet);
            }
        }
        for (INT nId : {1288, 1046, 1052, 1049})
            DlgEnableVisibleItem(hPage, nId, FALSE);
        DlgEnableVisibleItem(hPage, 1128, TRUE);
    }
    DlgEnableVisibleItem(hPage, 1031, p->bLayout != 0);
    // The binding shift button needs the margin switched on and no driver booklet. Both are
    // tested, since bBinding stays set when the clearing above did not apply.
    DlgEnableVisibleItem(hPage, 1052, p->bBinding != 0 && !bBooklet);
    DlgEnableVisibleItem(hPage, 1212, p->bImgShift != 0);
    DlgEnableVisibleItem(hPage, 1147, p->bChapterMode != 0);
    DlgEnableVisibleItem(hPage, 1035, p->bChapterMode != 0);
    DlgEnableVisibleItem(hPage, 2307, p->bTABImageShift != 0);
    View_EnableWebButton(hPage, pSheet);
    // At the very end, so that the lock wins over everything enabled above.
    DisableLocked(hPage, pSheet);
}

INT Layout_CheckChapterPages(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    // 1 lets the user leave. The text is not examined while the chapter mode is off, and
    // KillActive then stores it as typed.
    if (!p || !DlgHasItem(hPage, 1147) || p->bChapterMode == 0)
        return 1;
    WCHAR szText[kChapterChars] = {};
    GetDlgItemTextW(hPage, 1147, szText, kChapterChars);
    if (szText[0] == 0) {
        UiMessageBoxMsg(hPage, 1, 3, 120, MB_ICONWARNING, 0, 0);
        return 0;
    }
    const INT nMaxCnt = F().nChapterMaxCnt;
    // The same range as in LimitChapterEdit: a model count of 31 to 99 is used, anything else
    // gives 30. A count of 50 allows 50 entries; 0 and 120 both allow 30.
    const DWORD dwMaxCount = nMaxCnt >= 31 && nMaxCnt <= 99 ? static_cast<DWORD>(nMaxCnt) : 30;
    // The two limits are set through separate calls and are not arguments of PageList_Normalize,
    // so they have to be in place before it runs.
    PageList_SetMaxPage(9999);
    PageList_SetMaxCount(dwMaxCount);
    LPWSTR pszConflicts = nullptr;
    const INT nResult = PageList_Normalize(szText, kChapterChars, 0, 0x7FFF, &pszConflicts);
    INT nKeep = 1;
    switch (nResult) {
    case PAGELIST_OVERLAP:
        UiMessageBoxMsgStr(hPage, 1, 230, -1, MB_ICONWARNING, pszConflicts ? pszConflicts : u"", nullptr);
        nKeep = 0;
        break;
    case PAGELIST_TOOLARGE:
        UiMessageBoxMsg(hPage, 1, 231, -1, MB_ICONWARNING, 0, 0);
        nKeep = 0;
        break;
    case PAGELIST_ZERO:
    case PAGELIST_EMPTYNUMBER:
    case PAGELIST_BADCHAR:
    case PAGELIST_EMPTYELEMENT:
    case PAGELIST_SECONDDASH:
        UiMessageBoxMsg(hPage, 1, 232, -1, MB_ICONWARNING, 0, 0);
        nKeep = 0;
        break;
    case PAGELIST_TOOMANY:
        // The allowed count is passed on only if the text of message 234 has a place for a number;
        // otherwise 0 goes in its stead.
        UiMessageBoxMsg(hPage, 1, 234, -1, MB_ICONWARNING,
                        UiMsgHasNumberArg(234) ? static_cast<INT>(dwMaxCount) : 0, 0);
        nKeep = 0;
        break;
    case PAGELIST_OK:
        // KillActive reads the edit once more after this check, so the normalised form has to be
        // put back for it to be the one stored.
        SetDlgItemTextW(hPage, 1147, szText); // the normalised list
        break;
    default:
        // The list could not be checked (bad arguments, formatting, memory, an unknown code): it is not
        // stored unchecked; the user is told how a list is written and stays on the page.
        UiMessageBoxMsg(hPage, 1, 232, -1, MB_ICONWARNING, 0, 0);
        nKeep = 0;
        break;
    }
    // The conflict text belongs to the caller and is freed only here, after the message box that
    // shows it has closed.
    if (pszConflicts)
        GlobalFree(pszConflicts);
    return nKeep;
}

void Layout_PaintLogo(HWND hWnd, const PAINTSTRUCT* pPaint) {
    Page_DrawLogo(hWnd, pPaint, 2);
}

INT_PTR Layout_IgnoreMessage(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    (void)hWnd;
    (void)wParam;
    (void)lParam;
    return 0;
}

extern "C" INT_PTR CALLBACK Prc_DocPaper2Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hooks come before everything else. When one of them takes the message its result is
    // returned and the page's own handling is skipped, even for WM_INITDIALOG.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_BEFORE_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY:
        return Notify(hDlg, pSheet, lParam);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_PAINT:
        return Finish_PagePaint(hDlg);
    case WM_DESTROY:
        // Releases the control rectangles that InitDialog stored for this page.
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        return TRUE;
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU: {
        HWND hWnd = UiViewButtonFromPoint(hDlg, reinterpret_cast<HWND>(wParam), lParam);
        // The page's own context menu has the first chance; help opens only if it declines the
        // window. UiViewButtonFromPoint has by then settled which window is meant.
        if (!MyTabPageContextMenu(hDlg, kPage, hWnd, lParam))
            UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void Layout_SyncHostNup(LPCPROPSHEETPAGEW pSheet, const BYTE* pItem) {
    SyncHostNup(pSheet, pItem);
}
