// The common controls: classes registered by InitCommonControls(Ex), and the up-down and progress bar
// controls as a parent sees them (notifications in order, the state after).
#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Drives up-down, progress bar and trackbar controls with messages, clicks, keys and a hand-moved
// clock, then compares what their parent was told and the state they end in. ParentProc turns
// notifications and scroll messages into lines in this list and answers UDN_DELTAPOS from
// `refuse`. Both are globals that outlive a test, so the fixture resets them, and tests clear the
// list again after their own setup. A control class has to be registered before a child of it can
// be made, which the base fixture leaves to each test. The last test replaces the parent with a
// dialog, whose procedure answers through its message result.
Lines heard;
LRESULT refuse = 0; // what the parent answers UDN_DELTAPOS

// The text of each line is what the tables compare, so a change of format here changes the
// expected lists.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NOTIFY: {
        auto nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm->code == UDN_DELTAPOS) {
            auto ud = reinterpret_cast<NMUPDOWN*>(lParam);
            heard.push_back("UDN_DELTAPOS " + std::to_string(ud->iPos) + " " + std::to_string(ud->iDelta));
            // Zero lets the up-down take the step; anything else refuses it.
            return refuse;
        }
        heard.push_back("WM_NOTIFY " + std::to_string(static_cast<int>(nm->code)));
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The low word is the scroll code and the high word the position. The cast to short keeps
        // the sign of a negative position: 0xFFFF is recorded as -1. "WM_VSCROLL 4 6" is
        // SB_THUMBPOSITION at 6, and code 8 is SB_ENDSCROLL.
        heard.push_back(std::string(msg == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
                        std::to_string(LOWORD(wParam)) + " " +
                        std::to_string(static_cast<short>(HIWORD(wParam))));
        return 0;
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// Does not register the common controls itself, because one test needs to see their classes
// missing. Tests and derived fixtures call InitCommonControls before making a child.
class ComctlTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Errors the kit reports become test failures through this callback.
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ComctlTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"ComctlTestParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        // Cleared after the window exists, so nothing from its creation or from an earlier test
        // remains.
        heard.clear();
        refuse = 0;
    }
    // Takes things down in the reverse order of SetUp: the window goes while the kit and the
    // machine still exist.
    void TearDown() override {
        DestroyWindow(parent_);
        ui_.reset();
        MachineTest::TearDown();
    }
    // For a child window the menu argument carries the control's id, hence the cast to HMENU.
    HWND Child(const char16_t* cls, DWORD style, int x, int y, int cx, int cy, int id) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    testkit::Ui& Kit() { return *ui_; }
    std::unique_ptr<testkit::Ui> ui_;
    HWND parent_ = nullptr;
};

TEST_F(ComctlTest, AClassExistsOnlyAfterItsBit) {
    EXPECT_EQ(Child(UPDOWN_CLASSW, 0, 0, 0, 16, 20, 1), nullptr);
    // The class bit is right and only the size is wrong; the failed creation that follows shows
    // that the refused call registered nothing.
    INITCOMMONCONTROLSEX bad{sizeof(INITCOMMONCONTROLSEX) + 1, ICC_UPDOWN_CLASS};
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_EQ(Child(UPDOWN_CLASSW, 0, 0, 0, 16, 20, 1), nullptr);
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    EXPECT_NE(Child(UPDOWN_CLASSW, 0, 0, 0, 16, 20, 1), nullptr);
    // The up-down's bit brings in neither the progress bar nor the trackbar. InitCommonControls,
    // which takes no bits, then registers both.
    EXPECT_EQ(Child(PROGRESS_CLASSW, 0, 0, 30, 100, 16, 2), nullptr);
    EXPECT_EQ(Child(TRACKBAR_CLASSW, 0, 0, 50, 100, 24, 3), nullptr);
    InitCommonControls();
    EXPECT_NE(Child(PROGRESS_CLASSW, 0, 0, 30, 100, 16, 2), nullptr);
    EXPECT_NE(Child(TRACKBAR_CLASSW, 0, 0, 50, 100, 24, 3), nullptr);
}

