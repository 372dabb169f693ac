// Compression choice and encoders.
#include "pclxl/xlcompress.h"

#include <cstring>

#include "pclxl/xlcore.h"

VOID XlChooseImageCompression(RDPDEV* pdev, const VOID* pvSurface, const POINTL* pptPos, LONG cx, LONG cy,
                              XLCOMPCHOICE* pChoice) {
    UNREFERENCED_PARAMETER(pvSurface);
    UNREFERENCED_PARAMETER(pptPos);
    if (pChoice == nullptr) {
        return;
    }
    pChoice->nMode = XLCM_RLE;
    pChoice->bJpegQuality = 0;
    pChoice->bJpegSampling = 0;
    if (pdev == nullptr) {
        return;
    }
    XLSTATE* xl = RdGetXlState(pdev);
    XLJOBINFO info{};
    RdGetXlJobInfo(pdev, &info);
    pChoice->nMode = xl->lCompressMode == -1 ? XLCM_RLE : xl->lCompressMode;
    if (pChoice->nMode == XLCM_JPEG) {
        pChoice->bJpegQuality = xl->bJpegQuality;
        pChoice->bJpegSampling = xl->bJpegSampling;
        LONG cxUnit = 0;
        LONG cyUnit = 0;
        switch (pChoice->bJpegSampling) {
        case 0:
            cxUnit = 16;
            cyUnit = 16;
            break;
        case 1:
            cxUnit = 16;
            cyUnit = 8;
            break;
        case 2:
            cxUnit = 8;
            cyUnit = 8;
            break;
        default:
            pChoice->nMode = XLCM_DELTAROW;
            break;
        }
        if (pChoice->nMode == XLCM_JPEG) {
            if (cx < cxUnit || cy < cyUnit) {
                pChoice->nMode = cy >= cyUnit ? XLCM_DELTAROW : XLCM_RLE;
            }
            if (info.nCompressMode != 5 && cx < 1280) {
                pChoice->nMode = XLCM_DELTAROW;
            }
        }
    }
    if (pChoice->nMode == XLCM_DELTAROW && info.wProtocolMajor <= 2 && info.wProtocolMinor <= 0) {
        pChoice->nMode = XLCM_RLE;
    }
}

DWORD XlRleEncode(BYTE* pOut, const BYTE* pIn, DWORD cbIn) {
    if (pOut == nullptr || pIn == nullptr || cbIn == 0) {
        return 0;
    }
    DWORD o = 0;
    DWORD i = 0;
    while (i + 1 < cbIn) {
        BYTE b = pIn[i];
        DWORD dwEnd = cbIn < i + 128 ? cbIn : i + 128;
        if (pIn[i + 1] == b) {
            DWORD j = i + 1;
            while (j < dwEnd && pIn[j] == b) {
                j++;
            }
            DWORD cRun = j - i;
            pOut[o++] = static_cast<BYTE>(1 - static_cast<LONG>(cRun));
            pOut[o++] = b;
            i = j;
        } else {
            DWORD j = i + 1;
            while (j < dwEnd && pIn[j] != pIn[j - 1]) {
                j++;
            }
            DWORD cLit = j - i;
            pOut[o++] = static_cast<BYTE>(cLit - 1);
            memcpy(pOut + o, pIn + i, cLit);
            o += cLit;
            i = j;
        }
    }
    if (i + 1 == cbIn) {
        pOut[o++] = 0;
        pOut[o++] = pIn[i];
    }
    return o;
}

DWORD XlDeltaRowEncodeFirst(const BYTE* pRow, BYTE* pOut, DWORD cbRow) {
    DWORD o = 0;
    DWORD i = 0;
    for (; i + 8 <= cbRow; i += 8) {
        pOut[o++] = 0xE0;
        memcpy(pOut + o, pRow + i, 8);
        o += 8;
    }
    DWORD r = cbRow - i;
    if (r != 0) {
        pOut[o++] = static_cast<BYTE>((r - 1) << 5);
        memcpy(pOut + o, pRow + i, r);
        o += r;
    }
    return o;
}

namespace {

DWORD PutDeltaRun(BYTE* pOut, DWORD o, const BYTE* pRow, DWORD iStart, DWORD cBytes, DWORD dwOffset) {
    BYTE bCmd = static_cast<BYTE>((cBytes - 1) << 5);
    if (dwOffset > 30) {
        pOut[o++] = bCmd | 31;
        DWORD dwRest = dwOffset - 31;
        while (dwRest >= 255) {
            pOut[o++] = 0xFF;
            dwRest -= 255;
        }
        pOut[o++] = static_cast<BYTE>(dwRest);
    } else {
        pOut[o++] = bCmd | static_cast<BYTE>(dwOffset);
    }
    memcpy(pOut + o, pRow + iStart, cBytes);
    return o + cBytes;
}

} // namespace

DWORD XlDeltaRowEncode(const BYTE* pRow, const BYTE* pSeed, BYTE* pOut, DWORD cbRow) {
    DWORD o = 0;
    DWORD dwLast = 0;
    DWORD cPending = 0;
    for (DWORD i = 0; i < cbRow; i++) {
        if (pRow[i] != pSeed[i]) {
            cPending++;
            if (cPending == 8) {
                o = PutDeltaRun(pOut, o, pRow, i - 7, 8, (i - 7) - dwLast);
                dwLast = i + 1;
                cPending = 0;
            }
        } else if (cPending != 0) {
            o = PutDeltaRun(pOut, o, pRow, i - cPending, cPending, (i - cPending) - dwLast);
            dwLast = i;
            cPending = 0;
        }
    }
    if (cPending != 0) {
        o = PutDeltaRun(pOut, o, pRow, cbRow - cPending, cPending, (cbRow - cPending) - dwLast);
    }
    return o;
}
