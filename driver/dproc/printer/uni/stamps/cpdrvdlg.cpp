// Copy protection: the single-page editor of models whose rendering core draws the copy protection. Its
// template carries the composite page's effect, pile-up, pattern and colour lists and the print-items page's
// stamp text and text size: both page procedures run on it first, then its own handling adds the custom text
// (stamp row 100), the font of the stamp text and the pattern pictures of the device library.
#include <drvdefaults.h>
#include <drvrecords.h>

#include <memory>

#include <string.h>

#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgcancel.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../overlay/fontnamelist.h"
#include "../overlay/wmeditor.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "cpdlgs.h"
#include "cplists.h"
#include "stampdlgutil.h"

namespace {

constexpr INT kDialog = CP_DLG_DRIVER;
constexpr INT kStamp = 2129, kCustomText = 1678, kFont = 1350, kPattern = 2155;
constexpr LONG kCustomRow = 100;
constexpr INT kTextChars = 32; // szCPText and szCPFontName, terminator included

const INT kLocked[] = {kCustomText, kFont, 1685, 0};
const DWORD kHelp[] = {2150, 5831, 2151, 5831, 2152, 5832, 2153, 5832, 2154, 5833, 2155, 5833, 2156,
                       5834, 2157, 5834, 1683, 5835, 2129, 5835, 1678, 5835, 1685, 5836, 1350, 5836,
                       2141, 5837, 2142, 5837, 2143, 5838, 2144, 5838, 1032, 9510, 0,    0};

bool CustomRowSelected(HWND hDlg) {
    INT nId = 0;
    return Stamp_GetSelectedId(hDlg, kStamp, &nId) && nId == kCustomRow;
}

// The custom text is edited only while the stamp list shows the custom row; its text stays either way.
void EnableCustomText(HWND hDlg) {
    DlgEnableVisibleItem(hDlg, kCustomText, CustomRowSelected(hDlg) ? TRUE : FALSE);
}

void ShowCustomText(HWND hDlg, const OEMDEV* p) {
    WCHAR szText[kTextChars] = {};
    memcpy(szText, p->szCPText, sizeof(szText) - sizeof(WCHAR));
    SetDlgItemTextW(hDlg, kCustomText, szText);
}

// The item whose text equals the stored face name exactly; none when the list lacks it.
void SelectFont(HWND hDlg, const OEMDEV* p) {
    WCHAR szFace[kTextChars] = {};
    memcpy(szFace, p->szCPFontName, sizeof(szFace) - sizeof(WCHAR));
    const INT n = static_cast<INT>(SendDlgItemMessageW(hDlg, kFont, CB_GETCOUNT, 0, 0));
    INT nFound = -1;
    for (INT i = 0; i < n && nFound < 0; i++) {
        const LRESULT cch = SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXTLEN, i, 0);
        if (cch < 0 || cch >= LF_FACESIZE * 2)
            continue;
        WCHAR szItem[LF_FACESIZE * 2] = {};
        SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(szItem));
        if (lstrcmpW(szItem, szFace) == 0)
            nFound = i;
    }
    SendDlgItemMessageW(hDlg, kFont, CB_SETCURSEL, static_cast<WPARAM>(nFound), 0);
}

// The face names of the sheet's font-name list, in list order.
void FillFonts(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    SendDlgItemMessageW(hDlg, kFont, CB_RESETCONTENT, 0, 0);
    Wm_EnsureFontNames(hDlg, pSheet);
    PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    PFONTNAMELIST pList = pWork ? SheetWork_Read<PFONTNAMELIST>(pWork, SHEETWORK_WO_FONTNAMES) : nullptr;
    for (PFONTNAMENODE n = FontNameList_GetFirst(pList); n; n = n->pNext)
        SendDlgItemMessageW(hDlg, kFont, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->lf.lfFaceName));
}

