// The marked-area estimate of a page.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/rdpdev.h"

// Measures the marked area of the page just sent; clears the page's drawing-started flag and its clip cache.
VOID GrMeasurePageCoverage(RDPDEV* pdev);

// Records a drawn rectangle of the page.
VOID GrAddCoverageRect(RDPDEV* pdev, const RECTL* prc);
// The intersection of two rectangles; FALSE when it is empty.
BOOL GrIntersectRect(RECTL* prcOut, const RECTL* pa, const RECTL* pb);
// Records the clip's bounds, the destination, or their intersection.
VOID GrRecordDrawnArea(RDPDEV* pdev, CLIPOBJ* pco, const RECTL* prclDest);
// The marked area of a string for the blank-page check: its codes (16-bit or bytes), the clip and the
// string's glyph positions.
VOID GrRecordTextCoverage(RDPDEV* pdev, BOOL bWide, BOOL bGlyphIndex, BOOL bDoubleByte, const VOID* pCodes,
                          DWORD cCodes, CLIPOBJ* pco, STROBJ* pstro);
