// The watermark preview drawn into a control of a headless window: the tenth-degree tables against sines
// computed here, the page fitted in single precision, the colour rules, the frames and tiles at the
// positions the formulas give (every polyline point recorded), the 8-bit palette path, the overlay marks
// and the objects given back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <drvrecords.h>
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <winplat/gdi.hpp>
#include <winplat/hooks.hpp>

#include "startup/startup_internal.h"
#include "view/viewwmark.h"

namespace {

// The object-count test also asks for kCtrl + 1, an id that no window here has.
constexpr int kCtrl = 1700;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A4 portrait: 827 x 1169 hundredths of an inch, 595 x 841 points.
constexpr SIZE kA4 = {2100, 2970};
// A4 is 595.3 by 841.9 points, so both numbers are cut; halved in integers they give the page
// centre the tests use, 297 and 420.
constexpr LONG kA4W = 595;
constexpr LONG kA4H = 841;

// cos and sin in ten-thousandths as the definition gives them: tables of the angles -180..179 in millionths,
// truncated, then divided by 100.
int TableAngle(int a) {
    // C++ keeps the sign of the dividend in %, so 360 is added and the remainder taken again. -200
    // gives -20, then 340, and the function returns 160; 180 comes back as -180 and 370 as 10.
    a = ((a + 180) % 360 + 360) % 360;
    return a - 180;
}
// 45 degrees gives 707106.78, cut to 707106 and then to 7071. Both steps cut toward zero, so 135
// degrees gives the same digits with a minus sign.
long long C4(int a) {
    return static_cast<long long>(std::trunc(1e6 * std::cos(TableAngle(a) * kDegree))) / 100;
}
long long S4(int a) {
    return static_cast<long long>(std::trunc(1e6 * std::sin(TableAngle(a) * kDegree))) / 100;
}
// (ex, ey) turned by a and moved to (cx, cy), 64-bit integer arithmetic truncating toward zero.
POINT Turn(long long cx, long long cy, int a, long long ex, long long ey) {
    // With y growing downward a positive angle turns counterclockwise on the screen: (100, 0) at
    // 90 degrees lands at (cx, cy - 100). The division is applied to the offset before the centre
    // is added, so opposite offsets stay symmetrical about the centre.
    return POINT{static_cast<LONG>(cx + (ex * C4(a) + ey * S4(a)) / 10000),
                 static_cast<LONG>(cy + (-ex * S4(a) + ey * C4(a)) / 10000)};
}

std::string TextCall(LONG x, LONG y, const char* text) {
    return "ExtTextOutW(" + std::to_string(x) + "," + std::to_string(y) + ",0," + text + ")";
}

// Keeps the recorded order, so comparing the result with an expected vector also checks the order
// and number of the calls.
std::vector<std::string> Starting(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        // Starting the backward search at index 0 makes rfind test just the beginning of the
        // string; a prefix found further in does not count.
        if (c.rfind(prefix, 0) == 0) {
            out.push_back(c);
        }
    }
    return out;
}

