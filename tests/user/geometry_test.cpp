// Geometry and visibility: rectangles and coordinate mapping, hit testing, visibility through the
// parents, timer procedures, and a DS_CONTROL child dialog inside its parent's tab order.
#include "ui_fixture.hpp"

#include <cstring>

namespace {

// Creates real windows and dialogs, then checks positions, visibility, timers and keyboard focus
// against values worked out from the creation arguments. The first tests follow one parent and
// child through screen and client coordinates and place a centred dialog. The timer test moves the
// kit's clock by hand, so it does not wait. The last test builds a dialog template byte by byte in
// memory and tabs through the dialog made from it.
class GeometryTest : public UiTest {};

TEST_F(GeometryTest, RectanglesMappingAndHitTests) {
    // The outer size is 300 by 200. The border takes a pixel on each side, so the client area
    // starts at screen 101,51 and is 298 wide.
    HWND top = CreateWindowExW(0, u"Static", u"top", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 300, 200,
                               nullptr, nullptr, Module(), nullptr);
    HWND child = CreateWindowExW(0, u"Button", u"b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 20, 50, 30,
                                 top, reinterpret_cast<HMENU>(5), Module(), nullptr);
    RECT wr, cr;
    GetWindowRect(top, &wr);
    GetClientRect(top, &cr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(cr.right, 298); // a 1-pixel border on each side
    POINT p{0, 0};
    // The child's origin on the screen is 100 + 1 + 10 = 111 across and 50 + 1 + 20 = 71 down.
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 71);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    POINT q{5, 5};
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 15);
    EXPECT_EQ(q.y, 25);
    // The child covers 111 to 160 across and 71 to 100 down on the screen, so 120,80 hits it and
    // 300,200 hits only the parent.
    EXPECT_EQ(WindowFromPoint(POINT{120, 80}), child);
    EXPECT_EQ(WindowFromPoint(POINT{300, 200}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{12, 22}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{200, 150}), top);
    // The position is relative to the parent's client area: 101 + 40 = 141.
    MoveWindow(child, 40, 40, 20, 10, TRUE);
    GetWindowRect(child, &wr);
    EXPECT_EQ(wr.left, 141);
    EXPECT_EQ(wr.right - wr.left, 20);
    // Hidden parents hide their children.
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(top);
}

TEST_F(GeometryTest, CentredDialogsSitInTheMiddleOfTheWorkArea) {
    HWND d = Dialog(200); // DS_CENTER
    RECT r, work;
    GetWindowRect(d, &r);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Each sum is twice a centre, so a difference of 1 allows the half pixel lost when the sizes
    // differ by an odd number.
    EXPECT_LE(std::abs((r.left + r.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) - (work.top + work.bottom)), 1);
    // DS_CONTEXTHELP gives the caption its help box.
    EXPECT_TRUE(GetWindowLongW(Dialog(100), GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    DestroyWindow(d);
}

int g_timerCalls = 0;
void CALLBACK OnTimer(HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER)
        ++g_timerCalls;
}

TEST_F(GeometryTest, TimerProceduresRunOnTheKitsClock) {
    g_timerCalls = 0;
    // Without a window the system chooses the timer's id, so the returned value is the one
    // KillTimer needs.
    UINT_PTR id = SetTimer(nullptr, 0, 100, OnTimer);
    ASSERT_NE(id, 0u);
    Kit().Advance(99);
    EXPECT_EQ(g_timerCalls, 0);
    Kit().Advance(1);
    EXPECT_EQ(g_timerCalls, 1);
    // The clock goes from 100 to 400, which passes the ticks at 200, 300 and 400.
    Kit().Advance(300);
    EXPECT_EQ(g_timerCalls, 4);
    EXPECT_TRUE(KillTimer(nullptr, id));
    Kit().Advance(200);
    EXPECT_EQ(g_timerCalls, 4);
}

// A child dialog (DS_CONTROL) is part of its parent's tab order.
TEST_F(GeometryTest, ChildDialogsJoinTheTabOrder) {
    HWND parent = Dialog(300);
    ShowWindow(parent, SW_SHOW);
    // The child template: one edit with a tab stop.
    std::vector<BYTE> t(18, 0);
    DWORD style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
    // Header layout: style at 0, extended style at 4, item count at 8, then position and size at
    // 10 to 17.
    std::memcpy(t.data(), &style, 4);
    WORD count = 1;
    std::memcpy(t.data() + 8, &count, 2);
    short box[4] = {0, 30, 100, 20};
    std::memcpy(t.data() + 10, box, 8);
    // Three zero WORDs: no menu, the default class and an empty title. The font's point size and
    // face follow because of DS_SETFONT.
    t.resize(t.size() + 6, 0);
    const char16_t face[] = u"MS Shell Dlg";
    t.push_back(9);
    t.push_back(0);
    for (char16_t c : face) {
        t.push_back(static_cast<BYTE>(c & 0xFF));
        t.push_back(static_cast<BYTE>(c >> 8));
    }
    // Items start on a DWORD boundary. Here 18 + 6 + 2 + 26 bytes make 52, so nothing is added,
    // but a face name of another length may need padding.
    while (t.size() % 4)
        t.push_back(0);
    DLGITEMTEMPLATE item{WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 2, 50, 12, 3001};
    size_t at = t.size();
    t.resize(at + sizeof(item));
    std::memcpy(t.data() + at, &item, sizeof(item));
    // 0xFFFF and 0x81 name the Edit class by ordinal. The zeros are an empty title and no creation
    // data.
    for (WORD w : {WORD{0xFFFF}, WORD{0x81}, WORD{0}, WORD{0}}) {
        t.push_back(static_cast<BYTE>(w & 0xFF));
        t.push_back(static_cast<BYTE>(w >> 8));
    }
    auto* copy = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GMEM_FIXED, t.size())));
    std::memcpy(copy, t.data(), t.size());
    HWND child =
        CreateDialogIndirectParamW(Module(), reinterpret_cast<LPCDLGTEMPLATEW>(copy), parent, Plain, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared.
    EXPECT_FALSE((GetWindowLongW(child, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
    // Starts at the parent's Cancel button: the next stop is inside the child dialog, and the one
    // after wraps to the parent's control 1001.
    SetFocus(GetDlgItem(parent, IDCANCEL));
    Kit().Tab();
    EXPECT_EQ(GetFocus(), GetDlgItem(child, 3001));
    Kit().Tab();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1001);
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
    GlobalFree(GlobalHandle(copy));
}

} // namespace
