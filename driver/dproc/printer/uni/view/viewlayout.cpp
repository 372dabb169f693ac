// Page view: the page layouts of the paper preview.
#include "viewlayout.h"

#include <sheetmodel.h>

#include "pagenumrows.h"
#include "viewpreview.h"

// ---- Combination
// --------------------------------------------------------------------------------------------

BOOL View_IsCombinationOn(const OEMDEV* p) {
    // Tells whether a combination is set, whatever the sheet; View_IsCombinationShown also asks
    // whether its mode suits the orientation.
    return p && p->bLayout && p->nLayoutMode < 6;
}

// Modes 0 and 1 show on either sheet, 2 and 3 on a landscape one, 4 and 5 on a portrait one. Mode
// 4 on a landscape sheet is therefore on but not shown, and the sheet gets the one-page frame and
// plain numbers.
BOOL View_IsCombinationShown(const OEMDEV* p, BOOL bLandscape) {
    if (!p || !p->bLayout)
        return FALSE;
    const BYTE m = p->nLayoutMode;
    return m == 0 || m == 1 || ((m == 2 || m == 3) && bLandscape) || ((m == 4 || m == 5) && !bLandscape);
}

// The result is the row of the page-number table that DrawTwoPage reads, and rows 2 and 3 also
// move numbers to the top of a cell. The landscape and portrait modes of a pair share a row: 2 and
// 4 give 2, 3 and 5 give 3.
INT View_GetCombinationKind(const OEMDEV* p) {
    if (!p || !p->bLayout)
        return 0;
    switch (p->nLayoutMode) {
    case 1:
        return 1;
    case 2:
    case 4:
        return 2;
    case 3:
    case 5:
        return 3;
    default:
        return 0;
    }
}

