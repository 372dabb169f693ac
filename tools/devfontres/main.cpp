// Compiles the resident fonts' metrics table (data/fonts/devfont-metrics.txt) and the repertoire of the
// resident Japanese fonts into the resources of the font module WDRX7T_F: for each of the 128 fonts a PCL XL
// font record (type 258) and device-font metrics (type 259: header, IFIMETRICS, name block, widths), the
// Shift-JIS glyph set as the named resource "GLYPHSET" (8-byte runs) and as type 260 (the engine's
// FD_GLYPHSET layout with 16-byte runs), and the resource script that names them with the version record.
//
// Usage: devfontres METRICS OUTPUT-DIR   (writes OUTPUT-DIR/WDRX7T_F.rc and the data files beside it)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <winddi.h>

#include "text/repertoire.h"

namespace {

struct Font {
    int id = 0;
    std::map<std::string, std::string> values; // key -> rest of the line
    std::vector<int> widths;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "devfontres: %s\n", message.c_str());
    std::exit(1);
}

std::vector<Font> ReadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Fail("cannot read " + path);
    }
    std::vector<Font> fonts;
    Font* cur = nullptr;
    bool inWidths = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key.empty()) {
            continue;
        }
        if (key == "font") {
            fonts.emplace_back();
            cur = &fonts.back();
            ls >> cur->id;
            inWidths = false;
        } else if (cur == nullptr) {
            Fail(path + ":" + std::to_string(lineNo) + ": value outside a font");
        } else if (key == "end") {
            cur = nullptr;
            inWidths = false;
        } else if (key == "widths") {
            inWidths = true;
        } else if (inWidths && (std::isdigit(static_cast<unsigned char>(key[0])) || key[0] == '-')) {
            cur->widths.push_back(std::atoi(key.c_str()));
            int v;
            while (ls >> v) {
                cur->widths.push_back(v);
            }
        } else {
            std::string rest;
            std::getline(ls, rest);
            size_t b = rest.find_first_not_of(' ');
            cur->values[key] = b == std::string::npos ? "" : rest.substr(b);
        }
    }
    if (fonts.size() != 128) {
        Fail("the table must describe 128 fonts, not " + std::to_string(fonts.size()));
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].id != static_cast<int>(i) + 1) {
            Fail("font " + std::to_string(fonts[i].id) + " out of order");
        }
    }
    return fonts;
}

const std::string& Value(const Font& f, const char* key) {
    auto it = f.values.find(key);
    if (it == f.values.end()) {
        Fail("font " + std::to_string(f.id) + " lacks " + key);
    }
    return it->second;
}

std::string Quoted(const Font& f, const char* key) {
    const std::string& v = Value(f, key);
    if (v.size() < 2 || v.front() != '"') {
        Fail("font " + std::to_string(f.id) + ": " + key + " must be quoted");
    }
    return v.substr(1, v.find('"', 1) - 1);
}

std::vector<long> Numbers(const Font& f, const char* key, size_t n) {
    std::istringstream s(Value(f, key));
    std::vector<long> out;
    std::string tok;
    while (s >> tok && out.size() < n) {
        out.push_back(std::strtol(tok.c_str(), nullptr, 0));
    }
    if (out.size() != n) {
        Fail("font " + std::to_string(f.id) + ": " + key + " needs " + std::to_string(n) + " numbers");
    }
    return out;
}

long Number(const Font& f, const char* key) {
    return Numbers(f, key, 1)[0];
}

// chars FIRST LAST default D break B
void Chars(const Font& f, int* first, int* last, int* def, int* brk) {
    std::istringstream s(Value(f, "chars"));
    std::string a, b, kd, d, kb, c;
    s >> a >> b >> kd >> d >> kb >> c;
    *first = static_cast<int>(std::strtol(a.c_str(), nullptr, 0));
    *last = static_cast<int>(std::strtol(b.c_str(), nullptr, 0));
    *def = static_cast<int>(std::strtol(d.c_str(), nullptr, 0));
    *brk = static_cast<int>(std::strtol(c.c_str(), nullptr, 0));
    if (kd != "default" || kb != "break" || *first < 0 || *last > 255 || *first > *last || *def < *first ||
        *def > *last) {
        Fail("font " + std::to_string(f.id) + ": bad chars line");
    }
}

void Put16(std::vector<BYTE>& v, size_t at, unsigned x) {
    v[at] = static_cast<BYTE>(x);
    v[at + 1] = static_cast<BYTE>(x >> 8);
}
void Put32(std::vector<BYTE>& v, size_t at, unsigned long x) {
    for (int i = 0; i < 4; ++i) {
        v[at + static_cast<size_t>(i)] = static_cast<BYTE>(x >> (8 * i));
    }
}

