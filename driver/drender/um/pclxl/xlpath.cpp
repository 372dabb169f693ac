// Path and clip operators.
#include "pclxl/xlpath.h"

#include "pclxl/xlcore.h"
#include "pclxl/xlgstate.h"
#include "pclxl/xlpage.h"
#include "pclxl/xltoken.h"

namespace {

// Sends the point array exactly as it lies in memory, so its element layout has to match the
// PointType that WritePointList announced.
VOID WritePointData(RDPDEV* pdev, const VOID* pPoints, DWORD cb) {
    RdWriteOutput(pdev, pPoints, cb);
}

// NumberOfPoints, PointType, operator and the data header in one call, then the point data.
VOID WritePointList(RDPDEV* pdev, WORD cCount, BYTE bPointType, BYTE nOp, const VOID* pPoints,
                    DWORD cbPoints) {
    XLTOKENBUF t;
    t.UInt16(cCount);
    t.Attr(XLA_NUMBEROFPOINTS);
    t.UByte(bPointType);
    t.Attr(XLA_POINTTYPE);
    t.Op(nOp);
    // The length announced here has to equal the bytes WritePointData sends. A PCL XL reader takes
    // exactly that many bytes as data and parses the next one as a tag.
    t.DataLength(cbPoints, TRUE);
    t.Flush(pdev);
    WritePointData(pdev, pPoints, cbPoints);
}

// XLBOX16 holds signed 16-bit values, and the unsigned form reinterprets the same bits. An edge of
// 40000 is stored as -25536 and goes out as 40000 again, which lets page clips reach 65535 dots.
VOID WriteBoxOp(RDPDEV* pdev, const XLBOX16* pBox, BOOL bUnsigned, BYTE nOp) {
    XLTOKENBUF t;
    if (bUnsigned) {
        t.UInt16Box(static_cast<WORD>(pBox->left), static_cast<WORD>(pBox->top),
                    static_cast<WORD>(pBox->right), static_cast<WORD>(pBox->bottom));
    } else {
        t.SInt16Box(pBox->left, pBox->top, pBox->right, pBox->bottom);
    }
    t.Attr(XLA_BOUNDINGBOX);
    t.Op(nOp);
    t.Flush(pdev);
}

// The casts drop the high bits, so x and y must already fit in 16 signed bits. XlWriteSetCursor
// ensures this by its range test or through Clamp16.
VOID WriteCursorOp(RDPDEV* pdev, LONG x, LONG y, BYTE nOp) {
    XLTOKENBUF t;
    t.SInt16XY(static_cast<SHORT>(x), static_cast<SHORT>(y));
    t.Attr(XLA_POINT);
    t.Op(nOp);
    t.Flush(pdev);
}

LONG Clamp16(LONG v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Poster kinds 7, 8 and 9 give kind 0 in XlGetNupKind, so a poster job counts here only if it is
// also a booklet job.
BOOL IsNupOrBooklet(const XLJOBINFO& info) {
    return XlGetNupKind(info) != 0 || XlIsBookletJob(info);
}

// The printable extent divided by the job scale (N-up and booklet sheets without automatic scaling).
VOID GetSheetExtent(RDPDEV* pdev, const XLJOBINFO& info, LONG* pcx, LONG* pcy) {
    XlGetPrintableExtent(pdev, pcx, pcy);
    if (!info.bScaleAuto) {
        XLPAGEGEOM geom{};
        RdGetXlPageGeometry(pdev, &geom);
        // A percentage of 0 is read as 100, which also keeps the next division valid.
        LONG lPercent = geom.nScalePercent != 0 ? geom.nScalePercent : 100;
        // The job scale relative to the page's own percentage. With nScale 50 and 100 percent, s
        // is 50 and an extent of 4800 becomes 9600. When s comes out as 0 the extent stays
        // undivided.
        LONG s = info.nScale * 100 / lPercent;
        if (s != 0) {
            *pcx = *pcx * 100 / s;
            *pcy = *pcy * 100 / s;
        }
    }
}

// Both dimensions must match in the same order: a sheet with width and height exchanged does not
// count, unless bSpecialPaper is set.
BOOL IsPageOnOwnSheet(RDPDEV* pdev) {
    XLPAGEGEOM geom{};
    RdGetXlPageGeometry(pdev, &geom);
    return geom.bSpecialPaper ||
           (geom.SheetB.cxSheet == geom.cxJobPaper && geom.SheetB.cySheet == geom.cyJobPaper);
}

} // namespace

VOID XlWriteNewPath(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_NEWPATH);
}

