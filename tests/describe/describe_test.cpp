// `wdrx7t describe` through an installed Q8450N: what it lists is compared with the description source
// (data/q8450n/WDRX7T_D.xpds) as read here, so that every paper, tray and medium of the source must appear
// with the source's values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <drvrecords.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- The description source, read on its own ------------------------------------------------------------
struct SourceEntry {
    // The text stays empty when the entry has no quoted text straight after its key.
    std::string key, text;
    // Values are kept as the source spells them, without their quotes; numbers stay text, because
    // they are mostly compared with printed output.
    std::map<std::string, std::string> values;
};

// One shape serves all kinds of section: a section fills the members it has statements for and
// leaves the others empty.
struct SourceSection {
    // The order of the source is kept, since the stored device settings refer to an option by its
    // position in its section.
    std::vector<SourceEntry> entries;
    std::string defaultKey;
    std::vector<std::pair<std::string, std::string>> pairs; // pair KEY "VALUE"
    std::map<std::string, std::string> values;              // values name=value ...
};

// Words of a statement: bare words, "quoted texts" and name=value / name="quoted value".
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        // Skipping spaces one at a time means that indentation and double spaces produce no empty
        // words.
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && line[i] != ' ') {
            // A quoted part is added to the word being built, without its quotes and with its
            // spaces. Thus command="A B" becomes the single word command=A B, and a text in quotes
            // of its own becomes a word that may contain spaces.
            if (line[i] == '"') {
                size_t end = line.find('"', i + 1);
                word += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

// Reads the source line by line, assigning each statement to the section heading last seen;
// statements of other kinds are skipped. A file that cannot be opened gives an empty map, which
// SetUp turns into a failure.
std::map<std::string, SourceSection> ReadSource() {
    std::ifstream in(WDRX7T_DESCRIPTION_SOURCE);
    std::map<std::string, SourceSection> sections;
    SourceSection* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("section ", 0) == 0) {
            // The pointer stays valid while further sections are added, because inserting into a
            // std::map does not move its elements.
            current = &sections[Words(line)[1]];
        } else if (current && line.rfind("  entry ", 0) == 0) {
            // entry KEY ["TEXT"] name=value ...: the text is the one word without "=" after the key.
            std::vector<std::string> w = Words(line);
            SourceEntry e;
            e.key = w[1];
            size_t next = 2;
            size_t quote = line.find('"');
            // The quote is the entry's text only if it directly follows the key. In a line that
            // starts with entry A4 "A4" after two spaces, the key begins at 8, the space after it
            // is at 10 and the quote at 11. A first quote further along belongs to a value such as
            // command="...", and the text stays empty.
            size_t afterKey = line.find(' ', line.find("entry ") + 6);
            if (quote != std::string::npos && quote == afterKey + 1)
                e.text = w[next++];
            for (; next < w.size(); ++next) {
                // The split is at the first equals sign, so a value may contain others.
                size_t eq = w[next].find('=');
                e.values[w[next].substr(0, eq)] = w[next].substr(eq + 1);
            }
            current->entries.push_back(e);
        } else if (current && line.rfind("  default ", 0) == 0) {
            current->defaultKey = Words(line)[1];
        } else if (current && line.rfind("  pair ", 0) == 0) {
            std::vector<std::string> w = Words(line);
            current->pairs.emplace_back(w[1], w.size() > 2 ? w[2] : "");
        } else if (current && line.rfind("  values ", 0) == 0) {
            // The statement's own first word has no equals sign and is passed over by the test
            // below.
            for (const std::string& w : Words(line)) {
                size_t eq = w.find('=');
                if (eq != std::string::npos)
                    current->values[w.substr(0, eq)] = w.substr(eq + 1);
            }
        }
    }
    return sections;
}

std::vector<std::string> Numbers(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    std::string n;
    while (in >> n)
        out.push_back(n);
    return out;
}

// Turns tenths of a millimetre into the command's notation with one decimal: 2159 gives 215.9 and
// 2970 gives 297.0.
std::string Mm(const std::string& tenths) {
    int v = std::stoi(tenths);
    return std::to_string(v / 10) + "." + std::to_string(v % 10);
}

