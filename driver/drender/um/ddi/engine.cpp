// The engine's rendering routines, bound by name from the engine's library.
#include "ddi/engine.h"

#include <atomic>

namespace {

// The engine's library: already loaded in a process that drives this module, else loaded once and kept for
// the life of the process.
HMODULE EngineLibrary() {
    // One handle shared by every routine bound here. It stays null until a call finds the library,
    // so a failed search is repeated at the next call and not remembered.
    static std::atomic<HMODULE> s_hEngine{nullptr};
    HMODULE h = s_hEngine.load(std::memory_order_acquire);
    if (h == nullptr) {
        // GetModuleHandleW adds no reference to the module, while LoadLibraryW does. No
        // FreeLibrary answers it, which keeps a library loaded here mapped until the process ends.
        h = GetModuleHandleW(u"gdi32.dll");
        if (h == nullptr) {
            h = LoadLibraryW(u"gdi32.dll");
        }
        if (h != nullptr) {
            HMODULE hExpected = nullptr;
            // Two threads can arrive here together. The first one stores its handle; for the
            // second the exchange fails and puts the stored handle into hExpected, which it then
            // returns in place of its own, so that callers agree on one handle. When both hold the
            // same value, h needs no change.
            if (!s_hEngine.compare_exchange_strong(hExpected, h, std::memory_order_acq_rel) &&
                hExpected != h) {
                h = hExpected;
            }
        }
    }
    return h;
}

// One routine: bound at the first call that finds it.
template <typename F> F Routine(std::atomic<F>& slot, LPCSTR pszName) {
    // The acquire load pairs with the release store below. No lock is needed: threads that race
    // through a null slot look up the same name in the same library and store the same address.
    F pfn = slot.load(std::memory_order_acquire);
    if (pfn == nullptr) {
        pfn = reinterpret_cast<F>(RdBindEngineRoutine(pszName));
        // A miss is not stored, so a later call searches again and sets the last error anew.
        if (pfn != nullptr) {
            slot.store(pfn, std::memory_order_release);
        }
    }
    return pfn;
}

// The name gives both the pointer type and, through #name, the export to look up: EngPaint yields
// decltype(&EngPaint) and "EngPaint". decltype does not evaluate its operand, so this use creates
// no link-time import of the routine. The static slot belongs to the function in which the macro
// stands. The expansion declares variables and ends in a return, so it has to be the whole body of
// a BOOL function.
#define RD_ENGINE_CALL(name, ...)                                                                            \
    static std::atomic<decltype(&name)> s_pfn{nullptr};                                                      \
    decltype(&name) pfn = Routine(s_pfn, #name);                                                             \
    return pfn != nullptr ? pfn(__VA_ARGS__) : FALSE

} // namespace

FARPROC RdBindEngineRoutine(LPCSTR pszName) {
    HMODULE h = EngineLibrary();
    FARPROC pfn = h != nullptr ? GetProcAddress(h, pszName) : nullptr;
    // One test covers both failures, a library that was not found and a name that it lacks, and
    // gives them the same error code.
    if (pfn == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return pfn;
}

BOOL RdEngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                 ROP4 rop4) {
    RD_ENGINE_CALL(EngBitBlt, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                   rop4);
}

BOOL RdEngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                   POINTL* pptlSrc) {
    RD_ENGINE_CALL(EngCopyBits, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL RdEngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                     POINTL* pptlMask, ULONG iMode) {
    RD_ENGINE_CALL(EngStretchBlt, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                   pptlMask, iMode);
}

BOOL RdEngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    RD_ENGINE_CALL(EngStretchBltROP, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                   pptlMask, iMode, pbo, rop4);
}

BOOL RdEngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                       PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    RD_ENGINE_CALL(EngGradientFill, psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                   pptlDitherOrg, ulMode);
}

BOOL RdEngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    RD_ENGINE_CALL(EngTextOut, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL RdEngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                            LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                            FLONG flOptions) {
    RD_ENGINE_CALL(EngStrokeAndFillPath, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                   mixFill, flOptions);
}

// The brush origin comes before the line attributes here, but after them in
// RdEngStrokeAndFillPath.
BOOL RdEngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                     POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    RD_ENGINE_CALL(EngStrokePath, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL RdEngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                   FLONG flOptions) {
    RD_ENGINE_CALL(EngFillPath, pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL RdEngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    RD_ENGINE_CALL(EngPaint, pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL RdEngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                 RECTL* prclBounds, MIX mix) {
    RD_ENGINE_CALL(EngLineTo, pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}
