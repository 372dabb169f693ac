// The description compiler: errors with file and line for bad sources, the layout it writes, and the
// dump that prints a compiled file back as a source compiling to the same bytes.
#include "dump.hpp"
#include "source.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses and writes in one step. A refused source fails the calling test with its messages joined,
// one to a line, and yields an empty vector instead of a file.
std::vector<uint8_t> Compile(const std::string& text, const std::string& name = "test.xpds") {
    xpdc::Source source;
    xpdc::Diagnostics diag;
    diag.file = name;
    bool ok = xpdc::Parse(text, source, diag);
    std::string all;
    for (const std::string& m : diag.messages)
        all += m + "\n";
    EXPECT_TRUE(ok) << all;
    return ok ? xpdc::Write(source) : std::vector<uint8_t>();
}

// The result of the parse is dropped because the messages are the answer: an empty list means that
// nothing was reported. The fixed name bad.xpds is the prefix that the table test looks for.
std::vector<std::string> Errors(const std::string& text) {
    xpdc::Source source;
    xpdc::Diagnostics diag;
    diag.file = "bad.xpds";
    xpdc::Parse(text, source, diag);
    return diag.messages;
}

// The top byte is made unsigned before the shift, since a byte of 0x80 or more moved up by 24 bits
// does not fit a signed int. At least four bytes must follow the offset.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same path, so each test picks names of its own and removes its files.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("xpdc-test-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Runs a command through the shell and returns what it printed, with stderr folded into stdout so
// that error messages can be searched too. The status is the exit code, or -1 when the command
// could not be started or did not end by exiting.
std::string Shell(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    // The pipe is read to its end before pclose waits, otherwise a command with much output would
    // block on a full pipe.
    while (p && (n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    int rc = p ? pclose(p) : -1;
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace

TEST(Xpdc, BadSourcesAreRefusedWithFileAndLine) {
    const std::string head = "xpd description\n";
    struct Case {
        std::string source;
        int line;
        const char* says;
    };
    // Sizes in the table sit one past the limit they test: 128 bytes against 127, 32 key
    // characters against 31, 351 display characters against 350.
    const std::string long128(128, 'c');
    const Case cases[] = {
        {"section Version\nentry A \"a\"\n", 1, "begin with 'xpd description'"},
        {head + "section Foo widget\n", 2, "unknown section kind 'widget'"},
        {head + "section Foo\n  entry A\n", 2, "not known by its name: declare it"},
        {head + "section Staple entries\n", 2, "is read as option, not as entries"},
        {head + "section X commands\n", 2, "no sections of kind commands"},
        {head + "section Staple\n  entry A \"a\" command=\"" + long128 + "\"\n", 3,
         "text too long for its field 'command': 128 bytes, at most 127"},
        {head + "section Version\n  entry " + std::string(32, 'k') + " \"a\"\n", 3, "at most 31 (keymax=)"},
        {head + "section Version\n  entry A \"" + std::string(351, 't') + "\"\n", 3,
         "a display text has 351 characters, at most 350"},
        {head + "section DevInfo\n  pair PDLType \"" + std::string(32, 'v') + "\"\n", 3,
         "text too long for its field 'value'"},
        {head + "section Version\n  entry Ver_A \"1\"\n  entry VER_a \"2\"\n", 4,
         "key 'VER_a' is given twice in section 'Version' (first on line 3"},
        {head + "section FeatureSetting\n  pair Staple \"Enable\"\n  pair STAPLE \"Disable\"\n", 4,
         "given twice"},
        {head + "section Version\nsection VERSION\n", 3, "section 'VERSION' is given twice"},
        {head + "section Version\n  default Nope\n  entry A \"a\"\n", 3, "default 'Nope' is not a key"},
        {head + "section Staple\n  entry A \"a\" bogus=1\n", 3, "unknown field 'bogus'"},
        {head + "section Staple\n  entry A \"a\" u32@146=1\n", 3, "lies beyond the record of 148 bytes"},
        {head + "section Staple\n  entry A \"a\" u32@8=1\n", 3,
         "overlaps an offset that the compiler computes"},
        {head + "section Staple\n  entry A \"a\" command=\"caf\xC3\xA9\"\n", 3,
         "bytes of the ANSI code page"},
        {head + "section Staple\n  entry A \"a\n", 3, "a quoted text is not closed"},
        {head + "section Staple\n  entry A \"a\" id=x\n", 3, "'id' takes a number"},
        {head + "section Copies\n  entry A\n", 3, "is not a statement of a section of kind editfield"},
        {head + "section Mervox record\n", 2, "needs size=N"},
        {head + "  entry A\n", 2, "outside a section"},
        {head + "section Version\n  entry A \"\\x00\"\n", 3, "cannot hold a NUL"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors = Errors(c.source);
        // This must stop the test, because the message below reads errors[0].
        ASSERT_FALSE(errors.empty()) << c.source;
        std::string want = "bad.xpds:" + std::to_string(c.line) + ": error: ";
        bool found = false;
        // One bad source may give several messages, so it is enough that one of them fits. The
        // rfind from position 0 is a test for the prefix: file, line and the word error must open
        // the message, while the wanted text may stand anywhere in it.
        for (const std::string& e : errors)
            found = found || (e.rfind(want, 0) == 0 && e.find(c.says) != std::string::npos);
        EXPECT_TRUE(found) << "source:\n"
                           << c.source << "wanted: " << want << c.says << "\ngot: " << errors[0];
    }
}

TEST(Xpdc, DuplicateKeysCanBeAllowedWhereReadersTakeThem) {
    std::vector<uint8_t> b =
        Compile("xpd description\nsection MessageStr duplicates=allow\n  entry M1 \"a\"\n  entry m1 \"b\"\n");
    // The first section header starts at byte 8 and holds its entry count at +52. Both keys must
    // be counted although they differ only in case, which without duplicates=allow is an error, as
    // the Ver_A case above shows.
    EXPECT_EQ(Get32(b, 8 + 52), 2u);
}

TEST(Xpdc, OrderedSetsTheHeaderBitAndSurvivesTheDump) {
    std::vector<uint8_t> b = Compile("xpd description\nsection FontDownload ordered\n  entry A \"a\"\n"
                                     "section Plain entries\n  entry B \"b\"\n");
    EXPECT_EQ(Get32(b, 8 + 44), 0x100u);
    // The field at +48 leads to the next section header. The bit must be clear there, which shows
    // that the word belongs to one section and does not spill into the next.
    uint32_t second = Get32(b, 8 + 48);
    EXPECT_EQ(Get32(b, second + 44), 0u);
    std::vector<std::string> warnings;
    std::string dumped = xpdc::Dump(b, xpdc::Layout::Description, warnings);
    // The source left the kind out for a section known by its name; the dump writes it out as
    // entries.
    EXPECT_NE(dumped.find("section FontDownload entries ordered"), std::string::npos) << dumped;
    EXPECT_EQ(Compile(dumped, "dump"), b);
    // The command layout takes no ordered sections, so the same word is an error there.
    EXPECT_FALSE(Errors("xpd command\nsection Version ordered\n  entry A \"a\"\n").empty());
}

// Entries can be reached in two ways, through the offset array at +60 and through the chain that
// starts at +32 and goes on at +12 of each entry. The test walks both together and requires the
// same entry at each step.
TEST(Xpdc, TheLayoutKeepsOffsetArrayChainAndDefaultConsistent) {
    std::vector<uint8_t> b =
        Compile("xpd description\nsection Version\n  default B\n  entry A \"1\"\n"
                "  entry B \"2\"\n  entry C \"3\"\nsection Zoom\n  values min=25 max=400 default=100\n");
    // The file header keeps the end offset at byte 4, and it must equal the file size.
    uint32_t end = Get32(b, 4);
    EXPECT_EQ(end, b.size());
    const uint32_t S = 8;
    uint32_t count = Get32(b, S + 52), def = Get32(b, S + 56), array = Get32(b, S + 60);
    // The count has to be right before the loop uses it to index the array and follow the chain.
    ASSERT_EQ(count, 3u);
    uint32_t chain = Get32(b, S + 32);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t e = Get32(b, array + 4 * i);
        EXPECT_EQ(e, chain) << "entry " << i << ": the chain follows the offset array";
        chain = Get32(b, e + 12);
    }
    EXPECT_EQ(chain, 0u) << "the last entry ends the chain";
    // The default is stored as an entry offset, not as an index. B is the second entry, so it must
    // equal the array element at 4 * 1.
    EXPECT_EQ(def, Get32(b, array + 4));
    uint32_t zoom = Get32(b, S + 48);
    // The offset is checked before the name is read through it. The name stands at the very start
    // of the section header and ends with a NUL.
    ASSERT_LT(zoom, end);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[zoom])), "Zoom");
    EXPECT_EQ(Get32(b, zoom + 48), end) << "the last section's next offset is the end offset";
    // The values are read from behind the 64-byte header of the section: minimum at +36, maximum
    // at +40, default at +44.
    EXPECT_EQ(static_cast<int32_t>(Get32(b, zoom + 64 + 36)), 25);
    EXPECT_EQ(static_cast<int32_t>(Get32(b, zoom + 64 + 40)), 400);
    EXPECT_EQ(static_cast<int32_t>(Get32(b, zoom + 64 + 44)), 100);
    // Display texts are UTF-16LE with their NUL.
    uint32_t text = Get32(b, Get32(b, array) + 8);
    EXPECT_EQ(b[text], '1');
    EXPECT_EQ(b[text + 1], 0);
    EXPECT_EQ(Get32(b, text) >> 16, 0u);
}

