// The label clipping self-test: its switch (left-hand keys and the printer's "ClipTest" value), the 95 % rule
// and the debugger lines of each form, typed from the line forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>
#include <winspool.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>
#include <winplat/user.hpp>

#include "framework/uicliptest.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The self-test writes to the debugger, which the test machine collects in debug.log, so the
// checks here are mostly comparisons of text. Lines() returns what was added since its previous
// call. Printer() and Parent() are called only by the tests that need them, and TearDown releases
// whatever they made.
class ClipTestTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // A problem the UI driver reports becomes a test failure through this callback.
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        // Whatever is in the log by now came from the set-up, so reading starts after it.
        mark_ = Log().size();
    }
    void TearDown() override {
        // The key state is set outside this object, so keys a test left held are released here and
        // cannot switch the self-test on in a later test.
        for (UINT vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU, VK_RSHIFT, VK_RCONTROL, VK_RMENU})
            winplat::user::SetKeyDown(vk, false);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        if (parent_ != nullptr)
            DestroyWindow(parent_);
        ui_.reset();
        MachineTest::TearDown();
    }
    std::string Log() {
        // Opened in binary so that line ends arrive unchanged and the byte position kept in mark_
        // stays valid.
        std::ifstream in(Machine().Root() + "/debug.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The debugger output since the last call.
    std::string Lines() {
        std::string all = Log();
        // The start is limited to the log's size, because substr throws when it begins past the
        // end; a log that got shorter yields an empty string.
        std::string fresh = all.substr(std::min(mark_, all.size()));
        mark_ = all.size();
        return fresh;
    }
    // Installs a printer and opens it with full access, which the tests need to write printer
    // data. Call it once per test: a second call would overwrite the handle that TearDown closes.
    HANDLE Printer() {
        testkit::PrinterSetup setup;
        setup.driverDir = testkit::DriverDir();
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
        std::u16string queue = testkit::QueueNameOf(setup);
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        // Administrator rights are switched on only for the opening. The handle keeps its access,
        // and the test then runs as an ordinary user.
        Machine().Set("admin", "1");
        EXPECT_TRUE(OpenPrinterW(queue.data(), &printer_, &defaults));
        Machine().Set("admin", "0");
        return printer_;
    }
    // Must run before Child(), which creates its windows under parent_.
    HWND Parent() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"ClipTestParent";
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"ClipTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        return parent_;
    }
    // For a child window the menu argument carries the control id. The controls are 20 pixels high
    // and sit at the origin, on top of one another, since only their width is measured.
    HWND Child(const char16_t* cls, const char16_t* text, DWORD style, int cx, int id) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, cx, 20, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static void Hold(std::initializer_list<UINT> keys, bool down = true) {
        for (UINT vk : keys)
            winplat::user::SetKeyDown(vk, down);
    }
    std::unique_ptr<testkit::Ui> ui_;
    size_t mark_ = 0;
    HANDLE printer_ = nullptr;
    HWND parent_ = nullptr;
};

