// Printer-stored overlays: the device overlay information dialog and the device overlay file order dialog.
#include "ovldevdlgs.h"

#include <commctrl.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <stdio.h>
#include <string.h>

#include <memory>

#include "../auth/hfcomm.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstpasses.h"
#include "../devmode/devmode.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../quality/qualitypage.h"
#include "../stamps/stampcombo.h"
#include "../stamps/stampdlgutil.h"
#include "../startup/uniglobals.h"
#include "ovldevlist.h"

namespace {

// ---- What both dialogs share ------------------------------------------------------------------------------

LPCPROPSHEETPAGEW Sheet(HWND hDlg) {
    return Stamp_DlgSheet(hDlg);
}
PDEVOVLDISPENTRY Table(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    return pSheet ? Ovl_GetSheetDevOvlTable(pSheet) : nullptr;
}
// The record of number n (1..100); null outside.
const DEVOVLDISPENTRY* Record(HWND hDlg, INT n) {
    PDEVOVLDISPENTRY p = Table(hDlg);
    return p && n >= 1 && n <= static_cast<INT>(DEVOVL_NUMBERS) ? &p[n - 1] : nullptr;
}
// The information dialog and the order dialog hand the chosen overlay number to each other through
// this slot of the sheet's work area. Without a work area the result is 0; as the numbers start at
// 1, that matches no row when FillFileList looks for the current one.
INT FileSel(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_OVL_DEVFILESEL) : 0;
}
void SetFileSel(LPCPROPSHEETPAGEW pSheet, INT n) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(pWork, SHEETWORK_OVL_DEVFILESEL, n);
}
// The fallback order when no stored one can be used: row i holds number i + 1, so row 0 shows
// number 1.
void Identity(INT* pnOrder) {
    for (INT i = 0; i < static_cast<INT>(DEVOVL_NUMBERS); i++)
        pnOrder[i] = i + 1;
}
// Builds the per-printer key path that both the reading and the writing of the order use, so that
// they meet at the same key. pszPath must have room for PRINTERKEY_PATH_CHARS characters. FALSE
// means there is no printer handle, no driver name, or a path that does not fit.
BOOL OrderKeyPath(LPCPROPSHEETPAGEW pSheet, LPWSTR pszPath) {
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : nullptr;
    WCHAR szDriver[PRINTERKEY_NAME_CHARS] = {}, szPrinter[PRINTERKEY_NAME_CHARS] = {};
    if (!hPrinter || !Cmn_GetDriverName(hPrinter, szDriver, PRINTERKEY_NAME_CHARS))
        return FALSE;
    Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS);
    LPCWSTR pszName = szPrinter;
    // Leading backslashes of a network printer name would put empty components into the key path.
    // A name such as \\server\printer becomes server\printer, which the registry takes as two
    // nested keys.
    while (*pszName == u'\\')
        ++pszName;
    const int n = _snwprintf(pszPath, PRINTERKEY_PATH_CHARS, TEXT("Software\\%s\\%s\\%s\\DevOvlDevFile\\"),
                             TEXT("ORVANTE"), szDriver, pszName);
    // _snwprintf returns a negative value for a text that is cut, and exactly the buffer size for
    // one that fits without its terminator. Both fail here, so a path returned with TRUE is
    // terminated.
    return n > 0 && n < static_cast<int>(PRINTERKEY_PATH_CHARS);
}
// The text of a display key of a dialog's table; empty when it has none.
void DispText(LPCSTR pszTable, LPCSTR pszKey, LPWSTR psz, INT cch) {
    // Emptying the buffer first makes a missing key read as an empty text, and the terminator
    // below bounds it. Both writes need cch to be at least 1.
    psz[0] = 0;
    UiGetDispStringByKey(GetDispStrTable(pszTable, 0), pszKey, psz, cch);
    psz[cch - 1] = 0;
}

// ---- Device overlay information (3108) --------------------------------------------------------------------

constexpr INT kInfo = 3108;
// The labels that belong to these controls appear further down as plain numbers: 3115 goes with
// kFrontNo, 3118 with kFrontColor, 3124 with kFrontPlacement.
constexpr INT kTable = 3110, kFetch = 3111, kFrontPrint = 3114, kFrontNo = 3116, kFrontFile = 3117,
              kFrontColor = 3119, kFrontDensity = 3121, kFrontSpin = 3122, kFrontPlacement = 3125,
              kBackPrint = 3126, kBackNo = 3128, kBackFile = 3129, kBackColor = 3131, kBackDensity = 3133,
              kBackSpin = 3134, kBackPlacement = 3137, kSame = 3138, kPages = 3140;
constexpr UINT kInfoHelpTopic = 13300;
// No side chosen at OK, and the order that could not be stored.
constexpr UINT kNoSideMessage = 296, kOrderNotSavedMessage = 299;

// Pairs of a control id and its help topic, closed by 0, 0. A label shares the topic of its
// control, as 3115 and 3116 share 13340.
const DWORD kInfoHelp[] = {3109, 13310, 3110, 13310, 3111, 13320, 3114, 13330, 3112, 13330, 3115, 13340,
                           3116, 13340, 3117, 13350, 3118, 13360, 3119, 13360, 3120, 13370, 3121, 13370,
                           3122, 13370, 3123, 13370, 3124, 13380, 3125, 13380, 3126, 13400, 3113, 13400,
                           3127, 13410, 3128, 13410, 3129, 13420, 3130, 13430, 3131, 13430, 3132, 13440,
                           3133, 13440, 3134, 13440, 3135, 13440, 3136, 13450, 3137, 13450, 3138, 13460,
                           3139, 13470, 3140, 13470, 1032, 9510,  0,    0};
// Ids, closed by 0, that UpdateControls switches off when the user may not modify the document
// settings. 1032, the control InfoOnDefault gives the focus to, is among them.
const INT kInfoNoPermission[] = {3109, 3110, 3111, 3114, 3115, 3116, 3117, 3118, 3119, 3120, 3121,
                                 3122, 3123, 3124, 3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132,
                                 3133, 3134, 3135, 3136, 3137, 3138, 3139, 3140, 1032, 0};
// The colour label and colour combo of both sides, switched off for a monochrome driver; closed by
// 0.
const INT kInfoMono[] = {3118, 3119, 3130, 3131, 0};
// The order of these keys is the row order of the table. ShowTableTexts lists a record's fields in
// the same order, so a row added or moved here must be changed there too, along with its row count
// of 6.
const char* const kRowKeys[] = {"DevOvlName",  "DevOvlPaper",      "DevOvlOrientation",
                                "DevOvlColor", "DevOvlResolution", "DevOvlDate"};

// The tool window and the table's previous procedure are held once for the whole module, so one
// information dialog can be open at a time. InfoOnInit sets them and WM_DESTROY clears them.
HWND s_hInfoTool = nullptr;
WNDPROC s_pfnTableProc = nullptr;

// Returns an address inside the dialog's OEMDEV, not a copy: the handlers write their changes
// straight through it. It is null when the dialog has no OEMDEV, and callers test for that.
DEVOVLINFO* Info(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    return p ? &p->DevOvlInfo : nullptr;
}
// Copies the whole side record, with number, colour, density and placement together. Nothing is
// shown here, so the caller has to refresh the back controls.
void CopyFrontToBack(HWND hDlg) {
    if (DEVOVLINFO* o = Info(hDlg))
        memcpy(&o->DevOvlBack, &o->DevOvlSurface, sizeof(DEVOVLSIDE));
}
bool Same(HWND hDlg) {
    const DEVOVLINFO* o = Info(hDlg);
    return o && o->bDevOvlSameSurface == 1;
}

