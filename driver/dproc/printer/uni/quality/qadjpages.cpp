// The child pages of the Color Adjust dialog: colour matching (147), colour balance (148), other settings
// (149), figure objects (162) and ICM profiles (189). Each edits the current group of the private settings
// and answers the parent's store and refresh messages.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>
#include <span>

#include "../constraints/cstentry.h"
#include "../constraints/cstpasses.h"
#include "../framework/uicombo.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uipagehooks.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../presets/easysethooks.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "profilelists.h"
#include "qadjdialog.h"
#include "qadjframe.h"
#include "qadjicc.h"
#include "qadjpreview.h"
#include "qualitypage.h"

// In these five routines nShow counts as showing only when it equals SW_SHOW, and bAfterDefault
// makes them switch stop icons as well.
void QAdj_EnableMatchingPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableBalancePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableOtherPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableFigurePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableIccPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);

namespace {

// ---- What the pages share ---------------------------------------------------------------------------------

// Offsets within a group of eleven bytes.
enum {
    // The order matters beyond the single offsets: the Default buttons copy runs of neighbouring
    // bytes, 0 to 3 for matching, 4 to 7 for balance and 8 to 10 for the other settings.
    kType = 0,
    kBright = 1,
    kContr = 2,
    kSatur = 3,
    kCyan = 4,
    kMagenta = 5,
    kYellow = 6,
    kBlack = 7,
    kPureBlack = 8,
    kScreen = 9,
    kSmoothing = 10
};

// InitPage puts the sheet page into DWLP_USER; until then this is null and RunPage leaves the
// message alone.
LPCPROPSHEETPAGEW Context(HWND hPage) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hPage, DWLP_USER));
}

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

INT AdjustType() {
    // Value 2 gives figure objects a full group of their own; with other values they use the two
    // EachEtc fields of page 162.
    return GetCmnDcFeatures().nDlg_ColorAdjust;
}

// The current group's eleven bytes; null when there is none.
BYTE* Group(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    // A null p gives offset 0, so the addition below is not reached without settings. The pointer
    // leads into the live record and depends on nMatchSettings and nMatchType, so handlers fetch
    // it anew instead of keeping it.
    const size_t cb = QAdj_CurrentGroupOffset(p, AdjustType());
    return cb ? reinterpret_cast<BYTE*>(p) + cb : nullptr;
}

// The settings are stored as bytes but may be negative: 0xF7 reads as -9.
INT8 Signed(const BYTE* pGroup, INT i) {
    return static_cast<INT8>(pGroup[i]);
}

// The group Default copies: all objects, or per object the object selected in the parent's list.
size_t DefaultGroupOffset(const OEMDEV* p, LPCPROPSHEETPAGEW pSheet) {
    if (!p)
        return 0;
    if (p->ColorAdjustMFP.nMatchSettings == 0)
        return offsetof(OEMDEV, ColorAdjustMFP.MatchAll);
    if (p->ColorAdjustMFP.nMatchSettings != 1)
        return 0;
    // Unlike the current group, which follows nMatchType, this one follows the parent's list. A
    // selection outside 0 to 2, such as a negative one, gives no group.
    switch (QAdj_SelectedObject(pSheet)) {
    case 0:
        return offsetof(OEMDEV, ColorAdjustMFP.EachText);
    case 1:
        return offsetof(OEMDEV, ColorAdjustMFP.EachPhoto);
    case 2:
        return AdjustType() == 2 ? offsetof(OEMDEV, ColorAdjustMFP.EachEtcType2) : 0;
    default:
        return 0;
    }
}

// Builds a complete default record on each call and hands ownership to the caller. Null means the
// description data is not there or the defaults could not be made; callers then leave the settings
// as they are.
std::unique_ptr<OEMDEV> Defaults(LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!pCmn || !GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return nullptr;
    return pDefault;
}

// Copies bytes [nFirst, nFirst + nCount) of the Default group; TRUE when one changed.
bool CopyDefaults(LPCPROPSHEETPAGEW pSheet, INT nFirst, INT nCount) {
    POEMDEV p = Dev(pSheet);
    const size_t cb = DefaultGroupOffset(p, pSheet);
    // A missing settings record ends here too, because its offset is 0.
    if (!cb)
        return false;
    auto pDefault = Defaults(pSheet);
    if (!pDefault)
        return false;
    // The same offset serves both records, as both are whole OEMDEV structures. For the photo
    // group with nFirst 4 and nCount 4, the four balance bytes of EachPhoto are replaced and its
    // other seven stay.
    BYTE* pTo = reinterpret_cast<BYTE*>(p) + cb + nFirst;
    const BYTE* pFrom = reinterpret_cast<const BYTE*>(pDefault.get()) + cb + nFirst;
    // Compared before the copy; afterwards the two sides would be equal in every case.
    const bool bChanged = memcmp(pTo, pFrom, static_cast<size_t>(nCount)) != 0;
    memcpy(pTo, pFrom, static_cast<size_t>(nCount));
    return bChanged;
}

// Reports an edit in two places: to the Color Adjust dialog, whose window is kept in the sheet
// work, and to the preset code through EasySet_MarkUntitled. Call it after the new value is in the
// settings and has passed the rules.
void Changed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    if (HWND hParent = pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr)
        SendMessageW(hParent, PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
    EasySet_MarkUntitled(hPage, Dev(pSheet));
}

// A dialog procedure passes a message result through DWLP_MSGRESULT, which counts only if the
// procedure returns TRUE. For n of 0 both are 0, so the sender sees 0 either way.
INT_PTR Answer(HWND hPage, LRESULT n) {
    SetWindowLongPtrW(hPage, DWLP_MSGRESULT, n);
    return n != 0;
}

// One page: its template, display-string table, help table, lock list and stop icons.
struct PAGEDEF {
    INT nId;
    UINT nTable; // index of its Dlg_ColorAdjust table
    // Byte offset in the sheet work where the page's window handle is kept between InitPage and
    // DestroyPage.
    size_t cbField;
    // Pairs of control id and help topic, ended by a pair of zeros.
    const DWORD* pHelp;
    // Controls that are disabled when the user may not change document settings.
    const INT* pLock;
    INT nLock;
    const INT* pStops;
    INT nStops;
};

// The tooltip windows of the pages' stop icons, by page.
HWND s_ahTool[5];

// Any id other than the first four falls into the last slot, which belongs to the ICC page. A
// sixth page would need a case here and a larger s_ahTool.
INT Slot(INT nId) {
    switch (nId) {
    case QADJ_PAGE_MATCHING:
        return 0;
    case QADJ_PAGE_BALANCE:
        return 1;
    case QADJ_PAGE_OTHER:
        return 2;
    case QADJ_PAGE_FIGURE:
        return 3;
    default:
        return 4;
    }
}

// Read at each use, because InitPage replaces the window and DestroyPage clears the slot.
HWND Tool(const PAGEDEF& d) {
    return s_ahTool[Slot(d.nId)];
}

// Runs once on WM_INITDIALOG. The context goes in first, since Context reads it for the messages
// that follow, and the page then registers its window in the sheet work so that it can be found
// there.
void InitPage(HWND hPage, const PAGEDEF& d, LPARAM lParam, bool bCheck) {
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    // The rules and hints know the page by its template id.
    SetWindowLongPtrW(hPage, GWLP_ID, d.nId);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write(pWork, d.cbField, hPage);
    // Cleared before the test, so a page without stop icons, like the figure page, passes a null
    // tooltip window to the rules.
    s_ahTool[Slot(d.nId)] = nullptr;
    if (d.nStops) {
        StoreStopIconRect(hPage, UiGetStopIconTable());
        s_ahTool[Slot(d.nId)] = CreateToolWnd(hPage);
        // The icon rectangles and the page's tooltip window are set up before the loop; each icon
        // is then handled by itself.
        for (INT i = 0; i < d.nStops; i++)
            HintRecreateCtrlToolWnd(hPage, d.pStops[i], UiGetStopIconTable());
    }
    // Comes last because the rules are given the tooltip window made above. Control id 0 is passed
    // here, as no single control changed.
    if (bCheck)
        DoConstraints(0, hPage, Tool(d), 0, -1, 0);
}

void DestroyPage(HWND hPage, const PAGEDEF& d) {
    s_ahTool[Slot(d.nId)] = nullptr;
    LPCPROPSHEETPAGEW pSheet = Context(hPage);
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    // Cleared only while the entry still names this window, so a late WM_DESTROY does not wipe the
    // handle of a page registered since.
    if (pWork && SheetWork_Read<HWND>(pWork, d.cbField) == hPage)
        SheetWork_Write<HWND>(pWork, d.cbField, nullptr);
}

// Relabelling uses two tables: the shared property table, keyed by the template id, and the page's
// own Dlg_ColorAdjust table.
void Relabel(HWND hPage, const PAGEDEF& d, LPCPROPSHEETPAGEW pSheet) {
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), d.nId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTable("Dlg_ColorAdjust", d.nTable));
}

// The common part of the enable routines: stop icons after Default, the lock list.
void EnableCommon(HWND hPage, const PAGEDEF& d, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    // Icons are touched only after Default. They are hidden and disabled together, so a hidden
    // icon cannot take focus or clicks.
    if (bAfterDefault) {
        for (INT i = 0; i < d.nStops; i++) {
            DlgShowItem(hPage, d.pStops[i], nShow == SW_SHOW);
            EnableWindow(GetDlgItem(hPage, d.pStops[i]), nShow == SW_SHOW);
        }
    }
    // The lock list only disables, and runs last so that it overrides what the caller enabled
    // before. Callers that enable controls must therefore do so before this call. Each page's list
    // includes its Default button, 1032.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT i = 0; i < d.nLock; i++)
            EnableWindow(GetDlgItem(hPage, d.pLock[i]), FALSE);
}

INT_PTR Help(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD* pHelp) {
    // WM_HELP carries the control in a HELPINFO, while WM_CONTEXTMENU carries the window in
    // wParam. Both end in the same topic table.
    if (uMsg == WM_HELP) {
        if (const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam))
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(pHelp));
    } else {
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(pHelp));
    }
    return FALSE;
}

