// The engine's drawing routines on bitmap surfaces: exact pixels of block transfers (ROP4 with brush and
// mask, clips, translations, overlaps), stretches, gradients, path fills and strokes, lines and paints,
// and the refusal of bad input.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <winddi.h>
#include <winplat/engine.hpp>

namespace {

namespace engine = winplat::engine;
using Grid = std::vector<std::string>;

// A top-down engine bitmap read and written through its SURFOBJ's own description of the bits.
class Surf {
public:
    // Passing null bits leaves the pixel memory to the engine. Several tests never load their
    // destination and still expect 0 where nothing was drawn, so they depend on a new bitmap
    // starting out zeroed. If creation fails, so_ stays null and the first use of so() or Get
    // shows it.
    Surf(ULONG format, LONG cx, LONG cy, FLONG fl = BMF_TOPDOWN) {
        hbm_ = EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr);
        so_ = hbm_ ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
    }
    ~Surf() {
        // The lock is released before the bitmap it belongs to is deleted. Each handle is tested
        // on its own, because a bitmap may have been created and then failed to lock.
        if (so_) {
            EngUnlockSurface(so_);
        }
        if (hbm_) {
            EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
        }
    }
    // A copy would unlock and delete the same bitmap a second time when it is destroyed.
    Surf(const Surf&) = delete;
    Surf& operator=(const Surf&) = delete;
    SURFOBJ* so() const { return so_; }

    // Returns the raw pixel value, lowest byte first, with no palette applied. Formats without a
    // case of their own are read as four bytes per pixel, so this must not be used on 4 or 16 bit
    // surfaces; the test that covers those formats compares raw bytes instead.
    ULONG Get(int x, int y) const {
        // lDelta is a signed distance from one scan line to the next, so the product is formed as
        // ptrdiff_t, and a negative stride would walk backwards correctly.
        const BYTE* row = static_cast<const BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
        switch (so_->iBitmapFormat) {
        case BMF_1BPP:
            // The leftmost pixel sits in the highest bit of its byte. For x = 10 this reads byte 1
            // and shifts by 7 - 2 = 5.
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case BMF_8BPP:
            return row[x];
        case BMF_24BPP:
            return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        default:
            // The top byte is widened to ULONG before the shift, since a BYTE promotes to int and
            // a value such as 0xFF shifted by 24 would not fit in one.
            return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
                   (static_cast<ULONG>(row[4 * x + 3]) << 24);
        }
    }
    // Writes only 1 and 8 bit surfaces; the coordinates are not tested against the surface size.
    // With 1 bit per pixel, any nonzero value sets the pixel.
    void Set(int x, int y, ULONG v) {
        BYTE* row = static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
        if (so_->iBitmapFormat == BMF_1BPP) {
            // For x = 10 the bit is 0x80 >> 2 = 0x20 in byte 1, the same bit that Get reads back.
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            row[x / 8] = static_cast<BYTE>(v ? row[x / 8] | bit : row[x / 8] & ~bit);
        } else {
            row[x] = static_cast<BYTE>(v); // 8 bits per pixel
        }
    }
    // Pixels as hexadecimal digits (1 and 8 bits per pixel, values below 16).
    void Load(const Grid& rows) {
        // Rows start at the top left corner and must fit the surface. Pixels beyond the given rows
        // keep their old value.
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const char c = rows[y][x];
                // Letters have to be upper case: 'C' gives 67 - 65 + 10 = 12.
                Set(static_cast<int>(x), static_cast<int>(y), c <= '9' ? c - '0' : c - 'A' + 10);
            }
        }
    }
    // The inverse of Load, used to compare a whole surface with a drawn picture in one
    // expectation.
    Grid Pixels() const {
        Grid out;
        for (int y = 0; y < so_->sizlBitmap.cy; ++y) {
            std::string row;
            for (int x = 0; x < so_->sizlBitmap.cx; ++x) {
                const ULONG v = Get(x, y);
                // A value of 16 or more becomes '?', which no expected grid contains, so a stray
                // large value fails the comparison instead of indexing past the digits.
                row += v < 16 ? "0123456789ABCDEF"[v] : '?';
            }
            out.push_back(row);
        }
        return out;
    }

private:
    HBITMAP hbm_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// The value is a pixel value of the destination, not an RGB colour: Solid(7) writes 7 to an 8 bit
// surface. 0xFFFFFFFF is the exception, as it marks a brush that is not solid.
BRUSHOBJ Solid(ULONG value) {
    BRUSHOBJ b{};
    b.iSolidColor = value;
    return b;
}

// Owns an engine brush for the length of a scope. The pointer is handed out bare through pbo, so
// the object must outlive the drawing calls that use it, and it must not be copied, or the brush
// would be deleted twice.
struct EngineBrush {
    explicit EngineBrush(std::shared_ptr<engine::BrushPattern> pattern) {
        engine::BrushDesc desc;
        desc.pattern = std::move(pattern);
        pbo = engine::CreateBrush(std::move(desc));
    }
    ~EngineBrush() { engine::DeleteBrush(pbo); }
    BRUSHOBJ* pbo;
};

// Colours are given row by row, w * h of them. The optional second list runs parallel to them, and
// a nonzero byte there marks a pattern pixel that leaves the destination alone.
std::shared_ptr<engine::BrushPattern> Pattern(int w, int h, std::vector<COLORREF> rgb,
                                              std::vector<BYTE> transparent = {}) {
    auto p = std::make_shared<engine::BrushPattern>();
    p->width = w;
    p->height = h;
    p->rgb = std::move(rgb);
    p->transparent = std::move(transparent);
    return p;
}

// Holds a clip made from a list of rectangles and deletes it at scope end. The engine picks the
// complexity from the list: the tests below assert DC_RECT for a single rectangle and DC_COMPLEX
// for an L made of two.
struct Clip {
    explicit Clip(const std::vector<RECTL>& rects) : pco(engine::CreateRectClip(rects)) {}
    ~Clip() { engine::DeleteClip(pco); }
    CLIPOBJ* pco;
};

// Builds an engine path from pixel coordinates. Lines and Bezier continue from the current point,
// so a figure has to begin with Move.
struct Path {
    Path() : ppo(engine::CreatePath()) {}
    ~Path() { engine::DeletePath(ppo); }
    // Pixels to 28.4.
    void Move(double x, double y) { PATHOBJ_bMoveTo(ppo, Fix(x, y)); }
    // Each point is the end of one line, which starts where the previous one ended.
    void Lines(std::vector<std::pair<double, double>> pts) {
        std::vector<POINTFIX> f;
        for (auto [x, y] : pts) {
            f.push_back(Fix(x, y));
        }
        PATHOBJ_bPolyLineTo(ppo, f.data(), static_cast<ULONG>(f.size()));
    }
    // Points come in threes, two controls and an end point, with the current point as the start of
    // the first curve.
    void Bezier(std::vector<std::pair<double, double>> pts) {
        std::vector<POINTFIX> f;
        for (auto [x, y] : pts) {
            f.push_back(Fix(x, y));
        }
        PATHOBJ_bPolyBezierTo(ppo, f.data(), static_cast<ULONG>(f.size()));
    }
    void Close() { PATHOBJ_bCloseFigure(ppo); }
    // The corners run left top, right top, right bottom, left bottom, and Close supplies the
    // fourth side. With l < r and t < b each rectangle therefore turns the same way, which the
    // winding fill test needs: two overlapping ones add up to 2 instead of cancelling to 0.
    void Rect(double l, double t, double r, double b) {
        Move(l, t);
        Lines({{r, t}, {r, b}, {l, b}});
        Close();
    }
    // 28.4 fixed point counts sixteenths of a pixel, and the cast drops what is left over: 0.4
    // becomes 6 (6.4 cut off) and 1.5 becomes exactly 24. FIX has 32 bits, so coordinates must
    // stay below about 134 million in size; the far coordinate test uses 100 million, which gives
    // 1.6 billion.
    static POINTFIX Fix(double x, double y) {
        return POINTFIX{static_cast<FIX>(x * 16), static_cast<FIX>(y * 16)};
    }
    PATHOBJ* ppo;
};

