// The tray media list view: for each input tray but the automatic one, the paper the printer reports in it
// (size, direction, type and, where offered, weight, colour and holes) from the sheet's device options.
#include <commctrl.h>

#include <cmndcdata.h>
#include <drvdefaults.h>
#include <drvrecords.h>

#include <string.h>

#include "../constraints/cstbind.h"
#include "../framework/uisheet.h"
#include "../startup/uniglobals.h"
#include "paperset.h"

namespace {

// Builds, fills and paints the list that shows which paper each input tray holds. The columns are
// set up first; a fill then writes one row and one device-option record per tray, and the column
// count it returns is what the row painter needs to walk the cells. A row's parameter is the index
// of its record, which leads the painter from a list row back to the settings. Names and
// availability marks of the last fill stay in a file-wide array, so one set of rows exists at a
// time. Setup and fill use the same column test, which keeps headings and cells aligned.
struct Column {
    const char16_t* pszTitle;
    const char* pszKey;
};
// The index here is the number that ColumnShown tests and that the fill's cells name. The first
// four must stay in front, because the painter takes columns 0 and 2 for tray and orientation
// whatever else is hidden.
const Column kColumns[] = {
    {u"Tray", "MediaTypeList_Tray"},          {u"Size", "MediaTypeList_Size"},
    {u"Orientation", "MediaTypeList_Orient"}, {u"Type", "MediaTypeList_Type"},
    {u"Weight", "MediaTypeList_Weight"},      {u"Color", "MediaTypeList_Color"},
    {u"Hole", "MediaTypeList_Hole"},
};

// Overwritten by each fill. Only the first g_nRows entries belong to the last one; those behind
// may still hold an earlier fill's trays.
TRAYMEDIAROW g_aRows[TRAYMEDIA_MAX_ROWS];
INT g_nRows = 0;

// The optional columns 4 to 6 by the description's media features.
bool ColumnShown(size_t i) {
    // Without a description the three optional columns are hidden, while columns 0 to 3 are still
    // shown.
    const CMNDCDATA* p = GetCmnDcData();
    switch (i) {
    case 4:
        return p && IsMediaWeightEnabled(p);
    case 5:
        return p && IsMediaColorEnabled(p);
    case 6:
        return p && IsMediaPrePunchedEnabled(p);
    default:
        return true;
    }
}

// The text of the first entry of a tray paper list with that id; null when none has it.
LPCWSTR ListText(const OPTLISTITEM* pList, LONG nId) {
    // The list ends at an empty key and a null list ends the loop at once, so an unknown id and an
    // absent list both give a blank cell.
    for (const OPTLISTITEM* p = pList; p && p->szKey[0] != 0; p++)
        if (p->nId == nId)
            return p->szText;
    return nullptr;
}

// The copy takes 48 characters whatever the text's length, so a caller must pass a buffer at least
// that long, not a short literal. The 49th is set to zero so that a text filling all 48 still
// ends. A null text blanks the cell.
void SetCell(HWND hList, INT nItem, INT nSubItem, LPCWSTR pszText) {
    WCHAR szText[49] = {};
    if (pszText) {
        memcpy(szText, pszText, 48 * sizeof(WCHAR));
        szText[48] = 0;
    }
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    item.pszText = szText;
    SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
}

HICON SystemWarningIcon() {
    return LoadIconW(nullptr, MAKEINTRESOURCEW(32515));
}

} // namespace

// The pointer goes to the shared array, not to a copy: the next fill changes what the caller sees.
const TRAYMEDIAROW* Basic_GetTrayMediaRows(INT* pnRows) {
    if (pnRows)
        *pnRows = g_nRows;
    return g_aRows;
}

