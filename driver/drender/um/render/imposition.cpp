// N-up and booklet placement of pages on the sheet, the page border and cut lines, and the binding and image
// shifts that move every page origin.
#include "render/imposition.h"

#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"

namespace {

constexpr LONG kFull = 1000000;

// Rows by N-up kind 0 to 6, then the booklet.
constexpr RDNUPLAYOUT kLayouts[] = {
    {1, 1, 2, 1, 1, 1, 1}, {2, 2, 1, 2, 1, 1, 2},  {4, 1, 2, 2, 2, 2, 2}, {6, 2, 1, 3, 2, 2, 3},
    {9, 1, 2, 3, 3, 3, 3}, {16, 1, 2, 4, 4, 4, 4}, {2, 2, 1, 2, 1, 1, 2},
};
constexpr RDNUPLAYOUT kBookletLayout = {2, 2, 1, 2, 1, 1, 2};
constexpr LONG kDefaultNupKind = 1;

// In the order tables the index is a page's position on the sheet and the value is the cell it
// takes, with cells counted left to right and then down.
constexpr BYTE kOrder2[] = {0, 1};
constexpr BYTE kOrder2Reversed[] = {1, 0};
// Row 0 is the plain order, rows 1 to 3 serve layouts 5 to 7. Row 1 puts the second page into cell
// 2, the start of the second row.
constexpr BYTE kOrder4[4][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {1, 0, 3, 2}, {1, 3, 0, 2}};
// 6-up: in order, then layouts 5, 6, 7 on the 2 x 3 (portrait) grid, then on the 3 x 2 grid.
constexpr BYTE kOrder6[7][6] = {{0, 1, 2, 3, 4, 5}, {0, 2, 4, 1, 3, 5}, {1, 0, 3, 2, 5, 4},
                                {1, 3, 5, 0, 2, 4}, {0, 3, 1, 4, 2, 5}, {2, 1, 0, 5, 4, 3},
                                {2, 5, 1, 4, 0, 3}};
constexpr BYTE kOrder9[4][9] = {{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                {0, 3, 6, 1, 4, 7, 2, 5, 8},
                                {2, 1, 0, 5, 4, 3, 8, 7, 6},
                                {2, 5, 8, 1, 4, 7, 0, 3, 6}};
constexpr BYTE kOrder16[4][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                  {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                  {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
                                  {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}};

OEMDEV* Oem(SELFDMODE* pJob) {
    return RdGetPrivateDevmode(pJob);
}

OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

// The job's N-up kind as the tables know it: a kind outside them is the default 2-up.
LONG NupKind(const OEMDEV* p) {
    LONG n = RdGetNupMode(p);
    return n >= 0 && n <= 6 ? n : kDefaultNupKind;
}

// The layout orientation: set by the first page of a run, else the job's orientation.
LONG LayoutOrientation(RDPDEV* pdev) {
    BYTE b = pdev->Xl.bLayoutOrientation;
    // The stored orientation counts only while the marker is set and the byte is valid; either way
    // callers get 1 or 2 and nothing else.
    if (pdev->Xl.wLayoutMarker != 0 && (b == 1 || b == 2)) {
        return b;
    }
    return JobOem(pdev)->nOrientation == 1 ? 1 : 2;
}

// The derived right and bottom margins of a geometry, in dots.
LONG RightMargin(const RDPAPERGEOM& g) {
    return g.cxSheetDots - g.cxPrintDots - g.xOffsetDots;
}

LONG BottomMargin(const RDPAPERGEOM& g) {
    return g.cySheetDots - g.cyPrintDots - g.yOffsetDots;
}

LONG Scale(LONG lNum, LONG lDen) {
    if (lDen <= 0) {
        return kFull;
    }
    // The quotient is cut to ten-thousandths before it is brought to millionths: 2360 over 4960
    // gives 4758, then 475800. ScaleOf can therefore divide by 100 without losing anything.
    return static_cast<LONG>(static_cast<LONGLONG>(lNum) * 10000 / lDen * 100);
}

LONG ScaleOf(LONG lValue, LONG lScale) {
    return static_cast<LONG>(static_cast<LONGLONG>(lValue) * (lScale / 100) / 10000);
}

VOID WriteOrigin(RDPDEV* pdev, LONG x, LONG y) {
    // The page origin lives in these fields, so they are set before the operator is written. Both
    // values are cut to 16 bits.
    pdev->Xl.sPageOriginX = static_cast<SHORT>(x);
    pdev->Xl.sPageOriginY = static_cast<SHORT>(y);
    XlWriteSetPageOrigin(pdev);
}

// The binding snapshot of XLSTATE: the sheet's first-page binding and image-shift settings.
#pragma pack(push, 1)
struct BINDINGSNAPSHOT {
    BYTE nBinding;
    BYTE bBinding;
    SHORT nBindingUp;
    SHORT nBindingDown;
    BYTE bImgShift;
    SHORT nFrontImgShiftX;
    SHORT nFrontImgShiftY;
    SHORT nBackImgShiftX;
    SHORT nBackImgShiftY;
    BYTE nBindingMode;
};
#pragma pack(pop)
// Packed, the fields add up to 1 + 1 + 2 + 2 + 1 + 8 + 1 = 16 bytes. The struct is copied to and
// from Xl.abBindingSnap as raw bytes, so its layout must not change by padding.
static_assert(sizeof(BINDINGSNAPSHOT) == 16);

VOID TakeSnapshot(const OEMDEV* p, BINDINGSNAPSHOT* s) {
    s->nBinding = p->nBinding;
    s->bBinding = p->bBinding;
    s->nBindingUp = p->nBindingUp;
    s->nBindingDown = p->nBindingDown;
    s->bImgShift = p->bImgShift;
    s->nFrontImgShiftX = p->nFrontImgShiftX;
    s->nFrontImgShiftY = p->nFrontImgShiftY;
    s->nBackImgShiftX = p->nBackImgShiftX;
    s->nBackImgShiftY = p->nBackImgShiftY;
    s->nBindingMode = p->nBindingMode;
}

// Has to write back the very fields that TakeSnapshot reads; one left out would keep the first
// page's value in the job.
VOID PutSnapshot(const BINDINGSNAPSHOT* s, OEMDEV* p) {
    p->nBinding = s->nBinding;
    p->bBinding = s->bBinding;
    p->nBindingUp = s->nBindingUp;
    p->nBindingDown = s->nBindingDown;
    p->bImgShift = s->bImgShift;
    p->nFrontImgShiftX = s->nFrontImgShiftX;
    p->nFrontImgShiftY = s->nFrontImgShiftY;
    p->nBackImgShiftX = s->nBackImgShiftX;
    p->nBackImgShiftY = s->nBackImgShiftY;
    p->nBindingMode = s->nBindingMode;
}

// The orientation and edge the binding functions work with.
LONG BindingOrientation(RDPDEV* pdev) {
    return RdIsNupOrBooklet(JobOem(pdev)) ? LayoutOrientation(pdev)
                                          : (JobOem(pdev)->nOrientation == 1 ? 1 : 2);
}

LONG MappedEdge(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    LONG nOrientation = BindingOrientation(pdev);
    // An imposed sheet is bound on one edge, so the value saved from its first page applies, not
    // that of the current page.
    LONG nEdge = RdIsNupOrBooklet(p) ? pdev->Xl.bSheetBinding : p->nBinding;
    if (nEdge == 14 && pCmnDc != nullptr) {
        nEdge = RdGetFeedDirection(pCmnDc, RdResolveOutPaper(pCmnDc, p->nPaperSize, p->nOutPaperSize),
                                   nOrientation, p);
    }
    return RdMapBindingEdge(nOrientation, p->byRenderOption == 0, nEdge);
}

// A binding margin in whole dots (a remainder counts as a dot); a negative setting moves nothing.
LONG BindingDots(SHORT nMm, LONG lDpi) {
    if (nMm <= 0 || lDpi <= 0) {
        return 0;
    }
    // Adding 253 rounds up: 10 mm at 600 dpi is (60000 + 253) / 254 = 237 dots, where the exact
    // value is 236.2.
    return static_cast<LONG>((static_cast<DWORD>(nMm) * 10 * static_cast<DWORD>(lDpi) + 253) / 254);
}

SHORT SideMargin(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    return RdIsOddSide(pdev) ? p->nBindingDown : p->nBindingUp;
}

BOOL IsReduceMode(const OEMDEV* p) {
    return p->bBinding && p->nBindingMode == 1;
}

} // namespace

// ---- Layouts and orders ----------------------------------------------------------------------------------

const RDNUPLAYOUT* RdGetNupLayout(RDPDEV* pdev) {
    // The result is never null and every number in both tables is at least 1, so callers may
    // divide by the page, column and row counts without a test.
    const OEMDEV* p = JobOem(pdev);
    if (RdIsBooklet(p)) {
        return &kBookletLayout;
    }
    return &kLayouts[NupKind(p)];
}

LONG RdGetSheetOrientation(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    if (!RdIsNupOrBooklet(p)) {
        return p->nOrientation;
    }
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    return p->nOrientation == 1 ? pLayout->nSheetForPortrait : pLayout->nSheetForLandscape;
}

LONG RdGetLayoutPageOrientation(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    LONG n = NupKind(p);
    // These layouts lay their pages down turned against the job's orientation. A kind outside the
    // tables counts as 1 through NupKind, so it turns as well.
    if ((RdIsNupOrBooklet(p) && (n == 1 || n == 3)) || RdIsBooklet(p)) {
        return p->nOrientation == 1 ? 2 : 1;
    }
    return p->nOrientation;
}

// The returned array is static and has at least as many entries as the kind has pages, so its
// index must be taken modulo the page count of that same layout.
const BYTE* RdGetNupOrder(LONG nKind, BOOL bBooklet, LONG nPageLayout, LONG nLayoutOrientation) {
    // Layouts 5 to 7 fill columns, rows from the right, or columns from the right; anything else fills rows
    // from the left.
    LONG k = nPageLayout >= 5 && nPageLayout <= 7 ? nPageLayout - 4 : 0;
    if (bBooklet || nKind == 1 || nKind == 6) {
        return nPageLayout == 1 || nPageLayout == 3 ? kOrder2Reversed : kOrder2;
    }
    switch (nKind) {
    case 2:
        return kOrder4[k];
    case 3:
        // Row 0 serves both grids, but the other layouts need a row for each. Layout 5 on the
        // turned grid gives k = 1 and row 4, where the second page takes cell 3, right below cell
        // 0 on a grid three wide.
        return kOrder6[k == 0 ? 0 : (nLayoutOrientation == 1 ? k : k + 3)];
    case 4:
        return kOrder9[k];
    case 5:
        return kOrder16[k];
    default:
        return kOrder2;
    }
}

// ---- Placement -------------------------------------------------------------------------------------------

BOOL RdCalcNupCells(RDPDEV* pdev, SELFDMODE* pJob) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = Oem(pJob);
    LONG nLayout = LayoutOrientation(pdev);
    RDPAPERGEOM S, P;
    RdCalcPageGeometry(&S, pJob, static_cast<DWORD>(nLayout));
    RdCalcPaperGeometry(&P, nullptr, pJob, static_cast<DWORD>(nLayout));
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    LONG cols = nLayout == 1 ? pLayout->cColumnsPortrait : pLayout->cColumnsTurned;
    LONG rows = nLayout == 1 ? pLayout->cRowsPortrait : pLayout->cRowsTurned;
    LONG sLeft = S.xOffsetDots, sTop = S.yOffsetDots;
    LONG sRight = RightMargin(S), sBottom = BottomMargin(S);
    // The larger of two facing margins is used on both sides: a sheet of 4960 dots with margins of
    // 100 and 120 gives two columns of (4960 - 240) / 2 = 2360.
    LONG mx = sLeft > sRight ? sLeft : sRight;
    LONG my = sTop > sBottom ? sTop : sBottom;
    xl.cxNupCell = (S.cxSheetDots - 2 * mx) / cols;
    xl.cyNupCell = (S.cySheetDots - 2 * my) / rows;
    LONG pLeft = P.xOffsetDots, pTop = P.yOffsetDots, pRight = RightMargin(P), pBottom = BottomMargin(P);
    LONG n = NupKind(p);
    BOOL bTurned = RdIsBooklet(p) || n == 1 || n == 3 || n == 6;
    // Of the kinds NupKind can return, only 0 without a booklet fails this test; the scale and
    // page size then keep their earlier values.
    if (bTurned || n == 2 || n == 4 || n == 5) {
        LONG sx, sy, cxPage, cyPage;
        if (bTurned) {
            // The page lies turned in its cell here, so the cell's width is measured against the
            // paper's height.
            sx = Scale(xl.cxNupCell, P.cySheetDots);
            sy = Scale(xl.cyNupCell, P.cxSheetDots);
            cxPage = P.cySheetDots - pTop - pBottom;
            cyPage = P.cxSheetDots - pLeft - pRight;
        } else {
            // The scale comes from the full paper, margins included, but the page size from its
            // print area alone. A cell of 2360 x 3400 and a paper of 4960 x 7016 give 475800 and
            // 484600; the smaller wins, and a print width of 4760 becomes 2264, which leaves a
            // centring offset of 48.
            sx = Scale(xl.cxNupCell, P.cxSheetDots);
            sy = Scale(xl.cyNupCell, P.cySheetDots);
            cxPage = P.cxPrintDots;
            cyPage = P.cyPrintDots;
        }
        LONG s = sx < sy ? sx : sy;
        xl.lNupPageScale = s;
        xl.lNupScale = s;
        xl.cxNupPage = ScaleOf(cxPage, s);
        xl.cyNupPage = ScaleOf(cyPage, s);
    }
    xl.xNupCentre = ((S.cxSheetDots - 2 * mx) / cols - xl.cxNupPage) / 2;
    xl.yNupCentre = ((S.cySheetDots - 2 * my) / rows - xl.cyNupPage) / 2;
    // The grid starts at the printable offsets although its size was taken with the larger margins.
    for (LONG i = 0; i < pLayout->cPages && i < 16; i++) {
        xl.alNupCells[i][0] = sLeft + (i % cols) * xl.cxNupCell;
        xl.alNupCells[i][1] = sTop + ((i / cols) % rows) * xl.cyNupCell;
    }
    return TRUE;
}

VOID RdPlaceNupPage(RDPDEV* pdev, WORD wPage) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = JobOem(pdev);
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    // Whole percent, 100 unless the binding mode reduces the page; fractions of a percent are
    // dropped.
    LONG lReduce = RdCalcBindingShiftScale(pdev) / 10000;
    const BYTE* pOrder = xl.pNupOrder != nullptr ? xl.pNupOrder : kOrder2;
    LONG c = pOrder[wPage % pLayout->cPages];
    LONG x0 = xl.alNupCells[0][0], y0 = xl.alNupCells[0][1];
    // Only the distance from the grid's corner is reduced, so the pages of a sheet draw together
    // toward that corner. With x0 = 100, a cell at 2460, a centre offset of 48 and 90 percent, x
    // is 100 + 2408 * 90 / 100 = 2267.
    LONG x = x0 + (xl.alNupCells[c][0] - x0 + xl.xNupCentre) * lReduce / 100;
    LONG y = y0 + (xl.alNupCells[c][1] - y0 + xl.yNupCentre) * lReduce / 100;
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    // The shifts are added after the reduction and keep their full length. For the sheet's first
    // page this call also takes the snapshot that the later pages use.
    RdGetShiftOffsets(pdev, wPage, &bx, &by, &ix, &iy);
    x = static_cast<SHORT>(x + ix + bx);
    y = static_cast<SHORT>(y + iy + by);
    WriteOrigin(pdev, x, y);
    LONG w = static_cast<SHORT>(xl.cxNupPage * lReduce / 100);
    LONG h = static_cast<SHORT>(xl.cyNupPage * lReduce / 100);
    LONG nLayout = LayoutOrientation(pdev);
    LONG nPage = p->nOrientation == 1 ? 1 : 2;
    LONG n = NupKind(p);
    SHORT sTurn = 0;
    if (nLayout != nPage) {
        // Layouts whose pages already lie turned need the opposite quarter turn from the others.
        if (RdIsBooklet(p) || n == 1 || n == 3) {
            sTurn = nPage == 1 ? 90 : -90;
        } else if (n == 2 || n == 4 || n == 5) {
            sTurn = nPage == 1 ? -90 : 90;
        }
    }
    if (sTurn == 90) {
        // This origin is relative to the one just written, as PCL XL applies it to the current
        // transform: it moves to the corner from which the turned page covers the same rectangle.
        // Width and height then trade places, because the half turn below works in the turned
        // axes.
        WriteOrigin(pdev, 0, h);
        XlWriteSetPageRotation(pdev, 90);
        LONG t = w;
        w = h;
        h = t;
    } else if (sTurn == -90) {
        WriteOrigin(pdev, w, 0);
        XlWriteSetPageRotation(pdev, -90);
        LONG t = w;
        w = h;
        h = t;
    }
    if ((xl.bSheetRotate180 != 0) != (p->bRotate180 != 0)) {
        // Moving to the opposite corner first keeps the page on the same rectangle after the half
        // turn.
        WriteOrigin(pdev, w, h);
        XlWriteSetPageRotation(pdev, 180);
    }
}

BOOL RdBeginNupPage(RDPDEV* pdev, SELFDMODE* pJob, WORD wPage) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = Oem(pJob);
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    // The first page's settings are saved before RdPlaceNupPage runs, since that reads the saved
    // rotation and, through MappedEdge, the saved binding edge.
    if (wPage % pLayout->cPages == 0) {
        xl.bSheetOpen = 1;
        xl.bSheetOrientation = p->nOrientation;
        xl.bSheetRotate180 = p->bRotate180;
        xl.bSheetBinding = p->nBinding;
    } else {
        // The previous page left its origin, rotation and scale in the transform; without this
        // reset the next page would be placed relative to them.
        XlWriteSetPageDefaultCTM(pdev);
        XlWriteSetPageScale(pdev, kFull, kFull);
    }
    // Placement comes before the scales because its positions are in unscaled sheet dots; each
    // scale after it multiplies the one before.
    RdPlaceNupPage(pdev, wPage);
    XlWriteSetPageScale(pdev, xl.lNupPageScale, xl.lNupPageScale);
    if (!p->bScaleAuto) {
        LONG lPercent = RdCalcScalePercent(pdev);
        LONG s = static_cast<LONG>(p->nScale) * 100 / (lPercent > 0 ? lPercent : 100);
        XlWriteSetPageScale(pdev, s * 10000, s * 10000);
    }
    if (p->nBindingMode == 1) {
        LONG r = RdCalcBindingShiftScale(pdev);
        XlWriteSetPageScale(pdev, r, r);
    }
    RdResetPageClip(pdev);
    return TRUE;
}

