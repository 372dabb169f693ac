// Text printed through the real driver on a printer DC: the soft fonts of the job read back by the soft-font
// reader of the PCL XL decoder and checked against FreeType on the same font files; SetFont and glyph reuse
// on a page; the cursor and spacing against GDI's positions; bitmap glyphs against GetGlyphOutline.
#include <gtest/gtest.h>
#include <unistd.h>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/printdc.hpp>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include <drvrecords.h>

#include "description_variant.hpp"
#include "device_record.hpp"
#include "font_reference.h"
#include "render/rdpdev.h"
#include "softfont.h"
#include "xldecoder.h"
#include "xlraster.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

std::string Generated(const char* name) {
    return std::string(TEXT_FONT_DIR) + "/" + name;
}

class PrintTextTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }

    // Adds a font file for this process; its Windows family name as the machine's language reads it.
    std::u16string AddFont(const std::string& path, int member = 0) {
        EXPECT_GT(AddFontResourceExW(testkit::WinPath(path).c_str(), FR_PRIVATE, nullptr), 0) << path;
        fontref::Face ref(fontref::ReadFile(path), member);
        return ref.FamilyName(0x0411);
    }

    // The job settings of the printer's default, edited and signed again.
    std::vector<BYTE> Devmode(const std::function<void(OEMDEV*)>& edit) {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue_.data(), &h, nullptr));
        LONG size = DocumentPropertiesW(nullptr, h, queue_.data(), nullptr, nullptr, 0);
        std::vector<BYTE> dm(size > 0 ? static_cast<size_t>(size) : 0);
        EXPECT_EQ(DocumentPropertiesW(nullptr, h, queue_.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                      nullptr, DM_OUT_BUFFER),
                  IDOK);
        ClosePrinter(h);
        auto* drv = reinterpret_cast<DRVDEVMODE*>(dm.data());
        edit(&drv->OemDev);
        SetOemDevChecksum(&drv->OemDev);
        return dm;
    }

    // Prints pages drawn by draw and returns the decoded PCL XL stream.
    xldec::Result Print(const std::function<void(HDC, int)>& draw, int pages = 1,
                        const std::vector<BYTE>& dm = {}) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr,
                            dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        if (hdc == nullptr) {
            return {};
        }
        const char16_t* out = u"C:\\Output\\text.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"text", out, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        for (int p = 0; p < pages; ++p) {
            EXPECT_GT(StartPage(hdc), 0);
            draw(hdc, p);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(out))));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }

    static HFONT Font(const std::u16string& face, int height, int weight = FW_NORMAL) {
        LOGFONTW lf{};
        lf.lfHeight = -height;
        lf.lfWeight = weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::char_traits<char16_t>::copy(lf.lfFaceName, face.c_str(), std::min<size_t>(face.size(), 31));
        return CreateFontIndirectW(&lf);
    }

    static void Draw(HDC hdc, const std::u16string& face, const std::u16string& text, int x, int y,
                     int height = 60) {
        HFONT f = Font(face, height);
        HGDIOBJ old = SelectObject(hdc, f);
        EXPECT_TRUE(TextOutW(hdc, x, y, text.c_str(), static_cast<int>(text.size())));
        SelectObject(hdc, old);
        DeleteObject(f);
    }

    static std::vector<const xldec::Operation*> Ops(const xldec::Result& r, const std::string& name) {
        std::vector<const xldec::Operation*> v;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == name) {
                v.push_back(&op);
            }
        }
        return v;
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
};

// A character code of the string as the subtable of the font is keyed.
uint32_t SubtableCode(int encoding, uint32_t code) {
    if (encoding != 2 || code <= 0x7E) {
        return code;
    }
    WCHAR w = static_cast<WCHAR>(code);
    CHAR b[4] = {};
    int n = WideCharToMultiByte(932, 0, &w, 1, b, 4, nullptr, nullptr);
    return n == 1 ? static_cast<BYTE>(b[0]) : (static_cast<BYTE>(b[0]) << 8) | static_cast<BYTE>(b[1]);
}

