// Raster images and raster patterns: BeginImage/ReadImage/EndImage, BeginRastPattern/ReadRastPattern/
// EndRastPattern and their selection as brush, the current pattern id and the list of white patterns, the
// mark tests of image data and the two-tone watermark pattern.
#pragma once

#include <windows.h>

#include "pclxl/xlstate.h"

// Colour depth codes of the callers: 1 one bit, 2 four bits, 3 and 5 eight bits.
VOID XlWriteBeginImage(RDPDEV* pdev, WORD wSrcWidth, WORD wSrcHeight, BYTE bDepthCode, BYTE bColorMapping,
                       const RECTL* prclDest);
VOID XlWriteReadImage(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, DWORD cbData,
                      BYTE bCompressMode);
VOID XlWriteEndImage(RDPDEV* pdev);
VOID XlWriteBeginRastPattern(RDPDEV* pdev, SHORT sPatternId, WORD wSrcWidth, WORD wSrcHeight, WORD wDestWidth,
                             WORD wDestHeight, BYTE bDepthCode, BYTE bColorMapping);
// A compress mode of 254 is written as eDeltaRowCompression (3).
VOID XlWriteReadRastPattern(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, WORD cbData,
                            BYTE bCompressMode);
VOID XlEndRastPatternAndSelect(RDPDEV* pdev, SHORT sPatternId);
VOID XlWriteSelectPattern(RDPDEV* pdev, SHORT sPatternId);
VOID XlWriteRastPattern(RDPDEV* pdev, SHORT sPatternId, const BYTE* pData, WORD cbData, WORD wWidth,
                        WORD wHeight);

// Wrappers on the current pattern id.
VOID XlBeginRastPatternScaled(RDPDEV* pdev, WORD wWidth, WORD wHeight, BYTE bDepthCode, BYTE bColorMapping);
VOID XlBeginRastPatternCurrent(RDPDEV* pdev, WORD wWidth, WORD wHeight, WORD wDestWidth, WORD wDestHeight,
                               BYTE bDepthCode, BYTE bColorMapping);
VOID XlReadRastPattern(RDPDEV* pdev, const BYTE* pData, WORD wStartLine, WORD wBlockHeight, WORD cbData,
                       BYTE bCompressMode);
VOID XlEndRastPattern(RDPDEV* pdev);
VOID XlSetBrush(RDPDEV* pdev, const BYTE* pData, WORD wWidth, WORD wHeight, WORD cbData, BOOL bNull);
VOID XlSelectCurrentPattern(RDPDEV* pdev);

// The pattern scale factor: 4, or the resolution's factor for colour patterns.
LONG XlGetPatternScaleFactor(RDPDEV* pdev);

// List of white raster-pattern ids.
LONG XlAddPatternId(RDPDEV* pdev, SHORT sId, BOOL bAdd);
VOID XlClearPatternIds(RDPDEV* pdev);

// Mark tests.
LONG XlImageHasMarks(RDPDEV* pdev, const BYTE* pSamples, DWORD dwUnused, DWORD cBitsPerPixel, DWORD cBits);
LONG XlPaletteImageHasMarks(RDPDEV* pdev, const BYTE* pIndices, DWORD cbIndices, BYTE bColorSpace,
                            const BYTE* pPalette, DWORD cbPalette, DWORD nIndexType, DWORD cPixelBits);

// Defines and selects the two-tone watermark pattern. Returns 1.
LONG XlSetTwoTonePatternBrush(RDPDEV* pdev);
