// The Quality, Other and Basics pages as an application meets them: DocumentPropertiesW with DM_IN_PROMPT on
// the installed Q8450N shows the printing preferences over the application's DEVMODE; the pages are set
// through window messages as a user sets them, and the DEVMODE handed back is printed through a printer DC
// and read back by the independent PJL reader and PCL XL decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <testkit/ui.hpp>

#include "framing_fixture.hpp"
#include "pjlreader.h"

namespace {

using namespace framingtest;

class QualityPromptTest : public FramingTest {
protected:
    void SetUp() override {
        FramingTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer_, nullptr));
        const LONG size = DocumentPropertiesW(nullptr, printer_, queue_.data(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        in_.assign(static_cast<size_t>(size), 0);
        ASSERT_GE(DocumentPropertiesW(nullptr, printer_, queue_.data(), Dm(in_), nullptr, DM_OUT_BUFFER), 0);
    }
    void TearDown() override {
        if (printer_)
            ClosePrinter(printer_);
        ui_.reset();
        FramingTest::TearDown();
    }
    static PDEVMODEW Dm(std::vector<BYTE>& v) { return reinterpret_cast<PDEVMODEW>(v.data()); }
    static const OEMDEV& Oem(const std::vector<BYTE>& v) {
        return reinterpret_cast<const DRVDEVMODE*>(v.data())->OemDev;
    }
    // The sheet over the application's DEVMODE with these steps on its pages, ended with `end`; the result.
    LONG Prompt(std::vector<testkit::UiAction> steps, int end) {
        steps.push_back([end](testkit::Ui& u, HWND sheet) {
            u.PressSheetButton(sheet, end == IDOK ? PSBTN_OK : PSBTN_CANCEL);
        });
        ui_->Steps(std::move(steps));
        out_.assign(in_.size(), 0);
        return DocumentPropertiesW(nullptr, printer_, queue_.data(), Dm(out_), Dm(in_),
                                   DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
    }
    // Quality (tab 5): black and white, 1200 dpi, toner save; Other (tab 6): e-mail notification to an
    // address and rectangle output off.
    std::vector<testkit::UiAction> Edits() {
        return {[](testkit::Ui& u, HWND sheet) {
                    u.ClickTab(sheet, 5);
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    u.Select(page, 1833, 3);
                    u.Select(page, 1013, 1);
                    u.Check(page, 1009, true);
                },
                [](testkit::Ui& u, HWND sheet) {
                    u.ClickTab(sheet, 6);
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    u.Check(page, 1218, true);
                    u.SetText(page, 1880, u"a@b.example");
                    u.Check(page, 2527, false);
                }};
    }

    std::unique_ptr<testkit::Ui> ui_;
    HANDLE printer_ = nullptr;
    std::vector<BYTE> in_, out_;
};

TEST_F(QualityPromptTest, OkHandsBackTheSettingsAndTheirJobCarriesThem) {
    ASSERT_EQ(Prompt(Edits(), IDOK), IDOK);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    const OEMDEV& o = Oem(out_);
    EXPECT_EQ(o.nColorMode, 1);
    EXPECT_EQ(o.bTonerSave, 1);
    EXPECT_EQ(o.nEmailNotify, 1);
    EXPECT_EQ(std::u16string(o.szEmailAddress), u"a@b.example");
    EXPECT_EQ(o.bRectOutMode, 0);
    EXPECT_EQ(Dm(out_)->dmPrintQuality, 1200);
    EXPECT_EQ(Dm(out_)->dmColor, DMCOLOR_MONOCHROME);

    const std::string job = Print(out_, 1);
    ASSERT_FALSE(job.empty());
    const pjldec::Job pjl = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    ASSERT_TRUE(pjl.ok) << pjl.error;
    EXPECT_EQ(pjl.Setting("RENDERMODE"), "GRAYSCALE");
    EXPECT_EQ(pjl.Setting("RESOLUTION"), "1200");
    EXPECT_EQ(pjl.Setting("ECONOMODE"), "ON");
    EXPECT_EQ(pjl.Setting("ORVMAILTO"), "a@b.example");
    EXPECT_EQ(pjl.Setting("ORVRECTOUT"), "OFF");
    const xldec::Result decoded = DecodeJob(job);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_FALSE(decoded.ops.empty());
    EXPECT_EQ(decoded.ops[0].At(0x89).Int(0), 1200); // UnitsPerMeasure
    EXPECT_EQ(decoded.ops[0].At(0x89).Int(1), 1200);
}

TEST_F(QualityPromptTest, CancelAfterTheSameEditsHandsBackTheApplicationsDevmodeUnchanged) {
    const std::vector<BYTE> before = in_;
    ASSERT_EQ(Prompt(Edits(), IDCANCEL), IDCANCEL);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    EXPECT_EQ(in_, before) << "the input is never written";
    // The printer's preferences are untouched too.
    std::vector<BYTE> now(in_.size());
    ASSERT_GE(DocumentPropertiesW(nullptr, printer_, queue_.data(), Dm(now), nullptr, DM_OUT_BUFFER), 0);
    EXPECT_EQ(std::memcmp(&Oem(now), &Oem(before), sizeof(OEMDEV)), 0);
}

// The Basics page (tab 1) through the same prompt: landscape, three copies, offset. OK hands them back in
// the DEVMODE's public and private fields; Cancel leaves the application's DEVMODE as it was.
TEST_F(QualityPromptTest, TheBasicsPageHandsBackItsSettingsOnOkAndLeavesTheApplicationsDevmodeOnCancel) {
    const std::vector<BYTE> before = in_;
    auto basics = [](testkit::Ui& u, HWND sheet) {
        u.ClickTab(sheet, 1);
        HWND page = testkit::Ui::CurrentPage(sheet);
        u.ClickItem(page, 1023);
        u.SetText(page, 1011, u"3");
        u.Check(page, 1018, true);
    };
    ASSERT_EQ(Prompt({basics}, IDOK), IDOK);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    EXPECT_EQ(Dm(out_)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Dm(out_)->dmCopies, 3);
    EXPECT_EQ(Oem(out_).nOrientation, 2);
    EXPECT_EQ(Oem(out_).nCopies, 3);
    EXPECT_EQ(Oem(out_).bJobOffset, 1);
    EXPECT_EQ(in_, before) << "the input is never written";

    ASSERT_EQ(Prompt({basics}, IDCANCEL), IDCANCEL);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    EXPECT_EQ(in_, before);
}

// An application's DEVMODE whose private part is too short (64 bytes where the driver keeps thousands, and
// those 64 of no meaning): the sheet opens on sane settings with the application's public fields (four
// copies, landscape), and OK hands back a whole DEVMODE that keeps them; nothing of the short part is read
// as settings.
TEST_F(QualityPromptTest, AShortPrivatePartOpensOnSaneSettingsAndKeepsThePublicFields) {
    std::vector<BYTE> defaults = in_;
    const WORD publicSize = Dm(in_)->dmSize;
    ASSERT_GT(Dm(in_)->dmDriverExtra, 64);
    std::vector<BYTE> shortDm(in_.begin(), in_.begin() + publicSize);
    shortDm.resize(publicSize + 64, 0xAB);
    Dm(shortDm)->dmDriverExtra = 64;
    Dm(shortDm)->dmCopies = 4;
    Dm(shortDm)->dmOrientation = DMORIENT_LANDSCAPE;
    Dm(shortDm)->dmFields |= DM_COPIES | DM_ORIENTATION;
    BOOL number = FALSE;
    UINT shownCopies = 0;
    bool landscape = false, portrait = true;
    LRESULT paper = CB_ERR;
    ui_->Steps({[&](testkit::Ui& u, HWND sheet) {
                    u.ClickTab(sheet, 1);
                    HWND page = testkit::Ui::CurrentPage(sheet);
                    shownCopies = GetDlgItemInt(page, 1011, &number, FALSE);
                    landscape = IsDlgButtonChecked(page, 1023) == BST_CHECKED;
                    portrait = IsDlgButtonChecked(page, 1020) == BST_CHECKED;
                    paper = SendDlgItemMessageW(page, 1000, CB_GETCURSEL, 0, 0);
                },
                [](testkit::Ui& u, HWND sheet) { u.PressSheetButton(sheet, PSBTN_OK); }});
    out_.assign(in_.size(), 0);
    const std::vector<BYTE> given = shortDm;
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, queue_.data(), Dm(out_), Dm(shortDm),
                                  DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    EXPECT_EQ(ui_->StepsLeft(), 0u);
    EXPECT_TRUE(number);
    EXPECT_EQ(shownCopies, 4u);
    EXPECT_TRUE(landscape);
    EXPECT_FALSE(portrait);
    EXPECT_GE(paper, 0) << "a listed paper size";
    EXPECT_EQ(shortDm, given) << "the input is never written";
    // A whole DEVMODE with the public fields and settings of the driver's own, not the 0xAB bytes.
    EXPECT_EQ(Dm(out_)->dmSize, publicSize);
    EXPECT_EQ(Dm(out_)->dmDriverExtra, Dm(defaults)->dmDriverExtra);
    EXPECT_EQ(Dm(out_)->dmCopies, 4);
    EXPECT_EQ(Dm(out_)->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Oem(out_).nCopies, 4);
    EXPECT_EQ(Oem(out_).nOrientation, 2);
    EXPECT_EQ(Oem(out_).nPaperSize, Oem(defaults).nPaperSize);
    EXPECT_EQ(Oem(out_).nScale, Oem(defaults).nScale);
    EXPECT_EQ(Oem(out_).nDefaultSource, Oem(defaults).nDefaultSource);
    EXPECT_EQ(Oem(out_).nColorMode, Oem(defaults).nColorMode);
}

} // namespace
