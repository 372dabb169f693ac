// The Basics page: its initialisation, activation, leaving, apply, help, owner-drawn items, Default button,
// enable rules and the handlers of its orientation, collate, offset and paper-option controls.
#include "basicpage.h"

#include <commctrl.h>
#include <compstui.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>
#include <printerkey.h>

#include <stddef.h>
#include <string.h>

#include <initializer_list>
#include <memory>

#include "../constraints/cstbind.h"
#include "../constraints/cstentry.h"
#include "../constraints/cstneighbours.h"
#include "../constraints/cstpasses.h"
#include "../devmode/devmode.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uiformat.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uimytabhooks.h"
#include "../framework/uimytabpage.h"
#include "../framework/uipagehooks.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "pagepattern.h"

namespace {

constexpr INT kPage = BASIC_PAGE_ID;

// Disabled, in this order, while the sheet may not change the document settings.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040,
                       1063, 1020, 1023, 1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126,
                       1014, 1018, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032};

const DWORD kHelp[] = {
    1199, (DWORD)-1, 1235, (DWORD)-1, 1123, (DWORD)-1, 1069, (DWORD)-1, 1135, (DWORD)-1, 1074, (DWORD)-1,
    1015, (DWORD)-1, 1016, (DWORD)-1, 1131, 9570,      1132, 9570,      1133, 9580,      1134, 9590,
    1140, 1110,      1136, 1110,      1138, 1110,      1285, 1130,      1063, 1010,      1211, 1010,
    1020, 1020,      1023, 1030,      1001, 1040,      1000, 1040,      1141, 1050,      1036, 1050,
    1040, 1050,      2500, 1055,      1178, 1060,      1115, 1060,      1227, 1060,      1228, 1060,
    1033, 1060,      1206, 1060,      1067, 1060,      1064, 1090,      1011, 1090,      1012, 1090,
    1126, 1090,      1111, 1100,      1203, 1100,      1014, 1100,      1145, 1140,      1018, 1140,
    2242, 1140,      1005, 1080,      1003, 1080,      1108, 1080,      1110, 1070,      1008, 1070,
    1006, 1070,      1898, 1160,      1287, 1150,      1195, 1135,      1193, 1135,      1196, 1136,
    1194, 1136,      2170, 1132,      2504, 1132,      1201, 9520,      1032, 9510,      1130, 11000,
    0,    0};

typedef INT (*PFN_FIX)(LPCPROPSHEETPAGEW);
// The fix-ups after an orientation change, and those of every activation.
const PFN_FIX kOrientationFixes[] = {FixBindingEdgeCtx, FixPageLayoutCtx, FixBookletOrderCtx,
                                     FixLayoutModeCtx};
const PFN_FIX kActivationFixes[] = {FixPosterNoEmf,   FixBookletNoEmf,    FixBindingEdgeCtx,
                                    FixPageLayoutCtx, FixBookletOrderCtx, FixLayoutModeCtx};

// The constraint stop icons the page draws.
const INT kStopIcons[] = {1110, 1111, 1115, 1140, 1195, 1196, 2242, 2260, 2504};

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE* Features() {
    const CMNDCDATA* p = GetCmnDcData();
    return p ? &p->Feature : nullptr;
}

HWND ToolWnd(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_BASIC_TOOLWND) : nullptr;
}

bool Validating(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork && SheetWork_Read<INT>(pWork, SHEETWORK_BASIC_VALIDATING) != 0;
}

void SetValidating(LPCPROPSHEETPAGEW pSheet, INT nValue) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write<INT>(pWork, SHEETWORK_BASIC_VALIDATING, nValue);
}

bool Checked(HWND hPage, INT nId) {
    return IsDlgButtonChecked(hPage, nId) == BST_CHECKED;
}

void ShowCheck(HWND hPage, INT nId, BYTE bValue) {
    if (DlgHasItem(hPage, nId))
        CheckDlgButton(hPage, nId, bValue ? BST_CHECKED : BST_UNCHECKED);
}

void Repaint(HWND hPage, INT nId) {
    if (HWND h = GetDlgItem(hPage, nId))
        InvalidateRect(h, nullptr, FALSE);
}

