// Printer pages: the Custom Paper Setting dialog (see custpaperdlg.h). Each line of list 1547 owns a copy of
// its paper, which the fields edit in place; nothing reaches the printer before OK. OK writes the record
// first and only then replaces the spooler forms, so a refused write leaves the printer as it was.
#include "custpaperdlg.h"

#include <commctrl.h>
#include <winspool.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <printerkey.h>
#include <sheetmodel.h>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "devoptreq.h"

namespace {

// Edits a list of named paper sizes and turns them into a printer record and spooler forms. Papers
// hold sizes in 0.001 mm, limits come in 0.1 mm, and the CustPaper_ functions at the end convert
// both to and from the text shown. Every keystroke goes through OnCommand into the paper of line
// s.nEdited and then into its list text. Before another line is chosen or added, or OK accepted,
// Validate and RoundTrip must pass for that paper. The static s links the handlers: OnInitDialog
// sets it up, and OnDestroy frees the papers and the saved record.
constexpr INT kDialog = CUSTPAPER_DIALOG_ID;
constexpr INT kList = 1547, kStop = 1548, kAdd = 1549, kDelete = 1550, kName = 1553;
constexpr INT kWidth = 1555, kWidthSpin = 1556, kWidthRange = 1557;
constexpr INT kLength = 1559, kLengthSpin = 1560, kLengthRange = 1561;
constexpr INT kMm = 1240, kInch = 1241;
constexpr INT kNameChars = 35; // the record's name without its NUL
constexpr INT kLineChars = 260;

// Pairs of control id and help topic, where labels share the topic of their field; -1 marks a
// control without a topic, and two zeros end the table.
const DWORD kHelp[] = {1546, 8100, 1547, 8100,      1548, 8110,      1549, 8110,      1550, 8120, 1551, 8130,
                       1552, 8140, 1553, 8140,      1554, 8150,      1555, 8150,      1556, 8150, 1557, 8150,
                       1558, 8160, 1559, 8160,      1560, 8160,      1561, 8160,      1409, 8170, 1240, 8170,
                       1241, 8170, 1015, (DWORD)-1, 1016, (DWORD)-1, 1069, (DWORD)-1, 0,    0};

// The dialog's state (it is modal: one at a time).
struct STATE {
    // The line whose paper the fields show, or -1 for none. It can differ from the list's
    // selection: after a click the list has already moved on while the fields still hold the
    // previous paper.
    INT nEdited = -1;
    // Set only around the two reads in SwitchUnit. They make ReadField store a size only when it
    // lies outside the limits.
    BOOL bToMm = FALSE, bToInch = FALSE;
    BOOL bShowing = FALSE; // the fields are being written from the paper: their changes are not read
    HWND hToolTip = nullptr;
    CUSTOMPAPERDATA* pSaved = nullptr; // the record as the dialog found it
    RECT rcStop = {};                  // the stop icon's place in the template
};
// Shared by all handlers of the one open dialog. CustPaper_GetEditedIndex also reads it from
// outside, where it gives -1 once the dialog is gone.
STATE s;

// Chooses the finer display, tenths of a millimetre or thousandths of an inch. Without model data
// the coarse one applies.
BOOL Fine() {
    const CMNDCDATA* p = GetCmnDcData();
    return p && p->nPaperSizeFigure == 1;
}

// Brings a 64-bit result back into the range of INT, so that overflowing input ends at the nearest
// bound and does not wrap round.
INT Sat(LONGLONG v) {
    return v > 0x7FFFFFFFLL
               ? 0x7FFFFFFF
               : (v < -0x7FFFFFFFLL - 1 ? static_cast<INT>(-0x7FFFFFFFLL - 1) : static_cast<INT>(v));
}

// Serves the lower limits: a minimum must not be shown as a smaller inch value than it stands for.
INT InchUp(INT x, BOOL bFine) {
    return bFine ? UiMm10ToIn1000Up(x) : UiMm10ToIn100Up(x);
}
// Serves the upper limits, where the shown value must not exceed the maximum.
INT InchDown(INT x, BOOL bFine) {
    return bFine ? UiMm10ToIn1000Down(x) : UiMm10ToIn100Down(x);
}
INT InchRound(INT x, BOOL bFine) {
    return bFine ? UiMm10ToIn1000(x) : UiMm10ToIn100(x);
}
// A size in 0.001 mm as hundredths (thousandths) of an inch, rounded and saturated.
INT UmToInch(INT nSize, BOOL bFine) {
    // One inch is 25400 units of 0.001 mm, so 25400 / 254 gives 100 hundredths. A width of 210000
    // becomes 827 (8.27 inch), or 8268 in thousandths.
    return UiMulDivRoundSat(nSize, bFine ? 10 : 1, 254);
}
// The way back is not exact: 827 hundredths give 210058, not the 210000 they were made from. Sizes
// that were only displayed must therefore not be read back from their text.
INT InchToUm(INT nInch, BOOL bFine) {
    return UiMulDivRoundSat(nInch, 254, bFine ? 10 : 1);
}

// Expects nValue already in the display unit and only places the decimal point; a unit without a
// case here is written as a whole number.
void FormatValue(INT nValue, INT nDisplayUnit, LPWSTR psz, INT cch) {
    switch (nDisplayUnit) {
    case EDITUNIT_MM10:
        UiFormatTenths(nValue, psz, cch);
        break;
    case EDITUNIT_IN100:
        UiFormatHundredths(nValue, psz, cch);
        break;
    case EDITUNIT_IN1000:
        UiFormatThousandths(nValue, psz, cch);
        break;
    default:
        UiFormatTwoNumbers(psz, cch, u"%d", nValue, 0);
        break;
    }
}

// A signed whole number (blanks before it; the digits up to the first other character), saturated.
INT ParseWhole(LPCWSTR psz) {
    if (!psz)
        return 0;
    while (*psz == u' ')
        psz++;
    const bool bNegative = *psz == u'-';
    if (bNegative || *psz == u'+')
        psz++;
    LONGLONG n = 0;
    // Stops adding digits once the value is past the INT range, so a long row of digits cannot
    // overflow the 64-bit sum; Sat then gives the bound. For example "-12abc" gives -12.
    for (; *psz >= u'0' && *psz <= u'9'; psz++)
        if (n <= 0x80000000LL)
            n = n * 10 + (*psz - u'0');
    return Sat(bNegative ? -n : n);
}

// The limits of a field in 0.1 mm: its edit rule (the length's maximum being the current user-paper
// maximum), else the user-paper limits.
void FieldLimits(LPCPROPSHEETPAGEW pSheet, BOOL bLength, INT (&l)[2]) {
    // Both stay 0 when there is neither a rule nor user-paper limits. CustPaper_ClampField takes
    // that pair as having no limits.
    l[0] = l[1] = 0;
    const DEVOPTION* pDev = pSheet ? UiGetDevOption(pSheet) : nullptr;
    ULONGLONG qMin = 0, qMax = 0;
    const BOOL bUser = GetUserPaperLimits(pDev, GetCmnDcData(), &qMin, &qMax);
    if (const EDITRULE* pRule = UiEditRuleFind(bLength ? kLength : kWidth)) {
        l[0] = pRule->nMinValue;
        l[1] = pRule->nMaxValue;
        if (bLength)
            l[1] = static_cast<INT>(GetUserPaperMaxLength(pDev, GetCmnDcData()));
    } else if (bUser) {
        l[0] = static_cast<INT>(bLength ? USERPAPER_LENGTH(qMin) : USERPAPER_WIDTH(qMin));
        l[1] = static_cast<INT>(bLength ? USERPAPER_LENGTH(qMax) : USERPAPER_WIDTH(qMax));
    }
}

// The list text in millimetres is held within the user-paper limits alone.
void UserLimits(LPCPROPSHEETPAGEW pSheet, INT (&w)[2], INT (&l)[2]) {
    w[0] = w[1] = l[0] = l[1] = 0;
    ULONGLONG qMin = 0, qMax = 0;
    if (GetUserPaperLimits(pSheet ? UiGetDevOption(pSheet) : nullptr, GetCmnDcData(), &qMin, &qMax)) {
        w[0] = static_cast<INT>(USERPAPER_WIDTH(qMin)), w[1] = static_cast<INT>(USERPAPER_WIDTH(qMax));
        l[0] = static_cast<INT>(USERPAPER_LENGTH(qMin)), l[1] = static_cast<INT>(USERPAPER_LENGTH(qMax));
    }
}

// ---- Lines ---------------------------------------------------------------------------------------------

INT LineCount(HWND hDlg) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kList, LB_GETCOUNT, 0, 0);
    return n == LB_ERR ? 0 : static_cast<INT>(n);
}

