// The watermark drawn on a DC: the trigonometry tables against values computed here independently, the
// rotation, the font search, and the drawing with its state put back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <windows.h>

#include <drvrecords.h>
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <winplat/hooks.hpp>

#include <algorithm>

#include "udcjobsteps.h"

namespace {

class WatermarkTest : public testkit::MachineTest {};

TEST_F(WatermarkTest, TablesTruncateMillionthsAndTheAngleIsReduced) {
    EXPECT_EQ(Udc_CosTable(45), 707106);
    EXPECT_EQ(Udc_CosTable(60), 500000);
    EXPECT_EQ(Udc_SinTable(30), 499999);
    EXPECT_EQ(Udc_SinTable(180), Udc_SinTable(-180)); // +180 uses the row of -180
    for (int a = -180; a <= 180; ++a) {
        double phi = a * (3.14159265358979323846 / 180.0);
        EXPECT_EQ(Udc_CosTable(a), static_cast<long>(std::trunc(1e6 * std::cos(phi)))) << a;
        EXPECT_EQ(Udc_SinTable(a), static_cast<long>(std::trunc(1e6 * std::sin(phi)))) << a;
    }
    EXPECT_EQ(Udc_ReduceAngle(1000), -80);
    EXPECT_EQ(Udc_ReduceAngle(-190), 170);
    EXPECT_EQ(Udc_ReduceAngle(180), 180);
    EXPECT_EQ(Udc_CosTable(1000), Udc_CosTable(-80));
}

TEST_F(WatermarkTest, RotatePointTurnsCounterClockwiseOnThePage) {
    // 90 degrees: a point to the right of the centre goes above it (y down).
    POINT p = Udc_RotatePoint(100, 100, 90, 200, 100);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 0);
    // 45 degrees with C = S = 7071 (truncated): (1000, 0) -> (707, -707).
    p = Udc_RotatePoint(0, 0, 45, 1000, 0);
    EXPECT_EQ(p.x, 707);
    EXPECT_EQ(p.y, -707);
}

TEST_F(WatermarkTest, FontSearchIsExactInLetterCase) {
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    LOGFONTW lf{};
    EXPECT_TRUE(Udc_FindFontByFace(hdc, u"Arial", FALSE, &lf));
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_FALSE(Udc_FindFontByFace(hdc, u"arial", FALSE, &lf));
    DeleteDC(hdc);
}

} // namespace

namespace {

POEMDEV NewOem(std::vector<BYTE>& buf, const char16_t* face, SHORT nStyle, WORD wSize, SHORT nAngle,
               WORD wFrame, SHORT nReso) {
    buf.assign(sizeof(OEMDEV), 0);
    auto* o = reinterpret_cast<POEMDEV>(buf.data());
    o->nResoH = nReso;
    o->nResoV = nReso;
    WMINFO wm{};
    memcpy(wm.szWmkStr, u"SECRET", sizeof(u"SECRET"));
    std::u16string f(face);
    memcpy(wm.szFontName, f.c_str(), (f.size() + 1) * 2);
    wm.nStyle = nStyle;
    wm.wSize = wSize;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = nAngle;
    wm.wFrame = wFrame;
    memcpy(&o->WmkInfo, &wm, sizeof(wm));
    return o;
}

// The reference rotation, computed here from the definition: millionths truncated, then hundredths.
long Ref(double f) {
    return static_cast<long>(std::trunc(1e6 * f)) / 100;
}

TEST_F(WatermarkTest, SingleStampWithEllipseFollowsTheReferenceGeometry) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(hdc, 8, 8);
    HGDIOBJ oldBm = SelectObject(hdc, bm);
    HGDIOBJ fontBefore = GetCurrentObject(hdc, OBJ_FONT);
    COLORREF textBefore = SetTextColor(hdc, RGB(1, 2, 3));
    UINT alignBefore = SetTextAlign(hdc, TA_UPDATECP | TA_RIGHT | TA_BOTTOM);
    alignBefore = GetTextAlign(hdc);
    std::vector<BYTE> buf;
    POEMDEV o = NewOem(buf, u"Arial", 1, 72, 45, 2, 600);
    // The metrics of the font the watermark asks for, measured here.
    LOGFONTW lf{};
    lf.lfHeight = -600;
    lf.lfEscapement = lf.lfOrientation = 450;
    memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
    HFONT hf = CreateFontIndirectW(&lf);
    HGDIOBJ prev = SelectObject(hdc, hf);
    TEXTMETRICW tm{};
    SIZE sz{};
    GetTextMetricsW(hdc, &tm);
    GetTextExtentPointW(hdc, u"SECRET", 6, &sz);
    SelectObject(hdc, prev);
    DeleteObject(hf);
    testkit::GdiRecording rec;
    ASSERT_TRUE(Udc_DrawWatermark(hdc, o, 4960, 7016));
    std::vector<std::string> calls = rec.Calls();
    const double d = 3.14159265358979323846 / 180.0;
    long c45 = Ref(std::cos(45 * d)), s45 = Ref(std::sin(45 * d));
    long cx = 2480, cy = 3508;
    long x0 = cx - sz.cx / 2 - cx, y0 = cy + tm.tmHeight / 2 - tm.tmDescent - cy;
    std::string text = "ExtTextOutW(" + std::to_string(cx + (x0 * c45 + y0 * s45) / 10000) + "," +
                       std::to_string(cy + (-x0 * s45 + y0 * c45) / 10000) + ",0,SECRET)";
    long rx = static_cast<long>(0.75 * sz.cx), ry = static_cast<long>(0.75 * tm.tmHeight);
    rx = std::max(rx, ry);
    std::string poly = "Polyline(361," + std::to_string(cx + (rx * c45) / 10000) + "," +
                       std::to_string(cy + (-rx * s45) / 10000) + ")";
    std::vector<std::string> drawn;
    for (const std::string& c : calls) {
        if (c.rfind("ExtTextOutW", 0) == 0 || c.rfind("Polyline", 0) == 0) {
            drawn.push_back(c);
        }
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], text);
    EXPECT_EQ(drawn[1], poly);
    EXPECT_EQ(drawn[2], "ExtTextOutW(0,0,0, )"); // the blank at the origin
    // Everything put back.
    EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), fontBefore);
    EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextAlign(hdc), alignBefore);
    SetTextColor(hdc, textBefore);
    SelectObject(hdc, oldBm);
    DeleteObject(bm);
    DeleteDC(hdc);
}

