// Print-time authentication through the whole installed driver: the printer's device record asks for device
// authentication with the dialog at StartDoc, the stand-in web-service client answers for the emulated
// printer, and the job that reaches the output is read back by the independent PJL reader: the user named in
// the dialog, and the password only as its cipher under the test keys (checked against libcrypto).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/ui.hpp>

#include "crypt_test_util.h"
#include "description_variant.hpp"
#include "device_record.hpp"
#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

constexpr int kAuthDialog = 2171;

// The cipher of a password field: AES-256-CBC under 20 bytes of key material, upper-case hexadecimal.
std::string RefAesField(const std::string& material, const std::string& text) {
    crypttest::Bytes m(material.begin(), material.end());
    m.resize(20, 0);
    std::string hex = crypttest::Hex(crypttest::RefDerivedAesEncrypt(m, crypttest::FromText(text)));
    for (char& c : hex)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return hex;
}

class AuthJobTest : public FramingTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        testkit::MachineTest::SetUp();
        // The built driver with the test keys in place of the shipped key file.
        std::string tmpl = (fs::temp_directory_path() / "wdrx7t-authjob-XXXXXX").string();
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name.data();
        for (const auto& e : fs::directory_iterator(testkit::DriverDir()))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path(folder_) / e.path().filename());
        fs::copy_file(AUTHJOB_TEST_KEYS, fs::path(folder_) / "WDRX7T_K.KEY",
                      fs::copy_options::overwrite_existing);
        setup_.driverDir = folder_;
        if (!Edits().empty()) {
            setup_.driverDir = MakeDescriptionVariant(fs::path(folder_) / "variant", AUTHJOB_XPDC,
                                                      AUTHJOB_XPDS_DIR, Edits(), folder_);
            ASSERT_FALSE(setup_.driverDir.empty());
        }
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
        device_ = testkit::EmulatedPrinterFolder("q8450n");
        fs::create_directories(device_);
        std::ofstream(device_ + "/state", std::ios::binary) << WebService();
        const LONG authValue = AuthValue();
        StoreDeviceOptions(Machine(), queue_, [this, authValue](DEVOPTION* d) {
            // What a fresh install stores: the description's installable options at their defaults.
            EXPECT_EQ(d->nOptionCount, 20u);
            EXPECT_EQ(d->nOptionIndex[kDuplexSlot], 1); // "EnaOpDuplex"
            d->nOptionIndex[kHddSlot] = 1;              // "EnaOpHDD": the printer keeps the user's jobs
            d->nOptionIndex[kUserAuthSlot] = authValue; // 1 "DevUserAuthentic_Engin": device authentication
            d->nDestCustomize = 2;
            memcpy(d->szHostAddress, u"127.0.0.1", sizeof(u"127.0.0.1"));
            d->nVerifyAuthentic = 1;
            d->nPopupAuthenticDlg = 1;
            MoreOptions(d);
        });
    }
    void TearDown() override {
        FramingTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Description edits of a variant (none: the shipped description), the device's web-service file and the
    // value of the authentication option.
    virtual std::vector<std::pair<std::string, std::string>> Edits() const { return {}; }
    virtual std::string WebService() const {
        return "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n";
    }
    virtual LONG AuthValue() const { return 1; }
    // Further installed options of a variant.
    virtual void MoreOptions(DEVOPTION*) const {}
    std::string DeviceLog() {
        std::ifstream in(device_ + "/webservice.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static testkit::UiAction Credentials(const std::u16string& user, const std::u16string& password) {
        return [=](testkit::Ui& ui, HWND d) {
            ui.ClickItem(d, 1872); // recipient user
            ui.TypeInto(d, 1874, user);
            ui.TypeInto(d, 2028, password);
        };
    }
    std::string folder_;
    std::string device_;
};

TEST_F(AuthJobTest, TheUserAndTheCipherOfThePasswordTypedAtStartDocReachTheJob) {
    testkit::Ui ui;
    ui.Script(kAuthDialog, {Credentials(u"alice", u"s3cret")}, IDOK);
    const std::string job = Print({}, 1);
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kAuthDialog});
    ASSERT_FALSE(job.empty());
    EXPECT_NE(DeviceLog().find("LoginUser alice ****** = 0"), std::string::npos) << DeviceLog();
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVAUTHUSER"), "alice") << pjl.Listing();
    // The Q8450N's controller family takes row (3, 7) of the test keys.
    EXPECT_EQ(pjl.Setting("ORVAUTHPASSWORD"), RefAesField("TESTKEY-AES-3-7-efgh", "s3cret")) << pjl.Listing();
    EXPECT_EQ(job.find("s3cret"), std::string::npos);
    EXPECT_TRUE(DecodeJob(job).ok);
}

