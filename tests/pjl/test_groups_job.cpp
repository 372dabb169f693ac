// Jobs through the shipped command file with the job's settings on: collated copies carry their count on
// every decoded EndPage, and a job with many settings on equals its golden bytes and reads as a job.
#include <cstdlib>
#include <cstring>
#include <map>
#include <fstream>

#include <drvcrypt.h>
#include <pjlreader.h>
#include <uicrypt.h>
#include <uidata.h>
#include <winplat/hooks.hpp>

#include "pclxl/xlpage.h"
#include "pjl_fixture.h"
#include "render/description.h"

using namespace pjltest;

namespace {

// Sends whole print jobs through the driver's start, page and end calls and checks the decoded
// bytes, so that header settings and page copies are tested together. The fixture pins what would
// otherwise vary between runs, such as the clock and the user, then selects a device option and
// loads the command tables. A test sets the job's OEMDEV fields first, lets Job() write into the
// cleared output buffer, and gives the bytes to Read(), which yields header settings and PCL XL
// operations. The golden test also compares the raw bytes with a stored file.
const char kGolden[] = "/tests/pjl/fixtures/settings_job.prn";

class SettingsJobTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        SYSTEMTIME st = {2026, 3, 6, 14, 0, 26, 53, 0};
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        // The two halves are joined in 64 bits: shifting the 32-bit high word by 32 without the
        // cast would be undefined.
        winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        Machine().Set("user", "Tanaka");
        // Eight bytes are the four UTF-16 units of the text without a terminator, so the field
        // must already be zero behind them.
        memcpy(pdev_->Device.szDocName, u"Plan", 8);
        memcpy(pdev_->Xl.abPjl1326, "20260314092653-0042", 19);
        pdev_->Xl.wResoH = 600;
        pdev_->Xl.wResoV = 600;
        Dev().DevOption.nOptionCount = DEVOPTION_MAX_OPTIONS;
        Option("OpHDD", "EnaOpHDD");
        LoadTables();
    }
    void TearDown() override {
        // The fixed clock is not tied to the fixture object, so it is released here before another
        // test reads the time.
        winplat::SetFixedClock(std::nullopt);
        PjlTest::TearDown();
    }
    void Option(const char* item, const char* value) {
        // A fatal failure here leaves only this helper: the calling test runs on without the
        // option it asked for.
        ASSERT_TRUE(RdSelectDeviceOption(&Dev().DevOption, RdGetDeviceOptionTable(), item, value)) << value;
    }
    // Header, a PCL XL session of n pages, trailer.
    std::string Job(int pages) {
        // A test may call Job() twice; without the clearing, the second result would begin with
        // the first job.
        ClearOutput();
        PjlStartJob(pdev_);
        // The closing parenthesis announces binary PCL XL with the low byte first. The length
        // leaves out the literal's zero byte, which would otherwise be read as the first byte of
        // the session.
        static const char kHeader[] = ") HP-PCL XL;2;1\n";
        RdWriteOutput(pdev_, kHeader, sizeof(kHeader) - 1);
        // PCL XL nests its operators: pages need an open session and data source, and both are
        // closed in reverse order before the trailer.
        XlWriteBeginSession(pdev_);
        XlWriteOpenDataSource(pdev_);
        RDPAGESETUP setup = {};
        setup.nOrientation = 1;
        setup.nDuplex = 1;
        setup.cxPaper = 2100;
        setup.cyPaper = 2970;
        for (int i = 0; i < pages; ++i) {
            XlWriteBeginPage(pdev_, &setup);
            // The 1 is the count the page gets when the header has set no copy override; after a
            // collated header with three copies the page carries 3 instead.
            XlWriteEndPage(pdev_, 1);
        }
        XlWriteCloseDataSource(pdev_);
        XlWriteEndSession(pdev_);
        PjlEndJob(pdev_);
        return Output();
    }
    // Secure print with the password as the user interface stores it.
    void SecurePrint() {
        OEMDEV& o = Oem();
        o.nOutputMethod = 3;
        // The array holds far more than the typed text because the encrypted form replaces it in
        // the same 73 bytes, and the whole array is then copied to the job.
        CHAR stored[73] = "4711";
        UICRYPTSETTINGS ui;
        UiCrypt_GetSettings(&ui);
        BYTE fallback[20];
        ASSERT_TRUE(CryptKeysGetFallbackKey(fallback));
        o.nJobPasswordLen =
            static_cast<SHORT>(UiCrypt_EncryptAes(stored, sizeof(stored), fallback, ui.nKeyId, ui.nModelId));
        ASSERT_GT(o.nJobPasswordLen, 0);
        memcpy(o.byJobPassword, stored, sizeof(stored));
    }
    static pjldec::Job Read(const std::string& job) {
        return pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    }
    static std::vector<int64_t> PageCopies(const pjldec::Job& job) {
        std::vector<int64_t> copies;
        for (const xldec::Operation& op : job.pcl.ops) {
            if (op.name == "EndPage") {
                const xldec::Attribute* a = op.Find(0x31); // PageCopies
                // An EndPage without the attribute adds -1 instead of being skipped, so the list
                // keeps one entry per EndPage and a missing count fails the comparison.
                copies.push_back(a != nullptr ? a->value.Int() : -1);
            }
        }
        return copies;
    }
};

