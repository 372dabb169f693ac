// The surface GDI draws on: a device-managed surface (or a 24-bit banding bitmap), its band layout and the
// predicates the drawing hooks ask.
#include <cstring>

#include "render/framing.h"

namespace {

// Caps the strips of a page. The extra whole-page entry that RdCalcBands may add goes at index t,
// so aBands must hold one entry more than this.
constexpr DWORD kMaxBands = 128;
constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                         HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                         HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL;
// Pins the hook set to its numeric value: adding or removing a hook means changing this number
// too, or the build stops.
static_assert(kHooks == 0x225FB);

// Rounds up for non-negative a: DivUp(10, 4) is 13 / 4 = 3. A divisor of zero or less gives 0
// instead of a division fault.
LONG DivUp(LONG a, LONG b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

LONG RoundUp(LONG a, LONG m) {
    return DivUp(a, m) * m;
}

// Takes its size from rcBand, so RdCalcBands must have run first. Null means an unsupported kind
// or color format, an empty band or a failed Eng call; RdCreateSurface answers each by trying the
// next band count.
HSURF CreateSurfaceObject(RDPDEV* pdev) {
    const RDSETTING& set = pdev->Setting;
    RDDEVICE& dev = pdev->Device;
    if ((set.dwSurfaceKind != RDSURFACE_BANDING && set.dwSurfaceKind != RDSURFACE_DEVICE) ||
        (set.dwColorFormat != 2 && set.dwColorFormat != 3)) {
        return nullptr;
    }
    SIZEL siz;
    siz.cx = dev.rcBand.right;
    siz.cy = dev.rcBand.bottom;
    if (siz.cx <= 0 || siz.cy <= 0) {
        return nullptr;
    }
    if (set.dwSurfaceKind == RDSURFACE_BANDING) {
        // With no bits passed in, GDI allocates the bitmap's memory itself, which is why a smaller
        // band can succeed where a larger one failed.
        return reinterpret_cast<HSURF>(
            EngCreateBitmap(siz, static_cast<LONG>(dev.cbBandLine), BMF_24BPP, BMF_TOPDOWN, nullptr));
    }
    // GDI hands this handle back as the surface's dhsurf, which is how a drawing hook gets from
    // the surface to its context.
    return EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), siz, BMF_24BPP);
}

} // namespace

BOOL RdIsBandingBitmap(RDPDEV* pdev) {
    return pdev->Setting.dwSurfaceKind == RDSURFACE_BANDING;
}

BOOL RdIsDeviceSurface(RDPDEV* pdev) {
    return pdev->Setting.dwSurfaceKind == RDSURFACE_DEVICE;
}

BOOL RdIsBandFlagSet(RDPDEV* pdev) {
    const RDDEVICE& dev = pdev->Device;
    DWORD i = dev.iBand;
    if (i >= RDBAND_MAX) {
        return FALSE;
    }
    RDBAND band = dev.aBands[i];
    return (band.lFlags & RDBANDF_DRAW) != 0;
}

