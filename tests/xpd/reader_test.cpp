// The description reader: section search, raw reads in both modes, texts, numbers, key/value blocks,
// ranges and default keys.
#include "test_support.hpp"

#include <cstring>

using namespace xpdtest;

namespace {

// Offsets of the section headers of a file, in chain order.
std::vector<uint32_t> Headers(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> out;
    // The end offset is the word at 4, and the first header starts at 8. This walk uses the raw
    // bytes and not the reader, so the tests have their own source for the expected offsets.
    uint32_t end = Get32(b, 4), at = 8;
    while (at + 52 <= b.size()) {
        out.push_back(at);
        // The walk goes on as long as the next offset lies further on and below the end offset, so
        // it ends on any input.
        uint32_t next = Get32(b, at + 48);
        if (next >= end || next <= at)
            break;
        at = next;
    }
    return out;
}

// A file of bare section headers at the given offsets with the given names and next offsets.
std::vector<uint8_t> ChainFile(uint32_t end, const std::vector<std::pair<std::string, uint32_t>>& sections,
                               const std::vector<uint32_t>& nexts) {
    std::vector<uint8_t> b(8, 0);
    Put32(b, 4, end);
    for (size_t i = 0; i < sections.size(); i++) {
        uint32_t at = sections[i].second;
        // Makes room for 64 bytes from the header's start, enough for the next offset at 48: a
        // section at 100 needs 164 bytes. New bytes are zero, which also terminates the name,
        // copied here without its own zero.
        if (b.size() < at + 64)
            b.resize(at + 64, 0);
        memcpy(b.data() + at, sections[i].first.data(), sections[i].first.size());
        Put32(b, at + 48, nexts[i]);
    }
    return b;
}

} // namespace

TEST_P(XpdModeTest, FindSectionMatchesWholeNamesWithoutRegardToCase) {
    std::vector<uint8_t> bytes = DataFile("REF_STAPLE.XPD");
    std::vector<uint32_t> h = Headers(bytes); // Alpha, staple, StapleX
    ASSERT_EQ(h.size(), 3u);
    XpdPtr f = OpenBytes(bytes, GetParam());
    ASSERT_TRUE(f);
    EXPECT_EQ(XpdFindSection(f.get(), "Alpha"), h[0]);
    EXPECT_EQ(XpdFindSection(f.get(), "STAPLE"), h[1]);
    EXPECT_EQ(XpdFindSection(f.get(), "staple"), h[1]);
    EXPECT_EQ(XpdFindSection(f.get(), "stapleX"), h[2]);
    // A name that is a prefix of a section's name must not match, nor one that goes on beyond it.
    // StapleX next to staple in the file makes a comparison of the shorter length show up.
    EXPECT_EQ(XpdFindSection(f.get(), "Stapl"), 0u);
    EXPECT_EQ(XpdFindSection(f.get(), "StapleXY"), 0u);
    EXPECT_EQ(XpdFindSection(f.get(), ""), 0u);
    // The fourth section starts at the end offset: the chain stops before it.
    EXPECT_EQ(XpdFindSection(f.get(), "MessageStr"), 0u);
}

TEST_P(XpdModeTest, SectionAtOrPastTheEndOffsetIsNotFound) {
    std::vector<uint8_t> bytes = DataFile("REF_STAPLE.XPD");
    // The first header is at offset 8, so both values put it at or past the end: 0 lies before it
    // and 8 is exactly its own offset.
    for (uint32_t end : {0u, 8u}) {
        // The first header is still read and compared, but a match there does not count.
        Put32(bytes, 4, end);
        XpdPtr f = OpenBytes(bytes, GetParam());
        ASSERT_TRUE(f);
        EXPECT_EQ(XpdFindSection(f.get(), "Alpha"), 0u) << "end offset " << end;
        EXPECT_EQ(XpdFindSection(f.get(), "staple"), 0u) << "end offset " << end;
    }
}

