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
#include <cstdio>
#include <string>
#include <vector>

#include <winplat/gdi.hpp>

#include "udcjobsteps.h"

namespace {

class WatermarkTest : public testkit::MachineTest {};

TEST_F(WatermarkTest, TablesTruncateMillionthsAndTheAngleIsReduced) {
    EXPECT_EQ(Udc_CosTable(45), 707106);
    EXPECT_EQ(Udc_CosTable(60), 500000);
    // In doubles the sine of 30 degrees is 0.49999999999999994, so a million times it truncates to
    // 499999, while the cosine of 60 degrees comes out just above a half and gives 500000.
    // Rounding the table would break this row.
    EXPECT_EQ(Udc_SinTable(30), 499999);
    EXPECT_EQ(Udc_SinTable(180), Udc_SinTable(-180)); // +180 uses the row of -180
    for (int a = -180; a <= 180; ++a) {
        double phi = a * (3.14159265358979323846 / 180.0);
        // The cut is toward zero on both sides: cos 135 is -0.70710678, which gives -707106 and
        // not -707107.
        EXPECT_EQ(Udc_CosTable(a), static_cast<long>(std::trunc(1e6 * std::cos(phi)))) << a;
        EXPECT_EQ(Udc_SinTable(a), static_cast<long>(std::trunc(1e6 * std::sin(phi)))) << a;
    }
    // Whole turns are taken off or added: 1000 - 3 * 360 = -80 and -190 + 360 = 170. An angle of
    // 180 is already in range and is not turned into -180.
    EXPECT_EQ(Udc_ReduceAngle(1000), -80);
    EXPECT_EQ(Udc_ReduceAngle(-190), 170);
    EXPECT_EQ(Udc_ReduceAngle(180), 180);
    // The table lookup reduces its argument itself, so a caller may pass an angle beyond 180.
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
    // The exact y is -707.1; it is cut toward zero. Rounding down would give -708 and shift points
    // above the centre by one unit.
    EXPECT_EQ(p.y, -707);
}

TEST_F(WatermarkTest, FontSearchIsExactInLetterCase) {
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    LOGFONTW lf{};
    EXPECT_TRUE(Udc_FindFontByFace(hdc, u"Arial", FALSE, &lf));
    // A weight of 0 states no preference and a width of 0 lets the font mapper keep the face's own
    // proportions, so the caller can set the height freely without stretching the letters.
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_FALSE(Udc_FindFontByFace(hdc, u"arial", FALSE, &lf));
    DeleteDC(hdc);
}

} // namespace

