#include "graphics/coverage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "graphics/graphics.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xltext.h"
#include "render/jobsettings.h"
#include "render/pagestore.h"

namespace {

// The estimate is kept only for jobs that check for blank pages, and never while a form is made or
// applied through the printer, or when the spooler replays the job itself.
BOOL EstimateOn(RDPDEV* pdev) {
    return GrVectorAreaConditions(pdev, FALSE);
}

// The set pixels of a 1-bit bitmap whose rows are cbRow bytes apart.
ULONGLONG CountSetBits(const BYTE* pBits, LONG lDelta, ULONG cbRow, LONG cRows) {
    ULONGLONG c = 0;
    for (LONG y = 0; y < cRows; ++y) {
        const BYTE* row = pBits + static_cast<ptrdiff_t>(y) * lDelta;
        for (ULONG i = 0; i < cbRow; ++i) {
            c += static_cast<ULONGLONG>(std::popcount(static_cast<unsigned>(row[i])));
        }
    }
    return c;
}

// The last record of the captured pages, or nullptr when there is none.
PAGEREC* LastPageRecord(RDPDEV* pdev) {
    LONG c = pdev->Xl.cPageRecords;
    auto* recs = static_cast<PAGEREC*>(pdev->Xl.pPageRecords);
    return recs != nullptr && c > 0 ? &recs[c - 1] : nullptr;
}

} // namespace

BOOL GrMeasurePageCoverage(RDPDEV* pdev) {
    // The drawing-started flag is clear until the first drawing call of the next page.
    pdev->Xl.dwPageValue904 = 0;
    // A new page starts with the page clip on the printer: the cached clip is forgotten with it.
    GrForgetClip(pdev);
    GrFreeClipPathCache(pdev);
    PAGEREC* pRec = LastPageRecord(pdev);
    if (!EstimateOn(pdev) || pRec == nullptr) {
        GrClearCoverageRects(pdev);
        return TRUE;
    }
    const XLSTATE& xl = pdev->Xl;
    const ULONG cx = xl.cxMarkPage, cy = xl.cyMarkPage;
    BOOL bResult = FALSE;
    HBITMAP hbm = nullptr;
    if (cx > 0 && cy > 0 && cx <= static_cast<ULONG>(std::numeric_limits<LONG>::max()) &&
        cy <= static_cast<ULONG>(std::numeric_limits<LONG>::max())) {
        SIZEL size{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        hbm = EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    }
    if (hbm != nullptr) {
        SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        if (pso != nullptr && pso->pvScan0 != nullptr) {
            BRUSHOBJ brush{};
            brush.iSolidColor = 0xFFFFFF;
            for (DWORD i = 0; i < xl.cMarkedRects; ++i) {
                RECTL rc = xl.pMarkedRects[i];
                EngBitBlt(pso, nullptr, nullptr, nullptr, nullptr, &rc, nullptr, nullptr, &brush, nullptr,
                          0xFFFF);
            }
            // Rows of whole 32-bit words; the padding past the page's width stays 0.
            ULONG cbRow = (cx + 31) / 32 * 4;
            ULONGLONG cSet = CountSetBits(static_cast<const BYTE*>(pso->pvScan0), pso->lDelta, cbRow,
                                          static_cast<LONG>(cy));
            double area = static_cast<double>(cx) * static_cast<double>(cy);
            if (!RdGetJobDevmode(pdev)->DrvDevMode.OemDev.bStopBlankPaper || xl.dwPageMarks != 0) {
                FLOAT ratio = static_cast<FLOAT>(static_cast<double>(cSet) / area);
                static_assert(offsetof(PAGEREC, PageSetup.abZero516) == 540);
                memcpy(pRec->PageSetup.abZero516, &ratio, sizeof(ratio));
            }
            bResult = TRUE;
        }
        if (pso != nullptr) {
            EngUnlockSurface(pso);
        }
        if (!EngDeleteSurface(reinterpret_cast<HSURF>(hbm))) {
            bResult = FALSE;
        }
    }
    GrClearCoverageRects(pdev);
    return bResult;
}

BOOL GrAddCoverageRect(RDPDEV* pdev, const RECTL* prc) {
    if (prc == nullptr || !EstimateOn(pdev)) {
        return FALSE;
    }
    XLSTATE& xl = pdev->Xl;
    if (xl.cMarkedRects == xl.cMarkedRectsMax) {
        // The array doubles when it is full; on failure the earlier rectangles stay.
        DWORD cNew = xl.cMarkedRectsMax == 0 ? 16 : xl.cMarkedRectsMax * 2;
        if (cNew <= xl.cMarkedRectsMax || cNew > std::numeric_limits<DWORD>::max() / sizeof(RECTL)) {
            return FALSE;
        }
        auto* p =
            static_cast<RECTL*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(cNew) * sizeof(RECTL)));
        if (p == nullptr) {
            return FALSE;
        }
        if (xl.pMarkedRects != nullptr) {
            memcpy(p, xl.pMarkedRects, static_cast<SIZE_T>(xl.cMarkedRects) * sizeof(RECTL));
            HeapFree(GetProcessHeap(), 0, xl.pMarkedRects);
        }
        xl.pMarkedRects = p;
        xl.cMarkedRectsMax = cNew;
    }
    xl.pMarkedRects[xl.cMarkedRects++] = *prc;
    return TRUE;
}

VOID GrClearCoverageRects(RDPDEV* pdev) {
    XLSTATE& xl = pdev->Xl;
    if (xl.pMarkedRects != nullptr) {
        HeapFree(GetProcessHeap(), 0, xl.pMarkedRects);
    }
    xl.pMarkedRects = nullptr;
    xl.cMarkedRects = 0;
    xl.cMarkedRectsMax = 0;
}

BOOL GrIntersectRect(RECTL* prcOut, const RECTL* pa, const RECTL* pb) {
    if (prcOut == nullptr || pa == nullptr || pb == nullptr) {
        return FALSE;
    }
    *prcOut = RECTL{};
    return IntersectRect(prcOut, pa, pb);
}

VOID GrRecordTextCoverage(RDPDEV* pdev, BOOL bWide, BOOL bGlyphIndex, BOOL bDoubleByte, const VOID* pCodes,
                          DWORD cCodes, CLIPOBJ* pco, STROBJ* pstro) {
    if (!EstimateOn(pdev)) {
        return;
    }
    if (!XlHasVisibleText(0, bWide, bGlyphIndex, bDoubleByte, pCodes, cCodes) ||
        !XlIsSourceVisible(pdev, XLMARK_TEXT)) {
        return;
    }
    RECTL rc;
    if (pco != nullptr && pstro != nullptr) {
        if (!GrIntersectRect(&rc, &pco->rclBounds, &pstro->rclBkGround)) {
            return;
        }
    } else if (pco != nullptr) {
        rc = pco->rclBounds;
    } else if (pstro != nullptr) {
        rc = pstro->rclBkGround;
    } else {
        return;
    }
    GrAddCoverageRect(pdev, &rc);
}
