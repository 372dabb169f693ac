// The font catalogue and realised fonts: Windows face names mapped to installed families through
// fontconfig, files read with FreeType, metrics computed by Windows' rules from the TrueType tables.
// Glyphs are hinted with the classic TrueType interpreter and rendered in black and white, so that
// pixels and advances are the same from run to run. A realised font keeps what it answered (glyph indices,
// glyphs, outlines, tables) in bounded caches of its own, so that FreeType works once per glyph and size;
// what is only measured (advances, black boxes) is answered without keeping or unpacking a bitmap.
#include <winplat/codepage.hpp>
#include <winplat/fonts.hpp>
#include <winplat/machine.hpp>
#include <winplat/text.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_SFNT_NAMES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <sys/stat.h>

namespace winplat::fonts {
namespace {

// FreeType faces are used under one lock.
std::recursive_mutex& FontLock() {
    // Allocated once and left undestroyed, so the lock can still be taken while other static
    // objects are torn down at exit. It is recursive because Linked() holds it while calling
    // Realize(), which takes it again on the same thread.
    static auto* m = new std::recursive_mutex();
    return *m;
}

// One library serves the whole process and is set up on first use. A failed start is remembered as
// null, so code that opens a face tests Library() first.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        // Version 35 carries out a font's hints in both directions, where the newer version 40
        // ignores most horizontal ones. Changing it would alter stem positions and advances, and
        // with them the widths of lines of text.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(l, "truetype", "interpreter-version", &version);
        return l;
    }();
    return lib;
}

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";
constexpr const char* kGothic = "IPAGothic";
constexpr const char* kPGothic = "IPAPGothic";
constexpr const char* kMincho = "IPAMincho";
constexpr const char* kPMincho = "IPAPMincho";

// Builds the fixed part of the catalogue. Order matters because FindFace takes the first entry
// whose name matches. The listed flag separates names shown in an enumeration from aliases that
// only answer when asked for by name.
std::vector<FaceInfo> BuildFaces() {
    std::vector<FaceInfo> f;
    // A listed Japanese face gets a second entry under the same name with "@" in front and the
    // vertical flag set. Aliases added with listed false get no such twin.
    auto add = [&](std::u16string name, const char* family, BYTE charset, BYTE pitch, bool listed) {
        f.push_back(FaceInfo{name, family, charset, pitch, false, listed});
        if (charset == SHIFTJIS_CHARSET && listed)
            f.push_back(FaceInfo{u"@" + name, family, charset, pitch, true, true});
    };
    add(u"Arial", kSans, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, true);
    add(u"Courier New", kMono, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, true);
    add(u"Times New Roman", kSerif, ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, true);
    add(u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", kGothic, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN,
        true); // ＭＳ ゴシック
    add(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", kPGothic, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS,
        true); // ＭＳ Ｐゴシック
    add(u"MS UI Gothic", kPGothic, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, true);
    add(u"\xFF2D\xFF33 \x660E\x671D", kMincho, SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, true); // ＭＳ 明朝
    add(u"\xFF2D\xFF33 \xFF30\x660E\x671D", kPMincho, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN,
        true); // ＭＳ Ｐ明朝
    // Substitute names: not enumerated, answered by the faces above.
    for (const char16_t* n : {u"Helvetica", u"Microsoft Sans Serif", u"MS Sans Serif", u"Tahoma", u"Segoe UI",
                              u"Verdana", u"Calibri"})
        add(n, kSans, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false);
    for (const char16_t* n : {u"Times", u"CG Times", u"Century", u"Georgia"})
        add(n, kSerif, ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, false);
    for (const char16_t* n :
         {u"Courier", u"Courier PS", u"Letter Gothic", u"Lucida Console", u"Consolas", u"Terminal"})
        add(n, kMono, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, false);
    // The English names of the Japanese faces lead to the same families as the full-width names
    // above. They stay unlisted, so an enumeration shows each of these faces under one name.
    add(u"MS Gothic", kGothic, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, false);
    add(u"MS PGothic", kPGothic, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, false);
    add(u"MS Mincho", kMincho, SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, false);
    add(u"MS PMincho", kPMincho, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN, false);
    for (const char16_t* n : {u"Meiryo", u"Meiryo UI", u"\x30E1\x30A4\x30EA\x30AA", u"Yu Gothic",
                              u"Yu Gothic UI", u"\x6E38\x30B4\x30B7\x30C3\x30AF", u"System"})
        add(n, kPGothic, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, false);
    return f;
}

// Faces added by AddFontResourceEx (stable addresses: realised fonts keep pointers to them).
std::deque<FaceInfo>& PrivateFaces() {
    // A deque keeps references to its elements valid when more are pushed at the end, and entries
    // are blanked rather than erased on removal. Both are needed, since FtFont holds a reference
    // to its FaceInfo and Realize() uses the entry's address as part of its key.
    static auto* faces = new std::deque<FaceInfo>();
    return *faces;
}

// Private faces are searched before the catalogue, so an added font named "Arial" hides the
// built-in entry of that name. The pointer stays valid after the lock is released because neither
// container drops its entries.
const FaceInfo* FindFace(std::u16string_view name) {
    {
        std::lock_guard lock(FontLock());
        // A removed entry has an empty file and an empty name. Without the test on the file, a
        // request with an empty face name would match it.
        for (const FaceInfo& f : PrivateFaces())
            if (!f.file.empty() && EqualsNoCase(f.name, name))
                return &f;
    }
    for (const FaceInfo& f : Faces())
        if (EqualsNoCase(f.name, name))
            return &f;
    return nullptr;
}

// The result of one fontconfig lookup: the path of the file, and the index of the face inside it,
// which matters for collections that hold several faces.
struct FileChoice {
    std::string file;
    int index = 0;
    bool realBold = false;
    bool realItalic = false;
};

