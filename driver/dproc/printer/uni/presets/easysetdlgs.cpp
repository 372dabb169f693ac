// Presets: the Save and Option dialogs of the preset row, the restore group they share, and the launchers.
#include "easysetdlgs.h"

#include <printerkey.h>

#include <string.h>

#include "../constraints/cstentry.h"
#include "../framework/uicombo.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uieditrules.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uirights.h"
#include "../framework/uisheet.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../pages/pagepattern.h"
#include "../startup/uniglobals.h"
#include "easyset.h"
#include "easysethooks.h"

namespace {

// Runs the dialogs that save a preset of the sheet's current settings and that choose what a
// preset restores. SaveInit prepares the Save dialog from the sheet and the user's rights. SaveOk
// checks the input, builds the item, links it into the sheet's list and stores it, and undoes the
// linking when the store fails. The restore boxes are handled by one set of functions for both
// dialogs; the Option dialog uses them to edit bytes that its caller owns. The launchers at the
// end pass the sheet or the parameter block as the dialog's lParam.
constexpr INT kName = 1901, kIconOn = 1902, kIcon = 1903, kSharing = 1904, kStop = 1995, kComment = 1906;
// Box kRestoreFirst + i stands for restore byte i, so 1923 is byte 3 (overlay forms), 1925 byte 5
// (the user's watermark list) and 1926 byte 6 (the public one). The loops below depend on this
// numbering.
constexpr INT kRestoreFirst = 1920, kWmList = 1925, kWmPub = 1926, kColorProfile = 1928;
constexpr INT kPaperTypeList = 1922, kOverlayList = 1923, kPerPageList = 1924;
constexpr INT kSelectAll = 1034, kDefault = 1032, kHelp = 9;
// The limits fit the buffers of SaveOk with their terminators: 30 characters in WCHAR[32] and 255
// in WCHAR[256].
constexpr INT kNameChars = 30, kCommentChars = 255;
// A store that could not be written.
constexpr UINT kMsgStoreFailed = 246;

// The tooltip window of the open Save dialog.
HWND s_hSaveTip = nullptr;

// The help tables are pairs of control id and help context id, ended by a pair of zeros. A new
// control needs its pair before the end pair.
const DWORD kSaveHelp167[] = {1900, 9600, 1901, 9600, 1902, 9630, 1903, 9630,
                              1904, 9620, 1905, 9610, 1906, 9610, 0,    0};
const DWORD kSaveHelp220[] = {1900, 9601, 1901, 9601, 1902, 9631, 1903, 9631, 1904, 9621, 1905, 9611,
                              1906, 9611, 1919, 9632, 1920, 9633, 1921, 9634, 1922, 9635, 1923, 9636,
                              1924, 9637, 1925, 9638, 1926, 9639, 1928, 9640, 0,    0};
const DWORD kOptionHelp[] = {1919, 9850, 1920, 9860, 1921, 9870, 1922, 9880, 1923, 9890, 1924, 9900,
                             1925, 9910, 1926, 9920, 1928, 9921, 1034, 9923, 1032, 9510, 0,    0};

// Both Save templates share one dialog procedure, which tells them apart by the low word of the
// dialog window's id. The id must already hold the template number at WM_INITDIALOG, where
// SaveInit chooses by it.
INT TemplateOf(HWND hDlg) {
    return static_cast<INT>(GetWindowLongPtrW(hDlg, GWLP_ID) & 0xFFFF);
}

void PrinterAndDriver(LPCPROPSHEETPAGEW pSheet, WCHAR szPrinter[MAX_PATH], WCHAR szDriver[MAX_PATH]) {
    // Both names start empty, so without a usable printer handle the caller gets empty strings and
    // not stale stack contents.
    szPrinter[0] = szDriver[0] = 0;
    HANDLE hPrinter = pSheet ? UiGetPrinterHandle(pSheet) : INVALID_HANDLE_VALUE;
    if (hPrinter && hPrinter != INVALID_HANDLE_VALUE) {
        Cmn_GetPrinterName(hPrinter, szPrinter, MAX_PATH);
        Cmn_GetDriverName(hPrinter, szDriver, MAX_PATH);
    }
}

// An unknown printer name counts as no right. The answer is not kept here, so each caller asks
// again.
BOOL MayAdminister(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szPrinter[MAX_PATH], szDriver[MAX_PATH];
    PrinterAndDriver(pSheet, szPrinter, szDriver);
    return szPrinter[0] && UiCanAdministerPrinter(szPrinter);
}

// The restore boxes the model has: the tray, overlay and per-page boxes only where the model has those.
void HideAbsentRestoreItems(HWND hDlg) {
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    // The colour-profile box is hidden on every model, since presets bring no such list back.
    DlgShowItem(hDlg, kColorProfile, FALSE);
    if (!f.fgPaperSourceTraySetting)
        DlgShowItem(hDlg, kPaperTypeList, FALSE);
    if (f.nOverlay_DlgType != 1 && f.nOverlay_DlgType != 2)
        DlgShowItem(hDlg, kOverlayList, FALSE);
    if (!f.fgPerPageSetting)
        DlgShowItem(hDlg, kPerPageList, FALSE);
}

bool Checked(HWND hDlg, INT nId) {
    return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED;
}

void SaveInit(HWND hDlg, LPARAM lParam) {
    const INT nTemplate = TemplateOf(hDlg);
    LPCPROPSHEETPAGEW pSheet =
        Dlg_InitCommon(hDlg, nTemplate, nTemplate == 220 ? "Dlg_SaveEasySet2" : "Dlg_SaveEasySet", lParam);
    // The tooltip window has to exist before DoConstraints, which is given its handle.
    s_hSaveTip = CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, s_hSaveTip, 0, -1, 0);
    DispHintControl(hDlg, pSheet, nTemplate);
    const BOOL bAdmin = MayAdminister(pSheet);
    UiEditSetLimit(hDlg, pSheet, kName, kNameChars);
    UiEditSetLimit(hDlg, pSheet, kComment, kCommentChars);
    const EASYSETLIST* pList = EasySet_GetSheetList(pSheet);
    // The Sharing box starts ticked for an administrator while there is room for a public preset.
    // Otherwise it is clear and locked, which makes the preset per-user; that covers both a user
    // without the right and a full public list.
    if (bAdmin && EasySet_CountPublic(pList) < EASYSET_MAX_PUBLIC) {
        CheckDlgButton(hDlg, kSharing, BST_CHECKED);
        // With no room for another per-user preset the preset has to be public.
        EnableWindow(GetDlgItem(hDlg, kSharing), EasySet_CountPerUser(pList) < EASYSET_MAX_PERUSER);
    } else {
        CheckDlgButton(hDlg, kSharing, BST_UNCHECKED);
        EnableWindow(GetDlgItem(hDlg, kSharing), FALSE);
    }
    if (const INT nIcons = EasySet_FillIconCombo(hDlg, kIcon)) {
        // With fewer than 57 icons the first entry is chosen; from 57 on, the entry that
        // EasySet_IconComboPos gives for 56.
        SendDlgItemMessageW(hDlg, kIcon, CB_SETCURSEL,
                            static_cast<WPARAM>(nIcons < 57 ? 0 : EasySet_IconComboPos(56)), 0);
        CheckDlgButton(hDlg, kIconOn, BST_CHECKED);
    } else {
        EnableWindow(GetDlgItem(hDlg, kIconOn), FALSE);
        EnableWindow(GetDlgItem(hDlg, kIcon), FALSE);
    }
    if (!Checked(hDlg, kIconOn))
        EnableWindow(GetDlgItem(hDlg, kIcon), FALSE);
    if (nTemplate == 220) {
        // A new preset starts with no restore box ticked, so it brings back no lists unless the
        // user asks for it.
        static const BYTE kNone[EASYSET_RESTORE_ITEMS] = {};
        HideAbsentRestoreItems(hDlg);
        EasySet_ShowRestoreItems(hDlg, pSheet, kNone);
    }
}

