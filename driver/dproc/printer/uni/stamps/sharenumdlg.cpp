// The share number dialog: the start number of the copy-protect stamp or of the header/footer distribution
// number, printed with a fixed eight digits or the digits it needs, with the printed text as preview. Valid
// numbers are stored while typing; Cancel goes back to the state at its opening from its own backup.
#include <commctrl.h>

#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"
#include "stamptext.h"

namespace {

// The dialog id serves twice, as the template that DlgBox_DistributionNumEdit opens and as the key
// under which the hook and the text setup run.
constexpr INT kDialog = STAMP_DLG_SHARENUMBER;
constexpr INT kEdit = 2109, kSpin = 2110, kFixed = 2167, kNeeded = 2168, kPreview = 2169;
// Eight nines is the largest number that fits the fixed form of eight digits; 0 lies below the
// range, so an edit without digits, which reads as 0, counts as invalid.
constexpr LONG kMin = 1, kMax = 99999999;

// OnInit fills this copy of the whole private settings and Cancel writes it back through kFrame.
// It is one static buffer, so it serves one open dialog at a time.
BYTE s_abBackup[OEMDEV_SIZE];

// Stamp_EnableItems stops at the closing 0, so a new id has to go before it. OK and Cancel are not
// listed and stay usable without permission.
const INT kLocked[] = {2165, 2109, 2110, 2166, 2167, 2168, 2088, 2169, 1032, 0};
// Pairs of control id and help topic, ended by the pair 0, 0.
const DWORD kHelp[] = {2165, 5950, 2109, 5950, 2110, 5950, 2166,      5950, 2167, 5960, 2168,
                       5970, 2088, 5980, 2169, 5980, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// Every read and write of the number goes through this test, so one dialog serves both settings. A
// target byte other than 1, or a null sheet, selects the header/footer fields.
bool CopyProtectTarget(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork && SheetWork_Read<BYTE>(pWork, SHEETWORK_STARTNUMTARGET) == 1;
}

LONG Number(LPCPROPSHEETPAGEW pSheet, const OEMDEV* p) {
    return CopyProtectTarget(pSheet) ? p->dwStartNumber : p->dwHFE_StartNumber;
}
// 0 stands for the fixed eight digits, any other value for as many digits as the number needs.
INT Digit(LPCPROPSHEETPAGEW pSheet, const OEMDEV* p) {
    return CopyProtectTarget(pSheet) ? p->bDigit : p->bHFE_Digit;
}
void SetNumber(LPCPROPSHEETPAGEW pSheet, POEMDEV p, LONG n) {
    if (CopyProtectTarget(pSheet))
        p->dwStartNumber = n;
    else
        p->dwHFE_StartNumber = n;
}
// 4 bytes for the copy-protect stamp's flag, 1 byte for the header/footer's.
void SetDigit(LPCPROPSHEETPAGEW pSheet, POEMDEV p, INT n) {
    if (CopyProtectTarget(pSheet))
        p->bDigit = n;
    else
        p->bHFE_Digit = static_cast<BYTE>(n);
}

// The edit's digits as a number (none: 0), the text first cut at its first non-digit.
LONG ReadEdit(HWND hDlg) {
    WCHAR szText[64] = {};
    GetDlgItemTextW(hDlg, kEdit, szText, 64);
    DlgFilterNumberText(hDlg, kEdit, szText, FALSE, FALSE);
    // The filter works on the control, so the text is fetched again to parse what the edit holds
    // after the cut.
    GetDlgItemTextW(hDlg, kEdit, szText, 64);
    LONG n = 0;
    for (const WCHAR* c = szText; *c >= u'0' && *c <= u'9'; c++) {
        // The last value that may still be multiplied is 99999999, which gives at most 999999999
        // and fits a LONG. The result then stays above kMax, so the callers reject it.
        if (n > kMax)
            break; // already out of range; stop before it overflows
        n = n * 10 + (*c - u'0');
    }
    return n;
}

// The preview is built from the stored settings, not from the edit: while the edit is empty or
// holds 0, it keeps showing the last valid number. Number 42 shows as 00000042 in the fixed form
// and as 42 otherwise.
void UpdatePreview(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    WCHAR szText[STAMP_SHARENUMBER_CHARS] = {};
    Cp_FormatShareNumber(Digit(pSheet, p), szText, STAMP_SHARENUMBER_CHARS, Number(pSheet, p));
    SetDlgItemTextW(hDlg, kPreview, szText);
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

void ShowAll(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    DlgSetUpDownPos32(hDlg, kSpin, Number(pSheet, p));
    // Setting the text raises EN_CHANGE, so OnEditChange runs within this call and stores the same
    // number again if it is in range.
    SetDlgItemInt(hDlg, kEdit, static_cast<UINT>(Number(pSheet, p)), FALSE);
    const bool bFixed = Digit(pSheet, p) == 0;
    DlgSetCheck(hDlg, kFixed, bFixed ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hDlg, kNeeded, bFixed ? BST_UNCHECKED : BST_CHECKED);
    UpdatePreview(hDlg);
}

void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, nullptr, lParam);
    CreateToolWnd(hDlg);
    // The backup has to be taken before ShowAll, whose write to the edit can already reach the
    // code that stores numbers.
    if (const OEMDEV* p = UiGetPrivDevmode(pSheet))
        memcpy(s_abBackup, p, OEMDEV_SIZE);
    // Eight characters are the length of kMax.
    DlgLimitText(hDlg, kEdit, 8);
    DlgSetUpDownBase(hDlg, kSpin, 10);
    DlgSetUpDownRange32(hDlg, kSpin, kMax, kMin);
    ShowAll(hDlg);
}

void OnEditChange(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!pSheet || !p)
        return;
    const LONG n = ReadEdit(hDlg);
    // An invalid number is passed over without a message, since the user may be halfway through
    // typing; OnOk is the place that reports it.
    if (n >= kMin && n <= kMax)
        SetNumber(pSheet, p, n);
    UpdatePreview(hDlg);
}

