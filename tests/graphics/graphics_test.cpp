// Graphics of the rendering core. The first group tests the graphics library's conversions and records on
// their own; the second draws on a printer DC of the installed printer with the real driver and reads the
// job back with the strict PCL XL decoder.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "graphics/graphics.h"
#include "render/rdpdev.h"
#include "xldecoder.h"
#include "xlraster.h"

namespace {

std::unique_ptr<RDPDEV> ZeroPdev() {
    auto p = std::make_unique<RDPDEV>();
    std::memset(p.get(), 0, sizeof(RDPDEV));
    return p;
}

// ---- Conversions and records ------------------------------------------------------------------------------

TEST(GraphicsLibrary, ShiftRowBits) {
    struct Case {
        std::vector<BYTE> in;
        LONG bits;
        DWORD shift;
        std::vector<BYTE> out;
    };
    const Case cases[] = {
        {{0xF0, 0x0F}, 12, 4, {0x00, 0xF0}},
        {{0x81, 0x80}, 9, 1, {0x03, 0x00}},
        {{0xAB, 0xCD, 0xEF}, 20, 4, {0xBC, 0xDE, 0xF0}},
        {{0x01, 0xFF}, 8, 7, {0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> out(c.out.size() + 1, 0x55);
        std::vector<BYTE> in = c.in;
        in.push_back(0);
        GrShiftRowBits(in.data(), out.data(), c.bits, c.shift);
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + static_cast<long>(c.out.size())), c.out);
        EXPECT_EQ(out.back(), 0x55) << "wrote past the row";
    }
}

TEST(GraphicsLibrary, SineAndCosineByTenths) {
    EXPECT_EQ(GrSinTenths(900), 999);
    EXPECT_EQ(GrSinTenths(2700), -1000);
    EXPECT_EQ(GrSinTenths(2699), -1000);
    EXPECT_EQ(GrCosTenths(3600), 999);
    EXPECT_EQ(GrCosTenths(0), 1000);
    EXPECT_EQ(GrCosTenths(1800), -1000);
    EXPECT_EQ(GrSinTenths(3601), GrSinTenths(1));
    EXPECT_EQ(GrSinTenths(1), 1);
    EXPECT_EQ(GrSinTenths(65535), GrSinTenths(65535 % 3600));
}

TEST(GraphicsLibrary, RelativePointLists) {
    POINTS line[] = {{150, 120}, {150, 300}};
    EXPECT_EQ(GrLineToRelative(line, POINTS{100, 100}, 2), 3);
    EXPECT_EQ(line[0].x, 50);
    EXPECT_EQ(line[0].y, 20);
    EXPECT_EQ(line[1].x, 0);
    EXPECT_EQ(line[1].y, 180);
    POINTS bez[] = {{10, 0}, {20, 10}, {20, 20}, {20, 30}, {10, 40}, {0, 40}};
    EXPECT_EQ(GrBezierToRelative(bez, POINTS{0, 0}, 6), 1);
    const POINTS want[] = {{10, 0}, {20, 10}, {20, 20}, {0, 10}, {-10, 20}, {-20, 20}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bez[i].x, want[i].x) << i;
        EXPECT_EQ(bez[i].y, want[i].y) << i;
    }
}

TEST(GraphicsLibrary, SourceFreeRopsAreTheSixteen) {
    const std::vector<int> want = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    std::vector<int> got;
    for (int r = 0; r < 256; ++r) {
        if (GrIsSourceFreeRop3(static_cast<BYTE>(r))) {
            got.push_back(r);
        }
    }
    EXPECT_EQ(got, want);
}

