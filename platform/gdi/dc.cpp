// Device contexts: creation, the state stack, selection of objects, attributes, coordinates and clipping.
#include <winplat/gdi.hpp>
#include <winplat/printdc.hpp>
#include <winplat/text.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace winplat::gdi {
HGDIOBJ StockObject(int index);

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// Counts one more use of an object by a DC state. A null or unknown handle is skipped, which lets
// display DCs carry a null bitmap handle.
void Hold(HGDIOBJ h) {
    if (auto o = Lookup(h))
        ++o->selectedCount;
}
// The count stops at zero, so a surplus release cannot make it negative.
void Release(HGDIOBJ h) {
    if (auto o = Lookup(h); o && o->selectedCount > 0)
        --o->selectedCount;
}

// Takes or gives back one hold on the five objects a state names. A DC's current state and its
// saved copies hold separately, so code that copies or drops a DcState has to call this to keep
// the counts balanced.
void HoldState(const DcState& s, bool hold) {
    for (HGDIOBJ h : {s.pen, s.brush, s.font, s.palette, s.bitmap})
        hold ? Hold(h) : Release(h);
}

// The one 1 by 1 monochrome bitmap that new memory DCs share. It is allocated once and not
// deleted, so it stays usable while other statics are destroyed at exit.
std::shared_ptr<Bitmap>& DefaultMonoBitmap() {
    static auto* b = new std::shared_ptr<Bitmap>(MakeBitmap(1, 1, 1, true));
    return *b;
}

HGDIOBJ DefaultBitmapHandle() {
    static HGDIOBJ h = [] {
        // Marked as stock before the handle exists, because NewDc and SelectObject test that flag
        // to decide whether a bitmap belongs to a single DC.
        DefaultMonoBitmap()->stock = true;
        return Insert(DefaultMonoBitmap());
    }();
    return h;
}

// Fills in the default handles together with the objects they stand for, which must stay in step.
// It takes no holds and leaves the bitmap alone; the callers run HoldState once the state is
// complete.
void InitState(Dc& dc) {
    DcState& s = dc.s;
    s.pen = StockObject(BLACK_PEN);
    s.penObj = LookupAs<Pen>(s.pen);
    s.brush = StockObject(WHITE_BRUSH);
    s.brushObj = LookupAs<Brush>(s.brush);
    s.font = StockObject(SYSTEM_FONT);
    s.fontObj = LookupAs<Font>(s.font);
    s.palette = StockObject(DEFAULT_PALETTE);
    s.paletteObj = LookupAs<Palette>(s.palette);
}

// Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2. Rounding the same
// way on both sides of zero keeps spacing even across the origin.
double Round(double v) {
    return std::floor(v + 0.5);
}

// Shrinks the viewport extent of the axis with the larger scale until both scales match, keeping
// its sign. Window 100 by 100 with viewport 200 by 100 has scales 2 and 1, so the viewport becomes
// 100 by 100. In other modes, or with a zero window extent, nothing changes.
void FixIsotropic(DcState& s) {
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy)
        return;
    double xs = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
    double ys = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
    if (xs < ys) {
        LONG v = static_cast<LONG>(Round(xs * std::abs(s.windowExt.cy)));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
    } else if (ys < xs) {
        LONG v = static_cast<LONG>(Round(ys * std::abs(s.windowExt.cx)));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
    }
}

} // namespace

std::shared_ptr<Bitmap> ScreenSurface() {
    // One bitmap for the whole process: DCs made on it see each other's drawing.
    static auto* screen = new std::shared_ptr<Bitmap>(MakeBitmap(kScreenWidth, kScreenHeight, 32, true));
    return *screen;
}

namespace {
// The depth is taken from the environment on first use and kept. Text that is not a number reads
// as 0 and, like any depth other than 8, 16, 24 or 32, gives 32.
int& DisplayDepth() {
    static int depth = [] {
        const char* env = std::getenv("WINPLAT_DISPLAY_BPP");
        int v = env ? std::atoi(env) : 32;
        return (v == 8 || v == 16 || v == 24 || v == 32) ? v : 32;
    }();
    return depth;
}
} // namespace

int DisplayBitsPerPixel() {
    return DisplayDepth();
}

