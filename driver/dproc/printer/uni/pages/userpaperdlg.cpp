// The User Defined Paper dialog: the edits of width and length with their up-down controls, the unit
// switch, Default, OK with its range, length-width and long-length checks, and Cancel.
#include "userpaperdlg.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <sheetmodel.h>

#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "pagepattern.h"

namespace {

// Lets the user enter a custom paper size and keeps the private device settings in step with the
// edits. A size is held twice, in tenths of a millimetre and in inch units, for either the
// document or the output paper, as a flag in the sheet's work area selects. Typing, arrows and
// unit switches share one read path, which parses the text by the stored unit, checks the limits
// and stores both values. Writing an edit raises its change message again, so file-wide flags and
// a work-area bit tell that path why a text changed. OK restores the backup first and reads the
// controls anew before closing.
constexpr INT kDialog = USERPAPER_DIALOG_ID;

// Pairs of control id and help id. A new pair must keep that order and go before the closing
// zeros.
const DWORD kHelp[] = {1379, 1200, 1336, 1200, 1338, 1200,      1273, 1200, 1380, 1210,
                       1337, 1210, 1339, 1210, 1411, 1210,      1409, 1220, 1240, 1220,
                       1241, 1220, 1032, 9510, 1069, (DWORD)-1, 0,    0};

// The dialog's flags (one dialog at a time), zeroed at every opening: a switch to millimetres or to inches
// under way, and the width and length typed in inches since the last switch to inches.
struct USERPAPERFLAGS {
    // The first two are read together as one sign that a switch is running; while either is set, a
    // read only corrects values out of range. The other two decide, per dimension, whether OK
    // converts the text or takes the stored pair.
    INT bToMm, bToInch, bWidthInInch, bLengthInInch;
};
USERPAPERFLAGS s_flags;

// One dimension of the edited paper.
struct DIM {
    bool bLength;
    INT nEdit, nUpDown;
};
constexpr DIM kWidth = {false, 1336, 1338};
constexpr DIM kLength = {true, 1337, 1339};

struct LIMITS {
    INT w0, w1, l0, l1; // 0.1 mm
};

// Sets the precision of the whole dialog: thousandths of an inch and tenths of a millimetre when
// true, else hundredths and whole millimetres. Stored millimetres are tenths in both cases, but
// the stored inch number changes its scale: 8.5 inches is 8500 or 850.
bool Fine() {
    const CMNDCDATA* p = GetCmnDcData();
    return p && p->nPaperSizeFigure == 1;
}
INT Up(INT x) {
    return Fine() ? UiMm10ToIn1000Up(x) : UiMm10ToIn100Up(x);
}
// For upper limits, the other way round: 297.0 mm is 11.693 inches and becomes 1169 in hundredths.
INT Down(INT x) {
    return Fine() ? UiMm10ToIn1000Down(x) : UiMm10ToIn100Down(x);
}
INT Rnd(INT x) {
    return Fine() ? UiMm10ToIn1000(x) : UiMm10ToIn100(x);
}
INT R10(INT x) {
    return UiRoundDiv10(x);
}

LIMITS Limits(LPCPROPSHEETPAGEW pSheet) {
    LIMITS l = {};
    ULONGLONG qMin = 0, qMax = 0;
    if (GetUserPaperLimits(UiGetDevOption(pSheet), GetCmnDcData(), &qMin, &qMax)) {
        l.w0 = static_cast<INT>(USERPAPER_WIDTH(qMin)), l.w1 = static_cast<INT>(USERPAPER_WIDTH(qMax));
        l.l0 = static_cast<INT>(USERPAPER_LENGTH(qMin)), l.l1 = static_cast<INT>(USERPAPER_LENGTH(qMax));
    }
    return l;
}

// Size kind 2 selects the output paper's fields; any other kind, or no work area, selects the
// document's. The field helpers below all ask here, so reads and writes reach the same set.
bool Output(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    return pWork && (SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) & SHEETWORK_DLGFLAGS_SIZEKIND) == 2;
}