// The pointer stays owned by the line, so callers may change the paper but must not free it while
// the line holds it. An index of -1, as s.nEdited and Selected can give, yields null.
CUSTOMPAPER* PaperAt(HWND hDlg, INT nIndex) {
    if (nIndex < 0 || nIndex >= LineCount(hDlg))
        return nullptr;
    const LRESULT n = SendDlgItemMessageW(hDlg, kList, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
    return n == LB_ERR || n == 0 ? nullptr : reinterpret_cast<CUSTOMPAPER*>(n);
}

// Goes by s.nEdited and not by the selection, because the fields belong to that line even while
// the list has moved on.
CUSTOMPAPER* Edited(HWND hDlg) {
    return PaperAt(hDlg, s.nEdited);
}

INT Selected(HWND hDlg) {
    const LRESULT n = SendDlgItemMessageW(hDlg, kList, LB_GETCURSEL, 0, 0);
    return n == LB_ERR ? -1 : static_cast<INT>(n);
}

void LineText(LPCPROPSHEETPAGEW pSheet, const CUSTOMPAPER* p, LPWSTR psz, INT cch) {
    INT w[2], l[2];
    UserLimits(pSheet, w, l);
    CustPaper_FormatLine(p, Fine(), w, l, psz, cch);
}

// Writes the line at nIndex (a new one at the end for -1) for the paper; the line's index or -1.
INT PutLine(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nIndex, CUSTOMPAPER* p) {
    WCHAR sz[kLineChars + 1] = {};
    LineText(pSheet, p, sz, kLineChars);
    // Noted before the delete, since removing the selected line also clears the list's selection.
    const BOOL bSelected = nIndex >= 0 && Selected(hDlg) == nIndex;
    // A list box cannot change a text in place, so the line is deleted and inserted again at the
    // same index. The paper survives because the list holds only its address.
    if (nIndex >= 0)
        SendDlgItemMessageW(hDlg, kList, LB_DELETESTRING, static_cast<WPARAM>(nIndex), 0);
    // With index -1 LB_INSERTSTRING appends at the end; with any other index the line returns to
    // its old place, so s.nEdited stays right.
    const LRESULT n = SendDlgItemMessageW(hDlg, kList, LB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                          reinterpret_cast<LPARAM>(sz));
    // When a new line fails, the paper still belongs to the caller, which has to free it.
    if (n == LB_ERR || n == LB_ERRSPACE)
        return -1;
    SendDlgItemMessageW(hDlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(p));
    // Selecting by message sends no LBN_SELCHANGE, so OnSelChange is not entered from here.
    if (bSelected)
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    return static_cast<INT>(n);
}

void RewriteEditedLine(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (CUSTOMPAPER* p = Edited(hDlg))
        PutLine(hDlg, pSheet, s.nEdited, p);
}

// The working record of the sheet (it lies unaligned in the work area: copied whole).
CUSTOMPAPERDATA ReadWorking(LPCPROPSHEETPAGEW pSheet) {
    CUSTOMPAPERDATA rec;
    memset(&rec, 0, sizeof(rec));
    // Without a work area the caller gets an all-zero record, that is, one with no papers.
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        rec = SheetWork_Read<CUSTOMPAPERDATA>(pWork, SHEETWORK_CUSTOMPAPERDATA);
    return rec;
}
void WriteWorking(LPCPROPSHEETPAGEW pSheet, const CUSTOMPAPERDATA& rec) {
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        SheetWork_Write<CUSTOMPAPERDATA>(pWork, SHEETWORK_CUSTOMPAPERDATA, rec);
}

// The record of the lines in list order (ten at most).
CUSTOMPAPERDATA RecordOfLines(HWND hDlg) {
    CUSTOMPAPERDATA rec;
    memset(&rec, 0, sizeof(rec));
    const INT n = LineCount(hDlg);
    INT k = 0;
    for (INT i = 0; i < n && k < CUSTOMPAPER_COUNT; i++)
        if (const CUSTOMPAPER* p = PaperAt(hDlg, i))
            rec.Papers[k++] = *p;
    rec.nCount = static_cast<SHORT>(k);
    return rec;
}

// ---- Showing -------------------------------------------------------------------------------------------

INT CheckedUnit(HWND hDlg) {
    // Gives the same values as CUSTOMPAPER's wUnit: 1 for inches, 0 for millimetres.
    return IsDlgButtonChecked(hDlg, kInch) == BST_CHECKED ? 1 : 0;
}

// Writes ranges, radio buttons, texts and spin positions from the edited paper. Without one, the
// ranges follow the locale's unit, the size fields are emptied and the radio buttons stay as they
// are.
void ShowSizes(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const CUSTOMPAPER* p = Edited(hDlg);
    const INT nUnit = p ? (p->wUnit == 1 ? 1 : 0) : (IsInchLocale() ? 1 : 0);
    const INT du = CustPaper_DisplayUnit(nUnit, Fine());
    UiEditShowRange(hDlg, pSheet, kWidth, kWidthSpin, kWidthRange, EDITUNIT_MM10, du);
    UiEditShowRange(hDlg, pSheet, kLength, kLengthSpin, kLengthRange, EDITUNIT_MM10, du);
    if (p) {
        CheckDlgButton(hDlg, kMm, nUnit == 1 ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(hDlg, kInch, nUnit == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    const struct {
        INT nEdit, nSpin;
        BOOL bLength;
    } fields[] = {{kWidth, kWidthSpin, FALSE}, {kLength, kLengthSpin, TRUE}};
    // Setting a text sends EN_CHANGE at once. Without this flag OnSizeChange would store the
    // rounded text over the exact size: 210000 shown as 8.27 inch would come back as 210058.
    s.bShowing = TRUE;
    for (const auto& f : fields) {
        WCHAR sz[32] = {};
        INT nPos = 0;
        if (p) {
            INT l[2];
            FieldLimits(pSheet, f.bLength, l);
            CustPaper_FormatField(f.bLength ? p->nLength : p->nWidth, nUnit, Fine(), l[0], l[1], sz, 32,
                                  &nPos);
        }
        SetDlgItemTextW(hDlg, f.nEdit, sz);
        SendDlgItemMessageW(hDlg, f.nSpin, UDM_SETPOS32, 0, nPos);
    }
    s.bShowing = FALSE;
}

// Run this after each change of s.nEdited, so that the fields show the paper they will be stored
// into. Without an edited paper the name is emptied, and so are the sizes.
void ShowEdited(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const CUSTOMPAPER* p = Edited(hDlg);
    WCHAR sz[kNameChars + 1] = {};
    // Copies 35 characters into a zeroed buffer of 36, which ends a name that fills the record's
    // field.
    if (p)
        memcpy(sz, p->szName, kNameChars * sizeof(WCHAR));
    s.bShowing = TRUE;
    SetDlgItemTextW(hDlg, kName, sz);
    s.bShowing = FALSE;
    ShowSizes(hDlg, pSheet);
}

// A name of blanks alone counts as blank, just like an empty one.
bool NameBlank(HWND hDlg) {
    WCHAR sz[kNameChars + 2] = {};
    GetDlgItemTextW(hDlg, kName, sz, kNameChars + 2);
    for (const WCHAR* c = sz; *c; c++)
        if (*c != u' ')
            return false;
    return true;
}

void Enable(HWND hDlg, INT nId, BOOL bOn) {
    if (HWND h = GetDlgItem(hDlg, nId))
        EnableWindow(h, bOn);
}

// Derives every enabled state from the number of lines, the selection and the name field, so it
// has to run after a change to one of them.
void UpdateButtons(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const INT n = LineCount(hDlg);
    BOOL bAdd = n<CUSTOMPAPER_COUNT, bOk = TRUE, bList = n> 0;
    Enable(hDlg, kDelete, n > 0);
    const BOOL bPaper = Selected(hDlg) >= 0;
    for (INT nId : {1552, 1553, 1554, 1555, 1556, 1557, 1558, 1559, 1560, 1561, 1409, 1240, 1241})
        Enable(hDlg, nId, bPaper);
    const HWND hName = GetDlgItem(hDlg, kName);
    // A paper without a name holds the user in place: Add, OK and the list go off until a name is
    // typed, while Delete stays available. OnAdd relies on this, since a new paper starts without
    // a name.
    if (hName && IsWindowEnabled(hName) && s.nEdited != -1 && NameBlank(hDlg))
        bAdd = bOk = bList = FALSE;
    Enable(hDlg, kAdd, bAdd);
    Enable(hDlg, IDOK, bOk);
    Enable(hDlg, 1546, bList);
    Enable(hDlg, kList, bList);
    DispHintControl(hDlg, pSheet, kDialog);
    // The stop icon beside Add shows while the list is full.
    if (HWND hStop = GetDlgItem(hDlg, kStop)) {
        if (n >= CUSTOMPAPER_COUNT) {
            const RECT& r = s.rcStop;
            MoveWindow(hStop, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ShowWindow(hStop, SW_SHOW);
            EnableWindow(hStop, TRUE);
            InvalidateRect(hStop, nullptr, TRUE);
        } else {
            HintShowIconAtRect(hDlg, kStop, nullptr, nullptr, FALSE, 198, 199);
            ShowWindow(hStop, SW_HIDE);
        }
    }
}

// ---- Reading the fields --------------------------------------------------------------------------------

void StoreName(HWND hDlg) {
    CUSTOMPAPER* p = Edited(hDlg);
    if (!p)
        return;
    WCHAR sz[kNameChars + 1] = {};
    GetDlgItemTextW(hDlg, kName, sz, kNameChars + 1);
    // Cleared first, so that no characters of a longer old name remain behind a shorter new one.
    memset(p->szName, 0, sizeof(p->szName));
    memcpy(p->szName, sz, kNameChars * sizeof(WCHAR));
}

// 1 when the field's value was stored into the edited paper.
INT ReadField(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BOOL bLength) {
    CUSTOMPAPER* p = Edited(hDlg);
    if (!p)
        return 0;
    WCHAR sz[64] = {};
    GetDlgItemTextW(hDlg, bLength ? kLength : kWidth, sz, 64);
    INT l[2];
    FieldLimits(pSheet, bLength, l);
    const INT nUnit = CheckedUnit(hDlg);
    INT nSize = 0;
    // During a unit switch the text is only a rounded view of the stored size. The paper is left
    // alone unless that text lies outside the limits, in which case the limit is stored.
    if (s.bToMm || s.bToInch) {
        if (!CustPaper_ClampField(sz, nUnit, Fine(), l[0], l[1], &nSize))
            return 0;
    } else {
        nSize = CustPaper_ParseField(sz, nUnit, Fine(), l[0], l[1]);
    }
    // The imageable right (bottom) keeps its distance from the right (bottom) edge.
    LONG& nEdge = bLength ? p->nLength : p->nWidth;
    LONG& nImage = bLength ? p->nImageBottom : p->nImageRight;
    // Must come before nEdge is overwritten, as it needs the old edge. With width 210000 and right
    // 206000, a new width of 200000 gives 200000 - (210000 - 206000) = 196000, so the margin stays
    // 4000.
    nImage = Sat(static_cast<LONGLONG>(nSize) - (static_cast<LONGLONG>(nEdge) - nImage));
    nEdge = nSize;
    return 1;
}

void OnSizeChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BOOL bLength) {
    if (s.bShowing)
        return;
    const INT nEdit = bLength ? kLength : kWidth, nSpin = bLength ? kLengthSpin : kWidthSpin;
    const INT du = CustPaper_DisplayUnit(CheckedUnit(hDlg), Fine());
    // Filters the characters before the text is read, so that the number is parsed from what
    // remains in the field.
    UiEditFilterChars(hDlg, pSheet, nEdit, nSpin, EDITUNIT_MM10, du, 31);
    WCHAR sz[64] = {};
    GetDlgItemTextW(hDlg, nEdit, sz, 64);
    INT nValue = 0;
    UiEditParseInUnit(sz, du, &nValue);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    // Bit 0 means that OnDeltaPos wrote this text. The spin control then moves its own position
    // after the notification, so the position is not set here; the bit is used up by this one
    // change. Typed text has to set the position itself.
    const DWORD dwFlags = pWork ? SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) : 0;
    if (dwFlags & 1u)
        SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS, dwFlags & ~1u);
    else
        SendDlgItemMessageW(hDlg, nSpin, UDM_SETPOS32, 0, nValue);
    // Each accepted change shows in the list at once, including a number that is only half typed;
    // the limits are judged later by Validate.
    if (ReadField(hDlg, pSheet, bLength))
        RewriteEditedLine(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
}

INT_PTR OnDeltaPos(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNm) {
    (void)hDlg;
    INT lo = 0, hi = 0;
    SendMessageW(pNm->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                 reinterpret_cast<LPARAM>(&hi));
    // Added in 64 bits, so that a position near the end of the INT range cannot overflow before it
    // is held to the spin's range: 2990 plus 50 with an upper end of 3000 gives 3000.
    const LONGLONG q = static_cast<LONGLONG>(pNm->iPos) + pNm->iDelta;
    const INT v = q < lo ? lo : (q > hi ? hi : static_cast<INT>(q));
    // Has to be set before the text below is written, because that write sends EN_CHANGE at once
    // and OnSizeChange looks for this bit.
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS,
                               SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) | 1u);
    WCHAR sz[32] = {};
    FormatValue(v, CustPaper_DisplayUnit(CheckedUnit(hDlg), Fine()), sz, 32);
    SetWindowTextW(reinterpret_cast<HWND>(SendMessageW(pNm->hdr.hwndFrom, UDM_GETBUDDY, 0, 0)), sz);
    // Zero lets the spin control carry out the step.
    return 0;
}

// Changes the paper's unit, lets the constraints refuse it, and then shows the same size in the
// new unit. Sizes are shown, clamped and shown again, in that order: the clamp reads the text the
// first ShowSizes wrote, and the second shows what the clamp changed.
void SwitchUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nRadio) {
    CUSTOMPAPER* p = Edited(hDlg);
    if (!p)
        return;
    const WORD wOld = p->wUnit;
    p->wUnit = IsDlgButtonChecked(hDlg, kMm) == BST_CHECKED ? 0 : 1;
    const UINT nResult = DoConstraints(0, hDlg, s.hToolTip, static_cast<WORD>(nRadio), -1, 0);
    // Both answers take the unit back; the ShowSizes call below then sets the radio buttons to the
    // old unit again.
    if (nResult == 100 || nResult == 101)
        p->wUnit = wOld;
    DispHintControl(hDlg, pSheet, kDialog);
    RewriteEditedLine(hDlg, pSheet);
    // The stored sizes in the new unit; only a size outside the limits moves.
    ShowSizes(hDlg, pSheet);
    const BOOL bToInch = p->wUnit == 1;
    (bToInch ? s.bToInch : s.bToMm) = TRUE;
    ReadField(hDlg, pSheet, FALSE);
    ReadField(hDlg, pSheet, TRUE);
    // Cleared before any typing can follow, so that later changes go through CustPaper_ParseField
    // again.
    s.bToInch = s.bToMm = FALSE;
    ShowSizes(hDlg, pSheet);
    RewriteEditedLine(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
}

// ---- Checks --------------------------------------------------------------------------------------------

// A spooler form of the printer with the name (any case).
bool SpoolerHasForm(LPCPROPSHEETPAGEW pSheet, LPCWSTR pszName) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    DWORD cb = 0, n = 0;
    if (!hPrinter)
        return false;
    // The call without a buffer is expected to fail and report the size it needs. Success here, or
    // any other error, means there is nothing to compare with.
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cb, &n) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !cb)
        return false;
    LPBYTE pBuf = static_cast<LPBYTE>(LocalAlloc(LPTR, cb));
    if (!pBuf)
        return false;
    bool bFound = false;
    if (EnumFormsW(hPrinter, 1, pBuf, cb, &cb, &n)) {
        const FORM_INFO_1W* pForm = reinterpret_cast<const FORM_INFO_1W*>(pBuf);
        // The form names lie in the same buffer as the array, so it is freed only after the
        // search.
        for (DWORD k = 0; k < n && !bFound; k++)
            bFound = pForm[k].pName && lstrcmpiW(pForm[k].pName, pszName) == 0;
    }
    LocalFree(pBuf);
    return bFound;
}