// Holds the host window, the 200 x 150 control, a zeroed settings block and an A4 portrait preview
// object, made anew for each test. SetWatermark fills both the settings and the object, Draw
// paints into the control, and then Shot reads the pixels back or a GdiRecording made before Draw
// gives the calls.
class WmPreviewTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"WmPreviewHost";
        // SetUp runs once per test, so the class may already be registered; the result is not
        // looked at, because the window is created by class name.
        RegisterClassW(&wc);
        dialog_ = CreateWindowExW(0, u"WmPreviewHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        // There is no border style, so the client area is the full 200 x 150 from which the
        // expected page rectangles and copy calls are worked out.
        control_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, dialog_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtrl)), nullptr, nullptr);
        // A child window cannot be created without its parent, so this also catches a failed host
        // window.
        ASSERT_NE(control_, nullptr);
        UpdateWindow(dialog_);
        // All bytes are zero, so a test states just the settings it changes. The vector is not
        // resized later, which keeps the pointers from Oem() valid.
        oem_.assign(sizeof(OEMDEV), 0);
        preview_ = View_WmPreviewCreate();
        ASSERT_NE(preview_, nullptr);
        View_WmPreviewSetPaper(preview_, TRUE, kA4);
    }
    void TearDown() override {
        // The display depth and the CMNDCDATA pointer live outside the fixture and would carry
        // over into the next test. The overlay test passes the address of a local, which is gone
        // by the time TearDown runs.
        winplat::gdi::SetDisplayBitsPerPixel(32);
        SetCmnDcData(nullptr);
        // The caller owns the object from View_WmPreviewCreate. LocalFree accepts null, should
        // SetUp have stopped early.
        LocalFree(preview_);
        DestroyWindow(dialog_);
        MachineTest::TearDown();
    }
    OEMDEV* Oem() { return reinterpret_cast<OEMDEV*>(oem_.data()); }
    // The current watermark of the settings, also handed to the preview object as the dialogs do.
    void SetWatermark(const char16_t* text, WORD wSize, SHORT nAngle, WORD wFrame,
                      COLORREF cr = RGB(255, 0, 0), BYTE bMulti = 0, LONG px = 0, LONG py = 0,
                      const char16_t* face = u"Arial") {
        WMINFO wm{};
        // The + 1 takes the terminator along and the factor 2 turns UTF-16 units into bytes. The
        // length is not limited here, so text and face must fit their arrays.
        memcpy(wm.szWmkStr, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
        memcpy(wm.szFontName, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
        wm.nStyle = 1;
        wm.wSize = wSize;
        wm.crColor = cr;
        wm.nAngle = nAngle;
        wm.ptWmkPos = POINT{px, py};
        wm.wFrame = wFrame;
        wm.bMultiStamp = bMulti;
        // The whole record is replaced, which also sets bBkGrnd to 0. Tests that want a
        // transparent text therefore write that byte after calling SetWatermark.
        memcpy(&Oem()->WmkInfo, &wm, sizeof(wm));
        View_WmPreviewSetWatermark(preview_, &wm);
    }
    void Draw() { View_WmPreviewDraw(preview_, dialog_, kCtrl, Oem()); }
    // What the control shows now.
    testkit::Picture Shot() {
        RECT rc{};
        GetClientRect(control_, &rc);
        HDC dc = GetDC(control_);
        HDC mem = CreateCompatibleDC(dc);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
        // The snapshot is taken while the bitmap is still selected; afterwards the bitmap has to
        // leave the DC before it can be deleted.
        testkit::Picture p = testkit::Snapshot(mem);
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(control_, dc);
        return p;
    }
    // The text box the preview measures: its font on a DC mapped like the preview's page.
    SIZE TextBox(const char16_t* text, LONG* pth) {
        RECT client{};
        GetClientRect(control_, &client);
        // Fills rcView for the control's present size, so the box can be measured before the first
        // Draw.
        View_WmPreviewFitPage(preview_, &client);
        const RECT& v = preview_->rcView;
        HDC dc = CreateCompatibleDC(nullptr);
        // The mode comes first because the extents are ignored in MM_TEXT. With A4 in the 200 x
        // 150 control, 595 x 841 points are laid over 84 x 120 pixels, and the measured sizes come
        // back in points.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, preview_->rcPaperPoint.right, preview_->rcPaperPoint.bottom, nullptr);
        SetViewportExtEx(dc, v.right - v.left, v.bottom - v.top, nullptr);
        LOGFONTW lf = preview_->lfFont;
        // A negative height asks for the character height instead of the cell height; the object
        // stores it positive, 72 for size 72.
        lf.lfHeight = -std::abs(lf.lfHeight);
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE sz{};
        // The extent is that of the unturned line, whatever the font's escapement; the tests turn
        // the box themselves.
        GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &sz);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        *pth = tm.tmHeight;
        SelectObject(dc, old);
        DeleteObject(f);
        DeleteDC(dc);
        return sz;
    }

    HWND dialog_ = nullptr;
    HWND control_ = nullptr;
    std::vector<BYTE> oem_;
    PWMPREVIEW preview_ = nullptr;
};

