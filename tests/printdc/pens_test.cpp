// Pens, paths and masked transfers on printer DCs as the recording driver receives them: line attributes
// with their style arrays, paths of lines and Béziers in 28.4, MaskBlt as one DrvBitBlt with a mask
// surface; and, on a driver surface that hooks nothing, the engine's pixels against a memory DC's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>
#include <testkit/recording_printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

constexpr int kReadPixels = 0x7E01; // the recording driver's escape that copies its surface out

class PensTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        log_ = std::make_unique<testkit::CallLog>();
        std::string message;
        ASSERT_EQ(testkit::InstallRecordingPrinter(setup_, &message), 0u) << message;
    }
    void TearDown() override {
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_SURFACE", nullptr);
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", nullptr);
        log_.reset();
        MachineTest::TearDown();
    }
    // A DC with a document and a page open, and the log cleared.
    HDC OpenPage() {
        HDC hdc = CreateDCW(nullptr, setup_.printerName.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"pens", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        log_->Clear();
        return hdc;
    }
    // The same on a driver surface of bits that hooks nothing: the engine draws every call.
    HDC OpenBitmapPage() {
        SetEnvironmentVariableW(u"WDRX7T_RECORDER_SURFACE", u"bitmap");
        return OpenPage();
    }
    void ClosePage(HDC hdc) {
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        EXPECT_TRUE(DeleteDC(hdc));
    }
    testkit::CallLog& Log() { return *log_; }

    testkit::PrinterSetup setup_;
    std::unique_ptr<testkit::CallLog> log_;
};

// The top-left w × h pixels of the printer's surface, 3 bytes each (blue first).
std::vector<BYTE> PrinterPixels(HDC hdc, int w, int h) {
    RECTL r{0, 0, w, h};
    std::vector<BYTE> out(static_cast<size_t>(w) * h * 3);
    EXPECT_EQ(ExtEscape(hdc, kReadPixels, sizeof r, reinterpret_cast<LPCSTR>(&r),
                        static_cast<int>(out.size()), reinterpret_cast<LPSTR>(out.data())),
              1);
    return out;
}

// A white 24-bit top-down memory DC of w × h pixels; `bits` points at its rows (DWORD-aligned).
struct MemoryDc {
    HDC hdc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w, h;
    MemoryDc(int width, int height) : w(width), h(height) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        hdc = CreateCompatibleDC(nullptr);
        void* pv = nullptr;
        bitmap = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pv, nullptr, 0);
        bits = static_cast<BYTE*>(pv);
        old = SelectObject(hdc, bitmap);
        PatBlt(hdc, 0, 0, w, h, WHITENESS);
    }
    ~MemoryDc() {
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
    }
    std::vector<BYTE> Pixels() const {
        std::vector<BYTE> out;
        size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
        for (int y = 0; y < h; ++y)
            out.insert(out.end(), bits + y * stride, bits + y * stride + static_cast<size_t>(w) * 3);
        return out;
    }
};

// Where two pictures of w-pixel rows differ, for the failure message.
std::string FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int w) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "first difference at x=" + std::to_string((i / 3) % w) + " y=" + std::to_string(i / 3 / w);
    return a.size() == b.size() ? "same" : "sizes differ";
}

// How many pixels have the colour given blue first.
size_t Count(const std::vector<BYTE>& pixels, BYTE b, BYTE g, BYTE r) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        n += pixels[i] == b && pixels[i + 1] == g && pixels[i + 2] == r;
    return n;
}

// How many pixels are not white.
size_t Inked(const std::vector<BYTE>& pixels) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        n += pixels[i] != 0xFF || pixels[i + 1] != 0xFF || pixels[i + 2] != 0xFF;
    return n;
}

HPEN Ext(DWORD style, DWORD width, std::vector<DWORD> user = {}) {
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    return ExtCreatePen(style, width, &lb, static_cast<DWORD>(user.size()),
                        user.empty() ? nullptr : user.data());
}

// ---- Line attributes ------------------------------------------------------------------------------------

