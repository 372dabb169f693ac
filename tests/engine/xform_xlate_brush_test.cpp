// Engine transforms (complexity, application and inversion with rounding), colour translation between
// engine palettes, and brush colour and realisation.
#include <vector>

#include <testkit/fixture.hpp>
#include <winddi.h>
#include <winplat/engine.hpp>

namespace {

using winplat::engine::CreateXform;
using winplat::engine::DeleteXform;

class EngineXform : public testkit::MachineTest {};

TEST_F(EngineXform, ComplexityAndMatrix) {
    struct Case {
        XFORM x;
        ULONG complexity;
    };
    // The class is the simplest that fits: an offset requires both scale factors to be 1, a scale
    // may also carry an offset, and anything with off-diagonal terms is general.
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, GX_IDENTITY}, {{1, 0, 0, 1, 5, 0}, GX_OFFSET},   {{2, 0, 0, 3, 0, 0}, GX_SCALE},
        {{2, 0, 0, 3, 10, -5}, GX_SCALE},  {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
    };
    for (const Case& t : cases) {
        XFORMOBJ* xo = CreateXform(t.x);
        XFORML m{};
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, &m), t.complexity);
        // The matrix is optional; a null pointer still returns the complexity.
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), t.complexity);
        // Exact comparison is fine here, since the values are small whole numbers that a float
        // holds exactly.
        EXPECT_TRUE(m.eM11 == t.x.eM11 && m.eM12 == t.x.eM12 && m.eM21 == t.x.eM21 && m.eM22 == t.x.eM22 &&
                    m.eDx == t.x.eDx && m.eDy == t.x.eDy);
        FLOATOBJ_XFORM f{};
        EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xo, &f), t.complexity);
        EXPECT_EQ(f.eM22, t.x.eM22);
        DeleteXform(xo);
    }
    // An object that CreateXform did not make is answered with DDI_ERROR, which is none of the
    // complexity values.
    XFORMOBJ foreign{};
    EXPECT_EQ(XFORMOBJ_iGetXform(&foreign, nullptr), DDI_ERROR);
}

TEST_F(EngineXform, AppliesAndInvertsWithRounding) {
    struct Case {
        XFORM x;
        ULONG mode;
        POINTL in;
        POINTL out;
    };
    // Forward, x becomes 2x + 10 and y becomes 3y - 5, so (1, 1) gives (12, -2). The FX modes
    // count in sixteenths of a pixel, which turns that into (192, -32).
    const XFORM scale{2, 0, 0, 3, 10, -5};
    // 3 and -3 become 1.5 and -1.5, which round to 2 and -1. In sixteenths a half is exactly 8, so
    // XF_LTOFX loses nothing.
    const XFORM half{0.5f, 0, 0, 0.5f, 0, 0};
    // One third has no exact float, so these cases show rounding to the nearest value: 4 / 3 =
    // 1.33 gives 1, and 16 / 3 = 5.33 gives 5.
    const XFORM third{1.0f / 3, 0, 0, 1.0f / 3, 0, 0};
    // The off-diagonal terms swap the axes. (3, 4) goes to (-4, 3), and the inverse mode must
    // bring it back.
    const XFORM turn{0, 1, -1, 0, 0, 0}; // (x, y) -> (-y, x)
    const Case cases[] = {
        {scale, XF_LTOL, {1, 1}, {12, -2}},        {scale, XF_LTOFX, {1, 1}, {192, -32}},
        {scale, XF_INV_LTOL, {12, -2}, {1, 1}},    {scale, XF_INV_FXTOL, {192, -32}, {1, 1}},
        {scale, XF_INV_FXTOL, {200, -40}, {1, 1}}, // (12.5 - 10) / 2 = 1.25 and (-2.5 + 5) / 3 = 0.83
        {half, XF_LTOL, {3, -3}, {2, -1}},         // halves round towards positive infinity
        {half, XF_LTOL, {1, -1}, {1, 0}},          {half, XF_LTOFX, {1, -1}, {8, -8}},
        {third, XF_LTOFX, {1, 2}, {5, 11}}, // 5.33 and 10.67
        {third, XF_LTOL, {4, -4}, {1, -1}},        {turn, XF_LTOL, {3, 4}, {-4, 3}},
        {turn, XF_INV_LTOL, {-4, 3}, {3, 4}},      {turn, XF_LTOFX, {3, 4}, {-64, 48}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << t.mode << " (" << t.in.x << "," << t.in.y << ")");
        XFORMOBJ* xo = CreateXform(t.x);
        // Two equal points are passed and the second result is checked, so handling just the first
        // point would be noticed.
        POINTL in[2] = {t.in, t.in};
        POINTL out[2] = {};
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, t.mode, 2, in, out));
        EXPECT_EQ(out[1].x, t.out.x);
        EXPECT_EQ(out[1].y, t.out.y);
        // Input and output may be the same array. Both coordinates must be read before either is
        // written, or the rotation would use a new x to compute y.
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, t.mode, 1, in, in)) << "in place";
        EXPECT_EQ(in[0].x, t.out.x);
        EXPECT_EQ(in[0].y, t.out.y);
        DeleteXform(xo);
    }
}

