// The quality preview: the picture chosen from the colour matching and mode, drawn through its mask at the
// centre of the view, the two-colour badge and the palette of a DIB's colour table.
#include "view_fixture.hpp"

#include "dib_reader.hpp"

#include <testkit/gdi.hpp>

namespace {

using sheettest::CoreSheet;
using viewtest::Dib;
using viewtest::LoadDibResource;
using viewtest::MaskedOnWhite;
using viewtest::ViewTest;

TEST(QualityPictureTable, ColourAndGreyPicturesByColourMatching) {
    struct Row {
        BYTE match;
        WORD colour, colourMask, grey, greyMask;
    } rows[] = {
        {0, 369, 370, 371, 372},     {1, 369, 370, 371, 372},  {2, 387, 388, 389, 390},
        {3, 391, 392, 393, 394},     {4, 381, 382, 383, 384},  {5, 399, 400, 401, 402},
        {6, 373, 374, 375, 376},     {7, 385, 386, 371, 372},  {8, 377, 378, 379, 380},
        {9, 1082, 1083, 1084, 1085}, {10, 369, 370, 371, 372}, {255, 369, 370, 371, 372},
    };
    OEMDEV d{};
    for (const Row& r : rows) {
        d.nColorMatch = r.match;
        WORD image = 0, mask = 0;
        View_GetQualityPictureIds(&d, TRUE, &image, &mask);
        EXPECT_EQ(image, r.colour) << int(r.match);
        EXPECT_EQ(mask, r.colourMask) << int(r.match);
        View_GetQualityPictureIds(&d, FALSE, &image, &mask);
        EXPECT_EQ(image, r.grey) << int(r.match);
        EXPECT_EQ(mask, r.greyMask) << int(r.match);
    }
    // Badges by colour pair, only in the two-colour mode.
    const WORD badges[] = {9956, 9964, 9960, 9962, 9966, 9958, 11150, 0};
    d.nColorMode = 2;
    for (BYTE pair = 0; pair < 8; pair++) {
        d.nSelectTwoColors = pair;
        WORD image = 1, mask = 1;
        View_GetQualityBadgeIds(&d, &image, &mask);
        EXPECT_EQ(image, badges[pair]) << int(pair);
        EXPECT_EQ(mask, badges[pair] ? badges[pair] + 1 : 0) << int(pair);
    }
    d.nColorMode = 3;
    d.nSelectTwoColors = 0;
    WORD image = 1, mask = 1;
    View_GetQualityBadgeIds(&d, &image, &mask);
    EXPECT_EQ(image, 0);
}

class QualityPreviewTest : public ViewTest {
protected:
    static constexpr int kW = 212, kH = 179;
    testkit::Picture Paint(BOOL backup = FALSE) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT item{0, 0, kW, kH};
        View_DrawQualityPreview(dc, &item, core_.Ctx(), backup);
        testkit::Picture p = testkit::Snapshot(dc);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return p;
    }
    // Pixels of the masked picture that differ from the drawn view inside the picture's area.
    int Mismatches(const testkit::Picture& p, int imageId) {
        Dib image = LoadDibResource(images_, imageId), mask = LoadDibResource(images_, imageId + 1);
        EXPECT_NE(image.h, nullptr) << imageId;
        if (image.h == nullptr || mask.h == nullptr)
            return -1;
        const int x0 = kW / 2 - image.Width() / 2, y0 = kH / 2 - image.Height() / 2;
        int bad = 0;
        // Inside the frame's 2-pixel band the frame lies over the picture.
        for (int y = 0; y < image.Height(); y++)
            for (int x = 0; x < image.Width(); x++) {
                if (x0 + x < 3 || y0 + y < 3 || x0 + x >= kW - 3 || y0 + y >= kH - 3)
                    continue;
                if (p.At(x0 + x, y0 + y) != MaskedOnWhite(mask.At(x, y), image.At(x, y)))
                    bad++;
            }
        return bad;
    }
};

TEST_F(QualityPreviewTest, ThePictureOfTheSettingsLiesCentredThroughItsMask) {
    struct Case {
        BYTE mode, match;
        int image;
    } cases[] = {{1, 7, 371}, {0, 0, 369}, {0, 1, 369}, {5, 2, 389}, {4, 9, 1082}};
    for (const Case& c : cases) {
        core_.Oem()->nColorMode = c.mode;
        core_.Oem()->nColorMatch = c.match;
        testkit::Picture p = Paint();
        EXPECT_EQ(Mismatches(p, c.image), 0) << int(c.mode) << "/" << int(c.match);
        // Outside the picture and the frame the view is white; the frame's shadow edge is on top.
        EXPECT_EQ(p.At(20, kH / 2), RGB(255, 255, 255));
        EXPECT_EQ(p.At(kW / 2, 0), GetSysColor(COLOR_BTNSHADOW));
    }
}

