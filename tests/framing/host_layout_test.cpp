// The Layout and Cover Page pages as a user meets them from the command line: `wdrx7t ui` sets the pages of
// the installed Q8450N's printing preferences, `wdrx7t print` prints a ten-page text file with what they
// stored, and the job is read back by the independent PJL reader and PCL XL decoder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <winplat/text.hpp>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"
#include "xlraster.h"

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
    // Layout (tab 2): 4 pages a sheet, two-sided (the installed printer has its duplex unit, as the
    // description's default says), right binding, chapters 2,6-10 written backwards, tab image shift;
    // Cover Page (tab 3): a front cover from tray 2.
    ASSERT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                   Quote(pictures) +
                   " --tab 2 --check 1779 --select 1025=1 --select 1286=1 --select 1046=2 --check 1294"
                   " --set '1147=10-6,2'"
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
    EXPECT_EQ(pjl.Setting("DUPLEX"), "ON");
    EXPECT_EQ(pjl.Setting("ORVBINDING"), "RIGHT");
    EXPECT_EQ(pjl.Setting("ORVCHAPTER"), "2,6,7,8,9,10") << "the list the page normalised";
    EXPECT_EQ(pjl.Setting("ORVTABSHIFT"), "ON");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Two-sided: the cover sheet first, from tray 2 (MediaSource 5, the lower cassette), its back blank,
    // then the ten pages on three sides, four a side, from the body's automatic choice (1). The first side
    // states the two-sided mode, bound on the long edge of the portrait sheet (DuplexPageMode 1, vertical
    // binding); the sides after it keep it.
    const std::vector<xldec::Side> sides = xldec::SummariseSides(decoded);
    ASSERT_EQ(sides.size(), 5u);
    EXPECT_EQ(sides[0].duplex, 1);
    EXPECT_EQ(sides[0].source, 5);
    EXPECT_EQ(sides[1].source, 5);
    for (size_t i = 2; i < sides.size(); i++)
        EXPECT_EQ(sides[i].source, 1) << i;
    EXPECT_NE(job.find("/ten.txt"), std::string::npos);
}

// The Layout and Cover Page pages' settings are the printer's only after OK: Cancel of the sheet leaves
// the stored ones, OK stores them for the next job.
TEST_F(HostLayoutTest, TheLayoutAndCoverSettingsAreStoredByOkAndLeftByCancel) {
    const std::string root = Quote(Machine().Root());
    const std::string sheet = "ui --root " + root +
                              " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                              Quote(Machine().Root() + "/pictures") +
                              " --tab 2 --select 1286=1 --tab 3 --check 1148 --select 1311=2 --end ";
    auto job = [&](const char* name) {
        const std::string out = std::string("C:\\Output\\") + name;
        EXPECT_EQ(
            Host("print --root " + root + " --printer 'ORVANTE Q8450N' --output '" + out + "' --test-page"),
            0)
            << output_;
        return testkit::ReadHostFile(Machine().Host(winplat::Utf8ToUtf16(out)));
    };
    // What a job carries: its PJL duplex line and the source of its first side (the front cover's tray 2
    // is MediaSource 5).
    auto read = [&](const std::string& bytes, std::string& duplex, int& firstSource) {
        const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(pjl.ok) << pjl.error;
        duplex = pjl.Setting("DUPLEX");
        const xldec::Result decoded = DecodeJob(bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        const std::vector<xldec::Side> sides = xldec::SummariseSides(decoded);
        ASSERT_FALSE(sides.empty());
        firstSource = sides[0].source;
    };
    std::string duplex;
    int source = -1;
    ASSERT_EQ(Host(sheet + "cancel"), 0) << output_;
    read(job("cancelled.prn"), duplex, source);
    EXPECT_EQ(duplex, "OFF");
    EXPECT_NE(source, 5) << "no front cover from tray 2";
    ASSERT_EQ(Host(sheet + "ok"), 0) << output_;
    read(job("stored.prn"), duplex, source);
    EXPECT_EQ(duplex, "ON");
    EXPECT_EQ(source, 5) << "the front cover from tray 2";
}

// The box of the page's marks: the first and last columns and rows with a pixel that is not white.
struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};
InkBox InkOf(const xlraster::Page& page) {
    InkBox box;
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++) {
            if (page.At(x, y, 0) > 240 && page.At(x, y, 1) > 240 && page.At(x, y, 2) > 240)
                continue;
            if (box.left < 0 || x < box.left)
                box.left = x;
            if (box.top < 0)
                box.top = y;
            box.right = x > box.right ? x : box.right;
            box.bottom = y;
        }
    return box;
}

