// The Layout page's Print Position and tab image shift dialogs.
#include "layoutdlgs.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uihints.h"
#include "../framework/uimsgbox.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../framework/uistopicons.h"
#include "../framework/uistopicontips.h"
#include "../framework/uiunits.h"
#include "../startup/uniglobals.h"
#include "basicpage.h"
#include "pagepattern.h"

namespace {

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

void Relabel(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nDialogId) {
    ReplaceDlgDispStringCmnItem(hDlg, GetDispStrTable("Property_0", 0), nDialogId,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hDlg, GetDispStrTableById(nDialogId));
}

void TakeBackup(LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet), pBackup = UiGetDlgBackupDevmode(pSheet);
    if (p && pBackup)
        memcpy(pBackup, p, sizeof(OEMDEV));
}

// Cancel: the settings of the opening come back.
INT_PTR CancelDialog(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet), pBackup = UiGetDlgBackupDevmode(pSheet);
    if (p && pBackup)
        memcpy(p, pBackup, sizeof(OEMDEV));
    EndDialog(hDlg, 2);
    return TRUE;
}

// The printer's default settings into *pDefault; FALSE without them.
bool DefaultDev(LPCPROPSHEETPAGEW pSheet, OEMDEV* pDefault) {
    memset(pDefault, 0, sizeof(OEMDEV));
    return GetDefaultOEMDev(GetModuleInstance(), GetCmnDcData(), pDefault, UiGetPrinterHandle(pSheet)) !=
           nullptr;
}

void DisableLocked(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const INT* pnIds, size_t n) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (size_t i = 0; i < n; i++)
        DlgEnableVisibleItem(hDlg, pnIds[i], FALSE);
}

INT_PTR Help(UINT uMsg, WPARAM wParam, LPARAM lParam, const DWORD* pTable) {
    if (uMsg == WM_HELP) {
        if (const HELPINFO* p = reinterpret_cast<const HELPINFO*>(lParam))
            UiShowHelp(static_cast<HWND>(p->hItemHandle), HELP_WM_HELP, UiPtrToDword(pTable));
    } else {
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(pTable));
    }
    return 0;
}

// ---- Print Position -----------------------------------------------------------------------------------

constexpr INT kPrnPos = PRINTPOSITION_DIALOG_ID;
const INT kPrnPosRadios[] = {1892, 1893, 1894};
const INT kPrnPosLocked[] = {1892, 1893, 1894, 1895, 1032};
const DWORD kPrnPosHelp[] = {1891, 9310,      1892, 9310,      1893, 9310,      1894, 9310,
                             1895, (DWORD)-1, 1897, (DWORD)-1, 1896, (DWORD)-1, 1015, (DWORD)-1,
                             1016, (DWORD)-1, 1069, (DWORD)-1, 1032, 9510,      0,    0};

// The buttons from nPrintPosition; a value outside 0 to 2 leaves them as they are.
void ShowPrintPosition(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || p->nPrintPosition > 2)
        return;
    for (INT i = 0; i < 3; i++)
        CheckDlgButton(hDlg, kPrnPosRadios[i], i == p->nPrintPosition ? BST_CHECKED : BST_UNCHECKED);
}

// The checked button into nPrintPosition; none checked leaves it.
void ReadPrintPosition(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    for (INT i = 0; p && i < 3; i++)
        if (IsDlgButtonChecked(hDlg, kPrnPosRadios[i]) == BST_CHECKED)
            p->nPrintPosition = static_cast<BYTE>(i);
}

