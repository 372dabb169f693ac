// Substitution of TrueType fonts by resident fonts: the byte-sum rows of the job settings, the repertoire
// and symbol checks, bad rows from an application's settings, the resident font's SetFont name, attributes
// and codes; and the description's substitution rows against the family names GDI reports.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <windows.h>
#include <winddi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <drvdefaults.h>
#include <winplat/engine.hpp>
#include <xpdfile.h>

#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/rdpdev.h"
#include "text/devfont.h"
#include "text/fontcache.h"

namespace {

// Lets unique_ptr hand the context to RdFreePdev, the counterpart of RdAllocPdev. unique_ptr calls
// its deleter only for a non-null pointer, so p needs no check here.
struct PdevDeleter {
    void operator()(RDPDEV* p) const { RdFreePdev(p); }
};

// Computes the key of a substitution row. The bytes are taken as unsigned, so that Shift-JIS bytes
// from 0x80 up add to the sum and do not lower it. "Arial" gives 65 + 114 + 105 + 97 + 108 = 489.
// The order of the bytes does not count, so two names made of the same letters share a key.
LONG ByteSum(const std::string& s) {
    LONG sum = 0;
    for (unsigned char c : s) {
        sum += c;
    }
    return sum;
}

// An IFIMETRICS of a TrueType font with its family name behind it.
struct TrueTypeMetrics {
    explicit TrueTypeMetrics(BYTE charset, const std::u16string& family = u"Face") {
        // The size is rounded up to whole 8-byte elements; "Face" needs (4 + 1) * 2 = 10 bytes
        // behind the structure. resize fills with zeros, which supplies the name's terminator and
        // leaves 0 in each field not set below.
        block.resize((sizeof(IFIMETRICS) + (family.size() + 1) * 2 + 7) / 8);
        auto* ifi = Get();
        ifi->cjThis = static_cast<ULONG>(block.size() * 8);
        // The family name is found by a byte offset from the start of the structure, so the block
        // can be copied as a whole.
        ifi->dpwszFamilyName = sizeof(IFIMETRICS);
        ifi->jWinCharSet = charset;
        ifi->fwdUnitsPerEm = 2048;
        std::memcpy(reinterpret_cast<BYTE*>(ifi) + sizeof(IFIMETRICS), family.data(), family.size() * 2);
    }
    IFIMETRICS* Get() { return reinterpret_cast<IFIMETRICS*>(block.data()); }
    // ULONGLONG elements keep the block aligned for IFIMETRICS. A pointer from Get() holds only as
    // long as this object lives.
    std::vector<ULONGLONG> block;
};

// Gives each test a context with the real font module loaded, the full table of 128 entries and
// three known substitution rows. Tests change the settings through Oem(), which reaches into the
// context's own job settings, so a change takes effect in the next call of Substitute.
class Substitution : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        pdev_.reset(RdAllocPdev());
        ASSERT_NE(pdev_, nullptr);
        OEMDEV* oem = Oem();
        // The count has to be in the settings before RDEVENT_ENABLEPDEV, because the table is
        // built to that size during the event.
        oem->byFontCacheMax = 128;
        std::u16string path = testkit::WinPath(testkit::DriverDir() + "/WDRX7T_F.DLL");
        pdev_->Device.hFontModule = EngLoadModule(reinterpret_cast<LPWSTR>(path.data()));
        ASSERT_NE(pdev_->Device.hFontModule, nullptr);
        FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_ENABLEPDEV);
        // Rows: Arial -> family 5, "MS Gothic" in code page 932 -> family 29, Symbol -> family 20.
        SetRow(0, ByteSum("Arial"), 5);
        SetRow(1, ByteSum("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"), 29);
        SetRow(2, ByteSum("Symbol"), 20);
        oem->SubFontEntryNum = 3;
    }
    void TearDown() override {
        // The table is dropped while the font module and the context it was built with still
        // exist; the module and the context go after it.
        FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_DISABLEPDEV);
        EngFreeModule(pdev_->Device.hFontModule);
        pdev_.reset();
        MachineTest::TearDown();
    }
    OEMDEV* Oem() { return RdGetPrivateDevmode(RdGetJobDevmode(pdev_.get())); }
    // Writes one row: the key into one array and the family number into the other, both at index
    // i. The key is copied as bytes at i * 4, so the access does not depend on the alignment of
    // the array. The index is not checked; callers keep it below 27.
    void SetRow(int i, LONG key, BYTE family) {
        std::memcpy(reinterpret_cast<BYTE*>(Oem()->SubTTFontNameNumber) + i * sizeof(LONG), &key,
                    sizeof(key));
        Oem()->bySubPrnFontIndex[i] = family;
    }
    // Builds a font object, a string object and metrics by hand and returns the entry chosen for
    // them, or -1 for none. The metrics keep the family name "Face", so a match with a row can
    // come only from the family argument.
    INT Substitute(const std::string& family, BYTE charset, const std::u16string& text, FLONG flFontType = 0,
                   USHORT fsSelection = 0, FLONG flAccel = 0) {
        TrueTypeMetrics m(charset);
        m.Get()->fsSelection = fsSelection;
        FONTOBJ fo{};
        fo.flFontType = FO_TYPE_TRUETYPE | flFontType;
        // STROBJ takes a non-const pointer, hence the local copy; it outlives the call below.
        std::u16string chars = text;
        STROBJ so{};
        so.cGlyphs = static_cast<ULONG>(chars.size());
        so.pwszOrg = reinterpret_cast<LPWSTR>(chars.data());
        so.flAccel = flAccel;
        // An at sign in front marks a vertical face. It stays in the name and in the length that
        // are passed on.
        const bool vertical = !family.empty() && family[0] == '@';
        return TxtSubstituteFont(pdev_.get(), &fo, &so, m.Get(), family.c_str(),
                                 static_cast<INT>(family.size()), vertical);
    }
    std::unique_ptr<RDPDEV, PdevDeleter> pdev_;
};

