// Engine string objects: glyph handles and positions against the GDI text functions of a DC with the
// same font, runs over the linked face, alignment and given advances, enumeration and bad input.
#include <vector>

#include "font_fixture.hpp"

namespace {

using fonttest::FontTest;
using fonttest::kPGothic;
using fonttest::MakeLogFont;
using winplat::engine::CreateStrObj;
using winplat::engine::CreateTextRuns;
using winplat::engine::DeleteStrObj;
using winplat::engine::TextLayout;
using winplat::engine::TextRun;

// Builds string objects and text runs, then compares their glyph handles, positions and flags with
// what the text functions of a DC report for the same font. Use makes a font current and yields
// its FONTOBJ, while Extent and GlyphIndex answer for the font made current last, so expected
// values must be taken before switching to another one. CreateTextRuns splits a text wherever the
// face changes, and CreateStrObj lays it out as one string. The objects are held through raw
// pointers, so each test deletes what it creates.
const char16_t kHello[] = u"Hello, \x4E16\x754C"; // Hello, 世界
// Seven units for "Hello, " and two for the ideographs; the terminator is not counted.
constexpr int kHelloLength = 9;

class EngineString : public FontTest {
protected:
    // Every glyph of the runs in text order.
    static std::vector<GLYPHPOS> Glyphs(const std::vector<TextRun>& runs) {
        // Joining the runs makes index i stand for character i, which holds as long as each
        // character is one UTF-16 unit and the runs are in text order.
        std::vector<GLYPHPOS> all;
        for (const TextRun& r : runs)
            all.insert(all.end(), r.str->pgp, r.str->pgp + r.str->cGlyphs);
        return all;
    }
    // Destroying the vector would not release the strings, since a run holds a plain pointer.
    // Clearing it afterwards leaves no run that points to a deleted string.
    static void Delete(std::vector<TextRun>& runs) {
        for (TextRun& r : runs)
            DeleteStrObj(r.str);
        runs.clear();
    }
};

TEST_F(EngineString, HelloWorldRunsArePlacedAtTheAdvancesOfTheDc) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -50));
    ASSERT_NE(fo, nullptr);
    TextLayout layout;
    layout.origin = POINTL{100, 200};
    // With baseline alignment the origin's y is the glyphs' y, so no font metric enters the
    // expected values.
    layout.textAlign = TA_BASELINE;
    auto runs = CreateTextRuns(fo, kHello, kHelloLength, layout);
    // "Hello, " in the face itself, the Japanese from the face linked to it.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font, fo);
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[1].font, winplat::engine::LinkedFontObj(fo));
    // first is the index in the whole text, not in the run: the second run starts after the seven
    // units of the first.
    EXPECT_EQ(runs[1].first, 7u);
    EXPECT_EQ(std::u16string(runs[0].str->pwszOrg, runs[0].str->cGlyphs), u"Hello, ");
    EXPECT_EQ(std::u16string(runs[1].str->pwszOrg, runs[1].str->cGlyphs), u"\x4E16\x754C");
    EXPECT_EQ(STROBJ_dwGetCodePage(runs[0].str), 1252u);
    EXPECT_EQ(STROBJ_dwGetCodePage(runs[1].str), 932u);

    auto glyphs = Glyphs(runs);
    ASSERT_EQ(glyphs.size(), static_cast<size_t>(kHelloLength));
    for (int i = 0; i < kHelloLength; ++i) {
        SCOPED_TRACE(i);
        // A glyph stands at the origin plus the width of all text before it. This holds across the
        // change of run, so the second run continues where the first stopped.
        EXPECT_EQ(glyphs[i].ptl.x, 100 + Extent(kHello, i));
        EXPECT_EQ(glyphs[i].ptl.y, 200);
    }
    // The handles are the glyph indexes of each run's face.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(glyphs[i].hg, GlyphIndex(kHello[i]));
    LOGFONTW japanese = MakeLogFont(u"MS UI Gothic", -50);
    // GlyphIndex answers for the current font, so the linked face is made current to check the
    // last two handles. Arial has to be made current again before the next text is measured.
    Use(japanese);
    EXPECT_EQ(glyphs[7].hg, GlyphIndex(kHello[7]));
    EXPECT_EQ(glyphs[8].hg, GlyphIndex(kHello[8]));
    Delete(runs);

    // Each change of face starts a run; runs keep the text order.
    fo = Use(MakeLogFont(u"Arial", -50));
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // B is one.
    const char16_t mixed[] = u"A\x4E16"
                             u"B";
    runs = CreateTextRuns(fo, mixed, 3, layout);
    ASSERT_EQ(runs.size(), 3u);
    for (ULONG i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i].first, i);
        EXPECT_EQ(runs[i].str->cGlyphs, 1u);
        EXPECT_EQ(runs[i].str->pwszOrg[0], mixed[i]);
        EXPECT_EQ(runs[i].str->pgp[0].ptl.x, 100 + Extent(mixed, static_cast<int>(i)));
    }
    EXPECT_EQ(runs[1].font, winplat::engine::LinkedFontObj(fo));
    Delete(runs);
}

