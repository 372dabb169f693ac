// The Binding Margin Setting dialog: initialisation with the backup and the one-sided copy, the limits and
// values in either unit, reading with and without clamping, the spin step, the unit, mode and same-as-front
// changes, OK, Cancel, Default, help and the binding picture.
#include "bindmargin.h"

#include <commctrl.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <sheetmodel.h>

#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabchild.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "layoutpage.h"

namespace {

// Lets the user edit the front and back binding margins, their unit, the same-as-front switch and
// the shift mode of one sheet. The dialog works directly on the sheet's working OEMDEV: InitDialog
// saves a backup first, the handlers write each change into the live record, and Cancel copies the
// backup over it. Each margin is held twice, in millimetres and in hundredths of an inch, and
// ReadMargin stores both together. Writing text into an edit field comes back as EN_CHANGE, so
// ShowValue and the spin step also pass through OnMarginChange. The unit must be settled before
// limits, and limits before values.
constexpr INT kDialog = BINDMARGIN_DIALOG_ID;
constexpr UINT kWriting = 0x1u; // SHEETWORK_DLGFLAGS bit: a spin step writes the margin text

// Set anew by each InitDialog and handed to every DoConstraints call of the dialog. There is one
// handle for the module, so it belongs to the dialog opened last.
HWND s_hToolWnd = nullptr;

// Controls switched off when the document settings may not be changed. OK, Cancel and Help (1, 2
// and 9) are left out, so a locked dialog can still be read and closed.
const INT kLocked[] = {1235, 1410, 1242, 1243, 1343, 1362, 1364, 1347, 1345,
                       1365, 1367, 1348, 1423, 1409, 1240, 1241, 1032};

// Pairs of control id and help topic, ended by two zeros; -1 marks a control without a topic.
const DWORD kHelp[] = {1410, 2340, 1591, 2340, 1242, 2340,      1243, 2340, 1343, 2300,
                       1362, 2300, 1364, 2300, 1347, 2300,      1345, 2310, 1399, 2310,
                       1365, 2310, 1367, 2310, 1348, 2310,      1423, 2320, 1409, 2330,
                       1240, 2330, 1241, 2330, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// The control ids of one margin, with bFront choosing between the Up and Down fields of the
// record. With it the same code serves both margins.
struct Side {
    INT nEdit, nSpin, nLabel;
    bool bFront;
};
const Side kFront = {1362, 1364, 1347, true};
const Side kBack = {1365, 1367, 1348, false};

// The sheet that InitDialog stored in DWLP_USER. It is null for messages that arrive before
// WM_INITDIALOG, so callers have to expect that.
LPCPROPSHEETPAGEW Sheet(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// Without a record the answer is millimetres.
bool Inch(const OEMDEV* p) {
    return p && p->byBindingUnit == 1;
}

// The limits of a side in the dialog's unit (mm, or hundredths of an inch).
void Limits(const OEMDEV* p, const Side& s, INT* pMin, INT* pMax) {
    // The limits come in whole millimetres.
    const INT nMin = s.bFront ? UiGetBindShiftFrontMin() : UiGetBindShiftBackMin();
    const INT nMax = s.bFront ? UiGetBindShiftFrontMax() : UiGetBindShiftBackMax();
    // Multiplied by 10, as the conversions take tenths of a millimetre. The minimum is rounded up
    // and the maximum down, so the inch range never reaches beyond the millimetre range.
    if (Inch(p)) {
        *pMin = UiMm10ToIn100Up(nMin * 10);
        *pMax = UiMm10ToIn100Down(nMax * 10);
    } else {
        *pMin = nMin;
        *pMax = nMax;
    }
}

// Without a work area no bit counts as set, so a change of text is then treated as typed.
UINT DlgFlags(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<UINT>(pWork, SHEETWORK_DLGFLAGS) : 0;
}
// Reads the flags, changes one bit and writes them back, because the other bits of the word must
// survive.
void SetWriting(LPCPROPSHEETPAGEW pSheet, bool bOn) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr) {
        UINT n = SheetWork_Read<UINT>(pWork, SHEETWORK_DLGFLAGS);
        n = bOn ? (n | kWriting) : (n & ~kWriting);
        SheetWork_Write<UINT>(pWork, SHEETWORK_DLGFLAGS, n);
    }
}

// The buffer size reaches the inch formatter alone. In millimetres the buffer needs room for any
// INT: 11 characters and the terminator. The callers pass 16.
void FormatValue(const OEMDEV* p, INT nValue, LPWSTR psz, INT cch) {
    if (Inch(p))
        UiFormatHundredths(nValue, psz, cch);
    else
        wsprintfW(psz, u"%d", nValue);
}

void ShowLimits(HWND hDlg, const OEMDEV* p) {
    for (const Side* s : {&kFront, &kBack}) {
        INT nMin = 0, nMax = 0;
        Limits(p, *s, &nMin, &nMax);
        WCHAR szMin[16] = {}, szMax[16] = {};
        FormatValue(p, nMin, szMin, 16);
        FormatValue(p, nMax, szMax, 16);
        // The edit field accepts as many characters as the longer limit text has. With limits -30
        // and 30 that is 3, which leaves room for the sign.
        const INT nLen = lstrlenW(szMin) > lstrlenW(szMax) ? lstrlenW(szMin) : lstrlenW(szMax);
        DlgLimitText(hDlg, s->nEdit, nLen);
        // The upper limit goes first, then the lower.
        DlgSetUpDownRange(hDlg, s->nSpin, nMax, nMin);
        WCHAR szLabel[64] = {};
        if (Inch(p)) {
            // The remainder of a negative number is negative in C++, so the limit is negated
            // before % 100. For -125 the two parts are -1 and 25.
            UIFMTARG args[4] = {{UIFMT_NUMBER, nMin / 100, nullptr},
                                {UIFMT_NUMBER, (nMin < 0 ? -nMin : nMin) % 100, nullptr},
                                {UIFMT_NUMBER, nMax / 100, nullptr},
                                {UIFMT_NUMBER, (nMax < 0 ? -nMax : nMax) % 100, nullptr}};
            UiFormatText(szLabel, 64, u"inch [%d.%02d...%d.%02d]", args, 4);
        } else {
            UiFormatTwoNumbers(szLabel, 64, u"mm [%d...%d]", nMin, nMax);
        }
        SetDlgItemTextW(hDlg, s->nLabel, szLabel);
    }
}

// Shows the field kept for the current unit and converts nothing. Setting the text raises
// EN_CHANGE, so OnMarginChange runs inside this call and stores the shown value again. For the
// front with same-as-front on, it also carries the text to the back field.
void ShowValue(HWND hDlg, const OEMDEV* p, const Side& s) {
    const INT n = Inch(p) ? (s.bFront ? p->nBindingUp_Inch : p->nBindingDown_Inch)
                          : (s.bFront ? p->nBindingUp : p->nBindingDown);
    WCHAR sz[16] = {};
    FormatValue(p, n, sz, 16);
    DlgSetUpDownPos(hDlg, s.nSpin, n);
    SetDlgItemTextW(hDlg, s.nEdit, sz);
}

// Unit 0 ticks 1240 (millimetres), any other value 1241.
void ShowUnit(HWND hDlg, const OEMDEV* p) {
    CheckDlgButton(hDlg, 1240, p->byBindingUnit == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1241, p->byBindingUnit == 0 ? BST_UNCHECKED : BST_CHECKED);
}
// Mode 0 ticks 1242, any other value 1243; DrawPicture picks its rows by the same test.
void ShowMode(HWND hDlg, const OEMDEV* p) {
    CheckDlgButton(hDlg, 1242, p->nBindingMode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1243, p->nBindingMode == 0 ? BST_UNCHECKED : BST_CHECKED);
}
void ShowSame(HWND hDlg, const OEMDEV* p) {
    CheckDlgButton(hDlg, 1423, p->bBindingSame ? BST_CHECKED : BST_UNCHECKED);
}

// Works out the enable state from the record and not from the check boxes, so the record must be
// up to date before the call.
void UpdateEnable(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // A one-sided job has no back margin, so the back controls and the same-as-front switch go off
    // together.
    if (p->nDuplex == 1) {
        for (INT nId : {1345, 1365, 1367, 1348, 1423})
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    } else {
        // The switch itself stays usable; the back controls are open while it is off.
        DlgEnableVisibleItem(hDlg, 1423, TRUE);
        for (INT nId : {1345, 1365, 1367, 1348})
            DlgEnableVisibleItem(hDlg, nId, p->bBindingSame == 0);
    }
    // Has to come last, as the steps above may have enabled some of the locked controls.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kLocked)
            DlgEnableVisibleItem(hDlg, nId, FALSE);
}

// Copies both units as they are. Converting one from the other could leave front and back a
// rounding step apart.
void CopyFrontToBack(POEMDEV p) {
    p->nBindingDown = p->nBindingUp;
    p->nBindingDown_Inch = p->nBindingUp_Inch;
}

// TRUE when the margin was stored; without clamping an empty or out-of-range text stores nothing.
BOOL ReadMargin(HWND hDlg, POEMDEV p, const Side& s, BOOL bClamp) {
    WCHAR szText[261] = {};
    GetDlgItemTextW(hDlg, s.nEdit, szText, 261);
    // An empty field stores nothing even when clamping is asked for; the record keeps its last
    // margin.
    if (szText[0] == 0)
        return FALSE;
    INT nMin = 0, nMax = 0;
    // The limits are in the dialog's unit, so the text is compared before any conversion.
    Limits(p, s, &nMin, &nMax);
    INT nMm = 0, nInch = 0;
    if (Inch(p)) {
        INT v = UiParseHundredths(szText);
        if (v < nMin || v > nMax) {
            if (!bClamp)
                return FALSE;
            v = v < nMin ? nMin : nMax;
        }
        nInch = v;
        // In inch mode the typed hundredths are kept exactly and the millimetres follow from them:
        // 100 (1.00 inch) gives 254 tenths, stored as 25 mm.
        nMm = UiRoundDiv10(UiIn100ToMm10(v));
    } else {
        BOOL bNumber = FALSE;
        INT m = static_cast<INT>(GetDlgItemInt(hDlg, s.nEdit, &bNumber, TRUE));
        // Text that is no number counts as 0 and then goes through the range test like any other
        // value.
        if (!bNumber)
            m = 0;
        if (m < nMin || m > nMax) {
            if (!bClamp)
                return FALSE;
            m = m < nMin ? nMin : nMax;
        }
        nMm = m;
        // In millimetre mode the inch value is the derived one: 25 mm is passed as 250 tenths and
        // becomes 98 hundredths.
        nInch = UiMm10ToIn100(m * 10);
    }
    // Both units are written together, so a later change of unit finds a matching value already
    // stored.
    if (s.bFront) {
        p->nBindingUp = static_cast<SHORT>(nMm);
        p->nBindingUp_Inch = static_cast<SHORT>(nInch);
    } else {
        p->nBindingDown = static_cast<SHORT>(nMm);
        p->nBindingDown_Inch = static_cast<SHORT>(nInch);
    }
    return TRUE;
}

// Runs for typing, for spin steps and for text the dialog sets itself. The order is filter, spin
// position, record, then the copy to the back field.
void OnMarginChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const Side& s) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    WCHAR szText[261] = {};
    GetDlgItemTextW(hDlg, s.nEdit, szText, 261);
    INT v = 0;
    if (Inch(p)) {
        DlgFilterNumberText(hDlg, s.nEdit, szText, FALSE, TRUE);
        v = UiParseHundredths(szText);
    } else {
        DlgFilterNumberText(hDlg, s.nEdit, szText, FALSE, FALSE);
        v = UiRoundDiv10(UiParseTenths(szText));
    }
    // The bit tells that OnDeltaPos wrote this text. The spin control makes that step itself once
    // its notification is answered, so its position is left alone here. The bit serves for one
    // change and is cleared at once.
    if (DlgFlags(pSheet) & kWriting)
        SetWriting(pSheet, false);
    else
        DlgSetUpDownPos(hDlg, s.nSpin, v);
    // No clamping while the user types: a half-typed or out-of-range number leaves the last good
    // margin in the record and the text as it is.
    ReadMargin(hDlg, p, s, FALSE);
    if (s.bFront && p->bBindingSame) {
        // The text is fetched again, as the filter may have changed it. Setting the back field
        // raises its own EN_CHANGE, which moves the back spin and stores the back margin.
        GetDlgItemTextW(hDlg, s.nEdit, szText, 261);
        SetDlgItemTextW(hDlg, kBack.nEdit, szText);
    }
}