// The combo's rows: the side's hundred numbers in the stored order.
void FillNumberList(HWND hDlg, INT nCtrlId, UINT nList) {
    HWND h = GetDlgItem(hDlg, nCtrlId);
    if (!h)
        return;
    // Drawing is off while up to a hundred rows are added; the invalidation at the end then
    // repaints the combo once.
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    DlgResetCombo(hDlg, nCtrlId);
    INT anOrder[DEVOVL_NUMBERS];
    DevOvl_ReadFileOrder(Sheet(hDlg), anOrder);
    // nList picks the side's option list, 0 for the front and 1 for the back, under one key for
    // both.
    const BYTE* pRows = reinterpret_cast<const BYTE*>(GetStartupOptionList144("DevOvlSurfaceSelName", nList));
    // The list's rows up to its end: row n - 1 for number n.
    INT nRows = 0;
    while (pRows && nRows < static_cast<INT>(DEVOVL_NUMBERS) &&
           pRows[static_cast<size_t>(nRows) * sizeof(OPTLISTITEM) + offsetof(OPTLISTITEM, szKey)] != 0)
        ++nRows;
    // Rows go in by the stored order, and numbers past the end of the option list are skipped:
    // with an order that starts 3, 1, 2 and an option list of two rows, the combo gets 1 and then
    // 2.
    for (INT n : anOrder) {
        if (n < 1 || n > nRows)
            continue;
        const BYTE* pRow = pRows + static_cast<size_t>(n - 1) * sizeof(OPTLISTITEM);
        WCHAR szText[49];
        Stamp_RowText(pRow, szText);
        const LRESULT i = DlgAddComboString(hDlg, nCtrlId, 0, szText);
        // The item data points into the option list itself. DrawNumberItem reads the row through
        // it at paint time, so the list has to stay in memory as long as the combo is in use.
        if (i >= 0)
            DlgSetComboItemData(hDlg, nCtrlId, static_cast<INT>(i), reinterpret_cast<LPARAM>(pRow));
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
}

// LVM_SETITEMTEXTW takes the row from wParam and needs just the subitem and the text in the
// structure, so no mask is set.
void SetCell(HWND hDlg, INT nRow, INT nCol, LPCWSTR psz) {
    LVITEMW it{};
    it.iSubItem = nCol;
    it.pszText = const_cast<LPWSTR>(psz);
    SendDlgItemMessageW(hDlg, kTable, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow),
                        reinterpret_cast<LPARAM>(&it));
}

