// The compression choice for image blocks, and the run-length and delta-row encoders.
#pragma once

#include <windows.h>

#include "pclxl/xlstate.h"

// CompressMode values.
enum : LONG { XLCM_NONE = 0, XLCM_RLE = 1, XLCM_JPEG = 2, XLCM_DELTAROW = 3 };

struct XLCOMPCHOICE {
    LONG nMode;         // CompressMode to use (0..3)
    BYTE bJpegQuality;  // for mode 2
    BYTE bJpegSampling; // for mode 2: 0 16 x 16, 1 16 x 8, 2 8 x 8
};

// pvSurface and pptPos are not used by the choice.
VOID XlChooseImageCompression(RDPDEV* pdev, const VOID* pvSurface, const POINTL* pptPos, LONG cx, LONG cy,
                              XLCOMPCHOICE* pChoice);

// The encoders below give the same bytes at every level; XlRleEncode and XlDeltaRowEncode use the best
// level this processor has (SSE2 always; AVX2 where the processor reports it).
enum XLSIMD : int { XLSIMD_PLAIN = 0, XLSIMD_SSE2 = 1, XLSIMD_AVX2 = 2 };
XLSIMD XlSimdLevel();

// Output space: XlRleBound(cbIn) bytes. A literal ends before every repeated pair, so each packet takes
// at least two input bytes (the last one may take one) and adds one control byte: at most
// cbIn + ceil(cbIn / 2) bytes ("A B C C D" becomes 7 bytes).
DWORD XlRleEncode(BYTE* pOut, const BYTE* pIn, DWORD cbIn);
constexpr DWORD XlRleBound(DWORD cbIn) {
    return cbIn + (cbIn + 1) / 2;
}

// Output space: cbRow + ceil(cbRow / 8) + offset bytes (XlDeltaRowBound).
DWORD XlDeltaRowEncodeFirst(const BYTE* pRow, BYTE* pOut, DWORD cbRow);
// What XlDeltaRowEncodeFirst returns for a row of cbRow bytes: a command byte per eight bytes or part.
constexpr DWORD XlDeltaRowFirstSize(DWORD cbRow) {
    return cbRow + (cbRow + 7) / 8;
}
DWORD XlDeltaRowEncode(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow);
constexpr DWORD XlDeltaRowBound(DWORD cbRow) {
    return cbRow + (cbRow + 7) / 8 + cbRow / 255 + 2;
}

// One level each: the plain byte loops, and the vector forms (the AVX2 ones only where XlSimdLevel()
// is XLSIMD_AVX2).
DWORD XlRleEncodeAt(XLSIMD level, BYTE* pOut, const BYTE* pIn, DWORD cbIn);
DWORD XlDeltaRowEncodeAt(XLSIMD level, const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow);
DWORD XlRleEncodePlain(BYTE* pOut, const BYTE* pIn, DWORD cbIn);
DWORD XlRleEncodeSse2(BYTE* pOut, const BYTE* pIn, DWORD cbIn);
DWORD XlRleEncodeAvx2(BYTE* pOut, const BYTE* pIn, DWORD cbIn);
DWORD XlDeltaRowEncodePlain(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow);
DWORD XlDeltaRowEncodeSse2(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow);
DWORD XlDeltaRowEncodeAvx2(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow);
