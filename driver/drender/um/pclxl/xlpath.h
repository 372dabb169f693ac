// Path and clip operators, and the page clip that keeps every page inside the printable area.
#pragma once

#include <windows.h>

#include "pclxl/xlstate.h"

// A box of four 16-bit device values.
struct XLBOX16 {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};

// A relative point in byte form.
struct XLPOINT8 {
    CHAR x;
    CHAR y;
};

// PointType values.
enum : BYTE { XLPT_SBYTE = 1, XLPT_SINT16 = 3 };

VOID XlWriteNewPath(RDPDEV* pdev);
VOID XlWriteCloseSubPath(RDPDEV* pdev);
VOID XlWritePaintPath(RDPDEV* pdev);
VOID XlWriteSetCursor(RDPDEV* pdev, LONG x, LONG y);
VOID XlMoveTo(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
VOID XlWriteLinePath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
VOID XlWriteBezierPath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
// pPoints holds XLPOINT8 pairs for point type 1 (or below), POINTS otherwise.
VOID XlWriteLineRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType);
VOID XlWriteBezierRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType);
VOID XlWriteRectanglePath(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox);
VOID XlWriteRectanglePathU(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox, BOOL bMark);
VOID XlWriteRectangle(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox);

// Emitters driven by the path conversion; each returns 1.
LONG XlEmitMoveTo(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
LONG XlEmitLinePath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
LONG XlEmitBezierPath(RDPDEV* pdev, WORD cPoints, const POINTS* pPoints);
LONG XlEmitLineRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType);
LONG XlEmitBezierRelPath(RDPDEV* pdev, WORD cPoints, const VOID* pPoints, BYTE bPointType);
LONG XlEmitRectangle(RDPDEV* pdev, LONG cCorners, const XLBOX16* pBox, BOOL bPath);

// Clip writers.
VOID XlWriteSetClipReplace(RDPDEV* pdev, BYTE bRegion);
VOID XlWriteSetClipIntersect(RDPDEV* pdev, BYTE bRegion);
VOID XlWriteSetClipRectangle(RDPDEV* pdev, BYTE bRegion, SHORT left, SHORT top, SHORT right, SHORT bottom);
VOID XlWriteSetClipRectangleU(RDPDEV* pdev, BYTE bRegion, WORD left, WORD top, WORD right, WORD bottom);
VOID XlWriteSetClipToPage(RDPDEV* pdev);
VOID XlWriteSetClipMode(RDPDEV* pdev, BYTE bMode);
VOID XlUpdateClipMode(RDPDEV* pdev, BYTE bMode);
VOID XlSetClipPath(RDPDEV* pdev, BYTE bRegion);
VOID XlSetClipRectangle(RDPDEV* pdev, BYTE bRegion, const XLBOX16* pBox);
VOID XlSetClipRectangleU(RDPDEV* pdev, BYTE bRegion, const XLBOX16* pBox);
VOID XlSetPageClip(RDPDEV* pdev);
VOID XlClipToPrintableArea(RDPDEV* pdev, BYTE bRegion);

// Printable extents in dots.
VOID XlGetPrintableExtent(RDPDEV* pdev, LONG* pcx, LONG* pcy);
VOID XlGetScaledExtent(RDPDEV* pdev, LONG* pcx, LONG* pcy);
