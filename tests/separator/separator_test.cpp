// Separator pages: quadratic outline splines turned into cubic Bezier points, and separator pages of composed
// jobs printed through the installed Q8450N and through variants of its description, read back from the
// decoded job and rendered by the test rasteriser beside GDI's own drawing of the same lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "description_variant.hpp"
#include "framing_fixture.hpp"
#include "gdifonts.h"
#include "pjlreader.h"
#include "sheetsummary.h"
#include "text/separator.h"
#include "xlraster.h"

namespace {

using namespace framingtest;

// ---- The outline conversion ------------------------------------------------------------------------------

TEST(SeparatorOutline, QsplinesBecomeTheFormulasBezierPoints) {
    struct Case {
        const char* name;
        POINT c;
        std::vector<POINT> q;
        std::vector<POINT> expected; // worked out by hand from the conversion formulas
        POINT end;
    } cases[] = {
        // Two segments: the first ends half way between the two controls.
        {"two controls",
         {0, 0},
         {{10, 20}, {30, 20}, {40, 0}},
         {{6, 13}, {12, 19}, {20, 20}, {6, -1}, {13, -7}, {20, -20}},
         {40, 0}},
        // Negative values: every third is truncated toward zero, not rounded down (-10 / 3 is -3, not -4).
        {"negative coordinates", {-10, 5}, {{-1, -8}, {4, 7}}, {{7, -9}, {11, -8}, {14, 2}}, {4, 7}},
        // Odd sums: the end point (a + b) / 2 and the sixth (a + b) / 6 are each truncated on their own.
        {"odd sums",
         {1, 1},
         {{2, 2}, {5, 3}, {9, 9}},
         {{0, 0}, {1, 0}, {2, 1}, {1, 0}, {3, 3}, {6, 7}},
         {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT> out(3 * (c.q.size() - 1));
        POINT end{};
        WORD n = TxtQsplineToBeziers(c.c, c.q.data(), static_cast<WORD>(c.q.size()), out.data(), &end);
        ASSERT_EQ(n, c.expected.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].x, c.expected[i].x) << i;
            EXPECT_EQ(out[i].y, c.expected[i].y) << i;
        }
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
    }
    POINT one{1, 1}, out[3];
    EXPECT_EQ(TxtQsplineToBeziers({0, 0}, &one, 1, out, nullptr), 0);
}

// ---- Font lookups on a device context -------------------------------------------------------------------

class FontLookups : public testkit::MachineTest {};

TEST_F(FontLookups, AFaceIsFoundByItsNameAndTheAdvanceIsTheWholeCell) {
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(hdc, nullptr);
    LOGFONTW lf;
    memset(&lf, 0xCC, sizeof(lf));
    EXPECT_FALSE(Udc_FindFontByFace(hdc, u"No Such Face", FALSE, &lf));
    EXPECT_EQ(lf.lfHeight, static_cast<LONG>(0xCCCCCCCC)); // untouched
    // The font found carries the italic asked for, with no weight or width of its own.
    ASSERT_TRUE(Udc_FindFontByFace(hdc, u"Arial", TRUE, &lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfWidth, 0);

    lf.lfHeight = 100;
    lf.lfItalic = 0;
    HFONT hf = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, hf);
    INT a = -7;
    ASSERT_EQ(View_GetCharAdvance(hdc, u'W', &a), 1);
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(hdc, u'W', u'W', &abc));
    EXPECT_EQ(a, abc.abcA + static_cast<INT>(abc.abcB) + abc.abcC);
    EXPECT_GT(a, 0);
    SelectObject(hdc, old);
    DeleteObject(hf);
    DeleteDC(hdc);
    // A device context that cannot answer leaves the advance as it was.
    a = -7;
    EXPECT_EQ(View_GetCharAdvance(nullptr, u'W', &a), 0);
    EXPECT_EQ(a, -7);
}

// ---- Separator pages through the driver ------------------------------------------------------------------

