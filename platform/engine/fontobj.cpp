// Engine font objects: TrueType fonts realised for a device (FONTOBJ), with their IFIMETRICS, their
// notional-to-device transform, the font file, glyph bits and glyph outlines (FONTOBJ_* services).
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "registry.hpp"
#include "text_objects.hpp"
#include <winplat/heldmemory.hpp>
#include <winplat/text.hpp>

namespace winplat::engine {
namespace {

struct GlyphEntry {
    GLYPHDATA data{};
    std::unique_ptr<ULONG[]> bits;   // the GLYPHBITS block (FO_GLYPHBITS)
    PATHOBJ* path = nullptr;         // the outline (FO_PATHOBJ), owned
    LONG advanceX = 0, advanceY = 0; // as rendered, device pixels (y downwards); the layout's own copy
};

struct FontObj {
    FONTOBJ pub{};
    std::shared_ptr<fonts::RealizedFont> font;
    LOGFONTW lf{};
    XFORMOBJ* xform = nullptr;
    std::unique_ptr<ULONGLONG[]> ifi; // IFIMETRICS and the names after it
    ULONG glyphCount = 0;
    FONTOBJ* linked = nullptr; // owned
    bool linkedTried = false;
    bool isLinked = false;
    std::mutex mutex;                                        // the glyph caches and the linked object
    std::map<HGLYPH, std::unique_ptr<GlyphEntry>> glyphs[3]; // by mode: FO_HGLYPHS, FO_GLYPHBITS, FO_PATHOBJ
    // The FO_GLYPHBITS entries of the first glyphs by index (owned by `glyphs`): a string's glyphs are found
    // without a search of the map. Made on first use.
    static constexpr HGLYPH kDirectGlyphs = 1024;
    std::vector<GlyphEntry*> bitsByIndex;
    // The glyphs of the first characters as layouts found them (text::KeepCharGlyphs), made on first use.
    std::unique_ptr<text::CharGlyph[]> charGlyphs;

    ~FontObj() {
        ReleaseMemory(ifi.get());
        for (auto& cache : glyphs)
            for (auto& [hg, entry] : cache)
                if (entry->path)
                    DeletePath(entry->path);
        if (xform)
            DeleteXform(xform);
    }
};

// Allocated once and not destroyed at exit, so font objects can still be looked up while other
// static objects are being torn down.
Registry<FONTOBJ, FontObj>& FontObjs() {
    static auto* registry = new Registry<FONTOBJ, FontObj>();
    return *registry;
}

FontObj* Find(const FONTOBJ* pfo) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr)
        SetLastError(ERROR_INVALID_PARAMETER);
    return f;
}

// Equal realisations get equal numbers, starting at 1.
ULONG UniqueNumber(const std::string& key) {
    static std::mutex m;
    static auto* numbers = new std::map<std::string, ULONG>();
    std::lock_guard lock(m);
    // The size is read before the insertion, so the first key gets 1. For a known key, emplace
    // changes nothing and the old number is returned. Numbers outlive their font objects, so
    // recreating the same font yields the same number.
    auto [it, added] = numbers->emplace(key, static_cast<ULONG>(numbers->size() + 1));
    return it->second;
}

// ---- Tables of the font file (big-endian) -----------------------------------------------------------
struct Table {
    std::vector<BYTE> bytes;
    // The readers below return 0 for values outside the table, so a missing or short table shows
    // up as zero fields and not as an error.
    bool Has(size_t offset, size_t size) const { return offset + size <= bytes.size(); }
    USHORT U16(size_t offset) const {
        return Has(offset, 2) ? static_cast<USHORT>((bytes[offset] << 8) | bytes[offset + 1]) : 0;
    }
    // Reinterprets the 16 bits as signed: the bytes FF F4 read as -12.
    SHORT S16(size_t offset) const { return static_cast<SHORT>(U16(offset)); }
    LONG S32(size_t offset) const {
        return static_cast<LONG>((static_cast<ULONG>(U16(offset)) << 16) | U16(offset + 2));
    }
};

