// Text output and measurement: ExtTextOut, TextOut, the extent functions, tabbed text and DrawText.
#include <winplat/fonts.hpp>
#include <winplat/printdc.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

using namespace winplat;
using namespace winplat::gdi;
using namespace winplat::fonts;

namespace winplat::gdi {
namespace {
std::mutex& HookLock() {
    static auto* m = new std::mutex();
    return *m;
}
TextOutFailureHook& Hook() {
    static auto* h = new TextOutFailureHook();
    return *h;
}
} // namespace

// Replaces the hook that can make text output fail; an empty one switches it off.
void SetTextOutFailureHook(TextOutFailureHook hook) {
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

// Copies the hook under the lock and calls it outside, so the hook may itself draw text or replace
// the hook.
bool ShouldFailTextOut(const std::u16string& text) {
    TextOutFailureHook copy;
    {
        std::lock_guard lock(HookLock());
        copy = Hook();
    }
    return copy && copy(text);
}
} // namespace winplat::gdi

namespace {

// Gives a size without a sign, so a mirrored axis measures the same as a plain one. Halves round
// up: 7 device units with a window of 1 and a viewport of 2 are 3.5 and give 4.
LONG LogX(const Dc& dc, double v) {
    double r = v * dc.s.windowExt.cx / dc.s.viewportExt.cx;
    return static_cast<LONG>(std::floor(std::fabs(r) + 0.5));
}
LONG LogY(const Dc& dc, double v) {
    double r = v * dc.s.windowExt.cy / dc.s.viewportExt.cy;
    return static_cast<LONG>(std::floor(std::fabs(r) + 0.5));
}

// One entry stands for one UTF-16 unit, or one glyph index, so entry i matches the caller's
// spacing value i.
struct Laid {
    GlyphRef glyph;
    GlyphImage image;
    int dx = 0, dy = 0; // advance to the next glyph (device)
    int along = 0;      // the same advance along the baseline
};

// Lays out text: each unit's glyph and advance (the second unit of a surrogate pair advances 0).
std::vector<Laid> Layout(const Dc& dc, const RealizedFont& font, const WCHAR* s, size_t n,
                         bool glyphIndexes) {
    std::vector<Laid> out;
    // GetTextExtentExPointW computes the extra spacing with the same formula. The two must stay
    // alike, or text is drawn wider or narrower than it was measured.
    int extra = dc.s.charExtra ? ToDeviceDx(dc, dc.s.charExtra) * (dc.s.charExtra < 0 ? -1 : 1) : 0;
    for (size_t i = 0; i < n; ++i) {
        Laid l;
        size_t start = i;
        // CodeAt moves i to the second unit when it reads a surrogate pair, which is what the
        // comparison with start detects below.
        char32_t c = glyphIndexes ? s[i] : CodeAt(s, n, i);
        l.glyph = glyphIndexes ? GlyphRef{&font, static_cast<UINT>(c)} : ResolveGlyph(font, c);
        l.glyph.font->Glyph(l.glyph.index, l.image);
        l.dx = l.image.advanceX + extra;
        l.dy = l.image.advanceY;
        l.along = l.image.advance + extra;
        out.push_back(std::move(l));
        // The blank entry keeps the indices in step with the text; it has no glyph and draws
        // nothing.
        if (i != start)
            out.push_back(Laid{});
    }
    return out;
}

// The width of laid text along its baseline.
int Width(const std::vector<Laid>& laid) {
    int w = 0;
    for (const Laid& l : laid)
        w += l.along;
    return w;
}

// Fills spans of the form row, first column, column after the last. The DC's raster operation is
// set aside for the call, since text and its background replace the pixels whatever pen mode is
// chosen. The DC must have a surface, as the colour is converted for it.
void FillDeviceSpans(Dc& dc, const std::vector<std::array<int, 3>>& spans, COLORREF color) {
    BrushSource b;
    b.style = BS_SOLID;
    b.solid = PixelOf(*dc.surface, color);
    int rop2 = dc.s.rop2;
    dc.s.rop2 = R2_COPYPEN;
    FillSpansRop2(dc, spans, b);
    dc.s.rop2 = rop2;
}

std::vector<std::array<int, 3>> Quad(double x0, double y0, double ux, double uy, double vx, double vy) {
    // The parallelogram from (x0, y0) spanned by u and v, sampled at pixel centres (in 1/16 pixels).
    auto pt = [](double x, double y) {
        // The shift by 8 puts pixel centres on multiples of 16: the centre 0.5 becomes 0.
        return POINT{static_cast<LONG>(std::lround(x * 16 - 8)), static_cast<LONG>(std::lround(y * 16 - 8))};
    };
    std::vector<POINT> poly{pt(x0, y0), pt(x0 + ux, y0 + uy), pt(x0 + ux + vx, y0 + uy + vy),
                            pt(x0 + vx, y0 + vy)};
    std::vector<std::array<int, 3>> out;
    for (auto& s : PolygonSpans({poly}, WINDING)) {
        // Of the sixteen rows per pixel only the one through the centres counts. The double
        // remainder makes the test work for negative rows as well.
        if (((s[0] % 16) + 16) % 16 != 0)
            continue;
        // Rounding both ends up keeps the pixels whose centre lies inside. An edge pair at 2.0 and
        // 5.0 becomes 24 and 72, then 2 and 5, so columns 2, 3 and 4 are filled.
        int a = static_cast<int>(std::ceil(s[1] / 16.0)), b = static_cast<int>(std::ceil(s[2] / 16.0));
        if (a < b)
            out.push_back({static_cast<int>(std::floor(s[0] / 16.0)), a, b});
    }
    return out;
}

// Adds the outlines of laid-out glyphs at the pen positions to the DC's path (flattened, device).
void TextToPath(Dc& dc, const std::vector<Laid>& laid, double px, double py) {
    for (const Laid& l : laid) {
        if (l.glyph.font) {
            std::vector<Contour> contours;
            if (l.glyph.font->Outline(l.glyph.index, nullptr, contours, nullptr)) {
                for (const Contour& c : contours) {
                    size_t n = c.points.size();
                    if (n < 2)
                        continue;
                    // The index wraps around the contour, and 26.6 units become pixels.
                    auto P = [&](size_t i) {
                        return std::array<double, 2>{c.points[i % n][0] / 64.0, c.points[i % n][1] / 64.0};
                    };
                    std::vector<POINT> fig;
                    // Outlines count upwards from the baseline and device rows downwards, hence
                    // the minus for y.
                    auto emit = [&](double x, double y) {
                        fig.push_back(POINT{static_cast<LONG>(std::lround(px + x)),
                                            static_cast<LONG>(std::lround(py - y))});
                    };
                    // The figure has to start on the curve. Without any on-curve point it starts
                    // at the implied one halfway between points 0 and 1; the walk then goes from
                    // point 1 round to point 0.
                    size_t s = 0;
                    while (s < n && !c.onCurve[s])
                        ++s;
                    std::array<double, 2> start =
                        s < n ? P(s)
                              : std::array<double, 2>{(P(0)[0] + P(1)[0]) / 2, (P(0)[1] + P(1)[1]) / 2};
                    if (s == n)
                        s = 0;
                    emit(start[0], start[1]);
                    std::array<double, 2> cur = start;
                    std::vector<std::array<double, 2>> offs;
                    // Flattens the collected arcs into eight straight pieces each. As in
                    // NativeOutline, neighbouring off-curve points imply an on-curve point between
                    // them.
                    auto spline = [&](std::array<double, 2> end) {
                        for (size_t k = 0; k < offs.size(); ++k) {
                            auto ctrl = offs[k];
                            std::array<double, 2> to =
                                k + 1 < offs.size() ? std::array<double, 2>{(offs[k][0] + offs[k + 1][0]) / 2,
                                                                            (offs[k][1] + offs[k + 1][1]) / 2}
                                                    : end;
                            // Starts at 1 because the start of the arc has been emitted already; t
                            // = 8 lands exactly on its end.
                            for (int t = 1; t <= 8; ++t) {
                                double u = t / 8.0;
                                double x =
                                    (1 - u) * (1 - u) * cur[0] + 2 * u * (1 - u) * ctrl[0] + u * u * to[0];
                                double y =
                                    (1 - u) * (1 - u) * cur[1] + 2 * u * (1 - u) * ctrl[1] + u * u * to[1];
                                emit(x, y);
                            }
                            cur = to;
                        }
                        offs.clear();
                    };
                    for (size_t k = 1; k <= n; ++k) {
                        size_t i = (s + k) % n;
                        if (!c.onCurve[i]) {
                            offs.push_back(P(i));
                            continue;
                        }
                        if (!offs.empty())
                            spline(P(i));
                        else {
                            emit(P(i)[0], P(i)[1]);
                            cur = P(i);
                        }
                    }
                    // Points are left over only when the contour has no on-curve point; the last
                    // arc then leads back to the midpoint where the figure began.
                    if (!offs.empty())
                        spline(start);
                    AddToPath(dc, fig, true);
                }
            }
        }
        // The pen moves on for blank entries too, whose spacing may have been set by the caller.
        px += l.dx;
        py += l.dy;
    }
}

// The shared path of ExtTextOutW and TextOutW. It checks and records the call, lets the failure
// hook decide, hands printer DCs over, and otherwise lays the text out, finds the baseline and
// either adds to the path or paints background, glyphs and lines in that order.
BOOL TextOutCore(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx) {
    auto dc = DcOf(hdc);
    if (!dc || (!dc->surface && !dc->printer))
        return FALSE;
    if (c > 0 && !lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string text(lpString ? lpString : u"", c);
    // Recording comes before the failure hook, so a call made to fail is recorded too.
    if (Recording())
        Record("ExtTextOutW", std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(options) +
                                  "," + Utf16ToUtf8(text));
    if (ShouldFailTextOut(text)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Printer DCs leave here with the caller's own logical values. From this point on the DC is
    // known to have a surface.
    if (dc->printer)
        return winplat::printdc::TextOut(*dc, x, y, options, lprect, lpString, c, lpDx);
    auto font = FontOfDc(*dc);
    if (!font) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    RECT box{};
    if (lprect) {
        POINT a = ToDevice(*dc, lprect->left, lprect->top), b = ToDevice(*dc, lprect->right, lprect->bottom);
        // A mirrored axis swaps the corners, so they are put in order again for the loops and the
        // clip.
        box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // The rectangle is filled before ETO_CLIPPED narrows the clip, and not at all while a path is
    // being recorded.
    if ((options & ETO_OPAQUE) && lprect && !dc->inPath) {
        std::vector<std::array<int, 3>> spans;
        for (int yy = box.top; yy < box.bottom; ++yy)
            spans.push_back({yy, static_cast<int>(box.left), static_cast<int>(box.right)});
        FillDeviceSpans(*dc, spans, dc->s.bkColor);
    }
    std::vector<Laid> laid = Layout(*dc, *font, text.data(), text.size(), options & ETO_GLYPH_INDEX);
    // The caller's spacing replaces the advances of the font, extra spacing included. With ETO_PDY
    // the array holds pairs, so entry 3 reads elements 6 and 7.
    if (lpDx) {
        bool pdy = options & ETO_PDY;
        for (size_t i = 0; i < laid.size(); ++i) {
            int dxl = lpDx[pdy ? 2 * i : i];
            laid[i].dx = ToDeviceDx(*dc, std::abs(dxl)) * (dxl < 0 ? -1 : 1);
            laid[i].along = laid[i].dx;
            if (pdy) {
                int dyl = lpDx[2 * i + 1];
                // A positive dy moves up, while device rows count down.
                laid[i].dy = -ToDeviceDy(*dc, std::abs(dyl)) * (dyl < 0 ? -1 : 1);
            }
        }
    }
    const TEXTMETRICW& tm = font->Metrics();
    // The escapement is in tenths of a degree, counter-clockwise. At 900 the baseline direction is
    // (0, -1), up the screen, and the direction across it is (1, 0).
    double angle = dc->s.fontObj->lf.lfEscapement / 10.0 * M_PI / 180.0;
    double ux = std::cos(angle), uy = -std::sin(angle); // along the baseline (device, y down)
    double vx = -uy, vy = ux;                           // downwards across it
    // With TA_UPDATECP the text starts at the current position and x and y are ignored.
    POINT ref = (dc->s.textAlign & TA_UPDATECP) ? ToDevice(*dc, dc->s.current.x, dc->s.current.y)
                                                : ToDevice(*dc, x, y);
    int width = Width(laid);
    double along = 0, across = 0;
    // The alignment is a field of bits, not single flags: TA_CENTER contains the bit of TA_RIGHT.
    // It is therefore masked and compared as a whole, as is the vertical one below.
    UINT h = dc->s.textAlign & (TA_CENTER | TA_RIGHT);
    if (h == TA_CENTER)
        along = -width / 2.0;
    else if (h == TA_RIGHT)
        along = -width;
    // across is the way from the reference point down to the baseline. With ascent 12, descent 4
    // and a reference at row 100, the baseline lies at 112 for top, 96 for bottom and 100 for
    // baseline alignment.
    UINT v = dc->s.textAlign & (TA_BASELINE | TA_BOTTOM);
    if (v == TA_BASELINE)
        across = 0;
    else if (v == TA_BOTTOM)
        across = -tm.tmDescent;
    else
        across = tm.tmAscent;
    double px = ref.x + along * ux + across * vx, py = ref.y + along * uy + across * vy;
    double startX = px, startY = py;
    if (dc->inPath) {
        TextToPath(*dc, laid, px, py);
    } else {
        auto savedClip = dc->s.clip;
        if ((options & ETO_CLIPPED) && lprect) {
            std::vector<RECT> r{box};
            // The rectangle can only narrow a clip that is already set. The saved clip is put back
            // once the text is painted, so no return may be added in between.
            dc->s.clip = savedClip ? CombineRects(*savedClip, r, RGN_AND) : r;
        }
        // An opaque rectangle already serves as the background. Without one, a band as wide as the
        // text runs from the ascent above the baseline through the full height, rotated with the
        // text.
        if (dc->s.bkMode == OPAQUE && !((options & ETO_OPAQUE) && lprect)) {
            FillDeviceSpans(*dc,
                            Quad(px - tm.tmAscent * vx, py - tm.tmAscent * vy, width * ux, width * uy,
                                 tm.tmHeight * vx, tm.tmHeight * vy),
                            dc->s.bkColor);
        }
        std::vector<std::array<int, 3>> ink;
        // The pen is kept unrounded, and each glyph is rounded to its pixel from there.
        double gx = px, gy = py;
        for (const Laid& l : laid) {
            const GlyphImage& g = l.image;
            // top counts from the baseline up to the first row of the image: with the baseline at
            // row 100 and a top of 9, the first row is 91.
            int ox = static_cast<int>(std::lround(gx)) + g.left,
                oy = static_cast<int>(std::lround(gy)) - g.top;
            for (int yy = 0; yy < g.height; ++yy)
                for (int xx = 0; xx < g.width; ++xx)
                    if (g.bits[static_cast<size_t>(yy) * static_cast<size_t>(g.width) +
                               static_cast<size_t>(xx)])
                        ink.push_back({oy + yy, ox + xx, ox + xx + 1});
            gx += l.dx;
            gy += l.dy;
        }
        // Underline and strike-out lines from the font's own positions.
        const LOGFONTW& lf = dc->s.fontObj->lf;
        if (lf.lfUnderline || lf.lfStrikeOut) {
            OUTLINETEXTMETRICW otm{};
            std::u16string a, b, cc, d;
            font->FillOutlineMetrics(otm, a, b, cc, d);
            // pos is the height of the line's upper edge above the baseline, so -2 puts it 2
            // pixels below. The thickness is at least 1, since a thinner band could miss every
            // pixel centre.
            auto line = [&](int pos, int size) {
                size = std::max(size, 1);
                auto q =
                    Quad(startX - pos * vx, startY - pos * vy, width * ux, width * uy, size * vx, size * vy);
                ink.insert(ink.end(), q.begin(), q.end());
            };
            if (lf.lfUnderline)
                line(otm.otmsUnderscorePosition, otm.otmsUnderscoreSize);
            if (lf.lfStrikeOut)
                line(otm.otmsStrikeoutPosition, static_cast<int>(otm.otmsStrikeoutSize));
        }
        FillDeviceSpans(*dc, ink, dc->s.textColor);
        dc->s.clip = savedClip;
    }
    if (dc->s.textAlign & TA_UPDATECP) {
        // The end is measured from the reference point along the baseline: from 10 with a width of
        // 30 and no rotation it is 40, then taken back to logical units.
        POINT end = ToLogical(*dc, static_cast<int>(std::lround(ref.x + width * ux)),
                              static_cast<int>(std::lround(ref.y + width * uy)));
        if (h == TA_LEFT)
            dc->s.current = end;
    }
    return TRUE;
}

} // namespace

extern "C" {

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx) {
    return TextOutCore(hdc, x, y, options, lprect, lpString, c, lpDx);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    // Must be refused before the cast, which would make a huge count of it.
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TextOutCore(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (!lpSize || cchString < 0 || (cchString > 0 && !lpszString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto font = FontOfDc(*dc);
    if (!font) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Only advances are needed: each distinct glyph is asked of the font once, and nothing is kept per
    // character, so a long string costs time in its length and memory in its distinct glyphs. The width
    // of the whole string is always summed (it is lpSize); the fit and the partial extents only when asked
    // for, the extents only for the characters that fit. Without lpnFit, nMaxExtent is ignored.
    int extra = dc->s.charExtra ? ToDeviceDx(*dc, dc->s.charExtra) * (dc->s.charExtra < 0 ? -1 : 1) : 0;
    // The key includes the font because the same index means different glyphs in different fonts.
    std::unordered_map<const RealizedFont*, std::unordered_map<UINT, int>> advances;
    auto advance = [&](const GlyphRef& g) {
        auto& byIndex = advances[g.font];
        auto it = byIndex.find(g.index);
        if (it != byIndex.end())
            return it->second;
        GlyphImage image;
        g.font->GlyphMetrics(g.index, image, false);
        return byIndex.emplace(g.index, image.advance).first->second;
    };
    // A limit counts only if the caller asks for the fit and it is not negative.
    // GetTextExtentPoint32W passes -1 and no arrays, so it gets the size alone.
    bool limited = lpnFit && nMaxExtent >= 0;
    bool fitting = lpnFit || lpnDx;
    const size_t n = static_cast<size_t>(cchString);
    int64_t total = 0;
    int fit = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t start = i;
        char32_t c = CodeAt(lpszString, n, i);
        total += advance(ResolveGlyph(*font, c)) + extra;
        if (!fitting)
            continue;
        // The running total is converted each time, not the single advances, so rounding errors do
        // not pile up. Three advances of 5 at half size give 3, 5 and 8.
        LONG logical = LogX(*dc, static_cast<double>(total));
        if (limited && logical > nMaxExtent) {
            // Nothing after the first character that is too wide can fit, but the loop goes on
            // because lpSize needs the whole width.
            fitting = false;
            continue;
        }
        // The second unit of a surrogate pair ends where its first does.
        for (size_t k = start; k <= i; ++k) {
            if (lpnDx)
                lpnDx[k] = logical;
        }
        // Counted in UTF-16 units, with i on the second unit of a pair, so a pair fits as a whole
        // or not at all.
        fit = static_cast<int>(i + 1);
    }
    if (lpnFit)
        *lpnFit = limited ? fit : cchString;
    // The height is that of the font whatever the text, so an empty string measures 0 wide and one
    // line high.
    lpSize->cx = LogX(*dc, static_cast<double>(total));
    lpSize->cy = LogY(*dc, font->Metrics().tmHeight);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
    return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

} // extern "C"

namespace {

// Tab stops: a list of positions (the last interval repeats), or every 8 average character widths.
int NextTab(int x, int origin, int nTabs, const INT* tabs, int defaultWidth) {
    if (nTabs > 0 && tabs) {
        // A single value is an interval: with 50, origin 0 and x at 120 the next stop is 150. From
        // exactly 100 it is 150 as well, since a tab always moves on. A value of 0 falls back to
        // the default width and avoids a division by zero.
        if (nTabs == 1) {
            int w = std::abs(tabs[0]) ? std::abs(tabs[0]) : defaultWidth;
            return origin + ((x - origin) / w + 1) * w;
        }
        // Takes the first stop beyond x in the order given, so the list is expected to ascend.
        for (int i = 0; i < nTabs; ++i)
            if (origin + std::abs(tabs[i]) > x)
                return origin + std::abs(tabs[i]);
        // Past the listed stops the default width counts from the origin, not from the last stop:
        // with stops 50 and 90, a default of 64 and x at 100, the next stop is 128.
        int w = defaultWidth;
        return origin + ((x - origin) / w + 1) * w;
    }
    return origin + ((x - origin) / defaultWidth + 1) * defaultWidth;
}

// Drawing and measuring share this walk, so both place the pieces alike. The text is cut at its
// tabs, each piece is measured and the position moves on by its width, then to the next stop.
LONG Tabbed(HDC hdc, int x, int y, LPCWSTR s, int n, int nTabs, const INT* tabs, int origin, bool draw) {
    SIZE sz{0, 0};
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(hdc, &tm))
        return 0;
    // At least 1, because NextTab divides by it.
    int defaultWidth = std::max<LONG>(1, 8 * tm.tmAveCharWidth);
    int pos = x;
    int start = 0;
    // Runs one step past the end so that the piece after the last tab is handled too. That step
    // does not read s and moves to no further stop.
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != u'\t')
            continue;
        int len = i - start;
        // Two tabs in a row leave an empty piece, which draws nothing, yet the second tab still
        // moves on by a stop.
        if (len > 0) {
            GetTextExtentPoint32W(hdc, s + start, len, &sz);
            if (draw)
                TextOutW(hdc, pos, y, s + start, len);
            pos += sz.cx;
        }
        if (i < n)
            pos = NextTab(pos, origin, nTabs, tabs, defaultWidth);
        start = i + 1;
    }
    // Width in the low word and height in the high word, 16 bits each; the height is that of one
    // line.
    return MAKELONG(pos - x, tm.tmHeight);
}

} // namespace

extern "C" {

LONG WINAPI TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int chCount, int nTabPositions,
                           const INT* lpnTabStopPositions, int nTabOrigin) {
    if (!lpString || chCount < 0)
        return 0;
    return Tabbed(hdc, x, y, lpString, chCount, nTabPositions, lpnTabStopPositions, nTabOrigin, true);
}

DWORD WINAPI GetTabbedTextExtentW(HDC hdc, LPCWSTR lpString, int chCount, int nTabPositions,
                                  const INT* lpnTabStopPositions) {
    if (!lpString || chCount < 0)
        return 0;
    // Measures from position 0 with the tab origin at 0. Text drawn with its tab origin away from
    // its start can come out at another width.
    return static_cast<DWORD>(
        Tabbed(hdc, 0, 0, lpString, chCount, nTabPositions, lpnTabStopPositions, 0, false));
}

} // extern "C"
