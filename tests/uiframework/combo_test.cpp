// The drop-down lists' shared behaviour: the extended keyboard interface, the fallback of a cancelled or
// abandoned drop, the option tooltip beside the highlighted item, and the item-text tooltip of combo boxes
// whose items are wider than their list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uicombo.h"
#include "framework/uisheetwork.h"
#include "framework/uiopthints.h"

namespace {

// Each message goes through UiComboDlgHook first and then to the default procedure. The hook's
// result is dropped, so a test sees the hook only through what it does to the controls and never
// through a return value of the dialog.
LRESULT CALLBACK HookedProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    UiComboDlgHook(h, msg, wParam, lParam);
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The dialog here is a plain window of a class registered by the fixture, not one made by the
// dialog manager. So nothing sends WM_INITDIALOG on its own and SetUp sends it by hand once the
// controls exist.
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
        // The result of the class registration is not looked at. A class that is not there shows
        // up here as a null dialog, and the assertion stops the test before its body runs.
        ASSERT_NE(dialog_, nullptr);
        combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                                 10, 10, 150, 120, dialog_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCombo)), nullptr, nullptr);
        button_ = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 180, 10, 80, 24, dialog_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), nullptr, nullptr);
        const char16_t* items[] = {u"Off", u"Left", u"Right", u"Both"};
        // The item data are the option values the hints are looked up by, and they differ from the
        // indexes on purpose: items 0 to 3 carry 10, 20, 30 and 40. A mix-up of index and value
        // would therefore show.
        for (int i = 0; i < 4; i++) {
            SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
            SendMessageW(combo_, CB_SETITEMDATA, i, 10 * (i + 1));
        }
        SendMessageW(combo_, CB_SETCURSEL, 0, 0);
        // This comes after the combo box is created and filled, because initialisation is where
        // the hook switches the list to the extended interface, which the first test checks.
        SendMessageW(dialog_, WM_INITDIALOG, 0, 0);
        SetFocus(combo_);
    }
    // The hints are added without reference to a window or a fixture, so they are freed here or
    // the next test would start with them. The windows go before the test driver and the base
    // fixture that they run on.
    void TearDown() override {
        UiOptHintFreeAll();
        DestroyWindow(dialog_);
        ui_.reset();
        MachineTest::TearDown();
    }
    int Selection() { return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)); }
    // The list is opened by message, so no key press or click takes part. Pumping afterwards lets
    // the queued messages run before a test reads the state.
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
    // Two presses take the highlight from 0 over 1 to 2. In an open list the highlight already is
    // the current selection, so the cancel has to put 0 back actively.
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
    // This drop opens at 3. Up moves to 2 and Escape must return to 3; a start value left over
    // from the first drop would give 0.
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
    // The command is sent straight to the dialog and the focus stays on the combo box. The list
    // thus closes because of the command itself and not because the focus left it.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
    ui_->Pump();
    EXPECT_EQ(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Selection(), 0);
    // Without a remembered drop, commands change nothing.
    SendMessageW(combo_, CB_SETCURSEL, 2, 0);
    // The list is closed and its earlier drop has been settled. If the 0 remembered for that drop
    // were still held, this command would replace the 2 just set.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
    EXPECT_EQ(Selection(), 2);
}

