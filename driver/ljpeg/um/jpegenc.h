// WDRX7T_J: baseline JPEG encoder. The parameter record and the one export that the rendering core binds
// by name ("Jpeg_EncodeStart").
#pragma once

#include <cstddef>

#include <windows.h>

// Parameter record exchanged with the rendering core: 48 bytes, little-endian, natural alignment.
typedef struct _JPEGENCPARAM {
    LPBYTE pbSrc;       // first byte of the bottom row of the image (bottom-up rows)
    DWORD cbSrc;        // bytes readable at pbSrc
    DWORD dwReserved1;  // padding, not read
    LPBYTE pbDst;       // destination buffer (encode mode only)
    DWORD cbDst;        // in: capacity (encode mode); out: encoded size, 0 after a failure
    DWORD dwWidth;      // pixels, 1 to 65,535
    DWORD dwHeight;     // pixels, 1 to 65,535
    LONG lStride;       // the caller's own row stride; not read (rows are DIB rows, padded to 4 bytes)
    WORD wBitCount;     // 8 (grey), 16 (5-5-5), 24 or 32
    BYTE bQuality;      // 1 to 100
    BYTE bSampling;     // JPEG_SAMPLING_*
    BYTE bChannelOrder; // JPEG_ORDER_BGR: blue first; anything else: red first
    BYTE abReserved2[3];
} JPEGENCPARAM, *PJPEGENCPARAM;

static_assert(sizeof(JPEGENCPARAM) == 48);
static_assert(offsetof(JPEGENCPARAM, pbSrc) == 0);
static_assert(offsetof(JPEGENCPARAM, cbSrc) == 8);
static_assert(offsetof(JPEGENCPARAM, pbDst) == 16);
static_assert(offsetof(JPEGENCPARAM, cbDst) == 24);
static_assert(offsetof(JPEGENCPARAM, dwWidth) == 28);
static_assert(offsetof(JPEGENCPARAM, dwHeight) == 32);
static_assert(offsetof(JPEGENCPARAM, lStride) == 36);
static_assert(offsetof(JPEGENCPARAM, wBitCount) == 40);
static_assert(offsetof(JPEGENCPARAM, bQuality) == 42);
static_assert(offsetof(JPEGENCPARAM, bSampling) == 43);
static_assert(offsetof(JPEGENCPARAM, bChannelOrder) == 44);

#define JPEG_SAMPLING_420 0 // 16 x 16 MCU
#define JPEG_SAMPLING_422 1 // 16 wide x 8 high MCU
#define JPEG_SAMPLING_444 2 // 8 x 8 MCU

#define JPEG_ORDER_BGR 1

#define JPEG_MODE_MEASURE 0
#define JPEG_MODE_ENCODE 1

// Status: 0 is success; any failure is JPEG_STATUS_FAIL with one or more cause values ORed in.
#define JPEG_STATUS_OK 0x0000
#define JPEG_STATUS_FAIL 0x2000
#define JPEG_CAUSE_SIZE 0x0030     // width or height 0 or above 65,535
#define JPEG_CAUSE_PARAM 0x0F00    // quality, sampling or mode out of range
#define JPEG_CAUSE_BITCOUNT 0x01A0 // bits per pixel not 8, 16, 24 or 32
#define JPEG_CAUSE_SETTINGS 0x0190 // internal settings not the supported variant
#define JPEG_CAUSE_RANGE 0x0005    // source or destination exhausted, position out of range
#define JPEG_CAUSE_APP0 0x0090
#define JPEG_CAUSE_DHT 0x0040
#define JPEG_CAUSE_DQT 0x0050
#define JPEG_CAUSE_SOF0 0x0070
#define JPEG_CAUSE_SCAN 0x0080

#define JPEGENC_MAX_DIMENSION 65535

// Mode 0 measures (stores the exact stream size in cbDst, writes nothing); mode 1 encodes into pbDst.
// Only the low byte of dwMode counts. Returns 0 on success, otherwise the status.
typedef WORD(WINAPI* PFN_JPEG_ENCODESTART)(PJPEGENCPARAM pParam, DWORD dwMode);

extern "C" __declspec(dllexport) WORD WINAPI Jpeg_EncodeStart(PJPEGENCPARAM pParam, DWORD dwMode);
