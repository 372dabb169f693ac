// DIB sections of every depth, the DIB transfer functions and text-output hooks.
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include <winplat/gdi.hpp>

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Checks how bitmaps of 1 to 32 bits per pixel hold colours, how DIB rows reach a device context,
// and how text output can be made to fail. Each table row pairs a depth with a colour to write and
// the colour expected back; one parameterised test writes it to a single pixel and reads it
// through GetPixel, the raw bits and GetDIBits. The transfer test feeds hand-written 1-bit rows to
// both DIB functions and samples the result. The text test installs a hook that must be removed
// before the test ends, because it refers to a local counter.
struct DepthCase {
    WORD bpp;
    COLORREF in;
    COLORREF out; // what the bitmap holds of `in`
};

class DibDepths : public testkit::MachineTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DibDepths, StoreColoursInTheirFormat) {
    const DepthCase& c = GetParam();
    // Header plus 256 colour entries. The vector starts zeroed, so table entries not set below are
    // black.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, c.bpp, BI_RGB, 0, 0, 0, 0, 0};
    // Indexed depths: a table of black, white and red, the rest black.
    bi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    bi->bmiColors[2] = RGBQUAD{0, 0, 255, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(bmp, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    // Rows are padded to 32 bits: 3 pixels at 16 bits are 48 bits, (48 + 31) / 32 = 2 words, so 8
    // bytes.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, ((3 * c.bpp + 31) / 32) * 4);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(SetPixel(dc, 1, 0, c.in), c.out);
    EXPECT_EQ(GetPixel(dc, 1, 0), c.out);
    // The bottom-up DIB keeps row 0 of the picture at the end of its bits.
    BYTE* lastRow = static_cast<BYTE*>(bits) + ds.dsBm.bmWidthBytes;
    // Pixel (1, 0) was written in the top row, which is the second of the two stored rows, one
    // stride into the bits.
    bool touched = false;
    for (int i = 0; i < ds.dsBm.bmWidthBytes; ++i)
        touched |= lastRow[i] != 0;
    // Black is excused because its stored value is zero, so the row stays zero even after a
    // correct write.
    EXPECT_TRUE(touched || c.out == RGB(0, 0, 0));
    // GetDIBits in 24 bits gives the colour back.
    BITMAPINFO b24{};
    // The negative height asks for top-down rows, so row 0 comes first and pixel (1, 0) is bytes 3
    // to 5 in blue, green, red order. Two 12-byte rows fill the 24-byte buffer.
    b24.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE px[24] = {};
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(dc, old);
    ASSERT_EQ(GetDIBits(dc, bmp, 0, 2, px, &b24, DIB_RGB_COLORS), 2);
    EXPECT_EQ(RGB(px[5], px[4], px[3]), c.out);
    DeleteDC(dc);
    DeleteObject(bmp);
}

// Indexed depths take the nearest table colour. At 16 bits each channel keeps 5 bits and is
// widened again: 0x56 becomes 10, then 10 * 8 + 10 / 4 = 82 = 0x52.
INSTANTIATE_TEST_SUITE_P(Table, DibDepths,
                         ::testing::Values(DepthCase{1, RGB(200, 200, 200), RGB(255, 255, 255)},
                                           DepthCase{1, RGB(90, 20, 20), RGB(0, 0, 0)},
                                           DepthCase{4, RGB(240, 10, 10), RGB(255, 0, 0)},
                                           DepthCase{8, RGB(250, 250, 250), RGB(255, 255, 255)},
                                           DepthCase{16, RGB(0x12, 0x34, 0x56), RGB(0x10, 0x31, 0x52)},
                                           DepthCase{24, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)},
                                           DepthCase{32, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)}));

class DibTransfer : public testkit::MachineTest {};

TEST_F(DibTransfer, StretchDIBitsUsesTheColourTableAndBottomUpRows) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    // A 2 × 2 one-bit DIB, bottom-up: the first row in memory is the bottom row.
    struct {
        BITMAPINFOHEADER h;
        // RGBQUAD is in blue, green, red order, so entry 0 is red and entry 1 blue.
        RGBQUAD colors[2];
    } mono{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 255, 0}, {255, 0, 0, 0}}};
    BYTE rows[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0}; // bottom: 1 0, top: 0 1
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, rows, reinterpret_cast<BITMAPINFO*>(&mono),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    // Doubling turns each source pixel into a 2 × 2 block, so (1, 3) belongs to the bottom-left
    // source pixel and (2, 3) to the bottom-right one.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)); // top-left: bit 0, table entry 0
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(255, 0, 0));
    // SetDIBitsToDevice copies 1:1 without scaling.
    ASSERT_EQ(SetDIBitsToDevice(dc, 6, 6, 2, 2, 0, 0, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&mono),
                                DIB_RGB_COLORS),
              2);
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 7), RGB(0, 0, 255));
    DeleteDC(dc);
    DeleteObject(target);
}

TEST_F(DibTransfer, TextOutFailuresCanBeInjectedAndAreRecorded) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, since a fresh memory DC would yield a monochrome bitmap.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 20);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bmp);
    testkit::GdiRecording rec;
    int calls = 0;
    // Returning true makes the call fail. The counter rises before the comparison, so calls one
    // and two fail and the third gets through.
    winplat::gdi::SetTextOutFailureHook(
        [&](const std::u16string& text) { return ++calls <= 2 && text == u"Mark"; });
    EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, u"Mark", 4, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, u"Mark", 4, nullptr));
    EXPECT_TRUE(ExtTextOutW(dc, 0, 0, ETO_CLIPPED, nullptr, u"Mark", 4, nullptr));
    winplat::gdi::SetTextOutFailureHook(nullptr);
    auto log = rec.Calls();
    // Failed calls are logged too, hence three entries.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "ExtTextOutW(0,0,4,Mark)");
    DeleteDC(dc);
    DeleteObject(bmp);
}

} // namespace