// The page mark feeds blank-page detection. XlWriteNewPath sets none, because starting a path puts
// nothing on the page.
VOID XlWriteCloseSubPath(RDPDEV* pdev) {
    XlMarkPage(pdev, XLMARK_CLOSESUBPATH);
    XlWriteOperator(pdev, XLOP_CLOSESUBPATH);
}

VOID XlWritePaintPath(RDPDEV* pdev) {
    XlMarkPage(pdev, XLMARK_PAINTPATH);
    XlWriteOperator(pdev, XLOP_PAINTPATH);
}

VOID XlWriteSetCursor(RDPDEV* pdev, LONG x, LONG y) {
    if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767) {
        WriteCursorOp(pdev, x, y, XLOP_SETCURSOR);
        return;
    }
    // Outside the 16-bit range: move to the edge of the range on that axis, then on in relative steps.
    LONG bx = (x >= -32768 && x <= 32767) ? 0 : Clamp16(x);
    // An axis that is in range starts at 0, and its whole distance is covered by the relative
    // steps below.
    LONG by = (y >= -32768 && y <= 32767) ? 0 : Clamp16(y);
    WriteCursorOp(pdev, bx, by, XLOP_SETCURSOR);
    LONG dx = x - bx;
    LONG dy = y - by;
    // For x = 70000 and y = 100 the absolute move goes to (32767, 0), leaving (37233, 100). The
    // steps are then (32767, 100) and (4466, 0). Each pass brings both remainders closer to zero,
    // so the loop ends.
    do {
        LONG sx = Clamp16(dx);
        LONG sy = Clamp16(dy);
        WriteCursorOp(pdev, sx, sy, XLOP_SETCURSORREL);
        dx -= sx;
        dy -= sy;
    } while (dx != 0 || dy != 0);
}

// Uses the first point only; further points are ignored, and an empty or null list writes nothing.
VOID XlMoveTo(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    if (cPoints != 0 && pPoints != nullptr) {
        XlWriteSetCursor(pdev, pPoints[0].x, pPoints[0].y);
    }
}

// The mark is set before the points are checked, so a call with no points still marks the page.
// The other path writers keep the same order.
VOID XlWriteLinePath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    XlMarkPage(pdev, XLMARK_LINEPATH);
    if (pPoints == nullptr || cPoints == 0) {
        return;
    }
    // A single point travels as an EndPoint attribute inside the operator, which needs no point
    // list and no data block.
    if (cPoints < 2) {
        XLTOKENBUF t;
        t.SInt16XY(pPoints[0].x, pPoints[0].y);
        t.Attr(XLA_ENDPOINT);
        t.Op(XLOP_LINEPATH);
        t.Flush(pdev);
        return;
    }
    WritePointList(pdev, cPoints, XLPT_SINT16, XLOP_LINEPATH, pPoints, static_cast<DWORD>(cPoints) * 4);
}

// The count goes out as given. PCL XL reads Bezier points in threes, two control points and an end
// point, starting from the current cursor.
VOID XlWriteBezierPath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    XlMarkPage(pdev, XLMARK_BEZIERPATH);
    if (pPoints == nullptr || cPoints == 0) {
        return;
    }
    WritePointList(pdev, cPoints, XLPT_SINT16, XLOP_BEZIERPATH, pPoints, static_cast<DWORD>(cPoints) * 4);
}

VOID XlWriteLineRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType) {
    XlMarkPage(pdev, XLMARK_LINERELPATH);
    if (pPoints == nullptr || cPoints == 0) {
        return;
    }
    // Types above 1 use two 16-bit values per point, the others two bytes. Ten points therefore
    // take 40 or 20 bytes.
    DWORD cbPoint = bPointType > 1 ? 4 : 2;
    WritePointList(pdev, cPoints, bPointType, XLOP_LINERELPATH, pPoints, cPoints * cbPoint);
}

VOID XlWriteBezierRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType) {
    XlMarkPage(pdev, XLMARK_BEZIERRELPATH);
    if (pPoints == nullptr || cPoints == 0) {
        return;
    }
    DWORD cbPoint = bPointType > 1 ? 4 : 2;
    WritePointList(pdev, cPoints, bPointType, XLOP_BEZIERRELPATH, pPoints, cPoints * cbPoint);
}

