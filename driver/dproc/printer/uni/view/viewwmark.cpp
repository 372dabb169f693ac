// The watermark preview: the preview object and its setters, and the picture of the page with its watermark
// drawn off screen and copied into a dialog control.
#include "viewwmark.h"

#include <cstdint>
#include <cstring>

#include <sheetmodel.h>
#include <wmgeom.h>

#include "../startup/uniglobals.h"
#include "viewframe.h"

// The tables written at build time by tools/tenthdeg.
extern const int16_t g_anViewSinTenthDeg[3601];
extern const int16_t g_anViewCosTenthDeg[3601];

namespace {

constexpr INT kClipPoints = 10;      // the watermark is clipped this far inside the page
constexpr INT kTilePad = 20;         // page points between two tiles
constexpr INT kOvalPenPoints = 10;   // width of the oval frame's pen
constexpr INT kOvalSteps = 361;      // points of the oval, one per whole degree 0..360
// 8 bytes for LOGPALETTE, which includes the first entry, plus 256 * 4.
constexpr UINT kPaletteBytes = 1032; // LOGPALETTE with 256 entries

// Overlay_DlgType: 1 "SoftOverlay" when the description says nothing.
INT OverlayDlgType() {
    PCMNDCDATA pCmnDc = GetCmnDcData();
    return pCmnDc != nullptr ? pCmnDc->Feature.nOverlay_DlgType : 1;
}

// Limits a position to -100..100, which keeps the centre of a single watermark within the page.
INT Percent(LONG n) {
    return n > 100 ? 100 : n < -100 ? -100 : static_cast<INT>(n);
}

// Coordinates are worked out in 64 bits and cut to the LONG range here instead of wrapping.
LONG ClampLong(LONGLONG v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v);
}

// Halves the channel and lifts it by 125: 0 becomes 125, 128 becomes 189 and 255 becomes 252, so
// the result always fits a BYTE.
BYTE Lighten(BYTE c) {
    return static_cast<BYTE>(c * 5 / 10 + 125);
}

// The preview's frame half extent: the integer part of 0.65 * (e + p / 2), or of 0.65 * e without the pen.
LONG HalfExtent(LONG e, LONG p, BOOL bPen) {
    // p / 2 is an integer division: e 100 and p 25 give 0.65 * 112 = 72.8, so 72. As e is a full
    // width or height, 0.65 leaves a margin around the text: 200 wide gives 130, not 100.
    double v = bPen ? static_cast<double>(e) + p / 2 : static_cast<double>(e);
    return static_cast<LONG>(0.65 * v);
}

// What one text of the watermark needs: the text drawn, its measured box, angle, frame and pens.
struct Stamp {
    LPCWSTR pszText;
    INT cchText;
    LONG tw;
    LONG th;
    INT nAngle;
    INT nFrame;
    LONG nBoxPen;
    COLORREF cr;
};

// ex and ey are offsets from the centre, while Udc_RotatePoint takes the point itself, so the
// centre is added first.
POINT TurnAbout(LONG cx, LONG cy, INT nAngle, LONGLONG ex, LONGLONG ey) {
    return Udc_RotatePoint(cx, cy, nAngle, ClampLong(cx + ex), ClampLong(cy + ey));
}

VOID DrawPolyline(HDC hdc, const POINT* apt, INT cpt, INT nPen, COLORREF cr) {
    HPEN hPen = CreatePen(PS_SOLID, nPen, cr);
    if (hPen == nullptr) {
        return;
    }
    HGDIOBJ hPrev = SelectObject(hdc, hPen);
    Polyline(hdc, apt, cpt);
    // The pen must leave the DC before it can be deleted.
    SelectObject(hdc, hPrev);
    DeleteObject(hPen);
}

