// The page view's frame and hook: the view control of each page id, the toggle between the paper (or
// quality) preview and the printer picture, the printer's web page, the subclassed view window whose scroll
// range stays empty, and the sunken frame around the pictures.
#include "viewframe.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string.h>

#include "../devmode/devmode.h"
#include "../framework/uidlgctl.h"
#include "../framework/uihelp.h"
#include "../framework/uisheetwork.h"
#include "../stamps/hfdevlist.h"
#include "../startup/uniglobals.h"
#include "viewpreview.h"

// The flag the pages pass while a sub-dialog is open (UiGetPreviewPaintFlags) is the one read here.
static_assert(UI_PAINT_SUBDLG_BACKUP == VIEW_PAINT_BACKUP);

namespace {

// The three lists share no id, so the order in which View_GetViewCtrlId tries them does not
// matter. A page id in none of them has no view control, so its page is not subclassed and its
// scroll bars are left alone.
constexpr INT kPaperPages[] = {100, 101, 104, 109, 110, 112, 113, 161, 171,
                               187, 190, 200, 201, 202, 203, 204, 206, 2288};
constexpr INT kPrinterViewPages[] = {102, 107, 156, 157, 207, 208};
constexpr INT kQualityViewPages[] = {105, 196, 205, 2531};

template <size_t N> bool In(const INT (&a)[N], INT n) {
    for (INT v : a)
        if (v == n)
            return true;
    return false;
}

// The index of the first record whose page (or view) window is the given one; -1 when none.
INT FindRecord(const SHEETWORK* pWork, HWND hWnd, bool bByView) {
    if (!pWork || !hWnd)
        return -1;
    // The count is cut to one below the table size, the highest that View_SubclassViewWindow lets
    // it reach, so a bad count cannot lead to a read past the table. A negative count simply ends
    // the loop at once.
    INT n = SheetWork_GetInt(pWork, SHEETWORK_VIEW_WNDCOUNT);
    if (n > static_cast<INT>(VIEWWND_RECORDS) - 1)
        n = VIEWWND_RECORDS - 1;
    for (INT i = 0; i < n; i++) {
        const VIEWWNDREC rec = SheetWork_GetViewWnd(pWork, i);
        if ((bByView ? rec.hView : rec.hPage) == hWnd)
            return i;
    }
    return -1;
}

// A host name of letters, digits, '.' and '-' (an IPv4 address is one too).
bool IsHostName(const CHAR* p, size_t n) {
    // The loop below would accept an empty name, so it is refused here.
    if (n == 0)
        return false;
    for (size_t i = 0; i < n; i++) {
        const CHAR c = p[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return false;
    }
    return true;
}

// An IPv6 literal: hex digits, ':' and '.' (an embedded IPv4 tail), with at least two ':'.
bool IsIpv6Literal(const CHAR* p, size_t n) {
    size_t nColons = 0;
    for (size_t i = 0; i < n; i++) {
        const CHAR c = p[i];
        if (c == ':')
            nColons++;
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.'))
            return false;
    }
    return nColons >= 2;
}

// The zeroed structure sets range, page and position to 0 in one call, and as SIF_DISABLENOSCROLL
// is not given, Windows hides a bar with nothing to scroll.
void SetScrollEmpty(HWND hView, INT nBar) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(hView, nBar, &si, TRUE);
}

// Answers a scroll message without the control's previous procedure. After View_ResetScrollBars
// the range is 0 to 0, so a line down goes 0, 10, then back to 0 at the clamp, and nothing is
// repainted.
LRESULT Scroll(HWND hWnd, INT nBar, WPARAM wParam) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(hWnd, nBar, &si);
    const INT nPage = static_cast<INT>(si.nPage);
    INT nPos = si.nPos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        nPos -= 10;
        break;
    case SB_LINEDOWN:
        nPos += 10;
        break;
    case SB_PAGEUP:
        nPos -= nPage;
        break;
    case SB_PAGEDOWN:
        nPos += nPage;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The message carries 16 bits of position; the cast through SHORT keeps the sign of a
        // negative one.
        nPos = static_cast<SHORT>(HIWORD(wParam));
        break;
    case SB_TOP:
        nPos = si.nMin;
        break;
    case SB_BOTTOM:
        nPos = si.nMax - nPage;
        break;
    default:
        break;
    }
    // The upper bound comes first and the lower bound last: with a page larger than the range,
    // nMax - nPage falls below nMin, and the position must then end at nMin.
    if (nPos > si.nMax - nPage)
        nPos = si.nMax - nPage;
    if (nPos < si.nMin)
        nPos = si.nMin;
    const INT nOld = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = nPos;
    SetScrollInfo(hWnd, nBar, &si, TRUE);
    // View_PaintPreview reads the new position back from the bars, so a repaint is all that is
    // needed to move the picture.
    if (nPos != nOld)
        InvalidateRect(hWnd, nullptr, FALSE);
    return 0;
}

