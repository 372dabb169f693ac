// The resource compiler refuses sources that break its rules with a message naming file and line, and
// then writes nothing; good sources give a script windres reads and images of the declared sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test works in a temporary directory of its own. Source() writes an input file there and
// returns its path, Run() passes such paths to the compiler as a separate process, and the test
// then reads the exit status, err_ and the contents of out. Run() must come before a look at err_,
// and each call replaces what the last one left there.
class Rsc : public ::testing::Test {
protected:
    void SetUp() override {
        // In a parameterised test the name holds a slash, as in
        // NamesFileAndLineAndWritesNothing/DuplicateControl, so the directory is nested and
        // create_directories has to make its parents too.
        dir_ = fs::temp_directory_path() /
               ("rsc-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left; an old file in out would make
        // OutputEmpty() fail or pass for a fresh result.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Source(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the compiler is started on it.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    // Runs the compiler; returns its exit status and keeps what it printed.
    int Run(const std::vector<std::string>& sources) {
        std::string cmd = std::string(RSC_BIN) + " -o " + (dir_ / "out" / "lib.rc").string();
        for (const std::string& s : sources)
            cmd += " " + s;
        // The messages go beside out, not into it, so that OutputEmpty() sees only what the
        // compiler wrote.
        cmd += " 2>" + (dir_ / "err.txt").string();
        int status = std::system(cmd.c_str());
        std::ifstream in(dir_ / "err.txt");
        std::stringstream s;
        s << in.rdbuf();
        err_ = s.str();
        // system() returns a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256, and this takes the 1 out of it.
        return WEXITSTATUS(status);
    }
    bool OutputEmpty() const { return fs::is_empty(dir_ / "out"); }
    fs::path dir_;
    std::string err_;
};

// The seven controls match the count, and none has a rectangle, so the compiler has to place them
// all. The refusal tests also use this text as the faultless source beside the bad one.
const char* kGoodDialog = R"(language 1041
dialog 100 M 200x120 "Setting"
    owner "a dialog"
    count 7
    10 group "Paper"
    11 label "Size"
    12 dropdown ""
    13 check "Both sides" endgroup
    1 default "OK"
    2 push "Cancel"
    9 push "Help"
end
)";

TEST_F(Rsc, AGoodSourceGivesTheScriptAndItsImages) {
    std::string d = Source("a.dlgs", kGoodDialog);
    // The image names 6 as its mask and the mask names 5 as its image, both 20x10. A link in one
    // direction only, or two sizes, is among the errors listed in kBad.
    std::string r = Source("b.imgs", "language 1041\nbitmap 5 20x10 4 paper with 6 \"a page\"\n"
                                     "bitmap 6 20x10 1 mask 5 \"its mask\"\nstring 7 \"None\"\n");
    ASSERT_EQ(Run({d, r}), 0) << err_;
    std::ifstream in(dir_ / "out" / "lib.rc");
    std::stringstream s;
    s << in.rdbuf();
    const std::string rc = s.str();
    EXPECT_NE(rc.find("100 DIALOG 0, 0, 200, 120"), std::string::npos) << rc;
    EXPECT_NE(rc.find("STYLE 0x80C820C0"), std::string::npos);
    EXPECT_NE(rc.find("\"ComboBox\", 0x50210003"), std::string::npos);
    EXPECT_NE(rc.find("5 BITMAP \"bmp5.bmp\""), std::string::npos);
    EXPECT_NE(rc.find("7 \"None\""), std::string::npos);
    // The BMP header of the image: its size and depth.
    std::ifstream bmp(dir_ / "out" / "bmp5.bmp", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(bmp)), {});
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. The
    // assertion also keeps the reads below inside the string.
    ASSERT_GT(b.size(), 54u);
    // Reads a little-endian number, lowest byte first. Each char goes through uint8_t because a
    // signed char of 0x80 or more would otherwise extend its sign over the higher bytes.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                     static_cast<uint8_t>(b[at + 2]) << 16 |
                                     static_cast<uint8_t>(b[at + 3]) << 24);
    };
    EXPECT_EQ(b.substr(0, 2), "BM");
    // Width stands at offset 18, height at 22, bits per pixel at 28 and the file's own size at 2.
    // The depth is a 16-bit field, but its low byte is enough for 4.
    EXPECT_EQ(u32(18), 20u);
    EXPECT_EQ(u32(22), 10u);
    EXPECT_EQ(static_cast<uint8_t>(b[28]), 4);
    EXPECT_EQ(u32(2), b.size());
}

struct BadCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* text;
    const char* line;    // the place the message names
    const char* message; // a piece of the message
};