// Pass bColumns only once for a list: nothing here removes old columns, so a second such call
// would insert a second set. The rows are deleted in either case, so a fill has to follow.
void Basic_SetupTrayMediaColumns(HWND hDlg, INT nCtrlId, BOOL bColumns) {
    HWND hList = GetDlgItem(hDlg, nCtrlId);
    if (!hList)
        return;
    // No path leaves between here and the line that turns redrawing on again; a return added in
    // between would leave the list frozen.
    SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
    if (hHeader)
        SetWindowLongPtrW(hHeader, GWL_STYLE,
                          GetWindowLongPtrW(hHeader, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    if (bColumns) {
        const INT nMargin = hHeader ? static_cast<INT>(SendMessageW(hHeader, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
        // Counts inserted columns, not table entries, so positions have no gaps: with the weight
        // hidden, Color (table index 5) becomes list column 4.
        INT nColumn = 0;
        for (size_t i = 0; i < sizeof(kColumns) / sizeof(kColumns[0]); i++) {
            if (!ColumnShown(i))
                continue;
            const INT cxText = static_cast<INT>(
                SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(kColumns[i].pszTitle)));
            LVCOLUMNW col = {};
            col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.fmt = LVCFMT_LEFT;
            // The heading, the header's margin on both sides and 36 pixels more: a 40-pixel
            // heading with a margin of 6 gives 40 + 12 + 36 = 88.
            col.cx = cxText + 2 * nMargin + 36;
            col.pszText = const_cast<LPWSTR>(kColumns[i].pszTitle);
            col.iSubItem = nColumn;
            SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nColumn),
                         reinterpret_cast<LPARAM>(&col));
            nColumn++;
        }
    }
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    HIMAGELIST hImages = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 3, 0);
    if (hImages) {
        // The order of adding sets the indexes the painter draws by: 473 is image 0, 474 is image
        // 1 and the warning icon is image 2.
        for (UINT nIcon : {473u, 474u}) {
            HICON h = LoadIconW(GetImgResInst(), MAKEINTRESOURCEW(nIcon));
            ImageList_AddIcon(hImages, h);
            if (h)
                DestroyIcon(h);
        }
        HICON hWarn = SystemWarningIcon();
        ImageList_AddIcon(hImages, hWarn);
        if (hWarn)
            DestroyIcon(hWarn);
        HIMAGELIST hOld = reinterpret_cast<HIMAGELIST>(
            SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hImages)));
        // The control hands back the image list it used before. It is destroyed here, or each
        // repeated setup would leak one.
        if (hOld && hOld != hImages)
            ImageList_Destroy(hOld);
    }
    SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