namespace {

// Builds the settings record inside the caller's buffer and returns a pointer into it, so the
// buffer must outlive the pointer. Calling it again on the same buffer wipes whatever a test set
// after the first call.
POEMDEV NewOem(std::vector<BYTE>& buf, const char16_t* face, SHORT nStyle, WORD wSize, SHORT nAngle,
               WORD wFrame, SHORT nReso) {
    // The zero fill is the default the tests build on: a single stamp, no offset from the centre,
    // colour mode 0 and no use of the DC's brush, until a test sets the field.
    buf.assign(sizeof(OEMDEV), 0);
    auto* o = reinterpret_cast<POEMDEV>(buf.data());
    o->nResoH = nReso;
    o->nResoV = nReso;
    WMINFO wm{};
    memcpy(wm.szWmkStr, u"SECRET", sizeof(u"SECRET"));
    std::u16string f(face);
    // The count takes in the terminator, two bytes for each UTF-16 unit. Nothing checks the
    // length, so a face name must fit the field together with its terminator.
    memcpy(wm.szFontName, f.c_str(), (f.size() + 1) * 2);
    wm.nStyle = nStyle;
    wm.wSize = wSize;
    wm.crColor = RGB(255, 0, 0);
    wm.nAngle = nAngle;
    wm.wFrame = wFrame;
    memcpy(&o->WmkInfo, &wm, sizeof(wm));
    return o;
}

// What a font of the watermark's measures, as the drawing selects it.
struct Measured {
    TEXTMETRICW tm{};
    SIZE text{};
};
// Gives the size the reference geometry starts from. The height, escapement and weight must be
// those the drawing uses, or the expected coordinates drift from the recorded ones.
Measured Measure(HDC hdc, const char16_t* face, LONG lfHeight, LONG lfEscapement, LONG lfWeight,
                 const char16_t* text) {
    LOGFONTW lf{};
    lf.lfHeight = lfHeight;
    // Both are in tenths of a degree and are kept equal, as GDI's compatible graphics mode
    // expects.
    lf.lfEscapement = lf.lfOrientation = lfEscapement;
    lf.lfWeight = lfWeight;
    std::u16string f(face);
    memcpy(lf.lfFaceName, f.c_str(), (f.size() + 1) * 2);
    HFONT hf = CreateFontIndirectW(&lf);
    HGDIOBJ prev = SelectObject(hdc, hf);
    Measured m;
    GetTextMetricsW(hdc, &m.tm);
    std::u16string t(text);
    GetTextExtentPointW(hdc, t.c_str(), static_cast<int>(t.size()), &m.text);
    // The font has to leave the DC before it is deleted, since GDI does not delete an object that
    // is still selected.
    SelectObject(hdc, prev);
    DeleteObject(hf);
    return m;
}

// The lines the independent reference script prints for its arguments.
std::vector<std::string> Reference(const std::string& args) {
    // Runs the script through the shell and splits its output at line feeds; a last line without
    // one is dropped. If the pipe cannot be opened the result is empty, and if the script exits
    // with an error the test fails but the lines read so far are still returned.
    std::string cmd = std::string(UICORE_PYTHON) + " '" + UICORE_WMREF + "' " + args;
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << cmd;
        return lines;
    }
    std::string line;
    for (int c; (c = fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    EXPECT_EQ(pclose(p), 0) << cmd;
    return lines;
}

// The text and frame calls the drawing made, with the font selected at each text.
struct Drawn {
    std::vector<std::string> calls;
    // One entry for each text call, the closing blank included; frames add none, so the indices do
    // not match those of the calls.
    std::vector<LOGFONTW> fonts;
};
// Draws once and returns what reached GDI. The failure hook serves only as an observer here: it
// runs at each text call, while the watermark's font is still selected, and reads that font back
// from the DC.
Drawn DrawRecorded(HDC hdc, const OEMDEV* o, LONG w, LONG h) {
    Drawn d;
    winplat::gdi::SetTextOutFailureHook([&](const std::u16string&) {
        LOGFONTW lf{};
        GetObjectW(GetCurrentObject(hdc, OBJ_FONT), sizeof(lf), &lf);
        d.fonts.push_back(lf);
        // False lets the text call go through as usual.
        return false;
    });
    testkit::GdiRecording rec;
    EXPECT_TRUE(Udc_DrawWatermark(hdc, o, w, h));
    // The hook refers to this function's locals, so it must be gone before the function returns.
    winplat::gdi::SetTextOutFailureHook(nullptr);
    for (const std::string& c : rec.Calls()) {
        // A search from position 0 only is a prefix test. Other recorded calls are dropped, so the
        // comparison does not depend on how the drawing selects its objects.
        if (c.rfind("ExtTextOutW", 0) == 0 || c.rfind("Polyline", 0) == 0) {
            d.calls.push_back(c);
        }
    }
    return d;
}

class MemoryDc {
public:
    MemoryDc(int w, int h) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi{};
        // The negative height makes the bitmap top-down, with row 0 at the top as in page
        // coordinates.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bm_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
    }
    ~MemoryDc() {
        // Putting the first bitmap back frees the DIB section from the DC, so that it can be
        // deleted.
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

TEST_F(WatermarkTest, SingleStampsFollowTheReferenceGeometry) {
    struct Case {
        const char* name;
        SHORT nReso;
        WORD wSize;
        SHORT nAngle;
        WORD wFrame;
        // Offsets in percent of half the page, with y counted upwards. For -50 and 30 the centre
        // is 2480 - 1240 = 1240 and 3508 - 1052.4 = 2455.6, rounded to 2456.
        LONG px, py;
        // The height is minus points * dpi / 72, so 20 pt at 300 dpi gives -83. The escapement is
        // ten times the reduced angle, so 1000 degrees gives -800.
        LONG lfHeight, lfEscapement; // what the font must be
        LONG cx, cy;                 // the stamp's centre on a 4,960 x 7,016 page
    };
    const Case cases[] = {
        {"600 dpi, 72 pt, 45 degrees, ellipse, centred", 600, 72, 45, 2, 0, 0, -600, 450, 2480, 3508},
        {"rectangle on the top edge", 600, 72, 0, 3, 0, 100, -600, 0, 2480, 0},
        {"angle 1000 is -80, ellipse", 300, 36, 1000, 2, -50, 30, -150, -800, 1240, 2456},
        {"90 degrees without a frame", 300, 20, 90, 0, 100, -100, -83, 900, 4960, 7016},
    };
    // The calls are compared and not the pixels, so a tiny bitmap will do for a page of 4,960 x
    // 7,016.
    MemoryDc m(8, 8);
    HDC hdc = m.dc();
    HGDIOBJ fontBefore = GetCurrentObject(hdc, OBJ_FONT);
    HGDIOBJ penBefore = GetCurrentObject(hdc, OBJ_PEN);
    SetTextColor(hdc, RGB(1, 2, 3));
    // A deliberately awkward state: with TA_UPDATECP, GDI ignores the coordinates of a text call,
    // so the drawing must set an alignment of its own and then restore this one. The cases share
    // the DC, so a leftover would also reach the next case.
    SetTextAlign(hdc, TA_UPDATECP | TA_RIGHT | TA_BOTTOM);
    UINT alignBefore = GetTextAlign(hdc);
    SetBkMode(hdc, OPAQUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buf;
        POEMDEV o = NewOem(buf, u"Arial", 1, c.wSize, c.nAngle, c.wFrame, c.nReso);
        o->WmkInfo.ptWmkPos = {c.px, c.py};
        Drawn d = DrawRecorded(hdc, o, 4960, 7016);
        ASSERT_FALSE(d.fonts.empty());
        EXPECT_EQ(d.fonts[0].lfHeight, c.lfHeight);
        EXPECT_EQ(d.fonts[0].lfEscapement, c.lfEscapement);
        EXPECT_EQ(d.fonts[0].lfOrientation, c.lfEscapement);
        Measured f = Measure(hdc, u"Arial", c.lfHeight, c.lfEscapement, 0, u"SECRET");
        std::vector<std::string> expected = Reference(
            "stamp " + std::to_string(c.cx) + " " + std::to_string(c.cy) + " " + std::to_string(f.text.cx) +
            " " + std::to_string(f.tm.tmHeight) + " " + std::to_string(f.tm.tmDescent) + " " +
            std::to_string(c.nAngle) + " " + std::to_string(c.wFrame) + " SECRET");
        // The script prints the text call first and then, if there is a frame, one polyline.
        ASSERT_EQ(expected.size(), c.wFrame == 0 ? 1u : 2u);
        expected.push_back("ExtTextOutW(0,0,0, )"); // the blank at the origin
        EXPECT_EQ(d.calls, expected);
        if (c.wFrame == 2) {
            EXPECT_EQ(d.calls[1].rfind("Polyline(361,", 0), 0u);
        }
        // Everything put back.
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), fontBefore);
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_PEN), penBefore);
        EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
        EXPECT_EQ(GetTextAlign(hdc), alignBefore);
        EXPECT_EQ(GetBkMode(hdc), OPAQUE);
    }
}

