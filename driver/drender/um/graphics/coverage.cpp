#include "graphics/coverage.h"

#include <algorithm>

#include "graphics/graphics.h"

VOID GrMeasurePageCoverage(RDPDEV* pdev) {
    // The drawing-started flag is clear until the first drawing call of the next page.
    pdev->Xl.dwPageValue904 = 0;
    // A new page starts with the page clip on the printer: the cached clip is forgotten with it.
    GrForgetClip(pdev);
    GrFreeClipPathCache(pdev);
    // TODO(coverage): the marked-area estimate of the page from the recorded rectangles.
}

VOID GrAddCoverageRect(RDPDEV* pdev, const RECTL* prc) {
    // TODO(coverage): the rectangle list of the marked-area estimate; until it exists nothing is recorded.
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(prc);
}

BOOL GrIntersectRect(RECTL* prcOut, const RECTL* pa, const RECTL* pb) {
    prcOut->left = std::max(pa->left, pb->left);
    prcOut->top = std::max(pa->top, pb->top);
    prcOut->right = std::min(pa->right, pb->right);
    prcOut->bottom = std::min(pa->bottom, pb->bottom);
    return prcOut->left < prcOut->right && prcOut->top < prcOut->bottom;
}

VOID GrRecordTextCoverage(RDPDEV* pdev, BOOL bWide, BOOL bGlyphIndex, BOOL bDoubleByte, const VOID* pCodes,
                          DWORD cCodes, CLIPOBJ* pco, STROBJ* pstro) {
    // TODO(coverage): the marked-area estimate records the string's area here.
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(bWide);
    UNREFERENCED_PARAMETER(bGlyphIndex);
    UNREFERENCED_PARAMETER(bDoubleByte);
    UNREFERENCED_PARAMETER(pCodes);
    UNREFERENCED_PARAMETER(cCodes);
    UNREFERENCED_PARAMETER(pco);
    UNREFERENCED_PARAMETER(pstro);
}