// The first character goes into the lowest byte, the order GetFontData uses, so "head" becomes
// 0x64616568. The array size of 5 makes the compiler reject literals that are not four characters
// long.
constexpr DWORD Tag(const char (&t)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(t[0])) | (static_cast<DWORD>(static_cast<BYTE>(t[1])) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(t[2])) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(t[3])) << 24);
}

Table ReadTable(const fonts::RealizedFont& font, DWORD tag) {
    Table t;
    // The first call with a null buffer asks for the size, the second fetches the data. A failed
    // or short read leaves the table empty, which callers see as zeros.
    DWORD size = font.FontData(tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0)
        return t;
    t.bytes.resize(size);
    if (font.FontData(tag, 0, t.bytes.data(), size) != size)
        t.bytes.clear();
    return t;
}

bool FixedPitch(const fonts::RealizedFont& font) {
    return (font.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH) == 0; // the bit set means variable pitch
}

// The IFIMETRICS of a face in design units, followed by its family, style, face and unique names.
std::unique_ptr<ULONGLONG[]> BuildIfiMetrics(const fonts::RealizedFont& font) {
    const Table head = ReadTable(font, Tag("head"));
    const Table hhea = ReadTable(font, Tag("hhea"));
    const Table os2 = ReadTable(font, Tag("OS/2"));
    const Table post = ReadTable(font, Tag("post"));
    // Only the presence of the table matters, so a size query is enough.
    const bool dsig = font.FontData(Tag("DSIG"), 0, nullptr, 0) != GDI_ERROR;
    const TEXTMETRICW& tm = font.Metrics();
    const fonts::FaceInfo& face = font.Face();
    const bool fixed = FixedPitch(font);

    OUTLINETEXTMETRICW otm{};
    std::u16string family, faceName, style, full;
    // Called for the names alone; the metrics it writes to otm are not used here.
    font.FillOutlineMetrics(otm, family, faceName, style, full);

    IFIMETRICS ifi{};
    ifi.jWinCharSet = face.charset;
    // The high four bits keep the family. The pitch is set anew because FIXED_PITCH and the
    // TEXTMETRIC bit have opposite senses.
    ifi.jWinPitchAndFamily =
        static_cast<BYTE>((face.pitchAndFamily & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    // A missing table or a zero weight counts as normal weight.
    ifi.usWinWeight = os2.U16(4) ? os2.U16(4) : FW_NORMAL;
    ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
                 FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | (dsig ? FM_INFO_DSIG : 0);
    // A fixed-pitch Shift-JIS face has half-width and full-width glyphs, so it must not claim one
    // constant width.
    if (fixed)
        ifi.flInfo |= face.charset == SHIFTJIS_CHARSET
                          ? FM_INFO_DBCS_FIXED_PITCH
                          : FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    // The mask drops the selection bits that have no FM_SEL counterpart, such as bit 7.
    ifi.fsSelection = static_cast<USHORT>(os2.U16(62) & (FM_SEL_ITALIC | FM_SEL_UNDERSCORE | FM_SEL_NEGATIVE |
                                                         FM_SEL_OUTLINED | FM_SEL_STRIKEOUT | FM_SEL_BOLD |
                                                         FM_SEL_REGULAR));
    ifi.fsType = static_cast<USHORT>(os2.U16(8) & (FM_TYPE_LICENSED | FM_READONLY_EMBED | FM_EDITABLE_EMBED));
    ifi.fwdUnitsPerEm = static_cast<FWORD>(head.U16(18));
    ifi.fwdLowestPPEm = static_cast<FWORD>(head.U16(46));
    ifi.fwdWinAscender = static_cast<FWORD>(os2.U16(74));
    // The Windows descent counts downwards as a positive number, while the hhea and typographic
    // descenders are normally negative. The signs are copied as the font has them.
    ifi.fwdWinDescender = static_cast<FWORD>(os2.U16(76));
    ifi.fwdMacAscender = hhea.S16(4);
    ifi.fwdMacDescender = hhea.S16(6);
    ifi.fwdMacLineGap = hhea.S16(8);
    ifi.fwdTypoAscender = os2.S16(68);
    ifi.fwdTypoDescender = os2.S16(70);
    ifi.fwdTypoLineGap = os2.S16(72);
    ifi.fwdAveCharWidth = os2.S16(2);
    ifi.fwdMaxCharInc = static_cast<FWORD>(hhea.U16(10));
    // The x-height and cap height fields exist only from version 2 of the OS/2 table on; older
    // fonts report 0.
    const bool v2 = os2.U16(0) >= 2;
    ifi.fwdCapHeight = v2 ? os2.S16(88) : 0;
    ifi.fwdXHeight = v2 ? os2.S16(86) : 0;
    ifi.fwdSubscriptXSize = os2.S16(10);
    ifi.fwdSubscriptYSize = os2.S16(12);
    ifi.fwdSubscriptXOffset = os2.S16(14);
    ifi.fwdSubscriptYOffset = os2.S16(16);
    ifi.fwdSuperscriptXSize = os2.S16(18);
    ifi.fwdSuperscriptYSize = os2.S16(20);
    ifi.fwdSuperscriptXOffset = os2.S16(22);
    ifi.fwdSuperscriptYOffset = os2.S16(24);
    ifi.fwdUnderscoreSize = post.S16(10);
    ifi.fwdUnderscorePosition = post.S16(8);
    ifi.fwdStrikeoutSize = os2.S16(26);
    ifi.fwdStrikeoutPosition = os2.S16(28);
    ifi.wcFirstChar = tm.tmFirstChar;
    ifi.wcLastChar = tm.tmLastChar;
    ifi.wcDefaultChar = tm.tmDefaultChar;
    ifi.wcBreakChar = tm.tmBreakChar;
    // The single-byte fields saturate: a last character of 0xFFFC is reported as 0xFF here and in
    // full in wcLastChar.
    ifi.chFirstChar = static_cast<BYTE>(std::min<WCHAR>(tm.tmFirstChar, 0xFF));
    ifi.chLastChar = static_cast<BYTE>(std::min<WCHAR>(tm.tmLastChar, 0xFF));
    ifi.chDefaultChar = static_cast<BYTE>(std::min<WCHAR>(tm.tmDefaultChar, 0xFF));
    ifi.chBreakChar = static_cast<BYTE>(std::min<WCHAR>(tm.tmBreakChar, 0xFF));
    ifi.ptlBaseline = POINTL{1, 0};
    ifi.ptlAspect = POINTL{1, 1};
    const SHORT rise = hhea.S16(18), run = hhea.S16(20);
    // The caret vector is (run, rise), so an upright font gives (0, 1). That value also replaces
    // the meaningless (0, 0) of a missing table.
    ifi.ptlCaret = rise == 0 && run == 0 ? POINTL{0, 1} : POINTL{run, rise};
    // The table stores degrees in 16.16 and the result is in tenths of a degree: -12 degrees is
    // -786432, which gives -120.
    ifi.lItalicAngle = static_cast<LONG>(std::lround(post.S32(4) / 65536.0 * 10));
    // The order is xMin, yMax, xMax, yMin. With y pointing up, top is greater than bottom, and
    // FONTOBJ_vGetInfo subtracts them in that sense.
    ifi.rclFontBox = RECTL{head.S16(36), head.S16(42), head.S16(40), head.S16(38)};
    for (int i = 0; i < 4; ++i)
        ifi.achVendId[i] = os2.Has(58, 4) ? os2.bytes[58 + static_cast<size_t>(i)] : ' ';
    ifi.ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;
    if (os2.Has(32, 10))
        std::memcpy(&ifi.panose, &os2.bytes[32], 10);

    // The names: the Windows family name the application asked for, the style, the full name.
    const std::u16string* names[4] = {&family, &style, &full, &full};
    size_t size = sizeof(IFIMETRICS);
    PTRDIFF offsets[4];
    for (int i = 0; i < 4; ++i) {
        offsets[i] = static_cast<PTRDIFF>(size);
        // The extra character is the terminator.
        size += (names[i]->size() + 1) * sizeof(WCHAR);
    }
    // Rounds up to a multiple of 8, for example 213 to 216, so that dividing by 8 for the
    // allocation loses nothing.
    size = (size + 7) & ~static_cast<size_t>(7);
    ifi.cjThis = static_cast<ULONG>(size);
    ifi.cjIfiExtra = 0;
    ifi.dpwszFamilyName = offsets[0];
    ifi.dpwszStyleName = offsets[1];
    ifi.dpwszFaceName = offsets[2];
    ifi.dpwszUniqueName = offsets[3];

    auto block = std::make_unique<ULONGLONG[]>(size / 8); // zeroed
    BYTE* base = reinterpret_cast<BYTE*>(block.get());
    std::memcpy(base, &ifi, sizeof ifi);
    // Copies the characters only; the terminators are the zeros already in the block.
    for (int i = 0; i < 4; ++i)
        std::memcpy(base + offsets[i], names[i]->data(), names[i]->size() * sizeof(WCHAR));
    return block;
}

ULONG GlyphCountOf(const fonts::RealizedFont& font) {
    const Table maxp = ReadTable(font, Tag("maxp"));
    // Without the table the count is 0, and every glyph index is then refused by the range checks
    // of the callers.
    return maxp.U16(4);
}

FONTOBJ* Make(std::shared_ptr<fonts::RealizedFont> font, const LOGFONTW& lf, int dpiX, int dpiY,
              bool linked) {
    auto f = std::make_unique<FontObj>();
    const fonts::RealizedFont::Details d = font->Realization();
    const fonts::FaceInfo& face = font->Face();
    f->font = font;
    f->lf = lf;
    f->isLinked = linked;
    f->glyphCount = GlyphCountOf(*font);
    f->ifi = BuildIfiMetrics(*font);
    const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.get());
    HoldMemory(f->ifi.get(), ifi->cjThis); // the driver probes it before reading
    const double upem = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 2048;

    // Font units (y downwards) to device pixels, rotated by the escapement.
    double c = std::cos(lf.lfEscapement / 10.0 * M_PI / 180.0),
           s = std::sin(lf.lfEscapement / 10.0 * M_PI / 180.0);
    if (lf.lfEscapement % 900 == 0) { // exact on the axes
        const int quadrant = ((lf.lfEscapement / 900) % 4 + 4) % 4;
        c = quadrant == 0 ? 1 : quadrant == 2 ? -1 : 0;
        s = quadrant == 1 ? 1 : quadrant == 3 ? -1 : 0;
    }
    const double sx = d.emX / upem, sy = d.emY / upem;
    XFORM x{};
    x.eM11 = static_cast<FLOAT>(sx * c);
    x.eM12 = static_cast<FLOAT>(-sx * s);
    x.eM21 = static_cast<FLOAT>(sy * s);
    x.eM22 = static_cast<FLOAT>(sy * c);
    f->xform = CreateXform(x);

    const std::string key = Utf16ToUtf8(face.name) + "|" + std::to_string(lf.lfHeight) + "|" +
                            std::to_string(lf.lfWidth) + "|" + std::to_string(lf.lfEscapement) + "|" +
                            std::to_string(lf.lfWeight) + "|" + std::to_string(lf.lfItalic != 0) + "|" +
                            std::to_string(dpiX) + "x" + std::to_string(dpiY) + (linked ? "|linked" : "");
    FONTOBJ& pub = f->pub;
    pub.iUniq = UniqueNumber(key);
    pub.iFace = static_cast<ULONG>(d.faceIndex + 1);
    pub.cxMax = static_cast<ULONG>(std::max<LONG>(font->Metrics().tmMaxCharWidth, 0));
    pub.flFontType = FO_TYPE_TRUETYPE | (d.simBold ? FO_SIM_BOLD : 0) | (d.simItalic ? FO_SIM_ITALIC : 0) |
                     (face.charset == SHIFTJIS_CHARSET ? FO_DBCS_FONT : 0) |
                     (face.vertical ? FO_VERT_FACE : 0);
    pub.iTTUniq = pub.iUniq;
    pub.iFile = reinterpret_cast<ULONG_PTR>(d.file ? d.file->data() : nullptr);
    pub.sizLogResPpi = SIZE{dpiX, dpiY};
    pub.ulStyleSize = static_cast<ULONG>(std::lround(d.emY * 72.0 / dpiY));
    pub.pvConsumer = nullptr;
    pub.pvProducer = nullptr;
    return FontObjs().Add(std::move(f));
}

// Rounds 26.6 to 28.4.
FIX To28_4(double v26_6) {
    // Goes from 64ths to 16ths of a pixel, with halves rounded away from zero: 70 becomes 17.5 and
    // then 18, and -70 becomes -18.
    return static_cast<FIX>(std::lround(v26_6 / 4.0));
}

// The outline of a glyph as closed figures: lines and cubic Béziers (the quadratic splines raised), in
// 28.4 device units relative to the glyph origin, y downwards.
bool BuildOutline(const fonts::RealizedFont& font, HGLYPH hg, PATHOBJ* path) {
    // Walks each contour once around from an on-curve point, collecting off-curve points until the
    // next on-curve point ends the spline. On failure the path may already hold some figures, so
    // the caller has to discard it.
    std::vector<fonts::Contour> contours;
    if (!font.Outline(hg, nullptr, contours, nullptr))
        return false;
    for (const fonts::Contour& contour : contours) {
        std::vector<std::array<double, 2>> pts;
        std::vector<bool> on = contour.onCurve;
        // The font's y axis points up and the path's points down, hence the negation.
        for (const auto& p : contour.points)
            pts.push_back({static_cast<double>(p[0]), -static_cast<double>(p[1])});
        size_t n = pts.size();
        // A single point encloses nothing and is left out.
        if (n < 2)
            continue;
        size_t s = 0;
        while (s < n && !on[s])
            ++s;
        // Two neighbouring off-curve points imply an on-curve point halfway between them, so
        // inserting that midpoint gives a start without changing the shape.
        if (s == n) { // off-curve points only: start between the first two
            pts.insert(pts.begin(), {(pts[0][0] + pts[1][0]) / 2, (pts[0][1] + pts[1][1]) / 2});
            on.insert(on.begin(), true);
            n = pts.size();
            s = 0;
        }
        auto fix = [](const std::array<double, 2>& p) { return POINTFIX{To28_4(p[0]), To28_4(p[1])}; };
        if (!PATHOBJ_bMoveTo(path, fix(pts[s])))
            return false;
        std::array<double, 2> cur = pts[s];
        std::vector<std::array<double, 2>> offs;
        // Draws the collected off-curve points as a chain of quadratic curves, each ending at the
        // midpoint to the next control point and the last at end.
        auto splines = [&](const std::array<double, 2>& end) {
            for (size_t k = 0; k < offs.size(); ++k) {
                const auto& q = offs[k];
                std::array<double, 2> to =
                    k + 1 < offs.size()
                        ? std::array<double, 2>{(q[0] + offs[k + 1][0]) / 2, (q[1] + offs[k + 1][1]) / 2}
                        : end;
                // The cubic controls lie two thirds of the way from each end to the quadratic
                // control. From (0,0) over (30,60) to (60,0) they are (20,40) and (40,40).
                POINTFIX bez[3] = {fix({cur[0] + 2 * (q[0] - cur[0]) / 3, cur[1] + 2 * (q[1] - cur[1]) / 3}),
                                   fix({to[0] + 2 * (q[0] - to[0]) / 3, to[1] + 2 * (q[1] - to[1]) / 3}),
                                   fix(to)};
                if (!PATHOBJ_bPolyBezierTo(path, bez, 3))
                    return false;
                // Continues from the unrounded point, so rounding errors do not build up along the
                // contour.
                cur = to;
            }
            offs.clear();
            return true;
        };
        // Runs up to and including n, so the last step returns to the start point and a spline
        // crossing the end of the point list is still drawn.
        for (size_t k = 1; k <= n; ++k) {
            const size_t i = (s + k) % n;
            if (!on[i]) {
                offs.push_back(pts[i]);
                continue;
            }
            if (!offs.empty()) {
                if (!splines(pts[i]))
                    return false;
            } else if (k < n) {
                // The last step is left out here because closing the figure draws the straight
                // line back to the start.
                POINTFIX p = fix(pts[i]);
                if (!PATHOBJ_bPolyLineTo(path, &p, 1))
                    return false;
                cur = pts[i];
            }
        }
        if (!PATHOBJ_bCloseFigure(path))
            return false;
    }
    return true;
}

// Metrics of a glyph image into a GLYPHDATA (28.4; ink measured up from the baseline).
void FillMetrics(GLYPHDATA& gd, HGLYPH hg, const fonts::GlyphImage& img) {
    gd.hg = hg;
    // The length of the advance vector, so a rotated glyph has the same advance along its
    // baseline: (3, 4) gives 5 pixels, stored as 80.
    const double advance = std::hypot(img.advanceX, img.advanceY);
    gd.fxD = static_cast<FIX>(std::lround(advance * 16));
    gd.fxA = img.left * 16;
    gd.fxAB = (img.left + img.width) * 16;
    gd.fxInkTop = img.top * 16;
    // Negative for ink below the baseline: top 9 and height 12 give -3 pixels, stored as -48. In
    // rclInk, where y points down, the same glyph runs from -9 to 3.
    gd.fxInkBottom = (img.top - img.height) * 16;
    gd.rclInk = RECTL{img.left, -img.top, img.left + img.width, -img.top + img.height};
    // The high part holds whole pixels and the low part the fraction, which is 0 here.
    gd.ptqD.x.HighPart = img.advanceX;
    gd.ptqD.x.LowPart = 0;
    gd.ptqD.y.HighPart = img.advanceY;
    gd.ptqD.y.LowPart = 0;
}

// The glyph entry of a mode, made on first use, with the object's lock held. Null when the glyph cannot be
// had.
GlyphEntry* EntryLocked(FontObj& f, ULONG mode, HGLYPH hg) {
    const bool direct = mode == FO_GLYPHBITS && hg < FontObj::kDirectGlyphs;
    if (direct && !f.bitsByIndex.empty() && f.bitsByIndex[hg] != nullptr)
        return f.bitsByIndex[hg];
    auto& cache = f.glyphs[mode];
    auto it = cache.find(hg);
    if (it != cache.end())
        return it->second.get();
    auto entry = std::make_unique<GlyphEntry>();
    fonts::GlyphImage img;
    if (!f.font->Glyph(hg, img))
        return nullptr;
    FillMetrics(entry->data, hg, img);
    entry->advanceX = img.advanceX;
    entry->advanceY = img.advanceY;
    if (mode == FO_GLYPHBITS) {
        // An empty glyph (a space) is a blank 1 × 1 bitmap at the origin.
        const int w = img.width > 0 && img.height > 0 ? img.width : 1;
        const int h = img.width > 0 && img.height > 0 ? img.height : 1;
        const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
        const size_t paddedRow = (static_cast<size_t>(w) + 31) / 32 * 4; // what DWORD-row readers take
        const size_t size = offsetof(GLYPHBITS, aj) + paddedRow * static_cast<size_t>(h);
        entry->bits = std::make_unique<ULONG[]>((size + 3) / 4); // zeroed
        auto* gb = reinterpret_cast<GLYPHBITS*>(entry->bits.get());
        gb->ptlOrigin = img.width > 0 && img.height > 0 ? POINTL{img.left, -img.top} : POINTL{0, 0};
        gb->sizlBitmap = SIZEL{w, h};
        if (img.width > 0 && img.height > 0) {
            BYTE* aj = reinterpret_cast<BYTE*>(gb) + offsetof(GLYPHBITS, aj);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    if (img.bits[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                                 static_cast<size_t>(x)])
                        aj[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] |=
                            static_cast<BYTE>(0x80 >> (x & 7));
        }
        entry->data.gdf.pgb = gb;
    } else if (mode == FO_PATHOBJ) {
        entry->path = CreatePath();
        if (!entry->path || !BuildOutline(*f.font, hg, entry->path)) {
            if (entry->path)
                DeletePath(entry->path);
            return nullptr;
        }
        entry->data.gdf.ppo = entry->path;
    }
    GlyphEntry* result = entry.get();
    cache.emplace(hg, std::move(entry));
    if (direct) {
        if (f.bitsByIndex.empty())
            f.bitsByIndex.assign(FontObj::kDirectGlyphs, nullptr);
        f.bitsByIndex[hg] = result;
    }
    return result;
}

// The same, taking the lock.
GlyphEntry* Entry(FontObj& f, ULONG mode, HGLYPH hg) {
    std::lock_guard lock(f.mutex);
    return EntryLocked(f, mode, hg);
}

} // namespace

