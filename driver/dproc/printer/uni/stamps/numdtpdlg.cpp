// The date/time/page stamp dialog in its numbering form: the numbering stamp (on or off, first number,
// density, text size), the date stamp (on or off, format, position) and the page numbers (on or off, first
// number, position). Switches and numbers are stored and checked at once, the lists at OK; Cancel puts the
// sheet's backup back, also over what the checks and the format dialog changed meanwhile.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../quality/qualitypage.h"
#include "../startup/uniglobals.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"

namespace {

constexpr INT kDialog = STAMP_DLG_NUMDATETIMEPAGE;
constexpr INT kNumCheck = 2602, kNumEdit = 1714, kNumSpin = 1715, kNumRange = 1716, kDensity = 2605,
              kTextSize = 2607;
constexpr INT kDateCheck = 2237, kDateText = 2059, kDateEdit = 2060, kDatePos = 2066;
constexpr INT kPageCheck = 2239, kStartEdit = 2241, kStartSpin = 1378, kStartRange = 1392, kPagePos = 2082;
// The ids under which the rules know the date and page-number switches.
constexpr WORD kDateRuleId = 2113, kPageRuleId = 2114;

// Set in OnInit and passed to the later checks of this dialog. Being file-wide, it serves one open
// dialog at a time.
HWND s_hToolWnd = nullptr;
// The tooltip window of the open date/time/page stamp dialog, whichever form it has.
HWND s_hParentToolWnd = nullptr;
// Set while the dialog writes its own edits: their change notices are not the user's.
bool s_bShowing = false;

// Ends with 0, as do the group lists below. It includes the check boxes themselves, which the
// group lists leave out.
const INT kLocked[] = {2602, 2603, 1712, 1714, 1715, 2604, 2605, 2606, 2607, 1703, 2237, 2058, 2059,
                       2065, 2066, 1704, 2239, 1606, 2241, 1378, 1392, 2081, 2082, 1032, 0};
// The controls that follow the numbering switch. Its check box 2602 is left out on purpose: greyed
// with the group, it could never switch the group on again. The same holds for 2237 and 2239 in
// the next two lists.
const INT kNumbering[] = {1712, 1714, 1715, 1716, 2604, 2605, 2606, 2607, 0};
const INT kDate[] = {2058, 2059, 2060, 2065, 2066, 0};
const INT kPage[] = {1606, 2241, 1378, 1392, 2081, 2082, 0};
// Pairs of control id and help id that run on over the line ends: 2605 closes the first row and
// its 4553 opens the second. The value (DWORD)-1 means no help, and 0, 0 ends the table.
const DWORD kHelp[] = {2602, 4551, 2603, 4551, 1712, 4552, 1714, 4552, 1715, 4552,      2604,      4553, 2605,
                       4553, 2606, 4554, 2607, 4554, 224,  4400, 2237, 4410, 1703,      (DWORD)-1, 2058, 4420,
                       2060, 4430, 2065, 4460, 2066, 4460, 2239, 4500, 1704, (DWORD)-1, 1606,      4520, 2241,
                       4520, 1378, 4520, 1392, 4520, 2081, 4550, 2082, 4550, 1032,      9510,      0,    0};

// The numbering start number's range: the model's, fitted to its 16-bit field (a description may author
// more, as the Q8450N's 1 to 99999 does).
INT NumMin() {
    const INT n = UiGetNumberingStartNumMin();
    // For example, 0 becomes 1 and 40000 becomes 32767, while 500 passes unchanged.
    return n < 1 ? 1 : n > 32767 ? 32767 : n;
}
// Never falls below NumMin, so the range cannot turn inside out: a minimum of 5 with a maximum of
// 3 gives 5 to 5. A maximum of 99999 gives 32767.
INT NumMax() {
    const INT n = UiGetNumberingStartNumMax();
    return n > 32767 ? 32767 : n < NumMin() ? NumMin() : n;
}

// Raises s_bShowing for the length of a scope. An edit sends EN_CHANGE while its text is being
// set, so the flag is still up when OnNumberEdit looks at it. The flag does not count, so the end
// of an inner scope would clear it for an outer one; keep these scopes apart.
struct Showing {
    Showing() { s_bShowing = true; }
    ~Showing() { s_bShowing = false; }
};

// Numbers the dialog writes itself go through here; a direct Stamp_ShowNumber would be taken for
// the user's typing.
void ShowInt(HWND hDlg, INT nCtrlId, INT nValue) {
    Showing s;
    Stamp_ShowNumber(hDlg, nCtrlId, nValue);
}

// Brings the controls in line with the record after any change. The groups are enabled or greyed
// first and the permission lock comes last, so that enabling a group cannot override the lock.
void UpdateControls(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    DATETIMEFORMAT f;
    memcpy(&f, &p->DPE_DateTime, sizeof(f));
    Stamp_ShowDateTimeText(hDlg, kDateText, &f);
    // Only the exact value 1 counts as on; any other value greys the group, just as ShowSettings
    // leaves its box unchecked.
    Stamp_EnableItems(hDlg, kNumbering, p->DateTimePageNo.bNumberingPRN == 1);
    Stamp_EnableItems(hDlg, kDate, p->DateTimePageNo.bDateTime == 1);
    Stamp_EnableItems(hDlg, kPage, p->DateTimePageNo.bPageNo == 1);
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

// Fills the controls from the record. The lists must have their entries before this runs, or there
// would be nothing to select.
void ShowSettings(HWND hDlg, const OEMDEV* p) {
    const DATETIMEPAGENO& d = p->DateTimePageNo;
    DlgSetCheck(hDlg, kDateCheck, d.bDateTime == 1 ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hDlg, kNumCheck, d.bNumberingPRN == 1 ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hDlg, kPageCheck, d.bPageNo == 1 ? BST_CHECKED : BST_UNCHECKED);
    Stamp_SelectById(hDlg, kDensity, d.nNM_DensityPRN);
    Stamp_SelectById(hDlg, kTextSize, d.nNM_TextSizePRN);
    Stamp_SelectById(hDlg, kDatePos, d.nDT_Position);
    Stamp_SelectById(hDlg, kPagePos, d.nPN_PrintNumPos);
    ShowInt(hDlg, kStartEdit, d.nPN_StartNum);
    ShowInt(hDlg, kNumEdit, d.nNM_StartNumPRN);
}

// The order matters: the check may change the record, so the backup and the display follow it, and
// the ranges and lists are set up before ShowSettings puts values into them.
void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitCommon(hDlg, kDialog, nullptr, lParam);
    s_hToolWnd = CreateToolWnd(hDlg);
    // Also published for the page-number start dialog, which gets it through Stamp_ParentToolWnd
    // for its own start number check.
    Stamp_SetParentToolWnd(s_hToolWnd);
    StoreStopIconRectExp(hDlg);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // Cancel returns to the state after that check.
    UiBackupDlgDevmode(pSheet);
    Stamp_SetNumberRange(hDlg, kStartEdit, kStartSpin, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
    Stamp_SetNumberRange(hDlg, kNumEdit, kNumSpin, NumMin(), NumMax());
    DlgFormatItemText(hDlg, kStartRange, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
    DlgFormatItemText(hDlg, kNumRange, NumMin(), NumMax());
    Stamp_FillList(hDlg, kDensity, "DPE_NumberingDensity");
    Stamp_FillList(hDlg, kTextSize, "DPE_NumberingTextSize");
    Stamp_FillList(hDlg, kDatePos, "DPE_DateTimePosition");
    Stamp_FillList(hDlg, kPagePos, "DPE_PageNumPosition");
    if (const OEMDEV* p = UiGetPrivDevmode(pSheet))
        ShowSettings(hDlg, p);
    // Runs after the values are shown, so the groups open in the state their switches ask for.
    UpdateControls(hDlg);
}

// A switch read with its number: off with a number out of range takes the default number (shown, checked,
// the preset marked untitled).
void ReadSwitchWithNumber(HWND hDlg, INT nCheckId, BYTE* pSwitch, INT nEditId, INT nMin, INT nMax,
                          size_t cbNumber, bool bShort) {
    // The switch is written before the number is looked at, so it holds the box's state whichever
    // way this function ends.
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    *pSwitch = DlgGetCheck(hDlg, nCheckId) == BST_CHECKED ? 1 : 0;
    const UINT n = Stamp_ReadUnsigned(hDlg, nEditId);
    // Goes on only for an unchecked box with a bad number. With a range of 1 to 999 and 0 in the
    // edit, an unchecked box leads to the default number; a checked one returns here, and OnOk
    // refuses the 0 with a message.
    if (*pSwitch != 0 || (n >= static_cast<UINT>(nMin) && n <= static_cast<UINT>(nMax)))
        return;
    auto pDefault = std::make_unique<OEMDEV>();
    // Without defaults the number in the record stays as it is; the switch has already been
    // stored.
    if (!Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    // One offset serves both records, as both are OEMDEV.
    BYTE* pField = reinterpret_cast<BYTE*>(p) + cbNumber;
    const BYTE* pFrom = reinterpret_cast<const BYTE*>(pDefault.get()) + cbNumber;
    INT nDefault = 0;
    // bShort gives the width of the field at cbNumber and must match it: SHORT for the numbering
    // number, LONG for the page number. A wrong width would overwrite the neighbouring bytes or
    // copy only half the value.
    if (bShort) {
        SHORT s = 0;
        memcpy(&s, pFrom, sizeof(s));
        memcpy(pField, &s, sizeof(s));
        nDefault = s;
    } else {
        LONG l = 0;
        memcpy(&l, pFrom, sizeof(l));
        memcpy(pField, &l, sizeof(l));
        nDefault = l;
    }
    // Shown under the guard, so OnNumberEdit does not check it a second time; the full check
    // follows right below.
    ShowInt(hDlg, nEditId, nDefault);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    EasySet_MarkUntitled(GetParent(hDlg), p);
}

// Needs a settings record, because the address of the switch is taken without a test. Command and
// OnOk both make sure of it before they get here.
void ReadNumberingCheck(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    ReadSwitchWithNumber(hDlg, kNumCheck, &p->DateTimePageNo.bNumberingPRN, kNumEdit, NumMin(), NumMax(),
                         offsetof(OEMDEV, DateTimePageNo.nNM_StartNumPRN), true);
}

// The counterpart for the page numbers, under the same condition; its number is a LONG, hence the
// false at the end.
void ReadPageNoCheck(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    ReadSwitchWithNumber(hDlg, kPageCheck, &p->DateTimePageNo.bPageNo, kStartEdit, UiGetPageNumStartNumMin(),
                         UiGetPageNumStartNumMax(), offsetof(OEMDEV, DateTimePageNo.nPN_StartNum), false);
}

// A check box change: keep the switch, read, check, undo on refusal.
void OnSwitch(HWND hDlg, INT nCheckId, WORD wRuleId, BYTE* pSwitch, void (*pfnRead)(HWND)) {
    // Taken before pfnRead runs, since that function writes the new state through the same
    // pointer.
    const BYTE kept = *pSwitch;
    if (pfnRead)
        pfnRead(hDlg);
    else
        *pSwitch = DlgGetCheck(hDlg, nCheckId) == BST_CHECKED ? 1 : 0;
    // The rule id can differ from the control id: the date box 2237 is checked as 2113 and the
    // page box 2239 as 2114, while the numbering box uses its own 2602.
    const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, wRuleId, -1, 0);
    if (nResult == 100 || nResult == 101) {
        *pSwitch = kept;
        DlgSetCheck(hDlg, nCheckId, kept == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateControls(hDlg);
}

// A number edit's change: filter, store a number in range, check unless the engine wrote it, undo on refusal.
void OnNumberEdit(HWND hDlg, INT nEditId, INT nMin, INT nMax, size_t cbField, bool bShort) {
    // Handles the user's typing in either number edit. cbField and bShort say where the number
    // lies and how wide it is, as in ReadSwitchWithNumber.
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (s_bShowing || !pSheet || !p)
        return;
    BYTE* pField = reinterpret_cast<BYTE*>(p) + cbField;
    // Four bytes hold the wider of the two kinds, a LONG; for a SHORT only the first two are used.
    BYTE abKept[4] = {};
    const size_t cb = bShort ? sizeof(SHORT) : sizeof(LONG);
    memcpy(abKept, pField, cb);
    {
        Showing s; // the filter's own write-back is no new change
        Stamp_FilterNumberEdit(hDlg, nEditId);
    }
    INT n = 0;
    // A number that cannot be read or is out of range is not stored, and the text is left alone so
    // the user can go on typing. With 12 stored and the edit then holding an out-of-range number,
    // the record keeps 12 until OnOk judges the text.
    if (Stamp_ReadSigned(hDlg, nEditId, &n) && n >= nMin && n <= nMax) {
        if (bShort) {
            const SHORT v = static_cast<SHORT>(n);
            memcpy(pField, &v, sizeof(v));
        } else {
            const LONG v = n;
            memcpy(pField, &v, sizeof(v));
        }
    }
    // A number the constraint engine wrote itself has its mark taken here and is not checked
    // again; only the user's own change goes through the rules.
    if (!Stamp_TakeForcedNumberBit(pSheet)) {
        const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nEditId), -1, 0);
        if (nResult == 100 || nResult == 101) {
            // The raw bytes go back first, then the same bytes are read at their proper width to
            // show the old number in the edit.
            memcpy(pField, abKept, cb);
            INT nKept = 0;
            if (bShort) {
                SHORT v = 0;
                memcpy(&v, abKept, sizeof(v));
                nKept = v;
            } else {
                LONG v = 0;
                memcpy(&v, abKept, sizeof(v));
                nKept = v;
            }
            // Because of the guard in ShowInt, putting the old number back does not start another
            // round of this function.
            ShowInt(hDlg, nEditId, nKept);
        }
    }
    UpdateControls(hDlg);
}

// Works through numbering, date and page numbers in turn and stops at the first control that is
// not acceptable. Values accepted before that stay in the record; only Cancel takes them back.
INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    DATETIMEPAGENO& d = p->DateTimePageNo;
    INT nId = 0;
    // Comes before the range test below, because it may replace a bad number with the default
    // while the switch is off.
    ReadNumberingCheck(hDlg);
    if (!Stamp_GetSelectedId(hDlg, kDensity, &nId)) {
        DlgSetFocusItem(hDlg, kDensity);
        return TRUE;
    }
    // Only the low byte of the id is kept, so an id of 258 would be stored as 2. The other lists
    // are stored the same way.
    d.nNM_DensityPRN = static_cast<SHORT>(nId & 0xFF);
    if (!Stamp_GetSelectedId(hDlg, kTextSize, &nId)) {
        DlgSetFocusItem(hDlg, kTextSize);
        return TRUE;
    }
    d.nNM_TextSizePRN = static_cast<SHORT>(nId & 0xFF);
    // The range is tested only while numbering is on, so a number the user cannot edit does not
    // hold up OK.
    if (d.bNumberingPRN == 1) {
        INT n = 0;
        const INT nMin = NumMin(), nMax = NumMax();
        if (!Stamp_ReadSigned(hDlg, kNumEdit, &n) || n < nMin || n > nMax) {
            Stamp_RangeMessage(hDlg, 99, nMin, nMax, kNumEdit);
            return TRUE;
        }
        d.nNM_StartNumPRN = static_cast<SHORT>(n);
    }
    // The date switch has no number with it, so the box is read directly.
    d.bDateTime = DlgGetCheck(hDlg, kDateCheck) == BST_CHECKED ? 1 : 0;
    if (!Stamp_GetSelectedId(hDlg, kDatePos, &nId)) {
        DlgSetFocusItem(hDlg, kDatePos);
        return TRUE;
    }
    d.nDT_Position = static_cast<SHORT>(nId & 0xFF);
    // As with numbering, a bad number behind an unchecked box is settled here, ahead of the test.
    ReadPageNoCheck(hDlg);
    if (d.bPageNo == 1) {
        INT n = 0;
        const INT nMin = UiGetPageNumStartNumMin(), nMax = UiGetPageNumStartNumMax();
        if (!Stamp_ReadSigned(hDlg, kStartEdit, &n) || n < nMin || n > nMax) {
            Stamp_RangeMessage(hDlg, 98, nMin, nMax, kStartEdit);
            return TRUE;
        }
        // The field is a LONG, so the number needs no narrowing as the numbering number does.
        d.nPN_StartNum = n;
    }
    if (!Stamp_GetSelectedId(hDlg, kPagePos, &nId)) {
        DlgSetFocusItem(hDlg, kPagePos);
        return TRUE;
    }
    d.nPN_PrintNumPos = static_cast<SHORT>(nId & 0xFF);
    EndDialog(hDlg, 1);
    return TRUE;
}

// Copies field by field instead of the whole structure, because some of its members have to keep
// the user's values.
void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    DATETIMEPAGENO& d = p->DateTimePageNo;
    const DATETIMEPAGENO& s = pDefault->DateTimePageNo;
    // Also the fields this form does not show; the date/time format and the page-number style stay.
    d.bDateTime = s.bDateTime;
    d.nDT_PagetoPrint = s.nDT_PagetoPrint;
    d.nDT_Color = s.nDT_Color;
    d.nDT_Position = s.nDT_Position;
    d.bPageNo = s.bPageNo;
    d.nPN_StartPage = s.nPN_StartPage;
    d.nPN_StartNum = s.nPN_StartNum;
    d.bPN_PrintCoverCK = s.bPN_PrintCoverCK;
    d.nPN_PrintCover = s.nPN_PrintCover;
    d.nPN_PrintNumColor = s.nPN_PrintNumColor;
    d.nPN_PrintNumPos = s.nPN_PrintNumPos;
    d.bNumberingPRN = s.bNumberingPRN;
    d.nNM_StartNumPRN = s.nNM_StartNumPRN;
    d.nNM_DensityPRN = s.nNM_DensityPRN;
    d.nNM_TextSizePRN = s.nNM_TextSizePRN;
    // The numbers are shown under the guard, so OnNumberEdit runs no check while the defaults go
    // in.
    ShowSettings(hDlg, p);
    UpdateControls(hDlg);
}

// The target byte has to be in the sheet's work data before the format dialog opens. The controls
// are refreshed only if that dialog ends with 1.
void OnDateEdit(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<BYTE>(pWork, SHEETWORK_DATETIMETARGET, 2);
    if (DlgBox_DateTimeFormat(hDlg, pSheet) == 1)
        UpdateControls(hDlg);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    // The switch compares the whole wParam. BN_CLICKED is 0, so a bare id matches a click on a
    // button or check box, while the edits need their notification code packed in.
    switch (wParam) {
    case IDOK:
        return OnOk(hDlg);
    case IDCANCEL:
        return Dlg_CancelRestoreDMode(hDlg, Stamp_DlgSheet(hDlg));
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 4400);
        return TRUE;
    case 1032:
        OnDefault(hDlg);
        return TRUE;
    case kDateEdit:
        OnDateEdit(hDlg);
        return TRUE;
    case kNumCheck:
        // The address of a field is passed on, so the record must exist; without one the click is
        // taken and nothing happens.
        if (p)
            OnSwitch(hDlg, kNumCheck, kNumCheck, &p->DateTimePageNo.bNumberingPRN, ReadNumberingCheck);
        return TRUE;
    case kDateCheck:
        if (p)
            OnSwitch(hDlg, kDateCheck, kDateRuleId, &p->DateTimePageNo.bDateTime, nullptr);
        return TRUE;
    case kPageCheck:
        if (p)
            OnSwitch(hDlg, kPageCheck, kPageRuleId, &p->DateTimePageNo.bPageNo, ReadPageNoCheck);
        return TRUE;
    case MAKEWPARAM(kNumEdit, EN_CHANGE):
        OnNumberEdit(hDlg, kNumEdit, NumMin(), NumMax(), offsetof(OEMDEV, DateTimePageNo.nNM_StartNumPRN),
                     true);
        return TRUE;
    case MAKEWPARAM(kStartEdit, EN_CHANGE):
        OnNumberEdit(hDlg, kStartEdit, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax(),
                     offsetof(OEMDEV, DateTimePageNo.nPN_StartNum), false);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

HWND Stamp_ParentToolWnd(void) {
    return s_hParentToolWnd;
}

// Only the handle is kept here; creating the window is up to the caller, as OnInit does.
void Stamp_SetParentToolWnd(HWND hToolWnd) {
    s_hParentToolWnd = hToolWnd;
}

// The procedure is chosen by the same call that gives DlgBox_DateTimePageEdit its template, so the
// two always belong to the same form. Pairing them differently would leave a procedure looking for
// ids its template lacks.
DLGPROC Stamp_DateTimePageEditProc(void) {
    if (DlgBox_DateTimePageEditTemplate() == kDialog)
        return Stamp_NumDateTimePageDlgProc;
    return Stamp_DateTimePageDlgProc;
}

INT_PTR DlgBox_DateTimePageEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, DlgBox_DateTimePageEditTemplate(),
                       Stamp_DateTimePageEditProc(), reinterpret_cast<LPARAM>(pSheet));
}

// Handles its messages itself after the hooks, without the shared frame the numbering and
// page-number dialogs use; OK, Cancel and help are therefore all dealt with in Command and below.
INT_PTR CALLBACK Stamp_NumDateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInit(hDlg, lParam);
        // FALSE tells the system not to set the default focus itself.
        return FALSE;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pm && (pm->CtlID == kDatePos || pm->CtlID == kPagePos)) {
            // The position lists are drawn by Stamp_DrawPositionComboItem and need taller rows
            // than plain text.
            pm->itemHeight = 32;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        if (pd->CtlID == kDatePos || pd->CtlID == kPagePos) {
            Stamp_DrawPositionComboItem(hDlg, pd);
            return TRUE;
        }
        // Every stop icon of the form, the numbering's two included, shows the rule's stop icon.
        switch (pd->CtlID) {
        case 2195:
        case 2196:
        case 2236:
        case 2603:
        case 2541:
            return Quality_DrawStopIconItem(hDlg, pd);
        default:
            // All other owner-drawn controls are passed on to the hint drawing.
            return Dlg_DrawHintItem(hDlg, wParam, pd);
        }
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
