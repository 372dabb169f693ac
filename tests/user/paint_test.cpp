// Painting: update regions, WM_PAINT and WM_ERASEBKGND, the queue's order, window DCs with their device
// origin at the window's corner and clipped, WM_SETREDRAW and scrolling.
#include "ui_fixture.hpp"

namespace {

struct PaintLog {
    std::vector<std::string> events;
    RECT lastPaint{};
    COLORREF fill = RGB(0, 128, 0);
};
PaintLog* g_paint = nullptr;

LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (!g_paint)
        return DefWindowProcW(h, m, w, l);
    switch (m) {
    case WM_PAINT: {
        g_paint->events.push_back("paint");
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_paint->lastPaint = ps.rcPaint;
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(g_paint->fill);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        g_paint->events.push_back("erase");
        return DefWindowProcW(h, m, w, l);
    case WM_USER:
        g_paint->events.push_back("posted");
        return 0;
    case WM_TIMER:
        g_paint->events.push_back("timer");
        return 0;
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

class PaintTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_paint = &log_;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Painter;
        wc.hInstance = Module();
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = u"Painter";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        top_ = CreateWindowExW(0, u"Painter", u"Paint", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 200,
                               150, nullptr, nullptr, Module(), nullptr);
        Kit().Pump();
        log_.events.clear();
    }
    void TearDown() override {
        g_paint = nullptr;
        UiTest::TearDown();
    }
    PaintLog log_;
    HWND top_ = nullptr;
};

// WM_PAINT comes after the posted messages, WM_TIMER after WM_PAINT; the erase precedes the paint, and
// the paint covers the invalid rectangle only.
TEST_F(PaintTest, PaintAndTimerOnlyWhenTheQueueIsOtherwiseEmpty) {
    SetTimer(top_, 1, 100, nullptr);
    RECT r{10, 10, 30, 20};
    InvalidateRect(top_, &r, TRUE);
    PostMessageW(top_, WM_USER, 0, 0);
    Kit().Advance(100);
    EXPECT_EQ(log_.events, (std::vector<std::string>{"posted", "paint", "erase", "timer"}));
    EXPECT_TRUE(EqualRect(&log_.lastPaint, &r));
    KillTimer(top_, 1);
    // Validated windows are not painted; UpdateWindow paints at once.
    log_.events.clear();
    InvalidateRect(top_, nullptr, FALSE);
    ValidateRect(top_, nullptr);
    Kit().Pump();
    EXPECT_TRUE(log_.events.empty());
    InvalidateRect(top_, nullptr, FALSE);
    UpdateWindow(top_);
    EXPECT_EQ(log_.events, (std::vector<std::string>{"paint"}));
    // WM_SETREDRAW FALSE keeps the window from being invalidated.
    log_.events.clear();
    SendMessageW(top_, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(top_, nullptr, TRUE);
    Kit().Pump();
    EXPECT_TRUE(log_.events.empty());
    SendMessageW(top_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(log_.events, (std::vector<std::string>{"paint"}));
}

// Children paint into their top-level window's surface at their offset; WS_CLIPCHILDREN keeps the
// parent's paint off them; GetDC of a window draws there too.
TEST_F(PaintTest, ChildrenPaintAtTheirOffsetClippedByTheStyles) {
    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 20, 30, 40, 20,
                                 top_, nullptr, Module(), nullptr);
    SetWindowLongW(top_, GWL_STYLE, GetWindowLongW(top_, GWL_STYLE) | WS_CLIPCHILDREN);
    log_.fill = RGB(0, 128, 0);
    InvalidateRect(top_, nullptr, TRUE);
    auto pic = Kit().WindowPicture(top_);
    POINT origin{0, 0};
    ClientToScreen(top_, &origin);
    RECT wr;
    GetWindowRect(top_, &wr);
    int ox = origin.x - wr.left, oy = origin.y - wr.top;
    EXPECT_EQ(pic.At(ox + 5, oy + 5), RGB(0, 128, 0));
    EXPECT_EQ(pic.At(ox + 25, oy + 35), GetSysColor(COLOR_3DDKSHADOW)); // the child, not the parent's fill
    RECT cr = testkit::Ui::PictureRect(child);
    EXPECT_EQ(cr.left, ox + 20);
    EXPECT_EQ(cr.top, oy + 30);
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{-100, -100, 100, 100}; // clipped to the child
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    ReleaseDC(child, dc);
    auto after = Kit().WindowPicture(top_);
    EXPECT_EQ(after.At(ox + 21, oy + 31), RGB(0, 0, 255));
    EXPECT_EQ(after.At(ox + 19, oy + 31), RGB(0, 128, 0));
    EXPECT_EQ(after.At(ox + 61, oy + 31), RGB(0, 128, 0));
}

// Overlapping siblings: the one below paints over the one above unless WS_CLIPSIBLINGS clips it.
TEST_F(PaintTest, ClipSiblingsKeepsTheUpperSibling) {
    for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPSIBLINGS}}) {
        HWND upper = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 10, 40, 40,
                                     top_, nullptr, Module(), nullptr);
        HWND lower = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_WHITERECT | clip, 30, 30,
                                     40, 40, top_, nullptr, Module(), nullptr);
        EXPECT_EQ(GetWindow(upper, GW_HWNDNEXT), lower); // the later child lies below
        auto pic = Kit().WindowPicture(top_);
        RECT overlap = testkit::Ui::PictureRect(lower);
        COLORREF c = pic.At(overlap.left + 5, overlap.top + 5);
        EXPECT_EQ(c, GetSysColor(clip ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT)) << clip;
        DestroyWindow(upper);
        DestroyWindow(lower);
    }
}