// Checks every soft font of the stream whose name ends with the family against FreeType's reading of the
// file; the number of characters checked.
size_t CheckAgainstFreeType(const xlfont::Result& fonts, const std::string& suffix, const std::string& path,
                            int member) {
    std::vector<uint8_t> file = fontref::ReadFile(path);
    fontref::Face ref(file, member);
    int platform = 0, encoding = 0;
    EXPECT_TRUE(ref.UseFirstFormat4(&platform, &encoding));
    size_t checked = 0;
    for (const xlfont::Font& f : fonts.fonts) {
        if (f.name.size() < suffix.size() ||
            f.name.compare(f.name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.technology, 1);
        EXPECT_EQ(f.characterCount, 1024);
        const std::vector<std::string> order = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
        EXPECT_EQ(f.directoryOrder, order);
        for (const std::string& tag : order) {
            std::vector<uint8_t> want = ref.Table(tag);
            auto it = f.tables.find(tag);
            if (want.empty()) {
                EXPECT_EQ(it, f.tables.end()) << tag;
            } else {
                EXPECT_TRUE(it != f.tables.end() && it->second == want) << tag;
            }
        }
        std::vector<uint32_t> pending; // components expected next
        for (size_t i = 0; i < f.chars.size(); ++i) {
            const xlfont::Char& c = f.chars[i];
            EXPECT_FALSE(c.bitmap);
            if (i == 0 && c.code == 0xFFFF && c.glyphIndex == 0) {
                continue; // the default character
            }
            if (!pending.empty()) {
                EXPECT_EQ(c.code, 0xFFFFu);
                EXPECT_EQ(c.glyphIndex, pending.front());
                pending.erase(pending.begin());
            } else {
                EXPECT_NE(c.code, 0xFFFFu);
                EXPECT_EQ(c.glyphIndex, ref.CharIndex(SubtableCode(encoding, c.code))) << "code " << c.code;
            }
            EXPECT_TRUE(c.data == ref.GlyphBytes(c.glyphIndex)) << "glyph " << c.glyphIndex;
            EXPECT_EQ(c.advanceWidth, ref.Advance(c.glyphIndex)) << "glyph " << c.glyphIndex;
            EXPECT_EQ(c.leftSideBearing, ref.LeftSideBearing(c.glyphIndex)) << "glyph " << c.glyphIndex;
            if (c.code != 0xFFFF) {
                std::vector<uint32_t> comps = ref.Components(c.glyphIndex);
                pending.insert(pending.end(), comps.begin(), comps.end());
            }
            ++checked;
        }
        EXPECT_TRUE(pending.empty());
    }
    return checked;
}

std::string Narrow(const std::u16string& s, UINT cp) {
    char buf[256] = {};
    int n = WideCharToMultiByte(cp, 0, reinterpret_cast<LPCWSTR>(s.c_str()), static_cast<int>(s.size()), buf,
                                sizeof(buf) - 1, nullptr, nullptr);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST_F(PrintTextTest, SoftFontsOfEveryMappedCodeMatchFreeType) {
    struct Case {
        std::string path;
        int member;
        UINT codePage;
        size_t minChars;
    };
    const Case cases[] = {{kDejaVu, 0, 1252, 3000},
                          {kIpaGothic, 0, 932, 6000},
                          {Generated("sftest_short.ttf"), 0, 1252, 28},
                          {Generated("sftest_long.ttf"), 0, 932, 28},
                          {Generated("sftest_coll.ttc"), 1, 1252, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::u16string face = AddFont(c.path, c.member);
        ASSERT_FALSE(face.empty());
        std::vector<uint8_t> file = fontref::ReadFile(c.path);
        fontref::Face ref(file, c.member);
        // Every code the font maps, as Unicode text (a Shift-JIS subtable's codes decoded first).
        int platform = 0, encoding = 0;
        ASSERT_TRUE(ref.UseFirstFormat4(&platform, &encoding));
        std::u16string text;
        for (auto [code, glyph] : ref.MappedCodes()) {
            if (encoding == 2) {
                char b[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
                WCHAR w = 0;
                if (MultiByteToWideChar(932, 0, code > 0xFF ? b : b + 1, code > 0xFF ? 2 : 1, &w, 1) == 1) {
                    text.push_back(w);
                }
            } else if (code >= 0x20 && code <= 0xFFFF && (code < 0xD800 || code >= 0xE000)) {
                text.push_back(static_cast<char16_t>(code));
            }
        }
        xldec::Result r = Print([&](HDC hdc, int) {
            for (size_t at = 0; at < text.size(); at += 500) {
                Draw(hdc, face, text.substr(at, 500), 100, 200 + static_cast<int>(at / 500) * 10, 40);
            }
        });
        xlfont::Result fonts = xlfont::Read(r);
        ASSERT_TRUE(fonts.ok) << fonts.error;
        std::string suffix = Narrow(face, c.codePage).substr(0, 40);
        EXPECT_GE(CheckAgainstFreeType(fonts, suffix, c.path, c.member), c.minChars);
    }
}

TEST_F(PrintTextTest, TwoStringsOfOneFontSendOneSetFontAndOnlyNewGlyphs) {
    std::u16string face = AddFont(kDejaVu);
    xldec::Result r = Print([&](HDC hdc, int) {
        HFONT f = Font(face, 50);
        HGDIOBJ old = SelectObject(hdc, f);
        TextOutW(hdc, 100, 100, u"ABCA", 4);
        TextOutW(hdc, 100, 300, u"CDE", 3);
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    EXPECT_EQ(Ops(r, "SetFont").size(), 1u);
    EXPECT_EQ(Ops(r, "BeginFontHeader").size(), 1u);
    xlfont::Result fonts = xlfont::Read(r);
    ASSERT_TRUE(fonts.ok) << fonts.error;
    ASSERT_EQ(fonts.fonts.size(), 1u);
    std::vector<uint32_t> codes;
    for (const xlfont::Char& c : fonts.fonts[0].chars) {
        codes.push_back(c.code);
    }
    // The default character, then A, B, C of the first string and D, E of the second.
    EXPECT_EQ(codes, (std::vector<uint32_t>{0xFFFF, 'A', 'B', 'C', 'D', 'E'}));
    // A second page sends SetFont again, but no glyph the printer holds.
    xldec::Result two = Print([&](HDC hdc, int) { Draw(hdc, face, u"AB", 100, 100, 50); }, 2);
    EXPECT_EQ(Ops(two, "SetFont").size(), 2u);
    xlfont::Result fonts2 = xlfont::Read(two);
    ASSERT_TRUE(fonts2.ok) << fonts2.error;
    ASSERT_EQ(fonts2.fonts.size(), 1u);
    EXPECT_EQ(fonts2.fonts[0].chars.size(), 3u);
}

TEST_F(PrintTextTest, CursorAndSpacingAreGdisPositions) {
    std::u16string face = AddFont(kDejaVu);
    const std::u16string text = u"Wave AVAy";
    std::vector<INT> extents(text.size());
    const INT dx[] = {31, 0, 45, 17, 60, 1, 33, 29, 5};
    xldec::Result r = Print([&](HDC hdc, int) {
        HFONT f = Font(face, 80);
        HGDIOBJ old = SelectObject(hdc, f);
        SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
        TextOutW(hdc, 300, 500, text.c_str(), static_cast<int>(text.size()));
        SIZE size{};
        // Without a fit asked for, the width is ignored and every character's extent is written.
        GetTextExtentExPointW(hdc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, extents.data(),
                              &size);
        ExtTextOutW(hdc, 320, 900, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), dx);
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    std::vector<const xldec::Operation*> cursors = Ops(r, "SetCursor"), texts = Ops(r, "Text");
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_GE(cursors.size(), 2u);
    const xldec::Value& p0 = cursors[cursors.size() - 2]->At(0x4C);
    EXPECT_EQ(p0.Int(0), 300);
    EXPECT_EQ(p0.Int(1), 500);
    const xldec::Value& x0 = texts[0]->At(0xAF);
    ASSERT_EQ(x0.Count(), text.size());
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        EXPECT_EQ(x0.Int(i), extents[i] - (i > 0 ? extents[i - 1] : 0)) << i;
    }
    EXPECT_EQ(x0.Int(text.size() - 1), 0);
    const xldec::Value& p1 = cursors.back()->At(0x4C);
    EXPECT_EQ(p1.Int(0), 320);
    const xldec::Value& x1 = texts[1]->At(0xAF);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        EXPECT_EQ(x1.Int(i), dx[i]) << i;
    }
    EXPECT_EQ(texts[1]->Find(0xB0), nullptr); // no vertical steps
}

// Glyph rows: the bitmap characters of widths 1 to 33 have rows padded to 32 bits and decode to the rows
// GetGlyphOutline gives for GGO_BITMAP.
TEST_F(PrintTextTest, BitmapGlyphsOfEveryWidthAreGdisRows) {
    std::u16string face = AddFont(Generated("sftest_bars.ttf"));
    std::u16string text;
    for (char16_t c = 0x61; c < 0x61 + 79; ++c) {
        text.push_back(c);
    }
    std::vector<BYTE> dm = Devmode([](OEMDEV* p) { p->nFontDownLoad = 2; });
    std::map<uint32_t, std::pair<GLYPHMETRICS, std::vector<BYTE>>> gdi;
    xldec::Result r = Print(
        [&](HDC hdc, int) {
            HFONT f = Font(face, 100);
            HGDIOBJ old = SelectObject(hdc, f);
            TextOutW(hdc, 100, 300, text.c_str(), static_cast<int>(text.size()));
            const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
            for (char16_t c : text) {
                GLYPHMETRICS gm{};
                DWORD size = GetGlyphOutlineW(hdc, c, GGO_BITMAP, &gm, 0, nullptr, &identity);
                std::vector<BYTE> bits(size);
                GetGlyphOutlineW(hdc, c, GGO_BITMAP, &gm, size, bits.data(), &identity);
                gdi[c] = {gm, bits};
            }
            SelectObject(hdc, old);
            DeleteObject(f);
        },
        1, dm);
    xlfont::Result fonts = xlfont::Read(r);
    ASSERT_TRUE(fonts.ok) << fonts.error;
    ASSERT_EQ(fonts.fonts.size(), 1u);
    EXPECT_EQ(fonts.fonts[0].technology, 254);
    EXPECT_GT(fonts.fonts[0].resolutionX, 0);
    std::set<UINT> widths;
    for (const xlfont::Char& c : fonts.fonts[0].chars) {
        ASSERT_TRUE(c.bitmap);
        auto& [gm, bits] = gdi.at(c.code);
        UINT w = gm.gmBlackBoxX, h = gm.gmBlackBoxY;
        size_t row = (w + 31) / 32 * 4;
        EXPECT_EQ(c.width, row * 8) << "width " << w;
        EXPECT_EQ(c.height, h);
        EXPECT_EQ(c.leftOffset, gm.gmptGlyphOrigin.x);
        EXPECT_EQ(c.topOffset, gm.gmptGlyphOrigin.y);
        EXPECT_EQ(bits.size(), row * h);
        EXPECT_TRUE(c.data == bits) << "width " << w;
        widths.insert(w);
    }
    for (UINT w = 1; w <= 33; ++w) {
        EXPECT_TRUE(widths.count(w)) << "no glyph " << w << " pixels wide";
    }
}

TEST_F(PrintTextTest, ManyFontsRingAndLongStringsSplit) {
    std::u16string face = AddFont(Generated("sftest_short.ttf"));
    std::u16string longText(40000, u'A');
    xldec::Result r = Print([&](HDC hdc, int) {
        for (int i = 0; i < 201; ++i) {
            Draw(hdc, face, u"AB", 100 + i, 200, 20 + i);
        }
        Draw(hdc, face, longText, 0, 4000, 12);
    });
    xlfont::Result fonts = xlfont::Read(r);
    ASSERT_TRUE(fonts.ok) << fonts.error;
    EXPECT_EQ(fonts.fonts.size(), 202u);
    ASSERT_FALSE(fonts.removed.empty());
    EXPECT_EQ(fonts.removed.front(), fonts.fonts.front().name); // slot 0 reused for the 201st font
    // 40,000 glyphs: two Text operators, each placed at its first glyph.
    std::vector<const xldec::Operation*> texts = Ops(r, "Text");
    ASSERT_GE(texts.size(), 2u);
    size_t n = texts[texts.size() - 2]->At(0xAB).Count() + texts.back()->At(0xAB).Count();
    EXPECT_EQ(n, 40000u);
    EXPECT_EQ(texts.back()->At(0xAB).Count(), 40000u - 32767u);
}

TEST_F(PrintTextTest, GlyphIndexStringsOfAFontReplaceItsCharacterDownload) {
    std::u16string face = AddFont(Generated("sftest_short.ttf"));
    xldec::Result r = Print([&](HDC hdc, int) {
        HFONT f = Font(face, 40);
        HGDIOBJ old = SelectObject(hdc, f);
        TextOutW(hdc, 100, 100, u"AB", 2);
        const WCHAR glyphs[] = {3, 4};
        ExtTextOutW(hdc, 100, 200, ETO_GLYPH_INDEX, nullptr, glyphs, 2, nullptr);
        SelectObject(hdc, old);
        DeleteObject(f);
    });
    xlfont::Result fonts = xlfont::Read(r);
    ASSERT_TRUE(fonts.ok) << fonts.error; // never a second header under a name the printer holds
    ASSERT_EQ(fonts.fonts.size(), 2u);
    EXPECT_EQ(fonts.fonts[0].name, fonts.fonts[1].name);
    // Removed before its second header, and again at the end of the job.
    ASSERT_EQ(fonts.removed.size(), 2u);
    EXPECT_EQ(fonts.removed[0], fonts.fonts[0].name);
    // Glyph-index characters carry the index itself (after the default character and its components).
    const std::vector<xlfont::Char>& chars = fonts.fonts[1].chars;
    ASSERT_GE(chars.size(), 3u);
    EXPECT_EQ(chars[chars.size() - 2].code, 3u);
    EXPECT_EQ(chars[chars.size() - 2].glyphIndex, 3);
    EXPECT_EQ(chars.back().code, 4u);
    EXPECT_EQ(chars.back().glyphIndex, 4);
}

// ---- Characters beyond 16 bits -------------------------------------------------------------------------

// One Text operator: the font selected for it, its codes and its number of x advances.
struct Drawn {
    std::string font;
    std::vector<uint32_t> codes;
    size_t advances = 0;
};

std::vector<Drawn> DrawnTexts(const xldec::Result& r) {
    std::vector<Drawn> out;
    std::string font;
    for (const xldec::Operation& op : r.ops) {
        if (op.name == "SetFont") {
            font = op.At(0xA8).Text();
        } else if (op.name == "Text") {
            // A single glyph goes without spacing data: its one advance is the cursor's.
            const xldec::Attribute* x = op.Find(0xAF);
            Drawn d{font, {}, x != nullptr ? x->value.Count() : 1};
            const xldec::Value& codes = op.At(0xAB);
            for (size_t i = 0; i < codes.Count(); ++i) {
                d.codes.push_back(static_cast<uint32_t>(codes.Int(i)));
            }
            out.push_back(d);
        }
    }
    return out;
}

std::vector<char32_t> CodePoints(const std::u16string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// The strings drawn against what the job holds: the Text operators, in order, carry one code and one advance
// per character of the strings (a string may go in several when the face lacks characters another face
// links in); no code is a surrogate or 0xFFFF; in a font one character per code and one code per character;
// and in the fonts named with `suffix` each code's downloaded glyph is FreeType's glyph of its character
// (the glyph bytes too). Returns the codes of each Text.
std::vector<std::vector<uint32_t>> CheckCharacters(const xldec::Result& r,
                                                   const std::vector<std::u16string>& texts,
                                                   const fontref::Face& ref, const std::string& suffix) {
    std::vector<std::vector<uint32_t>> out;
    xlfont::Result fonts = xlfont::Read(r);
    EXPECT_TRUE(fonts.ok) << fonts.error;
    std::vector<char32_t> chars;
    for (const std::u16string& t : texts) {
        std::vector<char32_t> c = CodePoints(t);
        chars.insert(chars.end(), c.begin(), c.end());
    }
    std::map<std::string, std::map<uint32_t, char32_t>> charOf;
    std::map<std::string, std::map<char32_t, uint32_t>> codeOf;
    size_t at = 0, checked = 0;
    for (const Drawn& d : DrawnTexts(r)) {
        SCOPED_TRACE(testing::Message() << "text from character " << at << " in " << d.font);
        EXPECT_EQ(d.advances, d.codes.size());
        out.push_back(d.codes);
        const bool ours = d.font.size() >= suffix.size() &&
                          d.font.compare(d.font.size() - suffix.size(), suffix.size(), suffix) == 0;
        std::map<uint32_t, const xlfont::Char*> glyphs;
        for (const xlfont::Font& f : fonts.fonts) {
            if (f.name == d.font) {
                glyphs.clear(); // the last download under the name
                for (const xlfont::Char& k : f.chars) {
                    glyphs[k.code] = &k;
                }
            }
        }
        for (size_t i = 0; i < d.codes.size(); ++i, ++at) {
            if (at >= chars.size()) {
                ADD_FAILURE() << "more codes than characters";
                return out;
            }
            const uint32_t code = d.codes[i];
            const char32_t c = chars[at];
            EXPECT_FALSE(code >= 0xD800 && code <= 0xDFFF) << "code " << code << " at " << at;
            EXPECT_NE(code, 0xFFFFu) << "at " << at;
            auto [atCode, newCode] = charOf[d.font].emplace(code, c);
            EXPECT_EQ(atCode->second, c) << "code " << code << " stands for two characters";
            auto [atChar, newChar] = codeOf[d.font].emplace(c, code);
            EXPECT_EQ(atChar->second, code) << "character " << static_cast<uint32_t>(c) << " has two codes";
            auto g = glyphs.find(code);
            if (g == glyphs.end()) {
                ADD_FAILURE() << "code " << code << " has no glyph";
                continue;
            }
            if (ours) {
                const uint32_t want = ref.CharIndex(static_cast<uint32_t>(c));
                EXPECT_EQ(g->second->glyphIndex, want)
                    << "character " << static_cast<uint32_t>(c) << " at " << at;
                EXPECT_TRUE(g->second->data == ref.GlyphBytes(want))
                    << "character " << static_cast<uint32_t>(c);
                ++checked;
            }
        }
    }
    EXPECT_EQ(at, chars.size()) << "characters without a code";
    EXPECT_GT(checked, 0u);
    return out;
}

// ---- The printed line against the layer's drawing ---------------------------------------------------------

// The first Text of a job as it is placed: its font size, its baseline origin and each character's pen
// position, in device pixels (the page's origin added to user units the page does not scale).
struct PlacedText {
    double charSize = 0;
    double x = 0, y = 0;
    std::vector<double> pens; // one a character, and the pen after the last
};

PlacedText FirstText(const xldec::Result& r) {
    PlacedText t;
    double originX = 0, originY = 0;
    for (const xldec::Operation& op : r.ops) {
        if (op.name == "SetPageOrigin") {
            const xldec::Value& o = op.At(0x2A);
            originX = o.real ? o.Real(0) : static_cast<double>(o.Int(0));
            originY = o.real ? o.Real(1) : static_cast<double>(o.Int(1));
        } else if (op.name == "SetPageScale" || op.name == "SetPageRotation") {
            const xldec::Value& v = op.attrs.at(0).value;
            EXPECT_TRUE(op.name == "SetPageScale" && v.Count() == 2 && (v.real ? v.Real(0) : v.Int(0)) == 1 &&
                        (v.real ? v.Real(1) : v.Int(1)) == 1)
                << "the pen positions assume unscaled user units";
        } else if (op.name == "SetFont") {
            t.charSize = op.At(0xA6).real ? op.At(0xA6).Real() : static_cast<double>(op.At(0xA6).Int());
        } else if (op.name == "SetCursor") {
            const xldec::Value& p = op.At(0x4C);
            t.x = p.real ? p.Real(0) : static_cast<double>(p.Int(0));
            t.y = p.real ? p.Real(1) : static_cast<double>(p.Int(1));
        } else if (op.name == "Text") {
            const xldec::Value& dx = op.At(0xAF);
            t.x += originX;
            t.y += originY;
            double x = t.x;
            for (size_t i = 0; i < dx.Count(); ++i) {
                t.pens.push_back(x);
                x += dx.real ? dx.Real(i) : static_cast<double>(dx.Int(i));
            }
            t.pens.push_back(x);
            return t;
        }
    }
    ADD_FAILURE() << "no Text";
    return t;
}

// Dark pixels of a band of rows: 1 where a pixel's green is below half.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> dark;
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && dark[static_cast<size_t>(y) * width + x] != 0;
    }
};

Ink PageInk(const xlraster::Page& page, int top, int rows) {
    Ink ink{page.width, rows, std::vector<uint8_t>(static_cast<size_t>(page.width) * rows)};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < page.width; ++x) {
            ink.dark[static_cast<size_t>(y) * page.width + x] =
                top + y < page.height && page.At(x, top + y, 1) < 128;
        }
    }
    return ink;
}

// The layer's drawing of the characters on a memory DC: each character by ExtTextOutW at its pen position on
// the baseline, in the face and size the job's font was made from, over a band of rows starting at top.
Ink LayerInk(const std::vector<std::u16string>& chars, const PlacedText& t, const std::u16string& face,
             BYTE charset, int width, int top, int rows) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -rows;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(bmp, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, width, rows, WHITENESS);
    HFONT f = CreateFontW(-static_cast<int>(std::lround(t.charSize)), 0, 0, 0, FW_NORMAL, 0, 0, 0, charset, 0,
                          0, 0, 0, face.c_str());
    HGDIOBJ oldFont = SelectObject(dc, f);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (size_t i = 0; i < chars.size(); ++i) {
        EXPECT_TRUE(ExtTextOutW(dc, static_cast<int>(std::lround(t.pens[i])),
                                static_cast<int>(std::lround(t.y)) - top, 0, nullptr, chars[i].c_str(),
                                static_cast<UINT>(chars[i].size()), nullptr));
    }
    GdiFlush();
    Ink ink{width, rows, std::vector<uint8_t>(static_cast<size_t>(width) * rows)};
    const auto* px = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < ink.dark.size(); ++i) {
        ink.dark[i] = px[i * 4 + 1] < 128;
    }
    SelectObject(dc, oldFont);
    DeleteObject(f);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ink;
}

