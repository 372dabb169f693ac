// Watermark geometry: whole-degree trigonometry, rotation, frame half extents and the tile grid.
#include "wmgeom.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// cos and sin of -180..180 degrees in millionths, computed in double precision and truncated toward zero.
struct TrigTables {
    // Index i stands for the angle i - 180: 0 degrees is at index 180 and 90 degrees at index 270.
    LONG cosv[361];
    LONG sinv[361];
    TrigTables() {
        const double kDegree = 3.14159265358979323846 / 180.0;
        for (INT i = 0; i <= 360; ++i) {
            double phi = static_cast<double>(i - 180) * kDegree;
            // For 45 degrees, 707106.78 is stored as 707106.
            cosv[i] = static_cast<LONG>(std::trunc(1e6 * std::cos(phi)));
            sinv[i] = static_cast<LONG>(std::trunc(1e6 * std::sin(phi)));
        }
    }
};

const TrigTables& Tables() {
    // Built on the first call and only read afterwards.
    static const TrigTables s_tables;
    return s_tables;
}

INT Row(INT nDegrees) {
    // For 180 degrees, (180 + 180) % 360 gives row 0.
    return (Udc_ReduceAngle(nDegrees) + 180) % 360;
}

LONG Clamp32(LONGLONG v) {
    // Saturates, where a plain cast would wrap a far point to the opposite side.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<LONG>(v);
}

INT FrameRadius(INT nExtent, INT nPen, BOOL bIgnorePen, BOOL bAdd) {
    double e = static_cast<double>(nExtent);
    if (!bIgnorePen) {
        // The pen is halved in integers: extent 100 and pen 5 give 102 * 0.75 = 76 when added, 98
        // * 0.75 = 73 when subtracted.
        e += bAdd ? nPen / 2 : -(nPen / 2);
    }
    return static_cast<INT>(0.75 * e);
}

LONGLONG Distance(LONG a, LONG b) {
    return a > b ? static_cast<LONGLONG>(a) - b : static_cast<LONGLONG>(b) - a;
}

// The first centre for a shift of S p / 100 (already signed for the axis) across the extent.
LONGLONG TileOrigin(LONGLONG nExtent, LONGLONG nStep, LONGLONG nShift) {
    if (nStep <= 0) {
        return 0;
    }
    // Extent 1000, step 300 and shift 30 give 830 % 300 = 230, then 230 - 300 = -70. A negative
    // sum leaves a remainder already above -nStep and at most 0, so it is kept.
    LONGLONG o = (nExtent / 2 + nStep + nShift) % nStep;
    return o > 0 ? o - nStep : o;
}

} // namespace

LONG Udc_CosTable(INT nDegrees) {
    return Tables().cosv[Row(nDegrees)];
}

LONG Udc_SinTable(INT nDegrees) {
    return Tables().sinv[Row(nDegrees)];
}

INT Udc_ReduceAngle(INT nDegrees) {
    INT a = nDegrees % 360;
    if (a < 0) {
        a += 360;
    }
    return a > 180 ? a - 360 : a;
}

POINT Udc_RotatePoint(LONG cx, LONG cy, INT nAngle, LONG px, LONG py) {
    // Millionths become ten-thousandths: 707106 gives 7071, so (100, 0) turned 45 degrees about
    // the origin lands on (70, -70).
    LONGLONG c = Udc_CosTable(nAngle) / 100;
    LONGLONG s = Udc_SinTable(nAngle) / 100;
    LONGLONG dx = static_cast<LONGLONG>(px) - cx;
    LONGLONG dy = static_cast<LONGLONG>(py) - cy;
    return POINT{Clamp32(cx + (dx * c + dy * s) / 10000), Clamp32(cy + (-dx * s + dy * c) / 10000)};
}

INT Udc_FrameRadiusX(INT nExtent, INT nPen, BOOL bIgnorePen, BOOL bAdd) {
    return FrameRadius(nExtent, nPen, bIgnorePen, bAdd);
}

INT Udc_FrameRadiusY(INT nExtent, INT nPen, BOOL bIgnorePen, BOOL bAdd) {
    return FrameRadius(nExtent, nPen, bIgnorePen, bAdd);
}

VOID Udc_TileSpan(LONG hx, LONG hy, INT nAngle, LONGLONG* pcx, LONGLONG* pcy) {
    if (hx < hy) {
        hx = hy;
    }
    // Listed around the box, so indexes 0 and 2, and 1 and 3, are opposite corners. Half extents
    // 100 and 50 at 45 degrees give distances of 70 and 212 across, and 212 is taken.
    const POINT corners[4] = {{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}};
    POINT p[4];
    for (INT i = 0; i < 4; ++i) {
        p[i] = Udc_RotatePoint(0, 0, nAngle, corners[i].x, corners[i].y);
    }
    if (pcx != nullptr) {
        *pcx = std::max(Distance(p[2].x, p[0].x), Distance(p[3].x, p[1].x));
    }
    if (pcy != nullptr) {
        *pcy = std::max(Distance(p[2].y, p[0].y), Distance(p[3].y, p[1].y));
    }
}

LONGLONG Udc_TileOriginX(LONGLONG nExtent, LONGLONG nStep, LONG nPercent) {
    return TileOrigin(nExtent, nStep, nStep * nPercent / 100);
}

LONGLONG Udc_TileOriginY(LONGLONG nExtent, LONGLONG nStep, LONG nPercent) {
    // Negated because y grows downward, so a positive percentage moves the grid up.
    return TileOrigin(nExtent, nStep, -(nStep * nPercent / 100));
}
