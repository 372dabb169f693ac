// Printer device contexts: the graphics engine in small. CreateDCW of a printer loads the printer's
// driver (its user-interface module for the document events, its graphics entry module for the DDI
// hooks), and the GDI functions of a printer DC hand their work to the functions below, which turn it
// into the driver's Drv* calls (or the engine's routine where the driver hooked none).
#pragma once

#include <vector>

#include <winplat/gdi.hpp>

namespace winplat::printdc {

// The graphics entry module the layer loads from the folder of the printer's driver file. It exports
// DrvEnableDriver and hands over the rendering library's hook table.
inline constexpr const char16_t* kGraphicsEntryModule = u"WDRX7T_G.DLL";

// CreateDCW/CreateICW of a printer by name. Null with the last error when the printer cannot be opened
// or its driver refuses (ERROR_INVALID_PRINTER_NAME when there is no such printer).
HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* devmode, bool infoOnly);
// True when a name opens as a printer (CreateDCW's test before it tries a printer DC).
bool IsPrinter(LPCWSTR device);
// DeleteDC of a printer DC: the DELETEDC event, the end of an open document and the driver's teardown.
// Called before the DC leaves the handle table.
void DeletePrinterDc(gdi::Dc& dc, HDC hdc);
// GetDeviceCaps of a printer DC, from the GDIINFO and DEVINFO the driver filled.
int DeviceCaps(const gdi::Dc& dc, int index);

// ---- Drawing (device coordinates) ----------------------------------------------------------------------
// A figure of a path: its first point, then segments of lines or Bézier curves (3 points each).
struct Segment {
    bool bezier = false;
    std::vector<POINT> points;
};
struct Figure {
    POINT start{0, 0};
    std::vector<Segment> segments;
    bool closed = false;
};

// A figure of straight lines through points.
Figure FigureOf(const std::vector<POINT>& points, bool closed);
// Strokes and/or fills figures with the DC's pen and brush (fill mode of the DC).
BOOL DrawFigures(gdi::Dc& dc, const std::vector<Figure>& figures, bool stroke, bool fill);
// Rectangle, Ellipse and RoundRect (corner ellipse w × h) in a device box, right and bottom excluded.
enum class Shape { Rectangle, Ellipse, RoundRect };
BOOL DrawShape(gdi::Dc& dc, Shape shape, const RECT& box, int w = 0, int h = 0);
// A rectangle of device pixels (right and bottom excluded) with a raster operation and the DC's brush,
// from `source` (null for brush-only operations) scaled from `srcRect`. `sourceBk` is the source DC's
// background. The rectangles may be mirrored (right < left).
// `useColorTable`: a monochrome source keeps its colour table (DIBs) instead of taking the destination
// DC's text and background colours.
BOOL Blit(gdi::Dc& dc, const RECT& dest, const gdi::Bitmap* source, const RECT& srcRect, DWORD rop,
          COLORREF sourceBk, bool useColorTable);
BOOL GradientFill(gdi::Dc& dc, const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshCount,
                  ULONG mode);
// ExtTextOutW on a printer DC (x, y logical; the DC's font, colours and alignment).
BOOL TextOut(gdi::Dc& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
             const INT* dx);

} // namespace winplat::printdc