BOOL RdImposeNupPage(RDPDEV* pdev, SELFDMODE* pJob, WORD wPage) {
    const OEMDEV* p = Oem(pJob);
    // The raw mode decides whether pages are imposed at all; only after that does NupKind turn an
    // unknown kind into 2-up.
    LONG n = RdGetNupMode(p);
    if (n != 0 && !RdIsBooklet(p)) {
        n = NupKind(p);
        // Kind 6 is placed by the booklet branch below or not at all.
        if (n >= 1 && n <= 5) {
            RdCalcNupCells(pdev, pJob);
            pdev->Xl.pNupOrder = RdGetNupOrder(n, FALSE, p->nPageLayout, LayoutOrientation(pdev));
            RdBeginNupPage(pdev, pJob, wPage);
        }
    }
    if (RdIsBooklet(p)) {
        RdCalcNupCells(pdev, pJob);
        pdev->Xl.pNupOrder = RdGetNupOrder(0, TRUE, p->nPageLayout, LayoutOrientation(pdev));
        RdBeginNupPage(pdev, pJob, wPage);
    }
    return TRUE;
}

BOOL RdDrawNupBorder(RDPDEV* pdev, SELFDMODE* pJob, WORD wCounter) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = Oem(pJob);
    const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
    if (wCounter == 0) {
        return TRUE;
    }
    WORD wPage = static_cast<WORD>(wCounter - 1);
    // Drops the page's own scale and rotation, because the cell edges are in sheet dots.
    XlWriteSetPageDefaultCTM(pdev);
    const BYTE* pOrder = xl.pNupOrder != nullptr ? xl.pNupOrder : kOrder2;
    LONG c = pOrder[wPage % pLayout->cPages];
    LONG x0 = xl.alNupCells[0][0], y0 = xl.alNupCells[0][1];
    // Corners are relative to the first cell, where the origin is put below. The binding scale
    // then shrinks the frame toward the same corner that RdPlaceNupPage draws the pages to.
    LONG x1 = xl.alNupCells[c][0] - x0, y1 = xl.alNupCells[c][1] - y0;
    LONG x2 = x1 + xl.cxNupCell, y2 = y1 + xl.cyNupCell;
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    RdGetShiftOffsets(pdev, wPage, &bx, &by, &ix, &iy);
    WriteOrigin(pdev, x0 + bx + ix, y0 + by + iy);
    LONG r = RdCalcBindingShiftScale(pdev);
    XlWriteSetPageScale(pdev, r, r);
    XlWriteSetColorSpace(pdev, p->nColorMode == 1 ? 1 : 2, nullptr, 0);
    XlWriteSetBrushSource(pdev, nullptr, 0, 0, 0, 0, TRUE);
    XlUpdateRop(pdev, 0, 0xF0);
    XlWriteSetClipToPage(pdev);
    XlUpdateFillMode(pdev, 1);
    XlWriteSetLineDash(pdev, nullptr, XL_SOLID_LINE);
    XlUpdatePenWidth(pdev, 2);
    const BYTE abBlack[3] = {0, 0, 0};
    XlWriteSetPenSource(pdev, abBlack, FALSE);
    // Value 2 draws only the edges shared with a neighbouring cell: on a 2 x 2 grid, cell 0 gets
    // its right and lower edge. Any other value frames the whole cell.
    if (p->bPageBorder == 2) {
        LONG nLayout = LayoutOrientation(pdev);
        LONG cols = nLayout == 1 ? pLayout->cColumnsPortrait : pLayout->cColumnsTurned;
        LONG rows = nLayout == 1 ? pLayout->cRowsPortrait : pLayout->cRowsTurned;
        LONG col = c % cols, row = (c / cols) % rows;
        BOOL bDrawn = FALSE;
        auto edge = [&](LONG ax, LONG ay, LONG bx2, LONG by2) {
            POINTS a = {static_cast<SHORT>(ax), static_cast<SHORT>(ay)};
            POINTS b = {static_cast<SHORT>(bx2), static_cast<SHORT>(by2)};
            XlMoveTo(pdev, 1, &a);
            XlWriteLinePath(pdev, 1, &b);
            bDrawn = TRUE;
        };
        XlWriteNewPath(pdev);
        if (col > 0) {
            edge(x1, y1, x1, y2);
        }
        if (col < cols - 1) {
            edge(x2, y1, x2, y2);
        }
        if (row > 0) {
            edge(x1, y1, x2, y1);
        }
        if (row < rows - 1) {
            edge(x1, y2, x2, y2);
        }
        // A grid of one cell has no inner edge, and then there is no path to paint.
        if (bDrawn) {
            XlWritePaintPath(pdev);
        }
    } else {
        XLBOX16 box = {static_cast<SHORT>(x1), static_cast<SHORT>(y1), static_cast<SHORT>(x2),
                       static_cast<SHORT>(y2)};
        XlWriteRectangle(pdev, 2, &box);
    }
    return TRUE;
}

