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

// The number of glyphs of a font object's face (valid HGLYPHs are below it); 0 for an unknown one.
ULONG GlyphCount(const FONTOBJ* font);

// The code page of a font object's character set (1252 for ANSI, 932 for Shift-JIS, ...).
DWORD CodePageOf(const FONTOBJ* font);

} // namespace winplat::engine::text