namespace {

// A booklet counts as two pages in both orientations, a combination just where its mode suits the
// sheet.
BOOL IsTwoPage(const OEMDEV* p, BOOL bLandscape) {
    return View_IsBooklet(p) || View_IsCombinationShown(p, bLandscape);
}

// Upright glyph ids by page number; 0 for a number without a glyph.
UINT UprightGlyph(INT n) {
    // Indexed by the page number itself, with an unused entry for 0. Each id is the image;
    // View_DrawPageNumbers takes the id after it as the mask, so a new glyph needs such a pair.
    static const UINT kFirst[] = {0, 307, 309, 311, 313, 315, 317, 319, 491, 321, 493, 495, 497, 323};
    if (n >= 1 && n <= 13)
        return kFirst[n];
    switch (n) {
    case 16:
        return 325;
    case 17:
        return 499;
    case 18:
        return 501;
    case 20:
        return 503;
    case 29:
        return 505;
    case 32:
        return 507;
    default:
        return 0;
    }
}

// Places one glyph in a cell, 1 pixel off the edge it stands at. A corner takes precedence; nTop
// matters just for a glyph centred across the cell.
void DrawGlyph(HDC hdc, const RECT& cell, UINT nImage, UINT nMask, UINT nTop, UINT nCorner) {
    if (nImage == 0)
        return;
    // Loaded here for its size, which the position depends on; the drawing below goes by id. A
    // picture that does not load leaves the cell empty.
    ViewPicture image(nImage);
    if (!image.Loaded())
        return;
    const INT w = image.Width(), h = image.Height();
    INT x, y;
    switch (nCorner) {
    case VIEWGLYPH_TOPLEFT:
        x = cell.left + 1;
        y = cell.top + 1;
        break;
    case VIEWGLYPH_TOPRIGHT:
        x = cell.right - w - 1;
        y = cell.top + 1;
        break;
    case VIEWGLYPH_BOTTOMLEFT:
        x = cell.left + 1;
        y = cell.bottom - h - 1;
        break;
    case VIEWGLYPH_BOTTOMRIGHT:
        x = cell.right - w - 1;
        y = cell.bottom - h - 1;
        break;
    default:
        // A glyph 10 wide in a cell from 0 to 50 starts at 20.
        x = cell.left + (cell.right - cell.left - w) / 2;
        y = nTop == VIEWGLYPH_TOP ? cell.top + 1 : cell.bottom - h - 1;
        break;
    }
    View_DrawMaskedPicture(hdc, nImage, nMask, x, y);
}

// The four corner cells of a grid of C × R cells over the rectangle: top-left, top-right, bottom-left,
// bottom-right.
void GridCorners(const RECT& r, INT C, INT R, RECT* pCells) {
    // Multiplying before dividing avoids adding up rounding losses: with W = 100 and C = 3 the
    // first column is 0 to 33 and the last 66 to 100. In a 2 × 2 grid the four corners are all the
    // cells.
    const INT W = r.right - r.left, H = r.bottom - r.top;
    pCells[0] = {r.left, r.top, r.left + W / C, r.top + H / R};
    pCells[1] = {r.left + (C - 1) * W / C, r.top, r.right, r.top + H / R};
    pCells[2] = {r.left, r.top + (R - 1) * H / R, r.left + W / C, r.bottom};
    pCells[3] = {r.left + (C - 1) * W / C, r.top + (R - 1) * H / R, r.right, r.bottom};
}

// The corner numbers of a C × R grid for page orders 4 to 7; FALSE for another order.
BOOL GridNumbers(INT C, INT R, BYTE nOrder, INT* pn) {
    // The numbers come in the cell order of GridCorners. The examples below are for C = 3 and R =
    // 2, so n = 6.
    const INT n = C * R;
    switch (nOrder) {
    case 4:
        // Along the rows from the left: 1, 3 above 4, 6.
        pn[0] = 1, pn[1] = C, pn[2] = n - C + 1, pn[3] = n;
        return TRUE;
    case 5:
        // Down the columns from the left: 1, 5 above 2, 6.
        pn[0] = 1, pn[1] = n - R + 1, pn[2] = R, pn[3] = n;
        return TRUE;
    case 6:
        // Along the rows from the right: 3, 1 above 6, 4.
        pn[0] = C, pn[1] = 1, pn[2] = n, pn[3] = n - C + 1;
        return TRUE;
    case 7:
        // Down the columns from the right: 5, 1 above 6, 2.
        pn[0] = n - R + 1, pn[1] = 1, pn[2] = n, pn[3] = R;
        return TRUE;
    default:
        return FALSE;
    }
}

// Numbers just the corner cells, so grids above 2 × 2 keep their inner cells blank. A page order
// outside 4 to 7 draws nothing and returns 0.
INT PlainGrid(HDC hdc, const RECT* prc, const OEMDEV* p, INT C, INT R) {
    INT an[4];
    if (!GridNumbers(C, R, p->nPageLayout, an))
        return 0;
    RECT cells[4];
    GridCorners(*prc, C, R, cells);
    return View_DrawPageNumbers(hdc, 4, cells, an);
}

// The cells of a two-page layout in their order (first half, then second), by N-up kind 0 to 5.
INT TwoPageCells(const RECT& r, INT nKind, BOOL L, RECT* c) {
    const INT x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    // M and N are the fold lines. An odd size leaves its extra pixel to the second half: a width
    // of 101 splits into 50 and 51.
    const INT W = x1 - x0, H = y1 - y0, M = x0 + W / 2, N = y0 + H / 2;
    INT cw, ch;
    if (L) {
        switch (nKind) {
        case 0:
            c[0] = {x0, y0, M, y1};
            c[1] = {M, y0, x1, y1};
            return 2;
        case 1:
            // Two pages per half, stacked: the left half is finished before the right one starts.
            c[0] = {x0, y0, M, N};
            c[1] = {x0, N, M, y1};
            c[2] = {M, y0, x1, N};
            c[3] = {M, N, x1, y1};
            return 4;
        case 2:
            // The outer edges use M, x1 and y1 instead of multiples of cw and ch, so the remainder
            // of the division goes to the last column and row.
            cw = W / 4, ch = H / 2;
            c[0] = {x0, y0, x0 + cw, y0 + ch};
            c[1] = {x0 + cw, y0, M, y0 + ch};
            c[2] = {x0, y0 + ch, x0 + cw, y1};
            c[3] = {x0 + cw, y0 + ch, M, y1};
            c[4] = {M, y0, M + cw, y0 + ch};
            c[5] = {M + cw, y0, x1, y0 + ch};
            c[6] = {M, y0 + ch, M + cw, y1};
            c[7] = {M + cw, y0 + ch, x1, y1};
            return 8;
        case 3:
            // Two columns by three rows per half, with the middle row left out: for H = 90 the
            // rows given are 0 to 30 and 60 to 90. M - 1 and M + 1 keep the cells off the fold
            // line.
            cw = W / 4, ch = H / 3;
            c[0] = {x0, y0, x0 + cw, y0 + ch};
            c[1] = {x0 + cw, y0, M - 1, y0 + ch};
            c[2] = {x0, y0 + 2 * ch, x0 + cw, y1};
            c[3] = {x0 + cw, y0 + 2 * ch, M - 1, y1};
            c[4] = {M + 1, y0, M + cw, y0 + ch};
            c[5] = {x1 - cw, y0, x1, y0 + ch};
            c[6] = {M + 1, y0 + 2 * ch, M + cw, y1};
            c[7] = {x1 - cw, y0 + 2 * ch, x1, y1};
            return 8;
        case 4:
            // Three by three per half, middle column and row left out. For W = 180 from 0 the
            // columns are 0 to 30 and 59 to 89, then 91 to 121 and 150 to 180.
            cw = W / 6, ch = H / 3;
            c[0] = {x0, y0, x0 + cw, y0 + ch};
            c[1] = {M - cw - 1, y0, M - 1, y0 + ch};
            c[2] = {x0, y0 + 2 * ch, x0 + cw, y1};
            c[3] = {M - cw - 1, y0 + 2 * ch, M - 1, y1};
            c[4] = {M + 1, y0, M + cw + 1, y0 + ch};
            c[5] = {x1 - cw, y0, x1, y0 + ch};
            c[6] = {M + 1, y0 + 2 * ch, M + cw + 1, y1};
            c[7] = {x1 - cw, y0 + 2 * ch, x1, y1};
            return 8;
        default:
            // Four by four per half. For W = 160 from 0 the left half gives the columns 0 to 20
            // and 60 to 79.
            cw = W / 8, ch = H / 4;
            c[0] = {x0, y0, x0 + cw, y0 + ch};
            c[1] = {M - cw, y0, M - 1, y0 + ch};
            c[2] = {x0, y1 - ch, x0 + cw, y1};
            c[3] = {M - cw, y1 - ch, M - 1, y1};
            c[4] = {M + 1, y0, M + cw + 1, y0 + ch};
            c[5] = {x1 - cw, y0, x1, y0 + ch};
            c[6] = {M + 1, y1 - ch, M + cw + 1, y1};
            c[7] = {x1 - cw, y1 - ch, x1, y1};
            return 8;
        }
    }
    switch (nKind) {
    case 0:
        c[0] = {x0, y0, x1, N};
        c[1] = {x0, N, x1, y1};
        return 2;
    case 1:
        // Two pages side by side in each half, each half kept one pixel off the fold at N.
        cw = W / 2;
        c[0] = {x0, y0, x0 + cw, N - 1};
        c[1] = {x0 + cw, y0, x1, N - 1};
        c[2] = {x0, N + 1, x0 + cw, y1};
        c[3] = {x0 + cw, N + 1, x1, y1};
        return 4;
    case 2:
        // Two by two per half, so a row is a quarter of the height. The second row of the upper
        // half starts one pixel early, at ch - 1, and ends at N - 1.
        cw = W / 2, ch = H / 4;
        c[0] = {x0, y0, x0 + cw, y0 + ch};
        c[1] = {x0 + cw, y0, x1, y0 + ch};
        c[2] = {x0, y0 + ch - 1, x0 + cw, N - 1};
        c[3] = {x0 + cw, y0 + ch - 1, x1, N - 1};
        c[4] = {x0, N + 1, x0 + cw, N + ch + 1};
        c[5] = {x0 + cw, N + 1, x1, N + ch + 1};
        c[6] = {x0, N + ch, x0 + cw, y1};
        c[7] = {x0 + cw, N + ch, x1, y1};
        return 8;
    case 3:
        // Three columns by two rows per half: here the middle column is the one left out, and both
        // rows are given.
        cw = W / 3, ch = H / 4;
        c[0] = {x0, y0, x0 + cw, y0 + ch};
        c[1] = {x0 + 2 * cw, y0, x1, y0 + ch};
        c[2] = {x0, y0 + ch - 1, x0 + cw, N - 1};
        c[3] = {x0 + 2 * cw, y0 + ch - 1, x1, N - 1};
        c[4] = {x0, N + 1, x0 + cw, N + ch + 1};
        c[5] = {x0 + 2 * cw, N + 1, x1, N + ch + 1};
        c[6] = {x0, N + ch, x0 + cw, y1};
        c[7] = {x0 + 2 * cw, N + ch, x1, y1};
        return 8;
    case 4:
        // Three by three per half. For H = 180 from 0 the rows are 0 to 30 and 59 to 89, then 92
        // to 122 and 150 to 180.
        cw = W / 3, ch = H / 6;
        c[0] = {x0, y0, x0 + cw, y0 + ch};
        c[1] = {x0 + 2 * cw, y0, x1, y0 + ch};
        c[2] = {x0, y0 + 2 * ch - 1, x0 + cw, N - 1};
        c[3] = {x0 + 2 * cw, y0 + 2 * ch - 1, x1, N - 1};
        c[4] = {x0, N + 2, x0 + cw, N + ch + 2};
        c[5] = {x0 + 2 * cw, N + 2, x1, N + ch + 2};
        c[6] = {x0, y1 - ch, x0 + cw, y1};
        c[7] = {x0 + 2 * cw, y1 - ch, x1, y1};
        return 8;
    default:
        // Four by four per half. For H = 160 from 0 the rows are 0 to 20 and 60 to 79, then 81 to
        // 101 and 140 to 160.
        cw = W / 4, ch = H / 8;
        c[0] = {x0, y0, x0 + cw, y0 + ch};
        c[1] = {x0 + 3 * cw, y0, x1, y0 + ch};
        c[2] = {x0, y0 + 3 * ch, x0 + cw, N - 1};
        c[3] = {x0 + 3 * cw, y0 + 3 * ch, x1, N - 1};
        c[4] = {x0, N + 1, x0 + cw, N + ch + 1};
        c[5] = {x0 + 3 * cw, N + 1, x1, N + ch + 1};
        c[6] = {x0, y1 - ch, x0 + cw, y1};
        c[7] = {x0 + 3 * cw, y1 - ch, x1, y1};
        return 8;
    }
}

// The page-number table of a two-page layout: by N-up kind 0 to 5, page order and sheet; null when the page
// order has none.
const PAGENUMTABLE* TwoPageTable(INT nKind, BYTE nOrder, BOOL L) {
    static const PAGENUMTABLE* const k2up[4] = {&g_aPageNum2up0, &g_aPageNum2up1, &g_aPageNum2up2,
                                                &g_aPageNum2up3};
    // The first index is the grid, with 6-up taking two places; the second is the page order less
    // 4.
    static const PAGENUMTABLE* const kGrid[5][4] = {
        {&g_aPageNum4up4, &g_aPageNum4up5, &g_aPageNum4up6, &g_aPageNum4up7},
        {&g_aPageNum6upPortrait4, &g_aPageNum6upPortrait5, &g_aPageNum6upPortrait6, &g_aPageNum6upPortrait7},
        {&g_aPageNum6upLandscape4, &g_aPageNum6upLandscape5, &g_aPageNum6upLandscape6,
         &g_aPageNum6upLandscape7},
        {&g_aPageNum9up4, &g_aPageNum9up5, &g_aPageNum9up6, &g_aPageNum9up7},
        {&g_aPageNum16up4, &g_aPageNum16up5, &g_aPageNum16up6, &g_aPageNum16up7}};
    // One page per half needs no page order, two pages take orders 0 to 3, and the larger kinds 4
    // to 7.
    switch (nKind) {
    case 0:
        return &g_aPageNumSingle;
    case 1:
        return nOrder <= 3 ? k2up[nOrder] : NULL;
    default:
        break;
    }
    if (nOrder < 4 || nOrder > 7)
        return NULL;
    // 6-up: each half 2 columns × 3 rows on a landscape sheet, 3 × 2 on a portrait one.
    const INT nGrid = nKind == 2 ? 0 : nKind == 3 ? (L ? 2 : 1) : nKind == 4 ? 3 : 4;
    // Kind 4 with order 6 gives kGrid[3][2], the 9-up table of that order.
    return kGrid[nGrid][nOrder - 4];
}

// Draws row nRow of the two-page numbering of kind nKind into the layout rectangle.
INT DrawTwoPage(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L, INT nKind, INT nRow) {
    // A page order without a table returns 0, which makes View_DrawLayoutNumbers fall back to
    // plain numbers.
    const PAGENUMTABLE* pTable = TwoPageTable(nKind, p->nPageLayout, L);
    if (!pTable)
        return 0;
    RECT cells[8];
    const INT nCells = TwoPageCells(*prc, nKind, L, cells);
    const PAGENUMROW& row = (*pTable)[nRow];
    const INT nHalf = nCells / 2;
    UINT top[8] = {}, corner[8] = {};
    for (INT i = 0; i < nCells; i++) {
        const BOOL bFirst = i < nHalf;
        // Row 2 sets the numbers of the first half at the top of their cells, row 3 those of the
        // second half; the others stand at the bottom.
        top[i] = ((nRow == 2 && bFirst) || (nRow == 3 && !bFirst)) ? VIEWGLYPH_TOP : VIEWGLYPH_BOTTOM;
        // These kinds place the number in the outer corner of its cell. The cells of a half run
        // top-left, top-right, bottom-left, bottom-right, so i % 4 is the corner (cell 6 gives 2,
        // bottom-left). This needs the four corner constants to be consecutive in that order.
        if (nKind == 4 || nKind == 5)
            corner[i] = VIEWGLYPH_TOPLEFT + static_cast<UINT>(i % 4);
    }
    // The smaller count wins, so that no cell is read that TwoPageCells did not fill.
    const INT nCount = static_cast<INT>(row.nCount) < nCells ? static_cast<INT>(row.nCount) : nCells;
    return View_DrawNumberGlyphs(hdc, nCount, cells, &row, top, (nKind == 4 || nKind == 5) ? corner : NULL);
}

// The precondition every two-page variant shares: its page order suits the N-up kind.
BOOL OrderFits(const OEMDEV* p, INT nKind) {
    // The same split of page orders as in TwoPageTable; kind 0 accepts any order.
    if (nKind == 1)
        return p->nPageLayout <= 3;
    if (nKind >= 2 && nKind <= 5)
        return p->nPageLayout >= 4 && p->nPageLayout <= 7;
    return TRUE;
}

// Returns 0 without drawing whenever the mode, the sheet or the page order does not fit, and the
// caller then draws plain numbers.
INT Comb(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L, INT nKind) {
    if (!prc || !p)
        return 0;
    const BYTE m = p->nLayoutMode;
    if (((m == 4 || m == 5) && L) || ((m == 2 || m == 3) && !L))
        return 0;
    // With two pages per half a landscape sheet takes orders 2 and 3, a portrait one 0 and 1.
    // Order 0 on a landscape sheet thus ends in View_PlainNup2.
    if (nKind == 1 && !(L ? (p->nPageLayout == 2 || p->nPageLayout == 3) : p->nPageLayout <= 1))
        return 0;
    if (!OrderFits(p, nKind))
        return 0;
    return DrawTwoPage(hdc, prc, p, L, nKind, View_GetCombinationKind(p));
}

INT Booklet(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L, INT nKind) {
    if (!prc || !p || !OrderFits(p, nKind))
        return 0;
    // Booklets use row 1 of the table, the row combination mode 1 has, in either orientation.
    return DrawTwoPage(hdc, prc, p, L, nKind, 1);
}

} // namespace

