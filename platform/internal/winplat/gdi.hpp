// GDI and USER graphic objects of the layer: the handle table and the records behind pens, brushes,
// fonts, bitmaps, regions, palettes, icons and device contexts.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

// Colour-table entries compare by their colour.
inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

namespace winplat::printdc {
struct Device; // a printer DC's driver side (platform/printdc)
}

namespace winplat::gdi {

// Object kinds beyond the OBJ_* values of GetObjectType.
constexpr DWORD kObjIcon = 0x100;
constexpr DWORD kObjMenu = 0x101;

struct Object {
    explicit Object(DWORD t) : type(t) {}
    virtual ~Object() = default;
    DWORD type;
    bool stock = false;
    int selectedCount = 0; // DCs whose current state holds the object
};

HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HANDLE handle);
template <class T> std::shared_ptr<T> LookupAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Lookup(handle));
}
bool Remove(HANDLE handle);

// ---- Bitmaps --------------------------------------------------------------------------------------------
struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;
    int bpp = 1;
    int stride = 0;      // bytes per row in memory (DWORD-aligned)
    bool topDown = true; // row 0 in memory is the top row
    bool dibSection = false;
    BITMAPINFOHEADER dibHeader{};
    std::vector<RGBQUAD> colors; // colour table of 1-, 4- and 8-bit bitmaps
    DWORD masks[3] = {0, 0, 0};  // red, green and blue masks of 16- and 32-bit bitmaps
    BYTE* bits = nullptr;        // owned (calloc) unless ownsBits is false
    bool ownsBits = true;        // false: the memory belongs to whoever made the bitmap
    HDC selectedInto = nullptr;
    SIZE dimension{0, 0};

    BYTE* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
    DWORD Get(int x, int y) const;
    void Set(int x, int y, DWORD value);
    DWORD ValueMask() const;
    COLORREF ToRgb(DWORD value) const;
    DWORD FromRgb(COLORREF color) const; // nearest colour of the table for indexed bitmaps
};

// Creates a zeroed bitmap. colours: the table for indexed formats (default black/white for 1 bit, the
// standard 16 colours for 4 bits, the default 256-colour table for 8 bits when empty).
std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bpp, bool topDown,
                                   const std::vector<RGBQUAD>& colors = {});
std::vector<RGBQUAD> DefaultColorTable(int bpp);

// ---- Pens, brushes, fonts, regions, palettes --------------------------------------------------------------
struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    DWORD style = PS_SOLID; // the whole style word (type, end cap, join, style)
    int width = 0;
    COLORREF color = 0;
    bool extended = false;
    LOGBRUSH brush{};
    std::vector<DWORD> userStyle;
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<Bitmap> pattern; // BS_PATTERN (a copy) and BS_DIBPATTERN
    bool patternIsDib = false;
    int sysColor = -1; // brushes of GetSysColorBrush
};

struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    LOGFONTW lf{};
};

struct Region : Object {
    Region() : Object(OBJ_REGION) {}
    std::vector<RECT> rects; // y-x banded, non-overlapping, bands merged
    RECT Box() const;
    int Complexity() const {
        return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
    }
};
// Region algebra on rectangle lists.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
std::vector<RECT> RectsFromSpans(const std::vector<std::array<int, 3>>& spans); // {y, x0, x1}
bool RectsContain(const std::vector<RECT>& rects, int x, int y);

struct Palette : Object {
    Palette() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
    Icon() : Object(kObjIcon) {}
    bool isIcon = true;
    int width = 0;
    int height = 0;
    POINT hotspot{0, 0};
    std::shared_ptr<Bitmap> mask;  // 1 bit, height rows (AND mask), or 2 × height when there is no colour
    std::shared_ptr<Bitmap> color; // null for monochrome icons and cursors
    bool shared = false;
};