// ---- Binding and image shift -----------------------------------------------------------------------------

LONG RdMapBindingEdge(LONG nOrientation, BOOL bTurn, LONG nEdge) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    if (pCmnDc == nullptr || !pCmnDc->Feature.fgBindingEdge) {
        return nEdge;
    }
    struct Row {
        LONG nEdge, nTurn, nNoTurn;
    };
    // Only the edges listed for the orientation change, the rest come back as they are. Portrait
    // edge 2 becomes 0 with the turn and 1 without it.
    static constexpr Row kPortrait[] = {{2, 0, 1}, {3, 1, 0}, {4, 7, 6}, {5, 6, 7}};
    static constexpr Row kLandscape[] = {{0, 2, 3}, {1, 3, 2}, {6, 5, 4}, {7, 4, 5}};
    for (const Row& r : nOrientation == 1 ? kPortrait : kLandscape) {
        if (r.nEdge == nEdge) {
            return bTurn ? r.nTurn : r.nNoTurn;
        }
    }
    return nEdge;
}

BOOL RdCalcBindingShift(RDPDEV* pdev, SELFDMODE* pJob, LONG* px, LONG* py) {
    const OEMDEV* p = Oem(pJob);
    *px = 0;
    *py = 0;
    if (!p->bBinding) {
        return TRUE;
    }
    if (p->nBindingMode == 1) {
        return RdCalcReducedShift(pdev, px, py);
    }
    LONG e = MappedEdge(pdev);
    LONG d = BindingDots(SideMargin(pdev), p->nResoH);
    // Odd sides move the opposite way, by their own margin: with edge 0, 10 mm at 600 dpi gives x
    // = 237 on an even side and -237 on an odd one.
    LONG lSign = RdIsOddSide(pdev) ? -1 : 1;
    if (e == 0 || e == 4 || e == 15) {
        *px = lSign * d;
    } else if (e == 1 || e == 5 || e == 16) {
        *px = -lSign * d;
    } else if (e == 2 || e == 6 || e == 17) {
        *py = lSign * d;
    } else if (e == 3 || e == 7) {
        *py = -lSign * d;
    }
    return TRUE;
}

