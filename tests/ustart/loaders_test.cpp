// The start-up loaders on small descriptions: message numbers from keys, the common-prefix key match of
// the display strings and option texts, ordered lists, lists rebuilt by key rules, the finishing
// substitutes and the single values.
#include "ustart_fixture.hpp"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <drvdefaults.h>

#include "startup/startup_internal.h"

namespace {

using testkit::WinPath;

// One list record decoded into comparable values. Equality covers key, value and text together, so
// an expected list fails if any of the three differs, or if the order does.
struct Item {
    std::string key;
    LONG value;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

// Lets a failed comparison print the records readably. The UTF-16 text goes through U8 because the
// stream takes narrow characters.
std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << "{" << i.key << ", " << i.value << ", " << testkit::U8(i.text) << "}";
}

// The items of a list of cbRecord-byte records up to its ending record.
std::vector<Item> Items(const void* pList, DWORD cbRecord, UINT nMost = 200) {
    std::vector<Item> items;
    const BYTE* p = static_cast<const BYTE*>(pList);
    // The key starts at byte 4, so a zero there marks the ending record. A null list gives no
    // items, and nMost bounds the walk should the ending record have been overwritten.
    for (UINT i = 0; p != nullptr && i < nMost && p[4] != 0; i++, p += cbRecord) {
        Item item;
        // One byte more than the 32 copied, so a key that fills its whole field is still
        // terminated.
        char key[33] = {};
        std::memcpy(key, p + 4, 32);
        item.key = key;
        // The value follows the key field at 4 + 32 = 36. It is copied rather than read through a
        // cast pointer, so the record needs no particular alignment.
        std::memcpy(&item.value, p + 36, sizeof(LONG));
        // The length of the text field depends on the record size, so it is worked out from
        // cbRecord. The extra zero unit ends a text that fills the field.
        UINT cch = ItemTextUnits(cbRecord);
        std::vector<WCHAR> text(cch + 1, 0);
        std::memcpy(text.data(), p + 48, cch * sizeof(WCHAR));
        item.text = text.data();
        items.push_back(item);
    }
    return items;
}

// Reads a list as it stands now, whether built-in or already rewritten by a loader. The index
// picks between lists of the same name, such as the short and the long Text_RGBProf. A null list
// is reported here and then comes back as an empty vector, so the test goes on.
std::vector<Item> List(const char* name, UINT index = 0) {
    DWORD cb = 0;
    LPVOID p = GetStartupOptionList(name, index, &cb);
    EXPECT_NE(p, nullptr) << name;
    return Items(p, cb);
}

// Lets a unique_ptr own an open description. The deleter is not called for a null pointer, so a
// failed open needs no special case.
struct FileCloser {
    void operator()(PXPDFILE p) const { XpdCloseFile(p); }
};
using File = std::unique_ptr<XPDFILE, FileCloser>;

// The option lists, display strings and start-up values outlive a single test, so SetUp puts them
// back to their built-in state. A test that loads several cases in a loop has to repeat the reset
// it depends on, or one case would see the result of the case before.
class UStartLoaderTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ResetOptionLists();
        ResetDispStrTables();
        ResetStartupValues();
        ResetBuiltinDefaultOEMDev();
    }
    // Compiles a description body and opens the result. Each call uses a new folder, d1, d2 and so
    // on, so a test can open several descriptions without one replacing another under the fixed
    // file name. Callers must check the returned pointer, which is null on failure.
    File Open(const std::string& body) {
        std::string folder = Machine().Root() + "/d" + std::to_string(++n_);
        EXPECT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr));
        path_ = folder + "/WDRX7T_D.XPD";
        if (!ustart::CompileDescription(folder, body))
            return File();
        return File(XpdOpenFile(WinPath(path_).c_str()));
    }
    // Path of the description opened last, kept for the test that patches the file on disk and
    // opens it again.
    std::string path_;
    int n_ = 0;
};

// A zeroed message table in movable memory, locked for the test.
class MsgTable {
public:
    MsgTable()
        : h_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MSGSTR_TABLE_BYTES)),
          p_(static_cast<LPWSTR>(GlobalLock(h_))) {}
    // The block is unlocked before it is freed, the reverse of the order in which the constructor
    // took it.
    ~MsgTable() {
        GlobalUnlock(h_);
        GlobalFree(h_);
    }
    // The table keeps ownership; the pointer is good only while the MsgTable object lives.
    LPWSTR Get() const { return p_; }
    std::u16string Entry(UINT n) const { return GetMsgStrEntry(p_, n); }
    // Number of entries that hold a text.
    UINT Filled() const {
        UINT n = 0;
        // Entry i starts at unit i * MSGSTR_CHARS, and a first unit other than zero counts as a
        // text. Tests use the total to show that a loader wrote nothing outside the entries they
        // name.
        for (UINT i = 0; i < MSGSTR_ENTRIES; i++)
            n += p_[i * MSGSTR_CHARS] != 0 ? 1 : 0;
        return n;
    }

private:
    // Must stay declared before p_: members are initialised in declaration order, and p_ is set by
    // locking this handle.
    HGLOBAL h_;
    LPWSTR p_;
};

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// A text field of a packed record, copied out by value.
std::u16string FieldText(const void* pField, size_t cch) {
    // The buffer has one unit more than the field, so a text without a terminator still ends.
    // Copying bytes through a void pointer also avoids reading a packed field at an unaligned
    // address.
    std::vector<WCHAR> text(cch + 1, 0);
    std::memcpy(text.data(), pField, cch * sizeof(WCHAR));
    return text.data();
}

// ---- Message tables ----

