// The device description speaks the vocabulary of its readers: every row of docs/description-vocabulary.md
// holds in the built WDRX7T_D.XPD, read through the description reader (keys with their ids and defaults,
// the values of key/value sections, the % directives of texts used as formats, the sections that must be
// present). Sources changed on purpose show that the check notices each kind of change.
#include <xpdfile.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// ---- The table --------------------------------------------------------------------------------------------
struct Choice {
    std::string section, key, id; // id: a number, "-" (key only) or a quoted value of a key/value section
    bool isDefault = false;
};
struct Format {
    // The arguments are written as directives, such as "%d %d", or as "none" for a text that takes
    // no arguments.
    std::string section, key, arguments;
};
struct Vocabulary {
    // Rows stay in the order of the document, and Check reports in that order too, which the exact
    // list in EachChangedRowIsReported relies on.
    std::vector<Choice> choices;
    std::vector<Format> formats;
    std::vector<std::string> sections;
};

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    // A text of blanks only has no first character to keep, so b is npos and the result is empty;
    // when b is found, e is found as well.
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Splits a table row at its bars. Reading starts after the leading bar and a cell is stored only
// when its closing bar comes, so "| A | b |" gives "A" and "b", and text after the last bar is
// dropped.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The rows of the three checked tables, known by the heading above them; header and rule rows are skipped.
Vocabulary ParseVocabulary(const std::string& text) {
    Vocabulary v;
    std::istringstream in(text);
    std::string line, heading;
    while (std::getline(in, line)) {
        // Only second-level headings change the current table; "### " doesn't match, because its
        // third character isn't a blank.
        if (line.rfind("## ", 0) == 0) {
            heading = Trim(line.substr(3));
            continue;
        }
        // A rule row written as "|---|" has no blank after its first bar and is dropped here.
        if (line.rfind("| ", 0) != 0)
            continue;
        std::vector<std::string> c = Cells(line);
        // The header row is recognised by its first cell, and a line without a closing bar yields
        // no cells at all.
        if (c.empty() || c[0] == "Section")
            continue;
        // The size tests guard the indexing: a row with too few cells for its table adds nothing.
        // Tables under other headings are ignored.
        if (heading == "Choices" && c.size() >= 4)
            v.choices.push_back({c[0], c[1], c[2], c[3] == "yes"});
        else if (heading == "Texts used as formats" && c.size() >= 3)
            v.formats.push_back({c[0], c[1], c[2]});
        else if (heading == "Sections" && !c.empty())
            v.sections.push_back(c[0]);
    }
    return v;
}

// The conversions of a wsprintf format in order ("%02d" is d, "%%" is none); "none" for a plain text.
std::string Directives(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        size_t j = i + 1;
        // Moving i to the second percent sign keeps it from starting a conversion of its own, so
        // "%d to %d %%" gives "%d %d".
        if (j < text.size() && text[j] == u'%') {
            i = j;
            continue;
        }
        // Flags, width and precision don't change which argument is taken, so they are skipped: in
        // "%02d" j passes "02" and stops at "d".
        while (j < text.size() &&
               (text[j] == u'-' || text[j] == u'#' || text[j] == u'0' || text[j] == u'+' || text[j] == u' ' ||
                (text[j] >= u'0' && text[j] <= u'9') || text[j] == u'.'))
            ++j;
        // Size prefixes are skipped too, with the digits 6 and 4 included for "I64"; "%ls"
        // therefore counts as "%s".
        while (j < text.size() &&
               (text[j] == u'h' || text[j] == u'l' || text[j] == u'I' || text[j] == u'6' || text[j] == u'4'))
            ++j;
        // The text ended before a conversion letter. The marker is added after the directives
        // found so far, so a cut format can't equal a complete one.
        if (j >= text.size())
            return out + (out.empty() ? "" : " ") + "%<cut>";
        // %i and %d take the same argument, so both are written as d and compare equal.
        char type = static_cast<char>(text[j] == u'i' ? u'd' : text[j]);
        out += out.empty() ? "" : " ";
        out += std::string("%") + type;
        i = j;
    }
    return out.empty() ? "none" : out;
}

// Table cells go through the same reduction as the description's texts, so a cell may spell a
// directive with a width or as %i and still match.
std::string Directives(const std::string& cell) {
    return cell == "none" ? cell : Directives(testkit::W(cell));
}

// ---- The description, through its reader -----------------------------------------------------------------
struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed open needs no special care,
    // and a test that leaves early through an ASSERT still closes its file.
    void operator()(PXPDFILE p) const { XpdCloseFile(p); }
};
using File = std::unique_ptr<XPDFILE, FileCloser>;

