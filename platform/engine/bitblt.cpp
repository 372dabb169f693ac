// Block transfers on engine bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt and EngStretchBltROP share one
// transfer that maps every destination pixel to its source and mask pixels and applies the ROP4.
#include <algorithm>
#include <cstring>

#include "surfaces.hpp"

namespace winplat::engine::detail {
namespace {

using gdi::Rop3UsesPattern;
using gdi::Rop3UsesSource;

// A copy of a surface's bits, read while the same surface is written.
struct Snapshot {
    std::shared_ptr<gdi::Bitmap> bitmap;
    std::vector<BYTE> bytes;
};

Target CopyOf(const Target& t, Snapshot& keep) {
    const gdi::Bitmap& b = *t.bitmap;
    keep.bytes.assign(b.bits, b.bits + static_cast<size_t>(b.stride) * static_cast<size_t>(b.height));
    keep.bitmap = std::make_shared<gdi::Bitmap>();
    gdi::Bitmap& c = *keep.bitmap;
    c.width = b.width;
    c.height = b.height;
    c.bpp = b.bpp;
    c.stride = b.stride;
    c.topDown = b.topDown;
    c.bits = keep.bytes.data();
    c.ownsBits = false;
    Target copy = t;
    copy.bitmap = keep.bitmap;
    return copy;
}

struct Transfer {
    Target dst;
    bool haveSource = false;
    Target src;
    // The source area, well ordered (64 bits: a corner plus a size may leave the range of LONG); the same
    // size as the destination for unstretched transfers.
    int64_t srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
    bool haveMask = false;
    Target mask;
    POINTL maskOrigin{0, 0}; // the mask pixel of the source rectangle's (or destination's) top left
    bool maskFollowsSource = false;
    XLATEOBJ* xlate = nullptr;
    gdi::BrushSource brush;
    ROP4 rop4 = 0xCCCC;
    ULONG mode = COLORONCOLOR;
};

// a · b / c without overflow (a, b ≥ 0, c > 0; the result fits as a is below c).
int64_t Scale(int64_t a, int64_t b, int64_t c) {
    return static_cast<int64_t>(static_cast<__int128>(a) * b / c);
}

// Pixels of `bytes` bytes from the source columns of a row (-1: the destination pixel is left), with a
// move of a fixed size per pixel.
template <size_t bytes> void CopyColumns(const BYTE* from, BYTE* into, const std::vector<int>& column) {
    for (const int px : column) {
        if (px >= 0) {
            std::memcpy(into, from + bytes * static_cast<size_t>(px), bytes);
        }
        into += bytes;
    }
}

// The source copy (ROP4 0xCCCC) without combining, as Run below draws it pixel by pixel: each destination
// pixel takes its one source pixel, translated, where that lies inside the source surface, and is left
// where it does not. Which source column each destination column reads is worked out once per rectangle;
// pixels of the same format without translation are copied as bytes, and whole rows where the columns run
// on one by one.
void CopySource(const Transfer& t, const Target& src, const std::vector<RECTL>& area, const RECTL& d,
                bool mirrorX, bool mirrorY, Translator& translate) {
    const int64_t dw = static_cast<int64_t>(d.right) - d.left, dh = static_cast<int64_t>(d.bottom) - d.top;
    const int64_t sw = t.srcRight - t.srcLeft, sh = t.srcBottom - t.srcTop;
    const gdi::Bitmap& sb = *src.bitmap;
    const gdi::Bitmap& db = *t.dst.bitmap;
    // Whole bytes per pixel in both, the same layout, and every bit of a pixel kept as it is.
    const ULONG wholeMask = db.bpp == 32 ? 0xFFFFFFFFu : (1u << (db.bpp & 31)) - 1;
    const bool sameBytes = t.xlate == nullptr && src.format == t.dst.format && sb.bpp == db.bpp &&
                           (db.bpp == 8 || db.bpp == 16 || db.bpp == 24 || db.bpp == 32) &&
                           src.mask == wholeMask && t.dst.mask == wholeMask;
    std::vector<int> column; // the source x of each destination x of the rectangle, -1 for none
    for (const RECTL& r : area) {
        column.assign(static_cast<size_t>(r.right - r.left), -1);
        bool straight = true; // the source columns run on one by one from the first
        for (LONG x = r.left; x < r.right; ++x) {
            const int64_t i =
                mirrorX ? static_cast<int64_t>(d.right) - 1 - x : static_cast<int64_t>(x) - d.left;
            const int64_t px = t.srcLeft + Scale(i, sw, dw);
            if (px >= 0 && px < src.width) {
                column[static_cast<size_t>(x - r.left)] = static_cast<int>(px);
            }
            if (column[static_cast<size_t>(x - r.left)] != column[0] + (x - r.left)) {
                straight = false;
            }
        }
        const bool wholeRows = sameBytes && straight && !column.empty() && column[0] >= 0;
        for (LONG y = r.top; y < r.bottom; ++y) {
            const int64_t j =
                mirrorY ? static_cast<int64_t>(d.bottom) - 1 - y : static_cast<int64_t>(y) - d.top;
            const int64_t py = t.srcTop + Scale(j, sh, dh);
            if (py < 0 || py >= src.height) {
                continue; // outside the source surface
            }
            if (wholeRows) {
                const size_t bytes = static_cast<size_t>(db.bpp / 8);
                std::memmove(db.Row(y) + bytes * static_cast<size_t>(r.left),
                             sb.Row(static_cast<int>(py)) + bytes * static_cast<size_t>(column[0]),
                             bytes * column.size());
                continue;
            }
            if (sameBytes) {
                const BYTE* from = sb.Row(static_cast<int>(py));
                BYTE* into = db.Row(y) + static_cast<size_t>(db.bpp / 8) * static_cast<size_t>(r.left);
                switch (db.bpp) {
                case 8:
                    CopyColumns<1>(from, into, column);
                    break;
                case 16:
                    CopyColumns<2>(from, into, column);
                    break;
                case 24:
                    CopyColumns<3>(from, into, column);
                    break;
                default:
                    CopyColumns<4>(from, into, column);
                    break;
                }
                continue;
            }
            for (LONG x = r.left; x < r.right; ++x) {
                const int px = column[static_cast<size_t>(x - r.left)];
                if (px >= 0) {
                    t.dst.Set(x, y, translate(src.Get(px, static_cast<int>(py))) & t.dst.mask);
                }
            }
        }
    }
}

// Runs a transfer into the destination rectangle `to` (may be unordered: the picture is mirrored).
bool Run(Transfer& t, CLIPOBJ* pco, const RECTL& to) {
    const bool mirrorX = to.right < to.left, mirrorY = to.bottom < to.top;
    const RECTL d{std::min(to.left, to.right), std::min(to.top, to.bottom), std::max(to.left, to.right),
                  std::max(to.top, to.bottom)};
    std::vector<RECTL> area;
    if (!ClipArea(pco, Intersect(d, RECTL{0, 0, t.dst.width, t.dst.height}), area)) {
        return false;
    }
    if (IsEmpty(d) || area.empty()) {
        return true;
    }
    const BYTE fore = static_cast<BYTE>(t.rop4 & 0xFF), back = static_cast<BYTE>((t.rop4 >> 8) & 0xFF);
    const bool masked = fore != back;
    const bool needSource = Rop3UsesSource(fore) || Rop3UsesSource(back);
    Snapshot keep;
    Target src = t.src;
    if (needSource && src.bitmap == t.dst.bitmap) {
        src = CopyOf(t.src, keep);
    }
    const int64_t dw = static_cast<int64_t>(d.right) - d.left, dh = static_cast<int64_t>(d.bottom) - d.top;
    const int64_t sw = t.srcRight - t.srcLeft, sh = t.srcBottom - t.srcTop;
    // Source pixels outside the source surface are never read; the loops below stay inside it.
    const int64_t firstX = -t.srcLeft, endX = src.width - t.srcLeft;
    const int64_t firstY = -t.srcTop, endY = src.height - t.srcTop;
    // Shrinking in the AND and OR modes combines the source pixels that fall on one destination pixel.
    const bool combine = (sw > dw || sh > dh) && (t.mode == BLACKONWHITE || t.mode == WHITEONBLACK);
    Translator translate(t.xlate);
    if (fore == 0xCC && back == 0xCC && !combine) {
        CopySource(t, src, area, d, mirrorX, mirrorY, translate);
        return true;
    }
    for (const RECTL& r : area) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            const int64_t j =
                mirrorY ? static_cast<int64_t>(d.bottom) - 1 - y : static_cast<int64_t>(y) - d.top;
            const int64_t sy0 = Scale(j, sh, dh),
                          sy1 = combine ? std::max(sy0 + 1, Scale(j + 1, sh, dh)) : sy0 + 1;
            for (LONG x = r.left; x < r.right; ++x) {
                const int64_t i =
                    mirrorX ? static_cast<int64_t>(d.right) - 1 - x : static_cast<int64_t>(x) - d.left;
                const int64_t sx0 = Scale(i, sw, dw),
                              sx1 = combine ? std::max(sx0 + 1, Scale(i + 1, sw, dw)) : sx0 + 1;
                BYTE rop3 = fore;
                if (masked) {
                    const int64_t mx =
                        t.maskOrigin.x + (t.maskFollowsSource ? sx0 : static_cast<int64_t>(x) - d.left);
                    const int64_t my =
                        t.maskOrigin.y + (t.maskFollowsSource ? sy0 : static_cast<int64_t>(y) - d.top);
                    if (mx < 0 || my < 0 || mx >= t.mask.width || my >= t.mask.height) {
                        continue; // no mask there: nothing to decide with
                    }
                    rop3 = t.mask.Get(static_cast<int>(mx), static_cast<int>(my)) ? fore : back;
                }
                ULONG s = 0;
                if (Rop3UsesSource(rop3)) {
                    bool any = false;
                    for (int64_t yy = std::max(sy0, firstY); yy < std::min(sy1, endY); ++yy) {
                        for (int64_t xx = std::max(sx0, firstX); xx < std::min(sx1, endX); ++xx) {
                            const int64_t px = t.srcLeft + xx, py = t.srcTop + yy;
                            const ULONG v = translate(src.Get(static_cast<int>(px), static_cast<int>(py)));
                            s = !any ? v : t.mode == BLACKONWHITE ? (s & v) : (s | v);
                            any = true;
                        }
                    }
                    if (!any) {
                        continue; // outside the source surface
                    }
                }
                ULONG p = 0;
                if (Rop3UsesPattern(rop3)) {
                    bool transparent = false;
                    p = t.brush.At(x, y, &transparent);
                    if (transparent) {
                        continue;
                    }
                }
                t.dst.Set(x, y, gdi::ApplyRop3(rop3, p, s, t.dst.Get(x, y), t.dst.mask));
            }
        }
    }
    return true;
}