// ---- Numbering family -------------------------------------------------------------------------------------

INT View_PlainNup1(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL bLandscape) {
    UNREFERENCED_PARAMETER(p);
    UNREFERENCED_PARAMETER(bLandscape);
    if (!prc)
        return 0;
    const INT n = 1;
    // The whole layout is the single cell, so the 1 stands at its bottom centre.
    return View_DrawPageNumbers(hdc, 1, prc, &n);
}

INT View_PlainNup2(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    if (!prc || !p)
        return 0;
    const RECT& r = *prc;
    RECT cells[2];
    INT an[2] = {1, 2};
    if (L) {
        cells[0] = {r.left, r.top, r.left + (r.right - r.left) / 2, r.bottom};
        cells[1] = {r.left + (r.right - r.left) / 2, r.top, r.right, r.bottom};
        // Orders 1 and 3 put the first page on the right.
        if (p->nPageLayout == 1 || p->nPageLayout == 3)
            an[0] = 2, an[1] = 1;
    } else {
        cells[0] = {r.left, r.top, r.right, r.top + (r.bottom - r.top) / 2};
        cells[1] = {r.left, r.top + (r.bottom - r.top) / 2, r.right, r.bottom};
        // On a portrait sheet order 3 alone puts the first page below; order 1 keeps 1 above 2.
        if (p->nPageLayout == 3)
            an[0] = 2, an[1] = 1;
    }
    return View_DrawPageNumbers(hdc, 2, cells, an);
}

