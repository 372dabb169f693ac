// FreeType's view of a TrueType file for the text tests.
#include "font_reference.h"

#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_ADVANCES_H

namespace fontref {
namespace {

// Opens a font image with one FreeType library, made on first use and shared by all faces, and
// reads tables, glyphs, metrics and names from it. The accessors presume an open face, so Ok() is
// checked first. CharIndex and MappedCodes answer for the current character map, so
// UseFirstFormat4 or UseUnicode comes before them; both are const yet change the FreeType face.
// GlyphBytes and LeftSideBearing parse the raw tables themselves through BE.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Needs four characters, the padding space included: "cvt " becomes 0x63767420.
FT_ULong TagOf(const std::string& t) {
    return FT_MAKE_TAG(t[0], t[1], t[2], t[3]);
}

// Big-endian value of n bytes. Bytes beyond the end count as 0, so a short table gives a number
// instead of an outside read: 01 02 is 0x0102, a lone 01 is 0x0100.
uint32_t BE(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = (v << 8) | (at + i < b.size() ? b[at + i] : 0);
    }
    return v;
}

} // namespace

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Face::Face(const std::vector<uint8_t>& file, int index) : file_(file) {
    FT_Face f = nullptr;
    // FreeType keeps using the memory it is given, hence file_ and not the caller's vector. A
    // failed open leaves face_ null.
    if (FT_New_Memory_Face(Library(), file_.data(), static_cast<FT_Long>(file_.size()), index, &f) == 0) {
        face_ = f;
    }
}

Face::~Face() {
    if (face_ != nullptr) {
        // Closed here in the body, while file_ still exists; members are destroyed after it.
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
}

std::vector<uint8_t> Face::Table(const std::string& tag) const {
    FT_ULong len = 0;
    auto* f = static_cast<FT_Face>(face_);
    // With no buffer and a length of 0, FreeType only reports the table's length; the second call
    // fills the bytes.
    if (FT_Load_Sfnt_Table(f, TagOf(tag), 0, nullptr, &len) != 0) {
        return {};
    }
    std::vector<uint8_t> b(len);
    FT_Load_Sfnt_Table(f, TagOf(tag), 0, b.data(), &len);
    return b;
}

bool Face::UseFirstFormat4(int* platform, int* encoding) const {
    auto* f = static_cast<FT_Face>(face_);
    for (int i = 0; i < f->num_charmaps; ++i) {
        // The file's order decides, not the platform. Without a match the two results stay
        // unwritten.
        if (FT_Get_CMap_Format(f->charmaps[i]) == 4) {
            FT_Set_Charmap(f, f->charmaps[i]);
            *platform = f->charmaps[i]->platform_id;
            *encoding = f->charmaps[i]->encoding_id;
            return true;
        }
    }
    return false;
}

bool Face::UseUnicode() const {
    return FT_Select_Charmap(static_cast<FT_Face>(face_), FT_ENCODING_UNICODE) == 0;
}

uint32_t Face::CharIndex(uint32_t code) const {
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), code);
}

std::vector<std::pair<uint32_t, uint32_t>> Face::MappedCodes() const {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    auto* f = static_cast<FT_Face>(face_);
    FT_UInt g = 0;
    // The end shows as glyph 0, not as code 0, which a map may contain.
    for (FT_ULong c = FT_Get_First_Char(f, &g); g != 0; c = FT_Get_Next_Char(f, c, &g)) {
        v.emplace_back(static_cast<uint32_t>(c), g);
    }
    return v;
}

uint32_t Face::GlyphCount() const {
    return static_cast<uint32_t>(static_cast<FT_Face>(face_)->num_glyphs);
}

std::vector<uint8_t> Face::GlyphBytes(uint32_t glyph) const {
    std::vector<uint8_t> head = Table("head"), loca = Table("loca"), glyf = Table("glyf");
    bool longForm = BE(head, 50, 2) != 0;
    // The short form stores half offsets in 2 bytes: for glyph 3, entries 0x10 and 0x1A at bytes 6
    // and 8 mean bytes 32 to 52 of "glyf".
    uint32_t off = longForm ? BE(loca, 4 * glyph, 4) : 2 * BE(loca, 2 * glyph, 2);
    uint32_t next = longForm ? BE(loca, 4 * glyph + 4, 4) : 2 * BE(loca, 2 * glyph + 2, 2);
    // Equal offsets pass and give an empty vector, a glyph without an outline.
    if (next < off || next > glyf.size()) {
        return {};
    }
    return std::vector<uint8_t>(glyf.begin() + off, glyf.begin() + next);
}

uint16_t Face::Advance(uint32_t glyph) const {
    FT_Fixed a = 0;
    // Unscaled advances come in whole font units, not 16.16, so the cast needs no shift.
    FT_Get_Advance(static_cast<FT_Face>(face_), glyph, FT_LOAD_NO_SCALE, &a);
    return static_cast<uint16_t>(a);
}

int16_t Face::LeftSideBearing(uint32_t glyph) const {
    std::vector<uint8_t> hhea = Table("hhea"), hmtx = Table("hmtx");
    uint32_t nLong = BE(hhea, 34, 2);
    // The first nLong records hold advance and bearing, the rest a bearing alone. With nLong 3,
    // glyph 1 reads at 6 and glyph 5 at 12 + 4 = 16.
    size_t at = glyph < nLong ? 4 * glyph + 2 : 4 * nLong + 2 * (glyph - nLong);
    return static_cast<int16_t>(BE(hmtx, at, 2));
}

std::vector<uint32_t> Face::Components(uint32_t glyph) const {
    auto* f = static_cast<FT_Face>(face_);
    std::vector<uint32_t> v;
    // Without FT_LOAD_NO_RECURSE FreeType would merge the components into one outline. Only direct
    // components are listed; a failed load looks like a simple glyph.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0 ||
        f->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) {
        return v;
    }
    for (FT_UInt i = 0; i < f->glyph->num_subglyphs; ++i) {
        FT_Int index = 0, a1 = 0, a2 = 0;
        FT_UInt flags = 0;
        FT_Matrix m{};
        FT_Get_SubGlyph_Info(f->glyph, i, &index, &flags, &a1, &a2, &m);
        v.push_back(static_cast<uint32_t>(index));
    }
    return v;
}

std::u16string Face::FamilyName(uint16_t language) const {
    auto* f = static_cast<FT_Face>(face_);
    std::u16string best;
    int rank = 0;
    for (FT_UInt i = 0, n = FT_Get_Sfnt_Name_Count(f); i < n; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(f, i, &name) != 0 || name.platform_id != 3 || name.name_id != 1) {
            continue;
        }
        // The wanted language beats US English, which beats the others; among equals the first
        // record stays.
        int r = name.language_id == language ? 3 : name.language_id == 0x0409 ? 2 : 1;
        if (r <= rank) {
            continue;
        }
        best.clear();
        // Names are big-endian UTF-16; an odd last byte is dropped.
        for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
            best.push_back(static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]));
        }
        rank = r;
    }
    return best;
}

} // namespace fontref