// ---- The command's output ---------------------------------------------------------------------------------
struct Result {
    // The exit code of the command, or -1 if it did not exit by itself.
    int rc = 0;
    std::string out, err;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The lines of one list: from its heading "... (section NAME..." to the next line that is not indented.
// Each item is its line ("  KEY ...") with the deeper-indented lines below it.
std::map<std::string, std::string> Items(const std::string& out, const std::string& section,
                                         std::string* heading = nullptr) {
    std::map<std::string, std::string> items;
    std::vector<std::string> lines = Lines(out);
    size_t i = 0;
    // The name is matched without a closing bracket, so it works as a prefix and the first heading
    // that fits is taken.
    while (i < lines.size() && lines[i].find("(section " + section) == std::string::npos)
        ++i;
    // A list that was not printed gives an empty map and leaves the heading as it was, so the
    // caller's size or lookup checks fail.
    if (i == lines.size())
        return items;
    if (heading)
        *heading = lines[i];
    std::string key;
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
        // Two spaces start an item and deeper indentation continues one. The key runs from column
        // 2 to the next space, so it is the first word of the line.
        if (lines[i][2] != ' ') {
            key = lines[i].substr(2, lines[i].find(' ', 2) - 2);
            items[key] = lines[i];
        } else if (!key.empty()) {
            // The lines are joined with a newline and none at the end; callers cut at the first
            // newline to get the item's own line.
            items[key] += "\n" + lines[i];
        }
    }
    return items;
}

// Installs the printer in a fresh machine, then runs the real command against that machine's root
// and compares its output with source_. The source is parsed by the helpers above and not by the
// program's own reader, so a mistake in that reader cannot cancel itself out.
class DescribeTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        source_ = ReadSource();
        // Without this check an unreadable source would leave the loops over its entries with
        // nothing to compare, and they would pass.
        ASSERT_FALSE(source_["PaperSize"].entries.empty()) << "the description source cannot be read";
    }

    // Runs the command through the shell with its two streams in separate files, so a test can
    // require that one of them is empty. The options are inserted as they are, so a value with
    // spaces must bring its own quotes, as in --printer 'No Such Printer'. Both files are
    // overwritten by the next run, but the result holds copies of their text.
    Result Describe(const std::string& options = "") {
        std::string outFile = Machine().Root() + "/describe.out",
                    errFile = Machine().Root() + "/describe.err";
        std::string command = std::string(WDRX7T_HOST_EXE) + " describe --root '" + Machine().Root() + "' " +
                              options + " > '" + outFile + "' 2> '" + errFile + "'";
        Result run;
        int status = std::system(command.c_str());
        // std::system returns a wait status and not the exit code; a process ended by a signal has
        // none and is reported as -1.
        run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = testkit::ReadHostFile(outFile);
        run.err = testkit::ReadHostFile(errFile);
        return run;
    }

    // The host path of the installed printer's description.
    std::string DescriptionFile() {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ORVANTE Q8450N"), &h, nullptr));
        DWORD needed = 0;
        // The first call has no buffer and is made for the size it reports; the second fills a
        // buffer of that size.
        GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> buf(needed);
        EXPECT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
        ClosePrinter(h);
        // The path in the record points into buf, so it is copied into a string of its own.
        std::u16string driver = reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->pDriverPath;
        // Everything up to and including the last backslash is kept, which puts the description's
        // name in the driver's own directory.
        return Machine().Host(driver.substr(0, driver.rfind(u'\\') + 1) + u"WDRX7T_D.XPD");
    }

    std::map<std::string, SourceSection> source_;
};

// Every entry of a choice section is listed once, as "KEY  "TEXT"  id N  command "CMD"", and nothing else.
void ExpectChoices(const std::string& out, const SourceSection& section, const std::string& name) {
    std::string heading;
    auto items = Items(out, name, &heading);
    // Equal counts together with a lookup of each source key prove that nothing is missing and
    // nothing was added.
    EXPECT_EQ(items.size(), section.entries.size()) << name << "\n" << out;
    EXPECT_THAT(heading, HasSubstr("default " + section.defaultKey));
    for (const SourceEntry& e : section.entries) {
        // A failed ASSERT leaves this helper only; the calling test goes on with its next section.
        ASSERT_TRUE(items.count(e.key)) << name << " lacks " << e.key;
        EXPECT_EQ(items[e.key], "  " + e.key + "  \"" + e.text + "\"  id " + e.values.at("id") +
                                    "  command \"" + e.values.at("command") + "\"");
    }
}