TEST_F(QualityPreviewTest, ASubDialogShowsTheBackupSettings) {
    core_.Oem()->nColorMode = 1;
    core_.Oem()->nColorMatch = 2;
    POEMDEV backup = UiGetSheetBackupDevmode(core_.Ctx());
    ASSERT_NE(backup, nullptr);
    backup->nColorMode = 0;
    backup->nColorMatch = 8;
    EXPECT_EQ(Mismatches(Paint(TRUE), 377), 0);
    EXPECT_EQ(Mismatches(Paint(FALSE), 389), 0);
}

// The page's own path: the Quality page paints its view with the flags of its sheet's sub-dialog mark.
TEST_F(QualityPreviewTest, WhileASubDialogIsOpenThePreviewKeepsTheSnapshotOfItsOpening) {
    auto paintPage = [&] {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT item{0, 0, kW, kH};
        View_PaintPreview(105, nullptr, dc, &item, core_.Ctx(), UiGetPreviewPaintFlags(core_.Ctx()));
        testkit::Picture p = testkit::Snapshot(dc);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return p;
    };
    core_.Oem()->nColorMode = 0;
    core_.Oem()->nColorMatch = 8;
    EXPECT_EQ(Mismatches(paintPage(), 377), 0);
    // The page opens a sub-dialog, which changes the working settings while it is open.
    UiSetSubDlgOpen(core_.Ctx(), 1);
    core_.Oem()->nColorMode = 1;
    core_.Oem()->nColorMatch = 2;
    EXPECT_EQ(Mismatches(paintPage(), 377), 0);
    // After OK and the reset the preview shows the new settings.
    UiSetSubDlgOpen(core_.Ctx(), 0);
    EXPECT_EQ(Mismatches(paintPage(), 389), 0);
    // The next sub-dialog snapshots the settings as they are then.
    UiSetSubDlgOpen(core_.Ctx(), 1);
    core_.Oem()->nColorMode = 0;
    core_.Oem()->nColorMatch = 8;
    EXPECT_EQ(Mismatches(paintPage(), 389), 0);
    UiSetSubDlgOpen(core_.Ctx(), 0);
}

// The badge's top row: the first row where the two-colour view differs from the colour view.
int BadgeTop(const testkit::Picture& withBadge, const testkit::Picture& without, int* left) {
    for (int y = 0; y < withBadge.height; y++)
        for (int x = 0; x < withBadge.width; x++)
            if (withBadge.At(x, y) != without.At(x, y)) {
                *left = x;
                return y;
            }
    return -1;
}

TEST_F(QualityPreviewTest, TheBadgeSitsFourteenPixelsLowerForMatchingThreeAndSix) {
    std::map<int, int> tops;
    for (BYTE match : {2, 3, 6, 8}) {
        core_.Oem()->nColorMatch = match;
        core_.Oem()->nSelectTwoColors = 0;
        core_.Oem()->nColorMode = 2;
        testkit::Picture with = Paint();
        core_.Oem()->nColorMode = 0;
        testkit::Picture without = Paint();
        int left = -1;
        tops[match] = BadgeTop(with, without, &left);
        EXPECT_GE(left, 15) << int(match);
        EXPECT_LT(left, 15 + 21) << int(match);
    }
    // y = top + height / 2 - picture height / 2 + 3 (17 for 3 and 6); the badge's first drawn row may lie
    // below its top edge, the same for every matching.
    EXPECT_EQ(tops[2], tops[8]);
    EXPECT_EQ(tops[3] - tops[2], 14);
    EXPECT_EQ(tops[6] - tops[2], 14);
    EXPECT_GE(tops[2], kH / 2 - 135 / 2 + 3);
}

TEST(QualityPalette, EntriesComeFromTheUsedColours) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } dib{};
    dib.h.biSize = sizeof(BITMAPINFOHEADER);
    dib.h.biWidth = 4;
    dib.h.biHeight = 4;
    dib.h.biPlanes = 1;
    dib.h.biBitCount = 8;
    dib.h.biClrUsed = 8;
    for (int i = 0; i < 8; i++)
        dib.colours[i] = RGBQUAD{BYTE(i * 30), BYTE(i * 20), BYTE(i * 10), 0}; // blue, green, red
    HPALETTE pal = View_CreateDibPalette(&dib.h);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[256] = {};
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 8u);
    EXPECT_EQ(e[3].peRed, 30);
    EXPECT_EQ(e[3].peGreen, 60);
    EXPECT_EQ(e[3].peBlue, 90);
    EXPECT_EQ(e[3].peFlags, 0);
    DeleteObject(pal);
    // Without a used-colour count the depth decides: 16 for 4 bits, none for 24.
    dib.h.biClrUsed = 0;
    dib.h.biBitCount = 4;
    pal = View_CreateDibPalette(&dib.h);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 256, e), 16u);
    DeleteObject(pal);
}

} // namespace