// The Layout page's image shift (tab 2: its check 1291, its dialog 135 through 1212) with a front shift of
// 10 mm to the right and 5 mm up typed into the dialog: the test page printed afterwards has its page origin
// moved by that shift in device units (600 dpi: 10 mm is 236.2 dots, 5 mm 118.1, each rounded away from
// zero), and every mark of the rendered page moved with it.
TEST_F(HostLayoutTest, AFrontImageShiftTypedIntoItsDialogMovesThePrintedPage) {
    const std::string root = Quote(Machine().Root());
    const std::string pictures = Machine().Root() + "/pictures";
    std::filesystem::create_directories(pictures);
    auto print = [&](const std::string& name) {
        EXPECT_EQ(Host("print --root " + root + " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\" + name +
                       "' --test-page"),
                  0)
            << output_;
        return testkit::ReadHostFile(Machine().Host(u"C:\\Output\\" + winplat::Utf8ToUtf16(name)));
    };
    const std::string plain = print("plain.prn");
    ASSERT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                   Quote(pictures) +
                   " --tab 2 --check 1291 --click 1212 --set 1258=10 --set 1269=5 --end ok --end ok"),
              0)
        << output_;
    EXPECT_NE(output_.find("dialog 135 end ok"), std::string::npos) << output_;
    const std::string shifted = print("shifted.prn");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(shifted.empty());
    const xldec::Result a = DecodeJob(plain), b = DecodeJob(shifted);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    auto origin = [](const xldec::Result& r) {
        for (const xldec::Operation& op : r.ops)
            if (op.name == "SetPageOrigin")
                return std::make_pair(op.At(0x2A).Int(0), op.At(0x2A).Int(1));
        ADD_FAILURE() << "no SetPageOrigin";
        return std::make_pair(int64_t{0}, int64_t{0});
    };
    ASSERT_EQ(a.ops[0].At(0x89).Int(0), 600); // UnitsPerMeasure
    const auto [ax, ay] = origin(a);
    const auto [bx, by] = origin(b);
    EXPECT_EQ(bx - ax, 237) << "10 mm to the right";
    EXPECT_EQ(by - ay, -119) << "5 mm up (the device's y grows downwards)";
    // The rendered pages: the same marks, moved by the shift.
    std::vector<xlraster::Page> pa, pb;
    std::string error;
    ASSERT_TRUE(xlraster::Render(a, &pa, &error)) << error;
    ASSERT_TRUE(xlraster::Render(b, &pb, &error)) << error;
    ASSERT_EQ(pa.size(), 1u);
    ASSERT_EQ(pb.size(), 1u);
    const InkBox ia = InkOf(pa[0]), ib = InkOf(pb[0]);
    ASSERT_GE(ia.left, 0) << "the plain page has marks";
    EXPECT_EQ(ib.left - ia.left, 237);
    EXPECT_EQ(ib.right - ia.right, 237);
    EXPECT_EQ(ib.top - ia.top, -119);
    EXPECT_EQ(ib.bottom - ia.bottom, -119);
}

// Tray 2 is an optional tray: until the Configure page of the printer's properties says it is installed
// (an administrator's setting), choosing it on the Basics page is refused with the rule's message and the
// tray stays what it was.
TEST_F(HostLayoutTest, TrayTwoIsRefusedUntilTheConfigurePageInstallsIt) {
    const std::string root = Quote(Machine().Root());
    const std::string pictures = Quote(Machine().Root() + "/pictures");
    const std::string chooseTray2 = "ui --root " + root +
                                    " --sheet document --printer 'ORVANTE Q8450N' --pictures " + pictures +
                                    " --tab 1 --select 1006=2 --end ok";
    ASSERT_EQ(Host(chooseTray2), 0) << output_;
    EXPECT_NE(output_.find("This tray is not installed."), std::string::npos) << output_;
    ASSERT_EQ(Host("print --root " + root +
                   " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\refused.prn' --test-page"),
              0)
        << output_;
    const std::string refused = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\refused.prn"));
    EXPECT_NE(pjldec::ReadJob(std::vector<uint8_t>(refused.begin(), refused.end())).Setting("MEDIASOURCE"),
              "TRAY2");
    // Configure (the printer sheet's tab 0): the device options' third row, Tray 2, set to Installed.
    Machine().Set("admin", "1");
    ASSERT_EQ(Host("ui --root " + root + " --sheet printer --printer 'ORVANTE Q8450N' --pictures " +
                   pictures + " --tab 0 --select 1078=2 --select 1081=1 --end ok"),
              0)
        << output_;
    Machine().Unset("admin");
    ASSERT_EQ(Host(chooseTray2), 0) << output_;
    EXPECT_EQ(output_.find("This tray is not installed."), std::string::npos) << output_;
    ASSERT_EQ(Host("print --root " + root +
                   " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\taken.prn' --test-page"),
              0)
        << output_;
    const std::string taken = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\taken.prn"));
    EXPECT_EQ(pjldec::ReadJob(std::vector<uint8_t>(taken.begin(), taken.end())).Setting("MEDIASOURCE"),
              "TRAY2");
}