// ---- Show steps ------------------------------------------------------------------------------------------

void ShowOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1020) || !DlgHasItem(hPage, 1023))
        return;
    if (p->nOrientation == 1 || p->nOrientation == 2) {
        CheckDlgButton(hPage, 1020, p->nOrientation == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hPage, 1023, p->nOrientation == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void ShowZoomMode(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1227) || !DlgHasItem(hPage, 1228))
        return;
    CheckDlgButton(hPage, 1227, p->bScaleAuto ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hPage, 1228, p->bScaleAuto ? BST_UNCHECKED : BST_CHECKED);
}

void ShowZoomValue(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1033))
        return;
    SetDlgItemInt(hPage, 1033, static_cast<UINT>(p->nScale), TRUE);
    SendDlgItemMessageW(hPage, 1206, UDM_SETPOS, 0, MAKELPARAM(p->nScale, 0));
}

void ShowCopies(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1012))
        return;
    SetDlgItemInt(hPage, 1011, p->nCopies, TRUE);
    SendDlgItemMessageW(hPage, 1012, UDM_SETPOS, 0, MAKELPARAM(p->nCopies, 0));
}

void ShowCollate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        ShowCheck(hPage, 1014, p->bCollate);
}
void ShowJobOffset(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        ShowCheck(hPage, 1018, p->bJobOffset);
}
void ShowPaperOption1(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        ShowCheck(hPage, 1193, p->bPaperOption1);
}
void ShowPaperOption2(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        ShowCheck(hPage, 1194, p->bPaperOption2);
}
void ShowFullBleed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (POEMDEV p = Dev(pSheet))
        ShowCheck(hPage, 2500, p->nFullBleed != 0);
}

// The combos are filled and shown by the size, tray and store-job handlers, which are not on this page yet.
void ShowControls(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    ShowZoomMode(hPage, pSheet);
    ShowZoomValue(hPage, pSheet);
    ShowOrientation(hPage, pSheet);
    ShowCopies(hPage, pSheet);
    ShowCollate(hPage, pSheet);
    ShowJobOffset(hPage, pSheet);
    ShowPaperOption1(hPage, pSheet);
    ShowPaperOption2(hPage, pSheet);
    ShowFullBleed(hPage, pSheet);
    POEMDEV p = Dev(pSheet);
    const BOOL bManual = p && p->bScaleAuto == 0;
    DlgEnableVisibleItem(hPage, 1033, bManual);
    DlgEnableVisibleItem(hPage, 1206, bManual);
}

// ---- Read steps (TRUE: read or nothing to read; FALSE: refused) -----------------------------------------

// Go on (1) or refused (0) for a change of copies or collate that makes uncollated copies on OHP media.
INT CheckOhpInterleave(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    (void)hPage;
    if (UiIsCoreSheet(pSheet))
        return 1; // the constraint rules look after it there
    const CMNDCFEATURE* f = Features();
    POEMDEV p = Dev(pSheet);
    if (!f || !p || f->fgOHP_Interleave == 0 || f->fgOHPPrint == 0 || p->bOHP == 0)
        return 1;
    if (p->bCollate || p->nCopies <= 1)
        return 1;
    // TODO(basics right column): the tray's OHP media test and the question of the plug-in sheets.
    return 1;
}

BOOL ReadOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1020))
        return TRUE;
    const BYTE bKept = p->nOrientation;
    p->nOrientation = Checked(hPage, 1020) ? 1 : 2;
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmOrientation = p->nOrientation;
    UiSetOptItemSelByData(
        pSheet, DMPUB_ORIENTATION,
        reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(p->nOrientation == 1 ? 64753 : 64754)));
    if (p->nOrientation != bKept) {
        for (PFN_FIX fix : kOrientationFixes)
            if (fix(pSheet)) {
                UiMarkPageChanged(hPage, pSheet);
                EasySet_MarkUntitled(hPage, p);
                DlgInvalidate(hPage);
            }
    }
    Basic_UpdateEnable(hPage, pSheet);
    return TRUE;
}

BOOL ReadZoomMode(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, 1227))
        p->bScaleAuto = Checked(hPage, 1227) ? 1 : 0;
    return TRUE;
}