// The fields of the edited paper (by value: they lie at odd offsets).
BYTE Unit(LPCPROPSHEETPAGEW pSheet, const OEMDEV* p) {
    return Output(pSheet) ? p->byUnitOutUserDefPaper : p->byUnitInUserDefPaper;
}
void SetUnit(LPCPROPSHEETPAGEW pSheet, POEMDEV p, BYTE b) {
    (Output(pSheet) ? p->byUnitOutUserDefPaper : p->byUnitInUserDefPaper) = b;
}
INT Mm(LPCPROPSHEETPAGEW pSheet, const OEMDEV* p, const DIM& d) {
    const SHORTSIZE s = Output(pSheet) ? p->sizOutUserDefPaperMM : p->sizInUserDefPaperMM;
    return d.bLength ? s.cy : s.cx;
}
INT Inch(LPCPROPSHEETPAGEW pSheet, const OEMDEV* p, const DIM& d) {
    const SIZE s = Output(pSheet) ? p->sizOutUserDefPaperIN : p->sizInUserDefPaperIN;
    return d.bLength ? s.cy : s.cx;
}
// Copies both pairs out, changes one dimension in each and writes them back, so the other
// dimension is kept and no reference is taken to a field at an odd offset. The millimetre value
// goes into a SHORT, so it must not exceed 32767, which is 3276.7 mm.
void Store(LPCPROPSHEETPAGEW pSheet, POEMDEV p, const DIM& d, INT nMm, INT nInch) {
    const bool bOut = Output(pSheet);
    SHORTSIZE mm = bOut ? p->sizOutUserDefPaperMM : p->sizInUserDefPaperMM;
    SIZE in = bOut ? p->sizOutUserDefPaperIN : p->sizInUserDefPaperIN;
    (d.bLength ? mm.cy : mm.cx) = static_cast<SHORT>(nMm);
    (d.bLength ? in.cy : in.cx) = static_cast<LONG>(static_cast<DWORD>(nInch));
    if (bOut) {
        p->sizOutUserDefPaperMM = mm;
        p->sizOutUserDefPaperIN = in;
    } else {
        p->sizInUserDefPaperMM = mm;
        p->sizInUserDefPaperIN = in;
    }
}

// A value as the edit shows it: inch units "%d.%03d" / "%d.%02d", tenths "%d.%d", or whole millimetres.
void FormatInch(INT v, LPWSTR psz, INT cch) {
    Fine() ? UiFormatThousandths(v, psz, cch) : UiFormatHundredths(v, psz, cch);
}
void FormatInt(INT v, LPWSTR psz, INT cch) {
    UiFormatTwoNumbers(psz, cch, u"%d", v, 0);
}
// The value must already be in the shown unit: for 210 mm that is 210 in whole millimetres but
// 2100 in tenths.
void FormatShown(bool bInch, INT v, LPWSTR psz, INT cch) {
    if (bInch)
        FormatInch(v, psz, cch);
    else if (Fine())
        UiFormatTenths(v, psz, cch);
    else
        FormatInt(v, psz, cch);
}

void SetUpDownPos(HWND hDlg, INT nUpDown, INT nPos) {
    SendDlgItemMessageW(hDlg, nUpDown, UDM_SETPOS32, 0, nPos);
}

void SetDlgFlagBit0(LPCPROPSHEETPAGEW pSheet, bool bSet) {
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet)) {
        // Read, changed and written back whole, because the size kind that Output tests lies in
        // the same value.
        DWORD dw = SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS);
        dw = bSet ? (dw | 1u) : (dw & ~1u);
        SheetWork_Write<DWORD>(pWork, SHEETWORK_DLGFLAGS, dw);
    }
}
bool DlgFlagBit0(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    return pWork && (SheetWork_Read<DWORD>(pWork, SHEETWORK_DLGFLAGS) & 1u) != 0;
}

// ---- Display -------------------------------------------------------------------------------------------