TEST_P(XpdModeTest, SectionChainsThatTurnBackEndTheSearch) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // With the largest possible end offset the chains here do not end by reaching it. Only the
    // check on the links themselves can stop the search.
    const Case cases[] = {
        {"a header naming itself", ChainFile(0xFFFFFFFF, {{"A", 8}}, {8})},
        {"two headers naming each other", ChainFile(0xFFFFFFFF, {{"A", 8}, {"B", 100}}, {100, 8})},
        {"a chain back to the file header", ChainFile(0xFFFFFFFF, {{"A", 8}, {"B", 100}}, {100, 0})},
    };
    for (const Case& c : cases) {
        XpdPtr f = OpenBytes(c.file, GetParam());
        ASSERT_TRUE(f);
        EXPECT_EQ(XpdFindSection(f.get(), "Missing"), 0u) << c.what;
        // The turn back must not cost a match: the section before it is still found at its offset.
        EXPECT_EQ(XpdFindSection(f.get(), "A"), 8u) << c.what;
        // A command header keeps its next offset at 36, which ChainFile leaves at zero, so for
        // this search the three files are chains that lead back to offset 0.
        EXPECT_EQ(XpdFindCommandSection(f.get(), "Missing"), 0u) << c.what;
    }
}

TEST(XpdReadAt, BothModesGiveTheSameBytesAndCounts) {
    std::vector<uint8_t> file(100);
    // Multiplying by 7 gives 100 different byte values, so a read from a wrong offset cannot
    // return the expected bytes by chance.
    for (size_t i = 0; i < file.size(); i++)
        file[i] = static_cast<uint8_t>(i * 7 + 1);
    struct Case {
        uint32_t offset, n, expected;
    };
    const Case cases[] = {
        {90, 52, 10},         // starts 10 bytes before the end
        {100, 4, 0},          // at the end
        {150, 4, 0},          // past the end
        {99, 2, 1},           // across the end
        {0, 120, 100},        // the whole file and more
        {20, 16, 16},         // inside
        {0xFFFFFFF0u, 32, 0}, // at the largest offsets
    };
    // Both files are open at the same time, so they get different names and neither replaces the
    // other.
    XpdPtr whole = OpenBytes(file, Mode::Whole, "whole.xpd");
    XpdPtr seek = OpenBytes(file, Mode::Seek, "seek.xpd");
    ASSERT_TRUE(whole && seek);
    for (const Case& c : cases) {
        // The 8 bytes beyond the requested size show a write past it, and the fill value shows
        // which bytes a short read left alone.
        std::vector<uint8_t> a(c.n + 8, 0xCC), b(c.n + 8, 0xCC);
        DWORD na = XpdReadAt(whole.get(), a.data(), c.n, c.offset);
        DWORD nb = XpdReadAt(seek.get(), b.data(), c.n, c.offset);
        EXPECT_EQ(na, c.expected) << "offset " << c.offset;
        EXPECT_EQ(nb, c.expected) << "offset " << c.offset;
        EXPECT_EQ(a, b) << "offset " << c.offset;
        for (uint32_t i = 0; i < c.n + 8; i++) {
            uint8_t want = i < c.expected ? file[c.offset + i] : 0xCC; // a short read leaves the rest alone
            ASSERT_EQ(a[i], want) << "offset " << c.offset << " byte " << i;
        }
    }
}

namespace {

// Texts at known offsets: ASCII of 350 and 351 characters, UTF-16 of 350 and 351, an empty UTF-16 text,
// and at the very end an ASCII text that the end of the file cuts off.
struct TextFile {
    // The offsets are valid for these exact bytes, so a text added in front of others in MakeTexts
    // must be recorded the same way, from the size before it is appended.
    std::vector<uint8_t> bytes;
    uint32_t a350, a351, w350, w351, wEmpty, aCut, wCut;
};

TextFile MakeTexts() {
    TextFile t;
    std::vector<uint8_t>& b = t.bytes;
    b.assign(8, 0);
    t.a350 = static_cast<uint32_t>(b.size());
    b.insert(b.end(), 350, 'x');
    b.push_back(0);
    t.a351 = static_cast<uint32_t>(b.size());
    b.insert(b.end(), 351, 'y');
    b.push_back(0);
    // Brings the wide texts to an even offset. The two ASCII texts start at 8 and 359 and end at
    // 711, so one byte is added here and w350 becomes 712.
    if (b.size() % 2)
        b.push_back(0);
    t.w350 = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 350; i++) {
        b.push_back(0x42);
        b.push_back(0x30); // U+3042
    }
    b.push_back(0);
    b.push_back(0);
    t.w351 = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 351; i++) {
        b.push_back('w');
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
    t.wEmpty = static_cast<uint32_t>(b.size());
    b.push_back(0);
    b.push_back(0);
    // Six bytes remain from this offset, the units 0063, 6564 and 646E. None of them is zero, so
    // the wide read meets the end of the file before a terminator.
    t.wCut = static_cast<uint32_t>(b.size());
    b.push_back('c');
    b.push_back(0);
    b.push_back('d'); // half a character, then the end
    // This text has to stay last: any byte appended behind it could supply the terminator whose
    // absence is being tested.
    t.aCut = static_cast<uint32_t>(b.size());
    b.insert(b.end(), {'e', 'n', 'd'});
    return t;
}

} // namespace

