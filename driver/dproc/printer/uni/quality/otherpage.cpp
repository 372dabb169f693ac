// The Other page: the application job controls, e-mail notification with its address, rectangle output,
// two-colour gradation, the blank-page check and the Version button.
#include "otherpage.h"

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <memory>

#include "../constraints/cstentry.h"
#include "../devmode/devmode.h"
#include "../framework/uicliptest.h"
#include "../framework/uictrlavail.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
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
#include "../pages/pagepattern.h"
#include "../presets/easysethooks.h"
#include "../startup/uniglobals.h"
#include "../view/viewframe.h"
#include "../view/viewpreview.h"
#include "qualitypage.h"
#include "qualityrefresh.h"
#include "versionpage.h"

namespace {

// Keeps a page of check boxes, an address field and a ratio list in step with the sheet's private
// devmode. One setting, the job control behind 2263, lives in the sheet's work data instead and
// goes to the printer on Apply. Messages pass the shared page hooks first and then reach small
// handlers. Activation fills the controls from the stored data, a changed devmode setting is read
// back and put through the constraint pass, and leaving the page validates the address.
// Other_RefreshEnable reads check marks off the controls themselves, so they must be shown before
// it runs.
constexpr INT kPage = OTHER_PAGE_ID;

// The label-clipping self-test of the page: its captions and lists in the template's order.
const CLIPTESTROW kClipRows[] = {
    {1131, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1132, CLIPTEST_COMBOITEMS, u"EasySet Combo", 34, CLIPTEST_EVENUNITS, 0},
    {1133, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1134, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2263, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2261, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {1218, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2527, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2592, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2597, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2598, CLIPTEST_COMBOITEMS, u"ChkBlankRatio Combo", 32, CLIPTEST_UNITS, 0},
    {1865, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1130, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1201, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// Created by InitDialog when the page is not hosted on My Tab, then passed to the constraint
// passes and to the painter of the settings panel.
HWND s_hToolWnd = nullptr;

// The controls DisableLocked turns off for a user who may not change document settings. A new
// setting on this page needs its control here too. The Version button 1865 is not listed and stays
// usable.
const INT kLocked[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 2263,
                       2261, 1218, 1880, 2527, 2592, 2597, 2598, 1032};
const INT kShortened[] = {2263, 2261, 1218, 2527, 2592, 2597};

POEMDEV Dev(LPCPROPSHEETPAGEW pSheet) {
    return pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
}

const CMNDCFEATURE* Features() {
    const CMNDCDATA* p = GetCmnDcData();
    return p ? &p->Feature : nullptr;
}

bool Has(HWND hWnd, INT nId) {
    return DlgHasItem(hWnd, nId) != FALSE;
}

// The gradation check box 2592 and its icon 2591 depend directly on the feature flag, and count as
// not offered when the common data is missing. Other controls are decided by the sheet.
bool Offered(LPCPROPSHEETPAGEW pSheet, INT nId) {
    if (nId == 2592 || nId == 2591) {
        const CMNDCDATA* pCmn = GetCmnDcData();
        return pCmn && pCmn->fg2ColorGradation != 0;
    }
    return UiIsCtrlAvailable(pSheet, nId) != 0;
}

// ---- The blank-ratio list
// ------------------------------------------------------------------------------------

void FillBlankRatio(HWND hWnd) {
    HWND hList = GetDlgItem(hWnd, 2598);
    if (!hList)
        return;
    // ShowControls calls this on each activation, so the list is emptied first; otherwise the rows
    // would pile up.
    SendMessageW(hList, CB_RESETCONTENT, 0, 0);
    DWORD cb = 0;
    const BYTE* pRow = static_cast<const BYTE*>(GetStartupOptionList("ChkBlankRatio_op", 0, &cb));
    if (!pRow || cb < sizeof(CMNDCITEMHEAD))
        return;
    // cb is the size of one row and therefore the step to the next. A zero byte at offset 4 ends
    // the table, and at most two rows are taken.
    for (UINT n = 0; pRow[4] != 0 && n < 2; pRow += cb, n++) {
        WCHAR szText[49] = {};
        // The caption starts at byte 48 of the row. At most 96 bytes, or 48 characters, are
        // copied, which leaves the last element for the terminator. A row of 112 bytes gives 64
        // bytes, or 32 characters.
        memcpy(szText, pRow + 48, cb - 48 < 96 ? cb - 48 : 96);
        szText[48] = 0;
        const LRESULT i = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // The item carries a pointer into the option table, not a copy, so the table must stay in
        // memory as long as the list does. ShowBlankRatio and ReadOne<2598> get the ratio through
        // it.
        if (i >= 0)
            SendMessageW(hList, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pRow));
    }
}

LONG RowValue(const BYTE* pRow) {
    LONG n = 0;
    // Rows are reached by byte steps, so the value is copied out and no alignment is assumed.
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), 4);
    return n;
}

void ShowBlankRatio(HWND hWnd, const OEMDEV* p) {
    HWND hList = GetDlgItem(hWnd, 2598);
    if (!hList)
        return;
    const LRESULT n = SendMessageW(hList, CB_GETCOUNT, 0, 0);
    // Stays -1 when no row has the stored ratio, and CB_SETCURSEL then clears the selection
    // instead of showing a ratio that is not set.
    LRESULT nSel = -1;
    for (LRESULT i = 0; i < n && nSel < 0; i++) {
        const BYTE* pRow =
            reinterpret_cast<const BYTE*>(SendMessageW(hList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // CB_GETITEMDATA reports an error as -1, which would pass a plain null test and then be
        // used as an address.
        if (pRow && pRow != reinterpret_cast<const BYTE*>(-1) && RowValue(pRow) == p->nChkBlankRatio)
            nSel = i;
    }
    SendMessageW(hList, CB_SETCURSEL, static_cast<WPARAM>(nSel), 0);
}

// ---- E-mail
// --------------------------------------------------------------------------------------------------

void ReadAddress(HWND hWnd, POEMDEV p) {
    // The buffer is zeroed and copied whole, so nothing of a longer earlier address remains behind
    // the new one in the devmode.
    WCHAR sz[129] = {};
    GetDlgItemTextW(hWnd, 1880, sz, 129);
    memcpy(p->szEmailAddress, sz, sizeof(sz));
}

void ShowAddress(HWND hWnd, const OEMDEV* p) {
    if (!Has(hWnd, 1880))
        return;
    WCHAR sz[129];
    memcpy(sz, p->szEmailAddress, sizeof(sz));
    // The devmode field may be filled to its last character, so the terminator is forced on the
    // copy before it is shown.
    sz[128] = 0;
    SetDlgItemTextW(hWnd, 1880, sz);
}

void ReadNotify(HWND hWnd, POEMDEV p) {
    // Stores exactly 0 or 1. On a page without the check box the stored value stays.
    if (Has(hWnd, 1218))
        p->nEmailNotify = DlgIsChecked(hWnd, 1218) ? 1 : 0;
}

// ---- Caption shortening on My Tab
// ----------------------------------------------------------------------------

void ShortenCaption(HWND hWnd, INT nId) {
    HWND hCtrl = GetDlgItem(hWnd, nId);
    RECT r;
    WCHAR sz[96] = {};
    if (!hCtrl || !GetWindowRect(hCtrl, &r) || GetWindowTextW(hCtrl, sz, 96) <= 0)
        return;
    INT nLen = lstrlenW(sz);
    WCHAR acc = 0;
    // Finds the accelerator, the character behind the first ampersand. acc stays 0 when the
    // caption has none.
    for (INT i = 0; i + 1 < nLen; i++)
        if (sz[i] == u'&') {
            acc = sz[i + 1];
            break;
        }
    WCHAR szSuffix[8] = {u'.', u'.', u'.', u'(', u'&', acc, u')', 0};
    // A caption ending in a bracketed accelerator, such as "Gradation(&G)", has those four
    // characters taken off and gets "...(&G)" as its suffix. For other captions the suffix is cut
    // down to the three dots.
    if (nLen >= 4 && sz[nLen - 4] == u'(' && sz[nLen - 3] == u'&' && sz[nLen - 1] == u')')
        nLen -= 4;
    else
        szSuffix[3] = 0;
    // The control's height is taken off its width as room for the box itself: a check box 200 wide
    // and 16 high leaves 184 for its text.
    const INT cxAvail = (r.right - r.left) - (r.bottom - r.top);
    HDC hdc = GetDC(hWnd);
    if (!hdc)
        return;
    HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hCtrl, WM_GETFONT, 0, 0)));
    SIZE amp{};
    GetTextExtentPoint32W(hdc, u"&", 1, &amp);
    bool bAmp = acc != 0;
    // The ampersand of an accelerator is not drawn, so its width is subtracted while bAmp is set.
    auto width = [&](const WCHAR* p, INT n) {
        SIZE s{};
        GetTextExtentPoint32W(hdc, p, n, &s);
        return s.cx - (bAmp ? amp.cx : 0);
    };
    WCHAR szWork[96 + 8] = {};
    memcpy(szWork, sz, sizeof(sz));
    szWork[nLen] = 0;
    INT n = (nLen < 95 ? nLen : 95) - 1;
    const INT nStart = n;
    // Each pass keeps one character less, appends the suffix and measures again. Of the 12
    // characters in "Print &Blank" first 11 stay before the dots, then 10, until the text fits or
    // nothing is left to cut.
    while (n > 0 && width(szWork, lstrlenW(szWork)) > cxAvail) {
        // Steps over an ampersand that would end up right before the dots, where it would make the
        // first dot the accelerator.
        if (bAmp && szWork[n - 1] == u'&')
            n--;
        bool bLeft = false;
        for (INT i = 0; i < n; i++)
            bLeft = bLeft || szWork[i] == u'&';
        bAmp = bAmp && bLeft;
        szWork[n] = 0;
        lstrcpynW(szWork + n, szSuffix, 8);
        n--;
    }
    if (hOld)
        SelectObject(hdc, hOld);
    ReleaseDC(hWnd, hdc);
    // An unmoved n means the text fitted at once. The caption must then stay untouched, because
    // szWork no longer has the bracketed accelerator.
    if (n != nStart)
        SetWindowTextW(hCtrl, szWork);
}

