// The Color Setting dialog: the hook chain, help, the profile buttons, and the driver's own editing of the
// per-object settings where the device library does not take the dialog.
#include "colorsetting.h"

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgctl.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "fetchdesk.h"
#include "profilemgr.h"
#include "qadjdialog.h"
#include "qualitypage.h"

namespace {

// Pairs of control id and help topic, closed by a zero pair. A label and its list share a topic,
// for example 1468 and 1354 both lead to 6660, so a new row on the form needs both ids here.
const DWORD kHelp[] = {
    1501, 6640, 1502, 6650, 1503, 6650,      1504, 6650,      1468, 6660,      1402, 6660, 1354, 6660,
    1469, 6670, 1403, 6670, 1335, 6670,      1471, 6675,      1505, 6675,      1332, 6675, 2509, 6677,
    1506, 6680, 1507, 6690, 1508, 6690,      1509, 6690,      1465, 6700,      1400, 6700, 1353, 6700,
    1466, 6710, 1401, 6710, 1334, 6710,      1467, 6720,      1510, 6720,      1330, 6720, 2510, 6721,
    1473, 6730, 1511, 6740, 1512, 6740,      1513, 6740,      1514, 6750,      1515, 6750, 1516, 6750,
    1517, 6760, 1518, 6760, 1519, 6760,      1520, 6770,      1521, 6770,      1522, 6770, 2511, 6771,
    1477, 6780, 1475, 6790, 1632, 6634,      1636, 6634,      1634, 6634,      1597, 6860, 1601, 6860,
    1599, 6860, 1589, 6865, 1594, 6865,      1592, 6865,      1582, 6870,      1587, 6870, 1584, 6870,
    1625, 6855, 1629, 6855, 1627, 6855,      1398, 6810,      1482, 6810,      1524, 6810, 1408, 6820,
    1486, 6820, 1525, 6820, 1526, 6830,      1527, 6830,      1529, 6850,      1528, 6850, 1530, 6840,
    1393, 6840, 1032, 9510, 1069, (DWORD)-1, 1523, (DWORD)-1, 1630, (DWORD)-1, 0,    0};
static_assert(sizeof(kHelp) / sizeof(kHelp[0]) == 2 * (75 + 1)); // 75 controls and the ending pair

// The settings the driver's own form edits: a list (its keyword's option rows) or the graphics pair.
struct FIELD {
    // The same id finds the row in StandInChange and Command, and the list in FillLists and
    // ShowValues, so it must be unique within kFields.
    INT nCtrlId;
    LPCSTR pszList; // null: the two graphics buttons
    // Place of the setting inside OEMDEV. With cbField 2 it is read and written as a signed SHORT,
    // with any other size as one unsigned byte.
    size_t cbOffset;
    size_t cbField;
    LPCWSTR pszLabel;
    INT nLabelId; // the label's id, which the help table gives the row's topic
};
// The order is part of the layout: BuildForm puts row 0 on top, rows 1 and 2 into the image group
// and rows 3 to 5 into the text group. A row added or moved here needs the loop bounds there
// changed too.
const FIELD kFields[] = {
    {1634, "RGBProf", offsetof(OEMDEV, nCommonRGBColor), 2, TEXT("RGB Source:"), 1632},
    {1354, "Img_RGBColorMatch", offsetof(OEMDEV, ColorImage.nColorChg), 1, TEXT("Color Matching:"), 1468},
    {1332, "Img_Halftone", offsetof(OEMDEV, ColorImage.nScreen), 1, TEXT("Halftone:"), 1471},
    {1353, "Text_RGBColorMatch", offsetof(OEMDEV, ColorChar.nColorChg), 1, TEXT("Color Matching:"), 1465},
    {1334, "Text_RGBGray", offsetof(OEMDEV, ColorChar.nMkBlack), 1, TEXT("Gray:"), 1466},
    {1330, "Text_Halftone", offsetof(OEMDEV, ColorChar.nScreen), 1, TEXT("Halftone:"), 1467},
};
constexpr INT kGraphText = 1475;  // graphics take the text settings (nColorGraphics 0)
constexpr INT kGraphImage = 1477; // graphics take the image settings (1)
// The groups of the driver's form: images, text, graphics (the help table's group topics).
constexpr INT kImageGroup = 1501;
constexpr INT kTextGroup = 1506;
constexpr INT kGraphicsGroup = 1473;
// Opens the Color Adjust dialog (models with colour adjustment per object).
constexpr INT kColorAdjust = 1146;

// The label-clipping self-test of every form: the driver's own form from the top (absent where the device
// library takes the dialog), then the template's buttons (a form without one writes nothing for it).
const CLIPTESTROW kClipRows[] = {
    {1632, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1634, CLIPTEST_COMBOITEMS, u"RGBSource Combo", 32, CLIPTEST_UNITS, 0},
    {kImageGroup, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1468, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1354, CLIPTEST_COMBOITEMS, u"ImageColorMatching Combo", 32, CLIPTEST_UNITS, 0},
    {1471, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1332, CLIPTEST_COMBOITEMS, u"ImageHalftone Combo", 32, CLIPTEST_UNITS, 0},
    {kTextGroup, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {1465, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1353, CLIPTEST_COMBOITEMS, u"TextColorMatching Combo", 32, CLIPTEST_UNITS, 0},
    {1466, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1334, CLIPTEST_COMBOITEMS, u"TextGray Combo", 32, CLIPTEST_UNITS, 0},
    {1467, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1330, CLIPTEST_COMBOITEMS, u"TextHalftone Combo", 32, CLIPTEST_UNITS, 0},
    {kGraphicsGroup, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0},
    {kGraphText, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {kGraphImage, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {kColorAdjust, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1528, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1393, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// The dialog the driver edits itself (the device library did not take its start); null otherwise.
HWND s_hStandIn = nullptr;
// Made in StandInInit, handed to each DoConstraints call and forgotten together with s_hStandIn on
// WM_DESTROY.
HWND s_hToolWnd = nullptr;

// The sheet context kept in the dialog's user slot. It can still be null for messages that arrive
// before the dialog's start, which is why Command tests it first.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The working settings, edited in place. A null sheet gives null, and callers test the result
// before they read or write through it.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// The number comes from the dialog window's own id slot, cut to 16 bits; the start and the hint
// display both use it to name the dialog.
INT TemplateId(HWND hDlg) {
    return static_cast<INT>(GetWindowLongPtrW(hDlg, GWLP_ID) & 0xFFFF);
}

// A two-byte field keeps its sign and a one-byte field does not: stored 0xFFFF reads as -1, stored
// 0xFF as 255. ShowValues compares this number with the rows' values, so the rows must use the
// same form. The copy avoids relying on the field's alignment.
LONG ReadField(const OEMDEV* p, const FIELD& f) {
    if (f.cbField == 2) {
        SHORT n;
        memcpy(&n, reinterpret_cast<const BYTE*>(p) + f.cbOffset, 2);
        return n;
    }
    return reinterpret_cast<const BYTE*>(p)[f.cbOffset];
}

// The value is cut to the field's size, so 256 written to a one-byte field is stored as 0 and
// ShowValues would then look for the row with value 0.
void WriteField(POEMDEV p, const FIELD& f, LONG n) {
    if (f.cbField == 2) {
        const SHORT s = static_cast<SHORT>(n);
        memcpy(reinterpret_cast<BYTE*>(p) + f.cbOffset, &s, 2);
    } else {
        reinterpret_cast<BYTE*>(p)[f.cbOffset] = static_cast<BYTE>(n);
    }
}

// The option rows of a list (48-byte heads: key at 4, value at 36; text at 48).
struct ROWS {
    // Null when the keyword has no usable rows; FillLists then leaves the list empty.
    const BYTE* pFirst = nullptr;
    DWORD cbRow = 0;
};
ROWS RowsOf(LPCSTR pszList) {
    ROWS r;
    r.pFirst = static_cast<const BYTE*>(GetStartupOptionList(pszList, 0, &r.cbRow));
    // A row must hold the 48-byte head and at least one character, 50 bytes in all. This also
    // turns away a step of 0, with which the walk in FillLists would never move on.
    if (r.cbRow < sizeof(CMNDCITEMHEAD) + sizeof(WCHAR))
        r.pFirst = nullptr;
    return r;
}
LONG RowValue(const BYTE* pRow) {
    LONG n;
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(n));
    return n;
}

// A control of the driver's form in dialog units.
void MakeControl(HWND hDlg, LPCWSTR pszClass, LPCWSTR pszText, DWORD dwStyle, INT nId, RECT rc) {
    // The rectangle arrives in dialog units and is turned into pixels by the dialog's font, so
    // this must come before the window is created. It is a copy, so the caller's rectangle stays
    // as it was.
    MapDialogRect(hDlg, &rc);
    HWND h =
        CreateWindowExW(0, pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, rc.left, rc.top,
                        rc.right - rc.left, rc.bottom - rc.top, hDlg,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), GetModuleInstance(), nullptr);
    // A control made by hand starts with the system font and would not match the template's own
    // buttons; it takes the dialog's font here.
    if (h)
        SendMessageW(h, WM_SETFONT, SendMessageW(hDlg, WM_GETFONT, 0, 0), FALSE);
}

// The form: the RGB source on top, images on the left, text on the right, graphics below.
void BuildForm(HWND hDlg) {
    const DWORD kLabel = SS_LEFT | SS_NOPREFIX;
    const DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    MakeControl(hDlg, TEXT("STATIC"), kFields[0].pszLabel, kLabel, kFields[0].nLabelId, RECT{12, 12, 92, 22});
    // The height of a drop-down list includes its opened part: 80 units here, of which the closed
    // control shows just the top line.
    MakeControl(hDlg, TEXT("COMBOBOX"), TEXT(""), kCombo, kFields[0].nCtrlId, RECT{96, 10, 246, 90});
    MakeControl(hDlg, TEXT("BUTTON"), TEXT("Image"), BS_GROUPBOX, kImageGroup, RECT{7, 30, 198, 96});
    MakeControl(hDlg, TEXT("BUTTON"), TEXT("Text"), BS_GROUPBOX, kTextGroup, RECT{206, 30, 398, 96});
    for (INT i = 1; i < 6; i++) {
        const bool bText = i >= 3;
        const INT x = bText ? 213 : 14;
        // Rows are 16 units apart in each column. For i = 4, the second text row, x is 213 and y
        // is 44 + 16 * 1 = 60, so the label starts at y 62 and the list spans x 287 to 391, inside
        // the group that ends at 398.
        const INT y = 44 + 16 * (bText ? i - 3 : i - 1);
        MakeControl(hDlg, TEXT("STATIC"), kFields[i].pszLabel, kLabel, kFields[i].nLabelId,
                    RECT{x, y + 2, x + 70, y + 12});
        MakeControl(hDlg, TEXT("COMBOBOX"), TEXT(""), kCombo, kFields[i].nCtrlId,
                    RECT{x + 74, y, x + 178, y + 80});
    }
    MakeControl(hDlg, TEXT("BUTTON"), TEXT("Graphics"), BS_GROUPBOX, kGraphicsGroup, RECT{7, 102, 398, 126});
    // WS_GROUP on the first button and not on the second joins the two into one radio group, so a
    // click on one clears the other.
    MakeControl(hDlg, TEXT("BUTTON"), TEXT("Same as Text"), BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                kGraphText, RECT{14, 112, 150, 122});
    MakeControl(hDlg, TEXT("BUTTON"), TEXT("Same as Image"), BS_AUTORADIOBUTTON, kGraphImage,
                RECT{213, 112, 350, 122});
    if (GetCmnDcFeatures().fgDlg_ColorAdjust != 0)
        MakeControl(hDlg, TEXT("BUTTON"), TEXT("Color &Adjust..."), BS_PUSHBUTTON | WS_TABSTOP, kColorAdjust,
                    RECT{318, 140, 398, 154});
}

// Each row's value travels with its text as item data, so neither storing nor showing a setting
// depends on the position in the list. The lists are not sorted and keep the order of the rows.
void FillLists(HWND hDlg) {
    for (const FIELD& f : kFields) {
        HWND hList = GetDlgItem(hDlg, f.nCtrlId);
        if (!hList)
            continue;
        SendMessageW(hList, CB_RESETCONTENT, 0, 0);
        const ROWS r = RowsOf(f.pszList);
        // A row with an empty key ends the table; there is no count.
        for (const BYTE* pRow = r.pFirst; pRow && pRow[offsetof(CMNDCITEMHEAD, szKey)]; pRow += r.cbRow) {
            WCHAR szText[49];
            memcpy(szText, pRow + sizeof(CMNDCITEMHEAD), 48 * sizeof(WCHAR));
            // The 48 characters copied may fill the row's text with no end mark, so the buffer has
            // one more place for it.
            szText[48] = 0;
            const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
            if (i >= 0)
                SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), RowValue(pRow));
        }
    }
}

// Brings the form in line with the settings, never the other way. Setting a selection or a check
// mark from code sends no change notice, so this does not lead back into StandInChange.
void ShowValues(HWND hDlg, const OEMDEV* p) {
    for (const FIELD& f : kFields) {
        HWND hList = GetDlgItem(hDlg, f.nCtrlId);
        if (!hList)
            continue;
        const LONG n = ReadField(p, f);
        const LRESULT nCount = SendMessageW(hList, CB_GETCOUNT, 0, 0);
        LRESULT nSel = -1;
        for (LRESULT i = 0; i < nCount && nSel < 0; i++)
            if (static_cast<LONG>(SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == n)
                nSel = i;
        // A value that no row carries leaves -1, which shows the list blank; the setting itself is
        // kept until the user picks a row.
        SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
    }
    // Zero means text, and any other value shows as image.
    CheckDlgButton(hDlg, kGraphText, p->nColorGraphics == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, kGraphImage, p->nColorGraphics != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Runs when the hook did not take WM_INITDIALOG. The order matters: the controls must exist before
// the lists are filled, the rules run before the backup is taken, and the values are shown last so
// that they match the settings after that pass.
INT_PTR StandInInit(HWND hDlg, LPARAM lParam) {
    // From here on Command treats this window as the driver's own; without the mark OK, Cancel and
    // the lists would be left unanswered.
    s_hStandIn = hDlg;
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, TemplateId(hDlg), "Dlg_ColorSetting", lParam);
    BuildForm(hDlg);
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    FillLists(hDlg);
    // Control 0 stands for no single control, so the rules look at the form as a whole;
    // StandInChange passes the id of the control that changed.
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, TemplateId(hDlg));
    // Cancel puts back what the dialog opened with, after the rules' first pass.
    UiBackupDlgDevmode(pSheet);
    if (POEMDEV p = Dev(pSheet))
        ShowValues(hDlg, p);
    // Without the right to change document settings the six lists, the two graphics buttons and
    // Default are greyed, while their values stay readable.
    if (!UiCanModifyDocSettings(pSheet)) {
        for (const FIELD& f : kFields)
            EnableWindow(GetDlgItem(hDlg, f.nCtrlId), FALSE);
        EnableWindow(GetDlgItem(hDlg, kGraphText), FALSE);
        EnableWindow(GetDlgItem(hDlg, kGraphImage), FALSE);
        EnableWindow(GetDlgItem(hDlg, 1032), FALSE);
    }
    return TRUE;
}

// One change of the form: the value stored, the rules asked for the control; refused: the value back.
INT_PTR StandInChange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    if (nId == kGraphText || nId == kGraphImage) {
        // The new value is written before the rules are asked, so the old one must be kept for a
        // refusal. With 0 kept and Same as Image clicked, the field becomes 1; a result of 100 or
        // 101 returns it to 0, and ShowValues moves the mark back.
        const BYTE byKept = p->nColorGraphics;
        p->nColorGraphics = nId == kGraphImage ? 1 : 0;
        const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nId), -1, 0);
        if (nResult == 100 || nResult == 101)
            p->nColorGraphics = byKept;
    } else {
        for (const FIELD& f : kFields) {
            if (f.nCtrlId != nId)
                continue;
            const LRESULT nSel = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
            // With nothing selected there is no item data to store, so the setting stays and the
            // rules are not asked.
            if (nSel < 0)
                return TRUE;
            const LONG nKept = ReadField(p, f);
            WriteField(p, f, static_cast<LONG>(SendDlgItemMessageW(hDlg, nId, CB_GETITEMDATA, nSel, 0)));
            const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nId), -1, 0);
            if (nResult == 100 || nResult == 101)
                WriteField(p, f, nKept);
        }
    }
    DispHintControl(hDlg, pSheet, TemplateId(hDlg));
    // Shown again from the settings and not from the control, so a refused choice jumps back on
    // screen too.
    ShowValues(hDlg, p);
    return TRUE;
}

