// Print-time authentication through a printer DC, with the scripted dialogs and device checks of the
// stand-in procedure library and the test kit answering the message boxes.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <testkit/ui.hpp>

#include <memory>

#include "description_variant.hpp"
#include "udcjobsteps.h"
#include "printjob_fixture.hpp"

namespace {

using namespace printjob;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs whole print jobs with device or middle-server authentication chosen in their settings, then
// checks the logged dialog and device calls, the message boxes, the order of the escapes and the
// port's file. Each fixture's SetUp builds on the one below it and changes the shared settings
// image, the registry or the environment. A test adds its list of check results and its message
// box answers before RunJob, since the job uses them up as it goes. One test needs no job and puts
// a hand-built option table straight to the two decision functions.
constexpr size_t kUserAuthOption = 18; // "DevUserAuthentication" in the description's option order
constexpr int kInterServer = 3;        // its value "DevUserAuthentic_InterSV"

class JobAuthTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        DEVOPTION* d = DevOpt(image_);
        d->nOptionIndex[kUserAuthOption] = 1; // device authentication
        d->nDestCustomize = 2;
        // The size of the literal includes its terminator, 11 units or 22 bytes, so the copied
        // text ends properly whatever the field held.
        memcpy(d->szHostAddress, u"192.0.2.10", sizeof(u"192.0.2.10"));
        d->nVerifyAuthentic = 1;
        d->nPopupAuthenticDlg = 1;
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_USER", u"bob");
    }
    // Tells whether output reached the port: a file that is absent or cannot be opened counts as
    // not written, and so does one of zero bytes.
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
    // Three checks need only two answers, because the third check succeeds and raises no question.
    ui.AnswerMessageBoxes({IDYES, IDYES});
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_POPUP", u"1");
    // One entry is used per check, in order: two results of 7, each with the name that selects its
    // message, then 0 for acceptance.
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"7:AuthIllegalPassword,7:AuthAccessDenied,0");
    RunJob();
    // The dialog comes up again before each repeated check, so three checks go with three dialogs.
    EXPECT_EQ(log_->Calls("Popup_UserAuthenticDlg").size(), 3u);
    EXPECT_THAT(log_->Calls("Bidi_PrintStart_VerifyAndEncryptKey"),
                ElementsAre(HasSubstr("user=bob, middle=0) -> 7"), HasSubstr("-> 7"), HasSubstr("-> 0")));
    EXPECT_THAT(log_->Calls("Bidi_PrintStart_VerifyAndEncryptKey").at(0), HasSubstr("address=192.0.2.10"));
    EXPECT_TRUE(log_->Calls("Bidi_PrintStart_GetEncryptionKey").empty()); // the check fetched the key
    auto boxes = ui.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              u"The password is wrong.\nDo you want to enter the authentication information again?");
    // 41 characters reach just past the first line break, so this compares the reason alone and
    // leaves the question after it out.
    EXPECT_EQ(boxes[1].text.substr(0, 41), u"This user may not print on this printer.\n");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
    // A logged escape reads as its code, then input bytes/output bytes. 0x40002 is the stop and
    // must be absent; 0x40004 takes 7664 bytes in, and goes out once for the accepted job.
    EXPECT_EQ(Count("0x40002 0/0"), 0u);
    EXPECT_EQ(Count("0x40004 7664/0"), 1u);
}

TEST_F(JobAuthTest, NoStopsTheJobAndStartDocPostCancelsIt) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDNO});
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_POPUP", u"1");
    // A single result is enough, as answering No ends the asking after the first check.
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"7:AuthIllegalPassword");
    RunJob();
    std::vector<std::string> e = Escapes();
    auto stop = std::find(e.begin(), e.end(), "0x40002 0/0");
    auto doc = std::find(e.begin(), e.end(), "DrvStartDoc");
    // If no stop was sent, find returns e.end(), which cannot be less than doc, so this line also
    // proves that the stop is in the log.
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
    // With the dialog off there is nothing to enter again, so the failed check leads to a plain OK
    // box instead of a Yes/No question, and one result suffices.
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
    // Only the escapes ahead of DrvStartDoc are counted, so a stop sent later could not make up
    // for a missing one here.
    EXPECT_EQ(std::count(e.begin(), std::find(e.begin(), e.end(), "DrvStartDoc"), "0x40002 0/0"), 1);
}

