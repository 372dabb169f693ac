// Watermark geometry, one source for the UI core's printed watermark and the page view's preview and fit
// test: whole-degree cosine and sine tables, the rotation of a point about a centre, and the half extents of
// a frame around a text.
#pragma once

#include <windows.h>

// cos and sin of whole degrees in millionths, truncated toward zero; the row of an angle is
// (a + 180) mod 360 after the angle is reduced into -180..180, so +180 reads the row of -180.
LONG Udc_CosTable(INT nDegrees);
LONG Udc_SinTable(INT nDegrees);
// An angle reduced into -180..180 (1000 -> -80, -190 -> 170, 180 stays 180).
INT Udc_ReduceAngle(INT nDegrees);
// The point (px, py) turned about (cx, cy) by a whole-degree angle with C and S in ten-thousandths:
// x' = cx + ((px - cx) C + (py - cy) S) / 10000, y' = cy + ((cx - px) S + (py - cy) C) / 10000, divisions
// truncating toward zero; with y growing downward this turns counter-clockwise on the page. Any angle is
// reduced first; products that would leave 32 bits are formed in 64 bits, so huge texts cannot overflow.
POINT Udc_RotatePoint(LONG cx, LONG cy, INT nAngle, LONG px, LONG py);
// The frame half extent of the printed watermark for a text extent (width for X, height for Y): the integer
// part of 0.75 * nExtent when bIgnorePen, else of 0.75 * (nExtent + nPen / 2) when bAdd and of
// 0.75 * (nExtent - nPen / 2) when not.
INT Udc_FrameRadiusX(INT nExtent, INT nPen, BOOL bIgnorePen, BOOL bAdd);
INT Udc_FrameRadiusY(INT nExtent, INT nPen, BOOL bIgnorePen, BOOL bAdd);