TEST_F(UStartLoaderTest, AMessageKeyGivesTheNumberOfItsFirstRunOfDigits) {
    // Expected numbers worked from the keys: "x12y34" stops at the first run and gives 12, neither
    // 34 nor 1234; the minus in "-7" is not a sign; a key without digits lands in entry 0 and is
    // not rejected.
    const struct {
        const char* key;
        UINT entry;
    } cases[] = {
        {"MSG_005", 5},
        {"5", 5},
        {"a5b", 5},
        {"NoDigits", 0},
        {"-7", 7},
        {"x12y34", 12},
        // Longer than the 31 characters of a key field: the digits still count.
        {"AVeryLongMessageKeyWithoutDigitsUntil_0042", 42},
    };
    std::string body;
    // One section per key, M0 to M6, so that each key is loaded alone. The wider keymax leaves
    // room for the last key, which has 42 characters.
    for (size_t i = 0; i < std::size(cases); i++)
        body +=
            "section M" + std::to_string(i) + " entries keymax=64\n  entry " + cases[i].key + " \"Text\"\n";
    File file = Open(body);
    ASSERT_TRUE(file);
    for (size_t i = 0; i < std::size(cases); i++) {
        // A fresh zeroed table for each key, so a count of one filled entry proves that the text
        // went to the expected number and nowhere else.
        MsgTable table;
        EXPECT_EQ(LoadMsgStrTable(file.get(), ("M" + std::to_string(i)).c_str(), table.Get(), MSGSTR_CHARS),
                  1);
        EXPECT_EQ(table.Entry(cases[i].entry), u"Text") << cases[i].key;
        EXPECT_EQ(table.Filled(), 1u) << cases[i].key;
    }
    // Numbers past the table, however many digits.
    EXPECT_GE(MsgKeyNumber("MSG_999"), MSGSTR_ENTRIES);
    // Thirty digits do not fit in 32 bits. A number that simply wrapped round could fall inside
    // the table and overwrite an unrelated message, so the result has to stay out of range.
    EXPECT_GE(MsgKeyNumber("MSG_123456789012345678901234567890"), MSGSTR_ENTRIES);
}

TEST_F(UStartLoaderTest, MessageTextsAndNumbersAtTheEdgesOfTheTable) {
    // 349 characters is the longest text an entry keeps whole. The differing last letters show
    // where a cut happens: the "z" of the first text must survive, while the "y" that ends the 350
    // characters of the second must be lost.
    std::string t349 = Repeat('a', 348) + "z";
    std::string t350 = Repeat('b', 349) + "y";
    File file = Open("section MessageStr entries\n"
                     "  entry MSG_010 \"" +
                     t349 +
                     "\"\n"
                     "  entry MSG_011 \"" +
                     t350 +
                     "\"\n"
                     "  entry MSG_012 \"First\"\n"
                     "  entry MSG_998 \"Last\"\n"
                     "  entry MSG_999 \"Past the table\"\n"
                     "  entry MSG_1000 \"Far past the table\"\n"
                     "section Second entries\n"
                     "  entry MSG_012 -\n"
                     "  entry MSG_013 \"Earlier\"\n"
                     "  entry 13 \"Later\"\n");
    ASSERT_TRUE(file);
    MsgTable table;
    ASSERT_EQ(LoadMsgStrTable(file.get(), "MessageStr", table.Get(), MSGSTR_CHARS), 1);
    // Loaded into the same table as the section before, so this also checks that a second load
    // adds to the entries and does not clear them.
    ASSERT_EQ(LoadMsgStrTable(file.get(), "Second", table.Get(), MSGSTR_CHARS), 1);
    EXPECT_EQ(testkit::U8(table.Entry(10)), t349);
    EXPECT_EQ(testkit::U8(table.Entry(11)), t350.substr(0, 349));
    // An empty text leaves the entry; a later key of the same number overwrites.
    EXPECT_EQ(table.Entry(12), u"First");
    EXPECT_EQ(table.Entry(13), u"Later");
    EXPECT_EQ(table.Entry(998), u"Last");
    // The five are 10, 11, 12, 13 and 998. The texts of 999 and 1000 were dropped without making
    // the load fail.
    EXPECT_EQ(table.Filled(), 5u);
    EXPECT_EQ(GetMsgStrLength(table.Get(), 999), 0u);
    // The largest possible number must be refused before it is turned into an offset, where the
    // multiplication could wrap.
    EXPECT_EQ(GetMsgStrLength(table.Get(), 0xFFFFFFFFu), 0u);
    EXPECT_EQ(GetMsgStrLength(table.Get(), 500), 0u);
    EXPECT_EQ(GetMsgStrLength(table.Get(), 10), 349u);
    EXPECT_EQ(GetMsgStrLength(nullptr, 10), 0u);
    // A missing section and a null table both give 0, which callers can tell from the 1 of a
    // completed load.
    EXPECT_EQ(LoadMsgStrTable(file.get(), "Missing", table.Get(), MSGSTR_CHARS), 0);
    EXPECT_EQ(LoadMsgStrTable(file.get(), "MessageStr", nullptr, MSGSTR_CHARS), 0);
}