TEST_F(PensTest, PensReachTheDriverWithTheirStyleArrays) {
    struct Case {
        const char* name;
        std::function<HPEN()> make;
        bool lineTo; // a solid cosmetic line goes to DrvLineTo
        const char* line;
    };
    // Cosmetic lengths in style units (dash 6 + 2, dot 1 + 1, ...); geometric ones in world units,
    // the stock styles in multiples of the width.
    const Case cases[] = {
        {"solid", [] { return CreatePen(PS_SOLID, 1, 0); }, true, nullptr},
        {"cosmetic solid", [] { return Ext(PS_COSMETIC | PS_SOLID, 1); }, true, nullptr},
        {"dash", [] { return CreatePen(PS_DASH, 1, 0); }, false,
         "{fl=0x8 join=0 cap=0 width=1 style=[6,2] state=0}"},
        {"dash of width 0", [] { return CreatePen(PS_DASH, 0, 0); }, false,
         "{fl=0x8 join=0 cap=0 width=1 style=[6,2] state=0}"},
        {"dot", [] { return CreatePen(PS_DOT, 1, 0); }, false,
         "{fl=0x8 join=0 cap=0 width=1 style=[1,1] state=0}"},
        {"dash-dot", [] { return CreatePen(PS_DASHDOT, 1, 0); }, false,
         "{fl=0x8 join=0 cap=0 width=1 style=[3,2,1,2] state=0}"},
        {"dash-dot-dot", [] { return CreatePen(PS_DASHDOTDOT, 1, 0); }, false,
         "{fl=0x8 join=0 cap=0 width=1 style=[3,1,1,1,1,1] state=0}"},
        {"alternate", [] { return Ext(PS_COSMETIC | PS_ALTERNATE, 1); }, false,
         "{fl=0x2 join=0 cap=0 width=1 style=[] state=0}"},
        {"cosmetic user style",
         [] {
             return Ext(PS_COSMETIC | PS_USERSTYLE, 1, {2, 5, 1});
         },
         false, "{fl=0x8 join=0 cap=0 width=1 style=[2,5,1] state=0}"},
        {"wide CreatePen dash draws solid", [] { return CreatePen(PS_DASH, 5, 0); }, false,
         "{fl=0x1 join=0 cap=0 width=5 miter=10 style=[] state=0}"},
        {"geometric solid", [] { return Ext(PS_GEOMETRIC | PS_SOLID, 1); }, false,
         "{fl=0x1 join=0 cap=0 width=1 miter=10 style=[] state=0}"},
        {"geometric dash, flat, miter",
         [] { return Ext(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4); }, false,
         "{fl=0x9 join=2 cap=2 width=4 miter=10 style=[12,4] state=0}"},
        {"geometric dot", [] { return Ext(PS_GEOMETRIC | PS_DOT, 3); }, false,
         "{fl=0x9 join=0 cap=0 width=3 miter=10 style=[3,3] state=0}"},
        {"geometric dash-dot", [] { return Ext(PS_GEOMETRIC | PS_DASHDOT, 2); }, false,
         "{fl=0x9 join=0 cap=0 width=2 miter=10 style=[6,2,2,2] state=0}"},
        {"geometric dash-dot-dot, square, bevel",
         [] { return Ext(PS_GEOMETRIC | PS_DASHDOTDOT | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 2); }, false,
         "{fl=0x9 join=1 cap=1 width=2 miter=10 style=[6,2,2,2,2,2] state=0}"},
        {"geometric user style",
         [] {
             return Ext(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE, 6, {10, 4});
         },
         false, "{fl=0x9 join=0 cap=1 width=6 miter=10 style=[10,4] state=0}"},
    };
    HDC hdc = OpenPage();
    SetBkMode(hdc, TRANSPARENT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPEN pen = c.make();
        ASSERT_NE(pen, nullptr);
        HGDIOBJ old = SelectObject(hdc, pen);
        log_->Clear();
        MoveToEx(hdc, 10, 20, nullptr);
        ASSERT_TRUE(LineTo(hdc, 60, 20));
        auto strokes = Log().Calls("DrvStrokePath");
        EXPECT_EQ(Log().Calls("DrvLineTo").size(), c.lineTo ? 1u : 0u);
        if (c.line) {
            ASSERT_EQ(strokes.size(), 1u);
            EXPECT_THAT(strokes[0], HasSubstr("path=[{flags=0x7: 160,320 960,320}]"));
            EXPECT_THAT(strokes[0], HasSubstr(std::string("line=") + c.line));
            EXPECT_THAT(strokes[0], HasSubstr("xform={1,0,0,1}"));
        } else {
            EXPECT_TRUE(strokes.empty());
        }
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
    ClosePage(hdc);
}

TEST_F(PensTest, GeometricWidthsAndStylesStayInWorldUnitsUnderTheMapping) {
    HDC hdc = OpenPage();
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, 2, 2, nullptr);
    SetViewportExtEx(hdc, 3, 3, nullptr);
    HPEN pen = Ext(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 4);
    SelectObject(hdc, pen);
    MoveToEx(hdc, 0, 10, nullptr);
    ASSERT_TRUE(LineTo(hdc, 20, 10));
    auto strokes = Log().Calls("DrvStrokePath");
    ASSERT_EQ(strokes.size(), 1u);
    // (0,10) and (20,10) are (0,15) and (30,15) on the page.
    EXPECT_THAT(strokes[0], HasSubstr("path=[{flags=0x7: 0,240 480,240}]"));
    EXPECT_THAT(strokes[0], HasSubstr("xform={1.5,0,0,1.5}"));
    EXPECT_THAT(strokes[0], HasSubstr("line={fl=0x9 join=0 cap=2 width=4 miter=10 style=[12,4] state=0}"));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    ClosePage(hdc);
}