// Code page 932 bytes of the Japanese name of MS Gothic: full-width M and S, a plain space and
// four katakana. They sum to 1383, the key of row 1.
const std::string kGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// A family number n leads to the four entries from (n - 1) * 4: regular, bold, italic, bold
// italic. Family 5 starts at (5 - 1) * 4 = 16, and bold adds 1, italic 2. Each style may come from
// the simulation flags of the font object or from fsSelection, and the cases mix both sources.
TEST_F(Substitution, RowsByByteSumWithStyleAndRepertoire) {
    struct Case {
        const char* what;
        std::string family;
        BYTE charset;
        std::u16string text;
        FLONG sim;
        USHORT selection;
        INT entry;
    };
    // The vertical case would fail if the at sign were summed: 1383 + 64 = 1447 is the key of no
    // row. "Arial Black" shows that a longer name does not match by its beginning, since its sum
    // is 998 and not 489.
    const Case cases[] = {
        {"Arial regular", "Arial", ANSI_CHARSET, u"Abc\u00E9", 0, 0, 16},
        {"bold by fsSelection", "Arial", ANSI_CHARSET, u"Abc", 0, FM_SEL_BOLD, 17},
        {"italic simulated", "Arial", ANSI_CHARSET, u"Abc", FO_SIM_ITALIC, 0, 18},
        {"bold italic", "Arial", ANSI_CHARSET, u"Abc", FO_SIM_BOLD, FM_SEL_ITALIC, 19},
        {"a character above 0xFF", "Arial", ANSI_CHARSET, u"A\u20AC", 0, 0, -1},
        {"no row", "Arial Black", ANSI_CHARSET, u"Abc", 0, 0, -1},
        {"Japanese inside the repertoire", kGothic, SHIFTJIS_CHARSET, u"\u3042\u4E00\uFF71A", 0, 0, 112},
        {"Japanese bold", kGothic, SHIFTJIS_CHARSET, u"\u3042", FO_SIM_BOLD, 0, 113},
        {"wave dash outside the repertoire", kGothic, SHIFTJIS_CHARSET, u"\u3042\u301C", 0, 0, -1},
        {"user-defined character", kGothic, SHIFTJIS_CHARSET, u"\uE000", 0, 0, -1},
        {"vertical face: the at sign is not summed", "@" + kGothic, SHIFTJIS_CHARSET, u"\u3042", 0, 0, 112},
        {"symbol", "Symbol", SYMBOL_CHARSET, u"\uF061\uF062", 0, 0, 76},
        {"row's font of another character set", "Arial", SHIFTJIS_CHARSET, u"A", 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Substitute(c.family, c.charset, c.text, c.sim, c.selection), c.entry) << c.what;
    }
}

