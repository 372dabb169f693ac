// WDRX7T_J internals: streams, tables, encoder state and the pipeline stages.
#pragma once

#include <cstdint>

#include "jpegenc.h"

namespace jpeg {

// Kernels compiled for AVX2 and the bit instructions every AVX2 processor has beside it (BMI1, BMI2,
// LZCNT); called only after JpegCpuHasAvx2, which checks all four.
#define JPEG_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt")))

// ---------------------------------------------------------------------------------------------------
// Byte streams: a memory stream over a caller's buffer, or a counting sink that only measures.

#define JPEG_STREAM_COUNTER 0
#define JPEG_STREAM_MEMORY 1

struct JPEGSTREAM {
    DWORD dwBitAcc;     // pending bits of the bit writer (low cBitsPending bits)
    DWORD cBitsPending; // 0 to 7 between writes
    DWORD dwKind;       // JPEG_STREAM_MEMORY or JPEG_STREAM_COUNTER
    LPBYTE pbData;
    DWORD cbSize; // memory stream: capacity; counting sink: high-water mark of positions
    DWORD dwPos;
    BOOL fReadLittle;
    BOOL fWriteLittle;
    WORD* pwStatus; // the call's status word
};

void JpegStreamInitMemory(JPEGSTREAM* s, LPBYTE pbData, DWORD cbSize, WORD* pwStatus);
void JpegStreamInitCounter(JPEGSTREAM* s, WORD* pwStatus);
void JpegStreamSetReadOrder(JPEGSTREAM* s, DWORD dwOrder);
void JpegStreamSetWriteOrder(JPEGSTREAM* s, DWORD dwOrder);
BOOL JpegStreamReadByte(JPEGSTREAM* s, BYTE* pb);
BOOL JpegStreamWriteByte(JPEGSTREAM* s, BYTE b);
BOOL JpegStreamWrite16(JPEGSTREAM* s, WORD w);
BOOL JpegStreamFlushBits(JPEGSTREAM* s);
// The size a measure or encode run reports: high-water mark (counter) or position (memory).
DWORD JpegStreamResultSize(const JPEGSTREAM* s);

// ---------------------------------------------------------------------------------------------------
// Tables.

struct JPEGHUFFTABLE {
    BYTE bId;
    BYTE abLength[256]; // code length per symbol value, 0 when the symbol has no code
    WORD awCode[256];
    // The block coder's form: the code shifted left past the symbol's value bits (its low four bits give
    // their count), above five bits of the total length of code and value bits.
    DWORD adwPut[256];
};

struct JPEGQUANTTABLE {
    BYTE bPrecision;
    BYTE bId;
    WORD awDivisor[64]; // eight times the quality-scaled entry, natural order
    // Same divisors in the form the vector quantiser uses: half of each divisor and the reciprocal of
    // the scaled entry e, m = 2^19 / e + 1 (exact for (|c| + d / 2) >> 3 below 2,048).
    alignas(32) int32_t alHalf[64];
    alignas(32) int32_t alRecip[64];
};

extern const BYTE g_abJpegHuffData[416];
extern const BYTE g_abJpegQuantData[130];
// clang-format off
// Natural-order position of each coefficient in zigzag order.
inline constexpr BYTE g_abJpegZigzag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// clang-format on

// Scaled quantisation entry of one built-in entry at a quality (1 to 100).
BYTE JpegScaleQuantEntry(BYTE bBase, BYTE bQuality);

// ---------------------------------------------------------------------------------------------------
// Encoder settings and state.

#define JPEG_SETTINGS_VERSION 1
#define JPEG_SETTINGS_VARIANT 0
#define JPEG_WRITE_OUTPUT 0x0001 // the block coder stores bytes (encode mode)

enum JPEGFETCH : BYTE {
    JPEG_FETCH_GREY8,
    JPEG_FETCH_RGB16,
    JPEG_FETCH_BGR16,
    JPEG_FETCH_RGB24,
    JPEG_FETCH_BGR24,
    JPEG_FETCH_RGB32,
    JPEG_FETCH_BGR32,
};

// The source bytes of one pixel of a fetch kind.
constexpr BYTE JpegBytesPerPixel(JPEGFETCH e) {
    switch (e) {
    case JPEG_FETCH_GREY8:
        return 1;
    case JPEG_FETCH_RGB16:
    case JPEG_FETCH_BGR16:
        return 2;
    case JPEG_FETCH_RGB24:
    case JPEG_FETCH_BGR24:
        return 3;
    default:
        return 4;
    }
}

struct JPEGSETTINGS {
    WORD wVersion;
    WORD wVariant;
    BYTE bQuality;
    BYTE bSampling;
    WORD wRestart;
    WORD wWriteFlags;
    JPEGFETCH eFetch;
};

struct JPEGCOMPONENT {
    BYTE bId;
    BYTE bH;
    BYTE bV;
    SHORT sDcPred;
    const JPEGHUFFTABLE* pDc;
    const JPEGHUFFTABLE* pAc;
    const JPEGQUANTTABLE* pQuant;
};

struct JPEGSTATE;
typedef BOOL (*PFN_JPEGFETCH)(JPEGSTATE* st, LPBYTE pbMcu);

struct JPEGSTATE {
    BYTE cComponents;
    BYTE bMcuWidth;
    BYTE bMcuHeight;
    BYTE cbPixel; // bytes per source pixel
    DWORD dwWidth;
    DWORD dwHeight;
    WORD wWidth16;
    WORD wHeight16;
    BYTE bQuality;
    BYTE bSampling;
    WORD wWriteFlags;
    WORD wRestart;
    DWORD dwSrcBase;
    DWORD dwSrcStride;
    WORD wMcusPerRow;
    DWORD dwMcuTotal;
    DWORD dwMcuIndex;
    JPEGCOMPONENT aComp[3];
    JPEGSTREAM* pSrc;
    JPEGSTREAM* pDst;
    JPEGFETCH eFetch;
    PFN_JPEGFETCH pfnFetch;
    BOOL fSimd; // use the vector kernels (bit-identical to the scalar ones); needs AVX2
    WORD* pwStatus;
    // Where the scan copies the source (pSrc's cbSize bytes) as it codes it, or null: each MCU row's
    // bytes right after the row is coded, the rest at the end of a scan that succeeds.
    LPBYTE pbSrcCopy;
    JPEGHUFFTABLE aHuff[4];
    JPEGQUANTTABLE aQuant[2];
};

// Runs a whole encoding (Jpeg_EncodeStart without its CPU choice): fSimd selects the vector kernels.
WORD JpegEncodeCall(PJPEGENCPARAM pParam, DWORD dwMode, BOOL fSimd);

// Setup of the state from checked settings; fails with JPEG_CAUSE_SETTINGS.
BOOL JpegSetupState(JPEGSTATE* st, const JPEGSETTINGS* set, PJPEGENCPARAM pParam, JPEGSTREAM* pSrc,
                    JPEGSTREAM* pDst);
// Writes the whole stream from SOI to EOI.
BOOL JpegEncodeImage(JPEGSTATE* st);
// The MCU loop (entropy-coded data of the scan), ending with a flush.
BOOL JpegEncodeScan(JPEGSTATE* st);
// Codes one quantised block (natural order) of a component.
BOOL JpegEncodeBlock(JPEGSTATE* st, JPEGCOMPONENT* comp, const SHORT* psBlock);
// Codes the blocks of one MCU (pbComponent: each block's component index), the same bits as one
// JpegEncodeBlock call per block. Each block's AC view comes from JpegPrepareAc, or JpegPrepareAcAvx2
// where st->fSimd.
BOOL JpegEncodeMcu(JPEGSTATE* st, const SHORT (*pasBlocks)[64], const BYTE* pbComponent, DWORD cBlocks);

// The AC coefficients of a quantised block in the form the block coder reads, in zigzag order: each
// one's category (bit length of its magnitude) and value (less one where negative, so that its low
// category bits are the value bits the coder appends), and a bit per non-zero coefficient (bit k for
// zigzag k). Bit 0 and the entries of the DC place are always zero.
struct JPEGACBLOCK {
    alignas(32) SHORT asValue[64];
    alignas(32) BYTE abCategory[64];
    uint64_t qwNonZero;
};
void JpegPrepareAc(const SHORT* psBlock, JPEGACBLOCK* ac);
JPEG_AVX2 void JpegPrepareAcAvx2(const SHORT* psBlock, JPEGACBLOCK* ac);

// ---------------------------------------------------------------------------------------------------
// Pipeline kernels (scalar reference forms and their vector twins).

void JpegConvertPixel(int r, int g, int b, BYTE* py, BYTE* pcb, BYTE* pcr);
// Converts cPixels pixels of 8-bit R, G, B planes (16-bit lanes) into Y, Cb, Cr.
void JpegConvertScalar(const WORD* pwR, const WORD* pwG, const WORD* pwB, DWORD cPixels, LPBYTE pbY,
                       LPBYTE pbCb, LPBYTE pbCr);
void JpegConvertSse2(const WORD* pwR, const WORD* pwG, const WORD* pwB, DWORD cPixels, LPBYTE pbY,
                     LPBYTE pbCb, LPBYTE pbCr);

// Copies cb bytes with stores that bypass the cache (for a copy that is not read again soon).
void JpegCopyStreamingSse2(LPBYTE pbDst, const BYTE* pbSrc, size_t cb);

// Averages one chroma plane of a 4:2:0 (16 x 16) or 4:2:2 (16 x 8) MCU into its 8 x 8 block.
void JpegPackChromaSse2(BYTE bSampling, LPBYTE pbOut, const BYTE* pbPlane);
// Fetches and converts one MCU row of 8 or 16 whole source pixels: Y of pixels 0-7 to pbY0, of pixels
// 8-15 to pbY1, Cb and Cr (8 or 16 samples) to pbCb and pbCr.
JPEG_AVX2 void JpegFetchRowAvx2(JPEGFETCH eFetch, const BYTE* pbSrc, DWORD cPixels, LPBYTE pbY0, LPBYTE pbY1,
                                LPBYTE pbCb, LPBYTE pbCr);

// Fetches, converts and packs one whole MCU of a colour source (every row and column inside the image)
// into pbMcu: pbTop is its top row's first pixel, each row below lies dwStride bytes lower in memory.
JPEG_AVX2 void JpegFetchMcuAvx2(JPEGFETCH eFetch, BYTE bSampling, const BYTE* pbTop, DWORD dwStride,
                                LPBYTE pbMcu);
// How many MCUs ahead the fetchers ask for source rows.
inline constexpr DWORD kPrefetchAhead = 4;

// The forward DCT's 13-bit fixed-point factors.
inline constexpr int32_t FIX_0_298631336 = 2446;
inline constexpr int32_t FIX_0_390180644 = 3196;
inline constexpr int32_t FIX_0_541196100 = 4433;
inline constexpr int32_t FIX_0_765366865 = 6270;
inline constexpr int32_t FIX_0_899976223 = 7373;
inline constexpr int32_t FIX_1_175875602 = 9633;
inline constexpr int32_t FIX_1_501321110 = 12299;
inline constexpr int32_t FIX_1_847759065 = 15137;
inline constexpr int32_t FIX_1_961570560 = 16069;
inline constexpr int32_t FIX_2_053119869 = 16819;
inline constexpr int32_t FIX_2_562915447 = 20995;
inline constexpr int32_t FIX_3_072711026 = 25172;

void JpegForwardDct(const BYTE* pbSamples, int32_t* plOut);
void JpegQuantize(const int32_t* plCoef, const JPEGQUANTTABLE* q, SHORT* psOut);
// Forward DCT and quantisation in one vector pass; same results as the two functions above.
JPEG_AVX2 void JpegDctQuantAvx2(const BYTE* pbSamples, const JPEGQUANTTABLE* q, SHORT* psOut);
// TRUE where the vector kernels can run: the processor has AVX2, BMI1, BMI2 and LZCNT.
BOOL JpegCpuHasAvx2();

} // namespace jpeg
