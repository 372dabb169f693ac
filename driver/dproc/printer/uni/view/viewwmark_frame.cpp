// The sunken frame of the page view: shadow colour on the top and left edges, light colour on the bottom and
// right edges, 4 pixels wide.
#include "viewwmark.h"

namespace {

VOID DrawEdges(HDC hdc, INT nSysColor, const POINT (&apt)[3]) {
    HPEN hPen = CreatePen(PS_SOLID, 4, GetSysColor(nSysColor));
    if (hPen == nullptr) {
        return;
    }
    HGDIOBJ hPrev = SelectObject(hdc, hPen);
    MoveToEx(hdc, apt[0].x, apt[0].y, nullptr);
    LineTo(hdc, apt[1].x, apt[1].y);
    LineTo(hdc, apt[2].x, apt[2].y);
    SelectObject(hdc, hPrev);
    DeleteObject(hPen);
}

} // namespace

VOID View_DrawFrame(HDC hdc, const RECT* prc) {
    if (prc == nullptr) {
        return;
    }
    const RECT& r = *prc;
    // The top edge from right to left, then the left edge from top to bottom.
    DrawEdges(hdc, COLOR_BTNSHADOW, {{r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}});
    // The bottom edge from left to right, then the right edge from bottom to top.
    DrawEdges(hdc, COLOR_3DLIGHT, {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}});
}