INT_PTR OnDeltaPos(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pUd) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return 0;
    const Side& s = pUd->hdr.idFrom == static_cast<UINT_PTR>(kFront.nSpin) ? kFront : kBack;
    // UDM_GETRANGE packs two 16-bit limits, the upper in the low word and the lower in the high
    // word. The SHORT casts restore the sign: 0xFFE2 is -30.
    const LRESULT nRange = SendDlgItemMessageW(hDlg, s.nSpin, UDM_GETRANGE, 0, 0);
    const INT nUpper = static_cast<SHORT>(LOWORD(nRange)), nLower = static_cast<SHORT>(HIWORD(nRange));
    // The position the step would lead to, held within the range so that the text never shows a
    // value past a limit.
    INT n = pUd->iPos + pUd->iDelta;
    if (n < nLower)
        n = nLower;
    if (n > nUpper)
        n = nUpper;
    // Must be set before the text is written, because EN_CHANGE arrives during SetDlgItemTextW and
    // looks at the bit.
    SetWriting(pSheet, true);
    WCHAR sz[16] = {};
    FormatValue(p, n, sz, 16);
    SetDlgItemTextW(hDlg, s.nEdit, sz);
    return 1;
}

// Needs a sheet with a record. Limits go before values, since the spin control holds a new
// position within its current range.
void ShowAll(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    ShowLimits(hDlg, p);
    ShowValue(hDlg, p, kFront);
    ShowValue(hDlg, p, kBack);
    ShowUnit(hDlg, p);
    ShowSame(hDlg, p);
    ShowMode(hDlg, p);
    UpdateEnable(hDlg, pSheet);
}