TEST_F(Substitution, SettingsThatTurnItOff) {
    // With SO_GLYPHINDEX_TEXTOUT the string holds glyph indices instead of characters, so there is
    // nothing to compare with a repertoire.
    EXPECT_EQ(Substitute("Arial", ANSI_CHARSET, u"A", 0, 0, SO_GLYPHINDEX_TEXTOUT), -1);
    Oem()->nTTFont = 1;
    EXPECT_EQ(Substitute("Arial", ANSI_CHARSET, u"A"), -1);
    // Set back to 0, so that the next refusal can come from the row count alone.
    Oem()->nTTFont = 0;
    Oem()->SubFontEntryNum = 0;
    EXPECT_EQ(Substitute("Arial", ANSI_CHARSET, u"A"), -1);
    // Only the loaded device fonts can take a string.
    Oem()->SubFontEntryNum = 3;
    // A new count takes effect only when the table is built again, hence the disable and enable
    // around the change.
    FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_DISABLEPDEV);
    // Sixteen entries are 0 to 15, so Arial's entry 16 is the first one left out although its row
    // still matches.
    Oem()->byFontCacheMax = 16;
    FontCacheEvent(pdev_.get(), RdGetJobDevmode(pdev_.get()), RDEVENT_ENABLEPDEV);
    EXPECT_EQ(Substitute("Arial", ANSI_CHARSET, u"A"), -1);
}

// Rows from an application's settings are outside input: no row beyond the 27 is read and no family
// number names an entry outside the table.
TEST_F(Substitution, BadRowsGiveNoSubstitution) {
    const LONG arial = ByteSum("Arial");
    struct Case {
        const char* what;
        // A WORD, so that a count of 300 fits, which is far more than the rows that exist.
        WORD rows;
        int row;
        BYTE family;
        INT entry;
    };
    // The family numbers test both ends of the table: 32 gives (32 - 1) * 4 = 124, the last group
    // of 128 entries, while 33 would give 128, one past the end, and 0 would give -4.
    const Case cases[] = {
        {"row 27 of a count of 300", 300, 27, 5, -1},
        {"row 26 of a count of 300", 300, 26, 5, 16},
        {"family number 0", 1, 0, 0, -1},
        {"family number 33", 1, 0, 33, -1},
        {"family number 255", 1, 0, 255, -1},
        {"family number 32", 1, 0, 32, 124},
    };
    for (const Case& c : cases) {
        // Clears the rows from SetUp and from the case before. Otherwise row 0 would still hold
        // Arial's key and hide whether the row under test was read.
        std::memset(Oem()->SubTTFontNameNumber, 0, sizeof(Oem()->SubTTFontNameNumber));
        std::memset(Oem()->bySubPrnFontIndex, 0, sizeof(Oem()->bySubPrnFontIndex));
        // Row 27 lies behind the two arrays: a reader of more than 27 rows would find the sum there.
        auto* raw = reinterpret_cast<BYTE*>(Oem());
        // The bytes at row 27 belong to other fields of the settings. They are kept here and put
        // back after the check, so that later cases and TearDown work with the settings unchanged.
        BYTE keptKey[4], keptIndex;
        std::memcpy(keptKey, raw + 6748 + 27 * 4, 4);
        keptIndex = raw[5852 + 27];
        if (c.row < 27) {
            SetRow(c.row, arial, c.family);
        } else {
            // Written through raw offsets, 6748 + 108 for the key and 5852 + 27 for the family
            // number, because index 27 is outside both arrays.
            std::memcpy(raw + 6748 + 27 * 4, &arial, 4);
            raw[5852 + 27] = c.family;
        }
        Oem()->SubFontEntryNum = c.rows;
        // Entry 124 is a Shift-JIS font, and a font whose character set differs from the text's is
        // refused. With ANSI_CHARSET the case would give -1 for a reason that has nothing to do
        // with the family number.
        const BYTE charset = c.family == 32 ? SHIFTJIS_CHARSET : ANSI_CHARSET;
        EXPECT_EQ(Substitute("Arial", charset, u"A"), c.entry) << c.what;
        std::memcpy(raw + 6748 + 27 * 4, keptKey, 4);
        raw[5852 + 27] = keptIndex;
    }
}