File Open(const std::string& hostPath) {
    std::u16string path = testkit::WinPath(hostPath);
    return File(XpdOpenFile(reinterpret_cast<LPCWSTR>(path.c_str())));
}

struct Entry {
    std::string key;
    DWORD id = 0; // the record's first value: the id of typed records
    std::u16string text;
};

// The entries of a list section in the order of its offset array.
std::vector<Entry> ListEntries(PXPDFILE f, DWORD dwSection, const std::string& name = "") {
    // The place of the id depends on the section's name. Callers that need only the texts, such as
    // the format check, leave the name empty and get the record's first value.
    const bool idAtSixteen = name == "PaperSize" || name == "OutPaperSize";
    const bool idIsPosition = name == "Resolution";
    std::vector<Entry> entries;
    XPDLISTHEADER list = {};
    if (!XpdReadListHeader(f, dwSection + XPD_LIST_OFFSET, &list) || list.dwOffsetArray == 0)
        return entries;
    DWORD count = XpdClampCount(f, list.dwCount, sizeof(DWORD));
    for (DWORD i = 0; i < count; ++i) {
        DWORD at = 0;
        XPDENTRY e = {};
        // Reading ends at the first offset that is zero or can't be read. The entries gathered
        // until then are returned, so a key behind that point is later reported as missing.
        if (!XpdReadOffset(f, list.dwOffsetArray + i * sizeof(DWORD), &at) || at == 0 ||
            !XpdReadEntry(f, at, &e))
            break;
        Entry out;
        CHAR key[64] = {};
        // An entry without a key stays in the list with an empty one, which keeps the positions
        // right for the entries after it.
        if (e.dwKey != 0 && XpdReadStringExA(f, e.dwKey, key, sizeof(key)))
            out.key = key;
        WCHAR text[400] = {};
        if (e.dwText != 0 && XpdReadStringExW(f, e.dwText, text, 400))
            out.text = reinterpret_cast<const char16_t*>(text);
        out.id = e.dwNext;
        // The paper records keep a reserved word before their id; a resolution's id is its position.
        if (idAtSixteen)
            XpdReadBlock(f, at + 16, sizeof(out.id), &out.id);
        // Here the id is the index in the offset array, so the order of the entries matters, not
        // just their presence.
        if (idIsPosition)
            out.id = i;
        entries.push_back(out);
    }
    return entries;
}

// Looks up one key in a key/value section. False means that the block or a record couldn't be read
// or that no record has the key; value is then left as it was.
bool PairValue(PXPDFILE f, DWORD dwSection, const std::string& name, const std::string& key,
               std::string* value) {
    DWORD count = 0, records = 0;
    if (!XpdReadKeyValueBlock(f, dwSection, name.c_str(), &count, &records))
        return false;
    count = XpdClampCount(f, count, sizeof(XPDKEYVALUE));
    for (DWORD i = 0; i < count; ++i) {
        XPDKEYVALUE r = {};
        if (!XpdReadBlock(f, records + i * sizeof(XPDKEYVALUE), sizeof(r), &r))
            return false;
        // The length is bounded by the field's size, so a key that fills its field without a
        // terminator is still read correctly.
        std::string k(r.szKey, strnlen(r.szKey, sizeof(r.szKey)));
        // Keys are compared with the reader's own function here, unlike the exact comparison in
        // FindKey. The first match wins.
        if (XpdKeyEquals(k.c_str(), key.c_str())) {
            *value = std::string(r.szValue, strnlen(r.szValue, sizeof(r.szValue)));
            return true;
        }
    }
    return false;
}

// The result points into the caller's vector and is valid only as long as that vector lives
// unchanged. With duplicate keys the first entry is returned.
const Entry* FindKey(const std::vector<Entry>& entries, const std::string& key) {
    for (const Entry& e : entries)
        if (e.key == key) // exact: the Layout page and the rules compare case-sensitively
            return &e;
    return nullptr;
}