// A damaged file can link its entries in a ring. The test builds a sound three-entry chain, finds
// the offset of each entry by following dwNext, then patches the file so that neither the chain
// nor the stored count would end the walk.
TEST_F(UStartLoaderTest, AnEntryChainThatTurnsBackEndsTheWalk) {
    File file = Open("section MessageStr entries\n  entry MSG_001 \"One\"\n  entry MSG_002 \"Two\"\n"
                     "  entry MSG_003 \"Three\"\n");
    ASSERT_TRUE(file);
    DWORD dwSection = XpdFindSection(file.get(), "MessageStr");
    XPDSECTIONHEADER header = {};
    ASSERT_TRUE(XpdReadSectionHeader(file.get(), dwSection, &header));
    DWORD dwFirst = header.dwFirstEntry, dwNext = 0, dwThird = 0;
    XPDENTRY entry = {};
    ASSERT_TRUE(XpdReadEntry(file.get(), dwFirst, &entry));
    dwNext = entry.dwNext;
    ASSERT_TRUE(XpdReadEntry(file.get(), dwNext, &entry));
    dwThird = entry.dwNext;
    // Closed before the patch, so the file is free for writing and the later open reads the
    // changed bytes.
    file.reset();
    {
        // The third entry leads back to the first, and the list claims many more entries.
        std::fstream f(path_.c_str(), std::ios::in | std::ios::out | std::ios::binary);
        // Byte 12 of an entry holds its link to the next one, here overwritten with the offset of
        // the first entry.
        f.seekp(dwThird + 12);
        f.write(reinterpret_cast<const char*>(&dwFirst), 4);
        // Far above the three real entries, so the count alone cannot stop the walk in time.
        DWORD dwCount = 100000;
        f.seekp(dwSection + XPD_LIST_OFFSET);
        f.write(reinterpret_cast<const char*>(&dwCount), 4);
    }
    file.reset(XpdOpenFile(WinPath(path_).c_str()));
    ASSERT_TRUE(file);
    UINT visits = 0;
    // The lambda captures nothing because it is passed as a plain callback; the counter travels
    // through the pointer argument. It returns TRUE each time, so the callback is never what ends
    // the walk.
    auto count = [](const STARTUPENTRY*, UINT, LPVOID p) -> BOOL {
        ++*static_cast<UINT*>(p);
        return TRUE;
    };
    // The ring ends the walk but is not reported as a failure, and the three entries are visited
    // once each, with no second visit to the first.
    EXPECT_TRUE(WalkSectionChain(file.get(), "MessageStr", count, &visits));
    EXPECT_EQ(visits, 3u);
}

// ---- Display strings ----

TEST_F(UStartLoaderTest, DisplayStringRowsMatchEntryKeysByTheirCommonPrefix) {
    // Row 0 stands for the dialog itself and the zeroed last row ends the table. "Keep" is set
    // beforehand so that an empty entry text can be seen to leave it alone.
    DLGDISPSTR table[7] = {{{100}, TEXT(""), "Dlg_Test"},
                           {{1001}, TEXT(""), "Alpha"},
                           {{1002}, TEXT(""), "BetaLong"},
                           {{-1}, TEXT("Keep"), "Gamma"},
                           {{1003}, TEXT(""), "LongText"},
                           {{1004}, TEXT(""), "Delta"},
                           {}};
    std::string t120 = Repeat('w', 120);
    File file = Open("section Dlg_Test entries\n"
                     "  entry - \"Window\"\n"
                     "  entry Alph \"A\"\n"
                     "  entry BetaLongest \"B\"\n"
                     "  entry Nomatch \"N\"\n"
                     "  entry Gamma -\n"
                     "  entry alpha \"A2\"\n"
                     "  entry LongText \"" +
                     t120 +
                     "\"\n"
                     "  entry Delta \"D\"\n"
                     "  entry DeltaWide \"DW\"\n");
    ASSERT_TRUE(file);
    ASSERT_EQ(LoadDispStrTable(file.get(), "Dlg_Test", table), 1);
    // Matching ignores case, so "Alph" reaches row 1 over four characters and "alpha" then
    // replaces its "A" with "A2". "BetaLongest" reaches row 2 over the eight characters of
    // "BetaLong". "DeltaWide" would match row 5 over five characters, but "Delta" has already
    // claimed that row with its full key. "Nomatch" fits no row and is dropped.
    const struct {
        UINT row;
        std::u16string text;
    } cases[] = {
        {0, u"Window"}, // an entry without a key takes row 0
        {1, u"A2"},     // entry key shorter than the row's; a later entry wins
        {2, u"B"},      // row key shorter than the entry's
        {3, u"Keep"},   // an empty text leaves the built-in text
        {4, testkit::W(t120.substr(0, 95))},
        {5, u"D"}, // a row that took its own key's entry keeps it over a later longer key
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(table[c.row].szText), c.text) << "row " << c.row;
    // The whole table is compared byte for byte, so control ids and keys are covered as well as
    // texts.
    DLGDISPSTR before[7];
    std::memcpy(before, table, sizeof(table));
    EXPECT_EQ(LoadDispStrTable(file.get(), "Missing", table), 0);
    EXPECT_EQ(std::memcmp(before, table, sizeof(table)), 0);
}

TEST_F(UStartLoaderTest, TextsTakenOutOfTheTablesOnlyWhenTheDescriptionGivesThem) {
    File file =
        Open("section Property_0 entries\n  entry EasySetDefaults \"Standard\"\n  entry EasySetUntitled -\n"
             "section Dlg_ManageProfile entries\n  entry Prof_LocationList \"Folder\"\n");
    ASSERT_TRUE(file);
    LoadDispStr(file.get(), "Property_0", 0);
    LoadDispStr(file.get(), "Dlg_ManageProfile", 0);
    // The description has no such section, so this call must leave the built-in font text checked
    // at the end of the test.
    LoadDispStr(file.get(), "Dlg_FontSetting", 0);
    EXPECT_EQ(std::u16string(GetEasySetDefaultName()), u"Standard");
    // The entry is present but its text is empty, which must count as not given; otherwise the
    // name would be blank.
    EXPECT_EQ(std::u16string(GetEasySetUntitledName()), u"Untitled");
    EXPECT_EQ(std::u16string(GetProfFileColumnTitle(2)), u"Folder");
    EXPECT_EQ(std::u16string(GetProfFileColumnTitle(0)), u"File Name");
    EXPECT_EQ(std::u16string(GetPrinterFontNotUseText()), u"<Not use>");
}

