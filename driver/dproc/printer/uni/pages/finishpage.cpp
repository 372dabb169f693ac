// The Finishing page: its initialisation, activation, leaving, apply, help, owner-drawn items, Default
// button, enable rules and the handlers of its staple, punch, centre staple and erase, output tray and
// output order controls; the marks of the staple and punch positions that the binding edge rules out.
#include "finishpage.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../presets/easysethooks.h"
#include "../stamps/stampcombo.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "layoutpage.h"
#include "pagepattern.h"
#include "pagerefresh.h"

namespace {

// Shows the finishing settings of the sheet's private devmode in a dialog, writes the user's
// changes back and draws the page. Hooks see each message first; the rest goes from the dialog
// procedure to a handler. Each setting is a record joining a control, a field offset and a read
// and show function, so user changes and the Default button work from the same records. Option
// lists come from the shared printer description, whose records also carry the marks of
// unavailable positions. Lists must be filled before they are shown, and constraints run before
// marks, hints and enable states are refreshed.
constexpr INT kPage = FINISH_PAGE_ID;

// Disabled while the sheet may not change the document settings.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1026, 1047,
                       1029, 1050, 1780, 1781, 1177, 1179, 1142, 1144};

// Hidden (and disabled) unless the description offers them.
const INT kOffered[] = {2197, 1026, 1047, 2198, 1029, 1050, 2200, 1780,
                        2201, 1781, 2204, 1177, 1179, 2205, 1142, 1144};

// Pairs of control id and topic, closed by the two zeros, so a new control goes in before them. A
// check box and its list share a topic: 1026 and 1047 both lead to 12190.
const DWORD kHelp[] = {1199,  (DWORD)-1, 1235,      (DWORD)-1, 1123,  (DWORD)-1, 1131,      9570,      1132,
                       9570,  1133,      9580,      1134,      9590,  1069,      (DWORD)-1, 1026,      12190,
                       1047,  12190,     1029,      12200,     1050,  12200,     1780,      12210,     1781,
                       12210, 1135,      (DWORD)-1, 1177,      12280, 1179,      12280,     1142,      12290,
                       1144,  12290,     1074,      (DWORD)-1, 1015,  (DWORD)-1, 1016,      (DWORD)-1, 1201,
                       9520,  1130,      11000,     1032,      9510,  0,         0};

// Topic for the page as a whole, used for PSN_HELP; help on a single control goes through the
// pairs in kHelp.
constexpr DWORD kHelpTopic = 12000;

// The page's tooltip window: one for the process, made again by every initialisation that is not hosted.
HWND g_hToolWnd = nullptr;

// Gives null for a null sheet, and callers also test the result, so an absent devmode turns the
// read and show steps into no-ops.
POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// ---- The four option lists -------------------------------------------------------------------------------

enum FINISHLIST { LIST_STAPLE, LIST_PUNCH, LIST_OUTTRAY, LIST_OUTORDER };

// Ties one combo box to its devmode field and to the record size of its option list. The four
// lists have different record types, so the code steps through raw bytes by cbItem and relies on
// each record starting with a CMNDCITEMHEAD.
struct ListDef {
    INT nCtrl;
    size_t cbOffset; // of the field in OEMDEV
    // Selects the access path in FieldValue and SetFieldValue: 2 means a signed 16-bit value, and
    // any other number is handled as one unsigned byte.
    size_t cbField;  // 1 or 2 (nOutBin, signed)
    size_t cbItem;   // of the description's records
};

// Indexed by FINISHLIST, so the rows must stay in the order of that enum: staple, punch, output
// tray, output order.
const ListDef kLists[] = {
    {1047, offsetof(OEMDEV, nStapleMode), 1, sizeof(CMNDCFINISHOPTION)},
    {1050, offsetof(OEMDEV, nPunchNum), 1, sizeof(CMNDCFINISHOPTION)},
    {1179, offsetof(OEMDEV, nOutBin), 2, sizeof(CMNDCLONGOPTION)},
    {1144, offsetof(OEMDEV, nOutputMode), 1, sizeof(CMNDCCMDOPTION)},
};

