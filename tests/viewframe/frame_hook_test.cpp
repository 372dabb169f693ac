// The page view's frame and hook on sheets of the dialog library's pages: the page-id table, the toggle
// shared by the pages of a sheet, the printer pages, the web button's host check, the scroll positions
// and the frame.
#include "view_fixture.hpp"

#include <testkit/gdi.hpp>
#include <winplat/help.hpp>

#include "stamps/hfdevlist.h"

namespace {

using sheettest::CoreSheet;
using viewtest::DevOptionOf;
using viewtest::DrawCall;
using viewtest::ViewTest;

// Each row pairs page ids with the control id the lookup must return. The last row holds ids
// without a view, which must give 0; 103 and 106 lie between mapped ids, so the table can't be
// replaced by a range check.
TEST(ViewFrameTable, EveryPageIdHasItsViewControl) {
    struct Row {
        std::vector<int> ids;
        int control;
    } rows[] = {
        {{100, 101, 104, 109, 110, 112, 113, 161, 171, 187, 190, 200, 201, 202, 203, 204, 206, 2288}, 1235},
        {{102, 107, 156, 157, 207, 208}, 1104},
        {{105, 196, 205, 2531}, 1236},
        {{0, 99, 103, 106, 116, 151, 2289}, 0},
    };
    for (const Row& r : rows)
        for (int id : r.ids)
            EXPECT_EQ(View_GetViewCtrlId(id), r.control) << id;
    // Only 102 and 107 always show the printer; 205 has the quality control yet draws the paper preview.
    for (int id : {102, 107})
        EXPECT_EQ(View_IsPrinterPage(id), 1) << id;
    // The first four share control 1104 with 102 and 107 yet are not printer pages, so the answer
    // can't be derived from the control id.
    for (int id : {156, 157, 207, 208, 100})
        EXPECT_EQ(View_IsPrinterPage(id), 0) << id;
    for (int id : {105, 196, 2531})
        EXPECT_EQ(View_IsQualityPage(id), 1) << id;
    EXPECT_EQ(View_IsQualityPage(205), 0);
}

// The toggle is kept in the sheet's work record and not in a page, so a flip on page 100 must
// already be in force when page 105 is first shown. The button names the view that the next click
// brings: with the toggle at 1 it reads "Paper View" on page 100 and "Quality View" on page 105.
TEST_F(ViewTest, TheToggleOfOnePageShowsOnTheNextPageOfTheSheet) {
    ASSERT_NE(OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100, 105}), nullptr);
    HWND basics = testkit::Ui::CurrentPage(sheet_);
    EXPECT_EQ(Text(basics, 1130), u"Printer View");
    // Discards the draw calls made while the sheet opened, so that those read after the click
    // belong to the click.
    Calls(true);
    ui_->ClickItem(basics, 1130);
    ui_->Pump();
    EXPECT_EQ(Text(basics, 1130), u"Paper View");
    EXPECT_EQ(SheetWork_GetInt(UiGetSheetWork(core_.Ctx()), SHEETWORK_VIEW_TOGGLE), 1);
    // The repaint asked the device library for the picture of a document page.
    auto calls = Calls(true);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().abRequest[0], 1);

    HWND quality = ShowPage(1, 105);
    ASSERT_NE(quality, basics);
    EXPECT_EQ(Text(quality, 1130), u"Quality View");
    calls = Calls(true);
    ASSERT_FALSE(calls.empty());
    RECT item{};
    // The library gets the client rectangle of the view control less 2 pixels on each side, which
    // leaves room for the frame around the picture.
    GetClientRect(GetDlgItem(quality, 1236), &item);
    EXPECT_EQ(calls.back().rc.left, item.left + 2);
    EXPECT_EQ(calls.back().rc.top, item.top + 2);
    EXPECT_EQ(calls.back().rc.right, item.right - 2);
    EXPECT_EQ(calls.back().rc.bottom, item.bottom - 2);

    // Back to the quality preview: no printer picture any more.
    ui_->ClickItem(quality, 1130);
    ui_->Pump();
    EXPECT_EQ(Text(quality, 1130), u"Printer View");
    // With the toggle back at 0 the page paints its preview without the device library, so no new
    // call may have been recorded since the last read.
    EXPECT_TRUE(Calls(true).empty());
}

// The high word of wParam carries the notification code. BN_DOUBLECLICKED comes from the same
// button id but is not 0, so it must leave the toggle alone, or a double click would flip it once
// too often.
TEST_F(ViewTest, OnlyCommandCodeZeroFlipsTheToggle) {
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100});
    HWND basics = testkit::Ui::CurrentPage(sheet_);
    SendMessageW(basics, WM_COMMAND, MAKEWPARAM(1130, BN_DOUBLECLICKED), 0);
    EXPECT_EQ(SheetWork_GetInt(UiGetSheetWork(core_.Ctx()), SHEETWORK_VIEW_TOGGLE), 0);
    SendMessageW(basics, WM_COMMAND, MAKEWPARAM(1130, 0), 0);
    EXPECT_EQ(SheetWork_GetInt(UiGetSheetWork(core_.Ctx()), SHEETWORK_VIEW_TOGGLE), 1);
}