// A preset of the list in the scope whose shown name is the name.
bool NameTaken(const EASYSETLIST* pList, LPCWSTR pszName, INT bPerUser) {
    for (const EASYSETITEM* p = EasySet_GetHead(pList); p; p = EasySet_GetNext(p)) {
        WCHAR szShown[32];
        EasySet_DisplayName(p, szShown);
        // Names have to differ only within one scope: a public and a per-user preset may share a
        // name. The comparison minds case, so "Draft" and "draft" are two names.
        if ((p->bPerUser != 0) == (bPerUser != 0) && lstrcmpW(szShown, pszName) == 0)
            return true;
    }
    return false;
}

// Takes the item out of the list again (it is its tail); the selection goes with it.
void Unlink(PEASYSETLIST pList, PEASYSETITEM pItem) {
    if (pItem->pPrev)
        pItem->pPrev->pNext = pItem->pNext;
    else
        pList->pHead = pItem->pNext;
    if (pItem->pNext)
        pItem->pNext->pPrev = pItem->pPrev;
    else
        pList->pTail = pItem->pPrev;
    if (pList->pSelected == pItem)
        pList->pSelected = nullptr;
    pItem->pPrev = pItem->pNext = nullptr;
}

void SaveOk(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    // The checks come before the list is touched, so a return from any of them leaves the dialog
    // open and the list unchanged.
    if (!UiEditValidate(hDlg, pSheet, kName, 0, 0, 0, kNameChars) ||
        !UiEditValidate(hDlg, pSheet, kComment, 0, 0, 0, kCommentChars))
        return;
    // Ticked means a public preset, so the flag is the reverse of the box.
    const INT bPerUser = Checked(hDlg, kSharing) ? 0 : 1;
    WCHAR szName[32] = {};
    GetDlgItemTextW(hDlg, kName, szName, 32);
    PEASYSETLIST pList = EasySet_GetSheetList(pSheet);
    if (!szName[0]) {
        UiMessageBoxMsg(hDlg, 1, 3, 100, MB_ICONWARNING, 0, 0);
        SetFocus(GetDlgItem(hDlg, kName));
        return;
    }
    if (NameTaken(pList, szName, bPerUser)) {
        UiMessageBoxMsgStr(hDlg, 1, 4, 160, MB_ICONWARNING, szName, nullptr);
        SetFocus(GetDlgItem(hDlg, kName));
        return;
    }
    WCHAR szComment[256] = {};
    GetDlgItemTextW(hDlg, kComment, szComment, 256);
    WORD wIconOn = Checked(hDlg, kIconOn) ? 1 : 0;
    WORD wIconNo = 0;
    const LRESULT nSel = SendDlgItemMessageW(hDlg, kIcon, CB_GETCURSEL, 0, 0);
    if (nSel < 0) {
        // Without icons the preset has none; otherwise an icon has to be chosen.
        if (SendDlgItemMessageW(hDlg, kIcon, CB_GETCOUNT, 0, 0) > 0) {
            SetFocus(GetDlgItem(hDlg, kIcon));
            return;
        }
        wIconOn = 0;
    } else {
        WCHAR sz[16] = {};
        // CB_GETLBTEXT does not know the size of the buffer, so the length is asked first; at most
        // 14 characters and the terminator go into sz[16].
        if (SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXTLEN, static_cast<WPARAM>(nSel), 0) < 15)
            SendDlgItemMessageW(hDlg, kIcon, CB_GETLBTEXT, static_cast<WPARAM>(nSel),
                                reinterpret_cast<LPARAM>(sz));
        // Takes the leading digits of the entry as the icon number: "0012" gives 12, and a text
        // that begins with another character gives 0. The limit stops "12345" at 1234, and the
        // largest result, 9999, still fits a WORD.
        for (const WCHAR* p = sz; *p >= '0' && *p <= '9' && wIconNo < 1000; p++)
            wIconNo = static_cast<WORD>(wIconNo * 10 + (*p - '0'));
    }
    WCHAR szPrinter[MAX_PATH], szDriver[MAX_PATH], szCompany[MAX_PATH] = {};
    PrinterAndDriver(pSheet, szPrinter, szDriver);
    GetCompanyName(szCompany, MAX_PATH);
    static const BYTE kNone[EASYSET_RESTORE_ITEMS] = {};
    // The preset is made with no restore bytes and wFixed 0. In template 220 the bytes are filled
    // in from the boxes further down.
    PEASYSETITEM pItem = EasySet_CreateFromSheet(szName, szComment, kNone, 0, wIconOn, wIconNo, szDriver,
                                                 UiGetPrivDevmode(pSheet), pSheet);
    if (!pItem || !pList)
        return EasySet_FreeItem(pItem);
    // Until the append succeeds the item belongs to this function and has to be freed here;
    // afterwards it belongs to the list.
    if (!EasySet_Append(pList, pItem, bPerUser))
        return EasySet_FreeItem(pItem);
    // Kept because Unlink clears the selection; on a failed store the earlier preset is selected
    // again.
    PEASYSETITEM pWasSelected = EasySet_GetSelected(pList);
    EasySet_SelectItem(pList, pItem);
    // This has to happen before the store, because the header with its restore bytes is part of
    // the stored value.
    if (TemplateOf(hDlg) == 220)
        EasySet_ReadRestoreItems(hDlg, pSheet, pItem->Header.byRestoreItem);
    // The store functions write every preset of the scope, so the new item must already be in the
    // list. When they fail they put the earlier values back, which is why taking the item out
    // again makes the list and the store agree.
    const INT bStored = bPerUser ? EasySet_StorePerUser(pList, szCompany, szPrinter, szDriver)
                                 : EasySet_StorePublic(pList, szPrinter);
    if (!bStored) {
        // Nothing was kept: the preset leaves the list and the user may choose again.
        Unlink(pList, pItem);
        EasySet_FreeItem(pItem);
        EasySet_SelectItem(pList, pWasSelected);
        UiMessageBoxMsg(hDlg, 1, kMsgStoreFailed, 0, MB_ICONWARNING, 0, 0);
        return;
    }
    // The new preset is at the end of the list, so the stored order has to be written anew to
    // include it.
    EasySet_StoreOrder(pList, szCompany, szPrinter, szDriver);
    EndDialog(hDlg, 1);
}

} // namespace