// ---- Option combos
// ------------------------------------------------------------------------------------------

INT RowValue(const BYTE* pRow) {
    INT n;
    // Copied bytewise, because the row is a raw byte pointer with no promise of alignment.
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(n));
    return n;
}

// A combo from an option table of 144-byte records; pszKeys (null-separated, doubly ended) limits it to
// those keys.
void FillCombo(HWND hPage, INT nId, LPCSTR pszTable, const LPCSTR* ppszKeys = nullptr, INT nMax = 1000) {
    HWND h = GetDlgItem(hPage, nId);
    if (!h)
        return;
    // Emptied before the row size is tested, so a table that cannot be used leaves an empty combo
    // and not old items.
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    DWORD cb = 0;
    const BYTE* pRow = static_cast<const BYTE*>(GetStartupOptionList(pszTable, 0, &cb));
    // The copy of the text below reads 48 characters after the head; a shorter row would be read
    // past its end.
    if (cb < sizeof(CMNDCITEMHEAD) + 48 * sizeof(WCHAR))
        return;
    INT i = 0;
    // An empty key ends the table. i counts inserted items, not rows, so skipped rows leave no
    // gaps and do not use up nMax: with three keys and nMax 3, matching rows are found anywhere in
    // the table.
    for (; pRow && pRow[offsetof(CMNDCITEMHEAD, szKey)] && i < nMax; pRow += cb) {
        if (ppszKeys) {
            // One character longer than the key field and zeroed, so a key that fills the field
            // still ends for strcmp.
            CHAR szKey[CMNDC_KEY_CHARS + 1] = {};
            memcpy(szKey, pRow + offsetof(CMNDCITEMHEAD, szKey), CMNDC_KEY_CHARS);
            bool bListed = false;
            for (const LPCSTR* pp = ppszKeys; *pp && !bListed; pp++)
                bListed = strcmp(*pp, szKey) == 0;
            if (!bListed)
                continue;
        }
        WCHAR sz[49];
        memcpy(sz, pRow + sizeof(CMNDCITEMHEAD), 48 * sizeof(WCHAR));
        sz[48] = 0;
        // CB_INSERTSTRING does not sort, so the items keep the table's order at the positions
        // given by i.
        SendMessageW(h, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
        // The item keeps a pointer to the table row, not a copy. RowValue reads through it later,
        // so the table must outlive the combo's contents.
        SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pRow));
        i++;
    }
}

// The item whose record holds the value is selected; none when no item has it.
void SelectValue(HWND hPage, INT nId, INT nValue) {
    HWND h = GetDlgItem(hPage, nId);
    const LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < n && nSel < 0; i++) {
        const BYTE* pRow = reinterpret_cast<const BYTE*>(SendMessageW(h, CB_GETITEMDATA, i, 0));
        // CB_GETITEMDATA reports failure as CB_ERR, which as a pointer would not be null; it is
        // ruled out before the row is read.
        if (pRow && reinterpret_cast<LRESULT>(pRow) != CB_ERR && RowValue(pRow) == nValue)
            nSel = i;
    }
    // An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELENDOK, so selecting from
    // code does not start a change handler.
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// On false *pnValue is left as it was, so callers can keep the stored setting when nothing is
// selected.
bool SelectedValue(HWND hPage, INT nId, INT* pnValue) {
    HWND h = GetDlgItem(hPage, nId);
    const LRESULT i = SendMessageW(h, CB_GETCURSEL, 0, 0);
    if (i < 0)
        return false;
    const BYTE* pRow = reinterpret_cast<const BYTE*>(SendMessageW(h, CB_GETITEMDATA, i, 0));
    if (!pRow || reinterpret_cast<LRESULT>(pRow) == CB_ERR)
        return false;
    *pnValue = RowValue(pRow);
    return true;
}

// The change of a combo bound to one byte (pages 149 and 162).
void ComboChange(HWND hPage, const PAGEDEF& d, LPCPROPSHEETPAGEW pSheet, INT nId, BYTE* pField) {
    INT nValue = 0;
    // A null field means there is no current group; then just the parent's layout is brought up to
    // date.
    if (pField && SelectedValue(hPage, nId, &nValue)) {
        const BYTE byKept = *pField;
        *pField = static_cast<BYTE>(nValue);
        // The rules look at the settings, not at the combo, so the new byte is already stored when
        // they run. byKept is what makes the step reversible.
        const UINT nResult = DoConstraints(0, hPage, Tool(d), static_cast<WORD>(nId), -1, 0);
        // Results 100 and 101 are handled as a refusal: the old byte returns and the combo shows
        // it again.
        if (nResult == 100 || nResult == 101) {
            *pField = byKept;
            SelectValue(hPage, nId, static_cast<INT8>(byKept));
        }
        DispHintControl(hPage, pSheet, d.nId);
        // False after a refusal and also when the user picks the item that was already selected,
        // so neither counts as an edit.
        if (*pField != byKept)
            Changed(hPage, pSheet);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, FALSE);
}

INT_PTR MeasureItem(LPARAM lParam, std::span<const INT> ids) {
    MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!p)
        return FALSE;
    // Just the listed combos get a height; for other controls FALSE leaves the measurement
    // unanswered.
    for (INT nId : ids)
        if (p->CtlID == static_cast<UINT>(nId)) {
            p->itemHeight = 16;
            return TRUE;
        }
    return FALSE;
}

// ---- Number rows (pages 147 and 148)
// ------------------------------------------------------------------------

struct ROW {
    // All six are control ids. nMin and nMax are the texts that show the limits; the limits
    // themselves are passed to the row functions separately.
    INT nLabel, nTrack, nMin, nMax, nEdit, nUpDown;
    INT nField;   // offset in the group
    UINT nWarn;   // the range message
    // Zero for the balance rows, and NumberChanged then redraws no preview.
    INT nPreview; // 147: the preview button
};