INT Basic_FillTrayMediaList(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nCtrlId) {
    HWND hList = GetDlgItem(hDlg, nCtrlId);
    const CMNDCDATA* pCmn = GetCmnDcData();
    PDEVOPTION pDev = pSheet ? UiGetDevOption(pSheet) : nullptr;
    if (!hList || !pCmn || !pDev)
        return 0;
    // Read before the rows are deleted, as an empty list has no scroll position left. With top row
    // 2 and 5 rows per page the last visible row is 6.
    const INT nTop = static_cast<INT>(SendMessageW(hList, LVM_GETTOPINDEX, 0, 0));
    const INT nPage = static_cast<INT>(SendMessageW(hList, LVM_GETCOUNTPERPAGE, 0, 0));
    INT nLastVisible = nTop + nPage - 1;
    SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);

    // The trays in list order, the automatic one left out; at most ten (the records end there).
    const DWORD dwAuto = Cst_GetAutoTrayId();
    // Counts the trays kept, so it can differ from the place in the description: with the
    // automatic tray first, the second tray gets record 0.
    INT n = 0;
    for (const CMNDCINTRAY* pTray = pCmn->pInTray; pTray && pTray->head.szKey[0] != 0; pTray++) {
        if (static_cast<DWORD>(pTray->head.nId) == dwAuto)
            continue;
        if (n >= TRAYMEDIA_MAX_ROWS)
            break;
        TRAYMEDIAROW& row = g_aRows[n];
        memset(&row, 0, sizeof(row));
        // There is no break, so of several entries with the tray's id the last one wins. With
        // none, the row keeps its zeros: an empty name and no unavailable mark.
        for (const CMNDCMEDIATRAY* pEntry = pCmn->pMediaTypeListTray; pEntry && pEntry->head.szKey[0] != 0;
             pEntry++) {
            if (pEntry->head.nId != pTray->head.nId)
                continue;
            memcpy(row.abHead, &pEntry->head, sizeof(row.abHead));
            memcpy(row.szName, pEntry->szDispName, sizeof(pEntry->szDispName));
            row.szName[32] = 0;
        }
        // Only key and id are written. The paper fields stay as they are, and the cells below show
        // them.
        SRCTRAYSETTING& rec = pDev->TraySetting[n];
        memcpy(rec.szTrayKey, pTray->head.szKey, sizeof(rec.szTrayKey));
        rec.nTrayId = pTray->head.nId;
        n++;
    }
    g_nRows = n;

    const PMEDIATYPELIST pTexts = GetMediaTypeListPtr();
    INT nCells = 0;
    for (INT r = 0; r < n; r++) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = r;
        item.pszText = g_aRows[r].szName;
        item.lParam = r;
        const INT i =
            static_cast<INT>(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        const SRCTRAYSETTING& rec = pDev->TraySetting[r];
        // The casts read the low 16 bits as signed, so a stored 0xFFFF is looked up as id -1.
        const struct {
            size_t nColumn;
            const OPTLISTITEM* pList;
            LONG nValue;
        } cells[] = {
            {1, pTexts ? pTexts->pSizeList : nullptr, static_cast<SHORT>(rec.nPaperSize)},
            {2, pTexts ? pTexts->pOrientList : nullptr, static_cast<SHORT>(rec.nPaperDir)},
            {3, pTexts ? pTexts->pTypeList : nullptr, static_cast<SHORT>(rec.nPaperType)},
            {4, pTexts ? pTexts->pWeightList : nullptr, static_cast<SHORT>(rec.nPaperWeight)},
            {5, pTexts ? pTexts->pColorList : nullptr, static_cast<SHORT>(rec.nPaperColor)},
            {6, pTexts ? pTexts->pHoleList : nullptr, rec.nPaperPrePunched},
        };
        // Starts at 1 because cell 0, the tray name, came with the row. With the optional columns
        // hidden the count ends at 4.
        INT nColumn = 1;
        for (const auto& c : cells) {
            if (!ColumnShown(c.nColumn))
                continue;
            SetCell(hList, i, nColumn, ListText(c.pList, c.nValue));
            nColumn++;
        }
        nCells = nColumn;
    }
    // With a horizontal scroll bar the target moves up one row, so 6 becomes 5; with only 4 trays
    // the last row, 3, is brought into view instead.
    if (GetWindowLongPtrW(hList, GWL_STYLE) & WS_HSCROLL)
        nLastVisible--;
    if (nLastVisible >= 0 && n > 0)
        SendMessageW(hList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nLastVisible < n ? nLastVisible : n - 1),
                     FALSE);
    return nCells;
}