// ---- Initialisation
// ------------------------------------------------------------------------------------------

void MoveUp(HWND hWnd, INT nId, INT dy) {
    HWND h = GetDlgItem(hWnd, nId);
    RECT r;
    if (!h || !GetWindowRect(h, &r))
        return;
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
    // parent's client area. A positive dy moves the control up.
    MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    SetWindowPos(h, nullptr, r.left, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(h, nullptr, TRUE);
}

// Gives 0 for a missing control, which cannot be told from a real top of 0, so InitDialog checks
// that 2501 and 2528 exist before it uses the differences.
INT TopOf(HWND hWnd, INT nId) {
    RECT r{};
    if (HWND h = GetDlgItem(hWnd, nId)) {
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    }
    return r.top;
}

void DisableLocked(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    if (UiCanModifyDocSettings(pSheet))
        return;
    for (INT nId : kLocked)
        DlgEnableVisibleItem(hWnd, nId, FALSE);
}

INT_PTR InitDialog(HWND hWnd, LPARAM lParam) {
    SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
    LPCPROPSHEETPAGEW pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    ReplaceDlgDispStringCmnItem(hWnd, GetDispStrTable("Property_0", 0), kPage,
                                const_cast<PROPSHEETPAGEW*>(pSheet));
    ReplaceDlgDispString(hWnd, GetDispStrTable("Property_Other", 0));
    // With EMF spooling on, the blank-page check is cleared in the devmode itself.
    // Other_RefreshEnable disables its controls in the same case, so the user could not clear it
    // by hand.
    if (p && UiIsEmfSpoolOn(pSheet))
        p->bChkBlankRatio = 0;
    const bool bHosted = MyTabIsActive(pSheet) != 0;
    if (!bHosted) {
        s_hToolWnd = CreateToolWnd(hWnd);
        DispHintControl(hWnd, pSheet, kPage);
    }
    DisableLocked(hWnd, pSheet);
    for (INT nId : {2263, 2264, 2261, 2262, 2527, 2528, 2592, 2591, 2597, 2598, 2596})
        if (!Offered(pSheet, nId))
            DlgShowItem(hWnd, nId, FALSE);
    DlgShowItem(hWnd, 3297, FALSE);
    DlgShowItem(hWnd, 3298, FALSE);
    const bool bEmail = f && f->fgEmailNotify != 0;
    if (!bHosted && !bEmail && Has(hWnd, 2501) && Has(hWnd, 2528)) {
        // Without e-mail its rows leave a gap, and the rows below move up by the distance between
        // the two rows. Both distances are measured before anything moves. With 1218 at 100 and
        // 2527 at 140 the step is 40, and a row at 160 lands at 120.
        const INT dyIcon = TopOf(hWnd, 2528) - TopOf(hWnd, 2501);
        const INT dyCheck = TopOf(hWnd, 2527) - TopOf(hWnd, 1218);
        for (INT nId : {2528, 2591, 2596})
            MoveUp(hWnd, nId, dyIcon);
        for (INT nId : {2527, 2592, 2597, 2598})
            MoveUp(hWnd, nId, dyCheck);
    }
    for (INT nId : {1218, 1880, 2501})
        DlgShowItem(hWnd, nId, Offered(pSheet, nId) ? TRUE : FALSE);
    if (bEmail && p) {
        Other_ShowEmailNotify(hWnd, pSheet);
        // Counts characters and leaves room for the terminator in the 129-element buffers. The
        // limit in bytes is kept separately by OnAddressUpdate.
        SendDlgItemMessageW(hWnd, 1880, EM_LIMITTEXT, 128, 0);
        ShowAddress(hWnd, p);
    }
    if (bHosted) {
        for (INT nId : kShortened)
            ShortenCaption(hWnd, nId);
    } else {
        StoreStopIconRect(hWnd, UiGetStopIconTable());
    }
    // Runs after the hiding and moving above, so the recorded rectangles are the final ones.
    // WM_DESTROY frees them again.
    MyTabStoreCtrlRects(hWnd, pSheet, kPage);
    return FALSE;
}

// ---- Activation, leaving and apply
// ---------------------------------------------------------------------------

void ShowControls(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    // Must come before ShowBlankRatio, which looks for the stored ratio among the list's items.
    FillBlankRatio(hWnd);
    DlgShowCheck(hWnd, 2261, p->bPPTRmvWhiteBkg != 0);
    DlgShowCheck(hWnd, 2527, p->bRectOutMode);
    DlgShowCheck(hWnd, 2592, p->b2ColorGradation);
    DlgShowCheck(hWnd, 2597, p->bChkBlankRatio);
    ShowBlankRatio(hWnd, p);
    if (UiCanModifyDocSettings(pSheet))
        DlgEnableVisibleItem(hWnd, 2263, TRUE);
    // This check mark comes from the sheet's work data and not from the devmode, as the setting
    // belongs to the printer.
    DlgShowCheck(hWnd, 2263, SheetWork_GetExcelJobCtrl(UiGetSheetWork(pSheet)) != 0);
    Other_ShowEmailNotify(hWnd, pSheet);
    ShowAddress(hWnd, p);
    // Comes last because it reads the check marks of 1218 and 2597 to decide whether the address
    // field and the ratio list are enabled.
    Other_RefreshEnable(hWnd, pSheet);
}

void RunFix(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT (*pfnFix)(LPCPROPSHEETPAGEW)) {
    // A nonzero result is taken as a change to the settings: the sheet is told so that it offers
    // Apply, and the preset is marked untitled.
    if (pfnFix(pSheet)) {
        SendMessageW(GetParent(hWnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hWnd), 0);
        EasySet_MarkUntitled(hWnd, Dev(pSheet));
    }
}

INT_PTR SetActive(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    HWND hSheet = GetParent(hWnd);
    // Posted and not sent, so the focus moves to the tab control once the sheet has finished
    // switching pages. TRUE says that wParam is a window handle and not a direction.
    PostMessageW(hSheet, WM_NEXTDLGCTL, static_cast<WPARAM>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)),
                 TRUE);
    // With My Tab enabled its own refresh replaces the constraint pass and the two fixes.
    // ShowControls follows in both cases, so the controls show what these steps left in the
    // devmode.
    if (MyTabIsEnabled(hWnd)) {
        MyTabRefreshPage(hWnd, pSheet, kPage, 1, 0, 3);
    } else {
        DoConstraints(0, hWnd, s_hToolWnd, 0, -1, 0);
        DispHintControl(hWnd, pSheet, kPage);
        RunFix(hWnd, pSheet, FixPosterNoEmf);
        RunFix(hWnd, pSheet, FixBookletNoEmf);
    }
    ShowControls(hWnd, pSheet);
    return 0;
}

