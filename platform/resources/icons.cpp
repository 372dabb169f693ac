// Icon and cursor objects: the system's icons and cursors, copying, destroying, drawing and the current
// cursor.
#include <winplat/gdi.hpp>

#include <cstring>
#include <map>
#include <mutex>

using namespace winplat::gdi;

namespace {

// Draws the stock icons and cursors in code and implements the calls that copy, destroy, inspect,
// build and draw such objects. SystemIcon and SystemCursor check the id, then build the object on
// first use and keep its handle in a cache guarded by SystemLock. An icon holds a one-bit AND mask
// and a colour image, while a monochrome one has no colour image and a mask of double height with
// the XOR image in the lower half. DrawIconEx relies on that layout, so everything that builds an
// Icon must keep to it. The shared flag ties the caches to DestroyIcon, which leaves shared
// objects in place.
constexpr int kSize = 32;

// The mutex is allocated once and never deleted, so it can still be locked while static objects
// are being destroyed at exit. It is not recursive: code that runs under it must not call
// SystemIcon or SystemCursor again.
std::mutex& SystemLock() {
    static auto* m = new std::mutex();
    return *m;
}

// Draws with the layer's own GDI into a 32-bit DIB section.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    Canvas(int bpp) {
        BITMAPINFO bi{};
        // The negative height asks for a top-down bitmap, so row 0 is the top row and drawing
        // coordinates match the y values of the mask spans.
        bi.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The previously selected bitmap is remembered because the destructor has to put it back
        // before the DC goes away.
        old = SelectObject(dc, bmp);
        RECT all{0, 0, kSize, kSize};
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // The white ground is only temporary: MakeSystemIcon turns each pixel outside the mask
        // black afterwards.
        FillRect(dc, &all, white);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // Fills the polygon with one colour and outlines it with a one-pixel pen in the other. Polygon
    // closes the figure itself, so the first point need not be repeated.
    void Shape(COLORREF fill, COLORREF edge, const std::vector<POINT>& pts) {
        HBRUSH b = CreateSolidBrush(fill);
        HPEN p = CreatePen(PS_SOLID, 1, edge);
        HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        // The old brush and pen go back into the DC first, since GDI objects must not be deleted
        // while they are selected.
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(b);
        DeleteObject(p);
    }
    void Disc(COLORREF fill, COLORREF edge, int l, int t, int r, int b) {
        HBRUSH br = CreateSolidBrush(fill);
        HPEN p = CreatePen(PS_SOLID, 1, edge);
        HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, p);
        Ellipse(dc, l, t, r, b);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(br);
        DeleteObject(p);
    }
    // FillRect leaves out the right and bottom edges, so a box from 15 to 18 covers the three
    // columns 15, 16 and 17.
    void Box(COLORREF c, int l, int t, int r, int b) {
        RECT rc{l, t, r, b};
        HBRUSH br = CreateSolidBrush(c);
        FillRect(dc, &rc, br);
        DeleteObject(br);
    }
    void Line(COLORREF c, int width, std::vector<POINT> pts) {
        HPEN p = CreatePen(PS_SOLID, width, c);
        HGDIOBJ op = SelectObject(dc, p);
        Polyline(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, op);
        DeleteObject(p);
    }
    // Hands out the bitmap object behind the handle. The shared pointer keeps the pixels alive
    // after the canvas and its DC are gone.
    std::shared_ptr<Bitmap> Take() { return LookupAs<Bitmap>(bmp); }
};

// The AND mask of a colour image: 0 where the picture differs from the white background.
std::shared_ptr<Bitmap> MaskOf(const Bitmap& image, const std::vector<std::array<int, 3>>& shape) {
    auto mask = MakeBitmap(kSize, kSize, 1, true);
    std::memset(mask->bits, 0xFF, static_cast<size_t>(mask->stride) * kSize);
    for (auto& s : shape)
        for (int x = s[1]; x < s[2]; ++x)
            if (s[0] >= 0 && s[0] < kSize && x >= 0 && x < kSize)
                mask->Set(x, s[0], 0);
    (void)image;
    return mask;
}