// Copies only this form's six fields and the graphics choice out of a complete set of defaults;
// the job's other settings stay as they are. The change goes to the working settings, so Cancel
// still undoes it.
INT_PTR StandInDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    DlgEnsureFocus(hDlg, 1032);
    if (!p || !pCmn)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    // If the defaults cannot be built, nothing has been written yet and the form stays unchanged.
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    for (const FIELD& f : kFields)
        WriteField(p, f, ReadField(pDefault.get(), f));
    p->nColorGraphics = pDefault->nColorGraphics;
    // Asked once, after all the fields are written, so the rules do not judge a mixture of old and
    // default values.
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, TemplateId(hDlg));
    ShowValues(hDlg, p);
    return TRUE;
}

// Works in two parts. Help, the download tool and Manage Profiles are served for either kind of
// dialog when the hook leaves them; everything after the s_hStandIn test belongs to the driver's
// own form.
INT_PTR Command(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case 9:
        // The clipping self-test gets the first chance at the Help button; the help topic opens
        // only when the test reports that it did not run.
        if (!ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Color Setting Dialog", kClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, UiIsCoreSheet(pSheet) ? 6632 : 6633);
        return FALSE;
    case 1393:
        if (Quality_RunFetchDesk() == 0)
            UiMessageBoxMsg(hDlg, 8, 410, 0, MB_ICONWARNING, 0, 0);
        return TRUE;
    case 1528:
        // The message is sent to the dialog itself and so passes through
        // Quality_ColorSettingDlgProc, where the hook can pick it up; the driver's own switch does
        // nothing with it.
        if (DlgBox_ManageProfile(hDlg, pSheet) == 1)
            SendMessageW(hDlg, COLORSETTING_PROFILES_CHANGED, 0, 0);
        return TRUE;
    default:
        break;
    }
    // A dialog taken by the device library stops here: its OK and Cancel must not be ended by the
    // driver, nor its controls written to the settings.
    if (hDlg != s_hStandIn)
        return FALSE;
    switch (nId) {
    case IDOK:
        // Nothing is left to store, because each accepted change was written to the working
        // settings when it was made.
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        return Cp_CancelDialog(hDlg, pSheet);
    case 1032:
        return wCode == BN_CLICKED ? StandInDefault(hDlg, pSheet) : FALSE;
    case kColorAdjust:
        // The sub-dialog edits the same working settings, so after its OK the rules, the hints and
        // the form are all brought up to date.
        if (wCode == BN_CLICKED && DlgBox_QAdjColorAdjust(hDlg, pSheet) == 1) {
            DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
            DispHintControl(hDlg, pSheet, TemplateId(hDlg));
            if (POEMDEV p = Dev(pSheet))
                ShowValues(hDlg, p);
        }
        return TRUE;
    case kGraphText:
    case kGraphImage:
        return wCode == BN_CLICKED ? StandInChange(hDlg, pSheet, nId) : FALSE;
    default:
        // The driver acts on CBN_SELENDOK, the notice of an accepted choice; moving through an
        // open list or closing it without a choice stores nothing.
        for (const FIELD& f : kFields)
            if (f.nCtrlId == nId)
                return wCode == CBN_SELENDOK ? StandInChange(hDlg, pSheet, nId) : FALSE;
        return FALSE;
    }
}

} // namespace