TEST_F(PensTest, OpaqueGapsAreAStrokeInTheBackgroundColourBeforeTheDashes) {
    HDC hdc = OpenPage();
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(hdc, pen);
    SetBkColor(hdc, RGB(0, 255, 0));
    ASSERT_TRUE(Rectangle(hdc, 10, 10, 50, 40)); // the stock white brush fills first
    auto names = Log().Lines();
    auto fills = Log().Calls("DrvFillPath");
    auto strokes = Log().Calls("DrvStrokePath");
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_TRUE(Log().Calls("DrvStrokeAndFillPath").empty());
    EXPECT_THAT(strokes[0], HasSubstr("brush=solid(0xff00)"));
    EXPECT_THAT(strokes[0], HasSubstr("line={fl=0xc join=0 cap=0 width=1 style=[1,1] state=0}"));
    EXPECT_THAT(strokes[1], HasSubstr("brush=solid(0xff)"));
    EXPECT_THAT(strokes[1], HasSubstr("line={fl=0x8 join=0 cap=0 width=1 style=[1,1] state=0}"));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    ClosePage(hdc);
}

// The engine's cosmetic styles on the driver's surface (style unit 3 pixels, as the recording driver says)
// draw the pixels a memory DC draws for the same pen, with and without the background in the gaps.
TEST_F(PensTest, PuntedStyledLinesDrawTheMemoryDcsPixels) {
    struct Case {
        const char* name;
        std::function<HPEN()> make;
    };
    const Case pens[] = {
        {"dash", [] { return CreatePen(PS_DASH, 1, RGB(200, 0, 0)); }},
        {"dot", [] { return CreatePen(PS_DOT, 1, RGB(200, 0, 0)); }},
        {"dash-dot", [] { return CreatePen(PS_DASHDOT, 1, RGB(200, 0, 0)); }},
        {"dash-dot-dot", [] { return CreatePen(PS_DASHDOTDOT, 1, RGB(200, 0, 0)); }},
        {"alternate",
         [] {
             LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
             return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
         }},
    };
    const int kW = 80, kH = 60;
    HDC printer = OpenBitmapPage();
    for (const Case& c : pens) {
        for (int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::string(c.name) + (mode == OPAQUE ? " opaque" : " transparent"));
            MemoryDc memory(kW, kH);
            // Clear the printer's corner, then draw the same on both.
            PatBlt(printer, 0, 0, kW, kH, WHITENESS);
            for (HDC hdc : {memory.hdc, printer}) {
                HPEN pen = c.make();
                HGDIOBJ oldPen = SelectObject(hdc, pen);
                HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
                SetBkMode(hdc, mode);
                SetBkColor(hdc, RGB(0, 0, 150));
                POINT zigzag[] = {{2, 3}, {70, 3}, {70, 20}, {50, 40}, {50, 55}, {5, 10}};
                ASSERT_TRUE(Polyline(hdc, zigzag, 6));
                ASSERT_TRUE(Rectangle(hdc, 10, 25, 40, 50));
                SelectObject(hdc, oldBrush);
                SelectObject(hdc, oldPen);
                DeleteObject(pen);
            }
            auto expected = memory.Pixels(), actual = PrinterPixels(printer, kW, kH);
            // Dashes in the pen's colour, gaps in the background colour when opaque.
            EXPECT_GT(Count(expected, 0, 0, 200), 100u);
            EXPECT_EQ(Count(expected, 150, 0, 0) > 30u, mode == OPAQUE);
            EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual, kW);
        }
    }
    ClosePage(printer);
}