void FillTable(HWND hDlg) {
    HWND h = GetDlgItem(hDlg, kTable);
    if (!h)
        return;
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    // Without HDS_BUTTONS the headings do not act as push buttons; this table does nothing on a
    // heading click.
    if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(hHeader, GWL_STYLE,
                          GetWindowLongPtrW(hHeader, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    RECT rc{};
    GetWindowRect(h, &rc);
    // Three equal columns from the window width less 3 pixels: a 303-pixel table gets columns of
    // 100. Whatever stays free on the right is painted by TableEraseProc.
    const INT cx = (rc.right - rc.left - 3) / 3;
    const char* const kColumns[] = {nullptr, "DevOvlSurface", "DevOvlBack"};
    for (INT c = 0; c < 3; c++) {
        WCHAR sz[96] = {};
        if (kColumns[c])
            DispText("Dlg_DevOverlayInfo", kColumns[c], sz, 96);
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = LVCFMT_CENTER;
        col.cx = cx;
        col.pszText = sz;
        col.iSubItem = c;
        SendMessageW(h, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    for (INT r = 0; r < static_cast<INT>(ARRAYSIZE(kRowKeys)); r++) {
        WCHAR sz[96] = {};
        DispText("Dlg_DevOverlayInfo", kRowKeys[r], sz, 96);
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = r;
        it.pszText = sz;
        SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
}

// Shows the records of the two chosen numbers in columns 1 and 2; column 0 holds the row labels
// from FillTable. A side whose number has no record keeps the texts it had. Call it after a side's
// number or the overlay table has changed.
void ShowTableTexts(HWND hDlg) {
    const DEVOVLINFO* o = Info(hDlg);
    if (!o)
        return;
    const INT anNo[] = {o->DevOvlSurface.nDevOvlNo, o->DevOvlBack.nDevOvlNo};
    for (INT c = 0; c < 2; c++) {
        const DEVOVLDISPENTRY* e = Record(hDlg, anNo[c]);
        if (!e)
            continue;
        const WCHAR* apsz[] = {e->szName,  e->szPaper,      e->szOrientation,
                               e->szColor, e->szResolution, e->szDate};
        for (INT r = 0; r < 6; r++) {
            WCHAR sz[DEVOVL_TEXT_CHARS];
            lstrcpynW(sz, apsz[r], DEVOVL_TEXT_CHARS);
            SetCell(hDlg, r, c + 1, sz);
        }
    }
    DlgInvalidateItem(hDlg, kTable);
}

// The edit and its up-down control are set together, so that the next click on the arrows starts
// from the number shown.
void ShowDensity(HWND hDlg, INT nEdit, INT nSpin, INT nValue) {
    Stamp_ShowNumber(hDlg, nEdit, nValue);
    DlgSetUpDownPos32(hDlg, nSpin, nValue);
}

// Selection goes by option id, so the combos must have been filled before this runs.
void SelectAll(HWND hDlg) {
    const DEVOVLINFO* o = Info(hDlg);
    if (!o)
        return;
    Stamp_SelectById(hDlg, kFrontNo, o->DevOvlSurface.nDevOvlNo);
    Stamp_SelectById(hDlg, kFrontColor, o->DevOvlSurface.nDevOvlColor);
    Stamp_SelectById(hDlg, kFrontPlacement, o->DevOvlSurface.nDevOvlPlacement);
    Stamp_SelectById(hDlg, kBackNo, o->DevOvlBack.nDevOvlNo);
    Stamp_SelectById(hDlg, kBackColor, o->DevOvlBack.nDevOvlColor);
    Stamp_SelectById(hDlg, kBackPlacement, o->DevOvlBack.nDevOvlPlacement);
    Stamp_SelectById(hDlg, kPages, o->nDevOvlPages);
}

// Brings the controls in line with the device data, but not their enabled state: the callers
// follow it with DoConstraints and UpdateControls.
void ShowAll(HWND hDlg) {
    const DEVOVLINFO* o = Info(hDlg);
    if (!o)
        return;
    ShowTableTexts(hDlg);
    ShowDensity(hDlg, kFrontDensity, kFrontSpin, o->DevOvlSurface.nDevOvlDensity);
    ShowDensity(hDlg, kBackDensity, kBackSpin, o->DevOvlBack.nDevOvlDensity);
    DlgShowCheck(hDlg, kFrontPrint, o->bDevOvlSurfacePrint != 0);
    DlgShowCheck(hDlg, kBackPrint, o->bDevOvlBackPrint != 0);
    DlgShowCheck(hDlg, kSame, o->bDevOvlSameSurface != 0);
    SelectAll(hDlg);
}

// A control the rules may lock, enabled by its own condition: TRUE when it ends up enabled.
BOOL Lock(HWND hDlg, INT nCtrlId, BOOL bAllow) {
    return Cst_EnableBoundControl(hDlg, kInfo, static_cast<DWORD>(nCtrlId), GetCstItemTable(), bAllow) == 1;
}
// A label follows its control.
void LockPair(HWND hDlg, INT nLabel, INT nCtrlId, BOOL bAllow) {
    DlgEnableVisibleItem(hDlg, nLabel, Lock(hDlg, nCtrlId, bAllow));
}
// A density's four controls: off while its side prints the overlay behind (placement 2), else as the edit's
// lock with the side's condition.
void LockDensity(HWND hDlg, INT nFirst, BOOL bSide, BYTE nPlacement) {
    // The four ids are consecutive, with the edit second: nFirst 3120 covers 3120 to 3123 and asks
    // the rules about 3121. With placement 2 on a printed side the rules are not asked and the
    // whole group goes off.
    const BOOL bOn = bSide && nPlacement == 2 ? FALSE : Lock(hDlg, nFirst + 1, bSide);
    for (INT id = nFirst; id < nFirst + 4; id++)
        DlgEnableVisibleItem(hDlg, id, bOn);
}

// Recomputes which controls are enabled from the check boxes, the stored placements and the rules.
// The two bulk switch-offs at the end must stay last, because the calls before them can enable the
// same controls again.
void UpdateControls(HWND hDlg) {
    const DEVOVLINFO* o = Info(hDlg);
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    if (!o || !pSheet)
        return;
    const BOOL bFront = DlgIsChecked(hDlg, kFrontPrint);
    LockPair(hDlg, 3115, kFrontNo, bFront);
    Lock(hDlg, kFrontFile, bFront);
    LockPair(hDlg, 3118, kFrontColor, bFront);
    LockPair(hDlg, 3124, kFrontPlacement, bFront);
    LockDensity(hDlg, 3120, bFront, o->DevOvlSurface.nDevOvlPlacement);
    // The same-as-front box is judged with the plain back tick before bBack is cleared; judged
    // afterwards, it would lock itself as soon as it is ticked and could not be unticked.
    BOOL bBack = DlgIsChecked(hDlg, kBackPrint);
    Lock(hDlg, kSame, bBack);
    if (DlgIsChecked(hDlg, kSame))
        bBack = FALSE;
    LockPair(hDlg, 3127, kBackNo, bBack);
    Lock(hDlg, kBackFile, bBack);
    LockPair(hDlg, 3130, kBackColor, bBack);
    LockDensity(hDlg, 3132, bBack, o->DevOvlBack.nDevOvlPlacement);
    LockPair(hDlg, 3136, kBackPlacement, bBack);
    // The page choice is open while either side is printed. It reads the back box again because
    // bBack is already FALSE when both sides are the same.
    LockPair(hDlg, 3139, kPages, bFront || DlgIsChecked(hDlg, kBackPrint));
    if (!UiCanModifyDocSettings(pSheet))
        Stamp_EnableItems(hDlg, kInfoNoPermission, FALSE);
    WCHAR szPrinter[PRINTERKEY_NAME_CHARS] = {};
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (hPrinter && Cmn_GetPrinterName(hPrinter, szPrinter, PRINTERKEY_NAME_CHARS) &&
        IsMonoDriver(hPrinter, szPrinter))
        Stamp_EnableItems(hDlg, kInfoMono, FALSE);
}

// The field a control edits; null for other controls.
BYTE* Field(DEVOVLINFO* o, INT nCtrlId) {
    switch (nCtrlId) {
    case kFrontPrint:
        return &o->bDevOvlSurfacePrint;
    case kFrontNo:
        return &o->DevOvlSurface.nDevOvlNo;
    case kFrontColor:
        return &o->DevOvlSurface.nDevOvlColor;
    case kFrontPlacement:
        return &o->DevOvlSurface.nDevOvlPlacement;
    case kBackPrint:
        return &o->bDevOvlBackPrint;
    case kBackNo:
        return &o->DevOvlBack.nDevOvlNo;
    case kBackColor:
        return &o->DevOvlBack.nDevOvlColor;
    case kBackPlacement:
        return &o->DevOvlBack.nDevOvlPlacement;
    case kSame:
        return &o->bDevOvlSameSurface;
    case kPages:
        return &o->nDevOvlPages;
    // The density edits have no case: OnFrontDensity and TakeDensity store them. OnChange does
    // nothing when it gets null here.
    default:
        return nullptr;
    }
}
bool IsCheck(INT nCtrlId) {
    return nCtrlId == kFrontPrint || nCtrlId == kBackPrint || nCtrlId == kSame;
}
void ShowField(HWND hDlg, INT nCtrlId, BYTE v) {
    if (IsCheck(nCtrlId))
        DlgShowCheck(hDlg, nCtrlId, v != 0);
    else
        Stamp_SelectById(hDlg, nCtrlId, v);
}
void Changed(HWND hDlg) {
    SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
}
void MarkUntitled(HWND hDlg) {
    EasySet_MarkUntitled(GetParent(hDlg), Stamp_DlgDev(hDlg));
}

// The common path of the check boxes and combos: store the new value, let the rules judge it, take
// it back if they refuse, then do the control's follow-up work if the value differs from before.
// The enabled states are recomputed in either case.
void OnChange(HWND hDlg, INT nCtrlId) {
    DEVOVLINFO* o = Info(hDlg);
    BYTE* pField = o ? Field(o, nCtrlId) : nullptr;
    if (!pField)
        return;
    // The old value serves twice: to undo a refused change, and to tell below whether there is a
    // change to follow up.
    const BYTE kept = *pField;
    if (IsCheck(nCtrlId)) {
        *pField = DlgIsChecked(hDlg, nCtrlId) ? 1 : 0;
    } else {
        INT nId = 0;
        // Without a selected row the field keeps its value.
        if (Stamp_GetSelectedId(hDlg, nCtrlId, &nId))
            *pField = static_cast<BYTE>(nId);
    }
    const INT r = DoConstraints(0, hDlg, s_hInfoTool, static_cast<WORD>(nCtrlId), -1, 0);
    // 100 and 101 count as a refusal. Field and control both go back to the old value, so the
    // comparison below finds no difference and the follow-up is skipped.
    if (r == 100 || r == 101) {
        *pField = kept;
        ShowField(hDlg, nCtrlId, kept);
    }
    DispHintControl(hDlg, Sheet(hDlg), kInfo);
    if (*pField != kept) {
        switch (nCtrlId) {
        case kFrontNo:
            // The front is copied as a whole, so the back record changes too and its number combo
            // has to be selected again.
            if (Same(hDlg)) {
                CopyFrontToBack(hDlg);
                Stamp_SelectById(hDlg, kBackNo, o->DevOvlBack.nDevOvlNo);
            }
            MarkUntitled(hDlg);
            ShowTableTexts(hDlg);
            break;
        case kFrontColor:
            if (Same(hDlg)) {
                CopyFrontToBack(hDlg);
                Stamp_SelectById(hDlg, kBackColor, o->DevOvlBack.nDevOvlColor);
            }
            MarkUntitled(hDlg);
            break;
        case kFrontPlacement:
            if (Same(hDlg)) {
                CopyFrontToBack(hDlg);
                Stamp_SelectById(hDlg, kBackPlacement, o->DevOvlBack.nDevOvlPlacement);
                // The copy has changed the back placement after the first pass of the rules, so
                // they run once more on the new state.
                DoConstraints(0, hDlg, s_hInfoTool, static_cast<WORD>(kFrontPlacement), -1, 0);
            }
            MarkUntitled(hDlg);
            break;
        case kBackNo:
            MarkUntitled(hDlg);
            ShowTableTexts(hDlg);
            break;
        case kBackColor:
        case kBackPlacement:
        case kPages:
            MarkUntitled(hDlg);
            break;
        // The three check boxes report to the parent with PSM_CHANGED, whereas the combo choices
        // go through EasySet_MarkUntitled.
        case kFrontPrint:
        case kBackPrint:
            Changed(hDlg);
            break;
        case kSame:
            // Ticking copies the front over the back and shows the result. Unticking copies
            // nothing back: the back side goes on from the values it has now.
            if (o->bDevOvlSameSurface == 1) {
                CopyFrontToBack(hDlg);
                ShowTableTexts(hDlg);
                Stamp_SelectById(hDlg, kBackNo, o->DevOvlBack.nDevOvlNo);
                Stamp_SelectById(hDlg, kBackColor, o->DevOvlBack.nDevOvlColor);
                Stamp_SelectById(hDlg, kBackPlacement, o->DevOvlBack.nDevOvlPlacement);
                ShowDensity(hDlg, kBackDensity, kBackSpin, o->DevOvlBack.nDevOvlDensity);
                DoConstraints(0, hDlg, s_hInfoTool, static_cast<WORD>(kSame), -1, 0);
            }
            Changed(hDlg);
            break;
        default:
            break;
        }
    }
    UpdateControls(hDlg);
}

// A density edit's text as a number from 20 to 100; FALSE otherwise.
BOOL ReadDensity(HWND hDlg, INT nEdit, INT nMin, INT nMax, INT* pn) {
    WCHAR sz[64] = {};
    GetDlgItemTextW(hDlg, nEdit, sz, 64);
    if (!sz[0])
        return FALSE;
    INT n = 0;
    for (const WCHAR* p = sz; *p; p++) {
        if (*p < u'0' || *p > u'9')
            return FALSE;
        n = n * 10 + (*p - u'0');
        // The early stop keeps n small on a long run of digits. It is at most 1000 before the next
        // digit, so the multiplication gives at most 10009.
        if (n > 1000)
            return FALSE;
    }
    *pn = n;
    // *pn is filled even when the number lies outside the limits, so a caller may use it just on
    // TRUE.
    return n >= nMin && n <= nMax;
}

// Runs at every change of the text, including half-typed numbers. With limits of 20 and 100,
// typing 50 passes through 5, which is not stored; the old density stays until the text reads 50.
void OnFrontDensity(HWND hDlg) {
    Stamp_FilterNumberEdit(hDlg, kFrontDensity);
    DEVOVLINFO* o = Info(hDlg);
    INT n = 0;
    if (o && ReadDensity(hDlg, kFrontDensity, UiGetDevOvlSurfaceDensityMin(), UiGetDevOvlSurfaceDensityMax(),
                         &n)) {
        o->DevOvlSurface.nDevOvlDensity = static_cast<BYTE>(n);
        if (Same(hDlg)) {
            CopyFrontToBack(hDlg);
            ShowDensity(hDlg, kBackDensity, kBackSpin, o->DevOvlBack.nDevOvlDensity);
        }
    }
    UpdateControls(hDlg);
}

// Lets the rules judge a density as the focus leaves its edit. Result 100 sends the focus back and
// sets the message result to 1; with another result the hints are refreshed and the focus moves
// on.
INT_PTR OnDensityLeave(HWND hDlg, INT nEdit) {
    if (DoConstraints(0, hDlg, nullptr, static_cast<WORD>(nEdit), -1, 0) == 100) {
        DlgSetFocusItem(hDlg, nEdit);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    DispHintControl(hDlg, Sheet(hDlg), kInfo);
    return TRUE;
}

void OnFetch(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    if (!pSheet)
        return;
    GetPrinterHostCtx(nullptr, pSheet);
    // DrawNumberItem looks the names up in the overlay table as it draws, so newly fetched names
    // need a repaint of the two combos, not a refill.
    if (Ovl_GetDeviceOverlayList(hDlg, pSheet, TRUE)) {
        ShowTableTexts(hDlg);
        DlgInvalidateItem(hDlg, kFrontNo);
        DlgInvalidateItem(hDlg, kBackNo);
    }
    UpdateControls(hDlg);
}

void OnOpenFileList(HWND hDlg, bool bFront) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    DEVOVLINFO* o = Info(hDlg);
    if (!pSheet || !o)
        return;
    DEVOVLSIDE& side = bFront ? o->DevOvlSurface : o->DevOvlBack;
    // The side's number goes to the order dialog through the sheet's work area and comes back the
    // same way.
    SetFileSel(pSheet, side.nDevOvlNo);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    // The list is requested here just when the work area does not mark it as fetched; OnFetch, by
    // contrast, asks for it on every click.
    if (pWork && !SheetWork_Read<INT>(pWork, SHEETWORK_OVL_DEVFETCHED)) {
        HCURSOR hOld = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        Ovl_GetDeviceOverlayList(hDlg, pSheet, FALSE);
        SetCursor(hOld);
    }
    // Result 1 means OK. Another result leaves the side's number and the combos as they are.
    if (DlgBox_DevOvlDevFile(hDlg, pSheet) == 1) {
        side.nDevOvlNo = static_cast<BYTE>(FileSel(pSheet) & 0xFF);
        if (bFront && Same(hDlg))
            CopyFrontToBack(hDlg);
        // Both combos show the same stored order, which the dialog may have changed, so both are
        // refilled. Refilling drops their selections, which are then set again from the device
        // data.
        FillNumberList(hDlg, kFrontNo, 0);
        FillNumberList(hDlg, kBackNo, 1);
        Stamp_SelectById(hDlg, kFrontNo, o->DevOvlSurface.nDevOvlNo);
        Stamp_SelectById(hDlg, kBackNo, o->DevOvlBack.nDevOvlNo);
        ShowTableTexts(hDlg);
        MarkUntitled(hDlg);
    }
    UpdateControls(hDlg);
}

// One side's density at OK: stored when it reads 20 to 100; otherwise a printed side fails (the warning,
// then the focus), a side that is not printed keeps its stored value within the limits.
BOOL TakeDensity(HWND hDlg, INT nEdit, bool bPrinted, BYTE* pValue, INT nMin, INT nMax) {
    INT n = 0;
    if (ReadDensity(hDlg, nEdit, nMin, nMax, &n)) {
        *pValue = static_cast<BYTE>(n);
        return TRUE;
    }
    if (bPrinted) {
        if (UiHasMessageText(96))
            UiMessageBoxMsg(hDlg, 1, 2, 96, MB_ICONWARNING, nMin, nMax);
        DlgSetFocusItem(hDlg, nEdit);
        return FALSE;
    }
    // With limits of 20 and 100, an unprinted side whose edit reads 5 keeps a stored 50, while a
    // stored 15 becomes 20.
    if (*pValue < nMin)
        *pValue = static_cast<BYTE>(nMin);
    if (*pValue > nMax)
        *pValue = static_cast<BYTE>(nMax);
    return TRUE;
}

// Reads the controls back into the device data and closes with 1 when they are usable. Otherwise
// the dialog stays open, with the focus on the control that failed. Fields are stored as they are
// read, so those before the failing one have been written by then. Without device data there is
// nothing to check and the dialog just closes.
INT_PTR InfoOnOk(HWND hDlg) {
    DEVOVLINFO* o = Info(hDlg);
    if (!o) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    if (Same(hDlg))
        CopyFrontToBack(hDlg);
    // An overlay with neither side ticked is refused before the controls are read.
    if (!DlgIsChecked(hDlg, kFrontPrint) && !DlgIsChecked(hDlg, kBackPrint)) {
        UiMessageBoxMsg(hDlg, 7, kNoSideMessage, 0, MB_ICONWARNING, 0, 0);
        return TRUE;
    }
    const auto fail = [&](INT nCtrlId) {
        DlgSetFocusItem(hDlg, nCtrlId);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return TRUE;
    };
    const auto combo = [&](INT nCtrlId, BYTE* p) {
        INT nId = 0;
        // A combo without a selected row fails, even on a side that is not printed.
        if (!Stamp_GetSelectedId(hDlg, nCtrlId, &nId))
            return false;
        *p = static_cast<BYTE>(nId);
        return true;
    };
    // The print flag is stored before the density is read, because TakeDensity is strict for a
    // printed side and falls back to the stored value for the other.
    o->bDevOvlSurfacePrint = DlgIsChecked(hDlg, kFrontPrint) ? 1 : 0;
    if (!combo(kFrontNo, &o->DevOvlSurface.nDevOvlNo))
        return fail(kFrontNo);
    if (!combo(kFrontColor, &o->DevOvlSurface.nDevOvlColor))
        return fail(kFrontColor);
    if (!TakeDensity(hDlg, kFrontDensity, o->bDevOvlSurfacePrint != 0, &o->DevOvlSurface.nDevOvlDensity,
                     UiGetDevOvlSurfaceDensityMin(), UiGetDevOvlSurfaceDensityMax()))
        return fail(kFrontDensity);
    if (!combo(kFrontPlacement, &o->DevOvlSurface.nDevOvlPlacement))
        return fail(kFrontPlacement);
    o->bDevOvlBackPrint = DlgIsChecked(hDlg, kBackPrint) ? 1 : 0;
    if (!combo(kBackNo, &o->DevOvlBack.nDevOvlNo))
        return fail(kBackNo);
    if (!combo(kBackColor, &o->DevOvlBack.nDevOvlColor))
        return fail(kBackColor);
    if (!TakeDensity(hDlg, kBackDensity, o->bDevOvlBackPrint != 0, &o->DevOvlBack.nDevOvlDensity,
                     UiGetDevOvlBackDensityMin(), UiGetDevOvlBackDensityMax()))
        return fail(kBackDensity);
    if (!combo(kBackPlacement, &o->DevOvlBack.nDevOvlPlacement))
        return fail(kBackPlacement);
    o->bDevOvlSameSurface = DlgIsChecked(hDlg, kSame) ? 1 : 0;
    if (!combo(kPages, &o->nDevOvlPages))
        return fail(kPages);
    EndDialog(hDlg, 1);
    return TRUE;
}

void InfoOnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    DEVOVLINFO* o = Info(hDlg);
    // A whole OEMDEV is filled with defaults, but just its overlay part is taken over; the other
    // settings of the dialog's device data stay as they are.
    auto d = std::make_unique<OEMDEV>();
    if (!o || !Stamp_GetDefaults(Sheet(hDlg), d.get()))
        return;
    *o = d->DevOvlInfo;
    if (o->bDevOvlSameSurface == 1)
        CopyFrontToBack(hDlg);
    ShowAll(hDlg);
    // The whole record has changed, so the rules get control 0, as in InfoOnInit, instead of the
    // id of one control.
    DoConstraints(0, hDlg, s_hInfoTool, 0, -1, 0);
    DispHintControl(hDlg, Sheet(hDlg), kInfo);
    UpdateControls(hDlg);
}

// The table's background: each side's column in the window colour while its side is ticked, else in the
// button face, the first column always in the button face; right of the last column its colour goes on.
LRESULT CALLBACK TableEraseProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Other messages, and an erase without a device context, go on to the list's own procedure.
    if (uMsg != WM_ERASEBKGND || !wParam)
        return s_pfnTableProc ? CallWindowProcW(s_pfnTableProc, hList, uMsg, wParam, lParam)
                              : DefWindowProcW(hList, uMsg, wParam, lParam);
    HDC hdc = reinterpret_cast<HDC>(wParam);
    HWND hDlg = GetParent(hList);
    RECT rcClient{};
    GetClientRect(hList, &rcClient);
    // The fill starts below a visible header, so that it does not paint over the headings.
    INT top = rcClient.top;
    if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0))) {
        RECT rcHeader{};
        if (IsWindowVisible(hHeader) && GetWindowRect(hHeader, &rcHeader))
            top += rcHeader.bottom - rcHeader.top;
    }
    // With columns of 100 pixels and just the front ticked, 0 to 100 is button face, 100 to 200
    // window colour, and the rest button face again, including the strip right of column 2.
    INT x = rcClient.left;
    HBRUSH hLast = GetSysColorBrush(COLOR_BTNFACE);
    for (INT c = 0; c < 3; c++) {
        const INT cx = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        const bool bTicked =
            (c == 1 && DlgIsChecked(hDlg, kFrontPrint)) || (c == 2 && DlgIsChecked(hDlg, kBackPrint));
        hLast = GetSysColorBrush(bTicked ? COLOR_WINDOW : COLOR_BTNFACE);
        RECT rc = {x, top, x + cx, rcClient.bottom};
        FillRect(hdc, &rc, hLast);
        x += cx;
    }
    if (x < rcClient.right) {
        RECT rc = {x, top, rcClient.right, rcClient.bottom};
        FillRect(hdc, &rc, hLast);
    }
    // A nonzero result reports the background as erased. The list's own procedure is not called
    // for this message, as it would paint over the column colours.
    return 1;
}