void OpenWebPage(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = UiGetSheetWork(pSheet);
    if (!pWork || pWork->szPrinterHost[0] == 0)
        return;
    // The field may be filled to its last byte; copying one byte less into a zeroed buffer
    // guarantees the terminator.
    CHAR szHost[SHEETWORK_HOST_CHARS] = {};
    memcpy(szHost, pWork->szPrinterHost, SHEETWORK_HOST_CHARS - 1);
    WCHAR szUrl[SHEETWORK_HOST_CHARS + 16];
    if (View_MakePrinterUrl(szHost, szUrl, static_cast<INT>(sizeof(szUrl) / sizeof(szUrl[0]))))
        UiShellOpen(hPage, szUrl);
}

} // namespace

INT View_GetViewCtrlId(INT nPageId) {
    if (In(kPaperPages, nPageId))
        return VIEW_CTRL_PAPER;
    if (In(kPrinterViewPages, nPageId))
        return VIEW_CTRL_PRINTER;
    if (In(kQualityViewPages, nPageId))
        return VIEW_CTRL_QUALITY;
    return 0;
}

HWND View_GetViewWindow(INT nPageId, HWND hPage) {
    const INT nId = View_GetViewCtrlId(nPageId);
    // Id 0 means the page has no view, and must not be looked up as a control.
    return nId != 0 && hPage ? GetDlgItem(hPage, nId) : nullptr;
}

// View_PaintPreview ignores the toggle for these two pages and requests the printer picture with
// mode 0 instead of 1.
INT View_IsPrinterPage(INT nPageId) {
    return nPageId == 102 || nPageId == 107;
}

INT View_IsQualityPage(INT nPageId) {
    return nPageId == 105 || nPageId == 196 || nPageId == 2531;
}

INT View_MakePrinterUrl(LPCSTR pszHost, LPWSTR pszUrl, INT cchUrl) {
    if (!pszUrl || cchUrl <= 0)
        return 0;
    // Emptied before the first check of the host, so that each later failure leaves an empty URL
    // behind.
    pszUrl[0] = 0;
    if (!pszHost)
        return 0;
    const size_t n = strnlen(pszHost, SHEETWORK_HOST_CHARS - 1);
    const CHAR* pPercent = static_cast<const CHAR*>(memchr(pszHost, '%', n));
    const bool bColon = memchr(pszHost, ':', n) != nullptr;
    const size_t nHost = pPercent ? static_cast<size_t>(pPercent - pszHost) : n;
    // A colon anywhere selects the IPv6 rule, where a '%' may start a zone; without a colon a '%'
    // is refused. Both rules are lists of allowed characters, so '/', '@' or a space cannot enter
    // the URL.
    if (bColon ? !IsIpv6Literal(pszHost, nHost) : (pPercent != nullptr || !IsHostName(pszHost, n)))
        return 0;
    WCHAR szWide[SHEETWORK_HOST_CHARS] = {};
    // With an explicit source length the conversion writes no terminator; it is set below at the
    // returned length.
    const INT nWide = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszHost, static_cast<INT>(nHost), szWide,
                                          SHEETWORK_HOST_CHARS - 1);
    if (nWide <= 0)
        return 0;
    szWide[nWide] = 0;
    WCHAR szHost[SHEETWORK_HOST_CHARS + 2];
    // Brackets keep the colons of the address from being read as the start of a port number.
    if (bColon)
        wsprintfW(szHost, u"[%s]", szWide);
    else
        lstrcpyW(szHost, szWide);
    if (lstrlenW(szHost) + 9 > cchUrl)
        return 0;
    wsprintfW(pszUrl, u"http://%s/", szHost);
    return 1;
}