BOOL ReadZoomValue(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1033))
        return TRUE;
    BOOL bNumber = FALSE;
    UINT n = GetDlgItemInt(hPage, 1033, &bNumber, FALSE);
    if (!bNumber)
        n = 0;
    const INT nMin = UiGetZoomMin(), nMax = UiGetZoomMax();
    if (Validating(pSheet) && p->bScaleAuto == 0 &&
        (static_cast<INT>(n) < nMin || static_cast<INT>(n) > nMax || n > 0x7FFFu)) {
        UiMessageBoxMsg(hPage, 1, 2, 10, MB_ICONWARNING, nMin, nMax);
        return FALSE;
    }
    if (n == 0 && MyTabIsActive(pSheet))
        return TRUE;
    if (n <= 0x7FFFu)
        p->nScale = static_cast<SHORT>(n);
    return TRUE;
}

BOOL ReadCopies(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    if (!p || !pCmn || !DlgHasItem(hPage, 1011))
        return TRUE;
    const WORD wKept = p->nCopies;
    BOOL bNumber = FALSE;
    const INT n = static_cast<INT>(GetDlgItemInt(hPage, 1011, &bNumber, TRUE));
    const INT nMin = pCmn->nCopies_Min, nMax = UiGetMaxCopies(pSheet);
    if (Validating(pSheet) && (n < nMin || n > nMax)) {
        UiMessageBoxMsg(hPage, 1, 2, 11, MB_ICONWARNING, nMin, nMax);
        return FALSE;
    }
    const WORD wPos = LOWORD(SendDlgItemMessageW(hPage, 1012, UDM_GETPOS, 0, 0));
    if (wPos == 0 && MyTabIsActive(pSheet))
        return TRUE;
    p->nCopies = wPos;
    if (wPos != wKept && !CheckOhpInterleave(hPage, pSheet)) {
        p->nCopies = wKept;
        ShowCopies(hPage, pSheet);
        return FALSE;
    }
    if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
        pPub->dmCopies = static_cast<short>(wPos);
    UiSetOptItemSel(pSheet, DMPUB_COPIES_COLLATE, wPos);
    return TRUE;
}

BOOL ReadCollate(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !DlgHasItem(hPage, 1014))
        return TRUE;
    const BYTE bKept = p->bCollate;
    p->bCollate = Checked(hPage, 1014) ? 1 : 0;
    PDEVMODEW pPub = UiGetPublicDevmode(pSheet);
    if (pPub && !UiIsCoreSheet(pSheet))
        pPub->dmCollate = p->bCollate;
    if (p->bCollate == bKept || CheckOhpInterleave(hPage, pSheet)) {
        UiSetOptItemChecked(pSheet, DMPUB_COPIES_COLLATE, p->bCollate);
        return TRUE;
    }
    p->bCollate = bKept;
    if (pPub && !UiIsCoreSheet(pSheet))
        pPub->dmCollate = bKept;
    ShowCollate(hPage, pSheet);
    return FALSE;
}

BOOL ReadCheck(HWND hPage, INT nId, BYTE* pField) {
    if (pField && DlgHasItem(hPage, nId))
        *pField = Checked(hPage, nId) ? 1 : 0;
    return TRUE;
}
BOOL ReadJobOffset(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1018, p ? &p->bJobOffset : nullptr);
}
BOOL ReadPaperOption1(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1193, p ? &p->bPaperOption1 : nullptr);
}
BOOL ReadPaperOption2(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    return ReadCheck(hPage, 1194, p ? &p->bPaperOption2 : nullptr);
}
BOOL ReadFullBleed(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (p && DlgHasItem(hPage, 2500))
        p->nFullBleed = Checked(hPage, 2500) ? 1 : 0;
    return TRUE;
}

// ---- Initialisation ---------------------------------------------------------------------------------------

void ShowByAvailability(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nId) {
    const BOOL bOn = UiIsCtrlAvailable(pSheet, nId) ? TRUE : FALSE;
    DlgShowItem(hPage, nId, bOn);
    if (HWND h = GetDlgItem(hPage, nId))
        EnableWindow(h, bOn);
}

