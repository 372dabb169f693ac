// Engine font objects: the font file, IFIMETRICS against the GDI metrics, the font transform, glyph bits
// against TextOutW pixels, glyph outlines as closed paths, glyph handles, and bad input.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "font_fixture.hpp"
#include <winplat/heldmemory.hpp>

namespace {

using fonttest::FontTest;
using fonttest::kGothic;
using fonttest::kPGothic;
using fonttest::MakeLogFont;

// The file Debian's fontconfig tools name for a family.
std::vector<BYTE> FileOfFamily(const char* family) {
    // The single quotes keep a family name with spaces as one argument and stop the shell from
    // touching the braces. The format holds no newline, so the output is the bare path and can be
    // opened as it is.
    std::string cmd = std::string("fc-match -f '%{file}' '") + family + "'";
    std::vector<BYTE> bytes;
    FILE* p = popen(cmd.c_str(), "r");
    // An empty vector is the one sign of failure: it comes back when the tool cannot start and
    // also when the path cannot be opened. Callers that need to tell a missing file from a
    // mismatch must check for it first.
    if (!p)
        return bytes;
    char path[512] = {0};
    // One byte is held back, so n is at most 511 and the terminator written below stays inside the
    // array.
    size_t n = fread(path, 1, sizeof path - 1, p);
    pclose(p);
    path[n] = 0;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes;
}

// IFIMETRICS stores its names as byte offsets from its own start, hence the cast to BYTE before
// adding. The copy ends at the first zero character and does not depend on the font object
// afterwards.
std::u16string IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
    return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

// TEST_F takes the suite name from the fixture class. Each test runs on a fresh object, so the DC
// and the font never carry over from one test to the next.
class EngineFont : public FontTest {};

TEST_F(EngineFont, TrueTypeFileIsTheSelectedFacesFileWithItsSize) {
    struct Case {
        const char16_t* face;
        const char* family; // what the face maps to
    } cases[] = {{u"Arial", "Liberation Sans"}, {kGothic, "IPAGothic"}, {kPGothic, "IPAPGothic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // A negative height asks for an em of 50 pixels, where a positive one would ask for a cell
        // of that height. Use deletes the font object of the round before, so no pointer obtained
        // from that one may be kept across rounds.
        FONTOBJ* fo = Use(MakeLogFont(c.face, -50));
        ASSERT_NE(fo, nullptr);
        ULONG size = 0;
        const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(fo, &size));
        ASSERT_NE(file, nullptr);
        std::vector<BYTE> disk = FileOfFamily(c.family);
        ASSERT_FALSE(disk.empty());
        EXPECT_EQ(size, disk.size());
        EXPECT_TRUE(std::vector<BYTE>(file, file + size) == disk); // not printed: megabytes
        // Table 0 with no buffer makes GDI return the byte count of the font data as a whole,
        // which checks the size a second time without the disk.
        EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), size);
        EXPECT_NE(FONTOBJ_pvTrueTypeFontFile(fo, nullptr), nullptr); // the size is optional
    }
}