FONTOBJ* CreateFontObj(const LOGFONTW& lf, int dpiX, int dpiY) {
    if (dpiX < 1 || dpiY < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW request = lf;
    // Ends the name even if the caller filled the whole array. This is done on a copy, and the
    // caller's structure stays unchanged.
    request.lfFaceName[LF_FACESIZE - 1] = 0;
    auto font = fonts::Realize(request);
    if (!font) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    // The resolutions do not affect the choice or size of the font; they only enter the public
    // fields and the unique number.
    return Make(font, request, dpiX, dpiY, false);
}

FONTOBJ* LinkedFontObj(FONTOBJ* pfo) {
    FontObj* f = Find(pfo);
    if (f == nullptr)
        return nullptr;
    std::lock_guard lock(f->mutex);
    // Recorded before the attempt, so a font without a link is asked only once. Linked objects
    // have no link of their own, which limits the chain to one step.
    if (!f->linkedTried && !f->isLinked) {
        f->linkedTried = true;
        if (auto linked = f->font->Linked())
            f->linked = Make(linked, f->lf, f->pub.sizLogResPpi.cx, f->pub.sizLogResPpi.cy, true);
    }
    return f->linked;
}

void DeleteFontObj(FONTOBJ* pfo) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr || f->isLinked) { // a linked object goes with its base
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // Read before the base is removed, since f must not be used afterwards.
    FONTOBJ* linked = f->linked;
    FontObjs().Remove(pfo);
    if (linked)
        FontObjs().Remove(linked);
}

