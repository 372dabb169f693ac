// tenthdeg OUTPUT.cpp: writes two tables of 3601 signed 16-bit entries, indexed by an angle in tenths of a
// degree (0 to 3600). Entry i holds sin (and cos) of i / 10 + 0.5 degrees in thousandths, truncated toward
// zero and kept within -999..999. Values are computed in long double; a product within 1e-9 of a whole
// number of thousandths counts as that whole number, so 30.0 degrees gives 500 and not 499.
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEntries = 3601;

int Thousandths(long double v) {
    long double p = 1000.0L * v;
    long double r = std::round(p);
    long double t = std::fabs(p - r) < 1e-9L ? r : std::trunc(p);
    int n = static_cast<int>(t);
    return n > 999 ? 999 : n < -999 ? -999 : n;
}

void WriteTable(std::FILE* f, const char* name, bool bSine) {
    const long double kPi = 3.141592653589793238462643383279502884L;
    std::fprintf(f, "extern const int16_t %s[%d] = {", name, kEntries);
    for (int i = 0; i < kEntries; ++i) {
        long double phi = (static_cast<long double>(i) + 5.0L) / 10.0L * kPi / 180.0L;
        int v = Thousandths(bSine ? std::sin(phi) : std::cos(phi));
        std::fprintf(f, "%s%d,", i % 16 == 0 ? "\n    " : " ", v);
    }
    std::fprintf(f, "\n};\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tenthdeg OUTPUT.cpp\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Written by tools/tenthdeg at build time: sin and cos of i / 10 + 0.5 degrees in "
                    "thousandths, i = 0..3600.\n#include <cstdint>\n\n");
    WriteTable(f, "g_anViewSinTenthDeg", true);
    WriteTable(f, "g_anViewCosTenthDeg", false);
    return std::fclose(f) == 0 ? 0 : 1;
}
