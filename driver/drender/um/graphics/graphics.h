// Graphics through the device surface: colour translation of source bitmaps, brushes and pens, clip and
// paths, the blit pipeline, image output and gradients. Every routine writes PCL XL through the writer of
// pclxl/; none rasterises into a page bitmap.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "render/rdpdev.h"

// A zeroed block of the layer's engine memory, freed with the scope; p is null when it cannot be had.
struct GrEngBuffer {
    BYTE* p = nullptr;
    explicit GrEngBuffer(unsigned long long cb)
        : p(cb != 0 && cb <= 0xFFFFFFFFull
                ? static_cast<BYTE*>(
                      EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(cb), 0x78726447 /* Gdrx */))
                : nullptr) {}
    ~GrEngBuffer() {
        if (p != nullptr) {
            EngFreeMem(p);
        }
    }
    GrEngBuffer(const GrEngBuffer&) = delete;
    GrEngBuffer& operator=(const GrEngBuffer&) = delete;
};

// ---- Colour translation ------------------------------------------------------------------------------

// Translation classes (bit values).
enum : DWORD {
    GRXLATE_COPY = 0,     // pixels copied as they are
    GRXLATE_SHIFT = 1,    // added by the image writer: rows start inside a byte
    GRXLATE_EACH = 2,     // every pixel through the translation object
    GRXLATE_SWAPRB = 4,   // red and blue exchanged: bytes of each pixel reversed
    GRXLATE_FIRST3 = 8,   // 32-bit pixels: the first three bytes kept
    GRXLATE_GRADIENT = 10 // 32-bit gradient pixels: the first three bytes, no translation
};

DWORD GrClassifyXlate(XLATEOBJ* pxlo, DWORD cBitsPerPixel, BOOL bGradient);
VOID GrRowToRgb(const BYTE* pSrc, BYTE* pDst, XLATEOBJ* pxlo, DWORD dwClass, DWORD cBitsPerPixel,
                DWORD cPixels);
// The same rows one pixel at a time (GrRowToRgb moves bytes sixteen at a time where the processor has AVX2).
VOID GrRowToRgbPlain(const BYTE* pSrc, BYTE* pDst, XLATEOBJ* pxlo, DWORD dwClass, DWORD cBitsPerPixel,
                     DWORD cPixels);
VOID GrShiftRowBits(const BYTE* pSrc, BYTE* pDst, LONG cBits, DWORD nShift);
// Grey levels (RdGrayLevel's) of a row of 24-bit pixels whose red is byte iRed (0 or 2) and blue byte
// 2 - iRed; with bBlack a level below white prints black. Sixteen pixels at a time where the processor has
// AVX2; GrGreyRow24Plain is the same row one pixel at a time.
VOID GrGreyRow24(const BYTE* pSrc, BYTE* pDst, DWORD cPixels, DWORD iRed, BOOL bBlack);
VOID GrGreyRow24Plain(const BYTE* pSrc, BYTE* pDst, DWORD cPixels, DWORD iRed, BOOL bBlack);
// A 16-, 24- or 32-bit region into the same coordinates of an 8-bit destination of the source's size.
LONG GrGreyBitmap(RDPDEV* pdev, SURFOBJ* psoSrc, LONG cx, LONG cy, const POINTL* pptOrg, XLATEOBJ* pxlo,
                  SURFOBJ* psoDst);
LONG GrPrintBlackBitmap(RDPDEV* pdev, SURFOBJ* psoSrc, LONG cx, LONG cy, const POINTL* pptOrg, XLATEOBJ* pxlo,
                        SURFOBJ* psoDst);
// The device colour (red in the low byte) of a source pixel value: through the translation object, or for
// 16-bit values without one the 5-5-5 expansion.
DWORD GrTranslatePixel(XLATEOBJ* pxlo, DWORD cBitsPerPixel, DWORD dwPixel);

// ---- Print-black rules of the job -------------------------------------------------------------------------

BOOL GrIsGreyJob(RDPDEV* pdev);
BOOL GrOrdinaryPrintBlack(RDPDEV* pdev);
BOOL GrGradientPrintBlack(RDPDEV* pdev);
BOOL GrVectorAreaConditions(RDPDEV* pdev, BOOL bOverlay4);