TEST_F(AuthJobTest, ACancelledDialogCancelsTheJobAndDeliversNothing) {
    testkit::Ui ui;
    ui.Script(kAuthDialog, {}, IDCANCEL);
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    const char16_t* out = u"C:\\Output\\cancelled.prn";
    DOCINFOW di{sizeof(DOCINFOW), u"cancelled", out, nullptr, 0};
    StartDocW(hdc, &di);
    StartPage(hdc);
    EndPage(hdc);
    EXPECT_LE(EndDoc(hdc), 0);
    DeleteDC(hdc);
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kAuthDialog});
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(out)).find("@PJL"), std::string::npos);
    EXPECT_EQ(DeviceLog().find("LoginUser"), std::string::npos);
}

// Account track installed beside device authentication: the department typed into the same dialog at
// StartDoc reaches the job, its password (digits only) as its cipher.
class AccountTrackJobTest : public AuthJobTest {
protected:
    void MoreOptions(DEVOPTION* d) const override {
        d->nOptionIndex[kAccountTrackSlot] = 1; // "DevAccountTrack_Ena"
    }
};

TEST_F(AccountTrackJobTest, TheDepartmentAndTheCipherOfItsPasswordReachTheJob) {
    testkit::Ui ui;
    ui.Script(kAuthDialog,
              {Credentials(u"alice", u"s3cret"),
               [](testkit::Ui& u, HWND d) {
                   u.TypeInto(d, 1870, u"LAB7");
                   u.TypeInto(d, 2029, u"4821"); // digits: the rule of the field
               }},
              IDOK);
    const std::string job = Print({}, 1);
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kAuthDialog});
    ASSERT_FALSE(job.empty());
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVAUTHUSER"), "alice") << pjl.Listing();
    EXPECT_EQ(pjl.Setting("ORVDEPARTMENT"), "LAB7") << pjl.Listing();
    EXPECT_EQ(pjl.Setting("ORVDEPTPASSWORD"), RefAesField("TESTKEY-AES-3-7-efgh", "4821")) << pjl.Listing();
}

// A description variant that offers the middle server, selected in the device options: at StartDoc the
// middle-server dialog shows the device's screen, the login goes to the middle server, and the job carries
// the screen's values while the password reaches neither the job nor the log in the clear.
class MiddleServerJobTest : public AuthJobTest {
protected:
    std::vector<std::pair<std::string, std::string>> Edits() const override {
        return {{"pair InterimAuthenticSetting \"Disable\"", "pair InterimAuthenticSetting \"Enable\""}};
    }
    std::string WebService() const override {
        return "ADDRESS=127.0.0.1\nAUTHTYPE=MiddleServer\nAPIVERSION=3.2\nUSER=alice;s3cret\nSCREEN=LOGIN1\n"
               "SCREENITEM=USER;9;User name\nSCREENITEM=PASS;10;Password\n"
               "SCREENITEM=DEPT;6;Department;SALES,LAB\nSCREENITEM=NOTE;1;Note\n";
    }
    LONG AuthValue() const override { return 3; } // "DevUserAuthentic_InterSV"
    static std::vector<std::string> Values(const pjldec::Job& job, const std::string& variable) {
        std::vector<std::string> out;
        for (const auto& line : job.header)
            if (line.command == "SET" && line.variable == variable)
                out.push_back(line.value);
        return out;
    }
};

constexpr int kMiddleServerDialog = 188;

