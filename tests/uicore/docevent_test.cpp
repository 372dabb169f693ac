// The document events of the UI core through a printer DC: the escapes each event sends to the rendering
// core, the variants of the Windows version and the printer, the watermark bracket at the end of a page, the
// credentials kept for one job and the blank-page check.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include <testkit/gdi.hpp>
#include <testkit/ui.hpp>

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

TEST_F(DocEventTest, TwoAndSixUpAndBookletsTurnThePageForTheWatermark) {
    struct Case {
        const char* name;
        BYTE bNup;
        BYTE nNup;
        BYTE nDuplex;
        bool turned;
    };
    for (Case c :
         {Case{"1-up", 0, 0, 0, false}, Case{"2-up", 1, 1, 0, true}, Case{"4-up", 1, 2, 0, false},
          Case{"6-up", 1, 3, 0, true}, Case{"poster", 1, 8, 0, false}, Case{"booklet", 0, 0, 3, true}}) {
        SCOPED_TRACE(c.name);
        image_ = Bytes(kContextSize);
        Put<DWORD>(image_, 14944, 1);
        SetWatermark(image_, 0);
        // A rectangle at the lower right corner, upright: its centre is the page's width and height.
        Oem(image_)->WmkInfo.nAngle = 0;
        Oem(image_)->WmkInfo.wFrame = 3;
        Oem(image_)->WmkInfo.ptWmkPos = {100, -100};
        Oem(image_)->bNup = c.bNup;
        Oem(image_)->nNup = c.nNup;
        Oem(image_)->nDuplex = c.nDuplex;
        Put<LONG>(image_, 15052, 2480);
        Put<LONG>(image_, 15056, 3508);
        testkit::GdiRecording rec;
        RunJob();
        std::vector<std::string> frames;
        for (const std::string& call : rec.Calls()) {
            if (call.rfind("Polyline(5,", 0) == 0) {
                frames.push_back(call);
            }
        }
        ASSERT_EQ(frames.size(), 1u);
        long p[10] = {};
        ASSERT_EQ(std::sscanf(frames[0].c_str(), "Polyline(5,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld)", &p[0],
                              &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8], &p[9]),
                  10);
        // The first and third corners lie symmetric about the centre.
        EXPECT_EQ((p[0] + p[4]) / 2, c.turned ? 3508 : 2480);
        EXPECT_EQ((p[1] + p[5]) / 2, c.turned ? 2480 : 3508);
    }
}

TEST_F(DocEventTest, OnWindowsNt4TheListedWatermarkIsSentAtResetAndTheFirstPage) {
    // The printer's watermark list holds one watermark whose text differs from the job's.
    Machine().Set("admin", "1");
    HANDLE h = nullptr;
    std::u16string queue = testkit::QueueNameOf(setup_);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(queue.data(), &h, &all));
    WMINFO listed{};
    memcpy(listed.szKey, "WM-DRAFT", 9);
    memcpy(listed.szWmkTitle, u"Draft", sizeof(u"Draft"));
    memcpy(listed.szWmkStr, u"DRAFT COPY", sizeof(u"DRAFT COPY"));
    DWORD count = 1;
    std::u16string cnt = u"WMInfoCnt", first = u"WaterMark1";
    ASSERT_EQ(SetPrinterDataW(h, cnt.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4), ERROR_SUCCESS);
    ASSERT_EQ(SetPrinterDataW(h, first.data(), REG_BINARY, reinterpret_cast<BYTE*>(&listed), sizeof(listed)),
              ERROR_SUCCESS);
    ClosePrinter(h);
    SetWatermark(image_, 0);
    for (const char* winver : {"4.0.1381", "10.0.19045"}) {
        SCOPED_TRACE(winver);
        SetIdentity("winver", winver);
        WriteImage();
        HDC hdc = CreateDc();
        ASSERT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(hdc, &di), 0);
        ResetDCW(hdc, nullptr);
        size_t atReset = EscapesOnly().size();
        StartPage(hdc);
        EndPage(hdc);
        EndDoc(hdc);
        DeleteDC(hdc);
        std::vector<std::string> e = EscapesOnly();
        size_t before = static_cast<size_t>(std::count(e.begin(), e.begin() + atReset, "0x30018 451/0"));
        size_t after = static_cast<size_t>(std::count(e.begin() + atReset, e.end(), "0x30018 451/0"));
        bool nt4 = winver[0] == '4';
        EXPECT_EQ(before, nt4 ? 1u : 0u);
        EXPECT_EQ(after, nt4 ? 1u : 0u);
        if (nt4) {
            // The list position, then the listed watermark's record.
            EXPECT_THAT(Inputs(0x30018), ElementsAreArray({"0000574d2d4452414654000000000000",
                                                           "0000574d2d4452414654000000000000"}));
        }
    }
}

