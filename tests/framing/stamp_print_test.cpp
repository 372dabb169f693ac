// The stamp settings from the printing preferences to the job: the Watermark/Overlay page of the installed
// printer's sheet (DocumentPropertiesW with a prompt), its date/time/page stamp dialog driven as a user
// drives it, then a page printed with the DEVMODE the sheet returned and its PJL header read back.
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
    // The header's share number printed with its eight digits: the fields of the header/footer detail
    // dialog, which the sheet does not open yet, are given in the DEVMODE the sheet starts from.
    std::vector<BYTE> in = Devmode([](DEVMODEW*, OEMDEV* o) {
        o->bHFE_PrintHeader = 1;
        o->bHFE_Digit = 0;
    });
    std::vector<BYTE> out(in.size());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer, nullptr));
    bool sawDialog = false;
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
              }},
              IDOK);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, queue_.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                                  reinterpret_cast<PDEVMODEW>(in.data()),
                                  DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    ClosePrinter(printer);
    EXPECT_TRUE(sawDialog);
    const std::string job = Print(out, 1);
    const pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.Setting("ORVDPENUMBERING"), "ON") << read.Listing();
    EXPECT_EQ(read.Setting("ORVDPENUMSTART"), "12");
    EXPECT_EQ(read.Setting("ORVDPEDATEPOSITION"), "BOTTOMRIGHT");
    EXPECT_EQ(read.Setting("ORVHEADERNUMBER"), "FIXED");
}

} // namespace