void SetDisplayBitsPerPixel(int bpp) {
    // An unsupported depth is ignored and the current one stays.
    if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)
        DisplayDepth() = bpp;
}

// Sets the last error for a bad handle, so callers can simply return their failure value.
std::shared_ptr<Dc> DcOf(HDC hdc) {
    auto dc = LookupAs<Dc>(hdc);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// The world transform comes first, in advanced mode only, then window to viewport, then the DC's
// origin, so the result is a position on the surface. With a window extent of 100 and viewport
// extents of 96 and -96, the point (100, 100) goes to (96, -96) plus the origins. The window
// extents are divisors and must not be zero.
void ToDeviceExact(const Dc& dc, double x, double y, double& dx, double& dy) {
    const DcState& s = dc.s;
    double fx = x, fy = y;
    if (s.graphicsMode == GM_ADVANCED) {
        double nx = fx * s.world.eM11 + fy * s.world.eM21 + s.world.eDx;
        double ny = fx * s.world.eM12 + fy * s.world.eM22 + s.world.eDy;
        fx = nx;
        fy = ny;
    }
    dx = (fx - s.windowOrg.x) * s.viewportExt.cx / s.windowExt.cx + s.viewportOrg.x + dc.origin.x;
    dy = (fy - s.windowOrg.y) * s.viewportExt.cy / s.windowExt.cy + s.viewportOrg.y + dc.origin.y;
}

// Rounds once, after the whole chain, so the steps don't add up their own rounding errors.
POINT ToDevice(const Dc& dc, int x, int y) {
    double dx = 0, dy = 0;
    ToDeviceExact(dc, x, y, dx, dy);
    return POINT{static_cast<LONG>(Round(dx)), static_cast<LONG>(Round(dy))};
}

// Undoes ToDeviceExact in reverse order. The input must include the DC's origin, and the viewport
// extents must not be zero.
POINT ToLogical(const Dc& dc, int x, int y) {
    const DcState& s = dc.s;
    double lx =
        (double(x) - dc.origin.x - s.viewportOrg.x) * s.windowExt.cx / s.viewportExt.cx + s.windowOrg.x;
    double ly =
        (double(y) - dc.origin.y - s.viewportOrg.y) * s.windowExt.cy / s.viewportExt.cy + s.windowOrg.y;
    if (s.graphicsMode == GM_ADVANCED) {
        const XFORM& w = s.world;
        double det = double(w.eM11) * w.eM22 - double(w.eM12) * w.eM21;
        // A matrix with determinant 0 has no inverse, so the world step is then left out instead
        // of dividing by zero.
        if (det != 0) {
            double tx = lx - w.eDx, ty = ly - w.eDy;
            double nx = (tx * w.eM22 - ty * w.eM21) / det;
            double ny = (ty * w.eM11 - tx * w.eM12) / det;
            lx = nx;
            ly = ny;
        }
    }
    return POINT{static_cast<LONG>(Round(lx)), static_cast<LONG>(Round(ly))};
}

// Converts a length, not a position: origins and translation play no part, and the result is not
// negative even when the axis is flipped.
int ToDeviceDx(const Dc& dc, int dx) {
    double v = double(dx) * dc.s.viewportExt.cx / dc.s.windowExt.cx;
    if (dc.s.graphicsMode == GM_ADVANCED)
        v *= dc.s.world.eM11;
    return static_cast<int>(Round(std::fabs(v)));
}

int ToDeviceDy(const Dc& dc, int dy) {
    double v = double(dy) * dc.s.viewportExt.cy / dc.s.windowExt.cy;
    if (dc.s.graphicsMode == GM_ADVANCED)
        v *= dc.s.world.eM22;
    return static_cast<int>(Round(std::fabs(v)));
}

// The corners are sorted after mapping, because a mode with y upwards or a mirroring transform
// swaps them, and rectangle code needs left below right and top below bottom.
RECT DeviceBox(const Dc& dc, int left, int top, int right, int bottom) {
    POINT a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The area a DC can draw on: its bitmap, or the page of a printer DC that has no bitmap. With
// neither the list is empty, which means nothing can be drawn.
std::vector<RECT> DeviceBounds(const Dc& dc) {
    std::vector<RECT> bounds;
    if (dc.surface)
        bounds.push_back(RECT{0, 0, dc.surface->width, dc.surface->height});
    else if (dc.printer)
        bounds.push_back(RECT{0, 0, dc.pageSize.cx, dc.pageSize.cy});
    return bounds;
}

// What drawing may touch: the device's bounds, cut by the visible area if there is one and by the
// application's clip if one is set. An unset clip means no limit, while a clip with no rectangles
// hides everything.
std::vector<RECT> EffectiveClip(const Dc& dc) {
    std::vector<RECT> bounds = DeviceBounds(dc);
    if (dc.visible)
        bounds = CombineRects(*dc.visible, bounds, RGN_AND);
    if (!dc.s.clip)
        return bounds;
    return CombineRects(*dc.s.clip, bounds, RGN_AND);
}

// Moves regions between a DC's own device coordinates, which callers use, and surface coordinates,
// in which the clip is stored. It works on its own copy, so the caller's list is unchanged.
std::vector<RECT> ShiftedRects(std::vector<RECT> rects, int dx, int dy) {
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return rects;
}

} // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

HDC NewDc(DcKind kind, std::shared_ptr<Bitmap> surface, HGDIOBJ bitmapHandle) {
    auto dc = std::make_shared<Dc>();
    dc->kind = kind;
    dc->surface = std::move(surface);
    InitState(*dc);
    // The bitmap handle has to be in the state before HoldState runs, or its hold would be missed
    // and a later release would unbalance the count.
    dc->s.bitmap = bitmapHandle;
    HDC h = static_cast<HDC>(Insert(dc));
    HoldState(dc->s, true);
    // A bitmap belongs to one DC at a time, noted in selectedInto. Stock bitmaps are shared
    // between DCs and carry no such mark.
    if (auto b = LookupAs<Bitmap>(bitmapHandle); b && !b->stock)
        b->selectedInto = h;
    return h;
}

// Copies one value of a DC's state to the caller; FALSE for an unknown DC or a null destination.
template <typename T> BOOL ReadDcState(HDC hdc, T* out, T DcState::*member) {
    auto dc = DcOf(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->s.*member;
    return TRUE;
}

} // namespace

namespace winplat::gdi {
HDC CreateDisplayDc() {
    return NewDc(DcKind::Display, ScreenSurface(), nullptr);
}

HDC CreateDisplayDcOn(std::shared_ptr<Bitmap> surface) {
    return NewDc(DcKind::Display, std::move(surface), nullptr);
}

// Takes a DC that its maker has already set up, replaces its pen, brush, font and palette with the
// defaults, and gives it a handle. Holds are taken afterwards, once those defaults are in the
// state.
HDC InsertPrinterDc(std::shared_ptr<Dc> dc) {
    InitState(*dc);
    HDC h = static_cast<HDC>(Insert(dc));
    HoldState(dc->s, true);
    return h;
}
} // namespace winplat::gdi

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
    std::u16string_view driver = winplat::View(pwszDriver), device = winplat::View(pwszDevice);
    // The display can be named as the driver, as the device with an empty driver, or by its device
    // path; case does not matter. CreateICW makes the same test and the two have to agree, since
    // it relies on CreateDCW for the display.
    if (winplat::EqualsNoCase(driver, u"DISPLAY") ||
        (driver.empty() && winplat::EqualsNoCase(device, u"DISPLAY")) ||
        winplat::EqualsNoCase(device, u"\\\\.\\DISPLAY1"))
        return NewDc(DcKind::Display, ScreenSurface(), nullptr);
    // Any other device is a printer: its driver makes the DC.
    return winplat::printdc::CreatePrinterDc(pwszDevice, pdm, false);
}

HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
    std::u16string_view driver = winplat::View(pszDriver), device = winplat::View(pszDevice);
    if (!winplat::EqualsNoCase(driver, u"DISPLAY") &&
        !(driver.empty() && winplat::EqualsNoCase(device, u"DISPLAY")) &&
        !winplat::EqualsNoCase(device, u"\\\\.\\DISPLAY1"))
        return winplat::printdc::CreatePrinterDc(pszDevice, pdm, true);
    HDC h = CreateDCW(pszDriver, pszDevice, pszPort, pdm);
    // An information context for the display is an ordinary display DC with another kind.
    if (auto dc = LookupAs<Dc>(h))
        dc->kind = DcKind::Info;
    return h;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // A given DC is checked for validity but nothing is taken from it. The new DC starts on the
    // shared 1 by 1 monochrome bitmap, so a caller who wants a real drawing area has to select a
    // bitmap first.
    if (hdc && !DcOf(hdc))
        return nullptr;
    return NewDc(DcKind::Memory, DefaultMonoBitmap(), DefaultBitmapHandle());
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    // The printer side goes first, while the handle and the state are still whole.
    if (dc->printer)
        winplat::printdc::DeletePrinterDc(*dc, hdc);
    HoldState(dc->s, false);
    // Clears the bitmap's mark, or SelectObject would go on refusing it to other DCs. The test on
    // selectedInto leaves a mark set by another DC alone.
    if (auto b = LookupAs<Bitmap>(dc->s.bitmap); b && b->selectedInto == hdc)
        b->selectedInto = nullptr;
    Remove(hdc);
    return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    // The copy names the same objects as the current state, so it takes holds of its own. The
    // return value is the new depth, which is also the level to hand to RestoreDC: the first save
    // returns 1.
    dc->saved.push_back(dc->s);
    HoldState(dc->s, true);
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // Negative numbers count back from the latest save: with three saved, -1 is level 3 and -3 is
    // level 1. Zero and anything outside 1 to count are refused before the state is touched.
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read before the state is overwritten, because the bitmap that leaves the DC must be unmarked
    // below.
    HGDIOBJ oldBitmap = dc->s.bitmap;
    HoldState(dc->s, false);
    dc->s = dc->saved[static_cast<size_t>(level - 1)];
    // Levels above the restored one are thrown away, so their holds go back. With three saved and
    // level 2 asked for, level 3 is released here and the stack is cut to one entry, as the
    // restored level leaves it too.
    for (int i = count; i > level; --i)
        HoldState(dc->saved[static_cast<size_t>(i - 1)], false);
    dc->saved.resize(static_cast<size_t>(level - 1));
    // The drawing surface is kept outside the saved state, so it has to follow the bitmap handle
    // by hand; otherwise drawing would still go to the old bitmap.
    if (dc->s.bitmap != oldBitmap) {
        if (auto b = LookupAs<Bitmap>(oldBitmap); b && b->selectedInto == hdc)
            b->selectedInto = nullptr;
        if (auto b = LookupAs<Bitmap>(dc->s.bitmap)) {
            dc->surface = b;
            if (!b->stock)
                b->selectedInto = hdc;
        }
    }
    // The saved copy already held its objects; the restored state keeps that hold.
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    if (dc->printer)
        return winplat::printdc::DeviceCaps(*dc, index);
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres from pixels and dots per inch, with 25.4 written as 254 over 10 to stay in
        // integers. At 96 dots per inch, 1920 pixels give 508.
        return MulDiv(kScreenWidth, 254, dc->dpiX * 10);
    case VERTSIZE:
        return MulDiv(kScreenHeight, 254, dc->dpiY * 10);
    case HORZRES:
    case DESKTOPHORZRES:
        return kScreenWidth;
    case VERTRES:
    case DESKTOPVERTRES:
        return kScreenHeight;
    case BITSPIXEL:
        return DisplayBitsPerPixel();
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        // Depths of 8 bits and less are reported as palette devices, here and under RASTERCAPS and
        // SIZEPALETTE; these answers have to change together.
        return DisplayBitsPerPixel() <= 8 ? 20 : -1;
    case NUMFONTS:
        return 0;
    case CURVECAPS:
        return kCurveCaps;
    case LINECAPS:
        return kLineCaps;
    case POLYGONALCAPS:
        return kPolygonalCaps;
    case TEXTCAPS:
        return TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_ANY | TC_SA_DOUBLE | TC_SA_INTEGER |
               TC_SA_CONTIN | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    case CLIPCAPS:
        return CP_RECTANGLE | CP_REGION;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
               RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | RC_OP_DX_OUTPUT |
               (DisplayBitsPerPixel() <= 8 ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the 36 by 36 pixel aspect, about 50.9, rounded.
        return 51;
    case LOGPIXELSX:
        return dc->dpiX;
    case LOGPIXELSY:
        return dc->dpiY;
    case SIZEPALETTE:
        return DisplayBitsPerPixel() <= 8 ? 256 : 0;
    case NUMRESERVED:
        return 20;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    case BLTALIGNMENT:
        return 0;
    default:
        return 0;
    }
}