TEST_F(DescribeTest, ListsEveryPaperTrayAndMediumOfTheSource) {
    Result run = Describe();
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("WDRX7T_D.XPD of \"ORVANTE Q8450N\""));

    const SourceSection& papers = source_["PaperSize"];
    std::string heading;
    auto items = Items(run.out, "PaperSize", &heading);
    EXPECT_THAT(heading, HasSubstr("default " + papers.defaultKey));
    // The user-defined range follows the papers as a line of its own.
    EXPECT_EQ(items.size(), papers.entries.size() + 1) << run.out;
    for (const SourceEntry& e : papers.entries) {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(items.count(e.key));
        const std::string& item = items[e.key];
        // Only the item's first line is compared whole. The lines below it depend on what the
        // entry defines and are searched for one by one.
        EXPECT_EQ(item.substr(0, item.find('\n')),
                  "  " + e.key + "  \"" + e.text + "\"  id " + e.values.at("id") + "  " +
                      Mm(e.values.at("width")) + " x " + Mm(e.values.at("length")) + " mm (" +
                      e.values.at("text2") + ")  command \"" + e.values.at("command") + "\"");
        auto m = Numbers(e.values.at("margin"));
        EXPECT_THAT(item, HasSubstr("    margins " + Mm(m[0]) + " " + Mm(m[1]) + " " + Mm(m[2]) + " " +
                                    Mm(m[3]) + " mm"));
        // Extents and margins per resolution: "600 X Y 1200 X Y" and "600 l t r b 1200 l t r b".
        auto rm = Numbers(e.values.at("resmargins"));
        std::vector<std::string> ext =
            e.values.count("extents") ? Numbers(e.values.at("extents")) : std::vector<std::string>();
        // A group is five numbers, the resolution and four margins, so ten numbers give two
        // passes, at 0 and 5. The bound r + 4 keeps an incomplete group from being read.
        for (size_t r = 0; r + 4 < rm.size(); r += 5) {
            std::string dpi = rm[r], line = "    at " + dpi + " dpi:";
            // Extents come in threes and are matched by resolution, not by position. A resolution
            // without extents prints its margins alone.
            for (size_t x = 0; x + 2 < ext.size(); x += 3)
                if (ext[x] == dpi)
                    line += " " + ext[x + 1] + " x " + ext[x + 2] + " dots,";
            line += " margins " + rm[r + 1] + " " + rm[r + 2] + " " + rm[r + 3] + " " + rm[r + 4] + " dots";
            // The added newline lets the last line of the item match too, and makes the expected
            // text reach to the end of its line.
            EXPECT_THAT(item + "\n", HasSubstr(line + "\n"));
        }
        if (e.values.count("double")) {
            EXPECT_THAT(item, HasSubstr("two pages share " + e.values.at("double") + " (" +
                                        Mm(e.values.at("doublewidth")) + " x " +
                                        Mm(e.values.at("doublelength")) + " mm)"));
        }
        // The range is looked for in the whole output because it is not part of the UserPaper
        // item.
        if (e.key == "UserPaper") {
            EXPECT_THAT(run.out,
                        HasSubstr("user-defined sizes from " + Mm(e.values.at("width")) + " x " +
                                  Mm(e.values.at("length")) + " mm to " + Mm(e.values.at("maxwidth")) +
                                  " x " + Mm(e.values.at("maxlength")) + " mm"));
        }
    }

    for (const char* name : {"InTray", "OutputTray", "MediaType", "MediaWeight", "MediaColor"})
        ExpectChoices(run.out, source_[name], name);

    // Resolutions are printed with their own columns, so ExpectChoices does not fit. A missing one
    // reads as an empty string from the map and fails the comparison.
    auto resolutions = Items(run.out, "Resolution");
    for (const SourceEntry& e : source_["Resolution"].entries)
        EXPECT_EQ(resolutions[e.key], "  " + e.key + "  \"" + e.text + "\"  " + e.values.at("x") + " x " +
                                          e.values.at("y") + " dpi, " + e.values.at("bpp") +
                                          " bits a pixel, pattern scale " + e.values.at("scale"));
    for (const char* name : {"Staple", "HolePunch", "Folding", "OutputOrder"})
        ExpectChoices(run.out, source_[name], name);
}

