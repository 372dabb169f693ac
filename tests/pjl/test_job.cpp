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

// Every item of the shipped file, its variables filled: settings under which each variable has a value (a
// body tray the description lists, with media of its own; covers and transparencies from that tray; letter
// output paper; perfect binding of two-in-one covers; date stamps on; a chapter list of one tab-paper entry;
// a middle-server record of one numeric control). Each item then writes well-formed PJL lines and no line
// without its value, except the items whose variable never has one: a line naming the secure-print id, the
// box number or the box file name fails and writes nothing, and the lines of the per-page variables only an
// extension serves are dropped while none serves them.
TEST_F(JobTest, EveryItemOfTheShippedFileWritesWellFormedPjlLines) {
    PCMNDCDATA cmn = RdGetCmnDevCap();
    ASSERT_NE(cmn, nullptr);
    OEMDEV& o = Oem();
    // The body tray: a row of the tray names the input-tray table also lists.
    const CMNDCTRAYNAME* trays = CmnDevCap_TrayNameTable();
    WORD tray = 0;
    for (const CMNDCTRAYNAME* t = trays + 1; tray == 0 && t->szName[0] != 0; ++t) {
        const PCMNDCINTRAY inTrays = cmn->pInTray;
        for (const CMNDCINTRAY* in = inTrays; in != nullptr && in->head.szKey[0] != 0; ++in) {
            if (in->head.nId == t->nTrayId) {
                tray = t->nTrayId;
                break;
            }
        }
    }
    ASSERT_NE(tray, 0);
    o.nDefaultSource = static_cast<SHORT>(tray);
    StoreJobPin("4711");
    o.PTInfoEach[0].nValue = tray;
    o.PTInfoEach[0].nPaperType2 = o.nMediaType = static_cast<SHORT>(cmn->pMediaType[1].head.nId);
    o.PTInfoEach[0].nPaperWeight = static_cast<SHORT>(cmn->pMediaWeight[1].head.nId);
    o.PTInfoEach[0].nPaperColor = static_cast<SHORT>(cmn->pMediaColor[1].head.nId);
    const PCMNDCLONGOPTION outputTrays = cmn->pOutputTray; // read by value: the record is packed
    ASSERT_NE(outputTrays, nullptr);
    o.nOutBin = static_cast<SHORT>(outputTrays[0].head.nId);
    o.nFrontCoverTray = o.nBackCoverTray = 32767; // the body tray
    o.nOHPTray = static_cast<SHORT>(tray);
    o.nPaperSize = 1;
    o.nOutPaperSize = 357;
    o.bPerfectBinding = 1;
    o.nCoverMode = 3;
    o.nCoverTray = 11;
    o.DateTimePageNo.bDateTime = 1;
    o.DPE_DateTime.wDateFormat = 4;
    o.bTimeDate = 1;
    o.CP_DateTime.bTimeFormat = 1;
    // A chapter list of one entry on tab paper.
    BYTE entry[PJL_ISPERPAGE_SIZE] = {};
    BYTE list[82] = {};
    const BYTE* pEntry = entry;
    DWORD one = 1;
    LONG tabs = 3, useTab = 1, end = 1, source = 32767;
    SHORT staple = 262, insert = 2;
    memcpy(list + 34, &one, 4);
    memcpy(list + 38, &pEntry, sizeof(pEntry));
    memcpy(list + 62, &tabs, 4);
    memcpy(entry + 82, &useTab, 4);
    memcpy(entry + 78, &end, 4);
    memcpy(entry + 70, &source, 4);
    memcpy(entry + 74, &staple, 2);
    memcpy(entry + 572, &insert, 2);
    LONG kinds[] = {2};
    CHAR name[] = "Part A";
    CHAR* names[] = {name};
    pdev_->pChapterList = reinterpret_cast<INTERSHEETLIST*>(list);
    pdev_->pPageSetKinds = kinds;
    pdev_->ppPageSetNames = names;
    // A middle-server record of one numeric control.
    BYTE* rec = pdev_->JobState.abData;
    SHORT count = 1;
    memcpy(rec + 36, &count, 2);
    rec[40 + 32] = 2;

    const std::set<std::string> neverValued = {"SecurePrintId", "BoxNum", "BoxFileName"};
    const std::set<std::string> extensionOnly = {"PPSInsertPage", "PPSParam2", "PPSMediaPrePrinted"};
    LoadTables();
    size_t written = 0, unwritten = 0;
    for (const PJLCMDLINEGROUP* table : {pdev_->pStartCommandGroups, pdev_->pEndCommandGroups}) {
        for (const PJLCMDLINEGROUP* g = table; g->szName[0] != 0; ++g) {
            for (const PJLCMDLINEITEM* i = g->pItems; i->szName[0] != 0; ++i) {
                SCOPED_TRACE(std::string(g->szName) + "/" + i->szName);
                std::string text = i->szText;
                bool never = false, extension = false;
                for (size_t at = text.find("%s{"); at != std::string::npos; at = text.find("%s{", at + 1)) {
                    size_t open = text.find('(', at);
                    std::string variable = text.substr(open + 1, text.find(')', open) - open - 1);
                    never = never || neverValued.count(variable) != 0;
                    extension = extension || extensionOnly.count(variable) != 0;
                }
                ClearOutput();
                INT ok = PjlWriteCommandLine(pdev_, i->szText);
                std::string out = Output();
                if (never || extension) {
                    EXPECT_EQ(ok, never ? 0 : 1);
                    EXPECT_EQ(out, "");
                    ++unwritten;
                    continue;
                }
                ASSERT_NE(ok, 0);
                for (size_t p; (p = out.find(pjldec::kUel)) != std::string::npos;) {
                    out.erase(p, 9);
                }
                ASSERT_FALSE(out.empty());
                ASSERT_EQ(out.substr(out.size() - 2), "\r\n");
                for (size_t start = 0; start < out.size();) {
                    size_t stop = out.find("\r\n", start);
                    const std::string l = out.substr(start, stop - start);
                    pjldec::Line line;
                    EXPECT_EQ(pjldec::CheckLine(l, &line), "") << l;
                    start = stop + 2;
                }
                ++written;
            }
        }
    }
    pdev_->pChapterList = nullptr;
    pdev_->pPageSetKinds = nullptr;
    pdev_->ppPageSetNames = nullptr;
    EXPECT_EQ(unwritten, 6u);
    EXPECT_GT(written, 280u);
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

// A damage that renames a command section, a framing group or a framing item in the compiled file would drop
// the universal exit that starts or ends every job: a file that holds the command sections must hold both
// with their framing items, or it is refused naming it.
TEST_F(JobTest, ARenamedFramingSectionGroupOrItemFailsTheJob) {
    std::ifstream in(testkit::DriverDir() + "/WDRX7T_M.XPD", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name :
         {"PJL_StartCommand", "PJL_EndCommand", "NonUI1", "StartJob", "Trailer", "EndJob"}) {
        SCOPED_TRACE(name);
        std::string damaged = shipped;
        size_t at = damaged.find(std::string(name) + '\0');
        ASSERT_NE(at, std::string::npos);
        damaged[at] = 'X';
        std::ofstream(Folder() + "/WDRX7T_M.XPD", std::ios::binary) << damaged;
        pdev_->Device.dwState &= ~RDST_FAILED;
        pdev_->Device.dwSpoolError = 0;
        winplat::ClearDebugOutput();
        std::string job = ReferenceJob();
        EXPECT_TRUE(RdIsOutputFailed(pdev_)) << job.substr(0, 200);
        EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_INVALID_DATA));
        bool named = false;
        for (const std::u16string& said : winplat::DebugOutput()) {
            named = named || said.find(u"WDRX7T_M.XPD") != std::u16string::npos;
        }
        EXPECT_TRUE(named);
        PjlFreeCommandTables(pdev_);
    }
}

} // namespace