void SetUpRow(HWND hPage, const ROW& r, INT nMin, INT nMax) {
    // The field takes no more characters than the limits need, as counted by UiMaxDigitCount.
    SendDlgItemMessageW(hPage, r.nEdit, EM_LIMITTEXT, static_cast<WPARAM>(UiMaxDigitCount(nMin, nMax)), 0);
    DlgSetUpDownRange32(hPage, r.nUpDown, nMax, nMin);
    HWND hTrack = GetDlgItem(hPage, r.nTrack);
    // Redrawing is off for the lower limit and on for the upper one, so the slider is painted once
    // with both.
    SendMessageW(hTrack, TBM_SETRANGEMIN, FALSE, nMin);
    SendMessageW(hTrack, TBM_SETRANGEMAX, TRUE, nMax);
    SendMessageW(hTrack, TBM_SETTICFREQ, 1, 0);
    // Page and line steps are both 1, so a click beside the thumb moves as far as an arrow key.
    SendMessageW(hTrack, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(hTrack, TBM_SETLINESIZE, 0, 1);
    WCHAR sz[16];
    wsprintfW(sz, u"%d", nMin);
    SetDlgItemTextW(hPage, r.nMin, sz);
    // The upper limit is shown with a plus sign, so 9 appears as "+9"; a negative lower limit
    // brings its own minus.
    wsprintfW(sz, u"+%d", nMax);
    SetDlgItemTextW(hPage, r.nMax, sz);
    // A single entry, step 1 from second 0, so holding the arrow does not make the number run
    // faster.
    UDACCEL accel{0, 1};
    SendDlgItemMessageW(hPage, r.nUpDown, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

void ShowRow(HWND hPage, const ROW& r, const BYTE* pGroup) {
    // Without a group the row keeps what it showed.
    if (!pGroup)
        return;
    const INT n = Signed(pGroup, r.nField);
    DlgSetUpDownPos32(hPage, r.nUpDown, n);
    // The last argument makes the value signed, so -3 appears as "-3" despite the cast to UINT.
    // Setting the text raises EN_CHANGE, so NumberChanged may run from here and store the same
    // number again.
    SetDlgItemInt(hPage, r.nEdit, static_cast<UINT>(n), TRUE);
    SendDlgItemMessageW(hPage, r.nTrack, TBM_SETPOS, TRUE, n);
}

// The field's number, when it is one within the range.
bool ReadRow(HWND hPage, const ROW& r, INT nMin, INT nMax, INT* pn) {
    BOOL bNumber = FALSE;
    const INT n = static_cast<INT>(GetDlgItemInt(hPage, r.nEdit, &bNumber, TRUE));
    // Empty text or a lone minus gives no number. On failure *pn is not written.
    if (!bNumber || n < nMin || n > nMax)
        return false;
    *pn = n;
    return true;
}

// The rows in their check order; the first wrong one warns (with bWarn) and stops.
bool StoreRows(HWND hPage, LPCPROPSHEETPAGEW pSheet, const ROW* pRows, INT nRows, const INT (*pRange)[2],
               bool bWarn) {
    BYTE* pGroup = Group(pSheet);
    // No group means nothing to store, which counts as success so that the dialog can still close.
    if (!pGroup)
        return true;
    for (INT i = 0; i < nRows; i++) {
        INT n = 0;
        // Rows before the wrong one are already stored when this stops. On the balance page, with
        // 3 for cyan and 12 for magenta, cyan becomes 3, message 84 appears with the limits -9 and
        // 9, and the focus goes to the magenta field.
        if (!ReadRow(hPage, pRows[i], pRange[i][0], pRange[i][1], &n)) {
            if (bWarn) {
                UiMessageBoxMsg(hPage, 1, 2, static_cast<INT>(pRows[i].nWarn), MB_ICONWARNING, pRange[i][0],
                                pRange[i][1]);
                DlgSetFocusItem(hPage, pRows[i].nEdit);
            }
            return false;
        }
        // Through INT8 into a byte, the reverse of Signed: -9 is stored as 0xF7.
        pGroup[pRows[i].nField] = static_cast<BYTE>(static_cast<INT8>(n));
    }
    return true;
}

// EN_CHANGE of a row's field: the text cut at the first character that is no digit or minus, stored when
// it is a number within the range, the slider set to it.
void NumberChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet, const ROW& r, INT nMin, INT nMax) {
    WCHAR sz[65] = {};
    GetDlgItemTextW(hPage, r.nEdit, sz, 65);
    DlgFilterNumberText(hPage, r.nEdit, sz, TRUE, FALSE);
    BYTE* pGroup = Group(pSheet);
    INT n = 0;
    // Half-typed input such as "-" is not stored and draws no warning; the group keeps its last
    // good number until StoreRows checks the field.
    if (!pGroup || !ReadRow(hPage, r, nMin, nMax, &n))
        return;
    pGroup[r.nField] = static_cast<BYTE>(static_cast<INT8>(n));
    // TBM_SETPOS sends no scroll message, so the slider following the text does not come back
    // through Slid.
    SendDlgItemMessageW(hPage, r.nTrack, TBM_SETPOS, TRUE, n);
    if (r.nPreview)
        InvalidateRect(GetDlgItem(hPage, r.nPreview), nullptr, TRUE);
}

void Slid(HWND hPage, LPCPROPSHEETPAGEW pSheet, const ROW& r, INT nMin, INT nMax) {
    const INT nPos = static_cast<INT>(SendDlgItemMessageW(hPage, r.nTrack, TBM_GETPOS, 0, 0));
    // The position goes to the up-down control first, because NumberChanged takes its number from
    // the edit field and not from nPos. Swapped, it would store the number from before the move.
    DlgSetUpDownPos32(hPage, r.nUpDown, nPos);
    NumberChanged(hPage, pSheet, r, nMin, nMax);
}

// ---- Page 147: colour matching
// ------------------------------------------------------------------------------

const ROW kMatchRows[3] = {
    {1452, 1733, 1456, 1457, 1453, 1454, kBright, 80, 2024},
    {1458, 1734, 1462, 1463, 1459, 1460, kContr, 81, 2025},
    {1470, 1472, 1474, 1476, 1478, 1479, kSatur, 82, 2026},
};
// The first three ids belong to the value rows, the fourth to the type combo. The enable routine
// for this page switches just the first three.
const INT kMatchStops[] = {2231, 2232, 2233, 2281};
const INT kMatchLock[] = {1742, 1744, 1452, 1733, 1456, 1457, 1453, 1454, 1458, 1734, 1462,
                          1463, 1459, 1460, 1470, 1472, 1474, 1476, 1478, 1479, 1032};
// Several controls share a topic: each control of the brightness row leads to 6190, of the
// contrast row to 6310 and of the third row to 6320.
const DWORD kMatchHelp[] = {1742, 6180, 1744, 6180, 2281, 6180, 1452, 6190, 1733, 6190, 1456, 6190,
                            1457, 6190, 1453, 6190, 1454, 6190, 1458, 6310, 1734, 6310, 1462, 6310,
                            1463, 6310, 1459, 6310, 1460, 6310, 1470, 6320, 1472, 6320, 1474, 6320,
                            1476, 6320, 1478, 6320, 1479, 6320, 1032, 9510, 0,    0};
const PAGEDEF kMatching = {
    QADJ_PAGE_MATCHING,    0,           SHEETWORK_QADJ_MATCHING, kMatchHelp, kMatchLock,
    ARRAYSIZE(kMatchLock), kMatchStops, ARRAYSIZE(kMatchStops)};

// Filled in the order of kMatchRows, as callers pair both by index; a new row needs its limits at
// the same place.
void MatchRanges(INT an[3][2]) {
    an[0][0] = UiGetQAdjBrightnessMin();
    an[0][1] = UiGetQAdjBrightnessMax();
    an[1][0] = UiGetQAdjContrastMin();
    an[1][1] = UiGetQAdjContrastMax();
    an[2][0] = UiGetQAdjChromaMin();
    an[2][1] = UiGetQAdjChromaMax();
}

void MatchRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Relabel(hPage, kMatching, pSheet);
    DispHintControl(hPage, pSheet, QADJ_PAGE_MATCHING);
    INT an[3][2];
    MatchRanges(an);
    // Limits come before values: sliders and up-down controls force a position into their current
    // range, so ShowRow must follow SetUpRow.
    for (INT i = 0; i < 3; i++)
        SetUpRow(hPage, kMatchRows[i], an[i][0], an[i][1]);
    FillCombo(hPage, 1744, "ColAdj_ColorMatchType");
    const BYTE* pGroup = Group(pSheet);
    // With no group the combo stays blank and does not suggest a type that is not stored.
    SendDlgItemMessageW(hPage, 1744, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (pGroup)
        SelectValue(hPage, 1744, pGroup[kType]);
    for (const ROW& r : kMatchRows)
        ShowRow(hPage, r, pGroup);
}

void MatchTypeChanged(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    BYTE* pGroup = Group(pSheet);
    POEMDEV p = Dev(pSheet);
    if (pGroup && p) {
        const BYTE byKept = pGroup[kType];
        INT an[3][2];
        MatchRanges(an);
        // The typed numbers are stored before the type changes. If one is wrong, the user gets its
        // warning, the combo returns to the old type, and neither the rules nor the parent's
        // layout run.
        if (!StoreRows(hPage, pSheet, kMatchRows, 3, an, true)) {
            SelectValue(hPage, 1744, byKept);
            return;
        }
        INT nValue = 0;
        if (SelectedValue(hPage, 1744, &nValue)) {
            pGroup[kType] = static_cast<BYTE>(nValue);
            // The rules read the type of all objects: per object it stands in for the check.
            const bool bEach = p->ColorAdjustMFP.nMatchSettings == 1;
            // Saved so that the borrowed field can be put back. If all objects have type 0 and the
            // photo group is set to 2, the rules see 2 during the check, and MatchAll has 0 again
            // afterwards.
            const BYTE byAll = p->ColorAdjustMFP.MatchAll.nType;
            if (bEach)
                p->ColorAdjustMFP.MatchAll.nType = pGroup[kType];
            const UINT nResult = DoConstraints(0, hPage, Tool(kMatching), 1744, -1, 0);
            // Put back before the result is looked at, so both outcomes leave the type of all
            // objects as it was.
            if (bEach)
                p->ColorAdjustMFP.MatchAll.nType = byAll;
            // A refusal undoes just the type; the numbers stored above stay.
            if (nResult == 100 || nResult == 101) {
                pGroup[kType] = byKept;
                SelectValue(hPage, 1744, byKept);
            }
            DispHintControl(hPage, pSheet, QADJ_PAGE_MATCHING);
            if (pGroup[kType] != byKept)
                Changed(hPage, pSheet);
        }
    }
    QAdj_UpdateParentLayout(hPage, pSheet, FALSE);
}

void MatchDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hPage, 1032);
    // Bytes 0 to 3: the type and the three values this page shows. The balance and other settings
    // of the group are left to their own pages.
    const bool bChanged = CopyDefaults(pSheet, kType, 4);
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    // The parent is synchronised before the group is fetched. The defaults went to the object
    // selected in the parent's list, while Group follows nMatchType, so the pointer is taken after
    // this call.
    QAdj_SyncParentObject(pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr, pSheet);
    const BYTE* pGroup = Group(pSheet);
    if (pGroup)
        SelectValue(hPage, 1744, pGroup[kType]);
    for (const ROW& r : kMatchRows)
        ShowRow(hPage, r, pGroup);
    // The rules and the edit mark run only if a byte differed, so pressing Default on default
    // values is no edit.
    if (bChanged) {
        DoConstraints(0, hPage, Tool(kMatching), 0, -1, 0);
        DispHintControl(hPage, pSheet, QADJ_PAGE_MATCHING);
        Changed(hPage, pSheet);
    }
    // TRUE tells the parent's layout that Default was pressed; the other changes on this page pass
    // FALSE.
    QAdj_UpdateParentLayout(hPage, pSheet, TRUE);
    InvalidateRect(hPage, nullptr, TRUE);
}

INT_PTR MatchDraw(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pDraw) {
    switch (pDraw->CtlID) {
    case 1744:
        Stamp_DrawIconComboItem(hPage, pDraw);
        return TRUE;
    case 2024:
    case 2025:
    case 2026: {
        const BYTE* pGroup = Group(pSheet);
        // The item still counts as drawn; there is no value to preview.
        if (!pGroup)
            return TRUE;
        // The three preview buttons have consecutive ids, so 2025 gives index 1.
        const INT i = static_cast<INT>(pDraw->CtlID) - 2024;
        static const INT kPictures[3][2] = {{485, 486}, {489, 490}, {487, 488}};
        // Each preview shows one adjustment alone, with the other two at 0: button 2025 draws
        // pictures 489 and 490 with just the contrast.
        QAdj_DrawAdjustPreview(pDraw, kPictures[i][0], kPictures[i][1], i == 0 ? Signed(pGroup, kBright) : 0,
                               i == 1 ? Signed(pGroup, kContr) : 0, i == 2 ? Signed(pGroup, kSatur) : 0);
        return TRUE;
    }
    case 2231:
    case 2232:
    case 2233:
    case 2281:
        return Quality_DrawStopIconItem(hPage, pDraw);
    default:
        return FALSE;
    }
}

// ---- Page 148: colour balance
// -------------------------------------------------------------------------------

// In the check order cyan, magenta, yellow, black.
const ROW kBalanceRows[4] = {
    {1754, 1755, 1774, 1775, 1756, 1757, kCyan, 85, 0},
    {1759, 1760, 1764, 1765, 1761, 1762, kMagenta, 84, 0},
    {1766, 1767, 1768, 1770, 1771, 1772, kYellow, 83, 0},
    {1481, 1483, 1484, 1485, 1487, 1488, kBlack, 86, 0},
};
// One pair per row, as StoreRows reads limits by row index; the matching page needs this because
// its limits differ.
const INT kBalanceRange[4][2] = {{-9, 9}, {-9, 9}, {-9, 9}, {-9, 9}};
const INT kBalanceStops[] = {2226};
const INT kBalanceLock[] = {1778, 1754, 1755, 1774, 1775, 1756, 1757, 1593, 1759, 1760,
                            1764, 1765, 1761, 1762, 1596, 1766, 1767, 1768, 1770, 1771,
                            1772, 1598, 1481, 1483, 1484, 1485, 1487, 1488, 1032};