// ---- Device contexts --------------------------------------------------------------------------------------
struct DcState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, palette = nullptr, bitmap = nullptr;
    std::shared_ptr<Pen> penObj;
    std::shared_ptr<Brush> brushObj;
    std::shared_ptr<Font> fontObj;
    std::shared_ptr<Palette> paletteObj;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int fillMode = ALTERNATE;
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    POINT windowOrg{0, 0}, viewportOrg{0, 0};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    XFORM world{1, 0, 0, 1, 0, 0};
    POINT current{0, 0};
    POINT brushOrg{0, 0};
    int charExtra = 0;
    std::optional<std::vector<RECT>> clip; // surface coordinates; none = the whole surface
};

enum class DcKind { Memory, Display, Info, Printer };

// A figure of a path: its first point, then segments of lines or Bézier curves (3 points each).
struct PathSegment {
    bool bezier = false;
    std::vector<POINT> points;
};
struct PathFigure {
    POINT start{0, 0};
    std::vector<PathSegment> segments;
    bool closed = false;
};

struct Dc : Object {
    Dc() : Object(OBJ_DC) {}
    DcKind kind = DcKind::Memory;
    std::shared_ptr<Bitmap> surface;
    DcState s;
    std::vector<DcState> saved;
    int dpiX = 96, dpiY = 96;
    // Path construction (BeginPath ... EndPath): closed figures in device coordinates.
    bool inPath = false;
    bool pathDone = false;
    std::vector<std::vector<POINT>> figures;
    std::vector<bool> figureClosed;
    // Printer DCs also keep the path as the application drew it: lines and Béziers in 28.4 device
    // coordinates, which StrokePath and FillPath hand to the driver.
    std::vector<PathFigure> fixedPath;
    // Printer DCs: drawing goes to the driver instead of a surface; pageSize bounds the clip.
    std::shared_ptr<printdc::Device> printer;
    SIZE pageSize{0, 0};
    // Window DCs: the DC's device point (0,0) lies at `origin` of the surface (the window's client or
    // window corner), the surface lies at `screenOffset` on the screen, and `visible` is the part of the
    // surface the window shows (surface coordinates). The origin is applied below the viewport, so
    // device coordinates seen through the API (LPtoDP, clip regions, the brush origin) are the window's;
    // drawing never leaves `visible`, whatever clip region the caller selects.
    POINT origin{0, 0};
    POINT screenOffset{0, 0};
    std::optional<std::vector<RECT>> visible;
};

std::shared_ptr<Dc> DcOf(HDC hdc); // sets ERROR_INVALID_HANDLE when unknown
// Puts a printer DC made by the printing service into the handle table with the default state.
HDC InsertPrinterDc(std::shared_ptr<Dc> dc);
std::shared_ptr<Bitmap> ScreenSurface();
// A display DC drawing on another surface (the window system's per-window surfaces); ReleaseDC ends it.
HDC CreateDisplayDcOn(std::shared_ptr<Bitmap> surface);
HDC CreateDisplayDc(); // a DC on the whole screen (GetDC(NULL))
// The display's colour depth as GetDeviceCaps(BITSPIXEL) reports it and device-compatible bitmaps take
// it: 32 by default, WINPLAT_DISPLAY_BPP in the environment or SetDisplayBitsPerPixel (8, 16, 24, 32).
int DisplayBitsPerPixel();
void SetDisplayBitsPerPixel(int bpp);

// Coordinates. ToDevice and ToLogical work in surface coordinates (a window DC's origin included), which
// is what the rasterisers and the clip of the state use; LPtoDP and DPtoLP answer in the DC's own device
// coordinates.
POINT ToDevice(const Dc& dc, int x, int y);
// The same without rounding: the exact device position of a logical point.
void ToDeviceExact(const Dc& dc, double x, double y, double& dx, double& dy);
POINT ToLogical(const Dc& dc, int x, int y);
int ToDeviceDx(const Dc& dc, int dx); // a horizontal length
int ToDeviceDy(const Dc& dc, int dy);
// The device rectangle of a logical box, ordered whichever way the mapping turns it.
RECT DeviceBox(const Dc& dc, int left, int top, int right, int bottom);
inline RECT DeviceBox(const Dc& dc, const RECT& r) {
    return DeviceBox(dc, r.left, r.top, r.right, r.bottom);
}