TEST_F(EngineXform, RefusesSingularInversesAndBadModes) {
    // The determinant is 1 * 4 - 2 * 2 = 0: the plane collapses onto a line. Points can still be
    // mapped forward, but there is no way back.
    XFORMOBJ* flat = CreateXform(XFORM{1, 2, 2, 4, 0, 0});
    POINTL p{1, 1};
    EXPECT_TRUE(XFORMOBJ_bApplyXform(flat, XF_LTOL, 1, &p, &p));
    EXPECT_FALSE(XFORMOBJ_bApplyXform(flat, XF_INV_LTOL, 1, &p, &p));
    // The modes run from 0 to 3, so 4 is the first invalid one.
    EXPECT_FALSE(XFORMOBJ_bApplyXform(flat, 4, 1, &p, &p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // 100 * 1e9 is 1e11, beyond a 32-bit LONG even before the factor 16 of the FX format. The call
    // must fail instead of returning a wrapped number.
    XFORMOBJ* big = CreateXform(XFORM{1e9f, 0, 0, 1, 0, 0});
    POINTL q{100, 0};
    EXPECT_FALSE(XFORMOBJ_bApplyXform(big, XF_LTOFX, 1, &q, &q));
    DeleteXform(big);
    DeleteXform(flat);
}

class EngineXlate : public testkit::MachineTest {
protected:
    // The base fixture is set up first and torn down last, so the palettes exist only while it is
    // active.
    void SetUp() override {
        MachineTest::SetUp();
        // Entries are COLORREFs, with red in the low byte. That is also the layout of PAL_RGB;
        // PAL_BGR has red in the high byte.
        ULONG entries[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 255)};
        rgb_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        bgr_ = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        // The masks are given in the order red, green, blue. This palette has 6 bits of green
        // where the 555 one below has 5.
        b565_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
        b555_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F);
        indexed_ = EngCreatePalette(PAL_INDEXED, 4, entries, 0, 0, 0);
        ASSERT_TRUE(rgb_ && bgr_ && b565_ && b555_ && indexed_);
    }
    void TearDown() override {
        for (HPALETTE p : {rgb_, bgr_, b565_, b555_, indexed_}) {
            // Each delete must succeed, so a test may not delete one of the shared palettes
            // itself.
            EXPECT_TRUE(EngDeletePalette(p));
        }
        MachineTest::TearDown();
    }

public:
    // Public because the test bodies are derived classes that form pointers such as
    // &EngineXlate::rgb_, and C++ does not allow that for a protected member named through the
    // base class.
    HPALETTE rgb_{}, bgr_{}, b565_{}, b555_{}, indexed_{};
};

