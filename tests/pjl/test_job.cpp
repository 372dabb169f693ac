// The job header and trailer through the shipped command file: a reference job with a fixed clock and
// identity equals its checked-in bytes and passes the job reader; the rules of the identity groups; the walk
// in file order; the per-user backup of the device options.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include <pjlreader.h>
#include <winplat/hooks.hpp>
#include <testkit/printer_fixture.hpp>

#include "pclxl/xlpage.h"
#include "pjl_fixture.h"
#include "render/sink.h"

using namespace pjltest;
using testkit::WinPath;

namespace {

const char kGolden[] = "/tests/pjl/fixtures/reference_job.prn";

template <size_t N> void PutWide(WCHAR (&field)[N], const std::u16string& s) {
    memset(field, 0, sizeof(field));
    memcpy(field, s.data(), std::min(s.size(), N - 1) * 2);
}

class JobTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        SYSTEMTIME st = {2026, 3, 6, 14, 0, 26, 53, 0}; // 09:26:53 in Japan
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        Machine().Set("user", "Tanaka");
        Oem().nCopies = 2;
        PutWide(pdev_->Device.szDocName, u"Quarterly \"report\"\r\n@PJL SET X=1");
        std::u16string host = u"PC-0042";
        memcpy(Dev().szHostName, host.data(), host.size() * 2);
        memcpy(Dev().szAccessNumber, "1234", 5);
        memcpy(pdev_->Xl.abPjl1326, "20260314092653-0042", 19);
        pdev_->Xl.wResoH = 600;
        pdev_->Xl.wResoV = 600;
    }
    void TearDown() override {
        winplat::SetFixedClock(std::nullopt);
        PjlTest::TearDown();
    }
    // Header, a one-page PCL XL session, trailer.
    std::string ReferenceJob() {
        LoadTables();
        ClearOutput();
        PjlStartJob(pdev_);
        static const char kHeader[] = ") HP-PCL XL;2;1\n";
        RdWriteOutput(pdev_, kHeader, sizeof(kHeader) - 1);
        XlWriteBeginSession(pdev_);
        XlWriteOpenDataSource(pdev_);
        RDPAGESETUP setup = {};
        setup.nOrientation = 1;
        setup.nDuplex = 1;
        setup.cxPaper = 2100;
        setup.cyPaper = 2970;
        XlWriteBeginPage(pdev_, &setup);
        XlWriteEndPage(pdev_, 1);
        XlWriteCloseDataSource(pdev_);
        XlWriteEndSession(pdev_);
        PjlEndJob(pdev_);
        return Output();
    }
    std::string Header() {
        ClearOutput();
        PjlStartJob(pdev_);
        return Output();
    }
};

TEST_F(JobTest, TheReferenceJobEqualsItsGoldenBytesAndReadsAsAJob) {
    std::string job = ReferenceJob();
    std::string path = testkit::SourceDir() + kGolden;
    if (std::getenv("PJL_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << job;
    }
    std::ifstream in(path, std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(job, golden) << "regenerate with PJL_UPDATE_GOLDEN=1 after checking the listing:\n"
                           << pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end())).Listing();

    pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(read.ok) << read.Listing();
    EXPECT_EQ(read.header.front().text, "@PJL JOB");
    EXPECT_EQ(read.Setting("USERNAME"), "Tanaka");
    EXPECT_EQ(read.Setting("JOBNAME"), "Quarterly  report   @PJL SET X=1");
    EXPECT_EQ(read.Setting("ORVJOBDATE"), "20260314");
    EXPECT_EQ(read.Setting("ORVHOSTNAME"), "PC-0042");
    EXPECT_EQ(read.Setting("ORVACCESSNUMBER"), "1234");
    EXPECT_EQ(read.Setting("ORVDRIVERJOBID"), "20260314092653-0042");
    EXPECT_EQ(read.Setting("ORVDRIVERLANGUAGE"), "EN-US"); // Country 0x0409
    EXPECT_EQ(read.header.back().text, "@PJL ENTER LANGUAGE=PCLXL");
    EXPECT_EQ(read.trailer.back().text, "@PJL EOJ");
    EXPECT_EQ(read.pcl.Names().front(), "BeginSession");
    // The default job's settings as the groups' rules give them, each variable set once.
    const std::pair<const char*, const char*> typed[] = {
        {"RENDERMODE", "COLOR"},     // nColorMode 0: full colour
        {"ORVCOLORSETTING", "AUTO"}, // nColorMatch 0
        {"ORVCOLORMATCHING", "ON"},  // not 9
        {"HOLD", "OFF"},             // normal print
        {"ORVOUTPUT", "NORMAL"},
        {"ORVBANNER", "OFF"}, // no separator
        {"ORIENTATION", "PORTRAIT"},
    };
    for (const auto& [variable, value] : typed) {
        EXPECT_EQ(read.Setting(variable), value) << variable;
    }
    std::map<std::string, int> sets;
    for (const pjldec::Line& line : read.header) {
        if (line.command == "SET") {
            EXPECT_EQ(++sets[line.variable], 1) << line.variable << " set twice";
        }
    }
}