const BadCase kBad[] = {
    {"DuplicateControl", "language 1041\ndialog 1 C 100x50\ncount 2\n5 label \"a\"\n5 label \"b\"\nend\n",
     ":5:", "control id 5 appears twice"},
    {"UnknownKind", "language 1041\ndialog 1 C 100x50\ncount 1\n5 knob \"a\"\nend\n",
     ":4:", "unknown control kind 'knob'"},
    {"CountWithoutReason", "language 1041\ndialog 1 C 100x50\ncount 3\n5 label \"a\"\nend\n",
     ":2:", "declares 3 controls but lists 1"},
    {"UnknownTemplateKind", "language 1041\ndialog 1 Q 100x50\ncount 0\nend\n",
     ":2:", "unknown template kind 'Q'"},
    {"OutsideTheDialog", "language 1041\ndialog 1 C 100x50\ncount 1\n5 label \"a\" 90 40 20 8\nend\n",
     ":4:", "lies outside dialog 1"},
    {"Overlap",
     "language 1041\ndialog 1 C 100x50\ncount 2\n5 label \"a\" 5 5 40 8\n6 label \"b\" 20 5 40 8\nend\n",
     ":5:", "overlaps control 5"},
    {"DoesNotFit",
     "language 1041\ndialog 1 C 40x20\ncount 3\n5 listbox \"\"\n6 listbox \"\"\n7 listbox \"\"\nend\n",
     ":2:", "do not fit"},
    {"StyleWordOfAnotherClass", "language 1041\ndialog 1 C 100x50\ncount 1\n5 label \"a\" readonly\nend\n",
     ":4:", "'readonly' does not apply"},
    {"DuplicateBitmap", "language 1041\nbitmap 5 4x4 4 paper \"a\"\nbitmap 5 4x4 4 paper \"b\"\n",
     ":3:", "bitmap 5 is defined twice"},
    {"MaskOfAnotherSize", "language 1041\nbitmap 5 4x4 4 paper with 6 \"a\"\nbitmap 6 4x5 1 mask 5 \"m\"\n",
     ":2:", "differs in size"},
    {"MaskNotNamedByItsImage", "language 1041\nbitmap 5 4x4 4 paper \"a\"\nbitmap 6 4x4 1 mask 5 \"m\"\n",
     ":3:", "does not name it as its mask"},
    {"BadDepth", "language 1041\nbitmap 5 4x4 3 paper \"a\"\n", ":2:", "depth is 1, 4, 8 or 24"},
    {"NoLanguage", "string 1 \"a\"\n", ":1:", "no 'language' statement"},
    {"OpenText", "language 1041\nstring 1 \"a\n", ":2:", "closing quote"},
    {"ResourceIdOutOfRange", "language 1041\nstring 70000 \"a\"\n",
     ":2:", "string id 70000 is not in 1 to 65535"},
    {"ControlIdOutOfRange", "language 1041\ndialog 1 C 100x50\ncount 1\n70000 label \"a\"\nend\n",
     ":4:", "control id 70000 is not in -1 to 65535"},
    {"WidthWithoutNumber", "language 1041\ndialog 1 C 100x50\ncount 1\n5 push \"a\" width\nend\n",
     ":4:", "'width' takes a number"},
    {"WidthBesideRectangle",
     "language 1041\ndialog 1 C 100x50\ncount 1\n5 push \"a\" 5 5 40 14 width 60\nend\n",
     ":4:", "'width' is for a control without a rectangle"},
    {"WidthsWiderThanTheDialog",
     "language 1041\ndialog 1 C 100x50\ncount 2\n5 push \"a\"\n6 push \"b\" width 90\nend\n",
     ":2:", "do not fit"},
    {"HotSpotOutside", "language 1041\ncursor 1 arrow 32x32 hotspot 40 6 \"c\"\n",
     ":2:", "hot spot lies outside"},
};

class RscRefuses : public Rsc, public ::testing::WithParamInterface<BadCase> {};

// The good source comes first, so a compiler that wrote output for each source as it went would
// leave files in out and fail here. The message is searched for the bad file's path joined to the
// line, so a complaint about good.dlgs does not satisfy it.
TEST_P(RscRefuses, NamesFileAndLineAndWritesNothing) {
    const BadCase& c = GetParam();
    std::string good = Source("good.dlgs", kGoodDialog);
    std::string bad = Source("bad.src", c.text);
    EXPECT_EQ(Run({good, bad}), 1);
    EXPECT_NE(err_.find(bad + c.line), std::string::npos) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_TRUE(OutputEmpty());
}

