// What the engine's string and text routines need of its font objects.
#pragma once

#include <memory>

#include <winplat/engine.hpp>
#include <winplat/fonts.hpp>

namespace winplat::engine::text {

// The realised font behind a font object of CreateFontObj (or of LinkedFontObj); null for an unknown one.
std::shared_ptr<fonts::RealizedFont> RealizedOf(const FONTOBJ* font);

// The glyph definition of FO_GLYPHBITS for a glyph of a font object (made once, kept with the font
// object); null for an unknown font object or a glyph that cannot be rendered.
GLYPHDATA* GlyphBits(FONTOBJ* font, HGLYPH glyph);

// A glyph's definition of FO_GLYPHBITS with its advance as rendered (device pixels, y downwards); a null
// definition for a glyph that cannot be rendered.
struct GlyphDef {
    GLYPHDATA* data = nullptr;
    LONG advanceX = 0, advanceY = 0;
};

// The definitions of `count` glyphs of one font object under one look-up: out[i] for glyphs[i]. False
// (and `out` untouched) for an unknown font object.
bool GlyphDefsOf(FONTOBJ* font, const HGLYPH* glyphs, size_t count, GlyphDef* out);

// What a layout found for a character of a font object's own face: its glyph and the glyph's definition.
struct CharGlyph {
    GlyphDef def;
    HGLYPH hg = 0;
    ULONG known = 0; // non-zero: hg and def hold what was found
};
// Characters below kKeptChars whose glyph a font object keeps once a layout found it: the face and its
// glyph definitions do not change while the object lives, so what was found holds until it is deleted.
constexpr char32_t kKeptChars = 256;
// out[i] for codes[i]: known (with its glyph) when the object keeps that character's glyph. False (and
// nothing known) for an unknown font object.
bool KeptCharGlyphs(FONTOBJ* font, const char32_t* codes, size_t count, CharGlyph* out);
// Keeps the glyphs of codes[i] below kKeptChars that the face itself has (glyphs[i].known set by the
// caller); other entries are passed over.
void KeepCharGlyphs(FONTOBJ* font, const char32_t* codes, size_t count, const CharGlyph* glyphs);

// The number of glyphs of a font object's face (valid HGLYPHs are below it); 0 for an unknown one.
ULONG GlyphCount(const FONTOBJ* font);

// The code page of a font object's character set (1252 for ANSI, 932 for Shift-JIS, ...).
DWORD CodePageOf(const FONTOBJ* font);

} // namespace winplat::engine::text