// Compares without regard to case against both size tables, each ended by an empty key. The
// display names are copied into buffers one character longer, so that a full field is terminated
// too.
bool NameOfTable(LPCWSTR pszName) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn)
        return false;
    for (const CMNDCPAPERSIZE* p = pCmn->pPaperSize; p && p->head.szKey[0] != 0; p++) {
        WCHAR sz[ARRAYSIZE(p->szDispName) + 1] = {};
        memcpy(sz, p->szDispName, sizeof(p->szDispName));
        if (lstrcmpiW(sz, pszName) == 0)
            return true;
    }
    for (const CMNDCOUTPAPER* p = pCmn->pOutPaperSize; p && p->head.szKey[0] != 0; p++) {
        WCHAR sz[ARRAYSIZE(p->szDispName) + 1] = {};
        memcpy(sz, p->szDispName, sizeof(p->szDispName));
        if (lstrcmpiW(sz, pszName) == 0)
            return true;
    }
    return false;
}

// The name is free for the paper at nExcept: not empty, no paper or output size of the model, no other line,
// and no spooler form that is not one of the record's papers.
bool NameValid(HWND hDlg, LPCPROPSHEETPAGEW pSheet, LPCWSTR pszName, INT nExcept) {
    if (!pszName || pszName[0] == 0 || NameOfTable(pszName))
        return false;
    const INT n = LineCount(hDlg);
    for (INT i = 0; i < n; i++) {
        const CUSTOMPAPER* p = PaperAt(hDlg, i);
        // The paper's own line is left out, or each name would clash with itself.
        if (i == nExcept || !p)
            continue;
        WCHAR sz[kNameChars + 1] = {};
        memcpy(sz, p->szName, kNameChars * sizeof(WCHAR));
        if (lstrcmpiW(sz, pszName) == 0)
            return false;
    }
    // Forms matter only with the host flag at 0, the same condition under which OnOk writes them.
    // A form whose name is in the working record is accepted: it can be this dialog's own from an
    // earlier OK.
    if (UiGetSheetHostFlag(pSheet) == 0 && SpoolerHasForm(pSheet, pszName)) {
        const CUSTOMPAPERDATA rec = ReadWorking(pSheet);
        for (INT i = 0; i < rec.nCount && i < CUSTOMPAPER_COUNT; i++) {
            WCHAR sz[kNameChars + 1] = {};
            memcpy(sz, rec.Papers[i].szName, kNameChars * sizeof(WCHAR));
            if (lstrcmpiW(sz, pszName) == 0)
                return true;
        }
        return false;
    }
    return true;
}