// ---- Block transfers -----------------------------------------------------------------------------------

TEST(EngineBitBlt, AllOnesFillsEveryBitAndLeavesRowPadding) {
    Surf s(BMF_1BPP, 16, 16);
    RECTL all{0, 0, 16, 16};
    BRUSHOBJ white = Solid(0xFFFFFF);
    // Both halves of 0xFFFF are the operation that yields ones whatever the brush, source or
    // destination hold.
    ASSERT_TRUE(EngBitBlt(s.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &white, nullptr,
                          0xFFFF));
    for (int y = 0; y < 16; ++y) {
        const BYTE* row = static_cast<const BYTE*>(s.so()->pvScan0) + y * s.so()->lDelta;
        // Sixteen pixels take two bytes, and scan lines are padded to four. The last two bytes
        // belong to no pixel and must still be 0.
        EXPECT_EQ(std::vector<BYTE>(row, row + 4), (std::vector<BYTE>{0xFF, 0xFF, 0, 0})) << "row " << y;
    }
}

TEST(EngineBitBlt, BrushFillsOnlyInsideAComplexClip) {
    Surf s(BMF_8BPP, 6, 4);
    // The first rectangle is a column two pixels wide over the full height, the second the lower
    // right part. Row 1 of the target thus meets the clip only at x = 1, while rows 2 and 3 are
    // open from x = 1 to x = 4.
    Clip clip({{0, 0, 2, 4}, {2, 2, 6, 4}}); // an L shape
    ASSERT_EQ(clip.pco->iDComplexity, static_cast<BYTE>(DC_COMPLEX));
    RECTL target{1, 1, 5, 4};
    BRUSHOBJ seven = Solid(7);
    // 0xF0F0 is PATCOPY in both halves, so no mask is needed to choose between them.
    ASSERT_TRUE(EngBitBlt(s.so(), nullptr, nullptr, clip.pco, nullptr, &target, nullptr, nullptr, &seven,
                          nullptr, 0xF0F0));
    EXPECT_EQ(s.Pixels(), (Grid{"000000", "070000", "077770", "077770"}));
}

TEST(EngineBitBlt, Rop4ChoosesBetweenPatternAndSourceByTheMask) {
    Surf dst(BMF_8BPP, 4, 2), src(BMF_8BPP, 4, 2), mask(BMF_1BPP, 4, 2);
    dst.Load({"1111", "1111"});
    src.Load({"2345", "6789"});
    mask.Load({"1010", "0110"});
    // Red and blue are entries 9 and 12 of the default 8-bit table (its first 16 are the VGA colours).
    EngineBrush brush(Pattern(2, 1, {RGB(255, 0, 0), RGB(0, 0, 255)}));
    RECTL target{0, 0, 4, 2};
    // With the brush origin at x = 1, destination pixel x takes pattern column (x - 1) mod 2.
    // Pixel 0 gets blue (C), pixel 1 red (9), pixel 2 blue and pixel 3 red.
    POINTL origin{0, 0}, brushOrg{1, 0};
    // Foreground (mask 1): PATCOPY; background (mask 0): SRCCOPY.
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &target, &origin, &origin,
                          brush.pbo, &brushOrg, 0xCCF0));
    // Row 0 has mask 1010: brush C, source 3, brush C, source 5. In row 1, with mask 0110, the
    // first 9 comes from the red brush and the last 9 from the source.
    EXPECT_EQ(dst.Pixels(), (Grid{"C3C5", "69C9"}));
}

TEST(EngineBitBlt, SourceAndMaskFollowTheTargetCorner) {
    Surf dst(BMF_8BPP, 4, 2), src(BMF_8BPP, 4, 2), mask(BMF_1BPP, 3, 1);
    src.Load({"1234", "5678"});
    mask.Load({"011"});
    RECTL target{1, 0, 3, 2};
    // Both points name what falls on the target's top left corner (1,0). Destination x = 1 reads
    // source column 2 and mask column 1, and x = 2 reads columns 3 and 2.
    POINTL srcAt{2, 0}, maskAt{1, 0};
    // SRCCOPY where the mask is 1, the destination kept where it is 0; the mask has only one row.
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &target, &srcAt, &maskAt, nullptr,
                          nullptr, 0xAACC));
    // Both mask bits used in row 0 are 1, so 3 and 4 arrive. Row 1 has no mask bits, and the 7 and
    // 8 waiting in the source are not copied.
    EXPECT_EQ(dst.Pixels(), (Grid{"0340", "0000"}));
}

TEST(EngineBitBlt, TranslatesSourceValues) {
    Surf mono(BMF_1BPP, 3, 1), colour(BMF_24BPP, 3, 1);
    mono.Load({"101"});
    engine::PaletteInfo two;
    two.mode = PAL_INDEXED;
    two.entries = {RGB(0, 0, 0), RGB(255, 0, 0)};
    // PAL_BGR puts blue in the low byte of a pixel value and red in the third, so palette entry 1,
    // pure red, is expected as 0xFF0000 although RGB(255, 0, 0) itself is 0x0000FF.
    engine::PaletteInfo bgr;
    bgr.mode = PAL_BGR;
    XLATEOBJ* xlo = engine::CreateXlate(two, bgr);
    ASSERT_NE(xlo, nullptr);
    RECTL all{0, 0, 3, 1};
    POINTL zero{0, 0};
    // The source holds only the indexes 0 and 1; the translation looks each one up in the two
    // entries and gives the 24 bit value to store.
    ASSERT_TRUE(EngCopyBits(colour.so(), mono.so(), nullptr, xlo, &all, &zero));
    EXPECT_EQ(colour.Get(0, 0), 0xFF0000u);
    EXPECT_EQ(colour.Get(1, 0), 0u);
    EXPECT_EQ(colour.Get(2, 0), 0xFF0000u);
    // Without a translation the values are copied as they are.
    ASSERT_TRUE(EngCopyBits(colour.so(), mono.so(), nullptr, nullptr, &all, &zero));
    EXPECT_EQ(colour.Get(0, 0), 1u);
    EXPECT_EQ(colour.Get(1, 0), 0u);
    engine::DeleteXlate(xlo);
}