TEST_F(EngineFont, IfiMetricsAgreeWithTheTextMetricsOfTheDc) {
    struct Case {
        const char16_t* face;
        LONG weight;
        BYTE italic;
    } cases[] = {{u"Arial", FW_NORMAL, 0},
                 {u"Times New Roman", FW_BOLD, 0},
                 {u"Courier New", FW_NORMAL, 1},
                 {kGothic, FW_NORMAL, 0},
                 {kPGothic, FW_NORMAL, 0},
                 {u"@"
                  u"\xFF2D\xFF33 \x660E\x671D",
                  400, 0}};
    for (const Case& c : cases) {
        // A narrow stream does not print char16_t strings as text, so the test library's own
        // printer renders the face name for the trace.
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.face)));
        FONTOBJ* fo = Use(MakeLogFont(c.face, -50, c.weight, 0, c.italic));
        ASSERT_NE(fo, nullptr);
        const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
        ASSERT_NE(ifi, nullptr);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
        // The names follow the fixed part of the structure, so its size varies with the face. The
        // first call only asks for the size, the second fills the buffer. otm points into buf and
        // is good only as long as buf is.
        UINT need = GetOutlineTextMetricsW(dc_, 0, nullptr);
        std::vector<BYTE> buf(need);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
        ASSERT_EQ(GetOutlineTextMetricsW(dc_, need, otm), need);

        EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS) + 8);
        EXPECT_EQ(ifi->cjThis % 4, 0u);
        // The otmp members are declared as pointers but hold byte offsets from the start of the
        // structure, so they are turned into numbers and added to the buffer address.
        EXPECT_EQ(IfiName(ifi, ifi->dpwszFamilyName),
                  std::u16string(reinterpret_cast<const char16_t*>(
                      buf.data() + reinterpret_cast<size_t>(otm->otmpFamilyName))));
        EXPECT_EQ(IfiName(ifi, ifi->dpwszFaceName),
                  std::u16string(reinterpret_cast<const char16_t*>(
                      buf.data() + reinterpret_cast<size_t>(otm->otmpFaceName))));
        EXPECT_EQ(static_cast<UINT>(ifi->fwdUnitsPerEm), otm->otmEMSquare);
        EXPECT_EQ(ifi->jWinCharSet, tm.tmCharSet);
        // Bold and italic have the same bit values in both structures. The mask leaves the other
        // selection bits out of the comparison.
        EXPECT_EQ(ifi->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC),
                  otm->otmfsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC));
        // Only the GDI value is masked, to bits 1 to 3, so the engine's field must carry no bit
        // outside them.
        EXPECT_EQ(ifi->fsType, otm->otmfsType & 0xE);
        EXPECT_EQ(ifi->wcDefaultChar, tm.tmDefaultChar);
        EXPECT_EQ(ifi->wcBreakChar, tm.tmBreakChar);
        // TMPF_FIXED_PITCH means the reverse of its name: the bit is set for variable pitch.
        // FIXED_PITCH in the low two bits must therefore go with a clear bit in the text metrics.
        EXPECT_EQ((ifi->jWinPitchAndFamily & 3) == FIXED_PITCH,
                  (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0);
        EXPECT_EQ(ifi->jWinPitchAndFamily & 0xF0, tm.tmPitchAndFamily & 0xF0);
        EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_TRUETYPE);
        EXPECT_FALSE(ifi->flInfo & FM_INFO_TECH_TYPE1);
        // Design units scaled to the em give the outline metrics of the DC.
        const double scale = double(tm.tmHeight - tm.tmInternalLeading) / ifi->fwdUnitsPerEm;
        // Rounds to the nearest pixel with halves going up, for negative values too: 2.5 becomes 3
        // and -2.5 becomes -2. A plain cast would cut toward zero and be off for descents and left
        // overhangs.
        auto px = [&](LONG v) { return static_cast<LONG>(std::floor(v * scale + 0.5)); };
        EXPECT_EQ(px(ifi->rclFontBox.left), otm->otmrcFontBox.left);
        EXPECT_EQ(px(ifi->rclFontBox.top), otm->otmrcFontBox.top);
        EXPECT_EQ(px(ifi->rclFontBox.right), otm->otmrcFontBox.right);
        EXPECT_EQ(px(ifi->rclFontBox.bottom), otm->otmrcFontBox.bottom);
        EXPECT_EQ(px(ifi->fwdUnderscoreSize), otm->otmsUnderscoreSize);
        EXPECT_EQ(px(ifi->fwdUnderscorePosition), otm->otmsUnderscorePosition);
        EXPECT_EQ(px(ifi->fwdStrikeoutPosition), otm->otmsStrikeoutPosition);
        EXPECT_EQ(px(ifi->fwdMaxCharInc), tm.tmMaxCharWidth);
        // The vertical face keeps its at sign: the driver tells vertical text by it.
        EXPECT_EQ(IfiName(ifi, ifi->dpwszFamilyName)[0] == u'@', c.face[0] == u'@');
        EXPECT_EQ((fo->flFontType & FO_VERT_FACE) != 0, c.face[0] == u'@');
    }
}

