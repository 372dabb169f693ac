// The device-font table of a render context over the built font module WDRX7T_F, the device-font queries,
// the font objects' parse caches, the resident repertoire and the substitution of TrueType fonts by
// resident fonts with their SetFont names and codes.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>
#include <winddi.h>

#include <cmath>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/rdpdev.h"
#include "text/devfont.h"
#include "text/fontcache.h"
#include "text/repertoire.h"
#include "text/ttfread.h"

namespace {

// Releases the context through RdFreePdev, which pairs with RdAllocPdev in SetUp.
struct PdevDeleter {
    void operator()(RDPDEV* p) const { RdFreePdev(p); }
};
using PdevPtr = std::unique_ptr<RDPDEV, PdevDeleter>;

// Unlike a fixture that is ready after SetUp, this one leaves the table unbuilt: a test may first
// change the settings and then call Build, with or without the font module. TearDown therefore
// allows for a missing context and a missing module.
class DeviceFontTable : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        pdev_.reset(RdAllocPdev());
        ASSERT_NE(pdev_, nullptr);
        Oem()->byFontCacheMax = 128;
    }
    void TearDown() override {
        if (pdev_ != nullptr) {
            // The table goes before the module it was built from is unloaded. The event also runs
            // when a test has already disabled the context.
            FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_DISABLEPDEV);
            if (pdev_->Device.hFontModule != nullptr) {
                EngFreeModule(pdev_->Device.hFontModule);
            }
        }
        pdev_.reset();
        MachineTest::TearDown();
    }
    OEMDEV* Oem() { return RdGetPrivateDevmode(RdGetJobDevmode(pdev_.get())); }
    // Loads the module if asked and builds the table with the settings as they are now. Each call
    // with true loads the module again and overwrites the handle, so a test that builds repeatedly
    // passes true only once. A failed ASSERT here leaves Build, not the calling test.
    void Build(bool withModule = true) {
        if (withModule) {
            std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_F.DLL");
            pdev_->Device.hFontModule = EngLoadModule(reinterpret_cast<LPWSTR>(path.data()));
            ASSERT_NE(pdev_->Device.hFontModule, nullptr);
        }
        EXPECT_EQ(FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_ENABLEPDEV), 1);
    }
    RDPDEV* P() { return pdev_.get(); }
    PdevPtr pdev_;
};

// The name is found by its byte offset from the start of the metrics and read up to its
// terminator.
std::u16string FamilyOf(const IFIMETRICS* ifi) {
    const auto* p =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    return std::u16string(p);
}

// ---- The table
// ---------------------------------------------------------------------------------------------

TEST_F(DeviceFontTable, CountFromTheSettingsBoundsTheEntries) {
    // A count above the 128 entries is cut to 128, a smaller one leaves the entries beyond it
    // empty, and 0 loads none.
    const struct {
        BYTE count;
        int loaded;
    } cases[] = {{200, 128}, {128, 128}, {4, 4}, {0, 0}};
    for (const auto& c : cases) {
        Oem()->byFontCacheMax = c.count;
        // Loads the module in the first round only; later rounds build from the handle already
        // held.
        Build(pdev_->Device.hFontModule == nullptr);
        int loaded = 0;
        for (int i = 0; i < 128; ++i) {
            loaded += FontGetEntry(P(), i) != nullptr;
        }
        EXPECT_EQ(loaded, c.loaded) << int(c.count);
        FontCacheEvent(P(), RdGetJobDevmode(P()), RDEVENT_DISABLEPDEV);
        EXPECT_EQ(FontGetCache(P())->pEntries, nullptr);
    }
}

