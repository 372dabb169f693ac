// The Layout page's Booklet, Image Shift, Print Position and tab image shift dialogs.
#include "layoutdlgs.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <sheetmodel.h>
#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uicliptest.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "basicpage.h"
#include "layoutpage.h"
#include "pagepattern.h"

// ---- The image shift arithmetic ------------------------------------------------------------------------

namespace {

// Callers multiply in 64 bits, so a product such as INT_MAX * 254 is still exact when it arrives
// here; anything outside 32 bits then becomes the nearest INT limit instead of wrapping to the
// other sign. The low limit is spelled -0x7FFFFFFF - 1 because 0x80000000 is not a signed 32-bit
// literal.
INT Sat32(long long v) {
    return v > 0x7FFFFFFFLL    ? 0x7FFFFFFF
           : v < -0x80000000LL ? static_cast<INT>(-0x7FFFFFFF - 1)
                               : static_cast<INT>(v);
}

// The shift fields of the devmode are SHORTs, so a value goes through here before it is stored:
// 40000 becomes 32767, where a plain cast would turn it negative.
SHORT Sat16(INT v) {
    return static_cast<SHORT>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// The lower limit is tested first, so with nMin above nMax a value below nMin still gives nMin.
// Callers are expected to pass ordered limits.
INT Clamp(INT v, INT nMin, INT nMax) {
    return v < nMin ? nMin : v > nMax ? nMax : v;
}

} // namespace

// Turns limits in tenths of a millimetre into hundredths of an inch (x * 100 / 254). The inch
// limits are rounded inwards so that they do not reach past the millimetre ones: 500 gives 50000 /
// 254 = 196, not 197. ImgShiftStore, the range display and the warning all take their limits from
// here, so they agree.
IMGSHIFTRANGE Layout_ImgShiftRange(INT nMin, INT nMax) {
    IMGSHIFTRANGE r = {nMin, nMax, 0, 0};
    const long long lo = nMin, hi = nMax;
    // A range symmetric about zero is converted once and mirrored, so both sides get the same
    // magnitude: -500 to 500 gives -196 to 196. Converting the two ends separately could make them
    // differ by one.
    if (lo == -hi || lo == hi) {
        const long long m = hi < 0 ? -hi : hi;
        r.nInMax = Sat32(m * 100 / 254);
        r.nInMin = -r.nInMax;
    } else {
        // Adding 253 before the division rounds a positive lower limit up: 10 gives 1253 / 254 =
        // 4, as 3.94 would lie below the limit. The upper limit is simply truncated. A lower limit
        // of 0 stays 0, because 253 / 254 is 0.
        r.nInMin = Sat32((lo * 100 + 253) / 254);
        r.nInMax = Sat32(hi * 100 / 254);
    }
    return r;
}

// Tenths of a millimetre to hundredths of an inch, rounded to the nearest by adding half of 254.
// The result is clamped because rounding can step over the inward-rounded limit: 500 gives 50127 /
// 254 = 197, which a range ending at 196 brings back to 196.
INT Layout_ShiftMmToInch(INT nMm10, const IMGSHIFTRANGE& range) {
    const long long x = nMm10;
    // An inch range without any width gives nothing to clamp to, so the converted value is
    // returned as it is.
    if (range.nInMin >= range.nInMax)
        return Sat32((x * 100 + 127) / 254);
    // Division truncates towards zero, so a negative value is converted as its magnitude and
    // negated afterwards. A shift and its opposite thus get the same size: 254 gives 100 and -254
    // gives -100.
    const long long y = x >= 0 ? (x * 100 + 127) / 254 : -((-x * 100 + 127) / 254);
    return Clamp(Sat32(y), range.nInMin, range.nInMax);
}

// Hundredths of an inch to tenths of a millimetre, rounded to the nearest on the magnitude. The
// way there and back is not exact: 500 becomes 196 inch units, and 196 comes back as 49834 / 100 =
// 498. For this reason both units are stored, and the code avoids deriving a stored pair again
// during a unit switch.
INT Layout_ShiftInchToMm(INT nIn100) {
    const long long y = nIn100;
    return Sat32(y >= 0 ? (y * 254 + 50) / 100 : -((-y * 254 + 50) / 100));
}

// Parses one shift text in the unit byUnit (0 is millimetres) and returns the matching pair in
// both units. *pMm and *pInch are written only when the result is TRUE, so on FALSE the caller
// keeps its old pair. Outside a unit switch an out-of-range value is refused, or moved to the
// limit when bClamp is set: 600 with limits of -500 to 500 gives 500 and 196.
BOOL Layout_ImgShiftStoreText(LPCWSTR pszText, BYTE byUnit, IMGSHIFTSWITCH eSwitch,
                              const IMGSHIFTRANGE& range, BOOL bClamp, SHORT* pMm, SHORT* pInch) {
    if (!pszText || pszText[0] == 0 || !pMm || !pInch)
        return FALSE;
    const bool bMm = byUnit == 0;
    INT nMm = 0, nIn = 0;
    bool bFixed = false;
    // During a unit switch the text is normally ignored (FALSE), because the stored pair is
    // already right and a rounded text would spoil it. Only a text that lies outside the range of
    // the unit being left changes anything: both fields then take the limit of the side it
    // overran, so 600 becomes 500 and 196. bClamp plays no part here.
    if (eSwitch != IMGSHIFT_NO_SWITCH) {
        const INT nLo = bMm ? range.nMmMin : range.nInMin, nHi = bMm ? range.nMmMax : range.nInMax;
        // Limits of 0 and 0 offer no shift to correct to, so the stored pair stays.
        if (nLo == 0 && nHi == 0)
            return FALSE;
        const INT v = bMm ? UiParseTenths(pszText) : UiParseHundredths(pszText);
        // True only while the current unit is the one being left. Once byUnit has become the
        // target unit, the text was written by the dialog itself and must not be stored again.
        const bool bAway = bMm ? eSwitch == IMGSHIFT_TO_INCH : eSwitch == IMGSHIFT_TO_MM;
        if ((v >= nLo && v <= nHi) || !bAway)
            return FALSE;
        const bool bBelow = v < nLo;
        nMm = bBelow ? range.nMmMin : range.nMmMax;
        nIn = bBelow ? range.nInMin : range.nInMax;
        bFixed = true;
    }
    if (bMm) {
        if (!bFixed) {
            nMm = UiParseTenths(pszText);
            // The inch value is worked out before the range check and again after clamping, so
            // that the pair returned belongs together even when the millimetre value was moved to
            // a limit.
            nIn = Layout_ShiftMmToInch(nMm, range);
            if (nMm < range.nMmMin || nMm > range.nMmMax) {
                if (!bClamp)
                    return FALSE;
                nMm = Clamp(nMm, range.nMmMin, range.nMmMax);
                nIn = Layout_ShiftMmToInch(nMm, range);
            }
        }
    } else if (!bFixed) {
        // Here the inch value leads and the millimetres follow from it. An entry of 250 clamped to
        // 196 yields 498 tenths, not the millimetre limit of 500.
        nIn = UiParseHundredths(pszText);
        nMm = Layout_ShiftInchToMm(nIn);
        if (nIn < range.nInMin || nIn > range.nInMax) {
            if (!bClamp)
                return FALSE;
            nIn = Clamp(nIn, range.nInMin, range.nInMax);
            nMm = Layout_ShiftInchToMm(nIn);
        }
    }
    *pMm = Sat16(nMm);
    *pInch = Sat16(nIn);
    return TRUE;
}

namespace {

// The private devmode that the dialogs edit in place, or null without a sheet context. Handlers
// test it before use, since messages can reach a dialog before its context has been kept.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// Replaces the strings common to the property dialogs first and the dialog's own strings second,
// so a control named in both tables ends with the dialog's own text.
void Relabel(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nDialogId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTableById(nDialogId));
}

// Copies the whole devmode to the sheet's backup for CancelDialog. The controls write into the
// live devmode as they change, so Cancel depends on this copy. Whatever an init step altered
// before this call survives a Cancel.
void TakeBackup(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet), pBackup = UiGetDlgBackupDevmode(pSheet);
    if (p && pBackup)
        memcpy(pBackup, p, sizeof(OEMDEV));
}

// Cancel: the settings of the opening come back.
INT_PTR CancelDialog(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet), pBackup = UiGetDlgBackupDevmode(pSheet);
    if (p && pBackup)
        memcpy(p, pBackup, sizeof(OEMDEV));
    EndDialog(hDlg, 2);
    return TRUE;
}

// The printer's default settings into *pDefault; FALSE without them.
bool DefaultDev(LPCPROPSHEETPAGEW pSheet, OEMDEV* pDefault) {
    // The buffer is cleared first, so that no field holds leftover memory whatever the call below
    // fills in. Callers allocate the OEMDEV on the heap.
    memset(pDefault, 0, sizeof(OEMDEV));
    return GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault, UiGetPrinterHandle(pSheet)) !=
           nullptr;
}

// Turns off the listed controls when the document settings may not be changed; otherwise it leaves
// them alone. It belongs after the steps that enable controls, because a later
// DlgEnableVisibleItem with TRUE would open a locked control again. The lists hold the Default
// button 1032 but neither OK nor Cancel.
void DisableLocked(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const INT* pnIds, size_t n) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (size_t i = 0; i < n; i++)
        DlgEnableVisibleItem(hDlg, pnIds[i], FALSE);
}

// ---- Print Position -----------------------------------------------------------------------------------

