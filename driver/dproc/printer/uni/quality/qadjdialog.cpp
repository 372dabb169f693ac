// The Color Adjust dialog: the radio buttons and object list that choose the current group, the tab control
// (or the figure frame) that shows one child page, the profile buttons, OK and Cancel.
#include "qadjdialog.h"

#include <commctrl.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include <stddef.h>
#include <string.h>

#include <iterator>
#include <memory>

#include "../framework/uicliptest.h"
#include "../framework/uicombo.h"
#include "../framework/uidlgbox.h"
#include "../framework/uidispstr.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uimsgbox.h"
#include "../framework/uisheet.h"
#include "../framework/uisheetwork.h"
#include "../pages/pagepattern.h"
#include "../stamps/stampchild.h"
#include "../startup/uniglobals.h"
#include "fetchdesk.h"
#include "profilemgr.h"
#include "qadjframe.h"

// Runs the modal Color Adjust dialog over the sheet's private settings. Init copies the settings,
// fills the object list and creates the child pages this sheet needs. The parent window, page
// windows and tab index live in the sheet's work area, where the functions find them through
// pSheet. A change of group or tab first has the shown page store its fields, then moves the
// selection, refreshes and lays out again; storing later would put the old fields into the new
// group. OK stores the shown page, Cancel copies the opening settings back, and WM_DESTROY clears
// the shared windows.
const QADJPAGE QAdjPageTable[5] = {
    {QADJ_PAGE_MATCHING, QAdj_MatchingPageProc, 0}, {QADJ_PAGE_ICC, QAdj_IccPageProc, 0},
    {QADJ_PAGE_BALANCE, QAdj_BalancePageProc, 0},   {QADJ_PAGE_OTHER, QAdj_OtherPageProc, 0},
    {QADJ_PAGE_FIGURE, QAdj_FigurePageProc, 0},
};