TEST(ViewTenthDegTest, TablesHoldTheSineAndCosineOfHalfPastEachTenthInThousandths) {
    // Counts the angles whose value is a whole number of thousandths, such as 0, 500 or 1000,
    // where the last bits of a double decide which way the truncation falls.
    int nearWhole = 0;
    for (int i = 0; i <= 3600; ++i) {
        // The added 0.5 is in degrees, which is five entries: index 295 stands for 29.5 + 0.5 = 30
        // degrees.
        double phi = (i / 10.0 + 0.5) * kDegree;
        for (bool sine : {true, false}) {
            double exact = 1000.0 * (sine ? std::sin(phi) : std::cos(phi));
            long v = std::lround(std::trunc(exact));
            // At 90 degrees the exact 1000 is held to 999, and at 270 degrees -1000 to -999.
            v = std::min(999L, std::max(-999L, v));
            int got = sine ? View_SinTenthDeg(static_cast<WORD>(i)) : View_CosTenthDeg(static_cast<WORD>(i));
            if (std::fabs(exact - std::round(exact)) < 1e-6) {
                ++nearWhole; // a whole number of thousandths: either side of it is a truncation of it
                // A computed sin 30 may come out just below 500 and be cut to 499 while the table
                // holds 500, so a difference of one is allowed in this branch.
                EXPECT_LE(std::abs(got - v), 1) << i << (sine ? " sin" : " cos");
            } else {
                ASSERT_EQ(got, v) << i << (sine ? " sin" : " cos");
            }
        }
    }
    EXPECT_GT(nearWhole, 0);
    EXPECT_EQ(View_SinTenthDeg(295), 500); // 30.0 degrees
    EXPECT_EQ(View_CosTenthDeg(595), 500); // 60.0 degrees
    EXPECT_EQ(View_SinTenthDeg(895), 999); // 90.0 degrees, kept within 999
    EXPECT_EQ(View_CosTenthDeg(1795), -999);
    // Above 3600 the angle is taken modulo 3600; 3600 itself is the last entry.
    EXPECT_EQ(View_SinTenthDeg(3601), View_SinTenthDeg(1));
    // 65535 is the largest WORD, and 65535 - 18 * 3600 = 735.
    EXPECT_EQ(View_CosTenthDeg(65535), View_CosTenthDeg(65535 % 3600));
    EXPECT_EQ(View_SinTenthDeg(7200), View_SinTenthDeg(0));
    EXPECT_EQ(View_SinTenthDeg(3600), 8); // sin 360.5 degrees
}