TEST_F(DeviceFontTable, EntriesAreAdjustedForTheDevice) {
    Build();
    struct Case {
        int index;
        ULONG flInfo;
        const char16_t* family;
        const char* xlName;
        WORD symbolSet;
        BYTE bold, italic;
    };
    // Entries come in groups of four styles, and the lowest two bits of the index give the style:
    // 113 is bold, 114 italic, 115 both. Courier has a SetFont name for each style and keeps both
    // simulation flags at 0, while HGGothicB repeats one name and sets the flags.
    const Case cases[] = {
        {16, 0x82038, u"Arial", "Arial           ", 629, 0, 0},
        {40, 0x483038, u"Courier", "Courier         ", 629, 0, 0},
        {41, 0x483038, u"Courier", "Courier       Bd", 629, 0, 0},
        {43, 0x483038, u"Courier", "Courier     BdIt", 629, 0, 0},
        {76, 0x82038, u"Symbol", "Symbol          ", 621, 0, 0},
        {100, 0x82038, u"Wingdings", "Wingdings       ", 18540, 0, 0},
        {108, 0x82038, u"ITC Zapf Dingbats", "ZapfDingbats    ", 460, 0, 0},
        {112, 0x10482038, u"HGGothic-Bold", "HGGothicB       ", 619, 0, 0},
        {113, 0x10482038, u"HGGothic-Bold", "HGGothicB       ", 619, 1, 0},
        {114, 0x10482038, u"HGGothic-Bold", "HGGothicB       ", 619, 0, 1},
        {115, 0x10482038, u"HGGothic-Bold", "HGGothicB       ", 619, 1, 1},
        {116, 0x82038, u"HGPGothic-Bold", "HGPGothicB      ", 619, 0, 0},
        {0, 0x82038, u"ITC AvantGarde Book", "AvantGarde      ", 629, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const DEVFONTENTRY* e = FontGetEntry(P(), c.index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pifi->flInfo, c.flInfo);
        // Symbol fonts' names are stored at U+F0xx; the table holds them as plain letters.
        EXPECT_EQ(FamilyOf(e->pifi), c.family);
        EXPECT_EQ(std::string(e->szXlName), c.xlName);
        // The entry is packed, and EXPECT_EQ binds its arguments to references, so such fields are
        // copied to locals first.
        const CHAR terminator = e->szXlName[16];
        EXPECT_EQ(terminator, 0);
        const WORD symbolSet = e->wSymbolSet;
        const BYTE bold = e->bBoldSim, italic = e->bItalicSim;
        EXPECT_EQ(symbolSet, c.symbolSet);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
        EXPECT_EQ(e->pifi->fsType, FM_NO_EMBEDDING);
        EXPECT_NE(e->pifi->fsSelection, 0);
        // The PANOSE weight follows the Windows weight: 400 gives 5 and 700 gives 8.
        EXPECT_EQ(e->pifi->panose.bWeight, e->pifi->usWinWeight / 100 + 1);
        const FD_GLYPHSET* glyphs = e->pGlyphSet; // fields of the packed entry are read by value
        EXPECT_NE(glyphs, nullptr);
    }
}

TEST_F(DeviceFontTable, WidthsComeFromTheTableAndFixedPitchFromTheMetrics) {
    Build();
    const DEVFONTENTRY* arial = FontGetEntry(P(), 16);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->pifi->chFirstChar, 32);
    EXPECT_EQ(arial->pifi->chLastChar, 255);
    EXPECT_EQ(arial->pifi->chDefaultChar, 46);
    const WORD cbArial = arial->cbWidths;
    // 450 bytes are 225 WORDs, one more than the 224 characters from 32 to 255.
    EXPECT_EQ(cbArial, 450);
    // Outside the range: the period's width, table[14].
    EXPECT_EQ(FontGetCharWidth(P(), 17, 20), arial->pwWidths[14]);
    // A character far above chLastChar gets the average width instead of the default character's.
    EXPECT_EQ(FontGetCharWidth(P(), 17, 0x4E00), arial->pifi->fwdAveCharWidth);

    // The widths are Liberation Sans's advances in 1000 units per em, as FreeType reads the face.
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face),
              0);
    for (ULONG c = 0x20; c <= 0x7E; ++c) {
        // FT_LOAD_NO_SCALE leaves the advance in font units, which the next step converts to an em
        // of 1000 and rounds: 1366 of 2048 becomes 667.
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_SCALE), 0);
        const LONG expected = std::lround(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM);
        EXPECT_EQ(FontGetCharWidth(P(), 17, c), expected) << c;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const DEVFONTENTRY* gothic = FontGetEntry(P(), 112);
    ASSERT_NE(gothic, nullptr);
    const WORD* widths = gothic->pwWidths;
    const WORD cbWidths = gothic->cbWidths;
    // A fixed-pitch font has no width table, so the loop below expects one width for Latin,
    // half-width and kanji codes alike.
    EXPECT_EQ(widths, nullptr);
    EXPECT_EQ(cbWidths, 0);
    for (ULONG c : {0x41u, 0xB1u, 0x3042u}) {
        EXPECT_EQ(FontGetCharWidth(P(), 113, c), gothic->pifi->fwdMaxCharInc);
    }
    // Faces 0 and 129 lie just outside the valid numbers 1 to 128 and give width 0.
    EXPECT_EQ(FontGetCharWidth(P(), 0, 0x41), 0);
    EXPECT_EQ(FontGetCharWidth(P(), 129, 0x41), 0);
}

