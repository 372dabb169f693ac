// The stamp settings from the printing preferences to the job: the Watermark/Overlay page of the installed
// printer's sheet (DocumentPropertiesW with a prompt), its date/time/page stamp dialog and its header/footer
// detail dialog (with the share number dialog it opens) driven as a user drives them, then a page printed
// with the DEVMODE the sheet returned and its PJL header read back.
#include <gtest/gtest.h>
#include <testkit/ui.hpp>

#include <commctrl.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

class StampPrintTest : public FramingTest {};

TEST_F(StampPrintTest, TheStampDialogsSettingsReachTheJobHeader) {
    testkit::Ui ui([](const std::string& s) { ADD_FAILURE() << s; });
    InitCommonControls();
    // The sheet starts from settings without the header's share number and with its needed digits only.
    std::vector<BYTE> in = Devmode([](DEVMODEW*, OEMDEV* o) {
        o->bHFE_PrintHeader = 0;
        o->bHFE_Digit = 1;
    });
    std::vector<BYTE> out(in.size());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer, nullptr));
    bool sawDialog = false, sawDetail = false, sawShareNumber = false;
    // The header's share number printed with its eight digits.
    ui.Script(185, {[&](testkit::Ui& u, HWND d) {
                  sawDetail = true;
                  u.Check(d, 2247);
                  u.ClickItem(d, 2251);
              }},
              IDOK);
    ui.Script(183, {[&](testkit::Ui& u, HWND d) {
                  sawShareNumber = true;
                  u.ClickItem(d, 2167);
              }},
              IDOK);
    ui.Script(224, {[&](testkit::Ui& u, HWND d) {
                  sawDialog = true;
                  u.Check(d, 2602);
                  u.SetText(d, 1714, u"12");
                  u.Select(d, 2066, 8); // the ninth position: bottom right
              }},
              IDOK);
    ui.Script(0, {[&](testkit::Ui& u, HWND sheet) {
                  u.ClickTab(sheet, 4);
                  HWND page = testkit::Ui::CurrentPage(sheet);
                  ASSERT_NE(page, nullptr);
                  u.Check(page, 1202);
                  u.Check(page, 2113);
                  u.ClickItem(page, 2115);
                  u.ClickItem(page, 1162);
              }},
              IDOK);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, queue_.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                                  reinterpret_cast<PDEVMODEW>(in.data()),
                                  DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    ClosePrinter(printer);
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(sawDetail);
    EXPECT_TRUE(sawShareNumber);
    const std::string job = Print(out, 1);
    const pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.Setting("ORVDPENUMBERING"), "ON") << read.Listing();
    EXPECT_EQ(read.Setting("ORVDPENUMSTART"), "12");
    EXPECT_EQ(read.Setting("ORVDPEDATEPOSITION"), "BOTTOMRIGHT");
    EXPECT_EQ(read.Setting("ORVHEADERNUMBER"), "FIXED");
}

} // namespace
