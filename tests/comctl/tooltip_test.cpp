// Tooltips as a user and the tool's owner see them: a subclassed tool shows its tip after the initial
// delay and pops after the auto-pop time, a tracking tool shows where it is told, older record sizes.
#include "parent_fixture.hpp"

#include <cstring>

namespace comctl_test {
namespace {

// Names the notifications for the log the tests compare with Notes::heard; a code it does not know
// comes back as its number.
std::string TipName(const NMHDR* nm) {
    switch (nm->code) {
    case TTN_GETDISPINFOW:
        // The id is the tool's window handle, which differs between runs, so only zero or non-zero
        // is logged and the expected line can be fixed text.
        return "TTN_GETDISPINFOW " + std::to_string(nm->idFrom == 0 ? 0 : 1);
    case TTN_SHOW:
        return "TTN_SHOW";
    case TTN_POP:
        return "TTN_POP";
    default:
        return std::to_string(static_cast<int>(nm->code));
    }
}

// Sets up a button as the tool and a tooltip without any tool in it. Each test fills a record with
// Info and adds it itself, because the flags and the text source are what the tests vary.
class TooltipTest : public ParentTest {
protected:
    void SetUp() override {
        ParentTest::SetUp();
        tool_ = Child(u"Button", BS_PUSHBUTTON, RECT{20, 20, 100, 44}, 11);
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(tip_, nullptr);
        Notes::describe = TipName;
        // Supplies the text for tools registered with LPSTR_TEXTCALLBACKW. Tools with their own
        // text do not need it.
        Notes::answer = [](const NMHDR* nm) -> LRESULT {
            if (nm->code == TTN_GETDISPINFOW) {
                auto di = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(nm));
                // sizeof counts the terminator too: 11 characters, 22 bytes, well within the 80
                // characters of szText.
                std::memcpy(di->szText, u"Paper size", sizeof(u"Paper size"));
            }
            return 0;
        };
    }
    void TearDown() override {
        // The tooltip is owned by parent_, so it goes first, before the base class cleans up.
        DestroyWindow(tip_);
        ParentTest::TearDown();
    }
    // Describes the button as a tool. The id is the button's handle, which a tooltip reads as a
    // window only with TTF_IDISHWND, and hwnd is the parent, which receives the notifications. A
    // later call with the same hwnd and uId means the same tool.
    TTTOOLINFOW Info(UINT flags, LPWSTR text) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.uFlags = flags;
        ti.hwnd = parent_;
        ti.uId = reinterpret_cast<UINT_PTR>(tool_);
        ti.lpszText = text;
        return ti;
    }
    static std::vector<testkit::ShownTooltip> Shown() { return testkit::Ui::ShownTooltips(); }
    HWND tool_ = nullptr, tip_ = nullptr;
};

TEST_F(TooltipTest, ASubclassedToolShowsAfterTheInitialDelayAndPops) {
    // With TTF_SUBCLASS the tooltip watches the button's mouse messages itself, so nothing has to
    // be relayed. The callback text makes it ask the parent through TTN_GETDISPINFOW.
    TTTOOLINFOW ti = Info(TTF_IDISHWND | TTF_SUBCLASS, LPSTR_TEXTCALLBACKW);
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // The delay is in the low word, in milliseconds. Both times are set explicitly so that the
    // steps below can stop one millisecond before each limit.
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(300, 0));
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(2000, 0));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);

    Kit().MoveMouse(tool_, POINT{10, 5});
    // 299 ms is still too early; the one millisecond after it completes the delay of 300.
    Kit().Advance(299);
    EXPECT_TRUE(Shown().empty());
    Kit().Advance(1);
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tooltip, tip_);
    EXPECT_EQ(shown[0].toolId, reinterpret_cast<UINT_PTR>(tool_));
    EXPECT_EQ(shown[0].text, u"Paper size");
    // The tip's rectangle is in screen coordinates, so the point within the button has to be
    // converted before comparing.
    POINT cursor{10, 5};
    ClientToScreen(tool_, &cursor);
    EXPECT_EQ(shown[0].rect.left, cursor.x);
    EXPECT_EQ(shown[0].rect.top, cursor.y + 20); // below the cursor
    EXPECT_EQ(Notes::heard, (Lines{"TTN_GETDISPINFOW 1", "TTN_SHOW"}));
    // The tip is a topmost popup over the parent in the desktop picture.
    auto desk = Kit().DesktopPicture();
    EXPECT_TRUE(Kit().SaveDesktopPng(PictureDir() + "/tooltip.png"));
    // A point 3 pixels inside the lower right corner shows the background, while the top left
    // pixel belongs to the frame.
    EXPECT_EQ(desk.At(shown[0].rect.right - 3, shown[0].rect.bottom - 3), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(desk.At(shown[0].rect.left, shown[0].rect.top), GetSysColor(COLOR_WINDOWFRAME));

    Kit().MoveMouse(tool_, POINT{12, 6}); // moving over the same tool keeps the tip
    // No clock time passed between showing the tip and the small move, so the 2000 ms end at 1999
    // + 1 from either moment.
    Kit().Advance(1999);
    EXPECT_EQ(Shown().size(), 1u);
    Kit().Advance(1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Notes::heard.back(), "TTN_POP");
}