TEST_F(EngineString, AJapaneseFaceDrawsTheWholeTextInOneString) {
    FONTOBJ* fo = Use(MakeLogFont(kPGothic, -50));
    TextLayout layout;
    layout.origin = POINTL{10, 20}; // TA_TOP: the baseline is an ascent lower
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    auto runs = CreateTextRuns(fo, kHello, kHelloLength, layout);
    ASSERT_EQ(runs.size(), 1u);
    // The face covers the whole text, so the single string and the only run must agree glyph by
    // glyph.
    STROBJ* so = CreateStrObj(fo, kHello, kHelloLength, layout);
    ASSERT_NE(so, nullptr);
    ASSERT_EQ(so->cGlyphs, static_cast<ULONG>(kHelloLength));
    for (int i = 0; i < kHelloLength; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(so->pgp[i].hg, GlyphIndex(kHello[i]));
        EXPECT_EQ(so->pgp[i].ptl.x, 10 + Extent(kHello, i));
        EXPECT_EQ(so->pgp[i].ptl.y, 20 + tm.tmAscent);
        EXPECT_EQ(so->pgp[i].hg, runs[0].str->pgp[i].hg);
        EXPECT_EQ(so->pgp[i].ptl.x, runs[0].str->pgp[i].ptl.x);
    }
    EXPECT_EQ(std::u16string(so->pwszOrg, kHelloLength), std::u16string(kHello));
    EXPECT_EQ(so->flAccel, static_cast<FLONG>(SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL));
    EXPECT_EQ(so->ulCharInc, 0u); // a proportional face
    // The background is the text cell.
    EXPECT_EQ(so->rclBkGround.left, 10);
    EXPECT_EQ(so->rclBkGround.top, 20);
    EXPECT_EQ(so->rclBkGround.right, 10 + Extent(kHello, kHelloLength));
    EXPECT_EQ(so->rclBkGround.bottom, 20 + tm.tmHeight);
    EXPECT_EQ(STROBJ_dwGetCodePage(so), 932u);
    DeleteStrObj(so);
    Delete(runs);
}

TEST_F(EngineString, EnumerationGivesTheGlyphsWithTheirBitsInOneBatch) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -40));
    STROBJ* so = CreateStrObj(fo, u"Tea", 3, TextLayout{});
    ASSERT_NE(so, nullptr);
    for (int pass = 0; pass < 2; ++pass) { // vEnumStart starts over
        STROBJ_vEnumStart(so);
        ULONG n = 0;
        GLYPHPOS* pos = nullptr;
        EXPECT_FALSE(STROBJ_bEnum(so, &n, &pos)); // FALSE: this batch is the last
        ASSERT_EQ(n, 3u);
        for (ULONG i = 0; i < n; ++i) {
            EXPECT_EQ(pos[i].ptl.x, so->pgp[i].ptl.x);
            HGLYPH hg = pos[i].hg;
            GLYPHDATA* gd = nullptr;
            // The font is asked for the same glyph directly. Equal pgb pointers mean the string
            // refers to the font's own bitmap data instead of a copy.
            ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
            ASSERT_NE(pos[i].pgdf, nullptr);
            EXPECT_EQ(pos[i].pgdf->pgb, gd->gdf.pgb);
        }
        // Once the batch is used up a further call also returns FALSE, now with a count of 0. A
        // caller therefore has to look at the count and not just at the result.
        EXPECT_FALSE(STROBJ_bEnum(so, &n, &pos));
        EXPECT_EQ(n, 0u);
    }
    // The loop above used up the enumeration, so it has to be restarted before positions are asked
    // for.
    STROBJ_vEnumStart(so);
    ULONG n = 0;
    GLYPHPOS* pos = nullptr;
    EXPECT_FALSE(STROBJ_bEnumPositionsOnly(so, &n, &pos));
    EXPECT_EQ(n, 3u);

    POINTQF adv[3];
    ASSERT_TRUE(STROBJ_bGetAdvanceWidths(so, 0, 3, adv));
    for (int i = 0; i < 3; ++i) {
        // An advance is a 64-bit fixed-point number with whole pixels in the high part and the
        // fraction in the low part.
        EXPECT_EQ(adv[i].x.HighPart, Extent(&u"Tea"[i], 1));
        EXPECT_EQ(adv[i].x.LowPart, 0u);
        EXPECT_EQ(adv[i].y.QuadPart, 0);
    }
    // An empty range right at the end is valid, while 2 + 2 runs past the three glyphs. In the
    // last call 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a range check that simply adds the two
    // would let it through.
    EXPECT_TRUE(STROBJ_bGetAdvanceWidths(so, 3, 0, adv));
    EXPECT_FALSE(STROBJ_bGetAdvanceWidths(so, 2, 2, adv));
    EXPECT_FALSE(STROBJ_bGetAdvanceWidths(so, 0xFFFFFFFF, 2, adv));
    DeleteStrObj(so);
}