const DWORD kBalanceHelp[] = {1778, 6220, 1754, 6220, 1755, 6220, 1774, 6220, 1775, 6220, 1756, 6220,
                              1757, 6220, 1593, 6230, 1759, 6230, 1760, 6230, 1764, 6230, 1765, 6230,
                              1761, 6230, 1762, 6230, 1596, 6240, 1766, 6240, 1767, 6240, 1768, 6240,
                              1770, 6240, 1771, 6240, 1772, 6240, 1598, 6250, 1481, 6250, 1483, 6250,
                              1484, 6250, 1485, 6250, 1487, 6250, 1488, 6250, 1032, 9510, 0,    0};
const PAGEDEF kBalance = {QADJ_PAGE_BALANCE,      2,
                          SHEETWORK_QADJ_BALANCE, kBalanceHelp,
                          kBalanceLock,           ARRAYSIZE(kBalanceLock),
                          kBalanceStops,          ARRAYSIZE(kBalanceStops)};

void BalanceRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Balance rows belong to the core's sheets. On others the controls are left untouched, though
    // the refresh message is still answered with 1.
    if (!UiIsCoreSheet(pSheet))
        return;
    Relabel(hPage, kBalance, pSheet);
    DispHintControl(hPage, pSheet, QADJ_PAGE_BALANCE);
    for (const ROW& r : kBalanceRows)
        SetUpRow(hPage, r, -9, 9);
    const BYTE* pGroup = Group(pSheet);
    for (const ROW& r : kBalanceRows)
        ShowRow(hPage, r, pGroup);
}

void BalanceDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hPage, 1032);
    // Bytes 4 to 7: cyan, magenta, yellow and black.
    const bool bChanged = CopyDefaults(pSheet, kCyan, 4);
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    // As on the matching page, the parent is synchronised before Group is asked, so the rows show
    // the group the dialog now stands on.
    QAdj_SyncParentObject(pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr, pSheet);
    const BYTE* pGroup = Group(pSheet);
    for (const ROW& r : kBalanceRows)
        ShowRow(hPage, r, pGroup);
    if (bChanged) {
        DoConstraints(0, hPage, Tool(kBalance), 0, -1, 0);
        DispHintControl(hPage, pSheet, QADJ_PAGE_BALANCE);
        Changed(hPage, pSheet);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, TRUE);
    InvalidateRect(hPage, nullptr, TRUE);
}

void DrawSwatch(const DRAWITEMSTRUCT* pDraw, INT nBitmap) {
    HBITMAP hBitmap = LoadBitmapW(GetImgResInst(), MAKEINTRESOURCEW(nBitmap));
    // A missing bitmap leaves the control unpainted.
    if (!hBitmap)
        return;
    if (HDC hMem = CreateCompatibleDC(pDraw->hDC)) {
        BITMAP bm{};
        GetObjectW(hBitmap, sizeof(bm), &bm);
        HGDIOBJ hOld = SelectObject(hMem, hBitmap);
        const RECT& rc = pDraw->rcItem;
        // Centred across the control but aligned to its top. In a rectangle from 0 to 40, a bitmap
        // 16 wide starts at 20 - 8 = 12.
        BitBlt(pDraw->hDC, rc.left + (rc.right - rc.left) / 2 - bm.bmWidth / 2, rc.top, bm.bmWidth,
               bm.bmHeight, hMem, 0, 0, SRCCOPY);
        // The old bitmap goes back first: GDI cannot delete a bitmap that is still selected into a
        // device context.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
    DeleteObject(hBitmap);
}

// ---- Page 149: other settings
// -------------------------------------------------------------------------------

const INT kOtherStops[] = {2221, 2282};
const INT kOtherLock[] = {1776, 1777, 1746, 1748, 1750, 1752, 1032};
const DWORD kOtherHelp[] = {1776, 6260, 1777, 6260, 2282, 6260, 1746, 6270, 1748,
                            6270, 1750, 6280, 1752, 6280, 1032, 9510, 0,    0};
const PAGEDEF kOther = {QADJ_PAGE_OTHER,       3,           SHEETWORK_QADJ_OTHER,  kOtherHelp, kOtherLock,
                        ARRAYSIZE(kOtherLock), kOtherStops, ARRAYSIZE(kOtherStops)};
// Ended by a null pointer, at which FillCombo stops its search. Options of the table with other
// keys are not offered.
const LPCSTR kPureBlackKeys[] = {"OT_Auto", "OT_PureBlack_OFF", "OT_PureBlack_ON", nullptr};

struct OTHERCOMBO {
    INT nId;
    LPCSTR pszTable;
    INT nField;
};
// The table drives selecting, changes and storing, so each combo is tied to its group byte in this
// one place. Filling names the combos separately.
const OTHERCOMBO kOtherCombos[3] = {{1777, "ColAdj_PureBlack", kPureBlack},
                                    {1748, "ColAdj_Screen", kScreen},
                                    {1752, "ColAdj_Smoothing", kSmoothing}};

void OtherSelect(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const BYTE* pGroup = Group(pSheet);
    // The cast to void gives both branches the same type, which the conditional operator needs.
    // Values are read signed, so a byte 0xFF looks for an option with value -1.
    for (const OTHERCOMBO& c : kOtherCombos)
        pGroup ? SelectValue(hPage, c.nId, Signed(pGroup, c.nField))
               : (void)SendDlgItemMessageW(hPage, c.nId, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void OtherRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Relabel(hPage, kOther, pSheet);
    DispHintControl(hPage, pSheet, QADJ_PAGE_OTHER);
    FillCombo(hPage, 1777, "ColAdj_PureBlack", kPureBlackKeys, 3);
    FillCombo(hPage, 1748, "ColAdj_Screen");
    FillCombo(hPage, 1752, "ColAdj_Smoothing");
    OtherSelect(hPage, pSheet);
    // The enable routine shows the smoothing row again where it applies.
    for (INT nId : {1750, 1752, 2221}) {
        DlgShowItem(hPage, nId, FALSE);
        EnableWindow(GetDlgItem(hPage, nId), FALSE);
    }
}

void OtherDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hPage, 1032);
    // Bytes 8 to 10. They are copied even while the smoothing row is hidden.
    const bool bChanged = CopyDefaults(pSheet, kPureBlack, 3);
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    QAdj_SyncParentObject(pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr, pSheet);
    OtherSelect(hPage, pSheet);
    if (bChanged) {
        DoConstraints(0, hPage, Tool(kOther), 0, -1, 0);
        DispHintControl(hPage, pSheet, QADJ_PAGE_OTHER);
        Changed(hPage, pSheet);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, TRUE);
    InvalidateRect(hPage, nullptr, TRUE);
}

// ---- Page 162: figure objects
// -------------------------------------------------------------------------------

const INT kFigureLock[] = {1883, 1885, 1887, 1889, 1032};
const DWORD kFigureHelp[] = {1883, 6290, 1887, 6290, 1885, 6300, 1889, 6300, 1032, 9510, 0, 0};
// No stop icons, so InitPage makes no tooltip window for this page.
const PAGEDEF kFigure = {
    QADJ_PAGE_FIGURE, 4, SHEETWORK_QADJ_FIGURE, kFigureHelp, kFigureLock, ARRAYSIZE(kFigureLock), nullptr, 0};

void FigureSelect(HWND hPage, const OEMDEV* p) {
    // These two fields lie outside the eleven-byte groups, which is why this page works on EachEtc
    // directly and not through Group.
    SelectValue(hPage, 1887, static_cast<INT8>(p->ColorAdjustMFP.EachEtc.nMatchBalance));
    SelectValue(hPage, 1889, static_cast<INT8>(p->ColorAdjustMFP.EachEtc.nScreenSmooth));
}

void FigureRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Relabel(hPage, kFigure, pSheet);
    DispHintControl(hPage, pSheet, QADJ_PAGE_FIGURE);
    FillCombo(hPage, 1887, "ColAdj_MatchBalance");
    FillCombo(hPage, 1889, "ColAdj_ScreenSmooth");
    if (const OEMDEV* p = Dev(pSheet))
        FigureSelect(hPage, p);
    // With FALSE for the last argument just the lock list takes effect: the controls are disabled
    // if the user may not edit.
    EnableCommon(hPage, kFigure, pSheet, SW_SHOW, FALSE);
}

void FigureDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    DlgEnsureFocus(hPage, 1032);
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    bool bChanged = false;
    const INT nObject = QAdj_SelectedObject(pSheet);
    // Per object, with a selection that is neither text (0) nor photo (1). Anything else leaves
    // the settings as they are, and the page is just shown again.
    if (p->ColorAdjustMFP.nMatchSettings == 1 && nObject >= 0 && nObject != 0 && nObject != 1) {
        if (auto pDefault = Defaults(pSheet)) {
            // The comparison comes before the two assignments; after them no difference could be
            // found.
            bChanged =
                p->ColorAdjustMFP.EachEtc.nMatchBalance != pDefault->ColorAdjustMFP.EachEtc.nMatchBalance ||
                p->ColorAdjustMFP.EachEtc.nScreenSmooth != pDefault->ColorAdjustMFP.EachEtc.nScreenSmooth;
            p->ColorAdjustMFP.EachEtc.nMatchBalance = pDefault->ColorAdjustMFP.EachEtc.nMatchBalance;
            p->ColorAdjustMFP.EachEtc.nScreenSmooth = pDefault->ColorAdjustMFP.EachEtc.nScreenSmooth;
        }
    }
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    QAdj_SyncParentObject(pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr, pSheet);
    // The fields did not move with the parent's selection, so p is still the right record here.
    FigureSelect(hPage, p);
    if (bChanged) {
        DoConstraints(0, hPage, Tool(kFigure), 0, -1, 0);
        DispHintControl(hPage, pSheet, QADJ_PAGE_FIGURE);
        Changed(hPage, pSheet);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, TRUE);
    InvalidateRect(hPage, nullptr, TRUE);
}

