// The printer picture of the built device library: which units it draws, what it marks, and that the caller's
// DC is left as it was.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>
#include <testkit/machine.hpp>

#include <windows.h>

#include <ddprocapi.h>
#include <drvrecords.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kUnit = RGB(210, 212, 216);
constexpr COLORREF kMark = RGB(0, 120, 215);

// The installable options of the Q8450N, each with a "Dis" and an "Ena" value (Tray 1 only "Ena").
struct Options {
    std::vector<std::vector<OPTLISTITEM>> values;
    std::vector<DEVOPTITEM> items;
    DEVOPTION devOption{};

    explicit Options(bool bAll) {
        const char* keys[] = {"OpMachine",        "OpInTray1",  "OpInTray2",    "OpInTray3",
                              "OpInTray4",        "OpInTray5",  "OpManualFeed", "OpDuplex",
                              "OpStaplerUnit",    "OpPunchKit", "OpSaddleKit",  "OpMultiFoldUnit",
                              "OpCoverSheetUnit", "OpHDD",      "OpMemoryCard1"};
        const size_t n = sizeof(keys) / sizeof(keys[0]);
        values.resize(n);
        items.resize(n + 1);
        for (size_t i = 0; i < n; ++i) {
            std::string key = keys[i];
            values[i].resize(3);
            std::string dis = "Dis" + key, ena = "Ena" + key;
            strncpy(values[i][0].szKey, i == 1 ? ena.c_str() : dis.c_str(), 31);
            if (i != 1)
                strncpy(values[i][1].szKey, ena.c_str(), 31);
            strncpy(items[i].szKey, keys[i], 31);
            items[i].pValues = values[i].data();
            devOption.nOptionIndex[i] = (bAll && i != 1) ? 1 : 0;
        }
        devOption.nOptionCount = static_cast<DWORD>(n);
    }
    PRNVIEWINFO Request(BYTE mode) const {
        PRNVIEWINFO r{};
        r.nMode = mode;
        r.pDevOptItems = items.data();
        r.pDevOption = &devOption;
        return r;
    }
};

class PrinterViewTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_D.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        draw_ = reinterpret_cast<PFN_DrawPrinterView>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DrawPrinterView")));
        ASSERT_NE(draw_, nullptr);
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    void TearDown() override {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Draws the request into the whole 240 x 200 picture (2 pixels a grid unit) on white.
    void Draw(const PRNVIEWINFO& r) {
        RECT all{0, 0, kW, kH};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_TRUE(draw_(dc_, &all, &r));
    }
    COLORREF At(LONG gx, LONG gy) { return GetPixel(dc_, gx * 2 + 1, gy * 2 + 1); }

    static constexpr LONG kW = 240, kH = 200;
    HMODULE module_ = nullptr;
    PFN_DrawPrinterView draw_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(PrinterViewTest, OnlyInstalledUnitsAreDrawn) {
    Options none(false), all(true);
    Draw(none.Request(0));
    EXPECT_EQ(At(35, 63), kWhite); // no Tray 2
    EXPECT_EQ(At(90, 50), kWhite); // no finisher
    EXPECT_EQ(At(22, 30), kWhite); // no duplex unit
    EXPECT_NE(At(35, 52), kWhite); // Tray 1 is always there
    Draw(all.Request(0));
    testkit::SavePng(bitmap_, testkit::BinaryDir() + "/tests/ddproc/printer-view-all.png");
    EXPECT_EQ(At(35, 63), kUnit);
    EXPECT_EQ(At(22, 30), kUnit);
    EXPECT_NE(At(90, 50), kWhite);
    // An index past an option's values counts as not installed.
    Options wild(false);
    wild.devOption.nOptionIndex[2] = 7;
    Draw(wild.Request(0));
    EXPECT_EQ(At(35, 63), kWhite);
}

TEST_F(PrinterViewTest, DocumentPagesMarkTheJobsTrayBinAndFinishing) {
    Options all(true);
    PRNVIEWINFO r = all.Request(1);
    strcpy(r.szInTray, "InTray2");
    r.afOutBin[1] = 1; // bin 271, the finisher's upper tray
    r.fFolding = 1;
    r.fCenterStapleFold = 1;
    Draw(r);
    testkit::SavePng(bitmap_, testkit::BinaryDir() + "/tests/ddproc/printer-view-marked.png");
    EXPECT_EQ(At(35, 63), kMark);  // Tray 2
    EXPECT_EQ(At(35, 52), kUnit);  // Tray 1 not
    EXPECT_EQ(At(112, 25), kMark); // the finisher's upper tray
    EXPECT_EQ(At(76, 50), kMark);  // the folding unit
    EXPECT_EQ(At(90, 70), kMark);  // the saddle stitch unit
    // A printer page marks nothing, whatever the request holds.
    r.nMode = 0;
    Draw(r);
    EXPECT_EQ(At(35, 63), kUnit);
    EXPECT_NE(At(112, 25), kMark);
    EXPECT_NE(At(76, 50), kMark);
}

TEST_F(PrinterViewTest, TheCallersDcIsLeftAsItWas) {
    Options all(true);
    HGDIOBJ pen = GetCurrentObject(dc_, OBJ_PEN), brush = GetCurrentObject(dc_, OBJ_BRUSH),
            font = GetCurrentObject(dc_, OBJ_FONT);
    SetBkMode(dc_, OPAQUE);
    SetTextColor(dc_, RGB(1, 2, 3));
    Draw(all.Request(1));
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), font);
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
    // Nothing to draw into, or nothing to draw with.
    RECT empty{10, 10, 10, 50};
    PRNVIEWINFO r = all.Request(1);
    EXPECT_TRUE(draw_(dc_, &empty, &r));
    EXPECT_FALSE(draw_(dc_, nullptr, &r));
    EXPECT_FALSE(draw_(nullptr, &empty, &r));
    EXPECT_FALSE(draw_(dc_, &empty, nullptr));
    // A zeroed request (no device options) draws the bare printer.
    PRNVIEWINFO zero{};
    Draw(zero);
    EXPECT_NE(At(35, 52), kWhite);
}

