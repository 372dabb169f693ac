// The Layout page's logo painter.
#include "layoutlogo.h"

#include "../startup/uniglobals.h"

typedef void(WINAPI* PFN_DrawLogoImage)(HDC hdc, HWND hWnd, LPRECT pRect, INT nKind);

void Layout_PaintLogo(HWND hWnd, const PAINTSTRUCT* pPaint) {
    if (!pPaint)
        return;
    // The painter is looked up at run time through an untyped pointer, so the typedef must match
    // the library's function in arguments and convention.
    if (auto pfn = reinterpret_cast<PFN_DrawLogoImage>(GetDDProc(DDPROC_DrawLogoImage))) {
        RECT rc;
        GetClientRect(hWnd, &rc);
        pfn(pPaint->hdc, hWnd, &rc, 2);
    }
}
