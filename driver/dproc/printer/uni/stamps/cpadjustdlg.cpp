// Copy protection: the colour and density dialogs of the copy-guard pattern (with its contrast) and of the
// stamp. Each keeps its own copy of the settings from its opening (Cancel puts it back) and its own density
// range, read from the edit rule of its density edit (-1 to +1 until a rule was read). Valid numbers are
// stored while the user types and slides; OK checks them once more.
#include <commctrl.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <memory>

#include <stddef.h>
#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihints.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "cpdlgs.h"
#include "cplists.h"
#include "stampcombo.h"
#include "stampdlgutil.h"

namespace {

// The two DoConstraints results on which OnColor takes the new colour back.
constexpr UINT kRefusedByUser = 100, kRefusedByRule = 101;
constexpr INT kContrastMin = -2, kContrastMax = 2;

// Both ends are inclusive. The ranges are static, so one read from an edit rule stays in force for
// later openings until another valid rule replaces it.
struct Range {
    INT nMin = -1;
    INT nMax = 1;
};

// One slider row: its trackbar, edit, up-down and the labels under it.
struct Slider {
    // nZero is the label that SetUpSlider lines up with the thumb's place at 0; nLow and nHigh
    // name the two ends of the track.
    INT nTrack, nEdit, nSpin, nLow, nZero, nHigh;
    LPCSTR pszLowKey, pszHighKey;
    // Byte offset into OEMDEV, used by GetShort and SetShort, so one set of functions can serve
    // different fields.
    size_t cbOffset; // i16 field
};

// Everything in which the three dialogs differ. Proc and its helpers take one of these and hold no
// ids of their own beyond the shared buttons and a few special cases. The structure is constant;
// what changes lies behind pRange and pCopy, which point at static storage, one set for each kind
// and not for each window.
struct AdjustKind {
    INT nDialog;
    LPCSTR pszTable;
    INT nColorLabel, nColorList;
    LPCSTR pszColorList;
    size_t cbColor; // i16 field
    // The id handed to DoConstraints when the user picks another colour.
    WORD wConstraintId;
    Slider density;
    bool bContrast;
    Slider contrast;
    UINT nHelpTopic;
    // Zero-ended list of the controls passed to Stamp_ApplyNoPermission.
    const INT* pLocked;
    const DWORD* pHelp;
    Range* pRange;
    BYTE* pCopy;
    bool bTabbed; // the tabbed editor's form: stop icons, a first constraint check, no contrast on option 4
};

Range s_cpRange, s_ssRange, s_cseRange;
BYTE s_abCpCopy[OEMDEV_SIZE], s_abSsCopy[OEMDEV_SIZE], s_abCseCopy[OEMDEV_SIZE];

const INT kCpLocked[] = {2091, 2092, 2093, 2094, 2095, 2096, 2097, 2098,
                         2099, 2100, 2101, 2102, 2120, 2121, 1032, 0};
const INT kSsLocked[] = {2104, 2105, 2106, 2108, 2109, 2110, 2111, 2112, 1032, 0};
const DWORD kCpHelp[] = {2091, 4932, 2092, 4932, 2093, 5810,      2094, 5810,      2095, 5810, 2096, 5810,
                         2097, 5810, 2098, 5810, 2099, 5820,      2100, 5820,      2101, 5820, 2102, 5820,
                         2120, 5820, 2121, 5820, 2568, (DWORD)-1, 2569, (DWORD)-1, 1032, 9510, 0,    0};
const DWORD kSsHelp[] = {2104, 4972, 2105, 4972, 2106, 5860, 2108,      5860, 2109, 5860, 2110,
                         5860, 2111, 5860, 2112, 5860, 2570, (DWORD)-1, 1032, 9510, 0,    0};

const AdjustKind kCp = {2090,
                        "Dlg_CPE_CP_ColorSetting",
                        2091,
                        2092,
                        "CPE_CP_Color",
                        offsetof(OEMDEV, nCPE_CP_Color),
                        2157,
                        {2094, 2095, 2096, 2097, 2568, 2098, "CPE_CP_Density_Light", "CPE_CP_Density_Dark",
                         offsetof(OEMDEV, nCPE_CP_Density)},
                        true,
                        {2100, 2101, 2102, 2120, 2569, 2121, "CPE_CP_Contrast_Min", "CPE_CP_Contrast_Max",
                         offsetof(OEMDEV, nCPE_CP_Contrast)},
                        5800,
                        kCpLocked,
                        kCpHelp,
                        &s_cpRange,
                        s_abCpCopy,
                        false};
// bContrast is false here, and every use of the contrast slider checks it first, so the empty
// Slider is never touched.
const AdjustKind kSs = {2103,
                        "Dlg_CPE_SS_ColorSetting",
                        2104,
                        2105,
                        "CPE_SS_Color",
                        offsetof(OEMDEV, nCPE_SS_Color),
                        2105,
                        {2108, 2109, 2110, 2111, 2570, 2112, "CPE_SS_Density_Light", "CPE_SS_Density_Dark",
                         offsetof(OEMDEV, nCPE_SS_Density)},
                        false,
                        {},
                        5850,
                        kSsLocked,
                        kSsHelp,
                        &s_ssRange,
                        s_abSsCopy,
                        false};
const INT kCseLocked[] = {3211, 3212, 3214, 3215, 3216, 3217, 3218, 3219, 3220,
                          3222, 3223, 3224, 3225, 3226, 3227, 3228, 1032, 0};
// The part of the tabbed form that Enable switches as a group: the contrast label and its slider
// row.
const INT kCseContrast[] = {3222, 3223, 3224, 3225, 3226, 3227, 3228, 0};
const DWORD kCseHelp[] = {3211, 4933, 3212, 4933, 3214, 5811,      3215, 5811,      3216, 5811, 3217, 5811,
                          3219, 5811, 3220, 5811, 3218, (DWORD)-1, 3222, 5821,      3223, 5821, 3224, 5821,
                          3225, 5821, 3226, 5821, 3228, 5821,      3227, (DWORD)-1, 1032, 9510, 0,    0};
// Edits the same nCPE_CP_ fields as kCp but with its own control ids, label keys, range and saved
// copy. A change to how those fields are stored affects both dialogs.
const AdjustKind kCse = {216,
                         "Dlg_CSE_CP_ColorSetting",
                         3211,
                         3212,
                         "CSE_CP_Color",
                         offsetof(OEMDEV, nCPE_CP_Color),
                         3200,
                         {3215, 3216, 3217, 3219, 3218, 3220, "CSE_CP_Density_Light", "CSE_CP_Density_Dark",
                          offsetof(OEMDEV, nCPE_CP_Density)},
                         true,
                         {3223, 3224, 3225, 3226, 3227, 3228, "CSE_CP_Contrast_Min", "CSE_CP_Contrast_Max",
                          offsetof(OEMDEV, nCPE_CP_Contrast)},
                         5801,
                         kCseLocked,
                         kCseHelp,
                         &s_cseRange,
                         s_abCseCopy,
                         true};

SHORT GetShort(const OEMDEV* p, size_t cb) {
    SHORT s = 0;
    // memcpy reads the field from a byte offset without relying on its alignment. p must not be
    // null; callers check it first.
    memcpy(&s, reinterpret_cast<const BYTE*>(p) + cb, sizeof(s));
    return s;
}
void SetShort(POEMDEV p, size_t cb, INT n) {
    // The number is cut to 16 bits. Slider values have passed ReadValid before they come here, so
    // they fit.
    const SHORT s = static_cast<SHORT>(n);
    memcpy(reinterpret_cast<BYTE*>(p) + cb, &s, sizeof(s));
}

INT SliderMin(const AdjustKind& k, const Slider& s) {
    // The slider is recognised by its address, so s must be the member of k itself. A copy of the
    // density slider would be given the contrast range.
    return &s == &k.density ? k.pRange->nMin : kContrastMin;
}
INT SliderMax(const AdjustKind& k, const Slider& s) {
    return &s == &k.density ? k.pRange->nMax : kContrastMax;
}

// The edit as a whole number within the slider's range.
bool ReadValid(HWND hDlg, const AdjustKind& k, const Slider& s, INT* pn) {
    // Accepts an optional minus and then digits only; an empty edit, a lone "-" and "+1" are
    // refused. "-2" is read as 2 and negated, which passes for contrast (-2 to 2) but not for a
    // density range of -1 to 1. On refusal *pn is left as it was.
    WCHAR szText[64] = {};
    GetDlgItemTextW(hDlg, s.nEdit, szText, 64);
    INT i = 0, n = 0;
    const bool bNegative = szText[0] == u'-';
    if (bNegative)
        i++;
    if (szText[i] == 0)
        return false;
    // The test against 100000 comes before the multiplication, so n never exceeds 100000 * 10 + 9
    // and can't overflow, however many digits are there.
    for (; szText[i] != 0; i++) {
        if (szText[i] < u'0' || szText[i] > u'9' || n > 100000)
            return false;
        n = n * 10 + (szText[i] - u'0');
    }
    n = bNegative ? -n : n;
    if (n < SliderMin(k, s) || n > SliderMax(k, s))
        return false;
    *pn = n;
    return true;
}

// The option check comes first because it can switch the contrast row on. The permission step
// covers the same controls and must have the last word on them. Without settings the row counts as
// allowed.
void Enable(HWND hDlg, const AdjustKind& k) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    if (k.bTabbed) {
        const OEMDEV* p = Stamp_DlgDev(hDlg);
        Stamp_EnableItems(hDlg, kCseContrast, p && p->nCSE_CopyProtectOp == 4 ? FALSE : TRUE);
    }
    Stamp_ApplyNoPermission(hDlg, pSheet, k.pLocked);
    // A mono printer loses only the choice of colour; its density and contrast stay as the steps
    // above left them.
    if (Cp_IsMonoPrinter(pSheet)) {
        const INT ids[] = {k.nColorLabel, k.nColorList, 0};
        Stamp_EnableItems(hDlg, ids, FALSE);
    }
}

