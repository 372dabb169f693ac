// FreeType's view of a TrueType file, the reference the text tests check the driver's readers and soft fonts
// against: raw tables, the glyph index of a code under the first format-4 character map, glyph bytes at
// their loca place, unscaled horizontal metrics and the components of composite glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fontref {

std::vector<uint8_t> ReadFile(const std::string& path);

class Face {
public:
    Face(const std::vector<uint8_t>& file, int index);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool Ok() const { return face_ != nullptr; }
    // A table as FT_Load_Sfnt_Table hands it out; empty when the face has none.
    std::vector<uint8_t> Table(const std::string& tag) const;
    // The platform and encoding of the first format-4 character map, which is made current; false without.
    bool UseFirstFormat4(int* platform, int* encoding) const;
    // The Unicode map, a UCS-4 one when the face has it, is made current; false without.
    bool UseUnicode() const;
    uint32_t CharIndex(uint32_t code) const;
    // Every (code, glyph) of the current character map.
    std::vector<std::pair<uint32_t, uint32_t>> MappedCodes() const;
    uint32_t GlyphCount() const;
    // The glyph's bytes in "glyf" at its "loca" place.
    std::vector<uint8_t> GlyphBytes(uint32_t glyph) const;
    // Unscaled advance (FT_Get_Advance) and the left side bearing of "hmtx".
    uint16_t Advance(uint32_t glyph) const;
    int16_t LeftSideBearing(uint32_t glyph) const;
    // Glyph indices of a composite's components (FT_Get_SubGlyph_Info), empty for a simple glyph.
    std::vector<uint32_t> Components(uint32_t glyph) const;
    // The Windows family name (name ID 1, platform 3) in this language, else US English.
    std::u16string FamilyName(uint16_t language) const;

private:
    std::vector<uint8_t> file_; // FreeType reads the face from this copy
    void* face_ = nullptr;
};

} // namespace fontref