// Draws the texts without filling behind them: TableEraseProc has laid down the column colours,
// and the transparent mode lets them show through.
void DrawTableItem(const DRAWITEMSTRUCT* pDraw) {
    HWND hList = pDraw->hwndItem;
    if (pDraw->itemID == static_cast<UINT>(-1) || SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0) == 0) {
        DlgDrawItemFocus(pDraw, 0);
        return;
    }
    const COLORREF crOld = SetTextColor(pDraw->hDC, GetSysColor(COLOR_WINDOWTEXT));
    const INT nOldMode = SetBkMode(pDraw->hDC, TRANSPARENT);
    INT x = pDraw->rcItem.left;
    for (INT c = 0; c < 3; c++) {
        const INT cx = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        WCHAR sz[DEVOVL_TEXT_CHARS + 48] = {};
        LVITEMW it{};
        it.iSubItem = c;
        it.pszText = sz;
        it.cchTextMax = ARRAYSIZE(sz);
        SendMessageW(hList, LVM_GETITEMTEXTW, pDraw->itemID, reinterpret_cast<LPARAM>(&it));
        sz[ARRAYSIZE(sz) - 1] = 0;
        RECT rc = {x + (c == 0 ? 1 : 3), pDraw->rcItem.top + 2, x + cx, pDraw->rcItem.bottom};
        if (rc.right > rc.left)
            DrawTextW(pDraw->hDC, sz, -1, &rc, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
        x += cx;
    }
    SetBkMode(pDraw->hDC, nOldMode);
    SetTextColor(pDraw->hDC, crOld);
}