VOID DrawOvalFrame(HDC hdc, LONG cx, LONG cy, const Stamp& s) {
    LONG rx = HalfExtent(s.tw, 0, FALSE);
    LONG ry = HalfExtent(s.th, 0, FALSE);
    // The horizontal radius never falls below the vertical one, so a very short text gets a circle
    // rather than an upright oval.
    if (rx < ry) {
        rx = ry;
    }
    POINT apt[kOvalSteps];
    for (INT i = 0; i < kOvalSteps; ++i) {
        // The table value is divided by 1,000,000 in two steps. With rx 200 a value of 707106
        // becomes 7071, then 200 * 7071 / 10000 = 141.
        LONGLONG ex = static_cast<LONGLONG>(rx) * (Udc_CosTable(i) / 100) / 10000;
        LONGLONG ey = static_cast<LONGLONG>(ry) * (Udc_SinTable(i) / 100) / 10000;
        apt[i] = TurnAbout(cx, cy, s.nAngle, ex, ey);
    }
    INT nSaved = SaveDC(hdc);
    DrawPolyline(hdc, apt, kOvalSteps, kOvalPenPoints, s.cr);
    if (nSaved != 0) {
        RestoreDC(hdc, nSaved);
    }
}

VOID DrawBoxFrame(HDC hdc, LONG cx, LONG cy, const Stamp& s) {
    LONG rx = HalfExtent(s.tw, 0, FALSE);
    LONG ry = HalfExtent(s.th, 0, FALSE);
    if (rx < ry) {
        rx = ry;
    }
    // Polyline does not close a figure, so the first corner is repeated as the fifth point.
    const POINT corners[5] = {{-rx, ry}, {rx, ry}, {rx, -ry}, {-rx, -ry}, {-rx, ry}};
    POINT apt[5];
    for (INT i = 0; i < 5; ++i) {
        apt[i] = TurnAbout(cx, cy, s.nAngle, corners[i].x, corners[i].y);
    }
    DrawPolyline(hdc, apt, 5, static_cast<INT>(s.nBoxPen), s.cr);
}

// One text centred on (cx, cy): its top-left corner turned about the centre, the font's escapement turning
// the text itself, then its frame.
VOID DrawTextAt(HDC hdc, LONG cx, LONG cy, const Stamp& s) {
    POINT pt = TurnAbout(cx, cy, s.nAngle, -(s.tw / 2), -(s.th / 2));
    ExtTextOutW(hdc, pt.x, pt.y, 0, nullptr, s.pszText, static_cast<UINT>(s.cchText), nullptr);
    // Frame 2 is the oval and 3 the box; other values draw the text alone.
    if (s.nFrame == 2) {
        DrawOvalFrame(hdc, cx, cy, s);
    } else if (s.nFrame == 3) {
        DrawBoxFrame(hdc, cx, cy, s);
    }
}

// The watermark repeated over the page W x H (page points) in a grid through the position percentages.
VOID DrawTiles(HDC hdc, const RECT& rcPage, const Stamp& s, INT nSize, INT px, INT py) {
    LONGLONG w = static_cast<LONGLONG>(rcPage.right) - rcPage.left;
    LONGLONG h = static_cast<LONGLONG>(rcPage.bottom) - rcPage.top;
    LONG hx;
    LONG hy;
    // A framed tile is wider than its text, so the spacing is worked out from the frame's extent
    // plus the pen allowance.
    if (s.nFrame == 2 || s.nFrame == 3) {
        hx = HalfExtent(s.tw, nSize, TRUE);
        hy = HalfExtent(s.th, nSize, TRUE);
    } else {
        hx = s.tw / 2;
        hy = s.th / 2;
    }
    LONGLONG sx = 0;
    LONGLONG sy = 0;
    Udc_TileSpan(hx, hy, s.nAngle, &sx, &sy);
    // The padding separates neighbouring tiles and also keeps the loops moving: with a span of 0
    // the step is still 20.
    sx += kTilePad;
    sy += kTilePad;
    LONGLONG y0 = Udc_TileOriginY(h, sy, py);
    LONGLONG x0 = Udc_TileOriginX(w, sx, px);
    // x and y are tile centres relative to the page. A tile is drawn while its near edge is still
    // on the page: with h 800 and sy 200 a centre at 899 counts, one at 900 does not.
    for (LONGLONG y = y0; y - sy / 2 < h; y += sy) {
        for (LONGLONG x = x0; x - sx / 2 < w; x += sx) {
            DrawTextAt(hdc, ClampLong(rcPage.left + x), ClampLong(rcPage.top + y), s);
        }
    }
}

