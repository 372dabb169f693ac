// UI framework: the label clipping self-test.
#include "uicliptest.h"

#include <winspool.h>

#include <string>

namespace {

INT KindMargin(INT nKind) {
    switch (nKind) {
    case CLIPTEST_BUTTON:
        return 10;
    case CLIPTEST_CHECKBOX:
    case CLIPTEST_RADIO:
    case CLIPTEST_GROUPBOX:
        return 18;
    case CLIPTEST_COMBOITEMS:
    case CLIPTEST_LISTITEMS:
        return 23;
    default:
        return 0;
    }
}

// The 5 % share of the available width, truncated toward zero.
INT Reserve(INT nAvailable) {
    return nAvailable - (nAvailable * 95) / 100;
}

// A single '&' is a mnemonic mark and goes; "&&" becomes one '&'.
void DropMnemonics(LPWSTR psz) {
    LPWSTR pOut = psz;
    for (LPCWSTR p = psz; *p != 0; p++) {
        if (*p == u'&') {
            if (p[1] == u'&')
                *pOut++ = *++p;
            continue;
        }
        *pOut++ = *p;
    }
    *pOut = 0;
}

INT TextWidth(HDC hdc, LPCWSTR psz) {
    SIZE size = {0, 0};
    if (!GetTextExtentPoint32W(hdc, psz, lstrlenW(psz), &size))
        return 0;
    return size.cx;
}

// Selects the control's font (the system font when it has none); answers what to select back.
HGDIOBJ SelectCtrlFont(HDC hdc, HWND hCtrl) {
    HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(SendMessageW(hCtrl, WM_GETFONT, 0, 0));
    return hFont != nullptr ? SelectObject(hdc, hFont) : nullptr;
}

void RestoreFont(HDC hdc, HGDIOBJ hOld) {
    if (hOld != nullptr)
        SelectObject(hdc, hOld);
}

INT WindowWidth(HWND h) {
    RECT rc = {0, 0, 0, 0};
    GetWindowRect(h, &rc);
    return rc.right - rc.left;
}

void CheckItems(HWND hDlg, INT nId, INT nKind, LPCWSTR pszLabel, INT nExtraMargin, DWORD dwMode) {
    if (ClipTest_IsHidden(hDlg, nId))
        return;
    HWND hCtrl = GetDlgItem(hDlg, nId);
    BOOL bCombo = nKind == CLIPTEST_COMBOITEMS;
    LRESULT nCount = SendMessageW(hCtrl, bCombo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    HDC hdc = GetDC(hDlg);
    if (hdc == nullptr)
        return;
    HGDIOBJ hOld = SelectCtrlFont(hdc, hCtrl);
    INT nWidth = WindowWidth(hCtrl);
    for (LRESULT i = 0; i < nCount; i++) {
        LRESULT nLength =
            SendMessageW(hCtrl, bCombo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (nLength < 0)
            continue;
        // The item is read whole and measured up to 256 characters.
        std::u16string text(static_cast<size_t>(nLength) + 1, u'\0');
        SendMessageW(hCtrl, bCombo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        if (text.size() > 257)
            text.resize(257);
        text.back() = 0;
        LPCWSTR szText = text.c_str();
        ClipTest_Report(nKind, pszLabel, nWidth, TextWidth(hdc, szText), KindMargin(nKind), nExtraMargin,
                        szText, dwMode);
    }
    RestoreFont(hdc, hOld);
    ReleaseDC(hDlg, hdc);
}

} // namespace

DWORD ClipTest_IsEnabled(HWND hWnd, HANDLE hPrinter) {
    UNREFERENCED_PARAMETER(hWnd);
    BYTE keys[256];
    if (!GetKeyboardState(keys))
        return 0;
    if (!(keys[VK_LSHIFT] & 0x80) || !(keys[VK_LCONTROL] & 0x80) || !(keys[VK_LMENU] & 0x80))
        return 0;
    DWORD dwType = 0, dwMode = 0, cbNeeded = 0;
    WCHAR szName[] = u"ClipTest";
    if (GetPrinterDataW(hPrinter, szName, &dwType, reinterpret_cast<LPBYTE>(&dwMode), sizeof(dwMode),
                        &cbNeeded) != ERROR_SUCCESS ||
        dwType != REG_DWORD || cbNeeded != sizeof(dwMode))
        return 0;
    return dwMode;
}

void ClipTest_Banner(LPCWSTR pszScreen, BOOL bStart) {
    WCHAR szLine[1024];
    wsprintfW(szLine,
              bStart ? u"********** %s Start  ********************\n"
                     : u"********** %s Finish ********************\n",
              pszScreen != nullptr ? pszScreen : u"");
    OutputDebugStringW(szLine);
}

INT ClipTest_IsHidden(HWND hDlg, INT nId) {
    return IsWindowVisible(GetDlgItem(hDlg, nId)) ? 0 : 1;
}

INT ClipTest_Report(INT nKind, LPCWSTR pszLabel, INT nCtrlWidth, INT nTextWidth, INT nMargin,
                    INT nExtraMargin, LPCWSTR pszText, DWORD dwMode) {
    INT nAvailable = nCtrlWidth - nMargin - nExtraMargin;
    INT nDisplay = Reserve(nAvailable) < 4 ? nAvailable - 4 : (nAvailable * 95) / 100;
    INT bFits = nTextWidth <= nDisplay ? 1 : 0;
    if (bFits && (dwMode == 2 || dwMode == 4))
        return bFits;
    BOOL bLong = dwMode == 3 || dwMode == 4;
    BOOL bItems = nKind == CLIPTEST_COMBOITEMS || nKind == CLIPTEST_LISTITEMS;
    LPCWSTR pszStatus = bFits ? u"Ok     " : u"Check!!";
    if (pszLabel == nullptr)
        pszLabel = u"";
    if (pszText == nullptr)
        pszText = u"";
    WCHAR szLine[1024];
    if (bItems && bLong)
        wsprintfW(szLine,
                  u"%s   %s -- \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: "
                  u"%d]#\n",
                  pszStatus, pszLabel, pszText, nDisplay, nTextWidth, nCtrlWidth, nMargin, nExtraMargin);
    else if (bItems)
        wsprintfW(szLine, u"%s   %s -- \"%s\"\n", pszStatus, pszLabel, pszText);
    else if (bLong)
        wsprintfW(szLine,
                  u"%s \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#\n",
                  pszStatus, pszText, nDisplay, nTextWidth, nCtrlWidth, nMargin, nExtraMargin);
    else
        wsprintfW(szLine, u"%s \"%s\"\n", pszStatus, pszText);
    OutputDebugStringW(szLine);
    return bFits;
}

void ClipTest_CheckCtrl(HWND hDlg, INT nId, INT nKind, INT nExtraMargin, DWORD dwMode) {
    if (ClipTest_IsHidden(hDlg, nId))
        return;
    HWND hCtrl = GetDlgItem(hDlg, nId);
    WCHAR szText[257] = {};
    GetDlgItemTextW(hDlg, nId, szText, 257);
    DropMnemonics(szText);
    HDC hdc = GetDC(hDlg);
    if (hdc == nullptr)
        return;
    HGDIOBJ hOld = SelectCtrlFont(hdc, hCtrl);
    INT nTextWidth = TextWidth(hdc, szText);
    RestoreFont(hdc, hOld);
    ReleaseDC(hDlg, hdc);
    ClipTest_Report(nKind, u"", WindowWidth(hCtrl), nTextWidth, KindMargin(nKind), nExtraMargin, szText,
                    dwMode);
}

void ClipTest_CheckCombo(HWND hDlg, INT nId, LPCWSTR pszLabel, INT nExtraMargin, DWORD dwMode) {
    CheckItems(hDlg, nId, CLIPTEST_COMBOITEMS, pszLabel, nExtraMargin, dwMode);
}

void ClipTest_CheckListBox(HWND hDlg, INT nId, LPCWSTR pszLabel, INT nExtraMargin, DWORD dwMode) {
    CheckItems(hDlg, nId, CLIPTEST_LISTITEMS, pszLabel, nExtraMargin, dwMode);
}

namespace {

INT RowMargin(HWND hDlg, const CLIPTESTROW& r) {
    const INT nUnits = static_cast<INT>(LOWORD(GetDialogBaseUnits()));
    INT nMargin = r.nExtraMargin;
    if (r.nUnits == CLIPTEST_UNITS)
        nMargin += nUnits;
    else if (r.nUnits == CLIPTEST_EVENUNITS)
        nMargin += nUnits & ~1;
    HWND hColumn = r.nColumnId != 0 ? GetDlgItem(hDlg, r.nColumnId) : nullptr;
    HWND hList = GetDlgItem(hDlg, r.nId);
    if (hColumn != nullptr && hList != nullptr) {
        RECT rcColumn = {0, 0, 0, 0}, rcList = {0, 0, 0, 0};
        GetWindowRect(hColumn, &rcColumn);
        GetWindowRect(hList, &rcList);
        if (rcColumn.left > rcList.left && rcColumn.left < rcList.right)
            nMargin += rcList.right - rcColumn.left;
    }
    return nMargin;
}

void CheckEachRow(HWND hDlg, const CLIPTESTROW* pRows, INT nRows, DWORD dwMode) {
    for (INT i = 0; hDlg != nullptr && pRows != nullptr && i < nRows; i++) {
        const CLIPTESTROW& r = pRows[i];
        if (r.nKind == CLIPTEST_COMBOITEMS)
            ClipTest_CheckCombo(hDlg, r.nId, r.pszLabel, RowMargin(hDlg, r), dwMode);
        else if (r.nKind == CLIPTEST_LISTITEMS)
            ClipTest_CheckListBox(hDlg, r.nId, r.pszLabel, RowMargin(hDlg, r), dwMode);
        else
            ClipTest_CheckCtrl(hDlg, r.nId, r.nKind, RowMargin(hDlg, r), dwMode);
    }
}

} // namespace

void ClipTest_CheckRows(HWND hDlg, LPCWSTR pszScreen, const CLIPTESTROW* pRows, INT nRows, DWORD dwMode) {
    ClipTest_Banner(pszScreen, TRUE);
    CheckEachRow(hDlg, pRows, nRows, dwMode);
    ClipTest_Banner(pszScreen, FALSE);
}

BOOL ClipTest_RunOnHelp(HWND hDlg, HANDLE hPrinter, LPCWSTR pszScreen, const CLIPTESTROW* pRows, INT nRows) {
    const DWORD dwMode = ClipTest_IsEnabled(hDlg, hPrinter);
    if (dwMode == 0)
        return FALSE;
    ClipTest_CheckRows(hDlg, pszScreen, pRows, nRows, dwMode);
    return TRUE;
}

BOOL ClipTest_RunOnHelpWithPage(HWND hDlg, HANDLE hPrinter, LPCWSTR pszScreen, const CLIPTESTROW* pRows,
                                INT nRows, HWND hPage, const CLIPTESTROW* pPageRows, INT nPageRows) {
    const DWORD dwMode = ClipTest_IsEnabled(hDlg, hPrinter);
    if (dwMode == 0)
        return FALSE;
    ClipTest_Banner(pszScreen, TRUE);
    CheckEachRow(hDlg, pRows, nRows, dwMode);
    if (hPage != nullptr && IsWindowVisible(hPage))
        CheckEachRow(hPage, pPageRows, nPageRows, dwMode);
    ClipTest_Banner(pszScreen, FALSE);
    return TRUE;
}

INT UiTextFitsWidth(INT nKind, INT nWidth, INT nTextWidth, INT nMargin, INT nExtraMargin) {
    UNREFERENCED_PARAMETER(nKind);
    INT nAvailable = nWidth - nMargin - nExtraMargin;
    INT nDisplay = Reserve(nAvailable) < 4 ? nAvailable - 4 : nAvailable;
    return nTextWidth <= nDisplay ? 1 : 0;
}

INT UiComboItemTextFits(HWND hCombo, HWND hList, LPCWSTR pszText) {
    HWND hParent = hCombo != nullptr ? GetParent(hCombo) : nullptr;
    INT nId = hCombo != nullptr ? GetDlgCtrlID(hCombo) : 0;
    if (hParent == nullptr || pszText == nullptr || nId == 0 || !IsWindowVisible(hCombo))
        return 1;
    INT nExtra;
    switch (nId) {
    case 1053:
        nExtra = static_cast<INT>(LOWORD(GetDialogBaseUnits())) + 32;
        break;
    case 1144:
    case 1179:
        nExtra = 20;
        break;
    case 1350:
    case 2180:
        nExtra = 0;
        break;
    default:
        return 1;
    }
    INT nMargin = 23;
    if (hList == nullptr || !(GetWindowLongW(hList, GWL_STYLE) & WS_VSCROLL))
        nMargin -= GetSystemMetrics(SM_CXVSCROLL);
    HDC hdc = GetDC(hParent);
    if (hdc == nullptr)
        return 1;
    HGDIOBJ hOld = SelectCtrlFont(hdc, hCombo);
    INT nTextWidth = TextWidth(hdc, pszText);
    RestoreFont(hdc, hOld);
    INT nFits = UiTextFitsWidth(CLIPTEST_LISTITEMS, WindowWidth(hList), nTextWidth, nMargin, nExtra);
    ReleaseDC(hParent, hdc);
    return nFits;
}
