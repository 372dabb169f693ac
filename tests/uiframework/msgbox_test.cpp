// Message boxes of the description's messages: escapes, a second text appended, numbers filled only into
// their own conversions, and no box when memory runs out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>
#include <testkit/ui.hpp>

#include "framework/uimsgbox.h"
#include "startup/startup_internal.h"
#include "startup/uniglobals.h"

namespace {

class UiMessageBoxTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        ASSERT_TRUE(AllocMessageStrTable());
        Put(7, u"Caption");
        Put(20, u"First line.\\nSecond line %d.");
        Put(21, u" Then %s for %d%%.");
        Put(22, u"A\\");
    }
    void TearDown() override {
        FreeMessageStrTable();
        ui_.reset();
        MachineTest::TearDown();
    }
    void Put(UINT n, const std::u16string& text) {
        HGLOBAL h = GetMessageStrTable();
        auto* table = static_cast<LPWSTR>(GlobalLock(h));
        text.copy(table + n * MSGSTR_CHARS, text.size());
        table[n * MSGSTR_CHARS + text.size()] = 0;
        GlobalUnlock(h);
    }
    std::unique_ptr<testkit::Ui> ui_;
};

TEST_F(UiMessageBoxTest, TextsWithEscapesASecondTextAndOnlyNumberConversionsFilled) {
    EXPECT_EQ(UiMessageBoxMsg(nullptr, 7, 20, 0, MB_OK | MB_ICONWARNING, 5, 6), IDOK);
    EXPECT_EQ(UiMessageBoxMsg(nullptr, 7, 20, 21, MB_OK, 5, 6), IDOK);
    EXPECT_EQ(UiMessageBoxMsg(nullptr, 7, 22, 0, MB_OK, 0, 0), IDOK);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, u"Caption");
    EXPECT_EQ(boxes[0].text, u"First line. \nSecond line 5.");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    // The second text follows without a separator; "%s" given numbers stays as written.
    EXPECT_EQ(boxes[1].text, u"First line. \nSecond line 5. Then %s for 6%.");
    // A backslash at the end stays.
    EXPECT_EQ(boxes[2].text, u"A\\");

    WCHAR text[8];
    UiGetMessageText(20, text, 8);
    EXPECT_EQ(std::u16string(text), u"First l");
    UiGetMessageText(20, nullptr, 8);
}

TEST_F(UiMessageBoxTest, WithoutMemoryNoBoxAndCancel) {
    for (int n = 1; n <= 3; n++) {
        testkit::FailNthAllocation fail(n, {"LocalAlloc"});
        EXPECT_EQ(UiMessageBoxMsg(nullptr, 7, 20, 0, MB_OK, 1, 2), IDCANCEL) << n;
    }
    EXPECT_TRUE(ui_->MessageBoxes().empty());
}

} // namespace
