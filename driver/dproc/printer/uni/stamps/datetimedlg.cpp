// The Date and time format dialog: the date format list, the time switch and list, the preview; every change
// stored at once and checked, Cancel back to the state at its opening from its own backup.
#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "stampdlgs.h"
#include "stampdlgutil.h"
#include "stamptext.h"

namespace {

constexpr INT kDialog = STAMP_DLG_DATETIME;
// The id under which the device library's hook knows this dialog.
constexpr INT kHookId = 151;
constexpr INT kDateList = 2085, kTimeCheck = 2086, kTimeList = 2087, kPreview = 2089;

// The whole private settings as the dialog found them (one dialog at a time).
BYTE s_abBackup[OEMDEV_SIZE];
// OnInit makes this window anew at each opening. OnChange and OnDefault pass it to DoConstraints,
// so it has to exist before the first change is checked.
HWND s_hToolWnd = nullptr;

const INT kLocked[] = {2084, 2085, 2086, 2087, 2088, 2089, 1032, 0};
// Pairs of control id and help topic, closed by a pair of zeros. A label shares the topic of its
// list, so 2084 and 2085 both lead to 5910.
const DWORD kHelp[] = {2084, 5910, 2085, 5910, 2086, 5920, 2087, 5920,
                       2088, 5930, 2089, 5930, 1032, 9510, 0,    0};

// Points into the live settings, so a write through the result changes them directly. Whoever
// opens the dialog must set the target byte first: 1 picks CP_DateTime, while any other value, or
// a missing sheet or work record, picks DPE_DateTime.
DATETIMEFORMAT* Target(LPCPROPSHEETPAGEW pSheet, POEMDEV p) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    const BYTE by = pWork ? SheetWork_Read<BYTE>(pWork, SHEETWORK_DATETIMETARGET) : 0;
    return by == 1 ? &p->CP_DateTime : &p->DPE_DateTime;
}

// Rows are found by their id, so both lists must be filled before this is called.
void ShowSelections(HWND hDlg, const DATETIMEFORMAT& f) {
    Stamp_SelectById(hDlg, kDateList, f.wDateFormat);
    Stamp_SelectById(hDlg, kTimeList, f.wTimeFormat);
    DlgSetCheck(hDlg, kTimeCheck, f.bTimeFormat != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void UpdatePreview(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    INT nDate = 0, nTime = 0;
    // The text is built from the rows selected on screen, not from the stored record. Without a
    // selection in both lists the preview keeps its former text.
    if (Stamp_GetSelectedId(hDlg, kDateList, &nDate) && Stamp_GetSelectedId(hDlg, kTimeList, &nTime)) {
        WCHAR szText[STAMP_DATETIME_TEXT_CHARS] = {};
        if (Stamp_JoinDateTimeText(Stamp_DateFormatText(nDate), Stamp_TimeFormatText(nTime),
                                   DlgGetCheck(hDlg, kTimeCheck) == BST_CHECKED, szText,
                                   STAMP_DATETIME_TEXT_CHARS))
            SetDlgItemTextW(hDlg, kPreview, szText);
    }
    // This reads the stored switch, not the check box, so callers store or undo a change before
    // they call. The permission lock follows because it must have the last word over the enabling
    // done here.
    DlgEnableVisibleItem(hDlg, kTimeList, Target(pSheet, p)->bTimeFormat != 0);
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

void OnInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, kDialog, nullptr, lParam);
    s_hToolWnd = CreateToolWnd(hDlg);
    POEMDEV p = UiGetPrivDevmode(pSheet);
    // The copy is taken before any control can store a value, and it covers the whole block, not
    // just the edited format.
    if (p)
        memcpy(s_abBackup, p, OEMDEV_SIZE);
    Stamp_FillList(hDlg, kDateList, "DateFormat");
    Stamp_FillList(hDlg, kTimeList, "TimeFormat");
    if (p) {
        DATETIMEFORMAT f;
        memcpy(&f, Target(pSheet, p), sizeof(f));
        ShowSelections(hDlg, f);
    }
    UpdatePreview(hDlg);
}

// One change: keep the field, store, check, undo on refusal, preview.
void OnChange(HWND hDlg, INT nCtrlId) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    DATETIMEFORMAT* pf = Target(Stamp_DlgSheet(hDlg), p);
    // The whole record is kept, so one undo path serves all three controls.
    DATETIMEFORMAT kept;
    memcpy(&kept, pf, sizeof(kept));
    INT nId = 0;
    if (nCtrlId == kDateList) {
        if (Stamp_GetSelectedId(hDlg, kDateList, &nId))
            pf->wDateFormat = static_cast<WORD>(nId);
    } else if (nCtrlId == kTimeList) {
        if (Stamp_GetSelectedId(hDlg, kTimeList, &nId))
            pf->wTimeFormat = static_cast<WORD>(nId);
    } else {
        pf->bTimeFormat = DlgGetCheck(hDlg, kTimeCheck) == BST_CHECKED ? 1 : 0;
    }
    // The new value is already in the settings when the check runs. Results 100 and 101 mean
    // refusal: if date row 5 replaced row 3 and is refused, the record returns to 3 and the list
    // is moved back to it.
    const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nCtrlId), -1, 0);
    if (nResult == 100 || nResult == 101) {
        memcpy(pf, &kept, sizeof(kept));
        ShowSelections(hDlg, kept);
    }
    UpdatePreview(hDlg);
}

INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    DATETIMEFORMAT* pf = Target(Stamp_DlgSheet(hDlg), p);
    INT nDate = 0, nTime = 0;
    // A list without a selection keeps the dialog open with the focus on that list. A date stored
    // before the time list fails stays in the settings until a later OK or Cancel.
    if (!Stamp_GetSelectedId(hDlg, kDateList, &nDate)) {
        DlgSetFocusItem(hDlg, kDateList);
        return TRUE;
    }
    pf->wDateFormat = static_cast<WORD>(nDate);
    if (!Stamp_GetSelectedId(hDlg, kTimeList, &nTime)) {
        DlgSetFocusItem(hDlg, kTimeList);
        return TRUE;
    }
    pf->wTimeFormat = static_cast<WORD>(nTime);
    pf->bTimeFormat = DlgGetCheck(hDlg, kTimeCheck) == BST_CHECKED ? 1 : 0;
    EndDialog(hDlg, 1);
    return TRUE;
}

void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    DATETIMEFORMAT* pf = Target(pSheet, p);
    // Target is applied to both blocks, so the default comes from the same one of the two formats
    // that is being edited.
    memcpy(pf, Target(pSheet, pDefault.get()), sizeof(DATETIMEFORMAT));
    Stamp_FillList(hDlg, kDateList, "DateFormat");
    Stamp_FillList(hDlg, kTimeList, "TimeFormat");
    DATETIMEFORMAT f;
    memcpy(&f, pf, sizeof(f));
    ShowSelections(hDlg, f);
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    UpdatePreview(hDlg);
}

// The frame gets the address of the backup buffer, so it sees the copy made by the latest OnInit.
const STAMPDLGFRAME kFrame = {kHelp, 5900, OnInit, OnOk, s_abBackup, OnDefault};

} // namespace

// The sheet pointer travels as the creation parameter and reaches OnInit as its lParam.
INT_PTR DlgBox_DateTimeFormat(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Stamp_DateTimeDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Stamp_DateTimeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook is asked first and the frame second. The switch below sees only what neither of
    // them took.
    if (Dlg_RunHook(kHookId, hDlg, uMsg, wParam, lParam, &nTaken) ||
        Stamp_RunDlgFrame(kFrame, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_COMMAND:
        // The whole wParam is compared, notification code included. A click has code 0, so the
        // bare id matches; the date list's choice arrives as 0x00090825, code 9 over id 2085.
        switch (wParam) {
        case kTimeCheck:
            OnChange(hDlg, kTimeCheck);
            return TRUE;
        case MAKEWPARAM(kDateList, CBN_SELENDOK):
            OnChange(hDlg, kDateList);
            return TRUE;
        case MAKEWPARAM(kTimeList, CBN_SELENDOK):
            OnChange(hDlg, kTimeList);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
