// Drawing on a printer DC: paths (lines, shapes, polygons, Béziers), bit-block transfers, gradients and
// text become the driver's hooks with engine objects made for the call, or the engine's own routine
// where the driver did not hook the call.
#include "device.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <optional>

namespace winplat::printdc {
namespace {

using gdi::Dc;

// ---- Engine objects of one call, freed when it returns --------------------------------------------------
struct CallObjects {
    std::vector<CLIPOBJ*> clips;
    std::vector<BRUSHOBJ*> brushes;
    std::vector<PATHOBJ*> paths;
    std::vector<XLATEOBJ*> xlates;
    std::vector<XFORMOBJ*> xforms;
    std::vector<HSURF> surfaces;
    std::list<std::vector<FLOAT_LONG>> styles; // the LINEATTRS style arrays of the call (stay in place)
    ~CallObjects() {
        for (auto* c : clips)
            engine::DeleteClip(c);
        for (auto* b : brushes)
            engine::DeleteBrush(b);
        for (auto* p : paths)
            engine::DeletePath(p);
        for (auto* x : xlates)
            engine::DeleteXlate(x);
        for (auto* x : xforms)
            engine::DeleteXform(x);
        for (HSURF s : surfaces)
            EngDeleteSurface(s);
    }
};

Device* DrawingDevice(Dc& dc) {
    Device* d = dc.printer.get();
    if (!d || !d->pso) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return d;
}

// On a banding surface a drawing call is kept with the DC's state for the bands of the page (true); it
// runs at once otherwise (false).
bool Journaled(Dc& dc, std::function<BOOL(Dc&)> work) {
    Device& d = *dc.printer;
    if (!d.banding || !d.inPage || d.replaying)
        return false;
    gdi::DcState state = dc.s;
    d.journal.push_back([state, work](Dc& again) {
        gdi::DcState saved = again.s;
        again.s = state;
        BOOL ok = work(again);
        again.s = saved;
        return ok;
    });
    return true;
}

RECTL ToRectl(const RECT& r) {
    return RECTL{r.left, r.top, r.right, r.bottom};
}

// Device coordinates of the page to those of the band being drawn (the same without banding).
POINT Shift(const Device& d, POINT p) {
    return POINT{p.x - d.bandOrigin.x, p.y - d.bandOrigin.y};
}
RECT Shift(const Device& d, const RECT& r) {
    return RECT{r.left - d.bandOrigin.x, r.top - d.bandOrigin.y, r.right - d.bandOrigin.x,
                r.bottom - d.bandOrigin.y};
}

// The clip of a call: the DC's clip region on the page, or a trivial clip when the DC has none.
CLIPOBJ* MakeClip(Dc& dc, CallObjects& objects, const RECT* limit = nullptr) {
    CLIPOBJ* clip;
    const Device& d = *dc.printer;
    if (!dc.s.clip && !limit && !d.replaying) {
        clip = engine::CreateTrivialClip(RECTL{0, 0, dc.pageSize.cx, dc.pageSize.cy});
    } else {
        std::vector<RECT> area = gdi::EffectiveClip(dc);
        if (d.replaying) {
            // A band: its part of the page, in the band's coordinates.
            for (RECT& r : area)
                r = Shift(d, r);
            RECT band{0, 0, d.pso->sizlBitmap.cx, d.pso->sizlBitmap.cy};
            area = gdi::CombineRects(area, {band}, RGN_AND);
        }
        if (limit) // in the coordinates of the surface drawn on
            area = gdi::CombineRects(area, {*limit}, RGN_AND);
        std::vector<RECTL> rects;
        for (const RECT& r : area)
            rects.push_back(ToRectl(r));
        clip = engine::CreateRectClip(rects);
    }
    objects.clips.push_back(clip);
    return clip;
}

MIX MixOf(const Dc& dc) {
    MIX rop2 = static_cast<MIX>(dc.s.rop2);
    return rop2 | (rop2 << 8);
}

engine::PaletteInfo PaletteOfBitmap(const gdi::Bitmap& b, const std::vector<COLORREF>* mono = nullptr) {
    engine::PaletteInfo p;
    if (b.bpp <= 8) {
        p.mode = PAL_INDEXED;
        if (mono && b.bpp == 1) {
            p.entries = {(*mono)[0] & 0xFFFFFF, (*mono)[1] & 0xFFFFFF};
        } else {
            for (const RGBQUAD& q : b.colors)
                p.entries.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
        if (p.entries.empty())
            p.entries = {0, 0xFFFFFF};
    } else if (b.bpp == 16 || (b.bpp == 32 && (b.masks[0] | b.masks[1] | b.masks[2]))) {
        p.mode = PAL_BITFIELDS;
        if (b.masks[0] | b.masks[1] | b.masks[2]) {
            p.masks[0] = b.masks[0];
            p.masks[1] = b.masks[1];
            p.masks[2] = b.masks[2];
        } else {
            p.masks[0] = 0x7C00;
            p.masks[1] = 0x03E0;
            p.masks[2] = 0x001F;
        }
    } else {
        p.mode = PAL_BGR; // 24 and 32 bits: blue in the low byte
    }
    return p;
}

// The device palette as a description (the translation target of source bitmaps and patterns).
engine::PaletteInfo DevicePalette(const Device& d) {
    if (auto p = d.devInfo.hpalDefault ? engine::LookupPalette(d.devInfo.hpalDefault) : nullptr)
        return *p;
    engine::PaletteInfo rgb;
    rgb.mode = PAL_RGB;
    return rgb;
}

XLATEOBJ* MakeXlate(const Device& d, const engine::PaletteInfo& source, CallObjects& objects) {
    XLATEOBJ* x = engine::CreateXlate(source, DevicePalette(d));
    if (x)
        objects.xlates.push_back(x);
    return x;
}

// A surface over a bitmap of the layer for the duration of a call (the bitmap is not copied).
SURFOBJ* WrapForCall(const gdi::Bitmap* bitmap, CallObjects& objects) {
    // The engine shares the bitmap only while the surface lives, which ends with the call.
    std::shared_ptr<gdi::Bitmap> shared(const_cast<gdi::Bitmap*>(bitmap), [](gdi::Bitmap*) {});
    SURFOBJ* so = engine::WrapBitmap(shared);
    if (so)
        objects.surfaces.push_back(so->hsurf);
    return so;
}

// The brush object of a GDI brush (null for a hollow brush). Patterns and hatches are realised by the
// driver when it asks (DrvRealizeBrush), and carry what the engine's own routines draw with.
BRUSHOBJ* MakeBrush(Device& d, Dc& dc, const gdi::Brush* brush, CallObjects& objects) {
    if (!brush || brush->style == BS_NULL)
        return nullptr;
    engine::BrushDesc desc;
    if (brush->style == BS_SOLID) {
        COLORREF c = brush->color;
        if (dc.s.brush == gdi::StockObject(DC_BRUSH))
            c = dc.s.dcBrushColor;
        if (brush->sysColor >= 0)
            c = GetSysColor(brush->sysColor);
        desc.rgb = c & 0xFFFFFF;
        desc.iSolidColor = DeviceColor(d, desc.rgb);
        BRUSHOBJ* b = engine::CreateBrush(desc);
        objects.brushes.push_back(b);
        return b;
    }
    auto pattern = std::make_shared<engine::BrushPattern>();
    std::shared_ptr<gdi::Bitmap> bits;
    std::vector<COLORREF> mono;
    ULONG iHatch = 0;
    if (brush->style == BS_HATCHED) {
        iHatch = static_cast<ULONG>(brush->hatch);
        bits = gdi::MakeBitmap(8, 8, 1, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
        pattern->width = pattern->height = 8;
        bool transparent = dc.s.bkMode == TRANSPARENT;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = gdi::HatchBit(brush->hatch, x, y);
                if (bits)
                    bits->Set(x, y, on ? 0 : 1);
                pattern->rgb.push_back(on ? brush->color & 0xFFFFFF : dc.s.bkColor & 0xFFFFFF);
                if (transparent)
                    pattern->transparent.push_back(on ? 0 : 1);
            }
        mono = {brush->color, dc.s.bkColor};
    } else if (brush->pattern) {
        bits = brush->pattern;
        iHatch = HS_DDI_MAX;
        pattern->width = bits->width;
        pattern->height = bits->height;
        if (bits->bpp == 1 && !brush->patternIsDib)
            mono = {dc.s.textColor, dc.s.bkColor};
        for (int y = 0; y < bits->height; ++y)
            for (int x = 0; x < bits->width; ++x) {
                DWORD v = bits->Get(x, y);
                pattern->rgb.push_back(mono.empty() ? bits->ToRgb(v) & 0xFFFFFF : mono[v ? 1 : 0] & 0xFFFFFF);
            }
    }
    desc.pattern = pattern;
    std::weak_ptr<Device> weak = dc.printer;
    desc.realize = [weak, bits, mono, iHatch](BRUSHOBJ* pbo) -> BOOL {
        auto dev = weak.lock();
        auto realize = dev ? dev->Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush) : nullptr;
        if (!realize || !bits)
            return FALSE;
        CallObjects local;
        SURFOBJ* pat = WrapForCall(bits.get(), local);
        XLATEOBJ* x = MakeXlate(*dev, PaletteOfBitmap(*bits, mono.empty() ? nullptr : &mono), local);
        return realize(pbo, dev->pso, pat, nullptr, x, iHatch);
    };
    BRUSHOBJ* b = engine::CreateBrush(std::move(desc));
    objects.brushes.push_back(b);
    return b;
}

// The linear part of the DC's world-to-device mapping: what geometric widths and styles are scaled by.
XFORM WorldToDevice(const Dc& dc) {
    const gdi::DcState& s = dc.s;
    double sx = double(s.viewportExt.cx) / s.windowExt.cx, sy = double(s.viewportExt.cy) / s.windowExt.cy;
    XFORM w = s.graphicsMode == GM_ADVANCED ? s.world : XFORM{1, 0, 0, 1, 0, 0};
    return XFORM{static_cast<FLOAT>(w.eM11 * sx),
                 static_cast<FLOAT>(w.eM12 * sy),
                 static_cast<FLOAT>(w.eM21 * sx),
                 static_cast<FLOAT>(w.eM22 * sy),
                 0,
                 0};
}

// The dash patterns of the stock styles: for cosmetic pens in style units, for geometric pens in
// multiples of the pen's width. Empty for the solid styles.
std::vector<LONG> StockStyle(DWORD style, bool geometric) {
    switch (style) {
    case PS_DASH:
        return geometric ? std::vector<LONG>{3, 1} : std::vector<LONG>{6, 2};
    case PS_DOT:
        return {1, 1};
    case PS_DASHDOT:
        return geometric ? std::vector<LONG>{3, 1, 1, 1} : std::vector<LONG>{3, 2, 1, 2};
    case PS_DASHDOTDOT:
        return {3, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

// The pen as the stroke's brush and line attributes: cosmetic pens one pixel wide with their style in
// the device's style units; geometric pens (ExtCreatePen, or CreatePen wider than one pixel) with
// width, joins, caps and style in world units, which `xform` takes to the device. False for a null pen.
bool MakePen(Device& d, Dc& dc, CallObjects& objects, BRUSHOBJ*& brush, LINEATTRS& la, XFORMOBJ*& xform) {
    const gdi::Pen* pen = dc.s.penObj.get();
    if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL)
        return false;
    COLORREF c = pen->extended ? pen->brush.lbColor : pen->color;
    if (dc.s.pen == gdi::StockObject(DC_PEN))
        c = dc.s.dcPenColor;
    engine::BrushDesc desc;
    desc.rgb = c & 0xFFFFFF;
    desc.iSolidColor = DeviceColor(d, desc.rgb);
    brush = engine::CreateBrush(desc);
    objects.brushes.push_back(brush);

    la = LINEATTRS{};
    const DWORD style = pen->style & PS_STYLE_MASK;
    const bool geometric = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC || (!pen->extended && pen->width > 1);
    std::vector<FLOAT_LONG> runs;
    if (geometric) {
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = static_cast<FLOATL>(pen->width);
        DWORD join = pen->extended ? (pen->style & PS_JOIN_MASK) : PS_JOIN_ROUND;
        DWORD cap = pen->extended ? (pen->style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
        la.iJoin = join == PS_JOIN_MITER ? JOIN_MITER : join == PS_JOIN_BEVEL ? JOIN_BEVEL : JOIN_ROUND;
        la.iEndCap = cap == PS_ENDCAP_FLAT     ? ENDCAP_BUTT
                     : cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                                               : ENDCAP_ROUND;
        la.eMiterLimit = 10.0f;
        // CreatePen's styles are for pens of one pixel: a wider one draws solid lines.
        if (pen->extended && style == PS_USERSTYLE) {
            for (DWORD v : pen->userStyle) {
                FLOAT_LONG r{};
                r.e = static_cast<FLOATL>(v);
                runs.push_back(r);
            }
        } else if (pen->extended) {
            const FLOATL unit = static_cast<FLOATL>(std::max(1, pen->width));
            for (LONG v : StockStyle(style, true)) {
                FLOAT_LONG r{};
                r.e = static_cast<FLOATL>(v) * unit;
                runs.push_back(r);
            }
        }
        la.elStyleState.e = 0.0f;
    } else {
        la.elWidth.l = 1;
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
        if (style == PS_ALTERNATE) {
            la.fl |= LA_ALTERNATE;
        } else if (style == PS_USERSTYLE) {
            for (DWORD v : pen->userStyle) {
                FLOAT_LONG r{};
                r.l = static_cast<LONG>(v);
                runs.push_back(r);
            }
        } else {
            for (LONG v : StockStyle(style, false)) {
                FLOAT_LONG r{};
                r.l = v;
                runs.push_back(r);
            }
        }
        la.elStyleState.l = 0;
    }
    if (!runs.empty()) {
        la.fl |= LA_STYLED;
        objects.styles.push_back(std::move(runs));
        la.cstyle = static_cast<ULONG>(objects.styles.back().size());
        la.pstyle = objects.styles.back().data();
    }
    xform = engine::CreateXform(WorldToDevice(dc));
    objects.xforms.push_back(xform);
    return true;
}

// The line attributes for the engine's own stroking, which counts cosmetic styles one pixel per unit:
// the style scaled by the device's style step (denStyleStep / xStyleStep pixels per unit), and the gaps
// of an alternate line as a style of single pixels.
LINEATTRS EngineLineAttrs(const Device& d, const LINEATTRS& la, CallObjects& objects) {
    LINEATTRS out = la;
    if ((la.fl & (LA_GEOMETRIC | LA_ALTERNATE | LA_STARTGAP)) == (LA_ALTERNATE | LA_STARTGAP)) {
        FLONG keep = la.fl & ~(LA_ALTERNATE | LA_STYLED);
        objects.styles.push_back({FLOAT_LONG{}, FLOAT_LONG{}});
        objects.styles.back()[0].l = objects.styles.back()[1].l = 1;
        out.fl = keep | LA_STYLED;
        out.cstyle = 2;
        out.pstyle = objects.styles.back().data();
        return out;
    }
    const GDIINFO& g = d.gdiInfo;
    if ((la.fl & LA_GEOMETRIC) || !la.pstyle || la.cstyle == 0 || g.denStyleStep <= 0 || g.xStyleStep <= 0)
        return out;
    std::vector<FLOAT_LONG> pixels(la.pstyle, la.pstyle + la.cstyle);
    for (FLOAT_LONG& r : pixels)
        r.l = static_cast<LONG>(std::lround(double(r.l) * g.denStyleStep / g.xStyleStep));
    objects.styles.push_back(std::move(pixels));
    out.pstyle = objects.styles.back().data();
    return out;
}

// A device-managed surface whose driver refuses a path (FALSE from DrvFillPath, for example for a segment
// its protocol cannot hold) gets the path again as the engine offers it: its area as a clip region, painted
// through DrvPaint with the same brush and mix. Without DrvPaint the refusal stands.
BOOL PaintPathArea(Device& d, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix,
                   FLONG mode) {
    auto paint = d.Hooked<PFN_DrvPaint>(INDEX_DrvPaint, HOOK_PAINT);
    if (!paint)
        return FALSE;
    RECTL limit{0, 0, d.pso->sizlBitmap.cx, d.pso->sizlBitmap.cy};
    std::vector<RECTL> area = engine::PathFillRects(path, mode == FP_WINDINGMODE, limit);
    if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL) {
        std::vector<RECTL> cut;
        for (const RECTL& a : area)
            for (const RECTL& c : engine::ClipRects(clip)) {
                RECTL r{std::max(a.left, c.left), std::max(a.top, c.top), std::min(a.right, c.right),
                        std::min(a.bottom, c.bottom)};
                if (r.left < r.right && r.top < r.bottom)
                    cut.push_back(r);
            }
        area = std::move(cut);
    }
    if (area.empty())
        return TRUE;
    CLIPOBJ* region = engine::CreateRectClip(area);
    BOOL ok = paint(d.pso, region, brush, org, mix);
    engine::DeleteClip(region);
    return ok;
}

BOOL CallFill(Device& d, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix, FLONG mode) {
    if (auto fill = d.Hooked<PFN_DrvFillPath>(INDEX_DrvFillPath, HOOK_FILLPATH)) {
        if (fill(d.pso, path, clip, brush, org, mix, mode))
            return TRUE;
        return PaintPathArea(d, path, clip, brush, org, mix, mode);
    }
    return EngFillPath(d.pso, path, clip, brush, org, mix, mode);
}

// A device-managed surface whose driver refuses a stroke (FALSE from DrvStrokePath) gets it again widened
// by the engine: the pixels the engine's own stroke covers (width, style, caps and joins of the pen, within
// the clip), as a clip region painted through DrvPaint with the pen's brush and mix. Without DrvPaint the
// refusal stands.
BOOL PaintStrokeArea(Device& d, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* org,
                     LINEATTRS* la, MIX mix) {
    auto paint = d.Hooked<PFN_DrvPaint>(INDEX_DrvPaint, HOOK_PAINT);
    if (!paint || la == nullptr)
        return FALSE;
    const int w = d.pso->sizlBitmap.cx, h = d.pso->sizlBitmap.cy;
    if (w <= 0 || h <= 0)
        return FALSE;
    // The engine strokes into a one-bit mask of the surface's size.
    CallObjects local;
    std::shared_ptr<gdi::Bitmap> mask = gdi::MakeBitmap(w, h, 1, true);
    if (!mask)
        return FALSE;
    SURFOBJ* so = engine::WrapBitmap(mask);
    if (!so)
        return FALSE;
    local.surfaces.push_back(so->hsurf);
    engine::BrushDesc one;
    one.iSolidColor = 1;
    one.rgb = RGB(255, 255, 255);
    BRUSHOBJ* ink = engine::CreateBrush(one);
    local.brushes.push_back(ink);
    LINEATTRS pixels = EngineLineAttrs(d, *la, local);
    if (!EngStrokePath(so, path, clip, xform, ink, org, &pixels, R2_COPYPEN | (R2_COPYPEN << 8)))
        return FALSE;
    std::vector<std::array<int, 3>> spans;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = mask->Row(y);
        int x = 0;
        while (x < w) {
            while (x < w && ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0)
                ++x;
            int x0 = x;
            while (x < w && ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0)
                ++x;
            if (x > x0)
                spans.push_back({y, x0, x});
        }
    }
    if (spans.empty())
        return TRUE;
    std::vector<RECTL> area;
    for (const RECT& r : gdi::RectsFromSpans(spans))
        area.push_back(RECTL{r.left, r.top, r.right, r.bottom});
    CLIPOBJ* region = engine::CreateRectClip(area);
    BOOL ok = paint(d.pso, region, brush, org, mix);
    engine::DeleteClip(region);
    return ok;
}

BOOL CallStroke(Device& d, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* org,
                LINEATTRS* la, MIX mix) {
    if (auto stroke = d.Hooked<PFN_DrvStrokePath>(INDEX_DrvStrokePath, HOOK_STROKEPATH)) {
        if (stroke(d.pso, path, clip, xform, brush, org, la, mix))
            return TRUE;
        return PaintStrokeArea(d, path, clip, xform, brush, org, la, mix);
    }
    CallObjects local;
    LINEATTRS pixels = EngineLineAttrs(d, *la, local);
    return EngStrokePath(d.pso, path, clip, xform, brush, org, &pixels, mix);
}

// Strokes and/or fills a finished path with the DC's pen, brush and fill mode.
BOOL DrawPath(Dc& dc, Device& d, PATHOBJ* path, bool stroke, bool fill, CallObjects& objects) {
    CLIPOBJ* clip = MakeClip(dc, objects);
    BRUSHOBJ* penBrush = nullptr;
    LINEATTRS la{};
    XFORMOBJ* xform = nullptr;
    bool hasPen = stroke && MakePen(d, dc, objects, penBrush, la, xform);
    BRUSHOBJ* fillBrush = fill ? MakeBrush(d, dc, dc.s.brushObj.get(), objects) : nullptr;
    POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
    MIX mix = MixOf(dc);
    FLONG mode = dc.s.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    if (!hasPen && !fillBrush)
        return TRUE;
    // The gaps of a styled cosmetic line take the background colour in OPAQUE mode: a stroke of the same
    // style that starts with a gap, drawn before the dashes.
    const bool gaps =
        hasPen && !(la.fl & LA_GEOMETRIC) && (la.fl & (LA_STYLED | LA_ALTERNATE)) && dc.s.bkMode == OPAQUE;
    LINEATTRS gapLine = la;
    gapLine.fl |= LA_STARTGAP;
    BRUSHOBJ* gapBrush = nullptr;
    if (gaps) {
        engine::BrushDesc back;
        back.rgb = dc.s.bkColor & 0xFFFFFF;
        back.iSolidColor = DeviceColor(d, back.rgb);
        gapBrush = engine::CreateBrush(back);
        objects.brushes.push_back(gapBrush);
    }
    if (hasPen && fillBrush && !gaps) {
        if (auto both =
                d.Hooked<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH))
            if (both(d.pso, path, clip, xform, penBrush, &la, fillBrush, &org, mix, mode))
                return TRUE;
        // A refused stroke-and-fill is drawn as a fill, then a stroke, each with its own retry.
    }
    BOOL ok = TRUE;
    if (fillBrush)
        ok = CallFill(d, path, clip, fillBrush, &org, mix, mode);
    if (ok && hasPen && gaps)
        ok = CallStroke(d, path, clip, xform, gapBrush, &org, &gapLine, mix);
    if (ok && hasPen)
        ok = CallStroke(d, path, clip, xform, penBrush, &org, &la, mix);
    return ok;
}

PATHOBJ* NewPath(CallObjects& objects) {
    PATHOBJ* path = engine::CreatePath();
    objects.paths.push_back(path);
    return path;
}

// A figure in 28.4 as path records: a move, then a record per run of lines or Béziers.
void AddFigure(PATHOBJ* path, const Figure& f) {
    PATHOBJ_bMoveTo(path, POINTFIX{f.start.x, f.start.y});
    for (const Segment& s : f.segments) {
        std::vector<POINTFIX> pts;
        for (POINT p : s.points)
            pts.push_back(POINTFIX{p.x, p.y});
        if (pts.empty())
            continue;
        if (s.bezier)
            PATHOBJ_bPolyBezierTo(path, pts.data(), static_cast<ULONG>(pts.size()));
        else
            PATHOBJ_bPolyLineTo(path, pts.data(), static_cast<ULONG>(pts.size()));
    }
    if (f.closed)
        PATHOBJ_bCloseFigure(path);
}

POINT Fx(double x, double y) {
    return POINT{static_cast<LONG>(std::lround(x * 16)), static_cast<LONG>(std::lround(y * 16))};
}

// The figure of a shape in a device box (right and bottom excluded, as the shapes of a raster DC), in
// 28.4: a rectangle from its top-left corner; an ellipse as four quarter arcs of Béziers from the point
// at angle 0, counter-clockwise on the page; a rounded rectangle as its four corner arcs and the sides.
// Empty (no start, no segments) for an empty box.
std::optional<Figure> ShapeFigure(Shape shape, const RECT& box, int w, int h) {
    double l = box.left, t = box.top, r = box.right - 1, b = box.bottom - 1;
    if (r < l || b < t)
        return std::nullopt;
    const double k = 0.5522847498307936;
    Figure f;
    f.closed = true;
    if (shape == Shape::Ellipse) {
        double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        f.start = Fx(cx + rx, cy);
        f.segments.push_back(Segment{true,
                                     {Fx(cx + rx, cy - k * ry), Fx(cx + k * rx, cy - ry), Fx(cx, cy - ry),
                                      Fx(cx - k * rx, cy - ry), Fx(cx - rx, cy - k * ry), Fx(cx - rx, cy),
                                      Fx(cx - rx, cy + k * ry), Fx(cx - k * rx, cy + ry), Fx(cx, cy + ry),
                                      Fx(cx + k * rx, cy + ry), Fx(cx + rx, cy + k * ry), Fx(cx + rx, cy)}});
        return f;
    }
    if (shape == Shape::RoundRect && w >= 2 && h >= 2) {
        double rx = std::min(w / 2.0, (r - l) / 2), ry = std::min(h / 2.0, (b - t) / 2);
        f.start = Fx(r, t + ry);
        f.segments = {Segment{true, {Fx(r, t + ry - k * ry), Fx(r - rx + k * rx, t), Fx(r - rx, t)}},
                      Segment{false, {Fx(l + rx, t)}},
                      Segment{true, {Fx(l + rx - k * rx, t), Fx(l, t + ry - k * ry), Fx(l, t + ry)}},
                      Segment{false, {Fx(l, b - ry)}},
                      Segment{true, {Fx(l, b - ry + k * ry), Fx(l + rx - k * rx, b), Fx(l + rx, b)}},
                      Segment{false, {Fx(r - rx, b)}},
                      Segment{true, {Fx(r - rx + k * rx, b), Fx(r, b - ry + k * ry), Fx(r, b - ry)}}};
        return f;
    }
    f.start = Fx(l, t);
    f.segments.push_back(Segment{false, {Fx(r, t), Fx(r, b), Fx(l, b)}});
    return f;
}

// Figures of the page (28.4) in the coordinates of the band being drawn.
std::vector<Figure> ShiftFixed(const Device& d, std::vector<Figure> figures) {
    const LONG dx = LTOFX(d.bandOrigin.x), dy = LTOFX(d.bandOrigin.y);
    for (Figure& f : figures) {
        f.start = POINT{f.start.x - dx, f.start.y - dy};
        for (Segment& seg : f.segments)
            for (POINT& p : seg.points)
                p = POINT{p.x - dx, p.y - dy};
    }
    return figures;
}

std::vector<Figure> ToFixed(std::vector<Figure> figures) {
    for (Figure& f : figures) {
        f.start = POINT{LTOFX(f.start.x), LTOFX(f.start.y)};
        for (Segment& seg : f.segments)
            for (POINT& p : seg.points)
                p = POINT{LTOFX(p.x), LTOFX(p.y)};
    }
    return figures;
}

// Strokes and/or fills figures of the page in 28.4 as one path.
BOOL DrawFixedNow(Dc& dc, Device& d, const std::vector<Figure>& page, bool stroke, bool fill) {
    CallObjects objects;
    PATHOBJ* path = NewPath(objects);
    for (const Figure& f : ShiftFixed(d, page))
        AddFigure(path, f);
    return DrawPath(dc, d, path, stroke, fill, objects);
}

} // namespace

Figure FigureOf(const std::vector<POINT>& points, bool closed) {
    Figure f;
    if (points.empty())
        return f;
    f.start = points.front();
    f.segments.push_back(Segment{false, std::vector<POINT>(points.begin() + 1, points.end())});
    f.closed = closed;
    return f;
}

BOOL DrawFigures(Dc& dc, const std::vector<Figure>& original, bool stroke, bool fill) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (original.empty())
        return TRUE;
    if (Journaled(dc, [=](Dc& again) { return DrawFigures(again, original, stroke, fill); }))
        return TRUE;
    // A single straight line with a solid cosmetic pen is what DrvLineTo draws.
    if (stroke && !fill && original.size() == 1 && !original[0].closed && original[0].segments.size() == 1 &&
        !original[0].segments[0].bezier && original[0].segments[0].points.size() == 1) {
        if (auto line = d->Hooked<PFN_DrvLineTo>(INDEX_DrvLineTo, HOOK_LINETO)) {
            CallObjects objects;
            BRUSHOBJ* brush = nullptr;
            LINEATTRS la{};
            XFORMOBJ* xform = nullptr;
            if (!MakePen(*d, dc, objects, brush, la, xform))
                return TRUE;
            if (!(la.fl & (LA_GEOMETRIC | LA_STYLED | LA_ALTERNATE))) {
                POINT a = Shift(*d, original[0].start), b = Shift(*d, original[0].segments[0].points[0]);
                RECTL bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                             std::max(a.y, b.y) + 1};
                return line(d->pso, MakeClip(dc, objects), brush, a.x, a.y, b.x, b.y, &bounds, MixOf(dc));
            }
        }
    }
    return DrawFixedNow(dc, *d, ToFixed(original), stroke, fill);
}