// The check of the edited paper: 0 when it passes, else the control to put the focus on.
INT Validate(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const CUSTOMPAPER* p = Edited(hDlg);
    if (!p)
        return 0;
    WCHAR szName[kNameChars + 2] = {};
    GetDlgItemTextW(hDlg, kName, szName, kNameChars + 1);
    if (!NameValid(hDlg, pSheet, szName, s.nEdited)) {
        UiMessageBoxMsgStr(hDlg, 1, 240, 0, MB_ICONWARNING | MB_OK, szName, nullptr);
        return kName;
    }
    const CMNDCDATA* pCmn = GetCmnDcData();
    // Asked only for models that want the length to be the longer side, and only if both texts of
    // the message exist.
    if (pCmn && pCmn->Feature.fgPaper_L_LargerThan_W && p->nWidth > p->nLength && UiHasMessageText(1) &&
        UiHasMessageText(220)) {
        UiMessageBoxMsg(hDlg, 1, 220, 0, MB_ICONWARNING | MB_OK, 0, 0);
        return kWidth;
    }
    const INT du = CustPaper_DisplayUnit(CheckedUnit(hDlg), Fine());
    if (!UiEditValidate(hDlg, pSheet, kName, 0, 0, 0, 31))
        return kName;
    if (!UiEditValidate(hDlg, pSheet, kWidth, kWidthSpin, EDITUNIT_MM10, du, 31))
        return kWidth;
    // An empty length sends the focus back without a message of this function.
    if (GetWindowTextLengthW(GetDlgItem(hDlg, kLength)) == 0)
        return kLength;
    if (!UiEditValidate(hDlg, pSheet, kLength, kLengthSpin, EDITUNIT_MM10, du, 31))
        return kLength;
    return 0;
}

