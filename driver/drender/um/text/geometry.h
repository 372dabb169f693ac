// Text geometry: the character size, the text angle and the per-glyph advances of a string.
#pragma once

#include <windows.h>

#include <winddi.h>

#include "render/rdpdev.h"

// The em height in whole device pixels: |hypot(T(0, -units per em)) >> 4| (28.4 device units).
INT TxtEmHeight(FONTOBJ* pfo, XFORMOBJ* pxo, SHORT sUnitsPerEm);
// The text angle in whole degrees (counter-clockwise): the matrix' axis cases, else TxtAngleFromXform.
SHORT TxtTextAngle(XFORMOBJ* pxo, SHORT sMatrixUnitsPerEm, SHORT sUnitsPerEm);
// The angle of the font's up vector by an integer arctangent (within one degree; 0 to 360).
SHORT TxtAngleFromXform(FONTOBJ* pfo, XFORMOBJ* pxo, SHORT sUnitsPerEm);
// The x advances followed by the y advances of the string's glyphs (2 x cGlyphs entries, the last glyph's
// 0), in device pixels; null without memory. Free with HeapFree (process heap).
SHORT* TxtGlyphAdvances(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, SHORT sAngle);
// The same advances written into ps, which holds 2 x cGlyphs zeroed entries; FALSE (ps partly written) when
// the positions cannot be had.
BOOL TxtFillGlyphAdvances(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, SHORT sAngle, SHORT* ps);
// The glyph positions of a string: pstro->pgp, or a copy gathered by enumeration (*ppOwned set, to be freed
// with HeapFree). Null when there are none or no memory.
GLYPHPOS* TxtGlyphPositions(STROBJ* pstro, GLYPHPOS** ppOwned);