namespace text {

// The caller shares ownership, so the realised font can outlive the font object.
std::shared_ptr<fonts::RealizedFont> RealizedOf(const FONTOBJ* pfo) {
    FontObj* f = FontObjs().Find(pfo);
    return f ? f->font : nullptr;
}

// Uses the same cache as FONTOBJ_cGetGlyphs in FO_GLYPHBITS mode, so both return the same
// GLYPHDATA. It returns null for an index out of range or a glyph that cannot be made.
GLYPHDATA* GlyphBits(FONTOBJ* pfo, HGLYPH hg) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr || hg >= f->glyphCount)
        return nullptr;
    GlyphEntry* e = Entry(*f, FO_GLYPHBITS, hg);
    return e ? &e->data : nullptr;
}

bool GlyphDefsOf(FONTOBJ* pfo, const HGLYPH* glyphs, size_t count, GlyphDef* out) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr)
        return false;
    std::lock_guard lock(f->mutex);
    for (size_t i = 0; i < count; ++i) {
        GlyphEntry* e = glyphs[i] < f->glyphCount ? EntryLocked(*f, FO_GLYPHBITS, glyphs[i]) : nullptr;
        out[i] = e ? GlyphDef{&e->data, e->advanceX, e->advanceY} : GlyphDef{};
    }
    return true;
}

