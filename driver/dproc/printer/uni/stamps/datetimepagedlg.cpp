// The date/time/page stamp dialog in its full form (template 2055) and its short form (template 191): the
// date stamp (on or off, format, pages, colour, position) and the page numbers (on or off, first numbered
// page, first number or the page-number sample, cover or skipped pages, colour, position). Switches, colours
// and numbers are stored and checked at once, the other lists at OK; Cancel puts the sheet's backup back,
// also over what the checks and the two sub-dialogs changed meanwhile.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <memory>

#include <stddef.h>
#include <string.h>

#include "../constraints/cstentry.h"
#include "../constraints/cstpasses.h"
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

constexpr INT kDateCheck = 2237, kDateText = 2059, kDateEdit = 2060, kDatePages = 2238, kDateColor = 2064,
              kDatePos = 2066;
constexpr INT kPageCheck = 2239, kStartPage = 2240, kStartPageSpin = 1376, kStartPageRange = 1390,
              kStartNum = 2241, kStartNumSpin = 1378, kStartNumRange = 1392, kSample = 2549,
              kSampleEdit = 2550, kCoverCheck = 2077, kCover = 1051, kPageColor = 2080, kPagePos = 2082;
// The ids under which the rules know the date and page-number switches.
constexpr WORD kDateRuleId = 2113, kPageRuleId = 2114;

// Set in OnInit and cleared at WM_DESTROY. The checks that follow a user's change receive it.
HWND s_hToolWnd = nullptr;
// Set while the dialog writes its own edits: their change notices are not the user's.
bool s_bShowing = false;

// UpdateControls hands these ids to Stamp_ApplyNoPermission. The list covers both forms and ends
// with 0.
const INT kLocked[] = {1703, 2237, 2058, 2059, 1041, 2238, 2063, 2064, 2065, 2066, 1704, 2239, 1604, 2240,
                       1376, 1390, 1606, 2241, 1378, 1392, 2077, 1051, 2079, 2080, 2081, 2082, 1032, 0};
// The two colour lists and their labels, disabled on a monochrome printer.
const INT kMono[] = {2063, 2064, 2079, 2080, 0};
// The first row names the dialog shown; it is written before every use.
DWORD s_adwHelp[] = {2055, 4400, 2237, 4410,      1703, (DWORD)-1, 2058, 4420, 2060, 4430, 1041,
                     4440, 2238, 4440, 2063,      4450, 2064,      4450, 2065, 4460, 2066, 4460,
                     2239, 4500, 1704, (DWORD)-1, 1604, 4510,      2240, 4510, 1376, 4510, 1390,
                     4510, 1606, 4520, 2241,      4520, 1378,      4520, 1392, 4520, 2077, 4530,
                     1051, 4530, 2079, 4540,      2080, 4540,      2081, 4550, 2082, 4550, 2548,
                     4521, 2549, 4521, 2550,      4522, 2573,      4530, 1032, 9510, 0,    0};

// What the model's description makes of the dialog.
struct Form {
    INT nType;      // the dialog type (1: template 2055)
    // CurrentForm yields only 1 or 2 here, so on template 2055 exactly one of StartNumHere and
    // Sample is true.
    INT nPageStyle; // template 2055: 1 the start number typed here, 2 set in the start number dialog
    bool bColors;   // the colour lists are offered
    // Besides naming the template, this id goes to the rule lookup in Bind, to the hint display
    // and into the first help row.
    INT DialogId() const { return nType == 1 ? 2055 : 191; }
    // The start number edit is the one shown and read.
    bool StartNumHere() const { return nType != 1 || nPageStyle == 1; }
    bool Sample() const { return nType == 1 && nPageStyle == 2; }
};

// Built afresh from the model's features at each use, so no copy has to be kept in step. A page
// number type other than 2 counts as 1.
Form CurrentForm() {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    return Form{f.nDateTimePage_DlgType == 1 ? 1 : f.nDateTimePage_DlgType, f.nPageNumberType == 2 ? 2 : 1,
                f.nDateTimePageColor != 0};
}

// Reads the features directly, because the hooks need the id for every message, including those
// that come before WM_INITDIALOG.
INT HookId() {
    return GetCmnDcFeatures().nDateTimePage_DlgType == 2 ? 191 : 2055;
}

