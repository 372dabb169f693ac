/*
 * Draws a decoded PCL XL operator list into RGB page bitmaps, writes a page as PNG and cuts the
 * PCL XL part out of a job. Render passes the operations in order to a Renderer, whose Do changes
 * the graphics state, collects path, font and raster data, or paints. Shapes and outline
 * characters are scan-converted, images are mapped back from device to source pixels, and both end
 * in Put, which applies clip, transparency and raster operation. Drawing needs an open page, which
 * reaches the caller only at its EndPage. Failures are thrown and become an error text in Render.
 */
#include "xlraster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include <png.h>

#include "softfont.h"

// The Windows headers are not used here; libjpeg's own types stand.
#include <jpeglib.h>

namespace xlraster {
namespace {

// Thrown for missing attributes, bad data and features that are not drawn. Render catches it as
// std::exception and puts the operator and its offset in front of the message.
struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Pt {
    double x = 0;
    double y = 0;
};

struct Matrix { // x' = a x + c y + e, y' = b x + d y + f
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt Apply(Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // Order matters: a scale by 2 followed by a shift of 10 takes x = 5 to 20, while the shift
    // followed by the scale takes it to 30.
    Matrix Then(const Matrix& m) const { // this, then m
        return {m.a * a + m.c * b, m.b * a + m.d * b,       m.a * c + m.c * d,
                m.b * c + m.d * d, m.a * e + m.c * f + m.e, m.b * e + m.d * f + m.f};
    }
    // The square root of the area factor, used to turn lengths such as the pen width into device
    // pixels. A uniform scale by 3 has determinant 9 and gives 3; unequal scales of 2 and 8 give
    // 4, whatever the direction of the line.
    double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    // Inverts the 2x2 part first, then derives the shift that undoes e and f through it. A
    // singular matrix has no inverse, and the identity comes back instead of a division by zero.
    Matrix Inverse() const {
        double det = a * d - b * c;
        if (det == 0) {
            return {};
        }
        Matrix r{d / det, -b / det, -c / det, a / det, 0, 0};
        r.e = -(r.a * e + r.c * f);
        r.f = -(r.b * e + r.d * f);
        return r;
    }
};

// sw and sh are the size in source pixels; dw and dh are the size of one tile on the page, to
// which TextureAt stretches the source.
struct RastPattern {
    int sw = 0, sh = 0, dw = 0, dh = 0;
    std::vector<uint8_t> rgb; // sw x sh
};

// What a brush or pen paints with. rgb counts only for kColour and patternId only for kPattern;
// kNull makes Paint leave out the fill or the stroke.
struct Source {
    enum Kind { kNull, kColour, kPattern } kind = kColour;
    uint8_t rgb[3] = {0, 0, 0};
    int patternId = 0;
};

// PushGS saves all of this as one copied value, the clip mask included, and PopGS brings it back.
// The path, the patterns and the downloaded fonts lie outside it and are not restored.
struct GState {
    Matrix ctm;
    int colorSpace = 1; // 1 grey, 2 RGB
    std::vector<uint8_t> palette;
    Source brush;
    Source pen;
    // 252 is binary 11111100. Put uses the texture bit as bit 2 of its index, the source bit as
    // bit 1 and the page bit as bit 0, so the default means texture OR source, and a black source
    // leaves the texture's own colour.
    int rop = 252;
    int paintTx = 0;
    int sourceTx = 0;
    int fillMode = 0; // 0 non-zero winding, 1 even-odd
    int clipMode = 0;
    double penWidth = 1;
    std::vector<double> dash;
    double dashOffset = 0;
    std::string font; // the selected font, its size (the em in user units) and scale
    double charSize = 0;
    double charScaleX = 1, charScaleY = 1;
    bool charPlain[4] = {true, true, true, true}; // no angle, no shear, no bold, no vertical substitution
    std::vector<uint8_t> clip;                    // one byte per pixel; empty = the whole page
    Pt cursor;
};

using Poly = std::vector<Pt>; // one sub-path in device pixels
// The points stay in user units until a mask is built, so the matrix in force at painting applies
// to the whole path. closed matters to the stroke only, as a fill joins the last point to the
// first in either case.
struct SubPath {
    Poly pts;
    bool closed = false;
};

// Gives the first attribute of that name, or null when the operator has none. The pointer goes
// into op, so it lasts only as long as op does.
const xldec::Attribute* Find(const xldec::Operation& op, const char* name) {
    for (const xldec::Attribute& a : op.attrs) {
        if (a.name == name) {
            return &a;
        }
    }
    return nullptr;
}

double Num(const xldec::Value& v, size_t i) {
    return v.real ? v.Real(i) : static_cast<double>(v.Int(i));
}

// For attributes that drawing cannot do without: a missing one throws with the names of the
// operator and the attribute.
const xldec::Value& Need(const xldec::Operation& op, const char* name) {
    const xldec::Attribute* a = Find(op, name);
    if (a == nullptr) {
        throw Fail(op.name + " without " + name);
    }
    return a->value;
}

// Media sizes in millimetres by enumeration and by name.
bool MediaMm(const xldec::Value& v, double* w, double* h) {
    struct M {
        int id;
        const char* name;
        double w, h;
    };
    static const M table[] = {
        {0, "LETTER", 215.9, 279.4}, {1, "LEGAL", 215.9, 355.6},  {2, "A4", 210, 297},
        {3, "EXEC", 184.15, 266.7},  {4, "LEDGER", 279.4, 431.8}, {5, "A3", 297, 420},
        {6, "COM10", 104.8, 241.3},  {7, "MONARCH", 98.4, 190.5}, {8, "C5", 162, 229},
        {9, "DL", 110, 220},         {10, "JISB4", 257, 364},     {11, "JISB5", 182, 257},
        {12, "B5", 176, 250},        {14, "JPOST", 100, 148},     {15, "JDOUBLEPOST", 148, 200},
        {16, "A5", 148, 210},        {17, "A6", 105, 148},        {18, "JISB6", 128, 182},
    };
    // Only an array can hold a name; a scalar leaves the string empty and is compared by its
    // number below. Upper case makes "a4" and "A4" the same medium.
    std::string name = v.array ? v.Text() : std::string();
    for (char& ch : name) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    for (const M& m : table) {
        // A name fits when it equals the table's name or begins with it followed by PAPER, so "A4"
        // and "A4PAPER" both give 210 by 297, as does the number 2.
        if ((v.array && (name == m.name || name.rfind(std::string(m.name) + "PAPER", 0) == 0 ||
                         name == std::string(m.name) + "PAPER")) ||
            (!v.array && v.Count() == 1 && v.Int() == m.id)) {
            *w = m.w;
            *h = m.h;
            return true;
        }
    }
    // w and h stay untouched for an unknown medium; BeginPage then throws.
    return false;
}

// A soft font: the font as its header gives it, its units per em and its characters by code.
struct SoftFont {
    xlfont::Font font;
    // Set from the head table for technology 1 only. It divides charSize wherever an outline is
    // scaled or its advance is used; bitmap characters do without it.
    double unitsPerEm = 0;
    std::map<uint32_t, xlfont::Char> chars;  // by code
    std::map<uint16_t, xlfont::Char> glyphs; // TrueType characters by glyph index
};

// Interprets the operators of one stream. Fonts, patterns, stream definitions and the path are
// members outside the graphics state, so BeginPage, which resets only that state and its stack,
// leaves them as they are. pages and streams are kept as pointers and have to outlive the object.
class Renderer {
public:
    Renderer(const Options& o, std::vector<Page>* pages,
             const std::vector<xldec::StreamBody>* streams = nullptr)
        : opt_(o), pages_(pages), streams_(streams) {}

