// Image lists: images cut from strips, masks from a mask bitmap, a key colour or an icon, and how each
// drawing style treats the masked and unmasked pixels.
#include <commctrl.h>

#include <testkit/fixture.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Checks image lists by drawing them onto a green canvas and reading single pixels back.
// MakeBitmap paints the source strips and masks from a function of the pixel, and the fixture
// fills list_ with a red and a blue image whose left halves are transparent. A test then draws
// into a Canvas and compares At with a source colour, with green where nothing may be drawn, or
// with a blend worked out by Mix. Images that a test adds follow the fixture's two, so their
// indexes start at 2.
constexpr COLORREF kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 200), kGreen = RGB(0, 160, 0);

// A 32-bit bitmap from a function of the pixel.
template <class F> HBITMAP MakeBitmap(int w, int h, F colour, int bpp = 32) {
    // Without initial bits the contents are undefined, so the loop below has to write each pixel.
    // With bpp 1 the result is a mask: white sets a bit and black clears it. The caller owns the
    // bitmap.
    HBITMAP bm = CreateBitmap(w, h, 1, bpp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, colour(x, y));
    // A bitmap can be selected into only one DC at a time, so it leaves this one before it is
    // handed out.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

// A canvas filled green to draw on.
struct Canvas {
    Canvas() {
        bm = CreateBitmap(40, 20, 1, 32, nullptr);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bm);
        RECT r{0, 0, 40, 20};
        HBRUSH b = CreateSolidBrush(kGreen);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The order matters: a bitmap can't be deleted while a DC still holds it.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HBITMAP bm;
    HDC dc;
    HGDIOBJ old;
};

// Blends each channel with weight percentB for b, dividing in whole numbers. Channels 200 and 0 at
// 25 percent give (200 * 75 + 0 * 25) / 100 = 150.
COLORREF Mix(COLORREF a, COLORREF b, int percentB) {
    auto ch = [&](int va, int vb) { return (va * (100 - percentB) + vb * percentB) / 100; };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

class ImageListTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        list_ = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 4, 4);
        ASSERT_NE(list_, nullptr);
        // Two images in one strip: red, then blue; the mask makes the left half of each transparent.
        HBITMAP strip = MakeBitmap(32, 16, [](int x, int) { return x < 16 ? kRed : kBlue; });
        // A set (white) mask bit means transparent. The x % 16 repeats the pattern for both
        // images: columns 0-7 transparent, 8-15 opaque.
        HBITMAP mask = MakeBitmap(
            32, 16, [](int x, int) { return x % 16 < 8 ? RGB(255, 255, 255) : 0; }, 1);
        // The 32 pixel strip is cut into two images of 16, and the result is the index of the
        // first one.
        ASSERT_EQ(ImageList_Add(list_, strip, mask), 0);
        DeleteObject(strip);
        DeleteObject(mask);
    }
    void TearDown() override {
        ImageList_Destroy(list_);
        MachineTest::TearDown();
    }
    HIMAGELIST list_ = nullptr;
};