void OnDigit(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    // Only the fixed button is asked; if it is not checked, the needed-digits form is stored.
    SetDigit(Stamp_DlgSheet(hDlg), p, DlgGetCheck(hDlg, kFixed) == BST_CHECKED ? 0 : 1);
    UpdatePreview(hDlg);
}

INT_PTR OnOk(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    const LONG n = ReadEdit(hDlg);
    // On a bad number the dialog stays open and OK writes nothing. Valid numbers stored while
    // typing remain in the settings until Cancel restores the backup.
    if (n < kMin || n > kMax) {
        // The message names the range the number is checked against.
        Stamp_RangeMessage(hDlg, 544, kMin, kMax, kEdit);
        return TRUE;
    }
    if (p) {
        SetNumber(pSheet, p, n);
        SetDigit(pSheet, p, DlgGetCheck(hDlg, kFixed) == BST_CHECKED ? 0 : 1);
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    // The defaults are built in a separate record, because only the number and digit form of the
    // current target are taken over; the other target and all other settings keep their values.
    auto pDefault = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    SetNumber(pSheet, p, Number(pSheet, pDefault.get()));
    SetDigit(pSheet, p, Digit(pSheet, pDefault.get()));
    ShowAll(hDlg);
}

// Passing s_abBackup selects the frame's own Cancel path, which copies the whole record back
// instead of restoring the sheet's backup.
const STAMPDLGFRAME kFrame = {kHelp, 5940, OnInit, OnOk, s_abBackup, OnDefault};

} // namespace

// The sheet pointer travels as the dialog's lParam and arrives in OnInit with WM_INITDIALOG.
INT_PTR DlgBox_DistributionNumEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Cp_ShareNumberDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The hook sees each message first, then the shared frame; only what both leave reaches the switch
// below.
INT_PTR CALLBACK Cp_ShareNumberDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_COMMAND:
        // The whole wParam is compared, so the bare button ids match only notification code 0,
        // which is BN_CLICKED.
        switch (wParam) {
        case kFixed:
        case kNeeded:
            OnDigit(hDlg);
            return TRUE;
        case MAKEWPARAM(kEdit, EN_CHANGE):
            OnEditChange(hDlg);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