BOOL DrawFixedFigures(Dc& dc, const std::vector<Figure>& figures, bool stroke, bool fill) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (figures.empty())
        return TRUE;
    if (Journaled(dc, [=](Dc& again) { return DrawFixedFigures(again, figures, stroke, fill); }))
        return TRUE;
    return DrawFixedNow(dc, *d, figures, stroke, fill);
}

BOOL DrawShape(Dc& dc, Shape shape, const RECT& pageBox, int w, int h) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (Journaled(dc, [=](Dc& again) { return DrawShape(again, shape, pageBox, w, h); }))
        return TRUE;
    std::optional<Figure> f = ShapeFigure(shape, pageBox, w, h);
    if (!f)
        return TRUE;
    return DrawFixedNow(dc, *d, {*f}, true, true);
}

void PathAddShape(Dc& dc, Shape shape, const RECT& box, int w, int h) {
    if (std::optional<Figure> f = ShapeFigure(shape, box, w, h))
        dc.fixedPath.push_back(std::move(*f));
}

BOOL Blit(Dc& dc, const RECT& pageDest, const gdi::Bitmap* source, const RECT& srcRect, DWORD rop,
          COLORREF sourceBk, bool useColorTable) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (d->banding && d->inPage && !d->replaying) {
        // The source is kept as it is now: the application may change it before the bands are drawn.
        std::shared_ptr<gdi::Bitmap> copy;
        if (source) {
            copy =
                gdi::MakeBitmap(source->width, source->height, source->bpp, source->topDown, source->colors);
            if (!copy)
                return FALSE;
            std::copy(source->masks, source->masks + 3, copy->masks);
            std::memcpy(copy->bits, source->bits, static_cast<size_t>(source->stride) * source->height);
        }
        Journaled(dc, [=](Dc& again) {
            return Blit(again, pageDest, copy.get(), srcRect, rop, sourceBk, useColorTable);
        });
        return TRUE;
    }
    RECT dest = Shift(*d, pageDest);
    BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    bool usesS = gdi::Rop3UsesSource(rop3);
    bool usesP = gdi::Rop3UsesPattern(rop3);
    ROP4 rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
    if (dest.left == dest.right || dest.top == dest.bottom)
        return TRUE;
    CallObjects objects;
    RECT ordered{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                 std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)};
    CLIPOBJ* clip = MakeClip(dc, objects);
    BRUSHOBJ* brush = usesP ? MakeBrush(*d, dc, dc.s.brushObj.get(), objects) : nullptr;
    if (usesP && !brush)
        return TRUE; // a hollow brush paints nothing
    POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
    RECTL prcl = ToRectl(ordered);
    if (!usesS) {
        if (auto blt = d->Hooked<PFN_DrvBitBlt>(INDEX_DrvBitBlt, HOOK_BITBLT))
            return blt(d->pso, nullptr, nullptr, clip, nullptr, &prcl, nullptr, nullptr, brush, &org, rop4);
        return EngBitBlt(d->pso, nullptr, nullptr, clip, nullptr, &prcl, nullptr, nullptr, brush, &org, rop4);
    }
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SURFOBJ* src = WrapForCall(source, objects);
    if (!src)
        return FALSE;
    std::vector<COLORREF> mono = {dc.s.textColor, sourceBk};
    XLATEOBJ* xlate =
        MakeXlate(*d, PaletteOfBitmap(*source, useColorTable || source->bpp != 1 ? nullptr : &mono), objects);
    bool stretched = dest.right - dest.left != srcRect.right - srcRect.left ||
                     dest.bottom - dest.top != srcRect.bottom - srcRect.top;
    if (!stretched) {
        POINTL from{srcRect.left, srcRect.top};
        if (rop3 == 0xCC) {
            if (auto copy = d->Hooked<PFN_DrvCopyBits>(INDEX_DrvCopyBits, HOOK_COPYBITS))
                return copy(d->pso, src, clip, xlate, &prcl, &from);
        }
        if (auto blt = d->Hooked<PFN_DrvBitBlt>(INDEX_DrvBitBlt, HOOK_BITBLT))
            return blt(d->pso, src, nullptr, clip, xlate, &prcl, &from, nullptr, brush, &org, rop4);
        return EngBitBlt(d->pso, src, nullptr, clip, xlate, &prcl, &from, nullptr, brush, &org, rop4);
    }
    // Stretching keeps the rectangles as given, so that a mirrored copy stays mirrored.
    RECTL rDest = ToRectl(dest), rSrc = ToRectl(srcRect);
    ULONG mode = static_cast<ULONG>(dc.s.stretchMode);
    if (rop3 == 0xCC) {
        if (auto stretch = d->Hooked<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt, HOOK_STRETCHBLT))
            return stretch(d->pso, src, nullptr, clip, xlate, nullptr, &org, &rDest, &rSrc, nullptr, mode);
    }
    if (auto stretchRop = d->Hooked<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP, HOOK_STRETCHBLTROP))
        return stretchRop(d->pso, src, nullptr, clip, xlate, nullptr, &org, &rDest, &rSrc, nullptr, mode,
                          brush, rop4);
    return EngStretchBltROP(d->pso, src, nullptr, clip, xlate, nullptr, &org, &rDest, &rSrc, nullptr, mode,
                            brush, rop4);
}

