// Pixels of drawing and blits on 1-, 8- and 24-bit bitmaps, against grids typed from GDI's rules:
// shapes exclude their right and bottom edges, lines their last point, polygons fill pixels whose
// centres (integer points) lie inside, ROP3 codes combine pattern, source and destination bit by bit.
#include <testkit/fixture.hpp>
#include <testkit/gdi.hpp>

#include <winplat/gdi.hpp>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Grid = std::vector<std::string>; // '#' black, '.' white

// A DIB section of 8 × 8 white pixels selected into a memory DC. The 8-bit table is a grey ramp, so
// white is index 255 and black index 0.
class Canvas {
public:
    // The negative height makes the DIB top-down. The buffer has room for 256 colours at every
    // depth, but the table is filled only for 1 and 8 bits, as 24-bit pixels hold their colour
    // directly. The canvas starts white because Fill runs last, once the bitmap is selected.
    Canvas(int bpp, int w = 8, int h = 8) : w_(w), h_(h) {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), w, -h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        int colors = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
        for (int i = 0; i < colors; ++i) {
            // At 1 bit the two entries are 0 and 255; at 8 bits entry i is grey level i.
            BYTE v = static_cast<BYTE>(bpp == 1 ? i * 255 : i);
            bi->bmiColors[i] = RGBQUAD{v, v, v, 0};
        }
        bmp_ = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bmp_);
        Fill(".");
    }
    // The old bitmap goes back first, because GDI refuses to delete one that is still selected.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Only "#" gives black; other strings give white.
    void Fill(const std::string& c) {
        RECT r{0, 0, w_, h_};
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(c == "#" ? BLACK_BRUSH : WHITE_BRUSH)));
    }
    // Draws from the top-left corner and leaves pixels beyond the grid as they were. A character
    // other than '#' is painted white.
    void Paint(const Grid& g) {
        for (int y = 0; y < static_cast<int>(g.size()); ++y)
            for (int x = 0; x < static_cast<int>(g[y].size()); ++x)
                SetPixel(dc_, x, y, g[y][x] == '#' ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
    // A colour that is neither pure black nor pure white becomes '?', and so does a pixel GetPixel
    // cannot read, such as one outside the clip region. Neither can pass for an expected value.
    Grid Read(int w, int h) const {
        Grid g;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                COLORREF c = GetPixel(dc_, x, y);
                row += c == RGB(0, 0, 0) ? '#' : c == RGB(255, 255, 255) ? '.' : '?';
            }
            g.push_back(row);
        }
        return g;
    }

private:
    int w_, h_;
    void* bits_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Each row gets a leading newline, so the grid starts on its own line in a failure message.
std::string Show(const Grid& g) {
    std::string s;
    for (auto& r : g)
        s += "\n" + r;
    return s;
}

// Row 0 of the two grids side by side is a full truth table: black on black, black on white, white
// on black, white on white. One blit of these patterns therefore shows a raster operation's result
// for every pair of pixels.
const Grid kSource = {"##..", "##..", "..##", "..##"};
const Grid kDest = {"#.#.", "#.#.", "#.#.", "#.#."};

// `draw` gets a fresh white canvas. The size of `expected` also sets how much is read back from
// the top-left corner, so drawing outside that area goes unnoticed.
struct PixelCase {
    const char* name;
    std::function<void(Canvas& c)> draw;
    Grid expected;
};

// The source canvas exists only while `f` runs, so `f` must finish with the DC before it returns.
void WithSource(Canvas&, int bpp, const std::function<void(HDC src)>& f) {
    Canvas src(bpp);
    src.Paint(kSource);
    f(src.dc());
}