    // ExecStream calls this again for the body of a defined stream. where_ is set before each
    // operation so that Render can name the one that threw.
    void Run(const std::vector<xldec::Operation>& ops) {
        for (size_t i = 0; i < ops.size(); ++i) {
            const xldec::Operation& op = ops[i];
            where_ = op.name + " at " + std::to_string(op.offset);
            Do(op);
        }
    }

private:
    // Dispatches on the operator's name. Fonts is called as a condition near the end and handles
    // the font operators itself. A name that no branch takes throws, so an unknown operator stops
    // the rendering instead of being passed over.
    void Do(const xldec::Operation& op) {
        const std::string& n = op.name;
        if (n == "BeginSession") {
            const xldec::Value& u = Need(op, "UnitsPerMeasure");
            // Units per measure in x and y; with the measure they give BeginPage the page size in
            // pixels, so one user unit is one device pixel until the matrix changes.
            ux_ = Num(u, 0);
            uy_ = Num(u, 1);
            measure_ = static_cast<int>(Need(op, "Measure").Int());
        } else if (n == "BeginPage") {
            BeginPage(op);
        } else if (n == "EndPage") {
            // The page is handed over as a copy, and only here. Clearing inPage_ makes NeedPage
            // refuse drawing until the next BeginPage.
            pages_->push_back(page_);
            inPage_ = false;
        } else if (n == "SetPageOrigin") {
            const xldec::Value& v = Need(op, "PageOrigin");
            // The new step is applied before the matrix in force, so it counts in the present user
            // units: after a page scale of 2, an origin of (100, 50) moves the drawing by (200,
            // 100) pixels. Rotation and scale are put in front in the same way.
            g_.ctm = Matrix{1, 0, 0, 1, Num(v, 0), Num(v, 1)}.Then(g_.ctm);
        } else if (n == "SetPageRotation") {
            double a = Num(Need(op, "PageAngle"), 0) * M_PI / 180.0;
            g_.ctm = Matrix{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0}.Then(g_.ctm);
        } else if (n == "SetPageScale") {
            const xldec::Attribute* s = Find(op, "PageScale");
            if (s != nullptr) {
                g_.ctm = Matrix{Num(s->value, 0), 0, 0, Num(s->value, 1), 0, 0}.Then(g_.ctm);
            }
        } else if (n == "SetPageDefaultCTM") {
            g_.ctm = Matrix{};
        } else if (n == "EndStream") {
            // The decoder keeps the definitions in their order: this is the next one.
            if (streams_ == nullptr || streamsSeen_ >= streams_->size()) {
                throw Fail("a stream definition the decoder did not keep");
            }
            // Definitions are taken by position and not by name, so each EndStream uses up one
            // entry. A later definition of the same name replaces the earlier one.
            const xldec::StreamBody& body = (*streams_)[streamsSeen_++];
            defined_[body.name] = &body;
        } else if (n == "RemoveStream") {
            defined_.erase(Need(op, "StreamName").Text());
        } else if (n == "ExecStream") {
            auto it = defined_.find(Need(op, "StreamName").Text());
            if (it == defined_.end()) {
                throw Fail("stream " + Need(op, "StreamName").Text() + " executed but not defined");
            }
            // The limit ends a stream that executes itself, directly or through others, which
            // would otherwise recurse until the stack ran out.
            if (++depth_ > 8) {
                throw Fail("streams nested too deep");
            }
            // Run overwrites where_ for the inner operations, so it is put back for the caller.
            // When an inner operation throws, the restore is skipped and the error names that
            // operation.
            std::string where = where_;
            Run(it->second->ops);
            where_ = where;
            --depth_;
        } else if (n == "PushGS") {
            stack_.push_back(g_);
        } else if (n == "PopGS") {
            if (stack_.empty()) {
                throw Fail("PopGS on an empty stack");
            }
            g_ = stack_.back();
            stack_.pop_back();
        } else if (n == "SetColorSpace") {
            g_.colorSpace = static_cast<int>(Need(op, "ColorSpace").Int());
            const xldec::Attribute* p = Find(op, "PaletteData");
            // A colour space without PaletteData has no palette. If the old one lingered, an
            // indexed image would take its colours from it instead of failing in RasterRgb.
            g_.palette.clear();
            if (p != nullptr) {
                for (int64_t b : p->value.ints) {
                    g_.palette.push_back(static_cast<uint8_t>(b));
                }
            }
        } else if (n == "SetBrushSource" || n == "SetPenSource") {
            SetSource(op, n == "SetBrushSource" ? g_.brush : g_.pen);
        } else if (n == "SetROP") {
            g_.rop = static_cast<int>(Need(op, "ROP3").Int());
        } else if (n == "SetPaintTxMode") {
            g_.paintTx = static_cast<int>(Need(op, "TxMode").Int());
        } else if (n == "SetSourceTxMode") {
            g_.sourceTx = static_cast<int>(Need(op, "TxMode").Int());
        } else if (n == "SetFillMode") {
            g_.fillMode = static_cast<int>(Need(op, "FillMode").Int());
        } else if (n == "SetClipMode") {
            g_.clipMode = static_cast<int>(Need(op, "ClipMode").Int());
        } else if (n == "SetPenWidth") {
            g_.penWidth = Num(Need(op, "PenWidth"), 0);
        } else if (n == "SetLineCap" || n == "SetLineJoin" || n == "SetMiterLimit") {
            // Caps and joins are drawn round, as the driver always asks.
        } else if (n == "SetLineDash") {
            // Without a LineDashStyle the pattern stays empty, which StrokeMask draws as a solid
            // line.
            g_.dash.clear();
            g_.dashOffset = 0;
            if (const xldec::Attribute* d = Find(op, "LineDashStyle")) {
                for (size_t i = 0; i < d->value.Count(); ++i) {
                    g_.dash.push_back(Num(d->value, i));
                }
            }
            if (const xldec::Attribute* o = Find(op, "DashOffset")) {
                g_.dashOffset = Num(o->value, 0);
            }
        } else if (n == "NewPath") {
            path_.clear();
        } else if (n == "LinePath" || n == "LineRelPath" || n == "BezierPath" || n == "BezierRelPath") {
            PathSegments(op);
        } else if (n == "CloseSubPath") {
            if (!path_.empty()) {
                path_.back().closed = true;
                cur_ = start_;
                // Drawing after a close starts a new sub-path at the start point.
                path_.push_back({{cur_}, false});
            }
        } else if (n == "RectanglePath") {
            AddRectangle(Need(op, "BoundingBox"));
        } else if (n == "Rectangle") {
            // Rectangle replaces the current path, while RectanglePath adds to it. The box remains
            // the path after painting.
            path_.clear();
            AddRectangle(Need(op, "BoundingBox"));
            Paint();
        } else if (n == "PaintPath") {
            Paint();
        } else if (n == "SetClipToPage") {
            g_.clip.clear();
        } else if (n == "SetClipRectangle") {
            // AddRectangle and ClipWith work on path_, so the path under construction is set aside
            // and put back. The even-odd rule passed here covers the same pixels as the winding
            // rule, as there is just one rectangle.
            std::vector<SubPath> save = path_;
            path_.clear();
            AddRectangle(Need(op, "BoundingBox"));
            ClipWith(static_cast<int>(Need(op, "ClipRegion").Int()), true, 1);
            path_ = save;
        } else if (n == "SetClipReplace" || n == "SetClipIntersect") {
            ClipWith(static_cast<int>(Need(op, "ClipRegion").Int()), n == "SetClipIntersect", g_.clipMode);
        } else if (n == "SetCursor") {
            // The current point: a new sub-path begins there, and images are placed there.
            const xldec::Value& p = Need(op, "Point");
            cur_ = {Num(p, 0), Num(p, 1)};
            // cur_ advances with path segments and text; g_.cursor is set here and after text, and
            // it is what places an image.
            g_.cursor = cur_;
            path_.push_back({{cur_}, false});
            start_ = cur_;
        } else if (n == "BeginImage" || n == "BeginRastPattern") {
            BeginRaster(op, n == "BeginRastPattern");
        } else if (n == "ReadImage" || n == "ReadRastPattern") {
            ReadRaster(op);
        } else if (n == "EndImage") {
            DrawImage();
        } else if (n == "EndRastPattern") {
            // The pixels are converted now, with the palette that was in force at
            // BeginRastPattern. Defining an ID again also changes a brush that selected it
            // earlier, since a Source holds only the ID.
            RastPattern p;
            p.sw = raster_.sw;
            p.sh = raster_.sh;
            p.dw = raster_.dw;
            p.dh = raster_.dh;
            p.rgb = RasterRgb();
            patterns_[raster_.patternId] = p;
        } else if (Fonts(op)) {
            // A font download, a font selection or text.
        } else if (n == "OpenDataSource" || n == "CloseDataSource" || n == "EndSession" || n == "Comment" ||
                   n == "BeginStream" || n == "ReadStream" || n == "EndStream" || n == "ExecStream" ||
                   n == "SetHalftoneMethod" || n == "SetColorTreatment" || n == "SetNeutralAxis" ||
                   n == "SetAdaptiveHalftoning" || n == "SetColorTrapping" || n == "SetDefaultGS" ||
                   n == "SetCharAttributes" || n == "SetPatternTxMode" || n == "SetPageDefaultCTM" ||
                   n == "VendorUnique") {
            // Not drawn.
        } else {
            throw Fail("cannot draw " + n);
        }
    }