// Works on entries directly, without a choice by TxtChooseFont. iEntry and pEntry are therefore
// set together by hand before each call.
TEST_F(Substitution, ResidentNameAttributesAndCodes) {
    TXTFONTCHOICE choice{};
    choice.bDevice = TRUE;
    struct NameCase {
        INT entry;
        BOOL vertical;
        const char* name;
        FLOAT bold, shear;
    };
    // Names are padded with blanks to 16 characters. The at sign of a vertical face takes one of
    // these places, so "@HGGothicB" is followed by 6 blanks instead of 7. Courier has its bold in
    // the name, "Bd" at the end, and needs no attribute; HGGothicB has one name for four styles,
    // and bold and italic come from the boldness and shear values.
    const NameCase names[] = {
        {16, FALSE, "Arial           ", 0, 0},         {41, FALSE, "Courier       Bd", 0, 0},
        {112, TRUE, "@HGGothicB      ", 0, 0},         {113, FALSE, "HGGothicB       ", 0.015f, 0},
        {114, FALSE, "HGGothicB       ", 0, 0.31623f}, {115, FALSE, "HGGothicB       ", 0.015f, 0.31623f}};
    for (const NameCase& n : names) {
        choice.iEntry = n.entry;
        choice.pEntry = FontGetEntry(pdev_.get(), n.entry);
        choice.bVertical = n.vertical;
        ASSERT_NE(choice.pEntry, nullptr);
        BYTE name[64];
        TxtDeviceFontName(&choice, name);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), n.name);
        EXPECT_EQ(name[16], 0);
        // Starting at -1 shows that the function writes all three values, also where the result is
        // 0.
        FLOAT bold = -1, sx = -1, sy = -1;
        TxtDeviceCharAttributes(&choice, &bold, &sx, &sy);
        EXPECT_FLOAT_EQ(bold, n.bold);
        EXPECT_FLOAT_EQ(sx, n.shear);
        EXPECT_FLOAT_EQ(sy, 0);
    }

    struct CodeCase {
        INT entry;
        std::u16string text;
        BOOL wide, dbcs;
        std::vector<BYTE> bytes;
    };
    // One double-byte character makes the whole string wide: "A" beside a hiragana becomes 0x0041,
    // stored low byte first as 41 00. bDoubleByte follows the font and not the string, so it stays
    // TRUE for the half-width text that is sent as bytes.
    const CodeCase codes[] = {
        // Code page 1252: e acute 0xE9, euro 0x80.
        {16, u"A\u00E9\u20AC", FALSE, FALSE, {0x41, 0xE9, 0x80}},
        {76, u"\uF061!", FALSE, FALSE, {0x61, 0x21}},
        // Shift-JIS: hiragana a is 0x82A0, one 16-bit code per character.
        {112, u"\u3042A", TRUE, TRUE, {0xA0, 0x82, 0x41, 0x00}},
        // Half-width katakana and ASCII only: bytes.
        {112, u"\uFF71A", FALSE, TRUE, {0xB1, 0x41}},
    };
    for (const CodeCase& c : codes) {
        choice.iEntry = c.entry;
        choice.pEntry = FontGetEntry(pdev_.get(), c.entry);
        choice.pifi = choice.pEntry->pifi;
        std::u16string text = c.text;
        STROBJ so{};
        so.cGlyphs = static_cast<ULONG>(text.size());
        so.pwszOrg = reinterpret_cast<LPWSTR>(text.data());
        TXTCODES out;
        TxtMakeDeviceCodes(&choice, &so, &out);
        EXPECT_EQ(out.bWide, c.wide);
        EXPECT_EQ(out.bDoubleByte, c.dbcs);
        EXPECT_EQ(out.cCodes, text.size());
        // cCodes counts characters, not bytes: two wide codes are 4 bytes.
        const size_t n = out.cCodes * (out.bWide ? 2 : 1);
        ASSERT_EQ(n, c.bytes.size());
        EXPECT_EQ(
            std::vector<BYTE>(static_cast<const BYTE*>(out.pCodes), static_cast<const BYTE*>(out.pCodes) + n),
            c.bytes);
        TxtFreeCodes(&out);
    }
}