TEST_F(UStartLoaderTest, TheDriverSideCopyProtectTableReplacesTheEditTable) {
    File file = Open(
        "section Dlg_CopyProtectDrvEdit entries\n  entry Dlg_CopyProtectDrvEdit \"Driver Copy Protect\"\n"
        "  entry CPDE_Color \"Colour:\"\n");
    ASSERT_TRUE(file);
    // The switch has to come before the load, so that the text goes into the table which the edit
    // name returns afterwards.
    UseCopyProtectDrvTable();
    LoadDispStr(file.get(), "Dlg_CopyProtectDrvEdit", 0);
    // Asked for under the edit name on purpose: after the switch that name leads to the
    // driver-side rows, which were loaded under their own section name.
    PDLGDISPSTR p = GetDispStrTable("Dlg_CopyProtectEdit", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0].anCtrlId[0], 3270);
    EXPECT_STREQ(p[0].szKey, "Dlg_CopyProtectDrvEdit");
    EXPECT_EQ(std::u16string(p[0].szText), u"Driver Copy Protect");
    EXPECT_EQ(std::u16string(GetDispStrText(p, "CPDE_Color")), u"Colour:");
    // A key that the current table does not hold gives null, not an empty text, so this also shows
    // that the replaced rows are gone.
    EXPECT_EQ(GetDispStrText(p, "Dlg_CopyProtectEdit"), nullptr);
}

// ---- Option texts and ordered lists ----

// An entry goes to the item of its own key; an entry whose key no item has goes to the first item that
// matches over the shorter key.
TEST_F(UStartLoaderTest, OptionTextsGoToTheirOwnItemElseTheFirstItemThatTheKeyMatches) {
    std::string t60 = Repeat('t', 60);
    // "DevOvlDevSetting100" comes first and also begins with the key of item 10, so a plain prefix
    // match would send "Hundred" to the wrong item. "DevOvlDevSetting2" is no item's key, as the
    // low numbers are written with a leading zero; over its 17 characters the first match is
    // "DevOvlDevSetting20".
    File file = Open("section DevOvlSurfaceSelName entries\n  entry DevOvlDevSetting100 \"Hundred\"\n"
                     "  entry DevOvlDevSetting10 \"Ten\"\n  entry DevOvlDevSetting2 \"Twenty\"\n"
                     "  entry DevOvlDevSetting05 \"Five\"\n  entry NotAnItem \"X\"\n"
                     "section WM_Box entries\n  entry WM_Circle \"" +
                     t60 + "\"\n  entry WM_Square -\n");
    ASSERT_TRUE(file);
    DWORD cbNames = 0, cbBox = 0;
    // These point at the list storage itself, so List, called after the load, reads back what the
    // loader wrote.
    LPVOID pNames = GetStartupOptionList("DevOvlSurfaceSelName", 0, &cbNames);
    LPVOID pBox = GetStartupOptionList("WM_Box", 0, &cbBox);
    EXPECT_EQ(LoadItemTexts(file.get(), "DevOvlSurfaceSelName", pNames, cbNames), 1);
    EXPECT_EQ(LoadItemTexts(file.get(), "WM_Box", pBox, cbBox), 1);
    std::vector<Item> names = List("DevOvlSurfaceSelName");
    // All 100 items are still there although four received a text: this loader fills in texts and
    // neither removes nor reorders items.
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[9], (Item{"DevOvlDevSetting10", 10, u"Ten"}));
    EXPECT_EQ(names[4].text, u"Five");
    EXPECT_EQ(names[19], (Item{"DevOvlDevSetting20", 20, u"Twenty"}));
    EXPECT_EQ(names[99], (Item{"DevOvlDevSetting100", 100, u"Hundred"}));
    std::vector<Item> box = List("WM_Box");
    // The 60 characters are cut to 47 units, which leaves the field its terminator.
    EXPECT_EQ(box[1].text, testkit::W(t60.substr(0, 47)));
    EXPECT_EQ(box[2].text, u"");
    EXPECT_EQ(LoadItemTexts(file.get(), "Missing", pBox, cbBox), 0);
}

TEST_F(UStartLoaderTest, OrderedListsTakeTheSectionsOrderAndOnlyMatchedItems) {
    File file =
        Open("section E1 entries\n  entry EdgeC \"Sharp\"\n  entry EdgeB \"Standard\"\n"
             // More entries than the list has items: only the first three are looked at.
             "section E2 entries\n  entry EdgeX \"?\"\n  entry EdgeC \"Sharp\"\n  entry EdgeB \"Standard\"\n"
             "  entry EdgeD \"Soft\"\n"
             "section E3 entries\n  entry EdgeX \"?\"\n"
             "section E4 entries ordered\n  entry EdgeD \"Soft\"\n");
    ASSERT_TRUE(file);
    // The values belong to the built-in items, so EdgeC stays 1 wherever the section puts it. In
    // E2 the unmatched EdgeX uses up one of the three looks, so EdgeD is never reached. E3 shows
    // that a section without a match succeeds and empties the list. With bNeedBit set, E1 is
    // refused because it is not marked "ordered", and the list stays as it was.
    const struct {
        const char* section;
        BOOL bNeedBit;
        INT result;
        std::vector<Item> items;
    } cases[] = {
        {"E1", FALSE, 1, {{"EdgeC", 1, u"Sharp"}, {"EdgeB", 0, u"Standard"}}},
        {"E2", FALSE, 1, {{"EdgeC", 1, u"Sharp"}, {"EdgeB", 0, u"Standard"}}},
        {"E3", FALSE, 1, {}},
        {"E1", TRUE, 0, {{"EdgeB", 0, u""}, {"EdgeC", 1, u""}, {"EdgeD", 2, u""}}},
        {"E4", TRUE, 1, {{"EdgeD", 2, u"Soft"}}},
        {"Missing", FALSE, 0, {{"EdgeB", 0, u""}, {"EdgeC", 1, u""}, {"EdgeD", 2, u""}}},
    };
    for (const auto& c : cases) {
        // The loader rewrites the list in place, so without this a case would start from the
        // shortened list of the one before.
        ResetOptionLists();
        DWORD cb = 0;
        LPVOID p = GetStartupOptionList("EdgeType_op", 0, &cb);
        EXPECT_EQ(LoadItemListOrdered(file.get(), c.section, p, cb, c.bNeedBit), c.result) << c.section;
        EXPECT_EQ(Items(p, cb), c.items) << c.section << " " << c.bNeedBit;
    }
}

