// The job header and trailer through the shipped command file: a reference job with a fixed clock and
// identity equals its checked-in bytes and passes the job reader; the rules of the identity groups; the walk
// in file order; the per-user backup of the device options.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include <pjlreader.h>
#include <winplat/hooks.hpp>
#include <testkit/printer_fixture.hpp>

#include "pclxl/xlpage.h"
#include "pjl_fixture.h"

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
    item UserName "\"U\\n\""
    item StartJob "\"S\\n\""
  group nonui1
    item StartJob "\"lower\\n\""
  group JobName
    item JobNameAuto "\"auto\\n\""
    item JobNameCustom "\"custom\\n\""
  group Embeded_3
    item X "\"e3\\n\""
  group Embeded_10
    item X "\"e10\\n\""
  group Embeded
    item X "\"e\\n\""
  group EmbededPJL_0
    item X "\"e0\\n\""
  group OvDriver
    item OvDriver "\"ov\\n\""
  group HostName
    item HostName "\"H\\n\""
  group AccessNumber
    item AccessNumber "\"A\\n\""
  group JobName
    item JobNameAuto "\"auto2\\n\""
  group NonUI2
    item EnterLang "\"L\\n\""
    item DrvLanguageUSA "\"usa\\n\""
    item DrvLanguageEnglishUSA "\"enus\\n\""
    item DrvVersion "\"V\\n\""
    item OsType64bit "\"O\\n\""
section PJL_EndCommand duplicates=allow
  group Trailer
    item Other "\"x\\n\""
    item EndJob "\"T1\\n\""
  group trailer
    item EndJob "\"t\\n\""
  group Trailer
    item EndJob "\"T2\\n\""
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
        EXPECT_EQ(Header(), c.lines) << c.country;
        EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    }
    ClearOutput();
    PjlEndJob(pdev_);
    EXPECT_EQ(Output(), "T1\nT2\n");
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

} // namespace