// ---- The restore group ----------------------------------------------------------------------------------

void EasySet_ShowRestoreItems(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const BYTE* pbyRestore) {
    // Seven boxes stand for bytes 0 to 6; byte 7 has none. A null array clears them all.
    for (INT i = 0; i <= 6; i++)
        CheckDlgButton(hDlg, kRestoreFirst + i, pbyRestore && pbyRestore[i] ? BST_CHECKED : BST_UNCHECKED);
    // Without the administer right the public watermark box is shown clear, whatever the byte
    // says. EasySet_ReadRestoreItems allows for this and does not take the clear box as a choice.
    if (!MayAdminister(pSheet))
        CheckDlgButton(hDlg, kWmPub, BST_UNCHECKED);
    EasySet_EnableWmPubItem(hDlg, pSheet);
}

void EasySet_ReadRestoreItems(HWND hDlg, LPCPROPSHEETPAGEW pSheet, BYTE* pbyRestore) {
    if (!pbyRestore)
        return;
    for (INT i = 0; i <= 5; i++)
        pbyRestore[i] = Checked(hDlg, kRestoreFirst + i) ? 1 : 0;
    // For a user without the right byte 6 keeps its value: a preset with byte 6 set to 1 shows a
    // clear box and still holds 1 after OK. For an administrator the tick is read even while the
    // box is disabled, which does no harm because the restore asks for byte 5 too.
    if (MayAdminister(pSheet))
        pbyRestore[6] = Checked(hDlg, kWmPub) ? 1 : 0;
}