// One page of the decoded job: its BeginPage and the operations up to its EndPage.
struct Page {
    xldec::Operation begin;
    std::vector<xldec::Operation> ops;
    int Count(const char* name) const {
        int n = 0;
        for (const auto& op : ops) {
            n += op.name == name;
        }
        return n;
    }
    bool IsSeparator() const { return Count("SetCursor") > 0; }
    // The separator's area: the rectangle of its frame and the origin it was drawn at.
    void Area(int* x, int* y, int* w, int* h) const {
        for (const auto& op : ops) {
            if (op.name == "SetPageOrigin") {
                *x = static_cast<int>(op.At(0x2A).Int(0));
                *y = static_cast<int>(op.At(0x2A).Int(1));
            } else if (op.name == "RectanglePath") {
                *w = static_cast<int>(op.At(0x42).Int(2));
                *h = static_cast<int>(op.At(0x42).Int(3));
                return;
            }
        }
    }
    // Cursor points of the glyphs (page units, relative to the area's origin).
    std::vector<POINT> Cursors() const {
        std::vector<POINT> v;
        for (const auto& op : ops) {
            if (op.name == "SetCursor") {
                v.push_back({static_cast<LONG>(op.At(0x4C).Int(0)), static_cast<LONG>(op.At(0x4C).Int(1))});
            }
        }
        return v;
    }
};

std::vector<Page> Pages(const xldec::Result& r) {
    std::vector<Page> pages;
    for (const auto& op : r.ops) {
        if (op.name == "BeginPage") {
            pages.push_back({op, {}});
        } else if (!pages.empty() && op.name != "EndPage") {
            pages.back().ops.push_back(op);
        }
    }
    return pages;
}

// Per side: "S" for a separator page, "-" for a blank side, else the page markers of the sheet summary.
std::vector<std::string> KindList(const xldec::Result& r) {
    auto pages = Pages(r);
    auto sides = xldec::SummariseSides(r);
    std::vector<std::string> kinds;
    for (size_t i = 0; i < pages.size() && i < sides.size(); ++i) {
        std::string s;
        if (pages[i].IsSeparator()) {
            s = "S";
        } else if (sides[i].pages.empty()) {
            s = "-";
        } else {
            for (size_t k = 0; k < sides[i].pages.size(); ++k) {
                s += (k ? "," : "") + std::to_string(sides[i].pages[k].marker);
            }
        }
        kinds.push_back(s);
    }
    return kinds;
}

std::string Kinds(const xldec::Result& r) {
    std::string s;
    for (const std::string& k : KindList(r)) {
        s += (s.empty() ? "" : "|") + k;
    }
    return s;
}

// The sheets the printer makes of the pages: a page prints duplex when its BeginPage says DuplexPageMode,
// simplex when it says SimplexPageMode, else as the page before (the first as the job header's DUPLEX). A
// duplex page goes on the back of the sheet before when that sheet's front is a duplex page whose back is
// still free, else it starts a sheet; a simplex page is a sheet of its own. Each sheet holds the indexes of
// its pages.
std::vector<std::vector<size_t>> Sheets(const xldec::Result& r, bool duplex) {
    std::vector<std::vector<size_t>> sheets;
    bool backFree = false;
    size_t i = 0;
    for (const auto& op : r.ops) {
        if (op.name != "BeginPage") {
            continue;
        }
        if (op.Find(0x35) != nullptr) {
            duplex = true;
        } else if (op.Find(0x34) != nullptr) {
            duplex = false;
        }
        if (duplex && backFree) {
            sheets.back().push_back(i);
            backFree = false;
        } else {
            sheets.push_back({i});
            backFree = duplex;
        }
        ++i;
    }
    return sheets;
}

std::u16string UserName() {
    char16_t sz[129] = {};
    DWORD n = 129;
    EXPECT_TRUE(GetUserNameW(sz, &n));
    return sz;
}

// A line of the page as GDI draws it: text of an Arial font of cell height h whose top lies at (x, y).
struct RefLine {
    std::u16string text;
    int h;
    int x, y;
    bool centred = false; // x is the middle of the area's width: the line is centred on it
};

int Advance(HDC hdc, const std::u16string& s) {
    int w = 0;
    for (char16_t ch : s) {
        ABC abc{};
        EXPECT_TRUE(GetCharABCWidthsW(hdc, ch, ch, &abc));
        w += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }
    return w;
}