void ShowRanges(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return;
    const LIMITS l = Limits(pSheet);
    const bool bInch = Unit(pSheet, p) == 1;
    const struct {
        INT lo, hi, nLabel, nEdit, nUpDown;
    } dims[] = {{l.w0, l.w1, 1273, 1336, 1338}, {l.l0, l.l1, 1411, 1337, 1339}};
    for (const auto& d : dims) {
        // Inch limits are rounded into the range. Whole millimetres are merely rounded, so 148.2
        // shows as 148, and UserPaper_ReadValue takes that typed number as the exact limit.
        INT lo = d.lo, hi = d.hi;
        if (bInch)
            lo = Up(lo), hi = Down(hi);
        else if (!Fine())
            lo = R10(lo), hi = R10(hi);
        WCHAR szLo[32], szHi[32], szLabel[96];
        FormatShown(bInch, lo, szLo, 32);
        FormatShown(bInch, hi, szHi, 32);
        UiFormatTwoTexts(szLabel, 96, bInch ? u"inch [%s...%s]" : u"mm [%s...%s]", szLo, szHi);
        SetDlgItemTextW(hDlg, d.nLabel, szLabel);
        // The longer limit text caps the typing: "100" and "1200" allow four characters.
        const INT nLimit = lstrlenW(szLo) > lstrlenW(szHi) ? lstrlenW(szLo) : lstrlenW(szHi);
        SendDlgItemMessageW(hDlg, d.nEdit, EM_LIMITTEXT, static_cast<WPARAM>(nLimit), 0);
        // The range is in the units of the edit's text. It has to be set before ShowDim, because
        // the up-down control forces a position into the range it has at that moment.
        SendDlgItemMessageW(hDlg, d.nUpDown, UDM_SETRANGE32, static_cast<WPARAM>(lo),
                            static_cast<LPARAM>(hi));
    }
}

void ShowUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = UiGetPrivDevmode(pSheet)) {
        const BYTE b = Unit(pSheet, p);
        // Both buttons are set, because CheckDlgButton does not clear the other one of the pair.
        CheckDlgButton(hDlg, 1240, b == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, 1241, b == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void ShowDim(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DIM& d) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return;
    WCHAR sz[32];
    INT nPos = 0;
    if (Unit(pSheet, p) == 1) {
        nPos = Inch(pSheet, p, d);
        FormatInch(nPos, sz, 32);
    } else if (Fine()) {
        nPos = Mm(pSheet, p, d);
        UiFormatTenths(nPos, sz, 32);
    } else {
        nPos = R10(Mm(pSheet, p, d));
        FormatInt(nPos, sz, 32);
    }
    // This sends EN_CHANGE at once, so OnDimChange runs before the call returns and parses the
    // text by the unit buttons. They must already match the stored unit.
    SetDlgItemTextW(hDlg, d.nEdit, sz);
    SetUpDownPos(hDlg, d.nUpDown, nPos);
}

// ---- Reading -------------------------------------------------------------------------------------------

struct KEPT {
    INT mm[2][2]; // [document, output][width, length]
    INT in[2][2];
};

// Stores the edit's value into the dimension of the edited paper: 1 when stored, 0 when not (empty or out of
// range without clamping).
INT ReadDim(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DIM& d, BOOL bClamp, BOOL bFromOk, const KEPT* pKept) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return 0;
    WCHAR szText[261] = {};
    GetDlgItemTextW(hDlg, d.nEdit, szText, 261);
    const LIMITS l = Limits(pSheet);
    INT& nEdited = d.bLength ? s_flags.bLengthInInch : s_flags.bWidthInInch;
    const INT k = Output(pSheet) ? 1 : 0, j = d.bLength ? 1 : 0;
    USERPAPERREAD r = {};
    r.pszText = szText;
    // The stored unit counts here, not the buttons. That lets SwitchUnit read the old texts after
    // the click has already moved the button.
    r.bInch = Unit(pSheet, p) == 1;
    r.bFine = Fine();
    r.bSwitching = s_flags.bToMm || s_flags.bToInch;
    r.bClamp = bClamp;
    r.bFromOk = bFromOk && pKept;
    r.bEdited = nEdited;
    r.nMin = d.bLength ? l.l0 : l.w0;
    r.nMax = d.bLength ? l.l1 : l.w1;
    r.nKeptMm = pKept ? pKept->mm[k][j] : 0;
    r.nKeptInch = pKept ? pKept->in[k][j] : 0;
    // An inch text read outside a switch and outside OK marks the dimension as entered in inches,
    // so that OK later converts the text instead of taking the kept pair.
    if (r.bInch && !r.bSwitching && !bFromOk && szText[0] != 0)
        nEdited = 1;
    INT V = 0, I = 0;
    // During a switch, 0 also comes back for a value within range, which leaves the stored pair
    // untouched.
    if (!UserPaper_ReadValue(&r, &V, &I))
        return 0;
    Store(pSheet, p, d, V, I);
    return 1;
}

void ReadUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = UiGetPrivDevmode(pSheet))
        SetUnit(pSheet, p, IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED ? 0 : 1);
}

// ---- Handlers ------------------------------------------------------------------------------------------

void OnDimChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DIM& d) {
    WCHAR szText[261] = {};
    GetDlgItemTextW(hDlg, d.nEdit, szText, 261);
    const bool bMm = IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED;
    INT nValue = 0;
    if (bMm) {
        DlgFilterNumberText(hDlg, d.nEdit, szText, FALSE, Fine() ? TRUE : FALSE);
        // Tenths in both millimetre modes: "210" gives 2100, and the up-down position in whole
        // millimetres is that divided by ten again, 210.
        nValue = UiParseTenths(szText);
    } else {
        DlgFilterNumberText(hDlg, d.nEdit, szText, FALSE, TRUE);
        nValue = Fine() ? UiParseThousandths(szText) : UiParseHundredths(szText);
    }
    // The bit says that an arrow wrote this text. The position is then left to the up-down control
    // and the bit is used up, so the next typed text moves the position again.
    if (DlgFlagBit0(pSheet))
        SetDlgFlagBit0(pSheet, false);
    else
        SetUpDownPos(hDlg, d.nUpDown, bMm && !Fine() ? R10(nValue) : nValue);
    // No clamping while the user types: with a minimum of 100 mm, the "2" on the way to "210" is
    // refused and the last stored size stays.
    ReadDim(hDlg, pSheet, d, FALSE, FALSE, nullptr);
}

INT_PTR OnDeltaPos(LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNm) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p || !pNm)
        return 0;
    INT lo = 0, hi = 0;
    SendMessageW(pNm->hdr.hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                 reinterpret_cast<LPARAM>(&hi));
    // Added in 64 bits so that the sum cannot overflow, then held in the range: position 299 plus
    // 5 with an upper end of 300 gives 300.
    const LONGLONG q = static_cast<LONGLONG>(pNm->iPos) + pNm->iDelta;
    const INT v = q < lo ? lo : (q > hi ? hi : static_cast<INT>(q));
    // Must come before the text is set: EN_CHANGE arrives inside SetWindowTextW, and OnDimChange
    // would otherwise set the position in the middle of the control's own notification.
    SetDlgFlagBit0(pSheet, true);
    WCHAR sz[32];
    FormatShown(Unit(pSheet, p) == 1, v, sz, 32);
    SetWindowTextW(reinterpret_cast<HWND>(SendMessageW(pNm->hdr.hwndFrom, UDM_GETBUDDY, 0, 0)), sz);
    return 1;
}

void SwitchUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wRadio) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return;
    // These reads must precede ReadUnit, while the stored unit still fits the texts. With a switch
    // flag set they only pull entries out of range to the limit, so changing units back and forth
    // adds no rounding to a valid size.
    ReadDim(hDlg, pSheet, kWidth, TRUE, FALSE, nullptr);
    ReadDim(hDlg, pSheet, kLength, TRUE, FALSE, nullptr);
    const BYTE bKept = Unit(pSheet, p);
    ReadUnit(hDlg, pSheet);
    const UINT nResult = DoConstraints(0, hDlg, nullptr, wRadio, -1, 0);
    // These two results undo the switch: the old unit goes back and the buttons follow before
    // ranges and sizes are shown.
    if (nResult == 100 || nResult == 101) {
        SetUnit(pSheet, p, bKept);
        ShowUnit(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    ShowRanges(hDlg, pSheet);
    ShowDim(hDlg, pSheet, kWidth);
    ShowDim(hDlg, pSheet, kLength);
    // Checks the texts just shown against the limits in the unit now in force; the showing after
    // it displays any correction.
    ReadDim(hDlg, pSheet, kWidth, TRUE, FALSE, nullptr);
    ReadDim(hDlg, pSheet, kLength, TRUE, FALSE, nullptr);
    ShowDim(hDlg, pSheet, kWidth);
    ShowDim(hDlg, pSheet, kLength);
    Basic_DlgEnableStub(hDlg, pSheet);
}

void OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return;
    DlgEnsureFocus(hDlg, 1032);
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // The defaults are built in a separate structure, and only the unit and size of the edited
    // paper are taken from it. If that fails, the present values are simply shown again.
    if (GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet))) {
        const bool bOut = Output(pSheet);
        const SHORTSIZE mm = bOut ? pDefault->sizOutUserDefPaperMM : pDefault->sizInUserDefPaperMM;
        SetUnit(pSheet, p, bOut ? pDefault->byUnitOutUserDefPaper : pDefault->byUnitInUserDefPaper);
        // The inch number is worked out from the millimetres in the precision in use, not taken
        // from the default's inch fields: 2100 becomes 827 in hundredths.
        Store(pSheet, p, kWidth, mm.cx, Rnd(mm.cx));
        Store(pSheet, p, kLength, mm.cy, Rnd(mm.cy));
    }
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // Before ShowDim, whose text changes are parsed by these buttons.
    ShowUnit(hDlg, pSheet);
    ShowRanges(hDlg, pSheet);
    ShowDim(hDlg, pSheet, kWidth);
    ShowDim(hDlg, pSheet, kLength);
    Basic_DlgEnableStub(hDlg, pSheet);
}

// The range message of a dimension: messages 1 and 2 with 12 to 15, filled with the limits as shown.
void ShowRangeMessage(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DIM& d) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    const LIMITS l = Limits(pSheet);
    const INT v0 = d.bLength ? l.l0 : l.w0, v1 = d.bLength ? l.l1 : l.w1;
    const bool bInch = p && Unit(pSheet, p) == 1;
    WCHAR szMin[32], szMax[32];
    if (bInch) {
        FormatInch(Up(v0), szMin, 32);
        FormatInch(Down(v1), szMax, 32);
    } else if (Fine()) {
        UiFormatTenths(v0, szMin, 32);
        UiFormatTenths(v1, szMax, 32);
    } else {
        // When rounding puts the shown number outside the range, the true limit follows in
        // brackets: a minimum of 1482 gives "148(148.2)", a maximum of 2159 gives "216(215.9)",
        // while 1480 gives just "148".
        auto write = [](INT v, bool bExactBelow, LPWSTR psz) {
            const INT r = R10(v);
            if (bExactBelow) {
                WCHAR szTenths[16];
                UiFormatTenths(v, szTenths, 16);
                WCHAR szR[16];
                FormatInt(r, szR, 16);
                UiFormatTwoTexts(psz, 32, u"%s(%s)", szR, szTenths);
            } else {
                FormatInt(r, psz, 32);
            }
        };
        write(v0, R10(v0) * 10 < v0, szMin);
        write(v1, v1 < R10(v1) * 10, szMax);
    }
    // Width gives 12 in millimetres and 13 in inches; length gives 14 and 15.
    const INT nText = (d.bLength ? 14 : 12) + (bInch ? 1 : 0);
    UiMessageBoxMsgStr(hDlg, 1, 2, nText, MB_ICONWARNING, szMin, szMax);
}