TEST_F(EngineString, AlignmentAndGivenAdvancesPlaceTheGlyphs) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -40));
    const char16_t* text = u"Wave";
    const LONG width = Extent(text, 4);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    const INT dx[4] = {10, 20, 30, 40};
    const INT dxdy[8] = {10, 1, 20, 2, 30, 3, 40, 4};
    const INT odd[4] = {11, 20, 30, 40}; // 101 wide: centred, the glyphs start half a pixel off, rounded up
    struct Case {
        const char* name;
        UINT align;
        const INT* dx;
        bool pdy;
        INT extra;
        LONG x[4], y[4];
        FLONG accel;
    } cases[] = {
        {"left baseline",
         TA_LEFT | TA_BASELINE,
         nullptr,
         false,
         0,
         {100, 100 + Extent(text, 1), 100 + Extent(text, 2), 100 + Extent(text, 3)},
         {50, 50, 50, 50},
         SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL},
        {"right bottom",
         TA_RIGHT | TA_BOTTOM,
         nullptr,
         false,
         0,
         {100 - width, 100 - width + Extent(text, 1), 100 - width + Extent(text, 2),
          100 - width + Extent(text, 3)},
         {50 - tm.tmDescent, 50 - tm.tmDescent, 50 - tm.tmDescent, 50 - tm.tmDescent},
         SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL},
        {"given advances", TA_BASELINE, dx, false, 0, {100, 110, 130, 160}, {50, 50, 50, 50}, SO_HORIZONTAL},
        {"advance pairs",
         TA_BASELINE,
         dxdy,
         true,
         0,
         {100, 110, 130, 160},
         {50, 51, 53, 56},
         SO_HORIZONTAL | SO_DXDY},
        {"centre top",
         TA_CENTER | TA_TOP,
         dx,
         false,
         0,
         {50, 60, 80, 110},
         {50 + tm.tmAscent, 50 + tm.tmAscent, 50 + tm.tmAscent, 50 + tm.tmAscent},
         SO_HORIZONTAL},
        {"centre, odd width",
         TA_CENTER | TA_BASELINE,
         odd,
         false,
         0,
         {50, 61, 81, 111},
         {50, 50, 50, 50},
         SO_HORIZONTAL},
        {"character extra",
         TA_BASELINE,
         nullptr,
         false,
         3,
         {100, 103 + Extent(text, 1), 106 + Extent(text, 2), 109 + Extent(text, 3)},
         {50, 50, 50, 50},
         SO_HORIZONTAL | SO_CHARACTER_EXTRA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout;
        layout.origin = POINTL{100, 50};
        layout.textAlign = c.align;
        layout.dx = c.dx;
        layout.pdy = c.pdy;
        layout.charExtra = c.extra;
        STROBJ* so = CreateStrObj(fo, text, 4, layout);
        ASSERT_NE(so, nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(so->pgp[i].ptl.x, c.x[i]) << i;
            EXPECT_EQ(so->pgp[i].ptl.y, c.y[i]) << i;
        }
        EXPECT_EQ(so->flAccel, c.accel);
        EXPECT_EQ(STROBJ_fxCharacterExtra(so), c.extra * 16);
        DeleteStrObj(so);
    }
    // Centred left of the origin: the half pixel rounds away from zero there too.
    {
        TextLayout layout;
        layout.origin = POINTL{-100, 50};
        layout.textAlign = TA_CENTER | TA_BASELINE;
        layout.dx = odd;
        STROBJ* so = CreateStrObj(fo, text, 4, layout);
        ASSERT_NE(so, nullptr);
        const LONG x[4] = {-151, -140, -120, -90};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(so->pgp[i].ptl.x, x[i]) << i;
        DeleteStrObj(so);
    }
    // Character extra as the DC lays it out.
    SetTextCharacterExtra(dc_, 3);
    TextLayout layout;
    layout.charExtra = 3;
    STROBJ* so = CreateStrObj(fo, text, 4, layout);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(so->pgp[i].ptl.x, Extent(text, i));
    DeleteStrObj(so);
}