// A requested style must show up in exactly one of two places: in the selection bits when a file
// with that style was found, or in the simulation flags when the regular file has to be altered.
// Bold Arial gives the first, bold Gothic the second.
TEST_F(EngineFont, StylesTheFaceLacksAreSimulated) {
    struct Case {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        FLONG sims;
        USHORT selection; // bold and italic of the file chosen
    } cases[] = {
        {u"Arial", FW_BOLD, 0, 0, FM_SEL_BOLD},     // Liberation Sans Bold exists
        {u"Arial", FW_NORMAL, 1, 0, FM_SEL_ITALIC}, // and its italic
        {kGothic, FW_BOLD, 0, FO_SIM_BOLD, 0},      // IPAGothic has one style only
        {kGothic, FW_NORMAL, 1, FO_SIM_ITALIC, 0},  {kGothic, FW_BOLD, 1, FO_SIM_BOLD | FO_SIM_ITALIC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight << " " << int(c.italic));
        FONTOBJ* fo = Use(MakeLogFont(c.face, -40, c.weight, 0, c.italic));
        ASSERT_NE(fo, nullptr);
        EXPECT_TRUE(fo->flFontType & FO_TYPE_TRUETYPE);
        EXPECT_EQ(fo->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC), c.sims);
        EXPECT_EQ(FONTOBJ_pifi(fo)->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), c.selection);
    }
}

TEST_F(EngineFont, TransformMapsTheEmToDevicePixelsAlongTheEscapement) {
    struct Case {
        // Tenths of a degree, counterclockwise: 900 is a quarter turn.
        LONG escapement;
        // The em is 50 pixels and 28.4 counts sixteenths, so its length is 50 * 16 = 800. Device y
        // grows downward, which makes upright text point to -800; a quarter turn moves that to the
        // left, (-800, 0).
        POINTL up; // T((0, -unitsPerEm)) in 28.4
        // At 0 and 180 degrees only the diagonal of the matrix is filled, so it counts as a scale,
        // with negative factors for the half turn. Quarter turns fill the other two elements and
        // are general.
        ULONG complexity;
    } cases[] = {{0, {0, -800}, GX_SCALE},
                 {900, {-800, 0}, GX_GENERAL},
                 {1800, {0, 800}, GX_SCALE},
                 {2700, {800, 0}, GX_GENERAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        FONTOBJ* fo = Use(MakeLogFont(u"Arial", -50, FW_NORMAL, c.escapement));
        ASSERT_NE(fo, nullptr);
        XFORMOBJ* xo = FONTOBJ_pxoGetXform(fo);
        ASSERT_NE(xo, nullptr);
        XFORML m{};
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, &m), c.complexity);
        const LONG upem = FONTOBJ_pifi(fo)->fwdUnitsPerEm;
        // One em up and one em along the baseline, in design units with y downward. Together they
        // fix the whole linear part of the transform.
        POINTL in[2] = {{0, -upem}, {upem, 0}};
        POINTL out[2];
        ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 2, in, out));
        EXPECT_EQ(out[0].x, c.up.x);
        EXPECT_EQ(out[0].y, c.up.y);
        // The baseline is the up vector turned clockwise on the page.
        EXPECT_EQ(out[1].x, -c.up.y);
        EXPECT_EQ(out[1].y, c.up.x);
    }
    // A width of its own scales x alone.
    LOGFONTW wide = MakeLogFont(u"Arial", -50);
    // A width of 0 keeps the natural proportions of the face. 40 is wider than the average Arial
    // character at this em, so x must be stretched more than y.
    wide.lfWidth = 40;
    FONTOBJ* fo = Use(wide);
    XFORML m{};
    ASSERT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &m), GX_SCALE);
    EXPECT_GT(m.eM11, m.eM22);
    EXPECT_EQ(fo->sizLogResPpi.cx, kDpi);
    // 50 * 72 / 300 = 12 points.
    EXPECT_EQ(fo->ulStyleSize, 12u); // 50 pixels at 300 dpi
}