TEST_F(ComboTest, TheHighlightedItemShowsItsOptionHintBesideTheList) {
    // The key 20 is the item data of item 1, "Left". The call returns the buffer to write the hint
    // into, and the 64 is the same limit in characters that the copy below keeps to.
    LPWSTR text = UiOptHintAdd(kCombo, 20, 64);
    ASSERT_NE(text, nullptr);
    // The doubled backslash stores two characters, a backslash and an n. The tip shows a space and
    // a line feed in their place, so the text breaks into two lines without changing its length.
    lstrcpynW(text, u"Not with\\nstapling", 64);
    Drop();
    // The hint tip follows the highlight on a timer, so each check first lets one period pass.
    ui_->Advance(UICOMBO_TIP_PERIOD);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty()) << "the first item has no hint";
    ui_->Key(VK_DOWN);
    ui_->Advance(UICOMBO_TIP_PERIOD);
    auto tips = testkit::Ui::ShownTooltips();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, u"Not with \nstapling");
    // A drop-down list is a top-level window and not a child of the dialog, so it is searched for
    // by class among all top-level windows and the visible one is taken.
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
    // Item 1 is the second row of an unscrolled list, so the tip starts one item height below the
    // top of the list.
    EXPECT_EQ(tips[0].rect.top, listRect.top + itemHeight);
    // An item without a hint takes the tip away; back on the hinted item it shows again.
    ui_->Key(VK_DOWN);
    // Item 2 has the value 30, for which no hint was added. The tooltip window must be gone and
    // not merely hidden, hence the check for null.
    ui_->Advance(UICOMBO_TIP_PERIOD);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    EXPECT_EQ(UiOptHintTooltip(), nullptr);
    ui_->Key(VK_UP);
    ui_->Advance(UICOMBO_TIP_PERIOD);
    ASSERT_EQ(testkit::Ui::ShownTooltips().size(), 1u);
    // Return accepts the highlighted item, so unlike Escape it leaves the selection at 1.
    ui_->Key(VK_RETURN);
    ui_->Pump();
    EXPECT_EQ(UiOptHintTooltip(), nullptr) << "closing the list ends the tip";
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());
    EXPECT_EQ(Selection(), 1);
}

// In the combo box with the id UICOMBO_DUPLEX_ID the item data point to key strings.
// UiComboOptionValue turns such a key into the number hints are filed under: "Duplex" gives 2,
// another key gives -1. For other combo boxes the item data are the value itself.
TEST_F(ComboTest, TheDoubleSidedListKeepsItsHintsUnderTheModesValue) {
    // The item data hold just the address of the key, so the arrays have to live as long as the
    // list uses them.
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
    // A small number in place of a pointer must yield -1 and must not be followed as an address.
    SendMessageW(duplex, CB_SETITEMDATA, 2, 3);
    EXPECT_EQ(UiComboOptionValue(duplex, 0), 2);
    EXPECT_EQ(UiComboOptionValue(duplex, 1), -1);
    EXPECT_EQ(UiComboOptionValue(duplex, 2), -1) << "a number is no key";
    // Item 2 of the ordinary list was given 10 * (2 + 1) = 30.
    EXPECT_EQ(UiComboOptionValue(combo_, 2), 30);
}

// ---- Item-text tooltips
// -------------------------------------------------------------------------------------

// The sheet work area lies at 52086 of a UI core record; its item-text fields at 3180, 3184 and 3192.
constexpr size_t kWork = 52086;

