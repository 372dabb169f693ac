// The reader of the printer's answers and the table of its words, on answers typed from the dialogue's
// documented forms and on broken ones; the keys checked against the description's own lists.
#include <gtest/gtest.h>

#include <ddwords.hpp>
#include <pjlanswer.hpp>

#include <string>

namespace {

using ddproc::Answer;

// Splits a text that should hold exactly one answer, so it must end in a form feed. On any other
// count the test is marked failed, and no answers at all yield an empty one, so the caller never
// indexes an empty list.
Answer One(const std::string& bytes) {
    auto answers = ddproc::SplitAnswers(bytes);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Answer{} : answers[0];
}

TEST(DDProcAnswer, AnswersEndAtFormFeedsAndAnIncompleteOneIsNone) {
    // Three answers begin but only two end in a form feed, so the status answer is dropped. The
    // escape sequence before the first @PJL must not show up in the echo, nor the line ends in the
    // lines.
    auto answers = ddproc::SplitAnswers("\x1B%-12345X@PJL INFO ID\r\n\"ORVANTE Q8450N\"\r\n\f"
                                        "@PJL INFO MEMORY\r\nTOTAL=5\r\n\f@PJL INFO STATUS\r\nCODE=1");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].echo, "@PJL INFO ID");
    EXPECT_EQ(ddproc::ParseId(answers[0]), "ORVANTE Q8450N");
    EXPECT_EQ(answers[1].lines, std::vector<std::string>{"TOTAL=5"});
    // Beyond the size bound nothing more is read, however many form feeds follow.
    std::string endless(ddproc::kMaxAnswerBytes, 'x');
    // The filler uses up the whole bound, so the form feed is the first byte beyond it and must go
    // unseen by both functions.
    EXPECT_TRUE(ddproc::SplitAnswers(endless + "\f").empty());
    EXPECT_EQ(ddproc::CountAnswers(endless + "\f"), 0u);
}

TEST(DDProcAnswer, LinesAndWordsAreCutAndControlBytesBlanked) {
    // The line is 12 + 500 = 512 bytes before cutting. It is cut to the line bound first, and the
    // paper word taken from it is then cut to the smaller word bound.
    Answer a = One("@PJL INFO ORVTRAYS\r\nTRAY1 PAPER=" + std::string(500, 'A') + "\r\n\f");
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].size(), ddproc::kMaxLineBytes);
    auto trays = ddproc::ParseTrays(a);
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].paper.size(), ddproc::kMaxWordBytes);
    // The header claims 999999 entries but 300 follow, so the stated count must not decide how
    // much is read or reserved.
    std::string many = "@PJL INFO CONFIG\r\nOPTIONS [999999 ENUMERATED]\r\n";
    for (int i = 0; i < 300; ++i)
        many += "\tUNIT\x01" + std::to_string(i) + "\r\n";
    ddproc::ConfigInfo c;
    ASSERT_TRUE(ddproc::ParseConfig(One(many + "\f"), &c));
    EXPECT_LE(c.options.size(), ddproc::kMaxLines);
    // The control byte 0x01 between "UNIT" and the number has become a space, while the leading
    // tab that marks an entry is gone.
    EXPECT_EQ(c.options[0], "UNIT 0");
}

TEST(DDProcAnswer, EachCategoryReadsItsDocumentedForm) {
    ddproc::ConfigInfo c;
    // Entries belong to the header above them, so PCLXL under LANGUAGES must not land among the
    // options. The memory value is 2^32, one more than 32 bits can hold, so a narrower field would
    // read 0.
    ASSERT_TRUE(
        ddproc::ParseConfig(One("@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tTRAY1\r\n\tTRAY2\r\n"
                                "OPTIONS [2 ENUMERATED]\r\n\tLOWER TRAY 3\r\n\tHARD DISK\r\n"
                                "LANGUAGES [1 ENUMERATED]\r\n\tPCLXL\r\nMEMORY=4294967296\r\n\f"),
                            &c));
    EXPECT_EQ(c.trays, (std::vector<std::string>{"TRAY1", "TRAY2"}));
    EXPECT_EQ(c.options, (std::vector<std::string>{"LOWER TRAY 3", "HARD DISK"}));
    EXPECT_TRUE(c.hasMemory);
    EXPECT_EQ(c.memory, 4294967296ull);
    EXPECT_FALSE(ddproc::ParseConfig(One("@PJL INFO CONFIG\r\n?\r\n\f"), &c));

    // The second line has no name before its '=', so it yields no tray and one row remains.
    auto trays = ddproc::ParseTrays(One(
        "@PJL INFO ORVTRAYS\r\nTRAY2 PAPER=LETTER MEDIATYPE=RECYCLED ORIENTATION=LANDSCAPE WEIGHT=WEIGHT3 "
        "COLOR=IVORY PUNCHED=ON\r\n=junk\r\n\f"));
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].name, "TRAY2");
    EXPECT_EQ(trays[0].media, "RECYCLED");
    EXPECT_EQ(trays[0].punched, "ON");

    // Quotes keep a name with a space together. A level of 900 loses only the level, not the row
    // or its state, whereas the line with the unclosed quote is dropped whole.
    auto supplies = ddproc::ParseSupplies(
        One("@PJL INFO ORVSUPPLIES\r\n\"BLACK TONER\" LEVEL=80 STATE=OK\r\n\"WASTE\" LEVEL=900 STATE=FULL\r\n"
            "\"OPEN LEVEL=3\r\n\f"));
    ASSERT_EQ(supplies.size(), 2u);
    EXPECT_EQ(supplies[0].level, 80);
    EXPECT_EQ(supplies[1].level, -1); // out of range: unknown
    EXPECT_EQ(supplies[1].state, "FULL");

    // Of four lines one survives: the two dot directories are skipped, and BAD goes because its
    // size is not a number. An error line in place of a listing makes the call return false.
    std::vector<ddproc::DirEntry> entries;
    ASSERT_TRUE(ddproc::ParseDirList(
        One("@PJL FSDIRLIST NAME=\"0:\\OVERLAY\" ENTRY=1\r\n. TYPE=DIR\r\n.. TYPE=DIR\r\n"
            "FORM1.OVL TYPE=FILE SIZE=1024\r\nBAD TYPE=FILE SIZE=x\r\n\f"),
        &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "FORM1.OVL");
    EXPECT_EQ(entries[0].size, 1024u);
    EXPECT_FALSE(
        ddproc::ParseDirList(One("@PJL FSDIRLIST NAME=\"0:\\X\" ENTRY=1\r\nFILEERROR=3\r\n\f"), &entries));
}