// A printer page sends 0 in the first request byte where a document page sends 1. Output bin and
// folding are set to nonzero values before the sheet opens, so the zero check on the tail shows
// that they are left out of the request.
TEST_F(ViewTest, PrinterPagesAskForTheOptionsOnly) {
    core_.Oem()->nOutBin = 273;
    core_.Oem()->bFolding = 1;
    core_.Oem()->nFoldingMode = 3;
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {102});
    auto calls = Calls(true);
    ASSERT_FALSE(calls.empty());
    const DrawCall& c = calls.back();
    EXPECT_EQ(c.abRequest[0], 0);
    const DEVOPTITEM* items = nullptr;
    const DEVOPTION* devOption = nullptr;
    // The pointers lie at offsets 1 and 9 of a byte array, so they are unaligned and have to be
    // copied out. With 8-byte pointers they fill bytes 1 to 16, and the rest of the request starts
    // at 17.
    std::memcpy(&items, c.abRequest + 1, sizeof(items));
    std::memcpy(&devOption, c.abRequest + 9, sizeof(devOption));
    EXPECT_EQ(items, GetDevOptItemTable());
    EXPECT_EQ(devOption, UiGetDevOption(core_.Ctx()));
    for (int i = 17; i < 177; i++)
        ASSERT_EQ(c.abRequest[i], 0) << i;
}

TEST_F(ViewTest, TheHostIsLookedUpOncePerSheet) {
    PDEVOPTION devOption = DevOptionOf(core_);
    devOption->nDestCustomize = 2;
    // The length of 10 counts the nine characters and the terminating null.
    std::char_traits<char16_t>::copy(devOption->szHostAddress, u"prn.local", 10);
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100, 101});
    const SHEETWORK* work = UiGetSheetWork(core_.Ctx());
    EXPECT_STREQ(work->szPrinterHost, "prn.local");
    // The source changes after the first page has stored the host. If page 101 looked it up again,
    // the sheet's copy would turn into "other.local".
    std::char_traits<char16_t>::copy(devOption->szHostAddress, u"other.local", 12);
    ShowPage(1, 101);
    EXPECT_STREQ(work->szPrinterHost, "prn.local");
}

// The host text ends up in a URL handed to the shell, so only plain names and addresses may pass.
// IPv6 addresses get brackets, and their zone is cut: "fe80::1%3" opens as [fe80::1]. The same
// suffix on a name, as in "abc%1", is refused.
TEST_F(ViewTest, TheWebButtonOpensOnlyAHostNameOrAnAddress) {
    struct Case {
        const char* host;
        const char16_t* url; // null: the button is disabled and nothing opens
    } cases[] = {
        {"fe80::1%3", u"http://[fe80::1]/"},
        {"prn.local", u"http://prn.local/"},
        {"192.168.10.7", u"http://192.168.10.7/"},
        {"2001:db8::7", u"http://[2001:db8::7]/"},
        {"::ffff:10.0.0.1", u"http://[::ffff:10.0.0.1]/"},
        {"", nullptr},
        {"evil/path?", nullptr},
        {"user@host", nullptr},
        {"abc%1", nullptr},
        {"fe80::1]/x", nullptr},
        {"a b", nullptr},
    };
    for (const Case& c : cases) {
        CoreSheet core;
        OpenSheet(reinterpret_cast<LPARAM>(core.record.Bytes()), {100});
        HWND basics = testkit::Ui::CurrentPage(sheet_);
        PSHEETWORK work = UiGetSheetWork(core.Ctx());
        // Opening the sheet may already have filled in a host, so the field is cleared before the
        // case's text is written, and the button state is then worked out again.
        std::memset(work->szPrinterHost, 0, sizeof(work->szPrinterHost));
        std::strcpy(work->szPrinterHost, c.host);
        View_EnableWebButton(basics, core.Ctx());
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(basics, 1201)) != 0, c.url != nullptr) << c.host;
        winplat::ClearRecordedShellRequests();
        ui_->ClickItem(basics, 1201);
        // A click that arrives anyway.
        SendMessageW(basics, WM_COMMAND, MAKEWPARAM(1201, BN_CLICKED), 0);
        // An accepted host gives two requests, one from the click and one from the sent command. A
        // refused host must give none even for the sent command, so the handler can't rely on the
        // button being disabled.
        auto shell = winplat::RecordedShellRequests();
        if (c.url == nullptr) {
            EXPECT_TRUE(shell.empty()) << c.host;
        } else {
            ASSERT_EQ(shell.size(), 2u) << c.host;
            EXPECT_EQ(shell[0].verb, u"open");
            EXPECT_EQ(shell[0].file, c.url);
        }
        // The sheet works on this round's record, and core is destroyed at the end of the loop
        // body, so the window has to go first.
        DestroyWindow(sheet_);
        sheet_ = nullptr;
    }
}