BOOL RdCalcImageShift(RDPDEV* pdev, SELFDMODE* pJob, LONG* px, LONG* py) {
    const OEMDEV* p = Oem(pJob);
    *px = 0;
    *py = 0;
    if (!RdIsImageShiftOn(p)) {
        return TRUE;
    }
    BOOL bBack = RdIsOddSide(pdev);
    LONG X = bBack ? p->nBackImgShiftX : p->nFrontImgShiftX;
    LONG Y = bBack ? p->nBackImgShiftY : p->nFrontImgShiftY;
    LONG lDpi = p->nResoH > 0 ? p->nResoH : 0;
    // The magnitude is rounded up apart from the sign, so both directions move equally far: -5 at
    // 600 dpi gives 3253 / 254 = 12, then -12. Y is reversed below, so a positive setting gives
    // negative dots.
    auto dots = [lDpi](LONG v) { return ((v < 0 ? -v : v) * lDpi + 253) / 254; };
    *px = X < 0 ? -dots(X) : dots(X);
    *py = Y < 0 ? dots(Y) : -dots(Y);
    return TRUE;
}

BOOL RdGetBindingMargin(RDPDEV* pdev, LONG* pmx, LONG* pmy) {
    const OEMDEV* p = JobOem(pdev);
    // The outputs are not written in this case, so callers set them to 0 beforehand.
    if (!IsReduceMode(p)) {
        return FALSE;
    }
    LONG e = MappedEdge(pdev);
    LONG m = SideMargin(pdev);
    m = m > 0 ? m * 10 : 0;
    *pmx = 0;
    *pmy = 0;
    if (e == 2 || e == 3 || e == 6 || e == 7 || e == 17) {
        *pmy = m;
    } else if (e == 0 || e == 1 || e == 4 || e == 5 || e == 15 || e == 16) {
        *pmx = m;
    }
    return TRUE;
}