// The job rendered by the test rasteriser. The current path outlives PaintPath, so every glyph's PaintPath
// paints the glyphs before it again; painting the separator pages' paths once, at their last PaintPath,
// leaves the same ink (glyphs do not overlap) and spares the rasteriser a walk of the page per glyph.
std::vector<xlraster::Page> Render(xldec::Result r) {
    std::vector<xldec::Operation> ops;
    for (size_t i = 0; i < r.ops.size(); ++i) {
        if (r.ops[i].name == "PaintPath") {
            size_t k = i + 1;
            while (k < r.ops.size() && r.ops[k].name != "PaintPath" && r.ops[k].name != "NewPath" &&
                   r.ops[k].name != "EndPage") {
                ++k;
            }
            if (k < r.ops.size() && r.ops[k].name == "PaintPath") {
                continue;
            }
        }
        ops.push_back(r.ops[i]);
    }
    r.ops = ops;
    std::vector<xlraster::Page> pages;
    std::string error;
    EXPECT_TRUE(xlraster::Render(r, &pages, &error)) << error;
    return pages;
}

struct Overlap {
    long reference = 0, rendered = 0, both = 0;
};

// Draws the lines with TextOutW character by character on their baseline (the top plus the cell height) and
// compares the ink with the rasteriser's page, inside the area less a band along its frame.
Overlap CompareWithGdi(const xlraster::Page& page, int ax, int ay, int aw, int ah,
                       const std::vector<RefLine>& lines, const char* png) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = aw;
    bmi.bmiHeader.biHeight = -ah;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    VOID* pvBits = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    EXPECT_NE(hbm, nullptr);
    Overlap o;
    if (hbm == nullptr) {
        DeleteDC(hdc);
        return o;
    }
    HGDIOBJ hOldBm = SelectObject(hdc, hbm);
    PatBlt(hdc, 0, 0, aw, ah, WHITENESS);
    SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    for (const RefLine& l : lines) {
        LOGFONTW lf{};
        lf.lfHeight = l.h;
        lf.lfCharSet = DEFAULT_CHARSET;
        memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
        HFONT hf = CreateFontIndirectW(&lf);
        HGDIOBJ hOld = SelectObject(hdc, hf);
        int x = l.centred ? (aw - Advance(hdc, l.text)) / 2 : l.x;
        for (char16_t ch : l.text) {
            if (ch > u' ') {
                TextOutW(hdc, x, l.y + l.h, &ch, 1);
            }
            x += Advance(hdc, std::u16string(1, ch));
        }
        SelectObject(hdc, hOld);
        DeleteObject(hf);
    }
    GdiFlush();
    const int stride = (aw * 3 + 3) & ~3;
    const auto* bits = static_cast<const uint8_t*>(pvBits);
    xlraster::Page ref;
    ref.width = aw;
    ref.height = ah;
    ref.rgb.assign(static_cast<size_t>(aw) * ah * 3, 255);
    constexpr int kBand = 6;
    for (int y = kBand; y < ah - kBand; ++y) {
        for (int x = kBand; x < aw - kBand; ++x) {
            bool r = bits[static_cast<size_t>(y) * stride + x * 3 + 1] < 128;
            int px = ax + x, py = ay + y;
            bool d = px < page.width && py < page.height && page.At(px, py, 1) < 128;
            o.reference += r;
            o.rendered += d;
            o.both += r && d;
            uint8_t* p = &ref.rgb[(static_cast<size_t>(y) * aw + x) * 3];
            // Both: black; only GDI: red; only the rendered outlines: blue.
            p[0] = r && d ? 0 : (r ? 255 : (d ? 0 : 255));
            p[1] = r || d ? 0 : 255;
            p[2] = r && d ? 0 : (d ? 255 : (r ? 0 : 255));
        }
    }
    if (png != nullptr) {
        xlraster::WritePng(png, ref);
    }
    SelectObject(hdc, hOldBm);
    DeleteObject(hbm);
    DeleteDC(hdc);
    return o;
}

// Nearly all of GDI's ink is inked by the rendered outlines. The outlines are also stroked by the page's
// current pen, which the separator leaves as it is, so the rendered ink reaches about half a dot beyond
// GDI's on every edge: the share of it inside GDI's is lower, the more so the smaller the text.
void ExpectOverlap(const Overlap& o, double inside) {
    ASSERT_GT(o.reference, 0);
    ASSERT_GT(o.rendered, 0);
    double a = static_cast<double>(o.both) / o.reference, b = static_cast<double>(o.both) / o.rendered;
    std::printf("separator overlap: %ld GDI pixels, %ld rendered, %ld both (%.3f of GDI's, %.3f of ours)\n",
                o.reference, o.rendered, o.both, a, b);
    EXPECT_GT(a, 0.97);
    EXPECT_GT(b, inside);
}