// Puts one number into the edit, the up-down and the trackbar, so the three controls of a row
// agree.
void ShowSlider(HWND hDlg, const Slider& s, INT n) {
    Stamp_ShowNumber(hDlg, s.nEdit, n);
    DlgSetUpDownPos32(hDlg, s.nSpin, n);
    DlgSetTrackbarPos(hDlg, s.nTrack, n);
}

// Shows the stored settings in the controls. The colour list must be filled and the ranges set
// before this, or there is no row to select and the trackbar can't take the position.
void ShowAll(HWND hDlg, const AdjustKind& k) {
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    Stamp_SelectById(hDlg, k.nColorList, GetShort(p, k.cbColor));
    ShowSlider(hDlg, k.density, GetShort(p, k.density.cbOffset));
    if (k.bContrast)
        ShowSlider(hDlg, k.contrast, GetShort(p, k.contrast.cbOffset));
}

void SetUpSlider(HWND hDlg, const AdjustKind& k, const Slider& s, LPCPROPSHEETPAGEW pSheet) {
    const INT nMin = SliderMin(k, s), nMax = SliderMax(k, s);
    // Two characters are enough for a sign and one digit, as in "-1".
    DlgLimitText(hDlg, s.nEdit, 2);
    DlgSetUpDownBase(hDlg, s.nSpin, 10);
    // The two range calls take the ends in opposite order: for -1 to 1 the up-down call gets 1, -1
    // and the trackbar call gets -1, 1.
    DlgSetUpDownRange32(hDlg, s.nSpin, nMax, nMin);
    DlgSetTrackbarRange(hDlg, s.nTrack, nMin, nMax);
    const DLGDISPSTR* pTable = GetDispStrTable(k.pszTable, 0);
    DlgSetValueTextFromTable(hDlg, pSheet, s.pszLowKey, lstrlenA(s.pszLowKey), pTable, nMin, s.nLow, TRUE);
    DlgSetValueTextFromTable(hDlg, pSheet, s.pszHighKey, lstrlenA(s.pszHighKey), pTable, nMax, s.nHigh,
                             FALSE);
    // Comes after the trackbar's range is set, since the place of 0 along the track depends on
    // both ends.
    DlgAlignToTrackbarThumb(hDlg, 0, s.nTrack, s.nZero);
}