// Font objects of the engine as GDI realises them for the printer: Arial in code page 1252 and a Japanese
// face with a string inside the repertoire are drawn by resident fonts with their names and symbol sets.
TEST_F(Substitution, EngineFontsOfArialAndAJapaneseFaceChooseResidentFonts) {
    struct Case {
        const char16_t* face;
        BYTE charset;
        std::u16string text;
        BOOL device;
        INT entry;
        const char* name;
        WORD symbolSet;
    };
    // The second Japanese string contains the wave dash U+301C, which the resident repertoire
    // lacks, and Courier New has no row in this fixture. Both stay with their TrueType font.
    const Case cases[] = {
        {u"Arial", ANSI_CHARSET, u"Total \u20AC 12", TRUE, 16, "Arial           ", 629},
        {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET,
         u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8", TRUE, 112, "HGGothicB       ", 619},
        {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, u"\u65E5\u301C", FALSE, -1, "", 0},
        {u"Courier New", ANSI_CHARSET, u"Total", FALSE, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LOGFONTW lf{};
        // A negative height asks for the em size: 100 pixels at 600 dpi are 12 points.
        lf.lfHeight = -100;
        lf.lfCharSet = c.charset;
        lstrcpynW(lf.lfFaceName, reinterpret_cast<LPCWSTR>(c.face), LF_FACESIZE);
        FONTOBJ* fo = winplat::engine::CreateFontObj(lf, 600, 600);
        ASSERT_NE(fo, nullptr);
        STROBJ* so = winplat::engine::CreateStrObj(fo, reinterpret_cast<const WCHAR*>(c.text.data()),
                                                   static_cast<ULONG>(c.text.size()), {});
        ASSERT_NE(so, nullptr);
        TXTFONTCHOICE choice;
        // TXTFONT_CHOSEN is also the answer when no resident font fits; bDevice tells the two
        // outcomes apart.
        ASSERT_EQ(TxtChooseFont(pdev_.get(), fo, so, &choice), TXTFONT_CHOSEN);
        EXPECT_EQ(choice.bDevice, c.device);
        EXPECT_EQ(choice.dwFontKey, fo->iUniq + STROBJ_dwGetCodePage(so));
        // The units per em are those of the TrueType font in both outcomes, although pifi is the
        // resident entry's when bDevice is set.
        EXPECT_EQ(choice.fwdUnitsPerEm, FONTOBJ_pifi(fo)->fwdUnitsPerEm);
        if (c.device) {
            EXPECT_EQ(choice.iEntry, c.entry);
            EXPECT_EQ(choice.wSymbolSet, c.symbolSet);
            EXPECT_EQ(choice.pifi, FontGetEntry(pdev_.get(), c.entry)->pifi);
            BYTE name[64];
            TxtDeviceFontName(&choice, name);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), c.name);
            TXTCODES codes;
            TxtMakeDeviceCodes(&choice, so, &codes);
            EXPECT_EQ(codes.cCodes, c.text.size());
            EXPECT_EQ(codes.bWide, c.charset == SHIFTJIS_CHARSET);
            TxtFreeCodes(&codes);
        } else {
            EXPECT_EQ(choice.wSymbolSet, 0);
            EXPECT_EQ(choice.pifi, FONTOBJ_pifi(fo));
        }
        // The string object was made for the font object, so it is deleted first.
        winplat::engine::DeleteStrObj(so);
        winplat::engine::DeleteFontObj(fo);
    }
}

