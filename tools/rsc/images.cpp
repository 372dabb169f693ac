// The pictures: simple drawings by picture kind, written as BMP, ICO, CUR and RIFF AVI files.
#include "rsc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace rsc {
namespace {

// The sixteen standard colours, as palette indices of every depth.
enum Colour : uint8_t {
    // The order must match the rows of kRgb: Dib stores the value itself as the pixel at 4 and 8
    // bits and uses it as the row number at 24 bits.
    kBlack,
    kMaroon,
    kGreen,
    kOlive,
    kNavy,
    kPurple,
    kTeal,
    kSilver,
    kGrey,
    kRed,
    kLime,
    kYellow,
    kBlue,
    kFuchsia,
    kAqua,
    kWhite
};
// Each row is red, green, blue; Palette and Dib turn the order round to the blue, green, red of a
// DIB.
const uint8_t kRgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                             {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                             {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A drawing: colour indices and the shape (the pixels the picture covers).
struct Canvas {
    // Both arrays hold w * h entries row by row, so pixel (x, y) is at y * w + x.
    int w, h;
    // The shape is kept apart from the colour because a pixel drawn in white still counts as
    // covered, while an untouched one is also white but has shape 0. Masks and icon transparency
    // are made from the shape.
    std::vector<uint8_t> colour, shape;
    Canvas(int w_, int h_) : w(w_), h(h_), colour(w_ * h_, kWhite), shape(w_ * h_, 0) {}
    // Pixels outside the canvas are dropped without notice, so the drawing methods below, which
    // end up here, may be given coordinates that run over the edge.
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            colour[y * w + x] = c;
            shape[y * w + x] = 1;
        }
    }
    // A width or height of zero or less draws nothing, because the loops do not start.
    void Fill(int x, int y, int cw, int ch, uint8_t c) {
        for (int j = y; j < y + ch; ++j)
            for (int i = x; i < x + cw; ++i)
                Set(i, j, c);
    }
    // The edge replaces the outermost pixels of the fill, so the box with its edge covers exactly
    // cw by ch pixels.
    void Box(int x, int y, int cw, int ch, uint8_t fill, uint8_t edge) {
        Fill(x, y, cw, ch, fill);
        for (int i = x; i < x + cw; ++i)
            Set(i, y, edge), Set(i, y + ch - 1, edge);
        for (int j = y; j < y + ch; ++j)
            Set(x, j, edge), Set(x + cw - 1, j, edge);
    }
    // A pixel belongs to the disc if its centre, half a pixel in from its corner, is within r of
    // the centre. With centre (2.5, 2.5) and r = 1 that gives five pixels: (2, 2) and its four
    // direct neighbours. The loops reach one pixel further out so that truncating to int loses
    // nothing at the rim.
    void Disc(double cx, double cy, double r, uint8_t c) {
        for (int j = static_cast<int>(cy - r) - 1; j <= cy + r + 1; ++j)
            for (int i = static_cast<int>(cx - r) - 1; i <= cx + r + 1; ++i)
                if ((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy) <= r * r)
                    Set(i, j, c);
    }
    // Takes one step per pixel of the longer axis, both ends included, so the line has no gaps.
    // From (0, 0) to (4, 2), n is 4 and y runs 0, 0, 1, 1, 2. When both ends coincide n is 0, and
    // the test on n avoids a division by zero and draws the single point.
    void Line(int x0, int y0, int x1, int y1, uint8_t c) {
        int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int k = 0; k <= n; ++k)
            Set(x0 + (n ? (x1 - x0) * k / n : 0), y0 + (n ? (y1 - y0) * k / n : 0), c);
    }
};

// Digits of three by five dots.
const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                           "101101111001001", "111100111001111", "111100111101111", "111001001010010",
                           "111101111101111", "111101111001111"};

// Scales the dots by the largest whole factor that fits, at least 1, and centres the result. In a
// 16 by 16 cell s = min(5, 3) = 3, so the digit is 9 by 15 and starts 3 pixels from the left.
// Numbers above 9 show their last digit; d must not be negative, as it indexes the table.
void Digit(Canvas& c, int x, int y, int w, int h, int d, uint8_t colour) {
    int s = std::max(1, std::min(w / 3, h / 5));
    int ox = x + (w - 3 * s) / 2, oy = y + (h - 5 * s) / 2;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i)
            if (kDigits[d % 10][j * 3 + i] == '1')
                c.Fill(ox + i * s, oy + j * s, s, s, colour);
}

