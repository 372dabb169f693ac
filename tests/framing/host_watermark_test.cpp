// A watermark as a user prints it: `wdrx7t ui` switches the built-in DRAFT watermark on in the installed
// Q8450N's printing preferences, `wdrx7t print` prints a two-page text file with what the sheet stored, and
// the job is read back by the independent PJL reader and PCL XL decoder. The watermark is drawn with a
// resident font of the printer: the job carries its text, font and angle, which the test renderer does not
// draw, so the pages are checked as the decoder reads them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// What one page of the job draws as text: the texts in order, each with the font, the angle and the palette
// in force (the watermark's brush is a pattern over a two-colour palette: its colour, then white).
struct PageText {
    std::string font, text;
    int64_t angle = 0;
    std::vector<int64_t> palette;
};

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::vector<std::vector<PageText>> TextsPerPage(const xldec::Result& r) {
    std::vector<std::vector<PageText>> pages;
    PageText state;
    for (const xldec::Operation& op : r.ops) {
        if (op.name == "BeginPage")
            pages.emplace_back();
        for (const xldec::Attribute& a : op.attrs) {
            if (a.name == "FontName")
                state.font = Trimmed(a.value.Text());
            if (a.name == "CharAngle")
                state.angle = a.value.real ? static_cast<int64_t>(a.value.Real()) : a.value.Int();
            if (a.name == "PaletteData")
                state.palette = a.value.ints;
        }
        if (op.name == "Text" && !pages.empty()) {
            PageText t = state;
            t.text.clear();
            for (const xldec::Attribute& a : op.attrs)
                if (a.name == "TextData")
                    for (size_t i = 0; i < a.value.Count(); i++)
                        t.text += static_cast<char>(a.value.Int(i));
            pages.back().push_back(t);
        }
    }
    return pages;
}

class HostWatermarkTest : public FramingTest {
protected:
    int Host(const std::string& args) {
        std::string log = Machine().Root() + "/host-output.txt";
        std::string command = std::string(WDRX7T_HOST_EXE) + " " + args + " > " + Quote(log) + " 2>&1";
        int status = std::system(command.c_str());
        output_ = testkit::ReadHostFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Sets the Watermark/Overlay page, prints two pages and returns the texts of each page.
    std::vector<std::vector<PageText>> PrintWith(const std::string& pageActions, std::string* job) {
        const std::string root = Quote(Machine().Root());
        const std::string pictures = Machine().Root() + "/pictures";
        std::filesystem::create_directories(pictures);
        EXPECT_EQ(Host("ui --root " + root + " --sheet document --printer 'ORVANTE Q8450N' --pictures " +
                       Quote(pictures) + " " + pageActions + " --end ok"),
                  0)
            << output_;
        EXPECT_NE(output_.find("result 1"), std::string::npos) << output_;
        uiOutput_ = output_;
        const std::string input = Machine().Root() + "/two.txt";
        {
            std::ofstream out(input, std::ios::binary);
            out << "First page\n\fSecond page\n";
        }
        EXPECT_EQ(Host("print --root " + root +
                       " --printer 'ORVANTE Q8450N' --output 'C:\\Output\\two.prn' " + Quote(input)),
                  0)
            << output_;
        *job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\two.prn"));
        const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job->begin(), job->end()));
        EXPECT_TRUE(pjl.ok) << pjl.error;
        const xldec::Result decoded = DecodeJob(*job);
        EXPECT_TRUE(decoded.ok) << decoded.error;
        return TextsPerPage(decoded);
    }
    static bool HasWatermark(const std::vector<PageText>& page, const std::string& text) {
        for (const PageText& t : page)
            if (t.text == text)
                return true;
        return false;
    }
    std::string output_, uiOutput_;
};

// The built-in DRAFT (text "Draft", Arial, 45 degrees, red) switched on and picked in the page's list.
TEST_F(HostWatermarkTest, DraftChosenOnThePagePrintsOnBothPagesRotatedInRed) {
    std::string job;
    const auto pages = PrintWith("--tab 4 --check 1208 --select 1280=4", &job);
    ASSERT_EQ(pages.size(), 2u) << output_;
    for (size_t p = 0; p < pages.size(); p++) {
        SCOPED_TRACE(p + 1);
        const PageText* found = nullptr;
        for (const PageText& t : pages[p])
            if (t.text == "Draft")
                found = &t;
        ASSERT_NE(found, nullptr) << DecodeJob(job).Listing();
        EXPECT_EQ(found->angle, 45);
        EXPECT_EQ(found->font, "Arial");
        ASSERT_GE(found->palette.size(), 3u);
        EXPECT_EQ(std::vector<int64_t>(found->palette.begin(), found->palette.begin() + 3),
                  (std::vector<int64_t>{255, 0, 0}));
    }
}

TEST_F(HostWatermarkTest, SwitchedOffTheWatermarkPrintsOnNoPage) {
    std::string job;
    const auto pages = PrintWith("--tab 4 --select 1280=4", &job);
    ASSERT_EQ(pages.size(), 2u) << output_;
    EXPECT_FALSE(HasWatermark(pages[0], "Draft"));
    EXPECT_FALSE(HasWatermark(pages[1], "Draft"));
}

// A user who may not administer the printer makes a watermark of their own (kept in the per-user store) in
// the Watermark Setting dialog (111) opened from the page, for the first page only; the job takes it.
TEST_F(HostWatermarkTest, AUsersOwnFirstPageOnlyWatermarkPrintsOnTheFirstPageOnly) {
    std::string job;
    const auto pages = PrintWith("--tab 4 --check 1208 --click 1255 --click 1602 --set 1677=Mine"
                                 " --set '1678=MY OWN' --check 1054 --end ok",
                                 &job);
    ASSERT_EQ(pages.size(), 2u) << output_;
    EXPECT_NE(uiOutput_.find("dialog 111 end ok"), std::string::npos) << uiOutput_;
    EXPECT_TRUE(HasWatermark(pages[0], "MY OWN")) << DecodeJob(job).Listing();
    EXPECT_FALSE(HasWatermark(pages[1], "MY OWN"));
}

} // namespace