void HideUnavailable(HWND hPage, LPCPROPSHEETPAGEW pSheet, std::initializer_list<INT> ids) {
    for (INT nId : ids)
        if (!UiIsCtrlAvailable(pSheet, nId))
            DlgShowItem(hPage, nId, FALSE);
}

void DisableLocked(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hPage, nId, FALSE);
}

INT_PTR InitDialog(HWND hPage, LPARAM lParam) {
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    ReplaceDlgDispStringCmnItem(hPage, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    PDLGDISPSTR pTable = GetDispStrTableById(kPage);
    ReplaceDlgDispString(hPage, pTable);
    MyTabStoreCtrlRects(hPage, pSheet, kPage);
    if (!MyTabIsActive(pSheet)) {
        HWND hTool = CreateToolWnd(hPage);
        if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
            SheetWork_Write<HWND>(pWork, SHEETWORK_BASIC_TOOLWND, hTool);
        StoreStopIconRect(hPage, UiGetStopIconTable());
    }
    DispHintControl(hPage, pSheet, kPage);

    // Zoom limits and the zoom group's caption with them.
    POEMDEV p = Dev(pSheet);
    const INT nZoomMin = UiGetZoomMin(), nZoomMax = UiGetZoomMax();
    SendDlgItemMessageW(hPage, 1033, EM_LIMITTEXT, static_cast<WPARAM>(UiMaxDigitCount(nZoomMin, nZoomMax)),
                        0);
    if (HWND hUpDown = GetDlgItem(hPage, 1206)) {
        SendMessageW(hUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hPage, 1033)), 0);
        const INT nLower = p && p->bScaleAuto ? 1 : nZoomMin;
        SendMessageW(hUpDown, UDM_SETRANGE, 0, MAKELPARAM(nZoomMax, nLower));
    }
    DlgFormatItemText(hPage, 1178, nZoomMin, nZoomMax);
    if (DlgHasItem(hPage, 1067))
        SetDlgItemTextW(hPage, 1067, u"%");

    // Copies limits and the range text.
    const CMNDCDATA* pCmn = GetCmnDcData();
    const INT nCopiesMin = pCmn ? pCmn->nCopies_Min : 1, nCopiesMax = UiGetMaxCopies(pSheet);
    SendDlgItemMessageW(hPage, 1011, EM_LIMITTEXT,
                        static_cast<WPARAM>(UiMaxDigitCount(nCopiesMin, nCopiesMax)), 0);
    if (HWND hUpDown = GetDlgItem(hPage, 1012)) {
        SendMessageW(hUpDown, UDM_SETBASE, 10, 0);
        SendMessageW(hUpDown, UDM_SETRANGE, 0, MAKELPARAM(nCopiesMax, nCopiesMin));
    }
    for (PDLGDISPSTR r = pTable; r != nullptr && r->szKey[0] != 0; r++) {
        if (r->anCtrlId[0] != -1 || strncmp(r->szKey, "CopiesRange", 11) != 0)
            continue;
        WCHAR szFormat[96];
        memcpy(szFormat, r->szText, sizeof(szFormat));
        szFormat[95] = 0;
        WCHAR szRange[32] = {};
        UiFormatTwoNumbers(szRange, 32, szFormat[0] != 0 ? szFormat : u"[%d...%d]", nCopiesMin, nCopiesMax);
        SetDlgItemTextW(hPage, 1126, szRange);
    }

    DisableLocked(hPage, pSheet);

    // Availability.
    HideUnavailable(hPage, pSheet, {1193, 1195, 1194, 1196});
    for (INT nId : {1898, 1005, 1003})
        ShowByAvailability(hPage, pSheet, nId);
    HideUnavailable(hPage, pSheet, {2242, 1145, 1018});
    ShowByAvailability(hPage, pSheet, 3051);
    HideUnavailable(hPage, pSheet, {1287});
    ShowByAvailability(hPage, pSheet, 1108);
    HideUnavailable(hPage, pSheet, {2504, 2170, 1140, 1136, 1138, 1285, 1111, 1203, 1014});
    DlgShowItem(hPage, 2500, FALSE);
    DlgShowItem(hPage, 2600, FALSE);
    return FALSE;
}

