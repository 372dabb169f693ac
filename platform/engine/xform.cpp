// Engine transforms: XFORMOBJ_iGetXform, XFORMOBJ_iGetFloatObjXform and XFORMOBJ_bApplyXform.
#include <cmath>

#include "registry.hpp"
#include <winplat/engine.hpp>
#include <winplat/heldmemory.hpp>

namespace winplat::engine {
namespace {

struct Xform {
    XFORMOBJ pub{};
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

Registry<XFORMOBJ, Xform>& Xforms() {
    static Registry<XFORMOBJ, Xform> registry;
    return registry;
}

Xform* Find(XFORMOBJ* pxo) {
    Xform* xform = Xforms().Find(pxo);
    if (xform == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return xform;
}

ULONG Complexity(const Xform& x) {
    const bool identityMatrix = x.m11 == 1 && x.m12 == 0 && x.m21 == 0 && x.m22 == 1;
    if (identityMatrix) {
        return x.dx == 0 && x.dy == 0 ? GX_IDENTITY : GX_OFFSET;
    }
    return x.m12 == 0 && x.m21 == 0 ? GX_SCALE : GX_GENERAL;
}

// Results are rounded to the nearest integer, halves towards positive infinity.
bool ToLong(double v, LONG& out) {
    const double r = std::floor(v + 0.5);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        return false;
    }
    out = static_cast<LONG>(r);
    return true;
}

} // namespace

XFORMOBJ* CreateXform(const XFORM& x) {
    auto xform = std::make_unique<Xform>();
    xform->m11 = x.eM11;
    xform->m12 = x.eM12;
    xform->m21 = x.eM21;
    xform->m22 = x.eM22;
    xform->dx = x.eDx;
    xform->dy = x.eDy;
    HoldMemory(xform.get(), sizeof(Xform)); // drivers probe the transform before reading it
    return Xforms().Add(std::move(xform));
}

void DeleteXform(XFORMOBJ* pxo) {
    if (Xform* held = pxo != nullptr ? Xforms().Find(pxo) : nullptr)
        ReleaseMemory(held);
    if (pxo != nullptr && !Xforms().Remove(pxo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    Xform* x = Find(pxo);
    if (x == nullptr) {
        return DDI_ERROR;
    }
    if (pxform != nullptr) {
        *pxform =
            XFORML{static_cast<FLOATL>(x->m11), static_cast<FLOATL>(x->m12), static_cast<FLOATL>(x->m21),
                   static_cast<FLOATL>(x->m22), static_cast<FLOATL>(x->dx),  static_cast<FLOATL>(x->dy)};
    }
    return Complexity(*x);
}

ULONG APIENTRY XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
    Xform* x = Find(pxo);
    if (x == nullptr) {
        return DDI_ERROR;
    }
    if (pxfo != nullptr) {
        *pxfo = FLOATOBJ_XFORM{static_cast<FLOATOBJ>(x->m11), static_cast<FLOATOBJ>(x->m12),
                               static_cast<FLOATOBJ>(x->m21), static_cast<FLOATOBJ>(x->m22),
                               static_cast<FLOATOBJ>(x->dx),  static_cast<FLOATOBJ>(x->dy)};
    }
    return Complexity(*x);
}

// XF_LTOL: POINTL to POINTL; XF_INV_LTOL: POINTL to POINTL through the inverse; XF_LTOFX: POINTL to
// POINTFIX (28.4); XF_INV_FXTOL: POINTFIX to POINTL through the inverse. pvIn and pvOut may be the same
// array. FALSE for an unknown mode, a transform that cannot be inverted, or a result out of range (the
// output is then left as far as it was written).
BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    Xform* x = Find(pxo);
    if (x == nullptr) {
        return FALSE;
    }
    if (iMode > XF_INV_FXTOL || (cPoints != 0 && (pvIn == nullptr || pvOut == nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    double a = x->m11, b = x->m12, c = x->m21, d = x->m22, ex = x->dx, ey = x->dy;
    if (inverse) {
        const double det = a * d - b * c;
        if (det == 0 || !std::isfinite(det)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        const double iex = -(ex * ia + ey * ic), iey = -(ex * ib + ey * id);
        a = ia, b = ib, c = ic, d = id, ex = iex, ey = iey;
    }
    const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
    const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
    const auto* in = static_cast<const POINTL*>(pvIn); // POINTL and POINTFIX share their layout
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        const double px = in[i].x * inScale, py = in[i].y * inScale;
        POINTL result;
        if (!ToLong((px * a + py * c + ex) * outScale, result.x) ||
            !ToLong((px * b + py * d + ey) * outScale, result.y)) {
            SetLastError(ERROR_ARITHMETIC_OVERFLOW);
            return FALSE;
        }
        out[i] = result;
    }
    return TRUE;
}

} // extern "C"