// ---- Brushes and pens ----------------------------------------------------------------------------------

// The realized brush: driver-private, allocated by the engine with the brush. The header is 56 bytes; the
// pattern pixels follow it and the stored palette follows the pixels.
#pragma pack(push, 1)
struct GRREALBRUSH {
    WORD wValid;        // 0  1 once filled
    WORD wZero2;        // 2
    WORD wPatternId;    // 4  low 16 bits of the pattern's iUniq (0xFFFE for 0); 0 for solid brushes
    SHORT sKind;        // 6  GRBRUSH_*
    WORD wHatchStyle;   // 8  1..6 for hatches
    WORD wZero10;       // 10
    DWORD crFirst;      // 12 device colours, red in the low byte
    DWORD crSecond;     // 16
    BYTE abSize[2];     // 20 16 16 (32 32 for hatches)
    WORD wZero22;       // 22
    DWORD cPalette;     // 24 translation entries stored after the pixels
    DWORD bPalette;     // 28 palette present (patterns)
    DWORD dwPalettePos; // 32 offset of the palette from the start of the record
    DWORD cxPattern;    // 36
    DWORD cyPattern;    // 40
    DWORD iFormat;      // 44 BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP
    DWORD fjBitmap;     // 48 bit 0x1: rows stored from the top
    DWORD dwZero52;     // 52
    BYTE* Pixels() { return reinterpret_cast<BYTE*>(this) + sizeof(GRREALBRUSH); }
    const ULONG* Palette() const {
        return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(this) + dwPalettePos);
    }
};
#pragma pack(pop)
static_assert(sizeof(GRREALBRUSH) == 56);

enum : SHORT { GRBRUSH_DARK = 1, GRBRUSH_LIGHT = 11, GRBRUSH_HATCH = 21, GRBRUSH_PATTERN = 22 };

struct GRBRUSHDESC {
    WORD wPatternId;
    LONG nKind; // 0 solid, 2 hatch, 3 pattern
    DWORD crFirst;
    DWORD crSecond;
    ULONG iHatch;
};

// The 8 x 8 pattern of a hatch style (1..6).
const BYTE* GrHatchPattern(WORD wStyle);
LONG GrFillRealizedBrush(RDPDEV* pdev, const GRBRUSHDESC* pDesc, GRREALBRUSH* prb);
BOOL GrRealizeBrush(RDPDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                    XLATEOBJ* pxlo, ULONG iHatch);
LONG GrGetBrushKind(RDPDEV* pdev, BRUSHOBJ* pbo);
LONG GrRealizedBrushKind(BRUSHOBJ* pbo);
LONG GrSelectBrush(RDPDEV* pdev, BRUSHOBJ* pbo, VOID* pvUnused, DWORD dwPrintBlack);

constexpr LONG GRPEN_MAXDASH = 20;
struct GRPENRECORD {
    SHORT sKind; // 1 solid, 7 dashed
    BYTE bCap;
    BYTE bJoin;
    LONG lWidth;
    LONG cDash;
    LONG alDash[GRPEN_MAXDASH];
    LONG cDashStored;
    LONG lMiterLimit;
};
VOID GrBuildPenRecord(RDPDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo, GRPENRECORD* pRec);
LONG GrSelectPen(RDPDEV* pdev, LINEATTRS* pla, BRUSHOBJ* pbo, XFORMOBJ* pxo, DWORD dwPrintBlack);

// ---- Clip and paths --------------------------------------------------------------------------------------

// The named bytes of XLSTATE.abClipCache.
#pragma pack(push, 1)
struct GRCLIPCACHE {
    ULONG iUniq;        // 0 (XLSTATE 322); 0 none
    RECTL rclBounds;    // 4 rectangular clips only
    BYTE iDComplexity;  // 20
    BYTE iFComplexity;  // 21
    BYTE iMode;         // 22
    BYTE fjOptions;     // 23
    BYTE abReserved[2]; // 24
};
#pragma pack(pop)
static_assert(sizeof(GRCLIPCACHE) == 26);
GRCLIPCACHE* GrClipCache(RDPDEV* pdev);