TEST_F(TooltipTest, LeavingClickingAndDeactivatingKeepTheTipAway) {
    TTTOOLINFOW ti = Info(TTF_IDISHWND | TTF_SUBCLASS, const_cast<LPWSTR>(u"Stapling"));
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // The later waits are built from the delay the tooltip reports, so they hold for any
    // double-click time.
    const int initial = static_cast<int>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    EXPECT_EQ(initial, static_cast<int>(GetDoubleClickTime())); // the default
    // Leaving before the delay: nothing shows.
    Kit().MoveMouse(tool_, POINT{10, 5});
    // The button covers 20 to 100 by 20 to 44 in the parent, so this point is clearly off the
    // tool.
    Kit().MoveMouse(parent_, POINT{150, 100});
    // Goes 200 ms past the delay, so a timer still running from the short visit would have shown
    // the tip.
    Kit().Advance(static_cast<DWORD>(initial) + 200);
    EXPECT_TRUE(Shown().empty());
    // Shown, then left: it pops.
    Kit().MoveMouse(tool_, POINT{10, 5});
    Kit().Advance(static_cast<DWORD>(initial));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, u"Stapling");
    Kit().MoveMouse(parent_, POINT{150, 100});
    Kit().Advance(100);
    EXPECT_TRUE(Shown().empty());
    // A button press hides it until the mouse comes back.
    Kit().MoveMouse(tool_, POINT{10, 5});
    Kit().Advance(static_cast<DWORD>(initial));
    ASSERT_EQ(Shown().size(), 1u);
    Kit().ClickAt(tool_, POINT{10, 5});
    // The mouse stays on the button for twice the delay, which shows that resting there after a
    // click does not start a new tip.
    Kit().Advance(static_cast<DWORD>(initial) * 2);
    EXPECT_TRUE(Shown().empty());
    // Deactivated: no tips at all.
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    // Leaves and enters again, which would bring the tip back if only the click were keeping it
    // away. What is tested is thus the deactivation.
    Kit().MoveMouse(parent_, POINT{150, 100});
    Kit().MoveMouse(tool_, POINT{10, 5});
    Kit().Advance(static_cast<DWORD>(initial) * 2);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TooltipTest, ATrackingToolShowsAtItsPosition) {
    TTTOOLINFOW ti = Info(TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE, const_cast<LPWSTR>(u"old"));
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // Changes only the text; hwnd and uId still find the tool added above.
    ti.lpszText = const_cast<LPWSTR>(u"Toner low");
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    // Sets the position before the tip is active, and nothing appears until TTM_TRACKACTIVATE.
    // With TTF_ABSOLUTE the tip's corner lies exactly at the given screen point.
    SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(150, 90));
    EXPECT_TRUE(Shown().empty());
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    // The clock has not been advanced: a tracking tip appears at once, with no initial delay.
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Toner low");
    EXPECT_EQ(shown[0].rect.left, 150);
    EXPECT_EQ(shown[0].rect.top, 90);
    // The tip is already showing, so this moves it without a new activation.
    SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(60, 40));
    Kit().Advance(60000); // a tracking tip does not pop by itself
    shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rect.left, 60);
    EXPECT_EQ(shown[0].rect.top, 40);
    SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TooltipTest, OlderRecordSizesAndBadRecords) {
    // A first-version record, exactly as long as its size says (the sanitizer catches a read past it).
    auto v1 = std::make_unique<unsigned char[]>(TTTOOLINFOW_V1_SIZE);
    TTTOOLINFOW full = Info(TTF_IDISHWND, const_cast<LPWSTR>(u"First"));
    full.cbSize = TTTOOLINFOW_V1_SIZE;
    // Copies just the first part of the current record, with cbSize already set to the older size.
    // The buffer has no byte beyond that.
    std::memcpy(v1.get(), &full, TTTOOLINFOW_V1_SIZE);
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(v1.get())));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Reading it back fills only the caller's size.
    WCHAR text[80] = {};
    // The caller provides the buffer for the text, so the pointer has to be set before asking;
    // until then it still points to the literal.
    reinterpret_cast<TTTOOLINFOW*>(v1.get())->lpszText = text;
    ASSERT_TRUE(SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(v1.get())));
    EXPECT_EQ(std::u16string(text), u"First");
    EXPECT_EQ(reinterpret_cast<TTTOOLINFOW*>(v1.get())->uFlags, static_cast<UINT>(TTF_IDISHWND));
    // Too small a record and the same tool twice are refused.
    TTTOOLINFOW small = Info(0, const_cast<LPWSTR>(u"x"));
    // lpszText is the last member of the first version, so a record 4 bytes shorter does not hold
    // it whole.
    small.cbSize = TTTOOLINFOW_V1_SIZE - 4;
    // A different id, so that the refusal comes from the size and not from a tool that is already
    // there.
    small.uId = 99;
    EXPECT_FALSE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&small)));
    // Has the same hwnd and uId as the tool added through v1, which makes it a duplicate.
    EXPECT_FALSE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&full)));
    EXPECT_FALSE(SendMessageW(tip_, TTM_ADDTOOLW, 0, 0));
    // None of the three refused calls left a tool behind.
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    // The record only has to identify the tool, so the one filled in at the start serves for
    // deleting too.
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&full));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
}

} // namespace
} // namespace comctl_test
