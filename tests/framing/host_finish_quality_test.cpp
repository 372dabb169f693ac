// The Finishing page on My Tab and the Quality and Other pages as a user meets them from the command line:
// `wdrx7t ui` sets the controls of the installed Q8450N's printing preferences (My Tab's own Edit dialog
// gathers the Finishing groups first), `wdrx7t print --test-page` prints with what they stored, and the job
// is read back by the independent PJL reader and PCL XL decoder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

class HostFinishQualityTest : public FramingTest {
protected:
    int Host(const std::string& args) {
        std::string log = Machine().Root() + "/host-output.txt";
        std::string command = std::string(WDRX7T_HOST_EXE) + " " + args + " > " + Quote(log) + " 2>&1";
        int status = std::system(command.c_str());
        output_ = testkit::ReadHostFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs the sheet with these actions, then prints the test page; the job file's bytes.
    std::string SetAndPrint(const std::string& actions) {
        const std::string root = Quote(Machine().Root());
        const std::string pictures = Machine().Root() + "/pictures";
        std::filesystem::create_directories(pictures);
        EXPECT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                       Quote(pictures) + " " + actions),
                  0)
            << output_;
        EXPECT_NE(output_.find("result 1"), std::string::npos) << output_;
        sheetOutput_ = output_;
        EXPECT_EQ(Host("print --root " + root +
                       " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\test.prn' --test-page"),
                  0)
            << output_;
        return testkit::ReadHostFile(Machine().Host(u"C:\\Output\\test.prn"));
    }
    // The administrator fits the staple finisher and the 2/3-hole punch unit on the printer's Configure page
    // (device option rows 9 and 10).
    void FitFinisher() {
        Machine().Set("admin", "1");
        ASSERT_EQ(Host("ui --root " + Quote(Machine().Root()) +
                       " --sheet printer --printer 'ORVANTE Q8450N' --pictures " +
                       Quote(Machine().Root() + "/printer") +
                       " --select 1078=9 --select 1081=1 --select 1078=10 --select 1081=1 --end ok"),
                  0)
            << output_;
        Machine().Unset("admin");
    }
    std::string sheetOutput_;
    std::string output_;
};

// The Edit dialog of My Tab (tab 0) with its Finishing tab (2): the groups of the given rows of that tab to
// the left column, OK.
std::string ArrangeFinishing(std::initializer_list<int> rows) {
    std::string a = "--tab 0 --click 811 --select 843=2";
    for (int r : rows)
        a += " --select 822=" + std::to_string(r) + " --click 827";
    return a + " --end ok";
}

// The Finishing groups gathered on My Tab through its Edit dialog; on the hosted controls centre erase, the
// finisher's upper tray and the reverse order; on the Layout page (tab 2) the centre print position through
// its dialog (163).
TEST_F(HostFinishQualityTest, FinishingSetOnMyTabReachesTheJob) {
    const std::string job =
        SetAndPrint(ArrangeFinishing({3, 4, 5}) + " --check 1781 --select 1179=2 --select 1144=1"
                                                  " --tab 2 --click 1204 --click 1893 --end ok --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    EXPECT_NE(sheetOutput_.find("dialog 820 end ok"), std::string::npos) << sheetOutput_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    // "CenterEraseON", the tray's command, and the reverse order (face down, last page first).
    EXPECT_EQ(pjl.Setting("ORVCENTERERASE"), "ON");
    EXPECT_EQ(pjl.Setting("OUTBIN"), "FINISHERUPPER");
    EXPECT_EQ(pjl.Setting("ORVOUTPUTORDER"), "FACEDOWNN1");
    EXPECT_EQ(pjl.Setting("ORVPRINTPOSITION"), "CENTER");
    EXPECT_EQ(pjl.Setting("ORVSTAPLE"), "OFF") << "no finisher fitted: staple stays off";
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(xldec::SummariseSides(decoded).size(), 1u);
}

// With the finisher and punch unit fitted: the left binding edge on the Layout page (tab 2; the automatic
// edge of a portrait A4 sheet is its top, which rules the left positions out), then on the hosted controls
// two staples on the left, two holes on the left and the finisher's upper tray.
TEST_F(HostFinishQualityTest, StaplesAndHolesSetOnMyTabWithTheFinisherFittedReachTheJob) {
    FitFinisher();
    const std::string job = SetAndPrint("--tab 2 --select 1046=1 " + ArrangeFinishing({0, 1, 4}) +
                                        " --check 1026 --select 1047=3 --check 1029 --select 1050=1"
                                        " --select 1179=2 --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    EXPECT_EQ(sheetOutput_.find("message box"), std::string::npos) << "no choice refused: " << sheetOutput_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVBINDING"), "LEFT");
    // The lines of the Staple item, "FinishAny2Point" and "TwoHoles" (two holes).
    EXPECT_EQ(pjl.Setting("ORVSTAPLE"), "ANY2POINT");
    EXPECT_EQ(pjl.Setting("ORVFINISH"), "ANY2POINT");
    EXPECT_EQ(pjl.Setting("ORVPUNCH"), "2");
    EXPECT_EQ(pjl.Setting("OUTBIN"), "FINISHERUPPER");
}