TEST_F(SettingsJobTest, CollatedCopiesCarryTheirCountOnEveryPage) {
    Oem().nCopies = 3;
    Oem().bCollate = 1;
    pjldec::Job job = Read(Job(3));
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.Setting("QTY"), "3");
    EXPECT_EQ(PageCopies(job), (std::vector<int64_t>{3, 3, 3}));
    // Neither hard disk nor memory card: the printer does not collate and the pages keep the writer's count.
    Option("OpHDD", "DisOpHDD");
    // Both have to go, since one of the two is enough for the printer to collate.
    Option("OpMemoryCard1", "DisOpMemoryCard1");
    job = Read(Job(2));
    ASSERT_TRUE(job.ok) << job.error;
    // nCopies is still 3 and bCollate still 1, but the header asks for one copy and the override
    // is 0, so both pages show the 1 passed by Job().
    EXPECT_EQ(job.Setting("QTY"), "1");
    EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    EXPECT_EQ(PageCopies(job), (std::vector<int64_t>{1, 1}));
}

// The printer keeps the last value of a variable set twice: over a grid of colour, sides and secure-print
// settings, every header of the shipped command file is well formed and sets each variable once.
TEST_F(SettingsJobTest, EveryHeaderSetsEachVariableOnce) {
    size_t headers = 0;
    for (BYTE secure : {0, 1}) {
        Oem().nOutputMethod = 0;
        if (secure != 0) {
            SecurePrint();
        }
        for (SHORT duplex : {1, 2}) {
            for (BYTE mode = 0; mode <= 4; ++mode) {
                for (BYTE match = 0; match <= 9; ++match) {
                    for (BYTE graphics : {0, 1}) {
                        OEMDEV& o = Oem();
                        o.nDuplex = duplex;
                        o.nColorMode = mode;
                        o.nColorMatch = match;
                        o.nColorGraphics = graphics;
                        SCOPED_TRACE(testing::Message() << "secure " << int{secure} << " duplex " << duplex
                                                        << " colour mode " << int{mode} << " matching "
                                                        << int{match} << " graphics " << int{graphics});
                        ClearOutput();
                        PjlStartJob(pdev_);
                        std::string header = Output();
                        // What precedes the first @PJL is not part of the lines checked. If there
                        // is no @PJL at all, find gives npos, the whole header is erased and the
                        // RENDERMODE check below fails, so an empty header cannot pass unnoticed.
                        header.erase(0, header.find("@PJL"));
                        std::map<std::string, int> sets;
                        for (size_t start = 0; start < header.size();) {
                            size_t end = header.find("\r\n", start);
                            ASSERT_NE(end, std::string::npos);
                            pjldec::Line line;
                            std::string text = header.substr(start, end - start);
                            EXPECT_EQ(pjldec::CheckLine(text, &line), "") << text;
                            if (line.command == "SET") {
                                EXPECT_EQ(++sets[line.variable], 1) << line.variable << " set twice";
                            }
                            start = end + 2;
                        }
                        EXPECT_EQ(sets.count("RENDERMODE"), 1u);
                        ++headers;
                    }
                }
            }
        }
    }
    // Two secure settings, two duplex values, five colour modes, ten matchings and two graphics
    // kinds make 2 x 2 x 5 x 10 x 2 = 400 headers.
    EXPECT_EQ(headers, 400u);
}

// The colour groups of a job read back: one colour mode, the graphics matching and the graphics kind each
// with a variable of its own.
TEST_F(SettingsJobTest, ColourModeAndGraphicsGoUnderTheirOwnVariables) {
    struct Case {
        BYTE mode, match, graphics;
        const char *render, *graphicsMatch, *graphicsMode;
    } cases[] = {
        {0, 8, 0, "COLOR", "VIVID", "TEXT"},        // Custom: the job's own per-object fields
        {3, 8, 1, "FORCEDCOLOR", "VIVID", "IMAGE"}, // forced full colour
        {2, 8, 0, "TWOCOLOR", "VIVID", "TEXT"},     {1, 8, 1, "GRAYSCALE", "VIVID", "IMAGE"},
        {4, 8, 0, "COLOR", "VIVID", "TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour mode " << int{c.mode});
        Oem().nColorMode = c.mode;
        Oem().nColorMatch = c.match;
        Oem().nColorGraphics = c.graphics;
        // With matching 8, a colour change of 0 gives VIVID; the golden test gets PHOTOGRAPHIC for
        // images, whose change is 1 there.
        Oem().ColorGraphics.nColorChg = 0;
        pjldec::Job job = Read(Job(1));
        ASSERT_TRUE(job.ok) << job.error;
        EXPECT_EQ(job.Setting("RENDERMODE"), c.render);
        EXPECT_EQ(job.Setting("ORVGRAPHICSMATCH"), c.graphicsMatch);
        EXPECT_EQ(job.Setting("ORVGRAPHICSMODE"), c.graphicsMode);
    }
}

