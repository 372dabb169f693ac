// The separator page's text drawn as filled outlines: fonts made from the separator text table at the
// printer's resolution on a screen device context, the title and the information lines shrunk until they
// fit, and every character's TrueType outline turned into PCL XL path operators.
#include "text/separator.h"

#include <cstring>
#include <vector>

#include <gdifonts.h>

#include "pclxl/xlgstate.h"
#include "pclxl/xlimage.h"
#include "pclxl/xlpath.h"
#include "render/description.h"
#include "render/framing.h"
#include "render/jobsettings.h"

namespace {

constexpr BYTE kGray = 1;
constexpr BYTE kRgb = 2;
// The room kept beside the information lines: they start 100 dots in.
constexpr LONG kLineIndent = 100;
// Lines are built in buffers of this many code units (a label of 32, a user name of 128, the printer name).
constexpr size_t kLineChars = 512;

// A string builder over a fixed buffer that always stays terminated.
struct Line {
    WCHAR sz[kLineChars] = {};
    size_t n = 0;
    void Add(LPCWSTR psz) {
        for (; psz != nullptr && *psz != 0 && n + 1 < kLineChars; ++psz) {
            sz[n++] = *psz;
        }
        sz[n] = 0;
    }
    void AddNumber(LONG v) {
        WCHAR digits[16];
        size_t c = 0;
        unsigned long long u =
            v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            digits[c++] = static_cast<WCHAR>(u'0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0 && n + 1 < kLineChars) {
            sz[n++] = u'-';
        }
        while (c > 0 && n + 1 < kLineChars) {
            sz[n++] = digits[--c];
        }
        sz[n] = 0;
    }
};

// A font made from a record of the separator text table, selected into the screen device context.
class SeparatorFont {
public:
    explicit SeparatorFont(HDC hdc) : hdc_(hdc) {}
    ~SeparatorFont() { Release(); }
    SeparatorFont(const SeparatorFont&) = delete;
    SeparatorFont& operator=(const SeparatorFont&) = delete;