    // Resets the graphics state and works out the bitmap size from medium, measure and resolution,
    // unless the options fix it. With no medium given the page is 210 by 297 mm; at 600 units per
    // inch that is 210 / 25.4 * 600 = 4961 by 7016 pixels.
    void BeginPage(const xldec::Operation& op) {
        g_ = GState{};
        stack_.clear();
        int orientation = 0;
        if (const xldec::Attribute* o = Find(op, "Orientation")) {
            orientation = static_cast<int>(o->value.Int());
        }
        double wmm = 210, hmm = 297;
        if (const xldec::Attribute* c = Find(op, "CustomMediaSize")) {
            int units = 0;
            if (const xldec::Attribute* u = Find(op, "CustomMediaSizeUnits")) {
                units = static_cast<int>(u->value.Int());
            }
            // Converts to millimetres from inches for 0, millimetres for 1 and tenths of a
            // millimetre otherwise. perMm below goes the opposite way for the session's measure,
            // where the third case has 10 measures to the millimetre.
            double k = units == 0 ? 25.4 : units == 1 ? 1.0 : 0.1;
            wmm = Num(c->value, 0) * k;
            hmm = Num(c->value, 1) * k;
        } else if (const xldec::Attribute* m = Find(op, "MediaSize")) {
            if (!MediaMm(m->value, &wmm, &hmm)) {
                throw Fail("unknown media size " + m->value.ToString());
            }
        }
        double perMm = measure_ == 0 ? 1 / 25.4 : measure_ == 1 ? 1.0 : 10.0;
        int w = opt_.width != 0 ? opt_.width : static_cast<int>(std::lround(wmm * perMm * ux_));
        int h = opt_.height != 0 ? opt_.height : static_cast<int>(std::lround(hmm * perMm * uy_));
        // For orientations 1 and 3 width and height trade places. A size set by the options is
        // taken as final and not turned.
        if (opt_.width == 0 && (orientation == 1 || orientation == 3)) {
            std::swap(w, h);
        }
        // Multiplied in 64 bits, since w * h can overflow an int: 50000 by 50000 is 2,500,000,000.
        // At the limit the bitmap takes 1.2 GB, at three bytes per pixel.
        if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 400'000'000LL) {
            throw Fail("page size " + std::to_string(w) + " x " + std::to_string(h));
        }
        page_ = Page{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 255)};
        inPage_ = true;
    }

    // Tries the attributes in a fixed order and takes the first one present, a null brush or pen
    // before any colour. Integer grey and RGB values are used as they stand, while real ones are
    // multiplied by 255 and cut off, so 0.5 becomes 127.
    void SetSource(const xldec::Operation& op, Source& s) {
        if (Find(op, "NullBrush") != nullptr || Find(op, "NullPen") != nullptr) {
            s.kind = Source::kNull;
        } else if (const xldec::Attribute* g = Find(op, "GrayLevel")) {
            s.kind = Source::kColour;
            uint8_t v = static_cast<uint8_t>(g->value.real ? g->value.Real() * 255 : g->value.Int());
            s.rgb[0] = s.rgb[1] = s.rgb[2] = v;
        } else if (const xldec::Attribute* c = Find(op, "RGBColor")) {
            s.kind = Source::kColour;
            for (int i = 0; i < 3; ++i) {
                s.rgb[i] = static_cast<uint8_t>(c->value.real ? c->value.Real(i) * 255 : c->value.Int(i));
            }
        } else if (const xldec::Attribute* p = Find(op, "PatternSelectID")) {
            s.kind = Source::kPattern;
            s.patternId = static_cast<int>(p->value.Int());
            // Refused here so that TextureAt can look the pattern up for each pixel without
            // meeting a missing ID.
            if (patterns_.count(s.patternId) == 0) {
                throw Fail("pattern " + std::to_string(s.patternId) + " is not defined");
            }
        } else if (const xldec::Attribute* pi = Find(op, "PrimaryArray")) {
            s.kind = Source::kColour;
            for (int i = 0; i < 3; ++i) {
                // An array shorter than three repeats its last entry, so the single value 80 gives
                // the colour (80, 80, 80).
                s.rgb[i] = static_cast<uint8_t>(Num(pi->value, std::min<size_t>(i, pi->value.Count() - 1)));
            }
        } else {
            throw Fail(op.name + " of an unknown kind");
        }
    }

    // ---- Paths

    Pt Dev(Pt p) const { return g_.ctm.Apply(p); }

    // With no sub-path open, one is begun at the current point; the segment would otherwise lose
    // its start.
    void LineTo(Pt p) {
        if (path_.empty()) {
            path_.push_back({{cur_}, false});
        }
        path_.back().pts.push_back(p);
        cur_ = p;
    }

    // Flattens a cubic Bezier curve into 32 straight pieces of equal parameter steps. The start is
    // the current point, which moves to e only after the loop; at i = 32 u is 0, so the last point
    // is e itself.
    void CurveTo(Pt c1, Pt c2, Pt e) {
        Pt s = cur_;
        for (int i = 1; i <= 32; ++i) {
            double t = i / 32.0;
            double u = 1 - t;
            Pt p{u * u * u * s.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                 u * u * u * s.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y};
            if (path_.empty()) {
                path_.push_back({{cur_}, false});
            }
            path_.back().pts.push_back(p);
        }
        cur_ = e;
    }

    // Reads the coordinate pairs from the operator's embedded data. Types 0 and 1 are unsigned and
    // signed bytes, type 2 is unsigned 16-bit and the rest signed 16-bit, low byte first. The
    // length is checked before the reads: 5 points of 16 bits need 5 * 2 * 2 = 20 bytes.
    std::vector<Pt> EmbeddedPoints(const xldec::Operation& op) {
        const xldec::Value& cnt = Need(op, "NumberOfPoints");
        int type = static_cast<int>(Need(op, "PointType").Int());
        size_t n = static_cast<size_t>(cnt.Int());
        size_t each = type == 0 || type == 1 ? 1 : 2;
        if (op.data.size() < n * 2 * each) {
            throw Fail(op.name + ": short point data");
        }
        std::vector<Pt> v;
        const uint8_t* p = op.data.data();
        auto rd = [&](size_t i) -> double {
            switch (type) {
            case 0:
                return p[i];
            case 1:
                return static_cast<int8_t>(p[i]);
            case 2:
                return static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            default:
                return static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            }
        };
        for (size_t i = 0; i < n; ++i) {
            v.push_back({rd(2 * i), rd(2 * i + 1)});
        }
        return v;
    }

    void PathSegments(const xldec::Operation& op) {
        bool rel = op.name.find("Rel") != std::string::npos;
        bool bez = op.name.rfind("Bezier", 0) == 0;
        std::vector<Pt> pts;
        // Embedded data may hold many segments; the attribute form gives just one.
        if (op.hasData) {
            pts = EmbeddedPoints(op);
        } else if (bez) {
            const xldec::Value& a = Need(op, "ControlPoint1");
            const xldec::Value& b = Need(op, "ControlPoint2");
            const xldec::Value& e = Need(op, "EndPoint");
            pts = {{Num(a, 0), Num(a, 1)}, {Num(b, 0), Num(b, 1)}, {Num(e, 0), Num(e, 1)}};
        } else {
            const xldec::Value& e = Need(op, "EndPoint");
            pts = {{Num(e, 0), Num(e, 1)}};
        }
        if (bez) {
            if (pts.size() % 3 != 0) {
                throw Fail(op.name + ": points not in threes");
            }
            for (size_t i = 0; i < pts.size(); i += 3) {
                // The three points of a relative curve all count from the point where that curve
                // starts, so base is taken before CurveTo moves the current point. Relative lines
                // count each from the end of the one before: (5, 0) twice from x = 10 gives 15 and
                // 20.
                Pt base = cur_;
                Pt c1 = pts[i], c2 = pts[i + 1], e = pts[i + 2];
                if (rel) {
                    c1 = {base.x + c1.x, base.y + c1.y};
                    c2 = {base.x + c2.x, base.y + c2.y};
                    e = {base.x + e.x, base.y + e.y};
                }
                CurveTo(c1, c2, e);
            }
        } else {
            for (Pt p : pts) {
                LineTo(rel ? Pt{cur_.x + p.x, cur_.y + p.y} : p);
            }
        }
    }