INT_PTR InitDialog(HWND hDlg, LPARAM lParam) {
    // Stored first, because the control notifications raised further down find the sheet through
    // it.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), kDialog,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_SetBindShift", 0));
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    // Taken after the opening constraint run and before the one-sided copy below. Cancel therefore
    // returns to the settings as the constraints left them, without that copy.
    if (POEMDEV pBackup = UiGetDlgBackupDevmode(pSheet))
        memcpy(pBackup, p, sizeof(OEMDEV));
    // For a one-sided job the back margin is tied to the front from the start, as UpdateEnable
    // gives the user no way to set it.
    if (p->nDuplex == 1) {
        p->bBindingSame = 1;
        CopyFrontToBack(p);
    }
    // The flag lies in the sheet's work area and outlives the dialog, so a bit left from an
    // earlier opening is cleared before the first text is set.
    SetWriting(pSheet, false);
    DlgSetUpDownBuddy(hDlg, kFront.nSpin, kFront.nEdit);
    DlgSetUpDownBuddy(hDlg, kBack.nSpin, kBack.nEdit);
    DlgSetUpDownBase(hDlg, kFront.nSpin, 10);
    DlgSetUpDownBase(hDlg, kBack.nSpin, 10);
    ShowAll(hDlg, pSheet);
    return FALSE;
}

