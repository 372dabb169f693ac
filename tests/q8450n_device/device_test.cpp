// The emulated ORVANTE Q8450N: its state file, its PJL answers, and the server that keeps jobs and answers
// queries on loopback, also beside a job and for a printer installed on a standard TCP/IP port.
#include <device.hpp>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The UEL sequence that frames PJL. The hex escape ends at the percent sign, which is no hex
// digit, so the string is ESC followed by eight plain characters.
const std::string kUel = "\x1B%-12345X";

// The values are picked to show up in answers: a memory of 2^31 does not fit a signed 32-bit
// number, and the overlays stand in reverse name order so that a directory listing has to sort
// them.
q8450n::State SampleState() {
    q8450n::State st;
    st.statusCode = 10023;
    st.display = "WARMING UP";
    st.memory = 2147483648ull;
    st.pageCount = 4711;
    st.options = {"LOWER TRAY 3", "LOWER TRAY 4", "HARD DISK"};
    st.trays = {{"TRAY1", "A4", "PLAIN"}, {"TRAY2", "LETTER", "RECYCLED"}};
    st.supplies = {{"BLACK TONER", 80, "OK"}, {"CYAN TONER", 5, "LOW"}};
    st.overlays = {{"FORM2.OVL", 2048}, {"FORM1.OVL", 1024}};
    st.profiles = {{"PROOF.ICC", 3000}};
    return st;
}

// Answer is called directly, with no socket. An answered query gets its own command line back
// first, in the letter case it was sent in, and ends with a form feed; an unknown INFO variable
// gets a question mark, while SET and text that is not PJL get an empty string.
TEST(Q8450nAnswers, EachQueryIsAnsweredInThePrintersWords) {
    q8450n::State st = SampleState();
    struct Case {
        const char* command;
        const char* answer;
    } cases[] = {
        {"@PJL INFO ID", "@PJL INFO ID\r\n\"ORVANTE Q8450N\"\r\n\f"},
        {"@PJL INFO STATUS", "@PJL INFO STATUS\r\nCODE=10023\r\nDISPLAY=\"WARMING UP\"\r\nONLINE=TRUE\r\n\f"},
        {"@pjl info memory", "@pjl info memory\r\nTOTAL=2147483648\r\nLARGEST=2147483648\r\n\f"},
        {"@PJL INFO PAGECOUNT", "@PJL INFO PAGECOUNT\r\nPAGECOUNT=4711\r\n\f"},
        {"@PJL INFO CONFIG", "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tTRAY1\r\n\tTRAY2\r\n"
                             "OPTIONS [3 ENUMERATED]\r\n\tLOWER TRAY 3\r\n\tLOWER TRAY 4\r\n\tHARD DISK\r\n"
                             "LANGUAGES [1 ENUMERATED]\r\n\tPCLXL\r\nMEMORY=2147483648\r\n\f"},
        {"@PJL INFO ORVTRAYS", "@PJL INFO ORVTRAYS\r\nTRAY1 PAPER=A4 MEDIATYPE=PLAIN\r\nTRAY2 PAPER=LETTER "
                               "MEDIATYPE=RECYCLED\r\n\f"},
        {"@PJL INFO ORVSUPPLIES", "@PJL INFO ORVSUPPLIES\r\n\"BLACK TONER\" LEVEL=80 STATE=OK\r\n\"CYAN "
                                  "TONER\" LEVEL=5 STATE=LOW\r\n\f"},
        {"@PJL INFO NOSUCH", "@PJL INFO NOSUCH\r\n?\r\n\f"},
        {"@PJL ECHO 42", "@PJL ECHO 42\r\n\f"},
        {"@PJL FSDIRLIST NAME=\"0:\\OVERLAY\" ENTRY=1 COUNT=99",
         "@PJL FSDIRLIST NAME=\"0:\\OVERLAY\" ENTRY=1\r\n. TYPE=DIR\r\n.. TYPE=DIR\r\n"
         "FORM1.OVL TYPE=FILE SIZE=1024\r\nFORM2.OVL TYPE=FILE SIZE=2048\r\n\f"},
        {"@PJL FSDIRLIST NAME = \"0:\\PROFILE\" ENTRY=3 COUNT=1",
         "@PJL FSDIRLIST NAME=\"0:\\PROFILE\" ENTRY=3\r\nPROOF.ICC TYPE=FILE SIZE=3000\r\n\f"},
        {"@PJL FSDIRLIST NAME=\"0:\\FONTS\" ENTRY=1",
         "@PJL FSDIRLIST NAME=\"0:\\FONTS\" ENTRY=1\r\nFILEERROR=3\r\n\f"},
        {"@PJL SET COPIES=2", ""},
        {"not pjl at all", ""},
    };
    // In the FSDIRLIST rows the echoed line is rebuilt: COUNT is dropped and the spaces around the
    // equals sign go. Entries count from 1 and the two dot directories take 1 and 2, so ENTRY=3
    // COUNT=1 yields the first file, PROOF.ICC.
    for (const auto& c : cases)
        EXPECT_EQ(q8450n::Answer(st, c.command), c.answer) << c.command;
}