INT_PTR KillActive(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !Has(hWnd, 1218))
        return 0;
    // Both values are stored before they are checked, so a refused address is already in the
    // devmode when the user returns to the field.
    ReadNotify(hWnd, p);
    ReadAddress(hWnd, p);
    WCHAR szAddress[129];
    memcpy(szAddress, p->szEmailAddress, sizeof(szAddress));
    szAddress[128] = 0;
    bool bRefused = false;
    // Notification needs an address. Without notification an empty field passes, because the
    // validator accepts empty text, but a non-empty address must be well formed in either case.
    if (p->nEmailNotify && szAddress[0] == 0) {
        UiMessageBoxMsg(hWnd, 1, 3, 110, MB_ICONWARNING, 0, 0);
        bRefused = true;
    } else if (!Other_IsValidEmailAddress(szAddress)) {
        UiMessageBoxMsg(hWnd, 1, 221, 0, MB_ICONWARNING, 0, 0);
        bRefused = true;
    }
    if (!bRefused)
        return 0;
    DlgSetFocusItem(hWnd, 1880);
    // The property sheet takes its answer from DWLP_MSGRESULT, and TRUE there keeps this page
    // active. The return value alone says just that the message was handled.
    UiSetPageWindowLong(hWnd, pSheet, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

INT_PTR Apply(LPCPROPSHEETPAGEW pSheet) {
    WCHAR szCompany[64] = {};
    GetCompanyName(szCompany, 64);
    // Until this point a change of 2263 exists in the sheet's work data alone; here it is written
    // through the printer handle.
    SetExcelJobCtrl(UiGetPrinterHandle(pSheet),
                    static_cast<DWORD>(SheetWork_GetExcelJobCtrl(UiGetSheetWork(pSheet))), szCompany);
    UiCallOemCallback(pSheet, 6);
    return 0;
}

// ---- Commands
// ------------------------------------------------------------------------------------------------

template <INT N> BOOL ReadOne(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // N is a template argument so that each setting gets a plain function that fits the read
    // callback of Page_ChangeSetting. A missing control leaves the devmode as it is.
    POEMDEV p = Dev(pSheet);
    if (!p || !Has(hWnd, N))
        return TRUE;
    switch (N) {
    case 2261:
        p->bPPTRmvWhiteBkg = DlgIsChecked(hWnd, N) ? 1 : 0;
        break;
    case 2527:
        p->bRectOutMode = DlgIsChecked(hWnd, N) ? 1 : 0;
        break;
    case 2592:
        p->b2ColorGradation = DlgIsChecked(hWnd, N) ? 1 : 0;
        break;
    case 2597:
        p->bChkBlankRatio = DlgIsChecked(hWnd, N) ? 1 : 0;
        break;
    case 1218:
        ReadNotify(hWnd, p);
        break;
    case 2598: {
        const LRESULT nSel = SendDlgItemMessageW(hWnd, 2598, CB_GETCURSEL, 0, 0);
        // With no row selected the stored ratio is kept.
        if (nSel < 0)
            break;
        const BYTE* pRow = reinterpret_cast<const BYTE*>(
            SendDlgItemMessageW(hWnd, 2598, CB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
        if (pRow && pRow != reinterpret_cast<const BYTE*>(-1))
            p->nChkBlankRatio = static_cast<BYTE>(RowValue(pRow));
        break;
    }
    default:
        break;
    }
    return TRUE;
}

template <INT N> void ShowOne(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    // The counterpart of ReadOne, devmode to control. Page_ChangeSetting takes it as a callback,
    // and OnDefault calls it after copying a default value.
    POEMDEV p = Dev(pSheet);
    if (!p)
        return;
    switch (N) {
    case 2261:
        DlgShowCheck(hWnd, N, p->bPPTRmvWhiteBkg != 0);
        break;
    case 2527:
        DlgShowCheck(hWnd, N, p->bRectOutMode);
        break;
    case 2592:
        DlgShowCheck(hWnd, N, p->b2ColorGradation);
        break;
    case 2597:
        DlgShowCheck(hWnd, N, p->bChkBlankRatio);
        break;
    case 1218:
        Other_ShowEmailNotify(hWnd, pSheet);
        break;
    case 2598:
        ShowBlankRatio(hWnd, p);
        break;
    default:
        break;
    }
}

// The change of one setting: the page pattern's check, mark and refresh.
BOOL Change(HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nId) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    // Each entry gives the control, the offset and size of its devmode field, and the functions
    // that read and show it. The size must match the field: 4 bytes for bPPTRmvWhiteBkg, 1 for the
    // others.
    switch (nId) {
    case 2261:
        return Page_ChangeSetting(
            hWnd, pSheet, s_hToolWnd, kPage,
            {2261, offsetof(OEMDEV, bPPTRmvWhiteBkg), 4, ReadOne<2261>, ShowOne<2261>, 0},
            Other_RefreshEnable);
    case 2527:
        return Page_ChangeSetting(hWnd, pSheet, s_hToolWnd, kPage,
                                  {2527, offsetof(OEMDEV, bRectOutMode), 1, ReadOne<2527>, ShowOne<2527>, 0},
                                  Other_RefreshEnable);
    case 2592:
        return Page_ChangeSetting(
            hWnd, pSheet, s_hToolWnd, kPage,
            {2592, offsetof(OEMDEV, b2ColorGradation), 1, ReadOne<2592>, ShowOne<2592>, 0},
            Other_RefreshEnable);
    case 2597:
        return Page_ChangeSetting(
            hWnd, pSheet, s_hToolWnd, kPage,
            {2597, offsetof(OEMDEV, bChkBlankRatio), 1, ReadOne<2597>, ShowOne<2597>, 0},
            Other_RefreshEnable);
    case 2598:
        return Page_ChangeSetting(
            hWnd, pSheet, s_hToolWnd, kPage,
            {2598, offsetof(OEMDEV, nChkBlankRatio), 1, ReadOne<2598>, ShowOne<2598>, PAGE_NO_REPAINT},
            Other_RefreshEnable);
    case 1218: {
        // The same pattern, but a change marks only the page: the preset stays selected.
        const BYTE byKept = p->nEmailNotify;
        ReadNotify(hWnd, p);
        const INT nResult = DoConstraints(0, hWnd, s_hToolWnd, 1218, -1, 0);
        // The new value was stored before the pass. Results 100 and 101 count as a refusal, so the
        // old value returns and the check mark is drawn again from it.
        if (nResult == 100 || nResult == 101) {
            p->nEmailNotify = byKept;
            Other_ShowEmailNotify(hWnd, pSheet);
        }
        DispHintControl(hWnd, pSheet, kPage);
        if (p->nEmailNotify != byKept)
            UiMarkPageChanged(hWnd, pSheet);
        Other_RefreshEnable(hWnd, pSheet);
        DlgInvalidate(hWnd);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR OnExcelJobCtrl(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (!pWork)
        return TRUE;
    // Kept to find out whether anything changed. This setting is outside the devmode, so there is
    // no constraint pass and the preset is not marked untitled.
    const INT nKept = SheetWork_GetExcelJobCtrl(pWork);
    if (Has(hWnd, 2263))
        SheetWork_SetExcelJobCtrl(pWork, DlgIsChecked(hWnd, 2263) ? 1 : 0);
    DispHintControl(hWnd, pSheet, kPage);
    if (SheetWork_GetExcelJobCtrl(pWork) != nKept)
        UiMarkPageChanged(hWnd, pSheet);
    Other_RefreshEnable(hWnd, pSheet);
    DlgInvalidate(hWnd);
    return TRUE;
}

// EN_UPDATE of the address: at most 128 bytes in the ANSI code page, cut on a whole character.
INT_PTR OnAddressUpdate(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p)
        return TRUE;
    WCHAR sz[129] = {};
    GetDlgItemTextW(hWnd, 1880, sz, 129);
    CHAR ach[260] = {};
    // With a length of -1 the count includes the terminator, so an address of exactly 128 bytes
    // gives 129 and is accepted.
    const INT cb = WideCharToMultiByte(CP_ACP, 0, sz, -1, ach, sizeof(ach), nullptr, nullptr);
    if (cb > 129) { // 128 bytes and the terminator
        DWORD dwStart = 0, dwEnd = 0;
        // Replacing the text moves the caret, so the selection is read first and put back
        // afterwards; otherwise the user's typing position would jump.
        SendDlgItemMessageW(hWnd, 1880, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                            reinterpret_cast<LPARAM>(&dwEnd));
        // Where a character that starts inside the first 128 bytes would run past them, it goes whole.
        INT nCut = 0;
        while (nCut < 128) {
            // After 127 single-byte characters a two-byte one would reach byte 129, so the loop
            // stops with nCut at 127 and the whole character is dropped.
            const INT nStep = IsDBCSLeadByte(static_cast<BYTE>(ach[nCut])) ? 2 : 1;
            if (nCut + nStep > 128)
                break;
            nCut += nStep;
        }
        ach[nCut] = 0;
        WCHAR szCut[129] = {};
        MultiByteToWideChar(CP_ACP, 0, ach, -1, szCut, 129);
        // An empty result, as after a failed conversion, must not wipe out what the user typed.
        if (szCut[0] != 0)
            SetDlgItemTextW(hWnd, 1880, szCut);
        SendDlgItemMessageW(hWnd, 1880, EM_SETSEL, dwStart, dwEnd);
        UiMarkPageChanged(hWnd, pSheet);
        // Read again so that the devmode receives the shortened text and not the one from before
        // the cut.
        GetDlgItemTextW(hWnd, 1880, sz, 129);
    }
    memcpy(p->szEmailAddress, sz, sizeof(sz));
    return TRUE;
}

INT_PTR OnDefault(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCDATA* pCmn = GetCmnDcData();
    DlgEnsureFocus(hWnd, 1032);
    if (!p || !pCmn)
        return TRUE;
    auto pDefault = std::make_unique<OEMDEV>();
    // The defaults are built in a separate, zeroed structure, so a failure leaves the current
    // settings untouched.
    memset(pDefault.get(), 0, sizeof(OEMDEV));
    if (!GetDefaultOEMDev(GetModuleInstance(), pCmn, pDefault.get(), UiGetPrinterHandle(pSheet)))
        return TRUE;
    const OEMDEV& d = *pDefault;
    // Two separate results: bChanged marks the page as changed, bPreset also marks the preset
    // untitled. Job control, notification and address set just the first.
    bool bChanged = false, bPreset = false;
    auto take = [&](INT nId, auto& field, const auto& value, void (*pfnShow)(HWND, LPCPROPSHEETPAGEW)) {
        // A control missing from the page keeps its setting, since the user could not see it
        // change. Equal values are skipped, so pressing Default twice marks nothing the second
        // time.
        if (!Has(hWnd, nId) || field == value)
            return;
        field = value;
        pfnShow(hWnd, pSheet);
        bChanged = bPreset = true;
    };
    take(2261, p->bPPTRmvWhiteBkg, d.bPPTRmvWhiteBkg, ShowOne<2261>);
    take(2527, p->bRectOutMode, d.bRectOutMode, ShowOne<2527>);
    take(2592, p->b2ColorGradation, d.b2ColorGradation, ShowOne<2592>);
    take(2597, p->bChkBlankRatio, d.bChkBlankRatio, ShowOne<2597>);
    take(2598, p->nChkBlankRatio, d.nChkBlankRatio, ShowOne<2598>);
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    // The job control default is applied just under the Explorer host, the same condition that
    // enables 2263 in Other_RefreshEnable.
    if (Other_IsExplorerHost() && Has(hWnd, 2263) && pWork) {
        const INT n = GetDefaultExcelJobCtrl(UiGetPrinterHandle(pSheet), pCmn);
        if (n != SheetWork_GetExcelJobCtrl(pWork)) {
            SheetWork_SetExcelJobCtrl(pWork, n);
            DlgShowCheck(hWnd, 2263, n != 0);
            bChanged = true;
        }
    }
    if (Has(hWnd, 1218) && p->nEmailNotify != d.nEmailNotify) {
        p->nEmailNotify = d.nEmailNotify;
        Other_ShowEmailNotify(hWnd, pSheet);
        bChanged = true;
    }
    if (Has(hWnd, 1880)) {
        WCHAR szShown[129] = {}, szDefault[129];
        GetDlgItemTextW(hWnd, 1880, szShown, 129);
        memcpy(szDefault, d.szEmailAddress, sizeof(szDefault));
        szDefault[128] = 0;
        // Compares the default with the text in the field, not with the devmode, and ignores case.
        if (lstrcmpiW(szShown, szDefault) != 0) {
            memcpy(p->szEmailAddress, szDefault, sizeof(szDefault));
            ShowAddress(hWnd, p);
            bChanged = true;
        }
    }
    if (bChanged) {
        // One pass after all the defaults are in place, so the rules judge the final combination
        // and not a half-changed one.
        DoConstraints(0, hWnd, s_hToolWnd, 0, -1, 0);
        DispHintControl(hWnd, pSheet, kPage);
        UiMarkPageChanged(hWnd, pSheet);
        MyTabSetChanged(hWnd, pSheet, 1);
    }
    if (bPreset)
        EasySet_MarkUntitled(hWnd, p);
    Other_RefreshEnable(hWnd, pSheet);
    DlgInvalidate(hWnd);
    return TRUE;
}

INT_PTR Command(HWND hWnd, LPCPROPSHEETPAGEW pSheet, WPARAM wParam) {
    if (!pSheet || !Dev(pSheet))
        return FALSE;
    const INT nId = LOWORD(wParam);
    // The whole wParam is compared, control and notification code together. These two codes are
    // not BN_CLICKED, so they must be handled before the test below turns them away.
    if (wParam == MAKEWPARAM(1880, EN_UPDATE))
        return OnAddressUpdate(hWnd, pSheet);
    if (wParam == MAKEWPARAM(2598, CBN_SELENDOK))
        return Change(hWnd, pSheet, 2598);
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (nId) {
    case 2263:
        return OnExcelJobCtrl(hWnd, pSheet);
    case 2261:
    case 2527:
    case 2592:
    case 2597:
    case 1218:
        return Change(hWnd, pSheet, nId);
    case 1032:
        return OnDefault(hWnd, pSheet);
    case 1865:
        DlgBox_VersionInfo(hWnd, pSheet);
        Other_RefreshEnable(hWnd, pSheet);
        DlgInvalidate(hWnd);
        return TRUE;
    case 1133:
    case 1134:
        // No setting changes here; just the enabled states are worked out again.
        Other_RefreshEnable(hWnd, pSheet);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR DrawItem(HWND hWnd, LPCPROPSHEETPAGEW pSheet, LPARAM lParam) {
    const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!pItem)
        return FALSE;
    switch (pItem->CtlID) {
    case 1015:
        HintDrawHintIcon(hWnd, pItem);
        return TRUE;
    case 1123:
        View_PaintSettingsPanel(pItem->hDC, &pItem->rcItem, hWnd, s_hToolWnd);
        return TRUE;
    case 1235:
        View_PaintPreview(kPage, hWnd, pItem->hDC, &pItem->rcItem, pSheet, UiGetPreviewPaintFlags(pSheet));
        return TRUE;
    case 2262:
    case 2264:
    case 2501:
    case 2528:
    case 2591:
    case 2596:
        return Quality_DrawStopIconItem(hWnd, pItem);
    case 2598:
        return Quality_AdjDrawIconComboItem(hWnd, pItem);
    default:
        return FALSE;
    }
}

} // namespace

INT Other_ShowEmailNotify(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    if (!p || !Has(hWnd, 1218))
        return 0;
    // Returns the result of CheckDlgButton, so 0 means that nothing was shown: no devmode, no
    // check box or a failed call.
    return CheckDlgButton(hWnd, 1218, p->nEmailNotify ? BST_CHECKED : BST_UNCHECKED);
}

INT Other_IsExplorerHost(void) {
    return Cst_IsExplorerHost();
}

BOOL Other_IsValidEmailAddress(LPCWSTR pszAddress) {
    // An empty address is valid here. Whether one is required depends on the notification setting,
    // which KillActive checks itself.
    if (!pszAddress || pszAddress[0] == 0)
        return TRUE;
    CHAR ach[129] = {};
    if (WideCharToMultiByte(CP_ACP, 0, pszAddress, -1, ach, sizeof(ach), nullptr, nullptr) == 0)
        return TRUE;
    ach[128] = 0;
    const INT n = lstrlenA(ach);
    INT nAt = 0;
    for (INT i = 0; i < n; i++) {
        const BYTE b = static_cast<BYTE>(ach[i]);
        // A double-byte character anywhere makes the address invalid.
        if (IsDBCSLeadByte(b))
            return FALSE;
        if (b == 0x40) {
            // The at sign may be neither first nor last and may occur once: "a@b" passes, while
            // "@b", "a@" and "a@b@c" fail. Text without one falls through the loop and fails on
            // the final count.
            if (i == 0 || i == n - 1 || ++nAt > 1)
                return FALSE;
        }
    }
    return nAt == 1;
}

void Other_RefreshEnable(HWND hWnd, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = Dev(pSheet);
    const CMNDCFEATURE* f = Features();
    if (!p || !f)
        return;
    View_EnableWebButton(hWnd, pSheet);
    // The address can be edited just while notification is checked. The state is read from the
    // check box and not from the devmode.
    if (f->fgEmailNotify)
        DlgEnableVisibleItem(hWnd, 1880, DlgIsChecked(hWnd, 1218));
    if (f->fgChkBlankRatio) {
        bool bAllowed = !UiIsEmfSpoolOn(pSheet);
        // From Vista on, the blank-page check is also ruled out by bWmk or by a separator of the
        // cover printer.
        if (bAllowed && UiIsVistaOrLater())
            bAllowed = p->bWmk == 0 && p->CoverPrinter.bSeparator == 0;
        // The icon is the opposite of the setting: it appears when the check is not allowed, and
        // SW_SHOWNA shows it without activating it.
        if (HWND hIcon = GetDlgItem(hWnd, 2596))
            ShowWindow(hIcon, bAllowed ? SW_HIDE : SW_SHOWNA);
        DlgEnableVisibleItem(hWnd, 2597, bAllowed);
        // The ratio list needs both conditions, the check being allowed and switched on.
        DlgEnableVisibleItem(hWnd, 2598, bAllowed && DlgIsChecked(hWnd, 2597));
    }
    // Must follow the lines that may enable 1880, 2597 and 2598, or they would undo the lock for a
    // user without rights.
    DisableLocked(hWnd, pSheet);
    if (UiIsCoreSheet(pSheet) && Cst_IsSplWow64Host())
        DlgEnableVisibleItem(hWnd, 2261, FALSE);
    DlgEnableVisibleItem(hWnd, 2263, Other_IsExplorerHost() ? TRUE : FALSE);
}

extern "C" INT_PTR CALLBACK Prc_DocOtherProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nTaken = 0;
    // The shared hooks see each message first, and one they take does not reach the handlers
    // below.
    if (Page_RunHooks(kPage, kPage, PAGE_CUSTPAPER_AFTER_VIEW, hDlg, uMsg, wParam, lParam, &nTaken))
        return nTaken;
    LPCPROPSHEETPAGEW pSheet = Page_Context(hDlg, uMsg, lParam);
    switch (uMsg) {
    case WM_INITDIALOG:
        return InitDialog(hDlg, lParam);
    case WM_DESTROY:
        MyTabFreeCtrlRects(hDlg, pSheet, kPage);
        return 0;
    case WM_PAINT:
        return Page_PaintLogo(hDlg);
    case WM_DRAWITEM:
        return DrawItem(hDlg, pSheet, lParam);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Windows sends this for a fixed-height owner-drawn combo box before WM_INITDIALOG, so the
        // answer must not depend on the sheet context.
        if (pItem && pItem->CtlID == 2598) {
            pItem->itemHeight = 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHdr || !pSheet)
            return 0;
        const UINT code = pHdr->code;
        // The PSN codes are negative numbers while the header's code is unsigned, hence the casts.
        if (code == static_cast<UINT>(PSN_SETACTIVE))
            return SetActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_KILLACTIVE))
            return KillActive(hDlg, pSheet);
        if (code == static_cast<UINT>(PSN_APPLY))
            return Apply(pSheet);
        // The clipping self-test gets the first chance, and the help topic opens if it did not
        // run.
        if (code == static_cast<UINT>(PSN_HELP) &&
            !ClipTest_RunOnHelp(hDlg, UiGetPrinterHandle(pSheet), u"Other Tab", kClipRows))
            UiShowHelp(hDlg, HELP_CONTEXT, 9200);
        return 0;
    }
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        if (pInfo)
            UiShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP,
                       UiPtrToDword(Other_GetHelpTable()));
        return 0;
    }
    case WM_CONTEXTMENU: {
        HWND hWnd = UiViewButtonFromPoint(hDlg, reinterpret_cast<HWND>(wParam), lParam);
        // My Tab may take the right click for its own menu; context help follows when it declines.
        if (!MyTabPageContextMenu(hDlg, kPage, hWnd, lParam))
            UiShowHelp(hWnd, HELP_CONTEXTMENU, UiPtrToDword(Other_GetHelpTable()));
        return 0;
    }
    case WM_COMMAND:
        return Command(hDlg, pSheet, wParam);
    default:
        return 0;
    }
}