// Draws the sheet, then shades a silver triangle in the top right corner, where column k gets k +
// 1 pixels, and closes it with a black diagonal as a folded corner.
void Paper(Canvas& c, int x, int y, int w, int h, bool lines) {
    c.Box(x, y, w, h, kWhite, kBlack);
    int fold = std::max(2, std::min(w, h) / 5);
    for (int k = 0; k < fold; ++k)
        for (int i = 0; i <= k; ++i)
            c.Set(x + w - fold + k, y + i, kSilver);
    c.Line(x + w - fold - 1, y, x + w - 1, y + fold, kBlack);
    // Sheets of 8 pixels or less in either direction get no text lines. The right end varies with
    // the row so that the text looks ragged: for w = 24 the lines are shortened by 0, 3 or 6
    // pixels.
    if (lines && h > 8 && w > 8)
        for (int j = y + fold + 2; j < y + h - 3; j += std::max(2, h / 8))
            c.Line(x + 2, j, x + w - 3 - (j % 3) * w / 8, j, kGrey);
}

// Looks the name up first. The names stand for the bright colours, so "green" gives kLime and
// "cyan" gives kAqua.
uint8_t Swatch(const std::string& name, int variant) {
    static const std::pair<const char*, uint8_t> kNames[] = {
        {"black", kBlack}, {"blue", kBlue},     {"cyan", kAqua}, {"green", kLime}, {"magenta", kFuchsia},
        {"red", kRed},     {"yellow", kYellow}, {"grey", kGrey}, {"white", kWhite}};
    for (auto& [n, c] : kNames)
        if (name == n)
            return c;
    // An unlisted name falls back to the variant, which cycles through the first eight entries and
    // so does not yield white.
    return kNames[variant % 8].second;
}

void Draw(Canvas& c, const std::string& kind, const std::string& param, int x, int y, int w, int h, int v);

// Repeats a small mark along the longer side of a narrow strip, for places where a whole sheet
// would not be readable.
void Thin(Canvas& c, const std::string& kind, int x, int y, int w, int h, int v) {
    bool vertical = h >= w;
    int len = vertical ? h : w, thick = vertical ? w : h;
    // The marks start one pixel in, and the bound leaves at least one pixel free after a two-pixel
    // mark. A strip 16 long has a step of 3 and gets marks at 1, 4, 7, 10 and 13.
    for (int k = 1; k + 2 < len; k += std::max(3, len / 8)) {
        int a = vertical ? x + thick / 2 : x + k, b = vertical ? y + k : y + thick / 2;
        if (kind == "punch")
            c.Disc(a + 0.5, b + 0.5, std::max(1.0, thick / 3.0), kBlack);
        else if (kind == "staple")
            vertical ? c.Fill(x + 1, y + k, std::max(1, thick - 2), 2, kGrey)
                     : c.Fill(x + k, y + 1, 2, std::max(1, thick - 2), kGrey);
        else
            vertical ? c.Fill(x + (thick - 1) / 2, y + k, 1, 2, v % 2 ? kBlue : kGrey)
                     : c.Fill(x + k, y + (thick - 1) / 2, 2, 1, v % 2 ? kBlue : kGrey);
    }
}