// Each character's cell (its pen position to the next, the whole band) compared: the ink pixels of either
// picture with no ink of the other within one pixel, against the ink of both. Returns the share of each cell.
std::vector<double> CellMismatch(const Ink& a, const Ink& b, const std::vector<double>& pens) {
    auto near = [](const Ink& in, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (in.At(x + dx, y + dy)) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<double> out;
    for (size_t i = 0; i + 1 < pens.size(); ++i) {
        size_t ink = 0, lone = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = static_cast<int>(std::lround(pens[i]));
                 x < static_cast<int>(std::lround(pens[i + 1])); ++x) {
                ink += a.At(x, y) + b.At(x, y);
                lone += (a.At(x, y) && !near(b, x, y)) + (b.At(x, y) && !near(a, x, y));
            }
        }
        out.push_back(ink == 0 ? 0.0 : static_cast<double>(lone) / static_cast<double>(ink));
    }
    return out;
}

// The share of a cell's ink either picture may have with no ink of the other within one pixel. The layer
// hints its glyphs to the pixel grid and the rasteriser fills the unhinted outline, so edges and stems move
// by up to a pixel (about 4 % of the ink of this line differs pixel for pixel, all of it within a pixel); a
// cell with another glyph misses by far more than this (39 % and up when the codes are shifted by one).
const double kCellTolerance = 0.02;