// Raises the flag for the length of a scope, whichever way the scope is left. Scopes must not be
// nested: the inner one would clear the flag while the outer one is still writing.
struct Showing {
    Showing() { s_bShowing = true; }
    ~Showing() { s_bShowing = false; }
};

// An edit sends EN_CHANGE while its text is being set, so OnNumberEdit is entered with the flag
// still up and returns at once. Without the guard, showing a value would store and check it again.
void ShowInt(HWND hDlg, INT nCtrlId, INT nValue) {
    Showing s;
    Stamp_ShowNumber(hDlg, nCtrlId, nValue);
}

// A control the switch and the rules govern, and its labels and companions with the same state.
INT Bind(HWND hDlg, const Form& form, INT nCtrlId, BOOL bSwitch, std::initializer_list<INT> companions) {
    // The state that comes back already combines the switch with the rules. The companions take it
    // over unchanged, so a label cannot differ from its control.
    const INT nState = Cst_EnableBoundControl(hDlg, form.DialogId(), static_cast<DWORD>(nCtrlId),
                                              GetCstItemTable(), bSwitch);
    for (INT n : companions)
        DlgEnableVisibleItem(hDlg, n, nState);
    return nState;
}

// Brings the controls in line with the stored switches. Handlers call it last, after the new value
// is stored or undone; called earlier it would show the state before the change.
void UpdateControls(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    const Form form = CurrentForm();
    const DATETIMEPAGENO& d = p->DateTimePageNo;
    DATETIMEFORMAT f;
    // DPE_DateTime is the record the format dialog edits when opened from here, so the text shows
    // a new format as soon as that dialog has closed.
    memcpy(&f, &p->DPE_DateTime, sizeof(f));
    if (form.nType == 1)
        Stamp_ShowDateTimeText(hDlg, kDateText, &f);
    // Only the value 1 counts as on; any other byte leaves the controls of that half switched off.
    const BOOL bDate = d.bDateTime == 1, bPage = d.bPageNo == 1;
    if (form.nType == 1) {
        Bind(hDlg, form, kDateText, bDate, {2058});
        Bind(hDlg, form, kDateEdit, bDate, {});
        Bind(hDlg, form, kDatePages, bDate, {1041});
        Bind(hDlg, form, kDateColor, bDate, {2063});
        Bind(hDlg, form, kDatePos, bDate, {2065});
    } else {
        Bind(hDlg, form, kDatePages, bDate, {1041});
    }
    Bind(hDlg, form, kStartPage, bPage, {1604, kStartPageSpin, kStartPageRange});
    // The start number is either typed here or shown as a sample with its own edit button; only
    // the set in use is bound.
    if (form.StartNumHere())
        Bind(hDlg, form, kStartNum, bPage, {1606, kStartNumSpin, kStartNumRange});
    else
        Bind(hDlg, form, kSample, bPage, {2548, kSampleEdit});
    // The cover pages' check box governs the cover list; the short form has none, its state is still
    // computed and governs the skip list and its label.
    const INT nCover = Bind(hDlg, form, kCoverCheck, bPage, {});
    // The tick is read from the check box, since the settings get it only at OK. On the full form
    // with page numbers on but the box clear, nCover may be nonzero and the cover list is still
    // disabled.
    const BOOL bCoverList = nCover != 0 && (form.nType != 1 || DlgGetCheck(hDlg, kCoverCheck) == BST_CHECKED);
    Bind(hDlg, form, kCover, bCoverList, {2573});
    if (form.nType == 1) {
        Bind(hDlg, form, kPageColor, bPage, {2079});
        Bind(hDlg, form, kPagePos, bPage, {2081});
    }
    // The permission lock and the monochrome lock come after every Bind, which would otherwise
    // enable their controls again.
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
    if (Stamp_IsMonoPrinter(pSheet))
        Stamp_EnableItems(hDlg, kMono, FALSE);
}

void ShowSample(HWND hDlg, const Form& form) {
    if (form.Sample())
        DlgSetPageNumberSample(hDlg, Stamp_DlgSheet(hDlg), kSample);
}