namespace {

// Control ids of the dialog template. Checking kAll sets nMatchSettings to 0 and kEach sets it to
// 1; the value behind the kObjects selection becomes nMatchType.
constexpr INT kAll = 1740;
constexpr INT kEach = 1741;
constexpr INT kObjects = 1739;
constexpr INT kManage = 1528;
constexpr INT kDownload = 1393;
constexpr INT kTab = 1877;
constexpr INT kFrame = 1890;

// The buttons have the Color Setting dialog's topics; the other controls have none of their own.
const DWORD kHelp[] = {kAll,      (DWORD)-1, kEach, (DWORD)-1, kObjects, (DWORD)-1, kManage, 6850,
                       kDownload, 6840,      kTab,  (DWORD)-1, kFrame,   (DWORD)-1, 0,       0};

// The label-clipping self-test: the dialog's own controls in the template's order (the profile buttons a
// sheet or model hides write nothing).
const CLIPTESTROW kClipRows[] = {
    {kAll, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {kEach, CLIPTEST_RADIO, nullptr, 0, 0, 0},
    {kObjects, CLIPTEST_LISTITEMS, u"Object List", 0, 0, 0},
    {kManage, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {kDownload, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {2, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
    {9, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};
// Then the shown page's, in the order of the five pages' templates (matching, balance, others, each object,
// ICM profiles; what the shown page lacks writes nothing).
const CLIPTESTROW kClipPageRows[] = {
    {1742, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1744, CLIPTEST_COMBOITEMS, u"MatchingType Combo", 32, CLIPTEST_UNITS, 0},
    {1452, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1456, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1457, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1458, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1462, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1463, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1470, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1474, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1476, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1766, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1768, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1770, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1759, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1764, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1765, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1754, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1774, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1775, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1481, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1484, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1485, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1776, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1777, CLIPTEST_COMBOITEMS, u"GrayCompensation Combo", 32, CLIPTEST_UNITS, 0},
    {1746, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1748, CLIPTEST_COMBOITEMS, u"Screen Combo", 32, CLIPTEST_UNITS, 0},
    {1750, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1752, CLIPTEST_COMBOITEMS, u"Smoothing Combo", 32, CLIPTEST_UNITS, 0},
    {1883, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1887, CLIPTEST_COMBOITEMS, u"ColorMatchingBalance Combo", 32, CLIPTEST_UNITS, 0},
    {1885, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {1889, CLIPTEST_COMBOITEMS, u"ScreenSmoothing Combo", 32, CLIPTEST_UNITS, 0},
    {2267, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2268, CLIPTEST_COMBOITEMS, u"RGBSourceProfile Combo", 32, CLIPTEST_UNITS, 0},
    {2269, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2270, CLIPTEST_COMBOITEMS, u"DestinationProfile Combo", 32, CLIPTEST_UNITS, 0},
    {2272, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2273, CLIPTEST_COMBOITEMS, u"SimulationProfile Combo", 32, CLIPTEST_UNITS, 0},
    {2274, CLIPTEST_CHECKBOX, nullptr, 0, 0, 0},
    {2275, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    {2276, CLIPTEST_COMBOITEMS, u"SimulationGray Combo", 32, CLIPTEST_UNITS, 0},
    {1032, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
};

// The work-area field of each page's window.
size_t PageField(INT nPage) {
    // An id outside the four named cases falls to the ICM page's field, so a new page needs its
    // own case here or it would share that window slot.
    switch (nPage) {
    case QADJ_PAGE_MATCHING:
        return SHEETWORK_QADJ_MATCHING;
    case QADJ_PAGE_BALANCE:
        return SHEETWORK_QADJ_BALANCE;
    case QADJ_PAGE_OTHER:
        return SHEETWORK_QADJ_OTHER;
    case QADJ_PAGE_FIGURE:
        return SHEETWORK_QADJ_FIGURE;
    default:
        return SHEETWORK_QADJ_ICC;
    }
}

// Null when the sheet has no work area or the page was not created for this sheet, so callers test
// the result before sending to it.
HWND PageWindow(LPCPROPSHEETPAGEW pSheet, INT nPage) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, PageField(nPage)) : nullptr;
}

// Set by Init and cleared in WM_DESTROY. Outside that span it is null, which makes
// QAdj_UpdateParentLayout return early and QAdj_SelectedObject answer -1.
HWND Parent(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<HWND>(pWork, SHEETWORK_QADJ_PARENT) : nullptr;
}

// A position in the tab control, not a page id: CurrentPage turns it into a page. Without a work
// area the first tab is assumed.
INT TabIndex(LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    return pWork ? SheetWork_Read<INT>(pWork, SHEETWORK_QADJ_TAB) : 0;
}

void SetTabIndex(LPCPROPSHEETPAGEW pSheet, INT n) {
    if (PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr)
        SheetWork_Write(pWork, SHEETWORK_QADJ_TAB, n);
}

// The sheet is read from the dialog's user slot, which is still empty when WM_INITDIALOG arrives;
// the dialog procedure therefore does not call this for that message.
LPCPROPSHEETPAGEW Context(HWND hDlg) {
    return reinterpret_cast<LPCPROPSHEETPAGEW>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

INT AdjustType() {
    return GetCmnDcFeatures().nDlg_ColorAdjust;
}

BOOL IccProf() {
    return GetCmnDcFeatures().fgColorAdjustIccProf != 0;
}

// Translates a tab index to a page id. The answer also depends on the sheet kind, the model's
// features and the current group, so the same index can mean another page once nMatchSettings or
// nMatchType changes. Without private settings it is the matching page.
INT CurrentPage(LPCPROPSHEETPAGEW pSheet, INT nTab) {
    const OEMDEV* p = UiGetPrivDevmode(pSheet);
    if (!p)
        return QADJ_PAGE_MATCHING;
    return QAdj_CurrentPageId(UiIsCoreSheet(pSheet) != 0, IccProf(), AdjustType(),
                              p->ColorAdjustMFP.nMatchSettings, p->ColorAdjustMFP.nMatchType, nTab);
}

// The pages the tabs stand for, in tab order: the page of each index until one repeats.
INT TabPages(LPCPROPSHEETPAGEW pSheet, INT anPages[3]) {
    // Probes indexes 0 to 2 and stops at the first page already listed. If they gave matching,
    // balance, matching, the result would be two tabs. The first probe cannot repeat, so at least
    // one page is returned.
    INT n = 0;
    for (INT t = 0; t < 3; t++) {
        const INT nPage = CurrentPage(pSheet, t);
        bool bSeen = false;
        for (INT i = 0; i < n; i++)
            bSeen = bSeen || anPages[i] == nPage;
        if (bSeen)
            break;
        anPages[n++] = nPage;
    }
    return n;
}

// The tab label of a page: the parent's display string of the page's key, else the built-in text.
void TabLabel(INT nPage, LPWSTR psz, INT cch) {
    // The built-in texts serve when the display string table has no text, or an empty one, for the
    // key.
    static const struct {
        INT nPage;
        LPCSTR pszKey;
        LPCWSTR psz;
    } kLabels[] = {{QADJ_PAGE_MATCHING, "ColAdj_ColMatching", TEXT("Color Matching")},
                   {QADJ_PAGE_BALANCE, "ColAdj_ColBalance", TEXT("Color Balance")},
                   {QADJ_PAGE_ICC, "ColAdj_IccProf", TEXT("ICM Profile")},
                   {QADJ_PAGE_OTHER, "ColAdj_ColOther", TEXT("Others")},
                   {QADJ_PAGE_FIGURE, "ColAdj_ColEach", TEXT("Graphics")}};
    // A page id that matches no row leaves an empty label rather than an uninitialised buffer. A
    // longer text is cut to cch - 1 characters plus the terminator.
    psz[0] = 0;
    for (const auto& l : kLabels) {
        if (l.nPage != nPage)
            continue;
        LPCWSTR pszText = GetDispStrText(GetDispStrTableById(QADJ_DIALOG_ID), l.pszKey);
        lstrcpynW(psz, pszText && pszText[0] ? pszText : l.psz, cch);
    }
}

// The tab control holds one tab per page of the current layout; the selection follows nQAdjTab.
void RebuildTabs(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    // Must run after the current group changes, because the pages behind the tabs may then differ.
    // It changes tabs and the stored index but no page window; callers follow it with RefreshPages
    // and QAdj_UpdateParentLayout.
    HWND hTab = GetDlgItem(hDlg, kTab);
    if (!hTab)
        return;
    INT anPages[3];
    const INT n = TabPages(pSheet, anPages);
    SendMessageW(hTab, TCM_DELETEALLITEMS, 0, 0);
    for (INT t = 0; t < n; t++) {
        WCHAR sz[96];
        TabLabel(anPages[t], sz, 96);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = sz;
        SendMessageW(hTab, TCM_INSERTITEMW, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(&item));
    }
    INT nTab = TabIndex(pSheet);
    // The new layout can have fewer tabs than the old one: with index 2 stored and two tabs left,
    // the selection returns to 0, and the work area is corrected so that CurrentPage agrees with
    // the control.
    if (nTab < 0 || nTab >= n) {
        nTab = 0;
        SetTabIndex(pSheet, 0);
    }
    // Selecting by message sends no TCN_SELCHANGE, so Notify does not run and the caller has to
    // update the pages itself.
    SendMessageW(hTab, TCM_SETCURSEL, static_cast<WPARAM>(nTab), 0);
}

// The rectangle a page takes: the tab control's display area, or the figure frame's inside.
void PlacePage(HWND hDlg, HWND hPage, INT nId) {
    // Moves the page without resizing it; the size stays that of its template. The host's
    // rectangle is read in screen coordinates, reduced to its inside, then mapped to the dialog's
    // client area, which is what a child window's position is relative to.
    HWND hHost = GetDlgItem(hDlg, nId);
    RECT rc;
    if (!hHost || !hPage || !GetWindowRect(hHost, &rc))
        return;
    // With FALSE the tab control turns its window rectangle into the display area below the tabs.
    // The frame has no such message, so a margin of 4 pixels on each side keeps the page off its
    // border.
    if (nId == kTab)
        SendMessageW(hHost, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    else
        InflateRect(&rc, -4, -4);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<LPPOINT>(&rc), 2);
    // HWND_TOP puts the page above its host in the sibling order; otherwise the tab control or
    // frame could cover it.
    SetWindowPos(hPage, HWND_TOP, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

typedef HRESULT(WINAPI* PFN_ENABLETHEMEDIALOGTEXTURE)(HWND, DWORD);

// Gives the page the tab control's background where visual styles exist. The function is looked up
// at run time, so the driver loads without uxtheme.dll, and any failure just leaves the page
// plain.
void ThemePage(HWND hPage) {
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    // Passes from Windows NT 5.1 up: 5.0 fails on the minor number, 5.1 passes, and 6.0 passes on
    // the major number alone.
    if (!hPage || !GetVersionExW(&os) || os.dwPlatformId != VER_PLATFORM_WIN32_NT ||
        !(os.dwMajorVersion > 5 || (os.dwMajorVersion == 5 && os.dwMinorVersion >= 1)))
        return;
    if (HMODULE hTheme = LoadLibraryW(TEXT("uxtheme.dll"))) {
        if (auto pfn = reinterpret_cast<PFN_ENABLETHEMEDIALOGTEXTURE>(
                GetProcAddress(hTheme, "EnableThemeDialogTexture")))
            pfn(hPage, 6); // ETDT_ENABLETAB
        FreeLibrary(hTheme);
    }
}

// The settings as the dialog found them: Cancel puts every byte back. The Color Setting dialog beneath
// keeps the sheet's own backup for its Cancel.
std::unique_ptr<OEMDEV> s_pOpened;

// When the settings call for the figure frame instead of tabs, the stored tab index is ignored and
// the figure page is the shown one. StoreShownPage, the help topic and the clipping test all rely
// on this choice, so it must use the same layout test as QAdj_UpdateParentLayout.
HWND ShownPage(LPCPROPSHEETPAGEW pSheet) {
    const OEMDEV* p = UiGetPrivDevmode(pSheet);
    if (p && !QAdj_IsTabLayout(IccProf(), p->ColorAdjustMFP.nMatchSettings, p->ColorAdjustMFP.nMatchType,
                               AdjustType()))
        return PageWindow(pSheet, QADJ_PAGE_FIGURE);
    return PageWindow(pSheet, CurrentPage(pSheet, TabIndex(pSheet)));
}

// The shown page takes its fields; FALSE when one is wrong (the page warned and focused it).
bool StoreShownPage(LPCPROPSHEETPAGEW pSheet) {
    // Having no page window counts as success, so a page that could not be created does not block
    // OK or a change of group.
    HWND hPage = ShownPage(pSheet);
    return !hPage || SendMessageW(hPage, WM_QADJ_STORE, 0, 0) != 0;
}

// Hidden pages are refreshed too, since a change of group alters the values behind all of them.
void RefreshPages(LPCPROPSHEETPAGEW pSheet) {
    for (const QADJPAGE& row : QAdjPageTable)
        if (HWND h = PageWindow(pSheet, static_cast<INT>(row.nTemplateId)))
            SendMessageW(h, WM_QADJ_REFRESH, 0, 0);
}

// Fills the list from the startup option rows, which lie cb bytes apart and end at a row with an
// empty key. The item data points into those rows rather than to a copy, so they must stay valid
// while the dialog is open.
void FillObjects(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, kObjects);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    DWORD cb = 0;
    const BYTE* pRow = static_cast<const BYTE*>(GetStartupOptionList("ColAdj_EachObject", 0, &cb));
    // A row must hold its head and 48 characters of text, or the copy below would read past it. A
    // missing list leaves cb at 0 and ends here with an empty list box.
    if (cb < sizeof(CMNDCITEMHEAD) + 48 * sizeof(WCHAR))
        return;
    for (; pRow && pRow[offsetof(CMNDCITEMHEAD, szKey)]; pRow += cb) {
        // The text may fill all 48 characters without a terminator, so the buffer has one more
        // place, which is always set to 0.
        WCHAR sz[49];
        memcpy(sz, pRow + sizeof(CMNDCITEMHEAD), 48 * sizeof(WCHAR));
        sz[48] = 0;
        // The row is attached at the index the list box reports, which stays right even if the
        // list sorts its items. A negative answer is an error and gets no data.
        const LRESULT i = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        if (i >= 0)
            SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pRow));
    }
}

// The option value behind a list item, or -1 when the item has no row or the index is invalid.
// LB_GETITEMDATA reports errors as LB_ERR, which must be caught before it is used as a pointer.
INT ItemValue(HWND hList, LRESULT i) {
    const BYTE* pRow = reinterpret_cast<const BYTE*>(SendMessageW(hList, LB_GETITEMDATA, i, 0));
    if (!pRow || reinterpret_cast<LRESULT>(pRow) == LB_ERR)
        return -1;
    INT n;
    // Copied bytewise because a row need not be aligned for an INT.
    memcpy(&n, pRow + offsetof(CMNDCITEMHEAD, nId), sizeof(n));
    return n;
}

// Order matters here: the backup precedes anything that could alter the settings, the parent
// window is published before the pages are created, and the object list is filled before its
// selection is looked up.
INT_PTR Init(HWND hDlg, LPARAM lParam) {
    LPCPROPSHEETPAGEW pSheet = Dlg_InitTexts(hDlg, QADJ_DIALOG_ID, nullptr, lParam);
    POEMDEV p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    if (!p)
        return TRUE;
    // The copy is taken before the pages exist, so it holds none of their changes. It covers the
    // whole structure, including nMatchSettings and nMatchType.
    s_pOpened = std::make_unique<OEMDEV>();
    memcpy(s_pOpened.get(), p, sizeof(OEMDEV));
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    if (pWork) {
        SheetWork_Write(pWork, SHEETWORK_QADJ_PARENT, hDlg);
        SheetWork_Write(pWork, SHEETWORK_QADJ_TAB, 0);
    }
    FillObjects(hDlg);
    QAdj_SyncParentObject(hDlg, pSheet);
    // The frame is only a frame: it never takes the focus.
    DlgShowItem(hDlg, kFrame, FALSE);
    // Keeps the tab control from painting over the pages, which are its siblings and lie within
    // its rectangle.
    SetWindowLongPtrW(GetDlgItem(hDlg, kTab), GWL_STYLE,
                      GetWindowLongPtrW(GetDlgItem(hDlg, kTab), GWL_STYLE) | WS_CLIPSIBLINGS);
    const bool bCore = UiIsCoreSheet(pSheet) != 0;
    for (const QADJPAGE& row : QAdjPageTable) {
        const INT nPage = static_cast<INT>(row.nTemplateId);
        // The core's sheets tab the matching, balance and other pages, the others the matching, ICM and
        // other pages; the figure page is a tab beside the ICM page, or alone in the frame.
        bool bNeeded = true;
        // A core sheet gets matching, balance and other, plus figure when the model has no ICM
        // profiles. Another sheet gets matching, other and figure, plus ICM when the model has
        // them.
        if (nPage == QADJ_PAGE_BALANCE)
            bNeeded = bCore;
        else if (nPage == QADJ_PAGE_ICC)
            bNeeded = !bCore && IccProf();
        else if (nPage == QADJ_PAGE_FIGURE)
            bNeeded = !bCore || !IccProf();
        if (!bNeeded)
            continue;
        HWND hPage = Cp_CreateChildDlg(hDlg, nPage, row.pfnProc, lParam);
        // A page that fails to open is skipped and the dialog goes on with the rest.
        if (!hPage)
            continue;
        ThemePage(hPage);
        // Without ICM profiles the figure page sits in the frame; with them it is one of the tabs
        // and takes the tab control's area.
        PlacePage(hDlg, hPage, nPage == QADJ_PAGE_FIGURE && !IccProf() ? kFrame : kTab);
    }
    // The tabs come first because they settle the index by which the layout step picks the page to
    // show. No page asked for this update, hence the null window and FALSE.
    RebuildTabs(hDlg, pSheet);
    RefreshPages(pSheet);
    QAdj_UpdateParentLayout(nullptr, pSheet, FALSE);
    // Read-only settings leave the group selectors disabled. This follows the layout step, which
    // sets the object list's state itself.
    if (!UiCanModifyDocSettings(pSheet)) {
        for (INT nId : {kAll, kEach, kObjects})
            EnableWindow(GetDlgItem(hDlg, nId), FALSE);
    }
    return TRUE;
}

// A radio button or the object list changed the current group: the shown page stores first.
void ObjectChanged(HWND hDlg, LPCPROPSHEETPAGEW pSheet) {
    POEMDEV p = UiGetPrivDevmode(pSheet);
    if (!p)
        return;
    // The control has already changed on screen when this runs. If the page refuses its fields,
    // the buttons and list are set back to the group still in the settings, so the user can
    // correct the field there.
    if (!StoreShownPage(pSheet)) {
        QAdj_SyncParentObject(hDlg, pSheet);
        return;
    }
    // With neither button checked the old setting is kept.
    const BYTE nSettings = IsDlgButtonChecked(hDlg, kEach) == BST_CHECKED  ? 1
                           : IsDlgButtonChecked(hDlg, kAll) == BST_CHECKED ? 0
                                                                           : p->ColorAdjustMFP.nMatchSettings;
    const INT nObject = QAdj_SelectedObject(pSheet);
    p->ColorAdjustMFP.nMatchSettings = nSettings;
    // -1 means that no object is selected; the cast would make it 255, so the old type stays.
    if (nObject >= 0)
        p->ColorAdjustMFP.nMatchType = static_cast<BYTE>(nObject);
    RebuildTabs(hDlg, pSheet);
    RefreshPages(pSheet);
    QAdj_UpdateParentLayout(nullptr, pSheet, FALSE);
}

// Handles the tab control's two notifications. TCN_SELCHANGING comes while the old index is still
// stored, so the page being left is the one that stores its fields; TCN_SELCHANGE then records the
// new index.
INT_PTR Notify(HWND hDlg, LPCPROPSHEETPAGEW pSheet, const NMHDR* pHdr) {
    if (!pHdr || pHdr->idFrom != static_cast<UINT_PTR>(kTab))
        return FALSE;
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
        // TRUE in the message result keeps the tab control on its old tab when a field is wrong. A
        // dialog procedure has to return TRUE itself for this value to be used.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, StoreShownPage(pSheet) ? FALSE : TRUE);
        return TRUE;
    }
    if (pHdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        const LRESULT n = SendDlgItemMessageW(hDlg, kTab, TCM_GETCURSEL, 0, 0);
        SetTabIndex(pSheet, n < 0 ? 0 : static_cast<INT>(n));
        // The page takes its current values while still hidden; the layout step then shows it and
        // sets its controls' states.
        if (HWND hPage = ShownPage(pSheet))
            SendMessageW(hPage, WM_QADJ_REFRESH, 0, 0);
        QAdj_UpdateParentLayout(nullptr, pSheet, FALSE);
    }
    return FALSE;
}

// The topic follows the shown page's window id, which is compared with the page ids. An unknown
// id, or no page at all, gives the matching page's topic.
INT HelpTopic(LPCPROPSHEETPAGEW pSheet) {
    HWND hPage = ShownPage(pSheet);
    const INT nPage = hPage ? static_cast<INT>(GetWindowLongPtrW(hPage, GWLP_ID)) : QADJ_PAGE_MATCHING;
    switch (nPage) {
    case QADJ_PAGE_BALANCE:
        return 6220;
    case QADJ_PAGE_OTHER:
        return 6260;
    case QADJ_PAGE_FIGURE:
        return 6290;
    case QADJ_PAGE_ICC:
        return 6330;
    default:
        return 6180;
    }
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
    LPCPROPSHEETPAGEW pSheet = Context(hDlg);
    if (!pSheet)
        return FALSE;
    const INT nId = LOWORD(wParam);
    const WORD wCode = HIWORD(wParam);
    switch (nId) {
    case IDOK:
        // Storing the shown page is enough, because a page is stored whenever its tab or group is
        // left. A wrong field keeps the dialog open.
        if (StoreShownPage(pSheet))
            EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        // Undoes the pages' stores as well as the choice of group, since those went straight into
        // the live settings. It is skipped if Init ended before making the copy.
        if (POEMDEV p = UiGetPrivDevmode(pSheet); p && s_pOpened)
            memcpy(p, s_pOpened.get(), sizeof(OEMDEV));
        EndDialog(hDlg, 2);
        return TRUE;
    case 9:
        // Help opens only when the clipping self-test reports that it did not take the click.
        if (!ClipTest_RunOnHelpWithPage(hDlg, UiGetPrinterHandle(pSheet), u"Color Adjust Dialog", kClipRows,
                                        static_cast<INT>(std::size(kClipRows)), ShownPage(pSheet),
                                        kClipPageRows, static_cast<INT>(std::size(kClipPageRows))))
            UiShowHelp(hDlg, HELP_CONTEXT, static_cast<ULONG_PTR>(HelpTopic(pSheet)));
        return TRUE;
    case kAll:
    case kEach:
        if (wCode == BN_CLICKED)
            ObjectChanged(hDlg, pSheet);
        return TRUE;
    case kObjects:
        if (wCode == LBN_SELCHANGE)
            ObjectChanged(hDlg, pSheet);
        return TRUE;
    case kDownload:
        // A result of 0 from the launch brings up a warning; the dialog stays open either way.
        if (wCode == BN_CLICKED && Quality_RunFetchDesk() == 0)
            UiMessageBoxMsg(hDlg, 8, 410, 0, MB_ICONWARNING, 0, 0);
        return TRUE;
    case kManage:
        // A result of 1 refreshes the ICM page so that it reloads its values. This is done even
        // while another tab is in front, and skipped where the sheet has no such page.
        if (wCode == BN_CLICKED && DlgBox_ManageProfile(hDlg, pSheet) == 1) {
            if (HWND hIcc = PageWindow(pSheet, QADJ_PAGE_ICC))
                SendMessageW(hIcc, WM_QADJ_REFRESH, 0, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Reaches the list through the parent window in the work area, so a caller needs nothing but the
// sheet. It returns the option's value, not the list index.
INT QAdj_SelectedObject(LPCPROPSHEETPAGEW pSheet) {
    HWND hParent = Parent(pSheet);
    HWND hList = hParent ? GetDlgItem(hParent, kObjects) : nullptr;
    const LRESULT i = hList ? SendMessageW(hList, LB_GETCURSEL, 0, 0) : LB_ERR;
    return i < 0 ? -1 : ItemValue(hList, i);
}

// Setting the buttons and the selection by message raises no BN_CLICKED or LBN_SELCHANGE, so this
// does not lead back into ObjectChanged.
void QAdj_SyncParentObject(HWND hParent, LPCPROPSHEETPAGEW pSheet) {
    const OEMDEV* p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    if (!hParent || !p)
        return;
    const BYTE nSettings = p->ColorAdjustMFP.nMatchSettings;
    // Any other stored value leaves both buttons as they are.
    if (nSettings == 0 || nSettings == 1) {
        CheckDlgButton(hParent, kAll, nSettings == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hParent, kEach, nSettings == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    HWND hList = GetDlgItem(hParent, kObjects);
    const LRESULT n = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    // The first row with the stored type is selected; if no row has it, the selection stays
    // unchanged.
    for (LRESULT i = 0; i < n; i++)
        if (ItemValue(hList, i) == p->ColorAdjustMFP.nMatchType) {
            SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

void QAdj_UpdateParentLayout(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bAfterDefault);

INT_PTR CALLBACK QAdj_ColorAdjustDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    UiComboDlgHook(hDlg, uMsg, wParam, lParam);
    LPCPROPSHEETPAGEW pSheet = uMsg == WM_INITDIALOG ? nullptr : Context(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        return Init(hDlg, lParam);
    case WM_COMMAND:
        return Command(hDlg, wParam);
    case WM_NOTIFY:
        return pSheet ? Notify(hDlg, pSheet, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case PSM_CHANGED:
        // A page stored a changed value; the dialog's end code tells the sheet.
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return Dlg_ShowHelp(uMsg, wParam, lParam, kHelp);
    case WM_DESTROY:
        // The parent gets WM_DESTROY before its children, so the page windows still exist here.
        // They are destroyed first and the fields cleared afterwards, because the loop reads the
        // handles from those fields; later calls through the sheet then find null instead of dead
        // windows.
        if (pSheet) {
            for (const QADJPAGE& row : QAdjPageTable)
                if (HWND h = PageWindow(pSheet, static_cast<INT>(row.nTemplateId)); h && IsWindow(h))
                    DestroyWindow(h);
            if (PSHEETWORK pWork = UiGetSheetWork(pSheet)) {
                SheetWork_Write<HWND>(pWork, SHEETWORK_QADJ_PARENT, nullptr);
                for (const QADJPAGE& row : QAdjPageTable)
                    SheetWork_Write<HWND>(pWork, PageField(static_cast<INT>(row.nTemplateId)), nullptr);
            }
        }
        // EndDialog destroys the dialog after the command handler returns, so Cancel has already
        // used the copy. There is a single static copy, which serves one open dialog at a time.
        s_pOpened.reset();
        return FALSE;
    default:
        return FALSE;
    }
}

// The sheet travels as the dialog's start parameter and reaches Init as lParam.
INT_PTR DlgBox_QAdjColorAdjust(HWND hOwner, LPCPROPSHEETPAGEW pSheet) {
    return MyDialogBox(GetDlgResInst(), hOwner, QADJ_DIALOG_ID, QAdj_ColorAdjustDlgProc,
                       reinterpret_cast<LPARAM>(pSheet));
}

// ---- The layout
// ---------------------------------------------------------------------------------------------

// The enable routines of the pages (qadjpages.cpp).
void QAdj_EnableMatchingPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableBalancePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableOtherPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableFigurePage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);
void QAdj_EnableIccPage(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault);

namespace {

// Passes the show state on to the page's enable routine. An id that is not named here goes to the
// ICM page, as in PageField.
void Enable(INT nPage, HWND hWnd, LPCPROPSHEETPAGEW pSheet, INT nShow, BOOL bAfterDefault) {
    switch (nPage) {
    case QADJ_PAGE_MATCHING:
        QAdj_EnableMatchingPage(hWnd, pSheet, nShow, bAfterDefault);
        return;
    case QADJ_PAGE_BALANCE:
        QAdj_EnableBalancePage(hWnd, pSheet, nShow, bAfterDefault);
        return;
    case QADJ_PAGE_OTHER:
        QAdj_EnableOtherPage(hWnd, pSheet, nShow, bAfterDefault);
        return;
    case QADJ_PAGE_FIGURE:
        QAdj_EnableFigurePage(hWnd, pSheet, nShow, bAfterDefault);
        return;
    default:
        QAdj_EnableIccPage(hWnd, pSheet, nShow, bAfterDefault);
        return;
    }
}

} // namespace

// Works from the settings and the stored tab index alone, so both must be up to date before the
// call. Without an open dialog or private settings it does nothing.
void QAdj_UpdateParentLayout(HWND hPage, LPCPROPSHEETPAGEW pSheet, BOOL bAfterDefault) {
    HWND hParent = Parent(pSheet);
    const OEMDEV* p = pSheet ? UiGetPrivDevmode(pSheet) : nullptr;
    if (!hParent || !p)
        return;
    const BYTE nSettings = p->ColorAdjustMFP.nMatchSettings;
    const BYTE nType = p->ColorAdjustMFP.nMatchType;
    // The list counts only when objects are adjusted one by one, and it stays disabled on
    // read-only settings even then.
    DlgEnableVisibleItem(hParent, kObjects, nSettings == 1 && UiCanModifyDocSettings(pSheet));
    const CMNDCFEATURE& f = GetCmnDcFeatures();
    const bool bIcc = f.fgColorAdjustIccProf != 0;
    // Both profile buttons are hidden without ICM profiles. With them, the model's own flags can
    // still hide either one, and the download button is enabled only if its program is installed.
    DlgShowItem(hParent, kManage, bIcc);
    DlgShowItem(hParent, kDownload, bIcc);
    if (bIcc) {
        EnableWindow(GetDlgItem(hParent, kDownload), IsInstalledFetchDesk());
        if (!f.fgColAdj_MngProf)
            DlgShowItem(hParent, kManage, FALSE);
        if (!f.fgColAdj_FDesk)
            DlgShowItem(hParent, kDownload, FALSE);
    }
    const bool bTabs = QAdj_IsTabLayout(bIcc, nSettings, nType, AdjustType()) != 0;
    // The two show states are opposites: the tabs with their page, or the frame. When the frame is
    // in use, nShow is SW_HIDE and hides the current tab's page too.
    const INT nShow = bTabs ? SW_SHOW : SW_HIDE;
    const INT nFrame = bTabs ? SW_HIDE : SW_SHOW;
    DlgShowItem(hParent, kTab, bTabs);
    const INT nCurrent = CurrentPage(pSheet, TabIndex(pSheet));
    // Every other page of the tabs is hidden; the current one follows the tabs.
    for (const QADJPAGE& row : QAdjPageTable) {
        const INT nPage = static_cast<INT>(row.nTemplateId);
        HWND hWnd = PageWindow(pSheet, nPage);
        // The current page and, without ICM profiles, the figure page are left out because they
        // get their own show state below.
        if (!hWnd || nPage == nCurrent || (nPage == QADJ_PAGE_FIGURE && !bIcc))
            continue;
        ShowWindow(hWnd, SW_HIDE);
    }
    if (HWND hWnd = PageWindow(pSheet, nCurrent)) {
        ShowWindow(hWnd, nShow);
        // bAfterDefault holds just for the page that asked for the update. A null hPage matches no
        // window, so Init and the group and tab changes pass FALSE here.
        Enable(nCurrent, hWnd, pSheet, nShow, bAfterDefault && hWnd == hPage);
    }
    DlgShowItem(hParent, kFrame, nFrame == SW_SHOW);
    // With ICM profiles the figure page is an ordinary tab and the steps above have dealt with it.
    if (!bIcc) {
        if (HWND hFigure = PageWindow(pSheet, QADJ_PAGE_FIGURE)) {
            ShowWindow(hFigure, nFrame);
            Enable(QADJ_PAGE_FIGURE, hFigure, pSheet, nFrame, bAfterDefault && hFigure == hPage);
        }
    }
    // A disabled window takes no mouse or keyboard input, so the frame cannot draw the focus away
    // from the figure page lying on it.
    EnableWindow(GetDlgItem(hParent, kFrame), FALSE);
}