// The file of a family in a style, through fontconfig; only an exact family match counts.
std::optional<FileChoice> FindFile(const std::string& family, bool bold, bool italic) {
    // Keyed by family and style, for example "Liberation Sans|bi" for bold italic. Misses are kept
    // as well, so a family installed while the process runs is not found once a lookup for that
    // style has failed. The map has no lock of its own; callers reach it through Realize(), which
    // holds FontLock().
    static auto* cache = new std::map<std::string, std::optional<FileChoice>>();
    std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "");
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second;
    std::optional<FileChoice> result;
    // A configuration of our own over the system's font folders: no substitution rules of the host,
    // so a family is found only where it is installed and the choice is the same on every machine.
    static FcConfig* config = [] {
        FcConfig* c = FcConfigCreate();
        static const char kConfig[] = "<?xml version=\"1.0\"?><fontconfig>"
                                      "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
                                      "<cachedir>/var/cache/fontconfig</cachedir>"
                                      "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
        // If the configuration cannot be loaded or its font list not built, config stays null for
        // the life of the process and each new lookup gives an empty result.
        if (c && (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kConfig), FcFalse) ||
                  !FcConfigBuildFonts(c))) {
            FcConfigDestroy(c);
            c = nullptr;
        }
        return c;
    }();
    if (config) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitution steps before a match. With no rules in this
        // configuration the first adds nothing to the family, and the second fills in the defaults
        // that the pattern leaves open.
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* match = FcFontMatch(config, pat, &res);
        if (match) {
            // FcFontMatch returns the nearest font it has, even of another family, so the name
            // must be checked. A font may carry several family names, such as one per language,
            // hence the loop over all of them.
            bool familyOk = false;
            FcChar8* fam = nullptr;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
                if (EqualsNoCaseUtf8(reinterpret_cast<const char*>(fam), family))
                    familyOk = true;
            FcChar8* file = nullptr;
            int index = 0, weight = 0, slant = 0;
            if (familyOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
                FcPatternGetInteger(match, FC_SLANT, 0, &slant);
                // The path is copied into a std::string here because the text that fontconfig
                // returned belongs to match and is freed with it just below.
                result = FileChoice{reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_BOLD,
                                    slant != FC_SLANT_ROMAN};
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    (*cache)[key] = result;
    return result;
}

// The bytes of a font file, read once and shared by every size of it. A file replaced or changed since it
// was read (another size, another modification time or inode) is read again.
std::shared_ptr<const std::vector<BYTE>> FileBytes(const std::string& path) {
    struct Entry {
        std::shared_ptr<const std::vector<BYTE>> bytes;
        struct stat st {};
    };
    static auto* files = new std::map<std::string, Entry>();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return nullptr;
    // Size, inode, device and modification time to the nanosecond must all agree. A file
    // overwritten in place changes its time, and one renamed over the old path changes its inode,
    // so both are noticed.
    auto same = [&](const struct stat& a) {
        return a.st_size == st.st_size && a.st_ino == st.st_ino && a.st_dev == st.st_dev &&
               a.st_mtim.tv_sec == st.st_mtim.tv_sec && a.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    };
    auto it = files->find(path);
    if (it != files->end() && same(it->second.st))
        return it->second.bytes;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // Read in one piece: a character at a time, a font file of megabytes took most of a text drawing's time.
    std::vector<BYTE> read(static_cast<size_t>(st.st_size));
    if (!read.empty() &&
        !in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size())))
        return nullptr;
    auto bytes = std::make_shared<const std::vector<BYTE>>(std::move(read));
    // Files no realised font holds any more are let go, so that the table stays as small as what is in use.
    for (auto e = files->begin(); e != files->end();)
        e = e->second.bytes.use_count() == 1 ? files->erase(e) : std::next(e);
    (*files)[path] = Entry{bytes, st};
    return bytes;
}

// Rounds to the nearest integer with halves going up, also below zero: 2.5 gives 3 and -2.5 gives
// -2. std::round would take -2.5 to -3.
int64_t Round(double v) {
    return static_cast<int64_t>(std::floor(v + 0.5));
}

class FtFont : public RealizedFont {
public:
    FtFont(const FaceInfo& face, const LOGFONTW& lf) : face_(face), lf_(lf) {}
    ~FtFont() override {
        // The face reads straight from the bytes in file_. Closing it in the destructor body comes
        // before the members are destroyed, so the bytes are still there.
        if (ft_)
            FT_Done_Face(ft_);
    }

