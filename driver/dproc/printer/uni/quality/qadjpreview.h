// Colour adjustment: the previews of brightness, contrast and chroma on a sample picture, and the colour
// arithmetic behind them (percentages, the median lightness, the tone table, the chroma change).
#pragma once

#include <windows.h>

// A value of min..max as a percentage of the larger magnitude of the two (MulDiv), within -100..100.
INT QAdj_Percent(INT nValue, INT nMin, INT nMax);
// The median lightness ((max + min) / 2 of R, G, B) of a DIB's pixels: the first level 0..253 at which the
// running count exceeds half the pixels, 254 when none does; 8-bit pixels through their colour table
// (nColors entries), 24-bit pixels as blue, green, red; other depths count every pixel as 0. Reads only
// the cbBits bytes given; 128 when the histogram cannot be had.
INT QAdj_MedianLightness(const BITMAPINFOHEADER* pHeader, const RGBQUAD* pColors, UINT nColors,
                         const BYTE* pBits, size_t cbBits);
// The tone table of contrast p and brightness b (percentages, clamped to -100..100) around the median m.
void QAdj_BuildToneTable(INT nContrast, INT nBrightness, INT nMedian, BYTE abTable[256]);
// The chroma change of one colour by p percent: through shlwapi's HLS conversions when it offers both,
// else in HSV.
void QAdj_ScaleChromaHls(RGBQUAD* pColor, INT nPercent);
void QAdj_ScaleChromaHsv(RGBQUAD* pColor, INT nPercent);
BOOL QAdj_HasHlsConversions(void);
// WM_DRAWITEM of a preview button: the picture (RT_BITMAP nPictureId of the image library) with only its
// own value applied, drawn through its mask (nMaskId); nothing when either is missing.
void QAdj_DrawAdjustPreview(const DRAWITEMSTRUCT* pDraw, INT nPictureId, INT nMaskId, INT nBrightness,
                            INT nContrast, INT nChroma);
