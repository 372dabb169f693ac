// Print-time authentication through the whole installed driver: the printer's device record asks for device
// authentication with the dialog at StartDoc, the stand-in web-service client answers for the emulated
// printer, and the job that reaches the output is read back by the independent PJL reader: the user named in
// the dialog, and the password only as its cipher under the test keys (checked against libcrypto).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/ui.hpp>

#include "crypt_test_util.h"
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
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
        device_ = testkit::EmulatedPrinterFolder("q8450n");
        fs::create_directories(device_);
        std::ofstream(device_ + "/state", std::ios::binary)
            << "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n";
        StoreDeviceOptions(Machine(), queue_, [](DEVOPTION* d) {
            // What a fresh install stores: the description's installable options at their defaults.
            EXPECT_EQ(d->nOptionCount, 20u);
            EXPECT_EQ(d->nOptionIndex[kDuplexSlot], 1); // "EnaOpDuplex"
            d->nOptionIndex[kHddSlot] = 1;              // "EnaOpHDD": the printer keeps the user's jobs
            d->nOptionIndex[kUserAuthSlot] = 1;         // "DevUserAuthentic_Engin": device authentication
            d->nDestCustomize = 2;
            memcpy(d->szHostAddress, u"127.0.0.1", sizeof(u"127.0.0.1"));
            d->nVerifyAuthentic = 1;
            d->nPopupAuthenticDlg = 1;
        });
    }
    void TearDown() override {
        FramingTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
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

} // namespace