TEST_P(XpdModeTest, AsciiTextsUpTo350CharactersAreRead) {
    TextFile t = MakeTexts();
    XpdPtr f = OpenBytes(t.bytes, GetParam());
    ASSERT_TRUE(f);
    // Sixteen characters more than the reader's text buffer, so that the checks below also cover a
    // write beyond its end.
    char dst[XPD_TEXT_BUFFER + 16];
    memset(dst, 0xEE, sizeof(dst));
    ASSERT_TRUE(XpdReadStringA(f.get(), t.a350, dst));
    EXPECT_EQ(std::string(dst), std::string(350, 'x'));

    struct Case {
        const char* what;
        uint32_t offset;
    };
    for (const Case& c : {Case{"351 characters", t.a351}, Case{"cut by the end of the file", t.aCut},
                          Case{"past the end", static_cast<uint32_t>(t.bytes.size() + 5)}}) {
        // Refilled for each case, so that what one case might write is not blamed on the next.
        memset(dst, 0xEE, sizeof(dst));
        EXPECT_FALSE(XpdReadStringA(f.get(), c.offset, dst)) << c.what;
        for (size_t i = 0; i < sizeof(dst); i++)
            ASSERT_EQ(static_cast<uint8_t>(dst[i]), 0xEE) << c.what << ": the destination was written";
    }
}

TEST_P(XpdModeTest, WideTextsUpTo350CharactersAreRead) {
    TextFile t = MakeTexts();
    XpdPtr f = OpenBytes(t.bytes, GetParam());
    ASSERT_TRUE(f);
    WCHAR dst[XPD_TEXT_BUFFER + 16];
    memset(dst, 0xEE, sizeof(dst));
    ASSERT_TRUE(XpdReadStringW(f.get(), t.w350, dst));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dst)), std::u16string(350, u'\u3042'));
    // The 350 characters take the places 0 to 349 and the terminator takes 350, so 351 is the
    // first that must keep its fill.
    EXPECT_EQ(dst[351], 0xEEEE) << "one terminating character only";

    struct Case {
        const char* what;
        uint32_t offset;
    };
    // A wide text whose first character is the terminator counts as no text: the read reports
    // failure and leaves the destination as it was, just as for the texts that are too long or cut
    // off.
    for (const Case& c :
         {Case{"351 characters", t.w351}, Case{"empty", t.wEmpty}, Case{"cut by the end", t.wCut},
          Case{"past the end", static_cast<uint32_t>(t.bytes.size() + 5)}}) {
        memset(dst, 0xEE, sizeof(dst));
        EXPECT_FALSE(XpdReadStringW(f.get(), c.offset, dst)) << c.what;
        for (size_t i = 0; i < XPD_TEXT_BUFFER + 16; i++)
            ASSERT_EQ(dst[i], 0xEEEE) << c.what << ": the destination was written";
    }
}