void RangeMessage(HWND hDlg, const OEMDEV* p, const Side& s) {
    INT nMin = 0, nMax = 0;
    Limits(p, s, &nMin, &nMax);
    WCHAR szText[260] = {};
    BindMargin_FormatRangeMessage(szText, 260, Inch(p), nMin, nMax);
    WCHAR szCaption[350] = {};
    UiGetMessageText(1, szCaption, 350);
    MessageBoxW(hDlg, szText, szCaption, MB_ICONWARNING | MB_OK);
}

void OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p) {
        EndDialog(hDlg, 1);
        return;
    }
    // Unit and switch are read first: ReadMargin parses by the unit, and the switch decides
    // whether the back field is read at all.
    p->byBindingUnit = IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED ? 0 : 1;
    p->bBindingSame = IsDlgButtonChecked(hDlg, 1423) != BST_UNCHECKED ? 1 : 0;
    // A bad margin keeps the dialog open with the focus on its field. What was stored before that
    // stays in the record, and Cancel can still undo it.
    if (!ReadMargin(hDlg, p, kFront, FALSE)) {
        RangeMessage(hDlg, p, kFront);
        DlgSetFocusItem(hDlg, kFront.nEdit);
        return;
    }
    // The back text is not checked here; the accepted front margin replaces it in both units.
    if (p->bBindingSame) {
        CopyFrontToBack(p);
    } else if (!ReadMargin(hDlg, p, kBack, FALSE)) {
        RangeMessage(hDlg, p, kBack);
        DlgSetFocusItem(hDlg, kBack.nEdit);
        return;
    }
    p->nBindingMode = IsDlgButtonChecked(hDlg, 1242) == BST_CHECKED ? 0 : 1;
    EndDialog(hDlg, 1);
}