// The first Text of a job, rendered by the rasteriser, against the layer's drawing of the same characters in
// the face and character set the job's font was made from: the band of the line's cells runs from the font's
// ascent to its descent, above the next line's characters.
struct LineComparison {
    PlacedText placed;
    int top = 0, rows = 0;
    Ink layer;

    bool Prepare(const xldec::Result& r, const std::u16string& line, const std::u16string& face,
                 BYTE charset) {
        placed = FirstText(r);
        std::vector<std::u16string> chars;
        for (char32_t c : CodePoints(line)) {
            chars.push_back(c >= 0x10000
                                ? std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                                 static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))}
                                : std::u16string{static_cast<char16_t>(c)});
        }
        EXPECT_EQ(placed.pens.size(), chars.size() + 1);
        EXPECT_GT(placed.charSize, 40.0);
        if (placed.pens.size() != chars.size() + 1 || placed.charSize <= 40.0) {
            return false;
        }
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT f = CreateFontW(-static_cast<int>(std::lround(placed.charSize)), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                              charset, 0, 0, 0, 0, face.c_str());
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc, &tm));
        SelectObject(dc, old);
        DeleteObject(f);
        DeleteDC(dc);
        top = static_cast<int>(std::lround(placed.y)) - tm.tmAscent;
        rows = tm.tmAscent + tm.tmDescent;
        std::vector<xlraster::Page> pages;
        std::string error;
        EXPECT_TRUE(xlraster::Render(r, &pages, &error)) << error;
        if (pages.empty()) {
            return false;
        }
        layer = LayerInk(chars, placed, face, charset, pages[0].width, top, rows);
        return true;
    }

    // The mismatch of each character's cell of the job's first page.
    std::vector<double> Cells(const xldec::Result& job) const {
        std::vector<xlraster::Page> pages;
        std::string error;
        EXPECT_TRUE(xlraster::Render(job, &pages, &error)) << error;
        return pages.empty() ? std::vector<double>{}
                             : CellMismatch(PageInk(pages[0], top, rows), layer, placed.pens);
    }
};

