// The marked-area estimate of a page.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/rdpdev.h"

// Measures the marked area of the page just sent: the recorded rectangles are painted into a 1-bit bitmap of
// the page, and the share of set pixels is stored as a float at byte 540 of the last captured page's record
// (unless the job drops blank pages and the page has no marks). The list is emptied; the page's
// drawing-started flag and its clip cache are cleared. FALSE when the page bitmap could not be made.
BOOL GrMeasurePageCoverage(RDPDEV* pdev);

// Records a drawn rectangle of the page; FALSE when the estimate is off, prc is null or memory runs out
// (the earlier rectangles stay).
BOOL GrAddCoverageRect(RDPDEV* pdev, const RECTL* prc);
// Empties the rectangle list and frees it.
VOID GrClearCoverageRects(RDPDEV* pdev);
// The intersection of two rectangles; FALSE (and an empty result) when they do not meet or a pointer is null.
BOOL GrIntersectRect(RECTL* prcOut, const RECTL* pa, const RECTL* pb);
// Records the clip's bounds, the destination, or their intersection.
VOID GrRecordDrawnArea(RDPDEV* pdev, CLIPOBJ* pco, const RECTL* prclDest);
// The marked area of a string for the blank-page check: nothing for a string without a visible character or
// an invisible source; else the clip's bounds, the string's background box, or where they meet.
VOID GrRecordTextCoverage(RDPDEV* pdev, BOOL bWide, BOOL bGlyphIndex, BOOL bDoubleByte, const VOID* pCodes,
                          DWORD cCodes, CLIPOBJ* pco, STROBJ* pstro);