constexpr INT kPrnPos = PRINTPOSITION_DIALOG_ID;
// The index of a button in this array is its nPrintPosition value, for showing as well as reading,
// so the order must not change.
const INT kPrnPosRadios[] = {1892, 1893, 1894};
const INT kPrnPosLocked[] = {1892, 1893, 1894, 1895, 1032};
// Pairs of control id and help topic, with -1 for a control without a topic and two zeros as the
// end mark. A new control needs its pair before the zeros.
const DWORD kPrnPosHelp[] = {1891, 9310,      1892, 9310,      1893, 9310,      1894, 9310,
                             1895, (DWORD)-1, 1897, (DWORD)-1, 1896, (DWORD)-1, 1015, (DWORD)-1,
                             1016, (DWORD)-1, 1069, (DWORD)-1, 1032, 9510,      0,    0};

// The buttons from nPrintPosition; a value outside 0 to 2 leaves them as they are.
void ShowPrintPosition(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || p->nPrintPosition > 2)
        return;
    for (INT i = 0; i < 3; i++)
        CheckDlgButton(hDlg, kPrnPosRadios[i], i == p->nPrintPosition ? BST_CHECKED : BST_UNCHECKED);
}

// The checked button into nPrintPosition; none checked leaves it.
void ReadPrintPosition(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    for (INT i = 0; p && i < 3; i++)
        if (IsDlgButtonChecked(hDlg, kPrnPosRadios[i]) == BST_CHECKED)
            p->nPrintPosition = static_cast<BYTE>(i);
}

// Draws one of two owner-drawn pictures. Control 1897 has a fixed pair of image and mask; the
// other one follows nPrintPosition, so position 1 takes bitmaps 1020 and 1021. Without a devmode,
// or with a position above 2, no bitmap is chosen and nothing is drawn.
void DrawPrnPosPicture(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    POEMDEV p = Dev(pSheet);
    INT nImage = 0, nMask = 0;
    if (pItem->CtlID == 1897) {
        nImage = 471;
        nMask = 472;
    } else if (p) {
        static const INT kPairs[3][2] = {{469, 470}, {1020, 1021}, {1022, 1023}};
        if (p->nPrintPosition <= 2) {
            nImage = kPairs[p->nPrintPosition][0];
            nMask = kPairs[p->nPrintPosition][1];
        }
    }
    if (nImage == 0)
        return;
    HINSTANCE hImages = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImages, MAKEINTRESOURCEW(nImage));
    HBITMAP hMask = LoadBitmapW(hImages, MAKEINTRESOURCEW(nMask));
    if (hImage && hMask) {
        BITMAP bm = {};
        GetObjectW(hImage, sizeof(bm), &bm);
        if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
            // A monochrome bitmap is drawn to a colour DC in its text and background colours.
            // Black and white make the mask exact for SRCAND: white keeps the background, black
            // clears it. SRCINVERT then puts the image into the cleared area, and where the mask
            // is white the image has to be black to leave the background alone.
            const COLORREF crText = SetTextColor(pItem->hDC, RGB(0, 0, 0));
            const COLORREF crBack = SetBkColor(pItem->hDC, RGB(255, 255, 255));
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0,
                   SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0,
                   SRCINVERT);
            // The old bitmap goes back into the memory DC first, because GDI does not delete a
            // bitmap that is still selected. The colours are restored as well, since the DC
            // belongs to the sender of WM_DRAWITEM.
            SelectObject(hMem, hOld);
            SetBkColor(pItem->hDC, crBack);
            SetTextColor(pItem->hDC, crText);
            DeleteDC(hMem);
        }
    }
    // Each bitmap is released on its own, so one that loaded is freed even when the other failed.
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
    (void)hDlg;
}

// lParam is the sheet context, kept in DWLP_USER before anything else runs. The constraints come
// before the backup and the buttons, so both show the settings as the constraints left them. The
// two pictures are enabled last and are not in the locked list. FALSE tells Windows not to set the
// default focus.
INT_PTR PrnPosInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    Relabel(hDlg, pSheet, kPrnPos);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kPrnPos);
    TakeBackup(pSheet);
    ShowPrintPosition(hDlg, pSheet);
    DisableLocked(hDlg, pSheet, kPrnPosLocked, sizeof(kPrnPosLocked) / sizeof(INT));
    DlgEnableVisibleItem(hDlg, 1896, TRUE);
    DlgEnableVisibleItem(hDlg, 1897, TRUE);
    return FALSE;
}

INT_PTR PrnPosCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE; // a command before the context is kept
    const WORD wId = LOWORD(wParam);
    switch (wId) {
    case 1892:
    case 1893:
    case 1894: {
        // The old position is kept because the new one has to be in the devmode before
        // DoConstraints can judge it. Results 100 and 101 mean that the change was declined, and
        // the old value returns. ShowPrintPosition then sets the buttons again, so they match the
        // devmode either way.
        const BYTE nKept = p->nPrintPosition;
        ReadPrintPosition(hDlg, pSheet);
        const INT nResult = DoConstraints(0, hDlg, nullptr, wId, -1, 0);
        if (nResult == 100 || nResult == 101)
            p->nPrintPosition = nKept;
        DispHintControl(hDlg, pSheet, kPrnPos);
        ShowPrintPosition(hDlg, pSheet);
        DlgInvalidate(hDlg);
        return TRUE;
    }
    case IDOK:
        ReadPrintPosition(hDlg, pSheet);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032: {
        DlgEnsureFocus(hDlg, 1032);
        auto pDefault = std::make_unique<OEMDEV>();
        if (!DefaultDev(pSheet, pDefault.get()))
            return TRUE;
        // Default takes this dialog's own field and leaves the rest of the devmode alone. The
        // constraints run afterwards with control id 0, as at opening, since no single control
        // caused the change.
        p->nPrintPosition = pDefault->nPrintPosition;
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        DispHintControl(hDlg, pSheet, kPrnPos);
        ShowPrintPosition(hDlg, pSheet);
        // The picture follows the buttons here too.
        if (HWND h = GetDlgItem(hDlg, 1896))
            InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 9300);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- TAB image shift ------------------------------------------------------------------------------------

constexpr INT kTab = TABIMAGESHIFT_DIALOG_ID;
const INT kTabLocked[] = {2325, 2326, 1032};
const DWORD kTabHelp[] = {2324,  12440, 2325,      12440, 2326, 12440, 2327,
                          12440, 1069,  (DWORD)-1, 1032,  9510, 0,     0};

// The flag tells the edit's handler that its new text came from the spin. The spin handler sets it
// just before writing the text; the edit's notification clears it and leaves the spin position
// alone. Without sheet work memory it reads as false.
bool SpinFlag(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    return pWork && (SheetWork_Read<DWORD>(pWork, SHEETWORK_FLAGS) & SHEETWORK_FLAG_SPINCHANGE);
}

// Reads the flags word, changes one bit and writes it back, so the other flags of the sheet keep
// their state.
void SetSpinFlag(LPCPROPSHEETPAGEW pSheet, bool bSet) {
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet)) {
        DWORD dw = SheetWork_Read<DWORD>(pWork, SHEETWORK_FLAGS);
        dw = bSet ? (dw | SHEETWORK_FLAG_SPINCHANGE) : (dw & ~SHEETWORK_FLAG_SPINCHANGE);
        SheetWork_Write<DWORD>(pWork, SHEETWORK_FLAGS, dw);
    }
}

// Sets the text limit, the spin range and the range label from the tab shift limits in tenths of a
// millimetre. The typing limit is the longer of the two formatted limits, so that a minus sign has
// room. It must run before TabShowValue, because the spin pulls a position outside its range to
// the nearest limit.
void TabShowRange(HWND hDlg) {
    const INT nMin = UiGetTabImgShiftMin(), nMax = UiGetTabImgShiftMax();
    WCHAR szMin[16], szMax[16];
    UiFormatTenths(nMin, szMin, 16);
    UiFormatTenths(nMax, szMax, 16);
    const INT cch = lstrlenW(szMin) > lstrlenW(szMax) ? lstrlenW(szMin) : lstrlenW(szMax);
    SendDlgItemMessageW(hDlg, 2325, EM_LIMITTEXT, static_cast<WPARAM>(cch), 0);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETRANGE32, static_cast<WPARAM>(nMin), nMax);
    WCHAR szLabel[64] = {};
    if (nMin != 0 || nMax != 0) {
        // The remainder of a negative number is negative in C++, so the digits are taken from
        // magnitudes. Limits of 0 and 127 give "mm[0.0...12.7]"; two zero limits leave the label
        // empty.
        const INT a = nMin < 0 ? -nMin : nMin, b = nMax < 0 ? -nMax : nMax;
        wsprintfW(szLabel, u"mm[%d.%d...%d.%d]", a / 10, a % 10, b / 10, b % 10);
    }
    SetDlgItemTextW(hDlg, 2327, szLabel);
}

void TabShowValue(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    WCHAR sz[16];
    UiFormatTenths(p->nTABWidth_mm, sz, 16);
    // Setting the text sends EN_UPDATE, so TabCommand parses and stores the shown value before
    // this call returns.
    SetDlgItemTextW(hDlg, 2325, sz);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, p->nTABWidth_mm);
}

// The typed width in tenths of a millimetre into nTABWidth_mm; FALSE (nothing stored) for an empty text or
// a value outside the limits.
BOOL TabStore(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    WCHAR sz[65] = {};
    GetDlgItemTextW(hDlg, 2325, sz, 65);
    if (!p || sz[0] == 0)
        return FALSE;
    const INT n = UiParseTenths(sz);
    if (n < UiGetTabImgShiftMin() || n > UiGetTabImgShiftMax())
        return FALSE;
    // The cast to SHORT follows the range test, so only a value within the limits is narrowed.
    p->nTABWidth_mm = static_cast<SHORT>(n);
    return TRUE;
}