// Geometric dashes on the engine: a flat-capped horizontal dash pen of width 2 (world units, scale 1)
// covers columns 6 on, 2 off from the start.
TEST_F(PensTest, PuntedGeometricDashesFollowTheWorldLengths) {
    HDC hdc = OpenBitmapPage();
    HPEN pen = Ext(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2);
    SelectObject(hdc, pen);
    MoveToEx(hdc, 0, 10, nullptr);
    ASSERT_TRUE(LineTo(hdc, 32, 10));
    auto pixels = PrinterPixels(hdc, 40, 20);
    std::string columns;
    for (int x = 0; x < 40; ++x) {
        bool inked = false;
        for (int y = 0; y < 20; ++y)
            inked = inked || pixels[(static_cast<size_t>(y) * 40 + x) * 3] != 0xFF;
        columns += inked ? '#' : '.';
    }
    EXPECT_EQ(columns, "######..######..######..######..........");
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    ClosePage(hdc);
}

// ---- Paths ----------------------------------------------------------------------------------------------

TEST_F(PensTest, PathsReachTheDriverAsFiguresOfLinesAndBeziersInFixedPoint) {
    struct Case {
        const char* name;
        std::function<void(HDC)> draw; // between BeginPath and EndPath
        int op;                        // 0 StrokePath, 1 FillPath, 2 StrokeAndFillPath
        const char* call;
        const char* path;
    };
    const Case cases[] = {
        {"curve, line, close",
         [](HDC h) {
             MoveToEx(h, 1, 2, nullptr);
             POINT c[3] = {{3, 4}, {5, 6}, {7, 8}};
             PolyBezierTo(h, c, 3);
             LineTo(h, 9, 2);
             CloseFigure(h);
         },
         0, "DrvStrokePath", "[{flags=0x15: 16,32 48,64 80,96 112,128}{flags=0xa: 144,32}]"},
        {"two figures and an open one closed by the fill",
         [](HDC h) {
             MoveToEx(h, 0, 0, nullptr);
             LineTo(h, 10, 0);
             LineTo(h, 10, 10);
             MoveToEx(h, 20, 20, nullptr);
             PolylineTo(h, std::vector<POINT>{{30, 20}, {30, 30}}.data(), 2);
         },
         1, "DrvFillPath", "[{flags=0xf: 0,0 160,0 160,160}{flags=0xf: 320,320 480,320 480,480}]"},
        {"PolyBezier begins a figure of its own",
         [](HDC h) {
             MoveToEx(h, 0, 0, nullptr);
             LineTo(h, 4, 0);
             POINT c[4] = {{4, 0}, {5, 1}, {6, 1}, {7, 0}};
             PolyBezier(h, c, 4);
         },
         0, "DrvStrokePath", "[{flags=0x7: 0,0 64,0}{flags=0x17: 64,0 80,16 96,16 112,0}]"},
        {"rectangle and polygon",
         [](HDC h) {
             Rectangle(h, 1, 1, 5, 4);
             POINT t[3] = {{0, 0}, {2, 0}, {0, 2}};
             Polygon(h, t, 3);
         },
         2, "DrvStrokeAndFillPath", "[{flags=0xf: 16,16 64,16 64,48 16,48}{flags=0xf: 0,0 32,0 0,32}]"},
    };
    HDC hdc = OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_->Clear();
        ASSERT_TRUE(BeginPath(hdc));
        c.draw(hdc);
        ASSERT_TRUE(EndPath(hdc));
        EXPECT_TRUE(Log().Lines().empty()); // nothing is drawn while the path is built
        ASSERT_TRUE(c.op == 0 ? StrokePath(hdc) : c.op == 1 ? FillPath(hdc) : StrokeAndFillPath(hdc));
        auto calls = Log().Calls(c.call);
        ASSERT_EQ(Log().Lines().size(), 1u);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_THAT(calls[0], HasSubstr(std::string("path=") + c.path + ","));
    }
    ClosePage(hdc);
}