// ---- Page 189: ICM profiles
// ---------------------------------------------------------------------------------

const INT kIccStops[] = {2271, 2518, 2519, 2520, 2521};
const INT kIccLock[] = {2267, 2268, 2269, 2270, 2272, 2273, 2274, 2275, 2276, 1032};
const DWORD kIccHelp[] = {2267, 6330, 2268, 6330, 2269, 6331, 2270, 6331, 2272, 6332, 2273,
                          6332, 2274, 6333, 2275, 6334, 2276, 6334, 1032, 9510, 0,    0};
const PAGEDEF kIcc = {QADJ_PAGE_ICC,       1,         SHEETWORK_QADJ_ICC,  kIccHelp, kIccLock,
                      ARRAYSIZE(kIccLock), kIccStops, ARRAYSIZE(kIccStops)};

// The three profile combos: their table, base, list kind and fixed-count slot.
struct PROFCOMBO {
    INT nId;
    LPCSTR pszTable;
    // Item codes from this value up mean a saved profile, base plus list index; below it, a fixed
    // option.
    INT nBase;
    INT nKind;
};
// The index in this table is the nCombo used throughout the page: 0 RGB source, 1 destination, 2
// simulation. StoredCode, StoreProfileCode and the fixed counts rely on this order.
const PROFCOMBO kProfCombos[3] = {
    {2268, "ColAdj_RGBProf", QADJ_RGB_BASE, PROFILE_RGBSOURCE},
    {2270, "ColAdj_DestinationProf", QADJ_PROFILE_BASE, PROFILE_DESTINATION},
    {2273, "ColAdj_SimulationProf", QADJ_PROFILE_BASE, PROFILE_SIMULATION},
};

INT ObjectOf(const OEMDEV* p) {
    // Only 1 and 2 are special, any other type counts as text, in line with the object numbers of
    // the QAdj_Set functions.
    return p->ColorAdjustMFP.nMatchType == 1 ? 1 : p->ColorAdjustMFP.nMatchType == 2 ? 2 : 0;
}

SHORT StoredCode(const OEMDEV* p, INT nCombo) {
    const INT o = ObjectOf(p);
    if (nCombo == 0)
        return o == 1 ? p->nImageRGBColor : o == 2 ? p->nGraphicsRGBColor : p->nCharRGBColor;
    if (nCombo == 1)
        return o == 1 ? p->nImageDestColor : o == 2 ? p->nGraphDestColor : p->nCharDestColor;
    // Simulation has one code for all objects, so the object plays no part.
    return p->nSimProfileMode;
}

void SetFixedCount(LPCPROPSHEETPAGEW pSheet, INT nCombo, INT n) {
    // The three counts lie side by side in the sheet work, four bytes each, so the simulation
    // combo's count is 8 bytes after the first.
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        SheetWork_Write(pWork, SHEETWORK_QADJ_FIXEDITEMS + static_cast<size_t>(nCombo) * sizeof(INT), n);
}

INT FixedCount(LPCPROPSHEETPAGEW pSheet, INT nCombo) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    return pWork ? SheetWork_Read<INT>(pWork,
                                       SHEETWORK_QADJ_FIXEDITEMS + static_cast<size_t>(nCombo) * sizeof(INT))
                 : 0;
}

// The code of an item: a fixed item's record value, a profile item's data.
bool ItemCode(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nCombo, LRESULT i, INT* pnCode) {
    HWND h = GetDlgItem(hPage, kProfCombos[nCombo].nId);
    const LRESULT nData = SendMessageW(h, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    // Tested before the data is used, as CB_ERR could pass for a pointer or a code.
    if (nData == CB_ERR)
        return false;
    // The fixed items come first in the combo, and the position decides what the item data is: a
    // row pointer below the fixed count, a plain code from there on. This holds only while the
    // stored count matches the combo's contents.
    if (i < FixedCount(pSheet, nCombo)) {
        const BYTE* pRow = reinterpret_cast<const BYTE*>(nData);
        if (!pRow)
            return false;
        *pnCode = RowValue(pRow);
    } else {
        *pnCode = static_cast<INT>(nData);
    }
    return true;
}

void FillProfileCombo(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nCombo) {
    const PROFCOMBO& c = kProfCombos[nCombo];
    HWND h = GetDlgItem(hPage, c.nId);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    DWORD cb = 0;
    const BYTE* pRow = static_cast<const BYTE*>(GetStartupOptionList(c.pszTable, 0, &cb));
    INT n = 0;
    // Byte 240 is read in the loop, so shorter rows give no fixed items at all.
    for (; cb >= 241 && pRow && pRow[offsetof(CMNDCITEMHEAD, szKey)]; pRow += cb) {
        // Rows with the slot flag stand for profiles and are not offered as fixed choices.
        if (pRow[240] != 0)
            continue;
        WCHAR sz[81];
        memcpy(sz, pRow + sizeof(CMNDCITEMHEAD), 80 * sizeof(WCHAR));
        sz[80] = 0;
        SendMessageW(h, CB_INSERTSTRING, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(sz));
        SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(pRow));
        n++;
    }
    // Stored as soon as the fixed items are in, because ItemCode and DrawProfileItem use the count
    // to tell the two kinds of item apart.
    SetFixedCount(pSheet, nCombo, n);
    // On the core's sheets the combo ends with the fixed options.
    if (UiIsCoreSheet(pSheet))
        return;
    const PROFILELIST list = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, c.nKind);
    for (DWORD i = 0; list.pItems && i < list.dwCount; i++) {
        WCHAR sz[400];
        // A skipped entry does not shift the others: i goes on counting list places, so each code
        // still points to its own profile.
        if (!QAdj_FormatProfileLabel(&list.pItems[i], sz, 400))
            continue;
        const LRESULT k = SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        // The data goes to the position the combo returned, which differs from i because the fixed
        // items stand before it. The destination profile at list index 3 gets code 128 + 3 = 131.
        if (k >= 0)
            SendMessageW(h, CB_SETITEMDATA, static_cast<WPARAM>(k), c.nBase + static_cast<LPARAM>(i));
    }
}

void StoreProfileCode(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nCombo, INT nCode) {
    // Needs the private settings, as ObjectOf reads through p. The page's handlers make sure of
    // that before they come here.
    POEMDEV p = Dev(pSheet);
    if (nCombo == 0)
        QAdj_SetRgbSource(hPage, pSheet, ObjectOf(p), nCode);
    else if (nCombo == 1)
        QAdj_SetDestination(hPage, pSheet, ObjectOf(p), nCode);
    else
        QAdj_SetSimulation(hPage, pSheet, nCode);
}

// Filling step 3: each combo selects its stored code; per object a code no item has becomes the first item.
void IccSelect(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nSettings = p->ColorAdjustMFP.nMatchSettings;
    for (INT k = 0; k < 3; k++) {
        HWND h = GetDlgItem(hPage, kProfCombos[k].nId);
        // For all objects the first item is shown without writing anything, so the codes stored
        // per object survive.
        if (nSettings == 0) {
            SendMessageW(h, CB_SETCURSEL, 0, 0);
            continue;
        }
        // Any other settings value leaves the three combos as the filling left them.
        if (nSettings != 1)
            continue;
        const LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
        LRESULT nSel = -1;
        for (LRESULT i = 0; i < n && nSel < 0; i++) {
            INT nCode = 0;
            // Codes are compared, not texts or positions, so a profile is found wherever its item
            // stands.
            if (ItemCode(hPage, pSheet, k, i, &nCode) && nCode == StoredCode(p, k))
                nSel = i;
        }
        // The stored code has no item, for instance because its profile left the list. The first
        // item's code is written into the settings here, so even a plain refresh can change them;
        // Changed is not called for it.
        if (nSel < 0 && n > 0) {
            nSel = 0;
            INT nCode = 0;
            if (ItemCode(hPage, pSheet, k, 0, &nCode))
                StoreProfileCode(hPage, pSheet, k, nCode);
        }
        SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
    }
    HWND hGray = GetDlgItem(hPage, 2276);
    // The gray combo follows the same plan: first item for all objects, stored value per object,
    // and the first item written back when the value is not offered.
    if (nSettings == 0) {
        SendMessageW(hGray, CB_SETCURSEL, 0, 0);
    } else if (nSettings == 1) {
        SelectValue(hPage, 2276, p->nSimCMYKGray);
        if (SendMessageW(hGray, CB_GETCURSEL, 0, 0) < 0 && SendMessageW(hGray, CB_GETCOUNT, 0, 0) > 0) {
            SendMessageW(hGray, CB_SETCURSEL, 0, 0);
            INT nValue = 0;
            if (SelectedValue(hPage, 2276, &nValue))
                p->nSimCMYKGray = static_cast<SHORT>(nValue);
        }
    }
    // The box shows the stored byte in each mode, also while the enable routine keeps it disabled.
    CheckDlgButton(hPage, 2274, p->bMatchPaperColor ? BST_CHECKED : BST_UNCHECKED);
}

void IccRefresh(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // IccSelect and StoredCode read the settings without a test of their own.
    if (!Dev(pSheet))
        return;
    Relabel(hPage, kIcc, pSheet);
    // Filling also stores the fixed counts, so it must be finished before IccSelect asks ItemCode
    // for codes.
    for (INT k = 0; k < 3; k++)
        FillProfileCombo(hPage, pSheet, k);
    FillCombo(hPage, 2276, "ColAdj_Simu_CMYKGray");
    IccSelect(hPage, pSheet);
}