void Separator(DEVMODEW*, OEMDEV* o, int mode) {
    o->CoverPrinter.bSeparator = 1;
    o->CoverPrinter.nSeparatorMode = static_cast<BYTE>(mode);
    o->CoverPrinter.nSeparatorTray = 0x7FFF;
}

void Duplex(DEVMODEW* d, OEMDEV* o) {
    d->dmFields |= DM_DUPLEX;
    d->dmDuplex = DMDUP_VERTICAL;
    o->nDuplex = 2;
}

void Collated(DEVMODEW* d, OEMDEV* o, int copies) {
    d->dmFields |= DM_COPIES | DM_COLLATE;
    d->dmCopies = static_cast<short>(copies);
    d->dmCollate = DMCOLLATE_TRUE;
    o->nCopies = static_cast<SHORT>(copies);
    o->bCollate = 1;
}

// A5: the rasteriser walks the whole page for every filled glyph, so the rendered pages are kept small.
void A5(DEVMODEW* d, OEMDEV*) {
    d->dmFields |= DM_PAPERSIZE;
    d->dmPaperSize = DMPAPER_A5;
}

void Landscape(DEVMODEW* d, OEMDEV* o) {
    d->dmFields |= DM_ORIENTATION;
    d->dmOrientation = DMORIENT_LANDSCAPE;
    o->nOrientation = 2;
}

auto Marker = [](HDC hdc, int p) {
    PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
};

class SeparatorPageTest : public FramingTest {
protected:
    xldec::Result Job(const std::function<void(DEVMODEW*, OEMDEV*)>& edit, int pages) {
        job_ = Print(Devmode(edit), pages, Marker);
        xldec::Result r = DecodeJob(job_);
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }
    // A job of pages on A5 with the separator in a mode.
    xldec::Result A5Job(int mode, int pages) {
        return Job(
            [mode](DEVMODEW* d, OEMDEV* o) {
                Separator(d, o, mode);
                A5(d, o);
            },
            pages);
    }
    // The glyphs a line adds to a page: one PaintPath for each character above the space.
    static int Glyphs(const std::u16string& s) {
        int n = 0;
        for (char16_t c : s) {
            n += c > u' ';
        }
        return n;
    }
    // Separator page `index` of r holds the lines (tops relative to the area), extraGlyphs more glyphs and
    // its frame: one filled path per character above the space, so tabs and spaces draw nothing. Its
    // rendered ink from row `top` of the area down is GDI's ink of the lines.
    static void ExpectLines(const xldec::Result& r, size_t index, std::vector<RefLine> lines, int extraGlyphs,
                            int top, double inside, const char* png = nullptr) {
        auto pages = Pages(r);
        ASSERT_LT(index, pages.size()) << r.Listing();
        const Page& sep = pages[index];
        int ax = 0, ay = 0, aw = 0, ah = 0;
        sep.Area(&ax, &ay, &aw, &ah);
        int glyphs = extraGlyphs;
        for (auto& l : lines) {
            glyphs += Glyphs(l.text);
            l.y -= top;
        }
        EXPECT_EQ(sep.Count("PaintPath"), glyphs + 1);
        std::vector<xlraster::Page> rendered = Render(r);
        ASSERT_EQ(rendered.size(), pages.size());
        ExpectOverlap(CompareWithGdi(rendered[index], ax, ay + top, aw, ah - top, lines, png), inside);
    }
    void CheckCopiesAndSeparators(bool printerBanner, int mode);
    std::string job_;
};

TEST_F(SeparatorPageTest, SeparatorsStandWhereTheirModePutsThem) {
    struct Case {
        const char* name;
        int mode;
        bool duplex;
        int copies;
        int pages;
        const char* kinds;
    } cases[] = {
        // Once before the job on the Q8450N: the printer prints its banner, the driver draws none.
        {"once before the job", 1, false, 1, 2, "1|2"},
        {"before each copy, duplex: a blank back, and the copy ends its sheet", 2, true, 2, 1,
         "S|-|1|-|S|-|1"},
        {"after each copy, duplex: the last copy's trailer has no back", 3, true, 2, 1, "1|-|S|-|1|-|S"},
        {"after each copy on a full sheet: no blank before the trailer", 3, true, 1, 2, "1|2|S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xldec::Result r = Job(
            [&c](DEVMODEW* d, OEMDEV* o) {
                Separator(d, o, c.mode);
                if (c.duplex) {
                    Duplex(d, o);
                }
                if (c.copies > 1) {
                    Collated(d, o, c.copies);
                }
            },
            c.pages);
        EXPECT_EQ(Kinds(r), c.kinds) << r.Listing();
    }
}

