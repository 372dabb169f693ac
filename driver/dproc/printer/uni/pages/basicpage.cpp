// The Basics page: its initialisation, activation, leaving, apply, help, owner-drawn items, Default button,
// enable rules and the handlers of its orientation, collate, offset and paper-option controls.
#include "basicpage.h"

#include <commctrl.h>
#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <stddef.h>
#include <string.h>

#include <initializer_list>
#include <memory>

#include <sheetmodel.h>
#include <uicrypt.h>

#include "../constraints/cstbind.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../constraints/cstpasses.h"
#include "../devmode/devmode.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidlgbox.h"
#include "../framework/uimytabchild.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "../printer/custpaperhook.h"
#include "../auth/authdlgs.h"
#include "../auth/msauth.h"
#include "../quality/qualitypage.h"
#include "../stamps/stampcombo.h"
#include "paperset.h"
#include "pagepattern.h"
#include "userpaperdlg.h"

namespace {

// Runs the Basics property page: it shows the private device settings (OEMDEV) in the controls,
// reads them back, and carries changes over to the public DEVMODE and the option items.
// Prc_DocPaper1Proc gives the page hooks first choice, then routes commands to handlers. A typical
// handler keeps the old value, reads the control, runs DoConstraints, puts the old value back on
// result 100 or 101, and refreshes hints, enable states and painting. Activation refills and shows
// the controls; leaving reads them again with range checks and may hold the user on the page. The
// tool window, validation flag and Enter toggles live in the sheet's work memory.
constexpr INT kPage = BASIC_PAGE_ID;

// Disabled, in this order, while the sheet may not change the document settings.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040,
                       1063, 1020, 1023, 1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126,
                       1014, 1018, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032};

// Pairs of control id and help topic, closed by a 0, 0 pair. Controls may share a topic, as 1227,
// 1228 and 1033 do with 1060. Both the WM_HELP and the context menu handling use this table.
const DWORD kHelp[] = {
    1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1069, (DWORD)-1, 1135, (DWORD)-1, 1074, (DWORD)-1,
    1015, (DWORD)-1, 1016, (DWORD)-1, 1131, 9570,      1132, 9570,      1133, 9580,      1134, 9590,
    1140, 1110,      1136, 1110,      1138, 1110,      1285, 1130,      1063, 1010,      1211, 1010,
    1020, 1020,      1023, 1030,      1001, 1040,      1000, 1040,      1141, 1050,      1036, 1050,
    1040, 1050,      2500, 1055,      1178, 1060,      1115, 1060,      1227, 1060,      1228, 1060,
    1033, 1060,      1206, 1060,      1067, 1060,      1064, 1090,      1011, 1090,      1012, 1090,
    1126, 1090,      1111, 1100,      1203, 1100,      1014, 1100,      1145, 1140,      1018, 1140,
    2242, 1140,      1005, 1080,      1003, 1080,      1108, 1080,      1110, 1070,      1008, 1070,
    1006, 1070,      1898, 1160,      1287, 1150,      1195, 1135,      1193, 1135,      1196, 1136,
    1194, 1136,      2170, 1132,      2504, 1132,      1201, 9520,      1032, 9510,      1130, 11000,
    0,    0};

typedef INT (*PFN_FIX)(LPCPROPSHEETPAGEW);
// The fix-ups after an orientation change, and those of every activation.
const PFN_FIX kOrientationFixes[] = {FixBindingEdgeCtx, FixPageLayoutCtx, FixBookletOrderCtx,
                                     FixLayoutModeCtx};
// The two EMF fixes come first, followed by the four orientation fixes in the same order as above.
const PFN_FIX kActivationFixes[] = {FixPosterNoEmf,   FixBookletNoEmf,    FixBindingEdgeCtx,
                                    FixPageLayoutCtx, FixBookletOrderCtx, FixLayoutModeCtx};

// The constraint stop icons the page draws.
const INT kStopIcons[] = {1110, 1111, 1115, 1140, 1195, 1196, 2242, 2260, 2504};

// Gives null for a null sheet, so callers need one null check to turn their step into a no-op.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE* Features() {
    const CMNDCDATA* p = GetCmnDcData();
    return p ? &p->Feature : nullptr;
}

// InitDialog stores this window outside My Tab and WM_DESTROY writes null back, so callers must
// expect null. It is handed on to DoConstraints and to the painting of the settings panel.
HWND ToolWnd(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_BASIC_TOOLWND) : nullptr;
}

// Set while KillActive runs its read steps. Outside that time ReadZoomValue and ReadCopies skip
// their range message, so that a half-typed number such as the 1 of 150 raises no warning.
bool Validating(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork && SheetWork_Read<INT>(pWork, SHEETWORK_BASIC_VALIDATING) != 0;
}

void SetValidating(LPCPROPSHEETPAGEW pSheet, INT nValue) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(pWork, SHEETWORK_BASIC_VALIDATING, nValue);
}

// ---- Show steps ------------------------------------------------------------------------------------------

void ShowOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1020) || !DlgHasItem(hPage, 1023))
        return;
    // A stored value other than 1 or 2 leaves both buttons as they are.
    if (p->nOrientation == 1 || p->nOrientation == 2) {
        CheckDlgButton(hPage, 1020, p->nOrientation == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hPage, 1023, p->nOrientation == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void ShowZoomMode(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1227) || !DlgHasItem(hPage, 1228))
        return;
    // Both buttons are derived from one flag, so exactly one of them ends up checked.
    CheckDlgButton(hPage, 1227, p->bScaleAuto ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hPage, 1228, p->bScaleAuto ? BST_UNCHECKED : BST_CHECKED);
}

void ShowZoomValue(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1033))
        return;
    // Setting the text raises EN_CHANGE, which comes back through Command into OnZoomValue and
    // reads the number again. Change nScale before calling this, or the old number is written
    // back.
    SetDlgItemInt(hPage, 1033, static_cast<UINT>(p->nScale), TRUE);
    SendDlgItemMessageW(hPage, 1206, UDM_SETPOS, 0, MAKELPARAM(p->nScale, 0));
}

void ShowCopies(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1012))
        return;
    // The edit and its up-down are both set: ReadCopies checks the range on the edit's text but
    // stores the up-down's position.
    SetDlgItemInt(hPage, 1011, p->nCopies, TRUE);
    SendDlgItemMessageW(hPage, 1012, UDM_SETPOS, 0, MAKELPARAM(p->nCopies, 0));
}

void ShowCollate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1014, p->bCollate);
}
void ShowJobOffset(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1018, p->bJobOffset);
}
void ShowPaperOption1(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1193, p->bPaperOption1);
}
void ShowPaperOption2(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 1194, p->bPaperOption2);
}
void ShowFullBleed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // nFullBleed is a number rather than a flag here: any nonzero value checks the box, while
    // reading it back stores 1.
    if (POEMDEV p = Dev(pSheet))
        DlgShowCheck(hPage, 2500, p->nFullBleed != 0);
}

// ---- Sizes, trays, paper types and store jobs: their lists ------------------------------------------------

constexpr SHORT kUserPaper = 256;

// True for forms that carry the server-form bit and for the custom papers 512 to 522, both ends
// included. The user-defined size 256 is handled apart from these.
bool IsCustomId(LONG nId) {
    return (nId & PAPERID_SERVER_FORM) != 0 || (nId >= 512 && nId <= 522);
}

PSHEETWORK Work(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetSheetWork(pSheet) : nullptr;
}

// The printer's defaults for the sheet; FALSE when they cannot be built.
bool DefaultDev(LPCPROPSHEETPAGEW pSheet, OEMDEV* pOut) {
    // Zeroed first, so fields the default builder does not set have a known value.
    memset(pOut, 0, sizeof(OEMDEV));
    return GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pOut, UiGetPrinterHandle(pSheet)) != nullptr;
}

// The id (u32 at 36) of the record an item of a combo carries; -1 for no item or no record.
LONG ItemId(HWND hPage, INT nCtrl, INT nIndex) {
    if (nIndex < 0)
        return -1;
    const LRESULT r = DlgGetComboItemData(hPage, nCtrl, nIndex);
    if (r == CB_ERR || r == 0)
        return -1;
    // The size combos hold pointers to PAPERLISTITEM entries as well as description records.
    // Reading the id through CMNDCITEMHEAD suits both as long as the id stays at the same offset
    // in the two types.
    const CMNDCITEMHEAD* pHead = reinterpret_cast<const CMNDCITEMHEAD*>(r);
    return pHead->nId;
}

// Without a selection the index is negative, and ItemId turns that into -1.
LONG SelectedId(HWND hPage, INT nCtrl) {
    return ItemId(hPage, nCtrl, static_cast<INT>(DlgGetComboSel(hPage, nCtrl)));
}

// The first item of the combo whose record has the id; -1 when none.
INT FindItem(HWND hPage, INT nCtrl, LONG nId) {
    const INT n = static_cast<INT>(DlgGetComboCount(hPage, nCtrl));
    for (INT i = 0; i < n; i++)
        if (ItemId(hPage, nCtrl, i) == nId)
            return i;
    // The show functions pass this -1 straight on as the selection, which leaves the combo with
    // nothing selected.
    return -1;
}

// A null list or a count of zero gives null. If an id occurs twice, the first entry wins.
const PAPERLISTITEM* FindListEntry(const PAPERLISTITEM* pList, INT nCount, LONG nId) {
    for (INT i = 0; pList && i < nCount; i++)
        if (static_cast<LONG>(pList[i].nPaperId) == nId)
            return &pList[i];
    return nullptr;
}

INT PaperTableCount(const CMNDCDATA* pCmn) {
    INT n = 0;
    // The table has no stored count; it ends at the first entry with an empty key. A missing
    // description or table counts as 0.
    while (pCmn && pCmn->pPaperSize && pCmn->pPaperSize[n].head.szKey[0] != 0)
        n++;
    return n;
}

// Fills a size combo from a paper list; the user-defined size (id 256) goes last, as the description's
// paper-table entry (document size) or as the list's own entry (output size).
void FillSizes(HWND hPage, INT nCtrl, const PAPERLISTITEM* pList, INT nCount, bool bOutput) {
    if (!DlgHasItem(hPage, nCtrl) || !pList || nCount <= 0)
        return;
    // Reached only with a usable list, so a call without one leaves the old items in place.
    DlgResetCombo(hPage, nCtrl);
    INT nUser = -1;
    for (INT i = 0; i < nCount; i++) {
        // The user-defined size is remembered and skipped, so that it can be added last.
        if (pList[i].nPaperId == static_cast<DWORD>(kUserPaper)) {
            nUser = i;
            continue;
        }
        const LRESULT n = DlgAddComboString(hPage, nCtrl, 0, pList[i].szName);
        // The index the combo returned is used, not i: with the user size at list index 2, list
        // entry 3 normally becomes combo item 2. The item data points into the list itself, so the
        // list must outlive the combo's contents.
        if (n >= 0)
            DlgSetComboItemData(hPage, nCtrl, static_cast<INT>(n), reinterpret_cast<LPARAM>(&pList[i]));
    }
    if (nUser < 0)
        return;
    if (bOutput) {
        const LRESULT n = DlgAddComboString(hPage, nCtrl, 0, pList[nUser].szName);
        if (n >= 0)
            DlgSetComboItemData(hPage, nCtrl, static_cast<INT>(n), reinterpret_cast<LPARAM>(&pList[nUser]));
        return;
    }
    const CMNDCDATA* pCmn = GetCmnDcData();
    // The position in the sheet's list doubles as the index into the description's paper table, so
    // the two must agree up to the user size. If the index lies beyond the table, the size is not
    // offered.
    if (nUser >= PaperTableCount(pCmn))
        return;
    const CMNDCPAPERSIZE* pEntry = &pCmn->pPaperSize[nUser];
    WCHAR szName[48];
    // Takes 48 characters and then forces the last one to 0, so a name that fills the field is cut
    // to 47.
    memcpy(szName, pEntry->szDispName, sizeof(szName));
    szName[47] = 0;
    const LRESULT n = DlgAddComboString(hPage, nCtrl, 0, szName);
    // The item data here is a description record, not a list entry. DrawPaperSizeItem therefore
    // finds the list entry by id instead of using the pointer directly.
    if (n >= 0)
        DlgSetComboItemData(hPage, nCtrl, static_cast<INT>(n), reinterpret_cast<LPARAM>(pEntry));
}

