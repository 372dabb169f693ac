// The document events of the UI core through a printer DC: the escapes each event sends to the rendering
// core, the variants of the Windows version and the printer, the watermark bracket at the end of a page, the
// credentials kept for one job and the blank-page check.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "printjob_fixture.hpp"

namespace {

using namespace printjob;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class DocEventTest : public PrintJobTest {};

TEST_F(DocEventTest, PlainJobSendsTheGoldenSequence) {
    EXPECT_EQ(RunJob(), 1);
    const std::vector<std::string> golden = {
        // STARTDOC: form file check, create-form test, job id, date, authentication settings, authentication
        // (private settings and device options), the credentials kept for the first page
        "0x10001 0/36464", "0x10001 0/36464", "0x30007 27/0", "0x30011 9/0", "0x10001 0/36464",
        "0x2000F 904/0", "0x10001 0/36464", "0x40004 7664/0", "0x40020 1504/0", "0x10001 0/36464",
        "DrvStartDoc",
        // STARTDOCPOST: both stop queries, the kept credentials bound to the job, the create-form test
        "0x40003 0/4", "0x40031 0/4", "0x10001 0/36464", "0x10001 0/36464",
        // the first STARTPAGE: the credentials and the job id restored, job messages, form file
        "0x10001 0/36464", "0x10001 0/36464", "0x20015 903/0", "0x40005 4472/0", "0x30007 27/0",
        "0x10001 0/36464", "0x10001 0/36464", "DrvStartPage",
        // ENDPAGE without a watermark, ENDDOC without the blank-page check, ENDDOCPOST
        "0x10001 0/36464", "DrvSendPage", "0x10001 0/36464", "DrvEndDoc", "0x3001B 0/0"};
    EXPECT_THAT(Escapes(), ElementsAreArray(golden));
}

TEST_F(DocEventTest, LaterPagesRestoreNothingAndAbortSendsNothing) {
    RunJob(3);
    EXPECT_EQ(Count("0x20015 903/0"), 1u); // the first page only
    EXPECT_EQ(Count("0x3001B 0/0"), 1u);
    log_->Clear();
    WriteImage();
    HDC hdc = CreateDc();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    StartDocW(hdc, &di);
    size_t before = EscapesOnly().size();
    AbortDoc(hdc);
    DeleteDC(hdc);
    EXPECT_EQ(EscapesOnly().size(), before); // ABORTDOC and DELETEDC send nothing
}

TEST_F(DocEventTest, OldWindowsClearsNothingForAPrinterOfThisMachine) {
    for (const char* winver : {"5.1.2600", "10.0.19045"}) {
        SCOPED_TRACE(winver);
        SetIdentity("winver", winver);
        RunJob(2);
        EXPECT_EQ(Count("0x30014 0/0"), 0u);
    }
}

// A connection to another server's printer: it has no key of its own among this machine's printers.
class RemoteDocEventTest : public DocEventTest {
protected:
    void SetUp() override {
        setup_.server = u"PRINTSRV";
        DocEventTest::SetUp();
    }
};

TEST_F(RemoteDocEventTest, OldWindowsClearsDeviceAuthAtStartDocAndEveryPage) {
    SetIdentity("winver", "5.1.2600");
    RunJob(2);
    EXPECT_EQ(Count("0x30014 0/0"), 3u);
    SetIdentity("winver", "10.0.19045");
    RunJob(2);
    EXPECT_EQ(Count("0x30014 0/0"), 0u);
}

// A watermark of the Arial face on the job.
void SetWatermark(Bytes& image, BYTE bFirstPageOnly) {
    OEMDEV* o = Oem(image);
    o->bWmk = 1;
    o->nResoH = 300;
    o->nResoV = 300;
    WMINFO wm{};
    memcpy(wm.szWmkStr, u"DRAFT", sizeof(u"DRAFT"));
    memcpy(wm.szFontName, u"Arial", sizeof(u"Arial"));
    wm.nStyle = 1;
    wm.wSize = 72;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = 45;
    wm.wFrame = 2;
    wm.bFstPg = bFirstPageOnly;
    memcpy(&o->WmkInfo, &wm, sizeof(wm));
}

TEST_F(DocEventTest, EndPageBracketsTheWatermarkOnTheFirstPageByItsKind) {
    struct Case {
        const char* name;
        BYTE bNup;
        BYTE nNup;
        WORD wLogical;  // 28,104
        DWORD dwOutput; // 28,372
        bool drawn;
    };
    for (Case c : {Case{"1-up first", 0, 0, 5, 0, true}, Case{"1-up later", 0, 0, 1, 1, false},
                   Case{"2-up first", 1, 1, 1, 3, true}, Case{"2-up later", 1, 1, 2, 0, false}}) {
        SCOPED_TRACE(c.name);
        image_ = Bytes(kContextSize);
        Put<DWORD>(image_, 14944, 1);
        SetWatermark(image_, 1);
        Oem(image_)->bNup = c.bNup;
        Oem(image_)->nNup = c.nNup;
        Put<WORD>(image_, 28104, c.wLogical);
        Put<DWORD>(image_, 28372, c.dwOutput);
        Put<LONG>(image_, 15052, 2480);
        Put<LONG>(image_, 15056, 3508);
        log_->Clear();
        RunJob();
        std::vector<std::string> e = Escapes();
        auto page = std::find(e.begin(), e.end(), "DrvStartPage");
        auto send = std::find(page, e.end(), "DrvSendPage");
        std::vector<std::string> endPage(page + 1, send);
        if (c.drawn) {
            EXPECT_THAT(endPage, ElementsAreArray({"0x10001 0/36464", "0x20001 4/0", "0x60003 0/0",
                                                   "0x60004 0/0", "0x20001 4/0"}));
            EXPECT_THAT(Inputs(0x20001), ElementsAreArray({"01000000", "00000000"}));
            // The drawing lies between the bracket's escapes.
            std::vector<std::string> lines = log_->Lines();
            auto begin = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("code=393219,") != std::string::npos;
            });
            auto end = std::find_if(begin, lines.end(), [](const std::string& l) {
                return l.find("code=393220,") != std::string::npos;
            });
            ASSERT_NE(end, lines.end());
            std::string between;
            for (auto it = begin; it != end; ++it) {
                between += it->substr(0, 60) + "\n";
            }
            EXPECT_GT(
                std::count_if(begin, end, [](const std::string& l) { return l.rfind("DrvTextOut", 0) == 0; }),
                0)
                << between;
        } else {
            EXPECT_THAT(endPage, ElementsAreArray({"0x10001 0/36464"}));
        }
    }
}

