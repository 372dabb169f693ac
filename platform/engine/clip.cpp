// Engine clips made from rectangle lists: complexity, enumeration in the four directions, and the clip
// as a path.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "registry.hpp"
#include <winplat/engine.hpp>

namespace winplat::engine {
namespace {

// Turns rectangle lists into clip objects that a driver can walk in pieces or take as a path.
// CreateRectClip first reduces its input to sorted, non-overlapping bands, and the other functions
// rely on that order. CLIPOBJ_cEnumStart copies the area, in the direction asked for, into the
// clip's pending list; CLIPOBJ_bEnum then hands it out from the position in next. Each clip has
// one such enumeration, so a new start discards the previous one.
struct Clip {
    CLIPOBJ pub{};
    std::vector<RECTL> rects;   // y-x banded: bands top to bottom, rectangles of a band left to right
    std::vector<RECTL> pending; // the enumeration started by CLIPOBJ_cEnumStart
    size_t next = 0;
};

Registry<CLIPOBJ, Clip>& Clips() {
    static Registry<CLIPOBJ, Clip> registry;
    return registry;
}

// Zero is skipped when the counter wraps from 0xFFFFFFFF, so no clip is numbered 0.
ULONG NextUniq() {
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    return value == 0 ? ++counter : value;
}

// Right and bottom edges are exclusive, and inverted rectangles count as empty too.
bool Empty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The area of overlapping rectangles as y-x banded, non-overlapping rectangles; bands with the same
// horizontal spans that touch are merged.
std::vector<RECTL> Band(const std::vector<RECTL>& input) {
    // Sweeps down the distinct top and bottom edges and collects the spans covered between each
    // neighbouring pair. For example, {0,0,10,10} and {5,5,15,15} give the edges 0, 5, 10, 15 and
    // the rectangles {0,0,10,5}, {0,5,15,10} and {5,10,15,15}.
    std::vector<RECTL> rects;
    std::vector<LONG> ys;
    for (const RECTL& r : input) {
        if (!Empty(r)) {
            rects.push_back(r);
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECTL> out;
    std::vector<std::pair<LONG, LONG>> previous;
    size_t previousStart = 0;
    LONG previousBottom = 0;
    bool havePrevious = false;
    // Writing the test as i + 1 < size keeps it right for an empty edge list, where size - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG y0 = ys[i], y1 = ys[i + 1];
        std::vector<std::pair<LONG, LONG>> spans;
        for (const RECTL& r : rects) {
            // Every top and bottom is in ys, so a rectangle covers the strip from y0 to y1
            // completely or not at all.
            if (r.top <= y0 && r.bottom >= y1) {
                spans.emplace_back(r.left, r.right);
            }
        }
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<LONG, LONG>> merged;
        for (const auto& s : spans) {
            // The spans are sorted by left edge, so comparing with the last merged span is enough.
            // Using <= also joins spans that only touch: 0-10 and 10-20 become 0-20.
            if (!merged.empty() && s.first <= merged.back().second) {
                merged.back().second = std::max(merged.back().second, s.second);
            } else {
                merged.push_back(s);
            }
        }
        if (merged.empty()) {
            // A gap ends the run, so equal spans below it start new rectangles instead of
            // stretching the old ones across the hole.
            havePrevious = false;
            continue;
        }
        if (havePrevious && previousBottom == y0 && merged == previous) {
            // The previous band is the tail of out from previousStart on; moving its bottom edges
            // down absorbs this strip without adding rectangles.
            for (size_t k = previousStart; k < out.size(); ++k) {
                out[k].bottom = y1;
            }
        } else {
            previousStart = out.size();
            for (const auto& s : merged) {
                out.push_back(RECTL{s.first, y0, s.second, y1});
            }
            previous = merged;
        }
        previousBottom = y1;
        havePrevious = true;
    }
    return out;
}

Clip* Find(CLIPOBJ* pco) {
    Clip* clip = Clips().Find(pco);
    if (clip == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return clip;
}

// The rectangles a clip enumerates: its bands, or its bounds when it is trivial.
std::vector<RECTL> Area(const Clip& clip) {
    if (clip.pub.iDComplexity == DC_TRIVIAL) {
        // Reads rclBounds at the time of the call, so a trivial clip follows later changes to its
        // public bounds.
        return Empty(clip.pub.rclBounds) ? std::vector<RECTL>{} : std::vector<RECTL>{clip.pub.rclBounds};
    }
    return clip.rects;
}

} // namespace

CLIPOBJ* CreateTrivialClip(const RECTL& bounds) {
    auto clip = std::make_unique<Clip>();
    clip->pub.iUniq = NextUniq();
    clip->pub.rclBounds = bounds;
    clip->pub.iDComplexity = DC_TRIVIAL;
    clip->pub.iFComplexity = FC_RECT;
    clip->pub.iMode = TC_RECTANGLES;
    return Clips().Add(std::move(clip));
}

CLIPOBJ* CreateRectClip(const std::vector<RECTL>& rects) {
    auto clip = std::make_unique<Clip>();
    clip->rects = Band(rects);
    clip->pub.iUniq = NextUniq();
    RECTL bounds{0, 0, 0, 0};
    for (size_t i = 0; i < clip->rects.size(); ++i) {
        const RECTL& r = clip->rects[i];
        // Starting from the first rectangle keeps the zero initial value out of the union;
        // otherwise a lone {10,10,20,20} would get bounds from 0,0. An empty list keeps the zero
        // bounds.
        if (i == 0) {
            bounds = r;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    clip->pub.rclBounds = bounds;
    const size_t n = clip->rects.size();
    // An empty clip is also classed as DC_RECT; it is told apart by its empty bounds and an
    // enumeration of 0 rectangles.
    clip->pub.iDComplexity = n > 1 ? DC_COMPLEX : DC_RECT;
    clip->pub.iFComplexity = n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
    clip->pub.iMode = TC_RECTANGLES;
    return Clips().Add(std::move(clip));
}

void DeleteClip(CLIPOBJ* pco) {
    if (pco != nullptr && !Clips().Remove(pco)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

// Gives the whole area, not cut to narrowed bounds unless the clip is trivial. An unknown clip
// yields an empty list, just as an empty one does.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco) {
    Clip* clip = Clips().Find(pco);
    return clip == nullptr ? std::vector<RECTL>{} : Area(*clip);
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
    Clip* clip = Find(pco);
    if (clip == nullptr) {
        return 0xFFFFFFFF;
    }
    // Cleared before the arguments are checked, so after a rejected start CLIPOBJ_bEnum finds
    // nothing instead of the remains of an older enumeration.
    clip->pending.clear();
    clip->next = 0;
    if (iType != CT_RECTANGLES || iDirection > CD_ANY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFF;
    }
    std::vector<RECTL> area = Area(*clip);
    if (!bAll) {
        // Only what lies inside the bounds the caller draws in (which it may have narrowed).
        const RECTL& b = clip->pub.rclBounds;
        std::vector<RECTL> inside;
        for (const RECTL& r : area) {
            // Bands do not overlap vertically, so at most one straddles the new top edge. Cutting
            // therefore leaves equal tops within a band and different tops between bands, which
            // the grouping below depends on.
            RECTL c{std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right),
                    std::min(r.bottom, b.bottom)};
            if (!Empty(c)) {
                inside.push_back(c);
            }
        }
        area = std::move(inside);
    }
    // Bands are runs of rectangles with the same top; within a band the rectangles run left to right.
    const bool upwards = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    const bool leftwards = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    std::vector<std::vector<RECTL>> bands;
    for (const RECTL& r : area) {
        if (bands.empty() || bands.back().front().top != r.top) {
            bands.emplace_back();
        }
        bands.back().push_back(r);
    }
    if (upwards) {
        std::reverse(bands.begin(), bands.end());
    }
    for (auto& band : bands) {
        if (leftwards) {
            std::reverse(band.begin(), band.end());
        }
        clip->pending.insert(clip->pending.end(), band.begin(), band.end());
    }
    const ULONG count = static_cast<ULONG>(clip->pending.size());
    // Exceeding cLimit changes only the returned count; the full list stays pending and can still
    // be enumerated. A cLimit of 0 means no limit.
    return cLimit != 0 && count > cLimit ? 0xFFFFFFFF : count;
}

BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    Clip* clip = Find(pco);
    if (clip == nullptr) {
        return FALSE;
    }
    if (pul == nullptr || cj < offsetof(ENUMRECTS, arcl)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only whole rectangles are counted: with a 4-byte header and 16 bytes each, a buffer of 36
    // bytes holds two. The caller needs room for at least one, since a smaller buffer gets a count
    // of 0 and the position does not move.
    const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    const size_t n = std::min(room, clip->pending.size() - clip->next);
    auto* bytes = reinterpret_cast<BYTE*>(pul);
    if (n != 0) {
        std::memcpy(bytes + offsetof(ENUMRECTS, arcl), clip->pending.data() + clip->next, n * sizeof(RECTL));
    }
    const ULONG c = static_cast<ULONG>(n);
    std::memcpy(bytes + offsetof(ENUMRECTS, c), &c, sizeof(c));
    clip->next += n;
    // TRUE means more rectangles remain, not that this call delivered some; the last batch comes
    // with FALSE and must still be used.
    return clip->next < clip->pending.size() ? TRUE : FALSE;
}

// The clip area as a path of closed rectangles (28.4), in banded order; freed with EngDeletePath.
PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    Clip* clip = Find(pco);
    if (clip == nullptr) {
        return nullptr;
    }
    PATHOBJ* path = CreatePath();
    for (const RECTL& r : Area(*clip)) {
        // Three corners are enough because closing the figure draws the left edge back to the
        // starting point. LTOFX multiplies by 16, so pixel 10 becomes 160. An empty clip gives a
        // path without figures.
        POINTFIX corners[3] = {{LTOFX(r.right), LTOFX(r.top)},
                               {LTOFX(r.right), LTOFX(r.bottom)},
                               {LTOFX(r.left), LTOFX(r.bottom)}};
        if (!PATHOBJ_bMoveTo(path, POINTFIX{LTOFX(r.left), LTOFX(r.top)}) ||
            !PATHOBJ_bPolyLineTo(path, corners, 3) || !PATHOBJ_bCloseFigure(path)) {
            DeletePath(path);
            return nullptr;
        }
    }
    return path;
}

} // extern "C"
