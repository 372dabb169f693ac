// `wdrx7t ui --sheet`: the printer's sheets opened from the command line in another process, driven by the
// scripted actions, with a picture of each page, and what the sheet left behind.
#include <winspool.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

class HostSheetTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.printerName = u"Sheet Printer";
        setup_.driverName = u"Sheet driver";
        setup_.driverDir = testkit::MakeStandInDriver(Machine().Root() + "/sheet-driver", setup_);
        ASSERT_TRUE(
            testkit::CopyHostFile(SHEET_MODULE_DIR "/WDRX7T_C.DLL", setup_.driverDir + "/WDRX7T_C.DLL"));
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
    }
    int Run(const std::string& arguments, std::string& output) {
        std::string out = Machine().Root() + "/sheet.txt";
        std::string command = std::string(WDRX7T_HOST_EXE) + " ui --root '" + Machine().Root() + "' " +
                              arguments + " > '" + out + "' 2>&1";
        int rc = std::system(command.c_str());
        output = testkit::ReadHostFile(out);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // The pictures of one test, apart from those of the tests that run beside it.
    static std::string PictureDir() {
        return std::string(SHEET_PICTURE_DIR) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    testkit::PrinterSetup setup_;
};

TEST_F(HostSheetTest, PrintingPreferencesKeepWhatThePagesSet) {
    std::string dir = PictureDir();
    std::string out;
    ASSERT_EQ(Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir +
                      "' --set 1001=25 --tab 1 --check 2001 --end ok",
                  out),
              0)
        << out;
    EXPECT_THAT(out, HasSubstr("page 1 \"基本設定\" picture " + dir + "/page1.png"));
    EXPECT_THAT(out, HasSubstr("page 2 \"仕上げ\" picture " + dir + "/page2.png"));
    EXPECT_THAT(out, HasSubstr("sheet \"Sheet Printer 印刷設定\""));
    EXPECT_THAT(out, HasSubstr("result 1"));
    testkit::Picture second;
    ASSERT_TRUE(testkit::LoadPng(dir + "/page2.png", second));
    EXPECT_GT(second.width, 300);
    // On OK the pages' DEVMODE became the user's.
    HANDLE printer = nullptr;
    std::u16string name = setup_.printerName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 9, info.data(), needed, &needed));
    auto* dm = reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->dmCopies, 25);
    ClosePrinter(printer);
}

// The page's Details button opens a modal dialog: the actions after the click act inside it, its --end
// ends it with its picture and controls listed, and the last --end ends the sheet.
TEST_F(HostSheetTest, ADialogOpenedFromAPageTakesTheActionsUntilItsEnd) {
    std::string dir = PictureDir();
    std::string out;
    std::remove((dir + "/dialog300.png").c_str());
    ASSERT_EQ(Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir +
                      "' --click 1002 --set 1001=7 --end ok --end ok",
                  out),
              0)
        << out;
    EXPECT_THAT(out, HasSubstr("dialog 300 \"詳細\" picture " + dir + "/dialog300.png"));
    EXPECT_THAT(out, HasSubstr("1001   Edit       \"7\""));
    EXPECT_THAT(out, HasSubstr("1      Button     \"OK\""));
    EXPECT_THAT(out, HasSubstr("dialog 300 end ok"));
    EXPECT_THAT(out, HasSubstr("page 1 \"基本設定\" picture " + dir + "/page1.png"));
    EXPECT_THAT(out, HasSubstr("result 1"));
    testkit::Picture dialog;
    ASSERT_TRUE(testkit::LoadPng(dir + "/dialog300.png", dialog));
    EXPECT_GT(dialog.width, 200);
    EXPECT_LT(dialog.width, 400) << "the dialog's own picture, not the sheet's";
    // OK in the dialog put 7 into the page's copies, and OK on the sheet made them the user's.
    HANDLE printer = nullptr;
    std::u16string name = setup_.printerName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 9, info.data(), needed, &needed));
    auto* dm = reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->dmCopies, 7);
    ClosePrinter(printer);
}

TEST_F(HostSheetTest, ActionsThatDoNotFitTheWindowInFrontAreReported) {
    std::string dir = PictureDir();
    std::string out;
    // A dialog left open is pictured and cancelled; the sheet then ends with OK.
    EXPECT_EQ(Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir + "' --click 1002", out), 0)
        << out;
    EXPECT_THAT(out, HasSubstr("dialog 300 is still open after the actions: cancel"));
    EXPECT_THAT(out, HasSubstr("dialog 300 end cancel"));
    EXPECT_THAT(out, HasSubstr("result 1"));
    // The sheet's tabs are not the dialog's.
    EXPECT_EQ(Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir +
                      "' --click 1002 --tab 1 --end cancel --end ok",
                  out),
              8);
    EXPECT_THAT(out, HasSubstr("--tab acts on the sheet, but the dialog 300 is in front"));
    EXPECT_EQ(Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir +
                      "' --click 1002 --set 4242=1 "
                      "--end cancel --end ok",
                  out),
              8);
    EXPECT_THAT(out, HasSubstr("the dialog 300 has no control 4242"));
    // Nothing is left to act on once the sheet has ended.
    EXPECT_EQ(
        Run("--sheet document --printer 'Sheet Printer' --pictures '" + dir + "' --end ok --click 1002", out),
        8);
    EXPECT_THAT(out, HasSubstr("1 action(s) left when the sheet had ended"));
}

TEST_F(HostSheetTest, PrinterPropertiesAndBadArguments) {
    std::string dir = PictureDir();
    std::string out;
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + dir + "' --end cancel", out), 0)
        << out;
    EXPECT_THAT(out, HasSubstr("sheet \"Sheet Printerのプロパティ\""));
    EXPECT_THAT(out, HasSubstr("result 1"));
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + dir + "' --click 4242", out), 8);
    EXPECT_THAT(out, HasSubstr("no control 4242"));
    EXPECT_EQ(Run("--sheet printer --printer 'No Such' --pictures '" + dir + "'", out), 3);
    EXPECT_EQ(Run("--sheet nothing --printer 'Sheet Printer' --pictures '" + dir + "'", out), 2);
    // A pictures folder that does not exist yet is made; one that cannot be made is refused before the sheet
    // opens.
    std::string fresh = Machine().Root() + "/new/pictures";
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + fresh + "' --end cancel", out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(fresh + "/page1.png")) << out;
    std::string blocker = Machine().Root() + "/a-file";
    std::ofstream(blocker) << "not a folder";
    std::string blocked = blocker + "/pictures";
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + blocked + "' --end cancel", out),
              1);
    EXPECT_THAT(out, HasSubstr("cannot make the folder"));
}

} // namespace