TEST_F(WmPreviewTest, SetWatermarkCopiesTheDefinitionAndSetsTheFont) {
    // Angle 45 becomes an escapement of 450, as LOGFONT counts in tenths of a degree.
    SetWatermark(u"CONFIDENTIAL", 72, 45, 2, RGB(1, 2, 3), 0, -40, 30, u"Courier");
    EXPECT_EQ(std::u16string(preview_->szText), u"CONFIDENTIAL");
    // The face is not simply copied: Courier is stored as Courier New, while further down a name
    // without a family is kept as it is.
    EXPECT_EQ(std::u16string(preview_->lfFont.lfFaceName), u"Courier New");
    EXPECT_EQ(preview_->lfFont.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(preview_->lfFont.lfHeight, 72);
    EXPECT_EQ(preview_->lfFont.lfWidth, 0);
    EXPECT_EQ(preview_->lfFont.lfEscapement, 450);
    EXPECT_EQ(preview_->lfFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(preview_->crColor, RGB(1, 2, 3));
    EXPECT_EQ(preview_->nPosX, -40);
    EXPECT_EQ(preview_->nPosY, 30);
    EXPECT_EQ(preview_->nFrame, 2);
    // Styles 1-4 set weight and italic; others change nothing.
    const struct {
        INT style;
        LONG weight;
        BYTE italic;
    } styles[] = {{4, 700, 1}, {0, 700, 1}, {5, 700, 1}, {2, 400, 1}, {3, 700, 0}, {1, 400, 0}};
    // The order of the rows matters, as each call works on what the last one left: 0 and 5 follow
    // 4, so an ignored style shows as bold italic still standing.
    for (const auto& s : styles) {
        View_WmPreviewSetStyle(preview_, s.style);
        EXPECT_EQ(preview_->lfFont.lfWeight, s.weight) << s.style;
        EXPECT_EQ(preview_->lfFont.lfItalic, s.italic) << s.style;
    }
    // A face no family has keeps its name; the other values are the default GUI font's.
    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
    SetWatermark(u"X", 20, 0, 1, 0, 0, 0, 0, u"No Such Face");
    EXPECT_EQ(std::u16string(preview_->lfFont.lfFaceName), u"No Such Face");
    EXPECT_EQ(preview_->lfFont.lfCharSet, gui.lfCharSet);
    EXPECT_EQ(preview_->lfFont.lfPitchAndFamily, gui.lfPitchAndFamily);
    // Texts are cut at 63 characters; a null object is left alone.
    std::u16string longText(100, u'W');
    View_WmPreviewSetText(preview_, longText.c_str());
    EXPECT_EQ(std::u16string(preview_->szText), std::u16string(63, u'W'));
    View_WmPreviewSetText(nullptr, u"x");
    View_WmPreviewSetPaper(nullptr, TRUE, kA4);
    View_WmPreviewDraw(nullptr, dialog_, kCtrl, Oem());
}

TEST_F(WmPreviewTest, ThePageIsFittedIntoEightyPercentInSinglePrecision) {
    // Expected rectangles worked out from the formula with 32-bit floats; the starred rows differ by a
    // pixel when the scale is taken in double precision.
    const struct {
        int cw, ch;
        SIZE paper;
        BOOL portrait;
        RECT view;
    } cases[] = {
        {200, 150, {2100, 2970}, TRUE, {58, 15, 142, 135}},
        {200, 150, {2100, 2970}, FALSE, {20, 18, 180, 131}}, // landscape: fitted by its width
        {200, 150, {2100, 2100}, TRUE, {20, -5, 180, 155}},  // square: by its width, taller than the room
        {200, 150, {1000, 1480}, TRUE, {59, 15, 140, 134}},  // * 119 rows, not 120
        {160, 120, {2100, 2970}, FALSE, {16, 15, 143, 105}}, // * 127 columns, not 128
    };
    // First row: 80 percent of 200 x 150 is 160 x 120. A4 portrait is fitted by its height, 827 *
    // 120 / 1169 = 84.9, cut to 84 columns and centred at (200 - 84) / 2 = 58. Landscape swaps the
    // sides: 160 * 827 / 1169 gives 113 rows, starting at (150 - 113) / 2 = 18.
    for (const auto& c : cases) {
        SetWindowPos(control_, nullptr, 0, 0, c.cw, c.ch, SWP_NOMOVE | SWP_NOZORDER);
        View_WmPreviewSetPaper(preview_, c.portrait, c.paper);
        testkit::GdiRecording rec;
        Draw();
        // Draw fits the page again for the control's new size, so rcView is read after it.
        const RECT& v = preview_->rcView;
        EXPECT_EQ((std::vector<LONG>{v.left, v.top, v.right, v.bottom}),
                  (std::vector<LONG>{c.view.left, c.view.top, c.view.right, c.view.bottom}))
            << c.cw << "x" << c.ch << " " << c.paper.cx << "x" << c.paper.cy;
        std::string outline = "Rectangle(" + std::to_string(c.view.left) + "," + std::to_string(c.view.top) +
                              "," + std::to_string(c.view.right) + "," + std::to_string(c.view.bottom) + ")";
        EXPECT_EQ(Starting(rec.Calls(), "Rectangle"), std::vector<std::string>{outline});
    }
    // The page in the three units.
    View_WmPreviewSetPaper(preview_, TRUE, kA4);
    // The width is 826.8 hundredths of an inch and is rounded to 827, whereas the length of 841.9
    // points is cut to 841.
    EXPECT_EQ(preview_->rcPaperInch.right, 827);
    EXPECT_EQ(preview_->rcPaperInch.bottom, 1169);
    EXPECT_EQ(preview_->rcPaperPoint.right, kA4W);
    EXPECT_EQ(preview_->rcPaperPoint.bottom, kA4H);
}

TEST_F(WmPreviewTest, TransparentRedInMonochromeIsTheGreyOfTheLightenedColour) {
    const struct {
        BYTE transparent, mono;
        COLORREF text;
    } cases[] = {{1, 1, RGB(163, 163, 163)},
                 {1, 0, RGB(252, 125, 125)},
                 {0, 1, RGB(76, 76, 76)},
                 {0, 0, RGB(255, 0, 0)}};
    // Pure red in monochrome is about 30 percent of 255, so 76; the lightened red gives 0.3 * 252
    // + 0.7 * 125 = 163.
    for (const auto& c : cases) {
        // At 300 points the letters are about 43 pixels high in the control (300 * 120 / 841), so
        // their strokes have many inner pixels of the unblended text colour.
        SetWatermark(u"HHHH", 300, 0, 1);
        // Just the settings get this byte, not the object, so the lightened colours show that Draw
        // reads the transparency from the settings.
        BYTE* p = oem_.data() + offsetof(OEMDEV, WmkInfo) + offsetof(WMINFO, bBkGrnd);
        *p = c.transparent;
        Oem()->nColorMode = c.mono;
        Draw();
        testkit::Picture pic = Shot();
        int exact = 0;
        int reddish = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                COLORREF px = pic.At(x, y);
                exact += px == c.text;
                // The bytes are promoted to int, so + 8 cannot wrap. Blended edge pixels are
                // counted too, so the monochrome check covers the whole picture.
                reddish += GetRValue(px) > GetGValue(px) + 8;
            }
        }
        EXPECT_GT(exact, 100) << int(c.transparent) << int(c.mono);
        if (c.mono) {
            EXPECT_EQ(reddish, 0);
        }
    }
}

