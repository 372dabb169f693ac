#include "graphics/coverage.h"

VOID GrMeasurePageCoverage(RDPDEV* pdev) {
    UNREFERENCED_PARAMETER(pdev);
    // TODO(graphics): the marked-area estimate of the page; nothing is drawn on the page yet.
}
