// The settings document: grammar against the Python reference, typed values, files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

#include <winplat/files.hpp>
#include <winplat/hooks.hpp>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>

#include "presets_support.hpp"

using namespace presets_test;
using testkit::W;

namespace {

class SetDocTest : public testkit::MachineTest {};

// The grammar's edge cases, each a whole text.
const char16_t* const kEdgeCases[] = {
    u"[OEMDEV]\nnCopies=2\nnDuplex=1\n",                // LF only: one line, a header
    u"  [OEMDEV] ; comment\r\nnCopies=2\r\n",           // blanks before, a comment after
    u"[]\r\nx=1\r\n",                                   // empty brackets: an ordinary line
    u"[S]\r\n[]\r\n",                                   // ... of the current section
    u"[S]\r\n  a  =  b  \r\nk=v=w\r\n;c=1\r\n  ;x\r\n", // trimming, first "=", comments
    u"[S]\r\nnCopies=1\r\nncopies=2\r\n",               // case
    u"[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n",             // duplicates
    u"lead=1\r\n;c\r\n\r\n[S]\r\nk=1\r\n",              // the unnamed section
    u"[A]\r\n   \r\n[B]\r\n\r\n[C]\r\n",                // blanks-only line, empty line
    u"[A]\r\nk=1\r\n[B]\r\n[C]\r\nx\r\n",               // a kind-1 line then sections without lines
    u"[A]\r\n=v\r\n  =  \r\n",                          // empty keys
    u"[A [B]]\r\n[x]rest]\r\n [\r\n[ ]\r\n",            // first "]", blank names
    u"\r\n\r\n",                                        // empty lines only
    u"[S]\r\nk=1",                                      // no final line end
    u"[S]\r\na\rb=c\nd\r\n\r\r\n\n\r\n",                // lone CR and LF
    u"[\x65e5\x672c]\r\n\x30AD\x30FC=\x5024\r\n",       // Japanese
    u"\t[T]\t\r\n\tk\t=\tv\t\r\n",                      // tabs
};

// Callers use this for names, keys and values far longer than ordinary ones; the unit repeats, so
// a mismatch shows up as a wrong length.
std::u16string LongLine(size_t n, char16_t c) {
    return std::u16string(n, c);
}

// Joins 1 to 60 pieces drawn with equal chance. Most pieces are characters the grammar treats
// specially, so short texts still hit brackets, separators, comments and mixed line ends often.
// Because "\r" and "\n" are also pieces of their own, a line end can come about from two separate
// draws.
std::u16string RandomText(std::mt19937& rng) {
    static const char16_t* const pieces[] = {u"\r", u"\n", u"\r\n", u"[", u"]",   u"=",      u";",  u" ",
                                             u"\t", u"a",  u"Key",  u"v", u"[S]", u"\x3042", u"\"", u"\\"};
    std::uniform_int_distribution<int> len(1, 60);
    // Both bounds of uniform_int_distribution are inclusive, so the highest index is the size
    // minus one: 15 for the 16 pieces.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
    std::u16string s;
    for (int i = len(rng); i > 0; i--)
        s += pieces[pick(rng)];
    return s;
}

} // namespace

// Runs in three passes: every text is written as NNNN.in, the reference is run once over the whole
// directory, then each text is parsed here and its dump compared with NNNN.dump. The index ties
// the passes together, so the order of the texts must not change between them.
TEST_F(SetDocTest, ParsesAndSerialisesAsTheReferenceDoes) {
    std::vector<std::u16string> texts(std::begin(kEdgeCases), std::end(kEdgeCases));
    // A 300-unit section name, then a key and a value of 1100 units each on a line without an end.
    // The comparison fails if any of them is cut differently from the reference.
    texts.push_back(u"[" + LongLine(300, u'n') + u"]\r\n" + LongLine(1100, u'k') + u"=" +
                    LongLine(1100, u'v'));
    // The same idea for a line without "=", which has no key and value to split into.
    texts.push_back(u"[S]\r\n" + LongLine(1030, u'x') + u"\r\n");
    // The fixed seed makes a failing case come back on the next run. With 17 edge cases and two
    // long texts before them, the random texts have the indexes 19 to 418.
    std::mt19937 rng(5601);
    for (int i = 0; i < 400; i++)
        texts.push_back(RandomText(rng));

    const std::string dir = Machine().Root() + "/setdoc_cases";
    std::filesystem::create_directories(dir);
    char name[32];
    for (size_t i = 0; i < texts.size(); i++) {
        std::snprintf(name, sizeof(name), "/%04zu.in", i);
        // The file holds the bare UTF-16 units in memory order, without a byte order mark; the
        // size is doubled because the string counts units, not bytes.
        WriteHost(dir + name,
                  std::string(reinterpret_cast<const char*>(texts[i].data()), texts[i].size() * 2));
    }
    // Must come after all inputs are written and before the first dump is read, since this one
    // call handles the whole directory.
    Python("dump " + dir);
    for (size_t i = 0; i < texts.size(); i++) {
        std::snprintf(name, sizeof(name), "/%04zu.dump", i);
        PSETDOC pDoc = ParseText(texts[i]);
        ASSERT_NE(pDoc, nullptr) << i;
        EXPECT_EQ(Dump(pDoc), testkit::ReadHostFile(dir + name))
            << "case " << i << ": " << testkit::U8(texts[i]);
        SetFile_Destroy(pDoc);
    }
}