// The picture takes its whole rectangle, whatever the view showed before, and nothing outside it; a wide
// rectangle has the picture centred across it.
TEST_F(PrinterViewTest, ThePictureCoversItsWholeRectangleAndNothingElse) {
    constexpr COLORREF kBefore = RGB(255, 0, 255);
    RECT all{0, 0, kW, kH};
    HBRUSH before = CreateSolidBrush(kBefore);
    FillRect(dc_, &all, before);
    DeleteObject(before);
    const RECT view{20, 30, 220, 130}; // 200 x 100: the 120 x 100 picture is 120 wide, centred
    Options none(false);
    PRNVIEWINFO r = none.Request(0);
    ASSERT_TRUE(draw_(dc_, &view, &r));
    int left = 0, inside = 0, outside = 0;
    for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x) {
            POINT p{x, y};
            bool in = PtInRect(&view, p) != FALSE;
            COLORREF c = GetPixel(dc_, x, y);
            if (in)
                inside += c == kBefore;
            else
                outside += c != kBefore;
        }
    EXPECT_EQ(inside, 0) << "pixels of the earlier picture left in the view";
    EXPECT_EQ(outside, 0) << "pixels drawn outside the view";
    // The printer's body (grid 24..72 of 120) starts 40 pixels in: the picture is centred.
    for (LONG x = view.left; x < view.right && !left; ++x)
        if (GetPixel(dc_, x, view.top + 40) != kWhite)
            left = x;
    EXPECT_EQ(left, view.left + 40 + 24);
}

} // namespace

namespace {

// The pattern-list pictures 1021 to 1028: monochrome, square, at most 84 pixels, and the same texture as
// the background of the same number (1011 to 1018) where both cover a pixel.
TEST_F(PrinterViewTest, PatternListPicturesAreSmallMonochromeSquares) {
    for (WORD id = 1021; id <= 1028; ++id) {
        HBITMAP h = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
        ASSERT_NE(h, nullptr) << id;
        BITMAP bm{};
        ASSERT_TRUE(GetObjectW(h, sizeof(bm), &bm));
        EXPECT_EQ(bm.bmBitsPixel, 1) << id;
        EXPECT_EQ(bm.bmWidth, bm.bmHeight) << id;
        EXPECT_LE(bm.bmWidth, 84) << id;
        HBITMAP bg = LoadBitmapW(module_, MAKEINTRESOURCEW(id - 10));
        ASSERT_NE(bg, nullptr);
        HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
        HGDIOBJ oa = SelectObject(a, h), ob = SelectObject(b, bg);
        for (int y = 0; y < 64; y += 3)
            for (int x = 0; x < 64; x += 5)
                EXPECT_EQ(GetPixel(a, x, y), GetPixel(b, x, y)) << id << " " << x << "," << y;
        SelectObject(a, oa);
        SelectObject(b, ob);
        DeleteDC(a);
        DeleteDC(b);
        DeleteObject(h);
        DeleteObject(bg);
    }
}

} // namespace