LPARAM Basic_GetTrayRowParam(HWND hDlg, INT nRow, INT nCtrlId) {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nRow;
    item.lParam = -1;
    if (!SendDlgItemMessageW(hDlg, nCtrlId, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

void Basic_DrawTrayMediaRow(HWND hDlg, const DRAWITEMSTRUCT* pItem, INT nColumns, INT nCtrlId, BOOL bFocus) {
    HWND hList = GetDlgItem(hDlg, nCtrlId);
    if (!pItem || !hList)
        return;
    HDC hdc = pItem->hDC;
    const INT nSaved = SaveDC(hdc);
    // An item number of -1 means there is no row to paint, only the focus.
    if (pItem->itemID == static_cast<UINT>(-1)) {
        DrawFocusRect(hdc, &pItem->rcItem);
        RestoreDC(hdc, nSaved);
        return;
    }
    const bool bDisabled = (pItem->itemState & ODS_DISABLED) != 0;
    COLORREF crBack = GetSysColor(COLOR_BTNFACE);
    if (!bDisabled) {
        // CLR_NONE is no colour a brush can paint, so the window colour replaces it.
        crBack = static_cast<COLORREF>(SendMessageW(hList, LVM_GETTEXTBKCOLOR, 0, 0));
        if (crBack == CLR_NONE)
            crBack = GetSysColor(COLOR_WINDOW);
    }
    HBRUSH hBrush = CreateSolidBrush(crBack);
    RECT rcClient;
    GetClientRect(hList, &rcClient);
    // Reaches to the client's right edge, so the space behind the last column is painted too.
    RECT rcRow = {pItem->rcItem.left + 1, pItem->rcItem.top, rcClient.right - 1, pItem->rcItem.bottom};
    FillRect(hdc, &rcRow, hBrush);
    HIMAGELIST hImages = reinterpret_cast<HIMAGELIST>(SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    const LPARAM nRecord = Basic_GetTrayRowParam(hDlg, static_cast<INT>(pItem->itemID), nCtrlId);
    PDEVOPTION pDev = UiGetDevOption(UiGetSheetContext(hDlg));
    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    // A quarter of the horizontal base unit is one dialog unit: a base of 8 gives 2 pixels between
    // cell edge and text.
    const INT xText = LOWORD(GetDialogBaseUnits()) / 4;
    INT xColumn = pItem->rcItem.left;
    SetBkMode(hdc, TRANSPARENT);
    for (INT i = 0; i < nColumns; i++) {
        const INT cx = static_cast<INT>(SendMessageW(hList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        // The tray and orientation texts start 16 pixels in, the width of the image drawn before
        // them.
        RECT rcCell = {xColumn + (i == 0 || i == 2 ? 16 : 0), pItem->rcItem.top, xColumn + cx,
                       pItem->rcItem.bottom};
        WCHAR szText[261] = {};
        LVITEMW item = {};
        item.iSubItem = i;
        item.pszText = szText;
        item.cchTextMax = 261;
        SendMessageW(hList, LVM_GETITEMTEXTW, pItem->itemID, reinterpret_cast<LPARAM>(&item));
        szText[260] = 0;
        FillRect(hdc, &rcCell, hBrush);
        if (i == 0) {
            // The tray is found by its displayed name, ignoring case, and the first match decides.
            for (INT r = 0; r < g_nRows; r++) {
                if (lstrcmpiW(g_aRows[r].szName, szText) != 0)
                    continue;
                const CMNDCITEMHEAD* pHead = reinterpret_cast<const CMNDCITEMHEAD*>(g_aRows[r].abHead);
                if (pHead->dwDisabled && hImages)
                    ImageList_Draw(hImages, 2, hdc, pItem->rcItem.left, pItem->rcItem.top, ILD_TRANSPARENT);
                break;
            }
        } else if (i == 2 && hImages) {
            // The index is checked before the record is read. Direction 1 picks image 0; any other
            // value, or no record, picks image 1.
            const bool bDir1 = pDev && nRecord >= 0 && nRecord < static_cast<LPARAM>(DEVOPTION_TRAY_COUNT) &&
                               pDev->TraySetting[nRecord].nPaperDir == 1;
            ImageList_Draw(hImages, bDir1 ? 0 : 1, hdc, xColumn, pItem->rcItem.top, ILD_TRANSPARENT);
        }
        SetTextColor(hdc, GetSysColor(bDisabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        const INT y = (rcCell.top + rcCell.bottom - tm.tmHeight) / 2;
        ExtTextOutW(hdc, rcCell.left + xText, y, ETO_CLIPPED, &rcCell, szText,
                    static_cast<UINT>(lstrlenW(szText)), nullptr);
        xColumn += cx;
    }
    DeleteObject(hBrush);
    // Drawn last, so that the cell fills do not cover it.
    if (bFocus && (pItem->itemState & ODS_FOCUS) && GetFocus() == hList)
        DrawFocusRect(hdc, &pItem->rcItem);
    RestoreDC(hdc, nSaved);
}
