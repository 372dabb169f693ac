// The handle table of graphic objects and the object functions: stock objects, pens, brushes, palettes,
// GetObject and DeleteObject.
#include <winplat/gdi.hpp>
#include <winplat/hooks.hpp>
#include <winplat/memory.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace winplat::gdi {
namespace {

// Every pen, brush, bitmap, font and palette made here ends up as a shared_ptr in one process-wide
// map, and callers hold only the numeric key as an opaque handle. The creating functions check
// their arguments, build the object, and pass it to Insert; the querying functions turn the handle
// back with Lookup and pick the kind by dynamic cast. One non-recursive mutex guards the map and
// the handle counter, so code that holds it must not call Insert, Lookup or Remove. Bitmap
// supplies pixel access and colour conversion, on which pattern brushes and the default colours
// build. Stock objects enter the same map on first use and stay there, because DeleteObject leaves
// them alone.
std::mutex& TableLock() {
    static auto* m = new std::mutex();
    return *m;
}

// Touch the map only while TableLock is held. It is allocated once and never freed, so handles
// still resolve while other static objects are being destroyed at exit.
std::map<uintptr_t, std::shared_ptr<Object>>& Table() {
    static auto* t = new std::map<uintptr_t, std::shared_ptr<Object>>();
    return *t;
}

// The counter behind the handles, guarded by TableLock like the map. It starts above 0xFFFF, so
// the part that Insert moves to bit 24 is at least 1 and a handle is not null.
uintptr_t& NextHandle() {
    static uintptr_t next = 0x10000;
    return next;
}

} // namespace

// Takes a share in the object and returns its new handle. The object must not be null, since its
// type is read to build the tag. Set fields such as `stock` before the call, because other threads
// can find the object as soon as it is in the map.
HANDLE Insert(std::shared_ptr<Object> object) {
    std::lock_guard lock(TableLock());
    // The first call steps the counter to 0x10004. With a type of 1 the pieces below are 0x0004, 1
    // << 24 and 1 << 16, which give the handle 0x01010004.
    uintptr_t h = (NextHandle() += 4);
    // Handles carry a tag of their kind in bits 16..23, as GDI handles do (only for readability).
    h = (h & 0xFFFF) | (static_cast<uintptr_t>(NextHandle() >> 16) << 24) |
        (static_cast<uintptr_t>(object->type & 0xFF) << 16);
    // Only 8 bits of the type go into the tag and the parts are OR-ed together, so uniqueness is
    // settled here: a key already in use moves on by 4 until a free one is found.
    while (Table().count(h))
        h += 4;
    Table()[h] = std::move(object);
    return reinterpret_cast<HANDLE>(h);
}

// Returns a shared_ptr rather than a bare pointer, so the object outlives a Remove on another
// thread for as long as the caller holds the result. Unknown and null handles give nullptr;
// setting the last error is left to the caller.
std::shared_ptr<Object> Lookup(HANDLE handle) {
    std::lock_guard lock(TableLock());
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().end() ? nullptr : it->second;
}

// Counts what callers have created and not yet deleted. Stock objects are skipped, so the result
// does not depend on whether the stock table has been built.
size_t LiveObjectCount() {
    std::lock_guard lock(TableLock());
    size_t n = 0;
    for (const auto& entry : Table())
        n += entry.second->stock ? 0 : 1;
    return n;
}

bool Remove(HANDLE handle) {
    // Declared before the inner scope so that it is destroyed after the lock guard. The object's
    // destructor may then take its time, or use the table itself, without blocking on TableLock.
    std::shared_ptr<Object> keep;
    {
        std::lock_guard lock(TableLock());
        auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Table().end())
            return false;
        keep = std::move(it->second);
        Table().erase(it);
    }
    return true; // `keep` ends outside the lock
}

// ---- Bitmaps --------------------------------------------------------------------------------------------
Bitmap::~Bitmap() {
    // free matches the calloc in MakeBitmap, so memory from another allocator must not be put in
    // `bits` with ownsBits set. When ownsBits is false the memory belongs to someone else and is
    // left alone.
    if (ownsBits)
        std::free(bits);
}