void EasySet_EnableWmPubItem(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // The public list is restored only together with the user's list, so its box can be used only
    // while kWmList is ticked. Both dialogs call this again on each click of kWmList. The tick
    // itself is left alone.
    DlgEnableVisibleItem(hDlg, kWmPub, Checked(hDlg, kWmList) && MayAdminister(pSheet));
}

BOOL EasySet_EndDialogCancel(HWND hDlg) {
    // Ends with 2, the value of IDCANCEL, where OK ends with 1. The TRUE lets a dialog procedure
    // return this call directly.
    EndDialog(hDlg, 2);
    return TRUE;
}

// ---- The Save dialog ------------------------------------------------------------------------------------

INT_PTR CALLBACK EasySet_SaveDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const INT nTemplate = TemplateOf(hDlg);
    INT_PTR nTaken = 0;
    // A hook sees each message first; when it takes one, its result is returned and nothing below
    // runs.
    if (Dlg_RunHook(nTemplate, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    // At WM_INITDIALOG the dialog has no sheet context yet; SaveInit gets the sheet from lParam.
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        SaveInit(hDlg, lParam);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* pDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == static_cast<WPARAM>(kIcon))
            EasySet_DrawIconItem(hDlg, pDraw);
        else if (wParam == static_cast<WPARAM>(kStop))
            ReqDrawStopInfoIcon(hDlg, kStop, pDraw, UiGetStopIconTable());
        else
            return Dlg_DrawHintItem(hDlg, wParam, pDraw);
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
        // EN_UPDATE comes before the edit control draws its changed text, so characters that are
        // not allowed are removed before they show.
        if (wCode == EN_UPDATE && (wId == kName || wId == kComment)) {
            UiEditFilterChars(hDlg, pSheet, wId, 0, 0, 0, wId == kName ? kNameChars : kCommentChars);
            return TRUE;
        }
        // Esc arrives as IDCANCEL with a high word of 0, which equals BN_CLICKED, so it passes
        // this test like a click.
        if (wCode != BN_CLICKED)
            return FALSE;
        switch (wId) {
        case IDOK:
            SaveOk(hDlg);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, 2);
            return TRUE;
        case kHelp:
            UiShowHelp(hDlg, HELP_CONTEXT, nTemplate == 220 ? 9596 : 9595);
            return TRUE;
        case kDefault: {
            static const BYTE kNone[EASYSET_RESTORE_ITEMS] = {};
            SetFocus(GetDlgItem(hDlg, kDefault));
            EasySet_ShowRestoreItems(hDlg, pSheet, kNone);
            return TRUE;
        }
        case kSelectAll: {
            static const BYTE kAll[EASYSET_RESTORE_ITEMS] = {1, 1, 1, 1, 1, 1, 1, 1};
            // For a user without the administer right the public watermark box is cleared again
            // inside this call, so Select All cannot tick it.
            EasySet_ShowRestoreItems(hDlg, pSheet, kAll);
            return TRUE;
        }
        case kIconOn:
            // The icon list can be used only while its box is ticked; the chosen entry stays and
            // is saved either way.
            EnableWindow(GetDlgItem(hDlg, kIcon), Checked(hDlg, kIconOn));
            return TRUE;
        case kWmList:
            EasySet_EnableWmPubItem(hDlg, pSheet);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, nTemplate == 220 ? kSaveHelp220 : kSaveHelp167);
    case WM_DESTROY:
        // The tooltip window may already be gone at this point, hence the IsWindow test. Clearing
        // the handle keeps the next dialog from using an old one. As there is one handle, only one
        // Save dialog can be open at a time.
        if (s_hSaveTip && IsWindow(s_hSaveTip))
            DestroyWindow(s_hSaveTip);
        s_hSaveTip = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- The Option dialog ----------------------------------------------------------------------------------

