// Colour adjustment previews and their colour arithmetic.
#include "qadjpreview.h"

#include <shlwapi.h>

#include <string.h>

#include "../startup/uniglobals.h"
#include "../view/viewframe.h"

namespace {

// Draws a picture resource into an owner-drawn item with brightness, contrast and chroma applied,
// together with the arithmetic for it. The drawing routine copies picture and mask into its own
// global blocks, turns the three settings into percentages and builds one 256-entry tone table
// from them. An 8-bit picture is changed through its colour table, tone first and chroma second; a
// 24-bit picture has its bytes passed through the tone table. Three raster operations then put the
// picture on the item through the mask. Nothing is kept between calls: blocks, palette and the
// loaded library are released before each routine returns.
INT Clamp(INT n, INT lo, INT hi) {
    return n < lo ? lo : n > hi ? hi : n;
}

typedef void(WINAPI* PFN_RGBTOHLS)(COLORREF, WORD*, WORD*, WORD*);
typedef COLORREF(WINAPI* PFN_HLSTORGB)(WORD, WORD, WORD);

// The two function pointers stay valid only while hLib is loaded, so whoever gets this from
// LoadHls calls FreeLibrary after the last conversion, and only when hLib is not null.
struct HLSFNS {
    HMODULE hLib;
    PFN_RGBTOHLS pfnToHls;
    PFN_HLSTORGB pfnToRgb;
};
// A missing library or a missing export shows up as a null pointer in the result, so callers test
// both functions before using either.
HLSFNS LoadHls() {
    HLSFNS f{LoadLibraryW(TEXT("shlwapi.dll")), nullptr, nullptr};
    if (f.hLib) {
        f.pfnToHls = reinterpret_cast<PFN_RGBTOHLS>(GetProcAddress(f.hLib, "ColorRGBToHLS"));
        f.pfnToRgb = reinterpret_cast<PFN_HLSTORGB>(GetProcAddress(f.hLib, "ColorHLSToRGB"));
    }
    return f;
}

// The number of colour-table entries of a DIB header.
UINT ColorCount(const BITMAPINFOHEADER* p) {
    // A nonzero biClrUsed wins over the bit depth, even at 24 bits: such a DIB with biClrUsed 16
    // has 16 entries between header and pixels, and the pixel offset must skip them.
    if (p->biClrUsed)
        return p->biClrUsed;
    switch (p->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Rows are padded to whole 32-bit units. A 24-bit row 5 pixels wide has 120 bits, (120 + 31) / 32
// = 4 units, so 16 bytes although the pixels fill 15.
size_t RowBytes(const BITMAPINFOHEADER* p) {
    return ((static_cast<size_t>(p->biBitCount) * static_cast<size_t>(p->biWidth) + 31) / 32) * 4;
}

// A copy of an RT_BITMAP resource as a packed DIB in a movable global block; null when the resource is
// missing, not a plain DIB or shorter than its header, colour table and rows say.
HGLOBAL CopyDib(HINSTANCE hInst, INT nId) {
    HRSRC hRes = FindResourceW(hInst, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(2)); // RT_BITMAP
    if (!hRes)
        return nullptr;
    const DWORD cbRes = SizeofResource(hInst, hRes);
    HGLOBAL hData = LoadResource(hInst, hRes);
    const BYTE* pRes = hData ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (!pRes || cbRes < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    memcpy(&h, pRes, sizeof(h));
    // The height limits allow top-down DIBs, whose height is negative, and also keep the negation
    // below from overflowing. Limiting biClrUsed to 256 bounds the colour table.
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > 4096 || h.biHeight == 0 ||
        h.biHeight > 4096 || h.biHeight < -4096 || h.biCompression != BI_RGB || h.biClrUsed > 256)
        return nullptr;
    const size_t rows = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // For an 8-bit picture of 100 x 50 with biClrUsed 0 this gives 40 + 256 * 4 + 100 * 50 = 6064
    // bytes.
    const size_t cb = sizeof(h) + ColorCount(&h) * sizeof(RGBQUAD) + RowBytes(&h) * rows;
    if (cb > cbRes)
        return nullptr;
    // The caller gets a private, writable copy, because the preview changes colours in place and
    // resource memory is not meant to be written. The caller frees the block with GlobalFree.
    HGLOBAL hCopy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    if (!hCopy)
        return nullptr;
    if (void* p = GlobalLock(hCopy)) {
        memcpy(p, pRes, cb);
        GlobalUnlock(hCopy);
        return hCopy;
    }
    GlobalFree(hCopy);
    return nullptr;
}

} // namespace

INT QAdj_Percent(INT nValue, INT nMin, INT nMax) {
    // Both ends are taken by magnitude, so the range may lie on either side of zero. With -9..9
    // the divisor is 9, and a value of 5 becomes 500 / 9, rounded to 56. A range of 0..0 gives 0
    // instead of a division by zero.
    const INT a = nMin < 0 ? -nMin : nMin, b = nMax < 0 ? -nMax : nMax;
    const INT s = a > b ? a : b;
    return s ? Clamp(MulDiv(nValue, 100, s), -100, 100) : 0;
}

INT QAdj_MedianLightness(const BITMAPINFOHEADER* pHeader, const RGBQUAD* pColors, UINT nColors,
                         const BYTE* pBits, size_t cbBits) {
    if (!pHeader || pHeader->biWidth <= 0)
        return 128;
    DWORD* pHist = static_cast<DWORD*>(LocalAlloc(LPTR, 256 * sizeof(DWORD)));
    if (!pHist)
        return 128;
    const size_t w = static_cast<size_t>(pHeader->biWidth);
    const size_t h = static_cast<size_t>(pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight);
    const size_t row = RowBytes(pHeader);
    for (size_t y = 0; y < h; y++)
        for (size_t x = 0; x < w; x++) {
            // A pixel that cannot be read, through a short buffer, an index past nColors or
            // another depth, stays black and is still counted, so it pulls the median down.
            INT r = 0, g = 0, b = 0;
            const size_t at = y * row + (pHeader->biBitCount == 24 ? 3 * x : x);
            if (pHeader->biBitCount == 8 && pBits && at < cbBits && pBits[at] < nColors && pColors) {
                const RGBQUAD& c = pColors[pBits[at]];
                r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
            } else if (pHeader->biBitCount == 24 && pBits && at + 2 < cbBits) {
                b = pBits[at], g = pBits[at + 1], r = pBits[at + 2];
            }
            const INT mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
            const INT mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
            // Lightness is the middle between the strongest and the weakest channel: for red 200,
            // green 100, blue 50 it is (200 + 50) / 2 = 125.
            pHist[(mx + mn) / 2]++;
        }
    const size_t half = (w * h) / 2;
    size_t sum = 0;
    INT m = 254;
    for (INT i = 0; i <= 253; i++) {
        sum += pHist[i];
        // The comparison is strict, so an even count yields the upper of the two middle pixels.
        // With one pixel each at 10, 20, 30 and 40, half is 2 and the sum first exceeds it at 30.
        if (sum > half) {
            m = i;
            break;
        }
    }
    LocalFree(pHist);
    return m;
}

void QAdj_BuildToneTable(INT nContrast, INT nBrightness, INT nMedian, BYTE abTable[256]) {
    const INT p = Clamp(nContrast, -100, 100), b = Clamp(nBrightness, -100, 100);
    const INT m = Clamp(nMedian, 0, 255);
    for (INT i = 0; i < 256; i++) {
        INT v = i;
        if (p < 0) {
            // Negative contrast squeezes 0..255 into lo..hi around the median. With m = 128 and p
            // = -50, lo is 64 and hi is 191, so 0 maps to 64 and 255 to 191; at -100 both ends
            // meet at m and the whole table is flat.
            const INT lo = MulDiv(m, -p, 100), hi = 255 - MulDiv(255 - m, -p, 100);
            v = MulDiv(hi - lo, i, 255) + lo;
        } else if (p > 0) {
            // Positive contrast does the reverse and stretches lo..hi to 0..255. With m = 128 and
            // p = 50, level 64 becomes 0, 191 becomes 255 and 128 becomes 129.
            const INT lo = MulDiv(m, p, 100), hi = 255 - MulDiv(255 - m, p, 100);
            // At p = 100 lo and hi both equal m. The table then becomes a threshold at the median,
            // which also avoids a zero divisor.
            v = hi == lo ? (i < lo ? 0 : 255) : MulDiv(255, i - lo, hi - lo);
        }
        // This clamp comes before brightness is added. A level stretched to about -129 first
        // becomes 0, so a brightness of 20 lifts it to 20; without the clamp it would stay black.
        v = Clamp(v, 0, 255);
        abTable[i] = static_cast<BYTE>(Clamp(v + b, 0, 255));
    }
}

BOOL QAdj_HasHlsConversions(void) {
    HLSFNS f = LoadHls();
    // The library is loaded only to look and is released again, since QAdj_ScaleChromaHls loads it
    // for itself on each call.
    const BOOL bHas = f.pfnToHls && f.pfnToRgb;
    if (f.hLib)
        FreeLibrary(f.hLib);
    return bHas;
}

void QAdj_ScaleChromaHls(RGBQUAD* pColor, INT nPercent) {
    HLSFNS f = LoadHls();
    if (pColor && f.pfnToHls && f.pfnToRgb) {
        WORD h = 0, l = 0, s = 0;
        f.pfnToHls(RGB(pColor->rgbRed, pColor->rgbGreen, pColor->rgbBlue), &h, &l, &s);
        // Saturation runs from 0 to 240 in these conversions. From 120, a change of -50 gives 60,
        // and +50 covers half the way to 240 and gives 180.
        INT n = s;
        if (nPercent < 0)
            n = MulDiv(n, 100 + nPercent, 100);
        else if (nPercent > 0)
            n = n + MulDiv(240 - n, nPercent, 100);
        // The lower bound is 1, so even a change of -100 passes a saturation of 1, not 0, to the
        // conversion back.
        n = Clamp(n, 1, 240);
        const COLORREF c = f.pfnToRgb(h, l, static_cast<WORD>(n));
        pColor->rgbRed = GetRValue(c);
        pColor->rgbGreen = GetGValue(c);
        pColor->rgbBlue = GetBValue(c);
    }
    if (f.hLib)
        FreeLibrary(f.hLib);
}

void QAdj_ScaleChromaHsv(RGBQUAD* pColor, INT nPercent) {
    if (!pColor)
        return;
    const double r = pColor->rgbRed, g = pColor->rgbGreen, b = pColor->rgbBlue;
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double v = mx;
    // Saturation and value are on a 0..255 scale and hue is in degrees. Black has no saturation,
    // and testing for it avoids dividing by zero.
    double s = mx == 0 ? 0 : 255.0 * (mx - mn) / mx;
    double h = 0;
    // Each branch finds the 60-degree sector from the strongest and weakest channel. For (200,
    // 100, 50) red leads and blue is weakest, so h = 60 * 50 / 150 = 20 and s = 191.25.
    if (mx != mn) {
        const double d = mx - mn;
        if (g == mx)
            h = b == mn ? 60 + 60 * (mx - r) / d : 120 + 60 * (b - mn) / d;
        else if (b == mx)
            h = r == mn ? 180 + 60 * (mx - g) / d : 240 + 60 * (r - mn) / d;
        else
            h = b == mn ? 60 * (g - mn) / d : 300 + 60 * (mx - b) / d;
    }
    const double p = nPercent / 100.0;
    // Hue and value are kept. For (200, 100, 50) at -50 percent, s falls to 95.625, n becomes 125
    // and d 75, and the first sector gives (200, 150, 125).
    s = nPercent > 0 ? s + p * (255 - s) : s + p * s;
    const double n = v - s * v / 255, d = v - n;
    double o[3];
    if (h < 60)
        o[0] = v, o[1] = n + h * d / 60, o[2] = n;
    else if (h < 120)
        o[0] = v - (h - 60) * d / 60, o[1] = v, o[2] = n;
    else if (h < 180)
        o[0] = n, o[1] = v, o[2] = n + (h - 120) * d / 60;
    else if (h < 240)
        o[0] = n, o[1] = v - (h - 180) * d / 60, o[2] = v;
    else if (h < 300)
        o[0] = n + (h - 240) * d / 60, o[1] = n, o[2] = v;
    else
        o[0] = v, o[1] = n, o[2] = v - (h - 300) * d / 60;
    auto byte = [](double x) { return static_cast<BYTE>(x < 0 ? 0 : x > 255 ? 255 : static_cast<INT>(x)); };
    pColor->rgbRed = byte(o[0]);
    pColor->rgbGreen = byte(o[1]);
    pColor->rgbBlue = byte(o[2]);
}

void QAdj_DrawAdjustPreview(const DRAWITEMSTRUCT* pDraw, INT nPictureId, INT nMaskId, INT nBrightness,
                            INT nContrast, INT nChroma) {
    if (!pDraw)
        return;
    HINSTANCE hInst = GetImgResInst();
    HGLOBAL hPic = CopyDib(hInst, nPictureId);
    HGLOBAL hMask = CopyDib(hInst, nMaskId);
    BYTE* pPic = hPic ? static_cast<BYTE*>(GlobalLock(hPic)) : nullptr;
    BYTE* pMask = hMask ? static_cast<BYTE*>(GlobalLock(hMask)) : nullptr;
    // Drawing needs both blocks locked. When one failed, control goes straight to the clean-up
    // below, which releases whichever of the two was obtained.
    if (pPic && pMask) {
        const INT nSaved = SaveDC(pDraw->hDC);
        BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(pPic);
        const BITMAPINFOHEADER* hm = reinterpret_cast<const BITMAPINFOHEADER*>(pMask);
        const UINT nColors = ColorCount(h);
        RGBQUAD* pColors = reinterpret_cast<RGBQUAD*>(pPic + sizeof(BITMAPINFOHEADER));
        BYTE* pBits = pPic + sizeof(BITMAPINFOHEADER) + nColors * sizeof(RGBQUAD);
        const size_t cbBits = RowBytes(h) * static_cast<size_t>(h->biHeight < 0 ? -h->biHeight : h->biHeight);
        const INT p = QAdj_Percent(nContrast, -9, 9), b = QAdj_Percent(nBrightness, -9, 9);
        const INT c = QAdj_Percent(nChroma, -9, 9);
        BYTE abTone[256];
        // The table uses the median only when contrast is not zero, so the walk over all pixels is
        // skipped otherwise and 128 merely fills the argument.
        QAdj_BuildToneTable(p, b, p ? QAdj_MedianLightness(h, pColors, nColors, pBits, cbBits) : 128, abTone);
        if (h->biBitCount == 8) {
            // The pixels of an 8-bit picture are indexes, so changing the colour table recolours
            // the picture and pBits must stay as it is.
            for (UINT i = 0; i < nColors; i++) {
                pColors[i].rgbRed = abTone[pColors[i].rgbRed];
                pColors[i].rgbGreen = abTone[pColors[i].rgbGreen];
                pColors[i].rgbBlue = abTone[pColors[i].rgbBlue];
            }
            // The conversion route is chosen once for the whole table, so that its entries are not
            // split between HLS and HSV.
            const BOOL bHls = c ? QAdj_HasHlsConversions() : FALSE;
            for (UINT i = 0; c && i < nColors; i++)
                bHls ? QAdj_ScaleChromaHls(&pColors[i], c) : QAdj_ScaleChromaHsv(&pColors[i], c);
        } else if (h->biBitCount == 24) {
            // One table serves all three channels, so the byte order does not matter, and row
            // padding may be mapped along with the pixels. Chroma is not applied at this depth.
            for (size_t i = 0; i < cbBits; i++)
                pBits[i] = abTone[pBits[i]];
        }
        // The palette is built after the colour table has been changed, so that it is made from
        // the adjusted colours.
        HPALETTE hPal = nColors ? View_CreateDibPalette(h) : nullptr;
        HPALETTE hOldPal = hPal ? SelectPalette(pDraw->hDC, hPal, TRUE) : nullptr;
        if (hPal)
            RealizePalette(pDraw->hDC);
        SetStretchBltMode(pDraw->hDC, COLORONCOLOR);
        const RECT& r = pDraw->rcItem;
        const INT cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
        const INT w = h->biWidth, hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
        const INT wm = hm->biWidth, hhm = hm->biHeight < 0 ? -hm->biHeight : hm->biHeight;
        const BYTE* pMaskBits = pMask + sizeof(BITMAPINFOHEADER) + ColorCount(hm) * sizeof(RGBQUAD);
        const BITMAPINFO* piPic = reinterpret_cast<const BITMAPINFO*>(pPic);
        const BITMAPINFO* piMask = reinterpret_cast<const BITMAPINFO*>(pMask);
        // The three steps compute ((D ^ P) & M) ^ P. Where the mask is white the two XORs cancel
        // and the background returns; where it is black the AND clears the pixel and the last XOR
        // leaves the picture. The order and the identical picture position are essential to this.
        StretchDIBits(pDraw->hDC, cx - w / 2, cy - hh / 2, w, hh, 0, 0, w, hh, pBits, piPic, DIB_RGB_COLORS,
                      SRCINVERT);
        StretchDIBits(pDraw->hDC, cx - wm / 2, cy - hhm / 2, wm, hhm, 0, 0, wm, hhm, pMaskBits, piMask,
                      DIB_RGB_COLORS, SRCAND);
        StretchDIBits(pDraw->hDC, cx - w / 2, cy - hh / 2, w, hh, 0, 0, w, hh, pBits, piPic, DIB_RGB_COLORS,
                      SRCINVERT);
        if (hPal) {
            // The old palette goes back before DeleteObject, because a palette must not be deleted
            // while it is selected into a device context.
            SelectPalette(pDraw->hDC, hOldPal, TRUE);
            RealizePalette(pDraw->hDC);
            DeleteObject(hPal);
        }
        RestoreDC(pDraw->hDC, nSaved);
    }
    if (pPic)
        GlobalUnlock(hPic);
    if (pMask)
        GlobalUnlock(hMask);
    if (hPic)
        GlobalFree(hPic);
    if (hMask)
        GlobalFree(hMask);
}
