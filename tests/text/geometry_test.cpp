// Text geometry: the angle of the font matrix (axis cases and the integer arctangent), the em height and
// the advances from glyph positions or rebuilt from glyph widths.
#include <gtest/gtest.h>

#include <cmath>

#include <windows.h>
#include <winddi.h>
#include <winplat/engine.hpp>

#include "text/geometry.h"

namespace {

using winplat::engine::CreateXform;
using winplat::engine::DeleteXform;

// The layer's notional-to-device matrix of a font of em pixels, rotated counter-clockwise by degrees.
XFORMOBJ* FontMatrix(double em, double degrees, double upem) {
    double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r), k = em / upem;
    XFORM x{static_cast<FLOAT>(k * c),
            static_cast<FLOAT>(-k * s),
            static_cast<FLOAT>(k * s),
            static_cast<FLOAT>(k * c),
            0,
            0};
    return CreateXform(x);
}

TEST(TextGeometry, AngleOfTheMatrixAxesAndTheArctangent) {
    struct Axis {
        FLOAT m11, m12, m21, m22;
        SHORT angle;
    };
    const Axis axes[] = {{1, 0, 0, 1, 0}, {-1, 0, 0, -1, 180}, {0, -1, 1, 0, 90}, {0, 1, -1, 0, 270}};
    for (const Axis& a : axes) {
        XFORMOBJ* pxo = CreateXform(XFORM{a.m11, a.m12, a.m21, a.m22, 0, 0});
        EXPECT_EQ(TxtTextAngle(pxo, 2048, 2048), a.angle) << a.angle;
        DeleteXform(pxo);
    }
    for (int degrees : {45, 135, 225, 315, 30, 300}) {
        XFORMOBJ* pxo = FontMatrix(50, degrees, 2048);
        SHORT got = TxtTextAngle(pxo, 2048, 2048);
        EXPECT_LE(std::abs(got - degrees), 1) << degrees;
        if (degrees % 45 == 0) {
            EXPECT_EQ(TxtAngleFromXform(nullptr, pxo, 2048), degrees);
        }
        DeleteXform(pxo);
    }
}

TEST(TextGeometry, EmHeightIsTheUpVectorsLength) {
    for (double degrees : {0.0, 30.0, 90.0}) {
        XFORMOBJ* pxo = FontMatrix(50, degrees, 2048);
        EXPECT_EQ(TxtEmHeight(nullptr, pxo, 2048), 50) << degrees;
        DeleteXform(pxo);
    }
}

TEST(TextGeometry, AdvancesFromPositionsAndRebuiltFromWidths) {
    GLYPHPOS pos[3] = {};
    pos[0].ptl = {100, 50};
    pos[1].ptl = {130, 50};
    pos[2].ptl = {161, 52};
    STROBJ str{};
    str.cGlyphs = 3;
    str.pgp = pos;
    SHORT* adv = TxtGlyphAdvances(nullptr, nullptr, &str, 0);
    ASSERT_NE(adv, nullptr);
    EXPECT_EQ(adv[0], 30);
    EXPECT_EQ(adv[1], 31);
    EXPECT_EQ(adv[2], 0);
    EXPECT_EQ(adv[3], 0);
    EXPECT_EQ(adv[4], 2);
    EXPECT_EQ(adv[5], 0);
    HeapFree(GetProcessHeap(), 0, adv);

    // One glyph: a single 0 each way.
    str.cGlyphs = 1;
    adv = TxtGlyphAdvances(nullptr, nullptr, &str, 0);
    ASSERT_NE(adv, nullptr);
    EXPECT_EQ(adv[0], 0);
    EXPECT_EQ(adv[1], 0);
    HeapFree(GetProcessHeap(), 0, adv);

    // With the three flags the step is the glyph's width along the angle: at 180 degrees -width, 0.
    LOGFONTW lf{};
    lf.lfHeight = -40;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
    FONTOBJ* pfo = winplat::engine::CreateFontObj(lf, 600, 600);
    ASSERT_NE(pfo, nullptr);
    pos[0].hg = 36;
    pos[1].hg = 37;
    str.cGlyphs = 3;
    str.flAccel = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;
    HGLYPH hg = 36;
    PVOID pv = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv), 1u);
    LONG width = static_cast<GLYPHDATA*>(pv)->fxD >> 4;
    ASSERT_GT(width, 0);
    adv = TxtGlyphAdvances(nullptr, pfo, &str, 180);
    ASSERT_NE(adv, nullptr);
    EXPECT_EQ(adv[0], -width);
    EXPECT_EQ(adv[3], 0);
    HeapFree(GetProcessHeap(), 0, adv);
    winplat::engine::DeleteFontObj(pfo);
}

} // namespace