// The pixels TextOutW draws for one character at a baseline point, black on white.
std::vector<std::vector<bool>> Drawn(HDC font, const char16_t* ch, int x, int y, int w, int h) {
    // A DC of its own keeps the bitmap, colors and alignment set here away from the fixture's DC,
    // which the tests go on measuring with.
    HDC dc = CreateCompatibleDC(font);
    // One bit per pixel rules out smoothed edges, so a pixel is either ink or paper and can be
    // compared with a glyph bit.
    HBITMAP bmp = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    HGDIOBJ oldFont = SelectObject(dc, GetCurrentObject(font, OBJ_FONT));
    // CreateBitmap without data leaves the contents undefined, so the paper has to be painted
    // before the text.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    // With baseline and left alignment, x and y are the glyph origin, the same point that
    // ptlOrigin of the glyph bits is measured from.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, x, y, ch, 1);
    std::vector<std::vector<bool>> ink(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            ink[yy][xx] = GetPixel(dc, xx, yy) == RGB(0, 0, 0);
    // The old objects go back first, since a bitmap still selected into a DC cannot be deleted.
    // The font belongs to the fixture and is only deselected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ink;
}

TEST_F(EngineFont, GlyphBitsEqualTheTextOutPixelsOfTheGlyph) {
    struct Case {
        const char16_t* face;
        const char16_t* ch;
    } cases[] = {{u"Arial", u"A"},
                 {u"Arial", u"g"},
                 {u"Times New Roman", u"&"},
                 {kGothic, u"\x6F22"},
                 {kPGothic, u"\x3042"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.ch)));
        FONTOBJ* fo = Use(MakeLogFont(c.face, -50));
        ASSERT_NE(fo, nullptr);
        HGLYPH hg = GlyphIndex(c.ch[0]);
        // Index 0 is the missing-glyph shape; it would match itself and prove nothing about the
        // character.
        ASSERT_NE(hg, 0u);
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        ASSERT_NE(gd, nullptr);
        EXPECT_EQ(gd->hg, hg);
        // The advance is in 28.4 while the extent is in whole pixels, hence the factor 16.
        EXPECT_EQ(gd->fxD, Extent(c.ch, 1) * 16);
        const GLYPHBITS* gb = gd->gdf.pgb;
        ASSERT_NE(gb, nullptr);
        const LONG w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy;
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        // Readers may take the rows as DWORD-aligned: that much of the block is there and the padding is 0.
        const size_t rowBytes = static_cast<size_t>(w + 7) / 8, padded = static_cast<size_t>(w + 31) / 32 * 4;
        unsigned extra = 0;
        // Rows are packed to whole bytes, but the block must be as long as if they were padded to
        // DWORDs. For a bitmap 33 wide and 10 high, the rows take 5 * 10 = 50 bytes and the block
        // 8 * 10 = 80, so bytes 50 to 79 must exist and be 0.
        for (size_t i = rowBytes * static_cast<size_t>(h); i < padded * static_cast<size_t>(h); ++i)
            extra += gb->aj[i];
        EXPECT_EQ(extra, 0u);

        // The origin leaves room on all sides of a 50-pixel glyph, so overhang and descent stay on
        // the canvas.
        const int ox = 20, oy = 80, W = 120, H = 120;
        auto ink = Drawn(dc_, c.ch, ox, oy, W, H);
        int mismatches = 0, inkInside = 0, inkTotal = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // ptlOrigin leads from the baseline point to the top left corner of the bitmap.
                // With an origin of (1, -36), canvas pixel (21, 44) is bitmap pixel (0, 0).
                const LONG bx = x - ox - gb->ptlOrigin.x, by = y - oy - gb->ptlOrigin.y;
                bool bit = false;
                // Pixels outside the bitmap count as paper, so stray ink there is a mismatch.
                // Inside, the leftmost pixel is the high bit: bx = 10 reads byte 1 of the row,
                // shifted right by 5.
                if (bx >= 0 && bx < w && by >= 0 && by < h)
                    bit = (gb->aj[static_cast<size_t>(by) * rowBytes + static_cast<size_t>(bx) / 8] >>
                           (7 - (bx & 7))) &
                          1;
                mismatches += bit != ink[y][x];
                inkInside += bit;
                inkTotal += ink[y][x];
            }
        EXPECT_EQ(mismatches, 0);
        // Two blank pictures would agree as well, so a minimum of ink is required.
        EXPECT_GT(inkInside, 20);
        EXPECT_EQ(inkInside, inkTotal);
    }
}

// A glyph without ink still gets a real bitmap, one pixel with a zero byte, so readers of pgb find
// a block for a space as for a letter.
TEST_F(EngineFont, BlankGlyphIsAOnePixelEmptyBitmapWithItsAdvance) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -50));
    HGLYPH hg = GlyphIndex(u' ');
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    EXPECT_EQ(gd->fxD, Extent(u" ", 1) * 16);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cx, 1);
    EXPECT_EQ(gd->gdf.pgb->sizlBitmap.cy, 1);
    EXPECT_EQ(gd->gdf.pgb->aj[0], 0);
    // The same glyph again gives the same block, which stays valid while the font object lives.
    GLYPHDATA* again = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&again)), 1u);
    EXPECT_EQ(again, gd);
}