// A separator kind (0 none), collated or not, one or two copies, simplex and duplex, three pages: the user
// gets each page as often as asked, counting the copies of each page and the printer's job copies (QTY); the
// pages of every copy in order, collated copies one after the other; one separator before the job (the
// driver's page or the printer's banner, never both), one before or after each copy the job repeats; and in
// duplex no sheet shared by a separator and a page or by two copies, and no blank sheet. `printerBanner`: the
// description leaves separators to the printer, whose own banner the job header asks for once before the job.
void SeparatorPageTest::CheckCopiesAndSeparators(bool printerBanner, int mode) {
    const int kPages = 3;
    for (bool collate : {false, true}) {
        for (int copies : {1, 2}) {
            for (bool duplex : {false, true}) {
                SCOPED_TRACE(testing::Message() << "separator mode " << mode << " collate " << collate
                                                << " copies " << copies << " duplex " << duplex);
                xldec::Result r = Job(
                    [=](DEVMODEW* d, OEMDEV* o) {
                        if (mode != 0) {
                            Separator(d, o, mode);
                        }
                        if (duplex) {
                            Duplex(d, o);
                        }
                        d->dmFields |= DM_COPIES | DM_COLLATE;
                        d->dmCopies = static_cast<short>(copies);
                        d->dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
                        o->nCopies = static_cast<WORD>(copies);
                        o->bCollate = collate;
                    },
                    kPages);
                pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job_.begin(), job_.end()));
                ASSERT_TRUE(whole.ok) << whole.error;
                // One source for the separator before the job: the printer's banner, or the driver's page
                // with the banner off.
                EXPECT_EQ(whole.Setting("ORVBANNER"), printerBanner && mode == 1 ? "ON" : "OFF");
                const std::string qty = whole.Setting("QTY");
                const int jobCopies = qty.empty() ? 1 : std::atoi(qty.c_str());

                // The sides in order, blank ones left out, against the order the settings ask for.
                const int passes = collate && copies > 1 ? copies : 1;
                std::vector<std::string> expected;
                if (mode == 1 && !printerBanner) {
                    expected.push_back("S");
                }
                for (int p = 0; p < passes; ++p) {
                    if (mode == 2) {
                        expected.push_back("S");
                    }
                    for (int m = 1; m <= kPages; ++m) {
                        expected.push_back(std::to_string(m));
                    }
                    if (mode == 3) {
                        expected.push_back("S");
                    }
                }
                std::vector<std::string> kinds = KindList(r);
                std::vector<xldec::Side> sides = xldec::SummariseSides(r);
                ASSERT_EQ(kinds.size(), sides.size());
                std::vector<std::string> printed;
                std::vector<int> copiesOfPage(kPages + 1, 0);
                for (size_t i = 0; i < kinds.size(); ++i) {
                    if (kinds[i] == "-") {
                        continue;
                    }
                    printed.push_back(kinds[i]);
                    if (kinds[i] == "S") {
                        EXPECT_EQ(sides[i].copies * jobCopies, 1) << "a separator prints once";
                    } else {
                        copiesOfPage[static_cast<size_t>(std::atoi(kinds[i].c_str()))] +=
                            sides[i].copies * jobCopies;
                    }
                }
                EXPECT_EQ(printed, expected) << Kinds(r);
                for (int m = 1; m <= kPages; ++m) {
                    EXPECT_EQ(copiesOfPage[static_cast<size_t>(m)], copies) << "page " << m;
                }

                // Units: each separator, and each copy from its first page on. A sheet holds one unit;
                // a unit of n sides takes n sheets in simplex, (n + 1) / 2 in duplex.
                std::vector<int> unitOf(kinds.size(), -1);
                std::vector<int> sidesOfUnit;
                std::string previous;
                for (size_t i = 0; i < kinds.size(); ++i) {
                    if (kinds[i] == "-") {
                        continue;
                    }
                    if (sidesOfUnit.empty() || kinds[i] == "S" || kinds[i] == "1" || previous == "S") {
                        sidesOfUnit.push_back(0);
                    }
                    unitOf[i] = static_cast<int>(sidesOfUnit.size()) - 1;
                    ++sidesOfUnit.back();
                    previous = kinds[i];
                }
                size_t expectedSheets = 0;
                for (int n : sidesOfUnit) {
                    expectedSheets += static_cast<size_t>(duplex ? (n + 1) / 2 : n);
                }
                EXPECT_EQ(whole.Setting("DUPLEX"), duplex ? "ON" : "OFF");
                auto sheets = Sheets(r, whole.Setting("DUPLEX") == "ON");
                EXPECT_EQ(sheets.size(), expectedSheets) << Kinds(r) << "\n" << r.Listing();
                for (const auto& sheet : sheets) {
                    int unit = -1;
                    for (size_t i : sheet) {
                        if (unitOf[i] >= 0) {
                            EXPECT_TRUE(unit < 0 || unit == unitOf[i]) << "a shared sheet: " << Kinds(r);
                            unit = unitOf[i];
                        }
                    }
                }
            }
        }
    }
}

