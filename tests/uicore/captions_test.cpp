// Every caption of the pages fits its button: the document and device sheets of the printer installed with
// the built driver, opened as the system opens them, each page shown in turn; the caption of every push
// button, check box, radio button and group box is measured with the page's font against the room the button
// draws it in.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>
#include <winspool.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <testkit/driver_fixture.hpp>
#include <testkit/ui.hpp>
#include <winplat/spooler.hpp>
#include <winplat/text.hpp>

#include "button_captions.hpp"

namespace {

using captions::Clipped;
using captions::MeasurePage;
using captions::Report;

class PageCaptionsTest : public testkit::InstalledDriverTest {
protected:
    PageCaptionsTest() : InstalledDriverTest(PRINTER_ALL_ACCESS) {}
    // Shows every page of the sheet the call opens and measures its buttons; the sheet ends with Cancel.
    void MeasureSheet(const std::function<void()>& open) {
        ui_->Script(0, {[&](testkit::Ui& ui, HWND sheet) {
                        auto state = testkit::Ui::Sheet(sheet);
                        ASSERT_TRUE(state.has_value());
                        pages_ = static_cast<int>(state->tabs.size());
                        for (int p = 0; p < pages_; ++p) {
                            ui.ClickTab(sheet, p);
                            ui.Pump();
                            HWND page = testkit::Ui::CurrentPage(sheet);
                            ASSERT_NE(page, nullptr);
                            MeasurePage(page, p + 1, clipped_, measured_);
                        }
                    }},
                    IDCANCEL);
        open();
    }
    std::vector<Clipped> clipped_;
    int measured_ = 0, pages_ = 0;
};

TEST_F(PageCaptionsTest, EveryButtonOfTheDocumentSheetShowsItsWholeCaption) {
    MeasureSheet([&] { winplat::spool::PrintingPreferences(nullptr, printer_); });
    EXPECT_EQ(pages_, 7);
    EXPECT_GT(measured_, 50);
    EXPECT_TRUE(clipped_.empty()) << Report(clipped_);
}

TEST_F(PageCaptionsTest, EveryButtonOfTheDeviceSheetShowsItsWholeCaption) {
    MeasureSheet([&] { PrinterPropertiesW(nullptr, printer_); });
    EXPECT_EQ(pages_, 2);
    EXPECT_GT(measured_, 5);
    EXPECT_TRUE(clipped_.empty()) << Report(clipped_);
}

} // namespace