// The object's real type decides which slot it goes to. The handle and the cached object are
// replaced together, since a mismatch would make drawing and queries disagree. Except for regions,
// the previous handle is returned so that the caller can select it back.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = DcOf(hdc);
    if (!dc)
        return nullptr;
    auto o = Lookup(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = dc->s;
    // Moves the DC's hold from the old object to the new one. Selecting the object already in the
    // slot leaves its count as it was.
    auto swap = [&](HGDIOBJ& slot) {
        HGDIOBJ old = slot;
        Release(old);
        slot = h;
        Hold(h);
        return old;
    };
    if (auto pen = std::dynamic_pointer_cast<Pen>(o)) {
        s.penObj = pen;
        return swap(s.pen);
    }
    if (auto brush = std::dynamic_pointer_cast<Brush>(o)) {
        s.brushObj = brush;
        return swap(s.brush);
    }
    if (auto font = std::dynamic_pointer_cast<Font>(o)) {
        s.fontObj = font;
        return swap(s.font);
    }
    if (auto bmp = std::dynamic_pointer_cast<Bitmap>(o)) {
        // Other kinds of DC have a fixed surface, so a bitmap cannot replace it.
        if (dc->kind != DcKind::Memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A bitmap in another DC is refused, but selecting it again into the same DC is allowed.
        if (bmp->selectedInto && bmp->selectedInto != hdc) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A memory DC takes a monochrome bitmap or one of the display's format (any DIB section).
        if (auto old = LookupAs<Bitmap>(s.bitmap); old && old->selectedInto == hdc)
            old->selectedInto = nullptr;
        // Marked after the old bitmap has been unmarked. In the other order, reselecting the same
        // bitmap would clear its mark and let another DC take it.
        if (!bmp->stock)
            bmp->selectedInto = hdc;
        dc->surface = bmp;
        return swap(s.bitmap);
    }
    // A region is copied into the clip, not kept, so it gets no slot and no hold. The value
    // returned is the clip's complexity dressed as a handle, not an object to select back.
    if (std::dynamic_pointer_cast<Region>(o)) {
        int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(r));
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// A display DC's bitmap handle is null, so a null answer for OBJ_BITMAP does not by itself mean an
// error.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = DcOf(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return dc->s.pen;
    case OBJ_BRUSH:
        return dc->s.brush;
    case OBJ_FONT:
        return dc->s.font;
    case OBJ_PAL:
        return dc->s.palette;
    case OBJ_BITMAP:
        return dc->s.bitmap;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// The DC's device origin on the screen: a window DC's client (or window) corner, (0,0) for the others.
BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt) {
    auto dc = DcOf(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = POINT{dc->origin.x + dc->screenOffset.x, dc->origin.y + dc->screenOffset.y};
    return TRUE;
}

// Defines a setter and getter for one field of the state. The valid argument is an expression that
// is pasted into the setter and may use its parameter, value. The setter returns the previous
// value; invalid is the answer for a bad handle in both, and for a refused value in the setter. As
// the fields are in DcState, SaveDC and RestoreDC cover them.
#define WINPLAT_ATTRIBUTE(Set, Get, Type, field, invalid, valid)                                             \
    Type WINAPI Set(HDC hdc, Type value) {                                                                   \
        auto dc = DcOf(hdc);                                                                                 \
        if (!dc || !(valid)) {                                                                               \
            if (dc)                                                                                          \
                SetLastError(ERROR_INVALID_PARAMETER);                                                       \
            return invalid;                                                                                  \
        }                                                                                                    \
        Type old = dc->s.field;                                                                              \
        dc->s.field = value;                                                                                 \
        return old;                                                                                          \
    }                                                                                                        \
    Type WINAPI Get(HDC hdc) {                                                                               \
        auto dc = DcOf(hdc);                                                                                 \
        return dc ? dc->s.field : invalid;                                                                   \
    }

// Where zero stands for failure it lies outside the accepted values, except for the colours,
// alignment and spacing, which have their own failure codes because zero is a legal setting there.
WINPLAT_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID, true)
WINPLAT_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID, true)
WINPLAT_ATTRIBUTE(SetDCBrushColor, GetDCBrushColor, COLORREF, dcBrushColor, CLR_INVALID, true)
WINPLAT_ATTRIBUTE(SetDCPenColor, GetDCPenColor, COLORREF, dcPenColor, CLR_INVALID, true)
WINPLAT_ATTRIBUTE(SetBkMode, GetBkMode, int, bkMode, 0, value == TRANSPARENT || value == OPAQUE)
WINPLAT_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, textAlign, GDI_ERROR, true)
WINPLAT_ATTRIBUTE(SetROP2, GetROP2, int, rop2, 0, value >= R2_BLACK && value <= R2_WHITE)
WINPLAT_ATTRIBUTE(SetStretchBltMode, GetStretchBltMode, int, stretchMode, 0,
                  value >= BLACKONWHITE && value <= HALFTONE)