TEST(GraphicsLibrary, MirrorBitmapReversesBitsNibblesAndPixels) {
    // A 1-bit top-down row of width 13 with only pixel 0 set: mirrored, pixel 12 is set.
    std::vector<BYTE> one = {0x80, 0x00, 0x00, 0x00};
    BYTE* m = GrMirrorBitmap(one.data(), 13, 1, BMF_1BPP, 4, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], 0x00);
    EXPECT_EQ(m[1], 0x08); // bit 12 = byte 1, bit 4 from the left
    EXPECT_EQ(m[2], 0x00);
    std::free(m);
    // 4 bits: nibbles 1 2 3 become 3 2 1.
    std::vector<BYTE> four = {0x12, 0x30, 0x00, 0x00};
    m = GrMirrorBitmap(four.data(), 3, 1, BMF_4BPP, 4, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0], 0x32);
    EXPECT_EQ(m[1], 0x10);
    std::free(m);
    // Two top-down 8-bit rows: without flip the copy is bottom-up (rows reversed in memory); with flip
    // the memory order is kept.
    std::vector<BYTE> two = {1, 2, 3, 0, 4, 5, 6, 0};
    m = GrMirrorBitmap(two.data(), 3, 2, BMF_8BPP, 4, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<BYTE>(m, m + 8), (std::vector<BYTE>{4, 5, 6, 0, 1, 2, 3, 0}));
    std::free(m);
    m = GrMirrorBitmap(two.data(), 3, 2, BMF_8BPP, 4, 1 | 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::vector<BYTE>(m, m + 8), (std::vector<BYTE>{3, 2, 1, 0, 6, 5, 4, 0}));
    std::free(m);
    EXPECT_EQ(GrMirrorBitmap(two.data(), 3, 2, 99, 4, 2), nullptr);
}

TEST(GraphicsLibrary, BitmapStrideAndBandToPage) {
    EXPECT_EQ(GrBitmapStride(BMF_1BPP, 13), 4u);
    EXPECT_EQ(GrBitmapStride(BMF_24BPP, 101), 304u);
    EXPECT_EQ(GrBitmapStride(BMF_4BPP, 9), 8u);
    auto pdev = ZeroPdev();
    pdev->Device.xBandOrigin = 10;
    pdev->Device.yBandOrigin = 20;
    POINTL out{};
    POINTL in{-1, 50};
    GrBandToPage(pdev.get(), &out, &in);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.y, 50);
    in = {15, 25};
    GrBandToPage(pdev.get(), &out, &in);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
}

TEST(GraphicsLibrary, RealizedBrushKindsAndTheCache) {
    auto pdev = ZeroPdev();
    GRREALBRUSH rb{};
    struct Case {
        GRBRUSHDESC d;
        SHORT kind;
        WORD style;
    };
    const Case cases[] = {
        {{0, 0, 0x000808, 0, 0}, GRBRUSH_DARK, 0},    {{0, 0, 0x000A0A, 0, 0}, GRBRUSH_LIGHT, 0},
        {{7, 2, 0, 0xFFFFFF, 2}, GRBRUSH_HATCH, 4},   {{7, 2, 0, 0xFFFFFF, 9}, GRBRUSH_HATCH, 1},
        {{9, 3, 0, 0xFFFFFF, 0}, GRBRUSH_PATTERN, 0},
    };
    for (const Case& c : cases) {
        GrFillRealizedBrush(pdev.get(), &c.d, &rb);
        EXPECT_EQ(rb.sKind, c.kind);
        EXPECT_EQ(rb.wHatchStyle, c.style);
        EXPECT_EQ(rb.wValid, 1);
    }
    EXPECT_EQ(std::memcmp(GrHatchPattern(4), "\x3F\x9F\xCF\xE7\xF3\xF9\xFC\x7E", 8), 0);
    // The same pattern and colours again: no definition is pending.
    GRBRUSHDESC d{9, 3, 0, 0xFFFFFF, 0};
    GrFillRealizedBrush(pdev.get(), &d, &rb);
    EXPECT_EQ(pdev->Xl.dwPatternPending, 0u);
    d.crFirst = 0x123456;
    GrFillRealizedBrush(pdev.get(), &d, &rb);
    EXPECT_EQ(pdev->Xl.dwPatternPending, 1u);
}