// Draws one picture into the rectangle at (x, y), choosing the branch by kind. The variant v picks
// among the forms of a kind when the parameter does not settle it; it is used in remainders that
// index tables, so it must not be negative.
void Draw(Canvas& c, const std::string& kind, const std::string& param, int x, int y, int w, int h, int v) {
    // The margin m is a tenth of the shorter side but at least one pixel, and r is the radius that
    // fits inside it. For 32 by 32, m = 3, r = 13 and the centre is 16 pixels in.
    const int m = std::max(1, std::min(w, h) / 10);
    const int cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2 - m;
    // This test has to come first: the same kinds have full-size branches further down, which
    // would otherwise take the narrow strips too.
    if ((w <= 12 || h <= 12) && (kind == "punch" || kind == "staple" || kind == "line" || kind == "fold")) {
        Thin(c, kind, x, y, w, h, v);
    } else if (kind == "line" || kind == "fold") {
        c.Line(x + m, cy, x + w - 1 - m, cy, kGrey);
        c.Line(cx, y + m, cx, y + h - 1 - m, kGrey);
    } else if (kind == "paper" && (param == "portrait" || param == "landscape")) {
        // An upright or a lying sheet in the middle of the picture, its short side three quarters of its
        // long one.
        const int side = std::min(w, h) - 2 * m, shorter = side * 3 / 4;
        if (param == "portrait")
            Paper(c, cx - shorter / 2, cy - side / 2, shorter, side, true);
        else
            Paper(c, cx - side / 2, cy - shorter / 2, side, shorter, true);
    } else if (kind == "paper" || kind == "document") {
        Paper(c, x + m, y + m, w - 2 * m, h - 2 * m, true);
    } else if (kind == "outline") {
        c.Box(x, y, w, h, kWhite, kBlack);
    } else if (kind == "stack" || kind == "copies") {
        // Copies show two or three sheets by the parity of the variant, a stack shows three.
        int n = kind == "copies" ? 2 + v % 2 : 3, d = std::max(1, std::min(w, h) / 10);
        // Runs from the back sheet to the front one, so that nearer sheets cover those behind. The
        // front sheet, k = 0, lies lowest and furthest left and is the only one with text lines.
        for (int k = n - 1; k >= 0; --k)
            Paper(c, x + m + k * d, y + m + (n - 1 - k) * d, w - 2 * m - (n - 1) * d, h - 2 * m - (n - 1) * d,
                  k == 0);
        if (kind == "copies")
            Digit(c, x + m, y + h / 3, w / 2, h / 3, 1 + v, kBlue);
    } else if (kind == "printer") {
        c.Fill(x + w / 4, y + m, w / 2, h / 4, kWhite);
        c.Box(x + w / 4, y + m, w / 2, h / 4, kWhite, kBlack);
        c.Box(x + m, y + h / 4, w - 2 * m, h / 2, kSilver, kBlack);
        c.Fill(x + w / 4, y + h / 2, w / 2, std::max(1, h / 12), kBlack);
        c.Box(x + m + 1, y + 3 * h / 4, w - 2 * m - 2, h / 6, kGrey, kBlack);
        c.Set(x + w - 2 * m - 1, y + h / 3, kLime);
    } else if (kind == "arrow") {
        int dir = param == "left"    ? 0
                  : param == "right" ? 1
                  : param == "up"    ? 2
                  : param == "down"  ? 3
                                     : v % 4;
        for (int k = 0; k < r; ++k) {
            int a = k, b = r - k;
            for (int t = -b / 2; t <= b / 2; ++t) {
                if (dir == 0)
                    c.Set(x + m + a, cy + t, kBlue);
                else if (dir == 1)
                    c.Set(x + w - 1 - m - a, cy + t, kBlue);
                else if (dir == 2)
                    c.Set(cx + t, y + m + a, kBlue);
                else
                    c.Set(cx + t, y + h - 1 - m - a, kBlue);
            }
        }
        if (dir < 2)
            c.Fill(dir == 0 ? x + m + r / 2 : x + w / 2 - r / 2, cy - r / 4, r, std::max(1, r / 2), kBlue);
        else
            c.Fill(cx - r / 4, dir == 2 ? y + m + r / 2 : y + h / 2 - r / 2, std::max(1, r / 2), r, kBlue);
    } else if (kind == "staple" || kind == "punch" || kind == "binding" || kind == "margin") {
        Paper(c, x + m, y + m, w - 2 * m, h - 2 * m, false);
        // The variant chooses one of four sides for a binding; staples and holes use only whether
        // it is odd.
        int side = v % 4, pw = w - 2 * m, ph = h - 2 * m;
        if (kind == "staple") {
            int s = std::max(2, std::min(pw, ph) / 4);
            // Even variants get one slanted staple across the top left corner, odd ones two
            // upright staples along the left edge.
            if (side % 2 == 0)
                c.Line(x + m + 2, y + m + 2 + s, x + m + 2 + s, y + m + 2, kGrey);
            else
                c.Fill(x + m + 2, y + m + ph / 3, 2, s, kGrey),
                    c.Fill(x + m + 2, y + m + 2 * ph / 3 - s, 2, s, kGrey);
        } else if (kind == "punch") {
            // Two holes at thirds of the height or three at quarters: with ph = 24 they are
            // centred 8 and 16, or 6, 12 and 18 pixels down the sheet.
            for (int k = 1; k <= 2 + side % 2; ++k)
                c.Disc(x + m + 3.5, y + m + ph * k / (3.0 + side % 2), std::max(1.0, pw / 12.0), kBlack);
        } else if (kind == "binding") {
            // The bound edge is a bar an eighth of the shorter side thick, in the order left,
            // right, top, bottom.
            int t = std::max(1, std::min(pw, ph) / 8);
            if (side == 0)
                c.Fill(x + m, y + m, t, ph, kNavy);
            else if (side == 1)
                c.Fill(x + m + pw - t, y + m, t, ph, kNavy);
            else if (side == 2)
                c.Fill(x + m, y + m, pw, t, kNavy);
            else
                c.Fill(x + m, y + m + ph - t, pw, t, kNavy);
        } else {
            // The margin is a dotted rectangle, every second pixel set, inset by a sixth of the
            // shorter side.
            int t = std::max(2, std::min(pw, ph) / 6);
            for (int i = x + m + t; i < x + m + pw - t; i += 2)
                c.Set(i, y + m + t, kBlue), c.Set(i, y + m + ph - t, kBlue);
            for (int j = y + m + t; j < y + m + ph - t; j += 2)
                c.Set(x + m + t, j, kBlue), c.Set(x + m + pw - t, j, kBlue);
        }
    } else if (kind == "swatch") {
        c.Box(x + m, y + m, w - 2 * m, h - 2 * m, Swatch(param, v), kBlack);
    } else if (kind == "checks") {
        int s = w; // three square states stacked: none, unchecked, checked
        // Only whole squares are drawn; a remainder below the last one stays untouched. If Picture
        // has already cut the strip into square cells, this loop runs once and the state comes
        // from the variant alone.
        for (int k = 0; k < h / s; ++k) {
            int oy = y + k * s;
            int state = (k + v) % 3;
            if (state >= 1)
                c.Box(x + 1, oy + 1, s - 2, s - 2, kWhite, kBlack);
            if (state == 2)
                for (int t = 0; t < s / 2; ++t) {
                    // The tick falls for a quarter of the square and then climbs. For s = 16 the
                    // offsets below the middle are 0, 1, 2, 3, 4, 3, 2, 1; the second Set repeats
                    // the stroke one row lower to make it two pixels thick.
                    c.Set(x + 3 + t, oy + s / 2 + std::min(t, s / 4) - (t > s / 4 ? t - s / 4 : 0), kBlack);
                    c.Set(x + 3 + t, oy + s / 2 + 1 + std::min(t, s / 4) - (t > s / 4 ? t - s / 4 : 0),
                          kBlack);
                }
        }
    } else if (kind == "stop") {
        c.Disc(cx, cy, r + 0.5, kRed);
        c.Fill(cx - r / 2, cy - std::max(1, r / 5), r, std::max(2, 2 * r / 5), kWhite);
    } else if (kind == "info") {
        c.Disc(cx, cy, r + 0.5, kBlue);
        c.Fill(cx - std::max(1, r / 5), cy - r / 6, std::max(2, 2 * r / 5), r * 2 / 3, kWhite);
        c.Fill(cx - std::max(1, r / 5), cy - r / 2, std::max(2, 2 * r / 5), std::max(1, r / 4), kWhite);
    } else if (kind == "bulb") {
        c.Disc(cx, cy - r / 4, r * 0.7, kYellow);
        c.Fill(cx - r / 3, cy + r / 3, 2 * r / 3 + 1, r / 2, kGrey);
    } else if (kind == "user") {
        c.Disc(cx, y + m + r / 2.0, r / 2.5, kOlive);
        c.Disc(cx, y + h - m, r * 0.8, kNavy);
    } else if (kind == "lock") {
        // The shackle is drawn first because the body then covers its lower half.
        c.Box(cx - r / 2, cy - r / 2, std::max(2, r - 1), std::max(2, r), kWhite, kBlack);
        c.Box(cx - r * 3 / 4, cy, std::max(3, 3 * r / 2), std::max(3, 3 * r / 4), kOlive, kBlack);
    } else if (kind == "box") {
        c.Box(x + m, cy - r / 2, w - 2 * m, r + r / 2, kOlive, kBlack);
        c.Fill(x + m, cy - r / 2, w - 2 * m, std::max(1, r / 4), kMaroon);
    } else if (kind == "delete") {
        // Three diagonals side by side in each direction make the strokes of the cross thick
        // enough to see.
        for (int t = -1; t <= 1; ++t)
            c.Line(x + m + t + 1, y + m, x + w - 1 - m + t, y + h - 1 - m, kRed),
                c.Line(x + w - 1 - m + t, y + m, x + m + t + 1, y + h - 1 - m, kRed);
    } else if (kind == "digit") {
        // The number of the parameter side by side ("~N" turned by 180 degrees); the variant without one.
        const bool turned = !param.empty() && param[0] == '~';
        std::string number = turned ? param.substr(1) : param;
        // After this the number is non-empty and all digits, which the division by n and the
        // subtraction of '0' below rely on.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            number = std::to_string(v % 10);
        // The digits share the width evenly and leftover columns stay blank at the right: three
        // digits in 32 pixels get 10 each.
        const int n = static_cast<int>(number.size()), dw = w / n;
        for (int k = 0; k < n; ++k)
            Digit(c, x + k * dw, y, dw, h, number[k] - '0', kBlack);
        // Turning by 180 degrees swaps each pixel with the one opposite through the centre, colour
        // and shape together.
        if (turned) {
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    // These indices go straight into the arrays without the bounds test of Set, so
                    // the rectangle must lie wholly inside the canvas.
                    const int a = (y + j) * c.w + x + i, b = (y + h - 1 - j) * c.w + x + w - 1 - i;
                    // Each pair is met twice in the loops; swapping only when a < b does it once,
                    // as a second swap would undo the first.
                    if (a < b)
                        std::swap(c.colour[a], c.colour[b]), std::swap(c.shape[a], c.shape[b]);
                }
            }
        }
    } else if (kind == "nup") {
        Paper(c, x + m, y + m, w - 2 * m, h - 2 * m, false);
        // One, two or three pages each way by the variant. With w = 32 and m = 3, three columns
        // are 8 pixels apart and the boxes 7 wide, which leaves a gap of one.
        int n = 1 + v % 3, cw = (w - 2 * m - 2) / n, ch = (h - 2 * m - 2) / n;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                c.Box(x + m + 1 + i * cw, y + m + 1 + j * ch, std::max(2, cw - 1), std::max(2, ch - 1),
                      kSilver, kGrey);
    } else if (kind == "booklet") {
        c.Box(x + m, y + m, w / 2 - m, h - 2 * m, kWhite, kBlack);
        c.Box(x + w / 2, y + m, w / 2 - m, h - 2 * m, kWhite, kBlack);
        c.Fill(x + w / 2 - 1, y + m, 2, h - 2 * m, kNavy);
    } else if (kind == "quality") {
        // Six upright colour bands. The band number is taken from the full width, so the margins
        // trim the first and last bands.
        for (int j = y + m; j < y + h - m; ++j)
            for (int i = x + m; i < x + w - m; ++i)
                c.Set(i, j,
                      static_cast<uint8_t>(std::array<uint8_t, 6>{kRed, kYellow, kLime, kAqua, kBlue,
                                                                  kFuchsia}[(i - x) * 6 / w]));
        c.Disc(cx, cy, r / 2.0, v % 2 ? kWhite : kBlack);
    } else if (kind == "pattern") {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                c.Set(i, j, ((i / 4 + j / 4) % 2) ? kSilver : kGrey);
    } else if (kind == "tabs") {
        // One to five tabs in six equal slots down the right edge; the sheet is then narrowed by
        // the tab width so that the two do not overlap.
        int n = 1 + v % 5, tw = (w - 2 * m) / 6;
        for (int k = 0; k < n; ++k)
            c.Box(x + w - m - tw, y + m + k * (h - 2 * m) / 6, tw, (h - 2 * m) / 6 - 1, kYellow, kBlack);
        Paper(c, x + m, y + m, w - 2 * m - tw, h - 2 * m, true);
    } else if (kind == "font") {
        c.Line(x + m, y + h - 1 - m, cx, y + m, kBlack);
        c.Line(cx, y + m, x + w - 1 - m, y + h - 1 - m, kBlack);
        c.Line(x + w / 3, cy + r / 3, x + 2 * w / 3, cy + r / 3, kBlack);
    } else if (kind == "setting") {
        // The icons of the settings panel: a small picture of one setting kind each.
        static const char* kPanel[] = {"paper",   "staple", "punch",   "copies",  "swatch",  "nup",
                                       "booklet", "arrow",  "binding", "printer", "quality", "margin"};
        c.Box(x, y, w, h, kWhite, kSilver);
        // The variant is split in two: its remainder picks the kind and its quotient becomes the
        // variant of that kind. For v = 29, 29 % 12 = 5 gives "nup" and 29 / 12 = 2 gives its
        // three by three grid. "setting" is not in the list, so the recursion goes one level deep.
        Draw(c, kPanel[v % 12], "", x + 2, y + 2, w - 4, h - 4, v / 12);
    } else if (kind == "cover" || kind == "sheet") {
        Paper(c, x + m, y + m, w - 2 * m, h - 2 * m, kind == "sheet");
        if (kind == "cover")
            c.Fill(x + m + 1, y + m + 1, w - 2 * m - 2, std::max(1, (h - 2 * m) / 4), Swatch("", v + 1));
    } else if (kind == "wait") {
        Paper(c, x + m, y + m, w - 2 * m, h - 2 * m, false);
        // The dot moves a twelfth of a turn per variant, starting at the right and going
        // clockwise, as y grows downwards. AviFile passes the frame number here, so twelve frames
        // make one full turn.
        int k = v % 12;
        double a = k * 3.14159265 / 6;
        c.Disc(cx + std::cos(a) * r * 0.6, cy + std::sin(a) * r * 0.6, std::max(1.5, r / 4.0), kBlue);
    } else {
        // An unknown kind is not an error; it gives a plain silver box.
        c.Box(x + m, y + m, w - 2 * m, h - 2 * m, kSilver, kBlack);
    }
}