// The bits that a pixel value can have at this depth. 32 bpp falls under the default with 24 bits,
// in step with Get, which ignores the fourth byte, and Set, which writes it as zero.
DWORD Bitmap::ValueMask() const {
    switch (bpp) {
    case 1:
        return 1;
    case 4:
        return 0xF;
    case 8:
        return 0xFF;
    case 16:
        return 0xFFFF;
    default:
        return 0xFFFFFF;
    }
}

// Returns the raw pixel value: a colour table index up to 8 bpp, packed colour bits above. Neither
// x nor y is checked here, so callers must clip first.
DWORD Bitmap::Get(int x, int y) const {
    const BYTE* r = Row(y);
    switch (bpp) {
    case 1:
        // The leftmost pixel sits in the highest bit. For x = 10 this reads byte 1 and shifts by 7
        // - 2 = 5.
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        // Two pixels share a byte, with the even x in the high half.
        return (x & 1) ? (r[x >> 1] & 0xF) : (r[x >> 1] >> 4);
    case 8:
        return r[x];
    case 16:
        return static_cast<DWORD>(r[2 * x] | (r[2 * x + 1] << 8));
    case 24:
        return static_cast<DWORD>(r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16));
    default:
        return static_cast<DWORD>(r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16));
    }
}

// The counterpart of Get, with the same lack of bounds checks. Bits of v beyond the pixel depth
// are dropped, and at 1 and 4 bpp the neighbouring pixels in the same byte are kept.
void Bitmap::Set(int x, int y, DWORD v) {
    BYTE* r = Row(y);
    switch (bpp) {
    case 1: {
        // For x = 10 the bit is 0x80 >> 2 = 0x20 in byte 1, the same one that Get reads.
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<BYTE>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
        break;
    }
    case 4:
        if (x & 1)
            r[x >> 1] = static_cast<BYTE>((r[x >> 1] & 0xF0) | (v & 0xF));
        else
            r[x >> 1] = static_cast<BYTE>((r[x >> 1] & 0x0F) | ((v & 0xF) << 4));
        break;
    case 8:
        r[x] = static_cast<BYTE>(v);
        break;
    case 16:
        r[2 * x] = static_cast<BYTE>(v);
        r[2 * x + 1] = static_cast<BYTE>(v >> 8);
        break;
    case 24:
        r[3 * x] = static_cast<BYTE>(v);
        r[3 * x + 1] = static_cast<BYTE>(v >> 8);
        r[3 * x + 2] = static_cast<BYTE>(v >> 16);
        break;
    default:
        r[4 * x] = static_cast<BYTE>(v);
        r[4 * x + 1] = static_cast<BYTE>(v >> 8);
        r[4 * x + 2] = static_cast<BYTE>(v >> 16);
        r[4 * x + 3] = 0;
        break;
    }
}

