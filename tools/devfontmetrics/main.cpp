// Measures, for each of the printer's 32 resident font families in its four styles, a metric-compatible face
// that Debian ships (the nearest DejaVu face where none is, marked as such), and writes the metrics as the
// reviewable text table data/fonts/devfont-metrics.txt. The build compiles that table into the font
// module's resources, so no build depends on the installed font versions; run this tool only to renew it.
//
// Usage: devfontmetrics FONT-ROOT OUTPUT   (FONT-ROOT is normally /usr/share/fonts)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// These are the Windows character set numbers, written to the table as they stand. They also
// choose how GlyphOfCode turns a byte into a glyph and how far the code range reaches.
enum Charset { kAnsi = 0, kSymbol = 2, kShiftJis = 128 };
// The family takes the high four bits and the pitch the low four, as in the Windows
// pitch-and-family byte: kSwiss | kVariable is 0x22 and kModern | kFixed is 0x31.
constexpr int kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40, kDecorative = 0x50;
constexpr int kFixed = 1, kVariable = 2;

// One resident font family with the faces that stand in for it. The index into faces is the style
// number, in the same order as kStyles, and WriteFont derives both the bold and italic flags and
// the font number from it.
struct Family {
    const char* name; // family name of the resident font
    int charset;
    int pitchFamily;      // FF_* | pitch
    const char* xlName;   // PCL XL base name (at most 12 characters; the style suffix follows)
    const char* faces[4]; // regular, bold, italic, bold italic: paths under the font root
    bool nearest;         // no metric-compatible face: the nearest DejaVu face
};

// The prefixes join with the file names as adjacent string literals, so each must end with a
// slash. The IPA one stops at opentype/, and its rows name the subdirectory themselves.
#define LIB "truetype/liberation2/"
#define URW "opentype/urw-base35/"
#define DJV "truetype/dejavu/"
#define IPA "opentype/"

