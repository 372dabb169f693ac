// The blank-page question in a real job: the installed driver (its UI core and the real page procedures)
// prints to the emulated printer; a page at least as blank as the threshold asks the user, Yes prints the
// job, No delivers nothing, and neither Escape nor the close box answers.
#include <gtest/gtest.h>

#include <testkit/emulated_printer.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

#include <windows.h>
#include <winspool.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <drvrecords.h>

namespace {

class BlankPageTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        printer_ = std::make_unique<testkit::EmulatedPrinter>();
        ASSERT_TRUE(printer_->Running());
        setup_.driverDir = testkit::DriverDir();
        setup_.tcp = true;
        setup_.portNumber = printer_->Port();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
    }
    void TearDown() override {
        ui_.reset();
        printer_.reset();
        MachineTest::TearDown();
    }
    std::vector<BYTE> Devmode(BYTE nRatio) {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &h, nullptr));
        std::vector<BYTE> dm(sizeof(DRVDEVMODE));
        EXPECT_EQ(DocumentPropertiesW(nullptr, h, queue_.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                      nullptr, DM_OUT_BUFFER),
                  IDOK);
        ClosePrinter(h);
        auto* d = reinterpret_cast<DRVDEVMODE*>(dm.data());
        d->OemDev.bChkBlankRatio = 1;
        d->OemDev.nChkBlankRatio = nRatio;
        SetOemDevChecksum(&d->OemDev);
        return dm;
    }
    // A job of three pages: a marked one, an empty one, a marked one. True when it ended.
    bool Print(const std::u16string& title, BYTE nRatio = 75) {
        std::vector<BYTE> dm = Devmode(nRatio);
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        if (!hdc)
            return false;
        DOCINFOW di{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
        bool ok = StartDocW(hdc, &di) > 0;
        for (int page = 0; ok && page < 3; ++page) {
            ok = StartPage(hdc) > 0;
            if (ok && page != 1)
                PatBlt(hdc, 0, 0, GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES) / 2, BLACKNESS);
            ok = ok && EndPage(hdc) > 0;
        }
        ok = ok && EndDoc(hdc) > 0;
        DeleteDC(hdc);
        return ok;
    }
    DWORD QueuedJobs() {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &h, nullptr));
        DWORD cb = 0, n = 0;
        EnumJobsW(h, 0, 99, 1, nullptr, 0, &cb, &n);
        std::vector<BYTE> buf(cb + 1);
        EnumJobsW(h, 0, 99, 1, buf.data(), cb, &cb, &n);
        ClosePrinter(h);
        return n;
    }
    std::unique_ptr<testkit::EmulatedPrinter> printer_;
    testkit::PrinterSetup setup_;
    std::u16string queue_;
    std::unique_ptr<testkit::Ui> ui_;
};

TEST_F(BlankPageTest, YesPrintsTheJobAndNoDeliversNothing) {
    std::vector<std::u16string> texts;
    ui_->OnOpen([&](HWND d, int id) {
        if (id != 3229)
            return;
        WCHAR sz[400];
        for (int c : {0, 3230, 3231, 3232, IDYES, IDNO}) {
            (c ? GetDlgItemTextW(d, c, sz, 400) : GetWindowTextW(d, sz, 400));
            texts.push_back(sz);
        }
        EXPECT_TRUE(ui_->SaveWindowPng(d, testkit::BinaryDir() + "/blankpage_3229.png"));
    });
    // No: the job is cancelled; nothing reaches the printer.
    ui_->Script(3229, {}, IDNO);
    Print(u"refused");
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], u"ORVANTE Q8450N [Check Blank Ratio]");
    EXPECT_EQ(texts[1], u"Blank-page ratio: 75 %");
    EXPECT_EQ(texts[2], u"2");
    EXPECT_EQ(texts[3], u"Pages at least this blank were found (listed above). Print the job anyway?");
    EXPECT_EQ(texts[4], u"Yes");
    EXPECT_EQ(texts[5], u"No");
    EXPECT_EQ(QueuedJobs(), 0u);
    // Yes: the job prints; it is the only job the printer has got.
    ui_->Script(3229, {}, IDYES);
    ASSERT_TRUE(Print(u"accepted"));
    auto jobs = printer_->Jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].find("accepted"), std::string::npos);
    EXPECT_EQ(ui_->OpenedTemplates(), (std::vector<int>{3229, 3229}));
}

TEST_F(BlankPageTest, EscapeAndTheCloseBoxEndNothing) {
    ui_->Script(3229, {[](testkit::Ui& ui, HWND d) {
                    ui.Key(VK_ESCAPE);
                    EXPECT_TRUE(IsWindowVisible(d));
                    ui.ClickClose(d);
                    EXPECT_TRUE(IsWindowVisible(d));
                }},
                IDNO);
    Print(u"closed");
    EXPECT_EQ(QueuedJobs(), 0u);
    // A threshold without a choice of the description: no first text, the question and the pages still.
    std::u16string first = u"unset", pages;
    ui_->OnOpen([&](HWND d, int) {
        WCHAR sz[64];
        GetDlgItemTextW(d, 3230, sz, 64);
        first = sz;
        GetDlgItemTextW(d, 3231, sz, 64);
        pages = sz;
    });
    ui_->Script(3229, {}, IDYES);
    ASSERT_TRUE(Print(u"odd", 40));
    EXPECT_EQ(first, u"");
    EXPECT_EQ(pages, u"1,2,3"); // half-marked pages are 50 % blank
}

} // namespace