TEST_F(ClipTestTest, TheNinetyFivePercentRuleAndTheLineForms) {
    // The available width is the control's width less margin and extra margin. A text fits in 95 %
    // of it, and at least 4 pixels are kept back. For width 100 the limit is 95. For 70 less 10 it
    // is 60 less 4, so 56, although 95 % of 60 would be 57.
    struct Case {
        INT kind, width, textWidth, margin, extra;
        DWORD mode;
        INT fits;
        const char* line;
    } cases[] = {
        {2, 100, 95, 0, 0, 1, 1, "Ok      \"Text\"\n"},
        {2, 100, 96, 0, 0, 1, 0, "Check!! \"Text\"\n"},
        {1, 70, 56, 10, 0, 1, 1, "Ok      \"Text\"\n"}, // available 60: reserve 3, display 56
        {1, 70, 57, 10, 0, 2, 0, "Check!! \"Text\"\n"},
        {3, 90, 56, 18, 12, 2, 1, ""},
        {6, 140, 30, 23, 17, 5, 1, "Ok        Paper -- \"Text\"\n"},
        {7, 140, 120, 23, 17, 4, 0,
         "Check!!   Paper -- \"Text\"        #[DisplayWidth: 95, CharWidth: 120, Ctrl: 140, Mrgn: 23, "
         "MrgnAdd: 17]#\n"},
        {4, 100, 10, 18, 2, 3, 1,
         "Ok      \"Text\"        #[DisplayWidth: 76, CharWidth: 10, Ctrl: 100, Mrgn: 18, MrgnAdd: 2]#\n"},
        {5, 100, 10, 18, 2, 4, 1, ""},
    };
    // The modes differ in what they print: 1 gives a line for every text, 2 only for those that do
    // not fit, and 3 and 4 do the same with the measurements added. So a fitting text in mode 2 or
    // 4 leaves the output empty. Mode 5 gives the plain line of mode 1.
    for (const Case& c : cases) {
        EXPECT_EQ(ClipTest_Report(c.kind, u"Paper", c.width, c.textWidth, c.margin, c.extra, u"Text", c.mode),
                  c.fits)
            << c.kind << " " << c.width << " " << c.textWidth;
        EXPECT_EQ(Lines(), c.line) << c.kind << " " << c.width << " " << c.textWidth;
    }
    // The variant of drop-down items keeps back only the 4-pixel floor.
    EXPECT_EQ(UiTextFitsWidth(7, 100, 100, 0, 0), 1);
    // At width 100 the 5 % share is 5 pixels, above the floor, so nothing is held back: 100 fits
    // and 101 does not.
    EXPECT_EQ(UiTextFitsWidth(7, 100, 101, 0, 0), 0);
    // 83 less 23 leaves 60, whose 95 % is 57. Only 3 pixels would remain, so the floor of 4
    // applies and the limit is 56.
    EXPECT_EQ(UiTextFitsWidth(7, 83, 56, 23, 0), 1);
    EXPECT_EQ(UiTextFitsWidth(7, 83, 57, 23, 0), 0);
    // The flag selects the Start or the Finish banner. The two words are padded to equal length so
    // that the stars line up.
    ClipTest_Banner(u"Layout Tab", TRUE);
    ClipTest_Banner(u"Layout Tab", FALSE);
    EXPECT_EQ(Lines(), "********** Layout Tab Start  ********************\n"
                       "********** Layout Tab Finish ********************\n");
}

TEST_F(ClipTestTest, OnlyTheLeftHandKeysAndAFourByteValueSwitchItOn) {
    HANDLE h = Printer();
    ASSERT_NE(h, nullptr);
    Hold({VK_LSHIFT, VK_LCONTROL, VK_LMENU});
    // The keys alone are not enough: without the printer's value the answer is 0.
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "no printer data";
    WCHAR name[] = u"ClipTest";
    // The stored number is returned as the mode itself, not merely as on or off. The last one, 4,
    // stays stored for the key checks below.
    for (DWORD mode : {1u, 2u, 3u, 4u}) {
        ASSERT_EQ(SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), 4), 0u);
        EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), mode);
    }
    // In turn each left key is swapped for its right-hand twin while the other two stay down, so a
    // failure points at one key.
    Hold({VK_LMENU}, false);
    Hold({VK_RMENU});
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "right Alt";
    Hold({VK_LMENU});
    Hold({VK_LSHIFT}, false);
    Hold({VK_RSHIFT});
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "right Shift";
    Hold({VK_LSHIFT});
    Hold({VK_LCONTROL}, false);
    Hold({VK_RCONTROL});
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "right Ctrl";
    Hold({VK_LCONTROL});
    // By now all six keys are held, so the right-hand keys do not switch the test off; they just
    // do not count.
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 4u);
    // The first four bytes would read as mode 1, so only the size can be the reason for the
    // refusal.
    BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(h, name, REG_BINARY, eight, 8), 0u);
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "8 bytes";
    // Now the size is right and the number is the same, which leaves the type as the only
    // difference.
    ASSERT_EQ(SetPrinterDataW(h, name, REG_BINARY, eight, 4), 0u);
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "another type";
    // One character and its terminator make exactly 4 bytes, so the size check alone would let
    // this text pass.
    WCHAR text[] = u"1";
    ASSERT_EQ(SetPrinterDataW(h, name, REG_SZ, reinterpret_cast<LPBYTE>(text), 4), 0u);
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, h), 0u) << "a 4-byte text";
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, nullptr), 0u);
}