// Checks that the glyph set is one self-contained block: the handle arrays of its runs lie behind
// the run array and end within cjThis.
TEST_F(DeviceFontTable, ShiftJisGlyphSetIsTheRepertoireInsideItsBlock) {
    Build();
    for (int index = 112; index < 128; ++index) {
        auto* set = static_cast<FD_GLYPHSET*>(
            FontQueryFontTree(P(), 0, static_cast<ULONG>(index + 1), QFT_GLYPHSET, nullptr));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->flAccel, static_cast<FLONG>(GS_UNICODE_HANDLES));
        ASSERT_EQ(set->cGlyphsSupported, 7484u);
        ASSERT_EQ(set->cRuns, 4247u);
        const BYTE* begin = reinterpret_cast<const BYTE*>(set);
        const BYTE* end = begin + set->cjThis;
        std::set<WORD> points;
        ULONG handles = 0;
        for (ULONG r = 0; r < set->cRuns; ++r) {
            const WCRUN& run = set->awcrun[r];
            const BYTE* first = reinterpret_cast<const BYTE*>(run.phg);
            // The bounds are asserted before the handles are read, since a wrong pointer would
            // otherwise be followed in the loop below.
            ASSERT_GE(first, begin + offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN));
            ASSERT_LE(first + run.cGlyphs * sizeof(HGLYPH), end);
            for (USHORT g = 0; g < run.cGlyphs; ++g) {
                points.insert(static_cast<WORD>(run.wcLow + g));
                // GS_UNICODE_HANDLES promises that each handle equals its character code.
                EXPECT_EQ(run.phg[g], static_cast<HGLYPH>(run.wcLow + g));
            }
            handles += run.cGlyphs;
        }
        // The set of points would hide a character listed in two runs; the sum of the run lengths
        // would not.
        EXPECT_EQ(handles, 7484u);
        for (DWORD c = 0; c < 0x10000; ++c) {
            // Compares in both directions over the whole 16-bit range, so a missing character
            // fails as well as an extra one.
            ASSERT_EQ(points.count(static_cast<WORD>(c)) == 1,
                      TxtIsJapaneseResidentChar(static_cast<WORD>(c)) == 1)
                << std::hex << c;
        }
    }
}

TEST_F(DeviceFontTable, WithoutTheFontModuleEveryEntryIsEmpty) {
    Build(false);
    EXPECT_NE(FontGetCache(P())->pEntries, nullptr);
    // Goes from 0 to 129 to include the numbers just outside the table on both sides.
    for (ULONG face = 0; face <= 129; ++face) {
        // Starts with a value other than 0, so the check below shows that the query clears it even
        // when it finds no font.
        ULONG_PTR id = 5;
        EXPECT_EQ(FontQueryFont(P(), 0, face, &id), nullptr);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(FontQueryFontTree(P(), 0, face, QFT_GLYPHSET, &id), nullptr);
    }
}

// A render context over a font module, its table shared with the module's kept table or built as its own.
class TableContext {
public:
    TableContext(const std::string& module, bool own) : pdev_(RdAllocPdev()) {
        RdGetPrivateDevmode(RdGetJobDevmode(P()))->byFontCacheMax = 128;
        std::u16string path = testkit::WinPath(module);
        P()->Device.hFontModule = EngLoadModule(reinterpret_cast<LPWSTR>(path.data()));
        EXPECT_NE(P()->Device.hFontModule, nullptr) << module;
        if (own) {
            FontGetCache(P())->pEntries = static_cast<DEVFONTENTRY*>(
                EngAllocMem(FL_ZERO_MEMORY, DEVFONT_MAX * sizeof(DEVFONTENTRY), 0x74736574));
            FontBuildOwnTable(P());
        } else {
            FontBuildTable(P());
        }
    }
    ~TableContext() {
        FontFreeTable(P());
        EngFreeModule(P()->Device.hFontModule);
    }
    RDPDEV* P() { return pdev_.get(); }

private:
    PdevPtr pdev_;
};