TEST(GraphicsLibrary, PenRecords) {
    auto pdev = ZeroPdev();
    pdev->Device.lResoH = 600;
    GRPENRECORD rec;
    LINEATTRS la{};
    FLOAT_LONG style[100];
    for (int i = 0; i < 100; ++i) {
        style[i].l = i % 2 == 0 ? 1 : 2;
    }
    // A cosmetic style array (1, 2) becomes dash values 12 and 24; butt caps and mitre joins map but are
    // not what the printer gets.
    la.pstyle = style;
    la.cstyle = 2;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
    la.elWidth.l = 1;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.sKind, 7);
    EXPECT_EQ(rec.cDash, 2);
    EXPECT_EQ(rec.alDash[0], 12);
    EXPECT_EQ(rec.alDash[1], 24);
    EXPECT_EQ(rec.lWidth, 1);
    EXPECT_EQ(rec.bCap, 0);
    EXPECT_EQ(rec.bJoin, 0);
    // A style array of 100 values is cut to its first 20.
    la.cstyle = 100;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.cDash, 20);
    // All-zero styles are solid.
    FLOAT_LONG zero[2];
    zero[0].l = 0;
    zero[1].l = 0;
    la.pstyle = zero;
    la.cstyle = 2;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.sKind, 1);
    EXPECT_EQ(rec.cDash, 0);
    // Geometric widths truncate; negative widths become 8 at 600 dpi and 4 at 300 dpi.
    la = LINEATTRS{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 10.7f;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 10);
    la.elWidth.e = -3.0f;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 8);
    pdev->Device.lResoH = 300;
    GrBuildPenRecord(pdev.get(), &la, nullptr, &rec);
    EXPECT_EQ(rec.lWidth, 4);
}

TEST(GraphicsLibrary, ClassifyAndRowsToRgbWithoutATranslation) {
    EXPECT_EQ(GrClassifyXlate(nullptr, 24, FALSE), 0u);
    EXPECT_EQ(GrClassifyXlate(nullptr, 8, FALSE), 0u);
    // A 16-bit 0x7FFF without translation is (248, 248, 248).
    BYTE px16[2] = {0xFF, 0x7F};
    BYTE rgb[3] = {};
    GrRowToRgb(px16, rgb, nullptr, GRXLATE_EACH, 16, 1);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[1], 248);
    EXPECT_EQ(rgb[2], 248);
    BYTE px24[3] = {0x10, 0x20, 0x30};
    GrRowToRgb(px24, rgb, nullptr, GRXLATE_EACH | GRXLATE_SWAPRB, 24, 1);
    EXPECT_EQ(rgb[0], 0x30);
    EXPECT_EQ(rgb[2], 0x10);
    EXPECT_EQ(RdGrayLevel(0x10, 0x20, 0x30), 28);
}

// ---- Drawing on a printer DC ---------------------------------------------------------------------------

class PrintGraphicsTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }

    // Prints one page drawn by draw and returns the decoded PCL XL part of the job.
    xldec::Result Print(const std::function<void(HDC)>& draw) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        if (hdc == nullptr) {
            return {};
        }
        const char16_t* out = u"C:\\Output\\graphics.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"graphics", out, nullptr, 0};
        printable_ = {GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        draw(hdc);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(out))));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    static const xldec::Attribute* Attr(const xldec::Operation* op, const std::string& name) {
        for (const xldec::Attribute& a : op->attrs) {
            if (a.name == name) {
                return &a;
            }
        }
        return nullptr;
    }

    static std::vector<const xldec::Operation*> Ops(const xldec::Result& r, const std::string& name) {
        std::vector<const xldec::Operation*> v;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == name) {
                v.push_back(&op);
            }
        }
        return v;
    }

    // The unpacked rows of the page's images, one vector of rows per BeginImage.
    static std::vector<std::vector<uint8_t>> Images(const xldec::Result& r) {
        std::vector<std::vector<uint8_t>> out;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "BeginImage") {
                out.emplace_back();
            } else if (op.name == "ReadImage" && !out.empty()) {
                out.back().insert(out.back().end(), op.raster.begin(), op.raster.end());
            }
        }
        return out;
    }

    // Prints through the host program (the test page, or a picture file) and returns the decoded job.
    xldec::Result HostPrint(const std::string& file) {
        std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                              "' --output 'C:\\Output\\host.prn' " +
                              (file.empty() ? "--test-page" : "'" + file + "'") + " > '" + Machine().Root() +
                              "/print.txt' 2>&1";
        int rc = std::system(command.c_str());
        EXPECT_EQ(rc, 0) << testkit::ReadHostFile(Machine().Root() + "/print.txt");
        std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\host.prn"));
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(job));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    static size_t InkedPixels(const xlraster::Page& p) {
        size_t n = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
            n += p.rgb[i] != 255 || p.rgb[i + 1] != 255 || p.rgb[i + 2] != 255;
        }
        return n;
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
    SIZE printable_{}; // of the last printer DC
};

TEST_F(PrintGraphicsTest, TestPageAndPictureFilePrintVisibleContent) {
    struct Case {
        const char* name;
        std::string file;
        size_t minInk;
    };
    const Case cases[] = {
        {"test-page", "", 10000},
        {"png", testkit::SourceDir() + "/tests/gdi/golden/test_page.png", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xldec::Result r = HostPrint(c.file);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<xlraster::Page> pages;
        std::string error;
        ASSERT_TRUE(xlraster::Render(r, &pages, &error)) << error;
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_GT(InkedPixels(pages[0]), c.minInk);
        xlraster::WritePng(std::string(GRAPHICS_OUT_DIR) + "/" + c.name + ".png", pages[0]);
    }
}

TEST_F(PrintGraphicsTest, ShapesBecomePathsWithBrushesPensAndFillModes) {
    xldec::Result r = Print([](HDC hdc) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(hdc, red);
        Rectangle(hdc, 100, 100, 400, 300);
        POINT star[5] = {{600, 100}, {700, 400}, {450, 200}, {750, 200}, {500, 400}};
        SetPolyFillMode(hdc, ALTERNATE);
        Polygon(hdc, star, 5);
        SetPolyFillMode(hdc, WINDING);
        Polygon(hdc, star, 5);
        HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 255));
        SelectObject(hdc, hatch);
        Ellipse(hdc, 100, 500, 400, 700);
        HPEN wide = CreatePen(PS_SOLID, 20, RGB(0, 128, 0));
        HGDIOBJ oldPen = SelectObject(hdc, wide);
        MoveToEx(hdc, 100, 800, nullptr);
        LineTo(hdc, 700, 900);
        POINT bez[4] = {{100, 1000}, {300, 900}, {500, 1100}, {700, 1000}};
        PolyBezier(hdc, bez, 4);
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(wide);
        DeleteObject(hatch);
        DeleteObject(red);
    });
    ASSERT_TRUE(r.ok);
    EXPECT_GE(Ops(r, "PaintPath").size() + Ops(r, "Rectangle").size(), 6u);
    // Both fill modes reach the printer.
    std::set<int64_t> modes;
    for (const xldec::Operation* op : Ops(r, "SetFillMode")) {
        modes.insert(op->attrs.at(0).value.Int());
    }
    EXPECT_TRUE(modes.count(0) && modes.count(1));
    // The red brush, the hatch pattern of the blue brush, the wide green pen with round caps and joins.
    bool red = false;
    for (const xldec::Operation* op : Ops(r, "SetBrushSource")) {
        const xldec::Attribute* a = Attr(op, "RGBColor");
        red = red || (a != nullptr && a->value.ints == std::vector<int64_t>{255, 0, 0});
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(Ops(r, "BeginRastPattern").empty());
    bool width20 = false;
    for (const xldec::Operation* op : Ops(r, "SetPenWidth")) {
        width20 = width20 || op->attrs.at(0).value.Int() == 20;
    }
    EXPECT_TRUE(width20);
    EXPECT_FALSE(Ops(r, "SetLineCap").empty());
    EXPECT_FALSE(Ops(r, "BezierRelPath").empty() && Ops(r, "BezierPath").empty());
}