// Each case draws the picture on the canvas and also lists the spans it covers, which become the
// mask. When a drawing changes, its spans must change with it, or parts of the picture are blacked
// out or white ground stays visible.
std::shared_ptr<Icon> MakeSystemIcon(WORD id) {
    Canvas c(32);
    std::vector<std::array<int, 3>> shape;
    switch (id) {
    case 32515: { // warning: a yellow triangle with "!"
        std::vector<POINT> tri{{16, 1}, {31, 29}, {1, 29}};
        c.Shape(RGB(255, 204, 0), RGB(0, 0, 0), tri);
        c.Box(RGB(0, 0, 0), 15, 9, 18, 21);
        c.Box(RGB(0, 0, 0), 15, 23, 18, 26);
        // The mask triangle reaches one pixel further at the lower corners and the bottom than the
        // drawn one, (32,30) against (31,29), which leaves room for the outline.
        shape = PolygonSpans({{{16, 1}, {32, 30}, {0, 30}}}, ALTERNATE);
        break;
    }
    case 32513: // error: a red disc with a white cross
        c.Disc(RGB(204, 0, 0), RGB(128, 0, 0), 1, 1, 31, 31);
        c.Line(RGB(255, 255, 255), 3, {{10, 10}, {22, 22}});
        c.Line(RGB(255, 255, 255), 3, {{22, 10}, {10, 22}});
        shape = EllipseSpans(1, 1, 31, 31);
        break;
    case 32514: // question: a blue disc with "?"
        c.Disc(RGB(0, 90, 200), RGB(0, 40, 120), 1, 1, 31, 31);
        c.Line(RGB(255, 255, 255), 3, {{11, 11}, {13, 8}, {19, 8}, {21, 11}, {21, 13}, {16, 17}, {16, 20}});
        c.Box(RGB(255, 255, 255), 15, 23, 18, 26);
        shape = EllipseSpans(1, 1, 31, 31);
        break;
    case 32516: // information: a blue disc with "i"
        c.Disc(RGB(0, 90, 200), RGB(0, 40, 120), 1, 1, 31, 31);
        c.Box(RGB(255, 255, 255), 14, 7, 18, 11);
        c.Box(RGB(255, 255, 255), 14, 13, 18, 25);
        shape = EllipseSpans(1, 1, 31, 31);
        break;
    case 32518: { // shield
        std::vector<POINT> s{{16, 2}, {28, 6}, {27, 18}, {16, 30}, {5, 18}, {4, 6}};
        c.Shape(RGB(0, 90, 200), RGB(0, 40, 120), s);
        // The second shape is painted over the right half of the first. It stays within the
        // shield, so the spans of the outer polygon cover both.
        c.Shape(RGB(255, 204, 0), RGB(0, 40, 120), {{16, 2}, {28, 6}, {27, 18}, {16, 16}});
        shape = PolygonSpans({s}, ALTERNATE);
        break;
    }
    default: // application and logo: a window
        // The black box is the frame, and the white and blue boxes leave one pixel of it visible
        // at the sides. The spans repeat the same rectangle: rows 4 to 27, columns 2 to 29.
        c.Box(RGB(0, 0, 0), 2, 4, 30, 28);
        c.Box(RGB(255, 255, 255), 3, 9, 29, 27);
        c.Box(RGB(0, 70, 170), 3, 5, 29, 9);
        shape = {};
        for (int y = 4; y < 28; ++y)
            shape.push_back({y, 2, 30});
        break;
    }
    auto icon = std::make_shared<Icon>();
    icon->isIcon = true;
    icon->width = icon->height = kSize;
    icon->hotspot = POINT{kSize / 2, kSize / 2};
    icon->color = c.Take();
    icon->mask = MaskOf(*icon->color, shape);
    // Outside the mask the colour image is black, so that SRCAND then SRCINVERT leaves the background.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (icon->mask->Get(x, y))
                icon->color->Set(x, y, 0);
    // Being shared makes DestroyIcon leave the object alone, so the handle cached by SystemIcon
    // stays valid whatever callers do with it.
    icon->shared = true;
    icon->stock = true;
    return icon;
}