void OnCancel(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    POEMDEV pBackup = pSheet ? UiGetDlgBackupDevmode(pSheet) : nullptr;
    // Restores the whole record, so changes that DoConstraints made to other settings while the
    // dialog was open go too.
    if (p && pBackup)
        memcpy(p, pBackup, sizeof(OEMDEV));
    EndDialog(hDlg, 2);
}

void OnUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // Read while the record still names the old unit, as the texts are written in it. Clamping
    // makes sure that an out-of-range entry becomes a valid margin before the limits change.
    ReadMargin(hDlg, p, kFront, TRUE);
    ReadMargin(hDlg, p, kBack, TRUE);
    const BYTE nKept = p->byBindingUnit;
    p->byBindingUnit = IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED ? 0 : 1;
    const INT r = DoConstraints(0, hDlg, s_hToolWnd, nId, -1, 0);
    // On 100 or 101 the old unit is put back and shown. The steps below then work with whichever
    // unit was kept.
    if (r == 100 || r == 101) {
        p->byBindingUnit = nKept;
        ShowUnit(hDlg, p);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    // The new unit's range is set before the values are shown. A margin of 10 mm, stored with 39
    // hundredths, now appears from its inch field.
    ShowLimits(hDlg, p);
    ShowValue(hDlg, p, kFront);
    ShowValue(hDlg, p, kBack);
    // The shown value may lie just outside the rounded limits of the new unit. This read clamps
    // it, and the second ShowValue puts the corrected number on the screen.
    ReadMargin(hDlg, p, kFront, TRUE);
    ReadMargin(hDlg, p, kBack, TRUE);
    ShowValue(hDlg, p, kFront);
    ShowValue(hDlg, p, kBack);
    UpdateEnable(hDlg, pSheet);
}

void OnMode(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const BYTE nKept = p->nBindingMode;
    p->nBindingMode = IsDlgButtonChecked(hDlg, 1242) == BST_CHECKED ? 0 : 1;
    const INT r = DoConstraints(0, hDlg, s_hToolWnd, nId, -1, 0);
    if (r == 100 || r == 101) {
        p->nBindingMode = nKept;
        ShowMode(hDlg, p);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    UpdateEnable(hDlg, pSheet);
    // The picture depends on the shift mode and has to be drawn again, also when the old mode was
    // put back.
    if (HWND h = GetDlgItem(hDlg, 1591))
        InvalidateRect(h, nullptr, TRUE);
}

void OnSame(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const BYTE bKept = p->bBindingSame;
    p->bBindingSame = IsDlgButtonChecked(hDlg, 1423) != BST_UNCHECKED ? 1 : 0;
    const INT r = DoConstraints(0, hDlg, s_hToolWnd, 1423, -1, 0);
    if (r == 100 || r == 101) {
        p->bBindingSame = bKept;
        ShowSame(hDlg, p);
    }
    DispHintControl(hDlg, pSheet, kDialog);
    // Looks at the switch after a possible rollback, so a refused change does not overwrite the
    // back margin.
    if (p->bBindingSame)
        CopyFrontToBack(p);
    ShowValue(hDlg, p, kBack);
    UpdateEnable(hDlg, pSheet);
}

void OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hDlg, 1032);
    if (!p)
        return;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // Without defaults the dialog is left as it was.
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return;
    const OEMDEV& d = *pDefault;
    // Takes just the binding fields from the defaults; the other settings of the sheet stay as
    // they are.
    p->nBindingMode = d.nBindingMode;
    p->bBindingSame = d.bBindingSame;
    p->nBindingUp = d.nBindingUp;
    p->nBindingDown = d.nBindingDown;
    // The inch values are worked out from the default millimetres, so both units describe the same
    // margin.
    p->nBindingUp_Inch = static_cast<SHORT>(UiMm10ToIn100(d.nBindingUp * 10));
    p->nBindingDown_Inch = static_cast<SHORT>(UiMm10ToIn100(d.nBindingDown * 10));
    if (p->bBindingSame)
        CopyFrontToBack(p);
    // Set before the limits and values are shown, since both are displayed in this unit.
    p->byBindingUnit = d.byBindingUnit;
    ShowUnit(hDlg, p);
    ShowLimits(hDlg, p);
    ShowValue(hDlg, p, kFront);
    ShowValue(hDlg, p, kBack);
    ShowSame(hDlg, p);
    ShowMode(hDlg, p);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    UpdateEnable(hDlg, pSheet);
}

