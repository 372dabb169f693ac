// The window utilities the pages measure with (a control's rectangle in its dialog, rectangles between client
// and screen coordinates, a window's client area in its parent) on real windows of the layer, and the
// rebuilt tooltip of one stop icon.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>

#include <commctrl.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/ui.hpp>

#include "framework/uidlgctl.h"
#include "framework/uiframework_startup.h"
#include "framework/uistopicons.h"
#include "framework/uistopicontips.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

class UiWindowUtilsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ui_ = std::make_unique<testkit::Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"UiWindowUtilsTest";
        RegisterClassExW(&wc);
        // A borderless dialog whose client area starts at (100, 50) of the screen.
        dlg_ = CreateWindowExW(0, u"UiWindowUtilsTest", u"", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        ui_.reset();
        MachineTest::TearDown();
    }
    HWND Child(HWND parent, LPCWSTR cls, INT id, INT x, INT y, INT w, INT h, DWORD style = 0) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    std::unique_ptr<testkit::Ui> ui_;
    HWND dlg_ = nullptr;
};

TEST_F(UiWindowUtilsTest, RectanglesInTheDialogOnTheScreenAndInTheParent) {
    // A panel at (40, 30) with a one-pixel border, a button at (10, 10) inside it, a button of the dialog.
    HWND panel = Child(dlg_, u"UiWindowUtilsTest", 1200, 40, 30, 200, 100, WS_BORDER);
    HWND inner = Child(panel, u"BUTTON", 1187, 10, 10, 50, 20);
    HWND button = Child(dlg_, u"BUTTON", 1190, 250, 200, 60, 24);
    ASSERT_TRUE(panel && inner && button);

    const RECT sentinel{-7, -7, -7, -7};
    struct ItemCase {
        HWND dialog;
        INT id;
        BOOL found;
        RECT rect;
    } items[] = {
        {dlg_, 1190, TRUE, {250, 200, 310, 224}},
        {dlg_, 1200, TRUE, {40, 30, 240, 130}}, // the whole window, border included
        {panel, 1187, TRUE, {10, 10, 60, 30}},  // in the panel's client area, inside its border
        {dlg_, 1187, FALSE, sentinel},          // not a control of the dialog itself
        {dlg_, 4242, FALSE, sentinel},
        {nullptr, 1190, FALSE, sentinel},
    };
    for (const ItemCase& c : items) {
        RECT r = sentinel;
        EXPECT_EQ(DlgGetItemClientRect(c.dialog, c.id, &r), c.found) << c.id;
        EXPECT_TRUE(Same(r, c.rect)) << c.id << " " << Show(r);
    }
    EXPECT_EQ(DlgGetItemClientRect(dlg_, 1190, nullptr), FALSE);

    // Client and screen coordinates, both corners.
    struct MapCase {
        HWND window;
        RECT client, screen;
    } maps[] = {
        {dlg_, {0, 0, 10, 10}, {100, 50, 110, 60}},
        {dlg_, {-5, 20, 400, 300}, {95, 70, 500, 350}},
        {panel, {0, 0, 198, 98}, {141, 81, 339, 179}},
        {inner, {2, 3, 4, 5}, {153, 94, 155, 96}},
    };
    for (const MapCase& c : maps) {
        RECT r = c.client;
        UiRectClientToScreen(c.window, &r);
        EXPECT_TRUE(Same(r, c.screen)) << Show(c.client) << " -> " << Show(r);
        UiRectScreenToClient(c.window, &r);
        EXPECT_TRUE(Same(r, c.client)) << Show(c.screen) << " -> " << Show(r);
    }
    UiRectClientToScreen(dlg_, nullptr);
    UiRectScreenToClient(dlg_, nullptr);

    // Client areas in the parent's client coordinates; a top-level window's on the screen.
    struct ParentCase {
        HWND window;
        BOOL ok;
        RECT rect;
    } parents[] = {
        {panel, TRUE, {41, 31, 239, 129}}, // inside the border
        {inner, TRUE, {10, 10, 60, 30}},   {button, TRUE, {250, 200, 310, 224}},
        {dlg_, TRUE, {100, 50, 500, 350}}, {nullptr, FALSE, sentinel},
    };
    for (const ParentCase& c : parents) {
        RECT r = sentinel;
        EXPECT_EQ(UiGetClientRectInParent(c.window, &r), c.ok);
        EXPECT_TRUE(Same(r, c.rect)) << Show(r);
    }
    EXPECT_EQ(UiGetClientRectInParent(panel, nullptr), FALSE);
    DestroyWindow(button);
    RECT r = sentinel;
    EXPECT_EQ(UiGetClientRectInParent(button, &r), FALSE);
    EXPECT_TRUE(Same(r, sentinel));
}

TEST_F(UiWindowUtilsTest, OneIconsTooltipIsRebuiltOnItsFirstRow) {
    PSTOPICONINFO table = UiGetStopIconTable();
    // Control 1120 has two rows; 1110 has one, but its icon is not on this dialog.
    INT first = -1, second = -1, absent = -1;
    for (INT k = 0; table[k].dwCtrlId != 0; k++) {
        if (table[k].dwCtrlId == 1120)
            (first < 0 ? first : second) = k;
        if (table[k].dwCtrlId == 1110)
            absent = k;
    }
    ASSERT_TRUE(first >= 0 && second > first && absent >= 0);
    Child(dlg_, u"BUTTON", 1120, 10, 10, 20, 20, BS_OWNERDRAW);
    Child(dlg_, u"BUTTON", 4242, 40, 10, 20, 20, BS_OWNERDRAW);
    HWND own = CreateToolWnd(dlg_);
    ASSERT_NE(own, nullptr);
    const HWND oldFirst = table[first].hToolTip, oldSecond = table[second].hToolTip;
    ASSERT_TRUE(oldFirst && oldSecond);

    HWND rebuilt = HintRecreateCtrlToolWnd(dlg_, 1120, table);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, oldFirst);
    EXPECT_EQ(table[first].hToolTip, rebuilt);
    EXPECT_FALSE(IsWindow(oldFirst));
    EXPECT_EQ(table[second].hToolTip, oldSecond);
    EXPECT_TRUE(IsWindow(oldSecond));
    WCHAR cls[64] = {};
    GetClassNameW(rebuilt, cls, 64);
    EXPECT_EQ(std::u16string(cls), TOOLTIPS_CLASSW);
    EXPECT_EQ(GetWindow(rebuilt, GW_OWNER), dlg_); // owned by the icon, through its top-level window

    // No row for the control, or no control for the row: nothing changes.
    EXPECT_EQ(HintRecreateCtrlToolWnd(dlg_, 4242, table), nullptr);
    const HWND before = table[absent].hToolTip;
    EXPECT_EQ(HintRecreateCtrlToolWnd(dlg_, 1110, table), nullptr);
    EXPECT_EQ(table[absent].hToolTip, before);
    EXPECT_EQ(HintRecreateCtrlToolWnd(dlg_, 1120, nullptr), nullptr);
    EXPECT_EQ(table[first].hToolTip, rebuilt);
    DestroyWindow(own);
    UiDestroyToolWnds();
}

} // namespace