// Returns the first record of a list, or null when there is no description; FillList then leaves
// the combo box empty.
const BYTE* ListItems(FINISHLIST e) {
    const CMNDCDATA* p = GetCmnDcData();
    if (!p)
        return nullptr;
    switch (e) {
    case LIST_STAPLE:
        return reinterpret_cast<const BYTE*>(p->pStaple);
    case LIST_PUNCH:
        return reinterpret_cast<const BYTE*>(p->pHolePunch);
    case LIST_OUTTRAY:
        return reinterpret_cast<const BYTE*>(p->pOutputTray);
    default:
        return reinterpret_cast<const BYTE*>(p->pOutputOrder);
    }
}

// The value of a field as the lists compare it: nOutBin signed, the byte fields unsigned.
INT FieldValue(const OEMDEV* p, const ListDef& d) {
    // The field is reached by byte offset. For the 16-bit case memcpy makes the access independent
    // of alignment, and the sign is kept: bytes FF FF read as -1, while a byte field holding FF
    // reads as 255.
    const BYTE* pb = reinterpret_cast<const BYTE*>(p) + d.cbOffset;
    if (d.cbField == 2) {
        SHORT n;
        memcpy(&n, pb, sizeof(n));
        return n;
    }
    return *pb;
}

// Stores the value cut to the field's width. An id in a one-byte list must lie in 0 to 255: 300
// would be stored as 44, and ShowList would then look for 44 and not find the option again.
void SetFieldValue(POEMDEV p, const ListDef& d, INT nValue) {
    BYTE* pb = reinterpret_cast<BYTE*>(p) + d.cbOffset;
    if (d.cbField == 2) {
        const SHORT n = static_cast<SHORT>(nValue);
        memcpy(pb, &n, sizeof(n));
    } else {
        *pb = static_cast<BYTE>(nValue);
    }
}

// Rebuilds a combo box from its description records, stopping at the record with an empty key.
// Each entry's item data is a pointer to the record itself, not a copy, so the description must
// outlive the list's contents. The selection is lost here; ShowList has to follow.
void FillList(HWND hPage, FINISHLIST e) {
    const ListDef& d = kLists[e];
    HWND hList = GetDlgItem(hPage, d.nCtrl);
    if (!hList)
        return;
    // Without the reset, every activation of the page would append the same options again.
    SendMessageW(hList, CB_RESETCONTENT, 0, 0);
    const BYTE* pItems = ListItems(e);
    for (const BYTE* pb = pItems; pb && reinterpret_cast<const CMNDCITEMHEAD*>(pb)->szKey[0] != 0;
         pb += d.cbItem) {
        // The display text follows the head; 48 characters in tray records, 32 in the others.
        const size_t cch = d.cbItem == sizeof(CMNDCLONGOPTION) ? 48 : 32;
        // One character longer than the longest text, so the terminator set after the copy fits
        // even when a record fills all 48 characters.
        WCHAR szText[49] = {};
        memcpy(szText, pb + sizeof(CMNDCITEMHEAD), cch * sizeof(WCHAR));
        szText[cch] = 0;
        // The item data is attached at the index the combo box returns, which stays right if the
        // control sorts its entries. A negative result means nothing was added, so no data is set.
        const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (i >= 0)
            SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pb));
    }
}

