// The ICM Setting dialog: the method and intent radio groups, their constraint checks, Default, OK's
// plug-in host items and Cancel.
#include "icmsetting.h"

#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimytabchild.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "qualitypage.h"

namespace {

// Lets the user pick a colour matching method and a rendering intent in a modal dialog, and writes
// both into the sheet's private devmode as they are clicked. The sheet context arrives with
// WM_INITDIALOG, is kept in DWLP_USER and is fetched again for each command. A click reads the
// buttons into the devmode, runs the constraint pass and redraws the group from the devmode, so
// the stored value decides what is shown. Because the devmode changes before OK, initialisation
// takes a backup for Cancel. OK also passes both choices on to the host's option items.
constexpr INT kDialog = ICM_DLG_ID;

// Set by InitDialog and handed to the constraint passes here. It is one static for the whole
// module, so it refers to the dialog that was opened last.
HWND s_hToolWnd = nullptr;

const DWORD kHelp[] = {1464, 6525, 1381, 6525, 1355, 6530, 1356, 6535, 1357,      6540, 1382, 6545, 1358,
                       6550, 1359, 6555, 1360, 6560, 1361, 6565, 1069, (DWORD)-1, 1032, 9510, 0,    0};

// The label-clipping self-test of the dialog.
const CLIPTESTROW kClipRows[] = {
    {1381, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0}, {1355, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1356, CLIPTEST_RADIO, nullptr, 0, 0, 0},    {1357, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1382, CLIPTEST_GROUPBOX, nullptr, 0, 0, 0}, {1358, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1359, CLIPTEST_RADIO, nullptr, 0, 0, 0},    {1360, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {1361, CLIPTEST_RADIO, nullptr, 0, 0, 0},    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},      {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// The method buttons with their methods, and the intent buttons with their intents, in reading order.
struct BUTTON {
    INT nId;
    BYTE byValue;
};
const BUTTON kMethods[] = {{1355, 2}, {1356, 3}, {1357, 4}};
// The intent values do not follow the button order: 1358 stores 2 and 1359 stores 1. Go through
// this table and do not compute a value from a button number.
const BUTTON kIntents[] = {{1358, 2}, {1359, 1}, {1360, 3}, {1361, 4}};

// Null until InitDialog has stored the context, which is why Command tests the result before using
// it.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

// Checks the button whose table value matches and clears the others. The group is recognised by
// its first button, so method 1 checks 1355 while intent 1 keeps its own button, 1359.
template <size_t N> void ShowGroup(HWND hDlg, const BUTTON (&buttons)[N], BYTE byValue) {
    // The host system's button also stands for "none" (method 1).
    const BYTE byShown = buttons[0].nId == kMethods[0].nId && byValue == 1 ? 2 : byValue;
    bool bKnown = false;
    for (const BUTTON& b : buttons)
        bKnown = bKnown || b.byValue == byShown;
    // A value that has no button leaves the group as it is; without this test the loop below would
    // clear all its buttons.
    if (!bKnown)
        return;
    for (const BUTTON& b : buttons)
        CheckDlgButton(hDlg, b.nId, b.byValue == byShown ? BST_CHECKED : BST_UNCHECKED);
}

// The first checked button wins. With none checked *pValue keeps its value, so callers can pass
// the devmode field directly. A method 1 shown on 1355 reads back as 2.
template <size_t N> void ReadGroup(HWND hDlg, const BUTTON (&buttons)[N], BYTE* pValue) {
    for (const BUTTON& b : buttons)
        if (IsDlgButtonChecked(hDlg, b.nId) == BST_CHECKED) {
            *pValue = b.byValue;
            return;
        }
}

void ShowBoth(HWND hDlg, const OEMDEV* p) {
    ShowGroup(hDlg, kMethods, p->ColorICM.nMethod);
    ShowGroup(hDlg, kIntents, p->ColorICM.nIntent);
}

INT_PTR InitDialog(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), kDialog,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_ICM", 0));
    s_hToolWnd = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    // Runs before ShowBoth, so the buttons show the values as the rules left them and not as they
    // were on entry.
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    // The backup follows the first pass: Cancel keeps what the rules set when the dialog opened.
    UiBackupDlgDevmode(pSheet);
    if (POEMDEV p = Dev(pSheet))
        ShowBoth(hDlg, p);
    // Without the right to change document settings both groups and Default go dead, while OK,
    // Cancel and Help stay usable.
    if (!UiCanModifyDocSettings(pSheet))
        for (INT nId : {1381, 1355, 1356, 1357, 1382, 1358, 1359, 1360, 1361, 1032})
            DlgEnableVisibleItem(hDlg, nId, FALSE);
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    // From NT version 6 on, methods 3 and 4 cannot be picked, which leaves 1355 as the usable
    // method. GetVersionExW fails unless the structure size is filled in first.
    if (GetVersionExW(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT && os.dwMajorVersion >= 6) {
        DlgEnableVisibleItem(hDlg, 1356, FALSE);
        DlgEnableVisibleItem(hDlg, 1357, FALSE);
    }
    return FALSE;
}

INT_PTR OnClick(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // 1355 to 1357 are methods, and Command passes nothing above 1361, so the rest are intents: a
    // click on 1360 sets nIntent to 3.
    const bool bMethod = nId >= 1355 && nId <= 1357;
    BYTE* pField = bMethod ? &p->ColorICM.nMethod : &p->ColorICM.nIntent;
    const BYTE byKept = *pField;
    if (bMethod)
        ReadGroup(hDlg, kMethods, pField);
    else
        ReadGroup(hDlg, kIntents, pField);
    // The new value must already be in the devmode, since the pass is told the control's number
    // but not its value. Results 100 and 101 count as a refusal and bring the old value back.
    const INT nResult = DoConstraints(0, hDlg, s_hToolWnd, nId, -1, 0);
    if (nResult == 100 || nResult == 101)
        *pField = byKept;
    DispHintControl(hDlg, pSheet, kDialog);
    // Drawn from the devmode after the decision, so a refused click moves the mark back: with
    // intent 2 kept, a click on 1360 ends with 1358 checked.
    if (bMethod)
        ShowGroup(hDlg, kMethods, p->ColorICM.nMethod);
    else
        ShowGroup(hDlg, kIntents, p->ColorICM.nIntent);
    return TRUE;
}

INT_PTR OnDefault(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    DlgEnsureFocus(hDlg, 1032);
    if (!p || !pCmn)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    // Copies just the colour matching part of the defaults; the other settings in the devmode must
    // survive this dialog's Default button.
    p->ColorICM = pDefault->ColorICM;
    DoConstraints(0, hDlg, s_hToolWnd, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kDialog);
    ShowBoth(hDlg, p);
    return TRUE;
}

INT_PTR OnOk(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet)) {
        ReadGroup(hDlg, kMethods, &p->ColorICM.nMethod);
        ReadGroup(hDlg, kIntents, &p->ColorICM.nIntent);
        // The option items count from 0 and the stored values from 1: method 2 selects item 1,
        // intent 1 selects item 0.
        UiSetOptItemSel(pSheet, DMPUB_ICMMETHOD, static_cast<LONG>(p->ColorICM.nMethod) - 1);
        UiSetOptItemSel(pSheet, DMPUB_ICMINTENT, static_cast<LONG>(p->ColorICM.nIntent) - 1);
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    switch (nId) {
    case IDOK:
        return OnOk(hDlg, pSheet);
    case IDCANCEL:
        return Cp_CancelDialog(hDlg, pSheet);
    case 9:
        // The clipping self-test gets the first chance at the Help button; the help topic opens
        // when it reports that it did not run.
        if (!ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"ICM Setting Dialog", kClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, 6520);
        return TRUE;
    case 1032:
        return OnDefault(hDlg, pSheet);
    default:
        if (HIWORD(wParam) == BN_CLICKED && nId >= 1355 && nId <= 1361)
            return OnClick(hDlg, pSheet, nId);
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK Quality_IcmSettingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The hook sees each message first. When it takes one, its result is returned and the switch
    // below is skipped.
    if (MyTabDeviceHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return pItem && pItem->CtlID == 1464 ? Quality_DrawStopIconItem(hDlg, pItem) : FALSE;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kHelp));
        return FALSE;
    case WM_COMMAND:
        return Command(hDlg, wParam);
    default:
        return FALSE;
    }
}

INT_PTR DlgBox_ICM(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kDialog, Quality_IcmSettingDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