// The text cut at its first character that is not a digit, "." or "-"; written back when it was cut.
void FilterNumberText(HWND hDlg, INT nId, LPWSTR psz) {
    INT i = 0;
    while (psz[i] != 0 && ((psz[i] >= u'0' && psz[i] <= u'9') || psz[i] == u'.' || psz[i] == u'-'))
        i++;
    if (psz[i] == 0)
        return;
    psz[i] = 0;
    // Writing the text sends a nested EN_UPDATE, which handles the shortened text before the outer
    // call goes on. The buffer is cut in place as well, so the caller parses the same text that
    // the edit shows. EM_SETSEL then puts the caret back to the end, as setting the text moves it
    // to the start.
    SetDlgItemTextW(hDlg, nId, psz);
    SendDlgItemMessageW(hDlg, nId, EM_SETSEL, static_cast<WPARAM>(i), i);
}

// The order matters: the buddy and the base are set before the range, and the range before the
// value. Controls 2324 to 2327 are enabled after the constraints have run, and DisableLocked comes
// last so that this loop cannot reopen a locked edit or spin.
INT_PTR TabInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    Relabel(hDlg, pSheet, kTab);
    CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    if (HWND hSpin = GetDlgItem(hDlg, 2326)) {
        SendMessageW(hSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, 2325)), 0);
        SendMessageW(hSpin, UDM_SETBASE, 10, 0);
    }
    TabShowRange(hDlg);
    TabShowValue(hDlg, pSheet);
    for (INT nId = 2324; nId <= 2327; nId++)
        DlgEnableVisibleItem(hDlg, nId, TRUE);
    TakeBackup(pSheet);
    DisableLocked(hDlg, pSheet, kTabLocked, sizeof(kTabLocked) / sizeof(INT));
    return FALSE;
}

INT_PTR TabCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case 2325:
        // EN_UPDATE arrives before the edit redraws, so a character that is not allowed is cut
        // before it can be seen. The result of TabStore is ignored here: a half-typed or
        // out-of-range text just leaves the last good width, and OK checks the text again.
        if (wCode == EN_UPDATE) {
            WCHAR sz[65] = {};
            GetDlgItemTextW(hDlg, 2325, sz, 65);
            FilterNumberText(hDlg, 2325, sz);
            const INT n = UiParseTenths(sz);
            if (SpinFlag(pSheet))
                SetSpinFlag(pSheet, false);
            else
                SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, n);
            TabStore(hDlg, pSheet);
            return TRUE;
        }
        return FALSE;
    case IDOK:
        if (TabStore(hDlg, pSheet)) {
            EndDialog(hDlg, 1);
        } else {
            // The limits are held in tenths, so the message gets whole millimetres: 127 is passed
            // as 12. The dialog stays open with the focus in the edit.
            UiMessageBoxMsg(hDlg, 1, 2, 55, MB_ICONWARNING, UiGetTabImgShiftMin() / 10,
                            UiGetTabImgShiftMax() / 10);
            DlgSetFocusItem(hDlg, 2325);
        }
        return TRUE;
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032: {
        DlgEnsureFocus(hDlg, 1032);
        auto pDefault = std::make_unique<OEMDEV>();
        // Without the printer's defaults the width is kept, but the range, text and enable state
        // are still refreshed. The loop and DisableLocked repeat the order of TabInit, because
        // DoConstraints has run again.
        if (DefaultDev(pSheet, pDefault.get()))
            p->nTABWidth_mm = pDefault->nTABWidth_mm;
        TabShowRange(hDlg);
        TabShowValue(hDlg, pSheet);
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        for (INT nId = 2324; nId <= 2327; nId++)
            DlgEnableVisibleItem(hDlg, nId, TRUE);
        DisableLocked(hDlg, pSheet, kTabLocked, sizeof(kTabLocked) / sizeof(INT));
        return TRUE;
    }
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 12430);
        return TRUE;
    default:
        return FALSE;
    }
}

// Works out the new position itself: the current position plus the step, held inside the spin's
// range. At 126 with a step of 5 and an upper limit of 127 the result is 127.
INT_PTR TabSpin(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNotify) {
    INT nLower = 0, nUpper = 0;
    SendDlgItemMessageW(hDlg, 2326, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                        reinterpret_cast<LPARAM>(&nUpper));
    INT nPos = pNotify->iPos + pNotify->iDelta;
    if (nPos > nUpper)
        nPos = nUpper;
    if (nPos < nLower)
        nPos = nLower;
    WCHAR sz[16];
    UiFormatTenths(nPos, sz, 16);
    // Set before the text, because the EN_UPDATE that consumes the flag is sent while
    // SetDlgItemTextW is still running.
    SetSpinFlag(pSheet, true);
    SetDlgItemTextW(hDlg, 2325, sz);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, nPos);
    // A TRUE result for UDN_DELTAPOS stops the control from making the step. The position was
    // already set on the line before, and the step would otherwise be applied twice.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

// ---- Booklet --------------------------------------------------------------------------------------------

constexpr INT kBooklet = BOOKLET_DIALOG_ID;
const INT kBookletLocked[] = {1235, 1586, 1590, 1406, 1032};
const DWORD kBookletHelp[] = {1235, (DWORD)-1, 1608, 2810,      1586, 2810, 1590, 2810,
                              1406, 2820,      1069, (DWORD)-1, 1032, 9510, 0,    0};

// The direction entries of the page's orientation (start-up records, possibly at odd addresses).
const BYTE* BookletEntries(const OEMDEV* p) {
    return reinterpret_cast<const BYTE*>(
        GetStartupOptionList144(p->nOrientation == 1 ? "BookletBinding_Port" : "BookletBinding_Land", 0));
}

// Returns an aligned copy, because a record can start at an odd address and must not be read
// through a typed pointer. The text is ended by force at index 47, so a record that fills its
// whole field still gives a proper string.
OPTLISTITEM EntryAt(const BYTE* pb) {
    OPTLISTITEM row;
    memcpy(&row, pb, sizeof(row));
    row.szText[47] = 0;
    return row;
}

// Fills the list from the records up to the first one with an empty key. The item data is the
// address of the record itself, not a copy, so the record table has to stay in memory as long as
// the list is in use.
void BookletFill(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hList = GetDlgItem(hDlg, 1590);
    if (!p || !hList)
        return;
    SendMessageW(hList, CB_RESETCONTENT, 0, 0);
    for (const BYTE* pb = BookletEntries(p); pb && EntryAt(pb).szKey[0] != 0; pb += sizeof(OPTLISTITEM)) {
        const OPTLISTITEM row = EntryAt(pb);
        const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.szText));
        // CB_ADDSTRING reports failure with a negative number, and such an entry has no item to
        // attach the record to.
        if (i >= 0)
            SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pb));
    }
    // Index -1 sets the height of the closed selection field, index 0 that of the list rows. Both
    // match the 32 that the dialog procedure answers to WM_MEASUREITEM.
    SendMessageW(hList, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
    SendMessageW(hList, CB_SETITEMHEIGHT, 0, 32);
}

// Gives the record behind a list row. CB_ERR is turned into null, since cast to a pointer it would
// look like an address.
const BYTE* BookletItem(HWND hList, LRESULT i) {
    const LRESULT d = SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return d == CB_ERR ? nullptr : reinterpret_cast<const BYTE*>(d);
}

// The entry of nBookletOrder selected; none when the list lacks it.
void BookletShow(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hList = GetDlgItem(hDlg, 1590);
    if (!p || !hList)
        return;
    LRESULT nSel = -1;
    const LRESULT nCount = SendMessageW(hList, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < nCount && nSel < 0; i++)
        if (const BYTE* pb = BookletItem(hList, i); pb && EntryAt(pb).nId == p->nBookletOrder)
            nSel = i;
    // An index of -1 clears the selection, so an order that the list lacks shows as empty.
    // BookletReadOrder then returns FALSE, and OK does not close the dialog until an entry is
    // chosen.
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
    CheckDlgButton(hDlg, 1406, p->bBookletBorder ? BST_CHECKED : BST_UNCHECKED);
}

// The selected entry into nBookletOrder; FALSE (kept) without a selection.
BOOL BookletReadOrder(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    HWND hList = GetDlgItem(hDlg, 1590);
    if (!p || !hList)
        return FALSE;
    const LRESULT nSel = SendMessageW(hList, CB_GETCURSEL, 0, 0);
    const BYTE* pb = nSel >= 0 ? BookletItem(hList, nSel) : nullptr;
    if (!pb)
        return FALSE;
    p->nBookletOrder = static_cast<BYTE>(EntryAt(pb).nId);
    return TRUE;
}

void BookletReadBorder(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        p->bBookletBorder = IsDlgButtonChecked(hDlg, 1406) == BST_CHECKED ? 1 : 0;
}

void RepaintSummary(HWND hDlg) {
    if (HWND h = GetDlgItem(hDlg, 1235))
        InvalidateRect(h, nullptr, FALSE);
}

// The summary picture: the paper preview of the page view, the printer picture toggled off meanwhile.
void PaintSummary(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nPageId, const DRAWITEMSTRUCT* pItem) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    const INT nToggle = pWork ? SheetWork_GetInt(pWork, SHEETWORK_VIEW_TOGGLE) : 0;
    // The toggle is shared through the sheet's work memory, so it is put back right after
    // painting. An early return added between the two writes would leave the printer picture off
    // for the page as well.
    if (pWork)
        SheetWork_SetInt(pWork, SHEETWORK_VIEW_TOGGLE, 0);
    View_PaintPreview(nPageId, hDlg, pItem->hDC, &pItem->rcItem, pSheet, 0);
    if (pWork)
        SheetWork_SetInt(pWork, SHEETWORK_VIEW_TOGGLE, nToggle);
}

void BookletDrawItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    // Windows sends item -1 when the list is empty or has no selection; there is no record to read
    // then, so only the focus is drawn.
    if (pItem->itemID == static_cast<UINT>(-1)) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        const BYTE* pb = BookletItem(GetDlgItem(hDlg, 1590), pItem->itemID);
        // A row without a record is drawn with an empty text instead of reading through null. All
        // entries use picture row 0.
        const OPTLISTITEM row = pb ? EntryAt(pb) : OPTLISTITEM{};
        DlgDrawItemBitmapText(pItem, 6050, 6051, 0, row.szText);
    }
    if (pItem->itemAction & ODA_FOCUS)
        DlgDrawItemFocus(pItem, 0);
}

// The list is filled before anything can be selected in it, and FixBookletOrderCtx runs before
// BookletShow so that the adjusted order is the one selected. The backup is taken after that, so
// Cancel returns to the adjusted order.
INT_PTR BookletInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    Relabel(hDlg, pSheet, kBooklet);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    BookletFill(hDlg, pSheet);
    FixBookletOrderCtx(pSheet);
    BookletShow(hDlg, pSheet);
    TakeBackup(pSheet);
    DisableLocked(hDlg, pSheet, kBookletLocked, sizeof(kBookletLocked) / sizeof(INT));
    return FALSE;
}

// Puts the selected order into the devmode, adjusts it and lets the constraints judge it. If they
// decline (100 or 101), the kept order and its list entry come back. Without a selection nothing
// is touched. The caller has already checked that the devmode exists.
void BookletOrderChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nKept = p->nBookletOrder;
    if (!BookletReadOrder(hDlg, pSheet))
        return;
    FixBookletOrderCtx(pSheet);
    const INT nResult = DoConstraints(0, hDlg, nullptr, 1590, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->nBookletOrder = nKept;
        BookletShow(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, kBooklet);
    // The adjustment runs a second time only when the order really ended up different, because
    // DoConstraints has run since the first one. A declined change skips it.
    if (p->nBookletOrder != nKept)
        FixBookletOrderCtx(pSheet);
    DlgInvalidate(hDlg);
}

// Follows the same pattern as the order: store, ask the constraints, put the old value back if
// declined. BookletShow then resets the check box, which Windows had already changed at the click.
void BookletBorderClicked(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nKept = p->bBookletBorder;
    BookletReadBorder(hDlg, pSheet);
    const INT nResult = DoConstraints(0, hDlg, nullptr, 1406, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->bBookletBorder = nKept;
        BookletShow(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, kBooklet);
    DlgInvalidate(hDlg);
}

INT_PTR BookletDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hDlg, 1032);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!DefaultDev(pSheet, pDefault.get()))
        return TRUE;
    // FixBookletOrderCtx runs only when the default really changes the order. The border needs no
    // adjustment and is copied straight over.
    if (p->nBookletOrder != pDefault->nBookletOrder) {
        p->nBookletOrder = pDefault->nBookletOrder;
        FixBookletOrderCtx(pSheet);
    }
    p->bBookletBorder = pDefault->bBookletBorder;
    BookletShow(hDlg, pSheet);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kBooklet);
    RepaintSummary(hDlg);
    return TRUE;
}

// Help: the label clipping self-test when a tester switched it on, else the dialog's topic.
INT_PTR BookletHelpButton(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet))) {
        ClipTest_Banner(u"Combination Details Dialog", TRUE);
        ClipTest_CheckCtrl(hDlg, 1586, CLIPTEST_STATIC, 0, dwMode);
        ClipTest_CheckCombo(hDlg, 1590, u"BookletBinding Combo", LOWORD(GetDialogBaseUnits()) + 32, dwMode);
        ClipTest_CheckCtrl(hDlg, 1406, CLIPTEST_CHECKBOX, 0, dwMode);
        for (INT nId : {1, 2, 1032, 9})
            ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_BUTTON, 0, dwMode);
        ClipTest_Banner(u"Combination Details Dialog", FALSE);
        return TRUE;
    }
    UiShowHelp(hDlg, HELP_CONTEXT, 2800);
    return TRUE;
}

INT_PTR BookletCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!Dev(pSheet))
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case 1590:
        // CBN_SELENDOK comes when the user accepts an entry, so browsing the open list and leaving
        // it with Esc does not start a constraint check.
        if (wCode != CBN_SELENDOK)
            return FALSE;
        BookletOrderChanged(hDlg, pSheet);
        return TRUE;
    case 1406:
        if (wCode != BN_CLICKED)
            return FALSE;
        BookletBorderClicked(hDlg, pSheet);
        return TRUE;
    case IDOK:
        // The border is stored even when no order is selected. In that case the dialog stays open
        // with the focus on the list, and Cancel can still restore the backup.
        BookletReadBorder(hDlg, pSheet);
        if (!BookletReadOrder(hDlg, pSheet)) {
            DlgSetFocusItem(hDlg, 1590);
            return TRUE;
        }
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032:
        return BookletDefault(hDlg, pSheet);
    case 9:
        return BookletHelpButton(hDlg, pSheet);
    default:
        return FALSE;
    }
}

// ---- Image Shift ----------------------------------------------------------------------------------------

constexpr INT kImgShift = IMAGESHIFT_DIALOG_ID;
const INT kImgShiftLocked[] = {1262, 1257, 1258, 1259, 1260, 1261, 1269, 1256, 1270, 1263, 1264,
                               1265, 1266, 1267, 1268, 1363, 1649, 1386, 1409, 1240, 1241, 1032};
// The controls of the two back shifts with their group box 1263. ImgShiftEnableBack turns them off
// for one-sided printing.
const INT kImgShiftBack[] = {1263, 1264, 1265, 1266, 1267, 1268, 1363, 1649, 1386};
const DWORD kImgShiftHelp[] = {
    1262, 2400, 1257, 2410, 1258, 2410, 1259, 2410, 1260, 2410, 1261, 2420,      1269, 2420, 1256, 2420, 1270,
    2420, 1425, 2430, 1263, 2430, 1264, 2440, 1265, 2440, 1266, 2440, 1267,      2440, 1268, 2450, 1363, 2450,
    1649, 2450, 1386, 2450, 1409, 2460, 1240, 2460, 1241, 2460, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// One of the four shifts: its controls, its two fields and its limits.
struct ShiftDef {
    INT nEdit, nSpin, nUnitLabel;
    SHORT OEMDEV::*pMm;
    SHORT OEMDEV::*pInch;
    bool bBack;
    INT (*pfnMin)(void);
    INT (*pfnMax)(void);
};
// The table drives the loops of this dialog, and its order decides which bad shift ImgShiftOk
// reports first. pMm holds tenths of a millimetre, pInch hundredths of an inch. The limits are
// functions, so they are asked for at each use instead of being fixed at start-up.
const ShiftDef kShifts[4] = {
    {1258, 1259, 1260, &OEMDEV::nFrontImgShiftX, &OEMDEV::nFrontImgShiftX_Inch, false, UiGetImgShiftFrontHMin,
     UiGetImgShiftFrontHMax},
    {1269, 1256, 1270, &OEMDEV::nFrontImgShiftY, &OEMDEV::nFrontImgShiftY_Inch, false, UiGetImgShiftFrontVMin,
     UiGetImgShiftFrontVMax},
    {1265, 1266, 1267, &OEMDEV::nBackImgShiftX, &OEMDEV::nBackImgShiftX_Inch, true, UiGetImgShiftBackHMin,
     UiGetImgShiftBackHMax},
    {1363, 1649, 1386, &OEMDEV::nBackImgShiftY, &OEMDEV::nBackImgShiftY_Inch, true, UiGetImgShiftBackVMin,
     UiGetImgShiftBackVMax},
};

// The unit switch under way (the dialog is modal: one at a time).
IMGSHIFTSWITCH s_eSwitch = IMGSHIFT_NO_SWITCH;

IMGSHIFTRANGE ShiftRange(const ShiftDef& d) {
    return Layout_ImgShiftRange(d.pfnMin(), d.pfnMax());
}

// 1 is DMDUP_SIMPLEX of the Windows DEVMODE. The back shifts are then neither read, checked nor
// shown, and their stored values stay as they are.
bool OneSided(const OEMDEV* p) {
    return p->nDuplex == 1;
}

// The shift's text into its two fields; the back shifts of one-sided printing succeed at once.
BOOL ImgShiftStore(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const ShiftDef& d, BOOL bClamp) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    if (d.bBack && OneSided(p))
        return TRUE;
    WCHAR sz[65] = {};
    GetDlgItemTextW(hDlg, d.nEdit, sz, 65);
    SHORT nMm = 0, nInch = 0;
    if (!Layout_ImgShiftStoreText(sz, p->byImageShiftUnit, s_eSwitch, ShiftRange(d), bClamp, &nMm, &nInch))
        return FALSE;
    p->*d.pMm = nMm;
    p->*d.pInch = nInch;
    return TRUE;
}

// Called during a unit switch, with s_eSwitch set. In that state Layout_ImgShiftStoreText changes
// a pair only if its text overran the range of the unit being left. The single results are
// ignored, because FALSE just means that the stored pair stands.
void ImgShiftStoreAll(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    for (const ShiftDef& d : kShifts)
        ImgShiftStore(hDlg, pSheet, d, TRUE);
}

void FormatShift(INT nValue, bool bInch, LPWSTR psz, INT cch) {
    if (bInch)
        UiFormatHundredths(nValue, psz, cch);
    else
        UiFormatTenths(nValue, psz, cch);
}

