// The watermark fit test: the repeated and single layouts of the printed watermark, measured character by
// character.
#include "viewfit.h"

#include <cstdint>

#include <gdifonts.h>
#include <wmgeom.h>

namespace {

// The margin around a tile, about a sixth of an inch: the integer part of 0.167 * r + 0.5.
LONGLONG TileMargin(WORD wReso) {
    return static_cast<LONGLONG>(0.167 * wReso + 0.5);
}

INT Percent(INT n) {
    return n > 100 ? 100 : n < -100 ? -100 : n;
}

INT ToInt(LONGLONG v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<INT>(v);
}

} // namespace

INT View_WmMeasureChars(HDC hdc, LPCWSTR pszText, INT cch) {
    if (pszText == nullptr) {
        return 0;
    }
    for (INT i = 0; i < cch && pszText[i] != 0; ++i) {
        INT nAdvance = 0;
        if (!View_GetCharAdvance(hdc, pszText[i], &nAdvance)) {
            return 0;
        }
    }
    return 1;
}

// The widths of a character do not depend on where the text stands, so the turned origin is not needed
// for the answer.
INT View_WmMeasureAt(HDC hdc, LPCWSTR pszText, INT, POINT, POINT) {
    return View_WmMeasureChars(hdc, pszText, pszText != nullptr ? lstrlenW(pszText) : 0);
}

INT View_WmLayoutSingle(HDC hdc, INT cx, INT cy, const TEXTMETRICW* ptm, INT nTextWidth, BOOL, INT,
                        LPCWSTR pszText, INT, INT nAngle, INT) {
    if (ptm == nullptr) {
        return 0;
    }
    POINT ptOrigin = {ToInt(static_cast<LONGLONG>(cx) - nTextWidth / 2),
                      ToInt(static_cast<LONGLONG>(cy) + ptm->tmHeight / 2 - ptm->tmDescent)};
    return View_WmMeasureAt(hdc, pszText, nAngle, ptOrigin, POINT{cx, cy});
}

INT View_WmLayoutRepeated(HDC hdc, WORD wResoH, WORD wResoV, const TEXTMETRICW* ptm, INT nTextWidth,
                          BOOL bBold, INT nReserved, LPCWSTR pszText, INT nStyle, INT nAngle, INT nFrame,
                          INT nPen, INT nPosX, INT nPosY, INT nWidth, INT nHeight) {
    if (ptm == nullptr) {
        return 0;
    }
    INT a = Udc_ReduceAngle(nAngle);
    INT th = ptm->tmHeight;
    LONG hx;
    LONG hy;
    if (nFrame == 2 || nFrame == 3) {
        hx = Udc_FrameRadiusX(nTextWidth, nPen, FALSE, TRUE);
        hy = Udc_FrameRadiusY(th, nPen, FALSE, TRUE);
    } else {
        hx = nTextWidth / 2;
        hy = th / 2;
    }
    LONGLONG sx = 0;
    LONGLONG sy = 0;
    Udc_TileSpan(hx, hy, a, &sx, &sy);
    sx += 2 * TileMargin(wResoH);
    sy += 2 * TileMargin(wResoV);
    LONGLONG w = nWidth;
    LONGLONG h = nHeight;
    if (sx <= 0 || sy <= 0) {
        return View_WmLayoutSingle(hdc, ToInt(w / 2), ToInt(h / 2), ptm, nTextWidth, bBold, nReserved,
                                   pszText, nStyle, a, nFrame);
    }
    INT px = Percent(nPosX);
    INT py = Percent(nPosY);
    LONGLONG y0 = Udc_TileOriginY(h, sy, py);
    LONGLONG x0 = Udc_TileOriginX(w, sx, px);
    for (LONGLONG y = y0; y - sy / 2 < h; y += sy) {
        for (LONGLONG x = x0; x - sx / 2 < w; x += sx) {
            if (!View_WmLayoutSingle(hdc, ToInt(x), ToInt(y), ptm, nTextWidth, bBold, nReserved, pszText,
                                     nStyle, a, nFrame)) {
                return 0;
            }
        }
    }
    return 1;
}
