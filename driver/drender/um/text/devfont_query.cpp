// The device-font queries of GDI, answered from the device-font table.
#include <cstring>
#include <cstdlib>

#include "pclxl/xltoken.h"
#include "render/jobsettings.h"
#include "text/devfont.h"

namespace {

// v transformed by the font transform (mode XF_LTOFX: 28.4 device units, or XF_LTOL: whole units).
POINTL Apply(XFORMOBJ* pxo, ULONG iMode, LONG x, LONG y) {
    POINTL in = {x, y}, out = {0, 0};
    if (!XFORMOBJ_bApplyXform(pxo, iMode, 1, &in, &out)) {
        // A failed transform counts as the zero vector, so Length then returns 0 and QueryExtents
        // has to test its divisors.
        out = POINTL{0, 0};
    }
    return out;
}

// Transforms the vector and takes the hypotenuse, so the result is in sixteenths of a pixel and
// holds under rotation. The sign is lost, and callers that need it restore it themselves.
LONG Length(XFORMOBJ* pxo, LONG x, LONG y) {
    POINTL p = Apply(pxo, XF_LTOFX, x, y);
    return static_cast<LONG>(XlIntHypot(p.x, p.y));
}

// A 28.4 length rounded to whole pixels.
LONG Round(LONG fx) {
    // Adding 8 is half a pixel, and the mask clears the four fraction bits: 23 becomes 16, 24
    // becomes 32. Halves go upward for negative values too, so -24 becomes -16.
    return (fx + 8) & ~15;
}

LONG QueryGlyph(RDPDEV* pdev, XFORMOBJ* pxo, const IFIMETRICS* pifi, ULONG iFace, HGLYPH hg, GLYPHDATA* pgd) {
    if (pgd == nullptr) {
        return 0;
    }
    // The glyph handle serves as the character code. From 256 up, FontGetCharWidth answers with
    // the maximum or average width instead of a table entry.
    const LONG w = FontGetCharWidth(pdev, static_cast<INT>(iFace), hg);
    const RECTL& box = pifi->rclFontBox;
    LONG bottom = Length(pxo, 0, box.bottom);
    LONG top = Length(pxo, 0, box.top);
    // Length dropped the sign, so it is taken from the font box again; a bottom below the baseline
    // must stay negative.
    pgd->fxInkBottom = Round(box.bottom < 0 ? -bottom : bottom);
    pgd->fxInkTop = Round(box.top < 0 ? -top : top);
    // Scaling 4096 units at once and shifting right by 12 afterwards keeps precision that a single
    // transformed unit would lose to rounding. If 4096 units give 3277, a width of 500 gives
    // 1638500 >> 12 = 400, which is 25 pixels.
    const LONG u = Length(pxo, 4096, 0);
    pgd->fxD = Round(static_cast<LONG>((static_cast<LONGLONG>(w) * u) >> 12));
    pgd->fxA = 0;
    pgd->fxAB = pgd->fxD;
    pgd->hg = hg;
    // fxD is a plain length along the baseline, whereas ptqD needs the signed x and y parts, so
    // the vector itself is scaled here.
    const POINTL d = Apply(pxo, XF_LTOFX, 4096, 0);
    const LONG dx = Round(static_cast<LONG>((static_cast<LONGLONG>(d.x) * w) >> 12));
    const LONG dy = Round(static_cast<LONG>((static_cast<LONGLONG>(d.y) * w) >> 12));
    // 32.32 values in device pixels: the whole part is the rounded 28.4 value / 16.
    pgd->ptqD.x.QuadPart = static_cast<LONGLONG>(dx / 16) << 32;
    pgd->ptqD.y.QuadPart = static_cast<LONGLONG>(dy / 16) << 32;
    return 0;
}

LONG QueryExtents(RDPDEV* pdev, XFORMOBJ* pxo, const IFIMETRICS* pifi, FD_DEVICEMETRICS* pdm) {
    const LONG upem = pifi->fwdUnitsPerEm;
    const RECTL& box = pifi->rclFontBox;
    const BOOL bShiftJis = pifi->jWinCharSet == SHIFTJIS_CHARSET;
    const BOOL bFixed = (pifi->jWinPitchAndFamily & 1) != 0;
    const BOOL bDbcsFixed = (pifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    const LONG lResoV = RdGetPrivateDevmode(RdGetJobDevmode(pdev))->nResoV;

    pdm->flRealizedType = 0;
    const POINTL base = Apply(pxo, XF_LTOFX, upem, 0);
    const LONG e1 = Length(pxo, upem, 0);
    // Dividing by the length leaves a unit vector; a length of 0, as after a failed transform,
    // yields 0 instead of a division by zero.
    pdm->pteBase.x = e1 != 0 ? static_cast<FLOAT>(base.x) / static_cast<FLOAT>(e1) : 0.0f;
    pdm->pteBase.y = e1 != 0 ? static_cast<FLOAT>(base.y) / static_cast<FLOAT>(e1) : 0.0f;
    const POINTL side = Apply(pxo, XF_LTOFX, 0, -upem);
    const LONG e2 = Length(pxo, 0, -upem);
    pdm->pteSide.x = e2 != 0 ? static_cast<FLOAT>(side.x) / static_cast<FLOAT>(e2) : 0.0f;
    pdm->pteSide.y = e2 != 0 ? static_cast<FLOAT>(side.y) / static_cast<FLOAT>(e2) : 0.0f;

    // e2 is the em height in 28.4, so the shift gives whole pixels. At 600 dpi, 100 pixels make
    // 100 * 72 / 600 = 12 points.
    const LONG lPixels = std::labs(e2 >> 4);
    const DWORD dwPoints = lResoV > 0 ? static_cast<DWORD>(lPixels) * 72u / static_cast<DWORD>(lResoV) : 0;
    LONG lLeading;
    // These are bit tests, not comparisons of the whole family value, so families 0x30 and 0x50
    // also take this first branch.
    if (pifi->jWinPitchAndFamily & 0x10) {
        lLeading = 2;
    } else if (pifi->jWinPitchAndFamily & 0x20) {
        lLeading = dwPoints <= 12 ? 2 : (dwPoints == 13 ? 3 : 4);
    } else {
        lLeading = static_cast<LONG>(dwPoints * 196 / 1000);
    }
    // The part of the font box beyond 1000 units, in pixels, already separates lines and is
    // deducted from the leading. A 1200-unit box at 50 pixels per em gives 10; with 2 points of
    // leading at 600 dpi, 16 - 10 = 6 pixels remain, stored as 96.
    LONG lExcess = static_cast<LONG>((static_cast<LONGLONG>(box.top - box.bottom - 1000) * lPixels) / 1000);
    if (lExcess < 0) {
        lExcess = 0;
    }
    LONG lExt = lResoV > 0 ? (lLeading * lResoV / 72 - lExcess) * 16 : 0;
    if (lExt < 0 || bFixed || bDbcsFixed) {
        lExt = 0;
    }
    pdm->lNonLinearExtLeading = lExt;
    // For other fonts the field keeps whatever the caller put there.
    if (bFixed || (bShiftJis && bDbcsFixed)) {
        pdm->lNonLinearIntLeading = 0;
    }
    // XF_LTOL gives whole pixels, so cxMax and lD are not in 28.4 like the ascender and descender.
    const POINTL maxInc = Apply(pxo, XF_LTOL, pifi->fwdMaxCharInc, 0);
    pdm->cxMax = XlIntHypot(maxInc.x, maxInc.y);
    // A nonzero lD declares one advance for all glyphs. AdjustMetrics gives fixed-pitch Shift-JIS
    // fonts the DBCS flag rather than the constant-width one, so they report 0.
    pdm->lD = (bShiftJis && (pifi->flInfo & FM_INFO_CONSTANT_WIDTH)) || (!bShiftJis && bFixed)
                  ? static_cast<LONG>(pdm->cxMax)
                  : 0;
    pdm->fxMaxAscender = Round(Length(pxo, 0, box.top));
    LONG lDescent = std::labs(box.bottom);
    if (bFixed && !(bShiftJis && bDbcsFixed)) {
        // Takes the box height beyond 1000 units off the descender: a box from 900 to -250 leaves
        // 250 - 150 = 100. A box under 1000 units lengthens it instead.
        lDescent -= box.top - box.bottom - 1000;
        if (lDescent < 0) {
            lDescent = 0;
        }
    }
    pdm->fxMaxDescender = Round(Length(pxo, 0, lDescent));
    pdm->ptlUnderline1 = Apply(pxo, XF_LTOL, 0, -pifi->fwdUnderscorePosition);
    pdm->ptlStrikeOut = Apply(pxo, XF_LTOL, 0, -pifi->fwdStrikeoutPosition);
    pdm->ptlULThickness = Apply(pxo, XF_LTOL, 0, pifi->fwdUnderscoreSize);
    pdm->ptlSOThickness = pdm->ptlULThickness;
    return static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
}

} // namespace

// iFace is 1-based, the table 0-based. The returned metrics still belong to the table and stay
// valid only until FontFreeTable.
IFIMETRICS* FontQueryFont(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    UNREFERENCED_PARAMETER(iFile);
    if (pid != nullptr) {
        *pid = 0;
    }
    if (iFace == 0 || iFace > static_cast<ULONG>(FontDeviceFontCount(pdev))) {
        return nullptr;
    }
    const DEVFONTENTRY* pEntry = FontGetEntry(pdev, static_cast<INT>(iFace) - 1);
    return pEntry != nullptr ? pEntry->pifi : nullptr;
}

PVOID FontQueryFontTree(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    UNREFERENCED_PARAMETER(iFile);
    if (pid != nullptr) {
        *pid = 0;
    }
    if (iMode != QFT_GLYPHSET || iFace == 0 || iFace > static_cast<ULONG>(FontDeviceFontCount(pdev))) {
        return nullptr;
    }
    const DEVFONTENTRY* pEntry = FontGetEntry(pdev, static_cast<INT>(iFace) - 1);
    // A loaded entry can still have no glyph set, when its character set is not handled or the set
    // could not be built; the result is then null as well.
    return pEntry != nullptr ? pEntry->pGlyphSet : nullptr;
}

LONG FontQueryGlyphData(RDPDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv) {
    const LONG lError = static_cast<LONG>(FD_ERROR);
    const INT n = FontDeviceFontCount(pdev);
    if (pfo == nullptr || pfo->iFace == 0 || pfo->iFace > static_cast<ULONG>(n)) {
        return lError;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) {
        return lError;
    }
    // The font object must be one of the loaded device fonts: its family is that of a loaded entry.
    const IFIMETRICS* pifiFont = FONTOBJ_pifi(pfo);
    if (pifiFont == nullptr) {
        return lError;
    }
    // dpwszFamilyName is a byte offset from the start of the metrics, hence the byte pointer.
    const auto* pFamily = reinterpret_cast<const BYTE*>(pifiFont) + pifiFont->dpwszFamilyName;
    BOOL bKnown = FALSE;
    for (INT i = 0; i < n && !bKnown; ++i) {
        const DEVFONTENTRY* pEntry = FontGetEntry(pdev, i);
        if (pEntry != nullptr) {
            const auto* pName = reinterpret_cast<const BYTE*>(pEntry->pifi) + pEntry->pifi->dpwszFamilyName;
            // A match with any loaded entry is enough; which entry answers the query is decided by
            // iFace alone.
            bKnown = TxtCompareNames(pFamily, pName) == 0;
        }
    }
    DEVFONTENTRY* pEntry = FontGetEntry(pdev, static_cast<INT>(pfo->iFace) - 1);
    if (!bKnown || pEntry == nullptr) {
        return lError;
    }
    XFORML xf;
    XFORMOBJ_iGetXform(pxo, &xf);
    // Stored before the mode is examined, so a size query or an unsupported mode updates it too.
    pEntry->xfLast = xf;
    switch (iMode) {
    case QFD_GLYPHANDBITMAP:
        return QueryGlyph(pdev, pxo, pEntry->pifi, pfo->iFace, hg, pgd);
    case QFD_MAXEXTENTS:
        // A null buffer asks only for the size needed, the same value QueryExtents returns after
        // filling one.
        if (pv == nullptr) {
            return static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
        }
        return QueryExtents(pdev, pxo, pEntry->pifi, static_cast<FD_DEVICEMETRICS*>(pv));
    default:
        return lError;
    }
}