// A long paper narrower (wider) than the long-length widths: asked whether the width becomes that bound.
// FALSE when the user keeps the width.
BOOL CheckLongPaper(CUSTOMPAPER* p) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!pCmn || !pCmn->Feature.fgUseLongLengthPaper)
        return TRUE;
    // The model's bounds are in 0.1 mm, so the paper is brought down to them for the compare.
    // Papers whose length is outside the long-paper range pass without a question.
    const INT l = p->nLength / 100, w = p->nWidth / 100;
    if (l < pCmn->nUserLongLengthPaper_LengthMin || l > pCmn->nUserLongLengthPaper_LengthMax)
        return TRUE;
    INT nEntry = 0, nBound = 0;
    if (w < pCmn->nUserLongLengthPaper_WidthMin)
        nEntry = 507, nBound = pCmn->nUserLongLengthPaper_WidthMin;
    else if (w > pCmn->nUserLongLengthPaper_WidthMax)
        nEntry = 506, nBound = pCmn->nUserLongLengthPaper_WidthMax;
    else
        return TRUE;
    const INT nAnswer = Page_AskChangeMessage(nEntry);
    if (nAnswer == IDNO)
        return FALSE;
    // Only Yes changes the paper; an answer that is neither Yes nor No lets it pass as it is.
    if (nAnswer == IDYES) {
        // Computed before nWidth changes, to keep the right margin: a paper 250000 wide with right
        // 246000 and a bound of 2970 gets 297000 - 4000 = 293000.
        p->nImageRight =
            Sat(static_cast<LONGLONG>(nBound) * 100 - (static_cast<LONGLONG>(p->nWidth) - p->nImageRight));
        p->nWidth = nBound * 100;
    }
    return TRUE;
}

// The engine's look at the paper, in 0.1 mm for the length of its call. FALSE when refused (the focus is on
// the width then).
BOOL RoundTrip(HWND hDlg, CUSTOMPAPER* p) {
    if (!p)
        return TRUE;
    if (!CheckLongPaper(p)) {
        DlgSetFocusItem(hDlg, kWidth);
        return FALSE;
    }
    // The exact sizes are kept aside because the division drops the last two digits: 210058
    // becomes 2100 and would come back as 210000.
    const LONG w = p->nWidth, l = p->nLength;
    p->nWidth = w / 100;
    p->nLength = l / 100;
    const UINT nResult = DoConstraints(0, hDlg, s.hToolTip, kLength, -1, 0);
    const LONG w1 = p->nWidth, l1 = p->nLength;
    p->nWidth = Sat(static_cast<LONGLONG>(w1) * 100);
    p->nLength = Sat(static_cast<LONGLONG>(l1) * 100);
    // A size the engine left as it was keeps its exact value, whatever the answer: only a change the
    // engine made is taken at its 0.1 mm.
    if (nResult == 100 || w1 == w / 100)
        p->nWidth = w;
    if (nResult == 100 || l1 == l / 100)
        p->nLength = l;
    if (nResult == 100) {
        DlgSetFocusItem(hDlg, kWidth);
        return FALSE;
    }
    return TRUE;
}

// The list may already have selected the line that was clicked, so the selection goes back to the
// line being edited.
void Refuse(HWND hDlg, INT nFocus) {
    DlgSetFocusItem(hDlg, nFocus);
    if (s.nEdited >= 0)
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(s.nEdited), 0);
}

// ---- Commands ------------------------------------------------------------------------------------------

void OnSelChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // The paper being left must pass first, while s.nEdited still names it. Its name and sizes are
    // already stored, so only the checks and the list text remain.
    if (s.nEdited != -1) {
        if (const INT nFocus = Validate(hDlg, pSheet)) {
            Refuse(hDlg, nFocus);
            return;
        }
        // Read before the rewrite below, which can disturb the selection. The index stays valid
        // because the old line is put back in the same place.
        const INT nNew = Selected(hDlg);
        if (!RoundTrip(hDlg, Edited(hDlg))) {
            Refuse(hDlg, kWidth);
            return;
        }
        RewriteEditedLine(hDlg, pSheet);
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(nNew), 0);
    }
    s.nEdited = Selected(hDlg);
    ShowEdited(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
}