// Prepares the window in a fixed order: texts and sheet, the tabbed form's rule check, the saved
// copy, the list, the ranges, the sliders, and last the stored values and the enable state.
void Init(HWND hDlg, const AdjustKind& k, LPARAM lParam) {
    if (k.bTabbed)
        StoreStopIconRectExp(hDlg);
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, k.nDialog, k.pszTable, lParam);
    HWND hToolWnd = CreateToolWnd(hDlg);
    // The tabbed editor's form checks the rules first and keeps what they changed.
    if (k.bTabbed)
        DoConstraints(0, hDlg, hToolWnd, 0, -1, 0);
    // Taken after the rule check, so in the tabbed form Cancel goes back to the settings as the
    // rules left them, not as they were before the dialog opened.
    if (const OEMDEV* p = Stamp_DlgDev(hDlg))
        memcpy(k.pCopy, p, OEMDEV_SIZE);
    Stamp_FillList(hDlg, k.nColorList, k.pszColorList);
    if (const EDITRULE* pRule = UiEditRuleFind(k.density.nEdit)) {
        // A rule whose minimum is above its maximum is ignored and the earlier range stays. This
        // must happen before SetUpSlider, which reads the range for the controls and their end
        // labels.
        if (pRule->nMinValue <= pRule->nMaxValue) {
            k.pRange->nMin = pRule->nMinValue;
            k.pRange->nMax = pRule->nMaxValue;
        }
    }
    SetUpSlider(hDlg, k, k.density, pSheet);
    if (k.bContrast)
        SetUpSlider(hDlg, k, k.contrast, pSheet);
    ShowAll(hDlg, k);
    Enable(hDlg, k);
}

