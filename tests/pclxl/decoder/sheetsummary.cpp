// The sheet summary of a decoded job: a page transform followed through SetPageOrigin, SetPageRotation and
// SetPageScale as the protocol composes them (each relative to the transformed system).
#include "sheetsummary.h"

#include <cmath>

namespace xldec {
namespace {

// x' = a x + c y + e, y' = b x + d y + f.
struct Ctm {
    // The defaults form the identity, so assigning a fresh Ctm resets the transform. angle and
    // scale run beside the matrix, so a Placement can report them without working them back from
    // its terms.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    int angle = 0;
    double scale = 1;

    // The shift is given in the current axes, so it passes through the matrix first: after
    // Scale(2, 2), Translate(10, 0) moves e by 20, not 10.
    void Translate(double x, double y) {
        e += a * x + c * y;
        f += b * x + d * y;
    }
    // A turn of the coordinate system by the given degrees.
    void Rotate(int degrees) {
        double r = degrees * M_PI / 180.0;
        // M_PI is not exact, so the cosine of 90 degrees comes out near 6e-17. Rounding to nine
        // decimals turns quarter turns into exact 0, 1 and -1 and keeps that residue out of later
        // origins.
        double cs = std::round(std::cos(r) * 1e9) / 1e9, sn = std::round(std::sin(r) * 1e9) / 1e9;
        double na = a * cs + c * sn, nb = b * cs + d * sn, nc = -a * sn + c * cs, nd = -b * sn + d * cs;
        a = na, b = nb, c = nc, d = nd;
        // The second modulo folds negative sums into 0 to 359: 0 - 90 gives -90, then 270.
        angle = ((angle + degrees) % 360 + 360) % 360;
    }
    void Scale(double sx, double sy) {
        a *= sx, b *= sx, c *= sy, d *= sy;
        scale *= sx;
    }
};

double Number(const Value& v, size_t i) {
    return v.real ? v.Real(i) : static_cast<double>(v.Int(i));
}

} // namespace

// Walks the operators once with one running transform. A side is pushed at BeginPage and then
// filled in place through sides.back() until EndPage.
std::vector<Side> SummariseSides(const Result& r) {
    std::vector<Side> sides;
    Side kept;
    Ctm ctm;
    bool open = false;
    for (const Operation& op : r.ops) {
        if (op.name == "BeginPage") {
            Side s;
            s.source = kept.source;
            s.size = kept.size;
            s.mediaType = kept.mediaType;
            s.orientation = op.At(0x28).Int();
            if (const Attribute* a = op.Find(0x26)) {
                s.source = static_cast<int>(a->value.Int());
            }
            if (const Attribute* a = op.Find(0x25)) {
                s.size = a->value.array ? a->value.Text() : std::to_string(a->value.Int());
            } else if (const Attribute* a = op.Find(0x2F)) {
                s.size = std::to_string(a->value.Int(0)) + "x" + std::to_string(a->value.Int(1));
            }
            if (const Attribute* a = op.Find(0x27)) {
                s.mediaType = a->value.Text();
            }
            if (const Attribute* a = op.Find(0x35)) {
                s.duplex = static_cast<int>(a->value.Int());
            }
            // Saved before copies, streams and pages are filled in; the next BeginPage takes
            // source, size and media type from it.
            kept = s;
            sides.push_back(s);
            ctm = Ctm{};
            open = true;
        } else if (!open) {
            // Operators between pages are skipped, so sides.back() below is not reached while the
            // list is still empty.
            continue;
        } else if (op.name == "EndPage") {
            if (const Attribute* a = op.Find(0x31)) {
                sides.back().copies = static_cast<int>(a->value.Int());
            }
            open = false;
        } else if (op.name == "SetPageDefaultCTM") {
            ctm = Ctm{};
        } else if (op.name == "SetPageOrigin") {
            const Value& v = op.At(0x2A);
            ctm.Translate(Number(v, 0), Number(v, 1));
        } else if (op.name == "SetPageRotation") {
            ctm.Rotate(static_cast<int>(std::lround(Number(op.At(0x29), 0))));
        } else if (op.name == "SetPageScale") {
            const Value& v = op.At(0x2B);
            ctm.Scale(Number(v, 0), Number(v, 1));
        } else if (op.name == "ExecStream") {
            sides.back().streams.push_back(op.At(0x8B).Text());
        } else if (op.name == "Rectangle") {
            const Value& box = op.At(0x42);
            double w = Number(box, 2) - Number(box, 0), h = Number(box, 3) - Number(box, 1);
            // The box is measured in its own units, before the page transform, so a scaled page
            // keeps its number: a box 60 wide and 37 high is marker 3.
            if (std::lround(h) == kMarkerHeight && std::lround(w) % kMarkerStep == 0 && w > 0) {
                Placement p;
                p.marker = static_cast<int>(std::lround(w) / kMarkerStep);
                p.x = ctm.e;
                p.y = ctm.f;
                p.rotation = ctm.angle;
                p.scale = ctm.scale;
                sides.back().pages.push_back(p);
            }
        }
    }
    return sides;
}

// The bar goes before each side but the first, so a blank side still leaves an empty field and
// positions stay countable.
std::string MarkerList(const std::vector<Side>& sides) {
    std::string out;
    for (size_t i = 0; i < sides.size(); i++) {
        if (i != 0) {
            out += '|';
        }
        for (size_t k = 0; k < sides[i].pages.size(); k++) {
            out += (k != 0 ? "," : "") + std::to_string(sides[i].pages[k].marker);
        }
    }
    return out;
}

} // namespace xldec