INT View_PlainNup4(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL bLandscape) {
    UNREFERENCED_PARAMETER(bLandscape);
    // The grid is the same in both orientations, and its corners are all four pages.
    return prc && p ? PlainGrid(hdc, prc, p, 2, 2) : 0;
}

INT View_PlainNup6(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    // The grid turns with the sheet. With order 4 the corners read 1, 3, 4, 6 on a landscape sheet
    // and 1, 2, 5, 6 on a portrait one.
    return prc && p ? PlainGrid(hdc, prc, p, L ? 3 : 2, L ? 2 : 3) : 0;
}

INT View_PlainNup9(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL bLandscape) {
    UNREFERENCED_PARAMETER(bLandscape);
    return prc && p ? PlainGrid(hdc, prc, p, 3, 3) : 0;
}

INT View_PlainNup16(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL bLandscape) {
    UNREFERENCED_PARAMETER(bLandscape);
    // The corners reach 16, which UprightGlyph has; order 4 gives 1, 4, 13, 16.
    return prc && p ? PlainGrid(hdc, prc, p, 4, 4) : 0;
}

// The last argument in this family and the booklet one is the N-up kind, 0 to 5, not the number of
// pages. It must match the slot the function has in View_DrawLayoutNumbers.
INT View_CombNup1(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 0);
}
INT View_CombNup2(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 1);
}
INT View_CombNup4(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 2);
}
INT View_CombNup6(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 3);
}
INT View_CombNup9(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 4);
}
INT View_CombNup16(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Comb(hdc, prc, p, L, 5);
}
INT View_BookletNup1(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 0);
}
INT View_BookletNup2(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 1);
}
INT View_BookletNup4(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 2);
}
INT View_BookletNup6(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 3);
}
INT View_BookletNup9(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 4);
}
INT View_BookletNup16(HDC hdc, const RECT* prc, const OEMDEV* p, BOOL L) {
    return Booklet(hdc, prc, p, L, 5);
}

