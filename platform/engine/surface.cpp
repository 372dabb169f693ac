// Engine devices and surfaces: EngCreateBitmap, EngCreateDeviceSurface, EngAssociateSurface,
// EngMarkBandingSurface, EngLockSurface/EngUnlockSurface, EngDeleteSurface and EngEraseSurface, and the
// shared pieces of the drawing routines (targets, clip areas, brush values, mixes).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "surfaces.hpp"

#include <winplat/memory.hpp>

namespace winplat::engine {
namespace {

// Keeps the engine's devices and surfaces in one shared table behind a mutex and prepares what the
// drawing routines need to paint on them. A new surface goes through AddSurface and is then found
// either by its handle or by the address of the SURFOBJ inside it. For drawing, ResolveTarget
// turns a SURFOBJ into a Target with bitmap, palette and value mask, ClipArea and BrushValues
// prepare the area and the paint, and FillSpans or PlotPoints combine them pixel by pixel. A
// device must exist before a surface can be associated with it, and its dhpdev must be set by
// then, because association copies it.
struct Device {
    DHPDEV dhpdev = nullptr;
    HPALETTE palette = nullptr;
};

struct Surface {
    // The part handed out to callers. Its address is also the key in Tables::byObject, so a
    // Surface must stay at one heap address for its whole life.
    SURFOBJ pub{};
    std::shared_ptr<gdi::Bitmap> bitmap;           // null for a device surface
    std::shared_ptr<const PaletteInfo> ownPalette; // a wrapped bitmap's colour table or masks
    bool associated = false;
    HDEV hdev = nullptr;
    // Copied from the device at association time; a later SetDevicePdev does not change it.
    DHPDEV dhpdev = nullptr;
    FLONG hooks = 0;
    bool banding = false;
    int locks = 0;
};

// One mutex guards all the maps, both counters and the fields of each Surface, so a lookup and the
// change that follows it must happen under the same lock.
struct Tables {
    std::mutex mutex;
    std::unordered_map<HDEV, Device> devices;
    std::unordered_map<HSURF, std::unique_ptr<Surface>> surfaces;
    // A second, non-owning index over the same surfaces. Entries are added and removed together
    // with those in surfaces.
    std::unordered_map<const SURFOBJ*, Surface*> byObject;
    UINT_PTR nextDevice = 0;
    UINT_PTR nextSurface = 0;
};

Tables& State() {
    static Tables tables;
    return tables;
}

ULONG NextUniq() {
    // Zero is skipped when the counter wraps: after 0xFFFFFFFF the first increment gives 0, so a
    // second one returns 1.
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    return value == 0 ? ++counter : value;
}

int BitsOf(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        // Zero marks an unknown format; the creation routines rely on it to reject bad input.
        return 0;
    }
}

ULONG FormatOf(int bpp) {
    switch (bpp) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    case 32:
        return BMF_32BPP;
    default:
        return 0;
    }
}

// Surface handles: values of their own, apart from GDI's handle table.
HSURF NewSurfaceHandle(Tables& t) {
    // The caller must hold the mutex, as the counter is not atomic. The first handle is
    // 0x5E000004; device handles start from a different base, 0x5D000000.
    t.nextSurface += 4;
    return reinterpret_cast<HSURF>(static_cast<UINT_PTR>(0x5E000000) + t.nextSurface);
}

HSURF AddSurface(std::unique_ptr<Surface> surface) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    const HSURF handle = NewSurfaceHandle(t);
    surface->pub.hsurf = handle;
    surface->pub.iUniq = NextUniq();
    // Both the key and the raw pointer are taken before the next line moves the unique_ptr away.
    // The move transfers ownership only, so the addresses stay valid.
    t.byObject[&surface->pub] = surface.get();
    t.surfaces[handle] = std::move(surface);
    return handle;
}

// Callers hold the mutex.
Surface* FindLocked(Tables& t, HSURF hsurf) {
    auto it = t.surfaces.find(hsurf);
    return it == t.surfaces.end() ? nullptr : it->second.get();
}
Surface* FindLocked(Tables& t, const SURFOBJ* pso) {
    // The pointer is compared as a key and not dereferenced, so a null or foreign SURFOBJ simply
    // gives null.
    auto it = t.byObject.find(pso);
    return it == t.byObject.end() ? nullptr : it->second;
}