WINPLAT_ATTRIBUTE(SetPolyFillMode, GetPolyFillMode, int, fillMode, 0, value == ALTERNATE || value == WINDING)
WINPLAT_ATTRIBUTE(SetTextCharacterExtra, GetTextCharacterExtra, int, charExtra, static_cast<int>(0x80000000),
                  true)
#undef WINPLAT_ATTRIBUTE

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->s.brushOrg;
    // The old origin has been handed out by now; writing first would return the new one.
    dc->s.brushOrg = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    auto dc = DcOf(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->s.brushOrg;
    return TRUE;
}

// ---- Coordinates ----------------------------------------------------------------------------------------
int WINAPI SetMapMode(HDC hdc, int iMode) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    if (iMode < MM_MIN || iMode > MM_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DcState& s = dc->s;
    int old = s.mapMode;
    // Metric and English modes: so many units per inch against the DC's pixels per inch, y upwards.
    auto metric = [&](LONG perInch) {
        s.windowExt = SIZE{perInch, perInch};
        s.viewportExt = SIZE{dc->dpiX, -dc->dpiY};
    };
    switch (iMode) {
    case MM_TEXT:
        s.windowExt = SIZE{1, 1};
        s.viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC:
        metric(254);
        break;
    case MM_HIMETRIC:
        metric(2540);
        break;
    case MM_LOENGLISH:
        metric(100);
        break;
    case MM_HIENGLISH:
        metric(1000);
        break;
    case MM_TWIPS:
        metric(1440);
        break;
    case MM_ISOTROPIC:
        // Coming from a fixed mode, the isotropic mode starts with 254 units per inch; between the
        // two free modes the extents in use are kept. The anisotropic mode below keeps whatever
        // the previous mode left.
        if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC)
            metric(254);
        break;
    case MM_ANISOTROPIC:
        break;
    }
    // The mode must be stored first, because FixIsotropic looks at it and does nothing outside
    // MM_ISOTROPIC.
    s.mapMode = iMode;
    FixIsotropic(s);
    return old;
}