// Monochrome cursors: the AND mask (0 = drawn) over the XOR image (1 = white where drawn).
std::shared_ptr<Icon> MakeSystemCursor(WORD id) {
    // One bitmap of 32 by 64 holds both images: rows 0 to 31 are the AND mask, rows 32 to 63 the
    // XOR image. The upper half is set to 1 and the lower to 0, which means fully transparent
    // until something is drawn.
    auto both = MakeBitmap(kSize, 2 * kSize, 1, true);
    std::memset(both->bits, 0, static_cast<size_t>(both->stride) * 2 * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            both->Set(x, y, 1);
    // Outline spans clear the AND mask, which makes those pixels opaque black, and inside spans
    // set the XOR image, which turns them white. A white pixel therefore needs to lie in both
    // lists; one that is only in the inside list would invert the screen instead.
    auto draw = [&](const std::vector<std::array<int, 3>>& outline,
                    const std::vector<std::array<int, 3>>& inside) {
        for (auto& s : outline)
            for (int x = s[1]; x < s[2]; ++x)
                if (x >= 0 && x < kSize && s[0] >= 0 && s[0] < kSize)
                    both->Set(x, s[0], 0);
        for (auto& s : inside)
            for (int x = s[1]; x < s[2]; ++x)
                if (x >= 0 && x < kSize && s[0] >= 0 && s[0] < kSize)
                    both->Set(x, s[0] + kSize, 1);
    };
    // The centre is the hot spot unless a case moves it, as the arrow does to its tip at (0,0).
    POINT hot{16, 16};
    // Builds a filled rectangle as one span for each row, with right and bottom excluded: bar(15,
    // 4, 17, 28) gives 24 spans covering columns 15 and 16.
    auto bar = [](int l, int t, int r, int b) {
        std::vector<std::array<int, 3>> s;
        for (int y = t; y < b; ++y)
            s.push_back({y, l, r});
        return s;
    };
    // Takes the first list by value so that it can append to its own copy and return it.
    // Overlapping spans do no harm, because drawing sets the same bit again.
    auto join = [](std::vector<std::array<int, 3>> a, const std::vector<std::array<int, 3>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    switch (id) {
    case 32514: { // wait: an hourglass
        auto outer = join(PolygonSpans({{{8, 2}, {24, 2}, {17, 16}, {24, 30}, {8, 30}, {15, 16}}}, ALTERNATE),
                          join(bar(7, 1, 25, 3), bar(7, 29, 25, 31)));
        // Two separate triangles form the white glass halves. They lie within the outer shape, so
        // a black rim remains around them.
        auto inner = PolygonSpans({{{10, 4}, {22, 4}, {16, 15}}, {{16, 17}, {22, 28}, {10, 28}}}, ALTERNATE);
        draw(outer, inner);
        break;
    }
    case 32513: // I-beam
        // With no inside spans the XOR image stays 0, and the whole shape is solid black.
        draw(join(bar(15, 4, 17, 28), join(bar(12, 3, 20, 5), bar(12, 27, 20, 29))), {});
        break;
    case 32515: // cross
        draw(join(bar(15, 4, 17, 28), bar(4, 15, 28, 17)), {});
        break;
    case 32648: { // no: a circle with a bar
        auto ring = EllipseSpans(4, 4, 28, 28);
        draw(ring, join(EllipseSpans(7, 7, 25, 25), {}));
        draw(PolygonSpans({{{9, 7}, {25, 23}, {23, 25}, {7, 9}}}, ALTERNATE), {});
        break;
    }
    case 32644: // size west-east
        draw(join(bar(4, 15, 28, 17), join(PolygonSpans({{{2, 16}, {8, 10}, {8, 22}}}, ALTERNATE),
                                           PolygonSpans({{{30, 16}, {24, 10}, {24, 22}}}, ALTERNATE))),
             {});
        break;
    case 32645: // size north-south
        draw(join(bar(15, 4, 17, 28), join(PolygonSpans({{{16, 2}, {10, 8}, {22, 8}}}, ALTERNATE),
                                           PolygonSpans({{{16, 30}, {10, 24}, {22, 24}}}, ALTERNATE))),
             {});
        break;
    // These four ids share one picture, a cross with an arrowhead at each end, and the centred hot
    // spot.
    case 32640:
    case 32646: // size all
    case 32642:
    case 32643:
        draw(join(join(bar(15, 4, 17, 28), bar(4, 15, 28, 17)),
                  join(PolygonSpans({{{16, 2}, {11, 7}, {21, 7}}, {{16, 30}, {11, 25}, {21, 25}}}, ALTERNATE),
                       PolygonSpans({{{2, 16}, {7, 11}, {7, 21}}, {{30, 16}, {25, 11}, {25, 21}}},
                                    ALTERNATE))),
             {});
        break;
    default: { // arrow (also the up arrow, the hand, app-starting and help cursors)
        std::vector<POINT> arrow{{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}};
        // The inner polygon is drawn inside the outer one, which leaves a black border around the
        // white arrow.
        std::vector<POINT> inner{{1, 2}, {1, 18}, {5, 14}, {9, 22}, {10, 22}, {6, 14}, {12, 14}};
        draw(PolygonSpans({arrow}, ALTERNATE), PolygonSpans({inner}, ALTERNATE));
        hot = POINT{0, 0};
        break;
    }
    }
    // The colour image is left unset, and that is how DrawIconEx and GetIconInfo recognise a
    // monochrome object.
    auto cursor = std::make_shared<Icon>();
    cursor->isIcon = false;
    cursor->width = cursor->height = kSize;
    cursor->hotspot = hot;
    cursor->mask = both;
    cursor->shared = true;
    cursor->stock = true;
    return cursor;
}

bool KnownIcon(WORD id) {
    return id >= 32512 && id <= 32518;
}
bool KnownCursor(WORD id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32646) || (id >= 32648 && id <= 32651);
}

// Holds just the handle that SetCursor was last given, with no reference to the object behind it.
// It starts as null.
HCURSOR g_cursor = nullptr;

} // namespace