void FillPaperSizes(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillSizes(hPage, 1000, CustPaper_GetPaperSizeList(pSheet), CustPaper_GetPaperSizeCount(pSheet), false);
}
void FillOutPaperSizes(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    FillSizes(hPage, 1040, CustPaper_GetOutPaperSizeList(pSheet), CustPaper_GetOutPaperSizeCount(pSheet),
              true);
}

// Fills a combo from a description table of items of cbItem bytes (name at 48, cchName characters).
void FillTable(HWND hPage, INT nCtrl, const BYTE* pTable, size_t cbItem, size_t cchName, bool bInsert) {
    if (!DlgHasItem(hPage, nCtrl))
        return;
    DlgResetCombo(hPage, nCtrl);
    // Steps through the table in strides of cbItem until an empty key. A null table leaves the
    // combo emptied.
    for (INT i = 0; pTable && reinterpret_cast<const CMNDCITEMHEAD*>(pTable + i * cbItem)->szKey[0] != 0;
         i++) {
        const BYTE* pItem = pTable + i * cbItem;
        WCHAR szName[49] = {};
        memcpy(szName, pItem + sizeof(CMNDCITEMHEAD), cchName * sizeof(WCHAR));
        // cchName may be at most 48, since this terminator has to fit into the 49 characters of
        // the buffer.
        szName[cchName] = 0;
        // Inserting puts the item at table position i; adding leaves the position to the combo. In
        // both cases the returned index receives the item data.
        const LRESULT n = bInsert ? DlgInsertComboString(hPage, nCtrl, i, szName)
                                  : DlgAddComboString(hPage, nCtrl, 0, szName);
        if (n >= 0)
            DlgSetComboItemData(hPage, nCtrl, static_cast<INT>(n), reinterpret_cast<LPARAM>(pItem));
    }
}

void FillInTrays(HWND hPage, LPCPROPSHEETPAGEW) {
    const CMNDCDATA* c = GetCmnDcData();
    FillTable(hPage, 1006, c ? reinterpret_cast<const BYTE*>(c->pInTray) : nullptr, sizeof(CMNDCINTRAY), 32,
              false);
}
void FillMediaTypes(HWND hPage, LPCPROPSHEETPAGEW) {
    const CMNDCDATA* c = GetCmnDcData();
    FillTable(hPage, 1003, c ? reinterpret_cast<const BYTE*>(c->pMediaType) : nullptr, sizeof(CMNDCCMDOPTION),
              32, false);
}
void FillStoreJobs(HWND hPage, LPCPROPSHEETPAGEW) {
    const CMNDCDATA* c = GetCmnDcData();
    // Store jobs are the one list filled by position, and their names take 48 characters where
    // trays and paper types take 32.
    FillTable(hPage, 1138, c ? reinterpret_cast<const BYTE*>(c->pJobRetention) : nullptr, sizeof(CMNDCOPTION),
              48, true);
}

// sizServerPaper for a server form (its list entry) or a custom paper (the sheet's record, 0.001 mm / 100).
void RefreshServerPaper(LPCPROPSHEETPAGEW pSheet, POEMDEV p, LONG nId) {
    if (nId & PAPERID_SERVER_FORM) {
        // A form that is no longer in the list leaves sizServerPaper unchanged.
        if (const PAPERLISTITEM* e =
                FindListEntry(CustPaper_GetPaperSizeList(pSheet), CustPaper_GetPaperSizeCount(pSheet), nId)) {
            p->sizServerPaper.cx = static_cast<SHORT>(e->nWidth);
            p->sizServerPaper.cy = static_cast<SHORT>(e->nLength);
        }
    } else if (nId >= 512 && nId <= 522) {
        const CUSTOMPAPERDATA* pRec = CustPaper_GetSheetRecord(pSheet);
        if (!pRec)
            return;
        // Works on a copy of the sheet's record, so the clamped count and the entries come from
        // the same snapshot.
        CUSTOMPAPERDATA rec;
        memcpy(&rec, pRec, sizeof(rec));
        // The stored count is forced into 0 to CUSTOMPAPER_COUNT, which keeps the loop inside the
        // Papers array.
        const INT n = rec.nCount < 0 ? 0 : (rec.nCount > CUSTOMPAPER_COUNT ? CUSTOMPAPER_COUNT : rec.nCount);
        for (INT i = 0; i < n; i++)
            if (rec.Papers[i].nPaperId == nId) {
                // From 0.001 mm to 0.1 mm: a width of 210000 becomes 2100, which fits the SHORT
                // field.
                p->sizServerPaper.cx = static_cast<SHORT>(rec.Papers[i].nWidth / 100);
                p->sizServerPaper.cy = static_cast<SHORT>(rec.Papers[i].nLength / 100);
                break;
            }
    }
}

INT FindPaperSizeIndex(HWND hPage, LPCPROPSHEETPAGEW pSheet, POEMDEV p) {
    if (CustPaper_GetPaperSizeCount(pSheet) <= 0)
        return -1;
    // The lookup also refreshes sizServerPaper, so looking for the item updates the settings when
    // a server form or custom paper is chosen.
    RefreshServerPaper(pSheet, p, p->nPaperSize);
    return FindItem(hPage, 1000, p->nPaperSize);
}

void ShowPaperSize(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1000))
        return;
    INT n = FindPaperSizeIndex(hPage, pSheet, p);
    // A size the combo does not offer is replaced by the printer's default in the settings
    // themselves, not just on screen. If the default is not offered either, nothing is selected.
    if (n < 0) {
        auto pDefault = std::make_unique<OEMDEV>();
        if (DefaultDev(pSheet, pDefault.get()))
            p->nPaperSize = pDefault->nPaperSize;
        n = FindPaperSizeIndex(hPage, pSheet, p);
    }
    DlgSetComboSel(hPage, 1000, n);
}

void ShowOutPaperSize(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1040))
        return;
    // The count is tested before the search, so leftover combo items are not matched when the
    // sheet has no output list.
    INT n = CustPaper_GetOutPaperSizeCount(pSheet) > 0 ? FindItem(hPage, 1040, p->nOutPaperSize) : -1;
    if (n < 0) {
        auto pDefault = std::make_unique<OEMDEV>();
        if (DefaultDev(pSheet, pDefault.get()))
            p->nOutPaperSize = pDefault->nOutPaperSize;
        n = CustPaper_GetOutPaperSizeCount(pSheet) > 0 ? FindItem(hPage, 1040, p->nOutPaperSize) : -1;
    }
    DlgSetComboSel(hPage, 1040, n);
}

bool TraySetting() {
    const CMNDCFEATURE* f = Features();
    // Trays carry their own paper type, and that type is chosen in combo 1003 rather than in the
    // detail dialog.
    return f && f->fgPaperSourceTraySetting && !f->fgMediaTypeDetail;
}

bool IsAutoTray(LONG nTray) {
    return static_cast<DWORD>(nTray) == Cst_GetAutoTrayId();
}

// The record index (0 to 9) of a tray with a paper record; -1 for the auto tray or a tray without one.
INT TrayRecord(const OEMDEV* p, LONG nTray) {
    const INT n = GetTrayInfoIndex(GetCmnDcData(), nTray, p);
    // The range check lets callers index PTInfoEach directly with a result that is not negative.
    return n >= 0 && n < static_cast<INT>(OEMDEV_TRAY_COUNT) ? n : -1;
}

void ShowInTray(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet); p && DlgHasItem(hPage, 1006))
        DlgSetComboSel(hPage, 1006, FindItem(hPage, 1006, p->nDefaultSource));
}

void ShowMediaType(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f || !DlgHasItem(hPage, 1003))
        return;
    LONG nType = p->nMediaType;
    // When trays carry their own paper type, a fixed tray shows the type in its record; the auto
    // tray shows nMediaType. A caller changing either must keep the two in step through
    // Basic_SyncTrayMediaType.
    if (f->fgPaperSourceTraySetting && !IsAutoTray(p->nDefaultSource)) {
        const INT n = TrayRecord(p, p->nDefaultSource);
        if (n < 0)
            return; // a tray without a record: the combo keeps its selection
        nType = p->PTInfoEach[n].nPaperType2;
    }
    DlgSetComboSel(hPage, 1003, FindItem(hPage, 1003, nType));
}

void ShowStoreJob(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet); p && DlgHasItem(hPage, 1138))
        DlgSetComboSel(hPage, 1138, FindItem(hPage, 1138, p->nOutputMethod));
}

// Fills the combos, then shows every setting of the page.
void ShowControls(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The lists are filled before the selections below, since a selection is found by searching
    // the combo's items.
    FillPaperSizes(hPage, pSheet);
    FillOutPaperSizes(hPage, pSheet);
    FillInTrays(hPage, pSheet);
    FillMediaTypes(hPage, pSheet);
    FillStoreJobs(hPage, pSheet);
    ShowPaperSize(hPage, pSheet);
    ShowOutPaperSize(hPage, pSheet);
    ShowZoomMode(hPage, pSheet);
    ShowZoomValue(hPage, pSheet);
    ShowOrientation(hPage, pSheet);
    ShowInTray(hPage, pSheet);
    ShowMediaType(hPage, pSheet);
    ShowCopies(hPage, pSheet);
    ShowCollate(hPage, pSheet);
    ShowJobOffset(hPage, pSheet);
    ShowStoreJob(hPage, pSheet);
    ShowPaperOption1(hPage, pSheet);
    ShowPaperOption2(hPage, pSheet);
    ShowFullBleed(hPage, pSheet);
    POEMDEV p = Dev(pSheet);
    // Manual zoom unlocks the zoom edit and its up-down. With no settings at all, both are
    // disabled.
    const BOOL bManual = p && p->bScaleAuto == 0;
    DlgEnableVisibleItem(hPage, 1033, bManual);
    DlgEnableVisibleItem(hPage, 1206, bManual);
}

// ---- Read steps (TRUE: read or nothing to read; FALSE: refused) -----------------------------------------

// Go on (1) or refused (0) for a change of copies, collate or paper type that makes uncollated copies on OHP
// media while OHP interleave is on.
INT CheckOhpInterleave(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiIsCoreSheet(pSheet))
        return 1; // the constraint rules look after it there
    const CMNDCDATA* pCmn = GetCmnDcData();
    const CMNDCFEATURE* f = Features();
    POEMDEV p = Dev(pSheet);
    if (!pCmn || !f || !p || f->fgOHP_Interleave == 0 || f->fgOHPPrint == 0 || p->bOHP == 0)
        return 1;
    // The type judged is that of the current tray, so the caller must have synced the tray record
    // with a newly chosen type first.
    const INT nType = GetTrayMediaType(pCmn, p->nDefaultSource, p);
    bool bOhp = false;
    // A paper type counts as OHP when its id matches and its key is OHP or OHP2 in any case; the
    // loop ends at the first such entry.
    for (const CMNDCCMDOPTION* m = pCmn->pMediaType; m && m->head.szKey[0] != 0 && !bOhp; m++)
        bOhp = m->head.nId == nType &&
               (lstrcmpiA(m->head.szKey, "OHP") == 0 || lstrcmpiA(m->head.szKey, "OHP2") == 0);
    // Interleave conflicts just with several uncollated copies: 1 copy passes, and so do 5
    // collated ones.
    if (!bOhp || p->bCollate || p->nCopies <= 1)
        return 1;
    // On No, OHP interleave stays on and the 0 tells the caller to put its own control and setting
    // back.
    if (Page_AskChangeMessage(132) == IDNO)
        return 0;
    // Yes, or no question text: OHP interleave goes off.
    p->bOHP = 0;
    UiMarkPageChanged(hPage, pSheet);
    EasySet_MarkUntitled(hPage, p);
    Basic_UpdateEnable(hPage, pSheet);
    return 1;
}