void ImgShiftShowValues(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const bool bInch = p->byImageShiftUnit != 0;
    for (const ShiftDef& d : kShifts) {
        if (d.bBack && OneSided(p))
            continue;
        const INT n = bInch ? p->*d.pInch : p->*d.pMm;
        WCHAR sz[16];
        FormatShift(n, bInch, sz, 16);
        // Setting the text sends EN_CHANGE, which runs ImgShiftEdited and stores the shown value
        // again. Outside a unit switch this derives the other unit anew: a shown 196 hundredths of
        // an inch stores 498 tenths even if 500 stood there. The button of the unit must therefore
        // be set before this method runs.
        SetDlgItemTextW(hDlg, d.nEdit, sz);
        SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETPOS32, 0, n);
    }
}

// A group box's caption cut after its first "[" and followed by the range; one without "[" is kept.
void ImgShiftCaption(HWND hDlg, INT nId, INT nMin, INT nMax, bool bInch) {
    WCHAR sz[160] = {};
    // Only 128 of the 160 characters are read, which leaves room for the range text after a long
    // caption.
    GetDlgItemTextW(hDlg, nId, sz, 128);
    INT i = 0;
    while (sz[i] != 0 && sz[i] != u'[')
        i++;
    if (sz[i] == 0)
        return;
    const INT nScale = bInch ? 100 : 10;
    // Sign and digits are passed separately because dividing loses the sign of a small negative
    // limit: -50 hundredths of an inch is 0 when divided by 100, yet must read "-0.50". Zero and
    // positive limits get a "+".
    const INT aMin = nMin < 0 ? -nMin : nMin, aMax = nMax < 0 ? -nMax : nMax;
    const UIFMTARG args[6] = {
        {UIFMT_TEXT, 0, nMin < 0 ? u"-" : u"+"}, {UIFMT_NUMBER, aMin / nScale, nullptr},
        {UIFMT_NUMBER, aMin % nScale, nullptr},  {UIFMT_TEXT, 0, nMax < 0 ? u"-" : u"+"},
        {UIFMT_NUMBER, aMax / nScale, nullptr},  {UIFMT_NUMBER, aMax % nScale, nullptr},
    };
    // Writes behind the "[" and keeps the bracket, so the next call finds the same place and
    // replaces the old range. Limits of -500 and 500 in millimetres give "-50.0...+50.0mm]".
    UiFormatText(sz + i + 1, 160 - i - 1, bInch ? u"%s%d.%02d...%s%d.%02dinch]" : u"%s%d.%d...%s%d.%dmm]",
                 args, 6);
    SetDlgItemTextW(hDlg, nId, sz);
}

// Gives each edit, spin and unit label the limits of the current unit. It runs before
// ImgShiftShowValues, because a position set while the old range still holds would be cut to that
// range: 254 tenths would not fit a spin still limited to 196.
void ImgShiftShowRanges(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    const bool bInch = p->byImageShiftUnit != 0;
    for (const ShiftDef& d : kShifts) {
        const IMGSHIFTRANGE r = ShiftRange(d);
        const INT nMin = bInch ? r.nInMin : r.nMmMin, nMax = bInch ? r.nInMax : r.nMmMax;
        WCHAR szMin[16], szMax[16];
        FormatShift(nMin, bInch, szMin, 16);
        FormatShift(nMax, bInch, szMax, 16);
        const INT cch = lstrlenW(szMin) > lstrlenW(szMax) ? lstrlenW(szMin) : lstrlenW(szMax);
        SendDlgItemMessageW(hDlg, d.nEdit, EM_LIMITTEXT, static_cast<WPARAM>(cch), 0);
        SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETRANGE32, static_cast<WPARAM>(nMin), nMax);
        SetDlgItemTextW(hDlg, d.nUnitLabel, bInch ? u"inch" : u"mm");
        // A group box has one caption for two shifts, and it shows the limits of the horizontal
        // one: 1262 for the front and 1263 for the back.
        if (d.nEdit == 1258)
            ImgShiftCaption(hDlg, 1262, nMin, nMax, bInch);
        else if (d.nEdit == 1265)
            ImgShiftCaption(hDlg, 1263, nMin, nMax, bInch);
    }
}

void ImgShiftShowUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        CheckRadioButton(hDlg, 1240, 1241, p->byImageShiftUnit != 0 ? 1241 : 1240);
}

// The buttons are the source here. Millimetres apply only when 1240 is checked; any other state
// counts as inches.
void ImgShiftReadUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        p->byImageShiftUnit = IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED ? 0 : 1;
}

// The range warning of a shift: message 2, two line feeds and message 42 (mm) or 43 (inch) filled with the
// range, in a buffer that holds both messages whole.
void ImgShiftWarn(HWND hDlg, const ShiftDef& d, bool bInch) {
    // Room for two messages of 350 characters, the two line feeds and some spare. A first message
    // of 349 characters puts the second at offset 351 and leaves 353 characters for it.
    constexpr INT kMsgChars = 350, kTextChars = 2 * kMsgChars + 4;
    auto pszText = std::make_unique<WCHAR[]>(kTextChars);
    auto pszFormat = std::make_unique<WCHAR[]>(kMsgChars);
    WCHAR szCaption[kMsgChars] = {};
    UiGetMessageText(1, szCaption, kMsgChars);
    UiGetMessageText(2, pszText.get(), kMsgChars);
    INT n = lstrlenW(pszText.get());
    pszText[n++] = u'\n';
    pszText[n++] = u'\n';
    UiGetMessageText(bInch ? 43 : 42, pszFormat.get(), kMsgChars);
    const IMGSHIFTRANGE r = ShiftRange(d);
    if (bInch) {
        // The whole part carries the sign and the remainder is made positive: -196 gives -1 and
        // 96. In millimetres the message takes whole numbers only, so -500 is passed as -50.
        const UIFMTARG args[4] = {{UIFMT_NUMBER, r.nInMin / 100, nullptr},
                                  {UIFMT_NUMBER, (r.nInMin < 0 ? -r.nInMin : r.nInMin) % 100, nullptr},
                                  {UIFMT_NUMBER, r.nInMax / 100, nullptr},
                                  {UIFMT_NUMBER, r.nInMax % 100, nullptr}};
        UiFormatText(pszText.get() + n, kTextChars - n, pszFormat.get(), args, 4);
    } else {
        const UIFMTARG args[2] = {{UIFMT_NUMBER, r.nMmMin / 10, nullptr},
                                  {UIFMT_NUMBER, r.nMmMax / 10, nullptr}};
        UiFormatText(pszText.get() + n, kTextChars - n, pszFormat.get(), args, 2);
    }
    MessageBoxW(hDlg, pszText.get(), szCaption, MB_OK | MB_ICONWARNING);
}

// Only ever turns controls off, so it must follow the steps of ImgShiftInit that may enable them.
void ImgShiftEnableBack(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && OneSided(p))
        for (INT nId : kImgShiftBack)
            DlgEnableVisibleItem(hDlg, nId, FALSE);
}

INT_PTR ImgShiftInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    s_eSwitch = IMGSHIFT_NO_SWITCH;
    Relabel(hDlg, pSheet, kImgShift);
    CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kImgShift);
    // The backup is taken before the values are shown, because showing them stores them again
    // through EN_CHANGE and can alter the other unit by rounding. Cancel thus brings back the
    // pairs as they were.
    TakeBackup(pSheet);
    // A flag left set from an earlier dialog would make the first text skip the update of its
    // spin.
    SetSpinFlag(pSheet, false);
    for (const ShiftDef& d : kShifts)
        SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETBASE, 10, 0);
    ImgShiftEnableBack(hDlg, pSheet);
    ImgShiftShowRanges(hDlg, pSheet);
    // The unit button is set before the texts, since ImgShiftEdited looks at the button to decide
    // how to parse them.
    ImgShiftShowUnit(hDlg, pSheet);
    ImgShiftShowValues(hDlg, pSheet);
    DisableLocked(hDlg, pSheet, kImgShiftLocked, sizeof(kImgShiftLocked) / sizeof(INT));
    return FALSE;
}

void ImgShiftSwitchUnit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WORD wId) {
    POEMDEV p = Dev(pSheet);
    s_eSwitch = wId == 1240 ? IMGSHIFT_TO_MM : IMGSHIFT_TO_INCH;
    // This pass has to come before ImgShiftReadUnit, because the texts are still in the old unit
    // and byImageShiftUnit must match them.
    ImgShiftStoreAll(hDlg, pSheet);
    const BYTE nOld = p->byImageShiftUnit;
    ImgShiftReadUnit(hDlg, pSheet);
    const INT nResult = DoConstraints(0, hDlg, nullptr, wId, -1, 0);
    if (nResult == 100 || nResult == 101) {
        // If the constraints decline, the old unit returns and the button with it, before ranges
        // and values are shown. Otherwise the texts would be parsed in the wrong unit.
        p->byImageShiftUnit = nOld;
        ImgShiftShowUnit(hDlg, pSheet);
    }
    DispHintControl(hDlg, pSheet, kImgShift);
    ImgShiftShowRanges(hDlg, pSheet);
    ImgShiftShowValues(hDlg, pSheet);
    ImgShiftStoreAll(hDlg, pSheet);
    ImgShiftShowValues(hDlg, pSheet);
    // Cleared last. While it is set, the EN_CHANGE messages caused by showing the values leave the
    // stored pairs alone; cleared earlier, they would replace 500 with the 498 derived from 196.
    s_eSwitch = IMGSHIFT_NO_SWITCH;
}