// cCorners only gates the call: below 2 nothing is written, and a larger count changes nothing,
// since the box already holds both corners.
VOID XlWriteRectanglePath(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox) {
    XlMarkPage(pdev, XLMARK_RECTANGLEPATH);
    if (pBox == nullptr || cCorners < 2) {
        return;
    }
    WriteBoxOp(pdev, pBox, FALSE, XLOP_RECTANGLEPATH);
}

// Same operator as XlWriteRectanglePath but with unsigned edges. XlClipToPrintableArea passes
// bMark as FALSE, so a rectangle that serves only as a clip does not make a blank page look used.
VOID XlWriteRectanglePathU(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox, BOOL bMark) {
    if (bMark) {
        XlMarkPage(pdev, XLMARK_RECTANGLEPATHU);
    }
    if (pBox == nullptr || cCorners < 2) {
        return;
    }
    WriteBoxOp(pdev, pBox, TRUE, XLOP_RECTANGLEPATH);
}

// Paints the box directly with the Rectangle operator instead of adding it to the current path.
VOID XlWriteRectangle(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox) {
    XlMarkPage(pdev, XLMARK_RECTANGLE);
    if (pBox == nullptr || cCorners < 2) {
        return;
    }
    WriteBoxOp(pdev, pBox, FALSE, XLOP_RECTANGLE);
}

// Returns 1 even when XlMoveTo had no point to write; the result carries no error information, and
// the same goes for the other emitters.
LONG XlEmitMoveTo(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    XlMoveTo(pdev, cPoints, pPoints);
    return 1;
}

LONG XlEmitLinePath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    XlWriteLinePath(pdev, cPoints, pPoints);
    return 1;
}

LONG XlEmitBezierPath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints) {
    XlWriteBezierPath(pdev, cPoints, pPoints);
    return 1;
}

LONG XlEmitLineRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType) {
    XlWriteLineRelPath(pdev, cPoints, pPoints, bPointType);
    return 1;
}

LONG XlEmitBezierRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType) {
    XlWriteBezierRelPath(pdev, cPoints, pPoints, bPointType);
    return 1;
}

LONG XlEmitRectangle(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox, BOOL bPath) {
    if (bPath) {
        XlWriteRectanglePath(pdev, cCorners, pBox);
    } else {
        XlWriteRectangle(pdev, cCorners, pBox);
    }
    return 1;
}

// Writes the operator only. A caller that replaces the clip this way must also clear
// dwPageClipWritten, as XlSetClipPath does, or XlSetPageClip will skip its work.
VOID XlWriteSetClipReplace(RDPDEV* pdev, BYTE bRegion) {
    XLTOKENBUF t;
    t.UByte(bRegion);
    t.Attr(XLA_CLIPREGION);
    t.Op(XLOP_SETCLIPREPLACE);
    t.Flush(pdev);
}

VOID XlWriteSetClipIntersect(RDPDEV* pdev, BYTE bRegion) {
    XLTOKENBUF t;
    t.UByte(bRegion);
    t.Attr(XLA_CLIPREGION);
    t.Op(XLOP_SETCLIPINTERSECT);
    t.Flush(pdev);
}

VOID XlWriteSetClipRectangle(RDPDEV* pdev, BYTE bRegion, SHORT left, SHORT top, SHORT right, SHORT bottom) {
    XLTOKENBUF t;
    t.SInt16Box(left, top, right, bottom);
    t.Attr(XLA_BOUNDINGBOX);
    t.UByte(bRegion);
    t.Attr(XLA_CLIPREGION);
    t.Op(XLOP_SETCLIPRECTANGLE);
    t.Flush(pdev);
}

VOID XlWriteSetClipRectangleU(RDPDEV* pdev, BYTE bRegion, WORD left, WORD top, WORD right, WORD bottom) {
    XLTOKENBUF t;
    t.UInt16Box(left, top, right, bottom);
    t.Attr(XLA_BOUNDINGBOX);
    t.UByte(bRegion);
    t.Attr(XLA_CLIPREGION);
    t.Op(XLOP_SETCLIPRECTANGLE);
    t.Flush(pdev);
}

