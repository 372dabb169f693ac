// The device-font cache at the render-state events, and the font objects' TrueType parse caches.
#include "text/fontcache.h"

#include "render/framing.h"
#include "text/devfont.h"
#include "text/ttfread.h"

INT FontCacheEvent(RDPDEV* pdev, SELFDMODE* pJob, DWORD dwEvent) {
    UNREFERENCED_PARAMETER(pJob);
    if (pdev == nullptr) {
        return 1;
    }
    if (dwEvent == RDEVENT_ENABLEPDEV) {
        FontBuildTable(pdev);
    } else if (dwEvent == RDEVENT_DISABLEPDEV) {
        FontFreeTable(pdev);
    }
    return 1;
}

VOID FontInitCacheHeader(RDPDEV* pdev, DWORD* pdwCounters, SELFDMODE* pJob) {
    UNREFERENCED_PARAMETER(pdev);
    UNREFERENCED_PARAMETER(pJob);
    if (pdwCounters != nullptr) {
        pdwCounters[0] = 0;
        pdwCounters[1] = 0;
        pdwCounters[2] = 0;
    }
}

VOID FontDestroyFont(FONTOBJ* pfo) {
    // A cache is freed whether or not its font was parsed, so no font object leaves it behind.
    FontFreeParseCache(pfo);
}