    // Chooses the file, opens the face, works out the em in pixels, builds the transform and then
    // computes the metrics. On failure it returns false and the object is to be dropped; the
    // destructor closes a face that was already opened.
    bool Open() {
        bool bold = lf_.lfWeight >= FW_SEMIBOLD;
        bool italic = lf_.lfItalic != 0;
        // A private face names its own file and face index, so fontconfig is asked only for
        // catalogue entries.
        auto choice = face_.file.empty() ? FindFile(face_.family, bold, italic)
                                         : std::optional<FileChoice>(FileChoice{face_.file, face_.faceIndex});
        if (!choice)
            return false;
        file_ = FileBytes(choice->file);
        faceIndex_ = choice->index;
        // FT_New_Memory_Face does not copy the data, which is why file_ must live as long as ft_.
        if (!file_ || file_->empty() || !Library() ||
            FT_New_Memory_Face(Library(), file_->data(), static_cast<FT_Long>(file_->size()), choice->index,
                               &ft_) != 0)
            return false;
        // The face's own style decides (fontconfig reports synthetic styles as matched).
        simBold_ = bold && !(ft_->style_flags & FT_STYLE_FLAG_BOLD);
        simItalic_ = italic && !(ft_->style_flags & FT_STYLE_FLAG_ITALIC);
        os2_ = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_OS2));
        hhea_ = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_HHEA));
        head_ = static_cast<TT_Header*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_HEAD));
        post_ = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft_, FT_SFNT_POST));
        // Metrics cannot be computed without these three tables, so such a file is refused. The
        // post table may be missing; FillOutlineMetrics has fallback values for it.
        if (!os2_ || !hhea_ || !head_ || os2_->version == 0xFFFF)
            return false;
        upem_ = head_->Units_Per_EM;
        winAscent_ = os2_->usWinAscent;
        winDescent_ = os2_->usWinDescent;
        // Some fonts leave the Windows ascent and descent at zero. The hhea values stand in, with
        // the descender negated because hhea counts it as negative below the baseline. This also
        // keeps the sum from being a zero divisor below.
        if (winAscent_ + winDescent_ == 0) {
            winAscent_ = hhea_->Ascender;
            winDescent_ = -hhea_->Descender;
        }
        // The em in pixels: a negative height is the em, a positive one the cell (ascent + descent).
        LONG h = lf_.lfHeight == 0 ? 16 : lf_.lfHeight;
        double em = h < 0 ? -h : double(h) * upem_ / (winAscent_ + winDescent_);
        emY_ = em;
        emX_ = em;
        // A requested width is the average character width, so only the horizontal em is changed
        // to reach it. Width 8 with an average of 1190 units and 2048 per em gives 8 * 2048 /
        // 1190, about 13.77 pixels.
        if (lf_.lfWidth > 0 && os2_->xAvgCharWidth > 0)
            emX_ = double(lf_.lfWidth) * upem_ / os2_->xAvgCharWidth;
        // At 72 dpi a point is a pixel, so the em in pixels times 64 is the 26.6 size FreeType
        // wants. Fractions of a pixel in the em are kept to 1/64.
        FT_Set_Char_Size(ft_, static_cast<FT_F26Dot6>(Round(emX_ * 64)),
                         static_cast<FT_F26Dot6>(Round(emY_ * 64)), 72, 72);
        // Rotation by the escapement (tenths of a degree, counter-clockwise) and the italic shear.
        double angle = lf_.lfEscapement / 10.0 * M_PI / 180.0;
        double c = std::cos(angle), s = std::sin(angle), shear = simItalic_ ? 0.2 : 0.0;
        // [c -s; s c] × [1 shear; 0 1]
        xx_ = Round(c * 65536);
        xy_ = Round((c * shear - s) * 65536);
        yx_ = Round(s * 65536);
        yy_ = Round((s * shear + c) * 65536);
        // Full turns count as unrotated. For 3600 the rounded terms above also come out as the
        // exact identity, so Load() still hints the glyphs.
        rotated_ = lf_.lfEscapement % 3600 != 0;
        ComputeMetrics(h);
        return true;
    }

    const FaceInfo& Face() const override { return face_; }
    const TEXTMETRICW& Metrics() const override { return tm_; }

    UINT GlyphIndex(char32_t c) const override {
        std::lock_guard lock(FontLock());
        return GlyphIndexLocked(c);
    }

    void GlyphIndexes(const char32_t* codes, size_t count, UINT* out) const override {
        std::lock_guard lock(FontLock());
        for (size_t i = 0; i < count; ++i)
            out[i] = GlyphIndexLocked(codes[i]);
    }

    UINT GlyphIndexLocked(char32_t c) const {
        if (c < kDirectIndices) {
            if (indices_.empty())
                indices_.assign(kDirectIndices, kUnknownIndex);
            UINT& known = indices_[c];
            if (known == kUnknownIndex)
                known = FT_Get_Char_Index(ft_, c);
            return known;
        }
        auto it = farIndices_.find(c);
        if (it != farIndices_.end())
            return it->second;
        if (farIndices_.size() >= kCacheLimit)
            farIndices_.clear();
        UINT index = FT_Get_Char_Index(ft_, c);
        farIndices_.emplace(c, index);
        return index;
    }

    // Loads a glyph into the face's single slot with the transform and the imitated bold applied.
    // The next Load() overwrites the slot, so callers must hold FontLock() and copy out what they
    // need first. Returns false if the glyph cannot be loaded or is not an outline.
    bool Load(UINT index, const int64_t* extra) const {
        FT_Matrix m{xx_, xy_, yx_, yy_};
        if (extra) {
            FT_Matrix e{extra[0], extra[1], extra[2], extra[3]};
            // The product e * m lands in m, so the font's own rotation and shear apply first and
            // the caller's matrix afterwards.
            FT_Matrix_Multiply(&e, &m);
        }
        FT_Vector zero{0, 0};
        bool identity = m.xx == 0x10000 && m.yy == 0x10000 && m.xy == 0 && m.yx == 0;
        FT_Set_Transform(ft_, identity ? nullptr : &m, &zero);
        // Hinting fits outlines to an upright pixel grid, so it is used only when the transform is
        // exactly the identity. Rotated, sheared or otherwise transformed glyphs are loaded from
        // the unhinted outline. Embedded bitmaps are refused in both cases, as the code needs
        // outlines.
        FT_Int32 flags = FT_LOAD_NO_BITMAP | (identity ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
        bool ok = FT_Load_Glyph(ft_, index, flags) == 0 && ft_->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
        // FreeType has already applied the transform to the outline and the advance in the slot,
        // so it can be cleared here without changing the result.
        FT_Set_Transform(ft_, nullptr, nullptr);
        // 64 units are one pixel, so the outline grows by a pixel in x and not at all in y. This
        // does not change the slot's advance; Advance() adds the matching pixel.
        if (ok && simBold_)
            FT_Outline_EmboldenXY(&ft_->glyph->outline, 64, 0);
        return ok;
    }

    // Reads the slot left by Load(), turning 26.6 units into whole pixels and flipping y from up
    // to down. An advance of 593 units gives (593 + 32) >> 6 = 9. Turned by 90 degrees the same
    // glyph gives advanceX 0, advanceY -9 and advance 9.
    void Advance(GlyphImage& out) const {
        FT_GlyphSlot g = ft_->glyph;
        out.advanceX = static_cast<int>((g->advance.x + 32) >> 6);
        out.advanceY = -static_cast<int>((g->advance.y + 32) >> 6);
        // Measured along the baseline, a turned font advances as far as the unturned one.
        out.advance =
            rotated_ ? static_cast<int>(Round(std::hypot(double(g->advance.x), double(g->advance.y)) / 64))
                     : out.advanceX;
        // The extra pixel of imitated bold runs along the baseline. Unrotated it adds 1 to
        // advanceX; at 90 degrees it takes 1 from advanceY, going from -9 to -10, while advance
        // grows by 1 at any angle.
        if (simBold_) {
            double angle = lf_.lfEscapement / 10.0 * M_PI / 180.0;
            out.advanceX += static_cast<int>(Round(std::cos(angle)));
            out.advanceY -= static_cast<int>(Round(std::sin(angle)));
            out.advance += 1;
        }
    }

    // Hands out a copy of the cached image, so a later clearing of the cache does not affect the
    // caller. Failed glyphs are cached too, with ok false, and FreeType is not asked for them
    // again.
    bool Glyph(UINT index, GlyphImage& out, const int64_t* matrix) const override {
        std::lock_guard lock(FontLock());
        const GlyphKey key = KeyOf(index, matrix);
        auto it = glyphs_.find(key);
        if (it == glyphs_.end()) {
            CachedGlyph made;
            made.ok = MakeGlyph(index, made.image, matrix);
            // The size of the record itself is counted beside its bits, so that blank glyphs also
            // weigh something. A single glyph larger than the limit is still kept, after the cache
            // has been emptied for it.
            const size_t bytes = made.image.bits.size() + sizeof made;
            if (glyphs_.size() >= kCacheLimit || glyphBytes_ + bytes > kGlyphBytesLimit) {
                glyphs_.clear();
                glyphBytes_ = 0;
            }
            glyphBytes_ += bytes;
            it = glyphs_.emplace(key, std::move(made)).first;
        }
        out = it->second.image;
        return it->second.ok;
    }

    // Answers from a rendered glyph if there is one, then from metrics_, and computes only what is
    // missing. With box false, the size and offset may come back as zero although the glyph has
    // ink; callers that need them must pass box true.
    bool GlyphMetrics(UINT index, GlyphImage& out, bool box, const int64_t* matrix) const override {
        std::lock_guard lock(FontLock());
        const GlyphKey key = KeyOf(index, matrix);
        out = GlyphImage{};
        // A glyph already rendered answers as it is.
        if (auto g = glyphs_.find(key); g != glyphs_.end()) {
            CopyMetrics(g->second.image, out);
            return g->second.ok;
        }
        auto it = metrics_.find(key);
        // An entry made for its advances alone is computed again when the box is first wanted, and
        // replaces the old one in place. Failures and blank glyphs count as boxed, so they are not
        // repeated.
        if (it == metrics_.end() || (box && !it->second.boxed)) {
            CachedMetrics made;
            made.ok = MakeMetrics(index, made.image, box, matrix, made.boxed);
            if (it == metrics_.end()) {
                if (metrics_.size() >= kCacheLimit)
                    metrics_.clear();
                it = metrics_.emplace(key, made).first;
            } else {
                it->second = made;
            }
        }
        CopyMetrics(it->second.image, out);
        return it->second.ok;
    }

    // Gives the contours in 26.6 units with y pointing up, as FreeType has them. If the glyph
    // failed, out is emptied and metrics is left as the caller had it.
    bool Outline(UINT index, const int64_t matrix[4], std::vector<Contour>& out,
                 GlyphImage* metrics) const override {
        std::lock_guard lock(FontLock());
        const GlyphKey key = KeyOf(index, matrix);
        auto it = outlines_.find(key);
        if (it == outlines_.end()) {
            if (outlines_.size() >= kCacheLimit)
                outlines_.clear();
            CachedOutline made;
            made.ok = MakeOutline(index, matrix, made.contours, made.metrics);
            it = outlines_.emplace(key, std::move(made)).first;
        }
        out = it->second.contours;
        if (metrics && it->second.ok)
            *metrics = it->second.metrics;
        return it->second.ok;
    }

    // Follows the calling pattern of GetFontData: without a buffer or with size 0 it returns the
    // bytes available from offset, otherwise it copies and returns the count. Tag 0 means the
    // whole file, and a missing table gives GDI_ERROR.
    DWORD FontData(DWORD tag, DWORD offset, void* buffer, DWORD size) const override {
        std::lock_guard lock(FontLock());
        const BYTE* data = nullptr;
        size_t length = 0;
        if (tag == 0) {
            data = file_->data();
            length = file_->size();
        } else {
            auto it = tables_.find(tag);
            if (it == tables_.end()) {
                if (tables_.size() >= kCacheLimit)
                    tables_.clear();
                CachedTable made;
                made.ok = LoadTable(tag, made.bytes);
                it = tables_.emplace(tag, std::move(made)).first;
            }
            if (!it->second.ok)
                return GDI_ERROR;
            data = it->second.bytes.data();
            length = it->second.bytes.size();
        }
        // An offset equal to the length is allowed and yields 0 bytes. For a table of 100 bytes,
        // offset 90 with size 20 copies 10 bytes, while offset 101 is an error. The test also
        // keeps the subtraction below from wrapping.
        if (offset > length)
            return GDI_ERROR;
        DWORD avail = static_cast<DWORD>(length - offset);
        if (!buffer || size == 0)
            return avail;
        DWORD n = std::min(avail, size);
        std::memcpy(buffer, data + offset, n);
        return n;
    }

private:
    // At most this many glyphs, glyph metrics, outlines, far character indices or tables are kept per
    // realised font; a full cache starts again empty.
    static constexpr size_t kCacheLimit = 4096;
    // The glyphs' bitmaps kept per realised font, in bytes at most (large sizes keep fewer glyphs).
    static constexpr size_t kGlyphBytesLimit = 16u << 20;
    // Characters below this have their glyph index in a table of their own.
    static constexpr char32_t kDirectIndices = 0x800;
    // Marks a place not yet looked up; it must differ from 0, which means the font has no glyph
    // for the character.
    static constexpr UINT kUnknownIndex = ~0u;

    // A glyph asked for: its index, and the extra matrix (none, or its four 16.16 terms).
    using GlyphKey = std::tuple<UINT, bool, int64_t, int64_t, int64_t, int64_t>;
    // The flag tells a request without a matrix from one with a matrix of zeros. An explicit
    // identity matrix gets its own key, at the cost of caching the same picture twice.
    static GlyphKey KeyOf(UINT index, const int64_t* m) {
        return m ? GlyphKey{index, true, m[0], m[1], m[2], m[3]} : GlyphKey{index, false, 0, 0, 0, 0};
    }
    struct CachedGlyph {
        bool ok = false;
        GlyphImage image;
    };
    // The metrics of a glyph not rendered: its advances, and its black box once asked for.
    struct CachedMetrics {
        bool ok = false;
        bool boxed = false;
        GlyphImage image; // without bits
    };
    // Copies the fields other than the bits, so asking for the metrics of a rendered glyph does
    // not duplicate its bitmap. A metric field added to GlyphImage must be added here as well.
    static void CopyMetrics(const GlyphImage& from, GlyphImage& to) {
        to.left = from.left;
        to.top = from.top;
        to.width = from.width;
        to.height = from.height;
        to.advanceX = from.advanceX;
        to.advanceY = from.advanceY;
        to.advance = from.advance;
    }
    struct CachedOutline {
        bool ok = false;
        std::vector<Contour> contours;
        GlyphImage metrics;
    };
    struct CachedTable {
        bool ok = false;
        std::vector<BYTE> bytes;
    };

    bool LoadTable(DWORD tag, std::vector<BYTE>& table) const {
        // Windows keeps the first letter of a tag in the lowest byte, FreeType in the highest, so
        // the bytes are reversed. The tag "head" arrives as 0x64616568 and becomes 0x68656164.
        FT_ULong ftTag =
            ((tag & 0xFF) << 24) | (((tag >> 8) & 0xFF) << 16) | (((tag >> 16) & 0xFF) << 8) | (tag >> 24);
        FT_ULong length = 0;
        // Called with length 0 and no buffer, FreeType reports only the size of the table. A table
        // of zero length counts as found, and the second call is skipped for it.
        if (FT_Load_Sfnt_Table(ft_, ftTag, 0, nullptr, &length) != 0)
            return false;
        table.resize(length);
        return !length || FT_Load_Sfnt_Table(ft_, ftTag, 0, table.data(), &length) == 0;
    }

    // The glyph's metrics and its box, with the box's pixels (one byte each) from the rendered bitmap.
    bool MakeGlyph(UINT index, GlyphImage& out, const int64_t* matrix) const {
        bool boxed = true;
        if (!MakeMetrics(index, out, true, matrix, boxed))
            return false;
        if (out.width == 0 || out.height == 0)
            return true; // an empty glyph: nothing was rendered
        const FT_Bitmap& b = ft_->glyph->bitmap;
        out.bits.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
            for (int x = 0; x < out.width; ++x)
                out.bits[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
                    (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        return true;
    }

    // What MakeGlyph computes, without keeping the bitmap: the glyph is loaded as for drawing (so its
    // advances are the drawn ones) and rendered only when the box is asked for, in FreeType's own one-bit
    // buffer, whose size and offset are the box.
    bool MakeMetrics(UINT index, GlyphImage& out, bool box, const int64_t* matrix, bool& boxed) const {
        out = GlyphImage{};
        // Set before loading, so a glyph that fails or has no points is treated as fully measured.
        // It goes back to false only when there is ink whose box was not asked for.
        boxed = true;
        if (!Load(index, matrix))
            return false;
        Advance(out);
        FT_GlyphSlot g = ft_->glyph;
        if (g->outline.n_points == 0)
            return true;
        if (!box) {
            boxed = false;
            return true;
        }
        if (FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0)
            return false;
        out.left = g->bitmap_left;
        out.top = g->bitmap_top;
        out.width = static_cast<int>(g->bitmap.width);
        out.height = static_cast<int>(g->bitmap.rows);
        return true;
    }

    bool MakeOutline(UINT index, const int64_t matrix[4], std::vector<Contour>& out, GlyphImage& m) const {
        out.clear();
        if (!Load(index, matrix))
            return false;
        FT_Outline& o = ft_->glyph->outline;
        int start = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            Contour contour;
            // FreeType stores the index of the last point of each contour, so a contour runs from
            // just after the previous end up to and including its own.
            for (int i = start; i <= o.contours[c]; ++i) {
                contour.points.push_back(
                    {static_cast<int64_t>(o.points[i].x), static_cast<int64_t>(o.points[i].y)});
                contour.onCurve.push_back(FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON);
            }
            start = o.contours[c] + 1;
            out.push_back(std::move(contour));
        }
        m = GlyphImage{};
        Advance(m);
        FT_BBox box;
        FT_Outline_Get_CBox(&o, &box);
        if (o.n_points) {
            // The box is widened to whole pixels, the low sides rounded down and the high sides
            // up. With xMin -10 and xMax 650, l is -1 and r is 11, so the width is 12. It is taken
            // from the control points, so it can be larger than the curve itself.
            int64_t l = box.xMin >> 6, r = (box.xMax + 63) >> 6, t = (box.yMax + 63) >> 6, b = box.yMin >> 6;
            m.left = static_cast<int>(l);
            m.top = static_cast<int>(t);
            m.width = static_cast<int>(r - l);
            m.height = static_cast<int>(t - b);
        }
        return true;
    }

public:
    // Scales the design units of the tables to pixels: vertical values by emY_, horizontal ones by
    // emX_, which differ when a width was asked for. The names come back as separate strings;
    // otmSize and the name offsets in the structure are not written here.
    bool FillOutlineMetrics(OUTLINETEXTMETRICW& otm, std::u16string& family, std::u16string& faceName,
                            std::u16string& style, std::u16string& full) const override {
        double sy = emY_ / upem_, sx = emX_ / upem_;
        otm.otmTextMetrics = tm_;
        otm.otmFiller = 0;
        std::memcpy(&otm.otmPanoseNumber, os2_->panose, 10);
        otm.otmfsSelection = os2_->fsSelection;
        otm.otmfsType = os2_->fsType;
        otm.otmsCharSlopeRise = hhea_->caret_Slope_Rise;
        otm.otmsCharSlopeRun = hhea_->caret_Slope_Run;
        // The post table holds the angle in degrees as 16.16 fixed point, while Windows wants
        // tenths of a degree. A stored -12.0 becomes -120.
        otm.otmItalicAngle = post_ ? static_cast<int>(Round(post_->italicAngle / 65536.0 * 10)) : 0;
        otm.otmEMSquare = upem_;
        otm.otmAscent = static_cast<int>(Round(os2_->sTypoAscender * sy));
        otm.otmDescent = static_cast<int>(Round(os2_->sTypoDescender * sy));
        otm.otmLineGap = static_cast<UINT>(std::max(0L, Round(os2_->sTypoLineGap * sy)));
        // Cap height and x-height exist in the OS/2 table from version 2 on; older tables give 0.
        otm.otmsCapEmHeight = os2_->version >= 2 ? static_cast<UINT>(Round(os2_->sCapHeight * sy)) : 0;
        otm.otmsXHeight = os2_->version >= 2 ? static_cast<UINT>(Round(os2_->sxHeight * sy)) : 0;
        otm.otmrcFontBox =
            RECT{static_cast<LONG>(Round(head_->xMin * sx)), static_cast<LONG>(Round(head_->yMax * sy)),
                 static_cast<LONG>(Round(head_->xMax * sx)), static_cast<LONG>(Round(head_->yMin * sy))};
        otm.otmMacAscent = static_cast<int>(Round(hhea_->Ascender * sy));
        otm.otmMacDescent = static_cast<int>(Round(hhea_->Descender * sy));
        otm.otmMacLineGap = static_cast<UINT>(std::max(0L, Round(hhea_->Line_Gap * sy)));
        otm.otmusMinimumPPEM = head_->Lowest_Rec_PPEM;
        otm.otmptSubscriptSize = POINT{static_cast<LONG>(Round(os2_->ySubscriptXSize * sx)),
                                       static_cast<LONG>(Round(os2_->ySubscriptYSize * sy))};
        otm.otmptSubscriptOffset = POINT{static_cast<LONG>(Round(os2_->ySubscriptXOffset * sx)),
                                         static_cast<LONG>(Round(os2_->ySubscriptYOffset * sy))};
        otm.otmptSuperscriptSize = POINT{static_cast<LONG>(Round(os2_->ySuperscriptXSize * sx)),
                                         static_cast<LONG>(Round(os2_->ySuperscriptYSize * sy))};
        otm.otmptSuperscriptOffset = POINT{static_cast<LONG>(Round(os2_->ySuperscriptXOffset * sx)),
                                           static_cast<LONG>(Round(os2_->ySuperscriptYOffset * sy))};
        otm.otmsStrikeoutSize = static_cast<UINT>(Round(os2_->yStrikeoutSize * sy));
        otm.otmsStrikeoutPosition = static_cast<int>(Round(os2_->yStrikeoutPosition * sy));
        otm.otmsUnderscoreSize = post_ ? static_cast<int>(Round(post_->underlineThickness * sy)) : 1;
        otm.otmsUnderscorePosition = post_ ? static_cast<int>(Round(post_->underlinePosition * sy)) : -1;
        bool bold = lf_.lfWeight >= FW_SEMIBOLD, italic = lf_.lfItalic != 0;
        family = face_.name;
        style = bold && italic ? u"Bold Italic" : bold ? u"Bold" : italic ? u"Italic" : u"Regular";
        full = style == u"Regular" ? family : family + u" " + style;
        faceName = full;
        return true;
    }

    bool SimulatedBold() const override { return simBold_; }

    // Passes on the shared pointer to the file's bytes, so a receiver that keeps the Details also
    // keeps the bytes alive. The two em sizes are unrounded.
    Details Realization() const override {
        return Details{emX_, emY_, simBold_, simItalic_, file_, faceIndex_};
    }

    // The Japanese font that supplies characters this one lacks, realised on first request.
    // Japanese faces have no link of their own, which ends the chain after one step. The result is
    // held in linked_, so it lives as long as this font.
    std::shared_ptr<RealizedFont> Linked() const override {
        if (face_.charset == SHIFTJIS_CHARSET)
            return nullptr;
        std::lock_guard lock(FontLock());
        if (!linkedTried_) {
            // Set before the attempt, so a failure is remembered and not repeated for each missing
            // character.
            linkedTried_ = true;
            LOGFONTW lf = lf_;
            const char16_t* name = u"MS UI Gothic";
            std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
            for (int i = 0; name[i]; ++i)
                lf.lfFaceName[i] = name[i];
            lf.lfCharSet = SHIFTJIS_CHARSET;
            // The linked face has the em of this one.
            lf.lfHeight = -static_cast<LONG>(Round(emY_));
            lf.lfWidth = 0;
            linked_ = Realize(lf);
        }
        return linked_;
    }

private:
    // Needs the em sizes, the table pointers and simBold_, so Open() calls it last. h is the
    // requested height with 0 already replaced by the default.
    void ComputeMetrics(LONG h) {
        double sy = emY_ / upem_, sx = emX_ / upem_;
        TEXTMETRICW& tm = tm_;
        if (h > 0) {
            // For a cell height the ascent is rounded and the descent takes the rest, so that the
            // two add up to exactly h. With ascent 1854, descent 434 and h 16, the ascent is 12.97
            // rounded to 13 and the descent is 3. Rounding both separately could miss h by a
            // pixel.
            tm.tmAscent = static_cast<LONG>(Round(double(winAscent_) * h / (winAscent_ + winDescent_)));
            tm.tmDescent = h - tm.tmAscent;
        } else {
            tm.tmAscent = static_cast<LONG>(Round(winAscent_ * sy));
            tm.tmDescent = static_cast<LONG>(Round(winDescent_ * sy));
        }
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        // What the cell has beyond the em: a cell of 16 with an em of 14.32 leaves 2. It can be
        // negative for a font whose cell is smaller than its em.
        tm.tmInternalLeading = tm.tmHeight - static_cast<LONG>(Round(emY_));
        // The hhea line gap counts only as far as the Windows cell has not already used it up.
        // With a gap of 67 and equal cell heights in both tables, 67 units remain, which at an em
        // of 14.32 pixels round to 0. Negative results are cut to 0.
        double lineGap =
            hhea_->Line_Gap - ((winAscent_ + winDescent_) - (hhea_->Ascender - hhea_->Descender));
        tm.tmExternalLeading = std::max(0L, Round(lineGap * sy));
        tm.tmAveCharWidth = static_cast<LONG>(Round(os2_->xAvgCharWidth * sx)) + (simBold_ ? 1 : 0);
        tm.tmMaxCharWidth = static_cast<LONG>(Round(hhea_->advance_Width_Max * sx)) + (simBold_ ? 1 : 0);
        // From semibold up, an imitated bold reports 700 and a real one its own class, but at
        // least 600. Other weights are reported as requested, so 300 stays 300, except that 0 and
        // 400 give the class of the file.
        tm.tmWeight = lf_.lfWeight >= FW_SEMIBOLD
                          ? (simBold_ ? FW_BOLD : std::max<LONG>(os2_->usWeightClass, FW_SEMIBOLD))
                          : (lf_.lfWeight ? lf_.lfWeight : os2_->usWeightClass);
        if (lf_.lfWeight == 0 || lf_.lfWeight == FW_NORMAL)
            tm.tmWeight = os2_->usWeightClass;
        tm.tmOverhang = 0;
        tm.tmDigitizedAspectX = 96;
        tm.tmDigitizedAspectY = 96;
        // The larger of the font's first character and 0x1E: 0x20 stays 0x20, while 0 becomes
        // 0x1E.
        tm.tmFirstChar = static_cast<WCHAR>(
            std::max<int>(os2_->usFirstCharIndex, 0x1E) == 0x1E ? 0x1E : os2_->usFirstCharIndex);
        tm.tmLastChar = static_cast<WCHAR>(os2_->usLastCharIndex);
        // Default and break characters exist in the OS/2 table from version 2 on. Older tables, or
        // a default of 0, fall back to 0x1F, and the break character of older tables is the space.
        tm.tmDefaultChar =
            static_cast<WCHAR>(os2_->version >= 2 && os2_->usDefaultChar ? os2_->usDefaultChar : 0x1F);
        tm.tmBreakChar = static_cast<WCHAR>(os2_->version >= 2 ? os2_->usBreakChar : 0x20);
        tm.tmItalic = lf_.lfItalic ? 255 : 0;
        tm.tmUnderlined = lf_.lfUnderline ? 255 : 0;
        tm.tmStruckOut = lf_.lfStrikeOut ? 255 : 0;
        bool fixed = FT_IS_FIXED_WIDTH(ft_) || (face_.pitchAndFamily & 3) == FIXED_PITCH;
        // TMPF_FIXED_PITCH set means a variable pitch, as Windows defines it.
        tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                                (face_.pitchAndFamily & 0xF0));
        tm.tmCharSet = face_.charset;
    }

    // A reference to the catalogue entry itself, so entries must keep their address for as long as
    // the font exists.
    const FaceInfo& face_;
    LOGFONTW lf_;
    std::shared_ptr<const std::vector<BYTE>> file_;
    int faceIndex_ = 0;
    FT_Face ft_ = nullptr;
    // These four pointers lead into ft_ and are not freed separately; they are valid until
    // FT_Done_Face.
    TT_OS2* os2_ = nullptr;
    TT_HoriHeader* hhea_ = nullptr;
    TT_Header* head_ = nullptr;
    TT_Postscript* post_ = nullptr;
    UINT upem_ = 2048;
    int64_t winAscent_ = 0, winDescent_ = 0;
    double emX_ = 0, emY_ = 0;
    bool simBold_ = false, simItalic_ = false, rotated_ = false;
    FT_Fixed xx_ = 0x10000, xy_ = 0, yx_ = 0, yy_ = 0x10000;
    TEXTMETRICW tm_{};
    mutable std::vector<UINT> indices_;
    mutable std::unordered_map<char32_t, UINT> farIndices_;
    mutable std::map<GlyphKey, CachedGlyph> glyphs_;
    mutable size_t glyphBytes_ = 0;
    mutable std::map<GlyphKey, CachedMetrics> metrics_;
    mutable std::map<GlyphKey, CachedOutline> outlines_;
    mutable std::map<DWORD, CachedTable> tables_;
    mutable bool linkedTried_ = false;
    mutable std::shared_ptr<RealizedFont> linked_;
};

} // namespace