// ---- Rasterising ---------------------------------------------------------------------------------------
// The clip of a drawing call: the DC's clip region intersected with the surface.
std::vector<RECT> EffectiveClip(const Dc& dc);
// The surface (or a printer's page) in surface coordinates, whatever the clip and the visible part say.
std::vector<RECT> DeviceBounds(const Dc& dc);
// Rectangles moved by (dx, dy).
std::vector<RECT> ShiftedRects(std::vector<RECT> rects, int dx, int dy);

// Value of a colour in the surface's pixel format.
DWORD PixelOf(const Bitmap& surface, COLORREF color);

// Applies the binary raster operation of the DC to pen value P and destination D.
DWORD ApplyRop2(int rop2, DWORD p, DWORD d, DWORD mask);
DWORD ApplyRop3(BYTE rop, DWORD p, DWORD s, DWORD d, DWORD mask);
// Which operands a ternary raster operation (bits 16 to 23 of a ROP) reads.
constexpr bool Rop3UsesSource(BYTE rop3) {
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}
constexpr bool Rop3UsesPattern(BYTE rop3) {
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

// Brush values at a device pixel; `transparent` set where a hatch brush leaves the background.
struct BrushSource {
    UINT style = BS_NULL;
    DWORD solid = 0;
    std::vector<DWORD> pattern; // pattern values (w × h), or hatch fg/bg
    std::vector<BYTE> opaqueMask;
    int pw = 0, ph = 0;
    POINT org{0, 0};
    bool IsNull() const { return style == BS_NULL; }
    DWORD At(int x, int y, bool* transparent) const;
};
BrushSource MakeBrushSource(const Dc& dc, const Brush* brush);
// What the layer's drawing does, as GetDeviceCaps reports it for every kind of DC.
constexpr int kCurveCaps = CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED |
                           CC_WIDESTYLED | CC_INTERIORS | CC_ROUNDRECT;
constexpr int kLineCaps =
    LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
constexpr int kPolygonalCaps = PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE |
                               PC_STYLED | PC_WIDESTYLED | PC_INTERIORS;
// Hatch patterns, 8 × 8 with the first row at the top: true where the hatch colour is drawn.
bool HatchBit(int hatch, int x, int y);

// Fills spans {y, x0, x1} (x1 exclusive) with a brush through the ROP2 of the DC.
void FillSpansRop2(Dc& dc, const std::vector<std::array<int, 3>>& spans, const BrushSource& brush);
// Sets pixels with the pen value through ROP2.
void PlotRop2(Dc& dc, const std::vector<POINT>& points, DWORD value);

// Polygon interior spans (device coordinates, sampling at integer points, right and bottom excluded).
std::vector<std::array<int, 3>> PolygonSpans(const std::vector<std::vector<POINT>>& polys, int fillMode);
std::vector<std::array<int, 3>> EllipseSpans(int left, int top, int right, int bottom);
// The same sampling for points given in 1/`unit` pixel (16 for 28.4 fixed point), limited to the rows
// [yMin, yMax).
std::vector<std::array<int, 3>> PolygonSpansScaled(const std::vector<std::vector<POINT>>& polys, int fillMode,
                                                   int unit, int yMin, int yMax);
// The area of a wide polyline (device pixels): segment bodies, end caps (PS_ENDCAP_*) and joins
// (PS_JOIN_*; miters are drawn as bevels), as the wide pens of the layer draw it.
std::vector<std::array<int, 3>> WidePolylineSpans(const std::vector<POINT>& points, bool closed, int width,
                                                  DWORD endcap, DWORD join);

// Bit-block transfer of a rectangle of device pixels with a ROP3 (source optional). The source pixels
// are taken from `src` (converted as GDI does between formats) scaled from (sx, sy, sw, sh).
struct BlitSource {
    const Bitmap* bitmap = nullptr;
    COLORREF bkColor = RGB(255, 255, 255); // the source DC's background (colour → monochrome)
    bool useColorTable = false;            // DIB functions: a 1-bit source uses its colour table
};
bool Blit(Dc& dst, int dx, int dy, int dw, int dh, const BlitSource* src, int sx, int sy, int sw, int sh,
          DWORD rop);

// ---- Recording ----------------------------------------------------------------------------------------
// When a recorder is set, each drawing call of the layer reports its name and a text of its arguments.
using GdiRecorder = std::function<void(const std::string& call, const std::string& args)>;
void SetGdiRecorder(GdiRecorder recorder);
void Record(const char* call, const std::string& args);
bool Recording();

// Pictures: writes a bitmap (or the surface of a DC) as a PNG file of 24-bit colour.
bool WritePng(HGDIOBJ bitmapOrDc, const std::string& hostPath);
bool WriteBitmapPng(const Bitmap& bitmap, const std::string& hostPath);
// Reads an 8-bit RGB or RGBA PNG file into rows of RGB bytes. On failure `why` (when given) says what is
// wrong: the file missing, damaged (a bad CRC, a truncated stream), or a picture too large to hold.
bool ReadPng(const std::string& hostPath, int& width, int& height, std::vector<BYTE>& rgb,
             std::string* why = nullptr);

} // namespace winplat::gdi