// The dialog is of the system's dialog class because that class provides the DWLP_USER slot. SetUp
// stores the core context there, and the second test replaces it with a bare record.
class ComboItemTipTest : public testkit::MachineTest {
protected:
    static constexpr int kFonts = 1350;
    static constexpr int kOther = 1351;
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        dialog_ = CreateWindowExW(0, u"#32770", u"Fonts", WS_POPUP | WS_VISIBLE, 40, 40, 320, 260, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(core_.Ctx()));
        fonts_ = MakeCombo(kFonts, 10);
        other_ = MakeCombo(kOther, 150);
        // The list ends up with 16 texts. Items 0 and 2 fit, item 1 is too wide, twelve short
        // fillers make the list long enough to scroll, and item 15 has 300 characters.
        texts_ = {u"Arial", u"A font family whose name is much wider than the list", u"Courier"};
        for (int i = 0; i < 12; i++)
            texts_.push_back(u"Font " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        texts_.push_back(std::u16string(300, u'W'));
        for (const auto& t : texts_) {
            SendMessageW(fonts_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendMessageW(other_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        }
        SendMessageW(fonts_, CB_SETCURSEL, 0, 0);
        // This is read before anything subclasses the combo box, so it is the value that every
        // restore is compared with.
        own_ = GetWindowLongPtrW(fonts_, GWLP_WNDPROC);
    }
    void TearDown() override {
        // The dialog's user slot points into core_, a member that lives until the fixture is
        // destroyed, so the dialog goes first.
        DestroyWindow(dialog_);
        ui_.reset();
        MachineTest::TearDown();
    }
    HWND MakeCombo(int id, int x) {
        return CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, x,
                               10, 120, 150, dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               nullptr, nullptr);
    }
    static HWND DroppedList() {
        for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, u"ComboLBox", nullptr)) != nullptr;)
            if (IsWindowVisible(h))
                return h;
        return nullptr;
    }
    // Drops the list, moves the highlight to item i with the keys and returns the tips shown.
    std::vector<testkit::ShownTooltip> HighlightAt(int i) {
        // The list must already be open. Only Down is pressed, counted from the current selection:
        // from 2 to 15 takes 13 presses, while an i at or before the selection moves nothing.
        int now = static_cast<int>(SendMessageW(fonts_, CB_GETCURSEL, 0, 0));
        for (; now < i; now++)
            ui_->Key(VK_DOWN);
        ui_->Pump();
        return testkit::Ui::ShownTooltips();
    }
    // The rows of the record's subclass list up to its end mark: {id, previous procedure}.
    std::vector<std::pair<int, LONG_PTR>> Rows(const BYTE* list) {
        std::vector<std::pair<int, LONG_PTR>> rows;
        // Rows are packed to 12 bytes, a 4-byte id followed by an 8-byte procedure, which leaves
        // the procedure unaligned; hence the copies. The row with id -1 is returned too, and
        // without it the loop would run past the list.
        for (size_t at = 0;; at += 12) {
            int32_t id;
            LONG_PTR proc;
            std::memcpy(&id, list + at, 4);
            std::memcpy(&proc, list + at + 4, 8);
            rows.push_back({id, proc});
            if (id == -1)
                return rows;
        }
    }
    std::unique_ptr<testkit::Ui> ui_;
    sheettest::CoreSheet core_;
    HWND dialog_ = nullptr, fonts_ = nullptr, other_ = nullptr;
    LONG_PTR own_ = 0;
    std::vector<std::u16string> texts_;
};