// Step 2 of a change and the store: the control's selection into its fields.
void IccStoreControl(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (nId == 2274) {
        p->bMatchPaperColor = IsDlgButtonChecked(hPage, 2274) == BST_CHECKED ? 1 : 0;
        return;
    }
    if (nId == 2276) {
        INT nValue = 0;
        // Without a selection the stored word stays.
        if (SelectedValue(hPage, 2276, &nValue))
            p->nSimCMYKGray = static_cast<SHORT>(nValue);
        return;
    }
    for (INT k = 0; k < 3; k++) {
        if (kProfCombos[k].nId != nId)
            continue;
        const LRESULT i = SendDlgItemMessageW(hPage, nId, CB_GETCURSEL, 0, 0);
        INT nCode = 0;
        // Nothing selected, or an item without a readable code, leaves both the code and the
        // reference alone.
        if (i >= 0 && ItemCode(hPage, pSheet, k, i, &nCode))
            StoreProfileCode(hPage, pSheet, k, nCode);
    }
}

// What one control writes: its code word and reference (or byte, or word), kept for a refusal.
struct ICCKEPT {
    SHORT nCode;
    PROFILEREF ref;
    BYTE byPaper;
};

// Gives the places one control writes to. The gray combo has a code but no reference, and the
// check box has neither, so callers test both pointers. The choice by object must match the one
// the QAdj_Set functions make, or a refusal would restore the wrong fields.
void IccFields(POEMDEV p, INT nId, SHORT** ppCode, PROFILEREF** ppRef) {
    const INT o = ObjectOf(p);
    *ppCode = nullptr;
    *ppRef = nullptr;
    switch (nId) {
    case 2268:
        *ppCode = o == 1 ? &p->nImageRGBColor : o == 2 ? &p->nGraphicsRGBColor : &p->nCharRGBColor;
        *ppRef = o == 1 ? &p->ImageRGBSc : o == 2 ? &p->GraphRGBSc : &p->CharRGBSc;
        return;
    case 2270:
        *ppCode = o == 1 ? &p->nImageDestColor : o == 2 ? &p->nGraphDestColor : &p->nCharDestColor;
        *ppRef = o == 1 ? &p->ImageDestSc : o == 2 ? &p->GraphDestSc : &p->CharDestSc;
        return;
    case 2273:
        *ppCode = &p->nSimProfileMode;
        *ppRef = &p->SimProfile;
        return;
    case 2276:
        *ppCode = &p->nSimCMYKGray;
        return;
    default:
        return;
    }
}

void IccChange(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    // The ICM choices can be edited per object only.
    if (p && p->ColorAdjustMFP.nMatchSettings == 1) {
        SHORT* pCode = nullptr;
        PROFILEREF* pRef = nullptr;
        // Found before the store, so that the same pointers serve for saving and restoring.
        IccFields(p, nId, &pCode, &pRef);
        ICCKEPT kept{};
        if (pCode)
            kept.nCode = *pCode;
        // The whole reference is kept, since choosing a fixed option clears it and the code alone
        // could not bring it back.
        if (pRef)
            memcpy(&kept.ref, pRef, sizeof(PROFILEREF));
        kept.byPaper = p->bMatchPaperColor;
        // Stored first, then checked: the rules work on the settings and need the new value in
        // place.
        IccStoreControl(hPage, pSheet, nId);
        const UINT nResult = DoConstraints(0, hPage, Tool(kIcc), static_cast<WORD>(nId), -1, 0);
        // On a refusal, the code, reference and paper byte all return to what was kept, whichever
        // control was used; fields that were not touched get their own value back.
        if (nResult == 100 || nResult == 101) {
            if (pCode)
                *pCode = kept.nCode;
            if (pRef)
                memcpy(pRef, &kept.ref, sizeof(PROFILEREF));
            p->bMatchPaperColor = kept.byPaper;
            // The combos and the box still show the refused choice, so they are selected again
            // from the restored settings.
            IccSelect(hPage, pSheet);
        }
        // The check box has no code pointer and is compared through its own byte; the combos are
        // compared by code word. After a refusal both are equal and no edit is reported.
        const bool bChanged =
            nId == 2274 ? p->bMatchPaperColor != kept.byPaper : pCode && *pCode != kept.nCode;
        if (bChanged)
            Changed(hPage, pSheet);
    } else if (p && nId == 2274) {
        // A click outside the per-object mode is not stored; the box is set back to the stored
        // state.
        CheckDlgButton(hPage, 2274, p->bMatchPaperColor ? BST_CHECKED : BST_UNCHECKED);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, FALSE);
}

void IccDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hPage, 1032);
    const INT nObject = QAdj_SelectedObject(pSheet);
    // For all objects, or with nothing selected in the parent's list, there is no object to reset.
    if (!p || p->ColorAdjustMFP.nMatchSettings != 1 || nObject < 0)
        return;
    auto pDefault = Defaults(pSheet);
    if (!pDefault)
        return;
    // The selected object decides, not nMatchType; each selection from 2 up counts as a figure.
    const INT o = nObject == 0 ? 0 : nObject == 1 ? 1 : 2;
    bool bChanged = false;
    // Reads the same code from the live or the default record, so both sides of the comparison use
    // the same object.
    auto code = [o](const OEMDEV* d, INT k) -> SHORT {
        if (k == 0)
            return o == 1 ? d->nImageRGBColor : o == 2 ? d->nGraphicsRGBColor : d->nCharRGBColor;
        if (k == 1)
            return o == 1 ? d->nImageDestColor : o == 2 ? d->nGraphDestColor : d->nCharDestColor;
        return d->nSimProfileMode;
    };
    for (INT k = 0; k < 3; k++) {
        // An equal code is left alone, and its reference with it.
        if (code(p, k) == code(pDefault.get(), k))
            continue;
        bChanged = true;
        // Goes through the setters and does not copy the word, so that the reference is rebuilt to
        // match. A default code in the profile range with no entry in the saved list ends as the
        // first fixed option.
        if (k == 0)
            QAdj_SetRgbSource(hPage, pSheet, o, code(pDefault.get(), k));
        else if (k == 1)
            QAdj_SetDestination(hPage, pSheet, o, code(pDefault.get(), k));
        else
            QAdj_SetSimulation(hPage, pSheet, code(pDefault.get(), k));
    }
    // Compared before the two assignments below. These two settings are shared by all objects, so
    // Default for one object resets them for the others too.
    bChanged = bChanged || p->bMatchPaperColor != pDefault->bMatchPaperColor ||
               p->nSimCMYKGray != pDefault->nSimCMYKGray;
    p->bMatchPaperColor = pDefault->bMatchPaperColor;
    p->nSimCMYKGray = pDefault->nSimCMYKGray;
    IccSelect(hPage, pSheet);
    if (bChanged) {
        DoConstraints(0, hPage, Tool(kIcc), 0, -1, 0);
        Changed(hPage, pSheet);
    }
    QAdj_UpdateParentLayout(hPage, pSheet, TRUE);
}

// A fixed item as option combos draw it; a profile item with its label, no icon.
void DrawProfileItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pDraw) {
    INT nCombo = 0;
    // Stops at 2 at the latest, so an id that is not found is treated as the simulation combo;
    // IccDraw passes just the three profile combos.
    while (nCombo < 2 && kProfCombos[nCombo].nId != static_cast<INT>(pDraw->CtlID))
        nCombo++;
    // Item -1 is an empty combo without a selection. It and the fixed items, whose data is a table
    // row, are drawn like any option combo.
    if (pDraw->itemID == static_cast<UINT>(-1) ||
        static_cast<INT>(pDraw->itemID) < FixedCount(pSheet, nCombo)) {
        Stamp_DrawIconComboItem(hPage, pDraw);
        return;
    }
    // A pure focus change does not repaint the background and text.
    if (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pDraw, 0);
        const PROFILELIST list = Quality_GetSheetProfiles(pSheet, PROFILE_SAVED, kProfCombos[nCombo].nKind);
        // Undoes the code: data 131 with base 128 gives list index 3.
        const LONG_PTR i = static_cast<LONG_PTR>(pDraw->itemData) - kProfCombos[nCombo].nBase;
        WCHAR sz[400];
        // The list is fetched anew at each drawing and may be shorter than when the combo was
        // filled, so the index is checked again. If it fails, just the background is drawn.
        if (list.pItems && i >= 0 && static_cast<DWORD>(i) < list.dwCount &&
            QAdj_FormatProfileLabel(&list.pItems[i], sz, 400)) {
            RECT rc = pDraw->rcItem;
            rc.left += 2;
            SetBkMode(pDraw->hDC, TRANSPARENT);
            SetTextColor(pDraw->hDC, GetSysColor((pDraw->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                                                   : COLOR_WINDOWTEXT));
            // DrawTextW returns 0 when it fails. The RGB source combo gets up to five tries and
            // the others one; the first success ends the loop.
            for (INT t = 0; t < (nCombo == 0 ? 5 : 1); t++)
                if (DrawTextW(pDraw->hDC, sz, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX) != 0)
                    break;
        }
    }
    // The focus frame needs both the item's state and the real input focus on the combo.
    if ((pDraw->itemState & ODS_FOCUS) && GetFocus() == pDraw->hwndItem)
        DlgDrawItemFocus(pDraw, 0);
}

// ---- The procedures
// -----------------------------------------------------------------------------------------

// A page's own handlers. The frame runs what every page shares around them: the combo hook, help and the
// end of the page, the start with its context, the Default button and the parent's two messages.
struct PAGEPROCS {
    // Must not be null: RunPage reads through it on each message.
    const PAGEDEF* pDef;
    bool bCheckAtStart;  // the rules run once the page has started
    bool bNeedsSettings; // after the start the page answers only with private settings
    // After the common start; the context may be null. May be null.
    void (*pfnStart)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    // Called without a null test, like the command, draw, store and refresh handlers, so each page
    // must supply them; pfnStart and pfnScroll may be left out.
    void (*pfnDefault)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    // A WM_COMMAND other than the Default button; TRUE when taken.
    bool (*pfnCommand)(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode);
    // WM_HSCROLL of a slider; null when the page has none.
    void (*pfnScroll)(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hBar);
    std::span<const INT> measured; // owner-drawn combos, 16 pixels high
    INT_PTR (*pfnDraw)(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pDraw);
    // The parent's store: FALSE keeps the dialog open.
    bool (*pfnStore)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
    void (*pfnRefresh)(HWND hPage, LPCPROPSHEETPAGEW pSheet);
};

