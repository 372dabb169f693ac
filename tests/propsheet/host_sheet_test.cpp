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

#include <cstdlib>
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
    testkit::PrinterSetup setup_;
};

TEST_F(HostSheetTest, PrintingPreferencesKeepWhatThePagesSet) {
    std::string dir = SHEET_PICTURE_DIR;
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

TEST_F(HostSheetTest, PrinterPropertiesAndBadArguments) {
    std::string dir = SHEET_PICTURE_DIR;
    std::string out;
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + dir + "' --end cancel", out), 0)
        << out;
    EXPECT_THAT(out, HasSubstr("sheet \"Sheet Printerのプロパティ\""));
    EXPECT_THAT(out, HasSubstr("result 1"));
    EXPECT_EQ(Run("--sheet printer --printer 'Sheet Printer' --pictures '" + dir + "' --click 4242", out), 8);
    EXPECT_THAT(out, HasSubstr("no control 4242"));
    EXPECT_EQ(Run("--sheet printer --printer 'No Such' --pictures '" + dir + "'", out), 3);
    EXPECT_EQ(Run("--sheet nothing --printer 'Sheet Printer' --pictures '" + dir + "'", out), 2);
}

} // namespace
