// The work of the text and font hooks: text output, the device-font queries and the end of a font object.
#include "ddi/hookwork.h"
#include "text/devfont.h"
#include "text/fontcache.h"
#include "text/textout.h"
#include "text/ttfread.h"

BOOL TxtHookTextOut(RDPDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    // The page is drawn on even when output is off; unlike the other drawing hooks, no band test.
    pdev->Xl.dwPageValue904 = 1;
    if (pdev->Xl.bOutputOff != 0) {
        return TRUE;
    }
    return TxtTextOut(pdev, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

IFIMETRICS* TxtHookQueryFont(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    return FontQueryFont(pdev, iFile, iFace, pid);
}

PVOID TxtHookQueryFontTree(RDPDEV* pdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    return FontQueryFontTree(pdev, iFile, iFace, iMode, pid);
}

LONG TxtHookQueryFontData(RDPDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize) {
    UNREFERENCED_PARAMETER(cjSize);
    return FontQueryGlyphData(pdev, pfo, iMode, hg, pgd, pv);
}

VOID TxtHookDestroyFont(FONTOBJ* pfo) {
    FontDestroyFont(pfo);
}

LONG TxtHookQueryTrueTypeOutline(RDPDEV* pdev, FONTOBJ* pfo, HGLYPH hglyph, BOOL bMetricsOnly,
                                 GLYPHDATA* pgldt, ULONG cjBuf, TTPOLYGONHEADER* ppoly) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pfo);
    UNREFERENCED_PARAMETER(hglyph);
    UNREFERENCED_PARAMETER(bMetricsOnly);
    UNREFERENCED_PARAMETER(pgldt);
    UNREFERENCED_PARAMETER(cjBuf);
    UNREFERENCED_PARAMETER(ppoly);
    return 0; // the device fonts give no outlines
}