// With cells, the picture is a column of squares as wide as the canvas, each with the next
// variant: 16 by 48 holds three, drawn with variant, variant + 1 and variant + 2.
void Picture(Canvas& c, const std::string& kind, const std::string& param, bool cells, int variant) {
    if (cells) {
        for (int k = 0; k * c.w < c.h; ++k)
            Draw(c, kind, param, 0, k * c.w, c.w, c.w, variant + k);
    } else {
        Draw(c, kind, param, 0, 0, c.w, c.h, variant);
    }
}

// Appends little-endian, as the file formats here require; bits above the low sixteen are dropped.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(v & 0xFF);
    o.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}
void PutTag(std::vector<uint8_t>& o, const char* t) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<uint8_t>(t[i]));
}
// Fills in a size field that was written as 0 because its value is known only once the contents
// have been appended. The four bytes at that position must already exist.
void Patch32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o[at + i] = (v >> (8 * i)) & 0xFF;
}

// DIB rows are padded to a multiple of 32 bits. At one bit, 17 pixels take 4 bytes and 33 take 8;
// at 24 bits, 5 pixels need 15 bytes and take 16.
uint32_t Stride(int w, int depth) {
    return ((w * depth + 31) / 32) * 4;
}

// Palette entries of a depth: the sixteen colours first, then a grey ramp.
std::vector<uint8_t> Palette(int depth) {
    std::vector<uint8_t> p;
    // A depth of 24 has no palette, so the result is empty and callers can use its size without a
    // special case.
    int n = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 0;
    for (int i = 0; i < n; ++i) {
        uint8_t r, g, b;
        if (depth == 1)
            r = g = b = i ? 255 : 0;
        else if (i < 16)
            r = kRgb[i][0], g = kRgb[i][1], b = kRgb[i][2];
        else
            r = g = b = static_cast<uint8_t>((i - 16) * 255 / 239);
        // Entries are blue, green, red and a reserved zero. The ramp maps entries 16 to 255 onto
        // greys from 0 to 255.
        p.insert(p.end(), {b, g, r, 0});
    }
    return p;
}