// ---- Lists built by key rules ----

TEST_F(UStartLoaderTest, KeyMapListsAreRebuiltInTheSectionsOrder) {
    // Keys must match in full, ignoring case: "ChkBlankRatio_75x" is dropped where a prefix match
    // would take it. The item keeps the spelling of the section, as in "ovl_host_create". Of two
    // entries for the same key the first stays, so "again" is lost. Ovl_Host_CreateShare needs the
    // shared-overlay flag. The last case has a section without entries, which empties the list.
    const struct {
        const char* name;
        std::string body;
        BOOL bShared;
        std::vector<Item> items;
    } cases[] = {
        {"Overlay_Switch",
         "entry Ovl_Host_Print \"Print\"\n entry Ovl_Nosetting \"Off\"\n",
         FALSE,
         {{"Ovl_Host_Print", 2, u"Print"}, {"Ovl_Nosetting", 0, u"Off"}}},
        {"Overlay_Switch",
         "entry Ovl_Host_CreateShare \"Share\"\n entry ovl_host_create \"Create\"\n",
         FALSE,
         {{"ovl_host_create", 1, u"Create"}}},
        {"Overlay_Switch",
         "entry Ovl_Host_CreateShare \"Share\"\n entry Unknown \"?\"\n",
         TRUE,
         {{"Ovl_Host_CreateShare", 4, u"Share"}}},
        {"ChkBlankRatio_op",
         "entry ChkBlankRatio_50 \"50\"\n entry ChkBlankRatio_75 \"75\"\n entry ChkBlankRatio_75x \"?\"\n"
         " entry chkblankratio_50 \"again\"\n",
         FALSE,
         {{"ChkBlankRatio_50", 50, u"50"}, {"ChkBlankRatio_75", 75, u"75"}}},
        {"PrintWithBlack_op", "", FALSE, {}},
    };
    for (const auto& c : cases) {
        ResetOptionLists();
        // duplicates=allow is needed for the blank-ratio case, which repeats a key in another
        // case.
        File file = Open(std::string("section ") + c.name + " entries duplicates=allow\n " + c.body);
        ASSERT_TRUE(file);
        CMNDCDATA cap = {};
        cap.Feature.fgOverlay_Shared = c.bShared;
        LoadKeyMapList(file.get(), c.name, &cap);
        EXPECT_EQ(List(c.name), c.items) << c.name << " " << c.body;
    }
    // Without its section a list keeps its built-in items.
    ResetOptionLists();
    File none = Open("section Other entries\n entry X \"x\"\n");
    // No capability data is passed, which is enough here because the list has no section to build
    // from.
    LoadKeyMapList(none.get(), "PrintWithBlack_op", nullptr);
    EXPECT_EQ(List("PrintWithBlack_op"),
              (std::vector<Item>{
                  {"PrnBk_Text", 2, u""}, {"PrnBk_TextAndGraphics", 0, u""}, {"PrnBk_All", 1, u""}}));
}

TEST_F(UStartLoaderTest, BindingEdgeListsAreEmptyWithoutTheirSections) {
    File file = Open("section BindingEdge_PRN_Portrait entries\n entry ShortEdgeTop \"Top\"\n entry "
                     "LongEdgeLeft \"Left\"\n");
    ASSERT_TRUE(file);
    LoadBindingEdgeLists(file.get());
    EXPECT_EQ(List("BindingEdge_PRN_Portrait"),
              (std::vector<Item>{{"ShortEdgeTop", 6, u"Top"}, {"LongEdgeLeft", 0, u"Left"}}));
    // The opposite of what LoadKeyMapList does for PrintWithBlack_op: here a missing section
    // empties the list, so the built-in edges do not show.
    EXPECT_EQ(List("BindingEdge_PRN_Landscape"), std::vector<Item>{});
}