std::shared_ptr<PaletteInfo> Indexed(const std::vector<RGBQUAD>& colors) {
    auto p = std::make_shared<PaletteInfo>();
    p->mode = PAL_INDEXED;
    for (const RGBQUAD& q : colors) {
        p->entries.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    return p;
}

std::shared_ptr<PaletteInfo> Fields(FLONG r, FLONG g, FLONG b, ULONG mode = PAL_BITFIELDS) {
    auto p = std::make_shared<PaletteInfo>();
    p->mode = mode;
    p->masks[0] = r;
    p->masks[1] = g;
    p->masks[2] = b;
    return p;
}

// How colours reach a bitmap of the layer: its colour table, its masks, or blue in the low byte.
std::shared_ptr<const PaletteInfo> PaletteOfBitmap(const gdi::Bitmap& b) {
    // Up to 8 bits a value is an index, so an empty colour table is replaced by the default one of
    // that depth.
    if (b.bpp <= 8) {
        return Indexed(b.colors.empty() ? gdi::DefaultColorTable(b.bpp) : b.colors);
    }
    if (b.masks[0] | b.masks[1] | b.masks[2]) {
        return Fields(b.masks[0], b.masks[1], b.masks[2]);
    }
    return Fields(0xFF0000, 0x00FF00, 0x0000FF, PAL_BGR);
}

std::shared_ptr<const PaletteInfo> DefaultPalette(ULONG format) {
    switch (format) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
        return Indexed(gdi::DefaultColorTable(BitsOf(format)));
    case BMF_16BPP:
        // Five bits per colour with red on top, the same masks EngCreateBitmap gives its 16-bit
        // bitmaps.
        return Fields(0x7C00, 0x03E0, 0x001F);
    default:
        return Fields(0xFF0000, 0x00FF00, 0x0000FF, PAL_BGR);
    }
}

// Whether a device palette can describe the values of a format.
bool Fits(const PaletteInfo& p, ULONG format) {
    const int bits = BitsOf(format);
    if (bits <= 8) {
        // A shorter table is accepted, a longer one is not: 16 entries fit 4 or 8 bits, 256
        // entries fit only 8.
        return p.mode == PAL_INDEXED && p.entries.size() <= (size_t(1) << bits);
    }
    if (p.mode == PAL_INDEXED) {
        return false;
    }
    if (p.mode == PAL_BITFIELDS) {
        const FLONG all = p.masks[0] | p.masks[1] | p.masks[2];
        // No mask may reach beyond the value: for 16 bits, masks up to 0xF800 fit, while 0xFF0000
        // >> 16 leaves 0xFF and fails. The test for 32 comes first because shifting a 32-bit value
        // by 32 is undefined.
        return bits == 32 || (all >> bits) == 0;
    }
    return bits >= 24; // PAL_RGB, PAL_BGR
}

} // namespace

// ---- Devices -------------------------------------------------------------------------------------------
HDEV CreateDevice() {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.nextDevice += 4;
    const HDEV hdev = reinterpret_cast<HDEV>(static_cast<UINT_PTR>(0x5D000000) + t.nextDevice);
    // The device starts with no dhpdev and no palette; SetDevicePdev fills them in.
    t.devices[hdev] = Device{};
    return hdev;
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev, HPALETTE palette) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.devices.find(hdev);
    if (it == t.devices.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    it->second.dhpdev = dhpdev;
    // Surfaces look the palette up through their device each time they are resolved, so a new
    // palette also reaches those already associated.
    it->second.palette = palette;
}

