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

// The number of glyphs of a font object's face (valid HGLYPHs are below it); 0 for an unknown one.
ULONG GlyphCount(const FONTOBJ* font);

// The code page of a font object's character set (1252 for ANSI, 932 for Shift-JIS, ...).
DWORD CodePageOf(const FONTOBJ* font);

} // namespace winplat::engine::text