// Header, palette and bottom-up rows of a picture. Values are colour indices; for one bit, 1 is white.
void Dib(std::vector<uint8_t>& o, int w, int h, int depth, const std::vector<uint8_t>& px, int heightField) {
    // The 40 bytes are a BITMAPINFOHEADER. The header's height is passed apart from h because an
    // icon declares twice the rows that are written here.
    Put32(o, 40);
    Put32(o, w);
    Put32(o, heightField);
    Put16(o, 1);
    Put16(o, depth);
    Put32(o, 0);
    Put32(o, Stride(w, depth) * h);
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    Put32(o, 2835);
    Put32(o, 2835);
    auto pal = Palette(depth);
    Put32(o, static_cast<uint32_t>(pal.size() / 4));
    Put32(o, 0);
    o.insert(o.end(), pal.begin(), pal.end());
    uint32_t stride = Stride(w, depth);
    // A positive height in the header means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            uint8_t v = px[y * w + x];
            if (depth == 24) {
                row[x * 3] = kRgb[v][2], row[x * 3 + 1] = kRgb[v][1], row[x * 3 + 2] = kRgb[v][0];
            } else if (depth == 8) {
                row[x] = v;
            } else if (depth == 4) {
                // The left pixel of a pair takes the high half of the byte: colours 9 and 12 give
                // 0x9C.
                row[x / 2] |= (x % 2) ? v : v << 4;
            } else if (v) {
                // The leftmost pixel is the highest bit; the row starts as zeros, so only white
                // pixels need setting.
                row[x / 8] |= 0x80 >> (x % 8);
            }
        }
        o.insert(o.end(), row.begin(), row.end());
    }
}