VOID XlWriteSetClipToPage(RDPDEV* pdev) {
    XlWriteOperator(pdev, XLOP_SETCLIPTOPAGE);
}

VOID XlWriteSetClipMode(RDPDEV* pdev, BYTE bMode) {
    XLTOKENBUF t;
    t.UByte(bMode);
    t.Attr(XLA_CLIPMODE);
    t.Op(XLOP_SETCLIPMODE);
    t.Flush(pdev);
}

// Writes only on a change. The shadow value 255 means unset, so after a reset the next real mode
// is written again.
VOID XlUpdateClipMode(RDPDEV* pdev, BYTE bMode) {
    XLSTATE* xl = RdGetXlState(pdev);
    if (xl->bClipMode != bMode) {
        XlWriteSetClipMode(pdev, bMode);
        xl->bClipMode = bMode;
    }
}

// Replacing the clip discards the page limit, so XlClipToPrintableArea intersects it back in
// afterwards. The flag stays 0 because the clip is now this path, not the whole page, and the next
// XlSetPageClip has to write again.
VOID XlSetClipPath(RDPDEV* pdev, BYTE bRegion) {
    XlWriteSetClipReplace(pdev, bRegion);
    RdGetXlState(pdev)->dwPageClipWritten = 0;
    XlClipToPrintableArea(pdev, bRegion);
}

// A null box leaves both the clip and the page-clip flag as they were.
VOID XlSetClipRectangle(RDPDEV* pdev, BYTE bRegion, const XLBOX16* pBox) {
    if (pBox == nullptr) {
        return;
    }
    XlWriteSetClipRectangle(pdev, bRegion, pBox->left, pBox->top, pBox->right, pBox->bottom);
    RdGetXlState(pdev)->dwPageClipWritten = 0;
    XlClipToPrintableArea(pdev, bRegion);
}

VOID XlSetClipRectangleU(RDPDEV* pdev, BYTE bRegion, const XLBOX16* pBox) {
    if (pBox == nullptr) {
        return;
    }
    XlWriteSetClipRectangleU(pdev, bRegion, static_cast<WORD>(pBox->left), static_cast<WORD>(pBox->top),
                             static_cast<WORD>(pBox->right), static_cast<WORD>(pBox->bottom));
    RdGetXlState(pdev)->dwPageClipWritten = 0;
    XlClipToPrintableArea(pdev, bRegion);
}

// Takes the larger of the two opposite margins off both sides, so the extent is symmetric about
// the sheet centre. With 5000 sheet dots, 4800 print dots and an offset of 80, the far margin is
// 120 and the result is 5000 - 240 = 4760.
VOID XlGetPrintableExtent(RDPDEV* pdev, LONG* pcx, LONG* pcy) {
    XLPAGEGEOM geom{};
    RdGetXlPageGeometry(pdev, &geom);
    const RDPAPERGEOM& b = geom.SheetB;
    LONG lRight = b.cxSheetDots - b.cxPrintDots - b.xOffsetDots;
    LONG lBottom = b.cySheetDots - b.cyPrintDots - b.yOffsetDots;
    LONG cx = b.cxSheetDots - 2 * (lRight > b.xOffsetDots ? lRight : b.xOffsetDots);
    LONG cy = b.cySheetDots - 2 * (lBottom > b.yOffsetDots ? lBottom : b.yOffsetDots);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    LONG nKind = XlGetNupKind(info);
    // For these layouts width and height are exchanged.
    if (nKind == 1 || nKind == 3 || XlIsBookletJob(info)) {
        LONG t = cx;
        cx = cy;
        cy = t;
    }
    *pcx = cx;
    *pcy = cy;
}