// A typed or shown text: filtered, the spin follows unless the spin wrote it, stored when inside the range.
void ImgShiftEdited(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const ShiftDef& d) {
    WCHAR sz[65] = {};
    GetDlgItemTextW(hDlg, d.nEdit, sz, 65);
    DlgFilterNumberText(hDlg, d.nEdit, sz, TRUE, TRUE);
    const INT n = IsDlgButtonChecked(hDlg, 1240) == BST_CHECKED ? UiParseTenths(sz) : UiParseHundredths(sz);
    if (SpinFlag(pSheet))
        SetSpinFlag(pSheet, false);
    else
        SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETPOS32, 0, n);
    // Stored without clamping, so a half-typed number beyond the range is not rewritten under the
    // user's hands; the last valid pair stays until the text is valid again.
    ImgShiftStore(hDlg, pSheet, d, FALSE);
}

// Checks the shifts in table order and stops at the first that is empty or out of range, with a
// warning and the focus on its edit. Shifts before it are stored already, which Cancel undoes from
// the backup. Back shifts pass unchecked when printing is one-sided.
INT_PTR ImgShiftOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    ImgShiftReadUnit(hDlg, pSheet);
    const bool bInch = Dev(pSheet)->byImageShiftUnit != 0;
    for (const ShiftDef& d : kShifts) {
        if (!ImgShiftStore(hDlg, pSheet, d, FALSE)) {
            ImgShiftWarn(hDlg, d, bInch);
            DlgSetFocusItem(hDlg, d.nEdit);
            return TRUE;
        }
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

INT_PTR ImgShiftDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hDlg, 1032);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!DefaultDev(pSheet, pDefault.get()))
        return TRUE;
    p->byImageShiftUnit = pDefault->byImageShiftUnit;
    for (const ShiftDef& d : kShifts) {
        p->*d.pMm = pDefault.get()->*d.pMm;
        // The inch value is derived from the default millimetres instead of being copied from the
        // default devmode, so the two fields of a shift describe the same distance.
        p->*d.pInch = Sat16(UiMm10ToIn100(p->*d.pMm));
    }
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kImgShift);
    ImgShiftShowUnit(hDlg, pSheet);
    ImgShiftShowRanges(hDlg, pSheet);
    ImgShiftShowValues(hDlg, pSheet);
    return TRUE;
}

INT_PTR ImgShiftCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    // The edits are matched through the table before the switch. Their other notifications return
    // FALSE, and only EN_CHANGE parses the text.
    for (const ShiftDef& d : kShifts) {
        if (wId == d.nEdit) {
            if (wCode != EN_CHANGE)
                return FALSE;
            ImgShiftEdited(hDlg, pSheet, d);
            return TRUE;
        }
    }
    switch (wId) {
    case 1240:
    case 1241:
        if (wCode != BN_CLICKED)
            return FALSE;
        ImgShiftSwitchUnit(hDlg, pSheet, wId);
        return TRUE;
    case IDOK:
        return ImgShiftOk(hDlg, pSheet);
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032:
        return ImgShiftDefault(hDlg, pSheet);
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 2390);
        return TRUE;
    default:
        return FALSE;
    }
}

// An arrow of a spin: the new position clamped into its range, formatted in the checked unit and written to
// its edit with the spin-change flag set.
INT_PTR ImgShiftSpin(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNotify) {
    for (const ShiftDef& d : kShifts) {
        if (pNotify->hdr.idFrom != static_cast<UINT_PTR>(d.nSpin))
            continue;
        INT nLower = 0, nUpper = 0;
        SendDlgItemMessageW(hDlg, d.nSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                            reinterpret_cast<LPARAM>(&nUpper));
        // The sum is made in 64 bits, so a large step cannot overflow before it is clamped to the
        // spin's range.
        const INT nPos =
            Clamp(Sat32(static_cast<long long>(pNotify->iPos) + pNotify->iDelta), nLower, nUpper);
        WCHAR sz[16];
        FormatShift(nPos, IsDlgButtonChecked(hDlg, 1240) != BST_CHECKED, sz, 16);
        SetSpinFlag(pSheet, true);
        SetDlgItemTextW(hDlg, d.nEdit, sz);
        // FALSE lets the control make the step itself, unlike TabSpin, which sets the position on
        // its own. The flag set above keeps ImgShiftEdited from moving the spin before that
        // happens.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
        return TRUE;
    }
    return 0;
}

} // namespace