    void AddRectangle(const xldec::Value& box) {
        double l = Num(box, 0), t = Num(box, 1), r = Num(box, 2), b = Num(box, 3);
        path_.push_back({{{l, t}, {r, t}, {r, b}, {l, b}}, true});
        cur_ = {l, t};
    }

    // Coverage of the current path filled under a fill rule, in device pixels.
    std::vector<uint8_t> FillMask(int rule) const {
        int w = page_.width, h = page_.height;
        std::vector<uint8_t> m(static_cast<size_t>(w) * h, 0);
        struct Edge {
            Pt a, b;
            int dir;
        };
        std::vector<Edge> edges;
        // Edges are turned to point down the page, and dir keeps the original direction for the
        // winding count. The index wraps round, so an open sub-path is filled as if closed.
        // Horizontal edges cross no row and are dropped.
        for (const SubPath& s : path_) {
            for (size_t i = 0; i < s.pts.size(); ++i) {
                Pt a = Dev(s.pts[i]);
                Pt b = Dev(s.pts[(i + 1) % s.pts.size()]);
                if (a.y == b.y) {
                    continue;
                }
                edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
            }
        }
        std::vector<std::pair<double, int>> xs;
        for (int y = 0; y < h; ++y) {
            xs.clear();
            for (const Edge& e : edges) {
                // An edge includes its upper end and not its lower one, so a corner where one edge
                // hands over to the next is counted once. Counting it twice would upset the
                // winding number for the rest of the row.
                if (y >= e.a.y && y < e.b.y) {
                    double x = e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
                    xs.push_back({x, e.dir});
                }
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                bool in = rule == 1 ? (i % 2 == 0) : wind != 0;
                if (!in) {
                    continue;
                }
                // Rounding both ends up gives the pixels with xs[i] <= x < xs[i + 1]. A box from
                // 10 to 20 covers pixels 10 to 19, and its neighbour from 20 to 30 starts at 20,
                // with no gap and no overlap.
                int x0 = std::max(0, static_cast<int>(std::ceil(xs[i].first)));
                int x1 = std::min(w, static_cast<int>(std::ceil(xs[i + 1].first)));
                for (int x = x0; x < x1; ++x) {
                    m[static_cast<size_t>(y) * w + x] = 1;
                }
            }
        }
        return m;
    }

    // Distance from p to the segment from a to b, with t set to the nearest point's place along
    // it, 0 at a and 1 at b. The clamp makes the ends count as points, which rounds caps and
    // joins; a segment of no length is treated as the point a.
    static double SegDist(Pt p, Pt a, Pt b, double* t) {
        double dx = b.x - a.x, dy = b.y - a.y;
        double l2 = dx * dx + dy * dy;
        double u = l2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
        *t = u;
        double qx = a.x + u * dx - p.x, qy = a.y + u * dy - p.y;
        return std::sqrt(qx * qx + qy * qy);
    }