// Glyph and extent metrics of a device font for a font object the engine realised: the leading by point
// size and family, the descent of fixed-pitch fonts, the advance of a glyph.
TEST_F(Substitution, DeviceFontMetricsOfARealisedFont) {
    Oem()->nResoV = 600;
    DEVFONTENTRY* arial = FontGetEntry(pdev_.get(), 16);
    ASSERT_NE(arial, nullptr);
    IFIMETRICS* ifi = arial->pifi;
    // Sets a box of 746 + 254 = 1000 units in the loaded entry itself. The change lasts until
    // TearDown drops the table.
    ifi->rclFontBox.top = 746;
    ifi->rclFontBox.bottom = -254;
    struct Case {
        LONG points;
        BYTE pitchFamily;
        LONG leading; // lNonLinearExtLeading: G points at 600 dpi, in 28.4
    };
    // The division comes before the shift to 28.4, so the leading is whole pixels: 3 * 600 / 72 is
    // 25, times 16 gives 400. At 14 points the family decides: 4 points for swiss, 2 for roman,
    // none for fixed pitch.
    const Case cases[] = {{12, FF_SWISS | VARIABLE_PITCH, 2 * 600 / 72 * 16},
                          {13, FF_SWISS | VARIABLE_PITCH, 3 * 600 / 72 * 16},
                          {14, FF_SWISS | VARIABLE_PITCH, 4 * 600 / 72 * 16},
                          {14, FF_ROMAN | VARIABLE_PITCH, 2 * 600 / 72 * 16},
                          {14, FF_MODERN | FIXED_PITCH, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ifi->jWinPitchAndFamily = c.pitchFamily;
        // The em of the entry (1000 units) through the font's transform, as the query measures it.
        bool found = false;
        // Searches for a height whose transform gives the wanted point size. A point is 600 / 72 =
        // 8.33 pixels, and 1000 units of an em of 2048 need a height 2.048 times as large, about
        // 17 per point. For 12 points the search covers 174 to 263.
        for (LONG height = c.points * 17 - 30; height < c.points * 17 + 60 && !found; ++height) {
            LOGFONTW lf{};
            lf.lfHeight = -height;
            lstrcpynW(lf.lfFaceName, TEXT("Arial"), LF_FACESIZE);
            FONTOBJ* fo = winplat::engine::CreateFontObj(lf, 600, 600);
            ASSERT_NE(fo, nullptr);
            POINTL in{0, -1000}, out{};
            ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(fo), XF_LTOFX, 1, &in, &out));
            // XF_LTOFX gives 28.4 values, so the shift leaves whole pixels; 100 to 108 pixels
            // count as 12 points.
            const LONG pixels = std::abs(out.y) >> 4;
            if (pixels * 72 / 600 == c.points) {
                found = true;
                // Face numbers start at 1, so 17 makes the queries use entry 16 with this object's
                // transform.
                fo->iFace = 17;
                // Without a buffer the query returns the size it needs; the call with a buffer
                // returns the same 124.
                EXPECT_EQ(FontQueryGlyphData(pdev_.get(), fo, QFD_MAXEXTENTS, 0, nullptr, nullptr), 124);
                FD_DEVICEMETRICS dm{};
                ASSERT_EQ(FontQueryGlyphData(pdev_.get(), fo, QFD_MAXEXTENTS, 0, nullptr, &dm), 124);
                EXPECT_EQ(dm.lNonLinearExtLeading, c.leading);
                EXPECT_EQ(dm.fxMaxAscender % 16, 0);
                // A box 1000 units high has no excess: fixed pitch keeps the full descent.
                POINTL d{0, 254}, dd{};
                XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(fo), XF_LTOFX, 1, &d, &dd);
                // Rounds to the nearest whole pixel in 28.4: 25.4 pixels are 406, and (406 + 8) &
                // ~15 is 400, or 25 pixels.
                EXPECT_EQ(dm.fxMaxDescender, (std::abs(dd.y) + 8) & ~15);
                GLYPHDATA gd{};
                ASSERT_EQ(FontQueryGlyphData(pdev_.get(), fo, QFD_GLYPHANDBITMAP, 'A', &gd, nullptr), 0);
                EXPECT_EQ(gd.hg, static_cast<HGLYPH>('A'));
                EXPECT_EQ(gd.fxA, 0);
                EXPECT_EQ(gd.fxAB, gd.fxD);
                EXPECT_EQ(gd.fxD % 16, 0);
                EXPECT_GT(gd.fxD, 0);
                // ptqD is 32.32 fixed point, so its upper half must be the same pixel count as the
                // 28.4 advance divided by 16.
                EXPECT_EQ(gd.ptqD.x.QuadPart >> 32, gd.fxD / 16);
                EXPECT_EQ(FontQueryGlyphData(pdev_.get(), fo, 99, 'A', &gd, nullptr),
                          static_cast<LONG>(FD_ERROR));
                fo->iFace = 0;
            }
            winplat::engine::DeleteFontObj(fo);
        }
        // Without this check a search that met no fitting height would pass with nothing tested.
        EXPECT_TRUE(found);
    }
}