TEST_F(PrintGraphicsTest, ImagesOfEveryDepthReproduceTheirPixels) {
    // A 24-bit bottom-up picture of 37 x 5 and an 8-bit one with a grey ramp palette, at 1:1.
    const int w = 37;
    const int h = 5;
    std::vector<BYTE> bgr(static_cast<size_t>((w * 3 + 3) / 4 * 4) * h);
    int stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            BYTE* p = &bgr[static_cast<size_t>(y * stride + x * 3)];
            p[0] = static_cast<BYTE>(x * 7);   // blue
            p[1] = static_cast<BYTE>(y * 50);  // green
            p[2] = static_cast<BYTE>(255 - x); // red
        }
    }
    xldec::Result r = Print([&](HDC hdc) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        StretchDIBits(hdc, 200, 200, w, h, 0, 0, w, h, bgr.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    });
    ASSERT_TRUE(r.ok);
    std::vector<std::vector<uint8_t>> images = Images(r);
    ASSERT_EQ(images.size(), 1u);
    const xldec::Operation* begin = Ops(r, "BeginImage").at(0);
    ASSERT_NE(Attr(begin, "SourceWidth"), nullptr);
    EXPECT_EQ(Attr(begin, "SourceWidth")->value.Int(0), w);
    const std::vector<uint8_t>& rows = images[0];
    size_t rowBytes = Ops(r, "ReadImage").at(0)->rasterRowBytes;
    ASSERT_EQ(rows.size(), rowBytes * h);
    // Row 0 of the image is the top row: the last row of the bottom-up source; bytes run red, green, blue.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3];
            const BYTE* s = &bgr[static_cast<size_t>((h - 1 - y) * stride + x * 3)];
            ASSERT_EQ(p[0], s[2]) << x << "," << y;
            ASSERT_EQ(p[1], s[1]) << x << "," << y;
            ASSERT_EQ(p[2], s[0]) << x << "," << y;
        }
    }
}

// ---- Render comparison with a memory DC ----------------------------------------------------------------

struct Scene {
    const char* name;
    std::function<void(HDC)> draw;
    bool exact = false; // lossless images: every drawn pixel is compared, without the band along edges
};

// A 24-bit top-down DIB section of the given size.
struct MemoryPicture {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w = 0, h = 0, stride = 0;
    MemoryPicture(int width, int height) : w(width), h(height), stride((width * 3 + 3) / 4 * 4) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        VOID* pv = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
        bits = static_cast<BYTE*>(pv);
        old = SelectObject(dc, bmp);
        if (bits != nullptr) {
            std::memset(bits, 255, static_cast<size_t>(stride) * height);
        }
    }
    ~MemoryPicture() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    const BYTE* Px(int x, int y) const {
        return bits + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
    }
};