// A separate flag tells "handled, returning FALSE" from "not one of these messages", since the
// return value is FALSE in both cases.
INT_PTR CommonMessage(const PAGEDEF& d, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbTaken) {
    *pbTaken = true;
    switch (uMsg) {
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Help(uMsg, wParam, lParam, d.pHelp);
    case WM_DESTROY:
        DestroyPage(hPage, d);
        return FALSE;
    default:
        *pbTaken = false;
        return FALSE;
    }
}

// One procedure for the five pages. The order matters: the combo hook sees each message, then help
// and destruction are served even without a context, then the start sets the context, and just
// then the page's own handlers run.
INT_PTR RunPage(const PAGEPROCS& h, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const PAGEDEF& d = *h.pDef;
    UiComboDlgHook(hPage, uMsg, wParam, lParam);
    bool bTaken = false;
    const INT_PTR nCommon = CommonMessage(d, hPage, uMsg, wParam, lParam, &bTaken);
    if (bTaken)
        return nCommon;
    if (uMsg == WM_INITDIALOG) {
        InitPage(hPage, d, lParam, h.bCheckAtStart);
        if (h.pfnStart)
            h.pfnStart(hPage, reinterpret_cast<LPCPROPSHEETPAGEW>(lParam));
        // TRUE lets the dialog manager give the focus to the first control.
        return TRUE;
    }
    LPCPROPSHEETPAGEW pSheet = Context(hPage);
    // Windows sends a dialog messages before WM_INITDIALOG, when the context is still null. Pages
    // with bNeedsSettings also stop here without private settings, which lets their handlers use
    // Dev without a test.
    if (!pSheet || (h.bNeedsSettings && !Dev(pSheet)))
        return FALSE;
    switch (uMsg) {
    case WM_COMMAND: {
        const INT nId = LOWORD(wParam);
        const WORD wCode = HIWORD(wParam);
        // The Default button has the same id, 1032, on each page and is taken out before the
        // page's own command handler.
        if (nId == 1032 && wCode == BN_CLICKED) {
            h.pfnDefault(hPage, pSheet);
            return TRUE;
        }
        return h.pfnCommand(hPage, pSheet, nId, wCode) ? TRUE : FALSE;
    }
    case WM_HSCROLL:
        if (!h.pfnScroll)
            return FALSE;
        // For a slider lParam is its window handle, by which the handler finds the row.
        h.pfnScroll(hPage, pSheet, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_MEASUREITEM:
        return MeasureItem(lParam, h.measured);
    case WM_DRAWITEM:
        return lParam ? h.pfnDraw(hPage, pSheet, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) : FALSE;
    case WM_QADJ_STORE:
        // The store's result reaches the sender through DWLP_MSGRESULT; 0 says that a value was
        // refused.
        return Answer(hPage, h.pfnStore(hPage, pSheet) ? 1 : 0);
    case WM_QADJ_REFRESH:
        h.pfnRefresh(hPage, pSheet);
        return Answer(hPage, 1);
    default:
        return FALSE;
    }
}

// -- Page 147

// Outside the core's sheets the value rows stay hidden with their stop icons.
void MatchStart(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!pSheet || UiIsCoreSheet(pSheet))
        return;
    for (const ROW& r : kMatchRows)
        for (INT nId : {r.nLabel, r.nTrack, r.nMin, r.nMax, r.nEdit, r.nUpDown, r.nPreview}) {
            DlgShowItem(hPage, nId, FALSE);
            // Disabled as well as hidden, because a hidden control that is still enabled can be
            // reached by its shortcut key.
            EnableWindow(GetDlgItem(hPage, nId), FALSE);
        }
    for (INT nId : {2231, 2232, 2233}) {
        DlgShowItem(hPage, nId, FALSE);
        EnableWindow(GetDlgItem(hPage, nId), FALSE);
    }
}

bool MatchCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode) {
    // CBN_SELENDOK comes when the user accepts a choice, not while the open list is being browsed.
    if (nId == 1744 && wCode == CBN_SELENDOK) {
        MatchTypeChanged(hPage, pSheet);
        return true;
    }
    INT an[3][2];
    // Asked for at each command and not cached, so the limits are those in force now.
    MatchRanges(an);
    for (INT i = 0; i < 3; i++)
        if (nId == kMatchRows[i].nEdit && wCode == EN_CHANGE) {
            NumberChanged(hPage, pSheet, kMatchRows[i], an[i][0], an[i][1]);
            return true;
        }
    return false;
}

// The slider is known by its window handle, and the row index then picks the matching limits.
void MatchScroll(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hBar) {
    INT an[3][2];
    MatchRanges(an);
    for (INT i = 0; i < 3; i++)
        if (hBar == GetDlgItem(hPage, kMatchRows[i].nTrack))
            Slid(hPage, pSheet, kMatchRows[i], an[i][0], an[i][1]);
}

bool MatchStore(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    INT an[3][2];
    MatchRanges(an);
    // Numbers come first: if one is wrong, the type is not stored either. Rows before the wrong
    // one have been written already.
    if (!StoreRows(hPage, pSheet, kMatchRows, 3, an, true))
        return false;
    INT nValue = 0;
    if (BYTE* pGroup = Group(pSheet); pGroup && SelectedValue(hPage, 1744, &nValue))
        pGroup[kType] = static_cast<BYTE>(nValue);
    return true;
}

const INT kMatchMeasured[] = {1744};
// Starts without asking for private settings, so its handlers test Group and Dev for null
// themselves.
const PAGEPROCS kMatchingProcs = {.pDef = &kMatching,
                                  .bCheckAtStart = true,
                                  .bNeedsSettings = false,
                                  .pfnStart = MatchStart,
                                  .pfnDefault = MatchDefault,
                                  .pfnCommand = MatchCommand,
                                  .pfnScroll = MatchScroll,
                                  .measured = kMatchMeasured,
                                  .pfnDraw = MatchDraw,
                                  .pfnStore = MatchStore,
                                  .pfnRefresh = MatchRefresh};

// -- Page 148

bool BalanceCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode) {
    for (const ROW& r : kBalanceRows)
        if (nId == r.nEdit && wCode == EN_CHANGE) {
            NumberChanged(hPage, pSheet, r, -9, 9);
            return true;
        }
    return false;
}

void BalanceScroll(HWND hPage, LPCPROPSHEETPAGEW pSheet, HWND hBar) {
    for (const ROW& r : kBalanceRows)
        if (hBar == GetDlgItem(hPage, r.nTrack))
            Slid(hPage, pSheet, r, -9, 9);
}

INT_PTR BalanceDraw(HWND hPage, LPCPROPSHEETPAGEW, const DRAWITEMSTRUCT* pDraw) {
    // Pairs of control id and bitmap id, one for each colour row.
    static const INT kSwatches[4][2] = {{1778, 457}, {1593, 459}, {1596, 461}, {1598, 455}};
    for (const auto& s : kSwatches)
        if (pDraw->CtlID == static_cast<UINT>(s[0])) {
            DrawSwatch(pDraw, s[1]);
            return TRUE;
        }
    if (pDraw->CtlID == 2226)
        return Quality_DrawStopIconItem(hPage, pDraw);
    return FALSE;
}

bool BalanceStore(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return StoreRows(hPage, pSheet, kBalanceRows, 4, kBalanceRange, true);
}

// Differs from the others in that the rules do not run at the start. With no owner-drawn combos
// the measured list is empty, and WM_MEASUREITEM is answered with FALSE.
const PAGEPROCS kBalanceProcs = {.pDef = &kBalance,
                                 .bCheckAtStart = false,
                                 .bNeedsSettings = false,
                                 .pfnDefault = BalanceDefault,
                                 .pfnCommand = BalanceCommand,
                                 .pfnScroll = BalanceScroll,
                                 .pfnDraw = BalanceDraw,
                                 .pfnStore = BalanceStore,
                                 .pfnRefresh = BalanceRefresh};

// -- Page 149

bool OtherCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode) {
    for (const OTHERCOMBO& c : kOtherCombos)
        if (nId == c.nId && wCode == CBN_SELENDOK) {
            BYTE* pGroup = Group(pSheet);
            // The field offset is added to a real group only; a null field makes ComboChange skip
            // the store and just update the layout.
            ComboChange(hPage, kOther, pSheet, nId, pGroup ? pGroup + c.nField : nullptr);
            return true;
        }
    return false;
}

INT_PTR OtherDraw(HWND hPage, LPCPROPSHEETPAGEW, const DRAWITEMSTRUCT* pDraw) {
    if (pDraw->CtlID == 1748 || pDraw->CtlID == 1752 || pDraw->CtlID == 1777) {
        Stamp_DrawIconComboItem(hPage, pDraw);
        return TRUE;
    }
    if (pDraw->CtlID == 2221 || pDraw->CtlID == 2282) {
        ReqDrawStopInfoIcon(hPage, static_cast<INT>(pDraw->CtlID), pDraw, UiGetStopIconTable());
        return TRUE;
    }
    return FALSE;
}

bool OtherStore(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Cannot fail: a combo without a selection keeps its stored byte, and without a group there is
    // nothing to write.
    if (BYTE* pGroup = Group(pSheet))
        for (const OTHERCOMBO& c : kOtherCombos) {
            INT nValue = 0;
            if (SelectedValue(hPage, c.nId, &nValue))
                pGroup[c.nField] = static_cast<BYTE>(nValue);
        }
    return true;
}