// The edited paper has to pass its checks before a new one joins it. The new paper starts as a
// copy of the selected one, or from the driver's defaults when nothing is selected.
void OnAdd(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const INT n = LineCount(hDlg);
    if (n >= CUSTOMPAPER_COUNT)
        return;
    if (s.nEdited != -1) {
        if (const INT nFocus = Validate(hDlg, pSheet)) {
            Refuse(hDlg, nFocus);
            return;
        }
    }
    CUSTOMPAPER* pSel = PaperAt(hDlg, Selected(hDlg));
    if (pSel) {
        if (!RoundTrip(hDlg, pSel)) {
            DlgSetFocusItem(hDlg, kWidth);
            return;
        }
        PutLine(hDlg, pSheet, Selected(hDlg), pSel);
    }
    CUSTOMPAPER* pNew = static_cast<CUSTOMPAPER*>(LocalAlloc(LPTR, sizeof(CUSTOMPAPER)));
    if (!pNew)
        return;
    if (pSel) {
        *pNew = *pSel;
    } else {
        // The default sizes and margins are multiplied by 100 to reach the paper's 0.001 mm; the
        // right and bottom margins are taken off the width and length, since the record holds
        // edges and not margins.
        OEMDEV dflt;
        memset(&dflt, 0, sizeof(dflt));
        GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), &dflt, UiGetPrinterHandle(pSheet));
        LONG m[4] = {};
        GetUserPaperMargins(m);
        pNew->nWidth = static_cast<LONG>(dflt.sizInUserDefPaperMM.cx) * 100;
        pNew->nLength = static_cast<LONG>(dflt.sizInUserDefPaperMM.cy) * 100;
        pNew->nImageLeft = m[0] * 100;
        pNew->nImageTop = m[1] * 100;
        pNew->nImageRight = pNew->nWidth - m[2] * 100;
        pNew->nImageBottom = pNew->nLength - m[3] * 100;
        pNew->wUnit = IsInchLocale() ? 1 : 0;
    }
    // A copied name would clash with its source. The empty one also makes UpdateButtons lock Add,
    // OK and the list until the user types a name.
    memset(pNew->szName, 0, sizeof(pNew->szName));
    SHORT ids[CUSTOMPAPER_COUNT] = {};
    // The array has one place for each possible line; n is below that count here, because a full
    // list returned at the top.
    for (INT i = 0; i < n; i++)
        if (const CUSTOMPAPER* p = PaperAt(hDlg, i))
            ids[i] = p->nPaperId;
    pNew->nPaperId = CustPaper_FreeId(ids, n);
    const INT nLine = PutLine(hDlg, pSheet, -1, pNew);
    // The list did not take the paper, so OnDestroy would never find it; it is freed here.
    if (nLine < 0) {
        LocalFree(pNew);
        return;
    }
    SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(nLine), 0);
    s.nEdited = nLine;
    // Only the count is brought up to date for the constraints below. The papers in the working
    // record are not rewritten until Delete, OK or Cancel.
    CUSTOMPAPERDATA rec = ReadWorking(pSheet);
    rec.nCount = static_cast<SHORT>(LineCount(hDlg));
    WriteWorking(pSheet, rec);
    // The stop icon beside Add follows the number of lines.
    DoConstraints(0, hDlg, s.hToolTip, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    ShowEdited(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
    DlgSetFocusItem(hDlg, kName);
}

// Deletes without validating, so a paper with a blank or refused name can still be removed.
void OnDelete(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const INT nSel = Selected(hDlg);
    CUSTOMPAPER* p = PaperAt(hDlg, nSel);
    if (!p)
        return;
    WCHAR szName[kNameChars + 2] = {};
    GetDlgItemTextW(hDlg, kName, szName, kNameChars + 1);
    if (UiMessageBoxMsgStr(hDlg, 5, 6, 330, MB_ICONQUESTION | MB_YESNO, szName, nullptr) != IDYES)
        return;
    // The line goes before its paper is freed, so the list never holds the address of freed
    // memory.
    SendDlgItemMessageW(hDlg, kList, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
    LocalFree(p);
    const INT n = LineCount(hDlg);
    // Selects the line that moved up, or the new last one. Deleting the last of three lines (index
    // 2) leaves n = 2 and selects 1; deleting the sole line gives -1, which means no edited paper.
    const INT nNext = nSel < n ? nSel : n - 1;
    if (nNext >= 0)
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, static_cast<WPARAM>(nNext), 0);
    s.nEdited = nNext;
    WriteWorking(pSheet, RecordOfLines(hDlg));
    DoConstraints(0, hDlg, s.hToolTip, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    ShowEdited(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
    // An empty list is disabled by UpdateButtons and cannot take the focus, so it goes to Add.
    DlgSetFocusItem(hDlg, n == 0 ? kAdd : kList);
}

// Works from the record the dialog found at its start and not from the lines, so the old forms of
// renamed and deleted papers go as well.
void DeleteSavedForms(LPCPROPSHEETPAGEW pSheet) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    if (!s.pSaved || !hPrinter)
        return;
    for (INT i = 0; i < s.pSaved->nCount && i < CUSTOMPAPER_COUNT; i++) {
        WCHAR sz[kNameChars + 1] = {};
        memcpy(sz, s.pSaved->Papers[i].szName, kNameChars * sizeof(WCHAR));
        if (sz[0] == 0)
            continue;
        DWORD cb = 0;
        // Asked without a buffer, a form that exists answers with ERROR_INSUFFICIENT_BUFFER; only
        // then is there something to delete.
        if (GetFormW(hPrinter, sz, 1, nullptr, 0, &cb) || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            DeleteFormW(hPrinter, sz);
    }
}

// Makes one form for each paper of the record. A form the spooler refuses is passed over and the
// rest still follow.
void AddForms(LPCPROPSHEETPAGEW pSheet, const CUSTOMPAPERDATA& rec) {
    HANDLE hPrinter = UiGetPrinterHandle(pSheet);
    PCMNDCDATA pCmn = const_cast<PCMNDCDATA>(GetCmnDcData());
    if (!hPrinter)
        return;
    // Has to come before nDevInfo_PrintableWidth is read, because it brings that value in line
    // with the device options.
    Dev_UpdatePrintableWidth(UiGetDevOption(pSheet), GetDevOptItemTable());
    const LONGLONG nPrintable = pCmn ? static_cast<LONGLONG>(pCmn->nDevInfo_PrintableWidth) * 100 : 0;
    for (INT i = 0; i < rec.nCount && i < CUSTOMPAPER_COUNT; i++) {
        const CUSTOMPAPER& c = rec.Papers[i];
        WCHAR sz[kNameChars + 1] = {};
        memcpy(sz, c.szName, kNameChars * sizeof(WCHAR));
        FORM_INFO_1W form = {};
        form.Flags = 0;
        form.pName = sz;
        // Spooler forms are measured in 0.001 mm like the papers, so the values go in unchanged.
        form.Size.cx = c.nWidth;
        form.Size.cy = c.nLength;
        form.ImageableArea.left = c.nImageLeft;
        form.ImageableArea.top = c.nImageTop;
        form.ImageableArea.right = c.nImageRight;
        form.ImageableArea.bottom = c.nImageBottom;
        // For this paper type a sheet wider than the printable width gets an imageable area from 0
        // to that width, in place of the paper's own edges.
        if (pCmn && pCmn->Feature.nCustomPaperType == 3 && nPrintable < c.nWidth) {
            form.ImageableArea.right = static_cast<LONG>(nPrintable);
            form.ImageableArea.left = 0;
        }
        AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));
    }
}

// Each early return leaves the dialog open with its lines intact. The paper being edited gets its
// last checks before the record is built from all the lines.
void OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (const INT nFocus = Validate(hDlg, pSheet)) {
        Refuse(hDlg, nFocus);
        return;
    }
    // Typed sizes were stored as they were typed: a size shown rounded and never edited keeps its exact
    // value.
    StoreName(hDlg);
    if (!RoundTrip(hDlg, Edited(hDlg)))
        return;
    ShowSizes(hDlg, pSheet);
    DispHintControl(hDlg, pSheet, kDialog);
    const CUSTOMPAPERDATA rec = RecordOfLines(hDlg);
    // The record first: the forms are replaced only once the printer holds it.
    if (!CustPaper_WritePrinterData(UiGetPrinterHandle(pSheet), &rec)) {
        UiMessageBoxMsg(hDlg, 1, 246, 0, MB_ICONWARNING | MB_OK, 0, 0);
        return;
    }
    // From here on Edited gives null, so a late change of a field is stored nowhere.
    s.nEdited = -1;
    WriteWorking(pSheet, rec);
    if (UiGetSheetHostFlag(pSheet) == 0) {
        // The old forms go first, as AddFormW fails for a name that is still present, which is the
        // normal case for an unchanged paper.
        DeleteSavedForms(pSheet);
        AddForms(pSheet, rec);
    }
    EndDialog(hDlg, IDOK);
}

void OnCancel(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // The working record goes back to what the printer holds.
    if (s.pSaved)
        WriteWorking(pSheet, *s.pSaved);
    s.nEdited = -1;
    Dlg_CancelRestoreDMode(hDlg, pSheet);
}