// Without this name function the cases would be numbered, and a failure would not tell which rule
// it concerns.
INSTANTIATE_TEST_SUITE_P(Cases, RscRefuses, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// The rectangles of the controls of a compiled script, by id: "x y w h".
std::map<int, std::string> Rectangles(const std::string& rc) {
    std::map<int, std::string> out;
    std::istringstream in(rc);
    for (std::string line; std::getline(in, line);) {
        // The searched text is 9 characters long, so q + 9 is the first character of the caption
        // and the next quote closes it. This relies on captions without quotes in them.
        size_t q = line.find("CONTROL \"");
        if (q == std::string::npos)
            continue;
        size_t end = line.find('"', q + 9);
        // Skips the closing quote and the comma after it, leaving id, class, style and the four
        // numbers.
        std::istringstream f(line.substr(end + 2));
        std::string id, cls, style, x, y, w, h;
        std::getline(f, id, ',');
        std::getline(f, cls, ',');
        std::getline(f, style, ',');
        // Extraction stops at white space, so x, y and w keep their trailing commas ("75,") and
        // are stripped below; h is the last field and has none.
        f >> x >> y >> w >> h;
        auto strip = [](std::string v) { return v.substr(0, v.find(',')); };
        // The id still has its leading space, which stoi skips.
        out[std::stoi(id)] = strip(x) + " " + strip(y) + " " + strip(w) + " " + h;
    }
    return out;
}

// A flowed control that states the width its caption needs gets it; its column widens to hold it and the
// other columns share the rest. Without stated widths the columns are equal and push buttons 50 units wide.
TEST_F(Rsc, StatedWidthsWidenTheirButtonAndItsColumn) {
    const std::string body =
        "    10 listbox \"\"\n    11 push \"Set\"\n    12 listbox \"\"\n    13 push \"Long caption\"%\n"
        "    14 listbox \"\"\n    15 label \"Name\"%%\n    16 dropdown \"\"\nend\n";
    // Fills the two markers in the body: the single % after control 13 and the %% after control
    // 15. The pair cannot match the single one, which a newline follows, and the single one comes
    // first in the text. An empty string just removes its marker.
    auto source = [&](const char* w13, const char* w15) {
        std::string b = body;
        b.replace(b.find("%%"), 2, w15);
        b.replace(b.find('%'), 1, w13);
        return "language 1041\ndialog 1 C 252x80\n    count 7\n" + b;
    };
    // The columns start at 7 and stand 6 apart, with 225 units to share. In the first row that
    // gives 75 each, at 7, 88 and 169; the label's share is 75 * 2 / 5 = 30, less a gap of 2 makes
    // 28, and the dropdown takes the other 45 from 199. In the last row a label of 30 and its gap
    // are 32, two fifths of 80, which leaves 225 - 90 - 80 = 55 for the first column.
    struct Row {
        const char* w13;
        const char* w15;
        std::map<int, std::string> rects;
    } rows[] = {
        // Three equal columns of 75: two list boxes with their buttons, then a list box and the label's line.
        {"",
         "",
         {{10, "7 7 75 40"},
          {11, "7 50 50 14"},
          {12, "88 7 75 40"},
          {13, "88 50 50 14"},
          {14, "169 7 75 40"},
          {15, "169 52 28 8"},
          {16, "199 50 45 60"}}},
        // The second button needs 90: its column is 90 wide, the others share the remaining 135.
        {" width 90",
         "",
         {{10, "7 7 67 40"},
          {11, "7 50 50 14"},
          {12, "80 7 90 40"},
          {13, "80 50 90 14"},
          {14, "176 7 67 40"},
          {15, "176 52 24 8"},
          {16, "202 50 41 60"}}},
        // The label needs 30 besides: its line is 80 wide (the label two fifths of it, less the gap), the
        // first
        // column has what is left.
        {" width 90",
         " width 30",
         {{10, "7 7 55 40"},
          {11, "7 50 50 14"},
          {12, "68 7 90 40"},
          {13, "68 50 90 14"},
          {14, "164 7 80 40"},
          {15, "164 52 30 8"},
          {16, "196 50 48 60"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.w13) + "|" + r.w15);
        std::string d = Source("a.dlgs", source(r.w13, r.w15));
        // All rows use the same file names, so a failed run must end the test here, before a
        // script from the row before is compared.
        ASSERT_EQ(Run({d}), 0) << err_;
        std::ifstream in(dir_ / "out" / "lib.rc");
        std::stringstream s;
        s << in.rdbuf();
        // Comparing whole maps also catches a control that is missing or one too many.
        EXPECT_EQ(Rectangles(s.str()), r.rects) << s.str();
    }
}

// The counterpart of CountWithoutReason: the count again says 3 for one listed control, but the
// text after it makes the difference acceptable.
TEST_F(Rsc, ADeclaredReasonAllowsAnotherCount) {
    std::string d =
        Source("a.dlgs", "language 1041\ndialog 1 C 100x50\ncount 3 \"two controls of the owner are "
                         "created at run time\"\n5 label \"a\"\nend\n");
    EXPECT_EQ(Run({d}), 0) << err_;
}

} // namespace