// Carries the wanted face into FindFamilyProc through lParam and the match back out.
struct FontSearch {
    LPCWSTR pszFace;
    LOGFONTW lf;
    BOOL bFound;
};

// Returning 1 continues the enumeration and 0 ends it, so the first match is kept. The comparison
// is case-sensitive.
INT CALLBACK FindFamilyProc(const LOGFONTW* plf, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<FontSearch*>(lParam);
    if (lstrcmpW(plf->lfFaceName, pSearch->pszFace) != 0) {
        return 1;
    }
    pSearch->lf = *plf;
    pSearch->bFound = TRUE;
    return 0;
}

// The 24-bit picture copied through a palette made for the watermark colour (8-bit displays).
VOID CopyThroughPalette(HDC hdc, const BITMAPINFO& bmi, const VOID* pBits, INT cw, INT ch, COLORREF cr) {
    auto* pPal = static_cast<LOGPALETTE*>(LocalAlloc(LPTR, kPaletteBytes));
    if (pPal == nullptr) {
        return;
    }
    pPal->palVersion = 0x300;
    pPal->palNumEntries = 256;
    // Entries 0 to 252 come from the system palette; the last three are reserved for white, the
    // watermark colour and its lightened form, so that these can be shown exactly.
    GetSystemPaletteEntries(hdc, 0, 253, pPal->palPalEntry);
    pPal->palPalEntry[253] = PALETTEENTRY{255, 255, 255, 0};
    pPal->palPalEntry[254] = PALETTEENTRY{GetRValue(cr), GetGValue(cr), GetBValue(cr), 0};
    pPal->palPalEntry[255] =
        PALETTEENTRY{Lighten(GetRValue(cr)), Lighten(GetGValue(cr)), Lighten(GetBValue(cr)), 0};
    HPALETTE hPal = CreatePalette(pPal);
    LocalFree(pPal);
    if (hPal == nullptr) {
        return;
    }
    HPALETTE hOld = SelectPalette(hdc, hPal, TRUE);
    RealizePalette(hdc);
    INT nOldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    // Uses the DIB bits rather than the memory DC, so GDI matches each 24-bit colour to the
    // palette just realized.
    StretchDIBits(hdc, 0, 0, cw, ch, 0, 0, cw, ch, pBits, &bmi, DIB_RGB_COLORS, SRCCOPY);
    if (nOldMode != 0) {
        SetStretchBltMode(hdc, nOldMode);
    }
    // The old palette is restored before hPal is deleted.
    SelectPalette(hdc, hOld, TRUE);
    RealizePalette(hdc);
    DeleteObject(hPal);
}

} // namespace

// The table has 3601 entries, so 3600 itself is a valid index; only larger values wrap, 3700 to
// 100 for example. The cosine lookup works the same way.
INT View_SinTenthDeg(WORD nTenths) {
    return g_anViewSinTenthDeg[nTenths > 3600 ? nTenths % 3600 : nTenths];
}

INT View_CosTenthDeg(WORD nTenths) {
    return g_anViewCosTenthDeg[nTenths > 3600 ? nTenths % 3600 : nTenths];
}

// The memory comes zeroed, so texts start empty and rectangles collapsed. Null on failure, which
// the setters accept; the block belongs to LocalFree.
PWMPREVIEW View_WmPreviewCreate(void) {
    return static_cast<PWMPREVIEW>(LocalAlloc(LPTR, sizeof(WMPREVIEW)));
}