const std::vector<FaceInfo>& Faces() {
    // Built once and not changed afterwards, so pointers to its elements remain valid for the life
    // of the process.
    static auto* faces = new std::vector<FaceInfo>(BuildFaces());
    return *faces;
}

// Maps a request to a face in steps: the dialog font names, an exact name, then a substitute by
// character set, pitch and family. The last resort is Arial, which is in the catalogue, so the
// result is not null. lfFaceName must end in a null, since its length is found by searching for
// one.
const FaceInfo* ResolveFace(const LOGFONTW& lf) {
    std::u16string_view name(lf.lfFaceName, std::char_traits<char16_t>::length(lf.lfFaceName));
    // "MS Shell Dlg" is the dialog font of the system's language: "MS UI Gothic" on a Japanese system,
    // "Microsoft Sans Serif" elsewhere.
    bool japanese = CurrentIdentity().acp == 932;
    if (EqualsNoCase(name, u"MS Shell Dlg") || EqualsNoCase(name, u"MS Shell Dlg 2"))
        return FindFace(japanese ? u"MS UI Gothic" : u"Microsoft Sans Serif");
    if (const FaceInfo* f = FindFace(name))
        return f;
    // A Japanese character set outweighs the family, so an unknown name still gets a face with
    // Japanese glyphs: the fixed-pitch Gothic if fixed pitch was asked for, otherwise the
    // proportional one.
    if (lf.lfCharSet == SHIFTJIS_CHARSET)
        return FindFace((lf.lfPitchAndFamily & 3) == FIXED_PITCH
                            ? u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"
                            : u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN)
        return FindFace(u"Courier New");
    if (family == FF_ROMAN)
        return FindFace(u"Times New Roman");
    // Reached only when neither fixed pitch nor a modern or roman family was requested, so those
    // wishes win over the Japanese default.
    if (name.empty() && japanese && lf.lfCharSet == DEFAULT_CHARSET)
        return FindFace(u"MS UI Gothic");
    return FindFace(u"Arial");
}