// Selects the first entry whose record id equals the devmode value. When none matches, nSel stays
// -1 and CB_SETCURSEL clears the selection; ReadList then reports FALSE, which KillActive uses to
// decide whether the user may leave.
void ShowList(HWND hPage, LPCPROPSHEETPAGEW pSheet, FINISHLIST e) {
    const ListDef& d = kLists[e];
    HWND hList = GetDlgItem(hPage, d.nCtrl);
    POEMDEV p = Dev(pSheet);
    if (!hList || !p)
        return;
    const INT nValue = FieldValue(p, d);
    const LRESULT nCount = SendMessageW(hList, CB_GETCOUNT, 0, 0);
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < nCount && nSel < 0; i++) {
        const auto* pHead = reinterpret_cast<const CMNDCITEMHEAD*>(
            SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // CB_GETITEMDATA reports failure as CB_ERR, which is -1 and not null, so both values must
        // be ruled out before the pointer is followed.
        if (pHead && pHead != reinterpret_cast<const CMNDCITEMHEAD*>(CB_ERR) && pHead->nId == nValue)
            nSel = i;
    }
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// FALSE when the list has no selection (the field stays); a list the dialog lacks reads as TRUE.
BOOL ReadList(HWND hPage, LPCPROPSHEETPAGEW pSheet, FINISHLIST e) {
    const ListDef& d = kLists[e];
    HWND hList = GetDlgItem(hPage, d.nCtrl);
    POEMDEV p = Dev(pSheet);
    if (!hList || !p)
        return TRUE;
    const LRESULT nSel = SendMessageW(hList, CB_GETCURSEL, 0, 0);
    if (nSel < 0)
        return FALSE;
    const auto* pHead = reinterpret_cast<const CMNDCITEMHEAD*>(
        SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
    if (!pHead || pHead == reinterpret_cast<const CMNDCITEMHEAD*>(CB_ERR))
        return FALSE;
    // Reached only with a valid record, so a failed read never overwrites the stored value.
    SetFieldValue(p, d, pHead->nId);
    return TRUE;
}

// ---- The four check boxes
// ----------------------------------------------------------------------------------

struct CheckDef {
    INT nCtrl;
    size_t cbOffset;
};
const CheckDef kStapleCheck = {1026, offsetof(OEMDEV, bStaple)};
const CheckDef kPunchCheck = {1029, offsetof(OEMDEV, bPunch)};
const CheckDef kCenterStapleCheck = {1780, offsetof(OEMDEV, bCenterStapleFold)};
const CheckDef kCenterEraseCheck = {1781, offsetof(OEMDEV, bCenterErase)};

// Any nonzero byte shows as checked. Controls the dialog lacks are skipped.
void ShowCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet, const CheckDef& c) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, c.nCtrl))
        CheckDlgButton(hPage, c.nCtrl,
                       reinterpret_cast<const BYTE*>(p)[c.cbOffset] ? BST_CHECKED : BST_UNCHECKED);
}

// Writes exactly 1 or 0; any state other than BST_CHECKED counts as 0. A check box has no missing
// selection, so unlike ReadList this never reports FALSE.
BOOL ReadCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet, const CheckDef& c) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, c.nCtrl))
        reinterpret_cast<BYTE*>(p)[c.cbOffset] = IsDlgButtonChecked(hPage, c.nCtrl) == BST_CHECKED ? 1 : 0;
    return TRUE;
}

// The read and show steps of the page's eight settings, in the form of the page pattern.
#define FINISH_CHECK_STEPS(name, def)                                                                        \
    BOOL Read##name(HWND h, LPCPROPSHEETPAGEW s) {                                                           \
        return ReadCheck(h, s, def);                                                                         \
    }                                                                                                        \
    void Show##name(HWND h, LPCPROPSHEETPAGEW s) {                                                           \
        ShowCheck(h, s, def);                                                                                \
    }
// PAGESETTING takes plain function pointers that have no room for a list or check argument, so the
// macro makes a Read and Show pair with that argument built in.
#define FINISH_LIST_STEPS(name, list)                                                                        \
    BOOL Read##name(HWND h, LPCPROPSHEETPAGEW s) {                                                           \
        return ReadList(h, s, list);                                                                         \
    }                                                                                                        \
    void Show##name(HWND h, LPCPROPSHEETPAGEW s) {                                                           \
        ShowList(h, s, list);                                                                                \
    }