// Landscape swaps the two sides. Must run before View_WmPreviewFitPage, which scales rcPaper, and
// before drawing, which maps rcPaperPoint.
VOID View_WmPreviewSetPaper(PWMPREVIEW pPreview, BOOL bPortrait, SIZE sizPaper) {
    if (pPreview == nullptr) {
        return;
    }
    LONG w = bPortrait ? sizPaper.cx : sizPaper.cy;
    LONG l = bPortrait ? sizPaper.cy : sizPaper.cx;
    pPreview->rcPaper = RECT{0, 0, w, l};
    LONG wi = UiMm10ToIn100(w);
    LONG li = UiMm10ToIn100(l);
    pPreview->rcPaperInch = RECT{0, 0, wi, li};
    // Hundredths of an inch to points: 827 * 72 / 100 = 595, with the fraction dropped.
    pPreview->rcPaperPoint = RECT{0, 0, wi * 72 / 100, li * 72 / 100};
}

// 1 is regular, 2 italic, 3 bold and 4 bold italic. Other values leave the font as it was.
VOID View_WmPreviewSetStyle(PWMPREVIEW pPreview, INT nStyle) {
    if (pPreview == nullptr || nStyle < 1 || nStyle > 4) {
        return;
    }
    pPreview->lfFont.lfWeight = nStyle >= 3 ? FW_BOLD : FW_NORMAL;
    pPreview->lfFont.lfItalic = (nStyle == 2 || nStyle == 4) ? 1 : 0;
}

// Text that is too long is cut to the buffer and still terminated; null counts as empty.
VOID View_WmPreviewSetText(PWMPREVIEW pPreview, LPCWSTR pszText) {
    if (pPreview == nullptr) {
        return;
    }
    lstrcpynW(pPreview->szText, pszText != nullptr ? pszText : TEXT(""), ARRAYSIZE(pPreview->szText));
}

VOID View_WmPreviewSetColor(PWMPREVIEW pPreview, COLORREF crColor) {
    if (pPreview != nullptr) {
        pPreview->crColor = crColor;
    }
}

// The drawing uses this value for the thickness of the box pen; the shape of the frame comes from
// the devmode's watermark.
VOID View_WmPreviewSetFrame(PWMPREVIEW pPreview, INT nFrame) {
    if (pPreview != nullptr) {
        pPreview->nFrame = nFrame;
    }
}

VOID View_WmPreviewSetPosX(PWMPREVIEW pPreview, INT nPercent) {
    if (pPreview != nullptr) {
        pPreview->nPosX = nPercent;
    }
}

VOID View_WmPreviewSetPosY(PWMPREVIEW pPreview, INT nPercent) {
    if (pPreview != nullptr) {
        pPreview->nPosY = nPercent;
    }
}

// Apart from a null pLf the output is always filled: with the enumerated font, or with the default
// GUI font when the face is not found or no DC can be made.
VOID View_FindFontFamily(LPCWSTR pszFace, LOGFONTW* pLf) {
    if (pLf == nullptr) {
        return;
    }
    FontSearch search = {pszFace != nullptr ? pszFace : TEXT(""), {}, FALSE};
    HDC hdc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
    if (hdc != nullptr) {
        // A null family name makes GDI report one font from each installed family.
        EnumFontFamiliesW(hdc, nullptr, FindFamilyProc, reinterpret_cast<LPARAM>(&search));
        DeleteDC(hdc);
    }
    if (search.bFound) {
        *pLf = search.lf;
        return;
    }
    LOGFONTW lf = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    *pLf = lf;
}