TEST_F(WatermarkTest, TilesFollowTheReferenceGridFromAboveAndLeftOfThePage) {
    struct Case {
        const char* name;
        SHORT nAngle;
        WORD wFrame;
        LONG px, py;
    };
    const Case cases[] = {{"30 degrees, rectangles, no offset", 30, 3, 0, 0},
                          {"-60 degrees, no frame, offsets", -60, 0, 25, -40}};
    MemoryDc m(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buf;
        POEMDEV o = NewOem(buf, u"Arial", 1, 36, c.nAngle, c.wFrame, 600);
        o->WmkInfo.bMultiStamp = 1;
        o->WmkInfo.ptWmkPos = {c.px, c.py};
        Drawn d = DrawRecorded(m.dc(), o, 4960, 7016);
        // 36 pt at 600 dpi is a height of 300.
        Measured f = Measure(m.dc(), u"Arial", -300, c.nAngle * 10, 0, u"SECRET");
        // The frame pen of 36 pt at 600 dpi: 0.00167 * 600 * 36 + 0.5, truncated.
        std::vector<std::string> expected = Reference(
            "tiles 4960 7016 600 600 " + std::to_string(f.text.cx) + " " + std::to_string(f.tm.tmHeight) +
            " " + std::to_string(f.tm.tmDescent) + " 36 " + std::to_string(c.nAngle) + " " +
            std::to_string(c.wFrame) + " " + std::to_string(c.px) + " " + std::to_string(c.py) + " SECRET");
        // The script's output starts with the centres of the grid and goes on with the expected
        // calls. This loop takes the centres off and leaves firstCall at the first drawing call.
        std::vector<std::pair<long, long>> centres;
        auto firstCall = expected.begin();
        for (; firstCall != expected.end() && firstCall->rfind("centre ", 0) == 0; ++firstCall) {
            long x = 0, y = 0;
            ASSERT_EQ(std::sscanf(firstCall->c_str(), "centre %ld %ld", &x, &y), 2);
            centres.emplace_back(x, y);
        }
        ASSERT_GT(centres.size(), 4u);
        // The first row and column start at or before the page's edge.
        EXPECT_LE(centres[0].first, 0);
        EXPECT_LE(centres[0].second, 0);
        // Without an offset the grid is anchored on the page's centre, so one tile must sit
        // exactly at half of 4960 and half of 7016.
        if (c.px == 0 && c.py == 0) {
            EXPECT_NE(std::find(centres.begin(), centres.end(), std::make_pair(2480L, 3508L)), centres.end());
        }
        std::vector<std::string> calls(firstCall, expected.end());
        calls.push_back("ExtTextOutW(0,0,0, )");
        EXPECT_EQ(d.calls, calls);
    }
}