// For one bit, any colour other than black counts as white.
std::vector<uint8_t> ForDepth(const std::vector<uint8_t>& colour, int depth) {
    if (depth != 1)
        return colour;
    std::vector<uint8_t> out(colour.size());
    for (size_t i = 0; i < colour.size(); ++i)
        out[i] = colour[i] == kBlack ? 0 : 1;
    return out;
}

// The pixels of a bitmap row: an image black wherever its mask is white; a mask black on the shapes of
// every image that uses it and white elsewhere.
std::vector<uint8_t> Pixels(const Module& m, const Bitmap& b) {
    std::vector<uint8_t> px(b.w * b.h);
    // A mask has no drawing of its own; it is derived from the images that name it, so it follows
    // when one of them changes.
    if (b.picture == "mask") {
        std::vector<uint8_t> shape(b.w * b.h, 0);
        for (const Bitmap& i : m.bitmaps)
            if (i.picture != "mask" && i.mask == b.id) {
                Canvas c(i.w, i.h);
                // Must use the same arguments as the call for the image itself below, or mask and
                // image would no longer match.
                Picture(c, i.picture, i.param, i.cells, i.id);
                // The index is a flat position, so image and mask need the same width and height.
                // The shapes of several images are joined.
                for (size_t k = 0; k < shape.size(); ++k)
                    shape[k] |= c.shape[k];
            }
        // White is 1 at one bit but the palette index kWhite at other depths. A mask that no image
        // uses comes out entirely white.
        for (size_t k = 0; k < px.size(); ++k)
            px[k] = shape[k] ? uint8_t{kBlack} : uint8_t(b.depth == 1 ? 1 : kWhite);
        return px;
    }
    Canvas c(b.w, b.h);
    Picture(c, b.picture, b.param, b.cells, b.id);
    // A mask id of 0 means no mask, and the canvas is kept as drawn. Otherwise the uncovered
    // pixels turn black, so that the usual drawing, AND with the mask and then OR with the image,
    // leaves the background there unchanged.
    for (size_t k = 0; k < px.size(); ++k)
        px[k] = !b.mask || c.shape[k] ? c.colour[k] : uint8_t{kBlack};
    return ForDepth(px, b.depth);
}

