// `wdrx7t settings` as a management tool uses it on the installed Q8450N: export, import, personal
// information and the administrator default, each through the escapes of a printer DC, with the text of the
// result code printed; the job printed after an import carries the imported settings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

class HostSettingsTest : public FramingTest {
protected:
    int Host(const std::string& args) {
        const std::string log = Machine().Root() + "/host-output.txt";
        const std::string command = std::string(WDRX7T_HOST_EXE) + " " + args + " > " + Quote(log) + " 2>&1";
        const int status = std::system(command.c_str());
        output_ = testkit::ReadHostFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Settings(const std::string& op, const char* file) {
        return Host("settings " + op + " --root " + Quote(Machine().Root()) +
                    " --printer 'ORVANTE Q8450N' --file " + Quote(file));
    }
    // The host path of a file on the machine's C: drive, and its text replaced.
    std::string HostPath(const char16_t* win) { return Machine().Host(win); }
    void Edit(const char16_t* win, const std::string& from, const std::string& to) {
        std::string text = testkit::ReadHostFile(HostPath(win));
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(HostPath(win), std::ios::binary) << text;
    }
    std::string output_;
};

} // namespace

TEST_F(HostSettingsTest, AnImportFromTheCommandLineReachesTheNextJob) {
    Machine().Set("admin", "1");
    ASSERT_EQ(Settings("export", "C:\\Output\\office.qsf"), 0) << output_;
    EXPECT_EQ(output_.substr(0, 16), "export: code 0: ") << output_;
    Edit(u"C:\\Output\\office.qsf", "\r\nnCopies=1\r\n", "\r\nnCopies=3\r\n");
    Edit(u"C:\\Output\\office.qsf", "\r\nnDuplex=1\r\n", "\r\nnDuplex=2\r\n");
    ASSERT_EQ(Settings("import", "C:\\Output\\office.qsf"), 0) << output_;
    ASSERT_EQ(Host("print --root " + Quote(Machine().Root()) +
                   " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\test.prn' --test-page"),
              0)
        << output_;
    const std::string job = testkit::ReadHostFile(HostPath(u"C:\\Output\\test.prn"));
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("DUPLEX"), "ON");
    const xldec::Result xl = DecodeJob(job);
    ASSERT_TRUE(xl.ok) << xl.error;
    int fronts = 0;
    for (const xldec::Side& side : xldec::SummariseSides(xl))
        fronts += side.duplex >= 0;
    EXPECT_EQ(fronts, 3) << xl.Listing();
}

TEST_F(HostSettingsTest, RefusalsPrintTheirCodeAndText) {
    Machine().Set("admin", "1");
    ASSERT_EQ(Settings("export", "C:\\Output\\other.qsf"), 0) << output_;
    Edit(u"C:\\Output\\other.qsf", "model=\"ORVANTE Q8450N PCL XL\"", "model=\"ORVANTE Q9999\"");
    EXPECT_EQ(Settings("import", "C:\\Output\\other.qsf"), 1);
    EXPECT_EQ(output_, "import: code 7: The settings file was made for another printer model.\n");
    // The administrator default by a normal user.
    Machine().Set("admin", "0");
    EXPECT_EQ(Settings("default", "C:\\Output\\other.qsf"), 1);
    EXPECT_EQ(output_, "default: code 3: You need the right to manage this printer.\n");
    // A personal-information file without its section.
    EXPECT_EQ(Settings("personal", "C:\\Output\\other.qsf"), 1);
    EXPECT_EQ(output_.substr(0, 17), "personal: code 6:") << output_;
    EXPECT_NE(Settings("rename", "C:\\Output\\other.qsf"), 0);
}