TEST_F(WmPreviewTest, FramesArePolylinesThroughTheFormulasPoints) {
    const struct {
        WORD frame;
        SHORT angle;
        size_t points; // 0: no frame
    } cases[] = {{2, 45, 361}, {2, -30, 361}, {3, -30, 5}, {3, 370, 5}, {2, 0, 361}, {1, 45, 0}, {4, 45, 0}};
    // Frame 2 is an ellipse with one point per degree from 0 to 360, hence 361; frame 3 is a box
    // of four corners with the first one repeated.
    for (const auto& c : cases) {
        SetWatermark(u"TOP SECRET", 60, c.angle, c.frame);
        testkit::GdiRecording rec;
        Draw();
        std::vector<std::vector<POINT>> lines = rec.Polylines();
        if (c.points == 0) {
            EXPECT_TRUE(lines.empty()) << c.frame;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.frame << " " << c.angle;
        // ASSERT, because the loop below indexes the points up to this count.
        ASSERT_EQ(lines[0].size(), c.points);
        LONG th = 0;
        LONG tw = TextBox(u"TOP SECRET", &th).cx;
        // 0.65 of the full size is 1.3 times the half size: a text 200 points wide gets a frame
        // reaching 130 points to either side of its centre.
        long long rx = static_cast<long long>(0.65 * tw), ry = static_cast<long long>(0.65 * th);
        // The horizontal radius is at least the vertical one, so a short text does not get a frame
        // taller than it is wide.
        rx = std::max(rx, ry);
        int a = c.angle > 180 ? c.angle - 360 : c.angle;
        long long cx = kA4W / 2, cy = kA4H / 2;
        for (size_t i = 0; i < c.points; ++i) {
            POINT want;
            if (c.frame == 2) {
                // The ellipse point is cut to whole units before it is turned, and Turn cuts
                // again. Merging both divisions into one could move a point by a unit.
                want = Turn(cx, cy, a, rx * C4(static_cast<int>(i)) / 10000,
                            ry * S4(static_cast<int>(i)) / 10000);
            } else {
                // Polyline does not close a figure by itself, so the first corner is listed again
                // as the fifth.
                const long long corner[5][2] = {{-rx, ry}, {rx, ry}, {rx, -ry}, {-rx, -ry}, {-rx, ry}};
                want = Turn(cx, cy, a, corner[i][0], corner[i][1]);
            }
            EXPECT_EQ(lines[0][i].x, want.x) << c.frame << " " << c.angle << " point " << i;
            EXPECT_EQ(lines[0][i].y, want.y) << c.frame << " " << c.angle << " point " << i;
        }
        // The text's top-left corner turned about the centre.
        POINT origin = Turn(cx, cy, a, -(tw / 2), -(th / 2));
        EXPECT_EQ(Starting(rec.Calls(), "ExtTextOutW"),
                  std::vector<std::string>{TextCall(origin.x, origin.y, "TOP SECRET")});
    }
}

TEST_F(WmPreviewTest, SingleTextAndTilesStandWhereThePercentagesPutThem) {
    // Measured text "AB", drawn text of the settings: the object's text only sizes the box.
    const struct {
        BYTE multi;
        LONG px, py;
    } cases[] = {{0, 100, 100}, {0, -50, 20}, {0, 400, -900}, {1, 0, 0}, {1, 50, -30}, {1, -100, 100}};
    for (const auto& c : cases) {
        SetWatermark(u"AB", 40, 0, 1, RGB(0, 0, 255), c.multi, c.px, c.py);
        // Replaces the object's text while the settings keep AB, so the box is measured on six
        // letters but two are drawn.
        View_WmPreviewSetText(preview_, u"ABABAB");
        LONG th = 0;
        LONG tw = TextBox(u"ABABAB", &th).cx;
        LONG px = std::max(LONG{-100}, std::min(LONG{100}, c.px)),
             py = std::max(LONG{-100}, std::min(LONG{100}, c.py));
        std::vector<std::string> want;
        if (!c.multi) {
            // A positive py moves the text up: 20 gives 420 + 420 * -20 / 100 = 336. The steps are
            // in integers, so px = -50 gives 297 - 148 = 149.
            LONG cx = kA4W / 2 + (kA4W / 2) * px / 100, cy = kA4H / 2 + (kA4H / 2) * (-py) / 100;
            want.push_back(TextCall(cx - tw / 2, cy - th / 2, "AB"));
        } else {
            LONG hx = std::max(tw / 2, th / 2), hy = th / 2;
            LONG sx = 2 * hx + 20, sy = 2 * hy + 20;
            // py is at most 100, so the dividend stays at 420 or more and % does not meet a
            // negative value.
            LONG y0 = (kA4H / 2 + sy - sy * py / 100) % sy;
            // Moves a positive remainder back by one pitch, so the first row is centred on or
            // above the page's top edge: with sy = 100 and py = 0, 520 % 100 = 20 becomes -80.
            y0 -= y0 > 0 ? sy : 0;
            LONG x0 = (kA4W / 2 + sx + sx * px / 100) % sx;
            x0 -= x0 > 0 ? sx : 0;
            // y is the centre of a tile, so rows go on until the tile's upper edge, half a pitch
            // higher, is past the page. The recorded calls must come in this order, row by row.
            for (LONG y = y0; y - sy / 2 < kA4H; y += sy) {
                for (LONG x = x0; x - sx / 2 < kA4W; x += sx) {
                    want.push_back(TextCall(x - tw / 2, y - th / 2, "AB"));
                }
            }
            EXPECT_GT(want.size(), 4u);
        }
        testkit::GdiRecording rec;
        Draw();
        EXPECT_EQ(Starting(rec.Calls(), "ExtTextOutW"), want) << int(c.multi) << " " << c.px << "," << c.py;
    }
}

TEST_F(WmPreviewTest, TilesWithFramesAllowForTheFrameAndTheTurn) {
    SetWatermark(u"DRAFT", 30, 30, 3, RGB(0, 0, 0), 1);
    LONG th = 0;
    LONG tw = TextBox(u"DRAFT", &th).cx;
    // Half extents with the size as the pen, turned corners, pitches with 20 points between tiles.
    long long hx = static_cast<long long>(0.65 * (tw + 30 / 2)),
              hy = static_cast<long long>(0.65 * (th + 30 / 2));
    // The pen allowance of 30 / 2 = 15 is added to the text size before the factor 0.65. The radii
    // of the drawn frame leave it out, so the pitch allows for more than the outline.
    hx = std::max(hx, hy);
    POINT p[4] = {Turn(0, 0, 30, -hx, hy), Turn(0, 0, 30, hx, hy), Turn(0, 0, 30, hx, -hy),
                  Turn(0, 0, 30, -hx, -hy)};
    // Corners 0 and 2 lie opposite each other, as do 1 and 3, so the larger horizontal span of the
    // two diagonals is the width of the turned box.
    LONG sx = std::max(std::abs(p[2].x - p[0].x), std::abs(p[3].x - p[1].x)) + 20;
    LONG sy = std::max(std::abs(p[2].y - p[0].y), std::abs(p[3].y - p[1].y)) + 20;
    LONG y0 = (kA4H / 2 + sy) % sy;
    y0 -= y0 > 0 ? sy : 0;
    LONG x0 = (kA4W / 2 + sx) % sx;
    x0 -= x0 > 0 ? sx : 0;
    std::vector<std::string> want;
    for (LONG y = y0; y - sy / 2 < kA4H; y += sy) {
        for (LONG x = x0; x - sx / 2 < kA4W; x += sx) {
            // Each tile turns about its own centre, not about that of the page.
            POINT o = Turn(x, y, 30, -(tw / 2), -(th / 2));
            want.push_back(TextCall(o.x, o.y, "DRAFT"));
        }
    }
    testkit::GdiRecording rec;
    Draw();
    EXPECT_EQ(Starting(rec.Calls(), "ExtTextOutW"), want);
    EXPECT_EQ(rec.Polylines().size(), want.size()); // one box per tile
}

TEST_F(WmPreviewTest, AnEightBitDisplayGetsThePictureThroughAPaletteOfTheColour) {
    const COLORREF cr = RGB(10, 140, 200);
    SetWatermark(u"HHH", 300, 0, 1, cr);
    for (int bpp : {8, 16, 32}) {
        // The depth is set before Draw because it decides the path: 8 bits go through
        // StretchDIBits, 16 and 32 through BitBlt, and the other call must then be absent.
        winplat::gdi::SetDisplayBitsPerPixel(bpp);
        testkit::GdiRecording rec;
        Draw();
        std::vector<std::string> calls = rec.Calls();
        EXPECT_EQ(Starting(calls, "StretchDIBits(0,0,200,150,0xcc0020)").size(), bpp == 8 ? 1u : 0u) << bpp;
        EXPECT_EQ(Starting(calls, "BitBlt(0,0,200,150").size(), bpp == 8 ? 0u : 1u) << bpp;
        // The control shows the text in the display's nearest colour and the white page around it.
        HDC dc = GetDC(control_);
        // Asked at the present depth, since a display of 8 or 16 bits may not show (10, 140, 200)
        // exactly.
        COLORREF shown = GetNearestColor(dc, cr);
        ReleaseDC(control_, dc);
        testkit::Picture pic = Shot();
        int text = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                text += pic.At(x, y) == shown;
            }
        }
        EXPECT_GT(text, 100) << bpp;
        // The probes follow from the page rectangle {58, 15, 142, 135}: (62, 20) is just inside
        // its corner, (10, 75) is left of it, and column 58 is its left edge.
        EXPECT_EQ(pic.At(62, 20), RGB(255, 255, 255)) << bpp; // the page
        EXPECT_EQ(pic.At(10, 75), RGB(255, 255, 255)) << bpp; // the background
        EXPECT_EQ(pic.At(58, 75), RGB(0, 0, 0)) << bpp;       // the page's outline
    }
}