// Makes the edit before any up-down, because UDS_AUTOBUDDY picks the window that precedes the
// control as its buddy.
class UpDownTest : public ComctlTest {
protected:
    void SetUp() override {
        ComctlTest::SetUp();
        InitCommonControls();
        edit_ = Child(u"Edit", WS_BORDER, 10, 10, 80, 20, 100);
        ASSERT_NE(edit_, nullptr);
    }
    HWND UpDown(DWORD style) { return Child(UPDOWN_CLASSW, style, 0, 0, 16, 30, 101); }
    std::u16string BuddyText() {
        WCHAR buf[64] = {};
        GetWindowTextW(edit_, buf, 64);
        return buf;
    }
    // Aims at the middle of one half. In a client area 16 × 30 the up arrow is hit at (8, 7) and
    // the down arrow at (8, 22), on either side of the boundary at 15.
    void ClickArrow(HWND ud, bool up) {
        RECT r;
        GetClientRect(ud, &r);
        Kit().ClickAt(ud, POINT{r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4});
    }
    HWND edit_ = nullptr;
};

// The up-down's 16 pixels are taken out of the buddy: the edit shrinks from 80 to 64, ending at
// 74, where the up-down starts. Its height becomes the edit's 20, not the 30 it was made with. The
// parent is a borderless popup at (0, 0), so screen and parent coordinates agree.
TEST_F(UpDownTest, AlignRightTakesTheBuddysRightEdgeAndHeight) {
    HWND ud = UpDown(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT);
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit_);
    RECT e, u;
    GetWindowRect(edit_, &e);
    GetWindowRect(ud, &u);
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.right - e.left, 64);
    EXPECT_EQ(u.left, 74);
    EXPECT_EQ(u.right, 90);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.bottom, 30);
}

TEST_F(UpDownTest, ClicksTable) {
    // A step that goes through gives three lines: the position and delta asked for, the new
    // position with code 4, and code 8 at the end. A refused step lacks the middle line. At the
    // top of the range the question still carries a delta of 1, and only the result is clamped to
    // 10 or, with UDS_WRAP, becomes 0. A range from 10 down to 0 turns the up arrow's delta into
    // -1.
    struct Case {
        const char* name;
        DWORD style;
        int low, high, start;
        bool up;
        LRESULT refuse;
        Lines heard;
        int pos;
        std::u16string text;
    } cases[] = {
        {"up", 0, 0, 10, 5, true, 0, {"UDN_DELTAPOS 5 1", "WM_VSCROLL 4 6", "WM_VSCROLL 8 6"}, 6, u"6"},
        {"down", 0, 0, 10, 5, false, 0, {"UDN_DELTAPOS 5 -1", "WM_VSCROLL 4 4", "WM_VSCROLL 8 4"}, 4, u"4"},
        {"reversed range",
         0,
         10,
         0,
         5,
         true,
         0,
         {"UDN_DELTAPOS 5 -1", "WM_VSCROLL 4 4", "WM_VSCROLL 8 4"},
         4,
         u"4"},
        {"refused", 0, 0, 10, 5, true, 1, {"UDN_DELTAPOS 5 1", "WM_VSCROLL 8 5"}, 5, u"5"},
        {"clamped at top",
         0,
         0,
         10,
         10,
         true,
         0,
         {"UDN_DELTAPOS 10 1", "WM_VSCROLL 4 10", "WM_VSCROLL 8 10"},
         10,
         u"10"},
        {"wraps",
         UDS_WRAP,
         0,
         10,
         10,
         true,
         0,
         {"UDN_DELTAPOS 10 1", "WM_VSCROLL 4 0", "WM_VSCROLL 8 0"},
         0,
         u"0"},
        {"thousands",
         0,
         0,
         5000,
         999,
         true,
         0,
         {"UDN_DELTAPOS 999 1", "WM_VSCROLL 4 1000", "WM_VSCROLL 8 1000"},
         1000,
         u"1,000"},
        {"no thousands",
         UDS_NOTHOUSANDS,
         0,
         5000,
         999,
         true,
         0,
         {"UDN_DELTAPOS 999 1", "WM_VSCROLL 4 1000", "WM_VSCROLL 8 1000"},
         1000,
         u"1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | c.style);
        // The range goes first because a position is held to it: a start of 999 needs the upper
        // end of 5000 in place.
        SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
        SendMessageW(ud, UDM_SETPOS32, 0, c.start);
        // Drops whatever setting the range and position may have sent, so that the list holds the
        // click alone.
        heard.clear();
        refuse = c.refuse;
        ClickArrow(ud, c.up);
        EXPECT_EQ(heard, c.heard);
        // Starts as TRUE, so the check below passes only if the control wrote FALSE.
        BOOL failed = TRUE;
        EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), c.pos);
        EXPECT_FALSE(failed);
        EXPECT_EQ(BuddyText(), c.text);
        // The edit is kept for the whole table, so each up-down has to go before the next one
        // takes the same buddy.
        DestroyWindow(ud);
    }
}