// ---- Activation, leaving, apply
// -----------------------------------------------------------------------------

INT_PTR SetActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetAncestor(hPage, GA_ROOT);
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    if (MyTabIsEnabled(hPage)) {
        MyTabRefreshPage(hPage, pSheet, kPage, 1, 0, 63);
        ShowControls(hPage, pSheet);
    } else {
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        DispHintControl(hPage, pSheet, kPage);
        // TODO(basics tray and type): Basic_SyncTrayMediaType, the paper type the tray brings.
        ShowControls(hPage, pSheet);
        for (PFN_FIX fix : kActivationFixes)
            if (fix(pSheet)) {
                SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
                EasySet_MarkUntitled(hPage, Dev(pSheet));
            }
    }
    Basic_UpdateEnable(hPage, pSheet);
    return FALSE;
}

INT_PTR KillActive(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    SetValidating(pSheet, 1);
    // The paper sizes, paper type, tray and store job are read by their handlers' read steps, which this page
    // does not have yet; their settings stay as they are.
    struct Step {
        BOOL (*pfnRead)(HWND, LPCPROPSHEETPAGEW);
        INT nFocus;
    };
    const Step steps[] = {{ReadZoomMode, 0},     {ReadZoomValue, 1033}, {ReadOrientation, 0},
                          {ReadCopies, 1011},    {ReadCollate, 0},      {ReadPaperOption1, 0},
                          {ReadPaperOption2, 0}, {ReadFullBleed, 0}};
    for (const Step& s : steps) {
        if (s.pfnRead(hPage, pSheet))
            continue;
        if (s.nFocus != 0)
            DlgSetFocusItem(hPage, s.nFocus);
        UiSetPageWindowLong(hPage, pSheet, DWLP_MSGRESULT, TRUE);
        SetValidating(pSheet, 0);
        return TRUE;
    }
    SetValidating(pSheet, 0);
    return FALSE;
}

INT_PTR Apply(LPCPROPSHEETPAGEW pSheet) {
    // TODO(basics sizes): Basic_UpdateOutPaperSize, the derived document and output paper sizes.
    UiCallOemCallback(pSheet, 6);
    return FALSE;
}

// ---- Commands
// -----------------------------------------------------------------------------------------------

void ChangeOrientation(HWND hPage, LPCPROPSHEETPAGEW pSheet, WORD wCtrlId) {
    POEMDEV p = Dev(pSheet);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!p || !pWork)
        return;
    const BYTE bKept = p->nOrientation, bKeptBinding = p->nBinding;
    VIEWOVERRIDE ovr = SheetWork_GetViewOverrides(pWork);
    ovr.aPaper[VIEWOVR_ORIENTATION - 1].bSet = 1;
    memset(ovr.aPaper[VIEWOVR_ORIENTATION - 1].abValue, 0, sizeof(ovr.aPaper[0].abValue));
    ovr.aPaper[VIEWOVR_ORIENTATION - 1].abValue[0] = bKept;
    SheetWork_SetViewOverrides(pWork, ovr);
    ReadOrientation(hPage, pSheet);
    // The rules judge the new orientation with the binding edge of before.
    const BYTE bNewBinding = p->nBinding;
    p->nBinding = bKeptBinding;
    const INT nResult = DoConstraints(0, hPage, ToolWnd(pSheet), wCtrlId, -1, 0);
    if (nResult == 100 || nResult == 101) {
        p->nOrientation = bKept;
        if (PDEVMODEW pPub = UiGetPublicDevmode(pSheet))
            pPub->dmOrientation = bKept;
        ShowOrientation(hPage, pSheet);
    } else {
        p->nBinding = bNewBinding;
    }
    ovr = SheetWork_GetViewOverrides(pWork);
    memset(&ovr.aPaper[VIEWOVR_ORIENTATION - 1], 0, sizeof(ovr.aPaper[0]));
    SheetWork_SetViewOverrides(pWork, ovr);
    DispHintControl(hPage, pSheet, kPage);
    if (p->nOrientation != bKept) {
        for (PFN_FIX fix : kOrientationFixes)
            fix(pSheet);
        Page_MarkChanged(hPage, pSheet);
    }
    Basic_UpdateEnable(hPage, pSheet);
    Repaint(hPage, 1211);
    DlgInvalidate(hPage);
}