INT_PTR CALLBACK Layout_BookletDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hooks see each message first, and when they take one their answer is returned unchanged.
    // At WM_INITDIALOG the sheet context is not yet kept in the window, so it is taken from lParam
    // by the init method and not looked up here.
    if (Page_RunDialogHooks(kBooklet, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return BookletInit(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        switch (pItem->CtlID) {
        case 1235:
            PaintSummary(hDlg, pSheet, 101, pItem);
            return TRUE;
        case 1590:
            BookletDrawItem(hDlg, pItem);
            return TRUE;
        case 1608:
            ReqDrawStopInfoIcon(hDlg, 1608, pItem, UiGetStopIconTable());
            return TRUE;
        default:
            return FALSE;
        }
    }
    // Windows can ask for the height of an owner-drawn list before WM_INITDIALOG, so this branch
    // relies on nothing but the message itself.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pMeasure || pMeasure->CtlID != 1590)
            return FALSE;
        pMeasure->itemHeight = 32;
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kBookletHelp);
    case WM_COMMAND:
        return BookletCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

INT_PTR CALLBACK Layout_ImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kImgShift, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return ImgShiftInit(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem || pItem->CtlID != 1425)
            return FALSE;
        ReqDrawStopInfoIcon(hDlg, 1425, pItem, UiGetStopIconTable());
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // UDN_DELTAPOS comes before the spin moves, which gives the handler the chance to write
        // the text and decide about the step.
        if (pHdr && pHdr->code == static_cast<UINT>(UDN_DELTAPOS))
            return ImgShiftSpin(hDlg, pSheet, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kImgShiftHelp);
    case WM_COMMAND:
        return ImgShiftCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

INT_PTR CALLBACK Layout_PrintPositionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kPrnPos, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return PrnPosInit(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        switch (pItem->CtlID) {
        case 1015:
            HintDrawHintIcon(hDlg, pItem);
            return TRUE;
        case 1891:
            ReqDrawStopInfoIcon(hDlg, 1891, pItem, UiGetStopIconTable());
            return TRUE;
        case 1896:
        case 1897:
            DrawPrnPosPicture(hDlg, pSheet, pItem);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kPrnPosHelp);
    case WM_COMMAND:
        return PrnPosCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

INT_PTR CALLBACK Layout_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kTab, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return TabInit(hDlg, lParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // The control id is tested here because TabSpin works on spin 2326 without looking at the
        // sender.
        if (pHdr && pHdr->idFrom == 2326 && pHdr->code == static_cast<UINT>(UDN_DELTAPOS))
            return TabSpin(hDlg, pSheet, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kTabHelp);
    case WM_COMMAND:
        return TabCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

// ---- Style Setting --------------------------------------------------------------------------------------

namespace {

constexpr INT kStyle = NUPSTYLE_DIALOG_ID;
const INT kStyleLocked[] = {1235, 1022, 1025, 1580, 1404, 1405, 1837, 1578, 1032};
const DWORD kStyleHelp[] = {3294, 2230,      1022, 2230,      1025, 2230, 1580, 2240, 1404,
                            2210, 1405,      2210, 1407,      2220, 1837, 2220, 1578, 2220,
                            1235, (DWORD)-1, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// The values 0, 7, 8 and 9 are treated as posters, the rest as several pages per sheet. The answer
// decides which controls are visible and which fields StyleOk reads.
bool StylePoster(BYTE nNup) {
    return nNup == 0 || nNup == 7 || nNup == 8 || nNup == 9;
}

// The N-up records are byte-packed: their value is copied out.
LONG NupEntryValue(const BYTE* pb) {
    LONG n = 0;
    memcpy(&n, pb + offsetof(NUPITEM, nId), sizeof(n));
    return n;
}

const BYTE* ListData(HWND hDlg, INT nId, LRESULT i) {
    const LRESULT d = SendDlgItemMessageW(hDlg, nId, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return d == CB_ERR ? nullptr : reinterpret_cast<const BYTE*>(d);
}

const BYTE* ListSelected(HWND hDlg, INT nId) {
    const LRESULT i = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
    return i >= 0 ? ListData(hDlg, nId, i) : nullptr;
}

// Only the address of the record is attached to the item, so the record must outlive the list. The
// text may be a temporary, since CB_ADDSTRING is done with the pointer when it returns.
void ListAdd(HWND hDlg, INT nId, LPCWSTR pszText, const void* pData) {
    const LRESULT i = SendDlgItemMessageW(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
    if (i >= 0)
        SendDlgItemMessageW(hDlg, nId, CB_SETITEMDATA, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(pData));
}

// Sets the selection field and then each row by itself, so it must run after the list has been
// filled.
void ListHeights(HWND hDlg, INT nId) {
    SendDlgItemMessageW(hDlg, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 32);
    const LRESULT n = SendDlgItemMessageW(hDlg, nId, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++)
        SendDlgItemMessageW(hDlg, nId, CB_SETITEMHEIGHT, static_cast<WPARAM>(i), 32);
}

// The entry whose value is nValue selected; none when the list lacks it.
void ListSelect(HWND hDlg, INT nId, LONG nValue, bool bNupRecords) {
    LRESULT nSel = -1;
    const LRESULT n = SendDlgItemMessageW(hDlg, nId, CB_GETCOUNT, 0, 0);
    // bNupRecords says which record type lies behind the items. The two types keep their value at
    // different places, so the wrong flag would compare unrelated bytes.
    for (LRESULT i = 0; i < n && nSel < 0; i++)
        if (const BYTE* pb = ListData(hDlg, nId, i))
            if ((bNupRecords ? NupEntryValue(pb) : EntryAt(pb).nId) == nValue)
                nSel = i;
    SendDlgItemMessageW(hDlg, nId, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// Lists the N-up entries up to the first empty key and leaves out 7, 8 and 9 when the device has
// no poster feature. The text is copied out of the packed record into 49 characters with a forced
// end.
void StyleFillNup(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    SendDlgItemMessageW(hDlg, 1025, CB_RESETCONTENT, 0, 0);
    for (PNUPITEM p = GetNupItemTable(pSheet, FALSE); p && p->szKey[0] != 0; p++) {
        const BYTE* pb = reinterpret_cast<const BYTE*>(p);
        const LONG n = NupEntryValue(pb);
        if ((n == 7 || n == 8 || n == 9) && GetCmnDcFeatures().fgPoster == 0)
            continue;
        WCHAR szText[49];
        memcpy(szText, pb + offsetof(NUPITEM, szText), sizeof(szText));
        szText[48] = 0;
        ListAdd(hDlg, 1025, szText, pb);
    }
    ListHeights(hDlg, 1025);
}

void StyleFillOptions(HWND hDlg, INT nId, LPCSTR pszList) {
    SendDlgItemMessageW(hDlg, nId, CB_RESETCONTENT, 0, 0);
    for (const BYTE* pb = reinterpret_cast<const BYTE*>(GetStartupOptionList144(pszList, 0));
         pb && EntryAt(pb).szKey[0] != 0; pb += sizeof(OPTLISTITEM))
        ListAdd(hDlg, nId, EntryAt(pb).szText, pb);
    ListHeights(hDlg, nId);
}

// The page layouts of the current style kind.
void StyleFillLayouts(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    const INT nKind = GetNupStyleKind(Dev(pSheet));
    StyleFillOptions(hDlg, 1405,
                     nKind == 1   ? "NupDirection_TB"
                     : nKind == 2 ? "NupDirection_Corner"
                                  : "NupDirection_LR");
}

void StyleShowChecks(HWND hDlg, const OEMDEV* p) {
    CheckDlgButton(hDlg, 1837, p->bNupBorder_ui ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, 1580, p->nPosterMarginLine ? BST_CHECKED : BST_UNCHECKED);
    ListSelect(hDlg, 1578, p->bPageBorder, false);
}

// The controls of the N-up kind: the paste border for posters, the page layout and border for pages.
void StyleShowByNup(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const bool bPages = !StylePoster(p->nNup);
    DlgShowItem(hDlg, 1580, !bPages);
    for (INT nId : {1404, 1405, 1837, 1578})
        DlgShowItem(hDlg, nId, bPages);
    // The list of border kinds is of use only while the border is switched on. The right to modify
    // is tested again here because this method runs after each change, long after the
    // DisableLocked of StyleInit.
    if (bPages)
        EnableWindow(GetDlgItem(hDlg, 1578), p->bNupBorder_ui && UiCanModifyDocSettings(pSheet));
    // Both lists are rebuilt, which drops their selections, so the stored values are selected
    // again. The layouts come after the N-up value since their list depends on it.
    StyleFillNup(hDlg, pSheet);
    ListSelect(hDlg, 1025, p->nNup, true);
    StyleFillLayouts(hDlg, pSheet);
    ListSelect(hDlg, 1405, p->nPageLayout, false);
}

BOOL StyleReadNup(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE* pb = ListSelected(hDlg, 1025);
    if (!pb)
        return FALSE;
    // The poster tiles are worked out from the devmode, so nNup has to be stored first. The host
    // page is then told the same entry, which keeps its own N-up control in step with this dialog.
    p->nNup = static_cast<BYTE>(NupEntryValue(pb));
    p->byPosterPages = static_cast<BYTE>(GetPosterTiles(p));
    Layout_SyncHostNup(pSheet, pb);
    return TRUE;
}

BOOL StyleReadOption(HWND hDlg, INT nId, BYTE* pField) {
    const BYTE* pb = ListSelected(hDlg, nId);
    if (!pb)
        return FALSE;
    *pField = static_cast<BYTE>(EntryAt(pb).nId);
    return TRUE;
}

// The pending N-up and page layout the preview shows while a constraint question is open (bSet FALSE:
// cleared).
void StyleSetPending(LPCPROPSHEETPAGEW pSheet, INT nEntry, BOOL bSet, BYTE nValue) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!pWork)
        return;
    VIEWOVERRIDE ovr = SheetWork_GetViewOverrides(pWork);
    // The VIEWOVR_ entry numbers start at 1 and the array at 0. The whole set is read, changed and
    // written back, so the other overrides are kept.
    VIEWOVERRIDEPAPER& e = ovr.aPaper[nEntry - 1];
    e.bSet = bSet ? 1 : 0;
    memset(e.abValue, 0, sizeof(e.abValue));
    e.abValue[0] = bSet ? nValue : 0;
    SheetWork_SetViewOverrides(pWork, ovr);
}

bool Declined(INT nResult) {
    return nResult == 100 || nResult == 101;
}

void StyleAfterChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    DispHintControl(hDlg, pSheet, kStyle);
    StyleShowByNup(hDlg, pSheet);
    DlgInvalidate(hDlg);
}

// Tries the new N-up value and takes nNup, nPageLayout and byPosterPages back together if the
// constraints decline, because choosing an N-up value can alter all three. StyleAfterChange then
// rebuilds the controls from whatever the devmode holds.
void StyleNupChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nNup = p->nNup, nLayout = p->nPageLayout, nTiles = p->byPosterPages;
    // The overrides carry the values from before the change, so a preview painted while
    // DoConstraints asks its question still shows the old arrangement. They are cleared on each
    // path below; left set, they would hide the new one.
    StyleSetPending(pSheet, VIEWOVR_NUP, TRUE, nNup);
    StyleSetPending(pSheet, VIEWOVR_PAGELAYOUT, TRUE, nLayout);
    if (StyleReadNup(hDlg, pSheet)) {
        FixPageLayoutCtx(pSheet);
        if (Declined(DoConstraints(0, hDlg, nullptr, 1025, -1, 0))) {
            p->nNup = nNup;
            p->nPageLayout = nLayout;
            p->byPosterPages = nTiles;
            // The old entry is selected first, because the next call reads the list's selection to
            // tell the host page.
            ListSelect(hDlg, 1025, nNup, true);
            Layout_SyncHostNup(pSheet, ListSelected(hDlg, 1025));
        }
    }
    StyleSetPending(pSheet, VIEWOVR_NUP, FALSE, 0);
    StyleSetPending(pSheet, VIEWOVR_PAGELAYOUT, FALSE, 0);
    // Binding edge, page layout and layout mode depend on the N-up value, so they are adjusted
    // only when it really changed.
    if (p->nNup != nNup) {
        FixBindingEdgeCtx(pSheet);
        FixPageLayoutCtx(pSheet);
        FixLayoutModeCtx(pSheet);
    }
    StyleAfterChange(hDlg, pSheet);
}

void StyleLayoutChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nLayout = p->nPageLayout;
    StyleSetPending(pSheet, VIEWOVR_PAGELAYOUT, TRUE, nLayout);
    // The constraints are asked only if an entry could be read. A declined layout needs no
    // reselection here, since StyleAfterChange rebuilds list 1405 from the restored field.
    if (StyleReadOption(hDlg, 1405, &p->nPageLayout) &&
        Declined(DoConstraints(0, hDlg, nullptr, 1405, -1, 0)))
        p->nPageLayout = nLayout;
    StyleSetPending(pSheet, VIEWOVR_PAGELAYOUT, FALSE, 0);
    StyleAfterChange(hDlg, pSheet);
}

void StyleBorderKindChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const BYTE nKind = p->bPageBorder;
    if (StyleReadOption(hDlg, 1578, &p->bPageBorder) &&
        Declined(DoConstraints(0, hDlg, nullptr, 1578, -1, 0))) {
        p->bPageBorder = nKind;
        // StyleShowByNup does not touch list 1578, so the old kind has to be selected by hand.
        ListSelect(hDlg, 1578, nKind, false);
    }
    StyleAfterChange(hDlg, pSheet);
}

// A check box into its field, kept when the constraint check declines.
void StyleCheckClicked(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, BYTE* pField) {
    const BYTE nKept = *pField;
    *pField = IsDlgButtonChecked(hDlg, nId) == BST_CHECKED ? 1 : 0;
    if (Declined(DoConstraints(0, hDlg, nullptr, nId, -1, 0))) {
        *pField = nKept;
        CheckDlgButton(hDlg, nId, nKept ? BST_CHECKED : BST_UNCHECKED);
    }
    StyleAfterChange(hDlg, pSheet);
}

INT_PTR StyleInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    Relabel(hDlg, pSheet, kStyle);
    CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    StyleFillNup(hDlg, pSheet);
    StyleFillLayouts(hDlg, pSheet);
    StyleFillOptions(hDlg, 1578, "BorderLine");
    // The stored layout is adjusted before the lists select it, and the backup follows later, so
    // Cancel returns to the adjusted layout. UiBackupDlgDevmode and Dlg_CancelRestoreDMode belong
    // together.
    FixPageLayoutCtx(pSheet);
    StyleShowChecks(hDlg, p);
    StyleShowByNup(hDlg, pSheet);
    UiBackupDlgDevmode(pSheet);
    DisableLocked(hDlg, pSheet, kStyleLocked, sizeof(kStyleLocked) / sizeof(INT));
    DlgInvalidate(hDlg);
    return FALSE;
}

// Reads the N-up value first, since it decides which controls count: a poster stores only the
// margin line, pages store layout, border kind and border. A list without a selection gets the
// focus and the dialog stays open; fields read before it are stored already.
INT_PTR StyleOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    INT nFailed = 0;
    if (!StyleReadNup(hDlg, pSheet))
        nFailed = 1025;
    else if (StylePoster(p->nNup))
        p->nPosterMarginLine = IsDlgButtonChecked(hDlg, 1580) == BST_CHECKED ? 1 : 0;
    else if (!StyleReadOption(hDlg, 1405, &p->nPageLayout))
        nFailed = 1405;
    else if (!StyleReadOption(hDlg, 1578, &p->bPageBorder))
        nFailed = 1578;
    else
        p->bNupBorder_ui = IsDlgButtonChecked(hDlg, 1837) == BST_CHECKED ? 1 : 0;
    if (nFailed) {
        DlgSetFocusItem(hDlg, nFailed);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

INT_PTR StyleDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    DlgEnsureFocus(hDlg, 1032);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!DefaultDev(pSheet, pDefault.get()))
        return TRUE;
    // The order follows the dependencies: the N-up value, then the tiles and the binding edge that
    // go with it, then the layout and its adjustment. Adjusting the layout before copying the
    // default one would let an unsuitable layout through.
    p->nNup = pDefault->nNup;
    p->byPosterPages = static_cast<BYTE>(GetPosterTiles(p));
    FixBindingEdgeCtx(pSheet);
    p->nPageLayout = pDefault->nPageLayout;
    FixPageLayoutCtx(pSheet);
    p->nPosterMarginLine = pDefault->nPosterMarginLine;
    p->bNupBorder_ui = pDefault->bNupBorder_ui;
    p->bPageBorder = pDefault->bPageBorder;
    StyleShowByNup(hDlg, pSheet);
    StyleShowChecks(hDlg, p);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    StyleAfterChange(hDlg, pSheet);
    return TRUE;
}

INT_PTR StyleHelpButton(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (const DWORD dwMode = ClipTest_IsEnabled(hDlg, UiGetPrinterHandle(pSheet))) {
        const INT nMargin = LOWORD(GetDialogBaseUnits()) + 32;
        ClipTest_Banner(u"Combination Details Dialog", TRUE);
        for (INT nId : {1022, 1404})
            ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_STATIC, 0, dwMode);
        for (INT nId : {1580, 1837})
            ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_CHECKBOX, 0, dwMode);
        ClipTest_CheckCombo(hDlg, 1025, u"Nup Combo", nMargin, dwMode);
        ClipTest_CheckCombo(hDlg, 1405, u"NupStyle Combo", nMargin, dwMode);
        ClipTest_CheckCombo(hDlg, 1578, u"BorderLine Combo", nMargin, dwMode);
        for (INT nId : {1, 2, 1032, 9})
            ClipTest_CheckCtrl(hDlg, nId, CLIPTEST_BUTTON, 0, dwMode);
        ClipTest_Banner(u"Combination Details Dialog", FALSE);
        return TRUE;
    }
    UiShowHelp(hDlg, HELP_CONTEXT, 2200);
    return TRUE;
}