TEST_F(UpDownTest, GetPosReadsTheBuddyAndReportsText) {
    HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    // The low word is the upper end and the high word the lower, so this is 0 to 100.
    SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    SetWindowTextW(edit_, u"42");
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS, 0, 0), 42);
    SetWindowTextW(edit_, u"4x");
    // The high word is the error mark and the low word the position. Text that is not a number
    // sets it, and so does 500 below, which is outside the range. In the comparison with 42 above
    // it has to be zero.
    EXPECT_EQ(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1);
    SetWindowTextW(edit_, u"500");
    EXPECT_EQ(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1);
    // The click starts from the text typed into the buddy, not from a position set by message: the
    // question carries 7 and the text becomes 8.
    SetWindowTextW(edit_, u"7");
    heard.clear();
    ClickArrow(ud, true);
    EXPECT_EQ(heard.front(), "UDN_DELTAPOS 7 1");
    EXPECT_EQ(BuddyText(), u"8");
}

TEST_F(UpDownTest, AHeldArrowRepeatsOnTheClock) {
    HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(ud, UDM_SETRANGE32, 0, 1000);
    // Steps of 1 from the start, and steps of 10 once the arrow has been held for one second.
    UDACCEL accel[] = {{0, 1}, {1, 10}};
    ASSERT_TRUE(SendMessageW(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
    UDACCEL back[1] = {};
    // The return value counts the entries the control has, not those copied, so it is 2 although
    // `back` has room for one.
    EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 1, reinterpret_cast<LPARAM>(back)),
              2); // fills only the room given
    EXPECT_EQ(back[0].nInc, 1u);
    RECT r;
    GetClientRect(ud, &r);
    // Sent without a button-up, so the arrow stays held while the clock moves. The first step
    // comes at once, before any time passes.
    SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 4));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1);
    Kit().Advance(490);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1); // no repeat before the first delay
    Kit().Advance(10);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 2);
    // Repeats come every 100 ms after the first at 500 ms: those at 600, 700, 800 and 900 take the
    // position from 2 to 6.
    Kit().Advance(400); // 900 ms held: four more single steps
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 6);
    // The steps at 1000 and 1100 ms are both ten, 6 + 20 = 26, so the larger increment already
    // applies at exactly one second.
    Kit().Advance(200); // past one second the steps are ten
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 26);
    SendMessageW(ud, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 4));
    // Long enough for five more repeats, which shows that the release ended them.
    Kit().Advance(500);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 26);
    EXPECT_EQ(BuddyText(), u"26");
    EXPECT_EQ(heard.back(), "WM_VSCROLL 8 26");
}