// Resets the shared state before a control is touched, then loads the printer's record three times
// over: into the working record, into s.pSaved for Cancel, and as one heap copy for each line.
INT_PTR OnInitDialog(HWND hDlg, LPARAM lParam) {
    s.nEdited = -1;
    s.bToMm = s.bToInch = s.bShowing = FALSE;
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kDialog, "Dlg_CustomPaper", lParam);
    s.hToolTip = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    if (HWND hStop = GetDlgItem(hDlg, kStop)) {
        // Converted from screen to dialog coordinates, since UpdateButtons passes the rectangle to
        // MoveWindow.
        GetWindowRect(hStop, &s.rcStop);
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&s.rcStop), 2);
    }
    CUSTOMPAPERDATA rec;
    CustPaper_ReadPrinterData(UiGetPrinterHandle(pSheet), &rec);
    WriteWorking(pSheet, rec);
    s.pSaved = static_cast<CUSTOMPAPERDATA*>(LocalAlloc(LPTR, sizeof(CUSTOMPAPERDATA)));
    if (s.pSaved)
        *s.pSaved = rec;
    const INT nTab = 200;
    // The stop is for the tab that CustPaper_FormatLine puts between name and size, so that the
    // sizes line up in a column.
    SendDlgItemMessageW(hDlg, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nTab));
    UiEditSetLimit(hDlg, pSheet, kName, 31);
    SendDlgItemMessageW(hDlg, kWidthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kWidth)),
                        0);
    SendDlgItemMessageW(hDlg, kLengthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, kLength)),
                        0);
    DlgSetUpDownBase(hDlg, kWidthSpin, 10);
    DlgSetUpDownBase(hDlg, kLengthSpin, 10);
    for (INT i = 0; i < rec.nCount; i++) {
        CUSTOMPAPER* p = static_cast<CUSTOMPAPER*>(LocalAlloc(LPTR, sizeof(CUSTOMPAPER)));
        if (!p)
            break;
        *p = rec.Papers[i];
        // Only papers held by a line are freed in OnDestroy, so one the list refused is freed
        // here.
        if (PutLine(hDlg, pSheet, -1, p) < 0)
            LocalFree(p);
    }
    if (LineCount(hDlg) > 0) {
        SendDlgItemMessageW(hDlg, kList, LB_SETCURSEL, 0, 0);
        // Set together with the selection, so that the fields filled below belong to the selected
        // line.
        s.nEdited = 0;
    }
    ShowEdited(hDlg, pSheet);
    UpdateButtons(hDlg, pSheet);
    DoConstraints(0, hDlg, s.hToolTip, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    return TRUE;
}