LONG RdCalcBindingShiftScale(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    if (!IsReduceMode(p)) {
        return kFull;
    }
    LONG mx = 0, my = 0;
    RdGetBindingMargin(pdev, &mx, &my);
    RDPAPERGEOM S;
    RdCalcPageGeometry(&S, RdGetJobDevmode(pdev), static_cast<DWORD>(BindingOrientation(pdev)));
    LONG f = 0, fy = 0;
    RdCalcFitScale(pdev, &f, &fy);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    // The page's printable size after the fit, in 0.1 mm, is measured against the room that the
    // margin leaves. A page of 2000 on a sheet of 2000 with a margin of 100 has room for 1900, so
    // the scale is 950000.
    DWORD e = RdMulDivRound(static_cast<DWORD>(P.cxPrintable), static_cast<DWORD>(f), kFull);
    DWORD g = RdMulDivRound(static_cast<DWORD>(P.cyPrintable), static_cast<DWORD>(f), kFull);
    LONG wx = S.cxPrintable - mx, wy = S.cyPrintable - my;
    // Room to spare gives 1000000, so binding never enlarges a page; a margin wider than the sheet
    // gives 0.
    LONG sx = (wx > static_cast<LONG>(e) || e == 0)
                  ? kFull
                  : static_cast<LONG>(RdMulDivRound(static_cast<DWORD>(wx < 0 ? 0 : wx), kFull, e));
    LONG sy = (wy > static_cast<LONG>(g) || g == 0)
                  ? kFull
                  : static_cast<LONG>(RdMulDivRound(static_cast<DWORD>(wy < 0 ? 0 : wy), kFull, g));
    return sx < sy ? sx : sy;
}