// The setters return the value they replace, so each expected number is the state before the call.
// That is how the defaults show: a range of 0 to 100 and a step of 10.
TEST_F(ComctlTest, ProgressMessages) {
    InitCommonControls();
    HWND pb = Child(PROGRESS_CLASSW, 0, 10, 10, 100, 16, 5);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageW(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessageW(pb, PBM_SETPOS, 60, 0), 0);
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 50); // clamped to the range
    EXPECT_EQ(SendMessageW(pb, PBM_DELTAPOS, static_cast<WPARAM>(-20), 0), 50);
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(SendMessageW(pb, PBM_SETSTEP, 15, 0), 10);
    EXPECT_EQ(SendMessageW(pb, PBM_STEPIT, 0, 0), 30);
    // Returns 45, then 45 + 15 = 60 passes the end at 50. The position becomes 0, the start of the
    // range, and not the 10 left over.
    EXPECT_EQ(SendMessageW(pb, PBM_STEPIT, 0, 0), 45);
    EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 0); // past the end it starts over
    SendMessageW(pb, PBM_SETRANGE32, static_cast<WPARAM>(-10), 10);
    PBRANGE range{};
    // TRUE asks for the lower end and FALSE for the upper. The structure is optional, as the call
    // with a null pointer below shows.
    EXPECT_EQ(SendMessageW(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), -10);
    EXPECT_EQ(range.iHigh, 10);
    EXPECT_EQ(SendMessageW(pb, PBM_GETRANGE, FALSE, 0), 10);
}

TEST_F(ComctlTest, ProgressBlocksCoverTheFilledPart) {
    InitCommonControls();
    HWND pb = Child(PROGRESS_CLASSW, 0, 10, 10, 102, 17, 5);
    SendMessageW(pb, PBM_SETPOS, 50, 0);
    auto pic = Kit().WindowPicture(parent_);
    COLORREF bar = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_3DFACE);
    // Inside the one-pixel sunken frame: 100 × 15, blocks 10 wide with gaps of 2 up to 50 pixels.
    EXPECT_EQ(pic.At(11 + 2, 18), bar);
    // Blocks and gaps repeat every 12 pixels: offsets 0 to 9 are bar, 10 and 11 gap, and 12 starts
    // the second block. Testing 11 and 12 pins the edge between them.
    EXPECT_EQ(pic.At(11 + 11, 18), face); // the first gap
    EXPECT_EQ(pic.At(11 + 12, 18), bar);
    EXPECT_EQ(pic.At(11 + 70, 18), face); // beyond the filled half
}

} // namespace