    // Pixels within half the pen width of the (dashed) path.
    std::vector<uint8_t> StrokeMask() const {
        int w = page_.width, h = page_.height;
        std::vector<uint8_t> m(static_cast<size_t>(w) * h, 0);
        double scale = g_.ctm.Scale();
        // The line is at least one pixel wide, so a pen of 0 or 0.2 pixels still leaves a mark:
        // half is then 0.5.
        double half = std::max(g_.penWidth * scale, 1.0) / 2;
        double dashTotal = 0;
        for (double d : g_.dash) {
            dashTotal += d * scale;
        }
        for (const SubPath& s : path_) {
            std::vector<Pt> p;
            for (Pt q : s.pts) {
                p.push_back(Dev(q));
            }
            if (s.closed && !p.empty()) {
                p.push_back(p.front());
            }
            // A lone point becomes a segment of no length, which SegDist turns into a dot.
            if (p.size() == 1) {
                p.push_back(p.front());
            }
            // along counts device pixels from the start of the sub-path and carries on over
            // corners, so the dashes do not begin anew at each segment. Each sub-path starts again
            // from the dash offset.
            double along = g_.dashOffset * scale;
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                Pt a = p[i], b = p[i + 1];
                double len = std::hypot(b.x - a.x, b.y - a.y);
                // Only the segment's bounding box, widened by half the pen, is tested. It is cut
                // to the page so that the mask index stays in range.
                int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - half)));
                int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half)));
                int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - half)));
                int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half)));
                for (int y = y0; y <= y1; ++y) {
                    for (int x = x0; x <= x1; ++x) {
                        double t;
                        if (SegDist({double(x), double(y)}, a, b, &t) > half) {
                            continue;
                        }
                        if (dashTotal > 0 && !OnDash(std::fmod(along + t * len, dashTotal), scale)) {
                            continue;
                        }
                        m[static_cast<size_t>(y) * w + x] = 1;
                    }
                }
                along += len;
            }
        }
        return m;
    }

    // Walks the pattern from its start: even entries are drawn and odd ones are gaps. With lengths
    // 30 and 10, position 35 leaves 5 after the first entry, falls in the second and is not
    // painted.
    bool OnDash(double pos, double scale) const {
        for (size_t i = 0; i < g_.dash.size(); ++i) {
            double d = g_.dash[i] * scale;
            if (pos < d) {
                return i % 2 == 0;
            }
            pos -= d;
        }
        return false;
    }

    // ---- Painting

    void TextureAt(const Source& s, int x, int y, uint8_t out[3]) const {
        if (s.kind == Source::kPattern) {
            const RastPattern& p = patterns_.at(s.patternId);
            int dw = std::max(p.dw, 1), dh = std::max(p.dh, 1);
            // Tiles are anchored at device pixel (0, 0), so neighbouring shapes with one pattern
            // match up. With a tile 16 wide made from 8 source pixels, x = 19 wraps to 3 and reads
            // source column 3 * 8 / 16 = 1. The second remainder keeps a negative x in range.
            int px = ((x % dw) + dw) % dw * p.sw / dw;
            int py = ((y % dh) + dh) % dh * p.sh / dh;
            std::memcpy(out, &p.rgb[(static_cast<size_t>(py) * p.sw + px) * 3], 3);
        } else {
            std::memcpy(out, s.rgb, 3);
        }
    }

    static bool White(const uint8_t c[3]) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }

    // After BeginPage has made the page white, its pixels change only here. x and y must lie on
    // the page, which the callers ensure by cutting their ranges. A null texture enters the raster
    // operation as black.
    void Put(int x, int y, const uint8_t src[3], const Source& texture) {
        if (!g_.clip.empty() && g_.clip[static_cast<size_t>(y) * page_.width + x] == 0) {
            return;
        }
        uint8_t t[3] = {0, 0, 0};
        bool hasTexture = texture.kind != Source::kNull;
        if (hasTexture) {
            TextureAt(texture, x, y, t);
        }
        // White counts as transparent in the source or the texture when the matching mode is 1;
        // the page pixel then stays as it is, whatever the raster operation.
        if (g_.sourceTx == 1 && White(src)) {
            return;
        }
        if (g_.paintTx == 1 && hasTexture && White(t)) {
            return;
        }
        uint8_t* d = &page_.rgb[(static_cast<size_t>(y) * page_.width + x) * 3];
        for (int c = 0; c < 3; ++c) {
            uint8_t r = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // The three bits form an index from 0 to 7 into the raster operation, read as a
                // table of eight result bits. Texture 1, source 0 and page 0 give index 4, and bit
                // 4 of 252 is 1.
                int idx = (((t[c] >> bit) & 1) << 2) | (((src[c] >> bit) & 1) << 1) | ((d[c] >> bit) & 1);
                r = static_cast<uint8_t>(r | (((g_.rop >> idx) & 1) << bit));
            }
            d[c] = r;
        }
    }

    void PaintMask(const std::vector<uint8_t>& m, const Source& texture) {
        // For a path the source is the shape itself: black inside it.
        static const uint8_t black[3] = {0, 0, 0};
        for (int y = 0; y < page_.height; ++y) {
            for (int x = 0; x < page_.width; ++x) {
                if (m[static_cast<size_t>(y) * page_.width + x]) {
                    Put(x, y, black, texture);
                }
            }
        }
    }

    void Paint() {
        NeedPage();
        // The fill comes first, so the pen lies over its edge. The path is kept, and another
        // PaintPath paints it again.
        if (g_.brush.kind != Source::kNull) {
            PaintMask(FillMask(g_.fillMode), g_.brush);
        }
        if (g_.pen.kind != Source::kNull) {
            PaintMask(StrokeMask(), g_.pen);
        }
    }

    void ClipWith(int region, bool intersect, int rule) {
        NeedPage();
        std::vector<uint8_t> m = FillMask(rule);
        // Region 1 keeps the outside of the shape. The inversion has to come before the
        // intersection; after it, it would let in pixels that the old clip excludes.
        if (region == 1) {
            for (uint8_t& v : m) {
                v = !v;
            }
        }
        // An empty clip stands for the whole page, so there is nothing to intersect with. A mask
        // that excludes everything has full size and holds zeros, so it is not mistaken for an
        // empty one.
        if (intersect && !g_.clip.empty()) {
            for (size_t i = 0; i < m.size(); ++i) {
                m[i] = m[i] && g_.clip[i];
            }
        }
        g_.clip = m;
    }

    void NeedPage() const {
        if (!inPage_) {
            throw Fail("drawing outside a page");
        }
    }

    // ---- Fonts and text

    static std::string NameOf(const xldec::Value& v) {
        std::string s;
        for (int64_t c : v.ints) {
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    // Font downloads, font selection, the character transform and text; false for another operator.
    bool Fonts(const xldec::Operation& op) {
        const std::string& n = op.name;
        std::string error;
        if (n == "BeginFontHeader") {
            headerName_ = NameOf(Need(op, "FontName"));
            header_.clear();
        } else if (n == "ReadFontHeader") {
            // A header may arrive in several pieces, so they are gathered here and parsed only at
            // EndFontHeader.
            header_.insert(header_.end(), op.data.begin(), op.data.end());
        } else if (n == "EndFontHeader") {
            SoftFont f;
            f.font.name = headerName_;
            if (!xlfont::ParseFontHeader(header_, &f.font, &error)) {
                throw Fail("font " + headerName_ + ": " + error);
            }
            if (f.font.technology == 1) {
                auto head = f.font.tables.find("head");
                // The units per em are a big-endian 16-bit value at byte 18 of the 54-byte head
                // table: 08 00 reads as 2048. Values below 16 are refused, which also keeps 0 out
                // of the later divisions.
                if (head == f.font.tables.end() || head->second.size() < 54) {
                    throw Fail("TrueType font " + headerName_ + " without a head table");
                }
                f.unitsPerEm = (head->second[18] << 8) | head->second[19];
                if (f.unitsPerEm < 16) {
                    throw Fail("TrueType font " + headerName_ + " with " + std::to_string(f.unitsPerEm) +
                               " units per em");
                }
            }
            fonts_[headerName_] = std::move(f);
        } else if (n == "BeginChar") {
            charName_ = NameOf(Need(op, "FontName"));
            if (fonts_.count(charName_) == 0) {
                throw Fail("characters for the font " + charName_ + " that has no header");
            }
        } else if (n == "ReadChar") {
            SoftFont& f = fonts_.at(charName_);
            uint32_t code = static_cast<uint32_t>(Need(op, "CharCode").Int());
            xlfont::Char c;
            if (!xlfont::ParseCharData(f.font, code, op.data, &c, &error)) {
                throw Fail("character " + std::to_string(code) + ": " + error);
            }
            // Code 0xFFFF carries a glyph reached only by its index: a component of composite glyphs.
            if (!c.bitmap) {
                // This copy has to come before the move into chars, which gives up c's data.
                // Composite glyphs look up their parts in glyphs, while text looks up its codes in
                // chars.
                f.glyphs[c.glyphIndex] = c;
            }
            if (code != 0xFFFF) {
                f.chars[code] = std::move(c);
            }
        } else if (n == "EndChar") {
            // The characters are kept as they are read.
        } else if (n == "RemoveFont") {
            fonts_.erase(NameOf(Need(op, "FontName")));
        } else if (n == "SetFont") {
            g_.font = NameOf(Need(op, "FontName"));
            g_.charSize = Num(Need(op, "CharSize"), 0);
        } else if (n == "SetCharScale") {
            const xldec::Value& v = Need(op, "CharScale");
            g_.charScaleX = Num(v, 0);
            g_.charScaleY = Num(v, 1);
        } else if (n == "SetCharAngle") {
            // Angle, shear, boldness and substitution are remembered only as plain or not. Text
            // throws on a setting that is not plain, so one that no text in a downloaded font
            // follows does not stop the rendering.
            g_.charPlain[0] = Num(Need(op, "CharAngle"), 0) == 0;
        } else if (n == "SetCharShear") {
            const xldec::Value& v = Need(op, "CharShear");
            g_.charPlain[1] = Num(v, 0) == 0 && Num(v, 1) == 0;
        } else if (n == "SetCharBoldValue") {
            g_.charPlain[2] = Num(Need(op, "CharBoldValue"), 0) == 0;
        } else if (n == "SetCharSubMode") {
            const std::vector<int64_t>& m = Need(op, "CharSubModeArray").ints;
            g_.charPlain[3] = std::all_of(m.begin(), m.end(), [](int64_t v) { return v == 0; });
        } else if (n == "Text") {
            Text(op);
        } else if (n == "TextPath") {
            throw Fail("cannot draw TextPath");
        } else {
            return false;
        }
        return true;
    }

    // Each code's character at the cursor, the cursor moved by the code's spacing (or, without spacing data,
    // by the character's advance width).
    void Text(const xldec::Operation& op) {
        NeedPage();
        auto it = fonts_.find(g_.font);
        if (it == fonts_.end()) {
            return; // a font of the printer's own: its outlines are not in the stream
        }
        static const char* const kNotDrawn[] = {"turned", "sheared", "emboldened", "vertical"};
        for (int i = 0; i < 4; ++i) {
            if (!g_.charPlain[i]) {
                throw Fail(std::string(kNotDrawn[i]) + " characters are not drawn");
            }
        }
        const SoftFont& f = it->second;
        const xldec::Value& codes = Need(op, "TextData");
        const xldec::Attribute* xs = Find(op, "XSpacingData");
        const xldec::Attribute* ys = Find(op, "YSpacingData");
        // The spacing is indexed by character below, so its count has to equal the number of
        // codes.
        if ((xs != nullptr && xs->value.Count() != codes.Count()) ||
            (ys != nullptr && ys->value.Count() != codes.Count())) {
            throw Fail("spacing data for another number of characters");
        }
        for (size_t i = 0; i < codes.Count(); ++i) {
            const uint32_t code = static_cast<uint32_t>(codes.Int(i));
            auto c = f.chars.find(code);
            if (c == f.chars.end()) {
                throw Fail("code " + std::to_string(code) + " has no character in " + g_.font);
            }
            double dx = 0;
            if (c->second.bitmap) {
                DrawBitmapChar(f, c->second);
                if (xs == nullptr) {
                    throw Fail("bitmap characters without spacing data");
                }
            } else {
                DrawOutlineChar(f, c->second);
                // Font units to user units: an advance of 1024 at 2048 units per em and size 100
                // moves the cursor by 50, times the x scale.
                dx = c->second.advanceWidth * g_.charSize / f.unitsPerEm * g_.charScaleX;
            }
            cur_.x += xs != nullptr ? Num(xs->value, i) : dx;
            cur_.y += ys != nullptr ? Num(ys->value, i) : 0;
        }
        g_.cursor = cur_;
    }

    // Reads two bytes, high byte first, as an unsigned value; callers cast to int16_t where the
    // field is signed, so FF FF becomes -1. Glyph data that is cut off throws instead of being
    // read past its end.
    static int Be16(const std::vector<uint8_t>& g, size_t at) {
        if (at + 2 > g.size()) {
            throw Fail("glyph data ends inside a field");
        }
        return (g[at] << 8) | g[at + 1];
    }

    static uint8_t Byte(const std::vector<uint8_t>& g, size_t at) {
        if (at >= g.size()) {
            throw Fail("glyph data ends inside a field");
        }
        return g[at];
    }

    // One contour of on- and off-curve points as a polygon: a quadratic spline between on-curve points, an
    // on-curve point implied midway between two off-curve points; each arc flattened into 8 segments.
    static Poly Contour(const std::vector<Pt>& p, const std::vector<bool>& on, const Matrix& m) {
        const size_t k = p.size();
        // e is the contour with the implied points written out, so no two off-curve points stand
        // side by side. Off-curve points at x = 0 and x = 10 get an on-curve point at 5 between
        // them; the wrap covers the pair of last and first.
        std::vector<std::pair<Pt, bool>> e;
        for (size_t i = 0; i < k; ++i) {
            e.push_back({p[i], on[i]});
            if (!on[i] && !on[(i + 1) % k]) {
                const Pt& q = p[(i + 1) % k];
                e.push_back({{(p[i].x + q.x) / 2, (p[i].y + q.y) / 2}, true});
            }
        }
        auto first = std::find_if(e.begin(), e.end(), [](const auto& v) { return v.second; });
        if (first == e.end()) {
            return {};
        }
        // The walk below needs a known start for its first arc, so an on-curve point is turned to
        // the front. A contour of off-curve points alone has the implied ones to start from.
        std::rotate(e.begin(), first, e.end());
        const size_t n = e.size();
        Poly poly{m.Apply(e[0].first)};
        Pt last = e[0].first;
        // j runs up to n, where the index wraps to e[0] and closes the outline.
        for (size_t j = 1; j <= n; ++j) {
            const auto& q = e[j % n];
            if (q.second) {
                last = q.first;
                poly.push_back(m.Apply(last));
                continue;
            }
            // The point after a control point is on the curve, so it ends the arc. The extra ++j
            // steps over it, as the arc has already added it to the polygon.
            const Pt end = e[(j + 1) % n].first;
            for (int s = 1; s <= 8; ++s) {
                double t = s / 8.0, u = 1 - t;
                poly.push_back(m.Apply({u * u * last.x + 2 * u * t * q.first.x + t * t * end.x,
                                        u * u * last.y + 2 * u * t * q.first.y + t * t * end.y}));
            }
            last = end;
            ++j;
        }
        return poly;
    }

    // The glyph's contours in device pixels under m (font units to device), a composite's components taken
    // from the font's characters by glyph index.
    void GlyphContours(const SoftFont& f, const std::vector<uint8_t>& g, const Matrix& m, int depth,
                       std::vector<Poly>* out) const {
        if (g.empty()) {
            return; // a glyph without contours
        }
        const int contours = static_cast<int16_t>(Be16(g, 0));
        if (contours >= 0) {
            // The contour count is followed by four 16-bit box values that are not needed, so the
            // contour ends begin at byte 10.
            size_t at = 10;
            std::vector<int> ends;
            for (int i = 0; i < contours; ++i, at += 2) {
                ends.push_back(Be16(g, at));
                // Rising ends mean that each contour has a point and that the last end plus one is
                // the number of points: ends 3 and 7 give 8 points in two contours of four.
                if (i > 0 && ends[i] <= ends[i - 1]) {
                    throw Fail("contour ends out of order");
                }
            }
            const size_t points = contours == 0 ? 0 : static_cast<size_t>(ends.back()) + 1;
            at += 2 + static_cast<size_t>(Be16(g, at)); // the instructions are not run
            std::vector<uint8_t> flags;
            while (flags.size() < points) {
                uint8_t fl = Byte(g, at++);
                flags.push_back(fl);
                // Bit 8 says that a repeat count follows: a flag with count 3 stands for four
                // points. A run past the number of points is bad data, and the coordinates after
                // it could not be matched to points.
                if (fl & 8) {
                    for (int r = Byte(g, at++); r > 0; --r) {
                        if (flags.size() == points) {
                            throw Fail("flags repeated beyond the points");
                        }
                        flags.push_back(fl);
                    }
                }
            }
            std::vector<Pt> p(points);
            for (int axis = 0; axis < 2; ++axis) {
                const uint8_t shortBit = axis == 0 ? 0x02 : 0x04, sameBit = axis == 0 ? 0x10 : 0x20;
                int v = 0;
                for (size_t i = 0; i < points; ++i) {
                    // The x values come before the y values, each as a difference from the point
                    // before. With the short bit one byte follows and the other bit is its sign:
                    // in x, flag 0x12 with byte 5 adds 5, and flag 0x02 subtracts it. Without the
                    // short bit, the other bit means no change and no bytes; if it is clear too, a
                    // signed 16-bit difference follows.
                    if (flags[i] & shortBit) {
                        int d = Byte(g, at++);
                        v += (flags[i] & sameBit) ? d : -d;
                    } else if (!(flags[i] & sameBit)) {
                        v += static_cast<int16_t>(Be16(g, at));
                        at += 2;
                    }
                    (axis == 0 ? p[i].x : p[i].y) = v;
                }
            }
            size_t start = 0;
            for (int end : ends) {
                std::vector<Pt> cp(p.begin() + static_cast<long>(start), p.begin() + end + 1);
                std::vector<bool> on;
                for (size_t i = start; i <= static_cast<size_t>(end); ++i) {
                    on.push_back(flags[i] & 1);
                }
                Poly poly = Contour(cp, on, m);
                if (!poly.empty()) {
                    out->push_back(std::move(poly));
                }
                start = static_cast<size_t>(end) + 1;
            }
            return;
        }
        // Components may be composite themselves; the limit ends a glyph that contains itself.
        if (depth > 8) {
            throw Fail("composite glyphs nested too deep");
        }
        // Signed fixed point with 14 fraction bits: 0x4000 gives 1.0 and 0xC000 gives -1.0.
        auto f2 = [&](size_t at) { return static_cast<int16_t>(Be16(g, at)) / 16384.0; };
        size_t at = 10;
        // A component is its flags, a glyph index, two offsets of a word or a byte each, and a
        // scale of 0, 1, 2 or 4 numbers. at has to move past just what was read, or the next
        // component's flags come from the wrong bytes. Bit 0x0020 tells whether another follows.
        for (int more = 1; more;) {
            const int flags = Be16(g, at);
            const uint16_t index = static_cast<uint16_t>(Be16(g, at + 2));
            at += 4;
            double a1, a2;
            if (flags & 0x0001) {
                a1 = static_cast<int16_t>(Be16(g, at));
                a2 = static_cast<int16_t>(Be16(g, at + 2));
                at += 4;
            } else {
                a1 = static_cast<int8_t>(Byte(g, at));
                a2 = static_cast<int8_t>(Byte(g, at + 1));
                at += 2;
            }
            if (!(flags & 0x0002)) {
                throw Fail("a component placed by matching points is not drawn");
            }
            Matrix c;
            if (flags & 0x0008) {
                c.a = c.d = f2(at);
                at += 2;
            } else if (flags & 0x0040) {
                c.a = f2(at);
                c.d = f2(at + 2);
                at += 4;
            } else if (flags & 0x0080) {
                c.a = f2(at);
                c.b = f2(at + 2);
                c.c = f2(at + 4);
                c.d = f2(at + 6);
                at += 8;
            }
            c.e = a1;
            c.f = a2;
            // With a scale of 0.5 and an offset of 100, the component moves by 50 under this flag
            // and by 100 without it.
            if (flags & 0x0800) { // offsets in the component's scaled space
                c.e = c.a * a1 + c.c * a2;
                c.f = c.b * a1 + c.d * a2;
            }
            auto part = f.glyphs.find(index);
            if (part == f.glyphs.end()) {
                throw Fail("component glyph " + std::to_string(index) + " is not downloaded");
            }
            // c.Then(m) places the component in its parent first and then on the page. Components
            // are looked up only now, so they may be downloaded after the composite glyph, as long
            // as they precede the text.
            GlyphContours(f, part->second.data, c.Then(m), depth + 1, out);
            more = flags & 0x0020;
        }
    }

    // A character's outline at the cursor, filled by the non-zero winding rule: a pixel is painted when its
    // centre lies inside the outline, as a font engine's monochrome rendering paints it.
    void DrawOutlineChar(const SoftFont& f, const xlfont::Char& ch) {
        const double k = g_.charSize / f.unitsPerEm;
        // Font units (y up) to user space (y down) at the cursor, then to the device.
        const Matrix m = Matrix{k * g_.charScaleX, 0, 0, -k * g_.charScaleY, cur_.x, cur_.y}.Then(g_.ctm);
        std::vector<Poly> polys;
        // All contours go into one list, so overlapping components are filled as a single shape.
        // Painting a pixel twice would go wrong under a raster operation that reads the page.
        GlyphContours(f, ch.data, m, 0, &polys);
        if (polys.empty()) {
            return;
        }
        double y0 = 1e18, y1 = -1e18;
        struct Edge {
            Pt a, b;
            int dir;
        };
        std::vector<Edge> edges;
        for (const Poly& p : polys) {
            for (size_t i = 0; i < p.size(); ++i) {
                Pt a = p[i], b = p[(i + 1) % p.size()];
                y0 = std::min(y0, a.y);
                y1 = std::max(y1, a.y);
                if (a.y != b.y) {
                    edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
                }
            }
        }
        const int ya = std::max(0, static_cast<int>(std::floor(y0))),
                  yb = std::min(page_.height - 1, static_cast<int>(std::ceil(y1)));
        std::vector<std::pair<double, int>> xs;
        for (int y = ya; y <= yb; ++y) {
            // Rows are sampled at their centre, unlike in FillMask, which samples at whole pixel
            // coordinates.
            const double cy = y + 0.5;
            xs.clear();
            for (const Edge& e : edges) {
                if (cy >= e.a.y && cy < e.b.y) {
                    xs.push_back({e.a.x + (cy - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y), e.dir});
                }
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                if (wind == 0) {
                    continue;
                }
                // Pixels whose centre x + 0.5 lies in [xs[i], xs[i + 1]).
                int from = std::max(0, static_cast<int>(std::ceil(xs[i].first - 0.5)));
                // A span from 10.2 to 12.6 runs from ceil(9.7) = 10 up to, but not including,
                // ceil(12.1) = 13. Pixels 10, 11 and 12 are painted, with centres 10.5 to 12.5.
                int to = std::min(page_.width, static_cast<int>(std::ceil(xs[i + 1].first - 0.5)));
                static const uint8_t black[3] = {0, 0, 0};
                for (int x = from; x < to; ++x) {
                    Put(x, y, black, g_.brush);
                }
            }
        }
    }

    // A bitmap character: its rows at the cursor's device pixel, the character's offsets from it.
    void DrawBitmapChar(const SoftFont& f, const xlfont::Char& ch) {
        // The dots are copied one to one, which fits only when a user unit is one dot of the font:
        // inches as the measure, equal resolutions and a matrix that does no more than shift.
        // Other cases throw, as there is no scaling here.
        if (measure_ != 0 || f.font.resolutionX != ux_ || f.font.resolutionY != uy_ || g_.ctm.b != 0 ||
            g_.ctm.c != 0 || g_.ctm.a != 1 || g_.ctm.d != 1) {
            throw Fail("a bitmap font not at the page's resolution and orientation");
        }
        Pt o = Dev(cur_);
        const int ox = static_cast<int>(std::lround(o.x)) + ch.leftOffset;
        // topOffset counts upwards from the cursor while page rows count downwards, hence the
        // minus.
        const int oy = static_cast<int>(std::lround(o.y)) - ch.topOffset;
        const size_t row = (ch.width + 7u) / 8u;
        static const uint8_t black[3] = {0, 0, 0};
        for (int j = 0; j < ch.height; ++j) {
            for (int i = 0; i < ch.width; ++i) {
                const int x = ox + i, y = oy + j;
                // The page test is needed because Put does not check its coordinates. Rows are
                // whole bytes with the leftmost dot in the top bit: at width 12 a row takes 2
                // bytes, and dot 9 is bit 6 of the second.
                if (x >= 0 && y >= 0 && x < page_.width && y < page_.height &&
                    ((ch.data[static_cast<size_t>(j) * row + static_cast<size_t>(i) / 8] >> (7 - i % 8)) &
                     1)) {
                    Put(x, y, black, g_.brush);
                }
            }
        }
    }

    // ---- Images and patterns

    struct Raster {
        bool pattern = false;
        int patternId = 0;
        int mapping = 0, depth = 0, sw = 0, sh = 0, dw = 0, dh = 0;
        int colorSpace = 1;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> rows; // unpacked, rowBytes each
        size_t rowBytes = 0;
        // When this is not empty, RasterRgb takes its pixels from here and ignores rows, depth and
        // palette.
        std::vector<uint8_t> jpeg; // decoded RGB rows when JPEG
        int jpegRows = 0;
    } raster_;

    void BeginRaster(const xldec::Operation& op, bool pattern) {
        raster_ = Raster{};
        raster_.pattern = pattern;
        raster_.mapping = static_cast<int>(Need(op, "ColorMapping").Int());
        raster_.depth = static_cast<int>(Need(op, "ColorDepth").Int());
        raster_.sw = static_cast<int>(Need(op, "SourceWidth").Int());
        raster_.sh = static_cast<int>(Need(op, "SourceHeight").Int());
        const xldec::Value& d = Need(op, "DestinationSize");
        raster_.dw = static_cast<int>(Num(d, 0));
        raster_.dh = static_cast<int>(Num(d, 1));
        // Copied at the start, so a colour space set before the raster ends does not change how
        // its rows are read.
        raster_.colorSpace = g_.colorSpace;
        raster_.palette = g_.palette;
        if (pattern) {
            raster_.patternId = static_cast<int>(Need(op, "PatternDefineID").Int());
        }
        static const int bits[] = {1, 4, 8};
        int bpp = raster_.depth >= 0 && raster_.depth <= 2 ? bits[raster_.depth] : 0;
        if (bpp == 0) {
            throw Fail("colour depth " + std::to_string(raster_.depth));
        }
        int comps = raster_.mapping == 0 && raster_.colorSpace == 2 ? 3 : 1;
        // Direct RGB has three components per pixel, other data one. Rows are rounded up to 4
        // bytes: 10 RGB pixels of 8 bits are 240 bits, and (240 + 31) / 32 * 4 = 32 bytes instead
        // of 30.
        raster_.rowBytes = (static_cast<size_t>(raster_.sw) * bpp * comps + 31) / 32 * 4;
    }

    void ReadRaster(const xldec::Operation& op) {
        const xldec::Attribute* cm = Find(op, "CompressMode");
        if (cm != nullptr && cm->value.Int() == 2) {
            DecodeJpeg(op.data);
            return;
        }
        if (op.rasterRowBytes != 0 && op.rasterRowBytes != raster_.rowBytes) {
            // The decoder counts rows without padding for some forms; keep its own row length.
            raster_.rowBytes = op.rasterRowBytes;
        }
        // An image can come in several reads; their rows are strung together and measured against
        // the height only in RasterRgb.
        raster_.rows.insert(raster_.rows.end(), op.raster.begin(), op.raster.end());
    }

    void DecodeJpeg(const std::vector<uint8_t>& data) {
        jpeg_decompress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        err.error_exit = [](j_common_ptr) { throw Fail("bad JPEG data"); };
        jpeg_create_decompress(&c);
        try {
            jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
            jpeg_read_header(&c, TRUE);
            // Asks for RGB so that a grey JPEG also yields the three bytes per pixel that the
            // buffer below is sized for. It has to be set after the header is read, which fills in
            // a default, and before decompression starts.
            c.out_color_space = JCS_RGB;
            jpeg_start_decompress(&c);
            std::vector<uint8_t> out(static_cast<size_t>(c.output_width) * c.output_height * 3);
            while (c.output_scanline < c.output_height) {
                JSAMPROW row = &out[static_cast<size_t>(c.output_scanline) * c.output_width * 3];
                jpeg_read_scanlines(&c, &row, 1);
            }
            jpeg_finish_decompress(&c);
            raster_.jpeg = out;
            raster_.jpegRows = static_cast<int>(c.output_height);
            // The decoded rows are this wide, and RasterRgb has to step by the same width or the
            // picture would shear. The height stays as the operator gave it.
            raster_.sw = static_cast<int>(c.output_width);
        } catch (...) {
            jpeg_destroy_decompress(&c);
            throw;
        }
        jpeg_destroy_decompress(&c);
    }

    // The raster as RGB pixels, sw x sh.
    std::vector<uint8_t> RasterRgb() const {
        const Raster& r = raster_;
        if (!r.jpeg.empty()) {
            // The buffer starts out white, so rows the JPEG does not supply stay white, and
            // surplus rows are dropped by the smaller copy length.
            std::vector<uint8_t> out(static_cast<size_t>(r.sw) * r.sh * 3, 255);
            std::memcpy(out.data(), r.jpeg.data(), std::min(out.size(), r.jpeg.size()));
            return out;
        }
        static const int bits[] = {1, 4, 8};
        int bpp = bits[r.depth];
        std::vector<uint8_t> out(static_cast<size_t>(r.sw) * r.sh * 3, 255);
        for (int y = 0; y < r.sh; ++y) {
            // Checked before the row is touched, so too little data throws: 10 rows of 32 bytes
            // need 320 bytes.
            if ((static_cast<size_t>(y) + 1) * r.rowBytes > r.rows.size()) {
                throw Fail("raster of " + std::to_string(r.rows.size()) + " bytes for " +
                           std::to_string(r.sh) + " rows");
            }
            const uint8_t* row = &r.rows[static_cast<size_t>(y) * r.rowBytes];
            for (int x = 0; x < r.sw; ++x) {
                uint8_t* o = &out[(static_cast<size_t>(y) * r.sw + x) * 3];
                if (r.mapping == 0 && r.colorSpace == 2) {
                    std::memcpy(o, row + static_cast<size_t>(x) * 3, 3); // 8 bits per component
                    continue;
                }
                int v;
                if (bpp == 8) {
                    v = row[x];
                } else if (bpp == 4) {
                    // The high half of a byte is the left pixel: for 0x3A, even x reads 3 and odd
                    // x reads 10.
                    v = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
                } else {
                    v = (row[x / 8] >> (7 - x % 8)) & 1;
                }
                if (r.mapping == 1) {
                    size_t k = r.colorSpace == 2 ? 3 : 1;
                    // Entry v takes k bytes from v * k on, so index 5 of an RGB palette needs 18
                    // bytes. The single byte of a grey palette is spread over all three colours.
                    if ((static_cast<size_t>(v) + 1) * k > r.palette.size()) {
                        throw Fail("palette index " + std::to_string(v) + " past the palette");
                    }
                    for (int c = 0; c < 3; ++c) {
                        o[c] = r.palette[static_cast<size_t>(v) * k + (k == 3 ? c : 0)];
                    }
                } else {
                    // Stretches the grey to the full range: 15 * 17 = 255 for 4 bits, 1 * 255 for
                    // 1 bit.
                    uint8_t g = static_cast<uint8_t>(bpp == 8 ? v : bpp == 4 ? v * 17 : v * 255);
                    o[0] = o[1] = o[2] = g;
                }
            }
        }
        return out;
    }

    void DrawImage() {
        NeedPage();
        std::vector<uint8_t> px = RasterRgb();
        const Raster& r = raster_;
        // The destination rectangle in user space at the cursor; pixels mapped back through the CTM.
        Matrix inv = g_.ctm.Inverse();
        Pt c[4] = {Dev(g_.cursor), Dev({g_.cursor.x + r.dw, g_.cursor.y}),
                   Dev({g_.cursor.x, g_.cursor.y + r.dh}), Dev({g_.cursor.x + r.dw, g_.cursor.y + r.dh})};
        // All four corners are needed for the bounding box, since under a rotation two opposite
        // ones do not span it.
        double minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
        for (const Pt& p : c) {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
        int x0 = std::max(0, static_cast<int>(std::ceil(minx)));
        int x1 = std::min(page_.width, static_cast<int>(std::ceil(maxx)));
        int y0 = std::max(0, static_cast<int>(std::ceil(miny)));
        int y1 = std::min(page_.height, static_cast<int>(std::ceil(maxy)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Pt u = inv.Apply({double(x), double(y)});
                double fx = u.x - g_.cursor.x, fy = u.y - g_.cursor.y;
                // The bounding box of a turned image holds pixels outside the image, which are
                // dropped here. A destination of zero width or height fails this test for each
                // pixel, so the divisions below do not meet a zero.
                if (fx < 0 || fy < 0 || fx >= r.dw || fy >= r.dh) {
                    continue;
                }
                // Takes a single source pixel without blending: with 100 source columns over 200
                // units, fx = 51 reads column 25.
                int sx = static_cast<int>(fx * r.sw / r.dw);
                int sy = static_cast<int>(fy * r.sh / r.dh);
                Put(x, y, &px[(static_cast<size_t>(sy) * r.sw + sx) * 3], g_.brush);
            }
        }
    }

    Options opt_;
    std::vector<Page>* pages_;
    const std::vector<xldec::StreamBody>* streams_;
    size_t streamsSeen_ = 0;
    // Points into the caller's list of stream bodies, which has to stay unchanged while the
    // Renderer is in use.
    std::map<std::string, const xldec::StreamBody*> defined_;
    int depth_ = 0;
    double ux_ = 600, uy_ = 600;
    int measure_ = 0;
    bool inPage_ = false;
    Page page_;
    GState g_;
    std::vector<GState> stack_;
    std::vector<SubPath> path_;
    // The current point and the start of the sub-path, both in user units; CloseSubPath goes back
    // to start_.
    Pt cur_, start_;
    std::map<int, RastPattern> patterns_;
    std::map<std::string, SoftFont> fonts_; // by name
    std::string headerName_, charName_;
    std::vector<uint8_t> header_;

public:
    // Name and offset of the operation in progress, public because Render reads it after an
    // exception.
    std::string where_;
};

} // namespace

// Appends the drawn pages to pages. Pages finished before a failure stay in the list, so a false
// result does not mean an empty one. error is written only on failure.
bool Render(const xldec::Result& stream, std::vector<Page>* pages, std::string* error, const Options& o) {
    if (!stream.ok) {
        *error = "the stream did not decode: " + stream.error;
        return false;
    }
    Renderer r(o, pages, &stream.streams);
    try {
        r.Run(stream.ops);
    } catch (const std::exception& e) {
        *error = r.where_ + ": " + e.what();
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Page& page) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failed set-up and a later write
    // error both free the structures and close the file here. info is tested first, as png may be
    // null.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < page.height; ++y) {
        // Rows lie one after another without padding, width * 3 bytes each, so row 2 of a page 100
        // wide starts at byte 600.
        png_write_row(png, const_cast<png_bytep>(&page.rgb[static_cast<size_t>(y) * page.width * 3]));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so its result tells whether they could be written.
    return std::fclose(f) == 0;
}

// Cuts out the first PCL XL stream, from the bracket that opens its header line, which is kept, up
// to the next UEL or the end of the job. An empty result means that no stream header was found.
std::vector<uint8_t> XlPartOfJob(const std::string& job) {
    size_t start = job.find(") HP-PCL XL");
    if (start == std::string::npos) {
        return {};
    }
    // The search begins at the stream, because a UEL at the front of the job would otherwise be
    // taken for its end.
    size_t end = job.find("\x1B%-12345X", start);
    if (end == std::string::npos) {
        end = job.size();
    }
    return std::vector<uint8_t>(job.begin() + static_cast<long>(start), job.begin() + static_cast<long>(end));
}

} // namespace xlraster