TEST_F(PaintTest, ScrollWindowExMovesPixelsAndChildren) {
    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 40, 10, 10, top_,
                                 nullptr, Module(), nullptr);
    Kit().WindowPicture(top_);
    HDC dc = GetDC(top_);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT dot{50, 50, 52, 52};
    FillRect(dc, &dot, red);
    DeleteObject(red);
    ReleaseDC(top_, dc);
    log_.events.clear();
    RECT update{};
    int kind =
        ScrollWindowEx(top_, 0, -10, nullptr, nullptr, nullptr, &update, SW_SCROLLCHILDREN | SW_INVALIDATE);
    EXPECT_EQ(kind, SIMPLEREGION);
    RECT client;
    GetClientRect(top_, &client);
    EXPECT_EQ(update.top, client.bottom - 10);
    RECT wr;
    GetWindowRect(child, &wr);
    POINT o{0, 0};
    ClientToScreen(top_, &o);
    EXPECT_EQ(wr.top - o.y, 30);
    auto surface = Kit().WindowPicture(top_); // the strip at the bottom is painted again, not erased
    EXPECT_EQ(log_.events, (std::vector<std::string>{"paint"}));
    EXPECT_EQ(log_.lastPaint.top, client.bottom - 10);
    RECT tr;
    GetWindowRect(top_, &tr);
    EXPECT_EQ(surface.At(o.x - tr.left + 50, o.y - tr.top + 40), RGB(255, 0, 0));
}

