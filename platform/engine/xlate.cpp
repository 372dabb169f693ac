// Engine palettes (EngCreatePalette/EngDeletePalette) and colour translation between them (XLATEOBJ_*).
#include <map>
#include <mutex>
#include <vector>

#include "registry.hpp"
#include <winplat/engine.hpp>

namespace winplat::engine {
namespace {

// Guards the palette map and, through EngCreatePalette, the handle counter. Code that touches
// Palettes() must hold it, as LookupPalette and EngDeletePalette do.
std::mutex& PalettesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<HPALETTE, std::shared_ptr<const PaletteInfo>>& Palettes() {
    static std::map<HPALETTE, std::shared_ptr<const PaletteInfo>> palettes;
    return palettes;
}

// Engine palette handles live in a range of their own, so they are never taken for GDI objects.
HPALETTE NewPaletteHandle() {
    // The counter has no lock of its own, so the caller must hold PalettesMutex(). The first
    // handle is 0x7E000004, and values are not reused after a delete until the counter wraps.
    static ULONG_PTR next = 0;
    next += 4;
    return reinterpret_cast<HPALETTE>(static_cast<ULONG_PTR>(0x7E000000) + next);
}

// Gives 32 for an empty mask. Shifting a 32-bit value by that is undefined, so callers must rule
// out zero first, as Contiguous does.
int LowBit(FLONG mask) {
    int shift = 0;
    while (shift < 32 && (mask & (1u << shift)) == 0) {
        ++shift;
    }
    return shift;
}
int BitCount(FLONG mask) {
    return __builtin_popcount(mask);
}
bool Contiguous(FLONG mask) {
    if (mask == 0) {
        return false;
    }
    const FLONG shifted = mask >> LowBit(mask);
    // A solid run of ones plus one has no bit in common with the run. 0xF800 shifts down to 0x1F,
    // and 0x1F & 0x20 is 0; 0x0A00 shifts down to 5, and 5 & 6 is 4, so it is refused.
    return (shifted & (shifted + 1)) == 0;
}

// A field of n bits widened to 8 bits by repeating its top bits; wider fields keep their top 8 bits.
BYTE Widen(ULONG field, int bits) {
    if (bits >= 8) {
        return static_cast<BYTE>(field >> (bits - 8));
    }
    ULONG value = 0;
    int filled = 0;
    // Needs at least one bit, or filled never grows and the loop does not end. The 5-bit field
    // 10010 becomes 1001010010 after two rounds, and dropping the 2 surplus bits gives 0x94.
    // Repetition makes a full field reach 0xFF and an empty one stay 0.
    while (filled < 8) {
        value = (value << bits) | field;
        filled += bits;
    }
    return static_cast<BYTE>(value >> (filled - 8));
}
ULONG Narrow(BYTE channel, int bits) {
    // Low bits are cut off, not rounded: 0xFF in 5 bits is 0x1F. For fields wider than 8 bits the
    // added low bits are zero, so 0xFF in 10 bits is 0x3FC, which Widen turns back into 0xFF.
    return bits >= 8 ? static_cast<ULONG>(channel) << (bits - 8) : static_cast<ULONG>(channel) >> (8 - bits);
}

// The bits that a trivial translation lets through. Indices pass whole, while padding outside the
// colour fields is cleared: masks 0x7C00, 0x03E0 and 0x001F turn 0xFFFF into 0x7FFF.
ULONG SignificantBits(const PaletteInfo& p) {
    switch (p.mode) {
    case PAL_BITFIELDS:
        return p.masks[0] | p.masks[1] | p.masks[2];
    case PAL_INDEXED:
        return 0xFFFFFFFF;
    default:
        return 0x00FFFFFF;
    }
}

// Shares ownership of both palettes, so deleting a palette handle does not disturb it.
// pub.pulXlate points into table, so table must not be resized once that pointer is set.
struct Xlate {
    XLATEOBJ pub{};
    std::shared_ptr<const PaletteInfo> source;
    std::shared_ptr<const PaletteInfo> destination;
    std::vector<ULONG> table;
};

Registry<XLATEOBJ, Xlate>& Xlates() {
    static Registry<XLATEOBJ, Xlate> registry;
    return registry;
}

Xlate* Find(XLATEOBJ* pxlo) {
    Xlate* xlate = Xlates().Find(pxlo);
    if (xlate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return xlate;
}

bool SameFormat(const PaletteInfo& a, const PaletteInfo& b) {
    if (a.mode != b.mode) {
        return false;
    }
    switch (a.mode) {
    case PAL_INDEXED:
        // Order and the top byte of each entry count too. The same colours in another order need a
        // table, since the indices differ.
        return a.entries == b.entries;
    case PAL_BITFIELDS:
        return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
    default:
        // RGB and BGR have a fixed layout, so an equal mode is enough. An RGB palette and a
        // bitfield palette with the same masks still count as different, and are converted colour
        // by colour.
        return true;
    }
}

// The colours of a palette as cGetPalette reports them: the entries of an indexed palette (red in the low
// byte), or the three masks.
std::vector<ULONG> PaletteValues(const PaletteInfo& p, bool bitfields) {
    // Asking for the wrong kind yields an empty list, which XLATEOBJ_cGetPalette reports as 0
    // without setting an error.
    if (bitfields) {
        return p.mode == PAL_INDEXED ? std::vector<ULONG>{}
                                     : std::vector<ULONG>{p.masks[0], p.masks[1], p.masks[2]};
    }
    return p.mode == PAL_INDEXED ? p.entries : std::vector<ULONG>{};
}

} // namespace

// The returned pointer keeps the palette alive after the lock is released, even if another thread
// deletes the handle. An unknown handle gives null, and setting the error is left to the caller.
std::shared_ptr<const PaletteInfo> LookupPalette(HPALETTE palette) {
    std::lock_guard<std::mutex> lock(PalettesMutex());
    auto it = Palettes().find(palette);
    return it == Palettes().end() ? nullptr : it->second;
}

COLORREF PaletteToRgb(const PaletteInfo& p, ULONG value) {
    switch (p.mode) {
    case PAL_INDEXED:
        // An index past the end reads as black. The mask drops the top byte of the entry, which is
        // not colour.
        return value < p.entries.size() ? (p.entries[value] & 0x00FFFFFF) : 0;
    case PAL_RGB:
        return value & 0x00FFFFFF;
    case PAL_BGR:
        // Blue sits in the low byte here, but red does in a COLORREF: 0xFF8000 becomes 0x0080FF.
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    case PAL_BITFIELDS: {
        BYTE c[3];
        for (int i = 0; i < 3; ++i) {
            // With mask 0xF800, value 0x8000 gives the field 0x10 of 5 bits, which widens to 0x84.
            // The masks must be non-empty, which ValidMasks ensures.
            c[i] = Widen((value & p.masks[i]) >> LowBit(p.masks[i]), BitCount(p.masks[i]));
        }
        return RGB(c[0], c[1], c[2]);
    }
    default:
        return 0;
    }
}

ULONG PaletteFromRgb(const PaletteInfo& p, COLORREF rgb) {
    const BYTE r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    switch (p.mode) {
    case PAL_INDEXED: {
        ULONG best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < p.entries.size(); ++i) {
            const ULONG e = p.entries[i];
            const long dr = static_cast<long>(e & 0xFF) - r;
            const long dg = static_cast<long>((e >> 8) & 0xFF) - g;
            const long db = static_cast<long>((e >> 16) & 0xFF) - b;
            const long distance = dr * dr + dg * dg + db * db;
            // The negative start value makes the first entry win at once. The strict comparison
            // then keeps the lowest index on a tie. For 0x808080 in a black and white palette the
            // squared distances are 49152 and 48387, so white is chosen.
            if (bestDistance < 0 || distance < bestDistance) {
                best = static_cast<ULONG>(i);
                bestDistance = distance;
            }
        }
        return best;
    }
    case PAL_RGB:
        return rgb & 0x00FFFFFF;
    case PAL_BGR:
        return (static_cast<ULONG>(r) << 16) | (static_cast<ULONG>(g) << 8) | b;
    case PAL_BITFIELDS: {
        const BYTE c[3] = {r, g, b};
        ULONG value = 0;
        for (int i = 0; i < 3; ++i) {
            // Each channel is cut to its field width and moved into place. With 5-6-5 masks
            // 0xF800, 0x07E0 and 0x001F, red 255, green 128 and blue 0 give 0xF800 | 0x0400, that
            // is 0xFC00.
            value |= (Narrow(c[i], BitCount(p.masks[i])) << LowBit(p.masks[i])) & p.masks[i];
        }
        return value;
    }
    default:
        return 0;
    }
}

namespace {

// The conversions rely on these rules: a non-empty run gives a valid shift and a width of at least
// one, and separate fields can be joined with OR without spoiling each other.
bool ValidMasks(FLONG r, FLONG g, FLONG b) {
    return Contiguous(r) && Contiguous(g) && Contiguous(b) && (r & g) == 0 && (r & b) == 0 && (g & b) == 0;
}

bool ValidPalette(const PaletteInfo& p) {
    switch (p.mode) {
    case PAL_INDEXED:
        return !p.entries.empty() && p.entries.size() <= 65536;
    case PAL_BITFIELDS:
        return ValidMasks(p.masks[0], p.masks[1], p.masks[2]);
    case PAL_RGB:
    case PAL_BGR:
        return true;
    default:
        return false;
    }
}

// RGB and BGR palettes always carry their masks, whatever a description says.
std::shared_ptr<const PaletteInfo> Normalised(const PaletteInfo& p) {
    // The translation gets its own copy, so the caller may change or drop its description
    // afterwards.
    auto copy = std::make_shared<PaletteInfo>(p);
    if (p.mode == PAL_RGB || p.mode == PAL_BGR) {
        const bool rgb = p.mode == PAL_RGB;
        copy->masks[0] = rgb ? 0x0000FF : 0xFF0000;
        copy->masks[1] = 0x00FF00;
        copy->masks[2] = rgb ? 0xFF0000 : 0x0000FF;
    }
    return copy;
}

XLATEOBJ* MakeXlate(std::shared_ptr<const PaletteInfo> src, std::shared_ptr<const PaletteInfo> dst);

} // namespace

XLATEOBJ* CreateXlate(const PaletteInfo& source, const PaletteInfo& destination) {
    if (!ValidPalette(source) || !ValidPalette(destination)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeXlate(Normalised(source), Normalised(destination));
}

// Only existence is checked, because EngCreatePalette has already refused bad entries and masks.
XLATEOBJ* CreateXlate(HPALETTE source, HPALETTE destination) {
    auto src = LookupPalette(source);
    auto dst = LookupPalette(destination);
    if (src == nullptr || dst == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeXlate(std::move(src), std::move(dst));
}

namespace {

XLATEOBJ* MakeXlate(std::shared_ptr<const PaletteInfo> src, std::shared_ptr<const PaletteInfo> dst) {
    auto xlate = std::make_unique<Xlate>();
    xlate->source = src;
    xlate->destination = dst;
    xlate->pub.iSrcType = static_cast<USHORT>(src->mode);
    xlate->pub.iDstType = static_cast<USHORT>(dst->mode);
    // Selects the route XLATEOBJ_iXlate takes later: pass through for equal formats, a lookup
    // table for an indexed source, and otherwise no flag, which means conversion through RGB on
    // each call.
    if (SameFormat(*src, *dst)) {
        xlate->pub.flXlate = XO_TRIVIAL;
    } else if (src->mode == PAL_INDEXED) {
        for (ULONG e : src->entries) {
            xlate->table.push_back(PaletteFromRgb(*dst, e & 0x00FFFFFF));
        }
        xlate->pub.flXlate = XO_TABLE;
        xlate->pub.cEntries = static_cast<ULONG>(xlate->table.size());
        // Taken only after the table is full, since push_back may move the storage. Moving the
        // unique_ptr into the registry leaves the Xlate, and so this pointer, in place.
        xlate->pub.pulXlate = xlate->table.data();
    }
    // Added with OR, so it can stand beside XO_TRIVIAL or XO_TABLE, or alone when the source is
    // not indexed.
    if (dst->mode == PAL_INDEXED && dst->entries.size() == 2) {
        xlate->pub.flXlate |= XO_TO_MONO;
    }
    return Xlates().Add(std::move(xlate));
}

} // namespace

bool IsXlate(const XLATEOBJ* pxlo) {
    return Xlates().Find(pxlo) != nullptr;
}

void DeleteXlate(XLATEOBJ* pxlo) {
    if (pxlo != nullptr && !Xlates().Remove(pxlo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                   FLONG flBlue) {
    auto palette = std::make_shared<PaletteInfo>();
    palette->mode = iMode;
    switch (iMode) {
    case PAL_INDEXED:
        if (cColors == 0 || cColors > 65536 || pulColors == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The colours are copied, so the caller's array is not needed after the call.
        palette->entries.assign(pulColors, pulColors + cColors);
        break;
    case PAL_BITFIELDS:
        if (!ValidMasks(flRed, flGreen, flBlue)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        palette->masks[0] = flRed;
        palette->masks[1] = flGreen;
        palette->masks[2] = flBlue;
        break;
    case PAL_RGB:
        palette->masks[0] = 0x0000FF;
        palette->masks[1] = 0x00FF00;
        palette->masks[2] = 0xFF0000;
        break;
    case PAL_BGR:
        palette->masks[0] = 0xFF0000;
        palette->masks[1] = 0x00FF00;
        palette->masks[2] = 0x0000FF;
        break;
    default:
        // CMYK palettes and unknown modes are not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Taken only once the palette is complete. It covers both the new handle and the insertion, so
    // concurrent calls cannot get the same handle or damage the map.
    std::lock_guard<std::mutex> lock(PalettesMutex());
    HPALETTE handle = NewPaletteHandle();
    Palettes()[handle] = std::move(palette);
    return handle;
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
    std::lock_guard<std::mutex> lock(PalettesMutex());
    if (Palettes().erase(hpal) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE; // translations made from it keep their own reference
}

// An unknown object yields 0, which is also a valid colour or index, so only the last error tells
// the two apart.
ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    Xlate* x = Find(pxlo);
    if (x == nullptr) {
        return 0;
    }
    // Must come before the other routes, as a trivial translation has no table. Indices pass
    // unchanged here, with no check against the palette size.
    if (x->pub.flXlate & XO_TRIVIAL) {
        return iColor & SignificantBits(*x->source);
    }
    if (x->pub.flXlate & XO_TABLE) {
        return iColor < x->table.size() ? x->table[iColor] : 0;
    }
    return PaletteFromRgb(*x->destination, PaletteToRgb(*x->source, iColor));
}

// Null for trivial and RGB-route translations, which have no table. The array belongs to the
// translation, so the caller must not free it.
ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
    Xlate* x = Find(pxlo);
    return x == nullptr || x->table.empty() ? nullptr : x->table.data();
}

ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    Xlate* x = Find(pxlo);
    if (x == nullptr) {
        return 0;
    }
    std::vector<ULONG> values;
    switch (iPal) {
    case XO_SRCPALETTE:
        values = PaletteValues(*x->source, false);
        break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE:
        values = PaletteValues(*x->destination, false);
        break;
    case XO_SRCBITFIELDS:
        values = PaletteValues(*x->source, true);
        break;
    case XO_DESTBITFIELDS:
        values = PaletteValues(*x->destination, true);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null buffer asks for the full count, whatever cPal is. With a buffer, at most cPal values
    // are copied: 256 entries and a cPal of 16 copy and return 16.
    if (pPal == nullptr) {
        return static_cast<ULONG>(values.size());
    }
    const ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(values.size()));
    for (ULONG i = 0; i < n; ++i) {
        pPal[i] = values[i];
    }
    return n;
}

// The answer is null in either case; the lookup only serves to set the last error for an unknown
// object.
HANDLE APIENTRY XLATEOBJ_hGetColorTransform(XLATEOBJ* pxlo) {
    (void)Find(pxlo);
    return nullptr; // no colour management in the engine
}

} // extern "C"