// Every row that does not hold, as "section key: what is wrong".
std::vector<std::string> Check(PXPDFILE f, const Vocabulary& v) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& section, const std::string& key, const std::string& what) {
        problems.push_back(section + " " + key + ": " + what);
    };
    // These rows have no key, so their message reads "WM_Style : section missing", with a blank
    // before the colon.
    for (const std::string& name : v.sections)
        if (XpdFindSection(f, name.c_str()) == 0)
            problem(name, "", "section missing");
    for (const Choice& c : v.choices) {
        DWORD dwSection = XpdFindSection(f, c.section.c_str());
        // Each choice row reports its missing section itself, so one absent section gives as many
        // problems as it has rows, besides the one from the section list.
        if (dwSection == 0) {
            problem(c.section, c.key, "section missing");
            continue;
        }
        // A quoted id marks a row of a key/value section, which has no list entries, so it is
        // compared as text and skips the checks of ids and defaults below.
        if (!c.id.empty() && c.id.front() == '"') {
            // Takes off the two quotes: "Driver" is eight characters with them, and substr(1, 6)
            // leaves the six letters.
            std::string want = c.id.substr(1, c.id.size() - 2), value;
            if (!PairValue(f, dwSection, c.section, c.key, &value))
                problem(c.section, c.key, "key missing");
            else if (value != want)
                problem(c.section, c.key, "value \"" + value + "\", the table says " + c.id);
            continue;
        }
        std::vector<Entry> entries = ListEntries(f, dwSection, c.section);
        const Entry* e = FindKey(entries, c.key);
        if (e == nullptr) {
            problem(c.section, c.key, "key missing");
            continue;
        }
        // The id is compared as signed decimal text, the way the table writes it, so a stored
        // 0xFFFFFFFF matches "-1". A "-" asks only for the key to exist.
        if (c.id != "-" && std::to_string(static_cast<LONG>(e->id)) != c.id)
            problem(c.section, c.key,
                    "id " + std::to_string(static_cast<LONG>(e->id)) + ", the table says " + c.id);
        // This runs even after a wrong id, so one row can report two problems.
        if (c.isDefault) {
            CHAR def[64] = {};
            if (!XpdGetDefaultKeyAt(f, dwSection, def, sizeof(def)) || c.key != def)
                problem(c.section, c.key, std::string("the default is \"") + def + "\"");
        }
    }
    for (const Format& t : v.formats) {
        DWORD dwSection = XpdFindSection(f, t.section.c_str());
        const Entry* e = nullptr;
        // Declared outside the block below because e points into it; inside, the pointer would
        // dangle by the time the text is read.
        std::vector<Entry> entries;
        if (dwSection != 0) {
            entries = ListEntries(f, dwSection);
            e = FindKey(entries, t.key);
        }
        if (e == nullptr) {
            problem(t.section, t.key, "text missing");
            continue;
        }
        // Only the kinds and the order of the directives have to agree. The wording around them is
        // free, so a translated text passes.
        std::string have = Directives(e->text), want = Directives(t.arguments);
        if (have != want)
            problem(t.section, t.key, "directives \"" + have + "\", the caller passes \"" + want + "\"");
    }
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += "  " + l + "\n";
    return s;
}

class Vocab : public testkit::MachineTest {
protected:
    // The table is read from the document in the source tree for each test, so an edit there takes
    // effect without rebuilding this test.
    void SetUp() override {
        MachineTest::SetUp();
        vocabulary =
            ParseVocabulary(testkit::ReadHostFile(testkit::SourceDir() + "/docs/description-vocabulary.md"));
    }
    // Compiles the two description sources, each with its replacements, into the work folder.
    std::string CompileChanged(const std::vector<std::pair<std::string, std::string>>& mainChanges,
                               const std::vector<std::pair<std::string, std::string>>& uiChanges) {
        std::filesystem::create_directories(VOCABULARY_WORK);
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's files.
        std::string stem = std::string(VOCABULARY_WORK) + "/" + std::to_string(getpid()) + "-WDRX7T_D";
        auto write = [&](const std::string& from, const std::string& to,
                         const std::vector<std::pair<std::string, std::string>>& changes) {
            std::string text = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/" + from);
            for (const auto& [old, now] : changes) {
                // Only the first occurrence is replaced. A pattern that is no longer in the source
                // fails the test here, rather than leaving the copy unchanged and the expected
                // report unexplained.
                size_t at = text.find(old);
                EXPECT_NE(at, std::string::npos) << old;
                if (at != std::string::npos)
                    text.replace(at, old.size(), now);
            }
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the compiler reads it.
            std::ofstream(to, std::ios::binary) << text;
        };
        write("WDRX7T_D.xpds", stem + ".xpds", mainChanges);
        write("WDRX7T_D.ui.xpds", stem + ".ui.xpds", uiChanges);
        std::string output = stem + ".XPD";
        // An output left by an earlier run would otherwise be opened and checked if the compiler
        // failed.
        std::filesystem::remove(output);
        std::string command = std::string(VOCABULARY_XPDC) + " '" + stem + ".xpds' '" + stem +
                              ".ui.xpds' -o '" + output + "' 2>&1";
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. The path is returned even on failure, and the caller's check of the opened file
        // stops the test.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return output;
    }
    Vocabulary vocabulary;
};

