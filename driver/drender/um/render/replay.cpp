// Sheets that show one replayed page more than once: poster tiles and transparency interleaves. The page is
// defined once as a user stream and executed on every sheet that shows it.
#include <cstdio>
#include <cstring>

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xlpath.h"
#include "render/compose.h"
#include "render/framing.h"
#include "render/imposition.h"
#include "render/jobsettings.h"
#include "render/overlay.h"
#include "render/tabpaper.h"

namespace {

constexpr SHORT kInterleafMediaType = 257;

OEMDEV* JobOem(RDPDEV* pdev) {
    return RdGetPrivateDevmode(RdGetJobDevmode(pdev));
}

// Narrows by dropping the high bits and does not clamp: 40,000 becomes -25,536, so callers must
// keep coordinates within 16 bits.
SHORT Short(LONGLONG v) {
    return static_cast<SHORT>(static_cast<LONG>(v));
}

VOID ColorSpace(RDPDEV* pdev) {
    XlWriteSetColorSpace(pdev, JobOem(pdev)->nColorMode == 1 ? 1 : 2, nullptr, 0);
}

// One sheet of the stream: its page (as a whole or as one poster tile), the margin line, and its end.
VOID StreamSheet(RDPDEV* pdev, const RDPAGESETUP* pSetup, const CHAR* pszName, WORD wSheetCopies, LONG tiles,
                 const LONG* pl, LONG column, LONG row) {
    XLSTATE& xl = pdev->Xl;
    RdBeginComposedSheet(pdev, pSetup);
    RdOverlayHook(pdev, 0);
    BOOL bImposing = RdIsNupOrBooklet(JobOem(pdev));
    // Zero-based index taken from the count of pages placed, read only after the sheet has begun:
    // a count of 1 gives page 0.
    WORD wPage = static_cast<WORD>(xl.wNupPagesPlaced - 1);
    if (!bImposing) {
        RdApplyPageTransform(pdev, wPage);
    }
    if (tiles <= 1) {
        XlWriteExecStream(pdev, pszName);
    } else {
        RdDrawPosterTile(pdev, wPage, pszName, tiles, pl[2], pl[3], column, row);
    }
    RdResetPageState(pdev);
    RdDrawPageFrame(pdev, pl[0], pl[1], pl[2], pl[3]);
    RdOverlayHook(pdev, 1);
    RdTabProcHook(pdev, pSetup);
    XlWriteEndPage(pdev, wSheetCopies);
    RdResetPageState(pdev);
    // The page end has just been written, so the flag must drop before the post hook and the next
    // sheet see it.
    xl.bSheetOpen = 0;
    RdTabProcPostHook(pdev, pSetup);
}

} // namespace

BOOL RdIsStreamReplay(RDPDEV* pdev) {
    return RdGetInterleafMode(pdev) != 0 || RdGetPosterTiles(pdev) > 1;
}

// Only modes 1 and 2 count, and only while the job qualifies as an interleave; every other value
// reads as 0, meaning no interleaf.
LONG RdGetInterleafMode(RDPDEV* pdev) {
    const OEMDEV* p = JobOem(pdev);
    return RdIsOhpInterleave(p) && (p->nOHPMode == 1 || p->nOHPMode == 2) ? p->nOHPMode : 0;
}

// Defines the page once, then executes it per copy, row and column. Two copies of a 2 x 2 poster
// give 8 sheets, or 16 with an interleaf after each. FALSE means the definition failed and no
// sheet was begun. The loops rely on a tile count of at least 1.
BOOL RdPrintStreamSheets(RDPDEV* pdev, const PAGEREC* pFirst, LONG nFirst, BYTE* pbBuffer, DWORD cbBuffer,
                         WORD wPageCopies, WORD wSheetCopies) {
    XLSTATE& xl = pdev->Xl;
    xl.bCapture = 0;
    auto* pStore = static_cast<PAGESTORE*>(xl.pPageStore);
    PAGEREC rec;
    memset(&rec, 0, sizeof(rec));
    RdInitPageRecord(&rec, 0, pStore, &pFirst->PageSetup);
    rec.dwPageNumber = static_cast<DWORD>(nFirst);
    CHAR szName[16];
    snprintf(szName, sizeof(szName), "P%ld", static_cast<long>(nFirst + 1));
    if (pStore == nullptr || !RdDefineStream(pdev, &rec, szName, pbBuffer, cbBuffer)) {
        return FALSE;
    }
    LONG tiles = RdGetPosterTiles(pdev);
    LONG al[4] = {};
    RdCalcLayoutOrigin(pdev, &al[0], &al[1], &al[2], &al[3]);
    LONG nInterleaf = RdGetInterleafMode(pdev);
    // The interleaf keeps the page's setup except for its tray and media type.
    RDPAGESETUP interleaf = pFirst->PageSetup;
    interleaf.nDefaultSource = JobOem(pdev)->nOHPTray;
    interleaf.nMediaType = kInterleafMediaType;
    for (WORD c = 0; c < wPageCopies; c++) {
        for (LONG k = 0; k < tiles; k++) {
            for (LONG l = 0; l < tiles; l++) {
                // The inner index is the column, so two tiles go out as (0,0), (1,0), (0,1),
                // (1,1).
                StreamSheet(pdev, &pFirst->PageSetup, szName, wSheetCopies, tiles, al, l, k);
                // Mode 2 repeats the same content on the interleaf, while mode 1 leaves that sheet
                // blank.
                if (nInterleaf == 2) {
                    StreamSheet(pdev, &interleaf, szName, wSheetCopies, tiles, al, l, k);
                } else if (nInterleaf == 1) {
                    RdWriteBlankPage(pdev, &interleaf, wSheetCopies);
                }
                RdResetPageState(pdev);
            }
        }
    }
    // The stream may go only after the last sheet, since each sheet executes it by name.
    XlWriteRemoveStream(pdev, szName);
    return TRUE;
}

