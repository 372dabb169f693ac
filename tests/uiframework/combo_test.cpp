// The drop-down lists' shared behaviour: the extended keyboard interface, the fallback of a cancelled or
// abandoned drop, and the option tooltip beside the highlighted item.
#include <gtest/gtest.h>

#include <memory>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "framework/uicombo.h"
#include "framework/uiopthints.h"

namespace {

LRESULT CALLBACK HookedProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiComboDlgHook(h, msg, wParam, lParam);
    return DefWindowProcW(h, msg, wParam, lParam);
}

class ComboTest : public testkit::MachineTest {
protected:
    static constexpr int kCombo = 1500;
    static constexpr int kButton = 1501;
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = HookedProc;
        wc.lpszClassName = u"ComboTestDialog";
        RegisterClassExW(&wc);
        dialog_ = CreateWindowExW(0, u"ComboTestDialog", u"", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                                 10, 10, 150, 120, dialog_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCombo)), nullptr, nullptr);
        button_ = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 180, 10, 80, 24, dialog_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), nullptr, nullptr);
        const char16_t* items[] = {u"Off", u"Left", u"Right", u"Both"};
        for (int i = 0; i < 4; i++) {
            SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
            SendMessageW(combo_, CB_SETITEMDATA, i, 10 * (i + 1));
        }
        SendMessageW(combo_, CB_SETCURSEL, 0, 0);
        SendMessageW(dialog_, WM_INITDIALOG, 0, 0);
        SetFocus(combo_);
    }
    void TearDown() override {
        UiOptHintFreeAll();
        DestroyWindow(dialog_);
        ui_.reset();
        MachineTest::TearDown();
    }
    int Selection() { return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)); }
    void Drop() {
        SendMessageW(combo_, CB_SHOWDROPDOWN, TRUE, 0);
        ui_->Pump();
    }
    std::unique_ptr<testkit::Ui> ui_;
    HWND dialog_ = nullptr, combo_ = nullptr, button_ = nullptr;
};

TEST_F(ComboTest, ACancelledDropFallsBackToTheSelectionItOpenedWith) {
    EXPECT_EQ(SendMessageW(combo_, CB_GETEXTENDEDUI, 0, 0), TRUE) << "set at initialisation";
    Drop();
    ui_->Key(VK_DOWN);
    ui_->Key(VK_DOWN);
    EXPECT_EQ(Selection(), 2) << "the highlight moves the selection";
    ui_->Key(VK_ESCAPE);
    ui_->Pump();
    EXPECT_EQ(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Selection(), 0);
    // A choice stays, and a later cancel of another drop falls back to it.
    ui_->Select(dialog_, kCombo, 3);
    EXPECT_EQ(Selection(), 3);
    Drop();
    ui_->Key(VK_UP);
    ui_->Key(VK_ESCAPE);
    ui_->Pump();
    EXPECT_EQ(Selection(), 3);
}

TEST_F(ComboTest, ACommandOfAnotherControlClosesAnAbandonedListAndFallsBack) {
    Drop();
    ui_->Key(VK_DOWN);
    EXPECT_EQ(Selection(), 1);
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
    ui_->Pump();
    EXPECT_EQ(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Selection(), 0);
    // Without a remembered drop, commands change nothing.
    SendMessageW(combo_, CB_SETCURSEL, 2, 0);
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
    EXPECT_EQ(Selection(), 2);
}

TEST_F(ComboTest, TheHighlightedItemShowsItsOptionHintBesideTheList) {
    LPWSTR text = UiOptHintAdd(kCombo, 20, 64);
    ASSERT_NE(text, nullptr);
    lstrcpynW(text, u"Not with\\nstapling", 64);
    Drop();
    ui_->Advance(UICOMBO_TIP_PERIOD);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty()) << "the first item has no hint";
    ui_->Key(VK_DOWN);
    ui_->Advance(UICOMBO_TIP_PERIOD);
    auto tips = testkit::Ui::ShownTooltips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, u"Not with \nstapling");
    HWND list = nullptr;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, u"ComboLBox", nullptr)) != nullptr;) {
        if (IsWindowVisible(h))
            list = h;
    }
    ASSERT_NE(list, nullptr);
    RECT listRect{};
    GetWindowRect(list, &listRect);
    int itemHeight = static_cast<int>(SendMessageW(combo_, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(tips[0].rect.left, listRect.right);
    EXPECT_EQ(tips[0].rect.top, listRect.top + itemHeight);
    // An item without a hint takes the tip away; back on the hinted item it shows again.
    ui_->Key(VK_DOWN);
    ui_->Advance(UICOMBO_TIP_PERIOD);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    EXPECT_EQ(UiOptHintTooltip(), nullptr);
    ui_->Key(VK_UP);
    ui_->Advance(UICOMBO_TIP_PERIOD);
    ASSERT_EQ(testkit::Ui::ShownTooltips().size(), 1u);
    ui_->Key(VK_RETURN);
    ui_->Pump();
    EXPECT_EQ(UiOptHintTooltip(), nullptr) << "closing the list ends the tip";
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    EXPECT_EQ(Selection(), 1);
}

TEST_F(ComboTest, TheDoubleSidedListKeepsItsHintsUnderTheModesValue) {
    static const char kDuplex[] = "Duplex";
    static const char kOther[] = "Other";
    HWND duplex =
        CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 10, 60, 150, 120, dialog_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(UICOMBO_DUPLEX_ID)), nullptr, nullptr);
    for (const char* key : {kDuplex, kOther}) {
        int i = static_cast<int>(SendMessageW(duplex, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x")));
        SendMessageW(duplex, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(key));
    }
    SendMessageW(duplex, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"y"));
    SendMessageW(duplex, CB_SETITEMDATA, 2, 3);
    EXPECT_EQ(UiComboOptionValue(duplex, 0), 2);
    EXPECT_EQ(UiComboOptionValue(duplex, 1), -1);
    EXPECT_EQ(UiComboOptionValue(duplex, 2), -1) << "a number is no key";
    EXPECT_EQ(UiComboOptionValue(combo_, 2), 30);
}

} // namespace