// Every entry of two tables holds the same metrics, glyph set, widths, name and simulations.
void ExpectSameTable(RDPDEV* a, RDPDEV* b) {
    for (int i = 0; i < DEVFONT_MAX; ++i) {
        SCOPED_TRACE(i);
        const DEVFONTENTRY* ea = FontGetEntry(a, i);
        const DEVFONTENTRY* eb = FontGetEntry(b, i);
        ASSERT_EQ(ea == nullptr, eb == nullptr);
        if (ea == nullptr) {
            continue;
        }
        ASSERT_EQ(ea->pifi->cjThis, eb->pifi->cjThis);
        EXPECT_EQ(memcmp(ea->pifi, eb->pifi, ea->pifi->cjThis), 0);
        const FD_GLYPHSET* ga = ea->pGlyphSet;
        const FD_GLYPHSET* gb = eb->pGlyphSet;
        ASSERT_EQ(ga == nullptr, gb == nullptr);
        if (ga != nullptr) {
            ASSERT_EQ(ga->cjThis, gb->cjThis);
            EXPECT_EQ(ga->flAccel, gb->flAccel);
            EXPECT_EQ(ga->cGlyphsSupported, gb->cGlyphsSupported);
            ASSERT_EQ(ga->cRuns, gb->cRuns);
            for (ULONG r = 0; r < ga->cRuns; ++r) {
                ASSERT_EQ(ga->awcrun[r].wcLow, gb->awcrun[r].wcLow);
                ASSERT_EQ(ga->awcrun[r].cGlyphs, gb->awcrun[r].cGlyphs);
                ASSERT_EQ(
                    memcmp(ga->awcrun[r].phg, gb->awcrun[r].phg, ga->awcrun[r].cGlyphs * sizeof(HGLYPH)), 0);
            }
        }
        const WORD cba = ea->cbWidths, cbb = eb->cbWidths;
        ASSERT_EQ(cba, cbb);
        const WORD* wa = ea->pwWidths;
        const WORD* wb = eb->pwWidths;
        ASSERT_EQ(wa == nullptr, wb == nullptr);
        if (wa != nullptr) {
            EXPECT_EQ(memcmp(wa, wb, cba), 0);
        }
        EXPECT_EQ(memcmp(ea->szXlName, eb->szXlName, sizeof(ea->szXlName)), 0);
        const WORD sa = ea->wSymbolSet, sb = eb->wSymbolSet;
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(ea->bBoldSim, eb->bBoldSim);
        EXPECT_EQ(ea->bItalicSim, eb->bItalicSim);
    }
}

// Contexts of one font module share the module's kept table, and what they share is what a context's own
// table built from scratch holds. A module whose metrics differ (two families renamed) gets a table of its
// own that is again its fresh build, and the shipped module's table after it; a context still holding a
// table that was replaced reads it whole.
TEST_F(DeviceFontTable, KeptTablesAreWhatAFreshBuildGivesForEachFontModule) {
    const std::string shipped = testkit::DriverDir() + "/WDRX7T_F.DLL";
    const std::string renamed = std::string(DEVFONT_LONGNAMES_DIR) + "/WDRX7T_F.DLL";
    TableContext first(shipped, false), second(shipped, false), own(shipped, true);
    ASSERT_NE(FontGetEntry(first.P(), 16), nullptr);
    EXPECT_EQ(FontGetEntry(second.P(), 16)->pifi, FontGetEntry(first.P(), 16)->pifi) << "shared";
    EXPECT_NE(FontGetEntry(own.P(), 16)->pifi, FontGetEntry(first.P(), 16)->pifi);
    ExpectSameTable(second.P(), own.P());

    {
        TableContext other(renamed, false), otherOwn(renamed, true);
        ExpectSameTable(other.P(), otherOwn.P());
        int differing = 0;
        for (int i = 0; i < DEVFONT_MAX; ++i) {
            const DEVFONTENTRY* a = FontGetEntry(first.P(), i);
            const DEVFONTENTRY* b = FontGetEntry(other.P(), i);
            ASSERT_TRUE(a != nullptr && b != nullptr) << i;
            differing += a->pifi->cjThis != b->pifi->cjThis || memcmp(a->pifi, b->pifi, a->pifi->cjThis) != 0;
        }
        EXPECT_GT(differing, 0) << "the renamed families' metrics";
    }
    TableContext again(shipped, false);
    EXPECT_NE(FontGetEntry(again.P(), 16)->pifi, FontGetEntry(first.P(), 16)->pifi) << "built again";
    ExpectSameTable(again.P(), own.P());
    ExpectSameTable(first.P(), own.P());
    FontReleaseKeptTable(); // the driver is disabled: the contexts still sharing the table keep it
    ExpectSameTable(again.P(), own.P());
}