TEST_F(WatermarkTest, MonochromeRedIsGreySeventySixAndAFaceInOtherCaseDrawsNothing) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 400, 400);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBm = SelectObject(hdc, bm);
    PatBlt(hdc, 0, 0, 400, 400, WHITENESS);
    std::vector<BYTE> buf;
    POEMDEV o = NewOem(buf, u"Arial", 1, 12, 0, 3, 300);
    o->nColorMode = 1;
    ASSERT_TRUE(Udc_DrawWatermark(hdc, o, 400, 400));
    // The rectangle's lower edge lies ry below the centre.
    LOGFONTW lf{};
    lf.lfHeight = -50;
    memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
    HFONT hf = CreateFontIndirectW(&lf);
    HGDIOBJ prev = SelectObject(hdc, hf);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    SelectObject(hdc, prev);
    DeleteObject(hf);
    long ry = static_cast<long>(0.75 * tm.tmHeight);
    EXPECT_EQ(GetPixel(hdc, 200, 200 + ry), RGB(76, 76, 76));
    // A face that differs in letter case only: nothing is drawn.
    PatBlt(hdc, 0, 0, 400, 400, WHITENESS);
    NewOem(buf, u"ARIAL", 1, 12, 0, 3, 300);
    testkit::GdiRecording rec;
    EXPECT_FALSE(Udc_DrawWatermark(hdc, reinterpret_cast<POEMDEV>(buf.data()), 400, 400));
    for (const std::string& c : rec.Calls()) {
        EXPECT_EQ(c.rfind("ExtTextOutW", 0), std::string::npos) << c;
    }
    EXPECT_EQ(GetPixel(hdc, 200, 200 + ry), RGB(255, 255, 255));
    SelectObject(hdc, oldBm);
    DeleteObject(bm);
    DeleteDC(hdc);
}

TEST_F(WatermarkTest, RandomRecordsDrawAndPutTheDcBack) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(hdc, 64, 64);
    HGDIOBJ oldBm = SelectObject(hdc, bm);
    HGDIOBJ fontBefore = GetCurrentObject(hdc, OBJ_FONT);
    HGDIOBJ penBefore = GetCurrentObject(hdc, OBJ_PEN);
    HGDIOBJ brushBefore = GetCurrentObject(hdc, OBJ_BRUSH);
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<BYTE> buf(sizeof(OEMDEV));
    winplat::SetFixedClock(0); // the retries of a failing text wait on the fixed clock
    for (int i = 0; i < 12; ++i) {
        for (BYTE& b : buf) {
            b = static_cast<BYTE>(next());
        }
        auto* o = reinterpret_cast<POEMDEV>(buf.data());
        o->nResoH = static_cast<SHORT>(72 + next() % 230);
        o->nResoV = static_cast<SHORT>(72 + next() % 230);
        o->WmkInfo.wSize = static_cast<WORD>(6 + next() % 30);
        if (i % 2 == 0) {
            memcpy(o->WmkInfo.szFontName, u"Arial", sizeof(u"Arial"));
        }
        o->WmkInfo.ptWmkPos.x = static_cast<LONG>(next() % 400) - 200;
        o->WmkInfo.ptWmkPos.y = static_cast<LONG>(next() % 400) - 200;
        o->WmkInfo.bMultiStamp = 0; // one stamp: the tiling repeats the same calls
        Udc_DrawWatermark(hdc, o, 16 + static_cast<LONG>(next() % 64), 16 + static_cast<LONG>(next() % 64));
        ASSERT_EQ(GetCurrentObject(hdc, OBJ_FONT), fontBefore) << i;
        ASSERT_EQ(GetCurrentObject(hdc, OBJ_PEN), penBefore) << i;
        ASSERT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), brushBefore) << i;
    }
    winplat::SetFixedClock(std::nullopt);
    SelectObject(hdc, oldBm);
    DeleteObject(bm);
    DeleteDC(hdc);
}

} // namespace
