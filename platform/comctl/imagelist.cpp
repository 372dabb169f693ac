// Image lists: images of one size kept as 32-bit colour with, under ILC_MASK, a mask (a set mask pixel
// is transparent). Drawing honours the mask (ILD_TRANSPARENT, or the list's background colour),
// blends with the highlight colour for ILD_SELECTED/ILD_FOCUS, draws the mask alone with ILD_MASK and
// puts an overlay image on top for INDEXTOOVERLAYMASK(n). Handles are checked: an unknown or destroyed
// list gets FALSE (-1 for the functions returning an index).
#include <commctrl.h>

#include <winplat/comctl.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// Keeps image lists in memory as decoded pixels and draws them one pixel at a time onto a device
// context. The adding functions decode a bitmap or icon with ReadBitmap or ReadIcon and hand the
// pixels to AddStrip, which cuts them into images; ImageList_DrawEx hands stored pixels to
// DrawOne. The colour and mask vectors keep the same length, one entry per image, so one index
// serves both. A single mutex guards the set of live handles and the contents of the lists, and a
// handle is looked up in that set before it is dereferenced.
struct _IMAGELIST {
    int cx = 0, cy = 0;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    std::vector<std::vector<uint32_t>> colour; // 0x00RRGGBB per pixel, rows top down
    std::vector<std::vector<uint8_t>> mask;    // 1: transparent
    std::array<int, 15> overlays{};            // image index of overlay 1..15, -1 unset
};