void DeleteDevice(HDEV hdev) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Associated surfaces keep the old handle. ResolveTarget then no longer finds the device and
    // uses the default palette for those without one of their own.
    if (t.devices.erase(hdev) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

// ---- Surfaces ------------------------------------------------------------------------------------------
SURFOBJ* WrapBitmap(std::shared_ptr<gdi::Bitmap> bitmap) {
    // Everything is checked before a surface is made, so a failed call leaves the table unchanged.
    // FormatOf gives 0 for a depth that has no BMF format.
    if (!bitmap || bitmap->bits == nullptr || bitmap->width <= 0 || bitmap->height <= 0 ||
        FormatOf(bitmap->bpp) == 0 || bitmap->stride <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_unique<Surface>();
    SURFOBJ& so = surface->pub;
    const gdi::Bitmap& b = *bitmap;
    so.sizlBitmap = SIZEL{b.width, b.height};
    // Widened before multiplying so that the product is not computed in int.
    so.cjBits = static_cast<ULONG>(static_cast<size_t>(b.stride) * static_cast<size_t>(b.height));
    so.pvBits = b.bits;
    so.pvScan0 = b.Row(0);
    // The step from one row to the next one down, counted from pvScan0: with a stride of 8 it is 8
    // for a top-down bitmap and -8 for a bottom-up one.
    so.lDelta = b.topDown ? b.stride : -b.stride;
    so.iBitmapFormat = FormatOf(b.bpp);
    so.iType = STYPE_BITMAP;
    so.fjBitmap = b.topDown ? BMF_TOPDOWN : 0;
    // Having its own palette, a wrapped bitmap does not take on the palette of a device it is
    // associated with.
    surface->ownPalette = PaletteOfBitmap(b);
    surface->bitmap = std::move(bitmap);
    Surface* raw = surface.get();
    AddSurface(std::move(surface));
    // The table owns the surface; the returned pointer is valid until EngDeleteSurface is called
    // with its hsurf.
    return &raw->pub;
}

std::shared_ptr<gdi::Bitmap> SurfaceBitmap(const SURFOBJ* pso) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, pso);
    // Null means either an unknown SURFOBJ or a device surface. The shared pointer keeps the
    // bitmap alive even if the surface is deleted afterwards.
    return s == nullptr ? nullptr : s->bitmap;
}

namespace {

SurfaceInfo InfoOf(const Surface& s) {
    SurfaceInfo info;
    info.hsurf = s.pub.hsurf;
    info.iType = s.pub.iType;
    info.iFormat = s.pub.iBitmapFormat;
    info.associated = s.associated;
    info.hdev = s.hdev;
    info.dhpdev = s.dhpdev;
    info.hooks = s.hooks;
    info.banding = s.banding;
    info.locks = s.locks;
    return info;
}

} // namespace

bool GetSurfaceInfo(HSURF hsurf, SurfaceInfo& info) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, hsurf);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A copy made under the lock, so the caller holds a snapshot that later changes do not touch.
    // On failure info is left as it was.
    info = InfoOf(*s);
    return true;
}

bool GetSurfaceInfo(const SURFOBJ* pso, SurfaceInfo& info) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, pso);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    info = InfoOf(*s);
    return true;
}

// ---- Drawing helpers -----------------------------------------------------------------------------------
namespace detail {

ULONG Target::Get(int x, int y) const {
    // All four bytes are kept, low byte first: 10 20 30 40 in memory reads as 0x40302010. This
    // path does not check x and y, so callers must have clipped to the target.
    if (format == BMF_32BPP) {
        const BYTE* p = bitmap->Row(y) + 4 * static_cast<ptrdiff_t>(x);
        return static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) | (static_cast<ULONG>(p[2]) << 16) |
               (static_cast<ULONG>(p[3]) << 24);
    }
    return bitmap->Get(x, y);
}

void Target::Set(int x, int y, ULONG value) const {
    if (format == BMF_32BPP) {
        BYTE* p = bitmap->Row(y) + 4 * static_cast<ptrdiff_t>(x);
        p[0] = static_cast<BYTE>(value);
        p[1] = static_cast<BYTE>(value >> 8);
        p[2] = static_cast<BYTE>(value >> 16);
        p[3] = static_cast<BYTE>(value >> 24);
        return;
    }
    bitmap->Set(x, y, value & mask);
}

ULONG Target::FromRgb(COLORREF rgb) const {
    return PaletteFromRgb(*palette, rgb) & mask;
}

