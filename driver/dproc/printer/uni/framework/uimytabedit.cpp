// UI framework: the My Tab edit dialog and the icon push buttons.
#include <windows.h>

#include <commctrl.h>

#include <string.h>
#include <wchar.h>

#include "uidlgctl.h"
#include "uiformat.h"
#include "uihelp.h"
#include "uimytabchild.h"
#include "uimytabedit.h"
#include "uimytabgroups.h"
#include "uimytabload.h"
#include "uimytabpage.h"
#include "uimytabstore.h"
#include "uisheet.h"
#include "uisheetwork.h"
#include "uiunits.h"

namespace {

// Runs the dialog in which the user arranges control groups into a left and a right column, and
// draws its icon push buttons. WM_INITDIALOG moves the lists into two subclassed boxes and fills
// them from the sheet's MYTABSTATE: the group table feeds the page tabs and the available list,
// the layout feeds the two columns. Each list entry carries its group id as item data, and the
// button commands move entries between lists through MyTabEdit_MoveItem. The layout buffer stays
// untouched until IDOK, when MyTabEdit_StoreLayout rebuilds it from the columns and saves it.
// Captions come from the display-string tables of the pages listed here, searched in this order.
const INT kPageIds[7] = {100, 101, 109, 105, 112, 190, 187};

// A row holds at most 17 ids, and a zero ends the list early, so a full row needs no terminator.
bool RowHasId(const DLGDISPSTR* pRow, INT nId) {
    for (INT i = 0; i < 17 && pRow->anCtrlId[i] != 0; i++)
        if (pRow->anCtrlId[i] == nId)
            return true;
    return false;
}

// UiStripAmpersand counts the terminator, so a result of 1 means the text was nothing but '&'
// characters and 0 means it was empty. The text has to fit 96 characters with its terminator,
// since the helper takes no size.
bool HasVisibleText(const DLGDISPSTR* pRow) {
    WCHAR sz[96];
    return UiStripAmpersand(pRow->szText, sz) > 1;
}

// The row of a page's table for a group id whose text is not empty without '&'.
const DLGDISPSTR* FindCaptionRow(INT nPageId, INT nId) {
    const DLGDISPSTR* pTable = GetDispStrTableById(nPageId);
    // A row whose first id is zero ends the table; a page without a table gives null at once.
    for (const DLGDISPSTR* p = pTable; p != nullptr && p->anCtrlId[0] != 0; p++)
        if (RowHasId(p, nId) && HasVisibleText(p))
            return p;
    return nullptr;
}

LRESULT ListCount(HWND hList) {
    return SendMessageW(hList, LB_GETCOUNT, 0, 0);
}

INT AppendEntry(HWND hList, LPCWSTR pszText, INT nGroupId) {
    LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
    // LB_ADDSTRING returns a negative value on failure. Otherwise the returned index is the one to
    // tag, since a sorted list may not place the entry last.
    if (n >= 0)
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(n), nGroupId);
    return static_cast<INT>(n);
}

bool ListHoldsGroup(HWND hList, INT nGroupId) {
    const LRESULT n = ListCount(hList);
    for (LRESULT i = 0; i < n; i++)
        if (static_cast<INT>(SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == nGroupId)
            return true;
    return false;
}

// The start index -1 makes the search cover the whole list. The comparison ignores case.
bool ListHoldsText(HWND hList, LPCWSTR pszText) {
    return SendMessageW(hList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(pszText)) != LB_ERR;
}

PMYTABSTATE StateOf(HWND hDlg) {
    return SheetWork_GetMyTabState(UiGetSheetWork(UiGetSheetContext(hDlg)));
}

// The containers 851 and 852 pass their children's notices and drawing to the dialog; the column labels
// have a transparent background.
LRESULT CALLBACK ContainerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    WNDPROC pfnPrev = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (uMsg) {
    case WM_CTLCOLORSTATIC: {
        const INT nId = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (nId == 823 || nId == 825) {
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        break;
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_NOTIFY:
        // Controls moved into a box send their notices to the box, not to the dialog. Forwarding
        // them, and handing the dialog's result back, keeps the handling in MyTabEditDlgProc
        // working after the move.
        return SendMessageW(GetParent(hWnd), uMsg, wParam, lParam);
    default:
        break;
    }
    // The previous procedure is in the window's user data, put there by Subclass. It is zero for
    // the moment between the two calls there, which the default procedure covers.
    return pfnPrev ? CallWindowProcW(pfnPrev, hWnd, uMsg, wParam, lParam)
                   : DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Call this once per window: a second call would store ContainerProc as its own predecessor, and
// each unhandled message would then recurse without end. The window's user data must not be used
// for anything else.
void Subclass(HWND hWnd) {
    if (hWnd == nullptr)
        return;
    LONG_PTR prev = SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ContainerProc));
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, prev);
}