INT_PTR CALLBACK EasySet_OptionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Dlg_RunHook(DLGBOX_ID_EASYSETOPT, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    if (uMsg == WM_INITDIALOG) {
        auto* pParam = reinterpret_cast<PEASYSETOPTPARAM>(lParam);
        // The parameter block is kept as a pointer, so the caller's block and its restore bytes
        // must live until the dialog ends.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        LPCPROPSHEETPAGEW pSheet = pParam ? pParam->pSheet : nullptr;
        ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), DLGBOX_ID_EASYSETOPT,
                                    const_cast<PROPSHEETPAGEW*>(pSheet));
        ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_EasySetOpt", 0));
        DlgShowItem(hDlg, kColorProfile, FALSE);
        EasySet_ShowRestoreItems(hDlg, pSheet, pParam ? pParam->pbyRestore : nullptr);
        HideAbsentRestoreItems(hDlg);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer here, so it is tested before use.
    auto* pParam = reinterpret_cast<PEASYSETOPTPARAM>(GetWindowLongPtrW(hDlg, DWLP_USER));
    LPCPROPSHEETPAGEW pSheet = pParam ? pParam->pSheet : nullptr;
    switch (uMsg) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            // The caller's bytes are written only on OK; Cancel leaves them as they were. Storing
            // the result is left to the caller.
            if (pParam)
                EasySet_ReadRestoreItems(hDlg, pSheet, pParam->pbyRestore);
            EndDialog(hDlg, 1);
            return TRUE;
        case IDCANCEL:
            return EasySet_EndDialogCancel(hDlg);
        case kHelp:
            UiShowHelp(hDlg, HELP_CONTEXT, 9845);
            return TRUE;
        case kDefault: {
            static const BYTE kNone[EASYSET_RESTORE_ITEMS] = {};
            SetFocus(GetDlgItem(hDlg, kDefault));
            EasySet_ShowRestoreItems(hDlg, pSheet, kNone);
            return TRUE;
        }
        case kSelectAll: {
            static const BYTE kAll[EASYSET_RESTORE_ITEMS] = {1, 1, 1, 1, 1, 1, 1, 1};
            EasySet_ShowRestoreItems(hDlg, pSheet, kAll);
            return TRUE;
        }
        case kWmList:
            EasySet_EnableWmPubItem(hDlg, pSheet);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kOptionHelp);
    default:
        return FALSE;
    }
}

// ---- Launchers ------------------------------------------------------------------------------------------

INT_PTR DlgBox_SaveEasySet(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    // DlgBox_SaveEasySetTemplate decides whether the dialog has the restore group; the procedure
    // reads the choice back through TemplateOf.
    return MyDialogBox(GetDlgResInst(), hParent, DlgBox_SaveEasySetTemplate(), EasySet_SaveDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_EditEasySet(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, 168, EasySet_EditDlgProc, reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_EasySetOpt(HWND hParent, PEASYSETOPTPARAM pParam) {
    // This lParam is a parameter block and not a sheet as in the other two launchers, because
    // EasySet_OptionDlgProc casts it to PEASYSETOPTPARAM.
    return MyDialogBox(GetDlgResInst(), hParent, DLGBOX_ID_EASYSETOPT, EasySet_OptionDlgProc,
                       reinterpret_cast<LPARAM>(pParam));
}