TEST_F(MiddleServerJobTest, TheScreenTypedAtStartDocReachesTheJobAndTheLoginTheMiddleServer) {
    testkit::Ui ui;
    ui.OnOpen([&](HWND d, int id) {
        if (id != kMiddleServerDialog)
            return;
        EXPECT_TRUE(
            ui.SaveWindowPng(d, testkit::BinaryDir() + "/tests/framing/middle_server_188_device.png"));
        WCHAR label[64] = {};
        GetDlgItemTextW(d, 3540, label, 64); // row 2's label, from the device's screen
        EXPECT_EQ(std::u16string(label), u"Department");
        EXPECT_EQ(SendDlgItemMessageW(d, 3541, CB_GETCOUNT, 0, 0), 2);
    });
    ui.Script(kMiddleServerDialog, {[](testkit::Ui& u, HWND d) {
                  u.TypeInto(d, 3501, u"alice");  // row 0: the user name
                  u.TypeInto(d, 3521, u"s3cret"); // row 1: the password
                  u.Select(d, 3541, 1);           // row 2: LAB
                  u.TypeInto(d, 3561, u"Room 12");
              }},
              IDOK);
    const std::string job = Print({}, 1);
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kMiddleServerDialog});
    ASSERT_FALSE(job.empty());
    const std::string log = DeviceLog();
    EXPECT_NE(log.find("GetMiddleServerScreen"), std::string::npos) << log;
    EXPECT_NE(log.find("LoginMiddleServer alice ****** = 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVINPUTSCREEN"), "LOGIN1") << pjl.Listing();
    EXPECT_EQ(pjl.Setting("ORVINPUTCOUNT"), "4") << pjl.Listing();
    // The values go out under the job's cipher (row (3, 7) of the test keys); the password item is empty.
    std::vector<std::string> expected;
    for (const char* value : {"alice", "", "LAB", "Room 12"})
        expected.push_back(RefAesField("TESTKEY-AES-3-7-efgh", value));
    EXPECT_EQ(Values(pjl, "ORVINPUTVALUE"), expected) << pjl.Listing();
    EXPECT_EQ(pjl.Setting("ORVAUTHPASSWORD"), "") << "a middle-server user sends no recipient password";
    EXPECT_EQ(job.find("s3cret"), std::string::npos);
    EXPECT_TRUE(DecodeJob(job).ok);
}

// A password the middle server refuses: the UI core's message with the device's error name, Yes to try
// again, the dialog once more, and the job printed with the login that passed.
TEST_F(MiddleServerJobTest, ARefusedLoginAsksAgain) {
    testkit::Ui ui;
    auto login = [](const std::u16string& password) {
        return [password](testkit::Ui& u, HWND d) {
            u.TypeInto(d, 3501, u"alice");
            u.TypeInto(d, 3521, password);
        };
    };
    ui.Script(kMiddleServerDialog, {login(u"wrong")}, IDOK);
    ui.Script(kMiddleServerDialog, {login(u"s3cret")}, IDOK);
    ui.AnswerMessageBoxes({IDYES});
    const std::string job = Print({}, 1);
    const std::vector<int> opened = ui.OpenedTemplates(); // the message box between shows as -1
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kMiddleServerDialog), 2);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u); // the UI core's box with the device's error
    const std::string log = DeviceLog();
    EXPECT_NE(log.find("LoginMiddleServer alice ****** = 4"), std::string::npos) << log;
    EXPECT_NE(log.find("LoginMiddleServer alice ****** = 0"), std::string::npos) << log;
    EXPECT_FALSE(job.empty());
}

TEST_F(MiddleServerJobTest, ACancelledMiddleServerDialogCancelsTheJob) {
    testkit::Ui ui;
    ui.Script(kMiddleServerDialog, {}, IDCANCEL);
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    const char16_t* out = u"C:\\Output\\cancelled.prn";
    DOCINFOW di{sizeof(DOCINFOW), u"cancelled", out, nullptr, 0};
    StartDocW(hdc, &di);
    StartPage(hdc);
    EndPage(hdc);
    EXPECT_LE(EndDoc(hdc), 0);
    DeleteDC(hdc);
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kMiddleServerDialog});
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(out)).find("@PJL"), std::string::npos);
    EXPECT_EQ(DeviceLog().find("LoginMiddleServer"), std::string::npos);
}

} // namespace