// Defines ReadStaple and ShowStaple, the names the kStaple record below refers to; the following
// lines do the same for the other settings.
FINISH_CHECK_STEPS(Staple, kStapleCheck)
FINISH_CHECK_STEPS(Punch, kPunchCheck)
FINISH_CHECK_STEPS(CenterStaple, kCenterStapleCheck)
FINISH_CHECK_STEPS(CenterErase, kCenterEraseCheck)
FINISH_LIST_STEPS(StapleMode, LIST_STAPLE)
FINISH_LIST_STEPS(PunchNum, LIST_PUNCH)
FINISH_LIST_STEPS(OutBin, LIST_OUTTRAY)
FINISH_LIST_STEPS(OutputMode, LIST_OUTORDER)
#undef FINISH_CHECK_STEPS
#undef FINISH_LIST_STEPS

const PAGESETTING kStaple = {1026, offsetof(OEMDEV, bStaple), 1, ReadStaple, ShowStaple, 0};
// The third value is the field's size in bytes. OnDefault compares and copies exactly that many,
// so it must match the OEMDEV field and the row in kLists.
const PAGESETTING kStapleMode = {1047, offsetof(OEMDEV, nStapleMode), 1, ReadStapleMode, ShowStapleMode, 0};
const PAGESETTING kPunch = {1029, offsetof(OEMDEV, bPunch), 1, ReadPunch, ShowPunch, 0};
const PAGESETTING kPunchNum = {1050, offsetof(OEMDEV, nPunchNum), 1, ReadPunchNum, ShowPunchNum, 0};
// Two bytes, as nOutBin is the one 16-bit field here; with a size of 1, Default would copy only
// half of the tray number.
const PAGESETTING kOutBin = {1179, offsetof(OEMDEV, nOutBin), 2, ReadOutBin, ShowOutBin, 0};
const PAGESETTING kOutputMode = {1144, offsetof(OEMDEV, nOutputMode), 1, ReadOutputMode, ShowOutputMode, 0};
const PAGESETTING kCenterStaple = {
    1780, offsetof(OEMDEV, bCenterStapleFold), 1, ReadCenterStaple, ShowCenterStaple, 0};
const PAGESETTING kCenterErase = {1781, offsetof(OEMDEV, bCenterErase), 1, ReadCenterErase, ShowCenterErase,
                                  0};

// Adapts the marking function to the callback form of PAGECHANGEEXTRA, which passes only the page
// and the sheet.
void MarkAfterCheck(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    Finish_MarkStaplePunchInvalid(hPage, pSheet, 0);
}

// The page-view entry that keeps showing the old value while the check of a change runs.
const PAGECHANGEEXTRA kStapleExtra = {VIEWOVR_STAPLEON, 0, MarkAfterCheck};
const PAGECHANGEEXTRA kStapleModeExtra = {VIEWOVR_STAPLEMODE, 0, MarkAfterCheck};
const PAGECHANGEEXTRA kPunchExtra = {VIEWOVR_PUNCHON, 0, MarkAfterCheck};
const PAGECHANGEEXTRA kPunchNumExtra = {VIEWOVR_PUNCHNUM, 0, MarkAfterCheck};
const PAGECHANGEEXTRA kOutBinExtra = {0, VIEWPRNOVR_OUTBIN, MarkAfterCheck};
const PAGECHANGEEXTRA kCenterStapleExtra = {0, VIEWPRNOVR_CENTERSTAPLEFOLD, MarkAfterCheck};
// For settings that need no old value held in the view: centre erase and output order.
const PAGECHANGEEXTRA kNoOverrideExtra = {0, 0, MarkAfterCheck};

// Sets dwDisabled to 0 in every staple and punch record. The marks live in the description and not
// in the page, so those left by an earlier activation would otherwise still be there. Tray and
// output order records are left alone.
void ClearStaplePunchMarks() {
    if (const CMNDCDATA* pCmn = GetCmnDcData())
        for (PCMNDCFINISHOPTION pList : {pCmn->pStaple, pCmn->pHolePunch})
            for (PCMNDCFINISHOPTION p = pList; p && p->head.szKey[0] != 0; p++)
                p->head.dwDisabled = 0;
}