class SeparatorCopiesTest : public SeparatorPageTest, public testing::WithParamInterface<int> {};

TEST_P(SeparatorCopiesTest, EveryCopyIsPrintedAndEachSeparatorHasASheetOfItsOwn) {
    CheckCopiesAndSeparators(true, GetParam());
}

std::string ModeName(const testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"NoSeparator", "HeaderEachJob", "HeaderEachCopy", "TrailerEachCopy"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Modes, SeparatorCopiesTest, testing::Values(0, 1, 2, 3), ModeName);

TEST_F(SeparatorPageTest, AHeaderPageIsItsTitleAndFourLinesDrawnAsGdiDrawsThem) {
    xldec::Result r = A5Job(2, 1); // before each copy: drawn by the driver on every description
    auto pages = Pages(r);
    ASSERT_FALSE(pages.empty());
    const Page& sep = pages[0];
    ASSERT_TRUE(sep.IsSeparator()) << r.Listing();
    int ax = 0, ay = 0, aw = 0, ah = 0;
    sep.Area(&ax, &ay, &aw, &ah);
    // A5 at 600 dpi is 3,496 x 4,961 dots with 99-dot margins: the area is the sheet less twice the larger
    // margin on each axis, from the printable offsets.
    EXPECT_EQ(ax, 99);
    EXPECT_EQ(ay, 99);
    EXPECT_EQ(aw, 3496 - 2 * 99);
    EXPECT_EQ(ah, 4961 - 2 * 99);
    // The description's table: the title in 48-point Arial (400 dots at 600 dpi), the lines in 12 point
    // (100).
    const int ht = 400, h = 100, y = ah / 3;
    std::vector<RefLine> lines = {
        {u"Start of Job", ht, 0, ht, true},      {u"User Name\t:" + UserName(), h, 100, y},
        {u"Host Name\t:", h, 100, y + h},        {u"Access Number\t:", h, 100, y + 2 * h},
        {u"ORVANTE Q8450N", h, 100, ah - 2 * h},
    };
    // The sheet count of a header page is not drawn.
    for (const POINT& p : sep.Cursors()) {
        EXPECT_FALSE(p.y > y + 3 * h + h / 2 && p.y < y + 4 * h) << "a point on the sheet line at " << p.y;
    }
    ExpectLines(r, 0, lines, 0, 0, 0.90, "separator_header_overlap.png");
}

TEST_F(SeparatorPageTest, ATrailerPageCountsTheSheetsOfItsCopy) {
    xldec::Result r = A5Job(3, 3);
    auto pages = Pages(r);
    ASSERT_EQ(pages.size(), 4u) << r.Listing();
    const Page& sep = pages[3];
    int ax = 0, ay = 0, aw = 0, ah = 0;
    sep.Area(&ax, &ay, &aw, &ah);
    const int h = 100, y = ah / 3;
    std::vector<RefLine> lines = {
        {u"End of Job", 400, 0, 400, true},      {u"User Name\t:" + UserName(), h, 100, y},
        {u"Host Name\t:", h, 100, y + h},        {u"Access Number\t:", h, 100, y + 2 * h},
        {u"Sheet Count\t:3", h, 100, y + 3 * h}, {u"ORVANTE Q8450N", h, 100, ah - 2 * h},
    };
    ExpectLines(r, 3, lines, 0, 0, 0.80);
}

TEST_F(SeparatorPageTest, SeparatePageType2KeepsALandscapeJobLandscape) {
    xldec::Result r = Job(
        [](DEVMODEW* d, OEMDEV* o) {
            Separator(d, o, 2);
            Landscape(d, o);
        },
        1);
    auto pages = Pages(r);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].begin.At(0x28).Int(), pages[1].begin.At(0x28).Int());
    EXPECT_EQ(pages[0].begin.At(0x28).Int(), 1); // eLandscapeOrientation
    int ax = 0, ay = 0, aw = 0, ah = 0;
    pages[0].Area(&ax, &ay, &aw, &ah);
    EXPECT_GT(aw, ah);
}