INT_PTR StyleCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case 1025:
    case 1405:
    case 1578:
        if (wCode != CBN_SELENDOK)
            return FALSE;
        if (wId == 1025)
            StyleNupChanged(hDlg, pSheet);
        else if (wId == 1405)
            StyleLayoutChanged(hDlg, pSheet);
        else
            StyleBorderKindChanged(hDlg, pSheet);
        return TRUE;
    case 1837:
    case 1580:
        if (wCode != BN_CLICKED)
            return FALSE;
        StyleCheckClicked(hDlg, pSheet, wId, wId == 1837 ? &p->bNupBorder_ui : &p->nPosterMarginLine);
        return TRUE;
    case IDOK:
        return StyleOk(hDlg, pSheet);
    case IDCANCEL:
        return Dlg_CancelRestoreDMode(hDlg, pSheet);
    case 1032:
        return StyleDefault(hDlg, pSheet);
    case 9:
        return StyleHelpButton(hDlg, pSheet);
    default:
        return FALSE;
    }
}

// The list pictures: the image strip row of an entry.
INT StyleNupRow(const OEMDEV* p, LONG nValue) {
    const INT nL = p->nOrientation == 1 ? 0 : 1;
    switch (nValue) {
    case 0:
        return 0 + nL;
    case 1:
        return 2 + nL;
    case 2:
        return 4 + nL;
    case 3:
        return 6 + nL;
    case 4:
        return 8 + nL;
    case 5:
        return 10 + nL;
    case 7:
        return 16 + nL;
    case 8:
        return 18 + nL;
    case 9:
        return 20 + nL;
    default:
        return 0;
    }
}

// Picks the picture for a page layout. The values run on across the kinds: 0 and 1 for kind 0, 2
// and 3 for kind 1, 4 to 7 for kind 2. In kind 2 the N-up value and the orientation choose between
// two sets: value 6 with nNup 4 gives row 6 for orientation 1 and row 7 otherwise. An unknown kind
// gives -1.
INT StyleLayoutRow(const OEMDEV* p, INT nKind, LONG nValue) {
    switch (nKind) {
    case 0:
        return nValue == 0 ? 1 : nValue == 1 ? 3 : 0;
    case 1:
        return nValue == 2 ? 0 : nValue == 3 ? 2 : 0;
    case 2: {
        const INT n = (p->nNup == 7 || p->nNup == 8 || p->nNup == 9) ? 0 : p->nNup;
        const bool bFlag = p->nOrientation == 1 ? (n == 2 || n == 4 || n == 5) : (n == 1 || n == 3);
        static const INT kWith[] = {4, 8, 6, 10}, kWithout[] = {5, 9, 7, 11};
        if (nValue < 4 || nValue > 7)
            return 0;
        return bFlag ? kWith[nValue - 4] : kWithout[nValue - 4];
    }
    default:
        return -1;
    }
}

void StyleDrawItem(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    POEMDEV p = Dev(pSheet);
    if (pItem->itemID == static_cast<UINT>(-1) || !p) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DlgFillItemBackground(pItem, 0);
        const BYTE* pb = ListData(hDlg, static_cast<INT>(pItem->CtlID), pItem->itemID);
        if (pb && pItem->CtlID == 1025) {
            WCHAR szText[49];
            memcpy(szText, pb + offsetof(NUPITEM, szText), sizeof(szText));
            szText[48] = 0;
            DlgDrawItemBitmapText(pItem, 6050, 6051, StyleNupRow(p, NupEntryValue(pb)), szText);
        } else if (pb && pItem->CtlID == 1405) {
            const OPTLISTITEM row = EntryAt(pb);
            const INT nRow = StyleLayoutRow(p, GetNupStyleKind(p), row.nId);
            // Row -1 means that there is no picture for the kind; the background has been filled,
            // and neither picture nor text is drawn.
            if (nRow >= 0)
                DlgDrawItemBitmapText(pItem, 5191, 5190, nRow, row.szText);
        } else if (pb) {
            const OPTLISTITEM row = EntryAt(pb);
            // The border picture follows the orientation of the sheet as printed, which
            // GetNupSheetOrientation works out, and not nOrientation alone. Entry 1 uses rows 0
            // and 1, other entries rows 2 and 3.
            const bool bPortrait = GetNupSheetOrientation(GetCmnDcData(), p->nOrientation, p) == 1;
            const INT nRow = row.nId == 1 ? (bPortrait ? 0 : 1) : (bPortrait ? 2 : 3);
            DlgDrawItemBitmapText(pItem, 1008, 1007, nRow, row.szText);
        }
    }
    if (pItem->itemAction & ODA_FOCUS)
        DlgDrawItemFocus(pItem, 0);
}

} // namespace

INT_PTR CALLBACK Layout_StyleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kStyle, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return StyleInit(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        switch (pItem->CtlID) {
        case 1235:
            // The dialog passes its own id as the page id of the preview, where the Booklet dialog
            // passes 101.
            PaintSummary(hDlg, pSheet, kStyle, pItem);
            return TRUE;
        case 1025:
        case 1405:
        case 1578:
            StyleDrawItem(hDlg, pSheet, pItem);
            return TRUE;
        case 3294:
        case 1407:
            ReqDrawStopInfoIcon(hDlg, static_cast<INT>(pItem->CtlID), pItem, UiGetStopIconTable());
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pMeasure || (pMeasure->CtlID != 1025 && pMeasure->CtlID != 1405 && pMeasure->CtlID != 1578))
            return FALSE;
        pMeasure->itemHeight = 32;
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kStyleHelp);
    case WM_COMMAND:
        return StyleCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

// The sheet context travels as lParam, which StyleInit stores in DWLP_USER; the dialog cannot work
// without it. The result is 1 when the dialog was closed with OK.
INT_PTR DlgBox_SetNupStyle(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kStyle, Layout_StyleDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_SetBookletStyle(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kBooklet, Layout_BookletDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_SetImgShiftPrn(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kImgShift, Layout_ImageShiftDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_PrintPosition(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kPrnPos, Layout_PrintPositionDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_TABImageShift(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kTab, Layout_TabImageShiftDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// The Layout_Open methods go through Page_RunSubDialog with the page as parent, while the DlgBox_
// ones call MyDialogBox directly. Both use the same dialog procedure and lParam, so a change to a
// dialog reaches both ways in.
INT_PTR Layout_OpenBooklet(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kBooklet, Layout_BookletDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Layout_OpenImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kImgShift, Layout_ImageShiftDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Layout_OpenPrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kPrnPos, Layout_PrintPositionDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Layout_OpenTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kTab, Layout_TabImageShiftDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR LayoutDlg_NupStyle(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return DlgBox_SetNupStyle(hPage, pSheet);
}