// Equal requests share one font object, and with it the caches of glyphs and metrics. Returns null
// if the face could not be opened, and that answer is cached as well.
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf) {
    const FaceInfo* face = ResolveFace(lf);
    std::lock_guard lock(FontLock());
    // What a realised font reads of the LOGFONT besides its face; the flags only as set or clear. The face
    // is the entry itself: a font added under the name of another face is another realisation.
    using Key = std::tuple<const FaceInfo*, LONG, LONG, LONG, LONG, bool, bool, bool>;
    static auto* cache = new std::map<Key, std::shared_ptr<RealizedFont>>();
    // At most this many realisations are kept; when full, those no one holds any more are let go.
    constexpr size_t kLimit = 256;
    Key key{face,        lf.lfHeight,      lf.lfWidth,          lf.lfEscapement,
            lf.lfWeight, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0};
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second;
    // A use count of 1 means that only this map holds the font. Failed entries go as well. Fonts
    // held elsewhere stay, including one that another font keeps as its linked font.
    if (cache->size() >= kLimit)
        for (auto e = cache->begin(); e != cache->end();)
            e = !e->second || e->second.use_count() == 1 ? cache->erase(e) : std::next(e);
    auto font = std::make_shared<FtFont>(*face, lf);
    std::shared_ptr<RealizedFont> result = font->Open() ? font : nullptr;
    (*cache)[key] = result;
    return result;
}