// Checks and resolves what a ROP4 needs. `brushOrigin` aligns a pattern brush.
bool Prepare(Transfer& t, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, BRUSHOBJ* pbo,
             const POINTL* brushOrigin, ROP4 rop4) {
    if (!ResolveTarget(psoDst, t.dst) || !ValidXlate(pxlo)) {
        return false;
    }
    t.rop4 = rop4 & 0xFFFF;
    t.xlate = pxlo;
    const BYTE fore = static_cast<BYTE>(t.rop4 & 0xFF), back = static_cast<BYTE>((t.rop4 >> 8) & 0xFF);
    if (Rop3UsesSource(fore) || Rop3UsesSource(back)) {
        if (psoSrc == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (!ResolveTarget(psoSrc, t.src)) {
            return false;
        }
        t.haveSource = true;
    }
    if (fore != back) {
        if (psoMask == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (!ResolveTarget(psoMask, t.mask)) {
            return false;
        }
        if (t.mask.format != BMF_1BPP) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        t.haveMask = true;
    }
    if (Rop3UsesPattern(fore) || Rop3UsesPattern(back)) {
        if (!BrushValues(pbo, t.dst, brushOrigin, t.brush)) {
            return false;
        }
    }
    return true;
}

// The stretching transfers: the destination may be unordered (mirroring), the source must be a real area.
BOOL Stretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const POINTL* pptlBrushOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
             BRUSHOBJ* pbo, ROP4 rop4) {
    if (prclDest == nullptr || prclSrc == nullptr || iMode < BLACKONWHITE || iMode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With a mask, pixels whose mask bit is 0 take the background operation.
    if (psoMask != nullptr && (rop4 & 0xFF) == ((rop4 >> 8) & 0xFF)) {
        rop4 = (rop4 & 0xFF) | 0xAA00;
    }
    Transfer t;
    if (!Prepare(t, psoDest, psoSrc, psoMask, pxlo, pbo, pptlBrushOrg, rop4)) {
        return FALSE;
    }
    RECTL src = *prclSrc;
    RECTL dst = *prclDest;
    // A source given right to left (or bottom to top) mirrors as well.
    if (src.right < src.left) {
        std::swap(src.left, src.right);
        std::swap(dst.left, dst.right);
    }
    if (src.bottom < src.top) {
        std::swap(src.top, src.bottom);
        std::swap(dst.top, dst.bottom);
    }
    if (src.right == src.left || src.bottom == src.top) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.srcLeft = src.left;
    t.srcTop = src.top;
    t.srcRight = src.right;
    t.srcBottom = src.bottom;
    t.mode = iMode;
    if (t.haveMask) {
        t.maskFollowsSource = true;
        t.maskOrigin = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
    }
    return Run(t, pco, dst) ? TRUE : FALSE;
}

} // namespace
} // namespace winplat::engine::detail