// Returns the number of cells even if a glyph was missing. A number without a glyph yields image
// 0, at which DrawGlyph stops before the mask id is used.
INT View_DrawPageNumbers(HDC hdc, INT nCount, const RECT* pCells, const INT* pnNumbers) {
    for (INT i = 0; i < nCount; i++) {
        const UINT nImage = UprightGlyph(pnNumbers[i]);
        DrawGlyph(hdc, pCells[i], nImage, nImage + 1, VIEWGLYPH_BOTTOM, VIEWGLYPH_NOCORNER);
    }
    return nCount;
}

INT View_DrawNumberGlyphs(HDC hdc, INT nCount, const RECT* pCells, const PAGENUMROW* pRow, const UINT* pTop,
                          const UINT* pCorner) {
    // The bound of 8 is the number of cells DrawTwoPage has room for. Without the optional arrays
    // the glyphs stand at the bottom centre.
    for (INT i = 0; i < nCount && i < 8; i++) {
        DrawGlyph(hdc, pCells[i], pRow->adwGlyph[i][0], pRow->adwGlyph[i][1],
                  pTop ? pTop[i] : VIEWGLYPH_BOTTOM, pCorner ? pCorner[i] : VIEWGLYPH_NOCORNER);
    }
    // Returns 1 even for an empty row: the layout counts as numbered, and plain numbers are not
    // drawn over it.
    return 1;
}