// At WM_DESTROY the child windows still exist, so the papers can be collected from the list.
void OnDestroy(HWND hDlg) {
    const INT n = LineCount(hDlg);
    for (INT i = 0; i < n; i++)
        if (CUSTOMPAPER* p = PaperAt(hDlg, i)) {
            // Cleared before the free, so that PaperAt gives null for the line and no later
            // message reaches freed memory.
            SendDlgItemMessageW(hDlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
            LocalFree(p);
        }
    if (s.pSaved)
        LocalFree(s.pSaved);
    s.pSaved = nullptr;
    s.nEdited = -1;
    s.hToolTip = nullptr;
}

INT_PTR OnCommand(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    // The whole wParam is compared, the notification code included: buttons match with code 0,
    // while list and edit notifications need their MAKELONG value.
    switch (static_cast<DWORD>(wParam)) {
    case IDOK:
        OnOk(hDlg, pSheet);
        return TRUE;
    case IDCANCEL:
        OnCancel(hDlg, pSheet);
        return TRUE;
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 8090);
        return TRUE;
    case kMm:
    case kInch:
        SwitchUnit(hDlg, pSheet, LOWORD(wParam));
        return TRUE;
    case kAdd:
        OnAdd(hDlg, pSheet);
        return TRUE;
    case kDelete:
        OnDelete(hDlg, pSheet);
        return TRUE;
    case MAKELONG(kList, LBN_SELCHANGE):
        OnSelChange(hDlg, pSheet);
        return TRUE;
    // EN_UPDATE comes before the text is drawn, so characters that are not allowed are removed
    // before the user sees them.
    case MAKELONG(kName, EN_UPDATE):
        if (!s.bShowing)
            UiEditFilterChars(hDlg, pSheet, kName, 0, 0, 0, 31);
        return TRUE;
    case MAKELONG(kName, EN_CHANGE):
        // Writing the name from the paper also sends EN_CHANGE; without this test the value would
        // be stored straight back and the line rewritten.
        if (!s.bShowing) {
            StoreName(hDlg);
            RewriteEditedLine(hDlg, pSheet);
            UpdateButtons(hDlg, pSheet);
        }
        return TRUE;
    case MAKELONG(kWidth, EN_CHANGE):
        OnSizeChange(hDlg, pSheet, FALSE);
        return TRUE;
    case MAKELONG(kLength, EN_CHANGE):
        OnSizeChange(hDlg, pSheet, TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT CustPaper_GetEditedIndex(void) {
    return s.nEdited;
}

const DWORD* CustPaper_HelpTable(void) {
    return kHelp;
}

INT_PTR DlgBox_CustomPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hPage, kDialog, Dlg_CustomPaperSettingProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The hook may take a message before the dialog does. Every handler works on the state set at
// WM_INITDIALOG, and WM_DESTROY releases it.
INT_PTR CALLBACK Dlg_CustomPaperSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hDlg, lParam);
    case WM_COMMAND:
        return OnCommand(hDlg, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // Only the two size spins are handled; other notifications stay with the default handling.
        if (pHdr && pHdr->code == static_cast<UINT>(UDN_DELTAPOS) &&
            (pHdr->idFrom == kWidthSpin || pHdr->idFrom == kLengthSpin))
            return OnDeltaPos(hDlg, UiGetSheetContext(hDlg), reinterpret_cast<const NMUPDOWN*>(lParam));
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The stop icon is drawn at its stored place, depending on whether the list is full; other
        // owner-drawn items go to the common hint drawing.
        if (pDraw && pDraw->CtlID == kStop) {
            HintShowIconAtRect(hDlg, kStop, pDraw, &s.rcStop, LineCount(hDlg) >= CUSTOMPAPER_COUNT, 198, 199);
            return TRUE;
        }
        return Dlg_DrawHintItem(hDlg, wParam, pDraw);
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_DESTROY:
        OnDestroy(hDlg);
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- Size texts ----------------------------------------------------------------------------------------

INT CustPaper_DisplayUnit(INT nUnit, BOOL bFine) {
    if (nUnit == 1)
        return bFine ? EDITUNIT_IN1000 : EDITUNIT_IN100;
    return bFine ? EDITUNIT_MM10 : EDITUNIT_MM;
}

void CustPaper_FormatField(INT nSize, INT nUnit, BOOL bFine, INT nMin, INT nMax, LPWSTR pszText, INT cchText,
                           INT* pnPos) {
    INT v = 0;
    const INT du = CustPaper_DisplayUnit(nUnit, bFine);
    // Millimetres are rounded to the nearest step: 210058 gives 210, or 2101 in tenths. In inches
    // a size at or beyond a limit shows the limit, rounded inwards: a minimum of 90.0 mm is 3.543
    // inch, and plain rounding would show 3.54, which is only 89.916 mm.
    if (du == EDITUNIT_MM)
        v = Sat((static_cast<LONGLONG>(nSize) + 500) / 1000);
    else if (du == EDITUNIT_MM10)
        v = Sat((static_cast<LONGLONG>(nSize) + 50) / 100);
    else if (static_cast<LONGLONG>(nSize) <= static_cast<LONGLONG>(nMin) * 100)
        v = InchUp(nMin, bFine);
    else if (static_cast<LONGLONG>(nSize) >= static_cast<LONGLONG>(nMax) * 100)
        v = InchDown(nMax, bFine);
    else
        v = UmToInch(nSize, bFine);
    if (pszText && cchText > 0)
        FormatValue(v, du, pszText, cchText);
    // The spin position is the same number as the text without its decimal point, so both step
    // together.
    if (pnPos)
        *pnPos = v;
}

INT CustPaper_ParseField(LPCWSTR pszText, INT nUnit, BOOL bFine, INT nMin, INT nMax) {
    LPCWSTR psz = pszText && pszText[0] ? pszText : u"0";
    const LONGLONG nMax100 = static_cast<LONGLONG>(nMax) * 100;
    switch (CustPaper_DisplayUnit(nUnit, bFine)) {
    case EDITUNIT_MM: {
        const INT n = ParseWhole(psz);
        // Whole millimetres cannot show a limit such as 148.4 mm. With nMin 1484 the field shows
        // 148, which lies below the limit (1480 < 1484), so "148" is read as 148400 and not as
        // 148000.
        if (n == (nMin + 5) / 10 && static_cast<LONGLONG>(n) * 10 < nMin)
            return Sat(static_cast<LONGLONG>(nMin) * 100);
        // The same at the top: nMax 2976 is shown as 298, and since 2980 > 2976 the text "298" is
        // read as 297600. Other numbers are taken as typed, even outside the limits.
        if (n == (nMax + 5) / 10 && static_cast<LONGLONG>(n) * 10 > nMax)
            return Sat(nMax100);
        return Sat(static_cast<LONGLONG>(n) * 1000);
    }
    case EDITUNIT_MM10:
        return Sat(static_cast<LONGLONG>(UiParseTenths(psz)) * 100);
    default: {
        const INT v = InchToUm(bFine ? UiParseThousandths(psz) : UiParseHundredths(psz), bFine);
        // Inch steps can jump past the maximum: with nMax 2970, 11.70 inch is 297180 and is held
        // to 297000. A value below the minimum is kept as typed.
        return static_cast<LONGLONG>(v) > nMax100 ? Sat(nMax100) : v;
    }
    }
}

// TRUE only when the text lies outside the limits; *pnSize then gets the limit it passed. In every
// other case *pnSize is untouched, so the caller keeps its exact size.
BOOL CustPaper_ClampField(LPCWSTR pszText, INT nUnit, BOOL bFine, INT nMin, INT nMax, INT* pnSize) {
    if (nMin == 0 && nMax == 0)
        return FALSE;
    LPCWSTR psz = pszText && pszText[0] ? pszText : u"0";
    bool bBelow = false, bAbove = false;
    switch (CustPaper_DisplayUnit(nUnit, bFine)) {
    case EDITUNIT_MM: {
        // Rounded to whole millimetres but compared in 0.1 mm: "298" gives 2980, which is above an
        // nMax of 2976 and yields 297600.
        const LONGLONG n = static_cast<LONGLONG>(UiRoundDiv10(UiParseTenths(psz))) * 10;
        bBelow = n<nMin, bAbove = n> nMax;
        break;
    }
    case EDITUNIT_MM10: {
        const INT n = UiParseTenths(psz);
        bBelow = n<nMin, bAbove = n> nMax;
        break;
    }
    default: {
        const INT n = bFine ? UiParseThousandths(psz) : UiParseHundredths(psz);
        // The limits are rounded to the nearest inch step before the compare. An nMax of 2970 is
        // 11.693 inch, hence 1169: the text 11.69 passes, while 11.70 is clamped to 297000.
        bBelow = n<InchRound(nMin, bFine), bAbove = n> InchRound(nMax, bFine);
        break;
    }
    }
    if (!bBelow && !bAbove)
        return FALSE;
    if (pnSize)
        *pnSize = Sat(static_cast<LONGLONG>(bBelow ? nMin : nMax) * 100);
    return TRUE;
}

void CustPaper_FormatLine(const CUSTOMPAPER* pPaper, BOOL bFine, const INT (&w)[2], const INT (&l)[2],
                          LPWSTR pszText, INT cchText) {
    if (!pszText || cchText <= 0)
        return;
    pszText[0] = 0;
    if (!pPaper)
        return;
    WCHAR szName[kNameChars + 1] = {};
    memcpy(szName, pPaper->szName, kNameChars * sizeof(WCHAR));
    const BOOL bInch = pPaper->wUnit == 1;
    const INT du = CustPaper_DisplayUnit(bInch ? 1 : 0, bFine);
    // Brings a size into the display unit and holds it within the limits. This affects the list
    // text alone: with a minimum of 900 a stored 80000 is listed as 90, while the paper keeps
    // 80000.
    auto value = [&](INT nSize, const INT(&lim)[2]) {
        if (du == EDITUNIT_MM) {
            const INT v = Sat((static_cast<LONGLONG>(nSize) + 500) / 1000);
            if (static_cast<LONGLONG>(v) * 10 < lim[0])
                return (lim[0] + 5) / 10;
            if (static_cast<LONGLONG>(v) * 10 > lim[1])
                return (lim[1] + 5) / 10;
            return v;
        }
        if (du == EDITUNIT_MM10) {
            const INT v = Sat((static_cast<LONGLONG>(nSize) + 50) / 100);
            return v < lim[0] ? lim[0] : (v > lim[1] ? lim[1] : v);
        }
        // The lower limit is rounded up and the upper one down, as in CustPaper_FormatField, so
        // that list and field show the same number at a limit.
        const INT v = UmToInch(nSize, bFine), lo = InchUp(lim[0], bFine), hi = InchDown(lim[1], bFine);
        if (v <= 0)
            return lo;
        return v < lo ? lo : (v > hi ? hi : v);
    };
    WCHAR szW[32] = {}, szL[32] = {}, szSizes[80] = {};
    FormatValue(value(pPaper->nWidth, w), du, szW, 32);
    FormatValue(value(pPaper->nLength, l), du, szL, 32);
    UiFormatTwoTexts(szSizes, 80, bInch ? u"(%s x %sinch)" : u"(%s x %smm)", szW, szL);
    // The tab separates the columns set up in OnInitDialog. A4 in whole millimetres ends as the
    // name, a tab and "(210 x 297mm)".
    UiFormatTwoTexts(pszText, cchText, u"%s\t%s", szName, szSizes);
}

SHORT CustPaper_FreeId(const SHORT* pIds, INT nIds) {
    // Gives the lowest free id, so that of a deleted paper is used again: with 512 and 514 taken
    // the answer is 513. The range has eleven ids for at most ten papers, so OnAdd finds a free
    // one; 0 means that all are taken.
    for (SHORT id = 512; id <= 522; id++) {
        bool bUsed = false;
        for (INT i = 0; pIds && i < nIds && !bUsed; i++)
            bUsed = pIds[i] == id;
        if (!bUsed)
            return id;
    }
    return 0;
}