// One contour. The two vectors run in parallel: points[i] is a copy of the points of records[i],
// so they can be read without following the pptfx pointers.
struct Figure {
    std::vector<PATHDATA> records;
    std::vector<std::vector<POINTFIX>> points;
};

std::vector<Figure> Figures(PATHOBJ* path) {
    std::vector<Figure> out;
    // Rewinds the enumeration; without it the records would start wherever an earlier reader
    // stopped.
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    BOOL more;
    do {
        // The result says whether more records follow, not whether this one is good. The last
        // record arrives together with FALSE, so it is handled before the loop condition is
        // tested.
        more = PATHOBJ_bEnum(path, &pd);
        // An empty path yields a record without points. The continue jumps to the loop condition,
        // so the loop still ends.
        if (pd.count == 0)
            continue;
        // The second condition opens a figure even when the first record lacks the flag. That
        // keeps out.back() valid and leaves it to the test to report the missing flag.
        if (pd.flags & PD_BEGINSUBPATH || out.empty())
            out.emplace_back();
        out.back().records.push_back(pd);
        out.back().points.emplace_back(pd.pptfx, pd.pptfx + pd.count);
    } while (more);
    return out;
}

TEST_F(EngineFont, OutlinesAreClosedFiguresOneForEachContour) {
    struct Case {
        const char16_t* face;
        const char16_t* ch;
    } cases[] = {{u"Arial", u"A"}, {u"Arial", u"O"}, {kGothic, u"\x6F22"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.ch)));
        FONTOBJ* fo = Use(MakeLogFont(c.face, -50));
        HGLYPH hg = GlyphIndex(c.ch[0]);
        GLYPHDATA* gd = nullptr;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
        ASSERT_NE(gd->gdf.ppo, nullptr);
        EXPECT_EQ(gd->fxD, Extent(c.ch, 1) * 16);

        // The reference: the contours GetGlyphOutlineW gives for the glyph.
        GLYPHMETRICS gm{};
        // A FIXED is written as fraction, then whole part, so {0, 1} is 1.0.
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        DWORD size = GetGlyphOutlineW(dc_, c.ch[0], GGO_NATIVE, &gm, 0, nullptr, &identity);
        ASSERT_NE(size, GDI_ERROR);
        std::vector<BYTE> native(size);
        ASSERT_EQ(GetGlyphOutlineW(dc_, c.ch[0], GGO_NATIVE, &gm, size, native.data(), &identity), size);
        size_t contours = 0;
        // Each contour starts with a header whose cb covers the header and all its curves, so
        // adding cb leads to the next one. Contours of 100 and 60 bytes move at from 0 to 100 to
        // 160 and give a count of 2.
        for (size_t at = 0; at < native.size(); ++contours)
            at += reinterpret_cast<const TTPOLYGONHEADER*>(native.data() + at)->cb;

        auto figures = Figures(gd->gdf.ppo);
        ASSERT_EQ(figures.size(), contours);
        for (const Figure& f : figures) {
            EXPECT_TRUE(f.records.front().flags & PD_BEGINSUBPATH);
            EXPECT_TRUE(f.records.back().flags & PD_ENDSUBPATH);
            EXPECT_TRUE(f.records.back().flags & PD_CLOSEFIGURE);
            for (size_t r = 0; r < f.records.size(); ++r) {
                const bool first = r == 0;
                EXPECT_EQ(f.records[r].flags & PD_BEGINSUBPATH ? 1 : 0, first ? 1 : 0);
                // A Bezier curve takes three points and starts at the last point before it. Only
                // the first record of a figure also carries the starting point: two curves there
                // make 7 points, later on 6.
                if (f.records[r].flags & PD_BEZIERS) {
                    EXPECT_EQ((f.records[r].count - (first ? 1 : 0)) % 3, 0u);
                }
            }
        }
        // Inside the black box of the glyph (y downwards, 28.4), allowing a pixel for rounding.
        RECTFX box{};
        PATHOBJ_vGetBounds(gd->gdf.ppo, &box);
        EXPECT_GE(box.xLeft, (gm.gmptGlyphOrigin.x - 1) * 16);
        EXPECT_LE(box.xRight, (gm.gmptGlyphOrigin.x + static_cast<LONG>(gm.gmBlackBoxX) + 1) * 16);
        // GDI measures the glyph origin upward from the baseline, the path downward, hence the
        // minus. With an origin of 36 and a height of 36, y must lie between -37 * 16 = -592 and 1
        // * 16 = 16.
        EXPECT_GE(box.yTop, (-gm.gmptGlyphOrigin.y - 1) * 16);
        EXPECT_LE(box.yBottom, (-gm.gmptGlyphOrigin.y + static_cast<LONG>(gm.gmBlackBoxY) + 1) * 16);
        // The bounds above would also hold for a tiny outline, so the width must come close to
        // that of the black box.
        EXPECT_GT(box.xRight - box.xLeft, static_cast<FIX>(gm.gmBlackBoxX - 2) * 16);
    }
}