// Contexts of the two font modules enabled and disabled on several threads at once (each replacing the
// kept table the others share) each get the table a fresh build of their own module gives.
TEST_F(DeviceFontTable, ContextsOnSeveralThreadsGetTheirOwnModulesTable) {
    const std::string modules[] = {testkit::DriverDir() + "/WDRX7T_F.DLL",
                                   std::string(DEVFONT_LONGNAMES_DIR) + "/WDRX7T_F.DLL"};
    TableContext shipped(modules[0], true), renamed(modules[1], true);
    TableContext* reference[] = {&shipped, &renamed};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const int m = (t + i) % 2;
                TableContext context(modules[m], false);
                ExpectSameTable(context.P(), reference[m]->P());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// ---- The queries
// -------------------------------------------------------------------------------------------

TEST_F(DeviceFontTable, QueriesAnswerForLoadedFacesOnly) {
    Build();
    ULONG_PTR id = 7;
    EXPECT_EQ(FontQueryFont(P(), 0, 0, &id), nullptr);
    EXPECT_EQ(id, 0u);
    const IFIMETRICS* arialIfi = FontGetEntry(P(), 16)->pifi;
    EXPECT_EQ(FontQueryFont(P(), 0, 17, &id), arialIfi);
    EXPECT_EQ(FontQueryFont(P(), 0, 129, &id), nullptr);
    const FD_GLYPHSET* arialGlyphs = FontGetEntry(P(), 16)->pGlyphSet;
    EXPECT_EQ(FontQueryFontTree(P(), 0, 17, QFT_GLYPHSET, &id), arialGlyphs);
    // The resident fonts offer no kerning pairs or ligatures, so these requests give null even for
    // a loaded face.
    EXPECT_EQ(FontQueryFontTree(P(), 0, 17, QFT_KERNPAIRS, &id), nullptr);
    EXPECT_EQ(FontQueryFontTree(P(), 0, 17, QFT_LIGATURES, &id), nullptr);

    FONTOBJ fo{};
    fo.iFace = 0;
    EXPECT_EQ(FontQueryGlyphData(P(), &fo, QFD_MAXEXTENTS, 0, nullptr, nullptr), static_cast<LONG>(FD_ERROR));
    fo.iFace = 129;
    EXPECT_EQ(FontQueryGlyphData(P(), &fo, QFD_MAXEXTENTS, 0, nullptr, nullptr), static_cast<LONG>(FD_ERROR));
    // A font object that is not the engine's has no transform.
    fo.iFace = 17;
    EXPECT_EQ(FontQueryGlyphData(P(), &fo, QFD_MAXEXTENTS, 0, nullptr, nullptr), static_cast<LONG>(FD_ERROR));
    EXPECT_EQ(FontQueryGlyphData(P(), nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr),
              static_cast<LONG>(FD_ERROR));
}

TEST_F(DeviceFontTable, DestroyFontFreesTheParseCacheParsedOrNot) {
    for (DWORD parsed : {1u, 0u}) {
        FONTOBJ fo{};
        // The cache hangs on pvConsumer of the font object, which FontDestroyFont must clear
        // again.
        TTPARSECACHE* cache = FontGetParseCache(&fo);
        ASSERT_NE(cache, nullptr);
        cache->bParsed = parsed;
        // A buffer is attached in both rounds, because it has to be freed even if bParsed is still
        // 0, as when parsing stopped halfway.
        cache->pCmapSubtable = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 64, 0x74736574));
        FontDestroyFont(&fo); // the sanitizer reports what is not freed
        EXPECT_EQ(fo.pvConsumer, nullptr);
    }
    // An object that never got a cache and a null pointer must both be accepted.
    FONTOBJ empty{};
    FontDestroyFont(&empty);
    FontDestroyFont(nullptr);
}

// ---- The repertoire
// ----------------------------------------------------------------------------------------