BOOL RdCalcReducedShift(RDPDEV* pdev, LONG* px, LONG* py) {
    const OEMDEV* p = JobOem(pdev);
    *px = 0;
    *py = 0;
    LONG e = MappedEdge(pdev);
    LONG nOrientation = BindingOrientation(pdev);
    RDPAPERGEOM S;
    RdCalcPageGeometry(&S, RdGetJobDevmode(pdev), static_cast<DWORD>(nOrientation));
    LONG lResX = nOrientation == 1 ? p->nResoH : p->nResoV;
    LONG lResY = nOrientation == 1 ? p->nResoV : p->nResoH;
    LONG r = RdCalcBindingShiftScale(pdev);
    LONG f = 0, fy = 0;
    RdCalcFitScale(pdev, &f, &fy);
    const RDPAPERGEOM& P = pdev->Device.GeomB;
    LONG u = static_cast<LONG>(
        RdMulDivRound(RdMulDivRound(static_cast<DWORD>(P.cxPrintDots), static_cast<DWORD>(r), kFull),
                      static_cast<DWORD>(f), kFull));
    LONG v = static_cast<LONG>(
        RdMulDivRound(RdMulDivRound(static_cast<DWORD>(P.cyPrintDots), static_cast<DWORD>(r), kFull),
                      static_cast<DWORD>(f), kFull));
    LONG mx = 0, my = 0;
    RdGetBindingMargin(pdev, &mx, &my);
    // Rounded to nearest here, whereas BindingDots rounds up: 10 mm at 600 dpi counts as 236 in
    // the centring and as 237 in the push below.
    mx = static_cast<LONG>(RdMulDivRound(static_cast<DWORD>(mx), static_cast<DWORD>(lResX), 254));
    my = static_cast<LONG>(RdMulDivRound(static_cast<DWORD>(my), static_cast<DWORD>(lResY), 254));
    *px = (S.cxPrintDots - mx - u) / 2;
    *py = (S.cyPrintDots - my - v) / 2;
    SHORT nMargin = SideMargin(pdev);
    LONG dx = BindingDots(nMargin, lResX);
    LONG dy = BindingDots(nMargin, lResY);
    // The centring above leaves the margin free on the right or at the bottom, so the page is
    // pushed only when the binding edge lies left or at the top. Odd sides are mirrored: there
    // edge 1 pushes and edge 0 does not.
    if (RdIsOddSide(pdev)) {
        if (e == 1 || e == 5 || e == 16) {
            *px += dx;
        } else if (e == 3 || e == 7) {
            *py += dy;
        }
    } else {
        if (e == 0 || e == 4 || e == 15) {
            *px += dx;
        } else if (e == 2 || e == 6 || e == 17) {
            *py += dy;
        }
    }
    return TRUE;
}