bool ResolveTarget(SURFOBJ* pso, Target& target) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, pso);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A surface from EngCreateDeviceSurface has a size and a format but no bits to draw on.
    if (!s->bitmap) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    // Sharing the bitmap lets the caller draw after the mutex is released.
    target.bitmap = s->bitmap;
    target.format = s->pub.iBitmapFormat;
    target.width = s->bitmap->width;
    target.height = s->bitmap->height;
    target.mask = target.format == BMF_32BPP ? 0xFFFFFFFF : s->bitmap->ValueMask();
    // The palette is chosen in order: the surface's own, then that of its device if it fits the
    // format, then the format's default. For example, a 16-bit EngCreateBitmap surface on a device
    // with an indexed palette ends up with the 5-5-5 masks.
    target.palette = s->ownPalette;
    if (!target.palette && s->associated) {
        auto dev = t.devices.find(s->hdev);
        if (dev != t.devices.end() && dev->second.palette != nullptr) {
            // Called with the mutex held. The mutex is not recursive, so nothing reached from here
            // may call back into a function that locks it.
            auto p = LookupPalette(dev->second.palette);
            if (p && Fits(*p, target.format)) {
                target.palette = p;
            }
        }
    }
    if (!target.palette) {
        target.palette = DefaultPalette(target.format);
    }
    return true;
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
    // Rectangles that do not meet give an inverted result, such as left 20 and right 10 for 0..10
    // and 20..30. Callers test it with IsEmpty or loop on left < right, which then does nothing.
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Contains(const std::vector<RECTL>& area, int x, int y) {
    for (const RECTL& r : area) {
        // Right and bottom edges are outside, so rectangles that share an edge never both contain
        // a point.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return true;
        }
    }
    return false;
}

bool ClipArea(CLIPOBJ* pco, const RECTL& limit, std::vector<RECTL>& area) {
    area.clear();
    if (IsEmpty(limit)) {
        // Nothing can be drawn, but the enumeration is still started so that an unknown clip fails
        // here as it does with a non-empty limit.
        if (pco != nullptr && CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0) == 0xFFFFFFFF) {
            return false;
        }
        return true;
    }
    if (pco == nullptr) {
        area.push_back(limit);
        return true;
    }
    // The enumeration also proves that the clip is the engine's.
    if (CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0) == 0xFFFFFFFF) {
        return false;
    }
    if (pco->iDComplexity == DC_TRIVIAL) {
        area.push_back(limit);
        return true;
    }
    if (pco->iDComplexity == DC_RECT) {
        // A single rectangle is read from the bounds, with no need to enumerate. An empty overlap
        // is still success, with an empty area.
        const RECTL r = Intersect(pco->rclBounds, limit);
        if (!IsEmpty(r)) {
            area.push_back(r);
        }
        return true;
    }
    // Laid out as a count followed by rectangles, the form CLIPOBJ_bEnum writes, with room for 16
    // at a time; a larger clip takes several rounds.
    struct {
        ULONG c;
        RECTL rects[16];
    } batch;
    BOOL more = TRUE;
    while (more) {
        // The last batch can arrive together with a FALSE result, so its rectangles are stored
        // before the loop tests more.
        more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < batch.c && i < 16; ++i) {
            const RECTL r = Intersect(batch.rects[i], limit);
            if (!IsEmpty(r)) {
                area.push_back(r);
            }
        }
    }
    return true;
}