namespace {

// Position of the lowest set bit, for example 10 for 0x7C00. The test for zero keeps an empty mask
// from looping forever; it gives 0.
int MaskShift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Length of the lowest unbroken run of ones, for example 5 for 0x7C00. Set bits above a gap are
// not counted, so channel masks are expected to be contiguous.
int MaskBits(DWORD mask) {
    mask >>= MaskShift(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Widens one masked channel to 8 bits. Masks of 8 bits or more keep the top 8; an empty mask gives
// 0.
BYTE Expand(DWORD value, DWORD mask) {
    if (!mask)
        return 0;
    int shift = MaskShift(mask), bits = MaskBits(mask);
    DWORD v = (value & mask) >> shift;
    if (bits >= 8)
        return static_cast<BYTE>(v >> (bits - 8));
    // Shifting alone would leave the brightest 5-bit value, 31, at 0xF8. OR-ing in 0xF8 >> 5 = 7
    // makes it 0xFF, while 16 becomes 0x80 | 0x04 = 0x84.
    DWORD out = v << (8 - bits);
    out |= out >> bits; // replicate the high bits into the low ones
    // One copy does not fill a byte for narrow channels: with 2 bits, 3 gives 0xC0, then 0xF0, and
    // this step makes it 0xFF.
    if (bits < 4)
        out |= out >> (2 * bits);
    return static_cast<BYTE>(out);
}

// The way back from Expand: it keeps the high bits and drops the rest without rounding. With mask
// 0x7C00, 0x84 becomes 0x84 >> 3 = 16 and then 0x4000, so a channel of up to 8 bits survives the
// round trip through Expand.
DWORD Reduce(BYTE c, DWORD mask) {
    if (!mask)
        return 0;
    int shift = MaskShift(mask), bits = MaskBits(mask);
    DWORD v = bits >= 8 ? (static_cast<DWORD>(c) << (bits - 8)) : (static_cast<DWORD>(c) >> (8 - bits));
    return (v << shift) & mask;
}

} // namespace

// Turns a raw pixel value into a COLORREF. An index past the end of the colour table gives black
// instead of reading outside it.
COLORREF Bitmap::ToRgb(DWORD v) const {
    if (bpp <= 8) {
        if (v >= colors.size())
            return 0;
        const RGBQUAD& q = colors[v];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // At 32 bpp the masks count only if at least one is set; otherwise the plain layout below
    // applies. 16 bpp has no such fallback, so its masks must be filled in.
    if (bpp == 16 || (bpp == 32 && (masks[0] | masks[1] | masks[2])))
        return RGB(Expand(v, masks[0]), Expand(v, masks[1]), Expand(v, masks[2]));
    // Pixels hold blue in the low byte but a COLORREF holds red there, so the channels swap
    // places: 0xFF0000 comes out as 0x0000FF, pure red in both.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The inverse of ToRgb. With a colour table it picks the entry at the smallest squared distance;
// equal distances keep the lowest index, and an empty table gives 0.
DWORD Bitmap::FromRgb(COLORREF c) const {
    BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (bpp <= 8) {
        DWORD best = 0;
        // A negative distance means that no entry has been compared yet, so the first one is taken
        // whatever its distance.
        int64_t bestD = -1;
        for (size_t i = 0; i < colors.size(); ++i) {
            int64_t dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
            int64_t d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = static_cast<DWORD>(i);
            }
        }
        return best;
    }
    if (bpp == 16 || (bpp == 32 && (masks[0] | masks[1] | masks[2])))
        return Reduce(r, masks[0]) | Reduce(g, masks[1]) | Reduce(b, masks[2]);
    return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b;
}

// Colours for a bitmap created without a table of its own. Depths other than 1, 4 and 8 give an
// empty vector.
std::vector<RGBQUAD> DefaultColorTable(int bpp) {
    std::vector<RGBQUAD> t;
    if (bpp == 1) {
        t = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bpp == 4) {
        // The 16 colours of the standard VGA palette (blue, green, red order of RGBQUAD).
        static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The rows above store red first while RGBQUAD starts with blue, hence the reversed
        // indices. Row 1, {128, 0, 0}, is dark red.
        for (auto& c : vga)
            t.push_back(RGBQUAD{c[2], c[1], c[0], 0});
    } else if (bpp == 8) {
        // The first 16 are the VGA colours, then a 6×6×6 colour cube and a ramp of greys.
        t = DefaultColorTable(4);
        // The cube entry for r, g, b lands at 16 + 36r + 6g + b, so pure red (5, 0, 0) is index
        // 196. Steps of 51 take each channel from 0 to 5 × 51 = 255.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51),
                                        static_cast<BYTE>(r * 51), 0});
        // 16 + 216 = 232 entries exist by now, which leaves 24 greys: index 232 gives 0, 233 gives
        // 255 / 23 = 11, and 255 gives 255.
        while (t.size() < 256) {
            BYTE v = static_cast<BYTE>((t.size() - 232) * 255 / 23);
            t.push_back(RGBQUAD{v, v, v, 0});
        }
    }
    return t;
}

std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bpp, bool topDown,
                                   const std::vector<RGBQUAD>& colors) {
    if (width <= 0 || height <= 0 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    int64_t stride = ((static_cast<int64_t>(width) * bpp + 31) / 32) * 4;
    int64_t total = stride * height;
    if (total > (1LL << 31))
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->stride = static_cast<int>(stride);
    b->topDown = topDown;
    b->bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(total ? total : 1), 1));
    if (!b->bits)
        return nullptr;
    AdviseLargeBlock(b->bits, static_cast<size_t>(total));
    if (bpp <= 8) {
        b->colors = colors.empty() ? DefaultColorTable(bpp) : colors;
        b->colors.resize(size_t(1) << bpp, RGBQUAD{0, 0, 0, 0});
    } else if (bpp == 16) {
        b->masks[0] = 0x7C00;
        b->masks[1] = 0x03E0;
        b->masks[2] = 0x001F;
    }
    return b;
}