// Takes one printer through three states in turn: the settings stored at installation, none at
// all, and a record written by the test. The heading must name the source of the values in each.
TEST_F(DescribeTest, InstallableOptionsShowTheirDefaultsUntilThePrinterStoresSettings) {
    // Installing the printer stored its factory device settings: every option at the description's default
    // (the bypass tray, duplex unit and A3 feed unit installed; the first value of each is "Not Installed").
    Result run = Describe("--section options");
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("current values from the printer's device settings"));
    EXPECT_THAT(run.out, HasSubstr("  OpHDD  \"Hard Disk\" = DisOpHDD \"Not Installed\"\n"));
    EXPECT_THAT(run.out, HasSubstr("  OpDuplex  \"Duplex Unit\" = EnaOpDuplex \"Installed\"\n"));
    EXPECT_THAT(run.out, HasSubstr("  OpManualFeed  \"Bypass Tray\" = EnaOpManualFeed \"Installed\"\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("(not stored; the default applies)")));

    // A printer without device settings shows the description's defaults.
    Machine().Set("admin", "1");
    {
        HANDLE h = nullptr;
        // Deleting or setting printer data needs administrative access to the printer, which a
        // handle opened without these defaults does not ask for.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ORVANTE Q8450N"), &h, &all));
        // The settings are stored in two parts under two names, and both have to go before the
        // printer counts as having none.
        EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01")),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02")),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
    }
    run = Describe("--section options");
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("current values from the description's defaults"));
    const auto& options = source_["DeviceOption"].entries;
    for (const SourceEntry& option : options) {
        // An option's key is also the name of the section that lists its values.
        const SourceSection& values = source_[option.key];
        // A section without a default statement falls back on its first value.
        std::string def = values.defaultKey.empty() ? values.entries[0].key : values.defaultKey;
        for (const SourceEntry& v : values.entries) {
            if (v.key == def &&
                option.key != "OpFixSecurePrint") { // offered only where the printer forces it
                EXPECT_THAT(run.out, HasSubstr("  " + option.key + "  \"" + option.text + "\" = " + v.key +
                                               " \"" + v.text + "\"\n"));
            }
        }
    }

    // The printer's device settings: OpHDD installed, OpStaplerUnit with a value that names nothing.
    size_t hdd = 0, stapler = 0;
    // The index array of the settings runs parallel to the DeviceOption section, so an option's
    // position there is its slot in the record.
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i].key == "OpHDD")
            hdd = i;
        if (options[i].key == "OpStaplerUnit")
            stapler = i;
    }
    // Zero doubles as not found, which works because OpHDD is not the first option of the section.
    ASSERT_NE(hdd, 0u);
    // The record is zeroed, so every option not set below selects its first value.
    DEVDMODE device{};
    device.DevOption.nOptionCount = static_cast<DWORD>(options.size());
    device.DevOption.nOptionIndex[hdd] = 1; // EnaOpHDD, the second value
    // An index beyond the option's values. The command must name the stored 7 and show the default
    // instead of failing.
    device.DevOption.nOptionIndex[stapler] = 7;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ORVANTE Q8450N"), &h, &all));
    auto* bytes = reinterpret_cast<BYTE*>(&device);
    ASSERT_EQ(
        SetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), REG_BINARY, bytes, DEVDMODE_CHUNK_SIZE),
        static_cast<DWORD>(ERROR_SUCCESS));
    // The second part starts where the first ended and holds the rest of the record, DEVDMODE_SIZE
    // less one chunk, so the two join without gap or overlap.
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode02"), REG_BINARY,
                              bytes + DEVDMODE_CHUNK_SIZE, DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    run = Describe("--section options");
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("current values from the printer's device settings"));
    EXPECT_THAT(run.out, HasSubstr("  OpHDD  \"Hard Disk\" = EnaOpHDD \"Installed\"\n"));
    // In the list of values below the option, the star marks the current one.
    EXPECT_THAT(run.out, HasSubstr("      * EnaOpHDD  \"Installed\"\n"));
    EXPECT_THAT(run.out,
                HasSubstr("  OpStaplerUnit  \"Staple Finisher\" = DisOpStaplerUnit \"Not Installed\"  (the "
                          "stored value 7 names no value; the default applies)"));
}