TEST_P(XpdModeTest, BoundedTextReadsCutAndTerminate) {
    TextFile t = MakeTexts();
    XpdPtr f = OpenBytes(t.bytes, GetParam());
    ASSERT_TRUE(f);
    char key[40];
    memset(key, 0xEE, sizeof(key));
    // The size includes the terminator: 32 gives 31 characters and a zero at index 31, and index
    // 32 keeps its fill. The cut still counts as success.
    ASSERT_TRUE(XpdReadStringExA(f.get(), t.a350, key, 32));
    EXPECT_EQ(std::string(key), std::string(31, 'x'));
    EXPECT_EQ(static_cast<uint8_t>(key[32]), 0xEE);
    WCHAR text[60];
    memset(text, 0xEE, sizeof(text));
    // Here the size counts wide characters, not bytes: 48 gives 47 characters and a terminator,
    // and text[48] must be untouched.
    ASSERT_TRUE(XpdReadStringExW(f.get(), t.w350, text, 48));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)).size(), 47u);
    EXPECT_EQ(text[48], 0xEEEE);
    // What the unbounded read refuses, the bounded one refuses too.
    EXPECT_FALSE(XpdReadStringExA(f.get(), t.a351, key, 32));
}

TEST(XpdNumbers, ParseAsTheDescriptionValuesAreWritten) {
    struct AtoiCase {
        const char* text;
        int value;
    };
    // Leading spaces are skipped but a tab is not, a sign must stand directly before the digits,
    // and parsing stops at the first other character. 4294967297 is 2^32 + 1 and wraps to 1. The
    // "\xB5" "7" literal is split because the 7 would otherwise be taken as part of the hex
    // escape.
    for (const AtoiCase& c :
         {AtoiCase{"  -42x", -42}, AtoiCase{"\t7", 0}, AtoiCase{"+15", 15}, AtoiCase{"", 0}, AtoiCase{"-", 0},
          AtoiCase{"12.3", 12}, AtoiCase{"4294967297", 1},
          AtoiCase{"\xB5"
                   "7",
                   0},
          AtoiCase{" - 5", 0}, AtoiCase{"PCL6", 0}}) {
        EXPECT_EQ(XpdAtoi(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(CmnDevCap_Atoi(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(XpdAtoi(nullptr), 0);

    // This parser looks for the first digits anywhere in the text and ignores what stands before
    // them, signs and tabs included, so "  -42x" gives 42 where XpdAtoi gives -42.
    for (const AtoiCase& c : {AtoiCase{"v-3.1", 3}, AtoiCase{"PCL6", 6}, AtoiCase{"", 0}, AtoiCase{"abc", 0},
                              AtoiCase{"  -42x", 42}, AtoiCase{"\t7", 7}})
        EXPECT_EQ(XpdParseFirstNumber(c.text), c.value) << '"' << c.text << '"';

    struct PairCase {
        const char* text;
        int first, second; // -1: left as it was
    };
    // The second number is expected from the character after the first digit, not from behind the
    // dot: "12.3" gives 12 and then 2, while "2.1" gives 2 and 1. Results are stored as 16 bits,
    // so 70000 becomes 4464, and a number that is not found leaves its variable alone.
    for (const PairCase& c :
         {PairCase{"12.3", 12, 2}, PairCase{"2.1", 2, 1}, PairCase{"PCL6", 6, -1}, PairCase{"v-3.1", 3, 1},
          PairCase{"", -1, -1}, PairCase{"70000.5", 70000 & 0xFFFF, 0}}) {
        WORD first = 0xBEEF, second = 0xBEEF;
        XpdParseVersionPair(c.text, &first, &second);
        EXPECT_EQ(first, c.first < 0 ? 0xBEEF : c.first) << '"' << c.text << '"';
        EXPECT_EQ(second, c.second < 0 ? 0xBEEF : c.second) << '"' << c.text << '"';
    }
}

TEST_P(XpdModeTest, KeyValueRecordsComeFromTheWordTheirReadersUse) {
    std::vector<uint8_t> bytes = DataFile("REF_D.XPD");
    XpdPtr f = OpenBytes(bytes, GetParam());
    ASSERT_TRUE(f);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The independent writer gives these two sections different record sets behind the block's two words.
    for (const Case& c : {Case{"UI_Encryption", "CipherMode", "2"}, Case{"DevInfo", "PrintRatePPM", "45"}}) {
        DWORD dwSection = XpdFindSection(f.get(), c.section);
        ASSERT_NE(dwSection, 0u) << c.section;
        DWORD dwCount = 0, dwRecords = 0;
        ASSERT_TRUE(XpdReadKeyValueBlock(f.get(), dwSection, c.section, &dwCount, &dwRecords));
        // Follows the offsets by hand, from the section's list to the first table word and from
        // there to the block, to get both record offsets without the function under test.
        XPDKEYVALUEBLOCK block = {};
        XPDLISTHEADER list = {};
        DWORD dwBlock = 0;
        ASSERT_TRUE(XpdReadListHeader(f.get(), dwSection + XPD_LIST_OFFSET, &list));
        ASSERT_TRUE(XpdReadOffset(f.get(), list.dwOffsetArray, &dwBlock));
        ASSERT_TRUE(XpdReadBlock(f.get(), dwBlock, sizeof(block), &block));
        // If the two offsets were equal, the next check would pass whichever word the reader used.
        ASSERT_NE(block.dwCryptRecords, block.dwRecords) << c.section;
        // UI_Encryption takes its records from dwCryptRecords and DevInfo from dwRecords, which is
        // why the section name is passed to XpdReadKeyValueBlock besides the offset.
        bool crypt = std::string(c.section) == "UI_Encryption";
        EXPECT_EQ(dwRecords, crypt ? block.dwCryptRecords : block.dwRecords) << c.section;
        XPDKEYVALUE kv = {};
        ASSERT_TRUE(XpdReadBlock(f.get(), dwRecords, sizeof(kv), &kv));
        EXPECT_STREQ(kv.szKey, c.key);
        EXPECT_STREQ(kv.szValue, c.value);
    }
}

TEST_P(XpdModeTest, RangesReadMaximumMinimumAndDefault) {
    std::vector<uint8_t> bytes = DataFile("REF_D.XPD");
    XpdPtr f = OpenBytes(bytes, GetParam());
    ASSERT_TRUE(f);
    DWORD dwZoom = XpdFindSection(f.get(), "Zoom");
    ASSERT_NE(dwZoom, 0u);
    // Starts from values the file does not hold, so that a member which was not stored would show.
    // The minimum of -25 checks that values are read as signed.
    XPDRANGE r = {7, 7, 7};
    ASSERT_TRUE(XpdReadRange(f.get(), dwZoom + XPD_RECORD_OFFSET, &r));
    EXPECT_EQ(r.nMax, 400);
    EXPECT_EQ(r.nMin, -25);
    EXPECT_EQ(r.nDefault, 100);
    // A range record that the end of the file cuts before its default: nothing is stored.
    XPDRANGE kept = {7, 8, 9};
    // Leaves 44 bytes from the record's start to the end of the file. The three different starting
    // values show that a failed read stores no part of the range, not even the members that lie
    // before the cut.
    EXPECT_FALSE(XpdReadRange(f.get(), static_cast<DWORD>(bytes.size() - 44), &kept));
    EXPECT_EQ(kept.nMax, 7);
    EXPECT_EQ(kept.nMin, 8);
    EXPECT_EQ(kept.nDefault, 9);
}

TEST_P(XpdModeTest, DefaultKeysNeedTwoBytesOfRoomBeyondTheirCharacters) {
    XpdPtr f = OpenBytes(DataFile("kinds.XPD"), GetParam());
    ASSERT_TRUE(f);
    char key[40];
    // With room for 32 the longest accepted key has 30 characters. One of 31 is refused below,
    // although it would fit together with its terminator.
    ASSERT_TRUE(XpdGetDefaultKey(f.get(), "DefaultKey30", key, 32));
    EXPECT_EQ(std::string(key), std::string(30, 'k'));
    memset(key, 0xEE, sizeof(key));
    EXPECT_FALSE(XpdGetDefaultKey(f.get(), "DefaultKey31", key, 32));
    // Unlike the text reads, a refused default key does change the destination: all 32 bytes given
    // are set to zero, and the byte behind them is not touched.
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(key[i], 0) << "the destination is cleared";
    EXPECT_EQ(static_cast<uint8_t>(key[32]), 0xEE);
    EXPECT_FALSE(XpdGetDefaultKey(f.get(), "NoSuchSection", key, 32));
    // A long key is read whole before its length is judged: refused for a small field, given to a large one.
    EXPECT_FALSE(XpdGetDefaultKey(f.get(), "DefaultKeyLong", key, 32));
    char large[300];
    // The same key of 200 characters succeeds once there is room, which shows that the refusal
    // above came from the size given and not from the key.
    ASSERT_TRUE(XpdGetDefaultKey(f.get(), "DefaultKeyLong", large, sizeof(large)));
    EXPECT_EQ(std::string(large), std::string(200, 'L'));
    // The default of a list named by "default" is not its first entry.
    ASSERT_TRUE(XpdGetDefaultKey(f.get(), "Staple", key, 32));
    EXPECT_STREQ(key, "TopLeft");
}

TEST_P(XpdModeTest, TheBuiltDescriptionFilesOpenAndCarryTheirVersions) {
    struct Case {
        const char* file;
        bool command;
        const char* key;
    };
    for (const Case& c : {Case{"WDRX7T_D.XPD", false, "Ver_Basic"}, Case{"WDRX7T__.XPD", false, "Ver_driver"},
                          Case{"WDRX7T_M.XPD", true, "Ver_Command"}}) {
        XpdPtr f = OpenBytes(HostBytes(std::string(XPD_DRIVER_DIR) + "/" + c.file), GetParam());
        ASSERT_TRUE(f) << c.file;
        DWORD dwSection =
            c.command ? XpdFindCommandSection(f.get(), "VERSION") : XpdFindSection(f.get(), "VERSION");
        ASSERT_NE(dwSection, 0u) << c.file;
        XPDCMDSECTIONHEADER header = {};
        ASSERT_TRUE(XpdReadCommandSectionHeader(f.get(), dwSection, &header)); // first 40 bytes of either
        XPDENTRY entry = {};
        // Both header types keep the first entry's offset in the same place, so the version entry
        // is reached the same way in description and command files.
        ASSERT_TRUE(XpdReadEntry(f.get(), header.dwFirstEntry, &entry));
        char key[XPD_TEXT_BUFFER];
        ASSERT_TRUE(XpdReadStringA(f.get(), entry.dwKey, key));
        EXPECT_TRUE(XpdKeyEquals(key, c.key)) << c.file << ": " << key;
        WCHAR text[XPD_TEXT_BUFFER];
        EXPECT_TRUE(XpdReadStringW(f.get(), entry.dwText, text)) << c.file;
    }
}

TEST(XpdClampCount, CountsAreBoundByWhatTheFileCanHold) {
    XpdPtr f = OpenBytes(std::vector<uint8_t>(100, 0), Mode::Whole);
    ASSERT_TRUE(f);
    // The limit is the file size divided by the record size: 100 / 4 gives 25, and a count of 10
    // is below it and stays. A record of 1136 bytes does not fit even once, so the count becomes
    // 0. A record size of 0 must not divide; the limit is then the file size, 100.
    EXPECT_EQ(XpdClampCount(f.get(), 0xFFFFFFFF, 4), 25u);
    EXPECT_EQ(XpdClampCount(f.get(), 10, 4), 10u);
    EXPECT_EQ(XpdClampCount(f.get(), 0xFFFFFFFF, 1136), 0u);
    EXPECT_EQ(XpdClampCount(f.get(), 500, 0), 100u);
}

TEST(XpdOpen, AMissingFileGivesNoHandle) {
    EXPECT_EQ(XpdOpenFile(TEXT("C:\\no\\such\\WDRX7T_D.XPD")), nullptr);
    // A null path is a plain failure to open, with the same null result as a missing file.
    EXPECT_EQ(XpdOpenFile(nullptr), nullptr);
}

// Runs the XpdModeTest tests once with the whole-file copy and once by seeking, and puts the mode
// into the test's name so that a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Modes, XpdModeTest, ::testing::Values(Mode::Whole, Mode::Seek),
                         [](const ::testing::TestParamInfo<Mode>& i) { return ModeName(i.param); });