BOOL ReadOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1020))
        return TRUE;
    const BYTE bKept = p->nOrientation;
    // Needs just button 1020: when it is not checked, the orientation becomes 2. The public
    // DEVMODE uses the same numbers, 1 for portrait and 2 for landscape.
    p->nOrientation = DlgIsChecked(hPage, 1020) ? 1 : 2;
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmOrientation = p->nOrientation;
    // The selection is passed as a number in the pointer parameter, not as a string.
    UiSetOptItemSelByData(
        pSheet, DMPUB_ORIENTATION,
        reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(p->nOrientation == 1 ? 64753 : 64754)));
    // The dependent settings are adjusted only for a real change, so reading the same orientation
    // on leaving the page does not mark the preset as untitled.
    if (p->nOrientation != bKept) {
        for (PFN_FIX fix : kOrientationFixes)
            if (fix(pSheet)) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, p);
                DlgInvalidate(hPage);
            }
    }
    Basic_UpdateEnable(hPage, pSheet);
    return TRUE;
}

BOOL ReadZoomMode(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, 1227))
        p->bScaleAuto = DlgIsChecked(hPage, 1227) ? 1 : 0;
    return TRUE;
}

BOOL ReadZoomValue(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1033))
        return TRUE;
    BOOL bNumber = FALSE;
    UINT n = GetDlgItemInt(hPage, 1033, &bNumber, FALSE);
    // Empty or non-numeric text counts as 0.
    if (!bNumber)
        n = 0;
    const INT nMin = UiGetZoomMin(), nMax = UiGetZoomMax();
    // The limits apply on leaving the page with manual zoom. In auto mode the fitted zoom may lie
    // below the minimum, so it is not checked.
    if (Validating(pSheet) && p->bScaleAuto == 0 &&
        (static_cast<INT>(n) < nMin || static_cast<INT>(n) > nMax || n > 0x7FFFu)) {
        UiMessageBoxMsg(hPage, 1, 2, 10, MB_ICONWARNING, nMin, nMax);
        return FALSE;
    }
    // On an active My Tab, a 0 leaves the stored zoom alone.
    if (n == 0 && MyTabIsActive(pSheet))
        return TRUE;
    // nScale is a SHORT, so a larger number is not stored: typing 40000 keeps the previous zoom
    // until leaving the page reports the range.
    if (n <= 0x7FFFu)
        p->nScale = static_cast<SHORT>(n);
    return TRUE;
}

BOOL ReadCopies(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!p || !pCmn || !DlgHasItem(hPage, 1011))
        return TRUE;
    const WORD wKept = p->nCopies;
    BOOL bNumber = FALSE;
    // Read as signed, so that a negative entry fails the minimum check. Text that is not a number
    // gives 0.
    const INT n = static_cast<INT>(GetDlgItemInt(hPage, 1011, &bNumber, TRUE));
    const INT nMin = pCmn->nCopies_Min, nMax = UiGetMaxCopies(pSheet);
    if (Validating(pSheet) && (n < nMin || n > nMax)) {
        UiMessageBoxMsg(hPage, 1, 2, 11, MB_ICONWARNING, nMin, nMax);
        return FALSE;
    }
    // The stored number is the up-down's position, which follows the edit as long as its text is
    // in range. LOWORD drops the error flag that UDM_GETPOS returns in the high word.
    const WORD wPos = LOWORD(SendDlgItemMessageW(hPage, 1012, UDM_GETPOS, 0, 0));
    if (wPos == 0 && MyTabIsActive(pSheet))
        return TRUE;
    p->nCopies = wPos;
    // The OHP question needs the new count in the settings, so the count is stored first and taken
    // back if the user refuses.
    if (wPos != wKept && !CheckOhpInterleave(hPage, pSheet)) {
        p->nCopies = wKept;
        ShowCopies(hPage, pSheet);
        return FALSE;
    }
    // The public copy count is written only after the question, so a refusal needs no undo here.
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmCopies = static_cast<short>(wPos);
    UiSetOptItemSel(pSheet, DMPUB_COPIES_COLLATE, wPos);
    return TRUE;
}

BOOL ReadCollate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1014))
        return TRUE;
    const BYTE bKept = p->bCollate;
    p->bCollate = DlgIsChecked(hPage, 1014) ? 1 : 0;
    PDEVMODEW pPub = UiGetPublicDevmode(pSheet);
    // On a core sheet the public collate field is left alone, both here and in the undo below.
    if (pPub && !UiIsCoreSheet(pSheet))
        pPub->dmCollate = p->bCollate;
    // An unchanged box skips the OHP question, because the || stops at the first test.
    if (p->bCollate == bKept || CheckOhpInterleave(hPage, pSheet)) {
        UiSetOptItemChecked(pSheet, DMPUB_COPIES_COLLATE, p->bCollate);
        return TRUE;
    }
    // Undo after a refusal: the private flag, the public field and the check box go back together.
    p->bCollate = bKept;
    if (pPub && !UiIsCoreSheet(pSheet))
        pPub->dmCollate = bKept;
    ShowCollate(hPage, pSheet);
    return FALSE;
}

BOOL ReadCheck(HWND hPage, INT nId, BYTE* pField) {
    // A null field means there are no settings; the step then does nothing and still reports
    // success, so it does not hold the user on the page.
    if (pField && DlgHasItem(hPage, nId))
        *pField = DlgIsChecked(hPage, nId) ? 1 : 0;
    return TRUE;
}
BOOL ReadJobOffset(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1018, p ? &p->bJobOffset : nullptr);
}
BOOL ReadPaperOption1(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1193, p ? &p->bPaperOption1 : nullptr);
}
BOOL ReadPaperOption2(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1194, p ? &p->bPaperOption2 : nullptr);
}
BOOL ReadFullBleed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, 2500))
        p->nFullBleed = DlgIsChecked(hPage, 2500) ? 1 : 0;
    return TRUE;
}

// ---- Sizes, trays, paper types and store jobs: read steps
// --------------------------------------------------

BOOL ReadPaperSize(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1000))
        return TRUE;
    // Without a paper list the step is refused, which keeps KillActive from leaving the page.
    if (CustPaper_GetPaperSizeCount(pSheet) <= 0)
        return FALSE;
    const LONG nId = SelectedId(hPage, 1000);
    if (nId < 0)
        return TRUE; // no selection: the setting keeps its value
    if (!UiIsCoreSheet(pSheet)) {
        // The user-defined size is the last choice of the form option and is selected by position;
        // other sizes are selected by name.
        if (nId == kUserPaper) {
            UiSetOptItemSelLast(pSheet, DMPUB_FORMNAME);
        } else if (const PAPERLISTITEM* e = FindListEntry(CustPaper_GetPaperSizeList(pSheet),
                                                          CustPaper_GetPaperSizeCount(pSheet), nId)) {
            UiSetOptItemSelByData(pSheet, DMPUB_FORMNAME, e->szName);
        }
    }
    p->nPaperSize = static_cast<SHORT>(nId);
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet)) {
        pPub->dmPaperSize = static_cast<short>(nId);
        const bool bHost = UiGetSheetHostFlag(pSheet) != 0;
        // A user size goes out with its length and width, any other size with zeros. The dmFields
        // bits are adjusted to match, unless the sheet's host flag is set.
        if (nId == kUserPaper) {
            pPub->dmPaperLength = p->sizInUserDefPaperMM.cy;
            pPub->dmPaperWidth = p->sizInUserDefPaperMM.cx;
            if (!bHost)
                pPub->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        } else {
            pPub->dmPaperLength = 0;
            pPub->dmPaperWidth = 0;
            if (!bHost)
                pPub->dmFields = (pPub->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
    }
    // Has to follow the new id: the output size update below uses the settings, and a server form
    // or custom paper gets its dimensions here.
    RefreshServerPaper(pSheet, p, nId);
    // When there is an output size list this writes dmPaperLength and dmPaperWidth again, from the
    // measured paper size. The dmFields bits set above stay.
    Basic_UpdateOutPaperSize(pSheet);
    return TRUE;
}

BOOL ReadOutPaperSize(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1040))
        return TRUE;
    const LONG nId = SelectedId(hPage, 1040);
    // Without a selection the setting keeps its value, but the dimensions are still worked out
    // again.
    if (nId >= 0)
        p->nOutPaperSize = static_cast<SHORT>(nId);
    Basic_UpdateOutPaperSize(pSheet);
    return TRUE;
}

BOOL ReadInTray(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1006))
        return TRUE;
    const INT nSel = static_cast<INT>(DlgGetComboSel(hPage, 1006));
    const LONG nId = ItemId(hPage, 1006, nSel);
    // No usable item: the setting stays, and the item data read further down is known to be a
    // record.
    if (nId < 0)
        return TRUE;
    p->nDefaultSource = static_cast<SHORT>(nId);
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmDefaultSource = static_cast<short>(nId);
    if (!UiIsCoreSheet(pSheet)) {
        const CMNDCINTRAY* pItem =
            reinterpret_cast<const CMNDCINTRAY*>(DlgGetComboItemData(hPage, 1006, nSel));
        // One character longer than the name field and zeroed, so a name that fills the field
        // still ends in 0.
        WCHAR szName[33] = {};
        memcpy(szName, pItem->szDispName, sizeof(pItem->szDispName));
        UiSetOptItemSelByData(pSheet, DMPUB_DEFSOURCE, szName);
    }
    return TRUE;
}

BOOL ReadMediaType(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    // With the detail dialog in use the combo does not own the paper type, so nothing is read from
    // it.
    if (!p || !f || !DlgHasItem(hPage, 1003) || f->fgMediaTypeDetail)
        return TRUE;
    const INT nSel = static_cast<INT>(DlgGetComboSel(hPage, 1003));
    const LONG nId = ItemId(hPage, 1003, nSel);
    if (nId < 0)
        return TRUE;
    const SHORT nKept = p->nMediaType;
    p->nMediaType = static_cast<SHORT>(nId);
    // Must run before the OHP check, which asks for the paper type of the current tray and would
    // otherwise see the old one.
    Basic_SyncTrayMediaType(p);
    if (p->nMediaType != nKept && !CheckOhpInterleave(hPage, pSheet)) {
        // Undo in the same order: first the setting, then the tray record, then the combo, which
        // for a fixed tray shows the record.
        p->nMediaType = nKept;
        Basic_SyncTrayMediaType(p);
        ShowMediaType(hPage, pSheet);
        return FALSE;
    }
    if (!UiIsCoreSheet(pSheet)) {
        const CMNDCCMDOPTION* pItem =
            reinterpret_cast<const CMNDCCMDOPTION*>(DlgGetComboItemData(hPage, 1003, nSel));
        WCHAR szName[33] = {};
        memcpy(szName, pItem->szDispName, sizeof(pItem->szDispName));
        UiSetOptItemSelByData(pSheet, DMPUB_MEDIATYPE, szName);
    }
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmMediaType = static_cast<DWORD>(nId);
    return TRUE;
}

BOOL ReadStoreJob(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1138))
        return TRUE;
    const LONG nId = SelectedId(hPage, 1138);
    // Unlike the other combos, a missing selection is a refusal here, so KillActive holds the
    // page, without moving the focus.
    if (nId < 0)
        return FALSE;
    p->nOutputMethod = static_cast<BYTE>(nId);
    return TRUE;
}

// ---- Initialisation ---------------------------------------------------------------------------------------

void ShowByAvailability(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    // Works in both directions, unlike HideUnavailable: an unavailable control is hidden and
    // disabled, an available one shown and enabled.
    const BOOL bOn = UiIsCtrlAvailable(pSheet, nId) ? TRUE : FALSE;
    DlgShowItem(hPage, nId, bOn);
    if (HWND h = GetDlgItem(hPage, nId))
        EnableWindow(h, bOn);
}

void HideUnavailable(HWND hPage, LPCPROPSHEETPAGEW pSheet, std::initializer_list<INT> ids) {
    for (INT nId : ids)
        if (!UiIsCtrlAvailable(pSheet, nId))
            DlgShowItem(hPage, nId, FALSE);
}