// With UseLongLengthPaper: a length in the long-length range with a width outside its width range asks
// whether the width should become the nearer limit. 1 go on, 0 stay.
INT CheckLongLength(LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!pCmn || !p || !pCmn->Feature.fgUseLongLengthPaper)
        return 1;
    // Compared in tenths of a millimetre whichever unit is shown. Both sizes must have been stored
    // before, as OnOk does.
    const INT a = Mm(pSheet, p, kLength), b = Mm(pSheet, p, kWidth);
    if (a < pCmn->nUserLongLengthPaper_LengthMin || a > pCmn->nUserLongLengthPaper_LengthMax)
        return 1;
    INT nEntry = 0, nLimit = 0, nInch = 0;
    // The inch partner of the limit is rounded into the range, up for the minimum and down for the
    // maximum.
    if (b < pCmn->nUserLongLengthPaper_WidthMin)
        nEntry = 507, nLimit = pCmn->nUserLongLengthPaper_WidthMin, nInch = Up(nLimit);
    else if (b > pCmn->nUserLongLengthPaper_WidthMax)
        nEntry = 506, nLimit = pCmn->nUserLongLengthPaper_WidthMax, nInch = Down(nLimit);
    else
        return 1;
    const INT nAnswer = Page_AskChangeMessage(nEntry);
    if (nAnswer == 0)
        return 1; // no question can be asked
    // Any answer but Yes leaves the width as it is and keeps the dialog open.
    if (nAnswer != IDYES)
        return 0;
    Store(pSheet, p, kWidth, nLimit, nInch);
    return 1;
}

// The length is shorter than the width on a model that forbids it: the message (a built-in text when the
// description has none) and TRUE.
bool RefuseShorterLength(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const CMNDCDATA* pCmn = GetCmnDcData();
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!pCmn || !p || !pCmn->Feature.fgPaper_L_LargerThan_W)
        return false;
    // The numbers of the shown unit are compared, and equal sides pass.
    const bool bInch = Unit(pSheet, p) == 1;
    const INT w = bInch ? Inch(pSheet, p, kWidth) : Mm(pSheet, p, kWidth);
    const INT l = bInch ? Inch(pSheet, p, kLength) : Mm(pSheet, p, kLength);
    if (l >= w)
        return false;
    if (!UiMessageBoxByOffset(hDlg, 350 * 1, 350 * 220, MB_ICONWARNING)) {
        WCHAR szCaption[64] = {};
        GetWindowTextW(hDlg, szCaption, 64);
        MessageBoxW(hDlg, u"The paper length must not be shorter than the paper width.", szCaption,
                    MB_ICONWARNING | MB_OK);
    }
    return true;
}

void OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet);
    if (!p)
        return;
    // Taken before the copy below overwrites the settings, because an inch size not retyped is
    // stored from these pairs.
    KEPT kept = {{{p->sizInUserDefPaperMM.cx, p->sizInUserDefPaperMM.cy},
                  {p->sizOutUserDefPaperMM.cx, p->sizOutUserDefPaperMM.cy}},
                 {{p->sizInUserDefPaperIN.cx, p->sizInUserDefPaperIN.cy},
                  {p->sizOutUserDefPaperIN.cx, p->sizOutUserDefPaperIN.cy}}};
    // Puts the whole structure back, so that other changes made in it while the dialog was open
    // are dropped and only what is read below is applied.
    if (pBackup && pBackup != p)
        memcpy(p, pBackup, OEMDEV_SIZE);
    // The unit comes first, as ReadDim parses the texts by it.
    ReadUnit(hDlg, pSheet);
    // Read without clamping: an empty or out-of-range entry brings the message and keeps the
    // dialog open instead of being changed silently.
    if (!ReadDim(hDlg, pSheet, kWidth, FALSE, TRUE, &kept)) {
        ShowRangeMessage(hDlg, pSheet, kWidth);
        DlgSetFocusItem(hDlg, 1336);
        return;
    }
    if (!ReadDim(hDlg, pSheet, kLength, FALSE, TRUE, &kept)) {
        ShowRangeMessage(hDlg, pSheet, kLength);
        DlgSetFocusItem(hDlg, 1337);
        return;
    }
    // Both tests use the stored sizes, so they have to follow the reads. When the first refuses,
    // the long-length question is not asked.
    if (RefuseShorterLength(hDlg, pSheet) || !CheckLongLength(pSheet)) {
        DlgSetFocusItem(hDlg, 1336);
        return;
    }
    EndDialog(hDlg, 1);
}

