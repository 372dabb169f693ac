// The job's watermark drawn with ordinary GDI calls on the application's DC at the end of each page, and on
// Windows NT 4.0 the job's watermark refreshed from the printer's and the user's watermark lists.
#include <windows.h>
#include <winspool.h>

#include <cmath>
#include <cstring>

#include <printerkey.h>

#include "udcjob.h"
#include "udcjobsteps.h"
#include "udcmodule.h"

namespace {

constexpr UINT kAlignHorizontal = TA_LEFT | TA_RIGHT | TA_CENTER;
constexpr UINT kAlignVertical = TA_TOP | TA_BOTTOM | TA_BASELINE;
constexpr INT kTextTries = 10;
constexpr DWORD kTextRetryMs = 50;
constexpr LONGLONG kFarOff = 0x3FFFFFFF; // beyond any page, and within what the drawing's sums can hold

// Cosine and sine of a whole-degree angle in ten-thousandths.
LONG C(INT a) {
    return Udc_CosTable(a) / 100;
}
LONG S(INT a) {
    return Udc_SinTable(a) / 100;
}

// A point relative to the origin turned by the angle and moved to (cx, cy); the products are taken in 64
// bits, so that a large stamp does not overflow them.
POINT TurnAndMove(LONG cx, LONG cy, INT nAngle, LONG ex, LONG ey) {
    POINT d = Udc_RotatePoint(0, 0, nAngle, ex, ey);
    return POINT{static_cast<LONG>(static_cast<LONGLONG>(cx) + d.x),
                 static_cast<LONG>(static_cast<LONGLONG>(cy) + d.y)};
}

// The font box of the font selected now, read through its outline metrics; FALSE when they cannot be read.
BOOL SelectedFontBox(HDC hdc, RECT* prc) {
    UINT cb = GetOutlineTextMetricsW(hdc, 0, nullptr);
    if (cb < sizeof(OUTLINETEXTMETRICW)) {
        return FALSE;
    }
    HGLOBAL hMem = GlobalAlloc(GPTR, cb);
    if (!hMem) {
        return FALSE;
    }
    auto* potm = reinterpret_cast<OUTLINETEXTMETRICW*>(hMem);
    BOOL bOk = GetOutlineTextMetricsW(hdc, cb, potm) != 0;
    if (bOk) {
        *prc = potm->otmrcFontBox;
    }
    GlobalFree(hMem);
    return bOk;
}

// The font box of a font made from the LOGFONTW; the font stays selected (and is returned) when bKeep.
BOOL FontBoxOf(HDC hdc, const LOGFONTW* plf, RECT* prc, BOOL bKeep, HFONT* phKept, HFONT* phPrevious) {
    HFONT hFont = CreateFontIndirectW(plf);
    if (!hFont) {
        return FALSE;
    }
    HFONT hPrev = static_cast<HFONT>(SelectObject(hdc, hFont));
    if (!hPrev) {
        DeleteObject(hFont);
        return FALSE;
    }
    BOOL bOk = SelectedFontBox(hdc, prc);
    if (bKeep && bOk) {
        *phKept = hFont;
        *phPrevious = hPrev;
        return TRUE;
    }
    SelectObject(hdc, hPrev);
    DeleteObject(hFont);
    return bOk;
}

BOOL TextOutRetried(HDC hdc, POINT pt, LPCWSTR pszText, INT cch) {
    BOOL bResult = FALSE;
    for (INT i = 0; i < kTextTries; ++i) {
        bResult = ExtTextOutW(hdc, pt.x, pt.y, 0, nullptr, pszText, static_cast<UINT>(cch), nullptr);
        if (bResult) {
            break;
        }
        Sleep(kTextRetryMs);
    }
    return bResult;
}

struct StampArgs {
    const TEXTMETRICW* ptm;
    LONG cxText;
    BOOL bOutline;
    COLORREF cr;
    BOOL bFillFromDc;
    LPCWSTR pszText;
    INT cchText;
    SHORT nStyle;
    INT nAngle;
    WORD wFrame;
    INT nPenWidth;
};

BOOL DrawFrame(HDC hdc, LONG cx, LONG cy, const StampArgs& a) {
    if (a.wFrame != 2 && a.wFrame != 3) {
        return TRUE;
    }
    LONG rx = Udc_FrameRadiusX(a.cxText, a.nPenWidth, TRUE, TRUE);
    LONG ry = Udc_FrameRadiusY(a.ptm->tmHeight, a.nPenWidth, TRUE, TRUE);
    if (ry > rx) {
        rx = ry;
    }
    POINT apt[361];
    INT n = 0;
    if (a.wFrame == 2) {
        for (INT phi = 0; phi <= 360; ++phi) {
            apt[n++] =
                TurnAndMove(cx, cy, a.nAngle, static_cast<LONG>(static_cast<LONGLONG>(rx) * C(phi) / 10000),
                            static_cast<LONG>(static_cast<LONGLONG>(ry) * S(phi) / 10000));
        }
    } else {
        const POINT corners[5] = {{-rx, ry}, {rx, ry}, {rx, -ry}, {-rx, -ry}, {-rx, ry}};
        for (const POINT& p : corners) {
            apt[n++] = TurnAndMove(cx, cy, a.nAngle, p.x, p.y);
        }
    }
    HPEN hPen = CreatePen(PS_SOLID, a.nPenWidth, a.cr);
    if (!hPen) {
        return FALSE;
    }
    HGDIOBJ hPrev = SelectObject(hdc, hPen);
    BOOL bResult = Polyline(hdc, apt, n);
    SelectObject(hdc, hPrev);
    DeleteObject(hPen);
    return bResult;
}

BOOL DrawStamp(HDC hdc, LONG cx, LONG cy, const StampArgs& a) {
    LONG x0 = cx - a.cxText / 2;
    LONG y0 = cy + a.ptm->tmHeight / 2 - a.ptm->tmDescent;
    POINT pt = Udc_RotatePoint(cx, cy, a.nAngle, x0, y0);
    BOOL bText = FALSE;
    if (a.bOutline && (a.nStyle == 3 || a.nStyle == 4)) {
        LOGBRUSH lb = {BS_SOLID, a.cr, 0};
        DWORD dwWidth = static_cast<DWORD>((a.ptm->tmHeight - a.ptm->tmDescent) * 2 / 100);
        HPEN hPen =
            ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_MITER, dwWidth, &lb, 0, nullptr);
        if (!hPen) {
            return FALSE;
        }
        HGDIOBJ hPrevPen = SelectObject(hdc, hPen);
        HBRUSH hBrush = nullptr;
        HGDIOBJ hPrevBrush = nullptr;
        if (!a.bFillFromDc) {
            hBrush = CreateSolidBrush(a.cr);
            if (hBrush) {
                hPrevBrush = SelectObject(hdc, hBrush);
            }
        }
        INT nPrevFill = SetPolyFillMode(hdc, WINDING);
        BeginPath(hdc);
        bText = TextOutRetried(hdc, pt, a.pszText, a.cchText);
        EndPath(hdc);
        INT nPrevRop = SetROP2(hdc, R2_COPYPEN);
        StrokeAndFillPath(hdc);
        if (nPrevRop) {
            SetROP2(hdc, nPrevRop);
        }
        if (nPrevFill) {
            SetPolyFillMode(hdc, nPrevFill);
        }
        if (hBrush) {
            if (hPrevBrush) {
                SelectObject(hdc, hPrevBrush);
            }
            DeleteObject(hBrush);
        }
        SelectObject(hdc, hPrevPen);
        DeleteObject(hPen);
    } else {
        bText = TextOutRetried(hdc, pt, a.pszText, a.cchText);
    }
    return bText && DrawFrame(hdc, cx, cy, a);
}