// Has to come after other enable steps, because any of them could switch a locked control back on.
void DisableLocked(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hPage, nId, FALSE);
}

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    PDLGDISPSTR pTable = GetDispStrTableById(kPage);
    ReplaceDlgDispString(hPage, pTable);
    MyTabStoreCtrlRects(hPage, pSheet, kPage);
    // On an active My Tab no tool window is made or stored and no stop icon positions are
    // recorded.
    if (!MyTabIsActive(pSheet)) {
        HWND hTool = CreateToolWnd(hPage);
        if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
            SheetWork_Write<HWND>(pWork, SHEETWORK_BASIC_TOOLWND, hTool);
        StoreStopIconRect(hPage, UiGetStopIconTable());
    }
    DispHintControl(hPage, pSheet, kPage);

    // Zoom limits and the zoom group's caption with them.
    POEMDEV p = Dev(pSheet);
    const INT nZoomMin = UiGetZoomMin(), nZoomMax = UiGetZoomMax();
    // The edit accepts as many digits as the longer limit has, for example 3 for limits of 25 and
    // 400.
    SendDlgItemMessageW(hPage, 1033, EM_LIMITTEXT, static_cast<WPARAM>(UiMaxDigitCount(nZoomMin, nZoomMax)),
                        0);
    if (HWND hUpDown = GetDlgItem(hPage, 1206)) {
        SendMessageW(hUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hPage, 1033)), 0);
        // With auto zoom the up-down's lower limit is 1, because the fitted zoom can be smaller
        // than the manual minimum. ChangeZoomMode sets the range again when the mode changes.
        const INT nLower = p && p->bScaleAuto ? 1 : nZoomMin;
        SendMessageW(hUpDown, UDM_SETRANGE, 0, MAKELPARAM(nZoomMax, nLower));
    }
    DlgFormatItemText(hPage, 1178, nZoomMin, nZoomMax);
    if (DlgHasItem(hPage, 1067))
        SetDlgItemTextW(hPage, 1067, u"%");

    // Copies limits and the range text.
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Without a description the lower limit is 1. The same pair feeds the text limit, the up-down
    // range and the range text.
    const INT nCopiesMin = pCmn ? pCmn->nCopies_Min : 1, nCopiesMax = UiGetMaxCopies(pSheet);
    SendDlgItemMessageW(hPage, 1011, EM_LIMITTEXT,
                        static_cast<WPARAM>(UiMaxDigitCount(nCopiesMin, nCopiesMax)), 0);
    if (HWND hUpDown = GetDlgItem(hPage, 1012)) {
        SendMessageW(hUpDown, UDM_SETBASE, 10, 0);
        SendMessageW(hUpDown, UDM_SETRANGE, 0, MAKELPARAM(nCopiesMax, nCopiesMin));
    }
    // Looks for rows whose key starts with CopiesRange and which name no control of their own
    // (-1). Their text is the pattern for 1126.
    for (PDLGDISPSTR r = pTable; r != nullptr && r->szKey[0] != 0; r++) {
        if (r->anCtrlId[0] != -1 || strncmp(r->szKey, "CopiesRange", 11) != 0)
            continue;
        WCHAR szFormat[96];
        memcpy(szFormat, r->szText, sizeof(szFormat));
        szFormat[95] = 0;
        WCHAR szRange[32] = {};
        // An empty pattern falls back to the built-in one: limits 1 and 999 then read [1...999].
        UiFormatTwoNumbers(szRange, 32, szFormat[0] != 0 ? szFormat : u"[%d...%d]", nCopiesMin, nCopiesMax);
        SetDlgItemTextW(hPage, 1126, szRange);
    }

    DisableLocked(hPage, pSheet);

    // Availability.
    HideUnavailable(hPage, pSheet, {1193, 1195, 1194, 1196});
    for (INT nId : {1898, 1005, 1003})
        ShowByAvailability(hPage, pSheet, nId);
    HideUnavailable(hPage, pSheet, {2242, 1145, 1018});
    // 3051 is handled between the groups in both directions, so it is shown again if an earlier
    // step hid it.
    ShowByAvailability(hPage, pSheet, 3051);
    HideUnavailable(hPage, pSheet, {1287});
    ShowByAvailability(hPage, pSheet, 1108);
    HideUnavailable(hPage, pSheet, {2504, 2170, 1140, 1136, 1138, 1285, 1111, 1203, 1014});
    // 2500 and 2600 are hidden here whatever their availability says.
    DlgShowItem(hPage, 2500, FALSE);
    DlgShowItem(hPage, 2600, FALSE);
    // FALSE tells the dialog manager not to set the keyboard focus itself.
    return FALSE;
}

// ---- Activation, leaving, apply
// -----------------------------------------------------------------------------

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetAncestor(hPage, GA_ROOT);
    // Posted rather than sent, so the focus moves to the tab control after the sheet has finished
    // switching pages. TRUE means that the first parameter is a window handle.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    if (MyTabIsEnabled(hPage)) {
        MyTabRefreshPage(hPage, pSheet, kPage, 1, 0, 63);
        ShowControls(hPage, pSheet);
    } else {
        // Control id 0 stands for no particular control. The rules run before the controls are
        // shown, so what they change is already on display afterwards.
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        // The current paper type goes into the tray's record first, because ShowMediaType reads
        // the record for a fixed tray.
        if (POEMDEV p = Dev(pSheet))
            Basic_SyncTrayMediaType(p);
        ShowControls(hPage, pSheet);
        // A fix that changed something marks the page as changed and the preset as untitled. On
        // the My Tab path these fixes do not run.
        for (PFN_FIX fix : kActivationFixes)
            if (fix(pSheet)) {
                SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
                EasySet_MarkUntitled(hPage, Dev(pSheet));
            }
    }
    Basic_UpdateEnable(hPage, pSheet);
    return FALSE;
}

INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Turns on the range messages of the read steps. Both ways out below must clear it again, or
    // ordinary typing would be answered with warnings.
    SetValidating(pSheet, 1);
    struct Step {
        BOOL (*pfnRead)(HWND, LPCPROPSHEETPAGEW);
        INT nFocus;
    };
    // The order counts: the paper type is read before the tray, so it is written to the record of
    // the tray the settings hold at that moment. The second member is the control that gets the
    // focus on a refusal, with 0 for none.
    const Step steps[] = {{ReadPaperSize, 1000}, {ReadOutPaperSize, 0}, {ReadZoomMode, 0},
                          {ReadZoomValue, 1033}, {ReadOrientation, 0},  {ReadMediaType, 0},
                          {ReadInTray, 0},       {ReadCopies, 1011},    {ReadCollate, 0},
                          {ReadStoreJob, 0},     {ReadPaperOption1, 0}, {ReadPaperOption2, 0},
                          {ReadFullBleed, 0}};
    for (const Step& s : steps) {
        if (s.pfnRead(hPage, pSheet))
            continue;
        if (s.nFocus != 0)
            DlgSetFocusItem(hPage, s.nFocus);
        // The property sheet reads the answer to PSN_KILLACTIVE from DWLP_MSGRESULT; TRUE keeps
        // the user on this page. The steps after the refused one are not run.
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, TRUE);
        SetValidating(pSheet, 0);
        return TRUE;
    }
    SetValidating(pSheet, 0);
    return FALSE;
}

INT_PTR Apply(LPCPROPSHEETPAGEW pSheet) {
    // Brings the derived paper dimensions up to date before the OEM callback runs.
    Basic_UpdateOutPaperSize(pSheet);
    UiCallOemCallback(pSheet, 6);
    return FALSE;
}

// ---- Commands
// -----------------------------------------------------------------------------------------------

void ChangeOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet, WORD wCtrlId) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!p || !pWork)
        return;
    // The binding edge is kept as well, because the fixes inside ReadOrientation may change it.
    const BYTE bKept = p->nOrientation, bKeptBinding = p->nBinding;
    VIEWOVERRIDE ovr = SheetWork_GetViewOverrides(pWork);
    // The orientation slot holds the old value while the rules run and is cleared afterwards. The
    // slots count from 0 and the VIEWOVR ids from 1, hence the - 1.
    ovr.aPaper[VIEWOVR_ORIENTATION - 1].bSet = 1;
    memset(ovr.aPaper[VIEWOVR_ORIENTATION - 1].abValue, 0, sizeof(ovr.aPaper[0].abValue));
    ovr.aPaper[VIEWOVR_ORIENTATION - 1].abValue[0] = bKept;
    SheetWork_SetViewOverrides(pWork, ovr);
    ReadOrientation(hPage, pSheet);
    // The rules judge the new orientation with the binding edge of before.
    const BYTE bNewBinding = p->nBinding;
    p->nBinding = bKeptBinding;
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), wCtrlId, -1, 0);
    // 100 and 101 mean that the change does not stand. The old orientation returns, and the
    // binding edge already has its old value; otherwise the edge worked out for the new
    // orientation is put in.
    if (nResult == 100 || nResult == 101) {
        p->nOrientation = bKept;
        if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
            pPub->dmOrientation = bKept;
        ShowOrientation(hPage, pSheet);
    } else {
        p->nBinding = bNewBinding;
    }
    // Read again instead of reusing the copy from before the rules, so overrides set in the
    // meantime are not overwritten.
    ovr = SheetWork_GetViewOverrides(pWork);
    memset(&ovr.aPaper[VIEWOVR_ORIENTATION - 1], 0, sizeof(ovr.aPaper[0]));
    SheetWork_SetViewOverrides(pWork, ovr);
    DispHintControl(hPage, pSheet, kPage);
    if (p->nOrientation != bKept) {
        // Runs once more after the rules, since they judged the old binding edge and may have
        // changed related settings themselves.
        for (PFN_FIX fix : kOrientationFixes)
            fix(pSheet);
        Page_MarkChanged(hPage, pSheet);
    }
    Basic_UpdateEnable(hPage, pSheet);
    // The orientation picture 1211 depends on the setting and is redrawn on its own as well as
    // with the page.
    DlgInvalidateItem(hPage, 1211);
    DlgInvalidate(hPage);
}

// ---- Sizes, trays, paper types, zoom, copies and store jobs: handlers
// ---------------------------------------

// The Enter-key toggle n (0 document size, 1 output size, 2 store job) of the sheet flips; its new value.
INT FlipEnterToggle(LPCPROPSHEETPAGEW pSheet, INT n) {
    PSHEETWORK pWork = Work(pSheet);
    // Without work memory the answer is 1, so the caller opens its dialog as usual.
    if (!pWork)
        return 1;
    const size_t cb = SHEETWORK_BASIC_ENTERTOGGLES + static_cast<size_t>(n) * sizeof(INT);
    // The first call on a stored 0 gives 1 and the next gives 0. Callers skip their dialog on 0,
    // so with the Enter key down every second choice is taken without opening it.
    const INT v = SheetWork_Read<INT>(pWork, cb) ? 0 : 1;
    SheetWork_Write<INT>(pWork, cb, v);
    return v;
}

// Replaces just the size-kind bits of the shared flag word; dwKind must already be in their
// position. ChangePaperSize passes 0 for the document size and 2 for the output size.
void SetSizeKind(LPCPROPSHEETPAGEW pSheet, DWORD dwKind) {
    if (PSHEETWORK pWork = Work(pSheet))
        SheetWork_Write<DWORD>(
            pWork, SHEETWORK_DLGFLAGS,
            (SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) & ~SHEETWORK_DLGFLAGS_SIZEKIND) | dwKind);
}

// Same pattern for the user-setting bits: ChangeStoreJob passes 8 before the dialog, and 0 clears
// the reason afterwards.
void SetUserSettingReason(LPCPROPSHEETPAGEW pSheet, DWORD dwReason) {
    if (PSHEETWORK pWork = Work(pSheet))
        SheetWork_Write<DWORD>(
            pWork, SHEETWORK_DLGFLAGS,
            (SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) & ~SHEETWORK_DLGFLAGS_USERSETTING) | dwReason);
}

