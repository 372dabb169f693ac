// The printer picture of the page view: a front view of the Q8450N drawn from the request the page view
// fills, with only the units that the printer's installable options say are installed, and on document pages
// the tray, bins and finishing of the job marked.
#include <windows.h>

#include <ddprocapi.h>
#include <drvrecords.h>

#include <cstring>

namespace {

// The picture is laid out on a grid of 120 x 100 units and scaled into the caller's rectangle, keeping its
// proportions and centred.
constexpr LONG kGridW = 120, kGridH = 100;

constexpr COLORREF kOutline = RGB(64, 64, 64);
constexpr COLORREF kBody = RGB(232, 232, 228);
constexpr COLORREF kUnit = RGB(210, 212, 216);
constexpr COLORREF kShade = RGB(170, 172, 176);
constexpr COLORREF kMark = RGB(0, 120, 215);

struct Canvas {
    HDC hdc;
    LONG x0, y0, w, h;

    LONG X(LONG gx) const { return x0 + MulDiv(gx, w, kGridW); }
    LONG Y(LONG gy) const { return y0 + MulDiv(gy, h, kGridH); }

    void Box(LONG gx0, LONG gy0, LONG gx1, LONG gy1, COLORREF fill) const {
        HBRUSH brush = CreateSolidBrush(fill);
        HGDIOBJ old = SelectObject(hdc, brush);
        Rectangle(hdc, X(gx0), Y(gy0), X(gx1) + 1, Y(gy1) + 1);
        SelectObject(hdc, old);
        DeleteObject(brush);
    }
    void Line(LONG gx0, LONG gy0, LONG gx1, LONG gy1) const {
        MoveToEx(hdc, X(gx0), Y(gy0), nullptr);
        LineTo(hdc, X(gx1), Y(gy1));
    }
    void Label(LONG gx, LONG gy, const WCHAR* text) const {
        TextOutW(hdc, X(gx), Y(gy), text, lstrlenW(text));
    }
};

// Whether the installable option of a key is installed: the value its index selects has a key beginning
// "Ena". An option the printer does not have, or an index past its values, is not installed.
bool Installed(const PRNVIEWINFO* pInfo, const char* pszKey) {
    const DEVOPTITEM* pItems = pInfo->pDevOptItems;
    const DEVOPTION* pOpt = pInfo->pDevOption;
    if (!pItems || !pOpt) {
        return false;
    }
    for (DWORD i = 0; i < DEVOPTION_MAX_OPTIONS && pItems[i].szKey[0] != 0; ++i) {
        if (strncmp(pItems[i].szKey, pszKey, sizeof(pItems[i].szKey)) != 0) {
            continue;
        }
        LONG nSel = pOpt->nOptionIndex[i];
        const OPTLISTITEM* pValues = pItems[i].pValues;
        if (!pValues || nSel < 0) {
            return false;
        }
        for (LONG k = 0; k <= nSel; ++k) {
            if (pValues[k].szKey[0] == 0) {
                return false;
            }
        }
        return strncmp(pValues[nSel].szKey, "Ena", 3) == 0;
    }
    return false;
}

bool TrayIs(const PRNVIEWINFO* pInfo, const char* pszTray) {
    return pInfo->nMode == 1 && strncmp(pInfo->szInTray, pszTray, sizeof(pInfo->szInTray)) == 0;
}

bool BinIs(const PRNVIEWINFO* pInfo, SHORT nBin) {
    if (pInfo->nMode != 1) {
        return false;
    }
    for (int i = 0; i < 12; ++i) {
        if (kPrnViewOutBins[i] == nBin) {
            return pInfo->afOutBin[i] != 0;
        }
    }
    return false;
}

COLORREF Fill(bool bMarked, COLORREF normal) {
    return bMarked ? kMark : normal;
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI
    DrawPrinterView(HDC hdc, const RECT* prcDraw, const PRNVIEWINFO* pInfo) {
    if (!hdc || !prcDraw || !pInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG cx = prcDraw->right - prcDraw->left;
    LONG cy = prcDraw->bottom - prcDraw->top;
    if (cx <= 0 || cy <= 0) {
        return TRUE; // nothing to draw into
    }
    // The picture takes the whole view: what the view showed before (the paper preview) goes.
    FillRect(hdc, prcDraw, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Canvas c{hdc, prcDraw->left, prcDraw->top, cx, cy};
    if (static_cast<LONGLONG>(cx) * kGridH > static_cast<LONGLONG>(cy) * kGridW) {
        c.w = MulDiv(cy, kGridW, kGridH);
        c.x0 += (cx - c.w) / 2;
    } else {
        c.h = MulDiv(cx, kGridH, kGridW);
        c.y0 += (cy - c.h) / 2;
    }
    int saved = SaveDC(hdc);
    HPEN pen = CreatePen(PS_SOLID, 1, kOutline);
    SelectObject(hdc, pen);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kOutline);
    HFONT font = CreateFontW(-(c.h * 5 / kGridH > 6 ? c.h * 5 / kGridH : 6), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, TEXT("Arial"));
    if (font) {
        SelectObject(hdc, font);
    }
    const bool bMode1 = pInfo->nMode == 1;

    // The finishers stand right of the printer: the folding unit first, then the staple finisher with its two
    // trays, the saddle stitch unit in its foot and the post inserter on top.
    const bool bFolding = Installed(pInfo, "OpMultiFoldUnit");
    const bool bFinisher = Installed(pInfo, "OpStaplerUnit");
    LONG fx = 72;
    if (bFolding) {
        c.Box(fx, 30, fx + 8, 78, Fill(bMode1 && pInfo->fFolding != 0, kUnit));
        fx += 8;
    }
    if (bFinisher) {
        c.Box(fx, 18, fx + 26, 78, kUnit);
        c.Box(fx + 26, 24, fx + 36, 27, Fill(BinIs(pInfo, 271), kShade)); // upper tray
        c.Box(fx + 26, 40, fx + 36, 43, Fill(BinIs(pInfo, 272), kShade)); // lower tray
        if (Installed(pInfo, "OpPunchKit")) {
            c.Box(fx + 3, 21, fx + 11, 27, kShade);
            c.Label(fx + 4, 21, TEXT("P"));
        }
        if (Installed(pInfo, "OpSaddleKit")) {
            c.Box(fx + 2, 60, fx + 24, 76, Fill(bMode1 && pInfo->fCenterStapleFold != 0, kShade));
            c.Box(fx + 26, 64, fx + 34, 67, Fill(BinIs(pInfo, 273), kShade)); // booklet tray
        }
        if (Installed(pInfo, "OpCoverSheetUnit")) {
            c.Box(fx + 2, 8, fx + 24, 18, kUnit);
            c.Line(fx + 4, 11, fx + 22, 11);
        }
    }

    // The printer: the main output tray on top, the body with Tray 1 in its foot, the duplex unit at its
    // left.
    c.Box(24, 22, 72, 58, kBody);
    c.Box(30, 18, 66, 22, Fill(BinIs(pInfo, 258), kShade)); // main output tray
    c.Box(28, 48, 68, 56, Fill(TrayIs(pInfo, "InTray1"), kUnit));
    c.Line(44, 52, 52, 52);
    if (Installed(pInfo, "OpDuplex")) {
        c.Box(20, 24, 24, 56, kUnit);
    }
    if (Installed(pInfo, "OpManualFeed")) {
        c.Box(12, 40, 24, 42, Fill(TrayIs(pInfo, "InTrayManual"), kShade));
    }
    // Paper feed units under the body, each only when installed, then the large-capacity tray beside them.
    LONG y = 58;
    static const struct {
        const char* pszOption;
        const char* pszTray;
    } kFeeds[] = {{"OpInTray2", "InTray2"}, {"OpInTray3", "InTray3"}, {"OpInTray4", "InTray4"}};
    for (const auto& feed : kFeeds) {
        if (Installed(pInfo, feed.pszOption)) {
            c.Box(26, y, 70, y + 8, Fill(TrayIs(pInfo, feed.pszTray), kUnit));
            c.Line(44, y + 4, 52, y + 4);
            y += 8;
        }
    }
    if (Installed(pInfo, "OpInTray5")) {
        c.Box(26, y, 70, y + 14, Fill(TrayIs(pInfo, "InTrayLCT"), kUnit));
        c.Line(44, y + 7, 52, y + 7);
        y += 14;
    }
    c.Box(26, y, 70, y + 4, kShade); // the stand
    // Storage fitted inside the body.
    LONG lx = 28;
    if (Installed(pInfo, "OpHDD")) {
        c.Label(lx, 28, TEXT("HDD"));
        lx += 16;
    }
    if (Installed(pInfo, "OpMemoryCard1")) {
        c.Label(lx, 28, TEXT("Card"));
    }
    RestoreDC(hdc, saved);
    DeleteObject(pen);
    if (font) {
        DeleteObject(font);
    }
    return TRUE;
}
