// Engine string objects: a text run laid out with a font object (glyph handles, device positions and
// the background box), and the STROBJ_* services that enumerate it.
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "registry.hpp"
#include "text_objects.hpp"

namespace winplat::engine {
namespace {

// The address of pub is the registry key, and pub.pgp and pub.pwszOrg point into positions and
// text. Neither container may grow or be reassigned once Make has set those pointers.
struct StrObj {
    STROBJ pub{};
    FONTOBJ* font = nullptr;
    std::u16string text;
    std::vector<GLYPHPOS> positions;
    std::vector<POINTL> advances; // per glyph, device pixels
    FIX charExtra = 0;            // 28.4
    // Index of the first glyph not yet handed out: EnumGlyphs moves it to the end,
    // STROBJ_vEnumStart back to 0.
    size_t enumNext = 0;
};

// Built on first use and never destroyed, so string objects stay reachable even while other
// statics are torn down at exit.
Registry<STROBJ, StrObj>& StrObjs() {
    static auto* registry = new Registry<STROBJ, StrObj>();
    return *registry;
}

// Deleted string objects kept for the next strings (a text job makes and deletes one per string): their
// storage is reused, at most kKeptStrObjs of them.
constexpr size_t kKeptStrObjs = 8;
constexpr size_t kKeptStrObjGlyphs = 1024;
struct KeptStrObjs {
    std::mutex mutex;
    std::vector<std::unique_ptr<StrObj>> objects;
};

KeptStrObjs& Kept() {
    static auto* kept = new KeptStrObjs();
    return *kept;
}

std::unique_ptr<StrObj> NewStrObj() {
    KeptStrObjs& k = Kept();
    {
        std::lock_guard lock(k.mutex);
        if (!k.objects.empty()) {
            std::unique_ptr<StrObj> s = std::move(k.objects.back());
            k.objects.pop_back();
            return s;
        }
    }
    return std::make_unique<StrObj>();
}

void KeepStrObj(std::unique_ptr<StrObj> s) {
    if (!s || s->positions.capacity() > kKeptStrObjGlyphs || s->text.capacity() > 2 * kKeptStrObjGlyphs)
        return;
    s->pub = STROBJ{};
    s->font = nullptr;
    s->text.clear();
    s->positions.clear();
    s->advances.clear();
    s->charExtra = 0;
    s->enumNext = 0;
    KeptStrObjs& k = Kept();
    std::lock_guard lock(k.mutex);
    if (k.objects.size() < kKeptStrObjs)
        k.objects.push_back(std::move(s));
}

// The registry lock covers only the lookup, so the result stays valid only until DeleteStrObj is
// called for the same string.
StrObj* Find(STROBJ* pstro) {
    StrObj* s = StrObjs().Find(pstro);
    if (s == nullptr)
        SetLastError(ERROR_INVALID_PARAMETER);
    return s;
}

// std::lround, with whole values (the common case: advances and pens in whole pixels) taken as they are.
LONG Round(double v) {
    if (v > -1e15 && v < 1e15) {
        const auto whole = static_cast<long long>(v);
        if (static_cast<double>(whole) == v)
            return static_cast<LONG>(whole);
    }
    return static_cast<LONG>(std::lround(v));
}

// One laid-out glyph.
struct Laid {
    FONTOBJ* font = nullptr;
    HGLYPH hg = 0;
    ULONG unit = 0;          // its first UTF-16 unit in the text
    ULONG units = 1;         // 2 for a surrogate pair
    LONG ax = 0, ay = 0;     // advance to the next glyph, device pixels (y downwards)
    POINTL at{0, 0};         // its origin
    GLYPHDATA* gd = nullptr; // its definition of FO_GLYPHBITS (null: it cannot be rendered)
    LONG rx = 0, ry = 0;     // its advance as rendered, with a definition
    bool defined = false;    // gd, rx and ry are set (kept by the font object)
};

struct Laidout {
    std::vector<Laid> glyphs;
    double ux = 1, uy = 0, vx = 0, vy = 1; // along the baseline and down across it
    LONG ascent = 0, height = 0;
    bool defaultPlacement = true;
};

// The working storage of layouts, kept per thread so that a string costs no allocation once the first
// strings have sized it. A layout made while another is in use on the thread takes storage of its own.
struct LayoutStore {
    Laidout laidout;
    std::vector<char32_t> codes;
    std::vector<text::CharGlyph> found;
    std::vector<char32_t> missing;
    std::vector<UINT> indexes;
    std::vector<HGLYPH> wanted;
    std::vector<text::GlyphDef> defs;
    bool busy = false;
};

constexpr size_t kKeptLayoutGlyphs = 4096;

class LayoutScope {
public:
    LayoutScope() {
        thread_local LayoutStore kept;
        if (!kept.busy) {
            store_ = &kept;
        } else {
            own_ = std::make_unique<LayoutStore>();
            store_ = own_.get();
        }
        store_->busy = true;
        store_->laidout.glyphs.clear(); // Layout sets every other field
    }
    ~LayoutScope() {
        // What a very long text took is given back rather than kept for the thread's life.
        if (store_ == own_.get() || store_->laidout.glyphs.capacity() <= kKeptLayoutGlyphs) {
            store_->busy = false;
            return;
        }
        *store_ = LayoutStore{};
    }
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;
    LayoutStore& operator*() const { return *store_; }
    LayoutStore* operator->() const { return store_; }

private:
    LayoutStore* store_ = nullptr;
    std::unique_ptr<LayoutStore> own_;
};

// A glyph's own advance: as rendered with its definition, or from its image where it has none.
void OwnAdvance(const Laid& g, const std::shared_ptr<fonts::RealizedFont>& font,
                const std::shared_ptr<fonts::RealizedFont>& linked, FONTOBJ* base, long long& x,
                long long& y) {
    x = g.rx;
    y = g.ry;
    if (g.gd == nullptr) {
        fonts::GlyphImage img;
        (g.font == base ? font : linked)->Glyph(g.hg, img);
        x = img.advanceX;
        y = img.advanceY;
    }
}

// The advances the caller gave for a glyph's characters, summed: x, and y where pairs are given.
void GivenAdvance(const TextLayout& layout, const Laid& g, long long& dx, long long& dy) {
    dx = dy = 0;
    for (ULONG k = g.unit; k < g.unit + g.units; ++k) {
        if (layout.pdy) {
            dx += layout.dx[2 * k];
            dy += layout.dx[2 * k + 1];
        } else {
            dx += layout.dx[k];
        }
    }
}

// How far the vertical alignment moves the reference point across the baseline.
long long AlignedAcross(UINT textAlign, const TEXTMETRICW& tm) {
    const UINT v = textAlign & (TA_BASELINE | TA_BOTTOM);
    if (v == TA_BOTTOM)
        return -tm.tmDescent;
    return v == TA_BASELINE ? 0 : tm.tmAscent;
}

// The advances and positions of unrotated text in integers; false when the aligned reference point is not
// whole (centred text of an odd width), which the general placement then rounds, advances and all. Equal
// to the general placement wherever it applies: there every value is a whole number below 2^52.
bool StraightPlacement(Laidout& out, const TextLayout& layout, const TEXTMETRICW& tm,
                       const std::shared_ptr<fonts::RealizedFont>& font,
                       const std::shared_ptr<fonts::RealizedFont>& linked, FONTOBJ* base) {
    long long width = 0;
    for (Laid& g : out.glyphs) {
        long long advanceX = 0, advanceY = 0;
        OwnAdvance(g, font, linked, base, advanceX, advanceY);
        long long ax = advanceX + layout.charExtra, ay = advanceY;
        if (layout.dx) {
            long long dx = 0, dy = 0;
            GivenAdvance(layout, g, dx, dy);
            ax = dx;
            ay = layout.pdy ? dy : 0;
        }
        g.ax = static_cast<LONG>(ax);
        g.ay = static_cast<LONG>(ay);
        width += g.ax;
    }
    long long along = 0;
    const UINT h = layout.textAlign & (TA_CENTER | TA_RIGHT);
    if (h == TA_CENTER) {
        if (width % 2 != 0)
            return false;
        along = -width / 2;
    } else if (h == TA_RIGHT) {
        along = -width;
    }
    const long long across = AlignedAcross(layout.textAlign, tm);
    long long gx = layout.origin.x + along, gy = layout.origin.y + across;
    for (Laid& g : out.glyphs) {
        g.at = POINTL{static_cast<LONG>(gx), static_cast<LONG>(gy)};
        gx += g.ax;
        gy += g.ay;
    }
    return true;
}

// Lays the text out as the GDI text functions do: each character's glyph (from the linked face where
// `link` allows and the font lacks it), its advance, and the pen positions from the aligned origin.
bool Layout(FONTOBJ* base, const WCHAR* text, ULONG count, const TextLayout& layout, bool link,
            LayoutStore& store) {
    Laidout& out = store.laidout;
    auto font = text::RealizedOf(base);
    if (!font || (count > 0 && text == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    FONTOBJ* linkedObj = link && !layout.glyphIndexes ? LinkedFontObj(base) : nullptr;
    auto linked = linkedObj ? text::RealizedOf(linkedObj) : nullptr;

    const TEXTMETRICW& tm = font->Metrics();
    XFORML m{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(base), &m);
    const double len = std::hypot(m.eM11, m.eM12);
    out.ux = len > 0 ? m.eM11 / len : 1;
    out.uy = len > 0 ? m.eM12 / len : 0;
    out.vx = -out.uy;
    out.vy = out.ux;
    out.ascent = tm.tmAscent;
    out.height = tm.tmHeight;
    out.defaultPlacement = layout.dx == nullptr && layout.charExtra == 0;

    const ULONG glyphCount = layout.glyphIndexes ? text::GlyphCount(base) : 0;
    out.glyphs.reserve(count);
    std::vector<char32_t>& codes = store.codes;
    codes.clear();
    for (ULONG i = 0; i < count; ++i) {
        Laid& g = out.glyphs.emplace_back();
        g.unit = i;
        g.font = base;
        const char32_t c = layout.glyphIndexes ? text[i] : fonts::CodeAt(text, count, i);
        g.units = i - g.unit + 1;
        if (layout.glyphIndexes)
            g.hg = c < glyphCount ? static_cast<HGLYPH>(c) : 0; // unknown indexes draw glyph 0
        else
            codes.push_back(c);
    }
    std::vector<text::CharGlyph>& found = store.found;
    found.clear();
    if (!layout.glyphIndexes && !codes.empty()) {
        // The characters' glyphs: those the font object kept from earlier layouts, the others in the face,
        // those it lacks from the linked face where it has them.
        found.resize(codes.size());
        text::KeptCharGlyphs(base, codes.data(), codes.size(), found.data());
        std::vector<char32_t>& missing = store.missing;
        missing.clear();
        for (size_t k = 0; k < codes.size(); ++k)
            if (!found[k].known)
                missing.push_back(codes[k]);
        std::vector<UINT>& indexes = store.indexes;
        indexes.assign(missing.size(), 0);
        if (!missing.empty())
            font->GlyphIndexes(missing.data(), missing.size(), indexes.data());
        size_t next = 0;
        for (size_t k = 0; k < codes.size(); ++k) {
            Laid& g = out.glyphs[k];
            if (found[k].known) {
                g.hg = found[k].hg;
                g.gd = found[k].def.data;
                g.rx = found[k].def.advanceX;
                g.ry = found[k].def.advanceY;
                g.defined = true;
                continue;
            }
            g.hg = indexes[next++];
            if (g.hg == 0 && codes[k] >= 0x80 && linked) {
                if (UINT li = linked->GlyphIndex(codes[k])) {
                    g.font = linkedObj;
                    g.hg = li;
                }
            }
        }
    }

    // Each other glyph's definition and advance, those of one font object under one look-up.
    std::vector<HGLYPH>& wanted = store.wanted;
    std::vector<text::GlyphDef>& defs = store.defs;
    for (FONTOBJ* obj : {base, linkedObj}) {
        if (obj == nullptr)
            continue;
        wanted.clear();
        for (const Laid& g : out.glyphs)
            if (g.font == obj && !g.defined)
                wanted.push_back(g.hg);
        if (wanted.empty())
            continue;
        defs.assign(wanted.size(), text::GlyphDef{});
        text::GlyphDefsOf(obj, wanted.data(), wanted.size(), defs.data());
        size_t k = 0;
        for (Laid& g : out.glyphs) {
            if (g.font == obj && !g.defined) {
                const text::GlyphDef& d = defs[k++];
                g.gd = d.data;
                g.rx = d.advanceX;
                g.ry = d.advanceY;
            }
        }
    }
    if (!found.empty()) {
        // The font object keeps what its own face gave, where no linked face could have given another glyph
        // (a glyph of its own, or a character below 0x80).
        bool keep = false;
        for (size_t k = 0; k < codes.size(); ++k) {
            const Laid& g = out.glyphs[k];
            text::CharGlyph& f = found[k];
            f.known = !f.known && g.font == base && g.gd != nullptr && (g.hg != 0 || codes[k] < 0x80) &&
                      codes[k] < text::kKeptChars;
            if (f.known) {
                f.hg = g.hg;
                f.def = text::GlyphDef{g.gd, g.rx, g.ry};
                keep = true;
            }
        }
        if (keep)
            text::KeepCharGlyphs(base, codes.data(), codes.size(), found.data());
    }

    // Unrotated text (along +x) of whole advances from a whole reference point: every position is whole,
    // and is computed in integers, exactly as below.
    const bool straight = out.ux == 1 && out.uy == 0 && count < (1u << 20);
    if (straight && StraightPlacement(out, layout, tm, font, linked, base))
        return true;
    for (Laid& g : out.glyphs) {
        long long advanceX = 0, advanceY = 0;
        OwnAdvance(g, font, linked, base, advanceX, advanceY);
        double ax = advanceX + layout.charExtra * out.ux, ay = advanceY + layout.charExtra * out.uy;
        if (layout.dx) {
            long long givenX = 0, givenY = 0;
            GivenAdvance(layout, g, givenX, givenY);
            const double dx = static_cast<double>(givenX), dy = static_cast<double>(givenY);
            // Given advances run along the baseline (pairs are device x and y as they are).
            ax = layout.pdy ? dx : dx * out.ux;
            ay = layout.pdy ? dy : dx * out.uy;
        }
        g.ax = Round(ax);
        g.ay = Round(ay);
    }

    // The reference point moved by the alignment, as TextOutW does.
    double width = 0;
    for (const Laid& g : out.glyphs)
        width += g.ax * out.ux + g.ay * out.uy;
    double along = 0;
    const UINT h = layout.textAlign & (TA_CENTER | TA_RIGHT);
    if (h == TA_CENTER)
        along = -width / 2.0;
    else if (h == TA_RIGHT)
        along = -width;
    const double across = static_cast<double>(AlignedAcross(layout.textAlign, tm));
    double gx = layout.origin.x + along * out.ux + across * out.vx;
    double gy = layout.origin.y + along * out.uy + across * out.vy;
    for (Laid& g : out.glyphs) {
        g.at = POINTL{Round(gx), Round(gy)};
        gx += g.ax;
        gy += g.ay;
    }
    return true;
}

// The string object of the glyphs [first, last) of a layout.
STROBJ* Make(const Laidout& l, size_t first, size_t last, const WCHAR* text, const TextLayout& layout,
             FONTOBJ* font) {
    std::unique_ptr<StrObj> s = NewStrObj();
    s->font = font;
    const ULONG unitFirst = first < last ? l.glyphs[first].unit : 0;
    const ULONG unitLast = first < last ? l.glyphs[last - 1].unit + l.glyphs[last - 1].units : 0;
    s->text.assign(text ? text + unitFirst : u"", unitLast - unitFirst);
    bool equal = true;
    s->positions.reserve(last - first);
    s->advances.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        const Laid& g = l.glyphs[i];
        GLYPHDATA* gd = g.gd;
        s->positions.push_back(GLYPHPOS{g.hg, gd ? &gd->gdf : nullptr, g.at});
        s->advances.push_back(POINTL{g.ax, g.ay});
        equal = equal && g.ay == 0 && g.ax == l.glyphs[first].ax;
    }
    s->charExtra = layout.charExtra * 16;

    // The text cell over the run: ascent above to descent below the baseline.
    RECTL box{0, 0, 0, 0};
    if (first < last) {
        const POINTL start = l.glyphs[first].at;
        const Laid& end = l.glyphs[last - 1];
        const double width = (end.at.x + end.ax - start.x) * l.ux + (end.at.y + end.ay - start.y) * l.uy;
        const double x0 = start.x - l.ascent * l.vx, y0 = start.y - l.ascent * l.vy;
        const double xs[4] = {x0, x0 + width * l.ux, x0 + width * l.ux + l.height * l.vx,
                              x0 + l.height * l.vx};
        const double ys[4] = {y0, y0 + width * l.uy, y0 + width * l.uy + l.height * l.vy,
                              y0 + l.height * l.vy};
        double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
        for (int k = 1; k < 4; ++k) {
            minX = std::min(minX, xs[k]);
            maxX = std::max(maxX, xs[k]);
            minY = std::min(minY, ys[k]);
            maxY = std::max(maxY, ys[k]);
        }
        box = RECTL{Round(minX), Round(minY), Round(maxX), Round(maxY)};
    }

    STROBJ& pub = s->pub;
    pub.cGlyphs = static_cast<ULONG>(s->positions.size());
    FLONG accel = 0;
    if (l.defaultPlacement)
        accel |= SO_FLAG_DEFAULT_PLACEMENT;
    const bool horizontal = std::abs(l.uy) < 1e-9, vertical = std::abs(l.ux) < 1e-9;
    if (horizontal)
        accel |= SO_HORIZONTAL | (l.ux < 0 ? SO_REVERSED : 0);
    else if (vertical)
        accel |= SO_VERTICAL | (l.uy < 0 ? SO_REVERSED : 0);
    if (layout.glyphIndexes)
        accel |= SO_GLYPHINDEX_TEXTOUT;
    if (layout.dx && layout.pdy)
        accel |= SO_DXDY;
    if (layout.charExtra != 0)
        accel |= SO_CHARACTER_EXTRA;
    pub.flAccel = accel;
    auto realized = text::RealizedOf(font);
    const bool fixed = realized && (realized->Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    pub.ulCharInc = fixed && horizontal && l.defaultPlacement && equal && !s->advances.empty()
                        ? static_cast<ULONG>(std::abs(s->advances[0].x))
                        : 0;
    pub.rclBkGround = box;
    pub.pgp = s->positions.empty() ? nullptr : s->positions.data();
    pub.pwszOrg = s->text.data();
    return StrObjs().Add(std::move(s));
}

} // namespace

STROBJ* CreateStrObj(FONTOBJ* font, const WCHAR* text, ULONG count, const TextLayout& layout) {
    LayoutScope store;
    if (!Layout(font, text, count, layout, false, *store))
        return nullptr;
    const Laidout& l = store->laidout;
    return Make(l, 0, l.glyphs.size(), text, layout, font);
}

std::vector<TextRun> CreateTextRuns(FONTOBJ* font, const WCHAR* text, ULONG count, const TextLayout& layout) {
    std::vector<TextRun> runs;
    LayoutScope store;
    if (!Layout(font, text, count, layout, true, *store))
        return runs;
    const Laidout& l = store->laidout;
    for (size_t first = 0; first < l.glyphs.size();) {
        size_t last = first + 1;
        while (last < l.glyphs.size() && l.glyphs[last].font == l.glyphs[first].font)
            ++last;
        runs.push_back(TextRun{l.glyphs[first].font, Make(l, first, last, text, layout, l.glyphs[first].font),
                               l.glyphs[first].unit});
        first = last;
    }
    return runs;
}

void DeleteStrObj(STROBJ* str) {
    if (str == nullptr)
        return;
    std::unique_ptr<StrObj> gone = StrObjs().Take(str);
    if (!gone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    KeepStrObj(std::move(gone));
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
    if (StrObj* s = Find(pstro))
        s->enumNext = 0;
}

// All glyphs come in one batch: the first call gives them and FALSE (nothing more), later calls none.
static BOOL EnumGlyphs(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    StrObj* s = Find(pstro);
    if (s == nullptr || pc == nullptr || ppgpos == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<BOOL>(DDI_ERROR);
    }
    // With 5 glyphs the first call gives 5 and the next 0 with a null pointer, until
    // STROBJ_vEnumStart rewinds.
    const size_t left = s->positions.size() - s->enumNext;
    *pc = static_cast<ULONG>(left);
    *ppgpos = left ? s->positions.data() + s->enumNext : nullptr;
    s->enumNext = s->positions.size();
    return FALSE;
}

BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    return EnumGlyphs(pstro, pc, ppgpos);
}

// Shares its position with STROBJ_bEnum, so glyphs taken through one are not given again by the
// other.
BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    return EnumGlyphs(pstro, pc, ppgpos);
}

DWORD APIENTRY STROBJ_dwGetCodePage(STROBJ* pstro) {
    StrObj* s = Find(pstro);
    return s ? text::CodePageOf(s->font) : 0;
}

// The advance vectors of glyphs iFirst .. iFirst + c - 1 as 32.32 device values (y downwards).
BOOL APIENTRY STROBJ_bGetAdvanceWidths(STROBJ* pso, ULONG iFirst, ULONG c, POINTQF* pptqD) {
    StrObj* s = Find(pso);
    if (s == nullptr)
        return FALSE;
    // Subtracting avoids the wrap of iFirst + c: with 3 glyphs, iFirst 2 and c 0xFFFFFFFF, only 1
    // remains and the call is refused. The first test must come first, or the subtraction itself
    // would wrap.
    if (iFirst > s->advances.size() || c > s->advances.size() - iFirst || (c > 0 && pptqD == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (ULONG i = 0; i < c; ++i) {
        POINTQF q{};
        // Advances are whole pixels, so the low part, the fraction, stays 0.
        q.x.HighPart = s->advances[iFirst + i].x;
        q.y.HighPart = s->advances[iFirst + i].y;
        pptqD[i] = q;
    }
    return TRUE;
}

FIX APIENTRY STROBJ_fxCharacterExtra(STROBJ* pstro) {
    StrObj* s = Find(pstro);
    return s && (s->pub.flAccel & SO_CHARACTER_EXTRA) ? s->charExtra : 0;
}

// No break extra is laid out (SetTextJustification is not offered).
FIX APIENTRY STROBJ_fxBreakExtra(STROBJ* pstro) {
    // Called only to set the last error for an unknown string.
    Find(pstro);
    return 0;
}

} // extern "C"
