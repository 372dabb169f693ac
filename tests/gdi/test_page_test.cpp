// The test page: shapes, fills, blits, icons and English and Japanese text drawn into a 24-bit DIB
// section, saved as a PNG picture and compared with the checked-in golden picture.
//
// To renew the golden picture after a deliberate change, run the test with WDRX7T_UPDATE_GOLDEN=1
// and look at golden/test_page.png before committing it.
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Draws one page that exercises much of GDI and compares it, pixel by pixel and with some slack,
// with a stored picture. The test selects a DIB section into a memory DC, lets DrawPage fill it
// through the font and text helpers, and saves the result before comparing, so a failing run
// leaves its picture behind. Both pictures are then loaded back with the same reader. A last count
// of non-white pixels guards against a blank page that matches a blank golden picture.
constexpr int kWidth = 480;
constexpr int kHeight = 320;

// A negative height asks for the em size rather than the cell height: 12 points give -MulDiv(12,
// 96, 72) = -16 pixels. The name is copied without its terminator, which the zeroed structure
// supplies, so it must stay shorter than LF_FACESIZE. Escapement counts tenths of a degree, 300
// being 30 degrees. The caller owns the font.
HFONT Font(const char16_t* face, int points, int weight = FW_NORMAL, int escapement = 0) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(points, 96, 72);
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    return CreateFontIndirectW(&lf);
}

// Takes over the font: it is deselected and deleted before returning, so a caller passes a fresh
// Font() each time and must not use it again.
void Text(HDC dc, HFONT font, int x, int y, const char16_t* s, COLORREF color) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, color);
    TextOutW(dc, x, y, s, static_cast<int>(std::char_traits<char16_t>::length(s)));
    SelectObject(dc, old);
    DeleteObject(font);
}

void DrawPage(HDC dc) {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);

    Text(dc, Font(u"Arial", 14, FW_BOLD), 12, 8, u"ORVANTE Q8450N  test page", RGB(0, 0, 0));
    Text(dc, Font(u"Times New Roman", 11), 12, 34, u"Times: The quick brown fox jumps over the lazy dog.",
         RGB(0, 0, 128));
    Text(dc, Font(u"Courier New", 10), 12, 54, u"Courier: 0123456789 {}[]<>", RGB(0, 96, 0));
    Text(dc, Font(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 12), 12, 74,
         u"\x65E5\x672C\x8A9E\x306E\x5370\x5237\x30C6\x30B9\x30C8\xFF1A\x6F22\x5B57\x3068\x304B\x306A",
         RGB(128, 0, 0));
    Text(dc, Font(u"MS Shell Dlg", 9), 12, 98, u"MS Shell Dlg 9 pt: \x8A2D\x5B9A (Settings)", RGB(0, 0, 0));

    // Shapes with a 1-pixel and a wide pen, solid and hatched brushes.
    HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 200));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 220, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
    // The DC's own pen and brush are kept here and put back before the deletes below, as an object
    // must not be deleted while it is selected.
    HGDIOBJ oldPen = SelectObject(dc, thin), oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 12, 124, 92, 184);
    SelectObject(dc, hatch);
    // In opaque mode the gaps between the hatch lines are painted with the background colour.
    // Transparent mode returns right after, since the later text must not paint boxes behind its
    // letters.
    SetBkMode(dc, OPAQUE);
    Ellipse(dc, 104, 124, 184, 184);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, wide);
    // The null brush leaves the inside of the rounded rectangle unpainted. It is a stock object
    // and so is missing from the deletes below.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, 200, 126, 280, 182, 20, 20);
    SelectObject(dc, thin);
    HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
    SelectObject(dc, red);
    // Outer tips and inner notches alternate around the star, so the outline does not cross
    // itself.
    POINT star[] = {{330, 122}, {342, 150}, {372, 152}, {348, 170}, {356, 186},
                    {330, 176}, {304, 186}, {312, 170}, {288, 152}, {318, 150}};
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 10);
    SelectObject(dc, wide);
    MoveToEx(dc, 390, 128, nullptr);
    LineTo(dc, 460, 180);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(thin);
    DeleteObject(wide);
    DeleteObject(yellow);
    DeleteObject(hatch);
    DeleteObject(red);

    // A gradient bar, a 3-D button, a check box, system icons.
    TRIVERTEX v[2] = {{12, 200, 0xFF00, 0, 0, 0}, {232, 224, 0, 0, 0xFF00, 0}};
    // The two numbers index the vertex array: corner 0 is the upper left, corner 1 the lower
    // right. Vertex colours have 16 bits a channel, so 0xFF00 is full intensity and the bar runs
    // from red on the left to blue on the right.
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    RECT button{248, 198, 338, 226};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, Font(u"MS Shell Dlg", 9));
    SetTextColor(dc, RGB(0, 0, 0));
    // The ampersand is a prefix that underlines the O and is not drawn itself. Vertical centring
    // takes effect only together with DT_SINGLELINE.
    DrawTextW(dc, u"&OK", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT check{350, 205, 363, 218};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    // SelectObject returns the font it replaces, here the one made inline above, so one line both
    // restores the old font and frees the new one.
    DeleteObject(SelectObject(dc, oldFont));
    DrawIconEx(dc, 380, 196, LoadIconW(nullptr, IDI_WARNING), 32, 32, 0, nullptr, DI_NORMAL);
    DrawIconEx(dc, 420, 196, LoadIconW(nullptr, IDI_INFORMATION), 32, 32, 0, nullptr, DI_NORMAL);

    // Rotated text and text in a clipped box.
    Text(dc, Font(u"Arial", 12, FW_NORMAL, 300), 20, 300, u"Rotated 30\x00B0", RGB(120, 0, 120));
    RECT box{180, 244, 460, 308};
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Negative amounts shrink the box by 4 pixels on each side, to 184, 248, 456, 304, which keeps
    // the wrapped text off the frame.
    InflateRect(&box, -4, -4);
    oldFont = SelectObject(dc, Font(u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 10));
    DrawTextW(dc,
              u"DrawText wraps words in the box: "
              u"\x6587\x5B57\x5217\x3092\x6298\x308A\x8FD4\x3057\x3066\x8868\x793A\x3057\x307E\x3059\x3002",
              -1, &box, DT_WORDBREAK | DT_CENTER);
    DeleteObject(SelectObject(dc, oldFont));
}