// Copies the settings to the controls and stores nothing. The lists must be filled beforehand,
// because rows are selected by id. With bStartNum false the start number edit is left alone.
void ShowSettings(HWND hDlg, const Form& form, const OEMDEV* p, bool bStartNum) {
    const DATETIMEPAGENO& d = p->DateTimePageNo;
    DlgSetCheck(hDlg, kDateCheck, d.bDateTime == 1 ? BST_CHECKED : BST_UNCHECKED);
    DlgSetCheck(hDlg, kPageCheck, d.bPageNo == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (form.nType == 1)
        DlgSetCheck(hDlg, kCoverCheck, d.bPN_PrintCoverCK == 1 ? BST_CHECKED : BST_UNCHECKED);
    ShowInt(hDlg, kStartPage, d.nPN_StartPage);
    if (bStartNum)
        ShowInt(hDlg, kStartNum, d.nPN_StartNum);
    const struct {
        INT nCtrlId;
        INT nValue;
    } lists[] = {{kDatePages, d.nDT_PagetoPrint},   {kDateColor, d.nDT_Color},
                 {kDatePos, d.nDT_Position},        {kCover, d.nPN_PrintCover},
                 {kPageColor, d.nPN_PrintNumColor}, {kPagePos, d.nPN_PrintNumPos}};
    // The table serves both forms, so a list that the shown template lacks is passed over.
    for (const auto& l : lists) {
        if (DlgHasItem(hDlg, l.nCtrlId))
            Stamp_SelectById(hDlg, l.nCtrlId, l.nValue);
    }
    ShowSample(hDlg, form);
}

// The order matters: check the settings, back them up, set ranges and fill lists, show the values,
// enable the controls, and finally hide what this model does not use.
void OnInit(HWND hDlg, LPARAM lParam) {
    const Form form = CurrentForm();
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, form.DialogId(), nullptr, lParam);
    s_hToolWnd = CreateToolWnd(hDlg);
    // Registers the window as the parent tool window for as long as this dialog lives; WM_DESTROY
    // takes it back.
    Stamp_SetParentToolWnd(s_hToolWnd);
    StoreStopIconRectExp(hDlg);
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, form.DialogId());
    // Cancel returns to the state after that check.
    UiBackupDlgDevmode(pSheet);
    // The limits always come from these functions, here as in OnNumberEdit and OnOk, so the spin
    // control, the range text and the checks agree.
    Stamp_SetNumberRange(hDlg, kStartPage, kStartPageSpin, UiGetPageNumStartPageMin(),
                         UiGetPageNumStartPageMax());
    Stamp_SetNumberRange(hDlg, kStartNum, kStartNumSpin, UiGetPageNumStartNumMin(),
                         UiGetPageNumStartNumMax());
    DlgFormatItemText(hDlg, kStartPageRange, UiGetPageNumStartPageMin(), UiGetPageNumStartPageMax());
    DlgFormatItemText(hDlg, kStartNumRange, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
    Stamp_FillList(hDlg, kDatePages, "DPE_DateTimePagetoPrint");
    Stamp_FillList(hDlg, kDateColor, "DPE_DateTimeColor");
    Stamp_FillList(hDlg, kDatePos, "DPE_DateTimePosition");
    // Both forms use the same list control but fill it from different row sets: cover printing on
    // the full form, skipped pages on the short one.
    Stamp_FillList(hDlg, kCover, form.nType == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages");
    Stamp_FillList(hDlg, kPageColor, "DPE_PageNumColor");
    Stamp_FillList(hDlg, kPagePos, "DPE_PageNumPosition");
    if (const OEMDEV* p = UiGetPrivDevmode(pSheet))
        ShowSettings(hDlg, form, p, true);
    UpdateControls(hDlg);
    // Template 2055 carries both the start number edit and the sample. With page style 1 the three
    // sample controls are hidden, with style 2 the four start number controls. The 0 at the end
    // stops the loop.
    if (form.nType == 1) {
        static const INT kSampleIds[] = {2548, kSample, kSampleEdit, 0};
        static const INT kStartNumIds[] = {1606, kStartNum, kStartNumSpin, kStartNumRange, 0};
        for (const INT* pn = form.nPageStyle == 1 ? kSampleIds : kStartNumIds; *pn > 0; pn++)
            DlgShowItem(hDlg, *pn, FALSE);
    }
    // The colour labels go together with their lists; the stored colours are not touched by this.
    if (!form.bColors) {
        for (INT n : {2063, kDateColor, 2079, kPageColor})
            DlgShowItem(hDlg, n, FALSE);
    }
}

// The page-number switch, and numbers out of range replaced by the defaults while page numbers are off.
void ReadPageNoCheck(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    DATETIMEPAGENO& d = p->DateTimePageNo;
    d.bPageNo = DlgGetCheck(hDlg, kPageCheck) == BST_CHECKED ? 1 : 0;
    // Both numbers are read before anything below can rewrite the edits.
    const UINT nPage = Stamp_ReadUnsigned(hDlg, kStartPage), nNum = Stamp_ReadUnsigned(hDlg, kStartNum);
    // While page numbers are on, a bad number stays as typed, and OnOk reports it with a message
    // instead of replacing it.
    if (d.bPageNo != 0)
        return;
    // Both limits are allowed values. With limits 1 and 999, for instance, 0 and 1000 are out
    // while 1 and 999 are in.
    auto out = [](UINT n, INT nMin, INT nMax) {
        return n < static_cast<UINT>(nMin) || n > static_cast<UINT>(nMax);
    };
    const bool bPageOut = out(nPage, UiGetPageNumStartPageMin(), UiGetPageNumStartPageMax());
    const bool bNumOut = out(nNum, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
    if (!bPageOut && !bNumOut)
        return;
    // The defaults are fetched only once a number is known to be out of range. If they cannot be
    // had, the edits stay as they are.
    auto pDefault = std::make_unique<OEMDEV>();
    if (!Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    const INT nDialog = CurrentForm().DialogId();
    // The caller stores the default first, because the check and EasySet_MarkUntitled work on the
    // settings. ShowInt keeps the rewritten edit from coming back as a user's change.
    auto refilled = [&](INT nCtrlId, LONG nDefault) {
        ShowInt(hDlg, nCtrlId, nDefault);
        DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
        DispHintControl(hDlg, pSheet, nDialog);
        EasySet_MarkUntitled(GetParent(hDlg), p);
    };
    // Each number is handled separately: one that is in range stays even when the other is
    // replaced. If both are out, the check and the hint display run once for each.
    if (bPageOut) {
        d.nPN_StartPage = pDefault->DateTimePageNo.nPN_StartPage;
        refilled(kStartPage, d.nPN_StartPage);
    }
    if (bNumOut) {
        d.nPN_StartNum = pDefault->DateTimePageNo.nPN_StartNum;
        refilled(kStartNum, d.nPN_StartNum);
    }
}

// 100 and 101 are the two results after which a handler takes its change back.
bool Refused(INT nResult) {
    return nResult == 100 || nResult == 101;
}

void OnDateCheck(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    // Kept for the undo, since the check needs the new value in the settings.
    const BYTE kept = p->DateTimePageNo.bDateTime;
    p->DateTimePageNo.bDateTime = DlgGetCheck(hDlg, kDateCheck) == BST_CHECKED ? 1 : 0;
    // The rules know this switch as 2113, not by its control id 2237, so the control id must not
    // be passed here.
    if (Refused(DoConstraints(0, hDlg, s_hToolWnd, kDateRuleId, -1, 0))) {
        p->DateTimePageNo.bDateTime = kept;
        DlgSetCheck(hDlg, kDateCheck, kept == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateControls(hDlg);
}

void OnPageCheck(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    // Must be saved before ReadPageNoCheck, which overwrites the stored switch.
    const BYTE kept = p->DateTimePageNo.bPageNo;
    ReadPageNoCheck(hDlg);
    if (Refused(DoConstraints(0, hDlg, s_hToolWnd, kPageRuleId, -1, 0))) {
        p->DateTimePageNo.bPageNo = kept;
        DlgSetCheck(hDlg, kPageCheck, kept == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateControls(hDlg);
}

void OnColor(HWND hDlg, INT nCtrlId) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p)
        return;
    DATETIMEPAGENO& d = p->DateTimePageNo;
    const bool bDate = nCtrlId == kDateColor;
    // One store function serves both the change and its undo, so the two cannot hit different
    // fields.
    auto store = [&](SHORT n) { (bDate ? d.nDT_Color : d.nPN_PrintNumColor) = n; };
    const SHORT kept = bDate ? d.nDT_Color : d.nPN_PrintNumColor;
    INT nId = 0;
    // Only the low byte of the row id is kept, so an id of 0x0102 would be stored as 2. Without a
    // selection the old colour stays and is checked again.
    if (Stamp_GetSelectedId(hDlg, nCtrlId, &nId))
        store(static_cast<SHORT>(nId & 0xFF));
    // Unlike the two switches, the colour lists go to the rules under their own control ids.
    if (Refused(DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nCtrlId), -1, 0))) {
        store(kept);
        Stamp_SelectById(hDlg, nCtrlId, kept);
    }
    UpdateControls(hDlg);
}

// A number edit's change: filter, store a number in range, check unless the engine wrote it, undo on refusal.
void OnNumberEdit(HWND hDlg, INT nEditId) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    // Changes the dialog wrote itself end here, as do notices that come while no sheet or settings
    // are at hand.
    if (s_bShowing || !pSheet || !p)
        return;
    const bool bPage = nEditId == kStartPage;
    DATETIMEPAGENO& d = p->DateTimePageNo;
    auto store = [&](LONG n) { (bPage ? d.nPN_StartPage : d.nPN_StartNum) = n; };
    const INT nMin = bPage ? UiGetPageNumStartPageMin() : UiGetPageNumStartNumMin();
    const INT nMax = bPage ? UiGetPageNumStartPageMax() : UiGetPageNumStartNumMax();
    const LONG kept = bPage ? d.nPN_StartPage : d.nPN_StartNum;
    {
        Showing s; // the filter's own write-back is no new change
        Stamp_FilterNumberEdit(hDlg, nEditId);
    }
    // A number that cannot be read or lies outside the limits is not stored. With limits 1 and
    // 999, typing 1500 leaves the former value in the settings and 1500 on screen, which OnOk then
    // reports.
    INT n = 0;
    // The start number edit is stored only where it is the number shown (never behind the sample).
    if (Stamp_ReadSigned(hDlg, nEditId, &n) && n >= nMin && n <= nMax &&
        (bPage || CurrentForm().StartNumHere()))
        store(n);
    // The forced-number bit is asked first; when it is set, the check is skipped altogether, so a
    // number forced into the edit is not sent through the rules again.
    if (!Stamp_TakeForcedNumberBit(pSheet) &&
        Refused(DoConstraints(0, hDlg, s_hToolWnd, static_cast<WORD>(nEditId), -1, 0))) {
        store(kept);
        ShowInt(hDlg, nEditId, kept);
    }
    UpdateControls(hDlg);
}

// Stores the row currently chosen in the cover list. The tick itself reaches the settings in OnOk;
// until then UpdateControls reads it from the box.
void OnCoverCheck(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    INT nId = 0;
    if (p && Stamp_GetSelectedId(hDlg, kCover, &nId))
        p->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(nId & 0xFF);
    UpdateControls(hDlg);
}

void OnDateEdit(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    // Has to be written before the format dialog opens: its Target function reads this byte, and 2
    // leads it to DPE_DateTime.
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<BYTE>(pWork, SHEETWORK_DATETIMETARGET, 2);
    // The format dialog ends with 1 on OK; after any other result nothing is redrawn.
    if (DlgBox_DateTimeFormat(hDlg, pSheet) == 1)
        UpdateControls(hDlg);
}

void OnSampleEdit(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    // The bounds must be in place before the start number dialog opens.
    Stamp_SetPageNumStartBounds(UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax());
    if (DlgBox_PageNumStartNum(hDlg, pSheet) != 1)
        return;
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    // The start page is shown again from the settings after the check. OnOk reads this edit back,
    // so an outdated number left in it would overwrite the stored one.
    if (const OEMDEV* p = Stamp_DlgDev(hDlg))
        ShowInt(hDlg, kStartPage, p->DateTimePageNo.nPN_StartPage);
    ShowSample(hDlg, CurrentForm());
    UpdateControls(hDlg);
}

// A list's selected row id as the low byte an i16 field stores; FALSE (the focus on the list) without one.
bool ReadList(HWND hDlg, INT nCtrlId, SHORT* pnId) {
    // On failure the target is left unwritten, and the caller must stop without using it.
    INT nId = 0;
    if (!Stamp_GetSelectedId(hDlg, nCtrlId, &nId)) {
        DlgSetFocusItem(hDlg, nCtrlId);
        return false;
    }
    *pnId = static_cast<SHORT>(nId & 0xFF);
    return true;
}

// Fields are stored one by one as they pass. When a later one fails, the dialog stays open with
// the earlier ones already stored; Cancel still restores them all from the backup.
INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    if (!p) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    const Form form = CurrentForm();
    DATETIMEPAGENO& d = p->DateTimePageNo;
    SHORT nId = 0;
    d.bDateTime = DlgGetCheck(hDlg, kDateCheck) == BST_CHECKED ? 1 : 0;
    if (!ReadList(hDlg, kDatePages, &nId))
        return TRUE;
    d.nDT_PagetoPrint = nId;
    // The short form has no date colour or position list, so asking for them would stop every OK.
    if (form.nType == 1) {
        if (!ReadList(hDlg, kDateColor, &nId))
            return TRUE;
        d.nDT_Color = nId;
        if (!ReadList(hDlg, kDatePos, &nId))
            return TRUE;
        d.nDT_Position = nId;
    }
    // Must run before the range tests. With page numbers off, a bad number is replaced by its
    // default here, so the user is not held up by a number that is not in use.
    ReadPageNoCheck(hDlg);
    INT n = 0;
    if (!Stamp_ReadSigned(hDlg, kStartPage, &n) || n < UiGetPageNumStartPageMin() ||
        n > UiGetPageNumStartPageMax()) {
        // The message gets the limits to show and the edit it concerns; the dialog stays open.
        Stamp_RangeMessage(hDlg, 97, UiGetPageNumStartPageMin(), UiGetPageNumStartPageMax(), kStartPage);
        return TRUE;
    }
    d.nPN_StartPage = n;
    // Behind the sample, the start number belongs to the start number dialog, so the hidden edit
    // must not overwrite it.
    if (form.StartNumHere()) {
        if (!Stamp_ReadSigned(hDlg, kStartNum, &n) || n < UiGetPageNumStartNumMin() ||
            n > UiGetPageNumStartNumMax()) {
            Stamp_RangeMessage(hDlg, 98, UiGetPageNumStartNumMin(), UiGetPageNumStartNumMax(), kStartNum);
            return TRUE;
        }
        d.nPN_StartNum = n;
    }
    d.bPN_PrintCoverCK = DlgGetCheck(hDlg, kCoverCheck) == BST_CHECKED ? 1 : 0;
    if (!ReadList(hDlg, kCover, &nId))
        return TRUE;
    d.nPN_PrintCover = nId;
    // The page-number colour and position lists also exist on the full form only.
    if (form.nType == 1) {
        if (!ReadList(hDlg, kPageColor, &nId))
            return TRUE;
        d.nPN_PrintNumColor = nId;
        if (!ReadList(hDlg, kPagePos, &nId))
            return TRUE;
        d.nPN_PrintNumPos = nId;
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

void OnDefault(HWND hDlg) {
    DlgEnsureFocus(hDlg, 1032);
    LPCPROPSHEETPAGEW pSheet = Stamp_DlgSheet(hDlg);
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    // Without the settings or the defaults nothing is changed, neither stored values nor controls.
    if (!p || !Stamp_GetDefaults(pSheet, pDefault.get()))
        return;
    const Form form = CurrentForm();
    DATETIMEPAGENO& d = p->DateTimePageNo;
    const DATETIMEPAGENO& s = pDefault->DateTimePageNo;
    // The date/time format, the page-number style and the chapter keep their values.
    d.bDateTime = s.bDateTime;
    d.nDT_PagetoPrint = s.nDT_PagetoPrint;
    d.nDT_Color = s.nDT_Color;
    d.nDT_Position = s.nDT_Position;
    d.bPageNo = s.bPageNo;
    d.nPN_StartPage = s.nPN_StartPage;
    // A start number shown as a sample keeps its value, as it is not edited in this dialog.
    if (form.StartNumHere())
        d.nPN_StartNum = s.nPN_StartNum;
    d.bPN_PrintCoverCK = s.bPN_PrintCoverCK;
    d.nPN_PrintCover = s.nPN_PrintCover;
    d.nPN_PrintNumColor = s.nPN_PrintNumColor;
    d.nPN_PrintNumPos = s.nPN_PrintNumPos;
    // The copied values are shown first, then the controls follow the new switches. The start
    // number edit is rewritten only on forms that use it.
    ShowSettings(hDlg, form, p, form.StartNumHere());
    UpdateControls(hDlg);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    // The whole wParam is compared, so a bare id matches only notification code 0, a button click.
    // The page, position and cover lists have no case here, because OnOk reads them.
    switch (wParam) {
    case IDOK:
        return OnOk(hDlg);
    case IDCANCEL:
        // Puts back the settings saved in OnInit, which already include the result of the opening
        // check.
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
    case kCoverCheck:
        OnCoverCheck(hDlg);
        return TRUE;
    case kDateCheck:
        OnDateCheck(hDlg);
        return TRUE;
    case kPageCheck:
        OnPageCheck(hDlg);
        return TRUE;
    case kSampleEdit:
        OnSampleEdit(hDlg);
        return TRUE;
    case MAKEWPARAM(kDateColor, CBN_SELENDOK):
        OnColor(hDlg, kDateColor);
        return TRUE;
    case MAKEWPARAM(kPageColor, CBN_SELENDOK):
        OnColor(hDlg, kPageColor);
        return TRUE;
    // Every change of the text arrives here, whether typed, spun or written by the dialog;
    // OnNumberEdit sorts out the last kind.
    case MAKEWPARAM(kStartPage, EN_CHANGE):
        OnNumberEdit(hDlg, kStartPage);
        return TRUE;
    case MAKEWPARAM(kStartNum, EN_CHANGE):
        OnNumberEdit(hDlg, kStartNum);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK Stamp_DateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hooks see each message first, and one they take never reaches the switch.
    if (Page_RunDialogHooks(HookId(), hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInit(hDlg, lParam);
        // FALSE tells the dialog manager not to set the default focus itself.
        return FALSE;
    case WM_DESTROY:
        // Withdrawn only if it is still this dialog's window, so another window registered
        // meanwhile is left in place.
        if (Stamp_ParentToolWnd() == s_hToolWnd)
            Stamp_SetParentToolWnd(nullptr);
        s_hToolWnd = nullptr;
        return FALSE;
    // Owner-drawn combo boxes can ask for their height before WM_INITDIALOG, so the answer rests
    // on control ids alone and not on anything OnInit sets up.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pm || pm->CtlType != ODT_COMBOBOX)
            return FALSE;
        if (pm->CtlID == kDateColor || pm->CtlID == kPageColor) {
            pm->itemHeight = 20;
            return TRUE;
        }
        // The position rows are taller than the colour rows, 32 against 20 pixels. Height and
        // drawing must fit together, so a change here also concerns the drawing call below.
        if (pm->CtlID == kDatePos || pm->CtlID == kPagePos) {
            pm->itemHeight = 32;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd)
            return FALSE;
        switch (pd->CtlID) {
        case kDateColor:
        case kPageColor:
            Stamp_DrawColorListItem(pd, STAMP_SWATCH_BLACK);
            return TRUE;
        case kDatePos:
        case kPagePos:
            Stamp_DrawPositionComboItem(hDlg, pd);
            return TRUE;
        case 2195:
        case 2196:
        case 2236:
            return Quality_DrawStopIconItem(hDlg, pd);
        default:
            // Any other owner-drawn control is left to the hint drawing.
            return Dlg_DrawHintItem(hDlg, wParam, pd);
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        // The form can differ between models, so the first help row gets the id of the dialog
        // actually shown, 2055 or 191, before the table is used.
        s_adwHelp[0] = static_cast<DWORD>(CurrentForm().DialogId());
        return Dlg_ShowHelp(uMsg, wParam, lParam, s_adwHelp);
    case WM_COMMAND:
        return Command(hDlg, wParam);
    default:
        return FALSE;
    }
}