// Follows the offsets of the command layout by hand. The link to the next section is at +36 here,
// where the description layout has it at +48, and the entry count is at +40 instead of +52.
TEST(Xpdc, CommandFilesHaveFortyByteHeaders) {
    std::vector<uint8_t> b = Compile("xpd command\nsection BeginPage\n  group G\n  item I \"text\"\n"
                                     "section Version\n  entry Ver_Command \"6\"\n");
    uint32_t version = Get32(b, 8 + 36);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[version])), "Version");
    EXPECT_EQ(Get32(b, version + 40), 1u);
    uint32_t entry = Get32(b, version + 32);
    // A key is reached through an offset in the entry's first field, so there are two reads before
    // the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[Get32(b, entry)])), "Ver_Command");
    // The inner read gives the place of an offset array, the outer one its first element, the
    // group G. The group's field at +36 then leads to its first item.
    uint32_t group = Get32(b, Get32(b, 8 + 44));
    uint32_t item = Get32(b, group + 36);
    // For "text" the length is 4 characters and one NUL, 5 in all; the text itself is reached
    // through the offset at +36.
    EXPECT_EQ(Get32(b, item + 32), 5u) << "the text length counts its NUL";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[Get32(b, item + 36)])), "text");
}

// Compiles each source, dumps the result and compiles the dump again. Comparing bytes instead of
// sources leaves the dump free to format differently while it may lose nothing that reaches the
// file.
TEST(Xpdc, DumpRecompilesToTheSameBytes) {
    const std::string src = XPD_SOURCE_DIR;
    for (const std::string& path :
         {src + "/tests/xpd/fixtures/kinds.xpds", src + "/tests/xpd/fixtures/command_M.xpds",
          src + "/data/q8450n/WDRX7T_D.xpds", src + "/data/q8450n/WDRX7T__.xpds",
          src + "/data/q8450n/WDRX7T_M.xpds"}) {
        SCOPED_TRACE(path);
        std::string text = ReadText(path);
        std::vector<uint8_t> bytes = Compile(text, path);
        // The layout is not returned by Compile, so it is taken from the source text and handed to
        // the dump.
        bool command = text.find("xpd command") != std::string::npos;
        std::vector<std::string> warnings;
        std::string dumped =
            xpdc::Dump(bytes, command ? xpdc::Layout::Command : xpdc::Layout::Description, warnings);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        std::vector<uint8_t> again = Compile(dumped, "dump");
        EXPECT_EQ(again, bytes) << dumped;
    }
}