bool KeptCharGlyphs(FONTOBJ* pfo, const char32_t* codes, size_t count, CharGlyph* out) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr)
        return false;
    std::lock_guard lock(f->mutex);
    const CharGlyph* kept = f->charGlyphs.get();
    static const CharGlyph unknown{};
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&out[i], kept != nullptr && codes[i] < kKeptChars ? &kept[codes[i]] : &unknown,
                    sizeof(CharGlyph));
    return true;
}

void KeepCharGlyphs(FONTOBJ* pfo, const char32_t* codes, size_t count, const CharGlyph* glyphs) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr)
        return;
    std::lock_guard lock(f->mutex);
    for (size_t i = 0; i < count; ++i) {
        if (codes[i] >= kKeptChars || !glyphs[i].known)
            continue;
        if (!f->charGlyphs)
            f->charGlyphs = std::make_unique<CharGlyph[]>(kKeptChars);
        f->charGlyphs[codes[i]] = glyphs[i];
    }
}

ULONG GlyphCount(const FONTOBJ* pfo) {
    FontObj* f = FontObjs().Find(pfo);
    return f ? f->glyphCount : 0;
}

DWORD CodePageOf(const FONTOBJ* pfo) {
    FontObj* f = FontObjs().Find(pfo);
    if (f == nullptr)
        return 0;
    switch (f->font->Face().charset) {
    case ANSI_CHARSET:
        return 1252;
    case SHIFTJIS_CHARSET:
        return 932;
    case SYMBOL_CHARSET:
        return CP_SYMBOL;
    default:
        // Charsets without a case of their own use the system's ANSI code page; 0 is kept for an
        // unknown object.
        return GetACP();
    }
}

} // namespace text
} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
    FontObj* f = Find(pfo);
    return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.get()) : nullptr;
}

XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    FontObj* f = Find(pfo);
    return f ? f->xform : nullptr;
}

// The file the face was read from (a whole collection for a member of one), read-only, and its size.
PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    // Cleared first, so that every failure below leaves a size of 0.
    if (pcjFile)
        *pcjFile = 0;
    FontObj* f = Find(pfo);
    if (f == nullptr)
        return nullptr;
    const auto file = f->font->Realization().file;
    if (!file || file->empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (pcjFile)
        *pcjFile = static_cast<ULONG>(file->size());
    // The bytes are shared by every realisation of the file and live as long as the process.
    return const_cast<BYTE*>(file->data());
}

// One glyph at a time, as the interface requires: returns 1 and the glyph's GLYPHDATA, with its bits
// (FO_GLYPHBITS) or its outline (FO_PATHOBJ), or metrics alone (FO_HGLYPHS); 0 on failure.
ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    FontObj* f = Find(pfo);
    if (f == nullptr)
        return 0;
    // The mode is checked before Entry uses it as an index.
    if (iMode > FO_PATHOBJ || cGlyph != 1 || phg == nullptr || ppvGlyph == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *ppvGlyph = nullptr;
    const HGLYPH hg = *phg;
    // An index equal to the count is already out of range: a font of 100 glyphs accepts 0 to 99.
    if (hg >= f->glyphCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    GlyphEntry* e = Entry(*f, iMode, hg);
    if (e == nullptr) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    *ppvGlyph = &e->data;
    return 1;
}

// Every glyph index of the face; with a null buffer only their count.
ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    FontObj* f = Find(pfo);
    if (f == nullptr)
        return 0;
    // The buffer must have room for the full count; callers get that number from a first call with
    // null.
    if (phg)
        for (ULONG i = 0; i < f->glyphCount; ++i)
            phg[i] = i;
    return f->glyphCount;
}

