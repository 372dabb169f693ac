// Regions as y-x banded rectangle lists, and the region functions.
#include <winplat/gdi.hpp>

#include <algorithm>
#include <cstring>
#include <map>

namespace winplat::gdi {
namespace {

using Intervals = std::vector<std::pair<LONG, LONG>>;

// Computes regions as lists of separate half-open rectangles, ordered by band from top to bottom
// and by left edge within a band. Set operations cut both inputs at every top and bottom edge, so
// each band reduces to interval arithmetic along x. Shapes arrive as pixel spans and go through
// the same band builder. Equal neighbouring bands are fused at the end, which gives equal areas
// equal lists; the equality test depends on this.
Intervals BandIntervals(const std::vector<RECT>& rects, LONG y0, LONG y1) {
    Intervals out;
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1 && r.left < r.right)
            out.emplace_back(r.left, r.right);
    std::sort(out.begin(), out.end());
    Intervals merged;
    for (auto& iv : out) {
        if (!merged.empty() && iv.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, iv.second);
        else
            merged.push_back(iv);
    }
    return merged;
}

bool Inside(const Intervals& iv, LONG x) {
    for (auto& i : iv)
        if (x >= i.first && x < i.second)
            return true;
    return false;
}

// Any other mode, RGN_COPY included, returns the first operand.
bool Op(bool a, bool b, int mode) {
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}

// Cuts the line at every end point of both inputs. Membership cannot change between two cuts, so
// testing the left end decides the whole piece. For [0,10) and [5,15) the cuts are 0, 5, 10 and
// 15; RGN_XOR keeps [0,5) and [10,15), while RGN_OR joins all three pieces into [0,15).
Intervals Combine(const Intervals& a, const Intervals& b, int mode) {
    std::vector<LONG> xs;
    for (auto& i : a) {
        xs.push_back(i.first);
        xs.push_back(i.second);
    }
    for (auto& i : b) {
        xs.push_back(i.first);
        xs.push_back(i.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Intervals out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Op(Inside(a, xs[i]), Inside(b, xs[i]), mode))
            continue;
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Builds the banded list from bands of intervals, merging equal neighbouring bands.
std::vector<RECT> FromBands(const std::vector<std::pair<std::pair<LONG, LONG>, Intervals>>& bands) {
    std::vector<RECT> out;
    size_t prevStart = 0, prevCount = 0;
    LONG prevBottom = 0;
    Intervals prev;
    for (auto& [ys, iv] : bands) {
        // An empty band leaves prevBottom behind, so equal bands on either side of a gap do not
        // touch and stay separate.
        if (iv.empty())
            continue;
        // Bands that meet and have identical intervals become one: the rectangles already written
        // are stretched downwards and no new ones are added.
        if (prevCount && prevBottom == ys.first && prev == iv) {
            for (size_t i = prevStart; i < prevStart + prevCount; ++i)
                out[i].bottom = ys.second;
        } else {
            prevStart = out.size();
            prevCount = iv.size();
            for (auto& i : iv)
                out.push_back(RECT{i.first, ys.first, i.second, ys.second});
            prev = iv;
        }
        prevBottom = ys.second;
    }
    return out;
}

} // namespace

// Both lists may be in any order and may overlap, since each band is sorted and merged. Every edge
// is a cut, so a rectangle either covers a band completely or misses it, which is what
// BandIntervals tests. Empty rectangles add no cuts.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    std::vector<LONG> ys;
    for (const auto* list : {&a, &b})
        for (const RECT& r : *list)
            if (r.left < r.right && r.top < r.bottom) {
                ys.push_back(r.top);
                ys.push_back(r.bottom);
            }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<std::pair<std::pair<LONG, LONG>, Intervals>> bands;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Intervals ia = BandIntervals(a, ys[i], ys[i + 1]);
        // For RGN_COPY the second list still adds cuts but no area; FromBands fuses the bands
        // split by them.
        Intervals ib = mode == RGN_COPY ? Intervals{} : BandIntervals(b, ys[i], ys[i + 1]);
        bands.push_back({{ys[i], ys[i + 1]}, Combine(ia, ib, mode)});
    }
    return FromBands(bands);
}

// Treats each row as a band one pixel high. The map puts rows in order whatever the order of the
// spans, and identical consecutive rows then fuse into taller rectangles.
std::vector<RECT> RectsFromSpans(const std::vector<std::array<int, 3>>& spans) {
    std::map<int, Intervals> rows;
    for (auto& s : spans)
        if (s[1] < s[2])
            rows[s[0]].emplace_back(s[1], s[2]);
    std::vector<std::pair<std::pair<LONG, LONG>, Intervals>> bands;
    for (auto& [y, iv] : rows) {
        std::vector<RECT> tmp;
        for (auto& i : iv)
            tmp.push_back(RECT{i.first, y, i.second, y + 1});
        bands.push_back({{y, y + 1}, BandIntervals(tmp, y, y + 1)});
    }
    return FromBands(bands);
}