// ---- Frame and numbers ------------------------------------------------------------------------------------

void View_DrawLayoutFrame(HDC hdc, const RECT* prcPage, const OEMDEV* p, BOOL L, RECT* prcLayout) {
    if (!prcPage || !p) {
        if (prcLayout)
            *prcLayout = {0, 0, 0, 0};
        return;
    }
    // Without a frame picture the numbers go into the page rectangle.
    RECT rcLayout = *prcPage;
    const BOOL bTwoPage = IsTwoPage(p, L);
    const INT nKind = GetNupKind(p);
    const UINT nFrame = bTwoPage ? (L ? 348 : 350) : (L ? 295 : 296);
    UINT nLines = 0;
    if (p->bNupBorder_ui && nKind >= 1 && nKind <= 5) {
        static const UINT kOnePage[5][2] = {{297, 298}, {299, 300}, {301, 302}, {303, 304}, {305, 306}};
        static const UINT kTwoPage[5][2] = {{334, 337}, {339, 340}, {341, 342}, {343, 344}, {345, 346}};
        // The column is 0 for landscape and 1 for portrait: kind 3 on a portrait one-page sheet
        // gives kOnePage[2][1], picture 302.
        nLines = (bTwoPage ? kTwoPage : kOnePage)[nKind - 1][L ? 0 : 1];
    }
    const INT cx = prcPage->left + (prcPage->right - prcPage->left) / 2;
    const INT cy = prcPage->top + (prcPage->bottom - prcPage->top) / 2;
    {
        ViewPicture frame(nFrame);
        if (frame.Loaded()) {
            const INT w = frame.Width(), h = frame.Height();
            // The layout takes the size of the frame picture, centred on the page, even when the
            // frame itself is not drawn. The right edge is left plus w, so an odd width is kept:
            // cx = 100 and w = 61 give 70 to 131.
            rcLayout = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
            // The frame appears for an N-up sheet with both border settings on, or for a booklet
            // with its own border when booklet printing is there.
            const BOOL bDraw = (nKind != 0 && p->bNupBorder_ui && p->bPageBorder == 1) ||
                               (View_IsBooklet(p) && View_HasBookletPrint() && p->bBookletBorder);
            // With SRCAND the white of the picture leaves the page beneath untouched, so just the
            // dark lines are added.
            if (bDraw)
                frame.Blt(hdc, rcLayout.left, rcLayout.top, SRCAND);
        }
    }
    if (nLines) {
        ViewPicture lines(nLines);
        // Centred on the same point as the frame, so the dividing lines and the number cells line
        // up.
        if (lines.Loaded())
            lines.Blt(hdc, cx - lines.Width() / 2, cy - lines.Height() / 2, SRCAND);
    }
    if (prcLayout)
        *prcLayout = rcLayout;
}