// ---- A variant of the description ------------------------------------------------------------------------

// The Q8450N with the host line switched off, separator type 1, a title too wide for the page, a face that is
// not installed for the trailer title and 10-point lines.
class SeparatorVariantTest : public SeparatorPageTest {
protected:
    void SetUp() override {
        testkit::MachineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("separator_variant_" + std::to_string(getpid()));
        queue_ = InstallDescriptionVariant(&setup_, dir_, SEPARATOR_XPDC, SEPARATOR_XPDS_DIR, Edits());
        ASSERT_FALSE(queue_.empty());
    }
    void TearDown() override {
        SeparatorPageTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    virtual std::vector<std::pair<std::string, std::string>> Edits() {
        const std::string wide(29, 'W');
        return {{"pair Separator_HostName \"Enable\"", "pair Separator_HostName \"Disable\""},
                {"pair SeparatePage_Type \"DriverTYPE2\"", "pair SeparatePage_Type \"DriverTYPE1\""},
                {"label0=\"Start of Job\" wlabel0=\"Start of Job\"",
                 "label0=\"" + wide + "\" wlabel0=\"" + wide + "\""},
                {"face1=\"Arial\"", "face1=\"No Such Face\""},
                {"size2=12", "size2=10"}};
    }
    std::filesystem::path dir_;
};

TEST_F(SeparatorVariantTest, TheEdgesOfTheSeparatorText) {
    xldec::Result r = Job(
        [](DEVMODEW* d, OEMDEV* o) {
            Separator(d, o, 3);
            Landscape(d, o);
            A5(d, o);
        },
        1);
    auto pages = Pages(r);
    ASSERT_EQ(pages.size(), 2u) << r.Listing();
    const Page& sep = pages[1];
    ASSERT_TRUE(sep.IsSeparator());
    // Type 1: the landscape job's separator prints portrait on the portrait area.
    EXPECT_EQ(sep.begin.At(0x28).Int(), 0); // ePortraitOrientation
    int ax = 0, ay = 0, aw = 0, ah = 0;
    sep.Area(&ax, &ay, &aw, &ah);
    EXPECT_LT(aw, ah);
    // The trailer's face is not installed: its title still prints, in the default font's face.
    // 10-point lines are 83 dots high at 600 dpi; the host line is empty and the access line keeps its place.
    const int h = 83, y = ah / 3;
    std::vector<RefLine> lines = {
        {u"User Name\t:" + UserName(), h, 100, y},
        {u"Access Number\t:", h, 100, y + 2 * h},
        {u"Sheet Count\t:1", h, 100, y + 3 * h},
        {u"ORVANTE Q8450N", h, 100, ah - 2 * h},
    };
    for (const POINT& p : sep.Cursors()) {
        EXPECT_FALSE(p.y > y + h + h / 4 && p.y < y + 2 * h - h / 3) << "a point on the host line at " << p.y;
    }
    // Only the information lines are compared: the title's face is the mapper's choice.
    ExpectLines(r, 1, lines, Glyphs(u"End of Job"), y, 0.80);
}

TEST_F(SeparatorVariantTest, ATitleWiderThanThePageShrinksUntilItFits) {
    xldec::Result r = Job([](DEVMODEW* d, OEMDEV* o) { Separator(d, o, 2); }, 1);
    auto pages = Pages(r);
    ASSERT_EQ(pages.size(), 2u) << r.Listing();
    const Page& sep = pages[0];
    int ax = 0, ay = 0, aw = 0, ah = 0;
    sep.Area(&ax, &ay, &aw, &ah);
    // Every W of the title is drawn inside the area's width, in a font smaller than 48 point.
    std::vector<POINT> cursors = sep.Cursors();
    ASSERT_GE(cursors.size(), 29u);
    LONG minX = aw, maxX = 0, maxY = 0;
    for (size_t i = 0; i < 29; ++i) {
        minX = std::min(minX, cursors[i].x);
        maxX = std::max(maxX, cursors[i].x);
        maxY = std::max(maxY, cursors[i].y);
    }
    EXPECT_GE(minX, 0);
    EXPECT_LE(maxX, aw);
    EXPECT_LT(maxY, 2 * 400);

    // The 29 letters and the lines below them are all drawn.
    EXPECT_GT(sep.Count("PaintPath"), 29 + 1);
}

// The Q8450N with separator pages drawn by the driver: the job header asks the printer for no banner.
class DriverDrawnSeparatorTest : public SeparatorVariantTest {
protected:
    std::vector<std::pair<std::string, std::string>> Edits() override {
        return {{"pair SeparatePagePrint \"Enable\"", "pair SeparatePagePrint \"Driver\""}};
    }
};

TEST_F(DriverDrawnSeparatorTest, EveryCopyIsPrintedAndEachSeparatorHasASheetOfItsOwn) {
    // Only the separator before the job takes its copies and its back otherwise when the driver draws it.
    CheckCopiesAndSeparators(false, 1);
}

// The job seen once on a printer without job storage, the separator drawn by the driver: one separator, then
// the two collated copies, each starting a sheet, and no banner asked of the printer.
TEST_F(DriverDrawnSeparatorTest, OneSeparatorThenTwoCollatedCopiesInDuplex) {
    xldec::Result r = Job(
        [](DEVMODEW* d, OEMDEV* o) {
            Separator(d, o, 1);
            Duplex(d, o);
            Collated(d, o, 2);
        },
        3);
    EXPECT_EQ(Kinds(r), "S|-|1|2|3|-|1|2|3") << r.Listing();
    pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job_.begin(), job_.end()));
    EXPECT_EQ(whole.Setting("QTY"), "1");
    EXPECT_EQ(whole.Setting("ORVBANNER"), "OFF");
}

