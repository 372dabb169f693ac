// The Version page and the Version dialog.
#include "versionpage.h"

#include <cmndcdata.h>
#include <printerkey.h>

#include <string.h>

#include "../framework/uicliptest.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uimytabchild.h"
#include "../framework/uipagehooks.h"
#include "../framework/uisheet.h"
#include "../pages/pagepattern.h"

namespace {

// Pairs of control id and help topic, closed by two zeros. Both message procedures hand such a
// table to UiShowHelp for WM_HELP and WM_CONTEXTMENU.
const DWORD kPageHelp[] = {1224, (DWORD)-1, 1225, (DWORD)-1, 1226, (DWORD)-1, 1170, (DWORD)-1,
                           1171, (DWORD)-1, 1172, (DWORD)-1, 1174, (DWORD)-1, 0,    0};
// The same controls as the page's table plus 2265, a button that Other_VersionDlgProc treats like
// OK.
const DWORD kDialogHelp[] = {1224, (DWORD)-1, 1225, (DWORD)-1, 1226, (DWORD)-1,
                             1170, (DWORD)-1, 1171, (DWORD)-1, 1172, (DWORD)-1,
                             1174, (DWORD)-1, 2265, 9110,      0,    0};

// The label-clipping self-test of the page: the driver name, the version line and the notice lines (the
// logo's placeholder and the empty line carry no text; the version list is an edit).
const CLIPTESTROW kClipRows[] = {
    {1225, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1170, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1171, CLIPTEST_STATIC, nullptr, 0, 0, 0}, {1172, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1174, CLIPTEST_STATIC, nullptr, 0, 0, 0},
};

// Appends pszText to the buffer, cut to the room left.
void Append(LPWSTR pszBuffer, INT cchBuffer, LPCWSTR pszText) {
    // lstrcpynW counts the terminator in its limit, so a long text is cut and still ended. With
    // cchBuffer 260 and 250 characters present, at most 9 more are added; at 259 the buffer is
    // full and nothing is copied. A null text is skipped.
    const INT n = lstrlenW(pszBuffer);
    if (n < cchBuffer - 1 && pszText)
        lstrcpynW(pszBuffer + n, pszText, cchBuffer - n);
}

} // namespace

// Fills either window from its table. The sheet is read from DWLP_USER, so the caller's
// WM_INITDIALOG must store it there first; with no sheet, or when the name can't be read, the
// driver name stays empty.
void Version_SetTexts(HWND hWnd, const DLGDISPSTR* pTable) {
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hWnd, DWLP_USER));
    WCHAR szDriver[260] = {};
    if (pSheet && !Cmn_GetDriverName(UiGetPrinterHandle(pSheet), szDriver, 260))
        szDriver[0] = 0;
    SetDlgItemTextW(hWnd, 1225, szDriver);

    WCHAR szLine[260] = {};
    LPCWSTR pszLabel = GetVersionDriverLabel();
    lstrcpynW(szLine, pszLabel ? pszLabel : u"Version", 260);
    Append(szLine, 260, u" ");
    Append(szLine, 260, szDriverVersion[0] ? szDriverVersion : u"1.2.6");
    SetDlgItemTextW(hWnd, 1170, szLine);

    // The order of these keys ties apFound to apValue below: index k must mean the same part in
    // all three arrays.
    static const char* const kKeys[3] = {"Version_Core", "Version_Sub", "Version_XPD"};
    const DLGDISPSTR* apFound[3] = {};
    INT L = 0;
    // The table ends at the entry with an empty key, and a null table runs no round. If a key
    // occurs twice, the later entry wins.
    for (const DLGDISPSTR* p = pTable; p && p->szKey[0] != 0; p++)
        for (INT k = 0; k < 3; k++)
            if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, p->szKey, -1, kKeys[k], -1) == CSTR_EQUAL)
                apFound[k] = p;
    for (const DLGDISPSTR* p : apFound)
        if (p) {
            WCHAR sz[97];
            // Takes 96 characters and sets its own end, so measuring the label does not depend on
            // a terminator inside that span.
            memcpy(sz, p->szText, sizeof(sz) - sizeof(WCHAR));
            sz[96] = 0;
            const INT n = lstrlenW(sz);
            L = n > L ? n : L;
        }
    // Edit tab stops are in dialog units, about a quarter of an average character each. A longest
    // label of 12 characters gives 4 * 12 + 4 = 52, one character beyond the label, so the colons
    // line up in a column.
    const INT nTab = 4 * L + 4;
    SendDlgItemMessageW(hWnd, 2227, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nTab));

    WCHAR szXpd[260] = {};
    wsprintfW(szXpd, u"%s.%s.%s.%s.%s", szBasicVersion, szUISetupVersion, szLocalizeVersion, szCommandVersion,
              szCstVersion);
    LPCWSTR apValue[3] = {u"2.05.167-0.12a", u"1.0.0.0", szXpd};
    WCHAR szList[350] = {};
    for (INT k = 0; k < 3; k++) {
        // A part whose label is not in the table gets no row, even though its value is known.
        if (!apFound[k])
            continue;
        // The line break goes before every row but the first, so the list neither starts nor ends
        // with an empty line, whichever parts are left out.
        if (szList[0] != 0)
            Append(szList, 350, u"\r\n");
        WCHAR sz[97];
        memcpy(sz, apFound[k]->szText, sizeof(sz) - sizeof(WCHAR));
        sz[96] = 0;
        Append(szList, 350, sz);
        Append(szList, 350, u"\t: ");
        Append(szList, 350, apValue[k]);
    }
    SetDlgItemTextW(hWnd, 2227, szList);
    const INT aNotice[3] = {1171, 1172, 1174};
    for (UINT i = 0; i < 3; i++) {
        // The notice numbers start at 1, so controls 1171, 1172 and 1174 take texts 1, 2 and 3. A
        // missing text blanks its control.
        LPCWSTR psz = GetLegalNoticeText(i + 1);
        SetDlgItemTextW(hWnd, aNotice[i], psz ? psz : u"");
    }
}