using namespace winplat::engine::detail;

extern "C" {

BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    Transfer t;
    if (prclTrg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Prepare(t, psoTrg, psoSrc, psoMask, pxlo, pbo, pptlBrush, rop4)) {
        return FALSE;
    }
    if ((t.haveSource && pptlSrc == nullptr) || (t.haveMask && pptlMask == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The target rectangle is taken in order; source and mask follow its top-left corner.
    const RECTL to{std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
                   std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
    if (t.haveSource) {
        t.srcLeft = pptlSrc->x;
        t.srcTop = pptlSrc->y;
    }
    t.srcRight = t.srcLeft + (static_cast<int64_t>(to.right) - to.left);
    t.srcBottom = t.srcTop + (static_cast<int64_t>(to.bottom) - to.top);
    if (t.haveMask) {
        t.maskOrigin = *pptlMask;
    }
    return Run(t, pco, to) ? TRUE : FALSE;
}

BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    if (psoSrc == nullptr || pptlSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                     0xCCCC);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode) {
    (void)pca;       // no colour adjustment: colours are copied as they are
    (void)pptlHTOrg; // HALFTONE is drawn as COLORONCOLOR, so there is no halftone grid to align
    if (psoSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, nullptr, prclDest, prclSrc, pptlMask, iMode, nullptr,
                   0xCCCC);
}

BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                               RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    (void)pca;
    // The halftone origin is also where a pattern brush starts.
    return Stretch(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo,
                   rop4);
}

} // extern "C"
