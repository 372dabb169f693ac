// Jobs through the shipped command file with the job's settings on: collated copies carry their count on
// every decoded EndPage, and a job with many settings on equals its golden bytes and reads as a job.
#include <cstdlib>
#include <cstring>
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

const char kGolden[] = "/tests/pjl/fixtures/settings_job.prn";

class SettingsJobTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        SYSTEMTIME st = {2026, 3, 6, 14, 0, 26, 53, 0};
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        winplat::SetFixedClock((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        Machine().Set("user", "Tanaka");
        memcpy(pdev_->Device.szDocName, u"Plan", 8);
        memcpy(pdev_->Xl.abPjl1326, "20260314092653-0042", 19);
        pdev_->Xl.wResoH = 600;
        pdev_->Xl.wResoV = 600;
        Dev().DevOption.nOptionCount = DEVOPTION_MAX_OPTIONS;
        Option("OpHDD", "EnaOpHDD");
        LoadTables();
    }
    void TearDown() override {
        winplat::SetFixedClock(std::nullopt);
        PjlTest::TearDown();
    }
    void Option(const char* item, const char* value) {
        ASSERT_TRUE(RdSelectDeviceOption(&Dev().DevOption, RdGetDeviceOptionTable(), item, value)) << value;
    }
    // Header, a PCL XL session of n pages, trailer.
    std::string Job(int pages) {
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
        for (int i = 0; i < pages; ++i) {
            XlWriteBeginPage(pdev_, &setup);
            XlWriteEndPage(pdev_, 1);
        }
        XlWriteCloseDataSource(pdev_);
        XlWriteEndSession(pdev_);
        PjlEndJob(pdev_);
        return Output();
    }
    static pjldec::Job Read(const std::string& job) {
        return pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    }
    static std::vector<int64_t> PageCopies(const pjldec::Job& job) {
        std::vector<int64_t> copies;
        for (const xldec::Operation& op : job.pcl.ops) {
            if (op.name == "EndPage") {
                const xldec::Attribute* a = op.Find(0x31); // PageCopies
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
    Option("OpMemoryCard1", "DisOpMemoryCard1");
    job = Read(Job(2));
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.Setting("QTY"), "1");
    EXPECT_EQ(pdev_->Xl.wCopyOverride, 0);
    EXPECT_EQ(PageCopies(job), (std::vector<int64_t>{1, 1}));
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
    o.nOutputMethod = 3;
    // The secure-print password as the user interface stores it.
    CHAR stored[73] = "4711";
    UICRYPTSETTINGS ui;
    UiCrypt_GetSettings(&ui);
    BYTE fallback[20];
    ASSERT_TRUE(CryptKeysGetFallbackKey(fallback));
    o.nJobPasswordLen =
        static_cast<SHORT>(UiCrypt_EncryptAes(stored, sizeof(stored), fallback, ui.nKeyId, ui.nModelId));
    ASSERT_GT(o.nJobPasswordLen, 0);
    memcpy(o.byJobPassword, stored, sizeof(stored));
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
}

} // namespace
