// The TrueType readers of the soft-font download over generated fonts and Debian's fonts, each answer checked
// against FreeType's reading of the same file, and over cut and damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winddi.h>

#include "font_reference.h"
#include "text/softfont.h"
#include "text/ttfread.h"

namespace {

// Both paths are absolute, so the tests over these two fonts depend on fonts installed on the
// system; the generated ones are taken from TEXT_FONT_DIR.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

std::string Generated(const char* name) {
    return std::string(TEXT_FONT_DIR) + "/" + name;
}

// An IFIMETRICS with a family name and a character set, as the engine hands it out.
struct FakeIfi {
    // Eight-byte elements give the storage an alignment that suits the IFIMETRICS laid over it.
    std::vector<ULONGLONG> block;
    explicit FakeIfi(const std::u16string& family, BYTE charset) {
        // The name follows the structure with its closing zero: "Softfont Coll A" has 15
        // characters, so (15 + 1) * 2 = 32 bytes are added.
        size_t size = sizeof(IFIMETRICS) + (family.size() + 1) * 2;
        // Rounding up covers a size that is no multiple of 8. The zero fill supplies the name's
        // terminator, which the memcpy below leaves out, and clears the fields not set here.
        block.assign((size + 7) / 8, 0);
        auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
        ifi->cjThis = static_cast<ULONG>(size);
        ifi->jWinCharSet = charset;
        // The engine's structure gives the family name as a byte offset from its own start, not as
        // a pointer, so the name can sit directly behind it.
        ifi->dpwszFamilyName = sizeof(IFIMETRICS);
        memcpy(reinterpret_cast<BYTE*>(ifi) + sizeof(IFIMETRICS), family.data(), family.size() * 2);
    }
    const IFIMETRICS* get() const { return reinterpret_cast<const IFIMETRICS*>(block.data()); }
};

// Ties the lifetimes together: src is made from the address of file's bytes, and the destructor
// frees the subtable held by cache. Do not resize file after Parse, and do not copy this struct,
// since two copies would free the same subtable.
struct ParsedFont {
    std::vector<uint8_t> file;
    FONTSOURCE src{};
    TTPARSECACHE cache{};
    ~ParsedFont() { EngFreeMem(cache.pCmapSubtable); }
};

// base is the offset of the font's offset table within the image: 0 for a plain font, the member's
// offset for a collection. The parse result is not returned, so a test has to judge success by the
// cache, for instance by a non-null pCmapSubtable.
std::unique_ptr<ParsedFont> Parse(const std::string& path, DWORD base = 0) {
    auto p = std::make_unique<ParsedFont>();
    p->file = fontref::ReadFile(path);
    p->src = FontSourceFromImage(p->file.data(), static_cast<DWORD>(p->file.size()), base);
    FontParseImage(&p->cache, &p->src);
    return p;
}

// Looks up a UTF-16 unit, not a stored code: passing the cache's encoding makes the reader convert
// first, so with encoding 2 the value 0x3042 is searched as 0x82A0. wc is a copy, so nothing
// written through the pointer reaches the caller.
WORD Lookup(const TTPARSECACHE& c, WORD wc) {
    return FontCmapLookupMem(c.pCmapSubtable, c.cbCmapSubtable, c.cSegments, c.cSegmentsX2,
                             c.wStartCodeOffset, c.wEndCodeOffset, c.wIdDeltaOffset, c.wEncodingId, &wc);
}

TEST(TrueTypeReaders, EveryMappedCodeGivesFreeTypesIndexUnderTheFirstFormat4Map) {
    struct Case {
        std::string path;
        int platform, encoding;
    };
    // The pairs pin which subtable is chosen when a font has several. Encoding 2 under platform 3
    // is Shift-JIS, so that font's stored codes are not Unicode values.
    const Case cases[] = {{kDejaVu, 0, 3},
                          {kIpaGothic, 0, 3},
                          {Generated("sftest_short.ttf"), 0, 3},
                          {Generated("sftest_long.ttf"), 3, 2},
                          {Generated("sftest_bars.ttf"), 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto p = Parse(c.path);
        ASSERT_NE(p->cache.pCmapSubtable, nullptr);
        fontref::Face ref(p->file, 0);
        int platform = -1, encoding = -1;
        // Puts FreeType on the same subtable as the reader; otherwise the codes walked below could
        // come from a different map.
        ASSERT_TRUE(ref.UseFirstFormat4(&platform, &encoding));
        EXPECT_EQ(platform, c.platform);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(p->cache.wEncodingId, encoding);
        EXPECT_EQ(p->cache.cGlyphs, ref.GlyphCount());
        size_t checked = 0;
        for (auto [code, glyph] : ref.MappedCodes()) {
            // A format 4 subtable holds 16-bit codes. Without this check the cast would fold a
            // code such as 0x10041 onto 0x41 and compare the wrong glyph.
            if (code > 0xFFFF) {
                continue;
            }
            // The subtable is searched with the code as stored: no conversion for these raw lookups.
            WORD wc = static_cast<WORD>(code);
            // Encoding 0 is passed in place of the cache's own. With the 2 of sftest_long.ttf,
            // codes that are already Shift-JIS would be converted a second time.
            WORD g = FontCmapLookupMem(p->cache.pCmapSubtable, p->cache.cbCmapSubtable, p->cache.cSegments,
                                       p->cache.cSegmentsX2, p->cache.wStartCodeOffset,
                                       p->cache.wEndCodeOffset, p->cache.wIdDeltaOffset, 0, &wc);
            ASSERT_EQ(g, glyph) << "code " << code;
            ++checked;
        }
        // Guards against passing on an empty or nearly empty map, where the loop would compare
        // next to nothing.
        EXPECT_GT(checked, 20u);
    }
}

TEST(TrueTypeReaders, ShiftJisSubtableLooksUpDoubleByteAndHalfWidthCodes) {
    EXPECT_EQ(FontCmapConvertChar(2, 0xFF71), 0xB1);   // half-width katakana: its single byte
    EXPECT_EQ(FontCmapConvertChar(2, 0x3042), 0x82A0); // hiragana a: two bytes
    EXPECT_EQ(FontCmapConvertChar(2, 0x41), 0x41);
    EXPECT_EQ(FontCmapConvertChar(3, 0x3042), 0x3042);
    auto p = Parse(Generated("sftest_long.ttf"));
    fontref::Face ref(p->file, 0);
    int platform = 0, encoding = 0;
    ASSERT_TRUE(ref.UseFirstFormat4(&platform, &encoding));
    // The two sides take different codes for one character: the reader converts from Unicode
    // itself, while FreeType is given the Shift-JIS code stored in the subtable.
    EXPECT_EQ(Lookup(p->cache, 0x3042), ref.CharIndex(0x82A0));
    EXPECT_EQ(Lookup(p->cache, 0xFF71), ref.CharIndex(0xB1));
    // The equality above would also hold if both sides reported the missing glyph 0, so the glyph
    // has to exist.
    EXPECT_NE(Lookup(p->cache, 0x3042), 0);
    EXPECT_EQ(Lookup(p->cache, 0x3044), 0); // not in the font
}

TEST(TrueTypeReaders, SegmentWithDeltaAndNoRangeOffsetWrapsModulo65536) {
    // One segment 0x41..0x41 with idDelta 0xFFE0 and idRangeOffset 0, and the closing 0xFFFF segment.
    const BYTE sub[] = {0,    4,    0,    32,   0, 0, 0, 4, 0, 4, 0, 1, 0, 0, // head, segCountX2 4
                        0,    0x41, 0xFF, 0xFF,                               // endCode
                        0,    0,                                              // pad
                        0,    0x41, 0xFF, 0xFF,                               // startCode
                        0xFF, 0xE0, 0,    1,                                  // idDelta
                        0,    0,    0,    0};                                 // idRangeOffset
    WORD wc = 0x41;
    // The arrays follow the 14-byte head: endCode at 14, two bytes of padding, startCode at 20,
    // idDelta at 24, idRangeOffset at 28. The last has no argument of its own; it lies cSegmentsX2
    // bytes after idDelta. The sum 0x41 + 0xFFE0 is 0x10021, which keeps its low 16 bits: 0x21.
    EXPECT_EQ(FontCmapLookupMem(sub, sizeof(sub), 2, 4, 14 + 4 + 2, 14, 14 + 4 + 2 + 4, 3, &wc), 0x21);
    wc = 0x42;
    // 0x42 is past the end of the first segment and below the start of the closing one, so it
    // falls in a gap and gives glyph 0.
    EXPECT_EQ(FontCmapLookupMem(sub, sizeof(sub), 2, 4, 14 + 4 + 2, 14, 14 + 4 + 2 + 4, 3, &wc), 0);
}

TEST(TrueTypeReaders, LocaOfBothFormsAndHmtxAgreeWithFreeType) {
    for (const std::string& path :
         {Generated("sftest_short.ttf"), Generated("sftest_long.ttf"), std::string(kDejaVu)}) {
        SCOPED_TRACE(path);
        auto p = Parse(path);
        fontref::Face ref(p->file, 0);
        std::vector<uint8_t> head = ref.Table("head");
        // indexToLocFormat is a big-endian 16-bit value at offset 50 of head; its low byte at 51
        // is enough to tell 0 from 1.
        EXPECT_EQ(p->cache.wIndexToLocFormat, head[51]);
        for (WORD g = 0; g < p->cache.cGlyphs; ++g) {
            DWORD off = 0, len = 0;
            ASSERT_TRUE(FontLocaLookupMem(&p->cache, &p->src, g, &off, &len));
            std::vector<uint8_t> want = ref.GlyphBytes(g);
            ASSERT_EQ(len, want.size()) << "glyph " << g;
            // A glyph without an outline, such as a space, has length 0 and no bytes to compare.
            // Offsets from loca count from the start of glyf, so the table's own offset is added.
            ASSERT_TRUE(len == 0 ||
                        memcmp(p->file.data() + p->cache.dwGlyfOffset + off, want.data(), len) == 0);
            BYTE adv[2], lsb[2];
            ASSERT_TRUE(FontHmtxLookup(&p->cache, &p->src, g, adv, lsb));
            EXPECT_EQ((adv[0] << 8) | adv[1], ref.Advance(g)) << "glyph " << g;
            // Both metrics arrive as big-endian bytes, but the bearing is signed: 0xFFF6 must be
            // read as -10, not 65526.
            EXPECT_EQ(static_cast<int16_t>((lsb[0] << 8) | lsb[1]), ref.LeftSideBearing(g)) << "glyph " << g;
        }
        DWORD off = 0, len = 0;
        // The glyph count itself is the first invalid index. The loca table does have an entry
        // there, but it marks the end of the last glyph and starts none.
        EXPECT_FALSE(FontLocaLookupMem(&p->cache, &p->src, p->cache.cGlyphs, &off, &len));
    }
    // The generated short font keeps fewer long metrics than glyphs.
    auto p = Parse(Generated("sftest_short.ttf"));
    // Glyphs from cHMetrics on share the last advance and take their bearing from a separate
    // array. This makes sure the loop above went through that branch too.
    EXPECT_LT(p->cache.cHMetrics, p->cache.cGlyphs);
    // Confirms that the loop met both forms of loca: 1 stores 32-bit offsets, 0 stores 16-bit
    // halves of them.
    EXPECT_EQ(Parse(Generated("sftest_long.ttf"))->cache.wIndexToLocFormat, 1);
    EXPECT_EQ(p->cache.wIndexToLocFormat, 0);
}

TEST(TrueTypeReaders, CompositeComponentsAreFreeTypesSubglyphsWithEveryScaleForm) {
    auto p = Parse(Generated("sftest_short.ttf"));
    fontref::Face ref(p->file, 0);
    WORD seenFlags = 0;
    size_t composites = 0;
    for (WORD g = 0; g < p->cache.cGlyphs; ++g) {
        DWORD off = 0, len = 0;
        ASSERT_TRUE(FontLocaLookupMem(&p->cache, &p->src, g, &off, &len));
        TTCOMPONENT comp[8];
        // A simple or empty glyph has to give 0 components, so the same call serves for each glyph
        // without looking at its contour count first.
        DWORD n = FontCompositeComponents(p->file.data() + p->cache.dwGlyfOffset + off, len, comp, 8);
        std::vector<uint32_t> want = ref.Components(g);
        ASSERT_EQ(n, want.size()) << "glyph " << g;
        for (DWORD i = 0; i < n; ++i) {
            EXPECT_EQ(comp[i].wGlyph, want[i]);
            seenFlags |= comp[i].wFlags;
        }
        composites += n != 0;
    }
    EXPECT_EQ(composites, 3u);
    // These flags change the length of a component record: 0x0001 widens the two arguments from 2
    // bytes to 4, and 0x0008, 0x0040 and 0x0080 add 2, 4 or 8 bytes of scale. A wrong length would
    // misplace the next component's index, so each form must have occurred.
    EXPECT_EQ(seenFlags & (0x0001 | 0x0008 | 0x0040 | 0x0080), 0x0001 | 0x0008 | 0x0040 | 0x0080);
}

TEST(TrueTypeReaders, CollectionMemberByFamilyRecordAndLanguage) {
    std::vector<uint8_t> file = fontref::ReadFile(Generated("sftest_coll.ttc"));
    ASSERT_GT(file.size(), 24u);
    // Reads a member's offset from the collection header, where big-endian 32-bit values start at
    // byte 12; member(1) takes bytes 16 to 19. Three members end at byte 24, hence the size check
    // above.
    auto member = [&](int i) {
        return static_cast<DWORD>((file[12 + 4 * i] << 24) | (file[13 + 4 * i] << 16) |
                                  (file[14 + 4 * i] << 8) | file[15 + 4 * i]);
    };
    struct Case {
        std::u16string family;
        BYTE charset;
        int member;
    };
    // A family without an acceptable match falls back to the first member, so an expected 0 may
    // mean either a match or the fallback. The rows expecting 1 and 2 are the ones that prove a
    // name record was really matched.
    const Case cases[] = {
        {u"Softfont Coll A", ANSI_CHARSET, 0},     {u"Softfont Coll B", ANSI_CHARSET, 1},
        {u"Softfont Coll C", ANSI_CHARSET, 0},     // only Japanese records: none accepted for ANSI
        {u"Softfont Coll C", SHIFTJIS_CHARSET, 2}, // accepted for a Shift-JIS font
        {u"Softfont Coll", ANSI_CHARSET, 0},       // lengths differ
        {u"Softfont Coll B", SYMBOL_CHARSET, 0},   // 0x0409 records need ANSI
    };
    for (const Case& c : cases) {
        FakeIfi ifi(c.family, c.charset);
        EXPECT_EQ(FontFindCollectionMember(file.data(), static_cast<DWORD>(file.size()), ifi.get()),
                  member(c.member))
            << static_cast<int>(c.charset);
    }
    // The member's tables are read through its own offset table.
    FONTSOURCE src = FontSourceFromImage(file.data(), static_cast<DWORD>(file.size()), member(1));
    fontref::Face ref(file, 1);
    std::vector<uint8_t> want = ref.Table("head");
    std::vector<BYTE> got(want.size());
    EXPECT_EQ(FontTableRead(&src, FontTag("head"), 0, got.data(), static_cast<DWORD>(got.size())),
              want.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);
}

TEST(TrueTypeReaders, TableReadAndPaddedSumOfTheHeaderTables) {
    auto p = Parse(Generated("sftest_short.ttf"));
    fontref::Face ref(p->file, 0);
    DWORD sum = 0;
    for (const char* tag : {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"}) {
        std::vector<uint8_t> want = ref.Table(tag);
        // A null buffer of size 0 asks for the table's length alone. A tag the font lacks has to
        // give 0, which then adds nothing to the sum.
        DWORD len = FontTableRead(&p->src, FontTag({tag[0], tag[1], tag[2], tag[3], 0}), 0, nullptr, 0);
        EXPECT_EQ(len, want.size()) << tag;
        // Tables are counted at their padded size, a multiple of four: a head table of 54 bytes
        // counts as 56.
        sum += (len + 3) & ~3u;
    }
    EXPECT_EQ(FontPaddedTableSum(&p->src), sum);
    // A table longer than 16 bits can express shows that lengths are not cut to a WORD on the way.
    EXPECT_GT(FontTableRead(&p->src, FontTag("cvt "), 0, nullptr, 0), 65535u);
    // Bytes asked for beyond a table's place in the file are refused, nothing copied.
    BYTE b[4] = {1, 2, 3, 4};
    EXPECT_EQ(FontTableRead(&p->src, FontTag("maxp"), static_cast<DWORD>(p->file.size()), b, 4), 0u);
    EXPECT_EQ(b[0], 1);
    // Both sources or none: nothing.
    FONTSOURCE none{};
    EXPECT_EQ(FontTableRead(&none, FontTag("head"), 0, nullptr, 0), 0u);
}

// Every reader over cut images (each in a block of exactly its size, so that a read past it is caught) and
// over damaged counts reads nothing beyond the image.
TEST(TrueTypeReaders, CutAndDamagedImagesAreReadWithinTheirBounds) {
    std::vector<std::vector<uint8_t>> images = {fontref::ReadFile(Generated("sftest_short.ttf")),
                                                fontref::ReadFile(Generated("sftest_coll.ttc")),
                                                fontref::ReadFile(Generated("sftest_long.ttf"))};
    FakeIfi ifi(u"Softfont Coll B", ANSI_CHARSET);
    for (const auto& full : images) {
        // The step grows with the position: cuts 0 to 7 are tried one by one, then 9, 11 and so
        // on. Headers and directories are thus cut densely while large files stay quick to run.
        for (size_t cut = 0; cut < full.size(); cut += 1 + cut / 7) {
            // A cut of 0 still gets a one-byte block, so the readers receive a real address
            // together with a size of 0.
            std::unique_ptr<BYTE[]> block(new BYTE[cut ? cut : 1]);
            memcpy(block.get(), full.data(), cut);
            DWORD base = FontFindCollectionMember(block.get(), static_cast<DWORD>(cut), ifi.get());
            FONTSOURCE src = FontSourceFromImage(block.get(), static_cast<DWORD>(cut), base);
            TTPARSECACHE cache{};
            // The result is left unchecked on purpose of the loop below: a cut font may leave the
            // cache partly filled, and the lookups have to cope with that state.
            FontParseImage(&cache, &src);
            for (WORD c : {0x20, 0x41, 0x5A, 0xC1, 0xC2, 0x3042}) {
                WORD g = Lookup(cache, c);
                DWORD off = 0, len = 0;
                // The offset and length mean something just when the lookup succeeds; the
                // component reader then relies on them staying inside the block.
                if (FontLocaLookupMem(&cache, &src, g, &off, &len)) {
                    TTCOMPONENT comp[4];
                    FontCompositeComponents(block.get() + cache.dwGlyfOffset + off, len, comp, 4);
                }
                BYTE adv[2], lsb[2];
                FontHmtxLookup(&cache, &src, g, adv, lsb);
            }
            FontPaddedTableSum(&src);
            // This cache is not held by a ParsedFont, so its subtable is freed by hand in each
            // round.
            EngFreeMem(cache.pCmapSubtable);
        }
    }
    // A composite whose last component keeps MORE_COMPONENTS set ends at the glyph's end.
    const BYTE endless[] = {0xFF, 0xFF, 0, 0, 0, 0,    0,    0, 0, 0, 0x00,
                            0x20, 0,    1, 0, 0, 0x00, 0x20, 0, 2, 0, 0};
    TTCOMPONENT comp[16];
    // After the 10-byte glyph header come two records of 6 bytes, both flagged 0x0020, so the data
    // ends at 22. The array has room for 16, which means it is the glyph's length that stops the
    // walk.
    EXPECT_EQ(FontCompositeComponents(endless, sizeof(endless), comp, 16), 2u);
    // A table directory that claims tables beyond the file finds none.
    std::vector<uint8_t> damaged = images[0];
    damaged[4] = 0xFF;
    damaged[5] = 0xFF; // numTables 65,535
    FONTSOURCE src = FontSourceFromImage(damaged.data(), static_cast<DWORD>(damaged.size()), 0);
    DWORD off = 0, len = 0;
    // The genuine entries still come first in the directory, so head is found despite the inflated
    // count. An absent tag sends the search on through the claimed entries, 16 bytes each, and it
    // has to end without a match.
    EXPECT_TRUE(FontFindTable(&src, FontTag("head"), &off, &len));
    EXPECT_FALSE(FontFindTable(&src, FontTag("zzzz"), &off, &len));
}

} // namespace

namespace {

// Measuring a header writes nothing: 32 for a bitmap font, 34 + G for TrueType (G = 114 + S, 0 without
// any table of the list).
TEST(SoftFontHeader, MeasuredSizes) {
    auto p = Parse(Generated("sftest_short.ttf"));
    DWORD S = FontPaddedTableSum(&p->src);
    // With S above 65,535 the expected size also shows that the segment length is carried in more
    // than 16 bits.
    ASSERT_GT(S, 65535u);
    EXPECT_EQ(FontWriteHeader(nullptr, nullptr, "BP00000001x", &p->src, TRUE, TRUE), 32u);
    EXPECT_EQ(FontWriteHeader(nullptr, nullptr, "BP00000001x", &p->src, FALSE, TRUE), 34u + 114u + S);
    // A font without any of the six tables: no GT segment.
    const BYTE bare[12] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The image is a bare offset table with a table count of 0, so the padded sum is 0 and the 114
    // fixed bytes drop out as well.
    FONTSOURCE none = FontSourceFromImage(bare, sizeof(bare), 0);
    EXPECT_EQ(FontWriteHeader(nullptr, nullptr, "BP00000001x", &none, FALSE, TRUE), 34u);
}

} // namespace

namespace {

// A soft font's name: "BP", the font number in at least eight decimal digits, the family suffix; the first
// 63 characters of that, the rest of the 64 bytes zero. Checked against the C library's formatting.
TEST(SoftFontName, NumberSuffixAndTheLimitOf63Characters) {
    const std::string longSuffix(70, 'x');
    const struct {
        DWORD number;
        const char* suffix;
    } cases[] = {{0, ""},           {7, "Arial"}, {12345678, "DejaVu Sans"}, {123456789, "x"},
                 {4294967295u, ""}, {1, nullptr}, {99, longSuffix.c_str()},  {100000000, longSuffix.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number));
        char full[200];
        snprintf(full, sizeof(full), "BP%08lu%.64s", static_cast<unsigned long>(c.number),
                 c.suffix != nullptr ? c.suffix : "");
        char expected[64] = {};
        memcpy(expected, full, std::min<size_t>(strlen(full), 63));
        char name[64];
        memset(name, 0x5A, sizeof(name));
        EXPECT_EQ(FontMakeName(nullptr, c.number, 0, FALSE, c.suffix, name), 1);
        EXPECT_EQ(std::string(name, 64), std::string(expected, 64));
    }
}

} // namespace
