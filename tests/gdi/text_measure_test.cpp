// Measuring text answers exactly what drawing it lays out: the widths, extents, ABC widths and glyph
// metrics of upright and turned fonts, small and huge, in every style, equal the advances and black boxes
// of the rendered glyphs the drawing path uses.
#include <testkit/fixture.hpp>
#include <windows.h>
#include <winplat/fonts.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks that GDI's measuring calls and the rendered glyphs agree for a grid of faces, sizes,
// angles and styles. Each case becomes a LOGFONTW used twice: first through a DC, to collect
// widths, extents and glyph metrics, then through the font layer, to fetch the glyph images that
// drawing uses. The order matters, as measuring must give its answers before rendering could have
// filled a cache. The images then serve as the reference for every collected number, character by
// character and as a running sum.
struct Case {
    const char16_t* face;
    LONG pixels;
    LONG escapement;
    bool bold, italic;
    const char16_t* text;
};

// What drawing lays out for a character: the glyph the font draws it with (or its linked font's).
winplat::fonts::GlyphImage Drawn(const winplat::fonts::RealizedFont& font, char16_t c, bool& ok) {
    // The glyph may come from a linked font when the requested one lacks the character, so it is
    // fetched through g.font and not through font.
    winplat::fonts::GlyphRef g = winplat::fonts::ResolveGlyph(font, c);
    winplat::fonts::GlyphImage img;
    ok = g.font->Glyph(g.index, img);
    return img;
}

class TextMeasure : public testkit::MachineTest {};