// Packs a size structure into the 64-bit value an override takes. Shorter types are padded with
// zeros, and anything beyond 8 bytes is cut off.
template <typename T> ULONGLONG Bits(const T& v) {
    ULONGLONG q = 0;
    memcpy(&q, &v, sizeof(v) < sizeof(q) ? sizeof(v) : sizeof(q));
    return q;
}

// After a rule accepted (199) a confirmed user size: the inch size follows the 0.1 mm size and the limits.
void AlignInchSize(LPCPROPSHEETPAGEW pSheet, POEMDEV p, bool bOutput) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    ULONGLONG qMin = 0, qMax = 0;
    // Without limits the inch size is left as it is.
    if (!pCmn || !GetUserPaperLimits(UiGetDevOption(pSheet), pCmn, &qMin, &qMax))
        return;
    const SHORTSIZE mm = bOutput ? p->sizOutUserDefPaperMM : p->sizInUserDefPaperMM;
    SIZE in = bOutput ? p->sizOutUserDefPaperIN : p->sizInUserDefPaperIN;
    const bool bFine = pCmn->nPaperSizeFigure == 1;
    const INT w0 = static_cast<INT>(USERPAPER_WIDTH(qMin)), w1 = static_cast<INT>(USERPAPER_WIDTH(qMax));
    const INT l0 = static_cast<INT>(USERPAPER_LENGTH(qMin)), l1 = static_cast<INT>(USERPAPER_LENGTH(qMax));
    INT aMin[2], aMax[2];
    if (bFine) {
        // The inch value is replaced only when it no longer converts to the current 0.1 mm size,
        // which keeps an entry finer than 0.1 mm intact.
        if (UiIn1000ToMm10(in.cx) != mm.cx)
            in.cx = UiMm10ToIn1000(mm.cx);
        if (UiIn1000ToMm10(in.cy) != mm.cy)
            in.cy = UiMm10ToIn1000(mm.cy);
        // Lower limits are rounded up and upper ones down, so an inch value at its limit does not
        // fall outside the metric range.
        aMin[0] = UiMm10ToIn1000Up(w0), aMin[1] = UiMm10ToIn1000Up(l0);
        aMax[0] = UiMm10ToIn1000Down(w1), aMax[1] = UiMm10ToIn1000Down(l1);
    } else {
        // At 1/100 inch the value is simply derived from the metric size.
        in.cx = UiMm10ToIn100(mm.cx);
        in.cy = UiMm10ToIn100(mm.cy);
        aMin[0] = UiMm10ToIn100Up(w0), aMin[1] = UiMm10ToIn100Up(l0);
        aMax[0] = UiMm10ToIn100Down(w1), aMax[1] = UiMm10ToIn100Down(l1);
    }
    // The upper limit is applied first and the lower one second, so the lower limit wins if
    // rounding makes the two cross.
    in.cx = in.cx < aMax[0] ? in.cx : aMax[0];
    in.cx = in.cx > aMin[0] ? in.cx : aMin[0];
    in.cy = in.cy < aMax[1] ? in.cy : aMax[1];
    in.cy = in.cy > aMin[1] ? in.cy : aMin[1];
    if (bOutput)
        p->sizOutUserDefPaperIN = in;
    else
        p->sizInUserDefPaperIN = in;
}

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet);

// The fit zoom into 1033 (the edit's EN_CHANGE stores it) while auto zoom is on.
void ShowFitZoom(HWND hPage, LPCPROPSHEETPAGEW pSheet, bool bCompare) {
    POEMDEV p = Dev(pSheet);
    if (!p || !p->bScaleAuto)
        return;
    const INT nFit = UiCalcFitZoom(pSheet, p, nullptr);
    // No usable fit: the number on display stays.
    if (nFit <= 0)
        return;
    BOOL bNumber = FALSE;
    const UINT nShown = GetDlgItemInt(hPage, 1033, &bNumber, FALSE);
    // With bCompare set, an equal number is not written again, which spares an EN_CHANGE and the
    // work OnZoomValue would do for it.
    if (!bCompare || !bNumber || static_cast<INT>(nShown) != nFit)
        SetDlgItemInt(hPage, 1033, static_cast<UINT>(nFit), FALSE);
}

// The document (bOutput false, 1000) or output (true, 1040) paper size was chosen.
INT_PTR ChangePaperSize(HWND hPage, LPCPROPSHEETPAGEW pSheet, bool bOutput) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    if (!p || !pWork)
        return TRUE;
    const INT nCtrl = bOutput ? 1040 : 1000;
    // The old id and its metric and inch sizes are kept together, because the user-size dialog can
    // change the dimensions while the id stays 256.
    const SHORT nKept = bOutput ? p->nOutPaperSize : p->nPaperSize;
    const SHORTSIZE mmKept = bOutput ? p->sizOutUserDefPaperMM : p->sizInUserDefPaperMM;
    const SIZE inKept = bOutput ? p->sizOutUserDefPaperIN : p->sizInUserDefPaperIN;
    const SHORTSIZE serverKept = p->sizServerPaper;
    const UINT ovSize = bOutput ? VIEWOVR_OUTPAPERSIZE : VIEWOVR_PAPERSIZE;
    const UINT ovMm = bOutput ? VIEWOVR_OUTUSERMM : VIEWOVR_INUSERMM;
    const UINT ovIn = bOutput ? VIEWOVR_OUTUSERIN : VIEWOVR_INUSERIN;
    SheetWork_Write<INT>(pWork, bOutput ? SHEETWORK_BASIC_PREVOUTPAPER : SHEETWORK_BASIC_PREVPAPER, nKept);
    // The old values stand in the view overrides while dialogs and rules run. From here on, each
    // way out has to call clearOverrides.
    View_SetPaperOverride(pWork, ovSize, static_cast<USHORT>(nKept));
    View_SetPaperOverride(pWork, ovMm, Bits(mmKept));
    View_SetPaperOverride(pWork, ovIn, Bits(inKept));
    auto restore = [&]() {
        if (bOutput) {
            p->nOutPaperSize = nKept;
            p->sizOutUserDefPaperMM = mmKept;
            p->sizOutUserDefPaperIN = inKept;
        } else {
            p->nPaperSize = nKept;
            p->sizInUserDefPaperMM = mmKept;
            p->sizInUserDefPaperIN = inKept;
        }
    };
    auto clearOverrides = [&]() {
        View_ClearPaperOverride(pWork, ovSize);
        View_ClearPaperOverride(pWork, ovMm);
        View_ClearPaperOverride(pWork, ovIn);
    };
    const INT nSel = static_cast<INT>(DlgGetComboSel(hPage, nCtrl));
    const LONG nId = ItemId(hPage, nCtrl, nSel);
    // No record behind the selection: the settings were not touched yet, so removing the overrides
    // is enough.
    if (nId < 0) {
        clearOverrides();
        return TRUE;
    }
    if (bOutput)
        p->nOutPaperSize = static_cast<SHORT>(nId);
    else
        p->nPaperSize = static_cast<SHORT>(nId);
    bool bConfirmed = false, bSkipped = false, bStopped = false;
    // Choosing the user size again is not treated as no change, since the dialog may be opened to
    // edit its dimensions.
    if (nId == kUserPaper) {
        bool bMarked = false;
        if (bOutput) {
            const PAPERLISTITEM* e =
                reinterpret_cast<const PAPERLISTITEM*>(DlgGetComboItemData(hPage, 1040, nSel));
            bMarked = e && e->dwDisabled != 0;
        } else if (const PAPERLISTITEM* e = FindListEntry(CustPaper_GetPaperSizeList(pSheet),
                                                          CustPaper_GetPaperSizeCount(pSheet), kUserPaper)) {
            bMarked = e->dwDisabled != 0;
        }
        // When the list marks the user size as disabled, the rules are asked before the dialog
        // opens, so the user does not fill it in for a size that is then refused.
        const INT nPre =
            bMarked ? DoConstraints(0, hPage, ToolWnd(pSheet), static_cast<WORD>(nCtrl), -1, 0) : 0;
        if (nPre == 100 || nPre == 101) {
            restore();
            bOutput ? ShowOutPaperSize(hPage, pSheet) : ShowPaperSize(hPage, pSheet);
            // On every second choice with Enter down, the dialog and the rules below are skipped,
            // and the size id already stored stays.
            bStopped = true;
        } else if (UiIsEnterKeyDown() && FlipEnterToggle(pSheet, bOutput ? 1 : 0) == 0) {
            bSkipped = true;
        } else {
            SetSizeKind(pSheet, bOutput ? 2 : 0);
            // The flag is raised just while the modal dialog runs and must be lowered whatever its
            // result.
            UiSetSubDlgOpen(pSheet, 1);
            const INT_PTR nResult = DlgBox_UserPaper(hPage, pSheet);
            UiSetSubDlgOpen(pSheet, 0);
            if (nResult == 1) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, p);
                bConfirmed = true;
            } else {
                // After a cancel the old id returns. The rules below still run, then with the
                // restored size.
                if (bOutput)
                    p->nOutPaperSize = nKept;
                else
                    p->nPaperSize = nKept;
                bOutput ? ShowOutPaperSize(hPage, pSheet) : ShowPaperSize(hPage, pSheet);
            }
        }
    } else if (!bOutput) {
        // The same document size again: nothing to read, judge or mark.
        if (nId == nKept) {
            clearOverrides();
            return TRUE;
        }
        if (!ReadPaperSize(hPage, pSheet)) {
            clearOverrides();
            return TRUE;
        }
    }
    if (!bSkipped && !bStopped) {
        if (bOutput) {
            ReadOutPaperSize(hPage, pSheet);
            // Output size and zoom belong together in auto mode, so the fitted zoom is written
            // before the rules look at the settings.
            ShowFitZoom(hPage, pSheet, false);
        }
        const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), static_cast<WORD>(nCtrl), -1, 0);
        if (nResult == 100 || nResult == 101) {
            restore();
            // ReadPaperSize may have replaced the server form's dimensions, so they return
            // together with the id.
            if (!bOutput)
                p->sizServerPaper = serverKept;
            if (bConfirmed) {
                // Cleared before SetActive, which runs the rules again and shows the controls from
                // the restored settings. The general clearing further down then finds nothing left
                // to do.
                clearOverrides();
                SetActive(hPage, pSheet);
            } else if (bOutput) {
                ShowOutPaperSize(hPage, pSheet);
            } else {
                // With the old size back, the rules run again for no particular control, before
                // the combo shows the result.
                DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
                ShowPaperSize(hPage, pSheet);
            }
        } else if (nResult == 199 && bConfirmed) {
            AlignInchSize(pSheet, p, bOutput);
        }
    }
    clearOverrides();
    if (UiHintRefreshAllowed(hPage, pSheet))
        DispHintControl(hPage, pSheet, kPage);
    // Compared by id, so a user size edited from 256 to 256 does not get here; the dialog branch
    // has already marked that change.
    if ((bOutput ? p->nOutPaperSize : p->nPaperSize) != nKept) {
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        Page_MarkChanged(hPage, pSheet);
    }
    // For the output size the zoom was already written above and is written again without a
    // comparison, since the rules may have changed the paper since.
    ShowFitZoom(hPage, pSheet, !bOutput);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR ChangeInTray(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = Work(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !pWork || !f)
        return TRUE;
    // Both values are kept, because choosing a tray with its own record also replaces the paper
    // type.
    const SHORT nKeptTray = p->nDefaultSource, nKeptType = p->nMediaType;
    View_SetPrinterOverride(pWork, VIEWOVR_PRN_INTRAY + 1, static_cast<USHORT>(nKeptTray));
    ReadInTray(hPage, pSheet);
    // A fixed tray brings its own paper type. It has to be in place before the rules run, or they
    // would judge the new tray with the old tray's paper.
    if (TraySetting() && !IsAutoTray(p->nDefaultSource)) {
        const INT n = TrayRecord(p, p->nDefaultSource);
        if (n >= 0) {
            p->nMediaType = p->PTInfoEach[n].nPaperType2;
            ShowMediaType(hPage, pSheet);
        }
    }
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1006, -1, 0);
    // Taken before the undo, so it is also true for a refused tray. The paper type is then shown
    // and loaded again for whichever tray ends up selected.
    const bool bTrayChanged = TraySetting() && nKeptTray != p->nDefaultSource;
    if (nResult == 100 || nResult == 101) {
        p->nDefaultSource = nKeptTray;
        // Just the auto tray needs the kept type back. For a fixed tray the block further down
        // reloads the type from the tray's record.
        if (f->fgPaperSourceTraySetting && IsAutoTray(nKeptTray))
            p->nMediaType = nKeptType;
        if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
            pPub->dmDefaultSource = nKeptTray;
        ShowInTray(hPage, pSheet);
    }
    View_ClearPrinterOverride(pWork, VIEWOVR_PRN_INTRAY + 1);
    DispHintControl(hPage, pSheet, kPage);
    if (p->nDefaultSource != nKeptTray)
        Page_MarkChanged(hPage, pSheet);
    if (bTrayChanged) {
        ShowMediaType(hPage, pSheet);
        // Leaves nMediaType equal to the record of the selected tray; with the auto tray it keeps
        // its value.
        if (!IsAutoTray(p->nDefaultSource)) {
            const INT n = TrayRecord(p, p->nDefaultSource);
            if (n >= 0)
                p->nMediaType = p->PTInfoEach[n].nPaperType2;
        }
    }
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