// Cuts the printable area of GeomA into about n strips, stacked down the page when bit 0 of
// dwBandDirection is set, side by side otherwise. Returns the number of strips, without the extra
// whole-page entry that cBands does count.
DWORD RdCalcBands(RDPDEV* pdev, DWORD n) {
    RDDEVICE& dev = pdev->Device;
    const RDPAPERGEOM A = dev.GeomA;
    LONG W = A.cxPrintDots;
    LONG L = A.cyPrintDots;
    if (n < 1) {
        n = 1;
    }
    BOOL bVertical = (dev.dwBandDirection & 0x1) != 0;
    LONG cxBand, cyBand, cbLine;
    if (bVertical) {
        cxBand = W;
        cyBand = DivUp(L, static_cast<LONG>(n));
        cbLine = RoundUp(3 * W, 4);
    } else {
        // Lines are padded to four bytes and the width is then taken back from the line. W = 1003
        // and n = 4 give 753 bytes, padded to 756, so each band is 252 pixels wide.
        cbLine = RoundUp(DivUp(3 * W, static_cast<LONG>(n)), 4);
        cxBand = cbLine / 3;
        cyBand = L;
    }
    dev.cxBand = static_cast<DWORD>(cxBand);
    dev.cyBand = static_cast<DWORD>(cyBand);
    dev.cbBandLine = static_cast<DWORD>(cbLine);
    dev.rcBand = {0, 0, cbLine / 3, cyBand};
    LONG cxAligned = RoundUp(3 * W, 4) / 3;
    RDBAND frame{};
    frame.cx = cxAligned;
    frame.cy = L;
    frame.cxVisible = W;
    frame.cyVisible = L;
    frame.cbLine = RoundUp(3 * W, 4);
    dev.PageFrame = frame;
    // Counted again because rounding can change n. Stacked, L = 10 and n = 6 give bands 2 high and
    // only 5 of them; side by side, W = 10 and n = 4 give 8-byte lines, bands 2 wide and also 5 of
    // them.
    LONG t = bVertical ? DivUp(L, cyBand) : DivUp(W, cxBand);
    if (t < 1) {
        t = 1;
    }
    if (t > static_cast<LONG>(kMaxBands)) {
        t = kMaxBands;
    }
    // RdCreateSurface may call this several times with different counts, so entries of an earlier
    // layout must not survive.
    memset(dev.aBands, 0, sizeof(dev.aBands));
    BOOL bAscending = dev.dwBandDirection == RDBAND_PORTRAIT || dev.dwBandDirection == RDBAND_LANDSCAPE270;
    for (LONG k = 0; k < t; ++k) {
        RDBAND b{};
        if (bVertical) {
            b.y = k * cyBand;
            b.cx = cxAligned;
            b.cy = cyBand;
            b.cxVisible = W;
            // The last strip keeps the full cy, since all strips share one surface, and only its
            // visible part shrinks: L = 10 with cyBand = 3 leaves 1 line.
            b.cyVisible = k == t - 1 ? L - k * cyBand : cyBand;
        } else {
            b.x = k * cxBand;
            b.cx = cxBand;
            b.cxVisible = k == t - 1 ? W - k * cxBand : cxBand;
            b.cy = L;
            b.cyVisible = L;
        }
        b.cbLine = cbLine;
        b.lFlags = RDBANDF_DRAW;
        // For the other directions the table is filled from its end: with t = 3 the strip at the
        // origin lands in aBands[2] and the farthest one comes first.
        dev.aBands[bAscending ? k : t - 1 - k] = b;
    }
    DWORD cBands = static_cast<DWORD>(t);
    if (pdev->Setting.dwOptionsB & 0x1) {
        if (t == 1) {
            RDBAND b = dev.aBands[0];
            b.lFlags |= RDBANDF_REPEAT;
            dev.aBands[0] = b;
        } else {
            // Several strips cannot carry the repeat flag as one page, so a whole-page entry
            // follows them; a single strip already covers the page and just takes the flag.
            frame.lFlags = RDBANDF_DRAW | RDBANDF_REPEAT;
            dev.aBands[t] = frame;
            cBands = static_cast<DWORD>(t + 1);
        }
    }
    dev.cBands = cBands;
    return static_cast<DWORD>(t);
}

BOOL RdCreateSurface(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    if (dev.hSurface != nullptr) {
        return TRUE;
    }
    DWORD dwFirst = dev.cMinBands < 2 ? 1 : dev.cMinBands;
    DWORD dwLast = dev.cMaxBands > kMaxBands ? kMaxBands : dev.cMaxBands;
    HSURF hsurf = nullptr;
    DWORD n = dwFirst < dwLast ? dwFirst : dwLast;
    if (n < 1) {
        n = 1;
    }
    // Each pass asks for more, hence smaller, bands until a surface can be created. At least one
    // pass runs, even when cMaxBands is 0 or below cMinBands. The layout left in dev is that of
    // the last try, which is the one the surface was made with.
    for (; n <= (dwLast < 1 ? 1 : dwLast) && hsurf == nullptr; ++n) {
        RdCalcBands(pdev, n);
        hsurf = CreateSurfaceObject(pdev);
    }
    if (hsurf == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (!EngAssociateSurface(hsurf, reinterpret_cast<HDEV>(dev.hdev), kHooks)) {
        EngDeleteSurface(hsurf);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A lone band without the option bit is drawn as an ordinary surface. Otherwise GDI must
    // record the page and play it back once per band, which marking the surface asks for.
    if (dev.cBands == 1 && (dev.dwBandOptions & 0x1) == 0) {
        dev.bBanding = 0;
    } else if (EngMarkBandingSurface(hsurf)) {
        dev.bBanding = 1;
    } else {
        EngDeleteSurface(hsurf);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dev.dwColorFormat = pdev->Setting.dwColorFormat;
    dev.pBandBits = nullptr;
    dev.cxSurface = static_cast<DWORD>(dev.rcBand.right);
    dev.cySurface = static_cast<DWORD>(dev.rcBand.bottom);
    dev.cbSurfaceLine = dev.cbBandLine;
    // Set last, so a non-null hSurface means that association and banding setup both succeeded;
    // the early return at the top relies on this.
    dev.hSurface = hsurf;
    return TRUE;
}

VOID RdDeleteSurface(RDPDEV* pdev) {
    RDDEVICE& dev = pdev->Device;
    if (dev.hSurface != nullptr) {
        EngDeleteSurface(static_cast<HSURF>(dev.hSurface));
        dev.hSurface = nullptr;
    }
    dev.bBanding = 0;
    dev.pBandBits = nullptr;
    // Sends bytes still waiting in the spool buffer before freeing it, so the printer handle must
    // still be open here.
    RdFreeOutputBuffers(pdev);
    for (DWORD i = 0; i < 5; ++i) {
        // Work buffers must come from the process heap. Clearing pointer and size makes a second
        // call harmless.
        VOID* pv = dev.apWorkBuffer[i];
        if (pv != nullptr) {
            HeapFree(GetProcessHeap(), 0, pv);
        }
        dev.apWorkBuffer[i] = nullptr;
        dev.acbWorkBuffer[i] = 0;
    }
}