TEST(ResidentRepertoire, SizeRunsAndTellingValues) {
    int count = 0, below = 0, runs = 0;
    bool previous = false;
    for (DWORD c = 0; c < 0x10000; ++c) {
        const bool in = TxtIsJapaneseResidentChar(static_cast<WORD>(c)) == 1;
        count += in;
        below += in && c < 0x8000;
        // Counts a run where a character is in the repertoire and the one before it is not. The
        // result equals cRuns of the glyph set, so no two of its runs could be joined.
        runs += in && !previous;
        previous = in;
    }
    EXPECT_EQ(count, 7484);
    EXPECT_EQ(runs, 4247);
    EXPECT_EQ(below, 4999);
    // Several values tell Microsoft's mapping of code page 932 from others that decode the same
    // bytes: the double bar is U+2225 and not U+2016, the minus U+FF0D and not U+2212, the wave
    // U+FF5E and not U+301C. Cent, pound and not sign are in only in their full-width forms U+FFE0
    // to U+FFE2.
    const struct {
        WORD c;
        int in;
    } telling[] = {{0x0000, 0}, {0x001F, 0}, {0x0020, 1}, {0x005C, 1}, {0x007E, 1}, {0x007F, 0}, {0x0080, 0},
                   {0x00A0, 0}, {0x00A2, 0}, {0x00A3, 0}, {0x00AC, 0}, {0x00A5, 0}, {0x00A7, 1}, {0x00B0, 1},
                   {0x00D7, 1}, {0x00F7, 1}, {0x2016, 0}, {0x2225, 1}, {0x2212, 0}, {0xFF0D, 1}, {0x301C, 0},
                   {0xFF5E, 1}, {0x2160, 1}, {0x2170, 1}, {0x2460, 1}, {0x3000, 1}, {0x4E00, 1}, {0xE000, 0},
                   {0xE757, 0}, {0xF929, 1}, {0xFA0E, 1}, {0xFF61, 1}, {0xFF9F, 1}, {0xFFA0, 0}, {0xFFFD, 0},
                   {0xFFE0, 1}, {0xFFE1, 1}, {0xFFE2, 1}, {0xF8F0, 0}, {0xF8F3, 0}};
    for (const auto& t : telling) {
        EXPECT_EQ(TxtIsJapaneseResidentChar(t.c), t.in) << std::hex << t.c;
    }
}

// The repertoire equals what glibc's own code page 932 tables decode, less the excluded values.
TEST(ResidentRepertoire, EqualsTheCodePageAsIconvDecodesIt) {
    // A set, because code page 932 has several byte codes for some characters.
    std::set<DWORD> decoded;
    auto decode = [&](const unsigned char* bytes, size_t n) {
        // A new descriptor for each sequence keeps a failed conversion from affecting the next
        // one.
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        char in[2];
        std::memcpy(in, bytes, n);
        char* pin = in;
        DWORD out[2] = {};
        char* pout = reinterpret_cast<char*>(out);
        size_t nin = n, nout = sizeof(out);
        // Accepts only input that is used up and yields exactly one character: 4 of the 8 output
        // bytes are then left. The pair 0xB1 0x41 decodes to a half-width katakana and "A", fills
        // all 8 bytes and is passed over; invalid pairs and lone lead bytes return -1.
        if (iconv(cd, &pin, &nin, &pout, &nout) != static_cast<size_t>(-1) && nin == 0 && nout == 4) {
            decoded.insert(out[0]);
        }
        iconv_close(cd);
    };
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char x[1] = {static_cast<unsigned char>(b)};
        decode(x, 1);
    }
    for (unsigned lead = 0x81; lead < 0x100; ++lead) {
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            const unsigned char x[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            decode(x, 2);
        }
    }
    for (DWORD c = 0; c < 0x10000; ++c) {
        // These values are taken out whether or not iconv decodes them: the control characters,
        // 0x7F and 0x80, the 1880 user-defined characters from U+E000 to U+E757, and U+F8F0 to
        // U+F8F3.
        const bool excluded = c < 0x20 || c == 0x7F || c == 0x80 || (c >= 0xE000 && c <= 0xE757) ||
                              (c >= 0xF8F0 && c <= 0xF8F3);
        const bool expected = !excluded && decoded.count(c) == 1;
        ASSERT_EQ(TxtIsJapaneseResidentChar(static_cast<WORD>(c)) == 1, expected) << std::hex << c;
    }
}

} // namespace
