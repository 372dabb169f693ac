// The Layout and Cover Page pages as a user meets them from the command line: `wdrx7t ui` sets the pages of
// the installed Q8450N's printing preferences, `wdrx7t print` prints a ten-page text file with what they
// stored, and the job is read back by the independent PJL reader and PCL XL decoder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class HostLayoutTest : public FramingTest {
protected:
    int Host(const std::string& args) {
        std::string log = Machine().Root() + "/host-output.txt";
        std::string command = std::string(WDRX7T_HOST_EXE) + " " + args + " > " + Quote(log) + " 2>&1";
        int status = std::system(command.c_str());
        output_ = testkit::ReadHostFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output_;
};

TEST_F(HostLayoutTest, FourUpRightBindingChaptersAndTabShiftReachTheJob) {
    const std::string root = Quote(Machine().Root());
    const std::string pictures = Machine().Root() + "/pictures";
    std::filesystem::create_directories(pictures);
    // Layout (tab 2): 4 pages a sheet, right binding, chapters 2,6-10 written backwards, tab image shift;
    // Cover Page (tab 3): a front cover from tray 2. (Two-sided printing is not part of this run: on the
    // installed printer the constraint rules keep the two-sided list disabled.)
    ASSERT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                   Quote(pictures) +
                   " --tab 2 --check 1779 --select 1025=1 --select 1046=2 --check 1294 --set '1147=10-6,2'"
                   " --check 2306 --tab 3 --check 1148 --select 1311=2 --end ok"),
              0)
        << output_;
    EXPECT_NE(output_.find("result 1"), std::string::npos) << output_;
    std::string text;
    for (int p = 1; p <= 10; p++)
        text += "Page " + std::to_string(p) + "\n\f";
    const std::string input = Machine().Root() + "/ten.txt";
    WriteText(input, text);
    ASSERT_EQ(Host("print --root " + root + " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\ten.prn' " +
                   Quote(input)),
              0)
        << output_;
    const std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\ten.prn"));
    ASSERT_FALSE(job.empty()) << output_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVNUP"), "4");
    EXPECT_EQ(pjl.Setting("ORVBINDING"), "RIGHT");
    EXPECT_EQ(pjl.Setting("ORVCHAPTER"), "2,6,7,8,9,10") << "the list the page normalised";
    EXPECT_EQ(pjl.Setting("ORVTABSHIFT"), "ON");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // The cover sheet first, from tray 2 (MediaSource 5, the lower cassette), then the ten pages on three
    // sheets, four a sheet, from the body's automatic choice (1).
    const std::vector<xldec::Side> sides = xldec::SummariseSides(decoded);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].source, 5);
    for (size_t i = 1; i < sides.size(); i++)
        EXPECT_EQ(sides[i].source, 1) << i;
    EXPECT_NE(job.find("/ten.txt"), std::string::npos);
}

} // namespace
