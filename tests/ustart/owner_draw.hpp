// Owner-drawn list items drawn into a device context of the test's: the blits the drawing made (as the GDI
// recorder writes them) and the pixels it left, and a comparison of one square of two such pictures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <testkit/gdi.hpp>

namespace ustart {

struct DrawnItem {
    std::vector<std::string> blits; // StretchBlt calls, in order
    testkit::Picture picture;       // the whole 300 by 200 DC
};

// The item rectangle every drawing gets (40 pixels high).
constexpr RECT kDrawnItemRect = {10, 100, 250, 140};

// Runs draw(&dis) with a combo item's DRAWITEMSTRUCT (ODA_DRAWENTIRE, kDrawnItemRect) on a fresh DC; the
// callback fills in what else it needs (control, item, data).
template <typename Draw> DrawnItem DrawOwnerItem(Draw draw) {
    DrawnItem out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hDC = dc;
    dis.rcItem = kDrawnItemRect;
    {
        testkit::GdiRecording rec;
        draw(&dis);
        for (const std::string& c : rec.Calls())
            if (c.rfind("StretchBlt", 0) == 0)
                out.blits.push_back(c);
    }
    out.picture = testkit::Snapshot(dc);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

// Whether the side by side square at (x0, y0) of a equals the one at (bx, by) of b.
inline bool SameSquare(const testkit::Picture& a, int x0, int y0, const testkit::Picture& b, int bx, int by,
                       int side) {
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            if (a.At(x0 + x, y0 + y) != b.At(bx + x, by + y))
                return false;
    return true;
}

// Where the picture of a strip row lies in the item (half a base unit in, centred) and its blit.
inline POINT StripPictureAt(int side) {
    return POINT{kDrawnItemRect.left + LOWORD(GetDialogBaseUnits()) / 2,
                 kDrawnItemRect.top + (kDrawnItemRect.bottom - kDrawnItemRect.top - side) / 2};
}
inline std::string StripBlit(int side, const char* rop) {
    const POINT at = StripPictureAt(side);
    return "StretchBlt(" + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(side) +
           "," + std::to_string(side) + "," + rop + ")";
}

} // namespace ustart
