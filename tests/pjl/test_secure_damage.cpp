// Held and authenticated jobs on a damaged driver: a job that asks for holding (secure print), user
// authentication or account track and whose header cannot carry the request fails as a whole; a plain job
// prints. The shipped command file and key file, and each of them missing or garbled.
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <drvcrypt.h>
#include <pjlreader.h>
#include <winplat/hooks.hpp>

#include "pjl_fixture.h"
#include "render/description.h"
#include "render/sink.h"

using namespace pjltest;
using testkit::WinPath;

namespace {

class SecureDamageTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        cmn_ = RdGetCmnDevCap();
        ASSERT_NE(cmn_, nullptr);
        Dev().DevOption.nOptionCount = DEVOPTION_MAX_OPTIONS;
        Option("OpHDD", "EnaOpHDD"); // a device that stores jobs
    }
    void Option(const char* item, const char* value) {
        ASSERT_TRUE(RdSelectDeviceOption(&Dev().DevOption, RdGetDeviceOptionTable(), item, value)) << value;
    }
    // The job's settings: plain, or asking for one of the three.
    void Ask(const std::string& request) {
        Oem().nOutputMethod = request == "secure print" ? 3 : 0;
        Oem().nUserAuthMode = request == "user authentication" ? 1 : 0;
        Option("DevUserAuthentication",
               request == "user authentication" ? "DevUserAuthentic_Engin" : "DevUserAuthentic_Dis");
        Option("DevAccountTrack", request == "account track" ? "DevAccountTrack_Ena" : "DevAccountTrack_Dis");
    }
    // The header of a job; *failed tells whether the job was refused.
    std::string Header(bool* failed) {
        pdev_->Device.dwState &= ~RDST_FAILED;
        pdev_->Device.dwSpoolError = 0;
        ClearOutput();
        PjlStartJob(pdev_);
        *failed = RdIsOutputFailed(pdev_) != 0;
        if (*failed) {
            EXPECT_EQ(RdGetSpoolError(pdev_), static_cast<DWORD>(ERROR_INVALID_DATA));
        }
        return Output();
    }
    PCMNDCDATA cmn_ = nullptr;
};

TEST_F(SecureDamageTest, HeldJobsFailOnADamagedDriverAndPlainJobsPrint) {
    const std::string keyFile = testkit::DriverDir() + "/WDRX7T_K.KEY";
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"sound driver", [&] { ASSERT_TRUE(CryptKeysLoadFile(WinPath(keyFile).c_str())); }},
        {"command file missing",
         [&] {
             ASSERT_TRUE(CryptKeysLoadFile(WinPath(keyFile).c_str()));
             ASSERT_TRUE(DeleteFileW(WinPath(Folder() + "/WDRX7T_M.XPD").c_str()));
         }},
        {"key file missing",
         [&] { EXPECT_FALSE(CryptKeysLoadFile(WinPath(Folder() + "/WDRX7T_K.KEY").c_str())); }},
        {"key file garbled",
         [&] {
             std::ifstream in(keyFile, std::ios::binary);
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             for (size_t i = 0; i < text.size(); i += 7) {
                 text[i] = static_cast<char>(text[i] ^ 0x5A);
             }
             std::ofstream(Folder() + "/WDRX7T_K.KEY", std::ios::binary) << text;
             CryptKeysLoadFile(WinPath(Folder() + "/WDRX7T_K.KEY").c_str());
         }},
    };
    for (const Damage& d : damages) {
        d.apply();
        if (std::string(d.name) == "sound driver") {
            StoreJobPin("4711"); // under the sound key file; the damages below keep it
        }
        LoadTables();
        for (const char* request : {"secure print", "user authentication", "account track", "plain job"}) {
            SCOPED_TRACE(std::string(d.name) + " / " + request);
            Ask(request);
            bool failed = false;
            std::string header = Header(&failed);
            bool sound = std::string(d.name) == "sound driver";
            EXPECT_EQ(failed, !sound && std::string(request) != "plain job");
            if (sound && std::string(request) == "secure print") {
                EXPECT_NE(header.find("@PJL SET HOLD=ON\r\n"), std::string::npos);
                EXPECT_NE(header.find("@PJL SET ORVSECUREPASSWORD="), std::string::npos);
            }
            if (sound && std::string(request) == "user authentication") {
                EXPECT_NE(header.find("@PJL SET ORVAUTHPASSWORD="), std::string::npos);
            }
            if (sound && std::string(request) == "account track") {
                EXPECT_NE(header.find("@PJL SET ORVDEPTPASSWORD="), std::string::npos);
            }
        }
        PjlFreeCommandTables(pdev_);
        ASSERT_TRUE(
            testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_M.XPD", Folder() + "/WDRX7T_M.XPD"));
    }
}

// A refused job sends nothing: what the header wrote stays in the buffer and never reaches the spooler.
TEST_F(SecureDamageTest, ARefusedJobSendsNothing) {
    EXPECT_FALSE(CryptKeysLoadFile(WinPath(Folder() + "/none.key").c_str()));
    LoadTables();
    Ask("secure print");
    pdev_->Xl.bCapture = 0; // straight to the spool writer and its buffer, smaller than a header
    pdev_->Setting.cbSpoolBuffer = 512;
    ASSERT_TRUE(RdAllocOutputBuffers(pdev_));
    PjlStartJob(pdev_);
    EXPECT_TRUE(RdIsOutputFailed(pdev_));
    EXPECT_FALSE(RdFlushOutput(pdev_));
    EXPECT_EQ(pdev_->Device.dwState & RDST_WRITTEN, 0u);
    SetLastError(0);
    EXPECT_FALSE(RdReportOutputResult(pdev_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    RdFreeOutputBuffers(pdev_);
    pdev_->Xl.bCapture = 1;
}

// A secure-print job is released at the device by its PIN: a PIN that is not stored (the user's settings
// could not be read) or does not decipher fails the job naming the line; the PIN that deciphers prints held.
TEST_F(SecureDamageTest, ASecurePrintJobWithoutAReadablePinFails) {
    ASSERT_TRUE(CryptKeysLoadFile(WinPath(testkit::DriverDir() + "/WDRX7T_K.KEY").c_str()));
    LoadTables();
    Ask("secure print");
    struct Case {
        const char* name;
        std::function<void()> pin;
        bool prints;
    } cases[] = {
        {"PIN stored", [&] { StoreJobPin("4711"); }, true},
        {"no PIN",
         [&] {
             memset(Oem().byJobPassword, 0, sizeof(Oem().byJobPassword));
             Oem().nJobPasswordLen = 0;
         }},
        {"PIN garbled",
         [&] {
             StoreJobPin("4711");
             Oem().byJobPassword[3] ^= 0x5A;
         }},
        {"PIN length beyond its field",
         [&] {
             StoreJobPin("4711");
             Oem().nJobPasswordLen = 2000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.pin();
        winplat::ClearDebugOutput();
        bool failed = false;
        std::string header = Header(&failed);
        EXPECT_EQ(failed, !c.prints);
        EXPECT_EQ(header.find("@PJL SET ORVSECUREPASSWORD=") != std::string::npos, c.prints);
        if (!c.prints) {
            bool named = false;
            for (const std::u16string& said : winplat::DebugOutput()) {
                named = named || said.find(u"SecPassword") != std::u16string::npos;
            }
            EXPECT_TRUE(named);
        }
    }
    PjlFreeCommandTables(pdev_);
}

} // namespace