// The text gives each lookup a wrong entry to fall for: k occurs twice in the first [S] and again
// in a second [S], K differs in case, z exists only in the second [S], and c stands behind a
// semicolon.
TEST_F(SetDocTest, FindsOnlyTheFirstEntryOfNamedSectionsWithCase) {
    PSETDOC pDoc = ParseText(u"lead=0\r\n[S]\r\nk=1\r\nk=2\r\n;c=9\r\nK=3\r\n[S]\r\nk=4\r\nz=5\r\n");
    ASSERT_NE(pDoc, nullptr);
    WCHAR buf[16];
    struct Row {
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
    } rows[] = {{u"S", u"k", u"1"}, {u"S", u"K", u"3"}, {u"S", u"c", u"d"},
                {u"S", u"z", u"d"}, {u"s", u"k", u"d"}, {u"S", u";c", u"d"}};
    for (const Row& r : rows) {
        // A key that isn't found is no failure when a default is given: the call returns TRUE and
        // copies "d". So the expected "d" in four of the rows means "not found".
        ASSERT_TRUE(SetFile_GetRaw(pDoc, r.section, r.key, u"d", buf, 16));
        EXPECT_EQ(std::u16string(buf), r.expected) << testkit::U8(r.key);
    }
    // The unnamed section is kept but never found.
    SetLastError(0);
    // With an empty section name the call fails outright instead of falling back to a default.
    EXPECT_FALSE(SetFile_GetRaw(pDoc, u"", u"lead", nullptr, buf, 16));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Eight units are "lead=0" plus CR and LF, so the line is still first in the text and has no
    // header before it.
    EXPECT_EQ(Serialised(pDoc).substr(0, 8), u"lead=0\r\n");
    SetFile_Destroy(pDoc);
}

// Covers the three places a set can write to: an existing line, the end of an existing section and
// a section that does not exist yet.
TEST_F(SetDocTest, SetKeepsPositionsAppendsNewKeysAndSections) {
    PSETDOC pDoc = ParseText(u"[A]\r\n;c\r\nk=1\r\nj=2\r\n\r\n[B]\r\nx=1\r\n");
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(SetFile_SetRaw(pDoc, u"A", u"k", u"9"));
    ASSERT_TRUE(SetFile_SetRaw(pDoc, u"A", u"new", u"n"));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"C", u"i", -5));
    // k changes in place between its neighbours. The parsed empty line counts as a line of [A], so
    // the new key lands after it, not after j. Sections are parted by an empty line, and the last
    // one, [C], gets none.
    EXPECT_EQ(Serialised(pDoc),
              u"[A]\r\n;c\r\nk=9\r\nj=2\r\n\r\nnew=n\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\ni=-5\r\n");
    // Empty values, line ends and "=" in keys are refused and change nothing.
    const std::u16string before = Serialised(pDoc);
    // Raw values go into the text as they are, so each of these would read back as something else:
    // "1\r\n[X]" would open a section, and "a=b" would split at its first "=" into key a and value
    // "b=1".
    struct Row {
        const char16_t* key;
        const char16_t* value;
    } refused[] = {{u"k", u""}, {u"", u"1"}, {u"k", u"1\r\n[X]"}, {u"a=b", u"1"}, {u"k\r\nq", u"1"}};
    for (const Row& r : refused) {
        // Clears the code left by the previous row, which is the same one expected here.
        SetLastError(0);
        EXPECT_FALSE(SetFile_SetRaw(pDoc, u"A", r.key, r.value));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(Serialised(pDoc), before);
    SetFile_Destroy(pDoc);
}