// Runs on each change of the edit's text. The filter works on the control, so ReadValid reads the
// control again instead of using szText. A half-typed number such as "-" leaves the stored value
// and the trackbar as they were. The edit itself is not rewritten with the number, so this does
// not disturb typing.
void OnEdit(HWND hDlg, const AdjustKind& k, const Slider& s) {
    WCHAR szText[64] = {};
    GetDlgItemTextW(hDlg, s.nEdit, szText, 64);
    DlgFilterNumberText(hDlg, s.nEdit, szText, TRUE, FALSE);
    POEMDEV p = Stamp_DlgDev(hDlg);
    INT n = 0;
    if (p && ReadValid(hDlg, k, s, &n)) {
        SetShort(p, s.cbOffset, n);
        DlgSetTrackbarPos(hDlg, s.nTrack, n);
    }
}

void OnScroll(HWND hDlg, const AdjustKind& k, HWND hTrack) {
    // The second entry is null for a dialog without contrast and is skipped. Otherwise the row is
    // found by comparing its trackbar with the window that sent the scroll message.
    for (const Slider* s : {&k.density, k.bContrast ? &k.contrast : nullptr}) {
        if (!s || GetDlgItem(hDlg, s->nTrack) != hTrack)
            continue;
        // The position is asked from the trackbar, because the scroll message carries it only
        // while the thumb is dragged.
        const INT n = static_cast<INT>(SendMessageW(hTrack, TBM_GETPOS, 0, 0));
        DlgSetUpDownPos32(hDlg, s->nSpin, n);
        Stamp_ShowNumber(hDlg, s->nEdit, n);
        // Goes through the same path as typing, so a slid value is checked and stored by the same
        // rules.
        OnEdit(hDlg, k, *s);
    }
}

// Stores the new colour first, because the rules are checked against the settings, and takes it
// back when they refuse. Any other result keeps it.
void OnColor(HWND hDlg, const AdjustKind& k) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    INT nId = 0;
    if (!p)
        return;
    // The colour before the change, needed to undo both the setting and the list's selection.
    const SHORT nKept = GetShort(p, k.cbColor);
    if (Stamp_GetSelectedId(hDlg, k.nColorList, &nId))
        SetShort(p, k.cbColor, nId);
    const UINT n = DoConstraints(0, hDlg, nullptr, k.wConstraintId, -1, 0);
    if (n == kRefusedByUser || n == kRefusedByRule) {
        SetShort(p, k.cbColor, nKept);
        Stamp_SelectById(hDlg, k.nColorList, nKept);
    }
    // Runs after acceptance and refusal alike, so the enable state follows whatever settings the
    // check left.
    Enable(hDlg, k);
}