TEST(EngineBitBlt, OverlappingCopyInOneSurfaceReadsTheOriginal) {
    Surf s(BMF_8BPP, 5, 1);
    s.Load({"12345"});
    RECTL to{1, 0, 5, 1};
    POINTL from{0, 0};
    // Copying pixel by pixel from left to right in place would read values it had just written and
    // end as 11111. The expected result needs the source as it was before the call.
    ASSERT_TRUE(EngCopyBits(s.so(), s.so(), nullptr, nullptr, &to, &from));
    EXPECT_EQ(s.Pixels(), (Grid{"11234"}));
}

TEST(EngineBitBlt, PixelsWithoutSourceStayUntouched) {
    Surf dst(BMF_8BPP, 4, 4), src(BMF_8BPP, 2, 2);
    src.Load({"12", "34"});
    RECTL all{0, 0, 4, 4};
    // Destination (x, y) reads source (x - 1, y - 1). Only destination pixels 1 and 2 in each
    // direction land inside the 2 by 2 source; the border around them would read outside it and
    // has to keep its 0.
    POINTL from{-1, -1};
    ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &all, &from));
    EXPECT_EQ(dst.Pixels(), (Grid{"0000", "0120", "0340", "0000"}));
}

// ---- Stretching ----------------------------------------------------------------------------------------

TEST(EngineStretch, ScalesMirrorsAndCombines) {
    struct Case {
        const char* name;
        ULONG format;
        Grid source;
        // A left edge greater than the right, or a top greater than the bottom, asks for a
        // mirrored image in that direction.
        RECTL dest;
        LONG cx, cy; // destination surface
        ULONG mode;
        Grid expected;
    };
    // The nearest modes take source pixel floor(x * source / destination): going from 4 to 2 picks
    // columns 0 and 2, so 1234 gives 13, and going from 3 to 2 picks 0 and 1. The combining modes
    // work on the pairs instead: 1011 splits into 10 and 11, whose AND is 0 and 1, while 1000
    // splits into 10 and 00, whose OR is 1 and 0.
    const Case cases[] = {
        {"2x up, nearest",
         BMF_8BPP,
         {"12", "34"},
         {0, 0, 4, 4},
         4,
         4,
         COLORONCOLOR,
         {"1122", "1122", "3344", "3344"}},
        {"mirrored left to right",
         BMF_8BPP,
         {"12", "34"},
         {4, 0, 0, 4},
         4,
         4,
         COLORONCOLOR,
         {"2211", "2211", "4433", "4433"}},
        {"flipped top to bottom", BMF_8BPP, {"12", "34"}, {0, 2, 2, 0}, 2, 2, COLORONCOLOR, {"34", "12"}},
        {"down, nearest", BMF_8BPP, {"1234"}, {0, 0, 2, 1}, 2, 1, COLORONCOLOR, {"13"}},
        {"down, halftone drawn as nearest", BMF_8BPP, {"1234"}, {0, 0, 2, 1}, 2, 1, HALFTONE, {"13"}},
        {"down, AND of what falls together", BMF_1BPP, {"1011"}, {0, 0, 2, 1}, 2, 1, BLACKONWHITE, {"01"}},
        {"down, OR of what falls together", BMF_1BPP, {"1000"}, {0, 0, 2, 1}, 2, 1, WHITEONBLACK, {"10"}},
        {"3 to 2, nearest", BMF_8BPP, {"123", "456", "789"}, {0, 0, 2, 2}, 2, 2, COLORONCOLOR, {"12", "45"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const LONG sw = static_cast<LONG>(t.source[0].size()), sh = static_cast<LONG>(t.source.size());
        Surf src(t.format, sw, sh), dst(t.format, t.cx, t.cy);
        src.Load(t.source);
        // The whole source is always used. The destination rectangle is copied because the call
        // takes a pointer to a rectangle that is not const.
        RECTL from{0, 0, sw, sh}, to = t.dest;
        ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                                  nullptr, t.mode));
        EXPECT_EQ(dst.Pixels(), t.expected);
    }
}

// The source copy takes its own way through the transfer (columns worked out once, whole rows copied);
// a mask of ones sends the same copy through the pixel-by-pixel way. Both give the same bits for every
// format, odd sizes, sources partly outside their surface, stretches, mirrors, clips, translations and
// sources of either row order.
TEST(EngineStretch, SourceCopyGivesThePixelByPixelBits) {
    struct Geometry {
        const char* name;
        RECTL from, to;
    };
    const Geometry geometries[] = {
        {"1:1", {0, 0, 13, 7}, {2, 1, 15, 8}},
        {"1:1 from a corner", {3, 2, 13, 7}, {0, 0, 10, 5}},
        {"source partly outside", {-3, -2, 11, 6}, {1, 0, 15, 8}},
        {"3:2 up", {1, 0, 11, 6}, {0, 0, 15, 9}},
        {"down", {0, 0, 13, 7}, {1, 1, 8, 5}},
        {"2:1 down", {1, 1, 13, 7}, {0, 0, 6, 3}},
        {"2:1 down, part outside", {-2, 0, 13, 7}, {3, 2, 10, 6}},
        {"mirrored", {0, 0, 13, 7}, {14, 0, 1, 7}},
        {"flipped", {0, 0, 13, 7}, {0, 8, 13, 1}},
    };
    const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    engine::PaletteInfo grey;
    grey.mode = PAL_INDEXED;
    for (int i = 0; i < 256; ++i) {
        grey.entries.push_back(RGB(i, 255 - i, i / 2));
    }
    engine::PaletteInfo bgr;
    bgr.mode = PAL_BGR;
    XLATEOBJ* toColour = engine::CreateXlate(grey, bgr);
    ASSERT_NE(toColour, nullptr);
    Clip clip({{0, 0, 6, 9}, {9, 2, 16, 4}});
    for (ULONG format : formats) {
        for (const Geometry& g : geometries) {
            for (bool clipped : {false, true}) {
                for (bool translated : {false, true}) {
                    for (FLONG order : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
                        if (translated && format != BMF_8BPP) {
                            continue; // the table translates 8-bit values into colour
                        }
                        SCOPED_TRACE(std::string(g.name) + " format " + std::to_string(format) +
                                     (clipped ? " clipped" : "") + (translated ? " translated" : "") +
                                     (order == 0 ? " bottom-up" : ""));
                        const ULONG dstFormat = translated ? BMF_24BPP : format;
                        Surf src(format, 13, 7, order), mask(BMF_1BPP, 13, 7);
                        Surf fast(dstFormat, 16, 9), plain(dstFormat, 16, 9);
                        for (Surf* s : {&src, &fast, &plain}) {
                            const LONG delta = s->so()->lDelta;
                            const size_t stride = static_cast<size_t>(delta < 0 ? -delta : delta);
                            for (LONG y = 0; y < s->so()->sizlBitmap.cy; ++y) {
                                BYTE* row =
                                    static_cast<BYTE*>(s->so()->pvScan0) + static_cast<ptrdiff_t>(y) * delta;
                                for (size_t i = 0; i < stride; ++i) {
                                    row[i] = static_cast<BYTE>((y * stride + i) * 37 + (s == &src ? 11 : 5));
                                }
                            }
                        }
                        BYTE* ones = static_cast<BYTE*>(mask.so()->pvScan0);
                        std::fill(ones, ones + mask.so()->lDelta * 7, BYTE{0xFF});
                        RECTL from = g.from, to = g.to, from2 = g.from, to2 = g.to;
                        POINTL maskAt{g.from.left, g.from.top};
                        XLATEOBJ* xlo = translated ? toColour : nullptr;
                        CLIPOBJ* pco = clipped ? clip.pco : nullptr;
                        ASSERT_TRUE(EngStretchBlt(fast.so(), src.so(), nullptr, pco, xlo, nullptr, nullptr,
                                                  &to, &from, nullptr, COLORONCOLOR));
                        ASSERT_TRUE(EngStretchBlt(plain.so(), src.so(), mask.so(), pco, xlo, nullptr, nullptr,
                                                  &to2, &from2, &maskAt, COLORONCOLOR));
                        const size_t bytes = static_cast<size_t>(fast.so()->lDelta) * 9;
                        const BYTE* a = static_cast<const BYTE*>(fast.so()->pvScan0);
                        const BYTE* b = static_cast<const BYTE*>(plain.so()->pvScan0);
                        EXPECT_EQ(std::vector<BYTE>(a, a + bytes), std::vector<BYTE>(b, b + bytes));
                    }
                }
            }
        }
    }
    engine::DeleteXlate(toColour);
}

