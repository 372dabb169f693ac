// Print-time authentication through a printer DC, with the scripted dialogs and device checks of the
// stand-in procedure library and the test kit answering the message boxes.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <testkit/ui.hpp>

#include "printjob_fixture.hpp"

namespace {

using namespace printjob;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr size_t kUserAuthOption = 18; // "DevUserAuthentication" in the description's option order

class JobAuthTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        DEVOPTION* d = DevOpt(image_);
        d->nOptionIndex[kUserAuthOption] = 1; // device authentication
        d->nDestCustomize = 2;
        memcpy(d->szHostAddress, u"192.0.2.10", sizeof(u"192.0.2.10"));
        d->nVerifyAuthentic = 1;
        d->nPopupAuthenticDlg = 1;
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_USER", u"bob");
    }
    bool PortWritten() {
        HANDLE h = CreateFileW(u"C:\\Output\\ORVANTE Q8450N.prn", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return false;
        }
        DWORD cb = GetFileSize(h, nullptr);
        CloseHandle(h);
        return cb > 0;
    }
};

TEST_F(JobAuthTest, FailedChecksAskAgainUntilTheDeviceAcceptsTheCredentials) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDYES, IDYES});
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_POPUP", u"1");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"7:AuthIllegalPassword,7:AuthAccessDenied,0");
    RunJob();
    EXPECT_EQ(log_->Calls("Popup_UserAuthenticDlg").size(), 3u);
    EXPECT_THAT(log_->Calls("Bidi_PrintStart_VerifyAndEncryptKey"),
                ElementsAre(HasSubstr("user=bob, middle=0) -> 7"), HasSubstr("-> 7"), HasSubstr("-> 0")));
    EXPECT_THAT(log_->Calls("Bidi_PrintStart_VerifyAndEncryptKey").at(0), HasSubstr("address=192.0.2.10"));
    EXPECT_TRUE(log_->Calls("Bidi_PrintStart_GetEncryptionKey").empty()); // the check fetched the key
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              u"The password is wrong.\nDo you want to enter the authentication information again?");
    EXPECT_EQ(boxes[1].text.substr(0, 41), u"This user may not print on this printer.\n");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(Count("0x40002 0/0"), 0u);
    EXPECT_EQ(Count("0x40004 7664/0"), 1u);
}

TEST_F(JobAuthTest, NoStopsTheJobAndStartDocPostCancelsIt) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDNO});
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_POPUP", u"1");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"7:AuthIllegalPassword");
    RunJob();
    std::vector<std::string> e = Escapes();
    auto stop = std::find(e.begin(), e.end(), "0x40002 0/0");
    auto doc = std::find(e.begin(), e.end(), "DrvStartDoc");
    EXPECT_LT(stop, doc); // stopped at STARTDOC
    EXPECT_EQ(Count("0x40004 7664/0"), 0u);
    DWORD cbNeeded = 0, cJobs = 0;
    HANDLE h = nullptr;
    std::u16string name = testkit::QueueNameOf(setup_);
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    EnumJobsW(h, 0, 10, 1, nullptr, 0, &cbNeeded, &cJobs);
    EXPECT_EQ(cJobs, 0u);
    ClosePrinter(h);
    EXPECT_FALSE(PortWritten());
}

TEST_F(JobAuthTest, ACheckWithoutTheDialogShowsTheClosingTextAndStops) {
    testkit::Ui ui;
    DevOpt(image_)->nPopupAuthenticDlg = 0;
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"7:AuthNotFoundTrack");
    RunJob();
    EXPECT_TRUE(log_->Calls("Popup_UserAuthenticDlg").empty());
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_THAT(testkit::U8(boxes[0].text),
                HasSubstr("The department is not registered on the printer.\nThis job is not printed"));
    std::vector<std::string> e = Escapes();
    EXPECT_EQ(std::count(e.begin(), std::find(e.begin(), e.end(), "DrvStartDoc"), "0x40002 0/0"), 1);
}

} // namespace