TEST_F(PensTest, PathsKeepSubPixelPositionsAndEllipsesStayCurves) {
    HDC hdc = OpenPage();
    // Ten logical units are three pixels: (5,7) is (1.5,2.1) on the page, 24,34 in 28.4.
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, 10, 10, nullptr);
    SetViewportExtEx(hdc, 3, 3, nullptr);
    ASSERT_TRUE(BeginPath(hdc));
    MoveToEx(hdc, 5, 7, nullptr);
    LineTo(hdc, 15, 7);
    Ellipse(hdc, 0, 0, 40, 20); // the box (0,0)-(12,6) on the page, right and bottom excluded
    ASSERT_TRUE(EndPath(hdc));
    ASSERT_TRUE(StrokePath(hdc));
    auto strokes = Log().Calls("DrvStrokePath");
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(Log().Calls("DrvLineTo").empty());
    // The ellipse from its rightmost point (11, 2.5): 12 control and end points, closed.
    EXPECT_THAT(strokes[0], HasSubstr("path=[{flags=0x7: 24,34 72,34}{flags=0x1f: 176,40 "));
    EXPECT_THAT(strokes[0], HasSubstr(" 176,40}]"));
    // A path the application ended without drawing is not kept for the next one.
    log_->Clear();
    EXPECT_FALSE(StrokePath(hdc));
    EXPECT_TRUE(Log().Lines().empty());
    ClosePage(hdc);
}

// On a banding surface the page is drawn once per band (the second band starts at row 1754): paths keep
// their curves and sub-pixel points, masked transfers their mask, both moved to the band.
TEST_F(PensTest, BandsReplayPathsAndMaskedTransfers) {
    SetEnvironmentVariableW(u"WDRX7T_RECORDER_BANDING", u"1");
    HDC hdc = OpenPage();
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, 2, 2, nullptr);
    SetViewportExtEx(hdc, 1, 1, nullptr);
    ASSERT_TRUE(BeginPath(hdc));
    MoveToEx(hdc, 3, 4, nullptr); // (1.5, 2)
    POINT c[3] = {{5, 4}, {7, 6}, {9, 4}};
    PolyBezierTo(hdc, c, 3);
    ASSERT_TRUE(EndPath(hdc));
    ASSERT_TRUE(StrokePath(hdc));
    SetMapMode(hdc, MM_TEXT);
    const BYTE maskBits[4] = {0x80, 0, 0x40, 0};
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    ASSERT_TRUE(MaskBlt(hdc, 5, 6, 2, 2, nullptr, 0, 0, mask, 0, 0, MAKEROP4(BLACKNESS, 0x00AA0029)));
    EXPECT_TRUE(Log().Calls("DrvStrokePath").empty()); // kept for the bands
    ASSERT_GT(EndPage(hdc), 0);
    auto strokes = Log().Calls("DrvStrokePath");
    auto blts = Log().Calls("DrvBitBlt");
    ASSERT_EQ(strokes.size(), 2u);
    ASSERT_EQ(blts.size(), 2u);
    EXPECT_THAT(strokes[0], HasSubstr("path=[{flags=0x17: 24,32 40,32 56,48 72,32}]"));
    // 1754 rows are 28064 in 28.4.
    EXPECT_THAT(strokes[1], HasSubstr("path=[{flags=0x17: 24,-28032 40,-28032 56,-28016 72,-28032}]"));
    EXPECT_THAT(blts[0], HasSubstr("dest=(5,6,7,8)"));
    EXPECT_THAT(blts[1], HasSubstr("dest=(5,-1748,7,-1746)"));
    for (const auto& blt : blts) {
        EXPECT_THAT(blt, HasSubstr("mask={type=0 size=2x2 format=1"));
        EXPECT_THAT(blt, HasSubstr("rop4=0xaa00)"));
    }
    EXPECT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    DeleteObject(mask);
}