VOID APIENTRY FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cjSize, FONTINFO* pfi) {
    FontObj* f = Find(pfo);
    if (f == nullptr || pfi == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    FONTINFO info{};
    info.cjThis = sizeof(FONTINFO);
    info.flCaps = FO_OUTLINE_CAPABLE;
    info.cGlyphsSupported = f->glyphCount;
    // The largest 1-bit glyph block: the font box at this size, rows of whole DWORDs.
    const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.get());
    XFORML m{};
    XFORMOBJ_iGetXform(f->xform, &m);
    // The length of each transformed axis is independent of rotation; the larger one keeps the
    // estimate high enough when the two scales differ.
    const double scale = std::max(std::hypot(m.eM11, m.eM12), std::hypot(m.eM21, m.eM22));
    // Two extra pixels allow for rounding at both edges.
    const double w = (ifi->rclFontBox.right - ifi->rclFontBox.left) * scale + 2;
    const double h = (ifi->rclFontBox.top - ifi->rclFontBox.bottom) * scale + 2;
    const double side = std::ceil(std::max(w, h)) + 1; // rotated glyphs fit a square of the larger side
    // A box of 2048 units at 20 pixels per 2048 units is 22 wide with the margin. If that is the
    // larger side, the square has 23 rows of 4 bytes, so 92 bytes plus the header.
    info.cjMaxGlyph1 =
        static_cast<ULONG>(offsetof(GLYPHBITS, aj) + (static_cast<ULONG>(side) + 31) / 32 * 4 * side);
    // A short buffer receives only the beginning of the structure, and cjThis still states the
    // full size.
    std::memcpy(pfi, &info, std::min<size_t>(cjSize, sizeof info));
}

} // extern "C"