bool BrushValues(BRUSHOBJ* pbo, const Target& target, const POINTL* origin, gdi::BrushSource& brush) {
    brush = gdi::BrushSource{};
    if (pbo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // 0xFFFFFFFF means that the brush is not solid. Any other colour is already a value of the
    // surface and is only masked, whereas pattern pixels are RGB and go through FromRgb below.
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        brush.style = BS_SOLID;
        brush.solid = pbo->iSolidColor & target.mask;
        return true;
    }
    std::shared_ptr<const BrushPattern> pattern;
    // The pattern must hold exactly width times height colours, and the transparency list must be
    // empty or of the same length, so that one index serves both.
    if (!GetBrushPattern(pbo, pattern) || !pattern || pattern->width <= 0 || pattern->height <= 0 ||
        pattern->rgb.size() != static_cast<size_t>(pattern->width) * static_cast<size_t>(pattern->height) ||
        (!pattern->transparent.empty() && pattern->transparent.size() != pattern->rgb.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    brush.style = BS_PATTERN;
    brush.pw = pattern->width;
    brush.ph = pattern->height;
    // The point of the surface where the pattern's top left corner is anchored; without an origin
    // it is 0,0.
    brush.org = origin != nullptr ? POINT{origin->x, origin->y} : POINT{0, 0};
    brush.pattern.reserve(pattern->rgb.size());
    for (COLORREF c : pattern->rgb) {
        brush.pattern.push_back(target.FromRgb(c));
    }
    if (!pattern->transparent.empty()) {
        for (BYTE v : pattern->transparent) {
            // The sense is reversed: a pattern marks transparent pixels, the brush source marks
            // opaque ones. With no transparency list opaqueMask stays empty.
            brush.opaqueMask.push_back(v ? 0 : 1);
        }
    }
    return true;
}

bool ValidXlate(XLATEOBJ* pxlo) {
    // Null is accepted and means no translation, which is how Translator treats it.
    if (pxlo != nullptr && !IsXlate(pxlo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

bool ValidMix(MIX mix) {
    // Only the low byte, the foreground operation, is checked and used. 0x0D0D gives 0x0D
    // (R2_COPYPEN) and passes; 0 lies below R2_BLACK and fails.
    const ULONG rop2 = mix & 0xFF;
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

ULONG ApplyMix(MIX mix, ULONG p, ULONG d, ULONG mask) {
    // The operation is not checked again here, so run ValidMix first. With R2_XORPEN, p 0xF0, d
    // 0x3C and mask 0xFF give 0xCC.
    return gdi::ApplyRop2(static_cast<int>(mix & 0xFF), p, d, mask);
}

void FillSpans(const Target& target, const std::vector<RECTL>& clip,
               const std::vector<std::array<int, 3>>& spans, const gdi::BrushSource& brush, MIX mix) {
    for (const auto& span : spans) {
        const int y = span[0];
        // The clip rectangles must not overlap: a pixel in two of them would be mixed twice, and
        // an XOR would cancel itself.
        for (const RECTL& r : clip) {
            if (y < r.top || y >= r.bottom) {
                continue;
            }
            // The span's end is exclusive, like the right edge: span {5, 2, 10} in a rectangle
            // from 4 to 8 paints x = 4 to 7 on row 5.
            const int x0 = std::max<int>(span[1], r.left), x1 = std::min<int>(span[2], r.right);
            for (int x = x0; x < x1; ++x) {
                bool transparent = false;
                const ULONG p = brush.At(x, y, &transparent);
                // Transparent brush pixels leave the destination as it is, whatever the mix.
                if (!transparent) {
                    target.Set(x, y, ApplyMix(mix, p, target.Get(x, y), target.mask));
                }
            }
        }
    }
}

void PlotPoints(const Target& target, const std::vector<RECTL>& clip, const std::vector<POINT>& points,
                ULONG value, MIX mix) {
    for (const POINT& p : points) {
        // Each listed point is mixed once even if clip rectangles overlap, but a point listed
        // twice is mixed twice.
        if (Contains(clip, p.x, p.y)) {
            target.Set(p.x, p.y, ApplyMix(mix, value, target.Get(p.x, p.y), target.mask));
        }
    }
}

} // namespace detail
} // namespace winplat::engine

using namespace winplat::engine;
using namespace winplat::engine::detail;
namespace gdi = winplat::gdi;

extern "C" {

HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    const int bpp = BitsOf(iFormat);
    if (bpp == 0 || sizl.cx <= 0 || sizl.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int64_t minimum = (static_cast<int64_t>(sizl.cx) * bpp + 7) / 8;
    const int64_t aligned = ((static_cast<int64_t>(sizl.cx) * bpp + 31) / 32) * 4;
    const int64_t asked = lWidth < 0 ? -static_cast<int64_t>(lWidth) : lWidth;
    int64_t stride = aligned;
    if (pvBits != nullptr) {
        if (asked < minimum) {
            SetLastError(ERROR_INVALID_PARAMETER); // rows of caller memory would overlap
            return nullptr;
        }
        stride = asked;
    } else if (asked >= minimum) {
        stride = asked;
    }
    const int64_t total = stride * sizl.cy;
    if (total > (int64_t(1) << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_shared<gdi::Bitmap>();
    bitmap->width = sizl.cx;
    bitmap->height = sizl.cy;
    bitmap->bpp = bpp;
    bitmap->stride = static_cast<int>(stride);
    bitmap->topDown = (fl & BMF_TOPDOWN) != 0;
    if (pvBits != nullptr) {
        bitmap->bits = static_cast<BYTE*>(pvBits);
        bitmap->ownsBits = false;
    } else {
        // Zeroed even with BMF_NOZEROINIT: the flag allows old contents, it does not ask for them.
        bitmap->bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(total), 1));
        if (bitmap->bits == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        winplat::AdviseLargeBlock(bitmap->bits, static_cast<size_t>(total));
    }
    if (bpp <= 8) {
        bitmap->colors = gdi::DefaultColorTable(bpp);
    } else if (bpp == 16) {
        bitmap->masks[0] = 0x7C00;
        bitmap->masks[1] = 0x03E0;
        bitmap->masks[2] = 0x001F;
    }
    auto surface = std::make_unique<Surface>();
    SURFOBJ& so = surface->pub;
    so.sizlBitmap = sizl;
    so.cjBits = static_cast<ULONG>(total);
    so.pvBits = bitmap->bits;
    so.pvScan0 = bitmap->Row(0);
    so.lDelta = bitmap->topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = static_cast<USHORT>(bitmap->topDown ? BMF_TOPDOWN : 0);
    surface->bitmap = std::move(bitmap);
    return reinterpret_cast<HBITMAP>(AddSurface(std::move(surface)));
}

HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (BitsOf(iFormatCompat) == 0 || sizl.cx <= 0 || sizl.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_unique<Surface>();
    SURFOBJ& so = surface->pub;
    so.dhsurf = dhsurf;
    so.sizlBitmap = sizl;
    so.iBitmapFormat = iFormatCompat;
    // With no bitmap attached, pvBits and pvScan0 stay null and ResolveTarget answers
    // ERROR_NOT_SUPPORTED.
    so.iType = STYPE_DEVICE;
    return AddSurface(std::move(surface));
}

BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, hsurf);
    auto dev = t.devices.find(hdev);
    // All arguments are checked before the first change, so a failure keeps any earlier
    // association whole. A single bit outside HOOK_FLAGS is enough to refuse the call.
    if (s == nullptr || dev == t.devices.end() || (flHooks & ~static_cast<FLONG>(HOOK_FLAGS)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->associated = true;
    s->hdev = hdev;
    s->dhpdev = dev->second.dhpdev;
    s->hooks = flHooks;
    // The public fields repeat the private ones for code that sees only the SURFOBJ; both sets
    // must change together.
    s->pub.hdev = hdev;
    s->pub.dhpdev = dev->second.dhpdev;
    return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, hsurf);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->banding = true;
    return TRUE;
}

SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, hsurf);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++s->locks;
    // Repeated locks return the same pointer and only raise the count.
    return &s->pub;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
    Tables& t = State();
    std::lock_guard<std::mutex> lock(t.mutex);
    Surface* s = FindLocked(t, pso);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // The count stops at zero, which also covers a SURFOBJ from WrapBitmap that was never locked.
    if (s->locks > 0) {
        --s->locks;
    }
}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
    std::unique_ptr<Surface> gone; // destroyed outside the lock
    {
        Tables& t = State();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.surfaces.find(hsurf);
        if (it == t.surfaces.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Taken out of the map before the erase, so that erasing drops an empty pointer and the
        // surface itself lives until the function returns, after the mutex is released.
        gone = std::move(it->second);
        // The key is the surface's own address, so it has to go while the surface still exists; a
        // leftover entry would lead FindLocked to freed memory.
        t.byObject.erase(&gone->pub);
        t.surfaces.erase(it);
    }
    return TRUE;
}

BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    Target target;
    if (!ResolveTarget(pso, target)) {
        return FALSE;
    }
    if (prcl == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cut to the surface, since Target::Set relies on coordinates being inside. A rectangle wholly
    // outside draws nothing and still succeeds.
    const RECTL r = Intersect(*prcl, RECTL{0, 0, target.width, target.height});
    // iColor is taken as a surface value, not as RGB, so it is masked but not translated through
    // the palette.
    const ULONG value = iColor & target.mask;
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            target.Set(x, y, value);
        }
    }
    return TRUE;
}

} // extern "C"