const PAGESETTING kCollate = {1014, offsetof(OEMDEV, bCollate), 1, ReadCollate, ShowCollate, 1203};
const PAGESETTING kJobOffset = {1018, offsetof(OEMDEV, bJobOffset), 1, ReadJobOffset, ShowJobOffset, 1145};
const PAGESETTING kPaperOption1 = {
    1193, offsetof(OEMDEV, bPaperOption1), 1, ReadPaperOption1, ShowPaperOption1, 1203};
const PAGESETTING kPaperOption2 = {
    1194, offsetof(OEMDEV, bPaperOption2), 1, ReadPaperOption2, ShowPaperOption2, 1203};

// The Default button: every setting the page shows goes back to the printer's default.
INT_PTR OnDefault(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    const SHORT nScaleBefore = p->nScale;
    bool bChanged = false;
    auto take = [&](auto& field, const auto& value, void (*pfnShow)(HWND, LPCPROPSHEETPAGEW)) {
        if (field == value)
            return false;
        field = value;
        if (pfnShow)
            pfnShow(hPage, pSheet);
        bChanged = true;
        return true;
    };
    if (DlgHasItem(hPage, 2500))
        take(p->nFullBleed, d.nFullBleed, ShowFullBleed);
    // TODO(basics sizes): the document and output paper sizes (1000, 1040).
    take(p->byUnitInUserDefPaper, d.byUnitInUserDefPaper, nullptr);
    take(p->byUnitOutUserDefPaper, d.byUnitOutUserDefPaper, nullptr);
    // TODO(basics tray and type): the input tray (1006) and the paper type (1003).
    if (DlgHasItem(hPage, 1012)) {
        BOOL bNumber = FALSE;
        const INT nShown = static_cast<INT>(GetDlgItemInt(hPage, 1011, &bNumber, TRUE));
        if (!take(p->nCopies, d.nCopies, ShowCopies) && nShown != static_cast<INT>(p->nCopies)) {
            ShowCopies(hPage, pSheet);
            bChanged = true;
        }
    }
    if (DlgHasItem(hPage, 1014) && take(p->bCollate, d.bCollate, ShowCollate))
        Repaint(hPage, 1203);
    if (DlgHasItem(hPage, 1018) && take(p->bJobOffset, d.bJobOffset, ShowJobOffset))
        Repaint(hPage, 1145);
    if (DlgHasItem(hPage, 1020) && take(p->nOrientation, d.nOrientation, ShowOrientation)) {
        for (PFN_FIX fix : kOrientationFixes)
            fix(pSheet);
    }
    if (DlgHasItem(hPage, 1227)) {
        take(p->bScaleAuto, d.bScaleAuto, ShowZoomMode);
        if (p->bScaleAuto == 0 && DlgHasItem(hPage, 1033))
            take(p->nScale, d.nScale, ShowZoomValue);
    }
    // TODO(basics right column): the store job (1138) unless "OutputMethod" is a fixed setting.
    if (DlgHasItem(hPage, 1193))
        take(p->bPaperOption1, d.bPaperOption1, ShowPaperOption1);
    if (DlgHasItem(hPage, 1194))
        take(p->bPaperOption2, d.bPaperOption2, ShowPaperOption2);

    DlgEnsureFocus(hPage, 1032);
    if (bChanged) {
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        DoConstraints(0, hPage, ToolWnd(pSheet), 0, -1, 0);
        FixStapleModeCtx(pSheet);
        FixPunchMode(p);
        DispHintControl(hPage, pSheet, kPage);
    }
    if (p->bScaleAuto) {
        const INT nFit = UiCalcFitZoom(pSheet, p, nullptr);
        if (nFit > 0 && nFit <= 0x7FFF && nFit != p->nScale) {
            p->nScale = static_cast<SHORT>(nFit);
            ShowZoomValue(hPage, pSheet);
        }
    }
    if (bChanged || p->nScale != nScaleBefore)
        Page_MarkChanged(hPage, pSheet);
    Basic_UpdateEnable(hPage, pSheet);
    DlgInvalidate(hPage);
    return TRUE;
}