const INT kOtherMeasured[] = {1748, 1752, 1777};
// No slider handler, so RunPage answers WM_HSCROLL with FALSE; the same goes for the figure and
// ICC pages.
const PAGEPROCS kOtherProcs = {.pDef = &kOther,
                               .bCheckAtStart = true,
                               .bNeedsSettings = false,
                               .pfnDefault = OtherDefault,
                               .pfnCommand = OtherCommand,
                               .measured = kOtherMeasured,
                               .pfnDraw = OtherDraw,
                               .pfnStore = OtherStore,
                               .pfnRefresh = OtherRefresh};

// -- Page 162

bool FigureCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode) {
    if ((nId != 1887 && nId != 1889) || wCode != CBN_SELENDOK)
        return false;
    // Not null here, because kFigureProcs sets bNeedsSettings; FigureStore relies on the same
    // rule.
    POEMDEV p = Dev(pSheet);
    // ComboChange writes a single byte through this pointer and puts that byte back on a refusal.
    ComboChange(hPage, kFigure, pSheet, nId,
                reinterpret_cast<BYTE*>(nId == 1887 ? &p->ColorAdjustMFP.EachEtc.nMatchBalance
                                                    : &p->ColorAdjustMFP.EachEtc.nScreenSmooth));
    return true;
}

INT_PTR FigureDraw(HWND hPage, LPCPROPSHEETPAGEW, const DRAWITEMSTRUCT* pDraw) {
    if (pDraw->CtlID == 1887 || pDraw->CtlID == 1889) {
        Stamp_DrawIconComboItem(hPage, pDraw);
        return TRUE;
    }
    return FALSE;
}

bool FigureStore(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    INT nValue = 0;
    if (SelectedValue(hPage, 1887, &nValue))
        p->ColorAdjustMFP.EachEtc.nMatchBalance =
            static_cast<decltype(p->ColorAdjustMFP.EachEtc.nMatchBalance)>(nValue);
    if (SelectedValue(hPage, 1889, &nValue))
        p->ColorAdjustMFP.EachEtc.nScreenSmooth =
            static_cast<decltype(p->ColorAdjustMFP.EachEtc.nScreenSmooth)>(nValue);
    return true;
}

const INT kFigureMeasured[] = {1887, 1889};
const PAGEPROCS kFigureProcs = {.pDef = &kFigure,
                                .bCheckAtStart = true,
                                .bNeedsSettings = true,
                                .pfnDefault = FigureDefault,
                                .pfnCommand = FigureCommand,
                                .measured = kFigureMeasured,
                                .pfnDraw = FigureDraw,
                                .pfnStore = FigureStore,
                                .pfnRefresh = FigureRefresh};

// -- Page 189

bool IccCommand(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId, WORD wCode) {
    // The combos and the check box report a user's choice with different codes, so each is tested
    // with its own.
    if (((nId == 2268 || nId == 2270 || nId == 2273 || nId == 2276) && wCode == CBN_SELENDOK) ||
        (nId == 2274 && wCode == BN_CLICKED)) {
        IccChange(hPage, pSheet, nId);
        return true;
    }
    return false;
}

INT_PTR IccDraw(HWND hPage, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pDraw) {
    switch (pDraw->CtlID) {
    case 2268:
    case 2270:
    case 2273:
        DrawProfileItem(hPage, pSheet, pDraw);
        return TRUE;
    case 2276:
        Stamp_DrawIconComboItem(hPage, pDraw);
        return TRUE;
    case 2271:
    case 2518:
    case 2519:
    case 2520:
    case 2521:
        return Quality_DrawStopIconItem(hPage, pDraw);
    default:
        return FALSE;
    }
}

bool IccStore(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // Stored per object only, in line with IccChange; for all objects the combos merely show their
    // first item, which must not overwrite the stored codes.
    if (Dev(pSheet)->ColorAdjustMFP.nMatchSettings == 1)
        for (INT nId : {2268, 2270, 2273, 2276, 2274})
            IccStoreControl(hPage, pSheet, nId);
    return true;
}

const INT kIccMeasured[] = {2268, 2270, 2273, 2276};
const PAGEPROCS kIccProcs = {.pDef = &kIcc,
                             .bCheckAtStart = true,
                             .bNeedsSettings = true,
                             .pfnDefault = IccDefault,
                             .pfnCommand = IccCommand,
                             .measured = kIccMeasured,
                             .pfnDraw = IccDraw,
                             .pfnStore = IccStore,
                             .pfnRefresh = IccRefresh};

} // namespace

// The five page procedures differ just in the handler table they pass on; behaviour common to all
// pages belongs in RunPage.
INT_PTR CALLBACK QAdj_MatchingPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kMatchingProcs, hPage, uMsg, wParam, lParam);
}

INT_PTR CALLBACK QAdj_BalancePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kBalanceProcs, hPage, uMsg, wParam, lParam);
}

INT_PTR CALLBACK QAdj_OtherPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kOtherProcs, hPage, uMsg, wParam, lParam);
}

INT_PTR CALLBACK QAdj_FigurePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kFigureProcs, hPage, uMsg, wParam, lParam);
}

INT_PTR CALLBACK QAdj_IccPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kIccProcs, hPage, uMsg, wParam, lParam);
}

// ---- The enable routines
// ------------------------------------------------------------------------------------

void QAdj_EnableMatchingPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    // Outside the core's sheets the value rows stay hidden with their stop icons.
    static const INT kRowStops[] = {2231, 2232, 2233};
    // A local copy, so that the icon list can be changed for this call while the lock list stays
    // that of the page.
    PAGEDEF d = kMatching;
    // The three row icons return after Default only on the core's sheets; the type combo's icon,
    // 2281, is not switched here.
    if (bAfterDefault && UiIsCoreSheet(pSheet)) {
        d.pStops = kRowStops;
        d.nStops = 3;
    } else {
        // With no icons EnableCommon applies just the lock list.
        d.nStops = 0;
    }
    EnableCommon(hPage, d, pSheet, nShow, bAfterDefault);
}

void QAdj_EnableBalancePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    EnableCommon(hPage, kBalance, pSheet, nShow, bAfterDefault);
}

void QAdj_EnableOtherPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    static const INT kSmoothStop[] = {2221};
    PAGEDEF d = kOther;
    d.pStops = kSmoothStop;
    d.nStops = 1;
    if (bAfterDefault) {
        // A first setting that follows nShow alone. When the page is being shown, the row's rule
        // below decides about this icon again.
        DlgShowItem(hPage, 2221, nShow == SW_SHOW);
        EnableWindow(GetDlgItem(hPage, 2221), nShow == SW_SHOW);
    }
    const OEMDEV* p = Dev(pSheet);
    if (nShow == SW_SHOW && p) {
        const bool bRow = QAdj_SmoothingRowShown(GetCmnDcFeatures().fgColAdj_Smoothing != 0,
                                                 p->ColorAdjustMFP.nMatchSettings,
                                                 p->ColorAdjustMFP.nMatchType, AdjustType()) != 0;
        // Label, combo and stop icon of the smoothing row go together. OtherRefresh hides them, so
        // this is where they come back.
        for (INT nId : {1750, 1752, 2221}) {
            DlgShowItem(hPage, nId, bRow);
            EnableWindow(GetDlgItem(hPage, nId), bRow);
        }
        if (bRow) {
            // State 1 means that a rule holds the combo; with any other state the user may change
            // it.
            const bool bFree = Cst_GetItemControlState(QADJ_PAGE_OTHER, 1752, GetCstItemTable()) != 1;
            if (p->ColorAdjustMFP.nMatchSettings != 1) {
                DlgEnableVisibleItem(hPage, 1750, bFree);
                DlgEnableVisibleItem(hPage, 1752, bFree);
            } else if (const INT nObject = QAdj_SelectedObject(pSheet); nObject >= 0) {
                // Per object the row can be visible yet disabled: with text (0) selected it stays
                // grey even if no rule holds it. Without a selection the state set above remains.
                DlgEnableVisibleItem(hPage, 1750, bFree && nObject != 0);
                DlgEnableVisibleItem(hPage, 1752, bFree && nObject != 0);
            }
        }
    }
    // The icons are settled above, so just the lock list is left to apply, and it must come after
    // the enabling to have the last word.
    d.nStops = 0;
    EnableCommon(hPage, d, pSheet, nShow, FALSE);
}

void QAdj_EnableFigurePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    EnableCommon(hPage, kFigure, pSheet, nShow, bAfterDefault);
}

void QAdj_EnableIccPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    const OEMDEV* p = Dev(pSheet);
    if (bAfterDefault)
        for (INT nId : kIccStops) {
            DlgShowItem(hPage, nId, nShow == SW_SHOW);
            EnableWindow(GetDlgItem(hPage, nId), nShow == SW_SHOW);
        }
    // False without settings too, which disables each choice on the page.
    const bool bEach = p && p->ColorAdjustMFP.nMatchSettings == 1;
    // Pairs of label and control; the rule state is looked up for the control.
    static const INT kPairs[4][2] = {{2267, 2268}, {2269, 2270}, {2272, 2273}, {2275, 2276}};
    // Per object a control is enabled unless a rule holds it; its label follows it.
    for (const auto& pair : kPairs) {
        const bool bOn = bEach && Cst_GetItemControlState(QADJ_PAGE_ICC, static_cast<DWORD>(pair[1]),
                                                          GetCstItemTable()) != 1;
        EnableWindow(GetDlgItem(hPage, pair[1]), bOn);
        DlgEnableVisibleItem(hPage, pair[0], bOn);
    }
    // The check box carries its own text, so it has no label to follow it.
    EnableWindow(GetDlgItem(hPage, 2274),
                 bEach && Cst_GetItemControlState(QADJ_PAGE_ICC, 2274, GetCstItemTable()) != 1);
    // Default works per object only, as IccDefault returns at once in the other modes.
    EnableWindow(GetDlgItem(hPage, 1032), bEach);
    PAGEDEF d = kIcc;
    // The icons were handled at the top, so this call adds just the lock list, after all the
    // enabling.
    d.nStops = 0;
    EnableCommon(hPage, d, pSheet, nShow, FALSE);
}