// Authentication through the middle server: the user's stored middle-server record, and the escapes of
// STARTDOC.
class MiddleServerTest : public JobAuthTest {
protected:
    void SetUp() override {
        JobAuthTest::SetUp();
        // The base SetUp selects device authentication, value 1, in the same slot, so this
        // assignment has to come after it.
        DevOpt(image_)->nOptionIndex[kUserAuthOption] = kInterServer;
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(
                      HKEY_CURRENT_USER,
                      u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N\\Middle Server Setting", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        Bytes record(4472);
        memcpy(record.data(), "MIDDLE", 6);
        // Both value names get the same record, so the outcome does not depend on which of them is
        // read.
        for (const char16_t* name : {u"InterimUI", u"InterimUITmp"}) {
            RegSetValueExW(h, name, 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
        }
        RegCloseKey(h);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_POPUP", u"1");
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_VERIFY", u"0");
    }
    // Returns the escapes logged before DrvStartDoc, or the whole log when that entry is absent.
    std::vector<std::string> StartDocEscapes() const {
        std::vector<std::string> e = Escapes();
        return std::vector<std::string>(e.begin(), std::find(e.begin(), e.end(), "DrvStartDoc"));
    }
};

// The Q8450N's option table leaves the middle-server value out unless the feature is offered; a table that
// lists it while the feature is off makes a job of that value one without authentication.
TEST(MiddleServerDecisionTest, TheMiddleServerValueWithoutTheFeatureCountsAsOff) {
    // Four values go into five slots, and one option into a table of two, so each array keeps a
    // zeroed entry behind its last used one.
    OPTLISTITEM values[5] = {};
    const char* keys[] = {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV",
                          "DevUserAuthentic_InterSV"};
    for (int i = 0; i < 4; ++i) {
        values[i].cbSize = OPTLISTITEM_SIZE;
        strcpy(values[i].szKey, keys[i]);
        // The id equals the position, so a case value of 3 selects DevUserAuthentic_InterSV and 0
        // selects DevUserAuthentic_Dis.
        values[i].nId = i;
    }
    DEVOPTITEM table[2] = {};
    table[0].cbSize = DEVOPTITEM_SIZE;
    strcpy(table[0].szKey, "DevUserAuthentication");
    table[0].pValues = values;
    DEVOPTION option{};
    auto cmn = std::make_unique<CMNDCDATA>();
    memset(cmn.get(), 0, sizeof(CMNDCDATA));
    // User authentication itself is offered in every case, which leaves the chosen value and the
    // interim feature as the only things that vary.
    cmn->Feature.fgUserAuthenticationSetting = 1;
    struct Case {
        LONG value;
        INT fgInterim;
        BOOL enabled, middle;
    };
    // Value 3 counts only with the feature on: 3/0 is off for both functions, 3/1 on for both. 1/0
    // is enabled without the middle server, and 0/1 shows that the feature alone enables nothing.
    for (Case c : {Case{3, 0, FALSE, FALSE}, Case{3, 1, TRUE, TRUE}, Case{1, 0, TRUE, FALSE},
                   Case{0, 1, FALSE, FALSE}}) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.fgInterim));
        // The option is the first entry of this small table, hence index 0 here and not
        // kUserAuthOption.
        option.nOptionIndex[0] = c.value;
        cmn->Feature.fgInterimAuthenticSetting = c.fgInterim;
        EXPECT_EQ(Udc_IsUserAuthEnabled(cmn.get(), &option, table), c.enabled);
        EXPECT_EQ(Udc_IsInterServerAuth(cmn.get(), &option, table), c.middle);
    }
}

// A printer whose description offers the middle server.
class OfferedMiddleServerTest : public MiddleServerTest {
protected:
    void SetUp() override {
        // The changed description must be in place before the base SetUp chain runs; set
        // afterwards, that chain would have worked with the former directory.
        setup_.driverDir = framingtest::MakeDescriptionVariant(
            testkit::BinaryDir() + "/tests/uicore/middle-server", UICORE_XPDC, UICORE_XPDS_DIR,
            {{"pair InterimAuthenticSetting \"Disable\"", "pair InterimAuthenticSetting \"Enable\""}},
            WDRX7T_UIPRINT_DIR);
        // An empty path means that no variant was made; the assertion leaves SetUp here, before
        // the base set-up is reached.
        ASSERT_FALSE(setup_.driverDir.empty());
        MiddleServerTest::SetUp();
    }
};

TEST_F(OfferedMiddleServerTest, TheMiddleServerDialogAsksAndItsRecordGoesToTheJob) {
    testkit::Ui ui;
    RunJob();
    EXPECT_EQ(log_->Calls("Popup_MiddleServerAuthenticDlg").size(), 1u);
    EXPECT_TRUE(log_->Calls("Popup_UserAuthenticDlg").empty());
    EXPECT_THAT(log_->Calls("Bidi_PrintStart_VerifyAndEncryptKey"), ElementsAre(HasSubstr("middle=1) -> 0")));
    std::vector<std::string> start = StartDocEscapes();
    // The full 4472 bytes stored by SetUp go in as one escape, before DrvStartDoc.
    EXPECT_EQ(std::count(start.begin(), start.end(), "0x40005 4472/0"), 1);
    // The log gives the start of the input in hex: 4d 49 44 44 4c 45 spells MIDDLE, and the zeros
    // are the untouched rest of the record.
    EXPECT_EQ(Inputs(0x40005).at(0), "4d4944444c4500000000000000000000"); // the user's stored record
    EXPECT_EQ(Count("0x40002 0/0"), 0u);
}

} // namespace