LONG GrSetClip(RDPDEV* pdev, CLIPOBJ* pco, VOID* pvUnused);
VOID GrFreeClipPathCache(RDPDEV* pdev);
// Forgets the cached clip so that the next drawing call writes its clip again.
VOID GrForgetClip(RDPDEV* pdev);

LONG GrSendPath(RDPDEV* pdev, PATHOBJ* ppo, BOOL bClip);
BOOL GrPathFitsShort(PATHOBJ* ppo);
BYTE GrLineToRelative(POINTS* pPoints, POINTS ptRef, ULONG cPoints);
BYTE GrBezierToRelative(POINTS* pPoints, POINTS ptRef, ULONG cPoints);
VOID GrFixToShort(const POINTFIX* pIn, POINTS* pOut, ULONG cPoints);
VOID GrFixToShortClamped(const POINTFIX* pIn, POINTS* pOut, ULONG cPoints);
SHORT GrSinTenths(WORD wAngle);
SHORT GrCosTenths(WORD wAngle);

// ---- Blits, images, gradients
// ------------------------------------------------------------------------------

DWORD GrBitmapStride(ULONG iFormat, LONG cx);
DWORD GrFormatBits(ULONG iFormat); // 0 for an unknown format
SURFOBJ* GrCreateTempSurface(HANDLE hdev, HSURF* phsurf, LONG cx, LONG cy, ULONG iFormat, VOID* pvBits);
VOID GrDeleteTempSurface(SURFOBJ* pso, HSURF hsurf);
VOID GrBandToPage(RDPDEV* pdev, POINTL* pptOut, const POINTL* pptIn);
BYTE* GrMirrorBitmap(const BYTE* pBits, LONG cx, LONG cy, ULONG iFormat, LONG lDelta, DWORD dwFlip);
BOOL GrIsSourceFreeRop3(BYTE bRop3);

LONG GrSendImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, const SIZEL* pSize, const POINTL* pptOrg,
                 const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient);
// The grey image of a 24-bit region, made row by row as it is written: the bytes GrSendImage sends for the
// region of the 8-bit bitmap GrGreyBitmap (or GrPrintBlackBitmap with bBlack) makes, without making it.
// -1 (nothing written) where the grey level needs each pixel translated or the source is not 24-bit.
LONG GrSendGreyImage(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, const SIZEL* pSize, const POINTL* pptOrg,
                     const RECTL* prclDest, XLATEOBJ* pxlo, BOOL bBlit, BOOL bGradient, BOOL bBlack);
BOOL GrBltDispatch(RDPDEV* pdev, CLIPOBJ* pco, SURFOBJ* psoSrc, const SIZEL* pSize, const POINTL* pptOrg,
                   const RECTL* prclDest, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                   BRUSHOBJ* pbo, ROP4 rop4, BOOL bSkipClip, BOOL bGradient);
BOOL GrBitBlt(RDPDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
              const RECTL* prclTrg, const POINTL* pptlSrc, BRUSHOBJ* pbo, ROP4 rop4);

// JPEG output of a 16-, 24- or 32-bit region; 1 when sent, 0 when nothing was written. The encoder library
// WDRX7T_J beside this module is loaded for the image and freed before the call returns.
LONG GrEncodeJpegImage(RDPDEV* pdev, SURFOBJ* pso, const POINTL* pptOrg, const SIZEL* pSize,
                       DWORD cBitsPerPixel, BYTE bDepthCode, BYTE bPalette, const RECTL* prclDest,
                       DWORD dwClass, BYTE bQuality, BYTE bSampling, CLIPOBJ* pco);

// Whether the encoder input the record describes holds a pixel that is not white (16, 24 and 32 bits).
struct _JPEGENCPARAM;
BOOL GrJpegSourceHasInk(RDPDEV* pdev, const _JPEGENCPARAM* pParam, DWORD cBitsPerPixel);

// The drawing-started flag and the band and output checks of every drawing hook: FALSE when the call is to
// produce no output.
BOOL GrBeginDrawing(RDPDEV* pdev);
