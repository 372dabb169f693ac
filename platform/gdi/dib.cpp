// Bitmaps and device-independent bitmaps: creation, DIB sections, GetDIBits/SetDIBits, GetBitmapBits,
// StretchDIBits, SetDIBitsToDevice, colour tables and palettes.
#include <winplat/gdi.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace winplat::gdi {

// A null bitmap is taken as a failed allocation, so callers can pass the result of MakeBitmap
// straight in: they get a null handle back and ERROR_NOT_ENOUGH_MEMORY is set here.
HBITMAP InsertBitmap(std::shared_ptr<Bitmap> bitmap) {
    if (!bitmap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HBITMAP>(Insert(std::move(bitmap)));
}

// Reads a DIB header, its masks and its colour table into `f`, checking each part against
// `available` before reading it. API entry points that get no length pass SIZE_MAX, so there the
// caller must supply a complete header and table. Colours are appended, so `f` has to come in
// fresh, and after a false return it may be half filled.
bool ParseDib(const void* info, size_t available, UINT usage, const Dc* dc, DibFormat& f) {
    if (!info || available < 12)
        return false;
    const BYTE* p = static_cast<const BYTE*>(info);
    DWORD size;
    // The size field tells the header kinds apart. It is copied out rather than read through a
    // cast pointer because the caller's memory may not be aligned.
    std::memcpy(&size, p, 4);
    size_t tableEntry = 4;
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, p, sizeof h);
        f.width = h.bcWidth;
        f.height = h.bcHeight;
        f.bpp = h.bcBitCount;
        f.compression = BI_RGB;
        // Core headers are followed by three-byte RGBTRIPLE entries instead of four-byte RGBQUADs.
        tableEntry = 3;
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= available) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, p, sizeof h);
        f.width = h.biWidth;
        f.topDown = h.biHeight < 0;
        // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the
        // negation below.
        if (h.biHeight == INT32_MIN)
            return false;
        f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        f.bpp = h.biBitCount;
        f.compression = h.biCompression;
        if (h.biPlanes != 1)
            return false;
    } else {
        return false;
    }
    // Both sizes must be positive here, as the sign of the height has already moved into
    // `topDown`. The upper limit keeps the later stride and size arithmetic small.
    if (f.width <= 0 || f.height <= 0 || f.width > 65536 || f.height > 65536)
        return false;
    if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
        return false;
    if (f.compression != BI_RGB && f.compression != BI_BITFIELDS)
        return false;
    // Masks describe channels inside a 16- or 32-bit pixel, so they make no sense for indexed or
    // 24-bit formats.
    if (f.compression == BI_BITFIELDS && f.bpp != 16 && f.bpp != 32)
        return false;
    // `pos` walks past the header, then the masks, then the colour table, and ends up as the
    // offset of the pixels in a packed DIB.
    size_t pos = size;
    if (f.compression == BI_BITFIELDS) {
        // A plain 40-byte header is followed by three DWORD masks that take up room before the
        // table. Larger headers hold the masks inside themselves, so `pos` does not move for them.
        if (size == sizeof(BITMAPINFOHEADER)) {
            if (available < pos + 12)
                return false;
            std::memcpy(f.masks, p + pos, 12);
            pos += 12;
        } else {
            std::memcpy(f.masks, p + 40, 12); // the masks of the V4 and V5 headers
        }
    } else if (f.bpp == 16) {
        // A 16-bit BI_RGB DIB is 5-5-5 by definition: five bits each for red, green and blue, with
        // the top bit unused.
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    }
    if (f.bpp <= 8) {
        DWORD used = 0;
        // Offset 32 is biClrUsed. A core header has no such field, so its count stays 0 and the
        // full table is assumed.
        if (size >= sizeof(BITMAPINFOHEADER))
            std::memcpy(&used, p + 32, 4);
        // Zero or a count that is too large means the full table. At 4 bits per pixel, 5 gives 5
        // entries, while 0 and 20 both give 16.
        size_t count = used && used < (1u << f.bpp) ? used : (size_t(1) << f.bpp);
        if (usage == DIB_PAL_COLORS) {
            if (available < pos + count * 2)
                return false;
            // The table holds 16-bit indices into the palette selected in the DC, not colours.
            // Without a DC or palette, or with an index past its end, the entry becomes black.
            const Palette* pal = dc ? dc->s.paletteObj.get() : nullptr;
            for (size_t i = 0; i < count; ++i) {
                WORD index;
                std::memcpy(&index, p + pos + i * 2, 2);
                PALETTEENTRY e{0, 0, 0, 0};
                if (pal && index < pal->entries.size())
                    e = pal->entries[index];
                f.colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
            }
            // The index table is padded to a DWORD boundary before the pixels: 3 indices take 6
            // bytes and move `pos` by 8.
            pos += (count * 2 + 3) & ~size_t(3);
        } else {
            if (available < pos + count * tableEntry)
                return false;
            for (size_t i = 0; i < count; ++i) {
                const BYTE* q = p + pos + i * tableEntry;
                f.colors.push_back(RGBQUAD{q[0], q[1], q[2], 0});
            }
            pos += count * tableEntry;
        }
        // A short table is filled up with black to the full 2^bpp entries, so that any pixel value
        // of this depth has an entry to index.
        f.colors.resize(size_t(1) << f.bpp, RGBQUAD{0, 0, 0, 0});
    }
    f.headerBytes = pos;
    // DIB rows are padded to 32 bits. A row of 3 pixels at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // DWORDs, so 12 bytes.
    f.stride = ((static_cast<size_t>(f.width) * f.bpp + 31) / 32) * 4;
    return true;
}