TEST(EngineStretch, MaskIsStretchedWithTheSource) {
    Surf src(BMF_8BPP, 2, 1), dst(BMF_8BPP, 4, 1), mask(BMF_1BPP, 2, 1);
    src.Load({"12"});
    mask.Load({"10"});
    RECTL from{0, 0, 2, 1}, to{0, 0, 4, 1};
    POINTL maskAt{0, 0};
    // The mask 10 doubles to 1100 along with the source, which doubles to 1122. The two copies of
    // source pixel 2 meet mask 0 and leave the destination at 0.
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &to, &from,
                              &maskAt, COLORONCOLOR));
    EXPECT_EQ(dst.Pixels(), (Grid{"1100"}));
}

TEST(EngineStretch, RectangularClipFollowsItsBoundsAsTheCallerSetsThem) {
    Surf src(BMF_8BPP, 1, 1), dst(BMF_8BPP, 4, 2);
    src.Load({"5"});
    Clip clip({{0, 0, 2, 2}});
    ASSERT_EQ(clip.pco->iDComplexity, static_cast<BYTE>(DC_RECT));
    // The test keeps the engine's own bounds so that it can put them back before the clip is
    // deleted.
    const RECTL saved = clip.pco->rclBounds;
    clip.pco->rclBounds = RECTL{1, 0, 3, 1}; // moved for the call, as a driver drawing into a band does
    RECTL from{0, 0, 1, 1}, to{0, 0, 4, 2};
    // The stretch would cover all eight pixels with 5. The expected 0550 follows the bounds as
    // changed, columns 1 and 2 of row 0; the rectangle the clip was created from would give 5500
    // in both rows.
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, clip.pco, nullptr, nullptr, nullptr, &to, &from,
                              nullptr, COLORONCOLOR));
    clip.pco->rclBounds = saved;
    EXPECT_EQ(dst.Pixels(), (Grid{"0550", "0000"}));
}

TEST(EngineStretch, RopVariantUsesBrushAndMask) {
    Surf src(BMF_8BPP, 2, 1), dst(BMF_8BPP, 4, 1), mask(BMF_1BPP, 2, 1);
    src.Load({"12"});
    dst.Load({"3333"});
    mask.Load({"01"});
    EngineBrush red(Pattern(1, 1, {RGB(255, 0, 0)})); // entry 9
    RECTL from{0, 0, 2, 1}, to{0, 0, 4, 1};
    POINTL maskAt{0, 0};
    // Mask 1: PATINVERT (P xor D = 9 ^ 3); mask 0: SRCCOPY.
    ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &to,
                                 &from, &maskAt, HALFTONE, red.pbo, 0xCC5A));
    EXPECT_EQ(dst.Pixels(), (Grid{"11AA"}));
    // Without a mask the whole destination takes the foreground operation.
    dst.Load({"3333"});
    ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                                 nullptr, COLORONCOLOR, red.pbo, 0x5A5A));
    EXPECT_EQ(dst.Pixels(), (Grid{"AAAA"}));
}

// ---- Gradients -----------------------------------------------------------------------------------------

struct Rgb8 {
    int r, g, b;
};