// A refused number: message nMessage (when the table has one) with the range, the focus on the edit.
void Refuse(HWND hDlg, UINT nMessage, INT nMin, INT nMax, INT nEdit) {
    if (UiHasMessageText(nMessage))
        Stamp_RangeMessage(hDlg, nMessage, nMin, nMax, nEdit);
    else
        SetFocus(GetDlgItem(hDlg, nEdit));
}

// Checks everything again, since an edit can hold text that OnEdit refused to store. Each value is
// stored as soon as it passes: with a bad contrast, the colour and density are already written
// when the message appears. The dialog then stays open, and Cancel can still restore the copy from
// the opening.
INT_PTR Ok(HWND hDlg, const AdjustKind& k) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    INT nId = 0;
    if (!Stamp_GetSelectedId(hDlg, k.nColorList, &nId)) {
        SetFocus(GetDlgItem(hDlg, k.nColorList));
        return TRUE;
    }
    if (p)
        SetShort(p, k.cbColor, nId);
    INT n = 0;
    if (!ReadValid(hDlg, k, k.density, &n)) {
        // Message 94 is for the density with the range in force, message 95 below for the contrast
        // with its fixed range.
        Refuse(hDlg, 94, k.pRange->nMin, k.pRange->nMax, k.density.nEdit);
        return TRUE;
    }
    if (p)
        SetShort(p, k.density.cbOffset, n);
    if (k.bContrast) {
        if (!ReadValid(hDlg, k, k.contrast, &n)) {
            Refuse(hDlg, 95, kContrastMin, kContrastMax, k.contrast.nEdit);
            return TRUE;
        }
        if (p)
            SetShort(p, k.contrast.cbOffset, n);
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

// Takes only this dialog's own fields from the defaults and leaves the rest of the settings alone.
// The saved copy is not touched, so Cancel after this still returns to the settings from the
// opening. If the defaults can't be had, nothing changes.
void Default(HWND hDlg, const AdjustKind& k) {
    DlgEnsureFocus(hDlg, 1032);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto d = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(Stamp_DlgSheet(hDlg), d.get()))
        return;
    SetShort(p, k.cbColor, GetShort(d.get(), k.cbColor));
    SetShort(p, k.density.cbOffset, GetShort(d.get(), k.density.cbOffset));
    if (k.bContrast)
        SetShort(p, k.contrast.cbOffset, GetShort(d.get(), k.contrast.cbOffset));
    ShowAll(hDlg, k);
    Enable(hDlg, k);
}