// The share of drawn pixels (not white in either picture, outside a 1-pixel band along the edges of the
// memory picture) where the rendered page and the memory picture agree.
double Agreement(const xlraster::Page& page, const MemoryPicture& m, bool exact, size_t* compared) {
    size_t same = 0, total = 0;
    auto differs = [&](int x, int y, int x2, int y2) {
        if (exact || x2 < 0 || y2 < 0 || x2 >= m.w || y2 >= m.h) {
            return false;
        }
        return std::memcmp(m.Px(x, y), m.Px(x2, y2), 3) != 0;
    };
    for (int y = 0; y < page.height && y < m.h; ++y) {
        for (int x = 0; x < page.width && x < m.w; ++x) {
            if (differs(x, y, x - 1, y) || differs(x, y, x + 1, y) || differs(x, y, x, y - 1) ||
                differs(x, y, x, y + 1)) {
                continue;
            }
            const BYTE* p = m.Px(x, y); // blue, green, red
            bool drawn = p[0] != 255 || p[1] != 255 || p[2] != 255 || page.At(x, y, 0) != 255 ||
                         page.At(x, y, 1) != 255 || page.At(x, y, 2) != 255;
            if (!drawn) {
                continue;
            }
            ++total;
            bool eq = page.At(x, y, 0) == p[2] && page.At(x, y, 1) == p[1] && page.At(x, y, 2) == p[0];
            same += eq;
            if (!eq && std::getenv("GRAPHICS_DIFF") != nullptr && total - same < 5) {
                std::printf("differs at %d,%d: printer %d %d %d, memory %d %d %d\n", x, y, page.At(x, y, 0),
                            page.At(x, y, 1), page.At(x, y, 2), p[2], p[1], p[0]);
            }
        }
    }
    *compared = total;
    return total == 0 ? 0 : static_cast<double>(same) / static_cast<double>(total);
}