TEST_F(ViewTest, ThePrinterPictureIsShiftedByTheScrollPositionsAndTheOriginReset) {
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {102});
    HWND page = testkit::Ui::CurrentPage(sheet_);
    HWND view = GetDlgItem(page, 1104);
    ASSERT_NE(view, nullptr);
    // The two axes get different positions, 30 and 12, so that a swap of them would show in the
    // origin the library sees.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_POS, 0, 200, 0, 30, 0};
    SetScrollInfo(view, SB_HORZ, &si, FALSE);
    si.nPos = 12;
    SetScrollInfo(view, SB_VERT, &si, FALSE);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Calls(true);
    const RECT item{0, 0, 280, 260};
    View_PaintPreview(102, page, dc, &item, core_.Ctx(), 0);
    auto calls = Calls(true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ptOrigin.x, -30);
    EXPECT_EQ(calls[0].ptOrigin.y, -12);
    EXPECT_EQ(calls[0].rc.left, 2);
    EXPECT_EQ(calls[0].rc.bottom, 258);
    // The shifted origin applies only during the library call. If it stayed on the DC, whatever is
    // drawn next would be displaced by (-30, -12).
    POINT after{};
    GetViewportOrgEx(dc, &after);
    EXPECT_EQ(after.x, 0);
    EXPECT_EQ(after.y, 0);

    // Without the library's export nothing is drawn, not even the frame.
    FreeDDProcLib();
    RECT all{0, 0, 300, 300};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    // The fill covers 300 x 300, more than the 280 x 260 item, so stray drawing beside the item
    // can show as well.
    FillRect(dc, &all, green);
    View_PaintPreview(102, page, dc, &item, core_.Ctx(), 0);
    auto picture = testkit::Snapshot(dc);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 300; x += 7)
            ASSERT_EQ(picture.At(x, y), RGB(0, 200, 0)) << x << "," << y;
    DeleteObject(green);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// The view is disabled, but sent messages still reach its window procedure. Downward steps, the
// jump to the bottom and a thumb position of 40 must all leave the positions at 0.
TEST_F(ViewTest, ScrollRequestsOnTheViewEndAtZero) {
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100});
    HWND view = GetDlgItem(testkit::Ui::CurrentPage(sheet_), 1235);
    EXPECT_FALSE(IsWindowEnabled(view));
    for (WORD code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_LINEUP}) {
        SendMessageW(view, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
        SendMessageW(view, WM_HSCROLL, MAKEWPARAM(code, 0), 0);
        EXPECT_EQ(GetScrollPos(view, SB_VERT), 0) << code;
        EXPECT_EQ(GetScrollPos(view, SB_HORZ), 0) << code;
    }
    SendMessageW(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
}

TEST_F(ViewTest, TheRecordListTakesThirtyOneViewWindows) {
    PSHEETWORK work = UiGetSheetWork(core_.Ctx());
    // Seeding the count with 30 leaves one free slot. The first page's view takes index 30 and
    // brings the count to 31; the second view finds the list full and must not be subclassed,
    // because there is no place to keep its previous procedure.
    SheetWork_SetInt(work, SHEETWORK_VIEW_WNDCOUNT, 30);
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100, 101});
    EXPECT_EQ(SheetWork_GetInt(work, SHEETWORK_VIEW_WNDCOUNT), 31);
    HWND layout = ShowPage(1, 101);
    EXPECT_EQ(SheetWork_GetInt(work, SHEETWORK_VIEW_WNDCOUNT), 31);
    // The first page's view is subclassed, the second's keeps its own procedure.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(layout, 1235), GWLP_WNDPROC) ==
                  reinterpret_cast<LONG_PTR>(View_ViewWndProc),
              false);
    const VIEWWNDREC rec = SheetWork_GetViewWnd(work, 30);
    EXPECT_EQ(GetWindowLongPtrW(rec.hView, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(View_ViewWndProc));
    EXPECT_NE(rec.pfnPrevious, nullptr);
}

TEST_F(ViewTest, TheFrameIsShadowAboveAndLeftAndLightBelowAndRight) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    testkit::GdiRecording rec;
    const RECT frame{10, 10, 50, 30};
    // The path starts at the top right corner and runs round by way of the top left. LineTo leaves
    // out its end point, so the corner (10,30) gets the colour of the third line, which starts
    // there. The pixel checks below use points inside the edges and don't depend on the corners.
    View_DrawFrame(dc, &frame);
    EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"LineTo(50,10,10,10)", "LineTo(10,10,10,30)",
                                                     "LineTo(10,30,50,30)", "LineTo(50,30,50,10)"}));
    auto p = testkit::Snapshot(dc);
    EXPECT_EQ(p.At(30, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.At(10, 20), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.At(30, 30), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(p.At(50, 20), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(p.At(30, 20), RGB(255, 255, 255));
    // The caller's pen must be selected again afterwards; otherwise the frame's own pen would stay
    // in use on the DC.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace
