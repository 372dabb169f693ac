// shlwapi.dll's colour conversions: RGB (0 to 255 a channel) and hue, luminance and saturation on the scale
// 0 to 240, in integer steps rounded to the nearest. A grey has saturation 0 and the hue 160 (no hue).
#include <shlwapi.h>

namespace {

constexpr int kHls = 240;
constexpr int kRgb = 255;
// 160, the hue reported for greys. Pure blue has it too, so saturation 0 is what marks a grey.
constexpr int kNoHue = kHls * 2 / 3;

// One channel from the two magic values and a hue (any value; brought into 0..239).
int HueToChannel(int n1, int n2, int hue) {
    while (hue < 0)
        hue += kHls;
    while (hue >= kHls)
        hue -= kHls;
    // Sixths of the circle are 40 steps wide: the channel rises from n1 to n2 over 0 to 39, stays
    // at n2 to 119, falls over 120 to 159 and is n1 from there. Adding 20, half of 40, rounds the
    // division.
    if (hue < kHls / 6)
        return n1 + ((n2 - n1) * hue + kHls / 12) / (kHls / 6);
    if (hue < kHls / 2)
        return n2;
    if (hue < kHls * 2 / 3)
        return n1 + ((n2 - n1) * (kHls * 2 / 3 - hue) + kHls / 12) / (kHls / 6);
    return n1;
}

} // namespace

extern "C" void WINAPI ColorRGBToHLS(COLORREF clrRGB, WORD* pwHue, WORD* pwLuminance, WORD* pwSaturation) {
    const int r = GetRValue(clrRGB), g = GetGValue(clrRGB), b = GetBValue(clrRGB);
    const int cMax = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int cMin = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int l = ((cMax + cMin) * kHls + kRgb) / (2 * kRgb);
    int h = kNoHue, s = 0;
    if (cMax != cMin) {
        const int sum = cMax + cMin, diff = cMax - cMin;
        // The divisor is the distance to black in the darker half and to white in the lighter
        // half. Neither is zero here, since the channels differ.
        s = l <= kHls / 2 ? (diff * kHls + sum / 2) / sum
                          : (diff * kHls + (2 * kRgb - sum) / 2) / (2 * kRgb - sum);
        // Each channel's distance from the maximum, on a scale of 0 to 40.
        const int rd = ((cMax - r) * (kHls / 6) + diff / 2) / diff;
        const int gd = ((cMax - g) * (kHls / 6) + diff / 2) / diff;
        const int bd = ((cMax - b) * (kHls / 6) + diff / 2) / diff;
        if (r == cMax)
            h = bd - gd;
        else if (g == cMax)
            h = kHls / 3 + rd - bd;
        else
            h = kHls * 2 / 3 + gd - rd;
        // Magenta (255, 0, 255) takes the red branch with bd 0 and gd 40, so h is -40 and wraps to
        // 200.
        if (h < 0)
            h += kHls;
        if (h >= kHls)
            h -= kHls;
    }
    if (pwHue)
        *pwHue = static_cast<WORD>(h);
    if (pwLuminance)
        *pwLuminance = static_cast<WORD>(l);
    if (pwSaturation)
        *pwSaturation = static_cast<WORD>(s);
}

extern "C" COLORREF WINAPI ColorHLSToRGB(WORD wHue, WORD wLuminance, WORD wSaturation) {
    const int h = wHue, l = wLuminance > kHls ? kHls : wLuminance,
              s = wSaturation > kHls ? kHls : wSaturation;
    if (s == 0) {
        const BYTE v = static_cast<BYTE>((l * kRgb + kHls / 2) / kHls);
        return RGB(v, v, v);
    }
    // Pure red, hue 0, luminance 120 and saturation 240, gives m2 = 57720 / 240 = 240 and m1 = 0.
    // The hues 80, 0 and -80 then yield 255, 0 and 0.
    const int m2 = l <= kHls / 2 ? (l * (kHls + s) + kHls / 2) / kHls : l + s - (l * s + kHls / 2) / kHls;
    const int m1 = 2 * l - m2;
    auto channel = [&](int hue) {
        int v = (HueToChannel(m1, m2, hue) * kRgb + kHls / 2) / kHls;
        return static_cast<BYTE>(v < 0 ? 0 : v > kRgb ? kRgb : v);
    };
    return RGB(channel(h + kHls / 3), channel(h), channel(h - kHls / 3));
}