TEST_F(ImageListTest, StylesTable) {
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    struct Case {
        const char* name;
        COLORREF listBk;
        UINT style;
        COLORREF masked, shown; // at a transparent and at an opaque pixel of image 0
    } cases[] = {
        {"transparent", CLR_NONE, ILD_TRANSPARENT, kGreen, kRed},
        {"normal without background", CLR_NONE, ILD_NORMAL, kGreen, kRed},
        {"normal with background", RGB(255, 255, 255), ILD_NORMAL, RGB(255, 255, 255), kRed},
        {"transparent despite background", RGB(255, 255, 255), ILD_TRANSPARENT, kGreen, kRed},
        {"selected", CLR_NONE, ILD_TRANSPARENT | ILD_SELECTED, kGreen, Mix(kRed, hl, 50)},
        {"focus", CLR_NONE, ILD_TRANSPARENT | ILD_FOCUS, kGreen, Mix(kRed, hl, 25)},
        {"mask", CLR_NONE, ILD_MASK, RGB(255, 255, 255), RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share list_, so each sets its background anew, CLR_NONE included, and draws on
        // a fresh canvas.
        ImageList_SetBkColor(list_, c.listBk);
        Canvas canvas;
        ASSERT_TRUE(ImageList_Draw(list_, 0, canvas.dc, 2, 2, c.style));
        // The image is drawn at (2, 2), so its column 3 lies in the transparent half and its
        // column 12 in the opaque half.
        EXPECT_EQ(canvas.At(2 + 3, 2 + 3), c.masked);
        EXPECT_EQ(canvas.At(2 + 12, 2 + 3), c.shown);
        EXPECT_EQ(canvas.At(2 + 16, 2 + 3), kGreen); // nothing past the image
    }
}

TEST_F(ImageListTest, MasksFromKeyColourIconAndOverlay) {
    ASSERT_EQ(ImageList_GetImageCount(list_), 2);
    // A key colour: blue pixels become transparent.
    HBITMAP keyed = MakeBitmap(16, 16, [](int x, int) { return x < 4 ? kBlue : kRed; });
    ASSERT_EQ(ImageList_AddMasked(list_, keyed, kBlue), 2);
    DeleteObject(keyed);
    // An icon: its mask (set = transparent) and colour; the icon of another size is scaled.
    HBITMAP iconColour = MakeBitmap(32, 32, [](int, int) { return kBlue; });
    HBITMAP iconMask = MakeBitmap(
        32, 32, [](int, int y) { return y < 16 ? RGB(255, 255, 255) : 0; }, 1);
    ICONINFO ii{TRUE, 0, 0, iconMask, iconColour};
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(iconColour);
    DeleteObject(iconMask);
    ASSERT_NE(icon, nullptr);
    // Adding an icon is a replace at index -1, which appends. The 32x32 icon shrinks to 16x16, so
    // its masked rows 0-15 become rows 0-7.
    ASSERT_EQ(ImageList_AddIcon(list_, icon), 3);
    EXPECT_EQ(ImageList_ReplaceIcon(list_, 0, icon), 0);
    // The list holds images 0 to 3 here, so 9 is out of range and must not append.
    EXPECT_EQ(ImageList_ReplaceIcon(list_, 9, icon), -1);
    DestroyIcon(icon);

    Canvas canvas;
    ImageList_Draw(list_, 2, canvas.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(1, 1), kGreen);
    EXPECT_EQ(canvas.At(6, 1), kRed);
    ImageList_Draw(list_, 3, canvas.dc, 20, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(25, 4), kGreen); // the upper half of the icon is masked
    EXPECT_EQ(canvas.At(25, 12), kBlue);

    // Image 1 (blue, right half opaque) as overlay 1 over image 2 (red).
    ASSERT_TRUE(ImageList_SetOverlayImage(list_, 1, 1));
    // An overlay number has four bits in the drawing style, so 15 is the highest.
    EXPECT_FALSE(ImageList_SetOverlayImage(list_, 1, 16));
    Canvas over;
    ImageList_Draw(list_, 2, over.dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    // Column 6 is transparent in the overlay, so the red of image 2 shows through; column 12 is
    // opaque in both and the overlay wins.
    EXPECT_EQ(over.At(6, 1), kRed);
    EXPECT_EQ(over.At(12, 1), kBlue);
}

TEST_F(ImageListTest, BadHandlesAndIndexes) {
    Canvas canvas;
    // Two images have indexes 0 and 1, so 2 is the first bad one.
    EXPECT_FALSE(ImageList_Draw(list_, 2, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list_, -1, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(list_, 5));
    EXPECT_EQ(ImageList_Add(list_, nullptr, nullptr), -1);
    HBITMAP narrow = MakeBitmap(8, 16, [](int, int) { return kRed; });
    EXPECT_EQ(ImageList_Add(list_, narrow, nullptr), -1); // narrower than one image
    DeleteObject(narrow);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    EXPECT_TRUE(ImageList_Remove(list_, 0));
    EXPECT_EQ(ImageList_GetImageCount(list_), 1);
    EXPECT_TRUE(ImageList_RemoveAll(list_));
    EXPECT_EQ(ImageList_GetImageCount(list_), 0);

    // A destroyed handle must be refused by later calls, including a second destroy.
    HIMAGELIST gone = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ASSERT_TRUE(ImageList_Destroy(gone));
    EXPECT_FALSE(ImageList_Destroy(gone));
    int cx = 0, cy = 0;
    EXPECT_FALSE(ImageList_GetIconSize(gone, &cx, &cy));
    EXPECT_EQ(ImageList_GetImageCount(gone), 0);
}

TEST(ImageListPlain, WithoutAMaskTheWholeImageIsDrawn) {
    // Declared first so that it is destroyed last: the canvas still needs the machine to free its
    // DC and bitmap.
    testkit::ScopedMachine machine;
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP img = MakeBitmap(16, 16, [](int, int) { return kRed; });
    // This mask would make the whole image transparent if the list kept it, so a red pixel proves
    // that it was dropped.
    HBITMAP mask = MakeBitmap(
        16, 16, [](int, int) { return RGB(255, 255, 255); }, 1);
    ASSERT_EQ(ImageList_Add(list, img, mask), 0); // the mask is ignored
    Canvas canvas;
    ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(3, 3), kRed);
    DeleteObject(img);
    DeleteObject(mask);
    ImageList_Destroy(list);
}

} // namespace