void DrawColor(const AdjustKind& k, HWND hDlg, const DRAWITEMSTRUCT* pd) {
    // The stamp's dialog leaves its colour rows to the shared drawing function; both copy-guard
    // forms are drawn below.
    if (k.nDialog == 2103) {
        Stamp_DrawIconComboItem(hDlg, pd);
        return;
    }
    // An itemID of -1 means that there is no row to draw, so only the focus part below runs.
    if (pd->itemID != static_cast<UINT>(-1) && (pd->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DlgFillItemBackground(pd, 0);
        if (const BYTE* pRow = reinterpret_cast<const BYTE*>(pd->itemData)) {
            WCHAR szText[49] = {};
            Stamp_RowText(pRow, szText);
            // Indexed by row id. Ids 2 to 7 have their own picture, so id 4 gives 1067; the first
            // two entries only fill the places of 0 and 1. An id outside 2 to 7, such as 9, falls
            // back to 1068 without reading the array.
            static const UINT kSwatch[] = {1068, 1068, 1072, 1070, 1067, 1073, 1071, 1069};
            const LONG nId = Cp_RowId(pRow);
            WORD wIcon = 0;
            memcpy(&wIcon, pRow + offsetof(OPTLISTITEM, wIconId), sizeof(wIcon));
            // The row's own icon is passed only when the row carries a warning; otherwise 0xFFFF
            // goes in its place.
            DlgDrawItemIconBitmapText(pd, Cp_RowWarning(pRow) ? wIcon : 0xFFFF,
                                      nId >= 2 && nId <= 7 ? kSwatch[nId] : 1068, 1063, 0, szText, 16, 16);
        }
    }
    // A pure focus change skips the drawing above and comes straight here. After a full redraw the
    // focus is drawn only if the row has the focus state and the control really holds the keyboard
    // focus.
    if (pd->itemID == static_cast<UINT>(-1) || pd->itemAction == ODA_FOCUS ||
        ((pd->itemState & ODS_FOCUS) && GetFocus() == pd->hwndItem))
        DlgDrawItemFocus(pd, 0);
}

// The message handling shared by the three dialogs. The hook sees each message first and can
// answer it in place of this switch.
INT_PTR Proc(const AdjustKind& k, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(k.nDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        Init(hDlg, k, lParam);
        // FALSE keeps the dialog manager from setting the focus itself.
        return FALSE;
    case WM_HSCROLL:
        OnScroll(hDlg, k, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_COMMAND:
        // The switch is on the whole wParam, so the plain ids match only with notification code 0;
        // notifications from the list and the edits are compared with their codes in the default
        // branch.
        switch (wParam) {
        case IDOK:
            return Ok(hDlg, k);
        case IDCANCEL:
            if (POEMDEV p = Stamp_DlgDev(hDlg))
                memcpy(p, k.pCopy, OEMDEV_SIZE);
            EndDialog(hDlg, 2);
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, k.nHelpTopic);
            return TRUE;
        case 1032:
            Default(hDlg, k);
            return TRUE;
        default:
            // CBN_SELENDOK comes when a choice is accepted, so the rules are not run for every row
            // passed in the open list.
            if (wParam == MAKEWPARAM(k.nColorList, CBN_SELENDOK)) {
                OnColor(hDlg, k);
                return TRUE;
            }
            if (wParam == MAKEWPARAM(k.density.nEdit, EN_CHANGE)) {
                OnEdit(hDlg, k, k.density);
                return TRUE;
            }
            if (k.bContrast && wParam == MAKEWPARAM(k.contrast.nEdit, EN_CHANGE)) {
                OnEdit(hDlg, k, k.contrast);
                return TRUE;
            }
            return FALSE;
        }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // For an owner-drawn combo box this can arrive before WM_INITDIALOG, so the answer uses
        // only the constant description and nothing that Init sets up. The height of 20 leaves
        // room for the 16 by 16 pictures.
        if (!pm || pm->CtlID != static_cast<UINT>(k.nColorList))
            return FALSE;
        pm->itemHeight = 20;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Only the tabbed form has the two stop icons, 3213 and 3221, so they are tested before
        // the colour list.
        if (pd && k.bTabbed && (pd->CtlID == 3213 || pd->CtlID == 3221)) {
            ReqDrawStopInfoIconExp(hDlg, static_cast<INT>(pd->CtlID), pd);
            return TRUE;
        }
        if (!pd || pd->CtlID != static_cast<UINT>(k.nColorList))
            return FALSE;
        DrawColor(k, hDlg, pd);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, k.pHelp);
    default:
        return FALSE;
    }
}

} // namespace

// A dialog procedure has no parameter for the kind, so each dialog has a thin one that binds its
// own description.
INT_PTR CALLBACK Cp_UCopyCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Proc(kCp, hDlg, uMsg, wParam, lParam);
}

INT_PTR CALLBACK Cp_PspCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Proc(kSs, hDlg, uMsg, wParam, lParam);
}

INT_PTR CALLBACK Cp_CseUCopyCAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return Proc(kCse, hDlg, uMsg, wParam, lParam);
}

INT_PTR DlgBox_CSE_CP_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    // The template id and the procedure must belong to the same kind, or the control ids in the
    // description won't match the window. The sheet travels as lParam to Init.
    return MyDialogBox(GetDlgResInst(), hParent, kCse.nDialog, Cp_CseUCopyCAdjustDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_CPE_CP_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kCp.nDialog, Cp_UCopyCAdjustDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_CPE_SS_ColorSetting(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kSs.nDialog, Cp_PspCAdjustDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}