// Builds the URL exactly as OpenWebPage does and throws it away, so the button is enabled just
// when a click can open something. A missing sheet or work record disables it.
void View_EnableWebButton(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    WCHAR szUrl[SHEETWORK_HOST_CHARS + 16];
    BOOL bUsable = FALSE;
    if (pWork) {
        CHAR szHost[SHEETWORK_HOST_CHARS] = {};
        memcpy(szHost, pWork->szPrinterHost, SHEETWORK_HOST_CHARS - 1);
        bUsable = View_MakePrinterUrl(szHost, szUrl, static_cast<INT>(sizeof(szUrl) / sizeof(szUrl[0])));
    }
    DlgEnableVisibleItem(hPage, VIEW_CTRL_WEB, bUsable);
}

// The caption names the picture the next click brings, not the one shown: toggle 0 shows the
// preview and so reads "ViewPrinter". If the table has no matching entry, the caption stays as it
// is.
void View_SetToggleCaption(INT nPageId, HWND hPage, INT nToggle) {
    const char* pszKey = nToggle == 0                  ? "ViewPrinter"
                         : View_IsQualityPage(nPageId) ? "ViewQuality"
                                                       : "ViewPaper";
    const DLGDISPSTR* p = GetDispStrTable("Property_0", 0);
    for (; p && p->szKey[0] != 0; p++) {
        if (p->anCtrlId[0] == VIEW_CTRL_TOGGLE && strncmp(p->szKey, pszKey, sizeof(p->szKey)) == 0) {
            WCHAR szText[96];
            memcpy(szText, p->szText, sizeof(szText));
            szText[95] = 0;
            SetDlgItemTextW(hPage, VIEW_CTRL_TOGGLE, szText);
            return;
        }
    }
}

void View_SubclassViewWindow(INT nPageId, HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    if (!hPage || !pSheet)
        return;
    PSHEETWORK pWork = UiGetSheetWork(pSheet);
    HWND hView = View_GetViewWindow(nPageId, hPage);
    if (!pWork || !hView)
        return;
    const INT n = SheetWork_GetInt(pWork, SHEETWORK_VIEW_WNDCOUNT);
    // Tested before the procedure is replaced: without a record View_ViewWndProc could not find
    // the previous procedure, and the control would lose its own behaviour.
    if (n < 0 || n + 1 >= static_cast<INT>(VIEWWND_RECORDS))
        return;
    VIEWWNDREC rec = {};
    rec.hPage = hPage;
    rec.hView = hView;
    rec.pfnPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(View_ViewWndProc)));
    // The record is stored before the count is raised, so that FindRecord cannot meet an unfilled
    // record.
    SheetWork_SetViewWnd(pWork, n, rec);
    SheetWork_SetInt(pWork, SHEETWORK_VIEW_WNDCOUNT, n + 1);
}

// Works through the record made by View_SubclassViewWindow, so it does nothing for a page that was
// not subclassed. The view is also disabled, which keeps mouse and keyboard input from it.
void View_ResetScrollBars(HWND hPage, LPCPROPSHEETPAGEW pSheet) {
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    const INT i = FindRecord(pWork, hPage, false);
    if (i < 0)
        return;
    HWND hView = SheetWork_GetViewWnd(pWork, i).hView;
    SetScrollEmpty(hView, SB_HORZ);
    SetScrollEmpty(hView, SB_VERT);
    EnableWindow(hView, FALSE);
}