std::u16string Wide(const std::string& ascii, unsigned add) {
    std::u16string w;
    for (unsigned char c : ascii) {
        w.push_back(static_cast<char16_t>(c + add));
    }
    return w;
}

// The PCL XL name of a style: Latin names end in the style's letters at column 16; the bold and italic
// styles of the Shift-JIS families carry 'B' at byte 17 and 'I' at byte 18 for the printer's simulations.
std::string XlName(const std::string& base, int style, int charset) {
    std::string name = base.substr(0, 16);
    name.resize(16, ' ');
    const bool bold = style == 1 || style == 3, italic = style == 2 || style == 3;
    if (charset == SHIFTJIS_CHARSET) {
        if (bold || italic) {
            name += ' ';
            name += bold ? 'B' : ' ';
            name += italic ? 'I' : ' ';
        }
        return name;
    }
    const char* suffix = style == 1 ? "Bd" : (style == 2 ? "It" : (style == 3 ? "BdIt" : ""));
    const size_t n = std::strlen(suffix);
    if (n != 0) {
        name = base.substr(0, 16 - n - 1);
        name.resize(16 - n, ' ');
        name += suffix;
    }
    return name;
}

std::vector<BYTE> MetricsResource(const Font& f, int index) {
    const int style = index % 4;
    const std::string family = Quoted(f, "family");
    const std::string styleName = Quoted(f, "style");
    const int charset = static_cast<int>(Number(f, "charset"));
    const int pitchFamily = static_cast<int>(Number(f, "pitchfamily"));
    const bool fixed = (pitchFamily & 0x0F) == FIXED_PITCH;
    const unsigned nameAdd = charset == SYMBOL_CHARSET ? 0xF000 : 0;
    int first, last, def, brk;
    Chars(f, &first, &last, &def, &brk);
    if (!fixed && f.widths.size() != static_cast<size_t>(last - first + 1)) {
        Fail("font " + std::to_string(f.id) + ": the width table needs one width per character");
    }

    const std::u16string names[4] = {Wide(family, nameAdd), Wide(styleName, nameAdd),
                                     Wide(style == 0 ? family : family + " " + styleName, nameAdd),
                                     Wide(style == 0 ? family : family + " " + styleName, nameAdd)};
    IFIMETRICS ifi{};
    size_t size = sizeof(IFIMETRICS);
    PTRDIFF offsets[4];
    for (int i = 0; i < 4; ++i) {
        offsets[i] = static_cast<PTRDIFF>(size);
        size += (names[i].size() + 1) * sizeof(char16_t);
    }
    size = (size + 7) & ~static_cast<size_t>(7);
    ifi.cjThis = static_cast<ULONG>(size);
    ifi.dpwszFamilyName = offsets[0];
    ifi.dpwszStyleName = offsets[1];
    ifi.dpwszFaceName = offsets[2];
    ifi.dpwszUniqueName = offsets[3];
    ifi.lItalicAngle = Number(f, "italicangle");
    ifi.jWinCharSet = static_cast<BYTE>(charset);
    ifi.jWinPitchAndFamily = static_cast<BYTE>(pitchFamily);
    ifi.usWinWeight = static_cast<USHORT>(Number(f, "weight"));
    ifi.flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RIGHT_HANDED;
    const std::string sel = Value(f, "selection");
    ifi.fsSelection = static_cast<USHORT>((sel.find("bold") != std::string::npos ? FM_SEL_BOLD : 0) |
                                          (sel.find("italic") != std::string::npos ? FM_SEL_ITALIC : 0) |
                                          (sel.find("regular") != std::string::npos ? FM_SEL_REGULAR : 0));
    ifi.fwdUnitsPerEm = static_cast<FWORD>(Number(f, "unitsperem"));
    ifi.fwdLowestPPEm = 1;
    ifi.fwdWinAscender = static_cast<FWORD>(Number(f, "winascent"));
    ifi.fwdWinDescender = static_cast<FWORD>(Number(f, "windescent"));
    ifi.fwdMacAscender = static_cast<FWORD>(Number(f, "macascent"));
    ifi.fwdMacDescender = static_cast<FWORD>(Number(f, "macdescent"));
    ifi.fwdMacLineGap = static_cast<FWORD>(Number(f, "maclinegap"));
    ifi.fwdTypoAscender = static_cast<FWORD>(Number(f, "typoascent"));
    ifi.fwdTypoDescender = static_cast<FWORD>(Number(f, "typodescent"));
    ifi.fwdTypoLineGap = static_cast<FWORD>(Number(f, "typolinegap"));
    ifi.fwdAveCharWidth = static_cast<FWORD>(Number(f, "avewidth"));
    ifi.fwdMaxCharInc = static_cast<FWORD>(Number(f, "maxinc"));
    ifi.fwdCapHeight = static_cast<FWORD>(Number(f, "capheight"));
    ifi.fwdXHeight = static_cast<FWORD>(Number(f, "xheight"));
    const auto sub = Numbers(f, "subscript", 4), sup = Numbers(f, "superscript", 4);
    ifi.fwdSubscriptXSize = static_cast<FWORD>(sub[0]);
    ifi.fwdSubscriptYSize = static_cast<FWORD>(sub[1]);
    ifi.fwdSubscriptXOffset = static_cast<FWORD>(sub[2]);
    ifi.fwdSubscriptYOffset = static_cast<FWORD>(sub[3]);
    ifi.fwdSuperscriptXSize = static_cast<FWORD>(sup[0]);
    ifi.fwdSuperscriptYSize = static_cast<FWORD>(sup[1]);
    ifi.fwdSuperscriptXOffset = static_cast<FWORD>(sup[2]);
    ifi.fwdSuperscriptYOffset = static_cast<FWORD>(sup[3]);
    const auto ul = Numbers(f, "underline", 2), so = Numbers(f, "strikeout", 2);
    ifi.fwdUnderscoreSize = static_cast<FWORD>(ul[0]);
    ifi.fwdUnderscorePosition = static_cast<FWORD>(ul[1]);
    ifi.fwdStrikeoutSize = static_cast<FWORD>(so[0]);
    ifi.fwdStrikeoutPosition = static_cast<FWORD>(so[1]);
    ifi.chFirstChar = static_cast<BYTE>(first);
    ifi.chLastChar = static_cast<BYTE>(last);
    ifi.chDefaultChar = static_cast<BYTE>(def);
    ifi.chBreakChar = static_cast<BYTE>(brk);
    if (charset == SHIFTJIS_CHARSET) {
        ifi.wcFirstChar = g_TxtRepertoireRuns[0].wcFirst;
        const TXTREPERTOIRERUN& lastRun = g_TxtRepertoireRuns[g_cTxtRepertoireRuns - 1];
        ifi.wcLastChar = static_cast<WCHAR>(lastRun.wcFirst + lastRun.cChars - 1);
    } else {
        ifi.wcFirstChar = static_cast<WCHAR>(first + nameAdd);
        ifi.wcLastChar = static_cast<WCHAR>(last + nameAdd);
    }
    ifi.wcDefaultChar = static_cast<WCHAR>(def + nameAdd);
    ifi.wcBreakChar = static_cast<WCHAR>(brk + nameAdd);
    ifi.ptlBaseline = POINTL{1, 0};
    ifi.ptlAspect = POINTL{1, 1};
    ifi.ptlCaret = POINTL{0, 1};
    const auto box = Numbers(f, "fontbox", 4);
    ifi.rclFontBox = RECTL{static_cast<LONG>(box[0]), static_cast<LONG>(box[1]), static_cast<LONG>(box[2]),
                           static_cast<LONG>(box[3])};
    std::memcpy(ifi.achVendId, "Unkn", 4);

    // Header of 15 words; the metrics, the name block and the widths follow.
    constexpr size_t kHeader = 60;
    const std::string xl = XlName(Quoted(f, "xlname"), style, charset);
    const size_t nameBlock = 6 + std::max<size_t>(xl.size(), 20);
    const size_t offMetrics = kHeader, offName = offMetrics + size;
    const size_t offWidths = fixed ? 0 : ((offName + nameBlock + 1) & ~static_cast<size_t>(1));
    const size_t cWidths = fixed ? 0 : static_cast<size_t>(last - first + 2);
    const size_t total = fixed ? offName + nameBlock : offWidths + cWidths * 2;
    std::vector<BYTE> r(total, 0);
    Put32(r, 0, kHeader);
    Put32(r, 4, total);
    Put32(r, 8, offMetrics);
    Put32(r, 12, offName);
    Put32(r, 16, nameBlock);
    Put32(r, 20, offWidths);
    Put32(r, 24, cWidths);
    Put32(r, 28, static_cast<unsigned long>(f.id));
    std::memcpy(&r[offMetrics], &ifi, sizeof(ifi));
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&r[offMetrics + static_cast<size_t>(offsets[i])], names[i].data(),
                    names[i].size() * sizeof(char16_t));
    }
    Put16(r, offName, 1);
    Put16(r, offName + 2, static_cast<unsigned>(f.id));
    Put16(r, offName + 4, static_cast<unsigned>(xl.size()));
    std::memcpy(&r[offName + 6], xl.data(), xl.size());
    for (size_t i = 0; i < cWidths; ++i) {
        // The entry after the last character repeats the default character's width.
        const int w = i < f.widths.size() ? f.widths[i] : f.widths[static_cast<size_t>(def - first)];
        Put16(r, offWidths + 2 * i, static_cast<unsigned>(w));
    }
    return r;
}