// Paper Setting... (130) and Auto Paper Setting... (164): the tray paper dialogs, then the whole refresh.
INT_PTR OpenTrayPaperDialog(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nTemplate) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // The paper dialog is preceded by a sync, so the tray record holds the type chosen on the
    // page.
    if (nTemplate == 130)
        Basic_SyncTrayMediaType(p);
    const INT_PTR nResult =
        nTemplate == 130 ? Basic_OpenPaperSetting(hPage, pSheet) : Basic_OpenAutoTray(hPage, pSheet);
    if (nResult == 1) {
        const CMNDCFEATURE* f = Features();
        // The dialog may have changed the tray's record, so nMediaType is read back from it. With
        // the detail dialog in use the combo is not involved.
        if (nTemplate == 130 && f && !f->fgMediaTypeDetail) {
            ShowMediaType(hPage, pSheet);
            if (!IsAutoTray(p->nDefaultSource)) {
                const INT n = TrayRecord(p, p->nDefaultSource);
                if (n >= 0)
                    p->nMediaType = p->PTInfoEach[n].nPaperType2;
            }
        }
        UiMarkPageChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
    }
    // Runs after a cancel too, so the page is rebuilt from the settings either way.
    SetActive(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    return TRUE;
}

void RepaintAfterEdit(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nUpDown) {
    PSHEETWORK pWork = Work(pSheet);
    // On an active My Tab the whole top-level window is repainted, otherwise just this page.
    PMYTABSTATE pState = SheetWork_GetMyTabState(pWork);
    if (pState && MyTabIsActive(pSheet))
        DlgInvalidate(GetAncestor(hPage, GA_ROOT));
    else
        DlgInvalidate(hPage);
    // The up-down's area is first taken out of the pending repaint and then invalidated by itself
    // below.
    if (pWork)
        UiValidateCtrlRect(pWork, hPage, nUpDown);
    DlgInvalidateItem(hPage, nUpDown);
}

INT_PTR ChangeZoomMode(HWND hPage, LPCPROPSHEETPAGEW pSheet, WORD wCtrl) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    const BYTE bKept = p->bScaleAuto;
    ReadZoomMode(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), wCtrl, -1, 0);
    if (nResult == 100 || nResult == 101) {
        // Undoes the setting and then both buttons, which the click had already changed.
        p->bScaleAuto = bKept;
        ShowZoomMode(hPage, pSheet);
    }
    DispHintControl(hPage, pSheet, kPage);
    if (p->bScaleAuto != bKept) {
        // Same range as in InitDialog: from 1 with auto zoom, from the zoom minimum with manual
        // zoom.
        SendDlgItemMessageW(hPage, 1206, UDM_SETRANGE, 0,
                            MAKELPARAM(UiGetZoomMax(), p->bScaleAuto ? 1 : UiGetZoomMin()));
        Page_MarkChanged(hPage, pSheet);
    }
    if (p->bScaleAuto) {
        ShowFitZoom(hPage, pSheet, false);
    } else if (p->nScale < UiGetZoomMin() || p->nScale > UiGetZoomMax()) {
        // Returning to manual zoom from a fitted value outside the limits: with a minimum of 25, a
        // fitted 18 becomes 100. The edit's EN_CHANGE stores the number.
        SetDlgItemInt(hPage, 1033, 100, FALSE);
    }
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR OnZoomManual(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    // Booklet printing (duplex 3 or 4) needs the automatic zoom, so choosing manual zoom ends the
    // booklet first. A core sheet skips this.
    if (p && f && DlgIsChecked(hPage, 1228) && !UiIsCoreSheet(pSheet) &&
        (p->nDuplex == 3 || p->nDuplex == 4) && f->fgBookletPrint) {
        const DEVOPTION* pOpt = UiGetDevOption(pSheet);
        // The question appears only if the device options ask for constraint messages; otherwise
        // the booklet is ended without asking. On No the buttons go back and the settings were
        // never touched.
        if (pOpt && pOpt->nDisplayConstMsg != 0 && Page_AskChangeMessage(72) == IDNO) {
            CheckDlgButton(hPage, 1227, BST_CHECKED);
            CheckDlgButton(hPage, 1228, BST_UNCHECKED);
            DlgSetFocusItem(hPage, 1227);
            return TRUE;
        }
        // 1 is single-sided in the public DEVMODE too; the option item is selected by its key text
        // instead.
        p->nDuplex = 1;
        if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
            pPub->dmDuplex = 1;
        WCHAR szNone[64] = {};
        if (UiLoadDuplexKeyNone(pSheet, szNone, 64) > 0)
            UiSetOptItemSelByData(pSheet, DMPUB_DUPLEX, szNone);
    }
    return ChangeZoomMode(hPage, pSheet, 1228);
}

// The constraint engine wrote the number into an edit (bit 0x80 of the dialog flag word): cleared, TRUE.
bool TakeEngineWritten(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = Work(pSheet);
    if (!pWork)
        return false;
    // Reading and clearing belong together: the bit covers one write by the engine, so the next
    // entry by the user is evaluated normally.
    const DWORD dw = SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS);
    if (!(dw & 0x80u))
        return false;
    SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS, dw & ~0x80u);
    return true;
}