void View_DrawLayoutNumbers(HDC hdc, const RECT* prcLayout, const OEMDEV* p, BOOL L) {
    if (!prcLayout || !p)
        return;
    typedef INT (*PFN_NUP)(HDC, const RECT*, const OEMDEV*, BOOL);
    static const PFN_NUP kPlain[6] = {View_PlainNup1, View_PlainNup2, View_PlainNup4,
                                      View_PlainNup6, View_PlainNup9, View_PlainNup16};
    static const PFN_NUP kComb[6] = {View_CombNup1, View_CombNup2, View_CombNup4,
                                     View_CombNup6, View_CombNup9, View_CombNup16};
    static const PFN_NUP kBooklet[6] = {View_BookletNup1, View_BookletNup2, View_BookletNup4,
                                        View_BookletNup6, View_BookletNup9, View_BookletNup16};
    const INT k = GetNupKind(p);
    // A kind outside 1 to 5 is drawn as one page per sheet, which keeps the table index in range.
    const INT i = k >= 1 && k <= 5 ? k : 0;
    INT nDrawn = 0;
    // A booklet goes before a combination when both are set.
    if (View_IsBooklet(p))
        nDrawn = kBooklet[i](hdc, prcLayout, p, L);
    else if (View_IsCombinationShown(p, L))
        nDrawn = kComb[i](hdc, prcLayout, p, L);
    // Reached for a plain sheet and also when the two-page function returned 0 because its page
    // order does not fit.
    if (!nDrawn)
        kPlain[i](hdc, prcLayout, p, L);
}