// Builds a top-down bitmap from DIB pixels in either row order. It copies the pixels, so the
// caller's buffer is not needed afterwards.
std::shared_ptr<Bitmap> BitmapFromDib(const DibFormat& f, const void* bits, size_t bitsSize) {
    auto b = MakeBitmap(f.width, f.height, f.bpp, true, f.colors);
    if (!b)
        return nullptr;
    std::memcpy(b->masks, f.masks, sizeof b->masks);
    const BYTE* src = static_cast<const BYTE*>(bits);
    for (int y = 0; y < f.height; ++y) {
        // `y` counts from the top of the picture. In a bottom-up DIB of height 3, y = 0 is read
        // from stored row 2, the last one in the buffer.
        size_t row = static_cast<size_t>(f.topDown ? y : f.height - 1 - y);
        size_t off = row * f.stride;
        // A row that is not wholly inside the buffer is skipped and keeps what MakeBitmap put
        // there, so truncated pixel data still gives a bitmap.
        if (!src || off + f.stride > bitsSize)
            continue;
        std::memcpy(b->Row(y), src + off, std::min<size_t>(f.stride, static_cast<size_t>(b->stride)));
    }
    return b;
}

std::shared_ptr<Bitmap> BitmapFromPackedDib(const void* data, size_t size) {
    DibFormat f;
    // The check of headerBytes against `size` keeps the subtraction below from wrapping round to a
    // huge length.
    if (!ParseDib(data, size, DIB_RGB_COLORS, nullptr, f) || f.headerBytes > size)
        return nullptr;
    return BitmapFromDib(f, static_cast<const BYTE*>(data) + f.headerBytes, size - f.headerBytes);
}

// Monochrome sources stay monochrome, and others are converted pixel by pixel through RGB to the
// display depth.
std::shared_ptr<Bitmap> DeviceCompatibleCopy(const Bitmap& src) {
    int bpp = src.bpp == 1 ? 1 : DisplayBitsPerPixel();
    auto b = MakeBitmap(src.width, src.height, bpp, true, src.bpp == 1 ? src.colors : std::vector<RGBQUAD>{});
    if (!b)
        return nullptr;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            b->Set(x, y, bpp == 1 ? src.Get(x, y) : b->FromRgb(src.ToRgb(src.Get(x, y))));
    // The monochrome pixels were copied as raw bits, so swapping the table keeps the pattern but
    // drops the source's own two colours.
    if (bpp == 1)
        b->colors = DefaultColorTable(1);
    return b;
}

} // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