// Finds the sheet through the parent page and the previous procedure through the record of this
// window. Until the record is counted, messages go to DefWindowProcW.
LRESULT CALLBACK View_ViewWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const SHEETWORK* pWork = UiGetSheetWork(UiGetSheetContext(GetParent(hWnd)));
    const INT i = FindRecord(pWork, hWnd, true);
    const WNDPROC pfnPrevious = i >= 0 ? SheetWork_GetViewWnd(pWork, i).pfnPrevious : nullptr;
    if (!pfnPrevious)
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_HSCROLL)
        return Scroll(hWnd, SB_HORZ, wParam);
    if (uMsg == WM_VSCROLL)
        return Scroll(hWnd, SB_VERT, wParam);
    // The stored value may be a handle rather than a plain address, so it has to go through
    // CallWindowProcW.
    return CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
}

// The 4 wide pens are centred on the edges and cover 2 units on either side; View_PaintPreview
// insets the picture by the same 2. Dark top and left with light bottom and right give the sunken
// look.
void View_DrawFrame(HDC hdc, const RECT* prc) {
    if (!hdc || !prc)
        return;
    HPEN hShadow = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_BTNSHADOW));
    HPEN hLight = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_3DLIGHT));
    HGDIOBJ hOld = SelectObject(hdc, hShadow);
    MoveToEx(hdc, prc->right, prc->top, nullptr);
    LineTo(hdc, prc->left, prc->top);
    MoveToEx(hdc, prc->left, prc->top, nullptr);
    LineTo(hdc, prc->left, prc->bottom);
    SelectObject(hdc, hLight);
    MoveToEx(hdc, prc->left, prc->bottom, nullptr);
    LineTo(hdc, prc->right, prc->bottom);
    MoveToEx(hdc, prc->right, prc->bottom, nullptr);
    LineTo(hdc, prc->right, prc->top);
    // A pen still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(hdc, hOld);
    DeleteObject(hShadow);
    DeleteObject(hLight);
}

ViewMemoryDc::ViewMemoryDc(HDC hdcTarget, INT cx, INT cy) {
    hdc_ = hdcTarget ? CreateCompatibleDC(hdcTarget) : nullptr;
    // Made from the target, not from hdc_: a fresh memory DC holds a monochrome bitmap, and a
    // bitmap compatible with it would have no colours.
    hBitmap_ = hdc_ && cx > 0 && cy > 0 ? CreateCompatibleBitmap(hdcTarget, cx, cy) : nullptr;
    if (hBitmap_)
        hOld_ = SelectObject(hdc_, hBitmap_);
}

// The bitmap has to leave the DC before it is deleted. When only the DC could be made, just that
// is freed.
ViewMemoryDc::~ViewMemoryDc() {
    if (hBitmap_) {
        SelectObject(hdc_, hOld_);
        DeleteObject(hBitmap_);
    }
    if (hdc_)
        DeleteDC(hdc_);
}