INT_PTR Command(HWND hPage, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    const HWND hTool = ToolWnd(pSheet);
    if (wCode == BN_CLICKED) {
        switch (wId) {
        case 1020:
        case 1023:
            ChangeOrientation(hPage, pSheet, wId);
            return TRUE;
        case 1014:
            return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kCollate, Basic_UpdateEnable);
        case 1018:
            return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kJobOffset, Basic_UpdateEnable);
        case 1193:
            return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kPaperOption1, Basic_UpdateEnable);
        case 1194:
            return Page_ChangeSetting(hPage, pSheet, hTool, kPage, kPaperOption2, Basic_UpdateEnable);
        case 1032:
            return OnDefault(hPage, pSheet);
        case 1133:
        case 1134:
            Basic_UpdateEnable(hPage, pSheet);
            return TRUE;
        default:
            return FALSE;
        }
    }
    if (wCode == EN_KILLFOCUS && wId == 1011)
        return TRUE;
    return FALSE;
}

// ---- Help, drawing
// ------------------------------------------------------------------------------------------

INT_PTR ContextMenu(HWND hPage, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = UiViewButtonFromPoint(hPage, reinterpret_cast<HWND>(wParam), lParam);
    if (!MyTabPageContextMenu(hPage, kPage, hWnd, lParam))
        UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(kHelp));
    return FALSE;
}

INT_PTR MeasureItem(LPARAM lParam) {
    MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!pItem || pItem->CtlType != ODT_COMBOBOX)
        return FALSE;
    switch (pItem->CtlID) {
    case 1000:
    case 1003:
    case 1006:
    case 1040:
        pItem->itemHeight = 16;
        return TRUE;
    case 1138:
        pItem->itemHeight = 32;
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR DrawItem(HWND hPage, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    POEMDEV p = Dev(pSheet);
    if (!pItem)
        return FALSE;
    const INT nId = static_cast<INT>(pItem->CtlID);
    for (INT nIcon : kStopIcons)
        if (nIcon == nId) {
            ReqDrawStopInfoIcon(hPage, nId, pItem, UiGetStopIconTable());
            return TRUE;
        }
    switch (nId) {
    case 1235:
        View_PaintPreview(kPage, hPage, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hPage, ToolWnd(pSheet));
        return TRUE;
    case 1015:
        HintDrawHintIcon(hPage, pItem);
        return TRUE;
    case 1108: {
        STOPICONINFO rec{};
        rec.rcIcon = pItem->rcItem;
        rec.dwCtrlId = 1108;
        rec.wImageId = 198;
        rec.wMaskId = 199;
        HintDrawIconBitmaps(hPage, pItem, &rec);
        return TRUE;
    }
    case 1141:
        Basic_DrawItemBitmap(hPage, pItem, 431, 432);
        return TRUE;
    case 1145:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->bJobOffset ? 6073 : 6075, p->bJobOffset ? 6074 : 6076);
        return TRUE;
    case 1203:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->bCollate ? 194 : 196, p->bCollate ? 195 : 197);
        return TRUE;
    case 1211:
        if (p)
            Basic_DrawItemBitmap(hPage, pItem, p->nOrientation == 1 ? 192 : 408,
                                 p->nOrientation == 1 ? 193 : 409);
        return TRUE;
    default:
        // TODO(basics sizes, tray and type, right column): the entries of 1000, 1003, 1006, 1040 and 1138.
        return FALSE;
    }
}

} // namespace

const DWORD* Basic_HelpTable(void) {
    return kHelp;
}

