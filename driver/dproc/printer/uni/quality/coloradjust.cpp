// The Color Adjustment dialogs: the shown groups packed upwards and the dialog shrunk under them, the
// edits, up-downs and trackbars kept in step, OK's range checks, Default and Cancel.
#include "coloradjust.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <iterator>
#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabchild.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"

namespace {

// Edits three signed values of the private devmode, density, brightness and contrast, in two
// dialog forms that share one procedure. A FORM record tells the shared code how a form is laid
// out, and these group numbers index kGroup throughout. The edit is the centre: typing stores the
// number and moves the trackbar, while moving the trackbar sets the up-down and then reads the
// edit again. Values go into the devmode at once, so the backup made at the start is what lets
// Cancel undo them. OK checks the shown groups once more before closing.
enum { kDensity = 0, kBrightness = 1, kContrast = 2, kGroups = 3 };

// The controls and value rules of one group. The trackbar counts in steps while the field and the
// edit hold the value, so with step 5 trackbar position 3 stands for 15.
struct GROUP {
    INT nLabel, nTrack, nMin, nMax, nCentre, nEdit, nUpDown;
    size_t cbOffset; // of the i8 field in OEMDEV
    INT nStep;
    UINT nMessage; // the range message of OK's check
};
// The rows must stand in the order of the group numbers, since they are picked by index.
const GROUP kGroup[kGroups] = {
    {2357, 2363, 2358, 2359, 2362, 2360, 2361, offsetof(OEMDEV, nMonoDensity), 1, 79},
    {1452, 1733, 1456, 1457, 2364, 1453, 1454, offsetof(OEMDEV, nMonoBrightness), 5, 80},
    {1458, 1734, 1462, 1463, 2365, 1459, 1460, offsetof(OEMDEV, nMonoContrast), 5, 81},
};

const DWORD kHelp[] = {2357, 6201, 2363, 6201, 2358, 6201, 2359, 6201, 2362, 6201, 2360, 6201, 2361, 6201,
                       2366, 6201, 3307, 6201, 1452, 6200, 1733, 6200, 1456, 6200, 1457, 6200, 2364, 6200,
                       1453, 6200, 1454, 6200, 1455, 6200, 1458, 6210, 1734, 6210, 1462, 6210, 1463, 6210,
                       2365, 6210, 1459, 6210, 1460, 6210, 1461, 6210, 1032, 9510, 0,    0};

// The label-clipping self-test of either form: each group's labels from the top, then the buttons (the
// groups a form hides write nothing; the density unit labels carry no text).
const CLIPTESTROW kClipT1[] = {
    {2357, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2358, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2362, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2359, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1452, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1455, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1456, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2364, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1457, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1458, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1461, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1462, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2365, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1463, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0}, {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};
const CLIPTESTROW kClipSimple[] = {
    {1452, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1455, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1456, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2364, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1457, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1458, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1461, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1462, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2365, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1463, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2357, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2358, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2362, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {2359, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0}, {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// One form of the dialog: its id, its groups from the top, its density unit label, its display table and
// its self-test rows.
struct FORM {
    INT nDialogId;
    // Must list the groups in the order the dialog template places them from the top, each group
    // once, because Pack takes the places of the slots from this order.
    INT aOrder[kGroups];
    INT nUnitLabel;
    LPCSTR pszTable;
    const CLIPTESTROW* pClipRows;
    INT nClipRows;
};
// Density has the first slot here but is never shown in this form, so the groups below it move up.
const FORM kT1 = {COLORADJUST_DLG_T1,
                  {kDensity, kBrightness, kContrast},
                  2366,
                  "Dlg_ColorAdjust_T1",
                  kClipT1,
                  static_cast<INT>(std::size(kClipT1))};
// Brightness and density always show in this form; contrast sits between them, and when it is
// hidden density takes its place.
const FORM kSimple = {COLORADJUST_DLG_SIMPLE,
                      {kBrightness, kContrast, kDensity},
                      3307,
                      "Dlg_ColorAdjust",
                      kClipSimple,
                      static_cast<INT>(std::size(kClipSimple))};

// Only density has a unit label that differs between the forms.
INT UnitLabel(const FORM& form, INT nGroup) {
    return nGroup == kDensity ? form.nUnitLabel : nGroup == kBrightness ? 1455 : 1461;
}

LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// The field is one signed byte reached by offset, so its values run from -128 to 127.
INT8 Field(const OEMDEV* p, INT nGroup) {
    INT8 n;
    memcpy(&n, reinterpret_cast<const BYTE*>(p) + kGroup[nGroup].cbOffset, 1);
    return n;
}

void SetField(POEMDEV p, INT nGroup, INT8 n) {
    memcpy(reinterpret_cast<BYTE*>(p) + kGroup[nGroup].cbOffset, &n, 1);
}

// The density limits depend on the form, while brightness and contrast use the limits for step 5,
// which matches their step in kGroup.
void Range(const FORM& form, INT nGroup, INT* pMin, INT* pMax) {
    switch (nGroup) {
    case kDensity:
        *pMin = form.nDialogId == COLORADJUST_DLG_SIMPLE ? UiGetDnstDensityMinStep(1) : UiGetDnstDensityMin();
        *pMax = form.nDialogId == COLORADJUST_DLG_SIMPLE ? UiGetDnstDensityMaxStep(1) : UiGetDnstDensityMax();
        return;
    case kBrightness:
        *pMin = UiGetColAdjBrightnessMin(5);
        *pMax = UiGetColAdjBrightnessMax(5);
        return;
    default:
        *pMin = UiGetColAdjContrastMin(5);
        *pMax = UiGetColAdjContrastMax(5);
        return;
    }
}

// Brightness always shows. The T1 form never shows density, and shows contrast on a core sheet or
// when the description's nDlg_ColorAdjust is 2. The simple form always shows density, and contrast
// only on a core sheet.
bool Shown(const FORM& form, LPCPROPSHEETPAGEW pSheet, INT nGroup) {
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (nGroup == kBrightness)
        return true;
    if (form.nDialogId == COLORADJUST_DLG_T1) {
        if (nGroup == kDensity)
            return false;
        return bCore || (pCmn && pCmn->Feature.nDlg_ColorAdjust == 2);
    }
    return nGroup == kDensity || bCore;
}

// Turns the control's screen rectangle into dialog coordinates, passing it as two points. When the
// control is absent the result is false and the rectangle keeps its earlier content.
bool ClientRect(HWND hDlg, INT nId, RECT* pRect) {
    HWND h = GetDlgItem(hDlg, nId);
    if (!h || !GetWindowRect(h, pRect))
        return false;
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(pRect), 2);
    return true;
}

void MoveTo(HWND hDlg, INT nId, INT x, INT y) {
    if (HWND h = GetDlgItem(hDlg, nId))
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The shown groups take the places of the first slots, control by control; the dialog shrinks under them.
void Pack(HWND hDlg, const FORM& form, const bool abShown[kGroups]) {
    struct PLACES {
        RECT r[8];
    } places[kGroups] = {};
    auto ids = [&](INT g, INT* out) {
        const GROUP& k = kGroup[g];
        // The position in this array matters: index 4, the centre label, is used by number further
        // down.
        const INT a[8] = {k.nLabel,  k.nTrack, k.nMin,    k.nMax,
                          k.nCentre, k.nEdit,  k.nUpDown, UnitLabel(form, g)};
        memcpy(out, a, sizeof(a));
    };
    // All places are recorded before anything moves; otherwise a later group could be sent to a
    // place already taken over by a moved control.
    for (INT slot = 0; slot < kGroups; slot++) {
        INT a[8];
        ids(form.aOrder[slot], a);
        for (INT i = 0; i < 8; i++)
            ClientRect(hDlg, a[i], &places[slot].r[i]);
    }
    INT nSlot = 0, nLowestCentre = -1;
    for (INT slot = 0; slot < kGroups; slot++) {
        const INT g = form.aOrder[slot];
        if (!abShown[g])
            continue;
        // A group already in the right slot stays put. In the T1 form with density hidden,
        // brightness goes from slot 1 to slot 0 and contrast from slot 2 to slot 1.
        if (nSlot != slot) {
            INT a[8];
            ids(g, a);
            for (INT i = 0; i < 8; i++) {
                RECT own;
                if (!ClientRect(hDlg, a[i], &own))
                    continue;
                const RECT& to = places[nSlot].r[i];
                // The centre label keeps its own left edge and takes only the new height; the
                // other controls take both coordinates.
                MoveTo(hDlg, a[i], i == 4 ? own.left : to.left, to.top);
            }
        }
        RECT centre;
        // Read after the move, so the last shown group leaves the bottom of its final position
        // here.
        if (ClientRect(hDlg, kGroup[g].nCentre, &centre))
            nLowestCentre = centre.bottom;
        nSlot++;
    }
    RECT sep;
    // The centre label of the last slot as it was before any move; it gives the original distance
    // to the separator.
    const RECT& lastCentre = places[kGroups - 1].r[4];
    if (nLowestCentre < 0 || !ClientRect(hDlg, 1069, &sep))
        return;
    const INT nGap = sep.top - lastCentre.bottom;
    // The shift keeps the original gap. With the last centre label ending at 200, the separator at
    // 212 and the lowest shown label now ending at 140, the gap is 12 and everything moves up by
    // 212 - 152 = 60.
    const INT nUp = sep.top - (nLowestCentre + nGap);
    // When the last slot is still filled the shift is 0 and the dialog keeps its size.
    if (nUp <= 0)
        return;
    for (INT nId : {1069, 1, 2, 9, 1032}) {
        RECT r;
        if (ClientRect(hDlg, nId, &r))
            MoveTo(hDlg, nId, r.left, r.top - nUp);
    }
    RECT rw;
    GetWindowRect(hDlg, &rw);
    // The height shrinks by the same amount as the buttons moved, so the margin under them stays
    // as it was.
    SetWindowPos(hDlg, nullptr, 0, 0, rw.right - rw.left, rw.bottom - rw.top - nUp,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The trackbar is not set here; it follows when the edit reports the change and Command handles
// it.
void ShowValue(HWND hDlg, const OEMDEV* p, INT nGroup) {
    const INT n = Field(p, nGroup);
    DlgSetUpDownPos32(hDlg, kGroup[nGroup].nUpDown, n);
    SetDlgItemInt(hDlg, kGroup[nGroup].nEdit, static_cast<UINT>(n), TRUE);
}

// The edit's number into the field: FALSE (nothing stored) when it is not a number or out of range.
BOOL ReadEdit(HWND hDlg, const FORM& form, INT nGroup) {
    // A failed read leaves the old field in place. Command ignores that while the user is typing,
    // and OnOk turns it into a message.
    POEMDEV p = Dev(Context(hDlg));
    if (!p)
        return FALSE;
    BOOL bNumber = FALSE;
    const INT n = static_cast<INT>(GetDlgItemInt(hDlg, kGroup[nGroup].nEdit, &bNumber, TRUE));
    INT nMin = 0, nMax = 0;
    Range(form, nGroup, &nMin, &nMax);
    // The limits of a signed byte are tested on top of the group's range, so the cast below can't
    // wrap.
    if (!bNumber || n < nMin || n > nMax || n < -128 || n > 127)
        return FALSE;
    const INT nStep = kGroup[nGroup].nStep;
    // Integer division cuts toward zero, so with step 5 a typed 13 is stored as 10 and -13 as -10.
    // The text in the edit is not rewritten.
    SetField(p, nGroup, static_cast<INT8>(nStep > 1 ? n / nStep * nStep : n));
    return TRUE;
}

void EnableRules(HWND hDlg, const FORM& form, LPCPROPSHEETPAGEW pSheet) {
    if (form.nDialogId == COLORADJUST_DLG_T1)
        DlgShowItem(hDlg, 2366, FALSE);
    // Without the right to change document settings the controls of all groups are disabled, while
    // the dialog's buttons are left alone.
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT g = 0; g < kGroups; g++) {
        const GROUP& k = kGroup[g];
        for (INT nId :
             {k.nLabel, k.nTrack, k.nMin, k.nMax, k.nCentre, k.nEdit, k.nUpDown, UnitLabel(form, g)})
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    }
}

INT_PTR InitDialog(HWND hDlg, const FORM& form, LPARAM lParam) {
    // Must come first: filling the edits below can already raise change notifications, and Command
    // finds the sheet only through this value.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    POEMDEV p = Dev(pSheet);
    // Has to run before the edits are filled and the constraints applied, since both can write to
    // the devmode that Cancel must bring back.
    UiBackupDlgDevmode(pSheet);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), form.nDialogId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTableById(form.nDialogId));
    DispHintControl(hDlg, pSheet, form.nDialogId);
    bool abShown[kGroups];
    for (INT g = 0; g < kGroups; g++)
        abShown[g] = Shown(form, pSheet, g);
    Pack(hDlg, form, abShown);
    // Pack leaves the controls of hidden groups where they were, where a moved group may now lie,
    // so they have to be hidden.
    for (INT g = 0; g < kGroups; g++) {
        if (abShown[g])
            continue;
        const GROUP& k = kGroup[g];
        for (INT nId :
             {k.nLabel, k.nTrack, k.nMin, k.nMax, k.nCentre, k.nEdit, k.nUpDown, UnitLabel(form, g)})
            DlgShowItem(hDlg, nId, FALSE);
    }
    // Hidden groups get their limits too, because their values are filled in below like the
    // others.
    for (INT slot = 0; slot < kGroups; slot++) {
        const INT g = form.aOrder[slot];
        const GROUP& k = kGroup[g];
        INT nMin = 0, nMax = 0;
        Range(form, g, &nMin, &nMax);
        SendDlgItemMessageW(hDlg, k.nEdit, EM_LIMITTEXT, static_cast<WPARAM>(UiMaxDigitCount(nMin, nMax)), 0);
        DlgSetUpDownRange32(hDlg, k.nUpDown, nMax, nMin);
        HWND hTrack = GetDlgItem(hDlg, k.nTrack);
        // The limits are divided by the step: a range of -25 to 25 with step 5 becomes -5 to 5.
        // The redraw waits for the second limit.
        SendMessageW(hTrack, TBM_SETRANGEMIN, FALSE, nMin / k.nStep);
        SendMessageW(hTrack, TBM_SETRANGEMAX, TRUE, nMax / k.nStep);
        SendMessageW(hTrack, TBM_SETTICFREQ, 1, 0);
        SendMessageW(hTrack, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(hTrack, TBM_SETLINESIZE, 0, 1);
        WCHAR sz[16];
        wsprintfW(sz, u"%d", nMin);
        SetDlgItemTextW(hDlg, k.nMin, sz);
        // The sign is written out for the upper limit only; a negative lower limit brings its own.
        wsprintfW(sz, u"+%d", nMax);
        SetDlgItemTextW(hDlg, k.nMax, sz);
        // A single entry starting at 0 seconds makes each arrow step equal to the group's step,
        // however long the arrow is held.
        UDACCEL accel{0, static_cast<UINT>(k.nStep)};
        SendDlgItemMessageW(hDlg, k.nUpDown, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    }
    if (p)
        for (INT slot = 0; slot < kGroups; slot++)
            ShowValue(hDlg, p, form.aOrder[slot]);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    // Comes after the constraints, so that the disabling for a read-only user has the last word.
    EnableRules(hDlg, form, pSheet);
    return FALSE;
}

INT_PTR OnOk(HWND hDlg, const FORM& form, LPCPROPSHEETPAGEW pSheet) {
    // Every shown group is checked (brightness, contrast, density in that order), so that no value left in
    // an edit is silently dropped.
    for (INT g : {kBrightness, kContrast, kDensity}) {
        // ReadEdit both checks and stores, so groups before a failing one are already in the
        // devmode when the message appears. Hidden groups are skipped, as the user could not
        // correct them.
        if (!Shown(form, pSheet, g) || ReadEdit(hDlg, form, g))
            continue;
        INT nMin = 0, nMax = 0;
        Range(form, g, &nMin, &nMax);
        // The message names the group's permitted range, and the dialog stays open with the focus
        // on the edit at fault.
        UiMessageBoxMsg(hDlg, 1, 2, static_cast<INT>(kGroup[g].nMessage), MB_ICONWARNING, nMin, nMax);
        DlgSetFocusItem(hDlg, kGroup[g].nEdit);
        return TRUE;
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

// Takes only the three values of this dialog from a freshly built default devmode; the other
// fields of the current one are not copied. Hidden groups are reset as well.
INT_PTR OnDefault(HWND hDlg, const FORM& form, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    DlgEnsureFocus(hDlg, 1032);
    if (!p || !pCmn)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // When no default can be built, nothing has been changed yet and the dialog stays as it is.
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    bool bChanged = false;
    for (INT slot = 0; slot < kGroups; slot++) {
        const INT g = form.aOrder[slot];
        if (Field(p, g) != Field(pDefault.get(), g)) {
            SetField(p, g, Field(pDefault.get(), g));
            bChanged = true;
        }
    }
    // Runs even when no field differed, because an edit may still show text that was never
    // accepted.
    for (INT slot = 0; slot < kGroups; slot++)
        ShowValue(hDlg, p, form.aOrder[slot]);
    if (bChanged) {
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        DispHintControl(hDlg, pSheet, form.nDialogId);
    }
    EnableRules(hDlg, form, pSheet);
    return TRUE;
}

// The result -1 keeps change notifications of unrelated controls out of Command's edit handling.
INT GroupOfEdit(INT nId) {
    for (INT g = 0; g < kGroups; g++)
        if (kGroup[g].nEdit == nId)
            return g;
    return -1;
}

INT_PTR Command(HWND hDlg, const FORM& form, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE) {
        const INT g = GroupOfEdit(nId);
        if (g < 0)
            return FALSE;
        WCHAR szText[65] = {};
        GetDlgItemTextW(hDlg, nId, szText, 65);
        // Filters the text before ReadEdit fetches the number from the control again.
        DlgFilterNumberText(hDlg, nId, szText, TRUE, FALSE);
        POEMDEV p = Dev(pSheet);
        // The trackbar moves only for an accepted number: 15 with step 5 puts it at 3, and a
        // number out of range leaves both field and trackbar alone.
        if (p && ReadEdit(hDlg, form, g))
            SendDlgItemMessageW(hDlg, kGroup[g].nTrack, TBM_SETPOS, TRUE, Field(p, g) / kGroup[g].nStep);
        return TRUE;
    }
    // Compares the whole parameter, not just the id, so a case matches only when the notification
    // code is 0, as it is for a button click.
    switch (wParam) {
    case IDOK:
        return OnOk(hDlg, form, pSheet);
    case IDCANCEL:
        return Dlg_CancelRestoreDMode(hDlg, pSheet);
    case 9:
        // Help opens only when the clipping self-test reports that it did not run in its place.
        if (!ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Color Adjustment Dialog", form.pClipRows,
                                form.nClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, 6150);
        return TRUE;
    case 1032:
        return OnDefault(hDlg, form, pSheet);
    default:
        return FALSE;
    }
}

// The message carries the trackbar's window handle, not its id, so the group is found by comparing
// handles.
INT_PTR HScroll(HWND hDlg, const FORM& form, LPARAM lParam) {
    for (INT g = 0; g < kGroups; g++) {
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(hDlg, kGroup[g].nTrack))
            continue;
        const INT nPos = static_cast<INT>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        // Trackbar position -2 with step 5 becomes -10. ReadEdit then takes the number from the
        // edit, so this depends on the up-down passing its position on to the edit.
        DlgSetUpDownPos32(hDlg, kGroup[g].nUpDown, nPos * kGroup[g].nStep);
        ReadEdit(hDlg, form, g);
    }
    return 0;
}

INT_PTR Proc(const FORM& form, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook comes first and, when it takes the message, also supplies the result.
    if (MyTabDeviceHook(form.nDialogId, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, form, lParam);
    case WM_COMMAND:
        return Command(hDlg, form, wParam);
    case WM_HSCROLL:
        return HScroll(hDlg, form, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return 0;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return 0;
    default:
        return 0;
    }
}

} // namespace

INT_PTR CALLBACK Quality_ColorAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A dialog procedure has no room for an extra argument, so each form has its own entry that
    // supplies its record.
    return Proc(kT1, hDlg, uMsg, wParam, lParam);
}

INT_PTR CALLBACK Quality_ColorAdjustSimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Proc(kSimple, hDlg, uMsg, wParam, lParam);
}

INT_PTR DlgBox_ColorAdjust_T1(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The sheet goes along as the creation parameter, which InitDialog stores for all later
    // messages.
    return Page_RunSubDialog(hPage, pSheet, COLORADJUST_DLG_T1, Quality_ColorAdjustDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_ColorAdjust(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, COLORADJUST_DLG_SIMPLE, Quality_ColorAdjustSimpleDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