// One state for the printer and its web service: the web service's lines are no printer keys, raise no
// warning and survive a new state written from the parsed one; the printer's answers ignore them.
TEST(Q8450nState, TheWebServicesLinesShareTheFile) {
    // PROFILE and OVERLAY are keys the printer knows too, here carrying extra fields for the web
    // service; ADDRESS, AUTHTYPE, USER and COPYPROTECT belong to the web service alone.
    const std::string text = "ID=ORVANTE Q8440N\nADDRESS=127.0.0.1\nAUTHTYPE=Device\nUSER=alice;s3cret\n"
                             "PROFILE=PROOF.ICC;3000;PRTR;CMYK;FLASH\nCOPYPROTECT=3;ON;CONFIDENTIAL\n"
                             "OVERLAY=FORM1.OVL;1024;7;A4;Lef;Black;Dpi600x600;2026/12/01\n";
    std::vector<std::string> warnings;
    q8450n::State st = q8450n::ParseState(text, &warnings);
    EXPECT_TRUE(warnings.empty());
    const std::vector<std::string> service = {"ADDRESS=127.0.0.1", "AUTHTYPE=Device", "USER=alice;s3cret",
                                              "COPYPROTECT=3;ON;CONFIDENTIAL"};
    // The lines are kept whole and in file order. PROFILE and OVERLAY are absent because their
    // extra fields stay with the parsed profile and overlay.
    EXPECT_EQ(st.service, service);
    ASSERT_EQ(st.profiles.size(), 1u);
    EXPECT_EQ(st.profiles[0].storage, "FLASH");
    q8450n::State back = q8450n::ParseState(q8450n::FormatState(st), &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(back.service, service);
    EXPECT_EQ(back.profiles[0].storage, "FLASH");
    ASSERT_EQ(back.overlays.size(), 1u);
    // The overlay line has eight fields: the printer uses the file name and the size, 1024, and
    // the six from 7 to 2026/12/01 are carried along.
    EXPECT_EQ(back.overlays[0].serviceFields.size(), 6u);
    // Searching for the whole line with its newline proves that no field was lost, added or moved.
    EXPECT_EQ(q8450n::FormatState(back).find(
                  "OVERLAY=FORM1.OVL;1024;7;A4;Lef;Black;Dpi600x600;2026/12/01\n") != std::string::npos,
              true);
    // The printer lists the overlay by its file alone.
    EXPECT_EQ(q8450n::Answer(st, "@PJL FSDIRLIST NAME=\"0:\\OVERLAY\" ENTRY=3"),
              "@PJL FSDIRLIST NAME=\"0:\\OVERLAY\" ENTRY=3\r\nFORM1.OVL TYPE=FILE SIZE=1024\r\n\f");
    // The ID in the answer comes from the state file, so one emulator can pose as another model.
    EXPECT_EQ(q8450n::Answer(st, "@PJL INFO ID"), "@PJL INFO ID\r\n\"ORVANTE Q8440N\"\r\n\f");
}

TEST(Q8450nState, TheStateFileRoundTripsAndBadLinesAreSkipped) {
    q8450n::State st = SampleState();
    // A response other than the default, so that the round trip has to carry this key as well.
    st.response = q8450n::Response::Garbage;
    std::string text = q8450n::FormatState(st);
    std::vector<std::string> warnings;
    q8450n::State back = q8450n::ParseState(text, &warnings);
    EXPECT_TRUE(warnings.empty());
    // States are compared through their text: formatting the parsed state again must give the same
    // bytes.
    EXPECT_EQ(q8450n::FormatState(back), text);

    warnings.clear();
    // Seven of these nine lines are refused: text after a bad separator, a level of 150, a tray
    // with two fields, a negative number, a line without an equals sign, an unknown key and an
    // unknown response. OPTION and ID are accepted.
    q8450n::State bad = q8450n::ParseState("STATUS=12;NOT A CODE\n"
                                           "SUPPLY=MAGENTA TONER;150;OK\n"
                                           "TRAY=TRAY1;A4\n"
                                           "MEMORY=-5\n"
                                           "NONSENSE\n"
                                           "COLOUR=BLUE\n"
                                           "RESPONSE=LOUD\n"
                                           "OPTION=DUPLEX UNIT\n"
                                           "ID=Q\"8450\x01N\n",
                                           &warnings);
    EXPECT_EQ(warnings.size(), 7u);
    // A refused line leaves the field at its default, here 10001, and further down 2^30 bytes of
    // memory and the Normal response.
    EXPECT_EQ(bad.statusCode, 10001);
    EXPECT_TRUE(bad.supplies.empty());
    EXPECT_TRUE(bad.trays.empty());
    EXPECT_EQ(bad.memory, 1073741824u);
    EXPECT_EQ(bad.response, q8450n::Response::Normal);
    ASSERT_EQ(bad.options.size(), 1u);
    EXPECT_EQ(bad.options[0], "DUPLEX UNIT");
    // The quote and the 0x01 byte each become a space, so the ID cannot end the quoted string in
    // an INFO ID answer early.
    EXPECT_EQ(bad.id, "Q 8450 N"); // no quote or control byte reaches an answer
}

// The host is judged as a literal address: all of 127.x.x.x and ::1 pass, while wildcard
// addresses, an empty host and even the name localhost are refused.
TEST(Q8450nDevice, ServesLoopbackOnly) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {{"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true},        {"192.0.2.1", false},
                 {"0.0.0.0", false},  {"::", false},        {"localhost", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(q8450n::IsLoopback(c.host), c.loopback) << c.host;
    q8450n::Options options;
    options.folder = ::testing::TempDir() + "q8450n_refused";
    // An address that is not loopback must make Start fail and give the reason in the error text,
    // rather than listen there.
    options.host = "192.0.2.1";
    q8450n::Device device(options);
    std::string error;
    EXPECT_FALSE(device.Start(&error));
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
}

// Raw TCP helpers for talking to the emulator as a print client does. The sockets are plain
// descriptors that the test itself closes.
class EmulatedPrinterTest : public testkit::MachineTest {
protected:
    // Returns a connected descriptor that the caller owns, or -1 after closing the socket on
    // failure.
    static int Connect(DWORD port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void Send(int fd, const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a
        // SIGPIPE that ends the test program. A failed ASSERT leaves this helper, not the calling
        // test.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Everything till the form feed, the end of the stream, or 10 s of silence; at most `limit` bytes.
    static std::string Read(int fd, size_t limit = 1 << 20) {
        std::string out;
        char buf[4096];
        // The limit is tested before each read, so the last chunk can carry the result up to 4095
        // bytes past it. Bytes that arrive in the same chunk after a form feed are kept too.
        while (out.find('\f') == std::string::npos && out.size() < limit) {
            pollfd p{fd, POLLIN, 0};
            // The 10 seconds apply to each wait and start again after every chunk, so a slow but
            // steady answer is read on.
            if (::poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // The body sits between ENTER LANGUAGE and the next UEL; the device must take what lies there
    // as printer data, whatever it looks like.
    static std::string Job(const std::string& body) {
        return kUel + "@PJL JOB NAME=\"test\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n" + body + kUel +
               "@PJL EOJ\r\n" + kUel;
    }
};

TEST_F(EmulatedPrinterTest, JobsAreKeptInOrderAndADialogueIsNot) {
    testkit::EmulatedPrinter printer(SampleState());
    ASSERT_TRUE(printer.Running());
    // Printer-language bytes that look like PJL and carry form feeds stay the job's, unanswered.
    std::string first = Job(std::string("\x00\x01@PJL INFO ID\r\n\f\xFF", 17) + std::string(200000, 'x'));
    std::string second = Job("second");
    // The connections follow one another, and the kept jobs are asked for before the next one
    // opens, so the order checked below is settled.
    for (const auto& job : {first, second}) {
        int fd = Connect(printer.Port());
        ASSERT_GE(fd, 0);
        Send(fd, job);
        ::shutdown(fd, SHUT_WR);
        EXPECT_EQ(Read(fd), ""); // nothing answered
        ::close(fd);
        printer.Jobs(job == first ? 1 : 2);
    }
    int fd = Connect(printer.Port());
    Send(fd, kUel + "@PJL INFO STATUS\r\n" + kUel);
    EXPECT_NE(Read(fd).find("CODE=10023"), std::string::npos);
    ::close(fd);
    auto jobs = printer.Jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], first);
    EXPECT_EQ(jobs[1], second);
    EXPECT_TRUE(std::filesystem::exists(printer.Folder() + "/jobs/00002.prn"));
    // Only the dialogue's command is a request.
    auto requests = printer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The leading 3 matches the third connection of this test; the two jobs before it left no
    // request, although the first has an INFO ID line in its body.
    EXPECT_EQ(requests[0], "3 @PJL INFO STATUS");
}

TEST_F(EmulatedPrinterTest, AQueryDuringAJobIsAnswered) {
    testkit::EmulatedPrinter printer(SampleState());
    int job = Connect(printer.Port());
    ASSERT_GE(job, 0);
    std::string bytes = Job(std::string(100000, 'p'));
    // The cut at 50000 falls inside the body, so the job is still open, its closing UEL unsent,
    // when the query arrives on a second connection.
    Send(job, bytes.substr(0, 50000));
    int query = Connect(printer.Port());
    Send(query, kUel + "@PJL INFO ORVSUPPLIES\r\n" + kUel);
    EXPECT_EQ(Read(query), "@PJL INFO ORVSUPPLIES\r\n\"BLACK TONER\" LEVEL=80 STATE=OK\r\n"
                           "\"CYAN TONER\" LEVEL=5 STATE=LOW\r\n\f");
    ::close(query);
    Send(job, bytes.substr(50000));
    ::close(job);
    auto jobs = printer.Jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    // The two halves must join again with nothing of the query between them.
    EXPECT_EQ(jobs[0], bytes);
}

TEST_F(EmulatedPrinterTest, MisbehavingAnswersEndByThemselves) {
    q8450n::State st;
    st.response = q8450n::Response::Garbage;
    testkit::EmulatedPrinter printer(st);
    int fd = Connect(printer.Port());
    Send(fd, "@PJL INFO ID\r\n");
    // Read would wait for a form feed that garbage lacks, so one poll and one recv fetch the first
    // bytes.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char buf[256];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    std::string garbage(buf, static_cast<size_t>(n));
    // Neither the form feed that ends a proper answer nor the echoed command may appear.
    EXPECT_EQ(garbage.find('\f'), std::string::npos);
    EXPECT_EQ(garbage.find("@PJL"), std::string::npos);
    ::close(fd);

    // An endless answer: the device stops it (here the reader stops first, at 1 MB, and the device sees it
    // go).
    st.response = q8450n::Response::Endless;
    printer.SetState(st);
    fd = Connect(printer.Port());
    Send(fd, "@PJL INFO CONFIG\r\n");
    // With no form feed to stop at, Read ends at its limit of 1048576 bytes; as it may overshoot,
    // the check below asks for at least that many.
    std::string endless = Read(fd, 1 << 20);
    EXPECT_GE(endless.size(), 1u << 20);
    EXPECT_EQ(endless.find('\f'), std::string::npos);
    ::close(fd);
    printer.Stop(); // returns: every connection has ended
}

TEST_F(EmulatedPrinterTest, ATcpPrinterDeliversItsJobByteEqual) {
    testkit::EmulatedPrinter printer;
    testkit::PrinterSetup setup;
    setup.printerName = u"Q8450N on the emulator";
    setup.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/stand-in-driver", setup);
    setup.tcp = true;
    // The port comes from the running emulator, so it must be started before the printer is
    // installed.
    setup.portNumber = printer.Port();
    std::string message;
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    HANDLE h = nullptr;
    // Named strings are needed because OpenPrinterW and DOC_INFO_1W take pointers to writable
    // text.
    std::u16string name = setup.printerName, docName = u"raw job";
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DOC_INFO_1W doc{docName.data(), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
    // Over 64 KiB, so the job does not fit a buffer with a 16-bit length. The comparison at the
    // end includes the PJL framing, so nothing on the way may add or change a byte.
    std::string bytes = Job(std::string(70000, 'q'));
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    auto jobs = printer.Jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], bytes);
}

} // namespace

namespace {

// Optional fields are answered when present: TRAY1 gives all seven and gets four more words, TRAY2
// gives three and its line ends after MEDIATYPE.
TEST(Q8450nAnswers, TrayExtrasAndProfileClassesAreAnsweredWhenTheStateGivesThem) {
    std::vector<std::string> warnings;
    q8450n::State st =
        q8450n::ParseState("TRAY=TRAY1;A4;PLAIN;PORTRAIT;WEIGHT2;WHITE;OFF\nTRAY=TRAY2;A5;THIN\n"
                           "PROFILE=SCAN.ICC;10;SCNR;RGB\nPROFILE=PROOF.ICC;20\n",
                           &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(q8450n::Answer(st, "@PJL INFO ORVTRAYS"),
              "@PJL INFO ORVTRAYS\r\nTRAY1 PAPER=A4 MEDIATYPE=PLAIN ORIENTATION=PORTRAIT WEIGHT=WEIGHT2 "
              "COLOR=WHITE "
              "PUNCHED=OFF\r\nTRAY2 PAPER=A5 MEDIATYPE=THIN\r\n\f");
    // PROOF.ICC names no class or colour space in the state, so it is answered with the defaults
    // PRTR and CMYK.
    EXPECT_EQ(q8450n::Answer(st, "@PJL INFO ORVPROFILES"),
              "@PJL INFO ORVPROFILES\r\n\"SCAN.ICC\" CLASS=SCNR SPACE=RGB\r\n\"PROOF.ICC\" CLASS=PRTR "
              "SPACE=CMYK\r\n\f");
    EXPECT_EQ(q8450n::ParseState(q8450n::FormatState(st)).trays[0].punched, "OFF");
}

// A tray without a media type survives the state file beside the others and is answered with its paper
// and an empty media type.
TEST(Q8450nAnswers, ATrayWithoutAMediaTypeIsKeptAndAnswered) {
    q8450n::State st;
    st.trays = {{"TRAY1", "A3", "", "", "", "", ""}, {"TRAY2", "A4", "RECYCLED", "", "", "", ""}};
    const std::string text = q8450n::FormatState(st);
    // The four empty fields at the end are dropped, but the separator before the empty media type
    // stays: a tray line with just two fields, such as TRAY1;A4, is refused by the parser.
    EXPECT_NE(text.find("TRAY=TRAY1;A3;\n"), std::string::npos) << text;
    std::vector<std::string> warnings;
    q8450n::State back = q8450n::ParseState(text, &warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(back.trays.size(), 2u);
    EXPECT_EQ(q8450n::FormatState(back), text);
    EXPECT_EQ(q8450n::Answer(back, "@PJL INFO ORVTRAYS"),
              "@PJL INFO ORVTRAYS\r\nTRAY1 PAPER=A3 MEDIATYPE=\r\nTRAY2 PAPER=A4 MEDIATYPE=RECYCLED\r\n\f");
}

} // namespace