TEST_F(ComboItemTipTest, TheHighlightedItemTooWideForTheListShowsWholeBesideItAndEndRestoresTheList) {
    UiComboSubclassReset(core_.Ctx());
    ASSERT_EQ(UiComboSubclassBegin(core_.Ctx(), dialog_, 1), 1);
    EXPECT_EQ(UiComboSubclassAdd(core_.Ctx(), dialog_, kFonts), 1);
    EXPECT_EQ(UiComboSubclassAdd(core_.Ctx(), dialog_, kOther), 0) << "a list for one control takes one";
    // The refused second control must not be counted.
    EXPECT_EQ(core_.record.Get<int32_t>(kWork + 3180), 1);
    const BYTE* list = core_.record.Get<const BYTE*>(kWork + 3184);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Rows(list), (std::vector<std::pair<int, LONG_PTR>>{{kFonts, own_}, {-1, 0}}));
    EXPECT_EQ(GetWindowLongPtrW(fonts_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(UiComboItemTipProc));

    SetFocus(fonts_);
    SendMessageW(fonts_, CB_SHOWDROPDOWN, TRUE, 0);
    ui_->Pump();
    HWND lb = DroppedList();
    ASSERT_NE(lb, nullptr);
    EXPECT_NE(core_.record.Get<HWND>(kWork + 3192), nullptr) << "made when the list is first painted";
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty()) << "Arial fits";
    RECT rcList, rcCombo;
    GetWindowRect(lb, &rcList);
    GetWindowRect(fonts_, &rcCombo);
    const int cy = static_cast<int>(SendMessageW(fonts_, CB_GETITEMHEIGHT, 0, 0));
    auto tips = HighlightAt(1);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, texts_[1]);
    // The item-text tip starts at the right edge of the combo box, whereas the option hint starts
    // at that of the list.
    EXPECT_EQ(tips[0].rect.left, rcCombo.right);
    EXPECT_EQ(tips[0].rect.top, rcList.top + cy);
    EXPECT_TRUE(HighlightAt(2).empty()) << "Courier fits";
    // Far down the list has scrolled: the tip stands beside the item where the list shows it, and a text
    // of 300 characters shows its first 255.
    tips = HighlightAt(static_cast<int>(texts_.size()) - 1);
    const int top = static_cast<int>(SendMessageW(lb, LB_GETTOPINDEX, 0, 0));
    ASSERT_GT(top, 0);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, std::u16string(255, u'W'));
    // The row is counted from the first visible item: with item 10 on top, item 15 would stand
    // five item heights below the top of the list.
    EXPECT_EQ(tips[0].rect.top, rcList.top + (static_cast<int>(texts_.size()) - 1 - top) * cy);
    ui_->Key(VK_ESCAPE);
    ui_->Pump();
    UiComboTipDestroy(core_.Ctx());
    EXPECT_EQ(core_.record.Get<HWND>(kWork + 3192), nullptr);
    EXPECT_TRUE(testkit::Ui::ShownTooltips().empty());

    // A second begin ends the first: the procedure comes back, the new list is empty.
    ASSERT_EQ(UiComboSubclassBegin(core_.Ctx(), dialog_, 1), 1);
    // The restored procedure and the count of 0 are checked before End is called, so they are the
    // work of Begin alone.
    EXPECT_EQ(GetWindowLongPtrW(fonts_, GWLP_WNDPROC), own_);
    EXPECT_EQ(core_.record.Get<int32_t>(kWork + 3180), 0);
    // End also has to cope with a list that has no rows: it leaves the procedure as it is and
    // clears the pointer to the list.
    UiComboSubclassEnd(core_.Ctx(), dialog_);
    EXPECT_EQ(GetWindowLongPtrW(fonts_, GWLP_WNDPROC), own_);
    EXPECT_EQ(core_.record.Get<int32_t>(kWork + 3180), 0);
    EXPECT_EQ(core_.record.Get<const BYTE*>(kWork + 3184), nullptr);
    // The list still works on its own procedure.
    ui_->Select(dialog_, kFonts, 2);
    EXPECT_EQ(SendMessageW(fonts_, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboItemTipTest, ADialogWithoutASheetKeepsTheRecordInItsOwnUserSlot) {
    // The buffer is freed when the test body ends, before TearDown destroys the dialog. The
    // restore further down must therefore take the tip procedure, which works on this record, off
    // the combo box first.
    std::vector<BYTE> work(SHEETWORK_SIZE, 0);
    auto* record = reinterpret_cast<PSHEETWORK>(work.data());
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    UiComboSubclassResetList(record);
    EXPECT_EQ(UiComboSubclassAddEx(record, dialog_, kFonts, UICOMBO_KIND_DIRECT), 0) << "no list yet";
    ASSERT_EQ(UiComboSubclassAllocList(record, dialog_, 2), 1);
    // A failed add must not use up a place or stop the next one from succeeding.
    EXPECT_EQ(UiComboSubclassAddEx(record, dialog_, 4242, UICOMBO_KIND_DIRECT), 0) << "no such control";
    EXPECT_EQ(UiComboSubclassAddEx(record, dialog_, kFonts, UICOMBO_KIND_DIRECT), 1);
    EXPECT_EQ(GetWindowLongPtrW(fonts_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(UiComboItemTipProcDirect));
    SetFocus(fonts_);
    SendMessageW(fonts_, CB_SHOWDROPDOWN, TRUE, 0);
    auto tips = HighlightAt(1);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, texts_[1]);
    ui_->Key(VK_RETURN);
    ui_->Pump();
    // Closing the list leaves the tip window in the record; it is the restore that destroys it and
    // clears the field.
    EXPECT_NE(SheetWork_Read<HWND>(record, SHEETWORK_COMBOTIP_WND), nullptr);
    UiComboSubclassRestore(record, dialog_);
    EXPECT_EQ(GetWindowLongPtrW(fonts_, GWLP_WNDPROC), own_);
    EXPECT_EQ(SheetWork_Read<HWND>(record, SHEETWORK_COMBOTIP_WND), nullptr);
    EXPECT_EQ(SendMessageW(fonts_, CB_GETCURSEL, 0, 0), 1);
}

} // namespace