// The depth is passed in so that source bitmaps match the canvas. Without that, a 1-bit canvas and
// a colour source would go through the monochrome conversion, which has a test of its own.
// Building the list makes no GDI calls; drawing waits until a test runs a case.
std::vector<PixelCase> Cases(int bpp) {
    // Both lambdas capture by value because the returned closures outlive this function. The
    // destination is painted first, since most of these operations read it.
    auto blit = [bpp](DWORD rop) {
        return [bpp, rop](Canvas& c) {
            c.Paint(kDest);
            WithSource(c, bpp, [&](HDC src) { BitBlt(c.dc(), 0, 0, 4, 4, src, 0, 0, rop); });
        };
    };
    return {
        {"HorizontalLineLeavesItsEnd",
         [](Canvas& c) {
             // The new DC's default black pen is used. From x = 1 to x = 5 it covers 1 to 4.
             MoveToEx(c.dc(), 1, 1, nullptr);
             LineTo(c.dc(), 5, 1);
         },
         {"......", ".####.", "......"}},
        {"VerticalLine",
         [](Canvas& c) {
             MoveToEx(c.dc(), 1, 0, nullptr);
             LineTo(c.dc(), 1, 3);
         },
         {".#..", ".#..", ".#..", "...."}},
        {"DiagonalLine",
         [](Canvas& c) {
             MoveToEx(c.dc(), 0, 0, nullptr);
             LineTo(c.dc(), 4, 4);
         },
         {"#....", ".#...", "..#..", "...#.", "....."}},
        {"PolylineJoinsSegments",
         [](Canvas& c) {
             // The corner (3, 0) is drawn as the start of the second segment; only the very last
             // point (3, 3) is left out.
             POINT pts[] = {{0, 0}, {3, 0}, {3, 3}};
             Polyline(c.dc(), pts, 3);
         },
         {"####", "...#", "...#", "...."}},
        {"RectangleOutline",
         [](Canvas& c) {
             SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
             Rectangle(c.dc(), 1, 1, 5, 4);
         },
         {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"RectangleWithoutPenIsOneSmaller",
         [](Canvas& c) {
             // Without a pen the fill also stops one pixel short on the right and bottom: x 1 to 3
             // and y 1 to 2, against 1 to 4 and 1 to 3 with a pen.
             SelectObject(c.dc(), GetStockObject(NULL_PEN));
             SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
             Rectangle(c.dc(), 1, 1, 5, 4);
         },
         {"......", ".###..", ".###..", "......"}},
        {"FillRectCoversLeftTopNotRightBottom",
         [](Canvas& c) {
             RECT r{1, 1, 4, 3};
             FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         {".....", ".###.", ".###.", "....."}},
        {"FrameRect",
         [](Canvas& c) {
             RECT r{0, 0, 4, 4};
             FrameRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         {"####", "#..#", "#..#", "####"}},
        {"EllipseOutline",
         [](Canvas& c) {
             SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
             Ellipse(c.dc(), 0, 0, 4, 4);
         },
         {".##.", "#..#", "#..#", ".##."}},
        {"FilledEllipse",
         [](Canvas& c) {
             SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
             Ellipse(c.dc(), 0, 0, 6, 6);
         },
         {".####.", "######", "######", "######", "######", ".####."}},
        {"PolygonFillsCentresInside",
         [](Canvas& c) {
             // No pen, so only the fill rule shows. The slanted side is x + y = 7. Points on the
             // left and top sides count as inside and those on the slanted side do not: row 2
             // meets it at x = 5 and is filled from 1 to 4, and row 6, where the sides meet, stays
             // empty.
             SelectObject(c.dc(), GetStockObject(NULL_PEN));
             SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
             POINT pts[] = {{1, 1}, {6, 1}, {1, 6}};
             Polygon(c.dc(), pts, 3);
         },
         {"......", ".#####", ".####.", ".###..", ".##...", ".#....", "......"}},
        {"XorPenTwiceRestores",
         [](Canvas& c) {
             // R2_NOT inverts the destination whatever the pen colour. The two lines cross at (1,
             // 1), which is inverted twice and ends white again.
             SetROP2(c.dc(), R2_NOT);
             MoveToEx(c.dc(), 0, 1, nullptr);
             LineTo(c.dc(), 4, 1);
             MoveToEx(c.dc(), 1, 0, nullptr);
             LineTo(c.dc(), 1, 3);
         },
         {".#..", "#.##", ".#.."}},
        {"ClipRectangle",
         [](Canvas& c) {
             IntersectClipRect(c.dc(), 1, 1, 3, 3);
             RECT r{0, 0, 4, 4};
             FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             SelectClipRgn(c.dc(), nullptr); // GetPixel answers only inside the clip
         },
         {"....", ".##.", ".##.", "...."}},
        {"SrcCopy", blit(SRCCOPY), kSource},
        // Black is 0 and white is 1 in every depth here: AND keeps black, OR keeps white, XOR of equal
        // pixels is black.
        {"SrcAnd", blit(SRCAND), {"###.", "###.", "#.##", "#.##"}},
        {"SrcInvert", blit(SRCINVERT), {"#..#", "#..#", ".##.", ".##."}},
        {"SrcPaint", blit(SRCPAINT), {"#...", "#...", "..#.", "..#."}},
        {"NotSrcCopy", blit(NOTSRCCOPY), {"..##", "..##", "##..", "##.."}},
        {"PatCopy",
         [](Canvas& c) {
             c.Paint(kDest);
             SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
             PatBlt(c.dc(), 1, 1, 2, 2, PATCOPY);
         },
         {"#.#.", "###.", "###.", "#.#."}},
        {"DstInvert",
         [](Canvas& c) {
             // DSTINVERT uses neither brush nor source. Only the top two rows are covered, so the
             // lower two show the untouched pattern.
             c.Paint(kDest);
             PatBlt(c.dc(), 0, 0, 4, 2, DSTINVERT);
         },
         {".#.#", ".#.#", "#.#.", "#.#."}},
        {"PatInvertWithBlackIsIdentity",
         [](Canvas& c) {
             // Black is all zero bits, and XOR with zero changes nothing.
             c.Paint(kDest);
             SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
             PatBlt(c.dc(), 0, 0, 4, 4, PATINVERT);
         },
         kDest},
        {"StretchUpDoublesPixels",
         [bpp](Canvas& c) {
             Canvas src(bpp);
             src.Paint({"#.", ".#"});
             SetStretchBltMode(c.dc(), COLORONCOLOR);
             StretchBlt(c.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);
         },
         {"##..", "##..", "..##", "..##"}},
        {"StretchDownAndsInBlackOnWhite",
         [bpp](Canvas& c) {
             // The default mode, BLACKONWHITE, ANDs the pixels that merge. One black pixel among
             // the four of a 2 × 2 block is enough to turn the result black, as in the top-left
             // and bottom-right blocks.
             Canvas src(bpp);
             src.Paint({"#...", "....", "....", "...#"});
             StretchBlt(c.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
         },
         {"#.", ".#"}},
        {"StretchDownOrsInWhiteOnBlack",
         [bpp](Canvas& c) {
             // WHITEONBLACK ORs them instead. The single white pixel at (2, 0) makes the whole
             // top-right block white.
             Canvas src(bpp);
             src.Paint({"##.#", "####", "####", "####"});
             SetStretchBltMode(c.dc(), WHITEONBLACK);
             StretchBlt(c.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
         },
         {"#.", "##"}},
        {"StretchDownPicksInColorOnColor",
         [bpp](Canvas& c) {
             // COLORONCOLOR drops rows and columns instead of merging them. Columns 0 and 2 of
             // rows 0 and 2 survive, and all four of those are black; ORing would have made every
             // block white.
             Canvas src(bpp);
             src.Paint({"#.#.", "....", "#.#.", "...."});
             SetStretchBltMode(c.dc(), COLORONCOLOR);
             StretchBlt(c.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
         },
         {"##", "##"}},
        {"StretchMirrors",
         [bpp](Canvas& c) {
             // A negative width draws leftwards from x = 2, so source column 0 lands in column 2.
             Canvas src(bpp);
             src.Paint({"#..", "..."});
             StretchBlt(c.dc(), 2, 0, -3, 2, src.dc(), 0, 0, 3, 2, SRCCOPY);
         },
         {"..#", "..."}},
    };
}

// `index` is a position in the list that Cases returns for the same depth.
struct DepthCase {
    int bpp;
    size_t index;
};

class Pixels : public testkit::MachineTest, public ::testing::WithParamInterface<DepthCase> {};

// The list is kept in a local because `pc` refers into it.
TEST_P(Pixels, MatchTheGrid) {
    const auto cases = Cases(GetParam().bpp);
    const PixelCase& pc = cases[GetParam().index];
    Canvas canvas(GetParam().bpp);
    pc.draw(canvas);
    // The width comes from the first row, so a grid needs at least one row and rows of equal
    // length.
    Grid got = canvas.Read(static_cast<int>(pc.expected[0].size()), static_cast<int>(pc.expected.size()));
    EXPECT_EQ(got, pc.expected) << pc.name << " at " << GetParam().bpp << " bits:" << Show(got);
}

std::vector<DepthCase> AllCases() {
    std::vector<DepthCase> out;
    for (int bpp : {1, 8, 24})
        for (size_t i = 0; i < Cases(bpp).size(); ++i)
            out.push_back({bpp, i});
    return out;
}

// The depth is appended because each case name occurs once per depth and test names must be
// unique, as in SrcCopy_8.
INSTANTIATE_TEST_SUITE_P(Table, Pixels, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(Cases(info.param.bpp)[info.param.index].name) + "_" + std::to_string(info.param.bpp);
});

class Gdi : public testkit::MachineTest {};

TEST_F(Gdi, MonochromeAndColourMeetThroughTheDcColours) {
    // Monochrome source on a colour DC: 0 bits take the text colour, 1 bits the background colour.
    Canvas colour(24);
    Canvas mono(1);
    mono.Paint({"#.", ".#"});
    // The colours are set on the destination DC, which is the one consulted when monochrome is
    // expanded to colour.
    SetTextColor(colour.dc(), RGB(255, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    BitBlt(colour.dc(), 0, 0, 2, 2, mono.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(colour.dc(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(colour.dc(), 1, 0), RGB(0, 0, 255));
    // Colour source on a monochrome DC: pixels of the source's background colour become 1 (white).
    Canvas src(24);
    // The pixel that matches the background is the dark one and the other is light, so the
    // expected ".#" shows that the match decides and not the brightness.
    SetPixel(src.dc(), 0, 0, RGB(10, 20, 30));
    SetPixel(src.dc(), 1, 0, RGB(200, 200, 200));
    SetBkColor(src.dc(), RGB(10, 20, 30));
    BitBlt(mono.dc(), 0, 0, 2, 1, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mono.Read(2, 1), (Grid{".#"}));
}

TEST_F(Gdi, BitmapBitsAndDibBitsUseTheirRowAlignment) {
    // Ten pixels need two bytes. Only the top two bits of the second byte count: 0xC0 is 1 1 and
    // 0x40 is 0 1.
    BYTE rows[] = {0xAA, 0xC0, 0x55, 0x40}; // 10 × 2, rows of 16 bits
    HBITMAP bmp = CreateBitmap(10, 2, 1, 1, rows);
    ASSERT_NE(bmp, nullptr);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(bmp, 4, back), 4);
    EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(rows, rows + 4));
    // GetDIBits: bottom-up rows of 32 bits.
    HDC dc = GetDC(nullptr);
    // Room for two colours is needed because GetDIBits writes the colour table of a 1-bit DIB
    // behind the header.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 10, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    BYTE dib[8] = {};
    EXPECT_EQ(GetDIBits(dc, bmp, 0, 2, dib, bi, DIB_RGB_COLORS), 2);
    // The header went in with a size of zero and the call fills it in: two rows of 4 bytes.
    EXPECT_EQ(bi->bmiHeader.biSizeImage, 8u);
    EXPECT_EQ(std::vector<BYTE>(dib, dib + 8), (std::vector<BYTE>{0x55, 0x40, 0, 0, 0xAA, 0xC0, 0, 0}));
    // 24-bit DIB of a colour bitmap: BGR triples, rows padded to 4 bytes.
    HBITMAP colour = CreateCompatibleBitmap(dc, 2, 1);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, colour);
    SetPixel(mem, 0, 0, RGB(1, 2, 3));
    SetPixel(mem, 1, 0, RGB(4, 5, 6));
    // The bitmap must be out of the DC before GetDIBits and SetDIBits work on it; it is selected
    // again later only to read a pixel.
    SelectObject(mem, old);
    BITMAPINFO bi24{};
    bi24.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE px[8] = {};
    EXPECT_EQ(GetDIBits(dc, colour, 0, 1, px, &bi24, DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::vector<BYTE>(px, px + 8), (std::vector<BYTE>{3, 2, 1, 6, 5, 4, 0, 0}));
    // SetDIBits writes them back in another colour.
    BYTE red[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    EXPECT_EQ(SetDIBits(dc, colour, 0, 1, red, &bi24, DIB_RGB_COLORS), 1);
    SelectObject(mem, colour);
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 0, 0));
    // The DC goes first because `colour` is still selected into it and could not be deleted
    // otherwise.
    DeleteDC(mem);
    DeleteObject(colour);
    DeleteObject(bmp);
    ReleaseDC(nullptr, dc);
}

TEST_F(Gdi, ObjectsAndSelection) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1); // a new memory DC holds a 1 × 1 monochrome bitmap
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dc, pen);
    // SelectObject returns the object it replaces, which for a new DC's pen is the stock black
    // one.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)); // selected
    EXPECT_EQ(SelectObject(dc, old), pen);
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 4);
    EXPECT_TRUE(DeleteObject(pen));
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN geo = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_MITER, 10, &lb, 0, nullptr);
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(GetObjectType(geo), static_cast<DWORD>(OBJ_EXTPEN));
    // A cosmetic pen must be one pixel wide, so a width of 3 is refused.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
    DeleteObject(geo);
    LOGFONTW lf{};
    // The size of LOGFONTW: five 4-byte values, eight single bytes and 32 two-byte characters, 20
    // + 8 + 64 = 92.
    EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), 92);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // stock objects ignore deletion
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    // SaveDC / RestoreDC(-1) bring back colours and objects.
    SetTextColor(dc, RGB(9, 9, 9));
    // SaveDC returns the depth of the saved stack, so the first save gives 1.
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SetTextColor(dc, RGB(1, 1, 1));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // The one saved state was already popped, so there is nothing left to restore.
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST_F(Gdi, MappingModes) {
    HDC dc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // MM_TWIPS: 1440 units per inch, y upwards. 16 pixels are 240 twips = 12 points.
    SetMapMode(dc, MM_TWIPS);
    POINT p{0, 16};
    DPtoLP(dc, &p, 1);
    // At 96 pixels per inch, 16 * 1440 / 96 = 240, negative because device y runs down while
    // logical y runs up.
    EXPECT_EQ(p.y, -240);
    // MM_ANISOTROPIC: window 100 × 100 onto a viewport 50 × 200 at (10, 20).
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 50, 200, nullptr);
    SetViewportOrgEx(dc, 10, 20, nullptr);
    POINT q{40, 30};
    LPtoDP(dc, &q, 1);
    // x is 40 * 50 / 100 + 10 = 30 and y is 30 * 200 / 100 + 20 = 80.
    EXPECT_EQ(q.x, 30);
    EXPECT_EQ(q.y, 80);
    SIZE s{};
    GetViewportExtEx(dc, &s);
    EXPECT_EQ(s.cx, 50);
    // MM_ISOTROPIC keeps one scale in both directions.
    SetMapMode(dc, MM_ISOTROPIC);
    // The window extent must be set before the viewport extent, since the viewport is adjusted to
    // fit it. The two scales would be 0.5 and 2; the smaller wins and the height shrinks from 200
    // to 50.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 50, 200, nullptr);
    GetViewportExtEx(dc, &s);
    EXPECT_EQ(s.cx, 50);
    EXPECT_EQ(s.cy, 50);
    DeleteDC(dc);
    // MulDiv rounds to nearest: 768 / 72 is 10.67, which gives 11.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
}