// A text file printed by the host program in its Japanese face: the line with characters beyond 16 bits is
// one Text of one code per character, and a second line with U+5BB6 after U+20BB7 draws U+5BB6's glyph.
TEST_F(PrintTextTest, ATextFileWithCharactersBeyond16BitsPrintsEveryCharacter) {
    const std::u16string line = u"Outside the repertoire: 𠮷野家 鷗外 髙橋 﨑 ① ㈱ 丂 丄", second = u"𠮷家";
    std::u16string both = line + u"\n" + second + u"\n";
    std::string utf8(both.size() * 4, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(both.c_str()),
                                                        static_cast<int>(both.size()), utf8.data(),
                                                        static_cast<int>(utf8.size()), nullptr, nullptr)));
    const std::string file = Machine().Root() + "/outside.txt";
    std::ofstream(file, std::ios::binary) << utf8;
    std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                          "' --output 'C:\\Output\\outside.prn' '" + file + "' > '" + Machine().Root() +
                          "/print.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testkit::ReadHostFile(Machine().Root() + "/print.txt");
    xldec::Result r = xldec::Decode(
        xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(u"C:\\Output\\outside.prn"))));
    ASSERT_TRUE(r.ok) << r.error;

    // FreeType's reading of the file the face is made from.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    HGDIOBJ old = SelectObject(dc, f);
    DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(GetFontData(dc, 0, 0, bytes.data(), size), size);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    fontref::Face ref(bytes, 0);
    ASSERT_TRUE(ref.UseUnicode());

    std::vector<std::vector<uint32_t>> codes = CheckCharacters(r, {line, second}, ref, "");
    ASSERT_EQ(codes.size(), 2u); // one Text a line
    ASSERT_EQ(codes[0].size(), CodePoints(line).size());
    EXPECT_EQ(codes[0].back(), 0x4E04u); // U+4E04 goes under its own code

    // Rendered by the project's rasteriser from the job's soft fonts, the line matches the layer's own
    // drawing of its characters on a memory DC, cell by cell.
    LineComparison compare;
    ASSERT_TRUE(compare.Prepare(r, line, u"ＭＳ ゴシック", SHIFTJIS_CHARSET));
    const std::vector<double> cells = compare.Cells(r);
    ASSERT_EQ(cells.size(), CodePoints(line).size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_LE(cells[i], kCellTolerance) << "character " << i;
    }

    // The check sees a code shifted: the codes after U+20BB7 moved by one, as a pair taken for two glyphs
    // moves them, give cells of another glyph.
    xldec::Result shifted = r;
    const size_t pair = 24; // U+20BB7 in the line
    ASSERT_EQ(CodePoints(line)[pair], U'\U00020BB7');
    for (xldec::Operation& op : shifted.ops) {
        if (op.name == "Text") {
            for (xldec::Attribute& a : op.attrs) {
                if (a.id == 0xAB) {
                    std::rotate(a.value.ints.begin() + pair + 1, a.value.ints.begin() + pair + 2,
                                a.value.ints.end());
                }
            }
            break;
        }
    }
    const std::vector<double> moved = compare.Cells(shifted);
    size_t differ = 0;
    for (size_t i = pair + 1; i < moved.size(); ++i) {
        differ += moved[i] > kCellTolerance;
    }
    EXPECT_GE(differ, 10u) << "the shifted codes went unseen";
}