// Refills the lists and shows the eight settings, then the enable rules.
void ShowAll(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // All lists are filled before the first Show call, since filling drops the selection that
    // ShowList sets.
    for (FINISHLIST e : {LIST_STAPLE, LIST_PUNCH, LIST_OUTTRAY, LIST_OUTORDER})
        FillList(hPage, e);
    ShowStaple(hPage, pSheet);
    ShowStapleMode(hPage, pSheet);
    ShowPunch(hPage, pSheet);
    ShowPunchNum(hPage, pSheet);
    ShowCenterStaple(hPage, pSheet);
    ShowCenterErase(hPage, pSheet);
    ShowOutBin(hPage, pSheet);
    ShowOutputMode(hPage, pSheet);
    Finish_RefreshEnable(hPage, pSheet);
}

// ---- Initialisation, activation, leaving ----------------------------------------------------------------

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    // For a property sheet page, lParam of WM_INITDIALOG is the PROPSHEETPAGE. It is kept in the
    // dialog's user data because later messages do not bring it along.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hPage, GetDispStrTableById(kPage));
    MyTabStoreCtrlRects(hPage, pSheet, kPage);
    if (!MyTabIsActive(pSheet)) {
        g_hToolWnd = CreateToolWnd(hPage);
        StoreStopIconRect(hPage, UiGetStopIconTable());
    }
    DispHintControl(hPage, pSheet, kPage);
    for (INT nId : kOffered)
        if (!UiIsCtrlAvailable(pSheet, nId))
            DlgShowItem(hPage, nId, FALSE);
    // FALSE tells the dialog manager not to set the default keyboard focus.
    return FALSE;
}

// Whether the selected preset restores the document's paper size and orientation (its first restore
// option).
bool SelectedPresetRestoresPaper(LPCPROPSHEETPAGEW pSheet) {
    return EasySet_SelectedRestoresPaper(pSheet) != 0;
}

// Brings the page up to date with changes made elsewhere in the sheet. A hosted page leaves this
// to MyTabRefreshPage; otherwise marks are cleared, constraints run, conflicting settings are
// corrected, and constraints, marks and hints are worked out anew. ShowAll comes last in both
// cases so the controls show the corrected values.
INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetAncestor(hPage, GA_ROOT);
    // With TRUE as lParam, wParam is the window that gets the focus, here the tab control. The
    // message is posted, so the focus moves only after the activation has been handled.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    if (MyTabIsEnabled(hPage)) {
        MyTabRefreshPage(hPage, pSheet, kPage, 0, 1, 0xC3);
    } else {
        POEMDEV p = Dev(pSheet);
        // Called once for each correction that altered something. PSM_CHANGED reports the page as
        // changed to the property sheet; the flag decides whether the selected preset is marked
        // untitled as well.
        auto changed = [&](bool bUntitled) {
            SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
            if (bUntitled)
                EasySet_MarkUntitled(hPage, p);
        };
        // Must come before the constraint run and the marking below, or it would wipe out marks
        // that these have just set.
        ClearStaplePunchMarks();
        DoConstraints(0, hPage, g_hToolWnd, 0, -1, 0);
        if (FixPosterNoEmf(pSheet))
            changed(true);
        if (FixBookletNoEmf(pSheet))
            changed(true);
        // Poster and booklet corrections always mark the preset untitled. Staple and punch
        // corrections do so only if the preset restores paper size and orientation; otherwise they
        // only report the change to the sheet.
        const bool bRestores = SelectedPresetRestoresPaper(pSheet);
        if (FixStapleModeCtx(pSheet))
            changed(bRestores);
        if (p && FixPunchMode(p))
            changed(bRestores);
        // The corrections may have changed the settings the first run was based on, so the
        // constraints are evaluated a second time before marks and hints are derived.
        DoConstraints(0, hPage, g_hToolWnd, 0, -1, 0);
        Finish_MarkStaplePunchInvalid(hPage, pSheet, 0);
        DispHintControl(hPage, pSheet, kPage);
    }
    ShowAll(hPage, pSheet);
    return 0;
}

