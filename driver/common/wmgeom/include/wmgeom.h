// Watermark geometry, one source for the UI core's printed watermark and the page view's preview and fit
// test: whole-degree cosine and sine tables, the rotation of a point about a centre, and the half extents of
// a frame around a text, and the step and start of the grid of a repeated watermark.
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
// The spans of one tile of a repeated watermark before its margins: the box of half extents hx and hy (hx
// raised to hy when smaller) turned about its centre by the angle through Udc_RotatePoint; across, the larger
// X distance between opposite corners, down, the larger Y distance. The distances are formed in 64 bits.
VOID Udc_TileSpan(LONG hx, LONG hy, INT nAngle, LONGLONG* pcx, LONGLONG* pcy);
// The first tile centre of a repeated watermark across a page extent E (width for X, height for Y) with the
// tile step S > 0 and the position percentage p: o = (E / 2 + S + S p / 100) mod S for X and
// (E / 2 + S - S p / 100) mod S for Y (a positive percentage moves the grid right and up), less one step when
// o > 0, so that -S < o <= 0; divisions and remainders truncate toward zero. The sums are formed in 64 bits,
// so a 32-bit step with any 32-bit percentage, as an offset the editor never makes, cannot overflow them. A
// step of 0 or less gives 0.
LONGLONG Udc_TileOriginX(LONGLONG nExtent, LONGLONG nStep, LONG nPercent);
LONGLONG Udc_TileOriginY(LONGLONG nExtent, LONGLONG nStep, LONG nPercent);