TEST_F(Gdi, AnEightBitDisplayTakesThePalettePath) {
    // The depth applies to the display as a whole, not to one DC, so it is put back to 32 below
    // and checked through a newly obtained DC.
    winplat::gdi::SetDisplayBitsPerPixel(8);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 8);
    PALETTEENTRY e[256] = {};
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, e), 256u);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
    winplat::gdi::SetDisplayBitsPerPixel(32);
    screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, RegionsCombine) {
    // CombineRgn needs an existing region to write into, so `r` starts empty.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), r = CreateRectRgn(0, 0, 0, 0);
    // `in` and `out` are points inside and outside the combined region. The bounding box alone
    // cannot tell the shapes apart: OR and XOR share the same box, and (5, 0) is inside the OR box
    // but in neither square.
    struct {
        int mode;
        int complexity;
        RECT box;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, {3, 3}, {1, 1}},
        {RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, {5, 5}, {5, 0}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, {1, 1}, {3, 3}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, {1, 1}, {3, 3}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity) << c.mode;
        RECT box{};
        GetRgnBox(r, &box);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
    }
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    // A clip region limits drawing; GetClipBox reports its box.
    Canvas c(24);
    // SelectClipRgn works on a copy, so `b` remains the test's own to delete.
    SelectClipRgn(c.dc(), b);
    RECT clip{};
    EXPECT_EQ(GetClipBox(c.dc(), &clip), SIMPLEREGION);
    EXPECT_EQ(clip.left, 2);
    EXPECT_EQ(clip.right, 6);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(r);
}

