// EngTextOut on a bitmap surface: the pixels ExtTextOutW gives on a DC with the same font, with an opaque
// rectangle, through a clip and with a mix; bad input.
#include <vector>

#include "font_fixture.hpp"

namespace {

using fonttest::FontTest;
using fonttest::kGothic;
using fonttest::MakeLogFont;
using winplat::engine::CreateStrObj;
using winplat::engine::DeleteStrObj;
using winplat::engine::TextLayout;

// A 24 bpp row takes 96 * 3 = 288 bytes, already a multiple of 4, so the rows have no padding.
constexpr int W = 96, H = 48;
// Red is in the high byte here, the reverse of a COLORREF: kBlue is 0x0000FF, while RGB(0, 0, 255)
// is 0xFF0000. These values go to brushes and erases; pixels read back are compared as COLORREFs.
constexpr ULONG kWhite = 0xFFFFFF, kBlue = 0x0000FF, kRed = 0xFF0000; // 24-bit surface values

// A white top-down surface that stays locked for its whole life, so that so remains usable in
// between. The destructor drops the lock first and then deletes the surface.
struct Surface {
    HBITMAP hbm = nullptr;
    SURFOBJ* so = nullptr;
    Surface() {
        hbm = EngCreateBitmap(SIZEL{W, H}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
        so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        RECTL all{0, 0, W, H};
        EngEraseSurface(so, &all, kWhite);
    }
    ~Surface() {
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    // Reads memory directly, so x and y must lie inside the surface. Pixel (2, 1) is at 1 * 288 +
    // 3 * 2 = 294. The bytes are stored blue, green, red and are turned round here, which makes
    // the result comparable with what GetPixel returns.
    COLORREF At(int x, int y) const {
        const BYTE* p = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
};

struct Brush {
    BRUSHOBJ* pbo;
    // The value is in the surface's own format, not a COLORREF. No realise function is set, so the
    // brush can only be solid.
    explicit Brush(ULONG value) {
        winplat::engine::BrushDesc d;
        d.iSolidColor = value;
        pbo = winplat::engine::CreateBrush(d);
    }
    ~Brush() { winplat::engine::DeleteBrush(pbo); }
};

// Reference draws with GDI and Pixels reads the engine's surface. Both return W * H colours row by
// row, so entry y * W + x is the same pixel in each.
class EngineTextOut : public FontTest {
protected:
    // What ExtTextOutW draws on a 24-bit DC with the same font: black text, blue opaque background.
    std::vector<COLORREF> Reference(const char16_t* text, int n, const RECT* opaque, const RECT* clip) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = W;
        // A negative height makes the DIB top-down, the same layout as Surface.
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc_, dib);
        // Painted before the clip is set, so that pixels outside the clip are white too, as they
        // are on a fresh Surface.
        PatBlt(dc_, 0, 0, W, H, WHITENESS);
        if (clip)
            IntersectClipRect(dc_, clip->left, clip->top, clip->right, clip->bottom);
        SetTextColor(dc_, RGB(0, 0, 0));
        SetBkColor(dc_, RGB(0, 0, 255));
        // Keeps the text from filling its own background. Blue then comes only from ETO_OPAQUE and
        // its rectangle, as it does from the opaque rectangle of EngTextOut.
        SetBkMode(dc_, TRANSPARENT);
        // Uses the font dc_ currently holds, so the font must be chosen before this is called. The
        // position (4, 6) has to match layout.origin in the test.
        ExtTextOutW(dc_, 4, 6, opaque ? ETO_OPAQUE : 0, opaque, text, static_cast<UINT>(n), nullptr);
        SelectClipRgn(dc_, nullptr); // GetPixel reads inside the clip only
        std::vector<COLORREF> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px.push_back(GetPixel(dc_, x, y));
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, old);
        DeleteObject(dib);
        return px;
    }
    static std::vector<COLORREF> Pixels(const Surface& s) {
        std::vector<COLORREF> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px.push_back(s.At(x, y));
        return px;
    }
};

TEST_F(EngineTextOut, DrawsThePixelsOfExtTextOut) {
    struct Case {
        const char* name;
        const char16_t* face;
        const char16_t* text;
        bool opaque;
        bool clip;
    } cases[] = {
        {"latin", u"Arial", u"Hig!", false, false},
        {"japanese", kGothic, u"\x6F22\x5B57", false, false},
        {"opaque rectangle", u"Times New Roman", u"Wg", true, false},
        {"through a clip", u"Arial", u"Wide", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before Reference, so that GDI and the engine both work with this font.
        FONTOBJ* fo = Use(MakeLogFont(c.face, -24));
        ASSERT_NE(fo, nullptr);
        // Counts UTF-16 units, which is what both ExtTextOutW and CreateStrObj are given.
        const int n = static_cast<int>(std::char_traits<char16_t>::length(c.text));
        RECT opaque{2, 3, 70, 40};
        RECT clipRect{10, 0, 30, H};
        auto expected = Reference(c.text, n, c.opaque ? &opaque : nullptr, c.clip ? &clipRect : nullptr);

        Surface s;
        // The background brush is passed in each case but matters only where an opaque rectangle
        // is given too.
        Brush fore(0x000000), back(kBlue);
        TextLayout layout;
        layout.origin = POINTL{4, 6};
        layout.textAlign = TA_TOP | TA_LEFT;
        STROBJ* so = CreateStrObj(fo, c.text, static_cast<ULONG>(n), layout);
        ASSERT_NE(so, nullptr);
        // The same rectangle as clipRect above. Without a clip the pointer stays null and the
        // surface's edges are the limit.
        CLIPOBJ* pco = c.clip ? winplat::engine::CreateRectClip({RECTL{10, 0, 30, H}}) : nullptr;
        RECTL rcl{opaque.left, opaque.top, opaque.right, opaque.bottom};
        POINTL org{0, 0};
        // Both bytes of the mix are 0x0D, R2_COPYPEN, so foreground and background simply
        // overwrite the pixels.
        ASSERT_TRUE(EngTextOut(s.so, so, fo, pco, nullptr, c.opaque ? &rcl : nullptr, fore.pbo, back.pbo,
                               &org, 0x0D0D));
        auto got = Pixels(s);
        int diff = 0, ink = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            diff += got[i] != expected[i];
            ink += got[i] == RGB(0, 0, 0);
        }
        EXPECT_EQ(diff, 0);
        // Two blank pictures would also show no difference, so some black pixels must really have
        // been drawn.
        EXPECT_GT(ink, 10);
        if (pco)
            winplat::engine::DeleteClip(pco);
        DeleteStrObj(so);
    }
}

TEST_F(EngineTextOut, ForegroundMixAppliesToEachGlyphPixelOnce) {
    // Overlapping glyphs (negative advances) still change each pixel once under XOR.
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -24));
    // The advances place the glyph origins at x = 4, 6 and 8, much closer together than an O of
    // this size is wide, so the three letters cover one another.
    const INT dx[3] = {2, 2, 0};
    TextLayout layout;
    layout.origin = POINTL{4, 6};
    layout.dx = dx;
    STROBJ* so = CreateStrObj(fo, u"OOO", 3, layout);
    // The surface named copy is drawn with a plain overwrite and serves as a map of which pixels
    // belong to any glyph.
    Surface s, copy;
    Brush red(kRed);
    ASSERT_TRUE(
        EngTextOut(s.so, so, fo, nullptr, nullptr, nullptr, red.pbo, nullptr, nullptr, 0x0D07)); // XOR
    ASSERT_TRUE(EngTextOut(copy.so, so, fo, nullptr, nullptr, nullptr, red.pbo, nullptr, nullptr, 0x0D0D));
    int xored = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // White 0xFFFFFF XOR red 0xFF0000 is 0x00FFFF, cyan. A pixel touched twice, where two
            // letters overlap, would be back to white and fail the comparison.
            const bool glyph = copy.At(x, y) == RGB(255, 0, 0);
            EXPECT_EQ(s.At(x, y), glyph ? RGB(0, 255, 255) : RGB(255, 255, 255)) << x << "," << y;
            xored += glyph;
        }
    EXPECT_GT(xored, 20);
    DeleteStrObj(so);
}