// A number combo's item: as an option row, with the name the printer reported for the row's number.
void DrawNumberItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    // A full redraw or a change of selection fills the background and draws icon and text. A mere
    // change of focus skips this and goes to the focus rectangle below.
    if (pItem->itemID != static_cast<UINT>(-1) && (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pItem, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pItem->itemData)) {
            CMNDCITEMHEAD head;
            // The head is copied out of the row instead of being read through a cast pointer,
            // which makes no demand on the row's alignment.
            memcpy(&head, pRow, sizeof(head));
            // An enabled row gets 0. A disabled one gets its own mark, or 32515 when that mark is
            // 0.
            const UINT nIcon = head.dwDisabled ? (head.wMark ? head.wMark : 32515u) : 0u;
            WCHAR sz[DEVOVL_TEXT_CHARS] = {};
            // Without an overlay table, or for a number outside it, the row's own option text is
            // drawn.
            if (const DEVOVLDISPENTRY* e = Record(hDlg, Stamp_RowId(pRow)))
                lstrcpynW(sz, e->szName, DEVOVL_TEXT_CHARS);
            else
                Stamp_RowText(pRow, sz);
            DlgDrawItemIconText(pItem, nIcon, sz);
        }
    }
    const bool bFocused = (pItem->itemState & ODS_FOCUS) && GetFocus() == pItem->hwndItem;
    if (pItem->itemID == static_cast<UINT>(-1) || (pItem->itemAction & ODA_FOCUS) || bFocused)
        DlgDrawItemFocus(pItem, 0);
}

void InfoOnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kInfo, "Dlg_DevOverlayInfo", lParam);
    // The table gets the erase procedure that paints its column colours. The previous procedure is
    // saved for the messages passed on and is put back at WM_DESTROY.
    if (HWND hList = GetDlgItem(hDlg, kTable))
        s_pfnTableProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TableEraseProc)));
    s_hInfoTool = CreateToolWnd(hDlg);
    StoreStopIconRectExp(hDlg);
    // The text limit is the longer of the two limits as text: for 20 and 100 it is 3 characters.
    const INT nDigits = UiMaxDigitCount(UiGetDevOvlSurfaceDensityMin(), UiGetDevOvlSurfaceDensityMax());
    DlgLimitText(hDlg, kFrontDensity, nDigits);
    DlgSetUpDownBase(hDlg, kFrontSpin, 10);
    DlgSetUpDownRange32(hDlg, kFrontSpin, UiGetDevOvlSurfaceDensityMax(), UiGetDevOvlSurfaceDensityMin());
    DlgLimitText(hDlg, kBackDensity,
                 UiMaxDigitCount(UiGetDevOvlBackDensityMin(), UiGetDevOvlBackDensityMax()));
    DlgSetUpDownBase(hDlg, kBackSpin, 10);
    DlgSetUpDownRange32(hDlg, kBackSpin, UiGetDevOvlBackDensityMax(), UiGetDevOvlBackDensityMin());
    // The lists are filled before ShowAll, which selects rows by id and would find none in an
    // empty combo. UpdateControls comes after it because it reads the check boxes that ShowAll
    // sets.
    FillTable(hDlg);
    FillNumberList(hDlg, kFrontNo, 0);
    Stamp_FillList(hDlg, kFrontColor, "DevOvlSurfaceSelColor");
    Stamp_FillList(hDlg, kFrontPlacement, "DevOvlSurfaceSelPlacement");
    FillNumberList(hDlg, kBackNo, 1);
    Stamp_FillList(hDlg, kBackColor, "DevOvlBackSelColor");
    Stamp_FillList(hDlg, kBackPlacement, "DevOvlBackSelPlacement");
    Stamp_FillList(hDlg, kPages, "DevOvlPages");
    ShowAll(hDlg);
    DoConstraints(0, hDlg, s_hInfoTool, 0, -1, 0);
    UpdateControls(hDlg);
    // The fetch button is hidden when there is no sheet or the device API version is 0.
    if (!pSheet || VXLK_GetDeviceApiVersion(pSheet) == 0)
        DlgShowItem(hDlg, kFetch, FALSE);
}

// Gives Stamp_RunDlgFrame this dialog's help data and its init, OK and default handlers, which is
// why the dialog procedure has no cases for these.
const STAMPDLGFRAME kInfoFrame = {kInfoHelp, kInfoHelpTopic, InfoOnInit, InfoOnOk, nullptr, InfoOnDefault};

} // namespace