    // Makes the font of face szFace (narrow, the ANSI code page) at s points for a printer of nResoV dots
    // per inch, starting from the default font lfDefault; FALSE when no font can be made or selected.
    BOOL Make(const CHAR* szFace, LONG s, LONG nResoV, const LOGFONTW& lfDefault) {
        LOGFONTW lf = lfDefault;
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        WCHAR szDefaultFace[LF_FACESIZE];
        memcpy(szDefaultFace, lf.lfFaceName, sizeof(szDefaultFace));
        CHAR szNarrow[33] = {};
        memcpy(szNarrow, szFace, 32);
        WCHAR szWide[LF_FACESIZE + 1] = {};
        if (MultiByteToWideChar(CP_ACP, 0, szNarrow, -1, szWide, LF_FACESIZE) <= 0) {
            szWide[0] = 0;
        }
        szWide[LF_FACESIZE - 1] = 0;
        LOGFONTW found;
        if (szWide[0] != 0 && Udc_FindFontByFace(hdc_, szWide, lf.lfItalic != 0, &found)) {
            lf = found;
        }
        lf.lfHeight = MulDiv(s, nResoV, 72);
        HFONT hFont = CreateFontIndirectW(&lf);
        if (hFont == nullptr) {
            // The table's face failed: the default font's face once more.
            if (Udc_FindFontByFace(hdc_, szDefaultFace, lf.lfItalic != 0, &found)) {
                lf = found;
            } else {
                lf = lfDefault;
            }
            lf.lfHeight = MulDiv(s, nResoV, 72);
            hFont = CreateFontIndirectW(&lf);
            if (hFont == nullptr) {
                return FALSE;
            }
        }
        HGDIOBJ hOld = SelectObject(hdc_, hFont);
        if (hOld == nullptr || hOld == HGDI_ERROR) {
            DeleteObject(hFont);
            return FALSE;
        }
        if (hFont_ != nullptr) {
            DeleteObject(hFont_);
        } else {
            hOriginal_ = hOld;
        }
        hFont_ = hFont;
        lfHeight_ = lf.lfHeight;
        return TRUE;
    }
    LONG Height() const { return lfHeight_; }
    VOID Release() {
        if (hFont_ != nullptr) {
            SelectObject(hdc_, hOriginal_);
            DeleteObject(hFont_);
            hFont_ = nullptr;
        }
    }

private:
    HDC hdc_;
    HFONT hFont_ = nullptr;
    HGDIOBJ hOriginal_ = nullptr;
    LONG lfHeight_ = 0;
};

// Shrinks the font while the width of the widest text plus the room beside it exceeds W: the size goes down
// in proportion, at least by one point a round. FALSE when the size reaches 0, or a font or measurement
// fails.
template <typename Measure>
BOOL ShrinkToFit(SeparatorFont& font, const CHAR* szFace, LONG* ps, LONG nResoV, const LOGFONTW& lfDefault,
                 LONG W, LONG room, Measure measure) {
    LONG w = 0;
    if (!measure(&w)) {
        return FALSE;
    }
    while (w + room > W) {
        LONG s = *ps;
        LONG sNew = w + room > 0 ? MulDiv(s, W, w + room) : s - 1;
        if (sNew >= s) {
            sNew = s - 1;
        }
        if (sNew <= 0) {
            return FALSE;
        }
        *ps = sNew;
        if (!font.Make(szFace, sNew, nResoV, lfDefault) || !measure(&w)) {
            return FALSE;
        }
    }
    return TRUE;
}

// One path operator of a glyph: a cursor move, relative lines or relative Bezier points, a subpath close.
struct GlyphOp {
    enum Kind { kCursor, kLines, kBeziers, kClose } kind;
    POINT at;               // kCursor: absolute page point
    std::vector<POINT> pts; // kLines, kBeziers: relative points
};

BOOL Fits16(const POINT& p) {
    return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
}

template <typename P> VOID EmitAs(RDPDEV* pdev, const GlyphOp& op, BYTE bPointType) {
    WORD n = static_cast<WORD>(op.pts.size());
    std::vector<P> v(n);
    for (WORD i = 0; i < n; ++i) {
        v[i].x = static_cast<decltype(v[i].x)>(op.pts[i].x);
        v[i].y = static_cast<decltype(v[i].y)>(op.pts[i].y);
    }
    if (op.kind == GlyphOp::kLines) {
        XlEmitLineRelPath(pdev, n, v.data(), bPointType);
    } else {
        XlEmitBezierRelPath(pdev, n, v.data(), bPointType);
    }
}

// Relative points as signed bytes when every value fits one, else as 16-bit values.
VOID EmitRelative(RDPDEV* pdev, const GlyphOp& op) {
    for (const POINT& p : op.pts) {
        if (p.x < -128 || p.x > 127 || p.y < -128 || p.y > 127) {
            EmitAs<POINTS>(pdev, op, XLPT_SINT16);
            return;
        }
    }
    EmitAs<XLPOINT8>(pdev, op, XLPT_SBYTE);
}

// A native outline point in page direction inside a line of height h: the integer part of each coordinate,
// y turned downwards.
POINT PagePoint(const POINTFX& p, LONG h) {
    return {p.x.value, h - p.y.value};
}

// The polygons of a GGO_NATIVE outline as path operators at (x, y); FALSE when the buffer is not a whole
// outline or a value leaves the 16-bit range of the operators.
BOOL ConvertOutline(const BYTE* pb, DWORD cb, LONG h, LONG x, LONG y, std::vector<GlyphOp>* pOps) {
    DWORD off = 0;
    while (off < cb) {
        if (cb - off < sizeof(TTPOLYGONHEADER)) {
            return FALSE;
        }
        TTPOLYGONHEADER head;
        memcpy(&head, pb + off, sizeof(head));
        if (head.cb < sizeof(TTPOLYGONHEADER) || head.cb > cb - off) {
            return FALSE;
        }
        POINT c = PagePoint(head.pfxStart, h);
        pOps->push_back({GlyphOp::kCursor, {x + c.x, y + c.y}, {}});
        DWORD pos = off + sizeof(TTPOLYGONHEADER);
        const DWORD end = off + head.cb;
        while (pos < end) {
            if (end - pos < 4) {
                return FALSE;
            }
            WORD wType, cpfx;
            memcpy(&wType, pb + pos, 2);
            memcpy(&cpfx, pb + pos + 2, 2);
            if (cpfx == 0 || (end - pos - 4) / sizeof(POINTFX) < cpfx) {
                return FALSE;
            }
            std::vector<POINT> q(cpfx);
            for (WORD i = 0; i < cpfx; ++i) {
                POINTFX f;
                memcpy(&f, pb + pos + 4 + i * sizeof(POINTFX), sizeof(f));
                q[i] = PagePoint(f, h);
            }
            GlyphOp op{GlyphOp::kLines, {}, {}};
            if (wType == TT_PRIM_QSPLINE && cpfx >= 2 && cpfx <= 0xFFFF / 3) {
                op.kind = GlyphOp::kBeziers;
                op.pts.resize(3u * (cpfx - 1u));
                POINT e;
                TxtQsplineToBeziers(c, q.data(), cpfx, op.pts.data(), &e);
            } else if (wType == TT_PRIM_CSPLINE && cpfx % 3 == 0) {
                // Cubic outlines: each segment's points relative to its start.
                op.kind = GlyphOp::kBeziers;
                POINT s = c;
                for (WORD i = 0; i < cpfx; i += 3) {
                    for (WORD k = 0; k < 3; ++k) {
                        op.pts.push_back({q[i + k].x - s.x, q[i + k].y - s.y});
                    }
                    s = q[i + 2];
                }
            } else {
                POINT prev = c;
                for (const POINT& p : q) {
                    op.pts.push_back({p.x - prev.x, p.y - prev.y});
                    prev = p;
                }
            }
            for (const POINT& p : op.pts) {
                if (!Fits16(p)) {
                    return FALSE;
                }
            }
            pOps->push_back(std::move(op));
            c = q[cpfx - 1];
            pos += 4 + cpfx * static_cast<DWORD>(sizeof(POINTFX));
        }
        pOps->push_back({GlyphOp::kClose, {}, {}});
        off = end;
    }
    return TRUE;
}

// One character's outline filled at (x, y) with line height h; a character without an outline is skipped.
VOID DrawGlyph(RDPDEV* pdev, HDC hdc, WCHAR ch, LONG h, LONG x, LONG y) {
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm;
    DWORD cb = GetGlyphOutlineW(hdc, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (cb == 0 || cb == GDI_ERROR) {
        return;
    }
    std::vector<BYTE> buf(cb);
    if (GetGlyphOutlineW(hdc, ch, GGO_NATIVE, &gm, cb, buf.data(), &identity) == GDI_ERROR) {
        return;
    }
    std::vector<GlyphOp> ops;
    if (!ConvertOutline(buf.data(), cb, h, x, y, &ops)) {
        return;
    }
    for (const GlyphOp& op : ops) {
        switch (op.kind) {
        case GlyphOp::kCursor:
            XlWriteSetCursor(pdev, op.at.x, op.at.y);
            break;
        case GlyphOp::kLines:
        case GlyphOp::kBeziers:
            EmitRelative(pdev, op);
            break;
        case GlyphOp::kClose:
            XlWriteCloseSubPath(pdev);
            break;
        }
    }
    XlWritePaintPath(pdev);
}

} // namespace

WORD TxtQsplineToBeziers(POINT c, const POINT* pQ, WORD n, POINT* pOut, POINT* pEnd) {
    if (pQ == nullptr || pOut == nullptr || n < 2 || n > 0xFFFF / 3) {
        return 0;
    }
    WORD o = 0;
    for (WORD k = 0; k + 2 < n; ++k) {
        const POINT& a = pQ[k];
        const POINT& b = pQ[k + 1];
        POINT e = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        pOut[o++] = {c.x / 3 + 2 * a.x / 3 - c.x, c.y / 3 + 2 * a.y / 3 - c.y};
        pOut[o++] = {(a.x + b.x) / 6 + 2 * a.x / 3 - c.x, (a.y + b.y) / 6 + 2 * a.y / 3 - c.y};
        pOut[o++] = {e.x - c.x, e.y - c.y};
        c = e;
    }
    const POINT& a = pQ[n - 2];
    const POINT& b = pQ[n - 1];
    pOut[o++] = {c.x / 3 + 2 * a.x / 3 - c.x, c.y / 3 + 2 * a.y / 3 - c.y};
    pOut[o++] = {2 * a.x / 3 + b.x / 3 - c.x, 2 * a.y / 3 + b.y / 3 - c.y};
    pOut[o++] = {b.x - c.x, b.y - c.y};
    if (pEnd != nullptr) {
        *pEnd = b;
    }
    return o;
}

BOOL TxtMeasureString(HDC hdc, LPCWSTR pszText, LONG* pcx) {
    if (pszText == nullptr || pcx == nullptr) {
        return FALSE;
    }
    LONG w = 0;
    for (LPCWSTR p = pszText; *p != 0; ++p) {
        INT a = 0;
        if (!View_GetCharAdvance(hdc, *p, &a)) {
            return FALSE;
        }
        w += a;
    }
    *pcx = w;
    return TRUE;
}

LONG TxtDrawOutlineString(RDPDEV* pdev, HDC hdc, LPCWSTR pszText, LONG h, LONG x, LONG y) {
    if (pszText == nullptr) {
        return 0;
    }
    SIZE vp = {1, 1}, win = {1, 1};
    if (!GetViewportExtEx(hdc, &vp) || !GetWindowExtEx(hdc, &win) || win.cx == 0) {
        vp = {1, 1};
        win = {1, 1};
    }
    LONG pen = x;
    for (LPCWSTR p = pszText; *p != 0; ++p) {
        if (*p > u' ') {
            DrawGlyph(pdev, hdc, *p, h, pen, y);
        }
        INT a = 0;
        if (!View_GetCharAdvance(hdc, *p, &a)) {
            return 0;
        }
        pen += MulDiv(a, vp.cx, win.cx);
    }
    return 1;
}

LONG TxtDrawSeparatorPage(RDPDEV* pdev, LONG x0, LONG y0, LONG W, LONG H, BOOL bTrailer) {
    if (pdev == nullptr) {
        return 0;
    }
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    const OEMDEV* pOem = RdGetPrivateDevmode(pJob);
    const DEVDMODE* pDev = RdGetDevmodeExtra(pJob);
    const LONG nResoV = pOem->nResoV;
    RDSEPTEXT aTexts[RD_SEPTEXT_RECORDS];
    RdGetSeparatorTexts(aTexts);
    LOGFONTW lfDefault = pdev->Device.lfDefault;

    HDC hdc = GetDC(nullptr);
    if (hdc == nullptr) {
        return 0;
    }
    LONG rc = 0;
    {
        SeparatorFont font(hdc);
        // The title.
        const RDSEPTEXT& title = aTexts[bTrailer ? 1 : 0];
        LONG s = title.nPointSize;
        WCHAR szTitle[33] = {};
        memcpy(szTitle, title.szLabel, sizeof(title.szLabel));
        if (!font.Make(title.szFace, s, nResoV, lfDefault)) {
            goto done;
        }
        XlWriteNewPath(pdev);
        XlWriteSetColorSpace(pdev, pOem->nColorMode == 1 ? kGray : kRgb, nullptr, 0);
        {
            const BYTE black[3] = {0, 0, 0};
            XlSetBrush(pdev, black, 0, 0, 0, FALSE);
        }
        LONG w = 0;
        auto measureTitle = [&](LONG* pw) {
            if (!TxtMeasureString(hdc, szTitle, pw)) {
                return FALSE;
            }
            w = *pw;
            return TRUE;
        };
        if (!ShrinkToFit(font, title.szFace, &s, nResoV, lfDefault, W, 0, measureTitle)) {
            goto done;
        }
        LONG ht = font.Height();
        if (!TxtDrawOutlineString(pdev, hdc, szTitle, ht, x0 + (W - w) / 2, y0 + ht)) {
            goto done;
        }

        // The information lines.
        const RDSEPTEXT& info = aTexts[2];
        s = info.nPointSize;
        if (!font.Make(info.szFace, s, nResoV, lfDefault)) {
            goto done;
        }
        const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
        BOOL bHost = pCmnDc == nullptr || pCmnDc->Feature.fgSeparator_HostName != 0;
        BOOL bAccess = pCmnDc == nullptr || pCmnDc->Feature.fgSeparator_AccessNum != 0;
        auto label = [&](DWORD i, Line* pLine) {
            WCHAR sz[33] = {};
            memcpy(sz, aTexts[i].szLabel, sizeof(aTexts[i].szLabel));
            pLine->Add(sz);
            pLine->Add(u"\t:");
        };
        Line lines[5];
        {
            WCHAR szUser[129] = {};
            DWORD cchUser = 129;
            if (!GetUserNameW(szUser, &cchUser)) {
                szUser[0] = 0;
            }
            szUser[128] = 0;
            label(2, &lines[0]);
            lines[0].Add(szUser);
        }
        if (bHost) {
            WCHAR szHost[18] = {};
            memcpy(szHost, pDev->szHostName, sizeof(pDev->szHostName));
            label(3, &lines[1]);
            lines[1].Add(szHost);
        }
        if (bAccess) {
            CHAR szNumber[6] = {};
            memcpy(szNumber, pDev->szAccessNumber, sizeof(pDev->szAccessNumber));
            WCHAR szWide[6] = {};
            if (MultiByteToWideChar(CP_ACP, 0, szNumber, -1, szWide, 6) <= 0) {
                szWide[0] = 0;
            }
            szWide[5] = 0;
            label(4, &lines[2]);
            lines[2].Add(szWide);
        }
        {
            LONG nSheets = static_cast<LONG>(RdGetSheetCount(pdev));
            if (bTrailer) {
                nSheets -= pdev->Xl.lSheetCount;
            }
            label(5, &lines[3]);
            lines[3].AddNumber(nSheets);
        }
        {
            WCHAR szPrinter[261] = {};
            memcpy(szPrinter, pdev->Device.szPrinterName, sizeof(pdev->Device.szPrinterName));
            lines[4].Add(szPrinter);
        }
        auto measureLines = [&](LONG* pm) {
            LONG m = 0;
            for (const Line& l : lines) {
                LONG cx = 0;
                if (!TxtMeasureString(hdc, l.sz, &cx)) {
                    return FALSE;
                }
                m = cx > m ? cx : m;
            }
            *pm = m;
            return TRUE;
        };
        if (!ShrinkToFit(font, info.szFace, &s, nResoV, lfDefault, W, kLineIndent, measureLines)) {
            goto done;
        }
        LONG h = font.Height();
        LONG x = x0 + kLineIndent;
        LONG y = y0 + H / 3;
        if (!TxtDrawOutlineString(pdev, hdc, lines[0].sz, h, x, y) ||
            !TxtDrawOutlineString(pdev, hdc, lines[1].sz, h, x, y + h) ||
            !TxtDrawOutlineString(pdev, hdc, lines[2].sz, h, x, y + 2 * h) ||
            (bTrailer && !TxtDrawOutlineString(pdev, hdc, lines[3].sz, h, x, y + 3 * h)) ||
            !TxtDrawOutlineString(pdev, hdc, lines[4].sz, h, x, y0 + H - 2 * h)) {
            goto done;
        }
        rc = 1;
    }
done:
    ReleaseDC(nullptr, hdc);
    return rc;
}