namespace winplat::gdi {

// Returns the same handle for an id on every call. The lock is held from the lookup to the
// insertion, so two threads asking at once cannot create two objects.
HICON SystemIcon(WORD id) {
    if (!KnownIcon(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(SystemLock());
    static auto* cache = new std::map<WORD, HICON>();
    // Id 32517 is folded into 32512 before the lookup, so both ids yield one handle and one
    // object.
    WORD key = id == 32517 ? 32512 : id;
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second;
    HICON h = static_cast<HICON>(Insert(MakeSystemIcon(key)));
    (*cache)[key] = h;
    return h;
}

// Works like SystemIcon, but without folding ids: 32512 and 32649 both draw the arrow, yet each
// gets its own handle and cache entry.
HCURSOR SystemCursor(WORD id) {
    if (!KnownCursor(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(SystemLock());
    static auto* cache = new std::map<WORD, HCURSOR>();
    auto it = cache->find(id);
    if (it != cache->end())
        return it->second;
    HCURSOR h = static_cast<HCURSOR>(Insert(MakeSystemCursor(id)));
    (*cache)[id] = h;
    return h;
}

} // namespace winplat::gdi

extern "C" {

// A shared icon reports success without being removed, so callers may destroy any handle they got
// without knowing where it came from.
BOOL WINAPI DestroyIcon(HICON hIcon) {
    auto icon = LookupAs<Icon>(hIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Shared icons stay until the process ends.
    if (icon->shared)
        return TRUE;
    return Remove(hIcon) ? TRUE : FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    return DestroyIcon(hCursor);
}

HICON WINAPI CopyIcon(HICON hIcon) {
    auto icon = LookupAs<Icon>(hIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // This copies the Icon record, while the mask and colour pointers still refer to the same
    // Bitmap objects as the original. The bitmaps of an icon must therefore not be changed in
    // place once it can be copied.
    auto copy = std::make_shared<Icon>(*icon);
    // Without clearing the flag, a copy of a stock icon could never be freed through DestroyIcon.
    copy->shared = false;
    copy->stock = false;
    return static_cast<HICON>(Insert(copy));
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    auto icon = LookupAs<Icon>(hIcon);
    if (!icon || !piconinfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The caller owns copies of the bitmaps.
    auto copy = [](const std::shared_ptr<Bitmap>& b) -> HBITMAP {
        if (!b)
            return nullptr;
        // The copy has the same width and depth, and so the same row length, but is top-down.
        // Going through Row for each line keeps the picture upright when the source is stored the
        // other way round.
        auto c = MakeBitmap(b->width, b->height, b->bpp, true, b->colors);
        std::memcpy(c->masks, b->masks, sizeof c->masks);
        for (int y = 0; y < b->height; ++y)
            std::memcpy(c->Row(y), b->Row(y), static_cast<size_t>(b->stride));
        return InsertBitmap(c);
    };
    piconinfo->fIcon = icon->isIcon;
    piconinfo->xHotspot = static_cast<DWORD>(icon->hotspot.x);
    piconinfo->yHotspot = static_cast<DWORD>(icon->hotspot.y);
    // For a monochrome object the mask comes back at double height and hbmColor is null, the same
    // form CreateIconIndirect accepts.
    piconinfo->hbmMask = copy(icon->mask);
    piconinfo->hbmColor = copy(icon->color);
    return TRUE;
}

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
    if (!piconinfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = LookupAs<Bitmap>(piconinfo->hbmMask);
    auto color = piconinfo->hbmColor ? LookupAs<Bitmap>(piconinfo->hbmColor) : nullptr;
    if (!mask || (piconinfo->hbmColor && !color)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<Icon>();
    icon->isIcon = piconinfo->fIcon != FALSE;
    icon->width = mask->width;
    // Without a colour bitmap the mask holds both images, so a mask of 32 by 64 makes an icon 32
    // high.
    icon->height = color ? mask->height : mask->height / 2;
    // The hot spot fields are used for cursors only; an icon gets its centre.
    icon->hotspot =
        icon->isIcon ? POINT{icon->width / 2, icon->height / 2}
                     : POINT{static_cast<LONG>(piconinfo->xHotspot), static_cast<LONG>(piconinfo->yHotspot)};
    // The pixels are copied, so the caller keeps its own bitmaps and can change or delete them
    // afterwards.
    auto copy = [](const Bitmap& b) {
        auto c = MakeBitmap(b.width, b.height, b.bpp, true, b.colors);
        std::memcpy(c->masks, b.masks, sizeof c->masks);
        for (int y = 0; y < b.height; ++y)
            std::memcpy(c->Row(y), b.Row(y), static_cast<size_t>(b.stride));
        return c;
    };
    icon->mask = copy(*mask);
    if (color)
        icon->color = copy(*color);
    return static_cast<HICON>(Insert(icon));
}

// Draws in two passes: the AND mask blackens the opaque area, then the XOR image is combined into
// it. The order matters, because the XOR yields the true colours only over black.
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    auto dc = DcOf(hdc);
    auto icon = LookupAs<Icon>(hIcon);
    if (!dc || !icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Recording())
        Record("DrawIconEx", std::to_string(xLeft) + "," + std::to_string(yTop) + "," +
                                 std::to_string(cxWidth) + "," + std::to_string(cyWidth));
    // When neither the mask nor the image is asked for, both are drawn.
    if (!(diFlags & DI_NORMAL))
        diFlags |= DI_NORMAL;
    // A size of 0 means 32 with DI_DEFAULTSIZE, and otherwise the icon's own size. Width and
    // height are decided separately.
    int w = cxWidth ? cxWidth : (diFlags & DI_DEFAULTSIZE) ? 32 : icon->width;
    int h = cyWidth ? cyWidth : (diFlags & DI_DEFAULTSIZE) ? 32 : icon->height;
    if (hbrFlickerFreeDraw) {
        RECT r{xLeft, yTop, xLeft + w, yTop + h};
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    // Both corners are converted to device units, so their difference is the size on the device
    // under the current mapping.
    POINT a = ToDevice(*dc, xLeft, yTop), b = ToDevice(*dc, xLeft + w, yTop + h);
    // One-bit sources take their colours from the DC: 0 becomes the text colour and 1 the
    // background colour. Black and white are needed here so that the AND clears or keeps a pixel
    // exactly.
    COLORREF text = dc->s.textColor, bk = dc->s.bkColor;
    dc->s.textColor = RGB(0, 0, 0);
    dc->s.bkColor = RGB(255, 255, 255);
    int mode = dc->s.stretchMode;
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of merging them, so mask
    // and image lose the same ones.
    dc->s.stretchMode = COLORONCOLOR;
    BlitSource mask{icon->mask.get(), RGB(255, 255, 255), false};
    bool ok = true;
    if (diFlags & DI_MASK)
        ok = Blit(*dc, a.x, a.y, b.x - a.x, b.y - a.y, &mask, 0, 0, icon->width, icon->height, SRCAND);
    if (ok && (diFlags & DI_IMAGE)) {
        if (icon->color) {
            BlitSource image{icon->color.get(), RGB(255, 255, 255), false};
            ok = Blit(*dc, a.x, a.y, b.x - a.x, b.y - a.y, &image, 0, 0, icon->width, icon->height,
                      (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY);
        } else {
            // Reads the XOR image from the lower half of the mask bitmap; for a 32 by 64 mask the
            // source starts at row 32.
            ok = Blit(*dc, a.x, a.y, b.x - a.x, b.y - a.y, &mask, 0, icon->height, icon->width, icon->height,
                      (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY);
        }
    }
    // The caller's colours and stretch mode are put back even when a blit failed, which is why
    // failures are only noted in ok rather than returned early.
    dc->s.textColor = text;
    dc->s.bkColor = bk;
    dc->s.stretchMode = mode;
    return ok ? TRUE : FALSE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    // Zero sizes together with DI_DEFAULTSIZE draw at 32 by 32, whatever the icon's own size.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// Stores the handle without looking it up, and null is accepted as no cursor. The previous handle
// is returned so that the caller can restore it.
HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR old = g_cursor;
    g_cursor = hCursor;
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    return g_cursor;
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
    // Icons and cursors go to CopyIcon, so the requested size and the flags have no effect on
    // them.
    if (type == IMAGE_ICON || type == IMAGE_CURSOR)
        return CopyIcon(static_cast<HICON>(h));
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = LookupAs<Bitmap>(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    int w = cx ? cx : b->width, hh = cy ? cy : b->height;
    auto c = MakeBitmap(w, hh, b->bpp, b->topDown, b->colors);
    if (!c)
        return nullptr;
    std::memcpy(c->masks, b->masks, sizeof c->masks);
    c->dibSection = b->dibSection && (flags & LR_CREATEDIBSECTION || b->dibSection);
    c->dibHeader = b->dibHeader;
    // The header has to follow the new size. A negative height marks a top-down bitmap, so the
    // sign comes from the source's direction.
    c->dibHeader.biWidth = w;
    c->dibHeader.biHeight = b->topDown ? -hh : hh;
    // Scales by picking the nearest source pixel towards the top left: from 64 to 32 columns, x =
    // 5 reads column 10. Indexes are copied as they are, which works because depth and colour
    // table are the same.
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x)
            c->Set(x, y, b->Get(x * b->width / w, y * b->height / hh));
    // The original is deleted only after its pixels have been read.
    if (flags & LR_COPYDELETEORG)
        DeleteObject(h);
    return InsertBitmap(c);
}

} // extern "C"