// Paints the logo above the driver name and then centres the text controls. The logo's point is
// the middle of the client width and half the top of control 1225: a name at 80 gives y = 40.
// Without that control the rectangle stays zero and y is 0.
INT_PTR Version_PaintLogo(HWND hWnd) {
    DlgShowItem(hWnd, 1224, FALSE);
    RECT rc;
    GetClientRect(hWnd, &rc);
    RECT r1225{};
    if (HWND h = GetDlgItem(hWnd, 1225)) {
        GetWindowRect(h, &r1225);
        MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&r1225), 2);
    }
    const INT x = rc.left + (rc.right - rc.left) / 2;
    const INT y = r1225.top / 2;
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when the device library has no logo function, because they
    // validate the window; without them WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hWnd, &ps);
    if (auto pfn = reinterpret_cast<PFN_DrawLogoVersionTab>(GetDDProc(DDPROC_DrawLogoVersionTab)))
        pfn(hdc, hWnd, x, y);
    EndPaint(hWnd, &ps);
    for (INT nId : {1225, 1170, 2227, 1171, 1172, 1174}) {
        HWND h = GetDlgItem(hWnd, nId);
        RECT r;
        if (!h || !GetWindowRect(h, &r))
            continue;
        MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        // Only the left edge changes. In a client area 400 wide, a control 300 wide goes to (400 -
        // 300) / 2 = 50.
        const INT left = rc.left + ((rc.right - rc.left) - (r.right - r.left)) / 2;
        // A control already in place is left alone, so later paints move nothing. SWP_NOREDRAW
        // keeps a move made while painting from asking for another paint.
        if (left != r.left)
            SetWindowPos(h, nullptr, left, r.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    return TRUE;
}

extern "C" INT_PTR CALLBACK Prc_DocVersionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiSetupTabToolTips(hDlg, uMsg, wParam, lParam);
    INT_PTR nTaken = 0;
    // The My Tab hook comes before the sheet hook and the switch; a message it takes is answered
    // with its own result and goes no further.
    if (MyTabDeviceHook(VERSION_PAGE_ID, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    UiSheetNoticeHook(hDlg, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        // Must come before Version_SetTexts, which gets the sheet, and through it the printer
        // handle, from this slot.
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        ReplaceDlgDispString(hDlg, GetDispStrTableById(VERSION_PAGE_ID));
        Version_SetTexts(hDlg, GetDispStrTableById(VERSION_PAGE_ID));
        return 0;
    case WM_PAINT:
        return Version_PaintLogo(hDlg);
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr)
            return 0;
        if (pHdr->code == static_cast<UINT>(PSN_HELP)) {
            LPCPROPSHEETPAGEW pSheet =
                reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
            // The clipping test gets the first chance at the Help button; the help topic opens
            // only when the test returns zero or the page has no sheet.
            if (!pSheet || !ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Version Tab", kClipRows))
                UiShowHelp(hDlg, HELP_CONTEXT, 9000);
        } else if (pHdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
            HWND hSheet = GetParent(hDlg);
            // Posted rather than sent, so the focus moves to the tab control after this
            // notification has returned. The TRUE says that wParam is a window handle, not a
            // direction.
            PostMessageW(hSheet, WM_NEXTDLGCTL,
                         static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)), TRUE);
        }
        return 0;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kPageHelp));
        return 0;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kPageHelp));
        return 0;
    default:
        return 0;
    }
}

// The dialog's counterpart of the page procedure: the same texts and painting, with its own string
// and help tables and the buttons that close it.
INT_PTR CALLBACK Other_VersionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    if (MyTabDeviceHook(VERSION_DLG_ID, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        ReplaceDlgDispString(hDlg, GetDispStrTable("Dlg_VersionInfo", 0));
        Version_SetTexts(hDlg, GetDispStrTable("Dlg_VersionInfo", 0));
        return 0;
    case WM_PAINT:
        return Version_PaintLogo(hDlg);
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP, UiPtrToDword(kDialogHelp));
        return 0;
    }
    case WM_CONTEXTMENU:
        UiShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, UiPtrToDword(kDialogHelp));
        return 0;
    case WM_COMMAND:
        // The whole wParam is compared, so only a notification code of 0, a button click, matches.
        if (wParam == IDOK || wParam == 2265) {
            EndDialog(hDlg, IDOK);
            return 0;
        }
        if (wParam == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        return 0;
    default:
        return 0;
    }
}

INT_PTR DlgBox_VersionInfo(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    // The mark is set before the modal call and cleared after it, whatever the result. pSheet
    // reaches WM_INITDIALOG as lParam and is kept in the window, so it must stay valid until the
    // dialog closes.
    UiSetSubDlgOpen(pSheet, 1);
    const INT_PTR nResult = MyDialogBox(GetDlgResInst(), hPage, VERSION_DLG_ID, Other_VersionDlgProc,
                                        reinterpret_cast<LPARAM>(pSheet));
    UiSetSubDlgOpen(pSheet, 0);
    return nResult;
}