// Without the binding edge set, the automatic edge of the portrait A4 sheet is its top: two staples on the
// left and two holes on the left are refused with the binding edge's message and the job carries neither.
TEST_F(HostFinishQualityTest, LeftStaplesAndHolesAreRefusedOnTheAutomaticTopEdge) {
    FitFinisher();
    const std::string job = SetAndPrint(
        ArrangeFinishing({0, 1}) + " --check 1026 --select 1047=3 --check 1029 --select 1050=1 --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    EXPECT_NE(sheetOutput_.find("does not fit the binding edge"), std::string::npos) << sheetOutput_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVBINDING"), "TOP");
    EXPECT_NE(pjl.Setting("ORVFINISH"), "ANY2POINT");
    EXPECT_EQ(pjl.Setting("ORVPUNCH"), "OFF");
}

// Quality (tab 5): Photo colour matching, black and white, 1200 dpi, toner save, brightness +10 through the
// Color Adjustment dialog (197); Other (tab 6): rectangle output off (it is on by default) and e-mail
// notification to an address typed in.
TEST_F(HostFinishQualityTest, QualityAndOtherSetAsAUserReachTheJob) {
    const std::string job = SetAndPrint("--tab 5 --select 1028=2 --select 1833=3 --select 1013=1 --check 1009"
                                        " --click 1295 --set 1453=10 --end ok"
                                        " --tab 6 --click 2527 --check 1218 --set 1880=a@b.example --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("RENDERMODE"), "GRAYSCALE");
    EXPECT_EQ(pjl.Setting("RESOLUTION"), "1200");
    EXPECT_EQ(pjl.Setting("ECONOMODE"), "ON");
    EXPECT_EQ(pjl.Setting("ORVCOLORSETTING"), "PHOTO");
    EXPECT_EQ(pjl.Setting("ORVBRIGHTNESS"), "+2") << "the brightness in steps of five";
    EXPECT_EQ(pjl.Setting("ORVRECTOUT"), "OFF");
    EXPECT_EQ(pjl.Setting("ORVMAILTO"), "a@b.example");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_FALSE(decoded.ops.empty());
    EXPECT_EQ(decoded.ops[0].At(0x89).Int(0), 1200); // UnitsPerMeasure
    EXPECT_EQ(decoded.ops[0].At(0x89).Int(1), 1200);
    EXPECT_EQ(xldec::SummariseSides(decoded).size(), 1u);
}

// The fonts the job draws its texts with, by the text's first characters: the FontName in force at each
// Text operator (names without their blank padding), and the names of the fonts the job downloads.
struct JobFonts {
    std::vector<std::pair<std::string, std::string>> texts; // (font, text)
    std::vector<std::string> downloaded;
    std::string FontOf(const std::string& start) const {
        for (const auto& [font, text] : texts)
            if (text.compare(0, start.size(), start) == 0)
                return font;
        return "(no such text)";
    }
};

JobFonts FontsOf(const xldec::Result& r) {
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    JobFonts out;
    std::string font;
    for (const xldec::Operation& op : r.ops) {
        for (const xldec::Attribute& a : op.attrs) {
            if (a.name != "FontName")
                continue;
            if (op.name == "SetFont")
                font = trimmed(a.value.Text());
            if (op.name == "BeginFontHeader")
                out.downloaded.push_back(trimmed(a.value.Text()));
        }
        if (op.name != "Text")
            continue;
        std::string text;
        for (const xldec::Attribute& a : op.attrs)
            if (a.name == "TextData")
                for (size_t i = 0; i < a.value.Count(); i++)
                    text += static_cast<char>(a.value.Int(i));
        out.texts.emplace_back(font, text);
    }
    return out;
}

// Font Setting (121, from the Quality page's button 1301): the rows picked by their TrueType names, Arial to
// be replaced by the resident Helvetica and Times New Roman (a row further down) by CG Times; the test
// page's Arial lines are then drawn with the resident Helvetica (regular and bold) and its Times New Roman
// line with CG Times, no TrueType font of those names is downloaded, and Courier New keeps its row.
TEST_F(HostFinishQualityTest, ArialSubstitutedByAResidentFontAsAUserReachesTheJob) {
    const std::string job = SetAndPrint("--tab 5 --click 1301 --check 1492"
                                        " --select-text 1496=Arial --select-text 1283=Helvetica"
                                        " --select-text '1496=Times New Roman' --select-text '1283=CG Times'"
                                        " --end ok --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    EXPECT_NE(sheetOutput_.find("dialog 121 end ok"), std::string::npos) << sheetOutput_;
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const JobFonts fonts = FontsOf(decoded);
    EXPECT_EQ(fonts.FontOf("ORVANTE Q8450N test page"), "Helvetica     Bd") << "24 pt bold Arial";
    EXPECT_EQ(fonts.FontOf("Arial 12 pt"), "Helvetica");
    EXPECT_EQ(fonts.FontOf("Arial 8 pt"), "Helvetica");
    EXPECT_EQ(fonts.FontOf("Times New Roman 14 pt italic").rfind("CGTimes", 0), 0u)
        << fonts.FontOf("Times New Roman 14 pt italic");
    EXPECT_EQ(fonts.FontOf("Courier New 10 pt"), "Courier");
    for (const std::string& name : fonts.downloaded) {
        EXPECT_EQ(name.find("Arial"), std::string::npos) << name;
        EXPECT_EQ(name.find("Times"), std::string::npos) << name;
    }
}

} // namespace

// Quality (tab 5): Custom colour matching, its Setting dialog (125) and there the Color Adjust dialog (146):
// each object set apart, photographs chosen, the colour balance tab with yellow +3 and black -2, OK; back in
// Color Setting photographic images and black-only text, OK, OK. The job printed then carries the Custom
// column (the printer's command file has no line for the adjustment groups), and a settings export through
// a DC of the printer holds the photographs' balance, every other group as it was.
TEST_F(HostFinishQualityTest, APerObjectColourAdjustmentSetInTheColorAdjustDialogReachesTheJobsSettings) {
    const std::string job = SetAndPrint("--tab 5 --select 1028=8 --click 1007 --click 1146 --click 1741"
                                        " --select 1739=1 --select 1877=1 --set 1771=3 --set 1487=-2"
                                        " --end ok --select 1354=1 --select 1334=2 --end ok --end ok");
    ASSERT_FALSE(job.empty()) << output_;
    EXPECT_NE(sheetOutput_.find("dialog 146 end ok"), std::string::npos) << sheetOutput_;
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("ORVCOLORSETTING"), "CUSTOM");
    // The Custom column: what Color Setting set (photographic images, black-only text), the rest as stored.
    EXPECT_EQ(pjl.Setting("ORVIMAGEMATCH"), "PHOTOGRAPHIC");
    EXPECT_EQ(pjl.Setting("ORVTEXTGRAY"), "BLACKONLY");
    EXPECT_EQ(pjl.Setting("ORVTEXTMATCH"), "VIVID");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(xldec::SummariseSides(decoded).size(), 1u);
    ASSERT_EQ(Host("settings export --root " + Quote(Machine().Root()) +
                   " --printer 'ORVANTE Q8450N' --file 'C:\\Output\\settings.txt'"),
              0)
        << output_;
    const std::string exported = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\settings.txt"));
    ASSERT_FALSE(exported.empty()) << output_;
    // Whole lines (the file may end them with CR LF).
    auto holds = [&](const std::string& line) {
        for (size_t at = exported.find(line); at != std::string::npos; at = exported.find(line, at + 1)) {
            const size_t end = at + line.size();
            if ((at == 0 || exported[at - 1] == '\n') &&
                (end == exported.size() || exported[end] == '\r' || exported[end] == '\n'))
                return true;
        }
        return false;
    };
    for (const char* line :
         {"ColorAdjustMFP.nMatchSettings=1", "ColorAdjustMFP.nMatchType=1",
          "ColorAdjustMFP.EachPhoto.Balance.nYellow=3", "ColorAdjustMFP.EachPhoto.Balance.nBlack=-2",
          "ColorAdjustMFP.BalanceAll.nYellow=0", "ColorAdjustMFP.EachText.Balance.nYellow=0",
          "ColorAdjustMFP.EachEtcType2.Balance.nBlack=0"})
        EXPECT_TRUE(holds(line)) << line;
}