namespace {

// A copy of a bitmap's pixels and format (null when it cannot be made).
std::shared_ptr<gdi::Bitmap> CopyOf(const gdi::Bitmap& b) {
    auto copy = gdi::MakeBitmap(b.width, b.height, b.bpp, b.topDown, b.colors);
    if (copy) {
        std::copy(b.masks, b.masks + 3, copy->masks);
        std::memcpy(copy->bits, b.bits, static_cast<size_t>(b.stride) * b.height);
    }
    return copy;
}

} // namespace

BOOL MaskBlit(Dc& dc, POINT pageDest, SIZE size, const gdi::Bitmap* source, POINT srcOrg, COLORREF sourceBk,
              const gdi::Bitmap& mask, POINT maskOrg, DWORD rop) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    const BYTE fore = static_cast<BYTE>((rop >> 16) & 0xFF), back = static_cast<BYTE>((rop >> 24) & 0xFF);
    const bool usesS = gdi::Rop3UsesSource(fore) || gdi::Rop3UsesSource(back),
               usesP = gdi::Rop3UsesPattern(fore) || gdi::Rop3UsesPattern(back);
    if (mask.bpp != 1 || (usesS && !source)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (size.cx <= 0 || size.cy <= 0)
        return TRUE;
    if (d->banding && d->inPage && !d->replaying) {
        // Source and mask are kept as they are now, for the bands drawn at the end of the page.
        std::shared_ptr<gdi::Bitmap> src = usesS ? CopyOf(*source) : nullptr, m = CopyOf(mask);
        if ((usesS && !src) || !m)
            return FALSE;
        Journaled(dc, [=](Dc& again) {
            return MaskBlit(again, pageDest, size, src.get(), srcOrg, sourceBk, *m, maskOrg, rop);
        });
        return TRUE;
    }
    // The driver reads the mask for every pixel of the area: a mask that does not cover it is widened with
    // zero bits (the background operation), which is what the missing bits select.
    std::shared_ptr<gdi::Bitmap> widened;
    const gdi::Bitmap* m = &mask;
    if (maskOrg.x < 0 || maskOrg.y < 0 || maskOrg.x + size.cx > mask.width ||
        maskOrg.y + size.cy > mask.height) {
        widened = gdi::MakeBitmap(size.cx, size.cy, 1, true, mask.colors);
        if (!widened)
            return FALSE;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                int mx = maskOrg.x + x, my = maskOrg.y + y;
                if (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height)
                    widened->Set(x, y, mask.Get(mx, my));
            }
        m = widened.get();
        maskOrg = POINT{0, 0};
    }
    POINT dest = Shift(*d, pageDest);
    CallObjects objects;
    CLIPOBJ* clip = MakeClip(dc, objects);
    BRUSHOBJ* brush = usesP ? MakeBrush(*d, dc, dc.s.brushObj.get(), objects) : nullptr;
    if (usesP && !brush)
        return TRUE; // a hollow brush paints nothing
    SURFOBJ* maskSurface = WrapForCall(m, objects);
    SURFOBJ* src = usesS ? WrapForCall(source, objects) : nullptr;
    if (!maskSurface || (usesS && !src))
        return FALSE;
    XLATEOBJ* xlate = nullptr;
    if (usesS) {
        std::vector<COLORREF> mono = {dc.s.textColor, sourceBk};
        xlate = MakeXlate(*d, PaletteOfBitmap(*source, source->bpp != 1 ? nullptr : &mono), objects);
    }
    POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
    RECTL prcl{dest.x, dest.y, dest.x + size.cx, dest.y + size.cy};
    POINTL from{srcOrg.x, srcOrg.y}, maskFrom{maskOrg.x, maskOrg.y};
    ROP4 rop4 = static_cast<ROP4>(fore) | (static_cast<ROP4>(back) << 8);
    if (auto blt = d->Hooked<PFN_DrvBitBlt>(INDEX_DrvBitBlt, HOOK_BITBLT))
        return blt(d->pso, src, maskSurface, clip, xlate, &prcl, usesS ? &from : nullptr, &maskFrom, brush,
                   &org, rop4);
    return EngBitBlt(d->pso, src, maskSurface, clip, xlate, &prcl, usesS ? &from : nullptr, &maskFrom, brush,
                     &org, rop4);
}