TEST_F(UStartLoaderTest, ColourMatchingListsTakeTheirIdsFromTheKeyTable) {
    File file = Open(
        "section Text_RGBProf entries\n entry Text_sRGB \"sRGB\"\n entry Text_sRGB_MS \"MS\"\n"
        " entry Text_sRGB_Standard \"Std\"\n entry Text_Unknown \"?\"\n"
        "section RGBProf entries\n entry Mine \"Mine\"\n entry Yours \"Yours\"\n"
        "section Graph_Halftone entries\n entry Graph_HalftoneText \"As Text\"\n entry Graph_Detail \"D\"\n");
    ASSERT_TRUE(file);
    LoadColorMatchLists(file.get());
    // "Text_sRGB_MS" gets its own id 135 and not the 1 of "Text_sRGB", so the key is matched in
    // full. An unknown key stays in the list with id 0, whereas LoadKeyMapList drops it.
    EXPECT_EQ(List("Text_RGBProf", 1), (std::vector<Item>{{"Text_sRGB", 1, u"sRGB"},
                                                          {"Text_sRGB_MS", 135, u"MS"},
                                                          {"Text_sRGB_Standard", 139, u"Std"},
                                                          {"Text_Unknown", 0, u"?"}}));
    // The short list takes the first three entries.
    EXPECT_EQ(List("Text_RGBProf", 0).size(), 3u);
    // Values are positions.
    EXPECT_EQ(List("RGBProf"), (std::vector<Item>{{"Mine", 0, u"Mine"}, {"Yours", 1, u"Yours"}}));
    // Here the ids come from the keys and not from the positions: the first entry has 3 and the
    // second 1.
    EXPECT_EQ(List("Graph_Halftone"),
              (std::vector<Item>{{"Graph_HalftoneText", 3, u"As Text"}, {"Graph_Detail", 1, u"D"}}));
    // Graphics RGB lists are emptied without their section; the image lists keep their built-in items.
    EXPECT_EQ(List("Graph_RGBProf", 0), std::vector<Item>{});
    EXPECT_EQ(List("Graph_RGBProf", 1), std::vector<Item>{});
    EXPECT_EQ(List("Img_RGBProf", 0).size(), 3u);
    EXPECT_EQ(List("Img_RGBProf", 1).size(), 17u);
}

TEST_F(UStartLoaderTest, BuiltInItemsKeepTheirListsOrderAndTheKeyRulesMapEveryKey) {
    // Built-in lists that share their rows with the key rules and the settings defaults.
    EXPECT_EQ(List("Overlay_Switch"), (std::vector<Item>{{"Ovl_Nosetting", 0, u""},
                                                         {"Ovl_Host_CreateShare", 4, u""},
                                                         {"Ovl_Host_Create", 1, u""},
                                                         {"Ovl_Host_Print", 2, u""},
                                                         {"Ovl_Device_Print", 3, u""}}));
    EXPECT_EQ(List("Graph_Halftone"), (std::vector<Item>{{"Graph_HalftoneText", 3, u"Same as Text Setting"},
                                                         {"Graph_HalftoneImage", 4, u"Same as Image Setting"},
                                                         {"Graph_UltraDetail", 0, u"UltraDetail"},
                                                         {"Graph_Detail", 1, u"Detail"},
                                                         {"Graph_Smooth", 2, u"Smooth"},
                                                         {"Graph_Halftone_SameAs", 5, u"Same as"}}));
    std::vector<Item> colour = List("ColorSetting");
    // An assertion that stops the test, because back() on an empty vector is undefined. The same
    // holds for the other size checks that come before an index.
    ASSERT_EQ(colour.size(), 9u);
    EXPECT_EQ(colour.back(), (Item{"Color_Custom", 8, u""}));
    EXPECT_EQ(List("RGBProf"), (std::vector<Item>{{"DeviceRGB", 0, u""}, {"sRGB", 1, u""}}));
    EXPECT_EQ(List("Text_RGBProf", 0),
              (std::vector<Item>{
                  {"Text_DeviceRGB", 0, u""}, {"Text_sRGB", 1, u""}, {"Text_RGBProf_SameAs", 2, u""}}));
    std::vector<Item> full = List("Img_RGBProf", 1);
    ASSERT_EQ(full.size(), 17u);
    EXPECT_EQ(full[2], (Item{"Img_AdobeRGB1998", 128, u""}));
    EXPECT_EQ(full.back(), (Item{"Img_RGBProf_SameAs", 2, u""}));
    std::vector<Item> stamps = List("CPE_String");
    ASSERT_EQ(stamps.size(), 16u);
    // The values start again at 1 after the eighth item, so CPE_IllegalCopy and
    // CPE_MachineSetting8 both have 8. In this list a value alone does not identify an item; the
    // key is needed.
    EXPECT_EQ(stamps[7], (Item{"CPE_IllegalCopy", 8, u""}));
    EXPECT_EQ(stamps[8], (Item{"CPE_MachineSetting1", 1, u""}));
    EXPECT_EQ(stamps[15], (Item{"CPE_MachineSetting8", 8, u""}));
    // Changes what the name CPE_String returns, so the checks of the 16 built-in items have to
    // come first.
    UseCopyProtectDrvLists();
    std::vector<Item> strings = List("CPE_String");
    ASSERT_EQ(strings.size(), 9u);
    EXPECT_EQ(strings[0], (Item{"CPDE_String1", 1, u""}));
    EXPECT_EQ(strings[7], (Item{"CPDE_String8", 8, u""}));
    EXPECT_EQ(strings[8], (Item{"CPDE_Custom", 100, u""}));

    // The key rules find every key of their tables, whatever the row order; ColorSetting also maps
    // Color_Disable, which its built-in list does not hold.
    File file =
        Open("section ColorSetting entries\n entry Color_Disable \"Off\"\n entry Color_Auto \"Auto\"\n"
             "section PrintWithBlack_op entries\n entry PrnBk_All \"All\"\n entry PrnBk_Text \"Text\"\n"
             " entry PrnBk_TextAndGraphics \"TG\"\n"
             "section Overlay_Switch entries\n entry Ovl_Device_Print \"Dev\"\n"
             " entry Ovl_Host_CreateShare \"Share\"\n entry Ovl_Nosetting \"Off\"\n"
             "section Graph_Halftone entries\n entry Graph_Halftone_SameAs \"S\"\n"
             " entry Graph_HalftoneImage \"I\"\n entry Graph_UltraDetail \"U\"\n");
    ASSERT_TRUE(file);
    LoadColorSettingList(file.get());
    EXPECT_EQ(List("ColorSetting"),
              (std::vector<Item>{{"Color_Disable", 9, u"Off"}, {"Color_Auto", 0, u"Auto"}}));
    CMNDCDATA cap = {};
    // Without this flag Ovl_Host_CreateShare would be left out of the overlay list rebuilt below.
    cap.Feature.fgOverlay_Shared = TRUE;
    LoadKeyMapList(file.get(), "PrintWithBlack_op", &cap);
    EXPECT_EQ(List("PrintWithBlack_op"), (std::vector<Item>{{"PrnBk_All", 1, u"All"},
                                                            {"PrnBk_Text", 2, u"Text"},
                                                            {"PrnBk_TextAndGraphics", 0, u"TG"}}));
    LoadKeyMapList(file.get(), "Overlay_Switch", &cap);
    EXPECT_EQ(List("Overlay_Switch"), (std::vector<Item>{{"Ovl_Device_Print", 3, u"Dev"},
                                                         {"Ovl_Host_CreateShare", 4, u"Share"},
                                                         {"Ovl_Nosetting", 0, u"Off"}}));
    LoadColorMatchLists(file.get());
    EXPECT_EQ(List("Graph_Halftone"), (std::vector<Item>{{"Graph_Halftone_SameAs", 5, u"S"},
                                                         {"Graph_HalftoneImage", 4, u"I"},
                                                         {"Graph_UltraDetail", 0, u"U"}}));
}

