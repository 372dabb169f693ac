// Text geometry: integer arithmetic throughout but for the reading of the font matrix.
#include "text/geometry.h"

#include <cstring>

#include "graphics/graphics.h"
#include "pclxl/xltoken.h"
#include "text/devfont.h"

namespace {

// Turns a font's transform and a string's glyph positions into the em height, the angle and the
// advances in device pixels. UpVector sends the vector (0, -units per em) through the transform
// into 28.4 fixed point, or gives (0, 0) on failure; both the height and the general angle are
// read from it. TxtTextAngle settles the axis-parallel cases from the matrix and leaves the rest
// to TxtAngleFromXform. TxtGlyphAdvances takes an angle in degrees and gets its positions from
// TxtGlyphPositions, whose copy it frees itself.
POINTFIX UpVector(XFORMOBJ* pxo, SHORT sUnitsPerEm) {
    POINTL pt{0, -static_cast<LONG>(sUnitsPerEm)};
    POINTFIX out{0, 0};
    if (pxo == nullptr || !XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &pt, &out)) {
        return POINTFIX{0, 0};
    }
    return out;
}

LONG Scaled(FLOATL e, float s) {
    // Truncated, then an arithmetic shift, so that small negative products give -1.
    return static_cast<LONG>(e * s) >> 8;
}

} // namespace

INT TxtEmHeight(FONTOBJ* pfo, XFORMOBJ* pxo, SHORT sUnitsPerEm) {
    UNREFERENCED_PARAMETER(pfo);
    POINTFIX v = UpVector(pxo, sUnitsPerEm);
    LONG len = static_cast<LONG>(XlIntHypot(v.x, v.y));
    // The shift drops the four fraction bits: a vector of (0, -1600) has length 1600 and gives 100
    // pixels.
    LONG em = len >> 4;
    return em < 0 ? -em : em;
}

SHORT TxtAngleFromXform(FONTOBJ* pfo, XFORMOBJ* pxo, SHORT sUnitsPerEm) {
    UNREFERENCED_PARAMETER(pfo);
    POINTFIX v = UpVector(pxo, sUnitsPerEm);
    // 64-bit values are needed because the ratio is scaled by 10000, which overflows 32 bits from
    // 214749 on.
    LONGLONG X = v.x, Y = v.y;
    if (Y == 0) {
        return 270;
    }
    LONGLONG t = X * 10000 / Y;
    INT s = 0;
    // Steep ratios are inverted so that the fraction below works on at most 1.0: 20000 becomes
    // 5000, and s remembers to take the complement to 90 degrees.
    if (t > 10000) {
        s = 1;
        t = 100000000 / t;
    } else if (t < -10000) {
        s = -1;
        t = 100000000 / t;
    }
    LONGLONG f = 0;
    // Evaluates the continued fraction of the arctangent from its innermost term outwards, so the
    // loop must count down. With t = 10000 the resulting q is about 7854, pi/4 in units of 1/10000
    // radian.
    for (LONGLONG k = 8; k >= 1; --k) {
        f = (k * k * t * t) / ((2 * k + 1) * 10000 + f);
    }
    LONGLONG q = t * 10000 / (f + 10000);
    LONGLONG r = s == -1 ? -15707 - q : q;
    // One degree is about 174.5 of these units; 7854 / 174 gives 45.
    LONGLONG deg = r / 174;
    if (s == 1) {
        deg = 90 - deg;
    }
    if (s == -1) {
        deg += (X > 0 && Y < 0) ? 360 : 180;
    } else {
        if (X > 0 && Y > 0) {
            deg += 180;
        }
        if (X > 0 && Y < 0) {
            deg += 360;
        }
        if (X < 0 && Y > 0) {
            deg += 180;
        }
    }
    return static_cast<SHORT>(deg);
}

SHORT TxtTextAngle(XFORMOBJ* pxo, SHORT sMatrixUnitsPerEm, SHORT sUnitsPerEm) {
    XFORML m{};
    if (pxo == nullptr || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) {
        return 0;
    }
    float s = static_cast<float>(sMatrixUnitsPerEm) * 256.0f;
    LONG a = Scaled(m.eM11, s), b = Scaled(m.eM12, s), c = Scaled(m.eM21, s), d = Scaled(m.eM22, s);
    // Scaled rounds down, so a tiny negative entry gives -1, not 0: -0.00001 at 1000 units per em
    // is -2.56, truncated to -2 and shifted to -1. A pair of -1 therefore counts as zero too.
    if ((a == 0 && d == 0) || (a == -1 && d == -1)) {
        return b > 0 ? 270 : 90;
    }
    if ((b == 0 && c == 0) || (b == -1 && c == -1)) {
        return a > 0 ? 0 : 180;
    }
    return TxtAngleFromXform(nullptr, pxo, sUnitsPerEm);
}