TEST_F(ClipTestTest, ControlsAndItemsAreMeasuredWithoutMnemonicsAndHiddenOnesSkipped) {
    ASSERT_NE(Parent(), nullptr);
    // The caption has both forms of the ampersand: the single one marks a mnemonic and disappears,
    // the double one is printed as a single character.
    HWND button = Child(u"BUTTON", u"&Print && Go", BS_PUSHBUTTON, 200, 10);
    Child(u"STATIC", u"Hidden", 0, 200, 11);
    ShowWindow(GetDlgItem(parent_, 11), SW_HIDE);
    HWND combo = Child(u"COMBOBOX", u"", CBS_DROPDOWNLIST, 200, 12);
    // The list is only 10 pixels wide, so its items cannot fit, whatever the font.
    HWND list = Child(u"LISTBOX", u"", 0, 10, 13);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A rather long item text"));
    // Longer than the 256 characters that the report prints of an item, as the last check shows.
    std::u16string longItem(300, u'w');
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longItem.c_str()));

    // The hidden control is checked as well, and the single line read below shows that it printed
    // nothing.
    ClipTest_CheckCtrl(parent_, 10, CLIPTEST_BUTTON, 0, 1);
    ClipTest_CheckCtrl(parent_, 11, CLIPTEST_STATIC, 0, 1);
    EXPECT_EQ(ClipTest_IsHidden(parent_, 11), 1);
    EXPECT_EQ(ClipTest_IsHidden(parent_, 10), 0);
    EXPECT_EQ(Lines(), "Ok      \"Print & Go\"\n");
    // The measured width is that of the text without the marks.
    ClipTest_CheckCtrl(parent_, 10, CLIPTEST_BUTTON, 0, 3);
    // The expected width is measured here with the same call a maintainer would use by hand, on
    // the ten characters that remain once the marks are gone.
    HDC hdc = GetDC(parent_);
    SIZE size{};
    GetTextExtentPoint32W(hdc, u"Print & Go", 10, &size);
    ReleaseDC(parent_, hdc);
    RECT rc{};
    GetWindowRect(button, &rc);
    // A button has a margin of 10. At 200 pixels that leaves 190, and the reported display width
    // is 190 * 95 / 100 = 180 in whole numbers.
    INT available = rc.right - rc.left - 10;
    EXPECT_EQ(Lines(), "Ok      \"Print & Go\"        #[DisplayWidth: " +
                           std::to_string(available * 95 / 100) + ", CharWidth: " + std::to_string(size.cx) +
                           ", Ctrl: " + std::to_string(rc.right - rc.left) + ", Mrgn: 10, MrgnAdd: 0]#\n");

    ClipTest_CheckCombo(parent_, 12, u"Paper Size", 0, 1);
    EXPECT_EQ(Lines(), "Ok        Paper Size -- \"A4\"\nOk        Paper Size -- \"Letter\"\n");
    // Mode 4 reports only texts that do not fit, so a combo box with two fitting items prints
    // nothing.
    ClipTest_CheckCombo(parent_, 12, u"Paper Size", 0, 4);
    EXPECT_EQ(Lines(), "") << "everything fits";
    // Both items fail. The second line carries 256 of the 300 characters.
    ClipTest_CheckListBox(parent_, 13, u"Items", 0, 2);
    EXPECT_EQ(Lines(), "Check!!   Items -- \"A rather long item text\"\nCheck!!   Items -- \"" +
                           std::string(256, 'w') + "\"\n");
}