TEST_F(WmPreviewTest, EveryObjectIsGivenBackAlsoWhenNothingCanBeCopied) {
    SetWatermark(u"COPY", 50, 45, 2, RGB(0, 128, 0), 1);
    Draw(); // fonts and stock objects made once by the layer are not counted against the preview
    const size_t before = testkit::GdiObjectCount();
    for (int bpp : {32, 8}) {
        winplat::gdi::SetDisplayBitsPerPixel(bpp);
        Draw();
        EXPECT_EQ(testkit::GdiObjectCount(), before) << bpp;
    }
    // Without the palette's memory nothing reaches the control, and nothing is left behind.
    winplat::SetAllocationFailureHook(
        [](const char* api, size_t bytes) { return std::string(api) == "LocalAlloc" && bytes == 1032; });
    // The display is still at 8 bits from the last pass of the loop, where the palette is needed.
    // The hook matches the exact size of 1032 bytes; if that allocation changed its size, the hook
    // would miss it and the checks below would fail.
    testkit::GdiRecording rec;
    Draw();
    winplat::SetAllocationFailureHook({});
    EXPECT_TRUE(Starting(rec.Calls(), "StretchDIBits").empty());
    EXPECT_TRUE(Starting(rec.Calls(), "BitBlt").empty());
    EXPECT_EQ(testkit::GdiObjectCount(), before);
    // A control that is not there: nothing drawn, nothing made.
    rec.Clear();
    // The failed drawing's calls have been cleared, so an empty list speaks for this call alone.
    View_WmPreviewDraw(preview_, dialog_, kCtrl + 1, Oem());
    EXPECT_TRUE(rec.Calls().empty());
    EXPECT_EQ(testkit::GdiObjectCount(), before);
}