INT_PTR OnZoomValue(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // Kept before the read, so the page is marked only when the stored zoom really changed. Text
    // that merely differs in form does not count.
    const SHORT nKept = p->nScale;
    TakeEngineWritten(pSheet); // the zoom is evaluated when the edit loses the focus, not here
    ReadZoomValue(hPage, pSheet);
    if (p->nScale != nKept)
        Page_MarkChanged(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    RepaintAfterEdit(hPage, pSheet, 1206);
    return TRUE;
}

INT_PTR OnZoomKillFocus(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The rules see the finished number here. On 100 the focus returns to the edit, and the hint
    // and enable refresh is left out.
    if (DoConstraints(0, hPage, ToolWnd(pSheet), 1033, -1, 0) == 100) {
        DlgSetFocusItem(hPage, 1033);
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    DispHintControl(hPage, pSheet, kPage);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR OnCopies(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    const WORD wKept = p->nCopies;
    // A refusal has already put the old count back, so nothing else is to be done.
    if (!ReadCopies(hPage, pSheet))
        return FALSE;
    // Checked after the read, so that a count forced by a rule still reaches the settings, and
    // before DoConstraints, which would otherwise judge its own result again.
    if (TakeEngineWritten(pSheet)) {
        // A rule forced the number: it is read, not evaluated again.
        if (p->nCopies != wKept)
            Page_MarkChanged(hPage, pSheet);
        return TRUE;
    }
    if (DoConstraints(0, hPage, ToolWnd(pSheet), 1011, -1, 0) == 100) {
        DlgSetFocusItem(hPage, 1011);
        // The count must be restored before ShowCopies, which writes the edit and thereby raises
        // EN_CHANGE again.
        p->nCopies = wKept;
        ShowCopies(hPage, pSheet);
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    DispHintControl(hPage, pSheet, kPage);
    if (p->nCopies != wKept)
        Page_MarkChanged(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    RepaintAfterEdit(hPage, pSheet, 1012);
    return TRUE;
}

INT_PTR OpenUserSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return DlgBox_UserSetting(hPage, pSheet);
}

INT_PTR ChangeStoreJob(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    const BYTE nKept = p->nOutputMethod;
    ReadStoreJob(hPage, pSheet);
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), 1138, -1, 0);
    if (nResult == 100 || nResult == 101) {
        // After a refusal the old method is back, so the password step below looks at the old
        // method.
        p->nOutputMethod = nKept;
        ShowStoreJob(hPage, pSheet);
    }
    if (UiHintRefreshAllowed(hPage, pSheet))
        DispHintControl(hPage, pSheet, kPage);
    // Methods 3 and 17 need a password. The setting dialog opens only when the stored one does not
    // decipher to any text.
    if ((p->nOutputMethod == 3 || p->nOutputMethod == 17) &&
        !Basic_HasStoredPassword(UiGetPrinterHandle(pSheet), p)) {
        // As with the user size, every second choice with Enter down goes through without the
        // dialog.
        if (!(UiIsEnterKeyDown() && FlipEnterToggle(pSheet, 2) == 0)) {
            SetUserSettingReason(pSheet, 8);
            if (OpenUserSetting(hPage, pSheet) == 1) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, p);
            } else {
                // Cancelling the dialog gives up the new method, because it would have no
                // password.
                p->nOutputMethod = nKept;
                ShowStoreJob(hPage, pSheet);
            }
            SetUserSettingReason(pSheet, 0);
        }
    }
    if (p->nOutputMethod != nKept)
        Page_MarkChanged(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR OnUserSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (OpenUserSetting(hPage, pSheet) == 1) {
        UiMarkPageChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, Dev(pSheet));
    }
    // Cleared whatever the dialog returned, so a reason left in the flag word does not reach the
    // next call.
    SetUserSettingReason(pSheet, 0);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR OnAuthentication(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    PDEVOPTION pDevOption = UiGetDevOption(pSheet);
    // The sheet's communication record, which the UI core made with the sheet.
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    LPVOID pCom = pWork ? SheetWork_Read<LPVOID>(pWork, SHEETWORK_COMM_RECORD) : nullptr;
    // Done before the dialog type is chosen, since that choice reads the device options handed
    // over here.
    VXLK_RefreshDeviceAuth(hPage, hPrinter, pCom, pDevOption, pWork, Dev(pSheet));
    // 0 leads to the driver's own authentication dialog, anything else to the server
    // authentication dialog. A result other than 1 ends the handler without marking the page.
    if (Auth_IsMiddleServerAuth(GetCmnDcData(), pDevOption, GetDevOptItemTable()) == 0) {
        if (DlgBox_AuthenticationSetting(hPage, pSheet) != 1) {
            DlgInvalidate(hPage);
            return TRUE;
        }
    } else if (MsAuth_ShowAuthDialog(pSheet, hPage, Dev(pSheet), pDevOption, hPrinter, pCom, nullptr) != 1) {
        return TRUE;
    }
    UiMarkPageChanged(hPage, pSheet); // the preset is not marked "Untitled"
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

// ---- Owner-drawn combo items
// -------------------------------------------------------------------------------

bool DrawsFocus(const DRAWITEMSTRUCT* d) {
    // An item id of -1 is an empty combo, which has no item to draw but can still show the focus.
    return static_cast<INT>(d->itemID) == -1 || d->itemAction == ODA_FOCUS ||
           ((d->itemState & ODS_FOCUS) && GetFocus() == d->hwndItem);
}

bool DrawsItem(const DRAWITEMSTRUCT* d) {
    // Requests that merely move the focus do not redraw the item.
    return static_cast<INT>(d->itemID) != -1 &&
           (d->itemAction == ODA_DRAWENTIRE || d->itemAction == ODA_SELECT);
}

void DrawPaperSizeItem(LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* d) {
    if (DrawsItem(d)) {
        DlgFillItemBackground(d, 0);
        // The id is looked up in the sheet's list, because the item data of the user size is a
        // description record without the list's icon and disabled mark.
        const LONG nId = d->itemData ? reinterpret_cast<const CMNDCITEMHEAD*>(d->itemData)->nId : -1;
        if (const PAPERLISTITEM* e =
                FindListEntry(CustPaper_GetPaperSizeList(pSheet), CustPaper_GetPaperSizeCount(pSheet), nId))
            DlgDrawItemIconText(d, e->dwDisabled ? e->wIconId : 0, e->szName);
    }
    if (DrawsFocus(d))
        DlgDrawItemFocus(d, 0);
}

void DrawStoreJobItem(const DRAWITEMSTRUCT* d) {
    if (DrawsItem(d) && d->itemData) {
        DlgFillItemBackground(d, 0);
        const CMNDCOPTION* o = reinterpret_cast<const CMNDCOPTION*>(d->itemData);
        // Image and mask for methods not named below. The methods 3 and 17 share one pair.
        UINT nImage = 767, nMask = 768;
        switch (o->head.nId) {
        case 1:
            nImage = 771, nMask = 772;
            break;
        case 2:
            nImage = 773, nMask = 774;
            break;
        case 3:
        case 17:
            nImage = 769, nMask = 770;
            break;
        case 4:
            nImage = 777, nMask = 778;
            break;
        case 11:
            nImage = 781, nMask = 782;
            break;
        default:
            break;
        }
        WCHAR szName[49] = {};
        memcpy(szName, o->szDispName, sizeof(o->szDispName));
        // A disabled method gets a second image and mask; 0, 0 means none.
        DlgDrawItemMaskedBitmapText(d, nImage, nMask, 0, szName, o->head.dwDisabled ? 779 : 0,
                                    o->head.dwDisabled ? 780 : 0);
    }
    if (DrawsFocus(d))
        DlgDrawItemFocus(d, 0);
}

// These records hold the control id, the field's offset and size in OEMDEV, the read and show
// steps, and a picture control to redraw, 0 for none. The size must match the field: 1 for the
// BYTE flags, 2 for nMediaType and nFullBleed.
const PAGESETTING kCollate = {1014, offsetof(OEMDEV, bCollate), 1, ReadCollate, ShowCollate, 1203};
const PAGESETTING kJobOffset = {1018, offsetof(OEMDEV, bJobOffset), 1, ReadJobOffset, ShowJobOffset, 1145};
const PAGESETTING kPaperOption1 = {
    1193, offsetof(OEMDEV, bPaperOption1), 1, ReadPaperOption1, ShowPaperOption1, 1203};
const PAGESETTING kPaperOption2 = {
    1194, offsetof(OEMDEV, bPaperOption2), 1, ReadPaperOption2, ShowPaperOption2, 1203};
const PAGESETTING kMediaType = {1003, offsetof(OEMDEV, nMediaType), 2, ReadMediaType, ShowMediaType, 0};
const PAGESETTING kFullBleed = {2500, offsetof(OEMDEV, nFullBleed), 2, ReadFullBleed, ShowFullBleed, 0};

// The Default button: every setting the page shows goes back to the printer's default.
INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // Without defaults the button does nothing.
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    const SHORT nScaleBefore = p->nScale;
    bool bChanged = false;
    // Stores a default only if it differs, then shows it. The result tells the caller whether a
    // dependent picture or fix is due; bChanged collects the changes for the steps at the end.
    auto take = [&](auto& field, const auto& value, void (*pfnShow)(HWND, LPCPROPSHEETPAGEW)) {
        if (field == value)
            return false;
        field = value;
        if (pfnShow)
            pfnShow(hPage, pSheet);
        bChanged = true;
        return true;
    };
    if (DlgHasItem(hPage, 2500))
        take(p->nFullBleed, d.nFullBleed, ShowFullBleed);
    if (DlgHasItem(hPage, 1000))
        take(p->nPaperSize, d.nPaperSize, ShowPaperSize);
    if (DlgHasItem(hPage, 1040))
        take(p->nOutPaperSize, d.nOutPaperSize, ShowOutPaperSize);
    // The units have no control on this page, so there is nothing to test for or to show.
    take(p->byUnitInUserDefPaper, d.byUnitInUserDefPaper, nullptr);
    take(p->byUnitOutUserDefPaper, d.byUnitOutUserDefPaper, nullptr);
    if (DlgHasItem(hPage, 1006))
        take(p->nDefaultSource, d.nDefaultSource, ShowInTray);
    if (DlgHasItem(hPage, 1003)) {
        const CMNDCFEATURE* f = Features();
        // When trays carry their own paper type and the tray is not on the page, the general type
        // is reset only for the auto tray.
        if (!f || !f->fgPaperSourceTraySetting || DlgHasItem(hPage, 1006) || IsAutoTray(p->nDefaultSource))
            take(p->nMediaType, d.nMediaType, ShowMediaType);
    }
    if (DlgHasItem(hPage, 1012)) {
        BOOL bNumber = FALSE;
        const INT nShown = static_cast<INT>(GetDlgItemInt(hPage, 1011, &bNumber, TRUE));
        // The edit may show a number that was never stored, such as one beyond the limit. It is
        // then written again even though the setting already equals the default.
        if (!take(p->nCopies, d.nCopies, ShowCopies) && nShown != static_cast<INT>(p->nCopies)) {
            ShowCopies(hPage, pSheet);
            bChanged = true;
        }
    }
    if (DlgHasItem(hPage, 1014) && take(p->bCollate, d.bCollate, ShowCollate))
        DlgInvalidateItem(hPage, 1203);
    if (DlgHasItem(hPage, 1018) && take(p->bJobOffset, d.bJobOffset, ShowJobOffset))
        DlgInvalidateItem(hPage, 1145);
    // The fixes for the orientation follow at once, so the settings agree before the rules run.
    if (DlgHasItem(hPage, 1020) && take(p->nOrientation, d.nOrientation, ShowOrientation)) {
        for (PFN_FIX fix : kOrientationFixes)
            fix(pSheet);
    }
    if (DlgHasItem(hPage, 1227)) {
        take(p->bScaleAuto, d.bScaleAuto, ShowZoomMode);
        // The zoom number is reset for manual zoom only. In auto mode the fitted value further
        // down replaces it.
        if (p->bScaleAuto == 0 && DlgHasItem(hPage, 1033))
            take(p->nScale, d.nScale, ShowZoomValue);
    }
    if (DlgHasItem(hPage, 1138)) {
        FIXSETTING fix;
        memset(&fix, 0, sizeof(fix));
        ReadFixSetting(UiGetPrinterHandle(pSheet), &fix);
        // An output method held by a fixed setting of the printer is not reset.
        if (!IsFixSettingKey(&fix, "OutputMethod"))
            take(p->nOutputMethod, d.nOutputMethod, ShowStoreJob);
    }
    if (DlgHasItem(hPage, 1193))
        take(p->bPaperOption1, d.bPaperOption1, ShowPaperOption1);
    if (DlgHasItem(hPage, 1194))
        take(p->bPaperOption2, d.bPaperOption2, ShowPaperOption2);

    // The controls reset above may have been disabled, so the focus is secured on the Default
    // button.
    DlgEnsureFocus(hPage, 1032);
    if (bChanged) {
        // Staple and punch are fixed before the rules, so these see a consistent job, and again
        // afterwards, since the rules may have changed paper or orientation.
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        DispHintControl(hPage, pSheet, kPage);
    }
    if (p->bScaleAuto) {
        const INT nFit = UiCalcFitZoom(pSheet, p, nullptr);
        // Stored only when it fits a SHORT and differs from the current zoom.
        if (nFit > 0 && nFit <= 0x7FFF && nFit != p->nScale) {
            p->nScale = static_cast<SHORT>(nFit);
            ShowZoomValue(hPage, pSheet);
        }
    }
    // The zoom is compared with its value on entry, so a change made by the fit alone also marks
    // the page.
    if (bChanged || p->nScale != nScaleBefore)
        Page_MarkChanged(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const HWND hTool = ToolWnd(pSheet);
    const DWORD dw = static_cast<DWORD>(wParam);
    // Compares the control id in the low word and the notification code in the high word at once,
    // so another notification from the same control does not match.
    auto is = [dw](WORD wCode, WORD wId) { return dw == static_cast<DWORD>(MAKELONG(wId, wCode)); };
    if (is(BN_CLICKED, 1020) || is(BN_CLICKED, 1023)) {
        ChangeOrientation(hPage, pSheet, LOWORD(dw));
        return TRUE;
    }
    if (is(BN_CLICKED, 1227))
        return ChangeZoomMode(hPage, pSheet, 1227);
    if (is(BN_CLICKED, 1228))
        return OnZoomManual(hPage, pSheet);
    if (is(EN_CHANGE, 1033))
        return OnZoomValue(hPage, pSheet);
    if (is(EN_KILLFOCUS, 1033))
        return OnZoomKillFocus(hPage, pSheet);
    if (is(CBN_SELENDOK, 1000))
        return ChangePaperSize(hPage, pSheet, false);
    if (is(CBN_SELENDOK, 1040))
        return ChangePaperSize(hPage, pSheet, true);
    // Full bleed is judged under page id 200, not under this page's id.
    if (is(BN_CLICKED, 2500))
        return Page_ChangeSetting(hPage, pSheet, hTool, 200, kFullBleed, Basic_UpdateEnable);
    if (is(CBN_SELENDOK, 1006))
        return ChangeInTray(hPage, pSheet);
    if (is(CBN_SELENDOK, 1003))
        return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kMediaType, Basic_UpdateEnable);
    if (is(BN_CLICKED, 1898))
        return OpenTrayPaperDialog(hPage, pSheet, 164);
    if (is(BN_CLICKED, 1287))
        return OpenTrayPaperDialog(hPage, pSheet, 130);
    if (is(EN_CHANGE, 1011))
        return OnCopies(hPage, pSheet);
    // Leaving the copies edit needs no work: OnCopies has already evaluated the number on change.
    if (is(EN_KILLFOCUS, 1011))
        return TRUE;
    if (is(BN_CLICKED, 1014))
        return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kCollate, Basic_UpdateEnable);
    if (is(BN_CLICKED, 1018))
        return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kJobOffset, Basic_UpdateEnable);
    if (is(BN_CLICKED, 1193))
        return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kPaperOption1, Basic_UpdateEnable);
    if (is(BN_CLICKED, 1194))
        return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kPaperOption2, Basic_UpdateEnable);
    if (is(CBN_SELENDOK, 1138))
        return ChangeStoreJob(hPage, pSheet);
    if (is(BN_CLICKED, 1285))
        return OnUserSetting(hPage, pSheet);
    if (is(BN_CLICKED, 2170))
        return OnAuthentication(hPage, pSheet);
    if (is(BN_CLICKED, 1032))
        return OnDefault(hPage, pSheet);
    // The page's own part for these two buttons is just the refresh of the enable states.
    if (is(BN_CLICKED, 1133) || is(BN_CLICKED, 1134)) {
        Basic_UpdateEnable(hPage, pSheet);
        return TRUE;
    }
    return FALSE;
}

// ---- Help, drawing
// ------------------------------------------------------------------------------------------

INT_PTR ContextMenu(HWND hPage, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = UiViewButtonFromPoint(hPage, reinterpret_cast<HWND>(wParam), lParam);
    // The My Tab menu has first choice; help opens when it did not take the click.
    if (!MyTabPageContextMenu(hPage, kPage, hWnd, lParam))
        UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(kHelp));
    return FALSE;
}

// Takes no sheet, because Windows asks for the item height of owner-drawn combos before
// WM_INITDIALOG has stored one.
INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem || pItem->CtlType != ODT_COMBOBOX)
        return FALSE;
    switch (pItem->CtlID) {
    case 1000:
    case 1003:
    case 1006:
    case 1040:
        pItem->itemHeight = 16;
        return TRUE;
    // The store jobs are drawn with a picture beside the name and get items of double height.
    case 1138:
        pItem->itemHeight = 32;
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    POEMDEV p = Dev(pSheet);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    // Stop icons are matched first, so their ids do not need a case in the switch below.
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    switch (nId) {
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, ToolWnd(pSheet));
        return TRUE;
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1108: {
        STOPICONINFO rec{};
        rec.rcIcon = pItem->rcItem;
        rec.dwCtrlId = 1108;
        rec.wImageId = 198;
        rec.wMaskId = 199;
        HintDrawIconBitmaps(hPage, pItem, &rec);
        return TRUE;
    }
    case 1141:
        Basic_DrawItemBitmap(hPage, pItem, 431, 432);
        return TRUE;
    // The picture follows the setting, not the check box, so the setting must be stored before the
    // control is invalidated. 1203 and 1211 work the same way.
    case 1145:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->bJobOffset ? 6073 : 6075, p->bJobOffset ? 6074 : 6076);
        return TRUE;
    case 1203:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->bCollate ? 194 : 196, p->bCollate ? 195 : 197);
        return TRUE;
    case 1211:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->nOrientation == 1 ? 192 : 408,
                                 p->nOrientation == 1 ? 193 : 409);
        return TRUE;
    case 1000:
        DrawPaperSizeItem(pSheet, pItem);
        return TRUE;
    case 1138:
        DrawStoreJobItem(pItem);
        return TRUE;
    // These combos use the general icon item of the quality page; only sizes and store jobs have
    // drawing code here.
    case 1003:
    case 1040:
        return Quality_AdjDrawIconComboItem(hPage, pItem);
    case 1006:
        Stamp_DrawIconComboItem(hPage, pItem);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const DWORD* Basic_HelpTable(void) {
    return kHelp;
}

void Basic_DrawItemBitmap(HWND hPage, const DRAWITEMSTRUCT* pItem, INT nImageId, INT nMaskId) {
    (void)hPage;
    if (!pItem)
        return;
    HINSTANCE hImages = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImages, MAKEINTRESOURCEW(nImageId));
    HBITMAP hMask = LoadBitmapW(hImages, MAKEINTRESOURCEW(nMaskId));
    if (hImage && hMask) {
        const ULONGLONG qSize = UiGetBitmapSize(hImage);
        // The size comes packed in 64 bits, with the width in the low half and the height in the
        // high half.
        const INT cx = static_cast<INT>(qSize & 0xFFFFFFFFu), cy = static_cast<INT>(qSize >> 32);
        if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
            // Centred across, aligned to the top: an item from 10 to 110 and a picture 32 wide
            // give x = 10 + 50 - 16 = 44.
            const INT x = pItem->rcItem.left + (pItem->rcItem.right - pItem->rcItem.left) / 2 - cx / 2;
            const INT y = pItem->rcItem.top;
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            // The mask goes first: AND blackens the places the picture will cover, and XOR then
            // puts the picture in. In the other order the mask would erase the picture.
            BitBlt(pItem->hDC, x, y, cx, cy, hMem, 0, 0, SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pItem->hDC, x, y, cx, cy, hMem, 0, 0, SRCINVERT);
            // The old bitmap goes back in before the DC is deleted, because a bitmap still
            // selected into a DC cannot be deleted.
            SelectObject(hMem, hOld);
            DeleteDC(hMem);
        }
    }
    // Freed separately, so that one bitmap is released even when the other failed to load.
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}

void Basic_UpdateEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f)
        return;
    DlgEnableVisibleItem(hPage, 1033, p->bScaleAuto == 0);
    DlgEnableVisibleItem(hPage, 1206, p->bScaleAuto == 0);
    if (f->fgPaperSourceTraySetting) {
        const INT nTypeCtrl = f->fgMediaTypeDetail ? 1898 : 1003;
        // With trays that carry their own type, only the auto tray leaves the type control
        // enabled. For a fixed tray the picture 1108 is shown instead.
        const bool bAuto = static_cast<DWORD>(p->nDefaultSource) == Cst_GetAutoTrayId();
        DlgShowItem(hPage, 1108, bAuto ? FALSE : TRUE);
        DlgEnableVisibleItem(hPage, nTypeCtrl, bAuto ? TRUE : FALSE);
    }
    View_EnableWebButton(hPage, pSheet);
    HGLOBAL hItems = GetCstItemTable();
    if (DlgHasItem(hPage, 2170)) {
        bool bLocked = false;
        // Authentication can be locked only on a core sheet of a connection printer before Vista
        // with EMF spooling on. There it depends on user authentication or account tracking being
        // selected in the device options.
        if (UiIsCoreSheet(pSheet) && !UiIsVistaOrLater() && IsConnectionPrinter(UiGetPrinterHandle(pSheet)) &&
            f->fgEMFSpool && UiIsEmfSpoolOn(pSheet)) {
            const DEVOPTION* pDevOpt = UiGetDevOption(pSheet);
            const DEVOPTITEM* pItems = GetDevOptItemTable();
            for (LPCSTR v :
                 {"DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"})
                bLocked = bLocked || DevOpt_IsSelected(pDevOpt, pItems, "DevUserAuthentication", v);
            bLocked = bLocked || DevOpt_IsSelected(pDevOpt, pItems, "DevAccountTrack", "DevAccountTrack_Ena");
        }
        // The lock takes precedence over the rules; without it the constraint engine decides.
        if (bLocked)
            DlgEnableVisibleItem(hPage, 2170, FALSE);
        else
            Cst_EnableBoundControl(hPage, kPage, 2170, hItems, TRUE);
    }
    if (DlgHasItem(hPage, 1138)) {
        if (f->fgJobRetention == 1)
            Cst_EnableBoundControl(hPage, kPage, 1138, hItems, TRUE);
        else
            DlgEnableVisibleItem(hPage, 1138, FALSE);
    }
    // Has to stay last, since the steps above may enable controls that a sheet without the right
    // to change settings must keep disabled.
    DisableLocked(hPage, pSheet);
}

void Basic_SyncTrayMediaType(POEMDEV p) {
    if (!p || !TraySetting())
        return;
    // The auto tray and trays without a record have no place for the type, so nMediaType alone
    // holds it then.
    const INT n = TrayRecord(p, p->nDefaultSource);
    if (n >= 0)
        p->PTInfoEach[n].nPaperType2 = p->nMediaType;
}

void Basic_UpdateOutPaperSize(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Without an output size list even the document dimensions are left unchanged.
    if (!p || !pCmn || CustPaper_GetOutPaperSizeCount(pSheet) <= 0)
        return;
    LONG size[2] = {}, margins[4] = {};
    // If the size cannot be found, the paper and margin fields keep their values, and the output
    // size below is worked out from those.
    if (UiGetPaperSizeMargins(pSheet, p, nullptr, p->nPaperSize, FALSE, size, margins)) {
        p->sizPaper.cx = static_cast<SHORT>(size[0]);
        p->sizPaper.cy = static_cast<SHORT>(size[1]);
        p->rcMargin.left = static_cast<SHORT>(margins[0]);
        p->rcMargin.top = static_cast<SHORT>(margins[1]);
        p->rcMargin.right = static_cast<SHORT>(margins[2]);
        p->rcMargin.bottom = static_cast<SHORT>(margins[3]);
    }
    // With these two ids the output sheet has the dimensions of the document paper.
    if (p->nOutPaperSize == 356 || p->nOutPaperSize == 357) {
        p->sizOutPaper = p->sizPaper;
    } else {
        // The stored output id can stand for a size derived from the document, so the real id is
        // asked for first.
        const SHORT o = GetOutPaperSize(pCmn, p);
        if (IsCustomId(static_cast<USHORT>(o))) {
            if (const PAPERLISTITEM* e =
                    FindListEntry(CustPaper_GetOutPaperSizeList(pSheet),
                                  CustPaper_GetOutPaperSizeCount(pSheet), static_cast<USHORT>(o))) {
                // For 358 the sheet is doubled along its width and turned: an entry of 2100 by
                // 2970 gives 2970 by 4200.
                const bool bTwice = p->nOutPaperSize == 358;
                p->sizOutPaper.cx = static_cast<SHORT>(bTwice ? e->nLength : e->nWidth);
                p->sizOutPaper.cy = static_cast<SHORT>(bTwice ? 2 * e->nWidth : e->nLength);
            }
        } else {
            LONG out[2] = {};
            if (GetOutPaperDimension(pCmn, p, out)) {
                p->sizOutPaper.cx = static_cast<SHORT>(out[0]);
                p->sizOutPaper.cy = static_cast<SHORT>(out[1]);
            } else {
                // An unknown output size falls back to the document paper, so sizOutPaper does not
                // keep the dimensions of an earlier choice.
                p->sizOutPaper = p->sizPaper;
            }
        }
    }
    // Carries the measured document size over, replacing what ReadPaperSize wrote shortly before.
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet)) {
        pPub->dmPaperLength = p->sizPaper.cy;
        pPub->dmPaperWidth = p->sizPaper.cx;
    }
}

void Basic_ClearOhpIfUncollated(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || UiIsCoreSheet(pSheet))
        return;
    // Same conflict as in CheckOhpInterleave, but settled without a question and without looking
    // at the paper type.
    if (p->nCopies >= 2 && p->bCollate == 0 && p->bOHP) {
        p->bOHP = 0;
        UiMarkPageChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
        Basic_UpdateEnable(hPage, pSheet);
        DlgInvalidate(hPage);
    }
}

extern "C" INT_PTR CALLBACK Prc_DocPaper1Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // A hook that takes the message ends its handling here, and its answer is returned unchanged.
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
        // Without a sheet none of the notifications can be handled, because the read and show
        // steps depend on its settings.
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_APPLY))
            return Apply(pSheet);
        if (code == static_cast<UINT>(PSN_HELP))
            UiShowHelp(hDlg, HELP_CONTEXT, 1000);
        return FALSE;
    }
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_PAINT:
        return Page_PaintLogo(hDlg);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        return ContextMenu(hDlg, wParam, lParam);
    case WM_DESTROY:
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        // The stored handle is cleared outside My Tab only, matching InitDialog, which stores it
        // only there.
        if (PSHEETWORK pWork = pSheet && !MyTabIsActive(pSheet) ? UiGetSheetWork(pSheet) : nullptr)
            SheetWork_Write<HWND>(pWork, SHEETWORK_BASIC_TOOLWND, nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

bool Basic_HasStoredPassword(HANDLE hPrinter, const OEMDEV* p, BASICPASSWORDWORK* pWork) {
    BASICPASSWORDWORK local;
    BASICPASSWORDWORK& w = pWork ? *pWork : local;
    constexpr INT kChars = BASIC_JOBPASSWORD_CHARS;
    // Cleared before the null test, so a buffer supplied by the caller is blank on the early
    // return as well.
    memset(&w, 0, sizeof(w));
    if (!p)
        return false;
    // Deciphering works on this copy, so the password in the settings stays enciphered.
    memcpy(w.szCopy, p->byJobPassword, kChars);
    const SHORT nLen = p->nJobPasswordLen;
    bool bStored = false;
    // A length of zero, below zero or beyond the field means that no password is stored, and
    // deciphering is not tried.
    if (nLen > 0 && nLen <= kChars) {
        const INT nPlain = UiCrypt_DecryptPassword(hPrinter, w.szCopy, nLen, kChars);
        // The deciphered length must stay below the field size, which leaves room for the
        // terminator set next.
        if (nPlain > 0 && nPlain < kChars) {
            w.szCopy[nPlain] = 0;
            const INT n = MultiByteToWideChar(1252, 0, w.szCopy, -1, w.szWide, kChars + 1);
            // The count includes the terminator, so 1 stands for an empty text and 4 for three
            // characters.
            bStored = n > 1 && w.szWide[0] != 0;
        }
    }
    // Reached with and without success, so the plain text stays neither on the stack nor in the
    // caller's buffer. SecureZeroMemory is not optimised away as a plain memset could be.
    SecureZeroMemory(w.szWide, sizeof(w.szWide));
    SecureZeroMemory(w.szCopy, sizeof(w.szCopy));
    return bStored;
}