TEST_F(ClipTestTest, DropDownItemsOfTheTestedCombosOnlyAreMeasured) {
    ASSERT_NE(Parent(), nullptr);
    // The control id decides whether a combo box is tested: 1144 is, 77 below is not.
    HWND tested = Child(u"COMBOBOX", u"", CBS_DROPDOWNLIST, 200, 1144);
    HWND other = Child(u"COMBOBOX", u"", CBS_DROPDOWNLIST, 200, 77);
    // Stand-ins for the dropped list: with a vertical scroll bar, and without one (its width is then free).
    HWND dropped = Child(u"STATIC", u"", WS_VSCROLL, 100, 500);
    HWND plain = Child(u"STATIC", u"", 0, 100, 501);
    ASSERT_TRUE(GetWindowLongW(dropped, GWL_STYLE) & WS_VSCROLL);
    // Forty capital W are far wider than the 100-pixel list, so a result of 1 for this text can
    // only mean that the check was skipped.
    std::u16string wide(40, u'W');
    EXPECT_EQ(UiComboItemTextFits(tested, dropped, u"A4"), 1);
    EXPECT_EQ(UiComboItemTextFits(tested, dropped, wide.c_str()), 0);
    EXPECT_EQ(UiComboItemTextFits(other, dropped, wide.c_str()), 1) << "not a tested combo box";
    EXPECT_EQ(UiComboItemTextFits(tested, dropped, nullptr), 1);
    // 100 - 23 - 20 = 57: the floor keeps 4 back, so the limit is 53 pixels; without the scroll bar the
    // margin is 23 less its width.
    INT plainAvailable = 100 - (23 - GetSystemMetrics(SM_CXVSCROLL)) - 20;
    // The same floor rule as in the code under test. With a scroll bar 17 pixels wide, for
    // example, 100 - 6 - 20 = 74 are available; 5 % of that comes to 4 whole pixels, so the limit
    // stays 74.
    INT plainLimit = plainAvailable - plainAvailable * 95 / 100 < 4 ? plainAvailable - 4 : plainAvailable;
    HDC hdc = GetDC(parent_);
    // The text must be measured in the combo box's own font, or the pixel limits would not match.
    // Null means the control has no font set, and the default of the device context is used.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(tested, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(hdc, font) : nullptr;
    std::u16string text;
    SIZE size{};
    // The text grows by one narrow letter at a time until it is past the larger limit, so both
    // limits are crossed and the answers on either side of them are checked.
    while (size.cx <= plainLimit + 2) {
        text += u'i';
        GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_EQ(UiComboItemTextFits(tested, dropped, text.c_str()), size.cx <= 53 ? 1 : 0) << size.cx;
        EXPECT_EQ(UiComboItemTextFits(tested, plain, text.c_str()), size.cx <= plainLimit ? 1 : 0) << size.cx;
    }
    // The original font goes back before the device context is released, since a font still in use
    // there must not be left selected.
    if (old != nullptr)
        SelectObject(hdc, old);
    ReleaseDC(parent_, hdc);
    // The same wide text that failed above passes once the combo box is hidden.
    ShowWindow(tested, SW_HIDE);
    EXPECT_EQ(UiComboItemTextFits(tested, dropped, wide.c_str()), 1) << "hidden";
}