VOID View_WmPreviewSetWatermark(PWMPREVIEW pPreview, const WMINFO* pWmInfo) {
    if (pPreview == nullptr || pWmInfo == nullptr) {
        return;
    }
    WMINFO wm;
    // Works on a copy so that the font name can be terminated without touching the caller's data.
    memcpy(&wm, pWmInfo, sizeof(wm));
    wm.szFontName[ARRAYSIZE(wm.szFontName) - 1] = 0;
    lstrcpynW(pPreview->szText, wm.szWmkStr, ARRAYSIZE(pPreview->szText));
    // Overwrites the whole LOGFONT, so it has to come before the face, style, height and angle are
    // set.
    View_FindFontFamily(wm.szFontName, &pPreview->lfFont);
    pPreview->lfFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpynW(pPreview->lfFont.lfFaceName, wm.szFontName, LF_FACESIZE);
    // Courier is a bitmap font that cannot be turned freely; Courier New is its TrueType
    // counterpart and fits the precision asked for above.
    if (lstrcmpW(pPreview->lfFont.lfFaceName, TEXT("Courier")) == 0) {
        lstrcpynW(pPreview->lfFont.lfFaceName, TEXT("Courier New"), LF_FACESIZE);
    }
    View_WmPreviewSetStyle(pPreview, wm.nStyle);
    pPreview->lfFont.lfHeight = wm.wSize;
    pPreview->lfFont.lfWidth = 0;
    // GDI counts escapement in tenths of a degree, so 45 becomes 450.
    pPreview->lfFont.lfEscapement = wm.nAngle * 10;
    pPreview->crColor = wm.crColor;
    pPreview->nPosX = wm.ptWmkPos.x;
    pPreview->nPosY = wm.ptWmkPos.y;
    pPreview->nFrame = wm.wFrame;
}

// Fits the page into 80 percent of the control and centres it, scaling by the longer side alone. A
// 200 x 200 control and paper of 2100 x 2970 give a scale of 160 / 2970, a width of 113 and a left
// edge of (200 - 113) / 2 = 43.
VOID View_WmPreviewFitPage(PWMPREVIEW pPreview, const RECT* prcClient) {
    if (pPreview == nullptr || prcClient == nullptr) {
        return;
    }
    INT cw = prcClient->right - prcClient->left;
    INT ch = prcClient->bottom - prcClient->top;
    INT aw = cw * 8 / 10;
    INT ah = ch * 8 / 10;
    LONG w = pPreview->rcPaper.right;
    LONG l = pPreview->rcPaper.bottom;
    INT pw = 0;
    INT pl = 0;
    // An unset paper size skips the division, leaving an empty rectangle at the centre that
    // View_WmPreviewDraw does not map.
    if (w > 0 && l > 0) {
        float s = w >= l ? static_cast<float>(aw) / static_cast<float>(w)
                         : static_cast<float>(ah) / static_cast<float>(l);
        pw = static_cast<INT>(static_cast<float>(w) * s);
        pl = static_cast<INT>(static_cast<float>(l) * s);
    }
    LONG left = (cw - pw) / 2;
    LONG top = (ch - pl) / 2;
    pPreview->rcView = RECT{left, top, left + pw, top + pl};
}

VOID View_DrawOverlayMarks(HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev) {
    if (prcPage == nullptr || pOemDev == nullptr) {
        return;
    }
    // Dialog type 2 takes the state from nOverlay_Switch_op, where 2 and 3 mean on; other types
    // use bOverlay.
    BOOL bOn = OverlayDlgType() == 2 ? (pOemDev->nOverlay_Switch_op == 2 || pOemDev->nOverlay_Switch_op == 3)
                                     : pOemDev->bOverlay != 0;
    if (!bOn) {
        return;
    }
    HPEN hPen = CreatePen(PS_SOLID, 1, pOemDev->nColorMode == 1 ? RGB(128, 128, 128) : RGB(0, 0, 0));
    if (hPen == nullptr) {
        return;
    }
    HGDIOBJ hPrev = SelectObject(hdc, hPen);
    const RECT& r = *prcPage;
    // Each corner point, and the directions in which its two arms run.
    const struct {
        LONG x, y, dx, dy;
    } corners[4] = {{r.left + 5, r.top + 8, 12, 12},
                    {r.right - 5, r.top + 8, -12, 12},
                    {r.left + 5, r.bottom - 8, 12, -12},
                    {r.right - 5, r.bottom - 8, -12, -12}};
    // The signs of dx and dy point both arms inward: with r.right 100 the right-hand corners start
    // at 95 and run to 83.
    for (const auto& c : corners) {
        MoveToEx(hdc, c.x, c.y, nullptr);
        LineTo(hdc, c.x + c.dx, c.y);
        MoveToEx(hdc, c.x, c.y, nullptr);
        LineTo(hdc, c.x, c.y + c.dy);
    }
    SelectObject(hdc, hPrev);
    DeleteObject(hPen);
}