bool RectsContain(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

} // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

HRGN NewRegion(std::vector<RECT> rects) {
    auto r = std::make_shared<Region>();
    r->rects = std::move(rects);
    return static_cast<HRGN>(Insert(r));
}

// Accepts corners in any order. A shape without area becomes an empty list, which is how a null
// region is held, so no empty rectangle enters a region.
std::vector<RECT> Normalised(int x1, int y1, int x2, int y2) {
    RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (r.left == r.right || r.top == r.bottom)
        return {};
    return {r};
}

} // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(Normalised(x1, y1, x2, y2));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(
        RectsFromSpans(EllipseSpans(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))));
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    int l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    return NewRegion(RectsFromSpans(RoundRectSpans(l, t, r, b, w, h)));
}

// The polygon is closed by PolygonSpans. Two points are accepted but enclose nothing, so they give
// an empty region.
HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::vector<POINT>> polys{std::vector<POINT>(pptl, pptl + cPoint)};
    return NewRegion(RectsFromSpans(PolygonSpans(polys, iMode)));
}

// The destination must already exist and may also be a source, because the new list is complete
// before it replaces the old one.
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = LookupAs<Region>(hrgnDst);
    auto a = LookupAs<Region>(hrgnSrc1);
    // RGN_COPY ignores the second source; reusing the first lets the validity test below pass for
    // it.
    auto b = iMode == RGN_COPY ? a : LookupAs<Region>(hrgnSrc2);
    if (!dst || !a || !b || iMode < RGN_AND || iMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    dst->rects = iMode == RGN_COPY ? a->rects : CombineRects(a->rects, b->rects, iMode);
    return dst->Complexity();
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto r = LookupAs<Region>(hrgn);
    if (!r)
        return FALSE;
    r->rects = Normalised(left, top, right, bottom);
    return TRUE;
}

// Moving every rectangle by the same amount keeps the banded order, so nothing has to be rebuilt.
int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto r = LookupAs<Region>(hrgn);
    if (!r)
        return ERROR;
    for (RECT& rc : r->rects) {
        rc.left += x;
        rc.right += x;
        rc.top += y;
        rc.bottom += y;
    }
    return r->Complexity();
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto r = LookupAs<Region>(hrgn);
    if (!r || !lprc)
        return ERROR;
    *lprc = r->Box();
    return r->Complexity();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto r = LookupAs<Region>(hrgn);
    return r && RectsContain(r->rects, x, y) ? TRUE : FALSE;
}

// A rectangle given with swapped corners is put in order first, and one without area never hits.
BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto r = LookupAs<Region>(hrgn);
    if (!r || !lprect)
        return FALSE;
    return CombineRects(r->rects, Normalised(lprect->left, lprect->top, lprect->right, lprect->bottom),
                        RGN_AND)
                   .empty()
               ? FALSE
               : TRUE;
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = LookupAs<Region>(hrgn1);
    auto b = LookupAs<Region>(hrgn2);
    // ERROR is 0, so a bad handle reads as not equal.
    if (!a || !b)
        return ERROR;
    if (a->rects.size() != b->rects.size())
        return FALSE;
    // Comparing the lists in order is enough only because equal areas have the same banded list.
    // Code that stores rectangles in a region must keep that form.
    for (size_t i = 0; i < a->rects.size(); ++i)
        if (std::memcmp(&a->rects[i], &b->rects[i], sizeof(RECT)) != 0)
            return FALSE;
    return TRUE;
}

// Called with a null buffer it returns the size needed: two rectangles take 32 bytes of header
// plus 2 × 16, or 64. A smaller count sets ERROR_INSUFFICIENT_BUFFER and writes nothing.
DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
    auto r = LookupAs<Region>(hrgn);
    if (!r)
        return 0;
    DWORD size = static_cast<DWORD>(sizeof(RGNDATAHEADER) + r->rects.size() * sizeof(RECT));
    if (!lpRgnData)
        return size;
    if (nCount < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
    lpRgnData->rdh.iType = RDH_RECTANGLES;
    lpRgnData->rdh.nCount = static_cast<DWORD>(r->rects.size());
    lpRgnData->rdh.nRgnSize = static_cast<DWORD>(r->rects.size() * sizeof(RECT));
    lpRgnData->rdh.rcBound = r->Box();
    if (!r->rects.empty())
        std::memcpy(lpRgnData->Buffer, r->rects.data(), r->rects.size() * sizeof(RECT));
    return size;
}

} // extern "C"