namespace winplat::gdi {
// Spans of a rounded rectangle (corner ellipse w × h) in the box [left, right) × [top, bottom).
std::vector<std::array<int, 3>> RoundRectSpans(int left, int top, int right, int bottom, int w, int h);
std::vector<std::array<int, 3>> SpansFromRects(const std::vector<RECT>& rects);
// Adds a closed or open figure to the DC's path (device coordinates). False when no path is open.
bool AddToPath(Dc& dc, const std::vector<POINT>& points, bool closed);
HGDIOBJ StockObject(int index);
} // namespace winplat::gdi

namespace winplat::gdi {
// The format of a DIB from its header (BITMAPINFOHEADER and its later versions, or BITMAPCOREHEADER).
struct DibFormat {
    int width = 0;
    int height = 0; // always positive
    bool topDown = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    std::vector<RGBQUAD> colors;
    DWORD masks[3] = {0, 0, 0};
    size_t headerBytes = 0; // header, masks and colour table: where the bits of a packed DIB begin
    size_t stride = 0;
    size_t ImageBytes() const { return stride * static_cast<size_t>(height); }
};
// `available` bounds the header and the table (SIZE_MAX when unknown). DIB_PAL_COLORS takes the colours
// from the palette selected in `dc`.
bool ParseDib(const void* info, size_t available, UINT usage, const Dc* dc, DibFormat& out);
// A bitmap holding the pixels of DIB bits (uncompressed or RLE).
std::shared_ptr<Bitmap> BitmapFromDib(const DibFormat& format, const void* bits, size_t bitsSize);
std::shared_ptr<Bitmap> BitmapFromPackedDib(const void* data, size_t size);
// A bitmap over the caller's DIB bits as they lie (its row order kept, nothing copied): it must not
// outlive the bits, and whoever holds it only reads them.
std::shared_ptr<Bitmap> WrapDibBits(const DibFormat& format, const void* bits);
HBITMAP InsertBitmap(std::shared_ptr<Bitmap> bitmap);
// A device-dependent copy (monochrome stays monochrome, anything else becomes the display's format).
std::shared_ptr<Bitmap> DeviceCompatibleCopy(const Bitmap& bitmap);
} // namespace winplat::gdi

namespace winplat::gdi {
// Lets tests make ExtTextOutW fail (the hook returns true to fail the call with ERROR_GEN_FAILURE).
using TextOutFailureHook = std::function<bool(const std::u16string& text)>;
void SetTextOutFailureHook(TextOutFailureHook hook);
bool ShouldFailTextOut(const std::u16string& text);
} // namespace winplat::gdi