TEST(EngineGradient, RectanglesAndTrianglesReachTheirCornerColours) {
    engine::PaletteInfo rgb;
    rgb.mode = PAL_RGB;
    XLATEOBJ* toDevice = engine::CreateXlate(rgb, rgb); // device colours with red in the low byte
    ASSERT_NE(toDevice, nullptr);
    struct Case {
        const char* name;
        std::vector<TRIVERTEX> vertices;
        // Vertex indexes in one flat list: two for a rectangle, three for a triangle.
        std::vector<ULONG> mesh;
        ULONG mode;
        LONG cx, cy;
        std::vector<std::vector<Rgb8>> expected; // rows; {-1,...}: not drawn (stays 0xFFFFFFFF)
    };
    // Vertex colours have 16 bits per channel and a pixel keeps the upper 8, so 0xFF00 is full
    // intensity. Four steps towards it give 0x3FC0, 0x7F80 and 0xBF40, seen as 3F, 7F and BF. The
    // end colour itself belongs to x = 4, which is outside the rectangle.
    const TRIVERTEX black{0, 0, 0, 0, 0, 0}, redEnd{4, 1, 0xFF00, 0, 0, 0};
    const Rgb8 none{-1, -1, -1};
    // In the triangle a pixel mixes its corners with weights (4 - x - y)/4, x/4 and y/4. Pixel
    // (1,0) is three quarters red and one quarter green, BF and 3F. Pixels with x + y = 4 lie on
    // the slanted edge and are not drawn.
    const Case cases[] = {
        {"horizontal",
         {black, redEnd},
         {0, 1},
         GRADIENT_FILL_RECT_H,
         4,
         1,
         {{{0, 0, 0}, {0x3F, 0, 0}, {0x7F, 0, 0}, {0xBF, 0, 0}}}},
        {"horizontal, corners given the other way",
         {redEnd, black},
         {0, 1},
         GRADIENT_FILL_RECT_H,
         4,
         1,
         {{{0, 0, 0}, {0x3F, 0, 0}, {0x7F, 0, 0}, {0xBF, 0, 0}}}},
        {"vertical",
         {{0, 0, 0, 0, 0, 0}, {1, 4, 0, 0xFF00, 0, 0}},
         {0, 1},
         GRADIENT_FILL_RECT_V,
         1,
         4,
         {{{0, 0, 0}}, {{0, 0x3F, 0}}, {{0, 0x7F, 0}}, {{0, 0xBF, 0}}}},
        {"triangle",
         {{0, 0, 0xFF00, 0, 0, 0}, {4, 0, 0, 0xFF00, 0, 0}, {0, 4, 0, 0, 0xFF00, 0}},
         {0, 1, 2},
         GRADIENT_FILL_TRIANGLE,
         4,
         4,
         {{{0xFF, 0, 0}, {0xBF, 0x3F, 0}, {0x7F, 0x7F, 0}, {0x3F, 0xBF, 0}},
          {{0xBF, 0, 0x3F}, {0x7F, 0x3F, 0x3F}, {0x3F, 0x7F, 0x3F}, none},
          {{0x7F, 0, 0x7F}, {0x3F, 0x3F, 0x7F}, none, none},
          {{0x3F, 0, 0xBF}, none, none, none}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Surf s(BMF_32BPP, t.cx, t.cy);
        RECTL all{0, 0, t.cx, t.cy};
        // A drawn pixel is expected to have 0 in its top byte, so this background cannot be
        // mistaken for any gradient colour.
        ASSERT_TRUE(EngEraseSurface(s.so(), &all, 0xFFFFFFFF));
        auto vertices = t.vertices;
        auto mesh = t.mesh;
        // The count of 1 is the number of rectangles or triangles in the mesh, not the number of
        // indexes.
        ASSERT_TRUE(EngGradientFill(s.so(), nullptr, toDevice, vertices.data(),
                                    static_cast<ULONG>(vertices.size()), mesh.data(), 1, &all, nullptr,
                                    t.mode));
        for (LONG y = 0; y < t.cy; ++y) {
            for (LONG x = 0; x < t.cx; ++x) {
                const Rgb8 e = t.expected[y][x];
                // The expected value has red in the low byte, in line with the PAL_RGB target of
                // the translation.
                const ULONG want = e.r < 0 ? 0xFFFFFFFFu : static_cast<ULONG>(e.r | (e.g << 8) | (e.b << 16));
                EXPECT_EQ(s.Get(x, y), want) << "pixel " << x << "," << y;
            }
        }
    }
    engine::DeleteXlate(toDevice);
}

TEST(EngineGradient, WithoutTranslationExtentsLimitAndBadMeshes) {
    Surf s(BMF_32BPP, 4, 1);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 1, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT r{0, 1};
    // The extents cut columns 0 and 3 off without changing the shading: column 1 must be 0x3F red,
    // as in the full gradient, and not start again from black.
    RECTL extents{1, 0, 3, 1};
    // An unassociated 32-bit bitmap takes colours blue in the low byte.
    ASSERT_TRUE(
        EngGradientFill(s.so(), nullptr, nullptr, v, 2, &r, 1, &extents, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(s.Get(0, 0), 0u);
    EXPECT_EQ(s.Get(1, 0), 0x3F0000u);
    EXPECT_EQ(s.Get(2, 0), 0x7F0000u);
    EXPECT_EQ(s.Get(3, 0), 0u);

    // Index 2 is one past the two vertices that are passed.
    GRADIENT_RECT outside{0, 2};
    SetLastError(0);
    EXPECT_FALSE(
        EngGradientFill(s.so(), nullptr, nullptr, v, 2, &outside, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // The gradient modes are 0, 1 and 2, so 3 is the first one that does not exist.
    EXPECT_FALSE(EngGradientFill(s.so(), nullptr, nullptr, v, 2, &r, 1, nullptr, nullptr, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EngGradientFill(s.so(), nullptr, nullptr, nullptr, 0, &r, 1, nullptr, nullptr, 0));
    EXPECT_EQ(s.Get(0, 0), 0u); // nothing drawn by the refused calls
    // An empty mesh is a success with nothing to draw, even with a null mesh pointer.
    EXPECT_TRUE(EngGradientFill(s.so(), nullptr, nullptr, v, 2, nullptr, 0, nullptr, nullptr, 0));
}

// ---- Paths ---------------------------------------------------------------------------------------------

TEST(EngineFillPath, FillModesAndFixedPointSampling) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> rects;
        FLONG mode;
        Grid expected;
    };
    // In the first two cases the pixels of columns 2 and 3 in rows 2 and 3 lie in both rectangles.
    // Alternate mode counts them as enclosed twice, an even number, and leaves them; winding mode
    // sees 2, which is not zero, and fills them. A rectangle from 0.5 to 2.5 contains the integer
    // positions 1 and 2 only.
    const Case cases[] = {
        {"overlap left open by alternate",
         {{0, 0, 4, 4}, {2, 2, 6, 6}},
         FP_ALTERNATEMODE,
         {"111100", "111100", "110011", "110011", "001111", "001111"}},
        {"overlap filled by winding",
         {{0, 0, 4, 4}, {2, 2, 6, 6}},
         FP_WINDINGMODE,
         {"111100", "111100", "111111", "111111", "001111", "001111"}},
        {"half-pixel edges take the integer points inside",
         {{0.5, 0.5, 2.5, 2.5}},
         FP_ALTERNATEMODE,
         {"000000", "011000", "011000", "000000", "000000", "000000"}},
        {"right and bottom edges are left out",
         {{1, 1, 3, 2}},
         FP_WINDINGMODE,
         {"000000", "011000", "000000", "000000", "000000", "000000"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Surf s(BMF_8BPP, 6, 6);
        Path path;
        for (const auto& r : t.rects) {
            path.Rect(r[0], r[1], r[2], r[3]);
        }
        BRUSHOBJ one = Solid(1);
        // A new surface and path for each case keep one picture from showing through in the next.
        ASSERT_TRUE(EngFillPath(s.so(), path.ppo, nullptr, &one, nullptr, R2_COPYPEN, t.mode));
        EXPECT_EQ(s.Pixels(), t.expected);
    }
}

TEST(EngineFillPath, BeziersAreFlattenedAlongTheCurve) {
    // An arch from (0,8) to (16,8) with controls (0,0) and (16,0): its top, at t = 1/2, is (8,2).
    Surf s(BMF_8BPP, 17, 9);
    Path path;
    path.Move(0, 8);
    path.Bezier({{0, 0}, {16, 0}, {16, 8}});
    path.Close();
    BRUSHOBJ one = Solid(1);
    ASSERT_TRUE(EngFillPath(s.so(), path.ppo, nullptr, &one, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    // Inside: between the curve's two sides (at y = 4 they are x = 1.84 and 14.16, at y = 3 x = 3.37 and
    // 12.63); outside: above the top or beyond the sides.
    for (auto [x, y] : {std::pair{8, 3}, {8, 7}, {3, 4}, {13, 4}, {4, 3}}) {
        EXPECT_EQ(s.Get(x, y), 1u) << x << "," << y;
    }
    // Joining the control points with straight lines would give a rectangle reaching up to y = 0
    // that covers each of these points, so they tell a followed curve from its control polygon.
    for (auto [x, y] : {std::pair{8, 1}, {7, 2}, {1, 4}, {15, 4}, {3, 3}}) {
        EXPECT_EQ(s.Get(x, y), 0u) << x << "," << y;
    }

    // Béziers whose controls lie on their chords fill as the polygon of the chords.
    Surf a(BMF_8BPP, 6, 6), b(BMF_8BPP, 6, 6);
    Path straight, curved;
    straight.Rect(1, 1, 5, 4);
    curved.Move(1, 1);
    // Both controls lie on y = 1 between the ends (1,1) and (5,1), so the curve is the same
    // straight edge that Rect draws in the other path.
    curved.Bezier({{2, 1}, {4, 1}, {5, 1}});
    curved.Lines({{5, 4}, {1, 4}});
    curved.Close();
    ASSERT_TRUE(EngFillPath(a.so(), straight.ppo, nullptr, &one, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    ASSERT_TRUE(EngFillPath(b.so(), curved.ppo, nullptr, &one, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
    EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(EngineFillPath, PatternBrushAndClip) {
    Surf s(BMF_8BPP, 4, 2);
    Path path;
    path.Rect(0, 0, 4, 2);
    // Pattern column 0 is white, so destination columns 0 and 2 would both be painted. The clip
    // starts at column 1 and leaves just column 2.
    Clip clip({{1, 0, 4, 2}});
    // White (15) and black (0) alternating, the black transparent: only the white pixels paint.
    EngineBrush brush(Pattern(2, 1, {RGB(255, 255, 255), RGB(0, 0, 0)}, {0, 1}));
    s.Load({"2222", "2222"});
    POINTL org{0, 0};
    ASSERT_TRUE(EngFillPath(s.so(), path.ppo, clip.pco, brush.pbo, &org, R2_COPYPEN, FP_WINDINGMODE));
    EXPECT_EQ(s.Pixels(), (Grid{"22F2", "22F2"}));
}

// Line attributes for lines one pixel wide, whose width and style lengths are integers. The style
// is not copied: pstyle points into the caller's vector, which has to outlive the result and must
// not be resized.
LINEATTRS Cosmetic(FLONG fl = 0, std::vector<FLOAT_LONG>* style = nullptr) {
    LINEATTRS la{};
    la.fl = fl;
    la.elWidth.l = 1;
    if (style) {
        la.cstyle = static_cast<ULONG>(style->size());
        la.pstyle = style->data();
    }
    return la;
}

// FLOAT_LONG is a union, and the kind of line decides which member counts: L makes the whole pixel
// lengths of cosmetic lines, E the floating point ones of geometric lines.
FLOAT_LONG L(LONG v) {
    FLOAT_LONG f;
    f.l = v;
    return f;
}
FLOAT_LONG E(FLOAT v) {
    FLOAT_LONG f;
    f.e = v;
    return f;
}

TEST(EngineStrokePath, CosmeticLinesLeaveOutTheirLastPoint) {
    // Declared ahead of the table because the styled cases keep pointers to its data.
    std::vector<FLOAT_LONG> twoOne{L(2), L(1)};
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        bool closed;
        LINEATTRS la;
        Grid expected;
    };
    // In the open polyline the corner (4,0) is drawn as the start of the second line and only
    // (4,3) stays empty. Styles repeat along the line: 2 on and 1 off gives 110110, and
    // LA_STARTGAP makes the first length the gap, which gives 001001. In the last case 0.4, 3.6
    // and 1.5 round to 0, 4 and 2, so columns 0 to 3 of row 2 are set.
    const Case cases[] = {
        {"open polyline",
         {{0, 0}, {4, 0}, {4, 3}},
         false,
         Cosmetic(),
         {"111110", "000010", "000010", "000000"}},
        {"closed figure draws its closing line",
         {{0, 0}, {3, 0}, {3, 2}, {0, 2}},
         true,
         Cosmetic(),
         {"111100", "100100", "111100", "000000"}},
        {"alternate pixels",
         {{0, 0}, {6, 0}},
         false,
         Cosmetic(LA_ALTERNATE),
         {"101010", "000000", "000000", "000000"}},
        {"style of two on, one off",
         {{0, 0}, {6, 0}},
         false,
         Cosmetic(LA_STYLED, &twoOne),
         {"110110", "000000", "000000", "000000"}},
        {"style starting with the gap",
         {{0, 0}, {6, 0}},
         false,
         Cosmetic(LA_STYLED | LA_STARTGAP, &twoOne),
         {"001001", "000000", "000000", "000000"}},
        {"coordinates round to the nearest pixel",
         {{0.4, 1.5}, {3.6, 1.5}},
         false,
         Cosmetic(),
         {"000000", "000000", "111100", "000000"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Surf s(BMF_8BPP, 6, 4);
        Path path;
        // The first point only sets the position; each of the others adds a line.
        path.Move(t.points[0].first, t.points[0].second);
        path.Lines({t.points.begin() + 1, t.points.end()});
        if (t.closed) {
            path.Close();
        }
        BRUSHOBJ one = Solid(1);
        LINEATTRS la = t.la;
        ASSERT_TRUE(EngStrokePath(s.so(), path.ppo, nullptr, nullptr, &one, nullptr, &la, R2_COPYPEN));
        EXPECT_EQ(s.Pixels(), t.expected);
    }
}

TEST(EngineStrokePath, GeometricWidthsCapsTransformsAndDashes) {
    // Scales by two in both directions, with no shift.
    XFORMOBJ* twice = engine::CreateXform(XFORM{2, 0, 0, 2, 0, 0});
    ASSERT_NE(twice, nullptr);
    // Geometric dash lengths are floating point, hence E rather than L.
    std::vector<FLOAT_LONG> dash{E(2), E(2)};
    struct Case {
        const char* name;
        FLOAT width;
        ULONG cap;
        XFORMOBJ* xo;
        std::vector<FLOAT_LONG>* style;
        std::pair<double, double> from, to;
        Grid expected;
    };
    // A width of 3 around y = 2 spans 0.5 to 3.5 and so takes rows 1 to 3. The transform scales
    // the pen but not the path: 1.5 doubled gives the same picture from the same points. Square
    // ends add 1.5 on each side, from -0.5 to 7.5, which takes columns 0 to 7. The dashes cover 0
    // to 2 and 4 to 6, that is columns 0, 1, 4 and 5.
    const Case cases[] = {
        {"3 wide, butt ends",
         3,
         ENDCAP_BUTT,
         nullptr,
         nullptr,
         {1, 2},
         {6, 2},
         {"000000000", "011111000", "011111000", "011111000", "000000000"}},
        {"1.5 wide in world units, doubled by the transform",
         1.5f,
         ENDCAP_BUTT,
         twice,
         nullptr,
         {1, 2},
         {6, 2},
         {"000000000", "011111000", "011111000", "011111000", "000000000"}},
        {"square ends reach half the width further",
         3,
         ENDCAP_SQUARE,
         nullptr,
         nullptr,
         {1, 2},
         {6, 2},
         {"000000000", "111111110", "111111110", "111111110", "000000000"}},
        {"dashes of two on, two off",
         3,
         ENDCAP_BUTT,
         nullptr,
         &dash,
         {0, 1},
         {8, 1},
         {"110011000", "110011000", "110011000", "000000000", "000000000"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Surf s(BMF_8BPP, 9, 5);
        Path path;
        path.Move(t.from.first, t.from.second);
        path.Lines({t.to});
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC | (t.style ? LA_STYLED : 0);
        la.iEndCap = t.cap;
        // The path is a single line, so there is no corner where the join could show.
        la.iJoin = JOIN_ROUND;
        // Geometric lines take their width from the floating point member, unlike the integer that
        // Cosmetic sets.
        la.elWidth.e = t.width;
        if (t.style) {
            la.cstyle = static_cast<ULONG>(t.style->size());
            la.pstyle = t.style->data();
        }
        BRUSHOBJ one = Solid(1);
        ASSERT_TRUE(EngStrokePath(s.so(), path.ppo, nullptr, t.xo, &one, nullptr, &la, R2_COPYPEN));
        EXPECT_EQ(s.Pixels(), t.expected);
    }
    engine::DeleteXform(twice);
}

TEST(EngineStrokeAndFillPath, OutlineOverInterior) {
    Surf s(BMF_8BPP, 5, 4);
    Path path;
    path.Rect(0, 0, 4, 3);
    BRUSHOBJ edge = Solid(2), inside = Solid(1);
    LINEATTRS la = Cosmetic();
    // The fill covers columns 0 to 3 and rows 0 to 2, so the top row and left column belong to
    // both interior and outline. They are expected as 2, which holds only if the outline is drawn
    // after the fill.
    ASSERT_TRUE(EngStrokeAndFillPath(s.so(), path.ppo, nullptr, nullptr, &edge, &la, &inside, nullptr,
                                     R2_COPYPEN, FP_ALTERNATEMODE));
    // The outline's right and bottom lines lie outside the filled interior.
    EXPECT_EQ(s.Pixels(), (Grid{"22222", "21112", "21112", "22222"}));
}

// ---- Lines and paints ----------------------------------------------------------------------------------

TEST(EngineLineTo, DrawsWithTheMixAndWithoutTheEndPoint) {
    Surf s(BMF_1BPP, 4, 4);
    BRUSHOBJ one = Solid(1);
    ASSERT_TRUE(EngLineTo(s.so(), nullptr, &one, 0, 0, 3, 3, nullptr, R2_COPYPEN));
    EXPECT_EQ(s.Pixels(), (Grid{"1000", "0100", "0010", "0000"}));
    // Inverts columns 3, 2 and 1 of row 1 and leaves out column 0, the end point. Column 1 was set
    // by the diagonal, so it turns to 0 and the row changes from 0100 to 0011.
    ASSERT_TRUE(EngLineTo(s.so(), nullptr, &one, 3, 1, 0, 1, nullptr, R2_NOT)); // right to left
    EXPECT_EQ(s.Pixels(), (Grid{"1000", "0011", "0010", "0000"}));
    Clip clip({{0, 0, 2, 4}});
    // The line would cross the whole of row 3, but the clip lets columns 0 and 1 through.
    ASSERT_TRUE(EngLineTo(s.so(), clip.pco, &one, 0, 3, 4, 3, nullptr, R2_XORPEN));
    EXPECT_EQ(s.Pixels(), (Grid{"1000", "0011", "0010", "1100"}));
}

TEST(EnginePaint, PaintsTheClipArea) {
    Surf s(BMF_8BPP, 4, 2);
    s.Load({"1111", "1111"});
    Clip clip({{0, 0, 1, 2}, {2, 0, 4, 1}});
    BRUSHOBJ three = Solid(3);
    // Within the clip each pixel becomes 1 ^ 3 = 2. The two rectangles are open at column 0 in
    // both rows and at columns 2 and 3 in row 0.
    ASSERT_TRUE(EngPaint(s.so(), clip.pco, &three, nullptr, R2_XORPEN));
    EXPECT_EQ(s.Pixels(), (Grid{"2122", "2111"}));
}

TEST(EnginePaint, PatternColoursFollowTheDevicePalette) {
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    ASSERT_NE(rgb, nullptr);
    HDEV hdev = engine::CreateDevice();
    // The device gets the palette here, before a surface is tied to it, so that the pattern's RGB
    // colours can be turned into pixel values of that palette.
    engine::SetDevicePdev(hdev, nullptr, rgb);
    EngineBrush red(Pattern(1, 1, {RGB(255, 0, 0)}));
    Clip clip({{0, 0, 1, 1}});
    Surf own(BMF_24BPP, 1, 1), device(BMF_24BPP, 1, 1);
    // The two surfaces are otherwise alike; this association is the one difference between them
    // that the expected values below rest on.
    ASSERT_TRUE(EngAssociateSurface(device.so()->hsurf, hdev, 0));
    ASSERT_TRUE(EngPaint(own.so(), clip.pco, red.pbo, nullptr, R2_COPYPEN));
    ASSERT_TRUE(EngPaint(device.so(), clip.pco, red.pbo, nullptr, R2_COPYPEN));
    EXPECT_EQ(own.Get(0, 0), 0xFF0000u);    // a plain bitmap: blue in the low byte
    EXPECT_EQ(device.Get(0, 0), 0x0000FFu); // the device's palette: red in the low byte
    // The device was handed the palette, so it is deleted first, and deleting the palette is then
    // expected to succeed.
    engine::DeleteDevice(hdev);
    EXPECT_TRUE(EngDeletePalette(rgb));
}

// ---- Far coordinates -----------------------------------------------------------------------------------

TEST(EngineDrawing, FarCoordinatesDrawWhatReachesTheSurface) {
    BRUSHOBJ one = Solid(1);
    Surf lines(BMF_1BPP, 4, 2);
    // The ends are 4,000,000,000 apart, more than a signed 32 bit integer holds (2,147,483,647),
    // so the length has to be worked out in a wider type. The surface sees a full row 1 here and a
    // full column 2 from the next call.
    ASSERT_TRUE(EngLineTo(lines.so(), nullptr, &one, -2000000000, 1, 2000000000, 1, nullptr, R2_COPYPEN));
    ASSERT_TRUE(EngLineTo(lines.so(), nullptr, &one, 2, 2000000000, 2, -2000000000, nullptr, R2_COPYPEN));
    EXPECT_EQ(lines.Pixels(), (Grid{"0010", "1111"}));

    Surf wide(BMF_8BPP, 6, 5);
    Path stroke;
    // In 28.4 each end is 1.6 billion in size and still fits, but the distance between them, 3.2
    // billion, does not fit in a signed 32 bit value.
    stroke.Move(-100000000, 2);
    stroke.Lines({{100000000, 2}});
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.e = 3;
    ASSERT_TRUE(EngStrokePath(wide.so(), stroke.ppo, nullptr, nullptr, &one, nullptr, &la, R2_COPYPEN));
    EXPECT_EQ(wide.Pixels(), (Grid{"000000", "111111", "111111", "111111", "000000"}));

    Surf filled(BMF_8BPP, 3, 2);
    Path huge;
    // No edge of this rectangle comes near the surface, so each pixel has to be recognised as
    // inside from edges far away.
    huge.Rect(-100000000, -100000000, 100000000, 100000000);
    ASSERT_TRUE(EngFillPath(filled.so(), huge.ppo, nullptr, &one, nullptr, R2_COPYPEN, FP_WINDINGMODE));
    EXPECT_EQ(filled.Pixels(), (Grid{"111", "111"}));

    Surf shaded(BMF_32BPP, 3, 3);
    // Products of two edge lengths reach 2e9 * 2e9 = 4e18, and a further factor of 0xFF00 would
    // pass the range of 64 bits. With the same red at each corner, the result must be exactly FF
    // everywhere; a slight loss in the interpolation would show as FE.
    TRIVERTEX v[3] = {{-1000000000, -1000000000, 0xFF00, 0, 0, 0},
                      {1000000000, -1000000000, 0xFF00, 0, 0, 0},
                      {0, 1000000000, 0xFF00, 0, 0, 0}};
    GRADIENT_TRIANGLE t{0, 1, 2};
    ASSERT_TRUE(EngGradientFill(shaded.so(), nullptr, nullptr, v, 3, &t, 1, nullptr, nullptr,
                                GRADIENT_FILL_TRIANGLE));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(shaded.Get(x, y), 0xFF0000u) << x << "," << y; // red, blue in the low byte
        }
    }
}

// ---- Bad input -----------------------------------------------------------------------------------------

TEST(EngineDrawing, RefusesWhatItCannotTrust) {
    Surf dst(BMF_8BPP, 4, 4), src(BMF_8BPP, 4, 4), colourMask(BMF_8BPP, 4, 4);
    dst.Load({"5555", "5555", "5555", "5555"});
    // A copy of a genuine SURFOBJ, so its fields all look right. It can be refused only because
    // the engine did not hand out this object.
    SURFOBJ stranger = *dst.so();
    CLIPOBJ strangeClip{};
    // Trivial complexity would otherwise mean that no clipping is needed, so using this object
    // unchecked would simply draw.
    strangeClip.iDComplexity = DC_TRIVIAL;
    XLATEOBJ strangeXlate{};
    BRUSHOBJ patternless = Solid(0xFFFFFFFF); // not solid, and not an engine brush
    // A default description, whose pattern has not been set: the brush is made by the engine but
    // has nothing to paint with.
    engine::BrushDesc noPattern;
    BRUSHOBJ* engineNoPattern = engine::CreateBrush(noPattern);
    PATHOBJ strangePath{};
    Path path;
    path.Rect(0, 0, 2, 2);
    BRUSHOBJ one = Solid(1);
    RECTL all{0, 0, 4, 4}, from{0, 0, 4, 4}, emptySrc{1, 1, 1, 3};
    POINTL zero{0, 0};
    LINEATTRS la = Cosmetic();
    // EngPaint needs a clip, so the brush and mix cases pass this valid one and can fail only for
    // the reason they name.
    CLIPOBJ* everywhere = engine::CreateTrivialClip(all);
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        DWORD error;
    };
    // Each entry spoils one argument of a call. The lambdas capture by reference and run in the
    // loop below, while the locals are alive. 0xAACC has different halves and so needs a mask to
    // choose between them. Binary mixes run from 1 to 16, so 0 is too low, and 0x1111, with 0x11 =
    // 17 in each byte, is one too high.
    const Case cases[] = {
        {"null target",
         [&] {
             return EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &one,
                              nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"SURFOBJ the engine never made",
         [&] {
             return EngBitBlt(&stranger, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &one,
                              nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown clip",
         [&] {
             return EngBitBlt(dst.so(), nullptr, nullptr, &strangeClip, nullptr, &all, nullptr, nullptr, &one,
                              nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown translation",
         [&] { return EngCopyBits(dst.so(), src.so(), nullptr, &strangeXlate, &all, &zero); },
         ERROR_INVALID_PARAMETER},
        {"brush needed but missing",
         [&] {
             return EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr,
                              nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"pattern brush the engine cannot draw",
         [&] {
             return EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr,
                              &patternless, nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"engine brush without a pattern",
         [&] { return EngPaint(dst.so(), everywhere, engineNoPattern, nullptr, R2_COPYPEN); },
         ERROR_INVALID_PARAMETER},
        {"source needed but missing",
         [&] {
             // SRCCOPY reads a source, so giving the source point without a surface is not enough.
             return EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, &zero, nullptr, nullptr,
                              nullptr, 0xCCCC);
         },
         ERROR_INVALID_PARAMETER},
        {"source point missing",
         [&] {
             // The opposite case: the surface is there, but nothing says which of its pixels
             // belongs to the target's corner.
             return EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr,
                              nullptr, 0xCCCC);
         },
         ERROR_INVALID_PARAMETER},
        {"mask needed but missing",
         [&] {
             return EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &all, &zero, &zero, nullptr,
                              nullptr, 0xAACC);
         },
         ERROR_INVALID_PARAMETER},
        {"mask of more than one bit",
         [&] {
             return EngBitBlt(dst.so(), src.so(), colourMask.so(), nullptr, nullptr, &all, &zero, &zero,
                              nullptr, nullptr, 0xAACC);
         },
         ERROR_INVALID_PARAMETER},
        {"no target rectangle",
         [&] {
             return EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &one,
                              nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown stretch mode",
         [&] {
             // The stretch modes end at 4, HALFTONE.
             return EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &all,
                                  &from, nullptr, 5);
         },
         ERROR_INVALID_PARAMETER},
        {"empty stretch source",
         [&] {
             // The rectangle from (1,1) to (1,3) has height but no width, so there is no column to
             // scale from.
             return EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &all,
                                  &emptySrc, nullptr, COLORONCOLOR);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown path",
         [&] {
             return EngFillPath(dst.so(), &strangePath, nullptr, &one, nullptr, R2_COPYPEN, FP_ALTERNATEMODE);
         },
         ERROR_INVALID_PARAMETER},
        {"no fill mode",
         [&] { return EngFillPath(dst.so(), path.ppo, nullptr, &one, nullptr, R2_COPYPEN, 0); },
         ERROR_INVALID_PARAMETER},
        {"no line attributes",
         [&] {
             return EngStrokePath(dst.so(), path.ppo, nullptr, nullptr, &one, nullptr, nullptr, R2_COPYPEN);
         },
         ERROR_INVALID_PARAMETER},
        {"mix without a raster operation", [&] { return EngPaint(dst.so(), everywhere, &one, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"mix past the raster operations",
         [&] { return EngLineTo(dst.so(), nullptr, &one, 0, 0, 3, 3, nullptr, 0x1111); },
         ERROR_INVALID_PARAMETER},
        {"paint without a clip", [&] { return EngPaint(dst.so(), nullptr, &one, nullptr, R2_COPYPEN); },
         ERROR_INVALID_PARAMETER},
        {"line on a stranger",
         [&] { return EngLineTo(&stranger, nullptr, &one, 0, 0, 3, 3, nullptr, R2_COPYPEN); },
         ERROR_INVALID_PARAMETER},
        {"stroke and fill without attributes",
         [&] {
             return EngStrokeAndFillPath(dst.so(), path.ppo, nullptr, nullptr, &one, nullptr, &one, nullptr,
                                         R2_COPYPEN, FP_ALTERNATEMODE);
         },
         ERROR_INVALID_PARAMETER},
        {"stroke with a stranger clip",
         [&] {
             // Path, brush and line attributes are valid here, which leaves the clip as the reason
             // for the refusal.
             return EngStrokePath(dst.so(), path.ppo, &strangeClip, nullptr, &one, nullptr, &la, R2_COPYPEN);
         },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Clears the error left by the previous case, which would otherwise satisfy the comparison
        // even if this call set none.
        SetLastError(0);
        EXPECT_FALSE(t.call());
        EXPECT_EQ(GetLastError(), t.error);
        // Repeated after each case, so that a call which reports failure after drawing something
        // is caught under its own name.
        EXPECT_EQ(dst.Pixels(), (Grid{"5555", "5555", "5555", "5555"})); // nothing drawn
    }
    engine::DeleteBrush(engineNoPattern);
    engine::DeleteClip(everywhere);
}

} // namespace