// Builds each image body first, because the directory at the front of the file needs their sizes
// and offsets.
std::vector<uint8_t> IconFile(const std::string& picture, const std::vector<IconImage>& images, bool cursor,
                              int hotX, int hotY, int variant) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const IconImage& im : images) {
        Canvas c(im.w, im.h);
        if (cursor) {
            // An arrow whose tip is the hot spot, or a cross centred on it.
            if (picture == "cross") {
                c.Fill(hotX - 7, hotY, 15, 1, kBlack);
                c.Fill(hotX, hotY - 7, 1, 15, kBlack);
            } else {
                // The arrow widens by one pixel every two rows. Row 6 spans columns 0 to 4, black
                // at both ends and white between; the last row is wholly black and closes the
                // outline.
                for (int j = 0; j < 16; ++j)
                    for (int i = 0; i <= j / 2 + 1 && i < 10; ++i)
                        c.Set(hotX + i, hotY + j, (i == 0 || i == j / 2 + 1 || j == 15) ? kBlack : kWhite);
            }
        } else {
            Draw(c, picture, "", 0, 0, im.w, im.h, variant);
        }
        std::vector<uint8_t> xorPx(c.w * c.h), andPx(c.w * c.h);
        for (size_t i = 0; i < xorPx.size(); ++i) {
            // Outside the shape the colour is black and the AND bit 1, which leaves the screen as
            // it is; inside, the AND bit is 0 and the colour replaces the screen.
            xorPx[i] = c.shape[i] ? c.colour[i] : uint8_t{kBlack};
            andPx[i] = c.shape[i] ? 0 : 1;
        }
        std::vector<uint8_t> o;
        // The height in the header is doubled because it counts the colour rows and the AND mask
        // rows together.
        Dib(o, im.w, im.h, im.depth, ForDepth(xorPx, im.depth), im.h * 2);
        // The AND mask follows, one bit per pixel, bottom-up, without its own header.
        uint32_t stride = Stride(im.w, 1);
        for (int y = im.h - 1; y >= 0; --y) {
            std::vector<uint8_t> row(stride, 0);
            for (int x = 0; x < im.w; ++x)
                if (andPx[y * im.w + x])
                    row[x / 8] |= 0x80 >> (x % 8);
            o.insert(o.end(), row.begin(), row.end());
        }
        bodies.push_back(o);
    }
    std::vector<uint8_t> f;
    Put16(f, 0);
    Put16(f, cursor ? 2 : 1);
    Put16(f, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: with two images
    // the first body is at 38.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& im = images[i];
        // Width and height are single bytes in which 0 stands for 256.
        f.push_back(im.w >= 256 ? 0 : im.w);
        f.push_back(im.h >= 256 ? 0 : im.h);
        // The number of colours, 2 or 16, also has only one byte, so 0 is written from 8 bits
        // upwards.
        f.push_back(im.depth >= 8 ? 0 : 1 << im.depth);
        f.push_back(0);
        // A cursor holds its hot spot in the two fields where an icon has its planes and bit
        // depth.
        Put16(f, cursor ? hotX : 1);
        Put16(f, cursor ? hotY : im.depth);
        Put32(f, static_cast<uint32_t>(bodies[i].size()));
        Put32(f, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    // The bodies must follow in the order of the directory, since the offsets were added up that
    // way.
    for (auto& b : bodies)
        f.insert(f.end(), b.begin(), b.end());
    return f;
}

// An uncompressed RIFF AVI of one 8-bit video stream, no sound.
std::vector<uint8_t> AviFile(const Avi& a) {
    const uint32_t frameSize = Stride(a.w, 8) * a.h;
    std::vector<uint8_t> o;
    PutTag(o, "RIFF");
    // Size of the whole RIFF chunk, patched at the very end.
    Put32(o, 0);
    PutTag(o, "AVI ");
    PutTag(o, "LIST");
    // Remembers where the list's size field is. The size counts what follows the field, hence the
    // 4 subtracted when it is patched.
    size_t hdrl = o.size();
    Put32(o, 0);
    PutTag(o, "hdrl");
    PutTag(o, "avih");
    Put32(o, 56);
    Put32(o, a.period);
    Put32(o, frameSize * 1000000u / a.period);
    Put32(o, 0);
    Put32(o, 0x10); // AVIF_HASINDEX
    Put32(o, a.frames);
    Put32(o, 0);
    Put32(o, 1);
    Put32(o, frameSize);
    Put32(o, a.w);
    Put32(o, a.h);
    for (int i = 0; i < 4; ++i)
        Put32(o, 0);
    PutTag(o, "LIST");
    size_t strl = o.size();
    Put32(o, 0);
    PutTag(o, "strl");
    PutTag(o, "strh");
    Put32(o, 56);
    PutTag(o, "vids");
    PutTag(o, "DIB ");
    Put32(o, 0);
    Put16(o, 0);
    Put16(o, 0);
    Put32(o, 0);
    Put32(o, a.period); // scale
    Put32(o, 1000000);  // rate: frames per second = rate / scale
    Put32(o, 0);
    Put32(o, a.frames);
    Put32(o, frameSize);
    Put32(o, 0xFFFFFFFF);
    Put32(o, 0);
    Put16(o, 0);
    Put16(o, 0);
    Put16(o, a.w);
    Put16(o, a.h);
    PutTag(o, "strf");
    std::vector<uint8_t> bi;
    std::vector<Canvas> frames;
    // The frames are drawn before the stream format is written because that takes its header and
    // palette from the first one; there must be at least one frame.
    for (int k = 0; k < a.frames; ++k) {
        Canvas c(a.w, a.h);
        Draw(c, "wait", "", 0, 0, a.w, a.h, k);
        frames.push_back(c);
    }
    {
        std::vector<uint8_t> tmp;
        Dib(tmp, a.w, a.h, 8, frames[0].colour, a.h);
        // Keeps the 40-byte header and the 256 palette entries and drops the pixels, as the format
        // chunk describes the stream only.
        bi.assign(tmp.begin(), tmp.begin() + 40 + 256 * 4);
    }
    Put32(o, static_cast<uint32_t>(bi.size()));
    o.insert(o.end(), bi.begin(), bi.end());
    // The stream list is nested in the header list and both end here, so both sizes are taken
    // before anything else is appended.
    Patch32(o, strl, static_cast<uint32_t>(o.size() - strl - 4));
    Patch32(o, hdrl, static_cast<uint32_t>(o.size() - hdrl - 4));
    PutTag(o, "LIST");
    size_t movi = o.size();
    Put32(o, 0);
    PutTag(o, "movi");
    std::vector<uint32_t> offsets;
    for (const Canvas& c : frames) {
        std::vector<uint8_t> tmp;
        Dib(tmp, a.w, a.h, 8, c.colour, a.h);
        // Index offsets count from the "movi" tag, not from the start of the file: the first frame
        // is at 4, the next one frameSize + 8 later.
        offsets.push_back(static_cast<uint32_t>(o.size() - movi - 4));
        PutTag(o, "00db");
        Put32(o, frameSize);
        // Only the rows at the end of the DIB are stored, since the palette is already in the
        // format chunk. The padded rows keep the chunk length even, as RIFF requires.
        o.insert(o.end(), tmp.end() - frameSize, tmp.end());
    }
    Patch32(o, movi, static_cast<uint32_t>(o.size() - movi - 4));
    PutTag(o, "idx1");
    Put32(o, 16 * a.frames);
    for (uint32_t off : offsets) {
        PutTag(o, "00db");
        Put32(o, 0x10); // AVIIF_KEYFRAME
        Put32(o, off);
        Put32(o, frameSize);
    }
    // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
    Patch32(o, 4, static_cast<uint32_t>(o.size() - 8));
    return o;
}

} // namespace