// A number is read from the leading sign and digits up to the first other character: "12abc" gives
// 12, "0x10" stops at the x and gives 0, and a leading quote gives 0 at once. Values beyond the
// range of INT stop at INT_MAX or INT_MIN instead of wrapping.
TEST_F(SetDocTest, IntegersReadAsTheLibraryConversion) {
    PSETDOC pDoc = SetFile_Create();
    struct Row {
        const char16_t* raw;
        INT expected;
    } rows[] = {{u"12abc", 12},
                {u"\"5\"", 0},
                {u"-7", -7},
                {u"+8", 8},
                {u"abc", 0},
                {u"2147483647", INT_MAX},
                {u"99999999999", INT_MAX},
                {u"-2147483648", INT_MIN},
                {u"-99999999999", INT_MIN},
                {u"0x10", 0}};
    for (const Row& r : rows) {
        ASSERT_TRUE(SetFile_SetRaw(pDoc, u"S", u"k", r.raw));
        // A start value that no row expects shows whether the call really stored a result, above
        // all in the rows that expect 0.
        INT n = 1234;
        ASSERT_TRUE(SetFile_GetInt(pDoc, u"S", u"k", &n));
        EXPECT_EQ(n, r.expected) << testkit::U8(r.raw);
    }
    INT n = 1234;
    // A missing key counts as success and stores 0, so a caller cannot tell it from a stored 0 by
    // the return value.
    ASSERT_TRUE(SetFile_GetInt(pDoc, u"S", u"missing", &n));
    EXPECT_EQ(n, 0);
    for (INT v : {0, 1, -1, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(SetFile_SetInt(pDoc, u"S", u"k", v));
        ASSERT_TRUE(SetFile_GetInt(pDoc, u"S", u"k", &n));
        EXPECT_EQ(n, v);
    }
    SetFile_Destroy(pDoc);
}

// Unlike raw values, strings may hold line ends, quotes, backslashes and outer blanks, or be
// empty. The write has to encode them so that the value stays on one line, and the read has to
// undo that exactly.
TEST_F(SetDocTest, StringsSurviveAWriteAndARead) {
    const char16_t* const texts[] = {u"line\nfeed",
                                     u"car\rriage",
                                     u"\"quoted\"",
                                     u"it's",
                                     u"back\\slash\\",
                                     u"  outer blanks  ",
                                     u"\x65e5\x672c\x8a9e\x306e\x540d\x524d",
                                     u"",
                                     u"\r\n[Injected]\r\nk=1",
                                     u"\ttab"};
    for (const char16_t* t : texts) {
        PSETDOC pDoc = SetFile_Create();
        ASSERT_TRUE(SetFile_SetString(pDoc, u"S", u"s", t));
        // Through the text form too.
        std::u16string text = Serialised(pDoc);
        // The first document is gone before the read, so the value can come from the serialised
        // text alone.
        SetFile_Destroy(pDoc);
        pDoc = ParseText(text);
        ASSERT_NE(pDoc, nullptr);
        // The filler matters for the empty text: a read that stored nothing would leave
        // "unchanged" behind.
        WCHAR buf[64] = u"unchanged";
        ASSERT_TRUE(SetFile_GetString(pDoc, u"S", u"s", buf, 64));
        EXPECT_EQ(std::u16string(buf), t) << testkit::U8(t);
        // A line end written without an escape would turn the text with "[Injected]" into a
        // section of its own.
        EXPECT_EQ(SetFile_FindSection(pDoc, u"Injected"), nullptr);
        SetFile_Destroy(pDoc);
    }
    // Escapes of other characters drop both; a final backslash is dropped; the capacity cuts.
    PSETDOC pDoc = ParseText(u"[S]\r\na=\"x\\qy\\\"\r\nb=plain\\\r\nc=\"abcdef\"\r\nd=\"\r\ne=\r\n");
    WCHAR buf[8];
    struct Row {
        const char16_t* key;
        DWORD cch;
        const char16_t* expected;
    } rows[] = {{u"a", 8, u"xy"}, {u"b", 8, u"plain"}, {u"c", 4, u"abc"}, {u"d", 8, u""}};
    // With a capacity of 4, "abcdef" is cut to "abc" and its terminator, and the call still
    // succeeds. The lone quote of d reads as an empty text.
    for (const Row& r : rows) {
        ASSERT_TRUE(SetFile_GetString(pDoc, u"S", r.key, buf, r.cch));
        EXPECT_EQ(std::u16string(buf), r.expected) << testkit::U8(r.key);
        // The last unit within the capacity must be zero even after a short text: "xy" in a room
        // of 8 still needs buf[7] to be 0.
        EXPECT_EQ(buf[r.cch - 1], 0);
    }
    std::u16string keep = u"keep";
    std::copy(keep.begin(), keep.end() + 1, buf);
    // A bare "e=" succeeds but leaves the buffer alone, whereas an empty string written by
    // SetFile_SetString reads back as empty. Callers can therefore preset a buffer with the value
    // to keep.
    ASSERT_TRUE(SetFile_GetString(pDoc, u"S", u"e", buf, 8));
    EXPECT_EQ(std::u16string(buf), u"keep");
    SetFile_Destroy(pDoc);
}

// "Name" needs five bytes with its terminator. In four the ANSI read fails, where the wide read
// above would cut the text and succeed.
TEST_F(SetDocTest, AnsiStringsFailWhenTheyDoNotFit) {
    PSETDOC pDoc = SetFile_Create();
    ASSERT_TRUE(SetFile_SetStringA(pDoc, u"S", u"a", "Name"));
    char out[5];
    ASSERT_TRUE(SetFile_GetStringA(pDoc, u"S", u"a", out, 5));
    EXPECT_STREQ(out, "Name");
    SetLastError(0);
    EXPECT_FALSE(SetFile_GetStringA(pDoc, u"S", u"a", out, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetFile_Destroy(pDoc);
}

TEST_F(SetDocTest, SavedFilesAreUtf8WithAMarkThatTheReferenceReads) {
    PSETDOC pDoc =
        ParseText(u";head\r\n[DriverInfo]\r\nmodel=\"\x65e5\x672c Q8450N\"\r\n[OEMDEV]\r\nnCopies=3\r\n");
    ASSERT_NE(pDoc, nullptr);
    const std::u16string path = testkit::WinPath(Machine().Root() + "/saved.qsf");
    ASSERT_TRUE(SetFile_Save(pDoc, reinterpret_cast<LPCWSTR>(path.c_str())));
    const std::string host = Machine().Root() + "/saved.qsf";
    const std::string bytes = testkit::ReadHostFile(host);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // What the file holds is the serialised text (with the empty line the serialiser adds after a section).
    PSETDOC pText = ParseText(Serialised(pDoc));
    // The expected dump comes from the reparsed text, because pDoc itself lacks the empty lines
    // that serialising puts between sections.
    const std::string expected = Dump(pText);
    SetFile_Destroy(pText);
    EXPECT_EQ(Python("load " + host), expected);
    // Without the mark the file reads the same.
    WriteHost(host + ".nobom", bytes.substr(3));
    const std::u16string noBom = testkit::WinPath(host + ".nobom");
    // Both files must give the same document, so the three mark bytes may not end up in the first
    // line, here the comment ";head".
    PSETDOC pBack = SetFile_Load(reinterpret_cast<LPCWSTR>(path.c_str()));
    PSETDOC pBack2 = SetFile_Load(reinterpret_cast<LPCWSTR>(noBom.c_str()));
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pBack2, nullptr);
    EXPECT_EQ(Dump(pBack), expected);
    EXPECT_EQ(Dump(pBack2), expected);
    SetFile_Destroy(pBack);
    SetFile_Destroy(pBack2);
    SetFile_Destroy(pDoc);
}

TEST_F(SetDocTest, JapaneseHeavyDocumentsSave) {
    // Three UTF-8 bytes for each two UTF-16 bytes: longer than the UTF-16 byte count.
    PSETDOC pDoc = SetFile_Create();
    // 200 characters take 400 bytes in UTF-16 but 600 in UTF-8, so a buffer sized by the UTF-16
    // byte count would be too small for the converted text.
    ASSERT_TRUE(SetFile_SetString(pDoc, u"EasySetName", u"comment", std::u16string(200, u'\x3042').c_str()));
    const std::string host = Machine().Root() + "/jp.qsf";
    const std::u16string path = testkit::WinPath(host);
    ASSERT_TRUE(SetFile_Save(pDoc, reinterpret_cast<LPCWSTR>(path.c_str())));
    EXPECT_EQ(Python("load " + host), Dump(pDoc));
    SetFile_Destroy(pDoc);
}

TEST_F(SetDocTest, EmptyAndMarkOnlyFilesDoNotLoad) {
    const std::string root = Machine().Root();
    // The third content begins with a zero byte, so its length of 6 is given explicitly; taken as
    // a C string it would be empty and repeat the first row.
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {{"/empty.qsf", ""}, {"/bom.qsf", "\xEF\xBB\xBF"}, {"/nul.qsf", std::string("\0[S]\r\n", 6)}};
    for (const Row& r : rows) {
        WriteHost(root + r.name, r.bytes);
        const std::u16string path = testkit::WinPath(root + r.name);
        SetLastError(0);
        EXPECT_EQ(SetFile_Load(reinterpret_cast<LPCWSTR>(path.c_str())), nullptr) << r.name;
        EXPECT_NE(GetLastError(), 0u) << r.name;
    }
    SetLastError(0);
    EXPECT_EQ(SetFile_Load(u"C:\\missing.qsf"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SetFile_Load(u""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetFile_Parse(u"x", 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An empty document cannot be saved, and the target stays.
    WriteHost(root + "/old.qsf", "old");
    // A document without sections has no text to write. The save must fail before it touches the
    // existing file, whose old content is checked afterwards.
    PSETDOC pEmpty = SetFile_Create();
    const std::u16string old = testkit::WinPath(root + "/old.qsf");
    EXPECT_FALSE(SetFile_Save(pEmpty, reinterpret_cast<LPCWSTR>(old.c_str())));
    EXPECT_EQ(testkit::ReadHostFile(root + "/old.qsf"), "old");
    SetFile_Destroy(pEmpty);
}

// Fails the first and then the second write of a save. The second round can only fail if a save
// makes at least two writes, so this test also depends on how the save divides its output.
TEST_F(SetDocTest, AFailedWriteLeavesTheOldFile) {
    const std::string root = Machine().Root();
    const std::string host = root + "/keep.qsf";
    WriteHost(host, "\xEF\xBB\xBF[OEMDEV]\r\nnCopies=1\r\n");
    const std::string before = testkit::ReadHostFile(host);
    PSETDOC pDoc = ParseText(u"[OEMDEV]\r\nnCopies=5\r\n");
    const std::u16string path = testkit::WinPath(host);
    for (int failAt : {1, 2}) {
        int writes = 0;
        // The hook counts the writes and returns an error code for the chosen one; 0 lets a write
        // go ahead.
        winplat::SetWriteFileHook(
            [&](const std::u16string&, DWORD) -> DWORD { return ++writes == failAt ? ERROR_DISK_FULL : 0; });
        SetLastError(0);
        EXPECT_FALSE(SetFile_Save(pDoc, reinterpret_cast<LPCWSTR>(path.c_str())));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        // The hook refers to locals of this round, so it has to be removed before the round ends.
        winplat::SetWriteFileHook({});
        EXPECT_EQ(testkit::ReadHostFile(host), before) << failAt;
        // No temporary file stays behind.
        size_t files = 0;
        // Counts leftovers by the .tmp extension or by a name that starts with "qsf". The target
        // keep.qsf matches neither, as its "qsf" is at the end.
        for (const auto& e : std::filesystem::directory_iterator(root))
            files += e.path().extension() == ".tmp" || e.path().filename().string().rfind("qsf", 0) == 0;
        EXPECT_EQ(files, 0u);
    }
    // The same document saves once the fault is gone, so the failed attempts have not damaged it.
    ASSERT_TRUE(SetFile_Save(pDoc, reinterpret_cast<LPCWSTR>(path.c_str())));
    EXPECT_EQ(testkit::ReadHostFile(host), "\xEF\xBB\xBF[OEMDEV]\r\nnCopies=5\r\n");
    SetFile_Destroy(pDoc);
}

TEST_F(SetDocTest, ATransferThatMovesNothingFails) {
    // Reads and writes that succeed having moved fewer bytes than asked: one byte at a time is read and
    // written whole, a call that moves none fails the load or the save, and nothing is lost.
    const std::string root = Machine().Root();
    const std::string host = root + "/moves.qsf";
    const std::string before = "\xEF\xBB\xBF[OEMDEV]\r\nnCopies=1\r\n";
    const std::string after = "\xEF\xBB\xBF[OEMDEV]\r\nnCopies=5\r\n";
    const std::u16string winPath = testkit::WinPath(host);
    PSETDOC pDoc = ParseText(u"[OEMDEV]\r\nnCopies=5\r\n");
    // Each row caps one direction. A cap of 1 forces the loop over partial transfers to run to the
    // end; a cap of 0 reports success without progress, which would keep a loop that checks only
    // the return value running forever.
    struct Row {
        bool write;
        DWORD cap;
        DWORD error; // 0: the call succeeds
    } rows[] = {{false, 1, 0}, {false, 0, ERROR_HANDLE_EOF}, {true, 1, 0}, {true, 0, ERROR_WRITE_FAULT}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.write ? "write" : "read") << " capped at " << r.cap);
        WriteHost(host, before);
        DWORD calls = 0;
        // Returning no value leaves a transfer uncapped, so the direction not under test works
        // normally and is not counted.
        winplat::SetFileTransferHook([&](bool write, const std::u16string&, DWORD) -> std::optional<DWORD> {
            if (write != r.write)
                return std::nullopt;
            calls++;
            return r.cap;
        });
        // Taken while pDoc is alive, so the later comparisons expect this count, not zero.
        const size_t live = winplat::LiveMemoryBlockCount();
        SetLastError(0);
        if (!r.write) {
            PSETDOC pRead = SetFile_Load(reinterpret_cast<LPCWSTR>(winPath.c_str()));
            winplat::SetFileTransferHook({});
            if (r.error) {
                EXPECT_EQ(pRead, nullptr);
                EXPECT_EQ(GetLastError(), r.error);
                EXPECT_EQ(winplat::LiveMemoryBlockCount(), live);
            } else {
                ASSERT_NE(pRead, nullptr);
                EXPECT_EQ(Dump(pRead), Python("load " + host));
                // The file has 24 bytes: 3 for the mark, 10 for the header line and 11 for the key
                // line. Exactly 24 calls also means that no extra read looks for the end of the
                // file.
                EXPECT_EQ(calls, before.size()); // one call per byte
                SetFile_Destroy(pRead);
            }
            EXPECT_EQ(testkit::ReadHostFile(host), before);
            continue;
        }
        BOOL saved = SetFile_Save(pDoc, reinterpret_cast<LPCWSTR>(winPath.c_str()));
        // Fetched before the hook is removed, so that nothing done there can replace the code left
        // by the save.
        const DWORD err = GetLastError();
        winplat::SetFileTransferHook({});
        if (r.error) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(err, r.error);
            EXPECT_EQ(testkit::ReadHostFile(host), before);
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(testkit::ReadHostFile(host), after);
            EXPECT_EQ(calls, after.size()); // one call per byte
        }
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), live);
        // No temporary file stays behind.
        for (const auto& e : std::filesystem::directory_iterator(root))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    SetFile_Destroy(pDoc);
}

// Fails the first allocation, then the second and so on, until a parse gets through without
// reaching the chosen one. The text has an unnamed section, two named ones and lines with and
// without a key, so the failure falls at different stages of a partly built document.
TEST_F(SetDocTest, AFailedAllocationFreesThePartialDocument) {
    const std::u16string text = u"lead\r\n[A]\r\nk=1\r\nj=2\r\n[B]\r\nx\r\n";
    for (int nth = 1;; nth++) {
        const size_t live = winplat::LiveMemoryBlockCount();
        testkit::FailNthAllocation fail(nth);
        PSETDOC pDoc = ParseText(text);
        // No failure was triggered: nth is past the last allocation of the parse, so the document
        // must be complete, and this ends the loop.
        if (!fail.Failed()) {
            ASSERT_NE(pDoc, nullptr);
            SetFile_Destroy(pDoc);
            EXPECT_EQ(winplat::LiveMemoryBlockCount(), live);
            break;
        }
        EXPECT_EQ(pDoc, nullptr) << nth;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        // A higher count than before the parse would mean that sections or lines built before the
        // failure were left allocated.
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), live) << nth;
    }
}