namespace {

// The Windows family name of a face: name ID 1 of platform 3 in the system's language, else US English,
// else the first; empty when the face has none.
std::u16string WindowsFamilyName(FT_Face face) {
    std::u16string best;
    int rank = 0;
    const LANGID lang = static_cast<LANGID>(CurrentIdentity().lcid & 0xFFFF);
    for (FT_UInt i = 0, n = FT_Get_Sfnt_Name_Count(face); i < n; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.platform_id != 3 || name.name_id != 1 ||
            (name.encoding_id != 0 && name.encoding_id != 1 && name.encoding_id != 10))
            continue;
        // Ranks a name 3 for the system's language, 2 for US English and 1 for others. Only a
        // higher rank replaces the current best, so the first name wins among equals.
        int r = name.language_id == lang ? 3 : name.language_id == 0x0409 ? 2 : 1;
        if (r <= rank)
            continue;
        std::u16string s;
        // The name is stored as UTF-16 with the high byte first, so the bytes FF 2D make U+FF2D.
        // An odd byte at the end is ignored.
        for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
            s.push_back(static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]));
        best = s;
        rank = r;
    }
    return best;
}

} // namespace

// Registers each usable face of a file and returns their number, 0 if the file cannot be read or
// opened. The vertical twin of a Japanese face is not counted. Faces that have no OS/2 table or no
// Windows family name are skipped.
int AddPrivateFonts(const std::string& hostPath, bool enumerated) {
    std::lock_guard lock(FontLock());
    auto bytes = FileBytes(hostPath);
    if (!bytes || bytes->empty() || !Library())
        return 0;
    FT_Face probe = nullptr;
    // Face index -1 asks FreeType only how many faces the file holds; the probe is closed again
    // before the real faces are opened.
    if (FT_New_Memory_Face(Library(), bytes->data(), static_cast<FT_Long>(bytes->size()), -1, &probe) != 0)
        return 0;
    const FT_Long count = probe->num_faces;
    FT_Done_Face(probe);
    int added = 0;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(Library(), bytes->data(), static_cast<FT_Long>(bytes->size()), i, &face) != 0)
            continue;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        std::u16string name = WindowsFamilyName(face);
        if (os2 != nullptr && !name.empty() && FT_IS_SFNT(face)) {
            // Picks one character set from the code page bits of the OS/2 table. Japanese is
            // tested first, so a font that covers it along with others is treated as Japanese, and
            // thereby also gets its "@" entry.
            BYTE charset = (os2->ulCodePageRange1 & 0x20000)       ? SHIFTJIS_CHARSET
                           : (os2->ulCodePageRange1 & 0x80000000u) ? SYMBOL_CHARSET
                                                                   : ANSI_CHARSET;
            const bool fixed = post != nullptr && post->isFixedPitch != 0;
            // The family stays empty because the file is known directly. Open() sees the filled
            // file field and goes to that path and face index without asking fontconfig.
            FaceInfo f{
                name,     "",
                charset,  static_cast<BYTE>(fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS),
                false,    enumerated,
                hostPath, static_cast<int>(i)};
            PrivateFaces().push_back(f);
            if (charset == SHIFTJIS_CHARSET) {
                f.name = u"@" + name;
                f.vertical = true;
                PrivateFaces().push_back(f);
            }
            ++added;
        }
        FT_Done_Face(face);
    }
    return added;
}

