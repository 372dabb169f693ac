// Colour adjustment previews: percentages, the tone table, the chroma change in HSV and through shlwapi's HLS
// conversions (values worked out by hand from the formulas), and the pictures of the three previews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <shlwapi.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include "quality/qadjpreview.h"
#include "startup/uniglobals.h"

namespace {

// The result is rounded to the nearest percent after the value is clamped to the range: 5 of 9 is
// 55.6 and gives 56, while 12 is taken as 9 and gives 100.
TEST(QAdjPreview, PercentagesOfTheNineSteps) {
    const struct {
        int value, percent;
    } cases[] = {{1, 11}, {5, 56}, {9, 100}, {-5, -56}, {-9, -100}, {0, 0}, {12, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(QAdj_Percent(c.value, -9, 9), c.percent) << c.value;
}

TEST(QAdjPreview, TheToneTableOfContrastAndBrightness) {
    BYTE t[256];
    QAdj_BuildToneTable(0, 0, 77, t);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(t[i], i) << "no contrast, no brightness: identity";
    // Full contrast shrinks the ramp to a single step at the median of 100: 99 becomes 0 and 100
    // becomes 255.
    QAdj_BuildToneTable(100, 0, 100, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[99], 0) << "in-low equals in-high: black below the median";
    EXPECT_EQ(t[100], 255);
    EXPECT_EQ(t[255], 255);
    // Half the contrast pulls each tone halfway to the median: 0 becomes 128 - 64 = 64, and 255
    // becomes 128 + 63.5, cut to 191.
    QAdj_BuildToneTable(-50, 0, 128, t);
    EXPECT_EQ(t[0], 64);
    EXPECT_EQ(t[128], 128);
    EXPECT_EQ(t[255], 191);
    // Brightness is added to the tone: 0 + 30 = 30, while 240 + 30 = 270 is held at 255.
    QAdj_BuildToneTable(0, 30, 0, t);
    EXPECT_EQ(t[0], 30);
    EXPECT_EQ(t[240], 255) << "brightness clamps";
    QAdj_BuildToneTable(500, -500, 128, t);
    EXPECT_EQ(t[255], 155) << "percentages clamp to 100: white less 100";
}

TEST(QAdjPreview, TheMedianLightnessReadsOnlyTheBytesGiven) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = 4;
    h.biHeight = 1;
    h.biBitCount = 24;
    // Four pixels of three bytes make 12, already a multiple of four, so the row needs no padding.
    const BYTE px[12] = {10, 10, 10, 20, 20, 20, 200, 200, 200, 250, 250, 250};
    // The count must exceed half of the four pixels. At 20 it is 2, which isn't enough; at 200 it
    // is 3.
    EXPECT_EQ(QAdj_MedianLightness(&h, nullptr, 0, px, sizeof(px)), 200) << "the count passes half at 200";
    // Only the first pixel is covered by the 3 bytes. The other three count as 0 and form the
    // majority.
    EXPECT_EQ(QAdj_MedianLightness(&h, nullptr, 0, px, 3), 0) << "pixels past the bytes count as 0";
    h.biBitCount = 8;
    const RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const BYTE idx[4] = {1, 1, 1, 7}; // 7 is past the table
    // Index 7 has no colour, so at most one of the four pixels can be dark. The three white ones
    // decide, and the expected top answer is 254, not 255.
    EXPECT_EQ(QAdj_MedianLightness(&h, table, 2, idx, 4), 254) << "nothing passes half below 254";
}

TEST(QAdjPreview, ChromaInHsvAndThroughTheHlsConversions) {
    RGBQUAD red{0, 0, 255, 0}; // blue, green, red
    // Halving the saturation of pure red keeps the largest channel at 255 and lifts the other two
    // to 127.5, cut to 127.
    QAdj_ScaleChromaHsv(&red, -50);
    EXPECT_EQ(red.rgbRed, 255);
    EXPECT_EQ(red.rgbGreen, 127);
    EXPECT_EQ(red.rgbBlue, 127);
    ASSERT_TRUE(QAdj_HasHlsConversions()) << "shlwapi offers both";
    // These conversions scale hue, lightness and saturation to 240, not 255. Pure red therefore
    // has lightness 120, green hue 80 and blue hue 160.
    WORD h = 0, l = 0, s = 0;
    ColorRGBToHLS(RGB(255, 0, 0), &h, &l, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(l, 120);
    EXPECT_EQ(s, 240);
    ColorRGBToHLS(RGB(0, 0, 255), &h, &l, &s);
    EXPECT_EQ(h, 160);
    ColorRGBToHLS(RGB(128, 128, 128), &h, &l, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ColorHLSToRGB(0, 120, 240), RGB(255, 0, 0));
    EXPECT_EQ(ColorHLSToRGB(80, 120, 240), RGB(0, 255, 0));
    EXPECT_EQ(ColorHLSToRGB(0, 240, 0), RGB(255, 255, 255));
    // Chroma -9 (percentage -100): saturation 1, never 0.
    RGBQUAD c{40, 200, 60, 0};
    QAdj_ScaleChromaHls(&c, -100);
    ColorRGBToHLS(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue), &h, &l, &s);
    // The bounds of 2 here and 4 below leave room for integer rounding on the way to RGB and back.
    EXPECT_LE(s, 2);
    EXPECT_LT(std::abs(int(c.rgbRed) - int(c.rgbGreen)), 4) << "all but grey";
}

class QAdjPreviewPictures : public testkit::MachineTest {};

TEST_F(QAdjPreviewPictures, ThePreviewsAtMinusNineZeroAndPlusNine) {
    HMODULE img = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_R.DLL").c_str());
    ASSERT_NE(img, nullptr);
    // The previews take their pictures from this module, so it must be set before the first
    // drawing.
    SetImgResInst(img);
    HDC screen = GetDC(nullptr);
    const struct {
        int picture, mask;
        const char* name;
    } previews[] = {{485, 486, "brightness"}, {489, 490, "contrast"}, {487, 488, "chroma"}};
    for (const auto& pv : previews) {
        std::vector<std::vector<BYTE>> shots;
        for (int v : {-9, 0, 9}) {
            HDC dc = CreateCompatibleDC(screen);
            // The bitmap is made from the screen's context because a new memory context holds a
            // monochrome bitmap, and one made from that would have no colours.
            HBITMAP bmp = CreateCompatibleBitmap(screen, 56, 56);
            HGDIOBJ old = SelectObject(dc, bmp);
            RECT r{0, 0, 56, 56};
            // A new bitmap has no defined contents. The same background in every shot means that
            // differences come from the preview alone.
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DRAWITEMSTRUCT d{};
            d.hDC = dc;
            d.rcItem = r;
            // Only the setting that belongs to the picture changes; the other two stay at 0.
            const int b = pv.picture == 485 ? v : 0, c = pv.picture == 489 ? v : 0,
                      s = pv.picture == 487 ? v : 0;
            QAdj_DrawAdjustPreview(&d, pv.picture, pv.mask, b, c, s);
            const std::string path =
                std::string(UIF_PICTURE_DIR) + "/preview_" + pv.name + "_" + std::to_string(v) + ".png";
            EXPECT_TRUE(testkit::SavePng(dc, path));
            shots.push_back(testkit::Snapshot(dc).rgb);
            // A bitmap can't be deleted while it is selected, so the old one goes back in first.
            SelectObject(dc, old);
            DeleteObject(bmp);
            DeleteDC(dc);
        }
        // The shots follow the order -9, 0, 9, so index 1 is the neutral picture.
        EXPECT_NE(shots[0], shots[1]) << pv.name << " -9 differs from 0";
        EXPECT_NE(shots[2], shots[1]) << pv.name << " +9 differs from 0";
    }
    ReleaseDC(nullptr, screen);
    // A missing picture draws nothing.
    HDC dc = CreateCompatibleDC(nullptr);
    DRAWITEMSTRUCT d{};
    d.hDC = dc;
    QAdj_DrawAdjustPreview(&d, 4242, 486, 0, 0, 0);
    DeleteDC(dc);
    // The module is unset before it is freed, so that no later lookup uses a stale handle.
    SetImgResInst(nullptr);
    FreeLibrary(img);
}

} // namespace