// Font, colour and measured text come from the preview object; the drawn text, angle, position,
// frame shape and tiling come from pOemDev. A change must therefore reach both for the preview to
// match.
VOID View_WmDrawWatermark(const WMPREVIEW* pPreview, HDC hdc, const RECT* prcPage, const OEMDEV* pOemDev) {
    if (pPreview == nullptr || prcPage == nullptr || pOemDev == nullptr) {
        return;
    }
    WMINFO wm;
    memcpy(&wm, &pOemDev->WmkInfo, sizeof(wm));
    wm.szWmkStr[ARRAYSIZE(wm.szWmkStr) - 1] = 0;
    LOGFONTW lf = pPreview->lfFont;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // A negative height asks GDI for the character height without internal leading; a positive one
    // would mean the whole cell.
    if (lf.lfHeight >= 0) {
        lf.lfHeight = -lf.lfHeight;
    }
    HFONT hFont = CreateFontIndirectW(&lf);
    if (hFont == nullptr) {
        return;
    }
    HGDIOBJ hPrevFont = SelectObject(hdc, hFont);
    // The measured text is the object's; the drawn one is the current watermark's.
    WCHAR szMeasure[ARRAYSIZE(pPreview->szText)];
    lstrcpynW(szMeasure, pPreview->szText, ARRAYSIZE(szMeasure));
    SIZE size = {};
    TEXTMETRICW tm = {};
    if (GetTextExtentPoint32W(hdc, szMeasure, lstrlenW(szMeasure), &size) && GetTextMetricsW(hdc, &tm)) {
        COLORREF cr = pPreview->crColor & 0xFFFFFF;
        // Lightening comes before the grey conversion, so a background watermark in grey mode is
        // the grey of the lightened colour.
        if (wm.bBkGrnd) {
            cr = RGB(Lighten(GetRValue(cr)), Lighten(GetGValue(cr)), Lighten(GetBValue(cr)));
        }
        if (pOemDev->nColorMode == 1) {
            // The weights add up to 100, so the result fits a BYTE: pure red gives 30 * 255 / 100
            // = 76.
            BYTE g = static_cast<BYTE>((30 * GetRValue(cr) + 59 * GetGValue(cr) + 11 * GetBValue(cr)) / 100);
            cr = RGB(g, g, g);
        }
        SetTextColor(hdc, cr);
        SetBkMode(hdc, TRANSPARENT);
        LONGLONG nHeight = lf.lfHeight < 0 ? -static_cast<LONGLONG>(lf.lfHeight) : lf.lfHeight;
        // The box pen grows with the font: height 96 gives 96 / 16 = 6, or 8 with the divisor 12.
        // Below the divisor the width is 0, which GDI draws one pixel wide.
        Stamp s = {wm.szWmkStr,
                   lstrlenW(wm.szWmkStr),
                   size.cx,
                   tm.tmHeight,
                   Udc_ReduceAngle(wm.nAngle),
                   wm.wFrame,
                   ClampLong(nHeight / (pPreview->nFrame == 2 ? 12 : 16)),
                   cr};
        INT px = Percent(wm.ptWmkPos.x);
        INT py = Percent(wm.ptWmkPos.y);
        if (wm.bMultiStamp) {
            DrawTiles(hdc, *prcPage, s, wm.wSize, px, py);
        } else {
            LONG w = prcPage->right - prcPage->left;
            LONG h = prcPage->bottom - prcPage->top;
            // 0, 0 is the page centre, and a positive py moves up. On a 595 x 842 page, 50 and 50
            // give 297 + 148 = 445 across and 421 - 210 = 211 down.
            DrawTextAt(hdc, prcPage->left + w / 2 + (w / 2) * px / 100,
                       prcPage->top + h / 2 + (h / 2) * (-py) / 100, s);
        }
    }
    // Also reached when measuring fails, so the font is always deselected and deleted.
    SelectObject(hdc, hPrevFont);
    DeleteObject(hFont);
}