TEST_F(WatermarkTest, MonochromeRedIsGreySeventySixAndAFaceInOtherCaseDrawsNothing) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a bitmap compatible with a new memory DC would be
    // monochrome and could not hold the grey.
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
    // 12 pt at 300 dpi is 12 * 300 / 72 = 50.
    lf.lfHeight = -50;
    memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
    HFONT hf = CreateFontIndirectW(&lf);
    HGDIOBJ prev = SelectObject(hdc, hf);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    SelectObject(hdc, prev);
    DeleteObject(hf);
    long ry = static_cast<long>(0.75 * tm.tmHeight);
    // Pure red keeps about 0.3 of its 255 as brightness, which gives the grey 76.
    EXPECT_EQ(GetPixel(hdc, 200, 200 + ry), RGB(76, 76, 76));
    // A face that differs in letter case only: nothing is drawn.
    PatBlt(hdc, 0, 0, 400, 400, WHITENESS);
    // Refilling the buffer also sets the colour mode back to 0, so a stamp drawn by mistake would
    // be red; the check for white below catches it either way.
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

TEST_F(WatermarkTest, ABoldStyleWithoutABoldFormIsAnOutlineFilledByTheDcsBrushOnRequest) {
    const char16_t* kGothic = u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"; // a face with no bold form
    struct Case {
        const char* name;
        const char16_t* face;
        BYTE bBkGrnd;
        bool dcBrushInside;
    };
    const Case cases[] = {{"no bold form, own brush", kGothic, 0, false},
                          {"no bold form, the DC's brush", kGothic, 1, true},
                          {"a bold form of its own", u"Arial", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDc m(900, 300);
        // The stamp is red and the page white, so blue pixels can come only from this brush.
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ brushBefore = SelectObject(m.dc(), blue);
        HGDIOBJ penBefore = GetCurrentObject(m.dc(), OBJ_PEN);
        std::vector<BYTE> buf;
        POEMDEV o = NewOem(buf, c.face, 3, 36, 0, 0, 300);
        o->WmkInfo.bBkGrnd = c.bBkGrnd;
        ASSERT_TRUE(Udc_DrawWatermark(m.dc(), o, 900, 300));
        EXPECT_EQ(GetCurrentObject(m.dc(), OBJ_BRUSH), blue);
        EXPECT_EQ(GetCurrentObject(m.dc(), OBJ_PEN), penBefore);
        testkit::Picture pic = testkit::Snapshot(m.dc());
        size_t blueCount = 0, redCount = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                blueCount += pic.At(x, y) == RGB(0, 0, 255);
                redCount += pic.At(x, y) == RGB(255, 0, 0);
            }
        }
        EXPECT_GT(redCount, 200u);
        // Checked in both directions: the last case also asks for the DC's brush, but a face with
        // a bold form is not outlined and must show no blue.
        EXPECT_EQ(blueCount > 200, c.dcBrushInside) << blueCount;
        SelectObject(m.dc(), brushBefore);
        DeleteObject(blue);
    }
}