TEST_F(EngineString, RotatedTextRunsUpThePage) {
    // 900 is in tenths of a degree: a quarter turn anticlockwise, so the text advances towards
    // smaller y.
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -40, FW_NORMAL, 900));
    TextLayout layout;
    layout.origin = POINTL{300, 300};
    layout.textAlign = TA_BASELINE;
    STROBJ* so = CreateStrObj(fo, u"up", 2, layout);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->pgp[0].ptl.x, 300);
    EXPECT_EQ(so->pgp[0].ptl.y, 300);
    EXPECT_EQ(so->pgp[1].ptl.x, 300);
    EXPECT_LT(so->pgp[1].ptl.y, 300);
    // The advance is along the y axis and against its direction, hence both the vertical and the
    // reversed flag.
    EXPECT_EQ(so->flAccel, static_cast<FLONG>(SO_FLAG_DEFAULT_PLACEMENT | SO_VERTICAL | SO_REVERSED));
    // The cell lies to the left of the baseline (the ascent side) and above the origin.
    EXPECT_LT(so->rclBkGround.left, 300);
    EXPECT_EQ(so->rclBkGround.bottom, 300);
    DeleteStrObj(so);
}

TEST_F(EngineString, GlyphIndexesAndSurrogatePairs) {
    FONTOBJ* fo = Use(MakeLogFont(u"Courier New", -40));
    const WORD a = GlyphIndex(u'a'), b = GlyphIndex(u'b');
    const char16_t indexes[3] = {a, 0xFFF0, b}; // an index past the face's glyphs draws glyph 0
    TextLayout layout;
    // The input units are taken as glyph indexes, not characters, so valid ones come back
    // unchanged as handles.
    layout.glyphIndexes = true;
    STROBJ* so = CreateStrObj(fo, indexes, 3, layout);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->pgp[0].hg, a);
    EXPECT_EQ(so->pgp[1].hg, 0u);
    EXPECT_EQ(so->pgp[2].hg, b);
    EXPECT_TRUE(so->flAccel & SO_GLYPHINDEX_TEXTOUT);
    DeleteStrObj(so);

    // A fixed-pitch face with default placement reports its increment.
    so = CreateStrObj(fo, u"abc", 3, TextLayout{});
    EXPECT_EQ(so->ulCharInc, static_cast<ULONG>(Extent(u"a", 1)));
    DeleteStrObj(so);

    // A surrogate pair is one glyph; the text keeps both units.
    const char16_t pair[] = u"a\xD83D\xDE00z";
    so = CreateStrObj(fo, pair, 4, TextLayout{});
    ASSERT_EQ(so->cGlyphs, 3u);
    EXPECT_EQ(std::u16string(so->pwszOrg, 4), std::u16string(pair));
    // The third glyph is the z, which has three units before it: the a and both halves of the
    // pair. Glyph and text indexes differ from here on.
    EXPECT_EQ(so->pgp[2].ptl.x, Extent(pair, 3));
    DeleteStrObj(so);
}