TEST_F(EngineXlate, TranslatesBetweenPalettes) {
    struct Case {
        const char* name;
        // Pointers to members let the table name the fixture's palettes; they are resolved with
        // this->* in the loop.
        HPALETTE EngineXlate::*src;
        HPALETTE EngineXlate::*dst;
        ULONG in;
        ULONG out;
    };
    using X = EngineXlate;
    // Narrow channels widen by repeating their top bits. In 0x8410 red is 0x10, giving 0x80 | 0x04
    // = 0x84, and green is 0x20, giving 0x80 | 0x02 = 0x82. Going back keeps the top bits, so 0x84
    // >> 3 is 0x10 again. For an indexed destination the closest entry wins: (200, 30, 20) is
    // nearer to red than to black, so the answer is index 1.
    const Case cases[] = {
        {"RGB identity", &X::rgb_, &X::rgb_, 0x123456, 0x123456},
        {"RGB identity drops the top byte", &X::rgb_, &X::rgb_, 0xFF000000, 0},
        {"BGR to RGB red", &X::bgr_, &X::rgb_, 0x0000FF, 0xFF0000},
        {"BGR to RGB green", &X::bgr_, &X::rgb_, 0x00FF00, 0x00FF00},
        {"BGR to RGB blue", &X::bgr_, &X::rgb_, 0xFF0000, 0x0000FF},
        {"BGR to RGB top byte", &X::bgr_, &X::rgb_, 0xFF000000, 0},
        {"RGB to BGR", &X::rgb_, &X::bgr_, RGB(0x12, 0x34, 0x56), 0x123456},
        {"565 red", &X::b565_, &X::rgb_, 0xF800, RGB(255, 0, 0)},
        {"565 green", &X::b565_, &X::rgb_, 0x07E0, RGB(0, 255, 0)},
        {"565 blue", &X::b565_, &X::rgb_, 0x001F, RGB(0, 0, 255)},
        {"565 middle grey widens by repeating bits", &X::b565_, &X::rgb_, 0x8410, RGB(0x84, 0x82, 0x84)},
        {"RGB to 565", &X::rgb_, &X::b565_, RGB(0x84, 0x82, 0x84), 0x8410},
        {"RGB to 565 white", &X::rgb_, &X::b565_, RGB(255, 255, 255), 0xFFFF},
        {"555 white", &X::b555_, &X::bgr_, 0x7FFF, 0xFFFFFF},
        {"555 to 565", &X::b555_, &X::b565_, 0x7C00, 0xF800},
        {"indexed to RGB", &X::indexed_, &X::rgb_, 1, RGB(255, 0, 0)},
        {"indexed to BGR", &X::indexed_, &X::bgr_, 1, 0xFF0000},
        {"indexed past its end", &X::indexed_, &X::rgb_, 9, 0},
        {"RGB to indexed, nearest red", &X::rgb_, &X::indexed_, RGB(200, 30, 20), 1},
        {"RGB to indexed, nearest white", &X::rgb_, &X::indexed_, RGB(250, 250, 240), 3},
        {"RGB to indexed, nearest black", &X::rgb_, &X::indexed_, RGB(10, 10, 10), 0},
        {"indexed identity", &X::indexed_, &X::indexed_, 2, 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        XLATEOBJ* xlo = winplat::engine::CreateXlate(this->*t.src, this->*t.dst);
        ASSERT_NE(xlo, nullptr);
        EXPECT_EQ(XLATEOBJ_iXlate(xlo, t.in), t.out);
        // XO_TRIVIAL must be set exactly when source and destination are the same palette. A
        // driver may skip translation when it sees the flag, so setting it wrongly would give
        // wrong colours.
        EXPECT_EQ((xlo->flXlate & XO_TRIVIAL) != 0, t.src == t.dst);
        winplat::engine::DeleteXlate(xlo);
    }
}

TEST_F(EngineXlate, IndexedSourcesGiveATable) {
    XLATEOBJ* xlo = winplat::engine::CreateXlate(indexed_, bgr_);
    ASSERT_NE(xlo, nullptr);
    // Compared as a whole, so no other flag may be set beside XO_TABLE.
    EXPECT_EQ(xlo->flXlate, static_cast<FLONG>(XO_TABLE));
    EXPECT_EQ(xlo->iSrcType, PAL_INDEXED);
    EXPECT_EQ(xlo->iDstType, PAL_BGR);
    ASSERT_EQ(xlo->cEntries, 4u);
    ASSERT_EQ(XLATEOBJ_piVector(xlo), xlo->pulXlate);
    // The table holds destination values, one per source index. Entry 1 is red, RGB(255, 0, 0) =
    // 0x0000FF in the source and 0xFF0000 in BGR.
    EXPECT_EQ(std::vector<ULONG>(xlo->pulXlate, xlo->pulXlate + 4),
              (std::vector<ULONG>{0, 0xFF0000, 0x00FF00, 0xFFFFFF}));

    // With no buffer the call returns how many entries there are.
    EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, 0, nullptr), 4u);
    ULONG colours[4] = {};
    // The source colours come back untranslated. Entry 2 of the palette is green, so the 0 checked
    // below shows that the third slot was left alone.
    EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, 2, colours), 2u);
    EXPECT_EQ(colours[1], RGB(255, 0, 0));
    EXPECT_EQ(colours[2], 0u) << "only cPal entries are written";
    // BGR has its red mask in the high byte, and the masks arrive as red, green, blue.
    EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_DESTBITFIELDS, 3, colours), 3u);
    EXPECT_EQ(std::vector<ULONG>(colours, colours + 3), (std::vector<ULONG>{0xFF0000, 0xFF00, 0xFF}));
    // An indexed source has no masks, so nothing is returned.
    EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCBITFIELDS, 3, colours), 0u);
    winplat::engine::DeleteXlate(xlo);

    // A source with 16-bit values gets no table. Its colours are converted through the masks, and
    // those can be asked for.
    XLATEOBJ* direct = winplat::engine::CreateXlate(b565_, rgb_);
    EXPECT_EQ(XLATEOBJ_piVector(direct), nullptr);
    EXPECT_EQ(XLATEOBJ_cGetPalette(direct, XO_SRCBITFIELDS, 3, colours), 3u);
    EXPECT_EQ(std::vector<ULONG>(colours, colours + 3), (std::vector<ULONG>{0xF800, 0x07E0, 0x001F}));
    winplat::engine::DeleteXlate(direct);
}

