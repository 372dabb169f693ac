// The separator page's text: a title and the job's information lines drawn as filled character outlines
// taken from GDI on a screen device context, so the page needs no font in the printer.
#pragma once

#include <windows.h>

#include "render/rdpdev.h"

// Draws the separator page's text inside the W x H area at (x0, y0) of the open page: the title of a header
// page (bTrailer 0) or of a trailer page (bTrailer 1), then the user, host, access-number and (trailer page
// only) sheet-count lines and the printer name. 1 when all of it was drawn; 0 when a font, the screen device
// context or a measurement cannot be had or the title or lines cannot be shrunk to fit (what was written
// stays written).
LONG TxtDrawSeparatorPage(RDPDEV* pdev, LONG x0, LONG y0, LONG W, LONG H, BOOL bTrailer);

// Draws a string glyph by glyph with its top at y and its line height h, the pen starting at x and moving by
// each character's advance (scaled by the viewport and window extents of hdc); tabs and spaces only move the
// pen. 0 when a character's advance cannot be measured.
LONG TxtDrawOutlineString(RDPDEV* pdev, HDC hdc, LPCWSTR pszText, LONG h, LONG x, LONG y);

// The width of a string in the font selected into hdc: the sum of the characters' advances. FALSE when a
// character's advance cannot be measured.
BOOL TxtMeasureString(HDC hdc, LPCWSTR pszText, LONG* pcx);

// A quadratic spline of n points Q[0..n-1] (n >= 2) starting at c, as n - 1 cubic Bezier segments: 3(n - 1)
// points written to pOut, each segment's three points relative to its own start and each term of the
// conversion truncated toward zero separately. Returns the number of points written (0 when n < 2).
// pEnd receives the spline's end point.
WORD TxtQsplineToBeziers(POINT c, const POINT* pQ, WORD n, POINT* pOut, POINT* pEnd);