void DrawPrnPosPicture(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const DRAWITEMSTRUCT* pItem) {
    POEMDEV p = Dev(pSheet);
    INT nImage = 0, nMask = 0;
    if (pItem->CtlID == 1897) {
        nImage = 471;
        nMask = 472;
    } else if (p) {
        static const INT kPairs[3][2] = {{469, 470}, {1020, 1021}, {1022, 1023}};
        if (p->nPrintPosition <= 2) {
            nImage = kPairs[p->nPrintPosition][0];
            nMask = kPairs[p->nPrintPosition][1];
        }
    }
    if (nImage == 0)
        return;
    HINSTANCE hImages = GetImgResInst();
    HBITMAP hImage = LoadBitmapW(hImages, MAKEINTRESOURCEW(nImage));
    HBITMAP hMask = LoadBitmapW(hImages, MAKEINTRESOURCEW(nMask));
    if (hImage && hMask) {
        BITMAP bm = {};
        GetObjectW(hImage, sizeof(bm), &bm);
        if (HDC hMem = CreateCompatibleDC(pItem->hDC)) {
            const COLORREF crText = SetTextColor(pItem->hDC, RGB(0, 0, 0));
            const COLORREF crBack = SetBkColor(pItem->hDC, RGB(255, 255, 255));
            HGDIOBJ hOld = SelectObject(hMem, hMask);
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0,
                   SRCAND);
            SelectObject(hMem, hImage);
            BitBlt(pItem->hDC, pItem->rcItem.left, pItem->rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0,
                   SRCINVERT);
            SelectObject(hMem, hOld);
            SetBkColor(pItem->hDC, crBack);
            SetTextColor(pItem->hDC, crText);
            DeleteDC(hMem);
        }
    }
    if (hImage)
        DeleteObject(hImage);
    if (hMask)
        DeleteObject(hMask);
    (void)hDlg;
}

INT_PTR PrnPosInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    Relabel(hDlg, pSheet, kPrnPos);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    DispHintControl(hDlg, pSheet, kPrnPos);
    TakeBackup(pSheet);
    ShowPrintPosition(hDlg, pSheet);
    DisableLocked(hDlg, pSheet, kPrnPosLocked, sizeof(kPrnPosLocked) / sizeof(INT));
    DlgEnableVisibleItem(hDlg, 1896, TRUE);
    DlgEnableVisibleItem(hDlg, 1897, TRUE);
    return FALSE;
}

INT_PTR PrnPosCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE; // a command before the context is kept
    const WORD wId = LOWORD(wParam);
    switch (wId) {
    case 1892:
    case 1893:
    case 1894: {
        const BYTE nKept = p->nPrintPosition;
        ReadPrintPosition(hDlg, pSheet);
        const INT nResult = DoConstraints(0, hDlg, nullptr, wId, -1, 0);
        if (nResult == 100 || nResult == 101)
            p->nPrintPosition = nKept;
        DispHintControl(hDlg, pSheet, kPrnPos);
        ShowPrintPosition(hDlg, pSheet);
        DlgInvalidate(hDlg);
        return TRUE;
    }
    case IDOK:
        ReadPrintPosition(hDlg, pSheet);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032: {
        DlgEnsureFocus(hDlg, 1032);
        auto pDefault = std::make_unique<OEMDEV>();
        if (!DefaultDev(pSheet, pDefault.get()))
            return TRUE;
        p->nPrintPosition = pDefault->nPrintPosition;
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        DispHintControl(hDlg, pSheet, kPrnPos);
        ShowPrintPosition(hDlg, pSheet);
        // The picture follows the buttons here too.
        if (HWND h = GetDlgItem(hDlg, 1896))
            InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 9300);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- TAB image shift ------------------------------------------------------------------------------------

constexpr INT kTab = TABIMAGESHIFT_DIALOG_ID;
const INT kTabLocked[] = {2325, 2326, 1032};
const DWORD kTabHelp[] = {2324,  12440, 2325,      12440, 2326, 12440, 2327,
                          12440, 1069,  (DWORD)-1, 1032,  9510, 0,     0};

bool SpinFlag(LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    return pWork && (SheetWork_Read<DWORD>(pWork, SHEETWORK_FLAGS) & SHEETWORK_FLAG_SPINCHANGE);
}

void SetSpinFlag(LPCPROPSHEETPAGEW pSheet, bool bSet) {
    if (PSHEETWORK pWork = UiGetSheetWork(pSheet)) {
        DWORD dw = SheetWork_Read<DWORD>(pWork, SHEETWORK_FLAGS);
        dw = bSet ? (dw | SHEETWORK_FLAG_SPINCHANGE) : (dw & ~SHEETWORK_FLAG_SPINCHANGE);
        SheetWork_Write<DWORD>(pWork, SHEETWORK_FLAGS, dw);
    }
}

void TabShowRange(HWND hDlg) {
    const INT nMin = UiGetTabImgShiftMin(), nMax = UiGetTabImgShiftMax();
    WCHAR szMin[16], szMax[16];
    UiFormatTenths(nMin, szMin, 16);
    UiFormatTenths(nMax, szMax, 16);
    const INT cch = lstrlenW(szMin) > lstrlenW(szMax) ? lstrlenW(szMin) : lstrlenW(szMax);
    SendDlgItemMessageW(hDlg, 2325, EM_LIMITTEXT, static_cast<WPARAM>(cch), 0);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETRANGE32, static_cast<WPARAM>(nMin), nMax);
    WCHAR szLabel[64] = {};
    if (nMin != 0 || nMax != 0) {
        const INT a = nMin < 0 ? -nMin : nMin, b = nMax < 0 ? -nMax : nMax;
        wsprintfW(szLabel, u"mm[%d.%d...%d.%d]", a / 10, a % 10, b / 10, b % 10);
    }
    SetDlgItemTextW(hDlg, 2327, szLabel);
}