// Accented letters whose glyphs are composites of other glyphs: the rasteriser places each component as the
// composite says, and the line matches the layer's drawing of it.
TEST_F(PrintTextTest, CompositeGlyphsRenderAsTheLayerDrawsThem) {
    std::u16string face = AddFont(kDejaVu);
    const std::u16string line = u"\u00C0\u00E9\u00EE\u00F5\u00FC \u0174\u0177 \u01FA\u0105";
    fontref::Face ref(fontref::ReadFile(kDejaVu), 0);
    ASSERT_TRUE(ref.UseUnicode());
    size_t composites = 0;
    for (char32_t c : CodePoints(line)) {
        composites += !ref.Components(ref.CharIndex(static_cast<uint32_t>(c))).empty();
    }
    ASSERT_GE(composites, 8u) << "the face's accented letters are no composites";
    xldec::Result r = Print([&](HDC hdc, int) { Draw(hdc, face, line, 300, 400, 100); });
    ASSERT_TRUE(r.ok) << r.error;
    LineComparison compare;
    ASSERT_TRUE(compare.Prepare(r, line, face, DEFAULT_CHARSET));
    const std::vector<double> cells = compare.Cells(r);
    ASSERT_EQ(cells.size(), CodePoints(line).size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_LE(cells[i], kCellTolerance) << "character " << i;
    }
}

// A face with glyphs beyond 16 bits and in the private-use area the codes of such characters are taken
// from: each character keeps one code with its own glyph, strings after strings.
TEST_F(PrintTextTest, CharactersBeyond16BitsKeepOneCodeWithTheirOwnGlyph) {
    std::u16string face = AddFont(Generated("sftest_supp.ttf"));
    const std::vector<std::u16string> texts = {
        u"A𠮷家B",          // a pair among 16-bit characters
        u"𠮷家\U0010FFFF",  // again, and the last character there is
        u"\uF8FF\uF8FE𠮷A", // the private-use characters whose codes the pairs could have taken
        u"\U0010FFFFA",
    };
    xldec::Result r = Print([&](HDC hdc, int) {
        for (size_t i = 0; i < texts.size(); ++i) {
            Draw(hdc, face, texts[i], 100, 200 + 100 * static_cast<int>(i), 50);
        }
    });
    ASSERT_TRUE(r.ok) << r.error;
    fontref::Face ref(fontref::ReadFile(Generated("sftest_supp.ttf")), 0);
    ASSERT_TRUE(ref.UseUnicode());
    ASSERT_NE(ref.CharIndex(0x20BB7), 0u);
    EXPECT_EQ(CheckCharacters(r, texts, ref, "Softfont Supp").size(), texts.size());
}