// A string's glyphs point at the font object's one definition of each glyph (whatever its index, first asked
// for by a string or by FONTOBJ_cGetGlyphs), and each advances as that definition tells.
TEST_F(EngineString, EveryGlyphIndexFindsTheFontsOneDefinitionAndItsAdvance) {
    FONTOBJ* fo = Use(MakeLogFont(kPGothic, -40));
    ASSERT_NE(fo, nullptr);
    const char16_t indexes[] = {5, 1023, 1024, 3000, 1025, 0, 1023, 5, 7000};
    constexpr ULONG n = sizeof indexes / sizeof indexes[0];
    HGLYPH early = 3000; // defined before any string asks for it
    GLYPHDATA* earlyData = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &early, reinterpret_cast<PVOID*>(&earlyData)), 1u);
    TextLayout layout;
    layout.glyphIndexes = true;
    STROBJ* first = CreateStrObj(fo, indexes, n, layout);
    STROBJ* second = CreateStrObj(fo, indexes, n, layout);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    POINTQF adv[n];
    ASSERT_TRUE(STROBJ_bGetAdvanceWidths(first, 0, n, adv));
    LONG x = 0;
    for (ULONG i = 0; i < n; ++i) {
        HGLYPH hg = indexes[i];
        SCOPED_TRACE(hg);
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        ASSERT_NE(gd, nullptr);
        EXPECT_EQ(first->pgp[i].hg, hg);
        EXPECT_EQ(first->pgp[i].pgdf, &gd->gdf);
        EXPECT_EQ(second->pgp[i].pgdf, &gd->gdf);
        EXPECT_EQ(adv[i].x.HighPart, gd->ptqD.x.HighPart);
        EXPECT_EQ(adv[i].y.HighPart, gd->ptqD.y.HighPart);
        EXPECT_EQ(first->pgp[i].ptl.x, x);
        x += gd->ptqD.x.HighPart;
        if (hg == early) {
            EXPECT_EQ(gd, earlyData);
        }
    }
    DeleteStrObj(first);
    DeleteStrObj(second);
}

// String objects are made and deleted once per string: whatever one string left behind, the next one made
// carries its own text, glyphs, positions, advances, flags and enumeration only, whichever string was made,
// enumerated and deleted before it.
TEST_F(EngineString, EachStringObjectCarriesOnlyItsOwnString) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -40));
    ASSERT_NE(fo, nullptr);
    const std::u16string longText(300, u'W');
    static const INT dx[] = {30, 31, 32, 33, 34, 35, 36};
    struct Case {
        std::u16string text;
        TextLayout layout;
    };
    std::vector<Case> cases(5);
    cases[0].text = longText;
    cases[0].layout.charExtra = 3;
    cases[1].text = u"ab";
    cases[2].text = u"Tea cup";
    cases[2].layout.dx = dx;
    cases[2].layout.textAlign = TA_RIGHT | TA_BOTTOM;
    cases[3].text = u"\x0005\x0007\x0009";
    cases[3].layout.glyphIndexes = true;
    cases[4].text = u"x\xD83D\xDE00y";
    cases[4].layout.origin = POINTL{-7, 9};
    auto fingerprint = [&](const Case& c) {
        std::vector<LONG> f;
        STROBJ* so = CreateStrObj(fo, c.text.data(), static_cast<ULONG>(c.text.size()), c.layout);
        EXPECT_NE(so, nullptr);
        if (so == nullptr)
            return f;
        f.insert(f.end(), {static_cast<LONG>(so->cGlyphs), static_cast<LONG>(so->flAccel),
                           static_cast<LONG>(so->ulCharInc), so->rclBkGround.left, so->rclBkGround.top,
                           so->rclBkGround.right, so->rclBkGround.bottom, STROBJ_fxCharacterExtra(so)});
        for (const char16_t* p = so->pwszOrg; *p != 0; ++p)
            f.push_back(*p);
        ULONG n = 0;
        GLYPHPOS* pos = nullptr;
        EXPECT_FALSE(STROBJ_bEnum(so, &n, &pos)); // no vEnumStart: a new object starts at its first glyph
        EXPECT_EQ(n, so->cGlyphs);
        std::vector<POINTQF> adv(so->cGlyphs);
        EXPECT_TRUE(STROBJ_bGetAdvanceWidths(so, 0, so->cGlyphs, adv.data()));
        for (ULONG i = 0; i < n; ++i)
            f.insert(f.end(), {static_cast<LONG>(pos[i].hg), pos[i].ptl.x, pos[i].ptl.y,
                               static_cast<LONG>(adv[i].x.HighPart), static_cast<LONG>(adv[i].y.HighPart)});
        EXPECT_FALSE(STROBJ_bGetAdvanceWidths(so, 0, so->cGlyphs + 1, adv.data()));
        DeleteStrObj(so);
        return f;
    };
    // Made in text order first, each after the one before it; then in the opposite order, each after the one
    // that followed it, three times over.
    std::vector<std::vector<LONG>> first;
    for (const Case& c : cases)
        first.push_back(fingerprint(c));
    for (int round = 0; round < 3; ++round) {
        for (size_t k = cases.size(); k-- > 0;) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", case " << k);
            EXPECT_EQ(fingerprint(cases[k]), first[k]);
        }
    }
}

