// `wdrx7t ui`: a dialog of the test module driven from the command line, its picture and control list.
#include "ui_fixture.hpp"

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <fstream>

namespace {

using ::testing::HasSubstr;

class HostUiTest : public UiTest {
protected:
    int Run(const std::string& arguments, std::string& output) {
        std::string out = Machine().Root() + "/ui.txt";
        std::string command = std::string(WDRX7T_HOST_EXE) + " ui --root '" + Machine().Root() + "' " +
                              arguments + " > '" + out + "' 2>&1";
        int rc = std::system(command.c_str());
        output = testkit::ReadHostFile(out);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

TEST_F(HostUiTest, WritesThePictureAndListsTheControls) {
    std::string picture = Picture("host_dialog100.png");
    std::remove(picture.c_str());
    std::string out;
    ASSERT_EQ(Run(std::string("--module ") + UI_MODULE + " --dialog 100 --picture '" + picture +
                      "' --set 1004=7 --check 1001 --select 1006=1 --click 1003",
                  out),
              0)
        << out;
    EXPECT_THAT(out, HasSubstr("dialog 100 \"テスト ダイアログ\""));
    EXPECT_THAT(out, HasSubstr("1004   Edit       \"7\""));
    EXPECT_THAT(out, HasSubstr("1001   Button     \"両面印刷(&D)\""));
    EXPECT_THAT(out, HasSubstr("enabled visible checked"));
    EXPECT_THAT(out, HasSubstr("1010   Button     \"無効\""));
    EXPECT_THAT(out, HasSubstr("disabled visible"));
    testkit::Picture p;
    ASSERT_TRUE(testkit::LoadPng(picture, p));
    EXPECT_GT(p.width, 300);
}

// A child template (here the driver's overlay form name part, 220 x 164 units) cannot be a top-level window:
// it is shown inside a window of its own size, and the picture is the template's.
TEST_F(HostUiTest, AChildTemplateIsShownInsideAWindowOfItsSize) {
    std::string picture = Picture("host_child108.png");
    std::remove(picture.c_str());
    std::string out;
    ASSERT_EQ(
        Run(std::string("--module ") + DIALOG_LIBRARY + " --dialog 108 --picture '" + picture + "'", out), 0)
        << out;
    EXPECT_THAT(out, HasSubstr("1281   Edit"));
    testkit::Picture p;
    ASSERT_TRUE(testkit::LoadPng(picture, p));
    // 220 x 164 dialog units in the 9-point GUI font: wider than 300 and far smaller than the host's screen.
    EXPECT_GT(p.width, 300);
    EXPECT_LT(p.width, 500);
    EXPECT_GT(p.height, 200);
    EXPECT_LT(p.height, 400);
}

TEST_F(HostUiTest, MissingModuleTemplateOrControlExitNonZero) {
    std::string out;
    std::string picture = Picture("host_missing.png");
    EXPECT_EQ(Run(std::string("--module ") + UI_MODULE + " --dialog 999 --picture '" + picture + "'", out),
              4);
    EXPECT_THAT(out, HasSubstr("has no dialog 999"));
    EXPECT_EQ(Run("--module NOSUCH.DLL --dialog 100 --picture '" + picture + "'", out), 3);
    EXPECT_THAT(out, HasSubstr("cannot load the module NOSUCH.DLL"));
    EXPECT_EQ(
        Run(std::string("--module ") + UI_MODULE + " --dialog 300 --picture '" + picture + "' --click 4242",
            out),
        8);
    EXPECT_THAT(out, HasSubstr("no control 4242"));
    EXPECT_EQ(Run("--dialog 100", out), 2);
    // The Japanese template asked for by its language.
    EXPECT_EQ(Run(std::string("--module ") + UI_MODULE + " --dialog 300 --language 0x0411 --picture '" +
                      picture + "'",
                  out),
              0)
        << out;
}

} // namespace