// A list keeps the user on the page only while the user can pick from it: shown, enabled and not empty.
bool CanPick(HWND hList) {
    return hList && IsWindowVisible(hList) && IsWindowEnabled(hList) &&
           SendMessageW(hList, CB_GETCOUNT, 0, 0) > 0;
}

// Stores the list selections and refuses to leave on the first list without one that the user
// could still fix. Lists read before that one have already been written to the devmode.
INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    for (FINISHLIST e : {LIST_STAPLE, LIST_PUNCH, LIST_OUTTRAY, LIST_OUTORDER}) {
        if (ReadList(hPage, pSheet, e))
            continue;
        HWND hList = GetDlgItem(hPage, kLists[e].nCtrl);
        // A list the user cannot operate must not block leaving. With stapling off, for example,
        // Finish_RefreshEnable disables 1047, so a missing selection there is passed over and the
        // stored mode stays.
        if (!CanPick(hList))
            continue;
        DlgSetFocusItem(hPage, kLists[e].nCtrl);
        // The property sheet reads the answer from DWLP_MSGRESULT, where TRUE keeps the page
        // active; the TRUE returned below only says that the message was handled.
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return FALSE;
}

// UDN_DELTAPOS of an up-down control: its buddy gets position plus delta clamped to the range, marked as
// written by the spinner; the control does not move by itself.
INT_PTR SpinDelta(LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNotify) {
    HWND hUpDown = pNotify->hdr.hwndFrom;
    HWND hBuddy = reinterpret_cast<HWND>(SendMessageW(hUpDown, UDM_GETBUDDY, 0, 0));
    INT nLower = 0, nUpper = 0;
    SendMessageW(hUpDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                 reinterpret_cast<LPARAM>(&nUpper));
    // The sum can leave the range and is pulled back: with a range of 1 to 99, position 99 and
    // delta 1 give 100, which becomes 99.
    INT nPos = pNotify->iPos + pNotify->iDelta;
    if (nPos > nUpper)
        nPos = nUpper;
    if (nPos < nLower)
        nPos = nLower;
    // Set before the text is written, because an edit control sends its change notification while
    // SetWindowTextW is still running.
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet))
        SheetWork_Write<DWORD>(pWork, SHEETWORK_FLAGS,
                               SheetWork_Read<DWORD>(pWork, SHEETWORK_FLAGS) | SHEETWORK_FLAG_SPINCHANGE);
    if (hBuddy) {
        // Sixteen characters are enough for any 32-bit number: at most eleven with the sign, plus
        // the terminator.
        WCHAR szText[16];
        wsprintfW(szText, u"%d", nPos);
        SetWindowTextW(hBuddy, szText);
    }
    return TRUE;
}

// ---- Default ---------------------------------------------------------------------------------------------

INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return FALSE;
    DlgEnsureFocus(hPage, 1032);
    const BYTE* pFrom = reinterpret_cast<const BYTE*>(pDefault.get());
    BYTE* pTo = reinterpret_cast<BYTE*>(p);
    bool bChanged = false;
    // The order matters: the staple and punch switches come before their modes, so a correction of
    // a mode already works with the default switch. FixPunchMode takes a devmode and not the
    // sheet, hence the small wrapper.
    const struct {
        const PAGESETTING* pSetting;
        INT (*pfnFix)(LPCPROPSHEETPAGEW);
    } steps[] = {
        {&kStaple, nullptr},       {&kStapleMode, FixStapleModeCtx},
        {&kPunch, nullptr},        {&kPunchNum, [](LPCPROPSHEETPAGEW s) { return FixPunchMode(Dev(s)); }},
        {&kCenterStaple, nullptr}, {&kCenterErase, nullptr},
        {&kOutBin, nullptr},       {&kOutputMode, nullptr}};
    for (const auto& step : steps) {
        const PAGESETTING& s = *step.pSetting;
        // A setting already equal to its default is skipped, so pressing Default twice does not
        // mark the page changed the second time.
        if (!DlgHasItem(hPage, s.wCtrlId) || memcmp(pTo + s.cbOffset, pFrom + s.cbOffset, s.cbField) == 0)
            continue;
        memcpy(pTo + s.cbOffset, pFrom + s.cbOffset, s.cbField);
        if (step.pfnFix)
            step.pfnFix(pSheet);
        // Shown after the correction, so the control displays the value that was finally stored
        // and not the raw default.
        s.pfnShow(hPage, pSheet);
        bChanged = true;
    }
    if (bChanged) {
        DoConstraints(0, hPage, g_hToolWnd, 0, -1, 0);
        Finish_MarkStaplePunchInvalid(hPage, pSheet, 0);
        DispHintControl(hPage, pSheet, kPage);
        Page_MarkChanged(hPage, pSheet);
    }
    // Runs even when nothing was copied.
    Finish_RefreshEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

// ---- Commands, drawing, help
// -------------------------------------------------------------------------------

INT_PTR Change(HWND hPage, LPCPROPSHEETPAGEW pSheet, const PAGESETTING& s, const PAGECHANGEEXTRA& extra) {
    Page_ChangeSetting(hPage, pSheet, g_hToolWnd, kPage, s, Finish_RefreshEnable, &extra);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    // BN_CLICKED is 0, the same code menu commands carry, so ids not listed here must fall through
    // to FALSE.
    if (wCode == BN_CLICKED) {
        switch (wId) {
        case 1026:
            return Change(hPage, pSheet, kStaple, kStapleExtra);
        case 1029:
            return Change(hPage, pSheet, kPunch, kPunchExtra);
        case 1780:
            return Change(hPage, pSheet, kCenterStaple, kCenterStapleExtra);
        case 1781:
            return Change(hPage, pSheet, kCenterErase, kNoOverrideExtra);
        case 1032:
            return OnDefault(hPage, pSheet);
        case 1133:
        // These two controls store no setting; a click only renews the enable states.
        case 1134:
            Finish_RefreshEnable(hPage, pSheet);
            return TRUE;
        default:
            return FALSE;
        }
    }
    // CBN_SELENDOK arrives when the user accepts an entry; closing the list by cancelling sends
    // another code and leaves the setting as it is.
    if (wCode == CBN_SELENDOK) {
        switch (wId) {
        case 1047:
            return Change(hPage, pSheet, kStapleMode, kStapleModeExtra);
        case 1050:
            return Change(hPage, pSheet, kPunchNum, kPunchNumExtra);
        case 1179:
            return Change(hPage, pSheet, kOutBin, kOutBinExtra);
        case 1144:
            return Change(hPage, pSheet, kOutputMode, kNoOverrideExtra);
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// Gives the owner-drawn lists a fixed row height of 16 pixels. Windows can send WM_MEASUREITEM
// before WM_INITDIALOG, so this must not depend on the sheet.
INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    switch (pItem->CtlID) {
    case 1047:
    case 1050:
    case 1144:
    case 1179:
        pItem->itemHeight = 16;
        return TRUE;
    default:
        return FALSE;
    }
}

// Chooses the painter by control id: the hint icon, the four option lists, the settings panel and
// the preview. A new owner-drawn list needs its id here and in MeasureItem.
INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    switch (pItem->CtlID) {
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1047:
    case 1050:
    case 1144:
    case 1179:
        Stamp_DrawIconComboItem(hPage, pItem);
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, g_hToolWnd);
        return TRUE;
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    default:
        return FALSE;
    }
}