void OnHelpButton(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // With mode 0 the button opens the normal help; otherwise it runs the control checks between
    // the two banner calls and shows no help.
    const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet));
    if (!dwMode) {
        UiShowHelp(hDlg, HELP_CONTEXT, 1190);
        return;
    }
    ClipTest_Banner(u"Custom Size Settings Dialog", TRUE);
    const struct {
        INT nId, nKind;
    } checks[] = {{1379, 2}, {1273, 2}, {1380, 2}, {1411, 2}, {1409, 5}, {1240, 4},
                  {1241, 4}, {1, 1},    {2, 1},    {1032, 1}, {9, 1}};
    for (const auto& c : checks)
        ClipTest_CheckCtrl(hDlg, c.nId, c.nKind, 0, dwMode);
    ClipTest_Banner(u"Custom Size Settings Dialog", FALSE);
}

INT_PTR OnInitDialog(HWND hDlg, LPARAM lParam) {
    // Cleared before the first ShowDim, whose text changes already go through ReadDim.
    s_flags = USERPAPERFLAGS{};
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kDialog, "Dlg_UserPaper", lParam);
    DlgSetUpDownBase(hDlg, 1338, 10);
    DlgSetUpDownBase(hDlg, 1339, 10);
    ShowRanges(hDlg, pSheet);
    ShowUnit(hDlg, pSheet);
    ShowDim(hDlg, pSheet, kWidth);
    ShowDim(hDlg, pSheet, kLength);
    // FALSE keeps the system from setting the default focus.
    return FALSE;
}

INT_PTR OnCommand(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    // The whole parameter is compared. A button click has notification code 0, so the bare id
    // matches it; the edits are matched with EN_CHANGE in the high word, and their other
    // notifications fall to the default.
    const DWORD dw = static_cast<DWORD>(wParam);
    switch (dw) {
    case IDOK:
        OnOk(hDlg, pSheet);
        return TRUE;
    case IDCANCEL:
        return Dlg_CancelRestoreDMode(hDlg, UiGetSheetContext(hDlg));
    case 9:
        OnHelpButton(hDlg, pSheet);
        return TRUE;
    case 1032:
        OnDefault(hDlg, pSheet);
        return TRUE;
    case 1240:
        // Set only while the switch runs. If it stayed set, sizes typed later within the range
        // would not be stored.
        s_flags.bToMm = 1;
        SwitchUnit(hDlg, pSheet, 1240);
        s_flags.bToMm = 0;
        return TRUE;
    case 1241:
        // From here on a size counts as not entered in inches until an inch text is read outside
        // the switch.
        s_flags.bWidthInInch = s_flags.bLengthInInch = 0;
        s_flags.bToInch = 1;
        SwitchUnit(hDlg, pSheet, 1241);
        s_flags.bToInch = 0;
        return TRUE;
    case MAKELONG(1336, EN_CHANGE):
        OnDimChange(hDlg, pSheet, kWidth);
        return TRUE;
    case MAKELONG(1337, EN_CHANGE):
        OnDimChange(hDlg, pSheet, kLength);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const DWORD* UserPaper_HelpTable(void) {
    return kHelp;
}

INT_PTR DlgBox_UserPaper(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hPage, kDialog, Basic_UserPaperDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Basic_UserPaperDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook sees each message first, WM_INITDIALOG included, and its result stands when it
    // takes one.
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hDlg, lParam);
    case WM_COMMAND:
        return OnCommand(hDlg, wParam);
    case WM_NOTIFY: {
        // Both up-down controls arrive here; OnDeltaPos tells them apart by the sender's window
        // and its buddy edit.
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && pHdr->code == static_cast<UINT>(UDN_DELTAPOS))
            return OnDeltaPos(UiGetSheetContext(hDlg), reinterpret_cast<const NMUPDOWN*>(lParam));
        return FALSE;
    }
    case WM_DRAWITEM:
        return Dlg_DrawHintItem(hDlg, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    default:
        return FALSE;
    }
}

