// PatBlt, BitBlt, StretchBlt and MaskBlt between device contexts.
#include <winplat/gdi.hpp>
#include <winplat/printdc.hpp>

#include <sstream>

using namespace winplat::gdi;

namespace {

// Builds the argument text for the call log. std::hex stays in force on the stream, so the ROP
// goes last and the coordinates before it print in decimal.
std::string BltArgs(int x, int y, int w, int h, DWORD rop) {
    std::ostringstream o;
    o << x << ',' << y << ',' << w << ',' << h << ",0x" << std::hex << rop;
    return o.str();
}

// Shared by the entry points below. Bits 16 to 23 of rop choose the operation; when that operation
// takes no source, hdcSrc is not looked up and may be null. wSrc and hSrc count only with stretch
// set. Errors come back as false.
bool Transfer(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
              int wSrc, int hSrc, DWORD rop, bool stretch) {
    auto dst = DcOf(hdcDest);
    if (!dst)
        return false;
    BYTE t = static_cast<BYTE>((rop >> 16) & 0xFF);
    bool usesS = Rop3UsesSource(t);
    // Both corners are mapped and then subtracted, instead of scaling the width, so that
    // neighbouring transfers meet without a gap. At a scale of 1.5, x 0 with width 1 covers 0 to
    // 2, and x 1 with width 1 covers 2 to 3. An axis that is flipped gives a negative size.
    POINT a = ToDevice(*dst, xDest, yDest), b = ToDevice(*dst, xDest + wDest, yDest + hDest);
    int dw = b.x - a.x, dh = b.y - a.y;
    if (!usesS)
        return Blit(*dst, a.x, a.y, dw, dh, nullptr, 0, 0, 0, 0, rop);
    auto src = DcOf(hdcSrc);
    if (!src || !src->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    POINT sa = ToDevice(*src, xSrc, ySrc);
    // Without stretching, the source takes the destination's size in device pixels, so the copy
    // stays one to one even when the two DCs have different mappings.
    POINT sb = stretch ? ToDevice(*src, xSrc + wSrc, ySrc + hSrc) : POINT{sa.x + dw, sa.y + dh};
    int sw = sb.x - sa.x, sh = sb.y - sa.y;
    if (stretch && (sw == 0 || sh == 0))
        return false;
    // The source's pixels are read before any is written, so that overlapping copies in one bitmap work.
    std::shared_ptr<Bitmap> copy = src->surface;
    if (src->surface == dst->surface) {
        copy = MakeBitmap(src->surface->width, src->surface->height, src->surface->bpp, true,
                          src->surface->colors);
        if (!copy)
            return false;
        // The channel masks are not among MakeBitmap's arguments, so they are carried over
        // separately; otherwise the copied pixels could be read with other masks.
        std::copy(src->surface->masks, src->surface->masks + 3, copy->masks);
        for (int y = 0; y < copy->height; ++y)
            std::copy(src->surface->Row(y), src->surface->Row(y) + copy->stride, copy->Row(y));
    }
    // The source holds a bare pointer, so copy has to live until Blit returns.
    BlitSource s{copy.get(), src->s.bkColor, false};
    return Blit(*dst, a.x, a.y, dw, dh, &s, sa.x, sa.y, sw, sh, rop);
}

} // namespace

extern "C" {

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    // Recorded before any check, so a call that fails is in the log as well.
    if (Recording())
        Record("PatBlt", BltArgs(x, y, w, h, rop));
    BYTE t = static_cast<BYTE>((rop >> 16) & 0xFF);
    if (Rop3UsesSource(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Transfer(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop, false) ? TRUE : FALSE;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    if (Recording())
        Record("BitBlt", BltArgs(x, y, cx, cy, rop));
    return Transfer(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false) ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop) {
    if (Recording())
        Record("StretchBlt", BltArgs(xDest, yDest, wDest, hDest, rop));
    return Transfer(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true) ? TRUE
                                                                                                    : FALSE;
}

BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    // With no mask there is just the foreground operation, so the top byte, which holds the
    // background one, is cleared.
    if (!hbmMask)
        return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
    auto mask = LookupAs<Bitmap>(hbmMask);
    auto dst = DcOf(hdcDest);
    if (!mask || mask->bpp != 1 || !dst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dst->printer) {
        // The driver gets the whole transfer with the mask as a surface and the ROP4.
        POINT a = ToDevice(*dst, xDest, yDest), b = ToDevice(*dst, xDest + width, yDest + height);
        const Bitmap* source = nullptr;
        POINT from{0, 0};
        COLORREF sourceBk = RGB(255, 255, 255);
        BYTE fore = static_cast<BYTE>((rop >> 16) & 0xFF), back = static_cast<BYTE>((rop >> 24) & 0xFF);
        // The source DC is needed if either of the two operations reads it; otherwise hdcSrc is
        // ignored and source stays null.
        if (Rop3UsesSource(fore) || Rop3UsesSource(back)) {
            auto src = DcOf(hdcSrc);
            if (!src || !src->surface) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            source = src->surface.get();
            from = ToDevice(*src, xSrc, ySrc);
            sourceBk = src->s.bkColor;
        }
        return winplat::printdc::MaskBlit(*dst, a, SIZE{b.x - a.x, b.y - a.y}, source, from, sourceBk, *mask,
                                          POINT{xMask, yMask}, rop);
    }
    // Foreground ROP where the mask is 1, background ROP where it is 0: done pixel by pixel through a
    // one-pixel clip so that the ordinary transfer does the format work.
    DWORD fore = rop & 0x00FFFFFF, back = ((rop >> 8) & 0x00FF0000) | (fore & 0xFFFF);
    auto savedClip = dst->s.clip;
    BOOL ok = TRUE;
    for (int j = 0; j < height && ok; ++j)
        for (int i = 0; i < width && ok; ++i) {
            int mx = xMask + i, my = yMask + j;
            // A position outside the mask bitmap counts as 0 and gets the background operation.
            bool bit = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height && mask->Get(mx, my);
            POINT p = ToDevice(*dst, xDest + i, yDest + j);
            std::vector<RECT> one{RECT{p.x, p.y, p.x + 1, p.y + 1}};
            // The caller's own clip still applies, because the pixel is intersected with it. A
            // failed Transfer ends both loops through ok, so the saved clip is put back on that
            // path too.
            dst->s.clip = savedClip ? CombineRects(*savedClip, one, RGN_AND) : one;
            ok = Transfer(hdcDest, xDest + i, yDest + j, 1, 1, hdcSrc, xSrc + i, ySrc + j, 1, 1,
                          bit ? fore : back, false);
        }
    dst->s.clip = savedClip;
    return ok;
}

} // extern "C"