int WINAPI GetMapMode(HDC hdc) {
    auto dc = DcOf(hdc);
    return dc ? dc->s.mapMode : 0;
}

static BOOL SetExtent(HDC hdc, int x, int y, LPSIZE lpsz, bool window) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    SIZE& ext = window ? dc->s.windowExt : dc->s.viewportExt;
    // Handed out before anything is checked or changed, so the caller gets the old extent even
    // when the call then fails or has no effect.
    if (lpsz)
        *lpsz = ext;
    // In the fixed modes the mode itself dictates the extents, so the request is ignored and still
    // counts as success.
    if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC)
        return TRUE;
    // Both extents serve as divisors, the window's in ToDeviceExact and the viewport's in
    // ToLogical, so zero cannot be let in.
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ext = SIZE{x, y};
    // In the isotropic mode this may trim the viewport, so the window extent should be set first.
    // Window 1000 by 500 followed by viewport 300 by 300 has scales 0.3 and 0.6, and the viewport
    // ends as 300 by 150.
    FixIsotropic(dc->s);
    return TRUE;
}

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, x, y, lpsz, true);
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, x, y, lpsz, false);
}

// Common part of the four origin calls: window picks which origin, offset adds to it instead of
// replacing it. The window origin is in logical units and the viewport origin in device units;
// mapping modes don't alter either.
static BOOL SetOrigin(HDC hdc, int x, int y, LPPOINT lppt, bool window, bool offset) {
    auto dc = DcOf(hdc);
    if (!dc)
        return FALSE;
    POINT& org = window ? dc->s.windowOrg : dc->s.viewportOrg;
    if (lppt)
        *lppt = org;
    org = offset ? POINT{org.x + x, org.y + y} : POINT{x, y};
    return TRUE;
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, x, y, lppt, true, false);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, x, y, lppt, false, false);
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, x, y, lppt, true, true);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, x, y, lppt, false, true);
}

BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
    return ReadDcState(hdc, lpsize, &DcState::windowExt);
}
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
    return ReadDcState(hdc, lpsize, &DcState::viewportExt);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
    return ReadDcState(hdc, lppoint, &DcState::windowOrg);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    return ReadDcState(hdc, lppoint, &DcState::viewportOrg);
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    auto dc = DcOf(hdc);
    if (!dc || (c > 0 && !lppt))
        return FALSE;
    // Callers count device points from the DC's own corner, while ToLogical expects surface
    // positions, so the origin is added first. The points are converted in place.
    for (int i = 0; i < c; ++i)
        lppt[i] = ToLogical(*dc, lppt[i].x + dc->origin.x, lppt[i].y + dc->origin.y);
    return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    auto dc = DcOf(hdc);
    if (!dc || (c > 0 && !lppt))
        return FALSE;
    for (int i = 0; i < c; ++i) {
        POINT p = ToDevice(*dc, lppt[i].x, lppt[i].y);
        // Takes the origin off again, the counterpart of adding it in DPtoLP.
        lppt[i] = POINT{p.x - dc->origin.x, p.y - dc->origin.y};
    }
    return TRUE;
}

int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    auto dc = DcOf(hdc);
    if (!dc)
        return 0;
    if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Back to the compatible mode only with the identity transform, as in Windows.
    const XFORM& w = dc->s.world;
    // The compatible mode doesn't apply the matrix, so a transform still set would silently stop
    // working. The comparison is exact: a matrix multiplied back to nearly the identity is
    // refused, and MWT_IDENTITY is the sure way to reset it.
    if (iMode == GM_COMPATIBLE &&
        !(w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0))
        return 0;
    int old = dc->s.graphicsMode;
    dc->s.graphicsMode = iMode;
    return old;
}

