// Pixels of the image library's DIB resources, read from the published bitmap layout: for checking what a
// picture should look like where it was drawn.
#pragma once

#include <cstdlib>

#include <windows.h>

namespace viewtest {

struct Dib {
    const BITMAPINFOHEADER* h = nullptr;
    int Width() const { return h->biWidth; }
    int Height() const { return std::abs(h->biHeight); }
    // The colour of pixel (x, y), y counted from the top.
    COLORREF At(int x, int y) const {
        const BYTE* table = reinterpret_cast<const BYTE*>(h) + h->biSize;
        DWORD colours = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? 1u << h->biBitCount : 0u);
        const BYTE* bits = table + colours * 4;
        const int stride = ((Width() * h->biBitCount + 31) / 32) * 4;
        const int row = h->biHeight > 0 ? Height() - 1 - y : y;
        const BYTE* line = bits + row * stride;
        DWORD index = 0;
        switch (h->biBitCount) {
        case 1:
            index = (line[x / 8] >> (7 - x % 8)) & 1;
            break;
        case 4:
            index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            break;
        case 8:
            index = line[x];
            break;
        default:
            return RGB(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]);
        }
        return RGB(table[index * 4 + 2], table[index * 4 + 1], table[index * 4]);
    }
};

inline Dib LoadDibResource(HMODULE module, int id) {
    Dib d;
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (r != nullptr)
        d.h = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, r)));
    return d;
}

// White ANDed with the mask and XORed with the image: the masked drawing of a picture on white.
inline COLORREF MaskedOnWhite(COLORREF mask, COLORREF image) {
    return (0xFFFFFFu & mask) ^ image;
}

} // namespace viewtest
