// Load_CmnDevCap on the built description: every table and field holds what the source text
// data/q8450n/WDRX7T_D.xpds says. Expected values are read from the source text (or typed here from it).
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <strings.h>

using namespace devcaptest;

namespace {

// Each test compares two readings of one description: the source text parsed here and the built
// file loaded by Load_CmnDevCap. Both are made anew for each test, and a fatal failure in SetUp
// keeps the test body from running. Members are destroyed in reverse order, so the record goes
// before the file it was loaded from.
struct Built : DevCapTest {
    void SetUp() override {
        DevCapTest::SetUp();
        source = ParseSource(testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds"));
        file = OpenHost(BuiltDescription());
        ASSERT_TRUE(file) << BuiltDescription();
        record.reset(Load_CmnDevCap(file.get()));
        ASSERT_TRUE(record);
    }
    // ASSERT macros need a void function, so a section that is not found is recorded with EXPECT
    // and an empty one is returned. The static object gives the returned reference something that
    // outlives the call.
    const Section& Src(const std::string& name) {
        const Section* s = FindSection(source, name);
        EXPECT_NE(s, nullptr) << "section " << name << " not in the source";
        static const Section empty;
        return s ? *s : empty;
    }
    std::vector<Section> source;
    File file;
    Record record;
};

// The offset is in bytes, whatever T is. Copying with memcpy avoids the alignment and aliasing
// trouble of casting the pointer to T.
template <typename T> T At(const BYTE* p, size_t offset) {
    T v;
    memcpy(&v, p + offset, sizeof(v));
    return v;
}
// The key begins at byte 4, after the DWORD that holds the item's size, and may fill 32 bytes, up
// to the id at byte 36. The strnlen bound keeps the read inside the field when there is no
// terminator.
std::string KeyAt(const BYTE* item) {
    return std::string(reinterpret_cast<const char*>(item + 4),
                       strnlen(reinterpret_cast<const char*>(item + 4), 32));
}
// Here offset counts bytes but chars counts 16-bit units, hence 2 * i: with offset 48 the third
// unit is read at byte 52. Reading ends at the first zero unit or at the end of the field, and the
// result is UTF-8 so that it compares with the source text.
std::string TextAt(const BYTE* item, size_t offset, size_t chars) {
    std::u16string s;
    for (size_t i = 0; i < chars; i++) {
        char16_t c = At<char16_t>(item, offset + 2 * i);
        if (c == 0)
            break;
        s += c;
    }
    return testkit::U8(s);
}
// The counterpart of TextAt for single-byte fields; chars is the field's full size, so a value
// that fills it without a terminator is still read within bounds.
std::string CharsAt(const BYTE* item, size_t offset, size_t chars) {
    return std::string(reinterpret_cast<const char*>(item + offset),
                       strnlen(reinterpret_cast<const char*>(item + offset), chars));
}
// words[0] is the entry's key and words[1] its display text. A lone "-" or a missing second word
// both mean that the item has no text, which the record shows as an empty string.
std::string Text(const Statement& e) {
    return e.words.size() > 1 && e.words[1] != "-" ? e.words[1] : "";
}
// Walks the items by their first key byte, at offset 4, until an empty key. There is no other
// bound, so the table must be non-null, must end with such an item, and cbItem must be its real
// item size. The end item is not counted: three entries and an empty fourth give 3.
size_t Count(const BYTE* table, size_t cbItem) {
    size_t n = 0;
    while (table[n * cbItem + 4] != 0)
        n++;
    return n;
}

// Option-like tables: key, id, mark, display text and command value of each item against the entries.
struct OptionTable {
    const char* section;
    // The tables have different item types, so each getter returns a plain void pointer and the
    // checks work on byte offsets.
    std::function<const void*(PCMNDCDATA)> table;
    // Used both as the step from item to item and as the value expected in the item's leading size
    // field.
    size_t cbItem;
    // Capacity of the display text in 16-bit units, not bytes. The text starts at byte 48, so 32
    // units end at 48 + 64 = 112 and 48 units at 48 + 96 = 144, which is where the command value
    // begins in those tables.
    size_t cchText;
    size_t cmdOffset; // 0: the table keeps no command value
    // The mark is expected at byte 44; "Combination" and "Folding" are the two tables whose items
    // carry 0 there.
    WORD wMark;
};

// The sizes are typed as numbers instead of sizeof and offsetof, so a change in an item's layout
// fails the test instead of moving the expectation with it. For "MediaWeight" the text takes 736
// units, 48 + 1472 = 1520, and 128 bytes of command value end at 1648, the item size. Where an
// item is larger than its command value's end, as in "Staple" with 288 against 240, the bytes
// after it are not compared here.
const OptionTable kOptionTables[] = {
    {"OutputTray", [](PCMNDCDATA d) { return (const void*)d->pOutputTray; }, 272, 48, 144, CMNDC_ITEM_MARK},
    {"MediaWeight", [](PCMNDCDATA d) { return (const void*)d->pMediaWeight; }, 1648, 736, 1520,
     CMNDC_ITEM_MARK},
    {"MediaColor", [](PCMNDCDATA d) { return (const void*)d->pMediaColor; }, 240, 32, 112, CMNDC_ITEM_MARK},
    {"Combination", [](PCMNDCDATA d) { return (const void*)d->pCombination; }, 240, 32, 112, 0},
    {"Folding", [](PCMNDCDATA d) { return (const void*)d->pFolding; }, 272, 48, 144, 0},
    {"HolePunch", [](PCMNDCDATA d) { return (const void*)d->pHolePunch; }, 288, 32, 112, CMNDC_ITEM_MARK},
    {"OutputOrder", [](PCMNDCDATA d) { return (const void*)d->pOutputOrder; }, 240, 32, 112, CMNDC_ITEM_MARK},
    {"PerPageListPrintType", [](PCMNDCDATA d) { return (const void*)d->pPerPageListPrintType; }, 240, 32, 112,
     CMNDC_ITEM_MARK},
    {"MediaPrePunched", [](PCMNDCDATA d) { return (const void*)d->pMediaPrePunched; }, 240, 32, 112,
     CMNDC_ITEM_MARK},
    {"Staple", [](PCMNDCDATA d) { return (const void*)d->pStaple; }, 288, 32, 112, CMNDC_ITEM_MARK},
    {"PerPageListStaple", [](PCMNDCDATA d) { return (const void*)d->pPerPageListStaple; }, 240, 32, 112,
     CMNDC_ITEM_MARK},
    {"OutputMethod", [](PCMNDCDATA d) { return (const void*)d->pOutputMethod; }, 272, 48, 144,
     CMNDC_ITEM_MARK},
    {"JobRetention", [](PCMNDCDATA d) { return (const void*)d->pJobRetention; }, 144, 48, 0, CMNDC_ITEM_MARK},
    {"OvlForm_Location", [](PCMNDCDATA d) { return (const void*)d->pOvlFormLocation; }, 272, 48, 144,
     CMNDC_ITEM_MARK},
    {"Prof_Location", [](PCMNDCDATA d) { return (const void*)d->pProfLocation; }, 272, 48, 144,
     CMNDC_ITEM_MARK},
    {"OHP_Interleave", [](PCMNDCDATA d) { return (const void*)d->pOHPInterleave; }, 272, 48, 144,
     CMNDC_ITEM_MARK},
    {"PaperArrangement", [](PCMNDCDATA d) { return (const void*)d->pPaperArrangement; }, 272, 48, 144,
     CMNDC_ITEM_MARK},
    {"DoubleSides", [](PCMNDCDATA d) { return (const void*)d->pDoubleSides; }, 144, 48, 0, CMNDC_ITEM_MARK},
    {"SelectColor", [](PCMNDCDATA d) { return (const void*)d->pSelectColor; }, 144, 48, 0, CMNDC_ITEM_MARK},
    {"MediaType", [](PCMNDCDATA d) { return (const void*)d->pMediaType; }, 240, 32, 112, CMNDC_ITEM_MARK},
    {"InTray", [](PCMNDCDATA d) { return (const void*)d->pInTray; }, 256, 32, 112, CMNDC_ITEM_MARK},
};

TEST_F(Built, OptionTablesHoldTheSourceEntries) {
    for (const OptionTable& t : kOptionTables) {
        SCOPED_TRACE(t.section);
        const BYTE* table = static_cast<const BYTE*>(t.table(record.get()));
        ASSERT_NE(table, nullptr);
        std::vector<const Statement*> entries = Src(t.section).Entries();
        // Without this an empty section would match an empty table, and the test would pass having
        // compared nothing.
        ASSERT_FALSE(entries.empty());
        // Has to be fatal: the loop below steps through the table with the source's index and
        // would run past a shorter one.
        ASSERT_EQ(Count(table, t.cbItem), entries.size());
        for (size_t i = 0; i < entries.size(); i++) {
            const BYTE* item = table + i * t.cbItem;
            const Statement& e = *entries[i];
            SCOPED_TRACE(e.words[0]);
            EXPECT_EQ(At<DWORD>(item, 0), t.cbItem);
            EXPECT_EQ(KeyAt(item), e.words[0]);
            // at() throws when the field is absent, so each entry in the sections listed above
            // must state an id; a missing one fails the test instead of being taken as 0.
            EXPECT_EQ(At<INT>(item, 36), Number(e.fields.at("id")));
            EXPECT_EQ(At<WORD>(item, 44), t.wMark);
            EXPECT_EQ(TextAt(item, 48, t.cchText), Text(e));
            if (t.cmdOffset != 0) {
                // An entry without a command must leave the field empty, so the absent case is
                // compared as well. 128 is the size of the field in bytes.
                EXPECT_EQ(CharsAt(item, t.cmdOffset, 128),
                          e.fields.count("command") ? e.fields.at("command") : "");
            }
        }
    }
}

// The tray a special-tray key stands for, by the naming of the keys: "..._Tray<n>"/"PPSTray<n>" the
// drawer n, "...Manual" the bypass tray, "...LCT" the large-capacity tray, "PI?Tray<n>"/"PPSPITray<n>" the
// post inserter, "..._Auto"/"...SameAsBody" the body's own tray (id 32767).
INT ExpectedSpecialId(const std::string& key, const std::vector<Section>& source) {
    // Ids come from "ALL_InTray", not from the "InTray" section that fills pInTray. Keys are
    // compared with case, the first match is used, and -1 says that no tray has that key.
    auto trayId = [&](const std::string& trayKey) -> INT {
        for (const Statement* e : FindSection(source, "ALL_InTray")->Entries())
            if (e->words[0] == trayKey)
                return (INT)Number(e->fields.at("id"));
        return -1;
    };
    // Compares the tail without regard to case. The length is tested first, because the pointer
    // would otherwise start before the beginning of a shorter key.
    auto ends = [&](const std::string& tail) {
        return key.size() >= tail.size() &&
               strcasecmp(key.c_str() + key.size() - tail.size(), tail.c_str()) == 0;
    };
    // The word endings are tested before the digit, because these keys do not end in a tray number
    // and their last letter would be appended to a tray name below.
    if (ends("Auto") || ends("SameAsBody"))
        return 32767;
    if (ends("Manual"))
        return trayId("InTrayManual");
    if (ends("LCT"))
        return trayId("InTrayLCT");
    // One character is taken, so the naming covers tray numbers of a single digit only.
    char digit = key.back();
    // rfind with position 0 can match only at the start, so this is a prefix test, and unlike the
    // endings it minds the case. "PPSPITray1" begins with "PPSPI" and becomes "PITray1";
    // "PPSTray2" does not and falls through to "InTray2".
    if (key.rfind("PI", 0) == 0 || key.rfind("PPSPI", 0) == 0)
        return trayId(std::string("PITray") + digit);
    return trayId(std::string("InTray") + digit);
}

TEST_F(Built, SpecialTraysTakeTheirIdsFromTheTrays) {
    // These seven tables share one item type, CMNDCOPTION, so the getters can return it directly
    // and the fields are read by name instead of by offset.
    const std::pair<const char*, std::function<PCMNDCOPTION(PCMNDCDATA)>> tables[] = {
        {"FCoverTray", [](PCMNDCDATA d) { return d->pFCoverTray; }},
        {"BCoverTray", [](PCMNDCDATA d) { return d->pBCoverTray; }},
        {"SeparatePageTray", [](PCMNDCDATA d) { return d->pSeparatePageTray; }},
        {"OHPIntTray", [](PCMNDCDATA d) { return d->pOHPIntTray; }},
        {"PIFrontCover", [](PCMNDCDATA d) { return d->pPIFrontCover; }},
        {"PIBackCover", [](PCMNDCDATA d) { return d->pPIBackCover; }},
        {"PerPageListPaperSrc", [](PCMNDCDATA d) { return d->pPerPageListPaperSrc; }},
    };
    for (const auto& [name, get] : tables) {
        SCOPED_TRACE(name);
        PCMNDCOPTION t = get(record.get());
        ASSERT_NE(t, nullptr);
        std::vector<const Statement*> entries = Src(name).Entries();
        ASSERT_EQ(Count(reinterpret_cast<const BYTE*>(t), sizeof(CMNDCOPTION)), entries.size());
        for (size_t i = 0; i < entries.size(); i++) {
            SCOPED_TRACE(entries[i]->words[0]);
            EXPECT_EQ(std::string(t[i].head.szKey), entries[i]->words[0]);
            EXPECT_EQ(U8(t[i].szDispName), Text(*entries[i]));
            // The unary plus yields a copy of the field's value. The EXPECT macros take their
            // arguments by reference and would otherwise bind to the record's member itself; the
            // same is done throughout these tests.
            EXPECT_EQ(+t[i].head.nId, ExpectedSpecialId(entries[i]->words[0], source));
            // For an id of 0 or more the upper word is 0. An id of -1 would fill it with ones, so
            // this also fails for a tray that was not found, even if the -1 from ExpectedSpecialId
            // equals the stored id.
            EXPECT_EQ(+t[i].head.dwDisabled, 0u); // the id is stored sign-extended over both words
        }
    }
}

TEST_F(Built, DerivedIdLists) {
    // NME_Density: Light 1, Normal 2, Dark 3.
    const Section& nme = Src("NME_Density");
    // The ids are looked up by key, so the order of the entries in the source does not matter. A
    // density added there needs a row here, since at() throws for a key it does not know.
    std::map<std::string, INT> nmeIds = {
        {"NME_Density_Light", 1}, {"NME_Density_Normal", 2}, {"NME_Density_Dark", 3}};
    ASSERT_NE(+record->pNMEDensity, nullptr);
    for (size_t i = 0; i < nme.Entries().size(); i++) {
        EXPECT_EQ(std::string(record->pNMEDensity[i].head.szKey), nme.Entries()[i]->words[0]);
        EXPECT_EQ(+record->pNMEDensity[i].head.nId, nmeIds.at(nme.Entries()[i]->words[0]));
        EXPECT_EQ(U8(record->pNMEDensity[i].szDispName), Text(*nme.Entries()[i]));
    }
    // Smoothing and thinning levels: the number at the end of the key.
    for (auto [name, table] :
         {std::pair{"Smoothing_op", +record->pSmoothingOp}, {"Thinning_op", +record->pThinningOp}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(table, nullptr);
        std::vector<const Statement*> entries = Src(name).Entries();
        // 144 is the size of an item that ends with its text: 48 bytes before it and 48 units of
        // two bytes.
        ASSERT_EQ(Count(reinterpret_cast<const BYTE*>(table), 144), entries.size());
        for (size_t i = 0; i < entries.size(); i++) {
            const std::string& key = entries[i]->words[0];
            // Only the last character is used, so a key ending in "3" must give 3 and levels are
            // limited to 0 through 9.
            EXPECT_EQ(+table[i].head.nId, key.back() - '0') << key;
            EXPECT_EQ(U8(table[i].szDispName), Text(*entries[i]));
        }
    }
}

// Unlike the option tables, the id of a resolution is not stated by the source: it is the entry's
// position, so moving an entry in the source changes the ids of those around it.
TEST_F(Built, Resolutions) {
    std::vector<const Statement*> entries = Src("Resolution").Entries();
    ASSERT_NE(+record->pResolution, nullptr);
    ASSERT_EQ(Count(reinterpret_cast<const BYTE*>(+record->pResolution), sizeof(CMNDCRESOLUTION)),
              entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const CMNDCRESOLUTION& r = record->pResolution[i];
        const auto& f = entries[i]->fields;
        EXPECT_EQ(std::string(r.head.szKey), entries[i]->words[0]);
        EXPECT_EQ(+r.head.nId, (INT)i);
        EXPECT_EQ(+r.nResoH, Number(f.at("x")));
        EXPECT_EQ(+r.nResoV, Number(f.at("y")));
        EXPECT_EQ(+r.nResoHV, Number(f.at("hv")));
        EXPECT_EQ(+r.nBitsPixel, Number(f.at("bpp")));
        EXPECT_EQ(+r.nPatternScale, Number(f.at("scale")));
        EXPECT_EQ(U8(r.head.szKey[0] ? r.szDispName : u""), Text(*entries[i]));
    }
    // This is the item that ends the table: its key is empty, as the count above has shown, yet
    // its size field is filled in like that of the others.
    EXPECT_EQ(+record->pResolution[entries.size()].head.cbSize, sizeof(CMNDCRESOLUTION));
}

// Reads a field that lists several numbers. A missing field gives an empty vector, which the
// callers use as the sign that the matching flag in the record must be 0. The numbers are read as
// decimal, and reading stops at the first thing that is not one.
std::vector<long long> Numbers(const std::map<std::string, std::string>& f, const std::string& name) {
    std::vector<long long> out;
    auto it = f.find(name);
    if (it == f.end())
        return out;
    std::string s = it->second;
    // The stream skips blanks but stops at a comma, so "10,20,30" would give only 10 without this
    // step.
    for (char& c : s)
        if (c == ',')
            c = ' ';
    std::istringstream in(s);
    long long v;
    while (in >> v)
        out.push_back(v);
    return out;
}

TEST_F(Built, PaperTableAndUserPaperLimits) {
    std::vector<const Statement*> entries = Src("PaperSize").Entries();
    ASSERT_NE(+record->pPaperSize, nullptr);
    ASSERT_EQ(Count(reinterpret_cast<const BYTE*>(+record->pPaperSize), sizeof(CMNDCPAPERSIZE)),
              entries.size());
    // The limits of the user paper are checked inside the loop, only at the entry named
    // "UserPaper". If that key were renamed the checks would be skipped without a word; the flag
    // turns this into a failure.
    bool sawUser = false;
    for (size_t i = 0; i < entries.size(); i++) {
        const CMNDCPAPERSIZE& p = record->pPaperSize[i];
        const auto& f = entries[i]->fields;
        // Most fields of a paper are optional, and the record must hold 0 or an empty string for
        // one that is left out. These two helpers give that default, so absent fields are compared
        // too.
        auto num = [&](const char* name) { return f.count(name) ? Number(f.at(name)) : 0; };
        auto str = [&](const char* name) { return f.count(name) ? f.at(name) : std::string(); };
        SCOPED_TRACE(entries[i]->words[0]);
        EXPECT_EQ(+p.head.cbSize, sizeof(CMNDCPAPERSIZE));
        EXPECT_EQ(std::string(p.head.szKey), entries[i]->words[0]);
        EXPECT_EQ(+p.head.nId, num("id"));
        EXPECT_EQ(+p.head.wMark, CMNDC_ITEM_MARK);
        EXPECT_EQ(U8(p.szDispName), Text(*entries[i]));
        // One source text fills two names: the entry's own text goes to the first and second,
        // "text2" to the third and fourth.
        EXPECT_EQ(U8(p.szDispName2), Text(*entries[i]));
        EXPECT_EQ(U8(p.szDispName3), str("text2"));
        EXPECT_EQ(U8(p.szDispName4), str("text2"));
        EXPECT_EQ(std::string(p.szCmdValue), str("command"));
        EXPECT_EQ(+p.nPaperWidth, num("width"));
        EXPECT_EQ(+p.nPaperLength, num("length"));
        EXPECT_EQ(+p.nFeedCode, num("feed"));
        EXPECT_EQ(+p.nPrintPosition, num("printposition"));
        std::vector<long long> margin = Numbers(f, "margin");
        // The flag tells a paper without margins from one whose margins are 0. It is asserted
        // before the four values, which are listed in the order left, top, right, bottom.
        ASSERT_EQ(+p.bMargin, margin.empty() ? 0u : 1u);
        if (!margin.empty()) {
            EXPECT_EQ(+p.rcPaperMargin.left, margin[0]);
            EXPECT_EQ(+p.rcPaperMargin.top, margin[1]);
            EXPECT_EQ(+p.rcPaperMargin.right, margin[2]);
            EXPECT_EQ(+p.rcPaperMargin.bottom, margin[3]);
        }
        std::vector<long long> res = Numbers(f, "resmargins");
        ASSERT_EQ(+p.bResMargin, res.empty() ? 0u : 1u);
        // The array's fields are compared as one flat run of DWORDs in the order of the source
        // list: number r lies at byte 4 * r, so the sixth, r = 5, is read at byte 20.
        for (size_t r = 0; r < res.size(); r++)
            EXPECT_EQ(At<DWORD>(reinterpret_cast<const BYTE*>(p.aResMargin), 4 * r), res[r]);
        std::vector<long long> ext = Numbers(f, "extents");
        // Same rule as for the margins: the flag follows the presence of the list, and the extents
        // are again read as consecutive DWORDs.
        ASSERT_EQ(+p.bPixelExtents, ext.empty() ? 0u : 1u);
        for (size_t r = 0; r < ext.size(); r++)
            EXPECT_EQ(At<DWORD>(reinterpret_cast<const BYTE*>(p.aPixelExtent), 4 * r), ext[r]);
        std::vector<long long> countries = Numbers(f, "countries");
        // All 47 slots are read, not just the listed ones. With three countries, slots 0 to 2 hold
        // them and slots 3 to 46 must be 0, so nothing is left over behind the list.
        for (size_t c = 0; c < 47; c++)
            EXPECT_EQ(+p.nCountryList[c], c < countries.size() ? countries[c] : 0);
        EXPECT_EQ(std::string(p.szDoubleKey), str("double"));
        EXPECT_EQ(+p.nDoubleId, num("doubleid"));
        EXPECT_EQ(+p.nDoubleWidth, num("doublewidth"));
        EXPECT_EQ(+p.nDoubleLength, num("doublelength"));
        EXPECT_EQ(std::string(p.szDoubleCmdValue), str("doublecommand"));
        // The flag depends on whether the "double" field exists, not on the sizes that go with it.
        EXPECT_EQ(+p.bDouble, f.count("double") ? 1u : 0u);
        // This one entry also sets the limits kept in the record itself: its width and length are
        // the minimum, "maxwidth" and "maxlength" the maximum. The values are therefore expected
        // twice, in the table's item and in the record.
        if (entries[i]->words[0] == "UserPaper") {
            sawUser = true;
            EXPECT_EQ(+record->nUserPaperMinWidth, num("width"));
            EXPECT_EQ(+record->nUserPaperMinLength, num("length"));
            EXPECT_EQ(+record->nUserPaperMaxWidth, num("maxwidth"));
            EXPECT_EQ(+record->nUserPaperMaxLength, num("maxlength"));
            // at() is used because this entry must have its margins: an empty list throws here,
            // whereas for other papers it is allowed.
            EXPECT_EQ(+record->rcUserPaperMargin.left, margin.at(0));
            EXPECT_EQ(+record->rcUserPaperMargin.bottom, margin.at(3));
            for (size_t r = 0; r < res.size(); r++)
                EXPECT_EQ(At<DWORD>(reinterpret_cast<const BYTE*>(+record->UserPaperResMargin), 4 * r),
                          res[r]);
        }
    }
    EXPECT_TRUE(sawUser);
}

TEST_F(Built, OutputSizesTabPaperCollateAndMediaTrayNames) {
    std::vector<const Statement*> out = Src("OutPaperSize").Entries();
    ASSERT_NE(+record->pOutPaperSize, nullptr);
    ASSERT_EQ(Count(reinterpret_cast<const BYTE*>(+record->pOutPaperSize), sizeof(CMNDCOUTPAPER)),
              out.size());
    for (size_t i = 0; i < out.size(); i++) {
        const CMNDCOUTPAPER& o = record->pOutPaperSize[i];
        const auto& f = out[i]->fields;
        EXPECT_EQ(std::string(o.head.szKey), out[i]->words[0]);
        EXPECT_EQ(+o.head.nId, Number(f.at("id")));
        EXPECT_EQ(U8(o.szDispName), Text(*out[i]));
        EXPECT_EQ(U8(o.szDispName3), f.at("text2"));
        // Both values are optional and read as 0 when left out, while "id" and "text2" are
        // required in each entry by at().
        EXPECT_EQ(+o.dwValue1, f.count("value1") ? Number(f.at("value1")) : 0);
        EXPECT_EQ(+o.dwValue2, f.count("value2") ? Number(f.at("value2")) : 0);
    }

    std::vector<const Statement*> tabs = Src("TabPaperPaperSize").Entries();
    ASSERT_NE(+record->pTabPaperPaperSize, nullptr);
    for (size_t i = 0; i < tabs.size(); i++) {
        const CMNDCTABPAPER& t = record->pTabPaperPaperSize[i];
        EXPECT_EQ(std::string(t.head.szKey), tabs[i]->words[0]);
        // A tab paper has no "id" field: its id is the number called "value", and the three that
        // follow go to the array, so "value2" is expected in element 0.
        EXPECT_EQ(+t.head.nId, Number(tabs[i]->fields.at("value")));
        EXPECT_EQ(+t.adwValue[0], Number(tabs[i]->fields.at("value2")));
        EXPECT_EQ(+t.adwValue[1], Number(tabs[i]->fields.at("value3")));
        EXPECT_EQ(+t.adwValue[2], Number(tabs[i]->fields.at("value4")));
    }
    // This table's length is not compared through Count; an empty key straight after the last
    // source entry shows that the table holds no more than those.
    EXPECT_EQ(+record->pTabPaperPaperSize[tabs.size()].head.szKey[0], 0);

    std::vector<const Statement*> collate = Src("Collate").Entries();
    ASSERT_NE(+record->pCollate, nullptr);
    for (size_t i = 0; i < collate.size(); i++) {
        const CMNDCCOLLATE& c = record->pCollate[i];
        EXPECT_EQ(std::string(c.head.szKey), collate[i]->words[0]);
        EXPECT_EQ(+c.head.nId, Number(collate[i]->fields.at("id")));
        // "listed" is a number kept beside the id, and a collate item has two command values
        // instead of one.
        EXPECT_EQ(+c.dwValue, Number(collate[i]->fields.at("listed")));
        EXPECT_EQ(std::string(c.szCmdValue1), collate[i]->fields.at("command1"));
        EXPECT_EQ(std::string(c.szCmdValue2), collate[i]->fields.at("command2"));
    }

    // Each input tray whose key ends a MediaTypeList_Tray key takes that key and its text.
    std::vector<const Statement*> trays = Src("InTray").Entries();
    std::vector<const Statement*> names = Src("MediaTypeList_Tray").Entries();
    ASSERT_NE(+record->pMediaTypeListTray, nullptr);
    // The table runs parallel to "InTray", not to the list of names: item i belongs to tray i, and
    // a tray without a name still has its item.
    for (size_t i = 0; i < trays.size(); i++) {
        const CMNDCMEDIATRAY& m = record->pMediaTypeListTray[i];
        const std::string& tray = trays[i]->words[0];
        // The result when no name fits: the item keeps the tray's own key and has an empty text.
        std::string key = tray, text;
        for (const Statement* n : names) {
            const std::string& k = n->words[0];
            // The name must be longer than the tray's key and end with it, compared with case. For
            // the tray "InTray1" a key "X_InTray1" has 9 characters against 7, so its tail from
            // position 2 is compared and fits. The break makes the first fitting entry in source
            // order the one that counts.
            if (k.size() > tray.size() && k.compare(k.size() - tray.size(), tray.size(), tray) == 0) {
                key = k;
                text = Text(*n);
                break;
            }
        }
        EXPECT_EQ(std::string(m.head.szKey), key);
        EXPECT_EQ(U8(m.szDispName), text);
        // The id is the input tray's own, even when key and text were taken from the list of
        // names.
        EXPECT_EQ(+m.head.nId, Number(trays[i]->fields.at("id")));
        EXPECT_EQ(+m.head.cbSize, sizeof(CMNDCMEDIATRAY));
    }
}

TEST_F(Built, RangesAndSizePairs) {
    // The getters return long long so that fields of different integer types compare with the
    // parsed numbers without sign trouble.
    struct Range {
        const char* section;
        std::function<long long(PCMNDCDATA)> min, max;
    };
    const Range ranges[] = {
        {"Copies", [](PCMNDCDATA d) { return d->nCopies_Min; }, [](PCMNDCDATA d) { return d->nCopies_Max; }},
        {"UserPaper_Width", [](PCMNDCDATA d) { return d->nUserPaper_WidthMin; },
         [](PCMNDCDATA d) { return d->nUserPaper_WidthMax; }},
        {"UserPaper_Length", [](PCMNDCDATA d) { return d->nUserPaper_LengthMin; },
         [](PCMNDCDATA d) { return d->nUserPaper_LengthMax; }},
        {"UserLongLengthPaper_Width", [](PCMNDCDATA d) { return d->nUserLongLengthPaper_WidthMin; },
         [](PCMNDCDATA d) { return d->nUserLongLengthPaper_WidthMax; }},
        {"UserLongLengthPaper_Length", [](PCMNDCDATA d) { return d->nUserLongLengthPaper_LengthMin; },
         [](PCMNDCDATA d) { return d->nUserLongLengthPaper_LengthMax; }},
        {"UserLargePaper_Width", [](PCMNDCDATA d) { return d->nUserLargePaper_WidthMin; },
         [](PCMNDCDATA d) { return d->nUserLargePaper_WidthMax; }},
        {"UserLargePaper_Length", [](PCMNDCDATA d) { return d->nUserLargePaper_LengthMin; },
         [](PCMNDCDATA d) { return d->nUserLargePaper_LengthMax; }},
        {"NME_StartNumber", [](PCMNDCDATA d) { return d->nNME_StartNumberMin; },
         [](PCMNDCDATA d) { return d->nNME_StartNumberMax; }},
        {"Dnst_Density", [](PCMNDCDATA d) { return d->nDnst_DensityMin; },
         [](PCMNDCDATA d) { return d->nDnst_DensityMax; }},
        {"ColAdj_Brightness", [](PCMNDCDATA d) { return d->nColAdj_BrightnessMin; },
         [](PCMNDCDATA d) { return d->nColAdj_BrightnessMax; }},
        {"ColAdj_Contrast", [](PCMNDCDATA d) { return d->nColAdj_ContrastMin; },
         [](PCMNDCDATA d) { return d->nColAdj_ContrastMax; }},
        {"DPE_PageNumStartNum", [](PCMNDCDATA d) { return d->nDPE_PageNumStartNumMin; },
         [](PCMNDCDATA d) { return d->nDPE_PageNumStartNumMax; }},
        {"DPE_NumberingStartNum", [](PCMNDCDATA d) { return d->nDPE_NumberingStartNumMin; },
         [](PCMNDCDATA d) { return d->nDPE_NumberingStartNumMax; }},
        {"Zoom", [](PCMNDCDATA d) { return d->nZoomMin; }, [](PCMNDCDATA d) { return d->nZoomMax; }},
        {"CPE_StartNumber", [](PCMNDCDATA d) { return d->nCPE_StartNumberMin; },
         [](PCMNDCDATA d) { return d->nCPE_StartNumberMax; }},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.section);
        // Such a section holds one statement of values instead of entries. The pointer is asserted
        // before use, and a section without "min" or "max" fails through at().
        const Statement* v = Src(r.section).Values();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(r.min(record.get()), Number(v->fields.at("min")));
        EXPECT_EQ(r.max(record.get()), Number(v->fields.at("max")));
    }
}

TEST_F(Built, DeviceAndMachineInformation) {
    // DevInfo: PrintRatePPM "45", PrintRate "45", PrintRateUnit "IPM", PrintableWidth "2870", Staple "TRUE",
    // ColorDevice "TRUE", PDLType "2.1", MachineEncryption "AES", dmColor "UI_SelectColor".
    EXPECT_EQ(+record->nDevInfo_PrintRatePPM, 45u);
    EXPECT_EQ(+record->nDevInfo_PrintRate, 45u);
    // Words of the source are kept as codes: the unit "IPM" is 4 here, and further down "AES" is 1
    // and "UI_SelectColor" is 3.
    EXPECT_EQ(+record->byDevInfo_PrintRateUnit, 4);
    EXPECT_EQ(+record->nDevInfo_PrintableWidth, 2870u);
    EXPECT_EQ(+record->nDevInfo_Staple, 1u);
    EXPECT_EQ(+record->nDevInfo_ColorDevice, 1u);
    // The version text is split at its dot: "2.1" gives major 2 and minor 1.
    EXPECT_EQ(+record->nDevInfo_PDLTypeMajor, 2);
    EXPECT_EQ(+record->nDevInfo_PDLTypeMinor, 1);
    EXPECT_EQ(+record->byDevInfo_MachineEncryption, 1);
    EXPECT_EQ(+record->byDevInfo_dmColor, 3);
    // PaperSizeFigure "PRN"; Country language=0x11.
    EXPECT_EQ(+record->nPaperSizeFigure, 0u);
    EXPECT_EQ(+record->nCountry, (DWORD)Number(Src("Country").Values()->fields.at("language")));

    // MachineInfo: the groups and their items in source order, each ended by an empty one.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
    // An item belongs to the last group seen before it, so the statements must be walked in source
    // order, and a group has to come before its first item because back() needs one.
    for (const Statement& s : Src("MachineInfo").statements) {
        if (s.verb == "group")
            groups.push_back({s.words[0], {}});
        else if (s.verb == "item")
            groups.back().second.push_back({s.words[0], s.words[1]});
    }
    // The count includes the empty group that ends the table: two groups give 3. The item counts
    // below follow the same rule, so readers of the table must stop one short of the count.
    ASSERT_EQ(+record->nMachineInfoCount, groups.size() + 1);
    ASSERT_NE(+record->pMachineInfo, nullptr);
    for (size_t g = 0; g < groups.size(); g++) {
        const CMNDCMACHINEINFO& info = record->pMachineInfo[g];
        EXPECT_EQ(std::string(info.szName), groups[g].first);
        ASSERT_EQ(+info.nItems, groups[g].second.size() + 1);
        for (size_t i = 0; i < groups[g].second.size(); i++) {
            EXPECT_EQ(std::string(info.pItems[i].szName), groups[g].second[i].first);
            EXPECT_EQ(std::string(info.pItems[i].szValue), groups[g].second[i].second);
        }
        // The index is the number of source items, so this reads the extra item that nItems
        // counts.
        EXPECT_EQ(info.pItems[groups[g].second.size()].szName[0], 0);
    }
    EXPECT_EQ(+record->pMachineInfo[groups.size()].szName[0], 0);
}

// Each machine that the installable option OpMachine offers has its group, named by the value key, with
// the items that the print rate, printable width, font budget and cipher key lookups read.
TEST_F(Built, EachMachineOfTheOptionHasItsMachineInformation) {
    std::vector<const Statement*> machines = Src("OpMachine").Entries();
    // Typed as a number so that a machine added to the option fails here, as a reminder to look at
    // its information group too.
    ASSERT_EQ(machines.size(), 2u);
    for (const Statement* m : machines) {
        const std::string& key = m->words[0];
        SCOPED_TRACE(key);
        const CMNDCMACHINEINFO* group = nullptr;
        // Written as g + 1 < count to leave out the end group. The form count - 1 would wrap round
        // to a huge number for an unsigned count of 0.
        for (DWORD g = 0; g + 1 < record->nMachineInfoCount; g++)
            if (key == record->pMachineInfo[g].szName)
                group = &record->pMachineInfo[g];
        ASSERT_NE(group, nullptr);
        std::vector<std::string> names;
        // Relies on the empty name that ends the items instead of on nItems, so a table without
        // its end item would be read too far.
        for (DWORD i = 0; group->pItems[i].szName[0]; i++)
            names.emplace_back(group->pItems[i].szName);
        // The order is part of the expectation, and the checks by index below depend on it: item 0
        // is the print rate, item 5 the cipher key.
        EXPECT_EQ(names, (std::vector<std::string>{"PrintRate", "PrintRateUnit", "PrintRatePPM",
                                                   "PrintableWidth", "FontMemorySize", "EncryptionKey"}));
    }
    // Typed from the source: Q8450N 45 IPM, 45 ppm, 287.0 mm, 8 MB, controller QX8400.
    const CMNDCMACHINEINFO& q = record->pMachineInfo[0];
    EXPECT_STREQ(q.szName, "Q8450N");
    EXPECT_EQ(XpdAtoi(q.pItems[0].szValue), 45);
    EXPECT_STREQ(q.pItems[1].szValue, "IPM");
    EXPECT_EQ(XpdAtoi(q.pItems[2].szValue), 45);
    // The width is in tenths of a millimetre, so 287.0 mm is 2870; the memory size in the next
    // check is in bytes, 8 * 1024 * 1024 = 8388608.
    EXPECT_EQ(XpdAtoi(q.pItems[3].szValue), 2870);
    EXPECT_EQ(XpdAtoi(q.pItems[4].szValue), 8388608);
    EXPECT_STREQ(q.pItems[5].szValue, "QX8400");
}

// The offset counts from the start of the Feature member, as F gives it, not from the start of the
// record. It reads a whole INT, so it suits only fields of that type; the My Tab bytes and the
// string are checked by name instead.
INT Field(PCMNDCDATA d, size_t offset) {
    return At<INT>(reinterpret_cast<const BYTE*>(&d->Feature), offset);
}
#define F(name) offsetof(CMNDCFEATURE, name)

// Typed from the FeatureSetting section of the source: keyword, its value there, the field it sets.
TEST_F(Built, FeatureSettingsFromTheSource) {
    // One row is one field. A keyword that sets several fields has several rows: "DriverTYPE3" for
    // "CopyProtect_DlgType" must set the driver flag to 1 and the type number to 3.
    struct Expect {
        const char* key;
        const char* value; // as the source has it (checked against the source, so the table stays true)
        size_t field;
        INT expected;
    };
    // The stored form depends on the keyword. "TYPE2" gives the number 2, and for
    // "Dlg_ColorAdjust" also a flag of 1; plain numbers such as "50" are taken over; "Driver" is 1
    // for "BookletPrint" but 256 for "CopyProtect". Rows expecting 0 also pass if the keyword is
    // never read, so they pin the result, not the reading.
    const Expect table[] = {
        {"SeparatePagePrint", "Enable", F(fgSeparatePagePrint), 1},
        {"SeparatePagePrint", "Enable", F(fgSeparatePagePrintDriver), 0},
        {"OHP_Interleave_op", "Enable", F(fgOHP_Interleave_op), 1},
        {"Dlg_ColorAdjust", "TYPE2", F(fgDlg_ColorAdjust), 1},
        {"Dlg_ColorAdjust", "TYPE2", F(nDlg_ColorAdjust), 2},
        {"ColorSeparation", "Disable", F(fgColorSeparation), 0},
        {"TonerSave", "Enable", F(fgTonerSave), 1},
        {"ColorProfileSource", "Vexilink", F(fgColorProfileSource), 1},
        {"Dlg_ColorSetting", "TYPE2", F(nDlg_ColorSetting), 2},
        {"ChapterMaxCnt", "50", F(nChapterMaxCnt), 50},
        {"BookletPrint", "Driver", F(fgBookletPrint), 1},
        {"BindingEdge", "Standard", F(fgBindingEdge), 0},
        {"Staple", "Enable", F(fgStaple), 1},
        {"HolePunch", "Enable", F(fgHolePunch), 1},
        {"Folding", "Enable", F(fgFolding), 1},
        {"BookletCentering", "Enable", F(fgBookletCentering), 1},
        {"PPS_TabPaperSetting", "TYPE2", F(nPPS_TabPaperSetting), 2},
        {"CopyProtect", "Driver", F(nCopyProtect), 256},
        {"CopyProtect_DlgType", "DriverTYPE3", F(fgCopyProtect_DlgTypeDriver), 1},
        {"CopyProtect_DlgType", "DriverTYPE3", F(nCopyProtect_DlgType), 3},
        {"HeaderFooterNumber", "HeaderFooter", F(fgHeaderFooterNumber_HeaderFooter), 1},
        {"HeaderFooterNumber", "HeaderFooter", F(fgHeaderFooterNumber_Number), 0},
        {"DateTimePage_DlgType", "TYPE4", F(nDateTimePage_DlgType), 4},
        {"PageNumberType", "TYPE2", F(nPageNumberType), 2},
        {"UserAuthentication", "Enable", F(fgUserAuthentication), 1},
        {"UserAuthentication", "Enable", F(fgUserAuthenticationSetting), 1},
        {"PublicUserAuthentication", "Enable", F(fgPublicUserAuthentication), 1},
        {"PaperMergeRange", "0", F(nPaperMergeRange), 0},
        {"FCoverPrint", "Driver", F(fgFCoverPrint), 1},
        {"Watermark_DrawType", "TYPE1", F(nWatermark_DrawType), 1},
        {"Dlg_MediaType", "TYPE2", F(nDlg_MediaType), 2},
        {"OVPJLVer", "2", F(nOVPJLVer), 2},
        {"PPS_LVEditLines", "100", F(nPPS_LVEditLines), 100},
        {"Overlay_DlgType", "SoftAndPrinter2Overlay", F(nOverlay_DlgType), 2},
        {"SoftOverlay_DlgType", "TYPE2", F(nSoftOverlay_DlgType), 2},
        {"Overlay_Shared", "Enable", F(fgOverlay_Shared), 1},
        {"PrintWithBlack", "Driver", F(fgPrintWithBlack), 1},
        {"ChkBlankRatio", "Enable", F(fgChkBlankRatio), 1},
        {"JobRetention", "Enable", F(fgJobRetention), 1},
        {"SelectColorUI", "ComboBox", F(nSelectColorUI), 1},
        {"UseLongLengthPaper", "Enable", F(fgUseLongLengthPaper), 1},
        {"DateTimePageColor", "TypeColor", F(nDateTimePageColor), 1},
        {"DAPI_PrintSupport", "Disable", F(fgDAPI_PrintSupport), 0},
        {"SeparatePage_Type", "DriverTYPE2", F(nSeparatePage_Type), 2},
        {"MyTab_Management", "Enable", F(fgMyTab_Management), 1},
    };
    // Keeps the pairs by keyword; if one is stated twice, the later value replaces the earlier.
    std::map<std::string, std::string> pairs;
    for (const Statement& s : Src("FeatureSetting").statements)
        if (s.verb == "pair")
            pairs[s.words[0]] = s.words[1];
    for (const Expect& e : table) {
        SCOPED_TRACE(e.key);
        // Tested before the lookup below, because operator[] would add a missing keyword with an
        // empty value.
        ASSERT_EQ(pairs.count(e.key), 1u);
        ASSERT_EQ(pairs[e.key], e.value) << "the source changed: update this row";
        EXPECT_EQ(Field(record.get(), e.field), e.expected);
    }
    // My Tab: "on" 1 with its copies, "off" 0; the string field; the fixed features.
    const CMNDCFEATURE& f = record->Feature;
    // The source value is checked beside the fields, so a changed description shows up as such and
    // not as a loading error. One "on" must reach three fields, the setting and its two copies.
    EXPECT_EQ(pairs["MyTab_Open"], "on");
    EXPECT_EQ(+f.byMyTab_Open, 1);
    EXPECT_EQ(+f.byMyTab_Open_Copy, 1);
    EXPECT_EQ(+f.byMyTab_Open_Client_Copy, 1);
    EXPECT_EQ(pairs["MyTab_Edit_Client"], "off");
    EXPECT_EQ(+f.byMyTab_Edit_Client, 0);
    EXPECT_STREQ(+f.szPaperMergeSize, pairs["PaperMergeSize"].c_str());
    // These three are compared with typed constants alone; no pair of the source is read for them
    // here.
    EXPECT_EQ(+f.nFixedFeature7, 1);
    EXPECT_EQ(+f.nFixedFeature9, 1);
    EXPECT_EQ(+f.nFixedFeature11, 0);
    // "SelectColor" lists "2Color".
    EXPECT_EQ(+f.fgSelectColor2Color, 1);
    // "DateTimePage_DlgType" is not TYPE2, so the page-number start page keeps 99999.
    EXPECT_EQ(+record->nPageNumStartPageMax, 99999);
    EXPECT_EQ(+record->nChapterNumMax, 100);
}

TEST_F(Built, LoadingTwiceGivesTheSameRecordAndFreesEverything) {
    Record again(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(again);
    // The fixed part is the same; tables are separate blocks with the same contents.
    EXPECT_EQ(memcmp(&again->Feature, &record->Feature, sizeof(CMNDCFEATURE)), 0);
    // Different addresses show that a load makes its own tables. If two records shared one,
    // deleting the first would leave the other with a dangling pointer.
    EXPECT_NE(+again->pPaperSize, +record->pPaperSize);
    // The extra item is the one that ends the table. A byte compare also covers unused bytes
    // behind short strings and between fields, so those must come out the same in each load.
    EXPECT_EQ(memcmp(+again->pPaperSize, +record->pPaperSize,
                     sizeof(CMNDCPAPERSIZE) * (Src("PaperSize").Entries().size() + 1)),
              0);
    // release() hands the pointer over, so the Record does not delete it a second time at the end
    // of the test. The fixture's own record stays loaded meanwhile.
    Delete_CmnDevCap(again.release());
    // Deleting a null record has to be accepted, as a load that fails returns null.
    Delete_CmnDevCap(nullptr);
}

} // namespace