TEST_F(EngineFont, GlyphHandlesAreTheIndexesOfTheFace) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -30));
    // Without a buffer the call only returns the count, which then sizes the vector for the second
    // call.
    const ULONG n = FONTOBJ_cGetAllGlyphHandles(fo, nullptr);
    // numGlyphs of "maxp", read from the file itself.
    std::vector<BYTE> maxp(6);
    // GetFontData takes the tag with its first letter in the lowest byte.
    ASSERT_EQ(GetFontData(dc_, 0x7078616D /* "maxp" */, 0, maxp.data(), 6), 6u);
    // The count is a big-endian 16-bit value behind the four-byte version: bytes 0x0A and 0x2B
    // give 2603.
    EXPECT_EQ(n, static_cast<ULONG>((maxp[4] << 8) | maxp[5]));
    std::vector<HGLYPH> all(n);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(fo, all.data()), n);
    EXPECT_EQ(all.front(), 0u);
    EXPECT_EQ(all.back(), n - 1);
    // The last valid handle and the first one past the end, to pin the boundary from both sides.
    HGLYPH last = n - 1, past = n;
    PVOID gd = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_HGLYPHS, 1, &last, &gd), 1u);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &past, &gd), 0u);

    // The largest glyph block of the face fits what FONTOBJ_vGetInfo announces.
    FONTINFO info{};
    FONTOBJ_vGetInfo(fo, sizeof info, &info);
    EXPECT_EQ(info.cjThis, sizeof info);
    EXPECT_EQ(info.cGlyphsSupported, n);
    HGLYPH w = GlyphIndex(u'W');
    GLYPHDATA* data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &w, reinterpret_cast<PVOID*>(&data)), 1u);
    const SIZEL size = data->gdf.pgb->sizlBitmap;
    // Compares with the header up to aj plus DWORD-padded rows: 47 by 36 pixels need 8 * 36 = 288
    // bytes of bits.
    EXPECT_GE(info.cjMaxGlyph1,
              offsetof(GLYPHBITS, aj) + static_cast<ULONG>((size.cx + 31) / 32 * 4 * size.cy));
}

TEST_F(EngineFont, EqualRequestsShareTheirUniqueNumber) {
    LOGFONTW lf = MakeLogFont(u"Arial", -50);
    FONTOBJ* a = Use(lf);
    // Made directly, because a second Use would delete a while it is still needed.
    FONTOBJ* b = winplat::engine::CreateFontObj(lf, kDpi, kDpi);
    lf.lfHeight = -51;
    FONTOBJ* c = winplat::engine::CreateFontObj(lf, kDpi, kDpi);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a->iUniq, 0u);
    EXPECT_EQ(a->iUniq, b->iUniq);
    EXPECT_NE(a->iUniq, c->iUniq);
    // b and c belong to this test. a belongs to the fixture, which deletes it in TearDown, so it
    // must not be deleted here.
    winplat::engine::DeleteFontObj(b);
    winplat::engine::DeleteFontObj(c);
}