namespace {

// Not recursive: an exported function must not call another one that locks while it holds this.
std::mutex mutex;
std::set<HIMAGELIST> lists;

// Call with the mutex held. The handle is compared with the set's entries by value, so a pointer
// to a destroyed list is refused without being read.
bool Live(HIMAGELIST himl) {
    return himl && lists.count(himl) != 0;
}

constexpr int kMaxSide = 4096;

// A bitmap's pixels as 0x00RRGGBB, top row first.
bool ReadBitmap(HBITMAP hbm, int& width, int& height, std::vector<uint32_t>& px) {
    BITMAP bm{};
    // A strip may be up to 4096 * 64 = 262144 pixels wide, but no taller than the largest image
    // side.
    if (!hbm || GetObjectW(hbm, sizeof(bm), &bm) != sizeof(bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
        bm.bmWidth > kMaxSide * 64 || bm.bmHeight > kMaxSide)
        return false;
    width = bm.bmWidth;
    height = bm.bmHeight;
    px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height asks GDI for the rows from the top down, the order every index y * width +
    // x relies on.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, hbm, 0, static_cast<UINT>(height), px.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // The top byte of a 32-bit pixel is not colour. AddStrip compares whole values with the mask
    // colour and with zero, so a stray top byte would spoil both tests.
    for (auto& p : px)
        p &= 0x00FFFFFF;
    return lines == height;
}

COLORREF ToColorRef(uint32_t v) {
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// COLORREF has red in the low byte, stored pixels have it in the third, so red and blue swap
// places: RGB(255, 128, 0) is 0x000080FF as a COLORREF and 0x00FF8000 here.
uint32_t FromColorRef(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

// Cuts a strip of images (as wide as a whole number of images) into the list; returns the first index.
int AddStrip(HIMAGELIST himl, int at, const std::vector<uint32_t>& colour, const std::vector<uint32_t>* mask,
             std::optional<uint32_t> maskColour, int width, int height) {
    // Columns left over on the right are dropped: a strip 50 wide with cx 16 gives 3 images and
    // ignores 2 columns. A strip narrower than one image gives -1.
    int count = width / himl->cx;
    if (count <= 0)
        return -1;
    // A negative position appends; otherwise images from `at` on are overwritten, and any that run
    // past the end are appended.
    int first = at < 0 ? static_cast<int>(himl->colour.size()) : at;
    for (int n = 0; n < count; ++n) {
        std::vector<uint32_t> c(static_cast<size_t>(himl->cx) * static_cast<size_t>(himl->cy), 0);
        std::vector<uint8_t> m(c.size(), 0);
        // Rows missing from a short strip stay 0, which is black and opaque; rows below cy are
        // ignored.
        for (int y = 0; y < himl->cy && y < height; ++y)
            for (int x = 0; x < himl->cx; ++x) {
                size_t src = static_cast<size_t>(y) * static_cast<size_t>(width) +
                             static_cast<size_t>(n * himl->cx + x);
                size_t dst = static_cast<size_t>(y) * static_cast<size_t>(himl->cx) + static_cast<size_t>(x);
                c[dst] = colour[src];
                // A mask bitmap takes precedence over the mask colour. With neither, every pixel
                // stays opaque.
                if (mask)
                    m[dst] = (*mask)[src] != 0;
                else if (maskColour)
                    m[dst] = colour[src] == *maskColour;
            }
        size_t idx = static_cast<size_t>(first + n);
        if (idx < himl->colour.size()) {
            himl->colour[idx] = std::move(c);
            himl->mask[idx] = std::move(m);
        } else {
            himl->colour.push_back(std::move(c));
            himl->mask.push_back(std::move(m));
        }
    }
    return first;
}

// An icon's colour and mask scaled (nearest pixel) to the list's size.
bool ReadIcon(HIMAGELIST himl, HICON icon, std::vector<uint32_t>& colour, std::vector<uint32_t>& mask) {
    ICONINFO ii{};
    // On success GetIconInfo creates bitmaps that this function must delete.
    if (!icon || !GetIconInfo(icon, &ii))
        return false;
    int mw = 0, mh = 0, cw = 0, ch = 0;
    std::vector<uint32_t> m, c;
    bool ok = ReadBitmap(ii.hbmMask, mw, mh, m);
    if (ok && ii.hbmColor) {
        ok = ReadBitmap(ii.hbmColor, cw, ch, c);
    } else if (ok) { // a monochrome icon: the AND mask above the XOR image
        // With no colour bitmap the mask holds both halves: a mask 64 rows high gives ch = 32,
        // rows 32..63 become the colour and the first 32 stay as the mask.
        ch = mh / 2, cw = mw;
        c.assign(m.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(mw) * static_cast<size_t>(ch)),
                 m.end());
        mh = ch;
        m.resize(static_cast<size_t>(mw) * static_cast<size_t>(mh));
    }
    // Deleted before `ok` is tested, so a failed read does not leak them.
    if (ii.hbmMask)
        DeleteObject(ii.hbmMask);
    if (ii.hbmColor)
        DeleteObject(ii.hbmColor);
    if (!ok || cw <= 0 || ch <= 0 || mw <= 0 || mh <= 0)
        return false;
    colour.assign(static_cast<size_t>(himl->cx) * static_cast<size_t>(himl->cy), 0);
    mask.assign(colour.size(), 0);
    for (int y = 0; y < himl->cy; ++y)
        for (int x = 0; x < himl->cx; ++x) {
            size_t d = static_cast<size_t>(y) * static_cast<size_t>(himl->cx) + static_cast<size_t>(x);
            // Integer scaling rounds down and stays below the source size: from 32 to 16 pixels, x
            // = 5 reads column 10 and x = 15 reads column 30.
            int sx = x * cw / himl->cx, sy = y * ch / himl->cy;
            colour[d] = c[static_cast<size_t>(sy) * static_cast<size_t>(cw) + static_cast<size_t>(sx)];
            // The mask is scaled by its own size, which need not match the colour bitmap's.
            int mx = x * mw / himl->cx, my = y * mh / himl->cy;
            mask[d] = m[static_cast<size_t>(my) * static_cast<size_t>(mw) + static_cast<size_t>(mx)];
        }
    return true;
}

// Mixes each channel separately, with `percent` as the share of `with`: 200 blended with 100 at 25
// percent gives (200 * 75 + 100 * 25) / 100 = 175.
uint32_t Blend(uint32_t c, COLORREF with, int percent) {
    uint32_t w = FromColorRef(with), out = 0;
    for (int shift : {0, 8, 16}) {
        int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((w >> shift) & 0xFF);
        out |= static_cast<uint32_t>((a * (100 - percent) + b * percent) / 100) << shift;
    }
    return out;
}

// Call with the mutex held, a valid index, and dx and dy no larger than the image, since pixels
// are read without further checks.
void DrawOne(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
             UINT style) {
    const auto& colour = himl->colour[static_cast<size_t>(i)];
    const auto& mask = himl->mask[static_cast<size_t>(i)];
    bool masked = (himl->flags & ILC_MASK) != 0;
    if (bk == CLR_DEFAULT)
        bk = himl->bk;
    // ILD_SELECTED is the 50 percent blend and ILD_FOCUS the 25 percent one; with both set, 50
    // wins.
    int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    COLORREF blend = (fg == CLR_DEFAULT) ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    for (int py = 0; py < dy; ++py)
        for (int px = 0; px < dx; ++px) {
            // The row stride is the image's full width, not dx, so a narrower drawing still starts
            // each row at the right pixel.
            size_t p = static_cast<size_t>(py) * static_cast<size_t>(himl->cx) + static_cast<size_t>(px);
            bool clear = masked && mask[p];
            // The mask alone is drawn white where transparent and black where opaque;
            // ILD_TRANSPARENT leaves out the white pixels.
            if (style & ILD_MASK) {
                if (!clear || !(style & ILD_TRANSPARENT))
                    SetPixelV(dc, x + px, y + py, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
                continue;
            }
            // Transparent pixels are painted in the background colour, or left alone under
            // ILD_TRANSPARENT or CLR_NONE.
            if (clear) {
                if (!(style & ILD_TRANSPARENT) && bk != CLR_NONE)
                    SetPixelV(dc, x + px, y + py, bk);
                continue;
            }
            uint32_t c = colour[p];
            if (percent) {
                // With CLR_NONE as the foreground the image is mixed with what the device context
                // already shows at that pixel.
                COLORREF with = blend == CLR_NONE ? GetPixel(dc, x + px, y + py) : blend;
                c = Blend(c, with, percent);
            }
            SetPixelV(dc, x + px, y + py, ToColorRef(c));
        }
}

bool Valid(HIMAGELIST himl, int i) {
    return i >= 0 && static_cast<size_t>(i) < himl->colour.size();
}

} // namespace

extern "C" {

// The last two parameters, the initial and grow counts, are ignored because the vectors grow by
// themselves.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto himl = new _IMAGELIST;
    himl->cx = cx;
    himl->cy = cy;
    himl->flags = flags;
    // The member initialiser leaves zeros, and 0 is a real image index, so unset overlays need -1.
    himl->overlays.fill(-1);
    std::lock_guard<std::mutex> lock(mutex);
    lists.insert(himl);
    return himl;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl))
        return FALSE;
    // Removed from the set before the memory is freed, both under the lock, so a later call with
    // this handle fails in Live.
    lists.erase(himl);
    delete himl;
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lock(mutex);
    return Live(himl) ? static_cast<int>(himl->colour.size()) : 0;
}

// Shrinking drops images from the end; growing adds black, opaque ones. Counts above 65536 are
// refused.
BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT count) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl) || count > 65536)
        return FALSE;
    size_t pixels = static_cast<size_t>(himl->cx) * static_cast<size_t>(himl->cy);
    himl->colour.resize(count, std::vector<uint32_t>(pixels, 0));
    himl->mask.resize(count, std::vector<uint8_t>(pixels, 0));
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP maskBitmap) {
    std::lock_guard<std::mutex> lock(mutex);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> c, m;
    if (!Live(himl) || !ReadBitmap(image, w, h, c))
        return -1;
    // A mask is ignored when the list has no ILC_MASK or the bitmap can't be read; the images are
    // then added opaque.
    bool withMask = maskBitmap && (himl->flags & ILC_MASK) && ReadBitmap(maskBitmap, mw, mh, m);
    // A mask smaller than the image would be read past its end in AddStrip. A taller one is fine,
    // as its extra rows are not reached.
    if (withMask && (mw < w || mh < h))
        return -1;
    if (withMask && mw != w) { // a wider mask: keep its first `w` columns
        // AddStrip indexes the mask with the image's stride. For an image 32 wide and a mask 40
        // wide, row 1 moves from offset 40 to offset 32.
        std::vector<uint32_t> cut(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(m.begin() + static_cast<std::ptrdiff_t>(y) * mw, w,
                        cut.begin() + static_cast<std::ptrdiff_t>(y) * w);
        m = std::move(cut);
    }
    return AddStrip(himl, -1, c, withMask ? &m : nullptr, std::nullopt, w, h);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColour) {
    std::lock_guard<std::mutex> lock(mutex);
    int w = 0, h = 0;
    std::vector<uint32_t> c;
    if (!Live(himl) || !ReadBitmap(image, w, h, c))
        return -1;
    // Without ILC_MASK the key stays empty, so no pixel is made transparent.
    std::optional<uint32_t> key;
    if (himl->flags & ILC_MASK)
        key = FromColorRef(maskColour);
    return AddStrip(himl, -1, c, nullptr, key, w, h);
}

BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP maskBitmap) {
    std::lock_guard<std::mutex> lock(mutex);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> c, m;
    if (!Live(himl) || !Valid(himl, i) || !ReadBitmap(image, w, h, c) || w < himl->cx)
        return FALSE;
    // Here a mask of another size is ignored, where ImageList_Add refuses a smaller one.
    bool withMask =
        maskBitmap && (himl->flags & ILC_MASK) && ReadBitmap(maskBitmap, mw, mh, m) && mw == w && mh == h;
    return AddStrip(himl, i, c, withMask ? &m : nullptr, std::nullopt, himl->cx, h) == i;
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
    std::lock_guard<std::mutex> lock(mutex);
    // -1 appends the icon; any other index must name an existing image.
    if (!Live(himl) || (i != -1 && !Valid(himl, i)))
        return -1;
    std::vector<uint32_t> c, m;
    if (!ReadIcon(himl, icon, c, m))
        return -1;
    // ReadIcon has already scaled the pixels to cx by cy, so AddStrip cuts exactly one image.
    return AddStrip(himl, i, c, (himl->flags & ILC_MASK) ? &m : nullptr, std::nullopt, himl->cx, himl->cy);
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl))
        return FALSE;
    // -1 empties the list but keeps its size, flags and background colour.
    if (i == -1) {
        himl->colour.clear();
        himl->mask.clear();
        return TRUE;
    }
    if (!Valid(himl, i))
        return FALSE;
    // Later images move down by one, so indices above `i` held by callers now name other images.
    himl->colour.erase(himl->colour.begin() + i);
    himl->mask.erase(himl->mask.begin() + i);
    return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl))
        return CLR_NONE;
    COLORREF old = himl->bk;
    himl->bk = bk;
    return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lock(mutex);
    return Live(himl) ? himl->bk : CLR_NONE;
}

BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
    std::lock_guard<std::mutex> lock(mutex);
    // Overlay numbers run from 1 to 15 and are stored from 0 to 14; -1 as the image unsets one.
    if (!Live(himl) || overlay < 1 || overlay > 15 || (image != -1 && !Valid(himl, image)))
        return FALSE;
    himl->overlays[static_cast<size_t>(overlay - 1)] = image;
    return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                             COLORREF fg, UINT style) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl) || !Valid(himl, i) || !dc)
        return FALSE;
    // Zero or negative sizes mean the whole image; larger ones are cut to it, which keeps DrawOne
    // inside its pixels.
    dx = dx <= 0 ? himl->cx : std::min(dx, himl->cx);
    dy = dy <= 0 ? himl->cy : std::min(dy, himl->cy);
    DrawOne(himl, i, dc, x, y, dx, dy, bk, fg, style);
    // The overlay number sits in bits 8 to 11: INDEXTOOVERLAYMASK(2) is 0x200, which gives 2 and
    // reads overlays[1]. 0 means none.
    UINT overlay = (style & ILD_OVERLAYMASK) >> 8;
    if (overlay >= 1 && overlay <= 15) {
        int o = himl->overlays[overlay - 1];
        // Checked again at drawing time, because the image may have been removed since the overlay
        // was set.
        if (Valid(himl, o))
            DrawOne(himl, o, dc, x, y, dx, dy, CLR_NONE, fg, (style & ~ILD_OVERLAYMASK) | ILD_TRANSPARENT);
    }
    return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
    // Takes no lock itself, since ImageList_DrawEx locks the same mutex. The zero sizes draw the
    // whole image.
    return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl) || !cx || !cy)
        return FALSE;
    *cx = himl->cx;
    *cy = himl->cy;
    return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Live(himl) || cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide)
        return FALSE;
    himl->cx = cx;
    himl->cy = cy;
    himl->colour.clear(); // a new size removes every image
    himl->mask.clear();
    return TRUE;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
    std::vector<uint32_t> colour;
    std::vector<uint8_t> mask;
    int cx = 0, cy = 0;
    {
        // The pixels are copied under the lock, and the GDI work below runs without it.
        std::lock_guard<std::mutex> lock(mutex);
        if (!Live(himl) || !Valid(himl, i))
            return nullptr;
        colour = himl->colour[static_cast<size_t>(i)];
        mask = himl->mask[static_cast<size_t>(i)];
        cx = himl->cx, cy = himl->cy;
        if (!(himl->flags & ILC_MASK))
            std::fill(mask.begin(), mask.end(), 0);
    }
    HBITMAP c = CreateBitmap(cx, cy, 1, 32, nullptr);
    HBITMAP m = CreateBitmap(cx, cy, 1, 1, nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> mpx(mask.size());
    // White becomes a set bit in the one-bit mask, and a set bit means transparent in an icon.
    for (size_t p = 0; p < mask.size(); ++p)
        mpx[p] = mask[p] ? 0xFFFFFF : 0;
    HDC dc = CreateCompatibleDC(nullptr);
    SetDIBits(dc, c, 0, static_cast<UINT>(cy), colour.data(), &bi, DIB_RGB_COLORS);
    SetDIBits(dc, m, 0, static_cast<UINT>(cy), mpx.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    ICONINFO ii{TRUE, 0, 0, m, c};
    // CreateIconIndirect copies both bitmaps, so they are deleted afterwards. The caller owns the
    // icon.
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(c);
    DeleteObject(m);
    return icon;
}

} // extern "C"