// Offers the click to the tab host's menu first; only when that returns zero does the help menu
// for the control appear.
INT_PTR ContextMenu(HWND hPage, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = UiViewButtonFromPoint(hPage, reinterpret_cast<HWND>(wParam), lParam);
    if (!MyTabPageContextMenu(hPage, kPage, hWnd, lParam))
        UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(kHelp));
    return 0;
}

// Answers the notifications of the property sheet and of up-down controls. Both pointers are
// tested first, as the handlers below use them without checking again.
INT_PTR Notify(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr || !pSheet)
        return FALSE;
    const UINT code = pHdr->code;
    if (code == static_cast<UINT>(PSN_SETACTIVE))
        return SetActive(hPage, pSheet);
    if (code == static_cast<UINT>(PSN_KILLACTIVE))
        return KillActive(hPage, pSheet);
    if (code == static_cast<UINT>(PSN_APPLY))
        return Page_OnApply(hPage, pSheet);
    if (code == static_cast<UINT>(PSN_HELP)) {
        UiShowHelp(hPage, HELP_CONTEXT, kHelpTopic);
        return 0;
    }
    if (code == static_cast<UINT>(UDN_DELTAPOS))
        return SpinDelta(pSheet, reinterpret_cast<const NMUPDOWN*>(lParam));
    return FALSE;
}

INT_PTR CALLBACK AnswerNothing(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

} // namespace

const DWORD* Finish_HelpTable(void) {
    return kHelp;
}

INT_PTR Finish_PagePaint(HWND hPage) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without this pair Windows would go on sending
    // WM_PAINT.
    BeginPaint(hPage, &ps);
    Layout_PaintLogo(hPage, &ps);
    EndPaint(hPage, &ps);
    return TRUE;
}

// Derives the enable states from the devmode and not from the check boxes, so a change has to be
// stored before this is called.
void Finish_RefreshEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    DlgEnableVisibleItem(hPage, 1047, p->bStaple == 1);
    DlgEnableVisibleItem(hPage, 1050, p->bPunch == 1);
    View_EnableWebButton(hPage, pSheet);
    // The lock comes last so that it wins: with bStaple at 1 the list 1047 is enabled above and
    // disabled again here when the settings may not be changed.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : kLocked)
            DlgEnableVisibleItem(hPage, nId, FALSE);
}

extern "C" INT_PTR CALLBACK Prc_DocFinishingProc_T1(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // When a hook takes the message, its answer is returned as it is and the page's own handling
    // is skipped, WM_INITDIALOG included.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_BEFORE_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    // Releases the control rectangles stored by InitDialog. A hosted page leaves g_hToolWnd alone,
    // since it did not create that window.
    case WM_DESTROY:
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        if (pSheet && !MyTabIsActive(pSheet))
            g_hToolWnd = nullptr; // the page's own tooltip window goes with it
        return TRUE;
    case WM_PAINT:
        return Finish_PagePaint(hDlg);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_NOTIFY:
        return Notify(hDlg, pSheet, lParam);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return 0;
    }
    case WM_CONTEXTMENU:
        return ContextMenu(hDlg, wParam, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    default:
        return FALSE;
    }
}

#define FINISH_ANSWER_NOTHING(name)                                                                          \
    extern "C" INT_PTR CALLBACK name(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {                   \
        return AnswerNothing(hDlg, uMsg, wParam, lParam);                                                    \
    }
// These exported dialog procedures return 0 for every message, which leaves all handling to the
// dialog manager's defaults.
FINISH_ANSWER_NOTHING(Prc_DocCoverPageProc_T2)
FINISH_ANSWER_NOTHING(Prc_DocCoverPageProc_T3)
FINISH_ANSWER_NOTHING(Prc_DocFaxProc)
FINISH_ANSWER_NOTHING(Prc_DocFinishingProc_T2)
FINISH_ANSWER_NOTHING(Prc_DocQualityMonoProc)
FINISH_ANSWER_NOTHING(Prc_DocQualityPrnMonoProc)
#undef FINISH_ANSWER_NOTHING