TEST_F(WatermarkTest, APageOfTiledStampsAsAPicture) {
    // An A4 page at 150 dpi with the stamps tiled at 45 degrees in ellipses, and the same stamp alone.
    const LONG w = 1240, h = 1754;
    for (BYTE bMulti : {1, 0}) {
        MemoryDc m(w, h);
        std::vector<BYTE> buf;
        POEMDEV o = NewOem(buf, u"Arial", 1, 24, 45, 2, 150);
        o->WmkInfo.bMultiStamp = bMulti;
        ASSERT_TRUE(Udc_DrawWatermark(m.dc(), o, w, h));
        std::string file =
            std::string(UICORE_PICTURE_DIR) + (bMulti ? "/watermark-tiles.png" : "/watermark-one.png");
        ASSERT_TRUE(testkit::SavePng(m.dc(), file));
        // Every point of the centred stamp's ellipse is painted in the stamp's colour.
        Measured f = Measure(m.dc(), u"Arial", -50, 450, 0, u"SECRET");
        std::vector<std::string> ref =
            Reference("stamp 620 877 " + std::to_string(f.text.cx) + " " + std::to_string(f.tm.tmHeight) +
                      " " + std::to_string(f.tm.tmDescent) + " 45 2 SECRET");
        ASSERT_EQ(ref.size(), 2u);
        std::vector<long> v;
        // The call reads as a count followed by x,y pairs. After the split v[0] is 361 and the
        // points start at v[1], which makes 1 + 2 * 361 = 723 numbers; stol stops at the comma or
        // bracket after each.
        std::string list = ref[1].substr(ref[1].find('(') + 1);
        for (size_t at = 0; at < list.size();) {
            v.push_back(std::stol(list.substr(at)));
            at = list.find(',', at);
            at = at == std::string::npos ? list.size() : at + 1;
        }
        ASSERT_EQ(v.size(), 1u + 2 * 361);
        testkit::Picture pic;
        // The saved file is read back, so the checks below cover the picture as stored. The
        // centred ellipse is expected in both runs, as tiles without an offset include the centre.
        ASSERT_TRUE(testkit::LoadPng(file, pic));
        for (size_t i = 1; i + 1 < v.size(); i += 2) {
            ASSERT_EQ(pic.At(static_cast<int>(v[i]), static_cast<int>(v[i + 1])), RGB(255, 0, 0)) << i;
        }
        // The tiles reach the page's left and top edges; the single stamp leaves them white.
        size_t edge = 0;
        // Counts inked pixels in strips 40 wide along the left and top edges. The corner is
        // counted twice, which does not matter because only zero or more is asked.
        for (int i = 0; i < 40; ++i) {
            for (int y = 0; y < h; ++y) {
                edge += pic.At(i, y) != RGB(255, 255, 255);
            }
            for (int x = 0; x < w; ++x) {
                edge += pic.At(x, i) != RGB(255, 255, 255);
            }
        }
        EXPECT_EQ(edge > 0, bMulti == 1) << edge;
    }
}

TEST_F(WatermarkTest, RandomRecordsDrawAndPutTheDcBack) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(hdc, 64, 64);
    HGDIOBJ oldBm = SelectObject(hdc, bm);
    HGDIOBJ fontBefore = GetCurrentObject(hdc, OBJ_FONT);
    HGDIOBJ penBefore = GetCurrentObject(hdc, OBJ_PEN);
    HGDIOBJ brushBefore = GetCurrentObject(hdc, OBJ_BRUSH);
    // A fixed seed makes a failing round repeatable.
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out.
        return seed >> 8;
    };
    std::vector<BYTE> buf(sizeof(OEMDEV));
    winplat::SetFixedClock(0); // the retries of a failing text wait on the fixed clock
    for (int i = 0; i < 12; ++i) {
        for (BYTE& b : buf) {
            b = static_cast<BYTE>(next());
        }
        auto* o = reinterpret_cast<POEMDEV>(buf.data());
        // Resolution (72 to 301) and size (6 to 35) are put into a plausible range after the
        // random fill, which keeps the fonts small. Fields not set here, such as the text, angle,
        // style and frame, stay random.
        o->nResoH = static_cast<SHORT>(72 + next() % 230);
        o->nResoV = static_cast<SHORT>(72 + next() % 230);
        o->WmkInfo.wSize = static_cast<WORD>(6 + next() % 30);
        // Every other round names a face the search can find, so the drawing gets past the font
        // search; the rest keep random bytes as the name.
        if (i % 2 == 0) {
            memcpy(o->WmkInfo.szFontName, u"Arial", sizeof(u"Arial"));
        }
        // The cast comes before the subtraction, because an unsigned difference would wrap instead
        // of going below zero. The range -200 to 199 also puts centres off the page.
        o->WmkInfo.ptWmkPos.x = static_cast<LONG>(next() % 400) - 200;
        o->WmkInfo.ptWmkPos.y = static_cast<LONG>(next() % 400) - 200;
        o->WmkInfo.bMultiStamp = 0; // one stamp: the tiling repeats the same calls
        // The result is ignored, since a refusal is as acceptable as a drawing; what counts is
        // that the DC's font, pen and brush are the same afterwards.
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