TEST_F(EngineXlate, BadPalettesAreRefused) {
    ULONG one = 0;
    struct Case {
        ULONG mode, count;
        ULONG* colours;
        FLONG r, g, b;
    };
    // In the overlapping case 0xF800 and 0x0FE0 share bit 0x0800. 0x0505 has gaps between its
    // bits, and the case after it has no red mask at all. An indexed palette needs both a count
    // and a colour array.
    const Case cases[] = {
        {PAL_INDEXED, 0, &one, 0, 0, 0},
        {PAL_INDEXED, 4, nullptr, 0, 0, 0},
        {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x0FE0, 0x001F}, // overlapping
        {PAL_BITFIELDS, 0, nullptr, 0x0505, 0x00F0, 0x000F}, // not contiguous
        {PAL_BITFIELDS, 0, nullptr, 0, 0x00F0, 0x000F},
        {PAL_CMYK, 0, nullptr, 0, 0, 0},
        {0x40, 0, nullptr, 0, 0, 0},
    };
    for (const Case& t : cases) {
        SetLastError(0);
        EXPECT_EQ(EngCreatePalette(t.mode, t.count, t.colours, t.r, t.g, t.b), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A palette of its own, because it is deleted in mid-test and the fixture's palettes must
    // survive until TearDown.
    HPALETTE p = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* xlo = winplat::engine::CreateXlate(p, rgb_);
    EXPECT_TRUE(EngDeletePalette(p));
    EXPECT_FALSE(EngDeletePalette(p));
    // The translation still works after p is gone, so it cannot depend on the palette handle. Both
    // sides are PAL_RGB, hence the unchanged value.
    EXPECT_EQ(XLATEOBJ_iXlate(xlo, 0x0102FF), 0x0102FFu) << "a translation outlives its palettes";
    winplat::engine::DeleteXlate(xlo);
    // Creating a new translation does need a live palette; the deleted handle is refused.
    EXPECT_EQ(winplat::engine::CreateXlate(p, rgb_), nullptr);
}

TEST_F(EngineXlate, DescriptionsWithoutEnginePalettes) {
    // The same translation can be built from plain descriptions, without creating palette handles.
    winplat::engine::PaletteInfo mono;
    mono.mode = PAL_INDEXED;
    mono.entries = {RGB(0, 0, 0), RGB(255, 255, 255)};
    winplat::engine::PaletteInfo device;
    device.mode = PAL_RGB; // masks are filled in for RGB and BGR
    XLATEOBJ* xlo = winplat::engine::CreateXlate(mono, device);
    ASSERT_NE(xlo, nullptr);
    EXPECT_EQ(XLATEOBJ_iXlate(xlo, 1), 0xFFFFFFu);
    ULONG masks[3] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_DESTBITFIELDS, 3, masks), 3u);
    // The first mask is red, which PAL_RGB keeps in the low byte.
    EXPECT_EQ(masks[0], 0xFFu);
    winplat::engine::DeleteXlate(xlo);

    winplat::engine::PaletteInfo bad;
    // The incomplete description is tried first as the source and then as the destination; either
    // side must make CreateXlate fail.
    bad.mode = PAL_BITFIELDS; // no masks
    EXPECT_EQ(winplat::engine::CreateXlate(bad, device), nullptr);
    bad.mode = PAL_INDEXED; // no entries
    EXPECT_EQ(winplat::engine::CreateXlate(device, bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

class EngineBrush : public testkit::MachineTest {};

TEST_F(EngineBrush, SolidColourAndRealisation) {
    int calls = 0;
    bool succeed = false;
    winplat::engine::BrushDesc desc;
    // All ones marks a brush that is not a solid colour, so a driver has to realise it before use.
    desc.iSolidColor = 0xFFFFFFFF;
    // Called from BRUSHOBJ_pvGetRbrush. The lambda captures locals by reference, so the brush must
    // not be realised after this test returns.
    desc.realize = [&](BRUSHOBJ* bo) -> BOOL {
        ++calls;
        // Memory allocated during the callback belongs to the brush and becomes pvRbrush if the
        // callback returns TRUE.
        auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(bo, 64));
        if (block == nullptr) {
            return FALSE;
        }
        block[0] = 0x5A;
        return succeed ? TRUE : FALSE;
    };
    BRUSHOBJ* pattern = winplat::engine::CreateBrush(desc);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(pattern), 0xFFFFFFFFu);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pattern), nullptr) << "the driver refused";
    // The block was allocated before the callback returned FALSE, but it must not be published as
    // the realisation.
    EXPECT_EQ(pattern->pvRbrush, nullptr);
    succeed = true;
    // A refusal is not remembered: the next request runs the callback again, and this time it
    // succeeds.
    auto* realized = static_cast<BYTE*>(BRUSHOBJ_pvGetRbrush(pattern));
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(realized[0], 0x5A);
    EXPECT_EQ(pattern->pvRbrush, realized);
    // The third request returns the stored pointer without a callback, which is why the count
    // stays at 2.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pattern), realized);
    EXPECT_EQ(calls, 2) << "a realised brush is not realised again";
    winplat::engine::DeleteBrush(pattern); // frees both blocks

    winplat::engine::BrushDesc solid;
    solid.iSolidColor = 0x00336699;
    // RGB puts red in the low byte, so this is 0x00336699, the same number as iSolidColor.
    solid.rgb = RGB(0x99, 0x66, 0x33);
    BRUSHOBJ* bo = winplat::engine::CreateBrush(solid);
    EXPECT_EQ(bo->iSolidColor, 0x00336699u);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(bo), static_cast<ULONG>(RGB(0x99, 0x66, 0x33)));
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr) << "no realise function";
    // Called without a running callback, the allocation still succeeds and returns memory, but
    // pvRbrush stays null.
    void* extra = BRUSHOBJ_pvAllocRbrush(bo, 16);
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(bo->pvRbrush, nullptr) << "memory outside a realisation does not realise the brush";
    winplat::engine::DeleteBrush(bo);

    // A BRUSHOBJ that CreateBrush did not make cannot own memory, so the allocation is refused
    // with an error code.
    BRUSHOBJ foreign{};
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&foreign, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