std::vector<uint8_t> BitmapFile(const Module& m, const Bitmap& b) {
    std::vector<uint8_t> dib;
    Dib(dib, b.w, b.h, b.depth, Pixels(m, b), b.h);
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    Put32(f, static_cast<uint32_t>(14 + dib.size()));
    Put32(f, 0);
    // Offset of the pixels from the start of the file: 54 at 24 bits, 118 at 4 bits with its 64
    // bytes of palette.
    Put32(f, 14 + 40 + static_cast<uint32_t>(Palette(b.depth).size()));
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

// Returns file contents by name. The id is part of the name and also the variant of the drawing,
// so renumbering a picture can change how it looks, and of two entries of one kind with the same
// id the later replaces the earlier.
std::map<std::string, std::vector<uint8_t>> Images(const Module& m) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const Bitmap& b : m.bitmaps)
        out["bmp" + std::to_string(b.id) + ".bmp"] = BitmapFile(m, b);
    for (const Icon& i : m.icons)
        out["ico" + std::to_string(i.id) + ".ico"] = IconFile(i.picture, i.images, false, 0, 0, i.id);
    for (const Cursor& c : m.cursors)
        out["cur" + std::to_string(c.id) + ".cur"] =
            IconFile(c.picture, {IconImage{c.w, c.h, 1}}, true, c.hotX, c.hotY, c.id);
    for (const Avi& a : m.avis)
        out["avi" + std::to_string(a.id) + ".avi"] = AviFile(a);
    return out;
}

} // namespace rsc