void TabShowValue(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    WCHAR sz[16];
    UiFormatTenths(p->nTABWidth_mm, sz, 16);
    SetDlgItemTextW(hDlg, 2325, sz);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, p->nTABWidth_mm);
}

// The typed width in tenths of a millimetre into nTABWidth_mm; FALSE (nothing stored) for an empty text or
// a value outside the limits.
BOOL TabStore(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    WCHAR sz[65] = {};
    GetDlgItemTextW(hDlg, 2325, sz, 65);
    if (!p || sz[0] == 0)
        return FALSE;
    const INT n = UiParseTenths(sz);
    if (n < UiGetTabImgShiftMin() || n > UiGetTabImgShiftMax())
        return FALSE;
    p->nTABWidth_mm = static_cast<SHORT>(n);
    return TRUE;
}

// The text cut at its first character that is not a digit, "." or "-"; written back when it was cut.
void FilterNumberText(HWND hDlg, INT nId, LPWSTR psz) {
    INT i = 0;
    while (psz[i] != 0 && ((psz[i] >= u'0' && psz[i] <= u'9') || psz[i] == u'.' || psz[i] == u'-'))
        i++;
    if (psz[i] == 0)
        return;
    psz[i] = 0;
    SetDlgItemTextW(hDlg, nId, psz);
    SendDlgItemMessageW(hDlg, nId, EM_SETSEL, static_cast<WPARAM>(i), i);
}

INT_PTR TabInit(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    Relabel(hDlg, pSheet, kTab);
    CreateToolWnd(hDlg);
    StoreStopIconRect(hDlg, UiGetStopIconTable());
    DoConstraints(0, hDlg, nullptr, 0, -1, 0);
    if (HWND hSpin = GetDlgItem(hDlg, 2326)) {
        SendMessageW(hSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, 2325)), 0);
        SendMessageW(hSpin, UDM_SETBASE, 10, 0);
    }
    TabShowRange(hDlg);
    TabShowValue(hDlg, pSheet);
    for (INT nId = 2324; nId <= 2327; nId++)
        DlgEnableVisibleItem(hDlg, nId, TRUE);
    TakeBackup(pSheet);
    DisableLocked(hDlg, pSheet, kTabLocked, sizeof(kTabLocked) / sizeof(INT));
    return FALSE;
}