TEST_F(UStartLoaderTest, DestinationListsKeepTheBuiltInValuesAndTexts) {
    File file = Open(
        "section Text_Destination entries\n entry Text_Destination_SameAs \"Same\"\n entry Text_Other \"?\"\n"
        " entry Text_DestAuto -\n");
    ASSERT_TRUE(file);
    LoadDestinationLists(file.get());
    // The unknown entry leaves its record empty, which ends the list there.
    EXPECT_EQ(List("Text_Destination"), (std::vector<Item>{{"Text_Destination_SameAs", 1, u"Same"}}));
    // List stops at the empty second record, so the third is read directly at twice the record
    // size, with a limit of one item. It shows that the loader went on after the unknown key, and
    // that the empty text left Text_DestAuto with its built-in value.
    DWORD cb = 0;
    const BYTE* p = static_cast<const BYTE*>(GetStartupOptionList("Text_Destination", 0, &cb));
    EXPECT_EQ(Items(p + 2 * cb, cb, 1), (std::vector<Item>{{"Text_DestAuto", 0, u""}}));
    // There is no image section, so this list keeps its built-in items.
    EXPECT_EQ(List("Img_Destination"),
              (std::vector<Item>{{"Img_DestAuto", 0, u""}, {"Img_Destination_SameAs", 1, u""}}));
}

TEST_F(UStartLoaderTest, FinishingSubstitutesGoIntoTheStapleAndPunchRows) {
    // The zeroed last row of each array has an empty key and ends the search.
    CMNDCFINISHOPTION staple[3] = {}, punch[2] = {};
    std::strcpy(staple[0].head.szKey, "OneStapleLeftTop");
    std::strcpy(staple[1].head.szKey, "TwoHolesTop"); // the staple list is searched first
    std::strcpy(punch[0].head.szKey, "TwoHolesTop");
    CMNDCDATA cap = {};
    cap.pStaple = staple;
    cap.pHolePunch = punch;
    // Checked first, while the rows are still zero, since a later run could not tell skipped
    // writes from earlier ones.
    cap.Feature.fgBindingEdge = 1; // "4Bind": nothing is written
    ApplyFinishingSubstitutes(&cap);
    EXPECT_EQ(staple[0].aBind[1].dwCstMessage, 0u);
    cap.Feature.fgBindingEdge = 0;
    ApplyFinishingSubstitutes(&cap);
    auto group = [](const CMNDCFINISHOPTION& o, int g) {
        CMNDCBINDCONFLICT c = o.aBind[g];
        return std::vector<DWORD>{c.dwConflict, c.dwCstMessage, c.dwSubstitute, c.dwChgMessage};
    };
    // This key has a conflict in its second group only, so the first must stay zero. TwoHolesTop
    // has one in both groups, with different substitutes, 4 and 5.
    EXPECT_EQ(group(staple[0], 0), (std::vector<DWORD>{0, 0, 0, 0}));
    EXPECT_EQ(group(staple[0], 1), (std::vector<DWORD>{1, 110, 4, 110}));
    EXPECT_EQ(group(staple[1], 0), (std::vector<DWORD>{1, 114, 4, 118}));
    EXPECT_EQ(group(staple[1], 1), (std::vector<DWORD>{1, 114, 5, 121}));
    // The same key exists in the staple list, which took the substitutes; the punch row must not
    // get them as well.
    EXPECT_EQ(group(punch[0], 0), (std::vector<DWORD>{0, 0, 0, 0}));
}

// ---- Single values ----