TEST_F(SettingsJobTest, AJobWithManySettingsEqualsItsGoldenBytes) {
    OEMDEV& o = Oem();
    o.nCopies = 2;
    o.bCollate = 1;
    o.nColorMode = 2;
    o.nSelectTwoColors = 2;
    o.nColorMatch = 8;
    o.ColorImage.nColorChg = 1;
    o.bTonerSave = 1;
    SecurePrint();
    o.bCompositeMethod = 1;
    o.nCPE_CP_Contrast = -1;
    o.nOrientation = 2;
    o.nDuplex = 2;
    o.bStaple = 1;
    o.nStapleMode = 1;
    o.bPunch = 1;
    o.nPunchNum = 2;
    o.bFolding = 1;
    o.nFoldingMode = 4;
    o.DateTimePageNo.bDateTime = 1;
    o.DateTimePageNo.nDT_Position = 9;
    o.bHeadFooter = 1;
    o.bHFE_PrintHeader = 1;
    o.bCopyProtect = 1;
    o.bStamp = 1;
    o.bTimeDate = 1;
    o.nTimeFormat = 1;
    o.nUserAuthMode = 1;
    memcpy(o.szAuthUserName, u"kato", 8);
    Option("DevUserAuthentication", "DevUserAuthentic_Engin");
    std::string job = Job(2);
    std::string path = testkit::SourceDir() + kGolden;
    if (std::getenv("PJL_UPDATE_GOLDEN") != nullptr) {
        // The temporary stream closes at the end of this statement, so the new file is complete
        // when it is read back below. In such a run the byte comparison matches by construction,
        // and the setting checks are what remain.
        std::ofstream(path, std::ios::binary) << job;
    }
    std::ifstream in(path, std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pjldec::Job read = Read(job);
    EXPECT_EQ(job, golden) << "regenerate with PJL_UPDATE_GOLDEN=1 after checking the listing:\n"
                           << read.Listing();
    ASSERT_TRUE(read.ok) << read.Listing();
    EXPECT_EQ(read.Setting("QTY"), "2");
    EXPECT_EQ(PageCopies(read), (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(read.Setting("ORVAUTHUSER"), "kato");
    EXPECT_EQ(read.Setting("ORVSTAPLE"), "OFF"); // staple mode 1 is no keyword of the printer
    EXPECT_EQ(read.Setting("ORVPUNCH"), "3");
    EXPECT_EQ(read.Setting("ORVCPCONTRAST"), "CONTRASTM1");
    EXPECT_EQ(read.Setting("ORVCPPATTERN"), "FIXED,DATE,TIME,OFF,OFF,OFF,OFF,OFF");
    // The colour, output and layout settings as their groups' rules give them.
    const std::pair<const char*, const char*> typed[] = {
        {"RENDERMODE", "TWOCOLOR"},        // nColorMode 2
        {"ORVCOLORSETTING", "CUSTOM"},     // nColorMatch 8
        {"ORVIMAGEMATCH", "PHOTOGRAPHIC"}, // Custom, images' colour change on
        {"ORVTEXTMATCH", "VIVID"},         // Custom, text's off
        {"ORVGRAPHICSMATCH", "VIVID"},     // Custom, graphics' off
        {"ORVGRAPHICSMODE", "TEXT"},       // nColorGraphics 0
        {"ECONOMODE", "ON"},               // toner save
        {"HOLD", "ON"},                    // secure print
        {"HOLDTYPE", "PRIVATE"},
        {"ORIENTATION", "LANDSCAPE"},
        {"DUPLEX", "ON"},
        {"ORVBANNER", "OFF"}, // no separator
    };
    for (const auto& [variable, value] : typed) {
        EXPECT_EQ(read.Setting(variable), value) << variable;
    }
    // Repeats the once-only check of the grid test with stapling, punching, folding and
    // authentication set, which the grid does not vary.
    std::map<std::string, int> sets;
    for (const pjldec::Line& line : read.header) {
        if (line.command == "SET") {
            EXPECT_EQ(++sets[line.variable], 1) << line.variable << " set twice";
        }
    }
}

} // namespace