void Unsubclass(HWND hWnd) {
    if (hWnd == nullptr)
        return;
    LONG_PTR prev = GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (prev != 0)
        SetWindowLongPtrW(hWnd, GWLP_WNDPROC, prev);
}

// Zero doubles as the answer "not an icon button", which the draw and notify handlers test before
// they paint.
INT IconOfButton(INT nId) {
    switch (nId) {
    case 827:
    case 828:
    case 831:
        return 922;
    case 830:
        return 921;
    case 838:
        return 923;
    default:
        return 0;
    }
}

// The UI-state bit that hides keyboard accelerators.
constexpr LRESULT kUiStateHideAccel = 0x2;

// DT_HIDEPREFIX still consumes the '&' but omits the underline, so the button text follows the
// window's current keyboard-cue state.
UINT PrefixFlag(HWND hWnd) {
    const LRESULT state = SendMessageW(hWnd, WM_QUERYUISTATE, 0, 0);
    return (state & kUiStateHideAccel) ? DT_HIDEPREFIX : 0;
}

void DrawAvailableItem(HWND hDlg, const DRAWITEMSTRUCT* pItem) {
    // A focus change ends here, before the background fill and the text drawing below.
    if (pItem->itemAction & ODA_FOCUS) {
        DlgDrawItemFocus(pItem, 0);
        return;
    }
    // Windows passes -1 as the item when the list is empty, and there is then no text to fetch.
    if (pItem->itemID == static_cast<UINT>(-1))
        return;
    DlgFillItemBackground(pItem, 0);
    COLORREF cr = GetSysColor(COLOR_WINDOWTEXT);
    if (pItem->itemState & ODS_SELECTED)
        cr = GetSysColor(COLOR_HIGHLIGHTTEXT);
    else if (pItem->itemState & ODS_DISABLED)
        cr = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(pItem->hDC, cr);
    SetBkMode(pItem->hDC, TRANSPARENT);
    WCHAR szText[MYTAB_CAPTION_CHARS] = {};
    const LRESULT cch = SendMessageW(pItem->hwndItem, LB_GETTEXTLEN, pItem->itemID, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first; a caption that is too long
    // leaves szText empty.
    if (cch >= 0 && cch < MYTAB_CAPTION_CHARS)
        SendMessageW(pItem->hwndItem, LB_GETTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
    // Half the horizontal base unit serves as the margin. With a base unit of 8 it is 4, so the
    // icon starts 4 pixels from the left edge and the text at 2 * 4 + 16 = 24.
    const INT b = LOWORD(GetDialogBaseUnits()) / 2;
    INT nIcon = 0;
    // The marker icon shows which column already holds the entry. The match is by caption, not by
    // group id, so captions here and in the columns must be composed the same way; the left column
    // is tested first.
    if (ListHoldsText(MyTabEdit_GetList(hDlg, MYTAB_EDIT_LEFT), szText))
        nIcon = 925;
    else if (ListHoldsText(MyTabEdit_GetList(hDlg, MYTAB_EDIT_RIGHT), szText))
        nIcon = 926;
    const RECT& rc = pItem->rcItem;
    if (nIcon != 0) {
        HICON hIcon = static_cast<HICON>(LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(nIcon), IMAGE_ICON, 0,
                                                    0, LR_DEFAULTCOLOR | LR_SHARED));
        // For a row 13 pixels high the offset is (13 - 16) / 2 + 2 = -1 + 2 = 1 below the row's
        // top. The icon is loaded with LR_SHARED and must not be destroyed.
        if (hIcon != nullptr)
            DrawIconEx(pItem->hDC, rc.left + b, rc.top + (rc.bottom - rc.top - 16) / 2 + 2, hIcon, 0, 0, 0,
                       nullptr, DI_NORMAL);
    }
    RECT rcText = rc;
    rcText.left = rc.left + 2 * b + 16;
    DrawTextW(pItem->hDC, szText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The n-th page (0 first) of the available group table, as the position after its page id; -1 past the end.
INT NthPage(const INT* pTable, INT n) {
    // The scan alternates between expecting a page id and skipping that page's groups up to
    // MYTAB_PAGE_END. For {100, 5, MYTAB_GROUP_END, MYTAB_PAGE_END, 101, ...} and n = 1, the id
    // 101 is at index 4 and the result is 5. Callers read the page id back at the result minus 1.
    bool bPageId = true;
    INT nPage = -1;
    for (INT i = 0; i < static_cast<INT>(MYTAB_GROUP_TABLE_ROOM); i++) {
        const INT v = pTable[i];
        if (bPageId) {
            // A zero or negative value where a page id is due ends the table.
            if (v <= 0)
                return -1;
            bPageId = false;
            if (++nPage == n)
                return i + 1;
        } else if (v == MYTAB_PAGE_END) {
            bPageId = true;
        }
    }
    return -1;
}

} // namespace

// Loads the default arrangement into a temporary record and shows it in the columns. The sheet's
// own layout changes only if the user then confirms with IDOK.
void MyTabEdit_RestoreDefault(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    // GPTR zeroes the record, which matters because MyTabBuildGroupTable does nothing for a record
    // that already has a group table.
    PMYTABSTATE pTemp = static_cast<PMYTABSTATE>(GlobalAlloc(GPTR, sizeof(MYTABSTATE)));
    if (pTemp == nullptr)
        return;
    if (MyTabBuildGroupTable(pSheet, pTemp)) {
        MyTabReadDescLayout(pSheet, pTemp);
        MyTabEdit_FillLists(hDlg, pTemp, FALSE);
    }
    // This frees the buffers hanging off the record, so it has to run before GlobalFree, and it
    // runs on the failure path as well.
    MyTabFreeBuild(pTemp);
    GlobalFree(pTemp);
}

// Copies the text without its '&' characters and returns the length including the terminator:
// "&Paper" gives "Paper" and 6. A doubled "&&" vanishes entirely. For null or empty text it
// returns 0 and leaves pszDest unwritten, so callers must check the result or clear the buffer
// beforehand. The destination must have room for the whole source.
INT UiStripAmpersand(LPCWSTR pszSource, LPWSTR pszDest) {
    if (pszSource == nullptr || pszSource[0] == 0 || pszDest == nullptr)
        return 0;
    INT n = 0;
    for (const WCHAR* p = pszSource; *p != 0; p++)
        if (*p != '&')
            pszDest[n++] = *p;
    pszDest[n] = 0;
    return n + 1;
}

void UiReparentKeepPos(HWND hCtrl, HWND hNewParent) {
    if (hCtrl == nullptr || hNewParent == nullptr)
        return;
    RECT rc = {};
    GetWindowRect(hCtrl, &rc);
    SetParent(hCtrl, hNewParent);
    // The rectangle was taken in screen coordinates before the move; mapping it to the new
    // parent's client area keeps the control at the same place on screen.
    MapWindowPoints(nullptr, hNewParent, reinterpret_cast<LPPOINT>(&rc), 2);
    SetWindowPos(hCtrl, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

// Takes screen coordinates. The right and bottom edges count as inside, unlike with PtInRect.
BOOL UiPtInWindow(HWND hWnd, INT x, INT y) {
    RECT rc = {};
    if (hWnd == nullptr || !GetWindowRect(hWnd, &rc))
        return FALSE;
    return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
}

void MyTabComposeCaption(const DLGDISPSTR* pRow, LPWSTR pszOut, INT cchOut) {
    if (pszOut == nullptr || cchOut <= 0)
        return;
    pszOut[0] = 0;
    if (pRow == nullptr)
        return;
    WCHAR szFirst[96], szSecond[96], szThird[96];
    if (!UiStripAmpersand(pRow->szText, szFirst))
        return;
    const INT nId = pRow->anCtrlId[0];
    // Compares only the first id of the row, so a group listed further along in a row gets the
    // plain text.
    if (nId == 1178) {
        UiFormatTwoNumbers(pszOut, cchOut, szFirst, UiGetZoomMin(), UiGetZoomMax());
        return;
    }
    // Looking one row ahead stays inside the table, because a row with a nonzero first id is
    // followed at least by the terminating row. If the second text is empty, the code falls
    // through to the plain caption.
    if (nId == 2113 && pRow[1].anCtrlId[0] == 2114 && UiStripAmpersand(pRow[1].szText, szSecond)) {
        UiFormatTwoTexts(pszOut, cchOut, TEXT("%s, %s"), szFirst, szSecond);
        return;
    }
    // The third row is read only once the second is known to be 2113 and hence not the terminator;
    // this order of tests keeps the access inside the table. Texts "A", "B" and "C" first give "B,
    // C" and then "A, B, C".
    if (nId == 2338 && pRow[1].anCtrlId[0] == 2113 && pRow[2].anCtrlId[0] == 2114 &&
        UiStripAmpersand(pRow[1].szText, szSecond) && UiStripAmpersand(pRow[2].szText, szThird)) {
        WCHAR szPair[MYTAB_CAPTION_CHARS];
        UiFormatTwoTexts(szPair, MYTAB_CAPTION_CHARS, TEXT("%s, %s"), szSecond, szThird);
        UiFormatTwoTexts(pszOut, cchOut, TEXT("%s, %s"), szFirst, szPair);
        return;
    }
    // lstrcpynW cuts the text to cchOut - 1 characters and terminates it.
    lstrcpynW(pszOut, szFirst, cchOut);
}

INT MyTabFindCaption(INT nGroupId, LPWSTR pszOut, INT cchOut) {
    if (pszOut == nullptr || cchOut <= 0)
        return 0;
    pszOut[0] = 0;
    // A group id may be listed on several pages; the first page in kPageIds order with visible
    // text decides, even if composing its caption yields nothing.
    for (INT nPage : kPageIds) {
        const DLGDISPSTR* pRow = FindCaptionRow(nPage, nGroupId);
        if (pRow != nullptr) {
            MyTabComposeCaption(pRow, pszOut, cchOut);
            return pszOut[0] != 0;
        }
    }
    return 0;
}

// GetDlgItem finds direct children only. The lists start out as children of the dialog and later
// sit in a box, so both places are tried and callers work before and after the move.
HWND MyTabEdit_GetList(HWND hDlg, INT nId) {
    HWND h = GetDlgItem(hDlg, nId);
    if (h != nullptr)
        return h;
    return GetDlgItem(
        GetDlgItem(hDlg, nId == MYTAB_EDIT_AVAILABLE ? MYTAB_EDIT_AVAIL_BOX : MYTAB_EDIT_COLUMN_BOX), nId);
}

void MyTabEdit_FillAvailable(HWND hDlg) {
    HWND hList = MyTabEdit_GetList(hDlg, MYTAB_EDIT_AVAILABLE);
    PMYTABSTATE pState = StateOf(hDlg);
    if (hList == nullptr)
        return;
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    if (pState == nullptr || pState->pGroupTable == nullptr)
        return;
    const INT* pTable = static_cast<const INT*>(pState->pGroupTable);
    const LRESULT nTab = SendMessageW(GetDlgItem(hDlg, MYTAB_EDIT_PAGETABS), TCM_GETCURSEL, 0, 0);
    if (nTab < 0)
        return;
    // The tabs are the pages with a caption, in table order: find the n-th such page.
    INT nSeen = -1;
    for (INT nPage = 0;; nPage++) {
        const INT nStart = NthPage(pTable, nPage);
        if (nStart < 0)
            return;
        // A page's own caption is in the row that lists the page id itself. Pages without one have
        // no tab, so this skip must match the one in MyTabEdit_FillLists or the tab index would
        // select the wrong page.
        if (FindCaptionRow(pTable[nStart - 1], pTable[nStart - 1]) == nullptr)
            continue;
        if (++nSeen != nTab)
            continue;
        // Only the first id of each group stands for it in the list. A page body {10, 11,
        // MYTAB_GROUP_END, 20, MYTAB_GROUP_END, MYTAB_PAGE_END} yields the entries 10 and 20,
        // provided both have captions.
        bool bFirst = true;
        for (INT i = nStart; i < static_cast<INT>(MYTAB_GROUP_TABLE_ROOM) && pTable[i] != MYTAB_PAGE_END;
             i++) {
            if (pTable[i] == MYTAB_GROUP_END) {
                bFirst = true;
                continue;
            }
            if (!bFirst)
                continue;
            bFirst = false;
            WCHAR sz[MYTAB_CAPTION_CHARS];
            if (MyTabFindCaption(pTable[i], sz, MYTAB_CAPTION_CHARS))
                AppendEntry(hList, sz, pTable[i]);
        }
        return;
    }
}

// Fills both columns from the layout in pState, which may be the temporary record of
// MyTabEdit_RestoreDefault. With bInit it also creates the tabs, so it must be set once per
// dialog; a second time would insert them again.
void MyTabEdit_FillLists(HWND hDlg, const MYTABSTATE* pState, BOOL bInit) {
    if (pState == nullptr || pState->pLayout == nullptr)
        return;
    if (bInit) {
        HWND hTab = GetDlgItem(hDlg, MYTAB_EDIT_MYTABTAB);
        HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 1, 0);
        HICON hIcon = static_cast<HICON>(
            LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(920), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        INT nImage = -1;
        // On success the tab control uses the image list without owning it, and WM_DESTROY frees
        // it. If the icon cannot be added, the list is destroyed here and the tab gets text only.
        if (hImages != nullptr && hIcon != nullptr && ImageList_AddIcon(hImages, hIcon) >= 0) {
            SendMessageW(hTab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(hImages));
            nImage = 0;
        } else if (hImages != nullptr) {
            ImageList_Destroy(hImages);
        }
        // ImageList_AddIcon copies the image, and this icon was loaded without LR_SHARED, so it is
        // released here.
        if (hIcon != nullptr)
            DestroyIcon(hIcon);
        const DLGDISPSTR* pMt = GetDispStrTable("Property_MT1", 0);
        LPCWSTR pszCaption = pMt ? GetDispStrText(pMt, "Prop_MyTab1") : nullptr;
        // Cleared beforehand because UiStripAmpersand writes nothing when the caption is null or
        // empty.
        WCHAR szCaption[96] = {};
        UiStripAmpersand(pszCaption, szCaption);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | (nImage >= 0 ? TCIF_IMAGE : 0);
        item.pszText = szCaption;
        item.iImage = nImage;
        SendMessageW(hTab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    HWND hLeft = MyTabEdit_GetList(hDlg, MYTAB_EDIT_LEFT);
    HWND hRight = MyTabEdit_GetList(hDlg, MYTAB_EDIT_RIGHT);
    SendMessageW(hLeft, LB_RESETCONTENT, 0, 0);
    SendMessageW(hRight, LB_RESETCONTENT, 0, 0);
    const INT* pLayout = static_cast<const INT*>(pState->pLayout);
    const INT nRoom = MyTabLayoutRoom(pState);
    const INT nLength = MyTabLayoutLength(pLayout, nRoom);
    // Entries before the separator go left and those after it right: {10, 20,
    // MYTAB_LAYOUT_SEPARATOR, 30} puts 10 and 20 in the left column and 30 in the right.
    bool bLeft = true;
    for (INT i = 0; i < nLength; i++) {
        if (pLayout[i] == MYTAB_LAYOUT_SEPARATOR) {
            bLeft = false;
            continue;
        }
        WCHAR sz[MYTAB_CAPTION_CHARS];
        // An id without a caption gets no entry, and since MyTabEdit_StoreLayout reads the
        // columns, a later IDOK does not write it back.
        if (pLayout[i] > 0 && MyTabFindCaption(pLayout[i], sz, MYTAB_CAPTION_CHARS))
            AppendEntry(bLeft ? hLeft : hRight, sz, pLayout[i]);
    }
    // The icons in the available list depend on what the columns hold, so it is repainted after
    // each change to them.
    InvalidateRect(MyTabEdit_GetList(hDlg, MYTAB_EDIT_AVAILABLE), nullptr, TRUE);
    if (bInit && pState->pGroupTable != nullptr) {
        HWND hTabs = GetDlgItem(hDlg, MYTAB_EDIT_PAGETABS);
        const INT* pTable = static_cast<const INT*>(pState->pGroupTable);
        INT nTab = 0;
        for (INT nPage = 0;; nPage++) {
            const INT nStart = NthPage(pTable, nPage);
            if (nStart < 0)
                break;
            const DLGDISPSTR* pRow = FindCaptionRow(pTable[nStart - 1], pTable[nStart - 1]);
            if (pRow == nullptr)
                continue;
            WCHAR sz[96];
            UiStripAmpersand(pRow->szText, sz);
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = sz;
            SendMessageW(hTabs, TCM_INSERTITEMW, static_cast<WPARAM>(nTab++),
                         reinterpret_cast<LPARAM>(&item));
        }
        // Setting the tab by message raises no TCN_SELCHANGE, so the list is filled by a direct
        // call.
        SendMessageW(hTabs, TCM_SETCURSEL, 0, 0);
        MyTabEdit_FillAvailable(hDlg);
    }
}

// Moves the selected entry and returns 1, or 0 when nothing was moved. nDelta counts only when
// source and destination are the same list. Without a selection the call does nothing, which lets
// callers try both columns in turn.
INT MyTabEdit_MoveItem(HWND hDlg, INT nSourceId, INT nDestId, INT nDelta) {
    HWND hSource = MyTabEdit_GetList(hDlg, nSourceId);
    HWND hDest = MyTabEdit_GetList(hDlg, nDestId);
    if (hSource == nullptr || hDest == nullptr)
        return 0;
    const LRESULT nSel = SendMessageW(hSource, LB_GETCURSEL, 0, 0);
    if (nSel < 0)
        return 0;
    const LRESULT nCount = ListCount(hSource);
    // With three entries and the last one selected, a delta of 1 gives 3 > 2 and the entry stays
    // put.
    if (nSourceId == nDestId && (nSel + nDelta < 0 || nSel + nDelta > nCount - 1))
        return 0;
    WCHAR szText[MYTAB_CAPTION_CHARS] = {};
    const LRESULT cch = SendMessageW(hSource, LB_GETTEXTLEN, static_cast<WPARAM>(nSel), 0);
    if (cch < 0 || cch >= MYTAB_CAPTION_CHARS ||
        SendMessageW(hSource, LB_GETTEXT, static_cast<WPARAM>(nSel), reinterpret_cast<LPARAM>(szText)) < 0)
        return 0;
    const INT nGroupId =
        static_cast<INT>(SendMessageW(hSource, LB_GETITEMDATA, static_cast<WPARAM>(nSel), 0));
    // The available list keeps its entries when they are added to a column. The selection moves on
    // to the next entry instead, even if this one is then refused because a column already holds
    // its group.
    if (nSourceId == MYTAB_EDIT_AVAILABLE) {
        if (nSel + 1 < nCount)
            SendMessageW(hSource, LB_SETCURSEL, static_cast<WPARAM>(nSel + 1), 0);
        if (nGroupId <= 0 || ListHoldsGroup(MyTabEdit_GetList(hDlg, MYTAB_EDIT_LEFT), nGroupId) ||
            ListHoldsGroup(MyTabEdit_GetList(hDlg, MYTAB_EDIT_RIGHT), nGroupId))
            return 0;
    } else {
        // Deleting before inserting makes the target index right for the shortened list: moving B
        // down in A, B, C leaves A, C, and inserting at 1 + 1 = 2 gives A, C, B.
        SendMessageW(hSource, LB_DELETESTRING, static_cast<WPARAM>(nSel), 0);
    }
    // Moving to the available list is plain removal, since the entry is still listed there. The
    // selection stays at the same index, or goes to the new last entry.
    if (nDestId == MYTAB_EDIT_AVAILABLE) {
        const LRESULT nLeft = ListCount(hSource);
        if (nLeft > 0)
            SendMessageW(hSource, LB_SETCURSEL, static_cast<WPARAM>(nSel < nLeft ? nSel : nLeft - 1), 0);
    } else {
        const LRESULT nAt = nSourceId == nDestId ? nSel + nDelta : ListCount(hDest);
        const LRESULT n =
            SendMessageW(hDest, LB_INSERTSTRING, static_cast<WPARAM>(nAt), reinterpret_cast<LPARAM>(szText));
        if (n >= 0) {
            SendMessageW(hDest, LB_SETITEMDATA, static_cast<WPARAM>(n), nGroupId);
            SendMessageW(hDest, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        }
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notice is sent by hand; its handler then
        // clears the selection in the other column.
        if (nSourceId != nDestId)
            SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nDestId, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hDest));
    }
    InvalidateRect(MyTabEdit_GetList(hDlg, MYTAB_EDIT_AVAILABLE), nullptr, TRUE);
    return 1;
}

void MyTabEdit_StoreLayout(HWND hDlg) {
    LPCPROPSHEETPAGEW pSheet = UiGetSheetContext(hDlg);
    PMYTABSTATE pState = StateOf(hDlg);
    if (pState == nullptr || pState->pLayout == nullptr)
        return;
    const INT nRoom = MyTabLayoutRoom(pState);
    if (nRoom < 2)
        return;
    INT* pLayout = static_cast<INT*>(pState->pLayout);
    INT n = 0;
    for (INT nList : {MYTAB_EDIT_LEFT, MYTAB_EDIT_RIGHT}) {
        HWND hList = MyTabEdit_GetList(hDlg, nList);
        const LRESULT nCount = ListCount(hList);
        // Two slots stay reserved for the separator and the end mark. With room for 10 and a long
        // left column, ids fill 0 to 7, the separator takes 8 and the end mark 9; further entries
        // are dropped.
        for (LRESULT i = 0; i < nCount && n < nRoom - 2; i++)
            pLayout[n++] = static_cast<INT>(SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (nList == MYTAB_EDIT_LEFT)
            pLayout[n++] = MYTAB_LAYOUT_SEPARATOR;
    }
    pLayout[n] = MYTAB_LAYOUT_END;
    MyTabSaveLayout(pSheet);
}

INT_PTR CALLBACK MyTabEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        MyTabRelabelDialog(hDlg, MYTAB_EDIT_DIALOG, "Dlg_MyTab_Setting");
        // Turned into ordinary push buttons, these controls are painted through NM_CUSTOMDRAW in
        // WM_NOTIFY; left owner-drawn, they are painted through WM_DRAWITEM.
        if (UiGetOsVersionClass() > 1) {
            for (INT nId : {827, 828, 830, 831, 838}) {
                HWND h = GetDlgItem(hDlg, nId);
                LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
                if ((style & BS_TYPEMASK) == BS_OWNERDRAW)
                    SetWindowLongPtrW(h, GWL_STYLE, style & ~static_cast<LONG_PTR>(BS_TYPEMASK));
            }
        }
        HWND hAvailBox = GetDlgItem(hDlg, MYTAB_EDIT_AVAIL_BOX);
        HWND hColumnBox = GetDlgItem(hDlg, MYTAB_EDIT_COLUMN_BOX);
        // The boxes are subclassed before any control moves in, so notices sent while the lists
        // are filled already reach the dialog.
        Subclass(hAvailBox);
        Subclass(hColumnBox);
        UiReparentKeepPos(GetDlgItem(hDlg, MYTAB_EDIT_AVAILABLE), hAvailBox);
        for (INT nId : {826, 825, 824, 823})
            UiReparentKeepPos(GetDlgItem(hDlg, nId), hColumnBox);
        MyTabEdit_FillLists(hDlg, StateOf(hDlg), TRUE);
        for (INT nId : {845, 846})
            UiReparentKeepPos(GetDlgItem(hDlg, nId), hColumnBox);
        return TRUE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* p = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (p != nullptr && p->CtlID == MYTAB_EDIT_AVAILABLE) {
            p->itemHeight = 13;
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* p = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (p == nullptr)
            break;
        if (p->CtlID == MYTAB_EDIT_AVAILABLE) {
            DrawAvailableItem(hDlg, p);
            return TRUE;
        }
        if (IconOfButton(static_cast<INT>(p->CtlID)) != 0) {
            UiDrawIconPushButton(hDlg, static_cast<INT>(p->CtlID), p,
                                 IconOfButton(static_cast<INT>(p->CtlID)));
            return TRUE;
        }
        break;
    }
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr == nullptr)
            break;
        if (pHdr->code == NM_CUSTOMDRAW && IconOfButton(static_cast<INT>(pHdr->idFrom)) != 0) {
            const NMCUSTOMDRAW* pDraw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
            if (pDraw->dwDrawStage == CDDS_PREPAINT) {
                UiDrawIconButtonText(pDraw, pDraw->rc.left + 5, -1,
                                     IconOfButton(static_cast<INT>(pHdr->idFrom)));
                // A dialog procedure returns notification results through DWLP_MSGRESULT together
                // with TRUE. CDRF_SKIPDEFAULT stops the button from drawing its own text over what
                // was just painted.
                SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
                return TRUE;
            }
        }
        if (pHdr->code == TCN_SELCHANGE && pHdr->idFrom == MYTAB_EDIT_PAGETABS) {
            MyTabEdit_FillAvailable(hDlg);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND: {
        const INT nId = LOWORD(wParam);
        const INT nCode = HIWORD(wParam);
        switch (nId) {
        case MYTAB_EDIT_LEFT:
        case MYTAB_EDIT_RIGHT: {
            HWND hList = MyTabEdit_GetList(hDlg, nId);
            HWND hOther =
                MyTabEdit_GetList(hDlg, nId == MYTAB_EDIT_LEFT ? MYTAB_EDIT_RIGHT : MYTAB_EDIT_LEFT);
            // Together these branches keep a selection in at most one column, which the move
            // commands below rely on. On gaining focus, a column without a selection takes the
            // entry at its caret.
            if (nCode == LBN_SETFOCUS) {
                if (SendMessageW(hList, LB_GETCURSEL, 0, 0) < 0 && ListCount(hList) > 0)
                    SendMessageW(hList, LB_SETCURSEL, SendMessageW(hList, LB_GETCARETINDEX, 0, 0), 0);
                SendMessageW(hOther, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            } else if (nCode == LBN_SELCHANGE) {
                SendMessageW(hOther, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            }
            return TRUE;
        }
        case 827:
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_AVAILABLE, MYTAB_EDIT_LEFT, 0);
            return TRUE;
        case 828:
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_AVAILABLE, MYTAB_EDIT_RIGHT, 0);
            return TRUE;
        case 829:
            // Both columns are tried, but only the one with a selection loses an entry.
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_LEFT, MYTAB_EDIT_AVAILABLE, 0);
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_RIGHT, MYTAB_EDIT_AVAILABLE, 0);
            return TRUE;
        case 830:
        case 831: {
            const INT nDelta = nId == 830 ? -1 : 1;
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_LEFT, MYTAB_EDIT_LEFT, nDelta);
            MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_RIGHT, MYTAB_EDIT_RIGHT, nDelta);
            return TRUE;
        }
        case 838:
            // The else is essential: a moved entry is selected in its new column, so an
            // unconditional second call would move it straight back.
            if (MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_LEFT, MYTAB_EDIT_RIGHT, 0))
                SetFocus(MyTabEdit_GetList(hDlg, MYTAB_EDIT_RIGHT));
            else if (MyTabEdit_MoveItem(hDlg, MYTAB_EDIT_RIGHT, MYTAB_EDIT_LEFT, 0))
                SetFocus(MyTabEdit_GetList(hDlg, MYTAB_EDIT_LEFT));
            return TRUE;
        case 1032:
            MyTabEdit_RestoreDefault(hDlg);
            return TRUE;
        case IDOK:
            MyTabEdit_StoreLayout(hDlg);
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case 9:
            UiShowHelp(hDlg, HELP_CONTEXT, MYTAB_EDIT_HELP_TOPIC);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_HELP:
    case WM_CONTEXTMENU:
        MyTabHelpMessage(hDlg, uMsg, wParam, lParam);
        return TRUE;
    case WM_DESTROY: {
        HIMAGELIST hImages = reinterpret_cast<HIMAGELIST>(
            SendMessageW(GetDlgItem(hDlg, MYTAB_EDIT_MYTABTAB), TCM_GETIMAGELIST, 0, 0));
        // Reached before the child windows are destroyed, so the tab control can still be asked
        // for the list. It is null when MyTabEdit_FillLists attached none.
        if (hImages != nullptr)
            ImageList_Destroy(hImages);
        Unsubclass(GetDlgItem(hDlg, MYTAB_EDIT_AVAIL_BOX));
        Unsubclass(GetDlgItem(hDlg, MYTAB_EDIT_COLUMN_BOX));
        break;
    }
    default:
        break;
    }
    return FALSE;
}

void UiDrawIconPushButton(HWND hDlg, INT nCtrlId, const DRAWITEMSTRUCT* pItem, INT nIconId) {
    if (pItem == nullptr || pItem->CtlType != ODT_BUTTON)
        return;
    RECT rc = pItem->rcItem;
    UINT uState = DFCS_BUTTONPUSH | ((pItem->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0);
    DrawFrameControl(pItem->hDC, &rc, DFC_BUTTON, uState);
    RECT rcText = {rc.left + 3, rc.top + 3, rc.right - 2, rc.bottom - 2};
    HICON hIcon = static_cast<HICON>(LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(nIconId), IMAGE_ICON, 16,
                                                16, LR_DEFAULTCOLOR | LR_SHARED));
    if (hIcon != nullptr) {
        // The offset starts from the text rectangle, 3 pixels down. For a button 25 pixels high it
        // is 3 + (25 - 21) / 2 = 5, which leaves 4 below the 16-pixel icon.
        DrawIconEx(pItem->hDC, rcText.left, rcText.top + (rc.bottom - rc.top - 21) / 2, hIcon, 16, 16, 0,
                   nullptr, DI_NORMAL);
        // The text is centred in what remains to the right of the icon, or across the full width
        // if the icon did not load.
        rcText.left += 16;
    }
    WCHAR szText[128] = {};
    GetDlgItemTextW(hDlg, nCtrlId, szText, 128);
    SetBkMode(pItem->hDC, TRANSPARENT);
    DrawTextW(pItem->hDC, szText, -1, &rcText,
              DT_CENTER | DT_SINGLELINE | DT_VCENTER | PrefixFlag(pItem->hwndItem));
    if (pItem->itemState & ODS_FOCUS) {
        RECT rcFocus = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
        DrawFocusRect(pItem->hDC, &rcFocus);
    }
}

// Paints icon, text and focus frame for a custom-drawn button, leaving the button face alone. A y
// of -1 asks for vertical centring; other values are used as the icon's top. The result is 1 in
// all cases.
INT UiDrawIconButtonText(const NMCUSTOMDRAW* pDraw, INT x, INT y, INT nIconId) {
    if (pDraw == nullptr)
        return 1;
    const RECT& rc = pDraw->rc;
    HICON hIcon = static_cast<HICON>(LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(nIconId), IMAGE_ICON, 0, 0,
                                                LR_DEFAULTCOLOR | LR_SHARED));
    if (hIcon != nullptr) {
        INT nTop = y;
        if (y == -1) {
            ICONINFO info = {};
            INT cy = 16;
            // The icon is drawn at its own size, so its height is read from its bitmap, with 16 as
            // the fallback. GetIconInfo hands out copies of both bitmaps, which must be deleted
            // here or each repaint would leak them.
            if (GetIconInfo(hIcon, &info)) {
                BITMAP bm = {};
                if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm))
                    cy = bm.bmHeight;
                if (info.hbmColor)
                    DeleteObject(info.hbmColor);
                if (info.hbmMask)
                    DeleteObject(info.hbmMask);
            }
            // A button 25 pixels high with a 16-pixel icon gives (25 - 16) / 2 = 4 pixels above
            // it.
            nTop = rc.top + (rc.bottom - rc.top - cy) / 2;
        }
        DrawIconEx(pDraw->hdc, x, nTop, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
    }
    // The left inset of 19 is applied even when the icon could not be loaded, unlike in
    // UiDrawIconPushButton.
    RECT rcText = {rc.left + 19, rc.top + 3, rc.right - 2, rc.bottom - 2};
    WCHAR szText[128] = {};
    GetWindowTextW(pDraw->hdr.hwndFrom, szText, 128);
    SetBkMode(pDraw->hdc, TRANSPARENT);
    DrawTextW(pDraw->hdc, szText, -1, &rcText,
              DT_CENTER | DT_SINGLELINE | DT_VCENTER | PrefixFlag(pDraw->hdr.hwndFrom));
    if (pDraw->uItemState & CDIS_FOCUS) {
        RECT rcFocus = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
        DrawFocusRect(pDraw->hdc, &rcFocus);
    }
    return 1;
}