TEST_F(EngineTextOut, BadInputFails) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -24));
    STROBJ* so = CreateStrObj(fo, u"x", 1, TextLayout{});
    Surface s;
    Brush fore(0);
    // Zeroed objects that the engine did not create. They must be refused even though their
    // addresses are valid.
    FONTOBJ stranger{};
    RECTL r{0, 0, 4, 4};
    // The position (5, 5) lies well inside the surface, so the call has to fail because of the
    // glyph handle and not because of where it would be drawn.
    GLYPHPOS bad{0xFFFFFF, nullptr, {5, 5}};
    STROBJ unknownGlyph{};
    unknownGlyph.cGlyphs = 1;
    unknownGlyph.pgp = &bad;
    SURFOBJ notASurface{};
    // The calls run while the table is being filled, all on the same surface. The loop below only
    // reports the results under their names.
    struct Case {
        const char* name;
        BOOL result;
    } cases[] = {
        {"no surface",
         EngTextOut(nullptr, so, fo, nullptr, nullptr, nullptr, fore.pbo, nullptr, nullptr, 0x0D0D)},
        {"a stranger surface",
         EngTextOut(&notASurface, so, fo, nullptr, nullptr, nullptr, fore.pbo, nullptr, nullptr, 0x0D0D)},
        {"no string",
         EngTextOut(s.so, nullptr, fo, nullptr, nullptr, nullptr, fore.pbo, nullptr, nullptr, 0x0D0D)},
        {"a stranger font",
         EngTextOut(s.so, so, &stranger, nullptr, nullptr, nullptr, fore.pbo, nullptr, nullptr, 0x0D0D)},
        {"no brush", EngTextOut(s.so, so, fo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D)},
        {"opaque without its brush",
         EngTextOut(s.so, so, fo, nullptr, nullptr, &r, fore.pbo, nullptr, nullptr, 0x0D0D)},
        {"a glyph the font lacks",
         EngTextOut(s.so, &unknownGlyph, fo, nullptr, nullptr, nullptr, fore.pbo, nullptr, nullptr, 0x0D0D)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.result);
    }
    // Nothing was drawn by any of them.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(s.At(x, y), RGB(255, 255, 255));
    DeleteStrObj(so);
}

} // namespace