// The PCL XL font record: the charset byte at +19 and the offset of the ASCII family name at +39.
std::vector<BYTE> FontRecord(const Font& f, int index) {
    const std::string family = Quoted(f, "family");
    const int charset = static_cast<int>(Number(f, "charset"));
    const std::string xl = XlName(Quoted(f, "xlname"), index % 4, charset);
    constexpr size_t kName = 48;
    std::vector<BYTE> r(kName + family.size() + 1, 0);
    Put32(r, 0, r.size());
    Put16(r, 4, static_cast<unsigned>(f.id));
    Put16(r, 6, static_cast<unsigned>(index % 4 + 1));
    Put16(r, 8, static_cast<unsigned>(Number(f, "unitsperem")));
    r[10] = static_cast<BYTE>(Number(f, "pitchfamily"));
    r[19] = static_cast<BYTE>(charset);
    std::memcpy(&r[20], xl.data(), std::min<size_t>(xl.size(), 16));
    Put32(r, 39, kName);
    std::memcpy(&r[kName], family.data(), family.size());
    return r;
}

// The glyph set of the Shift-JIS fonts: handles are the code points. Named form with 8-byte runs, or the
// engine's layout with 16-byte runs (pointer fields 0, set by the loader).
std::vector<BYTE> GlyphSet(bool engineLayout) {
    const size_t cRuns = g_cTxtRepertoireRuns;
    size_t cGlyphs = 0;
    for (size_t i = 0; i < cRuns; ++i) {
        cGlyphs += g_TxtRepertoireRuns[i].cChars;
    }
    const size_t runSize = engineLayout ? 16 : 8;
    const size_t offHandles = 16 + cRuns * runSize;
    std::vector<BYTE> r(offHandles + cGlyphs * 4, 0);
    Put32(r, 0, engineLayout ? r.size() : offHandles);
    Put32(r, 4, 0);
    Put32(r, 8, cGlyphs);
    Put32(r, 12, cRuns);
    size_t h = 0;
    for (size_t i = 0; i < cRuns; ++i) {
        const TXTREPERTOIRERUN& run = g_TxtRepertoireRuns[i];
        Put16(r, 16 + i * runSize, run.wcFirst);
        Put16(r, 16 + i * runSize + 2, run.cChars);
        if (!engineLayout) {
            Put32(r, 16 + i * runSize + 4, offHandles + h * 4);
        }
        for (unsigned c = 0; c < run.cChars; ++c, ++h) {
            Put32(r, offHandles + h * 4, run.wcFirst + c);
        }
    }
    return r;
}