BOOL GradientFill(Dc& dc, const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshCount,
                  ULONG mode) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (!vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONG perMesh = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const ULONG* indexes = static_cast<const ULONG*>(mesh);
    for (ULONG i = 0; i < meshCount * perMesh; ++i)
        if (indexes[i] >= count) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    if (count == 0 || meshCount == 0)
        return TRUE;
    std::vector<TRIVERTEX> device(vertices, vertices + count);
    if (d->banding && d->inPage && !d->replaying) {
        std::vector<BYTE> meshes(static_cast<const BYTE*>(mesh),
                                 static_cast<const BYTE*>(mesh) + sizeof(ULONG) * perMesh * meshCount);
        Journaled(dc, [=](Dc& again) {
            return GradientFill(again, device.data(), count, meshes.data(), meshCount, mode);
        });
        return TRUE;
    }
    RECTL extents{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (TRIVERTEX& v : device) {
        POINT p = Shift(*d, gdi::ToDevice(dc, v.x, v.y));
        v.x = p.x;
        v.y = p.y;
        extents.left = std::min(extents.left, p.x);
        extents.top = std::min(extents.top, p.y);
        extents.right = std::max(extents.right, p.x);
        extents.bottom = std::max(extents.bottom, p.y);
    }
    CallObjects objects;
    CLIPOBJ* clip = MakeClip(dc, objects);
    engine::PaletteInfo rgb;
    rgb.mode = PAL_RGB;
    XLATEOBJ* xlate = MakeXlate(*d, rgb, objects);
    POINTL dither{0, 0};
    void* meshCopy = const_cast<void*>(mesh);
    if (auto fill = d->Hooked<PFN_DrvGradientFill>(INDEX_DrvGradientFill, HOOK_GRADIENTFILL))
        return fill(d->pso, clip, xlate, device.data(), count, meshCopy, meshCount, &extents, &dither, mode);
    return EngGradientFill(d->pso, clip, xlate, device.data(), count, meshCopy, meshCount, &extents, &dither,
                           mode);
}

BOOL TextOut(Dc& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
             const INT* dx) {
    Device* d = DrawingDevice(dc);
    if (!d)
        return FALSE;
    if (d->banding && d->inPage && !d->replaying) {
        std::u16string copy(text ? text : u"", text ? count : 0);
        std::vector<INT> dxCopy;
        if (dx)
            dxCopy.assign(dx, dx + ((options & ETO_PDY) ? size_t(count) * 2 : count));
        std::optional<RECT> box;
        if (rect)
            box = *rect;
        Journaled(dc, [=](Dc& again) {
            return TextOut(again, x, y, options, box ? &*box : nullptr, copy.c_str(), count,
                           dxCopy.empty() ? nullptr : dxCopy.data());
        });
        if (dc.s.textAlign & TA_UPDATECP) {
            SIZE extent{};
            if ((dc.s.textAlign & (TA_CENTER | TA_RIGHT)) == TA_LEFT &&
                GetTextExtentPoint32W(d->hdc, text, static_cast<int>(count), &extent))
                dc.s.current.x += extent.cx;
        }
        return TRUE;
    }
    // The font as the device realises it: heights in device pixels.
    LOGFONTW lf = dc.s.fontObj ? dc.s.fontObj->lf : LOGFONTW{};
    auto toDevice = [&](LONG v, bool vertical) {
        LONG m = vertical ? gdi::ToDeviceDy(dc, std::abs(v)) : gdi::ToDeviceDx(dc, std::abs(v));
        return v < 0 ? -m : m;
    };
    lf.lfHeight = toDevice(lf.lfHeight, true);
    lf.lfWidth = toDevice(lf.lfWidth, false);
    std::array<BYTE, sizeof(LOGFONTW)> key;
    memcpy(key.data(), &lf, sizeof lf);
    FONTOBJ*& font = d->fonts[key];
    if (!font) {
        font = engine::CreateFontObj(lf, dc.dpiX, dc.dpiY);
        if (!font) {
            d->fonts.erase(key);
            return FALSE;
        }
        if (auto mode = d->Fn<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)) {
            mode(d->dhpdev, font);
            if (FONTOBJ* linked = engine::LinkedFontObj(font))
                mode(d->dhpdev, linked);
        }
    }

    engine::TextLayout layout;
    POINT logical = (dc.s.textAlign & TA_UPDATECP) ? dc.s.current : POINT{x, y};
    POINT origin = Shift(*d, gdi::ToDevice(dc, logical.x, logical.y));
    layout.origin = POINTL{origin.x, origin.y};
    layout.textAlign = dc.s.textAlign & ~TA_UPDATECP;
    std::vector<INT> deviceDx;
    if (dx) {
        size_t n = (options & ETO_PDY) ? size_t(count) * 2 : count;
        for (size_t i = 0; i < n; ++i)
            deviceDx.push_back((options & ETO_PDY) && (i % 2) ? toDevice(dx[i], true)
                                                              : toDevice(dx[i], false));
        layout.dx = deviceDx.data();
        layout.pdy = (options & ETO_PDY) != 0;
    }
    layout.glyphIndexes = (options & ETO_GLYPH_INDEX) != 0;
    layout.charExtra = toDevice(dc.s.charExtra, false);

    CallObjects objects;
    RECT box{};
    bool haveBox = false;
    if (rect && (options & (ETO_CLIPPED | ETO_OPAQUE))) {
        POINT a = gdi::ToDevice(dc, rect->left, rect->top), b = gdi::ToDevice(dc, rect->right, rect->bottom);
        box = Shift(*d, RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        haveBox = true;
    }
    CLIPOBJ* clip = MakeClip(dc, objects, haveBox && (options & ETO_CLIPPED) ? &box : nullptr);
    engine::BrushDesc fore;
    fore.rgb = dc.s.textColor & 0xFFFFFF;
    fore.iSolidColor = DeviceColor(*d, fore.rgb);
    BRUSHOBJ* foreBrush = engine::CreateBrush(fore);
    objects.brushes.push_back(foreBrush);
    engine::BrushDesc back;
    back.rgb = dc.s.bkColor & 0xFFFFFF;
    back.iSolidColor = DeviceColor(*d, back.rgb);
    BRUSHOBJ* backBrush = engine::CreateBrush(back);
    objects.brushes.push_back(backBrush);
    POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
    MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);

    std::vector<engine::TextRun> runs =
        count ? engine::CreateTextRuns(font, text, count, layout) : std::vector<engine::TextRun>{};
    if (count && runs.empty())
        return FALSE;
    // The opaque rectangle: the one given with ETO_OPAQUE, else the text's background in OPAQUE mode.
    RECTL opaque{};
    bool haveOpaque = false;
    if (haveBox && (options & ETO_OPAQUE)) {
        opaque = ToRectl(box);
        haveOpaque = true;
    } else if (dc.s.bkMode == OPAQUE) {
        for (const engine::TextRun& run : runs) {
            const RECTL& r = run.str->rclBkGround;
            if (!haveOpaque) {
                opaque = r;
                haveOpaque = true;
            } else {
                opaque = RECTL{std::min(opaque.left, r.left), std::min(opaque.top, r.top),
                               std::max(opaque.right, r.right), std::max(opaque.bottom, r.bottom)};
            }
        }
    }
    BOOL ok = TRUE;
    auto hooked = d->Hooked<PFN_DrvTextOut>(INDEX_DrvTextOut, HOOK_TEXTOUT);
    if (runs.empty() && haveOpaque) {
        // No text: the opaque rectangle alone, as a brush fill.
        if (auto blt = d->Hooked<PFN_DrvBitBlt>(INDEX_DrvBitBlt, HOOK_BITBLT))
            ok = blt(d->pso, nullptr, nullptr, clip, nullptr, &opaque, nullptr, nullptr, backBrush, &org,
                     0xF0F0);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        RECTL* pOpaque = i == 0 && haveOpaque ? &opaque : nullptr;
        if (ok) {
            if (hooked)
                ok = hooked(d->pso, runs[i].str, runs[i].font, clip, nullptr, pOpaque, foreBrush, backBrush,
                            &org, mix);
            else
                ok = EngTextOut(d->pso, runs[i].str, runs[i].font, clip, nullptr, pOpaque, foreBrush,
                                backBrush, &org, mix);
        }
        engine::DeleteStrObj(runs[i].str);
    }
    if (ok && (dc.s.textAlign & TA_UPDATECP) && count) {
        SIZE extent{};
        // The current position moves by the text's advance (left-aligned text only, as GDI does).
        if ((dc.s.textAlign & (TA_CENTER | TA_RIGHT)) == TA_LEFT &&
            GetTextExtentPoint32W(dc.printer->hdc, text, static_cast<int>(count), &extent))
            dc.s.current.x += extent.cx;
    }
    return ok;
}

} // namespace winplat::printdc