int WINAPI GetGraphicsMode(HDC hdc) {
    auto dc = DcOf(hdc);
    return dc ? dc->s.graphicsMode : 0;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    auto dc = DcOf(hdc);
    if (!dc || !lpxf)
        return FALSE;
    // A matrix with determinant 0 flattens the plane to a line or point and could not be undone in
    // ToLogical. Outside the advanced mode the transform would have no effect, so it is refused
    // there.
    if (dc->s.graphicsMode != GM_ADVANCED ||
        double(lpxf->eM11) * lpxf->eM22 - double(lpxf->eM12) * lpxf->eM21 == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->s.world = *lpxf;
    return TRUE;
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
    auto dc = DcOf(hdc);
    if (!dc || !lpxf)
        return FALSE;
    *lpxf = dc->s.world;
    return TRUE;
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    auto dc = DcOf(hdc);
    if (!dc || dc->s.graphicsMode != GM_ADVANCED)
        return FALSE;
    XFORM& w = dc->s.world;
    // The product applies a first and then b, as points are row vectors. The result is built in r,
    // so w can be both an operand and the target.
    auto mul = [](const XFORM& a, const XFORM& b) {
        XFORM r;
        r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
        r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
        r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
        r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
        r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
        r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
        return r;
    };
    switch (mode) {
    case MWT_IDENTITY:
        w = XFORM{1, 0, 0, 1, 0, 0};
        return TRUE;
    // Left puts the new transform before the current one, right puts it after. With a current
    // scale of 2 and a new shift of 10, left gives a shift of 20, since the scale acts on it, and
    // right gives 10.
    case MWT_LEFTMULTIPLY:
        if (!lpxf)
            return FALSE;
        w = mul(*lpxf, w);
        return TRUE;
    case MWT_RIGHTMULTIPLY:
        if (!lpxf)
            return FALSE;
        w = mul(w, *lpxf);
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// ---- Clipping ---------------------------------------------------------------------------------------------
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    auto dc = DcOf(hdc);
    if (!dc)
        return ERROR;
    // No region with RGN_COPY removes the clip, which is different from setting an empty one. The
    // other modes need a region to combine with.
    if (!hrgn) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        dc->s.clip.reset();
        return SIMPLEREGION;
    }
    auto rgn = LookupAs<Region>(hrgn);
    if (!rgn || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // With no clip set, combining starts from the whole device area, so RGN_DIFF cuts a hole in
    // it.
    std::vector<RECT> current = dc->s.clip ? *dc->s.clip : DeviceBounds(*dc);
    // A region is in device units counted from the DC's corner. It is shifted to surface positions
    // but not put through the mapping mode, and it is copied, so changing or deleting the region
    // later leaves the clip as it is.
    std::vector<RECT> rects = ShiftedRects(rgn->rects, dc->origin.x, dc->origin.y);
    dc->s.clip = mode == RGN_COPY ? rects : CombineRects(current, rects, mode);
    // A temporary region, used just to classify the result.
    Region r;
    r.rects = *dc->s.clip;
    return r.Complexity();
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = DcOf(hdc);
    auto rgn = LookupAs<Region>(hrgn);
    if (!dc || !rgn)
        return -1;
    // Returns 0 with the caller's region untouched when there is no clip, 1 when it was filled in,
    // and -1 for a bad handle.
    if (!dc->s.clip)
        return 0;
    // The opposite shift to the one in ExtSelectClipRgn, so a clip that is read and selected again
    // ends up in the same place.
    rgn->rects = ShiftedRects(*dc->s.clip, -dc->origin.x, -dc->origin.y);
    return 1;
}

// Unlike a region, the rectangle is in logical units and goes through the full mapping.
static int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
    auto dc = DcOf(hdc);
    if (!dc)
        return ERROR;
    RECT r = DeviceBox(*dc, left, top, right, bottom);
    std::vector<RECT> rect;
    // An empty rectangle is passed on as an empty list: intersecting with it leaves nothing
    // visible, and excluding it changes nothing.
    if (r.left < r.right && r.top < r.bottom)
        rect.push_back(r);
    std::vector<RECT> current = dc->s.clip ? *dc->s.clip : DeviceBounds(*dc);
    dc->s.clip = CombineRects(current, rect, mode);
    Region reg;
    reg.rects = *dc->s.clip;
    return reg.Complexity();
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWithRect(hdc, left, top, right, bottom, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
    auto dc = DcOf(hdc);
    if (!dc)
        return ERROR;
    // Without a clip there is nothing to move, and the DC stays unlimited.
    if (!dc->s.clip)
        return SIMPLEREGION;
    int dx = ToDeviceDx(*dc, x) * (x < 0 ? -1 : 1), dy = ToDeviceDy(*dc, y) * (y < 0 ? -1 : 1);
    for (RECT& r : *dc->s.clip) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    Region reg;
    reg.rects = *dc->s.clip;
    return reg.Complexity();
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    auto dc = DcOf(hdc);
    if (!dc || !lprect)
        return ERROR;
    Region reg;
    // Uses everything that limits drawing, not just the clip the application set, so a DC without
    // a clip reports its device area.
    reg.rects = EffectiveClip(*dc);
    RECT box = reg.Box();
    // The box is already in surface positions, as ToLogical expects, so no origin is added. The
    // corners are sorted afterwards, because y may run upwards in logical units.
    POINT a = ToLogical(*dc, box.left, box.top), b = ToLogical(*dc, box.right, box.bottom);
    *lprect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return reg.Complexity();
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    auto dc = DcOf(hdc);
    // A bad handle gives -1, which is also nonzero, so a caller has to compare with TRUE to tell
    // it from a visible point.
    if (!dc)
        return -1;
    POINT p = ToDevice(*dc, x, y);
    return RectsContain(EffectiveClip(*dc), p.x, p.y) ? TRUE : FALSE;
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
    auto dc = DcOf(hdc);
    if (!dc || !lprect)
        return FALSE;
    RECT r = DeviceBox(*dc, *lprect);
    // Any overlap is enough; the rectangle need not be wholly inside the clip.
    return CombineRects(EffectiveClip(*dc), {r}, RGN_AND).empty() ? FALSE : TRUE;
}

} // extern "C"
