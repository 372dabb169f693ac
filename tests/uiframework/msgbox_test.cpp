// Message boxes of the description's messages: escapes, a second text appended, numbers or texts filled only
// into their own conversions, and no box when memory runs out; boxes of texts at table offsets, shown as
// stored; and the two questions callers ask of a message.
#include <gtest/gtest.h>

#include <iterator>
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
        Put(30, u"The name \"%s\" is already in use.\\n");
        Put(31, u"Setting: %s and %s");
        Put(32, u"Up to %02d pages, 100%% of %s.");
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

TEST_F(UiMessageBoxTest, TextsFillOnlyTheirOwnConversionsAndTheResultHoldsBothWhole) {
    ui_->AnswerMessageBoxes({IDNO});
    EXPECT_EQ(UiMessageBoxMsgStr(nullptr, 7, 30, 0, MB_ICONQUESTION | MB_YESNO, u"Draft", nullptr), IDNO);
    const std::u16string longName(400, u'n');
    struct Case {
        UINT text;
        INT second;
        LPCWSTR first, other;
        std::u16string shown;
    } cases[] = {
        // The second message follows without a separator; a conversion past the two texts stays.
        {30, 31, u"A", u"B", u"The name \"A\" is already in use. \nSetting: B and %s"},
        // Null texts count as empty.
        {31, 0, nullptr, nullptr, u"Setting:  and "},
        // "%02d" given texts is written as it stands; "%%" is one '%'.
        {32, 0, u"x", u"y", u"Up to %02d pages, 100% of x."},
        // The result has room for both texts besides the message: a long one is not cut.
        {31, 0, longName.c_str(), u"B", u"Setting: " + longName + u" and B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiMessageBoxMsgStr(nullptr, 7, c.text, c.second, MB_OK, c.first, c.other), IDOK) << c.text;
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].caption, u"Caption");
    EXPECT_EQ(boxes[0].text, u"The name \"Draft\" is already in use. \n");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(boxes[i + 1].text, cases[i].shown) << i;

    for (int n = 1; n <= 3; n++) {
        testkit::FailNthAllocation fail(n, {"LocalAlloc"});
        EXPECT_EQ(UiMessageBoxMsgStr(nullptr, 7, 31, 0, MB_OK, u"a", u"b"), IDCANCEL) << n;
    }
    EXPECT_EQ(ui_->MessageBoxes().size(), 5u);
}

TEST_F(UiMessageBoxTest, BoxesAtTableOffsetsShowTheTextsAsStored) {
    ui_->AnswerMessageBoxes({IDCANCEL});
    // The answer is not returned: 1 means shown.
    EXPECT_EQ(UiMessageBoxByOffset(nullptr, 7 * 350, 20 * 350, MB_ICONWARNING), 1);
    // An offset inside a message starts there.
    EXPECT_EQ(UiMessageBoxByOffset(nullptr, 7 * 350 + 3, 20 * 350 + 6, MB_OK), 1);
    auto boxes = ui_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // No escapes turned into line breaks, no conversions filled.
    EXPECT_EQ(boxes[0].caption, u"Caption");
    EXPECT_EQ(boxes[0].text, u"First line.\\nSecond line %d.");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].caption, u"tion");
    EXPECT_EQ(boxes[1].text, u"line.\\nSecond line %d.");

    // The last message filled to its last character has no end inside the table.
    HGLOBAL h = GetMessageStrTable();
    auto* table = static_cast<LPWSTR>(GlobalLock(h));
    for (UINT i = 0; i < MSGSTR_CHARS; i++)
        table[998 * MSGSTR_CHARS + i] = u'z';
    GlobalUnlock(h);
    struct Refused {
        INT caption, text;
    } refused[] = {
        {8 * 350, 20 * 350},  // an empty caption
        {7 * 350, 8 * 350},   // an empty text
        {-1, 20 * 350},       // before the table
        {7 * 350, 999 * 350}, // past its end
        {7 * 350, 998 * 350}, // a text that runs to the end of the table
        {998 * 350 + 349, 20 * 350},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(UiMessageBoxByOffset(nullptr, r.caption, r.text, MB_OK), 0) << r.caption << "/" << r.text;
    EXPECT_EQ(ui_->MessageBoxes().size(), 2u);

    FreeMessageStrTable();
    EXPECT_EQ(UiMessageBoxByOffset(nullptr, 7 * 350, 20 * 350, MB_OK), 0);
    EXPECT_EQ(UiHasMessageText(7), 0);
    ASSERT_TRUE(AllocMessageStrTable());
}

TEST_F(UiMessageBoxTest, WhetherAMessageHasATextAndANumberToFill) {
    struct Case {
        UINT n;
        INT hasText, hasNumber;
    } cases[] = {
        {7, 1, 0},  {20, 1, 1},  {21, 1, 1}, {30, 1, 0}, // "%s" is no number
        {32, 1, 0},                                      // "%02d" is not "%d"
        {8, 0, 0},  {999, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiHasMessageText(c.n), c.hasText) << c.n;
        EXPECT_EQ(UiMsgHasNumberArg(c.n), c.hasNumber) << c.n;
    }
    {
        testkit::FailNthAllocation fail(1, {"LocalAlloc"});
        EXPECT_EQ(UiHasMessageText(20), 0);
    }
    testkit::FailNthAllocation fail(1, {"LocalAlloc"});
    EXPECT_EQ(UiMsgHasNumberArg(20), 0);
}

} // namespace