// ---- Booklet leaf and icon
// ----------------------------------------------------------------------------------

namespace {

// The values index kFirst in View_DrawBookletIcon, so both must keep the same order.
enum BookletSide { SideLeft, SideRight, SideTop, SideBottom };

// With booklet printing the booklet order decides, 2 for right and 4 for bottom, and other values
// give left or top. Without it the binding decides on a landscape sheet, and a portrait one gives
// the top.
BookletSide GetBookletSide(const OEMDEV* p, BOOL L) {
    if (View_HasBookletPrint()) {
        if (L)
            return p->nBookletOrder == 2 ? SideRight : SideLeft;
        return p->nBookletOrder == 4 ? SideBottom : SideTop;
    }
    if (L)
        return p->nBinding == 16 ? SideRight : SideLeft;
    return SideTop;
}

} // namespace

void View_DrawBookletLeaf(HDC hdc, const OEMDEV* p, const RECT* prcSheet, BOOL L) {
    if (!p || !prcSheet || !View_IsBooklet(p))
        return;
    const RECT& r = *prcSheet;
    // Taken as absolute values, so a rectangle with swapped edges still gives a positive size.
    const INT W = r.right > r.left ? r.right - r.left : r.left - r.right;
    const INT H = r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom;
    switch (GetBookletSide(p, L)) {
    case SideLeft:
        View_DrawMaskedPicture(hdc, 11012, 11013, r.left, r.top - 2);
        break;
    case SideRight:
        // The leaf starts 3 pixels before the middle: a sheet from 10 to 110 puts it at 10 + 50 -
        // 3 = 57.
        View_DrawMaskedPicture(hdc, 11014, 11015, r.left + W / 2 - 3, r.top - 2);
        break;
    case SideTop:
        View_DrawMaskedPicture(hdc, 11016, 11017, r.left - 2, r.top);
        break;
    case SideBottom:
        View_DrawMaskedPicture(hdc, 11052, 11053, r.left - 2, r.top + H / 2 - 3);
        break;
    }
}

void View_DrawBookletIcon(HDC hdc, const RECT* prcSheet, const OEMDEV* p, BOOL L) {
    if (!p || !prcSheet || !View_IsBooklet(p))
        return;
    // Flat, stapled, folded, folded and stapled.
    INT nFinish = 0;
    // The combined finish is tested first, since stapling and folding set together would otherwise
    // match one of the single cases.
    if (p->bCenterStapleFold || (p->bStaple && p->bFolding))
        nFinish = 3;
    else if (p->bFolding)
        nFinish = 2;
    else if (p->bStaple)
        nFinish = 1;
    static const UINT kFirst[4] = {11032, 11040, 11024, 11054}; // left, right, top, bottom
    // A side has four image and mask pairs in the order of nFinish, hence the step of 2: right
    // side and folded gives 11040 + 4 = 11044 with mask 11045.
    const UINT nImage = kFirst[GetBookletSide(p, L)] + 2u * static_cast<UINT>(nFinish);
    // The icon stands at a fixed x of 5 in the DC and takes just its top from the sheet.
    View_DrawMaskedPicture(hdc, nImage, nImage + 1, 5, prcSheet->top);
}