INT_PTR TabCommand(HWND hDlg, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return FALSE;
    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    switch (wId) {
    case 2325:
        if (wCode == EN_UPDATE) {
            WCHAR sz[65] = {};
            GetDlgItemTextW(hDlg, 2325, sz, 65);
            FilterNumberText(hDlg, 2325, sz);
            const INT n = UiParseTenths(sz);
            if (SpinFlag(pSheet))
                SetSpinFlag(pSheet, false);
            else
                SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, n);
            TabStore(hDlg, pSheet);
            return TRUE;
        }
        return FALSE;
    case IDOK:
        if (TabStore(hDlg, pSheet)) {
            EndDialog(hDlg, 1);
        } else {
            UiMessageBoxMsg(hDlg, 1, 2, 55, MB_ICONWARNING, UiGetTabImgShiftMin() / 10,
                            UiGetTabImgShiftMax() / 10);
            DlgSetFocusItem(hDlg, 2325);
        }
        return TRUE;
    case IDCANCEL:
        return CancelDialog(hDlg, pSheet);
    case 1032: {
        DlgEnsureFocus(hDlg, 1032);
        auto pDefault = std::make_unique<OEMDEV>();
        if (DefaultDev(pSheet, pDefault.get()))
            p->nTABWidth_mm = pDefault->nTABWidth_mm;
        TabShowRange(hDlg);
        TabShowValue(hDlg, pSheet);
        DoConstraints(0, hDlg, nullptr, 0, -1, 0);
        for (INT nId = 2324; nId <= 2327; nId++)
            DlgEnableVisibleItem(hDlg, nId, TRUE);
        DisableLocked(hDlg, pSheet, kTabLocked, sizeof(kTabLocked) / sizeof(INT));
        return TRUE;
    }
    case 9:
        UiShowHelp(hDlg, HELP_CONTEXT, 12430);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR TabSpin(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMUPDOWN* pNotify) {
    INT nLower = 0, nUpper = 0;
    SendDlgItemMessageW(hDlg, 2326, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower),
                        reinterpret_cast<LPARAM>(&nUpper));
    INT nPos = pNotify->iPos + pNotify->iDelta;
    if (nPos > nUpper)
        nPos = nUpper;
    if (nPos < nLower)
        nPos = nLower;
    WCHAR sz[16];
    UiFormatTenths(nPos, sz, 16);
    SetSpinFlag(pSheet, true);
    SetDlgItemTextW(hDlg, 2325, sz);
    SendDlgItemMessageW(hDlg, 2326, UDM_SETPOS32, 0, nPos);
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

} // namespace

INT_PTR CALLBACK Layout_PrintPositionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kPrnPos, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return PrnPosInit(hDlg, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!pItem)
            return FALSE;
        switch (pItem->CtlID) {
        case 1015:
            HintDrawHintIcon(hDlg, pItem);
            return TRUE;
        case 1891:
            ReqDrawStopInfoIcon(hDlg, 1891, pItem, UiGetStopIconTable());
            return TRUE;
        case 1896:
        case 1897:
            DrawPrnPosPicture(hDlg, pSheet, pItem);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Help(uMsg, wParam, lParam, kPrnPosHelp);
    case WM_COMMAND:
        return PrnPosCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

INT_PTR CALLBACK Layout_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (Page_RunDialogHooks(kTab, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : UiGetSheetContext(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return TabInit(hDlg, lParam);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && pHdr->idFrom == 2326 && pHdr->code == static_cast<UINT>(UDN_DELTAPOS))
            return TabSpin(hDlg, pSheet, reinterpret_cast<const NMUPDOWN*>(lParam));
        return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Help(uMsg, wParam, lParam, kTabHelp);
    case WM_COMMAND:
        return TabCommand(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}

INT_PTR DlgBox_PrintPosition(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kPrnPos, Layout_PrintPositionDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR DlgBox_TABImageShift(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hParent, kTab, Layout_TabImageShiftDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Layout_OpenPrintPosition(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kPrnPos, Layout_PrintPositionDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}

INT_PTR Layout_OpenTabImageShift(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    return Page_RunSubDialog(hPage, pSheet, kTab, Layout_TabImageShiftDlgProc,
                             reinterpret_cast<LPARAM>(pSheet));
}