// The grid makes 4 faces * 6 sizes * 4 angles * 4 styles = 384 cases, and the huge glyphs add 5.
// Style bit 0 is bold and bit 1 italic, so 3 is both. The text mixes wide letters, descenders, a
// space without ink and a hiragana letter.
TEST_F(TextMeasure, MeasuresEqualTheRenderedGlyphsOfEveryFaceSizeAngleAndStyle) {
    std::vector<Case> cases;
    const char16_t* faces[] = {u"Arial", u"Times New Roman", u"Courier New",
                               u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"};
    for (const char16_t* face : faces)
        for (LONG pixels : {8L, 13L, 37L, 100L, 451L, 1500L})
            for (LONG escapement : {0L, 450L, 900L, 2700L})
                for (int style = 0; style < 4; ++style)
                    cases.push_back(
                        {face, pixels, escapement, (style & 1) != 0, (style & 2) != 0, u"AWgj1 .\x3042"});
    // Huge sizes: one glyph each, as their bitmaps are large.
    for (LONG escapement : {0L, 900L, 2700L})
        cases.push_back({u"Arial", 10000, escapement, false, false, u"W"});
    for (LONG escapement : {450L, 2700L})
        cases.push_back({u"Times New Roman", 4000, escapement, true, true, u"g"});

    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const Case& k : cases) {
        LOGFONTW lf{};
        lf.lfHeight = -k.pixels;
        lf.lfEscapement = lf.lfOrientation = k.escapement;
        lf.lfWeight = k.bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = k.italic ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::memcpy(lf.lfFaceName, k.face, std::char_traits<char16_t>::length(k.face) * 2);
        const std::u16string text(k.text);
        // The label names the case in failure messages. Characters outside ASCII become question
        // marks, one for each UTF-16 unit.
        std::string what = "face ";
        for (const char16_t* p = k.face; *p; ++p)
            what += *p < 0x80 ? static_cast<char>(*p) : '?';
        what += " size " + std::to_string(k.pixels) + " angle " + std::to_string(k.escapement) +
                (k.bold ? " bold" : "") + (k.italic ? " italic" : "");
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(dc, f);

        // Measured first, so that the measuring path answers before any glyph is rendered.
        std::vector<INT> widths(text.size());
        std::vector<ABC> abcs(text.size());
        std::vector<GLYPHMETRICS> gms(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            ASSERT_TRUE(GetCharWidth32W(dc, text[i], text[i], &widths[i])) << what;
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent)) << what;
        INT fit = -1;
        std::vector<INT> dx(text.size());
        SIZE extentEx{};
        // The limit of 1 << 30 is far wider than the text at any size here, so all characters must
        // fit.
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 1 << 30, &fit,
                                          dx.data(), &extentEx))
            << what;
        // Each FIXED lists its fraction before its whole part, so {0, 1} is 1.0 and the matrix
        // leaves the glyph unchanged.
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        std::vector<DWORD> ggo(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            ASSERT_TRUE(GetCharABCWidthsW(dc, text[i], text[i], &abcs[i])) << what;
            // The result is kept and not asserted: GDI_ERROR is the right answer when the font
            // cannot supply the glyph, and it is compared with ok below.
            ggo[i] = GetGlyphOutlineW(dc, text[i], GGO_METRICS, &gms[i], 0, nullptr, &identity);
        }
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm)) << what;

        // Then the drawing path's glyphs of the same realised font.
        auto font = winplat::fonts::Realize(lf);
        ASSERT_TRUE(font) << what;
        LONG sum = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            bool ok = false;
            const winplat::fonts::GlyphImage img = Drawn(*font, text[i], ok);
            // A glyph without ink, such as the space, is reported as a 1 by 1 black box at the
            // origin. With an advanceX of 10 that gives A = 0, B = 1 and C = 9, which still add up
            // to 10.
            const bool empty = img.width == 0 || img.height == 0;
            sum += img.advance;
            EXPECT_EQ(widths[i], img.advance) << what << " char " << i;
            // Each entry includes its own character, so the sum is advanced before the comparison.
            EXPECT_EQ(dx[i], sum) << what << " char " << i;
            EXPECT_EQ(abcs[i].abcA, empty ? 0 : img.left) << what << " char " << i;
            EXPECT_EQ(abcs[i].abcB, empty ? 1u : static_cast<UINT>(img.width)) << what << " char " << i;
            // C is what remains of the horizontal advance. An image with left 1, width 8 and
            // advanceX 10 leaves 10 - 1 - 8 = 1, and an overhanging glyph makes it negative.
            EXPECT_EQ(abcs[i].abcC, img.advanceX - (empty ? 0 : img.left) - (empty ? 1 : img.width))
                << what << " char " << i;
            EXPECT_EQ(ggo[i] != GDI_ERROR, ok) << what << " char " << i;
            if (ok) {
                EXPECT_EQ(gms[i].gmBlackBoxX, empty ? 1u : static_cast<UINT>(img.width)) << what;
                EXPECT_EQ(gms[i].gmBlackBoxY, empty ? 1u : static_cast<UINT>(img.height)) << what;
                EXPECT_EQ(gms[i].gmptGlyphOrigin.x, empty ? 0 : img.left) << what;
                EXPECT_EQ(gms[i].gmptGlyphOrigin.y, empty ? 0 : img.top) << what;
                EXPECT_EQ(gms[i].gmCellIncX, img.advanceX) << what;
                // The image counts its vertical advance in the opposite direction to GLYPHMETRICS,
                // hence the sign.
                EXPECT_EQ(gms[i].gmCellIncY, -img.advanceY) << what;
            }
        }
        EXPECT_EQ(extent.cx, sum) << what;
        EXPECT_EQ(extentEx.cx, sum) << what;
        EXPECT_EQ(fit, static_cast<INT>(text.size())) << what;
        // The height of the extent is the font's cell height at every angle, not the height of the
        // turned text.
        EXPECT_EQ(extent.cy, tm.tmHeight) << what;
        EXPECT_EQ(tm.tmHeight, font->Metrics().tmHeight) << what;
        EXPECT_EQ(tm.tmAveCharWidth, font->Metrics().tmAveCharWidth) << what;

        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
}

} // namespace