GLYPHPOS* TxtGlyphPositions(STROBJ* pstro, GLYPHPOS** ppOwned) {
    *ppOwned = nullptr;
    if (pstro == nullptr || pstro->cGlyphs == 0) {
        return nullptr;
    }
    if (pstro->pgp != nullptr) {
        return pstro->pgp;
    }
    ULONG n = pstro->cGlyphs;
    // Zeroed, so glyphs the enumeration does not deliver stay at position 0.
    auto* pgp = static_cast<GLYPHPOS*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(GLYPHPOS) * n));
    if (pgp == nullptr) {
        return nullptr;
    }
    STROBJ_vEnumStart(pstro);
    ULONG got = 0;
    BOOL more = TRUE;
    while (more && got < n) {
        ULONG c = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &c, &batch);
        // An enumeration error ends the loop but keeps the positions gathered so far.
        if (more == static_cast<BOOL>(DDI_ERROR)) {
            break;
        }
        for (ULONG i = 0; i < c && got < n && batch != nullptr; ++i) {
            pgp[got].hg = batch[i].hg;
            pgp[got].ptl = batch[i].ptl;
            pgp[got].pgdf = batch[i].pgdf;
            ++got;
        }
    }
    *ppOwned = pgp;
    return pgp;
}

SHORT* TxtGlyphAdvances(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, SHORT sAngle) {
    if (pstro == nullptr) {
        return nullptr;
    }
    SIZE_T n = pstro->cGlyphs;
    auto* ps =
        static_cast<SHORT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SHORT) * 2 * (n ? n : 1)));
    if (ps == nullptr || n == 0) {
        return ps;
    }
    if (!TxtFillGlyphAdvances(pdev, pfo, pstro, sAngle, ps)) {
        HeapFree(GetProcessHeap(), 0, ps);
        return nullptr;
    }
    return ps;
}

BOOL TxtFillGlyphAdvances(RDPDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, SHORT sAngle, SHORT* ps) {
    if (pstro == nullptr || ps == nullptr) {
        return FALSE;
    }
    SIZE_T n = pstro->cGlyphs;
    if (n == 0) {
        return TRUE;
    }
    GLYPHPOS* pOwned = nullptr;
    GLYPHPOS* pgp = TxtGlyphPositions(pstro, &pOwned);
    if (pgp == nullptr) {
        return FALSE;
    }
    const FLONG kRebuild = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;
    BOOL bRebuild = (pstro->flAccel & kRebuild) == kRebuild;
    BOOL bDevice = pfo != nullptr && (pfo->flFontType & FO_TYPE_DEVICE) && pfo->iFace >= 1 &&
                   pfo->iFace <= static_cast<ULONG>(FontDeviceFontCount(pdev));
    LONG cosA = GrCosTenths(static_cast<WORD>(sAngle * 10));
    LONG sinA = GrSinTenths(static_cast<WORD>(sAngle * 10));
    cosA = cosA < 0 ? -cosA : cosA;
    sinA = sinA < 0 ? -sinA : sinA;
    for (SIZE_T i = 0; i + 1 < n; ++i) {
        LONG dx = static_cast<SHORT>(pgp[i + 1].ptl.x) - static_cast<SHORT>(pgp[i].ptl.x);
        LONG dy = static_cast<SHORT>(pgp[i + 1].ptl.y) - static_cast<SHORT>(pgp[i].ptl.y);
        if (bRebuild) {
            LONG w = 0;
            GLYPHDATA gd{};
            if (bDevice) {
                if (FontQueryGlyphData(pdev, pfo, QFD_GLYPHANDBITMAP, pgp[i].hg, &gd, nullptr) !=
                    static_cast<LONG>(FD_ERROR)) {
                    w = gd.fxD >> 4;
                }
            } else if (pfo != nullptr) {
                HGLYPH hg = pgp[i].hg;
                PVOID pv = nullptr;
                if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) == 1 && pv != nullptr) {
                    w = static_cast<GLYPHDATA*>(pv)->fxD >> 4;
                }
            }
            dx = 0;
            dy = 0;
            if (w != 0) {
                dx = cosA != 0 ? w * cosA / 1000 : 0;
                if (sAngle >= 90 && sAngle <= 270) {
                    dx = -dx;
                }
                dy = sinA != 0 ? w * sinA / 1000 : 0;
                if (sAngle >= 0 && sAngle <= 180) {
                    dy = -dy;
                }
            }
        }
        ps[i] = static_cast<SHORT>(dx);
        ps[n + i] = static_cast<SHORT>(dy);
    }
    if (pOwned != nullptr) {
        HeapFree(GetProcessHeap(), 0, pOwned);
    }
    return TRUE;
}
