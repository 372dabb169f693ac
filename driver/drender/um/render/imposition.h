// Placement of pages on the sheet: the N-up and booklet layouts with their page orders and cells, the page
// transform of each placed page, the page border and cut lines, and the binding and image shifts.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// An N-up layout: pages per sheet, the sheet orientation for portrait and for landscape pages (1 portrait,
// 2 landscape), the grid when the layout orientation is not portrait and when it is.
struct RDNUPLAYOUT {
    LONG cPages;
    LONG nSheetForPortrait;
    LONG nSheetForLandscape;
    LONG cColumnsTurned;
    LONG cRowsTurned;
    LONG cColumnsPortrait;
    LONG cRowsPortrait;
};

// The layout of the job: the booklet's when it is a booklet, else its N-up kind's (a kind outside the table
// counts as 2-up, the setting's default).
const RDNUPLAYOUT* RdGetNupLayout(RDPDEV* pdev);
// nOrientation, or when imposing the layout's sheet orientation for the page orientation.
LONG RdGetSheetOrientation(RDPDEV* pdev);
// The orientation a composed page is given: turned for 2-up, 6-up and booklets, else nOrientation.
LONG RdGetLayoutPageOrientation(RDPDEV* pdev);

// The page order of an N-up kind (1 to 5, or 0 for the booklet) and a page layout; a layout outside the
// option list takes the default order. nLayoutOrientation chooses the 6-up grid.
const BYTE* RdGetNupOrder(LONG nKind, BOOL bBooklet, LONG nPageLayout, LONG nLayoutOrientation);

// Places page wPage (the sheet page counter) of an N-up or booklet sheet; 1.
BOOL RdImposeNupPage(RDPDEV* pdev, SELFDMODE* pJob, WORD wPage);
BOOL RdCalcNupCells(RDPDEV* pdev, SELFDMODE* pJob);
BOOL RdBeginNupPage(RDPDEV* pdev, SELFDMODE* pJob, WORD wPage);
VOID RdPlaceNupPage(RDPDEV* pdev, WORD wPage);
// Draws the border (or the inner cut lines) of the page placed last (wCounter - 1); 1.
BOOL RdDrawNupBorder(RDPDEV* pdev, SELFDMODE* pJob, WORD wCounter);

// ---- Binding and image shift -----------------------------------------------------------------------------

// The binding edge as the sheet sees it (four-edge devices only).
LONG RdMapBindingEdge(LONG nOrientation, BOOL bTurn, LONG nEdge);
BOOL RdCalcBindingShift(RDPDEV* pdev, SELFDMODE* pJob, LONG* px, LONG* py);
BOOL RdCalcImageShift(RDPDEV* pdev, SELFDMODE* pJob, LONG* px, LONG* py);
// Reduce mode only: the binding margin in 0.1 mm along x or y; FALSE (outputs untouched) otherwise.
BOOL RdGetBindingMargin(RDPDEV* pdev, LONG* pmx, LONG* pmy);
// The reduce-mode scale in millionths; 1,000,000 when binding is off or shifts.
LONG RdCalcBindingShiftScale(RDPDEV* pdev);
BOOL RdCalcReducedShift(RDPDEV* pdev, LONG* px, LONG* py);
// Binding and image offsets of page wPage in dots; the pages after the first of an N-up sheet take the
// first page's settings. FALSE when the settings cannot be set aside.
BOOL RdGetShiftOffsets(RDPDEV* pdev, WORD wPage, LONG* pbx, LONG* pby, LONG* pix, LONG* piy);