TEST_F(DocEventTest, KeptCredentialsServeOnlyTheirJobAndOnlyOnce) {
    // The context names another spooler job than the one the spooler makes: nothing is restored.
    Put<DWORD>(image_, 14944, 7);
    RunJob();
    EXPECT_EQ(Count("0x20015 903/0"), 0u);
    // Its own job: restored at its first page, then gone from the user's key.
    Put<DWORD>(image_, 14944, 2);
    log_->Clear();
    RunJob();
    EXPECT_EQ(Count("0x20015 903/0"), 1u);
    HKEY h = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER,
                            u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\PrintJobs\\Job2", 0,
                            KEY_READ, &h),
              ERROR_SUCCESS);
}

TEST_F(DocEventTest, BlankPagesAreListedByTheirNumbersAndNoCancelsTheOutput) {
    Oem(image_)->bChkBlankRatio = 1;
    Oem(image_)->nChkBlankRatio = 90;
    const float coverage[] = {0.05f, 0.5f, 0.09f};
    Put<DWORD>(image_, 28352, 3);
    for (DWORD i = 0; i < 3; ++i) {
        Bytes rec(kPageRecordSize);
        Put<DWORD>(rec, 4, i + 1);
        Put<float>(rec, 540, coverage[i]);
        image_.insert(image_.end(), rec.begin(), rec.end());
    }
    RunJob();
    EXPECT_THAT(log_->Calls("Popup_ChkBlankRatioDlg"),
                ElementsAreArray({"Popup_ChkBlankRatioDlg(pages=1,3, ratio=90) -> 6"}));
    EXPECT_EQ(Count("0x60002 0/0"), 0u);
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_BLANK", u"7");
    log_->Clear();
    RunJob();
    EXPECT_EQ(Count("0x60002 0/0"), 1u);
    // A negative record count asks for nothing.
    Put<DWORD>(image_, 28352, 0xFFFF);
    log_->Clear();
    RunJob();
    EXPECT_EQ(Count("0x60001 2/544"), 0u);
    EXPECT_TRUE(log_->Calls("Popup_ChkBlankRatioDlg").empty());
}

} // namespace
