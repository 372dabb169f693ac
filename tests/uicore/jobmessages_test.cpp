// Job messages through a printer DC: the prompt of a 32-bit application's job whose settings cannot be kept,
// its answers, and the jobs that are never asked.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <testkit/ui.hpp>

#include "printjob_fixture.hpp"

namespace {

using namespace printjob;
using ::testing::HasSubstr;

// Runs print jobs whose settings carry the stamps of a 32-bit application on Windows XP and a
// watermark, then checks the prompt and the escapes that follow each answer. SetUp puts those
// stamps into the shared settings image and gives the process a matching image name, so that a
// test can alter one of them and see the prompt vanish. Message box answers must be queued before
// the job starts. StartDocEscapes and In narrow the log to what was sent before DrvStartDoc.
class JobMessagesTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        // The process's image name and the stamp in the settings are separate inputs; they agree
        // here, and the last test changes them one at a time.
        SetIdentity("image", "SPLWOW64.EXE");
        OEMDEV* o = Oem(image_);
        o->byPrinterConnection = 1;
        o->dwOsMajorVersion = 5;
        o->dwOsMinorVersion = 1;
        o->dwOsPlatformId = 2;
        memcpy(o->szProcessName, u"SPLWOW64.EXE", sizeof(u"SPLWOW64.EXE"));
        // The watermark is the one setting left to be dropped, which is why the prompt lists a
        // single name.
        o->bWmk = 1;
        DevOpt(image_)->nEmfSpool = 1;
        DevOpt(image_)->nDisplayConstMsg = 1;
        // Excel job control off, so that only the settings of the job's stamps are marked.
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                                  u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        DWORD off = 0;
        RegSetValueExW(h, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
        RegCloseKey(h);
    }
    // The escapes before the rendering library's DrvStartDoc.
    std::vector<std::string> StartDocEscapes() const {
        std::vector<std::string> e = Escapes();
        return std::vector<std::string>(e.begin(), std::find(e.begin(), e.end(), "DrvStartDoc"));
    }
    static size_t In(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<size_t>(std::count(v.begin(), v.end(), s));
    }
};

TEST_F(JobMessagesTest, ThePromptListsTheDroppedSettingsAndDefaultsToNo) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDNO});
    RunJob();
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2));
    EXPECT_EQ(boxes[0].caption, u"Q8450N PCL XL");
    EXPECT_EQ(boxes[0].text, u"These settings cannot be used for this job and are left out: \nWatermark\n\n"
                             u"Print the job without them?\n");
    std::vector<std::string> start = StartDocEscapes();
    // No sends 0x40032 before DrvStartDoc, and the 9204 bytes of marks are never handed over
    // there.
    EXPECT_EQ(In(start, "0x40032 0/0"), 1u);
    EXPECT_EQ(In(start, "0x3001A 9204/0"), 0u);
}

TEST_F(JobMessagesTest, YesHandsTheMarksToTheRenderingCore) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDYES});
    RunJob();
    std::vector<std::string> start = StartDocEscapes();
    auto set = std::find(start.begin(), start.end(), "0x3001A 9204/0");
    ASSERT_NE(set, start.end());
    // The three escapes must follow one another directly, with nothing sent in between.
    EXPECT_EQ(*(set + 1), "0x3001C 0/0");
    EXPECT_EQ(*(set + 2), "0x3001B 0/0");
    EXPECT_EQ(In(start, "0x40032 0/0"), 0u);
    // The first page sends the marks again, silently, and ENDDOCPOST frees them.
    EXPECT_EQ(Count("0x3001A 9204/0"), 2u);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