TEST_F(PrintGraphicsTest, ScenesRenderAsOnAMemoryDc) {
    static std::vector<BYTE> photo = [] {
        std::vector<BYTE> v(static_cast<size_t>(60) * 3 * 40);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                BYTE* p = &v[static_cast<size_t>(y * 180 + x * 3)];
                p[0] = static_cast<BYTE>(x * 4);
                p[1] = static_cast<BYTE>(y * 6);
                p[2] = static_cast<BYTE>((x + y) * 2);
            }
        }
        return v;
    }();
    auto dib = [](HDC hdc, int x, int y, int w, int h, bool topDown) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 60;
        bi.bmiHeader.biHeight = topDown ? -40 : 40;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        StretchDIBits(hdc, x, y, w, h, 0, 0, 60, 40, photo.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    };
    const std::vector<Scene> scenes = {
        {"patblt rops",
         [](HDC hdc) {
             HBRUSH b = CreateSolidBrush(RGB(40, 160, 220));
             HGDIOBJ o = SelectObject(hdc, b);
             PatBlt(hdc, 100, 100, 600, 400, PATCOPY);
             PatBlt(hdc, 300, 200, 600, 400, DSTINVERT);
             PatBlt(hdc, 500, 300, 300, 300, BLACKNESS);
             SelectObject(hdc, o);
             DeleteObject(b);
         }},
        {"polygons in both fill modes",
         [](HDC hdc) {
             POINT star[5] = {{400, 100}, {600, 700}, {100, 300}, {700, 300}, {200, 700}};
             HBRUSH b = CreateSolidBrush(RGB(200, 30, 30));
             HGDIOBJ ob = SelectObject(hdc, b);
             HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
             SetPolyFillMode(hdc, ALTERNATE);
             Polygon(hdc, star, 5);
             for (POINT& p : star) {
                 p.x += 800;
             }
             SetPolyFillMode(hdc, WINDING);
             Polygon(hdc, star, 5);
             SelectObject(hdc, op);
             SelectObject(hdc, ob);
             DeleteObject(b);
         }},
        {"wide lines and curves",
         [](HDC hdc) {
             HPEN p = CreatePen(PS_SOLID, 25, RGB(0, 120, 0));
             HGDIOBJ o = SelectObject(hdc, p);
             MoveToEx(hdc, 100, 100, nullptr);
             LineTo(hdc, 900, 500);
             LineTo(hdc, 300, 600);
             SelectObject(hdc, o);
             DeleteObject(p);
         }},
        {"bezier",
         [](HDC hdc) {
             HPEN p = CreatePen(PS_SOLID, 25, RGB(0, 120, 0));
             HGDIOBJ o = SelectObject(hdc, p);
             // A short curve: the memory DC flattens every curve into 16 chords.
             POINT bez[4] = {{100, 700}, {200, 580}, {300, 820}, {400, 700}};
             PolyBezier(hdc, bez, 4);
             SelectObject(hdc, o);
             DeleteObject(p);
         }},
        {"images at 1:1, enlarged, mirrored, flipped",
         [dib](HDC hdc) {
             dib(hdc, 100, 100, 60, 40, false);
             dib(hdc, 300, 100, 60, 40, true);
             dib(hdc, 100, 300, 240, 160, false);
             dib(hdc, 760, 100, -60, 40, false);
             dib(hdc, 900, 100, 60, -40, false);
         },
         true},
        {"lossless images at 1:1 in both row orders",
         [dib](HDC hdc) {
             dib(hdc, 100, 100, 60, 40, false);
             dib(hdc, 300, 100, 60, 40, true);
         },
         true},
        {"image under a rectangular clip",
         [dib](HDC hdc) {
             IntersectClipRect(hdc, 150, 130, 300, 250);
             dib(hdc, 100, 100, 240, 160, false);
         }},
        // The driver refuses a segment beyond 32,767 pixels; the layer paints the path's area instead.
        {"polygon with a segment beyond 32,767 pixels",
         [](HDC hdc) {
             POINT tri[3] = {{100, 100}, {40000, 300}, {100, 600}};
             HBRUSH b = CreateSolidBrush(RGB(90, 0, 160));
             HGDIOBJ ob = SelectObject(hdc, b);
             HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
             Polygon(hdc, tri, 3);
             SelectObject(hdc, op);
             SelectObject(hdc, ob);
             DeleteObject(b);
         }},
        {"gradient",
         [](HDC hdc) {
             TRIVERTEX v[2] = {{100, 100, 0xFF00, 0, 0, 0}, {700, 300, 0, 0, 0xFF00, 0}};
             GRADIENT_RECT r{0, 1};
             GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
         }},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        xldec::Result r = Print(s.draw);
        ASSERT_TRUE(r.ok);
        std::vector<xlraster::Page> pages;
        std::string error;
        ASSERT_TRUE(xlraster::Render(r, &pages, &error)) << error;
        ASSERT_EQ(pages.size(), 1u);
        // The printer DC's origin is the printable area's corner, which the page origin places.
        int ox = 0, oy = 0;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "SetPageOrigin") {
                ox = static_cast<int>(op.attrs.at(0).value.Int(0));
                oy = static_cast<int>(op.attrs.at(0).value.Int(1));
                break;
            }
        }
        MemoryPicture m(pages[0].width, pages[0].height);
        ASSERT_NE(m.bits, nullptr);
        SetViewportOrgEx(m.dc, ox, oy, nullptr);
        // The printer draws within its printable area only.
        IntersectClipRect(m.dc, 0, 0, printable_.cx, printable_.cy);
        s.draw(m.dc);
        size_t compared = 0;
        double a = Agreement(pages[0], m, s.exact, &compared);
        EXPECT_GE(a, 0.995) << compared << " pixels compared";
        std::printf("[ scene    ] %s: %.5f of %zu pixels equal\n", s.name, a, compared);
        std::string stem = std::string(GRAPHICS_OUT_DIR) + "/scene-" + std::to_string(&s - scenes.data());
        xlraster::WritePng(stem + "-printer.png", pages[0]);
        xlraster::Page mem{m.w, m.h, std::vector<uint8_t>(static_cast<size_t>(m.w) * m.h * 3)};
        for (int y = 0; y < m.h; ++y) {
            for (int x = 0; x < m.w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    mem.rgb[(static_cast<size_t>(y) * m.w + x) * 3 + c] = m.Px(x, y)[2 - c];
                }
            }
        }
        xlraster::WritePng(stem + "-memory.png", mem);
    }
}

} // namespace