// A hidden window shows nothing, however it is drawn into: a scroll bar control made without
// WS_VISIBLE leaves the parent's pixels through SetScrollInfo with redraw, a WM_PAINT sent to it and a
// GetDC of it; ShowWindow shows it.
TEST_F(PaintTest, HiddenWindowsLeaveTheParentsPixels) {
    HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | SBS_VERT, 150, 10, 17, 100, top_, nullptr,
                               Module(), nullptr);
    ASSERT_NE(bar, nullptr);
    RECT pr = testkit::Ui::PictureRect(bar);
    auto notParent = [&](const testkit::Picture& p) {
        int n = 0;
        for (int y = pr.top; y < pr.bottom; ++y)
            for (int x = pr.left; x < pr.right; ++x)
                n += p.At(x, y) != log_.fill;
        return n;
    };
    EXPECT_EQ(notParent(Kit().WindowPicture(top_)), 0);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 100, 10, 5, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(notParent(Kit().WindowPicture(top_)), 0) << "SetScrollInfo";
    SendMessageW(bar, WM_PAINT, 0, 0);
    EXPECT_EQ(notParent(Kit().WindowPicture(top_)), 0) << "WM_PAINT";
    HDC dc = GetDC(bar);
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 17, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(bar, dc);
    EXPECT_EQ(notParent(Kit().WindowPicture(top_)), 0) << "GetDC";
    ShowWindow(bar, SW_SHOW);
    auto shown = Kit().WindowPicture(top_);
    EXPECT_EQ(shown.At(pr.left + 8, pr.top + 40), GetSysColor(COLOR_SCROLLBAR)); // the track below the thumb
    EXPECT_EQ(shown.At(pr.left + 3, pr.top + 3), GetSysColor(COLOR_3DFACE));     // the up arrow's face
    EXPECT_GT(notParent(shown), 17 * 100 / 2);
}

// What a child's paint finds in its DC: BeginPaint's viewport and device origin, and where a pixel at the
// viewport reset to (0,0) lands.
struct OriginLog {
    bool painted = false;
    POINT viewport{-1, -1};
    POINT dcOrigin{-1, -1};
};
OriginLog* g_origin = nullptr;

LRESULT CALLBACK OriginChild(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m != WM_PAINT || !g_origin)
        return DefWindowProcW(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_origin->painted = dc != nullptr;
    GetViewportOrgEx(dc, &g_origin->viewport);
    GetDCOrgEx(dc, &g_origin->dcOrigin);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    EndPaint(h, &ps);
    return 0;
}