TEST_F(DocEventTest, TwoDcsOfOneProcessKeepTheirOwnIdentifiers) {
    SetIdentity("adapters", "00-11-22-33-44-55");
    WriteImage();
    HDC a = CreateDc();
    HDC b = CreateDc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    FixClock(5);
    ASSERT_EQ(StartDocW(a, &di), 1);
    FixClock(6);
    ASSERT_EQ(StartDocW(b, &di), 2);
    auto idOf = [](HDC hdc) {
        Bytes ctx(kContextSize);
        EXPECT_GT(ExtEscape(hdc, 0x10001, 0, nullptr, static_cast<int>(ctx.size()),
                            reinterpret_cast<LPSTR>(ctx.data())),
                  0);
        return std::string(reinterpret_cast<const char*>(ctx.data() + 28478));
    };
    EXPECT_EQ(idOf(a), "0011223344550305070809000A");
    EXPECT_EQ(idOf(b), "0011223344550306070809000A");
    // Each job's first page sends the identifier kept with that job, not the one made last in the process.
    log_->Clear();
    StartPage(a); // the context names spooler job 1
    Put<DWORD>(image_, 14944, 2);
    WriteImage();
    StartPage(b);
    EXPECT_THAT(Inputs(0x30007),
                ElementsAreArray({"30303131323233333434353530333035", "30303131323233333434353530333036"}));
    EXPECT_EQ(idOf(a), "0011223344550305070809000A");
    for (HDC hdc : {a, b}) {
        EndPage(hdc);
        EndDoc(hdc);
        DeleteDC(hdc);
    }
}

// A driver folder of copies with the logging notification library beside the UI core.
class NotifyDocEventTest : public DocEventTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        folder_ = testkit::BinaryDir() + "/tests/uicore/notify-driver";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& e : fs::directory_iterator(WDRX7T_UIPRINT_DIR)) {
            fs::copy_file(e.path(), folder_ / e.path().filename());
        }
        fs::copy_file(WDRX7T_NOTIFY_MODULE, folder_ / "WDRX7T_N.DLL");
        setup_.driverDir = folder_.string();
        DocEventTest::SetUp();
    }
    std::filesystem::path folder_;
};

TEST_F(NotifyDocEventTest, TheLibraryIsToldTheJobAndThePrinterAndTheJobPrintsWithoutIt) {
    SetIdentity("adapters", "00-11-22-33-44-55");
    FixClock(5);
    EXPECT_EQ(RunJob(), 1);
    EXPECT_THAT(log_->Calls("BdcSetNotifyPrint"),
                ElementsAreArray({"BdcSetNotifyPrint(job=0011223344550305070809000A, printer=" +
                                  testkit::U8(testkit::QueueNameOf(setup_)) + ")"}));
    // Without the library the job prints as usual.
    std::filesystem::remove(folder_ / "WDRX7T_N.DLL");
    log_->Clear();
    EXPECT_EQ(RunJob(), 2);
    EXPECT_TRUE(log_->Calls("BdcSetNotifyPrint").empty());
    EXPECT_EQ(Count("DrvEndDoc"), 1u);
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

// A printer that keeps its printed jobs: a job stays in the spooler, as it does while another process plays
// it back, so its kept credentials are not taken for a record nobody will read.
class KeptJobsDocEventTest : public DocEventTest {
protected:
    void SetUp() override {
        setup_.attributes |= PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
        DocEventTest::SetUp();
    }
};

TEST_F(KeptJobsDocEventTest, KeptCredentialsPassToTheSameJobInAnotherProcessOnly) {
    // Runs a job in a forked process; its result is the job's spooler identifier and whether its first page
    // restored credentials (the identifier times 10, plus 1 when restored).
    auto inChild = [this]() {
        log_->Clear();
        pid_t pid = fork();
        if (pid == 0) {
            int id = RunJob();
            _exit(id * 10 + (Count("0x20015 903/0") > 0 ? 1 : 0));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The application's process: STARTDOC keeps alice's credentials for spooler job 1; its first page
    // names another job.
    memcpy(Oem(image_)->szAuthUserName, u"alice", sizeof(u"alice"));
    Put<DWORD>(image_, 14944, 7);
    EXPECT_EQ(inChild(), 10);
    // The process that plays job 1 back gets them at its first page (its own job 2 keeps carol's).
    memcpy(Oem(image_)->szAuthUserName, u"carol", sizeof(u"carol"));
    Put<DWORD>(image_, 14944, 1);
    log_->Clear();
    EXPECT_EQ(RunJob(), 2);
    // The mode, then the user name.
    EXPECT_THAT(Inputs(0x20015), ElementsAreArray({"0061006c006900630065000000000000"}));
    // Used once: job 1 in a third process finds nothing; job 2's are still there for it alone.
    EXPECT_EQ(inChild(), 30);
    Put<DWORD>(image_, 14944, 2);
    log_->Clear();
    EXPECT_EQ(RunJob(), 4);
    EXPECT_THAT(Inputs(0x20015), ElementsAreArray({"006300610072006f006c000000000000"}));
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