TEST_F(EngineFont, LatinFacesLinkTheJapaneseFace) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -50));
    FONTOBJ* linked = winplat::engine::LinkedFontObj(fo);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(winplat::engine::LinkedFontObj(fo), linked);
    EXPECT_NE(linked->iUniq, fo->iUniq);
    // The object reports the name of the linked face, while the file checked below is that of its
    // substitute.
    EXPECT_EQ(IfiName(FONTOBJ_pifi(linked), FONTOBJ_pifi(linked)->dpwszFamilyName), u"MS UI Gothic");
    EXPECT_EQ(FONTOBJ_pifi(linked)->jWinCharSet, SHIFTJIS_CHARSET);
    ULONG size = 0;
    const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(linked, &size));
    EXPECT_TRUE(std::vector<BYTE>(file, file + size) == FileOfFamily("IPAPGothic"));
    // The same em as the base font.
    POINTL in{0, -FONTOBJ_pifi(linked)->fwdUnitsPerEm}, out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(linked), XF_LTOFX, 1, &in, &out));
    // An em of 50 pixels in 28.4, upward: -50 * 16.
    EXPECT_EQ(out.y, -800);
    // A linked object goes with its base only.
    winplat::engine::DeleteFontObj(linked);
    // The refused deletion must set the error and leave the object usable, which the next check
    // shows by reading its metrics again.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(FONTOBJ_pifi(linked), nullptr);

    // This Use deletes the Arial object, so fo and linked must not be touched from here on.
    FONTOBJ* gothic = Use(MakeLogFont(kGothic, -50));
    EXPECT_EQ(winplat::engine::LinkedFontObj(gothic), nullptr);
}

// What a driver probes before reading it (the metrics and the transform) is held for the memory query while
// the font object lives, and let go with it.
TEST_F(EngineFont, MetricsAndTransformAreHeldWhileTheObjectLives) {
    const size_t before = winplat::HeldMemoryCount();
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -30));
    ASSERT_NE(fo, nullptr);
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(fo);
    ASSERT_NE(ifi, nullptr);
    ASSERT_NE(xo, nullptr);
    uintptr_t start = 0, end = 0;
    ASSERT_TRUE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(ifi), start, end));
    EXPECT_EQ(start, reinterpret_cast<uintptr_t>(ifi));
    EXPECT_EQ(end - start, static_cast<uintptr_t>(ifi->cjThis));
    EXPECT_TRUE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(xo), start, end));
    MEMORY_BASIC_INFORMATION mbi;
    ASSERT_EQ(VirtualQuery(ifi, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_GT(winplat::HeldMemoryCount(), before);
    Release();
    EXPECT_EQ(winplat::HeldMemoryCount(), before);
    EXPECT_FALSE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(ifi), start, end));
    EXPECT_FALSE(winplat::HeldMemoryAt(reinterpret_cast<uintptr_t>(xo), start, end));
}

TEST_F(EngineFont, BadInputFails) {
    FONTOBJ* fo = Use(MakeLogFont(u"Arial", -30));
    // A zeroed structure that CreateFontObj did not make.
    FONTOBJ stranger{};
    // Starts nonzero, so that finding 0 later proves the failing call cleared it.
    ULONG size = 77;
    HGLYPH hg = GlyphIndex(u'A');
    PVOID gd = nullptr;
    // The calls run while the array is being initialized, in the order written. In the file case,
    // && makes sure that size is read only after the call has returned.
    struct Case {
        const char* name;
        bool failed;
    } cases[] = {
        {"pifi of a stranger", FONTOBJ_pifi(&stranger) == nullptr},
        {"pifi of null", FONTOBJ_pifi(nullptr) == nullptr},
        {"xform of a stranger", FONTOBJ_pxoGetXform(&stranger) == nullptr},
        {"file of a stranger", FONTOBJ_pvTrueTypeFontFile(&stranger, &size) == nullptr && size == 0},
        {"glyphs of a stranger", FONTOBJ_cGetGlyphs(&stranger, FO_GLYPHBITS, 1, &hg, &gd) == 0},
        {"two glyphs at once", FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 2, &hg, &gd) == 0},
        {"unknown mode", FONTOBJ_cGetGlyphs(fo, 7, 1, &hg, &gd) == 0},
        {"no handle", FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, nullptr, &gd) == 0},
        {"no answer", FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, nullptr) == 0},
        {"handles of a stranger", FONTOBJ_cGetAllGlyphHandles(&stranger, nullptr) == 0},
        {"no resolution", winplat::engine::CreateFontObj(MakeLogFont(u"Arial", -30), 0, 300) == nullptr},
    };
    // Only reports the stored results, each under its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.failed);
    }
    // Clears the error left by the calls above, so the value read below can only come from this
    // one.
    SetLastError(0);
    EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