// Returns copies, so the caller can walk the list without the lock and is not affected by a later
// removal.
std::vector<FaceInfo> EnumerablePrivateFaces() {
    std::lock_guard lock(FontLock());
    std::vector<FaceInfo> out;
    for (const FaceInfo& f : PrivateFaces())
        if (!f.file.empty() && f.enumerated)
            out.push_back(f);
    return out;
}

// Blanks each entry of the file, including the "@" twins and entries from repeated additions.
// Fonts already realised keep drawing from the bytes they hold. Adding the file again makes new
// entries at new addresses, so Realize() does not confuse them with the old ones. Returns false if
// nothing matched.
bool RemovePrivateFonts(const std::string& hostPath) {
    std::lock_guard lock(FontLock());
    bool removed = false;
    // Entries stay in place (realised fonts may point at them); they only stop answering.
    for (FaceInfo& f : PrivateFaces())
        if (f.file == hostPath) {
            f.file.clear();
            f.name.clear();
            removed = true;
        }
    return removed;
}

// Copies the LOGFONT selected into the DC with its height and width converted from logical to
// device units. If no font is selected it returns false and leaves out alone.
bool DeviceLogFont(const gdi::Dc& dc, LOGFONTW& out) {
    if (!dc.s.fontObj)
        return false;
    LOGFONTW lf = dc.s.fontObj->lf;
    // The sign is kept because it tells an em from a cell height. The size is held at 1 or more,
    // since a small height scaled down to 0 would be read as the default of 16 pixels.
    if (lf.lfHeight) {
        int h = gdi::ToDeviceDy(dc, std::abs(lf.lfHeight));
        lf.lfHeight = lf.lfHeight < 0 ? -std::max(h, 1) : std::max(h, 1);
    }
    // A width of 0 stays 0 and means natural proportions. Other widths are made positive and at
    // least 1, as Open() takes only positive ones into account.
    if (lf.lfWidth)
        lf.lfWidth = std::max(1, gdi::ToDeviceDx(dc, std::abs(lf.lfWidth)));
    out = lf;
    return true;
}

std::shared_ptr<RealizedFont> FontOfDc(const gdi::Dc& dc) {
    LOGFONTW lf;
    if (!DeviceLogFont(dc, lf))
        return nullptr;
    return Realize(lf);
}

// Picks the font that will draw a character. Only characters from 0x80 up that this font lacks go
// to the linked one; if that lacks them too, the first font and glyph 0, its missing-glyph shape,
// are returned.
GlyphRef ResolveGlyph(const RealizedFont& font, char32_t c) {
    UINT index = font.GlyphIndex(c);
    if (index == 0 && c >= 0x80) {
        if (auto linked = font.Linked()) {
            UINT li = linked->GlyphIndex(c);
            // The plain pointer outlives the local shared pointer because the first font holds the
            // linked one itself. The GlyphRef may therefore be used as long as that first font is
            // kept.
            if (li)
                return GlyphRef{linked.get(), li};
        }
    }
    return GlyphRef{&font, index};
}

} // namespace winplat::fonts