void OnHelp(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet));
    // Without the test mode the button opens the help topic; with it, the listed controls are
    // checked between two banners.
    if (!dwMode) {
        UiShowHelp(hDlg, HELP_CONTEXT, 2290);
        return;
    }
    ClipTest_Banner(u"Binding Margin Settings Dialog", TRUE);
    ClipTest_CheckCtrl(hDlg, 1410, CLIPTEST_GROUPBOX, 0, dwMode);
    for (INT nId : {1242, 1243})
        ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_RADIO, 0, dwMode);
    for (INT nId : {1343, 1347, 1345, 1348})
        ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_STATIC, 0, dwMode);
    ClipTest_CheckCtrl(hDlg, 1423, CLIPTEST_CHECKBOX, 0, dwMode);
    ClipTest_CheckCtrl(hDlg, 1409, CLIPTEST_GROUPBOX, 0, dwMode);
    for (INT nId : {1240, 1241})
        ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_RADIO, 0, dwMode);
    for (INT nId : {1, 2, 1032, 9})
        ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_BUTTON, 0, dwMode);
    ClipTest_Banner(u"Binding Margin Settings Dialog", FALSE);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Sheet(hDlg);
    if (!pSheet)
        return 0;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    // Changes of text are sorted out first, as the test below lets through nothing but clicks. Esc
    // arrives as IDCANCEL with the click code and so reaches OnCancel.
    if (wCode == EN_CHANGE && (wId == kFront.nEdit || wId == kBack.nEdit)) {
        OnMarginChange(hDlg, pSheet, wId == kFront.nEdit ? kFront : kBack);
        return 1;
    }
    if (wCode != BN_CLICKED)
        return 0;
    switch (wId) {
    case IDOK:
        OnOk(hDlg, pSheet);
        return 1;
    case IDCANCEL:
        OnCancel(hDlg, pSheet);
        return 1;
    case 9:
        OnHelp(hDlg, pSheet);
        return 1;
    case 1032:
        OnDefault(hDlg, pSheet);
        return 1;
    case 1240:
    case 1241:
        OnUnit(hDlg, pSheet, wId);
        return 1;
    case 1242:
    case 1243:
        OnMode(hDlg, pSheet, wId);
        return 1;
    case 1423:
        OnSame(hDlg, pSheet);
        return 1;
    default:
        return 0;
    }
}

// The picture of the shift mode for the sheet's orientation and binding edge.
void DrawPicture(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    POEMDEV p = Dev(Sheet(hDlg));
    if (!p || !pItem)
        return;
    const CMNDCDATA* pCmn = GetCmnDcData();
    const bool bPortrait = GetSheetOrientation(pCmn, p->nOrientation, p) == 1;
    const INT e = GetBindingEdge(pCmn, p->nOrientation, p);
    // Rows: parallel portrait, parallel landscape, stretch portrait, stretch landscape; columns by edge
    // class.
    static const UINT kPairs[4][4][2] = {
        {{1025, 1037}, {1026, 1038}, {1074, 1075}, {1024, 1036}},
        {{1029, 1041}, {1076, 1077}, {1028, 1040}, {1027, 1039}},
        {{1031, 1043}, {1032, 1044}, {1078, 1079}, {1030, 1042}},
        {{1035, 1047}, {1080, 1081}, {1034, 1046}, {1033, 1045}},
    };
    // Chooses the column from the binding edge; codes that are not listed take the last one.
    // Portrait with edge 7 in mode 0 gives row 0, column 2: picture 1074 with mask 1075.
    INT nCol = 3;
    if (bPortrait)
        nCol = (e == 1 || e == 16) ? 0 : (e == 6 || e == 17) ? 1 : e == 7 ? 2 : 3;
    else
        nCol = (e == 2 || e == 17) ? 0 : e == 3 ? 1 : (e == 5 || e == 16) ? 2 : 3;
    const INT nRow = (p->nBindingMode ? 2 : 0) + (bPortrait ? 0 : 1);
    HINSTANCE hImages = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImages, MAKEINTRESOURCEW(kPairs[nRow][nCol][0]));
    HBITMAP hMask = LoadBitmapW(hImages, MAKEINTRESOURCEW(kPairs[nRow][nCol][1]));
    if (hImage && hMask) {
        // The size comes packed, width in the low 32 bits and height in the high 32.
        const ULONGLONG q = UiGetBitmapSize(hImage);
        const INT cx = static_cast<INT>(q & 0xFFFFFFFFu), cy = static_cast<INT>(q >> 32);
        if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            // The mask is ANDed first to clear the shape, then the picture is XORed into the
            // cleared area. In the other order the mask would wipe out the picture.
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, cx, cy, hMem, 0, 0, SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, cx, cy, hMem, 0, 0, SRCINVERT);
            // The old bitmap goes back in before the DC is deleted, because a bitmap still
            // selected into a DC cannot be deleted.
            SelectObject(hMem, hOld);
            DeleteDC(hMem);
        }
    }
    // Each bitmap is freed on its own, so a failed load of one does not leak the other.
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}

} // namespace