namespace {

// Starts each test with the thumb at 50 in a range of 0 to 100. The control's corner is at (10,
// 60) in the parent, which the picture checks add to their coordinates.
class TrackbarTest : public ComctlTest {
protected:
    void SetUp() override {
        ComctlTest::SetUp();
        InitCommonControls();
        tb_ = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 60, 120, 30, 7);
        ASSERT_NE(tb_, nullptr);
        SendMessageW(tb_, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
        SendMessageW(tb_, TBM_SETPOS, TRUE, 50);
        heard.clear();
    }
    LRESULT Pos() { return SendMessageW(tb_, TBM_GETPOS, 0, 0); }
    HWND tb_ = nullptr;
};

// The thumb is 11 pixels wide and its centre runs along the channel from 8 to 112, 104 pixels for
// 100 positions. Position 50 puts the centre at 8 + 52 = 60 and the left edge at 55; position 100
// puts them at 112 and 107.
TEST_F(TrackbarTest, ThumbAndChannelRectangles) {
    RECT ch{}, th{};
    SendMessageW(tb_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
    SendMessageW(tb_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    EXPECT_EQ((std::vector<LONG>{ch.left, ch.top, ch.right, ch.bottom}), (std::vector<LONG>{8, 8, 112, 12}));
    EXPECT_EQ((std::vector<LONG>{th.left, th.top, th.right, th.bottom}), (std::vector<LONG>{55, 2, 66, 23}));
    SendMessageW(tb_, TBM_SETPOS, TRUE, 250); // clamped to the maximum
    EXPECT_EQ(Pos(), 100);
    SendMessageW(tb_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    EXPECT_EQ(th.left, 107);
    EXPECT_TRUE(heard.empty()); // TBM_SETPOS notifies nothing
    auto pic = Kit().WindowPicture(parent_);
    EXPECT_EQ(pic.At(10 + 60, 60 + 10), GetSysColor(COLOR_3DFACE));  // the channel's middle, no thumb
    EXPECT_EQ(pic.At(10 + 112, 60 + 12), GetSysColor(COLOR_3DFACE)); // the thumb's face
}

TEST_F(TrackbarTest, KeysTable) {
    // Each key sends its own code and then 8, the end of tracking. The position in these messages
    // is 0, so a parent has to ask the control for it. Arrows move by 1 and page keys by 20, a
    // fifth of the range.
    struct Case {
        UINT vk;
        LRESULT pos;
        Lines heard;
    } cases[] = {
        {VK_RIGHT, 51, {"WM_HSCROLL 1 0", "WM_HSCROLL 8 0"}},
        {VK_LEFT, 49, {"WM_HSCROLL 0 0", "WM_HSCROLL 8 0"}},
        {VK_UP, 49, {"WM_HSCROLL 0 0", "WM_HSCROLL 8 0"}},
        {VK_NEXT, 70, {"WM_HSCROLL 3 0", "WM_HSCROLL 8 0"}},
        {VK_PRIOR, 30, {"WM_HSCROLL 2 0", "WM_HSCROLL 8 0"}},
        {VK_HOME, 0, {"WM_HSCROLL 6 0", "WM_HSCROLL 8 0"}},
        {VK_END, 100, {"WM_HSCROLL 7 0", "WM_HSCROLL 8 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        SendMessageW(tb_, TBM_SETPOS, TRUE, 50);
        // Keys go to the window with the focus. The list is cleared after this, so anything the
        // focus change sends is left out.
        SetFocus(tb_);
        heard.clear();
        Kit().Key(c.vk);
        EXPECT_EQ(Pos(), c.pos);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(TrackbarTest, ClickPagesAndDragTracks) {
    // The thumb covers 55 to 65, so x = 20 hits the channel before it and moves one page, from 50
    // to 30.
    Kit().ClickAt(tb_, POINT{20, 12}); // left of the thumb
    EXPECT_EQ(Pos(), 30);
    EXPECT_EQ(heard, (Lines{"WM_HSCROLL 2 0", "WM_HSCROLL 8 0"}));
    heard.clear();
    SendMessageW(tb_, TBM_SETPOS, TRUE, 50);
    // Takes the thumb at its centre. Moving 26 pixels is 26 × 100 / 104 = 25 positions, giving 75,
    // and x = 200 is held at 100. While dragging, code 5 carries the position; the release sends
    // code 4 with the final one and then code 8.
    SendMessageW(tb_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 12));
    SendMessageW(tb_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(86, 12));
    SendMessageW(tb_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 12));
    SendMessageW(tb_, WM_LBUTTONUP, 0, MAKELPARAM(200, 12));
    EXPECT_EQ(Pos(), 100);
    EXPECT_EQ(heard, (Lines{"WM_HSCROLL 5 75", "WM_HSCROLL 5 100", "WM_HSCROLL 4 100", "WM_HSCROLL 8 0"}));
}

} // namespace

namespace {

TEST_F(ComctlTest, PictureOfTheControls) {
    InitCommonControls();
    HWND edit = Child(u"Edit", WS_BORDER, 10, 10, 80, 20, 100);
    // Has to follow the edit directly to take it as its buddy, and is then moved to the edit's
    // right edge from the (0, 0) given here.
    HWND ud = Child(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 16, 20, 101);
    SendMessageW(ud, UDM_SETRANGE32, 0, 10);
    SendMessageW(ud, UDM_SETPOS32, 0, 3);
    HWND pb = Child(PROGRESS_CLASSW, 0, 10, 40, 120, 16, 102);
    SendMessageW(pb, PBM_SETPOS, 40, 0);
    HWND tb = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 70, 150, 30, 103);
    SendMessageW(tb, TBM_SETTICFREQ, 10, 0);
    SendMessageW(tb, TBM_SETPOS, TRUE, 30);
    ASSERT_TRUE(edit && ud && pb && tb);
    // The picture is compared with nothing: the test checks that the controls exist and that the
    // file could be saved.
    EXPECT_TRUE(Kit().SaveWindowPng(parent_, std::string(COMCTL_PICTURE_DIR) + "/controls.png"));
}

} // namespace

// ---- An up-down on a dialog: the dialog procedure's answer to UDN_DELTAPOS -------------------------------

// A dialog template in memory: an edit (100) and an up-down (101) that takes the edit as its buddy.
std::vector<WORD> UpDownDialogTemplate() {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // Each item has to start on a DWORD boundary. The vector counts in WORDs, so an odd size needs
    // one more: the header fills 12 WORDs and needs none, the edit's 13 bring it to 25 and one is
    // added.
    auto align = [&t]() {
        if (t.size() % 2 != 0)
            t.push_back(0);
    };
    // DS_SETFONT is not set, so no font size or name may follow the title.
    dword(WS_POPUP | WS_VISIBLE | WS_CAPTION);
    dword(0);
    // Must equal the number of items appended below, since the dialog is built by this count.
    t.push_back(2);                 // items
    for (short v : {0, 0, 120, 60}) // x, y, cx, cy
        t.push_back(static_cast<WORD>(v));
    t.push_back(0), t.push_back(0), t.push_back(0); // no menu, the dialog class, no title
    // The edit.
    align();
    dword(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    dword(0);
    for (short v : {10, 10, 50, 14})
        t.push_back(static_cast<WORD>(v));
    t.push_back(100);
    // 0xFFFF says that a class number follows in place of a name.
    t.push_back(0xFFFF), t.push_back(0x0081); // the Edit class
    t.push_back(0);                           // no text
    t.push_back(0);                           // no creation data
    // The up-down, buddy of the control before it.
    align();
    // The order of the items is the order of creation, so the edit has to come first for
    // UDS_AUTOBUDDY to find it.
    dword(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT);
    dword(0);
    for (short v : {60, 10, 10, 14})
        t.push_back(static_cast<WORD>(v));
    t.push_back(101);
    // This class is given by name, character by character; the first zero after it ends the
    // string, the next two are the empty text and the creation data size.
    for (char16_t c : std::u16string(UPDOWN_CLASSW))
        t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    t.push_back(0);
    t.push_back(0);
    return t;
}

LONG_PTR dialogResult = 0; // what the dialog procedure stores in DWLP_MSGRESULT for UDN_DELTAPOS (0: nothing)

// The return value of a dialog procedure says only whether the message was handled. The answer the
// up-down receives is read from DWLP_MSGRESULT, so returning TRUE by itself does not refuse the
// step.
INT_PTR CALLBACK UpDownDialogProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        heard.push_back("UDN_DELTAPOS");
        // With 0 nothing is stored, so that run tests what the control receives when a procedure
        // just returns TRUE.
        if (dialogResult != 0)
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, dialogResult);
        return TRUE; // handled: the result is what DWLP_MSGRESULT holds
    }
    return FALSE;
}

TEST_F(UpDownTest, ADialogsAnswerToDeltaPosIsItsMessageResult) {
    const std::vector<WORD> tmpl = UpDownDialogTemplate();
    for (LONG_PTR stored : {LONG_PTR{0}, LONG_PTR{1}}) {
        SCOPED_TRACE("DWLP_MSGRESULT " + std::to_string(stored));
        dialogResult = stored;
        heard.clear();
        // The up-down class has to be registered by now, which the fixture has done; otherwise the
        // dialog's second item could not be created.
        HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()),
                                              nullptr, UpDownDialogProc, 0);
        ASSERT_NE(dlg, nullptr) << GetLastError();
        HWND ud = GetDlgItem(dlg, 101);
        ASSERT_NE(ud, nullptr);
        SendMessageW(ud, UDM_SETRANGE32, 0, 10);
        SendMessageW(ud, UDM_SETPOS32, 0, 5);
        ClickArrow(ud, true);
        // The scroll messages also go to the dialog, but its procedure does not record them, so
        // one line is expected whether or not the step went through.
        EXPECT_EQ(heard, Lines{"UDN_DELTAPOS"});
        // TRUE without a stored result lets the control move; a stored 1 stops it.
        EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), stored == 0 ? 6 : 5);
        DestroyWindow(dlg);
    }
}