// Strings the application may send: lone surrogates, one at the end of a string; a pair cut between two
// calls; U+FFFF and U+10FFFF; 4,096 different pairs. Every code is in range and stands for one character,
// and the job decodes whole.
TEST_F(PrintTextTest, LoneSurrogatesAndLongRunsOfPairsKeepCodesUniqueAndInRange) {
    std::u16string face = AddFont(Generated("sftest_supp.ttf"));
    std::u16string pairs;
    for (char32_t c = 0xF0000; c < 0xF0000 + 4096; ++c) { // private use: no face links these in
        pairs.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        pairs.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    const std::vector<std::u16string> texts = {
        std::u16string{0xDFB7, u'A', 0xD842, u'B', 0xD842}, // lone low, lone high inside, lone high last
        std::u16string{0xD842},                             // a pair cut between two calls
        std::u16string{0xDFB7},
        u"\uFFFF\U0010FFFF",
        pairs,
        u"A\uF8FF",
    };
    xldec::Result r = Print([&](HDC hdc, int) {
        for (size_t i = 0; i < texts.size(); ++i) {
            Draw(hdc, face, texts[i], 100, 200 + 100 * static_cast<int>(i), 20);
        }
    });
    ASSERT_TRUE(r.ok) << r.error;
    fontref::Face ref(fontref::ReadFile(Generated("sftest_supp.ttf")), 0);
    ASSERT_TRUE(ref.UseUnicode());
    CheckCharacters(r, texts, ref, "Softfont Supp");
}

// ---- The font-memory budget --------------------------------------------------------------------------

// The Q8450N with a font memory of kBudget bytes, its stored device record selecting that machine.
constexpr const char* kBudget = "160000";

class FontBudgetTest : public PrintTextTest {
protected:
    void SetUp() override {
        testkit::MachineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("fontbudget_" + std::to_string(getpid()));
        queue_ = framingtest::InstallDescriptionVariant(
            &setup_, dir_, TEXT_XPDC, TEXT_XPDS_DIR,
            {{"item FontMemorySize \"8388608\"", std::string("item FontMemorySize \"") + kBudget + "\""}});
        ASSERT_FALSE(queue_.empty());
        framingtest::StoreDeviceOptions(Machine(), queue_, [](DEVOPTION* d) {
            if (d->nOptionCount <= framingtest::kOpMachineSlot) {
                d->nOptionCount = framingtest::kOpMachineSlot + 1;
            }
            d->nOptionIndex[framingtest::kOpMachineSlot] = 0; // "Q8450N"
        });
    }
    void TearDown() override {
        PrintTextTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

// The font downloads and removals of a stream, in order: "+name" for a font header, "-name" for a removal.
std::vector<std::string> FontEvents(const xldec::Result& r) {
    std::vector<std::string> out;
    for (const xldec::Operation& op : r.ops) {
        if (op.name == "BeginFontHeader") {
            out.push_back("+" + op.At(0xA8).Text());
        } else if (op.name == "RemoveFont") {
            out.push_back("-" + op.At(0xA8).Text());
        }
    }
    return out;
}

TEST_F(FontBudgetTest, ReachingTheBudgetRemovesEveryDownloadedFont) {
    std::u16string face = AddFont(Generated("sftest_short.ttf"));
    xldec::Result r = Print([&](HDC hdc, int) {
        for (int i = 0; i < 6; ++i) {
            Draw(hdc, face, u"AB", 100, 200 + 100 * i, 40 + i);
        }
        Draw(hdc, face, u"AB", 100, 900, 40); // the first font again
    });
    // Each font of the test face is 72,322 bytes in the printer: two fit the budget of 160,000, the third
    // download reaches it and every downloaded font is removed first.
    xlfont::Result fonts = xlfont::Read(r);
    ASSERT_TRUE(fonts.ok) << fonts.error;
    ASSERT_EQ(fonts.fonts.size(), 7u);
    std::vector<std::string> f;
    for (size_t i = 0; i < 6; ++i) {
        f.push_back(fonts.fonts[i].name);
    }
    EXPECT_EQ(fonts.fonts[6].name, f[0]);
    const std::vector<std::string> expected = {"+" + f[0], "+" + f[1], "-" + f[0], "-" + f[1], "+" + f[2],
                                               "+" + f[3], "-" + f[2], "-" + f[3], "+" + f[4], "+" + f[5],
                                               "-" + f[4], "-" + f[5], "+" + f[0], "-" + f[0]};
    EXPECT_EQ(FontEvents(r), expected);
    // Every string is drawn with a font the printer holds: a removed font is downloaded and selected again.
    std::set<std::string> held;
    std::string selected;
    size_t texts = 0;
    for (const xldec::Operation& op : r.ops) {
        if (op.name == "BeginFontHeader") {
            held.insert(op.At(0xA8).Text());
        } else if (op.name == "RemoveFont") {
            held.erase(op.At(0xA8).Text());
        } else if (op.name == "SetFont") {
            selected = op.At(0xA8).Text();
        } else if (op.name == "Text") {
            EXPECT_EQ(held.count(selected), 1u) << selected;
            ++texts;
        }
    }
    EXPECT_EQ(texts, 7u);
}

// The most downloaded fonts the printer holds at once during a job.
size_t MostFontsHeld(const xldec::Result& r) {
    size_t held = 0, most = 0;
    for (const std::string& e : FontEvents(r)) {
        held = e[0] == '+' ? held + 1 : held - 1;
        most = std::max(most, held);
    }
    return most;
}

// The render library reads the description when it is loaded and stays loaded from job to job; the
// description rewritten between two jobs (here the file its installed link leads to) is what the next job
// prints with.
TEST_F(FontBudgetTest, ADescriptionRewrittenBetweenJobsIsWhatTheNextJobPrintsWith) {
    namespace fs = std::filesystem;
    std::u16string face = AddFont(Generated("sftest_short.ttf"));
    auto mostHeld = [&] {
        xldec::Result r = Print([&](HDC hdc, int) {
            for (int i = 0; i < 3; ++i) {
                Draw(hdc, face, u"AB", 100, 200 + 100 * i, 40 + i);
            }
        });
        EXPECT_TRUE(r.ok) << r.error;
        return MostFontsHeld(r);
    };
    // Three fonts of 72,322 bytes: two fit the budget of 160,000.
    EXPECT_EQ(mostHeld(), 2u) << "the installed description";
    EXPECT_NE(GetModuleHandleW(u"WDRX7T_X.DLL"), nullptr) << "the render library stays loaded after the job";
    EXPECT_EQ(mostHeld(), 2u) << "the next job, on the library kept loaded";
    // The description compiled again with the machine's own budget of 8 MB, renamed over the installed one.
    const fs::path next = dir_ / "next.XPD";
    const std::string cmd = std::string(TEXT_XPDC) + " " + TEXT_XPDS_DIR + "/WDRX7T_D.xpds " + TEXT_XPDS_DIR +
                            "/WDRX7T_D.ui.xpds -o " + next.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    fs::rename(next, dir_ / "driver" / "WDRX7T_D.XPD");
    EXPECT_EQ(mostHeld(), 3u) << "the job after the description was rewritten";
}

// The render library keeps the command tables and the device-font table it built for the next job; the
// command file rewritten between two jobs (a template changed), and put back, is what each next job's header
// carries.
TEST_F(FontBudgetTest, ACommandFileRewrittenBetweenJobsIsWhatTheNextJobSends) {
    namespace fs = std::filesystem;
    const std::string kComment = "@PJL COMMENT ORVANTE Q8450N PCL XL";
    const std::string kRewritten = "@PJL COMMENT REWRITTEN BETWEEN JOBS";
    const fs::path installed = dir_ / "driver" / "WDRX7T_M.XPD";
    auto header = [&] {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        const char16_t* out = u"C:\\Output\\command.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"command", out, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        Draw(hdc, u"Arial", u"AB", 100, 100, 40);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        const std::string job = testkit::ReadHostFile(Machine().Host(out));
        return job.substr(0, job.find("ENTER LANGUAGE"));
    };
    // Renamed over the installed file, as an update does.
    auto put = [&](const std::string& from, const std::string& to) {
        std::ifstream in(std::string(TEXT_XPDS_DIR) + "/WDRX7T_M.xpds", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        const size_t at = source.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        source.replace(at, from.size(), to);
        std::ofstream(dir_ / "next.xpds", std::ios::binary) << source;
        const std::string cmd = std::string(TEXT_XPDC) + " " + (dir_ / "next.xpds").string() + " -o " +
                                (dir_ / "next.XPD").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        fs::rename(dir_ / "next.XPD", installed);
    };
    EXPECT_NE(header().find(kComment + "\r\n"), std::string::npos) << "the installed command file";
    EXPECT_NE(header().find(kComment + "\r\n"), std::string::npos)
        << "the next job, on the library kept loaded";
    put(kComment, kRewritten);
    const std::string rewritten = header();
    EXPECT_NE(rewritten.find(kRewritten + "\r\n"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find(kComment), std::string::npos);
    put(kComment, kComment);
    EXPECT_NE(header().find(kComment + "\r\n"), std::string::npos) << "the command file put back";
}

// A process that ends with the driver's modules kept loaded from its last job, and puts its machine away
// only as it exits (after the modules' own objects are gone), ends cleanly.
TEST_F(PrintTextTest, AProcessEndingWithTheDriverKeptLoadedExitsCleanly) {
    ASSERT_EQ(GetModuleHandleW(u"WDRX7T_X.DLL"), nullptr) << "the child must load the driver itself";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Registered before the driver is loaded: it runs after the driver's objects are destroyed.
        std::atexit([] { winplat::printdc::DropKeptDrivers(); });
        const bool printed = Print([&](HDC hdc, int) { Draw(hdc, u"Arial", u"AB", 100, 100, 40); }).ok;
        std::exit(printed && GetModuleHandleW(u"WDRX7T_X.DLL") != nullptr ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The jobs of a process run on the driver's modules kept loaded from the job before; a font added or
// removed between two jobs is what the next job prints with.
TEST_F(PrintTextTest, AFontAddedOrRemovedBetweenJobsIsWhatTheNextJobPrintsWith) {
    const std::string path = Generated("sftest_short.ttf");
    fontref::Face ref(fontref::ReadFile(path), 0);
    const std::u16string face = ref.FamilyName(0x0411);
    const std::string suffix = Narrow(face, 1252).substr(0, 40);
    auto fontsOfTheFace = [&] {
        xldec::Result r = Print([&](HDC hdc, int) { Draw(hdc, face, u"AB", 100, 100, 40); });
        xlfont::Result fonts = xlfont::Read(r);
        EXPECT_TRUE(fonts.ok) << fonts.error;
        size_t n = 0;
        for (const xlfont::Font& f : fonts.fonts) {
            n += f.name.size() >= suffix.size() &&
                 f.name.compare(f.name.size() - suffix.size(), suffix.size(), suffix) == 0;
        }
        return n;
    };
    EXPECT_EQ(fontsOfTheFace(), 0u) << "before the font is added";
    EXPECT_NE(GetModuleHandleW(u"WDRX7T_U.DLL"), nullptr) << "the modules stay loaded after the job";
    const std::u16string file = testkit::WinPath(path);
    ASSERT_GT(AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr), 0);
    EXPECT_EQ(fontsOfTheFace(), 1u) << "the job after the font was added";
    ASSERT_TRUE(RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr));
    EXPECT_EQ(fontsOfTheFace(), 0u) << "the job after the font was removed";
}

} // namespace