void View_PaintPreview(INT nPageId, HWND hPage, HDC hdc, const RECT* prcItem, LPCPROPSHEETPAGEW pSheet,
                       DWORD dwFlags) {
    if (!hdc || !prcItem)
        return;
    const bool bPrinterPage = View_IsPrinterPage(nPageId);
    const BOOL bBackup = dwFlags == VIEW_PAINT_BACKUP;
    const SHEETWORK* pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
    if (!bPrinterPage && SheetWork_GetInt(pWork, SHEETWORK_VIEW_TOGGLE) == 0) {
        if (View_IsQualityPage(nPageId))
            View_DrawQualityPreview(hdc, prcItem, pSheet, bBackup);
        else
            View_DrawPaperPreview(hdc, prcItem, pSheet, bBackup);
        return;
    }
    // Without the drawing function the item stays unpainted, frame included.
    const auto pfnDraw = reinterpret_cast<PFN_DrawPrinterView>(GetDDProc(DDPROC_DrawPrinterView));
    if (!pfnDraw)
        return;
    PRNVIEWINFO info;
    memset(&info, 0, sizeof(info));
    HWND hView = View_GetViewWindow(nPageId, hPage);
    if (hView) {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_POS;
        const INT nHorz = GetScrollInfo(hView, SB_HORZ, &si) ? si.nPos : 0;
        si.nPos = 0;
        const INT nVert = GetScrollInfo(hView, SB_VERT, &si) ? si.nPos : 0;
        // Moving the origin back by the scroll position shifts the picture; it is reset before
        // View_DrawFrame, so the frame stays in place.
        SetViewportOrgEx(hdc, -nHorz, -nVert, nullptr);
    }
    const RECT rcDraw = {prcItem->left + 2, prcItem->top + 2, prcItem->right - 2, prcItem->bottom - 2};
    View_BuildPrinterViewRequest(bPrinterPage ? 0 : 1, pSheet, &info);
    pfnDraw(hdc, &rcDraw, &info);
    if (hView)
        SetViewportOrgEx(hdc, 0, 0, nullptr);
    View_DrawFrame(hdc, prcItem);
}

void View_PageHook(INT nPageId, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        const auto pSheet = reinterpret_cast<LPCPROPSHEETPAGEW>(lParam);
        View_SubclassViewWindow(nPageId, hPage, pSheet);
        // Must follow the subclassing, which creates the record this call looks up.
        View_ResetScrollBars(hPage, pSheet);
        PSHEETWORK pWork = pSheet ? UiGetSheetWork(pSheet) : nullptr;
        // The flag lives in the work record of the sheet, so the host is looked up once and not
        // again by each page that opens. It is set whatever the lookup found.
        if (pWork && SheetWork_GetInt(pWork, SHEETWORK_VIEW_HOSTLOOKED) == 0) {
            GetPrinterHostCtx(hPage, pSheet);
            SheetWork_SetInt(pWork, SHEETWORK_VIEW_HOSTLOOKED, 1);
        }
        const CMNDCDATA* pCmnDc = GetCmnDcData();
        if (pCmnDc && pCmnDc->Feature.fgHeaderFooterNumber_HeaderFooter)
            Hf_LoadDeviceList(hPage, pSheet);
        break;
    }
    case WM_COMMAND: {
        // A click on a button has notification code 0; other notifications are ignored.
        if (HIWORD(wParam) != 0)
            break;
        LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
        if (LOWORD(wParam) == VIEW_CTRL_TOGGLE) {
            PSHEETWORK pWork = UiGetSheetWork(pSheet);
            if (!pWork)
                break;
            // The toggle also belongs to the sheet, so a flip here applies to the other pages,
            // which refresh their caption when they become active.
            const INT nToggle = SheetWork_GetInt(pWork, SHEETWORK_VIEW_TOGGLE) ^ 1;
            SheetWork_SetInt(pWork, SHEETWORK_VIEW_TOGGLE, nToggle);
            View_ResetScrollBars(hPage, pSheet);
            View_SetToggleCaption(nPageId, hPage, nToggle);
            DlgInvalidate(hPage);
        } else if (LOWORD(wParam) == VIEW_CTRL_WEB) {
            OpenWebPage(hPage, pSheet);
        }
        break;
    }
    case WM_NOTIFY: {
        const auto pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr && pHdr->code == static_cast<UINT>(PSN_SETACTIVE)) {
            LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hPage);
            View_ResetScrollBars(hPage, pSheet);
            View_SetToggleCaption(nPageId, hPage,
                                  SheetWork_GetInt(UiGetSheetWork(pSheet), SHEETWORK_VIEW_TOGGLE));
        }
        break;
    }
    default:
        break;
    }
}