// Types 1 to 8 pick from the table, so type 4 gives 2506; any other type falls back to 125.
INT Quality_ColorSettingHookId(void) {
    static const INT kHooks[8] = {123, 125, 123, 2506, 2508, 2530, 2590, 3296};
    const INT nType = GetCmnDcFeatures().nDlg_ColorSetting;
    return nType >= 1 && nType <= 8 ? kHooks[nType - 1] : 125;
}

INT_PTR CALLBACK Quality_ColorSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    INT_PTR nResult = 0;
    // The hook comes before the driver's own handling, WM_INITDIALOG included. That is what
    // decides who edits the dialog: if the hook answers the start, StandInInit never runs and
    // s_hStandIn is not set for this window.
    if (Dlg_RunHook(Quality_ColorSettingHookId(), hDlg, uMsg, wParam, lParam, &nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG:
        return StandInInit(hDlg, lParam);
    case WM_DESTROY:
        // The handles are dropped only when the window that set them goes, so a hook-run dialog
        // leaves them alone.
        if (hDlg == s_hStandIn) {
            s_hStandIn = nullptr;
            s_hToolWnd = nullptr;
        }
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // These two owner-drawn items get the stop icon drawing; other owner-drawn items go to the
        // hint drawing.
        if (pItem && (pItem->CtlID == 1529 || pItem->CtlID == 1530))
            return Quality_DrawStopIconItem(hDlg, pItem);
        return pItem ? Dlg_DrawHintItem(hDlg, wParam, pItem) : FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_COMMAND:
        return Command(hDlg, wParam);
    default:
        return FALSE;
    }
}

// The sheet is passed twice: once for the launcher itself, and once as the start parameter that
// StandInInit receives in lParam.
INT_PTR DlgBox_ColorSetting(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, DlgBox_ColorSettingTemplate(pSheet), Quality_ColorSettingDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