TEST_F(UStartLoaderTest, TheRegistryVendorNameWinsWhateverTheOrder) {
    const struct {
        std::string pairs;
        std::u16string vendor;
    } cases[] = {
        {"pair RegistryKeyVendorName \"RegVendor\"\n pair VendorName \"Vendor\"\n", u"RegVendor"},
        {"pair VendorName \"Vendor\"\n pair RegistryKeyVendorName \"RegVendor\"\n", u"RegVendor"},
        {"pair VendorName \"Vendor\"\n", u"Vendor"},
        {"pair Other \"x\"\n", u"ORVANTE"},
    };
    for (const auto& c : cases) {
        // Needed for the last case, which names no vendor and expects the built-in name, not the
        // one loaded by the case before.
        ResetStartupValues();
        File file = Open("section RegistryKeySetting\n " + c.pairs + "section ConsumSetting\n pair URL \"" +
                         Repeat('u', 255) + "\"\n");
        ASSERT_TRUE(file);
        LoadLongKeyValueSettings(file.get());
        EXPECT_EQ(std::u16string(GetVendorName()), c.vendor) << c.pairs;
        // All 255 characters must arrive, so an address of this length may not pass through a
        // shorter buffer on its way.
        EXPECT_EQ(std::string(GetConsumablesAddress()), Repeat('u', 255));
    }
}

TEST_F(UStartLoaderTest, PresetWatermarksSkipWMNoneAndTurnGreyOnMonochromeDevices) {
    // WM_None stands first, so a loader that gave it a slot would shift all five presets by one
    // and fail the key check at p[0].
    std::string body = "section Watermark\n entry WM_None\n";
    for (int i = 1; i <= 5; i++)
        body += " entry WM_10" + std::to_string(i) + " title=\"T" + std::to_string(i) +
                "\" text=\"Text\" font=\"Arial\" style=2 size=50 color=255 angle=-30 x=5 y=-6 frame=3 "
                "background=0 "
                "firstpage=1 multistamp=1\n";
    File file = Open(body);
    ASSERT_TRUE(file);
    // The same description is loaded for a colour device and a monochrome one. The colour 255 from
    // the file survives on the first and becomes the grey 0x808080 on the second.
    for (DWORD color : {1u, 0u}) {
        ResetStartupValues();
        CMNDCDATA cap = {};
        cap.nDevInfo_ColorDevice = color;
        LoadPresetWatermarks(file.get(), &cap);
        PWMINFO p = GetPresetWatermarks();
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(std::string(p[i].szKey), "WM_10" + std::to_string(i + 1));
            EXPECT_EQ(FieldText(reinterpret_cast<LPBYTE>(&p[i]) + offsetof(WMINFO, szWmkTitle), 32),
                      u"T" + testkit::W(std::to_string(i + 1)));
            // The comparison macros take their arguments by reference, which must not be bound to
            // fields of a packed record, so the values are copied to locals first.
            WMINFO w = p[i];
            DWORD crColor = w.crColor;
            SHORT nAngle = w.nAngle;
            LONG y = w.ptWmkPos.y;
            BYTE bMulti = w.bMultiStamp;
            EXPECT_EQ(crColor, color ? 255u : 0x808080u);
            EXPECT_EQ(nAngle, -30);
            EXPECT_EQ(y, -6);
            EXPECT_EQ(bMulti, 1);
        }
        // Five presets were loaded, so the sixth slot has an empty key, which marks the end.
        EXPECT_EQ(p[5].szKey[0], 0);
        // The template for new watermarks follows the same colour rule, so a new watermark on a
        // monochrome device starts out grey too.
        WMINFO t = *GetNewWatermarkTemplate();
        DWORD crTemplate = t.crColor;
        EXPECT_EQ(crTemplate, color ? 255u : 0x808080u);
    }
}

TEST_F(UStartLoaderTest, LegalNoticesLimitsAndTheDefaultWatermarkFont) {
    File file = Open(
        "section Dlg_VersionInfo entries\n entry Copyright1 \"First\"\n entry Copyright1Extra \"Replaced\"\n"
        " entry copyright3 \"" +
        Repeat('c', 120) +
        "\"\n entry Copyright \"Not a notice\"\n"
        "section ImgShiftPrn_FrontV\n values min=-20 max=30 default=0\n"
        "section BindShift_Back\n values min=1 max=20 default=0\n"
        "section WM_Font entries\n entry WM_Font_A \"Arial\"\n entry WM_Font_C \"Courier New\"\n"
        " default WM_Font_C\n");
    ASSERT_TRUE(file);
    LoadLegalNotices(file.get());
    LoadRangeLimits(file.get(), FALSE);
    LoadWatermarkFonts(file.get());
    EXPECT_EQ(std::u16string(GetLegalNoticeText(1)), u"Replaced");
    EXPECT_EQ(std::u16string(GetLegalNoticeText(2)), u"");
    EXPECT_EQ(std::u16string(GetLegalNoticeText(3)), testkit::W(Repeat('c', 90)));
    STARTUPLIMIT v = GetImgShiftLimit(1), h = GetImgShiftLimit(0), back = GetBindShiftLimit(1);
    // Image shift limits are stored as ten times the section's values: -20 and 30 become -200 and
    // 300. The horizontal limit has no section and keeps -1000 to 1000. Binding shift limits are
    // taken unscaled, as 1 and 20.
    EXPECT_EQ(std::make_pair(v.nMin, v.nMax), std::make_pair(-200, 300));
    EXPECT_EQ(std::make_pair(h.nMin, h.nMax), std::make_pair(-1000, 1000));
    EXPECT_EQ(std::make_pair(back.nMin, back.nMax), std::make_pair(1, 20));
    // The default names the second entry, so taking the first font would fail here. The font has
    // to reach both the template for new watermarks and the default font name, which are kept
    // separately.
    EXPECT_EQ(
        FieldText(reinterpret_cast<LPBYTE>(GetNewWatermarkTemplate()) + offsetof(WMINFO, szFontName), 32),
        u"Courier New");
    EXPECT_EQ(std::u16string(GetDefaultWatermarkFont()), u"Courier New");
}

} // namespace
