// The graphics-state shadow of the PCL XL writer: cached setters that write an operator only when its value
// differs from the one written last, the brush, pen, colour-space and line-dash caches, the ROP tables and
// the visibility test behind blank-page detection.
#pragma once

#include <windows.h>

#include "pclxl/xlstate.h"

// Cache family.
VOID XlResetBrushCache(RDPDEV* pdev);
VOID XlResetPenCache(RDPDEV* pdev);
VOID XlResetColorSpaceCache(RDPDEV* pdev);
VOID XlResetLineDashCache(RDPDEV* pdev);
VOID XlStoreBrushCache(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData);
VOID XlStorePenCache(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData);
VOID XlStoreColorSpaceCache(RDPDEV* pdev, BYTE bKind, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette);
VOID XlStoreLineDashCache(RDPDEV* pdev, BYTE bKind, const WORD* pElements, WORD cElements);
BOOL XlIsBrushCached(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData);
BOOL XlIsPenCached(RDPDEV* pdev, BYTE bKind, const BYTE* pData, WORD cbData);
BOOL XlIsColorSpaceCached(RDPDEV* pdev, BYTE bKind, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette);
BOOL XlIsLineDashCached(RDPDEV* pdev, BYTE bKind, const WORD* pElements, WORD cElements);

// Single-attribute writers (uncached).
VOID XlWriteSetPaintTxMode(RDPDEV* pdev, BYTE bMode);
VOID XlWriteSetSourceTxMode(RDPDEV* pdev, BYTE bMode);
VOID XlWriteSetROP(RDPDEV* pdev, BYTE bRop3);
VOID XlWriteSetPenWidth(RDPDEV* pdev, WORD wWidth);
VOID XlWriteSetLineJoin(RDPDEV* pdev, BYTE bJoin);
VOID XlWriteSetLineCap(RDPDEV* pdev, BYTE bCap);
VOID XlWriteSetFillMode(RDPDEV* pdev, BYTE bMode);

// Cached setters.
VOID XlUpdateRop(RDPDEV* pdev, DWORD dwUnused, BYTE bRop3);
VOID XlUpdatePenWidth(RDPDEV* pdev, WORD wWidth);
VOID XlUseRoundJoin(RDPDEV* pdev);
VOID XlUseRoundCap(RDPDEV* pdev);
VOID XlUpdateFillMode(RDPDEV* pdev, BYTE bMode);
VOID XlWriteSetBrushSource(RDPDEV* pdev, const BYTE* pData, WORD wPatWidth, WORD wPatHeight, WORD cbData,
                           SHORT sPatternId, BOOL bNull);
VOID XlWriteSetPenSource(RDPDEV* pdev, const BYTE* pColor, BOOL bNull);
VOID XlWriteSetColorSpace(RDPDEV* pdev, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette);
VOID XlWriteSetLineDash(RDPDEV* pdev, const WORD* pElements, WORD cElements);
VOID XlSetLineDashStyle(RDPDEV* pdev, LONG nStyle, const WORD* pElements, WORD cElements);

// A dash count of 0xFFFF asks for a solid line.
constexpr WORD XL_SOLID_LINE = 0xFFFF;

// Tests and conversions.
LONG XlConvertRop(LONG lValue, LONG nDirection);
BOOL XlIsRopNoBackground(LONG lForeRop3, LONG lBackRop3, LONG nBrushKind);
BOOL XlIsSourceVisible(RDPDEV* pdev, DWORD dwMarkBit);
LONG XlPaletteHasColour(RDPDEV* pdev, BYTE bColorSpace, const BYTE* pPalette, WORD cbPalette);

// Sets a page-marks bit when the job records marks and the current source leaves one.
VOID XlMarkPage(RDPDEV* pdev, DWORD dwMarkBit);

// Character-transform caches at page end: 0 on ordinary pages, -1 on N-up sheets.
VOID XlResetCharTransformCache(RDPDEV* pdev, BOOL bNup);

// Compression settings from the job's nCompressMode, nJpegSamplingRate and nJpegCompressRatio.
VOID XlSetCompressionSettings(RDPDEV* pdev, LONG nCompressMode, LONG nJpegSamplingRate,
                              LONG nJpegCompressRatio);