void Basic_DrawItemBitmap(HWND hPage, const DRAWITEMSTRUCT* pItem, INT nImageId, INT nMaskId) {
    (void)hPage;
    if (!pItem)
        return;
    HINSTANCE hImages = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImages, MAKEINTRESOURCEW(nImageId));
    HBITMAP hMask = LoadBitmapW(hImages, MAKEINTRESOURCEW(nMaskId));
    if (hImage && hMask) {
        const ULONGLONG qSize = UiGetBitmapSize(hImage);
        const INT cx = static_cast<INT>(qSize & 0xFFFFFFFFu), cy = static_cast<INT>(qSize >> 32);
        if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
            const INT x = pItem->rcItem.left + (pItem->rcItem.right - pItem->rcItem.left) / 2 - cx / 2;
            const INT y = pItem->rcItem.top;
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            BitBlt(pItem->hDC, x, y, cx, cy, hMem, 0, 0, SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pItem->hDC, x, y, cx, cy, hMem, 0, 0, SRCINVERT);
            SelectObject(hMem, hOld);
            DeleteDC(hMem);
        }
    }
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
}

void Basic_UpdateEnable(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f)
        return;
    DlgEnableVisibleItem(hPage, 1033, p->bScaleAuto == 0);
    DlgEnableVisibleItem(hPage, 1206, p->bScaleAuto == 0);
    if (f->fgPaperSourceTraySetting) {
        const INT nTypeCtrl = f->fgMediaTypeDetail ? 1898 : 1003;
        const bool bAuto = static_cast<DWORD>(p->nDefaultSource) == Cst_GetAutoTrayId();
        DlgShowItem(hPage, 1108, bAuto ? FALSE : TRUE);
        DlgEnableVisibleItem(hPage, nTypeCtrl, bAuto ? TRUE : FALSE);
    }
    View_EnableWebButton(hPage, pSheet);
    HGLOBAL hItems = GetCstItemTable();
    if (DlgHasItem(hPage, 2170)) {
        bool bLocked = false;
        if (UiIsCoreSheet(pSheet) && !UiIsVistaOrLater() && IsConnectionPrinter(UiGetPrinterHandle(pSheet)) &&
            f->fgEMFSpool && UiIsEmfSpoolOn(pSheet)) {
            const DEVOPTION* pDevOpt = UiGetDevOption(pSheet);
            const DEVOPTITEM* pItems = GetDevOptItemTable();
            for (LPCSTR v :
                 {"DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"})
                bLocked = bLocked || DevOpt_IsSelected(pDevOpt, pItems, "DevUserAuthentication", v);
            bLocked = bLocked || DevOpt_IsSelected(pDevOpt, pItems, "DevAccountTrack", "DevAccountTrack_Ena");
        }
        if (bLocked)
            DlgEnableVisibleItem(hPage, 2170, FALSE);
        else
            Cst_EnableBoundControl(hPage, kPage, 2170, hItems, TRUE);
    }
    if (f->fgJobRetention == 1 && DlgHasItem(hPage, 1138))
        Cst_EnableBoundControl(hPage, kPage, 1138, hItems, TRUE);
    DisableLocked(hPage, pSheet);
}

void Basic_ClearOhpIfUncollated(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || UiIsCoreSheet(pSheet))
        return;
    if (p->nCopies >= 2 && p->bCollate == 0 && p->bOHP) {
        p->bOHP = 0;
        UiMarkPageChanged(hPage, pSheet);
        EasySet_MarkUntitled(hPage, p);
        Basic_UpdateEnable(hPage, pSheet);
        DlgInvalidate(hPage);
    }
}

extern "C" INT_PTR CALLBACK Prc_DocPaper1Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return FALSE;
        const UINT code = pHdr->code;
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_APPLY))
            return Apply(pSheet);
        if (code == static_cast<UINT>(PSN_HELP))
            UiShowHelp(hDlg, HELP_CONTEXT, 1000);
        return FALSE;
    }
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_MEASUREITEM:
        return MeasureItem(lParam);
    case WM_PAINT:
        return Page_PaintLogo(hDlg);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kHelp));
        return FALSE;
    }
    case WM_CONTEXTMENU:
        return ContextMenu(hDlg, wParam, lParam);
    case WM_DESTROY:
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        if (PSHEETWORK pWork = pSheet && !MyTabIsActive(pSheet) ? UiGetSheetWork(pSheet) : nullptr)
            SheetWork_Write<HWND>(pWork, SHEETWORK_BASIC_TOOLWND, nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}