void WriteFile(const std::string& path, const std::vector<BYTE>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        Fail("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: devfontres METRICS OUTPUT-DIR\n");
        return 2;
    }
    const std::vector<Font> fonts = ReadTable(argv[1]);
    const std::string dir = argv[2];
    std::ostringstream rc;
    rc << "// Generated by tools/devfontres; do not edit.\n#include <winresrc.h>\n\n";
    for (size_t i = 0; i < fonts.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "font258_%03zu.bin", i + 1);
        WriteFile(dir + "/" + name, FontRecord(fonts[i], static_cast<int>(i)));
        rc << (i + 1) << " 258 \"" << name << "\"\n";
        std::snprintf(name, sizeof(name), "font259_%03zu.bin", i + 1);
        WriteFile(dir + "/" + name, MetricsResource(fonts[i], static_cast<int>(i)));
        rc << (i + 1) << " 259 \"" << name << "\"\n";
    }
    WriteFile(dir + "/glyphset.bin", GlyphSet(false));
    WriteFile(dir + "/glyphset260.bin", GlyphSet(true));
    rc << "1 GLYPHSET \"glyphset.bin\"\n1 260 \"glyphset260.bin\"\n\n";
    rc << "1 VERSIONINFO\nFILEVERSION 1,0,0,1\nPRODUCTVERSION 1,0,0,1\nFILEOS 0x40004\nFILETYPE 0x2\n"
          "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"041104B0\"\n    BEGIN\n"
          "      VALUE \"FileDescription\", \"Font Resource\"\n      VALUE \"FileVersion\", \"1.0.0.1\"\n"
          "      VALUE \"InternalName\", \"WDRX7T_F\"\n      VALUE \"OriginalFilename\", \"WDRX7T_F.DLL\"\n"
          "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x411, 1200\n  END\n"
          "END\n";
    std::ofstream out(dir + "/WDRX7T_F.rc");
    out << rc.str();
    if (!out) {
        Fail("cannot write the script");
    }
    return 0;
}