TEST_F(JobTest, TheReaderRefusesBrokenJobs) {
    std::string job = ReferenceJob();
    auto read = [](const std::string& s) {
        return pjldec::ReadJob(std::vector<uint8_t>(s.begin(), s.end()));
    };
    ASSERT_TRUE(read(job).ok);
    size_t user = job.find("Tanaka");
    std::string broken[] = {
        job.substr(9),                                                          // no UEL first
        job.substr(0, job.size() - 9),                                          // no UEL last
        std::string(job).replace(user, 6, "Ta\"ka\""),                          // a quote inside a value
        std::string(job).replace(user, 6, "Ta\x01ka"),                          // a control byte
        std::string(job).replace(job.find("@PJL COMMENT"), 12, "@PJL COMMANT"), // unknown command
        std::string(job).replace(job.find("@PJL EOJ"), 8, "@PJL SET A=1"),      // no EOJ
        std::string(job).replace(job.find("@PJL ENTER LANGUAGE=PCLXL"), 25, "@PJL ENTER LANGUAGE=PCL  "),
    };
    for (const std::string& b : broken) {
        EXPECT_FALSE(read(b).ok);
    }
}

TEST_F(JobTest, IdentityGroupsFollowTheirRulesAndTheFilesOrder) {
    ASSERT_TRUE(PutCommandSource(R"(section PJL_StartCommand duplicates=allow
  group NonUI1
    item UserName "\"@PJL COMMENT U\\r\\n\""
    item StartJob "\"\\x1B%-12345X@PJL COMMENT S\\r\\n\""
  group nonui1
    item StartJob "\"@PJL COMMENT lower\\r\\n\""
  group JobName
    item JobNameAuto "\"@PJL COMMENT auto\\r\\n\""
    item JobNameCustom "\"@PJL COMMENT custom\\r\\n\""
  group Embeded_3
    item X "\"@PJL COMMENT e3\\r\\n\""
  group Embeded_10
    item X "\"@PJL COMMENT e10\\r\\n\""
  group Embeded
    item X "\"@PJL COMMENT e\\r\\n\""
  group EmbededPJL_0
    item X "\"@PJL COMMENT e0\\r\\n\""
  group OvDriver
    item OvDriver "\"@PJL COMMENT ov\\r\\n\""
  group HostName
    item HostName "\"@PJL COMMENT H\\r\\n\""
  group AccessNumber
    item AccessNumber "\"@PJL COMMENT A\\r\\n\""
  group JobName
    item JobNameAuto "\"@PJL COMMENT auto2\\r\\n\""
  group NonUI2
    item EnterLang "\"@PJL COMMENT L\\r\\n\""
    item DrvLanguageUSA "\"@PJL COMMENT usa\\r\\n\""
    item DrvLanguageEnglishUSA "\"@PJL COMMENT enus\\r\\n\""
    item DrvVersion "\"@PJL COMMENT V\\r\\n\""
    item OsType64bit "\"@PJL COMMENT O\\r\\n\""
section PJL_EndCommand duplicates=allow
  group Trailer
    item Other "\"@PJL COMMENT x\\r\\n\""
    item EndJob "\"@PJL COMMENT T1\\r\\n\\x1B%-12345X\""
  group trailer
    item EndJob "\"@PJL COMMENT t\\r\\n\""
  group Trailer
    item EndJob "\"@PJL COMMENT T2\\r\\n\\x1B%-12345X\""
)"));
    LoadTables();
    PCMNDCDATA cmn = RdGetCmnDevCap();
    struct Case {
        DWORD country;
        BYTE jobNameMode;
        const char* lines;
    } cases[] = {
        {0x0409, 0, "S\nU\nauto\nH\nA\nauto2\nO\nV\nenus\nL\n"},
        {9, 1, "S\nU\ncustom\nH\nA\nO\nV\nusa\nL\n"}, // the second group lacks JobNameCustom
        {4, 0, "S\nU\nauto\nH\nA\nauto2\nO\nV\nL\n"},
        {0x0C0A, 0, "S\nU\nauto\nH\nA\nauto2\nO\nV\nL\n"},
    };
    for (const Case& c : cases) {
        cmn->nCountry = c.country;
        Oem().nJobNameMode = c.jobNameMode;
        pdev_->Xl.wCopyOverride = 7;
        // Each marker of the case is the comment line of its template; the job's opening carries the UEL.
        std::string lines;
        for (size_t at = 0; c.lines[at] != 0;) {
            size_t end = std::string(c.lines).find('\n', at);
            std::string marker = std::string(c.lines).substr(at, end - at);
            lines += (marker == "S" ? "\x1B%-12345X" : "") + ("@PJL COMMENT " + marker + "\r\n");
            at = end + 1;
        }
        EXPECT_EQ(Header(), lines) << c.country;
        EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    }
    ClearOutput();
    PjlEndJob(pdev_);
    EXPECT_EQ(Output(), "@PJL COMMENT T1\r\n\x1B%-12345X@PJL COMMENT T2\r\n\x1B%-12345X");
}

TEST_F(JobTest, NoCommandTablesWriteNoHeaderAndNoTrailer) {
    ASSERT_TRUE(DeleteFileW(WinPath(Folder() + "/WDRX7T_M.XPD").c_str()));
    LoadTables();
    EXPECT_EQ(Header(), "");
    PjlEndJob(pdev_);
    EXPECT_EQ(Output(), "");
    ASSERT_TRUE(PutCommandSource("section PJL_StartCommand\nsection PJL_EndCommand\n"));
    LoadTables();
    EXPECT_EQ(Header(), "");
}

TEST_F(JobTest, EveryItemOfTheShippedFileWritesWellFormedPjlLines) {
    // Items whose placeholders are all variables of the job's identity (or that have none) are written with
    // the reference job's settings; every line they give must be a well-formed PJL line.
    const std::set<std::string> identity = {
        "UserName", "JobName",      "JobNameCustom", "HostName",          "DateStamp",       "DriverJobId",
        "Copies",   "AccessNumber", "EmailAddress",  "ColAdj_Brightness", "ColAdj_Contrast", "Dnst_Density"};
    LoadTables();
    size_t written = 0;
    for (const PJLCMDLINEGROUP* table : {pdev_->pStartCommandGroups, pdev_->pEndCommandGroups}) {
        for (const PJLCMDLINEGROUP* g = table; g->szName[0] != 0; ++g) {
            for (const PJLCMDLINEITEM* i = g->pItems; i->szName[0] != 0; ++i) {
                std::string text = i->szText;
                bool ours = true;
                for (size_t at = text.find("%s{"); at != std::string::npos; at = text.find("%s{", at + 1)) {
                    size_t open = text.find('(', at);
                    ours =
                        ours && identity.count(text.substr(open + 1, text.find(')', open) - open - 1)) != 0;
                }
                if (!ours) {
                    continue;
                }
                ClearOutput();
                ASSERT_NE(PjlWriteCommandLine(pdev_, i->szText), 0) << g->szName << "/" << i->szName;
                std::string out = Output();
                for (size_t p; (p = out.find(pjldec::kUel)) != std::string::npos;) {
                    out.erase(p, 9);
                }
                ASSERT_FALSE(out.empty()) << g->szName << "/" << i->szName;
                ASSERT_EQ(out.substr(out.size() - 2), "\r\n") << g->szName << "/" << i->szName;
                for (size_t start = 0; start < out.size();) {
                    size_t end = out.find("\r\n", start);
                    pjldec::Line line;
                    std::string why = pjldec::CheckLine(out.substr(start, end - start), &line);
                    EXPECT_EQ(why, "")
                        << g->szName << "/" << i->szName << ": " << out.substr(start, end - start);
                    start = end + 2;
                }
                ++written;
            }
        }
    }
    EXPECT_GT(written, 250u);
}

// A damaged command file never gives a malformed job: 26 seeded damages of the shipped file's templates (bits
// flipped, control bytes, lines cut short, lost CR LF, the UEL removed or doubled, other commands) each
// either fail the job naming the file or still give a job the strict reader accepts whole.
TEST_F(JobTest, DamagedTemplatesFailTheJobNamingTheFileOrGiveAWholeJob) {
    std::ifstream in(testkit::DriverDir() + "/WDRX7T_M.XPD", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<size_t> templates; // where each command template's text starts
    for (size_t at = shipped.find("\"@PJL"); at != std::string::npos; at = shipped.find("\"@PJL", at + 1)) {
        templates.push_back(at);
    }
    for (size_t at = shipped.find("\"\\x1B"); at != std::string::npos; at = shipped.find("\"\\x1B", at + 1)) {
        templates.push_back(at);
    }
    ASSERT_GT(templates.size(), 100u);
    const size_t kUelAt[] = {shipped.find("\\x1B%-12345X@PJL JOB"), shipped.find("\\x1B%-12345X@PJL EOJ"),
                             shipped.rfind("\\x1B%-12345X")};
    const size_t kEnterAt = shipped.find("@PJL ENTER LANGUAGE");
    std::mt19937 random(61);
    int refused = 0;
    for (int n = 0; n < 26; ++n) {
        std::string damaged = shipped;
        size_t at = templates[random() % templates.size()];
        size_t end = damaged.find('\0', at);
        size_t pick = at + random() % (end - at);
        std::string what;
        switch (n % 8) {
        case 0:
            damaged[pick] = static_cast<char>(damaged[pick] ^ (1 << (random() % 8)));
            what = "bit flipped";
            break;
        case 1:
            damaged[pick] = static_cast<char>(1 + random() % 31);
            what = "control byte";
            break;
        case 2:
            damaged[pick] = '\0';
            what = "line cut short";
            break;
        case 3: {
            size_t crlf = damaged.find("\\r\\n", at);
            damaged.replace(crlf, 4, "    ");
            what = "CR LF lost";
            break;
        }
        case 4:
            damaged.replace(kUelAt[n % 3], 11, "           ");
            what = "UEL removed";
            break;
        case 5:
            damaged.replace(at + 1, 11, "\\x1B%-12345X");
            what = "UEL doubled";
            break;
        case 6:
            damaged[kEnterAt + 5 + random() % 20] ^= static_cast<char>(1 << (random() % 7));
            what = "language switch damaged";
            break;
        default:
            damaged.replace(at + 1, 5, "@PJX ");
            what = "unknown command";
            break;
        }
        SCOPED_TRACE(std::to_string(n) + ": " + what + " at " + std::to_string(pick));
        std::ofstream(Folder() + "/WDRX7T_M.XPD", std::ios::binary) << damaged;
        pdev_->Device.dwState &= ~RDST_FAILED;
        pdev_->Device.dwSpoolError = 0;
        winplat::ClearDebugOutput();
        std::string job = ReferenceJob();
        if (RdIsOutputFailed(pdev_)) {
            ++refused;
            EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_INVALID_DATA));
            bool named = false;
            for (const std::u16string& said : winplat::DebugOutput()) {
                named = named || said.find(u"WDRX7T_M.XPD") != std::u16string::npos;
            }
            EXPECT_TRUE(named);
        } else {
            pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
            EXPECT_TRUE(read.ok) << read.error << "\n" << read.Listing();
        }
        PjlFreeCommandTables(pdev_);
    }
    EXPECT_GT(refused, 13); // most damages are caught by the loader
    // The shipped file loads and prints.
    std::ofstream(Folder() + "/WDRX7T_M.XPD", std::ios::binary) << shipped;
    pdev_->Device.dwState &= ~RDST_FAILED;
    std::string job = ReferenceJob();
    EXPECT_FALSE(RdIsOutputFailed(pdev_));
    EXPECT_TRUE(pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end())).ok);
}

} // namespace