VOID XlGetScaledExtent(RDPDEV* pdev, LONG* pcx, LONG* pcy) {
    XLPAGEGEOM geom{};
    RdGetXlPageGeometry(pdev, &geom);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    const RDPAPERGEOM& b = geom.SheetB;
    const RDPAPERGEOM& p = geom.Page;
    *pcx = b.cxPrintDots;
    *pcy = b.cyPrintDots;
    // The full print area set above is the answer in these cases; the tests also keep zero
    // divisors out of the code below.
    if (info.bScaleAuto || b.cxPrintable == 0 || b.cyPrintable == 0 || b.cxPrintDots == 0 ||
        b.cyPrintDots == 0 || info.nScale == 0) {
        return;
    }
    // Page size as a percentage of the sheet, rounded to nearest by adding half the divisor: 2000
    // on 3000 gives 201500 / 3000 = 67. The smaller axis decides, and a job scale no larger than
    // it needs no reduced extent.
    LONG lRatioW = (p.cxPrintable * 100 + b.cxPrintable / 2) / b.cxPrintable;
    LONG lRatioL = (p.cyPrintable * 100 + b.cyPrintable / 2) / b.cyPrintable;
    LONG lRatio = lRatioW < lRatioL ? lRatioW : lRatioL;
    if (lRatio >= info.nScale) {
        return;
    }
    // The 64-bit product avoids overflow. With 2400 page dots on 4800 sheet dots, dW is 500000, wW
    // is 2400, and at nScale 80 the width becomes 24000000 / 8000 = 3000.
    LONG dW = static_cast<LONG>(static_cast<INT64>(p.cxPrintDots) * 10000 / b.cxPrintDots * 100);
    LONG dL = static_cast<LONG>(static_cast<INT64>(p.cyPrintDots) * 10000 / b.cyPrintDots * 100);
    LONG d = dW < dL ? dW : dL;
    // With nDuplex 3 or 4 and bBookletCapable clear, the full print area stays in place.
    if ((info.nDuplex != 3 && info.nDuplex != 4) || info.bBookletCapable) {
        WORD wW = static_cast<WORD>(static_cast<INT64>(d / 100) * b.cxPrintDots / 10000);
        WORD wL = static_cast<WORD>(static_cast<INT64>(d / 100) * b.cyPrintDots / 10000);
        *pcx = static_cast<LONG>(static_cast<INT64>(wW) * 10000 / (info.nScale * 100));
        *pcy = static_cast<LONG>(static_cast<INT64>(wL) * 10000 / (info.nScale * 100));
    }
}

// Writes the page clip once until something invalidates it. N-up and booklet jobs clip to the
// sheet extent, an automatically scaled page on its own sheet uses SetClipToPage, and the rest
// clip to the scaled extent.
VOID XlSetPageClip(RDPDEV* pdev) {
    XLSTATE* xl = RdGetXlState(pdev);
    // 1 means written; 0 (a clip was set since) and 0xFFFF (after a graphics-state reset) mean not.
    if (xl->dwPageClipWritten == 1) {
        return;
    }
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    if (IsNupOrBooklet(info)) {
        LONG cx, cy;
        GetSheetExtent(pdev, info, &cx, &cy);
        XLBOX16 box = {0, 0, static_cast<SHORT>(cx), static_cast<SHORT>(cy)};
        XlSetClipRectangleU(pdev, 0, &box);
    } else {
        // Posters are tested from the raw nNup value, since XlGetNupKind reports them as 0.
        BOOL bPoster = info.bNup && (info.nNup == 7 || info.nNup == 8 || info.nNup == 9);
        if (IsPageOnOwnSheet(pdev) && !bPoster && info.bScaleAuto) {
            XlWriteSetClipToPage(pdev);
        } else {
            LONG cx, cy;
            XlGetScaledExtent(pdev, &cx, &cy);
            XLBOX16 box = {0, 0, static_cast<SHORT>(cx), static_cast<SHORT>(cy)};
            XlSetClipRectangleU(pdev, 0, &box);
        }
    }
    // Has to come last, because XlSetClipRectangleU sets the flag to 0 on its way.
    xl->dwPageClipWritten = 1;
}

// Narrows the clip in force and leaves dwPageClipWritten alone. It writes nothing for an
// automatically scaled page on its own sheet.
VOID XlClipToPrintableArea(RDPDEV* pdev, BYTE bRegion) {
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    LONG cx, cy;
    if (IsNupOrBooklet(info)) {
        GetSheetExtent(pdev, info, &cx, &cy);
    } else {
        if (IsPageOnOwnSheet(pdev) && info.bScaleAuto) {
            return;
        }
        XlGetScaledExtent(pdev, &cx, &cy);
    }
    XLBOX16 box = {0, 0, static_cast<SHORT>(cx), static_cast<SHORT>(cy)};
    XlWriteRectanglePathU(pdev, 2, &box, FALSE);
    XlWriteSetClipIntersect(pdev, bRegion);
}