// The Q8450N with 16-point lines and a sheet-count label of 31 W's, too wide for A5 at that size.
class SeparatorWideLineTest : public SeparatorVariantTest {
protected:
    std::vector<std::pair<std::string, std::string>> Edits() override {
        const std::string wide(31, 'W');
        return {{"size2=12", "size2=16"},
                {"label5=\"Sheet Count\" wlabel5=\"Sheet Count\"",
                 "label5=\"" + wide + "\" wlabel5=\"" + wide + "\""}};
    }
};

TEST_F(SeparatorWideLineTest, AHeaderPageFitsItsLinesToTheSheetLineItDoesNotDraw) {
    xldec::Result r = A5Job(2, 1); // before each copy: drawn by the driver on every description
    auto pages = Pages(r);
    ASSERT_EQ(pages.size(), 2u) << r.Listing();
    int ax = 0, ay = 0, aw = 0, ah = 0;
    pages[0].Area(&ax, &ay, &aw, &ah);
    // On A5 the sheet line, at 16 point the widest, does not fit: the size goes down in proportion, at least
    // a point a round, until the widest line and the 100 dots before it fit; the header page does not draw
    // the sheet line, but its width decides the size.
    std::vector<std::u16string> texts = {u"User Name\t:" + UserName(), u"Host Name\t:", u"Access Number\t:",
                                         std::u16string(31, u'W') + u"\t:0", u"ORVANTE Q8450N"};
    HDC hdc = CreateCompatibleDC(nullptr);
    auto widest = [&](int size) {
        LOGFONTW lf{};
        lf.lfHeight = MulDiv(size, 600, 72);
        lf.lfCharSet = DEFAULT_CHARSET;
        memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
        HFONT hf = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(hdc, hf);
        int m = 0;
        for (const auto& t : texts) {
            m = std::max(m, Advance(hdc, t));
        }
        SelectObject(hdc, old);
        DeleteObject(hf);
        return m;
    };
    int size = 16;
    const int w16 = widest(size);
    for (int m = w16; m + 100 > aw;) {
        int next = MulDiv(size, aw, m + 100);
        size = next >= size ? size - 1 : next;
        ASSERT_GT(size, 0);
        m = widest(size);
    }
    DeleteDC(hdc);
    ASSERT_LT(size, 16) << aw << " " << w16;
    const int h = MulDiv(size, 600, 72), y = ah / 3;
    std::vector<RefLine> lines = {
        {texts[0], h, 100, y},
        {texts[1], h, 100, y + h},
        {texts[2], h, 100, y + 2 * h},
        {texts[4], h, 100, ah - 2 * h},
    };
    // The title is drawn but not compared.
    ExpectLines(r, 0, lines, Glyphs(u"Start of Job"), y, 0.80);
}

} // namespace