// Works on its input alone and touches neither dialog nor settings. Both results are written only
// when 1 is returned; on 0 the caller keeps what it has.
INT UserPaper_ReadValue(const USERPAPERREAD* pIn, INT* pnMm, INT* pnInch) {
    if (!pIn || !pIn->pszText || pIn->pszText[0] == 0 || !pnMm || !pnInch)
        return 0;
    const bool bFine = pIn->bFine != 0;
    auto up = [bFine](INT x) { return bFine ? UiMm10ToIn1000Up(x) : UiMm10ToIn100Up(x); };
    auto down = [bFine](INT x) { return bFine ? UiMm10ToIn1000Down(x) : UiMm10ToIn100Down(x); };
    auto rnd = [bFine](INT x) { return bFine ? UiMm10ToIn1000(x) : UiMm10ToIn100(x); };
    auto toMm = [bFine](INT x) { return bFine ? UiIn1000ToMm10(x) : UiIn100ToMm10(x); };
    LPCWSTR psz = pIn->pszText;
    const INT v0 = pIn->nMin, v1 = pIn->nMax;
    // Whole millimetres: the signed number (0 when there is none); the limits typed as shown are exact.
    auto wholeMm = [&]() {
        LONGLONG n = 0;
        size_t i = 0;
        const bool bNegative = psz[0] == u'-';
        if (bNegative)
            i++;
        const size_t nFirst = i;
        // Stops while ten times the number still fits an INT: 214748364 is the largest accepted,
        // giving 2147483640, and anything above counts as 0.
        for (; psz[i] >= u'0' && psz[i] <= u'9'; i++)
            if ((n = n * 10 + (psz[i] - u'0')) > 0x7FFFFFFF / 10)
                return 0;
        if (i == nFirst)
            return 0;
        const INT nWhole = static_cast<INT>(bNegative ? -n : n);
        INT v = nWhole * 10;
        // A limit typed as shown may lie just outside the range. With a minimum of 1482, "148"
        // gives 1480 and becomes 1482; with a maximum of 2159, "216" gives 2160 and becomes 2159.
        if (nWhole == UiRoundDiv10(v0) && v < v0)
            v = v0;
        else if (nWhole == UiRoundDiv10(v1) && v > v1)
            v = v1;
        return v;
    };
    auto inchText = [&]() { return bFine ? UiParseThousandths(psz) : UiParseHundredths(psz); };
    INT V = 0, I = 0;
    if (pIn->bSwitching) {
        if (pIn->bInch) {
            I = inchText();
            // An entry beyond a limit gets the exact metric limit with its inward-rounded inch
            // number, such as 1000 with 394 in hundredths. Limits of 0 correct nothing.
            if (up(v0) > 0 && I < up(v0))
                V = v0, I = up(v0);
            else if (down(v1) > 0 && I > down(v1))
                V = v1, I = down(v1);
            else
                return 0;
        } else {
            V = bFine ? UiParseTenths(psz) : wholeMm();
            if (v0 > 0 && V < v0)
                V = v0, I = up(v0);
            else if (v1 > 0 && V > v1)
                V = v1, I = down(v1);
            else
                return 0;
        }
    } else if (pIn->bInch) {
        // In hundredths, converting an untouched size would shift it: 210.0 mm shows as 8.27
        // inches, which is about 210.06 mm. OK therefore takes the kept pair, which still has to
        // pass the range check below.
        if (!bFine && pIn->bFromOk && !pIn->bEdited) {
            V = pIn->nKeptMm;
            I = pIn->nKeptInch;
        } else {
            I = inchText();
            V = toMm(I);
        }
        if (I < up(v0) || I > down(v1)) {
            if (!pIn->bClamp)
                return 0;
            // The inch limit leads here and the millimetres are derived from it, unlike in the
            // switching case.
            I = I < up(v0) ? up(v0) : down(v1);
            V = toMm(I);
        }
    } else {
        V = bFine ? UiParseTenths(psz) : wholeMm();
        I = rnd(V);
        // The inch number is pulled into the range while the millimetres stay exact. With a
        // minimum of 1482, 148.2 mm is 5.8346 inches; its 583 hundredths are raised to 584.
        if (up(v0) > 0 && I < up(v0))
            I = up(v0);
        if (down(v1) > 0 && I > down(v1))
            I = down(v1);
        if (V < v0 || V > v1) {
            if (!pIn->bClamp)
                return 0;
            V = V < v0 ? v0 : v1;
            I = rnd(V);
        }
    }
    *pnMm = V;
    *pnInch = I;
    return 1;
}