// The keys of the description (WDRX7T_D.XPD: sections OpMachine, OpMemory, OpInTray*, the InTray table, the
// size list OutPaperSize and the media lists) that the printer's words stand for.
TEST(DDProcWords, ThePrintersWordsNameTheDescriptionsKeys) {
    // The key is the model without the maker's word, in upper case whatever the case of the
    // answer; another maker's name gives an empty key.
    EXPECT_EQ(ddproc::MachineKeyOf("ORVANTE Q8440N"), "Q8440N");
    EXPECT_EQ(ddproc::MachineKeyOf("orvante q8450n"), "Q8450N");
    EXPECT_EQ(ddproc::MachineKeyOf("OTHER 1"), "");
    ddproc::ConfigInfo c;
    c.options = {"LOWER TRAY 3", "PUNCH UNIT 2/4", "SOMETHING NEW"};
    // The suffix makes the shift 64 bits wide; as a plain int, 4 << 30 would overflow.
    c.memory = 4ull << 30;
    c.hasMemory = true;
    struct {
        const char* item;
        const char* key;
    } cases[] = {
        {"OpMachine", "Q8440N"},       {"OpMemory", "OpMemory4GB"},   {"OpInTray1", "EnaOpInTray1"},
        {"OpInTray2", "DisOpInTray2"}, {"OpInTray3", "EnaOpInTray3"}, {"OpPunchKit", "EnaOpPunchKit24"},
        {"OpHDD", "DisOpHDD"},         {"DevUserAuthentication", ""}, {"NoSuchItem", ""}};
    // A known option that was not reported gets its "Dis" key, as OpHDD does here, while an item
    // the answer cannot settle gets an empty string. Tray 1 is enabled although no option names
    // it.
    for (const auto& k : cases)
        EXPECT_EQ(ddproc::OptionValueKey(k.item, "Q8440N", c), k.key) << k.item;
    c.memory = 2ull << 30;
    EXPECT_EQ(ddproc::OptionValueKey("OpMemory", "Q8450N", c), "OpMemory2GB");

    // The words stand in the order tray, size, type, orientation, weight, color, punched. Each is
    // translated on its own, so an unknown paper below leaves only its own key empty and the tray
    // is still found.
    auto k = ddproc::TrayKeysOf({"BYPASS", "A4", "PLAIN", "PORTRAIT", "WEIGHT2", "WHITE", "OFF"});
    EXPECT_EQ(k.tray, "InTrayManual");
    EXPECT_EQ(k.size, "OutA4");
    EXPECT_EQ(k.dir, "MediaTypeList_Portrait");
    EXPECT_EQ(k.type, "MediaPlain");
    EXPECT_EQ(k.weight, "MediaWeight2");
    EXPECT_EQ(k.color, "MediaColorWhite");
    EXPECT_EQ(k.punched, "PrePunchedOff");
    auto unknown = ddproc::TrayKeysOf({"TRAY1", "FOOLSCAP", "PARCHMENT", "", "", "", ""});
    EXPECT_EQ(unknown.tray, "InTray1");
    EXPECT_EQ(unknown.size, "");
    EXPECT_EQ(unknown.type, "");
    EXPECT_EQ(ddproc::TrayKeysOf({"TRAY9", "A4", "PLAIN", "", "", "", ""}).tray, "");
}

TEST(DDProcWords, SuppliesBecomeConsumableRows) {
    std::vector<ddproc::SupplyInfo> s = {{"BLACK TONER", 100, "OK"},
                                         {"WASTE TONER BOX", -1, "NEARFULL"},
                                         {"CYAN TONER", -1, "EMPTY"},
                                         {"MAGENTA TONER", -1, "ODD"}};
    // Kind 1 carries the level itself, here 100. With level -1 the state decides: NEARFULL gives
    // kind 2 with value 3, EMPTY kind 2 with value 1, and the unknown word ODD gives 0 and 0.
    struct {
        int row, kind, value;
    } cases[] = {{1, 1, 100}, {10, 2, 3}, {2, 2, 1}, {3, 0, 0}, {4, 3, 0}, {11, 3, 0}, {13, 0, 0}};
    for (const auto& c : cases) {
        auto st = ddproc::ConsumableOf(c.row, s);
        EXPECT_EQ(st.kind, c.kind) << c.row;
        EXPECT_EQ(st.value, c.value) << c.row;
    }
}

} // namespace