// The smallest rectangle around the whole region, or all zeros for an empty one.
RECT Region::Box() const {
    if (rects.empty())
        return RECT{0, 0, 0, 0};
    // Starting from a real rectangle matters: a zero start would pull the origin into the box.
    // {10, 10, 20, 20} and {30, 5, 40, 15} give {10, 5, 40, 20}.
    RECT box = rects.front();
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

} // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

HGDIOBJ StockHandle(int index);

// Builds the brush without inserting it. The top byte of a COLORREF is not part of the RGB value
// and is dropped.
std::shared_ptr<Brush> SolidBrush(COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = c & 0x00FFFFFF;
    return b;
}

// Indexed directly by the stock object number. Slots that are not filled in stay null, so looking
// one up yields a null handle.
struct StockTable {
    HGDIOBJ handles[STOCK_LAST + 1] = {};
};

// Builds the stock objects on the first request. Initialisation of a function static runs once
// even when threads race for it. The builder goes through Insert, which takes TableLock, so this
// must not be called with that lock held.
StockTable& Stock() {
    static StockTable* table = [] {
        auto* t = new StockTable();
        auto stockBrush = [](UINT style, COLORREF c) {
            auto b = std::make_shared<Brush>();
            b->style = style;
            b->color = c;
            // Marked before Insert, so LiveObjectCount cannot see the brush as an ordinary object,
            // not even briefly. The pens, fonts and palette below follow the same order.
            b->stock = true;
            return Insert(b);
        };
        auto stockPen = [](DWORD style, COLORREF c) {
            auto p = std::make_shared<Pen>();
            p->style = style;
            p->color = c;
            p->stock = true;
            return Insert(p);
        };
        auto stockFont = [](const char16_t* face, LONG height, BYTE pitch, BYTE charset) {
            auto f = std::make_shared<Font>();
            // In a LOGFONT a positive height measures the character cell and a negative one the
            // character itself, without internal leading. The sign of the heights passed in below
            // therefore matters.
            f->lf.lfHeight = height;
            f->lf.lfWeight = FW_NORMAL;
            f->lf.lfCharSet = charset;
            f->lf.lfPitchAndFamily = pitch;
            // Stops one short of the array size, which leaves the last element for the terminator.
            for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
                f->lf.lfFaceName[i] = face[i];
            f->stock = true;
            return Insert(f);
        };
        t->handles[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
        t->handles[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
        t->handles[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
        t->handles[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
        t->handles[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
        t->handles[NULL_BRUSH] = stockBrush(BS_NULL, 0);
        t->handles[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
        t->handles[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
        t->handles[NULL_PEN] = stockPen(PS_NULL, 0);
        // The fonts of a Japanese system: "ＭＳ ゴシック" for the fixed and system fonts, the GUI font
        // "MS UI Gothic" 9 pt (-12 at 96 dpi).
        t->handles[OEM_FIXED_FONT] = stockFont(u"Terminal", 12, FIXED_PITCH | FF_MODERN, OEM_CHARSET);
        t->handles[ANSI_FIXED_FONT] = stockFont(u"Courier", 13, FIXED_PITCH | FF_MODERN, ANSI_CHARSET);
        t->handles[ANSI_VAR_FONT] = stockFont(u"MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET);
        t->handles[SYSTEM_FONT] = stockFont(u"System", 16, VARIABLE_PITCH | FF_SWISS, SHIFTJIS_CHARSET);
        t->handles[DEVICE_DEFAULT_FONT] =
            stockFont(u"System", 16, VARIABLE_PITCH | FF_SWISS, SHIFTJIS_CHARSET);
        // These escapes spell the fullwidth name quoted above. A \x escape swallows all hex digits
        // that follow it, so the space after \xFF33 also ends that escape.
        t->handles[SYSTEM_FIXED_FONT] = stockFont(u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", 16,
                                                  FIXED_PITCH | FF_MODERN, SHIFTJIS_CHARSET);
        t->handles[DEFAULT_GUI_FONT] =
            stockFont(u"MS UI Gothic", -12, VARIABLE_PITCH | FF_SWISS, SHIFTJIS_CHARSET);
        auto pal = std::make_shared<Palette>();
        // The default palette has the 16 VGA colours. PALETTEENTRY starts with red, unlike
        // RGBQUAD, so the fields are passed by name and not copied as a block.
        for (const RGBQUAD& q : DefaultColorTable(4))
            pal->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
        pal->stock = true;
        t->handles[DEFAULT_PALETTE] = Insert(pal);
        t->handles[DC_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
        t->handles[DC_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
        return t;
    }();
    return *table;
}

// Does no range check; callers must make sure that index lies in 0..STOCK_LAST.
HGDIOBJ StockHandle(int index) {
    return Stock().handles[index];
}

} // namespace

namespace winplat::gdi {
HGDIOBJ StockObject(int index) {
    return (index >= 0 && index <= STOCK_LAST) ? StockHandle(index) : nullptr;
}
} // namespace winplat::gdi

extern "C" {

// Index 9 lies inside the range but names no stock object, so it is refused along with numbers
// outside. The last error is left as it was.
HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || i > STOCK_LAST || i == 9)
        return nullptr;
    return StockHandle(i);
}

// Returns 0 on failure. Kinds from kObjIcon upwards share the handle table but are not GDI objects
// to callers, so they are reported as invalid handles.
DWORD WINAPI GetObjectType(HGDIOBJ h) {
    auto o = Lookup(h);
    if (!o || o->type >= kObjIcon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The stored type does not tell memory DCs from others, nor extended pens from plain ones, so
    // these two kinds are refined from their own fields.
    if (auto dc = std::dynamic_pointer_cast<Dc>(o))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    if (auto pen = std::dynamic_pointer_cast<Pen>(o))
        return pen->extended ? OBJ_EXTPEN : OBJ_PEN;
    return o->type;
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle) {
    DWORD type = iPenStyle & PS_TYPE_MASK;
    DWORD style = iPenStyle & PS_STYLE_MASK;
    // A cosmetic pen must have width 1. A style array must come with PS_USERSTYLE and only with
    // it, holding 1 to 16 entries. PS_ALTERNATE needs a cosmetic pen, PS_INSIDEFRAME a geometric
    // one.
    if (!plbrush || (type != PS_COSMETIC && type != PS_GEOMETRIC) || style > PS_ALTERNATE ||
        (type == PS_COSMETIC && cWidth != 1) || (style == PS_USERSTYLE) != (cStyle > 0) || (cStyle > 16) ||
        (cStyle && !pstyle) || (style == PS_ALTERNATE && type != PS_COSMETIC) ||
        (style == PS_INSIDEFRAME && type != PS_GEOMETRIC)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    p->extended = true;
    // The full value is kept, including the type and any cap and join bits, because GetObjectW
    // reports it back.
    p->style = iPenStyle;
    p->width = static_cast<int>(cWidth);
    p->brush = *plbrush;
    p->color = plbrush->lbColor & 0x00FFFFFF;
    // A null brush paints nothing, so the line style becomes PS_NULL while the remaining bits stay
    // as given.
    if (plbrush->lbStyle == BS_NULL)
        p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
    for (DWORD i = 0; i < cStyle; ++i)
        p->userStyle.push_back(pstyle[i]);
    return static_cast<HPEN>(Insert(p));
}

// Creates a plain pen. Negative widths lose their sign, and width 0 is stored as it is.
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < 0 || iStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    // Styled lines are one pixel wide only; wider pens of those styles draw solid.
    p->style = static_cast<DWORD>(iStyle);
    p->width = cWidth < 0 ? -cWidth : cWidth;
    // PS_DASH with width 3 is stored as PS_SOLID, and GetObjectW then reports the solid style.
    // PS_INSIDEFRAME lies outside this range and keeps its style at any width.
    if (p->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    p->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(Insert(p));
}

// Only the x part of lopnWidth is used. A style too large for an int turns negative in the cast
// and is refused by CreatePen.
HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(Insert(SolidBrush(color)));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = iHatch;
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(Insert(b));
}

// The brush gets its own copy of the pixels, so the caller may draw on the bitmap or delete it
// afterwards without changing the brush.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bmp = LookupAs<Bitmap>(hbm);
    if (!bmp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto copy = MakeBitmap(bmp->width, bmp->height, bmp->bpp, true, bmp->colors);
    if (!copy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // MakeBitmap fills in only the 5-5-5 masks. Without this copy, a 16 bpp source with another
    // layout would show wrong colours in the pattern.
    std::memcpy(copy->masks, bmp->masks, sizeof copy->masks);
    // Rows are copied one at a time through Row because the copy is top-down and the source may be
    // stored the other way up. The length is the source's stride, so it must match the stride that
    // MakeBitmap computed for the same width and depth.
    for (int y = 0; y < bmp->height; ++y)
        std::memcpy(copy->Row(y), bmp->Row(y), static_cast<size_t>(bmp->stride));
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->pattern = copy;
    // A monochrome DIB section is not flagged as a DIB pattern; only deeper sections are.
    b->patternIsDib = bmp->dibSection && bmp->bpp != 1;
    return static_cast<HBRUSH>(Insert(b));
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);

// Hands over to the function for each style. lbHatch changes meaning with the style: a hatch
// number, a bitmap handle or a pointer to a packed DIB. For the DIB styles lbColor carries the
// colour usage instead of a colour.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (plbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: {
        auto b = std::make_shared<Brush>();
        b->style = BS_NULL;
        return static_cast<HBRUSH>(Insert(b));
    }
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Windows logical palettes carry version 0x300; other versions and empty palettes are refused. The
// entries are copied, so the caller can release the structure at once.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Palette>();
    const PALETTEENTRY* e = plpal->palPalEntry;
    p->entries.assign(e, e + plpal->palNumEntries);
    return static_cast<HPALETTE>(Insert(p));
}

// Without a buffer it returns the palette size. Otherwise it copies what exists from iStart on:
// asking for 8 entries from 14 in a palette of 16 copies 2. A start past the end gives 0 and sets
// no error.
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
    auto p = LookupAs<Palette>(hpal);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!pPalEntries)
        return static_cast<UINT>(p->entries.size());
    UINT n = 0;
    for (; n < cEntries && iStart + n < p->entries.size(); ++n)
        pPalEntries[n] = p->entries[iStart + n];
    return n;
}

// The same squared-distance search as Bitmap::FromRgb, with ties going to the lowest index. An
// empty palette counts as an error here because there is no index to return.
UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    auto p = LookupAs<Palette>(h);
    if (!p || p->entries.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    UINT best = 0;
    int64_t bestD = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        int64_t dr = p->entries[i].peRed - GetRValue(color), dg = p->entries[i].peGreen - GetGValue(color),
                db = p->entries[i].peBlue - GetBValue(color);
        int64_t d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

// Describes the object in the structure for its kind and returns the number of bytes. Kinds
// without such a structure fall through to the error at the end.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
    auto o = Lookup(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed. With a buffer, at most c bytes are copied, so a
    // short buffer gets a truncated structure, and zero or negative c gives 0.
    auto out = [&](const void* data, int size) {
        if (!pv)
            return size;
        int n = c < size ? c : size;
        if (n <= 0)
            return 0;
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    if (auto b = std::dynamic_pointer_cast<Bitmap>(o)) {
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
        if (b->dibSection) {
            ds.dsBm.bmWidthBytes = b->stride;
            ds.dsBm.bmBits = b->bits;
            ds.dsBmih = b->dibHeader;
            ds.dsBitfields[0] = b->masks[0];
            ds.dsBitfields[1] = b->masks[1];
            ds.dsBitfields[2] = b->masks[2];
            // The full DIBSECTION goes only to callers with room for it. Others, including those
            // that pass null to ask for the size, get the BITMAP part.
            if (pv && c >= static_cast<int>(sizeof(DIBSECTION)))
                return out(&ds, sizeof(DIBSECTION));
        } else {
            // The row size reported differs from the DWORD stride in memory: 10 pixels at 1 bpp
            // report 2 bytes, not 4. bmBits stays null for these bitmaps.
            ds.dsBm.bmWidthBytes = ((b->width * b->bpp + 15) / 16) * 2; // device bitmaps: WORD rows
        }
        return out(&ds.dsBm, sizeof(BITMAP));
    }
    if (auto p = std::dynamic_pointer_cast<Pen>(o)) {
        if (p->extended) {
            size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + p->userStyle.size() * sizeof(DWORD);
            // EXTLOGPEN already declares one style entry, so the buffer has at least the full
            // structure size even with no styles, and grows by one DWORD for each further style.
            std::vector<BYTE> buf(std::max(size, sizeof(EXTLOGPEN)));
            auto* e = reinterpret_cast<EXTLOGPEN*>(buf.data());
            e->elpPenStyle = p->style;
            e->elpWidth = static_cast<DWORD>(p->width);
            e->elpBrushStyle = p->brush.lbStyle;
            e->elpColor = p->brush.lbColor;
            e->elpHatch = p->brush.lbHatch;
            e->elpNumEntries = static_cast<DWORD>(p->userStyle.size());
            for (size_t i = 0; i < p->userStyle.size(); ++i)
                std::memcpy(buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + i * 4, &p->userStyle[i], 4);
            return out(buf.data(), static_cast<int>(size < sizeof(EXTLOGPEN) ? sizeof(EXTLOGPEN) : size));
        }
        // A plain pen has one width, which goes into x; y is set to 0.
        LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        return out(&lp, sizeof lp);
    }
    if (auto b = std::dynamic_pointer_cast<Brush>(o)) {
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return out(&lb, sizeof lb);
    }
    if (auto f = std::dynamic_pointer_cast<Font>(o))
        return out(&f->lf, sizeof(LOGFONTW));
    if (auto p = std::dynamic_pointer_cast<Palette>(o)) {
        // For a palette the result is just the number of entries as a WORD; the colours come from
        // GetPaletteEntries.
        WORD n = static_cast<WORD>(p->entries.size());
        return out(&n, sizeof n);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Device contexts and kinds from kObjIcon upwards are refused as invalid handles.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto o = Lookup(ho);
    if (!o || o->type == OBJ_DC || o->type >= kObjIcon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success but removes nothing, so the cached stock handles
    // stay valid. The test comes before the selection check, so a selected stock object succeeds
    // too.
    if (o->stock)
        return TRUE;
    // An object selected into a DC cannot be deleted.
    if (o->selectedCount > 0)
        return FALSE;
    // The lock was released after Lookup, so another thread may have removed the handle by now;
    // Remove then returns false. `o` still holds a share, so the object lives at least until this
    // function returns.
    return Remove(ho) ? TRUE : FALSE;
}

} // extern "C"

// Gives code outside the gdi namespace the count of live objects, without the stock ones.
size_t winplat::LiveGdiObjectCount() {
    return winplat::gdi::LiveObjectCount();
}