INT BindMargin_FormatRangeMessage(LPWSTR pszOut, INT cchOut, BOOL bInch, INT nMin, INT nMax) {
    if (!pszOut || cchOut <= 0)
        return 0;
    // Message 2, a blank line and the range message, joined in a buffer that holds both whole texts.
    constexpr INT kChars = 350;
    WCHAR szFirst[kChars] = {}, szRange[kChars] = {};
    UiGetMessageText(2, szFirst, kChars);
    // The chosen text has to match the arguments below: four numbers for 41, two for 40.
    UiGetMessageText(bInch ? 41 : 40, szRange, kChars);
    WCHAR szJoined[2 * kChars + 4] = {};
    lstrcpynW(szJoined, szFirst, kChars);
    // One blank line between them: message 2 usually ends with its own line break.
    INT n = lstrlenW(szJoined);
    // Adds the missing line break first, so that the next one always makes an empty line. At most
    // 349 + 2 characters come before the range text, which leaves enough of the 704 for its 350.
    if (n == 0 || szJoined[n - 1] != u'\n')
        szJoined[n++] = u'\n';
    szJoined[n++] = u'\n';
    lstrcpynW(szJoined + n, szRange, kChars);
    if (bInch) {
        const UIFMTARG args[4] = {{UIFMT_NUMBER, nMin / 100, nullptr},
                                  {UIFMT_NUMBER, (nMin < 0 ? -nMin : nMin) % 100, nullptr},
                                  {UIFMT_NUMBER, nMax / 100, nullptr},
                                  {UIFMT_NUMBER, (nMax < 0 ? -nMax : nMax) % 100, nullptr}};
        return UiFormatText(pszOut, cchOut, szJoined, args, 4);
    }
    return UiFormatTwoNumbers(pszOut, cchOut, szJoined, nMin, nMax);
}

INT_PTR DlgBox_SetBindShift(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Layout_BindMarginDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Layout_BindMarginDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook sees each message first and may take it over together with its result.
    if (MyTabDeviceHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && pHdr->code == static_cast<UINT>(UDN_DELTAPOS) &&
            (pHdr->idFrom == static_cast<UINT_PTR>(kFront.nSpin) ||
             pHdr->idFrom == static_cast<UINT_PTR>(kBack.nSpin))) {
            const INT_PTR n = OnDeltaPos(hDlg, Sheet(hDlg), reinterpret_cast<const NMUPDOWN*>(lParam));
            // The procedure returns 1 here, so the spin control gets this 0 as its answer and
            // carries out the step. A non-zero value would stop it.
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
            return n;
        }
        return 0;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pItem && pItem->CtlID == 1399) {
            ReqDrawStopInfoIcon(hDlg, 1399, pItem, UiGetStopIconTable());
            return 1;
        }
        if (pItem && pItem->CtlID == 1591)
            DrawPicture(hDlg, pItem);
        return 0;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return 0;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return 0;
    case WM_LBUTTONUP:
        return Layout_IgnoreMessage(hDlg, wParam, lParam);
    default:
        return 0;
    }
}
