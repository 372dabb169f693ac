// Print-time authentication through a printer DC with the real UI procedure library and the stand-in
// web-service client answering for the emulated printer: the dialog the user fills at StartDoc, the login
// the device sees, a refused password asked again, and a cancelled dialog that stops the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <stdlib.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/ui.hpp>

#include "printjob_fixture.hpp"

namespace {

using namespace printjob;

constexpr size_t kUserAuthOption = 18; // "DevUserAuthentication" in the description's option order
constexpr int kAuthDialog = 2171;

class DeviceJobAuthTest : public PrintJobTest {
protected:
    void SetUp() override {
        // The print-time folder with the real procedure library and the web-service client beside it.
        // (The machine does not exist yet: the folder is a temporary one of this test's own.)
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "wdrx7t-uiprint-XXXXXX").string();
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back(0);
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name.data();
        const std::string& folder = folder_;
        for (const auto& entry : fs::directory_iterator(WDRX7T_UIPRINT_DIR))
            fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        for (const char* name : {"WDRX7T_U.DLL", "WDRX7T_O.DLL"})
            fs::copy_file(testkit::DriverDir() + "/" + name, fs::path(folder) / name,
                          fs::copy_options::overwrite_existing);
        setup_.driverDir = folder;
        PrintJobTest::SetUp();
        device_ = testkit::EmulatedPrinterFolder("q8450n");
        fs::create_directories(device_);
        std::ofstream(device_ + "/state", std::ios::binary)
            << "ADDRESS=127.0.0.1\nAUTHTYPE=Device\nAPIVERSION=3.2\nUSER=alice;s3cret\n";
        DEVOPTION* d = DevOpt(image_);
        d->nOptionIndex[kUserAuthOption] = 1; // device authentication
        d->nDestCustomize = 2;
        memcpy(d->szHostAddress, u"127.0.0.1", sizeof(u"127.0.0.1"));
        d->nVerifyAuthentic = 1;
        d->nPopupAuthenticDlg = 1;
    }
    void TearDown() override {
        PrintJobTest::TearDown();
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
    std::string device_;
    std::string folder_;
};

TEST_F(DeviceJobAuthTest, TheDialogAtStartDocLogsInAtTheDevice) {
    testkit::Ui ui;
    ui.Script(kAuthDialog, {Credentials(u"alice", u"s3cret")}, IDOK);
    RunJob();
    EXPECT_EQ(ui.OpenedTemplates(), std::vector<int>{kAuthDialog});
    std::string log = DeviceLog();
    EXPECT_NE(log.find("Connect 127.0.0.1 = 0\nLoginUser alice ****** = 0\nClose = 0\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(Count("0x40002 0/0"), 0u);    // not stopped
    EXPECT_EQ(Count("0x40004 7664/0"), 1u); // the settings with the credentials go to the rendering core
}

TEST_F(DeviceJobAuthTest, ARefusedPasswordShowsTheDevicesErrorAndAsksAgain) {
    testkit::Ui ui;
    ui.AnswerMessageBoxes({IDYES});
    ui.Script(kAuthDialog, {Credentials(u"alice", u"wrong")}, IDOK);
    ui.Script(kAuthDialog, {Credentials(u"alice", u"s3cret")}, IDOK);
    RunJob();
    auto opened = ui.OpenedTemplates();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kAuthDialog), 2);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u); // the UI core's box with the device's error
    std::string log = DeviceLog();
    EXPECT_NE(log.find("LoginUser alice ****** = 4"), std::string::npos) << log;
    EXPECT_NE(log.find("LoginUser alice ****** = 0"), std::string::npos) << log;
    EXPECT_EQ(Count("0x40002 0/0"), 0u);
}

TEST_F(DeviceJobAuthTest, CancelStopsTheJob) {
    testkit::Ui ui;
    ui.Script(kAuthDialog, {}, IDCANCEL);
    RunJob();
    std::vector<std::string> e = Escapes();
    auto stop = std::find(e.begin(), e.end(), "0x40002 0/0");
    EXPECT_LT(stop, std::find(e.begin(), e.end(), "DrvStartDoc")); // stopped at STARTDOC
    EXPECT_EQ(Count("0x40004 7664/0"), 0u);
    EXPECT_EQ(DeviceLog().find("LoginUser"), std::string::npos);
}

} // namespace