TEST_F(WmPreviewTest, OverlayMarksFollowTheOverlayKindAndTheColourMode) {
    CMNDCDATA cmn{};
    const struct {
        int dlgType;
        BYTE overlay, switchOp, mono;
        COLORREF mark; // white: no marks
    } cases[] = {
        {0, 1, 0, 0, RGB(0, 0, 0)},       {1, 1, 0, 1, RGB(128, 128, 128)}, {1, 0, 3, 0, RGB(255, 255, 255)},
        {2, 1, 0, 0, RGB(255, 255, 255)}, {2, 0, 2, 0, RGB(0, 0, 0)},       {2, 0, 3, 1, RGB(128, 128, 128)},
        {-1, 1, 0, 0, RGB(0, 0, 0)}, // no description: SoftOverlay
    };
    // Kinds 0 and 1 and a missing description follow bOverlay; kind 2 follows nOverlay_Switch_op,
    // where 2 and 3 give marks and 0 gives none. Monochrome turns the black marks into grey 128.
    for (const auto& c : cases) {
        cmn.Feature.nOverlay_DlgType = c.dlgType;
        SetCmnDcData(c.dlgType < 0 ? nullptr : &cmn);
        SetWatermark(u"", 10, 0, 1);
        Oem()->bOverlay = c.overlay;
        Oem()->nOverlay_Switch_op = c.switchOp;
        Oem()->nColorMode = c.mono;
        Draw();
        testkit::Picture pic = Shot();
        const RECT& v = preview_->rcView; // {58, 15, 142, 135}
        const POINT arms[] = {{v.left + 11, v.top + 8},     {v.left + 5, v.top + 14},
                              {v.right - 11, v.top + 8},    {v.right - 5, v.top + 14},
                              {v.left + 11, v.bottom - 8},  {v.left + 5, v.bottom - 14},
                              {v.right - 11, v.bottom - 8}, {v.right - 5, v.bottom - 14}};
        // Two probes per corner, mirrored on all four. For the top left of this page they are (69,
        // 23) and (63, 29).
        for (const POINT& a : arms) {
            EXPECT_EQ(pic.At(a.x, a.y), c.mark) << c.dlgType << " at " << a.x << "," << a.y;
        }
        EXPECT_EQ(pic.At(v.left + 18, v.top + 8), RGB(255, 255, 255)); // arms end after 12 pixels
    }
}