// The page travels as the init parameter, which InfoOnInit hands to Dlg_InitCommon.
INT_PTR DlgBox_DevOverlayInfo(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kInfo, Dlg_DevOverlayInfoProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// A message passes the hook, then the shared frame, then the cases here. The first of them to take
// it ends the handling with its own result, so a case below sees just what the two before it let
// through.
INT_PTR CALLBACK Dlg_DevOverlayInfoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kInfo, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    // Controls can send notifications before the dialog has its sheet. They are dropped here,
    // because the handlers would have no data to work on.
    if (uMsg == WM_COMMAND && !Sheet(hDlg))
        return FALSE;
    if (Stamp_RunDlgFrame(kInfoFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_DESTROY:
        // The dialog gets WM_DESTROY before its child windows are destroyed, so the list still
        // exists and can get its own procedure back before the saved pointer is cleared.
        if (HWND hList = GetDlgItem(hDlg, kTable); hList && s_pfnTableProc)
            SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_pfnTableProc));
        s_pfnTableProc = nullptr;
        s_hInfoTool = nullptr;
        return FALSE;
    // Owner-drawn controls ask for their row height while they are being created, before
    // WM_INITDIALOG, so the answer must not depend on anything InfoOnInit sets up.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!p)
            return FALSE;
        switch (p->CtlID) {
        case kTable:
        case kFrontNo:
        case kFrontColor:
        case kFrontPlacement:
        case kBackNo:
        case kBackColor:
        case kBackPlacement:
        case kPages:
            p->itemHeight = 16;
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!p)
            return FALSE;
        switch (p->CtlID) {
        case kTable:
            DrawTableItem(p);
            return TRUE;
        case kFrontNo:
        case kBackNo:
            DrawNumberItem(hDlg, p);
            return TRUE;
        case kFrontColor:
        case kFrontPlacement:
        case kBackColor:
        case kBackPlacement:
        case kPages:
            Stamp_DrawIconComboItem(hDlg, p);
            return TRUE;
        case 3259:
        case 3260:
            return Quality_DrawStopIconItem(hDlg, p);
        default:
            return Dlg_DrawHintItem(hDlg, wParam, p);
        }
    }
    case WM_COMMAND:
        // wParam is matched as a whole, so a case applies when both the control id and the
        // notification code agree.
        switch (wParam) {
        case MAKEWPARAM(kFetch, BN_CLICKED):
            OnFetch(hDlg);
            return TRUE;
        case MAKEWPARAM(kFrontFile, BN_CLICKED):
            OnOpenFileList(hDlg, true);
            return TRUE;
        case MAKEWPARAM(kBackFile, BN_CLICKED):
            OnOpenFileList(hDlg, false);
            return TRUE;
        case MAKEWPARAM(kFrontPrint, BN_CLICKED):
        case MAKEWPARAM(kBackPrint, BN_CLICKED):
        case MAKEWPARAM(kSame, BN_CLICKED):
        // CBN_SELENDOK reports a choice the user has settled on, so a list closed by cancelling
        // does not reach OnChange.
        case MAKEWPARAM(kFrontNo, CBN_SELENDOK):
        case MAKEWPARAM(kFrontColor, CBN_SELENDOK):
        case MAKEWPARAM(kFrontPlacement, CBN_SELENDOK):
        case MAKEWPARAM(kBackNo, CBN_SELENDOK):
        case MAKEWPARAM(kBackColor, CBN_SELENDOK):
        case MAKEWPARAM(kBackPlacement, CBN_SELENDOK):
        case MAKEWPARAM(kPages, CBN_SELENDOK):
            OnChange(hDlg, LOWORD(wParam));
            // The table's column colours follow the two print boxes, so a click on either has to
            // repaint it.
            if (LOWORD(wParam) == kFrontPrint || LOWORD(wParam) == kBackPrint)
                DlgInvalidateItem(hDlg, kTable);
            return TRUE;
        case MAKEWPARAM(kFrontDensity, EN_CHANGE):
            OnFrontDensity(hDlg);
            return TRUE;
        // The back density is filtered here but not stored; InfoOnOk reads it. The front edit has
        // a handler of its own because its value may have to be copied to the back at once.
        case MAKEWPARAM(kBackDensity, EN_CHANGE):
            Stamp_FilterNumberEdit(hDlg, kBackDensity);
            UpdateControls(hDlg);
            return TRUE;
        case MAKEWPARAM(kFrontDensity, EN_KILLFOCUS):
            return OnDensityLeave(hDlg, kFrontDensity);
        case MAKEWPARAM(kBackDensity, EN_KILLFOCUS):
            return OnDensityLeave(hDlg, kBackDensity);
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// ---- Device overlay file order (3141) ---------------------------------------------------------------------

namespace {

constexpr INT kFile = 3141;
constexpr INT kFileList = 3143;
constexpr UINT kFileHelpTopic = 13480;
const DWORD kFileHelp[] = {3142, 13490, 3143, 13490, 0, 0};
const INT kFileNoPermission[] = {3142, 3143, 0};
constexpr INT kColumns = 7;
// Sorting looks at the first 127 characters of a cell; the last place is for the terminator.
constexpr INT kCompareChars = 128;

// One column of the order list: the key of its heading in the dialog's text table, its alignment
// and its width in pixels.
struct FILECOLUMN {
    const char* pszKey;
    INT fmt;
    INT cx;
};
// Column 0 holds the number. Columns 1 to 6 follow the order in which FillFileList lists a
// record's fields, where apsz[c - 1] belongs to column c, so both have to change together.
const FILECOLUMN kFileColumns[kColumns] = {
    {"DevOvlDevListNO", LVCFMT_CENTER, 35},   {"DevOvlDevListName", LVCFMT_LEFT, 100},
    {"DevOvlDevListPaper", LVCFMT_LEFT, 100}, {"DevOvlDevListOrientation", LVCFMT_LEFT, 100},
    {"DevOvlDevListColor", LVCFMT_LEFT, 80},  {"DevOvlDevListResolution", LVCFMT_LEFT, 80},
    {"DevOvlDevListDate", LVCFMT_LEFT, 100},
};

// The dialog's state (one at a time: it is modal): the position table (the row each number was inserted
// at), the sort state, the previous list procedure, the header's image list and, while a sort runs, the
// rows' texts as they stood when it began.
struct FILESTATE {
    // Indexed by number - 1. FileListCompare uses it to bring back the inserted order when sorting
    // is switched off.
    HGLOBAL hPos = nullptr;
    // Stays at the last clicked column even after sorting is off again, since the next click is
    // compared with it.
    INT nSortColumn = 0;
    BYTE nSortState = 0; // 0 unsorted, 1 ascending, 2 descending
    WNDPROC pfnListProc = nullptr;
    HIMAGELIST hImages = nullptr;
    HWND hToolWnd = nullptr;
    // The first index is the row, which is also the item parameter. The second picks the number's
    // text (0) or the text of the sorted column (1).
    WCHAR aszCompare[DEVOVL_NUMBERS][2][kCompareChars];
};
FILESTATE s_file;

// A non-null result holds a lock on the block, so it has to be paired with ReleasePositions.
INT* Positions() {
    return s_file.hPos ? static_cast<INT*>(GlobalLock(s_file.hPos)) : nullptr;
}
void ReleasePositions() {
    if (s_file.hPos)
        GlobalUnlock(s_file.hPos);
}

void RowText(HWND hList, INT nRow, INT nCol, LPWSTR psz, INT cch) {
    // The text starts empty and its last place is forced to 0, so the caller gets a terminated
    // string even if the list writes nothing. cch must be at least 1.
    psz[0] = 0;
    LVITEMW it{};
    it.iSubItem = nCol;
    it.pszText = psz;
    it.cchTextMax = cch;
    SendMessageW(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&it));
    psz[cch - 1] = 0;
}

LRESULT CALLBACK FileListPaintProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Before the list paints, the area to update is widened to the full client width. DrawFileItem
    // fills a row from edge to edge, so a row is redrawn in one piece rather than in part.
    if (uMsg == WM_PAINT) {
        RECT rc{};
        if (GetUpdateRect(hList, &rc, FALSE)) {
            RECT rcClient{};
            GetClientRect(hList, &rcClient);
            rc.left = rcClient.left;
            rc.right = rcClient.right;
            ValidateRect(hList, &rc);
            InvalidateRect(hList, &rc, FALSE);
        }
    }
    return s_file.pfnListProc ? CallWindowProcW(s_file.pfnListProc, hList, uMsg, wParam, lParam)
                              : DefWindowProcW(hList, uMsg, wParam, lParam);
}

void FileColumns(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, kFileList);
    if (!hList)
        return;
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    for (INT c = 0; c < kColumns; c++) {
        WCHAR sz[96] = {};
        DispText("Dlg_DevOvlDevFile", kFileColumns[c].pszKey, sz, 96);
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = kFileColumns[c].fmt;
        col.cx = kFileColumns[c].cx;
        col.pszText = sz;
        col.iSubItem = c;
        SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0))) {
        if (s_file.hImages)
            ImageList_Destroy(s_file.hImages);
        s_file.hImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
        // The sequence fixes the image numbers that FileListSort uses: 1092 goes in first as image
        // 0, for ascending, and 1091 second as image 1, for descending.
        for (UINT nIcon : {1092u, 1091u}) {
            HICON h = static_cast<HICON>(
                LoadImageW(GetImgResInst(), MAKEINTRESOURCEW(nIcon), IMAGE_ICON, 16, 16, 0));
            if (s_file.hImages)
                ImageList_ReplaceIcon(s_file.hImages, -1, h);
            // The image list keeps a copy of the icon, so the loaded one is destroyed.
            if (h)
                DestroyIcon(h);
        }
        if (HIMAGELIST hOld = reinterpret_cast<HIMAGELIST>(
                SendMessageW(hHeader, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(s_file.hImages))))
            if (hOld != s_file.hImages)
                ImageList_Destroy(hOld);
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

void FillFileList(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, kFileList);
    INT* pPos = Positions();
    // The list can be missing although the position table was locked, so this way out releases it
    // too.
    if (!hList || !pPos) {
        ReleasePositions();
        return;
    }
    INT anOrder[DEVOVL_NUMBERS];
    DevOvl_ReadFileOrder(Sheet(hDlg), anOrder);
    const INT nCurrent = FileSel(Sheet(hDlg));
    INT nCurrentRow = -1;
    for (INT i = 0; i < static_cast<INT>(DEVOVL_NUMBERS); i++) {
        const INT n = anOrder[i];
        WCHAR sz[16];
        // Padding to four places makes the text comparison follow the numbers: "   2" sorts before
        // "  10", whereas an unpadded "2" would come after "10". NumberOfText skips the blanks.
        _snwprintf(sz, ARRAYSIZE(sz), TEXT("%4d"), n);
        sz[15] = 0;
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = sz;
        // The item parameter is the row index, because LVM_SORTITEMS hands the compare function
        // the parameters and not the rows.
        it.lParam = i;
        const INT nRow =
            static_cast<INT>(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
        if (const DEVOVLDISPENTRY* e = Record(hDlg, n)) {
            const WCHAR* apsz[] = {e->szName,  e->szPaper,      e->szOrientation,
                                   e->szColor, e->szResolution, e->szDate};
            for (INT c = 1; c < kColumns; c++) {
                WCHAR szCell[DEVOVL_TEXT_CHARS];
                lstrcpynW(szCell, apsz[c - 1], DEVOVL_TEXT_CHARS);
                LVITEMW cell{};
                cell.iSubItem = c;
                cell.pszText = szCell;
                SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(nRow),
                             reinterpret_cast<LPARAM>(&cell));
            }
            // Records the row under its number: for an order that starts 3, 1, 2, entry 2 gets 0,
            // entry 0 gets 1 and entry 1 gets 2.
            pPos[n - 1] = i;
        }
        if (n == nCurrent)
            nCurrentRow = i;
    }
    ReleasePositions();
    // The number handed in by the information dialog is selected and scrolled into view. One that
    // is not in the order, such as 0, leaves the list without a selection.
    if (nCurrentRow >= 0) {
        LVITEMW it{};
        it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        it.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nCurrentRow),
                     reinterpret_cast<LPARAM>(&it));
        SendMessageW(hList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nCurrentRow), FALSE);
    }
    // For the last column LVSCW_AUTOSIZE_USEHEADER takes up the width that the other columns leave
    // free.
    SendMessageW(hList, LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
}

struct SORTPARAM {
    HWND hDlg;
    INT nColumn;
    BOOL bAscending;
};

// Collects the digits of a text and skips all else, so "   7" gives 7 and a text without digits 0.
// The cap keeps long runs from overflowing: "1234567" reaches 123456, is cut to 100000, grows to
// 1000007 with the last digit and is cut again.
INT NumberOfText(const WCHAR* psz) {
    INT n = 0;
    for (INT i = 0; psz[i] && i < 259; i++)
        if (psz[i] >= u'0' && psz[i] <= u'9') {
            n = n * 10 + (psz[i] - u'0');
            if (n > 100000)
                n = 100000;
        }
    return n;
}

int CALLBACK FileListCompare(LPARAM a, LPARAM b, LPARAM lSort) {
    const auto* p = reinterpret_cast<const SORTPARAM*>(lSort);
    // The parameters index aszCompare, so values outside it are turned away before any text is
    // read.
    if (a < 0 || b < 0 || a >= static_cast<LPARAM>(DEVOVL_NUMBERS) ||
        b >= static_cast<LPARAM>(DEVOVL_NUMBERS))
        return 0;
    // Unsorted means the inserted order, which comes from the position table and not from the
    // texts. With an inserted order of 3, 1, 2, number 3 has position 0 and number 1 has position
    // 1, so 3 goes first.
    if (s_file.nSortState == 0) {
        const INT na = NumberOfText(s_file.aszCompare[a][0]), nb = NumberOfText(s_file.aszCompare[b][0]);
        INT* pPos = Positions();
        INT r = -1;
        if (pPos && na >= 1 && na <= static_cast<INT>(DEVOVL_NUMBERS) && nb >= 1 &&
            nb <= static_cast<INT>(DEVOVL_NUMBERS))
            r = pPos[na - 1] > pPos[nb - 1] ? 1 : -1;
        ReleasePositions();
        return r;
    }
    const INT r = lstrcmpW(s_file.aszCompare[a][1], s_file.aszCompare[b][1]);
    // Equal texts are ordered by number, ascending in both directions: two rows with the same
    // paper keep the lower number on top even in a descending sort.
    if (r == 0)
        return lstrcmpW(s_file.aszCompare[a][0], s_file.aszCompare[b][0]);
    return p->bAscending ? r : -r;
}

void SetHeaderArrow(HWND hList, INT nColumn, INT nImage) {
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
    if (!hHeader)
        return;
    HDITEMW hd{};
    // The current format is read first because setting HDI_FORMAT replaces all of it; the heading
    // would otherwise lose its alignment. A negative nImage just takes the arrow away.
    hd.mask = HDI_FORMAT;
    if (!SendMessageW(hHeader, HDM_GETITEMW, static_cast<WPARAM>(nColumn), reinterpret_cast<LPARAM>(&hd)))
        return;
    hd.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    hd.mask = HDI_FORMAT;
    if (nImage >= 0) {
        hd.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
        hd.mask |= HDI_IMAGE;
        hd.iImage = nImage;
    }
    SendMessageW(hHeader, HDM_SETITEMW, static_cast<WPARAM>(nColumn), reinterpret_cast<LPARAM>(&hd));
}

// Clicks on one column go through ascending, descending and unsorted, then start again; a click on
// another column starts with ascending. The texts are copied, the list is sorted from the copy,
// and the item parameters are then renumbered for the next sort.
void FileListSort(HWND hDlg, INT nColumn) {
    HWND hList = GetDlgItem(hDlg, kFileList);
    if (!hList || nColumn < 0 || nColumn >= kColumns)
        return;
    // The old arrow goes first, while nSortColumn still names the column that carries it.
    SetHeaderArrow(hList, s_file.nSortColumn, -1);
    if (nColumn == s_file.nSortColumn)
        s_file.nSortState = static_cast<BYTE>(s_file.nSortState == 1 ? 2 : s_file.nSortState == 2 ? 0 : 1);
    else {
        s_file.nSortColumn = nColumn;
        s_file.nSortState = 1;
    }
    INT nCompare = nColumn;
    if (s_file.nSortState != 0)
        SetHeaderArrow(hList, nColumn, s_file.nSortState == 1 ? 0 : 1);
    else
        nCompare = 0;
    // Every row's item parameter is its row index: its texts are taken before the rows move.
    const INT nRows = static_cast<INT>(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (INT i = 0; i < nRows && i < static_cast<INT>(DEVOVL_NUMBERS); i++) {
        RowText(hList, i, 0, s_file.aszCompare[i][0], kCompareChars);
        RowText(hList, i, nCompare, s_file.aszCompare[i][1], kCompareChars);
    }
    // A local structure is enough, because LVM_SORTITEMS makes its calls to the compare function
    // before it returns.
    SORTPARAM sp = {hDlg, nCompare, s_file.nSortState != 2};
    SendMessageW(hList, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&sp),
                 reinterpret_cast<LPARAM>(FileListCompare));
    // The rows have moved but kept their old parameters. Setting each to its new row index
    // restores the match with aszCompare that the next sort relies on.
    for (INT i = 0; i < nRows; i++) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        it.lParam = i;
        SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    // The sort may have moved the selected row out of view, so the list scrolls to it.
    const LRESULT nSel = SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (nSel >= 0)
        SendMessageW(hList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nSel), FALSE);
}

void DrawFileItem(const DRAWITEMSTRUCT* pDraw) {
    HWND hList = pDraw->hwndItem;
    if (pDraw->itemID == static_cast<UINT>(-1) || SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0) == 0) {
        DlgDrawItemFocus(pDraw, 0);
        return;
    }
    const bool bSelected = (pDraw->itemState & ODS_SELECTED) != 0;
    RECT rcClient{};
    GetClientRect(hList, &rcClient);
    // The fill reaches to the client's right edge, not the item's, less one pixel on either side,
    // so the highlight also covers the space after the last column.
    RECT rcFill = {pDraw->rcItem.left + 1, pDraw->rcItem.top, rcClient.right - 1, pDraw->rcItem.bottom};
    COLORREF crBack = GetSysColor(COLOR_WINDOW);
    if (!bSelected) {
        // The list's own text background is used when it has one; CLR_NONE keeps the window
        // colour.
        const COLORREF cr = static_cast<COLORREF>(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
        if (cr != CLR_NONE)
            crBack = cr;
    }
    // The system brush belongs to Windows and must not be deleted, whereas the solid one is
    // created for each draw and has to be, or it would leak. The test below keeps the two apart.
    HBRUSH hBrush = bSelected ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(crBack);
    FillRect(pDraw->hDC, &rcFill, hBrush);
    if (!bSelected)
        DeleteObject(hBrush);
    const COLORREF crOld =
        SetTextColor(pDraw->hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const INT nOldMode = SetBkMode(pDraw->hDC, TRANSPARENT);
    INT x = pDraw->rcItem.left;
    for (INT c = 0; c < kColumns; c++) {
        const INT cx = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        WCHAR sz[DEVOVL_TEXT_CHARS + 16];
        RowText(hList, static_cast<INT>(pDraw->itemID), c, sz, ARRAYSIZE(sz));
        RECT rc = {x + (c == 0 ? 1 : 3), pDraw->rcItem.top + 2, x + cx, pDraw->rcItem.bottom};
        if (rc.right > rc.left)
            DrawTextW(pDraw->hDC, sz, -1, &rc, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
        x += cx;
    }
    SetBkMode(pDraw->hDC, nOldMode);
    SetTextColor(pDraw->hDC, crOld);
    // DrawFocusRect inverts the pixels, so it comes after the fill and the texts, which would
    // cover it.
    if ((pDraw->itemState & ODS_FOCUS) && GetFocus() == hList) {
        RECT rcFocus = rcFill;
        DrawFocusRect(pDraw->hDC, &rcFocus);
    }
}

void FileOnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kFile, "Dlg_DevOvlDevFile", lParam);
    UiBackupDlgDevmode(pSheet);
    s_file.hToolWnd = CreateToolWnd(hDlg);
    if (HWND hList = GetDlgItem(hDlg, kFileList))
        s_file.pfnListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FileListPaintProc)));
    FileColumns(hDlg);
    // s_file outlives the dialog, so the sort state of an earlier opening is reset here.
    s_file.nSortColumn = 0;
    s_file.nSortState = 0;
    if (s_file.hPos)
        GlobalFree(s_file.hPos);
    // The table has to exist before FillFileList, which enters the positions. GHND clears it to
    // zeros.
    s_file.hPos = GlobalAlloc(GHND, DEVOVL_NUMBERS * sizeof(INT));
    FillFileList(hDlg);
    DoConstraints(0, hDlg, s_file.hToolWnd, 0, -1, 0);
    if (pSheet && !UiCanModifyDocSettings(pSheet))
        Stamp_EnableItems(hDlg, kFileNoPermission, FALSE);
}

// Stores the order as the list shows it, sorting included: place i gets the number in row i. If
// the order cannot be stored, a message appears and the dialog stays open.
INT_PTR FileOnOk(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, kFileList);
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    if (!hList || !pSheet) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    INT anOrder[DEVOVL_NUMBERS];
    // Starts with the number the dialog was opened for, which is kept when no row is selected.
    INT nSel = FileSel(pSheet);
    for (INT i = 0; i < static_cast<INT>(DEVOVL_NUMBERS); i++) {
        anOrder[i] = DevOvl_GetRowNumber(hList, i);
        if (SendMessageW(hList, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) & LVIS_SELECTED)
            nSel = anOrder[i];
    }
    // OnOpenFileList reads this number after the dialog has returned 1.
    SetFileSel(pSheet, nSel);
    if (!DevOvl_WriteFileOrder(pSheet, anOrder)) {
        UiMessageBoxMsg(hDlg, 7, kOrderNotSavedMessage, 0, MB_ICONWARNING, 0, 0);
        return TRUE;
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

const STAMPDLGFRAME kFileFrame = {kFileHelp, kFileHelpTopic, FileOnInit, FileOnOk, nullptr, nullptr};

} // namespace

// A result of 1 tells OnOpenFileList to take the chosen number from the work area.
INT_PTR DlgBox_DevOvlDevFile(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kFile, Dlg_DevOvlDevFileProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Dlg_DevOvlDevFileProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kFile, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    if (uMsg == WM_COMMAND && !Sheet(hDlg))
        return FALSE;
    if (Stamp_RunDlgFrame(kFileFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_DESTROY:
        if (s_file.hPos) {
            GlobalFree(s_file.hPos);
            s_file.hPos = nullptr;
        }
        if (HWND hList = GetDlgItem(hDlg, kFileList); hList && s_file.pfnListProc)
            SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_file.pfnListProc));
        s_file.pfnListProc = nullptr;
        // The header gives up the image list before it is destroyed, so it does not keep the
        // handle of a deleted list.
        if (HWND hList = GetDlgItem(hDlg, kFileList))
            if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0)))
                SendMessageW(hHeader, HDM_SETIMAGELIST, 0, 0);
        if (s_file.hImages)
            ImageList_Destroy(s_file.hImages);
        s_file.hImages = nullptr;
        s_file.hToolWnd = nullptr;
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* p = reinterpret_cast<const NMHDR*>(lParam);
        // A click on a column heading arrives as LVN_COLUMNCLICK with the column in iSubItem, and
        // that starts the sort.
        if (p && p->idFrom == static_cast<UINT_PTR>(kFileList) && p->code == LVN_COLUMNCLICK) {
            FileListSort(hDlg, reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (p && p->CtlID == static_cast<UINT>(kFileList)) {
            p->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (p && p->CtlID == static_cast<UINT>(kFileList)) {
            DrawFileItem(p);
            return TRUE;
        }
        return p ? Dlg_DrawHintItem(hDlg, wParam, p) : FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- The stored order -------------------------------------------------------------------------------------

BOOL DevOvl_ParseFileOrder(const BYTE* pValue, DWORD cbValue, INT* pnOrder) {
    // Accepts a stored value just when it is a complete order, with every number present once.
    // pnOrder must have room for DEVOVL_NUMBERS entries. Unless it is null it is filled in either
    // case, so FALSE means that the default order was put in, and FillNumberList and FillFileList
    // can ignore the result.
    if (!pnOrder)
        return FALSE;
    if (pValue && cbValue == DEVOVL_ORDER_BYTES) {
        bool abSeen[DEVOVL_NUMBERS + 1] = {};
        INT an[DEVOVL_NUMBERS];
        bool bSound = true;
        for (UINT i = 0; i < DEVOVL_NUMBERS && bSound; i++) {
            DWORD n = 0;
            memcpy(&n, pValue + 4 * i, sizeof(n));
            // The range is tested before n indexes abSeen. As many distinct numbers from 1 to
            // DEVOVL_NUMBERS as there are places must include each of them, so nothing more needs
            // checking; a value that starts 5, 5 fails at its second entry.
            bSound = n >= 1 && n <= DEVOVL_NUMBERS && !abSeen[n];
            if (bSound) {
                abSeen[n] = true;
                an[i] = static_cast<INT>(n);
            }
        }
        if (bSound) {
            // The result is copied once the whole value has passed, so no half-read order reaches
            // the caller.
            memcpy(pnOrder, an, sizeof(an));
            return TRUE;
        }
    }
    Identity(pnOrder);
    return FALSE;
}

BOOL DevOvl_ReadFileOrder(LPCPROPSHEETPAGEW pSheet, INT* pnOrder) {
    if (!pnOrder)
        return FALSE;
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    HKEY hKey = nullptr;
    if (!OrderKeyPath(pSheet, szPath) || Udc_OpenUserRegKey(FALSE, szPath, &hKey) != ERROR_SUCCESS || !hKey) {
        Identity(pnOrder);
        return FALSE;
    }
    // Four spare bytes let a value that is one entry too long be read and then fail the length
    // test in DevOvl_ParseFileOrder. A still longer one makes the query itself fail, and both end
    // in the default order.
    BYTE ab[DEVOVL_ORDER_BYTES + 4] = {};
    DWORD dwType = 0, cb = sizeof(ab);
    const LONG rc = RegQueryValueExW(hKey, TEXT("Order"), nullptr, &dwType, ab, &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || dwType != REG_BINARY) {
        Identity(pnOrder);
        return FALSE;
    }
    return DevOvl_ParseFileOrder(ab, cb, pnOrder);
}

BOOL DevOvl_WriteFileOrder(LPCPROPSHEETPAGEW pSheet, const INT* pnOrder) {
    WCHAR szPath[PRINTERKEY_PATH_CHARS];
    HKEY hKey = nullptr;
    if (!pnOrder || !OrderKeyPath(pSheet, szPath) ||
        Udc_OpenUserRegKey(TRUE, szPath, &hKey) != ERROR_SUCCESS || !hKey)
        return FALSE;
    BYTE ab[DEVOVL_ORDER_BYTES];
    for (UINT i = 0; i < DEVOVL_NUMBERS; i++) {
        const DWORD n = static_cast<DWORD>(pnOrder[i]);
        // The numbers are stored as consecutive DWORDs in memory byte order, just as
        // DevOvl_ParseFileOrder copies them out again.
        memcpy(ab + 4 * i, &n, sizeof(n));
    }
    const LONG rc = RegSetValueExW(hKey, TEXT("Order"), 0, REG_BINARY, ab, sizeof(ab));
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

// The number comes from the text in column 0 and not from the row index or item parameter, so it
// is right for the row after sorting as well.
INT DevOvl_GetRowNumber(HWND hList, INT nRow) {
    WCHAR sz[260];
    RowText(hList, nRow, 0, sz, ARRAYSIZE(sz));
    return NumberOfText(sz);
}