TEST(Xpdc, ForeignFilesDumpToSourcesThatReadTheSame) {
    // The independent writer lays files out its own way; the dump of its files recompiles into files that
    // its reader lists exactly as the originals.
    for (const char* name : {"REF_D.XPD", "REF_M.XPD"}) {
        SCOPED_TRACE(name);
        // One flag selects the layout for the dump and the --command switch for the reader; the
        // two have to agree.
        bool command = std::string(name) == "REF_M.XPD";
        std::string original = std::string(XPD_TEST_DATA) + "/" + name;
        std::string text = ReadText(original);
        std::vector<std::string> warnings;
        std::string dumped =
            xpdc::Dump(std::vector<uint8_t>(text.begin(), text.end()),
                       command ? xpdc::Layout::Command : xpdc::Layout::Description, warnings);
        std::vector<uint8_t> bytes = Compile(dumped, "dump");
        std::string again = TempPath(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the script reads it.
        std::ofstream(again, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        int s1 = 0, s2 = 0;
        std::string py = std::string("'") + XPD_PYTHON + "' '" + XPD_REF_SCRIPT + "' decode ";
        std::string a = Shell(py + "'" + original + "'" + (command ? " --command" : ""), &s1);
        std::string b = Shell(py + "'" + again + "'" + (command ? " --command" : ""), &s2);
        std::filesystem::remove(again);
        // Both runs must have succeeded, because two equal error outputs would also pass the
        // comparison below.
        EXPECT_EQ(s1, 0);
        EXPECT_EQ(s2, 0);
        EXPECT_EQ(a, b) << dumped;
    }
}

// Drives the built program through a round trip of a driver file, then through two failures. The
// steps depend on each other: the dumped source is the input of the compile, and its output is
// what the failed compile must leave alone.
TEST(Xpdc, CommandLineCompilesDumpsAndReportsErrors) {
    const std::string xpdc = XPDC_BIN;
    const std::string src = TempPath("m.xpds"), out = TempPath("m_M.XPD"), bad = TempPath("bad.xpds");
    int status = 0;
    Shell("'" + xpdc + "' --dump '" + std::string(XPD_DRIVER_DIR) + "/WDRX7T_M.XPD' -o '" + src + "'",
          &status);
    // Without the dumped source the rest has no input, so the test ends here on failure.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadText(src).rfind("xpd command\n", 0), 0u) << "the dump takes the layout from the file name";
    Shell("'" + xpdc + "' '" + src + "' -o '" + out + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadText(out), ReadText(std::string(XPD_DRIVER_DIR) + "/WDRX7T_M.XPD"));

    std::ofstream(bad) << "xpd description\n\nsection Staple gadget\n";
    std::string said = Shell("'" + xpdc + "' '" + bad + "' -o '" + out + "'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(bad + ":3: error: unknown section kind 'gadget'"), std::string::npos) << said;
    // The output path still holds the good file of the earlier compile, so any write by the failed
    // run would show as a difference.
    EXPECT_EQ(ReadText(out), ReadText(std::string(XPD_DRIVER_DIR) + "/WDRX7T_M.XPD"))
        << "a failed compile writes nothing";
    Shell("'" + xpdc + "' /no/such/file.xpds -o '" + out + "'", &status);
    EXPECT_EQ(status, 1);
    for (const std::string& p : {src, out, bad})
        std::filesystem::remove(p);
}

// Builds the same two sections once from one source and once from two, and requires equal files.
// Each part carries its own layout line; the part named first on the command line gives the first
// section.
TEST(Xpdc, SectionsSplitOverSeveralSourcesMakeOneFile) {
    const std::string xpdc = XPDC_BIN;
    const std::string whole = TempPath("whole.xpds"), a = TempPath("a.xpds"), b = TempPath("a.b.xpds");
    const std::string out = TempPath("split.XPD"), out2 = TempPath("whole.XPD"), cmd = TempPath("c.xpds");
    const std::string one = "section One entries\nentry K1 \"first\"\n";
    const std::string two = "section Two entries\nentry K2 \"second\"\n";
    std::ofstream(whole) << "xpd description\n" << one << two;
    std::ofstream(a) << "xpd description\n" << one;
    std::ofstream(b) << "xpd description\n" << two;
    std::ofstream(cmd) << "xpd command\n";
    int status = 0;
    Shell("'" + xpdc + "' '" + whole + "' -o '" + out2 + "'", &status);
    ASSERT_EQ(status, 0);
    Shell("'" + xpdc + "' '" + a + "' '" + b + "' -o '" + out + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadText(out), ReadText(out2)) << "the sections of the second source follow those of the first";

    struct Case {
        std::string second, said;
    } cases[] = {
        {a, ":2: error: section 'One' is already given by another source"},
        {cmd, ":1: error: every source of one file has the same layout"},
    };
    for (const Case& c : cases) {
        // The good output of the split compile, or of the case before, must be gone, or the check
        // that no file was written would find it.
        std::filesystem::remove(out);
        std::string said = Shell("'" + xpdc + "' '" + a + "' '" + c.second + "' -o '" + out + "'", &status);
        EXPECT_EQ(status, 1) << c.said;
        EXPECT_NE(said.find(c.second + c.said), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(out)) << "a failed compile writes nothing";
    }
    // The output was removed in the last case; remove() only returns false for a path that does
    // not exist.
    for (const std::string& p : {whole, a, b, out, out2, cmd})
        std::filesystem::remove(p);
}
