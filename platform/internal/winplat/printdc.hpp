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

// A driver's user-interface and graphics modules stay loaded after its last DC is deleted, for the next DC
// of the process, while no file of the driver's folder changes (up to four drivers). DropKeptDrivers gives
// every kept module up (the machine is reloaded; a graphics module given up is disabled then);
// KeptDriverCount tells how many drivers are kept.
void DropKeptDrivers();
size_t KeptDriverCount();

// ---- Drawing (device coordinates) ----------------------------------------------------------------------
// A figure of a path: its first point, then segments of lines or Bézier curves (3 points each).
using Segment = gdi::PathSegment;
using Figure = gdi::PathFigure;

// A figure of straight lines through points.
Figure FigureOf(const std::vector<POINT>& points, bool closed);
// Strokes and/or fills figures in device pixels with the DC's pen and brush (fill mode of the DC). A
// single straight line with a solid cosmetic pen goes to DrvLineTo.
BOOL DrawFigures(gdi::Dc& dc, const std::vector<Figure>& figures, bool stroke, bool fill);
// The same for figures in 28.4 device coordinates, always as a path.
BOOL DrawFixedFigures(gdi::Dc& dc, const std::vector<Figure>& figures, bool stroke, bool fill);

// ---- Paths under construction on a printer DC (BeginPath … EndPath), in 28.4 device coordinates -------
// A logical point in 28.4 device coordinates.
POINT FixedPoint(const gdi::Dc& dc, int x, int y);
// MoveToEx: a new figure.
void PathMoveTo(gdi::Dc& dc, POINT fixed);
// Lines or Béziers (3 points each) from the end of the open figure, or from `from` in a new figure when
// none is open.
void PathAppend(gdi::Dc& dc, POINT from, bool bezier, const std::vector<POINT>& fixed);
// A whole figure (Polyline, Polygon): lines through the points.
void PathAddFigure(gdi::Dc& dc, const std::vector<POINT>& fixed, bool closed);
// CloseFigure: closes the open figure; false when none is open.
bool PathClose(gdi::Dc& dc);
// StrokePath, FillPath and StrokeAndFillPath: draws the DC's finished path and empties it.
BOOL DrawDcPath(gdi::Dc& dc, bool stroke, bool fill);

// Rectangle, Ellipse and RoundRect (corner ellipse w × h) in a device box, right and bottom excluded.
enum class Shape { Rectangle, Ellipse, RoundRect };
BOOL DrawShape(gdi::Dc& dc, Shape shape, const RECT& box, int w = 0, int h = 0);
// The same shape added to the path under construction.
void PathAddShape(gdi::Dc& dc, Shape shape, const RECT& box, int w = 0, int h = 0);
// A rectangle of device pixels (right and bottom excluded) with a raster operation and the DC's brush,
// from `source` (null for brush-only operations) scaled from `srcRect`. `sourceBk` is the source DC's
// background. The rectangles may be mirrored (right < left).
// `useColorTable`: a monochrome source keeps its colour table (DIBs) instead of taking the destination
// DC's text and background colours.
BOOL Blit(gdi::Dc& dc, const RECT& dest, const gdi::Bitmap* source, const RECT& srcRect, DWORD rop,
          COLORREF sourceBk, bool useColorTable);
// MaskBlt: one transfer of `size` device pixels at `dest` through a monochrome mask read from `maskOrg`
// with MaskBlt's raster operation (MAKEROP4: foreground ROP3 in bits 16-23, background in bits 24-31),
// which the driver gets as a ROP4; a mask bit of 1 selects the foreground operation. `source` (null when
// neither operation reads it) is read from `srcOrg`.
BOOL MaskBlit(gdi::Dc& dc, POINT dest, SIZE size, const gdi::Bitmap* source, POINT srcOrg, COLORREF sourceBk,
              const gdi::Bitmap& mask, POINT maskOrg, DWORD rop4);
BOOL GradientFill(gdi::Dc& dc, const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshCount,
                  ULONG mode);
// ExtTextOutW on a printer DC (x, y logical; the DC's font, colours and alignment).
BOOL TextOut(gdi::Dc& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
             const INT* dx);

} // namespace winplat::printdc