// With a null pOemDev both the marks and the watermark are skipped, leaving the blank page and
// frame.
VOID View_WmPreviewDraw(PWMPREVIEW pPreview, HWND hDlg, INT nCtrlId, const OEMDEV* pOemDev) {
    HWND hCtrl = GetDlgItem(hDlg, nCtrlId);
    if (pPreview == nullptr || hCtrl == nullptr) {
        return;
    }
    RECT rc = {};
    GetClientRect(hCtrl, &rc);
    View_WmPreviewFitPage(pPreview, &rc);
    HDC hdc = GetDC(hCtrl);
    if (hdc == nullptr) {
        return;
    }
    GetClientRect(hCtrl, &rc);
    INT cw = rc.right - rc.left;
    INT ch = rc.bottom - rc.top;
    HDC hMem = CreateCompatibleDC(hdc);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cw;
    bmi.bmiHeader.biHeight = ch;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    VOID* pBits = nullptr;
    // A DIB section gives direct access to the pixels through pBits, which the 8-bit path needs.
    HBITMAP hBmp =
        hMem != nullptr ? CreateDIBSection(hMem, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0) : nullptr;
    if (hBmp == nullptr) {
        if (hMem != nullptr) {
            DeleteDC(hMem);
        }
        ReleaseDC(hCtrl, hdc);
        return;
    }
    HGDIOBJ hPrevBmp = SelectObject(hMem, hBmp);
    FillRect(hMem, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    View_DrawFrame(hMem, &rc);

    // Saved so that mapping and clipping can be undone before the copy, which works in pixels.
    INT nSaved = SaveDC(hMem);
    SetMapMode(hMem, MM_ANISOTROPIC);
    const RECT& v = pPreview->rcView;
    HPEN hPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    if (hPen != nullptr) {
        HGDIOBJ hPrevPen = SelectObject(hMem, hPen);
        HGDIOBJ hPrevBrush = SelectObject(hMem, GetStockObject(WHITE_BRUSH));
        Rectangle(hMem, v.left, v.top, v.right, v.bottom);
        SelectObject(hMem, hPrevBrush);
        SelectObject(hMem, hPrevPen);
        DeleteObject(hPen);
    }
    // Drawn before the extents are set, while coordinates are still control pixels, so the marks
    // keep their size whatever the paper.
    View_DrawOverlayMarks(hMem, &v, pOemDev);
    const RECT& pt = pPreview->rcPaperPoint;
    // Empty extents cannot be mapped, so an unset paper or a collapsed view shows no watermark.
    if (pt.right > 0 && pt.bottom > 0 && v.right > v.left && v.bottom > v.top) {
        // From here on coordinates are page points, so the font height is in points too. With 595
        // points over 113 pixels, point 297 lands 56 pixels right of v.left.
        SetWindowExtEx(hMem, pt.right, pt.bottom, nullptr);
        SetViewportExtEx(hMem, v.right - v.left, v.bottom - v.top, nullptr);
        SetViewportOrgEx(hMem, v.left, v.top, nullptr);
        // Clip coordinates are logical, so this must follow the mapping calls above.
        IntersectClipRect(hMem, pt.left + kClipPoints, pt.top + kClipPoints, pt.right - kClipPoints,
                          pt.bottom - kClipPoints);
        View_WmDrawWatermark(pPreview, hMem, &pt, pOemDev);
    }
    if (nSaved != 0) {
        RestoreDC(hMem, nSaved);
    }

    // An 8-bit display needs its own palette to show the watermark colour; other depths take a
    // plain copy.
    if (GetDeviceCaps(hdc, BITSPIXEL) == 8) {
        CopyThroughPalette(hdc, bmi, pBits, cw, ch, pPreview->crColor);
    } else {
        BitBlt(hdc, 0, 0, cw, ch, hMem, 0, 0, SRCCOPY);
    }
    // The bitmap has to leave the memory DC before it is deleted; hdc came from GetDC and is
    // therefore released, not deleted.
    SelectObject(hMem, hPrevBmp);
    DeleteObject(hBmp);
    DeleteDC(hMem);
    ReleaseDC(hCtrl, hdc);
}