// Covers the skipping of widths ("%02d" counts as d), the doubled percent sign, %i read as d, the
// dropped size prefix and a format that ends after its percent sign.
TEST(VocabularyFormat, DirectivesAreTheConversionsInOrder) {
    const struct {
        std::u16string text;
        std::string directives;
    } cases[] = {
        {u"Copies", "none"},
        {u"%d to %d", "%d %d"},
        {u"%d.%02d to %d.%02d inch", "%d %d %d %d"},
        {u"%d to %d %%", "%d %d"},
        {u"Width: %s to %s mm", "%s %s"},
        {u"%i and %ls", "%d %s"},
        {u"cut at the end %", "%<cut>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Directives(c.text), c.directives) << testkit::U8(c.text);
}

TEST_F(Vocab, TheBuiltDescriptionHoldsEveryRowOfTheTable) {
    // Check finds no problems in an empty vocabulary, so without these three tests a renamed
    // heading or a changed table layout would let the test pass without checking anything.
    ASSERT_FALSE(vocabulary.choices.empty());
    ASSERT_FALSE(vocabulary.formats.empty());
    ASSERT_FALSE(vocabulary.sections.empty());
    File f = Open(testkit::DriverDir() + "/WDRX7T_D.XPD");
    ASSERT_TRUE(f);
    std::vector<std::string> problems = Check(f.get(), vocabulary);
    EXPECT_TRUE(problems.empty()) << "rows of docs/description-vocabulary.md that do not hold:\n"
                                  << Joined(problems);
}

// One change of each kind in copies of the sources: each is reported, and nothing else is.
TEST_F(Vocab, EachChangedRowIsReported) {
    // The first group changes an id, a key, a default and a pair's value in the main source; the
    // second changes a format's directives and a section's name in the UI source.
    std::string path = CompileChanged(
        {
            {"entry OHP \"Transparency\" id=270", "entry OHP \"Transparency\" id=12"},
            {"entry Booklet_Noreduction ", "entry BookletNoReduction "},
            {"  default ColorAuto\n", "  default FullColor\n"},
            {"pair BookletPrint \"Driver\"", "pair BookletPrint \"Enable\""},
        },
        {
            {"entry MSG_011 \"%d to %d\"", "entry MSG_011 \"%s to %s\""},
            {"section WM_Style entries", "section WM_Styles entries"},
        });
    File f = Open(path);
    ASSERT_TRUE(f);
    std::vector<std::string> problems = Check(f.get(), vocabulary);
    // The order is that of Check: sections, then choices, then formats, each in document order, so
    // moving rows in the document changes this list. WM_Style appears five times, once from the
    // section list and once for each of its four choice rows.
    const std::vector<std::string> expected = {
        "WM_Style : section missing",
        "MediaType OHP: id 12, the table says 270",
        "SelectColor ColorAuto: the default is \"FullColor\"",
        "DoubleSides Booklet_Noreduction: key missing",
        "WM_Style WM_Style_R: section missing",
        "WM_Style WM_Style_I: section missing",
        "WM_Style WM_Style_B: section missing",
        "WM_Style WM_Style_BI: section missing",
        "FeatureSetting BookletPrint: value \"Enable\", the table says \"Driver\"",
        "MessageStr MSG_011: directives \"%s %s\", the caller passes \"%d %d\"",
    };
    // Comparing the whole list also proves that no unchanged row is reported.
    EXPECT_EQ(problems, expected) << Joined(problems);
}

// A message text holds a backslash only as the line-break escape (a backslash and "n"); any other backslash
// would reach the message box as it is.
TEST_F(Vocab, BackslashesOfTheMessageTextsAreLineBreaks) {
    File f = Open(testkit::DriverDir() + "/WDRX7T_D.XPD");
    ASSERT_TRUE(f);
    for (const char* name : {"MessageStr", "HintStr", "ToolChipStr", "ViewTipsStr"}) {
        DWORD dwSection = XpdFindSection(f.get(), name);
        // A missing section has to stop the test here, since a loop over no entries would pass.
        ASSERT_NE(dwSection, 0u) << name;
        for (const Entry& e : ListEntries(f.get(), dwSection)) {
            for (size_t i = 0; i < e.text.size(); ++i) {
                if (e.text[i] == u'\\') {
                    // The size is tested first, so a backslash at the very end fails without
                    // reading past the text. Two backslashes before an "n" fail as well, at the
                    // first of them.
                    EXPECT_TRUE(i + 1 < e.text.size() && e.text[i + 1] == u'n')
                        << name << " " << e.key << ": " << testkit::U8(e.text);
                }
            }
        }
    }
}

} // namespace