BOOL RdDrawPosterTile(RDPDEV* pdev, WORD wPage, const CHAR* pszName, LONG tiles, LONG width, LONG height,
                      LONG column, LONG row) {
    XLSTATE& xl = pdev->Xl;
    const OEMDEV* p = JobOem(pdev);
    XlWritePushGS(pdev);
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    RdGetShiftOffsets(pdev, wPage, &bx, &by, &ix, &iy);
    XlWriteSetPageScale(pdev, tiles * 1000000, tiles * 1000000);
    // The tile's window and the page's shift in page units: the page is enlarged tiles times.
    LONGLONG num, den;
    if (!p->bScaleAuto) {
        LONG lPercent = RdCalcScalePercent(pdev);
        // A percentage of 0 or less makes z 0, which leads to the fallback below.
        LONGLONG z = lPercent > 0 ? static_cast<LONGLONG>(p->nScale) * 100 / lPercent : 0;
        num = 100;
        den = tiles * z;
    } else {
        LONG sx = 0, sy = 0;
        RdCalcFitScale(pdev, &sx, &sy);
        num = 10000;
        // Only sx counts: 1,000,000 with two tiles gives 10000 / 20000, one half. An sx under 100
        // truncates to 0 and takes the fallback.
        den = static_cast<LONGLONG>(tiles) * (sx / 100);
    }
    if (den <= 0) {
        // A scale of nothing: the tile is the page's own share.
        num = 1;
        den = tiles;
    }
    // Size of one tile in enlarged page units. A width of 4,800 with two tiles and a ratio of one
    // half gives 2,400.
    LONGLONG cw = width * num / den, ch = height * num / den;
    SHORT ox = Short((ix + bx) * num / den), oy = Short((iy + by) * num / den);
    SHORT ex = Short(column * cw), ey = Short(row * ch);
    // The negated corner pulls the tile to the sheet's origin: column 1 of that example starts at
    // -2,400. XlWriteSetPageOrigin takes no coordinates, so both fields must be set first.
    xl.sPageOriginX = static_cast<SHORT>(-ex);
    xl.sPageOriginY = static_cast<SHORT>(-ey);
    XlWriteSetPageOrigin(pdev);
    XlWriteExecStream(pdev, pszName);
    // The page has set the printer's graphics state its own way: nothing written before counts.
    RdResetXlGraphicsState(pdev);
    // With the even-odd rule everything of the enlarged page outside the tile's window turns white.
    XlWriteSetClipToPage(pdev);
    ColorSpace(pdev);
    const BYTE abWhite[3] = {0xFF, 0xFF, 0xFF};
    XlWriteSetBrushSource(pdev, abWhite, 0, 0, 0, 0, FALSE);
    XlUpdateRop(pdev, 0, 0xF0);
    XlUpdateFillMode(pdev, 1);
    XlWriteNewPath(pdev);
    XLBOX16 page = {0, 0, Short(tiles * cw - 1), Short(tiles * ch - 1)};
    // Corners are inclusive, hence the -1: column 1 spans 2,400 to 4,799 before the shift is taken
    // off. Points in the window lie inside both rectangles and so stay unpainted.
    XLBOX16 window = {Short(ex - ox), Short(ey - oy), Short(ex + cw - 1 - ox), Short(ey + ch - 1 - oy)};
    XlWriteRectanglePath(pdev, 2, &page);
    XlWriteRectanglePath(pdev, 2, &window);
    XlWritePaintPath(pdev);
    XlWritePopGS(pdev);
    return TRUE;
}

// Outlines the layout area, or writes nothing and still returns TRUE when the job has no margin
// line. The push and pop keep its pen, brush and origin from later drawing.
BOOL RdDrawPageFrame(RDPDEV* pdev, LONG x, LONG y, LONG width, LONG height) {
    XLSTATE& xl = pdev->Xl;
    if (JobOem(pdev)->nPosterMarginLine == 0) {
        return TRUE;
    }
    XlWritePushGS(pdev);
    XlWriteSetPageDefaultCTM(pdev);
    xl.sPageOriginX = Short(x);
    xl.sPageOriginY = Short(y);
    XlWriteSetPageOrigin(pdev);
    ColorSpace(pdev);
    XlUpdateFillMode(pdev, 0);
    const BYTE abBlack[3] = {0, 0, 0};
    XlWriteSetPenSource(pdev, abBlack, FALSE);
    XlSetLineDashStyle(pdev, 2, nullptr, 0);
    // The null brush leaves the interior unfilled, so the page beneath stays visible.
    XlWriteSetBrushSource(pdev, nullptr, 0, 0, 0, 0, TRUE);
    XLBOX16 box = {0, 0, Short(width - 1), Short(height - 1)};
    XlWriteRectangle(pdev, 2, &box);
    XlWritePaintPath(pdev);
    XlWritePopGS(pdev);
    return TRUE;
}