TEST(TestPage, MatchesTheGoldenPicture) {
    testkit::ScopedMachine machine;
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(page, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    DrawPage(dc);
    SelectObject(dc, old);
    DeleteDC(dc);

    std::string drawn = std::string(GDI_OUTPUT_DIR) + "/test_page.png";
    ASSERT_TRUE(testkit::SavePng(page, drawn));
    std::string golden = std::string(GDI_GOLDEN_DIR) + "/test_page.png";
    const char* update = std::getenv("WDRX7T_UPDATE_GOLDEN");
    // Any value other than exactly "1" leaves the golden picture alone. After an update the
    // comparison below still runs, but against the page just saved.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(testkit::SavePng(page, golden));
    }
    testkit::Picture want, got;
    ASSERT_TRUE(testkit::LoadPng(golden, want)) << "no golden picture " << golden;
    ASSERT_TRUE(testkit::LoadPng(drawn, got));
    // The sizes must stop the test when they differ, because the loop below reads both pictures
    // with the bounds of one.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // A small tolerance: a few pixels may move with a newer rasteriser, the picture may not.
    int differing = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            COLORREF a = got.At(x, y), b = want.At(x, y);
            // A pixel counts once, however many of its channels are off by more than 16.
            if (std::abs(GetRValue(a) - GetRValue(b)) > 16 || std::abs(GetGValue(a) - GetGValue(b)) > 16 ||
                std::abs(GetBValue(a) - GetBValue(b)) > 16)
                ++differing;
        }
    // 480 * 320 / 500 is 307 in whole numbers, so up to 307 differing pixels pass.
    EXPECT_LE(differing, kWidth * kHeight / 500) << "see " << drawn;
    // The page is not blank: the title line and the Japanese line carry ink.
    auto ink = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < got.width; ++x)
                n += got.At(x, y) != RGB(255, 255, 255);
        return n;
    };
    // The bands start at the y positions where DrawPage puts the title and the Japanese line, and
    // each is 20 rows high. Moving those lines means moving the bands.
    EXPECT_GT(ink(8, 28), 200);
    EXPECT_GT(ink(74, 94), 200);
    DeleteObject(page);
}

} // namespace
