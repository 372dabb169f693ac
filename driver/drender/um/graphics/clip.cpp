// Clip: the page clip, rectangles and complex clips as paths, with their caches.
#include <cstring>

#include <drvrecords.h>

#include "graphics/graphics.h"
#include "pclxl/xlpath.h"

namespace {
constexpr BYTE kInterior = 0;
}

GRCLIPCACHE* GrClipCache(RDPDEV* pdev) {
    // The cache lives in a plain byte array inside the writer state, so the cast below holds only
    // while both sizes agree. A field added to GRCLIPCACHE stops the build here until the array is
    // resized with it.
    static_assert(sizeof(pdev->Xl.abClipCache) == sizeof(GRCLIPCACHE));
    return reinterpret_cast<GRCLIPCACHE*>(pdev->Xl.abClipCache);
}

VOID GrForgetClip(RDPDEV* pdev) {
    GRCLIPCACHE* c = GrClipCache(pdev);
    // The bounds may stay stale. Complexity 0 is DC_TRIVIAL, so the next rectangle fails the
    // DC_RECT comparison in GrSetClip before its bounds matter, and is sent again.
    c->iUniq = 0;
    c->iDComplexity = c->iFComplexity = c->iMode = c->fjOptions = 0;
}

LONG GrSetClip(RDPDEV* pdev, CLIPOBJ* pco, VOID* pvUnused) {
    UNREFERENCED_PARAMETER(pvUnused);
    if (pdev->Xl.bNoClip != 0) {
        return 1;
    }
    GRCLIPCACHE* c = GrClipCache(pdev);
    if (pco != nullptr) {
        const RECTL& rc = pco->rclBounds;
        // Only a rectangle can be skipped as already set; a complex clip has its path sent on
        // every call.
        if (pco->iUniq == c->iUniq && pco->iDComplexity == c->iDComplexity && pco->iDComplexity == DC_RECT &&
            std::memcmp(&rc, &c->rclBounds, sizeof(RECTL)) == 0) {
            return 1;
        }
        if (pco->iUniq != 0) {
            c->iUniq = pco->iUniq;
            c->iDComplexity = pco->iDComplexity;
            c->iFComplexity = pco->iFComplexity;
            c->iMode = pco->iMode;
            c->fjOptions = pco->fjOptions;
            if (pco->iDComplexity == DC_RECT) {
                c->rclBounds = rc;
            }
        }
        if (pco->iDComplexity == DC_RECT) {
            XlSetPageClip(pdev);
            XlUpdateClipMode(pdev, 1);
            BOOL bScaleAuto = RdGetJobDevmode(pdev)->DrvDevMode.OemDev.bScaleAuto != 0;
            if (!(pdev->Xl.bWatermarkDrawing != 0 && !bScaleAuto)) {
                XLBOX16 box{static_cast<SHORT>(rc.left), static_cast<SHORT>(rc.top),
                            static_cast<SHORT>(rc.right), static_cast<SHORT>(rc.bottom)};
                XlSetClipRectangle(pdev, kInterior, &box);
            }
            GrFreeClipPathCache(pdev);
            return 1;
        }
        if (pco->iDComplexity == DC_COMPLEX) {
            PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
            // A path from CLIPOBJ_ppoGetPath belongs to the caller, so it is deleted here once it
            // is sent.
            if (ppo != nullptr) {
                GrSendPath(pdev, ppo, TRUE);
                EngDeletePath(ppo);
            }
            return 1;
        }
    } else {
        GrForgetClip(pdev);
    }
    // Reached without a clip object, or with one that is neither a rectangle nor complex, such as
    // DC_TRIVIAL: the page clip alone applies.
    XlSetPageClip(pdev);
    XlUpdateClipMode(pdev, 0);
    GrFreeClipPathCache(pdev);
    return 1;
}