// The argument may be a group such as papers or finishing, or the name of a single section. Media
// shows the group while MediaType leaves MediaWeight out, and a section such as OpHDD is printed
// in a plain form whose heading has no "(section" in it.
TEST_F(DescribeTest, OneSectionAlone) {
    struct Case {
        const char* name;
        const char* shown;    // a line that must appear
        const char* notShown; // one of another group
    } const cases[] = {
        {"media", "(section MediaType", "(section PaperSize"},
        {"MediaType", "(section MediaType", "(section MediaWeight"},
        {"papers", "(section PaperSize", "(section InTray"},
        {"trays", "(section InTray", "(section MediaType"},
        {"resolutions", "(section Resolution", "(section PaperSize"},
        {"finishing", "(section Staple", "(section MediaType"},
        {"OpHDD", "Section OpHDD: 2 entries, default DisOpHDD", "(section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result run = Describe(std::string("--section ") + c.name);
        EXPECT_EQ(run.rc, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.shown));
        EXPECT_THAT(run.out, Not(HasSubstr(c.notShown)));
    }
    Result media = Describe("--section MediaType");
    ExpectChoices(media.out, source_["MediaType"], "MediaType");

    // Sections without a table of their own: key/value pairs, a range, a size pair.
    Result features = Describe("--section FeatureSetting");
    const auto& pairs = source_["FeatureSetting"].pairs;
    EXPECT_THAT(features.out,
                HasSubstr("Section FeatureSetting: " + std::to_string(pairs.size()) + " pairs\n"));
    for (const auto& [key, value] : pairs)
        EXPECT_THAT(features.out, HasSubstr("\n  " + key + " = \"" + value + "\"\n"));
    const auto& copies = source_["Copies"].values;
    // The whole output is compared, so the command may print nothing besides this line.
    EXPECT_EQ(Describe("--section Copies").out, "Section Copies: range " + copies.at("min") + " to " +
                                                    copies.at("max") + ", default " + copies.at("default") +
                                                    "\n");
    const auto& large = source_["UserLargePaper_Width"].values;
    EXPECT_EQ(Describe("--section UserLargePaper_Width").out, "Section UserLargePaper_Width: from " +
                                                                  Mm(large.at("min")) + " to " +
                                                                  Mm(large.at("max")) + " mm\n");

    // A wrong name must leave standard output empty, so that a script reading it does not take an
    // error for data.
    Result unknown = Describe("--section NoSuchSection");
    EXPECT_NE(unknown.rc, 0);
    EXPECT_THAT(unknown.err, HasSubstr("has no section \"NoSuchSection\""));
    EXPECT_EQ(unknown.out, "");
    // The option without its argument is an error too.
    EXPECT_NE(Describe("--section").rc, 0);
}

TEST_F(DescribeTest, AMissingOrUnreadableDescriptionFails) {
    // The path is fetched once, before the loop starts to remove and replace the file.
    std::string file = DescriptionFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    struct Case {
        const char* what;
        // As an empty string stands for removal, the nearly empty file of the second case holds
        // one zero byte.
        std::string bytes; // empty: the file is removed
        const char* message;
    } const cases[] = {
        {"missing", "", "is missing"},
        {"empty", std::string(1, '\0'), "is not a readable printer description"},
        {"text", "this is not a description\n", "is not a readable printer description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After the first case the file is already gone; remove then returns false and does not
        // throw.
        std::filesystem::remove(file);
        // The temporary stream is destroyed at the end of the statement, so the bytes are written
        // out and the file closed before the command reads it.
        if (!c.bytes.empty())
            std::ofstream(file, std::ios::binary) << c.bytes;
        Result run = Describe();
        EXPECT_EQ(run.rc, 1);
        EXPECT_THAT(run.err, HasSubstr("WDRX7T_D.XPD " + std::string(c.message)));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(Describe("--printer 'No Such Printer'").rc, 0);
}

} // namespace