// A child at (40,30) of a framed window: GetDC, BeginPaint and GetWindowDC give a DC whose viewport is at
// (0,0) and whose device origin is the window's corner on the screen; what is drawn at (0,0) after the
// viewport is reset lands at the child's corner; device coordinates (LPtoDP, clip regions) are the
// child's own, and no clip region lets drawing leave the child.
TEST_F(PaintTest, WindowDcsHaveTheirDeviceOriginAtTheWindowsCorner) {
    OriginLog seen;
    g_origin = &seen;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OriginChild;
    wc.hInstance = Module();
    wc.lpszClassName = u"OriginChild";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND child = CreateWindowExW(0, u"OriginChild", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 40, 30, 50, 40,
                                 top_, nullptr, Module(), nullptr);
    ASSERT_NE(child, nullptr);
    POINT corner{0, 0};
    ClientToScreen(child, &corner);
    RECT childWindow, topWindow;
    GetWindowRect(child, &childWindow);
    GetWindowRect(top_, &topWindow);
    POINT parentCorner{0, 0};
    ClientToScreen(top_, &parentCorner);
    ASSERT_EQ(childWindow.left - parentCorner.x, 40);
    ASSERT_EQ(corner.x, childWindow.left + 1); // inside the border

    auto pic = Kit().WindowPicture(top_);
    ASSERT_TRUE(seen.painted);
    EXPECT_EQ(seen.viewport.x, 0);
    EXPECT_EQ(seen.viewport.y, 0);
    EXPECT_EQ(seen.dcOrigin.x, corner.x);
    EXPECT_EQ(seen.dcOrigin.y, corner.y);
    int cx = corner.x - topWindow.left, cy = corner.y - topWindow.top; // the child's corner in the picture
    EXPECT_EQ(pic.At(cx, cy), RGB(255, 0, 0));
    EXPECT_NE(pic.At(cx - 40, cy - 30), RGB(255, 0, 0)); // not at the parent's corner

    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    POINT vp{-1, -1}, org{-1, -1};
    GetViewportOrgEx(dc, &vp);
    GetDCOrgEx(dc, &org);
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(org.x, corner.x);
    EXPECT_EQ(org.y, corner.y);
    // Device coordinates are the child's: the viewport moves them, the window's place does not.
    SetViewportOrgEx(dc, 5, 7, nullptr);
    POINT p{0, 0};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);
    DPtoLP(dc, &p, 1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // A clip region in the child's device coordinates, and read back in them.
    HRGN rgn = CreateRectRgn(10, 10, 20, 20);
    EXPECT_EQ(SelectClipRgn(dc, rgn), SIMPLEREGION);
    HRGN back = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, back), 1);
    RECT box{};
    GetRgnBox(back, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    RECT all{-100, -100, 200, 200};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, blue);
    // No clip region at all still keeps the drawing inside the child.
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, back), 0);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT strip{-100, 30, 200, 32};
    FillRect(dc, &strip, green);
    ReleaseDC(child, dc);
    auto after = Kit().WindowPicture(top_);
    EXPECT_EQ(after.At(cx + 10, cy + 10), RGB(0, 0, 255));
    EXPECT_EQ(after.At(cx + 19, cy + 19), RGB(0, 0, 255));
    EXPECT_NE(after.At(cx + 9, cy + 9), RGB(0, 0, 255));
    EXPECT_NE(after.At(cx + 20, cy + 20), RGB(0, 0, 255));
    EXPECT_EQ(after.At(cx, cy + 30), RGB(0, 255, 0));
    EXPECT_EQ(after.At(cx + 47, cy + 30), RGB(0, 255, 0)); // the client is 48 wide inside the border
    EXPECT_NE(after.At(cx + 48, cy + 30), RGB(0, 255, 0)); // the border
    EXPECT_NE(after.At(cx - 2, cy + 30), RGB(0, 255, 0));  // the parent
    EXPECT_NE(after.At(cx + 60, cy + 30), RGB(0, 255, 0));

    // GetWindowDC: the window's corner, border included.
    HDC whole = GetWindowDC(child);
    ASSERT_NE(whole, nullptr);
    GetDCOrgEx(whole, &org);
    EXPECT_EQ(org.x, childWindow.left);
    EXPECT_EQ(org.y, childWindow.top);
    GetViewportOrgEx(whole, &vp);
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 0);
    SetPixel(whole, 0, 0, RGB(0, 255, 0));
    ReleaseDC(child, whole);
    EXPECT_EQ(Kit().WindowPicture(top_).At(cx - 1, cy - 1), RGB(0, 255, 0));
    DeleteObject(rgn);
    DeleteObject(back);
    DeleteObject(blue);
    DeleteObject(green);
    DestroyWindow(child);
    g_origin = nullptr;
}

// A destroyed window has no DC: GetDC, GetWindowDC and BeginPaint fail with the stale handle's error,
// and a DC still held when its window goes draws nothing.
TEST_F(PaintTest, DestroyedWindowsGiveNoDcAndHeldDcsDrawNothing) {
    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, top_, nullptr,
                                 Module(), nullptr);
    ASSERT_NE(child, nullptr);
    RECT pr = testkit::Ui::PictureRect(child);
    HDC held = GetDC(child);
    ASSERT_NE(held, nullptr);
    DestroyWindow(child);
    auto before = Kit().WindowPicture(top_);
    RECT all{-100, -100, 200, 200};
    FillRect(held, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(held, 1, 1, RGB(255, 0, 0));
    ReleaseDC(child, held);
    auto after = Kit().WindowPicture(top_);
    int changed = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            changed += after.At(x, y) != before.At(x, y);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(after.At(pr.left + 1, pr.top + 1), log_.fill);

    SetLastError(0);
    EXPECT_EQ(GetDC(child), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetWindowDC(child), nullptr);
    PAINTSTRUCT ps{};
    EXPECT_EQ(BeginPaint(child, &ps), nullptr);
}

} // namespace