// Every substitution row of the description, as the settings load it with the real font library, has the
// key that GDI's family name for its face gives, for every face the machine has; Japanese applications name
// the faces in Japanese.
TEST(SubstitutionRows, KeysMatchTheFamilyNamesGdiReports) {
    testkit::ScopedMachine machine;
    const std::string dir = testkit::DriverDir();
    std::u16string xpdPath = testkit::WinPath(dir + "/WDRX7T_D.XPD");
    PXPDFILE file = XpdOpenFile(reinterpret_cast<LPCWSTR>(xpdPath.c_str()));
    ASSERT_NE(file, nullptr);
    HMODULE lib = LoadLibraryW(testkit::WinPath(dir + "/WDRX7T_F.DLL").c_str());
    ASSERT_NE(lib, nullptr);
    auto oem = std::make_unique<OEMDEV>();
    // Zeroed first, so that the row count and names seen below come from the load.
    std::memset(oem.get(), 0, sizeof(OEMDEV));
    ASSERT_TRUE(LoadDeviceFontSubstitution(lib, file, TEXT("WDRX7T_F.DLL"), oem.get()));
    XpdCloseFile(file);
    FreeLibrary(lib);
    ASSERT_GE(oem->SubFontEntryNum, 21);

    HDC dc = CreateCompatibleDC(nullptr);
    bool japanese = false;
    int checked = 0;
    for (int i = 0; i < oem->SubFontEntryNum; ++i) {
        // The name is cut at 32 bytes, so a field filled to its end without a terminator is not
        // read past.
        const std::string face(oem->SubTTFontName[i], strnlen(oem->SubTTFontName[i], 32));
        SCOPED_TRACE(face);
        WCHAR wface[LF_FACESIZE] = {};
        ASSERT_GT(MultiByteToWideChar(932, 0, face.c_str(), -1, wface, LF_FACESIZE), 0);
        // Families from 29 up are the Shift-JIS entries from (29 - 1) * 4 = 112. Families 20 and
        // 26 are entries 76 and 100, Symbol and Wingdings, which GDI finds under the symbol
        // character set.
        const bool sjis = oem->bySubPrnFontIndex[i] >= 29;
        const bool symbol = oem->bySubPrnFontIndex[i] == 20 || oem->bySubPrnFontIndex[i] == 26;
        LOGFONTW lf{};
        lf.lfHeight = -40;
        lf.lfCharSet = static_cast<BYTE>(sjis ? SHIFTJIS_CHARSET : (symbol ? SYMBOL_CHARSET : ANSI_CHARSET));
        lstrcpynW(lf.lfFaceName, wface, LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        // The first call returns the size, as the strings lie behind the structure; the second one
        // fills the buffer.
        UINT cb = GetOutlineTextMetricsW(dc, 0, nullptr);
        ASSERT_GT(cb, 0u);
        std::vector<ULONGLONG> buf((cb + 7) / 8);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
        ASSERT_EQ(GetOutlineTextMetricsW(dc, cb, otm), cb);
        // otmpFamilyName is declared as a pointer but holds a byte offset from the start of the
        // structure.
        const auto* family = reinterpret_cast<LPCWSTR>(reinterpret_cast<BYTE*>(otm) +
                                                       reinterpret_cast<ULONG_PTR>(otm->otmpFamilyName));
        // A face the machine lacks is replaced by another one, whose name GDI reports: nothing to compare.
        if (std::u16string(reinterpret_cast<const char16_t*>(family)) !=
            reinterpret_cast<const char16_t*>(wface)) {
            SelectObject(dc, old);
            DeleteObject(font);
            continue;
        }
        ++checked;
        CHAR bytes[64] = {};
        TxtToCodePage932(family, -1, bytes, sizeof(bytes));
        // The key is summed over the name in the code page of the font's character set, so the 932
        // bytes are replaced for the other faces.
        if (!sjis) {
            TxtToCodePage1252(family, -1, bytes, sizeof(bytes));
        }
        LONG key;
        std::memcpy(&key, reinterpret_cast<BYTE*>(oem->SubTTFontNameNumber) + i * sizeof(LONG), sizeof(key));
        EXPECT_EQ(ByteSum(bytes), key);
        // Reached only after the name comparison, so the flag also requires that the machine has
        // the face.
        japanese = japanese || face == kGothic;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    EXPECT_TRUE(japanese) << "no row for the Japanese name of MS Gothic";
    // Arial, Times New Roman, Courier New and the four Japanese faces under both their names.
    EXPECT_GE(checked, 11);
}

} // namespace