void OnInit(HWND hDlg, LPARAM lParam) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    UiBackupDlgDevmode(pSheet);
    const OEMDEV* p = Stamp_DlgDev(hDlg);
    if (p)
        ShowCustomText(hDlg, p);
    EnableCustomText(hDlg);
    FillFonts(hDlg, pSheet);
    if (p)
        SelectFont(hDlg, p);
    UiEditSetLimit(hDlg, pSheet, kCustomText, 30);
    Stamp_ApplyNoPermission(hDlg, pSheet, kLocked);
}

INT_PTR OnOk(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    WCHAR szText[kTextChars] = {};
    GetDlgItemTextW(hDlg, kCustomText, szText, kTextChars);
    if (CustomRowSelected(hDlg) && szText[0] == 0) {
        UiMessageBoxMsgStr(hDlg, 1, 32, 0, MB_ICONWARNING, nullptr, nullptr);
        SetFocus(GetDlgItem(hDlg, kCustomText));
        return TRUE;
    }
    if (p) {
        memcpy(p->szCPText, szText, sizeof(szText));
        const LRESULT nSel = SendDlgItemMessageW(hDlg, kFont, CB_GETCURSEL, 0, 0);
        const LRESULT cch = nSel >= 0 ? SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXTLEN, nSel, 0) : -1;
        if (cch >= 0 && cch < LF_FACESIZE * 2) {
            WCHAR szItem[LF_FACESIZE * 2] = {};
            SendDlgItemMessageW(hDlg, kFont, CB_GETLBTEXT, nSel, reinterpret_cast<LPARAM>(szItem));
            WCHAR szFace[kTextChars] = {};
            lstrcpynW(szFace, szItem, kTextChars);
            memcpy(p->szCPFontName, szFace, sizeof(szFace));
        }
    }
    EndDialog(hDlg, 1);
    return TRUE;
}

// After both pages took their defaults: the custom text and font of the default settings.
void OnDefault(HWND hDlg) {
    POEMDEV p = Stamp_DlgDev(hDlg);
    auto pDefault = std::make_unique<OEMDEV>();
    if (!p || !Stamp_GetDefaults(Stamp_DlgSheet(hDlg), pDefault.get()))
        return;
    memcpy(p->szCPText, pDefault->szCPText, sizeof(p->szCPText));
    memcpy(p->szCPFontName, pDefault->szCPFontName, sizeof(p->szCPFontName));
    ShowCustomText(hDlg, p);
    EnableCustomText(hDlg);
    SelectFont(hDlg, p);
}

INT_PTR OnCommand(HWND hDlg, WPARAM wParam) {
    switch (wParam) {
    case IDOK:
        return OnOk(hDlg);
    case IDCANCEL:
        return Cp_CancelDialog(hDlg, Stamp_DlgSheet(hDlg));
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 5830);
        return TRUE;
    case 1032:
        OnDefault(hDlg);
        return TRUE;
    case MAKEWPARAM(kStamp, CBN_SELENDOK):
        EnableCustomText(hDlg);
        if (CustomRowSelected(hDlg))
            SetFocus(GetDlgItem(hDlg, kCustomText));
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR OwnProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInit(hDlg, lParam);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(hDlg, wParam);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pm = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!pm || pm->CtlID != static_cast<UINT>(kPattern))
            return FALSE;
        pm->itemHeight = 32;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pd = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pd || pd->CtlID != static_cast<UINT>(kPattern))
            return FALSE;
        Cp_DrawPatternPictureItem(pd);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR DlgBox_CopyProtectDrvEdit(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kDialog, Cp_DrvEditDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR CALLBACK Cp_DrvEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(kDialog, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    if (uMsg == WM_HELP || uMsg == WM_CONTEXTMENU)
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    // Both pages first (each under its own hook id, their handling of controls this template lacks doing
    // nothing), then this dialog's own handling, whose result is the answer.
    Cp_PrintItemPageProc(hDlg, uMsg, wParam, lParam);
    Cp_CompositePageProc(hDlg, uMsg, wParam, lParam);
    return OwnProc(hDlg, uMsg, wParam, lParam);
}