// A screen's rows: the banners around one check per row, the kind deciding caption or items, and the
// extra margin of each row: its pixels, plus the dialog base unit (or that unit rounded down to even),
// plus for a list whose items end at a column heading the part of the list right of that heading.
TEST_F(ClipTestTest, AScreensRowsAreCheckedInOrderWithTheirExtraMargins) {
    ASSERT_NE(Parent(), nullptr);
    Child(u"BUTTON", u"&OK", BS_PUSHBUTTON, 80, 1);
    HWND combo = Child(u"COMBOBOX", u"", CBS_DROPDOWNLIST, 200, 12);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    HWND list = Child(u"LISTBOX", u"", 0, 200, 13);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Arial"));
    // The heading is moved to x = 130 while the list spans 0 to 200, so 70 pixels of the list lie
    // to the right of it.
    HWND heading = Child(u"STATIC", u"Printer Font", 0, 60, 14);
    SetWindowPos(heading, nullptr, 130, 40, 60, 20, SWP_NOZORDER);
    Child(u"STATIC", u"Hidden", 0, 60, 15);
    ShowWindow(GetDlgItem(parent_, 15), SW_HIDE);
    // The low word of the base units is the horizontal unit, which is the one that matters for
    // widths.
    const INT units = static_cast<INT>(LOWORD(GetDialogBaseUnits()));
    // A row gives the control's id, its kind, a title for item lists, extra pixels, the way the
    // base unit is added, and the id of a column heading or 0.
    const CLIPTESTROW rows[] = {
        {1, CLIPTEST_BUTTON, nullptr, 0, 0, 0},
        {12, CLIPTEST_COMBOITEMS, u"Paper Combo", 32, CLIPTEST_UNITS, 0},
        {12, CLIPTEST_COMBOITEMS, u"EasySet Combo", 34, CLIPTEST_EVENUNITS, 0},
        {13, CLIPTEST_LISTITEMS, u"Font List", 0, 0, 14},
        {15, CLIPTEST_STATIC, nullptr, 0, 0, 0},
    };
    // Mode 3 prints the measurements of fitting texts too, so the extra margin can be read back
    // from every line.
    ClipTest_CheckRows(parent_, u"Some Dialog", rows, 5, 3);
    const std::string lines = Lines();
    // Finds the label, then the first MrgnAdd after it, so the number belongs to that label's
    // line. The 9 skips the word with its colon and space, and stoi stops at the bracket.
    auto extraOf = [&](const std::string& label) {
        const size_t at = lines.find(label);
        EXPECT_NE(at, std::string::npos) << label << "\n" << lines;
        const size_t add = lines.find("MrgnAdd: ", at);
        return std::stoi(lines.substr(add + 9));
    };
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // output begins.
    EXPECT_EQ(lines.rfind("********** Some Dialog Start  ********************\nOk      \"OK\"", 0), 0u)
        << lines;
    EXPECT_EQ(extraOf("\"OK\""), 0);
    EXPECT_EQ(extraOf("Paper Combo -- \"A4\""), units + 32);
    // The unit is halved and doubled in whole numbers: 7 becomes 6 and the margin 40, while 8
    // stays 8 and gives 42.
    EXPECT_EQ(extraOf("EasySet Combo -- \"A4\""), (units / 2) * 2 + 34);
    EXPECT_EQ(extraOf("Font List -- \"Arial\""), 200 - 130) << "the list right of its heading";
    EXPECT_EQ(lines.find("Hidden"), std::string::npos);
    const std::string finish = "********** Some Dialog Finish ********************\n";
    EXPECT_EQ(lines.substr(lines.size() - finish.size()), finish);
    // Six lines: two banners and one for each of the four visible rows. The hidden fifth row adds
    // none.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6);
}

// A Help button's switch: off, it reports nothing and answers FALSE so the caller shows help.
TEST_F(ClipTestTest, TheHelpSwitchRunsTheRowsOnlyWhenTheTestIsOn) {
    HANDLE h = Printer();
    ASSERT_NE(Parent(), nullptr);
    Child(u"BUTTON", u"Help", BS_PUSHBUTTON, 80, 9);
    const CLIPTESTROW rows[] = {{9, CLIPTEST_BUTTON, nullptr, 0, 0, 0}};
    // The keys are held from the start, so only the printer's value is missing in the first call.
    Hold({VK_LSHIFT, VK_LCONTROL, VK_LMENU});
    EXPECT_FALSE(ClipTest_RunOnHelp(parent_, h, u"Some Dialog", rows)) << "no printer data";
    WCHAR name[] = u"ClipTest";
    DWORD mode = 1;
    ASSERT_EQ(SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), 4), 0u);
    // Read before the next run, this shows that the refused call wrote nothing, not even a banner.
    EXPECT_EQ(Lines(), "");
    EXPECT_TRUE(ClipTest_RunOnHelp(parent_, h, u"Some Dialog", rows));
    EXPECT_EQ(Lines(), "********** Some Dialog Start  ********************\nOk      \"Help\"\n"
                       "********** Some Dialog Finish ********************\n");
    // Releasing one of the three keys is enough to turn the test off again, although the value is
    // still stored.
    Hold({VK_LSHIFT}, false);
    EXPECT_FALSE(ClipTest_RunOnHelp(parent_, h, u"Some Dialog", rows));
    EXPECT_EQ(Lines(), "");
}

} // namespace