TEST_F(Gdi, RectangleHelpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out{1, 1, 1, 1};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out.left, 5);
    RECT far{20, 20, 30, 30};
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&out)); // zeroed first
    RECT same = a;                  // the destination may be a source
    EXPECT_TRUE(IntersectRect(&same, &same, &b));
    EXPECT_EQ(same.left, 5);
    EXPECT_EQ(same.right, 10);
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out.right, 15);
    // Negative amounts shrink the rectangle, 1 at each side and 2 at top and bottom, so the top
    // moves from 0 to 2.
    InflateRect(&out, -1, -2);
    EXPECT_EQ(out.top, 2);
    POINT p{9, 9};
    EXPECT_TRUE(PtInRect(&a, p));
    // The right edge is exclusive: x = 10 is already outside a rectangle that ends at 10.
    p = POINT{10, 9};
    EXPECT_FALSE(PtInRect(&a, p));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    LOGBRUSH lb{};
    GetObjectW(GetSysColorBrush(COLOR_HIGHLIGHT), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(Gdi, EdgesFocusAndGradients) {
    Canvas c(24, 6, 6);
    RECT r{0, 0, 6, 6};
    // The raised edge is two rings, each with a light top-left and a dark bottom-right. The pixels
    // below sample the outer ring at 0 and 5, the inner ring at 1 and 4, and the middle that
    // BF_MIDDLE fills.
    DrawEdge(c.dc(), &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(GetPixel(c.dc(), 5, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(c.dc(), 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(c.dc(), 4, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc(), 2, 3), GetSysColor(COLOR_BTNFACE));
    // A focus rectangle drawn twice leaves nothing.
    Canvas f(24);
    auto before = f.Read(8, 8);
    RECT fr{1, 1, 7, 7};
    DrawFocusRect(f.dc(), &fr);
    // The rectangle is dotted and drawn by XOR: (1, 1) is inverted and its neighbour (2, 1) is
    // skipped. Drawing the same dots again restores them.
    EXPECT_EQ(GetPixel(f.dc(), 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(f.dc(), 2, 1), RGB(255, 255, 255));
    DrawFocusRect(f.dc(), &fr);
    EXPECT_EQ(f.Read(8, 8), before);
    // A horizontal gradient from black to white rises along x.
    Canvas g(24, 5, 1);
    // Vertex colours have 16 bits per channel, so 0xFF00 is full intensity. The second vertex is
    // the exclusive corner, at x = 5 of a 5-pixel canvas, so no pixel is expected to be fully
    // white.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {5, 1, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(GradientFill(g.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetPixel(g.dc(), 0, 0), RGB(0, 0, 0));
    // Only the rise is tested, not exact shades.
    EXPECT_LT(GetRValue(GetPixel(g.dc(), 1, 0)), GetRValue(GetPixel(g.dc(), 3, 0)));
}

TEST_F(Gdi, RecorderSeesCallsInOrder) {
    Canvas c(24);
    // Recording starts after the canvas is built, so its own drawing cannot be among the four
    // calls counted below.
    testkit::GdiRecording rec;
    Rectangle(c.dc(), 1, 2, 3, 4);
    PatBlt(c.dc(), 0, 0, 2, 2, PATCOPY);
    const POINT pts[3] = {{1, 2}, {-3, 4}, {5, 6}};
    Polyline(c.dc(), pts, 3);
    Polygon(c.dc(), pts, 3);
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Rectangle(1,2,3,4)");
    // 0xf00021 is the raster operation code of PATCOPY.
    EXPECT_EQ(calls[1], "PatBlt(0,0,2,2,0xf00021)");
    // The point count comes first, then x and y of each point.
    EXPECT_EQ(calls[2], "Polyline(3,1,2,-3,4,5,6)"); // every point
    EXPECT_EQ(calls[3], "Polygon(3,1,2,-3,4,5,6)");
}

} // namespace