// The row order is part of the output, since the font number is computed from the row: inserting
// or moving a family renumbers the fonts after it. Where a family has no separate face for a
// style, a face is repeated, and the table still gets four fonts with their own style and weight.
const Family kFamilies[32] = {
    {"ITC AvantGarde Book",
     kAnsi,
     kSwiss | kVariable,
     "AvantGarde",
     {URW "URWGothic-Book.otf", URW "URWGothic-Demi.otf", URW "URWGothic-BookOblique.otf",
      URW "URWGothic-DemiOblique.otf"},
     false},
    {"Albertus Extra",
     kAnsi,
     kSwiss | kVariable,
     "AlbertusXb",
     {DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-BoldOblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"Albertus Medium",
     kAnsi,
     kSwiss | kVariable,
     "AlbertusMd",
     {DJV "DejaVuSans.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Oblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"Antique Olive",
     kAnsi,
     kSwiss | kVariable,
     "AntiqOlive",
     {DJV "DejaVuSans.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Oblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"Arial",
     kAnsi,
     kSwiss | kVariable,
     "Arial",
     {LIB "LiberationSans-Regular.ttf", LIB "LiberationSans-Bold.ttf", LIB "LiberationSans-Italic.ttf",
      LIB "LiberationSans-BoldItalic.ttf"},
     false},
    {"ITC Bookman Light",
     kAnsi,
     kRoman | kVariable,
     "Bookman",
     {URW "URWBookman-Light.otf", URW "URWBookman-Demi.otf", URW "URWBookman-LightItalic.otf",
      URW "URWBookman-DemiItalic.otf"},
     false},
    {"Clarendon Condensed",
     kAnsi,
     kRoman | kVariable,
     "ClarendonCd",
     {DJV "DejaVuSerifCondensed-Bold.ttf", DJV "DejaVuSerifCondensed-Bold.ttf",
      DJV "DejaVuSerifCondensed-BoldItalic.ttf", DJV "DejaVuSerifCondensed-BoldItalic.ttf"},
     true},
    {"CG Omega",
     kAnsi,
     kSwiss | kVariable,
     "CGOmega",
     {DJV "DejaVuSans.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Oblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"CG Times",
     kAnsi,
     kRoman | kVariable,
     "CGTimes",
     {LIB "LiberationSerif-Regular.ttf", LIB "LiberationSerif-Bold.ttf", LIB "LiberationSerif-Italic.ttf",
      LIB "LiberationSerif-BoldItalic.ttf"},
     false},
    {"Coronet",
     kAnsi,
     kScript | kVariable,
     "Coronet",
     {DJV "DejaVuSerif-Italic.ttf", DJV "DejaVuSerif-BoldItalic.ttf", DJV "DejaVuSerif-Italic.ttf",
      DJV "DejaVuSerif-BoldItalic.ttf"},
     true},
    {"Courier",
     kAnsi,
     kModern | kFixed,
     "Courier",
     {LIB "LiberationMono-Regular.ttf", LIB "LiberationMono-Bold.ttf", LIB "LiberationMono-Italic.ttf",
      LIB "LiberationMono-BoldItalic.ttf"},
     false},
    {"Courier PS",
     kAnsi,
     kModern | kFixed,
     "CourierPS",
     {URW "NimbusMonoPS-Regular.otf", URW "NimbusMonoPS-Bold.otf", URW "NimbusMonoPS-Italic.otf",
      URW "NimbusMonoPS-BoldItalic.otf"},
     false},
    {"Garamond",
     kAnsi,
     kRoman | kVariable,
     "Garamond",
     {DJV "DejaVuSerif.ttf", DJV "DejaVuSerif-Bold.ttf", DJV "DejaVuSerif-Italic.ttf",
      DJV "DejaVuSerif-BoldItalic.ttf"},
     true},
    {"Helvetica",
     kAnsi,
     kSwiss | kVariable,
     "Helvetica",
     {URW "NimbusSans-Regular.otf", URW "NimbusSans-Bold.otf", URW "NimbusSans-Italic.otf",
      URW "NimbusSans-BoldItalic.otf"},
     false},
    {"Helvetica Narrow",
     kAnsi,
     kSwiss | kVariable,
     "HelveticaNr",
     {URW "NimbusSansNarrow-Regular.otf", URW "NimbusSansNarrow-Bold.otf", URW "NimbusSansNarrow-Oblique.otf",
      URW "NimbusSansNarrow-BoldOblique.otf"},
     false},
    {"Letter Gothic",
     kAnsi,
     kModern | kFixed,
     "LetterGothic",
     {DJV "DejaVuSansMono.ttf", DJV "DejaVuSansMono-Bold.ttf", DJV "DejaVuSansMono-Oblique.ttf",
      DJV "DejaVuSansMono-BoldOblique.ttf"},
     true},
    {"Marigold",
     kAnsi,
     kScript | kVariable,
     "Marigold",
     {DJV "DejaVuSerif-Italic.ttf", DJV "DejaVuSerif-BoldItalic.ttf", DJV "DejaVuSerif-Italic.ttf",
      DJV "DejaVuSerif-BoldItalic.ttf"},
     true},
    {"New Century Schoolbook",
     kAnsi,
     kRoman | kVariable,
     "NewCentury",
     {URW "C059-Roman.otf", URW "C059-Bold.otf", URW "C059-Italic.otf", URW "C059-BdIta.otf"},
     false},
    {"Palatino",
     kAnsi,
     kRoman | kVariable,
     "Palatino",
     {URW "P052-Roman.otf", URW "P052-Bold.otf", URW "P052-Italic.otf", URW "P052-BoldItalic.otf"},
     false},
    {"Symbol",
     kSymbol,
     kDecorative | kVariable,
     "Symbol",
     {URW "StandardSymbolsPS.otf", URW "StandardSymbolsPS.otf", URW "StandardSymbolsPS.otf",
      URW "StandardSymbolsPS.otf"},
     false},
    {"Symbol PS",
     kSymbol,
     kDecorative | kVariable,
     "SymbolPS",
     {URW "StandardSymbolsPS.otf", URW "StandardSymbolsPS.otf", URW "StandardSymbolsPS.otf",
      URW "StandardSymbolsPS.otf"},
     false},
    {"Times",
     kAnsi,
     kRoman | kVariable,
     "Times",
     {URW "NimbusRoman-Regular.otf", URW "NimbusRoman-Bold.otf", URW "NimbusRoman-Italic.otf",
      URW "NimbusRoman-BoldItalic.otf"},
     false},
    {"Times New Roman",
     kAnsi,
     kRoman | kVariable,
     "TimesNewRmn",
     {LIB "LiberationSerif-Regular.ttf", LIB "LiberationSerif-Bold.ttf", LIB "LiberationSerif-Italic.ttf",
      LIB "LiberationSerif-BoldItalic.ttf"},
     false},
    {"Univers",
     kAnsi,
     kSwiss | kVariable,
     "Univers",
     {DJV "DejaVuSans.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Oblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"Univers Condensed",
     kAnsi,
     kSwiss | kVariable,
     "UniversCd",
     {DJV "DejaVuSansCondensed.ttf", DJV "DejaVuSansCondensed-Bold.ttf",
      DJV "DejaVuSansCondensed-Oblique.ttf", DJV "DejaVuSansCondensed-BoldOblique.ttf"},
     true},
    {"Wingdings",
     kSymbol,
     kDecorative | kVariable,
     "Wingdings",
     {DJV "DejaVuSans.ttf", DJV "DejaVuSans-Bold.ttf", DJV "DejaVuSans-Oblique.ttf",
      DJV "DejaVuSans-BoldOblique.ttf"},
     true},
    {"ITC Zapf Chancery",
     kAnsi,
     kScript | kVariable,
     "ZapfChancery",
     {URW "Z003-MediumItalic.otf", URW "Z003-MediumItalic.otf", URW "Z003-MediumItalic.otf",
      URW "Z003-MediumItalic.otf"},
     false},
    {"ITC Zapf Dingbats",
     kSymbol,
     kDecorative | kVariable,
     "ZapfDingbats",
     {URW "D050000L.otf", URW "D050000L.otf", URW "D050000L.otf", URW "D050000L.otf"},
     false},
    {"HGGothic-Bold",
     kShiftJis,
     kModern | kFixed,
     "HGGothicB",
     {IPA "ipafont-gothic/ipag.ttf", IPA "ipafont-gothic/ipag.ttf", IPA "ipafont-gothic/ipag.ttf",
      IPA "ipafont-gothic/ipag.ttf"},
     false},
    {"HGPGothic-Bold",
     kShiftJis,
     kSwiss | kVariable,
     "HGPGothicB",
     {IPA "ipafont-gothic/ipagp.ttf", IPA "ipafont-gothic/ipagp.ttf", IPA "ipafont-gothic/ipagp.ttf",
      IPA "ipafont-gothic/ipagp.ttf"},
     false},
    {"HGMincho-Light",
     kShiftJis,
     kRoman | kFixed,
     "HGMinchoL",
     {IPA "ipafont-mincho/ipam.ttf", IPA "ipafont-mincho/ipam.ttf", IPA "ipafont-mincho/ipam.ttf",
      IPA "ipafont-mincho/ipam.ttf"},
     false},
    {"HGPMincho-Light",
     kShiftJis,
     kRoman | kVariable,
     "HGPMinchoL",
     {IPA "ipafont-mincho/ipamp.ttf", IPA "ipafont-mincho/ipamp.ttf", IPA "ipafont-mincho/ipamp.ttf",
      IPA "ipafont-mincho/ipamp.ttf"},
     false},
};

const char* const kStyles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// The Unicode character of a single byte of a code page, 0 when it is none.
unsigned Decode(const char* codepage, unsigned char byte) {
    // The byte order is named so that the converter puts no byte order mark before the character.
    // The four bytes then land directly in an unsigned, which reads them rightly on a
    // little-endian host.
    iconv_t cd = iconv_open("UTF-32LE", codepage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return 0;
    }
    char in[1] = {static_cast<char>(byte)};
    unsigned out = 0;
    char* pin = in;
    char* pout = reinterpret_cast<char*>(&out);
    size_t nin = 1, nout = sizeof(out);
    size_t r = iconv(cd, &pin, &nin, &pout, &nout);
    iconv_close(cd);
    // Bytes that are no character by themselves give 0. In CP932 the byte 0x81 only starts a
    // two-byte character, so the conversion reports incomplete input; in CP1252 the byte 0x80
    // gives 0x20AC, the euro sign.
    return r == static_cast<size_t>(-1) || nin != 0 ? 0 : out;
}

struct Measured {
    int upem;
    double scale;
};

// Rounds to the nearest unit, halves away from zero. With 2048 units per em the scale is
// 0.48828125, so an advance of 1139 becomes 556.15 and is written as 556.
int Scaled(double v, double scale) {
    return static_cast<int>(std::lround(v * scale));
}

// The advance of a character code of the font in 1000 units per em, -1 when the face has no glyph for it.
int Advance(FT_Face face, unsigned glyph, double scale) {
    // Glyph 0 is the face's missing-glyph shape. Its width must not pass for that of a character,
    // so it counts as no glyph. Loading without scaling keeps the advance in font units, which is
    // what the scale expects and what spares setting a size.
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
        return -1;
    }
    return Scaled(static_cast<double>(face->glyph->metrics.horiAdvance), scale);
}

// Returns the glyph index for a single-byte code, or 0 when the face has none. Text fonts go from
// byte to Unicode and then to the glyph; symbol fonts try their own encoding first. The Unicode
// charmap is expected to be active on entry and is selected again before the symbol branch
// returns.
unsigned GlyphOfCode(FT_Face face, int charset, unsigned code) {
    if (charset == kSymbol) {
        // The face's own symbol encoding where it has one, else the character of the same number.
        if (FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) == 0 ||
            FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
            // Microsoft symbol charmaps keep their characters from 0xF000 up, so code 0x41 is
            // looked up as 0xF041. Adobe's custom encoding takes the code itself.
            unsigned g = FT_Get_Char_Index(
                face, face->charmap->encoding == FT_ENCODING_MS_SYMBOL ? 0xF000 + code : code);
            // The charmap is state of the face, so it is put back before the result is looked at.
            // This holds for both outcomes, the early return and the fallback below.
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
            if (g != 0) {
                return g;
            }
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        return FT_Get_Char_Index(face, code);
    }
    unsigned wc = Decode(charset == kShiftJis ? "CP932" : "CP1252", static_cast<unsigned char>(code));
    // A byte that is no character is not looked up, and the 0 goes on to Advance, which turns it
    // into -1.
    return wc == 0 ? 0 : FT_Get_Char_Index(face, wc);
}

// Measures one face and appends its block to the table; k is the family row and s the style. The
// face is opened and its tables are checked before anything is printed, so a font that fails
// leaves no partial block. Each return after the open releases the face.
bool WriteFont(FILE* out, FT_Library lib, const std::string& root, int k, int s) {
    const Family& fam = kFamilies[k];
    const std::string path = root + "/" + fam.faces[s];
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "devfontmetrics: cannot open %s\n", path.c_str());
        return false;
    }
    // GlyphOfCode looks characters up in whatever charmap is active, so the Unicode one is chosen
    // before the first width is measured.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // Brings the face's own units to 1000 per em: the factor is 1 for a face with 1000 units and
    // about 0.488 for one with 2048.
    const double scale = 1000.0 / face->units_per_EM;
    // The three tables belong to the face and vanish with it, so FT_Done_Face has to wait until
    // the last value is printed.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (os2 == nullptr || hhea == nullptr || post == nullptr) {
        std::fprintf(stderr, "devfontmetrics: %s lacks OS/2, hhea or post\n", path.c_str());
        FT_Done_Face(face);
        return false;
    }
    const bool bold = s == 1 || s == 3, italic = s == 2 || s == 3;
    // Numbers run from 1 to 128, four to a family. Arial is row 4, so its bold italic (s = 3) is 4
    // * 4 + 3 + 1 = 20.
    const int id = 4 * k + s + 1;
    // Only the low four bits hold the pitch: 0x31 & 0x0F is 1, fixed, and 0x22 & 0x0F is 2,
    // variable.
    const bool fixed = (fam.pitchFamily & 0x0F) == kFixed;
    const int first = 0x20;
    // In Shift-JIS the single-byte characters end with the half-width katakana at 0xDF. The range
    // gives 192 codes there and 224 in the other character sets.
    const int last = fam.charset == kShiftJis ? 0xDF : 0xFF;

    // Character widths of the single-byte codes; codes without a glyph take the default character's.
    std::vector<int> widths;
    // Pushing in code order makes the index of a width its code minus first. Codes without a glyph
    // hold -1 for now, so that the default width can be worked out before they are filled.
    for (int c = first; c <= last; ++c) {
        widths.push_back(Advance(face, GlyphOfCode(face, fam.charset, static_cast<unsigned>(c)), scale));
    }
    const int defaultChar = 0x2E;
    // The default character is the full stop, at index 0x2E - 0x20 = 14. If the face has no glyph
    // for it, or one without an advance, half an em is used, so the default is always positive.
    const int defaultWidth = widths[defaultChar - first] > 0 ? widths[defaultChar - first] : 500;
    int maxInc = 0;
    long sum = 0;
    for (int& w : widths) {
        // Only missing glyphs are replaced; a glyph whose advance really is 0 keeps it. The
        // maximum and the sum are taken after the replacement, so they describe the widths as
        // written.
        if (w < 0) {
            w = defaultWidth;
        }
        maxInc = std::max(maxInc, w);
        sum += w;
    }
    const int emFull = 1000;
    // The face's own average serves all fonts except the Japanese ones, which replace it below.
    int aveWidth = Scaled(os2->xAvgCharWidth, scale);
    if (fam.charset == kShiftJis) {
        // Double-byte characters are a full em wide; the single-byte ones as the face has them.
        maxInc = emFull;
        // A fixed Japanese font gets 500, the half em of a single-byte character. A proportional
        // one gets the mean of its 192 single-byte widths, with the fraction cut off.
        aveWidth = fixed ? emFull / 2 : static_cast<int>(sum / static_cast<long>(widths.size()));
    }
    // The face's largest advance can belong to a glyph outside the measured codes, so it may raise
    // the maximum but not lower it. For Japanese fonts the result stays at 1000 or more.
    maxInc = std::max(maxInc, Scaled(hhea->advance_Width_Max, scale));

    std::fprintf(out, "\nfont %d\n", id);
    std::fprintf(out, "  family \"%s\"\n  style \"%s\"\n", fam.name, kStyles[s]);
    std::fprintf(out, "  measured \"%s\"%s\n", fam.faces[s], fam.nearest ? " nearest" : "");
    std::fprintf(out, "  charset %d\n  pitchfamily 0x%02X\n", fam.charset, fam.pitchFamily);
    // The weight follows the style, not the measured face: Albertus Extra in Regular is measured
    // from a bold face and still gets 400.
    std::fprintf(out, "  weight %d\n", bold ? 700 : 400);
    // The word regular appears only when the style is neither bold nor italic; Bold Italic gives
    // both words.
    std::fprintf(out, "  selection%s%s\n", bold ? " bold" : "",
                 italic ? " italic" : (bold ? "" : " regular"));
    std::fprintf(out, "  xlname \"%s\"\n", fam.xlName);
    std::fprintf(out, "  unitsperem 1000\n");
    // The descents differ in sign. The Windows descent is a positive distance below the baseline,
    // while the hhea and typographic descenders are coordinates and normally negative. They are
    // passed on unchanged.
    std::fprintf(out, "  winascent %d\n  windescent %d\n", Scaled(os2->usWinAscent, scale),
                 Scaled(os2->usWinDescent, scale));
    std::fprintf(out, "  macascent %d\n  macdescent %d\n  maclinegap %d\n", Scaled(hhea->Ascender, scale),
                 Scaled(hhea->Descender, scale), Scaled(hhea->Line_Gap, scale));
    std::fprintf(out, "  typoascent %d\n  typodescent %d\n  typolinegap %d\n",
                 Scaled(os2->sTypoAscender, scale), Scaled(os2->sTypoDescender, scale),
                 Scaled(os2->sTypoLineGap, scale));
    std::fprintf(out, "  avewidth %d\n  maxinc %d\n", aveWidth, maxInc);
    // The OS/2 table has these two heights only from version 2 on. The substitutes 700 and 500 are
    // already in 1000 units per em and so are not scaled.
    std::fprintf(out, "  capheight %d\n  xheight %d\n",
                 os2->version >= 2 ? Scaled(os2->sCapHeight, scale) : 700,
                 os2->version >= 2 ? Scaled(os2->sxHeight, scale) : 500);
    std::fprintf(out, "  subscript %d %d %d %d\n", Scaled(os2->ySubscriptXSize, scale),
                 Scaled(os2->ySubscriptYSize, scale), Scaled(os2->ySubscriptXOffset, scale),
                 Scaled(os2->ySubscriptYOffset, scale));
    std::fprintf(out, "  superscript %d %d %d %d\n", Scaled(os2->ySuperscriptXSize, scale),
                 Scaled(os2->ySuperscriptYSize, scale), Scaled(os2->ySuperscriptXOffset, scale),
                 Scaled(os2->ySuperscriptYOffset, scale));
    // Size comes before position here and in the strikeout line, so a reader of the table has to
    // keep that order.
    std::fprintf(out, "  underline %d %d\n", Scaled(post->underlineThickness, scale),
                 Scaled(post->underlinePosition, scale));
    std::fprintf(out, "  strikeout %d %d\n", Scaled(os2->yStrikeoutSize, scale),
                 Scaled(os2->yStrikeoutPosition, scale));
    // The angle is 16.16 fixed-point degrees and is written in tenths of a degree: a slant of -12
    // degrees is stored as -786432 and comes out as -120. It is an angle, so the em scale does not
    // apply.
    std::fprintf(out, "  italicangle %ld\n", std::lround(post->italicAngle / 65536.0 * 10));
    // The top edge is printed before the right one, which is not the order of the fields in the
    // FreeType box.
    std::fprintf(out, "  fontbox %d %d %d %d\n", Scaled(face->bbox.xMin, scale),
                 Scaled(face->bbox.yMax, scale), Scaled(face->bbox.xMax, scale),
                 Scaled(face->bbox.yMin, scale));
    std::fprintf(out, "  chars 0x%02X 0x%02X default 0x%02X break 0x20\n", first, last, defaultChar);
    if (!fixed) {
        std::fprintf(out, "  widths");
        for (size_t i = 0; i < widths.size(); ++i) {
            // A new line starts at every 16th value, so 224 widths fill 14 rows and 192 fill 12.
            // Each row covers the codes that share their high four bits.
            std::fprintf(out, "%s%d", i % 16 == 0 ? "\n   " : " ", widths[i]);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "end\n");
    FT_Done_Face(face);
    return true;
}

} // namespace

// Exits with 2 for wrong usage, 1 when FreeType, the output file or a font fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: devfontmetrics FONT-ROOT OUTPUT\n");
        return 2;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return 1;
    }
    // Opening empties an existing table before any face is measured. After a failed run the file
    // holds the heading and the fonts written up to that point.
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "devfontmetrics: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::fprintf(
        out, "# Metrics of the 128 resident fonts, in 1000 units per em, measured by tools/devfontmetrics\n"
             "# from metric-compatible Debian faces (\"nearest\": no compatible face, the nearest DejaVu\n"
             "# one). Compiled into the font module WDRX7T_F by tools/devfontres. Fonts of fixed pitch\n"
             "# carry no width table. Font box: left top right bottom.\n");
    bool ok = true;
    // The first font that fails ends both loops, since each of them tests ok. Going through the
    // styles inside the families gives blocks in rising font number.
    for (int k = 0; k < 32 && ok; ++k) {
        for (int s = 0; s < 4 && ok; ++s) {
            ok = WriteFont(out, lib, argv[1], k, s);
        }
    }
    std::fclose(out);
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