// The Basics page (tab 1) as a user sets it: tray 2 (installed first on the Configure page by an
// administrator), landscape, a user size of 200 x 300 mm typed into its dialog (151, opened by the size
// list's last item), three collated copies with offset, secure print with its password typed into the User
// Setting dialog (131); then the test page is printed with what the sheet stored and read back by the PJL
// reader and the PCL XL decoder.
TEST_F(HostLayoutTest, TheBasicsPagesLandscapeUserSizeTrayCopiesOffsetAndSecurePrintReachTheJob) {
    const std::string root = Quote(Machine().Root());
    const std::string pictures = Machine().Root() + "/pictures";
    std::filesystem::create_directories(pictures);
    Machine().Set("admin", "1");
    ASSERT_EQ(Host("ui --root " + root + " --sheet printer --printer 'ORVANTE Q8450N' --pictures " +
                   Quote(pictures) + " --tab 0 --select 1078=2 --select 1081=1 --end ok"),
              0)
        << output_;
    Machine().Unset("admin");
    ASSERT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                   Quote(pictures) +
                   " --tab 1 --select 1006=2 --check 1023 --select 1000=15 --set 1336=200 --set 1337=300"
                   " --end ok --set 1011=3 --check 1018 --select 1138=1 --set 2027=2468 --end ok --end ok"),
              0)
        << output_;
    EXPECT_NE(output_.find("1273   Static     \"mm [90...320]\""), std::string::npos) << output_;
    EXPECT_NE(output_.find("dialog 151 end ok"), std::string::npos) << output_;
    EXPECT_NE(output_.find("dialog 131 end ok"), std::string::npos) << output_;
    EXPECT_NE(output_.find("result 1"), std::string::npos) << output_;
    ASSERT_EQ(Host("print --root " + root +
                   " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\test.prn' --test-page"),
              0)
        << output_;
    const std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\test.prn"));
    ASSERT_FALSE(job.empty()) << output_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    // The lines of the description's "Landscape", "OutPaperCustomXYI" (1/1000 inch: 200 mm is 7.874 inch,
    // 300 mm 11.811 inch), "OutPaperCustomM" (0.1 mm), "JobOffsetON" and "SecurePrint"; the password only as
    // its digest, never as typed.
    EXPECT_EQ(pjl.Setting("ORIENTATION"), "LANDSCAPE");
    EXPECT_EQ(pjl.Setting("ORVCUSTOMSIZE"), "7874X11811");
    EXPECT_EQ(pjl.Setting("ORVCUSTOMMM"), "2000X3000");
    EXPECT_EQ(pjl.Setting("JOBOFFSET"), "ON");
    EXPECT_EQ(pjl.Setting("MEDIASOURCE"), "TRAY2");
    EXPECT_EQ(pjl.Setting("HOLD"), "ON");
    EXPECT_EQ(pjl.Setting("HOLDTYPE"), "PRIVATE");
    EXPECT_EQ(pjl.Setting("ORVSECUREPASSWORD").size(), 32u);
    EXPECT_EQ(job.find("2468"), std::string::npos) << "the password in the clear";
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Three collated copies of the one page: three sides, each landscape (1) on the custom size (0.1 mm)
    // from tray 2 (MediaSource 5, the lower cassette).
    const std::vector<xldec::Side> sides = xldec::SummariseSides(decoded);
    ASSERT_EQ(sides.size(), 3u);
    for (const xldec::Side& s : sides) {
        EXPECT_EQ(s.orientation, 1);
        EXPECT_EQ(s.size, "2000x3000");
        EXPECT_EQ(s.source, 5);
        EXPECT_EQ(s.copies, 1);
    }
}

// The device sheet (the driver's own printer pages, not the plug-in host's): each page is pictured under its
// template's number, Configure 102 and Settings 107, each a PNG of the whole sheet.
TEST_F(HostLayoutTest, TheDeviceSheetPicturesItsConfigureAndSettingsPagesUnderTheirTemplates) {
    const std::string pictures = Machine().Root() + "/device";
    std::filesystem::create_directories(pictures);
    Machine().Set("admin", "1");
    ASSERT_EQ(Host("ui --root " + Quote(Machine().Root()) +
                   " --sheet device --printer 'ORVANTE Q8450N' --pictures " + Quote(pictures) +
                   " --end cancel"),
              0)
        << output_;
    Machine().Unset("admin");
    for (const char* page : {"102", "107"}) {
        SCOPED_TRACE(page);
        const std::string path = pictures + "/" + page + ".png";
        EXPECT_NE(output_.find(" picture " + path + "\n"), std::string::npos) << output_;
        const std::string png = testkit::ReadHostFile(path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // IHDR: width and height, big-endian, at bytes 16 and 20; the sheet is larger than a page's template.
        auto be32 = [&](size_t at) {
            return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
                   static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
        };
        EXPECT_GT(be32(16), 400u);
        EXPECT_GT(be32(20), 300u);
    }
    EXPECT_NE(output_.find("result "), std::string::npos) << output_;
}

} // namespace
