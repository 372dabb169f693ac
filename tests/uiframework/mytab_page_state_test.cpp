// The queries and notices of the My Tab record: hosted or not, a page's change notice and message result go
// where the property sheet reads them.
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include <prsht.h>

#include <testkit/fixture.hpp>
#include <udccontext.h>

#include "../devmode/sheet_fixture.hpp"
#include "framework/uimytabpage.h"
#include "framework/uisheet.h"
#include "framework/uisheetwork.h"

namespace {

// Checks where a page's change notice and message result end up, using three nested windows of one
// class that stand for the sheet, the My Tab page and a child dialog. Recorder catches PSM_CHANGED
// in whichever window gets it and appends the receiver and the named page to g_notices, which the
// tests then read. Host puts the state record into the sheet's work area; a test that does not
// call it sees the unhosted behaviour.
struct Notice {
    HWND to;
    HWND page;
};
std::vector<Notice> g_notices;

LRESULT CALLBACK Recorder(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == PSM_CHANGED) {
        g_notices.push_back({hWnd, reinterpret_cast<HWND>(wParam)});
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A sheet window, the My Tab page in it and the page's child dialog, each holding the context in DWLP_USER.
class MyTabQueryTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Recorder;
        // Reserves the bytes that DWLP_USER and DWLP_MSGRESULT address; without them, storing the
        // context or a result in these windows would fail.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = u"MyTabQueryWnd";
        RegisterClassW(&wc);
        sheet_ = CreateWindowExW(0, u"MyTabQueryWnd", u"", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        page_ = CreateWindowExW(0, u"MyTabQueryWnd", u"", WS_CHILD, 0, 0, 300, 200, sheet_, nullptr, nullptr,
                                nullptr);
        child_ = CreateWindowExW(0, u"MyTabQueryWnd", u"", WS_CHILD, 0, 0, 200, 100, page_, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(sheet_ && page_ && child_);
        for (HWND h : {page_, child_})
            SetWindowLongPtrW(h, DWLP_USER, reinterpret_cast<LONG_PTR>(core_.Ctx()));
        // The list is global and outlives each fixture, so notices of an earlier test would spoil
        // the counts.
        g_notices.clear();
    }
    void TearDown() override {
        // Destroying the sheet also destroys the page and the child dialog inside it.
        DestroyWindow(sheet_);
        MachineTest::TearDown();
    }
    void Host(DWORD marker) {
        state_.dwMarker = marker;
        SheetWork_SetMyTabState(UiGetSheetWork(core_.Ctx()), &state_);
    }

    sheettest::CoreSheet core_;
    MYTABSTATE state_{};
    HWND sheet_ = nullptr, page_ = nullptr, child_ = nullptr;
};

TEST_F(MyTabQueryTest, WithoutARecordEveryQueryAnswersAsOnItsOwnTab) {
    EXPECT_EQ(MyTabGetRecord(child_, nullptr), nullptr);
    EXPECT_EQ(MyTabIsActive(core_.Ctx()), 0);
    EXPECT_EQ(MyTabIsActive(nullptr), 0);
    EXPECT_EQ(MyTabSetChanged(child_, nullptr, 1), 0);
    RECT r{};
    EXPECT_EQ(MyTabGetCtrlPos(child_, 1063, &r), 0);
    UiMarkPageChanged(page_, nullptr);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].to, sheet_);
    EXPECT_EQ(g_notices[0].page, page_) << "the page names itself";
    UiSetPageWindowLong(page_, nullptr, DWLP_MSGRESULT, 1);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 1);
}

TEST_F(MyTabQueryTest, AHostedChangeMarksTheMyTabPageAndTheResultLandsOnIt) {
    Host(MYTAB_MARKER);
    // No context is passed, so the record is found through the one in the child's DWLP_USER.
    EXPECT_EQ(MyTabGetRecord(child_, nullptr), &state_);
    EXPECT_EQ(MyTabIsActive(core_.Ctx()), 1);
    UiMarkPageChanged(child_, nullptr);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].to, sheet_) << "the root window, the property sheet";
    EXPECT_EQ(g_notices[0].page, page_) << "the My Tab page, not the page that owns the control";
    UiSetPageWindowLong(child_, core_.Ctx(), DWLP_MSGRESULT, 1);
    EXPECT_EQ(GetWindowLongPtrW(page_, DWLP_MSGRESULT), 1);
    EXPECT_EQ(GetWindowLongPtrW(child_, DWLP_MSGRESULT), 0);
    EXPECT_EQ(MyTabSetChanged(child_, nullptr, 1), 1);
    EXPECT_EQ(state_.bChanged, 1);

    // A marker of other letters hosts for the queries but not for the change notice.
    Host(1);
    // The earlier notice is dropped so that the count of 1 covers the new one alone. With marker 1
    // the notice takes the unhosted route: to the direct parent, naming the sender.
    g_notices.clear();
    UiMarkPageChanged(child_, nullptr);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].to, page_);
    EXPECT_EQ(g_notices[0].page, child_);
}

TEST_F(MyTabQueryTest, ControlPositionsComeFromTheItemsLessTheScrollPosition) {
    Host(MYTAB_MARKER);
    DLGITEMTEMPLATE item{};
    item.x = 30;
    item.y = 200;
    item.cx = 120;
    item.cy = 21;
    struct {
        DWORD cRows;
        MYTABCTRLROW aRows[2];
    } list{2, {{1001, nullptr}, {1063, &item}}};
    INT templates = 0;
    state_.pCtrlList = &list;
    state_.pTemplateList = &templates;
    // The scroll position applies to the vertical axis only: top becomes 200 - 50 = 150 while left
    // stays 30.
    state_.nScrollPos = 50;
    RECT r{};
    ASSERT_EQ(MyTabGetCtrlPos(child_, 1063, &r), 1);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.right, 120) << "the width";
    EXPECT_EQ(r.bottom, 21) << "the height";
    EXPECT_EQ(MyTabGetCtrlPos(child_, 1001, &r), 0) << "no template item";
    EXPECT_EQ(MyTabGetCtrlPos(child_, 1036, &r), 0) << "not hosted";
    // The lists stay set, so the cleared marker alone makes the lookup fail.
    state_.dwMarker = 0;
    EXPECT_EQ(MyTabGetCtrlPos(child_, 1063, &r), 0);
}

TEST_F(MyTabQueryTest, TheShownFlagIsTheWorkAreasWord) {
    EXPECT_EQ(MyTabIsEnabled(page_), 0);
    // Host is not called in this test, so the flag is read without a record in place.
    SheetWork_Write<DWORD>(UiGetSheetWork(core_.Ctx()), SHEETWORK_MYTAB_SHOWN, 1);
    EXPECT_EQ(MyTabIsEnabled(page_), 1);
    EXPECT_EQ(MyTabIsEnabled(nullptr), 0);
}

} // namespace