BOOL DrawTiles(HDC hdc, SHORT nResoH, SHORT nResoV, const StampArgs& a, LONG nOffsetX, LONG nOffsetY, LONG w,
               LONG h) {
    LONG hx;
    LONG hy;
    if (a.wFrame == 2 || a.wFrame == 3) {
        hx = Udc_FrameRadiusX(a.cxText, a.nPenWidth, FALSE, TRUE);
        hy = Udc_FrameRadiusY(a.ptm->tmHeight, a.nPenWidth, FALSE, TRUE);
    } else {
        hx = a.cxText / 2;
        hy = a.ptm->tmHeight / 2;
    }
    LONGLONG bw = 0;
    LONGLONG bh = 0;
    Udc_TileSpan(hx, hy, a.nAngle, &bw, &bh);
    LONG sx = static_cast<LONG>(bw) + 2 * static_cast<LONG>(0.167 * nResoH + 0.5);
    LONG sy = static_cast<LONG>(bh) + 2 * static_cast<LONG>(0.167 * nResoV + 0.5);
    if (sx <= 0 || sy <= 0) {
        return FALSE;
    }
    // Offsets out of the editor's range move the grid by whole steps only: the remainder keeps it in range.
    LONG y = static_cast<LONG>(Udc_TileOriginY(h, sy, nOffsetY));
    LONG x0 = static_cast<LONG>(Udc_TileOriginX(w, sx, nOffsetX));
    for (; y - sy / 2 < h; y += sy) {
        for (LONG x = x0; x - sx / 2 < w; x += sx) {
            if (!DrawStamp(hdc, x, y, a)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

} // namespace

BOOL Udc_DrawWatermark(HDC hdc, const OEMDEV* pOem, LONG w, LONG h) {
    if (!pOem) {
        return FALSE;
    }
    INT nSaved = SaveDC(hdc);
    if (!nSaved) {
        return FALSE;
    }
    if (GetGraphicsMode(hdc) == GM_ADVANCED) {
        XFORM identity = {1, 0, 0, 1, 0, 0};
        SetWorldTransform(hdc, &identity);
    }
    SetMapMode(hdc, MM_TEXT);
    WMINFO wm;
    memcpy(&wm, &pOem->WmkInfo, sizeof(wm));
    wm.szWmkStr[ARRAYSIZE(wm.szWmkStr) - 1] = 0;
    wm.szFontName[ARRAYSIZE(wm.szFontName) - 1] = 0;
    SHORT nStyle = wm.nStyle;
    INT nAngle = Udc_ReduceAngle(wm.nAngle);
    LOGFONTW lf = {};
    if (!Udc_FindFontByFace(hdc, wm.szFontName, nStyle == 2 || nStyle == 4, &lf)) {
        RestoreDC(hdc, nSaved);
        return FALSE;
    }
    lf.lfHeight = -MulDiv(wm.wSize, pOem->nResoV, 72);
    lf.lfEscapement = lf.lfOrientation = nAngle * 10;
    BOOL bBold = nStyle == 3 || nStyle == 4;
    BOOL bOutline = FALSE;
    HFONT hFont = nullptr;
    HFONT hPrevFont = nullptr;
    if (bBold) {
        // A face with no bold form of its own (equal font boxes) is drawn as an outline of the regular form.
        bOutline = TRUE;
        RECT rcRegular = {};
        RECT rcBold = {};
        lf.lfWeight = 0;
        if (FontBoxOf(hdc, &lf, &rcRegular, FALSE, nullptr, nullptr)) {
            bOutline = FALSE;
            lf.lfWeight = FW_BOLD;
            if (!FontBoxOf(hdc, &lf, &rcBold, TRUE, &hFont, &hPrevFont)) {
                bOutline = TRUE; // the bold form cannot be had: the regular one as an outline
            } else if (EqualRect(&rcRegular, &rcBold)) {
                bOutline = TRUE;
                SelectObject(hdc, hPrevFont);
                DeleteObject(hFont);
                hFont = nullptr;
                hPrevFont = nullptr;
            }
        }
    }
    if (bOutline) {
        lf.lfWeight = FW_NORMAL;
    }
    if (bOutline || !bBold) {
        hFont = CreateFontIndirectW(&lf);
        hPrevFont = hFont ? static_cast<HFONT>(SelectObject(hdc, hFont)) : nullptr;
        if (!hFont || !hPrevFont) {
            if (hFont) {
                DeleteObject(hFont);
            }
            RestoreDC(hdc, nSaved);
            return FALSE;
        }
    }
    COLORREF cr = wm.crColor & 0xFFFFFF;
    if (pOem->nColorMode == 1) {
        UINT g = (30u * GetRValue(cr) + 59u * GetGValue(cr) + 11u * GetBValue(cr)) / 100u;
        cr = RGB(g, g, g);
    }
    BOOL bDrawn = FALSE;
    COLORREF crPrev = SetTextColor(hdc, cr);
    INT nPrevBk = 0;
    UINT uPrevAlign = GDI_ERROR;
    TEXTMETRICW tm = {};
    SIZE size = {};
    INT cch = lstrlenW(wm.szWmkStr);
    if (crPrev != CLR_INVALID && (nPrevBk = SetBkMode(hdc, TRANSPARENT)) != 0 &&
        (uPrevAlign = SetTextAlign(hdc, (GetTextAlign(hdc) & ~(kAlignHorizontal | kAlignVertical)) | TA_LEFT |
                                            TA_BASELINE)) != GDI_ERROR &&
        GetTextMetricsW(hdc, &tm) && GetTextExtentPointW(hdc, wm.szWmkStr, cch, &size)) {
        StampArgs a = {&tm,
                       size.cx,
                       bOutline,
                       cr,
                       wm.bBkGrnd != 0,
                       wm.szWmkStr,
                       cch,
                       nStyle,
                       nAngle,
                       wm.wFrame,
                       static_cast<INT>(0.00167 * pOem->nResoH * wm.wSize + 0.5)};
        if (wm.bMultiStamp) {
            bDrawn = DrawTiles(hdc, pOem->nResoH, pOem->nResoV, a, wm.ptWmkPos.x, wm.ptWmkPos.y, w, h);
        } else {
            LONGLONG cx = w / 2 + static_cast<LONGLONG>(w / 2) * wm.ptWmkPos.x / 100;
            LONGLONG cy = h / 2 + static_cast<LONGLONG>(h / 2) * -static_cast<LONGLONG>(wm.ptWmkPos.y) / 100;
            // A centre that far off the page (an offset the editor never makes) draws nothing.
            if (std::llabs(cx) <= kFarOff && std::llabs(cy) <= kFarOff) {
                bDrawn = DrawStamp(hdc, static_cast<LONG>(cx), static_cast<LONG>(cy), a);
            }
        }
        if (bDrawn) {
            // The application's colour and one blank at the origin, so that its next text starts clean.
            SetTextColor(hdc, crPrev);
            ExtTextOutW(hdc, 0, 0, 0, nullptr, TEXT(" "), 1, nullptr);
        }
    }
    if (uPrevAlign != GDI_ERROR) {
        SetTextAlign(hdc, uPrevAlign);
    }
    if (nPrevBk) {
        SetBkMode(hdc, nPrevBk);
    }
    if (crPrev != CLR_INVALID) {
        SetTextColor(hdc, crPrev);
    }
    SelectObject(hdc, hPrevFont);
    DeleteObject(hFont);
    RestoreDC(hdc, nSaved);
    return bDrawn;
}