// The cases are drawn one after another in the same control and collected on one sheet. The one
// assertion is that the picture is saved; how the cases look is left to the eye.
TEST_F(WmPreviewTest, ContactSheetOfTheCases) {
    const struct {
        const char16_t* text;
        SHORT angle;
        WORD frame;
        BYTE multi, transparent, mono, overlay;
        COLORREF cr;
    } cases[] = {
        {u"CONFIDENTIAL", 0, 2, 0, 0, 0, 0, RGB(255, 0, 0)},
        {u"CONFIDENTIAL", 45, 2, 0, 0, 0, 1, RGB(255, 0, 0)},
        {u"DRAFT", -30, 3, 0, 0, 0, 0, RGB(0, 0, 255)},
        {u"DRAFT", 370, 3, 0, 0, 0, 0, RGB(0, 0, 255)},
        {u"COPY", 30, 1, 1, 0, 0, 0, RGB(0, 128, 0)},
        {u"COPY", 45, 2, 1, 1, 0, 1, RGB(0, 128, 0)},
        {u"SECRET", 0, 3, 0, 1, 1, 0, RGB(255, 0, 0)},
        {u"SECRET", -90, 1, 0, 0, 1, 1, RGB(255, 0, 0)},
    };
    HDC screen = GetDC(nullptr);
    HDC sheet = CreateCompatibleDC(screen);
    // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would be monochrome too.
    HBITMAP bm = CreateCompatibleBitmap(screen, 4 * 200, 2 * 150);
    HGDIOBJ old = SelectObject(sheet, bm);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        SetWatermark(c.text, c.multi ? 36 : 90, c.angle, c.frame, c.cr, c.multi);
        oem_[offsetof(OEMDEV, WmkInfo) + offsetof(WMINFO, bBkGrnd)] = c.transparent;
        Oem()->nColorMode = c.mono;
        Oem()->bOverlay = c.overlay;
        Draw();
        HDC dc = GetDC(control_);
        // Four cells to a row: case 5 goes to column 5 % 4 = 1 and row 5 / 4 = 1, at (200, 150).
        BitBlt(sheet, static_cast<int>(i % 4) * 200, static_cast<int>(i / 4) * 150, 200, 150, dc, 0, 0,
               SRCCOPY);
        ReleaseDC(control_, dc);
    }
    EXPECT_TRUE(testkit::SavePng(sheet, std::string(VIEW_PICTURES) + "/wmpreview-contact.png"));
    SelectObject(sheet, old);
    DeleteObject(bm);
    DeleteDC(sheet);
    ReleaseDC(nullptr, screen);
}

} // namespace