// A font object keeps the glyphs it found for the first 256 characters: every string of it, the first and
// the later ones, has the glyphs and advances of its own face and size, whichever font objects were made
// and deleted before it.
TEST_F(EngineString, EveryStringOfAFontHasItsOwnFacesGlyphs) {
    std::u16string latin;
    for (char16_t c = 0x20; c < 0x100; ++c)
        if (c < 0x7F || c > 0x9F)
            latin.push_back(c);
    const struct {
        const char16_t* face;
        LONG height;
        LONG weight;
    } fonts[] = {{u"Arial", -40, FW_NORMAL},
                 {kPGothic, -40, FW_NORMAL},
                 {u"Arial", -41, FW_NORMAL},
                 {u"Arial", -40, FW_BOLD},
                 {u"Arial", -40, FW_NORMAL}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(testing::Message() << f.height << " " << f.weight);
        FONTOBJ* fo = Use(MakeLogFont(f.face, f.height, f.weight));
        ASSERT_NE(fo, nullptr);
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            std::vector<TextRun> runs;
            STROBJ* so = nullptr;
            if (pass == 1) {
                runs = CreateTextRuns(fo, latin.data(), static_cast<ULONG>(latin.size()), TextLayout{});
                ASSERT_EQ(runs.size(), 1u);
                so = runs[0].str;
            } else {
                so = CreateStrObj(fo, latin.data(), static_cast<ULONG>(latin.size()), TextLayout{});
            }
            ASSERT_NE(so, nullptr);
            ASSERT_EQ(so->cGlyphs, latin.size());
            for (size_t i = 0; i < latin.size(); ++i) {
                SCOPED_TRACE(static_cast<int>(latin[i]));
                HGLYPH hg = GlyphIndex(latin[i]);
                ASSERT_EQ(so->pgp[i].hg, hg);
                GLYPHDATA* gd = nullptr;
                ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
                EXPECT_EQ(so->pgp[i].pgdf, &gd->gdf);
                EXPECT_EQ(so->pgp[i].ptl.x, Extent(latin.data(), static_cast<int>(i)));
            }
            if (runs.empty())
                DeleteStrObj(so);
            Delete(runs);
        }
    }
}

TEST_F(EngineString, BadInputFails) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -30));
    // A zeroed FONTOBJ that the engine did not hand out must be recognised as unknown and refused.
    FONTOBJ stranger{};
    SetLastError(0);
    EXPECT_EQ(CreateStrObj(&stranger, u"x", 1, TextLayout{}), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CreateStrObj(fo, nullptr, 2, TextLayout{}), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(CreateTextRuns(nullptr, u"x", 1, TextLayout{}).empty());
    // Empty text is not treated as one empty run; the list itself is empty.
    EXPECT_TRUE(CreateTextRuns(fo, u"", 0, TextLayout{}).empty());

    STROBJ unknown{};
    ULONG n = 5;
    GLYPHPOS* pos = nullptr;
    // DDI_ERROR is a third result beside TRUE and FALSE. It is nonzero, so a caller that tests
    // just for truth would take it as more glyphs to come.
    EXPECT_EQ(STROBJ_bEnum(&unknown, &n, &pos), static_cast<BOOL>(DDI_ERROR));
    EXPECT_EQ(STROBJ_dwGetCodePage(&unknown), 0u);
    POINTQF q{};
    EXPECT_FALSE(STROBJ_bGetAdvanceWidths(&unknown, 0, 1, &q));
    STROBJ* so = CreateStrObj(fo, u"x", 1, TextLayout{});
    // The string is valid here, so the refusals are down to the null count and the null output
    // array.
    EXPECT_EQ(STROBJ_bEnum(so, nullptr, &pos), static_cast<BOOL>(DDI_ERROR));
    EXPECT_FALSE(STROBJ_bGetAdvanceWidths(so, 0, 1, nullptr));
    DeleteStrObj(so);
}

} // namespace