// Converts one pixel between formats: indexed targets take the nearest colour, a monochrome bitmap
// without a real table copies its bits.
DWORD Convert(const Bitmap& from, DWORD v, const Bitmap& to) {
    // With equal depth, table and masks the raw value already means the same colour. This also
    // keeps the exact index when a table holds the same colour twice, which a search by colour
    // could not promise.
    if (from.bpp == to.bpp && from.colors == to.colors &&
        std::memcmp(from.masks, to.masks, sizeof from.masks) == 0)
        return v;
    return to.FromRgb(from.ToRgb(v));
}

} // namespace

extern "C" {

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1 || nBitCount > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A bitmap with a zero side becomes a 1 by 1 monochrome one, and `lpBits` is ignored for it.
    if (nWidth == 0 || nHeight == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    // Depths in between are rounded up to the next supported one: 0 becomes 1, 5 becomes 8 and 17
    // becomes 24.
    int bpp = nBitCount <= 1    ? 1
              : nBitCount <= 4  ? 4
              : nBitCount <= 8  ? 8
              : nBitCount <= 16 ? 16
              : nBitCount <= 24 ? 24
                                : 32;
    auto b = MakeBitmap(nWidth, nHeight, bpp, true);
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpBits) {
        // The bits of a device bitmap come in rows aligned to 16 bits.
        size_t rowBytes = ((static_cast<size_t>(nWidth) * bpp + 15) / 16) * 2;
        const BYTE* src = static_cast<const BYTE*>(lpBits);
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(b->Row(y), src + rowBytes * static_cast<size_t>(y), rowBytes);
    }
    return InsertBitmap(b);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    auto dc = DcOf(hdc);
    if (!dc)
        return nullptr;
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (cx == 0 || cy == 0)
        return static_cast<HBITMAP>(CreateBitmap(1, 1, 1, 1, nullptr));
    const Bitmap* surf = dc->surface.get();
    // The new section takes over depth, colour table, masks and header from the selected one. Only
    // the size fields are then rewritten for `cx` and `cy`.
    if (dc->kind == DcKind::Memory && surf && surf->dibSection) {
        // Compatible with a DIB section: another DIB section of its format.
        auto b = MakeBitmap(cx, cy, surf->bpp, false, surf->colors);
        // Passing null is deliberate: InsertBitmap sets the error and returns the null handle.
        if (!b)
            return InsertBitmap(nullptr);
        std::memcpy(b->masks, surf->masks, sizeof b->masks);
        b->dibSection = true;
        b->dibHeader = surf->dibHeader;
        b->dibHeader.biWidth = cx;
        b->dibHeader.biHeight = cy;
        b->dibHeader.biSizeImage = static_cast<DWORD>(b->stride) * static_cast<DWORD>(cy);
        return InsertBitmap(b);
    }
    // A memory DC with a monochrome bitmap selected yields another monochrome bitmap. To get a
    // colour one, the caller has to pass a DC that is not in that state.
    int bpp = (dc->kind == DcKind::Memory && surf && surf->bpp == 1) ? 1 : DisplayBitsPerPixel();
    return InsertBitmap(MakeBitmap(cx, cy, bpp, true));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset) {
    // The out pointer is cleared first, so each failure below leaves the caller with null rather
    // than an old value.
    if (ppvBits)
        *ppvBits = nullptr;
    auto dc = hdc ? LookupAs<Dc>(hdc) : nullptr;
    DibFormat f;
    // Sections backed by a file mapping are not supported, so a section handle or an offset is
    // refused together with malformed headers.
    if (hSection || offset || !ParseDib(pbmi, SIZE_MAX, usage, dc.get(), f) ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The row order of the DIB is kept, unlike in BitmapFromDib, because the caller addresses this
    // memory directly and expects the layout the header describes.
    auto b = MakeBitmap(f.width, f.height, f.bpp, f.topDown, f.colors);
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(b->masks, f.masks, sizeof b->masks);
    b->dibSection = true;
    std::memcpy(&b->dibHeader, pbmi, sizeof(BITMAPINFOHEADER));
    if (b->dibHeader.biSize != sizeof(BITMAPINFOHEADER)) {
        b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
        b->dibHeader.biWidth = f.width;
        b->dibHeader.biHeight = f.topDown ? -f.height : f.height;
        b->dibHeader.biPlanes = 1;
        b->dibHeader.biBitCount = static_cast<WORD>(f.bpp);
    }
    b->dibHeader.biSizeImage = static_cast<DWORD>(f.ImageBytes());
    if (f.bpp <= 8 && b->dibHeader.biClrUsed == 0)
        b->dibHeader.biClrUsed = 0;
    // This points into the bitmap's own pixels, so what the program writes there changes the
    // bitmap without any further call.
    if (ppvBits)
        *ppvBits = b->bits;
    if (Recording()) {
        std::ostringstream o;
        // A top-down section is logged with a negative height, as in its header: 8 by 4 at 24 bits
        // gives "8,-4,24".
        o << f.width << ',' << (f.topDown ? -f.height : f.height) << ',' << f.bpp;
        Record("CreateDIBSection", o.str());
    }
    return InsertBitmap(b);
}

// Two headers are in play: `pbmih` gives the size of the new bitmap, while `pbmi` describes the
// pixels in `pjBits`. The result is a device bitmap whatever the depth of those pixels.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = hdc ? LookupAs<Dc>(hdc) : nullptr;
    LONG w = pbmih->biWidth, h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    // A device bitmap of the DC's format (monochrome for a DIB header of one bit and no DC).
    int bpp = (!dc && pbmih->biBitCount == 1) ? 1
              : (dc && dc->kind == DcKind::Memory && dc->surface && dc->surface->bpp == 1)
                  ? 1
                  : DisplayBitsPerPixel();
    auto b = MakeBitmap(w, h, bpp, true);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((flInit & CBM_INIT) && pjBits && pbmi) {
        DibFormat f;
        if (!ParseDib(pbmi, SIZE_MAX, iUsage, dc.get(), f)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto src = BitmapFromDib(f, pjBits, f.ImageBytes());
        if (!src)
            return InsertBitmap(nullptr);
        // The two headers may disagree on size, so just the overlap is copied, starting from the
        // top left corner.
        for (int y = 0; y < std::min(h, static_cast<LONG>(src->height)); ++y)
            for (int x = 0; x < std::min(w, static_cast<LONG>(src->width)); ++x)
                b->Set(x, y, b->FromRgb(src->ToRgb(src->Get(x, y))));
    }
    return InsertBitmap(b);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                     UINT usage) {
    auto b = LookupAs<Bitmap>(hbm);
    if (!b || !lpbmi || !DcOf(hdc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // `h` refers to the caller's own header, so the assignments below are results that the caller
    // sees.
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) && h.biSize != sizeof(BITMAPCOREHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A zero bit count asks for the format alone. No pixels or colour table are written, and 1
    // signals success.
    if (h.biBitCount == 0) {
        // Only the format: the bitmap's own.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bpp);
        // BI_BITFIELDS is reported when the masks differ from the BI_RGB meaning. A 16-bit section
        // with green mask 0x03E0 is plain 5-5-5 and reports BI_RGB, while one with 0x07E0 reports
        // its masks.
        h.biCompression = (b->bpp == 16 || b->bpp == 32) && b->dibSection && (b->masks[0] | b->masks[1]) &&
                                  !(b->bpp == 16 && b->masks[1] == 0x03E0)
                              ? BI_BITFIELDS
                              : BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((b->width * b->bpp + 31) / 32) * 4 * b->height);
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        if (h.biCompression == BI_BITFIELDS)
            std::memcpy(lpbmi->bmiColors, b->masks, 12);
        return 1;
    }
    DibFormat f;
    // A cleaned copy is parsed instead of the caller's header, whose biClrUsed and compression may
    // not suit a request.
    BITMAPINFOHEADER probe = h;
    probe.biClrUsed = 0;
    probe.biCompression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    std::vector<BYTE> tmp(sizeof(BITMAPINFOHEADER) + 12);
    std::memcpy(tmp.data(), &probe, sizeof probe);
    if (probe.biCompression == BI_BITFIELDS)
        std::memcpy(tmp.data() + sizeof probe, lpbmi->bmiColors, 12);
    // Indexed formats do not go through ParseDib, since it wants a colour table as input. Here the
    // table is an output, and `tmp` has room for three masks only.
    if (h.biBitCount > 8 && !ParseDib(tmp.data(), tmp.size(), DIB_RGB_COLORS, nullptr, f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (h.biBitCount <= 8) {
        f.width = h.biWidth;
        f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        f.topDown = h.biHeight < 0;
        f.bpp = h.biBitCount;
        if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        f.stride = ((static_cast<size_t>(f.width) * f.bpp + 31) / 32) * 4;
        // The colour table: the bitmap's own for its depth, else the default one.
        f.colors = (b->bpp == f.bpp) ? b->colors : DefaultColorTable(f.bpp);
        if (usage == DIB_RGB_COLORS)
            for (size_t i = 0; i < f.colors.size(); ++i)
                lpbmi->bmiColors[i] = f.colors[i];
        // Zero stands for a full table of 2^bpp entries, which matches what was just written.
        h.biClrUsed = 0;
    }
    h.biSizeImage = static_cast<DWORD>(f.ImageBytes());
    // Without a buffer the call is a query, but biSizeImage and, for indexed formats with
    // DIB_RGB_COLORS, the colour table have been filled in by now.
    if (!lpvBits)
        return static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(b->height)));
    // `target` serves as a pixel writer for the requested format. Its own single pixel is never
    // used; the loop points `bits` at one output row after another.
    auto target = MakeBitmap(1, 1, f.bpp, true, f.colors);
    if (!target)
        return 0;
    std::memcpy(target->masks, f.masks, sizeof target->masks);
    if (f.bpp == 16 && !(f.masks[0] | f.masks[1] | f.masks[2])) {
        target->masks[0] = 0x7C00;
        target->masks[1] = 0x03E0;
        target->masks[2] = 0x001F;
    }
    BYTE* out = static_cast<BYTE*>(lpvBits);
    BYTE* ownBits = target->bits; // rows are written straight into the caller's buffer
    int copied = 0;
    for (UINT line = start; line < start + cLines && static_cast<int>(line) < b->height; ++line) {
        // Line numbers count from the bottom for bottom-up DIBs.
        int srcY = f.topDown ? static_cast<int>(line) : b->height - 1 - static_cast<int>(line);
        // The first requested line goes to the start of the buffer whatever `start` is. Clearing
        // the row first leaves zeros in the padding and in columns beyond the bitmap's width.
        BYTE* row = out + static_cast<size_t>(line - start) * f.stride;
        std::memset(row, 0, f.stride);
        target->bits = row;
        target->stride = static_cast<int>(f.stride);
        target->width = f.width;
        target->height = 1;
        for (int x = 0; x < std::min(f.width, b->width); ++x) {
            DWORD v = b->Get(x, srcY);
            if (b->bpp == 1 && f.bpp == 1)
                target->Set(x, 0, v);
            else
                target->Set(x, 0, Convert(*b, v, *target));
        }
        ++copied;
    }
    // The writer must get its own storage back before it is destroyed, or it would still point
    // into the caller's buffer.
    target->bits = ownBits;
    return copied;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto b = LookupAs<Bitmap>(hbm);
    auto dc = hdc ? LookupAs<Dc>(hdc) : nullptr;
    DibFormat f;
    if (!b || !lpBits || !ParseDib(lpbmi, SIZE_MAX, ColorUse, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The header describes the whole image, but the buffer holds `cLines` rows, so the pixels are
    // read with a reduced height.
    DibFormat part = f;
    part.height = static_cast<int>(cLines);
    if (part.height <= 0)
        return 0;
    auto src = BitmapFromDib(part, lpBits, part.ImageBytes());
    if (!src)
        return 0;
    int copied = 0;
    for (int j = 0; j < part.height; ++j) {
        int line = static_cast<int>(start) + (part.topDown ? j : part.height - 1 - j);
        int y = f.topDown ? line : f.height - 1 - line;
        // Lines that fall outside the bitmap are dropped and not counted in the return value.
        if (y < 0 || y >= b->height)
            continue;
        for (int x = 0; x < std::min(b->width, src->width); ++x) {
            DWORD v = src->Get(x, j);
            b->Set(x, y, (src->bpp == 1 && b->bpp == 1) ? v : Convert(*src, v, *b));
        }
        ++copied;
    }
    return copied;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    auto b = LookupAs<Bitmap>(hbit);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Rows are packed to 16 bits here, not to 32 as in a DIB: 10 monochrome pixels take 2 bytes
    // instead of 4.
    size_t rowBytes = ((static_cast<size_t>(b->width) * b->bpp + 15) / 16) * 2;
    size_t total = rowBytes * static_cast<size_t>(b->height);
    if (!lpvBits)
        return static_cast<LONG>(total);
    if (cb <= 0)
        return 0;
    size_t want = std::min(total, static_cast<size_t>(cb));
    BYTE* out = static_cast<BYTE*>(lpvBits);
    for (size_t done = 0, y = 0; done < want; ++y) {
        // The last row may be cut short. With 2-byte rows and room for 5 bytes, the copies are 2,
        // 2 and 1.
        size_t n = std::min(rowBytes, want - done);
        std::memcpy(out + done, b->Row(static_cast<int>(y)), n);
        done += n;
    }
    return static_cast<LONG>(want);
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
    auto b = LookupAs<Bitmap>(hbm);
    if (!b || !pvBits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t rowBytes = ((static_cast<size_t>(b->width) * b->bpp + 15) / 16) * 2;
    // Surplus input is ignored, and with too little input the remaining rows or bytes keep their
    // old contents.
    size_t total = std::min(rowBytes * static_cast<size_t>(b->height), static_cast<size_t>(cb));
    const BYTE* in = static_cast<const BYTE*>(pvBits);
    for (size_t done = 0, y = 0; done < total; ++y) {
        size_t n = std::min(rowBytes, total - done);
        std::memcpy(b->Row(static_cast<int>(y)), in + done, n);
        done += n;
    }
    return static_cast<LONG>(total);
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
    auto b = LookupAs<Bitmap>(hbit);
    if (!b || !lpsize)
        return FALSE;
    *lpsize = b->dimension;
    return TRUE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                         UINT iUsage, DWORD rop) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    DibFormat f;
    if (!lpBits || !ParseDib(lpbmi, SIZE_MAX, iUsage, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Recording()) {
        std::ostringstream o;
        o << xDest << ',' << yDest << ',' << DestWidth << ',' << DestHeight << ",0x" << std::hex << rop;
        Record("StretchDIBits", o.str());
    }
    // The driver of a printer DC gets the DIB in its own row order: a bottom-up DIB is a bottom-up surface.
    // For a printer the driver reads uncompressed rows where the caller keeps them, for this call only (a
    // page drawn in bands later keeps a copy of its own). Elsewhere the rows are copied first, since they
    // may be the memory the call draws into.
    std::shared_ptr<Bitmap> src;
    if (dc->printer && (f.compression == BI_RGB || f.compression == BI_BITFIELDS)) {
        // The same limits as a bitmap of its own: a row count and size it could hold.
        if (f.width <= 0 || f.height <= 0 || f.ImageBytes() > (size_t(1) << 31))
            return 0;
        src = MakeBitmap(1, 1, f.bpp, f.topDown, f.colors);
        if (!src)
            return 0;
        std::free(src->bits);
        src->ownsBits = false;
        src->bits = static_cast<BYTE*>(const_cast<void*>(lpBits));
        src->width = f.width;
        src->height = f.height;
        src->stride = static_cast<int>(f.stride);
    } else {
        src = MakeBitmap(f.width, f.height, f.bpp, f.topDown, f.colors);
        if (!src)
            return 0;
        std::memcpy(src->bits, lpBits,
                    std::min(f.ImageBytes(), static_cast<size_t>(src->stride) * src->height));
    }
    std::memcpy(src->masks, f.masks, sizeof src->masks);
    // Source rectangles of a DIB count rows from the bottom for bottom-up DIBs.
    int top = f.topDown ? ySrc : f.height - ySrc - SrcHeight;
    POINT a = ToDevice(*dc, xDest, yDest), b = ToDevice(*dc, xDest + DestWidth, yDest + DestHeight);
    BlitSource s{src.get(), dc->s.bkColor, true};
    if (!Blit(*dc, a.x, a.y, b.x - a.x, b.y - a.y, &s, xSrc, top, SrcWidth, SrcHeight, rop))
        return 0;
    return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                             UINT ColorUse) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    DibFormat f;
    if (!lpvBits || !ParseDib(lpbmi, SIZE_MAX, ColorUse, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The bits hold the scan lines StartScan .. StartScan + cLines - 1 (from the bottom when bottom-up).
    DibFormat part = f;
    // A count larger than the image is cut to its height. The result is also the return value on
    // success, however many pixels end up visible.
    part.height = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(f.height)));
    if (part.height <= 0)
        return 0;
    auto src = BitmapFromDib(part, lpvBits, part.ImageBytes());
    if (!src)
        return 0;
    int full = f.height;
    // Row r of `src` (top-down) is scan line: topDown ? StartScan + r : StartScan + part.height - 1 - r.
    POINT a = ToDevice(*dc, xDest, yDest);
    if (dc->printer) {
        // Row r of `src` is image row offset + r; the rows the call covers go to the driver as one copy.
        int offset =
            f.topDown ? static_cast<int>(StartScan) : full - static_cast<int>(StartScan) - part.height;
        // The wanted rows are intersected with the supplied ones. Bottom-up with height 100,
        // StartScan 20 and 30 lines, the buffer covers image rows 50 to 79; ySrc 40 and h 20 leave
        // rows 50 to 59.
        int top = std::max(ySrc, offset), bottom = std::min(ySrc + static_cast<int>(h), offset + part.height);
        if (top >= bottom)
            return part.height;
        BlitSource s{src.get(), dc->s.bkColor, true};
        // The destination moves down by the rows that were not supplied, 10 in that example, so
        // the rest stays in place.
        int dy = a.y + (top - ySrc);
        if (!Blit(*dc, a.x, dy, static_cast<int>(w), bottom - top, &s, xSrc, top - offset,
                  static_cast<int>(w), bottom - top, SRCCOPY))
            return 0;
        return part.height;
    }
    if (!dc->surface)
        return 0;
    // This path writes pixels without Blit, so it has to apply the clip region itself.
    auto clip = EffectiveClip(*dc);
    DWORD mask = dc->surface->ValueMask();
    for (DWORD j = 0; j < h; ++j) {
        int imageY = ySrc + static_cast<int>(j);           // from the top of the whole image
        int scan = f.topDown ? imageY : full - 1 - imageY; // scan line number
        int r = f.topDown ? scan - static_cast<int>(StartScan)
                          : static_cast<int>(StartScan) + part.height - 1 - scan;
        if (r < 0 || r >= part.height)
            continue;
        for (DWORD i = 0; i < w; ++i) {
            int sx = xSrc + static_cast<int>(i);
            int x = a.x + static_cast<int>(i), y = a.y + static_cast<int>(j);
            if (sx < 0 || sx >= src->width || !RectsContain(clip, x, y))
                continue;
            DWORD v = dc->surface->FromRgb(src->ToRgb(src->Get(sx, r)));
            dc->surface->Set(x, y, v & mask);
        }
    }
    return part.height;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->surface || !dc->surface->dibSection || dc->surface->bpp > 8 || !prgbq)
        return 0;
    UINT n = 0;
    // The copy stops at the end of the table, so asking for 10 entries from 250 in a table of 256
    // returns 6.
    for (; n < cEntries && iStart + n < dc->surface->colors.size(); ++n)
        prgbq[n] = dc->surface->colors[iStart + n];
    return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->surface || !dc->surface->dibSection || dc->surface->bpp > 8 || !prgbq)
        return 0;
    UINT n = 0;
    // Pixels store indices, so replacing an entry recolours what is already drawn with it. The
    // reserved byte is forced to 0, as ParseDib does, which keeps tables in one form.
    for (; n < cEntries && iStart + n < dc->surface->colors.size(); ++n)
        dc->surface->colors[iStart + n] = RGBQUAD{prgbq[n].rgbBlue, prgbq[n].rgbGreen, prgbq[n].rgbRed, 0};
    return n;
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
    DibFormat f;
    if (!lpPackedDIB || !ParseDib(lpPackedDIB, SIZE_MAX, iUsage, nullptr, f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // In a packed DIB the pixels follow the header and table directly. They are copied, so the
    // caller may free its memory once the brush exists.
    auto bmp = BitmapFromDib(f, static_cast<const BYTE*>(lpPackedDIB) + f.headerBytes, f.ImageBytes());
    if (!bmp) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_DIBPATTERN;
    b->pattern = bmp;
    b->patternIsDib = true;
    return static_cast<HBRUSH>(Insert(b));
}

// ---- Palettes ---------------------------------------------------------------------------------------------
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
    auto dc = DcOf(hdc);
    auto pal = LookupAs<Palette>(hPal);
    if (!dc || !pal) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HPALETTE old = static_cast<HPALETTE>(dc->s.palette);
    // Handle and object are stored together and must change together: the handle is what the next
    // call returns, while ParseDib and RealizePalette read the object.
    dc->s.palette = hPal;
    dc->s.paletteObj = pal;
    return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc)
        return GDI_ERROR;
    // A true-colour display maps nothing; a palette display takes the entries of the selected palette.
    if (DisplayBitsPerPixel() > 8 || !dc->s.paletteObj || dc->s.paletteObj->stock)
        return 0;
    return static_cast<UINT>(dc->s.paletteObj->entries.size());
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
    if (!DcOf(hdc))
        return 0;
    // The entries come from the default 8-bit table, not from the palette selected in the DC. A
    // null buffer asks for the table's size.
    auto table = DefaultColorTable(8);
    if (!pPalEntries)
        return static_cast<UINT>(table.size());
    UINT n = 0;
    for (; n < cEntries && iStart + n < table.size(); ++n) {
        const RGBQUAD& q = table[iStart + n];
        // RGBQUAD starts with blue and PALETTEENTRY with red, so the channels are moved by name
        // and not copied as a block.
        pPalEntries[n] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    return n;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    auto dc = DcOf(hdc);
    if (!dc || !dc->surface)
        return CLR_INVALID;
    // The colour is turned into a pixel value of the surface and back, which yields the colour the
    // surface would really show.
    return dc->surface->ToRgb(PixelOf(*dc->surface, color));
}

} // extern "C"