TEST_F(JobMessagesTest, AResetDcMarksTheNewSettingsAgainWithoutAsking) {
    testkit::Ui ui;
    // One answer is queued for the whole test, as only STARTDOC may ask; the resets below must
    // stay silent.
    ui.AnswerMessageBoxes({IDYES});
    WriteImage();
    HDC hdc = CreateDc();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"job", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &di), 0);
    // The new DEVMODE: the printer's, stamped as a 32-bit application's on Windows XP, with a watermark.
    HANDLE h = nullptr;
    std::u16string queue = testkit::QueueNameOf(setup_);
    ASSERT_TRUE(OpenPrinterW(queue.data(), &h, nullptr));
    // The first call only asks for the size, the second fills a buffer of that size.
    LONG cb = DocumentPropertiesW(nullptr, h, queue.data(), nullptr, nullptr, 0);
    ASSERT_GT(cb, 0);
    Bytes dm(static_cast<size_t>(cb));
    ASSERT_EQ(DocumentPropertiesW(nullptr, h, queue.data(), reinterpret_cast<PDEVMODEW>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    ClosePrinter(h);
    // The stand-in procedure library makes no factory settings: the record's size and names a real one
    // carries.
    OEMDEV* o = reinterpret_cast<OEMDEV*>(dm.data() + 224);
    o->dwPrivSize = sizeof(OEMDEV);
    memcpy(o->szModelName, OEMDEV_MODEL_NAME, sizeof(OEMDEV_MODEL_NAME));
    memcpy(o->szPdlName, OEMDEV_PDL_NAME, sizeof(OEMDEV_PDL_NAME));
    struct Case {
        const char* name;
        const char16_t* process;
        bool sent;
    };
    for (Case c : {Case{"32-bit application", u"SPLWOW64.EXE", true},
                   Case{"another process", u"WINWORD.EXE", false}}) {
        SCOPED_TRACE(c.name);
        o->byPrinterConnection = 1;
        o->dwOsMajorVersion = 5;
        o->dwOsMinorVersion = 1;
        o->dwOsPlatformId = 2;
        // Clearing comes first because the second name is shorter: WINWORD.EXE copied over
        // SPLWOW64.EXE would otherwise read WINWORD.EXEE. It also supplies the terminator that the
        // copy leaves out.
        memset(o->szProcessName, 0, sizeof(o->szProcessName));
        memcpy(o->szProcessName, c.process, std::char_traits<char16_t>::length(c.process) * 2);
        o->bWmk = 1;
        // The checksum is set last, once every field of the record has its final value for this
        // case.
        SetOemDevChecksum(o);
        // Emptied just before the reset, so the lists compared below hold that reset's escapes
        // alone.
        log_->Clear();
        ResetDCW(hdc, reinterpret_cast<PDEVMODEW>(dm.data()));
        if (c.sent) {
            // The context is read first, and 0x3001B comes ahead of the marks here, where STARTDOC
            // sends it after them.
            EXPECT_THAT(EscapesOnly(), ::testing::ElementsAre("0x10001 0/36464", "0x3001B 0/0",
                                                              "0x3001A 9204/0", "0x3001C 0/0"));
        } else {
            // For another process not even the context is read.
            EXPECT_TRUE(EscapesOnly().empty());
        }
    }
    EXPECT_EQ(ui.MessageBoxes().size(), 1u); // the prompt of STARTDOC only
    EndDoc(hdc);
    DeleteDC(hdc);
}

TEST_F(JobMessagesTest, LaterWindowsStampsOrAnotherProcessAreNotAsked) {
    struct Case {
        const char* name;
        DWORD major;
        const char* image;
    };
    for (Case c : {Case{"6.1 stamps", 6, "SPLWOW64.EXE"}, Case{"64-bit application", 5, "EXCEL.EXE"}}) {
        SCOPED_TRACE(c.name);
        // A new Ui for each case keeps the boxes of one out of the count of the other.
        testkit::Ui ui;
        SetIdentity("image", c.image);
        // Both inputs are set on every turn, so each case differs from the prompting set-up in one
        // point: 6 for the major version, or EXCEL.EXE as the image.
        Oem(image_)->dwOsMajorVersion = c.major;
        RunJob();
        EXPECT_TRUE(ui.MessageBoxes().empty());
        EXPECT_EQ(Count("0x40032 0/0"), 0u);
    }
}

} // namespace