// ---- MaskBlt ----------------------------------------------------------------------------------------------

unsigned long long Fnv1a(std::initializer_list<BYTE> bytes) {
    unsigned long long h = 0xCBF29CE484222325ull;
    for (BYTE b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

std::string Hex16(unsigned long long v) {
    char sz[24];
    std::snprintf(sz, sizeof sz, "%016llx", v);
    return sz;
}

TEST_F(PensTest, MaskBltIsOneBitBltWithAMaskSurfaceAndTheRop4) {
    // A 4 × 4 mask: rows 1111, 0000, 1010, 0101 (WORD-aligned rows for CreateBitmap).
    const BYTE maskBits[8] = {0xF0, 0, 0x00, 0, 0xA0, 0, 0x50, 0};
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskBits);
    MemoryDc source(4, 4);
    struct Case {
        const char* name;
        int width;
        DWORD rop;
        const char* rop4;
        const char* maskSurface; // size as the driver sees it
        bool source;
    };
    const Case cases[] = {
        {"copy through the mask", 4, MAKEROP4(SRCCOPY, 0x00AA0029), "0xaacc", "size=4x4", true},
        {"pattern where the mask is clear", 4, MAKEROP4(0x00AA0029, PATCOPY), "0xf0aa", "size=4x4", false},
        // A mask narrower than the area reads as clear beyond its edge.
        {"wider than the mask", 8, MAKEROP4(SRCCOPY, BLACKNESS), "0xcc", "size=8x4", true},
    };
    HDC hdc = OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_->Clear();
        ASSERT_TRUE(
            MaskBlt(hdc, 10, 20, c.width, 4, c.source ? source.hdc : nullptr, 0, 0, mask, 0, 0, c.rop));
        auto blts = Log().Calls("DrvBitBlt");
        ASSERT_EQ(blts.size(), 1u);
        EXPECT_THAT(blts[0], HasSubstr("DrvBitBlt(dest=(10,20," + std::to_string(10 + c.width) + ",24)"));
        EXPECT_THAT(blts[0], HasSubstr("mask={type=0 " + std::string(c.maskSurface) + " format=1"));
        EXPECT_THAT(blts[0], HasSubstr(" bits=" + Hex16(Fnv1a({0xF0, 0x00, 0xA0, 0x50})) + "} at (0,0)"));
        EXPECT_THAT(blts[0], HasSubstr(std::string("rop4=") + c.rop4 + ")"));
        EXPECT_THAT(blts[0], HasSubstr(c.source ? "from=(0,0)" : "src=null, from=null"));
    }
    // A mask that is not monochrome is refused.
    HBITMAP colour = CreateBitmap(4, 4, 1, 24, nullptr);
    log_->Clear();
    SetLastError(0);
    EXPECT_FALSE(MaskBlt(hdc, 0, 0, 4, 4, source.hdc, 0, 0, colour, 0, 0, MAKEROP4(SRCCOPY, BLACKNESS)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Log().Calls("DrvBitBlt").empty());
    DeleteObject(colour);
    DeleteObject(mask);
    ClosePage(hdc);
}

TEST_F(PensTest, PuntedMaskBltDrawsTheMemoryDcsPixels) {
    const BYTE maskBits[8] = {0xF0, 0, 0x30, 0, 0xA0, 0, 0x50, 0};
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskBits);
    MemoryDc source(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(source.hdc, x, y, RGB(40 * x, 30 * y, 100));
    HDC printer = OpenBitmapPage();
    MemoryDc memory(12, 10);
    for (HDC hdc : {memory.hdc, printer}) {
        HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
        HGDIOBJ old = SelectObject(hdc, brush);
        ASSERT_TRUE(MaskBlt(hdc, 2, 3, 6, 4, source.hdc, 1, 1, mask, 0, 0, MAKEROP4(SRCCOPY, PATCOPY)));
        SelectObject(hdc, old);
        DeleteObject(brush);
    }
    auto expected = memory.Pixels(), actual = PrinterPixels(printer, 12, 10);
    EXPECT_EQ(Inked(expected), 24u); // the whole 6 x 4 area: source or brush
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual, 12);
    DeleteObject(mask);
    ClosePage(printer);
}

} // namespace