BOOL RdGetShiftOffsets(RDPDEV* pdev, WORD wPage, LONG* pbx, LONG* pby, LONG* pix, LONG* piy) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    OEMDEV* p = Oem(pJob);
    auto* pSnapshot = reinterpret_cast<BINDINGSNAPSHOT*>(pdev->Xl.abBindingSnap);
    // The first page of a sheet has to come through here before the others, since it fills the
    // snapshot that they read.
    if (RdIsNupOrBooklet(p)) {
        const RDNUPLAYOUT* pLayout = RdGetNupLayout(pdev);
        if (pLayout->cPages > 0 && wPage % pLayout->cPages != 0) {
            // The other pages of the sheet take the first page's binding: computed over a copy of the
            // settings that holds the snapshot, the job's own settings are put back afterwards.
            BINDINGSNAPSHOT own;
            TakeSnapshot(p, &own);
            BINDINGSNAPSHOT first;
            memcpy(&first, pSnapshot, sizeof(first));
            // The snapshot goes into the live job settings because the functions below also read
            // them through pdev. Leaving before the second PutSnapshot would keep the first page's
            // values in the job.
            PutSnapshot(&first, p);
            RdCalcBindingShift(pdev, pJob, pbx, pby);
            RdCalcImageShift(pdev, pJob, pix, piy);
            PutSnapshot(&own, p);
            return TRUE;
        }
        BINDINGSNAPSHOT first;
        TakeSnapshot(p, &first);
        memcpy(pSnapshot, &first, sizeof(first));
    }
    RdCalcBindingShift(pdev, pJob, pbx, pby);
    RdCalcImageShift(pdev, pJob, pix, piy);
    return TRUE;
}
