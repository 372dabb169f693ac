// The watermark fit test: whether every character of a watermark text can be measured in the font selected
// into a device context, at every position of the layout the printed watermark uses.
#pragma once

#include <windows.h>

// Walks the tile positions of the repeated watermark over the printable area nWidth x nHeight (device units)
// and runs the single layout at each; 0 at the first position that fails, else 1. Resolutions in dots per
// inch, nTextWidth the text's extent, nAngle whole degrees, nPen the frame pen, positions in percent. A grid
// whose pitch is not positive (a resolution below 3 with an empty text) measures the text once at the centre
// of the area and answers that.
INT View_WmLayoutRepeated(HDC hdc, WORD wResoH, WORD wResoV, const TEXTMETRICW* ptm, INT nTextWidth,
                          BOOL bBold, INT nReserved, LPCWSTR pszText, INT nStyle, INT nAngle, INT nFrame,
                          INT nPen, INT nPosX, INT nPosY, INT nWidth, INT nHeight);
// One text centred on (cx, cy): 1 when every character was measured, else 0. Frame, style and bold flag do
// not change the answer.
INT View_WmLayoutSingle(HDC hdc, INT cx, INT cy, const TEXTMETRICW* ptm, INT nTextWidth, BOOL bBold,
                        INT nReserved, LPCWSTR pszText, INT nStyle, INT nAngle, INT nFrame);
// The text standing at ptOrigin turned about ptCentre by nAngle, measured character by character (its
// whole length); where it stands does not change the answer.
INT View_WmMeasureAt(HDC hdc, LPCWSTR pszText, INT nAngle, POINT ptOrigin, POINT ptCentre);
// 0 for a null text; else each character up to cch or the NUL measured with View_GetCharAdvance, 0 at the
// first that cannot be, else 1.
INT View_WmMeasureChars(HDC hdc, LPCWSTR pszText, INT cch);
